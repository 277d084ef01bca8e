/* The older link, note, attachment and border functions through the public
 * interface: what they write next to the option-list forms, the border
 * settings, the launch-link strings used once, client text that cannot
 * break the generated option lists, links of fitted text lines, and the
 * errors.  Every document written passes qpdf --check; pdfinfo and qpdf
 * read the links and the attached file back. */
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failing_heap.h"
#include "annot_fixture.h"

#include "folvex.h"
#include "p_actions.h"
#include "p_annots.h"

namespace {

/* the state a client body reads; plain globals, since the client try
 * level jumps over destructors */
const char *g_text;

/* the finished document of a client body run on one page, "" on error
 * with the number in *err */
std::string client_doc(client_fn body, int *err, const char *docopts = "")
{
    PDF *p = PDF_new();
    // These are static locals because the body handed to client_call captures nothing; a lambda
    // without captures can still reach statics. It also keeps the string's destructor out of the
    // part of the code that an error jumps over.
    static std::string out;
    static const char *opts;
    static client_fn inner;
    // The string outlives each call, so the document of the previous call must go before a new
    // body runs.
    out.clear();
    opts = docopts;
    inner = body;
    *err = client_call(p, [](PDF *q) {
        // The empty file name makes the library build the document in memory, which is why
        // PDF_get_buffer can hand it over after PDF_end_document.
        PDF_begin_document(q, "", 0, opts);
        // Level 0 leaves stream data as plain bytes.
        PDF_set_value(q, "compress", 0);
        PDF_begin_page_ext(q, 200, 200, "");
        inner(q);
        PDF_end_page_ext(q, "");
        PDF_end_document(q, "");
        long size = 0;
        const char *buf = PDF_get_buffer(q, &size);
        // The buffer belongs to the PDF object, so its bytes are copied out before PDF_delete
        // below. The explicit size keeps zero bytes inside the document.
        out.assign(buf, (size_t) size);
    });
    PDF_delete(p);
    // A body that raised an error never reached the copy above, so there is nothing to check and
    // the caller gets an empty string with the number in *err.
    if (*err != 0)
        return "";
    TempDir dir("links");
    checked_file(dir, out);
    return out;
}

/* an annotation dictionary without its /P entry (which names the page) */
std::string strip_page(const std::string &obj)
{
    // The blank after /P matters: it keeps keys such as /Popup or a launch action's /P(...) from
    // matching. Only the first match counts.
    size_t at = obj.find("/P ");
    if (at == std::string::npos)
        return obj;
    // The entry is expected to end with a newline, so "/P 5 0 R\n" goes as a whole and the entries
    // before and after it join up unchanged.
    return obj.substr(0, at) + obj.substr(obj.find('\n', at) + 1);
}

} // namespace

