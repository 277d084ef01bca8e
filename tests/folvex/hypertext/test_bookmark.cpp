/* Bookmarks: page order and explicit positions among siblings, open and
 * closed counts, text colour and style, destinations and file
 * destinations, the older bookmark functions, errors.  Every document is
 * checked with qpdf; the outline is read back from the written objects
 * (walked from the root by /First and /Next) and, for flat outlines, from
 * qpdf's own reading. */
#include <cctype>
#include <cstdio>
#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>
#include <unistd.h>

#include <gtest/gtest.h>

#include "folvex.h"
#include "doc_file_fixture.h"
#include "pdf_fixture.h"

namespace {


/* the objects of a file written without object streams: number -> body */
std::map<long, std::string> objects(const std::string &pdf)
{
    // Each match gives an object number, and the body runs from the line after "obj" to the next
    // "endobj". If a number occurs twice in the file, the later body replaces the earlier one.
    std::map<long, std::string> objs;
    std::regex head("(\\d+) 0 obj\n");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), head);
         it != std::sregex_iterator(); ++it) {
        // position(0) counts from the start of the whole file, not from the previous match, so it
        // can be used directly as an offset into pdf.
        size_t from = (size_t) (it->position(0) + it->length(0));
        size_t to = pdf.find("endobj\n", from);
        objs[std::stol((*it)[1])] = pdf.substr(from, to - from);
    }
    return objs;
}

/* the object number after key ("/First 7 0 R"), or 0 */
long ref_of(const std::string &dict, const std::string &key)
{
    // The key is put into the pattern as regex text and must be followed by exactly one space and
    // a generation 0 reference. Object number 0 is never an ordinary object in a PDF file, so the
    // result 0 can stand for "no such link" and ends the walk in outline_text.
    std::smatch m;
    std::regex re(key + " (\\d+) 0 R");
    return std::regex_search(dict, m, re) ? std::stol(m[1]) : 0;
}

/* the text after a key up to the line end; the key must not be the start
 * of a longer name ("/F" is not "/First") */
std::string entry(const std::string &dict, const std::string &key)
{
    // Looks at one occurrence after another until the key stands alone. With key "/F" and the body
    // "/First 7 0 R\n/F 2\n", the first hit is followed by "i" and skipped; the second is followed
    // by a space and gives " 2". The value keeps its leading space.
    for (size_t at = dict.find(key); at != std::string::npos;
         at = dict.find(key, at + 1)) {
        size_t after = at + key.size();
        // The cast matters because titles may hold bytes such as FE, which can be negative as a
        // plain char, and isalpha is undefined for those.
        if (after < dict.size() && std::isalpha((unsigned char) dict[after]))
            continue;
        return dict.substr(after, dict.find('\n', after) - after);
    }
    // A missing key and a key with nothing after it both give the empty string, so callers can't
    // tell the two apart.
    return "";
}

/* the outline as an indented text: one line per bookmark, its title and
 * the extra entries asked for ("Count", "C", "F") */
