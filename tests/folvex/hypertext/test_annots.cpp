/* Annotations: the dictionary of every type (uncompressed output), display
 * flags and borders, colours by PDF version, pop-ups and parents referred
 * to before they are written, custom entries, matchbox copies, the /Annots
 * array in creation order, file attachments read back with qpdf, and the
 * errors.  Every document written passes qpdf --check. */
#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "annot_fixture.h"

#include "p_actions.h"
#include "p_annots.h"
#include "p_font.h"
#include "p_mbox.h"

namespace {

// One row is a whole test: the option list is applied under docopts, and expected is compared with
// everything that follows the /Rect line. Key order, line breaks and the closing >> therefore all
// count.
struct AnnotCase {
    const char *type;
    const char *optlist;
    const char *docopts;
    const char *expected;   /* the dictionary after /P and /Rect */
};

/* the part of an annotation dictionary after its /Rect line */
std::string after_rect(const std::string &obj)
{
    // An object with no /Rect comes back whole, so the comparison in the caller fails and shows
    // the entire dictionary instead of an empty string.
    size_t at = obj.find("/Rect[");
    if (at == std::string::npos)
        return obj;
    // The text starts behind the line break that ends the /Rect line. If no line break followed,
    // find would give npos, and npos + 1 wraps to 0, which again returns the whole object.
    return obj.substr(obj.find('\n', at) + 1);
}

// Binary mode keeps a "\n" in the data as one byte on every platform, which matters because the
// embedded bytes are later compared with the string that was written here.
void write_file(const std::string &name, const std::string &data)
{
    std::ofstream out(name, std::ios::binary);
    out << data;
}

} // namespace

