/* A client whose own global has the name of a table inside the library.
 * Linked statically it must still link, linked dynamically the library
 * must still use its own table: the key "floatdigits" works either way.
 *
 *   client_symbols OUT.pdf   one page with a line, three decimals
 */
#include <setjmp.h>
#include <stdio.h>

#include "folvex.h"

int parms[4096];

static int own_table_intact(void)
{
    int i;

    for (i = 0; i < 4096; i++)
        if (parms[i] != -1)
            return 0;
    return 1;
}

int main(int argc, char **argv)
{
    PDF *p;
    int i;

    if (argc != 2)
        return 2;
    for (i = 0; i < 4096; i++)
        parms[i] = -1;

    p = PDF_new();
    if (p == NULL)
        return 3;
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        PDF_set_value(p, "floatdigits", 3);
        printf("floatdigits %g\n", PDF_get_value(p, "floatdigits", 0));
        if (PDF_begin_document(p, argv[1], 0, "") == -1) {
            printf("begin failed: %s\n", PDF_get_errmsg(p));
            PDF_delete(p);
            return 4;
        }
        PDF_set_value(p, "compress", 0);
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_moveto(p, 1.23456, 2);
        PDF_lineto(p, 50.5, 60.25);
        PDF_stroke(p);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    if (pdf_catch(p)) {
        printf("caught [%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
               PDF_get_errmsg(p));
        PDF_delete(p);
        return 1;
    }
    PDF_delete(p);

    printf("own table %s\n", own_table_intact() ? "intact" : "changed");
    return 0;
}
