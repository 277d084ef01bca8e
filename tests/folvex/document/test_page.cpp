/* Pages: page tree, page numbers and insertion, page groups, forward page
 * references, labels, suspend and resume, page options and their errors.
 * Every document written here is checked with qpdf; sizes, boxes and
 * rotation are read back with pdfinfo and colours with pdftoppm. */
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "doc_file_fixture.h"
#include "pdf_fixture.h"

#include "pdf_tools.h"

#include "folvex.h"
#include "p_intern.h"
#include "p_page.h"

namespace {




// The tests pass the library calls as lambdas that capture nothing, so those can't reach the
// fixture's members. What they need from outside, such as the file name, a page count or an object
// id, goes through globals or a static local. They name their parameter p as well, which hides the
// fixture's p inside the lambda.
class Pages : public DocFileTest {
protected:
    Pages() : DocFileTest("page") {}

    /* qpdf finds no fault in the written file */
    void expect_valid()
    {
        std::string out = qpdf_check();
        EXPECT_EQ(out.find("unused"), std::string::npos) << out;
    }
    // The args go ahead of the quoted file name, for page ranges and -box. A failing pdfinfo is
    // recorded here, but its text is still returned, so the caller's searches run on whatever was
    // printed.
    std::string pdfinfo(const std::string &args = "")
    {
        std::string out;
        EXPECT_EQ(run("pdfinfo " + args + " '" + file + "'", &out), 0)
            << out;
        return out;
    }
};

// ASSERT_EQ returns from this helper and not from the lambda that calls it, so after a failed
// begin the caller's next calls still run. The test is marked as failed either way.
void begin_doc(PDF *p, const char *optlist)
{
    ASSERT_EQ(PDF_begin_document(p, g_doc_file.c_str(), 0, optlist), 1)
        << PDF_get_errmsg(p);
}

// The box spans x 10 to 30 and y 30 to 50 in page coordinates. On a 100 by 100 page that is off
// centre in height, which lets the rendering tests tell a bottom-up page from a top-down one.
void red_box(PDF *p)
{
    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
    PDF_rect(p, 10, 30, 20, 20);
    PDF_fill(p);
}

/* ---- the page tree ------------------------------------------------------------- */

int g_npages;

// The expected counts fit a tree where each ten pages get a leaf node and a node left over alone
// is not wrapped again. 11 pages give 2 leaves and a root, 3 nodes. 101 pages give 11 leaves, one
// node over the first ten and a root that takes the eleventh leaf directly, 13 nodes. 1001 pages
// give 101 leaves, 10 nodes over them, one over those ten and the root, 113.
TEST_F(Pages, TreeHasFanOutTenAndCountsEveryPage)
{
    struct {
        int pages;
        size_t nodes;   /* /Type/Pages objects */
    } cases[] = {{1, 1}, {10, 1}, {11, 3}, {100, 11}, {101, 13}, {1001, 113}};

    for (auto &c : cases) {
        // Each case gets a fresh object, so no pages or errors of the case before can carry over.
        // The fixture's p is replaced, not a copy.
        PDF_delete(p);
        p = PDF_new();
        g_npages = c.pages;
        ASSERT_EQ(client_call(p, [](PDF *p) {
                      begin_doc(p, "");
                      for (int i = 0; i < g_npages; i++) {
                          PDF_begin_page_ext(p, 100, 100, "");
                          PDF_end_page_ext(p, "");
                      }
                      PDF_end_document(p, "");
                  }),
                  0)
            << PDF_get_errmsg(p);
        std::string pdf = slurp(file);
        // The newline belongs to the pattern: without it "/Type/Page" would also match each
        // "/Type/Pages" and the two counts would mix.
        EXPECT_EQ(count_of(pdf, "/Type/Pages\n"), c.nodes) << c.pages;
        EXPECT_EQ(count_of(pdf, "/Type/Page\n"), (size_t) c.pages);
        // The root node carries the total. The newline keeps a count of 10 from being found in 100
        // or 1001.
        EXPECT_NE(pdf.find("/Count " + std::to_string(c.pages) + "\n"),
                  std::string::npos);
        expect_valid();
        EXPECT_NE(pdfinfo().find("Pages:           " +
                                 std::to_string(c.pages) + "\n"),
                  std::string::npos);
    }
}

/* ---- sizes, boxes, rotation, units -------------------------------------------- */

TEST_F(Pages, SizesBoxesRotationAndUnitsReachTheFile)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin_doc(p, "");
                  // Width and height are passed as 0 and come from the options instead, as 595 by
                  // 842 points for A4.
                  PDF_begin_page_ext(p, 0, 0,
                                     "width=a4.width height=a4.height "
                                     "cropbox={10 20 300 400} rotate=90");
                  PDF_end_page_ext(p, "");
                  PDF_begin_page_ext(p, 100, 100, "userunit=mm");
                  // The media box given at page end replaces the 100 by 100 size from the begin
                  // call, so pdfinfo must report 612 by 792 for page 2.
                  PDF_end_page_ext(p, "mediabox={0 0 612 792} "
                                      "trimbox={1 1 600 700} duration=2.5 "
                                      "transition=split");
                  PDF_begin_page(p, 2, 2); /* warns 2110, still written */
                  PDF_end_page(p);
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    // With a page range pdfinfo prints numbered lines for each page, and -box adds the boxes. The
    // searches below depend on its exact column spacing.
    std::string info = pdfinfo("-f 1 -l 3 -box");
    EXPECT_NE(info.find("Page    1 MediaBox:      0.00     0.00   595.00   "
                        "842.00"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("Page    1 rot:   90"), std::string::npos);
    EXPECT_NE(info.find("Page    1 CropBox:      10.00    20.00   300.00   "
                        "400.00"),
              std::string::npos);
    EXPECT_NE(info.find("Page    2 MediaBox:      0.00     0.00   612.00   "
                        "792.00"),
              std::string::npos);
    EXPECT_NE(info.find("Page    2 TrimBox:       1.00     1.00   600.00   "
                        "700.00"),
              std::string::npos);
    EXPECT_NE(info.find("Page    3 size:  2 x 2 pts"), std::string::npos);

    std::string pdf = slurp(file);
    // A millimetre is 72 / 25.4 = 2.83465 points, written with four decimals. The boxes stay in
    // user units, which is why the 612 by 792 above is not scaled.
    EXPECT_NE(pdf.find("/UserUnit 2.8346\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Dur 2.5\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Trans<</S/Split>>\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Rotate 90\n"), std::string::npos);
}

/* ---- rendering: bottom-up and top-down pages ---------------------------------- */


TEST_F(Pages, FilledRectangleRendersWhereItWasDrawn)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin_doc(p, "");
                  PDF_begin_page_ext(p, 100, 100, "");
                  red_box(p);
                  PDF_end_page_ext(p, "");
                  PDF_begin_page_ext(p, 100, 100, "topdown=true");
                  // The same call on both pages: y is counted from the bottom on page 1 and from
                  // the top on page 2, so the box lands on different rows.
                  red_box(p);
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();