// Every row gets a document of its own holding a single annotation with the rectangle 10 20 30 40.
// Defaults that depend on the rectangle can be read off it: Highlight without a polylinelist gets
// the corners 10 40, 30 40, 10 20, 30 20, that is upper left, upper right, lower left, lower
// right.
TEST(Annots, DictionaryOfEveryType)
{
    // The /F values are sums of flag bits. Print (4) is set by default, so plain rows show 4 and
    // noprint leaves no /F at all. Hidden 2, print 4, no zoom 8, no rotate 16, read-only 64 and
    // locked 128 add up to 222; noview gives 32 + 4 = 36. Other rows fix conversions: a gray
    // annotcolor is one number from PDF 1.6 but three equal ones at 1.5, a single dasharray value
    // is doubled to [5 5], and the UTF-8 letters of the last row become the single bytes E4 and
    // A0.
    static const AnnotCase cases[] = {
        {"Text", "contents {Hello} title {Me} iconname comment open", "",
         "/F 4\n/T(Me)\n/Name/Comment\n/Open true\n>>\n"},
        {"Text", "contents {Hi} iconname Note display noprint", "",
         "/Name/Note\n>>\n"},
        {"Link", "destination {page 1 type fitwindow} highlight outline", "",
         "/F 4\n/Dest[ 3 0 R/Fit]\n/H/O\n>>\n"},
        {"Link", "destination {page 1 type fitwindow}", "",
         "/F 4\n/Dest[ 3 0 R/Fit]\n>>\n"},
        {"FreeText", "contents {x} font 0 fontsize 12 alignment center "
                     "orientate west fillcolor {rgb 1 0 0}",
         "",
         "/F 4\n/Q 1\n/DA(/Helv 12 Tf 1 0 0 rg)\n/Rotate 90\n>>\n"},
        {"Line", "contents {l} line {1 2 3 4} endingstyles {None "
                 "closedarrow} interiorcolor {rgb 0 0 1}",
         "",
         "/F 4\n/L[1 2 3 4]\n/LE[/None /ClosedArrow]\n/IC[0 0 1]\n>>\n"},
        {"Square", "contents {s}", "", "/F 4\n/C[1 1 1]\n>>\n"},
        {"Circle", "contents {c} annotcolor {gray 0.5}", "compatibility=1.6",
         "/F 4\n/C[0.5]\n>>\n"},
        {"Circle", "contents {c} annotcolor {gray 0.5}", "compatibility=1.5",
         "/F 4\n/C[0.5 0.5 0.5]\n>>\n"},
        {"Highlight", "contents {h}", "",
         "/F 4\n/QuadPoints[10 40 30 40 10 20 30 20 ]\n>>\n"},
        {"StrikeOut", "contents {s} polylinelist {{1 2 3 4 5 6 7 8}}", "",
         "/F 4\n/QuadPoints[1 2 3 4 5 6 7 8 ]\n>>\n"},
        {"Stamp", "contents {x} iconname draft orientate south", "",
         "/F 4\n/Name/Draft\n/Rotate 180\n>>\n"},
        {"Ink", "contents {i} polylinelist {{1 1 2 2} {3 3 4 4 5 5}}", "",
         "/F 4\n/InkList[[1 1 2 2 ][3 3 4 4 5 5 ]]\n>>\n"},
        {"Polygon", "contents {p} polylinelist {{0 0 5 0 5 5}} cloudy 1.5 "
                    "orientate west",
         "compatibility=1.5",
         "/F 4\n/Vertices[0 0 5 0 5 5 ]\n/BE<</S/C/I 1.5>>\n>>\n"},
        {"PolyLine", "contents {p} polylinelist {{0 0 5 5}} endingstyles "
                     "{circle square}",
         "compatibility=1.5",
         "/F 4\n/Vertices[0 0 5 5 ]\n/LE[/Circle /Square]\n>>\n"},
        {"Popup", "open", "", "/F 4\n/Open true\n>>\n"},
        {"Movie", "filename {clip.mov} movieposter auto playmode repeat "
                  "showcontrols soundvolume 0.5 windowscale 1.5 "
                  "windowposition {left top}",
         "",
         "/F 4\n/Movie<</F<</Type/Filespec\n/F(clip.mov)\n>>\n/Poster true"
         ">>\n/A<</Volume 0.5\n/ShowControls true\n/Mode/Repeat\n"
         "/FWScale[15 10]\n/FWPosition[0 0]\n>>\n>>\n"},
        {"Movie", "filename {clip.mov} windowscale fullscreen", "",
         "/F 4\n/Movie<</F<</Type/Filespec\n/F(clip.mov)\n>>\n>>\n"
         "/A<</FWScale[999 1]\n>>\n>>\n"},
        /* a huge scale stays within int; the smallest one is exact */
        {"Movie", "filename {m} windowscale 1e12", "",
         "/F 4\n/Movie<</F<</Type/Filespec\n/F(m)\n>>\n>>\n"
         "/A<</FWScale[2147483647 1]\n>>\n>>\n"},
        {"Movie", "filename {m} windowscale 0.000001", "",
         "/F 4\n/Movie<</F<</Type/Filespec\n/F(m)\n>>\n>>\n"
         "/A<</FWScale[1 1000000]\n>>\n>>\n"},
        /* display flags are ORed; options */
        {"Text", "contents {c} display hidden zoom=false rotate=false "
                 "readonly locked",
         "", "/F 222\n>>\n"},
        {"Text", "contents {c} display noview", "", "/F 36\n>>\n"},
        {"Text", "contents {c} linewidth 2 borderstyle dashed dasharray 5",
         "",
         "/F 4\n/BS<</W 2/S/D/D[5 5]>>\n/Border[0 0 2[5 5]]\n>>\n"},
        {"Text", "contents {c} borderstyle beveled opacity 50% subject {s}",
         "compatibility=1.5",
         "/F 4\n/BS<</W 1/S/B>>\n/Border[0 0 1]\n/Subj(s)\n/CA 0.5\n>>\n"},
        {"Text", "contents {c} custom {{key Foo type name value {A B}} "
                 "{key Bar type boolean value TRUE} {key Baz type string "
                 "value {x)y}}}",
         "",
         "/F 4\n/Foo/A#20B\n/Bar true\n/Baz(x\\)y)\n>>\n"},
        /* a custom list taken from a UTF-8 list is UTF-8 too */
        {"Text", "\xEF\xBB\xBF" "contents {c} custom {{key K type string "
                 "value {\xC3\xA4\xE2\x82\xAC}}}",
         "", "/F 4\n/K(\xE4\xA0)\n>>\n"},
    };

    for (const AnnotCase &c : cases) {
        // The type and options are added to every failure message below, since all rows share the
        // same assertion lines.
        SCOPED_TRACE(std::string(c.type) + " " + c.optlist);
        int err = 0;
        std::string pdf = make_annot_doc(
            c.docopts,
            [&](PDF *p) {
                // Handle 0 is the first font loaded in the document, so the font must be loaded
                // before the annotation that names it. Rows without "font 0" run with no font
                // loaded.
                if (std::string(c.optlist).find("font 0") != std::string::npos)
                    pdf__load_font(p, "Helvetica", 0, "winansi", "");
                pdf__create_annotation(p, 10, 20, 30, 40, c.type, c.optlist);
            },
            &err);
        // An assertion here ends the whole test, not just this row, so the rows after a failing
        // one are not tried.
        ASSERT_EQ(err, 0);
        std::vector<std::string> objs = annot_objects(pdf);
        // Checked before objs[0] is used; a second annotation object would also be an error, as
        // each row creates exactly one.
        ASSERT_EQ(objs.size(), 1u);
        EXPECT_NE(objs[0].find(std::string("/Subtype/") +
                               (c.type[0] == 'P' && c.type[1] == 'o' &&
                                        c.type[2] == 'p'
                                    ? "Popup"
                                    : c.type)),
                  std::string::npos);
        // Equality rather than a search, so an entry that is added, doubled or written in another
        // order fails as well.
        EXPECT_EQ(after_rect(objs[0]), c.expected) << objs[0];
    }
}

