/* Fitted text lines through the public interface with Helvetica (size 10:
 * "Hello" is 22.78 wide, cap height and ascender 7.18, descender -2.07):
 * the exact operators of position, box, fit method, rotation, orientation,
 * margin, border, clipping and matchbox; the numbers PDF_info_textline
 * gives; a percentage font size with and without a box; advances with an
 * alignment character; the text position afterwards; the option and
 * argument errors; and documents that qpdf accepts, pdftotext reads and
 * pdftoppm renders. */

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

#include "folvex.h"
#include "p_intern.h"
#include "p_textfit.h"
#include "pc_core.h"
#include "pc_optparse.h"
#include "text_fixture.h"

namespace {

std::string tmp(const char *tag)
{
    return temp_name("textfit", tag) + ".pdf";
}

/* an uncompressed in-memory document with one page open and Helvetica
 * loaded in WinAnsi (font 0) */
struct Doc : TextDoc {
    explicit Doc(bool page = true, bool topdown = false)
    {
        guarded([&] {
            begin_doc();
            if (topdown)
                PDF_set_parameter(p, "topdown", "true");
            font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
            if (page)
                PDF_begin_page_ext(p, 300, 200, "");
        });
    }

    /* every document a test finishes passes the checker */
    std::string finish() { return end_doc_checked(tmp("check")); }
};

std::string checked_file(const std::string &pdf, const char *tag)
{
    return write_checked(tmp(tag), pdf);
}

/* the option list of the error cases */
const char *curopt;

const char *const text_begin = "BT\n/F0 10 Tf\n10 TL\n";

} /* namespace */

/* ---- operators ----------------------------------------------------------- */

TEST(TextFit, OperatorsOfFittedLines)
{
    struct Case {
        const char *optlist;
        double x, y;
        const char *before;     /* up to the text object */
        const char *after;      /* from the string on */
    };
    static const Case cases[] = {
        /* on the baseline at the point, as plain text would be */
        {"", 50, 100, "q\n1 0 0 1 50 100 cm\n", "0 0 Td\n(Hello)Tj\nET\nQ\n"},
        /* right-aligned, centred and capheight-aligned without a box */
        {"position={100 0}", 100, 50, "q\n1 0 0 1 77.22 50 cm\n", NULL},
        {"position=center", 100, 50, "q\n1 0 0 1 88.61 46.41 cm\n", NULL},
        {"position={0 100}", 100, 50, "q\n1 0 0 1 100 42.82 cm\n", NULL},
        /* centred in a box */
        {"boxsize={100 20} position=center", 10, 10,
         "q\n1 0 0 1 48.61 16.41 cm\n", NULL},
        /* auto condenses a line that is too wide */
        {"boxsize={20 20} fitmethod=auto", 10, 10,
         "q\n0.878 0 0 1 10 10 cm\n", NULL},
        /* meet scales uniformly; with no box it keeps the size */
        {"boxsize={11.39 20} fitmethod=meet", 10, 10,
         "q\n0.5 0 0 0.5 10 10 cm\n", NULL},
        {"boxsize={0 20} fitmethod=meet", 10, 10, "q\n1 0 0 1 10 10 cm\n",
         NULL},
        /* rotation about the point; orientation inside the element box */
        {"rotate=90", 100, 100, "q\n0 1 -1 0 100 100 cm\n", NULL},
        {"orientate=west", 100, 100, "q\n0 1 -1 0 107.18 100 cm\n", NULL},
        {"orientate=south", 100, 100, "q\n-1 0 0 -1 122.78 107.18 cm\n",
         NULL},
        /* margins move a line without a box away from the point */
        {"margin=5", 100, 100, "q\n1 0 0 1 105 105 cm\n", NULL},
        {"margin=5 position={100 100}", 100, 100,
         "q\n1 0 0 1 72.22 87.82 cm\n", NULL},
        /* the frame: inner box and whole box in one stroke */
        {"boxsize={100 20} margin=2 showborder", 10, 10,
         "q\n1 0 0 1 10 10 cm\n2 2 96 16 re\n0 0 100 20 re\nS\n"
         "1 0 0 1 2 2 cm\n", NULL},
        /* clipping to a box of no height clips 14400 units high */
        {"boxsize={100 0} fitmethod=clip", 10, 10,
         "q\n1 0 0 1 10 10 cm\n0 0 100 14400 re\nW n\n", NULL},
        /* a matchbox is drawn in its own save level */
        {"matchbox={name=mb borderwidth=2 boxheight={fontsize descender}}",
         10, 10,
         "q\n1 0 0 1 10 10 cm\nq\n2 w\n0 0 m\n22.78 0 l\n22.78 12.07 l\n"
         "0 12.07 l\nh\nS\nQ\n",
         "0 2.07 Td\n(Hello)Tj\nET\nQ\n"},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.optlist);
        Doc d;
        ASSERT_GE(d.font, 0);
        PDF_setfont(d.p, d.font, 10);
        PDF_fit_textline(d.p, "Hello", 0, c.x, c.y, c.optlist);
        const std::string pdf = d.finish();
        const std::string expected =
            std::string(c.before) + text_begin +
            (c.after != NULL ? c.after : "0 0 Td\n(Hello)Tj\nET\nQ\n");
        EXPECT_EQ(page_content(pdf), expected);
        std::remove(checked_file(pdf, "ops").c_str());
    }
}

