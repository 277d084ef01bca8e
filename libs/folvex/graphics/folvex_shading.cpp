/* The public functions of shadings: each is the call protocol around its
 * worker in p_shading.cpp. */
#include "p_api.h"
#include "p_font.h"
#include "p_intern.h"
#include "p_shading.h"

namespace {

/* PDF_shfill wherever there is content to paint into */
const int mask_shfill = pdf_state_content;

/* in the glyph of a Type 3 font that is not colorized: the glyph bit is
 * left out, so the entry refuses the call in "glyph" scope */
const int mask_shfill_uncolorized_glyph =
    pdf_state_page | pdf_state_pattern | pdf_state_template;

/* in an uncoloured pattern: the pattern bit is left out */
const int mask_shfill_uncoloured_pattern =
    pdf_state_page | pdf_state_template | pdf_state_glyph;

int shfill_mask(PDF *p)
{
    int state = PDF_GET_STATE(p);

    if (state == pdf_state_glyph && !pdf_get_t3colorized(p))
        return mask_shfill_uncolorized_glyph;
    if (state == pdf_state_pattern && pdf_get_shading_painttype(p) == 2)
        return mask_shfill_uncoloured_pattern;
    return mask_shfill;
}

} /* namespace */

int PDF_shading(PDF *p, const char *type, double x_0, double y_0,
                double x_1, double y_1, double c_1, double c_2, double c_3,
                double c_4, const char *optlist)
{
    return pdf_api<int>(p, "PDF_shading",
            pdf_state_document | pdf_state_page | pdf_state_font,
            exit_handle, NULL, true, -1,
            [&] {
                return pdf__shading(p, type, x_0, y_0, x_1, y_1, c_1, c_2,
                                    c_3, c_4, optlist);
            },
            "(p_%p, \"%s\", %f, %f, %f, %f, %f, %f, %f, %f, \"%T\")\n",
            (void *) p, type, x_0, y_0, x_1, y_1, c_1, c_2, c_3, c_4,
            optlist, 0);
}

int PDF_shading_pattern(PDF *p, int shading, const char *optlist)
{
    return pdf_api<int>(p, "PDF_shading_pattern",
            pdf_state_document | pdf_state_page | pdf_state_font,
            exit_handle, NULL, true, -1,
            [&] {
                return pdf__shading_pattern(
                    p, p->pdc->hastobepos ? shading - 1 : shading, optlist);
            },
            "(p_%p, %d, \"%T\")\n", (void *) p, shading, optlist, 0);
}

void PDF_shfill(PDF *p, int shading)
{
    /* the mask reads the scope, so the context is tested first */
    if (!pdf__check_context(p))
        return;

    pdf_api<int>(p, "PDF_shfill", shfill_mask(p), exit_plain, NULL, true, 0,
            [&] {
                pdf__shfill(p, p->pdc->hastobepos ? shading - 1 : shading);
            },
            "(p_%p, %d)\n", (void *) p, shading);
}
