/* Extended graphics states and tiling patterns: the exact objects and
 * operators they write, their resource entries and their errors. */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "folvex.h"
#include "p_color.h"
#include "p_extgstate.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "p_page.h"
#include "p_pattern.h"
#include "p_document.h"
#include "pc_core.h"
#include "pc_output.h"

namespace {

// Adds the extended graphics state list to the drawing fixture. The list is set up after the base
// has prepared p and cleaned up before the base takes p down, so both steps work on a live p.
class GstateTest : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        // An assertion that fails here is fatal: gtest then skips the test body, so no test runs
        // on a list that was not set up.
        ASSERT_EQ(raised([&] { pdf_init_extgstates(p); }), 0);
    }
    void TearDown() override
    {
        (void) raised([&] { pdf_cleanup_extgstates(p); });
        DrawingFixture::TearDown();
    }

    /* creates a state and returns the body of its document object */
    std::string object_of(const char *optlist)
    {
        // Stays -1 when creation raises an error; the early return below then keeps it from being
        // used as an array index.
        int h = -1;
        int err = raised([&] { h = pdf__create_gstate(p, optlist); });
        EXPECT_EQ(err, 0) << optlist << ": " << errmsg();
        if (err != 0)
            return "";
        (void) output();
        pdc_id id = p->extgstates[h].obj_id;
        // The writer takes its array and count from p. Pointing p at slot h with a count of 1
        // makes it write that single state, although a test may have created several before it.
        int n = p->extgstates_number;
        /* write only the new state */
        pdf_extgstateresource *saved = p->extgstates;
        p->extgstates = &saved[h];
        p->extgstates_number = 1;
        std::string out = run([&](PDF *) { pdf_write_doc_extgstates(p); });
        // The array pointer has to go back before anything else touches the list. While swapped it
        // points into the middle of the allocation when h is above 0, which can be neither freed
        // nor grown.
        p->extgstates = saved;
        p->extgstates_number = n;
        // Checks that the object carries the id stored in its slot, then cuts that header off, so
        // the tables of expected text need not know object numbers.
        std::string head = std::to_string(id) + " 0 obj\n";
        EXPECT_EQ(out.compare(0, head.size(), head), 0) << out;
        return out.substr(head.size());
    }
};

TEST_F(GstateTest, DocumentObjectHoldsOnlyTheKeysGiven)
{
    // The order of keys comes from the writer, not from the option list: the last row gives
    // textknockout first, yet /TK is written last. In the same way {Screen Multiply} comes out as
    // /Multiply/Screen. Overprint for stroking alone also writes /op false, because PDF applies
    // /OP to filling as well when /op is absent. Auto is accepted but leaves no key.
    struct Case {
        const char *optlist;
        const char *keys;   /* between the type line and ">>" */
    } cases[] = {
        {"linewidth 2", "/LW 2\n"},
        {"renderingintent Auto", ""},
        {"renderingintent Perceptual", "/RI/Perceptual\n"},
        {"overprintstroke true", "/OP true\n/op false\n"},
        {"overprintstroke false", "/OP false\n"},
        {"overprintstroke true overprintfill true", "/OP true\n/op true\n"},
        {"blendmode {Screen Multiply}", "/BM[/Multiply/Screen]\n"},
        {"blendmode Multiply opacitystroke 0.5", "/BM/Multiply/CA 0.5\n"},
        {"opacityfill 50%", "/ca 0.5\n"},
        {"linecap round linejoin bevel", "/LC 1\n/LJ 2\n"},
        {"textknockout false alphaisshape true strokeadjust true "
         "smoothness 0.25 flatness 3 overprintmode 1 miterlimit 4 "
         "linewidth 0.5 opacityfill 1 opacitystroke 0",
         "/LW 0.5\n/ML 4\n/SA true\n/OPM 1\n/FL 3\n/SM 0.25\n/ca 1\n"
         "/CA 0\n/AIS true\n/TK false\n"},
    };
    for (const Case &c : cases) {
        // The type line and the closing lines are the same for each row. With an empty keys string
        // the dictionary holds just its type.
        std::string want = std::string("<</Type/ExtGState\n") + c.keys +
                           ">>\nendobj\n";
        EXPECT_EQ(object_of(c.optlist), want) << c.optlist;
    }
}

