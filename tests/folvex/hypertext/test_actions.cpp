/* Actions: the exact dictionary of every type (uncompressed output), the
 * refusals and required options, chains for one event and the /A, /AA and
 * /OpenAction entries of annotations, pages and the document.  Every
 * document written passes qpdf --check. */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "annot_fixture.h"

#include "p_actions.h"
#include "p_annots.h"
#include "p_hyper.h"

namespace {

// The two trailing option lists go to the end of the page and of the document. They default to
// empty because only the event tests need them.
std::string make_doc(const std::string &docopts, const annot_body_fn &body,
                     int *err, const std::string &endpage = "",
                     const std::string &enddoc = "")
{
    return make_annot_doc(docopts, body, err, endpage, enddoc);
}

// The expected text is the whole dictionary, so a change in key order or line breaks fails a row
// just as a wrong value does.
struct ActionCase {
    const char *type;
    const char *optlist;
    const char *docopts;
    const char *expected;   /* the object's dictionary */
};

} // namespace

TEST(Actions, DictionaryOfEveryType)
{
    // Some values are derived. "page 3" of another file becomes 2, as remote pages count from
    // zero. /Flags adds up bits: html 4 and getrequest 8 give 12, while exclude 1,
    // submitemptyfields 2 and canonicaldate 512 give 515; a sum of 0 leaves the entry out. A blank
    // in a menu name becomes #20. From PDF 1.7 a file name appears a second time as /UF. A
    // "replace" transition of duration 0 writes neither /S nor /D.
    static const ActionCase cases[] = {
        {"URI", "url {http://example.org/a?b=1} ismap", "",
         "<</Type/Action\n/S/URI\n/URI(http://example.org/a?b=1)\n"
         "/IsMap true\n>>\n"},
        /* lower-case type; non-ASCII becomes percent-encoded UTF-8 */
        {"uri", "\xEF\xBB\xBFurl {http://example.org/\xC3\xA4}", "",
         "<</Type/Action\n/S/URI\n/URI(http://example.org/%C3%A4)\n>>\n"},
        {"GoToR", "filename {other.pdf} destination {page 3 type fitwindow}",
         "",
         "<</Type/Action\n/S/GoToR\n/D[2/Fit]\n"
         "/F<</Type/Filespec\n/F(other.pdf)\n>>\n>>\n"},
        {"GoToR", "filename {other.pdf} destname {chapter} newwindow", "",
         "<</Type/Action\n/S/GoToR\n/D(chapter)\n/NewWindow true\n"
         "/F<</Type/Filespec\n/F(other.pdf)\n>>\n>>\n"},
        {"GoToR", "filename {other.pdf} destination {page 1}",
         "compatibility=1.7",
         "<</Type/Action\n/S/GoToR\n/D[0/Fit]\n"
         "/F<</Type/Filespec\n/F(other.pdf)\n/UF(other.pdf)\n>>\n>>\n"},
        {"Launch", "filename {run.sh} newwindow=false", "",
         "<</Type/Action\n/S/Launch\n/NewWindow false\n"
         "/F<</Type/Filespec\n/F(run.sh)\n>>\n>>\n"},
        {"Launch",
         "filename {notes.txt} parameters {-v} operation print "
         "defaultdir {/tmp}",
         "",
         "<</Type/Action\n/S/Launch\n/Win<</F(notes.txt)\n/P(-v)\n/O(print)\n"
         "/D(/tmp)\n>>\n>>\n"},
        {"Named", "menuname NextPage", "",
         "<</Type/Action\n/S/Named\n/N/NextPage\n>>\n"},
        {"Named", "menuname {Two Words}", "",
         "<</Type/Action\n/S/Named\n/N/Two#20Words\n>>\n"},
        {"Hide", "namelist {a b} hide false", "",
         "<</Type/Action\n/S/Hide\n/H false\n/T[(a)\n(b)]\n>>\n"},
        {"SubmitForm", "url {http://x.org/s} exportmethod {html getrequest}",
         "",
         "<</Type/Action\n/S/SubmitForm\n/F<</FS/URL\n/F(http://x.org/s)\n"
         ">>\n/Flags 12\n>>\n"},
        {"SubmitForm", "url {http://x.org/s} exportmethod {fdf updates}", "",
         "<</Type/Action\n/S/SubmitForm\n/F<</FS/URL\n/F(http://x.org/s)\n"
         ">>\n/Flags 64\n>>\n"},
        {"SubmitForm", "url {http://x.org/s}", "",
         "<</Type/Action\n/S/SubmitForm\n/F<</FS/URL\n/F(http://x.org/s)\n"
         ">>\n>>\n"},
        {"SubmitForm",
         "url {http://x.org/s} namelist {f1} exclude submitemptyfields "
         "canonicaldate",
         "",
         "<</Type/Action\n/S/SubmitForm\n/Fields[(f1)]\n"
         "/F<</FS/URL\n/F(http://x.org/s)\n>>\n/Flags 515\n>>\n"},
        {"ResetForm", "namelist {f1 f2} exclude", "",
         "<</Type/Action\n/S/ResetForm\n/Fields[(f1)\n(f2)]\n/Flags 1\n>>\n"},
        {"ResetForm", "", "", "<</Type/Action\n/S/ResetForm\n>>\n"},
        {"ImportData", "filename {data.fdf}", "",
         "<</Type/Action\n/S/ImportData\n"
         "/F<</Type/Filespec\n/F(data.fdf)\n>>\n>>\n"},
        {"Trans", "transition dissolve duration 2.5", "compatibility=1.5",
         "<</Type/Action\n/S/Trans\n/Trans<</Type/Trans\n/S/Dissolve/D 2.5\n"
         ">>\n>>\n"},
        {"Trans", "transition replace duration 0", "compatibility=1.5",
         "<</Type/Action\n/S/Trans\n/Trans<</Type/Trans\n>>\n>>\n"},
        {"SetOCGState", "", "compatibility=1.5",
         "<</Type/Action\n/S/SetOCGState\n>>\n"},
        {"GoTo3DView", "", "compatibility=1.6",
         "<</Type/Action\n/S/GoTo3DView\n>>\n"},
        {"Movie", "operation Play", "",
         "<</Type/Action\n/S/Movie\n>>\n"},
    };

    for (const ActionCase &c : cases) {
        // All rows share the same assertions, so the trace is what tells which type and option
        // list failed.
        SCOPED_TRACE(std::string(c.type) + " " + c.optlist);
        int err = 0;
        std::string pdf = make_doc(
            c.docopts,
            [&](PDF *p) {
                // Each row starts a new document, so its action gets handle 0, the one the
                // annotation's option list refers to.
                pdf__create_action(p, c.type, c.optlist);
                pdf__create_annotation(p, 0, 0, 10, 10, "Link",
                                       "action {activate 0}");
            },
            &err);
        ASSERT_EQ(err, 0);
        std::vector<std::string> objs = action_objects(pdf);
        // The size is checked with ASSERT because objs[0] must not be read from an empty vector.
        ASSERT_EQ(objs.size(), 1u);
        EXPECT_EQ(objs[0], c.expected);
    }
}

