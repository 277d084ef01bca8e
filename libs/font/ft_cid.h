/* Predefined CMaps and the Adobe character collections: which CMaps a CID
 * font may be loaded with, what collection, code size and PDF version each
 * has, the supplement to declare for a PDF version, and the highest CID of
 * every supplement.  Also the width pieces of the built-in CJK fonts. */
#ifndef FT_CID_H
#define FT_CID_H

#ifndef FOLVEX_INTERNAL
#error "ft_cid.h is internal to the Folvex library: clients include folvex.h"
#endif

#include "ft_font.h"
#include "pc_util.h"

/* character collections (the /Ordering of a CID font) */
typedef enum {
    cc_none = 0,
    cc_japanese = 1,            /* Japan1 */
    cc_simplified_chinese = 2,  /* GB1 */
    cc_traditional_chinese = 3, /* CNS1 */
    cc_korean = 4,              /* Korea1 */
    cc_identity = 5,
    cc_unknown = 6
} fnt_charcoll;

/* one predefined CMap */
typedef struct {
    const char *name;
    int charcoll;
    pdc_short codesize;         /* 0 bytes, 2 Unicode, -2 half-width Unicode */
    pdc_short compatibility;    /* lowest PDF version having it, times 10 */
    pdc_short supplement13;     /* supplement declared for PDF 1.3 */
    pdc_short supplement14;
    pdc_short supplement15;
    pdc_short supplement16;     /* ... for PDF 1.6 and later */
    pdc_short vertical;
} fnt_cmap_info;

#define FNT_NUM_PREDEFINED_CMAPS 61

extern const fnt_cmap_info fnt_predefined_cmaps[FNT_NUM_PREDEFINED_CMAPS];
extern const pdc_keyconn fnt_charcoll_keylist[];

int fnt_get_predefined_cmap_slot(const char *name);
int fnt_get_predefined_cmap_info(const char *cmapname,
                                 fnt_cmap_info *cmapinfo);
const char *fnt_get_ordering_cid(int charcoll);
int fnt_get_charcoll(const char *ordering);
int fnt_get_supplement(const fnt_cmap_info *cmapinfo, int compatibility);
int fnt_get_maxcid(int charcoll, int supplement);

/* ---- widths of the built-in CJK fonts ----------------------------------- */

/* the font name and four pieces whose concatenation is a /W array body
 * (generated data, ft_cjkwidths_data.cpp) */
#define FNT_CID_WIDTH_PIECES 4
#define FNT_NUM_CJK_WIDTH_ARRAYS 20
extern const char *const
    fnt_cid_width_arrays[FNT_NUM_CJK_WIDTH_ARRAYS][1 + FNT_CID_WIDTH_PIECES];

/* the four pieces of the font named font->name, NULL when none */
const char *const *fnt_get_cid_widths_array(pdc_core *pdc, fnt_font *font);

/* per-CID widths of a built-in CJK font into font->m.widths */
void fnt_parse_cid_widths(pdc_core *pdc, fnt_font *font);

#endif /* FT_CID_H */
