/* Destinations: the option list and its defaults as written, the checks
 * that depend on the use, named destinations, and the document's open
 * destination from the begin and end options and the "openaction"
 * parameter.  Whole documents are checked with qpdf and read back. */
#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "folvex.h"
#include "p_document.h"
#include "p_hyper.h"
#include "p_intern.h"
#include "p_page.h"
#include "p_params.h"
#include "pc_core.h"
#include "doc_file_fixture.h"
#include "pdf_fixture.h"

namespace {

/* a context with an in-memory document of three ended pages */
class Dest : public ::testing::Test {
protected:
    // ctx has to stay declared before p: members are initialised in the order of their
    // declaration, and p is read from ctx.
    Context ctx;
    PDF *p = ctx.p;

    void SetUp() override
    {
        // The setup fails the test at once on an error, as every case needs the three pages. It
        // ends by fetching the output made so far, so that the first destination read back is not
        // mixed with page objects.
        ASSERT_EQ(raised(p, [&] {
                      pdf__begin_document(p, "", 0, NULL);
                      // The internal functions are called directly here, and the test sets the
                      // document state itself before it begins a page.
                      PDF_SET_STATE(p, pdf_state_document);
                      for (int i = 0; i < 3; i++) {
                          pdf__begin_page_ext(p, 100, 100, "");
                          pdf__end_page_ext(p, "");
                      }
                  }),
                  0)
            << errmsg(p);
        (void) fetch(p);
    }

    /* the destination parsed for the use, as written; "" after an error,
     * whose number goes to *err */
    std::string written(const char *optlist, pdf_destuse use, int *err)
    {
        // Starts as NULL so that the cleanup below receives a defined pointer even when parsing
        // raises an error before the assignment.
        pdf_dest *dest = NULL;
        *err = raised(p, [&] {
            // Parsing and writing run under the same error catch, so *err may come from either of
            // them.
            dest = pdf_parse_destination_optlist(p, optlist, 0, use);
            pdf_write_destination(p, dest);
        });
        pdf_cleanup_destination(p, dest);
        return *err == 0 ? fetch(p) : std::string();
    }

