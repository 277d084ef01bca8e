/* Text through the public interface with a loaded standard font: the exact
 * operators of an uncompressed page, widths and limits with the real
 * Helvetica metrics, WinAnsi bytes from UTF-8 text, the handle offset of
 * "hastobepos", errors caught by a client try level, and a document that
 * qpdf accepts, that pdftotext reads back and that pdftoppm renders. */

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "folvex.h"
#include "text_fixture.h"

namespace {

std::string tmp(const char *tag)
{
    return temp_name("text", tag) + ".pdf";
}

/* a context writing an uncompressed document to memory, with one page open
 * and Helvetica loaded in WinAnsi */
struct Doc : TextDoc {
    explicit Doc(bool topdown = false)
    {
        guarded([&] {
            begin_doc();
            if (topdown)
                PDF_set_parameter(p, "topdown", "true");
            PDF_begin_page_ext(p, 300, 200, "");
            font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        });
    }

    /* ends the document and returns its bytes */
    std::string finish() { return end_doc(); }
};

/* writes the document, checks it with qpdf and returns its file name */
std::string checked_file(const std::string &pdf, const char *tag)
{
    return write_checked(tmp(tag), pdf);
}

/* the font of the error cases' client try levels (on cur) */
int curfont;

} /* namespace */

TEST(TextApi, OperatorsOfAPageAndWhatTheReadersSee)
{
    Doc d;
    ASSERT_GE(d.font, 0);
    PDF *p = d.p;

    /* Helvetica's underline: 106 below the baseline, 73 thick */
    PDF_setfont(p, d.font, 12);
    PDF_set_text_pos(p, 20, 150);
    PDF_show(p, "Hello");
    PDF_show(p, " (world)");
    PDF_continue_text(p, "line two");
    PDF_set_value(p, "wordspacing", 2);
    PDF_show_xy(p, "a b", 20, 100);
    PDF_set_value(p, "wordspacing", 0);
    PDF_set_parameter(p, "underline", "true");
    PDF_show_xy2(p, "under", 5, 20, 60);
    PDF_set_parameter(p, "underline", "false");
    PDF_set_value(p, "textrendering", 7);
    PDF_show_xy(p, "clip", 150, 60);
    PDF_set_value(p, "textrendering", 0);

    const std::string pdf = d.finish();
    EXPECT_EQ(page_content(pdf),
              "BT\n/F0 12 Tf\n12 TL\n20 150 Td\n(Hello)Tj\n( \\(world\\))Tj\n"
              "(line two)'\n"
              "0 -38 Td\n[(a )-166.7(b)]TJ\n"
              "ET\nq\n0.876 w\n20 58.728 m\n50.684 58.728 l\nS\nQ\n"
              "BT\n20 60 Td\n(under)Tj\n"
              "0.36 w\n7 Tr\n130 0 Td\n(clip)Tj\nET\n");

    const std::string out = checked_file(pdf, "ops");
    std::string log;
    ASSERT_EQ(run("pdftotext -layout " + out + " -", &log), 0) << log;
    for (const char *s : {"Hello (world)", "line two", "a b", "under"})
        EXPECT_NE(log.find(s), std::string::npos) << s << "\n" << log;
    ASSERT_EQ(run("pdffonts " + out, &log), 0) << log;
    EXPECT_NE(log.find("Helvetica"), std::string::npos) << log;

    /* the text is drawn: dark pixels inside the box of "Hello" */
    const std::string base = out + ".img";
    ASSERT_EQ(run("pdftoppm -r 72 -gray -singlefile " + out + " " + base,
                  &log), 0) << log;
    const std::string pgm = slurp(base + ".pgm");
    int w = 0, h = 0, maxv = 0, off = 0;
    ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &maxv, &off),
              3);
    int dark = 0;
    for (int y = 200 - 160; y < 200 - 148; y++)
        for (int x = 20; x < 50; x++)
            if ((unsigned char) pgm[(size_t) (off + 1 + y * w + x)] < 128)
                dark++;
    EXPECT_GT(dark, 20);
    std::remove(out.c_str());
    std::remove((base + ".pgm").c_str());
}

