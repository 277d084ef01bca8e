/* User-defined Type 3 fonts through the public interface: the exact font
 * dictionary and glyph procedures of an uncompressed document, what qpdf,
 * pdffonts, pdftotext and pdftoppm make of it, instances for two encodings
 * sharing one glyph table, the widths-only pass and its completion, page
 * suspension, widths in glyph space, and the errors with the font's name
 * in front. */

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <regex>
#include <string>

#include <unistd.h>

#include "folvex.h"
#include "pdf_tools.h"

namespace {

// The process id keeps test processes that run at the same time from writing the same file; within
// one process the tag alone tells files apart, so two live files need different tags.
std::string tmp(const char *tag)
{
    return testing::TempDir() + "folvex_type3_" + tag + "_" +
           std::to_string(getpid()) + ".pdf";
}

/* ---- client try levels: the bodies are plain functions on cur, so that
 * the jump back skips no destructors ----------------------------------- */

PDF *cur;

// Arms the context's jump buffer, runs the body and gives 0, or the error number after the library
// has jumped back. The parameter is a plain function pointer, so a lambda passed here must capture
// nothing: it reaches its data through cur or a static variable. cur has to point to the wanted
// context before the call.
int caught(void (*body)())
{
    if (setjmp(pdf_jbuf(cur)->jbuf) == 0) {
        body();
        // Closes the try level on the normal way out; the jump skips this line, and that path goes
        // through pdf_catch instead.
        pdf_exit_try(cur);
        return 0;
    }
    // -1 stands for a jump that pdf_catch does not report as an error, so it equals neither
    // success nor one of the error numbers the tests expect.
    return pdf_catch(cur) ? PDF_get_errnum(cur) : -1;
}

/* a context writing an uncompressed document to memory */
struct Doc {
    // The initialiser runs before the constructor's body, which already needs the context for cur.
    PDF *p = PDF_new();

    // With compression off the streams stand as plain text in the result, and the searches for
    // operators such as "600 0 0 0 500 500 d1" depend on that.
    Doc()
    {
        cur = p;
        EXPECT_EQ(caught([] {
            PDF_set_parameter(cur, "errorpolicy", "exception");
            PDF_begin_document(cur, "", 0, "");
            PDF_set_value(cur, "compress", 0);
        }), 0) << PDF_get_errmsg(p);
    }
    // cur is not reset here and still holds the deleted context's address; the next Doc sets it
    // again, so no caught call may come between the two.
    ~Doc() { PDF_delete(p); }

