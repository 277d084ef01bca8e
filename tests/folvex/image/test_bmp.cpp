/* BMP images: 1-, 4-, 8-, 16-, 24- and 32-bit files, RLE8 and RLE4, colour
 * masks, bottom-up and top-down rows, the OS/2 header, masks, and damaged
 * or crafted headers.  The files are written here; pages are rendered
 * with pdftoppm (bottom-up rows reach the PDF in file order and are turned
 * upright by the placement) and compared with the pictures written; every
 * document passes qpdf --check. */
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_fixture.h"

#include "folvex.h"
#include "p_image.h"
#include "p_intern.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Appends the low byte first whatever the host's byte order, and drops everything above bit 15.
// The files are built by appending, so the calls must follow the order of the fields in the
// format.
void le16(std::string &s, unsigned v)
{
    s += (char) (v & 0xFF);
    s += (char) ((v >> 8) & 0xFF);
}

// Keeps the low 32 bits even where long has 64, so a negative height goes out as 32-bit two's
// complement: -5 becomes FB FF FF FF.
void le32(std::string &s, unsigned long v)
{
    le16(s, (unsigned) (v & 0xFFFF));
    le16(s, (unsigned) ((v >> 16) & 0xFFFF));
}

/* palette entry i, every entry distinct */
void entry(int i, unsigned char rgb[3])
{
    // The factor 37 is odd, so the red value alone already differs for each index from 0 to 255.
    // Entry 0 is (5, 11, 7) and entry 1 is (42, 102, 60), so an index that is off by one shows in
    // the rendered page.
    rgb[0] = (unsigned char) ((i * 37 + 5) & 0xFF);
    rgb[1] = (unsigned char) ((i * 91 + 11) & 0xFF);
    rgb[2] = (unsigned char) ((i * 53 + 7) & 0xFF);
}

/* A BMP file.  px holds a value per pixel, top row first: a palette index
 * below 16 bits, else 0xRRGGBB. */
struct Bmp {
    int width = 0, height = 0;      /* height < 0: top-down */
    int bpp = 8;
    unsigned long compression = 0;
    unsigned infosize = 40;
    // A count of 0 or more also goes into the header's colour count field; with -1 that field
    // holds 0 and the full palette is still written.
    int colors = -1;                /* palette entries; -1: 2^bpp */
    // Red, green and blue, in that order; written to the file only when compression is 3.
    unsigned long masks[3] = {0, 0, 0};
    long ppm = 0;
    std::vector<unsigned long> px;
    // When not empty this replaces the rows made from px, and px then serves only as the picture
    // expected on the page.
    std::string rle;                /* compressed data as it stands */
    long offset_extra = 0;          /* bytes between palette and bitmap */
    // Changes only the offset field in the file header. The layout of the file and its size field
    // still follow the computed offset, so the two can be made to disagree.
    long offset_override = -1;
    long bitmapsize = -1;           /* -1: the real size */

    int rows() const { return height < 0 ? -height : height; }

    // Packs row y of px, counted from the top of the picture, as an uncompressed file row. A depth
    // without a case below adds no bytes, which lets a test write a header with 2 bits per pixel.
    std::string row_bytes(int y) const
    {
        std::string r;
        unsigned acc = 0;
        int nbits = 0;
        for (int x = 0; x < width; x++) {
            unsigned long v = px[(size_t) y * width + x];
            switch (bpp) {
            case 1: case 4: case 8:
                // The leftmost pixel takes the highest bits: the 4-bit pixels 1 and 2 become 0x12.
                // The depths here divide 8, so the count reaches exactly 8 at a byte boundary; at
                // 8 bits each pixel is flushed at once.
                acc = (acc << bpp) | (unsigned) v;
                nbits += bpp;
                if (nbits == 8) {
                    r += (char) acc;
                    acc = 0;
                    nbits = 0;
                }
                break;
            case 16:
                // Takes the top five bits of each channel, with red in bits 10 to 14, green in 5
                // to 9 and blue in 0 to 4. 0xF88080 gives 31, 16 and 16, that is 0x7E10, stored as
                // 10 7E.
                le16(r, (unsigned) (((v >> 19) & 31) << 10 |
                                    ((v >> 11) & 31) << 5 | ((v >> 3) & 31)));
                break;
            case 24:
                r += (char) (v & 0xFF);
                r += (char) ((v >> 8) & 0xFF);
                r += (char) ((v >> 16) & 0xFF);
                break;
            case 32:
                le32(r, v);
                break;
            }
        }
        // Moves the pixels of an unfinished byte to its high end. A 1-bit row of 13 pixels has 5
        // left over, which are shifted up by 3.
        if (nbits > 0)
            r += (char) (acc << (8 - nbits));
        // File rows fill whole groups of 4 bytes: three 24-bit pixels take 9 bytes and are padded
        // to 12.
        while (r.size() % 4)
            r += '\0';
        return r;
    }

