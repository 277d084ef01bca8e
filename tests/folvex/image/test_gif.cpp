/* GIF images: the first frame of GIF87a and GIF89a files, plain and
 * interlaced, global and local colour tables, frames smaller than the
 * screen, colour keys, aspect ratios, soft masks, and damaged files.  The
 * files are written here with an LZW encoder of the test's own; the pixels
 * pdfimages extracts are compared with the pictures encoded, and every
 * document passes qpdf --check. */
#include <png.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_fixture.h"

#include "folvex.h"
#include "p_image.h"
#include "p_intern.h"

namespace {

typedef std::vector<unsigned char> Bytes;

/* ---- writing GIF files --------------------------------------------------- */

void le16(std::string &s, unsigned v)
{
    s += (char) (v & 0xFF);
    s += (char) ((v >> 8) & 0xFF);
}

/* a palette of n entries, every entry distinct */
std::string palette(int n, int seed = 0)
{
    // 37 is odd, so the reds of up to 256 entries all differ. An entry depends on its index and
    // the seed but not on n, which lets expected() look up small tables in a palette of 256. With
    // seed 0, entry 0 is (0, 11, 7) and not black, which tells index 0 from a missing colour
    // table.
    std::string s;
    for (int i = 0; i < n; i++) {
        s += (char) ((i * 37 + seed) & 0xFF);
        s += (char) ((i * 91 + 3 * seed + 11) & 0xFF);
        s += (char) ((i * 53 + 7) & 0xFF);
    }
    return s;
}

/* LZW codes, least significant bit first, with the table growing to 12
 * bits and a clear code whenever it is full */
std::string lzw(const Bytes &px, int mincode)
{
    // The codes below clear stand for single pixels, clear resets the table, clear + 1 ends the
    // data and new strings start at clear + 2. With mincode 8 these are 256, 257 and 258, and
    // codes start at 9 bits. Pixels must be below clear.
    const int clear = 1 << mincode;
    std::string out;
    unsigned long acc = 0;
    int nbits = 0;
    int size = mincode + 1;
    // Takes size by reference, so a change of width applies from the next code on. Fewer than 8
    // bits are left over after each call, so acc holds at most 7 + 12 bits.
    auto emit = [&](int code) {
        acc |= (unsigned long) code << nbits;
        nbits += size;
        while (nbits >= 8) {
            out += (char) (acc & 0xFF);
            acc >>= 8;
            nbits -= 8;
        }
    };
    std::map<std::pair<int, int>, int> dict;
    int next = clear + 2;
    emit(clear);
    if (px.empty()) {
        emit(clear + 1);
    } else {
        int prefix = px[0];
        for (size_t i = 1; i < px.size(); i++) {
            auto key = std::make_pair(prefix, (int) px[i]);
            auto it = dict.find(key);
            if (it != dict.end()) {
                prefix = it->second;
                continue;
            }
            emit(prefix);
            if (next < 4096) {
                dict[key] = next++;
                // The width grows once the code just stored no longer fits. With mincode 2, codes
                // 6 and 7 fit in 3 bits and storing 8 moves to 4. The decoder's table is one entry
                // behind, so widening one code earlier or later would make the two lose step.
                if (next - 1 >= (1 << size) && size < 12)
                    size++;
            } else {
                // The 4096 codes are used up. The clear code must go out at the old width, before
                // size is reset, as the decoder shortens its codes after reading it.
                emit(clear);
                dict.clear();
                next = clear + 2;
                size = mincode + 1;
            }
            prefix = px[i];
        }
        emit(prefix);
        emit(clear + 1);
    }
    if (nbits > 0)
        out += (char) (acc & 0xFF);
    return out;
}

/* data in sub-blocks of at most chunk bytes, with the terminator */
std::string sub_blocks(const std::string &data, size_t chunk = 255)
{
    std::string s;
    // A length must fit in a byte, so chunk must lie between 1 and 255: 600 bytes give blocks of
    // 255, 255 and 90, then the zero length that ends the chain. Empty data gives the terminator
    // alone.
    for (size_t i = 0; i < data.size(); i += chunk) {
        size_t n = std::min(chunk, data.size() - i);
        s += (char) n;
        s += data.substr(i, n);
    }
    s += '\0';
    return s;
}

/* header and logical screen; bits < 0: no global colour table */
std::string header(const char *version, unsigned w, unsigned h, int bits,
                   int aspect = 0)
{
    std::string s = std::string("GIF") + version;
    le16(s, w);
    le16(s, h);
    // bits must be 1 to 8, or negative: 8 gives 0x87 and a table of 256 entries, -1 gives 0 and no
    // table. With the two bytes that follow, 13 bytes come before the table, which the cuts in the
    // damaged files rely on.
    s += (char) (bits >= 0 ? 0x80 | (bits - 1) : 0);
    s += '\0';                      /* background */
    s += (char) aspect;
    if (bits >= 0)
        s += palette(1 << bits);
    return s;
}

std::string gce(bool transparent, int index)
{
    // The bytes are the extension mark, the control label and a length of 4. Bit 0 of the flags
    // makes index transparent.
    std::string s = "\x21\xF9\x04";
    s += (char) (transparent ? 1 : 0);
    // The delay is built with its length given, since a plain literal of zero bytes would append
    // nothing.
    s += std::string("\0\0", 2);
    s += (char) index;
    s += '\0';
    return s;
}

std::string comment(const std::string &text)
{
    return "\x21\xFE" + sub_blocks(text);
}

/* the rows of a w x h picture in the order an interlaced frame stores */
Bytes interlaced_order(const Bytes &px, unsigned w, unsigned h)
{
    Bytes out;
    // First row and step of the four passes. For h = 13 the rows come as 0 8, then 4 12, then 2 6
    // 10, then 1 3 5 7 9 11; for h = 1 the first pass alone has a row.
    static const unsigned start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++)
        for (unsigned y = start[pass]; y < h; y += step[pass])
            out.insert(out.end(), px.begin() + y * w,
                       px.begin() + (y + 1) * w);
    return out;
}

