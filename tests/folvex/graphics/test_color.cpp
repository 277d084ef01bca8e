/* Colour: the exact operators of an uncompressed content stream, the
 * save-level mirror that keeps repeated colours out (but not out of a
 * Type 3 glyph), device, pattern and indexed colour spaces with their
 * objects and "/C%d" resource entries, colours given in option lists, and
 * the errors that leave stream and colour state untouched.  The workers are
 * driven on a drawing state that the test sets up itself. */

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "failing_heap.h"
#include "p_color.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "pc_core.h"
#include "pc_output.h"
#include "pdf_tools.h"
#include "temp_files.h"

namespace {

// Adds to the drawing fixture what the colour tests share. The tests act on the fixture's p and on
// the page state ppt, and run() gives back the stream text that a set of steps wrote, so most of
// them compare whole strings: a missing or superfluous operator fails as well as a wrong one.
class Color : public DrawingFixture {
protected:

    /* an Indexed space over DeviceRGB as an image reader adds it */
    int add_indexed(int entries)
    {
        // Three bytes an entry because the base is RGB. The values wrap at 256, so byte 37 is 259
        // - 256 = 3. IndexedSpacesAndPalettes works out the same formula again, so the two have to
        // change together.
        std::vector<pdc_byte> pal((size_t) entries * 3);
        for (size_t i = 0; i < pal.size(); i++)
            pal[i] = (pdc_byte) (i * 7);
        pdf_colorspace cs = {};
        cs.type = Indexed;
        cs.val.indexed.base = DeviceRGB;
        cs.val.indexed.palette_size = entries;
        // The bytes belong to a local vector that is gone on return, while the palette may be
        // written much later. The tests that write it then expect the same bytes, so they count on
        // the list not pointing at this memory any more.
        cs.val.indexed.colormap = (pdf_colormap *) pal.data();
        // Without a palette object number the space can't be matched with a listed one, so each
        // call gets a new slot, even for the same bytes.
        cs.val.indexed.colormap_id = PDC_BAD_ID;
        return pdf_add_colorspace(p, &cs, pdc_false);
    }