TEST_F(GstateTest, OptionErrors)
{
    // The rows share one fixture, so slots taken by earlier rows stay counted. The last two rows
    // lower the compatibility to 13, as opacity and blend modes came with PDF 1.4; the same
    // opacity option is accepted by the tests that run at a higher level.
    struct Case {
        const char *optlist;
        int compatibility;
        int errnum;
    } cases[] = {
        {"", 17, 1100},
        {NULL, 17, 1100},
        {"nosuchoption 1", 17, 1400},
        {"linecap 3", 17, 1418},
        {"linewidth 0", 17, 1416},
        {"opacityfill 1.5", 17, 1418},
        {"blendmode Brighter", 17, 1414},
        {"opacityfill 0.5", 13, 1432},
        {"blendmode Normal", 13, 1432},
    };
    for (const Case &c : cases) {
        p->compatibility = c.compatibility;
        EXPECT_EQ(raised([&] { (void) pdf__create_gstate(p, c.optlist); }),
                  c.errnum)
            << (c.optlist ? c.optlist : "(null)");
    }
    /* an empty list is refused before a slot is taken; a bad option after */
    EXPECT_EQ(p->extgstates_number, 7);
    // Put back before writing, since the last two rows left it at 13.
    p->compatibility = 17;
    (void) output();
    // The slots taken by refused lists are still written as objects. The value of the refused
    // "linecap 3" must not have reached its slot, so no /LC may appear.
    std::string objs = run([&](PDF *) { pdf_write_doc_extgstates(p); });
    EXPECT_EQ(objs.find("/LC"), std::string::npos);
}

TEST_F(GstateTest, HandlesCountUpAndTheListGrows)
{
    // Handles are slot indexes in order of creation, starting at 0.
    for (int i = 0; i < 5; i++) {
        int h = -1;
        ASSERT_EQ(raised([&] { h = pdf__create_gstate(p, "linewidth 1"); }),
                  0);
        EXPECT_EQ(h, i);
    }
    // Five states end with room for 8. This pins the growth step, so changing the initial size or
    // the way the list is enlarged shows up here.
    EXPECT_EQ(p->extgstates_capacity, 8);
    // Slot 0 was filled before the list grew and slot 4 after it; both must still hold their own
    // object id.
    EXPECT_NE(p->extgstates[0].obj_id, p->extgstates[4].obj_id);
}

TEST_F(GstateTest, ApplyWritesGsAndListsTheStateOnce)
{
    int h0 = -1, h1 = -1;
    // Two states are created so that the one applied is not the first. The name /GS1 then shows
    // that the number in a resource name is the handle, and that the unapplied /GS0 stays out of
    // the page's list.
    ASSERT_EQ(raised([&] {
        h0 = pdf__create_gstate(p, "overprintmode 1");
        h1 = pdf__create_gstate(p, "strokeadjust true");
    }), 0);
    (void) output();

    // Applying the same state again is not optimised away: two calls write two operators. The
    // resource list depends on a flag per state, so the repeat adds no second entry.
    EXPECT_EQ(run([&](PDF *) {
        pdf__set_gstate(p, h1);
        pdf__set_gstate(p, h1);
    }), "/GS1 gs\n/GS1 gs\n");
    std::string want = "/ExtGState<</GS1 " +
                       std::to_string(p->extgstates[h1].obj_id) +
                       " 0 R\n>>\n";
    EXPECT_EQ(run([&](PDF *) { pdf_write_page_extgstates(p); }), want);
    /* the flags are cleared by writing the entry */
    EXPECT_EQ(run([&](PDF *) { pdf_write_page_extgstates(p); }), "");
    (void) h0;

    // With two states the valid handles are 0 and 1. The calls try the first value past the end
    // and the first one below the start; both must fail before an operator is written.
    EXPECT_EQ(raised([&] { pdf__set_gstate(p, 2); }), 1118);
    EXPECT_EQ(raised([&] { pdf__set_gstate(p, -1); }), 1118);
    EXPECT_EQ(output(), "");
}

