/* PNG images: what each colour type, depth, transparency chunk and
 * resolution chunk becomes in the image XObject, interlaced files, damaged
 * files and mask requests.  Inputs are written here with libpng.  The
 * samples of uncompressed XObjects are compared byte for byte with what the
 * source holds, and pdfimages -png output with the source decoded by
 * libpng; every document passes qpdf --check. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "image_fixture.h"
#include "png_decode.h"

#include "folvex.h"

namespace {

/* ---- writing and reading PNG files with libpng --------------------------- */

struct Png {
    // An instance describes one source file completely: encode() writes it, and px doubles as the
    // expected data in the comparisons. Members left at their defaults produce no optional chunk.
    int w = 0, h = 0;
    int ctype = PNG_COLOR_TYPE_GRAY;
    int depth = 8;
    bool interlace = false;
    std::vector<unsigned char> px;      /* rows, packed as the file holds */
    std::vector<png_color> palette;
    // May be shorter than the palette; PNG treats the entries beyond its end as opaque. A
    // non-empty list takes precedence over trns and trns_color in encode().
    std::vector<unsigned char> trns_alpha;  /* palette */
    bool trns = false;
    png_color_16 trns_color{};
    bool bkgd = false;
    png_color_16 bkgd_color{};
    // 0 writes no sBIT chunk.
    int sbit = 0;                       /* gray significant bits */
    // phys_x alone decides whether a pHYs chunk is written, so phys_y has no effect while phys_x
    // is 0.
    int phys_x = 0, phys_y = 0, phys_unit = PNG_RESOLUTION_METER;
};

// Samples per pixel as stored in the file. Palette images take the default branch: one index per
// pixel, whatever the palette holds.
int channels(int ctype)
{
    switch (ctype) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// Bytes in one packed row, rounded up to whole bytes since PNG starts each row on a byte boundary.
// Width 13 at depth 4 is 52 bits, so (52 + 7) / 8 gives 7 bytes. The cast makes the product size_t
// before it can overflow an int.
size_t rowbytes(const Png &s)
{
    return ((size_t) s.w * channels(s.ctype) * s.depth + 7) / 8;
}

/* a picture with structure in every sample */
Png picture(int w, int h, int ctype, int depth)
{
    Png s;
    s.w = w;
    s.h = h;
    s.ctype = ctype;
    s.depth = depth;
    size_t rb = rowbytes(s);
    s.px.resize(rb * h);
    // The pattern depends on nothing but the byte index, so equal arguments give equal pictures
    // and a test can rebuild a source instead of keeping it. Byte 1 is 37; byte 7 is 259 + 11 =
    // 270, which wraps to 14. Bits after a row's last pixel are filled as well, so comparisons at
    // low depths must mask them out.
    for (size_t i = 0; i < s.px.size(); i++)
        s.px[i] = (unsigned char) ((i * 37 + (i / 7) * 11) & 0xFF);
    return s;
}

// libpng delivers the file in many pieces, in order; each is appended to the string that encode()
// registered as the I/O pointer. The length is passed explicitly because the data contains zero
// bytes.
void write_cb(png_structp png, png_bytep data, size_t len)
{
    std::string *out = (std::string *) png_get_io_ptr(png);
    out->append((const char *) data, len);
}

// Nothing is buffered outside the string, so there is nothing to flush, but a callback is given so
// that libpng does not fall back on its stdio default.
void flush_cb(png_structp) {}

// Returns the complete PNG file as bytes. On a libpng error the running test is marked as failed
// and the result is an empty string.
std::string encode(const Png &s)
{
    std::string out;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports an error by jumping back here, where setjmp then
    // returns nonzero. It has to be set before the first call that can fail while writing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return "";
    }
    png_set_write_fn(png, &out, write_cb, flush_cb);
    // The header values go in first because libpng checks later chunks against them, for instance
    // the palette length against the depth.
    png_set_IHDR(png, info, (png_uint_32) s.w, (png_uint_32) s.h, s.depth,
                 s.ctype,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), (int) s.palette.size());
    // The two forms of tRNS exclude each other: a list of alphas for palette images, or a single
    // key colour for gray and RGB. The key is given at the file's own depth, so a 16-bit picture
    // takes a 16-bit value.
    if (!s.trns_alpha.empty())
        png_set_tRNS(png, info, s.trns_alpha.data(),
                     (int) s.trns_alpha.size(), NULL);
    else if (s.trns)
        png_set_tRNS(png, info, NULL, 1, &s.trns_color);
    if (s.bkgd)
        png_set_bKGD(png, info, &s.bkgd_color);
    if (s.sbit) {
        // Only the gray member is filled in, so sbit suits plain gray pictures and no other colour
        // type.
        png_color_8 sb{};
        sb.gray = (png_byte) s.sbit;
        png_set_sBIT(png, info, &sb);
    }
    if (s.phys_x)
        png_set_pHYs(png, info, (png_uint_32) s.phys_x,
                     (png_uint_32) s.phys_y, s.phys_unit);
    png_write_info(png, info);
    // The row pointers refer straight into px, which must hold h rows of rowbytes() each. They
    // list full rows for interlaced files too, because png_write_image splits them into the Adam7
    // passes itself.
    std::vector<png_bytep> rows((size_t) s.h);
    for (int y = 0; y < s.h; y++)
        rows[(size_t) y] = (png_bytep) s.px.data() + (size_t) y * rowbytes(s);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

