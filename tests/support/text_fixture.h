/* Helpers of the tests that drive text through the public interface: an
 * uncompressed in-memory document set up and finished inside client try
 * levels, its page content, files of the test checked with qpdf, and the
 * client try level of the error cases. */
#ifndef FOLVEX_TEST_TEXT_FIXTURE_H
#define FOLVEX_TEST_TEXT_FIXTURE_H

#include <csetjmp>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "pdf_tools.h"
#include "temp_files.h"

#include "folvex.h"

/* A context writing to memory.  A test's document type derives from it
 * and sets its document up in guarded(): begin_doc(), then its fonts and
 * pages. */
struct TextDoc {
    PDF *p = PDF_new();
    int font = -1;

    TextDoc() = default;
    ~TextDoc() { PDF_delete(p); }
    TextDoc(const TextDoc &) = delete;
    TextDoc &operator=(const TextDoc &) = delete;

    /* runs body inside a client try level; an error fails the test.  The
     * body holds nothing with a destructor across the calls that may
     * raise. */
    template <class F>
    void guarded(F &&body)
    {
        if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
            body();
            pdf_exit_try(p);
        } else {
            (void) pdf_catch(p);
            ADD_FAILURE() << PDF_get_errmsg(p);
        }
    }

    /* begins the uncompressed document in memory, errors raised */
    void begin_doc()
    {
        PDF_set_parameter(p, "errorpolicy", "exception");
        EXPECT_EQ(PDF_begin_document(p, "", 0, ""), 1);
        PDF_set_value(p, "compress", 0);
    }

    /* ends the page and the document and returns its bytes */
    std::string end_doc()
    {
        long size = 0;
        const char *volatile buf = NULL; /* set between jump points */
        guarded([&] {
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
            buf = PDF_get_buffer(p, &size);
        });
        return buf != NULL ? std::string(buf, (size_t) size) : "";
    }

    /* end_doc(), and qpdf checks the document through the file name */
    std::string end_doc_checked(const std::string &name);
};

/* the page content stream of a one-page uncompressed document */
inline std::string page_content(const std::string &pdf)
{
    size_t bt = pdf.find("stream\n", pdf.find("/Length"));
    size_t end = pdf.find("\nendstream", bt);
    if (bt == std::string::npos || end == std::string::npos)
        return "";
    bt += 7;
    return pdf.substr(bt, end - bt);
}

/* writes the document to the file name, checks it with qpdf and returns
 * the name */
inline std::string write_checked(const std::string &name,
                                 const std::string &pdf)
{
    std::string log;
    FILE *f = std::fopen(name.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != NULL) {
        std::fwrite(pdf.data(), 1, pdf.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(run("qpdf --check " + name, &log), 0) << log;
    return name;
}

/* qpdf's verdict on a document held in memory, through the file name
 * (removed afterwards) */
inline void expect_qpdf_accepts_via(const std::string &name,
                                    const std::string &pdf)
{
    std::remove(write_checked(name, pdf).c_str());
}

inline std::string TextDoc::end_doc_checked(const std::string &name)
{
    std::string pdf = end_doc();
    expect_qpdf_accepts_via(name, pdf);
    return pdf;
}

/* the context of the error cases' client try levels: the bodies are plain
 * functions, so that the jump back skips no destructors */
inline PDF *cur;

/* runs body in a client try level on cur: 0, or the error number caught */
inline int caught(void (*body)())
{
    if (setjmp(pdf_jbuf(cur)->jbuf) == 0) {
        body();
        pdf_exit_try(cur);
        return 0;
    }
    return pdf_catch(cur) ? PDF_get_errnum(cur) : -1;
}

#endif
