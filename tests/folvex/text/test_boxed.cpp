/* Boxed text through the public interface with Helvetica 10 and a leading
 * of 12 ("aa bb" is 25.02 wide, "cc dd" 23.9, a space 2.78): the count of
 * bytes left over, with and without "blind"; the operators of the five
 * alignments; line ends and spaces at the end; the leftover of UTF-8 and
 * UTF-16 text in the caller's bytes; the argument errors; and a document
 * whose justified line ends pdftotext finds at the box edge. */

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <unistd.h>

#include "folvex.h"
#include "text_fixture.h"

namespace {

std::string tmp(const char *tag)
{
    return temp_name("boxed", tag) + ".pdf";
}

/* an uncompressed in-memory document with one page open, Helvetica 10
 * set and a leading of 12 */
struct Doc : TextDoc {
    explicit Doc(bool setfont = true)
    {
        guarded([&] {
            begin_doc();
            font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
            PDF_begin_page_ext(p, 300, 200, "");
            if (setfont) {
                PDF_setfont(p, font, 10);
                PDF_set_value(p, "leading", 12);
            }
        });
    }

    /* every document a test finishes passes the checker */
    std::string finish() { return end_doc_checked(tmp("check")); }
};

std::string checked_file(const std::string &pdf, const char *tag)
{
    return write_checked(tmp(tag), pdf);
}

const char *const two_lines = "aa bb cc dd";

} /* namespace */

TEST(Boxed, LeftoverCounts)
{
    struct Case {
        const char *name;
        const char *text;
        double left, bottom, width, height;
        int expected;
    };
    static const Case cases[] = {
        {"fits", two_lines, 10, 10, 30, 30, 0},
        {"one line of two", two_lines, 10, 10, 30, 15, 5},
        {"a word wider than the box", "aaaaaaaaaa", 10, 10, 30, 30, 10},
        {"a box lower than the leading", two_lines, 10, 10, 100, 11, 11},
        {"no box: one line", two_lines, 10, 10, 0, 0, 0},
        /* every line end takes a leading, an empty line too */
        {"LF, CR LF and CR", "aa\nbb\r\ncc\rdd", 10, 10, 100, 48, 0},
        {"an empty line", "aa\n\nbb", 10, 10, 100, 36, 0},
        /* the line end of the last line set is left over as well */
        {"the empty line fills the box", "aa\n\nbb", 10, 10, 100, 24, 3},
        /* spaces where setting stopped and a final line end do not count */
        {"trailing spaces", "aa bb   ", 10, 10, 100, 12, 0},
        {"spaces and a line end", "aa bb  \n", 10, 10, 100, 12, 0},
        {"spaces before the rest", "aa bb    cc", 10, 10, 25.5, 12, 2},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *feature : {"", "blind"}) {
            Doc d;
            ASSERT_GE(d.font, 0);
            EXPECT_EQ(PDF_show_boxed(d.p, c.text, c.left, c.bottom, c.width,
                                     c.height, "left", feature),
                      c.expected) << feature;
            EXPECT_EQ(PDF_show_boxed2(d.p, c.text, 0, c.left, c.bottom,
                                      c.width, c.height, "justify", feature),
                      c.expected) << feature;
            const std::string content = page_content(d.finish());
            if (*feature != '\0') {
                EXPECT_EQ(content, "") << "blind writes nothing";
            }
        }
    }
}

