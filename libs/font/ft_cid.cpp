/* Predefined CMaps, character collections and their highest CIDs, and the
 * per-CID widths of the built-in CJK fonts parsed from their /W pieces. */
#include <cstdlib>
#include <cstring>

#include "ft_cid.h"
#include "pc_logging.h"

// Looks up CJK encoding data in constant tables and expands compact width text into one integer
// per CID. The CMap functions find a row by name and read its collection and supplement, which
// fnt_get_maxcid turns into the highest CID. That limit also sizes the array in
// fnt_parse_cid_widths, which picks a font's text pieces by font name, splits them into tokens and
// lets a cid_widths cursor write the values in ascending CID order. The font's name and character
// collection must therefore be set before its widths are parsed. The lookups change no shared
// state; the parser replaces the width array of the font it is given.
#define J cc_japanese
#define G cc_simplified_chinese
#define C cc_traditional_chinese
#define K cc_korean
#define I cc_identity

/* name, collection, code size, lowest PDF version, supplements for PDF 1.3,
 * 1.4, 1.5 and 1.6 and later, vertical */
const fnt_cmap_info fnt_predefined_cmaps[FNT_NUM_PREDEFINED_CMAPS] = {
    {"83pv-RKSJ-H", J, 0, 13, 1, 1, 1, 1, 0},
    {"90ms-RKSJ-H", J, 0, 13, 2, 2, 2, 2, 0},
    {"90ms-RKSJ-V", J, 0, 13, 2, 2, 2, 2, 1},
    {"90msp-RKSJ-H", J, 0, 13, 2, 2, 2, 2, 0},
    {"90msp-RKSJ-V", J, 0, 13, 2, 2, 2, 2, 1},
    {"90pv-RKSJ-H", J, 0, 13, 1, 1, 1, 1, 0},
    {"Add-RKSJ-H", J, 0, 13, 1, 1, 1, 1, 0},
    {"Add-RKSJ-V", J, 0, 13, 1, 1, 1, 1, 1},
    {"EUC-H", J, 0, 13, 1, 1, 1, 1, 0},
    {"EUC-V", J, 0, 13, 1, 1, 1, 1, 1},
    {"Ext-RKSJ-H", J, 0, 13, 2, 2, 2, 2, 0},
    {"Ext-RKSJ-V", J, 0, 13, 2, 2, 2, 2, 1},
    {"H", J, 0, 13, 1, 1, 1, 1, 0},
    {"V", J, 0, 13, 1, 1, 1, 1, 1},
    {"UniJIS-UCS2-H", J, 2, 13, 2, 4, 4, 6, 0},
    {"UniJIS-UCS2-V", J, 2, 13, 2, 4, 4, 6, 1},
    {"UniJIS-UCS2-HW-H", J, -2, 13, 2, 4, 4, 6, 0},
    {"UniJIS-UCS2-HW-V", J, -2, 13, 2, 4, 4, 6, 1},
    {"UniJIS-UTF16-H", J, 2, 15, 0, 0, 5, 6, 0},
    {"UniJIS-UTF16-V", J, 2, 15, 0, 0, 5, 6, 1},
    {"GB-EUC-H", G, 0, 13, 0, 0, 0, 0, 0},
    {"GB-EUC-V", G, 0, 13, 0, 0, 0, 0, 1},
    {"GBpc-EUC-H", G, 0, 13, 0, 0, 0, 0, 0},
    {"GBpc-EUC-V", G, 0, 13, 0, 0, 0, 0, 1},
    {"GBK-EUC-H", G, 0, 13, 2, 2, 2, 2, 0},
    {"GBK-EUC-V", G, 0, 13, 2, 2, 2, 2, 1},
    {"GBKp-EUC-H", G, 0, 14, 0, 2, 2, 2, 0},
    {"GBKp-EUC-V", G, 0, 14, 0, 2, 2, 2, 1},
    {"GBK2K-H", G, 0, 14, 0, 4, 4, 5, 0},
    {"GBK2K-V", G, 0, 14, 0, 4, 4, 5, 1},
    {"UniGB-UCS2-H", G, 2, 13, 2, 4, 4, 4, 0},
    {"UniGB-UCS2-V", G, 2, 13, 2, 4, 4, 4, 1},
    {"UniGB-UTF16-H", G, 2, 15, 0, 0, 4, 5, 0},
    {"UniGB-UTF16-V", G, 2, 15, 0, 0, 4, 5, 1},
    {"B5pc-H", C, 0, 13, 0, 0, 0, 0, 0},
    {"B5pc-V", C, 0, 13, 0, 0, 0, 0, 1},
    {"HKscs-B5-H", C, 0, 14, 0, 3, 3, 5, 0},
    {"HKscs-B5-V", C, 0, 14, 0, 3, 3, 5, 1},
    {"ETen-B5-H", C, 0, 13, 0, 0, 0, 0, 0},
    {"ETen-B5-V", C, 0, 13, 0, 0, 0, 0, 1},
    {"ETenms-B5-H", C, 0, 13, 0, 0, 0, 0, 0},
    {"ETenms-B5-V", C, 0, 13, 0, 0, 0, 0, 1},
    {"CNS-EUC-H", C, 0, 13, 0, 0, 0, 0, 0},
    {"CNS-EUC-V", C, 0, 13, 0, 0, 0, 0, 1},
    {"UniCNS-UCS2-H", C, 2, 13, 0, 3, 3, 3, 0},
    {"UniCNS-UCS2-V", C, 2, 13, 0, 3, 3, 3, 1},
    {"UniCNS-UTF16-H", C, 2, 15, 0, 0, 4, 4, 0},
    {"UniCNS-UTF16-V", C, 2, 15, 0, 0, 4, 4, 1},
    {"KSC-EUC-H", K, 0, 13, 0, 0, 0, 0, 0},
    {"KSC-EUC-V", K, 0, 13, 0, 0, 0, 0, 1},
    {"KSCms-UHC-H", K, 0, 13, 1, 1, 1, 1, 0},
    {"KSCms-UHC-V", K, 0, 13, 1, 1, 1, 1, 1},
    {"KSCms-UHC-HW-H", K, 0, 13, 1, 1, 1, 1, 0},
    {"KSCms-UHC-HW-V", K, 0, 13, 1, 1, 1, 1, 1},
    {"KSCpc-EUC-H", K, 0, 13, 0, 0, 0, 0, 0},
    {"UniKS-UCS2-H", K, 2, 13, 1, 1, 1, 1, 0},
    {"UniKS-UCS2-V", K, 2, 13, 1, 1, 1, 1, 1},
    {"UniKS-UTF16-H", K, 2, 15, 0, 0, 2, 2, 0},
    {"UniKS-UTF16-V", K, 2, 15, 0, 0, 2, 2, 1},
    {"Identity-H", I, 0, 13, 0, 0, 0, 0, 0},
    {"Identity-V", I, 0, 13, 0, 0, 0, 0, 1},
};