TEST(Links, WeblinkIsALinkWithAUriAction)
{
    int err = 0;
    std::string pdf = client_doc(
        [](PDF *p) { PDF_add_weblink(p, 10, 20, 30, 40, "http://a.org/x"); },
        &err);
    ASSERT_EQ(err, 0);
    std::vector<std::string> annots = annot_objects(pdf);
    ASSERT_EQ(annots.size(), 1u);
    // The object number is looked up in the document rather than fixed in the test, so the
    // expected /A reference follows whatever numbering the library chose.
    long act = object_with(pdf, "/S/URI");
    /* no Print flag, no /BS or /Border at width 1 */
    EXPECT_EQ(strip_page(annots[0]),
              "<</Type/Annot\n/Subtype/Link\n/Rect[10 20 30 40]\n"
              "/C[0 0 0]\n/A" + ref(act) + "\n>>\n");
    EXPECT_EQ(action_objects(pdf)[0],
              "<</Type/Action\n/S/URI\n/URI(http://a.org/x)\n>>\n");

    /* the option-list form writes the same */
    std::string same = client_doc(
        [](PDF *p) {
            int a = PDF_create_action(p, "URI", "url {http://a.org/x}");
            // noprint and the black annotcolor spell out what the older function does by itself.
            // Without them the two dictionaries would differ in /F and /C.
            std::string opts = "display noprint annotcolor {rgb 0 0 0} "
                               "action {activate " + std::to_string(a) + "}";
            PDF_create_annotation(p, 10, 20, 30, 40, "Link", opts.c_str());
        },
        &err);
    ASSERT_EQ(err, 0);
    // Only /P is removed before comparing; the /A reference stays in. Both forms must therefore
    // also give the action the same object number.
    EXPECT_EQ(strip_page(annot_objects(same)[0]), strip_page(annots[0]));
    EXPECT_EQ(action_objects(same), action_objects(pdf));

    /* poppler sees the link with its target */
    TempDir dir("weblink");
    std::string file = checked_file(dir, pdf);
    std::string out;
    ASSERT_EQ(run("qpdf --show-object=" + std::to_string(act) + " '" + file +
                      "'",
                  &out),
              0);
    EXPECT_NE(out.find("http://a.org/x"), std::string::npos) << out;
    ASSERT_EQ(run("pdfinfo -url '" + file + "'", &out), 0) << out;
    EXPECT_NE(out.find("http://a.org/x"), std::string::npos) << out;
}

TEST(Links, BorderSettingsOfTheOlderFunctions)
{
    int err = 0;
    std::string pdf = client_doc(
        [](PDF *p) {
            // The width 0.5 is cut to 0, which the first expectation shows as /W 0 and as the
            // third number of /Border. No dash has been set yet, so the dashed style falls back on
            // 3 3.
            PDF_set_border_style(p, "dashed", 0.5);
            PDF_set_border_color(p, 1, 0, 0.5);
            PDF_add_weblink(p, 0, 0, 10, 10, "http://a.org/");
            // The style keyword is accepted in capitals, and 2.9 becomes width 2.
            PDF_set_border_style(p, "BEVELED", 2.9);
            // Set after the switch to the beveled style, so neither 4 nor 2 may appear in the
            // second annotation.
            PDF_set_border_dash(p, 4, 2);
            PDF_add_locallink(p, 0, 0, 10, 10, 1, "type fitwindow");
        },
        &err);
    ASSERT_EQ(err, 0);
    std::vector<std::string> annots = annot_objects(pdf);
    ASSERT_EQ(annots.size(), 2u);
    EXPECT_NE(annots[0].find("/BS<</W 0/S/D/D[3 3]>>\n/Border[0 0 0[3 3]]\n"
                             "/C[1 0 0.5]\n"),
              std::string::npos)
        << annots[0];
    /* the width is truncated; the dash only shows with the dashed style */
    EXPECT_NE(annots[1].find("/BS<</W 2/S/B>>\n/Border[0 0 2]\n"),
              std::string::npos)
        << annots[1];
    // The newline after /Type/Page keeps the page tree's /Type/Pages from matching. Page 1 is the
    // page being written when the link is made, so the destination must name that same object.
    EXPECT_NE(annots[1].find("/Dest[" + ref(object_with(pdf, "/Type/Page\n")) +
                             "/Fit]\n"),
              std::string::npos)
        << annots[1];
}

TEST(Links, LaunchParametersServeOneLink)
{
    int err = 0;
    std::string pdf = client_doc(
        [](PDF *p) {
            // Both strings are held until the next launch link. The first link uses them up, so
            // the second, with the same file name, must come out without them.
            PDF_set_parameter(p, "launchlink:parameters", "-x {y}");
            PDF_set_parameter(p, "launchlink:operation", "print");
            PDF_add_launchlink(p, 0, 0, 10, 10, "tool");
            PDF_add_launchlink(p, 0, 0, 10, 10, "tool");
        },
        &err);
    ASSERT_EQ(err, 0);
    std::vector<std::string> acts = action_objects(pdf);
    ASSERT_EQ(acts.size(), 2u);
    // With parameters or an operation the action takes the /Win form, with the file name inside
    // it; the second action below has neither and names its file through a plain /F file
    // specification.
    EXPECT_EQ(acts[0], "<</Type/Action\n/S/Launch\n/Win<</F(tool)\n"
                       "/P(-x {y})\n/O(print)\n>>\n>>\n");
    EXPECT_EQ(acts[1], "<</Type/Action\n/S/Launch\n"
                       "/F<</Type/Filespec\n/F(tool)\n>>\n>>\n");
}

