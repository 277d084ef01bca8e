/* A client of an installed Folvex: one page with a filled square, written
 * to the file named on the command line. */
#include <setjmp.h>
#include <stdio.h>

#include <folvex.h>

int main(int argc, char **argv)
{
    PDF *p;
    /* It is set after setjmp returns and read after a possible longjmp back; without volatile its
       value would then be indeterminate. */
    volatile int status = 0;

    if (argc != 2) {
        fprintf(stderr, "usage: client OUT.pdf\n");
        return 2;
    }
    p = PDF_new();
    if (p == NULL)
        return 3;
    /* The direct call yields 0 and runs the body. A longjmp from a library call lands here again
       with a nonzero value, so the rest of the page is skipped. */
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        if (PDF_begin_document(p, argv[1], 0, "") == -1) {
            fprintf(stderr, "%s\n", PDF_get_errmsg(p));
            status = 4;
        } else {
            PDF_set_info(p, "Creator", "install test");
            PDF_begin_page_ext(p, 200, 200, "");
            PDF_setcolor(p, "fill", "rgb", 0.2, 0.4, 0.8, 0);
            PDF_rect(p, 50, 50, 100, 100);
            PDF_fill(p);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        }
    }
    /* Both paths arrive here, and a caught exception overwrites any earlier status with 1. */
    if (pdf_catch(p)) {
        fprintf(stderr, "[%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    printf("Folvex %d.%d %s\n", PDF_get_majorversion(),
           PDF_get_minorversion(), PDF_get_parameter(p, "version", 0));
    PDF_delete(p);
    return status;
}
