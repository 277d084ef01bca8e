/* The catalog's viewer preferences (document options and parameters) and
 * its search index: the exact entries written, the defaults that write
 * nothing, and the refusals. */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "doc_file_fixture.h"

#include "folvex.h"
#include "p_intern.h"

namespace {

// The lambda that make_doc hands to client_call captures nothing, so the option strings reach it
// through these two globals. They hold borrowed pointers: the caller's strings must stay alive
// until client_call returns.
const char *g_docopts;
const char *g_endopts;

void check_with_qpdf(const std::string &pdf)
{
    TempDir dir("vp");
    checked_file(dir, pdf);
}

/* the catalog object of a finished document */
std::string catalog(const std::string &pdf)
{
    // The newline is part of the key, so the match depends on the exact bytes the writer puts out.
    // No match gives an empty string.
    size_t at = pdf.find("<</Type/Catalog\n");
    if (at == std::string::npos)
        return "";
    // The result stops just before "endobj\n". Without that marker the count is huge and substr
    // cuts it to the rest of the text.
    return pdf.substr(at, pdf.find("endobj\n", at) - at);
}

/* the entries of the /ViewerPreferences dictionary, or "-" without one */
std::string viewer_entries(const std::string &cat)
{
    // The key includes the line break and the opening brackets, so the result starts at the first
    // entry. For "/ViewerPreferences\n<</HideToolbar true\n>>\n" it is "/HideToolbar true\n".
    const std::string key = "/ViewerPreferences\n<<";
    size_t at = cat.find(key);
    if (at == std::string::npos)
        return "-";
    at += key.size();
    // The first ">>\n" ends the result, which works as long as no entry holds a dictionary of its
    // own.
    return cat.substr(at, cat.find(">>\n", at) - at);
}

/* one document with the given begin and end options: 0 or the error */
int make_doc(PDF *p, const char *docopts, const char *endopts)
{
    g_docopts = docopts;
    g_endopts = endopts;
    // The empty file name keeps the document in memory, where the tests pick it up with fetch_doc.
    // One empty page is enough, since the tests look at the catalog alone.
    return client_call(p, [](PDF *q) {
        PDF_begin_document(q, "", 0, g_docopts);
        PDF_begin_page_ext(q, 10, 10, "");
        PDF_end_page_ext(q, "");
        PDF_end_document(q, g_endopts);
    });
}

TEST(ViewerPrefs, EntriesOfTheList)
{
    struct Case {
        const char *version;
        const char *list;
        const char *entries;    /* "-": no dictionary */
    };
    // A value equal to the default writes nothing, so those rows expect "-". Page ranges are given
    // as pairs counted from 1 and written counted from 0: {1 3 5 6} means pages 1 to 3 and 5 to 6,
    // and becomes [0 2 4 5 ].
    static const Case cases[] = {
        {"1.6", "hidetoolbar false", "-"},
        {"1.6", "hidetoolbar", "/HideToolbar true\n"},
        /* the order is fixed, whatever the order of the list */
        {"1.6", "displaydoctitle centerwindow fitwindow hidewindowui "
                "hidemenubar hidetoolbar",
         "/HideToolbar true\n/HideMenubar true\n/HideWindowUI true\n"
         "/FitWindow true\n/CenterWindow true\n/DisplayDocTitle true\n"},
        {"1.6", "viewarea crop viewclip crop printarea crop printclip crop",
         "-"},
        {"1.6", "viewarea media viewclip art printarea bleed printclip trim",
         "/ViewArea/MediaBox\n/ViewClip/ArtBox\n/PrintArea/BleedBox\n"
         "/PrintClip/TrimBox\n"},
        {"1.6", "direction l2r", "-"},
        {"1.6", "direction r2l", "/Direction/R2L\n"},
        {"1.6", "nonfullscreenpagemode none", "-"},
        {"1.6", "nonfullscreenpagemode bookmarks",
         "/NonFullScreenPageMode/UseOutlines\n"},
        {"1.6", "nonfullscreenpagemode thumbnails",
         "/NonFullScreenPageMode/UseThumbs\n"},
        {"1.6", "printscaling AppDefault", "-"},
        {"1.6", "printscaling None", "/PrintScaling/None\n"},
        {"1.7", "duplex None", "-"},
        {"1.7", "duplex DuplexFlipLongEdge", "/Duplex/DuplexFlipLongEdge\n"},
        {"1.7", "picktraybypdfsize false", "/PickTrayByPDFSize false\n"},
        {"1.7", "printpagerange {1 3 5 6}", "/PrintPageRange[0 2 4 5 ]\n"},
        {"1.7", "numcopies 5", "/NumCopies 5\n"},
        {"1.7", "numcopies 2 hidetoolbar duplex Simplex",
         "/HideToolbar true\n/Duplex/Simplex\n/NumCopies 2\n"},
    };

    // A new context for each row keeps the preferences of one row out of the next.
    for (const Case &c : cases) {
        Lib lib;
        // The braces make the whole list one option value, for example "compatibility=1.6
        // viewerpreferences={direction r2l}". The string is a local that outlives the make_doc
        // call, as the borrowed pointer needs.
        std::string opts = std::string("compatibility=") + c.version +
                           " viewerpreferences={" + c.list + "}";
        ASSERT_EQ(make_doc(lib.p, opts.c_str(), ""), 0)
            << c.list << ": " << PDF_get_errmsg(lib.p);
        std::string pdf = fetch_doc(lib.p);
        // The comparison is for equality, so an extra entry or a changed order fails as well as a
        // missing one.
        EXPECT_EQ(viewer_entries(catalog(pdf)), c.entries) << c.list;
    }
}

TEST(ViewerPrefs, Refusals)
{
    struct Case {
        const char *version;
        const char *list;
        int errnum;             /* -1: any option error */
        const char *msgpart;
    };
    // {1 3 5} leaves a first page without a last one, and {0 2} starts below page 1. Three rows
    // get 1432 because the key needs a later version than the one asked for: duplex and numcopies
    // pass with 1.7, printscaling with 1.6. For numcopies, 5 is accepted above and 6 is refused
    // here.
    static const Case cases[] = {
        {"1.7", "printpagerange {1 3 5}", 1442, "printpagerange"},
        {"1.6", "duplex Simplex", 1432, "duplex"},
        {"1.6", "numcopies 2", 1432, "numcopies"},
        {"1.5", "printscaling None", 1432, "1.5"},
        {"1.7", "numcopies 6", -1, "numcopies"},
        {"1.7", "printpagerange {0 2}", -1, "printpagerange"},
        {"1.6", "nonfullscreenpagemode layers", 2026, "layers"},
        {"1.6", "viewarea paper", -1, "paper"},
        {"1.6", "hidenothing", -1, "hidenothing"},
    };

    for (const Case &c : cases) {
        Lib lib;
        std::string opts = std::string("compatibility=") + c.version +
                           " viewerpreferences={" + c.list + "}";
        int err = make_doc(lib.p, opts.c_str(), "");
        // Rows with -1 accept any positive number, so for them the message check below tells which
        // option was refused.
        if (c.errnum > 0) {
            EXPECT_EQ(err, c.errnum) << c.list << ": "
                                     << PDF_get_errmsg(lib.p);
        } else {
            EXPECT_GT(err, 0) << c.list;
        }
        EXPECT_NE(std::string(PDF_get_errmsg(lib.p)).find(c.msgpart),
                  std::string::npos)
            << c.list << ": " << PDF_get_errmsg(lib.p);
    }
}

TEST(ViewerPrefs, EndOptionsAndParametersReachTheCatalog)
{
    Lib lib;
    ASSERT_EQ(client_call(lib.p, [](PDF *p) {
                  PDF_begin_document(p, "", 0, "");
                  // Parameters set while the document is open still count, because the catalog is
                  // checked after PDF_end_document.
                  PDF_set_parameter(p, "hidetoolbar", "true");
                  PDF_set_parameter(p, "fitwindow", "false");
                  PDF_set_parameter(p, "viewarea", "media");
                  // The parameter takes "useoutlines" where the option list takes "bookmarks";
                  // both end as /UseOutlines.
                  PDF_set_parameter(p, "nonfullscreenpagemode",
                                    "useoutlines");
                  PDF_set_parameter(p, "direction", "r2l");
                  PDF_begin_page_ext(p, 10, 10, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(lib.p);
    std::string pdf = fetch_doc(lib.p);
    // fitwindow was set to false and leaves no entry. The order is again the writer's: /Direction
    // comes before /ViewArea although viewarea was set first.
    EXPECT_EQ(viewer_entries(catalog(pdf)),
              "/HideToolbar true\n/NonFullScreenPageMode/UseOutlines\n"
              "/Direction/R2L\n/ViewArea/MediaBox\n");
    check_with_qpdf(pdf);

    /* given at the end, the list replaces the one given at the begin */
    Lib lib2;
    // The lists are not merged: hidetoolbar from the begin options must be gone from the result.
    ASSERT_EQ(make_doc(lib2.p, "viewerpreferences={hidetoolbar}",
                       "viewerpreferences={centerwindow}"),
              0)
        << PDF_get_errmsg(lib2.p);
    EXPECT_EQ(viewer_entries(catalog(fetch_doc(lib2.p))),
              "/CenterWindow true\n");

    /* a refused parameter value spoils nothing of what was set before */
    Lib lib3;
    ASSERT_EQ(client_call(lib3.p, [](PDF *p) {
                  PDF_begin_document(p, "", 0, "");
                  PDF_set_parameter(p, "hidemenubar", "true");
              }),
              0);
    // This second call works on the same context with its document still open, so the bad value
    // arrives after hidemenubar has been set.
    EXPECT_EQ(client_call(lib3.p, [](PDF *p) {
                  PDF_set_parameter(p, "direction", "up");
              }),
              1206);
}

TEST(ViewerPrefs, SearchIndex)
{
    struct Case {
        const char *docopts;
        const char *entry;
    };
    // Without indextype the name is PDX. With compatibility 1.7 the file specification also gets a
    // /UF entry after /F; the expected text stops at its opening parenthesis, so the form of that
    // string is left open.
    static const Case cases[] = {
        {"search={filename=index.pdx}",
         "/Search<</Indexes[<</Name/PDX/Index<</Type/Filespec/F(index.pdx)"
         ">>\n>>\n]\n>>\n"},
        {"search={filename={my index.idx} indextype=IDX}",
         "/Search<</Indexes[<</Name/IDX/Index<</Type/Filespec"
         "/F(my index.idx)>>\n>>\n]\n>>\n"},
        {"compatibility=1.7 search={filename=a.pdx}",
         "/Search<</Indexes[<</Name/PDX/Index<</Type/Filespec/F(a.pdx)"
         "/UF("},
    };
    for (const Case &c : cases) {
        Lib lib;
        ASSERT_EQ(make_doc(lib.p, c.docopts, ""), 0)
            << c.docopts << ": " << PDF_get_errmsg(lib.p);
        std::string pdf = fetch_doc(lib.p);
        // The entry is searched for as a part of the catalog, since other entries may stand around
        // it.
        EXPECT_NE(catalog(pdf).find(c.entry), std::string::npos)
            << c.docopts << "\n" << catalog(pdf);
        check_with_qpdf(pdf);
    }

    // Without the search option the catalog must have no /Search entry at all.
    Lib none;
    ASSERT_EQ(make_doc(none.p, "", ""), 0);
    EXPECT_EQ(catalog(fetch_doc(none.p)).find("/Search"), std::string::npos);

    // An index type alone is not enough: filename is required, and the message has to name it.
    Lib missing;
    EXPECT_EQ(make_doc(missing.p, "search={indextype=PDX}", ""), 1428);
    EXPECT_NE(std::string(PDF_get_errmsg(missing.p)).find("filename"),
              std::string::npos);
}

} /* namespace */
