/* String functions and string lists, number parsers, value checks, dates,
 * environment, byte and bit utilities, and keyword tables. */
#include "pc_util.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc_logging.h"

namespace {

const unsigned char utf8_bom[3] = {0xEF, 0xBB, 0xBF};

inline bool has_utf8_bom(const char *s)
{
    return (unsigned char) s[0] == utf8_bom[0] &&
           (unsigned char) s[1] == utf8_bom[1] &&
           (unsigned char) s[2] == utf8_bom[2];
}

inline bool has_utf16_bom(const char *s)
{
    unsigned char c0 = (unsigned char) s[0];
    unsigned char c1 = (unsigned char) s[1];
    return (c0 == 0xFE && c1 == 0xFF) || (c0 == 0xFF && c1 == 0xFE);
}

} // namespace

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

int pdc_get_keycode(const char *keyword, const pdc_keyconn *keyconn)
{
    for (int i = 0; keyconn[i].word != NULL; i++) {
        const char *k = keyword;
        const char *w = keyconn[i].word;

        while (*k && *k == *w) {
            k++;
            w++;
        }
        if (*k == *w)
            return keyconn[i].code;
    }
    return pdc_code_notfound;
}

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

int pdc_get_keycode_unique(const char *keyword, const pdc_keyconn *keyconn)
{
    size_t n = strlen(keyword);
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

            if (flags & PDC_INT_CHAR)
                *o_num = isu ? (int) v.uc : (int) v.c;
            else if (flags & PDC_INT_SHORT)
                *o_num = isu ? (int) v.us : (int) v.s;
            else
                *o_num = isu ? (int) v.ui : v.i;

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

const char *pdc_get_keyword(int keycode, const pdc_keyconn *keyconn)
{
    for (int i = 0; keyconn[i].word != NULL; i++)
        if (keyconn[i].code == keycode)
            return keyconn[i].word;
    return NULL;
}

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
/* copies                                                                   */
/* ======================================================================== */

char *pdc_strdup_padded(pdc_core *pdc, const char *text, size_t len,
                        pdc_bool temp, const char *fn)
{
    char *buf = temp
        ? (char *) pdc_malloc_tmp(pdc, len + PDC_TEXT_PAD, fn, NULL, NULL)
        : (char *) pdc_malloc(pdc, len + PDC_TEXT_PAD, fn);
    if (buf == NULL)
        return NULL;
    if (len != 0)
        memcpy(buf, text, len);
    memset(buf + len, 0, PDC_TEXT_PAD);
    return buf;
}

char *pdc_strdup_ext(pdc_core *pdc, const char *text, int flags,
                     const char *fn)
{
    if (text == NULL)
        return NULL;

    /* the bytes before the terminating zero (unit) */
    size_t n = pdc_strlen(text);
    size_t s = 0, a = 0;

    if ((flags & PDC_COPY_FIRST256) && n > 256)
        n = 256;
    bool bom = has_utf8_bom(text);
    if ((flags & PDC_COPY_STRIP_MARK) && bom)
        s = 3;
    if ((flags & PDC_COPY_ADD_MARK) && !bom)
        a = 3;
    if (s > n)
        s = n;

    /* the copy: mark, text, and the zero bytes that end any 8-bit or
     * UTF-16 text (a UTF-16 text keeps its zero unit) */
    size_t body = a + n - s;
    char *buf = (flags & PDC_COPY_TEMP_MEMORY)
        ? (char *) pdc_malloc_tmp(pdc, body + PDC_TEXT_PAD, fn, NULL, NULL)
        : (char *) pdc_malloc(pdc, body + PDC_TEXT_PAD, fn);
    if (buf == NULL)
        return NULL;

    if (a)
        memcpy(buf, utf8_bom, 3);
    memcpy(buf + a, text + s, n - s);
    memset(buf + body, 0, PDC_TEXT_PAD);
    return buf;
}

char *pdc_strdup(pdc_core *pdc, const char *text)
{
    return pdc_strdup_ext(pdc, text, 0, "pdc_strdup");
}

char *pdc_strdup2(pdc_core *pdc, const char *text, size_t len)
{
    if (text == NULL)
        return NULL;
    return pdc_strdup_padded(pdc, text, len, pdc_false, "pdc_strdup2");
}

char *pdc_strdup_tmp(pdc_core *pdc, const char *text)
{
    return pdc_strdup_ext(pdc, text, PDC_COPY_TEMP_MEMORY, "pdc_strdup_tmp");
}

char *pdc_strdup_withbom(pdc_core *pdc, const char *text)
{
    return pdc_strdup_ext(pdc, text, PDC_COPY_ADD_MARK, "pdc_strdup_withbom");
}

const char *pdc_utf8strprint(pdc_core *pdc, const char *str)
{
    return pdc_strdup_ext(pdc, str,
                          PDC_COPY_TEMP_MEMORY | PDC_COPY_STRIP_MARK |
                              PDC_COPY_FIRST256,
                          "pdc_utf8strprint");
}

char *pdc_strdup_convert(pdc_core *pdc, pdc_encoding encto,
                         pdc_encoding encfrom, const char *text, int flags,
                         const char *fn)
{
    char *buf = pdc_strdup_ext(pdc, text, flags, fn);

    if (buf == NULL)
        return NULL;

    pdc_encodingvector *evto = pdc_get_encoding_vector(pdc, encto);
    pdc_encodingvector *evfrom = pdc_get_encoding_vector(pdc, encfrom);
    if (evto != NULL && evfrom != NULL) {
        for (pdc_byte *p = (pdc_byte *) buf; *p; p++)
            *p = pdc_transform_bytecode(pdc, evto, evfrom, *p);
    }
    return buf;
}

int pdc_convert_pascal_str(const char *pstr, char *cstr)
{
    int n = (unsigned char) pstr[0];

    memcpy(cstr, pstr + 1, (size_t) n);
    cstr[n] = 0;
    return n;
}

/* ======================================================================== */
/* lengths and comparisons                                                  */
/* ======================================================================== */

size_t pdc_wstrlen(const char *str)
{
    size_t i = 0;

    while (str[i] || str[i + 1])
        i += 2;
    return i;
}

size_t pdc_strlen(const char *str)
{
    if (str[0] && has_utf16_bom(str))
        return pdc_wstrlen(str);
    return strlen(str);
}

int pdc_strcmp(const char *s1, const char *s2)
{
    if (s1 == s2)
        return 0;
    if (s1 == NULL)
        return -1;
    if (s2 == NULL)
        return 1;
    return strcmp(s1, s2);
}

int pdc_stricmp(const char *s1, const char *s2)
{
    if (s1 == s2)
        return 0;
    if (s1 == NULL)
        return -1;
    if (s2 == NULL)
        return 1;

    for (;; s1++, s2++) {
        int c1 = pdc_tolower(*s1);
        int c2 = pdc_tolower(*s2);

        if (c1 != c2)
            return c1 - c2;
        if (c1 == 0)
            return 0;
    }
}

int pdc_stricmp_a(const char *s1, const char *s2)
{
    return pdc_stricmp(s1, s2);
}

int pdc_strincmp(const char *s1, const char *s2, int n)
{
    if (s1 == s2)
        return 0;
    if (s1 == NULL)
        return -1;
    if (s2 == NULL)
        return 1;

    for (int i = 0; i < n; i++) {
        int c1 = pdc_tolower(s1[i]);
        int c2 = pdc_tolower(s2[i]);

        if (c1 != c2)
            return c1 - c2;
        if (c1 == 0)
            return 0;
    }
    return 0;
}

int pdc_wstrcmp(const char *s1, const char *s2)
{
    if (s1 == s2)
        return 0;
    if (s1 == NULL)
        return -1;
    if (s2 == NULL)
        return 1;

    size_t l1 = pdc_strlen(s1);
    size_t l2 = pdc_strlen(s2);
    int res = memcmp(s1, s2, l1 < l2 ? l1 : l2);

    if (res != 0)
        return res;
    if (l1 == l2)
        return 0;
    return l1 < l2 ? -1 : 1;
}

/* ======================================================================== */
/* in-place edits                                                           */
/* ======================================================================== */

char *pdc_strtrim(char *str)
{
    size_t i = strlen(str);

    while (i > 0 && pdc_isspace(str[i - 1]))
        i--;
    str[i] = 0;
    return str;
}

char *pdc_str2trim(char *str)
{
    pdc_strtrim(str);

    size_t i = 0;
    while (str[i] && pdc_isspace(str[i]))
        i++;
    if (i > 0)
        memmove(str, str + i, strlen(str + i) + 1);
    return str;
}

char *pdc_strtoupper(char *str)
{
    for (char *p = str; *p; p++)
        *p = (char) pdc_toupper(*p);
    return str;
}

char *pdc_strtolower(char *str)
{
    for (char *p = str; *p; p++)
        *p = (char) pdc_tolower(*p);
    return str;
}

/* ======================================================================== */
/* byte helpers                                                             */
/* ======================================================================== */

void pdc_swap_bytes2(const char *instring, int inlen, char *outstring)
{
    if (instring == NULL)
        return;
    if (outstring == NULL)
        outstring = const_cast<char *>(instring);

    for (int i = 0; i + 1 < inlen; i += 2) {
        char c0 = instring[i];
        char c1 = instring[i + 1];
        outstring[i] = c1;
        outstring[i + 1] = c0;
    }
}

void pdc_swap_bytes4(const char *instring, int inlen, char *outstring)
{
    if (instring == NULL)
        return;
    if (outstring == NULL)
        outstring = const_cast<char *>(instring);

    for (int i = 0; i + 3 < inlen; i += 4) {
        char c0 = instring[i];
        char c1 = instring[i + 1];
        char c2 = instring[i + 2];
        char c3 = instring[i + 3];
        outstring[i] = c3;
        outstring[i + 1] = c2;
        outstring[i + 2] = c1;
        outstring[i + 3] = c0;
    }
}

void pdc_inflate_ascii(const char *instring, int inlen, char *outstring,
                       pdc_text_format textformat)
{
    /* pdc_utf16 is host order, little-endian here */
    bool be = textformat == pdc_utf16be;

    /* backwards, so that outstring may be instring's own (larger) buffer */
    for (int i = inlen - 1; i >= 0; i--) {
        char c = instring[i];
        outstring[2 * i] = be ? 0 : c;
        outstring[2 * i + 1] = be ? c : 0;
    }
}

pdc_ushort pdc_get_string_value(const pdc_byte *str, int i, int charlen)
{
    if (charlen == 1)
        return str[i];
    return (pdc_ushort) ((str[2 * i] << 8) | str[2 * i + 1]);
}

/* ======================================================================== */
/* string lists                                                             */
/* ======================================================================== */

namespace {

/* One pass of the splitter.  With out == NULL it only counts; otherwise it
 * writes the strings into out and their starts into list.  Returns the
 * number of strings; *depth receives the group depth at the end. */
int split_pass(const char *text, const bool *issep, int flags, char *out,
               char **list, int *depth_out)
{
    int count = 0;
    int depth = 0;
    int nbs = 0;            /* backslashes just before the current byte */
    size_t o = 0;
    bool braces = (flags & PDC_SPLIT_ISOPTLIST) != 0;
    bool quotes = !braces && (flags & PDC_SPLIT_ISARGLIST) != 0;
    const char *p = text;

    auto put = [&](char c) {
        if (out)
            out[o] = c;
        o++;
    };
    auto unput = [&]() { o--; };

    /* the text starts with a non-separator: the first string begins here */
    if (list)
        list[0] = out;
    count = 1;
    bool open = true;

    while (*p) {
        unsigned char c = (unsigned char) *p;

        if (depth <= 0 && issep[c]) {
            put(0);
            while (*p && issep[(unsigned char) *p])
                p++;
            nbs = 0;
            open = *p != 0;
            if (open) {
                if (list)
                    list[count] = out + o;
                count++;
            }
            continue;
        }
        p++;

        if (braces) {
            if (c == '\\') {
                nbs++;
                if (nbs % 2 == 0 && depth <= 1)
                    continue;       /* second of a pair stands for one */
                put((char) c);
                continue;
            }
            if (c == '{' || c == '}') {
                if (nbs % 2 == 0) {
                    if (c == '{') {
                        depth++;
                        if (depth != 1)
                            put((char) c);
                    } else {
                        depth--;
                        if (depth != 0)
                            put((char) c);
                    }
                } else {
                    if (depth <= 1)
                        unput();    /* drop the escaping backslash */
                    put((char) c);
                }
                nbs = 0;
                continue;
            }
        } else if (quotes) {
            if (c == '\\') {
                nbs++;
                if (nbs % 2 == 0)
                    continue;
                put((char) c);
                continue;
            }
            if (c == '"') {
                if (nbs % 2 == 0) {
                    depth = depth ? 0 : 1;
                } else {
                    unput();
                    put((char) c);
                }
                nbs = 0;
                continue;
            }
        }
        nbs = 0;
        put((char) c);
    }

    /* the end of the text ends the last string, unless a separator run
     * at the end already did */
    if (open)
        put(0);

    *depth_out = depth;
    return count;
}

} // namespace

int pdc_split_stringlist(pdc_core *pdc, const char *text,
                         const char *i_separstr, int flags,
                         char ***stringlist)
{
    static const char fn[] = "pdc_split_stringlist";
    const char *separstr = i_separstr ? i_separstr : PDC_SPLIT_SEPARATORS;
    bool issep[256];

    if (stringlist)
        *stringlist = NULL;
    if (text == NULL)
        return 0;

    memset(issep, 0, sizeof issep);
    for (const char *s = separstr; *s; s++)
        issep[(unsigned char) *s] = true;

    const char *p = text;
    while (*p && issep[(unsigned char) *p])
        p++;
    if (!*p)
        return 0;
    if (has_utf8_bom(p)) {
        p += 3;
        while (*p && issep[(unsigned char) *p])
            p++;
        if (!*p)
            return 0;
    }

    int depth = 0;
    int count = split_pass(p, issep, flags, NULL, NULL, &depth);

    if (stringlist) {
        size_t len = strlen(p);
        char **list = (char **) pdc_malloc(
            pdc, (size_t) (count + 1) * sizeof(char *), fn);
        char *buf = NULL;

        if (list == NULL)
            return 0;
        if (pdc_try(pdc, [&] {
                buf = (char *) pdc_calloc(pdc, len + PDC_TEXT_PAD, fn);
            }))
        {
            pdc_free(pdc, list);
            pdc_rethrow(pdc);
            return 0;
        }
        if (buf == NULL) {
            pdc_free(pdc, list);
            return 0;
        }
        split_pass(p, issep, flags, buf, list, &depth);
        list[count] = NULL;
        *stringlist = list;
    }
    return depth != 0 ? -count : count;
}

void pdc_cleanup_stringlist(pdc_core *pdc, char **stringlist)
{
    if (stringlist == NULL)
        return;
    if (stringlist[0] != NULL)
        pdc_free(pdc, stringlist[0]);
    pdc_free(pdc, stringlist);
}

/* ======================================================================== */
/* backslash escapes                                                        */
/* ======================================================================== */

int pdc_subst_backslash(pdc_core *pdc, pdc_byte *str, int len,
                        pdc_encodingvector *ev, pdc_text_format textformat,
                        pdc_bool verbose)
{
    bool wide = textformat == pdc_utf16;
    int n = wide ? len / 2 : len;
    int esc = '\\';

    if (ev != NULL) {
        int code = pdc_get_encoding_bytecode(pdc, ev, 0x5C);
        if (code >= 0)
            esc = code;
    }

    auto unit = [&](int i) -> int {
        return wide ? (str[2 * i] << 8) | str[2 * i + 1] : str[i];
    };

    /* First pass checks every escape, second pass rewrites: a bad escape
     * leaves the text untouched. */
    for (int pass = 0; pass < 2; pass++) {
        int j = 0;

        for (int i = 0; i < n; i++) {
            int u = unit(i);
            char parm[16];
            int errnum = 0;

            if (u == esc) {
                i++;
                if (i >= n) {
                    errnum = 1574;
                    strcpy(parm, "\\");
                } else {
                    int v = unit(i);

                    if (v > 0xFF) {
                        errnum = 1576;
                        snprintf(parm, sizeof parm, "%04X", (unsigned) v);
                    } else if (v == 'x') {
                        int k = 0;
                        char digits[3];

                        while (k < 2 && i + 1 + k < n) {
                            int d = unit(i + 1 + k);
                            digits[k] = (char) (d > 0xFF ? '?' : d);
                            k++;
                        }
                        digits[k] = 0;
                        pdc_ushort val = 0;
                        if (k == 2 && pdc_isxdigit(digits[0]) &&
                            pdc_isxdigit(digits[1]) &&
                            pdc_str2integer(digits, 0x15, &val)) {
                            u = val;
                            i += 2;
                        } else {
                            errnum = 1574;
                            snprintf(parm, sizeof parm, "\\x%s", digits);
                        }
                    } else {
                        char one[2] = {(char) v, 0};
                        int code = v ? pdc_get_keycode(one,
                                                       pdc_ascii_escape_keylist)
                                     : pdc_code_notfound;

                        if (code != pdc_code_notfound) {
                            u = code;
                        } else {
                            int k = 0;
                            char digits[4];

                            while (k < 3 && i + k < n) {
                                int d = unit(i + k);
                                digits[k] = (char) (d > 0xFF ? '?' : d);
                                k++;
                            }
                            digits[k] = 0;
                            pdc_ushort val = 0;
                            if (k == 3 && pdc_isoct(digits[0]) &&
                                pdc_isoct(digits[1]) && pdc_isoct(digits[2]) &&
                                pdc_str2integer(digits, 0x45, &val) &&
                                (wide || val <= 0xFF)) {
                                u = val;
                                i += 2;
                            } else {
                                errnum = 1574;
                                snprintf(parm, sizeof parm, "\\%s", digits);
                            }
                        }
                    }
                }
                if (errnum) {
                    pdc_set_errmsg(pdc, errnum, parm, NULL, NULL, NULL);
                    if (verbose)
                        pdc_error(pdc, -1, NULL, NULL, NULL, NULL);
                    return -1;
                }
            }

            if (pass == 1) {
                if (wide) {
                    str[2 * j] = (pdc_byte) (u >> 8);
                    str[2 * j + 1] = (pdc_byte) u;
                } else {
                    str[j] = (pdc_byte) u;
                }
            }
            j++;
        }

        if (pass == 1) {
            if (wide) {
                str[2 * j] = 0;
                str[2 * j + 1] = 0;
                return 2 * j;
            }
            str[j] = 0;
            return j;
        }
    }
    return -1;  /* not reached */
}

/* ======================================================================== */
/* number parsers                                                           */
/* ======================================================================== */

pdc_bool pdc_str2double(const char *string, double *o_dz)
{
    const char *p = string;
    double sign = 1.0;
    double mant = 0.0;
    int ndigits = 0;

    *o_dz = 0.0;

    if (*p == '-') {
        sign = -1.0;
        p++;
    } else if (*p == '+') {
        p++;
    }
    if (!*p)
        return pdc_false;

    while (pdc_isdigit(*p)) {
        mant = mant * 10.0 + (*p - '0');
        ndigits++;
        p++;
    }

    if (*p == '.' || *p == ',') {
        p++;
        if (!pdc_isdigit(*p))
            return pdc_false;

        double frac = 0.0;
        int nfrac = 0;
        while (pdc_isdigit(*p)) {
            /* digits beyond the 20th do not change a double */
            if (nfrac < 20) {
                frac = frac * 10.0 + (*p - '0');
                nfrac++;
            }
            ndigits++;
            p++;
        }
        mant += frac / std::pow(10.0, nfrac);
    }

    if (*p == 'e' || *p == 'E') {
        p++;
        if (ndigits == 0)
            return pdc_false;

        if (!*p) {
            mant *= 10.0;
        } else {
            double esign = 1.0;
            long expo = 0;

            if (*p == '-' || *p == '+') {
                if (*p == '-')
                    esign = -1.0;
                p++;
                if (!pdc_isdigit(*p))
                    return pdc_false;
            }
            while (pdc_isdigit(*p)) {
                if (expo < 100000)
                    expo = expo * 10 + (*p - '0');
                p++;
            }
            if (*p)
                return pdc_false;
            if (std::fabs(std::log10(mant) + (double) expo) > 300.0)
                return pdc_false;
            mant *= std::pow(10.0, esign * (double) expo);
        }
    }

    if (*p)
        return pdc_false;

    double val = sign * mant;
    if (!std::isfinite(val))
        return pdc_false;
    *o_dz = val;
    return pdc_true;
}

pdc_bool pdc_str2integer(const char *string, int flags, void *o_iz)
{
    const char *p = string;
    bool isu = (flags & PDC_INT_UNSIGNED) != 0;
    int size = (flags & PDC_INT_CHAR) ? 1 : (flags & PDC_INT_SHORT) ? 2 : 4;
    bool neg = false;
    bool hex = (flags & PDC_INT_HEXADEC) != 0;
    bool angle = false;
    uint64_t v = 0;
    int ndigits = 0;
    const uint64_t cap = (uint64_t) 1 << 40;   /* beyond every range */

    memset(o_iz, 0, (size_t) size);

    if (*p == '-') {
        if (isu)
            return pdc_false;
        neg = true;
        p++;
    } else if (*p == '+') {
        p++;
    }
    if (!*p)
        return pdc_false;

    if (!(flags & PDC_INT_DEC)) {
        bool prefix = true;

        if (*p == '<') {
            angle = true;
            p++;
        } else if (*p == 'x' || *p == 'X') {
            p++;
        } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            p += 2;
        } else {
            prefix = false;
        }
        if (prefix) {
            if (!*p)
                return pdc_false;
            hex = true;
        }
    }

    if (hex) {
        while (pdc_isxdigit(*p)) {
            int c = (unsigned char) *p;
            int d = pdc_isdigit(c) ? c - '0' : pdc_tolower(c) - 'a' + 10;
            if (v < cap)
                v = v * 16 + (uint64_t) d;
            ndigits++;
            p++;
        }
        if (angle) {
            if (*p != '>')
                return pdc_false;
            p++;
        }
    } else if (flags & PDC_INT_OCTAL) {
        while (pdc_isoct(*p)) {
            if (v < cap)
                v = v * 8 + (uint64_t) (*p - '0');
            ndigits++;
            p++;
        }
    } else {
        while (pdc_isdigit(*p)) {
            if (v < cap)
                v = v * 10 + (uint64_t) (*p - '0');
            ndigits++;
            p++;
        }
    }

    if (*p || ndigits == 0)
        return pdc_false;

    int64_t val = neg ? -(int64_t) v : (int64_t) v;
    int64_t lo, hi;
    if (isu) {
        lo = 0;
        hi = size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0xFFFFFFFFLL;
    } else {
        lo = size == 1 ? -128 : size == 2 ? -32768 : -2147483648LL;
        hi = size == 1 ? 127 : size == 2 ? 32767 : 2147483647LL;
    }
    if (val < lo || val > hi)
        return pdc_false;

    if (size == 1) {
        unsigned char b = (unsigned char) (val & 0xFF);
        memcpy(o_iz, &b, 1);
    } else if (size == 2) {
        pdc_ushort s = (pdc_ushort) (val & 0xFFFF);
        memcpy(o_iz, &s, 2);
    } else {
        pdc_uint32 w = (pdc_uint32) (val & 0xFFFFFFFF);
        memcpy(o_iz, &w, 4);
    }
    return pdc_true;
}

