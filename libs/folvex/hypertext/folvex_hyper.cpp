/* The public interface of bookmarks and named destinations:
 * PDF_create_bookmark, the older PDF_add_bookmark and PDF_add_bookmark2,
 * and PDF_add_nameddest run the call protocol around their workers.  Bookmark numbers count from 1 and
 * are never shifted by "hastobepos". */

#include "p_api.h"
#include "p_font.h"
#include "p_hyper.h"
#include "pc_util.h"

// Wraps each bookmark or destination call in pdf_api, with a lambda for the worker and a format
// for the trace. The two older bookmark functions share one worker and differ in who supplies the
// text length. The bookmark functions pass a result format and -1, which cannot be a bookmark
// number since these start at 1; PDF_add_nameddest passes neither.
int PDF_create_bookmark(PDF *p, const char *text, int len,
                        const char *optlist)
{
    static const char fn[] = "PDF_create_bookmark";

    return pdf_api<int>(p, fn, pdf_state_document | pdf_state_page,
            exit_plain, "[%d]\n", true, -1,
            [&] { return pdf__create_bookmark(p, text, len, optlist); },
            "(p_%p, \"%T\", /*c*/%d, \"%T\")\n", (void *) p, text,
            len < 0 ? 0 : len, len,
            optlist, 0);
}

int PDF_add_bookmark(PDF *p, const char *text, int parent, int open)
{
    static const char fn[] = "PDF_add_bookmark";

    return pdf_api<int>(p, fn, pdf_state_document | pdf_state_page,
            exit_plain, "[%d]\n", true, -1,
            [&] {
                pdf_logg_is_deprecated(p, fn, 6);
                // A null text becomes length 0 and is still handed on, so the worker decides what
                // it means.
                int len = text != NULL ? (int) pdc_strlen(text) : 0;
                return pdf__add_bookmark(p, text, len, parent, open);
            },
            "(p_%p, \"%T\", %d, %d)\n", (void *) p, text, 0, parent, open);
}

// The client's length goes to the worker as it is; a negative one is turned into 0 only for the %T
// of the trace.
int PDF_add_bookmark2(PDF *p, const char *text, int len, int parent,
                      int open)
{
    static const char fn[] = "PDF_add_bookmark2";

    return pdf_api<int>(p, fn, pdf_state_document | pdf_state_page,
            exit_plain, "[%d]\n", true, -1,
            [&] {
                pdf_logg_is_deprecated(p, fn, 6);
                return pdf__add_bookmark(p, text, len, parent, open);
            },
            "(p_%p, \"%T\", /*c*/%d, %d, %d)\n", (void *) p, text,
            len < 0 ? 0 : len, len,
            parent, open);
}

// Gives no number back: the destination is referred to later by its name.
void PDF_add_nameddest(PDF *p, const char *name, int len,
                       const char *optlist)
{
    static const char fn[] = "PDF_add_nameddest";

    pdf_api<int>(p, fn, pdf_state_document | pdf_state_page, exit_plain,
            NULL, true, 0,
            [&] { pdf__add_nameddest(p, name, len, optlist); },
            "(p_%p, \"%T\", /*c*/%d, \"%T\")\n", (void *) p, name,
            len < 0 ? 0 : len, len,
            optlist, 0);
}
