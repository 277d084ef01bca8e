/* hello: the smallest complete document, one page of text in a standard
 * font.  Usage: hello [OUTPUT.pdf] */
#include <setjmp.h>
#include <stdio.h>

#include "folvex.h"

/* Writes a one-page PDF and returns 0 on success, 1 when PDF_begin_document() gives -1, and 2 when
   there is no context or a call throws. */
int main(int argc, char **argv)
{
    const char *outfile = argc > 1 ? argv[1] : "hello.pdf";
    PDF *p = PDF_new();
    if (p == NULL) {
        fprintf(stderr, "hello: out of memory\n");
        return 2;
    }

    /* The direct call gives 0; an exception in the block comes back here with a nonzero value, so
       the remaining calls are skipped. */
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        if (PDF_begin_document(p, outfile, 0, "") == -1) {
            fprintf(stderr, "hello: %s\n", PDF_get_errmsg(p));
            /* The return below bypasses pdf_catch(), so the try frame has to be left by hand. */
            pdf_exit_try(p);
            PDF_delete(p);
            return 1;
        }
        PDF_set_info(p, "Title", "Hello");

        PDF_begin_page_ext(p, 595, 842, "");         /* A4, in points */
        int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        PDF_setfont(p, font, 24);
        PDF_set_text_pos(p, 50, 750);
        PDF_show(p, "Hello, world!");
        PDF_continue_text(p, "(written by Folvex)");
        PDF_end_page_ext(p, "");

        PDF_end_document(p, "");
    }
    /* Reached on both paths, but true only after an exception; the error details are read before
       PDF_delete() ends the context. */
    if (pdf_catch(p)) {
        fprintf(stderr, "hello: [%d] %s: %s\n", PDF_get_errnum(p),
                PDF_get_apiname(p), PDF_get_errmsg(p));
        PDF_delete(p);
        return 2;
    }
    PDF_delete(p);
    return 0;
}