pdc_bool pdc_str2integer_ext(pdc_core *pdc, const char *string, int len,
                             int dupflags, int flags, void *o_iz)
{
    char *copy = pdc_strdup_ext(pdc, string, dupflags, "pdc_str2integer_ext");

    if (copy == NULL) {
        int size = (flags & PDC_INT_CHAR) ? 1 : (flags & PDC_INT_SHORT) ? 2 : 4;
        memset(o_iz, 0, (size_t) size);
        return pdc_false;
    }
    if (len >= 0 && (size_t) len < strlen(copy))
        copy[len] = 0;

    pdc_bool ok = pdc_str2integer(copy, flags, o_iz);

    if (dupflags & PDC_COPY_TEMP_MEMORY)
        pdc_free_tmp(pdc, copy);
    else
        pdc_free(pdc, copy);
    return ok;
}

/* ======================================================================== */
/* log rendering                                                            */
/* ======================================================================== */

pdc_bool pdc_logg_isprint(int c)
{
    if (c < 32)
        return pdc_false;
    if (c >= 127 && c <= 159)
        return pdc_false;
    return pdc_true;
}

const char *pdc_strprint(pdc_core *pdc, const char *str, int leni,
                         int maxchar, pdc_strform_kind strform)
{
    static const char fn[] = "pdc_strprint";
    static const char hexdig[] = "0123456789ABCDEF";

    size_t len = 0;
    if (str != NULL)
        len = leni > 0 ? (size_t) leni : strlen(str);
    if (len == 0) {
        char *empty = (char *) pdc_malloc_tmp(pdc, 1, fn, NULL, NULL);
        if (empty)
            *empty = 0;
        return empty;
    }

    char *buf = (char *) pdc_malloc_tmp(pdc, 6 * (len + 4), fn, NULL, NULL);
    if (buf == NULL)
        return NULL;
    char *o = buf;

    auto put_octal = [&](unsigned c) {
        *o++ = '\\';
        *o++ = (char) ('0' + ((c >> 6) & 7));
        *o++ = (char) ('0' + ((c >> 3) & 7));
        *o++ = (char) ('0' + (c & 7));
    };
    auto put_hexa = [&](unsigned c) {
        *o++ = '\\';
        *o++ = 'x';
        *o++ = hexdig[(c >> 4) & 0xF];
        *o++ = hexdig[c & 0xF];
    };
    auto put_java = [&](unsigned u) {
        *o++ = '\\';
        *o++ = 'u';
        *o++ = hexdig[(u >> 12) & 0xF];
        *o++ = hexdig[(u >> 8) & 0xF];
        *o++ = hexdig[(u >> 4) & 0xF];
        *o++ = hexdig[u & 0xF];
    };

    if (strform == strform_java && leni > 0 && leni % 2 == 0) {
        size_t nunits = len / 2;
        size_t limit = nunits;
        if (maxchar > 0 && (size_t) (maxchar / 2) < nunits)
            limit = (size_t) (maxchar / 2);

        for (size_t i = 0; i < limit; i++) {
            pdc_ushort u;
            memcpy(&u, str + 2 * i, 2);
            put_java(u);
        }
        if (limit < nunits)
            for (int k = 0; k < 3; k++)
                put_java('.');
    } else {
        if (strform == strform_java)
            strform = strform_readable;

        size_t limit = len;
        if (maxchar > 0 && (size_t) maxchar < len)
            limit = (size_t) maxchar;

        for (size_t i = 0; i < limit; i++) {
            unsigned c = (unsigned char) str[i];

            switch (strform) {
            case strform_octal:
                put_octal(c);
                break;
            case strform_hexa:
                put_hexa(c);
                break;
            default:
                if (strform == strform_readable0 && c == 0)
                    c = ' ';
                if (!pdc_logg_isprint((int) c)) {
                    put_octal(c);
                } else {
                    if (c == '"')
                        *o++ = '\\';
                    *o++ = (char) c;
                }
                break;
            }
        }
        if (limit < len) {
            for (int k = 0; k < 3; k++) {
                if (strform == strform_octal)
                    put_octal('.');
                else if (strform == strform_hexa)
                    put_hexa('.');
                else
                    *o++ = '.';
            }
        }
    }
    *o = 0;
    return buf;
}

