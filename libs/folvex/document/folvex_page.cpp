/* The page functions of the public interface: thin wrappers around the
 * page workers (begin, end, suspend and resume, and the older begin and end
 * without option lists). */
#include "p_api.h"
#include "p_intern.h"
#include "p_page.h"

// Runs the page workers under the call protocol, each in the one scope that suits it. Begin and
// resume are accepted in document scope, end and suspend in page scope, so a call out of turn is
// refused before its worker runs. No function returns a result; an exception in a worker reaches
// the client's try level through pdf_api.
void PDF_begin_page_ext(PDF *p, double width, double height,
                        const char *optlist)
{
    static const char fn[] = "\nPDF_begin_page_ext";

    pdf_api<int>(p, fn, pdf_state_document, exit_plain, NULL, true, 0,
            [&] { pdf__begin_page_ext(p, width, height, optlist); },
            "(p_%p, %f, %f, \"%T\")\n", (void *) p, width, height, optlist,
            0);
}

void PDF_end_page_ext(PDF *p, const char *optlist)
{
    static const char fn[] = "PDF_end_page_ext";

    pdf_api<int>(p, fn, pdf_state_page, exit_plain, NULL, true, 0,
            [&] { pdf__end_page_ext(p, optlist); },
            "(p_%p, \"%T\")\n", (void *) p, optlist, 0);
}

void PDF_suspend_page(PDF *p, const char *optlist)
{
    static const char fn[] = "PDF_suspend_page";

    pdf_api<int>(p, fn, pdf_state_page, exit_plain, NULL, true, 0,
            [&] { pdf__suspend_page(p, optlist); },
            "(p_%p, \"%T\")\n", (void *) p, optlist, 0);
}

void PDF_resume_page(PDF *p, const char *optlist)
{
    static const char fn[] = "\nPDF_resume_page";

    pdf_api<int>(p, fn, pdf_state_document, exit_plain, NULL, true, 0,
            [&] { pdf__resume_page(p, optlist); },
            "(p_%p, \"%T\")\n", (void *) p, optlist, 0);
}

/* ---- the older forms ------------------------------------------------------ */

void PDF_begin_page(PDF *p, double width, double height)
{
    static const char fn[] = "\nPDF_begin_page";

    pdf_api<int>(p, fn, pdf_state_document, exit_plain, NULL, true, 0,
            [&] {
                // fn begins with a line feed meant for the trace; fn + 1 skips it and passes the
                // bare function name.
                pdf_logg_is_deprecated(p, fn + 1, 6);
                pdf__begin_page(p, width, height);
            },
            "(p_%p, %f, %f)\n", (void *) p, width, height);
}

void PDF_end_page(PDF *p)
{
    static const char fn[] = "PDF_end_page";

    pdf_api<int>(p, fn, pdf_state_page, exit_plain, NULL, true, 0,
            [&] {
                // This name has no leading line feed and is passed whole.
                pdf_logg_is_deprecated(p, fn, 6);
                // Shares the worker of PDF_end_page_ext, with an empty option list in place of the
                // client's.
                pdf__end_page_ext(p, "");
            },
            "(p_%p)\n", (void *) p);
}
