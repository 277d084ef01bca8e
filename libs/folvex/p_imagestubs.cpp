/* Least bodies of the image queries that the image value keys call.  The
 * image slots arrive with image import; until then no image handle is ever
 * valid (the handle check refuses every one), so these are reached only by
 * a caller that skipped the check.  Weak definitions: image import
 * overrides them with its own. */
#include "p_params.h"
#include "p_util.h"
#include "pc_optparse.h"

#define PDF_STUB __attribute__((weak))

PDF_STUB void pdf_get_image_size(PDF *p, int im, pdc_scalar *width,
                                 pdc_scalar *height)
{
    pdf_check_handle(p, im, pdc_imagehandle);
    if (width != NULL)
        *width = 0;
    if (height != NULL)
        *height = 0;
}

PDF_STUB void pdf_get_image_resolution(PDF *p, int im, pdc_scalar *dpi_x,
                                       pdc_scalar *dpi_y)
{
    pdf_check_handle(p, im, pdc_imagehandle);
    if (dpi_x != NULL)
        *dpi_x = 0;
    if (dpi_y != NULL)
        *dpi_y = 0;
}

PDF_STUB int pdf_get_image_orientation(PDF *p, int im)
{
    pdf_check_handle(p, im, pdc_imagehandle);
    return 1;
}

