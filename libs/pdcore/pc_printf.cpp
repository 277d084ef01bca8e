/* Formatted output and PDF numbers.
 *
 * One engine, pdc_vxprintf, serves every formatting need of the library: it
 * writes to a stream or to a buffer bounded in one of three ways, and in PDF
 * mode writes %f and %g as PDF numbers.  It keeps all state on the stack and
 * allocates nothing except for %T (the log rendering, temporary memory) and
 * for a C-library floating-point conversion whose text would not fit the
 * stack scratch area (a huge precision), which is freed at once.
 */
#include "pc_printf.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "pc_file.h"
#include "pc_logging.h"

namespace {

/* 10 to the power 0 to 6, indexed by floatdigits */
const long long pow10_tab[7] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL,
                                1000000LL};

/* every integer conversion takes its digits from here: hex is upper case */
const char digits[] = "0123456789ABCDEF";

/* largest magnitude of a PDF number, and the start of the integer range */
const double pdf_maxval = 2147483647.0;
const double pdf_intval = 32768.0;
const double pdf_smallval = 1.5e-5;

/* stack scratch for a C-library floating-point conversion */
const size_t FTOA_SCRATCH = 512;

/* Writes the digits of n right to left, ending just before end; returns the
 * position of the first digit.  At least one digit is written. */
inline char *digits_rtl(char *end, unsigned long long n, int base)
{
    char *p = end;
    const unsigned long long b = (unsigned long long) base;
    do {
        *--p = digits[n % b];
        n /= b;
    } while (n != 0);
    return p;
}

inline unsigned long long magnitude(long long n)
{
    return n < 0 ? 0ULL - (unsigned long long) n : (unsigned long long) n;
}

/* Sign, fill and digits as the integer conversions lay them out, into buf
 * (which holds at least max(width, len + 1) characters). */
char *lay_out_int(char *buf, const char *dig, size_t len, char sign, int width,
                  char pad, pdc_bool left_justify)
{
    size_t used = len + (sign ? 1 : 0);
    size_t fill = width > 0 && (size_t) width > used ? (size_t) width - used
                                                     : 0;
    char *p = buf;

    if (left_justify) {
        if (sign) *p++ = sign;
        std::memcpy(p, dig, len);
        p += len;
        std::memset(p, ' ', fill);
        return p + fill;
    }
    if (pad == '0') {
        if (sign) *p++ = sign;
        std::memset(p, '0', fill);
        p += fill;
    } else {
        std::memset(p, pad, fill);
        p += fill;
        if (sign) *p++ = sign;
    }
    std::memcpy(p, dig, len);
    return p + len;
}

inline void fix_decimal_comma(char *s, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (s[i] == ',') s[i] = '.';
}

/* The C library's rendering of x with the conversion cform, cut to size - 1 characters; a
 * non-finite value gives "nan".  Returns the full length (as snprintf). */
size_t c_ftoa(const char *cform, char *buf, size_t size, double x)
{
    if (!std::isfinite(x)) {
        std::memcpy(buf, "nan", 4);
        return 3;
    }
    int n = std::snprintf(buf, size, cform, x);
    if (n < 0) {
        buf[0] = 0;
        return 0;
    }
    size_t got = (size_t) n < size ? (size_t) n : size - 1;
    fix_decimal_comma(buf, got);
    return (size_t) n;
}

/* ---- output sink ------------------------------------------------------ */

class sink {
public:
    sink(pdc_core *pdc, pdc_limitkind ltd, char *cp, size_t size, FILE *fp)
        : pdc_(pdc), fp_(fp), ltd_(ltd), cp_(cp)
    {
        if (fp_) {
            cp_ = NULL;
            cap_ = SIZE_MAX;
        } else if (ltd_ == pdc_form_nolimit) {
            cap_ = SIZE_MAX;
        } else if (size == 0 || cp_ == NULL) {
            cap_ = 0;
            noterm_ = true;
        } else {
            cap_ = size - 1;
        }
    }

    bool failed() const { return failed_; }