    // Gives the reference with its leading space, as the writer puts it after the bracket: with
    // object number 7 the result is " 7 0 R" and the array reads "[ 7 0 R/Fit]".
    std::string ref(int page)
    {
        return " " + std::to_string(pdf_get_page_id(p, page)) + " 0 R";
    }
};

TEST_F(Dest, OptionListsGiveTheirDestinationArrays)
{
    const std::string p2 = ref(2);
    // Left-out values depend on the type: XYZ writes null, FitH takes 10000 as its top, FitBH
    // takes 1000, and a rectangle given just its left edge is filled up with 0, 1000 and 1000. A
    // zoom of 50% is written as 0.5. Among the short forms fitwidth beats fitpage and retain beats
    // fitbbox.
    struct {
        const char *optlist;
        pdf_destuse use;
        std::string expected;
    } cases[] = {
        {"page 2", pdf_locallink, "[" + p2 + "/Fit]\n"},
        {"page 2 type fixed", pdf_locallink, "[" + p2 + "/XYZ null null null]\n"},
        {"page 2 retain left 10 top 20 zoom 50%", pdf_locallink,
         "[" + p2 + "/XYZ 10 20 0.5]\n"},
        {"page 2 type fitrect left 50", pdf_locallink,
         "[" + p2 + "/FitR 50 0 1000 1000]\n"},
        {"page 2 type fitwidth", pdf_locallink, "[" + p2 + "/FitH 10000]\n"},
        {"page 2 fitheight", pdf_locallink, "[" + p2 + "/FitV 0]\n"},
        {"page 2 fitbbox", pdf_locallink, "[" + p2 + "/FitB]\n"},
        {"page 2 type fitvisiblewidth", pdf_locallink,
         "[" + p2 + "/FitBH 1000]\n"},
        {"page 2 type fitvisibleheight left 7", pdf_locallink,
         "[" + p2 + "/FitBV 7]\n"},
        /* the fit options rank in a fixed order, "type" above them all */
        {"page 2 fitwidth fitpage", pdf_locallink,
         "[" + p2 + "/FitH 10000]\n"},
        {"page 2 retain fitbbox", pdf_locallink,
         "[" + p2 + "/XYZ null null null]\n"},
        {"page 2 fitpage retain type fitwidth top 30", pdf_locallink,
         "[" + p2 + "/FitH 30]\n"},
        /* page 0 of a link is the current page (the last one here) */
        {"", pdf_locallink, "[" + ref(3) + "/Fit]\n"},
        /* another document's pages count from 0 */
        {"page 3", pdf_remotelink, "[2/Fit]\n"},
        {"type nameddest name chapter", pdf_bookmark, "(chapter)\n"},
    };
    // All rows share one context, so each relies on written() to fetch its own output and release
    // its destination.
    for (auto &c : cases) {
        int err = 0;
        EXPECT_EQ(written(c.optlist, c.use, &err), c.expected) << c.optlist;
        EXPECT_EQ(err, 0) << c.optlist << ": " << errmsg(p);
    }
}

TEST_F(Dest, BadDestinationListsAreRefused)
{
    // The use decides what is allowed. A named destination can't refer to another name, and a
    // local link can't name a file while a bookmark can. Page 0 means the current page for a link
    // but is a bad handle for the open action. The document has no page groups, so the group "A"
    // is unknown.
    struct {
        const char *optlist;
        pdf_destuse use;
        int errnum;
        const char *message;
    } cases[] = {
        {"type fitrect right 10", pdf_locallink, 1428,
         "Required option 'bottom' is missing"},
        {"type nameddest name x", pdf_nameddest, 1414,
         "Option 'type' has bad keyword 'nameddest'"},
        {"type nameddest", pdf_locallink, 1428,
         "Required option 'name' is missing"},
        {"type file filename a.pdf", pdf_locallink, 1414,
         "Option 'type' has bad keyword 'file'"},
        {"type file", pdf_bookmark, 1428,
         "Required option 'filename' is missing"},
        {"page 0", pdf_openaction, 1118,
         "Handle parameter or option of type 'page' has bad value 0"},
        {"page 2 group A", pdf_locallink, 2140, "Unknown page group 'A'"},
        {"zoom 10001", pdf_locallink, 1418, NULL},
        {"type sideways", pdf_locallink, 1414, NULL},
    };
    for (auto &c : cases) {
        int err = 0;
        written(c.optlist, c.use, &err);
        EXPECT_EQ(err, c.errnum) << c.optlist << ": " << errmsg(p);
        // Rows with a NULL message are checked by their error number alone.
        if (c.message != NULL) {
            EXPECT_NE(errmsg(p).find(c.message), std::string::npos)
                << errmsg(p);
        }
    }
}

TEST_F(Dest, UnusedOptionsOnlyWarn)
{
    std::string log = temp_name("dest", "warnings") + ".log";
    ASSERT_EQ(raised(p, [&] {
                  // Turns on warnings in the log and flushes them, so that the messages are in the
                  // file when the test reads it back.
                  pdf__set_parameter(p, "logging",
                                     ("filename={" + log +
                                      "} flush=true classes={warning=1}")
                                         .c_str());
              }),
              0)
        << errmsg(p);

    int err = 0;
    // A fitwidth destination uses just the page and "top". As "top" is not given, its default
    // 10000 appears, and the value of "left" must not take its place. The unused options must
    // leave the error number at 0.
    EXPECT_EQ(written("page 1 type fitwidth left 5 zoom 2 name n color 1",
                      pdf_locallink, &err),
              "[" + ref(1) + "/FitH 10000]\n");
    EXPECT_EQ(err, 0) << errmsg(p);
    (void) raised(p, [&] { pdf__set_parameter(p, "logging", "disable=true"); });

    // The log is read after logging has been disabled and is removed before the checks, so a
    // failing check leaves no file behind.
    std::string text = slurp(log);
    std::remove(log.c_str());
    for (const char *w :
         {"Option 'left' for destination type 'fitwidth' doesn't have any "
          "effect",
          "Option 'zoom' for destination type 'fitwidth' doesn't have any "
          "effect",
          "Option 'name' for destination type 'fitwidth' doesn't have any "
          "effect",
          "Option 'color' for hypertext function will be ignored"})
        EXPECT_NE(text.find(w), std::string::npos) << w << "\n" << text;
}

TEST_F(Dest, PagesOfGroupsAndPagesToComeAreReserved)
{
    int err = 0;
    /* page 5 does not exist yet: its object number is handed out now */
    pdf_dest *dest = NULL;
    err = raised(p, [&] {
        dest = pdf_parse_destination_optlist(p, "page 5", 0, pdf_locallink);
    });
    ASSERT_EQ(err, 0) << errmsg(p);
    EXPECT_NE(dest->page, PDC_BAD_ID);
    // Asking for the same page again must return the number already handed out. Otherwise the
    // destination would point to an object other than the one page 5 is later written as.
    EXPECT_EQ(dest->page, pdf_get_page_id(p, 5));
    pdf_cleanup_destination(p, dest);

    /* the open action keeps its number until the document ends; a named or
     * file destination reserves no page */
    for (auto c : {std::make_pair("page 7", pdf_openaction),
                   std::make_pair("type nameddest name x page 8",
                                  pdf_bookmark),
                   std::make_pair("type file filename a.pdf page 9",
                                  pdf_bookmark)}) {
        // The previous round's destination has been released, so the pointer is reset before the
        // next parse, which could raise an error before assigning it.
        dest = NULL;
        err = raised(p, [&] {
            dest = pdf_parse_destination_optlist(p, c.first, 0, c.second);
        });
        ASSERT_EQ(err, 0) << errmsg(p);
        // The page field stays unset in all three cases, even though each list names a page beyond
        // the three that exist.
        EXPECT_EQ(dest->page, PDC_BAD_ID) << c.first;
        pdf_cleanup_destination(p, dest);
    }
}

/* ---- whole documents -------------------------------------------------------- */

class DestDoc : public DocFileTest {
protected:
    DestDoc() : DocFileTest("dest") {}

