/* memory: a document made in memory and fetched piece by piece, a
 * document handed to a write procedure, and the error protocol: a soft
 * failure that returns -1 and an exception caught in a try frame.
 * Usage: memory [MEMORY.pdf [CALLBACK.pdf]] */
#include <setjmp.h>
#include <stdio.h>

#include "folvex.h"

/* the write procedure: gets the output in pieces, must return size */
static size_t write_to_file(PDF *p, void *data, size_t size)
{
    FILE *fp = (FILE *) PDF_get_opaque(p);
    return fwrite(data, 1, size, fp);
}

static void one_page(PDF *p, const char *text)
{
    PDF_begin_page_ext(p, 300, 200, "");
    int font = PDF_load_font(p, "Courier", 0, "winansi", "");
    PDF_setfont(p, font, 14);
    PDF_show_xy(p, text, 20, 100);
    PDF_end_page_ext(p, "");
}

/* output to memory: fetch what each page produced, and the rest at the end */
static int in_memory(const char *outfile)
{
    FILE *fp = fopen(outfile, "wb");
    if (fp == NULL)
        return 1;
    PDF *p = PDF_new();
    if (p == NULL) {
        fclose(fp);
        return 2;
    }
    long size = 0, total = 0;
    const char *buf;
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        PDF_begin_document(p, "", 0, "");       /* "" : in memory */
        for (int i = 1; i <= 3; i++) {
            one_page(p, i == 1 ? "page one" : i == 2 ? "page two" : "page three");
            buf = PDF_get_buffer(p, &size);      /* valid until the next call */
            fwrite(buf, 1, (size_t) size, fp);
            total += size;
        }
        PDF_end_document(p, "");
        buf = PDF_get_buffer(p, &size);
        fwrite(buf, 1, (size_t) size, fp);
        total += size;
    }
    if (pdf_catch(p)) {
        fprintf(stderr, "memory: [%d] %s: %s\n", PDF_get_errnum(p),
                PDF_get_apiname(p), PDF_get_errmsg(p));
        PDF_delete(p);
        fclose(fp);
        return 2;
    }
    PDF_delete(p);
    printf("in memory: %ld bytes\n", total);
    return fclose(fp) == 0 ? 0 : 1;
}

/* output through a write procedure; the opaque pointer carries the file */
static int through_callback(const char *outfile)
{
    FILE *fp = fopen(outfile, "wb");
    if (fp == NULL)
        return 1;
    PDF *p = PDF_new2(NULL, NULL, NULL, NULL, fp);
    if (p == NULL) {
        fclose(fp);
        return 2;
    }
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        PDF_begin_document_callback(p, write_to_file, "");
        one_page(p, "written by a callback");
        PDF_end_document(p, "");
    }
    if (pdf_catch(p)) {
        fprintf(stderr, "memory: [%d] %s: %s\n", PDF_get_errnum(p),
                PDF_get_apiname(p), PDF_get_errmsg(p));
        PDF_delete(p);
        fclose(fp);
        return 2;
    }
    PDF_delete(p);
    return fclose(fp) == 0 ? 0 : 1;
}

/* errors: a soft failure goes on, an exception ends the frame */
static int errors(void)
{
    PDF *p = PDF_new();
    volatile int soft = 0;
    if (p == NULL)
        return 2;
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 300, 200, "");

        /* a missing image: -1 and a message, and the document goes on */
        if (PDF_load_image(p, "auto", "no-such-image.png", 0, "") == -1) {
            printf("soft failure %d: %s\n", PDF_get_errnum(p),
                   PDF_get_errmsg(p));
            soft = 1;
        }

        /* a restore without a save throws: control continues at
         * pdf_catch() below, the rest of the block is skipped */
        PDF_restore(p);
        printf("not reached\n");
    }
    if (pdf_catch(p)) {
        int errnum = PDF_get_errnum(p);
        printf("exception %d in %s: %s\n", errnum, PDF_get_apiname(p),
               PDF_get_errmsg(p));
        /* the context is spent now: only PDF_delete() is left */
        PDF_delete(p);
        return soft && errnum == 2202 ? 0 : 3;
    }
    PDF_delete(p);
    return 3;
}

int main(int argc, char **argv)
{
    int rc = in_memory(argc > 1 ? argv[1] : "memory.pdf");
    if (rc == 0)
        rc = through_callback(argc > 2 ? argv[2] : "callback.pdf");
    if (rc == 0)
        rc = errors();
    return rc;
}
