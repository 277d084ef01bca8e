/* String functions, string lists, number parsers, keyword tables, value
 * checks, dates, environment, bit arrays and byte readers. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "pc_core.h"
#include "pc_ctype.h"
#include "pc_util.h"

namespace {

// Tests that need a live core use this fixture and reach it as pdc. Functions that take no core
// are tested with plain TEST further down, so they run without one.
class Util : public CoreFixture {
protected:

    /* runs body in a protected block; the error number thrown, or 0 */
    template <class F>
    int caught(F &&body)
    {
        // The error number is read only when pdc_try reports a throw. Some calls record an error
        // and return normally, so reading the number regardless could report an error that was
        // never thrown.
        if (pdc_try(pdc, body))
            return pdc_get_errnum(pdc);
        return 0;
    }

    // Splits text and copies the result into a vector, so a table row can be compared with one ==.
    // A negative count marks unbalanced grouping, but its magnitude is still the number of
    // strings: "{a" with flag 1 gives -1 and one string, "a".
    std::vector<std::string> split(const char *text, int flags,
                                   int *count_out,
                                   const char *sep = nullptr)
    {
        char **list = nullptr;
        int n = pdc_split_stringlist(pdc, text, sep, flags, &list);
        *count_out = n;
        std::vector<std::string> out;
        int an = n < 0 ? -n : n;
        // The strings belong to the list, so they are copied out before pdc_cleanup_stringlist
        // releases it.
        for (int i = 0; i < an; i++)
            out.push_back(list[i]);
        // A text with no strings must leave the list pointer null. The cleanup below then receives
        // that null, which it has to accept.
        if (an == 0) {
            EXPECT_EQ(list, nullptr);
        }
        /* the count-only call agrees */
        EXPECT_EQ(pdc_split_stringlist(pdc, text, sep, flags, nullptr), n);
        pdc_cleanup_stringlist(pdc, list);
        return out;
    }
};

using SV = std::vector<std::string>;

} // namespace

/* ---- character classes ---------------------------------------------------- */

TEST(CType, ClassesAreAsciiOnly)
{
    // One counter per class. Counting members over the whole byte range catches a character added
    // to or lost from a class, which spot checks on single characters would miss.
    int nlower = 0, npunct = 0, nspace = 0, nhex = 0, ndelim = 0, nnum = 0,
        npdfsp = 0;
    for (int c = 0; c < 256; c++) {
        unsigned short v = pdc_ctype[c];
        // The bound is 0x7F, not 0x80, so DEL must be classless too.
        if (c >= 0x7F) {
            EXPECT_EQ(v, 0) << c;
        }
        nlower += (v & PDC_CT_LOWER) != 0;
        npunct += (v & PDC_CT_PUNCT) != 0;
        nspace += (v & PDC_CT_SPACE) != 0;
        nhex += (v & PDC_CT_HEX) != 0;
        ndelim += (v & PDC_CT_DELIM) != 0;
        nnum += (v & PDC_CT_NUM) != 0;
        npdfsp += (v & PDC_CT_PDFSP) != 0;
    }
    // The totals follow from ASCII: 94 visible characters less 52 letters and 10 digits leave 32
    // for punctuation, and 10 digits plus a-f and A-F make 22 hex digits.
    EXPECT_EQ(nlower, 26);
    EXPECT_EQ(npunct, 32);
    EXPECT_EQ(nspace, 6);
    EXPECT_EQ(nhex, 22);
    EXPECT_EQ(ndelim, 10);
    EXPECT_EQ(nnum, 13);
    EXPECT_EQ(npdfsp, 6);

    // Both space classes have six members but not the same six: the vertical tab is a space only
    // in the C sense, and the zero byte only in the PDF sense.
    EXPECT_TRUE(pdc_isspace('\v'));
    EXPECT_FALSE(pdc_ispdfspace('\v'));
    EXPECT_TRUE(pdc_ispdfspace('\0'));
    EXPECT_TRUE(pdc_isdelim('{'));
    EXPECT_FALSE(pdc_isdelim('#'));
    EXPECT_TRUE(pdc_isoct('7'));
    EXPECT_FALSE(pdc_isoct('8'));
    // Equality instead of a mask test, so an extra class bit on the character fails as well as a
    // missing one.
    EXPECT_EQ(pdc_ctype[(unsigned char) ' '],
              PDC_CT_SPACE | PDC_CT_BLANK | PDC_CT_PDFSP);
    EXPECT_EQ(pdc_ctype[(unsigned char) '7'],
              PDC_CT_DIGIT | PDC_CT_OCT | PDC_CT_HEX | PDC_CT_NUM);
    EXPECT_EQ(pdc_tolower('Q'), 'q');
    // Bytes above ASCII must come back unchanged. In Latin-1, 0xC4 and 0xE4 are an upper and lower
    // case pair, so a locale-aware conversion could fold them.
    EXPECT_EQ(pdc_tolower(0xC4), 0xC4);
    EXPECT_EQ(pdc_toupper('z'), 'Z');
    EXPECT_EQ(pdc_toupper(0xE4), 0xE4);
}

/* ---- copies and lengths ------------------------------------------------- */

TEST_F(Util, CopiesHandleByteOrderMarks)
{
    char *a = pdc_strdup_ext(pdc, "\xEF\xBB\xBFx", PDC_COPY_STRIP_MARK, "t");
    EXPECT_STREQ(a, "x");
    char *b = pdc_strdup_ext(pdc, "x", PDC_COPY_ADD_MARK, "t");
    EXPECT_STREQ(b, "\xEF\xBB\xBFx");
    // Asking for a mark on text that already starts with one must not put a second one in front.
    char *c = pdc_strdup_ext(pdc, "\xEF\xBB\xBFx", PDC_COPY_ADD_MARK, "t");
    EXPECT_STREQ(c, "\xEF\xBB\xBFx");
    char *d = pdc_strdup_withbom(pdc, "ab");
    // The literal is split because a hex escape takes every hex digit that follows, so "\xBFab"
    // would be read as one oversized character.
    EXPECT_STREQ(d, "\xEF\xBB\xBF" "ab");
    // Null in gives null out for both kinds of copy, not an empty string.
    EXPECT_EQ(pdc_strdup(pdc, nullptr), nullptr);
    EXPECT_EQ(pdc_strdup_tmp(pdc, nullptr), nullptr);
    for (char *p : {a, b, c, d})
        pdc_free(pdc, p);
}