#undef J
#undef G
#undef C
#undef K
#undef I

// Read in both directions: fnt_get_ordering_cid goes from code to name, fnt_get_charcoll from name
// to code. The NULL row ends the list and has to stay last.
const pdc_keyconn fnt_charcoll_keylist[] = {
    {"Japan1", cc_japanese},
    {"GB1", cc_simplified_chinese},
    {"CNS1", cc_traditional_chinese},
    {"Korea1", cc_korean},
    {"Identity", cc_identity},
    {"Unknown", cc_unknown},
    {NULL, 0}
};

// A linear search with exact, case-sensitive comparison; the result indexes fnt_predefined_cmaps,
// and -1 stands for a NULL or unlisted name. The loop trusts FNT_NUM_PREDEFINED_CMAPS, so that
// constant has to change together with the rows of the table.
int fnt_get_predefined_cmap_slot(const char *name)
{
    if (name == NULL)
        return -1;
    for (int slot = 0; slot < FNT_NUM_PREDEFINED_CMAPS; slot++)
        if (!strcmp(fnt_predefined_cmaps[slot].name, name))
            return slot;
    return -1;
}

// Returns the collection of the CMap, or 0 when the name is not predefined; in that case *cmapinfo
// is left untouched. Callers that want only the collection may pass NULL for cmapinfo.
int fnt_get_predefined_cmap_info(const char *cmapname,
                                 fnt_cmap_info *cmapinfo)
{
    int slot = fnt_get_predefined_cmap_slot(cmapname);

    if (slot < 0)
        return 0;
    if (cmapinfo != NULL)
        *cmapinfo = fnt_predefined_cmaps[slot];
    return fnt_predefined_cmaps[slot].charcoll;
}

