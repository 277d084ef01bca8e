/* Placing images: the exact placement operators for resolutions, scales,
 * fit boxes, positions, rotation, orientation, mirroring, clipping, border
 * and matchbox (uncompressed content); page adjustment; blind placement;
 * the page's XObject resources; PDF_info_matchbox through the interface;
 * and the refusals of PDF_fit_image.  Images are JPEGs made here with
 * libjpeg; every document written to a file passes qpdf --check. */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "image_fixture.h"

#include "folvex.h"
#include "p_image.h"
#include "p_intern.h"

namespace {

/* a gray JPEG of w x h pixels with JFIF density unit and values */
std::string make_jpeg(int w, int h, int unit, int xd, int yd)
{
    JfifDensity d;
    d.unit = unit;
    d.xd = xd;
    d.yd = yd;
    return gray_jpeg(w, h,
                     [](int x, int y) {
                         return (unsigned char) ((x + y) * 3);
                     },
                     d);
}

/* the bodies of the content streams (every stream that is not an image)
 * of an uncompressed document, in file order */
std::string contents(const std::string &pdf)
{
    std::string out;
    size_t at = 0;
    while ((at = pdf.find("stream\n", at)) != std::string::npos) {
        if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0) {
            at += 7;
            continue;
        }
        size_t obj = pdf.rfind(" obj\n", at);
        size_t end = pdf.find("endstream", at);
        if (obj == std::string::npos || end == std::string::npos)
            break;
        std::string dict = pdf.substr(obj, at - obj);
        if (dict.find("/Image") == std::string::npos) {
            /* the line end before "endstream" is not part of the data */
            std::string body = pdf.substr(at + 7, end - at - 7);
            if (!body.empty() && body.back() == '\n')
                body.pop_back();
            out += body;
        }
        at = end + 9;
    }
    return out;
}

int count(const std::string &text, const std::string &re)
{
    std::regex r(re);
    return (int) std::distance(
        std::sregex_iterator(text.begin(), text.end(), r),
        std::sregex_iterator());
}

/* 200 x 100 pixels at 150 dpi: 96 x 48 points */
const std::string &jpeg_150dpi()
{
    static const std::string data = make_jpeg(200, 100, 1, 150, 150);
    return data;
}

class Place : public ::testing::Test {
protected:
    PDF *p = nullptr;
    TempDir dir{"imageplace"};
    std::string file;

    void SetUp() override
    {
        p = PDF_new();
        ASSERT_NE(p, nullptr);
        file = dir.file("out.pdf");
        PDF_create_pvf(p, "img.jpg", 0, jpeg_150dpi().data(),
                       jpeg_150dpi().size(), "");
    }
    void TearDown() override { PDF_delete(p); }

    /* an uncompressed document on a file with the test image loaded */
    int begin()
    {
        EXPECT_EQ(PDF_begin_document(p, file.c_str(), 0, ""), 1)
            << PDF_get_errmsg(p);
        PDF_set_value(p, "compress", 0);
        int im = PDF_load_image(p, "auto", "img.jpg", 0, "");
        EXPECT_GE(im, 0) << PDF_get_errmsg(p);
        return im;
    }

    /* ends the document, checks it with qpdf and returns its bytes */
    std::string finish()
    {
        PDF_end_document(p, "");
        EXPECT_EQ(PDF_get_errnum(p), 0) << PDF_get_errmsg(p);
        std::string out;
        EXPECT_EQ(run("qpdf --check '" + file + "'", &out), 0) << out;
        return slurp(file);
    }

    std::string pdfinfo()
    {
        std::string out;
        EXPECT_EQ(run("pdfinfo -box '" + file + "'", &out), 0) << out;
        return out;
    }
};

/* ---- placement matrices ----------------------------------------------------- */

struct MatrixCase {
    const char *optlist;
    double x, y;
    const char *expected;   /* the page's content */
};

