/* A client written in plain C that writes a multi-page vector document:
 * pages of several sizes, a rotated page, a top-down page, page labels and
 * a page that is suspended while later pages are made and then finished.
 *
 *   client_pages OUT.pdf [PAGES]
 *
 * Each page gets a filled rectangle whose colour follows the page number.
 * Exit status 0 on success, 1 on bad usage, 2 when the library raised. */
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include "folvex.h"

static void colored_box(PDF *p, int n, double x, double y, double w,
                        double h)
{
    PDF_setcolor(p, "fill", "rgb", (n % 3) == 0 ? 1.0 : 0.0,
                 (n % 3) == 1 ? 1.0 : 0.0, (n % 3) == 2 ? 1.0 : 0.0, 0.0);
    PDF_rect(p, x, y, w, h);
    PDF_fill(p);
}

static int write_document(PDF *p, const char *filename, int pages)
{
    int i;

    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        if (PDF_begin_document(p, filename, 0,
                               "labels={{group=body style=D prefix=P-}} "
                               "groups={cover body}") == -1) {
            fprintf(stderr, "%s\n", PDF_get_errmsg(p));
            PDF_delete(p);
            return 2;
        }

        /* the cover, kept open while the body is written */
        PDF_begin_page_ext(p, 0, 0,
                           "group=cover width=a4.width height=a4.height "
                           "label={style=r}");
        colored_box(p, 0, 50, 50, 200, 100);
        PDF_suspend_page(p, "");

        for (i = 1; i <= pages; i++) {
            if (i == 2)
                PDF_begin_page_ext(p, 300, 400,
                                   "group=body topdown=true rotate=90");
            else
                PDF_begin_page_ext(p, 200 + 10 * i, 300, "group=body");
            colored_box(p, i, 10, 10, 100, 50);
            PDF_end_page_ext(p, "");
        }

        /* back to the cover to finish it */
        PDF_resume_page(p, "group=cover pagenumber=1");
        colored_box(p, 1, 300, 600, 100, 100);
        PDF_end_page_ext(p, "cropbox={10 10 585 832}");

        PDF_end_document(p, "");
    }
    if (pdf_catch(p)) {
        fprintf(stderr, "[%d] %s: %s\n", PDF_get_errnum(p),
                PDF_get_apiname(p), PDF_get_errmsg(p));
        PDF_delete(p);
        return 2;
    }
    return 0;
}

int main(int argc, char **argv)
{
    PDF *p;
    int pages = 5;
    int rc;

    if (argc < 2) {
        fprintf(stderr, "usage: client_pages OUT.pdf [PAGES]\n");
        return 1;
    }
    if (argc > 2)
        pages = atoi(argv[2]);
    if (pages < 2)
        pages = 2;

    p = PDF_new();
    if (p == NULL)
        return 2;
    rc = write_document(p, argv[1], pages);
    if (rc == 0)
        PDF_delete(p);
    return rc;
}
