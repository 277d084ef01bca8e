/* Templates through the interface: the exact form XObject and its
 * resource object (uncompressed), top-down templates, templates begun on a
 * page, named appearances, a shading inside a template, placement twice
 * rendered, images loaded as templates, and a table of refusals. */
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_fixture.h"

#include "folvex.h"
#include "p_image.h"
#include "p_intern.h"

namespace {

/* values handed into and out of client bodies */
int g_h1, g_h2;
// Besides carrying a direction out of a body, this serves as a verdict in the top-down test, where
// 0 means the direction came back unchanged.
double g_ydir;
// The bodies handed to client_call capture nothing, so an argument such as a file name reaches
// them through this pointer. It owns nothing; the string it points into must outlive the call.
const char *g_text;

/* from the first occurrence of text up to the end of its object */
std::string object(const std::string &pdf, const std::string &text,
                   size_t from = 0)
{
    // The result starts at the matched text, not at the object's first byte, so callers that
    // search for "/Subtype/Form\n" get the rest of the dictionary and the stream but not the
    // object number.
    size_t at = pdf.find(text, from);
    if (at == std::string::npos)
        return "";
    // If no "endobj" follows, the subtraction gives a huge count and substr stops at the end of
    // the document, so the tail comes back rather than an exception.
    return pdf.substr(at, pdf.find("endobj\n", at) - at);
}

/* the body of indirect object n */
std::string object_n(const std::string &pdf, long n)
{
    // The leading newline ties the number to the start of a line; without it, looking for object 2
    // would also match inside "12 0 obj".
    std::string head = "\n" + std::to_string(n) + " 0 obj\n";
    size_t at = pdf.find(head);
    if (at == std::string::npos)
        return "";
    // Skipping the heading makes the body start at position 0, which lets a caller test for a
    // prefix with rfind(text, 0).
    at += head.size();
    return pdf.substr(at, pdf.find("endobj\n", at) - at);
}

// The template is defined in document scope and then placed twice on a later page. The text checks
// cover the form, its resource object and the placements, and the rendered pixels confirm that
// both copies appear where they should.
TEST(Template, FormXObjectExactAndPlacedTwice)
{
    Lib lib;
    ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                  PDF_begin_document(p, "", 0, "");
                  // The checks below read content streams as plain text, so compression has to be
                  // off before the first stream is written.
                  PDF_set_value(p, "compress", 0);
                  int t = PDF_begin_template_ext(p, 100, 50, "");
                  PDF_setcolor(p, "fill", "rgb", 0, 0, 1, 0);
                  PDF_rect(p, 0, 0, 100, 50);
                  PDF_fill(p);
                  PDF_end_template(p);
                  PDF_begin_page_ext(p, 300, 200, "");
                  // The red fill and the width of 5 are deliberately unlike the template's blue
                  // and the default width of 1, so state that leaks from the page into a placed
                  // copy shows up in the text or in the pixels.
                  PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                  PDF_setlinewidth(p, 5);
                  PDF_fit_image(p, t, 10, 10, "");
                  PDF_fit_image(p, t, 150, 120, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
                  g_h1 = t;
              }),
              0)
        << PDF_get_errmsg(lib.p);
    std::string pdf = fetch_doc(lib.p);

    std::string form = object(pdf, "<</Type/XObject\n/Subtype/Form\n");
    ASSERT_FALSE(form.empty()) << pdf;
    size_t r = form.find("/Resources ");
    size_t l = form.find("/Length ");
    ASSERT_NE(r, std::string::npos);
    ASSERT_NE(l, std::string::npos);
    // This compares everything before /Resources byte by byte. The regular expression after it
    // covers the rest, where the object numbers may vary.
    EXPECT_EQ(form.substr(0, r),
              "<</Type/XObject\n/Subtype/Form\n/FormType 1\n"
              "/Matrix[1 0 0 1 0 0]\n");
    EXPECT_TRUE(std::regex_search(
        form, std::regex("^<</Type/XObject\n/Subtype/Form\n/FormType 1\n"
                         "/Matrix\\[1 0 0 1 0 0\\]\n/Resources \\d+ 0 R\n"
                         "/BBox\\[0 0 100 50\\]\n/Length \\d+ 0 R\n>>\n"
                         "stream\n")))
        << form;
    EXPECT_EQ(form.find("/Filter"), std::string::npos);
    /* the content: the colour from the default state, not the page's */
    EXPECT_NE(form.find("stream\n0 0 1 rg\n0 0 100 50 re\nf\n"),
              std::string::npos)
        << form;

    /* the resource object: the procedure set and the template's own */
    long res = std::atol(form.c_str() + r + 11);
    // "/Resources " is 11 characters long, so r + 11 lands on the first digit of the reference,
    // and atol stops at the blank before "0 R".
    std::string resobj = object_n(pdf, res);
    EXPECT_EQ(resobj.rfind("<</ProcSet 1 0 R\n", 0), 0u) << resobj;

    /* placement resets the state before each Do */
    size_t d1 = pdf.find("/I0 Do\n");
    ASSERT_NE(d1, std::string::npos);
    // Searching from d1 + 1 finds the second placement. Both use the name I0, because one template
    // handle gives one resource name however often it is placed.
    EXPECT_NE(pdf.find("/I0 Do\n", d1 + 1), std::string::npos);
    std::string before = pdf.substr(pdf.rfind("q\n", d1), d1);
    EXPECT_NE(before.find("1 w\n"), std::string::npos) << before;
    EXPECT_NE(pdf.find("/XObject<</I0 "), std::string::npos);
    // The first template of a document gets handle 0, so 0 is a valid handle and must not be taken
    // for a failure.
    EXPECT_EQ(g_h1, 0);

    TempDir dir("template");
    std::string ppm = render(dir, checked_file(dir, pdf));
    int a[3], b[3], gap[3];
    // Pixel rows count from the top while page coordinates count from the bottom, hence 200 - y.
    // The first copy covers x 10 to 110 and y 10 to 60, so (60, 35) is its centre. The second
    // covers x 150 to 250 and y 120 to 170, with its centre at (200, 145).
    pixel(ppm, 60, 200 - 35, a);      /* first copy */
    pixel(ppm, 200, 200 - 145, b);    /* second copy */
    pixel(ppm, 130, 100, gap);        /* between them */
    // Low red with high blue means the template's own colour was painted; a copy drawn in the
    // page's red would fail both checks.
    EXPECT_LT(a[0], 50);
    EXPECT_GT(a[2], 200);
    EXPECT_LT(b[0], 50);
    EXPECT_GT(b[2], 200);
    // High red and high blue together mean bare paper, so neither copy reaches x 130.
    EXPECT_GT(gap[0], 200);
    EXPECT_GT(gap[2], 200);
}