    /* writes one piece of n characters; false when formatting must stop */
    bool write(const char *src, size_t n)
    {
        if (n == 0) return true;
        count_ += n;
        if (fp_) {
            pdc_fwrite_ascii(pdc_, src, n, fp_);
            return true;
        }
        size_t room = cap_ - pos_;
        if (n > room) {
            if (ltd_ == pdc_form_fixlimit) return overflow();
            n = room;   /* pdc_form_varlimit: cut */
            if (n == 0) return true;
        }
        std::memcpy(cp_ + pos_, src, n);
        pos_ += n;
        return true;
    }

    /* writes n copies of c as one piece */
    bool fill(char c, size_t n)
    {
        if (n == 0) return true;
        if (fp_) {
            char chunk[64];
            std::memset(chunk, c, sizeof chunk);
            count_ += n;
            while (n > 0) {
                size_t k = n < sizeof chunk ? n : sizeof chunk;
                pdc_fwrite_ascii(pdc_, chunk, k, fp_);
                n -= k;
            }
            return true;
        }
        count_ += n;
        size_t room = cap_ - pos_;
        if (n > room) {
            if (ltd_ == pdc_form_fixlimit) {
                count_ -= n;
                return overflow();
            }
            n = room;
            if (n == 0) return true;
        }
        std::memset(cp_ + pos_, c, n);
        pos_ += n;
        return true;
    }

    /* fill, text, fill of a string conversion as one piece */
    bool padded(const char *s, size_t n, char fc, size_t nfill, bool left)
    {
        if (ltd_ == pdc_form_fixlimit && !fp_ && n + nfill > cap_ - pos_)
            return overflow();
        if (left)
            return write(s, n) && fill(' ', nfill);
        return fill(fc, nfill) && write(s, n);
    }

    int finish()
    {
        if (!fp_ && !noterm_) cp_[pos_] = 0;
        return count_ > (unsigned long long) INT_MAX ? INT_MAX : (int) count_;
    }

    void terminate()
    {
        if (!fp_ && !noterm_) cp_[pos_] = 0;
    }

private:
    bool overflow()
    {
        terminate();
        pdc_error(pdc_, 1909, NULL, NULL, NULL, NULL);
        failed_ = true;
        return false;
    }

    pdc_core *pdc_;
    FILE *fp_;
    pdc_limitkind ltd_;
    char *cp_;
    size_t cap_ = 0;
    size_t pos_ = 0;
    unsigned long long count_ = 0;
    bool noterm_ = false;
    bool failed_ = false;
};

inline bool shown_as_is(unsigned char c)
{
    /* letters, digits, punctuation and blanks (ASCII) */
    return (c >= 0x20 && c <= 0x7E) || c == '\t';
}

/* 1908 for the character c (0 at the end of the format) */
void bad_format(pdc_core *pdc, unsigned char c, bool after_length)
{
    char conv[4];
    char code[8];
    char shown = shown_as_is(c) ? (char) c : '?';
    int k = 0;

    if (after_length) conv[k++] = 'l';
    conv[k++] = shown;
    conv[k] = 0;
    code[0] = '0';
    code[1] = 'x';
    code[2] = digits[c >> 4];
    code[3] = digits[c & 0xF];
    code[4] = 0;
    pdc_error(pdc, 1908, conv, code, NULL, NULL);
}

/* a decimal count from a format, saturating */
inline int read_count(const char *&f)
{
    long long v = 0;
    while (*f >= '0' && *f <= '9') {
        if (v < INT_MAX) v = v * 10 + (*f - '0');
        f++;
    }
    return v > INT_MAX ? INT_MAX : (int) v;
}

inline char *append_int(char *p, long long v)
{
    char tmp[24];
    char *end = tmp + sizeof tmp;
    char *s = digits_rtl(end, magnitude(v), 10);
    if (v < 0) *p++ = '-';
    std::memcpy(p, s, (size_t) (end - s));
    return p + (end - s);
}