TEST_F(GstateTest, ApplyUpdatesTheMirroredLineSettings)
{
    int h = -1;
    ASSERT_EQ(raised([&] {
        h = pdf__create_gstate(p, "linewidth 2 linecap 1 linejoin 2 "
                                  "miterlimit 5 flatness 3");
    }), 0);
    (void) output();
    /* the state now holds these values: setting them again is redundant,
     * going back to the defaults must be written */
    EXPECT_EQ(run([&](PDF *) {
        // Applying the state must also copy its values into the library's record of the current
        // settings. The setters compare against that record and stay silent when nothing changes,
        // so the five calls after this one add no text.
        pdf__set_gstate(p, h);
        pdf__setlinewidth(p, 2);
        pdf__setlinecap(p, 1);
        pdf__setlinejoin(p, 2);
        pdf__setmiterlimit(p, 5);
        pdf__setflat(p, 3);
    }), "/GS0 gs\n");
    // If the record had kept the old defaults, these calls would look redundant and be dropped,
    // and the page would go on drawing with the values from /GS0.
    EXPECT_EQ(run([&](PDF *) {
        pdf__setlinewidth(p, 1);
        pdf__setlinecap(p, 0);
        pdf__setlinejoin(p, 0);
        pdf__setmiterlimit(p, 10);
        pdf__setflat(p, 1);
    }), "1 w\n0 J\n0 j\n10 M\n1 i\n");
}

TEST_F(GstateTest, SuspendMovesFlagsToTheListAndResumeRestoresThem)
{
    // State 1 is left unused on purpose, so the collected list must skip a gap and hold 0 and 2.
    ASSERT_EQ(raised([&] {
        for (int i = 0; i < 3; i++)
            (void) pdf__create_gstate(p, "overprintmode 0");
        pdf__set_gstate(p, 0);
        pdf__set_gstate(p, 2);
    }), 0);
    pdf_reslist rl;
    pdf_init_reslist(&rl);
    // Collecting has two effects: the handles of the flagged states go into rl in ascending order,
    // and their flags are cleared. Content that interrupts the page can then gather its own
    // resources from a clean start.
    ASSERT_EQ(raised([&] { pdf_get_page_extgstates(p, &rl); }), 0);
    ASSERT_EQ(rl.length, 2);
    EXPECT_EQ(rl.list[0], 0);
    EXPECT_EQ(rl.list[1], 2);
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(p->extgstates[i].used_on_current_page);
    // Marking from the saved list is the way back: the handle kept in rl sets the flag again,
    // without writing an operator.
    pdf_mark_page_extgstate(p, rl.list[1]);
    EXPECT_TRUE(p->extgstates[2].used_on_current_page);
    // The list's memory comes from the library's allocator and belongs to the caller once filled,
    // so it is released with pdc_free.
    pdc_free(p->pdc, rl.list);

    (void) output();
    // Asking for the id is not a plain lookup. It also marks state 1 as used, which the next line
    // shows, since the flag was found clear above.
    EXPECT_EQ(pdf_get_gstate_id(p, 1), p->extgstates[1].obj_id);
    EXPECT_TRUE(p->extgstates[1].used_on_current_page);
}

/* ---- patterns ---------------------------------------------------------------- */

