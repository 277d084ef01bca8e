/* CCITT and raw image data: Group 4 data made with libtiff passed through
 * (with its bits reversed on request) and rendered back, the decode
 * parameters, raw samples and their size check, inline raw images, external
 * references, data read in pieces from disk, and empty or oversized
 * inputs.  Every document passes qpdf --check. */
#include <tiffio.h>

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

/* a 1-bit picture, one byte per pixel (1 black), top row first */
Bytes picture(int w, int h)
{
    // The first term draws runs of 3 columns that shift every two rows, the second a slanted bar
    // over columns 2y+1 to 2y+3. In row 5 the bar covers columns 11 to 13, so a swapped or shifted
    // row changes the picture.
    Bytes px;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            px.push_back((unsigned char) (((x / 3 + y / 2) % 3 == 0) ||
                                          (x > 2 * y && x < 2 * y + 4)));
    return px;
}

/* Group 4 data of the picture, as libtiff encodes it (one strip) */
std::string g4(const std::string &tmpname, const Bytes &px, int w, int h)
{
    // Encoding goes through a temporary TIFF: the rows are written, the file is closed to flush
    // the strip and the directory, and the strip is then read back raw, without decoding, which
    // gives the bare Group 4 bytes. On success the file is removed.
    TIFF *t = TIFFOpen(tmpname.c_str(), "w");
    // ASSERT_NE would need a function returning void, so the null is reported here and tested
    // again by hand; the caller sees an empty string.
    EXPECT_NE(t, nullptr);
    if (t == NULL)
        return "";
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, (uint32_t) w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, (uint32_t) h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    // Under this setting a 1 bit means black, the same sense as in px, so no inversion is needed
    // when the rows are packed.
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // All h rows go in one strip, so strip 0 read back below is the whole picture.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, (uint32_t) h);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<unsigned char> row((size_t) (w + 7) / 8);
    for (int y = 0; y < h; y++) {
        std::fill(row.begin(), row.end(), 0);
        // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. Bits are
        // ORed in, which is why the shared row buffer is cleared first.
        for (int x = 0; x < w; x++)
            if (px[(size_t) y * w + x])
                row[(size_t) x / 8] |= (unsigned char) (0x80 >> (x % 8));
        TIFFWriteScanline(t, row.data(), (uint32_t) y, 0);
    }
    TIFFClose(t);

    t = TIFFOpen(tmpname.c_str(), "r");
    EXPECT_NE(t, nullptr);
    if (t == NULL)
        return "";
    tmsize_t size = TIFFRawStripSize(t, 0);
    std::string data((size_t) size, '\0');
    TIFFReadRawStrip(t, 0, &data[0], size);
    TIFFClose(t);
    std::remove(tmpname.c_str());
    return data;
}

std::string reversed_bits(std::string s)
{
    // Bit b moves to bit 7 - b, so 0x01 becomes 0x80 and 0x0F becomes 0xF0. The string is a copy
    // of the caller's, and a second call on the result restores the input.
    for (char &c : s) {
        unsigned v = (unsigned char) c, r = 0;
        for (int b = 0; b < 8; b++)
            if (v & (1u << b))
                r |= 0x80u >> b;
        c = (char) r;
    }
    return s;
}

const int kScale = 8;

class Ccitt : public ImageFileTest {
protected:
    Ccitt() : ImageFileTest("ccitt", "dat", kScale) {}

    int load(const char *type, const std::string &name,
             const std::string &opts, int *errnum = NULL)
    {
        return load_file(type, name, opts, errnum);
    }
};

void expect_picture(const std::string &ppm, const Bytes &px, int w, int h,
                    const std::string &what)
{
    ASSERT_FALSE(ppm.empty()) << what;
    int bad = 0;
    for (int y = 0; y < h && bad < 5; y++)
        for (int x = 0; x < w && bad < 5; x++) {
            int rgb[3];
            // Each sample covers kScale by kScale rendered pixels; one at its centre is read, away
            // from the smoothed edges. Sample (2, 1) is read at (20, 12).
            pixel(ppm, x * kScale + kScale / 2, y * kScale + kScale / 2,
                  rgb);
            /* the renderer smooths 1-bit images: black or white is the
             * side of the middle a sample is on */
            int want = px[(size_t) y * w + x] ? 0 : 255;
            // Red alone is compared, as the picture has no colours: 127 still counts as black and
            // 128 as white.
            if ((rgb[0] < 128) != (want == 0)) {
                ADD_FAILURE() << what << " at " << x << "," << y << ": "
                              << rgb[0] << " instead of " << want;
                bad++;
            }
        }
}

/* ---- CCITT ----------------------------------------------------------- */