// With no page in the destination, the current page is the target. A page of the same document is
// given by object reference, unlike the zero-based number that GoToR writes for another file.
TEST(Actions, GoToTargetsAPageOfThisDocument)
{
    int err = 0;
    std::string pdf = make_doc(
        "",
        [](PDF *p) {
            pdf__create_action(p, "GoTo", "destination {type fitwidth top 50}");
            pdf__create_annotation(p, 0, 0, 10, 10, "Link",
                                   "action {activate 0}");
        },
        &err);
    ASSERT_EQ(err, 0);
    std::vector<std::string> objs = action_objects(pdf);
    ASSERT_EQ(objs.size(), 1u);
    // The newline at the end of the search text keeps the page tree's /Type/Pages from matching.
    long page = object_with(pdf, "/Type/Page\n");
    EXPECT_EQ(objs[0], "<</Type/Action\n/S/GoTo\n/D[ " +
                           std::to_string(page) + " 0 R/FitH 50]\n>>\n");
}

TEST(Actions, Errors)
{
    // Each row gives one faulty call, the version options it runs under and the error number it
    // must raise.
    struct ErrCase {
        const char *type;
        const char *optlist;
        const char *docopts;
        int err;
        const char *param;  /* the message names it, or NULL */
    };
    // Errors fall into groups: 1110 for an unknown type, 1214 for a type the PDF version lacks,
    // 1428 for a missing required option, 1438 for an option refused outright and 1446 for export
    // methods that do not go together. Operation words depend on the type: Launch accepts "print"
    // but not "Play", and Movie the reverse for "Play" and "open". The message repeats the type as
    // the caller spelled it, so "setocgstate" is expected in lower case.
    static const ErrCase cases[] = {
        {"", "", "", 1100, "type"},
        {"Jump", "", "", 1110, "Jump"},
        {"JavaScript", "", "", 2021, NULL},
        {"Trans", "", "compatibility=1.4", 1214, "1.5"},
        {"setocgstate", "", "compatibility=1.4", 1214, "setocgstate"},
        {"GoTo3DView", "", "compatibility=1.5", 1214, "1.6"},
        /* the later check names the missing option */
        {"GoToR", "", "", 1428, "'filename'"},
        {"GoTo", "", "", 1428, "'destination'"},
        {"URI", "", "", 1428, "'url'"},
        {"Named", "", "", 1428, "'menuname'"},
        {"Hide", "", "", 1428, "'namelist'"},
        {"Launch", "filename a operation Play", "", 1414, "Play"},
        {"Movie", "operation open", "", 1414, "open"},
        {"SubmitForm", "url u exportmethod {html pdf}", "", 1446, NULL},
        {"SubmitForm", "url u exportmethod {xfdf updates}", "", 1446, NULL},
        {"URI", "url u script {x}", "", 1438, "script"},
        {"URI", "url u layerstate {a b}", "", 1438, "layerstate"},
        {"SubmitForm", "url u submitemptyfields", "compatibility=1.3", 1432,
         NULL},
        {"URI", "url u bogus 1", "", 1400, NULL},
    };
    for (const ErrCase &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.optlist);
        // A fresh context for each row keeps the state left by one raised error away from the
        // next.
        Context ctx;
        PDF *p = ctx.p;
        int err = raised(p, [&] {
            // This runs inside raised() too, so an error in docopts would be caught as well; only
            // the exact number compared below tells the two apart.
            pdf__begin_document(p, "", 0, c.docopts);
            // The internal begin call is used directly here, so the test sets the document state
            // itself before creating the action.
            PDF_SET_STATE(p, pdf_state_document);
            pdf__create_action(p, c.type, c.optlist);
        });
        // The message is printed on a mismatch, which shows what was raised in place of the
        // expected error.
        EXPECT_EQ(err, c.err) << errmsg(p);
        if (c.param != NULL) {
            EXPECT_NE(errmsg(p).find(c.param), std::string::npos)
                << errmsg(p);
        }
    }
}

