/* TIFF images: which compressions pass through with which filter and
 * decode parameters and which are decoded, strips, pages, resolution,
 * orientation, 16-bit samples, palettes, refused and damaged files.  Inputs
 * are written here with libtiff (some then patched by hand).  What
 * pdfimages -png extracts is compared with the source decoded by libtiff;
 * every document passes qpdf --check. */
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <png.h>
#include <tiffio.h>

#include <gtest/gtest.h>

#include "image_fixture.h"
#include "png_decode.h"

#include "folvex.h"

namespace {

/* ---- writing TIFF files with libtiff ---------------------------------------- */

struct Tif {
    // The defaults give a 16 x 8 gray picture of one 8-bit sample per pixel, uncompressed and in
    // one strip. Each test changes the fields it is about. For predictor, orientation, extra,
    // fillorder and xres, zero means that write_tiff leaves the tag out of the file.
    int w = 16, h = 8;
    int spp = 1, bps = 8;
    int photometric = PHOTOMETRIC_MINISBLACK;
    int compression = COMPRESSION_NONE;
    int rps = 0;                    /* 0: one strip */
    int predictor = 0;
    int orientation = 0;
    int extra = 0;                  /* extra samples (alpha) */
    // Minus one means no tag here, because 0 is itself a meaningful value: Group 3 data coded in
    // one dimension.
    int t4options = -1;
    int fillorder = 0;
    // Byte order belongs to the whole file, so write_tiff looks at this field of the first page
    // and ignores it on later ones.
    bool bigendian = false;
    double xres = 0, yres = 0;
    int unit = RESUNIT_INCH;
    // The order is all reds, then all greens, then all blues, not triples; 4-bit samples need 48
    // entries. Empty means no colour map.
    std::vector<uint16_t> cmap;     /* 3 x 2^bps entries */
    // Samples of 16 bits stand in the byte order of the machine, as libtiff expects them from its
    // caller; libtiff swaps them while writing a file of the other order.
    std::vector<unsigned char> px;  /* rows as the scan lines hold them */
};

size_t scanline(const Tif &t)
{
    // Rows are padded to whole bytes: 100 pixels of one bit give (100 + 7) / 8 = 13 bytes, the
    // last with four unused bits.
    return ((size_t) t.w * t.spp * t.bps + 7) / 8;
}

/* samples with structure; for 16 bits the two bytes of a sample differ */
Tif picture(int w, int h, int spp, int bps, int photometric)
{
    // The size, samples and bits have to be set before the buffer is sized, since scanline()
    // computes the row length from them. The bytes depend on nothing but their index, so two
    // pictures of the same layout are identical and a test that must tell them apart has to change
    // px itself.
    Tif t;
    t.w = w;
    t.h = h;
    t.spp = spp;
    t.bps = bps;
    t.photometric = photometric;
    t.px.resize(scanline(t) * (size_t) h);
    for (size_t i = 0; i < t.px.size(); i++)
        t.px[i] = (unsigned char) ((i * 29 + (i / 5) * 13 + 7) & 0xFF);
    // The general pattern is overwritten for 1 and 4 bits. Every third byte of a row is 0xFF and
    // the rest 0x0F, and the pattern moves by one byte after three rows, so that rows differ down
    // the image while runs stay long.
    if (bps == 1 || bps == 4)
        for (int y = 0; y < h; y++)   /* long runs compress */
            for (size_t x = 0; x < scanline(t); x++)
                t.px[(size_t) y * scanline(t) + x] =
                    (x + (size_t) y / 3) % 3 == 0 ? 0xFF : 0x0F;
    return t;
}

void silence(const char *, const char *, va_list) {}

/* writes pages into a file; false when libtiff refuses */
bool write_tiff(const std::string &path, const std::vector<Tif> &pages)
{
    // The handler is global to libtiff and is not put back here, so warnings stay silent for later
    // calls in the process as well.
    TIFFSetWarningHandler(silence);
    // In libtiff's mode string the second letter is the byte order, not binary mode: "wb" writes
    // big-endian and "wl" little-endian. patch_tag depends on the "wl" form. The list of pages
    // must not be empty, as its first element is read here.
    TIFF *tif = TIFFOpen(path.c_str(), pages[0].bigendian ? "wb" : "wl");
    if (tif == NULL)
        return false;
    for (const Tif &t : pages) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, (uint32_t) t.w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, (uint32_t) t.h);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, (uint16_t) t.spp);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, (uint16_t) t.bps);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, (uint16_t) t.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The compression goes in ahead of the predictor, the Group 3 options and the JPEG
        // quality: libtiff knows those tags only once the codec they belong to has been chosen.
        TIFFSetField(tif, TIFFTAG_COMPRESSION, (uint16_t) t.compression);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                     (uint32_t) (t.rps ? t.rps : t.h));
        if (t.predictor)
            TIFFSetField(tif, TIFFTAG_PREDICTOR, (uint16_t) t.predictor);
        if (t.orientation)
            TIFFSetField(tif, TIFFTAG_ORIENTATION, (uint16_t) t.orientation);
        if (t.fillorder)
            TIFFSetField(tif, TIFFTAG_FILLORDER, (uint16_t) t.fillorder);
        if (t.t4options >= 0)
            TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, (uint32_t) t.t4options);
        // The samples per pixel already count the alpha channel, so RGB with alpha is spp 4 and
        // extra 1. This tag merely says what the last sample means.
        if (t.extra) {
            uint16_t types[1] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, (uint16_t) 1, types);
        }
        if (t.xres > 0) {
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, (float) t.xres);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, (float) t.yres);
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, (uint16_t) t.unit);
        }
        if (!t.cmap.empty()) {
            // libtiff takes the colour map as three separate arrays, so the one vector is cut into
            // thirds: 48 entries give n = 16, with green starting at 16 and blue at 32. It derives
            // the length of each array from the bits per sample, which must therefore be set by
            // now.
            size_t n = t.cmap.size() / 3;
            TIFFSetField(tif, TIFFTAG_COLORMAP, t.cmap.data(),
                         t.cmap.data() + n, t.cmap.data() + 2 * n);
        }
        if (t.compression == COMPRESSION_JPEG)
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
        // Each row is copied before it is written, because libtiff may change the buffer it is
        // given, by swapping bytes or by taking differences for a predictor. The tests compare
        // t.px with the PDF afterwards and need it unchanged.
        std::vector<unsigned char> row(scanline(t));
        for (int y = 0; y < t.h; y++) {
            std::memcpy(row.data(), t.px.data() + (size_t) y * scanline(t),
                        row.size());
            if (TIFFWriteScanline(tif, row.data(), (uint32_t) y, 0) < 0) {
                TIFFClose(tif);
                return false;
            }
        }
        // This closes the current directory and starts an empty one, so tags of one page do not
        // carry over and every page sets its own in full.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return true;
}