// Each row combines the document's "topdown" parameter with the template's own option. The option
// wins where it is given and the parameter decides where it is not; either way the direction in
// force before the template must be back after it.
TEST(Template, TopDownFlipsAndRestoresTheDirection)
{
    struct Case {
        const char *docparm;    /* "topdown" parameter before the page */
        // With 1 the page is opened first and the template begins on it; with 0 the template
        // stands in document scope and the page follows, since the document still gets its page.
        int onpage;
        const char *optlist;
        pdc_bool flipped;
    };
    static const Case cases[] = {
        {"false", 0, "topdown", pdc_true},
        {"false", 1, "topdown true", pdc_true},
        {"false", 0, "", pdc_false},
        {"true", 1, "", pdc_true},
        {"true", 1, "topdown false", pdc_false},
    };
    // A static pointer can be used inside a lambda without a capture, so the body can read the
    // current row through it.
    static const Case *c;

    for (const Case &cs : cases) {
        c = &cs;
        Lib lib;
        ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                      PDF_begin_document(p, "", 0, "");
                      PDF_set_value(p, "compress", 0);
                      PDF_set_parameter(p, "topdown", c->docparm);
                      if (c->onpage)
                          PDF_begin_page_ext(p, 100, 100, "");
                      // This is read after the page has begun, so it holds the direction that the
                      // template has to restore.
                      g_ydir = p->ydirection;
                      PDF_begin_template_ext(p, 100, 50, c->optlist);
                      PDF_end_template(p);
                      // An unchanged direction becomes 0, and a changed one keeps its new value,
                      // so a failed check prints the wrong direction.
                      g_ydir = p->ydirection == g_ydir ? 0 : p->ydirection;
                      if (!c->onpage)
                          PDF_begin_page_ext(p, 100, 100, "");
                      PDF_end_page_ext(p, "");
                      PDF_end_document(p, "");
                  }),
                  0)
            << cs.optlist << ": " << PDF_get_errmsg(lib.p);
        EXPECT_EQ(g_ydir, 0) << cs.optlist;
        std::string pdf = fetch_doc(lib.p);
        std::string form = object(pdf, "/Subtype/Form\n");
        // The matrix maps y to 50 - y, where 50 is the template's height: a point at y 10 lands at
        // 40. It must be the first thing in the stream, or whatever is drawn before it would stay
        // unflipped.
        EXPECT_EQ(form.find("stream\n1 0 0 -1 0 50 cm\n") !=
                      std::string::npos,
                  (bool) cs.flipped)
            << cs.optlist << "\n" << form;
    }
}