    /* ends the document (a page is open when page is set) and returns its
     * bytes; "" on an error, whose number goes to *err */
    std::string finish(bool page, int *err = NULL)
    {
        cur = p;
        // Both lambdas are free of captures, so the conditional expression can turn them into one
        // common function pointer type. A capture in either would break this line as well as the
        // call of caught.
        int e = caught(page ? [] {
            PDF_end_page_ext(cur, "");
            PDF_end_document(cur, "");
        } : [] { PDF_end_document(cur, ""); });
        // A caller that passes err expects a failure and judges the number itself; without it an
        // error makes the test fail here.
        if (err != NULL)
            *err = e;
        else
            EXPECT_EQ(e, 0) << PDF_get_errmsg(p);
        if (e != 0)
            return "";
        // The size goes into the string's constructor because PDF data may hold zero bytes, at
        // which a plain C string would end.
        long size = 0;
        const char *buf = PDF_get_buffer(p, &size);
        return buf != NULL ? std::string(buf, (size_t) size) : "";
    }
};

/* "T3": "A" a 500 x 500 square, "B" a triangle, in a glyph space of
 * 1000 units per text unit */
void define_t3(PDF *p, const char *optlist = "")
{
    // The matrix turns 1000 glyph units into one text unit: the 500-unit square is 25 points wide
    // at size 50, and its advance of 600 units is 30 points.
    PDF_begin_font(p, "T3", 0, 0.001, 0, 0, 0.001, 0, 0, optlist);
    PDF_begin_glyph(p, "A", 600, 0, 0, 500, 500);
    PDF_rect(p, 0, 0, 500, 500);
    PDF_fill(p);
    PDF_end_glyph(p);
    /* a box given right to left comes out normalised */
    PDF_begin_glyph(p, "B", 550, 500, -10, 0, 700);
    // The triangle stands on y = 0 although the declared box goes down to -10. A -10 in the font's
    // box therefore comes from the declared box and not from the outline.
    PDF_moveto(p, 0, 0);
    PDF_lineto(p, 500, 0);
    PDF_lineto(p, 250, 700);
    PDF_fill(p);
    PDF_end_glyph(p);
    PDF_end_font(p);
}

/* the body of object n ("" when missing) */
std::string object(const std::string &pdf, long n)
{
    // The leading newline is part of the search so that object 2 is not found inside the header
    // "12 0 obj".
    const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
    size_t at = pdf.find(head);
    if (at == std::string::npos)
        return "";
    at += head.size();
    // The body ends at the first "endobj" after the header, so for a stream object it holds the
    // dictionary and the stream data together.
    return pdf.substr(at, pdf.find("endobj\n", at) - at);
}

/* the object number that key refers to in dict ("/Key 12 0 R"), -1 */
long ref(const std::string &dict, const std::string &key)
{
    // The key goes into the pattern unescaped, so characters special to a regular expression would
    // act as such. The blank behind it keeps "/A" from matching a longer name that begins with A.
    // The first match counts, also when the whole document is passed as dict.
    std::smatch m;
    if (!std::regex_search(dict, m, std::regex(key + " (\\d+) 0 R")))
        return -1;
    // A caller may hand the -1 of a missing reference straight to object, which finds no such
    // header and gives an empty string.
    return std::stol(m[1]);
}

/* the object with /Name/<name>: the font dictionary of an instance */
std::string font_dict(const std::string &pdf, const std::string &name)
{
    // The newline ends the name, so a font whose name merely begins with the wanted one is not
    // taken.
    size_t at = pdf.find("/Name/" + name + "\n");
    if (at == std::string::npos)
        return "";
    // Searches backwards from the name to the header of the object around it; 5 is the length of "
    // obj" with its newline. The blank matters, since "endobj" of the object before would match
    // without it.
    size_t begin = pdf.rfind(" obj\n", at) + 5;
    return pdf.substr(begin, pdf.find("endobj\n", at) - begin);
}

// Writes the document to disk, has qpdf check its structure and hands back the path. The file
// stays there for further tools, and the caller removes it.
std::string checked_file(const std::string &pdf, const char *tag)
{
    std::string out = tmp(tag), log;
    // Binary mode matters: a translated line end would shift the byte offsets that the
    // cross-reference table records.
    FILE *f = std::fopen(out.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != NULL) {
        std::fwrite(pdf.data(), 1, pdf.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(run("qpdf --check " + out, &log), 0) << log;
    return out;
}

/* gray value of pixel (x, y from the top) of page 1 rendered at 72 dpi */
struct Rendered {
    // The complete image file, header included; pixels are read from it in place.
    std::string pgm;
    // off is the index of the first pixel byte in pgm. With no image the size stays 0 by 0 and at
    // answers -1 for every point.
    int w = 0, h = 0, off = 0;

    explicit Rendered(const std::string &file)
    {
        std::string log;
        const std::string base = file + ".img";
        // With -singlefile the output is named base plus ".pgm", with no page number in between.
        EXPECT_EQ(run("pdftoppm -r 72 -gray -singlefile " + file + " " + base,
                      &log), 0) << log;
        pgm = slurp(base + ".pgm");
        std::remove((base + ".pgm").c_str());
        int maxv = 0;
        // %n stores how many characters were read and does not count as a conversion, hence 3 and
        // not 4.
        EXPECT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &maxv,
                              &off), 3);
        // One whitespace byte separates the header from the pixels. For "P5 300 200 255" the scan
        // stops at 14, and the pixels begin at 15.
        off++;
    }
    // Rows count downwards while PDF coordinates count upwards, so callers pass the page height
    // minus y. At 72 dpi one pixel is one point.
    int at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return -1;
        // Without the cast, white (255) would come out as -1 where char is signed.
        return (unsigned char) pgm[(size_t) (off + y * w + x)];
    }
};

} /* namespace */