    // Builds the bitmap, palette, info header and masks first, since the file header in front of
    // them needs their sizes, and joins them at the end. Fields are written as they are set,
    // without a check, so that a test can produce contradictory files.
    std::string bytes() const
    {
        // With rle set, neither px nor rows() is used. This lets a header declare sizes for which
        // no pixels exist, and a height of INT_MIN, which rows() could not negate.
        std::string bits = rle;
        if (rle.empty())
            for (int i = 0; i < rows(); i++)
                bits += row_bytes(height < 0 ? i : rows() - 1 - i);

        // Files of 16 bits and more get no palette. Otherwise an explicit count sets the number of
        // entries really written, even one above 2^bpp.
        int n = bpp < 16 ? (colors >= 0 ? colors : 1 << bpp) : 0;
        // Palette entries of the 12-byte header have three bytes; those of the longer headers have
        // a fourth, written as zero. The colours are stored blue, green, red.
        int esize = infosize == 12 ? 3 : 4;
        std::string pal;
        for (int i = 0; i < n; i++) {
            unsigned char rgb[3];
            entry(i, rgb);
            pal += (char) rgb[2];
            pal += (char) rgb[1];
            pal += (char) rgb[0];
            if (esize == 4)
                pal += '\0';
        }
        std::string info;
        // This short header has 16-bit dimensions and ends after the depth, so compression, bitmap
        // size, resolution and colour count are not stored for such a file.
        if (infosize == 12) {
            le16(info, (unsigned) width);
            le16(info, (unsigned) height);
            le16(info, 1);
            le16(info, (unsigned) bpp);
        } else {
            le32(info, (unsigned long) (long) width);
            le32(info, (unsigned long) (long) height);
            le16(info, 1);
            le16(info, (unsigned) bpp);
            le32(info, compression);
            le32(info, bitmapsize >= 0 ? (unsigned long) bitmapsize
                                       : bits.size());
            le32(info, (unsigned long) ppm);
            le32(info, (unsigned long) ppm);
            le32(info, colors >= 0 ? (unsigned long) colors : 0);
            le32(info, 0);
            // infosize counts its own 4-byte field, which is written separately further down. The
            // fields above make 36 bytes, so a size of 40 needs no filling and 108 gets 68 zero
            // bytes.
            while (info.size() + 4 < infosize)
                info += '\0';
        }
        std::string m;
        // The masks follow the 40-byte header and are not counted in infosize; the palette, if
        // there is one, comes after them.
        if (compression == 3)
            for (unsigned long mask : masks)
                le32(m, mask);
        // 14 bytes of file header and the 4 of the infosize field come before info. A plain 24-bit
        // file thus has its bitmap at 14 + 4 + 36 = 54, an OS/2 one at 26.
        long offset = 14 + 4 + (long) info.size() + (long) m.size() +
                      (long) pal.size() + offset_extra;
        std::string s = "BM";
        le32(s, (unsigned long) (offset + (long) bits.size()));
        le32(s, 0);
        le32(s, (unsigned long) (offset_override >= 0 ? offset_override
                                                      : offset));
        le32(s, infosize);
        // The gap is filled with a visible value, so a reader that took the pixels straight after
        // the palette would show wrong colours instead of passing by luck.
        return s + info + m + pal + std::string((size_t) offset_extra, 'Z') +
               bits;
    }
};

/* edges and texture in every channel */
Bmp picture(int bpp, int w, int h)
{
    Bmp b;
    b.bpp = bpp;
    b.width = w;
    b.height = h;
    // px is filled from the top row down whatever the sign of h; only bytes() turns the sign into
    // a row order.
    int rows = h < 0 ? -h : h;
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < w; x++) {
            unsigned long v;
            if (bpp < 16) {
                // The product term keeps rows from being plain shifted copies of each other, so
                // swapped or skewed rows show. At 4 bits, x = 2 and y = 1 give 6 + 5 + 2 = 13.
                v = (unsigned long) ((x * 3 + y * 5 + x * y) % (1 << bpp));
            } else {
                unsigned r = (unsigned) (x * 40 + y * 3) & 0xFF;
                unsigned g = (unsigned) (y * 50 + (x % 3) * 60) & 0xFF;
                unsigned bl = (unsigned) ((x ^ y) * 30) & 0xFF;
                if (bpp == 16) {        /* what 5 bits keep */
                    r &= 0xF8;
                    g &= 0xF8;
                    bl &= 0xF8;
                }
                v = (unsigned long) r << 16 | g << 8 | bl;
            }
            b.px.push_back(v);
        }
    return b;
}

