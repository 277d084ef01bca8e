/* Contexts of the interface and their documents: fetched from memory,
 * written to a test directory and checked there, rendered; and a context
 * writing its document to a file of the test's own. */
#ifndef FOLVEX_TEST_DOC_FILE_FIXTURE_H
#define FOLVEX_TEST_DOC_FILE_FIXTURE_H

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "pdf_fixture.h"
#include "pdf_tools.h"
#include "temp_files.h"

#include "folvex.h"

/* a context made with PDF_new, deleted at the end of the test */
struct Lib {
    PDF *p;
    Lib() : p(PDF_new()) {}
    ~Lib() { PDF_delete(p); }
    Lib(const Lib &) = delete;
    Lib &operator=(const Lib &) = delete;
};

/* ---- documents in memory and in a test directory -------------------------- */

/* how often needle stands in hay (overlapping runs counted) */
inline size_t count_of(const std::string &hay, const std::string &needle)
{
    size_t n = 0;
    for (size_t pos = hay.find(needle); pos != std::string::npos;
         pos = hay.find(needle, pos + 1))
        n++;
    return n;
}

/* the buffer handed out of the client body of fetch_doc */
inline const char *g_fetch_buf;
inline long g_fetch_size;

/* the bytes of an in-memory document that has ended ("" when fetching
 * raised) */
inline std::string fetch_doc(PDF *p)
{
    g_fetch_buf = NULL;
    g_fetch_size = 0;
    if (client_call(p, [](PDF *q) {
            g_fetch_buf = PDF_get_buffer(q, &g_fetch_size);
        }) != 0)
        return "";
    return g_fetch_buf != NULL
               ? std::string(g_fetch_buf, (size_t) g_fetch_size)
               : std::string();
}

/* writes the document into dir, checks it with qpdf, returns the name */
inline std::string checked_file(const TempDir &dir, const std::string &pdf,
                                const char *name = "out.pdf")
{
    std::string file = dir.file(name);
    FILE *f = std::fopen(file.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != NULL) {
        std::fwrite(pdf.data(), 1, pdf.size(), f);
        std::fclose(f);
    }
    std::string out;
    EXPECT_EQ(run("qpdf --check '" + file + "'", &out), 0) << out;
    return file;
}

/* page n (from 1) of a file rendered at 72 dpi as PPM, made in dir */
inline std::string render_page(const TempDir &dir, const std::string &file,
                               int n)
{
    std::string out, root = dir.file("pg");
    std::string cmd = "pdftoppm -r 72 -f " + std::to_string(n) + " -l " +
                      std::to_string(n) + " -singlefile '" + file + "' '" +
                      root + "'";
    EXPECT_EQ(run(cmd, &out), 0) << out;
    return slurp(root + ".ppm");
}

/* the (single) page of a file rendered at 72 dpi as PPM, made in dir */
inline std::string render(const TempDir &dir, const std::string &file)
{
    std::string out;
    std::string base = dir.file("page");
    EXPECT_EQ(run("pdftoppm -r 72 -singlefile '" + file + "' '" + base + "'",
                  &out),
              0)
        << out;
    return slurp(base + ".ppm");
}

/* ---- a document on a file ------------------------------------------------ */

/* the running test's file, for the plain functions of client try levels */
inline std::string g_doc_file;

/* One context made with PDF_new; the document goes to file, in a
 * directory removed after the test. */
class DocFileTest : public ::testing::Test {
protected:
    explicit DocFileTest(const char *tag) : dir(tag) {}

    PDF *p = nullptr;
    TempDir dir;
    std::string file;

    void SetUp() override
    {
        p = PDF_new();
        ASSERT_NE(p, nullptr);
        file = dir.file("out.pdf");
        g_doc_file = file;
    }
    void TearDown() override { PDF_delete(p); }

    /* qpdf --check of the file: it must pass; qpdf's words */
    std::string qpdf_check()
    {
        std::string out;
        EXPECT_EQ(run("qpdf --check '" + file + "'", &out), 0) << out;
        return out;
    }
};

#endif
