/* Inputs and floors of the image benchmark (bench_images.sh):
 *
 *   images_tool g4 FILE PAGES         a multi-page bilevel TIFF, CCITT G4,
 *                                     A4 at 300 dpi, text-like bands
 *   images_tool png DIR N             N RGBA PNGs of 1024x768, each its own
 *   images_tool floor [-rows] FILE... the zlib work of the PNGs: inflate of
 *                                     each file's image data and deflate, at
 *                                     level 6, of the RGB pixels a PDF holds
 *                                     (alpha composited on white); prints
 *                                     the seconds of the two, summed.  With
 *                                     -rows both passes go a row at a time,
 *                                     as a reader that streams its rows
 *                                     must: inflate keeps its window and
 *                                     deflate takes one row per call
 *
 * The floor's unfiltering and compositing are not timed, nor is reading
 * the files: only the two zlib passes, one file at a time. */
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A small xorshift generator with 32 bits of state. The same seed always gives the same sequence,
// so the generated files come out alike on every run, and seeds taken from the page or file number
// make them differ from one another.
struct Rng {
    // Must not be 0: shifts and exclusive ors of zero give zero again, and the sequence would stay
    // there.
    uint32_t v;
    // The multiplication wraps modulo 2^32 and spreads neighbouring seeds far apart: seed 1 starts
    // at 2654435762, seed 2 at 1013904227. The added 1 keeps seed 0 from giving a zero state.
    explicit Rng(uint32_t seed) : v(seed * 2654435761u + 1) {}
    uint32_t next()
    {
        v ^= v << 13;
        v ^= v >> 17;
        v ^= v << 5;
        return v;
    }
};

// Returns 1, so a caller can print the message and leave with the exit status in one statement.
int die(const char *what)
{
    std::fprintf(stderr, "images_tool: %s\n", what);
    return 1;
}

/* ---- G4 TIFF ------------------------------------------------------------- */

int make_g4(const char *file, int pages)
{
    const uint32_t width = 2480, height = 3508; /* A4 at 300 dpi */
    // Rounds up to whole bytes; 2480 pixels at one bit each take exactly 310.
    const uint32_t rowbytes = (width + 7) / 8;
    TIFF *t = TIFFOpen(file, "w");
    if (t == NULL)
        return die("cannot create the TIFF file");
    std::vector<unsigned char> row(rowbytes);

    for (int page = 0; page < pages; page++) {
        // Seeded by page number, so the pages differ but do not depend on how many are written.
        Rng rng((uint32_t) page + 1);
        // TIFFWriteDirectory at the end of the loop finishes a page and starts an empty directory,
        // so all the tags have to be set again for the next one.
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        // With this setting a 0 bit is white, so the memset of a row gives blank paper and the
        // bits set later are ink.
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Puts the whole page into a single strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_PAGENUMBER, page, pages);

        /* lines of "words": 30 rows of ink in bands of 50, margins 200 */
        std::vector<uint32_t> starts, ends;
        for (uint32_t y = 0; y < height; y++) {
            std::memset(row.data(), 0, rowbytes);
            // Row 229 is row 29 of band 4 and can carry ink; row 230 is row 30 and begins the gap
            // of 20 rows below the line of text.
            uint32_t band = y / 50, in = y % 50;
            // The top margin of 200 is a multiple of 50, so the first inked row has in == 0 and
            // the glyph columns are chosen before they are used. A margin that is no multiple of
            // 50 would begin with empty lists.
            if (y >= 200 && y < height - 200 && in < 30) {
                if (in == 0) {
                    /* a new line of text: its glyph columns */
                    starts.clear();
                    ends.clear();
                    uint32_t x = 200 + rng.next() % 40;
                    // Every seventh band ends 900 pixels early, at 1380 instead of 2280, like the
                    // short last line of a paragraph.
                    uint32_t right = width - 200 - (band % 7 == 6 ? 900 : 0);
                    while (x < right) {
                        // Strokes are 3 to 20 pixels wide, with gaps of 4 to 11. About one gap in
                        // six is 25 wider, which separates words. A stroke that would cross the
                        // right margin is cut there.
                        uint32_t w = 3 + rng.next() % 18;
                        starts.push_back(x);
                        ends.push_back(x + w < right ? x + w : right);
                        x += w + 4 + rng.next() % 8 +
                             (rng.next() % 6 == 0 ? 25 : 0);
                    }
                }
                for (size_t i = 0; i < starts.size(); i++) {
                    /* glyph strokes change from row to row */
                    if ((rng.next() & 3) == 0)
                        continue;
                    // The leftmost pixel is the high bit, as the fill order above declares: x =
                    // 203 sets bit 0x10 of byte 25.
                    for (uint32_t x = starts[i]; x < ends[i]; x++)
                        row[x >> 3] |= (unsigned char) (0x80 >> (x & 7));
                }
            }
            if (TIFFWriteScanline(t, row.data(), y, 0) < 0) {
                TIFFClose(t);
                return die("TIFFWriteScanline failed");
            }
        }
        if (!TIFFWriteDirectory(t)) {
            TIFFClose(t);
            return die("TIFFWriteDirectory failed");
        }
    }
    TIFFClose(t);
    return 0;
}