TEST(TextApi, TopDownItalicAndBold)
{
    Doc td(true);
    ASSERT_GE(td.font, 0);
    PDF *p = td.p;
    PDF_setfont(p, td.font, 10);
    PDF_show_xy(p, "a", 10, 20);
    PDF_set_value(p, "italicangle", -12);
    PDF_show_xy(p, "b", 10, 40);
    PDF_set_value(p, "italicangle", 0);
    PDF_set_parameter(p, "fakebold", "true");
    PDF_show_xy(p, "c", 10, 60);

    const std::string pdf = td.finish();
    const std::string c = page_content(pdf);
    EXPECT_EQ(c.substr(0, c.find("BT")), "1 0 0 -1 0 200 cm\n");
    EXPECT_EQ(c.substr(c.find("BT")),
              "BT\n/F0 -10 Tf\n-10 TL\n-100 Tz\n10 20 Td\n(a)Tj\nET\n"
              "BT\n1 0 -0.2126 1 10 40 Tm\n(b)Tj\nET\n"
              "BT\n10 60 Td\n(c)Tj\n0 -0.3 Td\n(c)Tj\n0.2121 0.0879 Td\n(c)Tj\n"
              "0.0879 0.2121 Td\n(c)Tj\nET\n");
    std::remove(checked_file(pdf, "topdown").c_str());
}

TEST(TextApi, WidthsAndLimitsOfHelvetica)
{
    Doc d;
    ASSERT_GE(d.font, 0);
    PDF *p = d.p;

    struct Row {
        const char *key;
        double value;
        double expected;
    };
    static const Row rows[] = {
        {NULL, 0, 22.78},
        {"charspacing", 1, 27.78},
        {"horizscaling", 50, 11.39},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.key != NULL ? r.key : "plain");
        PDF_set_value(p, "charspacing", 0);
        PDF_set_value(p, "horizscaling", 100);
        if (r.key != NULL)
            PDF_set_value(p, r.key, r.value);
        EXPECT_NEAR(PDF_stringwidth(p, "Hello", d.font, 10), r.expected,
                    1e-9);
        EXPECT_NEAR(PDF_stringwidth2(p, "Hello!!", 5, d.font, 10), r.expected,
                    1e-9);
    }
    PDF_set_value(p, "horizscaling", 100);

    /* 4096 bytes pass as one string, but not with the shifts of word
     * spacing */
    cur = p;
    curfont = d.font;
    EXPECT_EQ(caught([] {
        static const std::string text(4096, 'a');
        PDF_setfont(cur, curfont, 10);
        PDF_show2(cur, text.c_str(), 4096);
    }), 0);
    EXPECT_EQ(caught([] {
        static const std::string text(4096, 'a');
        PDF_set_value(cur, "wordspacing", 1);
        PDF_show2(cur, text.c_str(), 4096);
    }), 2234);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Text with 4096 bytes is too long (max. 4095)");
    EXPECT_STREQ(PDF_get_apiname(p), "PDF_show2");
}

/* A fixed-pitch font is measured without looking up its codes: the same
 * widths as a proportional one, word spacing counted for both */
TEST(TextApi, WidthsOfFixedPitchAndProportionalFonts)
{
    Doc d;
    ASSERT_GE(d.font, 0);
    PDF *p = d.p;
    const int courier = PDF_load_font(p, "Courier", 0, "winansi", "");
    ASSERT_GE(courier, 0);

    struct Row {
        const char *name;
        bool fixed;
        double wordspacing, charspacing;
        const char *text;
        double expected;
    };
    static const Row rows[] = {
        {"Courier", true, 0, 0, "a b c", 30},
        {"Courier, word spacing", true, 2, 0, "a b c", 34},
        {"Courier, both spacings", true, 2, 1, "a b c", 39},
        {"Courier, no space", true, 2, 0, "abc", 18},
        {"Courier, odd length", true, 0, 0, "abcdefg", 42},
        {"Helvetica", false, 0, 0, "a b c", 21.68},
        {"Helvetica, word spacing", false, 2, 0, "a b c", 25.68},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        PDF_set_value(p, "wordspacing", r.wordspacing);
        PDF_set_value(p, "charspacing", r.charspacing);
        EXPECT_NEAR(PDF_stringwidth(p, r.text, r.fixed ? courier : d.font,
                                    10),
                    r.expected, 1e-9);
    }
}