// The scale is written as two integers, numerator and denominator, neither above 2147483647. Each
// row compares the complete pair, so a fraction of equal value with other numbers does not pass.
TEST(Annots, MovieWindowScaleIsTheExactOrNearestFraction)
{
    // Decimals are not reduced: 1.5 stays 15 over 10. 2.123456789 still fits, as 2123456789 is
    // below 2147483647, but 3.123456789 would need 3123456789 and so gets an approximation.
    // 0.1234567891 has a small numerator, yet its denominator would be ten to the tenth, which is
    // too large as well. Values above the limit, such as 3e9, end at 2147483647 over 1.
    struct {
        const char *scale;
        const char *fraction;
    } cases[] = {
        /* decimals as they stand while both numbers fit 32 bits */
        {"2", "2 1"},
        {"1.5", "15 10"},
        {"2.675", "2675 1000"},
        {"0.000001", "1 1000000"},
        {"0.000123", "123 1000000"},
        {"0.123456789", "123456789 1000000000"},
        {"2.123456789", "2123456789 1000000000"},
        {"1000000000", "1000000000 1"},
        /* else the nearest fraction of such numbers */
        {"3.123456789", "1407271754 450549455"},
        {"0.1234567891", "251679101 2038600735"},
        {"0.333333333333", "1 3"},
        {"3.141592653589793", "1881244168 598818617"},
        {"0.0000012345678", "271 219510018"},
        {"3e9", "2147483647 1"},
        {"1e18", "2147483647 1"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.scale);
        int err = 0;
        // The scale is kept as text up to this point, so the option parser sees the digits exactly
        // as the table has them and no rounding in the test can alter the result.
        std::string opts = std::string("filename {m} windowscale ") + c.scale;
        std::string pdf = make_annot_doc(
            "",
            [&](PDF *p) {
                pdf__create_annotation(p, 0, 0, 10, 10, "Movie",
                                       opts.c_str());
            },
            &err);
        ASSERT_EQ(err, 0);
        // The opening bracket before the fraction and the "]" with its line break after it keep a
        // longer number from matching by its beginning or end.
        EXPECT_NE(pdf.find(std::string("/FWScale[") + c.fraction + "]\n"),
                  std::string::npos)
            << pdf.substr(pdf.find("/FWScale"), 40);
    }
}

// Complements the table of types, which skips everything up to /Rect: here the complete objects
// are compared, including the order of /Contents, /P, /Rect and /NM.
TEST(Annots, HeadOfTheDictionary)
{
    int err = 0;
    std::string pdf = make_annot_doc(
        "",
        [](PDF *p) {
            pdf__create_annotation(p, 10, 20, 30, 40, "Text",
                                   "contents {Note text} name {n1}");
            /* empty texts write nothing */
            pdf__create_annotation(p, 10, 20, 30, 40, "Link",
                                   "name {} title {}");
        },
        &err);
    ASSERT_EQ(err, 0);
    std::vector<std::string> objs = annot_objects(pdf);
    ASSERT_EQ(objs.size(), 2u);
    // The page's object number is looked up in the output rather than fixed in the test. The line
    // break in the search text keeps the page tree's /Type/Pages from matching.
    long page = object_with(pdf, "/Type/Page\n");
    EXPECT_EQ(objs[0], "<</Type/Annot\n/Subtype/Text\n/Contents(Note text)\n"
                       "/P" + ref(page) + "\n/Rect[10 20 30 40]\n/NM(n1)\n"
                       "/F 4\n>>\n");
    // Neither /NM nor /T may appear for the empty name and title, and a link without contents has
    // no /Contents line either.
    EXPECT_EQ(objs[1], "<</Type/Annot\n/Subtype/Link\n/P" + ref(page) +
                           "\n/Rect[10 20 30 40]\n/F 4\n>>\n");
}