/* ---- RGBA PNGs ------------------------------------------------------------ */

int make_pngs(const char *dir, int n)
{
    const int width = 1024, height = 768;
    std::vector<unsigned char> row(4 * (size_t) width);

    // Numbering starts at 1, so the files are img1.png to imgN.png, and the number also seeds the
    // picture.
    for (int i = 1; i <= n; i++) {
        std::string name = std::string(dir) + "/img" + std::to_string(i) +
                           ".png";
        FILE *f = std::fopen(name.c_str(), "wb");
        if (f == NULL)
            return die("cannot create a PNG file");
        png_structp png =
            png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
        png_infop info = png_create_info_struct(png);
        // libpng's default error handler jumps back here, so this must come before the calls that
        // write. The branch releases the libpng structures and the file, which the jump would
        // otherwise leave open.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            std::fclose(f);
            return die("libpng failed");
        }
        png_init_io(png, f);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);

        /* a photograph stand-in: smooth fields, grain, a soft-edged
         * transparent disc and an opaque frame */
        Rng rng((uint32_t) i);
        // The centre lies at x 200 to 799 and y 200 to 559, so a disc of radius 200 always fits
        // inside the 1024 by 768 picture.
        int cx = 200 + (int) (rng.next() % 600), cy = 200 + (int) (rng.next() % 360);
        int shift = (int) (rng.next() % 256);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                unsigned char *px = &row[4 * (size_t) x];
                // Noise from -4 to 4, drawn once per pixel and added to all three colours. It
                // gives deflate something less regular than the plain gradients.
                int grain = (int) (rng.next() % 9) - 4;
                int r = (x * 255 / width + shift) & 255;
                int g = (y * 255 / height + shift / 2) & 255;
                int b = ((x / 4) ^ (y / 4)) & 255;
                // Clamped because the grain can leave the byte range: 2 with a grain of -4 would
                // be -2 and becomes 0, where a bare cast would wrap to 254.
                px[0] = (unsigned char) std::min(255, std::max(0, r + grain));
                px[1] = (unsigned char) std::min(255, std::max(0, g + grain));
                px[2] = (unsigned char) std::min(255, std::max(0, b + grain));
                long dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
                int a = 255;
                // Squared distances avoid a square root. Inside radius 150 alpha is 0, and from
                // there it rises to 255 at radius 200: at distance 175 it is (30625 - 22500) * 255
                // / 17500 = 118.
                if (d2 < 150 * 150)
                    a = 0;
                else if (d2 < 200 * 200)
                    a = (int) ((d2 - 150 * 150) * 255 / (200 * 200 - 150 * 150));
                // Comes after the disc, so the 16-pixel frame stays opaque even where the disc
                // reaches into it.
                if (x < 16 || y < 16 || x >= width - 16 || y >= height - 16)
                    a = 255;
                px[3] = (unsigned char) a;
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, NULL);
        png_destroy_write_struct(&png, &info);
        // Data still in the stdio buffer is written here, so a full disk may show only at this
        // point.
        if (std::fclose(f) != 0)
            return die("cannot write a PNG file");
    }
    return 0;
}

/* ---- the floor -------------------------------------------------------------- */

uint32_t be32(const unsigned char *b)
{
    // The bytes are widened to unsigned before shifting; left as int, a first byte of 128 or more
    // would be shifted into the sign bit.
    return (uint32_t) b[0] << 24 | (uint32_t) b[1] << 16 |
           (uint32_t) b[2] << 8 | b[3];
}

// Replaces what data held, so one vector can serve file after file and keep its capacity. False
// means that the file could not be opened.
bool read_file(const char *name, std::vector<unsigned char> &data)
{
    FILE *f = std::fopen(name, "rb");
    if (f == NULL)
        return false;
    data.clear();
    unsigned char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + got);
    std::fclose(f);
    return true;
}

