/* Helpers of the image tests: image dictionaries, loads inside a client
 * try level, a fixture for the readers' tests, and small gray JPEG
 * files. */
#ifndef FOLVEX_TEST_IMAGE_FIXTURE_H
#define FOLVEX_TEST_IMAGE_FIXTURE_H

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "doc_file_fixture.h"
#include "pdf_fixture.h"
#include "pdf_tools.h"
#include "temp_files.h"

#include "folvex.h"

/* ---- documents ---------------------------------------------------------- */

inline bool contains(const std::string &hay, const std::string &needle)
{
    return hay.find(needle) != std::string::npos;
}

/* the dictionaries of the image XObjects, in file order */
inline std::vector<std::string> image_dicts(const std::string &pdf)
{
    std::vector<std::string> out;
    for (size_t at = pdf.find("<</Subtype/Image"); at != std::string::npos;
         at = pdf.find("<</Subtype/Image", at + 1))
        out.push_back(pdf.substr(at, pdf.find("stream\n", at) - at));
    return out;
}

struct XImage {
    std::string dict;
    std::string data;
};

/* every image XObject in file order, with its stream bytes (the length
 * is read from the indirect length object) */
inline std::vector<XImage> ximages(const std::string &pdf)
{
    std::vector<XImage> out;
    for (size_t at = pdf.find("/Subtype/Image"); at != std::string::npos;
         at = pdf.find("/Subtype/Image", at + 1)) {
        size_t s = pdf.find("stream\n", at);
        size_t l = pdf.find("/Length ", at);
        if (s == std::string::npos || l == std::string::npos || l > s)
            break;
        XImage xi;
        xi.dict = pdf.substr(at, s - at);
        long len = -1;
        long ref = std::atol(pdf.c_str() + l + 8);
        size_t obj = pdf.find("\n" + std::to_string(ref) + " 0 obj\n");
        if (obj != std::string::npos)
            len = std::atol(pdf.c_str() + pdf.find("obj\n", obj) + 4);
        if (len >= 0)
            xi.data = pdf.substr(s + 7, (size_t) len);
        out.push_back(xi);
    }
    return out;
}

/* ---- loading ------------------------------------------------------------ */

/* the arguments and result of a load made inside a client try level (a
 * raise outside one would end the process) */
struct image_load_args {
    const char *type, *name, *opts;
    int result;
};
inline image_load_args g_image_load;

/* PDF_load_image inside a client try level: 0 and the handle in *result
 * (-2 when the call raised), or the number of the exception */
inline int load_image_caught(PDF *p, const char *type, const char *name,
                             const char *opts, int *result)
{
    g_image_load = {type, name, opts, -2};
    int raised = client_call(p, [](PDF *q) {
        g_image_load.result = PDF_load_image(q, g_image_load.type,
                                             g_image_load.name, 0,
                                             g_image_load.opts);
    });
    if (result != NULL)
        *result = g_image_load.result;
    return raised;
}

/* one page of 200 x 200 points placing every image at the origin */
inline void place_on_one_page(PDF *p, const std::vector<int> &images)
{
    PDF_begin_page_ext(p, 200, 200, "");
    for (int im : images)
        PDF_fit_image(p, im, 0, 0, "");
    PDF_end_page_ext(p, "");
}

/* ---- the readers' tests ------------------------------------------------- */

/* One context writing an uncompressed document to a file in a directory
 * of the test's own; inputs are virtual files on the test's bytes, loaded
 * under errorpolicy=return. */
class ImageFileTest : public ::testing::Test {
protected:
    /* tag names the directory, ext the virtual files; a placed pixel is a
     * square of scale points */
    ImageFileTest(const char *tag, const char *ext, int scale = 1)
        : dir(tag), ext_(ext), scale_(scale)
    {
    }

    PDF *p = nullptr;
    TempDir dir;
    std::string file;
    /* the bytes behind the virtual files: a deque keeps every element
     * where it is while it grows */
    std::deque<std::string> files;

    void SetUp() override
    {
        p = PDF_new();
        ASSERT_NE(p, nullptr);
        file = dir.file("out.pdf");
    }
    void TearDown() override { PDF_delete(p); }

    void begin(const char *opts = "")
    {
        ASSERT_EQ(PDF_begin_document(p, file.c_str(), 0, opts), 1)
            << PDF_get_errmsg(p);
        PDF_set_value(p, "compress", 0);
    }

    /* a virtual file on the test's own bytes (not copied): its name */
    std::string pvf(const std::string &data)
    {
        std::string name = "in" + std::to_string(files.size()) + "." + ext_;
        files.push_back(data);
        PDF_create_pvf(p, name.c_str(), 0, files.back().data(),
                       files.back().size(), "");
        return name;
    }

