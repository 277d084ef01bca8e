/* The Type 3 font functions of the public interface: the call protocol
 * around the definition workers in p_type3.cpp. */
#include "p_api.h"
#include "p_font.h"
#include "p_intern.h"

// Puts the Type 3 definition calls behind the shared pdf_api protocol: each function hands over
// the scopes it accepts, a lambda that calls its worker, and a format with arguments for the
// trace. A definition runs through the scopes in order. The font is begun in document or page
// scope, glyphs are begun in font scope and ended in a glyph scope, and the font is ended in font
// scope again.
void PDF_begin_font(PDF *p, const char *fontname, int len, double a,
                    double b, double c, double d, double e, double f,
                    const char *optlist)
{
    static const char fn[] = "\nPDF_begin_font";

    pdf_api<int>(p, fn, pdf_state_document | pdf_state_page, exit_plain,
            NULL, true, 0,
            [&] {
                pdf__begin_font(p, fontname, len, a, b, c, d, e, f,
                                optlist);
            },
            "(p_%p, \"%T\", /*c*/%d, %f, %f, %f, %f, %f, %f, \"%T\")\n",
            (void *) p, fontname, len, len, a, b, c, d, e, f, optlist, 0);
}

void PDF_end_font(PDF *p)
{
    static const char fn[] = "\nPDF_end_font";

    pdf_api<int>(p, fn, pdf_state_font, exit_plain, NULL, true, 0,
            [&] { pdf__end_font(p); }, "(p_%p)\n", (void *) p);
}

void PDF_begin_glyph(PDF *p, const char *glyphname, double wx, double llx,
                     double lly, double urx, double ury)
{
    static const char fn[] = "\nPDF_begin_glyph";

    pdf_api<int>(p, fn, pdf_state_font, exit_plain, NULL, true, 0,
            [&] { pdf__begin_glyph(p, glyphname, wx, llx, lly, urx, ury); },
            "(p_%p, \"%s\", %f, %f, %f, %f, %f)\n", (void *) p, glyphname,
            wx, llx, lly, urx, ury);
}

void PDF_end_glyph(PDF *p)
{
    static const char fn[] = "PDF_end_glyph";

    // Three glyph scopes are accepted, so a glyph can be ended whichever of them is current.
    pdf_api<int>(p, fn,
            pdf_state_glyph | pdf_state_glyphmetrics | pdf_state_glyphignore,
            exit_plain, NULL, true, 0, [&] { pdf__end_glyph(p); },
            "(p_%p)\n", (void *) p);
}
