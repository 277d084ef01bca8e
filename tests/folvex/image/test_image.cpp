/* Image import, the common part: the exact image XObject dictionaries and
 * inline images, the slot array and XObject table with their growth, the
 * loader's type detection, option rules and error policy, closing images,
 * the image queries and page thumbnails.  Documents are written to memory
 * uncompressed, checked with qpdf and read back with pdfimages. */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_fixture.h"

#include "folvex.h"
#include "p_color.h"
#include "p_extgstate.h"
#include "p_image.h"
#include "p_intern.h"
#include "p_page.h"
#include "pc_output.h"

namespace {

// The path ends in a slash, so tests append a bare file name to it.
const std::string kImages = std::string(FOLVEX_TEST_DATA) + "/images/";

/* the dictionary of the first image XObject, object and length numbers
 * replaced by N and L */
std::string image_dict(const std::string &pdf, size_t from = 0)
{
    // The search starts at from, so a caller can skip to a later image. When nothing is found the
    // result is a readable marker, which then fails the comparison in the test instead of throwing
    // from substr.
    size_t b = pdf.find("<</Subtype/Image", from);
    if (b == std::string::npos)
        return "<none>";
    // The closing brackets are looked for only behind /Length, because a /DecodeParms dictionary
    // also ends in ">>" and a newline and would otherwise cut the text short. The 3 added to e
    // keeps ">>\n" in the result.
    size_t e = pdf.find(">>\n", pdf.find("/Length", b));
    std::string d = pdf.substr(b, e + 3 - b);
    // This replacement has to run before the general one, which would also match the length
    // reference and turn "/Length 7 0 R" into "/Length N 0 R" instead of "/Length L".
    d = std::regex_replace(d, std::regex("/Length [0-9]+ 0 R"), "/Length L");
    d = std::regex_replace(d, std::regex(" [0-9]+ 0 R"), " N 0 R");
    return d;
}

/* ---- documents through the interface ------------------------------------ */

/* One document in memory.  Calls that may raise go through call(), which
 * runs a plain function inside a client try level. */
class ImgDoc : public ::testing::Test {
protected:
    // Some tests delete this context and put a new one here for each of their cases; TearDown
    // deletes whichever one is current at the end.
    PDF *p = nullptr;

    void SetUp() override { p = PDF_new(); ASSERT_NE(p, nullptr); }
    // This also disposes of contexts whose document is still open, as tests leave them that end on
    // an expected exception.
    void TearDown() override { PDF_delete(p); }

    // The empty file name keeps the document in memory, where finish() fetches it. A failed
    // assertion leaves only this function, not the test that called it.
    void begin(const char *docopts = "")
    {
        ASSERT_EQ(PDF_begin_document(p, "", 0, docopts), 1)
            << PDF_get_errmsg(p);
        // Without compression the content streams and image data stand in the file as plain text,
        // so the tests can search for them. A test that wants compression sets the value again
        // after begin().
        PDF_set_value(p, "compress", 0);
    }

    /* ends the document and returns it; checks it with qpdf */
    std::string finish(bool addpage = true)
    {
        // Tests that made pages of their own pass false, so that no extra page is added to what
        // they count or list.
        if (addpage) {
            PDF_begin_page_ext(p, 100, 100, "");
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
        long size = 0;
        const char *buf = PDF_get_buffer(p, &size);
        // The bytes are copied out of the context's buffer, so the returned text stays usable
        // after the context is deleted. A missing buffer gives an empty string, which the check
        // then rejects.
        std::string pdf(buf != NULL ? buf : "", buf != NULL ? size : 0);
        check(pdf);
        return pdf;
    }

    // The function returns void because ASSERT_NE needs that; the verdict reaches the test through
    // the recorded failures.
    static void check(const std::string &pdf)
    {
        std::string name = temp_name("image", "check") + ".pdf";
        FILE *f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(pdf.data(), 1, pdf.size(), f);
        std::fclose(f);
        std::string out;
        // qpdf also exits with a nonzero status for mere warnings, so a file that it can repair
        // fails the test as well. Its output becomes the failure message.
        EXPECT_EQ(run("qpdf --check '" + name + "'", &out), 0) << out;
        std::remove(name.c_str());
    }

    /* pdfimages -list of a document, without its two header lines */
    static std::string image_list(const std::string &pdf)
    {
        std::string name = temp_name("image", "list") + ".pdf";
        FILE *f = std::fopen(name.c_str(), "wb");
        std::fwrite(pdf.data(), 1, pdf.size(), f);
        std::fclose(f);
        std::string out;
        run("pdfimages -list '" + name + "'", &out);
        std::remove(name.c_str());
        // The list begins behind the second newline, after the column titles and the dashed rule.
        // Output with fewer than two newlines, for example when the tool did not run, gives an
        // empty string.
        size_t nl = out.find('\n');
        nl = nl != std::string::npos ? out.find('\n', nl + 1) : nl;
        return nl != std::string::npos ? out.substr(nl + 1) : "";
    }

    /* a virtual file that lives as long as the context */
    void pvf(const std::string &name, const std::string &data)
    {
        // The vector may move its strings when it grows, and the characters of a short string lie
        // in the string object itself and move with it. The address taken here holds only until
        // the next call, hence the copy option.
        files.push_back(data);
        PDF_create_pvf(p, name.c_str(), 0, files.back().data(),
                       files.back().size(), "copy");
    }
    std::vector<std::string> files;
};

/* 0 and the handle in g_image_load.result, or the number of the
 * exception */
int load(PDF *p, const char *type, const std::string &name,
         const char *opts = "")
{
    // There are three outcomes: 0 with a handle of 0 or more, 0 with a result of -1 when the load
    // failed under the error policy, and a nonzero number when it raised. The result is global and
    // the next load overwrites it, so callers read it at once.
    return load_image_caught(p, type, name.c_str(), opts, NULL);
}

/* draws XObject entry n on the open page, as placement would */
void draw(PDF *p, int n)
{
    // The number is the index in the XObject table, not the image handle; the two agree only as
    // long as no slot has been reused. The operators go straight to the output, so the entry must
    // be marked separately or the page's resources would not list the name used here.
    pdc_printf(p->out, "q\n10 0 0 10 0 0 cm\n/I%d Do\nQ\n", n);
    pdf_mark_page_xobject(p, n);
}

std::string slurp_file(const std::string &name)
{
    // ASSERT cannot be used in a function that returns a value, so an unreadable file is recorded
    // as a failure and the test goes on with an empty string.
    std::string s = slurp(name);
    EXPECT_FALSE(s.empty()) << name;
    return s;
}

/* ---- the XObject writer on hand-made slots ------------------------------ */

/* A slot of 4 x 2 pixels in the open document, with its data in memory
 * ("DATA" twice); the test adjusts it before it is written. */
struct Slot {
    PDF *p;
    int im;
    pdf_image *img;
    std::string data;