/* the colour a pixel value must show */
void colour_of(const Bmp &b, unsigned long v, int rgb[3])
{
    if (b.bpp < 16) {
        unsigned char e[3];
        entry((int) v, e);
        for (int c = 0; c < 3; c++)
            rgb[c] = e[c];
        return;
    }
    for (int c = 0; c < 3; c++) {
        int x = (int) ((v >> (16 - 8 * c)) & 0xFF);
        // Scales 0..31 to 0..255 with the fraction cut off: 31 gives 255 and 16 gives 4080 / 31 =
        // 131. Repeating the high bits instead would give 132 for 16 and fail the exact
        // comparison.
        rgb[c] = b.bpp == 16 ? (x >> 3) * 255 / 31 : x;
    }
}

/* each pixel is drawn as a square of this many points */
const int kScale = 4;

// The scale given to the base class is the constant expect_picture samples with; the two have to
// stay equal for the sample points to fall on the right pixels.
class BmpTest : public ImageFileTest {
protected:
    BmpTest() : ImageFileTest("bmp", "bmp", kScale) {}

    int load(const std::string &data, const std::string &opts = "",
             int *errnum = NULL);

    /* a page for each file, which shows its picture; the document */
    std::string expect_pages(const std::vector<const Bmp *> &bmps);
};

/* the centre of every pixel's square shows the pixel's colour */
void expect_picture(const std::string &ppm, const Bmp &b,
                    const std::string &what)
{
    // A fatal assertion leaves only this function, so the caller goes on with its remaining pages.
    ASSERT_FALSE(ppm.empty()) << what;
    // Stops after five wrong pixels, as one misplaced row would otherwise report nearly the whole
    // picture.
    int bad = 0;
    for (int y = 0; y < b.rows() && bad < 5; y++)
        for (int x = 0; x < b.width && bad < 5; x++) {
            int want[3], got[3];
            colour_of(b, b.px[(size_t) y * b.width + x], want);
            // Sampling the centre keeps clear of the edges between squares: pixel 3 covers 12 to
            // 15 and is read at 14.
            pixel(ppm, x * kScale + kScale / 2, y * kScale + kScale / 2,
                  got);
            if (want[0] != got[0] || want[1] != got[1] ||
                want[2] != got[2]) {
                ADD_FAILURE() << what << " at " << x << "," << y << ": "
                              << got[0] << " " << got[1] << " " << got[2]
                              << " instead of " << want[0] << " " << want[1]
                              << " " << want[2];
                bad++;
            }
        }
}

int BmpTest::load(const std::string &data, const std::string &opts,
                  int *errnum)
{
    return load_file("bmp", pvf(data), opts, errnum);
}

std::string BmpTest::expect_pages(const std::vector<const Bmp *> &bmps)
{
    begin();
    for (const Bmp *b : bmps) {
        int im = load(b->bytes());
        EXPECT_GE(im, 0) << PDF_get_errmsg(p);
        // A file that failed to load gets no page, so the pages after it move up by one; the
        // expectation above has already failed the test by then.
        if (im >= 0)
            page(im);
    }
    std::string pdf = finish();
    for (size_t i = 0; i < bmps.size(); i++)
        expect_picture(render((int) i + 1), *bmps[i],
                       "page " + std::to_string(i + 1));
    return pdf;
}

/* the first n bytes of the stream of image XObject i */
std::string stream_start(const std::string &pdf, size_t i, size_t n)
{
    // Finds the dictionary by its text and takes the bytes after the next stream keyword, whose 7
    // characters include the newline. The text must be unique in the document, or the first match
    // is used. The bytes are returned raw, without applying a filter.
    std::vector<std::string> d = image_dicts(pdf);
    if (i >= d.size())
        return "";
    return pdf.substr(pdf.find("stream\n", pdf.find(d[i])) + 7, n);
}

/* ---- pixel round trips --------------------------------------------------- */

