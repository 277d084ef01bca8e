/* PFM files: the metrics of a Type 1 font installed for Windows, a
 * little-endian binary record.  The fields the font record needs are read,
 * the width table becomes the 256 widths of the font, and the font's
 * character set is matched with the encoding the client asked for. */
#include <cstring>

#include "p_font.h"
#include "p_util.h"
#include "pc_file.h"
#include "pc_logging.h"
#include "pc_resource.h"
#include "pc_util.h"

namespace {

/* offsets of the fields read */
enum {
    PFM_dfVersion = 0,
    PFM_dfAscent = 74,
    PFM_dfItalic = 80,
    PFM_dfWeight = 83,
    PFM_dfCharSet = 85,
    PFM_dfPitchAndFamily = 90,
    PFM_dfMaxWidth = 93,
    PFM_dfFirstChar = 95,
    PFM_dfLastChar = 96,
    PFM_dfExtentTable = 123,
    PFM_dfDriverInfo = 139,
    PFM_etmCapHeight = 161,
    PFM_etmXHeight = 163,
    PFM_etmLowerCaseDescent = 167,
    PFM_etmSlant = 169,
    PFM_etmUnderlineOffset = 179,
    PFM_etmUnderlineWidth = 181,
    PFM_DeviceName = 199
};

/* the device name ends the fixed part of the file */
constexpr size_t PFM_DEVICE_LEN = 10;
constexpr size_t PFM_MINSIZE = PFM_DeviceName + PFM_DEVICE_LEN;

/* families (high nibble of dfPitchAndFamily) */
enum { PFM_FF_ROMAN = 1, PFM_FF_SCRIPT = 4, PFM_FF_DECORATIVE = 5 };

/* descriptor flags set from the family */
constexpr unsigned long PFM_SERIF = 2;
constexpr unsigned long PFM_SCRIPT = 8;

/* the symbol character set */
constexpr int PFM_SYMBOL_CHARSET = 2;

/* internal encoding of each character set; an empty name is a symbol
 * font */
const pdc_keyconn pdf_charset_keylist[] = {
    {"winansi", 0},
    {"", 2},
    {"cp1253", 161},
    {"cp1254", 162},
    {"cp1258", 163},
    {"cp1255", 177},
    {"cp1256", 178},
    {"cp1257", 186},
    {"cp1251", 204},
    {"cp874", 222},
    {"cp1250", 238},
    {"", 255},
    {NULL, 0}
};

unsigned pfm_u8(const pdc_byte *d, size_t off)
{
    return d[off];
}

unsigned pfm_u16(const pdc_byte *d, size_t off)
{
    return (unsigned) d[off] | ((unsigned) d[off + 1] << 8);
}

int pfm_s16(const pdc_byte *d, size_t off)
{
    return (int) (pdc_short) pfm_u16(d, off);
}

/* an offset field: its low 24 bits */
size_t pfm_off24(const pdc_byte *d, size_t off)
{
    return (size_t) d[off] | ((size_t) d[off + 1] << 8) |
           ((size_t) d[off + 2] << 16);
}

} // namespace