    // Eight bytes per component are exactly 4 x 2 pixels at 8 bits, so an RGB slot holds 24 bytes.
    // Cases that change the size or depth afterwards keep this amount of data.
    Slot(PDF *p, int components, pdf_colorspacetype cs)
        : p(p), data(8 * (size_t) components, 'D')
    {
        im = pdf_new_image_slot(p);
        // This points into the context's slot array, which moves when it grows, so it must not be
        // kept over loads that could enlarge the array.
        img = &p->images[im];
        img->width = 4;
        img->height = 2;
        img->bpc = 8;
        img->components = components;
        img->colorspace = (int) cs;
        img->filename = pdc_strdup(p->pdc, "slot.img");
        img->in_use = pdc_true;
        std::memset(&img->src, 0, sizeof img->src);
        // The source reads directly from the data member. The Slot has to live until put() has
        // run, and whoever replaces data must set the start and length again.
        img->src.buffer_start = (pdc_byte *) data.data();
        img->src.buffer_length = data.size();
        img->src.fill = pdf_data_source_buf_fill;
        img->src.private_data = img;
    }

    void put() { pdf_put_image(p, im, pdc_true, pdc_true); }
};

// Each case adjusts a fresh slot, writes it and compares the whole dictionary as text, so a
// changed key order fails as much as a wrong value. The adjusting lambdas capture nothing, which
// lets them be stored as plain function pointers.
TEST_F(ImgDoc, XObjectDictionaries)
{
    struct Case {
        const char *name;
        int components;
        pdf_colorspacetype cs;
        int compress;
        void (*adjust)(pdf_image *);
        const char *dict;
    } cases[] = {
        {"gray", 1, DeviceGray, 0, [](pdf_image *) {},
         "<</Subtype/Image\n/Width 4\n/Height 2\n/BitsPerComponent 8\n"
         "/ColorSpace/DeviceGray\n/Length L\n>>\n"},
        {"rgb dct passed through", 3, DeviceRGB, 6,
         [](pdf_image *i) {
             // Raw DCT data go out as they are: although this case runs at compression level 6,
             // the expected dictionary names DCTDecode alone and no additional FlateDecode.
             i->compression = pdf_comp_dct;
             i->use_raw = pdc_true;
         },
         "<</Subtype/Image\n/Width 4\n/Height 2\n/BitsPerComponent 8\n"
         "/ColorSpace/DeviceRGB\n/Filter/DCTDecode\n/Length L\n>>\n"},
        {"cmyk inverted", 4, DeviceCMYK, 0,
         [](pdf_image *i) {
             i->compression = pdf_comp_dct;
             i->use_raw = pdc_true;
             // Inversion changes no data; it is expressed by a reversed Decode pair "1 0" for each
             // of the four components.
             i->invert = pdc_true;
         },
         "<</Subtype/Image\n/Width 4\n/Height 2\n/BitsPerComponent 8\n"
         "/ColorSpace/DeviceCMYK\n/Decode[1 0 1 0 1 0 1 0]\n"
         "/Filter/DCTDecode\n/Length L\n>>\n"},
        {"raw data compressed", 1, DeviceGray, 6, [](pdf_image *) {},
         "<</Subtype/Image\n/Width 4\n/Height 2\n/BitsPerComponent 8\n"
         "/ColorSpace/DeviceGray\n/Filter/FlateDecode\n/Length L\n>>\n"},
        {"decoded from a filter, uncompressed", 1, DeviceGray, 0,
         [](pdf_image *i) { i->compression = pdf_comp_lzw; },
         "<</Subtype/Image\n/Width 4\n/Height 2\n/BitsPerComponent 8\n"
         "/ColorSpace/DeviceGray\n/Length L\n>>\n"},
        {"gray colour key, bottom-up, intent, interpolate", 1, DeviceGray, 0,
         [](pdf_image *i) {
             // The colour key is left at the slot's initial value, giving the range 0 to 0. The
             // negative height marks bottom-up rows and is written without its sign, so -2 becomes
             // /Height 2.
             i->transparent = pdc_true;
             i->height = -2;
             i->ri = Perceptual;
             i->interpolate = pdc_true;
         },
         "<</Subtype/Image\n/Width 4\n/Height 2\n/Mask[0 0]\n"
         "/BitsPerComponent 8\n/ColorSpace/DeviceGray\n/Intent/Perceptual\n"
         "/Interpolate true\n/Length L\n>>\n"},
        {"rgb colour key", 3, DeviceRGB, 0,
         [](pdf_image *i) {
             // The mask takes a lowest and a highest value for each component. A single
             // transparent colour makes both equal, so 1, 2, 3 becomes [1 1 2 2 3 3].
             i->transparent = pdc_true;
             i->transval[0] = 1;
             i->transval[1] = 2;
             i->transval[2] = 3;
         },
         "<</Subtype/Image\n/Width 4\n/Height 2\n/Mask[1 1 2 2 3 3]\n"
         "/BitsPerComponent 8\n/ColorSpace/DeviceRGB\n/Length L\n>>\n"},
        {"stencil mask", 1, DeviceGray, 0,
         [](pdf_image *i) {
             // The slot still says DeviceGray, but a stencil mask may have no colour space in PDF,
             // so /ImageMask takes the place of that key.
             i->imagemask = pdc_true;
             i->bpc = 1;
         },
         "<</Subtype/Image\n/Width 4\n/Height 2\n/BitsPerComponent 1\n"
         "/ImageMask true\n/Length L\n>>\n"},
        {"flate passed through with png predictor", 3, DeviceRGB, 0,
         [](pdf_image *i) {
             // Data passed through keep their PNG prediction, so the reader needs the row layout:
             // Columns is the width 4 and Colors the component count 3. The depth is left out
             // because 8 bits is the default there.
             i->compression = pdf_comp_flate;
             i->use_raw = pdc_true;
             i->predictor = pred_png;
         },
         "<</Subtype/Image\n/Width 4\n/Height 2\n/BitsPerComponent 8\n"
         "/ColorSpace/DeviceRGB\n/Filter/FlateDecode\n"
         "/DecodeParms<</Predictor 15/Columns 4/Colors 3>>\n/Length L\n>>\n"},
        {"ccitt 1728 wide", 1, DeviceGray, 0,
         [](pdf_image *i) {
             i->compression = pdf_comp_ccitt;
             i->use_raw = pdc_true;
             i->bpc = 1;
             // 1728 is the default for Columns in PDF and is therefore not written, while the next
             // case, one pixel wider, needs the key. K behaves alike: -1 is written here, but the
             // 0 of the next case is the default and is left out.
             i->width = 1728;
             i->K = -1;
         },
         "<</Subtype/Image\n/Width 1728\n/Height 2\n/BitsPerComponent 1\n"
         "/ColorSpace/DeviceGray\n/Filter/CCITTFaxDecode\n"
         "/DecodeParms<</K -1/Rows 2>>\n/Length L\n>>\n"},
        {"ccitt 1729 wide", 1, DeviceGray, 0,
         [](pdf_image *i) {
             i->compression = pdf_comp_ccitt;
             i->use_raw = pdc_true;
             i->bpc = 1;
             i->width = 1729;
         },
         "<</Subtype/Image\n/Width 1729\n/Height 2\n/BitsPerComponent 1\n"
         "/ColorSpace/DeviceGray\n/Filter/CCITTFaxDecode\n"
         "/DecodeParms<</Columns 1729/Rows 2>>\n/Length L\n>>\n"},
    };

    for (const Case &c : cases) {
        // A finished document cannot take another case, so each one replaces the fixture's
        // context. The compression level is set after begin(), which would reset it to 0.
        PDF_delete(p);
        p = PDF_new();
        begin();
        PDF_set_value(p, "compress", c.compress);
        std::string data;
        ASSERT_EQ(raised(p, [&] {
            Slot s(p, c.components, c.cs);
            c.adjust(s.img);
            // The slot and its bytes end with the lambda, so they are copied for the comparison
            // with the stream below.
            data = s.data;
            s.put();
        }), 0) << c.name << ": " << errmsg(p);
        std::string pdf = finish();
        EXPECT_EQ(image_dict(pdf), c.dict) << c.name;
        // Only an uncompressed document holds the slot's bytes literally. With compression on, the
        // dictionary alone is checked.
        if (c.compress == 0) {
            EXPECT_NE(pdf.find(">>\nstream\n" + data + "\nendstream\n"),
                      std::string::npos) << c.name;
        }
    }
}

TEST_F(ImgDoc, MaskingImageGoesAsMaskOnlyWhenItIsAStencilMask)
{
    begin();
    int stencil = -1, gray = -1;
    ASSERT_EQ(raised(p, [&] {
        // Both masks are written before the images that use them, since a masked image refers to
        // its mask by object number.
        Slot m1(p, 1, DeviceGray);
        m1.img->imagemask = pdc_true;
        m1.img->bpc = 1;
        m1.put();
        stencil = m1.im;
        Slot m2(p, 1, DeviceGray);
        m2.put();
        gray = m2.im;

        Slot a(p, 3, DeviceRGB);
        // The mask field holds the handle of an image slot. The writer follows it to the XObject
        // entry and its object number, which is how the numbers expected below are looked up too.
        a.img->mask = stencil;
        a.put();
        Slot b(p, 3, DeviceRGB);
        b.img->mask = gray;
        b.put();
    }), 0) << errmsg(p);

    pdc_id sid = p->xobjects[p->images[stencil].no].obj_id;
    pdc_id gid = p->xobjects[p->images[gray].no].obj_id;
    std::string pdf = finish();
    EXPECT_EQ(count_of(pdf, "/Mask " + std::to_string(sid) + " 0 R\n"), 1u);
    EXPECT_EQ(count_of(pdf, "/SMask " + std::to_string(gid) + " 0 R\n"), 1u);
    // "/SMask" does not contain the text "/Mask", so this count proves that the gray image is not
    // also referred to as a stencil mask.
    EXPECT_EQ(count_of(pdf, "/Mask " + std::to_string(gid) + " 0 R"), 0u);
}

TEST_F(ImgDoc, ExternalReferencesWriteAnEmptyStream)
{
    struct {
        // With a file reference the filter describes the external data, so it appears as /FFilter
        // and not as /Filter, which would apply to the empty stream. The URL case has no
        // compression and therefore no filter key, and its name is wrapped in a file specification
        // with /FS/URL.
        pdf_ref_type ref;
        pdf_compression comp;
        const char *tail;
    } cases[] = {
        {pdf_ref_file, pdf_comp_dct,
         "/FFilter[/DCTDecode]\n/F(slot.img)/Length 0>>\nstream\nendstream\n"
         "endobj\n"},
        {pdf_ref_url, pdf_comp_none,
         "/F<</FS/URL/F(slot.img)>>/Length 0>>\nstream\nendstream\nendobj\n"},
    };
    for (auto &c : cases) {
        PDF_delete(p);
        p = PDF_new();
        begin();
        ASSERT_EQ(raised(p, [&] {
            Slot s(p, 1, DeviceGray);
            s.img->reference = c.ref;
            s.img->compression = c.comp;
            s.put();
        }), 0) << errmsg(p);
        std::string pdf = finish();
        // The colour space line is put in front of the expected tail so that the match also fails
        // if another key is written between the two.
        EXPECT_NE(pdf.find("/ColorSpace/DeviceGray\n" + std::string(c.tail)),
                  std::string::npos) << pdf.substr(pdf.find("/Subtype"), 200);
    }
}

TEST_F(ImgDoc, InlineImageIsWrittenIntoTheContentAndReleased)
{
    begin();
    PDF_begin_page_ext(p, 100, 100, "");
    // One hundred bytes fill 10 x 10 gray pixels at 8 bits.
    std::string data(100, '\x7f');
    int im = -1;
    ASSERT_EQ(raised(p, [&] {
        Slot s(p, 1, DeviceGray);
        s.img->width = 10;
        s.img->height = 10;
        // Assigning the longer string moves its characters to new memory, so the start and length
        // set by the constructor are stale and are renewed in the next two lines.
        s.data = data;
        s.img->src.buffer_start = (pdc_byte *) s.data.data();
        s.img->src.buffer_length = s.data.size();
        im = s.im;
        pdf_put_inline_image(p, s.im);
    }), 0) << errmsg(p);
    // Writing inline releases the slot by itself: no close call follows, and the file name is gone
    // too. The test keeps only the index for this look at the array.
    EXPECT_FALSE(p->images[im].in_use);
    EXPECT_EQ(p->images[im].filename, nullptr);
    PDF_end_page_ext(p, "");
    std::string pdf = finish(false);
    // An image fills the unit square, so the matrix scales it to 10 x 10. The keys are the short
    // forms for inline images, and the data follow ID after a single newline.
    EXPECT_NE(pdf.find("q\n10 0 0 10 0 0 cm\nBI/W 10/H 10/BPC 8/CS/G ID\n" +
                       data + "\nEI\nQ\n"),
              std::string::npos);
    EXPECT_EQ(count_of(pdf, "/Subtype/Image"), 0u);
}

/* ---- slots and the XObject table ---------------------------------------- */

TEST_F(ImgDoc, ArraysGrowAndKeepHandles)
{
    begin();
    pvf("a.jpg", slurp_file(kImages + "photo-gray.jpg"));

    std::vector<int> handles;
    // 130 entries go just beyond 128, so both tables must have grown to 256 by the end, and the
    // handles must still run from 0 to 129 without a gap.
    for (int i = 0; i < 130; i++) {
        ASSERT_EQ(load(p, "jpeg", "a.jpg"), 0) << PDF_get_errmsg(p);
        handles.push_back(g_image_load.result);
    }
    for (int i = 0; i < 130; i++)
        EXPECT_EQ(handles[i], i);
    EXPECT_EQ(p->images_capacity, 256);
    EXPECT_EQ(p->xobjects_capacity, 256);
    EXPECT_EQ(p->xobjects_number, 130);
    /* every data source still finds its own slot in the moved table */
    for (int i = 0; i < 130; i++)
        EXPECT_EQ(pdf_image_of_source(p, &p->images[i].src), &p->images[i]);
    EXPECT_EQ(PDF_get_value(p, "imagewidth", 129), 64);

    /* a closed slot is reused first */
    PDF_close_image(p, 5);
    ASSERT_EQ(load(p, "jpeg", "a.jpg"), 0);
    // The reused slot gets the old handle, but the image written for its former owner stays in the
    // file. That is why 130 + 1 = 131 image objects are counted below.
    EXPECT_EQ(g_image_load.result, 5);

    /* resource names count the table entries, also past the growth */
    PDF_begin_page_ext(p, 100, 100, "");
    // Entry 129 is drawn twice but must be listed once in the page's resources, while pdfimages
    // reports each drawing: 1 + 2 = 3 lines.
    draw(p, 128);
    draw(p, 129);
    draw(p, 129);
    PDF_end_page_ext(p, "");
    std::string pdf = finish(false);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        pdf, m, std::regex("/XObject<</I128 [0-9]+ 0 R\n/I129 [0-9]+ 0 R\n>>")))
        << pdf.substr(pdf.rfind("/ProcSet") - 10, 200);
    EXPECT_EQ(count_of(pdf, "/Subtype/Image"), 131u);
    EXPECT_EQ(count_of(image_list(pdf), "gray"), 3u);
}