    // A reference to the live record of the current save level. Whoever needs the state as it was
    // before a call has to copy it.
    pdf_cstate &level() { return ppt->cstate[ppt->sl]; }
};

void setcolor(PDF *p, const char *fs, const char *cs, double c1 = 0,
              double c2 = 0, double c3 = 0, double c4 = 0)
{
    pdf__setcolor(p, fs, cs, c1, c2, c3, c4);
}

/* ---- operator text ----------------------------------------------------- */

struct OpCase {
    const char *name;
    // Read as decimal digits, not as a number: 12 makes P0 with painttype 1 and then P1 with
    // painttype 2, and 0 makes no pattern at all.
    int patterns;       /* painttypes of patterns made first: 1, 2, 12, 21 */
    Steps steps;
    const char *expected;
};

const std::vector<OpCase> &op_cases()
{
    // The expected names depend on the three device spaces holding slots 0 to 2: the first pattern
    // space of a row is therefore C3 and the second C4. Pattern names count separately, from P0.
    static const std::vector<OpCase> cases = {
        {"fresh level already holds gray 0", 0,
         [](PDF *p) { setcolor(p, "fill", "gray", 0); }, ""},
        {"gray fill", 0, [](PDF *p) { setcolor(p, "fill", "gray", 0.5); },
         "0.5 g\n"},
        {"rgb written once", 0,
         [](PDF *p) {
             setcolor(p, "fill", "rgb", 1, 0, 0);
             setcolor(p, "fill", "rgb", 1, 0, 0);
         },
         "1 0 0 rg\n"},
        {"cmyk stroke", 0,
         [](PDF *p) { setcolor(p, "stroke", "cmyk", 0, 0.5, 1, 0.25); },
         "0 0.5 1 0.25 K\n"},
        {"both: stroke before fill", 0,
         [](PDF *p) { setcolor(p, "both", "gray", 0.25); },
         "0.25 G\n0.25 g\n"},
        {"fillstroke, keywords in any case", 0,
         [](PDF *p) { setcolor(p, "FillStroke", "RGB", 0, 1, 0); },
         "0 1 0 RG\n0 1 0 rg\n"},
        {"fill and stroke are mirrored separately", 0,
         [](PDF *p) {
             // Each half is set on its own, after which "both" finds the two mirrors equal to the
             // new colour and adds nothing.
             setcolor(p, "fill", "gray", 0.5);
             setcolor(p, "stroke", "gray", 0.5);
             setcolor(p, "both", "gray", 0.5);
         },
         "0.5 g\n0.5 G\n"},
        {"only the changed half of both is written", 0,
         [](PDF *p) {
             setcolor(p, "stroke", "gray", 1);
             setcolor(p, "both", "gray", 1);
         },
         "1 G\n1 g\n"},
        {"same numbers in another space are a change", 0,
         [](PDF *p) {
             // Gray 0 is what a fresh level holds, so this call is silent. The next one has only
             // zeros too, but the mirror compares the space along with the numbers, and so the
             // cmyk operator appears.
             setcolor(p, "fill", "gray", 0);
             setcolor(p, "fill", "cmyk", 0, 0, 0, 0);
         },
         "0 0 0 0 k\n"},
        {"none changes nothing", 0,
         [](PDF *p) { setcolor(p, "both", "none", 0.3, 0.3, 0.3, 0.3); }, ""},
        {"component just above 1 accepted", 0,
         [](PDF *p) { setcolor(p, "fill", "gray", 1.00001); }, "1 g\n"},
        {"coloured pattern fill", 1,
         [](PDF *p) { setcolor(p, "fill", "pattern", 0); },
         "/Pattern cs/P0 scn\n"},
        {"coloured pattern both", 1,
         [](PDF *p) { setcolor(p, "both", "pattern", 0); },
         "/Pattern CS/P0 SCN\n/Pattern cs/P0 scn\n"},
        {"uncoloured pattern over red fill", 12,
         [](PDF *p) {
             // An uncoloured pattern takes its colour from the one in force. Red makes the base
             // DeviceRGB, the new space lands in slot 3, and the operands are the three red
             // components followed by the pattern name.
             setcolor(p, "fill", "rgb", 1, 0, 0);
             setcolor(p, "fill", "pattern", 1);
         },
         "1 0 0 rg\n/C3 cs 1 0 0/P1 scn\n"},
        {"uncoloured pattern over the initial stroke", 2,
         [](PDF *p) { setcolor(p, "stroke", "pattern", 0); },
         "/C3 CS 0/P0 SCN\n"},
        {"uncoloured pattern both over different bases", 2,
         [](PDF *p) {
             // Fill is now cmyk while stroke still has its initial gray, so a single call needs
             // two pattern spaces. Stroke goes first and gets C3 over gray with one operand, then
             // fill gets C4 over cmyk with four.
             setcolor(p, "fill", "cmyk", 0, 0, 0, 1);
             setcolor(p, "both", "pattern", 0);
         },
         "0 0 0 1 k\n/C3 CS 0/P0 SCN\n/C4 cs 0 0 0 1/P0 scn\n"},
        {"colour after a pattern is written again", 1,
         [](PDF *p) {
             // The pattern replaces gray 0.5 in the mirror. If the mirror kept the old gray, the
             // third call would be dropped and the pattern would stay in force.
             setcolor(p, "fill", "gray", 0.5);
             setcolor(p, "fill", "pattern", 0);
             setcolor(p, "fill", "gray", 0.5);
         },
         "0.5 g\n/Pattern cs/P0 scn\n0.5 g\n"},
        {"pattern colour written once", 1,
         [](PDF *p) {
             // Repeating is harmless only for a coloured pattern. With painttype 2 the same pair
             // of calls ends in error 2350, as a row of err_cases shows.
             setcolor(p, "fill", "pattern", 0);
             setcolor(p, "fill", "pattern", 0);
         },
         "/Pattern cs/P0 scn\n"},
        {"default colour reset", 0,
         [](PDF *p) {
             // Yellow in both halves makes sure that a reset has something to change. The two
             // reset calls together yield a single pair of operators.
             setcolor(p, "both", "rgb", 1, 1, 0);
             pdf_set_default_color(p, pdc_false);
             pdf_set_default_color(p, pdc_true);
         },
         "1 1 0 RG\n1 1 0 rg\n0 G\n0 g\n"},
    };
    return cases;
}

TEST_F(Color, OperatorText)
{
    for (const OpCase &c : op_cases()) {
        SCOPED_TRACE(c.name);
        // Every row needs a document without patterns, spaces or colours of the row before. The
        // first TearDown matches the SetUp that the framework has already run, and the last SetUp
        // is left for the framework's own TearDown, so the pairs stay balanced.
        TearDown();
        SetUp();
        /* patterns with the painttypes of the digits, in order */
        std::string digits = c.patterns ? std::to_string(c.patterns) : "";
        for (char d : digits)
            add_pattern(d - '0');
        EXPECT_EQ(run(c.steps), c.expected);
    }
}

TEST_F(Color, SaveLevelsMirrorTheColour)
{
    std::string out = run([&](PDF *p) {
        setcolor(p, "fill", "rgb", 1, 0, 0);
        // The colours are saved while sl still names the outer level, and only then does sl move
        // on. Blue is written twice in the result: once inside, where it replaces the inherited
        // red, and once outside, where the mirror has kept red all along.
        pdf_save_cstate(p);
        ppt->sl++;
        setcolor(p, "fill", "rgb", 1, 0, 0);    /* inherited: nothing */
        setcolor(p, "fill", "rgb", 0, 0, 1);
        ppt->sl--;
        pdf_restore_cstate(p);
        setcolor(p, "fill", "rgb", 1, 0, 0);    /* level 0 still red */
        setcolor(p, "fill", "rgb", 0, 0, 1);
    });
    EXPECT_EQ(out, "1 0 0 rg\n0 0 1 rg\n0 0 1 rg\n");
}

TEST_F(Color, SaveAndRestoreOfTheGraphicsState)
{
    std::string out = run([](PDF *p) {
        setcolor(p, "stroke", "gray", 0.5);
        // The same rule through the calls that also write q and Q. Inside, 0.5 is inherited and
        // skipped. After Q the viewer is back at 0.5 and so is the mirror, so 0.5 is skipped again
        // but 1 has to be repeated.
        pdf__save(p);
        setcolor(p, "stroke", "gray", 0.5);
        setcolor(p, "stroke", "gray", 1);
        pdf__restore(p);
        setcolor(p, "stroke", "gray", 0.5);
        setcolor(p, "stroke", "gray", 1);
    });
    EXPECT_EQ(out, "0.5 G\nq\n1 G\nQ\n1 G\n");
}

TEST_F(Color, GlyphDescriptionAlwaysGetsTheOperator)
{
    // A Type 3 glyph is painted with whatever colour is in force where the text is shown, so the
    // mirror can't tell what a repeated colour would change. Even gray 0, which a fresh level
    // already holds, is therefore written, and red appears twice.
    p->state_stack[0] = pdf_state_glyph;
    std::string out = run([](PDF *p) {
        setcolor(p, "fill", "gray", 0);
        setcolor(p, "fill", "rgb", 1, 0, 0);
        setcolor(p, "fill", "rgb", 1, 0, 0);
    });
    EXPECT_EQ(out, "0 g\n1 0 0 rg\n1 0 0 rg\n");
}

TEST_F(Color, DocumentScopeStoresWithoutWriting)
{
    // Outside a content stream there is nowhere to put an operator, so only the level's record
    // changes. Once the scope is a page, the same green counts as already set and is not written.
    p->state_stack[0] = pdf_state_document;
    EXPECT_EQ(run([](PDF *p) { setcolor(p, "fill", "rgb", 0, 1, 0); }), "");
    EXPECT_EQ(level().fill.cs, DeviceRGB);
    EXPECT_EQ(level().fill.val.rgb.g, 1.0);
    p->state_stack[0] = pdf_state_page;
    EXPECT_EQ(run([](PDF *p) { setcolor(p, "fill", "rgb", 0, 1, 0); }), "");
}

TEST_F(Color, GetCstateAndInitOfAnotherLevel)
{
    ASSERT_EQ(run([](PDF *p) {
        setcolor(p, "fill", "gray", 0.5);
        setcolor(p, "stroke", "rgb", 0, 0, 1);
    }), "0.5 g\n0 0 1 RG\n");
    EXPECT_EQ(pdf_get_cstate(p, pdf_fill)->val.gray, 0.5);
    EXPECT_EQ(pdf_get_cstate(p, pdf_stroke)->cs, DeviceRGB);
    pdf_init_cstate(p);     /* the block is kept, the level reset */
    EXPECT_EQ(pdf_get_cstate(p, pdf_fill)->cs, DeviceGray);
    EXPECT_EQ(pdf_get_cstate(p, pdf_stroke)->val.gray, 0.0);
}

/* ---- errors: nothing written, colour state unchanged --------------------- */

struct ErrCase {
    const char *name;
    int patterns;
    // A pdf_state value kept as int and cast back when the row is run. For the pattern scope, the
    // pattern made last stands for the one being defined.
    int scope;
    Steps prep;         /* run first, output dropped; may be empty */
    Steps steps;
    int errnum;
    const char *message;    /* NULL: not checked */
};

// At namespace scope so that the lambdas of the tables can use it without a capture.
const double nan_value = std::numeric_limits<double>::quiet_NaN();

const std::vector<ErrCase> &err_cases()
{
    // Together with op_cases the rows fix the tolerance at the upper end: 1.00001 passes and is
    // written as 1, while 1.0001 is refused. The handles 1e300 and NaN have no int value, and
    // converting them would be undefined, so these rows ask for the ordinary bad-handle error.
    static const std::vector<ErrCase> cases = {
        {"missing fstype", 0, pdf_state_page, nullptr,
         [](PDF *p) { pdf__setcolor(p, NULL, "gray", 0, 0, 0, 0); }, 1100,
         "Parameter 'fstype' is empty"},
        {"empty colorspace", 0, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "fill", ""); }, 1100,
         "Parameter 'colorspace' is empty"},
        {"bad fstype", 0, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "fil", "gray"); }, 1110,
         "String parameter 'fstype' has bad value 'fil'"},
        {"bad colorspace", 0, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "fill", "hsv"); }, 1110,
         "String parameter 'colorspace' has bad value 'hsv'"},
        {"component too large", 0, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "fill", "gray", 1.0001); }, 1109, NULL},
        {"third rgb component negative", 0, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "fill", "rgb", 1, 1, -0.5); }, 1107, NULL},
        {"cmyk component not a number", 0, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "stroke", "cmyk", 0, 0, 0, nan_value); },
         1111,
         "Floating point parameter 'c4' has bad value (not a number)"},
        {"spot", 0, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "fill", "spot", 0, 1); }, 2014,
         "Spot colors not supported in Folvex Vosk"},
        {"spotname", 0, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "fill", "spotname", 0, 1); }, 2014, NULL},
        {"lab", 0, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "fill", "lab", 0, 0, 0); }, 2015,
         "ICC based or Lab colors not supported in Folvex Vosk"},
        {"iccbasedrgb", 0, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "fill", "iccbasedrgb", 0, 0, 0); }, 2015,
         NULL},
        {"pattern handle past the list", 1, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "fill", "pattern", 1); }, 1118,
         "Handle parameter or option of type 'pattern' has bad value 1"},
        {"negative pattern handle", 1, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "fill", "pattern", -1); }, 1118, NULL},
        {"huge pattern handle", 1, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "fill", "pattern", 1e300); }, 1118, NULL},
        {"NaN pattern handle", 1, pdf_state_page, nullptr,
         [](PDF *p) { setcolor(p, "fill", "pattern", nan_value); }, 1118,
         NULL},
        {"colour inside an uncoloured pattern", 2, pdf_state_pattern, nullptr,
         [](PDF *p) { setcolor(p, "fill", "gray", 0.5); }, 2352,
         "Color specification not allowed while defining a pattern with "
         "painttype 2"},
        {"pattern inside its own definition", 11, pdf_state_pattern, nullptr,
         [](PDF *p) { setcolor(p, "fill", "pattern", 1); }, 2210,
         "Can't use a pattern within its own definition"},
        {"uncoloured pattern twice in a row", 2, pdf_state_page,
         [](PDF *p) { setcolor(p, "fill", "pattern", 0); },
         [](PDF *p) { setcolor(p, "fill", "pattern", 0); },
         2350,
         "Pattern with painttype 2 can not be colorized with another "
         "pattern"},
        {"uncoloured over coloured pattern", 12, pdf_state_page,
         [](PDF *p) { setcolor(p, "stroke", "pattern", 0); },
         [](PDF *p) { setcolor(p, "stroke", "pattern", 1); },
         2350, NULL},
    };
    return cases;
}