/* A top-down page shows a fitted line where a bottom-up page of the same
 * height shows it (the reference point is the same point on the page). */
TEST(TextFit, TopDownPagesPlaceLikeBottomUpPages)
{
    static const char *const optlists[] = {
        "", "position={0 100}", "boxsize={100 40} position=center",
        "orientate=west", "rotate=30", "margin=5 position={100 100}",
        "boxsize={20 20} fitmethod=auto showborder",
    };
    for (const char *opt : optlists) {
        SCOPED_TRACE(opt);
        std::string bbox[2];
        for (int td = 0; td < 2; td++) {
            Doc d(true, td == 1);
            ASSERT_GE(d.font, 0);
            PDF_setfont(d.p, d.font, 10);
            PDF_fit_textline(d.p, "Hello", 0, 50, 100, opt);
            const std::string out = checked_file(d.finish(), "topdown");
            ASSERT_EQ(run("pdftotext -bbox " + out + " -", &bbox[td]), 0);
            std::remove(out.c_str());
            size_t w = bbox[td].find("<word ");
            bbox[td] = w != std::string::npos
                           ? bbox[td].substr(w, bbox[td].find('\n', w) - w)
                           : "";
        }
        EXPECT_NE(bbox[0], "");
        EXPECT_EQ(bbox[0], bbox[1]);
    }
}

/* ---- PDF_info_textline ---------------------------------------------------- */