std::string outline_text(const std::string &file,
                         const std::vector<std::string> &keys = {})
{
    std::string pdf = slurp(file);
    auto objs = objects(pdf);
    // Only the stretch from the catalog's type up to the first ">>" is searched, so /Outlines has
    // to come after /Type and before the end of any nested dictionary.
    size_t cat = pdf.find("/Type/Catalog");
    long root = ref_of(pdf.substr(cat, pdf.find(">>", cat) - cat),
                       "/Outlines");
    if (root == 0)
        return "(none)";
    std::string text;
    // Siblings are followed in a loop and children by recursion, so the call depth equals the
    // depth of the outline. The members are references: every level appends to the same text, and
    // the assignment to text after w is built is seen by the walk.
    struct walker {
        std::map<long, std::string> &objs;
        const std::vector<std::string> &keys;
        std::string &text;
        void walk(long id, int depth)
        {
            // The guard ends a level after 10000 siblings, so a ring of /Next links makes a
            // comparison fail instead of hanging the test.
            for (int guard = 0; id != 0 && guard < 10000; guard++) {
                // An unknown number makes operator[] insert an empty body, so a dangling link
                // shows up as a line without a title and ends its level. The reference stays valid
                // while deeper calls insert more entries, since a std::map does not move its
                // elements.
                const std::string &d = objs[id];
                text += std::string(2 * depth, ' ') + entry(d, "/Title");
                for (const auto &k : keys) {
                    // The value brings its own separator: "/Count 3" becomes " Count 3", while
                    // "/C[1 0 0]" becomes " C[1 0 0]". Keys the bookmark lacks leave no trace in
                    // the line.
                    std::string v = entry(d, "/" + k);
                    if (!v.empty())
                        text += " " + k + v;
                }
                text += "\n";
                // Children are written before the next sibling, so the lines come out in the order
                // a reader sees in a fully opened outline.
                walk(ref_of(d, "/First"), depth + 1);
                id = ref_of(d, "/Next");
            }
        }
    } w{objs, keys, text};
    // The first line holds the count of the outline root, which the walk itself does not visit.
    // The top-level bookmarks then start at depth 0, without indentation.
    text = "Count" + entry(objs[root], "/Count") + "\n";
    w.walk(ref_of(objs[root], "/First"), 0);
    return text;
}

/* titles and target pages of a flat outline as qpdf reads it */
std::string qpdf_flat_outline(const std::string &file)
{
    std::string json;
    EXPECT_EQ(run("qpdf --json --json-key=outlines '" + file + "'", &json),
              0)
        << json;
    // The page must come before the title with no closing brace between them. For a bookmark with
    // children the next title could be a child's, hence the limit to flat outlines. A destination
    // that qpdf can't resolve to a page reads as null and is kept as "title@null".
    std::regex item("\"destpageposfrom1\": (\\d+|null),[^}]*?\"title\": "
                    "\"([^\"]*)\"");
    std::string text;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), item);
         it != std::sregex_iterator(); ++it)
        text += (*it)[2].str() + "@" + (*it)[1].str() + " ";
    return text;
}

class Bookmarks : public DocFileTest {
protected:
    Bookmarks() : DocFileTest("bookmark") {}

    // Table-driven tests call this before each row. A new object has no bookmarks and no pending
    // error, so handles start again at 1 and "parent=1" means the same bookmark in every row.
    void renew()
    {
        PDF_delete(p);
        p = PDF_new();
    }

    // Works on the file on disk, so the document must have been ended, or written out by the test
    // when a callback received it. A failure is recorded but does not stop the test, and the
    // comparisons after it still run.
    void expect_valid()
    {
        std::string out = qpdf_check();
        EXPECT_NE(out.find("No syntax or stream encoding errors"),
                  std::string::npos)
            << out;
    }
};

// The file name comes from a global because the functions passed to client_call capture nothing
// and so can't reach the members of the fixture.
void begin(PDF *p)
{
    PDF_begin_document(p, g_doc_file.c_str(), 0, "");
}

// Leaves the document between pages, with the page just ended as the latest one;
// DestinationsOfBookmarks depends on this for its "current" bookmark.
void page(PDF *p)
{
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
}

/* ---- positions --------------------------------------------------------------- */

TEST_F(Bookmarks, DefaultIndexKeepsPageOrder)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin(p);
                  // All three pages are suspended first, so that they can be finished later in an
                  // order other than their page order.
                  for (int i = 0; i < 3; i++) {
                      PDF_begin_page_ext(p, 100, 100, "");
                      PDF_suspend_page(p, "");
                  }
                  const char *titles[] = {"one", "two", "three"};
                  // The creation order 3, 1, 2 differs from the page order. "three" stands alone
                  // at first, "one" goes ahead of it and "two" lands between them, so a list kept
                  // in creation order would fail the comparison below.
                  for (int n : {3, 1, 2}) {
                      char opt[32];
                      std::snprintf(opt, sizeof opt, "pagenumber=%d", n);
                      PDF_resume_page(p, opt);
                      PDF_create_bookmark(p, titles[n - 1], 0, "");
                      PDF_end_page_ext(p, "");
                  }
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    EXPECT_EQ(outline_text(file), "Count 3\n(one)\n(two)\n(three)\n");
    EXPECT_EQ(qpdf_flat_outline(file), "one@1 two@2 three@3 ");

    /* the first bookmark opens the document with the bookmarks panel */
    std::string pdf = slurp(file);
    EXPECT_NE(pdf.find("/PageMode/UseOutlines\n"), std::string::npos);
}

