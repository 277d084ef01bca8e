/* The public colour functions: every form of PDF_setcolor and the six
 * deprecated gray and RGB setters through the interface, with the exact
 * uncompressed operators they write, the scope mask that PDF_setcolor
 * computes from the current scope, the trace lines with the deprecation
 * notes, and the refusals (bad scope, spot colours, error state, invalid
 * context) that must leave the stream untouched. */
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pdf_fixture.h"
#include "pdf_tools.h"
#include "temp_files.h"

#include "drawing_fixture.h"
#include "folvex.h"
#include "p_color.h"
#include "p_intern.h"
#include "pc_logging.h"

namespace {



// Gives the tests access to the colours the library has stored, so a case can check the operators
// written and the remembered state separately.
class ColorApi : public DrawingFixture {
protected:

    // Indexes by the current save level on every call, so a reference held across a save or
    // restore would still describe the old level.
    pdf_cstate &level() { return ppt->cstate[ppt->sl]; }
};

/* ---- every form through the interface, exact operators ------------------ */

struct FormCase {
    const char *name;
    // May make several calls in a row. The output is read once after the last of them, so expected
    // holds the joined operators of the whole sequence.
    client_fn calls;
    int error;              /* 0 or the number the client catches */
    const char *expected;   /* the operators written */
};

// Uppercase operators set the stroke colour and lowercase ones the fill colour; when both are set,
// the stroke operator comes first. Gray reads one of the four numbers, rgb three and cmyk all
// four, so the unused ones are passed as 0. Refused rows expect an empty stream.
const FormCase form_cases[] = {
    {"setcolor fill gray",
     [](PDF *p) { PDF_setcolor(p, "fill", "gray", 0.5, 0, 0, 0); }, 0,
     "0.5 g\n"},
    {"setcolor stroke rgb",
     [](PDF *p) { PDF_setcolor(p, "stroke", "rgb", 1, 0.25, 0, 0); }, 0,
     "1 0.25 0 RG\n"},
    {"setcolor fillstroke cmyk: stroke first",
     [](PDF *p) { PDF_setcolor(p, "fillstroke", "cmyk", 0, 0.5, 1, 0.25); },
     0, "0 0.5 1 0.25 K\n0 0.5 1 0.25 k\n"},
    {"setcolor both is fillstroke",
     [](PDF *p) { PDF_setcolor(p, "both", "gray", 0.75, 0, 0, 0); }, 0,
     "0.75 G\n0.75 g\n"},
    {"setcolor repeated colour written once",
     [](PDF *p) {
         // Both calls name the same colour. The second finds it already stored for the level, so a
         // single rg is written.
         PDF_setcolor(p, "fill", "rgb", 0, 1, 0, 0);
         PDF_setcolor(p, "fill", "rgb", 0, 1, 0, 0);
     },
     0, "0 1 0 rg\n"},
    {"setcolor coloured pattern fill",
     [](PDF *p) { PDF_setcolor(p, "fill", "pattern", 0, 0, 0, 0); }, 0,
     "/Pattern cs/P0 scn\n"},
    {"setcolor coloured pattern stroke",
     [](PDF *p) { PDF_setcolor(p, "stroke", "pattern", 0, 0, 0, 0); }, 0,
     "/Pattern CS/P0 SCN\n"},
    {"setcolor none changes nothing",
     [](PDF *p) { PDF_setcolor(p, "fill", "none", 0, 0, 0, 0); }, 0, ""},
    {"setcolor spot refused",
     [](PDF *p) { PDF_setcolor(p, "fill", "spot", 0, 0.5, 0, 0); }, 2014,
     ""},
    {"setcolor spotname refused",
     [](PDF *p) { PDF_setcolor(p, "stroke", "spotname", 0, 0, 0, 0); },
     2014, ""},
    {"setcolor lab refused",
     [](PDF *p) { PDF_setcolor(p, "fill", "lab", 50, 0, 0, 0); }, 2015, ""},
    {"setcolor unknown space",
     [](PDF *p) { PDF_setcolor(p, "fill", "hsv", 0, 0, 0, 0); }, 1110, ""},
    {"setcolor unknown draw mode",
     [](PDF *p) { PDF_setcolor(p, "background", "gray", 0, 0, 0, 0); },
     1110, ""},
    {"setcolor NULL draw mode",
     [](PDF *p) { PDF_setcolor(p, NULL, "gray", 0, 0, 0, 0); }, 1100, ""},
    {"setcolor NULL colour space",
     [](PDF *p) { PDF_setcolor(p, "fill", NULL, 0, 0, 0, 0); }, 1100, ""},
    {"setcolor value above 1",
     [](PDF *p) { PDF_setcolor(p, "fill", "rgb", 0, 2, 0, 0); }, 1109, ""},
    {"setcolor value not a number",
     [](PDF *p) { PDF_setcolor(p, "stroke", "gray", NAN, 0, 0, 0); }, 1111,
     ""},
    {"setcolor pattern handle unknown",
     [](PDF *p) { PDF_setcolor(p, "fill", "pattern", 5, 0, 0, 0); }, 1118,
     ""},
    {"setgray sets both",
     [](PDF *p) { PDF_setgray(p, 0.5); }, 0, "0.5 G\n0.5 g\n"},
    {"setgray_fill", [](PDF *p) { PDF_setgray_fill(p, 0.25); }, 0,
     "0.25 g\n"},
    {"setgray_stroke", [](PDF *p) { PDF_setgray_stroke(p, 1); }, 0,
     "1 G\n"},
    {"setrgbcolor sets both",
     [](PDF *p) { PDF_setrgbcolor(p, 1, 0, 0.5); }, 0,
     "1 0 0.5 RG\n1 0 0.5 rg\n"},
    {"setrgbcolor_fill", [](PDF *p) { PDF_setrgbcolor_fill(p, 0, 0, 1); },
     0, "0 0 1 rg\n"},
    {"setrgbcolor_stroke",
     [](PDF *p) { PDF_setrgbcolor_stroke(p, 0.1, 0.2, 0.3); }, 0,
     "0.1 0.2 0.3 RG\n"},
    {"setgray after equal setcolor writes nothing",
     [](PDF *p) {
         // PDF_setcolor stores 0.5 for stroke and fill, and PDF_setgray compares with that same
         // stored colour. Repeats are therefore dropped across different functions, not just
         // within one.
         PDF_setcolor(p, "both", "gray", 0.5, 0, 0, 0);
         PDF_setgray(p, 0.5);
     },
     0, "0.5 G\n0.5 g\n"},
    {"setrgbcolor value checked",
     [](PDF *p) { PDF_setrgbcolor_fill(p, 0, 0, -0.5); }, 1107, ""},
};

// Runs each row on a newly built fixture, because a colour left by an earlier row would suppress
// an equal one later and an error would block the calls that follow.
TEST_F(ColorApi, EveryFormWritesExactOperators)
{
    for (const FormCase &c : form_cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp before the body, so the first round must tear down
        // first. Ending each rebuild with SetUp leaves a live fixture for the framework's own
        // TearDown.
        TearDown();
        SetUp();
        // With one pattern registered, handle 0 resolves to P0 while handle 5 stays unknown and
        // gives 1118. The read of the output that follows discards whatever the preparation wrote.
        add_pattern(1);
        (void) output();

        // client_call returns 0 when the calls raise nothing, otherwise the number of the
        // exception the client catches.
        EXPECT_EQ(client_call(p, c.calls), c.error) << PDF_get_errmsg(p);
        EXPECT_EQ(output(), c.expected);
        if (c.error == 2014) {
            EXPECT_STREQ(PDF_get_errmsg(p),
                         "Spot colors not supported in Folvex Vosk");
        }
        if (c.error != 0) {
            // The error must be reported under the name of a public function and not of an
            // internal worker, so the first four characters are compared with the public prefix.
            const char *api = PDF_get_apiname(p);
            EXPECT_EQ(std::string(api).compare(0, 4, "PDF_"), 0) << api;
        }
    }
}

/* A failed call leaves the level's colour as it was. */
TEST_F(ColorApi, RefusedColourLeavesTheLevel)
{
    // Gray 0.5 differs from the starting value 0, so the checks at the end can tell a kept colour
    // from a reset one.
    EXPECT_EQ(client_call(p, [](PDF *p) { PDF_setgray_fill(p, 0.5); }), 0);
    EXPECT_EQ(client_call(p, [](PDF *p) {
        PDF_setcolor(p, "fill", "spot", 0, 1, 0, 0);
    }), 2014);
    // A refused colour must not reach the stored state. If it did, a later call with that colour
    // would look like a repeat and its operator would be left out.
    EXPECT_EQ(level().fill.cs, (int) DeviceGray);
    EXPECT_DOUBLE_EQ(level().fill.val.gray, 0.5);
}

// With hastobepos set, the client's handles are one higher than the pattern index: handle 2
// selects index 1 and writes P1, while handle 0 would be index -1 and is refused with 1118.
TEST_F(ColorApi, PatternHandleCountsFromOneUnderHastobepos)
{
    // Two patterns make the offset visible. With indexes 0 and 1 only, handle 2 would be unknown
    // if nothing were subtracted.
    add_pattern(1);
    add_pattern(1);
    p->pdc->hastobepos = pdc_true;
    EXPECT_EQ(client_call(p, [](PDF *p) {
        PDF_setcolor(p, "fill", "pattern", 2, 0, 0, 0);
    }), 0) << PDF_get_errmsg(p);
    EXPECT_EQ(output(), "/Pattern cs/P1 scn\n");
    EXPECT_EQ(client_call(p, [](PDF *p) {
        PDF_setcolor(p, "fill", "pattern", 0, 0, 0, 0);
    }), 1118);
}

/* ---- the scope mask -------------------------------------------------------- */

struct ScopeCase {
    // Written straight into the state stack, so a row gets its scope without opening a real
    // document, template or glyph.
    pdf_state scope;
    client_fn call;
    const char *what;
    int error;              /* 0 or 2100 */
    const char *expected;   /* operators written */
};

// Sets both colours, so an accepted call in a scope with an open stream shows two operators.
void call_setcolor(PDF *p) { PDF_setcolor(p, "both", "gray", 0.5, 0, 0, 0); }
void call_setgray(PDF *p) { PDF_setgray(p, 0.5); }
// Sets the fill colour only, so its accepted row expects a single rg.
void call_setrgb(PDF *p) { PDF_setrgbcolor_fill(p, 1, 0, 0); }

// The two kinds of setter differ in two scopes. PDF_setcolor is accepted in document scope, with
// nothing written, but refused in this glyph; the deprecated setters are refused in document scope
// and accepted in the glyph.
const ScopeCase scope_cases[] = {
    {pdf_state_object, call_setcolor, "setcolor", 2100, ""},
    {pdf_state_document, call_setcolor, "setcolor", 0, ""},
    {pdf_state_page, call_setcolor, "setcolor", 0, "0.5 G\n0.5 g\n"},
    {pdf_state_pattern, call_setcolor, "setcolor", 0, "0.5 G\n0.5 g\n"},
    {pdf_state_template, call_setcolor, "setcolor", 0, "0.5 G\n0.5 g\n"},
    {pdf_state_path, call_setcolor, "setcolor", 2100, ""},
    {pdf_state_font, call_setcolor, "setcolor", 2100, ""},
    /* the glyph of a Type 3 font that is not colorized */
    {pdf_state_glyph, call_setcolor, "setcolor", 2100, ""},
    {pdf_state_glyphmetrics, call_setcolor, "setcolor", 2100, ""},

    {pdf_state_object, call_setgray, "setgray", 2100, ""},
    {pdf_state_document, call_setgray, "setgray", 2100, ""},
    {pdf_state_page, call_setgray, "setgray", 0, "0.5 G\n0.5 g\n"},
    {pdf_state_pattern, call_setgray, "setgray", 0, "0.5 G\n0.5 g\n"},
    {pdf_state_template, call_setgray, "setgray", 0, "0.5 G\n0.5 g\n"},
    {pdf_state_path, call_setgray, "setgray", 2100, ""},
    /* the deprecated setters do not ask the Type 3 font */
    {pdf_state_glyph, call_setgray, "setgray", 0, "0.5 G\n0.5 g\n"},

    {pdf_state_document, call_setrgb, "setrgbcolor_fill", 2100, ""},
    {pdf_state_glyph, call_setrgb, "setrgbcolor_fill", 0, "1 0 0 rg\n"},
};

TEST_F(ColorApi, ScopeMask)
{
    for (const ScopeCase &c : scope_cases) {
        // The keyword labels the failing row and is also spliced into the expected message, for
        // example 'path' in "Function must not be called in 'path' scope".
        const char *scope = pdc_get_keyword((int) c.scope, pdf_scope_keylist);
        SCOPED_TRACE(std::string(c.what) + " in " + scope);
        // A refused row leaves the context in its error state, where later calls do nothing and
        // raise nothing, so the next row needs a new context.
        TearDown();
        SetUp();
        add_pattern(1);
        // Entry 0 is the current scope only while state_sp is 0, as it is straight after SetUp.
        p->state_stack[0] = c.scope;

        EXPECT_EQ(client_call(p, c.call), c.error) << PDF_get_errmsg(p);
        EXPECT_EQ(output(), c.expected);
        if (c.error == 2100) {
            EXPECT_EQ(std::string(PDF_get_errmsg(p)),
                      std::string("Function must not be called in '") +
                          scope + "' scope");
        }
    }
}

/* In document scope no content stream is open: the colour is kept for the
 * level but nothing is written. */
TEST_F(ColorApi, DocumentScopeStoresWithoutWriting)
{
    p->state_stack[0] = pdf_state_document;
    EXPECT_EQ(client_call(p, [](PDF *p) {
        PDF_setcolor(p, "fill", "rgb", 0, 0, 1, 0);
    }), 0) << PDF_get_errmsg(p);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(level().fill.cs, (int) DeviceRGB);
    // Blue is the only component that is 1, so a mix-up in the order of the stored components
    // would show here.
    EXPECT_DOUBLE_EQ(level().fill.val.rgb.b, 1.0);
    // Only the fill was named, so the stroke colour must still be the initial gray.
    EXPECT_EQ(level().stroke.cs, (int) DeviceGray);
}

/* The same in a document begun to memory: the colour goes to the
 * document's own drawing state.  Needs the page bookkeeping to have set
 * that state up at document begin. */
TEST(ColorApiDocument, SetcolorBetweenPages)
{
    PDF *p = PDF_new();
    ASSERT_NE(p, nullptr);
    // Static storage keeps its value across a longjmp, whereas an automatic variable changed after
    // setjmp would be indeterminate.
    static int err;
    // Assigned separately because a static initialiser runs just once, while a test can be
    // repeated within one process.
    err = 0;
    // setjmp returns 0 on the direct pass. An exception in PDF_begin_document jumps back here with
    // another value and takes the else branch.
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        PDF_begin_document(p, "", 0, "");
        pdf_exit_try(p);
    } else {
        // The value -1 marks a jump that pdf_catch does not report as an exception, so the
        // assertion below fails in that case too.
        err = pdf_catch(p) ? PDF_get_errnum(p) : -1;
    }
    ASSERT_EQ(err, 0) << PDF_get_errmsg(p);
    ASSERT_NE(p->curr_ppt, nullptr);    /* the document's drawing state */
    EXPECT_EQ(client_call(p, [](PDF *p) {
        PDF_setcolor(p, "fill", "gray", 0.5, 0, 0, 0);
    }), 0) << PDF_get_errmsg(p);
    // In the same scope the deprecated setter is refused, although PDF_setcolor was accepted just
    // before.
    EXPECT_EQ(client_call(p, [](PDF *p) { PDF_setgray(p, 0.5); }), 2100);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Function must not be called in 'document' scope");
    PDF_delete(p);
}

