/* The font library's font record: initialisation and release, width and
 * mapping lookups, font types and weights, the font's own encoding, the
 * message table and the log block. */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ft_font.h"
#include "pc_logging.h"
#include "pc_util.h"

/* ---- messages ------------------------------------------------------------ */

extern const pdc_error_info fnt_errors[] = {
    {1, 7000, "Illegal fontstyle '$1' in font name", NULL},
    {1, 7001, "Font '$1': ", NULL},
    {0, 7002, "Host font not found", NULL},
    {0, 7003, "Host font not found (maybe unsupported QuickDraw font name "
              "specified)", NULL},
    {1, 7004, "Font format '$1' not supported", NULL},
    {2, 7006, "Couldn't load $1 host font (system error code $2)", NULL},
    {1, 7007, "Font name too long (max. $1 characters)", NULL},
    {0, 7060, "TrueType bitmap font not supported", NULL},
    {1, 7062, "Font file '$1' is not a TrueType or OpenType font", NULL},
    {0, 7064, "Font contains unknown encodings (cmaps) only", NULL},
    {0, 7066, "Symbol font does not contain OS/2 table", NULL},
    {0, 7068, "Font cannot be embedded due to licensing restrictions in the "
              "font file", NULL},
    {0, 7070, "TrueType parser error", NULL},
    {0, 7071, "Corrupt TrueType font", NULL},
    {1, 7072, "TrueType parser error in font file '$1'", NULL},
    {1, 7073, "Corrupt TrueType font file '$1'", NULL},
    {1, 7074, "Font not found in TrueType Collection file '$1'", NULL},
    {0, 7076, "TrueType font does not contain any character outlines", NULL},
    {1, 7077, "Couldn't find glyph id for Unicode value U+$1", NULL},
    {0, 7078, "TrueType font contains only unsupported records in 'name' "
              "table", NULL},
    {1, 7079, "TrueType 'post' table has unknown reserved character index $1",
     NULL},
    {1, 7080, "OpenType font with predefined charset '$1' in CFF table not "
              "supported", NULL},
    {0, 7081, "OpenType font with multiple font entries not supported", NULL},
    {0, 7082, "OpenType font has no CharStrings data in CFF table", NULL},
    {0, 7083, "OpenType CID font has no Top DICT INDEX in CFF table", NULL},
    {0, 7085, "OpenType CID font has no ordering string in CFF table", NULL},
    {1, 7086, "OpenType CID font has unknown character collection '$1'",
     NULL},
};

// Computed from the table, so a new message needs no change here.
extern const int fnt_errors_count =
    (int) (sizeof fnt_errors / sizeof fnt_errors[0]);

// Hands the core a pointer to the table together with its count; FNT_ERRTAB_FIRST is the first
// number of the range.
void fnt_register_errtab(pdc_core *pdc)
{
    pdc_register_errtab(pdc, FNT_ERRTAB_FIRST, fnt_errors, fnt_errors_count);
}

/* ---- records -------------------------------------------------------------- */

void fnt_init_font_metric(fnt_font_metric *metric)
{
    // Pointers are set without freeing what they held, so this is for new records. Use
    // fnt_cleanup_font_metric first on one that owns memory.
    metric->name = NULL;
    metric->flags = 0;
    metric->type = fnt_unknownType;
    metric->charcoll = 0;
    metric->italicAngle = 0;
    metric->isFixedPitch = 0;
    // Marks a value as not known, which keeps it apart from a genuine 0.
    metric->llx = FNT_MISSING_FONTVAL;
    metric->lly = FNT_MISSING_FONTVAL;
    metric->urx = FNT_MISSING_FONTVAL;
    metric->ury = FNT_MISSING_FONTVAL;
    metric->underlinePosition = -100;
    metric->underlineThickness = 50;
    metric->capHeight = FNT_MISSING_FONTVAL;
    metric->xHeight = FNT_MISSING_FONTVAL;
    metric->ascender = FNT_MISSING_FONTVAL;
    metric->descender = FNT_MISSING_FONTVAL;
    metric->StdVW = 0;
    metric->StdHW = 0;
    metric->defwidth = 250;
    metric->numwidths = 0;
    metric->widths = NULL;
    metric->numinters = 0;
    metric->ciw = NULL;
    metric->numglwidths = 0;
    metric->glw = NULL;
}