/* the source as libtiff converts it: RGBA words, top row first */
std::vector<uint32_t> rgba(const std::string &path)
{
    // An empty result stands for any failure to open or convert, and same_pixels treats an empty
    // raster as a mismatch, so an unreadable source cannot pass for a match. The first directory
    // alone is converted.
    std::vector<uint32_t> out;
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    if (tif == NULL)
        return out;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    out.resize((size_t) w * h);
    // The orientation argument asks for the top row first, where the plain TIFFReadRGBAImage
    // starts at the bottom. The final 1 stops at the first read error, and the raster is then
    // dropped so that no half-filled one is compared.
    if (!TIFFReadRGBAImageOriented(tif, w, h, out.data(), ORIENTATION_TOPLEFT,
                                   1))
        out.clear();
    TIFFClose(tif);
    return out;
}

/* a PNG of pdfimages as 8-bit RGB */
using Rgb = DecodedPng;

Rgb png_rgb(const std::string &file)
{
    return decode_png(file, PngAs::rgb8);
}

/* the RGB of an RGBA raster equals the image, to within tol per sample */
::testing::AssertionResult same_pixels(const std::vector<uint32_t> &want,
                                       const Rgb &have, int tol = 0)
{
    // The raster carries no width of its own, so the pixel counts are compared. The check also
    // keeps the loop below within the bounds of both arrays.
    if (want.empty() || want.size() != (size_t) have.w * have.h)
        return ::testing::AssertionFailure()
               << "sizes differ: " << want.size() << " and " << have.w
               << " x " << have.h;
    for (size_t i = 0; i < want.size(); i++) {
        // Each raster word packs four samples, and libtiff's macros take them out regardless of
        // the machine's byte order. Alpha is left out of the comparison, as the PNG side has three
        // samples per pixel.
        int w[3] = {(int) TIFFGetR(want[i]), (int) TIFFGetG(want[i]),
                    (int) TIFFGetB(want[i])};
        for (int c = 0; c < 3; c++)
            if (std::abs(w[c] - have.px[3 * i + c]) > tol)
                return ::testing::AssertionFailure()
                       << "pixel " << i << " channel " << c << ": " << w[c]
                       << " and " << (int) have.px[3 * i + c];
    }
    return ::testing::AssertionSuccess();
}

/* ---- patching the entries of a little-endian TIFF's first directory ------ */

unsigned get16(const std::string &d, size_t at)
{
    // The casts matter where char is signed: without them a byte such as 0x87 would be extended
    // with ones and spoil the upper bits. The bytes 2C 01 give 0x012C, or 300. The caller makes
    // sure that both bytes lie inside the string.
    return (unsigned char) d[at] | ((unsigned char) d[at + 1] << 8);
}

uint32_t get32(const std::string &d, size_t at)
{
    return get16(d, at) | ((uint32_t) get16(d, at + 2) << 16);
}

void put32(std::string &d, size_t at, uint32_t v)
{
    // Four bytes are overwritten in place, lowest first; the string never grows, so offsets stored
    // elsewhere in the file stay valid.
    for (int i = 0; i < 4; i++)
        d[at + i] = (char) ((v >> (8 * i)) & 0xFF);
}

/* sets the value of a one-value SHORT or LONG entry (a SHORT too small
 * for it becomes a LONG) */
bool patch_tag(std::string &d, unsigned tag, uint32_t value)
{
    // Bytes 4 to 7 of the header hold the offset of the first directory. That starts with a
    // two-byte count, followed by entries of twelve bytes: tag at 0, type at 2, number of values
    // at 4 and the value itself at 8. The second entry is thus at ifd + 14.
    size_t ifd = get32(d, 4);
    unsigned n = get16(d, ifd);
    for (unsigned i = 0; i < n; i++) {
        size_t e = ifd + 2 + 12 * i;
        if (get16(d, e) != tag)
            continue;
        // Type 3 is SHORT and 4 is LONG. A small width is stored as a SHORT, so patching it to
        // 0x7FFFFFFF has to change the type too. Writing the low byte of the type is enough, since
        // its high byte is already zero.
        if (get16(d, e + 2) == 3 && value > 0xFFFF) {
            d[e + 2] = 4;           /* a LONG holds it */
            put32(d, e + 8, value);
        } else if (get16(d, e + 2) == 3) {
            // A SHORT sits in the first two bytes of the four-byte value field. 34661 is 0x8765
            // and is stored as 65 87, while the two bytes after it are left alone.
            d[e + 8] = (char) (value & 0xFF);
            d[e + 9] = (char) ((value >> 8) & 0xFF);
        } else {
            put32(d, e + 8, value);
        }
        return true;
    }
    // The tag is not in the directory and the data is unchanged. Callers assert on the result,
    // since a test on an unpatched file would prove nothing.
    return false;
}

/* ---- the fixture ------------------------------------------------------------ */

class TiffTest : public DiskImageTest {
protected:
    TiffTest() : DiskImageTest("tiff", ".tif") {}

    /* uncompressed output: the streams show what the reader delivered */
    void begin(const std::string &optlist = "")
    {
        // An ASSERT inside a helper leaves the helper alone, not the test that called it; the
        // failure is recorded and the test runs on.
        ASSERT_EQ(PDF_begin_document(p, file.c_str(), 0, optlist.c_str()), 1)
            << PDF_get_errmsg(p);
        PDF_set_value(p, "compress", 0);
    }

    std::string name() { return input_name(); }

    /* a file of pages */
    std::string tiff(const std::vector<Tif> &pages)
    {
        // EXPECT is used because ASSERT needs a function that returns void. After a failed write
        // the name is still returned, and the load that follows then fails too.
        std::string n = name();
        EXPECT_TRUE(write_tiff(n, pages));
        return n;
    }

    /* a file of given bytes */
    std::string raw(const std::string &bytes) { return input(bytes); }

    int load(const std::string &path, const std::string &optlist = "",
             const char *type = "tiff")
    {
        return load_path(path, optlist, type);
    }

    /* one page placing the images; the checked file's bytes */
    std::string finish(const std::vector<int> &placed)
    {
        // The document ends here, so everything to be loaded or queried with PDF_get_value has to
        // come before this call. Images left out of the list are not placed, but their XObjects
        // can still be looked for in the returned bytes; an empty list is allowed.
        place_on_one_page(p, placed);
        PDF_end_document(p, "");
        return checked();
    }

    std::vector<std::string> pdfimages_png()
    {
        return pdfimages("-png", ".png");
    }
};

/* ---- the decision table ---------------------------------------------------- */