/* decoded samples: palettes expanded to RGB, nothing else changed */
using Decoded = DecodedPng;

Decoded decode(const std::string &file)
{
    return decode_png(file, PngAs::samples);
}

/* ---- the fixture ------------------------------------------------------------ */

class PngTest : public DiskImageTest {
protected:
    PngTest() : DiskImageTest("png", ".png") {}

    /* uncompressed unless the option list says "compress" */
    void begin(std::string optlist = "")
    {
        // "compress" is a word of this helper and not a document option, so it is cut out of the
        // list before PDF_begin_document sees it; 8 is its length.
        bool compress = optlist.find("compress") != std::string::npos;
        if (compress)
            optlist.replace(optlist.find("compress"), 8, "");
        ASSERT_EQ(PDF_begin_document(p, file.c_str(), 0, optlist.c_str()), 1)
            << PDF_get_errmsg(p);
        // Without compression the stream bytes in the PDF are the samples themselves, which is
        // what lets the tests compare XImage data directly with px.
        if (!compress)
            PDF_set_value(p, "compress", 0);
    }

    // Stores the bytes as an input file and loads it, returning the image handle. The failure
    // tests rely on -1 for a refused file, with the reason left in PDF_get_errnum and
    // PDF_get_errmsg.
    int load(const std::string &bytes, const std::string &optlist = "",
             const char *type = "png")
    {
        return load_path(input(bytes), optlist, type);
    }

    /* one page placing the images; the checked file's bytes */
    std::string finish(const std::vector<int> &placed)
    {
        // The images must be placed and the document ended before checked() can look at a complete
        // file. After this the handles in placed belong to a closed document.
        place_on_one_page(p, placed);
        PDF_end_document(p, "");
        return checked();
    }

    /* a document placing the source of every case, begun here; a source
     * that fails to load is left out */
    template <class Case> std::string document(const std::vector<Case> &cases)
    {
        // Case needs a name and a src member. A source left out shifts the later images forward,
        // so callers compare the number of XObjects with the number of cases before pairing them
        // by index.
        begin();
        std::vector<int> ims;
        for (const Case &c : cases) {
            int im = load(encode(c.src));
            EXPECT_GE(im, 0) << c.name << ": " << PDF_get_errmsg(p);
            if (im >= 0)
                ims.push_back(im);
        }
        return finish(ims);
    }

    /* what pdfimages -png extracts, in file order */
    std::vector<std::string> pdfimages_png()
    {
        return pdfimages("-png", ".png");
    }
};

std::string bytes(const std::vector<unsigned char> &v)
{
    return std::string(v.begin(), v.end());
}