    void expect_valid() { qpdf_check(); }

    /* the catalog's /OpenAction value as written */
    std::string openaction()
    {
        std::string pdf = slurp(file);
        size_t cat = pdf.find("/Type/Catalog");
        size_t end = pdf.find("endobj", cat);
        size_t at = pdf.find("/OpenAction", cat);
        // A hit past the catalog's "endobj" belongs to another object and counts as no open
        // action. The empty string is also what the last row of the table below expects.
        if (cat == std::string::npos || at == std::string::npos || at > end)
            return "";
        // Steps over the 11 characters of "/OpenAction" to the first character of the value.
        at += 11;
        // A named destination is written as an action dictionary and an explicit one as an array.
        // The added 2 or 1 keeps the closing ">>" or "]" and drops the line end.
        if (pdf[at] == '<')
            return pdf.substr(at, pdf.find(">>\n", at) + 2 - at);
        return pdf.substr(at, pdf.find("]\n", at) + 1 - at);
    }

    /* the object number of page n as qpdf finds it */
    std::string page_ref(int n)
    {
        std::string pages;
        EXPECT_EQ(run("qpdf --show-pages '" + file + "'", &pages), 0);
        // The colon keeps page 1 from matching page 10. The text after it up to the line end is
        // the reference, in the form "7 0 R".
        std::string key = "page " + std::to_string(n) + ": ";
        size_t at = pages.find(key);
        // The question mark can't occur in a real reference, so a page that qpdf doesn't list
        // makes the comparison fail instead of reading from a wrong place.
        if (at == std::string::npos)
            return "?";
        at += key.size();
        return pages.substr(at, pages.find('\n', at) - at);
    }
};

// The widths 100, 110 and 120 differ, so the pages can be told apart in a written file.
void three_pages(PDF *p)
{
    for (int i = 0; i < 3; i++) {
        PDF_begin_page_ext(p, 100 + 10 * i, 100, "");
        PDF_end_page_ext(p, "");
    }
}

TEST_F(DestDoc, OpenDestinationComesFromOptionsAndParameter)
{
    // The end option replaces the destination from the begin option as a whole: after "page 2" at
    // the start, "type fixed" at the end gives page 1, the default, and not page 2.
    struct {
        const char *begin;
        const char *param;
        const char *end;
        const char *expected; /* "P<n>" stands for page n's reference */
    } cases[] = {
        {"destination={page 2 type fitwidth top 50}", NULL, "",
         "[ P2/FitH 50]"},
        {"", "page 3", "", "[ P3/Fit]"},
        {"destination={page 2}", NULL, "destination={type fixed}",
         "[ P1/XYZ null null null]"},
        {"destname=intro", NULL, "", "<</S/GoTo\n/D(intro)\n>>"},
        /* an explicit destination wins over a named one */
        {"destination={page 3} destname=intro", NULL, "", "[ P3/Fit]"},
        {"", NULL, "", ""},
    };
    for (auto &c : cases) {
        PDF_delete(p);
        p = PDF_new();
        static const char *s_begin, *s_param, *s_end;
        s_begin = c.begin;
        s_param = c.param;
        s_end = c.end;
        // An error stops the test here, because the checks below read the file this call should
        // have written.
        ASSERT_EQ(client_call(p, [](PDF *p) {
                      PDF_begin_document(p, g_doc_file.c_str(), 0, s_begin);
                      // The parameter is set after the document has begun and before its pages
                      // exist, so page 3 is named ahead of its creation.
                      if (s_param != NULL)
                          PDF_set_parameter(p, "openaction", s_param);
                      three_pages(p);
                      PDF_end_document(p, s_end);
                  }),
                  0)
            << PDF_get_errmsg(p);
        expect_valid();

        std::string expected = c.expected;
        // Puts in the real references, so "[ P2/FitH 50]" becomes for example "[ 7 0 R/FitH 50]".
        // The numbers come from qpdf's reading of the page tree and not from the library under
        // test.
        for (int n = 1; n <= 3; n++) {
            std::string key = "P" + std::to_string(n);
            size_t k = expected.find(key);
            if (k != std::string::npos)
                expected.replace(k, key.size(), page_ref(n));
        }
        EXPECT_EQ(openaction(), expected) << c.begin << " / " << c.end;
    }
}

TEST_F(DestDoc, BadOpenDestinationIsRefused)
{
    // A file destination is refused for the open action just as it is for links, and page 0 is a
    // bad handle here too.
    struct {
        const char *begin;
        const char *param;
        int errnum;
    } cases[] = {
        {"destination={page 2 type nameless}", NULL, 1414},
        {"destination={type fitrect right 3}", NULL, 1428},
        {"destination={page 0}", NULL, 1118},
        {"", "type file filename=x.pdf", 1414},
    };
    for (auto &c : cases) {
        PDF_delete(p);
        p = PDF_new();
        static const char *s_begin, *s_param;
        s_begin = c.begin;
        s_param = c.param;
        // The whole life of the document is inside the call, so a row passes whether its error is
        // raised at the beginning, by the parameter or at the end.
        EXPECT_EQ(client_call(p, [](PDF *p) {
                      PDF_begin_document(p, g_doc_file.c_str(), 0, s_begin);
                      if (s_param != NULL)
                          PDF_set_parameter(p, "openaction", s_param);
                      three_pages(p);
                      PDF_end_document(p, "");
                  }),
                  c.errnum)
            << c.begin << (c.param ? c.param : "");
    }
}

TEST_F(DestDoc, DestinationToAPageThatNeverCameIsRefused)
{
    /* the open destination is checked before the page tree is written,
     * like every other reference to a page */
    const char *cases[][2] = {
        {"destination={page 9}", NULL},
        {"", "page 9"},
        {"", NULL},
    };
    // The third row has no open destination at all. Its index, passed on in s_k, makes the
    // function below add a bookmark and a named destination to missing pages instead.
    for (int k = 0; k < 3; k++) {
        PDF_delete(p);
        p = PDF_new();
        static const char *s_begin, *s_param;
        static int s_k;
        s_begin = cases[k][0];
        s_param = cases[k][1];
        s_k = k;
        EXPECT_EQ(client_call(p, [](PDF *p) {
                      PDF_begin_document(p, g_doc_file.c_str(), 0, s_begin);
                      if (s_param != NULL)
                          PDF_set_parameter(p, "openaction", s_param);
                      three_pages(p);
                      if (s_k == 2) {
                          PDF_create_bookmark(p, "b", 0,
                                              "destination={page 9}");
                          PDF_add_nameddest(p, "n", 0, "page 8");
                      }
                      PDF_end_document(p, "");
                  }),
                  2178)
            << k;
        // The document has three pages. In the third row both 8 and 9 are missing, and the message
        // names 8, the lower one, although the bookmark to page 9 was created first.
        EXPECT_NE(std::string(PDF_get_errmsg(p)).find(k == 2 ? "'8'" : "'9'"),
                  std::string::npos)
            << PDF_get_errmsg(p);
    }
}

TEST_F(DestDoc, PageOfAGroupToComeIsReserved)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  PDF_begin_document(p, g_doc_file.c_str(), 0, "groups={A B}");
                  PDF_begin_page_ext(p, 100, 100, "group=A");
                  // No page of group B exists yet. Group A has a single page, so page 4 of B will
                  // be page 1 + 4 = 5 of the document, the number pdfinfo has to show below.
                  PDF_add_nameddest(p, "b4", 0, "page 4 group B");
                  PDF_end_page_ext(p, "");
                  for (int i = 0; i < 4; i++) {
                      PDF_begin_page_ext(p, 200 + i, 100, "group=B");
                      PDF_end_page_ext(p, "");
                  }
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    std::string out;
    ASSERT_EQ(run("pdfinfo -dests '" + file + "'", &out), 0) << out;
    EXPECT_NE(out.find("   5 [ Fit"), std::string::npos) << out;
}