TEST_F(Color, ErrorsWriteNothing)
{
    for (const ErrCase &c : err_cases()) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string digits = c.patterns ? std::to_string(c.patterns) : "";
        for (char d : digits)
            add_pattern(d - '0');
        p->state_stack[0] = (pdf_state) c.scope;
        if (c.prep) {
            // The preparation has to succeed, otherwise the row would provoke its error from
            // another state than the one it describes.
            ASSERT_EQ(raised([&] { c.prep(p); }), 0) << errmsg();
        }
        (void) output();
        // A copy, because level() hands out the record that the failing call could change. The
        // output of the preparation has been dropped just before, so whatever output() returns
        // later comes from the failing call alone.
        pdf_cstate before = level();
        EXPECT_EQ(raised([&] { c.steps(p); }), c.errnum);
        if (c.message != NULL) {
            EXPECT_EQ(errmsg(), c.message);
        }
        EXPECT_EQ(output(), "");
        EXPECT_EQ(level().fill.cs, before.fill.cs);
        EXPECT_EQ(level().stroke.cs, before.stroke.cs);
    }
}

TEST_F(Color, PatternHandlesCountFromOneWhenAsked)
{
    add_pattern(1);
    add_pattern(1);
    // With this flag the client's handles start at 1: handle 2 means index 1 and gives P1. Handle
    // 3 is past the two patterns, and the message quotes the 3 that the client passed, not the
    // index 2. Handle 0 would be index -1 and is refused too.
    p->pdc->hastobepos = pdc_true;
    EXPECT_EQ(run([](PDF *p) { setcolor(p, "fill", "pattern", 2); }),
              "/Pattern cs/P1 scn\n");
    EXPECT_EQ(raised([&] { setcolor(p, "fill", "pattern", 3); }), 1118);
    EXPECT_EQ(errmsg(),
              "Handle parameter or option of type 'pattern' has bad value 3");
    EXPECT_EQ(raised([&] { setcolor(p, "fill", "pattern", 0); }), 1118);
}