/* a floating-point conversion of the ordinary mode: the C library path */
bool ordinary_float(pdc_core *pdc, sink &out, const char *cform, double x)
{
    char scratch[FTOA_SCRATCH];
    size_t n = c_ftoa(cform, scratch, sizeof scratch, x);

    if (n < sizeof scratch) return out.write(scratch, n);

    /* a huge width or precision: format once more into a block of its own */
    if (n > (size_t) INT_MAX) return out.write(scratch, sizeof scratch - 1);
    char *big = (char *) pdc_malloc(pdc, n + 1, "pdc_vxprintf");
    c_ftoa(cform, big, n + 1, x);
    bool ok = true;
    if (pdc_try(pdc, [&] { ok = out.write(big, n); })) {
        pdc_free(pdc, big);
        pdc_rethrow(pdc);
        return false;
    }
    pdc_free(pdc, big);
    return ok;
}

bool string_conv(sink &out, const char *s, size_t len, int prec, int width,
                 char fc, bool left)
{
    if (prec >= 0 && (size_t) prec < len) len = (size_t) prec;
    size_t nfill = width > 0 && (size_t) width > len ? (size_t) width - len : 0;
    return out.padded(s, len, fc, nfill, left);
}

} /* namespace */

/* ---- number writers --------------------------------------------------- */

char *pdc_ltoa(char *buf, long long n, int width, char pad, int base)
{
    char scratch[PDC_NUM_BUFSIZE];
    char *end = scratch + sizeof scratch;
    char *s = digits_rtl(end, magnitude(n), base == 16 ? 16 : 10);
    return lay_out_int(buf, s, (size_t) (end - s), n < 0 ? '-' : 0, width,
                       pad, pdc_false);
}

char *pdc_uoff_t2a(char *buf, unsigned long long n, int width, char pad,
                   int base, pdc_bool left_justify)
{
    char scratch[PDC_NUM_BUFSIZE];
    char *end = scratch + sizeof scratch;
    char *s = digits_rtl(end, n, base == 16 ? 16 : 10);
    return lay_out_int(buf, s, (size_t) (end - s), 0, width,
                       left_justify ? ' ' : pad, left_justify);
}

char *pdc_off_t2a(char *buf, long long n, int width, char pad,
                  pdc_bool left_justify, pdc_bool pos_sign)
{
    char scratch[PDC_NUM_BUFSIZE];
    char *end = scratch + sizeof scratch;
    char *s = digits_rtl(end, magnitude(n), 10);
    char sign = n < 0 ? '-' : (pos_sign ? '+' : 0);
    return lay_out_int(buf, s, (size_t) (end - s), sign, width,
                       left_justify ? ' ' : pad, left_justify);
}

char *pdc_ftoa(pdc_core *pdc, const char *format, char *buf, double x)
{
    (void) pdc;
    size_t n = c_ftoa(format, buf, PDC_NUM_BUFSIZE, x);
    if (n >= PDC_NUM_BUFSIZE) n = PDC_NUM_BUFSIZE - 1;
    return buf + n;
}

