/* graphics: a template placed several times, a tiling pattern and smooth
 * shadings.  Usage: graphics [OUTPUT.pdf] */
#include <setjmp.h>
#include <stdio.h>

#include "folvex.h"

int main(int argc, char **argv)
{
    const char *outfile = argc > 1 ? argv[1] : "graphics.pdf";
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;

    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        if (PDF_begin_document(p, outfile, 0, "") == -1) {
            fprintf(stderr, "graphics: %s\n", PDF_get_errmsg(p));
            pdf_exit_try(p);
            PDF_delete(p);
            return 1;
        }

        /* a template: drawn once, placed as often as wanted */
        int logo = PDF_begin_template_ext(p, 100, 100, "");
        PDF_setcolor(p, "fill", "rgb", 0.1, 0.3, 0.7, 0);
        PDF_circle(p, 50, 50, 45);
        PDF_fill(p);
        PDF_setcolor(p, "stroke", "gray", 1, 0, 0, 0);
        PDF_setlinewidth(p, 6);
        PDF_moveto(p, 25, 50);
        PDF_lineto(p, 75, 50);
        PDF_stroke(p);
        PDF_end_template(p);

        /* a coloured tiling pattern: one cell of 20 x 20, repeated */
        int checks = PDF_begin_pattern(p, 20, 20, 20, 20, 1);
        PDF_setcolor(p, "fill", "gray", 0.8, 0, 0, 0);
        PDF_rect(p, 0, 0, 10, 10);
        PDF_rect(p, 10, 10, 10, 10);
        PDF_fill(p);
        PDF_end_pattern(p);

        PDF_begin_page_ext(p, 595, 842, "");

        /* the template three times, at different sizes */
        PDF_fit_image(p, logo, 50, 700, "");
        PDF_fit_image(p, logo, 200, 700, "scale 0.5");
        PDF_fit_image(p, logo, 300, 650, "boxsize {200 150} fitmethod meet");

        /* a rectangle filled with the pattern */
        PDF_setcolor(p, "fill", "pattern", checks, 0, 0, 0);
        PDF_rect(p, 50, 450, 200, 150);
        PDF_fill(p);

        /* an axial shading from the fill colour (yellow) to blue, painted
         * into a clipping circle with PDF_shfill() */
        PDF_setcolor(p, "fill", "rgb", 1, 0.9, 0, 0);
        int axial = PDF_shading(p, "axial", 300, 450, 500, 600,
                                0, 0, 1, 0, "");
        PDF_save(p);
        PDF_circle(p, 400, 525, 75);
        PDF_clip(p);
        PDF_shfill(p, axial);
        PDF_restore(p);

        /* a radial shading as a pattern colour, filling a rectangle */
        PDF_setcolor(p, "fill", "gray", 1, 0, 0, 0);
        int radial = PDF_shading(p, "radial", 150, 250, 150, 250,
                                 0, 0, 0, 0, "r0 0 r1 120");
        int glow = PDF_shading_pattern(p, radial, "");
        PDF_setcolor(p, "fill", "pattern", glow, 0, 0, 0);
        PDF_rect(p, 50, 150, 200, 200);
        PDF_fill(p);

        /* a dashed frame around everything */
        PDF_setcolor(p, "stroke", "rgb", 0.5, 0, 0, 0);
        PDF_setlinewidth(p, 2);
        PDF_setdashpattern(p, "dasharray {8 4}");
        PDF_rect(p, 30, 130, 535, 690);
        PDF_stroke(p);

        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    if (pdf_catch(p)) {
        fprintf(stderr, "graphics: [%d] %s: %s\n", PDF_get_errnum(p),
                PDF_get_apiname(p), PDF_get_errmsg(p));
        PDF_delete(p);
        return 2;
    }
    PDF_delete(p);
    return 0;
}
