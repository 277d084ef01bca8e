/* Fuzz target: the PFM reader.  The first byte picks the encoding the
 * font is asked for (winansi, the font's own, one that WinAnsi covers, or
 * auto); the rest is served as a virtual PFM file and loaded as a font,
 * which is then used on a page so that its widths and descriptor are
 * written when the document ends. */
#include <cstdint>

#include "folvex.h"
#include "p_font.h"
#include "p_document.h"
#include "p_intern.h"
#include "p_page.h"
#include "p_params.h"
#include "pc_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const encodings[] = {"winansi", "builtin",
                                            "iso8859-15", "auto"};
    if (size < 2 || size > 65536)
        return 0;
    PDF *p = pdf__new(NULL, NULL, NULL, NULL, NULL);
    if (p == NULL)
        return 0;

    const char *enc = encodings[data[0] & 3];
    (void) pdc_try(p->pdc, [&] {
        pdf__set_parameter(p, "errorpolicy", "return");
        pdf__begin_document(p, "", 0, "");
        pdc__create_pvf(p->pdc, "fuzzfont.pfm", data + 1, size - 1, "");
        int font = pdf__load_font(p, "fuzzfont", 0, enc, "");
        pdf__begin_page_ext(p, 100, 100, "");
        if (font >= 0) {
            pdf__setfont(p, font, 10);
            pdf__set_text_pos(p, 10, 10);
            pdf__show_text(p, "Az\xA4\xE9", 4, pdc_false);
        }
        pdf__end_page_ext(p, "");
        pdf__end_document(p, "");
    });
    pdf__delete(p);
    return 0;
}
