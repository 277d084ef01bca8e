/* Tests of the PDF output stream and the PDF file structure: destinations,
 * buffer growth, flush modes, failed writes, compression, objects, names,
 * strings, file names, the cross-reference table and the trailer. */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "folvex.h"
#include "pc_core.h"
#include "pc_deflate.h"
#include "pc_output.h"
#include "pdf_tools.h"
#include "temp_files.h"

namespace {

std::string inflate_all(const std::string &in)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    EXPECT_EQ(inflateInit(&z), Z_OK);
    std::string out;
    char buf[65536];
    z.next_in = (Bytef *) in.data();
    z.avail_in = (uInt) in.size();
    int rc;
    do {
        z.next_out = (Bytef *) buf;
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    EXPECT_EQ(rc, Z_STREAM_END);
    inflateEnd(&z);
    return out;
}

/* runs qpdf --check on a file; returns its exit status */
int qpdf_check(const std::string &path)
{
    std::string cmd = "qpdf --check '" + path + "' >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

/* what a write procedure received */
struct Sink {
    std::string data;
    int calls = 0;
    size_t shortfall = 0; /* bytes to refuse per call */
};

size_t sink_writeproc(pdc_output *out, void *data, size_t size)
{
    Sink *s = (Sink *) pdc_get_opaque(out);
    s->calls++;
    size_t take = size > s->shortfall ? size - s->shortfall : 0;
    s->data.append((const char *) data, take);
    return take;
}

std::string content_text()
{
    std::string s;
    for (int i = 0; i < 200; i++)
        s += "0 0 m " + std::to_string(i) + " " + std::to_string(i * 2) +
             " l S\n";
    return s;
}

class OutputTest : public ::testing::Test {
protected:
    pdc_core *pdc = nullptr;
    pdc_output *out = nullptr;
    TempDir tmp{"outtest"};
    std::string dir;
    /* memory output fetched in pieces while the document is written */
    bool fetch_pieces = false;
    std::vector<std::string> pieces;

    void SetUp() override
    {
        pdc = pdc_new_core(NULL, NULL, NULL, NULL, NULL, "Folvex", "7.0.5");
        ASSERT_NE(pdc, nullptr);
        pdc->compatibility = 16;
        out = pdc_boot_output(pdc);
        ASSERT_NE(out, nullptr);
        dir = tmp.path();
        ASSERT_FALSE(dir.empty());
    }

    void TearDown() override
    {
        pdc_cleanup_output(out, pdc_false);
        pdc_free(pdc, out);
        pdc_delete_core(pdc);
    }

    /* runs body in a protected block; the error number, or 0 */
    template <class F> int raised(F &&body)
    {
        if (pdc_try(pdc, body))
            return pdc_get_errnum(pdc);
        return 0;
    }

    bool open_output(pdc_outctl *oc, void *opaque = nullptr, int compat = 16)
    {
        pdc_init_digest(out);
        unsigned char seed[] = "folvex test document";
        pdc_update_digest(out, seed, sizeof seed - 1);
        pdc_finish_digest(out, pdc_false);
        return pdc_init_output(opaque, out, compat, oc) != 0;
    }

    bool open_memory(pdc_flush_state flush = pdc_flush_page)
    {
        pdc_outctl oc;
        pdc_init_outctl(&oc);
        oc.flush = flush;
        return open_output(&oc);
    }

    bool open_sink(Sink *sink, pdc_flush_state flush = pdc_flush_page)
    {
        pdc_outctl oc;
        pdc_init_outctl(&oc);
        oc.writeproc = sink_writeproc;
        oc.flush = flush;
        return open_output(&oc, sink);
    }

    /* Closing the output closes standard output, so this runs in a child
     * whose standard output is the file at path: it writes a small
     * document to "-"; close_step closes the output and gives the child's
     * exit status, which is returned (2, 3: the child could not start). */
    template <class F> int small_pdf_to_stdout(const std::string &path,
                                               F &&close_step)
    {
        fflush(stdout);
        pid_t pid = fork();
        if (pid < 0)
            return -1;
        if (pid == 0) {
            FILE *f = fopen(path.c_str(), "wb");
            if (f == NULL || dup2(fileno(f), 1) < 0)
                _exit(2);
            fclose(f);
            pdc_outctl oc;
            pdc_init_outctl(&oc);
            oc.filename = (char *) "-";
            if (!open_output(&oc))
                _exit(3);
            write_small_pdf();
            _exit(close_step());
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    void fetch()
    {
        if (!fetch_pieces)
            return;
        pdc_off_t size = -1;
        char *p = pdc_get_stream_contents(out, &size);
        ASSERT_GE(size, 0);
        pieces.emplace_back(p, (size_t) size);
    }

    /* the body of a one-page document: catalog, page tree, page, a
     * compressed content stream with an indirect length, information
     * dictionary, cross-reference table and trailer */
    void write_small_pdf()
    {
        pdc_id root = pdc_alloc_id(out);
        pdc_id pages = pdc_alloc_id(out);
        pdc_id page = pdc_alloc_id(out);

        pdc_begin_obj(out, root);
        pdc_printf(out, "<</Type/Catalog/Pages %ld 0 R>>\n", pages);
        pdc_puts(out, "endobj\n");
        fetch();

        pdc_begin_obj(out, pages);
        pdc_printf(out, "<</Type/Pages/Kids[%ld 0 R]/Count 1>>\n", page);
        pdc_puts(out, "endobj\n");

        pdc_id contents = pdc_alloc_id(out);
        pdc_begin_obj(out, page);
        pdc_printf(out, "<</Type/Page/Parent %ld 0 R/MediaBox[0 0 %f %f]"
                        "/Resources<<>>/Contents %ld 0 R>>\n",
                   pages, 595.0, 841.89, contents);
        pdc_puts(out, "endobj\n");
        fetch();

        pdc_begin_obj(out, contents);
        pdc_puts(out, "<<");
        if (pdc_get_compresslevel(out) > 0)
            pdc_puts(out, "/Filter/FlateDecode\n");
        pdc_id length_id = pdc_alloc_id(out);
        pdc_printf(out, "%s %ld 0 R\n", "/Length", length_id);
        pdc_puts(out, ">>\n");
        pdc_begin_pdfstream(out);
        std::string text = content_text();
        pdc_write(out, text.data(), text.size() / 2);
        fetch();
        pdc_write(out, text.data() + text.size() / 2,
                  text.size() - text.size() / 2);
        pdc_end_pdfstream(out);
        pdc_puts(out, "endobj\n");
        pdc_put_pdfstreamlength(out, length_id);
        fetch();

        pdc_id info = pdc_begin_obj(out, 0);
        pdc_puts(out, "<</Producer ");
        pdc_put_pdfstring(out, "Folvex (test) \\ run", 0);
        pdc_puts(out, "/Subject ");
        pdc_put_pdfname(out, "A B#", 0);
        pdc_puts(out, ">>\nendobj\n");

        pdc_write_xref(out);
        pdc_write_trailer(out, info, root, 0, -1, -1, -1);
        fetch();
    }

    /* checks the structure of a written document: header, xref entries
     * pointing at their objects, trailer with equal /ID halves */
    void check_structure(const std::string &pdf)
    {
        ASSERT_GE(pdf.size(), 15u);
        EXPECT_EQ(pdf.substr(0, 15),
                  std::string("%PDF-1.6\n%\xE4\xE3\xCF\xD2\n", 15));
        EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");

        /* the trailer, with /ID halves and startxref read back */
        const std::string head = "trailer\n<</Size 7\n/Root 1 0 R\n"
                                 "/Info 6 0 R\n/ID[<";
        size_t t = pdf.rfind(head);
        ASSERT_NE(t, std::string::npos);
        std::string tail = pdf.substr(t + head.size());
        ASSERT_GT(tail.size(), 32u + 2 + 32 + 3 + 3 + 10 + 7);
        std::string id0 = tail.substr(0, 32), id1 = tail.substr(34, 32);
        EXPECT_EQ(tail.substr(32, 2), "><");
        EXPECT_EQ(id0.find_first_not_of("0123456789ABCDEF"),
                  std::string::npos);
        EXPECT_EQ(id0, id1);
        const std::string mid = ">]\n>>\nstartxref\n";
        ASSERT_EQ(tail.substr(66, mid.size()), mid);
        std::string num = tail.substr(66 + mid.size());
        ASSERT_EQ(num.substr(num.size() - 7), "\n%%EOF\n");
        num = num.substr(0, num.size() - 7);
        ASSERT_FALSE(num.empty());
        EXPECT_EQ(num.find_first_not_of("0123456789"), std::string::npos);
        size_t xref = std::stoul(num);
        ASSERT_LT(xref, pdf.size());
        EXPECT_EQ(pdf.compare(xref, 12, "xref\n0 7\n000"), 0);

        size_t entries = pdf.find('\n', xref + 5) + 1;
        EXPECT_EQ(pdf.substr(entries, 20), "0000000000 65535 f \n");
        for (int id = 1; id <= 6; id++) {
            std::string e = pdf.substr(entries + 20 * id, 20);
            ASSERT_EQ(e.substr(10), " 00000 n \n") << "entry " << id;
            size_t off = std::stoul(e.substr(0, 10));
            std::string head = std::to_string(id) + " 0 obj\n";
            EXPECT_EQ(pdf.compare(off, head.size(), head), 0)
                << "entry " << id << " points to offset " << off;
        }
        /* every object was written where it belongs: the stream length
         * object (5) at its own offset, no placeholder */
        size_t len5 = std::stoul(pdf.substr(entries + 100, 10)) + 8;
        EXPECT_TRUE(isdigit((unsigned char) pdf[len5])) << pdf.substr(len5, 20);
        EXPECT_EQ(pdf.find("unused object"), std::string::npos);
    }

    void check_with_qpdf(const std::string &pdf, const char *name)
    {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << pdf;
        EXPECT_EQ(qpdf_check(path), 0) << name;
    }
};

/* ---- complete documents to every destination ---------------------------- */

TEST_F(OutputTest, DocumentToNamedFile)
{
    std::string path = dir + "/named.pdf";
    pdc_outctl oc;
    pdc_init_outctl(&oc);
    oc.filename = (char *) path.c_str();
    ASSERT_TRUE(open_output(&oc));
    write_small_pdf();
    pdc_close_output(out);

    std::string pdf = slurp(path);
    check_structure(pdf);
    EXPECT_EQ(qpdf_check(path), 0);
}

TEST_F(OutputTest, DocumentToCallersStreamClosesIt)
{
    std::string path = dir + "/stream.pdf";
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    pdc_outctl oc;
    pdc_init_outctl(&oc);
    oc.fp = fp;
    ASSERT_TRUE(open_output(&oc));
    write_small_pdf();
    pdc_close_output(out); /* closes fp */
    EXPECT_EQ(out->fp, nullptr);

    check_structure(slurp(path));
    EXPECT_EQ(qpdf_check(path), 0);
}

TEST_F(OutputTest, DocumentToStandardOutput)
{
    std::string path = dir + "/stdout.pdf";
    EXPECT_EQ(small_pdf_to_stdout(path, [&] {
                  pdc_close_output(out);
                  /* standard output is closed now: a write to it must
                   * fail */
                  return write(1, "x", 1) == -1 ? 0 : 4;
              }),
              0);
    check_structure(slurp(path));
    EXPECT_EQ(qpdf_check(path), 0);
}

TEST_F(OutputTest, DocumentToWriteProcedure)
{
    Sink sink;
    ASSERT_TRUE(open_sink(&sink));
    EXPECT_EQ(pdc_get_opaque(out), &sink);
    write_small_pdf();
    pdc_flush_stream(out);
    EXPECT_EQ((pdc_off_t) sink.data.size(), pdc_tell_out(out));
    pdc_close_output(out);

    check_structure(sink.data);
    check_with_qpdf(sink.data, "writeproc.pdf");
    EXPECT_EQ(raised([&] { pdc_get_stream_contents(out, NULL); }), 1052);
}

TEST_F(OutputTest, DocumentToMemoryInPieces)
{
    ASSERT_TRUE(open_memory());
    fetch_pieces = true;
    write_small_pdf();
    EXPECT_FALSE(pdc_stream_not_empty(out));
    pdc_close_output(out);

    std::string whole;
    size_t sum = 0;
    for (const std::string &p : pieces) {
        whole += p;
        sum += p.size();
    }
    EXPECT_GT(pieces.size(), 4u);
    EXPECT_EQ((pdc_off_t) sum, pdc_tell_out(out));
    check_structure(whole);
    check_with_qpdf(whole, "memory.pdf");

    /* nothing left after the close */
    pdc_off_t size = -1;
    pdc_get_stream_contents(out, &size);
    EXPECT_EQ(size, 0);
}

TEST_F(OutputTest, MemoryFetchAfterCloseAndReopen)
{
    ASSERT_TRUE(open_memory());
    write_small_pdf();
    EXPECT_TRUE(pdc_stream_not_empty(out));
    pdc_close_output(out);
    pdc_off_t size = 0;
    char *p = pdc_get_stream_contents(out, &size);
    std::string first(p, (size_t) size);
    check_structure(first);

    /* a second document starts again at offset 0 with ids from 1 */
    ASSERT_TRUE(open_memory());
    EXPECT_EQ(pdc_tell_out(out), 15);
    write_small_pdf();
    pdc_close_output(out);
    p = pdc_get_stream_contents(out, &size);
    check_structure(std::string(p, (size_t) size));
}

TEST_F(OutputTest, UncompressedStreamAndLengthObject)
{
    ASSERT_TRUE(open_memory());
    pdc_set_compresslevel(out, 0);
    fetch_pieces = true;
    write_small_pdf();
    pdc_close_output(out);
    std::string whole;
    for (const std::string &p : pieces)
        whole += p;
    check_structure(whole);
    check_with_qpdf(whole, "plain.pdf");
    EXPECT_NE(whole.find("stream\n" + content_text() + "\nendstream\n"),
              std::string::npos);
    EXPECT_EQ(whole.find("/Filter"), std::string::npos);
    std::string lenobj = "5 0 obj\n" + std::to_string(content_text().size()) +
                         "\nendobj\n";
    EXPECT_NE(whole.find(lenobj), std::string::npos);
}

TEST_F(OutputTest, FailedOpeningLeavesOutputClosed)
{
    std::string path = dir + "/no/such/dir/x.pdf";
    pdc_outctl oc;
    pdc_init_outctl(&oc);
    oc.filename = (char *) path.c_str();
    EXPECT_FALSE(open_output(&oc));
    EXPECT_FALSE(out->open);
    pdc_close_output(out); /* nothing happens */
    /* the next opening works */
    ASSERT_TRUE(open_memory());
    EXPECT_EQ(pdc_tell_out(out), 15);
}

TEST_F(OutputTest, HeaderVersion)
{
    struct {
        int compat;
        const char *header;
    } cases[] = {{13, "%PDF-1.3\n"}, {16, "%PDF-1.6\n"}, {17, "%PDF-1.7\n"}};
    for (const auto &c : cases) {
        pdc_outctl oc;
        pdc_init_outctl(&oc);
        ASSERT_TRUE(open_output(&oc, nullptr, c.compat));
        pdc_close_output(out);
        pdc_off_t size = 0;
        char *p = pdc_get_stream_contents(out, &size);
        ASSERT_EQ(size, 15);
        EXPECT_EQ(std::string(p, 9), c.header);
        EXPECT_EQ(std::string(p + 9, 6), "%\xE4\xE3\xCF\xD2\n");
    }
    EXPECT_STREQ(pdc_get_pdfversion(pdc, 14), "1.4");
}

/* ---- buffer growth and flush modes ---------------------------------------- */

TEST_F(OutputTest, BufferGrowthSequence)
{
    /* capacity after a total of n bytes in a buffer that never flushes */
    struct {
        size_t total;
        size_t capacity;
    } cases[] = {
        {65536, 65536},     {65537, 131072},    {262144, 262144},
        {262145, 524288},   {1048576, 1048576}, {1048577, 2097152},
        {2097153, 3145728}, {3145729, 4194304},
    };
    std::vector<char> data(4194304, 'x');
    for (const auto &c : cases) {
        for (int chunked = 0; chunked < 2; chunked++) {
            ASSERT_TRUE(open_memory(pdc_flush_none));
            size_t have = 15;
            size_t step = chunked ? 10000 : c.total - have;
            while (have < c.total) {
                size_t n = std::min(step, c.total - have);
                pdc_write(out, data.data(), n);
                have += n;
            }
            EXPECT_EQ((size_t) (out->maxpos - out->basepos), c.capacity)
                << c.total << (chunked ? " chunked" : " at once");
            EXPECT_EQ(pdc_tell_out(out), (pdc_off_t) c.total);
            pdc_close_output(out);
        }
    }

    /* one write of 3,000,000 bytes into a fresh buffer */
    ASSERT_TRUE(open_memory(pdc_flush_none));
    pdc_write(out, data.data(), 3000000);
    EXPECT_EQ((size_t) (out->maxpos - out->basepos), 3145728u);
    pdc_close_output(out);
}

TEST_F(OutputTest, FlushModeNoneWritesOnlyAtClose)
{
    Sink sink;
    ASSERT_TRUE(open_sink(&sink, pdc_flush_none));
    std::vector<char> data(300000, 'y');
    pdc_write(out, data.data(), data.size());
    pdc_flush_stream(out);
    EXPECT_EQ(sink.calls, 0);
    pdc_close_output(out);
    EXPECT_EQ(sink.calls, 1);
    EXPECT_EQ(sink.data.size(), 15 + data.size());
}

TEST_F(OutputTest, FlushModePageWritesWhenFullAndWhenAsked)
{
    for (pdc_flush_state mode :
         {pdc_flush_page, pdc_flush_content, pdc_flush_heavy}) {
        Sink sink;
        ASSERT_TRUE(open_sink(&sink, mode));
        pdc_flush_stream(out);
        EXPECT_EQ(sink.calls, 1);
        EXPECT_EQ(sink.data.size(), 15u);
        pdc_flush_stream(out); /* empty buffer: nothing */
        EXPECT_EQ(sink.calls, 1);

        std::vector<char> data(65536 * 3, 'z');
        for (size_t i = 0; i < data.size(); i += 1000)
            pdc_write(out, data.data() + i,
                      std::min<size_t>(1000, data.size() - i));
        EXPECT_GE(sink.calls, 3);
        /* the buffer never grew: it was written out when full */
        EXPECT_EQ(out->maxpos - out->basepos, 65536);
        pdc_close_output(out);
        EXPECT_EQ(sink.data.size(), 15 + data.size());
        EXPECT_EQ((pdc_off_t) sink.data.size(), pdc_tell_out(out));
    }
}

/* ---- a destination that takes less than it is given ------------------------- */

TEST_F(OutputTest, ShortWriteRaisesAndStopsOutput)
{
    Sink sink;
    sink.shortfall = 1;
    ASSERT_TRUE(open_sink(&sink));
    pdc_puts(out, "1 0 obj\n");
    EXPECT_EQ(raised([&] { pdc_flush_stream(out); }), 1014);
    EXPECT_EQ(sink.calls, 1);
    size_t received = sink.data.size();
    EXPECT_EQ(out->basepos, nullptr);
    EXPECT_EQ(out->curpos, nullptr);
    EXPECT_EQ(out->maxpos, nullptr);

    /* the document is lost: every later write, compressed or not, each
     * flush and the close raise the failure again and deliver nothing */
    std::vector<char> big(200000, 'q');
    EXPECT_EQ(raised([&] { pdc_write(out, big.data(), big.size()); }), 1014);
    EXPECT_EQ(raised([&] { pdc_puts(out, "x"); }), 1014);
    EXPECT_EQ(raised([&] { pdc_begin_pdfstream(out); }), 1014);
    EXPECT_EQ(raised([&] {
                  pdc_begin_compress(out);
                  pdc_write(out, big.data(), big.size());
              }),
              1014);
    EXPECT_EQ(raised([&] { pdc_end_pdfstream(out); }), 1014);
    EXPECT_EQ(raised([&] { pdc_printf(out, "%d\n", 42); }), 1014);
    EXPECT_EQ(raised([&] { pdc_flush_stream(out); }), 1014);
    EXPECT_FALSE(pdc_stream_not_empty(out));
    /* the state is no output to memory: a fetch raises */
    EXPECT_EQ(raised([&] { pdc_get_stream_contents(out, NULL); }), 1014);
    EXPECT_EQ(raised([&] { pdc_close_output(out); }), 1014);
    EXPECT_FALSE(out->open);
    EXPECT_EQ(out->file_offset, nullptr);
    EXPECT_EQ(sink.calls, 1);
    EXPECT_EQ(sink.data.size(), received);

    /* the output can be opened again afterwards */
    Sink good;
    ASSERT_TRUE(open_sink(&good));
    pdc_close_output(out);
    EXPECT_EQ(good.data.size(), 15u);
}

/* a stream compressed whole fills the buffer at its end, a larger one
 * while it is written */
TEST_F(OutputTest, ShortWriteWhileCompressingWhenBufferFull)
{
    std::string noise;
    unsigned v = 1;
    for (size_t i = 0; i < PDC_ZGATHER_MAX + 400000; i++) {
        v = v * 1103515245u + 12345u;
        noise += (char) (v >> 24);
    }
    for (size_t size : {(size_t) 400000, noise.size()}) {
        SCOPED_TRACE(size);
        Sink sink;
        sink.shortfall = 1;
        ASSERT_TRUE(open_sink(&sink));
        pdc_begin_pdfstream(out);
        bool whole = size <= PDC_ZGATHER_MAX;
        EXPECT_EQ(raised([&] { pdc_write(out, noise.data(), size); }),
                  whole ? 0 : 1014);
        EXPECT_EQ(sink.calls, whole ? 0 : 1);
        if (whole) {
            EXPECT_EQ(raised([&] { pdc_end_pdfstream(out); }), 1014);
            EXPECT_FALSE(out->compressing);
            EXPECT_EQ(sink.calls, 1);
        }
        /* the lost output refuses every later write, and its close */
        EXPECT_EQ(raised([&] { pdc_write(out, noise.data(), size); }),
                  1014);
        EXPECT_EQ(raised([&] { pdc_close_output(out); }), 1014);
        EXPECT_EQ(sink.calls, 1);
    }
}

TEST_F(OutputTest, ShortWriteAtClose)
{
    Sink sink;
    sink.shortfall = 1;
    ASSERT_TRUE(open_sink(&sink, pdc_flush_none));
    pdc_puts(out, "data");
    EXPECT_EQ(raised([&] { pdc_close_output(out); }), 1014);
    EXPECT_FALSE(out->open);
    EXPECT_EQ(out->file_offset, nullptr);
    EXPECT_EQ(sink.calls, 1);
}

/* A file that takes every byte into its buffer and fails when the buffer
 * reaches the device: the failure comes with the close.  The output is
 * released all the same, and can be opened again. */
TEST_F(OutputTest, FailedCloseOfAFileRaises)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    for (pdc_flush_state mode :
         {pdc_flush_none, pdc_flush_page, pdc_flush_heavy}) {
        pdc_outctl oc;
        pdc_init_outctl(&oc);
        oc.filename = (char *) "/dev/full";
        oc.flush = mode;
        ASSERT_TRUE(open_output(&oc));
        write_small_pdf();
        EXPECT_EQ(raised([&] { pdc_flush_stream(out); }), 0);
        EXPECT_EQ(raised([&] { pdc_close_output(out); }), 1014);
        EXPECT_FALSE(out->open);
        EXPECT_EQ(out->fp, nullptr);
        EXPECT_EQ(out->fpbuf, nullptr);
        EXPECT_EQ(out->file_offset, nullptr);
    }
    std::string path = dir + "/after.pdf";
    pdc_outctl oc;
    pdc_init_outctl(&oc);
    oc.filename = (char *) path.c_str();
    ASSERT_TRUE(open_output(&oc));
    write_small_pdf();
    EXPECT_EQ(raised([&] { pdc_close_output(out); }), 0);
    EXPECT_EQ(qpdf_check(path), 0);
}

/* The same for standard output, which the output closes as its own. */
TEST_F(OutputTest, FailedCloseOfStandardOutputRaises)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(small_pdf_to_stdout("/dev/full", [&] {
                  return raised([&] { pdc_close_output(out); }) == 1014 ? 0
                                                                        : 4;
              }),
              0);
}

/* ---- compression ------------------------------------------------------------ */

/* the data between "stream\n" and "\nendstream" of the n-th stream */
std::string stream_data(const std::string &pdf, int n)
{
    size_t pos = 0;
    for (int i = 0; i <= n; i++) {
        pos = pdf.find(">>\nstream\n", pos);
        if (pos == std::string::npos)
            return "";
        pos += 10;
    }
    size_t end = pdf.find("\nendstream\n", pos);
    return pdf.substr(pos, end - pos);
}

/* the level class a zlib header records (0 fastest to 3 best), and the
 * class of a level */
int zlib_flevel(const std::string &raw)
{
    return raw.size() < 2 ? -1 : ((unsigned char) raw[1] >> 6);
}

int zlib_flevel_of(int level)
{
    return level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
}

TEST_F(OutputTest, CompressionRoundTripAndLevelChanges)
{
    Sink sink;
    ASSERT_TRUE(open_sink(&sink));

    std::string text;
    unsigned v = 7;
    for (int i = 0; i < 300000; i++) {
        v = v * 1103515245u + 12345u;
        text += (i % 3) ? (char) ('a' + (v >> 28)) : (char) (v >> 24);
    }

    /* level 6, then 0, then 9, then 6 again: each stream as its level
     * says, each length as recorded */
    const int levels[] = {6, 0, 9, 6, 1};
    std::vector<pdc_off_t> lengths;
    for (int level : levels) {
        if (level != pdc_get_compresslevel(out))
            pdc_set_compresslevel(out, level);
        pdc_puts(out, ">>\n");
        pdc_begin_pdfstream(out);
        EXPECT_EQ(out->compressing != 0, level > 0);
        /* many small writes, then one large */
        for (size_t i = 0; i < 10000; i += 7)
            pdc_write(out, text.data() + i, 7);
        pdc_write(out, text.data() + 10003, text.size() - 10003);
        pdc_end_pdfstream(out);
        EXPECT_FALSE(out->compressing);
        lengths.push_back(pdc_get_pdfstreamlength(out));
    }
    pdc_close_output(out);

    const std::string &expect = text;
    for (size_t i = 0; i < 5; i++) {
        std::string raw = stream_data(sink.data, (int) i);
        EXPECT_EQ((pdc_off_t) raw.size(), lengths[i]) << "stream " << i;
        if (levels[i] == 0)
            EXPECT_EQ(raw, expect);
        else {
            EXPECT_EQ(inflate_all(raw), expect) << "stream " << i;
            EXPECT_EQ(zlib_flevel(raw), zlib_flevel_of(levels[i]))
                << "stream " << i;
        }
    }
}

/* An operator with its numbers is the text the formatter writes for
 * "%f ... op": uncompressed, gathered for the compressor, near the end of
 * the gathering block and beyond its bound; a bad number raises and writes
 * nothing. */
TEST_F(OutputTest, OperatorsWithNumbersMatchTheFormatter)
{
    Sink sink;
    ASSERT_TRUE(open_sink(&sink));

    static const double values[] = {0, -0.0, 1, -1, 0.5, 123.456789, 1e-7,
                                    -1e-5, 2e-5, 32767.99999, 32768,
                                    -40000.4, 2147483647, 1.0 / 3, -2.5};
    const size_t nv = sizeof values / sizeof values[0];
    auto value = [&](size_t i) { return values[i % nv]; };

    /* the two forms of each operator, in two streams per level */
    const int levels[] = {0, 6};
    const size_t counts[] = {50, 20000, 120000};   /* the last > 8 MB */
    for (int level : levels) {
        for (size_t count : counts) {
            if (level != pdc_get_compresslevel(out))
                pdc_set_compresslevel(out, level);
            for (int form = 0; form < 2; form++) {
                pdc_puts(out, ">>\n");
                pdc_begin_pdfstream(out);
                for (size_t i = 0; i < count; i++) {
                    double a = value(i), b = value(i + 3), c = value(i + 7),
                           d = value(i + 11);
                    if (form == 0) {
                        pdc_printf(out, "%f %f m\n", a, b);
                        pdc_printf(out, "%f %f %f %f re\n", a, b, c, d);
                        pdc_printf(out, "%f %f %f %f %f %f c\n", a, b, c, d,
                                   b, a);
                        pdc_printf(out, "%f w\n", c);
                    } else {
                        pdc_put_op(out, "m\n", a, b);
                        pdc_put_op(out, "re\n", a, b, c, d);
                        pdc_put_op(out, "c\n", a, b, c, d, b, a);
                        pdc_put_op(out, "w\n", c);
                    }
                }
                /* a bad number: the error, and no text of the operator */
                EXPECT_EQ(raised([&] { pdc_put_op(out, "l\n", 1.0, NAN); }),
                          1907);
                EXPECT_EQ(raised([&] { pdc_put_op(out, "l\n", 3e9, 1.0); }),
                          1906);
                pdc_end_pdfstream(out);
            }
        }
    }
    pdc_close_output(out);

    int stream = 0;
    for (int level : levels) {
        for (size_t count : counts) {
            SCOPED_TRACE("level " + std::to_string(level) + ", " +
                         std::to_string(count) + " operators");
            std::string raw[2];
            for (int form = 0; form < 2; form++)
                raw[form] = stream_data(sink.data, stream++);
            std::string text[2];
            for (int form = 0; form < 2; form++)
                text[form] = level == 0 ? raw[form] : inflate_all(raw[form]);
            EXPECT_EQ(text[0].size(), text[1].size());
            if (count == counts[2]) {
                EXPECT_GT(text[1].size(), (size_t) PDC_ZGATHER_MAX);
            }
            EXPECT_TRUE(text[0] == text[1]);
            const std::string first = "0 -1 m\n0 -1 0 -40000 re\n";
            EXPECT_EQ(text[1].compare(0, first.size(), first), 0)
                << text[1].substr(0, 40);
            EXPECT_EQ(text[1].find("l\n"), std::string::npos);
        }
    }
}

/* Streams beyond the gathering bound go on through the streaming
 * compressor, fed in small and large pieces; a small stream after each is
 * compressed whole again, a very short one by the streaming compressor.  The gathering block never outgrows its bound,
 * and the destination's buffer only grows for a stream compressed whole. */
TEST_F(OutputTest, StreamsBeyondTheGatheringBound)
{
    Sink sink;
    ASSERT_TRUE(open_sink(&sink));

    /* drawing operators, as a large page holds them */
    std::string text;
    unsigned v = 3;
    while (text.size() < PDC_ZGATHER_MAX + 300000) {
        v = v * 1103515245u + 12345u;
        text += std::to_string(v >> 23) + "." + std::to_string(v >> 29) +
                " " + std::to_string((v >> 12) & 511) + " l\n";
    }
    const std::string small = text.substr(0, 5000);
    const std::string tiny = text.substr(0, PDC_ZWHOLE_MIN - 1);

    struct Case {
        int level;
        size_t piece; /* size of each write */
    } cases[] = {{1, 7}, {2, 1000}, {1, PDC_ZGATHER_MAX / 2 + 3},
                 {2, text.size()}};
    std::vector<std::string> expect;
    std::vector<int> levels;
    std::vector<pdc_off_t> lengths;
    for (const Case &c : cases) {
        pdc_set_compresslevel(out, c.level);
        const std::string *datas[] = {&text, &small, &tiny};
        for (const std::string *data : datas) {
            pdc_puts(out, ">>\n");
            pdc_begin_pdfstream(out);
            for (size_t i = 0; i < data->size(); i += c.piece)
                pdc_write(out, data->data() + i,
                          std::min(c.piece, data->size() - i));
            EXPECT_LE(out->zstage_size, PDC_ZGATHER_MAX);
            pdc_end_pdfstream(out);
            lengths.push_back(pdc_get_pdfstreamlength(out));
            expect.push_back(*data);
            levels.push_back(c.level);
        }
    }
    pdc_close_output(out);

    for (size_t i = 0; i < expect.size(); i++) {
        std::string raw = stream_data(sink.data, (int) i);
        EXPECT_EQ((pdc_off_t) raw.size(), lengths[i]) << "stream " << i;
        EXPECT_TRUE(inflate_all(raw) == expect[i]) << "stream " << i;
        EXPECT_EQ(zlib_flevel(raw), zlib_flevel_of(levels[i]))
            << "stream " << i;
    }
}

TEST_F(OutputTest, EmptyCompressedStream)
{
    ASSERT_TRUE(open_memory());
    pdc_puts(out, ">>\n");
    pdc_begin_pdfstream(out);
    pdc_end_pdfstream(out);
    pdc_close_output(out);
    pdc_off_t size = 0;
    char *p = pdc_get_stream_contents(out, &size);
    std::string raw = stream_data(std::string(p, (size_t) size), 0);
    EXPECT_GT(raw.size(), 0u);
    EXPECT_EQ(inflate_all(raw), "");
}

/* ---- objects, cross-reference table, trailer ----------------------------- */

std::string fetch_all(pdc_output *out)
{
    pdc_off_t size = 0;
    char *p = pdc_get_stream_contents(out, &size);
    return std::string(p, (size_t) size);
}

TEST_F(OutputTest, XrefOfFiveObjects)
{
    ASSERT_TRUE(open_memory());
    std::vector<pdc_off_t> offs;
    for (int i = 1; i <= 5; i++) {
        offs.push_back(pdc_tell_out(out));
        EXPECT_EQ(pdc_begin_obj(out, 0), i);
        pdc_puts(out, "null\nendobj\n");
    }
    pdc_write_xref(out);
    std::string s = fetch_all(out);
    size_t x = s.find("xref\n");
    ASSERT_NE(x, std::string::npos);
    EXPECT_EQ(out->xref_pos, (pdc_off_t) x);
    std::string expect = "xref\n0 6\n0000000000 65535 f \n";
    for (pdc_off_t o : offs) {
        char line[32];
        snprintf(line, sizeof line, "%010lld 00000 n \n", (long long) o);
        expect += line;
    }
    EXPECT_EQ(s.substr(x), expect);
}

TEST_F(OutputTest, XrefFreeListAndUnusedObject)
{
    ASSERT_TRUE(open_memory());
    for (int i = 1; i <= 6; i++)
        pdc_alloc_id(out);
    pdc_mark_free(out, 3);
    pdc_mark_free(out, 5);
    for (int id : {1, 2, 6}) {
        pdc_begin_obj(out, id);
        pdc_puts(out, "0\nendobj\n");
    }
    /* id 4 is allocated and never written */
    pdc_write_xref(out);
    std::string s = fetch_all(out);

    size_t nullobj = s.find("4 0 obj\nnull % unused object\nendobj\n");
    ASSERT_NE(nullobj, std::string::npos);
    size_t x = s.find("xref\n0 7\n");
    ASSERT_NE(x, std::string::npos);
    std::string entries = s.substr(x + 9);
    ASSERT_EQ(entries.size(), 7u * 20);
    auto entry = [&](int id) { return entries.substr(20 * id, 20); };
    EXPECT_EQ(entry(0), "0000000005 65535 f \n");
    EXPECT_EQ(entry(3), "0000000000 00001 f \n");
    EXPECT_EQ(entry(5), "0000000003 00001 f \n");
    char line[32];
    snprintf(line, sizeof line, "%010zu 00000 n \n", nullobj);
    EXPECT_EQ(entry(4), line);
    for (int id : {1, 2, 6}) {
        size_t off = std::stoul(entry(id).substr(0, 10));
        std::string head = std::to_string(id) + " 0 obj\n";
        EXPECT_EQ(s.compare(off, head.size(), head), 0) << id;
    }
}

TEST_F(OutputTest, TrailerLines)
{
    ASSERT_TRUE(open_memory());
    for (int i = 0; i < 11; i++) {
        pdc_begin_obj(out, 0);
        pdc_puts(out, "0\nendobj\n");
    }
    pdc_write_xref(out);
    pdc_off_t xref = out->xref_pos;
    pdc_write_trailer(out, 9, 10, 0, -1, -1, -1);
    std::string s = fetch_all(out);
    std::string hex;
    for (int i = 0; i < 16; i++) {
        char h[3];
        snprintf(h, sizeof h, "%02X", pdc_get_digest(out)[i]);
        hex += h;
    }
    std::string expect = "trailer\n<</Size 12\n/Root 10 0 R\n/Info 9 0 R\n"
                         "/ID[<" + hex + "><" + hex + ">]\n>>\nstartxref\n" +
                         std::to_string(xref) + "\n%%EOF\n";
    ASSERT_GE(s.size(), expect.size());
    EXPECT_EQ(s.substr(s.size() - expect.size()), expect);

    /* explicit values and the optional entries */
    pdc_write_trailer(out, -1, 3, 2, 20, 1234, 777);
    EXPECT_EQ(fetch_all(out).substr(0, 41),
              "trailer\n<</Size 20\n/Prev 1234\n/Root 3 2 R");
}

TEST_F(OutputTest, LargeXrefFlushesAndStaysExact)
{
    Sink sink;
    ASSERT_TRUE(open_sink(&sink));
    const int n = 10000;
    for (int i = 0; i < n; i++) {
        pdc_begin_obj(out, 0);
        pdc_puts(out, "0\nendobj\n");
    }
    EXPECT_GE(out->file_offset_capacity, n + 1);
    pdc_write_xref(out);
    EXPECT_EQ(out->maxpos - out->basepos, 65536);
    pdc_write_trailer(out, -1, 1, 0, -1, -1, -1);
    pdc_close_output(out);

    const std::string &s = sink.data;
    size_t x = s.find("xref\n0 10001\n");
    ASSERT_NE(x, std::string::npos);
    size_t first = x + 13;
    for (int id : {1, 2999, 3000, 3001, 6000, 9999, 10000}) {
        size_t off = std::stoul(s.substr(first + 20 * id, 10));
        std::string head = std::to_string(id) + " 0 obj\n";
        EXPECT_EQ(s.compare(off, head.size(), head), 0) << id;
    }
}

TEST_F(OutputTest, ObjectIdLimit)
{
    ASSERT_TRUE(open_memory());
    pdc_id last = 0;
    for (long i = 0; i < PDC_MAX_OBJID; i++)
        last = pdc_alloc_id(out);
    EXPECT_EQ(last, 8388607);
    EXPECT_EQ(raised([&] { pdc_alloc_id(out); }), 1932);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Too many indirect objects (> 8388607)");
    EXPECT_EQ(out->lastobj, 8388607);
}

/* ---- names, strings and file names ----------------------------------------- */

std::string written(pdc_output *out)
{
    return fetch_all(out);
}

TEST_F(OutputTest, PdfNames)
{
    ASSERT_TRUE(open_memory());
    written(out);
    struct {
        std::string in;
        const char *expect;
    } cases[] = {
        {"Times-Roman", "/Times-Roman"},
        {"A B#\xE9", "/A#20B#23#E9"},
        {"", "/"},
        {"()<>[]{}/%#", "/#28#29#3C#3E#5B#5D#7B#7D#2F#25#23"},
        {"!~\x7F\x21\x20\x01", "/!~#7F!#20#01"},
        {"a.b_c;d", "/a.b_c;d"},
    };
    for (const auto &c : cases) {
        pdc_put_pdfname(out, c.in.data(), c.in.size());
        EXPECT_EQ(written(out), c.expect) << c.in;
        pdc_put_pdfname(out, c.in.c_str(), 0);
        EXPECT_EQ(written(out), c.expect) << c.in;
    }

    /* a long name goes out whole */
    std::string longname(1000, '\xFF');
    pdc_put_pdfname(out, longname.data(), longname.size());
    std::string w = written(out);
    EXPECT_EQ(w.size(), 1 + 3 * 1000u);
    EXPECT_EQ(w.substr(w.size() - 3), "#FF");

    /* a zero byte cannot be part of a name */
    EXPECT_EQ(raised([&] { pdc_put_pdfname(out, "a\0b", 3); }), 1924);
    EXPECT_EQ(written(out), "");
}

TEST_F(OutputTest, PdfStrings)
{
    ASSERT_TRUE(open_memory());
    written(out);
    struct {
        std::string in;
        std::string expect;
    } cases[] = {
        {"a(b)\\c\r\n", "(a\\(b\\)\\\\c\\r\\n)"},
        {"plain text", "(plain text)"},
        {"", "()"},
        {std::string("\0\xFF\t%", 4), std::string("(\0\xFF\t%)", 6)},
        /* hypertext in UTF-16BE: the bytes are escaped, not the units */
        {std::string("\xFE\xFF\0(\0A\x5C\x29", 8),
         std::string("(\xFE\xFF\0\\(\0A\\\\\\))", 13)},
    };
    for (const auto &c : cases) {
        pdc_put_pdfstring(out, c.in.data(), (int) c.in.size());
        EXPECT_EQ(written(out), c.expect);
    }
    pdc_put_pdfstring(out, "zero-terminated (text)", 0);
    EXPECT_EQ(written(out), "(zero-terminated \\(text\\))");

    std::string big(1000, '(');
    pdc_put_pdfstring(out, big.data(), (int) big.size());
    std::string w = written(out);
    EXPECT_EQ(w.size(), 2002u);
    EXPECT_EQ(w.substr(0, 3), "(\\(");
    EXPECT_EQ(w.back(), ')');
}

/* The same strings inside a compressed stream, where they are laid out
 * in the gathered bytes while those have room for every byte escaped:
 * strings of every length up to 300, plain and all escapes, across the
 * growth of the gathering block, give the text an escaper written here
 * gives. */
TEST_F(OutputTest, PdfStringsInACompressedStream)
{
    Sink sink;
    ASSERT_TRUE(open_sink(&sink));
    auto escaped = [](const std::string &in) {
        std::string r = "(";
        for (char c : in) {
            if (c == '\n') r += "\\n";
            else if (c == '\r') r += "\\r";
            else if (c == '(' || c == ')' || c == '\\') r += std::string("\\") + c;
            else r += c;
        }
        return r + ")";
    };
    static const char kinds[] = "a(b)\\c\r\n\0\xFF";
    std::string expect;
    pdc_puts(out, ">>\n");
    pdc_begin_pdfstream(out);
    for (int round = 0; round < 4; round++) {
        for (size_t n = 0; n <= 300; n++) {
            std::string in;
            for (size_t i = 0; i < n; i++)
                in += round == 0   ? 'x'
                      : round == 1 ? '('
                                   : kinds[(i * 7 + n) % (sizeof kinds - 1)];
            if (round == 3)
                in.append(n * 3, '\\');   /* long runs of escapes */
            pdc_put_pdfstring(out, in.data(), (int) in.size());
            expect += escaped(in);
        }
    }
    pdc_end_pdfstream(out);
    pdc_close_output(out);
    ASSERT_GT(expect.size(), (size_t) PDC_ZGATHER_MIN);
    const std::string got = inflate_all(stream_data(sink.data, 0));
    EXPECT_EQ(got.size(), expect.size());
    EXPECT_TRUE(got == expect);
}

TEST_F(OutputTest, PdfStringLengthLimit)
{
    ASSERT_TRUE(open_memory());
    written(out);
    std::string s(65536, 'a');
    pdc->compatibility = 15;
    EXPECT_EQ(raised([&] { pdc_put_pdfstring(out, s.data(), 65536); }),
              1934);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Text string too long (> 65535)");
    EXPECT_EQ(written(out), "");
    pdc_put_pdfstring(out, s.data(), 65535);
    EXPECT_EQ(written(out).size(), 65537u);
    pdc->compatibility = 16;
    pdc_put_pdfstring(out, s.data(), 65536);
    EXPECT_EQ(written(out).size(), 65538u);
}

TEST_F(OutputTest, PdfFileNames)
{
    ASSERT_TRUE(open_memory());
    written(out);
    struct {
        std::string in;
        std::string expect;
    } cases[] = {
        {"C:\\dir\\file.txt", "(/C/dir/file.txt)"},
        {"disk:folder:file", "(/disk/folder/file)"},
        {"dir//sub/x", "(dir/sub/x)"},
        {":x", "(//x)"},
        {"a\\\\/b", "(a/b)"},
        {"plain.pdf", "(plain.pdf)"},
        {"(x).pdf", "(\\(x\\).pdf)"},
        /* UTF-16BE C:\x */
        {std::string("\xFE\xFF\0C\0:\0\\\0x", 10),
         std::string("(\xFE\xFF\0/\0C\0/\0x)", 12)},
        /* UTF-16BE units 4100 3A00 5C00: no separators, though the byte
         * 3A follows a zero byte */
        {std::string("\xFE\xFF\x41\0\x3A\0\x5C\0", 8),
         std::string("(\xFE\xFF\x41\0\x3A\0\\\x5C\0)", 11)},
        /* UTF-16BE runs of separators collapse */
        {std::string("\xFE\xFF\0a\0/\0\\\0b", 10),
         std::string("(\xFE\xFF\0a\0/\0b)", 10)},
    };
    for (const auto &c : cases) {
        pdc_put_pdffilename(out, c.in.data(), (int) c.in.size());
        EXPECT_EQ(written(out), c.expect) << c.in;
    }

    /* an error inside frees the work buffer (checked by the leak checker) */
    pdc->compatibility = 15;
    std::string s(70000, 'f');
    EXPECT_EQ(raised([&] { pdc_put_pdffilename(out, s.data(), 70000); }),
              1934);
}

TEST_F(OutputTest, DigestHalvesEqual)
{
    pdc_init_digest(out);
    unsigned char abc[] = "abc";
    pdc_update_digest(out, abc, 3);
    pdc_finish_digest(out, pdc_false);
    /* MD5("abc") */
    const unsigned char md5abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2,
                                      0x4f, 0xb0, 0xd6, 0x96, 0x3f, 0x7d,
                                      0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(memcmp(pdc_get_digest(out), md5abc, 16), 0);

    pdc_outctl oc;
    pdc_init_outctl(&oc);
    ASSERT_TRUE(pdc_init_output(NULL, out, 16, &oc));
    EXPECT_EQ(memcmp(out->id[0], md5abc, 16), 0);

    /* with the time fed in the digest differs */
    pdc_init_digest(out);
    pdc_update_digest(out, abc, 3);
    pdc_finish_digest(out, pdc_true);
    EXPECT_NE(memcmp(pdc_get_digest(out), md5abc, 16), 0);
}

} // namespace

namespace {

/* A one-page document of a context of its own (made, used and deleted
 * here): the /ID entry of its trailer, "" when there is none.  Nothing
 * else touches the heap in between, so that the next context may well
 * get the blocks of this one. */
void document_id(bool ptfrun, char (&id)[128])
{
    id[0] = 0;
    PDF *p = PDF_new();
    if (p == nullptr)
        return;
    if (ptfrun)
        PDF_set_parameter(p, "ptfrun", "true");
    if (PDF_begin_document(p, "", 0, "") == 1) {
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        long size = 0;
        const char *buf = PDF_get_buffer(p, &size);
        const char *at = buf != nullptr
            ? (const char *) memmem(buf, (size_t) size, "/ID[", 4) : nullptr;
        if (at != nullptr) {
            size_t n = (size_t) (buf + size - at);
            if (n >= sizeof id)
                n = sizeof id - 1;
            std::memcpy(id, at, n);
            id[n] = 0;
            if (char *close = std::strchr(id, ']'))
                close[1] = 0;
        }
    }
    PDF_delete(p);
}

} // namespace

/* Contexts made one after the other reuse their memory and may begin
 * their documents within one second: their identifiers still differ.
 * "ptfrun" keeps them equal. */
TEST(OutputId, ContextsOneAfterTheOtherInOneSecond)
{
    for (bool ptfrun : {false, true}) {
        char first[128], second[128];
        for (int attempt = 0; attempt < 5; attempt++) {
            std::time_t before = std::time(nullptr);
            document_id(ptfrun, first);
            document_id(ptfrun, second);
            if (std::time(nullptr) == before)
                break;
        }
        ASSERT_EQ(std::strncmp(first, "/ID[<", 5), 0) << first;
        if (ptfrun)
            EXPECT_STREQ(first, second);
        else
            EXPECT_STRNE(first, second);
    }
}