TEST_F(Ccitt, GroupFourDataPassesThroughAndRendersBack)
{
    Bytes px = picture(100, 20);
    std::string data = g4(dir.file("a.tif"), px, 100, 20);
    // 1728 is the default of Columns in the CCITT filter, so this picture shows that the entry is
    // then left out of the dictionary.
    std::string wide = g4(dir.file("b.tif"), picture(1728, 4), 1728, 4);
    ASSERT_FALSE(data.empty());
    begin();
    int a = load("ccitt", pvf(data), "width 100 height 20 K -1");
    int b = load("ccitt", pvf(reversed_bits(data)),
                 "width 100 height 20 K -1 bitreverse");
    int c = load("ccitt", pvf(wide), "width 1728 height 4 K -1");
    int d = load("ccitt", pvf(data), "width 100 height 20 K -1 invert");
    ASSERT_GE(a, 0) << PDF_get_errmsg(p);
    ASSERT_GE(b, 0) << PDF_get_errmsg(p);
    ASSERT_GE(c, 0) << PDF_get_errmsg(p);
    ASSERT_GE(d, 0) << PDF_get_errmsg(p);
    // c gets no page, but it is still written: four images are expected for three pages. Pages 1
    // to 3 therefore show a, b and d.
    page(a);
    page(b);
    page(d);
    std::string pdf = finish();

    std::vector<XImage> x = ximages(pdf);
    ASSERT_EQ(x.size(), 4u);
    EXPECT_TRUE(contains(x[0].dict, "/BitsPerComponent 1\n"
                                    "/ColorSpace/DeviceGray\n"
                                    "/Filter/CCITTFaxDecode\n"
                                    "/DecodeParms<</K -1/Columns 100/Rows 20"
                                    ">>\n"))
        << x[0].dict;
    EXPECT_TRUE(contains(x[2].dict, "/DecodeParms<</K -1/Rows 4>>\n"))
        << x[2].dict;
    EXPECT_TRUE(contains(x[3].dict, "/Decode[1 0]\n")) << x[3].dict;
    /* passed through unchanged; the reversed copy is turned back */
    EXPECT_EQ(x[0].data, data);
    EXPECT_EQ(x[1].data, data);

    expect_picture(render(1), px, 100, 20, "G4");
    expect_picture(render(2), px, 100, 20, "G4 bit-reversed");
    Bytes inv = px;
    for (unsigned char &v : inv)
        v = !v;
    expect_picture(render(3), inv, 100, 20, "G4 inverted");
}