TEST_F(Util, CopyOfUtf16TextIsWholeWithTwoZeroBytes)
{
    // The leading FE FF makes pdc_strlen treat the text as UTF-16 and count bytes up to two zero
    // bytes: two for the mark and two for U+0041 make 4. An ordinary strlen would stop at the zero
    // byte at index 2.
    const char w[] = "\xFE\xFF\x00\x41\x00\x00";
    EXPECT_EQ(pdc_strlen(w), 4u);
    // pdc_wstrlen needs no mark to count this way, and its result is also in bytes, not in 16-bit
    // units.
    EXPECT_EQ(pdc_wstrlen("\x00\x41\x00\x42\x00\x00"), 4u);
    char *c = pdc_strdup(pdc, w);
    // Six bytes are compared: the four of the text and both terminating zeros. A string comparison
    // would end at the first zero and never see the 0x41.
    EXPECT_EQ(memcmp(c, "\xFE\xFF\x00\x41\x00\x00", 6), 0);
    pdc_free(pdc, c);

    char *t = pdc_strdup_tmp(pdc, "temp");   /* released with the core */
    EXPECT_STREQ(t, "temp");

    char *d = pdc_strdup2(pdc, "abcdef", 3);
    EXPECT_STREQ(d, "abc");
    pdc_free(pdc, d);

    char out[8];
    // The first byte holds the length, 3, so the X behind the counted characters is not copied and
    // the output gets a C terminator instead.
    EXPECT_EQ(pdc_convert_pascal_str("\x03" "abcX", out), 3);
    EXPECT_STREQ(out, "abc");
}

TEST_F(Util, Utf8StrprintCutsAt256BytesAndStripsMark)
{
    // Longer than the 256 byte limit, so both calls have to cut. With the mark in front, the cut
    // leaves 3 mark bytes and 253 letters, and removing the mark then gives 253.
    std::string longtext(300, 'q');
    const char *p = pdc_utf8strprint(pdc, longtext.c_str());
    EXPECT_EQ(strlen(p), 256u);

    std::string marked = "\xEF\xBB\xBF" + longtext;
    const char *m = pdc_utf8strprint(pdc, marked.c_str());
    EXPECT_EQ(strlen(m), 253u);   /* the mark counts among the 256 */
    EXPECT_STREQ(pdc_utf8strprint(pdc, "\xEF\xBB\xBFhi"), "hi");
}

/* ---- comparisons and edits ------------------------------------------- */

TEST_F(Util, ComparisonsAreNullSafeAndFoldAsciiOnly)
{
    // A null sorts before a non-null string and equals another null. In the last row the two bytes
    // must stay different under pdc_stricmp, as only ASCII letters are folded.
    struct Case { const char *a, *b; int sign_cmp, sign_icmp; } cases[] = {
        {nullptr, nullptr, 0, 0},
        {nullptr, "a", -1, -1},
        {"a", nullptr, 1, 1},
        {"ABC", "abd", -1, -1},
        {"ABC", "abc", -1, 0},
        {"abc", "ab", 1, 1},
        {"\xC4", "\xE4", -1, -1},
    };
    // The table fixes only the sign of a result, so any int is reduced to -1, 0 or 1 before
    // comparing.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case &c : cases) {
        EXPECT_EQ(sign(pdc_strcmp(c.a, c.b)), c.sign_cmp)
            << (c.a ? c.a : "NULL") << " " << (c.b ? c.b : "NULL");
        EXPECT_EQ(sign(pdc_stricmp(c.a, c.b)), c.sign_icmp)
            << (c.a ? c.a : "NULL") << " " << (c.b ? c.b : "NULL");
    }
    // Here the value itself is checked: it is the difference of the folded characters, 97 - 98 =
    // -1. Unfolded, 'A' - 'b' would be -33.
    EXPECT_EQ(pdc_stricmp("A", "b"), 'a' - 'b');
    // Four characters compare LEFT with left and are equal. A limit of five brings in 'm' against
    // 'x', which decides the order.
    EXPECT_EQ(pdc_strincmp("LEFTmargin", "leftx", 4), 0);
    EXPECT_LT(pdc_strincmp("LEFTmargin", "leftx", 5), 0);
    // A limit beyond the end of both strings must stop at their terminators.
    EXPECT_EQ(pdc_strincmp("ab", "AB", 10), 0);
    EXPECT_EQ(pdc_wstrcmp("ab", "abc"), -1);
    EXPECT_EQ(pdc_wstrcmp("abc", "ab"), 1);
    EXPECT_EQ(pdc_wstrcmp("abc", "abc"), 0);
    EXPECT_LT(pdc_wstrcmp("abc", "abd"), 0);
}

TEST_F(Util, TrimAndCaseConversionInPlace)
{
    // These are arrays and not pointers to literals because the functions edit the text where it
    // stands. pdc_strtrim removes only trailing space, so the two leading blanks survive, while
    // pdc_str2trim below clears both ends.
    char a[] = "  a b \t\n";
    EXPECT_EQ(pdc_strtrim(a), a);
    EXPECT_STREQ(a, "  a b");
    char b[] = " \v x y \r";
    EXPECT_STREQ(pdc_str2trim(b), "x y");
    // Nothing but blanks: trimming from both ends must meet at an empty string and not run past
    // the buffer.
    char c[] = "   ";
    EXPECT_STREQ(pdc_str2trim(c), "");
    char d[] = "aB\xE4z";
    EXPECT_STREQ(pdc_strtoupper(d), "AB\xE4Z");
    EXPECT_STREQ(pdc_strtolower(d), "ab\xE4z");
}

TEST_F(Util, ByteHelpersOfTheConverter)
{
    // An odd length of five has two whole pairs, and the check covers just those: 01 02 03 04
    // becomes 02 01 04 03.
    char in[] = "\x01\x02\x03\x04\x05";
    char out[8] = {0};
    pdc_swap_bytes2(in, 5, out);
    EXPECT_EQ(memcmp(out, "\x02\x01\x04\x03", 4), 0);
    // A null output makes the swap work on the input itself. The four bytes are reversed as one
    // group, unlike the pairwise swap above.
    pdc_swap_bytes4(in, 4, nullptr);
    EXPECT_EQ(memcmp(in, "\x04\x03\x02\x01", 4), 0);
    pdc_swap_bytes2(nullptr, 4, out);   /* nothing happens */

    char wide[8] = "AB";
    // Input and output are the same buffer, so the order of writing matters: storing 00 41 for the
    // first letter before the second is read would overwrite the 'B' at index 1.
    pdc_inflate_ascii(wide, 2, wide, pdc_utf16be);   /* in place */
    EXPECT_EQ(memcmp(wide, "\x00" "A" "\x00" "B", 4), 0);
    char le[4];
    pdc_inflate_ascii("AB", 2, le, pdc_utf16le);
    EXPECT_EQ(memcmp(le, "A\x00" "B\x00", 4), 0);
    // On a little-endian host pdc_utf16 gives the same bytes as pdc_utf16le, which is what the
    // next line expects.
    pdc_inflate_ascii("AB", 2, le, pdc_utf16);       /* host order */
    EXPECT_EQ(memcmp(le, "A\x00" "B\x00", 4), 0);

    const pdc_byte s[] = {0x12, 0x34, 0x56, 0x78};
    // The second argument counts characters, not bytes, and the third is the bytes per character.
    // Index 1 with width 2 therefore starts at byte 2 and gives 0x5678, high byte first.
    EXPECT_EQ(pdc_get_string_value(s, 2, 1), 0x56);
    EXPECT_EQ(pdc_get_string_value(s, 1, 2), 0x5678);
}

