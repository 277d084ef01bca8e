/* C strings: copies, lengths and comparisons, in-place edits, byte helpers,
 * string lists and backslash escapes. */
#include "pc_util.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc_logging.h"

namespace {

// Works on C strings at byte level: copying, measuring, comparing, editing in place, splitting
// into lists and resolving backslash escapes. A text is either bytes ended by a zero byte or
// UTF-16 known by its byte order mark and ended by a zero unit; pdc_strlen() tells them apart, and
// the copies and pdc_wstrcmp() build on its answer. Copies end in PDC_TEXT_PAD zero bytes and lie
// in temporary memory or belong to the caller. Splitting and escape substitution each run one scan
// twice, first to count or check and then to write. Nothing is remembered between calls.
const unsigned char utf8_bom[3] = {0xEF, 0xBB, 0xBF};

inline bool has_utf8_bom(const char *s)
{
    // The tests run in order and stop at the first mismatch, so a text shorter than three bytes is
    // not read past its terminating zero.
    return (unsigned char) s[0] == utf8_bom[0] &&
           (unsigned char) s[1] == utf8_bom[1] &&
           (unsigned char) s[2] == utf8_bom[2];
}

// Reads two bytes unconditionally, so the caller first makes sure that the text is not empty.
inline bool has_utf16_bom(const char *s)
{
    unsigned char c0 = (unsigned char) s[0];
    unsigned char c1 = (unsigned char) s[1];
    return (c0 == 0xFE && c1 == 0xFF) || (c0 == 0xFF && c1 == 0xFE);
}

} // namespace

/* ======================================================================== */
/* copies                                                                   */
/* ======================================================================== */

char *pdc_strdup_padded(pdc_core *pdc, const char *text, size_t len,
                        pdc_bool temp, const char *fn)
{
    // The length is the caller's and is not measured here, so zero bytes inside the text are
    // copied too. A NULL text is acceptable only with length 0, where the copy is skipped.
    char *buf = temp
        ? (char *) pdc_malloc_tmp(pdc, len + PDC_TEXT_PAD, fn, NULL, NULL)
        : (char *) pdc_malloc(pdc, len + PDC_TEXT_PAD, fn);
    if (len != 0)
        memcpy(buf, text, len);
    memset(buf + len, 0, PDC_TEXT_PAD);
    return buf;
}

// A NULL text gives NULL. The flags choose temporary or owned memory, a cut at 256 bytes, and
// whether a UTF-8 mark is dropped or put in front.
char *pdc_strdup_ext(pdc_core *pdc, const char *text, int flags,
                     const char *fn)
{
    if (text == NULL)
        return NULL;

    /* the bytes before the terminating zero (unit) */
    size_t n = pdc_strlen(text);
    size_t s = 0, a = 0;

    // The cut comes before the mark is stripped, so the mark counts towards the 256: a marked text
    // of 300 bytes gives n = 256 and s = 3, a copy of 253 bytes.
    if ((flags & PDC_COPY_FIRST256) && n > 256)
        n = 256;
    bool bom = has_utf8_bom(text);
    if ((flags & PDC_COPY_STRIP_MARK) && bom)
        s = 3;
    if ((flags & PDC_COPY_ADD_MARK) && !bom)
        a = 3;
    // Keeps n - s from wrapping around, as both are unsigned.
    if (s > n)
        s = n;

    /* the copy: mark, text, and the zero bytes that end any 8-bit or
     * UTF-16 text (a UTF-16 text keeps its zero unit) */
    size_t body = a + n - s;
    char *buf = (flags & PDC_COPY_TEMP_MEMORY)
        ? (char *) pdc_malloc_tmp(pdc, body + PDC_TEXT_PAD, fn, NULL, NULL)
        : (char *) pdc_malloc(pdc, body + PDC_TEXT_PAD, fn);

    if (a)
        memcpy(buf, utf8_bom, 3);
    memcpy(buf + a, text + s, n - s);
    memset(buf + body, 0, PDC_TEXT_PAD);
    return buf;
}

// The copy is ordinary memory, to be released with pdc_free().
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

// Recodes a fresh copy byte by byte in place and leaves text unchanged. If either encoding has no
// vector, the copy is returned as it is.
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