/* rows equal in every bit that holds a pixel (libpng leaves the bits
 * after a row's last pixel undefined) */
bool same_samples(const std::string &got, const Png &s)
{
    // The size has to match exactly, padding included; only the values of the padding bits are
    // ignored.
    size_t rb = rowbytes(s);
    if (got.size() != s.px.size())
        return false;
    // used counts the pixel bits in a row's last byte, and last masks them from the high end. Gray
    // 1 at width 21 uses 21 % 8 = 5 bits, and 0xFF00 >> 5 cut to a byte is 0xF8. When used is 0
    // the row fills its last byte and the mask must be 0xFF, because the shift would yield 0.
    int used = (int) (((size_t) s.w * channels(s.ctype) * s.depth) % 8);
    unsigned char last = used ? (unsigned char) (0xFF00 >> used) : 0xFF;
    for (size_t i = 0; i < got.size(); i++) {
        unsigned char m = (i % rb == rb - 1) ? last : 0xFF;
        if (((unsigned char) got[i] & m) != (s.px[i] & m))
            return false;
    }
    return true;
}

/* ---- colour types and depths ------------------------------------------------- */

Png palette_picture()
{
    // The picture contains arbitrary 4-bit values, so the palette needs all 16 entries to keep
    // every index valid. Red rises by 16 per entry, which makes each colour distinct: entry 1 is
    // (16, 254, 7). The odd width leaves half a byte of padding in each row.
    Png s = picture(13, 7, PNG_COLOR_TYPE_PALETTE, 4);
    for (int i = 0; i < 16; i++)
        s.palette.push_back(png_color{(png_byte) (i * 16), (png_byte) (255 - i),
                                      (png_byte) (i * 7)});
    return s;
}

TEST_F(PngTest, SamplesReachTheXObjectAndSurvivePdfimages)
{
    struct Case {
        const char *name;
        Png src;
        const char *dict;           /* text the dictionary must hold */
    };
    Png pal = palette_picture();
    // Each text spans two adjacent dictionary lines, so it also pins their order. The palette text
    // stops after the colour space key and its blank, leaving the form of the value open.
    std::vector<Case> cases = {
        {"gray 8", picture(17, 9, PNG_COLOR_TYPE_GRAY, 8),
         "/BitsPerComponent 8\n/ColorSpace/DeviceGray\n"},
        {"gray 1", picture(21, 5, PNG_COLOR_TYPE_GRAY, 1),
         "/BitsPerComponent 1\n/ColorSpace/DeviceGray\n"},
        {"rgb 8", picture(11, 6, PNG_COLOR_TYPE_RGB, 8),
         "/BitsPerComponent 8\n/ColorSpace/DeviceRGB\n"},
        {"palette 4", pal, "/BitsPerComponent 4\n/ColorSpace "},
    };
    std::string pdf = document(cases);
    std::vector<XImage> xs = ximages(pdf);
    // Fatal, because the loop below pairs XObjects, extracted files and cases by the same index.
    ASSERT_EQ(xs.size(), cases.size());
    std::vector<std::string> got = pdfimages_png();
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const Case &c = cases[i];
        EXPECT_TRUE(contains(xs[i].dict, c.dict)) << c.name << xs[i].dict;
        EXPECT_FALSE(contains(xs[i].dict, "/Mask")) << c.name;
        EXPECT_TRUE(same_samples(xs[i].data, c.src)) << c.name;
        /* what a viewer extracts is what libpng reads from the source */
        Decoded want = decode(encode(c.src)), have = decode(got[i]);
        // Packed and widened rows cannot be compared as bytes, so each pixel is looked up in both
        // forms and only zero against nonzero counts.
        if (c.src.depth == 1 && have.depth == 8) {
            /* pdfimages may widen 1-bit gray to 8 bits */
            for (int y = 0; y < c.src.h; y++)
                for (int x = 0; x < c.src.w; x++) {
                    // PNG packs pixels from the high bit down. At width 21 a row takes 3 bytes,
                    // and pixel 10 is in byte 1, shifted right by 7 - 2 = 5.
                    int bit = (want.px[(size_t) y * ((c.src.w + 7) / 8) +
                                       (size_t) x / 8] >> (7 - x % 8)) & 1;
                    EXPECT_EQ(have.px[(size_t) y * c.src.w + x] != 0, bit)
                        << c.name << " at " << x << "," << y;
                }
            continue;
        }
        EXPECT_EQ(have.w, want.w) << c.name;
        EXPECT_EQ(have.h, want.h) << c.name;
        EXPECT_EQ(have.channels, want.channels) << c.name;
        EXPECT_TRUE(have.px == want.px) << c.name << ": pixels differ";
    }
}

