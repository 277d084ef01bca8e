/* Helpers of the action and annotation tests: a one-page in-memory
 * document (uncompressed) around a body, checked with qpdf, and the
 * dictionaries of its annotation and action objects. */
#ifndef FOLVEX_TEST_ANNOT_FIXTURE_H
#define FOLVEX_TEST_ANNOT_FIXTURE_H

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf_fixture.h"
#include "pdf_tools.h"
#include "temp_files.h"

#include "p_intern.h"
#include "p_page.h"
#include "p_params.h"

typedef std::function<void(PDF *)> annot_body_fn;

/* Writes the document to a file and runs qpdf --check on it; the file
 * stays in dir for further checks. */
inline std::string checked_file(const TempDir &dir, const std::string &pdf)
{
    std::string file = dir.file("out.pdf");
    FILE *f = std::fopen(file.c_str(), "wb");
    std::fwrite(pdf.data(), 1, pdf.size(), f);
    std::fclose(f);
    std::string out;
    EXPECT_EQ(run("qpdf --check '" + file + "'", &out), 0) << out;
    return file;
}

/* An in-memory document with one page on which body runs: the finished
 * bytes, or "" with the error number in *err.  A finished document must
 * pass qpdf --check. */
inline std::string make_annot_doc(const std::string &docopts,
                                  const annot_body_fn &body, int *err,
                                  const std::string &endpage = "",
                                  const std::string &enddoc = "")
{
    Context ctx;
    PDF *p = ctx.p;

    *err = raised(p, [&] {
        pdf__begin_document(p, "", 0, docopts.c_str());
        PDF_SET_STATE(p, pdf_state_document);
        pdf__set_value(p, "compress", 0);
        pdf__begin_page_ext(p, 200, 200, "");
        body(p);
        pdf__end_page_ext(p, endpage.c_str());
        pdf__end_document(p, enddoc.c_str());
    });
    if (*err != 0)
        return "";
    long size = 0;
    const char *buf = pdf__get_buffer(p, &size);
    std::string pdf(buf, (size_t) size);
    TempDir dir("annots");
    checked_file(dir, pdf);
    return pdf;
}

/* the bodies of every object whose dictionary starts with head */
inline std::vector<std::string> objects_of(const std::string &pdf,
                                           const std::string &head)
{
    std::vector<std::string> result;
    std::string marker = " 0 obj\n" + head;
    for (size_t at = pdf.find(marker); at != std::string::npos;
         at = pdf.find(marker, at + 1)) {
        size_t start = at + 7;
        size_t end = pdf.find("endobj\n", start);
        result.push_back(pdf.substr(start, end - start));
    }
    return result;
}

inline std::vector<std::string> action_objects(const std::string &pdf)
{
    return objects_of(pdf, "<</Type/Action\n");
}

inline std::vector<std::string> annot_objects(const std::string &pdf)
{
    return objects_of(pdf, "<</Type/Annot\n");
}

/* the number of the object whose body contains text, -1 if none */
inline long object_with(const std::string &pdf, const std::string &text)
{
    size_t at = pdf.find(text);
    if (at == std::string::npos)
        return -1;
    size_t obj = pdf.rfind(" 0 obj\n", at);
    size_t start = pdf.rfind('\n', obj - 1);
    return std::stol(pdf.substr(start + 1, obj - start - 1));
}

/* " n 0 R" of an object number */
inline std::string ref(long id)
{
    return " " + std::to_string(id) + " 0 R";
}

#endif