/* A Type 3 glyph writes every colour, even a repeated one. */
TEST_F(ColorApi, GlyphScopeAlwaysWrites)
{
    p->state_stack[0] = pdf_state_glyph;
    // Gray 0 is already the level's starting colour, so even the first call would be a repeat on a
    // page. In a glyph both calls have to write.
    EXPECT_EQ(client_call(p, [](PDF *p) {
        PDF_setgray_fill(p, 0);
        PDF_setgray_fill(p, 0);
    }), 0) << PDF_get_errmsg(p);
    EXPECT_EQ(output(), "0 g\n0 g\n");
}

/* ---- refusals outside the worker ------------------------------------------------ */

TEST_F(ColorApi, ErrorStateRefusesEveryColourCall)
{
    // PDF_lineto needs an open path, so on a page it raises 2100 and puts the context into its
    // error state.
    EXPECT_EQ(client_call(p, [](PDF *p) { PDF_lineto(p, 1, 1); }), 2100);
    // A result of 0 means here that no second exception was raised, not that the colours were set.
    // The empty output and the unchanged level show that the calls had no effect.
    EXPECT_EQ(client_call(p, [](PDF *p) {
        PDF_setcolor(p, "fill", "gray", 0.5, 0, 0, 0);
        PDF_setgray(p, 0.5);
        PDF_setgray_fill(p, 0.5);
        PDF_setgray_stroke(p, 0.5);
        PDF_setrgbcolor(p, 1, 0, 0);
        PDF_setrgbcolor_fill(p, 1, 0, 0);
        PDF_setrgbcolor_stroke(p, 1, 0, 0);
    }), 0);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(level().fill.cs, (int) DeviceGray);
    EXPECT_DOUBLE_EQ(level().fill.val.gray, 0.0);
}