// PNG's Paeth predictor: of left, above and upper left, the one nearest to a + b - c. With 100,
// 120 and 110 the estimate is 110, so c wins. Ties go to a first and then b, and that order must
// stay, or decoded rows would no longer match what the encoder predicted.
int paeth(int a, int b, int c)
{
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
        pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Wall-clock time from a clock that is never set back, so the result includes time spent waiting
// for a processor.
double elapsed(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                         t0)
        .count();
}

// Takes the files one at a time: read and join the image data, time the inflate, unfilter and
// composite untimed, then time the deflate of the RGB result. The two sums run over all files.
// With rows set, the same bytes pass through zlib in row-sized calls, which shows what streaming
// costs.
int floor_of(int argc, char **argv, bool rows)
{
    double inflate_s = 0, deflate_s = 0;
    uint64_t pixels_in = 0, bytes_out = 0;
    std::vector<unsigned char> file, idat, raw, rgb;
    std::vector<unsigned char> out(64 * 1024);

    // Set up once and reset for each file, so allocating zlib's state is not part of the measured
    // time.
    z_stream inf, def;
    std::memset(&inf, 0, sizeof inf);
    std::memset(&def, 0, sizeof def);
    if (inflateInit(&inf) != Z_OK || deflateInit(&def, 6) != Z_OK)
        return die("zlib init failed");

    for (int a = 0; a < argc; a++) {
        // 33 bytes are the 8-byte signature and the 25-byte IHDR chunk, so the header bytes read
        // below, up to offset 28, are certain to be there.
        if (!read_file(argv[a], file) || file.size() < 33)
            return die("cannot read a PNG file");
        /* the image data: IDAT chunks in a row; RGBA 8 bits expected */
        uint32_t width = be32(&file[16]), height = be32(&file[20]);
        // Offsets 24, 25 and 28 hold bit depth, colour type and interlace method. The unfiltering
        // below relies on four bytes per pixel and on rows stored in order.
        if (file[24] != 8 || file[25] != 6 || file[28] != 0)
            return die("floor: 8-bit non-interlaced RGBA expected");
        idat.clear();
        // A chunk has 12 bytes around its data: length, type and CRC. The length is checked
        // against the file's end in 64 bits, so a huge value cannot wrap round and pass.
        for (size_t at = 8; at + 12 <= file.size();) {
            uint32_t len = be32(&file[at]);
            if (at + 12 + (uint64_t) len > file.size())
                return die("floor: damaged chunk");
            // One zlib stream may be split over several IDAT chunks, so their data is joined
            // before inflating.
            if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
                idat.insert(idat.end(), &file[at + 8], &file[at + 8 + len]);
            at += 12 + (size_t) len;
        }
        const size_t stride = 4 * (size_t) width;
        // Each row carries a filter byte in front of its pixels: a width of 1024 takes 4097 bytes.
        raw.resize((stride + 1) * height);

        auto t0 = std::chrono::steady_clock::now();
        inflateReset(&inf);
        inf.next_in = idat.data();
        inf.avail_in = (uInt) idat.size();
        if (rows) {
            /* a row buffer of its own, copied out as a reader would */
            std::vector<unsigned char> line(stride + 1);
            int rc = Z_OK;
            for (uint32_t y = 0; y < height && rc == Z_OK; y++) {
                inf.next_out = line.data();
                inf.avail_out = (uInt) line.size();
                // Output space for exactly one row makes inflate stop at the row's end and keep
                // its state for the next call.
                rc = inflate(&inf, Z_NO_FLUSH);
                std::memcpy(&raw[(stride + 1) * y], line.data(), line.size());
            }
            // Both codes are good here: the last row can be full before inflate has read the
            // stream's end, which leaves Z_OK.
            if (rc != Z_STREAM_END && rc != Z_OK)
                return die("floor: inflate failed");
        } else {
            inf.next_out = raw.data();
            inf.avail_out = (uInt) raw.size();
            // The whole output fits in a single call, so anything but the end of the stream is an
            // error.
            if (inflate(&inf, Z_FINISH) != Z_STREAM_END)
                return die("floor: inflate failed");
        }
        inflate_s += elapsed(t0);

        /* untimed: unfilter, composite on white */
        rgb.resize(3 * (size_t) width * height);
        // The row above the first one counts as zeros, which the up, average and Paeth filters
        // rely on.
        std::vector<unsigned char> prev(stride, 0), cur(stride);
        for (uint32_t y = 0; y < height; y++) {
            const unsigned char *line = &raw[(stride + 1) * y];
            int filter = line[0];
            for (size_t i = 0; i < stride; i++) {
                int x = line[1 + i];
                // The left neighbour is the same channel of the previous pixel, hence 4 bytes
                // back; the first pixel has none and uses 0.
                int left = i >= 4 ? cur[i - 4] : 0;
                int up = prev[i];
                int ul = i >= 4 ? prev[i - 4] : 0;
                switch (filter) {
                case 1: x += left; break;
                case 2: x += up; break;
                case 3: x += (left + up) / 2; break;
                case 4: x += paeth(left, up, ul); break;
                default: break;
                }
                // Filters work modulo 256, so the cast belongs to the method: 200 + 100 = 300 is
                // stored as 44. cur must hold finished bytes, because later pixels in the row read
                // them as their left neighbour.
                cur[i] = (unsigned char) x;
            }
            for (uint32_t x = 0; x < width; x++) {
                const unsigned char *px = &cur[4 * (size_t) x];
                // Blends with white and rounds to nearest through the added 127: colour 100 at
                // alpha 128 gives (12800 + 32385 + 127) / 255 = 177. Alpha 0 gives 255, and alpha
                // 255 leaves the colour as it was.
                for (int c = 0; c < 3; c++)
                    rgb[3 * ((size_t) y * width + x) + c] = (unsigned char) (
                        (px[c] * px[3] + 255 * (255 - px[3]) + 127) / 255);
            }
            // The finished row becomes the row above without copying; the old one is overwritten
            // in full by the next row.
            prev.swap(cur);
        }
        pixels_in += (uint64_t) width * height;

        t0 = std::chrono::steady_clock::now();
        deflateReset(&def);
        def.next_in = rgb.data();
        def.avail_in = (uInt) rgb.size();
        int rc;
        if (rows) {
            const size_t rgbstride = 3 * (size_t) width;
            def.avail_in = 0;
            def.next_out = out.data();
            def.avail_out = (uInt) out.size();
            // Input arrives a row at a time, but the output buffer carries over from row to row
            // and is emptied only when full, since deflate often gives out nothing for a single
            // row.
            for (uint32_t y = 0; y < height; y++) {
                def.next_in = &rgb[rgbstride * y];
                def.avail_in = (uInt) rgbstride;
                while (def.avail_in > 0) {
                    if (def.avail_out == 0) {
                        bytes_out += out.size();
                        def.next_out = out.data();
                        def.avail_out = (uInt) out.size();
                    }
                    deflate(&def, Z_NO_FLUSH);
                }
            }
            // Counts the partly filled buffer and then empties it, so the finishing loop does not
            // count those bytes a second time.
            bytes_out += out.size() - def.avail_out;
            def.next_out = out.data();
            def.avail_out = (uInt) out.size();
        }
        // Serves both modes. After the row loop no input is left and this only drains what deflate
        // still holds; otherwise it compresses the whole picture. Z_OK means that the buffer
        // filled up and another turn is needed.
        do {
            def.next_out = out.data();
            def.avail_out = (uInt) out.size();
            rc = deflate(&def, Z_FINISH);
            bytes_out += out.size() - def.avail_out;
        } while (rc == Z_OK);
        deflate_s += elapsed(t0);
        if (rc != Z_STREAM_END)
            return die("floor: deflate failed");
    }
    inflateEnd(&inf);
    deflateEnd(&def);
    // The order is total seconds, inflate, deflate, pixels read and compressed bytes, on one line
    // for a script to split.
    std::printf("%.3f %.3f %.3f %llu %llu\n", inflate_s + deflate_s,
                inflate_s, deflate_s, (unsigned long long) pixels_in,
                (unsigned long long) bytes_out);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "g4") == 0)
        return make_g4(argv[2], std::atoi(argv[3]));
    if (argc >= 4 && std::strcmp(argv[1], "png") == 0)
        return make_pngs(argv[2], std::atoi(argv[3]));
    // Has to be tested before the plain floor case, which would take -rows for a file name.
    if (argc >= 4 && std::strcmp(argv[1], "floor") == 0 &&
        std::strcmp(argv[2], "-rows") == 0)
        return floor_of(argc - 3, argv + 3, true);
    if (argc >= 3 && std::strcmp(argv[1], "floor") == 0)
        return floor_of(argc - 2, argv + 2, false);
    std::fprintf(stderr, "usage: images_tool g4 FILE PAGES | png DIR N | "
                         "floor [-rows] FILE...\n");
    // Wrong usage exits with 2, apart from the 1 that die gives for work that failed.
    return 2;
}