TEST(Type3, FontDictionaryGlyphProceduresAndWhatReadersSee)
{
    Doc d;
    PDF *p = d.p;
    int font = -1;

    // The font is defined in document scope, before the page begins, so no page content is
    // interrupted here.
    ASSERT_EQ(caught([] {
        define_t3(cur);
        PDF_begin_page_ext(cur, 300, 200, "");
    }), 0) << PDF_get_errmsg(p);
    font = PDF_load_font(p, "T3", 0, "winansi", "");
    ASSERT_GE(font, 0);
    PDF_setfont(p, font, 50);
    /* 600 glyph units at size 50: 30 points a glyph */
    EXPECT_NEAR(PDF_stringwidth(p, "AAB", font, 50), 30 + 30 + 27.5, 1e-9);
    PDF_show_xy(p, "AAA", 20, 100);
    PDF_show_xy(p, "B", 20, 30);

    const std::string pdf = d.finish(true);
    const std::string dict = font_dict(pdf, "T3.winansi");
    const long charprocs = ref(dict, "/CharProcs");
    const long resources = ref(dict, "/Resources");
    const long encoding = ref(dict, "/Encoding");
    ASSERT_GT(charprocs, 0) << dict;
    // Object numbers are read from the dictionary and put back into the expected text, so the
    // comparison is exact without fixing the numbering. The font box is the union of the glyph
    // boxes: 0 0 500 500 and 0 -10 500 700 give 0 -10 500 700. The widths belong to codes 65 and
    // 66, A and B.
    EXPECT_EQ(dict,
              "<</Type/Font\n/Subtype/Type3\n/Name/T3.winansi\n"
              "/FontBBox[0 -10 500 700]\n/FontMatrix[0.001 0 0 0.001 0 0]\n"
              "/CharProcs " + std::to_string(charprocs) + " 0 R\n"
              "/Resources " + std::to_string(resources) + " 0 R\n"
              "/FirstChar 65\n/LastChar 66\n/Widths[600 550 ]\n"
              "/Encoding " + std::to_string(encoding) + " 0 R\n>>\n");

    /* the glyph procedures, in definition order, each a stream */
    const std::string procs = object(pdf, charprocs);
    const long a = ref(procs, "/A"), b = ref(procs, "/B");
    EXPECT_EQ(procs, "<</A " + std::to_string(a) + " 0 R\n/B " +
                         std::to_string(b) + " 0 R\n>>\n");
    const std::string glyph_a = object(pdf, a);
    // d1 takes the advance, a 0 and the glyph's box, and marks a glyph that takes its colour from
    // the text.
    EXPECT_NE(glyph_a.find(">>\nstream\n600 0 0 0 500 500 d1\n"
                           "0 0 500 500 re\nf\n\nendstream\n"),
              std::string::npos) << glyph_a;
    EXPECT_NE(object(pdf, b).find("stream\n550 0 0 -10 500 700 d1\n"
                                  "0 0 m\n500 0 l\n250 700 l\nf\n"),
              std::string::npos) << object(pdf, b);
    EXPECT_EQ(object(pdf, resources).substr(0, 10), "<</ProcSet");

    /* every code of the encoding is named, 65 and 66 as the glyphs */
    const std::string enc = object(pdf, encoding);
    EXPECT_EQ(enc.substr(0, 30), "<</Type/Encoding\n/Differences[");
    // C has a name in the encoding although the font defines no such glyph.
    EXPECT_NE(enc.find("\n/A\n/B\n/C\n"), std::string::npos) << enc;

    const std::string out = checked_file(pdf, "square");
    std::string log;
    ASSERT_EQ(run("pdffonts " + out, &log), 0) << log;
    EXPECT_NE(log.find("Type 3"), std::string::npos) << log;
    // The dictionary has no ToUnicode entry, so the reader has to work out the text from the glyph
    // names in the encoding.
    ASSERT_EQ(run("pdftotext " + out + " -", &log), 0) << log;
    EXPECT_NE(log.find("AAA"), std::string::npos) << log;

    /* three 25-point squares from x = 20, 30 points apart, on the
     * baseline at 100 from the bottom */
    Rendered r(out);
    // The squares cover x from 20 to 45, 50 to 75 and 80 to 105, and y from 100 to 125. Each
    // sample lies 12 points inside, well away from smoothed edges.
    for (int x : {32, 62, 92})
        EXPECT_LT(r.at(x, 200 - 112), 64) << x;
    // Points in the two gaps and to the right of the last square, at the same height.
    for (int x : {47, 77, 110})
        EXPECT_GT(r.at(x, 200 - 112), 192) << x;
    // 130 is 5 points above the top edge at 125, which shows that the square is no taller than its
    // 25 points.
    EXPECT_GT(r.at(32, 200 - 130), 192);
    std::remove(out.c_str());
}