TEST_F(BmpTest, DepthsAndRowOrdersRoundTrip)
{
    struct Case {
        const char *name;
        Bmp b;
    };
    Bmp os2 = picture(24, 7, 5);
    os2.infosize = 12;
    Bmp os2pal = picture(8, 9, 4);
    os2pal.infosize = 12;
    Bmp mask16 = picture(16, 6, 3);
    // These masks describe the same 5-5-5 layout that row_bytes writes, so the file must show the
    // same picture as one without masks.
    mask16.compression = 3;
    mask16.masks[0] = 0x7C00;
    mask16.masks[1] = 0x3E0;
    mask16.masks[2] = 0x1F;
    Bmp mask32 = picture(32, 5, 4);
    mask32.compression = 3;
    mask32.masks[0] = 0xFF0000;
    mask32.masks[1] = 0xFF00;
    mask32.masks[2] = 0xFF;
    Bmp gap = picture(8, 6, 3);
    gap.offset_extra = 37;          /* the bitmap offset is what counts */
    // The palette is the same as by default, but the header now states its 16 entries instead of
    // leaving the count at 0.
    Bmp few = picture(4, 5, 3);
    few.colors = 16;

    // The odd widths matter: 13 pixels at 1 bit and 9 at 4 bits end inside a byte, and 3 or 17
    // pixels at 24 bits need padding after 9 and 51 bytes.
    std::vector<Case> cases = {
        {"1 bit", picture(1, 13, 5)},
        {"1 bit top-down", picture(1, 13, -5)},
        {"4 bit", picture(4, 9, 6)},
        {"8 bit", picture(8, 10, 7)},
        {"8 bit top-down", picture(8, 10, -7)},
        {"16 bit 5-5-5", picture(16, 7, 4)},
        {"16 bit bit fields", mask16},
        {"24 bit", picture(24, 3, 2)},
        {"24 bit wide", picture(24, 17, 6)},
        {"24 bit top-down", picture(24, 5, -3)},
        {"32 bit", picture(32, 6, 5)},
        {"32 bit bit fields", mask32},
        {"OS/2 24 bit", os2},
        {"OS/2 8 bit", os2pal},
        {"gap before the bitmap", gap},
        {"16-entry palette", few},
    };
    begin();
    for (const Case &c : cases) {
        int im = load(c.b.bytes());
        ASSERT_GE(im, 0) << c.name << ": " << PDF_get_errmsg(p);
        /* bottom-up rows: a negative slot height, a positive query */
        EXPECT_EQ(p->images[im].height, -c.b.height) << c.name;
        EXPECT_EQ(PDF_get_value(p, "imageheight", im), c.b.rows())
            << c.name;
        page(im);
    }
    std::string pdf = finish();
    std::vector<std::string> dicts = image_dicts(pdf);
    // Has to hold before the loop below, which uses the same index for cases, dictionaries and
    // pages.
    ASSERT_EQ(dicts.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const Case &c = cases[i];
        // Palette files keep their depth in the PDF, while 16-, 24- and 32-bit files are all
        // written with 8 bits for each channel.
        EXPECT_TRUE(contains(dicts[i], "/BitsPerComponent " +
                             std::to_string(c.b.bpp < 16 ? c.b.bpp : 8)))
            << c.name << dicts[i];
        if (c.b.bpp >= 16) {
            EXPECT_TRUE(contains(dicts[i], "/ColorSpace/DeviceRGB\n"))
                << c.name;
        }
        expect_picture(render((int) i + 1), c.b, c.name);
    }
}

TEST_F(BmpTest, RunLengthRows)
{
    /* RLE8: run (3, 7), absolute run 5 6 7 with its padding byte, end of
     * line; then an 8-pixel run, end of bitmap */
    Bmp r8;
    r8.bpp = 8;
    r8.width = 8;
    r8.height = -2;
    r8.compression = 1;
    // The explicit lengths are needed because the data contains zero bytes, at which a string made
    // from the bare literal would end.
    r8.rle = std::string("\x03\x07\x00\x03\x05\x06\x07\x00\x00\x00", 10) +
             std::string("\x08\x02\x00\x01", 4);
    // The first row's data stops after six pixels, and the two that the end of line skips are
    // expected as index 0.
    r8.px = {7, 7, 7, 5, 6, 7, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2};

    /* RLE4: run (5, 0x12) gives 1 2 1 2 1; an absolute run of 3 nibbles
     * (4 5 6); end of line; a run of 6, then a delta over the rest of the
     * row and one row down; a run, end of bitmap */
    Bmp r4;
    r4.bpp = 4;
    r4.width = 10;
    r4.height = -4;
    r4.compression = 2;
    // The run of 5 ends in the middle of a byte, so the first nibble of the absolute run has to
    // share that byte in the output. The three nibbles fill two bytes, an even number, so no
    // padding byte follows them.
    r4.rle = std::string("\x05\x12\x00\x03\x45\x60\x00\x00", 8) +
             std::string("\x06\x33\x00\x02\x02\x01", 6) +
             std::string("\x02\x9F\x00\x01", 4);
    r4.px = {1, 2, 1, 2, 1, 4, 5, 6, 0, 0,
             3, 3, 3, 3, 3, 3, 0, 0, 0, 0,
             0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
             9, 15, 0, 0, 0, 0, 0, 0, 0, 0};

    /* bottom-up RLE8: the first row of the data is the bottom row */
    Bmp up;
    up.bpp = 8;
    up.width = 4;
    up.height = 2;
    up.compression = 1;
    up.rle = std::string("\x04\x01\x00\x00\x04\x03\x00\x01", 8);
    up.px = {3, 3, 3, 3, 1, 1, 1, 1};

    std::string pdf = expect_pages({&r8, &r4, &up});
    /* the RLE4 run is packed two pixels a byte */
    EXPECT_EQ(stream_start(pdf, 1, 5),
              std::string("\x12\x12\x14\x56\x00", 5));
}

