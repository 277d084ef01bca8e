/* Built-in metrics of the 14 standard fonts: the font-wide values of each
 * font, their width tables (ft_corefont_data.cpp, generated) and the copy
 * of a built-in metric into a font record. */
#include <cstdlib>
#include <cstring>

#include "ft_corefont.h"
#include "pc_util.h"

const char *const fnt_base14_names[FNT_NUM_BASE14] = {
    "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
    "Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
    "Helvetica-BoldOblique", "Symbol", "Times-Roman", "Times-Bold",
    "Times-Italic", "Times-BoldItalic", "ZapfDingbats"
};

const char *const fnt_abb_base14_names[FNT_NUM_BASE14] = {
    "Cour", "CoBo", "CoOb", "CoBO", "Helv", "HeBo", "HeOb", "HeBO", "Symb",
    "TiRo", "TiBo", "TiIt", "TiBI", "ZaDb"
};

/* the font-wide values of one standard font */
typedef struct {
    const char *name;
    unsigned long flags;
    double italicAngle;
    int isFixedPitch;
    double llx, lly, urx, ury;
    int underlinePosition, underlineThickness;
    int capHeight, xHeight, ascender, descender;
    int StdVW, StdHW;
    int defwidth;
} fnt_core_header;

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

static bool fnt_build_core_metrics()
{
    for (int i = 0; i < FNT_NUM_BASE14; i++) {
        const fnt_core_header *h = &fnt_core_headers[i];
        const fnt_core_widths *w = &fnt_core_widths_tab[i];
        fnt_font_metric *m = &fnt_base_font_metrics[i];

        fnt_init_font_metric(m);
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
    static const bool built = fnt_build_core_metrics();

    (void) built;
    return fnt_base_font_metrics;
}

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

const fnt_font_metric *fnt_get_core_metric(const char *name)
{
    int i = fnt_base14_index(name);

    return i >= 0 ? &fnt_core_metrics()[i] : NULL;
}

void fnt_fill_font_metric(pdc_core *pdc, fnt_font *font, pdc_bool kerning,
                          const fnt_font_metric *metric)
{
    static const char fn[] = "fnt_fill_font_metric";

    (void) kerning;

    /* the record as a whole, then own copies of everything it points to */
    font->m = *metric;
    font->m.charcoll = std::abs(metric->charcoll);
    font->m.name = NULL;
    font->m.widths = NULL;
    font->m.numwidths = 0;
    font->m.ciw = NULL;
    font->m.numinters = 0;
    font->m.glw = NULL;
    font->m.numglwidths = 0;

    font->m.name = pdc_strdup(pdc, metric->name);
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

            for (int i = 0; i + 1 < metric->numinters; i++)
                if (metric->ciw[i].width != 0)
                    count += metric->ciw[i + 1].startcode -
                             metric->ciw[i].startcode;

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
            font->m.numglwidths = k;
        } else {
            size_t n = (size_t) metric->numinters;

            font->m.ciw = (fnt_interwidth *) pdc_malloc(
                pdc, n * sizeof(fnt_interwidth), fn);
            memcpy(font->m.ciw, metric->ciw, n * sizeof(fnt_interwidth));
            font->m.numinters = metric->numinters;
        }
    }

    if (font->m.type == fnt_Type1)
        font->numglyphs = font->m.numglwidths;

    font->weight = fnt_stemv2weight(font->m.StdVW);
    font->isstdfont = pdc_true;
    if (!(font->m.flags & FNT_SYMBOL))
        font->issymbfont = pdc_false;
}
