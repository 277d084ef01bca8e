/* Formatted output and PDF numbers. */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pc_core.h"
#include "pc_printf.h"

namespace {

// Every test gets its own core from SetUp, so a test may change floatdigits or leave the core in
// its error state without affecting the next one. The helpers return std::string copies, so
// several results can sit in one table although each call formats into a local buffer.
class Printf : public ::testing::Test {
protected:
    void SetUp() override
    {
        pdc = pdc_new_core(NULL, NULL, NULL, NULL, NULL, "Folvex", "7.0.5");
        ASSERT_NE(pdc, nullptr);
    }
    void TearDown() override { pdc_delete_core(pdc); }

    /* ordinary mode into a large buffer (variable limit) */
    std::string F(const char *fmt, ...)
    {
        char buf[8192];
        va_list ap;
        va_start(ap, fmt);
        int n = pdc_vsnprintf(pdc, buf, sizeof buf, fmt, ap);
        va_end(ap);
        // The return value counts the full text even when it was cut, so equality with strlen also
        // proves that the output fitted into buf.
        EXPECT_EQ((size_t) n, std::strlen(buf)) << fmt;
        return buf;
    }

    /* PDF mode through the unbounded buffer writer */
    std::string P(const char *fmt, double x)
    {
        char buf[256];
        int n = pdc_sprintf(pdc, pdc_true, buf, fmt, x);
        EXPECT_EQ((size_t) n, std::strlen(buf)) << fmt;
        return buf;
    }

    /* runs body; the number of the error it raised, or 0 */
    int Err(const std::function<void()> &body)
    {
        // A true result from pdc_try means that body raised; the error number is then still
        // readable from the core, and so is the message, which the callers fetch afterwards.
        if (pdc_try(pdc, body))
            return pdc_get_errnum(pdc);
        return 0;
    }