/* Closed slots are handed out again lowest first, also when they were
 * closed in another order, and the array grows only when none is left. */
TEST_F(ImgDoc, ClosedSlotsAreReusedLowestFirst)
{
    begin();
    pvf("a.jpg", slurp_file(kImages + "photo-gray.jpg"));
    for (int i = 0; i < 20; i++)
        ASSERT_EQ(load(p, "jpeg", "a.jpg"), 0) << PDF_get_errmsg(p);
    for (int im : {9, 3, 15, 4})
        PDF_close_image(p, im);
    std::vector<int> got;
    // Handles 0 to 19 are taken and four are closed, so the first four loads fill 3, 4, 9 and 15,
    // and the last two have to go on at 20 and 21.
    for (int i = 0; i < 6; i++) {
        ASSERT_EQ(load(p, "jpeg", "a.jpg"), 0) << PDF_get_errmsg(p);
        got.push_back(g_image_load.result);
    }
    EXPECT_EQ(got, (std::vector<int>{3, 4, 9, 15, 20, 21}));
    /* a load that fails leaves its slot free for the next one */
    PDF_close_image(p, 1);
    // Under the default policy a missing file is no exception, so the call returns 0 and only the
    // result shows the failure. The next load must then get slot 1, the lowest free one.
    EXPECT_EQ(load(p, "jpeg", "missing.jpg"), 0);
    EXPECT_EQ(g_image_load.result, -1);
    ASSERT_EQ(load(p, "jpeg", "a.jpg"), 0) << PDF_get_errmsg(p);
    EXPECT_EQ(g_image_load.result, 1);
    (void) finish();
}

