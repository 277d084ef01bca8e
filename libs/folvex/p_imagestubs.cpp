/* Least bodies of image import: the image slots, the XObject table and the
 * image queries, until image import is built.  Each is marked with
 * PDF_UNBUILT and is deleted when its part arrives. */
#include "p_intern.h"
#include "p_page.h"
#include "p_params.h"
#include "p_util.h"

void pdf_init_images(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_cleanup_images(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_init_xobjects(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_cleanup_xobjects(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_get_page_xobjects(PDF *p, pdf_reslist *rl)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) rl;
}

void pdf_mark_page_xobject(PDF *p, int n)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) n;
}

void pdf_write_xobjects(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_get_image_size(PDF *p, int im, pdc_scalar *width,
                                 pdc_scalar *height)
{
    pdf_check_handle(p, im, pdc_imagehandle);
    PDF_UNBUILT(p, unbuilt_fails);
    if (width != NULL)
        *width = 0;
    if (height != NULL)
        *height = 0;
}

void pdf_get_image_resolution(PDF *p, int im, pdc_scalar *dpi_x,
                                       pdc_scalar *dpi_y)
{
    pdf_check_handle(p, im, pdc_imagehandle);
    PDF_UNBUILT(p, unbuilt_fails);
    if (dpi_x != NULL)
        *dpi_x = 0;
    if (dpi_y != NULL)
        *dpi_y = 0;
}

int pdf_get_image_orientation(PDF *p, int im)
{
    pdf_check_handle(p, im, pdc_imagehandle);
    PDF_UNBUILT(p, unbuilt_fails);
    return 1;
}
