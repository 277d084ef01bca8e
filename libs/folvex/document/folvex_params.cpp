/* The public setters and getters of parameters: the call protocol around
 * the workers of p_params.cpp.  The setters do not release the call's
 * temporary memory.  The getters answer the version keys themselves,
 * without a context. */
#include "p_api.h"
#include "p_intern.h"
#include "p_params.h"
#include "p_version.h"
#include "pc_util.h"

// Passes parameter keys and values to the workers in any scope, and answers a few fixed keys
// before the protocol starts. Those answers touch neither the context nor the trace, so they work
// with a null p. Every other key, a null one included, goes through pdf_api to its worker.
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

const char *PDF_get_parameter(PDF *p, const char *key, double modifier)
{
    static const char fn[] = "PDF_get_parameter";

    // The comparison ignores case, so "Version" is answered too. The string is a constant that the
    // client must not free.
    if (key != NULL && pdc_stricmp(key, "version") == 0)
        return PDF_VERSION_STRING;
    if (key != NULL && pdc_stricmp(key, "qxi") == 0)
        return "false";

    // A refused entry returns the empty string, not NULL.
    return pdf_api<const char *>(p, fn, pdf_state_all, exit_plain,
            "[\"%T\"]\n", true, "",
            [&]() -> const char * {
                return pdf__get_parameter(p, key, modifier);
            },
            "(p_%p, \"%s\", %f)\n", (void *) p, key, modifier);
}

double PDF_get_value(PDF *p, const char *key, double modifier)
{
    static const char fn[] = "PDF_get_value";

    // The version numbers are returned as doubles. A null key skips the comparisons and is left to
    // the worker, and a refused entry yields -1.0.
    if (key != NULL) {
        if (pdc_stricmp(key, "major") == 0)
            return PDF_VERSION_MAJOR;
        if (pdc_stricmp(key, "minor") == 0)
            return PDF_VERSION_MINOR;
        if (pdc_stricmp(key, "revision") == 0)
            return PDF_VERSION_REVISION;
    }

    return pdf_api<double>(p, fn, pdf_state_all, exit_plain, "[%f]\n", true,
            -1.0,
            [&]() -> double { return pdf__get_value(p, key, modifier); },
            "(p_%p, \"%s\", %f)\n", (void *) p, key, modifier);
}
