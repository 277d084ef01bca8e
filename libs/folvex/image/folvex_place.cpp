/* The placement functions of the public interface: placing an image or
 * template, and the older form with a scale factor. */
#include "p_api.h"
#include "p_image.h"
#include "p_intern.h"
#include "p_mbox.h"
#include "pc_printf.h"

void PDF_fit_image(PDF *p, int image, double x, double y, const char *optlist)
{
    static const char fn[] = "PDF_fit_image";

    pdf_api<int>(p, fn,
            pdf_state_document | pdf_state_page | pdf_state_pattern |
                pdf_state_template | pdf_state_path | pdf_state_font |
                pdf_state_glyph | pdf_state_glyphmetrics,
            exit_plain, NULL, true, 0,
            [&] {
                pdf__fit_image(p, p->pdc->hastobepos ? image - 1 : image, x,
                               y, optlist);
            },
            "(p_%p, %d, %f, %f, \"%T\")\n", (void *) p, image, x, y, optlist,
            0);
}

void PDF_place_image(PDF *p, int image, double x, double y, double scale)
{
    static const char fn[] = "PDF_place_image";

    pdf_api<int>(p, fn,
            pdf_state_document | pdf_state_page | pdf_state_pattern |
                pdf_state_template | pdf_state_path | pdf_state_font |
                pdf_state_glyph | pdf_state_glyphmetrics,
            exit_plain, NULL, true, 0,
            [&] {
                /* room for any double in plain notation: a huge scale
                 * reaches the option parser, which refuses it */
                char optlist[400];

                pdf_logg_is_deprecated(p, fn, 6);
                pdc_sprintf_fix(p->pdc, pdc_false, optlist, sizeof optlist,
                                "dpi none  scale %f", scale);
                pdf__fit_image(p, p->pdc->hastobepos ? image - 1 : image, x,
                               y, optlist);
            },
            "(p_%p, %d, %f, %f, %f)\n", (void *) p, image, x, y, scale);
}