// Accepts uninitialised storage, frees nothing and returns the same pointer. It must run before
// fnt_cleanup_font, which decides by non-NULL pointers what to free.
fnt_font *fnt_init_font(fnt_font *font)
{
    font->name = NULL;
    font->utf8name = NULL;
    font->filename = NULL;
    fnt_init_font_metric(&font->m);
    font->isstdfont = pdc_false;
    font->ishostfont = pdc_false;
    font->hasdescr = pdc_false;
    font->vertical = pdc_false;
    font->spacechar = 0;
    font->spacewidth = 0;
    font->linegap = FNT_MISSING_FONTVAL;
    font->weight = 0;
    pdc_identity_matrix(&font->matrix);
    font->bbox.llx = 0;
    font->bbox.lly = 0;
    font->bbox.urx = 0;
    font->bbox.ury = 0;
    font->fsscale = 1.0;
    // Symbol font until shown otherwise; fnt_fill_font_metric clears this for metrics without the
    // symbol flag.
    font->issymbfont = pdc_true;
    font->enc = pdc_invalidenc;
    font->numglyphs = 0;
    font->numcodes = 0;
    font->gid2code = NULL;
    font->code2gid = NULL;
    font->cmapname = NULL;
    font->embedded = pdc_false;
    font->imgname = NULL;
    font->filelen = 0;
    font->img = NULL;
    return font;
}

/* frees *mem when set and clears it */
template <class T>
static void fnt_free_ptr(pdc_core *pdc, T *&mem)
{
    // The pointer is taken by reference, so clearing it reaches the record itself and a repeated
    // cleanup finds nothing left to free.
    if (mem != NULL) {
        pdc_free(pdc, (void *) mem);
        mem = NULL;
    }
}

// For records that own their arrays, as fnt_fill_font_metric leaves them. The built-in records
// point to constant data and must not be passed here.
void fnt_cleanup_font_metric(pdc_core *pdc, fnt_font_metric *metric)
{
    fnt_free_ptr(pdc, metric->name);
    fnt_free_ptr(pdc, metric->widths);
    fnt_free_ptr(pdc, metric->ciw);
    fnt_free_ptr(pdc, metric->glw);
    metric->numwidths = 0;
    metric->numinters = 0;
    metric->numglwidths = 0;
}

void fnt_cleanup_fontimg(pdc_core *pdc, fnt_font *font)
{
    // The image is freed here just when it has no imgname. With a name set, the pointer is dropped
    // below and the data itself is left alone.
    if (font->imgname == NULL)
        fnt_free_ptr(pdc, font->img);
    font->img = NULL;
    // Must follow the test above, which reads imgname to decide about the image.
    fnt_free_ptr(pdc, font->imgname);
    font->filelen = 0;
}

// Releases what the record owns but not the fnt_font structure itself, which stays with the
// caller.
void fnt_cleanup_font(pdc_core *pdc, fnt_font *font)
{
    fnt_cleanup_font_metric(pdc, &font->m);
    fnt_free_ptr(pdc, font->name);
    fnt_free_ptr(pdc, font->utf8name);
    fnt_free_ptr(pdc, font->filename);

    /* an encoding made for this font alone goes with it; built-in
     * encodings (0 to 8) are never touched */
    if ((int) font->enc > (int) pdc_macexpert) {
        pdc_encodingvector *ev =
            pdc_get_encoding_vector(pdc, font->enc);

        // The flag comes from fnt_create_font_ev. An encoding without it may serve other fonts and
        // stays registered.
        if (ev != NULL && (ev->flags & FNT_ENC_FONTSPECIFIC))
            pdc_remove_encoding_vector(pdc, (int) font->enc);
        font->enc = pdc_invalidenc;
    }

    fnt_free_ptr(pdc, font->gid2code);
    fnt_free_ptr(pdc, font->code2gid);
    fnt_free_ptr(pdc, font->cmapname);
    fnt_cleanup_fontimg(pdc, font);
}

