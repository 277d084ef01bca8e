/* libFuzzer target of fitted and boxed text: the input's first byte
 * chooses the settings, the bytes up to the first NUL are the option list
 * of a fitted line, the rest is client text.  The text is fitted, measured
 * with a few keywords and set into a box (in every alignment) on a page of
 * a document written to memory.  Every call runs inside a client try
 * level; an error ends the context, since the core then stays in its error
 * state.
 *
 * Checked: a finished document ends with "%%EOF", measured numbers are
 * finite, and the leftover of boxed text lies between 0 and the text's
 * length. */
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_text_common.h"

namespace {

const char *const hmodes[] = {"left", "right", "center", "justify",
                              "fulljustify"};
const char *const keywords[] = {"width", "height", "startx", "endy",
                                "scalex", "angle", "unmappedchars",
                                "perpendiculardiry"};

/* the rest of the state of one run (fuzz_text_common.h has the context) */
int font;
const char *optlist;
const char *text;
int textlen;
uint8_t settings;

void setup()
{
    PDF_set_parameter(p, "errorpolicy", "exception");
    PDF_begin_document(p, "", 0, "");
    PDF_set_value(p, "compress", 0);
    if (settings & 0x80)
        PDF_set_parameter(p, "topdown", "true");
    PDF_begin_page_ext(p, 400, 400, "");
    font = PDF_load_font(p, (settings & 0x40) ? "Times-Roman" : "Helvetica",
                         0, "winansi", "");
    PDF_setfont(p, font, 12);
    PDF_set_parameter(p, "textformat", textformats[settings & 7]);
    if (settings & 0x08)
        PDF_set_value(p, "wordspacing", 2);
}

void measure()
{
    for (const char *kw : keywords) {
        double v = PDF_info_textline(p, text, textlen, kw, optlist);
        if (!std::isfinite(v))
            std::abort();
    }
}

void fit()
{
    PDF_fit_textline(p, text, textlen, 100, 200, optlist);
    double x = PDF_get_value(p, "textx", 0);
    if (!std::isfinite(x))
        std::abort();
}

void boxed()
{
    for (const char *mode : hmodes) {
        int left = PDF_show_boxed2(p, text, textlen, 20, 20, 150, 120, mode,
                                   (settings & 0x10) ? "blind" : "");
        if (left < 0 || left > textlen)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 20000)
        return 0;

    settings = data[0];
    const char *rest = (const char *) data + 1;
    size_t restlen = size - 1;
    const void *nul = std::memchr(rest, 0, restlen);
    size_t optlen = nul != NULL ? (size_t) ((const char *) nul - rest)
                                : 0;
    std::string opts(rest, optlen);
    optlist = opts.c_str();
    text = nul != NULL ? rest + optlen + 1 : rest;
    textlen = (int) (restlen - (size_t) (text - rest));
    if (textlen == 0)
        return 0;

    p = PDF_new();
    if (p == NULL)
        return 0;
    if (call(setup)) {
        /* each stage gets its own chance: a refused option list must not
         * keep the boxed text from running */
        bool ok = call(measure) && call(fit);
        if (!ok) {
            PDF_delete(p);
            p = PDF_new();
            if (p == NULL)
                return 0;
            if (!call(setup)) {
                PDF_delete(p);
                return 0;
            }
        }
        (void) (call(boxed) && call(finish));
    }
    PDF_delete(p);
    return 0;
}