TEST(Template, TopDownTemplateOnAPageLeavesTheDocumentDirection)
{
    Lib lib;
    ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                  PDF_begin_document(p, "", 0, "");
                  PDF_set_value(p, "compress", 0);
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_begin_template_ext(p, 10, 10, "topdown");
                  PDF_end_template(p);
                  PDF_end_page_ext(p, "");
                  // The direction is taken after the page has closed, because a flip left behind
                  // by the template would only harm what comes next in the document.
                  g_ydir = p->ydirection;
                  /* neither this template nor the next page is flipped */
                  PDF_begin_template_ext(p, 20, 20, "");
                  PDF_end_template(p);
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_rect(p, 0, 0, 5, 5);
                  PDF_fill(p);
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(lib.p);
    // 1.0 is the bottom-up direction.
    EXPECT_EQ(g_ydir, 1.0);
    std::string pdf = fetch_doc(lib.p);
    std::string second = object(pdf, "/BBox[0 0 20 20]\n");
    EXPECT_EQ(second.find(" -1 "), std::string::npos) << second;
    // The rectangle directly after "stream" shows that no flipping matrix was put in front of the
    // page's content.
    EXPECT_NE(pdf.find("stream\n0 0 5 5 re\nf\n"), std::string::npos);
}

// A template has a stream of its own, so beginning one on an open page interrupts the page's
// content, which then continues in a further stream after the template ends. Colour and resources
// must not cross over in either direction.
TEST(Template, BegunOnAPageSplitsItsContents)
{
    Lib lib;
    ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                  PDF_begin_document(p, "", 0, "");
                  PDF_set_value(p, "compress", 0);
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                  PDF_rect(p, 0, 0, 10, 10);
                  PDF_fill(p);
                  int sh = PDF_shading(p, "axial", 0, 0, 1, 0, 0, 1, 0, 0,
                                       "");
                  // A clip can only be widened again by restoring a saved state. Without this pair
                  // the clip to the corner at 90 would also hide the template placed at 50.
                  PDF_save(p);
                  PDF_rect(p, 90, 90, 10, 10);
                  PDF_clip(p);
                  PDF_shfill(p, sh);
                  PDF_restore(p);
                  int t = PDF_begin_template_ext(p, 20, 20, "");
                  PDF_rect(p, 0, 0, 20, 20);
                  PDF_fill(p);
                  PDF_end_template(p);
                  PDF_fit_image(p, t, 50, 50, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(lib.p);
    std::string pdf = fetch_doc(lib.p);
    // An object whose body opens with a bracket is an array, here the list of the page's content
    // streams.
    EXPECT_NE(pdf.find(" obj\n[ "), std::string::npos) << pdf;
    /* the template began with the default black */
    std::string form = object(pdf, "/Subtype/Form\n");
    // No colour operator stands between "stream" and the rectangle, so the page's red was not
    // carried into the template.
    EXPECT_NE(form.find("stream\n0 0 20 20 re\nf\n"), std::string::npos)
        << form;
    /* the shading painted before the suspension stays the page's own */
    long res = std::atol(form.c_str() + form.find("/Resources ") + 11);
    EXPECT_EQ(object_n(pdf, res).find("/Shading"), std::string::npos);
    EXPECT_NE(pdf.find("<</ProcSet 1 0 R\n/Shading<</Sh0 "),
              std::string::npos)
        << pdf;
    TempDir dir("tplpage");
    std::string ppm = render(dir, checked_file(dir, pdf));
    int red[3], black[3];
    // Row 95 is y 5, inside the red square drawn before the template. Row 40 is y 60, inside the
    // copy that spans 50 to 70, so it was painted after the page resumed.
    pixel(ppm, 5, 95, red);
    pixel(ppm, 60, 40, black);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(black[0], 50);
}

// A resource used inside a template belongs in the template's resource object, while the icon name
// belongs in the document's name tree. The page stays empty so that any shading listed for it
// would be a stray one.
TEST(Template, ShadingAndIconNameGoIntoTheirPlaces)
{
    Lib lib;
    ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                  PDF_begin_document(p, "", 0, "");
                  PDF_set_value(p, "compress", 0);
                  PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
                  int sh = PDF_shading(p, "axial", 0, 0, 10, 0, 1, 0, 0, 0,
                                       "");
                  // The braces keep the blank inside the option's value.
                  PDF_begin_template_ext(p, 10, 10, "iconname {Stamp One}");
                  PDF_shfill(p, sh);
                  PDF_end_template(p);
                  PDF_begin_page_ext(p, 10, 10, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(lib.p);
    std::string pdf = fetch_doc(lib.p);
    std::string form = object(pdf, "/Subtype/Form\n");
    long formid = 0;
    {
        // The object number is found backwards: from the form's subtype to the "0 obj" heading
        // before it, then to the newline before that. The digits in between are the number.
        size_t at = pdf.rfind(" 0 obj\n", pdf.find("/Subtype/Form\n"));
        size_t nl = pdf.rfind('\n', at - 1);
        formid = std::atol(pdf.c_str() + nl + 1);
    }
    long res = std::atol(form.c_str() + form.find("/Resources ") + 11);
    std::string resobj = object_n(pdf, res);
    EXPECT_NE(resobj.find("/Shading<</Sh0 "), std::string::npos) << resobj;
    /* the page does not list it */
    EXPECT_EQ(pdf.find("/Shading<<", pdf.find("/Shading<<") + 1),
              std::string::npos);

    /* the catalog's /AP tree names the template */
    EXPECT_NE(pdf.find("/Names<</AP "), std::string::npos) << pdf;
    // A name tree leaf pairs the name with a reference, so the number must be that of the form
    // object itself.
    std::string leaf = "(Stamp One) " + std::to_string(formid) + " 0 R\n";
    EXPECT_NE(pdf.find(leaf), std::string::npos) << leaf << "\n" << pdf;
    TempDir dir("tplres");
    checked_file(dir, pdf);
}

TEST(Template, Refusals)
{
    // A positive errnum must match exactly. With -1 any error will do, and the text in msgpart
    // alone tells whether the right value was refused.
    struct Case {
        const char *what;
        const char *docopts;
        double w, h;
        const char *optlist;
        int step;       /* 0 begin, 1 unmatched save, 2 place inside
                           itself, 3 begin inside a template */
        int errnum;
        const char *msgpart;
    };
    static const Case cases[] = {
        {"zero width", "", 0, 50, "", 0, -1, "width"},
        {"huge height", "", 10, 1e19, "", 0, -1, "height"},
        {"OPI", "", 10, 10, "OPI-1.3 {x}", 0, 1438, "OPI-1.3"},
        {"layer", "", 10, 10, "layer 0", 0, 1438, "layer"},
        {"metadata", "", 10, 10, "metadata {x}", 0, 1438, "metadata"},
        {"group in PDF 1.3", "compatibility=1.3", 10, 10,
         "transparencygroup {CS DeviceRGB}", 0, 1432,
         "transparencygroup"},
        {"unknown option", "", 10, 10, "topside", 0, -1, "topside"},
        {"unmatched save", "", 10, 10, "", 1, 2200, "save"},
        {"placed in its own definition", "", 10, 10, "", 2, 2220, "0"},
        {"nested", "", 10, 10, "", 3, 2100, "template"},
    };
    static const Case *c;

    for (const Case &cs : cases) {
        c = &cs;
        Lib lib;
        // The document is begun in a call of its own that must succeed, so an error caught by the
        // next call comes from the template and not from docopts.
        ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                      PDF_begin_document(p, "", 0, c->docopts);
                  }),
                  0);
        int err = client_call(lib.p, [](PDF *p) {
            int t = PDF_begin_template_ext(p, c->w, c->h, c->optlist);
            // The save itself is allowed; the error is expected when the template ends with the
            // state still saved.
            if (c->step == 1)
                PDF_save(p);
            // The handle is already known while its template is still open, which makes this
            // self-reference possible. The message is expected to name the handle, 0.
            if (c->step == 2)
                PDF_fit_image(p, t, 0, 0, "");
            if (c->step == 3)
                PDF_begin_template_ext(p, 5, 5, "");
            PDF_end_template(p);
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
        /* a begin that failed leaves no slot behind */
        if (cs.step == 0) {
            // Slot 0 is the one the first template would take, so it must be free again after a
            // refused begin.
            EXPECT_FALSE(lib.p->images[0].in_use) << cs.what;
        }
    }
}

// The group entry has to follow the bounding box, and the begin call without an option list has to
// share one handle count with the other, giving 0 and then 1.
TEST(Template, TransparencyGroupAndDeprecatedBegin)
{
    Lib lib;
    ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                  PDF_begin_document(p, "", 0, "");
                  PDF_set_value(p, "compress", 0);
                  g_h1 = PDF_begin_template_ext(
                      p, 10, 10, "transparencygroup {CS DeviceRGB}");
                  PDF_end_template(p);
                  g_h2 = PDF_begin_template(p, 20, 30);
                  PDF_end_template(p);
                  PDF_begin_page_ext(p, 10, 10, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(lib.p);
    EXPECT_EQ(g_h1, 0);
    EXPECT_EQ(g_h2, 1);
    std::string pdf = fetch_doc(lib.p);
    std::string form = object(pdf, "/Subtype/Form\n");
    EXPECT_NE(form.find("/BBox[0 0 10 10]\n/Group<</S/Transparency/CS/"
                        "DeviceRGB"),
              std::string::npos)
        << form;
    EXPECT_NE(pdf.find("/BBox[0 0 20 30]\n"), std::string::npos);
}

/* a gray JPEG of w x h pixels */
std::string make_jpeg(int w, int h)
{
    // The level 40 is dark enough to tell from white paper even after lossy compression, so the
    // pixel checks can use wide limits.
    return gray_jpeg(w, h, [](int, int) -> unsigned char { return 40; });
}

TEST(Template, ImageLoadedAsTemplatePlacesLikeTheImage)
{
    TempDir dir("tplimage");
    std::string jpg = dir.file("gray.jpg");
    {
        std::string data = make_jpeg(40, 20);
        FILE *f = std::fopen(jpg.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    // The pointer goes into jpg's own buffer, so jpg must stay alive and unchanged until the
    // client call returns.
    g_text = jpg.c_str();
    Lib lib;
    ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                  PDF_begin_document(p, "", 0, "");
                  PDF_set_value(p, "compress", 0);
                  /* images become templates in document scope only */
                  g_h1 = PDF_load_image(p, "auto", g_text, 0,
                                        "iconname {gray icon}");
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_fit_image(p, g_h1, 10, 10, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(lib.p);
    ASSERT_GE(g_h1, 0);
    std::string pdf = fetch_doc(lib.p);
    std::string form = object(pdf, "/Subtype/Form\n");
    ASSERT_FALSE(form.empty()) << pdf;
    // The box comes from the pixel size of the image, 40 by 20, so placing the template without
    // options gives the size the image itself would have.
    EXPECT_NE(form.find("/BBox[0 0 40 20]\n"), std::string::npos) << form;
    /* the template draws the image to its full size */
    EXPECT_NE(form.find("40 0 0 20 0 0 cm\n/I0 Do\n"), std::string::npos)
        << form;
    EXPECT_NE(pdf.find("(gray icon) "), std::string::npos);
    std::string ppm = render(dir, checked_file(dir, pdf));
    int in[3], out[3];
    // The placed image covers x 10 to 50 and y 10 to 30. Row 80 is y 20, at its centre; row 30 is
    // y 70, well outside it.
    pixel(ppm, 30, 80, in);
    pixel(ppm, 80, 30, out);
    EXPECT_LT(in[0], 100);
    EXPECT_GT(out[0], 200);
}

} /* namespace */