TEST_F(PngTest, SixteenBitSamplesStayFromPdf15AndAreStrippedBelow)
{
    Png s = picture(9, 4, PNG_COLOR_TYPE_RGB, 16);
    for (const char *version : {"1.4", "1.5"}) {
        SCOPED_TRACE(version);
        // The test framework has already set up the fixture once, so it is torn down and set up
        // again to give each version a fresh PDF object.
        TearDown();
        SetUp();
        begin(std::string("compatibility=") + version);
        int im = load(encode(s));
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        std::vector<XImage> xs = ximages(finish({im}));
        ASSERT_EQ(xs.size(), 1u);
        bool keep = std::string(version) == "1.5";
        EXPECT_TRUE(contains(xs[0].dict, keep ? "/BitsPerComponent 16\n"
                                              : "/BitsPerComponent 8\n"))
            << xs[0].dict;
        std::string want;
        // A step of 2 picks the high byte of every sample, so the expected 8-bit value is the
        // truncated one, not a rounded one. The first three source bytes 0, 37, 74 give 0 and 74.
        for (size_t i = 0; i < s.px.size(); i += keep ? 1 : 2)
            want += (char) s.px[i];         /* big-endian: high byte first */
        EXPECT_TRUE(xs[0].data == want);
    }
}

TEST_F(PngTest, InterlacedFileGivesTheSameDataAsItsTwin)
{
    Png flat = picture(19, 11, PNG_COLOR_TYPE_RGB, 8);
    // Only the flag differs between the two: px keeps the plain row order in both, and encode()
    // alone does the interlacing.
    Png laced = flat;
    laced.interlace = true;
    begin();
    int a = load(encode(flat)), b = load(encode(laced));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0) << PDF_get_errmsg(p);
    std::vector<XImage> xs = ximages(finish({a, b}));
    ASSERT_EQ(xs.size(), 2u);
    /* the same dictionary but for the length object */
    EXPECT_EQ(xs[0].dict.substr(0, xs[0].dict.find("/Length")),
              xs[1].dict.substr(0, xs[1].dict.find("/Length")));
    EXPECT_TRUE(xs[0].data == xs[1].data);
    EXPECT_TRUE(xs[0].data == bytes(flat.px));
}

/* a client heap whose new blocks hold no zeros */
void *dirty_alloc(PDF *, size_t size, const char *)
{
    // Any byte the library forgets to write shows up as 0xA5 instead of passing unnoticed as a
    // zero.
    void *m = std::malloc(size);
    if (m != NULL)
        std::memset(m, 0xA5, size);
    return m;
}

void *dirty_realloc(PDF *, void *mem, size_t size, const char *)
{
    return std::realloc(mem, size);
}

// Blocks from both functions above come from the C heap, so free() can take back either kind.
void dirty_free(PDF *, void *mem) { std::free(mem); }

