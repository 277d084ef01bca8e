/* The public functions of patterns and extended graphics states: each is
 * the call protocol around its worker in p_pattern.cpp or
 * p_extgstate.cpp. */
#include "p_api.h"
#include "p_extgstate.h"
#include "p_intern.h"
#include "p_pattern.h"

// Open in document scope as well as in content, so graphics states can be prepared before the
// first page. The option text goes to the log through %T, which takes two arguments, the text and
// a 0.
int PDF_create_gstate(PDF *p, const char *optlist)
{
    return pdf_api<int>(p, "PDF_create_gstate",
            pdf_state_document | pdf_state_content, exit_handle, NULL, true,
            -1, [&] { return pdf__create_gstate(p, optlist); },
            "(p_%p, \"%T\")\n", (void *) p, optlist, 0);
}

void PDF_set_gstate(PDF *p, int gstate)
{
    pdf_api<int>(p, "PDF_set_gstate", pdf_state_content, exit_plain, NULL,
            true, 0,
            [&] {
                // With hastobepos set, callers hold handles counted from 1 while the worker counts
                // from 0, so a caller's 1 becomes 0 here. The log line keeps the number as the
                // caller passed it.
                pdf__set_gstate(p, p->pdc->hastobepos ? gstate - 1 : gstate);
            },
            "(p_%p, %d)\n", (void *) p, gstate);
}

int PDF_begin_pattern(PDF *p, double width, double height, double xstep,
                      double ystep, int painttype)
{
    // The mask leaves out pdf_state_pattern, so one pattern can't be begun inside another.
    // painttype matters afterwards too: with 2, pdf_setcolor_internal refuses every colour until
    // the pattern ends.
    return pdf_api<int>(p, "\nPDF_begin_pattern",
            pdf_state_document | pdf_state_page, exit_handle, NULL, true, -1,
            [&] {
                return pdf__begin_pattern(p, width, height, xstep, ystep,
                                          painttype);
            },
            "(p_%p, %f, %f, %f, %f, %d)\n", (void *) p, width, height,
            xstep, ystep, painttype);
}

void PDF_end_pattern(PDF *p)
{
    pdf_api<int>(p, "PDF_end_pattern", pdf_state_pattern, exit_plain, NULL,
            true, 0,
            [&] { pdf__end_pattern(p); }, "(p_%p)\n", (void *) p);
}