// The same rectangle is given twice under one translation by 100, 50. With usercoordinates the
// corners 0 0 and 10 10 become 100 50 and 110 60; without it the numbers are written as given.
TEST(Annots, UserCoordinatesAndQuadPointsOfLinks)
{
    int err = 0;
    std::string pdf = make_annot_doc(
        "compatibility=1.6",
        [](PDF *p) {
            pdf__translate(p, 100, 50);
            pdf__create_annotation(p, 0, 0, 10, 10, "Link",
                                   "usercoordinates");
            // The translation is still in force for this call, so the unchanged 0 0 10 10 shows
            // that the option, not the current matrix alone, decides about the conversion.
            pdf__create_annotation(p, 0, 0, 10, 10, "Link", "");
        },
        &err);
    ASSERT_EQ(err, 0);
    std::vector<std::string> objs = annot_objects(pdf);
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_NE(objs[0].find("/Rect[100 50 110 60]\n"), std::string::npos);
    // The quadrilateral runs around the rectangle from the lower left corner: lower right, upper
    // right, upper left. This differs from the order used for Highlight in the table of types.
    EXPECT_NE(objs[0].find("/QuadPoints[100 50 110 50 110 60 100 60 ]\n"),
              std::string::npos)
        << objs[0];
    EXPECT_NE(objs[1].find("/Rect[0 0 10 10]\n"), std::string::npos);
    // A link placed without usercoordinates gets no quadrilateral, even though the document's PDF
    // version is the same for both.
    EXPECT_EQ(objs[1].find("/QuadPoints"), std::string::npos);
}

// The two annotations name each other, so whichever is written first has to refer to an object
// that is not in the output yet. References are resolved by name, independent of the order of
// creation.
TEST(Annots, PopupAndParentReferToObjectsWrittenLater)
{
    int err = 0;
    std::string pdf = make_annot_doc(
        "",
        [](PDF *p) {
            // At this call no annotation named pop exists; the name can only be matched once the
            // next call has created it.
            pdf__create_annotation(p, 0, 0, 10, 10, "Text",
                                   "contents {c} name {note} popup {pop}");
            pdf__create_annotation(p, 20, 0, 60, 40, "Popup",
                                   "name {pop} parentname {note}");
            pdf__create_annotation(p, 0, 0, 10, 10, "Text",
                                   "contents {c} popup {nobody}");
        },
        &err);
    ASSERT_EQ(err, 0);
    long text = object_with(pdf, "/NM(note)");
    long popup = object_with(pdf, "/NM(pop)");
    // The text annotation has the lower object number, so its /Popup entry points forward while
    // the /Parent entry of the pop-up points back. Both directions are covered only if this holds.
    ASSERT_GT(popup, text);
    EXPECT_NE(pdf.find("/Popup" + ref(popup) + "\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Parent" + ref(text) + "\n"), std::string::npos);
    /* a pop-up name that matches nothing writes no entry */
    EXPECT_EQ(annot_objects(pdf)[2].find("/Popup"), std::string::npos);
}