/* ======================================================================== */
/* variable substitution                                                    */
/* ======================================================================== */

char *pdc_substitute_variables(pdc_core *pdc, const char *string, char vchar,
                               const char *delimiters, const char **varslist,
                               const char **valslist, int nvars, int *errind)
{
    static const char fn[] = "pdc_substitute_variables";
    /* deepest nesting of values inside values; a value that refers to
     * itself would otherwise never finish */
    enum { MAX_NESTING = 64 };

    errind[0] = -1;
    errind[1] = 0;
    if (string == NULL)
        return NULL;

    size_t len = strlen(string);
    size_t cap = len + 1;
    char *buf = (char *) pdc_malloc(pdc, cap, fn);
    if (buf == NULL)
        return NULL;
    memcpy(buf, string, len + 1);

    size_t ends[MAX_NESTING];   /* ends of the values being scanned */
    int depth = 0;

    auto is_delim = [&](char c) {
        return c != 0 && delimiters != NULL && strchr(delimiters, c) != NULL;
    };

    size_t i = 0;
    while (i < len) {
        while (depth > 0 && ends[depth - 1] <= i)
            depth--;

        if (buf[i] != vchar) {
            i++;
            continue;
        }
        if (i + 1 < len && buf[i + 1] == vchar) {
            memmove(buf + i, buf + i + 1, len - i);   /* with the zero */
            len--;
            i++;
            continue;
        }

        size_t j = i + 1;
        while (j < len && buf[j] != vchar && !is_delim(buf[j]))
            j++;
        size_t namelen = j - i - 1;

        int k;
        for (k = 0; k < nvars; k++)
            if (strlen(varslist[k]) == namelen &&
                memcmp(varslist[k], buf + i + 1, namelen) == 0)
                break;

        if (k == nvars || depth == MAX_NESTING) {
            errind[0] = (int) i;
            errind[1] = (int) namelen + 1;
            break;
        }

        size_t vlen = strlen(valslist[k]);
        size_t rlen = namelen + 1;
        size_t newlen = len - rlen + vlen;

        if (newlen + 1 > cap) {
            size_t ncap = cap * 2 > newlen + 1 ? cap * 2 : newlen + 1;
            char *nbuf = NULL;
            if (pdc_try(pdc, [&] {
                    nbuf = (char *) pdc_realloc(pdc, buf, ncap, fn); })) {
                pdc_free(pdc, buf);
                pdc_rethrow(pdc);
                return NULL;
            }
            if (nbuf == NULL) {
                pdc_free(pdc, buf);
                return NULL;
            }
            buf = nbuf;
            cap = ncap;
        }
        memmove(buf + i + vlen, buf + i + rlen, len - (i + rlen) + 1);
        memcpy(buf + i, valslist[k], vlen);
        len = newlen;

        for (int d = 0; d < depth; d++)
            ends[d] = ends[d] + vlen - rlen;
        ends[depth++] = i + vlen;
        /* scanning resumes at the start of the inserted value */
    }
    return buf;
}