/* ---- splitting ------------------------------------------------------------- */

TEST_F(Util, SplitTable)
{
    // Flag 1 turns on grouping by braces, 2 by double quotes, and 3 both; with 0 these characters
    // are ordinary text. Only the outermost pair is removed, so "{a {b} c}" yields "a {b} c".
    // Empty braces still produce an empty string, and groups that touch, as in "{a}{b}", join into
    // "ab" because only a separator ends a string. A group left open or a stray closing brace
    // makes the count negative.
    struct Case { const char *text; int flags; int count; SV strings; } cases[] = {
        {"  a b   ", 0, 2, {"a", "b"}},
        {"a {b c} d", 1, 3, {"a", "b c", "d"}},
        {"{a {b} c}", 1, 1, {"a {b} c"}},
        {"{} x", 1, 2, {"", "x"}},
        {"a \\{ b", 1, 3, {"a", "{", "b"}},
        {"a\\\\b", 1, 1, {"a\\b"}},
        {"{a", 1, -1, {"a"}},
        {"a}", 1, -1, {"a}"}},
        {"{a {b} c", 1, -1, {"a {b} c"}},
        {"{x \\} y}", 1, 1, {"x } y"}},
        {"{x {\\} y}}", 1, 1, {"x {\\} y}"}},   /* deeper: escape kept */
        {"{a \\\\\\\\ b}", 1, 1, {"a \\\\ b"}},  /* depth 1: pairs fold */
        {"{{a \\\\ b}}", 1, 1, {"{a \\\\ b}"}},   /* depth 2: pairs kept */
        {"\"a b\" c", 2, 2, {"a b", "c"}},
        {"\"a \\\" b\"", 2, 1, {"a \" b"}},
        {"x\\\\y", 2, 1, {"x\\y"}},
        {"\"open", 2, -1, {"open"}},
        {"\"a b\" {c d}", 3, 3, {"\"a", "b\"", "c d"}},   /* braces win */
        {"{a b} \"c d\"", 0, 4, {"{a", "b}", "\"c", "d\""}},
        {"\xEF\xBB\xBF x y", 0, 2, {"x", "y"}},
        {"   ", 1, 0, {}},
        {"", 0, 0, {}},
        {"\xEF\xBB\xBF  ", 0, 0, {}},
        {"\ta\fb\vc\rd\ne", 0, 5, {"a", "b", "c", "d", "e"}},
        {"{a}{b}", 1, 1, {"ab"}},
    };
    for (const Case &c : cases) {
        int n = 0;
        SV got = split(c.text, c.flags, &n);
        EXPECT_EQ(n, c.count) << "text: " << c.text;
        EXPECT_EQ(got, c.strings) << "text: " << c.text;
    }

    int n = 0;
    // Two separators in a row act as one: the gap in ",," gives no empty string, so three strings
    // result.
    EXPECT_EQ(split("a,b,,c", 0, &n, ","), (SV{"a", "b", "c"}));
    EXPECT_EQ(split("a b", 0, &n, ""), (SV{"a b"}));
    EXPECT_EQ(pdc_split_stringlist(pdc, nullptr, nullptr, 0, nullptr), 0);
    pdc_cleanup_stringlist(pdc, nullptr);
}

TEST_F(Util, SplitManyStringsKeepsThemContiguous)
{
    std::string text;
    for (int i = 0; i < 1000; i++)
        text += "w" + std::to_string(i) + " ";
    char **list = nullptr;
    // ASSERT, because the lines below index up to 999 and would read outside a shorter list. The
    // blank after the last word must not add a 1001st string.
    ASSERT_EQ(pdc_split_stringlist(pdc, text.c_str(), nullptr, 0, &list), 1000);
    EXPECT_STREQ(list[0], "w0");
    EXPECT_STREQ(list[999], "w999");
    // A string must begin directly behind its predecessor's terminator: "w0" takes three bytes, so
    // list[1] is list[0] + 3. Separately allocated strings would fail here.
    for (int i = 1; i < 1000; i++)
        EXPECT_EQ(list[i], list[i - 1] + strlen(list[i - 1]) + 1);
    pdc_cleanup_stringlist(pdc, list);
}