// What frame() writes. px holds colour indexes, which must be below 2^mincode; w and h go to the
// file as they are, so a test can make them disagree with px.
struct Frame {
    unsigned w = 0, h = 0;
    Bytes px;                       /* row by row, top first */
    int mincode = 8;
    bool interlace = false;
    int local_bits = -1;            /* local colour table of 2^bits */
    size_t chunk = 255;
};

std::string frame(const Frame &f)
{
    std::string s = "\x2C";
    le16(s, 1);
    le16(s, 2);
    le16(s, f.w);
    le16(s, f.h);
    int flags = f.interlace ? 0x40 : 0;
    if (f.local_bits >= 0)
        flags |= 0x80 | (f.local_bits - 1);
    s += (char) flags;
    if (f.local_bits >= 0)
        s += palette(1 << f.local_bits, 99);
    // Without a local table this byte is at offset 10, after the mark, four 16-bit numbers and the
    // flags. DamagedFilesFailSoftly patches and cuts there.
    s += (char) f.mincode;
    // Rows are reordered in the file alone; f.px stays top first, so the expected pixels need no
    // change for interlacing.
    Bytes order = f.interlace ? interlaced_order(f.px, f.w, f.h) : f.px;
    s += sub_blocks(lzw(order, f.mincode), f.chunk);
    return s;
}

/* edges and runs, so that a wrong code or row shows */
Frame picture(unsigned w, unsigned h, int colors)
{
    Frame f;
    f.w = w;
    f.h = h;
    for (unsigned y = 0; y < h; y++)
        for (unsigned x = 0; x < w; x++)
            f.px.push_back((unsigned char) (((x / 3) * 7 + y * 5 +
                                             (x * y) % 13) % colors));
    return f;
}

/* ---- reading what the PDF holds ------------------------------------------ */

struct Rgb {
    unsigned w = 0, h = 0;
    Bytes px;
};

Rgb read_png(const std::string &name)
{
    Rgb r;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, name.c_str())) {
        ADD_FAILURE() << name << ": " << img.message;
        return r;
    }
    // The format is set before the buffer is sized, as PNG_IMAGE_SIZE depends on it. Palette and
    // gray files are converted to three bytes a pixel.
    img.format = PNG_FORMAT_RGB;
    r.px.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, NULL, r.px.data(), 0, NULL))
        ADD_FAILURE() << name << ": " << img.message;
    r.w = img.width;
    r.h = img.height;
    return r;
}