// The array is taken out of the file as text and compared with a list of references built from the
// annotations' contents, so a missing, doubled or misplaced entry among the 150 fails.
TEST(Annots, AnnotsArrayListsEveryAnnotationInCreationOrder)
{
    int err = 0;
    std::string pdf = make_annot_doc(
        "",
        [](PDF *p) {
            for (int i = 0; i < 150; i++) {
                // The number in the contents is what identifies an annotation later, when its
                // object is searched for.
                std::string opts = "contents {n" + std::to_string(i) + "}";
                pdf__create_annotation(p, i, 0, i + 1, 1, "Text",
                                       opts.c_str());
            }
        },
        &err);
    ASSERT_EQ(err, 0);
    long arr = object_with(pdf, "/Annots");
    // Makes sure the page has an /Annots entry before the offsets below are computed from its
    // position.
    ASSERT_GT(arr, 0);
    size_t at = pdf.find("/Annots ");
    // "/Annots " is 8 characters long, so the text from at + 8 begins with the object number; stol
    // stops at the blank behind it. The page refers to the array as an object of its own.
    long annots_id = std::stol(pdf.substr(at + 8));
    std::string head = std::to_string(annots_id) + " 0 obj\n[";
    size_t start = pdf.find(head);
    ASSERT_NE(start, std::string::npos);
    // Takes what lies between the opening bracket, which is the last character of head, and the
    // closing "]" with its line break, leaving only the references.
    std::string array = pdf.substr(start + head.size(),
                                   pdf.find("]\n", start) - start -
                                       head.size());
    std::string expected;
    // The closing parenthesis is part of the search text: "(n1" alone would also match n10 to n19
    // and n100 to n149.
    for (int i = 0; i < 150; i++)
        expected += ref(object_with(pdf, "/Contents(n" + std::to_string(i) +
                                             ")"));
    EXPECT_EQ(array, expected);

    /* a page without annotations has no array */
    std::string none = make_annot_doc("", [](PDF *) {}, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(none.find("/Annots"), std::string::npos);
}

// The value tries to end the name, add a second /Subtype and close the dictionary. Slash and
// greater-than sign must come out as #2F and #3E, which keeps all of it within the one name after
// /X.
TEST(Annots, CustomEntriesCannotInject)
{
    int err = 0;
    /* a name value with delimiters stays one name */
    std::string pdf = make_annot_doc(
        "",
        [](PDF *p) {
            pdf__create_annotation(
                p, 0, 0, 10, 10, "Text",
                "contents {c} custom {{key X type name "
                "value {a/Subtype/Widget>>}}}");
        },
        &err);
    ASSERT_EQ(err, 0);
    std::vector<std::string> objs = annot_objects(pdf);
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_NE(objs[0].find("/X/a#2FSubtype#2FWidget#3E#3E\n"),
              std::string::npos)
        << objs[0];
    // Looks for the raw form as well: the escaped value contains Widget, but never with a plain
    // slash before it.
    EXPECT_EQ(objs[0].find("/Widget"), std::string::npos);
}

TEST(Annots, Errors)
{
    // Besides the error number, param is a piece of text the message has to contain; NULL leaves
    // the message unchecked.
    struct Case {
        const char *type;
        const char *optlist;
        const char *docopts;
        int err;
        const char *param;
    };
    // Some rows only make sense in pairs. The icon name comment is valid for Text in the table of
    // types but refused for Stamp. A custom Rect is refused outright with 2888, while Contents and
    // Name clash with 2886 because the contents or iconname option is given too, even when it
    // follows custom in the list. Highlight takes eight numbers per polyline, so six are refused,
    // and Ink refuses a single point.
    static const Case cases[] = {
        {"", "", "", 1100, "type"},
        {"Sticker", "", "", 1110, "Sticker"},
        {"Polygon", "contents c", "compatibility=1.4", 1214, "1.5"},
        {"Square", "", "", 1428, "'contents'"},
        /* the later check names the missing option */
        {"FreeText", "", "", 1428, "'font'"},
        {"FileAttachment", "contents c", "", 1428, "'filename'"},
        {"Line", "contents c", "", 1428, "'line'"},
        {"Text", "contents c iconname Bogus", "", 1414, "Bogus"},
        {"Stamp", "contents c iconname comment", "", 1414, "comment"},
        {"Highlight", "contents c polylinelist {{1 2 3 4 5 6}}", "", 2884,
         "polylinelist"},
        {"Ink", "contents c polylinelist {{1 2}}", "", 2884, NULL},
        {"Text", "contents c custom {{key Rect type name value x}}", "",
         2888, "Rect"},
        {"Text", "custom {{key Contents type string value x}} contents c",
         "", 2886, "contents"},
        {"Text", "custom {{key Name type name value Key}} contents c "
                 "iconname key",
         "", 2886, "iconname"},
        {"Text", "contents c custom {{key {a b} type name value x}}", "",
         1426, "key"},
        {"Text", "contents c custom {{key a/b type name value x}}", "", 1420,
         "key"},
        {"Text", "contents c custom {{key A1 type boolean value yes}}", "",
         1408, "yes"},
        {"Text", "contents c custom {{key A1 type name}}", "", 1428,
         "value"},
        {"Text", "contents c action {activate 0}", "compatibility=1.7", 2892,
         "Text"},
        {"Text", "contents c layer 0", "", 1438, "layer"},
        {"Text", "contents c 3ddata 0", "", 1438, "3ddata"},
        {"Text", "contents c createdate", "compatibility=1.4", 1432, NULL},
        {"FreeText", "contents c font 0 fontsize 10 fillcolor {lab 1 2 3}",
         "", 1414, "lab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.optlist);
        // A new context for each row, so that no error or half-finished document of the previous
        // row can influence the next.
        Context ctx;
        PDF *p = ctx.p;
        // The whole sequence runs inside raised, so an error in the preparation is reported as
        // well and shows up as a wrong number unless it happens to equal the expected one.
        int err = raised(p, [&] {
            pdf__begin_document(p, "", 0, c.docopts);
            // The pdf__ functions are called directly, and the test moves the state to document
            // itself before it opens the page.
            PDF_SET_STATE(p, pdf_state_document);
            pdf__begin_page_ext(p, 100, 100, "");
            // The font and the action are loaded for every row and are the first of their kind, so
            // "font 0" and "activate 0" name existing handles. Those rows then fail for the reason
            // under test and not for a bad handle.
            pdf__load_font(p, "Helvetica", 0, "winansi", "");
            pdf__create_action(p, "Named", "menuname NextPage");
            pdf__create_annotation(p, 0, 0, 10, 10, c.type, c.optlist);
        });
        EXPECT_EQ(err, c.err) << errmsg(p);
        if (c.param != NULL) {
            EXPECT_NE(errmsg(p).find(c.param), std::string::npos)
                << errmsg(p);
        }
    }
}

// The FreeText row in the table of types succeeds with Helvetica; here the same kind of annotation
// is given a font found through the search path and is refused with 2882.
TEST(Annots, FreeTextNeedsACoreFont)
{
    Context ctx;
    PDF *p = ctx.p;
    int err = raised(p, [&] {
        pdf__begin_document(p, "", 0, "");
        PDF_SET_STATE(p, pdf_state_document);
        pdf__set_parameter(p, "SearchPath",
                           (std::string(FOLVEX_TEST_DATA) + "/ttf").c_str());
        pdf__begin_page_ext(p, 100, 100, "");
        // The search path has to be set before this call, since tiny is looked up there. The
        // returned handle goes into the option list instead of an assumed 0.
        int f = pdf__load_font(p, "tiny", 0, "winansi", "");
        std::string opts = "contents c fontsize 10 font " + std::to_string(f);
        pdf__create_annotation(p, 0, 0, 10, 10, "FreeText", opts.c_str());
    });
    EXPECT_EQ(err, 2882) << errmsg(p);
}

// Follows one file from disk into the document and back: the annotation refers to the embedded
// file by object number, and that object is decoded again and compared with the original bytes.
TEST(Annots, FileAttachmentEmbedsTheFileAfterTheAnnotations)
{
    TempDir dir("attach");
    std::string content = "first line\nsecond line\n";
    std::string name = dir.file("report.txt");
    write_file(name, content);
    int err = 0;
    std::string pdf = make_annot_doc(
        "",
        [&](PDF *p) {
            // The option holds the full path, but the /Filespec dictionary checked below shows
            // only report.txt, so the directory does not reach the document.
            std::string opts = "contents {see} mimetype text/plain "
                               "iconname paperclip filename {" + name + "}";
            pdf__create_annotation(p, 0, 0, 10, 10, "FileAttachment",
                                   opts.c_str());
            // A second annotation is needed for the position check: the embedded file must come
            // after this one too, not merely after the attachment that refers to it.
            pdf__create_annotation(p, 0, 0, 10, 10, "Text", "contents c");
        },
        &err);
    ASSERT_EQ(err, 0);
    std::vector<std::string> objs = annot_objects(pdf);
    ASSERT_EQ(objs.size(), 2u);
    long ef = object_with(pdf, "/Type/EmbeddedFile");
    ASSERT_GT(ef, 0);
    EXPECT_NE(objs[0].find("/Name/Paperclip\n/FS<</Type/Filespec\n"
                           "/F(report.txt)\n/EF<</F" + ref(ef) + "\n>>\n>>\n"),
              std::string::npos)
        << objs[0];
    // The slash of the MIME type is escaped to stay within one name. Its lower-case text also
    // keeps this object from matching the search for /Subtype/Text below, which has to find the
    // annotation.
    EXPECT_NE(pdf.find("/Subtype/text#2Fplain"), std::string::npos);
    /* after every annotation object of the page */
    EXPECT_GT(pdf.find(std::to_string(ef) + " 0 obj\n"),
              pdf.find("/Subtype/Text"));

    TempDir out("attachout");
    std::string file = checked_file(out, pdf);
    std::string data;
    // The filtered stream data is the content after decompression, so the comparison holds
    // whatever compression the file was embedded with.
    ASSERT_EQ(run("qpdf --show-object=" + std::to_string(ef) +
                      " --filtered-stream-data '" + file + "'",
                  &data),
              0);
    EXPECT_EQ(data, content);

    /* a missing file creates no annotation */
    Context ctx;
    PDF *p = ctx.p;
    // Only the fact that an error is raised is checked here, not its number.
    err = raised(p, [&] {
        pdf__begin_document(p, "", 0, "");
        PDF_SET_STATE(p, pdf_state_document);
        pdf__begin_page_ext(p, 100, 100, "");
        std::string opts = "contents c filename {" + dir.file("none") + "}";
        pdf__create_annotation(p, 0, 0, 10, 10, "FileAttachment",
                               opts.c_str());
    });
    EXPECT_NE(err, 0);
}

/* contents and titles given with their length to the older functions:
 * every byte is part of the text */
TEST(Annots, TextsGivenWithALengthKeepEveryByte)
{
    // The lengths given to std::string are essential: a plain literal would end at its first zero
    // byte. In "\0au" the escape ends before the a, giving the three bytes 00 61 75. The second
    // row starts with the UTF-16 byte order mark and contains a zero character after U+4E00. The
    // expected strings are in the hexadecimal form found in qpdf's output.
    struct {
        bool attach;
        std::string contents, title;
        const char *written_contents, *written_title;
    } cases[] = {
        {false, std::string("c\0d", 3), std::string("t\0u", 3), "<630064>",
         "<740075>"},
        {false, std::string("\xFE\xFF\x4E\x00\x00\x00", 6),
         std::string("\0", 1), "<feff4e000000>", "<00>"},
        {true, std::string("d\0e", 3), std::string("\0au", 3), "<640065>",
         "<006175>"},
    };
    TempDir dir("lengthtexts");
    std::string name = dir.file("data.txt");
    write_file(name, "data\n");
    int err = 0;
    std::string pdf = make_annot_doc(
        "",
        [&](PDF *p) {
            // Data and size are passed separately to both functions, so the zero bytes inside the
            // texts reach them; attach selects the function for each row.
            for (auto &c : cases) {
                if (c.attach)
                    pdf__attach_file(p, 0, 0, 10, 10, name.c_str(), 0,
                                     c.contents.data(),
                                     (int) c.contents.size(),
                                     c.title.data(), (int) c.title.size(),
                                     "text/plain", "");
                else
                    pdf__add_note(p, 0, 0, 10, 10, c.contents.data(),
                                  (int) c.contents.size(), c.title.data(),
                                  (int) c.title.size(), "", 0);
            }
        },
        &err);
    ASSERT_EQ(err, 0);

    /* each text once, in whatever order qpdf writes the annotations */
    std::string qdf = qdf_of(checked_file(dir, pdf));
    // Collects the values of one key, either hexadecimal or in parentheses, in sorted order. The
    // blank after the key keeps /T from matching /Type.
    auto strings_of = [&](const std::string &key) {
        std::vector<std::string> found;
        std::regex re(key + " (<[0-9a-f]*>|\\([^)]*\\))");
        for (auto it = std::sregex_iterator(qdf.begin(), qdf.end(), re);
             it != std::sregex_iterator(); ++it)
            found.push_back((*it)[1]);
        std::sort(found.begin(), found.end());
        return found;
    };
    // Both sides are sorted and compared as whole lists, so each text must occur exactly once and
    // any further /Contents or /T string fails. Which title belongs to which contents is not
    // checked.
    std::vector<std::string> contents, titles;
    for (auto &c : cases) {
        contents.push_back(c.written_contents);
        titles.push_back(c.written_title);
    }
    std::sort(contents.begin(), contents.end());
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(strings_of("/Contents"), contents);
    EXPECT_EQ(strings_of("/T"), titles);
}

// A link that names a matchbox takes its rectangles from the boxes on the page, and "all" asks for
// one annotation for each box of that name.
TEST(Annots, MatchboxInstancesGetOneAnnotationEach)
{
    int err = 0;
    std::string pdf = make_annot_doc(
        "",
        [](PDF *p) {
            // Three boxes share the name box and differ only in x: 0 to 5, 10 to 15 and 20 to 25,
            // each 5 high.
            for (int i = 0; i < 3; i++) {
                pdc_vector corners[4] = {{10.0 * i, 0}, {10.0 * i + 5, 0},
                                         {10.0 * i + 5, 5}, {10.0 * i, 5}};
                // The option list supplies just the name; the rectangle is filled in by hand
                // before the box is added. The box object is deleted right after that, while the
                // page's boxes are still needed by the annotations created after the loop.
                pdf_mbox *mb = pdf_parse_mbox_optlist(p, "name box");
                mb->rect.llx = corners[0].x;
                mb->rect.lly = 0;
                mb->rect.urx = corners[1].x;
                mb->rect.ury = 5;
                pdf_add_page_mbox(p, mb);
                pdf_delete_mbox(p, mb);
            }
            // The rectangle 0 0 1 1 is only a placeholder and must not appear in the output, where
            // the box rectangles take its place.
            pdf__create_annotation(p, 0, 0, 1, 1, "Link",
                                   "usematchbox {box all} name {linked}");
            pdf__create_annotation(p, 0, 0, 1, 1, "Link",
                                   "usematchbox {nothing}");
        },
        &err);
    ASSERT_EQ(err, 0);
    std::vector<std::string> objs = annot_objects(pdf);
    // Three and not four: the link whose matchbox name matches nothing produces no annotation and
    // no error.
    ASSERT_EQ(objs.size(), 3u);
    for (int i = 0; i < 3; i++) {
        std::string rect = "/Rect[" + std::to_string(10 * i) + " 0 " +
                           std::to_string(10 * i + 5) + " 5]\n";
        EXPECT_NE(objs[(size_t) i].find(rect), std::string::npos)
            << objs[(size_t) i];
    }
}

// Compares the names list inside the context with the finished file: the kept movie is registered
// once, under the object number it is written with, and the other one leaves no trace in the list.
TEST(Annots, NamedMovieEntersTheNameListOnlyWhenKept)
{
    Context ctx;
    PDF *p = ctx.p;
    std::vector<std::pair<std::string, long>> names;
    long movie = -1;
    int err = raised(p, [&] {
        pdf__begin_document(p, "", 0, "");
        PDF_SET_STATE(p, pdf_state_document);
        // Compression is turned off because the output is searched as plain text afterwards.
        pdf__set_value(p, "compress", 0);
        pdf__begin_page_ext(p, 100, 100, "");
        pdf__create_annotation(p, 0, 0, 10, 10, "Movie",
                               "filename {a.mov} name {clip}");
        // The matchbox does not exist on the page, so this movie is not created, and its name must
        // not be registered either.
        pdf__create_annotation(p, 0, 0, 10, 10, "Movie",
                               "filename {b.mov} name {dropped} "
                               "usematchbox {nothing}");
        // The list is copied while the document is still open; names of other kinds are passed
        // over by their type.
        for (int i = 0; i < p->names_number; i++)
            if (p->names[i].type == names_annots)
                names.emplace_back(p->names[i].name, p->names[i].obj_id);
        pdf__end_page_ext(p, "");
        pdf__end_document(p, "");
    });
    ASSERT_EQ(err, 0) << errmsg(p);
    long size = 0;
    const char *buf = pdf__get_buffer(p, &size);
    // Built with the explicit size, since PDF data may contain zero bytes.
    std::string pdf(buf, (size_t) size);
    EXPECT_EQ(annot_objects(pdf).size(), 1u);
    // The object number is taken from the output, independently of the list it is compared with.
    movie = object_with(pdf, "/NM(clip)");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].first, "clip");
    EXPECT_EQ(names[0].second, movie);
    TempDir dir("movie");
    checked_file(dir, pdf);
}