TEST_F(Bookmarks, ExplicitIndexesAndTheirOrderFlag)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin(p);
                  for (int i = 0; i < 5; i++) {
                      PDF_begin_page_ext(p, 100, 100, "");
                      PDF_suspend_page(p, "");
                  }
                  // Pages 2 and 4 end without bookmarks, so the default placing also has to work
                  // across pages that have none.
                  PDF_resume_page(p, "pagenumber=2");
                  PDF_end_page_ext(p, "");
                  PDF_resume_page(p, "pagenumber=4");
                  PDF_end_page_ext(p, "");
                  PDF_resume_page(p, "pagenumber=5");
                  PDF_create_bookmark(p, "p5", 0, "");
                  PDF_end_page_ext(p, "");
                  PDF_resume_page(p, "pagenumber=1");
                  /* appended last: out of page order, so it guides nothing */
                  PDF_create_bookmark(p, "p1 last", 0, "index=-1");
                  PDF_end_page_ext(p, "");
                  PDF_resume_page(p, "pagenumber=3");
                  // The list is now p5, "p1 last". Page 3 comes before page 5, so this bookmark
                  // goes ahead of p5. If "p1 last" counted as a guide for page 1, p3 would have to
                  // follow it.
                  PDF_create_bookmark(p, "p3", 0, "");
                  // Index 0 puts this one ahead of p3, and index 1 on the next line slips in
                  // between the two. p3 moves to the third place although it was created before
                  // both.
                  PDF_create_bookmark(p, "p3 first", 0, "index=0");
                  PDF_create_bookmark(p, "p3 second", 0, "index=1");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    EXPECT_EQ(outline_text(file),
              "Count 5\n(p3 first)\n(p3 second)\n(p3)\n(p5)\n(p1 last)\n");
}

TEST_F(Bookmarks, IndexBeyondTheSiblingsIsRefused)
{
    // An explicit index must name an existing sibling: with the two children a and b, 1 is taken
    // and 2 is refused. Two values need no sibling: 0 also works in an empty list, and -1 appends.
    // Anything below -1 fails with a different number, 1416, than an index past the end, 1410.
    struct {
        const char *setup;  /* children of bookmark 1 created first */
        const char *optlist;
        int errnum;
    } cases[] = {
        {"", "parent=1 index=1", 1410},  /* no children yet */
        {"", "parent=1 index=0", 0},
        {"ab", "parent=1 index=2", 1410},
        {"ab", "parent=1 index=1", 0},
        {"ab", "parent=1 index=-1", 0},
        {"", "parent=2", 1434},          /* no such bookmark */
        {"", "index=-2", 1416},
    };
    for (auto &c : cases) {
        renew();
        // The function handed to client_call has no captures, so the row's values reach it through
        // statics. They must be set before each call, as the initialiser of a static runs only
        // once.
        static const char *s_setup, *s_optlist;
        s_setup = c.setup;
        s_optlist = c.optlist;
        EXPECT_EQ(client_call(p, [](PDF *p) {
                      PDF_begin_document(p, "", 0, "");
                      PDF_begin_page_ext(p, 100, 100, "");
                      PDF_create_bookmark(p, "top", 0, "");
                      // Each character of setup becomes the title of one child. "top" is the first
                      // bookmark of a fresh object and so has handle 1, which is why a fixed
                      // "parent=1" works.
                      for (const char *t = s_setup; *t; t++) {
                          char title[2] = {*t, 0};
                          PDF_create_bookmark(p, title, 0, "parent=1");
                      }
                      // This is the call under test. Rows that expect 0 also run through the end
                      // of the page and the document, so an accepted index must not cause an error
                      // later on either.
                      PDF_create_bookmark(p, "x", 0, s_optlist);
                      PDF_end_page_ext(p, "");
                      PDF_end_document(p, "");
                  }),
                  c.errnum)
            << c.setup << " / " << c.optlist << ": " << PDF_get_errmsg(p);
        // The message is compared just for the index errors; the other failing rows are checked by
        // number.
        if (c.errnum == 1410) {
            EXPECT_NE(std::string(PDF_get_errmsg(p))
                          .find("Option 'index' has bad integer value"),
                      std::string::npos);
        }
    }
}