/* the RGB pixels of a picture over the palette of the test's files */
Rgb expected(const Frame &f, int seed = 0)
{
    std::string pal = palette(256, seed);
    Rgb r;
    r.w = f.w;
    r.h = f.h;
    for (unsigned char i : f.px)
        for (int c = 0; c < 3; c++)
            r.px.push_back((unsigned char) pal[3 * i + c]);
    return r;
}

/* the colour space of an image dictionary, the object it refers to
 * resolved */
std::string colorspace(const std::string &pdf, const std::string &dict)
{
    size_t at = dict.find("/ColorSpace");
    if (at == std::string::npos)
        return "";
    std::string cs = dict.substr(at + 11, dict.find('\n', at) - at - 11);
    if (!cs.empty() && cs[0] == ' ')
        cs.erase(0, 1);
    size_t r = cs.find(" 0 R");
    if (r == std::string::npos)
        return cs;
    // For "12 0 R" the text searched is "12 0 obj" on a line of its own; the newline in front
    // keeps object 112 from matching.
    std::string head = "\n" + cs.substr(0, r) + " 0 obj\n";
    size_t obj = pdf.find(head);
    if (obj == std::string::npos)
        return "";
    obj += head.size();
    return pdf.substr(obj, pdf.find("endobj", obj) - obj);
}

class Gif : public ImageFileTest {
protected:
    Gif() : ImageFileTest("gif", "gif") {}

    // Handles in load order, which is also the order pdfimages numbers the pictures in, so results
    // can be compared by index.
    std::vector<int> placed;

    /* loads under errorpolicy=return: the handle or -1; errnum the number
     * of the failure (0 for none); a raise fails the test */
    int load(const std::string &data, const std::string &opts = "",
             int *errnum = NULL)
    {
        return load_file("gif", pvf(data), opts, errnum);
    }

    int load_ok(const std::string &data, const std::string &opts = "")
    {
        int im = load(data, opts);
        EXPECT_GE(im, 0) << PDF_get_errmsg(p);
        if (im >= 0)
            placed.push_back(im);
        return im;
    }

    /* one page placing the images loaded with load_ok; qpdf finds no
     * fault; the file's bytes */
    std::string finish()
    {
        // Placing comes before closing, and extract() works on the closed file, so the tests call
        // finish() first.
        place_on_one_page(p, placed);
        return ImageFileTest::finish();
    }

    /* what pdfimages -png extracts, in page order */
    std::vector<Rgb> extract()
    {
        std::string out, root = dir.file("x");
        EXPECT_EQ(run("pdfimages -png '" + file + "' '" + root + "'", &out),
                  0)
            << out;
        std::vector<Rgb> got;
        // pdfimages names its files x-000.png, x-001.png and so on; the first name without a file
        // ends the loop.
        for (int i = 0;; i++) {
            char num[16];
            std::snprintf(num, sizeof num, "-%03d.png", i);
            if (slurp(root + num).empty())
                break;
            got.push_back(read_png(root + num));
        }
        return got;
    }
};

void expect_pixels(const Rgb &want, const Rgb &got, const std::string &what)
{
    EXPECT_EQ(want.w, got.w) << what;
    EXPECT_EQ(want.h, got.h) << what;
    EXPECT_TRUE(want.px == got.px) << what << ": pixels differ";
}

/* ---- first frames -------------------------------------------------------- */