TEST_F(Ccitt, BitReverseLeavesTheClientsFileAlone)
{
    std::string data = "\x01\x02\x80\xF0\x0F\x55";
    begin();
    std::string name = pvf(data);
    // Loading one virtual file twice exposes a reversal done in place: the second load would then
    // turn the bits back and differ from the first.
    int a = load("ccitt", name, "width 8 height 6 bitreverse");
    int b = load("ccitt", name, "width 8 height 6 bitreverse");
    ASSERT_GE(a, 0) << PDF_get_errmsg(p);
    ASSERT_GE(b, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(files.back(), data);
    page(a);
    std::vector<XImage> x = ximages(finish());
    ASSERT_EQ(x.size(), 2u);
    // Each byte is mirrored on its own and keeps its place: 0x02 gives 0x40 and 0x55 gives 0xAA.
    EXPECT_EQ(x[0].data, "\x80\x40\x01\x0F\xF0\xAA");
    EXPECT_EQ(x[1].data, x[0].data);
    EXPECT_EQ(files.back(), data);
}

/* ---- raw samples -------------------------------------------------------- */

TEST_F(Ccitt, RawSizeMustMatchTheOptions)
{
    // The size wanted is height times the row length rounded up to bytes. 3 x 3 x 8 bits are 9
    // bytes, 18 for two rows; 10 x 1 x 1 bits round up to 2 bytes, 4 for two rows; 5 x 4 x 16 bits
    // are 40 bytes, 120 for three. The last case would need 80,000,000,000 bytes, beyond 32 bits,
    // and is refused with 2401 instead of the mismatch 2440.
    struct Case {
        const char *opts;
        size_t size;
        int errnum;
    } cases[] = {
        {"width 3 height 2 components 3 bpc 8", 18, 0},
        {"width 3 height 2 components 3 bpc 8", 17, 2440},
        {"width 3 height 2 components 3 bpc 8", 19, 2440},
        {"width 10 height 2 components 1 bpc 1", 4, 0},
        {"width 10 height 2 components 1 bpc 1", 3, 2440},
        {"width 5 height 3 components 4 bpc 16", 120, 0},
        {"width 100000 height 100000 components 4 bpc 16", 8, 2401},
    };
    begin();
    for (const Case &c : cases) {
        std::string data(c.size, '\x5A');
        std::string name = pvf(data);
        int err = 0;
        int im = load("raw", name, c.opts, &err);
        EXPECT_EQ(err, c.errnum) << c.opts << " " << c.size << ": "
                                 << PDF_get_errmsg(p);
        if (c.errnum == 2440) {
            EXPECT_EQ(std::string(PDF_get_errmsg(p)),
                      "Size (" + std::to_string(c.size) +
                          " bytes) of raw image file '" + name +
                          "' doesn't match specified options");
        }
        if (c.errnum == 0) {
            EXPECT_GE(im, 0);
        }
    }
    PDF_begin_page_ext(p, 10, 10, "");
    PDF_end_page_ext(p, "");
    std::vector<XImage> x = ximages(finish());
    ASSERT_EQ(x.size(), 3u);
    EXPECT_TRUE(contains(x[0].dict, "/Width 3\n/Height 2\n"
                                    "/BitsPerComponent 8\n"
                                    "/ColorSpace/DeviceRGB\n/Length"))
        << x[0].dict;
    EXPECT_EQ(x[0].data, std::string(18, '\x5A'));
    EXPECT_TRUE(contains(x[2].dict, "/ColorSpace/DeviceCMYK")) << x[2].dict;
}

TEST_F(Ccitt, InlineRawImageText)
{
    std::string data;
    // The 100 bytes for 10 x 10 samples include a zero (i = 0), a newline (i = 38, 266 - 256) and
    // a carriage return (i = 75, 525 - 512), bytes that text handling would spoil.
    for (int i = 0; i < 100; i++)
        data += (char) (i * 7);
    begin();
    std::string name = pvf(data);
    // With inline the image goes into the page's contents during the load itself, so the page must
    // be open by then, and no fit call follows.
    PDF_begin_page_ext(p, 20, 20, "");
    int im = load("raw", name,
                  "width 10 height 10 components 1 bpc 8 inline");
    EXPECT_GE(im, 0) << PDF_get_errmsg(p);
    PDF_end_page_ext(p, "");
    std::string pdf = finish();
    EXPECT_TRUE(contains(pdf, "q\n10 0 0 10 0 0 cm\nBI/W 10/H 10/BPC 8/CS/G"
                              " ID\n" + data + "\nEI\nQ\n"));
    EXPECT_TRUE(ximages(pdf).empty());
}

TEST_F(Ccitt, ExternalReferencesAreNotRead)
{
    begin();
    // The loads succeed without the named files being opened; the name goes into the image
    // dictionary, with a length of 0.
    int r = load("raw", "far/away.raw",
                 "width 3 height 2 components 3 bpc 8 reftype=fileref");
    int c = load("ccitt", "fax.g4",
                 "width 100 height 20 K -1 reftype=fileref");
    ASSERT_GE(r, 0) << PDF_get_errmsg(p);
    ASSERT_GE(c, 0) << PDF_get_errmsg(p);
    page(r);
    std::vector<XImage> x = ximages(finish());
    ASSERT_EQ(x.size(), 2u);
    EXPECT_TRUE(contains(x[0].dict, "/F(far/away.raw)/Length 0>>\n"))
        << x[0].dict;
    EXPECT_TRUE(contains(x[1].dict, "/FFilter[/CCITTFaxDecode]\n"
                                    "/FDecodeParms[<</Columns 100/Rows 20"
                                    "/K -1>>]\n/F(fax.g4)/Length 0"))
        << x[1].dict;
    EXPECT_TRUE(x[0].data.empty());
}

TEST_F(Ccitt, LargeDiskFilesAreCopiedInPieces)
{
    std::string data;
    // This makes 270,000 bytes. The values repeat after 2048 bytes, since 131 is odd and i * 131
    // counts modulo 2048 here, so a piece that is lost or read twice changes the contents or the
    // length.
    for (int i = 0; i < 300 * 300 * 3; i++)
        data += (char) ((i * 131) >> 3);
    std::string raw = dir.file("big.raw"), fax = dir.file("big.g4");
    for (const std::string &n : {raw, fax}) {
        FILE *f = std::fopen(n.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    begin();
    int a = load("raw", raw, "width 300 height 300 components 3 bpc 8");
    int b = load("ccitt", fax, "width 300 height 900 bitreverse");
    ASSERT_GE(a, 0) << PDF_get_errmsg(p);
    ASSERT_GE(b, 0) << PDF_get_errmsg(p);
    page(a);
    std::vector<XImage> x = ximages(finish());
    ASSERT_EQ(x.size(), 2u);
    EXPECT_TRUE(x[0].data == data);
    EXPECT_TRUE(x[1].data == reversed_bits(data));
}

TEST_F(Ccitt, EmptyFilesFailBeforeTheImage)
{
    std::string empty = dir.file("empty.dat");
    std::fclose(std::fopen(empty.c_str(), "wb"));
    begin();
    struct Case {
        const char *type;
        std::string name;
        const char *opts;
    } cases[] = {
        {"ccitt", empty, "width 8 height 8"},
        {"ccitt", empty, "width 8 height 8 bitreverse"},
        {"raw", empty, "width 8 height 8 components 1 bpc 8"},
    };
    for (const Case &c : cases) {
        int err = 0;
        EXPECT_EQ(load(c.type, c.name, c.opts, &err), -1) << c.name;
        // The read failure 1056 comes before the raw size check, which would give 2440: 64 bytes
        // are wanted and none are there.
        EXPECT_EQ(err, 1056) << c.type << " " << c.opts << ": "
                             << PDF_get_errmsg(p);
    }
    PDF_begin_page_ext(p, 10, 10, "");
    PDF_end_page_ext(p, "");
    EXPECT_TRUE(ximages(finish()).empty());
}

} // namespace