TEST(Type3, TwoEncodingsShareOneGlyphTable)
{
    Doc d;
    PDF *p = d.p;

    ASSERT_EQ(caught([] { define_t3(cur); }), 0) << PDF_get_errmsg(p);
    int win = PDF_load_font(p, "T3", 0, "winansi", "");
    int mac = PDF_load_font(p, "T3", 0, "macroman", "");
    EXPECT_GE(win, 0);
    EXPECT_GE(mac, 0);
    EXPECT_NE(win, mac);
    // Loading the same name and encoding again gives the existing handle and makes no further
    // instance.
    EXPECT_EQ(PDF_load_font(p, "T3", 0, "winansi", ""), win);
    EXPECT_EQ(PDF_load_font(p, "T3", 0, "macroman", ""), mac);

    PDF_begin_page_ext(p, 300, 200, "");
    PDF_setfont(p, win, 20);
    PDF_show_xy(p, "AB", 10, 10);
    PDF_setfont(p, mac, 20);
    PDF_show_xy(p, "BA", 10, 50);
    const std::string pdf = d.finish(true);

    const std::string dwin = font_dict(pdf, "T3.winansi");
    const std::string dmac = font_dict(pdf, "T3.macroman");
    ASSERT_NE(dwin, "");
    ASSERT_NE(dmac, "");
    EXPECT_EQ(ref(dwin, "/CharProcs"), ref(dmac, "/CharProcs"));
    EXPECT_EQ(ref(dwin, "/Resources"), ref(dmac, "/Resources"));
    EXPECT_NE(ref(dwin, "/Encoding"), ref(dmac, "/Encoding"));
    /* the glyph procedures exist once */
    size_t procs = 0;
    // Each glyph procedure of this uncolorized font holds one d1, so two glyphs give 2; a copy for
    // each encoding would give 4.
    for (size_t at = pdf.find(" d1\n"); at != std::string::npos;
         at = pdf.find(" d1\n", at + 1))
        procs++;
    EXPECT_EQ(procs, 2u);
    std::remove(checked_file(pdf, "twoenc").c_str());
}

TEST(Type3, WidthsOnlyOnAPageAndTheOutlinesLater)
{
    Doc d;
    PDF *p = d.p;

    // The page is opened first on purpose: a widths-only definition is allowed on a page and
    // leaves it open.
    PDF_begin_page_ext(p, 200, 100, "");
    PDF_begin_font(p, "W3", 0, 0.001, 0, 0, 0.001, 0, 0, "widthsonly");
    EXPECT_STREQ(PDF_get_parameter(p, "scope", 0), "font");
    PDF_begin_glyph(p, "A", 600, 0, 0, 500, 500);
    EXPECT_STREQ(PDF_get_parameter(p, "scope", 0), "glyphmetrics");
    PDF_end_glyph(p);
    PDF_end_font(p);
    /* the page stayed open and is current again */
    EXPECT_STREQ(PDF_get_parameter(p, "scope", 0), "page");

    int font = PDF_load_font(p, "W3", 0, "winansi", "");
    ASSERT_GE(font, 0);
    // Widths are usable before any outline exists: 2 x 600 x 0.001 x 10 = 12.
    EXPECT_NEAR(PDF_stringwidth(p, "AA", font, 10), 12, 1e-9);
    PDF_setfont(p, font, 40);
    PDF_show_xy(p, "A", 10, 10);
    // The page has to end before the outlines follow, since the outline pass is refused in page
    // scope with error 2100.
    PDF_end_page_ext(p, "");

    /* the second definition brings the outline; its metrics are those of
     * the first */
    cur = p;
    ASSERT_EQ(caught([] {
        PDF_begin_font(cur, "W3", 0, 1, 0, 0, 1, 0, 0, "");
        PDF_begin_glyph(cur, "A", 999, 0, 0, 1, 1);
        PDF_rect(cur, 0, 0, 500, 500);
        PDF_fill(cur);
        PDF_end_glyph(cur);
        PDF_end_font(cur);
    }), 0) << PDF_get_errmsg(p);
    /* the complete font takes no further text */
    PDF_begin_page_ext(p, 200, 100, "");
    // Static, because the lambda below must not capture a local variable and can still name a
    // static one.
    static int complete;
    complete = font;
    EXPECT_EQ(caught([] { PDF_setfont(cur, complete, 10); }), 1118);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Handle parameter or option of type 'font' has bad value 0");
}

