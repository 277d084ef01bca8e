/* Keyword tables and their lookups, and the ISO 639 language codes. */
#include "pc_util.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc_logging.h"

/* ======================================================================== */
/* keyword tables                                                           */
/* ======================================================================== */

const pdc_keyconn pdc_handletypes[] = {
    {"3ddata", 9},
    {"3dview", 10},
    {"action", 11},
    {"bookmark", 12},
    {"color", 13},
    {"document", 14},
    {"font", 15},
    {"gstate", 16},
    {"iccprofile", 17},
    {"image", 18},
    {"layer", 19},
    {"page", 20},
    {"pattern", 21},
    {"shading", 22},
    {"table", 23},
    {"template", 24},
    {"textflow", 25},
    {"string", 26},
    {NULL, 0}
};

// Each word is what follows the backslash in an escape. pdc_logg_unitext searches the table
// backwards by code, so 10 yields "n" and is printed as \n.
const pdc_keyconn pdc_ascii_escape_keylist[] = {
    {"\\", 92},
    {"a", 7},
    {"b", 8},
    {"e", 27},
    {"f", 12},
    {"n", 10},
    {"r", 13},
    {"t", 9},
    {"v", 11},
    {"x", 120},
    {NULL, 0}
};

// Compares with regard to case and returns the code of the first equal word. The table has no
// length, so it must end with an entry whose word is NULL.
int pdc_get_keycode(const char *keyword, const pdc_keyconn *keyconn)
{
    for (int i = 0; keyconn[i].word != NULL; i++) {
        const char *k = keyword;
        const char *w = keyconn[i].word;

        while (*k && *k == *w) {
            k++;
            w++;
        }
        // The loop stopped at the end of keyword or at the first difference, so equality here
        // means that both strings ended together. "imag" against "image" stops at the terminator
        // and 'e' and is rejected.
        if (*k == *w)
            return keyconn[i].code;
    }
    return pdc_code_notfound;
}

// Same walk as in pdc_get_keycode, with both sides folded to lower case before each comparison.
static bool keyword_equal_ci(const char *k, const char *w)
{
    while (*k && pdc_tolower(*k) == pdc_tolower(*w)) {
        k++;
        w++;
    }
    return pdc_tolower(*k) == pdc_tolower(*w);
}

int pdc_get_keycode_ci(const char *keyword, const pdc_keyconn *keyconn)
{
    for (int i = 0; keyconn[i].word != NULL; i++)
        if (keyword_equal_ci(keyword, keyconn[i].word))
            return keyconn[i].code;
    return pdc_code_notfound;
}

// Accepts an abbreviation as long as exactly one table word begins with it, with regard to case.
// In pdc_handletypes "tem" gives 24 for "template", while "te" also fits "textflow" and is
// ambiguous.
int pdc_get_keycode_unique(const char *keyword, const pdc_keyconn *keyconn)
{
    size_t n = strlen(keyword);
    // This holds an index and not a code, so -1 can mean "none yet" whatever codes the table uses.
    int found = -1;

    for (int i = 0; keyconn[i].word != NULL; i++) {
        if (strncmp(keyconn[i].word, keyword, n) == 0) {
            if (found >= 0)
                return pdc_code_ambiguous;
            found = i;
        }
    }
    return found >= 0 ? keyconn[found].code : pdc_code_notfound;
}

// Joins the codes of all listed words with OR, so the table should give each word its own bits if
// they are to be told apart later. One unknown word discards the whole mask, and a list without
// words gives 0.
int pdc_get_keymask_ci(pdc_core *pdc, const char *option,
                       const char *keywordlist, const pdc_keyconn *keyconn)
{
    char **strlist = NULL;
    int nstr = pdc_split_stringlist(pdc, keywordlist, NULL, 0, &strlist);
    int mask = 0;

    for (int i = 0; i < nstr; i++) {
        int code = pdc_get_keycode_ci(strlist[i], keyconn);

        if (code == pdc_code_notfound) {
            char word[257];

            // The word is copied before the list is released, because the error message still
            // needs it. At most 256 bytes plus the terminator fit the 257-byte buffer.
            snprintf(word, sizeof word, "%.*s", 256, strlist[i]);
            pdc_cleanup_stringlist(pdc, strlist);
            pdc_set_errmsg(pdc, 1414, option, word, NULL, NULL);
            return pdc_code_notfound;
        }
        mask |= code;
    }
    pdc_cleanup_stringlist(pdc, strlist);
    return mask;
}

