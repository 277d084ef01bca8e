/* Smooth shadings through the interface: the exact shading and pattern
 * objects (uncompressed), the "sh" operator and the resource entries, the
 * rendered gradient of a shading fill and of a shading pattern used as the
 * fill colour, handles counted from 1, and a table of refusals. */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "image_fixture.h"

#include "folvex.h"
#include "p_intern.h"
#include "p_shading.h"

namespace {

/* handles handed out of client bodies */
int g_h1, g_h2;

/* the body of object n ("<<" ... "endobj") */
std::string object(const std::string &pdf, const std::string &head_text)
{
    // Takes the first match and returns the text from there up to, but not including, "endobj". A
    // missing head gives an empty string, which makes later searches for expected text fail.
    size_t at = pdf.find(head_text);
    if (at == std::string::npos)
        return "";
    size_t end = pdf.find("endobj\n", at);
    return pdf.substr(at, end - at);
}

TEST(Shading, AxialRedToBlueExactAndRendered)
{
    Lib lib;
    ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                  PDF_begin_document(p, "", 0, "");
                  // Without compression the operators and dictionaries can be found by plain text
                  // search.
                  PDF_set_value(p, "compress", 0);
                  PDF_begin_page_ext(p, 200, 100, "");
                  // The current fill colour is the start of the gradient: red here becomes /C0[1 0
                  // 0]. The end colour comes from the arguments of the shading call, where 0, 0, 1
                  // gives /C1[0 0 1].
                  PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                  int sh = PDF_shading(p, "axial", 0, 0, 200, 0, 0, 0, 1, 0,
                                       "");
                  PDF_shfill(p, sh);
                  PDF_shfill(p, sh);
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(lib.p);
    std::string pdf = fetch_doc(lib.p);

    EXPECT_NE(pdf.find("<</ShadingType 2\n/ColorSpace/DeviceRGB\n"
                       "/Coords[0 0 200 0]\n"
                       "/Function<</FunctionType 2\n/Domain[0 1]\n/N 1\n"
                       "/Range[0 1 0 1 0 1]\n/C0[1 0 0]\n/C1[0 0 1]>>>>\n"
                       "endobj\n"),
              std::string::npos)
        << pdf;
    EXPECT_NE(pdf.find("/Sh0 sh\n/Sh0 sh\n"), std::string::npos);
    /* painted twice, listed once */
    size_t res = pdf.find("/Shading<<");
    ASSERT_NE(res, std::string::npos);
    EXPECT_EQ(pdf.find("/Sh0", res + 10), pdf.find("/Sh0 ", res));
    EXPECT_EQ(pdf.find("/Shading<<", res + 1), std::string::npos);
    /* the object was written between two content sections */
    EXPECT_NE(pdf.find(" obj\n[ "), std::string::npos);

    TempDir dir("shading");
    std::string ppm = render(dir, checked_file(dir, pdf));
    // The gradient runs over the page width of 200 with exponent 1, so it is linear. At x = 2 it
    // has gone about 1 percent of the way and is nearly pure red; at 197 it is past 98 percent and
    // nearly pure blue. The limits of 200 and 50 leave room for differences in rendering.
    int left[3], right[3];
    pixel(ppm, 2, 50, left);
    pixel(ppm, 197, 50, right);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 50);
    EXPECT_LT(right[0], 50);
    EXPECT_GT(right[2], 200);
}

