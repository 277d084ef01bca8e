/* The public colour functions: PDF_setcolor, whose scope mask depends on
 * the current scope, and the six gray and RGB setters of earlier interface
 * versions, which name a fixed colour space and draw mode and pass on to
 * the same worker (p_color.cpp).  Every one releases its temporary memory
 * at its exit. */
#include "folvex.h"
#include "p_api.h"
#include "p_color.h"
#include "p_font.h"
#include "p_intern.h"
#include "pc_logging.h"

namespace {

/* PDF_setcolor everywhere colour may be set, document scope included */
const int mask_setcolor = pdf_state_document | pdf_state_content;

/* PDF_setcolor in the glyph of a Type 3 font that is not colorized: the
 * glyph bit is left out, so the entry refuses the call in "glyph" scope */
const int mask_setcolor_uncolorized_glyph =
    pdf_state_page | pdf_state_pattern | pdf_state_template;

/* the deprecated setters: content scopes only */
const int mask_legacy = pdf_state_content;

/* the major version since which the gray and RGB setters are deprecated */
const int legacy_since = 5;

const char fmt_setcolor[] = "(p_%p, \"%s\", \"%s\", %f, %f, %f, %f)\n";
const char fmt_gray[] = "(p_%p, %f)\n";
const char fmt_rgb[] = "(p_%p, %f, %f, %f)\n";

/* the scope mask of PDF_setcolor for the current scope */
int setcolor_mask(PDF *p)
{
    if (PDF_GET_STATE(p) == pdf_state_glyph && !pdf_get_t3colorized(p))
        return mask_setcolor_uncolorized_glyph;
    return mask_setcolor;
}

/* One deprecated setter: the note after the entry, then the worker with
 * the fixed draw mode and colour space.  The trace format takes the
 * context and as many of c1, c2, c3 as the function has. */
void legacy_setcolor(PDF *p, const char *fn, const char *fmt,
                     const char *fstype, const char *colorspace,
                     double c1, double c2, double c3)
{
    pdf_api<int>(p, fn, mask_legacy, exit_plain, NULL, true, 0, [&] {
        pdf_logg_is_deprecated(p, fn, legacy_since);
        pdf__setcolor(p, fstype, colorspace, c1, c2, c3, 0);
    }, fmt, (void *) p, c1, c2, c3);
}

} /* namespace */

void PDF_setcolor(PDF *p, const char *fstype, const char *colorspace,
                  double c1, double c2, double c3, double c4)
{
    /* the mask reads the scope, so the context is tested first */
    if (!pdf__check_context(p))
        return;

    pdf_api<int>(p, "PDF_setcolor", setcolor_mask(p), exit_plain, NULL, true,
            0, [&] { pdf__setcolor(p, fstype, colorspace, c1, c2, c3, c4); },
            fmt_setcolor, (void *) p, fstype, colorspace, c1, c2, c3, c4);
}

/* ---- deprecated gray and RGB setters ---------------------------------------- */

void PDF_setgray(PDF *p, double g)
{
    legacy_setcolor(p, "PDF_setgray", fmt_gray, "fillstroke", "gray", g, 0,
                    0);
}

void PDF_setgray_fill(PDF *p, double gray)
{
    legacy_setcolor(p, "PDF_setgray_fill", fmt_gray, "fill", "gray", gray,
                    0, 0);
}

void PDF_setgray_stroke(PDF *p, double gray)
{
    legacy_setcolor(p, "PDF_setgray_stroke", fmt_gray, "stroke", "gray",
                    gray, 0, 0);
}

void PDF_setrgbcolor(PDF *p, double r, double g, double b)
{
    legacy_setcolor(p, "PDF_setrgbcolor", fmt_rgb, "fillstroke", "rgb", r, g,
                    b);
}

void PDF_setrgbcolor_fill(PDF *p, double r, double g, double b)
{
    legacy_setcolor(p, "PDF_setrgbcolor_fill", fmt_rgb, "fill", "rgb", r, g,
                    b);
}

void PDF_setrgbcolor_stroke(PDF *p, double r, double g, double b)
{
    legacy_setcolor(p, "PDF_setrgbcolor_stroke", fmt_rgb, "stroke", "rgb", r,
                    g, b);
}
