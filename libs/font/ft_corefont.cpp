/* Built-in metrics of the 14 standard fonts: the font-wide values of each
 * font, their width tables (ft_corefont_data.cpp, generated) and the copy
 * of a built-in metric into a font record. */
#include <cstdlib>
#include <cstring>

#include "ft_cid.h"
#include "ft_corefont.h"
#include "pc_util.h"

// Finds built-in metrics by exact font name, for the standard fonts and the CJK fonts, and copies
// a chosen one into a font record. Constant header tables are turned into shared metric records on
// the first lookup that needs them. The lookups hand out pointers into those shared records, and
// fnt_fill_font_metric then gives the font its own allocations, which fnt_cleanup_font can free.
// The standard-font tables are parallel arrays: an index found in this name list also selects the
// abbreviation, the header and the width table, so their order must agree.
const char *const fnt_base14_names[FNT_NUM_BASE14] = {
    "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
    "Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
    "Helvetica-BoldOblique", "Symbol", "Times-Roman", "Times-Bold",
    "Times-Italic", "Times-BoldItalic", "ZapfDingbats"
};

// Read with the index found in fnt_base14_names: "Symbol" is entry 8 there and "Symb" is entry 8
// here.
const char *const fnt_abb_base14_names[FNT_NUM_BASE14] = {
    "Cour", "CoBo", "CoOb", "CoBO", "Helv", "HeBo", "HeOb", "HeBO", "Symb",
    "TiRo", "TiBo", "TiIt", "TiBI", "ZaDb"
};

/* the font-wide values of one standard font */
typedef struct {
    const char *name;
    // A bit set. Rows of bold fonts add 0x40000 and slanted ones add 0x40, so Courier-BoldOblique
    // has 0x23 + 0x40000 + 0x40 = 0x40063. fnt_fill_font_metric tests FNT_SYMBOL in it.
    unsigned long flags;
    double italicAngle;
    int isFixedPitch;
    double llx, lly, urx, ury;
    int underlinePosition, underlineThickness;
    int capHeight, xHeight, ascender, descender;
    // StdVW also decides the weight of the font record, through fnt_stemv2weight.
    int StdVW, StdHW;
    int defwidth;
} fnt_core_header;

// Rows must stay in the order of fnt_base14_names. The names are not compared when the records are
// built, so a swapped row would give a font the values of another.
static const fnt_core_header fnt_core_headers[FNT_NUM_BASE14] = {
    {"Courier", 0x23, 0, 1, -56, -250, 678, 857, -198, 52,
     573, 435, 627, -373, 109, 0, 250},
    {"Courier-Bold", 0x40023, 0, 1, -88, -250, 697, 854, -198, 52,
     573, 435, 627, -373, 166, 0, 250},
    {"Courier-Oblique", 0x63, -11, 1, -48, -250, 748, 857, -198, 52,
     573, 435, 627, -373, 109, 0, 250},
    {"Courier-BoldOblique", 0x40063, -11, 1, -48, -250, 757, 854, -198, 52,
     573, 435, 627, -373, 166, 0, 250},
    {"Helvetica", 0x20, 0, 0, -665, -325, 2028, 1037, -106, 73,
     718, 523, 718, -207, 88, 0, 250},
    {"Helvetica-Bold", 0x40020, 0, 0, -628, -376, 2000, 1010, -106, 105,
     718, 532, 718, -207, 166, 0, 250},
    {"Helvetica-Oblique", 0x60, -12, 0, -517, -325, 1082, 998, -106, 73,
     718, 523, 718, -207, 88, 0, 250},
    {"Helvetica-BoldOblique", 0x40060, -12, 0, -560, -376, 1157, 1000, -106,
     105, 718, 532, 718, -207, 166, 0, 250},
    {"Symbol", 0x4, 0, 0, -180, -293, 1090, 1010, -100, 50,
     700, 0, 800, -200, 85, 0, 250},
    {"Times-Roman", 0x20, 0, 0, -568, -307, 2000, 1007, -109, 49,
     662, 450, 683, -217, 88, 0, 250},
    {"Times-Bold", 0x40020, 0, 0, -558, -307, 2000, 1026, -109, 95,
     676, 461, 683, -217, 166, 0, 250},
    {"Times-Italic", 0x60, -16.333, 0, -498, -307, 1120, 1023, -109, 49,
     653, 441, 683, -217, 88, 0, 250},
    {"Times-BoldItalic", 0x40060, -16.333, 0, -547, -307, 1206, 1032, -109,
     95, 669, 462, 683, -217, 166, 0, 250},
    {"ZapfDingbats", 0x4, 0, 0, -1, -143, 981, 820, -100, 50,
     700, 0, 800, -200, 90, 0, 250},
};

/* the metric records, built once from the headers and the width tables;
 * read-only afterwards */