/* an uncompressed document in memory with an open page */
class PatternTest : public OutputFixture {
protected:
    void SetUp() override
    {
        // The base fixture's SetUp is not called; this class makes its own p through pdf__new and
        // deletes it in TearDown. Compression is switched off before the page opens, so that
        // content can be compared as text.
        p = pdf__new(NULL, NULL, NULL, NULL, NULL);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(raised([&] {
            pdf__begin_document(p, "", 0, "");
            pdc_set_compresslevel(p->out, 0);
            pdf__begin_page_ext(p, 100, 100, "");
        }), 0) << errmsg();
        (void) output();
    }
    void TearDown() override { pdf__delete(p); }

    /* runs body and returns what it wrote; fails on an error */
    std::string run(const std::function<void()> &body)
    {
        // The base class method hands its body a PDF pointer that these tests do not need. The
        // qualified name is required because this overload hides the base one.
        return OutputFixture::run([&](PDF *) { body(); });
    }

    int begin(double w, double h, double xs, double ys, int pt)
    {
        // A failed begin returns -1, which matches no expected handle, so callers that compare the
        // result stop there.
        int handle = -1;
        int err = raised([&] {
            handle = pdf__begin_pattern(p, w, h, xs, ys, pt);
        });
        EXPECT_EQ(err, 0) << errmsg();
        return handle;
    }

    /* the procedure-set line that leads every resource dictionary */
    std::string procset()
    {
        return "/ProcSet " + std::to_string(p->procset_id) + " 0 R\n";
    }

    /* the text written by begin */
    std::string dict(int handle, double w, double h, double xs, double ys,
                     int pt, const char *filter = "")
    {
        // res_id and length_id describe the stream that is open now. Call this while the pattern
        // is still open; after its end the ids may no longer be the pattern's.
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "%ld 0 obj\n<</PatternType 1\n/PaintType %d\n"
                      "/TilingType 1\n/BBox[0 0 %g %g]\n/XStep %g\n"
                      "/YStep %g\n/Resources %ld 0 R\n/Length %ld 0 R\n"
                      "%s>>\nstream\n",
                      p->pattern[handle].obj_id, pt, w, h, xs, ys, p->res_id,
                      p->length_id, filter);
        return buf;
    }
};

TEST_F(PatternTest, BeginSuspendsThePageAndWritesTheDictionary)
{
    // Gives the page some content before the pattern interrupts it.
    std::string before = run([&] { pdf__rect(p, 1, 1, 2, 2); pdf__fill(p); });
    int h = begin(10, 20, 12, -8.5, 2);
    ASSERT_EQ(h, 0);
    std::string out = output();
    std::string d = dict(0, 10, 20, 12, -8.5, 2);
    // Needed before the subtraction below: if the output were shorter than the dictionary, the
    // unsigned difference would wrap round.
    ASSERT_GE(out.size(), d.size());
    /* the page's content stream is closed first */
    EXPECT_EQ(out.substr(out.size() - d.size()), d);
    EXPECT_NE(out.find("endstream"), std::string::npos);
    EXPECT_EQ(PDF_GET_STATE(p), pdf_state_pattern);
    EXPECT_EQ(p->pattern[0].painttype, 2);
}

TEST_F(PatternTest, EndWritesLengthBareResourcesAndResumesThePage)
{
    ASSERT_EQ(begin(10, 10, 10, 10, 1), 0);
    // Read before the pattern ends, because pdf__end_pattern goes back to the page within the body
    // below.
    pdc_id res = p->res_id, len = p->length_id;
    (void) output();
    std::string body = run([&] {
        pdf__rect(p, 0, 0, 5, 5);
        pdf__fill(p);
        pdf__end_pattern(p);
    });
    // These are 13 bytes: 11 for the rectangle line and 2 for the fill. The length object must say
    // 13, so the newline put before "endstream" is not counted.
    std::string content = "0 0 5 5 re\nf\n";
    std::string want = content + "\nendstream\nendobj\n" +
                       std::to_string(len) + " 0 obj\n" +
                       std::to_string(content.size()) + "\nendobj\n" +
                       std::to_string(res) + " 0 obj\n<<" + procset() + ">>\nendobj\n";
    // Just the start is compared, as resuming the page may write more after the resource object.
    EXPECT_EQ(body.substr(0, want.size()), want);
    EXPECT_EQ(PDF_GET_STATE(p), pdf_state_page);
}