TEST(TextFit, InfoKeywords)
{
    struct Case {
        const char *optlist;
        const char *keyword;
        double expected;
    };
    static const Case cases[] = {
        {"", "startx", 0},
        {"", "StartY", 0},
        {"", "endx", 22.78},
        {"", "width", 22.78},
        {"", "height", 7.18},
        {"", "ascender", 7.18},
        {"", "capheight", 7.18},
        {"", "xheight", 5.23},
        {"", "descender", -2.07},
        {"", "scalex", 1},
        {"", "wellformed", 1},
        {"", "angle", 0},
        {"", "writingdirx", 1},
        {"", "perpendiculardiry", 1},
        {"", "unmappedchars", 0},
        /* the position table without a box */
        {"position={100 0}", "startx", -22.78},
        {"position=center", "startx", -11.39},
        {"position=center", "starty", -3.59},
        {"position={0 100}", "starty", -7.18},
        {"position={right top}", "endx", 0},
        /* boxes and fit methods */
        {"boxsize={100 20} position=center", "startx", 38.61},
        {"boxsize={18.983333 20} fitmethod=auto", "scalex", 0.833333},
        {"boxsize={18.983333 20} fitmethod=auto", "scaley", 1},
        {"boxsize={18.983333 20} fitmethod=auto", "width", 18.983333},
        {"boxsize={11.39 20} fitmethod=auto", "scalex", 0.5},
        {"boxsize={11.39 20} fitmethod=auto", "scaley", 0.5},
        {"boxsize={100 7.18} fitmethod=entire", "scalex", 100 / 22.78},
        {"boxsize={100 20} fitmethod=slice", "width", 100},
        {"boxsize={100 20} fitmethod=slice", "height", 7.18 * 100 / 22.78},
        /* rotation and orientation */
        {"rotate=30", "angle", 30},
        {"orientate=west", "angle", 90},
        {"orientate=west", "startx", 7.18},
        {"orientate=west", "endy", 22.78},
        {"orientate=west", "writingdiry", 1},
        {"orientate=west", "perpendiculardirx", -1},
        {"orientate=east", "angle", -90},
        /* the options change what is measured */
        {"fontsize=20", "width", 45.56},
        {"fontsize={capheight 7.18}", "capheight", 7.18},
        {"fontsize={capheight 7.18}", "width", 22.78},
        {"charspacing=1", "width", 26.78},
        {"horizscaling=50", "width", 11.39},
        {"margin={3 4}", "startx", 3},
        {"margin={3 4}", "starty", 4},
        {"matchbox={boxheight={ascender descender}}", "height", 9.25},
        {"matchbox={boxheight={ascender descender}}", "starty", 2.07},
    };

    Doc d;
    ASSERT_GE(d.font, 0);
    PDF_setfont(d.p, d.font, 10);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.optlist) + " / " + c.keyword);
        EXPECT_NEAR(PDF_info_textline(d.p, "Hello", 0, c.keyword, c.optlist),
                    c.expected, 1e-5);
    }

    /* lengths in the page's default coordinates, points in the user's */
    PDF_save(d.p);
    PDF_scale(d.p, 2, 2);
    EXPECT_NEAR(PDF_info_textline(d.p, "Hello", 0, "width", ""), 45.56, 1e-9);
    EXPECT_NEAR(PDF_info_textline(d.p, "Hello", 0, "endx", ""), 22.78, 1e-9);
    PDF_restore(d.p);

    /* characters the encoding lacks are counted and kept */
    EXPECT_EQ(PDF_info_textline(d.p, "\xC4\x80" "a", 0, "unmappedchars",
                                "textformat=utf8"),
              1);
    /* nothing to measure: 0 for every keyword */
    EXPECT_EQ(PDF_info_textline(d.p, "", 0, "wellformed", ""), 0);
    EXPECT_EQ(PDF_info_textline(d.p, NULL, 0, "width", ""), 0);
    /* nothing was written but the scaling */
    EXPECT_EQ(page_content(d.finish()), "q\n2 0 0 2 0 0 cm\nQ\n");
}

TEST(TextFit, InfoWithoutAPage)
{
    Doc d(false);
    ASSERT_GE(d.font, 0);
    EXPECT_NEAR(PDF_info_textline(d.p, "Hello", 0, "width",
                                  "font=0 fontsize=10"),
                22.78, 1e-9);
    cur = d.p;
    EXPECT_EQ(caught([] {
        PDF_fit_textline(cur, "Hello", 0, 0, 0, "font=0 fontsize=10");
    }), 2100);
    EXPECT_STREQ(PDF_get_errmsg(cur),
                 "Function must not be called in 'document' scope");
}

/* ---- percentages, alignment and advances ----------------------------------- */