static fnt_font_metric fnt_base_font_metrics[FNT_NUM_BASE14];

// Returns a value just so that it can initialise the static flag in fnt_core_metrics.
static bool fnt_build_core_metrics()
{
    for (int i = 0; i < FNT_NUM_BASE14; i++) {
        const fnt_core_header *h = &fnt_core_headers[i];
        // Paired with the header by index alone, so the generated table needs the same font order
        // and at least FNT_NUM_BASE14 entries.
        const fnt_core_widths *w = &fnt_core_widths_tab[i];
        fnt_font_metric *m = &fnt_base_font_metrics[i];

        // Gives defaults to the fields not assigned below: widths stays NULL and numwidths 0.
        fnt_init_font_metric(m);
        // Name, runs and glyph widths point into constant tables, with const cast away to fit the
        // record type. Such a record must not reach fnt_cleanup_font_metric, which would try to
        // free them.
        m->name = const_cast<char *>(h->name);
        m->flags = h->flags;
        m->type = fnt_Type1;
        m->charcoll = 0;
        m->italicAngle = h->italicAngle;
        m->isFixedPitch = h->isFixedPitch;
        m->llx = h->llx;
        m->lly = h->lly;
        m->urx = h->urx;
        m->ury = h->ury;
        m->underlinePosition = h->underlinePosition;
        m->underlineThickness = h->underlineThickness;
        m->capHeight = h->capHeight;
        m->xHeight = h->xHeight;
        m->ascender = h->ascender;
        m->descender = h->descender;
        m->StdVW = h->StdVW;
        m->StdHW = h->StdHW;
        m->defwidth = h->defwidth;
        m->numinters = w->numinters;
        m->ciw = const_cast<fnt_interwidth *>(w->ciw);
        m->numglwidths = w->numglwidths;
        m->glw = const_cast<fnt_glyphwidth *>(w->glw);
    }
    return true;
}

static const fnt_font_metric *fnt_core_metrics()
{
    // A function-local static runs the build on the first call and not again, so later calls just
    // return the array.
    static const bool built = fnt_build_core_metrics();

    (void) built;
    return fnt_base_font_metrics;
}

// The comparison is case-sensitive and takes the whole name. NULL and unknown names both give -1,
// which the callers test before indexing.
static int fnt_base14_index(const char *name)
{
    if (name == NULL)
        return -1;
    for (int i = 0; i < FNT_NUM_BASE14; i++)
        if (!strcmp(name, fnt_base14_names[i]))
            return i;
    return -1;
}

pdc_bool fnt_is_standard_font(const char *name)
{
    return fnt_base14_index(name) >= 0;
}

const char *fnt_get_abb_std_fontname(const char *name)
{
    int i = fnt_base14_index(name);

    return i >= 0 ? fnt_abb_base14_names[i] : NULL;
}

// The result is a shared record that stays valid for the whole run. Callers needing a modifiable
// metric copy it with fnt_fill_font_metric.
const fnt_font_metric *fnt_get_core_metric(const char *name)
{
    int i = fnt_base14_index(name);

    return i >= 0 ? &fnt_core_metrics()[i] : NULL;
}