// A pattern may start on a page or between pages, so ending it has to restore the scope it was
// begun in rather than a fixed one.
TEST_F(PatternTest, InDocumentScopeEndReturnsToDocumentScope)
{
    ASSERT_EQ(raised([&] { pdf__end_page_ext(p, ""); }), 0) << errmsg();
    ASSERT_EQ(PDF_GET_STATE(p), pdf_state_document);
    ASSERT_EQ(begin(10, 10, 10, 10, 1), 0);
    EXPECT_EQ(raised([&] { pdf__end_pattern(p); }), 0) << errmsg();
    EXPECT_EQ(PDF_GET_STATE(p), pdf_state_document);
}

TEST_F(PatternTest, ResourcesUsedInsideAreListedByThePatternOnly)
{
    int g0 = -1, g1 = -1;
    ASSERT_EQ(raised([&] {
        g0 = pdf__create_gstate(p, "overprintmode 1");
        g1 = pdf__create_gstate(p, "strokeadjust true");
        pdf__set_gstate(p, g0);     /* used by the page */
    }), 0) << errmsg();
    // This first pattern is empty and serves as a resource of the second, which fills with it.
    ASSERT_EQ(begin(4, 4, 4, 4, 1), 0);
    ASSERT_EQ(raised([&] { pdf__end_pattern(p); }), 0) << errmsg();
    ASSERT_EQ(begin(8, 8, 8, 8, 1), 1);
    pdc_id res = p->res_id;
    (void) output();
    std::string body = run([&] {
        pdf_setcolor_internal(p, pdf_fill, color_pattern, 0, 0, 0, 0);
        pdf__set_gstate(p, g1);
        pdf__rect(p, 0, 0, 8, 8);
        pdf__fill(p);
        pdf__end_pattern(p);
    });
    // Position 0 means that the output starts with these operators, with nothing put before them.
    EXPECT_EQ(body.find("/Pattern cs/P0 scn\n/GS1 gs\n"), 0u) << body;
    // The whole object is spelled out, so a leaked entry for /GS0, which the page used before the
    // pattern, would break the match.
    std::string resobj = std::to_string(res) + " 0 obj\n<<" + procset() +
                         "/Pattern<</P0 " +
                         std::to_string(p->pattern[0].obj_id) +
                         " 0 R\n>>\n/ExtGState<</GS1 " +
                         std::to_string(p->extgstates[g1].obj_id) +
                         " 0 R\n>>\n>>\nendobj\n";
    EXPECT_NE(body.find(resobj), std::string::npos) << body;

    /* back on the page: only the page's own state is marked */
    EXPECT_TRUE(p->extgstates[g0].used_on_current_page);
    // The pattern's own marks must be dropped when the page returns; otherwise the page would list
    // resources it never used.
    EXPECT_FALSE(p->extgstates[g1].used_on_current_page);
    EXPECT_FALSE(p->pattern[0].used_on_current_page);
}

TEST_F(PatternTest, ValueErrorsComeBeforeAnyOutput)
{
    // Paint types other than 1 and 2 give 1106, and steps of zero or as near to it as 1e-7 give
    // 1101. Box sides that are not positive give 1107, and a side of 2e18 is too large and gives
    // 1109.
    struct Case {
        double w, h, xs, ys;
        int pt;
        int errnum;
    } cases[] = {
        {10, 10, 10, 10, 3, 1106},
        {10, 10, 10, 10, 0, 1106},
        {10, 10, 0, 10, 1, 1101},
        {10, 10, 10, 1e-7, 1, 1101},
        {0, 10, 10, 10, 1, 1107},
        {10, -1, 10, 10, 1, 1107},
        {10, 2e18, 10, 10, 1, 1109},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(raised([&] {
            (void) pdf__begin_pattern(p, c.w, c.h, c.xs, c.ys, c.pt);
        }), c.errnum) << c.w << " " << c.h << " " << c.xs << " " << c.ys
                      << " " << c.pt;
        // A refusal must leave no trace: no text, no slot taken, and the page still open. The next
        // row relies on this, since the rows share one page.
        EXPECT_EQ(output(), "");
        EXPECT_EQ(p->pattern_number, 0);
        EXPECT_EQ(PDF_GET_STATE(p), pdf_state_page);
    }
}