/* ---- named destinations ------------------------------------------------------ */

TEST_F(DestDoc, NamedDestinationsAreWrittenAndFoundByName)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  PDF_begin_document(p, g_doc_file.c_str(), 0, "");
                  PDF_begin_page_ext(p, 100, 100, "");
                  // An empty option list points to the current page, which is page 1, still open
                  // here.
                  PDF_add_nameddest(p, "first", 0, "");
                  // Drawing goes on after the named destination, so the page has content to write
                  // on both sides of the destination object.
                  PDF_rect(p, 10, 10, 20, 20);
                  PDF_fill(p);
                  PDF_end_page_ext(p, "");
                  PDF_begin_page_ext(p, 200, 100, "");
                  PDF_end_page_ext(p, "");
                  // Made between pages and after page 2 has ended, so page 1 has to be named
                  // explicitly. The position is left out and appears as null in the array checked
                  // below.
                  PDF_add_nameddest(p, "zoomed", 0, "page 1 type fixed zoom 2");
                  /* a UTF-16 name with its byte order mark */
                  PDF_add_nameddest(p, "\xFE\xFF\0Z\0y", 6,
                                    "page 2 type fitwidth top 80");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();

    std::string out;
    ASSERT_EQ(run("pdfinfo -dests '" + file + "'", &out), 0) << out;
    EXPECT_NE(out.find("first"), std::string::npos) << out;
    EXPECT_NE(out.find("zoomed"), std::string::npos) << out;
    // The UTF-16 name holds zero bytes and was given with its length of 6. Had it been cut at the
    // first zero byte, "Zy" could not be found here.
    EXPECT_NE(out.find("Zy"), std::string::npos) << out;

    /* written in page scope, the destination object ends the page's
     * content stream and the page goes on in a second one */
    std::string pdf = slurp(file);
    EXPECT_NE(pdf.find("<</D[" ), std::string::npos);
    std::string pages;
    ASSERT_EQ(run("qpdf --show-pages '" + file + "'", &pages), 0);
    // The second line break with its indentation proves that another content stream is listed
    // after object 4.
    EXPECT_NE(pages.find("  content:\n    4 0 R\n    "), std::string::npos)
        << pages;
    EXPECT_NE(pdf.find("/XYZ null null 2]\n>>"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("/FitH 80]"), std::string::npos);
}