/* ======================================================================== */
/* value checks                                                             */
/* ======================================================================== */

void pdc_check_number_limits(pdc_core *pdc, const char *paramname, double dz,
                             double dmin, double dmax)
{
    if (!std::isfinite(dz)) {
        pdc_error(pdc, 1111, paramname, NULL, NULL, NULL);
    } else if (dz < dmin) {
        pdc_error(pdc, 1107, paramname, pdc_errprintf(pdc, "%f", dz),
                  pdc_errprintf(pdc, "%f", dmin), NULL);
    } else if (dz > dmax) {
        pdc_error(pdc, 1109, paramname, pdc_errprintf(pdc, "%f", dz),
                  pdc_errprintf(pdc, "%f", dmax), NULL);
    }
}

void pdc_check_number(pdc_core *pdc, const char *paramname, double dz)
{
    pdc_check_number_limits(pdc, paramname, dz, -1e18, 1e18);
}

void pdc_check_number_zero(pdc_core *pdc, const char *paramname, double dz)
{
    pdc_check_number_limits(pdc, paramname, dz, -1e18, 1e18);
    if (std::isfinite(dz) && std::fabs(dz) < 1e-6)
        pdc_error(pdc, 1101, paramname, pdc_errprintf(pdc, "%f", dz), NULL,
                  NULL);
}