TEST(Type3, WidthsOnlyCompletedRendersAndNeverCompletedFails)
{
    {
        Doc d;
        PDF *p = d.p;

        PDF_begin_page_ext(p, 200, 100, "");
        PDF_begin_font(p, "W3", 0, 0.001, 0, 0, 0.001, 0, 0, "widthsonly");
        PDF_begin_glyph(p, "A", 600, 0, 0, 500, 500);
        PDF_end_glyph(p);
        PDF_end_font(p);
        int font = PDF_load_font(p, "W3", 0, "winansi", "");
        PDF_setfont(p, font, 40);
        PDF_show_xy(p, "A", 10, 10);
        PDF_end_page_ext(p, "");

        // The metrics given here are all 0 and the matrix differs from the first pass, so the box
        // and the width found below can only stem from the widths-only pass.
        PDF_begin_font(p, "W3", 0, 1, 0, 0, 1, 0, 0, "");
        PDF_begin_glyph(p, "A", 0, 0, 0, 0, 0);
        PDF_rect(p, 0, 0, 500, 500);
        PDF_fill(p);
        PDF_end_glyph(p);
        PDF_end_font(p);

        // The page has already been ended, so finish must close just the document.
        const std::string pdf = d.finish(false);
        const std::string dict = font_dict(pdf, "W3.winansi");
        /* the box of the metrics pass, the widths of the first pass */
        EXPECT_NE(dict.find("/FontBBox[0 0 500 500]\n"), std::string::npos)
            << dict;
        EXPECT_NE(dict.find("/Widths[600 ]\n"), std::string::npos) << dict;
        /* nothing of the first pass interrupted the page's one stream */
        EXPECT_EQ(object(pdf, ref(pdf, "/Contents")).substr(0, 9),
                  "<</Length");
        const std::string out = checked_file(pdf, "twopass");
        Rendered r(out);
        // At size 40 the square is 20 points wide and covers 10 to 30 in both directions; the
        // sample is its centre.
        EXPECT_LT(r.at(20, 100 - 20), 64);
        std::remove(out.c_str());
    }
    {
        Doc d;
        PDF *p = d.p;

        PDF_begin_font(p, "W3", 0, 0.001, 0, 0, 0.001, 0, 0, "widthsonly");
        PDF_begin_glyph(p, "A", 600, 0, 0, 500, 500);
        PDF_end_glyph(p);
        PDF_end_font(p);
        PDF_begin_page_ext(p, 200, 100, "");
        PDF_setfont(p, PDF_load_font(p, "W3", 0, "winansi", ""), 40);
        PDF_show_xy(p, "A", 10, 10);
        int err = 0;
        // Using the font raises no error; the missing outlines are reported in finish. Passing err
        // keeps the expected failure from counting against the test.
        EXPECT_EQ(d.finish(true, &err), "");
        EXPECT_EQ(err, 2547);
        EXPECT_STREQ(PDF_get_errmsg(p),
                     "Font 'W3' with encoding 'winansi': Outlines of Type3 "
                     "font 'W3.winansi' missing");
    }
}

TEST(Type3, WidthsOnlyWritesNothing)
{
    Doc d;
    PDF *p = d.p;

    PDF_begin_page_ext(p, 200, 100, "");
    PDF_rect(p, 10, 10, 20, 20);
    PDF_fill(p);
    // Placed between two fills, so any interruption of the page would show up as a split content
    // stream.
    PDF_begin_font(p, "W3", 0, 0.001, 0, 0, 0.001, 0, 0, "widthsonly");
    PDF_begin_glyph(p, "A", 600, 0, 0, 500, 500);
    PDF_end_glyph(p);
    PDF_end_font(p);
    PDF_rect(p, 40, 10, 20, 20);
    PDF_fill(p);

    const std::string pdf = d.finish(true);
    /* one content stream, no glyph procedure, no object left unwritten */
    EXPECT_NE(object(pdf, ref(pdf, "/Contents"))
                  .find("stream\n10 10 20 20 re\nf\n40 10 20 20 re\nf\n"),
              std::string::npos) << pdf;
    // d1 would open the procedure of an uncolorized glyph, so its absence shows that no such
    // procedure was written.
    EXPECT_EQ(pdf.find(" d1\n"), std::string::npos);
    EXPECT_EQ(pdf.find("unused object"), std::string::npos);
    std::remove(checked_file(pdf, "widthsonly").c_str());
}

TEST(Type3, DefinitionOnAPageSuspendsAndResumesIt)
{
    Doc d;
    PDF *p = d.p;

    PDF_begin_page_ext(p, 200, 100, "");
    // A colour other than black before the definition makes it visible whether the page's colour
    // state survives the glyphs.
    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
    PDF_rect(p, 10, 10, 30, 30);
    PDF_fill(p);
    cur = p;
    ASSERT_EQ(caught([] { define_t3(cur); }), 0) << PDF_get_errmsg(p);
    EXPECT_STREQ(PDF_get_parameter(p, "scope", 0), "page");
    /* the page kept its own state: black is written, not taken for the
     * glyphs' default */
    PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
    PDF_rect(p, 60, 10, 30, 30);
    PDF_fill(p);
    PDF_setfont(p, PDF_load_font(p, "T3", 0, "winansi", ""), 60);
    PDF_show_xy(p, "A", 110, 10);

    const std::string pdf = d.finish(true);
    std::smatch m;
    // Kept in a named string because the match results hold iterators into it; a temporary would
    // be gone before m[2] is read.
    const std::string contents = object(pdf, ref(pdf, "/Contents"));
    // The suspended page has its contents as an array of two streams, one from before the
    // definition and one from after it.
    ASSERT_TRUE(std::regex_search(
        contents, m, std::regex("^\\[ ?(\\d+) 0 R (\\d+) 0 R\\]")))
        << contents;
    const std::string second = object(pdf, std::stol(m[2]));
    EXPECT_NE(second.find("stream\n0 g\n60 10 30 30 re\nf\n"),
              std::string::npos) << second;

    const std::string out = checked_file(pdf, "suspend");
    std::string log;
    const std::string base = out + ".img";
    ASSERT_EQ(run("pdftoppm -r 72 -singlefile " + out + " " + base, &log), 0)
        << log;
    const std::string ppm = slurp(base + ".ppm");
    int rgb[3];
    // Centre of the red square, which covers 10 to 40 in both directions.
    pixel(ppm, 25, 100 - 25, rgb);
    EXPECT_GT(rgb[0], 200);
    EXPECT_LT(rgb[1], 64);
    pixel(ppm, 75, 100 - 25, rgb);
    EXPECT_LT(rgb[0] + rgb[1] + rgb[2], 96);
    // At size 60 the glyph is a 30-point square from x = 110 and y = 10, so (125, 15) lies inside
    // it.
    pixel(ppm, 125, 100 - 15, rgb);
    EXPECT_LT(rgb[0] + rgb[1] + rgb[2], 96);
    std::remove((base + ".ppm").c_str());
    std::remove(out.c_str());
}