/* ---- lookups ------------------------------------------------------------- */

int fnt_get_glyphid(int code, fnt_font *font)
{
    // Without a code2gid table, codes below numcodes are their own glyph ids. With one, 0 means
    // unmapped: if code2gid[65] is 36 and code2gid[66] is 0, code 65 gives 36 and code 66 gives
    // -1. Code 0 yields 0 when nothing maps it.
    if (code >= 0 && code < font->numcodes) {
        if (font->code2gid == NULL)
            return code;
        if (font->code2gid[code] != 0)
            return font->code2gid[code];
    }
    return code == 0 ? 0 : -1;
}

// The reverse of fnt_get_glyphid, but with no identity case: if gid2code is missing, any glyph id
// except 0 gives -1.
int fnt_get_code(int gid, fnt_font *font)
{
    if (gid >= 0 && gid < font->numglyphs && font->gid2code != NULL &&
        font->gid2code[gid] != 0)
        return font->gid2code[gid];
    return gid == 0 ? 0 : -1;
}

// Uses the first store that is present: the array indexed by code, then the runs, then the glyph
// list. A miss in one store does not fall through to the next; it returns pdc_code_notfound.
int fnt_get_glyphwidth(int code, fnt_font *font)
{
    const fnt_font_metric *m = &font->m;

    if (m->widths != NULL) {
        if (code >= 0 && code < m->numwidths)
            return m->widths[code];
        return pdc_code_notfound;
    }

    if (m->ciw != NULL) {
        // Binary search over runs sorted by ascending startcode. The last entry just closes the
        // run before it, and mid stays below hi, so mid + 1 is a valid index. With starts 0, 10,
        // 20, 30, code 25 tries mid 1, moves lo to 2 and matches 20 to 29; code 30 ends with lo ==
        // hi and is not found.
        int lo = 0;
        int hi = m->numinters - 1;

        while (lo < hi) {
            int mid = (lo + hi) / 2;

            if ((int) m->ciw[mid].startcode <= code &&
                code < (int) m->ciw[mid + 1].startcode)
                return m->ciw[mid].width;
            if (code < (int) m->ciw[mid].startcode)
                hi = mid;
            else
                lo = mid + 1;
        }
        return pdc_code_notfound;
    }

    if (m->glw != NULL) {
        pdc_ushort uv = (pdc_ushort) code;

        // A linear search, since the list need not be sorted. The first match wins if a character
        // occurs twice.
        for (int i = 0; i < m->numglwidths; i++)
            if (m->glw[i].unicode == uv)
                return m->glw[i].width;
    }
    return pdc_code_notfound;
}

void fnt_font_logg_widths(pdc_core *pdc, fnt_font *font)
{
    // Checked first, so that the loop of width lookups costs nothing when this log level is off.
    if (!pdc_logg_is_enabled(pdc, 5, trc_font))
        return;
    for (int code = 0; code <= 0x10FFFF; code++) {
        int width = fnt_get_glyphwidth(code, font);

        // Stops at the first code without a width, so what is logged is the unbroken stretch
        // starting at code 0.
        if (width == pdc_code_notfound)
            break;
        pdc_logg(pdc, "\t\tWidth[%d]: %d\n", code, width);
    }
}

/* ---- font types ----------------------------------------------------------- */