const MatrixCase matrix_cases[] = {
    /* resolution */
    {"", 0, 0, "q\n96 0 0 48 0 0 cm\n/I0 Do\nQ\n"},
    {"dpi none", 0, 0, "q\n200 0 0 100 0 0 cm\n/I0 Do\nQ\n"},
    {"dpi 72", 0, 0, "q\n200 0 0 100 0 0 cm\n/I0 Do\nQ\n"},
    {"dpi {300 150}", 0, 0, "q\n48 0 0 48 0 0 cm\n/I0 Do\nQ\n"},
    {"dpi internal", 10, 20, "q\n96 0 0 48 10 20 cm\n/I0 Do\nQ\n"},
    /* scale and mirroring: a negative scale turns about the far corner */
    {"scale 2", 0, 0, "q\n192 0 0 96 0 0 cm\n/I0 Do\nQ\n"},
    {"dpi none scale {1 -1}", 0, 0, "q\n200 0 0 -100 0 100 cm\n/I0 Do\nQ\n"},
    {"dpi none scale {-0.5 1}", 0, 0, "q\n-100 0 0 100 100 0 cm\n/I0 Do\nQ\n"},
    /* fit box, method and position */
    {"dpi none boxsize {100 100} fitmethod meet position center", 0, 0,
     "q\n100 0 0 50 0 25 cm\n/I0 Do\nQ\n"},
    {"boxsize {100 100} fitmethod meet position center", 0, 0,
     "q\n100 0 0 50 0 25 cm\n/I0 Do\nQ\n"},
    {"dpi none boxsize {400 400} fitmethod auto", 0, 0,
     "q\n400 0 0 200 0 0 cm\n/I0 Do\nQ\n"},
    {"dpi none boxsize {100 100} fitmethod entire", 0, 0,
     "q\n100 0 0 100 0 0 cm\n/I0 Do\nQ\n"},
    {"dpi none boxsize {100 100} fitmethod slice position {right top}", 0, 0,
     "q\n0 0 100 100 re\nW n\n200 0 0 100 -100 0 cm\n/I0 Do\nQ\n"},
    {"dpi none boxsize {400 400} position {right top}", 0, 0,
     "q\n200 0 0 100 200 300 cm\n/I0 Do\nQ\n"},
    {"dpi none boxsize {50 50} fitmethod clip", 10, 20,
     "q\n1 0 0 1 10 20 cm\n0 0 50 50 re\nW n\n200 0 0 100 0 0 cm\n/I0 Do\n"
     "Q\n"},
    {"dpi none boxsize {300 200} showborder", 0, 0,
     "q\n0 0 300 200 re\nS\n200 0 0 100 0 0 cm\n/I0 Do\nQ\n"},
    /* rotation about the reference point, orientation inside the box */
    {"dpi none rotate 90", 0, 0, "q\n0 200 -100 0 0 0 cm\n/I0 Do\nQ\n"},
    {"dpi none orientate west", 0, 0, "q\n0 200 -100 0 100 0 cm\n/I0 Do\nQ\n"},
    {"dpi none orientate south", 0, 0,
     "q\n-200 0 0 -100 200 100 cm\n/I0 Do\nQ\n"},
    {"dpi none orientate east", 0, 0, "q\n0 -200 100 0 0 200 cm\n/I0 Do\nQ\n"},
    /* a matchbox with a border 10 units inside the image */
    {"dpi none matchbox {name m borderwidth 1 margin 10}", 0, 0,
     "q\n10 10 m\n190 10 l\n190 90 l\n10 90 l\nh\nS\n200 0 0 100 0 0 cm\n"
     "/I0 Do\nQ\n"},
    /* clipping of the element to its left half */
    {"dpi none matchbox {clipping {0 0 50% 100%}}", 0, 0,
     "q\n0 0 100 100 re\nW n\n200 0 0 100 0 0 cm\n/I0 Do\nQ\n"},
    {"dpi none matchbox {clipping {50% 0 100% 100%}}", 0, 0,
     "q\n0 0 100 100 re\nW n\n200 0 0 100 -100 0 cm\n/I0 Do\nQ\n"},
    /* blind placement writes nothing at all */
    {"blind", 0, 0, ""},
    {"blind matchbox {name b borderwidth 1}", 0, 0, ""},
};

TEST_F(Place, MatricesAsExactOperators)
{
    for (const MatrixCase &c : matrix_cases) {
        SCOPED_TRACE(c.optlist);
        PDF_delete(p);
        SetUp();
        int im = begin();
        PDF_begin_page_ext(p, 500, 500, "");
        PDF_fit_image(p, im, c.x, c.y, c.optlist);
        ASSERT_EQ(PDF_get_errnum(p), 0) << PDF_get_errmsg(p);
        PDF_end_page_ext(p, "");
        std::string pdf = finish();
        EXPECT_EQ(contents(pdf), c.expected);
        /* nothing placed, nothing listed */
        EXPECT_EQ(count(pdf, "/XObject"), *c.expected ? 1 : 0);
    }
}