/* Every page places a new image, the first image and, on every third
 * page, a template, in varying order: each page lists exactly its own
 * XObjects in ascending order of their names, as a scan of the whole
 * table would. */
TEST_F(ImgDoc, EachPageListsItsOwnXObjectsInAscendingOrder)
{
    begin();
    pvf("a.jpg", slurp_file(kImages + "photo-gray.jpg"));
    ASSERT_EQ(load(p, "jpeg", "a.jpg"), 0) << PDF_get_errmsg(p);
    const int first = g_image_load.result;
    int templ = PDF_begin_template_ext(p, 10, 10, "");
    PDF_end_template(p);
    // A template takes a slot in the image array as well, so its XObject number is found through
    // its handle like that of an image.
    const int templ_no = p->images[templ].no;

    const int pages = 40;
    std::vector<std::string> expected;
    for (int i = 0; i < pages; i++) {
        ASSERT_EQ(load(p, "jpeg", "a.jpg"), 0) << PDF_get_errmsg(p);
        const int fresh = g_image_load.result;
        // The numbers are read while the slots are still held. Once fresh images are closed their
        // handles are given out again, so handles cannot stand for resource names here.
        std::vector<int> nos = {p->images[first].no, p->images[fresh].no};
        PDF_begin_page_ext(p, 100, 100, "");
        // On odd pages the fresh image is placed before the first one and on even pages after
        // everything else, so the order of placement differs from the ascending order expected.
        if (i % 2)
            PDF_fit_image(p, fresh, 0, 0, "");
        PDF_fit_image(p, first, 10, 10, "");
        if (i % 3 == 0) {
            PDF_fit_image(p, templ, 20, 20, "");
            nos.push_back(templ_no);
        }
        if (i % 2 == 0)
            PDF_fit_image(p, fresh, 0, 0, "");
        PDF_end_page_ext(p, "");
        // Closing every fourth fresh image after its page has ended frees a slot for the next
        // load. The finished page must keep its entry all the same.
        if (i % 4 == 0)
            PDF_close_image(p, fresh);
        // The sort is numeric, so I9 comes before I10, which a comparison of the names as text
        // would reverse.
        std::sort(nos.begin(), nos.end());
        std::string dict = "/XObject<<";
        for (int no : nos)
            dict += "/I" + std::to_string(no) + " N 0 R\n";
        expected.push_back(dict + ">>");
    }
    std::string pdf = finish(false);
    std::vector<std::string> got;
    const std::regex entry(" [0-9]+ 0 R\n");
    // The entries contain no nested dictionary, so the first ">>" ends each one. The dictionaries
    // are collected in file order and compared with the pages in the order they were made.
    for (size_t at = pdf.find("/XObject<<"); at != std::string::npos;
         at = pdf.find("/XObject<<", at + 1))
        got.push_back(std::regex_replace(
            pdf.substr(at, pdf.find(">>", at) + 2 - at), entry, " N 0 R\n"));
    EXPECT_EQ(got, expected);
}