/* ---- counts, colour, style --------------------------------------------------- */

TEST_F(Bookmarks, CountsFollowTheOpenState)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin(p);
                  PDF_begin_page_ext(p, 100, 100, "");
                  // Handles follow creation order, and the fixed parents further down rely on
                  // that: "open" is 1 and "closed" is 2, then the loop makes a, b, a, b, a, b as 3
                  // to 8.
                  int a = PDF_create_bookmark(p, "open", 0, "open=true");
                  int b = PDF_create_bookmark(p, "closed", 0, "");
                  char pa[32], pb[32];
                  std::snprintf(pa, sizeof pa, "parent=%d open=true", a);
                  std::snprintf(pb, sizeof pb, "parent=%d", b);
                  for (int i = 0; i < 3; i++) {
                      PDF_create_bookmark(p, "a", 0, pa);
                      PDF_create_bookmark(p, "b", 0, pb);
                  }
                  /* a grandchild under an open child of the open one */
                  PDF_create_bookmark(p, "a1", 0, "parent=3 open=true");
                  // "a1" got handle 9, right after the six bookmarks of the loop, so a11 becomes
                  // its child. Adding a bookmark earlier in this function would shift both fixed
                  // parent numbers.
                  PDF_create_bookmark(p, "a11", 0, "parent=9");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    // "open" counts three a's, a1 and a11, which makes 5. The root adds the two top-level
    // bookmarks to that and gets 7; the children of "closed" are left out there but give it -3.
    // The childless a's have no /Count although they were created open.
    EXPECT_EQ(outline_text(file, {"Count"}),
              "Count 7\n"
              "(open) Count 5\n"
              "  (a) Count 2\n"
              "    (a1) Count 1\n"
              "      (a11)\n"
              "  (a)\n"
              "  (a)\n"
              "(closed) Count -3\n"
              "  (b)\n"
              "  (b)\n"
              "  (b)\n");
}

/* Closed bookmarks inside open ones and open ones inside closed ones,
 * children placed ahead of older siblings: every count is the number of
 * descendants shown while the bookmark is open (hand-counted), negative
 * for a closed one. */
TEST_F(Bookmarks, CountsOfMixedOpenAndClosedTrees)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin(p);
                  PDF_begin_page_ext(p, 100, 100, "");
                  // Parent 0 means the top level. The rest of the option list follows the parent,
                  // so one helper covers the open state and the index.
                  auto add = [p](const char *title, int parent,
                                 const char *more) {
                      char opt[64];
                      std::snprintf(opt, sizeof opt, "parent=%d %s", parent,
                                    more);
                      return PDF_create_bookmark(p, title, 0, opt);
                  };
                  int a = add("A", 0, "open=true");
                  int b = add("B", a, "");
                  int c = add("C", b, "open=true");
                  int d = add("D", c, "open=true");
                  add("E", d, "");
                  int f = add("F", a, "");
                  int g = add("G", f, "open=true");
                  add("H", g, "");
                  add("I", g, "index=0");
                  // J is placed ahead of B and F, which already exist, and K ahead of A. The
                  // counts must come out the same as if they had been appended.
                  add("J", a, "index=0 open=true");
                  add("K", 0, "index=0 open=true");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    // A counts J, B and F but nothing below the closed B and F, so it has 3. B is closed and would
    // show C, D and E, since C and D are open, hence -3. The root shows K, A, J, B and F, which
    // makes 5.
    EXPECT_EQ(outline_text(file, {"Count"}),
              "Count 5\n"
              "(K)\n"
              "(A) Count 3\n"
              "  (J)\n"
              "  (B) Count -3\n"
              "    (C) Count 2\n"
              "      (D) Count 1\n"
              "        (E)\n"
              "  (F) Count -3\n"
              "    (G) Count 2\n"
              "      (I)\n"
              "      (H)\n");
}