TEST(Shading, OptionsShapeTheObject)
{
    struct Case {
        const char *type;
        const char *optlist;
        const char *present;    /* must appear in the shading object */
        const char *absent;     /* must not */
    };
    // A bare extend option means true, and the end not named is written as false. When both are
    // false the key is left out, as that is PDF's default. "RADIAL" shows that the type is matched
    // without regard to case. The radial /Coords hold x0 y0 r0 x1 y1 r1, so r0 0 and r1 50 give 0
    // 0 0 200 0 50.
    static const Case cases[] = {
        {"axial", "extend1", "/Coords[0 0 200 0]\n/Extend[false true]\n",
         NULL},
        {"axial", "extend0 extend1", "/Extend[true true]\n", NULL},
        {"axial", "extend0 false extend1 false", "/Coords", "/Extend"},
        {"axial", "", "/Coords", "/Extend"},
        {"axial", "antialias", "/ColorSpace/DeviceRGB\n/AntiAlias true\n",
         NULL},
        {"axial", "N 2.5", "/N 2.5\n", NULL},
        /* radii of an axial shading are only warned about */
        {"axial", "r0 5 r1 7", "/Coords[0 0 200 0]\n", "/Coords[0 0 5"},
        {"RADIAL", "r0 5 r1 50", "/ShadingType 3\n", NULL},
        {"radial", "r0 0 r1 50 extend0",
         "/Coords[0 0 0 200 0 50]\n/Extend[true false]\n", NULL},
    };
    // The client bodies are lambdas with empty capture lists, so they cannot use the loop
    // variable. A static pointer can be named without a capture and carries the current row to
    // them.
    static const Case *c;

    for (const Case &cs : cases) {
        c = &cs;
        // A new library object for each row means the first shading found in the output belongs to
        // that row.
        Lib lib;
        ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                      PDF_begin_document(p, "", 0, "");
                      PDF_set_value(p, "compress", 0);
                      PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                      // Called before the first page begins: a shading can be created in document
                      // scope as well as on a page.
                      PDF_shading(p, c->type, 0, 0, 200, 0, 0, 0, 1, 0,
                                  c->optlist);
                      PDF_begin_page_ext(p, 200, 100, "");
                      PDF_end_page_ext(p, "");
                      PDF_end_document(p, "");
                  }),
                  0)
            << cs.optlist << ": " << PDF_get_errmsg(lib.p);
        // Cutting out the one object keeps the absent check from being upset by text elsewhere in
        // the file.
        std::string sh = object(fetch_doc(lib.p), "<</ShadingType");
        EXPECT_NE(sh.find(cs.present), std::string::npos)
            << cs.optlist << "\n" << sh;
        if (cs.absent != NULL) {
            EXPECT_EQ(sh.find(cs.absent), std::string::npos)
                << cs.optlist << "\n" << sh;
        }
    }
}

TEST(Shading, GrayAndCmykEndColours)
{
    Lib lib;
    ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                  PDF_begin_document(p, "", 0, "");
                  PDF_set_value(p, "compress", 0);
                  // The fill colour also decides the colour space of the shading, and with it how
                  // many end components count. For gray the single value 0.75 is used and /Range
                  // has one pair.
                  PDF_setcolor(p, "fill", "gray", 0.25, 0, 0, 0);
                  PDF_shading(p, "axial", 0, 0, 1, 1, 0.75, 0, 0, 0, "");
                  // Changing the fill colour between the calls must affect the second shading
                  // alone: it gets four components, starting at 0 0.5 0 0, while the first stays
                  // gray.
                  PDF_setcolor(p, "fill", "cmyk", 0, 0.5, 0, 0);
                  PDF_shading(p, "axial", 0, 0, 1, 1, 1, 0, 0.25, 0.5, "");
                  PDF_begin_page_ext(p, 10, 10, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(lib.p);
    std::string pdf = fetch_doc(lib.p);
    EXPECT_NE(pdf.find("/ColorSpace/DeviceGray\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Range[0 1]\n/C0[0.25]\n/C1[0.75]"),
              std::string::npos)
        << pdf;
    EXPECT_NE(pdf.find("/ColorSpace/DeviceCMYK\n"), std::string::npos);
    EXPECT_NE(pdf.find("/C0[0 0.5 0 0]\n/C1[1 0 0.25 0.5]"),
              std::string::npos)
        << pdf;
}

TEST(Shading, PatternAsFillColourRendersAndListsResources)
{
    Lib lib;
    ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                  PDF_begin_document(p, "", 0, "");
                  PDF_set_value(p, "compress", 0);
                  PDF_begin_page_ext(p, 200, 100, "");
                  PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                  int sh = PDF_shading(p, "axial", 0, 0, 200, 0, 0, 0, 1, 0,
                                       "");
                  // Wraps the shading in a pattern, whose handle is then passed as the first
                  // colour component to make it the fill colour.
                  int pat = PDF_shading_pattern(p, sh, "");
                  PDF_setcolor(p, "fill", "pattern", pat, 0, 0, 0);
                  PDF_rect(p, 0, 0, 200, 100);
                  PDF_fill(p);
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(lib.p);
    std::string pdf = fetch_doc(lib.p);

    std::string pat = object(pdf, "<</PatternType 2\n");
    ASSERT_FALSE(pat.empty()) << pdf;
    // A reverse search limited to position 0 is a test for how the text starts.
    EXPECT_EQ(pat.rfind("<</PatternType 2\n/Shading ", 0), 0u) << pat;
    // The reference to the shading is directly followed by the end of the dictionary, so no
    // graphics state entry is written when the option list is empty.
    EXPECT_NE(pat.find(" 0 R\n>>\n"), std::string::npos) << pat;
    /* the page lists both, though it never paints the shading itself */
    EXPECT_NE(pdf.find("/Pattern<</P0 "), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("/Shading<</Sh0 "), std::string::npos) << pdf;
    // The gradient reaches the page through the pattern fill, so the painting operator must not
    // occur.
    EXPECT_EQ(pdf.find(" sh\n"), std::string::npos);

    TempDir dir("shpattern");
    std::string ppm = render(dir, checked_file(dir, pdf));
    int left[3], right[3];
    // The shading spans the page width and the rectangle covers the page, so the colours at the
    // edges must match those of a direct shading fill.
    pixel(ppm, 2, 50, left);
    pixel(ppm, 197, 50, right);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 50);
    EXPECT_LT(right[0], 50);
    EXPECT_GT(right[2], 200);
}