TEST(TextApi, Utf8TextInWinAnsiAndCountedHandles)
{
    Doc d;
    ASSERT_GE(d.font, 0);
    PDF *p = d.p;

    PDF_set_parameter(p, "textformat", "utf8");
    PDF_setfont(p, d.font, 10);
    PDF_show_xy(p, "\xC3\x84pfel", 10, 100);
    EXPECT_NEAR(PDF_stringwidth(p, "\xC3\x84", d.font, 10), 6.67, 1e-9);
    PDF_set_parameter(p, "textformat", "bytes");

    /* handles counted from 1: the font the client was given */
    PDF_set_parameter(p, "hastobepos", "true");
    PDF_setfont(p, d.font + 1, 20);
    EXPECT_EQ(PDF_get_value(p, "font", 0), d.font + 1);
    EXPECT_NEAR(PDF_stringwidth(p, "Hello", d.font + 1, 10), 22.78, 1e-9);
    PDF_set_parameter(p, "hastobepos", "false");

    const std::string pdf = d.finish();
    const std::string c = page_content(pdf);
    EXPECT_NE(c.find("10 100 Td\n(\xC4pfel)Tj\n"),
              std::string::npos) << c;

    const std::string out = checked_file(pdf, "utf8");
    std::string log;
    ASSERT_EQ(run("pdftotext " + out + " -", &log), 0) << log;
    EXPECT_NE(log.find("\xC3\x84pfel"), std::string::npos) << log;
    std::remove(out.c_str());
}

TEST(TextApi, ScopesAndErrors)
{
    Doc d;
    ASSERT_GE(d.font, 0);
    cur = d.p;
    curfont = d.font;

    EXPECT_EQ(caught([] { PDF_show(cur, "a"); }), 2238);
    EXPECT_STREQ(PDF_get_errmsg(cur), "No font set for text");
}

TEST(TextApi, RefusedOutsideContentScopes)
{
    PDF *p = PDF_new();
    cur = p;
    EXPECT_EQ(caught([] { PDF_show(cur, "a"); }), 2100);
    EXPECT_STREQ(PDF_get_errmsg(cur),
                 "Function must not be called in 'object' scope");
    /* the error state refuses the width with its failure value */
    EXPECT_EQ(PDF_stringwidth(p, "a", 0, 10), -1.0);
    PDF_delete(p);
}

TEST(TextApi, TraceLinesAndTextLog)
{
    const std::string log = tmp("trace") + ".log";
    Doc d;
    ASSERT_GE(d.font, 0);
    PDF *p = d.p;
    PDF_set_parameter(p, "logging",
                      ("filename={" + log +
                       "} flush=true classes={api=2 text=1}").c_str());
    PDF_setfont(p, d.font, 12);
    PDF_show2(p, "Hello", 5);
    PDF_continue_text(p, "x");
    const double adv[2] = {1, 2};
    PDF_xshow(p, "ab", 2, adv);
    (void) PDF_stringwidth(p, "Hello", d.font, 10);
    PDF_set_parameter(p, "logging", "disable=true");
    PDF_continue_text(p, "untraced");

    const std::string text = slurp(log);
    std::remove(log.c_str());
    for (const char *line :
         {", 0, 12)\n", ", \"Hello\", /*c*/5)\n", "PDF_continue_text(p_",
          ", \"x\")\n", ", \"ab\", 2, ",
          "[Function \"PDF_xshow\" is unsupported]\n",
          ", \"Hello\", 0, 10)\n", "[22.78]\n",
          "\tText will be checked and converted: \"Hello\"\n",
          "\tChecked and converted text of length 5: \"Hello\"\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n"
                                                       << text;
    /* the calls after the trace is switched off are not written */
    EXPECT_EQ(text.find("untraced"), std::string::npos) << text;
}
