/* The public document functions: document begin (to a file, an open
 * stream or memory, or through a write procedure), document end and the
 * buffer of a document made in memory. */
#include "p_api.h"
#include "p_document.h"
#include "p_intern.h"
#include "pc_logging.h"

// Opens, ends and hands out documents by wrapping each worker in the call protocol, which checks
// the scope, traces the call and sends exceptions to the client. Both begin functions need the
// object scope and the end function the document scope, while the buffer may be fetched in either.
// A refused entry skips the worker, and begin then starts from -1 as its result.
int PDF_begin_document(PDF *p, const char *filename, int len,
                       const char *optlist)
{
    static const char fn[] = "\nPDF_begin_document";

    // A len of -2 with a non-empty name raises error 1106, while a null or empty name goes on to
    // the worker whatever len is.
    auto worker = [&]() -> int {
        /* len -1: filename carries an open FILE*, never read as text */
        if (len < -1 && filename != NULL && *filename != 0) {
            pdc_error(p->pdc, 1106, "len", pdc_errprintf(p->pdc, "%d", len),
                      NULL, NULL);
            return -1;
        }
        return pdf__begin_document(p, filename, len, optlist);
    };

    // Traces the stream as a pointer, because %T would read the FILE object as text.
    if (len == -1)
        return pdf_api<int>(p, fn, pdf_state_object, exit_flag, NULL, true,
                -1, worker, "(p_%p, fp_%p, /*c*/%d, \"%T\")\n", (void *) p,
                (const void *) filename, len, optlist, 0);

    // %T takes a text and its length, so a len of -5 is traced with length 0 and then shown as -5.
    return pdf_api<int>(p, fn, pdf_state_object, exit_flag, NULL, true, -1,
            worker, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n", (void *) p,
            filename, len < 0 ? 0 : len, len, optlist, 0);
}

void PDF_begin_document_callback(PDF *p,
        size_t (*writeproc)(PDF *p, void *data, size_t size),
        const char *optlist)
{
    static const char fn[] = "\nPDF_begin_document_callback";

    pdf_api<int>(p, fn, pdf_state_object, exit_plain, NULL, true, 0,
            [&] { pdf__begin_document_callback(p, writeproc, optlist); },
            "(p_%p, wp_%p, \"%T\")\n", (void *) p, (void *) writeproc,
            optlist, 0);
}

void PDF_end_document(PDF *p, const char *optlist)
{
    static const char fn[] = "\nPDF_end_document";

    pdf_api<int>(p, fn, pdf_state_document, exit_plain, NULL, true, 0,
            [&] { pdf__end_document(p, optlist); },
            "(p_%p, \"%T\")\n", (void *) p, optlist, 0);
}

const char *PDF_get_buffer(PDF *p, long *size)
{
    static const char fn[] = "PDF_get_buffer";
    const char *result = NULL;

    if (!pdf__check_context(p))
        return NULL;

    if (size == NULL) {
        /* raises unless an exception is already pending */
        pdf_api_simple(p, [&] {
            pdc_error(p->pdc, 1100, "size", NULL, NULL, NULL);
        });
        return NULL;
    }
    *size = 0;

    // size is already 0 here, so a refused entry yields NULL and 0. The exit keeps the call's
    // temporary memory.
    pdf_api_simple(p, [&] {
        if (pdf_enter_api(p, fn, pdf_state_object | pdf_state_document,
                          "(p_%p, &size_%p)\n", (void *) p, (void *) size)) {
            result = pdf__get_buffer(p, size);
            pdc_logg_exit_api(p->pdc, pdc_false, "[%p, size=%ld]\n",
                              (const void *) result, *size);
        }
    });
    return result;
}