const char *fnt_get_ordering_cid(int charcoll)
{
    return pdc_get_keyword(charcoll, fnt_charcoll_keylist);
}

// A NULL ordering and a name outside the keyword list both end up as cc_unknown, so callers never
// see a negative code.
int fnt_get_charcoll(const char *ordering)
{
    int cc = ordering != NULL
        ? pdc_get_keycode(ordering, fnt_charcoll_keylist) : -1;

    return cc >= 0 ? cc : (int) cc_unknown;
}

// compatibility is the PDF version times ten, 15 for PDF 1.5. Every value other than 13, 14 and 15
// takes the last column, lower ones included. A 0 is ambiguous: GB-EUC-H really has supplement 0,
// while UniJIS-UTF16-H shows 0 at 13 because it needs at least 15, so the lowest version of the
// row must be checked separately.
int fnt_get_supplement(const fnt_cmap_info *cmapinfo, int compatibility)
{
    switch (compatibility) {
    case 13: return cmapinfo->supplement13;
    case 14: return cmapinfo->supplement14;
    case 15: return cmapinfo->supplement15;
    default: return cmapinfo->supplement16;
    }
}

/* the last CID of each supplement of a collection */
static const int fnt_maxcid_japan1[] = {8283, 8358, 8719, 9353, 15443, 20316,
                                        23057};
static const int fnt_maxcid_gb1[] = {7716, 9896, 22126, 22352, 29063, 30283};
static const int fnt_maxcid_cns1[] = {14098, 17407, 17600, 18845, 18964,
                                      19087};
static const int fnt_maxcid_korea1[] = {9332, 18154, 18351};

#define FNT_MAXCID_IDENTITY 30000

// N comes from the array itself, so a new supplement needs only another entry at the end of its
// table. With the seven entries of Japan1, supplement 2 gives 8719, while 7 or -1 (a huge value
// once unsigned) gives the last entry, 23057.
template <size_t N>
static int fnt_maxcid_of(const int (&tab)[N], int supplement)
{
    /* compared unsigned: -1 asks for the last supplement */
    unsigned s = (unsigned) supplement;

    return s < N ? tab[s] : tab[N - 1];
}

// The result is the highest CID, not a count, so an array over all CIDs needs one entry more.
// Identity and unknown collections ignore the supplement; a code outside the switch gives 0.
int fnt_get_maxcid(int charcoll, int supplement)
{
    switch (charcoll) {
    case cc_japanese: return fnt_maxcid_of(fnt_maxcid_japan1, supplement);
    case cc_simplified_chinese: return fnt_maxcid_of(fnt_maxcid_gb1,
                                                     supplement);
    case cc_traditional_chinese: return fnt_maxcid_of(fnt_maxcid_cns1,
                                                      supplement);
    case cc_korean: return fnt_maxcid_of(fnt_maxcid_korea1, supplement);
    case cc_identity:
    case cc_unknown: return FNT_MAXCID_IDENTITY;
    default: return 0;
    }
}

/* ---- widths of the built-in CJK fonts ----------------------------------- */

const char *const *fnt_get_cid_widths_array(pdc_core *pdc, fnt_font *font)
{
    (void) pdc;
    if (font->name == NULL)
        return NULL;
    // Element 0 of each row is the font name and the width pieces follow it. The returned pointer
    // starts at element 1, so callers index the pieces from 0.
    for (int i = 0; i < FNT_NUM_CJK_WIDTH_ARRAYS; i++)
        if (!strcmp(fnt_cid_width_arrays[i][0], font->name))
            return &fnt_cid_width_arrays[i][1];
    return NULL;
}

namespace {

/* the per-CID width array being filled; CIDs beyond its end are dropped */
struct cid_widths {
    int *w;
    int n;
    // Stays within 0 .. n and only moves forward; everything below it has been written.
    int next = 0;               /* the CID counter */