// Expects a font fresh from fnt_init_font: font->m and font->name are overwritten without being
// freed. The order matters inside, as the glyph list is copied before runs are appended to it and
// the name is set before the CID widths are looked up.
void fnt_fill_font_metric(pdc_core *pdc, fnt_font *font, pdc_bool kerning,
                          const fnt_font_metric *metric)
{
    static const char fn[] = "fnt_fill_font_metric";

    (void) kerning;

    /* the record as a whole, then own copies of everything it points to */
    font->m = *metric;
    // Drops the sign that marks some Japanese fonts, so -1 becomes 1, cc_japanese.
    font->m.charcoll = std::abs(metric->charcoll);
    // The struct copy left these pointers aimed at the shared tables. They are cleared at once, so
    // that a field with nothing to copy ends as NULL and cleanup never frees static data.
    font->m.name = NULL;
    font->m.widths = NULL;
    font->m.numwidths = 0;
    font->m.ciw = NULL;
    font->m.numinters = 0;
    font->m.glw = NULL;
    font->m.numglwidths = 0;

    font->m.name = pdc_strdup(pdc, metric->name);
    // A second copy, because fnt_cleanup_font frees m.name and name separately.
    font->name = pdc_strdup(pdc, metric->name);

    if (metric->glw != NULL && metric->numglwidths > 0) {
        size_t n = (size_t) metric->numglwidths;

        font->m.glw = (fnt_glyphwidth *) pdc_malloc(
            pdc, n * sizeof(fnt_glyphwidth), fn);
        memcpy(font->m.glw, metric->glw, n * sizeof(fnt_glyphwidth));
        font->m.numglwidths = metric->numglwidths;
    }

    if (metric->ciw != NULL && metric->numinters > 0) {
        if (metric->type == fnt_Type1) {
            /* expand the runs into a glyph list: one entry per character
             * of every run that has a width */
            long count = font->m.numglwidths;

            // The last run is just an end mark whose startcode closes the run before it, hence i +
            // 1. Runs (32, width 250), (35, 0), (40, 300), (42, 0) add 3 + 2 = 5 entries; the
            // zero-width run adds none.
            for (int i = 0; i + 1 < metric->numinters; i++)
                if (metric->ciw[i].width != 0)
                    count += metric->ciw[i + 1].startcode -
                             metric->ciw[i].startcode;

            // Appending starts behind the glyph entries copied above. They keep their place at the
            // front, so fnt_get_glyphwidth finds them first if a character occurs twice.
            int k = font->m.numglwidths;
            fnt_glyphwidth *glw = font->m.glw;

            if (count > k) {
                glw = (fnt_glyphwidth *) pdc_realloc(
                    pdc, font->m.glw,
                    (size_t) count * sizeof(fnt_glyphwidth), fn);
                font->m.glw = glw;
            }
            for (int i = 0; i + 1 < metric->numinters && count > 0; i++) {
                if (metric->ciw[i].width == 0)
                    continue;
                for (int uv = metric->ciw[i].startcode;
                     uv < (int) metric->ciw[i + 1].startcode; uv++) {
                    glw[k].unicode = (pdc_ushort) uv;
                    glw[k].code = 0;
                    glw[k].width = metric->ciw[i].width;
                    k++;
                }
            }
            // m.ciw stays NULL for Type 1, which makes fnt_get_glyphwidth search this list instead
            // of runs.
            font->m.numglwidths = k;
        } else {
            // Other types keep the runs as they are, including the closing entry that the binary
            // search in fnt_get_glyphwidth relies on.
            size_t n = (size_t) metric->numinters;

            font->m.ciw = (fnt_interwidth *) pdc_malloc(
                pdc, n * sizeof(fnt_interwidth), fn);
            memcpy(font->m.ciw, metric->ciw, n * sizeof(fnt_interwidth));
            font->m.numinters = metric->numinters;
        }
    }

    // Needs font->name, set above, since the width pieces are found by font name.
    if (font->m.type == fnt_CIDFontType0)
        fnt_parse_cid_widths(pdc, font);

    if (font->m.type == fnt_Type1)
        font->numglyphs = font->m.numglwidths;

    // Helvetica has StdVW 88, which gives sqrt(38) * 65 = 400.7, rounded to weight 401.
    font->weight = fnt_stemv2weight(font->m.StdVW);
    font->isstdfont = pdc_true;
    // fnt_init_font starts with issymbfont true, so a font with the symbol flag keeps that value.
    if (!(font->m.flags & FNT_SYMBOL))
        font->issymbfont = pdc_false;
}

/* ---- the built-in CJK fonts -------------------------------------------- */

const char *const fnt_abb_cjk_names[FNT_NUM_ABB_CJK] = {
    "KaGo", "KaMi", "HyGo", "HySm", "MHei", "MSun", "STSo"
};

/* the font-wide values of one CJK font; all are fixed-pitch CIDFontType0
 * fonts with italic angle 0, underline thickness 50 and default width 1000 */
typedef struct {
    const char *name;
    // A fnt_charcoll value, possibly negated. The sign survives in the shared record and in the
    // result of fnt_get_preinstalled_cidfont, but not in a filled font.
    int charcoll;
    unsigned long flags;
    double llx, lly, urx, ury;
    int underlinePosition;
    int capHeight, xHeight, ascender, descender;
    int StdVW, StdHW;
} fnt_cjk_header;

