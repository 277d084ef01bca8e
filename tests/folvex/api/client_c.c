/* A client written in plain C: it drives the interface the way a C program
 * does, with a try level opened through pdf_jbuf and setjmp.
 *
 *   client_c frame OUT.pdf     document without pages inside a try level
 *   client_c noframe OUT.pdf   the same without a try level (ends in 99)
 */
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include "folvex.h"

static int run_frame(const char *filename)
{
    PDF *p = PDF_new();
    long size = 7;
    int len = 7;
    const char *text;

    if (p == NULL) {
        printf("PDF_new failed\n");
        return 2;
    }

    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        if (PDF_begin_document(p, filename, 0, "") == -1) {
            printf("begin failed: %s\n", PDF_get_errmsg(p));
            PDF_delete(p);
            return 3;
        }
        PDF_end_document(p, "");
        printf("not reached\n");
    }
    if (!pdf_catch(p)) {
        printf("no exception\n");
        PDF_delete(p);
        return 4;
    }

    printf("caught [%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
           PDF_get_errmsg(p));

    /* every full-entry call is refused now */
    printf("begin_document %d\n", PDF_begin_document(p, filename, 0, ""));
    text = PDF_get_buffer(p, &size);
    printf("get_buffer %s size %ld\n", text == NULL ? "NULL" : "data", size);
    printf("delete_pvf %d\n", PDF_delete_pvf(p, "nothing", 0));
    text = PDF_utf8_to_utf16(p, "abc", "utf16le", &len);
    printf("utf8_to_utf16 \"%s\" size %d\n", text, len);
    PDF_end_document(p, "");
    printf("get_parameter \"%s\"\n", PDF_get_parameter(p, "VERSION", 0));

    /* the getters still report the failed call */
    printf("still [%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
           PDF_get_errmsg(p));

    PDF_delete(p);
    printf("deleted\n");
    return 0;
}

static PDF *noframe_context;

static int run_noframe(const char *filename)
{
    noframe_context = PDF_new();
    if (noframe_context == NULL)
        return 2;
    if (PDF_begin_document(noframe_context, filename, 0, "") == -1)
        return 3;
    PDF_end_document(noframe_context, "");
    printf("not reached\n");
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 1;
    if (strcmp(argv[1], "frame") == 0)
        return run_frame(argv[2]);
    if (strcmp(argv[1], "noframe") == 0)
        return run_noframe(argv[2]);
    return 1;
}