TEST(TextFit, PercentageFontSize)
{
    struct Case {
        const char *optlist;
        const char *tf;
    };
    static const Case cases[] = {
        /* without a box: a fraction of the size in force (20) */
        {"fontsize=50%", "/F0 10 Tf\n"},
        {"fontsize=150% boxsize={100 0}", "/F0 30 Tf\n"},
        /* with one: of the box height, or its width when orientated */
        {"fontsize=50% boxsize={100 40}", "/F0 20 Tf\n"},
        {"fontsize=50% boxsize={30 100} orientate=west", "/F0 15 Tf\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.optlist);
        Doc d;
        ASSERT_GE(d.font, 0);
        PDF_setfont(d.p, d.font, 20);
        PDF_fit_textline(d.p, "Hello", 0, 10, 10, c.optlist);
        const std::string content = page_content(d.finish());
        EXPECT_NE(content.find(c.tf), std::string::npos) << content;
    }

    /* no size in force and no box: nothing to take a fraction of */
    Doc d;
    ASSERT_GE(d.font, 0);
    cur = d.p;
    EXPECT_EQ(caught([] {
        PDF_fit_textline(cur, "Hello", 0, 10, 10, "font=0 fontsize=50%");
    }), 2237);
    EXPECT_STREQ(PDF_get_errmsg(cur), "Font size not specified for text");
}

TEST(TextFit, AlignmentCharacterAndAdvances)
{
    Doc d;
    ASSERT_GE(d.font, 0);
    PDF *p = d.p;
    PDF_setfont(p, d.font, 10);

    /* the point after the first full stop at the box centre; a text
     * without it by position alone; a character the encoding lacks
     * aligns the end */
    const char *box = "boxsize={200 20} position={50 0} ";
    EXPECT_NEAR(PDF_info_textline(p, "ab.cd", 0, "startx",
                                  (std::string(box) + "alignchar=.").c_str()),
                100 - 13.9, 1e-9);
    EXPECT_NEAR(PDF_info_textline(p, "abcd", 0, "startx",
                                  (std::string(box) + "alignchar=.").c_str()),
                100 - 10.84, 1e-9);
    EXPECT_NEAR(PDF_info_textline(p, "abcd", 0, "startx",
                                  (std::string(box) +
                                   "alignchar=U+0100").c_str()),
                100 - 21.68, 1e-9);

    /* advances of 10 units per character: the same shifts with and
     * without alignment, and the alignment counts the advances */
    const char *adv = "xadvancelist={10 10 10 10 10} ";
    const std::string aligned = std::string(adv) + box + "alignchar=l";
    EXPECT_NEAR(PDF_info_textline(p, "Hello", 0, "width", adv), 50, 1e-9);
    EXPECT_NEAR(PDF_info_textline(p, "Hello", 0, "startx", aligned.c_str()),
                100 - 30, 1e-9);
    PDF_fit_textline(p, "Hello", 0, 0, 150, adv);
    PDF_fit_textline(p, "Hello", 0, 0, 100, aligned.c_str());

    /* a list of the wrong length only warns */
    PDF_fit_textline(p, "Hello", 0, 0, 50, "xadvancelist={10 10}");

    const std::string pdf = d.finish();
    const std::string c = page_content(pdf);
    const std::string tj = "[(H)-278(e)-444(l)-778(l)-778(o)-444]TJ\n";
    size_t first = c.find(tj);
    ASSERT_NE(first, std::string::npos) << c;
    EXPECT_NE(c.find("q\n1 0 0 1 70 100 cm\n" + std::string(text_begin) +
                     "0 0 Td\n" + tj, first + 1),
              std::string::npos) << c;
    EXPECT_NE(c.find("[(H)-278(e)-444(llo)]TJ\n"), std::string::npos) << c;
    std::remove(checked_file(pdf, "adv").c_str());
}

/* ---- text position and what the readers see ---------------------------------- */

TEST(TextFit, TextPositionAfterTheLine)
{
    Doc d;
    ASSERT_GE(d.font, 0);
    PDF *p = d.p;
    PDF_setfont(p, d.font, 10);

    PDF_fit_textline(p, "Hello", 0, 50, 100, "");
    EXPECT_NEAR(PDF_get_value(p, "textx", 0), 72.78, 1e-9);
    EXPECT_NEAR(PDF_get_value(p, "texty", 0), 100, 1e-9);
    PDF_show(p, "X");

    PDF_fit_textline(p, "Hello", 0, 200, 60, "position={100 0}");
    EXPECT_NEAR(PDF_get_value(p, "textx", 0), 200, 1e-9);
    PDF_fit_textline(p, "Hello", 0, 100, 20, "rotate=90");
    EXPECT_NEAR(PDF_get_value(p, "textx", 0), 100, 1e-9);
    EXPECT_NEAR(PDF_get_value(p, "texty", 0), 42.78, 1e-9);

    /* an empty text changes nothing */
    PDF_fit_textline(p, "", 0, 10, 10, "showborder boxsize={10 10}");
    EXPECT_NEAR(PDF_get_value(p, "texty", 0), 42.78, 1e-9);

    /* the options hold for the line only */
    PDF_fit_textline(p, "Hello", 0, 10, 150, "fontsize=20 charspacing=2");
    EXPECT_EQ(PDF_get_value(p, "fontsize", 0), 10);
    EXPECT_EQ(PDF_get_value(p, "charspacing", 0), 0);

    const std::string pdf = d.finish();
    const std::string c = page_content(pdf);
    /* after Q the viewer has the old state again: Tf is written anew */
    EXPECT_NE(c.find("Q\nBT\n/F0 10 Tf\n10 TL\n72.78 100 Td\n(X)Tj\nET\n"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("/F0 20 Tf\n2 Tc\n"), std::string::npos) << c;
    EXPECT_EQ(c.find(" 10 10 re"), std::string::npos) << c;

    const std::string out = checked_file(pdf, "pos");
    std::string log;
    ASSERT_EQ(run("pdftotext -layout " + out + " -", &log), 0) << log;
    EXPECT_NE(log.find("HelloX"), std::string::npos) << log;
    std::remove(out.c_str());
}

TEST(TextFit, BorderMatchboxAndFontOfTheLine)
{
    Doc d;
    ASSERT_GE(d.font, 0);
    PDF *p = d.p;

    /* a font loaded for the line, a border and a filled matchbox */
    PDF_fit_textline(p, "Boxed", 0, 50, 100,
                     "fontname=Times-Roman encoding=winansi fontsize=20 "
                     "boxsize={200 40} position=center showborder "
                     "matchbox={name=m fillcolor={rgb 1 0 0} "
                     "boxheight={capheight none}}");
    EXPECT_EQ(PDF_info_matchbox(p, "m", 0, 1, "exists"), 1);
    EXPECT_NEAR(PDF_info_matchbox(p, "m", 0, 1, "height"), 13.24, 1e-9);

    const std::string pdf = d.finish();
    EXPECT_NE(page_content(pdf).find("/F1 20 Tf\n"), std::string::npos);
    const std::string out = checked_file(pdf, "border");
    std::string log;
    ASSERT_EQ(run("pdffonts " + out, &log), 0) << log;
    EXPECT_NE(log.find("Times-Roman"), std::string::npos) << log;
    ASSERT_EQ(run("pdftotext " + out + " -", &log), 0) << log;
    EXPECT_NE(log.find("Boxed"), std::string::npos) << log;

    /* red fill behind the text, black frame at the box edge: the box
     * spans x 50 .. 250 and y 100 .. 140, the matchbox 123.89 .. 176.11
     * and 113.38 .. 126.62 (rows count from the top of the 200 high page) */
    const std::string base = out + ".img";
    ASSERT_EQ(run("pdftoppm -r 72 -singlefile " + out + " " + base, &log), 0)
        << log;
    const std::string ppm = slurp(base + ".ppm");
    int rgb[3], red = 0, outside = 0;
    for (int y = 75; y < 86; y++)
        for (int x = 125; x < 175; x++) {
            pixel(ppm, x, y, rgb);
            if (rgb[0] > 200 && rgb[1] < 80 && rgb[2] < 80)
                red++;
        }
    for (int x = 60; x < 120; x++) {
        pixel(ppm, x, 80, rgb);
        if (rgb[0] > 200 && rgb[1] < 80)
            outside++;
    }
    EXPECT_GT(red, 150);
    EXPECT_EQ(outside, 0);
    int edge = 255;
    for (int x = 49; x <= 50; x++) {
        pixel(ppm, x, 80, rgb);
        edge = std::min(edge, rgb[1]);
    }
    EXPECT_LT(edge, 128);
    std::remove(out.c_str());
    std::remove((base + ".ppm").c_str());
}

/* ---- errors -------------------------------------------------------------------- */

TEST(TextFit, OptionAndArgumentErrors)
{
    struct Case {
        const char *optlist;
        int errnum;
        const char *message;
    };
    static const Case cases[] = {
        {"stamp=ll2ur", 1438, "Option 'stamp' not supported in Folvex Vosk"},
        {"leader={alignment=left}", 1438,
         "Option 'leader' not supported in Folvex Vosk"},
        {"kerning", 1438, "Option 'kerning' not supported in Folvex Vosk"},
        {"subsetting", 1438,
         "Option 'subsetting' not supported in Folvex Vosk"},
        {"font=7", 1434, "Option 'font' has bad font handle 7"},
        {"fitmethod=squeeze", 1414, NULL},
        {"boxsize={10}", 1402, "Option 'boxsize' has too few values (< 2)"},
        {"xadvancelist={1 0}", 1420, NULL},
        {"italicangle=90", 1418,
         "Value 90 for option 'italicangle' is too large (maximum 89.99)"},
        {"matchbox={linecap=flat}", 1412,
         "Option 'linecap' has bad number value 'flat'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.optlist);
        Doc d;
        ASSERT_GE(d.font, 0);
        PDF_setfont(d.p, d.font, 10);
        cur = d.p;
        curopt = c.optlist;
        int err = caught([] { PDF_fit_textline(cur, "a", 0, 0, 0, curopt); });
        EXPECT_EQ(err, c.errnum) << PDF_get_errmsg(cur);
        if (c.message != NULL) {
            EXPECT_STREQ(PDF_get_errmsg(cur), c.message);
        }
    }

    struct Call {
        const char *name;
        void (*body)();
        int errnum;
        const char *message;
    };
    static const Call calls[] = {
        {"no font", [] { PDF_fit_textline(cur, "a", 0, 0, 0, ""); }, 2238,
         "No font set for text"},
        {"no font, with a matchbox",
         [] { PDF_fit_textline(cur, "a", 0, 0, 0, "matchbox={name=m}"); },
         2238, "No font set for text"},
        {"a font of the line that does not exist",
         [] {
             PDF_fit_textline(cur, "a", 0, 0, 0,
                              "fontname=NoSuchFont encoding=winansi "
                              "fontsize=10");
         },
         2516,
         "Font 'NoSuchFont' with encoding 'winansi': Font file (AFM, PFM, "
         "TTF, OTF etc.) or host font not found"},
        {"a font of the line that fails softly leaves no font",
         [] {
             PDF_setfont(cur, 0, 10);
             PDF_fit_textline(cur, "a", 0, 0, 0,
                              "fontname=NoSuchFont encoding=winansi "
                              "errorpolicy=return");
         },
         2238, "No font set for text"},
        {"no size",
         [] { PDF_fit_textline(cur, "a", 0, 0, 0, "font=0"); }, 2237,
         "Font size not specified for text"},
        {"a percentage that leaves a size of 0",
         [] {
             PDF_setfont(cur, 0, 12);
             PDF_fit_textline(cur, "a", 0, 0, 0,
                              "fontsize=0% boxsize={0 0}");
         },
         1101, "Floating point parameter 'fontsize' has bad value 0 (too close "
               "to 0)"},
        {"negative length",
         [] { PDF_fit_textline(cur, "a", -1, 0, 0, ""); }, 1117,
         "String length has bad value -1 (minimum 0, maximum 32763)"},
        {"empty keyword",
         [] { (void) PDF_info_textline(cur, "a", 0, "", ""); }, 1100,
         "Parameter 'keyword' is empty"},
        {"unknown keyword",
         [] { (void) PDF_info_textline(cur, "a", 0, "size", ""); }, 1110,
         "String parameter 'keyword' has bad value 'size'"},
    };
    for (const Call &c : calls) {
        SCOPED_TRACE(c.name);
        Doc d;
        ASSERT_GE(d.font, 0);
        cur = d.p;
        EXPECT_EQ(caught(c.body), c.errnum);
        EXPECT_STREQ(PDF_get_errmsg(cur), c.message);
    }
}

/* ---- the fontsize option of other lists, and the size of a line ------------- */

TEST(TextFit, FontSizeOptionAndLineSize)
{
    Doc d;
    ASSERT_GE(d.font, 0);
    PDF *p = d.p;
    PDF_setfont(p, d.font, 10);

    struct Case {
        const char *optlist;
        int font;
        int count;
        double size;
        int errnum;
    };
    static const Case cases[] = {
        {"", 0, 0, -1, 0},
        {"fontsize=12", 7, 1, 12, 0},
        {"fontsize={capheight 7.18}", 0, 2, 10, 0},
        {"fontsize={xheight=5.23}", 0, 2, 10, 0},
        {"fontsize={bodyheight 12}", 0, 2, 12, 0},
        {"fontsize={ascender 7.18}", 7, 0, -1, 1118},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.optlist);
        double size = -1;
        int count = -1;
        bool thrown = pdc_try(p->pdc, [&] {
            pdc_resopt *r = pdc_parse_optionlist(
                p->pdc, c.optlist, pdf_fit_textline_options, NULL, pdc_true);
            count = pdf_get_fontsize_option(p, c.font, r, &size);
        });
        EXPECT_EQ(thrown ? pdc_get_errnum(p->pdc) : 0, c.errnum);
        if (c.errnum == 0) {
            EXPECT_EQ(count, c.count);
            EXPECT_NEAR(size, c.size, 1e-9);
        }
    }

    /* the blindly fitted line with its margins, in user units */
    double w = 0, h = 0;
    PDF_scale(p, 2, 2);
    EXPECT_FALSE(pdc_try(p->pdc, [&] {
        pdf_text_options to;
        pdf_fit_options fit;
        pdf_init_fit_options(p, pdc_false, &fit);
        ASSERT_TRUE(pdf_parse_textline_options(p, "Hello", 0, &to, &fit,
                                               "margin={3 4}"));
        pdf_calculate_textline_size(p, &to, &fit, &w, &h);
        pdf_cleanup_fit_options(p, &fit);
    }));
    EXPECT_NEAR(w, 22.78 + 6, 1e-9);
    EXPECT_NEAR(h, 7.18 + 8, 1e-9);
    (void) d.finish();
}

/* ---- links made from the text ------------------------------------------------ */

TEST(TextFit, WeblinkOverTheText)
{
    Doc d;
    ASSERT_GE(d.font, 0);
    PDF_setfont(d.p, d.font, 10);
    PDF_fit_textline(d.p, "http://a.example/", 0, 50, 100,
                     "weblink={linewidth=0}");
    const std::string pdf = d.finish();
    EXPECT_NE(pdf.find("/URI(http://a.example/)"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("/Subtype/Link"), std::string::npos) << pdf;
    /* from the descender to the font size over the width of the line */
    size_t r = pdf.find("/Rect[");
    ASSERT_NE(r, std::string::npos) << pdf;
    double llx = 0, lly = 0, urx = 0, ury = 0;
    ASSERT_EQ(std::sscanf(pdf.c_str() + r, "/Rect[%lf %lf %lf %lf]", &llx,
                          &lly, &urx, &ury),
              4) << pdf.substr(r, 60);
    EXPECT_NEAR(llx, 50, 1e-3);
    EXPECT_NEAR(lly, 100 - 2.07, 1e-3);
    EXPECT_NEAR(urx, 50 + 73.93, 1e-3);
    EXPECT_NEAR(ury, 110, 1e-3);
    std::remove(checked_file(pdf, "link").c_str());
}