    std::string base = file + ".img";
    for (int page = 1; page <= 2; page++) {
        std::string out;
        // At 72 dpi one pixel is one point, so page coordinates can be used as pixel positions.
        // With -singlefile the output is named base.ppm, without a page number.
        ASSERT_EQ(run("pdftoppm -r 72 -singlefile -f " + std::to_string(page) +
                          " -l " + std::to_string(page) + " '" + file +
                          "' '" + base + "'",
                      &out),
                  0)
            << out;
        std::string ppm = slurp(base + ".ppm");
        // The image is removed at once because both rounds use the same name; a stale one could
        // otherwise be read as page 2.
        std::remove((base + ".ppm").c_str());
        int rgb[3];
        /* the box covers 30..50 from the bottom; on the top-down page its
         * corner is 30 from the top and it reaches up to 10 */
        int inside_y = page == 1 ? 60 : 20;
        // Pixel rows count from the top. On page 1 the box fills rows 50 to 70, with 60 in the
        // middle; on page 2 rows 10 to 30, with 20 in the middle. Each page is sampled for paper
        // where the other has its box, so a page drawn the wrong way up fails both checks.
        int outside_y = page == 1 ? 20 : 60;
        pixel(ppm, 20, inside_y, rgb);
        EXPECT_GT(rgb[0], 200) << "page " << page;
        // White paper has a high red value too, so red alone proves nothing. Low green and blue
        // tell the box from the paper, and the outside check reads green for the same reason.
        EXPECT_LT(rgb[1], 50);
        EXPECT_LT(rgb[2], 50);
        pixel(ppm, 20, outside_y, rgb);
        EXPECT_GT(rgb[1], 200) << "page " << page;
    }
}

