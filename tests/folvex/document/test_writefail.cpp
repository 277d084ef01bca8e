/* Output that fails part way.  A document with a large PNG, two fonts and
 * several pages is written through a write procedure that refuses the
 * bytes of its N-th call, for every N and in every flush mode, and through
 * a file on a full device: every run ends with 1014 reaching the client,
 * none with a normal end, and nothing more is handed to the destination
 * after it failed. */
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <png.h>

#include <gtest/gtest.h>

#include "pdf_fixture.h"
#include "pdf_tools.h"
#include "temp_files.h"

#include "folvex.h"

namespace {

/* ---- the input image ------------------------------------------------------ */

void png_append(png_structp png, png_bytep data, size_t len)
{
    ((std::string *) png_get_io_ptr(png))->append((const char *) data, len);
}

void png_noflush(png_structp) {}

/* an RGB PNG of noise: it does not compress, so the file and the image
 * stream are both about w * h * 3 bytes */
std::string noise_png(int w, int h)
{
    std::string out;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    std::vector<unsigned char> px((size_t) w * 3 * h);
    unsigned v = 2463534242u;
    for (unsigned char &b : px) {
        v ^= v << 13;
        v ^= v >> 17;
        v ^= v << 5;
        b = (unsigned char) v;
    }
    std::vector<png_bytep> rows((size_t) h);
    for (int y = 0; y < h; y++)
        rows[(size_t) y] = px.data() + (size_t) y * w * 3;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return "";
    }
    png_set_write_fn(png, &out, png_append, png_noflush);
    png_set_IHDR(png, info, (png_uint_32) w, (png_uint_32) h, 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

/* ---- the destination ------------------------------------------------------ */

/* a write procedure that refuses its fail_at-th call (0: never) */
struct Sink {
    int fail_at = 0;
    int calls = 0;
    int calls_after_failure = 0;
    bool failed = false;
    std::string data;
};
Sink g_sink;

size_t sink_write(PDF *, void *data, size_t size)
{
    if (g_sink.failed) {
        g_sink.calls_after_failure++;
        return size;
    }
    g_sink.calls++;
    if (g_sink.calls == g_sink.fail_at) {
        g_sink.failed = true;
        /* nothing, or all but one byte */
        return g_sink.calls % 2 ? 0 : size - 1;
    }
    g_sink.data.append((const char *) data, size);
    return size;
}

/* ---- the document ---------------------------------------------------------- */

/* what the document body reads and records; plain data, since the body
 * is left by a jump */
struct DocRun {
    const char *file;      /* output file, NULL: the write procedure */
    const char *opts;      /* options of the document begin */
    const char *png;       /* the image file */
    bool small;            /* one page of text only */
    bool ended;            /* PDF_end_document returned */
    int images;            /* handles the loads returned */
};
DocRun g_doc;

void write_document(PDF *p)
{
    if (g_doc.file != NULL) {
        if (PDF_begin_document(p, g_doc.file, 0, g_doc.opts) != 1)
            return;
    } else {
        PDF_begin_document_callback(p, sink_write, g_doc.opts);
    }
    int helv = PDF_load_font(p, "Helvetica", 0, "winansi",
                             "errorpolicy=return");
    int tiny = PDF_load_font(p, "tiny", 0, "winansi",
                             "embedding errorpolicy=return");
    /* one image loaded in document scope, one inside a page */
    int im[2] = {-1, -1};
    if (!g_doc.small)
        im[0] = PDF_load_image(p, "auto", g_doc.png, 0, "errorpolicy=return");
    int pages = g_doc.small ? 1 : 4;
    for (int pg = 0; pg < pages; pg++) {
        PDF_begin_page_ext(p, 300, 300, "");
        if (pg == 1)
            im[1] = PDF_load_image(p, "png", g_doc.png, 0,
                                   "errorpolicy=return");
        if (helv >= 0) {
            PDF_setfont(p, helv, 12);
            PDF_show_xy(p, "Page text", 20, 260);
        }
        if (tiny >= 0) {
            PDF_setfont(p, tiny, 24);
            PDF_show_xy(p, "AAA", 20, 220);
        }
        for (int i = 0; i < 2; i++)
            if (im[i] >= 0 && pg >= i)
                PDF_fit_image(p, im[i], 20 + 100 * i, 20,
                              "boxsize {90 90} fitmethod meet");
        PDF_end_page_ext(p, "");
    }
    g_doc.images = (im[0] >= 0) + (im[1] >= 0);
    PDF_end_document(p, "");
    g_doc.ended = true;
}

const char *const kModes[] = {"none", "page", "content", "heavy"};

class WriteFail : public ::testing::Test {
protected:
    TempDir dir{"writefail"};
    std::string png;
    std::string opts;

    void SetUp() override
    {
        std::string bytes = noise_png(256, 270);
        ASSERT_GT(bytes.size(), 200000u);
        png = dir.file("noise.png");
        FILE *f = std::fopen(png.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    /* one run of the document in a fresh context: 0 for a normal end, or
     * the number of the error that reached the client */
    int run_document(const char *mode, const char *file, bool small = false)
    {
        opts = std::string("flush=") + mode;
        g_doc = DocRun{file, opts.c_str(), png.c_str(), small, false, 0};
        PDF *p = PDF_new();
        EXPECT_NE(p, nullptr);
        if (p == NULL)
            return -1;
        PDF_set_parameter(p, "SearchPath", FOLVEX_TEST_DATA "/ttf");
        int raised = client_call(p, write_document);
        if (raised != 0) {
            EXPECT_EQ(PDF_get_errnum(p), raised);
            last_message = PDF_get_errmsg(p);
        }
        PDF_delete(p);
        return raised;
    }

    std::string last_message;
};

/* The run that does not fail is a sound document with both images: the
 * runs that fail cover every write it makes. */
TEST_F(WriteFail, EveryFailedWriteReachesTheClientInEveryFlushMode)
{
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        g_sink = Sink();
        ASSERT_EQ(run_document(mode, NULL), 0) << last_message;
        ASSERT_TRUE(g_doc.ended);
        EXPECT_EQ(g_doc.images, 2);
        int calls = g_sink.calls;
        if (std::strcmp(mode, "none") == 0)
            EXPECT_EQ(calls, 1);
        else
            /* more than one call a page and one at the end: the images
             * fill the buffer while they load */
            EXPECT_GT(calls, 5);

        std::string file = dir.file(std::string("good_") + mode + ".pdf");
        FILE *f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(g_sink.data.data(), 1, g_sink.data.size(), f);
        std::fclose(f);
        std::string out;
        EXPECT_EQ(run("qpdf --check '" + file + "'", &out), 0) << out;
        EXPECT_EQ(run("pdfinfo '" + file + "' | grep -q '^Pages: *4$'", &out),
                  0)
            << out;
        EXPECT_EQ(run("test $(pdfimages -list '" + file +
                          "' | grep -c ' image ') -ge 2",
                      &out),
                  0)
            << out;

        for (int n = 1; n <= calls; n++) {
            SCOPED_TRACE("failing call " + std::to_string(n));
            g_sink = Sink();
            g_sink.fail_at = n;
            EXPECT_EQ(run_document(mode, NULL), 1014) << last_message;
            EXPECT_FALSE(g_doc.ended);
            EXPECT_EQ(g_sink.calls, n);
            EXPECT_EQ(g_sink.calls_after_failure, 0);
        }
    }
}

/* A file on a full device: the large document fails while it is written,
 * the small one, which fits the file's buffer, when the file is closed. */
TEST_F(WriteFail, FullDeviceReachesTheClient)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    for (const char *mode : kModes)
        for (bool small : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (small ? " small" : " large"));
            EXPECT_EQ(run_document(mode, "/dev/full", small), 1014)
                << last_message;
            EXPECT_FALSE(g_doc.ended);
        }
}

} // namespace