TEST_F(BmpTest, RunPixelsBeyondTheRowAreDroppedUpToTheEndOfLine)
{
    /* RLE8, width 5: rows padded to 6 pixels before their end of line, as
     * encoders write odd widths; a row that ends in an absolute run of 6;
     * a row that runs on by its whole width (5 more) */
    Bmp r8;
    r8.bpp = 8;
    r8.width = 5;
    r8.height = -4;
    r8.compression = 1;
    r8.rle = std::string("\x06\x01\x00\x00", 4) +
             std::string("\x02\x02\x04\x03\x00\x00", 6) +
             std::string("\x00\x06\x04\x05\x06\x07\x08\x09\x00\x00",
                         10) +
             std::string("\x0A\x0B\x00\x01", 4);
    // Each row keeps its first five pixels: the sixth 1, the fourth 3 and the 9 are dropped. The
    // last run of 10 exceeds the row by exactly its width, the most that is accepted, and its
    // surplus does not reach another row.
    r8.px = {1, 1, 1, 1, 1,
             2, 2, 3, 3, 3,
             4, 5, 6, 7, 8,
             11, 11, 11, 11, 11};

    /* RLE4, width 3, bottom-up: a run of 4 and an absolute run of 4
     * nibbles, each before its end of line */
    Bmp r4;
    r4.bpp = 4;
    r4.width = 3;
    r4.height = 2;
    r4.compression = 2;
    r4.rle = std::string("\x04\x12\x00\x00", 4) +
             std::string("\x00\x04\x34\x5F\x00\x01", 6);
    // The run 0x12 of four gives 1 2 1 2 and loses its last 2; the nibbles 3 4 5 F lose the F. The
    // first row of the data is the lower one here.
    r4.px = {3, 4, 5,
             1, 2, 1};

    std::string pdf = expect_pages({&r8, &r4});
    /* the bits after an odd RLE4 row's last pixel are zero */
    EXPECT_EQ(stream_start(pdf, 1, 4), std::string("\x12\x10\x34\x50", 4));
}

TEST_F(BmpTest, SixteenBitValuesAndEmptyMasks)
{
    /* 5-bit 31 is 255 and 16 is 131; an empty green mask gives 0 */
    Bmp b16 = picture(16, 2, 1);
    b16.px = {0xF88080, 0x000000};
    Bmp b32;
    b32.bpp = 32;
    b32.width = 2;
    b32.height = 1;
    b32.compression = 3;
    b32.masks[0] = 0xFF0000;
    b32.masks[1] = 0;
    b32.masks[2] = 0xFF;
    // The second pixel has all its green bits set in the file, so a green of 0 can only come from
    // the empty mask.
    b32.px = {0x123456, 0xFFFFFF};
    begin();
    for (Bmp *b : {&b16, &b32}) {
        int im = load(b->bytes());
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        page(im);
    }
    finish();
    int rgb[3];
    // With 4 points to a pixel, position 2,2 is the centre of the first pixel and 6,2 that of the
    // second.
    std::string pg = render(1);
    pixel(pg, 2, 2, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 131);
    EXPECT_EQ(rgb[2], 131);
    pg = render(2);
    pixel(pg, 2, 2, rgb);
    EXPECT_EQ(rgb[0], 0x12);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 0x56);
    pixel(pg, 6, 2, rgb);
    EXPECT_EQ(rgb[1], 0);
}

TEST_F(BmpTest, ResolutionFromPixelsPerMetre)
{
    Bmp b = picture(24, 3, 2);
    // 2835 pixels per metre times 0.0254 metres per inch is 72.009, so the exact figure is
    // expected and not a rounded 72.
    b.ppm = 2835;
    begin();
    int im = load(b.bytes());
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    EXPECT_NEAR(PDF_get_value(p, "resx", im), 72.009, 1e-9);
    EXPECT_NEAR(PDF_get_value(p, "resy", im), 72.009, 1e-9);
    page(im);
    finish();
}