/* ---- colour-space list and resources ------------------------------------- */

TEST_F(Color, DeviceSpacesFromTheStart)
{
    // Other tests rest on this order. They use DeviceRGB and its companions directly as base slots
    // of indexed and pattern spaces, and they expect the first added space in slot 3. The check is
    // fatal because the loop below indexes the list.
    ASSERT_EQ(p->colorspaces_number, 3);
    EXPECT_EQ(p->colorspaces_capacity, 16);
    const pdf_colorspacetype types[3] = {DeviceGray, DeviceRGB, DeviceCMYK};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(p->colorspaces[i].type, types[i]);
        // A device space is written by its name alone and so needs no object of its own.
        EXPECT_EQ(p->colorspaces[i].obj_id, PDC_BAD_ID);
        EXPECT_FALSE(p->colorspaces[i].used_on_current_page);
    }
    EXPECT_EQ(p->pattern_capacity, 4);
    EXPECT_EQ(p->pattern_number, 0);
}

TEST_F(Color, DeviceColoursGetNoResources)
{
    run([](PDF *p) {
        setcolor(p, "fill", "rgb", 1, 0, 0);
        setcolor(p, "stroke", "cmyk", 1, 0, 0, 0);
    });
    // Device colours use operators such as rg and K that name no resource, so the page has nothing
    // to list.
    EXPECT_EQ(run([](PDF *p) { pdf_write_page_colorspaces(p); }), "");
}

TEST_F(Color, OnePatternSpaceListedOnce)
{
    add_pattern(2);
    std::string ops = run([](PDF *p) {
        // Red and later green lie under the same pattern. The operands follow the current colour,
        // but the space depends only on the base being DeviceRGB, so C3 serves both times and the
        // list grows by one.
        setcolor(p, "fill", "rgb", 1, 0, 0);
        setcolor(p, "fill", "pattern", 0);
        setcolor(p, "fill", "rgb", 0, 1, 0);
        setcolor(p, "fill", "pattern", 0);
    });
    EXPECT_EQ(ops, "1 0 0 rg\n/C3 cs 1 0 0/P0 scn\n0 1 0 rg\n"
                   "/C3 cs 0 1 0/P0 scn\n");
    ASSERT_EQ(p->colorspaces_number, 4);
    pdc_id id = p->colorspaces[3].obj_id;
    ASSERT_NE(id, PDC_BAD_ID);
    EXPECT_TRUE(p->pattern[0].used_on_current_page);

    // The resource name carries the slot and the reference carries the object number; the two
    // numbers are unrelated.
    EXPECT_EQ(run([](PDF *p) { pdf_write_page_colorspaces(p); }),
              "/ColorSpace<</C3 " + std::to_string(id) + " 0 R\n>>\n");
    /* the flags are cleared by writing */
    EXPECT_EQ(run([](PDF *p) { pdf_write_page_colorspaces(p); }), "");
    EXPECT_EQ(run([](PDF *p) { pdf_write_page_pattern(p); }),
              "/Pattern<</P0 " + std::to_string(p->pattern[0].obj_id) +
                  " 0 R\n>>\n");
    EXPECT_EQ(run([](PDF *p) { pdf_write_page_pattern(p); }), "");
}

TEST_F(Color, ColouredPatternAddsNoObject)
{
    add_pattern(1);
    run([](PDF *p) { setcolor(p, "fill", "pattern", 0); });
    // A coloured pattern needs no base, so its space is just the name /Pattern. It takes a slot in
    // the list, but without an object it isn't entered in the page resources.
    ASSERT_EQ(p->colorspaces_number, 4);
    EXPECT_EQ(p->colorspaces[3].type, PatternCS);
    EXPECT_EQ(p->colorspaces[3].obj_id, PDC_BAD_ID);
    EXPECT_EQ(run([](PDF *p) { pdf_write_page_colorspaces(p); }), "");
    EXPECT_EQ(run([](PDF *p) { pdf_write_colorspace(p, 3, pdc_false); }),
              "/Pattern");
}

TEST_F(Color, SuspendAndResumeMoveTheFlags)
{
    add_pattern(2);
    run([](PDF *p) {
        setcolor(p, "stroke", "pattern", 0);
        setcolor(p, "fill", "pattern", 0);
    });
    ASSERT_EQ(p->colorspaces_number, 4);    /* both over DeviceGray */
    pdf_reslist cs_rl, pat_rl;
    pdf_init_reslist(&cs_rl);
    pdf_init_reslist(&pat_rl);
    // The slots in use on the page are collected into the lists, and their flags are cleared in
    // the same step. This is why the two resource writers below have nothing to write until the
    // slots are marked again.
    pdf_get_page_colorspaces(p, &cs_rl);
    pdf_get_page_patterns(p, &pat_rl);
    ASSERT_EQ(cs_rl.length, 1);
    EXPECT_EQ(cs_rl.list[0], 3);
    ASSERT_EQ(pat_rl.length, 1);
    EXPECT_EQ(pat_rl.list[0], 0);
    EXPECT_EQ(run([](PDF *p) {
        pdf_write_page_colorspaces(p);
        pdf_write_page_pattern(p);
    }), "");

    // Resuming works from the saved slot numbers. Marking sets the flags again, and the resource
    // entries come out just as they would have without the interruption.
    pdf_mark_page_colorspace(p, cs_rl.list[0]);
    pdf_mark_page_pattern(p, pat_rl.list[0]);
    std::string id = std::to_string(p->colorspaces[3].obj_id);
    EXPECT_EQ(run([](PDF *p) { pdf_write_page_colorspaces(p); }),
              "/ColorSpace<</C3 " + id + " 0 R\n>>\n");
    EXPECT_TRUE(run([](PDF *p) { pdf_write_page_pattern(p); }).find("/P0")
                != std::string::npos);
    // The records live on the stack, but their arrays were allocated through pdc, so the caller
    // has to free them.
    pdc_free(p->pdc, cs_rl.list);
    pdc_free(p->pdc, pat_rl.list);
}