TEST_F(PngTest, BitsAfterTheLastPixelOfARowAreZero)
{
    struct Case {
        const char *name;
        Png src;
    };
    // Four entries cover every 2-bit index. A row is 14 bits in 2 bytes, leaving 2 bits of
    // padding.
    Png pal2 = picture(7, 5, PNG_COLOR_TYPE_PALETTE, 2);
    for (int i = 0; i < 4; i++)
        pal2.palette.push_back(png_color{(png_byte) (i * 60), 0, 0});
    Png laced = picture(13, 9, PNG_COLOR_TYPE_GRAY, 1);
    laced.interlace = true;
    std::vector<Case> cases = {
        {"gray 1, width 13", picture(13, 6, PNG_COLOR_TYPE_GRAY, 1)},
        {"gray 2, width 5", picture(5, 4, PNG_COLOR_TYPE_GRAY, 2)},
        {"gray 4, width 9", picture(9, 3, PNG_COLOR_TYPE_GRAY, 4)},
        {"palette 2, width 7", pal2},
        {"palette 4, width 13", palette_picture()},
        {"gray 1 interlaced, width 13", laced},
    };
    /* the bits after the last pixel of a row are those kept by a byte's
     * high bits: set in the files, cleared in what the PDF must hold */
    auto kept = [](const Png &s) {
        // Width 13 at depth 1 gives 0xFF00 >> 5, cut to 0xF8. Every case must end its rows inside
        // a byte: on a byte boundary this yields 0, which would wipe the last byte instead of
        // keeping it. The number of channels is left out, so only gray and palette pictures fit.
        return (unsigned char) (0xFF00 >> (((size_t) s.w * s.depth) % 8));
    };
    // Starts at the last byte of the first row and moves on a row at a time. For gray 1 at width
    // 13 it sets the low three bits, 0x07, so a library that merely copies the rows fails the
    // test.
    for (Case &c : cases)
        for (size_t at = rowbytes(c.src) - 1; at < c.src.px.size();
             at += rowbytes(c.src))
            c.src.px[at] |= (unsigned char) ~kept(c.src);

    /* two documents over a heap that never hands out zeros */
    std::string pdfs[2];
    // The fixture's own object is replaced by one using the dirty heap, and document() then works
    // through p as usual. Two runs over equal input must agree; a difference means that some
    // output depends on memory contents.
    for (std::string &pdf : pdfs) {
        PDF_delete(p);
        p = PDF_new2(NULL, dirty_alloc, dirty_realloc, dirty_free, NULL);
        ASSERT_NE(p, nullptr);
        pdf = document(cases);
    }
    std::vector<XImage> xs = ximages(pdfs[0]), again = ximages(pdfs[1]);
    ASSERT_EQ(xs.size(), cases.size());
    ASSERT_EQ(again.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        EXPECT_TRUE(xs[i].data == again[i].data)
            << cases[i].name << ": the runs differ";
        const Png &s = cases[i].src;
        std::string want = bytes(s.px);
        // The expected rows are the source with its padding cleared. This also catches errors that
        // both runs share: a leftover 0xA5 would show as 0x05 in the three spare bits of a width
        // 13 row.
        for (size_t at = rowbytes(s) - 1; at < want.size(); at += rowbytes(s))
            want[at] = (char) (want[at] & kept(s));
        EXPECT_TRUE(xs[i].data == want) << cases[i].name;
    }
}

/* ---- transparency ------------------------------------------------------------ */