TEST_F(Util, SplitRandomGroupingTextsStayInBounds)
{
    /* texts dense in braces, quotes, backslashes and separators; under the
     * sanitizers this catches any write past the list's buffer */
    const char alphabet[] = "{}\\\" a\t";
    // A fixed seed gives the same 3000 texts on each run, so a failure can be reproduced.
    unsigned seed = 12345;
    for (int iter = 0; iter < 3000; iter++) {
        char text[24];
        // Lengths run from 0 to 22, so the terminator fits inside the 24 bytes.
        int len = iter % 23;
        for (int i = 0; i < len; i++) {
            seed = seed * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat after a few
            // steps. The -1 leaves out the alphabet's own terminator, which would otherwise end
            // some texts early.
            text[i] = alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        text[len] = 0;
        for (int flags = 0; flags < 4; flags++) {
            char **list = nullptr;
            int n = pdc_split_stringlist(pdc, text, nullptr, flags, &list);
            int an = n < 0 ? -n : n;
            size_t total = 0;
            for (int i = 0; i < an; i++)
                total += strlen(list[i]) + 1;
            // Strings plus their terminators can need at most one byte more than the input, since
            // a separator becomes a terminator and the last string adds one. "a b" has length 3
            // and needs 2 + 2 = 4.
            EXPECT_LE(total, (size_t) len + 1) << text;
            pdc_cleanup_stringlist(pdc, list);
        }
    }
}

/* ---- backslash escapes --------------------------------------------------- */

TEST_F(Util, SubstBackslashConvertsEscapes)
{
    // Octal and hex escapes give byte values: \101 is 64 + 1 = 65, the letter A. A hex escape
    // takes two digits, so the '!' after \xff stays text.
    struct Case { const char *in; const char *out; } cases[] = {
        {"a\\tb", "a\tb"},
        {"\\101", "A"},
        {"\\x41", "A"},
        {"\\xff!", "\xff!"},
        {"\\\\", "\\"},
        {"\\a\\b\\e\\f\\n\\r\\v", "\a\b\x1b\f\n\r\v"},
        {"plain", "plain"},
        {"\\377", "\xff"},
    };
    for (const Case &c : cases) {
        char buf[64];
        // Conversion happens in the buffer, so the literal is copied to writable memory first. The
        // returned length is the new one: the four characters of a\tb become three.
        strcpy(buf, c.in);
        int n = pdc_subst_backslash(pdc, (pdc_byte *) buf, (int) strlen(buf),
                                    nullptr, pdc_bytes, pdc_false);
        EXPECT_EQ(n, (int) strlen(c.out)) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST_F(Util, SubstBackslashRecordsOrThrows1574)
{
    // Reasons for failing differ: an unknown letter, too few hex digits, a backslash with nothing
    // behind it, 8 as an octal digit, and \400, which is 256 and exceeds a byte. The message
    // quotes the sequence from its backslash on, without the text before it.
    struct Case { const char *in; const char *msg; } cases[] = {
        {"\\q12", "Illegal escape sequence '\\q12'"},
        {"\\x4", "Illegal escape sequence '\\x4'"},
        {"\\xg1", "Illegal escape sequence '\\xg1'"},
        {"ab\\", "Illegal escape sequence '\\'"},
        {"\\N12", "Illegal escape sequence '\\N12'"},
        {"\\400", "Illegal escape sequence '\\400'"},
        {"\\18", "Illegal escape sequence '\\18'"},
    };
    for (const Case &c : cases) {
        char buf[64];
        strcpy(buf, c.in);
        int n = pdc_subst_backslash(pdc, (pdc_byte *) buf, (int) strlen(buf),
                                    nullptr, pdc_bytes, pdc_false);
        // With pdc_false as last argument the failure is reported by -1 and the error is only
        // recorded, so the number and text can be read without a protected block.
        EXPECT_EQ(n, -1) << c.in;
        EXPECT_EQ(pdc_get_errnum(pdc), 1574) << c.in;
        EXPECT_STREQ(pdc_get_errmsg(pdc), c.msg);
        EXPECT_STREQ(buf, c.in) << "text must stay untouched";
    }

    char buf[] = "x\\q";
    // The same kind of bad escape with pdc_true throws instead of returning -1.
    EXPECT_EQ(caught([&] {
                  pdc_subst_backslash(pdc, (pdc_byte *) buf, 3, nullptr,
                                      pdc_bytes, pdc_true);
              }),
              1574);
}

TEST_F(Util, SubstBackslashInUtf16Text)
{
    /* big-endian units: A \ x 4 1 \ 4 0 1 U+4E2D */
    pdc_byte w[] = {0, 'A', 0, '\\', 0, 'x', 0, '4', 0, '1',
                    0, '\\', 0, '4', 0, '0', 0, '1', 0x4E, 0x2D, 0, 0};
    // Ten units, 20 bytes, go in and four units, 8 bytes, come out: A, \x41 as U+0041, \401 as 4 *
    // 64 + 1 = 257 or U+0101, and U+4E2D untouched. A value above 255 is accepted here, although
    // the byte form rejects \400.
    int n = pdc_subst_backslash(pdc, w, 20, nullptr, pdc_utf16, pdc_false);
    ASSERT_EQ(n, 8);
    // The last two zeros are part of the comparison, so the shortened text must be terminated
    // again by a full 16-bit zero.
    const pdc_byte expect[] = {0, 'A', 0, 'A', 1, 1, 0x4E, 0x2D, 0, 0};
    EXPECT_EQ(memcmp(w, expect, sizeof expect), 0);

    // A character above U+00FF right after the backslash cannot be an escape letter and has its
    // own error, 1576, not 1574.
    pdc_byte bad[] = {0, '\\', 0x4E, 0x2D, 0, 0};
    EXPECT_EQ(pdc_subst_backslash(pdc, bad, 4, nullptr, pdc_utf16, pdc_false),
              -1);
    EXPECT_EQ(pdc_get_errnum(pdc), 1576);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Illegal UTF-16 escape sequence (character U+4E2D > U+00FF)");
}

/* ---- numbers ---------------------------------------------------------------- */

TEST(Numbers, Str2Double)
{
    // A comma works as the decimal point, and digits before it may be missing. A bare trailing e
    // counts as exponent 1, so "1e" is 10, whereas "1e+" is among the failures below.
    struct Ok { const char *s; double v; } oks[] = {
        {"1,5", 1.5}, {"-.5", -0.5}, {"2e3", 2000}, {"1e", 10},
        {"+7", 7}, {"0", 0}, {"3.25", 3.25}, {"1.5E-2", 0.015},
        {"12e+2", 1200}, {"0.000001", 1e-6},
    };
    for (const Ok &o : oks) {
        // The odd start value shows that the parser writes its result; in the failing loop it
        // proves that 0.0 is stored on failure too.
        double d = -99;
        EXPECT_TRUE(pdc_str2double(o.s, &d)) << o.s;
        EXPECT_DOUBLE_EQ(d, o.v) << o.s;
    }
    // 400 nines are beyond the largest double, about 1.8e308, so a well-formed number still fails
    // by overflow. 1e-400 fails at the other end, being too small to represent.
    std::string huge(400, '9');
    const char *fails[] = {"5.", "1e+", "0e1", "1e400", "", "-", "e5",
                           "1x", "1.2.3", "1e5x", ".", "1e-400",
                           huge.c_str()};
    for (const char *s : fails) {
        double d = -99;
        EXPECT_FALSE(pdc_str2double(s, &d)) << s;
        EXPECT_EQ(d, 0.0) << s;
    }
}

TEST(Numbers, Str2Integer)
{
    // Bit 1 of the flags selects an unsigned target, 0x10 takes hex digits without a prefix, and
    // 0x40 reads octal, so 777 is 7 * 64 + 7 * 8 + 7 = 511. Without these, hex needs a leading x
    // or 0x, or a closed pair of angle brackets. The int limits are tested on both sides:
    // 2147483647 passes and 2147483648 fails.
    struct Case { const char *s; int flags; bool ok; long long v; } cases[] = {
        {"0x1F", 0, true, 31},      {"<1F>", 0, true, 31},
        {"x1F", 0, true, 31},       {"1F", 0, false, 0},
        {"0X1f", 0, true, 31},      {"<1F", 0, false, 0},
        {"0x", 0, false, 0},        {"-12", 0, true, -12},
        {"+12", 0, true, 12},       {"", 0, false, 0},
        {"-", 0, false, 0},         {"0", 0, true, 0},
        {"777", 0x40, true, 511},   {"8", 0x40, false, 0},
        {"1F", 0x10, true, 31},     {"0x1F", 0x20, false, 0},
        {"2147483647", 0, true, 2147483647LL},
        {"-2147483648", 0, true, -2147483648LL},
        {"2147483648", 0, false, 0},
        {"99999999999999999999999", 0, false, 0},
        {"4294967295", 1, true, 4294967295LL},
        {"-1", 1, false, 0},
    };
    for (const Case &c : cases) {
        long long v = 0;
        int32_t iv = 77;
        bool ok = pdc_str2integer(c.s, c.flags, &iv);
        // An unsigned result is stored in a signed variable, where 4294967295 reads as -1. Going
        // through uint32_t recovers the value before it is widened.
        v = (c.flags & 1) ? (long long) (uint32_t) iv : (long long) iv;
        EXPECT_EQ(ok, c.ok) << c.s;
        EXPECT_EQ(v, c.v) << c.s;
    }

    /* narrow targets: only their own bytes are written */
    unsigned char b[2] = {0xAA, 0xAA};
    // 200 is above 127 and fails as a signed byte, yet the target is still set to 0. Adding the
    // unsigned bit, flags 3, makes the same text valid.
    EXPECT_FALSE(pdc_str2integer("200", 2, b));
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 0xAA);
    EXPECT_TRUE(pdc_str2integer("200", 3, b));
    EXPECT_EQ(b[0], 200);
    EXPECT_FALSE(pdc_str2integer("-1", 3, b));
    signed char sc;
    EXPECT_TRUE(pdc_str2integer("-128", 2, &sc));
    EXPECT_EQ(sc, -128);
    // Flag 4 selects a two byte target. The range is not symmetric: -32768 fits and 32768 does
    // not.
    short s;
    EXPECT_TRUE(pdc_str2integer("-32768", 4, &s));
    EXPECT_EQ(s, -32768);
    EXPECT_FALSE(pdc_str2integer("32768", 4, &s));
    unsigned short us;
    EXPECT_TRUE(pdc_str2integer("<FFFF>", 5, &us));
    EXPECT_EQ(us, 0xFFFF);
}

TEST_F(Util, Str2IntegerExtCutsTheCopy)
{
    int v = 0;
    // Only the first three characters are parsed, so "12345" gives 123. The length in the second
    // call is far larger than the text and must not read beyond its end.
    EXPECT_TRUE(pdc_str2integer_ext(pdc, "12345", 3, 0, 0, &v));
    EXPECT_EQ(v, 123);
    EXPECT_TRUE(pdc_str2integer_ext(pdc, "42", 0x7FFF, PDC_COPY_TEMP_MEMORY,
                                    0, &v));
    EXPECT_EQ(v, 42);
}

/* ---- log rendering ------------------------------------------------------- */

TEST_F(Util, StrprintForms)
{
    // A length of 0 means the string is measured up to its zero byte, so texts with zeros inside
    // give their length. A maxchar of 0 means no cut; otherwise three dots follow, written in the
    // same form as the text, as \056 in octal or \x2E in hex. The Java form takes byte pairs, low
    // byte first, so an odd length is printed as plain text.
    struct Case { const char *s; int len; int maxchar; pdc_strform_kind f;
                  const char *out; } cases[] = {
        {"abcdef", 0, 3, strform_readable, "abc..."},
        {"AB", 0, 0, strform_hexa, "\\x41\\x42"},
        {"a\x01\"", 0, 0, strform_readable, "a\\001\\\""},
        {"a\0b", 3, 0, strform_readable0, "a b"},
        {"a\0b", 3, 0, strform_readable, "a\\000b"},
        {"AB", 0, 0, strform_octal, "\\101\\102"},
        {"ABC", 0, 1, strform_octal, "\\101\\056\\056\\056"},
        {"ABC", 0, 2, strform_hexa, "\\x41\\x42\\x2E\\x2E\\x2E"},
        {"\xA0\x9F", 0, 0, strform_readable, "\xA0\\237"},
        {"A\0B\0", 4, 0, strform_java, "\\u0041\\u0042"},
        {"A\0B\0", 4, 2, strform_java, "\\u0041\\u002E\\u002E\\u002E"},
        {"odd", 3, 0, strform_java, "odd"},
        {"abc", 0, 0, strform_java, "abc"},
        {"", 0, 0, strform_readable, ""},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(pdc_strprint(pdc, c.s, c.len, c.maxchar, c.f), c.out)
            << c.out;
    EXPECT_STREQ(pdc_strprint(pdc, nullptr, 0, 0, strform_readable), "");
    // Both sides of the borders are tested: 32 and 160 are the first printable values after the
    // control ranges, and 127 to 159 is the gap between them.
    EXPECT_FALSE(pdc_logg_isprint(31));
    EXPECT_TRUE(pdc_logg_isprint(32));
    EXPECT_FALSE(pdc_logg_isprint(127));
    EXPECT_FALSE(pdc_logg_isprint(159));
    EXPECT_TRUE(pdc_logg_isprint(160));
}

/* ---- variable substitution -------------------------------------------- */

TEST_F(Util, SubstituteVariables)
{
    // Values may contain variables themselves: $nest becomes [$dir], then [/usr/$name], then
    // [/usr/Folvex]. The closing bracket has to be among the delimiters, or the name read there
    // would be "dir]".
    const char *vars[] = {"name", "dir", "self", "nest"};
    const char *vals[] = {"Folvex", "/usr/$name", "x$self", "[$dir]"};
    struct Case { const char *in; const char *out; int e0, e1; } cases[] = {
        {"hello $name!", "hello Folvex!", -1, 0},
        {"$dir/lib", "/usr/Folvex/lib", -1, 0},
        {"$nest", "[/usr/Folvex]", -1, 0},
        {"cost $$5", "cost $5", -1, 0},
        {"a $nope/b", "a $nope/b", 2, 5},
        {"$name$name", "FolvexFolvex", -1, 0},
    };
    for (const Case &c : cases) {
        // The start value 7 shows that the first entry is really set: -1 on success, otherwise the
        // offset of the unknown variable. The second entry is its length: in "a $nope/b" that is
        // offset 2 and length 5, dollar sign included.
        int errind[2] = {7, 7};
        char *r = pdc_substitute_variables(pdc, c.in, '$', "/!]", vars, vals,
                                           4, errind);
        EXPECT_STREQ(r, c.out) << c.in;
        EXPECT_EQ(errind[0], c.e0) << c.in;
        if (c.e0 >= 0) {
            EXPECT_EQ(errind[1], c.e1) << c.in;
        }
        pdc_free(pdc, r);
    }

    /* a value that refers to itself stops instead of running forever */
    int errind[2];
    char *r = pdc_substitute_variables(pdc, "$self", '$', "/", vars, vals, 4,
                                       errind);
    // Each round puts one more x in front of $self, so the offset grows with the rounds. The exact
    // limit is left open: the test asks only for an error, the length 5 of "$self" and at least
    // four rounds.
    EXPECT_GE(errind[0], 0);
    EXPECT_EQ(errind[1], 5);
    EXPECT_EQ(strncmp(r, "xxxx", 4), 0);
    pdc_free(pdc, r);
}

/* ---- keyword tables --------------------------------------------------------- */

namespace {
// The lookup tables end with a NULL word, not a zero code, because 0 is the valid code of winansi.
// The repeated word and the shared code 1 are there to fix which row wins.
const pdc_keyconn enc_keys[] = {
    {"winansi", 0}, {"macroman", 1}, {"dup", 5}, {"dup", 6}, {"alias", 1},
    {"\xC4rger", 9}, {"neg", -3}, {NULL, 0},
};
const pdc_keyconn margin_keys[] = {{"left", 1}, {"leftmargin", 2}, {NULL, 0}};
const pdc_keyconn style_keys[] = {{"bold", 1}, {"italic", 2}, {NULL, 0}};
const pdc_keyconn page_keys[] = {{"page", 7}, {"Last", 8}, {NULL, 0}};
} // namespace

TEST(Keywords, ExactAndCaseInsensitiveLookups)
{
    // A lookup needs the whole word, so neither a prefix nor a longer word matches. Of the two dup
    // rows the first one, 5, is found.
    struct Case { const char *kw; int exact; int ci; } cases[] = {
        {"winansi", 0, 0},
        {"WinAnsi", pdc_code_notfound, 0},
        {"win", pdc_code_notfound, pdc_code_notfound},
        {"winansix", pdc_code_notfound, pdc_code_notfound},
        {"dup", 5, 5},
        {"\xC4rger", 9, 9},
        {"\xE4rger", pdc_code_notfound, pdc_code_notfound},
        {"NEG", pdc_code_notfound, -3},
        {"", pdc_code_notfound, pdc_code_notfound},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pdc_get_keycode(c.kw, enc_keys), c.exact) << c.kw;
        EXPECT_EQ(pdc_get_keycode_ci(c.kw, enc_keys), c.ci) << c.kw;
    }
    // Two words share code 1; the reverse lookup returns the earlier row, macroman, not alias.
    EXPECT_STREQ(pdc_get_keyword(1, enc_keys), "macroman");
    EXPECT_EQ(pdc_get_keyword(42, enc_keys), nullptr);
    // Pointers are compared here, not text: the result is the table's own word, so it does not
    // depend on the lifetime of the string passed in.
    EXPECT_EQ(pdc_get_int_keyword("MACROMAN", enc_keys), enc_keys[1].word);
    EXPECT_EQ(pdc_get_int_keyword("nothing", enc_keys), nullptr);
}

TEST(Keywords, UniquePrefix)
{
    EXPECT_EQ(pdc_get_keycode_unique("lef", margin_keys), pdc_code_ambiguous);
    // A complete word is still ambiguous when it also begins another one: "left" is a keyword and
    // a prefix of leftmargin.
    EXPECT_EQ(pdc_get_keycode_unique("left", margin_keys), pdc_code_ambiguous);
    EXPECT_EQ(pdc_get_keycode_unique("leftm", margin_keys), 2);
    EXPECT_EQ(pdc_get_keycode_unique("leftmarginx", margin_keys),
              pdc_code_notfound);
    EXPECT_EQ(pdc_get_keycode_unique("", margin_keys), pdc_code_ambiguous);
    EXPECT_EQ(pdc_get_keycode_unique("b", style_keys), 1);
}

TEST_F(Util, KeywordMask)
{
    // The codes of the words are combined as bits, 1 | 2 = 3, so such a table needs codes with
    // separate bits. One unknown word makes the whole call fail.
    EXPECT_EQ(pdc_get_keymask_ci(pdc, "fontstyle", "bold italic", style_keys),
              3);
    EXPECT_EQ(pdc_get_keymask_ci(pdc, "fontstyle", " BOLD ", style_keys), 1);
    EXPECT_EQ(pdc_get_keymask_ci(pdc, "fontstyle", "", style_keys), 0);
    EXPECT_EQ(pdc_get_keymask_ci(pdc, "fontstyle", "bold oblique", style_keys),
              pdc_code_notfound);
    EXPECT_EQ(pdc_get_errnum(pdc), 1414);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Option 'fontstyle' has bad keyword 'oblique'");

    // The message quotes at most 256 characters of a bad word, so an oversized option value is
    // shortened there.
    std::string longword(300, 'z');
    EXPECT_EQ(pdc_get_keymask_ci(pdc, "o", longword.c_str(), style_keys),
              pdc_code_notfound);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
              "Option 'o' has bad keyword '" + std::string(256, 'z') + "'");
}

TEST_F(Util, KeywordWithTrailingNumber)
{
    int num = 0;
    // The digits at the end are split off as the number and the rest is looked up. Without digits
    // the number is -1, which keeps "page" apart from "page0".
    EXPECT_EQ(pdc_get_keycode_num(pdc, "opt", "page12", 0, page_keys, &num), 7);
    EXPECT_EQ(num, 12);
    EXPECT_EQ(pdc_get_keycode_num(pdc, "opt", "page", 0, page_keys, &num), 7);
    EXPECT_EQ(num, -1);
    EXPECT_EQ(pdc_get_keycode_num(pdc, "opt", "LAST3", 0, page_keys, &num), 8);
    EXPECT_EQ(num, 3);
    // Flag 0x80 makes the lookup case-sensitive, so LAST no longer finds Last. The message shows
    // the word after its digit has been taken off.
    EXPECT_EQ(pdc_get_keycode_num(pdc, "opt", "LAST3", 0x80, page_keys, &num),
              pdc_code_notfound);
    EXPECT_EQ(pdc_get_errnum(pdc), 1414);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Option 'opt' has bad keyword 'LAST'");

    EXPECT_EQ(pdc_get_keycode_num(pdc, "opt", "page1x", 0, page_keys, &num),
              pdc_code_notfound);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Option 'opt' has bad keyword 'page1x'");

    // The table word itself ends in 1x, so the full text matches and code 4 is returned, but 1x is
    // no integer and 1410 is recorded. A caller must look at the error number as well as the code.
    const pdc_keyconn bad_int[] = {{"page1x", 4}, {NULL, 0}};
    EXPECT_EQ(pdc_get_keycode_num(pdc, "opt", "page1x", 0, bad_int, &num), 4);
    EXPECT_EQ(pdc_get_errnum(pdc), 1410);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Option 'opt' has bad integer value '1x'");
}

TEST(Keywords, HandleTypes)
{
    EXPECT_STREQ(pdc_get_handletype(18), "image");
    EXPECT_STREQ(pdc_get_handletype(9), "3ddata");
    EXPECT_STREQ(pdc_get_handletype(26), "string");
    EXPECT_EQ(pdc_get_handletype(3), nullptr);
    int rows = 0;
    // Codes must run without gaps from 9 in table order, so 18 rows end at 26, the code of string.
    // A new row has to continue the sequence and raise the count.
    for (const pdc_keyconn *k = pdc_handletypes; k->word; k++, rows++)
        EXPECT_EQ(k->code, 9 + rows);
    EXPECT_EQ(rows, 18);
    EXPECT_EQ(pdc_get_keycode("t", pdc_ascii_escape_keylist), 9);
}

/* ---- value checks ---------------------------------------------------------- */

TEST_F(Util, NumberChecks)
{
    // The limits belong to the allowed range, so exactly 1e18 and -1e18 pass.
    EXPECT_EQ(caught([&] { pdc_check_number(pdc, "width", 1e18); }), 0);
    EXPECT_EQ(caught([&] { pdc_check_number(pdc, "width", -1e18); }), 0);

    // The zero column picks the check that also refuses values near 0. It goes by magnitude: 1e-6
    // just passes, 5e-7 does not, and -0.5 is fine. NaN needs a test of its own because
    // comparisons with it are false, so it would slip through both limits; infinities get the same
    // error instead of a limit error.
    struct Case { double v; bool zero; int err; const char *msg; } cases[] = {
        {1.5e18, false, 1109,
         "Floating point parameter 'width' has bad value 1.5e+18 (maximum 1e+18)"},
        {-2e18, false, 1107,
         "Floating point parameter 'width' has bad value -2e+18 (minimum -1e+18)"},
        {NAN, false, 1111,
         "Floating point parameter 'width' has bad value (not a number)"},
        {-INFINITY, false, 1111,
         "Floating point parameter 'width' has bad value (not a number)"},
        {5e-7, true, 1101,
         "Floating point parameter 'width' has bad value 5e-07 (too close to 0)"},
        {0.0, true, 1101,
         "Floating point parameter 'width' has bad value 0 (too close to 0)"},
        {NAN, true, 1111,
         "Floating point parameter 'width' has bad value (not a number)"},
        {1e-6, true, 0, nullptr},
        {-0.5, true, 0, nullptr},
    };
    for (const Case &c : cases) {
        int err = caught([&] {
            if (c.zero)
                pdc_check_number_zero(pdc, "width", c.v);
            else
                pdc_check_number(pdc, "width", c.v);
        });
        EXPECT_EQ(err, c.err) << c.v;
        if (c.msg) {
            EXPECT_STREQ(pdc_get_errmsg(pdc), c.msg);
        }
    }
    EXPECT_EQ(caught([&] { pdc_check_number_limits(pdc, "p", 0.5, 1, 2); }),
              1107);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Floating point parameter 'p' has bad value 0.5 (minimum 1)");
}

TEST_F(Util, TextLengthCheck)
{
    const char *t = nullptr;
    int n = -5;
    // A null text is replaced by an empty string and length 0. The given length of 17 is ignored,
    // even though it is above the maximum of 10.
    EXPECT_EQ(caught([&] { n = pdc_check_text_length(pdc, &t, 17, 10); }), 0);
    EXPECT_EQ(n, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "");

    const char *s = "hello";
    // Length 0 asks the check to measure the string, giving 5; an explicit 3 is taken as it is.
    EXPECT_EQ(caught([&] { n = pdc_check_text_length(pdc, &s, 0, 10); }), 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(caught([&] { n = pdc_check_text_length(pdc, &s, 3, 10); }), 0);
    EXPECT_EQ(n, 3);

    EXPECT_EQ(caught([&] { pdc_check_text_length(pdc, &s, -1, 10); }), 1117);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "String length has bad value -1 (minimum 0, maximum 10)");
    // The maximum also applies to a measured length: 0 turns into 5, and the message names 5
    // rather than the argument.
    EXPECT_EQ(caught([&] { pdc_check_text_length(pdc, &s, 0, 4); }), 1117);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "String length has bad value 5 (minimum 0, maximum 4)");
}

