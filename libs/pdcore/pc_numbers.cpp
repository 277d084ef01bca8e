/* Number parsers and value checks. */
#include "pc_util.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc_logging.h"

/* ======================================================================== */
/* number parsers                                                           */
/* ======================================================================== */

pdc_bool pdc_str2double(const char *string, double *o_dz)
{
    // Reads a sign, digits, a fraction after a point or comma and an exponent, and accepts the
    // text only when nothing is left over. *o_dz stays 0 on failure, and string must not be null.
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
    // Rejects an empty text and a lone sign.
    if (!*p)
        return pdc_false;

    while (pdc_isdigit(*p)) {
        mant = mant * 10.0 + (*p - '0');
        ndigits++;
        p++;
    }

    if (*p == '.' || *p == ',') {
        p++;
        // A separator needs a digit after it: "5." fails while ".5" passes.
        if (!pdc_isdigit(*p))
            return pdc_false;

        // The fraction is collected as a whole number and divided once at the end, which rounds
        // less often than adding digit by digit: ".25" gives 25 / 10^2.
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
            // A bare trailing e counts as one power of ten: "5e" gives 50.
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
                // Further digits are consumed but no longer added, so expo cannot overflow.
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
    // A very long run of digits can reach infinity, which is refused here.
    if (!std::isfinite(val))
        return pdc_false;
    *o_dz = val;
    return pdc_true;
}

// Reads an integer of 1, 2 or 4 bytes, as flags say, into o_iz, which needs room for that size.
// The base is decimal unless PDC_INT_HEXADEC, PDC_INT_OCTAL or a hexadecimal prefix says
// otherwise; PDC_INT_DEC turns the prefixes off.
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
    // Digits are no longer added once v reaches 2^40. One more hexadecimal step from below stays
    // under 2^44, so 64 bits suffice and the range check still sees a value that is too large.
    const uint64_t cap = (uint64_t) 1 << 40;   /* beyond every range */

    // Cleared first, so that a failure leaves 0.
    memset(o_iz, 0, (size_t) size);

    if (*p == '-') {
        // Even "-0" is refused for unsigned values.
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

        // The forms <ff>, xff and 0xff all give 255.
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

    // The digit count catches "<>", which otherwise parses to its end.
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
    // With PDC_INT_CHAR, "-128" passes and "-129" fails; with PDC_INT_UNSIGNED added, "255" is the
    // largest.
    if (val < lo || val > hi)
        return pdc_false;

    if (size == 1) {
        unsigned char b = (unsigned char) (val & 0xFF);
        memcpy(o_iz, &b, 1);
    } else if (size == 2) {
        // Masking keeps the two's complement bits, so -1 is stored as 0xFFFF; memcpy() lets o_iz
        // be unaligned.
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
    // The parser needs a text that ends in zero, and the copy can be cut at len without touching
    // the caller's string. A negative len takes all of it.
    char *copy = pdc_strdup_ext(pdc, string, dupflags, "pdc_str2integer_ext");

    if (copy == NULL) {
        int size = (flags & PDC_INT_CHAR) ? 1 : (flags & PDC_INT_SHORT) ? 2 : 4;
        memset(o_iz, 0, (size_t) size);
        return pdc_false;
    }
    if (len >= 0 && (size_t) len < strlen(copy))
        copy[len] = 0;

    pdc_bool ok = pdc_str2integer(copy, flags, o_iz);

    // The release has to match the memory that dupflags asked for.
    if (dupflags & PDC_COPY_TEMP_MEMORY)
        pdc_free_tmp(pdc, copy);
    else
        pdc_free(pdc, copy);
    return ok;
}

/* ======================================================================== */
/* value checks                                                             */
/* ======================================================================== */

void pdc_check_number_limits(pdc_core *pdc, const char *paramname, double dz,
                             double dmin, double dmax)
{
    // NaN compares false with both limits, so it has to be caught first.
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

void pdc_check_number_zero(pdc_core *pdc, const char *paramname, double dz)
{
    pdc_check_number_limits(pdc, paramname, dz, -1e18, 1e18);
    // Values nearer to zero than 1e-6 count as zero.
    if (std::isfinite(dz) && std::fabs(dz) < 1e-6)
        pdc_error(pdc, 1101, paramname, pdc_errprintf(pdc, "%f", dz), NULL,
                  NULL);
}

int pdc_check_text_length(pdc_core *pdc, const char **text, int len,
                          int maxlen)
{
    // A null text becomes "", and a len of 0 means that the text ends in a zero byte. The wide
    // type keeps a strlen() beyond the int range comparable with maxlen.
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
        // Reached only if pdc_error() returns.
        return -1;
    }
    return (int) n;
}
