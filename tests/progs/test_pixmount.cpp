// pixmount run as a program: pages sized from the images, bookmarks,
// progress lines, skipped files, refused command lines, exit statuses and
// what a failed run leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include "pdf_tools.h"
#include "temp_files.h"

namespace {

const std::string prog = std::string(FOLVEX_PROG_DIR) + "/pixmount";

// The two streams are kept apart because progress and command line errors go to stderr, while the
// report of a failed PDF output goes to stdout.
struct Result {
    int status;
    std::string out, err;
};


// Both streams land in files inside dir and are overwritten by each run, so a test must read them
// before the next one. Tests that compare the directory listing have to count stdout.txt and
// stderr.txt.
Result pixmount(const TempDir &dir, const std::string &args)
{
    Result r;
    std::string cmd = "cd '" + dir.path() + "' && '" + prog + "' " + args +
                      " >stdout.txt 2>stderr.txt";
    int st = std::system(cmd.c_str());
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = slurp(dir.file("stdout.txt"));
    r.err = slurp(dir.file("stderr.txt"));
    return r;
}

// a JPEG of w x h gray pixels with the given JFIF density
void write_jpeg(const std::string &name, int w, int h, int unit, int xd,
                int yd)
{
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the whole process on a fatal error.
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    FILE *f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_stdio_dest(&c, f);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on the colour space set above and reset the density fields, so the
    // density has to be written after this call.
    jpeg_set_defaults(&c);
    c.write_JFIF_header = TRUE;
    c.density_unit = unit;
    c.X_density = xd;
    c.Y_density = yd;
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(w);
    for (int y = 0; y < h; y++) {
        // The sum wraps at 256, so any width and height give valid 8-bit samples.
        for (int x = 0; x < w; x++)
            row[x] = (JSAMPLE) ((x + y) & 0xff);
        JSAMPROW rp = row.data();
        jpeg_write_scanlines(&c, &rp, 1);
    }
    // Finishing writes out the buffered data, and libjpeg leaves the stream open, so fclose must
    // come after it.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// a TIFF of `pages` gray pages of w x h pixels
void write_tiff(const std::string &name, int pages, int w, int h)
{
    TIFF *t = TIFFOpen(name.c_str(), "w");
    ASSERT_NE(t, nullptr);
    std::vector<unsigned char> row(w);
    for (int pg = 0; pg < pages; pg++) {
        // The tags are set again for each page, since TIFFWriteDirectory below closes the current
        // directory and starts an empty one.
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // All h rows go into a single strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // This tag takes two values, the page number counted from 0 and the total.
        TIFFSetField(t, TIFFTAG_PAGENUMBER, pg, pages);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++)
                row[x] = (unsigned char) (pg * 60 + x + y);
            TIFFWriteScanline(t, row.data(), y, 0);
        }
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
}

// an animated GIF of two 4 x 4 frames (a one-colour picture each)
void write_gif(const std::string &name)
{
    static const unsigned char frame[] = {
        0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0,      // image descriptor
        0x02, 0x05, 0x84, 0x8F, 0xA9, 0xCB, 0x53, 0x00};
    // The pieces carry their lengths because they contain NUL bytes, at which a plain literal
    // would be cut short.
    std::string g("GIF89a\x04\x00\x04\x00\x80\x00\x00", 13);
    g += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);   // black, white
    g += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
    g.append((const char *) frame, sizeof frame);
    g += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
    g.append((const char *) frame, sizeof frame);
    g += '\x3B';
    FILE *f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(g.data(), 1, g.size(), f);
    std::fclose(f);
}

