/* Encodings set by the client: PDF_encoding_set_char builds an 8-bit
 * encoding slot by slot on the core's encoding stack.  Only encodings made
 * this way can be changed, and only until a font has been loaded with
 * them; the fixed, built-in and file encodings are refused. */

#include <cstring>

#include "p_font.h"
#include "p_intern.h"
#include "pc_core.h"
#include "pc_encoding.h"
#include "pc_util.h"

/* the fixed encodings, from glyphid (-4) to macexpert (8) */
#define PDF_FIRST_FIXED_ENCODING (-4)
#define PDF_LAST_FIXED_ENCODING 8

/* the largest Unicode value of a slot */
#define PDF_MAX_SLOT_UV 0xFFFF

namespace {

/* an encoding vector not yet on the stack: freed when an exception leaves
 * the scope */
class pending_encoding {
public:
    pending_encoding(pdc_core *pdc, pdc_encodingvector *ev)
        : pdc_(pdc), ev_(ev)
    {
    }
    ~pending_encoding() { pdc_cleanup_encoding(pdc_, ev_); }
    pending_encoding(const pending_encoding &) = delete;
    pending_encoding &operator=(const pending_encoding &) = delete;
    void release() { ev_ = NULL; }

private:
    pdc_core *pdc_;
    pdc_encodingvector *ev_;
};

} // namespace

void pdf__encoding_set_char(PDF *p, const char *encoding, int slot,
                            const char *glyphname, int uv)
{
    static const char fn[] = "pdf__encoding_set_char";
    pdc_core *pdc = p->pdc;

    if (encoding == NULL || *encoding == 0) {
        pdc_error(pdc, 1100, "encoding", 0, 0, 0);
        return;
    }
    if (slot < 0 || slot > 255) {
        pdc_error(pdc, 1106, "slot", pdc_errprintf(pdc, "%d", slot), 0, 0);
        return;
    }
    if (uv < 0 || uv > PDF_MAX_SLOT_UV) {
        pdc_error(pdc, 1106, "uv", pdc_errprintf(pdc, "%d", uv), 0, 0);
        return;
    }
    if (glyphname != NULL && *glyphname == 0)
        glyphname = NULL;
    if (glyphname == NULL && uv == 0) {
        pdc_error(pdc, 2616, 0, 0, 0, 0);
        return;
    }
    for (int enc = PDF_FIRST_FIXED_ENCODING; enc <= PDF_LAST_FIXED_ENCODING;
         enc++) {
        if (std::strcmp(encoding, pdc_get_fixed_encoding_name(
                                      (pdc_encoding) enc)) == 0) {
            pdc_error(pdc, 2608, encoding, 0, 0, 0);
            return;
        }
    }

    /* the glyph name and Unicode value of the slot */
    pdc_ushort code = (pdc_ushort) uv;
    const char *name = glyphname;
    pdc_bool given = pdc_true;

    if (uv == 0) {
        code = pdc_insert_glyphname(pdc, glyphname);
    } else if (glyphname == NULL) {
        name = pdc_insert_unicode(pdc, code);
        given = pdc_false;
    } else {
        const char *std_name = pdc_unicode2glyphname(pdc, code);

        if (std_name != NULL) {
            if (std::strcmp(std_name, glyphname) != 0)
                pdc_warning(pdc, 2618, glyphname,
                            pdc_errprintf(pdc, "%04X", uv), std_name, 0);
        } else {
            int std_uv = pdc_glyphname2unicode(pdc, glyphname);

            if (std_uv > 0 && std_uv != uv) {
                pdc_error(pdc, 2620, pdc_errprintf(pdc, "%04X", uv),
                          glyphname, pdc_errprintf(pdc, "%04X", std_uv), 0);
                return;
            }
            pdc_register_glyphname(pdc, glyphname, code, pdc_false);
        }
    }

    /* the encoding, made on first use */
    pdc_encoding enc = pdc_find_encoding(pdc, encoding);
    if (enc == pdc_invalidenc) {
        pdc_encodingvector *ev = pdc_new_encoding(pdc, encoding);
        pending_encoding pending(pdc, ev);

        ev->flags |= pdc_enc_userdefined | pdc_enc_names_filled |
                     pdc_enc_names_owned;
        enc = pdc_insert_encoding_vector(pdc, ev);
        if (enc == pdc_invalidenc) {
            pdc_error(pdc, 1000, fn, 0, 0, 0);
            return;
        }
        pending.release();
    }

    pdc_encodingvector *ev = pdc_get_encoding_vector(pdc, enc);
    if (ev == NULL || !(ev->flags & pdc_enc_userdefined)) {
        pdc_error(pdc, 2608, encoding, 0, 0, 0);
        return;
    }
    if (ev->flags & pdc_enc_in_use) {
        pdc_error(pdc, 2610, encoding, 0, 0, 0);
        return;
    }

    char *copy = name != NULL ? pdc_strdup_ext(pdc, name, 0, fn) : NULL;
    if (ev->flags & pdc_enc_names_owned)
        pdc_free(pdc, ev->chars[slot]);
    ev->codes[slot] = code;
    ev->chars[slot] = copy;
    ev->given[slot] = given ? 1 : 0;

    /* the code lookup table no longer matches the codes */
    pdc_free(pdc, ev->sortedslots);
    ev->sortedslots = NULL;
    ev->nslots = 0;

    pdc_encoding_logg_protocol(pdc, ev);
}