TEST_F(Util, UnsupportedFeatureRaiser)
{
    // With pdc_true the call returns without an error. With pdc_false it throws, here with the
    // second of the two numbers.
    EXPECT_EQ(caught([&] { pdc_set_unsupp_error(pdc, 1049, 1048, pdc_true); }),
              0);
    EXPECT_EQ(caught([&] { pdc_set_unsupp_error(pdc, 1049, 1048, pdc_false); }),
              1048);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Unicode file names are not supported on this platform");
}

/* ---- language codes ------------------------------------------------------- */

TEST_F(Util, LanguageCodes)
{
    // The length of the code list is fixed, so an accidental edit shows up; an intended change has
    // to update this number.
    EXPECT_EQ(strlen(lang_codes_ISO639), 443u);
    // Case does not matter, as DE passes. A region after the hyphen cannot save an unknown
    // language: en-US is accepted, while qq-xx fails just as qq does.
    struct Case { const char *code; bool ok; bool warns; } cases[] = {
        {"DE", true, false},   {"en-US", true, false}, {"qq-xx", false, true},
        {"qq", false, false},  {"xyz", true, false},   {"i-klingon", true, false},
        {"e", true, false},    {"", false, false},     {"de-AT", true, false},
        {"hr", true, false},   {"ohr", true, false},   {"qqq", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pdc_check_lang_code(pdc, c.code) != 0, c.ok) << c.code;
    }
    EXPECT_FALSE(pdc_check_lang_code(pdc, nullptr));
}