    // Does nothing when cid is not beyond the counter, so the input has to list its CIDs in
    // ascending order. With next = 3, fill_to(5, 1000) writes entries 3 and 4 and leaves next at
    // 5.
    void fill_to(long cid, int width)  /* CIDs next .. cid - 1 */
    {
        while (next < cid && next < n)
            w[next++] = width;
        if (next < cid)
            next = (int) (cid < n ? cid : n);
    }
    void put(int width)
    {
        if (next < n)
            w[next] = width;
        if (next < n)
            next++;
    }
};

/* an integer token; false for anything else */
bool cid_number(const char *s, long *v)
{
    // The whole token must be consumed: "12" passes, "12a" fails although *v has then been set to
    // 12. Use *v only after a true result.
    char *end = NULL;

    if (s == NULL || *s == '\0')
        return false;
    *v = strtol(s, &end, 10);
    return end != s && *end == '\0';
}

} // namespace

// Does nothing for a font without built-in widths, whose present array is kept. Otherwise the
// array is rebuilt, and CIDs that the pieces don't mention get the width 1000.
void fnt_parse_cid_widths(pdc_core *pdc, fnt_font *font)
{
    static const char fn[] = "fnt_parse_cid_widths";
    const char *const *pieces = fnt_get_cid_widths_array(pdc, font);

    if (pieces == NULL)
        return;

    // -1 selects the newest supplement, so the array covers the CIDs of the older ones too. The
    // extra entry is for CID 0: Korea1 gives 18351 + 1 = 18352 entries.
    int n = fnt_get_maxcid(font->m.charcoll, -1) + 1;
    if (font->m.widths != NULL)
        pdc_free(pdc, font->m.widths);
    font->m.widths = (int *) pdc_calloc(pdc, (size_t) n * sizeof(int), fn);
    font->m.numwidths = n;

    cid_widths cw{font->m.widths, n};
    // Declared outside the loop over the pieces because a bracketed list may begin in one piece
    // and continue in the next. The counter in cw carries over in the same way.
    bool inside = false;

    for (int k = 0; k < FNT_CID_WIDTH_PIECES; k++) {
        char **tokens = NULL;
        int nt = pdc_split_stringlist(pdc, pieces[k], " \n", 0, &tokens);

        for (int t = 0; t < nt; t++) {
            char *tok = tokens[t];
            long v;

            if (!inside) {
                // The token "1[278" holds both a start CID and the first width. It is cut at the
                // bracket: fill_to(1, 1000) gives CID 0 the default, then "278" falls through to
                // the list code below and becomes the width of CID 1. A token that ends with the
                // bracket has no width yet, so the next token supplies it.
                char *br = strchr(tok, '[');

                if (br != NULL) {
                    /* "cid[width": a list of consecutive widths */
                    *br = '\0';
                    if (cid_number(tok, &v))
                        cw.fill_to(v, 1000);
                    inside = true;
                    tok = br + 1;
                    if (*tok == '\0')
                        continue;
                } else {
                    /* "cfirst clast width": one width for a range */
                    long clast, width;

                    // All three numbers must be in the same piece, unlike a bracketed list. If one
                    // is absent or not a number, the rest of this piece is dropped, its tokens are
                    // still freed, and parsing goes on with the next piece.
                    if (t + 2 >= nt || !cid_number(tok, &v) ||
                        !cid_number(tokens[t + 1], &clast) ||
                        !cid_number(tokens[t + 2], &width))
                        break;
                    // Together with the t++ of the loop this steps over the whole triple. For "231
                    // 632 500" the first fill gives the default to the gap before 231, the second
                    // gives 500 to 231 .. 632; the + 1 is there because fill_to stops before its
                    // argument.
                    t += 2;
                    cw.fill_to(v, 1000);
                    cw.fill_to(clast + 1, (int) width);
                    continue;
                }
            }

            /* inside brackets */
            size_t len = strlen(tok);
            // The bracket may be attached to the last width, as in "355]": it is removed first so
            // that the number still parses and is stored. A lone "]" becomes an empty token, which
            // closes the list without storing anything.
            if (len > 0 && tok[len - 1] == ']') {
                tok[len - 1] = '\0';
                inside = false;
            }
            if (cid_number(tok, &v))
                cw.put((int) v);
        }
        if (tokens != NULL)
            pdc_cleanup_stringlist(pdc, tokens);
    }
    // Covers the CIDs after the last one listed, so none keeps the zero from the allocation merely
    // for being unlisted.
    cw.fill_to(n, 1000);

    if (pdc_logg_is_enabled(pdc, 5, trc_font))
        for (int cid = 0; cid < n; cid++)
            pdc_logg(pdc, "\t\t\tCID width[%d]: %d\n", cid,
                     font->m.widths[cid]);
}