pdc_bool pdf_parse_pfm(PDF *p, pdc_file *fp, pdf_font *font)
{
    static const char fn[] = "pdf_parse_pfm";
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    fnt_font_metric *m = &ft->m;
    const pdc_byte *d = NULL;
    size_t len = 0;
    pdc_bool ismem = pdc_false;

    bool thrown = pdc_try(pdc, [&] {
        d = (const pdc_byte *) pdc_freadall(fp, &len, &ismem);
    });
    pdc_fclose(fp);
    if (thrown)
        pdc_rethrow(pdc);
    /* the file's bytes, unless they are a virtual file's own */
    pdf_owner held(p, ismem ? NULL : const_cast<pdc_byte *>(d));

    /* the fixed part, the device name and the fields it points to must
     * all lie inside the file */
    if (d == NULL || len < PFM_MINSIZE)
        return pdc_false;
    unsigned version = pfm_u16(d, PFM_dfVersion);
    if (version != 0x0100 && version != 0x0200)
        return pdc_false;
    if (memcmp(d + PFM_DeviceName, "PostScript", PFM_DEVICE_LEN))
        return pdc_false;
    size_t driverinfo = pfm_off24(d, PFM_dfDriverInfo);
    if (driverinfo >= len)
        return pdc_false;
    unsigned firstchar = pfm_u8(d, PFM_dfFirstChar);
    unsigned lastchar = pfm_u8(d, PFM_dfLastChar);
    if (lastchar < firstchar)
        return pdc_false;

    /* the PostScript name, cut at the end of the file without a NUL */
    const char *name = (const char *) d + driverinfo;
    size_t namelen = strnlen(name, len - driverinfo);
    if (ft->name != NULL)
        pdc_free(pdc, ft->name);
    ft->name = NULL;
    ft->name = (char *) pdc_malloc(pdc, namelen + 1, fn);
    memcpy(ft->name, name, namelen);
    ft->name[namelen] = '\0';
    if (m->name != NULL)
        pdc_free(pdc, m->name);
    m->name = NULL;
    /* copied by length: the name is bytes of the file, whatever they
     * begin with */
    m->name = (char *) pdc_malloc(pdc, namelen + 1, fn);
    memcpy(m->name, ft->name, namelen + 1);
    pdc_logg_cond(pdc, 1, trc_font, "\tPostScript font name: \"%s\"\n",
                  ft->name);

    m->type = fnt_Type1;

    int charset = (int) pfm_u8(d, PFM_dfCharSet);
    unsigned pitchfamily = pfm_u8(d, PFM_dfPitchAndFamily);
    switch (pitchfamily >> 4) {
    case PFM_FF_ROMAN:
        m->flags |= PFM_SERIF;
        break;
    case PFM_FF_SCRIPT:
        m->flags |= PFM_SCRIPT;
        break;
    case PFM_FF_DECORATIVE:
        charset = PFM_SYMBOL_CHARSET;
        break;
    default:
        break;
    }
    ft->enc = (pdc_encoding) charset;

    unsigned maxwidth = pfm_u16(d, PFM_dfMaxWidth);
    size_t extent = pfm_off24(d, PFM_dfExtentTable);
    int width = 250;
    bool fixed = font->opt.monospace != 0 ||
                 ((pitchfamily & 1) == 0 && extent == 0);

    if (fixed) {
        m->isFixedPitch = 1;
        width = font->opt.monospace != 0 ? font->opt.monospace
                                         : (int) maxwidth;
    } else {
        /* the width table: one unsigned 16-bit width per code */
        size_t count = lastchar - firstchar + 1;

        if (extent == 0 || extent > len || 2 * count > len - extent)
            return pdc_false;
    }

    ft->numcodes = 256;
    if (m->widths != NULL)
        pdc_free(pdc, m->widths);
    m->widths = NULL;
    m->widths = (int *) pdc_malloc(pdc, 256 * sizeof(int), fn);
    m->numwidths = 256;
    for (int c = 0; c < 256; c++)
        m->widths[c] = width;

    if (!fixed) {
        bool same = true;

        for (unsigned c = firstchar; c <= lastchar; c++) {
            m->widths[c] = (int) pfm_u16(d, extent + 2 * (c - firstchar));
            if (m->widths[c] != m->widths[firstchar])
                same = false;
        }
        width = m->widths[firstchar];
        if (same)
            m->isFixedPitch = 1;
    }

    ft->weight = fnt_check_weight((int) pfm_u16(d, PFM_dfWeight));
    m->defwidth = width;
    m->italicAngle = pfm_u8(d, PFM_dfItalic) != 0
        ? pfm_s16(d, PFM_etmSlant) / 10.0 : 0.0;
    m->capHeight = pfm_s16(d, PFM_etmCapHeight);
    m->xHeight = pfm_s16(d, PFM_etmXHeight);
    m->descender = -pfm_s16(d, PFM_etmLowerCaseDescent);
    m->ascender = (int) pfm_u16(d, PFM_dfAscent);
    m->underlinePosition = -pfm_s16(d, PFM_etmUnderlineOffset);
    m->underlineThickness = pfm_s16(d, PFM_etmUnderlineWidth);
    m->urx = (double) maxwidth;
    return pdc_true;
}

/* every character of ev (a code with a named glyph) is in intev */
static bool pfm_encoding_covered(PDF *p, pdc_encodingvector *ev,
                                 pdc_encodingvector *intev)
{
    for (int c = 0; c < 256; c++) {
        pdc_ushort uv = ev->codes[c];

        if (uv == 0)
            continue;
        const char *gname = pdc_unicode2glyphname(p->pdc, uv);
        if (gname == NULL || !strcmp(gname, pdc_get_notdef_glyphname()))
            continue;
        if (pdc_get_encoding_bytecode(p->pdc, intev, uv) < 0)
            return false;
    }
    return true;
}