/* A chain of open bookmarks, each the child of the one before, and a
 * closed one at half depth: each counts the bookmarks below it down to
 * the closed one's children, which do not count above it. */
TEST_F(Bookmarks, CountsOfADeepOpenChain)
{
    // A const int with a constant initialiser can be read inside the lambda without a capture,
    // which client_call's functions don't have.
    const int depth = 2000;
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin(p);
                  PDF_begin_page_ext(p, 100, 100, "");
                  int parent = 0;
                  // Each handle is the parent of the next bookmark, and the first has parent 0.
                  // Only number 1000 is created closed, so the chain has an open half above it and
                  // an open half below it.
                  for (int i = 1; i <= depth; i++) {
                      char opt[64];
                      std::snprintf(opt, sizeof opt, "parent=%d open=%s",
                                    parent, i == depth / 2 ? "false" : "true");
                      parent = PDF_create_bookmark(p, "x", 0, opt);
                  }
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    // The root shows bookmarks 1 to 1000. The closed one at 1000 is visible itself, but nothing
    // below it is.
    std::string expected = "Count " + std::to_string(depth / 2) + "\n";
    for (int i = 1; i <= depth; i++) {
        expected += std::string(2 * (size_t) (i - 1), ' ') + "(x)";
        // Worked through for 2000 bookmarks: number 1 has 999, number 999 has 1, the closed number
        // 1000 has -1000, number 1001 has 999 again, and number 2000 has no children and so no
        // /Count.
        int below = depth - i;
        if (i < depth / 2)
            expected += " Count " + std::to_string(depth / 2 - i);
        else if (i == depth / 2)
            expected += " Count -" + std::to_string(below);
        else if (below > 0)
            expected += " Count " + std::to_string(below);
        expected += "\n";
    }
    EXPECT_EQ(outline_text(file, {"Count"}), expected);
}

TEST_F(Bookmarks, TextColourAndStyle)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin(p);
                  PDF_begin_page_ext(p, 100, 100, "");
                  // Spells out the defaults, black text in normal style. The expected line for
                  // "plain" has neither C nor F, which shows that default values are not written.
                  PDF_create_bookmark(p, "plain", 0,
                                      "fontstyle=Normal textcolor={gray 0}");
                  PDF_create_bookmark(p, "bold", 0, "fontstyle=Bold");
                  PDF_create_bookmark(p, "italic", 0, "fontstyle=Italic");
                  PDF_create_bookmark(p, "both", 0,
                                      "fontstyle=BoldItalic "
                                      "textcolor={rgb 1 0 0.25}");
                  PDF_create_bookmark(p, "gray", 0, "textcolor={gray 0.5}");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    // The style is written as a sum: italic 1, bold 2, both 3. Colours are written as three RGB
    // components, so the gray value 0.5 appears three times.
    EXPECT_EQ(outline_text(file, {"C", "F"}),
              "Count 5\n(plain)\n(bold) F 2\n(italic) F 1\n"
              "(both) C[1 0 0.25] F 3\n(gray) C[0.5 0.5 0.5]\n");
}