TEST_F(Place, TopDownPagesTurnTheYAxis)
{
    /* the reference point is the visual lower left corner; rotation stays
     * counterclockwise on the page */
    int im = begin();
    PDF_begin_page_ext(p, 500, 500, "topdown");
    PDF_fit_image(p, im, 0, 100, "");
    PDF_fit_image(p, im, 0, 100, "rotate 90");
    PDF_end_page_ext(p, "");
    std::string pdf = finish();
    EXPECT_EQ(contents(pdf), "1 0 0 -1 0 500 cm\n"
                             "q\n96 0 0 -48 0 100 cm\n/I0 Do\nQ\n"
                             "q\n0 -96 -48 0 0 100 cm\n/I0 Do\nQ\n");
}

TEST_F(Place, AdjustpageSizesThePageToTheImage)
{
    struct {
        const char *optlist;
        double x, y;
        const char *size;
    } cases[] = {
        {"adjustpage", 0, 0, "96 x 48"},
        {"adjustpage", 10, 20, "116 x 88"},
        {"adjustpage dpi none", 0, 0, "200 x 100"},
        /* above 14400 points only warns: the box is set all the same */
        {"adjustpage dpi none scale 80", 0, 0, "16000 x 8000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.optlist);
        PDF_delete(p);
        SetUp();
        int im = begin();
        PDF_begin_page_ext(p, 20, 20, "cropbox {1 1 19 19}");
        PDF_fit_image(p, im, c.x, c.y, c.optlist);
        ASSERT_EQ(PDF_get_errnum(p), 0) << PDF_get_errmsg(p);
        PDF_end_page_ext(p, "");
        std::string pdf = finish();
        std::string info = pdfinfo();
        EXPECT_TRUE(std::regex_search(
            info, std::regex(std::string("Page size: +") + c.size + " pts")))
            << info;
        /* the crop box the page began with is gone */
        EXPECT_EQ(pdf.find("/CropBox"), std::string::npos);
    }
}

TEST_F(Place, ImagePlacedTwiceIsListedOnce)
{
    int im = begin();
    PDF_begin_page_ext(p, 300, 300, "");
    PDF_fit_image(p, im, 0, 0, "");
    PDF_fit_image(p, im, 100, 100, "scale 0.5");
    PDF_end_page_ext(p, "");
    /* a page without images has no XObject resources */
    PDF_begin_page_ext(p, 300, 300, "");
    PDF_end_page_ext(p, "");
    /* the image closed after placing is still listed for its page */
    PDF_begin_page_ext(p, 300, 300, "");
    PDF_fit_image(p, im, 0, 0, "");
    PDF_close_image(p, im);
    PDF_end_page_ext(p, "");
    std::string pdf = finish();

    EXPECT_EQ(count(contents(pdf), "/I0 Do"), 3);
    EXPECT_EQ(count(pdf, "/XObject<</I0 [0-9]+ 0 R\n>>"), 2) << pdf;
}

TEST_F(Place, HandlesCountFromOneOnRequest)
{
    PDF_set_parameter(p, "hastobepos", "true");
    int im = begin();
    EXPECT_EQ(im, 1);
    PDF_begin_page_ext(p, 300, 300, "");
    PDF_fit_image(p, im, 0, 0, "dpi none");
    PDF_end_page_ext(p, "");
    std::string pdf = finish();
    EXPECT_EQ(contents(pdf), "q\n200 0 0 100 0 0 cm\n/I0 Do\nQ\n");
}

TEST_F(Place, PlaceImageIsFitImageWithAScale)
{
    int im = begin();
    PDF_begin_page_ext(p, 300, 300, "");
    PDF_place_image(p, im, 5, 6, 0.5);
    PDF_end_page_ext(p, "");
    std::string pdf = finish();
    EXPECT_EQ(contents(pdf), "q\n100 0 0 50 5 6 cm\n/I0 Do\nQ\n");
}

/* ---- masked images ------------------------------------------------------------- */

TEST_F(Place, MaskedImageListsItsMaskAndAsksForATransparencyGroup)
{
    static const std::string mask = make_jpeg(200, 100, 1, 150, 150);
    PDF_create_pvf(p, "mask.jpg", 0, mask.data(), mask.size(), "");
    ASSERT_EQ(PDF_begin_document(p, file.c_str(), 0, ""), 1);
    PDF_set_value(p, "compress", 0);
    int m = PDF_load_image(p, "auto", "mask.jpg", 0, "");
    ASSERT_EQ(m, 0) << PDF_get_errmsg(p);
    int im = PDF_load_image(p, "auto", "img.jpg", 0, "masked 0");
    ASSERT_EQ(im, 1) << PDF_get_errmsg(p);

    PDF_begin_page_ext(p, 300, 300, "");
    /* the mask check runs the placement blind for the mask: it writes
     * nothing and may read the matchbox, which lives until the end */
    PDF_fit_image(p, im, 0, 0,
                  "matchbox {name m clipping {0 0 50% 100%}} rotate 30");
    ASSERT_EQ(PDF_get_errnum(p), 0) << PDF_get_errmsg(p);
    PDF_end_page_ext(p, "");
    std::string pdf = finish();

    EXPECT_EQ(count(contents(pdf), "Do"), 1);
    EXPECT_EQ(count(contents(pdf), "/I1 Do"), 1);
    EXPECT_EQ(count(pdf, "/XObject<</I0 [0-9]+ 0 R\n/I1 [0-9]+ 0 R\n>>"), 1)
        << pdf;
    EXPECT_EQ(count(pdf, "/Group<<"), 1) << pdf;
}

TEST_F(Place, MaskTurnedAgainstItsImageIsRefused)
{
    static const std::string mask = make_jpeg(200, 100, 1, 150, 150);
    PDF_create_pvf(p, "mask.jpg", 0, mask.data(), mask.size(), "");
    ASSERT_EQ(PDF_begin_document(p, "", 0, ""), 1);
    ASSERT_EQ(PDF_load_image(p, "auto", "mask.jpg", 0, ""), 0);
    ASSERT_EQ(PDF_load_image(p, "auto", "img.jpg", 0, "masked 0"), 1);
    /* a mask that delivers its rows bottom up, as a BMP does */
    p->images[0].height = -p->images[0].height;
    PDF_begin_page_ext(p, 300, 300, "");
    EXPECT_EQ(client_call(p, [](PDF *q) { PDF_fit_image(q, 1, 0, 0, ""); }),
              2407);
    EXPECT_STREQ(PDF_get_errmsg(p), "Image 'mask.jpg' not suitable as mask "
                                    "for image 'img.jpg' (different "
                                    "orientation)");
}

/* ---- matchboxes through the interface --------------------------------------- */

TEST_F(Place, InfoMatchboxKeywords)
{
    int im = begin();
    PDF_begin_page_ext(p, 500, 500, "");
    PDF_fit_image(p, im, 10, 20, "dpi none matchbox {name pic}");
    PDF_fit_image(p, im, 0, 0, "blind matchbox {name pic}");
    PDF_save(p);
    PDF_scale(p, 2, 2);
    PDF_fit_image(p, im, 0, 150, "dpi none scale 0.5 matchbox {name pic}");
    PDF_restore(p);
    PDF_fit_image(p, im, 0, 0, "matchbox {name other}");

    struct {
        const char *name;
        int num;
        const char *keyword;
        double value;
    } cases[] = {
        {"pic", 0, "count", 2},   /* the blind one is not recorded */
        {"*", 0, "count", 3},
        {"pic", 1, "exists", 1},
        {"pic", 3, "exists", 0},
        {"pic", 1, "width", 200},
        {"pic", 1, "height", 100},
        {"pic", 1, "x1", 10}, {"pic", 1, "y1", 20},
        {"pic", 1, "x2", 210}, {"pic", 1, "y2", 20},
        {"pic", 1, "x3", 210}, {"pic", 1, "y3", 120},
        {"pic", 1, "x4", 10}, {"pic", 1, "y4", 120},
        /* recorded at half size under a scale of 2, queried after the
         * restore: full size, at twice the reference point */
        {"pic", 2, "width", 200},
        {"pic", 2, "height", 100},
        {"pic", 2, "x1", 0}, {"pic", 2, "y1", 300},
        {"other", 1, "width", 96},
        {"other", 1, "height", 48},
        {"pic", 3, "name", -1},
        {"pic", 3, "y4", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.num) + " " +
                     c.keyword);
        EXPECT_NEAR(PDF_info_matchbox(p, c.name, 0, c.num, c.keyword),
                    c.value, 1e-9);
        EXPECT_EQ(PDF_get_errnum(p), 0) << PDF_get_errmsg(p);
    }

    /* "name": a string handle, read with the parameter "string" */
    double h = PDF_info_matchbox(p, "*", 0, 3, "name");
    EXPECT_STREQ(PDF_get_parameter(p, "string", h), "other");

    PDF_end_page_ext(p, "");
    finish();
}