TEST_F(ImgDoc, PageResourcesListMarkedXObjectsOnceAndSurviveSuspension)
{
    begin();
    pvf("a.jpg", slurp_file(kImages + "photo-gray.jpg"));
    ASSERT_EQ(load(p, "jpeg", "a.jpg"), 0);
    ASSERT_EQ(load(p, "jpeg", "a.jpg"), 0);

    /* a page that places nothing lists no XObjects */
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");

    PDF_begin_page_ext(p, 100, 100, "");
    pdf_mark_page_xobject(p, 1);
    PDF_suspend_page(p, "");
    PDF_begin_page_ext(p, 50, 50, "");
    pdf_mark_page_xobject(p, 0);
    PDF_end_page_ext(p, "");
    // The empty page is number 1, so the suspended page is number 2. Its mark for entry 1 has to
    // come back with it, untouched by the mark that the page in between set for entry 0.
    PDF_resume_page(p, "pagenumber 2");
    PDF_close_image(p, 1);          /* closed, but still listed */
    PDF_end_page_ext(p, "");
    std::string pdf = finish(false);

    EXPECT_EQ(count_of(pdf, "/XObject<<"), 2u);
    // Names are listed in ascending order, so an I0 that leaked into the resumed page would stand
    // first there: this count would become 2 and the next one 0.
    EXPECT_EQ(count_of(pdf, "/XObject<</I0 "), 1u);
    EXPECT_EQ(count_of(pdf, "/XObject<</I1 "), 1u);
}

TEST_F(ImgDoc, ImageLoadedOnAPageSplitsItsContent)
{
    begin();
    pvf("a.jpg", slurp_file(kImages + "photo-gray.jpg"));
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_setgray(p, 0.5);
    ASSERT_EQ(load(p, "jpeg", "a.jpg"), 0);
    PDF_rect(p, 0, 0, 10, 10);
    PDF_fill(p);
    PDF_end_page_ext(p, "");
    std::string pdf = finish(false);
    // PDF objects cannot be nested, so the open content stream has to end before the image object
    // is written and a second stream continues the page. The page contents then become an array of
    // two references.
    EXPECT_TRUE(std::regex_search(
        pdf, std::regex("obj\n\\[ [0-9]+ 0 R [0-9]+ 0 R\\]\nendobj")));
}

/* ---- loading ------------------------------------------------------------ */

TEST_F(ImgDoc, LoadsAJpegAndReportsItsGeometry)
{
    begin();
    ASSERT_EQ(load(p, "auto", kImages + "photo-rgb.jpg"), 0)
        << PDF_get_errmsg(p);
    int im = g_image_load.result;
    EXPECT_EQ(im, 0);
    EXPECT_EQ(PDF_get_value(p, "imagewidth", im), 200);
    EXPECT_EQ(PDF_get_value(p, "imageheight", im), 100);
    EXPECT_EQ(PDF_get_value(p, "resx", im), 150);
    EXPECT_EQ(PDF_get_value(p, "resy", im), 150);
    EXPECT_EQ(PDF_get_value(p, "orientation", im), 1);
    // The file is closed once the load has finished; later queries use only what the slot has
    // stored.
    EXPECT_EQ(p->images[im].fp, nullptr);

    ASSERT_EQ(load(p, "JPEG", kImages + "photo-gray.jpg"), 0);
    EXPECT_EQ(g_image_load.result, 1);
    /* JFIF unit 0: only the aspect ratio */
    EXPECT_EQ(PDF_get_value(p, "resx", 1), -1);
    // Negative values mark a ratio instead of dots per inch, here 1 to 2.
    EXPECT_EQ(PDF_get_value(p, "resy", 1), -2);

    PDF_begin_page_ext(p, 100, 100, "");
    draw(p, 0);
    draw(p, 1);
    PDF_end_page_ext(p, "");
    std::string pdf = finish(false);
    EXPECT_EQ(image_dict(pdf),
              "<</Subtype/Image\n/Width 200\n/Height 100\n"
              "/BitsPerComponent 8\n/ColorSpace/DeviceRGB\n"
              "/Filter/DCTDecode\n/Length L\n>>\n");
    // "/Width 64" stands 17 characters behind the start of its dictionary, so going back 20 lands
    // just before it, still beyond the start of the first image's dictionary.
    EXPECT_EQ(image_dict(pdf, pdf.find("/Width 64") - 20),
              "<</Subtype/Image\n/Width 64\n/Height 48\n"
              "/BitsPerComponent 8\n/ColorSpace/DeviceGray\n"
              "/Filter/DCTDecode\n/Length L\n>>\n");
    std::string list = image_list(pdf);
    EXPECT_TRUE(std::regex_search(
        list, std::regex("image +200 +100 +rgb +3 +8 +jpeg")))
        << list;
    EXPECT_TRUE(std::regex_search(
        list, std::regex("image +64 +48 +gray +1 +8 +jpeg")))
        << list;
}