TEST_F(Bookmarks, BadOptionsAreRefused)
{
    // 1414 stands for a keyword that is not accepted, and cmyk is refused that way for bookmark
    // text. An rgb colour with two components instead of three gives 1402. The two destinations
    // each lack a required suboption and give 1428.
    struct {
        const char *text;
        const char *optlist;
        int errnum;
    } cases[] = {
        {"", "", 1100},
        {"t", "textcolor={cmyk 0 0 0 1}", 1414},
        {"t", "textcolor={rgb 1 0}", 1402},
        {"t", "fontstyle=heavy", 1414},
        {"t", "destination={type fitrect right 1}", 1428},
        {"t", "destination={type nameddest}", 1428},
    };
    for (auto &c : cases) {
        renew();
        static const char *s_text, *s_optlist;
        s_text = c.text;
        s_optlist = c.optlist;
        // The page and the document are left open, because each row is expected to fail in the
        // bookmark call and nothing after it would run. The next renew() discards the unfinished
        // document.
        EXPECT_EQ(client_call(p, [](PDF *p) {
                      PDF_begin_document(p, "", 0, "");
                      PDF_begin_page_ext(p, 100, 100, "");
                      PDF_create_bookmark(p, s_text, 0, s_optlist);
                  }),
                  c.errnum)
            << c.optlist << ": " << PDF_get_errmsg(p);
    }

    /* object scope */
    renew();
    // No document has been begun on this new object, so the call fails on its scope although its
    // arguments are valid elsewhere.
    EXPECT_EQ(client_call(p, [](PDF *p) { PDF_create_bookmark(p, "t", 0, ""); }),
              2100);
}

/* ---- destinations -------------------------------------------------------------- */

TEST_F(Bookmarks, DestinationsOfBookmarks)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin(p);
                  /* before the first page: page 1 */
                  PDF_create_bookmark(p, "early", 0, "");
                  page(p);
                  page(p);
                  PDF_create_bookmark(p, "second", 0,
                                      "destination={page 2 type fitwidth "
                                      "top 40}");
                  PDF_create_bookmark(p, "named", 0, "destname=target");
                  // No page is open here, so the current page is the last one that was ended, page
                  // 2.
                  PDF_create_bookmark(p, "current", 0, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    // Nothing in this document defines the name "target", so qpdf finds no page for "named" and
    // reports null. The bookmark is still written with its name, as the search for /Dest below
    // shows.
    EXPECT_EQ(qpdf_flat_outline(file),
              "early@1 second@2 named@null current@2 ");
    std::string pdf = slurp(file);
    // The destination stands directly before the title in the bookmark's object, so searching for
    // both in one string ties the destination to this very bookmark.
    EXPECT_NE(pdf.find("/FitH 40]\n/Title(second)"), std::string::npos);
    EXPECT_NE(pdf.find("/Dest(target)\n/Title(named)"), std::string::npos);
}

TEST_F(Bookmarks, FileDestinationLaunchesTheFile)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  // The expected file specification holds a /UF entry, a key that belongs to PDF
                  // 1.7, and the document asks for that level.
                  PDF_begin_document(p, g_doc_file.c_str(), 0, "compatibility=1.7");
                  page(p);
                  // The inner braces keep the file name with its space together as one option
                  // value. Its parentheses come out escaped in the PDF string, as the first name
                  // in the loop below shows.
                  PDF_create_bookmark(p, "manual", 0,
                                      "destination={type file "
                                      "filename={manual (2).pdf}}");
                  /* the older function does the same with the bookmark
                   * destination of the parameter, whose colour it takes */
                  PDF_set_parameter(p, "bookmarkdest",
                                    "type file filename=other.pdf "
                                    "color={0 0 1} fontstyle=Bold");
                  PDF_add_bookmark(p, "other", 0, 0);
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    std::string pdf = slurp(file);
    for (const char *fname : {"(manual \\(2\\).pdf)", "(other.pdf)"}) {
        std::string launch = std::string("<</Type/Action\n/S/Launch\n"
                                         "/F<</Type/Filespec\n/F") +
                             fname + "\n/UF" + fname + "\n>>\n>>\n";
        EXPECT_NE(pdf.find(launch), std::string::npos) << fname << "\n"
                                                        << pdf;
    }
    // "manual" shows no F although its file specification has an /F entry, so the action is an
    // object of its own and the F of "other" is the bold style.
    EXPECT_EQ(outline_text(file, {"C", "F"}),
              "Count 2\n(manual)\n(other) C[0 0 1] F 2\n");
    /* both point at their action, neither names a page */
    std::string text = outline_text(file, {"A", "Dest"});
    // Neither title contains a capital A, so every A counted in the text is the label of an /A
    // entry, one for each bookmark.
    EXPECT_EQ(std::count(text.begin(), text.end(), 'A'), 2) << text;
    EXPECT_EQ(text.find("Dest"), std::string::npos) << text;
}