/* ---- refusals ----------------------------------------------------------------- */

struct RefusalCase {
    const char *what;
    client_fn calls;
    int errnum;
    const char *message;
};

/* each runs on a page of an in-memory document with image 0 loaded */
const RefusalCase refusal_cases[] = {
    {"unknown handle", [](PDF *p) { PDF_fit_image(p, 5, 0, 0, ""); }, 1118,
     "Handle parameter or option of type 'image' has bad value 5"},
    {"negative handle", [](PDF *p) { PDF_fit_image(p, -1, 0, 0, ""); }, 1118,
     NULL},
    {"closed image",
     [](PDF *p) {
         PDF_close_image(p, 0);
         PDF_fit_image(p, 0, 0, 0, "");
     },
     1118, NULL},
    {"document scope",
     [](PDF *p) {
         PDF_end_page_ext(p, "");
         PDF_fit_image(p, 0, 0, 0, "");
     },
     2100, "Function must not be called in 'document' scope"},
    {"inside a path",
     [](PDF *p) {
         PDF_moveto(p, 0, 0);
         PDF_fit_image(p, 0, 0, 0, "");
     },
     2100, "Function must not be called in 'path' scope"},
    {"x not a number", [](PDF *p) { PDF_fit_image(p, 0, NAN, 0, ""); }, 1111,
     NULL},
    {"y too large", [](PDF *p) { PDF_fit_image(p, 0, 0, 1e19, ""); }, 1109,
     NULL},
    {"clipping paths are not supported",
     [](PDF *p) { PDF_fit_image(p, 0, 0, 0, "ignoreclippingpath"); }, 1438,
     "Option 'ignoreclippingpath' not supported in Folvex Vosk"},
    {"unknown option", [](PDF *p) { PDF_fit_image(p, 0, 0, 0, "zoom 2"); },
     1400, "Unknown option 'zoom'"},
    {"negative dpi", [](PDF *p) { PDF_fit_image(p, 0, 0, 0, "dpi -5"); },
     1416, NULL},
    {"zero scale", [](PDF *p) { PDF_fit_image(p, 0, 0, 0, "scale 0"); }, 1420,
     NULL},
    {"bad matchbox list",
     [](PDF *p) { PDF_fit_image(p, 0, 0, 0, "matchbox {borderwidth -2}"); },
     1416, NULL},
    {"matchbox query outside a page",
     [](PDF *p) {
         PDF_end_page_ext(p, "");
         PDF_info_matchbox(p, "a", 0, 1, "count");
     },
     2100, "Function must not be called in 'document' scope"},
    {"matchbox number 0",
     [](PDF *p) { PDF_info_matchbox(p, "a", 0, 0, "x1"); }, 1106,
     "Integer parameter 'num' has bad value 0"},
    {"matchbox keyword unknown",
     [](PDF *p) { PDF_info_matchbox(p, "a", 0, 1, "size"); }, 1110,
     "String parameter 'keyword' has bad value 'size'"},
    {"matchbox name empty",
     [](PDF *p) { PDF_info_matchbox(p, "", 0, 1, "count"); }, 1100,
     "Parameter 'boxname' is empty"},
};

TEST_F(Place, Refusals)
{
    for (const RefusalCase &c : refusal_cases) {
        SCOPED_TRACE(c.what);
        PDF_delete(p);
        SetUp();
        ASSERT_EQ(PDF_begin_document(p, "", 0, ""), 1);
        ASSERT_EQ(PDF_load_image(p, "auto", "img.jpg", 0, ""), 0);
        PDF_begin_page_ext(p, 100, 100, "");
        EXPECT_EQ(client_call(p, c.calls), c.errnum);
        if (c.message != NULL) {
            EXPECT_STREQ(PDF_get_errmsg(p), c.message);
        }
    }
}

TEST_F(Place, RefusedMatchboxQueryReturnsZero)
{
    ASSERT_EQ(PDF_begin_document(p, "", 0, ""), 1);
    /* in the error state every call is refused with its failure value */
    EXPECT_EQ(client_call(p, [](PDF *q) { PDF_fit_image(q, 3, 0, 0, ""); }),
              1118);
    EXPECT_EQ(PDF_info_matchbox(p, "a", 0, 1, "count"), 0.0);
}

} // namespace