// The first byte holds the length, 0 to 255, so cstr needs room for up to 256 bytes with the added
// zero. The two buffers must not overlap.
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
    // Moving two bytes at a time keeps a zero pair that straddles two units from ending the text:
    // FE FF 01 00 00 41 00 00 gives 6, although bytes 3 and 4 are both zero. The result counts
    // bytes, mark included.
    size_t i = 0;

    while (str[i] || str[i + 1])
        i += 2;
    return i;
}

size_t pdc_strlen(const char *str)
{
    // The test of the first byte keeps the mark check from reading beyond an empty string.
    if (str[0] && has_utf16_bom(str))
        return pdc_wstrlen(str);
    return strlen(str);
}

// Two NULL pointers are equal, and NULL sorts before every string, even an empty one. The other
// comparisons here keep the same order.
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
        // Both bytes are equal at this point, so one zero means that both strings have ended.
        if (c1 == 0)
            return 0;
    }
}

int pdc_stricmp_a(const char *s1, const char *s2)
{
    return pdc_stricmp(s1, s2);
}

// Compares at most n bytes and stops earlier at a common end. The NULL rules apply before n is
// looked at; two different non-NULL strings with n = 0 are equal.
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

// Orders by bytes over the common length, then puts the shorter text first: "ab" against "abc"
// gives -1. Because the lengths come from pdc_strlen(), marked UTF-16 texts are compared beyond
// their zero bytes.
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

// Trims the end first, so a text of nothing but white space is already empty when the front is
// scanned.
char *pdc_str2trim(char *str)
{
    pdc_strtrim(str);

    size_t i = 0;
    while (str[i] && pdc_isspace(str[i]))
        i++;
    // The rest is moved to the front instead of returning a later address, so str remains the
    // pointer the caller can free. The ranges may overlap, hence memmove, and the extra byte
    // carries the terminator.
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

    // Both bytes are read before either is written, which makes swapping in place possible. With
    // an odd length, such as 5, two pairs are swapped and the last byte is not written.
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

    // Each group is read whole before it is written back reversed, 01 02 03 04 becoming 04 03 02
    // 01, so input and output may be the same buffer. One to three bytes left at the end are not
    // written.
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
        // The byte must be fetched before the writes, since for i = 0 they hit its own place. For
        // larger i they land at 2 * i and above, where the input has already been used. "AB"
        // becomes 41 00 42 00, or 00 41 00 42 for pdc_utf16be; no terminator is added.
        char c = instring[i];
        outstring[2 * i] = be ? 0 : c;
        outstring[2 * i + 1] = be ? c : 0;
    }
}

// The index counts characters, not bytes. Any charlen other than 1 is read as two bytes, high byte
// first: 20 AC gives 0x20AC.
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
    // Option list rules win when both flags are set; with neither, braces, quotes and backslashes
    // are ordinary bytes.
    bool braces = (flags & PDC_SPLIT_ISOPTLIST) != 0;
    bool quotes = !braces && (flags & PDC_SPLIT_ISARGLIST) != 0;
    const char *p = text;

    // The position advances in the counting pass as well, so both passes take identical steps.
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

        // Separators split only outside groups; within a brace group or quotes they are text. A
        // whole run ends one string, and a run at the end of the text starts no new one.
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
                // At depth 0 or 1 a pair of backslashes shrinks to one. Deeper down both are kept,
                // so that the inner list still has its escapes when it is split in turn.
                if (nbs % 2 == 0 && depth <= 1)
                    continue;       /* second of a pair stands for one */
                put((char) c);
                continue;
            }
            if (c == '{' || c == '}') {
                // An even number of backslashes leaves the brace its grouping role. Only the
                // outermost pair is dropped: with a space as separator, "{a {b c}} d" gives "a {b
                // c}" and "d".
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
                    // After an odd number the last backslash has already been written, so it is
                    // taken back and the brace stays as text. In nested groups it is kept for the
                    // later split.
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
                    // Quotes do not nest: each unescaped one toggles the depth between 0 and 1 and
                    // is not copied.
                    depth = depth ? 0 : 1;
                } else {
                    unput();
                    put((char) c);
                }
                nbs = 0;
                continue;
            }
        }
        // Any other byte breaks the backslash run, so a backslash before an ordinary character
        // stays in the string.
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