TEST_F(PngTest, ColourKeysFollowTheSamples)
{
    struct Case {
        const char *name;
        Png src;
        const char *opts;
        const char *mask;           /* NULL: no /Mask */
    };
    Png pal = palette_picture();
    // Entries 2 and 3 are both transparent, yet the expected mask [2 2] names just the first of
    // them.
    pal.trns_alpha = {255, 255, 0, 0};
    Png opaque_pal = palette_picture();
    // 128 sits exactly on the limit and is expected to count as opaque, so this picture gets no
    // mask.
    opaque_pal.trns_alpha = {255, 128, 200};
    Png gray = picture(8, 3, PNG_COLOR_TYPE_GRAY, 8);
    gray.trns = true;
    gray.trns_color.gray = 77;
    Png gray5 = gray;
    gray5.sbit = 5;
    // The key goes through the same shift as the samples: 0xF8 is 248, and 248 >> 3 = 31, hence
    // the expected [31 31]. A key left at 248 could never match a 5-bit sample.
    gray5.trns_color.gray = 0xF8;   /* the samples are shifted by 3 */
    Png rgb = picture(8, 3, PNG_COLOR_TYPE_RGB, 8);
    rgb.trns = true;
    rgb.trns_color.red = 1;
    rgb.trns_color.green = 2;
    rgb.trns_color.blue = 3;
    Png gray16 = picture(8, 3, PNG_COLOR_TYPE_GRAY, 16);
    gray16.trns = true;
    // Stripping to 8 bits keeps the high byte, 0x12, so the expected key is 18.
    gray16.trns_color.gray = 0x1234;
    std::vector<Case> cases = {
        {"palette alpha 255 255 0", pal, "", "/Mask[2 2]\n"},
        {"palette alphas all >= 128", opaque_pal, "", NULL},
        {"palette key ignored", pal, "ignoremask", NULL},
        {"gray", gray, "", "/Mask[77 77]\n"},
        {"gray sBIT 5", gray5, "", "/Mask[31 31]\n"},
        {"rgb", rgb, "", "/Mask[1 1 2 2 3 3]\n"},
        {"gray 16 stripped", gray16, "", "/Mask[18 18]\n"},
    };
    // Version 1.4 is needed for the last case, since 16-bit samples are reduced to 8 bits there
    // and are kept from 1.5 on.
    begin("compatibility=1.4");
    std::vector<int> ims;
    for (const Case &c : cases) {
        int im = load(encode(c.src), c.opts);
        ASSERT_GE(im, 0) << c.name << ": " << PDF_get_errmsg(p);
        ims.push_back(im);
    }
    std::vector<XImage> xs = ximages(finish(ims));
    ASSERT_EQ(xs.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        if (cases[i].mask == NULL)
            EXPECT_FALSE(contains(xs[i].dict, "/Mask")) << cases[i].name;
        else
            EXPECT_TRUE(contains(xs[i].dict, cases[i].mask))
                << cases[i].name << ": " << xs[i].dict;
    }
    /* sBIT 5 shifts gray samples down by 3 */
    ASSERT_EQ(xs[4].data.size(), gray5.px.size());
    // Index 4 is the position of the sBIT case in the list above; inserting a case before it means
    // changing this index.
    for (size_t i = 0; i < gray5.px.size(); i++)
        EXPECT_EQ((unsigned char) xs[4].data[i], gray5.px[i] >> 3) << i;
}

TEST_F(PngTest, SixteenBitKeyStaysWholeWhenTheSamplesDo)
{
    Png gray16 = picture(8, 3, PNG_COLOR_TYPE_GRAY, 16);
    gray16.trns = true;
    gray16.trns_color.gray = 0x1234;
    // The counterpart of the stripped case: at 1.5 the key stays at full width, and 0x1234 is
    // 4660.
    begin("compatibility=1.5");
    int im = load(encode(gray16));
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    std::vector<XImage> xs = ximages(finish({im}));
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_TRUE(contains(xs[0].dict, "/Mask[4660 4660]\n")) << xs[0].dict;
}

