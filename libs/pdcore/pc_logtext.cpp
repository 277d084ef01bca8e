/* Text for logs and messages: the rendering of strings and values, the
 * substitution of variables, and the raisers of common messages. */
#include "pc_util.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc_logging.h"

/* ======================================================================== */
/* log rendering                                                            */
/* ======================================================================== */

pdc_bool pdc_logg_isprint(int c)
{
    // Bytes 0 to 31 and 127 to 159 count as unprintable, and pdc_strprint() writes them as octal
    // escapes; 160 and above pass through unchanged. The argument has to be an unsigned byte
    // value, because a negative char would fall under 32.
    if (c < 32)
        return pdc_false;
    if (c >= 127 && c <= 159)
        return pdc_false;
    return pdc_true;
}

// Renders str into temporary memory in the chosen escape form. A leni of 0 or less means that str
// ends at its zero byte, so text with embedded zeros needs its length. maxchar limits the input
// bytes shown (0 or less: no limit), and a cut is marked by three dots in the same form: with
// strform_hexa and maxchar 2, "ABC" gives \x41\x42\x2E\x2E\x2E.
const char *pdc_strprint(pdc_core *pdc, const char *str, int leni,
                         int maxchar, pdc_strform_kind strform)
{
    static const char fn[] = "pdc_strprint";
    static const char hexdig[] = "0123456789ABCDEF";

    size_t len = 0;
    if (str != NULL)
        len = leni > 0 ? (size_t) leni : strlen(str);
    if (len == 0) {
        // Null and empty input still yield a writable empty string of one byte.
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

    // Only an explicit, even length is read as 16-bit units; otherwise the Java form falls back to
    // the readable one.
    if (strform == strform_java && leni > 0 && leni % 2 == 0) {
        size_t nunits = len / 2;
        size_t limit = nunits;
        // maxchar counts bytes here too: a maxchar of 5 shows two units.
        if (maxchar > 0 && (size_t) (maxchar / 2) < nunits)
            limit = (size_t) (maxchar / 2);

        for (size_t i = 0; i < limit; i++) {
            pdc_ushort u;
            // str need not be aligned for 16-bit reads, hence the copy; the unit is taken in the
            // machine's own byte order.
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
                // Done before the printable test, which would turn the zero byte into \000.
                if (strform == strform_readable0 && c == 0)
                    c = ' ';
                if (!pdc_logg_isprint((int) c)) {
                    put_octal(c);
                } else {
                    // Escaped so that it cannot be taken for the end of a quoted value.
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

    // The values -1 and 0 mean success. After a failure errind holds the offset of the variable
    // and its length including vchar; the offset counts in the returned, partly substituted text,
    // not in the input.
    errind[0] = -1;
    errind[1] = 0;
    if (string == NULL)
        return NULL;

    size_t len = strlen(string);
    size_t cap = len + 1;
    char *buf = (char *) pdc_malloc(pdc, cap, fn);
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
        // A doubled vchar stands for the character itself: with '$', "a$$b" becomes "a$b".
        if (i + 1 < len && buf[i + 1] == vchar) {
            memmove(buf + i, buf + i + 1, len - i);   /* with the zero */
            len--;
            i++;
            continue;
        }

        // The name ends before the next vchar, a delimiter or the end of the text, and that
        // character is not consumed: "$x$y" holds the names x and y.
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
            // No one else owns buf, so the exception is held back until it is freed and then
            // passed on.
            if (pdc_try(pdc, [&] {
                    nbuf = (char *) pdc_realloc(pdc, buf, ncap, fn); })) {
                pdc_free(pdc, buf);
                pdc_rethrow(pdc);
                return NULL;
            }
            buf = nbuf;
            cap = ncap;
        }
        // The tail moves before the value is copied in, and takes its closing zero along. For
        // "$ab;" and the value "wxyz", rlen is 3 and vlen 4, so ";" and the zero move from offset
        // 3 to 4.
        memmove(buf + i + vlen, buf + i + rlen, len - (i + rlen) + 1);
        memcpy(buf + i, valslist[k], vlen);
        len = newlen;

        // The values that enclose this one grow or shrink by the same difference.
        for (int d = 0; d < depth; d++)
            ends[d] = ends[d] + vlen - rlen;
        ends[depth++] = i + vlen;
        /* scanning resumes at the start of the inserted value */
    }
    return buf;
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

// Bits 0 to 3 of flags choose which of parm1 to parm4 go through the %a format: 5 converts parm1
// and parm3. At most four converted texts are needed, as many as the core has rotating buffers, so
// none is overwritten before pdc_error() reads it.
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