TEST(ColorApiContext, InvalidContextIsHarmless)
{
    /* a NULL context gets the usual message and nothing else happens */
    PDF_setcolor(NULL, "fill", "gray", 0.5, 0, 0, 0);
    PDF_setgray(NULL, 0.5);
    PDF_setrgbcolor_stroke(NULL, 1, 0, 0);

    /* a block that is no context: its magic number is wrong */
    unsigned long junk[64] = {0};
    // The zeroed words are passed off as a context; the call has to turn back at the magic number.
    PDF *fake = reinterpret_cast<PDF *>(junk);
    PDF_setcolor(fake, "fill", "gray", 0.5, 0, 0, 0);
    PDF_setgray_fill(fake, 0.5);
    // Each word must still be 0, which shows that not even an error flag was stored in the block.
    for (unsigned long w : junk)
        EXPECT_EQ(w, 0ul);
}

/* ---- trace lines ---------------------------------------------------------------- */

class ColorTrace : public ColorApi {
protected:
    // Path of the trace file, set by start_trace and then read and removed by finish_trace.
    std::string log;
    // The context's address as text. The trace prints the context as p_ followed by this address,
    // so the expected call lines are built from it.
    std::string P;

    // Turns on tracing of the API class at the given level. Calls made before this do not appear
    // in the file, so it has to come first in a test.
    void start_trace(int level)
    {
        log = temp_name("colorapi", std::to_string(level).c_str()) + ".log";
        char ptr[64];
        // The text that %p yields depends on the C library, so it is produced at run time instead
        // of being assumed.
        std::snprintf(ptr, sizeof ptr, "%p", (void *) p);
        P = ptr;
        pdc_set_logg_options(p->pdc,
                             ("header=false filename={" + log +
                              "} classes={api=" + std::to_string(level) +
                              "}").c_str());
    }