static const pdc_keyconn fnt_fonttype_pdfkeylist[] = {
    {"Type0", fnt_Type0},
    {"Type1", fnt_Type1},
    {"MMType1", fnt_MMType1},
    {"TrueType", fnt_TrueType},
    {"CIDFontType2", fnt_CIDFontType2},
    {"Type1C", fnt_Type1C},
    {"CIDFontType0", fnt_CIDFontType0},
    {"CIDFontType0C", fnt_CIDFontType0C},
    {"OpenType", fnt_OpenType},
    {"OpenType", fnt_OpenTypeC},
    {"Type3", fnt_Type3},
    {"(unknown)", fnt_unknownType},
    {NULL, 0}
};

// Descriptive names for people, keyed by the same type codes as the PDF names above. A new font
// type needs an entry in both lists.
static const pdc_keyconn fnt_fonttype_descrkeylist[] = {
    {"Composite", fnt_Type0},
    {"Type 1", fnt_Type1},
    {"Multiple Master", fnt_MMType1},
    {"TrueType", fnt_TrueType},
    {"TrueType (CID)", fnt_CIDFontType2},
    {"Type 1 CFF", fnt_Type1C},
    {"Type 1 (CID)", fnt_CIDFontType0},
    {"Type 1 CFF (CID)", fnt_CIDFontType0C},
    {"OpenType", fnt_OpenType},
    {"OpenType", fnt_OpenTypeC},
    {"Type 3", fnt_Type3},
    {"(unknown)", fnt_unknownType},
    {NULL, 0}
};

// An unlisted name gives fnt_unknownType. fnt_OpenType and fnt_OpenTypeC share one name, so the
// name alone cannot tell them apart.
fnt_fonttype fnt_get_pdf_fonttype_code(const char *name)
{
    int code = pdc_get_keycode(name, fnt_fonttype_pdfkeylist);

    return code == pdc_code_notfound ? fnt_unknownType : (fnt_fonttype) code;
}

// Returns an empty string instead of NULL for an unlisted type, so the result can go straight into
// a %s format.
const char *fnt_get_pdf_fonttype_name(int type)
{
    const char *name = pdc_get_keyword(type, fnt_fonttype_pdfkeylist);

    return name != NULL ? name : "";
}

const char *fnt_get_pdf_fonttype_desc(int type)
{
    const char *name = pdc_get_keyword(type, fnt_fonttype_descrkeylist);

    return name != NULL ? name : "";
}

/* ---- the font's own encoding --------------------------------------------- */

pdc_encodingvector *fnt_create_font_ev(pdc_core *pdc, fnt_font *font)
{
    char name[512];

    // The counter belongs to the core and keeps names distinct when two fonts have the same name.
    // Font Courier with counter value 7 gives "encoding_Courier_7".
    pdc->uniqueno++;
    snprintf(name, sizeof name, "encoding_%s_%d",
             font->name != NULL ? font->name : "", pdc->uniqueno);

    pdc_encodingvector *ev = pdc_new_encoding(pdc, name);
    pdc_insert_encoding_vector(pdc, ev);
    // The slot number is found by name, which works only after the vector has been inserted.
    font->enc = pdc_find_encoding(pdc, name);
    // Ties the vector to this font: fnt_cleanup_font removes encodings that carry this flag.
    ev->flags |= FNT_ENC_FONTSPECIFIC;
    return ev;
}

/* ---- weights -------------------------------------------------------------- */

static const pdc_keyconn fnt_fontweight_keylist[] = {
    {"None", 0},
    {"Thin", 100},
    {"Extralight", 200},
    {"Ultralight", 200},
    {"Light", 300},
    {"Normal", 400},
    {"Regular", 400},
    {"", 400},
    {"Medium", 500},
    {"Semibold", 600},
    {"Semi", 600},
    {"Demibold", 600},
    {"Bold", 700},
    {"Extrabold", 800},
    {"Extra", 800},
    {"Ultrabold", 800},
    {"Heavy", 900},
    {"Black", 900},
    {"0", 0},
    {"100", 100},
    {"200", 200},
    {"300", 300},
    {"400", 400},
    {"500", 500},
    {"600", 600},
    {"700", 700},
    {"800", 800},
    {"900", 900},
    {NULL, 0}
};