TEST(Shading, PatternWithGstateAndHandlesFromOne)
{
    Lib lib;
    ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                  // Set before the first handle is made, so the graphics state, shading and
                  // pattern are all numbered from 1.
                  PDF_set_parameter(p, "hastobepos", "true");
                  PDF_begin_document(p, "", 0, "");
                  PDF_set_value(p, "compress", 0);
                  int gs = PDF_create_gstate(p, "opacityfill 0.5");
                  PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
                  int sh = PDF_shading(p, "axial", 0, 0, 10, 0, 1, 0, 0, 0,
                                       "");
                  char opt[64];
                  // The handle travels inside the option list as text, here "gstate 1". It has to
                  // be converted back to slot 0 just like a handle passed as an argument.
                  std::snprintf(opt, sizeof opt, "gstate %d", gs);
                  int pat = PDF_shading_pattern(p, sh, opt);
                  PDF_begin_page_ext(p, 10, 10, "");
                  PDF_shfill(p, sh);
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
                  // Results leave the body through globals, since a lambda without captures has no
                  // access to the test's local variables.
                  g_h1 = sh;
                  g_h2 = pat;
              }),
              0)
        << PDF_get_errmsg(lib.p);
    /* the client's handles count from 1 */
    EXPECT_EQ(g_h1, 1);
    EXPECT_EQ(g_h2, 1);
    std::string pdf = fetch_doc(lib.p);
    std::string pat = object(pdf, "<</PatternType 2\n");
    EXPECT_NE(pat.find("/ExtGState "), std::string::npos) << pat;
    // Names in the file keep counting from 0: the client's handle 1 is still written as /Sh0.
    EXPECT_NE(pdf.find("/Sh0 sh\n"), std::string::npos);
}

TEST(Shading, FifthShadingGrowsTheList)
{
    Lib lib;
    ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                  PDF_begin_document(p, "", 0, "");
                  PDF_set_value(p, "compress", 0);
                  PDF_begin_page_ext(p, 10, 10, "");
                  // Creating a shading and painting it in turn means that handles stay valid while
                  // the list grows, with the fifth one needing more than the first slots.
                  for (int i = 0; i < 5; i++)
                      PDF_shfill(p, PDF_shading(p, "axial", 0, 0, 1, 0, 1, 1,
                                                1, 0, ""));
                  PDF_end_page_ext(p, "");
              }),
              0)
        << PDF_get_errmsg(lib.p);
    // Read while the document is still open, which is why ending it is left to a second client
    // call.
    EXPECT_EQ(lib.p->shadings_number, 5);
    EXPECT_EQ(lib.p->shadings_capacity, 8);
    ASSERT_EQ(client_call(lib.p, [](PDF *p) { PDF_end_document(p, ""); }),
              0);
    std::string pdf = fetch_doc(lib.p);
    EXPECT_NE(pdf.find("/Sh4 sh\n"), std::string::npos);
    size_t res = pdf.find("/Shading<<");
    ASSERT_NE(res, std::string::npos);
    // The fifth shading has to appear in the resource entry too, not just as an operator in the
    // page content.
    EXPECT_NE(pdf.find("/Sh4 ", res), std::string::npos);
    TempDir dir("shgrow");
    checked_file(dir, pdf);
}