    // Ends the context and returns the whole trace. The drawing state must be cleaned up before
    // this call, since that work needs a live context.
    std::string finish_trace()
    {
        PDF_delete(p);      /* closes the log */
        // TearDown looks at p to see whether the context still exists, so clearing it prevents a
        // second deletion.
        p = NULL;
        std::string t = slurp(log);
        std::remove(log.c_str());
        return t;
    }

    // After finish_trace only the drawing state is left to free, and the base version would work
    // on a deleted context. A test that stops before finish_trace still takes the ordinary route.
    void TearDown() override
    {
        if (p != NULL)
            DrawingFixture::TearDown();
        else
            delete ppt;
    }
};

// Every call changes at least one stored colour, so each one writes an operator. The expected
// output and the table of call lines both follow this order.
void traced_calls(PDF *p)
{
    PDF_setcolor(p, "fill", "rgb", 1, 0.5, 0, 0);
    PDF_setgray(p, 0.25);
    PDF_setgray_fill(p, 0.75);
    PDF_setgray_stroke(p, 1);
    PDF_setrgbcolor(p, 0, 0, 1);
    PDF_setrgbcolor_fill(p, 0, 1, 0);
    PDF_setrgbcolor_stroke(p, 1, 0, 0);
}

TEST_F(ColorTrace, CallLinesAndDeprecationNotes)
{
    // Level 2 is needed for the deprecation notes; level 1 records the calls without them.
    start_trace(2);
    EXPECT_EQ(client_call(p, traced_calls), 0) << PDF_get_errmsg(p);
    /* the colours were set as well */
    EXPECT_EQ(output(), "1 0.5 0 rg\n0.25 G\n0.25 g\n0.75 g\n1 G\n"
                        "0 0 1 RG\n0 0 1 rg\n0 1 0 rg\n1 0 0 RG\n");
    // These three clean-ups need the context, which finish_trace is about to delete. TearDown will
    // then do no more than delete ppt.
    pdf_cleanup_page_cstate(p, ppt);
    pdf_cleanup_colorspaces(p);
    pdf_cleanup_pattern(p);
    // Detaches the drawing state, which belongs to the fixture, so that PDF_delete no longer finds
    // it and TearDown can delete it afterwards.
    p->curr_ppt = NULL;
    const std::string t = finish_trace();

    // Must keep the order of traced_calls, because the search below only moves forward.
    static const struct {
        const char *fn;
        const char *args;   /* after "p_<ptr>" */
        bool deprecated;
    } lines[] = {
        {"PDF_setcolor", ", \"fill\", \"rgb\", 1, 0.5, 0, 0)\n", false},
        {"PDF_setgray", ", 0.25)\n", true},
        {"PDF_setgray_fill", ", 0.75)\n", true},
        {"PDF_setgray_stroke", ", 1)\n", true},
        {"PDF_setrgbcolor", ", 0, 0, 1)\n", true},
        {"PDF_setrgbcolor_fill", ", 0, 1, 0)\n", true},
        {"PDF_setrgbcolor_stroke", ", 1, 0, 0)\n", true},
    };
    // Moves past each line found, so a call logged out of order is not matched.
    size_t at = 0;
    for (const auto &l : lines) {
        SCOPED_TRACE(l.fn);
        // The opening bracket after the name keeps PDF_setgray from matching the line of
        // PDF_setgray_fill.
        const std::string call = std::string(l.fn) + "(p_" + P + l.args;
        size_t pos = t.find(call, at);
        ASSERT_NE(pos, std::string::npos) << t;
        at = pos + call.size();
        const std::string note = std::string("[Function \"") + l.fn +
                                 "\" is deprecated since Folvex 5]\n";
        if (l.deprecated) {
            // Compared exactly at the end of the call line, so the note must follow its own call
            // with nothing in between.
            EXPECT_EQ(t.compare(at, note.size(), note), 0) << t;
        } else {
            // Searches the whole trace, since an unwanted note could stand anywhere.
            EXPECT_EQ(t.find("[Function \"PDF_setcolor\""),
                      std::string::npos) << t;
        }
    }
}