TEST_F(Color, ResourceListGrows)
{
    pdf_reslist rl;
    pdf_init_reslist(&rl);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(pdf_add_reslist(p, &rl, 100 + i), 100 + i);
    EXPECT_EQ(rl.length, 40);
    EXPECT_EQ(rl.capacity, 64);     /* 16, 32, 64 */
    // The contents are compared after the last growth, so that an entry lost while the array was
    // enlarged would show.
    for (int i = 0; i < 40; i++)
        ASSERT_EQ(rl.list[i], 100 + i);
    pdc_free(p->pdc, rl.list);
}

TEST_F(Color, IndexedSpacesAndPalettes)
{
    int a = add_indexed(256);
    int b = add_indexed(256);       /* same palette, still its own space */
    ASSERT_EQ(a, 3);
    ASSERT_EQ(b, 4);
    // A reference into the list array. It holds only as long as no space is added, since growing
    // the list may move the array.
    pdf_colorspace &cs = p->colorspaces[a];
    EXPECT_NE(cs.obj_id, PDC_BAD_ID);
    EXPECT_NE(cs.val.indexed.colormap_id, PDC_BAD_ID);
    EXPECT_EQ(pdf_color_components(p, a), 1);

    // The definition gives the highest index, 256 - 1 = 255, and not the number of entries. With
    // pdc_true this definition is written, with pdc_false only a reference to the object of the
    // space.
    std::string map = std::to_string(cs.val.indexed.colormap_id);
    EXPECT_EQ(run([&](PDF *p) { pdf_write_colorspace(p, a, pdc_true); }),
              "[/Indexed/DeviceRGB 255 " + map + " 0 R]");
    EXPECT_EQ(run([&](PDF *p) { pdf_write_colorspace(p, a, pdc_false); }),
              " " + std::to_string(cs.obj_id) + " 0 R");

    /* the palette stream: dictionary, the 768 bytes, its length object */
    std::string stream = run([&](PDF *p) { pdf_write_colormap(p, a); });
    // The text is compared only up to the length entry, as the length follows in an object of its
    // own whose number isn't known here.
    std::string head = map + " 0 obj\n<</Length ";
    ASSERT_EQ(stream.compare(0, head.size(), head), 0) << stream;
    size_t data = stream.find(">>\nstream\n");
    ASSERT_NE(data, std::string::npos);
    // Skips the ten characters of the marker just found: two brackets, a line feed, "stream" and
    // another line feed. The data begins right behind them.
    data += 10;
    ASSERT_GE(stream.size(), data + 768);
    for (int i = 0; i < 768; i++)
        ASSERT_EQ((pdc_byte) stream[data + i], (pdc_byte) (i * 7)) << i;
    EXPECT_NE(stream.find("768"), std::string::npos);
    // After writing, the space no longer holds the palette bytes, so the done flag is what makes a
    // second request write nothing.
    EXPECT_TRUE(cs.val.indexed.colormap_done);
    EXPECT_EQ(cs.val.indexed.colormap, nullptr);
    /* written once, whoever asks first */
    EXPECT_EQ(run([&](PDF *p) { pdf_write_colormap(p, a); }), "");
}

TEST_F(Color, ListGrowsPastItsCapacity)
{
    // Three device spaces and 20 more make 23. The list starts with room for 16, so the one in
    // slot 16 forces the single doubling to 32.
    for (int i = 0; i < 20; i++)
        ASSERT_EQ(add_indexed(2), 3 + i);
    EXPECT_EQ(p->colorspaces_number, 23);
    EXPECT_EQ(p->colorspaces_capacity, 32);
    EXPECT_EQ(p->colorspaces[22].val.indexed.palette_size, 2);
    /* device spaces are still found, not added */
    pdf_colorspace rgb = {};
    rgb.type = DeviceRGB;
    EXPECT_EQ(pdf_add_colorspace(p, &rgb, pdc_true), 1);
    EXPECT_EQ(p->colorspaces_number, 23);
}

/* ---- finding an equal space ------------------------------------------------ */

/* One add in a sequence: a space, and the slot it must get.  Slots from
 * NEW(0) on are the ones the sequence adds, in order; a base or a palette
 * object may name one of them. */
#define NEW(k) (1000 + (k))

// The cases of the test share one document, so the real number of a new slot is known only when
// the case runs. NEW(k) lies far above the device slots and the -1 marker, which lets slot_of tell
// relative slots from real ones.
struct SpaceAdd {
    pdf_colorspacetype type;
    int base;           /* a slot, or -1 (an uncoloured pattern: none) */
    int entries;        /* palette entries, of Indexed */
    int seed;           /* palette bytes: seed, seed + 1, ... */
    int same_map_as;    /* a slot whose palette object it names, or -1 */
    // The first row with a given NEW(k) adds the slot, and any later row with the same value must
    // find it again.
    int expect;
};

struct ReuseCase {
    const char *name;
    std::vector<SpaceAdd> adds;
};

