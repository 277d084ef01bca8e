/* File attachments given with the options of document begin and end: the
 * exact /Filespec and embedded-file objects, files of several
 * sizes coming back byte for byte through pdfdetach (uncompressed and
 * compressed), the EmbeddedFiles name tree, and the refusals.  A begin that
 * fails after its attachments were parsed releases them cleanly. */
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "doc_file_fixture.h"

#include "folvex.h"
#include "p_intern.h"

namespace {

// The lambdas given to client_call capture nothing, so their arguments and result travel through
// these variables. They hold plain pointers: the strings behind them must live until the call
// returns.
const char *g_docopts;
const char *g_endopts;
const char *g_compress;
int g_result;

// ASSERT_NE leaves only this helper when the file cannot be opened; the test is marked as failed
// but its caller goes on.
void write_file(const std::string &name, const std::string &data)
{
    FILE *f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

/* bytes that no compressor leaves as they are */
std::string pattern_bytes(size_t n, unsigned seed)
{
    // The length is fixed beforehand, so the loop only overwrites bytes; the same n and seed give
    // the same string again, which lets the tests recompute the content instead of keeping it.
    std::string s(n, '\0');
    unsigned x = seed;
    for (size_t i = 0; i < n; i++) {
        // A linear congruential step that wraps around in unsigned arithmetic. The byte is taken
        // from bit 16 upwards because the low bits of such a generator repeat quickly. With seed
        // 1, x becomes 1103527590, shifted 16838, and the first byte is C6.
        x = x * 1103515245u + 12345u;
        s[i] = (char) (x >> 16);
    }
    return s;
}

/* one document: 0 or the error number */
int make_doc(PDF *p, const char *docopts, const char *compress,
             const char *endopts)
{
    g_docopts = docopts;
    g_endopts = endopts;
    g_compress = compress;
    return client_call(p, [](PDF *q) {
        PDF_begin_document(q, "", 0, g_docopts);
        // Set after the begin and before the end: attachments given to the begin are written with
        // the level in force before this call, those given to the end with this one.
        PDF_set_value(q, "compress", std::atoi(g_compress));
        PDF_begin_page_ext(q, 10, 10, "");
        PDF_end_page_ext(q, "");
        PDF_end_document(q, g_endopts);
    });
}

// EXPECT_EQ is used because a function that returns a value cannot use the ASSERT forms; the path
// is returned even when the check has failed.
std::string saved_pdf(const TempDir &dir, const std::string &pdf)
{
    std::string file = dir.file("out.pdf");
    write_file(file, pdf);
    std::string out;
    EXPECT_EQ(run("qpdf --check '" + file + "'", &out), 0) << out;
    return file;
}

TEST(Attachment, FilesComeBackByteForByte)
{
    // The sizes lie just below, at and just above 1024, with a single byte and a length of several
    // such blocks at the ends.
    static const size_t sizes[] = {1, 1023, 1024, 1025, 3000};
    static const char *const levels[] = {"0", "6"};

    for (const char *level : levels) {
        TempDir dir("attach");
        std::string endopts = "attachments={";
        for (size_t n : sizes) {
            std::string name = "f" + std::to_string(n) + ".bin";
            // The size doubles as seed, so every file has content of its own and a mix-up between
            // files would show.
            write_file(dir.file(name), pattern_bytes(n, (unsigned) n));
            endopts += "{filename={" + dir.file(name) + "}} ";
        }
        endopts += "}";

        Lib lib;
        ASSERT_EQ(make_doc(lib.p, "", level, endopts.c_str()), 0)
            << PDF_get_errmsg(lib.p);
        std::string pdf = fetch_doc(lib.p);
        // Both directions are tested at once: the filter must be present at level 6 and absent at
        // level 0.
        EXPECT_EQ(pdf.find("/Filter/FlateDecode\n/Length") !=
                      std::string::npos,
                  std::string(level) != "0")
            << level;
        std::string file = saved_pdf(dir, pdf);

        std::string out;
        EXPECT_EQ(run("pdfdetach -list '" + file + "'", &out), 0) << out;
        // The number equals the count of entries in sizes and has to be changed along with that
        // table.
        EXPECT_NE(out.find("5 embedded files"), std::string::npos) << out;
        std::string outdir = dir.file("out");
        ASSERT_EQ(run("mkdir '" + outdir + "' && pdfdetach -saveall -o '" +
                          outdir + "' '" + file + "'",
                      &out),
                  0)
            << out;
        for (size_t n : sizes) {
            std::string name = "f" + std::to_string(n) + ".bin";
            EXPECT_EQ(slurp(outdir + "/" + name),
                      pattern_bytes(n, (unsigned) n))
                << name << " at level " << level;
            // /Size gives the length before compression, so the same number is expected at both
            // levels.
            EXPECT_NE(pdf.find("/Params<</Size " + std::to_string(n) +
                               ">>\n"),
                      std::string::npos);
        }
    }
}

// One file is given to the begin and one to the end of the same document, to show that the call
// decides both where the objects are placed and how they are compressed.
TEST(Attachment, ObjectsExactAndPlacedByTheCall)
{
    TempDir dir("attachobj");
    write_file(dir.file("a.txt"), "hello\n");
    write_file(dir.file("b.txt"), "world\n");
    std::string begin = "attachments={{filename={" + dir.file("a.txt") +
                        "} mimetype=text/plain description={first file} "
                        "name={Alpha}}}";
    std::string end = "attachments={{filename={" + dir.file("b.txt") + "}}}";

    Lib lib;
    // Level 0 applies only after the begin, which is why a.txt is still expected with /FlateDecode
    // while b.txt is stored as it is.
    ASSERT_EQ(make_doc(lib.p, begin.c_str(), "0", end.c_str()), 0)
        << PDF_get_errmsg(lib.p);
    std::string pdf = fetch_doc(lib.p);

    /* given at the begin: right after the procedure set and the page-tree
     * reservation, with the level in force then */
    EXPECT_NE(pdf.find("3 0 obj\n<</Type/Filespec\n/F(a.txt)\n"
                       "/Desc(first file)\n/EF<</F 4 0 R\n>>\n>>\nendobj\n"
                       "4 0 obj\n<</Type/EmbeddedFile\n/Subtype/text#2Fplain\n"
                       "/Params<</Size 6>>\n/Filter/FlateDecode\n"
                       "/Length 5 0 R\n>>\nstream\n"),
              std::string::npos)
        << pdf;
    /* given at the end: before the information dictionary, uncompressed */
    size_t fs = pdf.find("<</Type/Filespec\n/F(b.txt)\n/EF<</F ");
    ASSERT_NE(fs, std::string::npos) << pdf;
    // The search starts at fs, so the embedded file of a.txt, which comes earlier, cannot satisfy
    // it.
    EXPECT_NE(pdf.find("<</Type/EmbeddedFile\n/Params<</Size 6>>\n/Length ",
                       fs),
              std::string::npos);
    // One line break belongs to the data, the other stands before endstream; /Size 6 counts the
    // first only.
    EXPECT_NE(pdf.find("stream\nworld\n\nendstream", fs), std::string::npos);
    EXPECT_LT(fs, pdf.find("/Producer"));

    /* the name tree: the given name, else the base name */
    EXPECT_NE(pdf.find("/Names<</EmbeddedFiles "), std::string::npos);
    // The entry leads to object 3, the /Filespec dictionary, and not to the embedded file in
    // object 4.
    EXPECT_NE(pdf.find("(Alpha) 3 0 R\n"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("(b.txt) "), std::string::npos);

    std::string file = saved_pdf(dir, pdf);
    std::string out;
    EXPECT_EQ(run("qpdf --list-attachments '" + file + "'", &out), 0) << out;
    EXPECT_NE(out.find("Alpha"), std::string::npos) << out;
    EXPECT_EQ(run("qpdf --show-attachment=Alpha '" + file + "'", &out), 0);
    EXPECT_EQ(out, "hello\n");
}

// Both files have the name same, and the later one has to win: one entry in the name tree, leading
// to two.txt.
TEST(Attachment, SameNameTwiceKeepsOneEntryForTheNewerFile)
{
    TempDir dir("attachdup");
    write_file(dir.file("one.txt"), "one");
    write_file(dir.file("two.txt"), "two");
    std::string end = "attachments={{filename={" + dir.file("one.txt") +
                      "} name=same} {filename={" + dir.file("two.txt") +
                      "} name=same}}";
    Lib lib;
    ASSERT_EQ(make_doc(lib.p, "", "0", end.c_str()), 0)
        << PDF_get_errmsg(lib.p);
    std::string pdf = fetch_doc(lib.p);
    size_t first = pdf.find("(same) ");
    ASSERT_NE(first, std::string::npos);
    // Continues one character behind the first match, so a second entry of that name would be
    // found.
    EXPECT_EQ(pdf.find("(same) ", first + 1), std::string::npos);
    /* the entry refers to the /Filespec dictionary of the second file */
    size_t filespec = pdf.find("/F(two.txt)");
    ASSERT_NE(filespec, std::string::npos);
    // Works backwards from the file name to the object number: the nearest " 0 obj" before it ends
    // the number and the line break before that begins it. From "\n7 0 obj\n" the id is "7".
    size_t head = pdf.rfind(" 0 obj\n", filespec);
    size_t nl = pdf.rfind('\n', head - 1);
    std::string id = pdf.substr(nl + 1, head - nl - 1);
    std::string entry = "(same) " + id + " 0 R";
    EXPECT_EQ(pdf.compare(first, entry.size(), entry), 0)
        << pdf.substr(first, 40) << " id " << id;
    std::string file = saved_pdf(dir, pdf);
    std::string out;
    EXPECT_EQ(run("qpdf --show-attachment=same '" + file + "'", &out), 0);
    EXPECT_EQ(out, "two");
}

TEST(Attachment, Refusals)
{
    TempDir dir("attachbad");
    write_file(dir.file("empty.bin"), "");
    write_file(dir.file("x.bin"), "x");

    // The text in msgpart has to occur in the error message, so a case also proves which file or
    // option was refused.
    struct Case {
        std::string what;
        std::string docopts;
        int errnum;
        const char *msgpart;
    };
    // In the last row the first file is valid and already accepted when the second one fails; the
    // message must name empty.bin, not x.bin.
    const Case cases[] = {
        {"empty file",
         "attachments={{filename={" + dir.file("empty.bin") + "}}}", 1062,
         "attachment file"},
        {"missing file",
         "attachments={{filename={" + dir.file("nothere.bin") + "}}}", 1016,
         "nothere.bin"},
        {"no file name", "attachments={{name=x}}", 1428, "filename"},
        {"description below PDF 1.6",
         "compatibility=1.5 attachments={{filename={" + dir.file("x.bin") +
             "} description=d}}",
         1432, "description"},
        {"the second of two fails",
         "attachments={{filename={" + dir.file("x.bin") + "}} {filename={" +
             dir.file("empty.bin") + "}}}",
         1062, "empty.bin"},
    };
    for (const Case &c : cases) {
        Lib lib;
        EXPECT_EQ(make_doc(lib.p, c.docopts.c_str(), "6", ""), c.errnum)
            << c.what << ": " << PDF_get_errmsg(lib.p);
        EXPECT_NE(std::string(PDF_get_errmsg(lib.p)).find(c.msgpart),
                  std::string::npos)
            << c.what << ": " << PDF_get_errmsg(lib.p);
    }

    /* the same at the end of a document */
    Lib lib;
    // The begin gets no attachments, so the error comes from the end of the document, with the
    // same number as for an empty file at the begin.
    std::string end = "attachments={{filename={" + dir.file("empty.bin") +
                      "}}}";
    EXPECT_EQ(make_doc(lib.p, "", "6", end.c_str()), 1062);
}

// The options are valid here and the begin fails only because the output file cannot be created,
// at a point where attachments have been given.
TEST(Attachment, FailedBeginReleasesItsAttachments)
{
    TempDir dir("attachfail");
    write_file(dir.file("x.bin"), "data");
    std::string opts =
        "attachments={{filename={" + dir.file("x.bin") + "} name=n}}";
    // The directories in this path do not exist, so opening the file fails. The path is passed
    // through g_endopts, which serves as the file name in this test.
    std::string target = dir.file("no/such/dir/out.pdf");
    g_docopts = opts.c_str();
    g_endopts = target.c_str();

    Lib lib;
    // The failure is reported by the return value -1 and not as an error raised through
    // client_call, which therefore has to return 0.
    ASSERT_EQ(client_call(lib.p, [](PDF *q) {
                  g_result = PDF_begin_document(q, g_endopts, 0, g_docopts);
              }),
              0);
    EXPECT_EQ(g_result, -1);
    EXPECT_EQ(lib.p->document, nullptr);

    /* the context goes on to a complete document */
    ASSERT_EQ(make_doc(lib.p, "", "0", ""), 0) << PDF_get_errmsg(lib.p);
    // The second document is made without attachments, so an embedded file in it could only be
    // left over from the failed begin.
    EXPECT_EQ(fetch_doc(lib.p).find("/EmbeddedFile"), std::string::npos);
}

} /* namespace */