TEST(Links, ClientTextCannotBreakTheGeneratedOptionList)
{
    struct Case {
        const char *url;
        const char *written;
    };
    // The second column is the PDF string as written. Braces pass through untouched, while a
    // backslash is doubled by PDF string escaping: a\}b{c becomes a\\}b{c. The last text would end
    // the option value early and add a second url option if it were pasted in unquoted.
    static const Case cases[] = {
        {"http://a.org/}x", "(http://a.org/}x)"},
        {"http://a.org/} ismap {", "(http://a.org/} ismap {)"},
        {"a\\}b{c", "(a\\\\}b{c)"},
        {"x} url {y", "(x} url {y)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        int err = 0;
        // The body cannot capture the loop variable, so the text travels through the global.
        g_text = c.url;
        std::string pdf = client_doc(
            [](PDF *p) { PDF_add_weblink(p, 0, 0, 10, 10, g_text); }, &err);
        ASSERT_EQ(err, 0);
        std::vector<std::string> acts = action_objects(pdf);
        ASSERT_EQ(acts.size(), 1u);
        EXPECT_EQ(acts[0], std::string("<</Type/Action\n/S/URI\n/URI") +
                               c.written + "\n>>\n");
    }

    /* file names of PDF links too */
    int err = 0;
    std::string pdf = client_doc(
        [](PDF *p) {
            // The client counts pages from 1 and a remote /D array counts from 0, so page 2 is
            // written as 1.
            PDF_add_pdflink(p, 0, 0, 10, 10, "odd}name.pdf", 2,
                            "type fitwidth top 10");
        },
        &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(action_objects(pdf)[0],
              "<</Type/Action\n/S/GoToR\n/D[1/FitH 10]\n"
              "/F<</Type/Filespec\n/F(odd}name.pdf)\n>>\n>>\n");
}

TEST(Links, NotesAndAttachedFiles)
{
    TempDir dir("legacyattach");
    std::string name = dir.file("data.bin");
    // The length is given because the text holds a zero byte: 6 + 1 + 5 + 1 = 13. A plain literal
    // would stop after "binary".
    std::string content("binary\0bytes\xff", 13);
    {
        // The block closes the stream, so all bytes are on disk before the library opens the file.
        std::ofstream f(name, std::ios::binary);
        f << content;
    }
    static std::string s_name;
    s_name = name;
    int err = 0;
    std::string pdf = client_doc(
        [](PDF *p) {
            PDF_add_note(p, 0, 0, 10, 10, "text", "who", "comment", 1);
            PDF_add_note(p, 0, 0, 10, 10, "plain", "", "", 0);
            PDF_attach_file(p, 0, 0, 10, 10, s_name.c_str(), "the data",
                            "me", "application/octet-stream", "tag");
        },
        &err);
    ASSERT_EQ(err, 0);
    std::vector<std::string> annots = annot_objects(pdf);
    ASSERT_EQ(annots.size(), 3u);
    EXPECT_EQ(strip_page(annots[0]),
              "<</Type/Annot\n/Subtype/Text\n/Contents(text)\n"
              "/Rect[0 0 10 10]\n/C[0 0 0]\n/T(who)\n/Name/Comment\n"
              "/Open true\n>>\n");
    /* the Note icon is the default and writes no /Name */
    EXPECT_EQ(annots[1].find("/Name"), std::string::npos);
    long ef = object_with(pdf, "/Type/EmbeddedFile");
    /* attachments keep their Print flag and neither zoom nor rotate */
    EXPECT_EQ(strip_page(annots[2]),
              "<</Type/Annot\n/Subtype/FileAttachment\n/Contents(the data)\n"
              "/Rect[0 0 10 10]\n/F 28\n/C[0 0 0]\n/T(me)\n/Name/Tag\n"
              "/FS<</Type/Filespec\n/F(data.bin)\n/EF<</F" + ref(ef) +
                  "\n>>\n>>\n>>\n");

    TempDir out("legacyout");
    std::string file = checked_file(out, pdf);
    std::string data;
    // Reading the stream back through qpdf compares the decoded bytes, including the zero and the
    // 0xff, whatever filter the stream was written with.
    ASSERT_EQ(run("qpdf --show-object=" + std::to_string(ef) +
                      " --filtered-stream-data '" + file + "'",
                  &data),
              0);
    EXPECT_EQ(data, content);

    /* a missing file raises and leaves no annotation */
    std::string none = client_doc(
        [](PDF *p) {
            PDF_attach_file(p, 0, 0, 10, 10, "/nonexistent/none.bin", "", "",
                            "", "");
        },
        &err);
    EXPECT_NE(err, 0);
}

TEST(Links, HandlesUnderHastobepos)
{
    int err = 0;
    std::string pdf = client_doc(
        [](PDF *p) {
            // Each older link creates its action and then refers to it by handle in an option
            // list. That handle has to be in the client's counting: an internal 1 in place of 2
            // would make the second link open a.org.
            PDF_set_parameter(p, "hastobepos", "true");
            PDF_add_weblink(p, 0, 0, 10, 10, "http://a.org/");
            /* the action the client names as 2 */
            PDF_add_weblink(p, 0, 0, 10, 10, "http://b.org/");
        },
        &err);
    ASSERT_EQ(err, 0);
    std::vector<std::string> annots = annot_objects(pdf);
    ASSERT_EQ(annots.size(), 2u);
    // The action is found by its address, so the check fails if the annotation refers to the first
    // link's action.
    EXPECT_NE(annots[1].find("/A" + ref(object_with(pdf, "(http://b.org/)"))),
              std::string::npos);
}

TEST(Links, FittedTextLineMakesOneLinkOverTheText)
{
    int err = 0;
    std::string pdf = client_doc(
        [](PDF *p) {
            int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
            PDF_setfont(p, font, 10);
            // The length 0 stands for a zero-terminated string. The text doubles as the link
            // target, so its braces must reach the URI unharmed just like those of
            // PDF_add_weblink.
            PDF_fit_textline(p, "http://x.org/{a}", 0, 20, 50,
                             "weblink {linewidth 0}");
        },
        &err);
    ASSERT_EQ(err, 0);
    std::vector<std::string> annots = annot_objects(pdf);
    ASSERT_EQ(annots.size(), 1u);
    EXPECT_NE(annots[0].find("/Subtype/Link"), std::string::npos);
    EXPECT_NE(annots[0].find("/BS<</W 0/S/S>>"), std::string::npos)
        << annots[0];
    EXPECT_EQ(action_objects(pdf)[0],
              "<</Type/Action\n/S/URI\n/URI(http://x.org/{a})\n>>\n");
}

TEST(Links, Errors)
{
    struct Case {
        client_fn body;
        // The expected error number, or 0 where any error will do.
        int err;
    };
    // Missing required text, empty or null, gives 1100 and an unknown keyword gives 1110. The
    // numeric cases, a negative width, a colour above 1 and an infinite coordinate, only have to
    // fail.
    static const Case cases[] = {
        {[](PDF *p) { PDF_add_weblink(p, 0, 0, 1, 1, ""); }, 1100},
        {[](PDF *p) { PDF_add_launchlink(p, 0, 0, 1, 1, NULL); }, 1100},
        {[](PDF *p) { PDF_add_pdflink(p, 0, 0, 1, 1, "", 1, ""); }, 1100},
        {[](PDF *p) { PDF_set_border_style(p, "wavy", 1); }, 1110},
        {[](PDF *p) { PDF_set_border_style(p, "solid", -1); }, 0},
        {[](PDF *p) { PDF_set_border_color(p, 1.5, 0, 0); }, 0},
        {[](PDF *p) { PDF_add_note(p, 0, 0, 1, 1, "c", "t", "star", 0); },
         1110},
        {[](PDF *p) {
             PDF_attach_file(p, 0, 0, 1, 1, "x", "", "", "", "pin");
         },
         1110},
        {[](PDF *p) { PDF_add_weblink(p, 0, 0, HUGE_VAL, 1, "u"); }, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        SCOPED_TRACE(i);
        int err = 0;
        client_doc(cases[i].body, &err);
        if (cases[i].err != 0) {
            EXPECT_EQ(err, cases[i].err);
        } else {
            EXPECT_NE(err, 0);
        }
    }

    /* outside a page */
    PDF *p = PDF_new();
    int err = client_call(p, [](PDF *q) {
        PDF_begin_document(q, "", 0, "");
        // The document is open but no page has begun, so the call is refused for its place in the
        // order of calls and not for its arguments.
        PDF_add_weblink(q, 0, 0, 1, 1, "u");
    });
    EXPECT_EQ(err, 2100);
    PDF_delete(p);
}

/* ---- memory that runs out ------------------------------------------------ */

namespace {

// Both strings are filled by the test before the body runs, so the body itself needs nothing but
// c_str().
std::string g_attach;
std::string g_attach_opts;

/* actions of several types, annotations with texts, custom entries,
 * points, a pop-up, an attached file and the older functions; a plain
 * function without objects of its own, since an error jumps out of it */
void interactive_document(PDF *p)
{
    PDF_begin_document(p, "", 0, "compatibility=1.7");
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_create_action(p, "URI", "url {http://a.org/\xE4}");
    PDF_create_action(p, "GoToR", "filename {x.pdf} destination {page 2}");
    PDF_create_action(p, "Hide", "namelist {a b c}");
    // The handles 0, 1 and 2 are the three actions created just above, in that order; moving or
    // adding a PDF_create_action call changes what they mean.
    PDF_create_annotation(p, 0, 0, 10, 10, "Link",
                          "action {activate {0 1 2}} name {l}");
    // The pop-up is named here before it exists. The annotation with that name follows on the same
    // page, so the reference is resolved later.
    PDF_create_annotation(p, 0, 0, 10, 10, "Text",
                          "contents {c} popup {pop} custom {{key K type "
                          "string value v}}");
    PDF_create_annotation(p, 0, 0, 10, 10, "Popup", "name {pop}");
    PDF_create_annotation(p, 0, 0, 10, 10, "Ink",
                          "contents {i} polylinelist {{1 2 3 4} {5 6 7 8}}");
    PDF_create_annotation(p, 0, 0, 10, 10, "FileAttachment",
                          g_attach_opts.c_str());
    PDF_set_parameter(p, "launchlink:parameters", "-p");
    PDF_add_launchlink(p, 0, 0, 10, 10, "tool");
    PDF_add_weblink(p, 0, 0, 10, 10, "http://b.org/}");
    PDF_add_note(p, 0, 0, 10, 10, "n", "t", "help", 1);
    // Action 0, already used by the link, serves the page's open event as well.
    PDF_end_page_ext(p, "action {open 0}");
    PDF_end_document(p, "");
}

} // namespace

TEST(Links, EveryAllocationOfTheInteractiveLayerMayFail)
{
    TempDir dir("allocannots");
    g_attach = dir.file("a.txt");
    {
        std::ofstream f(g_attach, std::ios::binary);
        f << "attached\n";
    }
    g_attach_opts = "contents {f} filename {" + g_attach + "}";
    fheap_every_request_may_fail(interactive_document, 50);
}
