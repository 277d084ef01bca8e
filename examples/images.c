/* images: an image file placed at its natural size, fitted into boxes,
 * and a small image made in memory as a virtual file.
 * Usage: images [OUTPUT.pdf [IMAGEFILE]] */
#include <setjmp.h>
#include <stdio.h>

#include "folvex.h"

int main(int argc, char **argv)
{
    const char *outfile = argc > 1 ? argv[1] : "images.pdf";
    const char *imagefile = argc > 2 ? argv[2] : "photo.jpg";
    static unsigned char pixels[16 * 16 * 3];
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;

    /* a 16 x 16 RGB gradient, 8 bits per sample */
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            unsigned char *px = &pixels[(y * 16 + x) * 3];
            px[0] = (unsigned char) (x * 17);
            px[1] = (unsigned char) (y * 17);
            px[2] = 128;
        }

    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        if (PDF_begin_document(p, outfile, 0, "") == -1) {
            fprintf(stderr, "images: %s\n", PDF_get_errmsg(p));
            pdf_exit_try(p);
            PDF_delete(p);
            return 1;
        }

        /* an image that cannot be loaded gives -1, not an exception */
        int photo = PDF_load_image(p, "auto", imagefile, 0, "");
        if (photo == -1) {
            fprintf(stderr, "images: %s\n", PDF_get_errmsg(p));
            pdf_exit_try(p);
            PDF_delete(p);
            return 1;
        }

        /* raw samples in memory: a virtual file and the options that say
         * how to read it */
        PDF_create_pvf(p, "/pvf/gradient", 0, pixels, sizeof pixels, "");
        int gradient = PDF_load_image(p, "raw", "/pvf/gradient", 0,
                                      "width 16 height 16 components 3 bpc 8");

        PDF_begin_page_ext(p, 595, 842, "");

        /* natural size (72 dpi unless the file says otherwise) */
        PDF_fit_image(p, photo, 50, 500, "");

        /* fitted into boxes: whole image visible, box filled, distorted */
        PDF_fit_image(p, photo, 50, 300, "boxsize {150 150} fitmethod meet "
                                        "position center showborder");
        PDF_fit_image(p, photo, 220, 300, "boxsize {150 150} fitmethod slice "
                                         "position center showborder");
        PDF_fit_image(p, photo, 390, 300, "boxsize {150 150} fitmethod entire "
                                         "showborder");

        /* scaled and rotated, and the gradient enlarged */
        PDF_fit_image(p, photo, 300, 100, "scale 0.5 rotate 15");
        PDF_fit_image(p, gradient, 50, 50, "scale 8");
        PDF_end_page_ext(p, "");

        /* a second page sized to the image */
        PDF_begin_page_ext(p, 10, 10, "");
        PDF_fit_image(p, photo, 0, 0, "adjustpage");
        PDF_end_page_ext(p, "");

        PDF_close_image(p, photo);
        PDF_close_image(p, gradient);
        PDF_end_document(p, "");
        PDF_delete_pvf(p, "/pvf/gradient", 0);
    }
    if (pdf_catch(p)) {
        fprintf(stderr, "images: [%d] %s: %s\n", PDF_get_errnum(p),
                PDF_get_apiname(p), PDF_get_errmsg(p));
        PDF_delete(p);
        return 2;
    }
    PDF_delete(p);
    return 0;
}