TEST_F(BmpTest, MasksOfPaletteFiles)
{
    Bmp b8 = picture(8, 4, 3);
    Bmp b1 = picture(1, 9, 3);
    // An 8-bit mask needs this compatibility level; the next test shows it refused at 1.3.
    begin("compatibility=1.4");
    int g = load(b8.bytes(), "mask");
    int s = load(b1.bytes(), "mask");
    int err = 0;
    // The refused file comes after two good ones and must leave nothing behind: the document still
    // has exactly two image dictionaries.
    EXPECT_EQ(load(picture(24, 3, 2).bytes(), "mask", &err), -1);
    EXPECT_EQ(err, 2406);
    ASSERT_GE(g, 0);
    ASSERT_GE(s, 0);
    // Only the 8-bit image is placed. The 1-bit one is still expected in the document, since an
    // image is written when it is loaded.
    page(g);
    std::vector<std::string> d = image_dicts(finish());
    ASSERT_EQ(d.size(), 2u);
    EXPECT_TRUE(contains(d[0], "/BitsPerComponent 8\n/ColorSpace/DeviceGray"))
        << d[0];
    EXPECT_FALSE(contains(d[0], "/ImageMask")) << d[0];
    EXPECT_TRUE(contains(d[1], "/BitsPerComponent 1\n/ImageMask true\n"))
        << d[1];
}

TEST_F(BmpTest, EightBitMaskInPdf13Fails)
{
    begin("compatibility=1.3");
    int err = 0;
    EXPECT_EQ(load(picture(8, 4, 3).bytes(), "mask", &err), -1);
    EXPECT_EQ(err, 2408);
    EXPECT_GE(load(picture(1, 4, 3).bytes(), "mask"), 0);
    // No image is placed here, so an empty page is added to give the document one.
    PDF_begin_page_ext(p, 10, 10, "");
    PDF_end_page_ext(p, "");
    finish();
}

/* ---- damaged and crafted files ------------------------------------------- */

