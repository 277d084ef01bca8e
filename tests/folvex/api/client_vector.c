/* A client written in plain C that writes a document of vector pages: paths
 * in gray, RGB and CMYK, a tiling pattern, an extended graphics state with
 * transparency, a saved and restored graphics state, document information.
 * The same document goes to one of three destinations:
 *
 *   client_vector file OUT.pdf       written by the library to OUT.pdf
 *   client_vector memory OUT.pdf     built in memory, fetched piecewise
 *   client_vector callback OUT.pdf   handed to a write procedure
 *
 * Exit status 0 on success, 1 on bad usage, 2 when the library raised. */
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include "folvex.h"

static FILE *callback_out;

static size_t write_to_file(PDF *p, void *data, size_t size)
{
    (void) p;
    return fwrite(data, 1, size, callback_out);
}

/* the pages; the destination is already open */
static void draw_document(PDF *p)
{
    int pattern, gstate, page;

    PDF_set_info(p, "Creator", "client_vector");
    PDF_set_info(p, "Title", "Vector pages");

    /* a pattern of small diagonal stripes, defined before the first page */
    pattern = PDF_begin_pattern(p, 8, 8, 8, 8, 1);
    PDF_setcolor(p, "fill", "rgb", 0.0, 0.4, 0.8, 0.0);
    PDF_rect(p, 0, 0, 4, 8);
    PDF_fill(p);
    PDF_end_pattern(p);

    gstate = PDF_create_gstate(p, "opacityfill 0.5");

    for (page = 1; page <= 3; page++) {
        PDF_begin_page_ext(p, 300, 200, "");

        /* a frame in CMYK */
        PDF_setcolor(p, "stroke", "cmyk", 0.0, 1.0, 1.0, 0.0);
        PDF_setlinewidth(p, 2);
        PDF_rect(p, 10, 10, 280, 180);
        PDF_stroke(p);

        /* a gray box, a half-transparent red circle over it */
        PDF_save(p);
        PDF_setcolor(p, "fill", "gray", 0.5, 0.0, 0.0, 0.0);
        PDF_rect(p, 30, 30, 100, 100);
        PDF_fill(p);
        PDF_set_gstate(p, gstate);
        PDF_setcolor(p, "fill", "rgb", 1.0, 0.0, 0.0, 0.0);
        PDF_circle(p, 130, 80, 40 + 5 * page);
        PDF_fill(p);
        PDF_restore(p);

        /* a box filled with the pattern */
        PDF_setcolor(p, "fill", "pattern", (double) pattern, 0.0, 0.0, 0.0);
        PDF_rect(p, 190, 40, 80, 120);
        PDF_fill(p);

        /* a zigzag line */
        PDF_setcolor(p, "stroke", "rgb", 0.0, 0.5, 0.0, 0.0);
        PDF_moveto(p, 20, 180);
        PDF_lineto(p, 60, 160);
        PDF_lineto(p, 100, 180);
        PDF_curveto(p, 120, 190, 140, 170, 160, 180);
        PDF_stroke(p);

        PDF_end_page_ext(p, "");
    }
}

int main(int argc, char **argv)
{
    PDF *p;
    FILE *volatile out = NULL;
    volatile int status = 0;
    const char *mode;

    if (argc != 3)
        return 1;
    mode = argv[1];

    p = PDF_new();
    if (p == NULL)
        return 2;

    if (strcmp(mode, "file") != 0) {
        out = fopen(argv[2], "wb");
        if (out == NULL) {
            PDF_delete(p);
            return 1;
        }
    }

    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        if (strcmp(mode, "file") == 0) {
            if (PDF_begin_document(p, argv[2], 0, "") == -1)
                status = 2;
        } else if (strcmp(mode, "memory") == 0) {
            if (PDF_begin_document(p, "", 0, "") == -1)
                status = 2;
        } else {
            callback_out = out;
            PDF_begin_document_callback(p, write_to_file, "");
        }

        if (status == 0) {
            draw_document(p);

            /* memory output is fetched as it grows: after the pages and
             * after the end of the document */
            if (strcmp(mode, "memory") == 0) {
                long size = 0;
                const char *buf = PDF_get_buffer(p, &size);
                fwrite(buf, 1, (size_t) size, out);
            }
            PDF_end_document(p, "");
            if (strcmp(mode, "memory") == 0) {
                long size = 0;
                const char *buf = PDF_get_buffer(p, &size);
                fwrite(buf, 1, (size_t) size, out);
            }
        }
    }
    if (pdf_catch(p)) {
        fprintf(stderr, "[%d] %s: %s\n", PDF_get_errnum(p),
                PDF_get_apiname(p), PDF_get_errmsg(p));
        status = 2;
    }

    PDF_delete(p);
    if (out != NULL)
        fclose(out);
    return status;
}
