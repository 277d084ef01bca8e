/* Data sources and the stream copier: the memory and file sources, slices
 * of files, short files, missing files and the compression switch. */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "p_filter.h"
#include "p_intern.h"
#include "pc_core.h"
#include "pc_output.h"
#include "pc_resource.h"

namespace {

/* a context with an open in-memory output and no page */
class ImgFilter : public OutputFixture {
protected:
    std::string data;   /* the bytes of the virtual file "src.bin" */

    void SetUp() override
    {
        p = pdf__new(NULL, NULL, NULL, NULL, NULL);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(raised([&] {
            pdc_outctl oc;
            pdc_init_outctl(&oc);
            pdc_init_output(p, p->out, 17, &oc);
            pdc_set_compresslevel(p->out, 0);
        }), 0) << errmsg();
        (void) output();

        // i * 7 alone would repeat every 256 bytes; adding i / 256 makes the blocks differ (byte 0
        // is 0, byte 256 is 1), so a slice from a wrong offset shows.
        for (int i = 0; i < 3000; i++)
            data.push_back((char) (i * 7 + i / 256));
        ASSERT_EQ(raised([&] {
            pdc__create_pvf(p->pdc, "src.bin", data.data(), data.size(), "");
        }), 0) << errmsg();
    }

    void TearDown() override { pdf__delete(p); }

    /* the body between "stream\n" and "\nendstream\n" of the output */
    static std::string body(const std::string &out)
    {
        // The end is searched from the back, so a body that holds the closing words itself is
        // taken whole. An empty body has e equal to b + 7, the length of the opening word and its
        // newline, and gives an empty string.
        size_t b = out.find("stream\n");
        size_t e = out.rfind("\nendstream\n");
        if (b == std::string::npos || e == std::string::npos || e < b + 7)
            return "<no stream>";
        return out.substr(b + 7, e - b - 7);
    }
};

/* the fill sizes a file source delivered */
std::vector<size_t> fills;

// Wraps the library's fill and passes its result on. A size is recorded when data came, so the
// last call that reports the end adds no entry. The callback has no spare argument, hence the
// shared list.
pdc_bool counting_fill(PDF *p, PDF_data_source *src)
{
    pdc_bool more = pdf_data_source_file_fill(p, src);
    if (more)
        fills.push_back(src->bytes_available);
    return more;
}

// The source keeps the pointer to the name, which must stay valid until the copy is done. Clearing
// fills ties the list to the newest source, so one source must be used up before the next is made.
PDF_data_source file_source(const char *name, long offset, long length)
{
    PDF_data_source src = {};
    src.private_data = (void *) name;
    src.offset = offset;
    src.length = length;
    src.init = pdf_data_source_file_init;
    src.fill = counting_fill;
    src.terminate = pdf_data_source_file_terminate;
    fills.clear();
    return src;
}

TEST_F(ImgFilter, MemorySourceDeliversItsBlockOnce)
{
    static const char block[] = "abc\0def";
    struct {
        const char *start;
        size_t length;
        const char *expected;
        size_t explen;
    } cases[] = {
        {block, 7, block, 7},
        {block, 0, "", 0},
        {NULL, 0, "", 0},   /* an empty block without memory */
    };

    for (auto &c : cases) {
        // init and terminate stay null: a block in memory needs nothing opened or closed. The
        // length counts, not the zero byte inside the block, so all 7 bytes arrive.
        PDF_data_source src = {};
        src.buffer_start = (pdc_byte *) c.start;
        src.buffer_length = c.length;
        src.fill = pdf_data_source_buf_fill;

        std::string out = run([&](PDF *p) { pdf_copy_stream(p, &src, 0); });
        EXPECT_EQ(out, "stream\n" + std::string(c.expected, c.explen) +
                           "\nendstream\n");
        EXPECT_EQ(pdc_get_pdfstreamlength(p->out), (pdc_off_t) c.explen);
    }
}

TEST_F(ImgFilter, FileSourceCopiesSlicesInPiecesOf1K)
{
    // A length of 0 means up to the end of the file: 3000 bytes come as 1024 + 1024 + 952. In the
    // slice of 2500 the last piece is 452, cut by the length and not by the file. A slice of
    // exactly 1024 must give no empty second piece.
    struct {
        long offset, length;
        std::vector<size_t> pieces;
    } cases[] = {
        {0, 0, {1024, 1024, 952}},          /* to the end of the file */
        {100, 2500, {1024, 1024, 452}},     /* a slice from position 100 */
        {2999, 1, {1}},
        {0, 1024, {1024}},
    };

    for (auto &c : cases) {
        PDF_data_source src = file_source("src.bin", c.offset, c.length);
        std::string out = run([&](PDF *p) { pdf_copy_stream(p, &src, 0); });
        size_t n = c.length != 0 ? (size_t) c.length
                                 : data.size() - (size_t) c.offset;

        EXPECT_EQ(body(out), data.substr((size_t) c.offset, n))
            << "offset " << c.offset << " length " << c.length;
        EXPECT_EQ(fills, c.pieces);
        // The copy ends with the terminate callback, after which both pointers are null.
        EXPECT_EQ(src.buffer_start, nullptr);
        EXPECT_EQ(src.private_data, nullptr);
    }
}

TEST_F(ImgFilter, ShortFileFailsAfterTheStreamNamingTheFile)
{
    // The slice asks for 1500 bytes from 2000, but the file ends at 3000. The 1000 bytes that
    // exist are delivered and the stream is closed before the error is raised.
    PDF_data_source src = file_source("src.bin", 2000, 1500);

    EXPECT_EQ(raised([&] { pdf_copy_stream(p, &src, 0); }), 1056);
    EXPECT_EQ(errmsg(), "Error reading data from file 'src.bin'");
    std::string out = output();
    EXPECT_EQ(body(out), data.substr(2000));
    EXPECT_EQ(fills, (std::vector<size_t>{1000}));
}

TEST_F(ImgFilter, MissingFileFailsBeforeTheStream)
{
    PDF_data_source src = file_source("no-such-file.bin", 0, 0);

    /* 1010 or one of its variants, by the reason of the failure */
    int err = raised([&] { pdf_copy_stream(p, &src, 0); });
    EXPECT_NE(err, 0) << errmsg();
    EXPECT_NE(errmsg().find("embedded file 'no-such-file.bin'"),
              std::string::npos) << errmsg();
    EXPECT_EQ(output(), "");
    EXPECT_EQ(src.buffer_start, nullptr);   /* the file came first */
}

TEST_F(ImgFilter, UncompressedCopyKeepsTheDocumentLevel)
{
    pdc_set_compresslevel(p->out, 6);
    std::string text(2000, 'x');

    // The uncompressed copy goes first: had it left the level at 0, the compressed one after it
    // would fail to shrink 2000 equal bytes below 500.
    for (pdc_bool compress : {pdc_false, pdc_true}) {
        PDF_data_source src = {};
        src.buffer_start = (pdc_byte *) text.data();
        src.buffer_length = text.size();
        src.fill = pdf_data_source_buf_fill;

        std::string out =
            run([&](PDF *p) { pdf_copy_stream(p, &src, compress); });
        if (compress) {
            EXPECT_LT(body(out).size(), text.size() / 4);
        } else {
            EXPECT_EQ(body(out), text);
        }
        EXPECT_EQ(pdc_get_compresslevel(p->out), 6);
    }
}

} // namespace