TEST(Shading, Refusals)
{
    // An errnum of -1 accepts an error of whatever positive number; such rows rely on msgpart,
    // which names the offending argument or option. The field c1 is the first component of the end
    // colour, tried at 1.5 and -0.5 to fall on both sides of the range 0 to 1.
    struct Case {
        const char *what;
        const char *docopts;
        const char *fill;       /* colour space of the fill colour */
        const char *type;
        double c1;
        const char *optlist;
        int call;               /* 0 shading, 1 shfill bad handle,
                                   2 pattern bad handle, 3 shfill in an
                                   uncoloured pattern */
        int errnum;
        const char *msgpart;
    };
    static const Case cases[] = {
        {"PDF 1.3", "compatibility=1.3", "rgb", "axial", 0, "", 0, 2212,
         "PDF 1.3"},
        {"bad type", "", "rgb", "conic", 0, "", 0, 1110, "conic"},
        {"radial without r1", "", "rgb", "radial", 0, "r0 1", 0, 1428,
         "'r1'"},
        {"radial without r0", "", "rgb", "radial", 0, "r1 1", 0, 1428,
         "'r0'"},
        {"end colour above 1", "", "rgb", "axial", 1.5, "", 0, -1, "c_1"},
        {"end colour below 0", "", "gray", "axial", -0.5, "", 0, -1, "c_1"},
        {"N zero", "", "rgb", "axial", 0, "N 0", 0, -1, "N"},
        {"negative radius", "", "rgb", "radial", 0, "r0 -1 r1 2", 0, -1,
         "r0"},
        {"pattern fill colour", "", "pattern", "axial", 0, "", 0, 2904,
         "pdf__shading"},
        {"shfill bad handle", "", "rgb", "axial", 0, "", 1, 1118,
         "shading"},
        {"shading pattern bad handle", "", "rgb", "axial", 0, "", 2, 1118,
         "shading"},
        {"shfill in an uncoloured pattern", "", "rgb", "axial", 0, "", 3,
         2100, "pattern"},
    };
    static const Case *c;

    for (const Case &cs : cases) {
        c = &cs;
        Lib lib;
        // The setup runs in its own call and must succeed, so an error reported by the next call
        // comes from the operation being tested.
        ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                      PDF_begin_document(p, "", 0, c->docopts);
                      PDF_begin_page_ext(p, 10, 10, "");
                      if (std::string(c->fill) == "pattern") {
                          // A pattern colour needs a real pattern, so an empty one of paint type 1
                          // is made first. Such a fill colour has no components that could serve
                          // as the start of a gradient.
                          int pat = PDF_begin_pattern(p, 5, 5, 5, 5, 1);
                          PDF_end_pattern(p);
                          PDF_setcolor(p, "fill", "pattern", pat, 0, 0, 0);
                      } else {
                          PDF_setcolor(p, "fill", c->fill, 0.5, 0.5, 0.5, 0);
                      }
                  }),
                  0)
            << cs.what << ": " << PDF_get_errmsg(lib.p);
        int err = client_call(lib.p, [](PDF *p) {
            switch (c->call) {
            case 0:
                PDF_shading(p, c->type, 0, 0, 1, 0, c->c1, 0, 0, 0,
                            c->optlist);
                break;
            case 1:
                // No shading exists yet, so even 0, the first handle that would be given out, is
                // refused.
                PDF_shfill(p, 0);
                break;
            case 2:
                PDF_shading_pattern(p, 3, "");
                break;
            default: {
                // The shading is created before the pattern opens, so that the painting call is
                // what fails. A shading brings its own colours, which a pattern of paint type 2
                // may not do.
                int sh = PDF_shading(p, "axial", 0, 0, 1, 0, 1, 1, 1, 0, "");
                PDF_begin_pattern(p, 5, 5, 5, 5, 2);
                PDF_shfill(p, sh);
            }
            }
        });
        if (cs.errnum > 0) {
            EXPECT_EQ(err, cs.errnum) << cs.what << ": "
                                      << PDF_get_errmsg(lib.p);
        } else {
            EXPECT_GT(err, 0) << cs.what;
        }
        EXPECT_NE(std::string(PDF_get_errmsg(lib.p)).find(cs.msgpart),
                  std::string::npos)
            << cs.what << ": " << PDF_get_errmsg(lib.p);
        // A refused shading must not take a slot. The check is limited to these rows because the
        // uncoloured pattern row creates a valid shading first.
        if (cs.call == 0) {
            EXPECT_EQ(lib.p->shadings_number, 0) << cs.what;
        }
    }
}

} /* namespace */