/* ---- time and environment ------------------------------------------------ */

namespace {
// Sets the time zone for one scope and restores the old one in the destructor, so an early return
// from a failed ASSERT cannot leave a foreign zone to later tests.
struct TzGuard {
    std::string saved;
    bool had;
    explicit TzGuard(const char *tz)
    {
        const char *old = getenv("TZ");
        // An unset TZ and an empty one mean different things to the C library, so the flag records
        // which it was and the destructor removes the variable again when it was unset.
        had = old != nullptr;
        // The value is copied before setenv runs, because that call may invalidate the pointer
        // getenv returned.
        if (had)
            saved = old;
        setenv("TZ", tz, 1);
        // The C library keeps the zone it has read; tzset makes it read the changed variable.
        tzset();
    }
    ~TzGuard()
    {
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};
} // namespace

TEST(Time, PdfDateCarriesTheUtcOffset)
{
    // The sign in a TZ string is reversed: XXX-1 lies one hour east of Greenwich, so the date ends
    // in +01'00'. The rows with 30 and 45 minutes check that the minutes survive for both signs.
    struct Case { const char *tz; const char *suffix; } cases[] = {
        {"UTC0", "Z"},
        {"XXX-1", "+01'00'"},
        {"YYY+3:30", "-03'30'"},
        {"ZZZ-5:45", "+05'45'"},
    };
    for (const Case &c : cases) {
        TzGuard g(c.tz);
        char buf[PDC_TIME_SBUF_SIZE];
        pdc_get_timestr(buf, pdc_false);
        std::string s(buf);
        size_t sl = strlen(c.suffix);
        // 16 is "D:" plus 14 digits for year, month, day, hour, minute and second. ASSERT is
        // needed as substr(16) throws on a shorter string.
        ASSERT_EQ(s.size(), 16 + sl) << s;
        EXPECT_EQ(s.substr(0, 2), "D:");
        EXPECT_EQ(s.substr(16), c.suffix) << c.tz;
        for (size_t i = 2; i < 16; i++)
            EXPECT_TRUE(pdc_isdigit(s[i])) << s;

        pdc_time t;
        pdc_localtime(&t);
        char year[16];
        // The year in pdc_time counts from 1900, and the month checked below runs from 0 to 11, as
        // in the C struct tm.
        snprintf(year, sizeof year, "%04d", t.year + 1900);
        EXPECT_EQ(s.substr(2, 4), year);
        EXPECT_GE(t.month, 0);
        EXPECT_LE(t.month, 11);
        EXPECT_GE(t.mday, 1);
        EXPECT_LE(t.wday, 6);
    }
}

TEST_F(Util, EnvironmentVariables)
{
    setenv("FOLVEX_UTIL_TEST_EMPTY", "", 1);
    setenv("FOLVEX_UTIL_TEST_SET", "/tmp/x.upr", 1);
    unsetenv("FOLVEX_UTIL_TEST_UNSET");

    // A variable that is set but empty gives an empty string; only an unset one gives null.
    const char *e = pdc_getenv_filename(pdc, "FOLVEX_UTIL_TEST_EMPTY");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e, "");
    const char *s = pdc_getenv_filename(pdc, "FOLVEX_UTIL_TEST_SET");
    EXPECT_STREQ(s, "/tmp/x.upr");
    // The pointers must differ, so later changes to the environment cannot alter the file name.
    // pdc_getenv below hands out the environment's own pointer instead.
    EXPECT_NE(s, getenv("FOLVEX_UTIL_TEST_SET"));   /* a copy */
    EXPECT_EQ(pdc_getenv_filename(pdc, "FOLVEX_UTIL_TEST_UNSET"), nullptr);
    EXPECT_EQ(pdc_getenv(pdc, "FOLVEX_UTIL_TEST_SET"),
              getenv("FOLVEX_UTIL_TEST_SET"));
    unsetenv("FOLVEX_UTIL_TEST_EMPTY");
    unsetenv("FOLVEX_UTIL_TEST_SET");
}

