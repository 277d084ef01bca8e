/* Helpers for font tests: an in-memory document, font loads under an error
 * policy, marking a font as used on the open page, and writing the result
 * to a file for the external checkers. */
#ifndef FOLVEX_TEST_FONT_FIXTURE_H
#define FOLVEX_TEST_FONT_FIXTURE_H

#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "pdf_fixture.h"
#include "pdf_tools.h"
#include "p_font.h"
#include "p_page.h"
#include "p_params.h"
#include "pc_resource.h"

/* a context with an open in-memory document and, on request, a page */
struct FontDoc : Context {
    explicit FontDoc(bool page = true, const char *docopts = "")
    {
        EXPECT_EQ(raised(p, [&] {
            pdf__begin_document(p, "", 0, docopts);
            if (page)
                pdf__begin_page_ext(p, 200, 200, "");
        }), 0) << errmsg(p);
        EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "compress", 0); }), 0)
            << errmsg(p);
    }

    void set(const char *key, const char *value)
    {
        EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, key, value); }), 0)
            << errmsg(p);
    }

    /* a load: the handle, or -1 with *err the error number raised (0 when
     * the load failed softly) */
    int load(const char *name, const char *enc, const char *opts = "",
             int *err = NULL)
    {
        int h = -1;
        int e = raised(p, [&] { h = pdf__load_font(p, name, 0, enc, opts); });
        if (err != NULL)
            *err = e != 0 ? e : (h < 0 ? pdc_get_errnum(p->pdc) : 0);
        return h;
    }

    /* as text output does when it selects a font */
    void use(int font)
    {
        ASSERT_GE(font, 0);
        p->fonts[font].used_in_current_doc = pdc_true;
        pdf_mark_page_font(p, font);
    }

    /* a virtual file that lives as long as the test's static data */
    void pvf(const char *name, const std::string &data)
    {
        ASSERT_EQ(raised(p, [&] {
            pdc__create_pvf(p->pdc, name, data.data(), data.size(), "copy");
        }), 0) << errmsg(p);
    }

    /* ends page and document; the whole file */
    std::string finish()
    {
        EXPECT_EQ(raised(p, [&] {
            if (p->curr_ppt != NULL)
                pdf__end_page_ext(p, "");
            pdf__end_document(p, "");
        }), 0) << errmsg(p);
        return fetch(p);
    }
};

/* the text of the object "N 0 obj" up to its "endobj" ("" if absent) */
inline std::string pdf_object(const std::string &pdf, long id)
{
    std::string head = "\n" + std::to_string(id) + " 0 obj\n";
    size_t at = pdf.find(head);
    if (at == std::string::npos)
        return "";
    size_t end = pdf.find("endobj\n", at);
    return pdf.substr(at + head.size(), end - at - head.size());
}

/* the object number that "key N 0 R" in text refers to (-1: none) */
inline long pdf_ref(const std::string &text, const std::string &key)
{
    size_t at = text.find(key + " ");
    if (at == std::string::npos)
        return -1;
    return std::stol(text.substr(at + key.size() + 1));
}

/* the 20-byte entry of object id in the (single) cross-reference table */
inline std::string xref_entry(const std::string &pdf, long id)
{
    size_t at = pdf.rfind("\nxref\n0 ");
    if (at == std::string::npos)
        return "";
    at = pdf.find('\n', at + 6) + 1;
    return pdf.substr(at + 20 * (size_t) id, 18);
}

/* the pdf written to a temporary file; qpdf --check must pass */
inline std::string checked_file(const std::string &pdf, const char *tag)
{
    std::string path = testing::TempDir() + "folvex_" + tag + "_" +
                       std::to_string((long) getpid()) + ".pdf";
    FILE *f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f == NULL)
        return path;
    std::fwrite(pdf.data(), 1, pdf.size(), f);
    std::fclose(f);

    std::string out;
    int st = run("qpdf --check '" + path + "'", &out);
    EXPECT_EQ(st, 0) << out;
    EXPECT_NE(out.find("No syntax or stream encoding errors"),
              std::string::npos) << out;
    return path;
}

#endif
