/* libFuzzer target of text output: the input's first bytes choose a font,
 * a text format and the text settings; the rest is client text, shown,
 * continued, shown with advances and measured on a page of a document
 * written to memory.  Every call runs inside a client try level; an error
 * (invalid UTF-8, a text too long for its shifts) ends the context, since
 * the core then stays in its error state.
 *
 * Checked: a finished document ends with "%%EOF", and no width is
 * negative or not a number. */
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_text_common.h"

namespace {

struct font_choice {
    const char *name;
    const char *encoding;
};
const font_choice fonts[] = {
    {"Helvetica", "winansi"},
    {"Courier-Bold", "macroman"},
    {"Symbol", "builtin"},
    {"Times-Italic", "iso8859-2"},
};

/* the rest of the state of one run (fuzz_text_common.h has the context) */
int font;
const uint8_t *text;
int textlen;
uint8_t settings;
const char *textformat;
const double *advances;

void setup()
{
    const font_choice &fc = fonts[settings & 3];

    PDF_set_parameter(p, "errorpolicy", "exception");
    PDF_begin_document(p, "", 0, "");
    PDF_set_value(p, "compress", 0);
    if (settings & 0x80)
        PDF_set_parameter(p, "topdown", "true");
    PDF_begin_page_ext(p, 300, 300, "");
    font = PDF_load_font(p, fc.name, 0, fc.encoding, "");
    PDF_setfont(p, font, 12);
    PDF_set_text_pos(p, 10, 200);
    PDF_set_parameter(p, "textformat", textformat);
}

void settings_and_show()
{
    if (settings & 0x04)
        PDF_set_value(p, "wordspacing", 3);
    if (settings & 0x08)
        PDF_set_value(p, "italicangle", -15);
    if (settings & 0x10)
        PDF_set_parameter(p, "fakebold", "true");
    if (settings & 0x20) {
        PDF_set_parameter(p, "underline", "true");
        PDF_set_parameter(p, "overline", "true");
        PDF_set_parameter(p, "strikeout", "true");
    }
    if (settings & 0x40)
        PDF_set_value(p, "textrendering", 5);

    PDF_show2(p, (const char *) text, textlen);
    PDF_continue_text2(p, (const char *) text, textlen);
    PDF_show_xy2(p, (const char *) text, textlen, 20, 50);
}

void measure()
{
    double w = PDF_stringwidth2(p, (const char *) text, textlen, font, 10);
    if (std::isnan(w) || w < 0)
        std::abort();
}

void xshow()
{
    PDF_xshow(p, (const char *) text, textlen, advances);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3 || size > 40000)
        return 0;

    settings = data[0];
    textformat = textformats[data[1] % 8];
    text = data + 2;
    textlen = (int) (size - 2);

    /* one advance per byte covers every character of the converted text */
    std::vector<double> adv((size_t) textlen + 1, 7.5);
    advances = adv.data();

    p = PDF_new();
    if (p == NULL)
        return 0;
    if (call(setup))
        (void) (call(measure) && call(settings_and_show) && call(xshow) &&
                call(finish));
    PDF_delete(p);
    return 0;
}