TEST_F(DestDoc, NamedDestinationErrors)
{
    // Each row brings its own call, since the bad value may be the name, the length or the option
    // list. A negative length gives 1117, an empty name 1100 and an unknown option 1400.
    struct {
        void (*call)(PDF *);
        int errnum;
    } cases[] = {
        /* no page yet: page 0 is the current page, which does not exist */
        {[](PDF *p) { PDF_add_nameddest(p, "x", 0, ""); }, 1118},
        {[](PDF *p) { PDF_add_nameddest(p, "", 0, "page 1"); }, 1100},
        {[](PDF *p) { PDF_add_nameddest(p, "x", -1, "page 1"); }, 1117},
        {[](PDF *p) { PDF_add_nameddest(p, "x", 0, "type nameddest name=y"); },
         1414},
        {[](PDF *p) { PDF_add_nameddest(p, "x", 0, "pagex 1"); }, 1400},
    };
    for (auto &c : cases) {
        PDF_delete(p);
        p = PDF_new();
        // The function pointer is passed through a static because a lambda that captured it could
        // not be turned into the plain function used here.
        static void (*s_call)(PDF *);
        s_call = c.call;
        EXPECT_EQ(client_call(p, [](PDF *p) {
                      PDF_begin_document(p, "", 0, "");
                      s_call(p);
                  }),
                  c.errnum)
            << PDF_get_errmsg(p);
    }

    /* object scope: not a document function */
    PDF_delete(p);
    p = PDF_new();
    // The same arguments give 1118 inside a document without pages. Here the result is 2100, so
    // the scope is checked before the destination is.
    EXPECT_EQ(client_call(p, [](PDF *p) { PDF_add_nameddest(p, "x", 0, ""); }),
              2100);
}

} // namespace