// Brings a weight to a multiple of 100. The not-found code becomes 400 before any arithmetic,
// values above 1000 are capped, values up to 10 count as hundreds and the rest are rounded down: 7
// gives 700, 650 gives 600 and 1200 gives 1000.
int fnt_check_weight(int weight)
{
    if (weight == pdc_code_notfound)
        weight = 400;
    if (weight > 1000)
        weight = 1000;
    if (weight <= 10)
        weight *= 100;
    else
        weight = 100 * (weight / 100);
    return weight;
}

// Ignores case. NULL gives pdc_code_notfound, which fnt_check_weight turns into 400.
int fnt_weightname2weight(const char *name)
{
    if (name == NULL)
        return pdc_code_notfound;
    return pdc_get_keycode_ci(name, fnt_fontweight_keylist);
}

// Matches exact weights, so a derived value such as 401 has no name and gives NULL; callers must
// check.
const char *fnt_weight2weightname(int weight)
{
    return pdc_get_keyword(weight, fnt_fontweight_keylist);
}

// Bit 0 of a Mac style is bold. Other bits are ignored, so style 2 gives 400 and style 3 gives
// 700.
int fnt_macfontstyle2weight(int style)
{
    return (style & 1) ? 700 : 400;
}

// Stem width grows with the square of the weight from a base of 50, and the 0.5 rounds to nearest.
// Weight 400 gives 50 + 37.9, so 88; weight 700 gives 50 + 116.0, so 166.
int fnt_weight2stemv(int weight)
{
    double w = weight / 65.0;

    return (int) (50.0 + w * w + 0.5);
}

// Inverts fnt_weight2stemv, though rounding keeps it from being exact: 400 becomes stem 88, which
// comes back as 401.
int fnt_stemv2weight(int stemv)
{
    double s = (double) (stemv - 50);

    // Stems of 50 or less have no positive root to take and give weight 0, as does an unset StdVW
    // of 0.
    if (s <= 0)
        return 0;
    return (int) (65.0 * std::sqrt(s) + 0.5);
}

/* ---- logging -------------------------------------------------------------- */

void fnt_font_logg_protocol(pdc_core *pdc, fnt_font *font)
{
    if (!pdc_logg_is_enabled(pdc, 2, trc_font))
        return;

    const char *wname = fnt_weight2weightname(font->weight);
    // Stays empty when the weight has no name, so the bare number is logged, as for weight 401.
    char wbuf[64] = "";

    if (wname != NULL && *wname != '\0')
        snprintf(wbuf, sizeof wbuf, " (%s)", wname);

    // Arguments must follow the order and types of the format string; the flags are cast to int to
    // match %d.
    pdc_logg(pdc,
             "\n\t\tFont type: %s\n\t\tFlags: %d\n\t\tFontBBox: %g,%g  %g,%g\n"
             "\t\titalicAngle: %g\n\t\tisFixedPitch: %d\n"
             "\t\tunderlinePosition: %d\n\t\tunderlineThickness: %d\n"
             "\t\tcapHeight: %d\n\t\txHeight: %d\n\t\tascender: %d\n"
             "\t\tdescender: %d\n\t\tlinegap: %d\n\t\tweight: %d%s\n"
             "\t\tStdVW: %d\n\t\tStdHW: %d\n\t\tdefWidth: %d\n",
             fnt_get_pdf_fonttype_name(font->m.type), (int) font->m.flags,
             font->m.llx, font->m.lly, font->m.urx, font->m.ury,
             font->m.italicAngle, font->m.isFixedPitch,
             font->m.underlinePosition, font->m.underlineThickness,
             font->m.capHeight, font->m.xHeight, font->m.ascender,
             font->m.descender, font->linegap, font->weight, wbuf,
             font->m.StdVW, font->m.StdHW, font->m.defwidth);
}