TEST_F(ImgDoc, HandlesCountFromOneUnderHastobepos)
{
    begin();
    PDF_set_parameter(p, "hastobepos", "true");
    ASSERT_EQ(load(p, "jpeg", kImages + "photo-gray.jpg"), 0);
    EXPECT_EQ(g_image_load.result, 1);
    // The shift by one exists only at the interface: queries and closing take handle 1, while the
    // slot behind it is entry 0 of the array.
    EXPECT_EQ(PDF_get_value(p, "imagewidth", 1), 64);
    PDF_close_image(p, 1);
    EXPECT_FALSE(p->images[0].in_use);
    finish();
}

TEST_F(ImgDoc, AutoTriesAlternativeExtensionsLowerCaseFirst)
{
    begin();
    std::string jpg = slurp_file(kImages + "photo-gray.jpg");
    pvf("photo.JPG", jpg);
    // The file holds JPEG data under a TIFF name. The extension only helps to find it; the type
    // comes from the content, or this load would fail.
    pvf("other.tiff", jpg);

    ASSERT_EQ(load(p, "AUTO", "photo"), 0) << PDF_get_errmsg(p);
    EXPECT_STREQ(p->images[g_image_load.result].filename, "photo.JPG");
    ASSERT_EQ(load(p, "auto", "other"), 0) << PDF_get_errmsg(p);
    EXPECT_STREQ(p->images[g_image_load.result].filename, "other.tiff");

    /* not found under any name: the message names the file as given */
    ASSERT_EQ(load(p, "auto", "nothing"), 0);
    // The load fails by its return value, not by an exception.
    EXPECT_EQ(g_image_load.result, -1);
    EXPECT_NE(std::string(PDF_get_errmsg(p)).find("'nothing'"),
              std::string::npos) << PDF_get_errmsg(p);
    finish();
}

TEST_F(ImgDoc, DetectionLooksForTheJpegMarkerIn769Bytes)
{
    begin();
    std::string jpg = slurp_file(kImages + "photo-gray.jpg");
    // With 768 filler bytes the JPEG starts at offset 768, the last of the 769 positions from 0 to
    // 768 that are searched. One more byte puts it out of reach.
    pvf("j768", std::string(768, 'x') + jpg);
    pvf("j769", std::string(769, 'x') + jpg);

    ASSERT_EQ(load(p, "auto", "j768"), 0);
    EXPECT_EQ(g_image_load.result, 0) << PDF_get_errmsg(p);
    ASSERT_EQ(load(p, "auto", "j769"), 0);
    EXPECT_EQ(g_image_load.result, -1);
    EXPECT_EQ(PDF_get_errnum(p), 2434);
    EXPECT_STREQ(PDF_get_errmsg(p), "Unknown image type in file 'j769'");
    EXPECT_FALSE(p->images[1].in_use);
    finish();
}

/* load failures that follow the policy, and exceptions that ignore it */
TEST(ImgLoad, OptionErrorsAndThePolicy)
{
    const std::string gray = kImages + "photo-gray.jpg";
    struct Case {
        const char *docopts, *type;
        std::string file;
        const char *opts;
        int expected;           /* error number */
        // The error number alone does not tell the route. Page 2 of a JPEG gives 2402 as a return
        // value, but as an exception once imagewarning is true, and an unsupported option raises
        // even with errorpolicy return.
        bool raises;            /* as an exception */
        const char *msg;        /* "" not checked */
    } cases[] = {
        {"", "jpeg", gray, "reftype fileref width 10 height 10 bpc 8", 1428,
         false, "Required option 'components' is missing"},
        {"", "jpeg", gray, "reftype fileref width 10 bpc 8 components 1",
         1428, false, "Required option 'height' is missing"},
        {"", "raw", gray, "", 1428, false,
         "Required option 'bpc' is missing"},
        {"compatibility 1.4", "jpeg", gray, "bpc 16", 1432, false,
         "Option 'bpc=16' is not supported in PDF 1.4"},
        {"", "jpeg", gray, "page 2", 2402, false, ""},
        {"", "auto", kImages + "make_samples.py", "", 2434, false, ""},
        {"", "jpeg", gray, "iccprofile 1", 1438, true,
         "Option 'iccprofile' not supported in Folvex Vosk"},
        {"", "jpeg", gray, "errorpolicy return OPI-1.3 {x}", 1438, true, ""},
        {"", "jpeg", gray, "inline", 2100, true,
         "Function must not be called in 'document' scope"},
        {"", "", gray, "", 1100, true, "Parameter 'type' is empty"},
        {"", "webp", gray, "", 1110, true,
         "String parameter 'type' has bad value 'webp'"},
        {"", "jpeg", "missing.jpg", "errorpolicy exception", -1, true,
         ""},   /* the file search's message, by the reason */
        {"", "jpeg2000", gray, "", 2032, false,
         "JPEG2000 images not supported in Folvex Vosk"},
        {"", "jpeg", gray, "imagewarning true page 2", 2402, true, ""},
    };

    for (const Case &c : cases) {
        std::string opts = c.opts;
        // Each case has its own context, since the document options differ and an exception ends
        // the use of the context it hits.
        PDF *p = PDF_new();
        ASSERT_EQ(PDF_begin_document(p, "", 0, c.docopts), 1);
        int err = load(p, c.type, c.file, opts.c_str());
        std::string where = std::string(c.type) + " {" + opts + "}";

        // An expected number of -1 stands for an exception with a number that is not fixed; the
        // message only has to name the file.
        if (c.raises && c.expected == -1) {
            EXPECT_NE(err, 0) << where;
            EXPECT_NE(std::string(PDF_get_errmsg(p)).find("'missing.jpg'"),
                      std::string::npos) << where << ": " << PDF_get_errmsg(p);
        } else if (c.raises) {
            EXPECT_EQ(err, c.expected) << where << ": "
                                       << PDF_get_errmsg(p);
        } else {
            EXPECT_EQ(err, 0) << where << ": " << PDF_get_errmsg(p);
            EXPECT_EQ(g_image_load.result, -1) << where;
            EXPECT_EQ(PDF_get_errnum(p), c.expected) << where << ": "
                                                     << PDF_get_errmsg(p);
            // A failure that returns must also give its slot back. The whole array is scanned
            // because the context is new and nothing else was loaded.
            for (int i = 0; i < p->images_capacity; i++)
                EXPECT_FALSE(p->images[i].in_use) << where;
        }
        if (*c.msg) {
            EXPECT_STREQ(PDF_get_errmsg(p), c.msg) << where;
        }
        PDF_delete(p);
    }
}