TEST_F(BmpTest, BadHeadersFailBeforeTheImage)
{
    // Takes the Bmp by value, so each change is made to a copy and the shared base pictures stay
    // intact for the next case. The lambdas passed in must not capture anything, or they would not
    // convert to the function pointer.
    auto with = [](Bmp b, void (*f)(Bmp &)) {
        f(b);
        return b.bytes();
    };
    Bmp base = picture(8, 4, 3);
    Bmp rgb = picture(24, 4, 3);
    std::string ba = base.bytes();
    ba[1] = 'A';
    // Each cut falls inside the part it is named for: 30 lies within the info header, which ends
    // at 54; 60 is six bytes into the palette, or, in the 32-bit file, in the middle of the green
    // mask.
    std::string cut_info = base.bytes().substr(0, 30);
    std::string cut_pal = base.bytes().substr(0, 60);
    std::string cut_masks =
        with(picture(32, 2, 2), [](Bmp &b) { b.compression = 3; })
            .substr(0, 60);

    // The error number is checked besides the failure, so that a file refused for some other
    // reason does not pass. Where a picture cannot be built for the damaged size, the entry clears
    // px or sets rle to a dummy byte.
    struct Case {
        const char *name;
        std::string bmp;
        int errnum;
    } cases[] = {
        {"BA signature", ba, 1054},
        {"header of 108 bytes", with(base, [](Bmp &b) { b.infosize = 108; }),
         2444},
        {"header of 124 bytes", with(base, [](Bmp &b) { b.infosize = 124; }),
         2444},
        {"cut file header", base.bytes().substr(0, 10), 2400},
        {"cut info header", cut_info, 2400},
        {"cut palette", cut_pal, 2400},
        {"cut masks", cut_masks, 2400},
        {"width 0", with(base, [](Bmp &b) { b.width = 0; b.px.clear(); }),
         2400},
        {"negative width", with(base, [](Bmp &b) {
             b.width = -4; b.px.clear(); }), 2400},
        {"height 0", with(base, [](Bmp &b) { b.height = 0; }), 2400},
        {"height INT_MIN", with(rgb, [](Bmp &b) {
             b.height = INT_MIN; b.px.clear(); b.rle = "x"; }), 2400},
        {"huge width", with(rgb, [](Bmp &b) {
             // Three bytes for each of INT_MAX pixels make a row of 6442450941 bytes, more than 32
             // bits hold.
             b.width = INT_MAX; b.rle = "x"; }), 2401},
        {"huge width x height", with(rgb, [](Bmp &b) {
             // Here a row is only 300000 bytes, but 100000 of them make 30000000000, so the
             // product has to be checked as well as the row.
             b.width = 100000; b.height = -100000; b.rle = "x"; }), 2401},
        {"2 bits per pixel", with(base, [](Bmp &b) { b.bpp = 2; }), 2404},
        {"0 bits per pixel", with(rgb, [](Bmp &b) {
             b.bpp = 0; b.rle = "x"; }), 2404},
        {"RLE on 24 bit", with(rgb, [](Bmp &b) { b.compression = 1; }), 2446},
        {"bit fields on 24 bit", with(rgb, [](Bmp &b) {
             b.compression = 3; }), 2446},
        {"bit fields on a palette", with(base, [](Bmp &b) {
             b.compression = 3; }), 2446},
        {"compression 4", with(base, [](Bmp &b) { b.compression = 4; }),
         2446},
        {"RLE4 on 8 bit", with(base, [](Bmp &b) {
             b.compression = 2; b.rle = std::string(4, 0); }), 2446},
        {"257 colours", with(base, [](Bmp &b) {
             // The file really contains 257 entries, so it is the count that is refused and not a
             // lack of data.
             b.colors = 257; }), 2400},
        {"palette past the bitmap offset", with(base, [](Bmp &b) {
             // The full palette ends at 54 + 1024 = 1078, while an offset of 154 leaves room for
             // only 25 entries.
             b.offset_override = 54 + 100; }), 2400},
        {"bitmap offset past the end", with(rgb, [](Bmp &b) {
             b.offset_override = 100000; }), 2400},
        {"bitmap offset inside the headers", with(rgb, [](Bmp &b) {
             b.offset_override = 20; }), 2400},
        {"bitmap size past the end", with(picture(16, 4, 2), [](Bmp &b) {
             b.bitmapsize = 100000; }), 2400},
    };
    // The whole table runs in one document, which must remain usable after each failure and end up
    // without an image object.
    begin();
    for (const Case &c : cases) {
        int err = 0;
        EXPECT_EQ(load(c.bmp, "", &err), -1) << c.name;
        EXPECT_EQ(err, c.errnum) << c.name << ": " << PDF_get_errmsg(p);
    }
    PDF_begin_page_ext(p, 10, 10, "");
    PDF_end_page_ext(p, "");
    EXPECT_TRUE(image_dicts(finish()).empty());
}

TEST_F(BmpTest, CorruptRunLengthDataFailsAfterTheImageWasBegun)
{
    // A 4 x 3 picture, so a row may be exceeded by at most 4 pixels. A run of 9 is 5 over, and so
    // are runs of 4, 3 and 2 together, as the surplus adds up until the end of line.
    auto rle8 = [](const std::string &data) {
        Bmp b;
        b.bpp = 8;
        b.width = 4;
        b.height = 3;
        b.compression = 1;
        b.rle = data;
        return b.bytes();
    };
    // The absolute run is joined from separate strings because the letters a to f are hex digits,
    // which a preceding \x09 in the same literal would swallow. The delta case stops at column 2 +
    // 1 = 3 of 4.
    struct Case {
        const char *name;
        std::string bmp;
    } cases[] = {
        /* more than a row's width beyond the row */
        {"run past the row", rle8(std::string("\x09\x01\x00\x00", 4))},
        {"runs past the row", rle8(std::string("\x04\x01\x03\x01\x02\x01"
                                               "\x00\x00", 8))},
        {"absolute run past the row", rle8(std::string("\x00\x09", 2) +
                                           "abcdefghi" + std::string(1, 0))},
        {"absolute run past the data", rle8(std::string("\x00\x04\x01", 3))},
        {"delta that misses the row's end",
         rle8(std::string("\x02\x01\x00\x02\x01\x01", 6))},
        {"a count byte at the end", rle8(std::string("\x02\x01\x03", 3))},
    };
    begin();
    for (const Case &c : cases) {
        int err = 0;
        EXPECT_EQ(load(c.bmp, "", &err), -1) << c.name;
        EXPECT_EQ(err, 2400) << c.name << ": " << PDF_get_errmsg(p);
    }
    PDF_begin_page_ext(p, 10, 10, "");
    PDF_end_page_ext(p, "");
    /* each XObject stays, truncated */
    EXPECT_EQ(image_dicts(finish()).size(), sizeof cases / sizeof cases[0]);
}