// Splits a keyword with a number at its end: "abc12" looks up "abc" and stores 12 in o_num.
// Without a digit o_num stays -1. The work is done on a private copy, since the digits are cut off
// in place.
int pdc_get_keycode_num(pdc_core *pdc, const char *option,
                        const char *i_keyword, int flags,
                        const pdc_keyconn *keyconn, int *o_num)
{
    static const char fn[] = "pdc_get_keycode_num";
    char *keyword = pdc_strdup_ext(pdc, i_keyword, 0, fn);
    int code;

    *o_num = -1;
    if (keyword == NULL)
        return pdc_code_notfound;

    for (char *p = keyword; *p; p++) {
        if (pdc_isdigit(*p)) {
            /* parse into a value of the requested width, then widen it */
            union { signed char c; unsigned char uc; short s;
                    unsigned short us; int i; unsigned int ui; } v;
            v.ui = 0;
            pdc_bool ok = pdc_str2integer(p, flags & 0x7F, &v);
            bool isu = (flags & PDC_INT_UNSIGNED) != 0;

            // The value is read back through the member whose width and sign the flags name, so it
            // widens correctly: a byte with all bits set becomes 255 as uc and -1 as c.
            if (flags & PDC_INT_CHAR)
                *o_num = isu ? (int) v.uc : (int) v.c;
            else if (flags & PDC_INT_SHORT)
                *o_num = isu ? (int) v.us : (int) v.s;
            else
                *o_num = isu ? (int) v.ui : v.i;

            // Cutting at the first digit leaves just the name for the lookup below. If the digits
            // don't parse they stay in place and take part in the lookup.
            if (ok)
                *p = 0;
            else
                pdc_set_errmsg(pdc, 1410, option, p, NULL, NULL);
            break;
        }
    }

    if (flags & PDC_INT_CASESENS)
        code = pdc_get_keycode(keyword, keyconn);
    else
        code = pdc_get_keycode_ci(keyword, keyconn);

    if (code == pdc_code_notfound)
        pdc_set_errmsg(pdc, 1414, option, keyword, NULL, NULL);

    pdc_free(pdc, keyword);
    return code;
}

// Reverse lookup; when several words share a code, the first one in the table is returned.
const char *pdc_get_keyword(int keycode, const pdc_keyconn *keyconn)
{
    for (int i = 0; keyconn[i].word != NULL; i++)
        if (keyconn[i].code == keycode)
            return keyconn[i].word;
    return NULL;
}

// Returns the table's own spelling for a keyword in any case. The pointer refers to the table
// entry, so it doesn't depend on the lifetime of keyword.
const char *pdc_get_int_keyword(const char *keyword,
                                const pdc_keyconn *keyconn)
{
    for (int i = 0; keyconn[i].word != NULL; i++)
        if (keyword_equal_ci(keyword, keyconn[i].word))
            return keyconn[i].word;
    return NULL;
}

const char *pdc_get_handletype(int type)
{
    return pdc_get_keyword(type, pdc_handletypes);
}

/* ======================================================================== */
/* language codes                                                           */
/* ======================================================================== */

/* two-letter codes, then the regional ones; six neighbours stand without
 * a blank between them, so a search for a piece of "cohr" etc. matches */
const char lang_codes_ISO639[] =
    "ab aa af sq am ar hy as ay az ba eu bn dz bh bi br bg my be km ca zh "
    "cohr cs da nl en eo et fo fa fj fi fr fy gl gd gv ka de el kl gn gu ha "
    "hehi hu is id ia ie iu ik ga it ja jv kn ks kk rw ky rn ko ku lo la lv "
    "liln lt mk mg ms ml mt mi mr mo mn na ne no oc or om ps pl pt pa qu rm "
    "roru sm sg sa sr sh st tn sn sd si ss sk sl so es su sw sv tl tg ta tt "
    "teth bo ti to ts tr tk tw ug uk ur uz vi vo cy wo xh yi yo "
    "zupt-br en-gb en-us de-de de-ch";

// Looks for the whole code first and then for the part before the dash. "en-au" isn't listed, but
// "en" is, so it is accepted.
pdc_bool pdc_check_lang_code(pdc_core *pdc, const char *lang_code)
{
    if (lang_code == NULL || *lang_code == 0)
        return pdc_false;
    // Codes starting with these letters are accepted without a look at the table.
    if (lang_code[0] == 'i' || lang_code[0] == 'x')
        return pdc_true;

    // The copy is needed because the code is lower-cased and later cut at the dash, while the
    // warning still shows the caller's spelling.
    char *code = pdc_strdup_ext(pdc, lang_code, 0, "pdc_check_lang_code");
    pdc_strtolower(code);

    pdc_bool valid = strstr(lang_codes_ISO639, code) != NULL;
    // A code of two letters or fewer has no region to strip, so the first search decides. The
    // warning is given only when the part before a dash is unknown too.
    if (!valid && strlen(code) > 2) {
        char *dash = strchr(code, '-');
        if (dash != NULL) {
            *dash = 0;
            valid = strstr(lang_codes_ISO639, code) != NULL;
            if (!valid)
                pdc_warning(pdc, 1122, lang_code, NULL, NULL, NULL);
        }
    }
    pdc_free(pdc, code);
    return valid;
}