TEST_F(PatternTest, UnmatchedSaveLevelKeepsThePatternOpen)
{
    ASSERT_EQ(begin(10, 10, 10, 10, 1), 0);
    (void) output();
    EXPECT_EQ(raised([&] {
        pdf__save(p);
        pdf__end_pattern(p);
    }), 2200);
    EXPECT_EQ(PDF_GET_STATE(p), pdf_state_pattern);
    // The "q" comes from the save. The refused end adds nothing, so the stream was not half closed
    // and the restore below can still go into it.
    EXPECT_EQ(output(), "q\n");
    EXPECT_EQ(raised([&] {
        pdf__restore(p);
        pdf__end_pattern(p);
    }), 0) << errmsg();
    EXPECT_EQ(PDF_GET_STATE(p), pdf_state_page);
}

TEST_F(PatternTest, FifthPatternGrowsTheList)
{
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(begin(1, 1, 1, 1, 1), i);
        ASSERT_EQ(raised([&] { pdf__end_pattern(p); }), 0) << errmsg();
    }
    EXPECT_EQ(p->pattern_capacity, 8);
    EXPECT_EQ(p->pattern_number, 5);
}

TEST_F(PatternTest, TopDownAndCompressedDictionary)
{
    // Ending the page first means that begin has no page stream to close, so its output can be
    // compared as a whole instead of by its tail.
    ASSERT_EQ(raised([&] { pdf__end_page_ext(p, ""); }), 0) << errmsg();
    (void) output();
    p->ydirection = -1;
    int h = begin(10, 20, 10, 20, 1);
    // With a top-down system the pattern's content starts with a flip about the cell height: y
    // becomes 20 - y, so 0 maps to 20 and 20 to 0.
    EXPECT_EQ(output(), dict(h, 10, 20, 10, 20, 1) + "1 0 0 -1 0 20 cm\n");
    ASSERT_EQ(raised([&] { pdf__end_pattern(p); }), 0) << errmsg();
    p->ydirection = 1;
    (void) output();

    pdc_set_compresslevel(p->out, 6);
    // With ydirection back at 1 no flip is written, and level 6 adds the filter entry to the
    // dictionary.
    h = begin(10, 20, 10, 20, 1);
    EXPECT_EQ(output(), dict(h, 10, 20, 10, 20, 1, "/Filter/FlateDecode\n"));
    ASSERT_EQ(raised([&] { pdf__end_pattern(p); }), 0) << errmsg();
}

TEST_F(PatternTest, OpacityMarksThePageForATransparencyGroup)
{
    pdf_pages *dp = p->doc_pages;
    ASSERT_EQ(raised([&] {
        pdf__set_gstate(p, pdf__create_gstate(p, "overprintmode 1"));
    }), 0) << errmsg();
    // Overprint mode involves no transparency, so applying it leaves the page unmarked. This also
    // proves that the flag seen below comes from the opacity.
    EXPECT_FALSE(dp->pages[dp->current_page].autotgroup);
    ASSERT_EQ(raised([&] {
        pdf__set_gstate(p, pdf__create_gstate(p, "opacityfill 0.5"));
    }), 0) << errmsg();
    EXPECT_TRUE(dp->pages[dp->current_page].autotgroup);
}

/* ---- a complete document through the interface ------------------------------- */