// a 24-bit BMP of w x h pixels of noise: it does not compress, so the
// document is at least as large as the pixels
void write_noise_bmp(const std::string &name, int w, int h)
{
    // BMP rows are padded to a multiple of 4 bytes: 150 pixels need 450 bytes and take (450 + 3) &
    // ~3 = 452.
    const unsigned rowsize = (unsigned) (3 * w + 3) & ~3u;
    const unsigned size = 54 + rowsize * (unsigned) h;
    // Header fields not written below stay zero, among them the compression field, where zero
    // means plain pixels.
    std::string b(size, '\0');
    // Stores the low n bytes of v at offset at, lowest byte first as BMP requires: 54 in 4 bytes
    // becomes 36 00 00 00 in hex.
    auto put = [&b](size_t at, unsigned v, int n) {
        for (int i = 0; i < n; i++)
            b[at + i] = (char) (v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, (unsigned) w, 4);
    put(22, (unsigned) h, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, rowsize * (unsigned) h, 4);
    // The fixed start value gives the same file on every run. The unsigned product wraps, and bits
    // 23 to 30 are taken because the low bits of such a generator repeat after short periods.
    unsigned x = 12345;
    for (unsigned i = 54; i < size; i++) {
        x = x * 1103515245u + 12345u;
        b[i] = (char) (x >> 23);
    }
    FILE *f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// The leading newline belongs to the text: it leaves a blank line between an error message and the
// help.
std::string usage_text()
{
    return "\n"
           "pixmount: convert images to PDF.\n"
           "\n"
           "usage: pixmount [options] imagefile(s)\n"
           "\n"
           "Available options:\n"
           "-a level      PDF/A compatibility level: \"PDF/A-1a:2005\" or "
           "\"PDF/A-1b:2005\";\n"
           "              \"none\": do not create PDF/A (default)\n"
           "-g graylevel  fill pages with gray area (useful for transparency "
           "testing)\n"
           "-I intent     PDF/A output intent (default: sRGB)\n"
           "              none: no intent\n"
           "              sRGB: use sRGB ICC profile\n"
           "              <filename>: name of an ICC profile\n"
           "-i <options>  image processing option list for PDF_load_image()\n"
           "-o <file>     output file (required)\n"
           "-p <num>      create bookmarks with page numbers starting at num\n"
           "-r <res>      force resolution overriding image settings\n"
           "-t type       force image type (default: auto)\n";
}

TEST(Pixmount, TwoJpegsGiveTwoPagesSizedFromTheirDensity)
{
    TempDir d("pixmount");
    write_jpeg(d.file("a.jpg"), 200, 100, 1, 150, 150);   // 96 x 48 points
    // Density unit 1 means dots per inch, so a.jpg is 200 * 72 / 150 = 96 points wide. Unit 0
    // gives only an aspect ratio, and each pixel becomes a point.
    write_jpeg(d.file("b.jpg"), 30, 20, 0, 1, 1);         // pixels as points
    Result r = pixmount(d, "-o out.pdf a.jpg b.jpg");
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Processing image file 'a.jpg'...\n"
                     "Processing image file 'b.jpg'...\n");
    check_pdf(d.file("out.pdf"));

    std::string info;
    run("pdfinfo -f 1 -l 2 '" + d.file("out.pdf") + "'", &info);
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    1 size:  96 x 48 pts"), std::string::npos)
        << info;
    EXPECT_NE(info.find("Page    2 size:  30 x 20 pts"), std::string::npos)
        << info;
    EXPECT_NE(info.find("Creator:         pixmount"), std::string::npos);

    std::string doc = qdf(d.file("out.pdf"));
    EXPECT_NE(doc.find("/Title (a.jpg)"), std::string::npos);
    EXPECT_NE(doc.find("/Title (b.jpg)"), std::string::npos);
}

TEST(Pixmount, MissingFileIsSkippedAndNoPagesEndsWith99)
{
    TempDir d("pixmount");
    Result r = pixmount(d, "-o out.pdf missing.jpg");
    EXPECT_EQ(r.status, 99);
    EXPECT_EQ(r.err.rfind("Processing image file 'missing.jpg'...\n", 0), 0u)
        << r.err;
    // The library's reason for the skip stands between the file name and this ending, and its
    // wording is left open.
    EXPECT_NE(r.err.find(" (skipped).\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out,
              "\npixmount: error while creating PDF output "
              "(PDF_end_document(): Generated document doesn't contain any "
              "pages)\n");
}

TEST(Pixmount, PdfaLevelIsRefusedWith99)
{
    TempDir d("pixmount");
    write_jpeg(d.file("a.jpg"), 8, 8, 0, 1, 1);
    // The level is accepted on the command line and refused by the library when the document is
    // begun, so the status is 99 and no usage text is expected.
    Result r = pixmount(d, "-a PDF/A-1b:2005 -o out.pdf a.jpg");
    EXPECT_EQ(r.status, 99);
    EXPECT_EQ(r.out.rfind("\npixmount: error while creating PDF output "
                          "(PDF_begin_document(): ",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("pdfa"), std::string::npos) << r.out;
}

TEST(Pixmount, BadCommandLinesGiveMessageUsageAndStatus1)
{
    TempDir d("pixmount");
    // The two lengths stand on either side of the limit for -i: 1005 is refused, 1004 is let
    // through.
    const std::string opt1004(1004, 'x'), opt1005(1005, 'x');
    // None of the images named here exists. A missing image would lead to status 99, so status 1
    // shows that the command line is refused before any image is opened. For -p, two files from
    // 2147483647 and nine from 2147483640 would both need the number 2147483648.
    struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"-o out.pdf", "Error: no image files given.\n"},
        {"a.jpg", "Error: no output file given.\n"},
        // an empty name would write the document to memory and lose it
        {"-o '' a.jpg", "Error: no output file given.\n"},
        {"-g 1.5 -o out.pdf a.jpg", "Error: Bad gray level 1.5 for -g.\n"},
        {"-g -0.1 -o out.pdf a.jpg", "Error: Bad gray level -0.1 for -g.\n"},
        {"-r 0 -o out.pdf a.jpg", "Error: non-positive resolution.\n"},
        {"-i " + opt1005 + " -o out.pdf a.jpg",
         "Error: image option list too long.\n"},
        {"-x -o out.pdf a.jpg", "pixmount: illegal option -- x\n"},
        // the bookmark numbers of the files given must stay ints
        {"-p 2147483647 -o out.pdf a.jpg b.jpg",
         "Error: Bad page number 2147483647 for -p.\n"},
        {"-p 2147483640 -o out.pdf a b c d e f g h i",
         "Error: Bad page number 2147483640 for -p.\n"},
        {"-p 2147483648 -o out.pdf a.jpg",
         "Error: Bad page number 2147483648 for -p.\n"},
        {"-p -2147483649 -o out.pdf a.jpg",
         "Error: Bad page number -2147483649 for -p.\n"},
        {"-p 99999999999999999999 -o out.pdf a.jpg",
         "Error: Bad page number 99999999999999999999 for -p.\n"},
        {"-o", "pixmount: option requires an argument -- o\n"},
    };
    for (const auto &c : cases) {
        Result r = pixmount(d, c.args);
        // The trace is cut to 40 characters to keep the option list of 1005 out of the failure
        // messages.
        SCOPED_TRACE(c.args.substr(0, 40));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message + usage_text());
        EXPECT_FALSE(exists(d.file("out.pdf")));
    }

    // exactly 1004 characters pass the check (and then fail as options)
    Result r = pixmount(d, "-i " + opt1004 + " -o out.pdf none.jpg");
    EXPECT_NE(r.status, 1);
    EXPECT_EQ(r.err.find("too long"), std::string::npos);
}

