/* Least bodies of image import: the readers still to come and the template
 * made from an image.  Each is marked with PDF_UNBUILT and is deleted when
 * its part arrives.  A reader that is not here fails as every reader fails
 * on data it cannot use: it records a numbered message and returns -1; its
 * detection test answers false, so "auto" never picks it. */
#include "p_image.h"
#include "p_intern.h"
#include "pc_core.h"

/* the failure of a reader that is not built */
static int unbuilt_reader(PDF *p, int imageslot)
{
    pdc_set_errmsg(p->pdc, 2434,
                   pdf_get_image_filename(p, &p->images[imageslot]), 0, 0,
                   0);
    return -1;
}

int pdf_process_BMP_data(PDF *p, int imageslot)
{
    PDF_UNBUILT(p, unbuilt_noop);
    return unbuilt_reader(p, imageslot);
}

int pdf_process_CCITT_data(PDF *p, int imageslot)
{
    PDF_UNBUILT(p, unbuilt_noop);
    return unbuilt_reader(p, imageslot);
}

int pdf_process_GIF_data(PDF *p, int imageslot)
{
    PDF_UNBUILT(p, unbuilt_noop);
    return unbuilt_reader(p, imageslot);
}

int pdf_process_PNG_data(PDF *p, int imageslot)
{
    PDF_UNBUILT(p, unbuilt_noop);
    return unbuilt_reader(p, imageslot);
}

int pdf_process_RAW_data(PDF *p, int imageslot)
{
    PDF_UNBUILT(p, unbuilt_noop);
    return unbuilt_reader(p, imageslot);
}

int pdf_process_TIFF_data(PDF *p, int imageslot)
{
    PDF_UNBUILT(p, unbuilt_noop);
    return unbuilt_reader(p, imageslot);
}

pdc_bool pdf_is_BMP_file(PDF *p, pdc_file *fp)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) fp;
    return pdc_false;
}

pdc_bool pdf_is_GIF_file(PDF *p, pdc_file *fp)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) fp;
    return pdc_false;
}

pdc_bool pdf_is_PNG_file(PDF *p, pdc_file *fp)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) fp;
    return pdc_false;
}

pdc_bool pdf_is_TIFF_file(PDF *p, pdc_file *fp, pdf_tiff_info *tiff_info,
                          pdc_bool check)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) fp;
    (void) tiff_info;
    (void) check;
    return pdc_false;
}

void pdf_cleanup_gif(PDF *p, pdf_image *image)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) image;
}

int pdf_embed_image(PDF *p, int im)
{
    PDF_UNBUILT(p, unbuilt_fails);
    (void) im;
    return -1;
}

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

void pdf_reset_template_state(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_fails);
}