pdc_bool pdf_check_pfm_encoding(PDF *p, pdf_font *font, pdc_encoding enc)
{
    pdc_core *pdc = p->pdc;
    /* the character set the parser left in the encoding field is no
     * encoding number: it must not stay there */
    int charset = (int) font->ft.enc;
    font->ft.enc = pdc_invalidenc;
    pdc_encoding intenc = pdc_invalidenc;
    bool symbolic_decision = false;
    bool decided = false;

    pdc_logg_cond(pdc, 2, trc_font, "\tFont internal charset (dfCharSet): "
                  "%d\n", charset);
    const char *intname = pdc_get_keyword(charset, pdf_charset_keylist);
    if (intname == NULL) {
        pdc_set_errmsg(pdc, 2550, pdc_errprintf(pdc, "%d", charset), 0, 0, 0);
        return pdc_false;
    }

    if (*intname != '\0') {
        pdc_logg_cond(pdc, 2, trc_font,
                      "\tFont internal encoding \"%s\" found\n", intname);
        intenc = pdc_get_encoding(pdc, intname, NULL, pdc_false);
        if (intenc == pdc_invalidenc)
            return pdc_false;
        font->ft.issymbfont = pdc_false;
    } else {
        pdc_logg_cond(pdc, 2, trc_font, "\tSymbol font\n");
        font->ft.issymbfont = pdc_true;
        intenc = pdc_builtin;
        if (font->encapiname != NULL && !strcmp(font->encapiname, "auto")) {
            enc = pdc_builtin;
            symbolic_decision = decided = true;
        }
    }

    if (!decided && enc == pdc_builtin) {
        symbolic_decision = decided = true;
    } else if (!decided && (int) enc >= 0 && (int) intenc >= 0) {
        pdc_encodingvector *ev = pdc_get_encoding_vector(pdc, enc);
        pdc_encodingvector *intev = pdc_get_encoding_vector(pdc, intenc);

        if (ev != NULL && intev != NULL &&
            pfm_encoding_covered(p, ev, intev)) {
            const char *encname = pdf_get_encoding_name(p, enc, font);

            if (enc != pdc_winansi && intenc == pdc_winansi &&
                strcmp(encname, "iso8859-1"))
                font->towinansi = pdc_winansi;
            else
                enc = intenc;
            decided = true;
        }
    }
    if (!decided) {
        pdc_set_errmsg(pdc, 2502, 0, 0, 0, 0);
        return pdc_false;
    }

    font->ft.enc = enc;
    if (symbolic_decision && !font->ft.issymbfont) {
        pdc_warning(pdc, 2504, pdf_get_encoding_name(p, intenc, font), 0, 0,
                    0);
        font->ft.enc = intenc;
    } else if (!symbolic_decision && font->ft.issymbfont) {
        pdc_warning(pdc, 2504, pdc_get_fixed_encoding_name(pdc_builtin), 0,
                    0, 0);
        font->ft.enc = pdc_builtin;
        font->towinansi = pdc_invalidenc;
    }

    if (font->towinansi != pdc_invalidenc) {
        /* the file's widths are in WinAnsi order: re-ordered to the
         * codes of the client's encoding, as text and measurement use
         * them; font output maps them back */
        pdf_transform_fontwidths(p, font,
                                 pdc_get_encoding_vector(pdc, font->ft.enc),
                                 pdc_get_encoding_vector(pdc, pdc_winansi));
    }
    return pdc_true;
}

int pdf_get_metrics_pfm(PDF *p, pdf_font *font, const char *fontname,
                        pdc_encoding enc, const char *filename,
                        pdc_bool requested)
{
    pdc_core *pdc = p->pdc;
    char fullname[PDC_FILENAMELEN];

    (void) fontname;
    pdc_file *fp = pdc_fsearch_fopen(pdc, filename, fullname, "PFM ",
                                     PDC_FILE_BINARY);
    if (fp == NULL)
        return pdc_check_fopen_errmsg(pdc, requested);

    pdc_logg_cond(pdc, 1, trc_font, "\tLoading PFM metric fontfile \"%s\":\n",
                  fullname);

    if (!pdf_parse_pfm(p, fp, font)) {
        font->ft.enc = pdc_invalidenc;
        pdc_set_errmsg(pdc, 2500, "PFM", fullname, 0, 0);
        return 0;
    }

    if (font->metricfilename != NULL)
        pdc_free(pdc, font->metricfilename);
    font->metricfilename = NULL;
    font->metricfilename = pdc_strdup(pdc, fullname);

    if (!pdf_check_pfm_encoding(p, font, enc))
        return 0;
    return pdf_make_fontflag(p, font) ? 1 : 0;
}