// The first FNT_NUM_ABB_CJK rows must keep the order of fnt_abb_cjk_names, because
// fnt_get_abb_cjk_fontname pairs the two by index. New fonts belong after them.
static const fnt_cjk_header fnt_cjk_headers[FNT_NUM_CJK_FONTS] = {
    {"HeiseiKakuGo-W5", -1, 0x4, -92, -250, 1010, 922, -100,
     737, 553, 752, -221, 114, 0},
    {"HeiseiMin-W3", -1, 0x6, -123, -257, 1001, 910, -100,
     709, 450, 723, -241, 69, 0},
    {"HYGoThic-Medium", 4, 0x6, -6, -145, 1003, 880, -100,
     737, 553, 752, -271, 58, 0},
    {"HYSMyeongJo-Medium", 4, 0x6, 0, -148, 1001, 880, -100,
     737, 553, 752, -271, 58, 0},
    {"MHei-Medium", 3, 0x6, -45, -250, 1015, 887, -100,
     737, 553, 752, -271, 58, 0},
    {"MSung-Light", 3, 0x6, -160, -259, 1015, 888, -100,
     737, 553, 752, -271, 58, 0},
    {"STSong-Light", 2, 0x4, -250, -143, 600, 857, -100,
     857, 599, 857, -143, 91, 91},
    {"HYSMyeongJoStd-Medium-Acro", 4, 0x6, -28, -148, 1001, 880, -100,
     737, 553, 752, -271, 58, 0},
    {"KozMinPro-Regular-Acro", 1, 0x6, -195, -272, 1110, 1075, -100,
     737, 553, 752, -271, 58, 0},
    {"MSungStd-Light-Acro", 3, 0x6, -160, -249, 1015, 1071, -100,
     737, 553, 752, -271, 58, 0},
    {"STSongStd-Light-Acro", 2, 0x6, -134, -254, 1001, 905, -100,
     737, 535, 752, -271, 58, 0},
    {"AdobeMingStd-Light-Acro", 3, 0x6, -38, -121, 1002, 1002, -75,
     731, 466, 880, -120, 71, 0},
    {"AdobeMyungjoStd-Medium-Acro", 4, 0x6, -28, -148, 1001, 1001, -75,
     719, 478, 880, -120, 109, 0},
    {"AdobeSongStd-Light-Acro", 2, 0x6, -134, -254, 1001, 1001, -75,
     626, 416, 880, -120, 71, 0},
    {"KozGoPro-Medium-Acro", 1, 0x6, -149, -374, 1254, 1008, -75,
     763, 549, 880, -120, 109, 0},
    {"KozGoPro-Medium", 1, 0x6, -149, -374, 1254, 1008, -75,
     763, 549, 880, -120, 109, 0},
    {"KozMinProVI-Regular", 1, 0x6, -437, -340, 1144, 1317, -75,
     742, 503, 880, -120, 87, 0},
    {"AdobeMyungjoStd-Medium", 4, 0x6, -28, -148, 1001, 880, -100,
     719, 478, 880, -120, 109, 0},
    {"AdobeSongStd-Light", 2, 0x6, -134, -254, 1001, 905, -100,
     626, 416, 880, -120, 71, 0},
    {"AdobeMingStd-Light", 3, 0x6, -38, -121, 1002, 918, -75,
     731, 466, 880, -120, 71, 0},
};

/* the metric records, built once from the headers; read-only afterwards */
static fnt_font_metric fnt_cid_metrics[FNT_NUM_CJK_FONTS];

static bool fnt_build_cid_metrics()
{
    for (int i = 0; i < FNT_NUM_CJK_FONTS; i++) {
        const fnt_cjk_header *h = &fnt_cjk_headers[i];
        fnt_font_metric *m = &fnt_cid_metrics[i];

        // Leaves the width pointers NULL. These fonts get their widths per font, when
        // fnt_fill_font_metric calls fnt_parse_cid_widths.
        fnt_init_font_metric(m);
        m->name = const_cast<char *>(h->name);
        m->flags = h->flags;
        m->type = fnt_CIDFontType0;
        m->charcoll = h->charcoll;
        m->italicAngle = 0;
        m->isFixedPitch = 1;
        m->llx = h->llx;
        m->lly = h->lly;
        m->urx = h->urx;
        m->ury = h->ury;
        m->underlinePosition = h->underlinePosition;
        m->underlineThickness = 50;
        m->capHeight = h->capHeight;
        m->xHeight = h->xHeight;
        m->ascender = h->ascender;
        m->descender = h->descender;
        m->StdVW = h->StdVW;
        m->StdHW = h->StdHW;
        m->defwidth = 1000;
    }
    return true;
}

// The metric argument may be NULL when just the collection is wanted. Test the result against 0,
// not for being positive, as some fonts return a negative collection.
int fnt_get_preinstalled_cidfont(const char *name,
                                 const fnt_font_metric **metric)
{
    static const bool built = fnt_build_cid_metrics();

    (void) built;
    // Cleared before any return, so the caller sees NULL for a NULL or unknown name.
    if (metric != NULL)
        *metric = NULL;
    if (name == NULL)
        return 0;
    for (int i = 0; i < FNT_NUM_CJK_FONTS; i++) {
        if (!strcmp(fnt_cid_metrics[i].name, name)) {
            if (metric != NULL)
                *metric = &fnt_cid_metrics[i];
            return fnt_cid_metrics[i].charcoll;
        }
    }
    return 0;
}

// Reads the constant headers directly and so does not need the metric records built. Fonts behind
// the first seven rows, such as KozMinPro-Regular-Acro, have no abbreviation and give NULL.
const char *fnt_get_abb_cjk_fontname(const char *name)
{
    if (name == NULL)
        return NULL;
    for (int i = 0; i < FNT_NUM_ABB_CJK; i++)
        if (!strcmp(fnt_cjk_headers[i].name, name))
            return fnt_abb_cjk_names[i];
    return NULL;
}