TEST_F(ImgDoc, MaskedNeedsAOneStripGrayMask)
{
    begin("compatibility 1.3");
    const std::string gray = kImages + "photo-gray.jpg";
    const std::string rgb = kImages + "photo-rgb.jpg";
    ASSERT_EQ(load(p, "jpeg", gray), 0);      /* 0: gray, not a mask */
    ASSERT_EQ(load(p, "jpeg", rgb), 0);       /* 1: rgb */

    /* PDF 1.3 takes only stencil masks */
    ASSERT_EQ(load(p, "jpeg", rgb, "masked 0"), 0);
    EXPECT_EQ(g_image_load.result, -1);
    EXPECT_STREQ(PDF_get_errmsg(p), "Option 'masked' has bad image mask 0");

    /* a free slot is no mask at all: the option parser refuses it */
    ASSERT_EQ(load(p, "jpeg", rgb, "masked 7"), 1434);
    EXPECT_STREQ(PDF_get_errmsg(p), "Option 'masked' has bad image handle 7");
}

TEST_F(ImgDoc, MaskedRefusesAColourMask)
{
    begin();
    const std::string rgb = kImages + "photo-rgb.jpg";
    ASSERT_EQ(load(p, "jpeg", kImages + "photo-gray.jpg"), 0);
    ASSERT_EQ(load(p, "jpeg", rgb), 0);
    // The RGB image is a valid handle but cannot be a mask, so the load fails by the policy, and
    // the message names a file. Its slot is freed again, which is why the load below gets handle
    // 2.
    ASSERT_EQ(load(p, "jpeg", rgb, "masked 1"), 0);
    EXPECT_EQ(g_image_load.result, -1);
    EXPECT_EQ(PDF_get_errnum(p), 2406);
    EXPECT_NE(std::string(PDF_get_errmsg(p)).find("photo-rgb.jpg"),
              std::string::npos);

    /* an 8-bit gray image masks as a soft mask */
    ASSERT_EQ(load(p, "jpeg", rgb, "masked 0"), 0);
    EXPECT_EQ(g_image_load.result, 2) << PDF_get_errmsg(p);
    EXPECT_EQ(p->images[2].mask, 0);
    pdc_id mid = p->xobjects[p->images[0].no].obj_id;
    std::string pdf = finish();
    EXPECT_EQ(count_of(pdf, "/SMask " + std::to_string(mid) + " 0 R"), 1u);
}

TEST_F(ImgDoc, WarningsChangeOnlyTheOptionTheyName)
{
    begin();
    PDF_set_parameter(p, "logging", "filename /dev/null");
    const std::string gray = kImages + "photo-gray.jpg";

    /* "page 1" on a JPEG only warns; "ignoreorientation" is kept */
    ASSERT_EQ(load(p, "jpeg", gray, "page 1 ignoreorientation"), 0);
    EXPECT_EQ(g_image_load.result, 0) << PDF_get_errmsg(p);
    EXPECT_TRUE(p->images[0].ignoreorient);

    /* "template" with "inline" is dropped: an inline image in page scope */
    PDF_begin_page_ext(p, 100, 100, "");
    ASSERT_EQ(load(p, "jpeg", gray, "inline template"), 0);
    // The inline load reports a handle although its slot is already free again, so the value shows
    // success but must not be used or closed. It also adds nothing to the XObject table, which
    // stays at the one image loaded before.
    EXPECT_EQ(g_image_load.result, 1) << PDF_get_errmsg(p);
    EXPECT_FALSE(p->images[1].in_use);
    EXPECT_EQ(p->xobjects_number, 1);
    PDF_end_page_ext(p, "");

    std::string pdf = finish(false);
    EXPECT_EQ(count_of(pdf, "BI/W 64/H 48/BPC 8/CS/G/F/DCT ID\n"), 1u);
}

TEST_F(ImgDoc, CloseAndScopes)
{
    begin();
    const std::string gray = kImages + "photo-gray.jpg";
    ASSERT_EQ(load(p, "jpeg", gray), 0);

    /* an image to become a template only in document scope */
    PDF_begin_page_ext(p, 100, 100, "");
    // A wrong scope is an exception and does not go through the error policy, so the number is
    // returned by load() itself.
    EXPECT_EQ(load(p, "jpeg", gray, "iconname icon1"), 2100);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Function must not be called in 'page' scope");
}

TEST_F(ImgDoc, ClosingTwiceRaises1118)
{
    begin();
    ASSERT_EQ(load(p, "jpeg", kImages + "photo-gray.jpg"), 0);
    PDF_close_image(p, 0);
    // The first close leaves the slot unused, and a handle to an unused slot counts as a bad
    // value, just as one that was not loaded at all.
    EXPECT_EQ(client_call(p, [](PDF *p) { PDF_close_image(p, 0); }), 1118);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Handle parameter or option of type 'image' has bad value 0");
}