/* ---- bits and bytes ------------------------------------------------------ */

TEST(Bits, BitArrays)
{
    char b[2] = {0, 0};
    // Bits count from the low end of each byte: bit 9 is bit 1 of the second byte, 0x02, and bit
    // 15 is its top bit, 0x80, together 0x82. The casts below are needed because a signed char
    // holding 0x82 would compare as a negative number.
    pdc_setbit(b, 0);
    pdc_setbit(b, 9);
    pdc_setbit(b, 15);
    EXPECT_EQ((unsigned char) b[0], 0x01);
    EXPECT_EQ((unsigned char) b[1], 0x82);
    EXPECT_NE(pdc_getbit(b, 9), 0);
    // The result is the masked bit, not 1, so callers may test it only against zero.
    EXPECT_EQ(pdc_getbit(b, 9), 0x02);
    EXPECT_EQ(pdc_getbit(b, 8), 0);
    EXPECT_EQ(pdc_getbit(b, 15), 0x80);

    char l[1] = {0};
    // The l2r variant counts from the high end, so bit 0 is 0x80 and bit 7 is 0x01.
    pdc_setbit_l2r(l, 0);
    EXPECT_EQ((unsigned char) l[0], 0x80);
    pdc_setbit_l2r(l, 7);
    EXPECT_EQ((unsigned char) l[0], 0x81);

    char t[4] = {0, 0, 0, 0};
    const pdc_byte text[] = {1, 3, 40, 31};
    // The byte values of the text are the bit numbers: 1 and 3 give 0x02 + 0x08 = 0x0A in the
    // first byte, and 31 gives the top bit of the fourth.
    pdc_setbit_text(t, text, 4, 32, 1);   /* 40 is out of range */
    EXPECT_EQ((unsigned char) t[0], 0x0A);
    EXPECT_EQ((unsigned char) t[3], 0x80);
    EXPECT_EQ((unsigned char) t[1] | t[2], 0);

    char w[4] = {0, 0, 0, 0};
    pdc_ushort units[] = {2, 300, 17};
    // The length is in bytes, so three 16-bit units make 6. Unit 17 sets bit 1 of the third byte,
    // and 300 is dropped for being above the 32 allowed bits.
    pdc_setbit_text(w, (const pdc_byte *) units, 6, 32, 2);
    EXPECT_EQ((unsigned char) w[0], 0x04);
    EXPECT_EQ((unsigned char) w[2], 0x02);
}

