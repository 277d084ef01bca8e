/* The public setters of parameters: the call protocol around the workers
 * of p_params.cpp.  Neither releases the call's temporary memory.  The
 * getters live with the version answers in folvex.cpp. */
#include "p_api.h"
#include "p_intern.h"
#include "p_params.h"

void PDF_set_parameter(PDF *p, const char *key, const char *value)
{
    pdf_api<int>(p, "PDF_set_parameter", pdf_state_all, exit_plain, NULL,
            false, 0, [&] { pdf__set_parameter(p, key, value); },
            "(p_%p, \"%s\", \"%T\")\n", (void *) p, key, value, 0);
}

void PDF_set_value(PDF *p, const char *key, double value)
{
    pdf_api<int>(p, "PDF_set_value", pdf_state_all, exit_plain, NULL, false,
            0, [&] { pdf__set_value(p, key, value); },
            "(p_%p, \"%s\", %f)\n", (void *) p, key, value);
}