TEST(PatternDocument, PatternsAndStatesMakeAValidFile)
{
    std::string path = ::testing::TempDir() + "pattern_doc.pdf";
    PDF *p = PDF_new();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(PDF_begin_document(p, path.c_str(), 0, "compatibility 1.4"),
              1) << PDF_get_errmsg(p);
    int gs = PDF_create_gstate(p, "opacityfill 0.5 blendmode Multiply "
                                  "linewidth 3");
    EXPECT_EQ(gs, 0);
    // Never applied, yet its object must be in the file, which is checked near the end.
    int unused = PDF_create_gstate(p, "overprintstroke true");
    EXPECT_EQ(unused, 1);

    int coloured = PDF_begin_pattern(p, 10, 10, 12, 12, 1);
    EXPECT_EQ(coloured, 0);
    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
    PDF_set_gstate(p, gs);
    PDF_rect(p, 0, 0, 8, 8);
    PDF_fill(p);
    PDF_end_pattern(p);

    PDF_begin_page_ext(p, 200, 200, "");
    int uncoloured = PDF_begin_pattern(p, 6, 6, 6, 6, 2);
    EXPECT_EQ(uncoloured, 1);
    PDF_circle(p, 3, 3, 2);
    PDF_fill(p);
    PDF_end_pattern(p);

    PDF_setcolor(p, "fill", "pattern", coloured, 0, 0, 0);
    PDF_rect(p, 10, 10, 80, 80);
    PDF_fill(p);
    // A pattern of paint type 2 has no colour of its own. The blue set here is the current fill
    // colour when the pattern is selected on the next line.
    PDF_setcolor(p, "fill", "rgb", 0, 0, 1, 0);
    PDF_setcolor(p, "fill", "pattern", uncoloured, 0, 0, 0);
    PDF_set_gstate(p, gs);
    PDF_rect(p, 100, 100, 80, 80);
    PDF_fill(p);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_EQ(PDF_get_errnum(p), 0) << PDF_get_errmsg(p);
    PDF_delete(p);

    std::string cmd = "qpdf --check '" + path + "' > /dev/null 2>&1";
    // A status of 0 requires qpdf to be installed and to report neither errors nor warnings.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "qpdf --check failed: " << path;

    std::ifstream in(path, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
    EXPECT_NE(file.find("/ExtGState<</GS0 "), std::string::npos);
    EXPECT_NE(file.find("/Pattern<</P0 "), std::string::npos);
    EXPECT_NE(file.find("/P1 "), std::string::npos);
    EXPECT_NE(file.find("/Type/ExtGState\n/OP true\n/op false\n>>"),
              std::string::npos);
    EXPECT_NE(file.find("/LW 3\n/ca 0.5\n/BM/Multiply>>"),
              std::string::npos);
    std::remove(path.c_str());
}

} /* namespace */

namespace {

TEST(PatternDocument, HandlesCountFromOneUnderHastobepos)
{
    PDF *p = PDF_new();
    ASSERT_NE(p, nullptr);
    PDF_set_parameter(p, "hastobepos", "true");
    ASSERT_EQ(PDF_begin_document(p, "", 0, ""), 1) << PDF_get_errmsg(p);
    // Under this parameter the client sees slot 0 as handle 1, for states and patterns alike.
    EXPECT_EQ(PDF_create_gstate(p, "linewidth 2"), 1);
    EXPECT_EQ(PDF_begin_pattern(p, 5, 5, 5, 5, 1), 1);
    PDF_end_pattern(p);
    PDF_begin_page_ext(p, 50, 50, "");
    PDF_set_gstate(p, 1);       /* the state created first */
    EXPECT_EQ(PDF_get_errnum(p), 0) << PDF_get_errmsg(p);
    // Has to be looked at before the page ends, because writing the page's resource entries clears
    // the flags.
    EXPECT_TRUE(p->extgstates[0].used_on_current_page);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_EQ(PDF_get_errnum(p), 0) << PDF_get_errmsg(p);
    PDF_delete(p);
}

} /* namespace */