/* ---- inserting pages and forward references ----------------------------------- */

pdc_id g_ref_id;

// A page can be referenced before it exists: its slot gets an object id at once and the page made
// there later takes it over. An insertion moves slots, and the id must move with its slot or a
// link would end at the wrong page.
TEST_F(Pages, InsertedPageGoesBeforeAndReferencesKeepTheirObjects)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin_doc(p, "");
                  for (int i = 1; i <= 3; i++) {
                      PDF_begin_page_ext(p, 100 + i, 100, "");
                      PDF_end_page_ext(p, "");
                  }
                  /* a link made now to the page after the last */
                  g_ref_id = pdf_get_page_id(p, 4);
                  // The new page takes slot 2, the pages of width 102 and 103 go from 2 and 3 to 3
                  // and 4, and the empty referenced slot goes from 4 to 5.
                  PDF_begin_page_ext(p, 200, 100, "pagenumber=2");
                  PDF_end_page_ext(p, "");
                  /* the referenced slot moved with the others: page 5 */
                  EXPECT_EQ(p->doc_pages->pages[5].id, g_ref_id);
                  // Without a page number the page is appended. It lands in slot 5 and must use
                  // the id already given out instead of a new one.
                  PDF_begin_page_ext(p, 300, 100, "");
                  PDF_end_page_ext(p, "");
                  EXPECT_EQ(p->doc_pages->pages[5].id, g_ref_id);
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    std::string info = pdfinfo("-f 1 -l 5");
    const char *sizes[] = {"101", "200", "102", "103", "300"};
    size_t pos = 0;
    for (const char *s : sizes) {
        // Each search starts at the match before, so the sizes must appear in this order. Once one
        // is missing, pos is npos and the later searches fail as well.
        pos = info.find(std::string("size:  ") + s + " x", pos);
        EXPECT_NE(pos, std::string::npos) << s << "\n" << info;
    }
}

// A reference hands out an object id, so a page that never comes would leave it pointing to
// nothing. The document end must refuse this with 2178 and name the page.
TEST_F(Pages, ReferenceToAPageNeverMadeStopsTheDocumentEnd)
{
    struct {
        client_fn calls;
        const char *page;
    } cases[] = {
        {[](PDF *p) {
             begin_doc(p, "");
             PDF_begin_page_ext(p, 100, 100, "");
             pdf_get_page_id(p, 12);
             PDF_end_page_ext(p, "");
             PDF_end_document(p, "");
         },
         "12"},
        /* a reference up to the largest number does not grow the slots */
        {[](PDF *p) {
             begin_doc(p, "");
             PDF_begin_page_ext(p, 100, 100, "");
             pdf_get_page_id(p, 2147483647);
             pdf_get_page_id(p, 100000);
             // Far page numbers must be kept apart from the slot array; growing it to 2147483647
             // entries would exhaust memory. The message has to name 100000, although the larger
             // number was asked for first.
             EXPECT_EQ(p->doc_pages->pages_capacity, PDF_N_PAGES_CHUNK);
             PDF_end_page_ext(p, "");
             PDF_end_document(p, "");
         },
         "100000"},
        /* a reserved page of a group that is referenced but never made */
        {[](PDF *p) {
             begin_doc(p, "groups={A B}");
             PDF_begin_page_ext(p, 100, 100, "group=A");
             PDF_end_page_ext(p, "");
             PDF_begin_page_ext(p, 100, 100, "group=B");
             PDF_end_page_ext(p, "");
             // A has one page, so asking for its page 3 reserves slots 2 and 3 and moves the page
             // of B to 4. Slot 3 is then referenced but stays empty. The quotes in the expected
             // text keep a stray digit elsewhere in the message from matching.
             pdf_get_page_id(p, pdf_xlat_pageno(p, 3, "A"));
             PDF_end_document(p, "");
         },
         "'3'"},
    };
    for (auto &c : cases) {
        PDF_delete(p);
        p = PDF_new();
        EXPECT_EQ(client_call(p, c.calls), 2178);
        EXPECT_NE(std::string(PDF_get_errmsg(p)).find(c.page),
                  std::string::npos)
            << PDF_get_errmsg(p);
    }
}

