/* Fuzz target: the text converter on arbitrary bytes in every input form,
 * with the UTF-8 -> UTF-16 -> UTF-8 round trip checked. */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc_core.h"
#include "pc_unicode.h"

namespace {

const pdc_text_format informs[] = {pdc_auto,  pdc_auto2,   pdc_bytes,
                                   pdc_bytes2, pdc_utf8,   pdc_utf16,
                                   pdc_utf16be, pdc_utf16le, pdc_utf32};
const pdc_text_format outforms[] = {pdc_bytes,   pdc_utf8,    pdc_utf16,
                                    pdc_utf16be, pdc_utf16le, pdc_utf32};

/* flags that keep the result a buffer of the call */
const int flagmask = pdc_conv_bare_utf16 | pdc_conv_ascii_to_bytes |
                     pdc_conv_reduce_bytes | pdc_conv_add_mark |
                     pdc_conv_strip_mark | pdc_conv_mark_if_present |
                     pdc_conv_charref_mode | pdc_conv_copy_input |
                     pdc_conv_latin1_fallback | pdc_conv_unmapped_error;

int convert(pdc_core *pdc, pdc_text_format in, pdc_encodingvector *inev,
            std::vector<pdc_byte> &text, pdc_text_format *out,
            pdc_encodingvector *outev, int flags, std::vector<pdc_byte> *res)
{
    pdc_byte *result = NULL;
    int len = 0;
    int rc = -1;
    size_t n = text.size();

    text.resize(n + 4);   /* the engine may look past the end */
    if (pdc_try(pdc, [&] {
            rc = pdc_convert_string(pdc, in, 0, inev, text.data(), (int) n,
                                    out, outev, &result, &len, flags,
                                    pdc_false);
        }))
        rc = -1;
    text.resize(n);
    if (rc == 0 && result != NULL) {
        if (result[len] != 0 || result[len + 1] != 0)
            std::abort();
        if (res != NULL)
            res->assign(result, result + len);
        pdc_free(pdc, result);
    }
    return rc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3 || size > 4096)
        return 0;
    pdc_core *pdc = pdc_new_core(NULL, NULL, NULL, NULL, NULL, "Folvex",
                                 "7.0.5");
    if (pdc == NULL)
        return 0;

    pdc_text_format in = informs[data[0] % 9];
    pdc_text_format out = outforms[(data[0] >> 4) % 6];
    int flags = ((data[1] << 8) | data[2]) & flagmask;
    std::vector<pdc_byte> text(data + 3, data + size);
    pdc_encodingvector *ev = NULL;

    if (data[1] & 0x80) {
        pdc_try(pdc, [&] {
            ev = pdc_get_encoding_vector(pdc,
                                         pdc_find_encoding(pdc, "winansi"));
        });
    }
    convert(pdc, in, ev, text, &out, (data[1] & 0x40) ? ev : NULL, flags,
            NULL);

    /* well-formed UTF-8 survives the way through UTF-16 unchanged; a text
     * that begins with U+FEFF or U+FFFE is left out: in host-order UTF-16
     * those units are read back as a byte-order mark */
    std::vector<pdc_byte> u16, back;
    pdc_text_format f16 = pdc_utf16, f8 = pdc_utf8;
    bool marked = text.size() >= 3 && text[0] == 0xEF &&
                  ((text[1] == 0xBB && text[2] == 0xBF) ||
                   (text[1] == 0xBF && text[2] == 0xBE));
    if (!marked &&
        convert(pdc, pdc_utf8, NULL, text, &f16, NULL, 0, &u16) == 0 &&
        f16 == pdc_utf16 &&
        convert(pdc, pdc_utf16, NULL, u16, &f8, NULL, 0, &back) == 0) {
        if (f8 != pdc_utf8 || back != text)
            std::abort();
    }

    pdc_delete_core(pdc);
    return 0;
}