TEST_F(Gif, FirstFramesRoundTrip)
{
    struct Case {
        const char *name;
        std::string gif;
        Frame f;
        int seed;                   /* palette of the frame */
        const char *space;          /* colour space in the dictionary */
    };
    Frame plain = picture(23, 17, 200);
    Frame big = picture(97, 61, 256);       /* fills the 12-bit table */
    Frame small = picture(9, 5, 4);
    small.mincode = 2;
    Frame tiny_blocks = plain;
    tiny_blocks.chunk = 1;                  /* codes span sub-blocks */
    std::vector<Frame> inter;
    // These heights leave passes empty or short: 1 fills the first pass alone, 2 the first and
    // last, 4 lacks the second, and 13 leaves the passes uneven.
    for (unsigned h : {1u, 2u, 4u, 8u, 13u}) {
        Frame f = picture(11, h, 256);
        f.interlace = true;
        inter.push_back(f);
    }
    Frame local = picture(12, 7, 4);
    local.mincode = 2;
    local.local_bits = 2;

    // The local table is seeded with 99, so use of the global one would give wrong colours. In the
    // last entry of this list the second frame is larger and must be ignored, as must the screen
    // size.
    std::vector<Case> cases = {
        {"87a", header("87a", 23, 17, 8) + frame(plain) + ";", plain, 0,
         "/Indexed/DeviceRGB 255"},
        {"89a with a comment", header("89a", 23, 17, 8) + comment("hello") +
         frame(plain) + ";", plain, 0, "/Indexed/DeviceRGB 255"},
        {"full code table", header("89a", 97, 61, 8) + frame(big) + ";",
         big, 0, "/Indexed/DeviceRGB 255"},
        {"2-bit codes", header("89a", 9, 5, 2) + frame(small) + ";", small,
         0, "/Indexed/DeviceRGB 3"},
        {"1-byte sub-blocks", header("89a", 23, 17, 8) + frame(tiny_blocks) +
         ";", plain, 0, "/Indexed/DeviceRGB 255"},
        {"local table of 4 over a global one of 256",
         header("89a", 12, 7, 8) + frame(local) + ";", local, 99,
         "/Indexed/DeviceRGB 3"},
        {"frame smaller than the screen, then a second frame",
         header("89a", 300, 200, 8) + gce(false, 0) + frame(plain) +
         gce(false, 0) + frame(big) + ";", plain, 0,
         "/Indexed/DeviceRGB 255"},
    };
    for (size_t i = 0; i < inter.size(); i++)
        cases.push_back({"interlaced", header("89a", 11, inter[i].h, 8) +
                         frame(inter[i]) + ";", inter[i], 0,
                         "/Indexed/DeviceRGB 255"});

    begin();
    for (const Case &c : cases)
        load_ok(c.gif);
    std::string pdf = finish();
    std::vector<std::string> dicts = image_dicts(pdf);
    std::vector<Rgb> got = extract();
    ASSERT_EQ(dicts.size(), cases.size());
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const Case &c = cases[i];
        std::string what = c.name + std::string(" ") + std::to_string(i);
        EXPECT_TRUE(contains(dicts[i], "/Width " + std::to_string(c.f.w) +
                             "\n/Height " + std::to_string(c.f.h) + "\n"))
            << what << dicts[i];
        // Tables of 4 colours still give 8 bits a sample.
        EXPECT_TRUE(contains(dicts[i], "/BitsPerComponent 8\n")) << what;
        EXPECT_TRUE(contains(colorspace(pdf, dicts[i]), c.space))
            << what << colorspace(pdf, dicts[i]);
        EXPECT_FALSE(contains(dicts[i], "/Mask")) << what;
        expect_pixels(expected(c.f, c.seed), got[i], what);
    }
}

TEST_F(Gif, ColourKeyOfTheLastControlExtensionBeforeTheFrame)
{
    Frame f = picture(8, 6, 16);
    f.mincode = 4;
    std::string head = header("89a", 8, 6, 4);
    begin();
    /* index 5; the later of two extensions decides; ignoremask drops the
     * key; an extension after the frame is never read */
    load_ok(head + gce(true, 5) + frame(f) + ";");
    load_ok(head + gce(true, 2) + gce(true, 9) + frame(f) + ";");
    load_ok(head + gce(true, 2) + gce(false, 9) + frame(f) + ";");
    load_ok(head + gce(true, 5) + frame(f) + ";", "ignoremask");
    load_ok(head + frame(f) + gce(true, 5) + frame(f) + ";");
    std::vector<std::string> d = image_dicts(finish());
    ASSERT_EQ(d.size(), 5u);
    // The colour key is a range from lowest to highest, so one transparent index 5 gives [5 5].
    EXPECT_TRUE(contains(d[0], "/Mask[5 5]\n")) << d[0];
    EXPECT_TRUE(contains(d[1], "/Mask[9 9]\n")) << d[1];
    // The second extension turns transparency off, so neither 2 nor 9 becomes a key.
    EXPECT_FALSE(contains(d[2], "/Mask")) << d[2];
    EXPECT_FALSE(contains(d[3], "/Mask")) << d[3];
    EXPECT_FALSE(contains(d[4], "/Mask")) << d[4];
}

