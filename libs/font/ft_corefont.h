/* Built-in metrics of the 14 standard fonts, and the copy of a built-in
 * metric into a font record. */
#ifndef FT_COREFONT_H
#define FT_COREFONT_H

#include "ft_font.h"

/* the widths of one standard font (generated data) */
typedef struct {
    const char *name;
    const fnt_interwidth *ciw;
    int numinters;
    const fnt_glyphwidth *glw;
    int numglwidths;
} fnt_core_widths;

extern const fnt_core_widths fnt_core_widths_tab[];
extern const int fnt_core_widths_count;

#define FNT_NUM_BASE14 14

extern const char *const fnt_base14_names[FNT_NUM_BASE14];
extern const char *const fnt_abb_base14_names[FNT_NUM_BASE14];

pdc_bool fnt_is_standard_font(const char *name);
const char *fnt_get_abb_std_fontname(const char *name);
const fnt_font_metric *fnt_get_core_metric(const char *name);
void fnt_fill_font_metric(pdc_core *pdc, fnt_font *font, pdc_bool kerning,
                          const fnt_font_metric *metric);

/* the 20 built-in CJK fonts (CIDFontType0, without font files) */
#define FNT_NUM_CJK_FONTS 20
#define FNT_NUM_ABB_CJK 7

extern const char *const fnt_abb_cjk_names[FNT_NUM_ABB_CJK];

/* the character collection of the CJK font of that name (negative for the
 * Japanese fonts that also take the half-width CMaps) with its metric, or 0
 * and no metric */
int fnt_get_preinstalled_cidfont(const char *name,
                                 const fnt_font_metric **metric);
const char *fnt_get_abb_cjk_fontname(const char *name);

#endif /* FT_COREFONT_H */