/* ---- the older functions, handles, texts --------------------------------------- */

TEST_F(Bookmarks, OlderFunctionsAndHandles)
{
    static int s_handles[4];
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  PDF_set_parameter(p, "hastobepos", "true");
                  begin(p);
                  PDF_begin_page_ext(p, 100, 100, "");
                  // The older function takes the parent and the open flag after the text.
                  // PDF_add_bookmark2 has a length between text and parent, and a length of 0 lets
                  // the text end at its zero byte.
                  s_handles[0] = PDF_add_bookmark(p, "first", 0, 1);
                  s_handles[1] = PDF_add_bookmark2(p, "child", 0, 1, 0);
                  s_handles[2] = PDF_create_bookmark(p, "third", 0, "");
                  /* a UTF-16 title with its byte order mark */
                  s_handles[3] = PDF_add_bookmark2(p, "\xFE\xFF\x04\x16", 4,
                                                   0, 0);
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    // All three creating functions draw from one sequence of handles, so a handle from one can be
    // the parent in another.
    EXPECT_EQ(s_handles[0], 1);
    EXPECT_EQ(s_handles[1], 2);
    EXPECT_EQ(s_handles[2], 3);
    EXPECT_EQ(s_handles[3], 4);
    expect_valid();
    EXPECT_EQ(outline_text(file, {"Count"}),
              "Count 4\n(first) Count 1\n  (child)\n(third)\n"
              "(\xFE\xFF\x04\x16)\n");

    renew();
    // The new document has no bookmarks, so parent 1 does not exist. The older function reports
    // this as a bad handle, 1118, while the parent option of PDF_create_bookmark gives 1434.
    EXPECT_EQ(client_call(p, [](PDF *p) {
                  PDF_begin_document(p, "", 0, "");
                  PDF_add_bookmark(p, "orphan", 1, 0);
              }),
              1118);
    EXPECT_NE(std::string(PDF_get_errmsg(p)).find("bad value 1"),
              std::string::npos)
        << PDF_get_errmsg(p);
}

/* titles given with their length, by both functions: every byte is part
 * of the title */
struct LengthTitle {
    // Chooses PDF_add_bookmark2, which has no option list; optlist is not used for those rows.
    bool older;
    const char *text;
    // In bytes, not characters. 0 means that the text ends at its first zero byte, as in the row
    // "plain".
    int len;
    const char *optlist;
    const char *written;    /* as qpdf writes it again */
};
// The length decides where a title ends: "x\0y" with length 3 is written as 78 00 79. In the
// utf16be row the bytes 00 41 00 00 are two characters, which come out as the single bytes 41 and
// 00. That literal is split in two because "\x00A" would be read as one escape.
const LengthTitle g_length_titles[] = {
    {false, "x\0y", 3, "", "<780079>"},
    {false, "\0", 1, "", "<00>"},
    {false, "\xFE\xFF\x4E\x00\x00\x00\x4E\x01", 8, "", "<feff4e0000004e01>"},
    {false, "\x00" "A\x00\x00", 4, "hypertextformat utf16be", "<4100>"},
    {false, "plain", 0, "", "(plain)"},
    {true, "\0z", 2, "", "<007a>"},
    {true, "\xFE\xFF\x00\x00\x04\x16", 6, "", "<feff00000416>"},
};