TEST_F(Gif, AspectRatioGivesAnAspectOnlyResolution)
{
    Frame f = picture(4, 4, 4);
    f.mincode = 2;
    begin();
    // The byte n stands for the ratio (n + 15) / 64: 49 gives 1, 113 gives 2, and 0 means no
    // ratio. Negative resolutions carry the ratio alone, hence -1 and -1 for a, -2 and -1 for b,
    // and 0 and 0 for c.
    int a = load_ok(header("89a", 4, 4, 2, 49) + frame(f) + ";");
    int b = load_ok(header("89a", 4, 4, 2, 113) + frame(f) + ";");
    int c = load_ok(header("89a", 4, 4, 2, 0) + frame(f) + ";");
    EXPECT_EQ(PDF_get_value(p, "resx", a), -1);
    EXPECT_EQ(PDF_get_value(p, "resy", a), -1);
    EXPECT_EQ(PDF_get_value(p, "resx", b), -2);
    EXPECT_EQ(PDF_get_value(p, "resy", b), -1);
    EXPECT_EQ(PDF_get_value(p, "resx", c), 0);
    EXPECT_EQ(PDF_get_value(p, "resy", c), 0);
    finish();
}

TEST_F(Gif, MaskBecomesAGraySoftMaskAfterPdf13)
{
    Frame f = picture(6, 4, 4);
    f.mincode = 2;
    std::string gif = header("89a", 6, 4, 2) + frame(f) + ";";
    begin("compatibility=1.4");
    int m = load_ok(gif, "mask");
    std::vector<std::string> d = image_dicts(finish());
    ASSERT_GE(m, 0);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(contains(d[0], "/ColorSpace/DeviceGray\n")) << d[0];
    EXPECT_TRUE(contains(d[0], "/BitsPerComponent 8\n")) << d[0];
    EXPECT_FALSE(contains(d[0], "/ImageMask")) << d[0];
    /* the gray values are the colour indexes */
    std::vector<Rgb> got = extract();
    ASSERT_EQ(got.size(), 1u);
    // Gray is expanded to three equal channels on reading, so red alone is compared: the value for
    // f.px[i] is at 3 * i.
    for (size_t i = 0; i < f.px.size(); i++)
        ASSERT_EQ(got[0].px[3 * i], f.px[i]) << i;
}