TEST_F(BmpTest, UncompressedFileShorterThanItsRowsFails)
{
    /* the file less its last n bytes; the header leaves the bitmap's
     * size open */
    auto cut = [](Bmp b, size_t n) {
        // With the real size in the header the shortened file would already be refused for that
        // field; 0 makes the loader compare the rows it needs with the bytes that are there.
        b.bitmapsize = 0;
        std::string s = b.bytes();
        s.resize(s.size() - n);
        return s;
    };
    /* 118 bytes that declare 10000 x 10000 pixels of 32 bits */
    Bmp huge;
    huge.bpp = 32;
    huge.width = 10000;
    huge.height = 10000;
    // 54 bytes of headers and these 64 make the 118, against 400000000 bytes that the declared
    // size needs. Setting rle also avoids building 100 million pixels here.
    huge.rle = std::string(64, 'x');    /* the bitmap as it stands */
    std::string tiny = huge.bytes();
    ASSERT_EQ(tiny.size(), 118u);
    struct Case {
        const char *name;
        std::string bmp;
    } cases[] = {
        {"24 bit, 20 bytes short", cut(picture(24, 4, -3), 20)},
        {"24 bit, a pixel short", cut(picture(24, 5, 3), 4)},
        {"1 bit, a row short", cut(picture(1, 13, 5), 4)},
        {"8 bit, no pixels", cut(picture(8, 6, 2), 16)},
        {"16 bit, a pixel short", cut(picture(16, 7, 4), 4)},
        {"32 bit bit fields, a row short",
         cut([] { Bmp b = picture(32, 3, 3); b.compression = 3;
                  b.masks[0] = 0xFF0000; b.masks[1] = 0xFF00;
                  b.masks[2] = 0xFF; return b; }(), 12)},
        {"118 bytes for 10000 x 10000", tiny},
    };
    begin();
    for (const Case &c : cases) {
        int err = 0;
        EXPECT_EQ(load(c.bmp, "", &err), -1) << c.name;
        EXPECT_EQ(err, 2400) << c.name << ": " << PDF_get_errmsg(p);
    }
    /* the last row may lack its padding */
    Bmp b24 = picture(24, 5, 3), b16 = picture(16, 7, 4);
    // A row of five 24-bit pixels is 15 bytes and one of padding, a row of seven 16-bit pixels 14
    // and two, so these cuts remove padding only. The cases above cut 4 bytes from the same
    // pictures and thereby lose a pixel.
    int a = load(cut(b24, 1));
    int b = load(cut(b16, 2));
    ASSERT_GE(a, 0) << PDF_get_errmsg(p);
    ASSERT_GE(b, 0) << PDF_get_errmsg(p);
    page(a);
    page(b);
    std::string pdf = finish();
    // Only the two good files appear: unlike corrupt run-length data, a short uncompressed bitmap
    // is refused before its image object is begun.
    EXPECT_EQ(image_dicts(pdf).size(), 2u);
    expect_picture(render(1), b24, "24 bit");
    expect_picture(render(2), b16, "16 bit");
}

TEST_F(BmpTest, OverlongData)
{
    /* data beyond the rows the header announces is not written, nor are
     * runs of zero rows past them */
    Bmp b = picture(24, 4, -3);
    Bmp many;
    many.bpp = 8;
    many.width = 8;
    many.height = -2;
    many.compression = 1;
    // Each group is a delta of 8 columns and 255 rows, so the hundred of them ask for more than
    // 25000 rows where the header declares two.
    for (int i = 0; i < 100; i++)
        many.rle += std::string("\x00\x02\x08\xFF", 4);
    begin();
    int a = load(b.bytes() + std::string(100, 'x'));
    int m = load(many.bytes());
    ASSERT_GE(a, 0) << PDF_get_errmsg(p);
    ASSERT_GE(m, 0) << PDF_get_errmsg(p);
    page(a);
    std::string pdf = finish();
    std::vector<std::string> d = image_dicts(pdf);
    ASSERT_EQ(d.size(), 2u);
    auto length = [&](const std::string &dict) {
        // Skips the dictionary and the 7 characters of the stream keyword with its newline; the 1
        // taken off below is the newline before endstream.
        size_t s = pdf.find(dict) + dict.size() + 7;
        return pdf.find("endstream", s) - s - 1;
    };
    // Four 24-bit pixels make exactly 12 bytes, so three rows are 36 and none of the 100 added
    // bytes may be counted. The run-length image must have its two rows of 8 and no more.
    EXPECT_EQ(length(d[0]), 3 * 12u);
    EXPECT_EQ(length(d[1]), 2 * 8u);
}

} // namespace