TEST(Pixmount, NumberedBookmarksAndGrayBackground)
{
    TempDir d("pixmount");
    write_jpeg(d.file("a.jpg"), 16, 16, 0, 1, 1);
    write_jpeg(d.file("b.jpg"), 16, 16, 0, 1, 1);
    Result r = pixmount(d, "-p 5 -g 0.5 -o out.pdf a.jpg b.jpg");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    check_pdf(d.file("out.pdf"));
    std::string doc = qdf(d.file("out.pdf"));
    EXPECT_NE(doc.find("/Title (Page 5)"), std::string::npos);
    EXPECT_NE(doc.find("/Title (Page 6)"), std::string::npos);
    // Numbers replace the file names as titles; they do not come in addition to them.
    EXPECT_EQ(doc.find("/Title (a.jpg)"), std::string::npos);
    // both at the top level: the outline root counts two children
    EXPECT_NE(doc.find("/Count 2"), std::string::npos);

    // the gray fill comes before the image is drawn
    size_t fill = doc.find("0.5 g");
    size_t draw = doc.find("/I0 Do");
    ASSERT_NE(fill, std::string::npos);
    ASSERT_NE(draw, std::string::npos);
    EXPECT_LT(fill, draw);
    // The gray rectangle has a fixed size far larger than the 16 x 16 page, so it covers the page
    // whatever the image measures.
    EXPECT_NE(doc.find("0 0 10000 10000 re"), std::string::npos);
}