TEST_F(Pages, FarReferenceMovesIntoTheSlotsWhenPagesReachIt)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin_doc(p, "");
                  PDF_begin_page_ext(p, 100, 100, "");
                  // Page 700 lies beyond the slots allocated so far, so its id is held outside
                  // them. Asking again must give the same id, or two links to one page would name
                  // different objects.
                  g_ref_id = pdf_get_page_id(p, 700);
                  EXPECT_EQ(p->doc_pages->pages_capacity, PDF_N_PAGES_CHUNK);
                  EXPECT_EQ(pdf_get_page_id(p, 700), g_ref_id);
                  PDF_end_page_ext(p, "");
                  for (int i = 2; i <= 700; i++) {
                      PDF_begin_page_ext(p, 100, 100, "");
                      PDF_end_page_ext(p, "");
                  }
                  // Making 700 pages takes the array past its first chunk and into the second. At
                  // that growth the id held aside has to move into slot 700, since slots are
                  // indexed by page number.
                  EXPECT_EQ(p->doc_pages->pages_capacity,
                            2 * PDF_N_PAGES_CHUNK);
                  EXPECT_EQ(p->doc_pages->pages[700].id, g_ref_id);
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
}

/* ---- page groups ----------------------------------------------------------------- */

TEST_F(Pages, GroupsKeepTheirOrderWhateverOrderPagesAreMadeIn)
{
    // Slots follow the order in the groups option, not the order of the calls. The B page first
    // sits in slot 1, moves to 2 when the A page is made, and the second B page goes to 3.
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin_doc(p, "groups={A B}");
                  PDF_begin_page_ext(p, 201, 100, "group=B");
                  PDF_end_page_ext(p, "");
                  PDF_begin_page_ext(p, 101, 100, "group=A");
                  PDF_end_page_ext(p, "");
                  PDF_begin_page_ext(p, 202, 100, "group=B");
                  PDF_end_page_ext(p, "");
                  /* reserve pages 2 and 3 of A, reference page 3 */
                  int slot = pdf_xlat_pageno(p, 3, "A");
                  EXPECT_EQ(slot, 3);
                  // A had one page, so reserving its pages 2 and 3 adds two slots and moves the
                  // start of B, groups[1], from 2 to 4.
                  EXPECT_EQ(p->doc_pages->groups[1].start, 4);
                  g_ref_id = pdf_get_page_id(p, slot);
                  /* page 1 of A goes before the former page 1; the page
                   * referenced moves on with the pages after it */
                  PDF_begin_page_ext(p, 100, 100, "group=A pagenumber=1");
                  PDF_end_page_ext(p, "");
                  // The insertion moves every later slot by one: the old first page to 2, the two
                  // reserved ones to 3 and 4, and B to 5. The referenced slot is now page 4 of A.
                  EXPECT_EQ(p->doc_pages->pages[4].id, g_ref_id);
                  EXPECT_EQ(p->doc_pages->groups[1].start, 5);
                  // The next two pages of A fill the reserved slots 3 and 4 and do not push B on.
                  // The page of width 103 therefore becomes the one referenced.
                  PDF_begin_page_ext(p, 102, 100, "group=A");
                  PDF_end_page_ext(p, "");
                  PDF_begin_page_ext(p, 103, 100, "group=A");
                  PDF_end_page_ext(p, "");
                  EXPECT_EQ(p->doc_pages->pages[4].id, g_ref_id);
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    std::string info = pdfinfo("-f 1 -l 6");
    EXPECT_NE(info.find("Pages:           6"), std::string::npos) << info;
    const char *sizes[] = {"100", "101", "102", "103", "201", "202"};
    size_t pos = 0;
    for (const char *s : sizes) {
        pos = info.find(std::string("size:  ") + s + " x", pos);
        EXPECT_NE(pos, std::string::npos) << s << "\n" << info;
    }
}

TEST_F(Pages, UnusedReservedGroupSlotsLeaveNoHole)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin_doc(p, "groups={A B} labels={{group=B style=R}}");
                  PDF_begin_page_ext(p, 101, 100, "group=A");
                  PDF_end_page_ext(p, "");
                  pdf_xlat_pageno(p, 4, "A"); /* never referenced further */
                  // Slots 2 to 4 are reserved for A, so this page sits in slot 5 while the
                  // document is open. The empty slots have no reference and are dropped at the
                  // end, which leaves two pages; a referenced empty slot would raise 2178 instead.
                  PDF_begin_page_ext(p, 201, 100, "group=B");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    EXPECT_NE(pdfinfo().find("Pages:           2"), std::string::npos);
    /* the group label is at index 1, the second page written */
    EXPECT_NE(slurp(file).find("/Nums[0<</S/D>>\n1<</S/R>>\n]"),
              std::string::npos);
}