/* "00" to "99" */
static const char two_digits[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/* the len lowest decimal digits of n, ending just before e */
static inline void put_digits(char *e, uint32_t n, int len)
{
    for (; len >= 2; len -= 2, n /= 100) {
        e -= 2;
        std::memcpy(e, two_digits + 2 * (n % 100), 2);
    }
    if (len)
        *--e = (char) ('0' + n % 10);
}

/* n in decimal at p; returns the position after it */
static inline char *put_decimal(char *p, uint32_t n)
{
    int len = n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4
            : n < 100000 ? 5 : n < 1000000 ? 6 : n < 10000000 ? 7
            : n < 100000000 ? 8 : n < 1000000000 ? 9 : 10;
    put_digits(p + len, n, len);
    return p + len;
}

char *pdc_ftoa_pdfconf(pdc_core *pdc, char *buf, double x)
{
    /* the smallest magnitude written as itself, per count of decimals */
    static const double one_step[7] = {1.0, 1.0 / 10, 1.0 / 100, 1.0 / 1000,
                                       1.0 / 10000, 1.0 / 100000,
                                       1.0 / 1000000};
    int d = pdc ? pdc->floatdigits : 4;
    char *p = buf;

    if (d < 1 || d > 6) d = d < 1 ? 1 : 6;

    const double a = std::fabs(x);
    if (!(a < pdf_intval)) {
        /* not finite, or written as an integer */
        if (!std::isfinite(x)) {
            pdc_error(pdc, 1907, NULL, NULL, NULL, NULL);
            return buf;
        }
        if (a > pdf_maxval) {
            char num[32];
            c_ftoa("%.12g", num, sizeof num, a);  /* the message shows
                                                  * the magnitude */
            pdc_error(pdc, 1906, num, NULL, NULL, NULL);
            return buf;
        }
        if (x < 0) *p++ = '-';
        return put_decimal(p, (uint32_t) (a + 0.5));
    }
    if (a < pdf_smallval) {
        *p++ = '0';
        return p;
    }
    if (x < 0) *p++ = '-';

    if (a <= one_step[d]) {
        *p++ = '0';
        *p++ = '.';
        for (int i = 1; i < d; i++) *p++ = '0';
        *p++ = '1';
        return p;
    }

    /* integer part and rounded decimals; below 2^15 the subtraction of
     * the integer part is exact */
    const int32_t pw = (int32_t) pow10_tab[d];
    int32_t i = (int32_t) a;
    int32_t f = (int32_t) ((a - (double) i) * (double) pw + 0.5);
    if (f >= pw) {
        i++;
        f = 0;
    }
    p = put_decimal(p, (uint32_t) i);
    if (f != 0) {
        /* all d decimals laid out aside, the trailing zeros dropped (f is
         * not 0, so one stays): nothing is written past the number */
        char frac[8];
        put_digits(frac + d, (uint32_t) f, d);
        int len = d;
        while (frac[len - 1] == '0') len--;
        *p++ = '.';
        for (int k = 0; k < len; k++) *p++ = frac[k];
    }
    return p;
}

/* ---- the engine ------------------------------------------------------- */

int pdc_vxprintf(pdc_core *pdc, pdc_bool pdfconf, pdc_limitkind ltd, char *cp,
                 size_t size, FILE *fp, const char *format, va_list args)
{
    sink out(pdc, ltd, cp, size, fp);
    va_list ap;
    const char *f = format ? format : "";

    va_copy(ap, args);
    struct va_guard {
        va_list &ap;
        ~va_guard() { va_end(ap); }
    } guard{ap};

    while (*f) {
        /* a run of ordinary characters is one piece */
        const char *run = f;
        while (*f && *f != '%') f++;
        if (f > run && !out.write(run, (size_t) (f - run))) break;
        if (*f == 0) break;
        f++;  /* '%' */

        /* the conversions of PDF output, without flags, width or
         * precision: the same text as the full path below, sooner */
        if (pdfconf && (*f == 'f' || *f == 'g')) {
            f++;
            double x = va_arg(ap, double);
            out.terminate();  /* 1906 and 1907 leave a terminated text */
            char num[PDC_NUM_BUFSIZE];
            char *e = pdc_ftoa_pdfconf(pdc, num, x);
            if (e == num || !out.write(num, (size_t) (e - num))) break;
            continue;
        }
        if (*f == 'd') {
            f++;
            long long v = va_arg(ap, int);
            char num[24];
            char *end = num + sizeof num;
            char *s = digits_rtl(end, magnitude(v), 10);
            if (v < 0) *--s = '-';
            if (!out.write(s, (size_t) (end - s))) break;
            continue;
        }
        if (*f == 's') {
            f++;
            const char *s = va_arg(ap, const char *);
            if (s == NULL) s = "(NULL)";
            if (!out.write(s, strlen(s))) break;
            continue;
        }

        int width = 0;
        int prec = -1;
        char fc = ' ';
        bool left = false;
        bool plus = false;
        bool longarg = false;
        bool hasflags = false;
        bool haswidth = false;

        /* the conversion text for the C library path: '%', the flags
         * (each once), the width, the precision, the conversion */
        char cform[48];
        char *sp = cform;
        bool seen[5] = {false, false, false, false, false};

        *sp++ = '%';
        for (;;) {
            int idx;
            switch (*f) {
            case '+': idx = 0; break;
            case '-': idx = 1; break;
            case ' ': idx = 2; break;
            case '#': idx = 3; break;
            case '0': idx = 4; break;
            default: idx = -1; break;
            }
            if (idx < 0) break;
            if (*f == '-') left = true;
            else if (*f == '+') plus = true;
            else if (*f == '0') fc = '0';
            if (!seen[idx]) {
                seen[idx] = true;
                *sp++ = *f;
            }
            hasflags = true;
            f++;
        }

        if (*f == '*') {
            long long w = va_arg(ap, int);
            f++;
            haswidth = true;
            if (w < 0) {
                if (!left) *sp++ = '-';
                left = true;
                w = -w;
            }
            width = w > INT_MAX ? INT_MAX : (int) w;
            sp = append_int(sp, width);
        } else if (*f >= '1' && *f <= '9') {
            haswidth = true;
            width = read_count(f);
            sp = append_int(sp, width);
        }

        bool hasprec = false;
        if (*f == '.') {
            f++;
            if (*f == '*') {
                int pv = va_arg(ap, int);
                f++;
                if (pv >= 0) {
                    prec = pv;
                    hasprec = true;
                    *sp++ = '.';
                    sp = append_int(sp, pv);
                }
            } else if (*f >= '0' && *f <= '9') {
                prec = read_count(f);
                hasprec = true;
                *sp++ = '.';
                sp = append_int(sp, prec);
            }
        }

        if (left) fc = ' ';

        if (*f == 'l') {
            f++;
            if (*f == 'l') f++;
            longarg = true;
            if (*f != 'd' && *f != 'u' && *f != 'x' && *f != 'X') {
                out.terminate();
                bad_format(pdc, (unsigned char) *f, true);
                break;
            }
        }

        char conv = *f;
        if (conv == 0) {
            out.terminate();
            bad_format(pdc, 0, false);
            break;
        }
        f++;

        char scratch[PDC_NUM_BUFSIZE];
        char *end = scratch + sizeof scratch;
        bool ok = true;

        switch (conv) {
        case 'd': {
            long long v = longarg ? va_arg(ap, long long)
                                  : (long long) va_arg(ap, int);
            char *s = digits_rtl(end, magnitude(v), 10);
            char sign = v < 0 ? '-' : (plus ? '+' : 0);
            size_t len = (size_t) (end - s) + (sign ? 1 : 0);
            size_t nfill = width > 0 && (size_t) width > len
                               ? (size_t) width - len : 0;
            if (sign) *--s = sign;
            if (nfill == 0) {
                ok = out.write(s, (size_t) (end - s));
            } else if (left) {
                ok = out.padded(s, (size_t) (end - s), ' ', nfill, true);
            } else if (fc == '0') {
                if (sign) ok = out.write(s++, 1);
                ok = ok && out.padded(s, (size_t) (end - s), '0', nfill,
                                      false);
            } else {
                ok = out.padded(s, (size_t) (end - s), ' ', nfill, false);
            }
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned long long v = longarg
                                       ? va_arg(ap, unsigned long long)
                                       : (unsigned long long) va_arg(
                                             ap, unsigned int);
            char *s = digits_rtl(end, v, conv == 'u' ? 10 : 16);
            size_t len = (size_t) (end - s);
            size_t nfill = width > 0 && (size_t) width > len
                               ? (size_t) width - len : 0;
            ok = out.padded(s, len, fc, nfill, left);
            break;
        }
        case 'c': {
            char c = (char) (unsigned char) va_arg(ap, int);
            ok = out.write(&c, 1);
            break;
        }
        case 'p': {
            void *ptr = va_arg(ap, void *);
            int n = std::snprintf(scratch, sizeof scratch, "%p", ptr);
            if (n > 0)
                ok = out.write(scratch, (size_t) n < sizeof scratch
                                            ? (size_t) n
                                            : sizeof scratch - 1);
            break;
        }
        case 's':
        case 'a': {
            const char *s = va_arg(ap, const char *);
            if (s == NULL) s = "(NULL)";
            size_t len = prec >= 0 ? strnlen(s, (size_t) prec) : strlen(s);
            ok = string_conv(out, s, len, prec, width, fc, left);
            break;
        }
        case 'T': {
            const char *s = va_arg(ap, const char *);
            int tlen = va_arg(ap, int);
            out.terminate();
            const char *r = s ? pdc_print_loggstring(pdc, s, tlen) : NULL;
            if (r == NULL) r = "(NULL)";
            size_t len = prec >= 0 ? strnlen(r, (size_t) prec) : strlen(r);
            ok = string_conv(out, r, len, prec, width, fc, left);
            break;
        }
        case 'f':
        case 'g': {
            double x = va_arg(ap, double);
            out.terminate();  /* 1906 and 1907 leave a terminated text */
            if (pdfconf) {
                char *e = pdc_ftoa_pdfconf(pdc, scratch, x);
                if (e == scratch) {
                    /* only an ignored error leaves nothing behind */
                    ok = false;
                    break;
                }
                ok = out.write(scratch, (size_t) (e - scratch));
            } else {
                *sp++ = conv;
                *sp = 0;
                if (conv == 'f' && !hasflags && !haswidth && !hasprec)
                    ok = ordinary_float(pdc, out, "%.12g", x);
                else
                    ok = ordinary_float(pdc, out, cform, x);
            }
            break;
        }
        case '%':
            ok = out.write("%", 1);
            break;
        default:
            out.terminate();
            bad_format(pdc, (unsigned char) conv, false);
            ok = false;
            break;
        }
        if (!ok) break;
    }

    return out.finish();
}

/* ---- public wrappers -------------------------------------------------- */

int pdc_vfprintf(pdc_core *pdc, pdc_bool pdfconf, FILE *fp,
                 const char *format, va_list args)
{
    return pdc_vxprintf(pdc, pdfconf, pdc_form_nolimit, NULL, 0, fp, format,
                        args);
}

int pdc_fprintf(pdc_core *pdc, pdc_bool pdfconf, FILE *fp,
                const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = pdc_vfprintf(pdc, pdfconf, fp, format, ap);
    va_end(ap);
    return n;
}

int pdc_vsprintf(pdc_core *pdc, pdc_bool pdfconf, char *buf,
                 const char *format, va_list args)
{
    return pdc_vxprintf(pdc, pdfconf, pdc_form_fixlimit, buf, PDC_GEN_BUFSIZE,
                        NULL, format, args);
}

int pdc_sprintf(pdc_core *pdc, pdc_bool pdfconf, char *buf,
                const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = pdc_vxprintf(pdc, pdfconf, pdc_form_nolimit, buf, 0, NULL, format,
                         ap);
    va_end(ap);
    return n;
}

int pdc_vsnprintf(pdc_core *pdc, char *buf, size_t size, const char *format,
                  va_list args)
{
    return pdc_vxprintf(pdc, pdc_false, pdc_form_varlimit, buf, size, NULL,
                        format, args);
}

int pdc_vsprintf_fix(pdc_core *pdc, pdc_bool pdfconf, char *buf, size_t size,
                     const char *format, va_list args)
{
    return pdc_vxprintf(pdc, pdfconf, pdc_form_fixlimit, buf, size, NULL,
                        format, args);
}

int pdc_sprintf_fix(pdc_core *pdc, pdc_bool pdfconf, char *buf, size_t size,
                    const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = pdc_vsprintf_fix(pdc, pdfconf, buf, size, format, ap);
    va_end(ap);
    return n;
}