TEST_F(TiffTest, CompressionsPassThroughOrAreDecoded)
{
    struct Case {
        const char *name;
        Tif src;
        const char *filter;         /* "" none */
        const char *parms;          /* NULL: no /DecodeParms */
        bool raw;                   /* the strip's bytes stand as stored */
    };
    // The picture is taken by value, so one base image can serve several cases without any of them
    // changing it.
    auto with = [](Tif t, int comp, int pred = 0) {
        t.compression = comp;
        t.predictor = pred;
        return t;
    };
    Tif rgb = picture(24, 10, 3, 8, PHOTOMETRIC_RGB);
    Tif gray = picture(24, 10, 1, 8, PHOTOMETRIC_MINISBLACK);
    Tif bw = picture(100, 20, 1, 1, PHOTOMETRIC_MINISBLACK);
    Tif bw0 = bw;
    // The sample bits are the same as in bw and only their meaning is reversed. libtiff codes 1
    // bits as black runs. In a min-is-black file a 1 is white, so the PDF filter must return 1 for
    // those runs and needs /BlackIs1 true; for min-is-white the filter's default already gives the
    // right colours.
    bw0.photometric = PHOTOMETRIC_MINISWHITE;
    Tif g3 = with(bw, COMPRESSION_CCITTFAX3);
    // Zero has to be set explicitly to write the tag with one-dimensional coding. The 2-D variant
    // sets one bit more and is expected to yield /K 1.
    g3.t4options = 0;
    Tif g32d = g3;
    g32d.t4options = GROUP3OPT_2DENCODING;
    Tif g4rev = with(bw, COMPRESSION_CCITTFAX4);
    // The strip is stored with the bits of each byte reversed, whereas the PDF filter reads from
    // the highest bit down. The data therefore stays fax-coded and keeps its filter, but cannot
    // equal the stored bytes, which is why raw is false for this case.
    g4rev.fillorder = FILLORDER_LSB2MSB;
    Tif jpeg = with(rgb, COMPRESSION_JPEG);
    // The size becomes 32 x 16, whole JPEG blocks in both directions. The 720 bytes of the 24 x 10
    // picture are then cut into rows of 96 bytes: they fill seven and a half rows, and resize sets
    // the rest to zero.
    jpeg.w = 32;
    jpeg.h = 16;
    jpeg.px.resize(32 * 16 * 3);
    // The parameter strings are searched for literally, so the order of the keys counts as well as
    // their values. Each source is a single strip, so that image i of the list becomes XObject i.
    std::vector<Case> cases = {
        {"none gray", gray, "", NULL, true},
        {"LZW predictor 2", with(rgb, COMPRESSION_LZW, 2), "/LZWDecode",
         "/DecodeParms<</Predictor 2/Columns 24/Colors 3>>", true},
        {"Deflate", with(gray, COMPRESSION_ADOBE_DEFLATE), "/FlateDecode",
         NULL, true},
        {"PackBits", with(rgb, COMPRESSION_PACKBITS), "/RunLengthDecode", NULL,
         true},
        {"G3", g3, "/CCITTFaxDecode",
         "/DecodeParms<</EndOfBlock false/BlackIs1 true/Columns 100/Rows 20>>",
         true},
        {"G3 2-D", g32d, "/CCITTFaxDecode",
         "/DecodeParms<</EndOfBlock false/K 1/BlackIs1 true/Columns 100"
         "/Rows 20>>",
         true},
        {"G4 min-is-black", with(bw, COMPRESSION_CCITTFAX4), "/CCITTFaxDecode",
         "/DecodeParms<</K -1/EndOfBlock false/BlackIs1 true/Columns 100"
         "/Rows 20>>",
         true},
        {"G4 min-is-white", with(bw0, COMPRESSION_CCITTFAX4),
         "/CCITTFaxDecode",
         "/DecodeParms<</K -1/EndOfBlock false/Columns 100/Rows 20>>", true},
        {"G4 bits in reverse order", g4rev, "/CCITTFaxDecode",
         "/DecodeParms<</K -1/EndOfBlock false/BlackIs1 true/Columns 100"
         "/Rows 20>>",
         false},
        {"JPEG", jpeg, "", NULL, false},
        {"LZW with passthrough off", with(rgb, COMPRESSION_LZW, 2), "", NULL,
         false},
    };
    begin();
    std::vector<int> ims;
    std::vector<std::string> paths;
    for (const Case &c : cases) {
        paths.push_back(tiff({c.src}));
        // The case name also selects the option: a name containing "off" is loaded with
        // passthrough disabled. A new case must not contain those letters by accident.
        int im = load(paths.back(), std::string(c.name).find("off") !=
                                            std::string::npos
                                        ? "passthrough false"
                                        : "");
        ASSERT_GE(im, 0) << c.name << ": " << PDF_get_errmsg(p);
        ims.push_back(im);
    }
    std::vector<XImage> xs = ximages(finish(ims));
    ASSERT_EQ(xs.size(), cases.size());
    std::vector<std::string> got = pdfimages_png();
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const Case &c = cases[i];
        const std::string &d = xs[i].dict;
        // The newline added to the expected text pins down the end of the value, so a longer
        // filter list or further parameters would not match.
        if (*c.filter)
            EXPECT_TRUE(contains(d, std::string("/Filter") + c.filter + "\n"))
                << c.name << ": " << d;
        else
            EXPECT_FALSE(contains(d, "/Filter")) << c.name << ": " << d;
        if (c.parms)
            EXPECT_TRUE(contains(d, std::string(c.parms) + "\n"))
                << c.name << ": " << d;
        else
            EXPECT_FALSE(contains(d, "/DecodeParms")) << c.name << ": " << d;
        if (c.raw) {
            /* the one strip, byte for byte */
            TIFF *tif = TIFFOpen(paths[i].c_str(), "r");
            ASSERT_NE(tif, nullptr);
            // TIFFReadRawStrip copies the stored bytes without decompressing them, so this
            // compares the coded data itself rather than what it decodes to.
            std::string strip((size_t) TIFFRawStripSize(tif, 0), 0);
            TIFFReadRawStrip(tif, 0, &strip[0], (tmsize_t) strip.size());
            TIFFClose(tif);
            EXPECT_TRUE(xs[i].data == strip) << c.name;
        }
        // The check runs for passed-through and decoded images alike. It ties the parameters to
        // the data: a wrong /BlackIs1 or predictor would show up here as wrong pixels. JPEG needs
        // no tolerance either, as the source side is also the decoded file and not the samples
        // before compression.
        EXPECT_TRUE(same_pixels(rgba(paths[i]), png_rgb(got[i])))
            << c.name;
    }
}

