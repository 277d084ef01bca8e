/* Glyph names: lookups in the compiled-in glyph lists, the substitutes for
 * missing characters, Unicode values given as text and line breaking. */
#include "pc_chartabs.h"

#include <cstring>

#include "pc_util.h"

/* ---- bisections ---------------------------------------------------------- */

/* index of a row with this name in a list sorted by name, or -1 */
static int find_name(const char *glyphname, const pdc_glyph_tab *glyphtab,
                     int tabsize)
{
    // With tabsize 0, hi starts at -1 and the loop is skipped, so an empty list simply finds
    // nothing.
    int lo = 0, hi = tabsize - 1;

    if (glyphname == NULL || glyphtab == NULL)
        return -1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int cmp = std::strcmp(glyphname, glyphtab[mid].name);

        // When several rows share the name, the hit may be any one of them; pdc_glyphname2codelist
        // relies on this only to land somewhere within the run.
        if (cmp == 0)
            return mid;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

/* index of a row with this value in a list sorted by value, or -1 */
static int find_code(pdc_ushort code, const pdc_glyph_tab *glyphtab,
                     int tabsize)
{
    int lo = 0, hi = tabsize - 1;

    if (glyphtab == NULL)
        return -1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;

        if (glyphtab[mid].code == code)
            return mid;
        // The list must be sorted by code here. A list sorted by name would send the bisection the
        // wrong way and miss rows without any error.
        if (glyphtab[mid].code > code)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

int pdc_glyphname2code(const char *glyphname, const pdc_glyph_tab *glyphtab,
                       int tabsize)
{
    int i = find_name(glyphname, glyphtab, tabsize);

    // Codes are 16 bits wide, so as int they cover 0..65535 and cannot collide with the -1 for an
    // unknown name.
    return i < 0 ? -1 : (int) glyphtab[i].code;
}

// Collects the codes of all rows with this name, in list order, and returns their number, 0 for an
// unknown name. No size is passed for codelist, so it must have room for the longest run of equal
// names in the list.
int pdc_glyphname2codelist(const char *glyphname,
                           const pdc_glyph_tab *glyphtab, int tabsize,
                           pdc_ushort *codelist)
{
    int i = find_name(glyphname, glyphtab, tabsize);
    int n = 0;

    if (i < 0)
        return 0;
    // The bisection may have hit the middle of the run: with equal names in rows 4 to 6 and a hit
    // at 5, this steps back to 4 and the next loop reads 4, 5 and 6.
    while (i > 0 && std::strcmp(glyphtab[i - 1].name, glyphname) == 0)
        i--;
    for (; i < tabsize && std::strcmp(glyphtab[i].name, glyphname) == 0; i++)
        codelist[n++] = glyphtab[i].code;
    return n;
}

const char *pdc_code2glyphname(pdc_ushort code, const pdc_glyph_tab *glyphtab,
                               int tabsize)
{
    int i = find_code(code, glyphtab, tabsize);

    return i < 0 ? NULL : glyphtab[i].name;
}

// Returns the list's own copy of the name, or NULL if it is not listed. The result therefore does
// not depend on how long the caller's string lives.
const char *pdc_glyphname2glyphname(const char *glyphname,
                                    const pdc_glyph_tab *glyphtab,
                                    int tabsize)
{
    int i = find_name(glyphname, glyphtab, tabsize);

    return i < 0 ? NULL : glyphtab[i].name;
}

// Finds one row by bisection on src, then reads the whole run of equal src values as
// pdc_glyphname2codelist does for names, but bounded by listsize. There is no test for a NULL
// codemap; a tabsize of 0 returns 0 before any row is read.
int pdc_code2codelist(pdc_core *pdc, pdc_ushort code,
                      const pdc_code_map *codemap, int tabsize,
                      pdc_ushort *codelist, int listsize)
{
    int lo = 0, hi = tabsize - 1, i = -1, n = 0;

    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;

        if (codemap[mid].src == code) {
            i = mid;
            break;
        }
        if (codemap[mid].src > code)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (i < 0)
        return 0;
    while (i > 0 && codemap[i - 1].src == code)
        i--;
    for (; i < tabsize && codemap[i].src == code; i++) {
        // The test comes before the write, so a run of exactly listsize rows fits without error;
        // only one more row raises it. The rows stored up to then stay in codelist.
        if (n >= listsize) {
            pdc_error(pdc, 1510, 0, 0, 0, 0);
            return n;
        }
        codelist[n++] = codemap[i].dst;
    }
    return n;
}

/* ---- the compiled-in lists ----------------------------------------------- */

int pdc_adobe2unicode(const char *glyphname)
{
    return pdc_glyphname2code(glyphname, tab_agl2uni, tab_agl2uni_size);
}

const char *pdc_unicode2adobe(pdc_ushort uv)
{
    const char *name = pdc_code2glyphname(uv, tab_uni2agl, tab_uni2agl_size);

    // Control codes without a row in the list get the .notdef name, while other values without one
    // give NULL. With neither listed, 0x0085 yields \".notdef\" and 0x0400 yields NULL.
    if (name == NULL && (uv <= 0x001F || (uv >= 0x007F && uv <= 0x009F)))
        name = pdc_get_notdef_glyphname();
    return name;
}

int pdc_newadobe2unicodelist(const char *glyphname, pdc_ushort *uvlist)
{
    return pdc_glyphname2codelist(glyphname, tab_diffagl2uni,
                                  tab_diffagl2uni_size, uvlist);
}

const char *pdc_unicode2newadobe(pdc_ushort uv)
{
    return pdc_code2glyphname(uv, tab_uni2diffagl, tab_uni2diffagl_size);
}

const char *pdc_get_newadobe_glyphname(const char *glyphname)
{
    return pdc_glyphname2glyphname(glyphname, tab_diffagl2uni,
                                   tab_diffagl2uni_size);
}

int pdc_zadb2unicode(const char *glyphname)
{
    return pdc_glyphname2code(glyphname, tab_zadb2uni, tab_zadb2uni_size);
}

const char *pdc_unicode2zadb(pdc_ushort uv)
{
    return pdc_code2glyphname(uv, tab_uni2zadb, tab_uni2zadb_size);
}

int pdc_glyphname2altunicode(const char *glyphname)
{
    return pdc_glyphname2code(glyphname, tab_double_mappping,
                              tab_double_mappping_size);
}

const char *pdc_get_notdef_glyphname(void)
{
    return ".notdef";
}

pdc_bool pdc_is_std_charname(const char *glyphname)
{
    // The bisection of find_name over a plain array of names; the array must be in strcmp order.
    int lo = 0, hi = pc_standard_latin_charset_size - 1;

    if (glyphname == NULL)
        return pdc_false;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int cmp = std::strcmp(glyphname, pc_standard_latin_charset[mid]);

        if (cmp == 0)
            return pdc_true;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return pdc_false;
}

/* ---- substitutes for missing characters ---------------------------------- */

static const struct {
    // One flag per row. A flag set in a caller's mask means that the character in missing is to be
    // replaced by subst; flags must stay distinct, since the mask is the only record of which
    // characters are affected.
    pdc_ulong bit;
    pdc_ushort missing;
    pdc_ushort subst;
    const char *glyphname;
} pdc_glyph_substitutes[] = {
    {0x01, 0x00A0, 0x0020, "space"},
    {0x02, 0x00AD, 0x002D, "hyphen"},
    {0x04, 0x02C9, 0x00AF, "macron"},
    {0x08, 0x0394, 0x2206, "Delta"},
    {0x10, 0x03A9, 0x2126, "Omega"},
    {0x20, 0x2215, 0x2044, "fraction"},
    {0x40, 0x2219, 0x00B7, "periodcentered"},
    {0x80, 0x03BC, 0x00B5, "mu"},
};

static int find_substitute(pdc_ushort uv)
{
    int n = (int) (sizeof pdc_glyph_substitutes
                   / sizeof pdc_glyph_substitutes[0]);

    for (int i = 0; i < n; i++)
        if (pdc_glyph_substitutes[i].missing == uv)
            return i;
    return -1;
}

// Clears the flag of uv so that pdc_get_alter_glyphname afterwards returns uv unchanged.
// Characters outside the table and a NULL mask are ignored.
void pdc_delete_missingglyph_bit(pdc_ushort uv, pdc_ulong *bmask)
{
    int i = find_substitute(uv);

    if (i >= 0 && bmask != NULL)
        *bmask &= ~pdc_glyph_substitutes[i].bit;
}

// Picks between three outcomes. With flag 0x01 set, 0x00A0 gives 0x0020 and the name \"space\";
// with it clear, 0x00A0 comes back and the name is untouched. A character outside the table, such
// as 0x0041, gives 0 if glyphname is passed and itself if it is NULL.
pdc_ushort pdc_get_alter_glyphname(pdc_ushort uv, pdc_ulong bmask,
                                   char **glyphname)
{
    int i = find_substitute(uv);

    if (i >= 0) {
        if (bmask & pdc_glyph_substitutes[i].bit) {
            if (glyphname != NULL)
                *glyphname = (char *) pdc_glyph_substitutes[i].glyphname;
            return pdc_glyph_substitutes[i].subst;
        }
        return uv;
    }
    if (glyphname != NULL) {
        // A name the caller has already filled in is kept; only an empty slot gets .notdef. The
        // return value is 0 either way.
        if (*glyphname == NULL)
            *glyphname = (char *) pdc_get_notdef_glyphname();
        return 0;
    }
    return uv;
}

/* ---- Unicode value as text ----------------------------------------------- */

int pdc_string2unicode(pdc_core *pdc, const char *text, int i_flags,
                       const pdc_keyconn *keyconn, pdc_bool verbose)
{
    const char *rest;
    int flags = 1;
    pdc_uint32 value = 0;

    if (text == NULL)
        return -1;
    // A lone character stands for itself, even a digit: \"5\" gives 53, not 5. The cast to
    // pdc_byte keeps bytes from 0x80 up positive, apart from the error value -1.
    if (text[0] != 0 && text[1] == 0)
        return (int) (pdc_byte) text[0];

    // Keywords are tried before numbers, and a keyword's code is returned without the range test
    // below. Bit 0x80 of i_flags selects the lookup that is not the _ci one.
    if (keyconn != NULL) {
        int code = (i_flags & 0x80) ? pdc_get_keycode(text, keyconn)
                                    : pdc_get_keycode_ci(text, keyconn);
        if (code != pdc_code_notfound)
            return code;
    }

    rest = text;
    if ((text[0] == 'U' || text[0] == 'u') && text[1] == '+') {
        rest = text + 2;
        flags |= 0x10;
    }
    // Accepts 0 to 0x10FFFF without the surrogates 0xD800 to 0xDFFF, which are not characters on
    // their own.
    if (!pdc_str2integer(rest, flags, &value) || value >= 0x110000
        || (value >= 0xD800 && value <= 0xDFFF)) {
        // The message is stored even when verbose is off, so a caller that gets -1 can still
        // report the reason.
        pdc_set_errmsg(pdc, 1505, rest, 0, 0, 0);
        if (verbose)
            pdc_error(pdc, -1, 0, 0, 0, 0);
        return -1;
    }
    return (int) value;
}

pdc_bool pdc_is_linebreaking_relchar(pdc_ushort uv)
{
    // Tab, line feed, vertical tab, form feed and carriage return, then next line, soft hyphen,
    // line separator and paragraph separator. The plain space 0x0020 is not among them.
    return (uv >= 0x0009 && uv <= 0x000D) || uv == 0x0085 || uv == 0x00AD
           || uv == 0x2028 || uv == 0x2029;
}