// "newwindow" is a known option that has no meaning for a URI action. It must neither raise an
// error nor leave a /NewWindow entry, in contrast to "script", which is refused for the same type.
TEST(Actions, OptionWithoutEffectIsIgnored)
{
    int err = 0;
    std::string pdf = make_doc(
        "",
        [](PDF *p) {
            pdf__create_action(p, "URI", "url {http://a.b/} newwindow");
            pdf__create_annotation(p, 0, 0, 10, 10, "Link",
                                   "action {activate 0}");
        },
        &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(action_objects(pdf)[0],
              "<</Type/Action\n/S/URI\n/URI(http://a.b/)\n>>\n");
}

TEST(Actions, NonWinAnsiFileNamesKeepTheirBytes)
{
    /* U+0416 has no WinAnsi code: below PDF 1.7 such a name is refused,
     * from 1.7 /F carries the UTF-8 bytes and /UF the Unicode text */
    int err = 0;
    // Only the error number counts here, so the returned document is dropped.
    make_doc(
        "",
        [](PDF *p) {
            // The three leading bytes are the UTF-8 byte order mark, which marks the option list
            // as UTF-8. The literal is split after them because a hex escape takes in every hex
            // digit that follows, and the "f" of "filename" is one.
            pdf__create_action(p, "Launch",
                               "\xEF\xBB\xBF" "filename {\xD0\x96.txt}");
        },
        &err);
    EXPECT_EQ(err, 1049);

    std::string pdf = make_doc(
        "compatibility=1.7",
        [](PDF *p) {
            // The same option list as above is used, so the version is the only difference between
            // the refusal and the success.
            pdf__create_action(p, "Launch",
                               "\xEF\xBB\xBF" "filename {\xD0\x96.txt}");
            pdf__create_annotation(p, 0, 0, 10, 10, "Link",
                                   "action {activate 0}");
        },
        &err);
    ASSERT_EQ(err, 0);
    std::string obj = action_objects(pdf)[0];
    // The bytes D0 96 are the UTF-8 form of U+0416, here copied into /F as they were given.
    EXPECT_NE(obj.find("/F(\xD0\x96.txt)\n"), std::string::npos) << obj;
    EXPECT_NE(obj.find("/UF(\xFE\xFF\x04\x16\x00.\x00t\x00x\x00t)"),
              std::string::npos)
        << obj;
}

// The event lists its actions in the order they run, here A, B, C. Each one names its successor
// through /Next, so the successor's object number must be known first; writing from the end of the
// list takes care of that.
TEST(Actions, ChainsAreWrittenLastFirstAndLinkedByNext)
{
    int err = 0;
    std::string pdf = make_doc(
        "",
        [](PDF *p) {
            pdf__create_action(p, "Named", "menuname A");
            pdf__create_action(p, "Named", "menuname B");
            pdf__create_action(p, "Named", "menuname C");
            // The inner braces turn the three handles into one list for a single event; an event
            // with one action needs none.
            pdf__create_annotation(p, 0, 0, 10, 10, "Link",
                                   "action {activate {0 1 2}}");
        },
        &err);
    ASSERT_EQ(err, 0);
    std::vector<std::string> objs = action_objects(pdf);
    ASSERT_EQ(objs.size(), 3u);
    // The numbers are looked up by menu name rather than taken from the positions in objs, so the
    // order checks below do not rest on the order they are meant to prove.
    long c = object_with(pdf, "/N/C\n");
    long b = object_with(pdf, "/N/B\n");
    long a = object_with(pdf, "/N/A\n");
    EXPECT_LT(c, b);
    EXPECT_LT(b, a);
    // C ends the chain and so has no /Next; B then points to C, and A to B.
    EXPECT_EQ(objs[0], "<</Type/Action\n/S/Named\n/N/C\n>>\n");
    EXPECT_EQ(objs[1], "<</Type/Action\n/S/Named\n/Next " +
                           std::to_string(c) + " 0 R\n/N/B\n>>\n");
    EXPECT_EQ(objs[2], "<</Type/Action\n/S/Named\n/Next " +
                           std::to_string(b) + " 0 R\n/N/A\n>>\n");
    // The annotation refers only to the head of the chain; B and C are reached from there.
    EXPECT_NE(pdf.find("/A " + std::to_string(a) + " 0 R\n"),
              std::string::npos);
    /* the action object comes before the annotation that refers to it */
    EXPECT_LT(pdf.find(std::to_string(a) + " 0 obj\n"),
              pdf.find("/Subtype/Link"));
}

// Both annotations use handle 0, and the second must reuse the object number of the first rather
// than write the action again.
TEST(Actions, OneActionServesSeveralObjectsWrittenOnce)
{
    int err = 0;
    std::string pdf = make_doc(
        "",
        [](PDF *p) {
            pdf__create_action(p, "URI", "url {http://a.b/}");
            pdf__create_annotation(p, 0, 0, 10, 10, "Link",
                                   "action {activate 0}");
            pdf__create_annotation(p, 20, 0, 30, 10, "Link",
                                   "action {activate 0}");
        },
        &err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(action_objects(pdf).size(), 1u);
    long id = object_with(pdf, "/S/URI");
    std::string ref = "/A " + std::to_string(id) + " 0 R\n";
    size_t first = pdf.find(ref);
    ASSERT_NE(first, std::string::npos);
    // Starting one past the first match makes this find the second annotation's reference, not the
    // first one again.
    EXPECT_NE(pdf.find(ref, first + 1), std::string::npos);
}

// Two actions are spread over seven event entries: A serves two of them and B five. The end of the
// page maps open to A and close to B, and the end of the document maps open to B.
TEST(Actions, EventEntriesOfAnnotationsPagesAndTheDocument)
{
    int err = 0;
    // The annotation's "visible" event needs PDF 1.5; under 1.4 it is refused with 1432.
    std::string pdf = make_doc(
        "compatibility=1.5",
        [](PDF *p) {
            pdf__create_action(p, "Named", "menuname A");
            pdf__create_action(p, "Named", "menuname B");
            pdf__create_annotation(p, 0, 0, 10, 10, "Link",
                                   "action {activate 0 enter 1 visible 1}");
            pdf__create_bookmark(p, "mark", 0, "action {activate 1}");
        },
        &err, "action {open 0 close 1}", "action {open 1}");
    ASSERT_EQ(err, 0);
    std::string a = std::to_string(object_with(pdf, "/N/A\n"));
    std::string b = std::to_string(object_with(pdf, "/N/B\n"));
    // "activate" has an entry of its own, /A, while "enter" and "visible" go into the /AA
    // dictionary as /E and /PV. Both of those carry B's number.
    EXPECT_NE(pdf.find("/A " + a + " 0 R/AA<</E " + b + " 0 R/PV " + b +
                       " 0 R>>\n"),
              std::string::npos)
        << pdf;
    // For a page, both events go into /AA, open as /O and close as /C.
    EXPECT_NE(pdf.find("/AA<</O " + a + " 0 R/C " + b + " 0 R>>\n"),
              std::string::npos)
        << pdf;
    // The document's "open" event is written as /OpenAction, not as part of an /AA dictionary.
    EXPECT_NE(pdf.find("/OpenAction " + b + " 0 R\n"), std::string::npos)
        << pdf;
    /* the bookmark refers to the action object already written */
    EXPECT_NE(pdf.find("/A " + b + " 0 R\n/Title(mark)"), std::string::npos)
        << pdf;
    // Seven references still lead to just two action objects.
    EXPECT_EQ(action_objects(pdf).size(), 2u);
}

TEST(Actions, EventListErrors)
{
    // A row puts its faulty event list either on the annotation or at the end of the document, and
    // leaves the other one empty.
    struct Case {
        const char *annot;
        const char *enddoc;
        const char *docopts;
        int err;
    };
    // Handle 5 is refused because only action 0 exists. "press" is not an event of a Link
    // annotation, and "visible" is refused for the version.
    static const Case cases[] = {
        /* document events after "open" take JavaScript only */
        {"", "action {didprint 0}", "", 2862},
        {"action {activate 5}", "", "", 1434},
        {"action {press 0}", "", "", 1400},
        {"action {visible 0}", "", "compatibility=1.4", 1432},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.annot) + c.enddoc);
        int err = 0;
        make_doc(
            c.docopts,
            [&](PDF *p) {
                pdf__create_action(p, "Named", "menuname A");
                // Without an annotation list no annotation is made, so the error in such a row can
                // only come from the end of the document.
                if (*c.annot)
                    pdf__create_annotation(p, 0, 0, 10, 10, "Link", c.annot);
            },
            &err, "", c.enddoc);
        EXPECT_EQ(err, c.err);
    }
}

// The parameter shifts the handles read from option lists, not the ones the internal create
// function returns.
TEST(Actions, HandlesCountFromOneUnderHastobepos)
{
    int err = 0;
    std::string pdf = make_doc(
        "",
        [](PDF *p) {
            pdf__set_parameter(p, "hastobepos", "true");
            // The returned handle stays 0, yet the annotation has to write 1 for the same action.
            int h = pdf__create_action(p, "Named", "menuname A");
            EXPECT_EQ(h, 0);
            pdf__create_annotation(p, 0, 0, 10, 10, "Link",
                                   "action {activate 1}");
        },
        &err);
    // Only one action exists, so without the shift handle 1 would be out of range, as handle 5 is
    // in the event list errors.
    ASSERT_EQ(err, 0);
    EXPECT_EQ(action_objects(pdf).size(), 1u);
}
