/* JPEG images: lossless transcoding (the default) and pass-through, the
 * type test with leading bytes, damaged and unsupported files, JFIF
 * resolution, in-memory inputs and the memory a large file takes.  Inputs
 * are made here with libjpeg or come from tests/data/jpeg (made by
 * tools/make_jpeg_fixtures.py with another encoder).  Decoded pixels of what the PDF carries are compared
 * with those of the input; every document passes qpdf --check. */
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "failing_heap.h"
#include "image_fixture.h"

#include "folvex.h"
#include "p_image.h"
#include "pc_file.h"

namespace {

/* ---- a picture and libjpeg on both sides ------------------------------ */

struct Raster {
    int w = 0, h = 0, comps = 0;
    std::vector<unsigned char> px;
};

/* edges and texture in every channel, so that a wrong coefficient shows */
Raster picture(int w, int h, int comps)
{
    Raster r;
    r.w = w;
    r.h = h;
    r.comps = comps;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < comps; c++) {
                int v = x * 9 + y * 5 + c * 70 + ((x * y + 3 * c) % 11) * 7;
                if ((x / 4 + y / 4) % 2)
                    v += 90;
                r.px.push_back((unsigned char) (v & 0xFF));
            }
    return r;
}

struct Enc {
    bool progressive = false;
    bool first_scan_single = false;  /* a first scan of component 0 only */
    bool arith = false;
    bool ycck = false;              /* four components stored as YCCK */
    bool jfif = true;
    int unit = 1, xd = 72, yd = 72;
};

std::string encode(const Raster &r, const Enc &o = Enc())
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    unsigned char *buf = NULL;
    unsigned long size = 0;

    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = (JDIMENSION) r.w;
    c.image_height = (JDIMENSION) r.h;
    c.input_components = r.comps;
    c.in_color_space = r.comps == 1 ? JCS_GRAYSCALE
                       : r.comps == 3 ? JCS_RGB
                       : r.comps == 4 ? JCS_CMYK : JCS_UNKNOWN;
    jpeg_set_defaults(&c);
    if (r.comps == 2)
        jpeg_set_colorspace(&c, JCS_UNKNOWN);
    if (o.ycck)
        jpeg_set_colorspace(&c, JCS_YCCK);
    jpeg_set_quality(&c, 85, TRUE);
    c.write_JFIF_header = o.jfif && (r.comps == 1 || r.comps == 3);
    c.density_unit = (UINT8) o.unit;
    c.X_density = (UINT16) o.xd;
    c.Y_density = (UINT16) o.yd;
    c.arith_code = o.arith;
    static jpeg_scan_info single[4];
    if (o.first_scan_single) {
        /* one component per scan, each a full sequential scan */
        for (int i = 0; i < r.comps; i++) {
            single[i].comps_in_scan = 1;
            single[i].component_index[0] = i;
            single[i].Ss = 0;
            single[i].Se = 63;
            single[i].Ah = 0;
            single[i].Al = 0;
        }
        c.scan_info = single;
        c.num_scans = r.comps;
    } else if (o.progressive) {
        jpeg_simple_progression(&c);
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = (JSAMPROW) &r.px[(size_t) c.next_scanline * r.w *
                                        r.comps];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out((const char *) buf, size);
    free(buf);
    return out;
}

struct DecodeErr {
    jpeg_error_mgr pub;
    jmp_buf jb;
};

void decode_exit(j_common_ptr cinfo)
{
    longjmp(((DecodeErr *) cinfo->err)->jb, 1);
}

/* the samples as libjpeg decodes them (CMYK as stored); false on a
 * decoding error.  Only plain locals live across the setjmp. */
