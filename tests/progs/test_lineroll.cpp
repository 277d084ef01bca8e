// lineroll run as a program: pages and lines, the font, form feeds, long
// lines, NUL bytes, the EBCDIC line end, refused command lines, fatal
// errors and what a failed run leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "pdf_tools.h"
#include "temp_files.h"

namespace {

// The commands below change directory before they start the program, so a relative path here would
// be looked up in the test's temporary directory.
const std::string prog = std::string(FOLVEX_PROG_DIR) + "/lineroll";

struct Result {
    // The exit status, or -1 when the program did not end by exiting, for example when a signal
    // killed it.
    int status;
    std::string err;
};


// Bytes go out unchanged, NUL and form feed included. The ASSERT needs a void function and ends
// only this helper, so a test goes on after a failed open.
void write_file(const TempDir &dir, const std::string &name,
                const std::string &bytes)
{
    FILE *f = std::fopen(dir.file(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// args is pasted into a shell command as it stands. Callers quote names themselves, and may pass
// '' for an empty argument or a redirection such as "<adir".
Result lineroll(const TempDir &dir, const std::string &args)
{
    std::string cmd = "cd '" + dir.path() + "' && '" + prog + "' " + args +
                      " 2>stderr.txt";
    int st = std::system(cmd.c_str());
    Result r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = slurp(dir.file("stderr.txt"));
    return r;
}

std::string lines(int n)
{
    std::string s;
    for (int i = 1; i <= n; i++)
        s += "line " + std::to_string(i) + "\n";
    return s;
}

// The refused command lines compare all of stderr with this text, so any change to the program's
// help must be repeated here to the byte.
const char usage[] =
    "lineroll - convert text files to PDF.\n"
    "\n"
    "usage: lineroll [options] [textfile]\n"
    "Available options:\n"
    "-e encoding   font encoding to use. Common encoding names:\n"
    "              winansi, macroman, ebcdic, or user-defined\n"
    "              host = default encoding of this platform\n"
    "-f fontname   name of font to use\n"
    "-h height     page height in points\n"
    "-m margin     margin size in points\n"
    "-o filename   PDF output file name\n"
    "-s size       font size\n"
    "-w width      page width in points\n";

TEST(Lineroll, SixtySevenLinesGiveTwoPages)
{
    TempDir d("lineroll");
    write_file(d, "in.txt", lines(67));
    Result r = lineroll(d, "-o out.pdf in.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    check_pdf(d.file("out.pdf"));

    std::string info;
    run("pdfinfo '" + d.file("out.pdf") + "'", &info);
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Converted text"), std::string::npos);
    EXPECT_NE(info.find("Creator:         lineroll"), std::string::npos);

    std::string fonts;
    run("pdffonts '" + d.file("out.pdf") + "'", &fonts);
    EXPECT_NE(fonts.find("Courier"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Type 1"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find(" no  "), std::string::npos) << fonts;

    std::string text;
    run("pdftotext -f 1 -l 1 -layout '" + d.file("out.pdf") + "' -", &text);
    EXPECT_NE(text.find("line 66"), std::string::npos);
    EXPECT_EQ(text.find("line 67"), std::string::npos);
    run("pdftotext -f 2 -l 2 '" + d.file("out.pdf") + "' -", &text);
    EXPECT_NE(text.find("line 67"), std::string::npos);

    // the first baseline stands one font size below the top position
    std::string doc = qdf(d.file("out.pdf"));
    EXPECT_NE(doc.find("20 810 Td"), std::string::npos);
}

TEST(Lineroll, FormFeeds)
{
    TempDir d("lineroll");
    // A lone form feed is enough for a page, while the empty file in CommandLinesAndStatuses makes
    // none and ends in an error.
    write_file(d, "ff.txt", "\f");
    Result r = lineroll(d, "-o one.pdf ff.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string info;
    run("pdfinfo '" + d.file("one.pdf") + "'", &info);
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;

    // The form feed opens the second page and the rest of its own line is thrown away; the line
    // after it is printed there. Hence two pages, with "first" and "second" but no "dropped".
    write_file(d, "two.txt", "first\n\fdropped rest\nsecond\n");
    r = lineroll(d, "-o two.pdf two.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    check_pdf(d.file("two.pdf"));
    run("pdfinfo '" + d.file("two.pdf") + "'", &info);
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    std::string text;
    run("pdftotext '" + d.file("two.pdf") + "' -", &text);
    EXPECT_NE(text.find("first"), std::string::npos);
    EXPECT_NE(text.find("second"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST(Lineroll, LongLineIsShownInPiecesOf511Bytes)
{
    TempDir d("lineroll");
    write_file(d, "long.txt", std::string(600, 'a') + "\n");
    Result r = lineroll(d, "-o out.pdf long.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string doc = qdf(d.file("out.pdf"));
    // 600 bytes are cut into 511 and 89. The parentheses in the search make each piece match as a
    // whole string, not as part of a longer one.
    EXPECT_NE(doc.find("(" + std::string(511, 'a') + ")"), std::string::npos);
    EXPECT_NE(doc.find("(" + std::string(89, 'a') + ")"), std::string::npos);
}

TEST(Lineroll, EbcdicStripsByte21)
{
    TempDir d("lineroll");
    // "ABC" in EBCDIC, ended by the EBCDIC line end 21
    write_file(d, "e.txt", std::string("\xC1\xC2\xC3\x15", 4));
    Result r = lineroll(d, "-e ebcdic -o out.pdf e.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    check_pdf(d.file("out.pdf"));
    // the text reaches the page as "ABC" in the font's encoding, and the
    // line end is gone
    std::string doc = qdf(d.file("out.pdf"));
    EXPECT_NE(doc.find("(ABC)"), std::string::npos);
    // A line end that was kept could appear as an octal escape or as the raw byte (21 is octal 25,
    // hex 15), so both spellings are looked for.
    EXPECT_EQ(doc.find("ABC\\025"), std::string::npos);
    EXPECT_EQ(doc.find("ABC\x15"), std::string::npos);
}

TEST(Lineroll, LargeMarginGivesAPagePerLine)
{
    TempDir d("lineroll");
    write_file(d, "in.txt", lines(3));
    // With margins this large each page still has to take one line, so that the run moves on and
    // ends: three lines, three pages.
    Result r = lineroll(d, "-m 500 -o out.pdf in.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    check_pdf(d.file("out.pdf"));
    std::string info;
    run("pdfinfo '" + d.file("out.pdf") + "'", &info);
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
}

TEST(Lineroll, CommandLinesAndStatuses)
{
    TempDir d("lineroll");
    write_file(d, "in.txt", "x\n");
    write_file(d, "empty.txt", "");
    ASSERT_EQ(mkdir(d.file("adir").c_str(), 0700), 0);
    ASSERT_EQ(symlink("in.txt", d.file("link.txt").c_str()), 0);
    // Status 1 stands for a refused command line or output name, 2 for input that cannot be opened
    // or read, and 99 for an exception of the PDF library. Only errors in the options themselves
    // are followed by the usage text.
    struct {
        const char *args;
        int status;
        std::string err;
    } cases[] = {
        {"in.txt", 1, usage},
        {"-o '' in.txt", 1, usage},
        {"-h -1 -o o.pdf in.txt", 1,
         std::string("Error: bad page height -1.000000!\n") + usage},
        {"-m -2 -o o.pdf in.txt", 1,
         std::string("Error: bad margin -2.000000!\n") + usage},
        {"-s -3 -o o.pdf in.txt", 1,
         std::string("Error: bad font size -3.000000!\n") + usage},
        {"-w -4 -o o.pdf in.txt", 1,
         std::string("Error: bad page width -4.000000!\n") + usage},
        {"-q -o o.pdf in.txt", 1,
         std::string("lineroll: illegal option -- q\n") + usage},
        {"-o o.pdf missing.txt", 2,
         "Error: cannot open input file missing.txt.\n"},
        {"-o o.pdf adir", 2, "Error: cannot open input file adir.\n"},
        {"-o o.pdf <adir", 2, "Error: cannot read standard input.\n"},
        {"-o in.txt in.txt", 1,
         "Error: output file in.txt is the input file in.txt.\n"},
        {"-o link.txt in.txt", 1,
         "Error: output file link.txt is the input file in.txt.\n"},
        {"-o /nonexistent/dir/o.pdf in.txt", 1,
         "Error: cannot open output file /nonexistent/dir/o.pdf.\n"},
        {"-o o.pdf empty.txt", 99,
         "fatal exception: [2106] PDF_end_document: Generated document "
         "doesn't contain any pages\n"},
    };
    // All cases share one directory, so in.txt must come through each run unchanged, even where it
    // is named as the output directly or through the link.
    for (const auto &c : cases) {
        Result r = lineroll(d, c.args);
        SCOPED_TRACE(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // no run leaves a document, and none touches its input
        EXPECT_FALSE(exists(d.file("o.pdf")));
        EXPECT_EQ(slurp(d.file("in.txt")), "x\n");
    }

    // a library error after the document was begun removes it, whether
    // it replaced an older file or not
    write_file(d, "o.pdf", "an older document");
    Result r = lineroll(d, "-f NoSuchFont -o o.pdf in.txt");
    EXPECT_EQ(r.status, 99);
    // rfind with position 0 matches only at the start of the string, which makes this a prefix
    // test. The error number is left open.
    EXPECT_EQ(r.err.rfind("fatal exception: [", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("PDF_load_font: "), std::string::npos) << r.err;
    EXPECT_FALSE(exists(d.file("o.pdf")));
    // The run before has removed o.pdf, so this one starts without an older file. Size 0 passes
    // the option check, unlike -3 above, and fails later in the library: status 99, not 1.
    r = lineroll(d, "-s 0 -o o.pdf in.txt");
    EXPECT_EQ(r.status, 99) << r.err;
    EXPECT_FALSE(exists(d.file("o.pdf")));
}

TEST(Lineroll, NulBytesAreText)
{
    TempDir d("lineroll");
    // a NUL byte inside a line, one that begins a line, and a long line
    // of NUL bytes and letters, cut where 511 bytes are full
    std::string nuls;
    // 300 pairs of "x" and NUL make a line of 600 bytes, which has to be cut once.
    for (int i = 0; i < 300; i++)
        nuls += std::string("x\0", 2);
    // The length 10 is given because a string built from the bare literal would stop at its first
    // NUL. No digit may directly follow a \0 here, or it would become part of the octal escape.
    write_file(d, "n.txt",
               std::string("ab\0cd\n\0ef\n", 10) + nuls + "\nlast\n");
    Result r = lineroll(d, "-o out.pdf n.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    check_pdf(d.file("out.pdf"));

    // the byte reaches the page as code 0, between the letters
    std::string doc = qdf(d.file("out.pdf"));
    // A string with a NUL is looked for in hex: 61 62 00 63 64 is "ab", NUL, "cd". Tj shows the
    // first line; the ' operator of the later ones first moves to the next line.
    EXPECT_NE(doc.find("<6162006364>Tj"), std::string::npos);
    EXPECT_NE(doc.find("<006566>'"), std::string::npos);
    std::string hex;
    for (int i = 0; i < 255; i++)
        hex += "7800";
    // The first piece is 255 pairs and one more "x": 2 * 255 + 1 = 511 bytes.
    EXPECT_NE(doc.find("<" + hex + "78>'"), std::string::npos);
    // The other 89 bytes begin with the NUL of the pair that was cut, followed by 44 whole pairs.
    // Each pair is four hex digits, hence 4 * 44.
    EXPECT_NE(doc.find("<00" + hex.substr(0, 4 * 44) + ">'"),
              std::string::npos);
    EXPECT_NE(doc.find("(last)'"), std::string::npos);

    // and a reader sees every line whole, in its place
    std::string text;
    run("pdftotext -layout '" + d.file("out.pdf") + "' -", &text);
    // The NUL comes out of pdftotext as a blank between the letters.
    EXPECT_NE(text.find("ab cd\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" ef\n"), std::string::npos) << text;
    EXPECT_NE(text.find("last"), std::string::npos) << text;
    std::string info;
    run("pdfinfo '" + d.file("out.pdf") + "'", &info);
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
}

TEST(Lineroll, OutputThatCannotBeWrittenIsAFailure)
{
    TempDir d("lineroll");
    write_file(d, "t.txt", lines(3));
    // Opening /dev/full succeeds but writing to it fails as on a full disk, so the error arises
    // only after the document was begun.
    Result r = lineroll(d, "-o /dev/full t.txt");
    EXPECT_EQ(r.status, 99);
    EXPECT_NE(r.err.find("fatal exception: [1014] "), std::string::npos)
        << r.err;
    // a device is never removed
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(Lineroll, FileNamesAreTheBytesGiven)
{
    for (const char *name : byte_names) {
        SCOPED_TRACE(name);
        // Each name gets a fresh directory, because the listing below is compared as a whole.
        TempDir d("lineroll");
        const std::string in = std::string(name) + ".txt";
        const std::string out = std::string(name) + ".pdf";
        write_file(d, in, "text\n");
        Result r = lineroll(d, "-o '" + out + "' '" + in + "'");
        EXPECT_EQ(r.status, 0) << r.err;
        // stderr.txt comes from the redirection in lineroll(). A name converted to another
        // encoding would show up here as an extra or a missing entry.
        std::set<std::string> want = {in, out, "stderr.txt"};
        EXPECT_EQ(listing(d.path()), want);
        check_pdf(d.file(out));
    }
}

/* lineroll loads no image library when it starts (they cost it more
 * than a tenth of the time of a short file); pixmount does */
TEST(Lineroll, StartsWithoutTheImageLibraries)
{
    // Returns the lines of the file's dynamic section that name a library it is linked to, or an
    // empty string if readelf cannot be started.
    auto needed = [](const std::string &file) {
        std::string out;
        FILE *p = popen(("readelf -d '" + file + "'").c_str(), "r");
        if (p == nullptr)
            return out;
        char buf[512];
        while (std::fgets(buf, sizeof buf, p) != nullptr)
            if (std::strstr(buf, "(NEEDED)") != nullptr)
                out += buf;
        pclose(p);
        return out;
    };
    const std::string mine = needed(prog);
    // Without this check an empty readelf output would let the searches below pass, as they only
    // ask that names are absent.
    ASSERT_NE(mine.find("libc.so"), std::string::npos) << mine;
    for (const char *lib : {"libtiff", "libpng", "libjpeg"})
        EXPECT_EQ(mine.find(lib), std::string::npos) << lib << "\n" << mine;
    // The counterpart: the same three names must turn up for pixmount, which shows that the search
    // would find them.
    const std::string images =
        needed(std::string(FOLVEX_PROG_DIR) + "/pixmount");
    for (const char *lib : {"libtiff", "libpng", "libjpeg"})
        EXPECT_NE(images.find(lib), std::string::npos) << lib << "\n"
                                                       << images;
}

} // namespace