/* ---- labels ----------------------------------------------------------------------- */

TEST_F(Pages, LabelsAreWrittenInPageOrderFromIndexZero)
{
    struct {
        client_fn calls;
        const char *nums;
    } cases[] = {
        {[](PDF *p) {
             begin_doc(p, "");
             for (int i = 1; i <= 6; i++) {
                 PDF_begin_page_ext(p, 100, 100, "");
                 // Page 5 is index 4, as /Nums counts from zero. Index 0 needs an entry too, so
                 // the pages before get plain decimal numbers.
                 PDF_end_page_ext(p, i == 5 ? "label={style=r}" : "");
             }
             PDF_end_document(p, "");
         },
         "/Nums[0<</S/D>>\n4<</S/r>>\n]"},
        /* a label set again without prefix keeps it; start 1 is not
         * written */
        {[](PDF *p) {
             begin_doc(p, "");
             PDF_begin_page_ext(p, 100, 100,
                                "label={style=none prefix=A- start=1}");
             // Options at page end are laid over those given at begin: style A and start 3 replace
             // none and 1.
             PDF_end_page_ext(p, "label={style=A start=3}");
             PDF_end_document(p, "");
         },
         "/Nums[0<</S/A/P(A-)/St 3>>\n]"},
        /* a group label gives way to the own label of the group's first
         * page; a first group without pages still leaves index 0 covered */
        {[](PDF *p) {
             // Group A stays empty, so its style has no page to apply to and must not show up in
             // the file.
             begin_doc(p, "groups={A B C} labels={{group=A style=a} "
                          "{group=B style=R}}");
             PDF_begin_page_ext(p, 100, 100, "group=B label={style=D}");
             PDF_end_page_ext(p, "");
             PDF_begin_page_ext(p, 100, 100, "group=C");
             PDF_end_page_ext(p, "");
             // Labels given at document end name their page by number: page 2 becomes index 1. No
             // style was set, so the entry holds just the prefix.
             PDF_end_document(p, "labels={{pagenumber=2 prefix=X}}");
         },
         "/Nums[0<</S/D>>\n1<</P(X)>>\n]"},
    };
    for (auto &c : cases) {
        PDF_delete(p);
        p = PDF_new();
        ASSERT_EQ(client_call(p, c.calls), 0) << PDF_get_errmsg(p);
        // The expected text includes both brackets of the array, so a surplus entry makes the case
        // fail.
        EXPECT_NE(slurp(file).find(c.nums), std::string::npos) << c.nums;
        expect_valid();
    }
}

/* ---- suspend and resume ---------------------------------------------------------- */

TEST_F(Pages, SuspendedPageResumesIntoASecondContentStream)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin_doc(p, "");
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_suspend_page(p, "");
                  PDF_begin_page_ext(p, 50, 50, "");
                  PDF_end_page_ext(p, "");
                  // Page 1 becomes current again although page 2 was made in between. What is
                  // drawn from here goes into a second stream, as the first one ended at the
                  // suspend.
                  PDF_resume_page(p, "pagenumber=1");
                  EXPECT_EQ(pdf_current_page(p), 1);
                  red_box(p);
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    std::string pdf = slurp(file);
    /* the page's /Contents names an array of two streams */
    size_t at = pdf.find("/Contents ");
    ASSERT_NE(at, std::string::npos);
    // "/Contents " is 10 characters long, so the object number starts right after it. The search
    // takes the first match in the file, which relies on page 1's dictionary coming ahead of page
    // 2's.
    long contents = std::atol(pdf.c_str() + at + 10);
    // The leading newline anchors the number: without it, object 7 would also be found in "17 0
    // obj".
    std::string obj = "\n" + std::to_string(contents) + " 0 obj\n[ ";
    size_t arr = pdf.find(obj);
    ASSERT_NE(arr, std::string::npos);
    size_t end = pdf.find("]\n", arr);
    // Each entry of the array is a reference such as "8 0 R", so counting " 0 R" between the
    // brackets counts the streams.
    EXPECT_EQ(count_of(pdf.substr(arr, end - arr), " 0 R"), 2u);
    std::string ppm;
    std::string base = file + ".img";
    ASSERT_EQ(run("pdftoppm -r 72 -singlefile -f 1 -l 1 '" + file + "' '" +
                      base + "'",
                  nullptr),
              0);
    ppm = slurp(base + ".ppm");
    std::remove((base + ".ppm").c_str());
    int rgb[3];
    // The box was drawn after the resume, so a red pixel here proves that the second stream is
    // rendered and not just listed.
    pixel(ppm, 20, 60, rgb);
    EXPECT_GT(rgb[0], 200);
    EXPECT_LT(rgb[1], 50);
}