TEST_F(ColorTrace, NoDeprecationNoteBelowLevelTwo)
{
    start_trace(1);
    EXPECT_EQ(client_call(p, traced_calls), 0) << PDF_get_errmsg(p);
    pdf_cleanup_page_cstate(p, ppt);
    pdf_cleanup_colorspaces(p);
    pdf_cleanup_pattern(p);
    p->curr_ppt = NULL;
    const std::string t = finish_trace();

    // Finding the last call proves that the trace was written. Without this, the search for the
    // missing note would also succeed on an empty file.
    EXPECT_NE(t.find("PDF_setrgbcolor_stroke(p_" + P), std::string::npos)
        << t;
    EXPECT_EQ(t.find("deprecated"), std::string::npos) << t;
}

TEST_F(ColorTrace, RefusedScopeIsTracedAndNoted)
{
    start_trace(1);
    // PDF_setcolor is refused in this scope, as the scope table shows.
    p->state_stack[0] = pdf_state_glyph;
    EXPECT_EQ(client_call(p, [](PDF *p) {
        PDF_setcolor(p, "stroke", "cmyk", 0, 0, 0, 1);
    }), 2100);
    pdf_cleanup_page_cstate(p, ppt);
    pdf_cleanup_colorspaces(p);
    pdf_cleanup_pattern(p);
    p->curr_ppt = NULL;
    const std::string t = finish_trace();

    // The call and its arguments must be traced even though the scope check turns the call away.
    EXPECT_NE(t.find("PDF_setcolor(p_" + P + ", \"stroke\", \"cmyk\", "),
              std::string::npos) << t;
    EXPECT_NE(t.find("[Last exception 2100 in PDF_setcolor]"),
              std::string::npos) << t;
}

} // namespace