TEST(Type3, WidthsInGlyphSpaceForEveryFontMatrix)
{
    struct Case {
        // The first four numbers of the font matrix; the translation is 0 in every case.
        double a, b, c, d;
        double wx;
        const char *widths;     /* the /Widths entry */
        // The advance along the baseline is wx x a x 10, as in 1.25 x 0.5 x 10 = 6.25. In the
        // quarter turn a is 0 and so is the advance, while the widths entry still shows wx
        // unscaled.
        double width;           /* of "A" at size 10 */
    } cases[] = {
        {0.001, 0, 0, 0.001, 600, "/Widths[600 ]", 6},
        /* a coarse glyph space keeps its fraction */
        {1, 0, 0, 1, 0.6, "/Widths[0.6 ]", 6},
        {0.5, 0, 0, 0.5, 1.25, "/Widths[1.25 ]", 6.25},
        /* a quarter turn: no advance along the baseline, the widths
         * stay */
        {0, 0.001, -0.001, 0, 600, "/Widths[600 ]", 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.widths + std::string(" a=") + std::to_string(k.a));
        // A new document for each case, because all cases use the name G3 and a complete font
        // cannot be defined twice in one document.
        Doc d;
        PDF *p = d.p;

        PDF_begin_font(p, "G3", 0, k.a, k.b, k.c, k.d, 0, 0, "");
        PDF_begin_glyph(p, "A", k.wx, 0, 0, k.wx, k.wx);
        PDF_rect(p, 0, 0, k.wx, k.wx);
        PDF_fill(p);
        PDF_end_glyph(p);
        PDF_end_font(p);
        int font = PDF_load_font(p, "G3", 0, "winansi", "");
        EXPECT_NEAR(PDF_stringwidth(p, "A", font, 10), k.width, 1e-9);
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_setfont(p, font, 10);
        PDF_show_xy(p, "AA", 10, 10);

        const std::string pdf = d.finish(true);
        const std::string dict = font_dict(pdf, "G3.winansi");
        // With A as the one glyph, the first and the last code are both 65.
        EXPECT_NE(dict.find("/FirstChar 65\n/LastChar 65\n" +
                            std::string(k.widths) + "\n"),
                  std::string::npos) << dict;
        std::remove(checked_file(pdf, "widths").c_str());
    }
}