// Returns the number of strings, 0 for a NULL text or one with nothing but separators. With
// stringlist NULL it only counts.
int pdc_split_stringlist(pdc_core *pdc, const char *text,
                         const char *i_separstr, int flags,
                         char ***stringlist)
{
    static const char fn[] = "pdc_split_stringlist";
    const char *separstr = i_separstr ? i_separstr : PDC_SPLIT_SEPARATORS;
    bool issep[256];

    // Cleared first and set only when the list is complete, so the caller sees NULL on every early
    // exit and after a failed allocation.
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
    // Separators are skipped again after the mark, because split_pass() needs a text that starts
    // with a non-separator.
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
        // One extra entry holds the closing NULL.
        char **list = (char **) pdc_malloc(
            pdc, (size_t) (count + 1) * sizeof(char *), fn);
        char *buf = NULL;

        // The list already exists, so the second allocation runs in a protected block and the list
        // is freed before the error is passed on. The text length is enough for the buffer: no
        // input byte adds more than one output byte, and the final zero goes into the padding.
        if (pdc_try(pdc, [&] {
                buf = (char *) pdc_calloc(pdc, len + PDC_TEXT_PAD, fn);
            }))
        {
            pdc_free(pdc, list);
            pdc_rethrow(pdc);
            return 0;
        }
        split_pass(p, issep, flags, buf, list, &depth);
        list[count] = NULL;
        *stringlist = list;
    }
    // A negative count reports a group left open or closed too often: "{a b" as an option list
    // gives -1. The list is filled in all the same and has to be released.
    return depth != 0 ? -count : count;
}

void pdc_cleanup_stringlist(pdc_core *pdc, char **stringlist)
{
    if (stringlist == NULL)
        return;
    // All strings share one buffer that begins at the first entry, so this single call releases
    // them all. The first entry must therefore still be the one pdc_split_stringlist() stored.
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
    // From here on positions count units, two bytes each for pdc_utf16 and one byte for all other
    // formats, while len and the result count bytes.
    bool wide = textformat == pdc_utf16;
    int n = wide ? len / 2 : len;
    int esc = '\\';

    if (ev != NULL) {
        // The escape character is the code the encoding gives to the backslash; a negative answer
        // keeps the ASCII one.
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
        // The write position never overtakes the read position, since an escape takes at least two
        // units and yields one. The second pass thus reads the same input the first one checked.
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

                    // Such a unit cannot be narrowed to the one-byte key looked up below, so it
                    // gets its own error.
                    if (v > 0xFF) {
                        errnum = 1576;
                        snprintf(parm, sizeof parm, "%04X", (unsigned) v);
                    } else if (v == 'x') {
                        int k = 0;
                        char digits[3];

                        // Here i still stands on the x, so the digits start one unit later. A unit
                        // above 0xFF becomes '?', which fails the digit test and shows up in the
                        // message.
                        while (k < 2 && i + 1 + k < n) {
                            int d = unit(i + 1 + k);
                            digits[k] = (char) (d > 0xFF ? '?' : d);
                            k++;
                        }
                        digits[k] = 0;
                        pdc_ushort val = 0;
                        // Exactly two digits are required. For \x41 the index moves past both, and
                        // the loop's own step goes to the next character, so four units become
                        // one.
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
                        // A zero unit would make an empty key, so it is not looked up and fails as
                        // an octal digit instead.
                        int code = v ? pdc_get_keycode(one,
                                                       pdc_ascii_escape_keylist)
                                     : pdc_code_notfound;

                        if (code != pdc_code_notfound) {
                            u = code;
                        } else {
                            int k = 0;
                            char digits[4];

                            // Octal digits have no letter in front, so the first one is at i
                            // itself and only two more are skipped.
                            while (k < 3 && i + k < n) {
                                int d = unit(i + k);
                                digits[k] = (char) (d > 0xFF ? '?' : d);
                                k++;
                            }
                            digits[k] = 0;
                            pdc_ushort val = 0;
                            // Three octal digits reach 0x1FF, more than a byte holds: \400 is 256,
                            // accepted in two-byte text and refused otherwise.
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
                    // The message is set in both cases; verbose decides whether it is also raised
                    // or only signalled by -1.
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

        // The terminator goes behind the last unit written. Without any escape that is directly
        // after the input, so the buffer needs one spare byte, or two for pdc_utf16.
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