TEST(Pixmount, ForcedResolutionSizesThePage)
{
    TempDir d("pixmount");
    write_jpeg(d.file("a.jpg"), 300, 150, 1, 72, 72);
    // The file's own 72 dpi would give 300 x 150 points. Forced to 300 dpi it is 300 * 72 / 300 =
    // 72 by 150 * 72 / 300 = 36.
    Result r = pixmount(d, "-r 300 -o out.pdf a.jpg");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    std::string info;
    run("pdfinfo '" + d.file("out.pdf") + "'", &info);
    EXPECT_NE(info.find("Page size:       72 x 36 pts"), std::string::npos)
        << info;
}

TEST(Pixmount, ThreePageTiffGivesThreePagesWithFrameBookmarks)
{
    TempDir d("pixmount");
    write_tiff(d.file("three.tif"), 3, 20, 10);
    Result r = pixmount(d, "-o out.pdf three.tif");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.err, "Processing image file 'three.tif'...(3 frames)\n");
    check_pdf(d.file("out.pdf"));

    std::string info;
    run("pdfinfo '" + d.file("out.pdf") + "'", &info);
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;

    // the file's bookmark holds "page 2" and "page 3"
    std::string doc = qdf(d.file("out.pdf"));
    EXPECT_NE(doc.find("/Title (three.tif)"), std::string::npos);
    EXPECT_NE(doc.find("/Title (page 2)"), std::string::npos);
    EXPECT_NE(doc.find("/Title (page 3)"), std::string::npos);
    // Three frames give only two children, because the file's own bookmark stands for the first
    // page.
    EXPECT_NE(doc.find("/Count 2"), std::string::npos);
}

TEST(Pixmount, AnimatedGifGivesOnePage)
{
    TempDir d("pixmount");
    write_gif(d.file("anim.gif"));
    Result r = pixmount(d, "-o out.pdf anim.gif");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // Unlike the TIFF above, the GIF gets no frame count in its progress line, though it holds two
    // frames.
    EXPECT_EQ(r.err, "Processing image file 'anim.gif'...\n");
    check_pdf(d.file("out.pdf"));
    std::string info;
    run("pdfinfo '" + d.file("out.pdf") + "'", &info);
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
}