    pdc_core *pdc = nullptr;
};

TEST_F(Printf, IntegerConversions)
{
    // The width includes the sign, so -42 with %05d gives "-0042". A negative * width turns into
    // left justification, and '-' overrides zero fill. Several differences from C are pinned here:
    // %x prints capitals, the '#' and blank flags have no effect, the precision of %d adds no
    // zeros, and %c ignores its width.
    struct {
        std::string got;
        const char *want;
    } cases[] = {
        {F("%x", 255), "FF"},
        {F("%X", 0xabcdefu), "ABCDEF"},
        {F("%04X", 10), "000A"},
        {F("%u|%x|%d", 0u, 0u, 0), "0|0|0"},
        {F("%lu", 1ULL << 40), "1099511627776"},
        {F("%llx", 0xDEADBEEFCAFEULL), "DEADBEEFCAFE"},
        {F("%llu", ULLONG_MAX), "18446744073709551615"},
        {F("%lld", LLONG_MIN), "-9223372036854775808"},
        {F("%d", INT_MIN), "-2147483648"},
        {F("%u", 4294967295u), "4294967295"},
        {F("%5d", -42), "  -42"},
        {F("%05d", -42), "-0042"},
        {F("%-5d|", -42), "-42  |"},
        {F("%-05d|", 42), "42   |"},
        {F("%+d", 0), "+0"},
        {F("%+05d", 7), "+0007"},
        {F("% d", 5), "5"},
        {F("%#x", 255), "FF"},
        {F("%*d", -4, 7), "7   "},
        {F("%*d", 4, 7), "   7"},
        {F("%-*d|", -4, 7), "7   |"},
        {F("%.3d", 7), "7"},
        {F("%2d", 12345), "12345"},
        {F("%-3u|", 12345u), "12345|"},
        {F("%c%c", 'o', 0x100 + 'k'), "ok"},
        {F("%5c", 'z'), "z"},
        {F("100%% %5%"), "100% %"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST_F(Printf, StringConversions)
{
    // A null pointer prints as "(NULL)" and is padded like other text. A negative precision or a
    // bare '.' counts as none. %T takes two arguments, text and length, where length 0 means up to
    // the terminator; with a null pointer the length is still consumed, which is why the %d after
    // it prints 7 and not 5.
    struct {
        std::string got;
        const char *want;
    } cases[] = {
        {F("%s", (const char *) NULL), "(NULL)"},
        {F("[%8s]", (const char *) NULL), "[  (NULL)]"},
        {F("%5.2s", "abc"), "   ab"},
        {F("%-5s|", "abc"), "abc  |"},
        {F("%03s", "7"), "007"},
        {F("%-03s|", "7"), "7  |"},
        {F("%.*s", -3, "abc"), "abc"},
        {F("%.*s", 2, "abc"), "ab"},
        {F("%.s", "abc"), "abc"},
        {F("%2s", "abcdef"), "abcdef"},
        {F("%a and %s", "one", "two"), "one and two"},
        {F("%T|%d", (const char *) NULL, 5, 7), "(NULL)|7"},
        {F("%8T|", (const char *) NULL, 0), "  (NULL)|"},
        {F("[%T][%5.2T]", "abc", 0, "xyz", 2), "[abc][   xy]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);

    /* precision bounds the read: the text need not be terminated */
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(F("%.3s", unterminated), "xyz");

    /* long widths and runs are not limited by any staging area */
    std::string wide = F("%3000s", "end");
    // This has to be fatal: substr(2997) throws if the string is shorter than that.
    ASSERT_EQ(wide.size(), 3000u);
    EXPECT_EQ(wide.substr(2997), "end");
    EXPECT_EQ(wide.find_first_not_of(' '), 2997u);
    EXPECT_EQ(F("%300d", 1).size(), 300u);
    // The sign comes before the zero fill: '-', 298 zeros and '1' make up the 300 characters.
    EXPECT_EQ(F("%0300d", -1).substr(0, 3), "-00");
}

TEST_F(Printf, PointerUsesTheCLibraryForm)
{
    int x = 0;
    char want[64];
    // The text of %p is implementation-defined, so the expectation is taken from the library at
    // run time. It has no padding, which shows that the width 20 is dropped.
    std::snprintf(want, sizeof want, "%p", (void *) &x);
    EXPECT_EQ(F("%20p", (void *) &x), want);
}

TEST_F(Printf, UnsupportedConversionsRaise1908)
{
    // The message shows the offending character and its code, with '?' for the end of the string
    // and for bytes such as 0x01 and 0xE9. An 'l' prefix is repeated once even if two were given,
    // and the code is that of the character after it: 'lf' reports 0x66, the 'f'.
    struct {
        const char *fmt;
        const char *msg;
    } cases[] = {
        {"%e", "Unknown vsprintf() format 'e' (0x65)"},
        {"%hd", "Unknown vsprintf() format 'h' (0x68)"},
        {"%lf", "Unknown vsprintf() format 'lf' (0x66)"},
        {"%lls", "Unknown vsprintf() format 'ls' (0x73)"},
        {"abc%", "Unknown vsprintf() format '?' (0x00)"},
        {"%-5", "Unknown vsprintf() format '?' (0x00)"},
        {"%l", "Unknown vsprintf() format 'l?' (0x00)"},
        {"%\x01", "Unknown vsprintf() format '?' (0x01)"},
        {"%\xE9", "Unknown vsprintf() format '?' (0xE9)"},
        {"%n", "Unknown vsprintf() format 'n' (0x6E)"},
    };
    for (const auto &c : cases) {
        char buf[64];
        int seen = Err([&] { pdc_sprintf(pdc, pdc_false, buf, c.fmt, 1.0); });
        EXPECT_EQ(seen, 1908) << c.fmt;
        EXPECT_STREQ(pdc_get_errmsg(pdc), c.msg) << c.fmt;
    }

    /* what came before the bad conversion stays in the buffer */
    char buf[64];
    EXPECT_EQ(Err([&] { pdc_sprintf(pdc, pdc_false, buf, "ok %d %q", 5); }),
              1908);
    // The blank after the number is literal text before the '%', so it is kept as well.
    EXPECT_STREQ(buf, "ok 5 ");
}

/* While the core is in its error state pdc_error returns: the engine must
 * stop at once, leave a terminated buffer and read no further argument. */
TEST_F(Printf, IgnoredErrorsStopTheFormat)
{
    // The error is raised and caught by hand here so that the core stays in its error state, which
    // the assertion below confirms. Without that state the bad conversions would throw instead of
    // returning.
    pdc_jbuf(pdc);
    try {
        pdc_error(pdc, 1100, "x", NULL, NULL, NULL);
    } catch (const pdc_exception &) {
    }
    pdc_catch_extern(pdc);
    ASSERT_TRUE(pdc_in_error(pdc));

    char buf[64];
    // The filler makes the string comparison fail unless the engine itself stored the terminating
    // zero.
    std::memset(buf, '#', sizeof buf);
    pdc_sprintf(pdc, pdc_false, buf, "ok %e %s", 1.0, "never");
    EXPECT_STREQ(buf, "ok ");
    pdc_sprintf(pdc, pdc_true, buf, "a %f b %s", NAN, "never");
    EXPECT_STREQ(buf, "a ");
    // The first number is beyond the PDF range, so the buffer must end up empty; the valid 1.0
    // after it must not appear.
    pdc_sprintf(pdc, pdc_true, buf, "%f %f", 5e9, 1.0);
    EXPECT_STREQ(buf, "");
    char small[4];
    // "ab" fits into the 4 bytes but "abcdef" does not. The overflowing piece is dropped whole, so
    // the result is "ab" and not "abc".
    pdc_sprintf_fix(pdc, pdc_false, small, sizeof small, "ab%s", "cdef");
    EXPECT_STREQ(small, "ab");
}

// One value under one setting of floatdigits; want must come out for every format string the test
// tries.
struct PdfCase {
    int digits;
    double x;
    const char *want;
};

TEST_F(Printf, PdfNumberRule)
{
    // Magnitudes below 1.5e-5 give "0" whatever the digit count, so 1e-6 vanishes even with 6
    // decimals. From there up to one step of the last decimal the result is that step: 0.0004 with
    // 3 digits is "0.001". Below 32768 decimals are rounded half up and trailing zeros removed;
    // from 32768 on the value becomes an integer, so 32768.5 gives "32769".
    const PdfCase cases[] = {
        {4, 0.0, "0"},
        {4, -0.0, "0"},
        {4, 0.00001, "0"},
        {4, 1.49e-5, "0"},
        {4, -1.49e-5, "0"},
        {4, 1.5e-5, "0.0001"},
        {4, -1.5e-5, "-0.0001"},
        {4, -0.00002, "-0.0001"},
        {4, 0.00005, "0.0001"},
        {4, 0.0001, "0.0001"},
        {4, 0.00016, "0.0002"},
        {4, 0.5, "0.5"},
        {4, -0.25, "-0.25"},
        {4, 100, "100"},
        {4, -7, "-7"},
        {4, 1.999996, "2"},
        {4, -1.999996, "-2"},
        {4, 12.30004, "12.3"},
        {4, 2.03125, "2.0313"},    /* half up, exactly representable */
        {4, -2.03125, "-2.0313"},
        {4, 0.99994, "0.9999"},
        {4, 0.999951, "1"},
        {4, 32767.4, "32767.4"},
        {4, 32767.99996, "32768"}, /* rounds up to the integer range */
        {4, 32768, "32768"},
        {4, 32768.5, "32769"},
        {4, 40000.4, "40000"},
        {4, -40000.6, "-40001"},
        {4, 2147483646.6, "2147483647"},
        {4, 2147483647.0, "2147483647"},
        {4, -2147483647.0, "-2147483647"},
        {3, 0.0004, "0.001"},
        {3, 1.0625, "1.063"},
        {3, 1.23456789, "1.235"},
        {4, 1.23456789, "1.2346"},
        {5, 1.23456789, "1.23457"},
        {6, 1.23456789, "1.234568"},
        {5, 1.5e-5, "0.00002"},
        {5, 1.4e-5, "0"},
        {6, 0.000015, "0.000015"},
        {6, 1.5e-5, "0.000015"},
        {6, 1e-6, "0"},
        {6, 2.5e-5, "0.000025"},
        {6, 0.1, "0.1"},
        {6, -32767.999999, "-32767.999999"},
    };
    // In PDF mode flags, width and precision are ignored and floatdigits alone decides, so these
    // formats must all give the same text.
    const char *formats[] = {"%f", "%g", "%.2f", "%10g", "%-+#012.8f"};
    for (const auto &c : cases) {
        pdc->floatdigits = c.digits;
        for (const char *fmt : formats)
            EXPECT_EQ(P(fmt, c.x), c.want)
                << "floatdigits " << c.digits << " value " << c.x << " "
                << fmt;

        /* the writer itself: no terminating zero, returns the end */
        char buf[32];
        std::memset(buf, '#', sizeof buf);
        char *end = pdc_ftoa_pdfconf(pdc, buf, c.x);
        EXPECT_EQ(std::string(buf, (size_t) (end - buf)), c.want);
        EXPECT_EQ(*end, '#');
    }
}

namespace {

/* The PDF number writer as it was before the direct one, kept as the
 * reference for its digits: modf, then the decimals rounded half up.
 * Values beyond the range give "". */
std::string reference_pdfnum(int d, double x)
{
    static const long long pw_tab[7] = {1, 10, 100, 1000, 10000, 100000,
                                        1000000};
    // The clamp keeps d inside pw_tab and guarantees at least one decimal for the string built
    // from d - 1 zeros.
    if (d < 1 || d > 6) d = d < 1 ? 1 : 6;
    // NaN has to go first: every comparison below is false for it, and it would reach the integer
    // conversion.
    if (!std::isfinite(x)) return "";
    // Tested before the sign is recorded, so -0.0 and tiny negative values give "0" and never
    // "-0".
    if (-1.5e-5 < x && x < 1.5e-5) return "0";
    std::string r;
    if (x < 0) {
        r = "-";
        x = -x;
    }
    if (x >= 32768.0) {
        // The limit applies to the magnitude before rounding: 2147483647.0 passes, while
        // 2147483647.5 is already out of range.
        if (x > 2147483647.0) return "";
        return r + std::to_string((unsigned long long) (x + 0.5));
    }
    const long long pw = pw_tab[d];
    // Rounding alone would turn small values into 0. With d = 4, 0.00002 becomes "0." plus three
    // zeros plus "1", that is "0.0001".
    if (x <= 1.0 / (double) pw)
        return r + "0." + std::string((size_t) d - 1, '0') + "1";
    double ip;
    double fp = std::modf(x, &ip);
    long long i = (long long) ip;
    long long f = (long long) (fp * (double) pw + 0.5);
    // Rounding can carry into the integer part. For 1.999996 with d = 4, f is 9999.96 + 0.5 cut to
    // 10000, so i becomes 2 and no decimals are left.
    if (f >= pw) {
        i++;
        f = 0;
    }
    r += std::to_string(i);
    if (f != 0) {
        char frac[8];
        // Filling all d places from the right keeps leading zeros: for 2.03125 with d = 4, f is
        // 313 and frac becomes "0313". Trimming the zeros at the end stops in time because f was
        // not 0.
        for (int k = d - 1; k >= 0; k--) {
            frac[k] = (char) ('0' + f % 10);
            f /= 10;
        }
        int len = d;
        while (frac[len - 1] == '0') len--;
        r += "." + std::string(frac, (size_t) len);
    }
    return r;
}

} // namespace

/* The direct writer gives the reference's digits for every count of
 * decimals over a few million values: spread over all magnitudes, the
 * halves of the last decimal and their neighbours, and the edges of the
 * format. */
TEST_F(Printf, PdfNumberMatchesTheReference)
{
    std::vector<double> values = {0.0, -0.0, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN,
                                  1e-300, 1.5e-5, -1.5e-5, 1.4999999e-5,
                                  32768.0, -32768.0, 2147483647.0,
                                  -2147483647.0, 2147483646.5, 1.0, -1.0};
    for (double edge : {1.5e-5, 32768.0, 2147483647.0, 1.0, 0.5})
        for (double v = edge, w = edge; v > edge * (1 - 1e-13);) {
            // v and w walk away from the edge one double at a time, several hundred steps each
            // way. v is used as a positive value below the edge, w as a negative one beyond it, so
            // both signs get covered.
            v = std::nextafter(v, 0.0);
            w = std::nextafter(w, 1e300);
            values.push_back(v);
            values.push_back(-w);
        }
    for (int d = 1; d <= 6; d++) {
        // One step of the last decimal is where the reference changes from the forced smallest
        // value to ordinary rounding, so the value and both neighbours are tried.
        double step = 1.0 / std::pow(10.0, d);
        values.push_back(step);
        values.push_back(std::nextafter(step, 1.0));
        values.push_back(-std::nextafter(step, 0.0));
    }

    // A fixed start value makes every run use the same numbers, so a failure can be repeated. It
    // must not be 0, since the shifts and xors below would then yield 0 forever.
    unsigned long long state = 88172645463325252ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    /* magnitudes from 1e-7 to 4e9, evenly over their logarithm */
    for (int n = 0; n < 1500000; n++) {
        // The shift leaves 53 bits, as many as a double holds exactly, and the division maps them
        // to 0 <= u < 1.
        double u = (double) (next() >> 11) / 9007199254740992.0;
        // The exponent runs from -7 to 9.6, so a small share of the values lies above the PDF
        // limit and is skipped in the comparison.
        double x = std::pow(10.0, -7.0 + 16.6 * u);
        values.push_back(next() & 1 ? -x : x);
    }
    /* k and a half steps of the last decimal, and the doubles around */
    for (int n = 0; n < 250000; n++) {
        int d = 1 + (int) (next() % 6);
        double pw = std::pow(10.0, d);
        // The bound keeps x below 32768, where decimals are still written. With d = 2 and k = 203,
        // x is 203.5 / 100 = 2.035.
        double k = (double) (next() % (unsigned long long) (32768 * pw));
        double x = (k + 0.5) / pw;
        values.push_back(x);
        values.push_back(std::nextafter(x, 0.0));
        values.push_back(-std::nextafter(x, 1e300));
    }

    char buf[64];
    long compared = 0;
    for (int d = 1; d <= 6; d++) {
        pdc->floatdigits = d;
        for (double x : values) {
            std::string want = reference_pdfnum(d, x);
            if (want.empty())
                continue;   /* out of range: PdfNumberOutOfRange */
            char *end = pdc_ftoa_pdfconf(pdc, buf, x);
            std::string got(buf, (size_t) (end - buf));
            // The loop stops at the first difference, as a faulty writer could otherwise report
            // millions. Hexfloat shows the exact double, which decimal output might round.
            if (got != want) {
                ADD_FAILURE() << "floatdigits " << d << " value "
                              << std::hexfloat << x << ": " << got
                              << ", reference " << want;
                return;
            }
            compared++;
        }
    }
    // This guards against a reference that returns "" too often and so skips the work: about 2.25
    // million values times 6 digit counts give some 13.5 million comparisons, less the few out of
    // range.
    EXPECT_GT(compared, 10000000);

    /* the formatter's path gives the same text */
    pdc->floatdigits = 4;
    // A sample is enough for the slower path. The stride 97 is no multiple of 3, so it meets all
    // three kinds of values pushed per round in the halves loop.
    for (size_t n = 0; n < values.size(); n += 97) {
        std::string want = reference_pdfnum(4, values[n]);
        if (!want.empty()) {
            EXPECT_EQ(P("%f", values[n]), want) << std::hexfloat << values[n];
        }
    }
}

TEST_F(Printf, PdfNumberOutOfRange)
{
    // Too large and not finite are separate errors. The message for 1906 shows the magnitude, so
    // -3e9 is reported without its sign.
    struct {
        double x;
        int errnum;
        const char *msg;
    } cases[] = {
        {2147483647.5, 1906,
         "Floating point number 2147483647.5 too large for PDF"},
        {3e9, 1906, "Floating point number 3000000000 too large for PDF"},
        {-3e9, 1906, "Floating point number 3000000000 too large for PDF"},
        {1e300, 1906, "Floating point number 1e+300 too large for PDF"},
        {NAN, 1907, "Bad floating point number for PDF"},
        {INFINITY, 1907, "Bad floating point number for PDF"},
        {-INFINITY, 1907, "Bad floating point number for PDF"},
    };
    for (const auto &c : cases) {
        char buf[64];
        EXPECT_EQ(Err([&] { pdc_sprintf(pdc, pdc_true, buf, "%f", c.x); }),
                  c.errnum);
        EXPECT_STREQ(pdc_get_errmsg(pdc), c.msg);
    }

    /* the ordinary mode formats the same values without complaint */
    EXPECT_EQ(F("%f", 3e9), "3000000000");
    // Infinities print as "nan" too, without a sign, and the width 8 adds no padding.
    EXPECT_EQ(F("%f|%g|%8.2f", INFINITY, NAN, -INFINITY), "nan|nan|nan");
}

TEST_F(Printf, PdfModeLeavesOtherConversionsAlone)
{
    char buf[128];
    // Only the two %f follow the PDF rule, where 1e-9 becomes "0"; the first 0 is literal text.
    pdc_sprintf(pdc, pdc_true, buf, "%d 0 %f %f re %s %x", -3, 0.5, 1e-9,
                "f", 255u);
    EXPECT_STREQ(buf, "-3 0 0.5 0 re f FF");
}

TEST_F(Printf, OrdinaryFloatUsesTheCLibrary)
{
    // A plain %f gives a short form with up to 12 significant digits, so 1e-9 is "1e-09". Once a
    // width or precision is given, the C rules apply: 1.5 with width -6 has six decimals, and 2.25
    // with one decimal gives "2.2", unlike the half-up rounding of PDF mode.
    struct {
        std::string got;
        const char *want;
    } cases[] = {
        {F("%f", 0.1), "0.1"},
        {F("%f", 1.0 / 3), "0.333333333333"},
        {F("%.2f", 3.14159), "3.14"},
        {F("%8.3f|", 3.14159), "   3.142|"},
        {F("%-8.3f|", 3.14159), "3.142   |"},
        {F("%08.2f", -3.14159), "-0003.14"},
        {F("%*.*f", 7, 1, 2.25), "    2.2"},
        {F("%*f|", -6, 1.5), "1.500000|"},
        {F("%+.1f", 2.0), "+2.0"},
        {F("%g", 1e20), "1e+20"},
        {F("%.f", 2.5), "2.5"},  /* a bare '.' is no precision */
        {F("%f", 1e-9), "1e-09"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);

    /* a conversion longer than any scratch area is written in full */
    std::string big = F("%.600f", 1.0);
    // '1', '.' and 600 zeros.
    ASSERT_EQ(big.size(), 602u);
    EXPECT_EQ(big.substr(0, 4), "1.00");
    EXPECT_EQ(big.find_first_not_of('0', 2), std::string::npos);

    char buf[64];
    // The comma operator runs the conversion first and then compares buf, so the call's own result
    // is not used.
    EXPECT_STREQ((pdc_ftoa(pdc, "%.3f", buf, 2.0), buf), "2.000");
}

TEST_F(Printf, NumberWriters)
{
    char buf[128];
    // The width includes the sign, as in "-00123". Left justification always fills with blanks,
    // even if '0' was asked for, and the returned end then lies after them. The plus flag does not
    // touch negative numbers.
    struct {
        char *end;
        const char *want;
    } cases[] = {
        {pdc_ltoa(buf, -123, 6, '0', 10), "-00123"},
        {pdc_ltoa(buf, -123, 6, ' ', 10), "  -123"},
        {pdc_ltoa(buf, 0, 0, ' ', 10), "0"},
        {pdc_ltoa(buf, 255, 0, ' ', 16), "FF"},
        {pdc_uoff_t2a(buf, 255, 4, '0', 16, pdc_false), "00FF"},
        {pdc_uoff_t2a(buf, 255, 4, '0', 16, pdc_true), "FF  "},
        {pdc_uoff_t2a(buf, ULLONG_MAX, 0, ' ', 10, pdc_false),
         "18446744073709551615"},
        {pdc_off_t2a(buf, LLONG_MIN, 0, ' ', pdc_false, pdc_true),
         "-9223372036854775808"},
        {pdc_off_t2a(buf, 5, 4, '0', pdc_false, pdc_true), "+005"},
        {pdc_off_t2a(buf, 5, 4, '0', pdc_true, pdc_true), "+5  "},
    };
    /* each call overwrote buf, so check the length first and the last
     * result's text */
    for (const auto &c : cases)
        EXPECT_EQ((size_t) (c.end - buf), std::strlen(c.want)) << c.want;
    *cases[9].end = 0;
    // The zero had to be stored at the returned end, because buf still holds the tail of longer
    // results from earlier calls.
    EXPECT_STREQ(buf, "+5  ");

    *pdc_ltoa(buf, -123, 6, '0', 10) = 0;
    EXPECT_STREQ(buf, "-00123");
    *pdc_uoff_t2a(buf, 0xABCULL, 0, ' ', 16, pdc_false) = 0;
    EXPECT_STREQ(buf, "ABC");
}

// Hands back the raw count without the length check in F, which would fail for output that is cut
// on purpose.
int vsn(pdc_core *pdc, char *buf, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = pdc_vsnprintf(pdc, buf, size, fmt, ap);
    va_end(ap);
    return n;
}

// Takes no size: the limit is the fixed one of pdc_vsprintf, where 4095 characters fit and 4096
// raise.
int vs(pdc_core *pdc, char *buf, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = pdc_vsprintf(pdc, pdc_true, buf, fmt, ap);
    va_end(ap);
    return n;
}

TEST_F(Printf, VariableLimitCutsAndCounts)
{
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(vsn(pdc, buf, 5, "abcdefgh"), 8);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(buf[5], '#');

    /* cut inside a conversion; later pieces write nothing */
    std::memset(buf, '#', sizeof buf);
    // The full text is "abc-12345|" plus ten padded characters, 20 in all, while size 6 leaves
    // room for five and the zero.
    EXPECT_EQ(vsn(pdc, buf, 6, "%s-%d|%10s", "abc", 12345, "x"), 20);
    EXPECT_STREQ(buf, "abc-1");

    /* size 0 writes nothing at all; size 1 only the zero */
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(vsn(pdc, buf, 0, "abc%d", 1), 4);
    EXPECT_EQ(buf[0], '#');
    // A null buffer is allowed with size 0, which allows measuring a text before storing it.
    EXPECT_EQ(vsn(pdc, NULL, 0, "%s", "abc"), 3);
    EXPECT_EQ(vsn(pdc, buf, 1, "abc"), 3);
    EXPECT_EQ(buf[0], 0);

    /* a huge width is counted, never written past the buffer */
    EXPECT_EQ(vsn(pdc, buf, sizeof buf, "%100000d", 1), 100000);
    EXPECT_EQ(std::strlen(buf), sizeof buf - 1);

    /* the message parameter buffers of the core are bounded the same way */
    std::string client(5000, 'q');
    const char *p = pdc_errprintf(pdc, "%s", client.c_str());
    // The text is cut without an error, unlike with the fixed limit tested below.
    EXPECT_EQ(std::strlen(p), 2047u);
}

TEST_F(Printf, FixedLimitRaises1909)
{
    std::string fits(4095, 'a');
    std::string too_long(4096, 'a');
    // The extra 16 bytes keep a write past the limit inside the array, where the '#' at
    // PDC_GEN_BUFSIZE reveals it.
    char buf[PDC_GEN_BUFSIZE + 16];

    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(vs(pdc, buf, fits.c_str()), 4095);
    EXPECT_EQ(std::strlen(buf), 4095u);

    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(Err([&] { vs(pdc, buf, too_long.c_str()); }), 1909);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Buffer overflow in formatting function");
    EXPECT_EQ(buf[PDC_GEN_BUFSIZE], '#');

    /* conversions: the pieces written before the overflowing one stay */
    std::string head(4090, 'h');
    EXPECT_EQ(Err([&] { vs(pdc, buf, "%s %f %s", head.c_str(), 0.5, "xyz"); }),
              1909);
    EXPECT_EQ(std::strlen(buf), 4095u);
    // 4090 characters and " 0.5 " fill exactly 4095, so "xyz" has no room and none of it is
    // written.
    EXPECT_EQ(std::string(buf + 4090), " 0.5 ");
    // The three calls overflow through different padding: blanks before, blanks after, and zeros
    // behind a sign.
    EXPECT_EQ(Err([&] { vs(pdc, buf, "%5000d", 1); }), 1909);
    EXPECT_EQ(Err([&] { vs(pdc, buf, "%-5000s", "x"); }), 1909);
    EXPECT_EQ(Err([&] { vs(pdc, buf, "%05000d", -1); }), 1909);
    EXPECT_LT(std::strlen(buf), (size_t) PDC_GEN_BUFSIZE);

    /* client text into a small fixed buffer */
    char small[8];
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(pdc_sprintf_fix(pdc, pdc_false, small, sizeof small, "/%s",
                              "Name"), 5);
    EXPECT_STREQ(small, "/Name");
    EXPECT_EQ(Err([&] {
                  pdc_sprintf_fix(pdc, pdc_false, small, sizeof small, "/%s",
                                  "LongName");
              }),
              1909);
    // "/LongName" needs 10 bytes with its zero. The literal "/" was a piece of its own and stays.
    EXPECT_STREQ(small, "/");
    EXPECT_EQ(Err([&] {
                  pdc_sprintf_fix(pdc, pdc_false, small, sizeof small,
                                  "%.600f", 1.0);
              }),
              1909);
}

TEST_F(Printf, StreamOutput)
{
    FILE *fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    int n = pdc_fprintf(pdc, pdc_true, fp, "%s %f %100d|%-70s|%x\n", "a",
                        1.23456, 5, "b", 10u);
    // 1.23456 is rounded to the four decimals of a new core. The padding makes up the widths: 99
    // blanks and "5" for 100, "b" and 69 blanks for 70.
    std::string want = std::string("a 1.2346 ") + std::string(99, ' ') +
                       "5|b" + std::string(69, ' ') + "|A\n";
    EXPECT_EQ(n, (int) want.size());
    // A stream must be repositioned between writing and reading; this also flushes the output and
    // returns to the start.
    std::rewind(fp);
    char got[512] = {0};
    size_t r = std::fread(got, 1, sizeof got - 1, fp);
    std::fclose(fp);
    EXPECT_EQ(std::string(got, r), want);
}

} /* namespace */