TEST_F(Gif, MaskInPdf13Fails)
{
    Frame f = picture(6, 4, 4);
    f.mincode = 2;
    begin("compatibility=1.3");
    int err = 0;
    EXPECT_EQ(load(header("89a", 6, 4, 2) + frame(f) + ";", "mask", &err),
              -1);
    EXPECT_EQ(err, 2408);
    PDF_begin_page_ext(p, 10, 10, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

TEST_F(Gif, LoadedOnAnOpenPage)
{
    Frame f = picture(6, 4, 4);
    f.mincode = 2;
    begin();
    PDF_begin_page_ext(p, 50, 50, "");
    PDF_rect(p, 1, 1, 5, 5);
    PDF_stroke(p);
    // Called through load() so that the handle stays out of placed; the page is built by hand,
    // with a path drawn before the load and the image placed after it.
    int im = load(header("89a", 6, 4, 2) + frame(f) + ";");
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    PDF_fit_image(p, im, 10, 10, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    std::string out;
    EXPECT_EQ(run("qpdf --check '" + file + "'", &out), 0) << out;
    std::vector<Rgb> got = extract();
    ASSERT_EQ(got.size(), 1u);
    expect_pixels(expected(f), got[0], "on a page");
}

/* ---- what the data leaves out is zero ------------------------------------ */

TEST_F(Gif, MissingColourTableAndMissingPixelsAreZero)
{
    Frame f = picture(10, 6, 4);
    f.mincode = 2;
    /* the data ends with the end code after the first half of the frame */
    Frame half = f;
    half.px.resize(f.px.size() / 2);
    begin();
    load_ok(header("89a", 10, 6, -1) + frame(f) + ";");
    load_ok(header("89a", 10, 6, 2) + frame(half) + ";");
    finish();
    std::vector<Rgb> got = extract();
    ASSERT_EQ(got.size(), 2u);
    Rgb black;
    black.w = 10;
    black.h = 6;
    black.px.assign(10 * 6 * 3, 0);
    expect_pixels(black, got[0], "no colour table");
    Rgb want = expected(f);
    // Missing pixels have index 0, which here is the first palette entry (0, 11, 7) and not black
    // as in the file without a table.
    for (size_t i = half.px.size(); i < f.px.size(); i++) {
        std::string pal = palette(4);
        for (int c = 0; c < 3; c++)
            want.px[3 * i + c] = (unsigned char) pal[c];
    }
    expect_pixels(want, got[1], "half the pixels");
}

/* ---- damaged files ------------------------------------------------------- */

TEST_F(Gif, DamagedFilesFailSoftly)
{
    Frame f = picture(8, 4, 4);
    f.mincode = 2;
    std::string head = header("89a", 8, 4, 2);
    std::string good = frame(f);
    Frame zero_w = f;
    zero_w.w = 0;
    std::string code12 = good;
    code12[10] = 12;                            /* minimum code size */
    Frame lf = f;
    lf.local_bits = 2;
    // The offsets follow from the layout: head is 13 bytes plus a table of 12, so 9 bytes cut the
    // screen descriptor and size() - 2 the table. Byte 10 of a frame is the code size and byte 11
    // the first block length, so 14 bytes leave two data bytes. The cut comment claims 10 bytes
    // and holds 3; its literal is split after \x0A because "abc" would otherwise be read as more
    // hex digits.
    struct Case {
        const char *name;
        std::string gif;
        int errnum;
        bool begun;                 /* the XObject was begun */
    } cases[] = {
        {"not GIF", "GIX89a" + head.substr(6) + good + ";", 1054, false},
        {"version 88a", "GIF88a" + head.substr(6) + good + ";", 1054, false},
        {"cut screen descriptor", head.substr(0, 9), 1054, false},
        {"cut global table", head.substr(0, head.size() - 2), 2410, false},
        {"cut local table", head + frame(lf).substr(0, 12), 2410, false},
        {"trailer before any frame", head + ";", 2400, false},
        {"end of file in the block loop", head + comment("x"), 1056, false},
        {"cut comment extension", head + "\x21\xFE\x0A" "abc", 2400, false},
        {"cut control extension", head + "\x21\xF9\x04\x01", 2400, false},
        {"cut image descriptor", head + good.substr(0, 6), 1056, false},
        {"frame width 0", head + frame(zero_w) + ";", 2400, false},
        {"frame 65535 x 65535", head + "\x2C" + std::string(4, 0) +
         "\xFF\xFF\xFF\xFF" + std::string(1, 0) + good.substr(10), 2401,
         false},
        {"code size 12", head + code12 + ";", 2400, true},
        {"no code size", head + good.substr(0, 10), 2400, true},
        {"cut data sub-block", head + good.substr(0, 14), 2400, true},
    };
    begin();
    for (const Case &c : cases) {
        int err = 0;
        EXPECT_EQ(load(c.gif, "", &err), -1) << c.name;
        EXPECT_EQ(err, c.errnum) << c.name << ": " << PDF_get_errmsg(p);
    }
    std::string pdf = finish();
    size_t begun = 0;
    for (const Case &c : cases)
        begun += c.begun;
    // Three cases fail after the XObject was begun, at the code size or in the pixel data; their
    // objects stay in the file, and finish() has checked that the document still passes.
    EXPECT_EQ(image_dicts(pdf).size(), begun);
}

TEST_F(Gif, DamagedExtensionRaisesUnderTheExceptionPolicy)
{
    begin();
    std::string name = pvf(header("89a", 8, 4, 2) + "\x21\xFE\x0A" "abc");
    // The same cut comment makes the load return -1 with 2400 in DamagedFilesFailSoftly; under
    // this policy the error is raised and the number comes from the caught exception.
    EXPECT_EQ(load_image_caught(p, "gif", name.c_str(),
                                "errorpolicy=exception", NULL),
              2400);
    EXPECT_NE(std::string(PDF_get_errmsg(p)).find("Corrupt GIF image file"),
              std::string::npos)
        << PDF_get_errmsg(p);
}

} // namespace