int pdc_check_text_length(pdc_core *pdc, const char **text, int len,
                          int maxlen)
{
    long long n = len;

    if (*text == NULL) {
        *text = "";
        n = 0;
    } else if (len == 0) {
        n = (long long) strlen(*text);
    }
    if (n < 0 || n > maxlen) {
        pdc_error(pdc, 1117, pdc_errprintf(pdc, "%lld", n),
                  pdc_errprintf(pdc, "%d", maxlen), NULL, NULL);
        return -1;
    }
    return (int) n;
}

/* ======================================================================== */
/* raisers                                                                  */
/* ======================================================================== */

void pdc_set_unsupp_error(pdc_core *pdc, int err_config, int err_vosk,
                          pdc_bool warning)
{
    (void) err_config;     /* message of other configurations, never used */

    if (warning)
        pdc_warning(pdc, err_vosk, NULL, NULL, NULL, NULL);
    else
        pdc_error(pdc, err_vosk, NULL, NULL, NULL, NULL);
}

void pdc_ascii_error(pdc_core *pdc, int errnum, int flags, const char *parm1,
                     const char *parm2, const char *parm3, const char *parm4)
{
    if (flags & 1)
        parm1 = pdc_errprintf(pdc, "%a", parm1);
    if (flags & 2)
        parm2 = pdc_errprintf(pdc, "%a", parm2);
    if (flags & 4)
        parm3 = pdc_errprintf(pdc, "%a", parm3);
    if (flags & 8)
        parm4 = pdc_errprintf(pdc, "%a", parm4);
    pdc_error(pdc, errnum, parm1, parm2, parm3, parm4);
}