// What makes indexed spaces equal is the palette object together with base and size, never the
// bytes. The row with seed 77 shows it: its bytes differ from those of NEW(0), but it names that
// palette object and so gets NEW(0).
const ReuseCase reuse_cases[] = {
    {"device spaces are the first three",
     {{DeviceGray, 0, 0, 0, -1, 0}, {DeviceRGB, 0, 0, 0, -1, 1},
      {DeviceCMYK, 0, 0, 0, -1, 2}, {DeviceRGB, 0, 0, 0, -1, 1}}},
    {"equal palettes are spaces of their own",
     {{Indexed, DeviceRGB, 4, 9, -1, NEW(0)},
      {Indexed, DeviceRGB, 4, 9, -1, NEW(1)},
      {Indexed, DeviceRGB, 4, 9, -1, NEW(2)}}},
    {"different palettes, sizes and bases",
     {{Indexed, DeviceRGB, 4, 9, -1, NEW(0)},
      {Indexed, DeviceRGB, 4, 10, -1, NEW(1)},
      {Indexed, DeviceRGB, 5, 9, -1, NEW(2)},
      {Indexed, DeviceGray, 4, 9, -1, NEW(3)},
      {Indexed, DeviceCMYK, 4, 9, -1, NEW(4)}}},
    {"a space naming a listed palette object is that space",
     {{Indexed, DeviceRGB, 4, 9, -1, NEW(0)},
      {Indexed, DeviceRGB, 4, 9, -1, NEW(1)},
      {Indexed, DeviceRGB, 4, 9, NEW(1), NEW(1)},
      {Indexed, DeviceRGB, 4, 77, NEW(0), NEW(0)},
      /* the same object over another base or size is not */
      {Indexed, DeviceGray, 4, 9, NEW(0), NEW(2)},
      {Indexed, DeviceRGB, 3, 9, NEW(0), NEW(3)}}},
    {"pattern spaces are equal by their base",
     {{PatternCS, -1, 0, 0, -1, NEW(0)},
      {PatternCS, DeviceRGB, 0, 0, -1, NEW(1)},
      {PatternCS, -1, 0, 0, -1, NEW(0)},
      {PatternCS, DeviceGray, 0, 0, -1, NEW(2)},
      {PatternCS, DeviceRGB, 0, 0, -1, NEW(1)},
      {Indexed, DeviceRGB, 2, 0, -1, NEW(3)},
      {PatternCS, NEW(3), 0, 0, -1, NEW(4)},
      {PatternCS, NEW(3), 0, 0, -1, NEW(4)}}},
};

TEST_F(Color, EqualSpacesReusedOthersAdded)
{
    for (const ReuseCase &c : reuse_cases) {
        SCOPED_TRACE(c.name);
        // Nothing is reset between the cases. The first case adds no space but 40 fillers, so the
        // second starts at 3 + 40 = 43 and its NEW(1) is slot 44. Only one case may use pattern
        // spaces: a second would find those of the first instead of adding its own.
        const int first = p->colorspaces_number;
        auto slot_of = [&](int v) { return v >= NEW(0) ? first + v - NEW(0)
                                                       : v; };
        int added = 0;
        for (size_t i = 0; i < c.adds.size(); i++) {
            const SpaceAdd &a = c.adds[i];
            // Four bytes an entry are enough for the widest base, cmyk; gray and RGB palettes use
            // only the front part.
            std::vector<pdc_byte> pal((size_t) a.entries * 4);
            for (size_t k = 0; k < pal.size(); k++)
                pal[k] = (pdc_byte) (a.seed + k);
            pdf_colorspace cs = {};
            cs.type = a.type;
            if (a.type == Indexed) {
                cs.val.indexed.base = a.base;
                cs.val.indexed.palette_size = a.entries;
                cs.val.indexed.colormap = (pdf_colormap *) pal.data();
                // The number is looked up in the list at this point, so a row can name only the
                // palette of a space that an earlier row has added.
                cs.val.indexed.colormap_id =
                    a.same_map_as == -1
                        ? PDC_BAD_ID
                        : p->colorspaces[slot_of(a.same_map_as)]
                              .val.indexed.colormap_id;
            } else if (a.type == PatternCS) {
                cs.val.pattern.base = a.base == -1 ? -1 : slot_of(a.base);
            }
            int got = -1;
            ASSERT_EQ(raised([&] { got = pdf_add_colorspace(p, &cs,
                                                            pdc_false); }),
                      0) << errmsg();
            EXPECT_EQ(got, slot_of(a.expect)) << "add " << i;
            // Counts a slot only when it is the next new one. In the case with palette objects the
            // expected slots 0, 1, 1, 0, 2, 3 give the counts 1, 2, 2, 2, 3, 4.
            if (a.expect >= NEW(0) && a.expect - NEW(0) == added)
                added++;
            EXPECT_EQ(p->colorspaces_number, first + added) << "add " << i;
        }
        /* every space of the case is found again after the list has grown
         * (and its index been rebuilt) */
        for (int k = 0; k < 40; k++)
            add_indexed(1);
        for (int slot = first; slot < first + added; slot++) {
            // The copy carries the palette object number along, so an indexed space leads back to
            // its own slot even where others have equal bytes.
            pdf_colorspace again = p->colorspaces[slot];
            EXPECT_EQ(pdf_add_colorspace(p, &again, pdc_false), slot);
        }
    }
}

/* A palette image on every page adds a space each time: finding out that
 * none is equal costs about one comparison, not one per listed space. */
TEST_F(Color, ManyPaletteSpacesCostLinearTime)
{
    const int n = 100000;
    // The test counts comparisons instead of measuring time, so the result doesn't depend on the
    // machine. Comparing each new space with all listed ones would take about n * n / 2, or five
    // thousand million, against the 200000 allowed below.
    p->colorspaces_compared = 0;
    for (int i = 0; i < n; i++) {
        // The three low bytes of i make each palette different: i = 300 gives 44, 1, 0.
        pdc_byte pal[3] = {(pdc_byte) i, (pdc_byte) (i >> 8),
                           (pdc_byte) (i >> 16)};
        pdf_colorspace cs = {};
        cs.type = Indexed;
        cs.val.indexed.base = DeviceRGB;
        cs.val.indexed.palette_size = 1;
        cs.val.indexed.colormap = (pdf_colormap *) pal;
        cs.val.indexed.colormap_id = PDC_BAD_ID;
        ASSERT_EQ(pdf_add_colorspace(p, &cs, pdc_false), 3 + i);
    }
    EXPECT_EQ(p->colorspaces_number, 3 + n);
    EXPECT_LE(p->colorspaces_compared, 2L * n);

    /* the spaces of the start are still found, and new patterns added */
    pdf_colorspace rgb = {};
    rgb.type = DeviceCMYK;
    EXPECT_EQ(pdf_add_colorspace(p, &rgb, pdc_false), 2);
    pdf_colorspace pat = {};
    pat.type = PatternCS;
    // The base is the indexed space in slot 50003. The first add takes the next free slot, 100003,
    // and the second has to find it there.
    pat.val.pattern.base = 3 + n / 2;
    EXPECT_EQ(pdf_add_colorspace(p, &pat, pdc_false), 3 + n);
    EXPECT_EQ(pdf_add_colorspace(p, &pat, pdc_false), 3 + n);
    // Slot 33336, from the middle of the list. It is found by the palette object number in the
    // copy.
    pdf_colorspace mid = p->colorspaces[3 + n / 3];
    EXPECT_EQ(pdf_add_colorspace(p, &mid, pdc_false), 3 + n / 3);
    EXPECT_EQ(p->colorspaces_number, 4 + n);
}