    /* loads under errorpolicy=return: the handle or -1; errnum the number
     * of the failure (0 for none); a raise fails the test */
    int load_file(const char *type, const std::string &name,
                  const std::string &opts, int *errnum = NULL)
    {
        std::string o = "errorpolicy=return " + opts;
        int result = -2;
        int raised = load_image_caught(p, type, name.c_str(), o.c_str(),
                                       &result);
        EXPECT_EQ(raised, 0) << "raised: " << PDF_get_errmsg(p);
        if (errnum != NULL)
            *errnum = result < 0 ? PDF_get_errnum(p) : 0;
        return result;
    }

    /* a page per image, each pixel a square of the fixture's scale */
    void page(int im)
    {
        std::string o = "adjustpage scale " + std::to_string(scale_);
        PDF_begin_page_ext(p, 10, 10, "");
        PDF_fit_image(p, im, 0, 0, o.c_str());
        PDF_end_page_ext(p, "");
    }

    /* ends the document; qpdf finds no fault; the file's bytes */
    std::string finish()
    {
        PDF_end_document(p, "");
        std::string out;
        EXPECT_EQ(run("qpdf --check '" + file + "'", &out), 0) << out;
        return slurp(file);
    }

    /* page n (from 1) rendered at 72 dpi */
    std::string render(int n) { return render_page(dir, file, n); }

private:
    std::string ext_;
    int scale_;
};

/* One context writing a document to a file in a directory of the test's
 * own; inputs are files written next to it.  Names are base + "_<n>" and
 * the extension. */
class DiskImageTest : public ::testing::Test {
protected:
    DiskImageTest(const char *tag, const char *ext) : dir(tag), ext_(ext) {}

    PDF *p = nullptr;
    TempDir dir;
    std::string base, file;
    int serial = 0;

    void SetUp() override
    {
        p = PDF_new();
        ASSERT_NE(p, nullptr);
        base = dir.file("doc");
        file = base + ".pdf";
    }
    void TearDown() override { PDF_delete(p); }

    /* the name of a new input file */
    std::string input_name()
    {
        return base + "_" + std::to_string(serial++) + ext_;
    }

    /* writes an input file and returns its name */
    std::string input(const std::string &bytes)
    {
        std::string name = input_name();
        FILE *f = std::fopen(name.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f != NULL) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return name;
    }

    /* loads a file under errorpolicy=return: the handle or -1 */
    int load_path(const std::string &name, const std::string &optlist,
                  const char *type)
    {
        std::string opts = "errorpolicy=return " + optlist;
        return PDF_load_image(p, type, name.c_str(), 0, opts.c_str());
    }

    /* the written file, which qpdf finds no fault in */
    std::string checked()
    {
        std::string out;
        EXPECT_EQ(run("qpdf --check '" + file + "'", &out), 0) << out;
        return slurp(file);
    }

    /* what pdfimages extracts with the flag ("-j", "-png") into files of
     * the extension, in page order */
    std::vector<std::string> pdfimages(const char *flag, const char *ext)
    {
        std::string out;
        std::string root = base + "_x";
        EXPECT_EQ(run(std::string("pdfimages ") + flag + " '" + file +
                          "' '" + root + "'",
                      &out),
                  0)
            << out;
        std::vector<std::string> got;
        for (int i = 0;; i++) {
            char num[16];
            std::snprintf(num, sizeof num, "-%03d%s", i, ext);
            std::string name = root + num;
            std::string data = slurp(name);
            if (data.empty())
                break;
            std::remove(name.c_str());
            got.push_back(data);
        }
        return got;
    }

private:
    std::string ext_;
};

/* ---- JPEG inputs -------------------------------------------------------- */

/* the JFIF density of gray_jpeg: unit 0 (aspect only), 1 (dpi), 2 (dpcm) */
struct JfifDensity {
    int unit = 0, xd = 1, yd = 1;
};

/* a gray JPEG of w x h pixels, sample value(x, y) */
inline std::string gray_jpeg(int w, int h,
                             unsigned char (*value)(int x, int y),
                             const JfifDensity &density = JfifDensity())
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    unsigned char *buf = NULL;
    unsigned long size = 0;

    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = (JDIMENSION) w;
    c.image_height = (JDIMENSION) h;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    c.write_JFIF_header = TRUE;
    c.density_unit = (UINT8) density.unit;
    c.X_density = (UINT16) density.xd;
    c.Y_density = (UINT16) density.yd;
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row((size_t) w);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w; x++)
            row[(size_t) x] = value(x, (int) c.next_scanline);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out((const char *) buf, size);
    free(buf);
    return out;
}

#endif
