/* Fuzz target: the TrueType, OpenType and collection reader.  The input
 * after its first byte is served as a virtual font file "fuzzfont.ttf" and
 * loaded as a font; the first byte chooses the encoding (winansi,
 * macroman, builtin), embedding, and for collections a member by number or
 * by name.  The document is then ended, so widths, descriptor and the
 * embedded font file are written as well. */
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
    if (size < 1 || size > 1048576)
        return 0;
    PDF *p = pdf__new(NULL, NULL, NULL, NULL, NULL);
    if (p == NULL)
        return 0;

    static const char *const encodings[] = {"winansi", "macroman", "builtin",
                                            "winansi"};
    static const char *const names[] = {"fuzzfont", "fuzzfont:1",
                                        "fuzzfont:0", "fuzzfont"};
    const char *enc = encodings[data[0] & 3];
    const char *name = names[(data[0] >> 2) & 3];
    const char *opts = (data[0] & 0x10) ? "embedding" : "";

    (void) pdc_try(p->pdc, [&] {
        pdf__set_parameter(p, "errorpolicy", "return");
        pdf__begin_document(p, "", 0, "");
        pdc__create_pvf(p->pdc, "fuzzfont.ttf", data + 1, size - 1, "");
        int font = pdf__load_font(p, name, 0, enc, opts);
        pdf__begin_page_ext(p, 100, 100, "");
        if (font >= 0) {
            pdf__setfont(p, font, 12);
            pdf__show_text(p, "Ab\xC4", 0, pdc_false);
        }
        pdf__end_page_ext(p, "");
        pdf__end_document(p, "");
    });
    pdf__delete(p);
    return 0;
}