/* 24 palette images, one a page: the list and its index grow past their
 * first capacity while the document is written */
std::string palette_pages_file;

// The heap tests call this with the PDF object as its only argument, so the file name has to come
// from a variable outside.
void palette_pages(PDF *p)
{
    static const unsigned char gif[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
        0xFF, 0xFF, 0xFF, 0, 0, 0,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};
    PDF_begin_document(p, palette_pages_file.c_str(), 0, "");
    PDF_create_pvf(p, "px.gif", 0, gif, sizeof gif, "");
    for (int i = 0; i < 24; i++) {
        // The image is loaded anew in each round, so each round adds an indexed space. With the
        // device spaces that makes 27, more than the first capacity of 16.
        int im = PDF_load_image(p, "gif", "px.gif", 0, "");
        if (im == -1)       /* the reader failed: the client gives up */
            return;
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_fit_image(p, im, 10, 10, "scale 20");
        PDF_end_page_ext(p, "");
        PDF_close_image(p, im);
    }
    PDF_end_document(p, "");
}

TEST(ColorDocument, PaletteImagePerPageEveryAllocationMayFail)
{
    palette_pages_file = temp_name("color", "palettes.pdf");
    fheap_every_request_may_fail(palette_pages, 200);

    // After the rounds with failing requests the file may be incomplete. It is written once more,
    // and this run has to succeed before the file is examined.
    ASSERT_EQ(fheap_run(0, palette_pages), 0);
    check_pdf(palette_pages_file);
    std::string list;
    ASSERT_EQ(run("pdfimages -list '" + palette_pages_file + "'", &list), 0);
    int indexed = 0;
    // Each image with a palette has " index " in its line of the listing. Moving on by one
    // character after a match keeps the search from finding the same place again.
    for (size_t at = 0; (at = list.find(" index ", at)) != std::string::npos;
         at++)
        indexed++;
    EXPECT_EQ(indexed, 24) << list;
    std::remove(palette_pages_file.c_str());
}

TEST_F(Color, DocumentObjects)
{
    add_pattern(2);
    run([](PDF *p) {
        setcolor(p, "fill", "rgb", 1, 0, 0);
        setcolor(p, "fill", "pattern", 0);
    });
    // Slot 3 holds the pattern space over RGB, so this one follows in slot 4. Its single entry
    // makes the highest index 0.
    int idx = add_indexed(1);
    pdc_id pat = p->colorspaces[3].obj_id;
    pdc_id ind = p->colorspaces[idx].obj_id;
    pdc_id map = p->colorspaces[idx].val.indexed.colormap_id;
    std::string out = run([](PDF *p) { pdf_write_doc_colorspaces(p); });
    // Objects come in slot order, and the palette follows the space that uses it. The device
    // spaces produce nothing. The comparison stops at the palette's length entry.
    std::string expected_start =
        std::to_string(pat) + " 0 obj\n[/Pattern/DeviceRGB]\n\nendobj\n" +
        std::to_string(ind) + " 0 obj\n[/Indexed/DeviceRGB 0 " +
        std::to_string(map) + " 0 R]\nendobj\n" + std::to_string(map) +
        " 0 obj\n<</Length ";
    EXPECT_EQ(out.compare(0, expected_start.size(), expected_start), 0)
        << out;
}

TEST_F(Color, ComponentsAndBadSlots)
{
    add_pattern(2);
    run([](PDF *p) {
        setcolor(p, "fill", "cmyk", 0, 0, 0, 1);
        setcolor(p, "fill", "pattern", 0);
    });
    // A pattern space counts the components of its base, here cmyk, which gives 4. An indexed
    // space has one component whatever its base, as IndexedSpacesAndPalettes checks.
    const int expected[4] = {1, 3, 4, 4};   /* gray, rgb, cmyk, pattern */
    for (int slot = 0; slot < 4; slot++)
        EXPECT_EQ(pdf_color_components(p, slot), expected[slot]) << slot;

    // Slot 9 is past the four in the list, so there is no type to report and the message says so.
    EXPECT_EQ(raised([&] { pdf_write_colorspace(p, 9, pdc_true); }), 2904);
    EXPECT_EQ(errmsg(), "Unknown color space (function pdf_write_colorspace, "
                        "index 9, type (unknown))");
    pdf_colorspace lab = {};
    lab.type = Lab;
    // An unsupported type has to be refused before the list changes, which is why the number of
    // spaces is checked afterwards.
    EXPECT_EQ(raised([&] { pdf_add_colorspace(p, &lab, pdc_false); }), 2904);
    EXPECT_EQ(p->colorspaces_number, 4);
}