TEST(Boxed, OperatorsOfTheAlignments)
{
    struct Case {
        const char *hmode;
        const char *expected;
    };
    static const Case cases[] = {
        {"left", "BT\n/F0 10 Tf\n12 TL\n10 28 Td\n(aa bb)Tj\n"
                 "0 -12 Td\n(cc dd)Tj\nET\n"},
        {"right", "BT\n/F0 10 Tf\n12 TL\n14.98 28 Td\n(aa bb)Tj\n"
                  "1.12 -12 Td\n(cc dd)Tj\nET\n"},
        {"center", "BT\n/F0 10 Tf\n12 TL\n12.49 28 Td\n(aa bb)Tj\n"
                   "0.56 -12 Td\n(cc dd)Tj\nET\n"},
        /* a broken line is spread; the last line of the text only by
         * fulljustify */
        {"justify", "BT\n/F0 10 Tf\n12 TL\n10 28 Td\n[(aa )-498(bb)]TJ\n"
                    "0 -12 Td\n(cc dd)Tj\nET\n"},
        {"fulljustify", "BT\n/F0 10 Tf\n12 TL\n10 28 Td\n[(aa )-498(bb)]TJ\n"
                        "0 -12 Td\n[(cc )-610(dd)]TJ\nET\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hmode);
        Doc d;
        ASSERT_GE(d.font, 0);
        EXPECT_EQ(PDF_show_boxed(d.p, two_lines, 10, 10, 30, 30, c.hmode, ""),
                  0);
        /* the word spacing is the caller's again */
        EXPECT_EQ(PDF_get_value(d.p, "wordspacing", 0), 0);
        const std::string pdf = d.finish();
        EXPECT_EQ(page_content(pdf), c.expected);
        std::remove(checked_file(pdf, "align").c_str());
    }
}

TEST(Boxed, OneLineAtThePointAndTheCallersWordSpacing)
{
    Doc d;
    ASSERT_GE(d.font, 0);
    PDF_set_value(d.p, "wordspacing", 1);
    /* right-aligned by the width it is shown with */
    EXPECT_EQ(PDF_show_boxed(d.p, "a b", 100, 50, 0, 0, "right", ""), 0);
    /* box lines are shown without it, and it is restored */
    EXPECT_EQ(PDF_show_boxed(d.p, "a b", 100, 100, 50, 20, "right", ""), 0);
    EXPECT_EQ(PDF_get_value(d.p, "wordspacing", 0), 1);
    const std::string c = page_content(d.finish());
    /* "a b" is 13.9 wide, 14.9 with the spacing */
    EXPECT_EQ(c, "BT\n/F0 10 Tf\n12 TL\n85.1 50 Td\n[(a )-100(b)]TJ\n"
                 "51 58 Td\n(a b)Tj\nET\n");
}

TEST(Boxed, JustifiedLineEndsAtTheBoxEdge)
{
    Doc d;
    ASSERT_GE(d.font, 0);
    EXPECT_EQ(PDF_show_boxed(d.p, two_lines, 10, 150, 30, 30, "justify", ""),
              0);
    EXPECT_EQ(PDF_show_boxed(d.p, two_lines, 110, 150, 30, 30, "fulljustify",
                             ""),
              0);
    const std::string out = checked_file(d.finish(), "justify");
    std::string log;
    ASSERT_EQ(run("pdftotext -bbox " + out + " -", &log), 0) << log;
    std::remove(out.c_str());

    /* the right edge of each word, in reading order */
    std::istringstream in(log);
    std::string line;
    std::string words;
    while (std::getline(in, line)) {
        size_t w = line.find("<word ");
        if (w == std::string::npos)
            continue;
        size_t xm = line.find("xMax=\"", w);
        size_t gt = line.find('>', w);
        size_t lt = line.find('<', gt);
        double xmax = std::atof(line.c_str() + xm + 6);
        words += line.substr(gt + 1, lt - gt - 1) + "@" +
                 std::to_string((int) (xmax + 0.5)) + " ";
    }
    /* justify: the broken line ends at the edge, the last line does not;
     * fulljustify: both end at the edge */
    EXPECT_EQ(words, "aa@21 bb@40 cc@20 dd@34 aa@121 bb@140 cc@120 dd@140 ");
}

TEST(Boxed, LeftoverInTheCallersBytes)
{
    struct Case {
        const char *name;
        const char *format;
        std::string text;
        int expected;
    };
    /* "ÄÄ ÄÄ" in a box that holds "ÄÄ": two characters are left over */
    static const Case cases[] = {
        {"bytes", "bytes", "\xC4\xC4 \xC4\xC4", 2},
        {"UTF-8", "utf8", "\xC3\x84\xC3\x84 \xC3\x84\xC3\x84", 4},
        {"UTF-8 with mark", "utf8",
         "\xEF\xBB\xBF\xC3\x84\xC3\x84 \xC3\x84\xC3\x84", 4},
        {"UTF-16 with mark", "utf16",
         std::string("\xFE\xFF\x00\xC4\x00\xC4\x00\x20\x00\xC4\x00\xC4", 12),
         4},
        {"UTF-16LE", "utf16le",
         std::string("\xC4\x00\xC4\x00\x20\x00\xC4\x00\xC4\x00", 10), 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        ASSERT_GE(d.font, 0);
        PDF_set_parameter(d.p, "textformat", c.format);
        EXPECT_EQ(PDF_show_boxed2(d.p, c.text.data(), (int) c.text.size(), 10,
                                  10, 20, 12, "left", ""),
                  c.expected);
        /* the text is read in the caller's format again */
        EXPECT_NEAR(PDF_stringwidth2(d.p, c.text.data(), (int) c.text.size(),
                                     d.font, 10),
                    29.46, 1e-9);
        const std::string pdf = d.finish();
        EXPECT_NE(page_content(pdf).find("(\xC4\xC4)Tj"), std::string::npos)
            << page_content(pdf);
        const std::string out = checked_file(pdf, "utf");
        std::string log;
        ASSERT_EQ(run("pdftotext " + out + " -", &log), 0) << log;
        EXPECT_NE(log.find("\xC3\x84\xC3\x84"), std::string::npos) << log;
        std::remove(out.c_str());
    }
}

TEST(Boxed, Errors)
{
    struct Case {
        const char *name;
        void (*body)();
        int errnum;
        const char *message;
    };
    static const Case cases[] = {
        {"capitalised mode",
         [] { PDF_show_boxed(cur, "a", 0, 0, 10, 10, "Left", ""); }, 1110,
         "String parameter 'hmode' has bad value 'Left'"},
        {"no mode", [] { PDF_show_boxed(cur, "a", 0, 0, 10, 10, "", ""); },
         1100, "Parameter 'hmode' is empty"},
        {"unknown feature",
         [] { PDF_show_boxed(cur, "a", 0, 0, 10, 10, "left", "Blind"); },
         1110, "String parameter 'feature' has bad value 'Blind'"},
        {"width 0",
         [] { PDF_show_boxed(cur, "a", 0, 0, 0, 10, "left", ""); }, 1108,
         "Floating-point parameter 'width' has bad value 0"},
        {"height 0",
         [] { PDF_show_boxed(cur, "a", 0, 0, 10, 0, "left", ""); }, 1108,
         "Floating-point parameter 'height' has bad value 0"},
        {"a line of 2048 bytes",
         [] {
             static const std::string text(2048, 'x');
             PDF_show_boxed(cur, text.c_str(), 0, 0, 10, 10, "left", "");
         },
         1116, "String parameter '(text line)' is limited to 2047 characters"},
        {"too long",
         [] { PDF_show_boxed2(cur, "a", 40000, 0, 0, 10, 10, "left", ""); },
         1117, "String length has bad value 40000 (minimum 0, maximum 32763)"},
        {"not a number",
         [] { PDF_show_boxed(cur, "a", 0, 2e18, 10, 10, "left", ""); }, 1109,
         NULL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        ASSERT_GE(d.font, 0);
        cur = d.p;
        EXPECT_EQ(caught(c.body), c.errnum);
        if (c.message != NULL) {
            EXPECT_STREQ(PDF_get_errmsg(cur), c.message);
        }
    }

    /* no font; the 2047 bytes of a full line still pass */
    Doc nofont(false);
    cur = nofont.p;
    EXPECT_EQ(caught([] {
        PDF_show_boxed(cur, "a", 0, 0, 10, 10, "left", "");
    }), 2238);
    EXPECT_STREQ(PDF_get_errmsg(cur), "No font set for text");

    Doc d;
    const std::string line(2047, 'x');
    EXPECT_EQ(PDF_show_boxed(d.p, line.c_str(), 0, 0, 100000, 100, "left",
                             "blind"),
              0);

    /* outside a content scope the call is refused with -1 */
    PDF *p = PDF_new();
    cur = p;
    EXPECT_EQ(caught([] {
        PDF_show_boxed(cur, "a", 0, 0, 10, 10, "left", "");
    }), 2100);
    EXPECT_EQ(PDF_show_boxed(p, "a", 0, 0, 10, 10, "left", ""), -1);
    PDF_delete(p);
}

TEST(Boxed, RefusedFonts)
{
    /* fonts that are not addressed by single bytes of a known code */
    struct Case {
        const char *encoding;
        const char *message;
    };
    static const Case cases[] = {
        {"ebcdic", "Function not supported for 'EBCDIC'"},
        {"ebcdic_37", "Function not supported for 'EBCDIC'"},
    };
    static const char *encoding;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.encoding);
        Doc d;
        cur = d.p;
        encoding = c.encoding;
        EXPECT_EQ(caught([] {
            int f = PDF_load_font(cur, "Helvetica", 0, encoding, "");
            PDF_setfont(cur, f, 10);
            PDF_show_boxed(cur, "a", 0, 0, 10, 10, "left", "");
        }), 2102);
        EXPECT_STREQ(PDF_get_errmsg(cur), c.message);
    }
}

TEST(Boxed, TraceLines)
{
    const std::string log = tmp("trace") + ".log";
    Doc d;
    ASSERT_GE(d.font, 0);
    PDF *p = d.p;
    PDF_set_parameter(p, "logging",
                      ("filename={" + log + "} flush=true classes={api=2}")
                          .c_str());
    EXPECT_EQ(PDF_show_boxed(p, two_lines, 10, 10, 30, 15, "left", "blind"),
              5);
    EXPECT_EQ(PDF_show_boxed2(p, "ab", 2, 10, 10, 30, 15, "center", ""), 0);
    PDF_fit_textline(p, "ab", 2, 1, 2, "position=center");
    EXPECT_NEAR(PDF_info_textline(p, "ab", 0, "width", ""), 11.12, 1e-9);
    PDF_set_parameter(p, "logging", "disable=true");

    const std::string text = slurp(log);
    std::remove(log.c_str());
    for (const char *line :
         {"PDF_show_boxed(p_", ", \"aa bb cc dd\", 10, 10, 30, 15, \"left\", "
                               "\"blind\")\n",
          "[Function \"PDF_show_boxed\" is deprecated since Folvex 6]\n",
          "[5]\n", "PDF_show_boxed2(p_", ", \"ab\", /*c*/2, 10, 10, 30, 15, "
                                         "\"center\", \"\")\n",
          "[Function \"PDF_show_boxed2\" is deprecated since Folvex 6]\n",
          "PDF_fit_textline(p_", ", \"ab\", /*c*/2, 1, 2, \"position=center\")\n",
          "PDF_info_textline(p_", ", \"ab\", /*c*/0, \"width\", \"\")\n",
          "[11.12]\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n"
                                                       << text;
}
