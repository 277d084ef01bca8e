/* Least bodies of image import still to come.  Each is marked with
 * PDF_UNBUILT and is deleted when its part arrives. */
#include "p_image.h"
#include "p_intern.h"
#include "pc_core.h"

/* ---- placement of TIFF images and templates ----------------------------- */

void pdf_orient_tiff_placement(PDF *p, pdf_image *image, int *orientate,
                               pdc_vector *tscale, pdc_box *clipbox,
                               pdc_bool kclip)
{
    (void) image; (void) orientate; (void) tscale; (void) clipbox;
    (void) kclip;
    PDF_UNBUILT(p, unbuilt_fails);
}

void pdf_flip_pixelmode_placement(PDF *p, pdf_image *image,
                                  pdc_vector *tscale, pdc_box *clipbox)
{
    (void) image; (void) tscale; (void) clipbox;
    PDF_UNBUILT(p, unbuilt_fails);
}

void pdf_draw_image_strips(PDF *p, pdf_image *image, pdc_scalar lastratio)
{
    (void) image; (void) lastratio;
    PDF_UNBUILT(p, unbuilt_fails);
}