TEST(Type3, ColorizedGlyphsAndNotdefFirst)
{
    Doc d;
    PDF *p = d.p;

    cur = p;
    ASSERT_EQ(caught([] {
        PDF_begin_font(cur, "C3", 0, 0.001, 0, 0, 0.001, 0, 0, "colorized");
        // A colorized font requires a box of zeros; any other value is error 2540.
        PDF_begin_glyph(cur, "A", 600, 0, 0, 0, 0);
        PDF_setcolor(cur, "fill", "rgb", 0, 0, 1, 0);
        PDF_rect(cur, 0, 0, 500, 500);
        PDF_fill(cur);
        PDF_end_glyph(cur);
        /* defined second, it becomes glyph 0 */
        PDF_begin_glyph(cur, ".notdef", 300, 0, 0, 0, 0);
        PDF_end_glyph(cur);
        PDF_end_font(cur);
    }), 0) << PDF_get_errmsg(p);
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_setfont(p, PDF_load_font(p, "C3", 0, "winansi", ""), 40);
    PDF_show_xy(p, "A", 10, 10);

    const std::string pdf = d.finish(true);
    const std::string dict = font_dict(pdf, "C3.winansi");
    // The zero boxes of the glyphs carry over to the font's box, although A paints a square of 500
    // units.
    EXPECT_NE(dict.find("/FontBBox[0 0 0 0]\n"), std::string::npos) << dict;
    const std::string procs = object(pdf, ref(dict, "/CharProcs"));
    EXPECT_EQ(procs.find("<</.notdef "), 0u) << procs;
    // A colorized glyph starts with d0, which takes the advance without a box and lets the glyph
    // set its own colour, here blue.
    EXPECT_NE(object(pdf, ref(procs, "/A"))
                  .find("stream\n600 0 d0\n0 0 1 rg\n0 0 500 500 re\nf\n"),
              std::string::npos);

    const std::string out = checked_file(pdf, "colorized");
    std::string log;
    const std::string base = out + ".img";
    ASSERT_EQ(run("pdftoppm -r 72 -singlefile " + out + " " + base, &log), 0)
        << log;
    int rgb[3];
    // The 20-point square covers 10 to 30, so the centre shows the glyph's blue and not the page's
    // default black.
    pixel(slurp(base + ".ppm"), 20, 100 - 20, rgb);
    EXPECT_LT(rgb[0], 64);
    EXPECT_GT(rgb[2], 192);
    std::remove((base + ".ppm").c_str());
    std::remove(out.c_str());
}

