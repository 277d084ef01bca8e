/* The public functions of templates: each is the call protocol around
 * its worker in p_template.cpp. */
#include "p_api.h"
#include "p_intern.h"
#include "p_template.h"

namespace {

/* the major version since which PDF_begin_template is deprecated */
const int begin_template_deprecated_since = 7;

} /* namespace */

// Admitted in document and page scope only, so a template can't be opened inside another template
// or a pattern. The handle comes from pdf__begin_template, and %T in the log format takes both the
// option text and the 0 after it.
int PDF_begin_template_ext(PDF *p, double width, double height,
                           const char *optlist)
{
    return pdf_api<int>(p, "\nPDF_begin_template_ext",
            pdf_state_document | pdf_state_page, exit_handle, NULL, true, -1,
            [&] { return pdf__begin_template(p, width, height, optlist); },
            "(p_%p, %f, %f, \"%T\")\n", (void *) p, width, height, optlist,
            0);
}

// Runs the same worker as PDF_begin_template_ext in the same scopes, so a change to
// pdf__begin_template reaches both entries.
int PDF_begin_template(PDF *p, double width, double height)
{
    static const char fn[] = "\nPDF_begin_template";

    return pdf_api<int>(p, fn, pdf_state_document | pdf_state_page,
            exit_handle, NULL, true, -1,
            [&] {
                // Logged from within the worker, so the notice appears only for a call that
                // pdf_api lets through.
                pdf_logg_is_deprecated(p, "PDF_begin_template",
                                       begin_template_deprecated_since);
                return pdf__begin_template(p, width, height, "");
            },
            "(p_%p, %f, %f)\n", (void *) p, width, height);
}

void PDF_end_template(PDF *p)
{
    pdf_api<int>(p, "PDF_end_template", pdf_state_template, exit_plain,
            NULL, false, 0, [&] { pdf__end_template(p); }, "(p_%p)\n",
            (void *) p);
}