TEST_F(Color, FunctionDictionaries)
{
    pdf_color g0 = {}, g1 = {}, r0 = {}, r1 = {}, k0 = {}, k1 = {};
    // Gray from 0 to 1 is what a Type 2 function assumes when /C0 and /C1 are absent, so both are
    // left out. The last argument is the exponent /N.
    g0.cs = g1.cs = DeviceGray;
    g1.val.gray = 1;
    EXPECT_EQ(run([&](PDF *p) { pdf_write_function_dict(p, &g0, &g1, 1); }),
              "<</FunctionType 2\n/Domain[0 1]\n/N 1\n/Range[0 1]\n>>");
    g0.val.gray = 0.25;
    g1.val.gray = 0.75;
    EXPECT_EQ(run([&](PDF *p) { pdf_write_function_dict(p, &g0, &g1, 2); }),
              "<</FunctionType 2\n/Domain[0 1]\n/N 2\n/Range[0 1]\n"
              "/C0[0.25]\n/C1[0.75]>>");
    // The defaults of /C0 and /C1 have one component, so for RGB both arrays are written in full,
    // even where a colour is all zeros. /Range holds one pair for each component.
    r0.cs = r1.cs = DeviceRGB;
    r1.val.rgb.r = 1;
    EXPECT_EQ(run([&](PDF *p) { pdf_write_function_dict(p, &r0, &r1, 1); }),
              "<</FunctionType 2\n/Domain[0 1]\n/N 1\n/Range[0 1 0 1 0 1]\n"
              "/C0[0 0 0]\n/C1[1 0 0]>>");
    k0.cs = k1.cs = DeviceCMYK;
    k1.val.cmyk.k = 0.5;
    EXPECT_EQ(run([&](PDF *p) { pdf_write_function_dict(p, &k0, &k1, 1); }),
              "<</FunctionType 2\n/Domain[0 1]\n/N 1\n"
              "/Range[0 1 0 1 0 1 0 1]\n/C0[0 0 0 0]\n/C1[0 0 0 0.5]>>");
}

/* ---- colours in option lists -------------------------------------------- */

struct OptCase {
    std::vector<std::string> values;
    int maxtype;
    // Zero means that the values must parse. Only then are type and v compared; in the error rows
    // they are just filler.
    int errnum;
    const char *message;
    int type;
    double v[4];
};

TEST_F(Color, ParseColorOptions)
{
    // The limits in the messages include the keyword: rgb needs 4 values, the word and three
    // numbers, and gray takes 2. A gray value is copied to all four places, while rgb leaves the
    // fourth at 0. With color_cmyk as the highest type, "pattern" counts as an unknown keyword.
    const std::vector<OptCase> cases = {
        {{"gray", "0.5"}, color_max, 0, NULL, color_gray,
         {0.5, 0.5, 0.5, 0.5}},
        {{"RGB", "1", "0.5", "0"}, color_max, 0, NULL, color_rgb,
         {1, 0.5, 0, 0}},
        {{"cmyk", "0", "0.1", "0.2", "0.3"}, color_max, 0, NULL, color_cmyk,
         {0, 0.1, 0.2, 0.3}},
        {{"pattern", "2"}, color_max, 0, NULL, color_pattern, {2, 0, 0, 0}},
        {{"none"}, color_max, 0, NULL, color_none, {0, 0, 0, 0}},
        {{"rgb", "1", "0"}, color_max, 1402,
         "Option 'fillcolor' has too few values (< 4)", 0, {}},
        {{"gray", "0", "1"}, color_max, 1404,
         "Option 'fillcolor' has too many values (> 2)", 0, {}},
        {{"hsv", "1"}, color_max, 1414,
         "Option 'fillcolor' has bad keyword 'hsv'", 0, {}},
        {{"pattern", "1"}, color_cmyk, 1414,
         "Option 'fillcolor' has bad keyword 'pattern'", 0, {}},
        {{"spot", "1", "2"}, color_max, 2014, NULL, 0, {}},
        {{"gray", "dark"}, color_max, 1412,
         "Option 'fillcolor' has bad number value 'dark'", 0, {}},
        {{"pattern", "1.5"}, color_max, 1412, NULL, 0, {}},
        {{"gray", "2"}, color_max, 1412, NULL, 0, {}},
    };
    for (const OptCase &c : cases) {
        SCOPED_TRACE(c.values[0] + " " + std::to_string(c.values.size()));
        // The parser takes an array of plain char pointers. They point into the strings of the
        // table, which outlive the call.
        std::vector<char *> argv;
        for (const std::string &s : c.values)
            argv.push_back(const_cast<char *>(s.c_str()));
        pdf_coloropt co;
        pdf_init_coloropt(p, &co);
        // Old text in the name shows whether parsing clears it: after a pattern colour it has to
        // be empty.
        std::strcpy(co.name, "left over");
        int err = raised([&] {
            pdf_parse_coloropt(p, "fillcolor", argv.data(),
                               (int) argv.size(), c.maxtype, &co);
        });
        ASSERT_EQ(err, c.errnum) << errmsg();
        if (c.message != NULL) {
            EXPECT_EQ(errmsg(), c.message);
        }
        if (err != 0)
            continue;
        EXPECT_EQ(co.type, c.type);
        for (int i = 0; i < 4; i++)
            EXPECT_DOUBLE_EQ(co.value[i], c.v[i]) << i;
        if (c.type == color_pattern) {
            EXPECT_STREQ(co.name, "");
        }
    }

    /* no values: the option record stays as it was */
    pdf_coloropt co;
    // A fresh record is gray. The call below has no values to parse, so the type must still be
    // gray afterwards.
    pdf_init_coloropt(p, &co);
    EXPECT_EQ(raised([&] {
        pdf_parse_coloropt(p, "strokecolor", NULL, 0, color_max, &co);
    }), 0);
    EXPECT_EQ(co.type, color_gray);
}

TEST_F(Color, SetColorOptions)
{
    pdf_coloropt co;
    pdf_init_coloropt(p, &co);
    co.type = color_rgb;
    // Only the first component is set; the zeros in the output for green and blue come from the
    // initialised record.
    co.value[0] = 1;
    EXPECT_EQ(run([&](PDF *p) { pdf_set_coloropt(p, pdf_stroke, &co); }),
              "1 0 0 RG\n");
    co.type = color_none;
    EXPECT_EQ(run([&](PDF *p) { pdf_set_coloropt(p, pdf_stroke, &co); }), "");
    // The type is refused when the colour is set, with the same error 2014 that the spot keywords
    // give in setcolor.
    co.type = color_spotname;
    EXPECT_EQ(raised([&] { pdf_set_coloropt(p, pdf_fill, &co); }), 2014);
}

} // namespace