TEST(Bytes, IntegerReaders)
{
    // The same value, 0xFFFE, in both byte orders: 65534 when read as unsigned and -2 when
    // sign-extended.
    const pdc_byte fe[] = {0xFE, 0xFF};
    const pdc_byte ff[] = {0xFF, 0xFE};
    EXPECT_EQ(pdc_get_le_short(fe), -2);
    EXPECT_EQ(pdc_get_le_ushort(fe), 65534);
    EXPECT_EQ(pdc_get_be_short(ff), -2);
    EXPECT_EQ(pdc_get_be_ushort(ff), 65534);

    const pdc_byte b3[] = {0x01, 0x02, 0x03};
    EXPECT_EQ(pdc_get_le_ulong3(b3), 0x030201u);
    EXPECT_EQ(pdc_get_be_ulong3(b3), 0x010203u);

    // Only the top bit is set when read big-endian, which is the smallest signed value and
    // 2147483648 unsigned. Read little-endian, the same bytes are just 0x80.
    const pdc_byte b4[] = {0x80, 0x00, 0x00, 0x00};
    EXPECT_EQ(pdc_get_be_long(b4), (pdc_sint32) INT32_MIN);
    EXPECT_EQ(pdc_get_be_ulong(b4), 2147483648u);
    EXPECT_EQ(pdc_get_le_ulong(b4), 0x80u);

    /* unaligned reads from inside a buffer */
    const pdc_byte buf[] = {0xAA, 0x78, 0x56, 0x34, 0x12, 0xBB};
    // An odd offset rules out reading through an aligned integer pointer on strict platforms. The
    // outer bytes AA and BB would show up in the result if the reader started one byte off.
    EXPECT_EQ(pdc_get_le_ulong(buf + 1), 0x12345678u);
    EXPECT_EQ(pdc_get_be_ulong(buf + 1), 0x78563412u);
    // Starting at offset 2 takes in the BB as highest byte, so the signed reader must return a
    // negative value.
    EXPECT_EQ(pdc_get_le_long(buf + 2), (pdc_sint32) 0xBB123456);
}