TEST_F(Pages, InsertingBeforeASuspendedPageKeepsItResumable)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin_doc(p, "");
                  PDF_begin_page_ext(p, 101, 100, "");
                  PDF_end_page_ext(p, "");
                  PDF_begin_page_ext(p, 102, 100, "");
                  PDF_suspend_page(p, "");
                  PDF_begin_page_ext(p, 103, 100, "");
                  PDF_end_page_ext(p, "");
                  // The insertion at 1 moves all three pages up: 101 to slot 2, the suspended 102
                  // to 3 and 103 to 4. The record of the page suspended last must move too, or the
                  // resume would open the wrong page.
                  PDF_begin_page_ext(p, 100, 100, "pagenumber=1");
                  PDF_end_page_ext(p, "");
                  /* the way a template or pattern resumes: the page
                   * suspended last, now in slot 3 */
                  pdf_pg_resume(p, -1);
                  EXPECT_EQ(pdf_current_page(p), 3);
                  red_box(p);
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    std::string info = pdfinfo("-f 1 -l 4");
    const char *sizes[] = {"100", "101", "102", "103"};
    size_t pos = 0;
    for (const char *s : sizes) {
        pos = info.find(std::string("size:  ") + s + " x", pos);
        EXPECT_NE(pos, std::string::npos) << s << "\n" << info;
    }
}

/* ---- flushing ------------------------------------------------------------------------ */

/* bytes the write procedure had received at the end of the first page */
size_t g_received, g_at_page_end;

// Counts the data and drops it. Returning the full size tells the library that everything was
// taken.
size_t count_bytes(PDF *, void *, size_t size)
{
    g_received += size;
    return size;
}

TEST_F(Pages, FlushModesHandPagesToTheWriteProcedureAtPageEnd)
{
    const struct {
        const char *optlist;
        bool at_page_end; /* the first page reached the procedure */
    } cases[] = {
        {"", true},
        {"flush=page", true},
        {"flush=content", true},
        {"flush=heavy", true},
        {"flush=none", false},
    };
    for (const auto &c : cases) {
        // A static local can be used in a lambda without a capture, so the option list of the case
        // gets in this way. It is set anew in each round before the call.
        static const char *optlist;
        optlist = c.optlist;
        g_received = g_at_page_end = 0;
        // These documents go to the callback and not to a file, so the test uses an object of its
        // own and leaves the fixture's p alone.
        PDF *q = PDF_new();
        ASSERT_EQ(client_call(q, [](PDF *q) {
                      PDF_begin_document_callback(q, count_bytes, optlist);
                      PDF_begin_page_ext(q, 100, 100, "");
                      PDF_rect(q, 10, 10, 50, 50);
                      PDF_fill(q);
                      PDF_end_page_ext(q, "");
                      // Taken after the first page has ended and before the second begins, so it
                      // shows what that page end alone handed over.
                      g_at_page_end = g_received;
                      PDF_begin_page_ext(q, 100, 100, "");
                      PDF_end_page_ext(q, "");
                      PDF_end_document(q, "");
                  }),
                  0)
            << c.optlist << ": " << PDF_get_errmsg(q);
        PDF_delete(q);
        // The limit is 100 bytes and not 0, so that a short file header alone does not pass for a
        // written page.
        if (c.at_page_end)
            EXPECT_GT(g_at_page_end, 100u) << c.optlist;
        else
            EXPECT_EQ(g_at_page_end, 0u) << c.optlist;
        // More data must follow in each mode, at least the second page and the end of the file.
        // For flush=none this shows that the data held back does arrive.
        EXPECT_GT(g_received, g_at_page_end) << c.optlist;
    }
}