TEST(Type3, ErrorsNameTheFont)
{
    struct Case {
        const char *what;
        // Each body starts in document scope of a fresh Doc, and its last call is the one meant to
        // fail. caught reports the first error, so a call that failed earlier would show up as a
        // different number or message.
        void (*body)();
        int errnum;
        const char *msg;
    } cases[] = {
        {"a glyph twice", [] {
             PDF_begin_font(cur, "T3", 0, 0.001, 0, 0, 0.001, 0, 0, "");
             PDF_begin_glyph(cur, "A", 600, 0, 0, 500, 500);
             PDF_end_glyph(cur);
             PDF_begin_glyph(cur, "A", 600, 0, 0, 500, 500);
         }, 2542, "Type3 font 'T3': Glyph 'A' already defined"},
        {"a box in a colorized font", [] {
             PDF_begin_font(cur, "T3", 0, 0.001, 0, 0, 0.001, 0, 0,
                            "colorized");
             PDF_begin_glyph(cur, "A", 600, 0, 0, 0, 1);
         }, 2540,
         "Type3 font 'T3': Bounding box values must be 0 for colorized font"},
        {"a save left open", [] {
             PDF_begin_font(cur, "T3", 0, 0.001, 0, 0, 0.001, 0, 0, "");
             PDF_begin_glyph(cur, "A", 600, 0, 0, 500, 500);
             PDF_save(cur);
             PDF_end_glyph(cur);
         }, 2200, "Type3 font 'T3': Unmatched save level"},
        {"a complete font again", [] {
             define_t3(cur);
             // This differs from a widths-only font, for which a second definition is the way to
             // supply the outlines.
             PDF_begin_font(cur, "T3", 0, 1, 0, 0, 1, 0, 0, "");
         }, 2544, "Type3 font 'T3': Already exists"},
        {"the name of a loaded font", [] {
             PDF_load_font(cur, "Helvetica", 0, "winansi", "");
             PDF_begin_font(cur, "Helvetica", 0, 1, 0, 0, 1, 0, 0, "");
         }, 2544, "Type3 font 'Helvetica': Already exists"},
        {"a new glyph in the outline pass", [] {
             PDF_begin_font(cur, "T3", 0, 1, 0, 0, 1, 0, 0, "widthsonly");
             PDF_begin_glyph(cur, "A", 0.6, 0, 0, 0.5, 0.5);
             PDF_end_glyph(cur);
             PDF_end_font(cur);
             PDF_begin_font(cur, "T3", 0, 1, 0, 0, 1, 0, 0, "");
             PDF_begin_glyph(cur, "Z", 0.6, 0, 0, 0.5, 0.5);
         }, 2548, "Type3 font 'T3': Glyph 'Z' unknown"},
        {"the outline pass on a page", [] {
             PDF_begin_font(cur, "T3", 0, 1, 0, 0, 1, 0, 0, "widthsonly");
             PDF_end_font(cur);
             PDF_begin_page_ext(cur, 100, 100, "");
             // Only the completing pass is refused on a page; a first definition in page scope
             // suspends the page instead.
             PDF_begin_font(cur, "T3", 0, 1, 0, 0, 1, 0, 0, "");
         }, 2100,
         "Type3 font 'T3': Function must not be called in 'page' scope"},
        {"a degenerate matrix", [] {
             // The determinant is 1 x 4 - 2 x 2 = 0, so the matrix cannot be inverted.
             PDF_begin_font(cur, "T3", 0, 1, 2, 2, 4, 0, 0, "");
         }, 1114, "Type3 font 'T3': Matrix [1 2 2 4 0 0] is degenerated"},
        {"a refused option", [] {
             PDF_begin_font(cur, "T3", 0, 1, 0, 0, 1, 0, 0, "weight bold");
         }, 1438,
         "Type3 font 'T3': Option 'weight' not supported in Folvex Vosk"},
        {"no glyph name", [] {
             PDF_begin_font(cur, "T3", 0, 1, 0, 0, 1, 0, 0, "");
             PDF_begin_glyph(cur, "", 1, 0, 0, 1, 1);
         }, 1100, "Type3 font 'T3': Parameter 'glyphname' is empty"},
        {"no font name", [] {
             // With no name there is nothing to put in front, so the message has no font prefix.
             PDF_begin_font(cur, "", 0, 1, 0, 0, 1, 0, 0, "");
         }, 1100, "Parameter 'fontname' is empty"},
        {"a definition no load has made a font of", [] {
             define_t3(cur);
             PDF_begin_page_ext(cur, 100, 100, "");
             // Defining the glyphs gives no handle; without a PDF_load_font call, font 0 does not
             // exist.
             PDF_setfont(cur, 0, 10);
         }, 1118, "Handle parameter or option of type 'font' has bad value 0"},
        /* the scopes of the interface */
        {"a glyph outside a font", [] {
             PDF_begin_glyph(cur, "A", 1, 0, 0, 1, 1);
         }, 2100, "Function must not be called in 'document' scope"},
        {"a font inside a font", [] {
             PDF_begin_font(cur, "T3", 0, 1, 0, 0, 1, 0, 0, "");
             PDF_begin_font(cur, "T4", 0, 1, 0, 0, 1, 0, 0, "");
         }, 2100, "Function must not be called in 'font' scope"},
        {"the font's end inside a glyph", [] {
             PDF_begin_font(cur, "T3", 0, 1, 0, 0, 1, 0, 0, "");
             PDF_begin_glyph(cur, "A", 1, 0, 0, 1, 1);
             PDF_end_font(cur);
         }, 2100, "Function must not be called in 'glyph' scope"},
        {"colour in an uncolorized glyph", [] {
             PDF_begin_font(cur, "T3", 0, 1, 0, 0, 1, 0, 0, "");
             PDF_begin_glyph(cur, "A", 1, 0, 0, 1, 1);
             // The same call is accepted in a colorized font, so it is the option that decides
             // here.
             PDF_setcolor(cur, "fill", "rgb", 1, 0, 0, 0);
         }, 2100, "Function must not be called in 'glyph' scope"},
        {"drawing in a widths-only glyph", [] {
             PDF_begin_font(cur, "T3", 0, 1, 0, 0, 1, 0, 0, "widthsonly");
             PDF_begin_glyph(cur, "A", 1, 0, 0, 1, 1);
             PDF_rect(cur, 0, 0, 1, 1);
         }, 2100, "Function must not be called in 'glyphmetrics' scope"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // The document is left unfinished after the error; the destructor just deletes the
        // context.
        Doc d;
        cur = d.p;
        EXPECT_EQ(caught(k.body), k.errnum);
        EXPECT_STREQ(PDF_get_errmsg(d.p), k.msg);
    }
}

TEST(Type3, ANameBeyondAsciiIsFoundByALoad)
{
    Doc d;
    PDF *p = d.p;

    /* a Latin-1 name: defined and loaded under the same bytes */
    PDF_begin_font(p, "\xDC" "3", 0, 0.001, 0, 0, 0.001, 0, 0, "");
    PDF_begin_glyph(p, "A", 600, 0, 0, 500, 500);
    PDF_end_glyph(p);
    PDF_end_font(p);
    // The literal is in two pieces because "\xDC3" would be read as a single hexadecimal escape
    // that swallows the digit 3.
    int font = PDF_load_font(p, "\xDC" "3", 0, "winansi", "");
    EXPECT_GE(font, 0);
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_setfont(p, font, 10);
    PDF_show_xy(p, "A", 10, 10);
    const std::string pdf = d.finish(true);
    // In a PDF name a byte beyond ASCII is written as # and two hexadecimal digits, so byte DC
    // followed by the digit 3 becomes #DC3.
    EXPECT_NE(pdf.find("/Name/#DC3.winansi\n"), std::string::npos);
    std::remove(checked_file(pdf, "latin1").c_str());
}