TEST_F(TiffTest, PredictorThreeAndTiledFilesAreDecoded)
{
    Tif rgb = picture(16, 16, 3, 8, PHOTOMETRIC_RGB);
    // The file is first written with predictor 2 so that the tag exists in the directory;
    // patch_tag can change an entry but not add one.
    rgb.compression = COMPRESSION_LZW;
    rgb.predictor = 2;
    std::string data = slurp(tiff({rgb}));
    /* a predictor no PDF filter undoes goes to libtiff, which refuses it
     * for integer samples */
    ASSERT_TRUE(patch_tag(data, 317, 3));
    std::string pred3 = raw(data);

    /* 32 x 32 RGB in tiles of 16 x 16 */
    std::string tiled = name();
    {
        // write_tiff works by scan lines, so the tiled file is built directly with the tile calls.
        TIFF *tif = TIFFOpen(tiled.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 32u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 32u);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
        std::vector<unsigned char> tile(16 * 16 * 3);
        for (uint32_t ty = 0; ty < 32; ty += 16)
            for (uint32_t tx = 0; tx < 32; tx += 16) {
                // The start value depends on the tile's position: 0, 48, 80 and 128 for the four
                // tiles. A tile put in the wrong place would therefore change the pixels and fail
                // the comparison.
                for (size_t i = 0; i < tile.size(); i++)
                    tile[i] = (unsigned char) (i * 7 + tx * 3 + ty * 5);
                TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
            }
        TIFFClose(tif);
    }
    begin();
    EXPECT_EQ(load(pred3), -1);
    EXPECT_EQ(PDF_get_errnum(p), 1056) << PDF_get_errmsg(p);
    int im = load(tiled);
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    // Four compressed tiles come out as one XObject without a filter, that is, decoded and joined
    // into a single raster.
    std::vector<XImage> xs = ximages(finish({im}));
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_FALSE(contains(xs[0].dict, "/Filter")) << xs[0].dict;
    EXPECT_TRUE(contains(xs[0].dict, "/DeviceRGB")) << xs[0].dict;
    std::vector<std::string> got = pdfimages_png();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(same_pixels(rgba(tiled), png_rgb(got[0])));
}

/* ---- strips and pages -------------------------------------------------------- */

TEST_F(TiffTest, StripsBecomeXObjectsUpTo25)
{
    // One row per strip makes the number of strips equal the height, which puts these two files on
    // either side of the limit. The third has 40 rows in strips of 16, 16 and 8.
    Tif t25 = picture(8, 25, 1, 8, PHOTOMETRIC_MINISBLACK);
    t25.rps = 1;
    Tif t26 = picture(8, 26, 1, 8, PHOTOMETRIC_MINISBLACK);
    t26.rps = 1;
    Tif t40 = picture(8, 40, 1, 8, PHOTOMETRIC_MINISBLACK);
    t40.rps = 16;
    begin();
    int a = load(tiff({t25})), b = load(tiff({t26})), c = load(tiff({t40}));
    ASSERT_GE(a, 0) << PDF_get_errmsg(p);
    ASSERT_GE(b, 0) << PDF_get_errmsg(p);
    ASSERT_GE(c, 0) << PDF_get_errmsg(p);
    /* the multi-strip images are not placed here */
    std::vector<XImage> xs = ximages(finish({b}));
    // The XObjects come in the order of loading: 25 for the first file at indexes 0 to 24, one
    // joined image at 25, and three strips at 26 to 28.
    ASSERT_EQ(xs.size(), 25u + 1 + 3);
    for (int i = 0; i < 25; i++) {
        EXPECT_TRUE(contains(xs[(size_t) i].dict, "/Height 1\n"));
        EXPECT_TRUE(xs[(size_t) i].data ==
                    std::string(t25.px.begin() + 8 * i,
                                t25.px.begin() + 8 * i + 8));
    }
    EXPECT_TRUE(contains(xs[25].dict, "/Height 26\n"));
    EXPECT_TRUE(xs[25].data == std::string(t26.px.begin(), t26.px.end()));
    EXPECT_TRUE(contains(xs[26].dict, "/Height 16\n"));
    EXPECT_TRUE(contains(xs[27].dict, "/Height 16\n"));
    EXPECT_TRUE(contains(xs[28].dict, "/Height 8\n"));
    // The last strip starts after two full ones, at row 32, and each row is 8 bytes long.
    EXPECT_TRUE(xs[28].data == std::string(t40.px.begin() + 32 * 8,
                                           t40.px.end()));
}

TEST_F(TiffTest, ManyStripsOfAHugeImageStayStrips)
{
    /* 20000 x 6000 pixels in 100 strips: too many pixels to decode into
     * one XObject */
    Tif big;
    big.w = 20000;
    big.h = 6000;
    big.bps = 1;
    big.compression = COMPRESSION_CCITTFAX4;
    big.photometric = PHOTOMETRIC_MINISWHITE;
    big.rps = 60;
    // A row takes 20000 / 8 = 2500 bytes. Zero is white in a min-is-white file, so almost the
    // whole image is one colour and the coded strips stay tiny.
    big.px.assign(scanline(big) * (size_t) big.h, 0);
    // Every fiftieth row gets four black pixels, so that the strips are not blank. The byte
    // position y % 2000 stays below the row length of 2500.
    for (int y = 0; y < big.h; y += 50)
        big.px[(size_t) y * scanline(big) + (size_t) (y % 2000)] = 0xF0;
    std::string path = tiff({big});
    begin();
    int im = load(path);
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    std::vector<XImage> xs = ximages(finish({}));
    ASSERT_EQ(xs.size(), 100u);
    // The height in both places is that of the strip, not the 6000 rows of the image: every strip
    // is fax data of its own and is decoded on its own.
    for (const XImage &x : xs) {
        EXPECT_TRUE(contains(x.dict, "/Height 60\n")) << x.dict;
        EXPECT_TRUE(contains(x.dict, "/Rows 60>>")) << x.dict;
    }
}

/* a TIFF whose one strip is old-style JPEG data: the directory is written
 * here by hand, the JPEG data follows it */
