/* The text functions of the public interface: font and position, text
 * output and string widths; thin wrappers around the text workers. */
#include <cstring>

#include "p_api.h"
#include "p_font.h"
#include "p_intern.h"

namespace {

/* the byte length of a NUL-terminated text, 0 for none */
int text_length(const char *text)
{
    // NULL counts as length 0, so the wrappers can measure their text before pdf_api runs without
    // crashing on it.
    return text != NULL ? (int) std::strlen(text) : 0;
}

/* a font handle as the worker counts it */
int font_handle(PDF *p, int font)
{
    // With hastobepos set, callers count fonts from 1 and the workers from 0: handle 1 becomes 0,
    // and 0 becomes -1. Otherwise the number passes unchanged. Each function here that takes a
    // font has to convert it exactly once.
    return p->pdc->hastobepos ? font - 1 : font;
}

} /* namespace */

void PDF_setfont(PDF *p, int font, double fontsize)
{
    static const char fn[] = "PDF_setfont";

    // font_handle reads p->pdc, so it is called inside the worker lambda and not before pdf_api
    // has been given p. The trace shows the font number as the caller gave it, not the converted
    // one.
    pdf_api<int>(p, fn, pdf_state_content, exit_plain, NULL, false, 0,
            [&] { pdf__setfont(p, font_handle(p, font), fontsize); },
            "(p_%p, %d, %f)\n", (void *) p, font, fontsize);
}

void PDF_set_text_pos(PDF *p, double x, double y)
{
    static const char fn[] = "PDF_set_text_pos";

    pdf_api<int>(p, fn, pdf_state_content, exit_plain, NULL, false, 0,
            [&] { pdf__set_text_pos(p, x, y); },
            "(p_%p, %f, %f)\n", (void *) p, x, y);
}

// For NUL-terminated text only: the length comes from strlen, so text with zero bytes in it, such
// as UTF-16, has to go through PDF_show2.
void PDF_show(PDF *p, const char *text)
{
    static const char fn[] = "PDF_show";
    // Measured outside the lambda because both the worker and the %T of the trace need it.
    int len = text_length(text);

    pdf_api<int>(p, fn, pdf_state_content, exit_plain, NULL, true, 0,
            [&] { pdf__show_text(p, text, len, pdc_false); },
            "(p_%p, \"%T\")\n", (void *) p, text, len);
}

void PDF_show2(PDF *p, const char *text, int len)
{
    static const char fn[] = "PDF_show2";

    // The caller's length goes to the worker unchanged, with no measuring here. It is listed twice
    // in the trace arguments because %T consumes a text and a length before the %d takes its own.
    pdf_api<int>(p, fn, pdf_state_content, exit_plain, NULL, true, 0,
            [&] { pdf__show_text(p, text, len, pdc_false); },
            "(p_%p, \"%T\", /*c*/%d)\n", (void *) p, text, len, len);
}

void PDF_show_xy(PDF *p, const char *text, double x, double y)
{
    static const char fn[] = "PDF_show_xy";
    int len = text_length(text);

    pdf_api<int>(p, fn, pdf_state_content, exit_plain, NULL, true, 0,
            [&] {
                // The position has to be set first, since the text is shown at the current one.
                // Both steps share one pdf_api call, so they are traced as a single function.
                pdf__set_text_pos(p, x, y);
                pdf__show_text(p, text, len, pdc_false);
            },
            "(p_%p, \"%T\", %f, %f)\n", (void *) p, text, len, x, y);
}

// Same two steps as PDF_show_xy, but with an explicit length, so the text may contain zero bytes.
void PDF_show_xy2(PDF *p, const char *text, int len, double x, double y)
{
    static const char fn[] = "PDF_show_xy2";

    pdf_api<int>(p, fn, pdf_state_content, exit_plain, NULL, true, 0,
            [&] {
                pdf__set_text_pos(p, x, y);
                pdf__show_text(p, text, len, pdc_false);
            },
            "(p_%p, \"%T\", /*c*/%d, %f, %f)\n", (void *) p, text, len, len,
            x, y);
}

// Differs from PDF_show only in the final pdc_true handed to pdf__show_text, which selects
// continuation on the next line.
void PDF_continue_text(PDF *p, const char *text)
{
    static const char fn[] = "PDF_continue_text";
    int len = text_length(text);

    pdf_api<int>(p, fn, pdf_state_content, exit_plain, NULL, true, 0,
            [&] { pdf__show_text(p, text, len, pdc_true); },
            "(p_%p, \"%T\")\n", (void *) p, text, len);
}

// The counterpart of PDF_continue_text for text with a given length, which is not measured or
// adjusted here.
void PDF_continue_text2(PDF *p, const char *text, int len)
{
    static const char fn[] = "PDF_continue_text2";

    pdf_api<int>(p, fn, pdf_state_content, exit_plain, NULL, true, 0,
            [&] { pdf__show_text(p, text, len, pdc_true); },
            "(p_%p, \"%T\", /*c*/%d)\n", (void *) p, text, len, len);
}

void PDF_xshow(PDF *p, const char *text, int len, const double *xadvancelist)
{
    static const char fn[] = "PDF_xshow";

    pdf_api<int>(p, fn, pdf_state_content, exit_plain, NULL, true, 0,
            [&] {
                // Logged before the worker runs, so the notice is recorded even if pdf__xshow
                // raises an error.
                pdf_logg_is_unsupported(p, fn);
                // The advance list comes without a count of its own; only len is passed along with
                // it.
                pdf__xshow(p, text, len, xadvancelist);
            },
            "(p_%p, \"%T\", %d, %p)\n", (void *) p, text, len, len,
            (const void *) xadvancelist);
}

double PDF_stringwidth(PDF *p, const char *text, int font, double fontsize)
{
    static const char fn[] = "PDF_stringwidth";
    int len = text_length(text);

    // The scopes are listed one by one instead of using pdf_state_content because measuring is
    // also allowed at document level, before any page is open.
    return pdf_api<double>(p, fn, pdf_state_document | pdf_state_page |
                               pdf_state_pattern | pdf_state_template |
                               pdf_state_path | pdf_state_font |
                               pdf_state_glyph,
            exit_plain, "[%f]\n", true, -1.0,
            [&] {
                // The font is an explicit argument, converted as in PDF_setfont, so measuring does
                // not require a PDF_setfont call first.
                return pdf__stringwidth(p, text, len, font_handle(p, font),
                                        fontsize);
            },
            "(p_%p, \"%T\", %d, %f)\n", (void *) p, text, len, font,
            fontsize);
}

double PDF_stringwidth2(PDF *p, const char *text, int len, int font,
                        double fontsize)
{
    static const char fn[] = "PDF_stringwidth2";

    // The scopes are the same as for PDF_stringwidth; a change to one list belongs in the other
    // too.
    return pdf_api<double>(p, fn, pdf_state_document | pdf_state_page |
                               pdf_state_pattern | pdf_state_template |
                               pdf_state_path | pdf_state_font |
                               pdf_state_glyph,
            exit_plain, "[%f]\n", true, -1.0,
            [&] {
                return pdf__stringwidth(p, text, len, font_handle(p, font),
                                        fontsize);
            },
            "(p_%p, \"%T\", /*c*/%d, %d, %f)\n", (void *) p, text, len, len,
            font, fontsize);
}