/* ======================================================================== */
/* time                                                                     */
/* ======================================================================== */

void pdc_localtime(pdc_time *t)
{
    time_t now = time(NULL);
    struct tm tm;

    localtime_r(&now, &tm);
    t->second = tm.tm_sec;
    t->minute = tm.tm_min;
    t->hour = tm.tm_hour;
    t->mday = tm.tm_mday;
    t->wday = tm.tm_wday;
    t->month = tm.tm_mon;
    t->year = tm.tm_year;
}

void pdc_get_timestr(char *str, pdc_bool ktoascii)
{
    (void) ktoascii;       /* the date is ASCII already on this platform */

    time_t now = time(NULL);
    struct tm tm;

    gmtime_r(&now, &tm);
    time_t g = mktime(&tm);

    localtime_r(&now, &tm);
    tm.tm_isdst = 0;
    time_t l = mktime(&tm);

    int offset = (int) std::lround(difftime(l, g) / 60.0);

    localtime_r(&now, &tm);
    /* formatted with room to spare, then cut to the caller's 24 bytes */
    char tmp[96];
    if (offset == 0) {
        snprintf(tmp, sizeof tmp, "D:%04d%02d%02d%02d%02d%02dZ",
                 tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                 tm.tm_min, tm.tm_sec);
    } else {
        int a = offset < 0 ? -offset : offset;
        snprintf(tmp, sizeof tmp, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'",
                 tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                 tm.tm_min, tm.tm_sec, offset > 0 ? '+' : '-', a / 60,
                 a % 60);
    }
    size_t n = strlen(tmp);
    if (n > 23)
        n = 23;
    memcpy(str, tmp, n);
    str[n] = 0;
}