bool decode_into(const std::string &jpg, Raster *r)
{
    jpeg_decompress_struct d;
    DecodeErr err;

    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = decode_exit;
    if (setjmp(err.jb)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, (const unsigned char *) jpg.data(),
                 (unsigned long) jpg.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    r->w = (int) d.output_width;
    r->h = (int) d.output_height;
    r->comps = d.output_components;
    r->px.assign((size_t) r->w * r->h * r->comps, 0);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &r->px[(size_t) d.output_scanline * r->w * r->comps];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

Raster decode(const std::string &jpg)
{
    Raster r;
    EXPECT_TRUE(decode_into(jpg, &r)) << "libjpeg cannot decode the data";
    return r;
}

/* ---- segments --------------------------------------------------------- */

std::string segment(int code, const std::string &payload)
{
    size_t n = payload.size() + 2;
    std::string s;
    s += (char) 0xFF;
    s += (char) code;
    s += (char) (n >> 8);
    s += (char) (n & 0xFF);
    return s + payload;
}

const std::string kApp1 = std::string("Exif\0\0", 6) + "folvex-app1-payload";
const std::string kCom = "folvex-comment";

/* an Exif-like APP1 and a comment right after the SOI */
std::string with_extras(const std::string &jpg)
{
    return jpg.substr(0, 2) + segment(0xE1, kApp1) + segment(0xFE, kCom) +
           jpg.substr(2);
}

/* the data without the APPn and COM segments that stand before the
 * frame header */
std::string without_app_before_frame(const std::string &jpg)
{
    std::string out = jpg.substr(0, 2);
    size_t pos = 2;
    for (;;) {
        unsigned code = (unsigned char) jpg[pos + 1];
        size_t len = ((unsigned char) jpg[pos + 2] << 8) |
                     (unsigned char) jpg[pos + 3];
        bool app = (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xCC)
            break;
        if (!app)
            out += jpg.substr(pos, len + 2);
        pos += len + 2;
    }
    return out + jpg.substr(pos);
}

/* offset of the first marker with this code (segments walked from SOI) */
size_t marker_at(const std::string &jpg, int code)
{
    size_t pos = 2;
    while (pos + 4 <= jpg.size()) {
        if ((unsigned char) jpg[pos + 1] == code)
            return pos;
        if ((unsigned char) jpg[pos + 1] == 0xDA)
            break;
        pos += 2 + (((unsigned char) jpg[pos + 2] << 8) |
                    (unsigned char) jpg[pos + 3]);
    }
    return std::string::npos;
}

/* codes of the frame markers in the data */
std::vector<int> frame_codes(const std::string &jpg)
{
    std::vector<int> codes;
    size_t pos = 2;
    while (pos + 4 <= jpg.size() && (unsigned char) jpg[pos] == 0xFF) {
        int code = (unsigned char) jpg[pos + 1];
        if (code == 0xDA)
            break;
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 &&
                code != 0xCC)
            codes.push_back(code);
        pos += 2 + (((unsigned char) jpg[pos + 2] << 8) |
                    (unsigned char) jpg[pos + 3]);
    }
    return codes;
}

std::string fixture(const char *name)
{
    std::string data = slurp(std::string(FOLVEX_TEST_DATA) + "/jpeg/" + name);
    EXPECT_FALSE(data.empty()) << name;
    return data;
}

/* ---- the fixture -------------------------------------------------------- */

class Jpeg : public DiskImageTest {
protected:
    Jpeg() : DiskImageTest("jpeg", ".jpg") {}

    std::vector<int> placed;

    void begin(const char *optlist = "")
    {
        ASSERT_EQ(PDF_begin_document(p, file.c_str(), 0, optlist), 1)
            << PDF_get_errmsg(p);
    }

    int load(const std::string &name, const std::string &optlist = "",
             const char *type = "jpeg")
    {
        return load_path(name, optlist, type);
    }

    /* loads bytes from a new file; a failure is a test failure */
    int load_ok(const std::string &bytes, const std::string &optlist = "")
    {
        int im = load(input(bytes), optlist);
        EXPECT_GE(im, 0) << PDF_get_errmsg(p);
        if (im >= 0)
            placed.push_back(im);
        return im;
    }

    /* one page placing every image loaded with load_ok; the document
     * passes qpdf; returns the file's bytes */
    std::string finish()
    {
        place_on_one_page(p, placed);
        PDF_end_document(p, "");
        return checked();
    }

    /* what pdfimages -j extracts, in page order */
    std::vector<std::string> pdfimages_j() { return pdfimages("-j", ".jpg"); }
};

void expect_same_pixels(const std::string &original, const std::string &got,
                        const std::string &what)
{
    Raster a = decode(original), b = decode(got);
    EXPECT_EQ(a.w, b.w) << what;
    EXPECT_EQ(a.h, b.h) << what;
    EXPECT_EQ(a.comps, b.comps) << what;
    EXPECT_TRUE(a.px == b.px) << what << ": decoded pixels differ";
}

/* ---- transcoding by default ------------------------------------------- */

struct Kind {
    const char *name;
    std::string jpg;
    const char *colorspace;
};

std::vector<Kind> kinds()
{
    Enc prog;
    prog.progressive = true;
    Enc arith;
    arith.arith = true;
    arith.progressive = true;
    Enc ycck;
    ycck.ycck = true;
    return {
        {"gray baseline", with_extras(encode(picture(40, 24, 1))),
         "/ColorSpace/DeviceGray"},
        {"rgb baseline", with_extras(encode(picture(40, 24, 3))),
         "/ColorSpace/DeviceRGB"},
        {"rgb progressive", with_extras(encode(picture(40, 24, 3), prog)),
         "/ColorSpace/DeviceRGB"},
        {"cmyk baseline", with_extras(encode(picture(40, 24, 4))),
         "/ColorSpace/DeviceCMYK"},
        {"ycck baseline", with_extras(encode(picture(40, 24, 4), ycck)),
         "/ColorSpace/DeviceCMYK"},
        {"rgb arithmetic progressive",
         with_extras(encode(picture(40, 24, 3), arith)),
         "/ColorSpace/DeviceRGB"},
        {"gray restarts (cjpeg)", fixture("gray_restart.jpg"),
         "/ColorSpace/DeviceGray"},
        {"rgb progressive (cjpeg)", fixture("rgb_progressive.jpg"),
         "/ColorSpace/DeviceRGB"},
        {"rgb 4:2:0 trailing bytes (cjpeg)", fixture("rgb_trailing.jpg"),
         "/ColorSpace/DeviceRGB"},
    };
}

TEST_F(Jpeg, DefaultTranscodingKeepsPixelsAndDropsApplicationSegments)
{
    std::vector<Kind> ks = kinds();
    begin("compatibility=1.4");
    for (const Kind &k : ks)
        load_ok(k.jpg);
    std::string pdf = finish();

    std::vector<XImage> xs = ximages(pdf);
    ASSERT_EQ(xs.size(), ks.size());
    std::vector<std::string> dumped = pdfimages_j();
    for (size_t i = 0; i < ks.size(); i++) {
        const Kind &k = ks[i];
        const std::string &got = xs[i].data;
        EXPECT_TRUE(contains(xs[i].dict, "/Filter/DCTDecode")) << k.name;
        EXPECT_TRUE(contains(xs[i].dict, k.colorspace)) << k.name;
        EXPECT_TRUE(contains(xs[i].dict, "/BitsPerComponent 8")) << k.name;
        EXPECT_TRUE(contains(xs[i].dict, "/Width 40\n/Height 24\n") ||
                    contains(xs[i].dict, "/Width 24\n/Height 16\n"))
            << k.name << xs[i].dict;
        /* libjpeg wrote it anew: never the input's bytes */
        EXPECT_NE(got, k.jpg) << k.name;
        EXPECT_FALSE(contains(got, "folvex-app1")) << k.name;
        EXPECT_FALSE(contains(got, kCom)) << k.name;
        /* Huffman-coded, whatever the input used */
        for (int code : frame_codes(got))
            EXPECT_TRUE(code == 0xC0 || code == 0xC1) << k.name << code;
        expect_same_pixels(k.jpg, got, k.name);
    }
    /* pdfimages extracts the same streams */
    ASSERT_EQ(dumped.size(), ks.size());
    for (size_t i = 0; i < ks.size(); i++)
        expect_same_pixels(ks[i].jpg, dumped[i], ks[i].name);
}

TEST_F(Jpeg, CmykIsInvertedAndTranscodedEvenOnPassThrough)
{
    Raster r = picture(16, 16, 4);
    std::string jpg = with_extras(encode(r));
    begin();
    load_ok(jpg, "passthrough=true jpegoptimize=false");
    load_ok(jpg, "invert=true");
    std::vector<XImage> xs = ximages(finish());
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_TRUE(contains(xs[0].dict, "/Decode[1 0 1 0 1 0 1 0]\n"))
        << xs[0].dict;
    EXPECT_FALSE(contains(xs[0].data, kCom));
    expect_same_pixels(jpg, xs[0].data, "cmyk");
    /* the option and the four components cancel out */
    EXPECT_FALSE(contains(xs[1].dict, "/Decode")) << xs[1].dict;
    /* the Adobe marker that tells the colour transform is written */
    EXPECT_NE(marker_at(xs[0].data, 0xEE), std::string::npos);
}

/* ---- pass-through ------------------------------------------------------- */

TEST_F(Jpeg, PassThroughCopiesTheFileOrDropsOnlyLeadingSegments)
{
    Enc nojfif;
    nojfif.jfif = false;
    struct Case {
        const char *name;
        std::string jpg;
    };
    std::vector<Case> cases = {
        {"gray", with_extras(encode(picture(24, 16, 1)))},
        {"rgb", with_extras(encode(picture(24, 16, 3)))},
        {"rgb trailing bytes", fixture("rgb_trailing.jpg")},
        {"rgb progressive, interleaved first scan",
         fixture("rgb_progressive.jpg")},
        {"gray, segments after the frame",
         with_extras(encode(picture(24, 16, 1), nojfif))},
        {"rgb, 20000 empty comments", encode(picture(24, 16, 3))},
        {"rgb, 200000 trailing bytes", encode(picture(24, 16, 3))},
    };
    std::string many;
    for (int i = 0; i < 20000; i++)
        many += segment(0xFE, "");
    cases[5].jpg.insert(2, many);
    for (int i = 0; i < 200000; i++)
        cases[6].jpg += (char) (i * 7 + i / 251);
    /* in a gray file everything after the frame header is copied
     * unread, comments included */
    std::string &g = cases[4].jpg;
    size_t sof = marker_at(g, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    size_t after = sof + 2 + (((unsigned char) g[sof + 2] << 8) |
                              (unsigned char) g[sof + 3]);
    g.insert(after, segment(0xFE, "comment after the frame"));

    begin();
    for (const Case &c : cases) {
        load_ok(c.jpg, "passthrough=true jpegoptimize=false");
        load_ok(c.jpg, "passthrough=true");
    }
    std::vector<XImage> xs = ximages(finish());
    ASSERT_EQ(xs.size(), 2 * cases.size());
    std::vector<std::string> dumped = pdfimages_j();
    ASSERT_EQ(dumped.size(), 2 * cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const Case &c = cases[i];
        EXPECT_TRUE(xs[2 * i].data == c.jpg) << c.name << ": not identical";
        EXPECT_TRUE(dumped[2 * i] == c.jpg) << c.name << ": pdfimages -j";
        std::string stripped = without_app_before_frame(c.jpg);
        EXPECT_TRUE(xs[2 * i + 1].data == stripped)
            << c.name << ": not the file less its leading segments";
        EXPECT_FALSE(contains(xs[2 * i + 1].data, kCom)) << c.name;
        EXPECT_TRUE(contains(xs[2 * i + 1].dict, "/Filter/DCTDecode"));
    }
    EXPECT_TRUE(contains(xs[9].data, "comment after the frame"));
}

TEST_F(Jpeg, PassThroughTranscodesWhatItCannotCopy)
{
    Enc single;
    single.first_scan_single = true;
    Enc arith;
    arith.arith = true;
    struct Case {
        const char *name;
        std::string jpg;
    };
    std::vector<Case> cases = {
        {"first scan holds one component",
         encode(picture(24, 16, 3), single)},
        {"arithmetic sequential... as SOF10 progressive",
         fixture("rgb_arith_progressive.jpg")},
    };
    begin();
    for (const Case &c : cases)
        load_ok(c.jpg, "passthrough=true jpegoptimize=false");
    std::vector<XImage> xs = ximages(finish());
    ASSERT_EQ(xs.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        EXPECT_NE(xs[i].data, cases[i].jpg) << cases[i].name;
        for (int code : frame_codes(xs[i].data))
            EXPECT_EQ(code, 0xC0) << cases[i].name;
        expect_same_pixels(cases[i].jpg, xs[i].data, cases[i].name);
    }
}

/* ---- the type test and leading bytes ------------------------------------ */

TEST_F(Jpeg, LeadingBytesAreCutUpTo768)
{
    std::string jpg = encode(picture(16, 8, 1));
    std::string ff = std::string("\xFF", 1);
    begin();
    /* each loads as "auto" and the stream starts at the SOI */
    std::vector<std::string> ok = {std::string(768, 'x') + jpg,
                                   std::string(300, '\0') + ff + jpg,
                                   ff + jpg};
    for (const std::string &in : ok) {
        int im = load(input(in), "passthrough=true jpegoptimize=false",
                      "auto");
        EXPECT_GE(im, 0) << PDF_get_errmsg(p);
        placed.push_back(im);
    }
    /* one byte more and no type matches */
    EXPECT_EQ(load(input(std::string(769, 'x') + jpg), "", "auto"), -1);
    EXPECT_EQ(PDF_get_errnum(p), 2434);
    std::vector<XImage> xs = ximages(finish());
    ASSERT_EQ(xs.size(), ok.size());
    for (const XImage &x : xs)
        EXPECT_TRUE(x.data == jpg);
}

/* ---- failures ----------------------------------------------------------- */

TEST_F(Jpeg, BadFilesFailWithTheirMessage)
{
    std::string gray = encode(picture(16, 8, 1));
    size_t sof = marker_at(gray, 0xC0);
    ASSERT_NE(sof, std::string::npos);

    std::string twelve = gray;
    twelve[sof + 4] = 12;
    std::string lossless = gray;
    lossless[sof + 1] = (char) 0xC3;
    std::string arith_seq = gray;
    arith_seq[sof + 1] = (char) 0xC9;
    std::string no_frame = std::string("\xFF\xD8\xFF\xD9", 4);
    std::string long_segment = gray.substr(0, sof + 2) + "\xFF\xF0" +
                               gray.substr(sof + 4);
    std::string zero_width = gray;
    zero_width[sof + 7] = 0;
    zero_width[sof + 8] = 0;
    /* a gray file is not scanned past its frame header: libjpeg finds
     * what is missing */
    std::string header_only = gray.substr(0, marker_at(gray, 0xDA));
    std::string rgb = encode(picture(16, 8, 3));
    std::string rgb_header_only = rgb.substr(0, marker_at(rgb, 0xDA));
    /* a few hundred bytes that declare 65535 x 65535 pixels */
    std::string huge = rgb;
    size_t rsof = marker_at(huge, 0xC0);
    ASSERT_NE(rsof, std::string::npos);
    for (int i = 5; i < 9; i++)
        huge[rsof + i] = (char) 0xFF;

    struct Case {
        const char *name;
        std::string bytes;
        int errnum;
        const char *text;
    };
    const Case cases[] = {
        {"12-bit", twelve, 2404, "Bad number of bits per pixel (12)"},
        {"lossless frame", lossless, 2450, "JPEG compression scheme 195 "},
        {"arithmetic sequential frame", arith_seq, 2450, "scheme 201 "},
        {"empty", "", 1056, "Error reading data from file"},
        {"no frame before the end", no_frame, 2400, "Corrupt JPEG image"},
        {"segment beyond the end", long_segment, 2400, "Corrupt JPEG"},
        {"zero width", zero_width, 2400, "Corrupt JPEG"},
        {"no start marker", "GIF89a not a jpeg", 2400, "Corrupt JPEG"},
        {"two components", encode(picture(16, 8, 2)), 2412,
         "Bad number of color components (2)"},
        {"gray header without scan", header_only, 2454,
         "Problems during JPEG transcoding in file"},
        {"rgb header without scan", rgb_header_only, 2400, "Corrupt JPEG"},
        {"declared size beyond the memory limit", huge, 2454,
         "Problems during JPEG transcoding in file"},
    };
    begin();
    PDF_begin_page_ext(p, 100, 100, "");
    for (const Case &c : cases) {
        std::string name = input(c.bytes);
        EXPECT_EQ(load(name), -1) << c.name;
        EXPECT_EQ(PDF_get_errnum(p), c.errnum) << c.name;
        std::string msg = PDF_get_errmsg(p);
        EXPECT_TRUE(contains(msg, c.text)) << c.name << ": " << msg;
        EXPECT_TRUE(contains(msg, name)) << c.name << ": " << msg;
    }
    /* the page goes on after every failure */
    load_ok(gray);
    PDF_fit_image(p, placed[0], 0, 0, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    checked();
}

TEST_F(Jpeg, MaskRequests)
{
    std::string gray = encode(picture(16, 8, 1));
    std::string rgb = encode(picture(16, 8, 3));
    begin("compatibility=1.3");
    EXPECT_EQ(load(input(gray), "mask"), -1);
    EXPECT_EQ(PDF_get_errnum(p), 2408);
    EXPECT_EQ(load(input(rgb), "mask"), -1);
    EXPECT_EQ(PDF_get_errnum(p), 2406);
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    checked();

    PDF_delete(p);
    p = PDF_new();
    begin("compatibility=1.4");
    load_ok(gray, "mask");
    std::vector<XImage> xs = ximages(finish());
    ASSERT_EQ(xs.size(), 1u);
    /* an 8-bit JPEG is never a stencil mask */
    EXPECT_FALSE(contains(xs[0].dict, "/ImageMask")) << xs[0].dict;
    EXPECT_TRUE(contains(xs[0].dict, "/ColorSpace/DeviceGray"));
}

/* ---- damaged data inside the scan --------------------------------------- */

TEST_F(Jpeg, TruncatedDataEndsTheImageWithALoggedWarning)
{
    Raster r = picture(64, 64, 1);
    std::string full = encode(r);
    size_t sos = marker_at(full, 0xDA);
    ASSERT_NE(sos, std::string::npos);
    /* about a third of the scan data */
    std::string cut = full.substr(0, sos + (full.size() - sos) / 3);
    std::string log = base + ".log";
    std::string logopts = "filename={" + log +
                          "} flush=true classes={warning=1 image=5}";
    PDF_set_parameter(p, "logging", logopts.c_str());

    begin();
    load_ok(cut);
    std::vector<XImage> xs = ximages(finish());
    ASSERT_EQ(xs.size(), 1u);
    PDF_set_parameter(p, "logging", "disable=true");

    Raster got = decode(xs[0].data), want = decode(full);
    ASSERT_EQ(got.w, 64);
    ASSERT_EQ(got.h, 64);
    /* the first rows as in the original, the last a flat fill: the data
     * was never read again from its start */
    EXPECT_TRUE(std::equal(got.px.begin(), got.px.begin() + 8 * 64,
                           want.px.begin()));
    for (int x = 0; x < 64; x++)
        EXPECT_EQ(got.px[63 * 64 + x], got.px[63 * 64]) << x;
    std::string text = slurp(log);
    EXPECT_TRUE(contains(text, "ends early")) << text;
    /* libjpeg's own word for it, at the image class's highest level */
    EXPECT_TRUE(contains(text, "\tlibjpeg src: Premature end of JPEG file\n"))
        << text;
}

/* ---- resolution --------------------------------------------------------- */

TEST_F(Jpeg, ResolutionComesFromTheJfifSegment)
{
    Raster r = picture(16, 8, 3);
    struct Case {
        int unit, xd, yd;
        double resx, resy;
    };
    const Case cases[] = {
        {2, 100, 50, 254, 127}, /* dots per centimetre */
        {1, 300, 150, 300, 150},
        {0, 1, 2, -1, -2},      /* aspect ratio only */
    };
    begin();
    for (const Case &c : cases) {
        Enc e;
        e.unit = c.unit;
        e.xd = c.xd;
        e.yd = c.yd;
        int im = load_ok(encode(r, e));
        EXPECT_DOUBLE_EQ(PDF_get_value(p, "resx", im), c.resx);
        EXPECT_DOUBLE_EQ(PDF_get_value(p, "resy", im), c.resy);
        EXPECT_EQ(PDF_get_value(p, "imagewidth", im), 16);
        EXPECT_EQ(PDF_get_value(p, "imageheight", im), 8);
    }
    /* a JFIF segment too short to hold a density, and none at all */
    Enc none;
    none.jfif = false;
    std::string bare = encode(r, none);
    std::string shortjfif = bare.substr(0, 2) +
                            segment(0xE0, std::string("JFIF\0\1\2\2", 8)) +
                            bare.substr(2);
    for (const std::string &jpg : {shortjfif, bare}) {
        int im = load_ok(jpg);
        EXPECT_EQ(PDF_get_value(p, "resx", im), 0);
        EXPECT_EQ(PDF_get_value(p, "resy", im), 0);
    }
    finish();
}

/* ---- inline images and references --------------------------------------- */

TEST_F(Jpeg, InlineImagesCarryTheTranscodedData)
{
    std::string jpg = with_extras(encode(picture(16, 8, 1)));
    std::string rgb = encode(picture(16, 8, 3));
    /* a scan that names a Huffman table nobody defined */
    const unsigned char sos[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
                                 0x02, 0x11, 0x03, 0x33, 0x00, 0x3F, 0x00,
                                 0xFF, 0xD9};
    std::string bad = rgb.substr(0, marker_at(rgb, 0xDA)) +
                      std::string((const char *) sos, sizeof sos);
    begin();
    PDF_set_value(p, "compress", 0);
    PDF_begin_page_ext(p, 100, 100, "");
    EXPECT_GE(load(input(jpg), "inline=true"), 0) << PDF_get_errmsg(p);
    /* a frame libjpeg refuses while the content stream is being written */
    EXPECT_EQ(load(input(bad), "inline=true"), -1);
    EXPECT_EQ(PDF_get_errnum(p), 2454) << PDF_get_errmsg(p);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    std::string pdf = checked();

    size_t bi = pdf.find("BI/W 16/H 8/BPC 8/CS/G/F/DCT ID\n");
    ASSERT_NE(bi, std::string::npos);
    size_t start = pdf.find("ID\n", bi) + 3;
    size_t end = pdf.find("\nEI\n", start);
    ASSERT_NE(end, std::string::npos);
    std::string got = pdf.substr(start, end - start);
    EXPECT_FALSE(contains(got, kCom));
    expect_same_pixels(jpg, got, "inline");
}

TEST_F(Jpeg, ReferencedFileIsNeverRead)
{
    begin();
    std::string name = input("not JPEG data at all");
    int im = load(name, "reftype=fileref width=20 height=10 bpc=8 "
                        "components=3");
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    placed.push_back(im);
    std::vector<XImage> xs = ximages(finish());
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_TRUE(contains(xs[0].dict, "/Width 20\n/Height 10\n"));
    EXPECT_TRUE(contains(xs[0].dict, "/FFilter[/DCTDecode]"));
    EXPECT_TRUE(contains(xs[0].dict, "/Length 0"));
}

/* ---- output failures ---------------------------------------------------- */

size_t g_accepted;  /* bytes the failing write procedure still takes */

size_t failing_writeproc(PDF *, void *, size_t size)
{
    if (size > g_accepted)
        return 0;
    g_accepted -= size;
    return size;
}

TEST_F(Jpeg, OutputFailureWhileTranscodingRaisesNotThrownThroughLibjpeg)
{
    /* noise does not compress: the new stream overflows the output
     * buffer while libjpeg writes it */
    Raster r = picture(400, 400, 3);
    unsigned v = 12345;
    for (unsigned char &b : r.px) {
        v = v * 1103515245u + 12345u;
        b = (unsigned char) (v >> 24);
    }
    std::string jpg = encode(r);
    ASSERT_GT(jpg.size(), 100000u);
    g_accepted = 0;
    PDF_begin_document_callback(p, failing_writeproc, "");
    /* a lost output is never a soft failure of the image */
    int im = 0;
    EXPECT_EQ(load_image_caught(p, "jpeg", input(jpg).c_str(),
                                "errorpolicy=return", &im),
              1014)
        << PDF_get_errmsg(p);
    EXPECT_EQ(im, -2);
}

/* ---- JPEG data inside another file -------------------------------------- */

/* what a container reader hands over: its open file and the offset of the
 * JPEG data in it */
int hand_over(PDF *p, const std::string &host, pdc_uint32 offset)
{
    int slot = pdf_new_image_slot(p);
    pdf_image *image = &p->images[slot];
    image->filename = pdc_strdup(p->pdc, "host.tif");
    image->type = pdf_img_jpeg;
    image->passthrough = pdc_true;
    image->info.jpeg.jpegifoffset = offset;
    image->fp = pdc_fopen(p->pdc, "host.tif", "",
                          (const pdc_byte *) host.data(), host.size(),
                          PDC_FILE_BINARY);
    int got = pdf_process_JPEG_data(p, slot);
    if (got < 0) {
        pdf_cleanup_image(p, slot);
    } else {
        pdc_fclose(image->fp);
        image->fp = NULL;
    }
    return got;
}

TEST_F(Jpeg, DataInsideAnotherFileIsTranscodedFromItsOffset)
{
    std::string jpg = with_extras(encode(picture(16, 8, 3)));
    std::string host = "II*" + std::string(197, '\xFF') + jpg + "rest";
    begin();
    /* the data must start exactly at the offset */
    EXPECT_EQ(hand_over(p, host, 199), -1);
    EXPECT_EQ(PDF_get_errnum(p), 2400);
    int im = hand_over(p, host, 200);
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    placed.push_back(im);
    std::vector<XImage> xs = ximages(finish());
    ASSERT_EQ(xs.size(), 1u);
    /* transcoded although pass-through was asked for */
    EXPECT_FALSE(contains(xs[0].data, kCom));
    expect_same_pixels(jpg, xs[0].data, "handed over");
}

/* ---- in-memory inputs --------------------------------------------------- */

TEST_F(Jpeg, VirtualFilesAreReadInPlaceAndNeverChanged)
{
    std::string jpg = encode(picture(16, 8, 3));
    /* leading bytes make the reader cut its view of the data */
    std::string held = std::string(100, 'j') + jpg;
    const std::string keep = held;
    begin();
    /* a client's file under the name a reader might use itself */
    PDF_create_pvf(p, "__jpeg__image__data__", 0, held.data(), held.size(),
                   "");
    for (int i = 0; i < 2; i++) {
        int im = load("__jpeg__image__data__",
                      "passthrough=true jpegoptimize=false", "auto");
        EXPECT_GE(im, 0) << PDF_get_errmsg(p);
        placed.push_back(im);
    }
    /* a disk file while that name is taken */
    load_ok(jpg);
    std::vector<XImage> xs = ximages(finish());
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_TRUE(xs[0].data == jpg);
    EXPECT_TRUE(xs[1].data == jpg);
    expect_same_pixels(jpg, xs[2].data, "disk file");
    EXPECT_TRUE(held == keep);
}

/* ---- memory ------------------------------------------------------------- */

/* The peak resident size, in KB, of a child process that loads the file
 * (on a page) into a document written to /dev/null; -1 when the load
 * fails. */
long peak_kb_of_load(const std::string &name, const std::string &optlist)
{
    pid_t pid = fork();
    if (pid == 0) {
        PDF *p = PDF_new();
        int ok = p != NULL && PDF_begin_document(p, "/dev/null", 0, "") == 1;
        if (ok) {
            std::string opts = "errorpolicy=return " + optlist;
            PDF_begin_page_ext(p, 100, 100, "");
            ok = PDF_load_image(p, "jpeg", name.c_str(), 0, opts.c_str()) >= 0;
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    struct rusage ru;
    std::memset(&ru, 0, sizeof ru);
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return ru.ru_maxrss;
}

TEST_F(Jpeg, MemoryDoesNotGrowWithTheFile)
{
    /* a small picture, and the same followed by zeros up to 2 GB (a sparse
     * file, cheap on disk): transcoding reads up to the end of the image,
     * pass-through copies the whole file in pieces (512 MB of it here, to
     * keep the test fast) */
    std::string jpg = encode(picture(64, 48, 3));
    std::string small = input(jpg);
    struct Case {
        const char *optlist;
        off_t size;
    };
    const Case cases[] = {
        {"", (off_t) 2048 << 20},
        {"passthrough=true", (off_t) 512 << 20},
    };
    for (const Case &c : cases) {
        std::string large = input(jpg);
        ASSERT_EQ(truncate(large.c_str(), c.size), 0);
        long a = peak_kb_of_load(small, c.optlist);
        long b = peak_kb_of_load(large, c.optlist);
        ASSERT_GT(a, 0) << c.optlist;
        ASSERT_GT(b, 0) << c.optlist;
        EXPECT_LT(b - a, 32 * 1024) << c.optlist << ": " << a << " KB for "
                                    << jpg.size() << " bytes, " << b
                                    << " KB for " << c.size;
        unlink(large.c_str());
    }
}

/* a document in memory loading g_jpeg_file transcoded, passed through and
 * inline */
std::string g_jpeg_file;

void jpeg_document(PDF *p)
{
    PDF_begin_document(p, "", 0, "");
    PDF_begin_page_ext(p, 100, 100, "");
    for (const char *opts : {"errorpolicy=return",
                             "errorpolicy=return passthrough=true",
                             "errorpolicy=return inline=true"}) {
        int im = PDF_load_image(p, "jpeg", g_jpeg_file.c_str(), 0, opts);
        if (im >= 0 && !std::strstr(opts, "inline")) {
            PDF_fit_image(p, im, 0, 0, "");
            PDF_close_image(p, im);
        }
    }
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

TEST_F(Jpeg, EveryAllocationOfALoadMayFail)
{
    g_jpeg_file = input(with_extras(encode(picture(40, 24, 3))));
    fheap_every_request_may_fail(jpeg_document, 20);
}

} // namespace