TEST(Pixmount, BookmarkNumbersUpToTheLargestInt)
{
    TempDir d("pixmount");
    write_jpeg(d.file("a.jpg"), 8, 8, 0, 1, 1);
    write_tiff(d.file("three.tif"), 3, 8, 8);

    // the last number a file list allows, and the first int
    struct {
        const char *args;
        std::vector<std::string> titles;
    } cases[] = {
        {"-p 2147483647 -o out.pdf a.jpg", {"Page 2147483647"}},
        {"-p 2147483646 -o out.pdf a.jpg a.jpg",
         {"Page 2147483646", "Page 2147483647"}},
        {"-p -2147483648 -o out.pdf a.jpg a.jpg",
         {"Page -2147483648", "Page -2147483647"}},
        {"-p 2147483645 -o out.pdf three.tif",
         {"Page 2147483645", "Page 2147483646", "Page 2147483647"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        Result r = pixmount(d, c.args);
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        check_pdf(d.file("out.pdf"));
        std::string doc = qdf(d.file("out.pdf"));
        for (const auto &t : c.titles)
            EXPECT_NE(doc.find("/Title (" + t + ")"), std::string::npos) << t;
        // The smallest int may appear as a title only in the run that starts there. In the others
        // it would mean that a number had wrapped past 2147483647.
        EXPECT_EQ(doc.find("/Title (Page -2147483648)") != std::string::npos,
                  c.titles[0] == "Page -2147483648");
    }

    // frames that need a number past it end the run without a document
    Result r = pixmount(d, "-p 2147483646 -o out.pdf three.tif");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Processing image file 'three.tif'...\n"
                     "Error: page numbers of -p exceed 2147483647.\n");
    EXPECT_FALSE(exists(d.file("out.pdf")));
}

TEST(Pixmount, FailedRunRemovesItsOutput)
{
    TempDir d("pixmount");
    write_jpeg(d.file("a.jpg"), 8, 8, 0, 1, 1);

    // an existing document is replaced, and then removed with the run
    const char *const failing[] = {
        "-o out.pdf missing.jpg",               // no pages: 2106
        "-o out.pdf missing.jpg other.gif",
        "-i nosuchoption -o out.pdf a.jpg",     // every image skipped
    };
    for (const char *args : failing) {
        SCOPED_TRACE(args);
        // The older document is written anew for each case, since the run before is expected to
        // have removed it.
        FILE *f = std::fopen(d.file("out.pdf").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("an older document", f);
        std::fclose(f);
        Result r = pixmount(d, args);
        EXPECT_EQ(r.status, 99) << r.err << r.out;
        EXPECT_FALSE(exists(d.file("out.pdf")));
    }

    // standard output is not a file of this run
    Result r = pixmount(d, "-o - missing.jpg");
    EXPECT_EQ(r.status, 99);
    EXPECT_NE(r.out.find("%PDF-"), std::string::npos);
    EXPECT_TRUE(exists(d.file("stdout.txt")));
}

TEST(Pixmount, OutputThatIsAnInputIsRefused)
{
    TempDir d("pixmount");
    write_jpeg(d.file("a.jpg"), 8, 8, 0, 1, 1);
    write_jpeg(d.file("b.jpg"), 8, 8, 0, 1, 1);
    // a.jpg and b.jpg are written with the same parameters, so this one copy of the bytes serves
    // to check both.
    const std::string image = slurp(d.file("a.jpg"));
    // The hard and the symbolic link are other names for a.jpg. Comparing the names as text would
    // miss them, and opening the output would then destroy the image.
    ASSERT_EQ(link(d.file("a.jpg").c_str(), d.file("hard.jpg").c_str()), 0);
    ASSERT_EQ(symlink("a.jpg", d.file("soft.jpg").c_str()), 0);

    // Cases with b.jpg first show that the output is compared with later inputs too, not just the
    // first.
    struct {
        const char *args;
        const char *message;
    } cases[] = {
        {"-o a.jpg a.jpg", "output file a.jpg is the input file a.jpg"},
        {"-o a.jpg b.jpg a.jpg", "output file a.jpg is the input file a.jpg"},
        {"-o ./a.jpg a.jpg", "output file ./a.jpg is the input file a.jpg"},
        {"-o hard.jpg a.jpg", "output file hard.jpg is the input file a.jpg"},
        {"-o soft.jpg b.jpg a.jpg",
         "output file soft.jpg is the input file a.jpg"},
        {"-o a.jpg soft.jpg", "output file a.jpg is the input file soft.jpg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        Result r = pixmount(d, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("Error: ") + c.message + ".\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(slurp(d.file("a.jpg")), image);
        EXPECT_EQ(slurp(d.file("b.jpg")), image);
    }

    // "-" as the output is standard output, not a file of that name
    ASSERT_EQ(link(d.file("a.jpg").c_str(), d.file("-").c_str()), 0);
    Result r = pixmount(d, "-o - -");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("%PDF-", 0), 0u);
    // The PDF check also needs stdout to hold nothing but the document, which is why progress has
    // to stay on stderr.
    check_pdf(d.file("stdout.txt"));
    EXPECT_EQ(slurp(d.file("a.jpg")), image);
}

TEST(Pixmount, OutputThatCannotBeWrittenIsAFailure)
{
    TempDir d("pixmount");
    write_jpeg(d.file("a.jpg"), 8, 8, 0, 1, 1);
    Result r = pixmount(d, "-o /dev/full a.jpg");
    EXPECT_NE(r.status, 0) << r.err << r.out;
    // The document goes to the device, so stdout is free to carry the error report.
    EXPECT_NE(r.out.find("Couldn't write output"), std::string::npos)
        << r.out;
    // a device is never removed
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(Pixmount, FullDiskLeavesNoOutput)
{
    TempDir d("pixmount");
    const std::string disk = d.file("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    // Mounting needs privileges that many test environments lack, so a refusal skips the test
    // instead of failing it. The file system holds 65536 bytes.
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // The destructor unmounts on every way out of the test, a failed ASSERT included. It is
    // declared after d and disk, so it runs while both still exist, before the directory is
    // cleaned up.
    struct Unmount {
        const std::string &dir;
        ~Unmount() { EXPECT_EQ(umount(dir.c_str()), 0); }
    } unmount{disk};

    // documents a little, twice and three times larger than the disk:
    // the writes fail while the image is copied, or only at the end
    const int sides[] = {150, 180, 256};
    for (int side : sides) {
        SCOPED_TRACE(side);
        std::string image = "noise" + std::to_string(side) + ".bmp";
        write_noise_bmp(d.file(image), side, side);
        Result r = pixmount(d, "-o disk/out.pdf " + image);
        EXPECT_NE(r.status, 0) << r.err << r.out;
        EXPECT_NE(r.out.find("Couldn't write output"), std::string::npos)
            << r.out;
        // The partly written document must be gone, which also gives the next size an empty disk
        // to start from.
        EXPECT_TRUE(listing(disk).empty());
    }

    // a document that fits is kept
    write_noise_bmp(d.file("small.bmp"), 40, 40);
    Result r = pixmount(d, "-o disk/out.pdf small.bmp");
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    check_pdf(disk + "/out.pdf");
}

TEST(Pixmount, FileNamesAreTheBytesGiven)
{
    TempDir d("pixmount");
    write_jpeg(d.file("a.jpg"), 8, 8, 0, 1, 1);
    // The image is made once under a plain name and its bytes are copied to each odd name, which
    // keeps the JPEG writer out of what is tested.
    const std::string image = slurp(d.file("a.jpg"));
    for (const char *name : byte_names) {
        SCOPED_TRACE(name);
        TempDir n("pixmount");
        const std::string in = std::string(name) + ".jpg";
        const std::string out = std::string(name) + ".pdf";
        FILE *f = std::fopen(n.file(in).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);

        Result r = pixmount(n, "-o '" + out + "' '" + in + "'");
        EXPECT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_EQ(r.err, "Processing image file '" + in + "'...\n");
        // Both output files of pixmount() belong to the listing; any further entry would be a name
        // changed on its way through the program.
        std::set<std::string> want = {in, out, "stdout.txt", "stderr.txt"};
        EXPECT_EQ(listing(n.path()), want);
        check_pdf(n.file(out));
    }
}

// A file name in UTF-8 is the bookmark's title in its own characters; a
// name in other bytes is shown byte for byte, as an 8-bit text.
TEST(Pixmount, BookmarkTitlesShowUtf8FileNames)
{
    TempDir d("pixmount");
    write_jpeg(d.file("a.jpg"), 8, 8, 0, 1, 1);
    const std::string image = slurp(d.file("a.jpg"));
    // The byte E9 alone is not valid UTF-8 and is read as one 8-bit character, so the first and
    // the third case have different file names but the same title.
    const struct {
        const char *name;
        const char *title;      // as qpdf reads it, in UTF-8
    } cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9.jpg"},
        {"\xE5\x9B\xBE\xE5\x83\x8F", "\xE5\x9B\xBE\xE5\x83\x8F.jpg"},
        {"caf\xE9", "caf\xC3\xA9.jpg"},           // Latin-1 byte E9
        {"plain", "plain.jpg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir n("pixmount");
        const std::string in = std::string(c.name) + ".jpg";
        FILE *f = std::fopen(n.file(in).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
        Result r = pixmount(n, "-o out.pdf '" + in + "'");
        EXPECT_EQ(r.status, 0) << r.err;
        check_pdf(n.file("out.pdf"));
        std::string json;
        EXPECT_EQ(run("qpdf --json=2 --json-key=outlines '" +
                      n.file("out.pdf") + "'", &json), 0);
        // The quotes around the title make this a match of the whole title, ending included.
        EXPECT_NE(json.find("\"title\": \"" + std::string(c.title) + "\""),
                  std::string::npos) << json;
    }
}

} // namespace