std::string ojpeg_tiff(const std::string &jpeg, int w, int h)
{
    struct Entry {
        unsigned tag, type;
        uint32_t value;
    };
    // The sum is 8 for the header, 2 for the entry count, 132 for eleven entries and 4 for the
    // offset of the next directory, 146 in all. The JPEG data is appended at exactly that place,
    // so the 11 must follow the number of entries below.
    const uint32_t data_at = 8 + 2 + 12 * 11 + 4;
    // Compression 6 in tag 259 is old-style JPEG. The strip offset (273) and the interchange
    // offset (513) name the same place, and the byte count (279) covers the whole JPEG file. Rows
    // per strip equal the height, so there is one strip.
    const Entry entries[] = {
        {256, 4, (uint32_t) w},
        {257, 4, (uint32_t) h},
        {258, 3, 8},
        {259, 3, 6},
        {262, 3, 1},
        {273, 4, data_at},
        {277, 3, 1},
        {278, 4, (uint32_t) h},
        {279, 4, (uint32_t) jpeg.size()},
        {513, 4, data_at},          /* JPEGInterchangeFormat */
        {296, 3, 2},
    };
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end. It holds the byte order, the number 42 as an asterisk and a zero, and the directory
    // offset 8.
    std::string d("II*\0\x08\0\0\0", 8);
    auto put16 = [&d](unsigned v) {
        d += (char) (v & 0xFF);
        d += (char) ((v >> 8) & 0xFF);
    };
    auto put32v = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    /* entries stand in tag order */
    std::vector<Entry> sorted(std::begin(entries), std::end(entries));
    std::sort(sorted.begin(), sorted.end(),
              [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
    put16((unsigned) sorted.size());
    for (const Entry &e : sorted) {
        put16(e.tag);
        put16(e.type);
        put32v(1);
        // A SHORT value fills the first half of the four-byte field and needs two bytes of padding
        // after it; without them the following entries would be out of step.
        if (e.type == 3) {
            put16(e.value);
            put16(0);
        } else {
            put32v(e.value);
        }
    }
    // A next-directory offset of zero marks this one as the last.
    put32v(0);
    d += jpeg;
    return d;
}

TEST_F(TiffTest, OldStyleJpegInOnePieceGoesToTheJpegReader)
{
    std::string jpeg =
        slurp(std::string(FOLVEX_TEST_DATA) + "/jpeg/gray_restart.jpg");
    ASSERT_FALSE(jpeg.empty());
    /* the frame header's size */
    size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    int h = ((unsigned char) jpeg[sof + 5] << 8) | (unsigned char) jpeg[sof + 6];
    int w = ((unsigned char) jpeg[sof + 7] << 8) | (unsigned char) jpeg[sof + 8];
    std::string path = raw(ojpeg_tiff(jpeg, w, h));
    begin();
    int im = load(path);
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(PDF_get_value(p, "imagewidth", im), w);
    std::vector<XImage> xs = ximages(finish({im}));
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_TRUE(contains(xs[0].dict, "/Filter/DCTDecode")) << xs[0].dict;
}

TEST_F(TiffTest, PagesAreDirectories)
{
    std::vector<Tif> pages;
    // The widths 10, 11 and 12 identify the pages. Page numbers in the option list start at 1, so
    // page 3 is the one 12 pixels wide.
    for (int i = 0; i < 3; i++)
        pages.push_back(picture(10 + i, 5, 1, 8, PHOTOMETRIC_MINISBLACK));
    std::string path = tiff(pages);
    begin();
    int third = load(path, "page 3");
    ASSERT_GE(third, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(PDF_get_value(p, "imagewidth", third), 12);
    EXPECT_EQ(load(path, "page 4"), -1);
    EXPECT_EQ(PDF_get_errnum(p), 2402);
    EXPECT_TRUE(contains(PDF_get_errmsg(p),
                         "Requested page 4 in TIFF image '"))
        << PDF_get_errmsg(p);
    finish({third});
}

/* The frames of a multi-page file, loaded in order, backwards and in a
 * jumble, in one document: each image holds its own frame's samples
 * (passed through for some frames, decoded for the others), whatever
 * frame was read before it, and a frame past the last is refused. */
TEST_F(TiffTest, FramesInAnyOrderGiveTheirOwnImages)
{
    for (bool bigendian : {false, true}) {
        std::vector<Tif> pages;
        for (int i = 0; i < 12; i++) {
            Tif t = picture(10 + i, 3 + i % 4, 1, 8, PHOTOMETRIC_MINISBLACK);
            // picture() fills by index alone, so the frames would otherwise begin with the same
            // bytes. Adding 17 * i gives each its own samples, and a mix-up of frames shows in the
            // data as well as in the width.
            for (size_t k = 0; k < t.px.size(); k++)
                t.px[k] = (unsigned char) (t.px[k] + 17 * i);
            t.compression = i % 3 == 2 ? COMPRESSION_PACKBITS : COMPRESSION_NONE;
            t.bigendian = bigendian;
            pages.push_back(t);
        }
        std::string path = tiff(pages);
        begin();
        std::vector<int> order;
        // Each of the twelve frames is loaded three times, 36 loads in all, so that a frame is
        // reached from an earlier one, a later one and from some distance.
        for (int i = 1; i <= 12; i++)
            order.push_back(i);
        for (int i = 12; i >= 1; i--)
            order.push_back(i);
        for (int i : {5, 9, 2, 12, 1, 7, 8, 3, 11, 4, 6, 10})
            order.push_back(i);
        std::vector<int> handles;
        for (int frame : order) {
            int im = load(path, "page " + std::to_string(frame));
            ASSERT_GE(im, 0) << frame << ": " << PDF_get_errmsg(p);
            // Page numbers start at 1 and the loop that made the frames at 0, so page n has the
            // width 10 + (n - 1).
            EXPECT_EQ(PDF_get_value(p, "imagewidth", im), 9 + frame);
            handles.push_back(im);
        }
        EXPECT_EQ(load(path, "page 13"), -1);
        EXPECT_EQ(PDF_get_errnum(p), 2402);
        std::vector<XImage> xs = ximages(finish(handles));
        ASSERT_EQ(xs.size(), order.size());
        /* stored frames hold their samples, the run-length ones their
         * strips as stored; every load of a frame gives the same image */
        std::map<int, std::string> first;
        for (size_t k = 0; k < order.size(); k++) {
            const Tif &t = pages[(size_t) order[k] - 1];
            std::string why = "frame " + std::to_string(order[k]) +
                              (bigendian ? " big-endian" : "");
            if (t.compression == COMPRESSION_NONE)
                EXPECT_EQ(xs[k].data, std::string(t.px.begin(), t.px.end()))
                    << why;
            else
                EXPECT_TRUE(contains(xs[k].dict, "/RunLengthDecode")) << why;
            // emplace stores the data at the first load of a frame and leaves it alone later,
            // returning the stored entry each time. Later loads are thus compared with the first
            // one; for the run-length frames this is the check on the data itself.
            auto seen = first.emplace(order[k], xs[k].data);
            EXPECT_EQ(xs[k].data, seen.first->second) << why;
        }
        // The second byte order gets a new PDF object, so that begin() starts from a fresh state;
        // p must stay valid for the next round.
        PDF_delete(p);
        p = PDF_new();
    }
}

/* A file rewritten between two loads is read anew: its new frames, not
 * the places of the old ones. */
TEST_F(TiffTest, FramesOfAFileChangedBetweenLoads)
{
    auto frames = [](int n, int base) {
        std::vector<Tif> pages;
        for (int i = 0; i < n; i++) {
            Tif t = picture(base + 3 * i, 4, 1, 8, PHOTOMETRIC_MINISBLACK);
            for (size_t k = 0; k < t.px.size(); k++)
                t.px[k] = (unsigned char) (t.px[k] ^ (base + i));
            pages.push_back(t);
        }
        return pages;
    };
    std::string path = name();
    // The old file has pages 10, 13 and 16 wide, the new one 7, 10, 13, 16, 19 and 22. Page 3
    // exists in both with different widths, 16 and 13, so a stale directory would be noticed.
    std::vector<Tif> before = frames(3, 10), after = frames(6, 7);
    ASSERT_TRUE(write_tiff(path, before));
    begin();
    int a = load(path, "page 3");
    ASSERT_GE(a, 0) << PDF_get_errmsg(p);
    ASSERT_TRUE(write_tiff(path, after));
    // The old file had three pages, so page 5 can be found only by reading the new directories.
    // The load of page 3 after it then goes backwards within the new file.
    int b = load(path, "page 5");
    ASSERT_GE(b, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(PDF_get_value(p, "imagewidth", b), 7 + 12);
    int c = load(path, "page 3");
    ASSERT_GE(c, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(PDF_get_value(p, "imagewidth", c), 7 + 6);
    std::vector<XImage> xs = ximages(finish({a, b, c}));
    ASSERT_EQ(xs.size(), 3u);
    // The first image keeps the samples of the old file, although that was overwritten while the
    // document was still open.
    EXPECT_EQ(xs[0].data, std::string(before[2].px.begin(), before[2].px.end()));
    EXPECT_EQ(xs[1].data, std::string(after[4].px.begin(), after[4].px.end()));
    EXPECT_EQ(xs[2].data, std::string(after[2].px.begin(), after[2].px.end()));
}

/* ---- resolution and orientation -------------------------------------------- */

TEST_F(TiffTest, ResolutionTags)
{
    struct Case {
        double x, y;
        int unit;
        double rx, ry;
    };
    // In order: 72 per centimetre times 2.54 is 182.88 dpi; 0.5 and 20000 dpi are both reported as
    // 0; a pair without a unit comes back negative, as a mere ratio of the sides; and unequal
    // values in inches are kept as they are.
    const Case cases[] = {
        {72, 72, RESUNIT_CENTIMETER, 182.88, 182.88},
        {0.5, 0.5, RESUNIT_INCH, 0, 0},
        {20000, 20000, RESUNIT_INCH, 0, 0},
        {1, 2, RESUNIT_NONE, -1, -2},
        {300, 150, RESUNIT_INCH, 300, 150},
    };
    begin();
    std::vector<int> ims;
    for (const Case &c : cases) {
        Tif t = picture(4, 4, 1, 8, PHOTOMETRIC_MINISBLACK);
        t.xres = c.x;
        t.yres = c.y;
        t.unit = c.unit;
        int im = load(tiff({t}));
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        EXPECT_NEAR(PDF_get_value(p, "resx", im), c.rx, 1e-4) << c.x;
        EXPECT_NEAR(PDF_get_value(p, "resy", im), c.ry, 1e-4) << c.y;
        ims.push_back(im);
    }
    finish(ims);
}

TEST_F(TiffTest, OrientationTagSwapsTheQueriedSize)
{
    Tif t = picture(100, 50, 1, 8, PHOTOMETRIC_MINISBLACK);
    t.orientation = ORIENTATION_RIGHTTOP;    /* 6 */
    std::string path = tiff({t});
    begin();
    // The same file is loaded with and without regard to its orientation, so any difference in the
    // queried sizes comes from the option alone.
    int im = load(path), plain = load(path, "ignoreorientation");
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    ASSERT_GE(plain, 0);
    EXPECT_EQ(PDF_get_value(p, "orientation", im), 6);
    EXPECT_EQ(PDF_get_value(p, "imagewidth", im), 50);
    EXPECT_EQ(PDF_get_value(p, "imageheight", im), 100);
    EXPECT_EQ(PDF_get_value(p, "imagewidth", plain), 100);
    EXPECT_EQ(PDF_get_value(p, "imageheight", plain), 50);
    /* the XObject holds the rows as stored */
    std::vector<XImage> xs = ximages(finish({plain}));
    // Both loads wrote an XObject although one image is placed. The first belongs to the oriented
    // load, and its rows are unturned: the turning is left to the placement.
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_TRUE(xs[0].data == std::string(t.px.begin(), t.px.end()));
}

/* ---- 16-bit samples ------------------------------------------------------------ */

TEST_F(TiffTest, SixteenBitSamples)
{
    Tif plain = picture(6, 4, 1, 16, PHOTOMETRIC_MINISBLACK);
    Tif lzw = plain;
    lzw.compression = COMPRESSION_LZW;
    Tif lzwrgb = picture(6, 4, 3, 16, PHOTOMETRIC_RGB);
    lzwrgb.compression = COMPRESSION_LZW;
    Tif packbits = plain;
    packbits.compression = COMPRESSION_PACKBITS;
    std::string pp = tiff({plain}), pl = tiff({lzw}), pr = tiff({lzwrgb});
    Tif big = plain;
    big.bigendian = true;
    std::string pb = tiff({big}), pk = tiff({packbits});

    begin("compatibility=1.5");
    int a = load(pp), b = load(pl), c = load(pr), d = load(pb), e = load(pk);
    ASSERT_GE(a, 0) << PDF_get_errmsg(p);
    ASSERT_GE(b, 0) << PDF_get_errmsg(p);
    ASSERT_GE(c, 0) << PDF_get_errmsg(p);
    ASSERT_GE(d, 0) << PDF_get_errmsg(p);
    ASSERT_GE(e, 0) << PDF_get_errmsg(p);
    std::vector<XImage> xs = ximages(finish({a, b, c, d, e}));
    ASSERT_EQ(xs.size(), 5u);

    /* uncompressed little-endian samples go through turned big-endian */
    std::string be;
    // PDF wants the high byte of a sample first. The first two bytes of the picture are 07 24, a
    // little-endian 0x2407, which must appear in the stream as 24 07.
    for (size_t i = 0; i < plain.px.size(); i += 2) {
        be += (char) plain.px[i + 1];
        be += (char) plain.px[i];
    }
    EXPECT_TRUE(contains(xs[0].dict, "/BitsPerComponent 16\n"));
    EXPECT_TRUE(xs[0].data == be);
    /* big-endian files hold the same values and stand as they are */
    EXPECT_TRUE(contains(xs[3].dict, "/BitsPerComponent 16\n"));
    EXPECT_TRUE(xs[3].data == be);

    /* compressed little-endian samples are decoded, never swapped */
    EXPECT_TRUE(xs[4].data == xs[1].data);
    for (int k : {1, 2, 4}) {
        EXPECT_FALSE(contains(xs[(size_t) k].dict, "/Filter"))
            << xs[(size_t) k].dict;
        EXPECT_TRUE(contains(xs[(size_t) k].dict, "/BitsPerComponent 8\n"));
    }
    const Tif &src = lzw;
    for (size_t i = 0; i < xs[1].data.size(); i++) {
        // Bringing 16 bits down to 8 may round instead of cutting off the low byte, hence the
        // tolerance of 1: 0x00FF is 0 when shifted, but 1 when 255 / 257 is rounded.
        unsigned v = src.px[2 * i] | (src.px[2 * i + 1] << 8);
        EXPECT_NEAR((unsigned char) xs[1].data[i], v >> 8, 1) << i;
    }
    std::vector<std::string> got = pdfimages_png();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_TRUE(same_pixels(rgba(pl), png_rgb(got[1])));
    EXPECT_TRUE(same_pixels(rgba(pr), png_rgb(got[2])));
}

TEST_F(TiffTest, SixteenBitBelowPdf15IsDecodedTo8)
{
    Tif plain = picture(6, 4, 3, 16, PHOTOMETRIC_RGB);
    std::string path = tiff({plain});
    begin("compatibility=1.4");
    int im = load(path);
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    std::vector<XImage> xs = ximages(finish({im}));
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_TRUE(contains(xs[0].dict, "/BitsPerComponent 8\n"));
    // One byte per sample remains, 72 in all, half of the 144 bytes in the file. Samples of 16
    // bits need PDF 1.5, so even this uncompressed file cannot pass through here.
    EXPECT_EQ(xs[0].data.size(), 6u * 4 * 3);
}

/* ---- palettes and extra samples ---------------------------------------------- */

TEST_F(TiffTest, PalettesAndAlpha)
{
    Tif pal8 = picture(16, 4, 1, 4, PHOTOMETRIC_PALETTE);
    Tif pal16 = pal8;
    // The three loops append red, green and blue in turn, as the colour map is ordered. pal8 holds
    // values up to 255 although the tag has 16 bits, while pal16 holds the same colours over the
    // full range: 100 becomes 25700 and 255 becomes 65535.
    for (int i = 0; i < 16; i++) {
        pal8.cmap.push_back((uint16_t) (i * 10));
        pal16.cmap.push_back((uint16_t) (i * 10 * 257));
    }
    for (int i = 0; i < 16; i++) {
        pal8.cmap.push_back((uint16_t) (255 - i));
        pal16.cmap.push_back((uint16_t) ((255 - i) * 257));
    }
    for (int i = 0; i < 16; i++) {
        pal8.cmap.push_back((uint16_t) (i * 3));
        pal16.cmap.push_back((uint16_t) (i * 3 * 257));
    }
    Tif rgba4 = picture(8, 4, 4, 8, PHOTOMETRIC_RGB);
    rgba4.extra = 1;
    // The second sample is not declared as an extra one here. The stream must still hold one byte
    // per pixel, 32 for 8 x 4, so that sample has to be dropped.
    Tif gray2 = picture(8, 4, 2, 8, PHOTOMETRIC_MINISBLACK);
    std::string p8 = tiff({pal8}), p16 = tiff({pal16}), pa = tiff({rgba4});
    std::string pg = tiff({gray2});
    begin();
    int a = load(p8), b = load(p16), c = load(pa), d = load(pg);
    ASSERT_GE(a, 0) << PDF_get_errmsg(p);
    ASSERT_GE(b, 0) << PDF_get_errmsg(p);
    ASSERT_GE(c, 0) << PDF_get_errmsg(p);
    ASSERT_GE(d, 0) << PDF_get_errmsg(p);
    std::string pdf = finish({a, b, c, d});
    std::vector<XImage> xs = ximages(pdf);
    ASSERT_EQ(xs.size(), 4u);
    /* both palettes pass through with the same colours */
    EXPECT_TRUE(xs[0].data == std::string(pal8.px.begin(), pal8.px.end()));
    EXPECT_TRUE(contains(xs[2].dict, "/DeviceRGB")) << xs[2].dict;
    EXPECT_TRUE(contains(xs[3].dict, "/DeviceGray")) << xs[3].dict;
    EXPECT_EQ(xs[3].data.size(), 8u * 4);
    std::vector<std::string> got = pdfimages_png();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(same_pixels(rgba(p8), png_rgb(got[0])));
    EXPECT_TRUE(same_pixels(rgba(p16), png_rgb(got[1]), 1));
    EXPECT_TRUE(same_pixels(rgba(pa), png_rgb(got[2])));
}

/* ---- placement ---------------------------------------------------------------- */

/* places an image with "adjustpage" on a page of its own inside a client
 * try level: 0, or the number of the error raised */
int place_alone(PDF *p, int im)
{
    // setjmp returns 0 on the direct call and nonzero when an error inside the block jumps back
    // here. It has to be called in this function itself, because jumping into a function that has
    // already returned is undefined.
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        PDF_begin_page_ext(p, 10, 10, "");
        PDF_fit_image(p, im, 0, 0, "adjustpage");
        PDF_end_page_ext(p, "");
        // Returning from inside the block skips its normal end, so the try level is closed by hand
        // first.
        pdf_exit_try(p);
        return 0;
    }
    (void) pdf_catch(p);
    return PDF_get_errnum(p);
}

/* the first page rendered at 720 dpi as gray samples, top row first, taken
 * at the centre of each point (one image pixel per point) */
std::vector<int> render_gray(const std::string &pdf, const std::string &root,
                             int *w, int *h)
{
    std::string out;
    std::vector<int> px;
    EXPECT_EQ(run("pdftoppm -r 720 -f 1 -l 1 -gray '" + pdf + "' '" + root +
                      "'",
                  &out),
              0)
        << out;
    // pdftoppm adds the page number to the root, padded to the digits of the page count, so "-1"
    // is right for documents of fewer than ten pages.
    std::string pgm = slurp(root + "-1.pgm");
    std::remove((root + "-1.pgm").c_str());
    int maxv = 0, off = 0, dw = 0, dh = 0;
    // The %n stores how many characters were read and is not counted in the result, hence the 3.
    // For "P5 80 400 255" it gives 13; one white-space byte follows, and the samples start at off
    // + 1. On an unreadable header the result is empty and w and h stay untouched.
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &dw, &dh, &maxv, &off) != 3)
        return px;
    *w = dw / 10;
    *h = dh / 10;
    // At 720 dpi a point is 10 x 10 samples, and the one at offset 5 is clear of blending at the
    // edges. In a rendering 80 samples wide, point (1, 2) is read at 25 * 80 + 15 = 2015.
    for (int y = 0; y < *h; y++)
        for (int x = 0; x < *w; x++)
            px.push_back((unsigned char) pgm[(size_t) off + 1 +
                                             (size_t) (10 * y + 5) * dw +
                                             (size_t) (10 * x + 5)]);
    return px;
}

TEST_F(TiffTest, StripsAndOrientationArePlacedUpright)
{
    Tif strips = picture(8, 40, 1, 8, PHOTOMETRIC_MINISBLACK);
    strips.rps = 16;
    Tif turned = picture(10, 6, 1, 8, PHOTOMETRIC_MINISBLACK);
    turned.orientation = ORIENTATION_RIGHTTOP;  /* 6 */
    begin();
    int a = load(tiff({strips})), b = load(tiff({turned}));
    ASSERT_GE(a, 0) << PDF_get_errmsg(p);
    ASSERT_GE(b, 0) << PDF_get_errmsg(p);
    // The strips go on page 1 and the turned image on page 2. finish() would put both on one page,
    // so the document is ended and checked by hand here.
    ASSERT_EQ(place_alone(p, a), 0) << PDF_get_errmsg(p);
    ASSERT_EQ(place_alone(p, b), 0) << PDF_get_errmsg(p);
    PDF_end_document(p, "");
    std::string out;
    EXPECT_EQ(run("qpdf --check '" + file + "'", &out), 0) << out;
    // The operators can be searched for as text because begin() turned compression off. With a
    // 16-row strip as the unit, the last strip covers 0 to 0.5. The next matrix moves up by 1 in
    // that halved scale and doubles it again, so the second strip covers 0.5 to 1.5 and the first
    // 1.5 to 2.5, which is 40 / 16.
    std::string pdf = slurp(file);

    /* the last strip first, at half the height of the others */
    EXPECT_TRUE(contains(pdf, "1 0 0 0.5 0 0 cm\n/I2 Do\n1 0 0 2 0 1 cm\n"
                              "/I1 Do\n1 0 0 1 0 1 cm\n/I0 Do\n"))
        << pdf.substr(pdf.find("/I2 Do") - 80, 200);

    int w = 0, h = 0;
    std::vector<int> got = render_gray(file, base + "_r", &w, &h);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 40);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_NEAR(got[(size_t) (y * 8 + x)],
                        strips.px[(size_t) (y * 8 + x)], 2)
                << x << "," << y;

    /* orientation 6: stored row r is the visual column from the right */
    std::string two = base + "_2.pdf";
    // render_gray draws the first page of a file, so page 2 is taken out into a file of its own.
    ASSERT_EQ(run("qpdf '" + file + "' --pages . 2 -- '" + two + "'", &out),
              0)
        << out;
    got = render_gray(two, base + "_s", &w, &h);
    ASSERT_EQ(w, 6);
    ASSERT_EQ(h, 10);
    // The stored image is 10 wide and 6 high and appears 6 wide and 10 high. The top right point
    // (5, 0) is stored sample 0, and the top left (0, 0) is row 5, column 0, sample 50. The
    // tolerance allows for rounding in the renderer.
    for (int vy = 0; vy < 10; vy++)
        for (int vx = 0; vx < 6; vx++)
            EXPECT_NEAR(got[(size_t) (vy * 6 + vx)],
                        turned.px[(size_t) ((5 - vx) * 10 + vy)], 2)
                << vx << "," << vy;
}

/* ---- masks ----------------------------------------------------------------------- */

TEST_F(TiffTest, MasksAndMaskedImages)
{
    Tif bw = picture(16, 8, 1, 1, PHOTOMETRIC_MINISBLACK);
    Tif strips = picture(16, 8, 1, 8, PHOTOMETRIC_MINISBLACK);
    // Eight rows in strips of four make two XObjects, and this is what the "masked" option refuses
    // below, while the single-strip RGB image is accepted with the same mask handle.
    strips.rps = 4;
    Tif rgb = picture(16, 8, 3, 8, PHOTOMETRIC_RGB);
    begin("compatibility=1.4");
    int mask = load(tiff({bw}), "mask");
    ASSERT_GE(mask, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(load(tiff({rgb}), "mask"), -1);
    EXPECT_EQ(PDF_get_errnum(p), 2406);
    std::string masked = "masked " + std::to_string(mask);
    EXPECT_EQ(load(tiff({strips}), masked), -1);
    EXPECT_EQ(PDF_get_errnum(p), 2488) << PDF_get_errmsg(p);
    int im = load(tiff({rgb}), masked);
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    std::vector<XImage> xs = ximages(finish({im}));
    ASSERT_EQ(xs.size(), 2u);       /* refusals write nothing */
    EXPECT_TRUE(contains(xs[0].dict, "/ImageMask true\n")) << xs[0].dict;
    EXPECT_TRUE(contains(xs.back().dict, "/Mask ")) << xs.back().dict;
}

/* ---- refusals and damaged files ------------------------------------------------ */

TEST_F(TiffTest, RefusedAndDamagedFilesFailSoftly)
{
    Tif cmyk = picture(4, 4, 4, 16, PHOTOMETRIC_SEPARATED);
    cmyk.compression = COMPRESSION_LZW;
    Tif gray = picture(20, 10, 1, 8, PHOTOMETRIC_MINISBLACK);
    // The damaged files are copies of this good one with one tag changed and the samples left as
    // they are, so each error can be traced to that tag.
    std::string good = slurp(tiff({gray}));
    std::string jbig = good, lab = good, offsets = good, wide = good;
    ASSERT_TRUE(patch_tag(jbig, 259, 34661));
    ASSERT_TRUE(patch_tag(lab, 262, 9));
    ASSERT_TRUE(patch_tag(offsets, 273, 0x7FFFFFF0));     /* beyond the file */
    ASSERT_TRUE(patch_tag(wide, 256, 0x7FFFFFFF));
    struct Case {
        const char *name;
        std::string path;
        const char *opts;
        int errnum;
    };
    // The order matters at the end: the message checked after the loop is that of the last case,
    // so "not a TIFF" has to stay last. The huge width is loaded with passthrough off to take it
    // through decoding.
    std::vector<Case> cases = {
        {"compressed 16-bit CMYK", tiff({cmyk}), "", 2490},
        {"JBIG", raw(jbig), "", 2493},
        {"ICC L*a*b*", raw(lab), "", 2483},
        {"strip beyond the file", raw(offsets), "", 2400},
        {"huge width decoded", raw(wide), "passthrough false", 2401},
        {"not a TIFF", raw("II*\x01 nothing of it"), "", 2400},
    };
    begin();
    /* libtiff's complaints go to the log, never to standard error */
    ::testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        EXPECT_EQ(load(c.path, c.opts), -1) << c.name;
        // An errnum of 0 in the table would accept any error number, but not the absence of one.
        if (c.errnum != 0)
            EXPECT_EQ(PDF_get_errnum(p), c.errnum)
                << c.name << ": " << PDF_get_errmsg(p);
        else
            EXPECT_NE(PDF_get_errnum(p), 0) << c.name;
    }
    EXPECT_TRUE(contains(std::string(PDF_get_errmsg(p)), "Corrupt TIFF"))
        << PDF_get_errmsg(p);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    /* the document goes on */
    int im = load(tiff({gray}));
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    finish({im});
}

TEST_F(TiffTest, AutoDetectionFindsTiff)
{
    begin();
    // Both byte orders are tried because the file starts with different bytes in each, "II" or
    // "MM", and the "auto" type has the content to go by.
    for (bool bigendian : {false, true}) {
        Tif t = picture(7, 3, 1, 8, PHOTOMETRIC_MINISBLACK);
        t.bigendian = bigendian;
        int im = load(tiff({t}), "", "auto");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        EXPECT_EQ(PDF_get_value(p, "imagewidth", im), 7);
    }
    // The images are not placed; the document is closed with one empty page.
    PDF_begin_page_ext(p, 10, 10, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

} // namespace