TEST_F(PngTest, AlphaIsCompositedOntoWhiteOrTheBackgroundOrDropped)
{
    /* gray + alpha: sample, alpha pairs */
    Png ga = picture(4, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8);
    // Four pixels: 10 and 200 fully transparent, 20 opaque, 100 about half transparent.
    ga.px = {10, 0, 20, 255, 200, 0, 100, 128};
    Png ga_bkgd = ga;
    ga_bkgd.bkgd = true;
    ga_bkgd.bkgd_color.gray = 50;
    Png rgba = picture(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    rgba.px = {1, 2, 3, 0, 40, 50, 60, 255};
    begin();
    int a = load(encode(ga)), b = load(encode(ga_bkgd));
    // The same RGBA file is loaded twice, so c and d differ only by ignoremask: c blends the
    // transparent pixel into white, d keeps its stored colour 1, 2, 3.
    int c = load(encode(rgba)), d = load(encode(rgba), "ignoremask");
    ASSERT_GE(a, 0) << PDF_get_errmsg(p);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    ASSERT_GE(d, 0);
    std::vector<XImage> xs = ximages(finish({a, b, c, d}));
    ASSERT_EQ(xs.size(), 4u);
    // Searching without the slash rules out /SMask and /ImageMask along with /Mask.
    for (const XImage &x : xs)
        EXPECT_FALSE(contains(x.dict, "Mask")) << x.dict;
    EXPECT_TRUE(contains(xs[0].dict, "/DeviceGray"));
    EXPECT_TRUE(contains(xs[2].dict, "/DeviceRGB"));
    ASSERT_EQ(xs[0].data.size(), 4u);
    const unsigned char *g = (const unsigned char *) xs[0].data.data();
    EXPECT_EQ(g[0], 255);           /* fully transparent: white */
    EXPECT_EQ(g[1], 20);            /* opaque: itself */
    EXPECT_EQ(g[2], 255);
    // The blend is (12800 + 32385) / 255, about 177.2. The tolerance accepts 177 or 178, so the
    // rounding used does not matter.
    EXPECT_NEAR(g[3], (100 * 128 + 255 * 127) / 255.0, 1.0);
    ASSERT_EQ(xs[1].data.size(), 4u);
    // The transparent pixel takes the file's background 50 where the same pixel without bKGD
    // became 255.
    EXPECT_EQ((unsigned char) xs[1].data[0], 50);   /* onto bKGD */
    EXPECT_EQ((unsigned char) xs[1].data[1], 20);
    EXPECT_TRUE(xs[2].data == std::string("\xFF\xFF\xFF\x28\x32\x3C", 6));
    EXPECT_TRUE(xs[3].data == std::string("\x01\x02\x03\x28\x32\x3C", 6));
}

/* ---- resolution --------------------------------------------------------------- */

TEST_F(PngTest, ResolutionComesFromPhys)
{
    struct Case {
        int x, y, unit;
        double rx, ry;
    };
    // Pixels per metre become dpi by the factor 0.0254: 2835 * 0.0254 = 72.009. With an unknown
    // unit the two numbers are only a ratio, and they are expected back negated. Without the chunk
    // both values are 0.
    const Case cases[] = {
        {2835, 2835, PNG_RESOLUTION_METER, 72.009, 72.009},
        {1, 2, PNG_RESOLUTION_UNKNOWN, -1, -2},
        {0, 0, 0, 0, 0},            /* no pHYs */
    };
    begin();
    std::vector<int> ims;
    for (const Case &c : cases) {
        Png s = picture(4, 4, PNG_COLOR_TYPE_GRAY, 8);
        s.phys_x = c.x;
        s.phys_y = c.y;
        s.phys_unit = c.unit;
        int im = load(encode(s));
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        EXPECT_NEAR(PDF_get_value(p, "resx", im), c.rx, 1e-9) << c.x;
        EXPECT_NEAR(PDF_get_value(p, "resy", im), c.ry, 1e-9) << c.y;
        ims.push_back(im);
    }
    finish(ims);
}

/* ---- failures ------------------------------------------------------------------- */

TEST_F(PngTest, DamagedFilesFailSoftly)
{
    std::string good = encode(picture(30, 20, PNG_COLOR_TYPE_RGB, 8));
    size_t idat = good.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // idat points at the chunk's type name, so 4 bytes of name and 10 bytes of compressed data
    // survive. The header stays intact and the file breaks off only while the pixels are being
    // read.
    std::string cut = good.substr(0, idat + 4 + 10);
    std::string badcrc = good;
    // The signature takes 8 bytes, the chunk length 4, the type 4 and the header data 13, which
    // puts the first checksum byte at 29.
    badcrc[29] ^= 0x55;             /* the IHDR checksum */
    struct Case {
        const char *name;
        std::string data;
        int errnum;
        const char *text;
    };
    // The first two files carry a PNG signature and fail as corrupt; the other two lack one and
    // fail as a different format. The corrupt cases share a number but not a text: the cut file is
    // reported with its path, the damaged chunk with '?'.
    const Case cases[] = {
        {"cut inside IDAT", cut, 2400, "Corrupt PNG image file '/tmp/"},
        {"damaged chunk", badcrc, 2400, "Corrupt PNG image file '?'"},
        {"not a PNG", "GIF89a and more bytes", 1054,
         "does not appear to be a PNG file"},
        {"empty", "", 1054, "does not appear to be a PNG file"},
    };
    // One document takes all the failures in turn, so a failed load that upset its state would
    // show in the next case or in the final good image.
    begin();
    for (const Case &c : cases) {
        EXPECT_EQ(load(c.data), -1) << c.name;
        EXPECT_EQ(PDF_get_errnum(p), c.errnum) << c.name;
        EXPECT_TRUE(contains(PDF_get_errmsg(p), c.text))
            << c.name << ": " << PDF_get_errmsg(p);
    }
    /* the document goes on */
    int im = load(good);
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    finish({im});
}

TEST_F(PngTest, OversizedDecodedImageIsRefusedBeforeDecoding)
{
    /* 60000 x 60000 RGB would take 10 GB */
    Png s = picture(1, 1, PNG_COLOR_TYPE_RGB, 8);
    std::string data = encode(s);
    // Offsets 16 to 23 hold width and height as big-endian 32-bit numbers, and 0xEA60 is 60000.
    // The explicit length 8 is needed because the literal begins with a zero byte. The pixel data
    // remains that of a 1 x 1 image.
    data.replace(16, 8, std::string("\x00\x00\xEA\x60\x00\x00\xEA\x60", 8));
    /* the IHDR checksum must stay right for libpng to go on */
    unsigned long crc = crc32(0, (const unsigned char *) data.data() + 12, 17);
    for (int i = 0; i < 4; i++)
        data[29 + i] = (char) ((crc >> (24 - 8 * i)) & 0xFF);
    begin();
    EXPECT_EQ(load(data), -1);
    EXPECT_EQ(PDF_get_errnum(p), 2401) << PDF_get_errmsg(p);
    EXPECT_TRUE(contains(PDF_get_errmsg(p), "(60000 x 60000)"))
        << PDF_get_errmsg(p);
    // There is no image to place, so a blank page is added before the document is closed.
    PDF_begin_page_ext(p, 10, 10, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

TEST_F(PngTest, MaskRequests)
{
    Png gray1 = picture(16, 4, PNG_COLOR_TYPE_GRAY, 1);
    Png gray8 = picture(16, 4, PNG_COLOR_TYPE_GRAY, 8);
    Png rgb = picture(16, 4, PNG_COLOR_TYPE_RGB, 8);
    // Soft masks arrived with PDF 1.4, so at 1.3 an image used as a mask must be 1-bit. RGB and
    // 8-bit gray are refused with different error numbers, and neither refusal keeps the 1-bit
    // image from loading afterwards.
    begin("compatibility=1.3");
    EXPECT_EQ(load(encode(rgb), "mask"), -1);
    EXPECT_EQ(PDF_get_errnum(p), 2406);
    EXPECT_EQ(load(encode(gray8), "mask"), -1);
    EXPECT_EQ(PDF_get_errnum(p), 2408);
    int m = load(encode(gray1), "mask");
    ASSERT_GE(m, 0) << PDF_get_errmsg(p);
    std::vector<XImage> xs = ximages(finish({m}));
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_TRUE(contains(xs[0].dict, "/ImageMask true\n")) << xs[0].dict;
}

TEST_F(PngTest, AutoDetectionFindsPng)
{
    begin();
    // The type "auto" replaces the default "png" of load(), so the format has to be recognised by
    // the library. The width read back shows that the PNG header was really parsed.
    int im = load(encode(picture(5, 5, PNG_COLOR_TYPE_GRAY, 8)), "", "auto");
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(PDF_get_value(p, "imagewidth", im), 5);
    finish({im});
}

} // namespace