TEST_F(Bookmarks, TitlesGivenWithALengthKeepEveryByte)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin(p);
                  PDF_begin_page_ext(p, 100, 100, "");
                  for (const LengthTitle &t : g_length_titles) {
                      if (t.older)
                          PDF_add_bookmark2(p, t.text, t.len, 0, 0);
                      else
                          PDF_create_bookmark(p, t.text, t.len, t.optlist);
                  }
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();

    /* every title once, in whatever order qpdf writes the items */
    std::string qdf = qdf_of(file);
    std::vector<std::string> titles, expected;
    // Matches either a hexadecimal string or a plain one. The plain form stops at the first
    // closing parenthesis, so a title added to the table must not contain one.
    std::regex title("/Title (<[0-9a-f]*>|\\([^)]*\\))");
    for (auto it = std::sregex_iterator(qdf.begin(), qdf.end(), title);
         it != std::sregex_iterator(); ++it)
        titles.push_back((*it)[1]);
    for (const LengthTitle &t : g_length_titles)
        expected.push_back(t.written);
    // Sorting both lists makes the comparison independent of order, while a missing, additional or
    // repeated title still makes them differ.
    std::sort(titles.begin(), titles.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(titles, expected);
}

TEST_F(Bookmarks, ManyBookmarksGrowTheArray)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  begin(p);
                  // One bookmark on each page, so the default placing by page and the creation
                  // order agree and the titles must read b0 to b599.
                  for (int i = 0; i < 600; i++) {
                      PDF_begin_page_ext(p, 100, 100, "");
                      char title[16];
                      std::snprintf(title, sizeof title, "b%d", i);
                      PDF_create_bookmark(p, title, 0, "");
                      PDF_end_page_ext(p, "");
                  }
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    expect_valid();
    std::string text = outline_text(file);
    // The first 20 characters are exactly the count line with 10 and two titles with 5 each.
    EXPECT_EQ(text.substr(0, 20), "Count 600\n(b0)\n(b1)\n");
    EXPECT_NE(text.find("(b598)\n(b599)\n"), std::string::npos);
}

/* what a write procedure received, chunk by chunk */
std::vector<std::string> g_chunks;

size_t collect(PDF *, void *data, size_t size)
{
    // The size is passed along because a chunk may contain zero bytes, which would end a string
    // built from the pointer alone.
    g_chunks.emplace_back((const char *) data, size);
    // Returning the full size tells the library that the whole chunk was taken.
    return size;
}

TEST_F(Bookmarks, LongOutlinesAreFlushedEveryThousandBookmarks)
{
    // The list is global because the write procedure gets no pointer to the test, so chunks from
    // an earlier run in the same process have to be dropped.
    g_chunks.clear();
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  PDF_begin_document_callback(p, collect, "");
                  PDF_begin_page_ext(p, 100, 100, "");
                  // Counting starts at 1, so the number in a title is also the bookmark's place in
                  // the outline and b1000 is the thousandth.
                  for (int i = 1; i <= 2500; i++) {
                      char title[16];
                      std::snprintf(title, sizeof title, "b%d", i);
                      PDF_create_bookmark(p, title, 0, "");
                  }
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);

    std::string pdf;
    for (const auto &c : g_chunks)
        pdf += c;
    // The objects are read from the joined chunks, as a chunk may end in the middle of an object.
    // The loop below takes just the number from the chunk and looks up the title here; chunks that
    // begin with an object without a title are passed over.
    auto objs = objects(pdf);
    /* the chunks that begin with a bookmark: those of 1000 and 2000 */
    std::vector<std::string> starts;
    for (const auto &c : g_chunks) {
        std::smatch m;
        if (std::regex_search(c, m, std::regex("^(\\d+) 0 obj\n")) &&
            !entry(objs[std::stol(m[1])], "/Title").empty())
            starts.push_back(entry(objs[std::stol(m[1])], "/Title"));
    }
    // A chunk that begins with b1000 shows that the buffer was flushed just before that bookmark
    // was written. With 2500 bookmarks this happens twice, and the last 500 cause no further flush
    // of this kind.
    std::vector<std::string> expected = {"(b1000)", "(b2000)"};
    EXPECT_EQ(starts, expected);

    // The callback document never had a file, so its bytes are written out here, in binary mode to
    // keep them unchanged, before qpdf can check them.
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(pdf.data(), 1, pdf.size(), f);
    std::fclose(f);
    expect_valid();
}

} // namespace
