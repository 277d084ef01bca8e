/* Glyph names: the compiled-in glyph lists (sorted, searched by bisection),
 * the substitutes for missing characters, Unicode values given as text and
 * the line-breaking test.  The private glyph-name table of the core context
 * and the resolution chains that use it live in pc_encoding.h. */
#ifndef PC_CHARTABS_H
#define PC_CHARTABS_H

#include "pc_core.h"

struct pdc_keyconn_s;

/* a row of a glyph list: sorted either by name (strcmp order) or by code */
typedef struct {
    pdc_ushort code;
    const char *name;
} pdc_glyph_tab;

/* a row of a code map, sorted by src */
typedef struct {
    pdc_ushort src;
    pdc_ushort dst;
} pdc_code_map;

/* ---- the compiled-in lists (pc_glyphtab_data.cpp, generated) ---------- */
extern const pdc_glyph_tab tab_agl2uni[];       /* by name */
extern const int tab_agl2uni_size;
extern const pdc_glyph_tab tab_uni2agl[];       /* by value */
extern const int tab_uni2agl_size;
extern const pdc_glyph_tab tab_diffagl2uni[];   /* by name */
extern const int tab_diffagl2uni_size;
extern const pdc_glyph_tab tab_uni2diffagl[];   /* by value */
extern const int tab_uni2diffagl_size;
extern const pdc_glyph_tab tab_zadb2uni[];      /* by name */
extern const int tab_zadb2uni_size;
extern const pdc_glyph_tab tab_uni2zadb[];      /* by value */
extern const int tab_uni2zadb_size;
extern const pdc_glyph_tab tab_double_mappping[]; /* by name */
extern const int tab_double_mappping_size;
extern const char *const pc_standard_latin_charset[]; /* by name */
extern const int pc_standard_latin_charset_size;

/* ---- list lookups ------------------------------------------------------ */
int pdc_glyphname2code(const char *glyphname, const pdc_glyph_tab *glyphtab,
                       int tabsize);
int pdc_glyphname2codelist(const char *glyphname,
                           const pdc_glyph_tab *glyphtab, int tabsize,
                           pdc_ushort *codelist);
const char *pdc_code2glyphname(pdc_ushort code, const pdc_glyph_tab *glyphtab,
                               int tabsize);
const char *pdc_glyphname2glyphname(const char *glyphname,
                                    const pdc_glyph_tab *glyphtab,
                                    int tabsize);
int pdc_code2codelist(pdc_core *pdc, pdc_ushort code,
                      const pdc_code_map *codemap, int tabsize,
                      pdc_ushort *codelist, int listsize);

int pdc_adobe2unicode(const char *glyphname);
const char *pdc_unicode2adobe(pdc_ushort uv);
int pdc_newadobe2unicodelist(const char *glyphname, pdc_ushort *uvlist);
const char *pdc_unicode2newadobe(pdc_ushort uv);
const char *pdc_get_newadobe_glyphname(const char *glyphname);
int pdc_zadb2unicode(const char *glyphname);
const char *pdc_unicode2zadb(pdc_ushort uv);
int pdc_glyphname2altunicode(const char *glyphname);
const char *pdc_get_notdef_glyphname(void);
pdc_bool pdc_is_std_charname(const char *glyphname);

/* ---- substitutes for missing characters -------------------------------- */
void pdc_delete_missingglyph_bit(pdc_ushort uv, pdc_ulong *bmask);
pdc_ushort pdc_get_alter_glyphname(pdc_ushort uv, pdc_ulong bmask,
                                   char **glyphname);

/* ---- Unicode value as text, line breaking ------------------------------ */
int pdc_string2unicode(pdc_core *pdc, const char *text, int i_flags,
                       const struct pdc_keyconn_s *keyconn, pdc_bool verbose);
pdc_bool pdc_is_linebreaking_relchar(pdc_ushort uv);

#endif /* PC_CHARTABS_H */