/* ======================================================================== */
/* environment                                                              */
/* ======================================================================== */

const char *pdc_getenv(pdc_core *pdc, const char *envname)
{
    const char *value = getenv(envname);

    if (value != NULL)
        pdc_logg_cond(pdc, 1, trc_filesearch,
                      "\tEnvironment variable \"%s=%s\"\n", envname, value);
    return value;
}

const char *pdc_getenv_filename(pdc_core *pdc, const char *envname)
{
    const char *value = pdc_getenv(pdc, envname);

    if (value != NULL && *value)
        return pdc_strdup_ext(pdc, value, PDC_COPY_TEMP_MEMORY,
                              "pdc_getenv_filename");
    return value;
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

pdc_bool pdc_check_lang_code(pdc_core *pdc, const char *lang_code)
{
    if (lang_code == NULL || *lang_code == 0)
        return pdc_false;
    if (lang_code[0] == 'i' || lang_code[0] == 'x')
        return pdc_true;

    char *code = pdc_strdup_ext(pdc, lang_code, 0, "pdc_check_lang_code");
    if (code == NULL)
        return pdc_false;
    pdc_strtolower(code);

    pdc_bool valid = strstr(lang_codes_ISO639, code) != NULL;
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

/* ======================================================================== */
/* bit arrays                                                               */
/* ======================================================================== */

void pdc_setbit(char *bitarr, int bit)
{
    bitarr[bit / 8] = (char) (bitarr[bit / 8] | (1 << (bit % 8)));
}

void pdc_setbit_l2r(char *bitarr, int bit)
{
    bitarr[bit / 8] = (char) (bitarr[bit / 8] | (0x80 >> (bit % 8)));
}

pdc_bool pdc_getbit(const char *bitarr, int bit)
{
    return (unsigned char) bitarr[bit / 8] & (1 << (bit % 8));
}

void pdc_setbit_text(char *bitarr, const pdc_byte *text, int len, int nbits,
                     int size)
{
    if (size < 1)
        return;
    for (int i = 0; i + size <= len; i += size) {
        int code;

        if (size == 1) {
            code = text[i];
        } else {
            pdc_ushort u;
            memcpy(&u, text + i, 2);
            code = u;
        }
        if (code < nbits)
            pdc_setbit(bitarr, code);
    }
}

/* ======================================================================== */
/* integer readers                                                          */
/* ======================================================================== */

pdc_short pdc_get_le_short(const pdc_byte *data)
{
    return (pdc_short) pdc_get_le_ushort(data);
}

pdc_ushort pdc_get_le_ushort(const pdc_byte *data)
{
    return (pdc_ushort) (data[0] | (data[1] << 8));
}

pdc_uint32 pdc_get_le_ulong3(const pdc_byte *data)
{
    return (pdc_uint32) data[0] | ((pdc_uint32) data[1] << 8) |
           ((pdc_uint32) data[2] << 16);
}

pdc_sint32 pdc_get_le_long(const pdc_byte *data)
{
    return (pdc_sint32) pdc_get_le_ulong(data);
}

pdc_uint32 pdc_get_le_ulong(const pdc_byte *data)
{
    return (pdc_uint32) data[0] | ((pdc_uint32) data[1] << 8) |
           ((pdc_uint32) data[2] << 16) | ((pdc_uint32) data[3] << 24);
}

pdc_short pdc_get_be_short(const pdc_byte *data)
{
    return (pdc_short) pdc_get_be_ushort(data);
}

pdc_ushort pdc_get_be_ushort(const pdc_byte *data)
{
    return (pdc_ushort) ((data[0] << 8) | data[1]);
}

pdc_uint32 pdc_get_be_ulong3(const pdc_byte *data)
{
    return ((pdc_uint32) data[0] << 16) | ((pdc_uint32) data[1] << 8) |
           (pdc_uint32) data[2];
}

pdc_sint32 pdc_get_be_long(const pdc_byte *data)
{
    return (pdc_sint32) pdc_get_be_ulong(data);
}

pdc_uint32 pdc_get_be_ulong(const pdc_byte *data)
{
    return ((pdc_uint32) data[0] << 24) | ((pdc_uint32) data[1] << 16) |
           ((pdc_uint32) data[2] << 8) | (pdc_uint32) data[3];
}