TEST_F(Pages, FlushModeNoneWritesTheFileOnlyAtTheEnd)
{
    struct stat st;

    ASSERT_EQ(client_call(p, [](PDF *p) {
                  struct stat st;
                  begin_doc(p, "flush=none");
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_end_page_ext(p, "");
                  // The file must already exist after the begin call, but with nothing in it. The
                  // lambda declares its own st because it can't use the one outside.
                  ASSERT_EQ(stat(g_doc_file.c_str(), &st), 0);
                  EXPECT_EQ(st.st_size, 0);
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 100);
    expect_valid();
}

/* ---- transparency groups --------------------------------------------------------- */

TEST_F(Pages, TransparencyGroupsAreWrittenWithThePage)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin_doc(p, "");
                  PDF_begin_page_ext(p, 100, 100,
                                     "transparencygroup={CS=DeviceCMYK "
                                     "K=true}");
                  PDF_end_page_ext(p, "");
                  PDF_begin_page_ext(p, 100, 100, "");
                  // Page 2 has no transparencygroup option. The flag set here makes the page end
                  // write a group by itself, with DeviceRGB as its colour space.
                  pdf_set_autotgroup(p, pdc_true);
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    std::string pdf = slurp(file);
    EXPECT_NE(pdf.find("/Group<</S/Transparency/CS/DeviceCMYK/K true>>\n"),
              std::string::npos);
    // The closing brackets right after the colour space show that the automatic group has no
    // further keys such as /K.
    EXPECT_NE(pdf.find("/Group<</S/Transparency/CS/DeviceRGB>>\n"),
              std::string::npos);
}

/* ---- errors ------------------------------------------------------------------------ */

TEST_F(Pages, FaultyCallsRaiseTheirErrors)
{
    // Each case runs up to its first error, so the calls before the faulty one must be valid or
    // the wrong number comes back. An error of -2 stands for any error: the call must fail, but
    // the number is left open.
    struct {
        const char *what;
        client_fn calls;
        int error;
    } cases[] = {
        {"topdown without size",
         [](PDF *p) {
             begin_doc(p, "");
             // A top-down page needs its full size at begin, as y is measured from the top edge.
             // Here the width is missing.
             PDF_begin_page_ext(p, 0, 100, "topdown=true");
         },
         2168},
        {"size change of a top-down page",
         [](PDF *p) {
             begin_doc(p, "");
             PDF_begin_page_ext(p, 100, 100, "topdown=true");
             // What is already drawn was placed for the size given at begin, so the page end may
             // not change it on a top-down page.
             PDF_end_page_ext(p, "width=50");
         },
         2114},
        {"page without size",
         [](PDF *p) {
             begin_doc(p, "");
             PDF_begin_page_ext(p, 0, 0, "");
             PDF_end_page_ext(p, "");
         },
         2170},
        {"empty media box",
         [](PDF *p) {
             begin_doc(p, "");
             // The upper right x of 5 lies left of the lower left x of 10, so the box has no area.
             PDF_begin_page_ext(p, 100, 100, "mediabox={10 10 5 50}");
             PDF_end_page_ext(p, "");
         },
         2112},
        {"bad crop box is found at page end",
         [](PDF *p) {
             begin_doc(p, "");
             PDF_begin_page_ext(p, 100, 100, "cropbox={50 50 10 10}");
             PDF_end_page_ext(p, "");
         },
         2112},
        {"open save level",
         [](PDF *p) {
             begin_doc(p, "");
             PDF_begin_page_ext(p, 100, 100, "");
             PDF_save(p);
             PDF_end_page_ext(p, "");
         },
         2200},
        {"rotation", [](PDF *p) {
             begin_doc(p, "");
             PDF_begin_page_ext(p, 100, 100, "rotate=45");
         },
         2154},
        {"transition of PDF 1.5 in 1.4",
         [](PDF *p) {
             begin_doc(p, "compatibility=1.4");
             PDF_begin_page_ext(p, 100, 100, "transition=fade");
         },
         2152},
        {"end option of PDF 1.5 in 1.4",
         [](PDF *p) {
             begin_doc(p, "compatibility=1.4");
             PDF_begin_page_ext(p, 100, 100, "");
             PDF_end_page_ext(p, "taborder=row");
         },
         1432},
        {"resume of a page never suspended",
         [](PDF *p) {
             begin_doc(p, "");
             for (int i = 0; i < 5; i++) {
                 PDF_begin_page_ext(p, 100, 100, "");
                 PDF_end_page_ext(p, "");
             }
             PDF_resume_page(p, "pagenumber=5");
         },
         2126},
        {"page still suspended at the end",
         [](PDF *p) {
             begin_doc(p, "");
             PDF_begin_page_ext(p, 100, 100, "");
             PDF_suspend_page(p, "");
             PDF_end_document(p, "");
         },
         2174},
        {"insert beyond the last page",
         [](PDF *p) {
             begin_doc(p, "");
             // pagenumber inserts before an existing page. There is none yet, so even number 1 is
             // out of range; a first page is made without the option.
             PDF_begin_page_ext(p, 100, 100, "pagenumber=1");
         },
         2132},
        {"page without group",
         [](PDF *p) {
             begin_doc(p, "groups={A}");
             PDF_begin_page_ext(p, 100, 100, "");
         },
         2136},
        {"old begin with groups",
         [](PDF *p) {
             begin_doc(p, "groups={A}");
             // PDF_begin_page takes no option list and so can't name a group, which each page
             // needs once the document has groups.
             PDF_begin_page(p, 100, 100);
         },
         2138},
        {"unknown group",
         [](PDF *p) {
             begin_doc(p, "groups={A}");
             PDF_begin_page_ext(p, 100, 100, "group=B");
         },
         2140},
        {"insert beyond the group",
         [](PDF *p) {
             begin_doc(p, "groups={A}");
             PDF_begin_page_ext(p, 100, 100, "group=A pagenumber=1");
         },
         2134},
        {"label with page number at begin",
         [](PDF *p) { begin_doc(p, "groups={A} labels={{group=A pagenumber=1}}"); },
         2148},
        {"label at end without page number",
         [](PDF *p) {
             begin_doc(p, "");
             PDF_begin_page_ext(p, 100, 100, "");
             PDF_end_page_ext(p, "");
             PDF_end_document(p, "labels={{style=D}}");
         },
         2150},
        {"label of a page that does not exist",
         [](PDF *p) {
             begin_doc(p, "");
             PDF_begin_page_ext(p, 100, 100, "");
             PDF_end_page_ext(p, "");
             PDF_end_document(p, "labels={{pagenumber=2 style=D}}");
         },
         2132},
        {"option of suspend",
         [](PDF *p) {
             begin_doc(p, "");
             PDF_begin_page_ext(p, 100, 100, "");
             PDF_suspend_page(p, "group=A");
         },
         -2},
        {"transition without a document",
         [](PDF *p) { PDF_set_parameter(p, "transition", "wipe"); }, 2100},
        {"duration without a document",
         [](PDF *p) { PDF_set_value(p, "duration", 3); }, 2100},
    };
    for (auto &c : cases) {
        PDF_delete(p);
        p = PDF_new();
        int err = client_call(p, c.calls);
        if (c.error == -2)
            EXPECT_NE(err, 0) << c.what;
        else
            EXPECT_EQ(err, c.error) << c.what << ": " << PDF_get_errmsg(p);
    }
}

TEST_F(Pages, DocumentDefaultsOfTransitionAndDuration)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin_doc(p, "");
                  PDF_set_parameter(p, "transition", "Dissolve");
                  PDF_set_value(p, "duration", 4);
                  // This page names neither option and takes both defaults set before it; the next
                  // page overrides both for itself.
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_end_page_ext(p, "");
                  PDF_begin_page_ext(p, 100, 100, "transition=box duration=1");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    std::string pdf = slurp(file);
    // Duration and transition are matched as one string, so they must stand next to each other in
    // the same page dictionary. A value that ended up on the other page would fail.
    EXPECT_NE(pdf.find("/Dur 4\n/Trans<</S/Dissolve>>"), std::string::npos);
    EXPECT_NE(pdf.find("/Dur 1\n/Trans<</S/Box>>"), std::string::npos);
}

TEST_F(Pages, ExampleClientWritesAValidDocument)
{
    std::string out;
    // Runs the example as a program of its own, with the output file and 12 as arguments, so a
    // crash or error there shows as a non-zero exit code and its output is printed.
    ASSERT_EQ(run(std::string(FOLVEX_TEST_BIN_DIR) + "/client_pages '" +
                      file + "' 12",
                  &out),
              0)
        << out;
    expect_valid();
    std::string info = pdfinfo("-f 1 -l 14");
    EXPECT_NE(info.find("Pages:           13"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    3 rot:   90"), std::string::npos) << info;
}

} // namespace