TEST_F(ImgDoc, ErrorPolicyReturnLeavesNoSlot)
{
    begin();
    PDF_set_parameter(p, "errorpolicy", "return");
    ASSERT_EQ(load(p, "jpeg", "missing.jpg"), 0);
    EXPECT_EQ(g_image_load.result, -1);
    EXPECT_NE(std::string(PDF_get_errmsg(p)).find("image file 'missing.jpg'"),
              std::string::npos) << PDF_get_errmsg(p);
    for (int i = 0; i < p->images_capacity; i++)
        EXPECT_FALSE(p->images[i].in_use);

    /* the context's image-warning switch: failures raise */
    PDF_set_parameter(p, "errorpolicy", "legacy");
    PDF_set_parameter(p, "imagewarning", "true");
    // This is the same load that returned -1 above; with the switch on it has to end in an
    // exception.
    EXPECT_NE(load(p, "jpeg", "missing.jpg"), 0);
}

/* ---- queries and thumbnails --------------------------------------------- */

TEST(ImgQuery, OrientationSwapsWidthAndHeight)
{
    Context c;
    PDF *p = c.p;
    ASSERT_EQ(PDF_begin_document(p, "", 0, ""), 1);
    ASSERT_EQ(raised(p, [&] {
        Slot s(p, 1, DeviceGray);
        s.img->width = 100;
        // The sign only tells the row order; the size query reports 50.
        s.img->height = -50;        /* bottom-up */
        s.img->dpi_x = 300;
        s.img->dpi_y = 150;
        s.put();

        struct {
            int orientation;
            pdc_bool ignore;
            double w, h, rx, ry;
        } rows[] = {
            {1, pdc_false, 100, 50, 300, 150},
            {4, pdc_false, 100, 50, 300, 150},
            {6, pdc_false, 50, 100, 150, 300},
            {6, pdc_true, 100, 50, 300, 150},
            {8, pdc_false, 50, 100, 150, 300},
        };
        // The queries compute from the slot at each call, so its fields can be changed after the
        // image is written. Orientation 6 turns 100 x 50 at 300 x 150 dpi into 50 x 100 at 150 x
        // 300, unless orientation is ignored.
        for (auto &r : rows) {
            s.img->orientation = r.orientation;
            s.img->ignoreorient = r.ignore;
            pdc_scalar w = 0, h = 0, rx = 0, ry = 0;
            pdf_get_image_size(p, s.im, &w, &h);
            pdf_get_image_resolution(p, s.im, &rx, &ry);
            EXPECT_EQ(w, r.w) << r.orientation;
            EXPECT_EQ(h, r.h) << r.orientation;
            EXPECT_EQ(rx, r.rx) << r.orientation;
            EXPECT_EQ(ry, r.ry) << r.orientation;
            // A caller that needs only one side may pass NULL for the other.
            pdf_get_image_size(p, s.im, NULL, &h);
            // The stored orientation is reported even when it is ignored for size and resolution.
            EXPECT_EQ(pdf_get_image_orientation(p, s.im), r.orientation);
        }
        EXPECT_EQ(pdf_get_image_colorspace(p, s.im), DeviceGray);
        EXPECT_STREQ(pdf_get_image_filename(p, s.img), "slot.img");
    }), 0) << errmsg(p);
}

/* images by reference: any geometry without image data */
TEST_F(ImgDoc, Thumbnails)
{
    begin();
    // The limit of 106 pixels is inclusive and holds for each side on its own, so 107 is tried
    // once as width and once as height. The last row is small enough but has four components.
    struct {
        const char *opts;
        int expected;
    } rows[] = {
        {"width 106 height 106 components 3", 0},
        {"width 107 height 10 components 3", 2426},
        {"width 10 height 107 components 1", 2426},
        {"width 10 height 10 components 4", 2424},
    };
    for (auto &r : rows) {
        std::string opts =
            std::string("reftype fileref bpc 8 ") + r.opts;
        ASSERT_EQ(load(p, "jpeg", "thumb.jpg", opts.c_str()), 0);
        ASSERT_GE(g_image_load.result, 0) << PDF_get_errmsg(p);
    }

    // client_call takes a plain function, so the lambda may not capture; a static variable is
    // visible in it without a capture.
    static int handle;
    // Row 0 is left for the end, where it is accepted in the first document. The others raise, so
    // each gets a separate context, and the image in it has handle 0, as the message shows.
    for (int i = 1; i < 4; i++) {
        PDF *q = PDF_new();
        ASSERT_EQ(PDF_begin_document(q, "", 0, ""), 1);
        std::string opts = std::string("reftype fileref bpc 8 ") + rows[i].opts;
        ASSERT_EQ(load(q, "jpeg", "thumb.jpg", opts.c_str()), 0);
        PDF_begin_page_ext(q, 100, 100, "");
        handle = g_image_load.result;
        EXPECT_EQ(client_call(q, [](PDF *q) { PDF_add_thumbnail(q, handle); }),
                  rows[i].expected) << rows[i].opts << PDF_get_errmsg(q);
        if (rows[i].expected == 2426) {
            EXPECT_STREQ(PDF_get_errmsg(q),
                         "Thumbnail image 0 larger than 106 pixels");
        }
        PDF_delete(q);
    }

    PDF_begin_page_ext(p, 100, 100, "");
    PDF_add_thumbnail(p, 0);
    // The first call succeeded, so this one fails only because the page already has its thumbnail.
    EXPECT_EQ(client_call(p, [](PDF *p) { PDF_add_thumbnail(p, 0); }), 2420);
    EXPECT_STREQ(PDF_get_errmsg(p), "More than one thumbnail for this page");
}

TEST_F(ImgDoc, ThumbnailIsWrittenAndOnePerPage)
{
    begin();
    ASSERT_EQ(load(p, "jpeg", "thumb.jpg",
                   "reftype url bpc 8 components 1 width 16 height 16"),
              0);
    pdc_id id = p->xobjects[p->images[0].no].obj_id;
    // One image serves both pages: the limit counts per page and must be reset with the next one.
    // The file then has two /Thumb references to a single image object.
    for (int page = 0; page < 2; page++) {
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_add_thumbnail(p, 0);
        PDF_end_page_ext(p, "");
    }
    std::string pdf = finish(false);
    EXPECT_EQ(count_of(pdf, "/Thumb " + std::to_string(id) + " 0 R"), 2u);
    EXPECT_EQ(count_of(pdf, "/FS/URL/F(thumb.jpg)"), 1u);
}

} // namespace
