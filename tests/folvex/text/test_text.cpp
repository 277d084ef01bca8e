/* Text state, text conversion, widths and text operators, driven on a
 * drawing state of the test's own with a font record the test fills in
 * (Helvetica's widths for the letters used, WinAnsi codes): the exact
 * operators of an uncompressed content stream, the change mask that keeps
 * repeated settings out, save and restore, top-down pages, glyph
 * descriptions, decorations, simulated bold and italic, widths and their
 * limits, the conversion of client text into font codes, text options,
 * and the range errors of the text parameters. */

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "p_font.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "p_params.h"
#include "p_text.h"
#include "pc_core.h"
#include "pc_optparse.h"
#include "pc_output.h"

namespace {

/* Helvetica's widths of the characters the tests show; 500 for the rest */
int helvetica_width(int c)
{
    // The expected numbers below come from these units of 1/1000 of the font size: Hello is 722 +
    // 556 + 222 + 222 + 556 = 2278, which makes 22.78 at size 10 and 27.336 at size 12.
    switch (c) {
    case ' ': return 278;
    case 'H': return 722;
    case 'e': return 556;
    case 'l': return 222;
    case 'o': return 556;
    case 'a': return 556;
    case 'b': return 556;
    case '(': case ')': return 333;
    case '\\': return 278;
    case 0xC4: return 667;      /* Adieresis */
    default: return 500;
    }
}

// Gives each test two hand-made fonts and a fresh text state on top of the drawing fixture. Tests
// with a table of cases call TearDown() and SetUp() themselves between cases, so the pair has to
// work repeatedly within one test and not just once around it.
class Text : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        ASSERT_EQ(raised([&] {
            add_font(pdc_false);            /* F0: upright */
            add_font(pdc_true);             /* F1: italic simulated */
            pdf_init_tstate(p);
        }), 0) << errmsg();
    }

    void TearDown() override
    {
        (void) raised([&] { pdf_end_text(p); });
        // The order matters: the text object is ended while fonts and text state still exist, then
        // the page's text state goes, then the arrays inside the font records, and the font array
        // last because the loop reads it.
        pdf_cleanup_page_tstate(p, ppt);
        for (int i = 0; i < p->fonts_number; i++) {
            pdc_free(p->pdc, p->fonts[i].ft.m.widths);
            pdc_free(p->pdc, p->fonts[i].codetab);
        }
        pdc_free(p->pdc, p->fonts);
        // The array is cleared here because SetUp() may follow in the same test. With capacity 0
        // and a NULL pointer add_font() starts over with a first allocation instead of growing
        // freed memory.
        p->fonts = NULL;
        p->fonts_number = p->fonts_capacity = 0;
        DrawingFixture::TearDown();
    }

    void add_font(pdc_bool italic)
    {
        if (p->fonts_number == p->fonts_capacity) {
            // Capacity goes 0, 4, 8 and so on. Growing may move the array, so a pdf_font pointer
            // taken before a call of add_font() must not be used after one that grows it.
            int cap = p->fonts_capacity ? 2 * p->fonts_capacity : 4;
            p->fonts = (pdf_font *) pdc_realloc(
                p->pdc, p->fonts, (size_t) cap * sizeof(pdf_font), "test");
            p->fonts_capacity = cap;
        }
        pdf_font *f = &p->fonts[p->fonts_number++];
        // pdc_realloc does not promise zeroed memory. The tests rely on the zeros: no codetab, no
        // monospace width, no passthrough and a horizontal font until a test says otherwise.
        std::memset(f, 0, sizeof *f);
        // A string literal, which is why TearDown() frees widths and codetab but not the name.
        f->ft.name = (char *) "Helvetica";
        f->ft.enc = pdc_winansi;
        f->ft.numcodes = 256;
        f->ft.spacechar = 32;
        f->ft.m.defwidth = 500;
        f->ft.m.ascender = 718;
        f->ft.m.capHeight = 718;
        f->ft.m.xHeight = 523;
        f->ft.m.underlinePosition = -100;
        f->ft.m.underlineThickness = 50;
        f->ft.m.numwidths = 256;
        f->ft.m.widths =
            (int *) pdc_calloc(p->pdc, 256 * sizeof(int), "test");
        for (int c = 0; c < 256; c++)
            f->ft.m.widths[c] = helvetica_width(c);
        f->codesize = 1;
        f->towinansi = pdc_invalidenc;
        // The simulated slant is requested by this flag alone; the widths and the encoding of F1
        // are those of F0.
        f->metricflags = italic ? font_italic : 0;
        f->obj_id = -1;
    }

    // The reference belongs to the level that is current at the time of the call. pdf__save and
    // pdf__restore change the level, so call this again after them instead of keeping the
    // reference.
    pdf_tstate &ts() { return ppt->tstate[ppt->sl]; }
    pdf_text_options &currto() { return *ppt->currto; }

    /* the width of a text in the current options */
    double width(const char *text, int font, double size)
    {
        // A width of -1 remains if the call raises an error, so a failure cannot pass for a
        // measured 0. The length 0 in the call makes the text count as NUL-terminated.
        double w = -1;
        EXPECT_EQ(raised([&] {
            w = pdf__stringwidth(p, text, 0, font, size);
        }), 0) << errmsg();
        return w;
    }
};

// One case of the operator table: the calls to make and the exact content stream they must
// produce, starting from a fresh fixture.
struct OpCase {
    const char *name;
    Steps steps;
    const char *expected;
};

void show(PDF *p, const char *text)
{
    pdf__show_text(p, text, 0, pdc_false);
}

/* ---- operators --------------------------------------------------------- */

TEST_F(Text, OperatorsOnABottomUpPage)
{
    static const std::vector<OpCase> cases = {
        {"font, leading, position, string", [](PDF *p) {
             pdf__setfont(p, 0, 12);
             pdf__set_text_pos(p, 100, 700);
             show(p, "Hello");
         }, "BT\n/F0 12 Tf\n12 TL\n100 700 Td\n(Hello)Tj\n"},
        {"a second show continues the text object", [](PDF *p) {
             pdf__setfont(p, 0, 12);
             pdf__set_text_pos(p, 100, 700);
             show(p, "Hello");
             // Setting the same font and size again leaves nothing to write, so the second string
             // follows without another Tf or TL.
             pdf__setfont(p, 0, 12);
             show(p, "Hello");
         }, "BT\n/F0 12 Tf\n12 TL\n100 700 Td\n(Hello)Tj\n(Hello)Tj\n"},
        {"continued line after a show: the quote operator", [](PDF *p) {
             pdf__setfont(p, 0, 10);
             pdf__set_text_pos(p, 50, 500);
             show(p, "a");
             // The quote operator moves down by the leading and shows the string in one step. It
             // depends on the TL written before, here 10, which follows from the font size.
             pdf__show_text(p, "b", 0, pdc_true);
         }, "BT\n/F0 10 Tf\n10 TL\n50 500 Td\n(a)Tj\n(b)'\n"},
        {"continued line after a new position: Td one line down", [](PDF *p) {
             pdf__setfont(p, 0, 10);
             pdf__set_text_pos(p, 50, 500);
             // Nothing has been shown at 50 500 yet, so the line step is folded into the pending
             // position: 500 - 10 = 490, and a plain Tj is enough.
             pdf__show_text(p, "b", 0, pdc_true);
         }, "BT\n/F0 10 Tf\n10 TL\n50 490 Td\n(b)Tj\n"},
        {"an empty continued line still moves down", [](PDF *p) {
             pdf__setfont(p, 0, 10);
             pdf__set_text_pos(p, 50, 500);
             show(p, "a");
             pdf__show_text(p, NULL, 0, pdc_true);
         }, "BT\n/F0 10 Tf\n10 TL\n50 500 Td\n(a)Tj\n()'\n"},
        {"escapes of the string", [](PDF *p) {
             pdf__setfont(p, 0, 10);
             show(p, "a(b)\\\n\r");
         }, "BT\n/F0 10 Tf\n10 TL\n(a\\(b\\)\\\\\\n\\r)Tj\n"},
        {"word spacing as TJ shifts", [](PDF *p) {
             pdf__setfont(p, 0, 10);
             // TJ counts in thousandths of the font size and subtracts its numbers, so 2 units of
             // extra space at size 10 become 2 / 10 * 1000 = 200 with a minus sign. The shift
             // stands after the space it widens.
             pdf_set_tstate(p, 2, to_wordspacing);
             show(p, "a b a");
         }, "BT\n/F0 10 Tf\n10 TL\n[(a )-200(b )-200(a)]TJ\n"},
        {"state operators only when changed", [](PDF *p) {
             pdf__setfont(p, 0, 10);
             pdf_set_tstate(p, 1, to_charspacing);
             pdf_set_tstate(p, 0.5, to_horizscaling);
             pdf_set_tstate(p, 3, to_textrise);
             // pdf__setfont had set the leading to 10. Nothing was written yet, so only the last
             // value, 14, reaches the stream. The repeated settings after the first show equal the
             // current ones and add no operators.
             pdf_set_tstate(p, 14, to_leading);
             show(p, "a");
             pdf_set_tstate(p, 1, to_charspacing);
             pdf_set_tstate(p, 3, to_textrise);
             show(p, "b");
         }, "BT\n/F0 10 Tf\n14 TL\n1 Tc\n50 Tz\n3 Ts\n(a)Tj\n(b)Tj\n"},
        {"stroking mode: Tr and the automatic outline width", [](PDF *p) {
             pdf__setfont(p, 0, 12);
             // The outline width is 3% of the font size, 0.36 at size 12 and 0.3 at size 10 in the
             // next case. It is written before BT.
             pdf_set_tstate(p, 1, to_textrendering);
             show(p, "a");
         }, "0.36 w\nBT\n/F0 12 Tf\n1 Tr\n12 TL\n(a)Tj\n"},
        {"clipping mode 7 closes the text object", [](PDF *p) {
             pdf__setfont(p, 0, 10);
             // Text used for clipping takes effect when its text object ends, hence the ET after
             // each show. A new BT starts at the origin again, so the second string needs a Td of
             // 5.56, the width of the first at size 10.
             pdf_set_tstate(p, 7, to_textrendering);
             show(p, "a");
             show(p, "b");
         }, "0.3 w\nBT\n/F0 10 Tf\n7 Tr\n10 TL\n(a)Tj\nET\n"
            "BT\n5.56 0 Td\n(b)Tj\nET\n"},
        {"an italic angle ends the text object and writes Tm", [](PDF *p) {
             pdf__setfont(p, 0, 10);
             pdf__set_text_pos(p, 10, 20);
             show(p, "a");
             // 0.2126 is the tangent of 12 degrees; a negative angle leans to the right. Tm
             // replaces the whole matrix, so it carries the absolute position 100 700 and no Td
             // follows.
             pdf_set_tstate(p, -12, to_italicangle);
             pdf__set_text_pos(p, 100, 700);
             show(p, "b");
         }, "BT\n/F0 10 Tf\n10 TL\n10 20 Td\n(a)Tj\nET\n"
            "BT\n1 0 0.2126 1 100 700 Tm\n(b)Tj\n"},
        {"a simulated-italic font gets 12 degrees", [](PDF *p) {
             pdf__setfont(p, 0, 10);
             show(p, "a");
             // No italic angle is set in this case. The slant comes from the font_italic flag of
             // F1, and switching to it ends the text object just as setting an angle does.
             pdf__setfont(p, 1, 10);
             pdf__set_text_pos(p, 5, 6);
             show(p, "b");
         }, "BT\n/F0 10 Tf\n10 TL\n(a)Tj\nET\n"
            "BT\n/F1 10 Tf\n1 0 0.2126 1 5 6 Tm\n(b)Tj\n"},
        {"simulated bold: three more copies, each with its Td", [](PDF *p) {
             pdf__setfont(p, 0, 10);
             // Each Td is relative to the copy before it. Added up, the copies lie at (0, 0.3),
             // (0.2121, 0.2121) and (0.3, 0), so each is 0.3 away from the first string, which is
             // 3% of size 10.
             pdf_set_tstate(p, 1, to_fakebold);
             pdf__set_text_pos(p, 100, 100);
             show(p, "a");
         }, "BT\n/F0 10 Tf\n10 TL\n100 100 Td\n(a)Tj\n"
            "0 0.3 Td\n(a)Tj\n0.2121 -0.0879 Td\n(a)Tj\n0.0879 -0.2121 Td\n"
            "(a)Tj\n"},
        {"underline, strikeout and overline stand before the text",
         [](PDF *p) {
             pdf__setfont(p, 0, 12);
             // In numbers at size 12: the line width is 50 units or 0.6, the underline lies 100
             // units or 1.2 below 700, and the overline 818 units or 9.816 above it. The q and Q
             // around the lines keep their width from reaching later drawing.
             pdf_set_tstate(p, 1, to_underline);
             pdf_set_tstate(p, 1, to_strikeout);
             pdf_set_tstate(p, 1, to_overline);
             pdf__set_text_pos(p, 100, 700);
             show(p, "Hello");
         }, "q\n0.6 w\n100 698.8 m\n127.336 698.8 l\nS\n"
            "100 703.108 m\n127.336 703.108 l\nS\n"
            "100 709.816 m\n127.336 709.816 l\nS\nQ\n"
            "BT\n/F0 12 Tf\n12 TL\n100 700 Td\n(Hello)Tj\n"},
        {"an underlined text that measures 0 draws nothing", [](PDF *p) {
             pdf__setfont(p, 0, 12);
             pdf_set_tstate(p, 1, to_underline);
             pdf__show_text(p, NULL, 0, pdc_true);
         }, "BT\n/F0 12 Tf\n12 TL\n()'\n"},
        {"a path operator ends the text object", [](PDF *p) {
             pdf__setfont(p, 0, 10);
             show(p, "a");
             // Path operators are not allowed between BT and ET, so the text object is closed
             // first. The next show opens a new one and has to move to the end of the first string
             // itself.
             pdf__moveto(p, 1, 2);
             pdf__lineto(p, 3, 4);
             pdf__stroke(p);
             show(p, "b");
         }, "BT\n/F0 10 Tf\n10 TL\n(a)Tj\nET\n1 2 m\n3 4 l\nS\n"
            "BT\n5.56 0 Td\n(b)Tj\n"},
        {"an empty show writes nothing", [](PDF *p) {
             pdf__setfont(p, 0, 10);
             // Even the font stays pending: Tf and TL are held back until there is something to
             // show.
             show(p, "");
             pdf__show_text(p, NULL, 0, pdc_false);
         }, ""},
    };

    for (const OpCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is rebuilt for each case, since the change mask and the text position would
        // otherwise carry over and alter the expected operators. The SetUp() of the last case is
        // undone by the framework's own TearDown().
        TearDown();
        SetUp();
        EXPECT_EQ(run(c.steps), c.expected);
    }
}

TEST_F(Text, ClippingModesCloseTheTextObject)
{
    for (int mode = 0; mode <= 7; mode++) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(raised([&] {
            pdf__setfont(p, 0, 10);
            pdf_set_tstate(p, mode, to_textrendering);
            show(p, "a");
        }), 0) << errmsg();
        EXPECT_EQ(p->in_text, mode < 4);
        // The modes run on one state, so the operators before the string depend on what the
        // previous mode left behind. Only the end of the output is the same for each group of
        // modes and can be compared.
        const std::string out = output();
        const std::string tail = mode < 4 ? "(a)Tj\n" : "(a)Tj\nET\n";
        ASSERT_GE(out.size(), tail.size());
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    }
}

TEST_F(Text, XshowWritesShiftsAndLeavesTheAdvancesAlone)
{
    /* advances equal to the widths: one string and a closing 0 */
    const double same[5] = {7.22, 5.56, 2.22, 2.22, 5.56};
    // Each advance equals the glyph width times 10 / 1000, 7.22 for the 722 of H, so the
    // difference is 0 and the string is not split.
    EXPECT_EQ(run([&](PDF *p) {
        pdf__setfont(p, 0, 10);
        pdf__xshow(p, "Hello", 5, same);
    }), "BT\n/F0 10 Tf\n10 TL\n[(Hello)0]TJ\n");
    // The list belongs to the caller and is valid for one call only. If it stayed in the current
    // options, the next show would use stale advances.
    EXPECT_EQ(currto().nglyphs, 0);
    EXPECT_EQ(currto().xadvancelist, nullptr);
    EXPECT_NEAR(ts().currtx, 22.78, 1e-9);

    /* 6 units per character at 12: no shift after the 'x' of 500, -56
     * after the 'e' and the 'a' of 556 */
    const double six[3] = {6, 6, 6};
    // At size 12 an e is 6.672 wide, 0.672 more than the advance, and 0.672 / 12 * 1000 = 56. TJ
    // subtracts, so moving closer is a positive number. The text object of the first call is still
    // open, hence no BT.
    EXPECT_EQ(run([&](PDF *p) {
        pdf__setfont(p, 0, 12);
        pdf__xshow(p, "xea", 3, six);
    }), "/F0 12 Tf\n12 TL\n[(xe)56(a)56]TJ\n");
    EXPECT_NEAR(ts().currtx, 22.78 + 18, 1e-9);

    /* measuring a text with advances twice gives the same width and
     * shifts and never rewrites the client's advances */
    pdf_text_options to = currto();
    double adv[2] = {10, 20};
    to.xadvancelist = adv;
    to.nglyphs = 2;
    // Starts without shifts, so the first measuring has to provide the array; the second then
    // meets one that is already filled.
    to.xshifts = NULL;
    to.fontsize = 10;
    double w1 = 0, w2 = 0;
    ASSERT_EQ(raised([&] {
        w1 = pdf_calculate_textsize(p, (const pdc_byte *) "ab", 2, 1, &to, -1,
                                    NULL, pdc_true);
        w2 = pdf_calculate_textsize(p, (const pdc_byte *) "ab", 2, 1, &to, -1,
                                    NULL, pdc_true);
    }), 0) << errmsg();
    EXPECT_DOUBLE_EQ(w1, 30);
    EXPECT_DOUBLE_EQ(w2, 30);
    EXPECT_EQ(adv[0], 10);
    EXPECT_EQ(adv[1], 20);
    ASSERT_NE(to.xshifts, nullptr);
    // A shift is the advance minus the glyph width in thousandths of the size: (10 - 5.56) / 10 *
    // 1000 = 444 and (20 - 5.56) / 10 * 1000 = 1444. Shifts added to those of the first pass would
    // give twice as much.
    EXPECT_DOUBLE_EQ(to.xshifts[0], 444);
    EXPECT_DOUBLE_EQ(to.xshifts[1], 1444);

    /* no list at all is refused before anything is written */
    EXPECT_EQ(raised([&] { pdf__xshow(p, "ab", 2, NULL); }), 1100);
    EXPECT_EQ(output(), "");
}

TEST_F(Text, SaveAndRestoreKeepTheStateOfEachLevel)
{
    // q and Q cannot stand inside a text object, so each is preceded by ET. After Q the viewer has
    // the old font and spacing back, so c needs no Tf or Tc, and its position comes from the outer
    // level: right after the a, not after the b.
    EXPECT_EQ(run([](PDF *p) {
        pdf__setfont(p, 0, 10);
        show(p, "a");
        pdf__save(p);
        pdf__setfont(p, 0, 20);
        pdf_set_tstate(p, 2, to_charspacing);
        show(p, "b");
        pdf__restore(p);
        show(p, "c");
    }), "BT\n/F0 10 Tf\n10 TL\n(a)Tj\nET\nq\n"
        "BT\n/F0 20 Tf\n20 TL\n2 Tc\n5.56 0 Td\n(b)Tj\nET\nQ\n"
        "BT\n5.56 0 Td\n(c)Tj\n");
    EXPECT_EQ(currto().fontsize, 10);
    EXPECT_EQ(currto().charspacing, 0);
    EXPECT_EQ(currto().leading, 10);
}

TEST_F(Text, TopDownPagesWriteNegatedValues)
{
    TearDown();
    SetUp();
    // SetUp() has already initialized the text state for a bottom-up page, so the state has to be
    // initialized again once the direction is known.
    p->ydirection = -1.0;
    ASSERT_EQ(raised([&] { pdf_init_tstate(p); }), 0) << errmsg();
    // A negative font size mirrors the glyphs in both directions and the negative Tz mirrors them
    // back horizontally. What remains is the vertical flip that the top-down page cancels.
    EXPECT_EQ(run([](PDF *p) {
        pdf__setfont(p, 0, 12);
        pdf_set_tstate(p, 1, to_charspacing);
        pdf__set_text_pos(p, 10, 20);
        show(p, "a");
        pdf__show_text(p, "b", 0, pdc_true);
    }), "BT\n/F0 -12 Tf\n-12 TL\n-1 Tc\n-100 Tz\n10 20 Td\n(a)Tj\n(b)'\n");
    // y grows downwards here, so the continued line adds the leading: 20 + 12 = 32.
    EXPECT_DOUBLE_EQ(ts().currty, 32);

    /* the reset writes the defaults unnegated and ends the text object */
    EXPECT_EQ(run([](PDF *p) { pdf_reset_tstate(p); }),
              "0 TL\n0 Tc\n100 Tz\nET\n");
    // TL and Tc have their defaults by now and stay out; Tz is still written, in a text object of
    // its own.
    EXPECT_EQ(run([](PDF *p) { pdf_reset_tstate(p); }),
              "BT\n100 Tz\nET\n");
}

TEST_F(Text, ResetWritesOnlyWhatChanged)
{
    EXPECT_EQ(run([](PDF *p) { pdf_reset_tstate(p); }), "");
    EXPECT_EQ(run([](PDF *p) {
        pdf_set_tstate(p, 3, to_textrise);
        pdf_reset_tstate(p);
    }), "BT\n0 Ts\nET\n");  /* a pending change is written */
    // The leading is reset as well although the test never set it, because pdf__setfont made it
    // 10.
    EXPECT_EQ(run([](PDF *p) {
        pdf__setfont(p, 0, 10);
        pdf_set_tstate(p, 3, to_textrise);
        show(p, "a");
        pdf_reset_tstate(p);
    }), "BT\n/F0 10 Tf\n10 TL\n3 Ts\n(a)Tj\n0 TL\n0 Ts\nET\n");
}

TEST_F(Text, GlyphDescriptionWritesEverySettingOnce)
{
    // A glyph description inherits the graphics state of the place where the glyph is shown, so
    // defaults cannot be assumed. The first text object therefore writes default values too, and
    // the second relies on them.
    p->state_stack[0] = pdf_state_glyph;
    EXPECT_EQ(run([](PDF *p) {
        pdf__setfont(p, 0, 10);
        show(p, "a");
        pdf_end_text(p);
        show(p, "b");
    }), "BT\n/F0 10 Tf\n0 Tr\n10 TL\n0 Tc\n100 Tz\n0 Ts\n(a)Tj\nET\n"
        "BT\n5.56 0 Td\n(b)Tj\n");
}

TEST_F(Text, ChangeMaskAndFontMarks)
{
    // One bit per option, set when a value differs from what the stream has. The show writes the
    // marked options and clears the bits; setting the same value again must not mark it a second
    // time.
    ASSERT_EQ(raised([&] { pdf_set_tstate(p, 1, to_charspacing); }), 0);
    EXPECT_TRUE(currto().mask & (1u << to_charspacing));
    ASSERT_EQ(raised([&] {
        pdf__setfont(p, 0, 10);
        show(p, "a");
    }), 0) << errmsg();
    EXPECT_EQ(currto().mask, 0u);
    EXPECT_TRUE(p->fonts[0].used_on_current_page);
    EXPECT_TRUE(p->fonts[0].used_in_current_doc);
    EXPECT_FALSE(p->fonts[1].used_on_current_page);
    ASSERT_EQ(raised([&] { pdf_set_tstate(p, 1, to_charspacing); }), 0);
    EXPECT_EQ(currto().mask, 0u);
    EXPECT_EQ(ts().mask, 0);
}

/* ---- widths ------------------------------------------------------------ */

TEST_F(Text, WidthsFollowSizeSpacingAndScaling)
{
    struct Row {
        const char *name;
        const char *key;
        double value;
        const char *text;
        double expected;
    };
    // Spacing is added per glyph, 5 * 1 for Hello, and scaling halves 22.78 to 11.39. Word spacing
    // counts per space character, so the row of three spaces gets 6.
    static const Row rows[] = {
        {"Hello at 10", NULL, 0, "Hello", 22.78},
        {"character spacing 1", "charspacing", 1, "Hello", 27.78},
        {"horizontal scaling 50", "horizscaling", 0.5, "Hello", 11.39},
        {"word spacing 2 per space", "wordspacing", 2, "   ", 3 * 2.78 + 6},
        {"empty text", NULL, 0, "", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        if (r.key != NULL) {
            pdf_text_optflags code = std::strcmp(r.key, "charspacing") == 0
                                         ? to_charspacing
                                     : std::strcmp(r.key, "horizscaling") == 0
                                         ? to_horizscaling
                                         : to_wordspacing;
            ASSERT_EQ(raised([&] { pdf_set_tstate(p, r.value, code); }), 0);
        }
        EXPECT_NEAR(width(r.text, 0, 10), r.expected, 1e-9);
    }

    /* a fixed width for every glyph, a break character, the trimmed
     * spacing after the last glyph */
    p->fonts[0].opt.monospace = 500;
    EXPECT_NEAR(width("Hello", 0, 10), 25, 1e-9);
    p->fonts[0].opt.monospace = 0;
    pdf_text_options to = currto();
    to.font = 0;
    to.fontsize = 10;
    to.charspacing = 1;
    double w = 0;
    // With a break character the measuring stops at its first occurrence and includes it: H, e and
    // one l with a spacing of 1 each, 15 + 3 = 18. If the character does not occur, the result is
    // 0, as the next call shows.
    ASSERT_EQ(raised([&] {
        w = pdf_calculate_textsize(p, (const pdc_byte *) "Hello", 5, 1, &to,
                                   'l', NULL, pdc_true);
    }), 0);
    EXPECT_NEAR(w, 7.22 + 5.56 + 2.22 + 3, 1e-9);
    ASSERT_EQ(raised([&] {
        w = pdf_calculate_textsize(p, (const pdc_byte *) "Hello", 5, 1, &to,
                                   'z', NULL, pdc_true);
    }), 0);
    EXPECT_EQ(w, 0);
    EXPECT_NEAR(pdf_trim_textwidth(27.78, &to), 26.78, 1e-9);

    /* a vertical font: the widest glyph and the height of the column */
    p->fonts[0].ft.vertical = pdc_true;
    double h = 0;
    // The width is that of the H alone, without spacing. In a column the spacing of 1 counts
    // against the size: 5 * (10 - 1) = 45.
    ASSERT_EQ(raised([&] {
        w = pdf_calculate_textsize(p, (const pdc_byte *) "Hello", 5, 1, &to,
                                   -1, &h, pdc_true);
    }), 0);
    EXPECT_NEAR(w, 7.22, 1e-9);
    EXPECT_NEAR(h, 5 * (10 - 1), 1e-9);
    p->fonts[0].ft.vertical = pdc_false;
}

TEST_F(Text, StringwidthErrors)
{
    EXPECT_EQ(raised([&] { pdf__stringwidth(p, "a", 0, 7, 10); }), 1118);
    EXPECT_EQ(raised([&] { pdf__stringwidth(p, "a", 0, 0, 0); }), 1101);
    EXPECT_EQ(raised([&] { pdf__stringwidth(p, "a", -1, 0, 10); }), 1117);
    // 32764 is one more than the largest length allowed. The text has a single character, so the
    // length has to be refused before the bytes are read.
    EXPECT_EQ(raised([&] { pdf__stringwidth(p, "a", 32764, 0, 10); }),
              1117);
    /* the font of the call, the spacing of the current options */
    ASSERT_EQ(raised([&] {
        pdf__setfont(p, 1, 30);
        pdf_set_tstate(p, 1, to_charspacing);
    }), 0);
    // The current font is F1 at 30, but the font and size of the call win; only the spacing of 1
    // comes from the current options.
    EXPECT_NEAR(width("a", 0, 10), 5.56 + 1, 1e-9);
}

/* ---- conversion and limits ------------------------------------------------ */

TEST_F(Text, LengthLimitsOfTextOutput)
{
    std::string text(4096, 'a');
    ASSERT_EQ(raised([&] { pdf__setfont(p, 0, 10); }), 0);
    EXPECT_EQ(raised([&] {
        pdf__show_text(p, text.c_str(), 4096, pdc_false);
    }), 0) << errmsg();

    // Word spacing lowers the limit for one text to 4095 bytes. The same 4096 bytes went through
    // just before without it, which pins the limit to this setting.
    ASSERT_EQ(raised([&] { pdf_set_tstate(p, 1, to_wordspacing); }), 0);
    (void) output();
    EXPECT_EQ(raised([&] {
        pdf__show_text(p, text.c_str(), 4096, pdc_false);
    }), 2234);
    EXPECT_EQ(errmsg(), "Text with 4096 bytes is too long (max. 4095)");
    EXPECT_EQ(output(), "");
    /* measuring has no limit */
    EXPECT_NEAR(width(text.c_str(), 0, 10), 4096 * 5.56, 1e-6);

    EXPECT_EQ(raised([&] {
        pdf__show_text(p, text.c_str(), 32764, pdc_false);
    }), 1117);
    EXPECT_EQ(errmsg(),
              "String length has bad value 32764 (minimum 0, maximum 32763)");
}

TEST_F(Text, ConversionIntoFontCodes)
{
    ASSERT_EQ(raised([&] { pdf__setfont(p, 0, 10); }), 0);

    /* UTF-8 text for a WinAnsi font becomes its byte code */
    ASSERT_EQ(raised([&] { pdf_set_tstate(p, pdc_utf8, to_textformat); }), 0);
    // C3 84 is U+00C4, which has the code 0xC4 in WinAnsi, so two bytes of input become one code
    // and one glyph of 667 units.
    EXPECT_EQ(run([](PDF *p) { show(p, "\xC3\x84"); }),
              "BT\n/F0 10 Tf\n10 TL\n(\xC4)Tj\n");
    EXPECT_NEAR(ts().currtx, 6.67, 1e-9);

    /* a text that converts to nothing writes nothing */
    ASSERT_EQ(raised([&] { pdf_set_tstate(p, pdc_utf16, to_textformat); }),
              0);
    EXPECT_EQ(run([](PDF *p) { pdf__show_text(p, "\xFE\xFF", 2, pdc_false); }),
              "");

    /* invalid UTF-8 is the converter's error */
    ASSERT_EQ(raised([&] { pdf_set_tstate(p, pdc_utf8, to_textformat); }), 0);
    EXPECT_EQ(raised([&] { show(p, "\xC3"); }), 1507);

    /* characters without a glyph are kept and counted */
    ASSERT_EQ(raised([&] { pdf_set_tstate(p, pdc_bytes, to_textformat); }),
              0);
    pdf_fitres fitres;
    std::memset(&fitres, 0, sizeof fitres);
    pdc_byte *out = NULL;
    int outlen = 0, charlen = 0;
    // The literal is split after \x81 because a hex escape takes as many digits as follow, and the
    // b would become part of it.
    ASSERT_EQ(raised([&] {
        ASSERT_TRUE(pdf_check_textstring(p, "a\x81" "b\x8d", 4,
                                         PDF_TEXT_TEMPMEMORY, &currto(),
                                         &fitres, &out, &outlen, &charlen,
                                         pdc_true));
    }), 0) << errmsg();
    EXPECT_EQ(std::string((const char *) out, (size_t) outlen),
              "a\x81" "b\x8d");
    EXPECT_EQ(charlen, 1);
    EXPECT_EQ(fitres.unmappedchars, 2);

    /* a character outside the encoding becomes code 0 and is counted */
    ASSERT_EQ(raised([&] { pdf_set_tstate(p, pdc_utf8, to_textformat); }), 0);
    // The counter is cleared by hand so that the next check sees only its own characters. CE A9 is
    // U+03A9, the Greek capital omega, which WinAnsi does not have.
    fitres.unmappedchars = 0;
    ASSERT_EQ(raised([&] {
        ASSERT_TRUE(pdf_check_textstring(p, "a\xCE\xA9", 3,
                                         PDF_TEXT_TEMPMEMORY, &currto(),
                                         &fitres, &out, &outlen, &charlen,
                                         pdc_true));
    }), 0) << errmsg();
    EXPECT_EQ(std::string((const char *) out, (size_t) outlen),
              std::string("a\0", 2));
    EXPECT_EQ(charlen, 1);
    EXPECT_EQ(fitres.unmappedchars, 1);

    /* converted to Unicode instead (the text of a link): UTF-16BE */
    ASSERT_EQ(raised([&] { pdf_set_tstate(p, pdc_utf8, to_textformat); }), 0);
    // With the Unicode flag a character takes two bytes, so charlen is 2. The expected string
    // needs its explicit length of 4 because it starts with a NUL.
    ASSERT_EQ(raised([&] {
        ASSERT_TRUE(pdf_check_textstring(p, "\xC3\x84z", 3,
                                         PDF_TEXT_TEMPMEMORY |
                                             PDF_TEXT_TOUNICODE,
                                         &currto(), NULL, &out, &outlen,
                                         &charlen, pdc_true));
    }), 0) << errmsg();
    EXPECT_EQ(std::string((const char *) out, (size_t) outlen),
              std::string("\0\xC4\0z", 4));
    EXPECT_EQ(charlen, 2);

    /* font codes passed through: a UTF-8 format only warns */
    p->fonts[0].passthrough = pdc_true;
    p->fonts[0].ft.enc = pdc_cid;
    p->fonts[0].codesize = 0;
    ASSERT_EQ(raised([&] { pdf_set_tstate(p, pdc_utf8, to_textformat); }), 0);
    // Without PDF_TEXT_TEMPMEMORY the result belongs to the caller, hence the pdc_free at the end;
    // the calls above with that flag free nothing. Two NUL bytes must follow the text, which also
    // ends a string of two-byte codes.
    ASSERT_EQ(raised([&] {
        ASSERT_TRUE(pdf_check_textstring(p, "\x01\x02", 2, 0, &currto(),
                                         NULL, &out, &outlen, &charlen,
                                         pdc_true));
    }), 0) << errmsg();
    EXPECT_EQ(std::string((const char *) out, (size_t) outlen), "\x01\x02");
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);
    pdc_free(p->pdc, out);
}

/* ---- parameters and their range errors ---------------------------------- */

TEST_F(Text, PerCodeTablesAnswerAsTheGeneralPaths)
{
    /* F2 is F0 with the per-code table of a loaded font: widths and the
     * count of characters without a glyph must not change, whatever the
     * length (the checks skip sixteen bytes at a time) */
    ASSERT_EQ(raised([&] {
        add_font(pdc_false);
        // The table is made after add_font() has filled in the widths and the encoding, since it
        // has to give the same answers as they do. The two checks that follow make sure the
        // comparison really runs one font with a table and one without.
        pdf_make_codetab(p, &p->fonts[2]);
    }), 0) << errmsg();
    ASSERT_NE(p->fonts[2].codetab, nullptr);
    ASSERT_EQ(p->fonts[0].codetab, nullptr);
    ASSERT_EQ(raised([&] { pdf_set_tstate(p, pdc_bytes, to_textformat); }),
              0);

    std::vector<std::string> texts;
    std::string all;
    for (int c = 1; c < 256; c++)
        all += (char) c;
    texts.push_back(all);
    // A mix of characters with a glyph, spaces, codes without a glyph and line breaks. The last
    // piece has two letters, so the lengths of the texts are not simply those of the loop.
    const char *pieces[] = {"a", " ", "\x81", "\x8d", "\n", "\x85", "Zq"};
    unsigned seed = 12345;
    for (int len = 1; len <= 70; len++) {
        std::string t;
        for (int i = 0; i < len; i++) {
            // A fixed seed makes the texts the same in each run, so a failure can be repeated.
            // Unsigned arithmetic wraps around by definition, and the upper bits are used because
            // the low ones of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            t += pieces[(seed >> 16) % 7];
        }
        texts.push_back(t);
    }
    // The first code without a glyph stands at index 40, in the middle of a block of sixteen, and
    // the second at index 61, the last byte, after the last whole block. Each place has to be
    // found.
    texts.push_back(std::string(40, 'x') + "\x81" + std::string(20, ' ') +
                    "\x8d");

    auto unmapped = [&](const std::string &t, int font, int flags) {
        pdf_fitres fitres;
        std::memset(&fitres, 0, sizeof fitres);
        // Works on a copy, so only the font differs between two calls and the current options stay
        // as they are.
        pdf_text_options to = currto();
        to.font = font;
        pdc_byte *out = NULL;
        int outlen = 0, charlen = 0;
        EXPECT_EQ(raised([&] {
            pdf_check_textstring(p, t.data(), (int) t.size(),
                                 PDF_TEXT_TEMPMEMORY | flags, &to, &fitres,
                                 &out, &outlen, &charlen, pdc_true);
        }), 0) << errmsg();
        return fitres.unmappedchars;
    };
    auto measured = [&](const std::string &t, int font) {
        double w = -1;
        EXPECT_EQ(raised([&] {
            w = pdf__stringwidth(p, t.data(), (int) t.size(), font, 10);
        }), 0) << errmsg();
        return w;
    };

    // The settings add up: the empty key measures without spacing, and character spacing is still
    // 1.5 when word spacing is added in the last round.
    for (const char *key : {"", "charspacing", "wordspacing"}) {
        if (*key) {
            ASSERT_EQ(raised([&] { pdf__set_value(p, key, 1.5); }), 0)
                << errmsg();
        }
        for (const std::string &t : texts) {
            SCOPED_TRACE(testing::Message() << key << " length " << t.size());
            EXPECT_DOUBLE_EQ(measured(t, 2), measured(t, 0));
            EXPECT_EQ(unmapped(t, 2, 0), unmapped(t, 0, 0));
            EXPECT_EQ(unmapped(t, 2, PDF_TEXT_LINEBREAKS),
                      unmapped(t, 0, PDF_TEXT_LINEBREAKS));
        }
    }
    /* the five codes WinAnsi leaves empty have no glyph */
    EXPECT_EQ(unmapped(all, 2, 0), 5);
    EXPECT_EQ(unmapped(texts.back(), 2, 0), 2);
}

TEST_F(Text, ParametersAndTheirRangeErrors)
{
    struct Row {
        const char *key;
        double value;
        int err;
    };
    static const Row rows[] = {
        {"italicangle", 89.99, 0},
        {"italicangle", -89.99, 0},
        {"italicangle", 90, 1109},
        {"italicangle", -90, 1107},
        {"horizscaling", 0, 1101},
        {"horizscaling", 50, 0},
        {"textrendering", 8, 1106},
        {"textrendering", -1, 1106},
        {"textrendering", 7, 0},
        {"leading", 14, 0},
        {"textrise", -3, 0},
        {"charspacing", 0.5, 0},
        {"wordspacing", 2, 0},
        {"underlinewidth", 0.7, 0},
        {"underlineposition", -120, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.key) + " " + std::to_string(r.value));
        EXPECT_EQ(raised([&] { pdf__set_value(p, r.key, r.value); }), r.err)
            << errmsg();
        // Accepted values are read back through the public getter in the unit they were given in.
        // The scaling goes in and comes out as 50 but is stored as the factor 0.5, which the check
        // after the loop looks at.
        if (r.err == 0) {
            double v = 0;
            ASSERT_EQ(raised([&] { v = pdf__get_value(p, r.key, 0); }), 0)
                << errmsg();
            EXPECT_NEAR(v, r.value, 1e-9);
        }
    }
    EXPECT_DOUBLE_EQ(currto().horizscaling, 0.5);

    EXPECT_EQ(raised([&] { pdf__set_value(p, "italicangle", 90); }), 1109);
    EXPECT_EQ(errmsg(), "Floating point parameter 'italicangle' has bad "
                        "value 90 (maximum 89.999999)");
    EXPECT_EQ(raised([&] { pdf__set_value(p, "textrendering", 8); }), 1106);
    EXPECT_EQ(errmsg(), "Integer parameter 'textrendering' has bad value 8");

    /* the Boolean keys */
    for (const char *key : {"underline", "overline", "strikeout"}) {
        const char *v = NULL;
        ASSERT_EQ(raised([&] {
            pdf__set_parameter(p, key, "true");
            v = pdf__get_parameter(p, key, 0);
        }), 0) << errmsg();
        EXPECT_STREQ(v, "true");
    }
    ASSERT_EQ(raised([&] { pdf__set_parameter(p, "fakebold", "true"); }), 0);
    EXPECT_TRUE(currto().fakebold);
    EXPECT_EQ(raised([&] { pdf__get_parameter(p, "fakebold", 0); }), 1220);

    /* font, size and position */
    EXPECT_EQ(raised([&] { show(p, "a"); }), 2238);
    // SetUp() makes the fonts 0 and 1, so 2 is the first invalid handle. A size of 1e-7 is refused
    // with the number that a size of 0 gets in StringwidthErrors.
    EXPECT_EQ(raised([&] { pdf__setfont(p, 2, 10); }), 1118);
    EXPECT_EQ(raised([&] { pdf__setfont(p, 0, 1e-7); }), 1101);
    EXPECT_EQ(raised([&] { pdf__set_text_pos(p, NAN, 0); }), 1111);
    EXPECT_EQ(raised([&] { pdf__set_text_pos(p, 0, 2e18); }), 1109);
    ASSERT_EQ(raised([&] {
        pdf__setfont(p, 0, 11);
        pdf__set_text_pos(p, 3, 4);
    }), 0);
    double font = -1, size = 0, x = 0, y = 0;
    ASSERT_EQ(raised([&] {
        font = pdf__get_value(p, "font", 0);
        size = pdf__get_value(p, "fontsize", 0);
        x = pdf__get_value(p, "textx", 0);
        y = pdf__get_value(p, "texty", 0);
    }), 0) << errmsg();
    EXPECT_EQ(font, 0);
    EXPECT_EQ(size, 11);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
}

/* ---- text options ----------------------------------------------------------- */

const pdc_defopt text_options[] = {PDF_TEXT_OPTIONS, PDC_OPT_TERMINATE};

TEST_F(Text, TextOptionsFromAnOptionList)
{
    pdc_clientdata cdata;
    // The client data has to be filled in before the first parse, since it is handed to the parser
    // with each list.
    pdf_set_clientdata(p, &cdata);
    auto parse = [&](const char *list, pdf_text_options *to) {
        *to = currto();
        // The caller's structure has just been filled with the current options, so what the list
        // does not mention keeps its current value.
        pdc_resopt *r = pdc_parse_optionlist(p->pdc, list, text_options,
                                             &cdata, pdc_true);
        pdf_get_text_options(p, to, r);
    };

    pdf_text_options to;
    ASSERT_EQ(raised([&] {
        parse("font 0 fontsize {capheight 12} horizscaling 50 "
              "dasharray 3 xadvancelist {1 2 3} underline true "
              "weblink {http://x}", &to);
    }), 0) << errmsg();
    EXPECT_EQ(to.font, 0);
    EXPECT_EQ(to.fontsize_st, PDF_FS_CAPHEIGHT);
    EXPECT_DOUBLE_EQ(to.horizscaling, 0.5);
    EXPECT_EQ(to.dasharray[0], 3);
    EXPECT_EQ(to.dasharray[1], 3);
    EXPECT_EQ(to.nglyphs, 3);
    EXPECT_TRUE(to.underline);
    EXPECT_STREQ(to.linktype, "URI");
    EXPECT_TRUE(to.mask & (1u << to_underline));
    ASSERT_EQ(raised([&] {
        pdf_calculate_text_options(p, &to, pdc_false, 1, 0, 0);
    }), 0);
    // The 12 is the wanted height of the capitals, not the font size. With a cap height of 718
    // units the size becomes 12 * 1000 / 718, about 16.71; parsing alone only records which kind
    // of size was asked for.
    EXPECT_NEAR(to.fontsize, 12 * 1000.0 / 718, 1e-9);

    /* a percentage of the reference size, calculated only once; spacing as
     * a percentage of the new size */
    ASSERT_EQ(raised([&] {
        parse("fontsize 50% charspacing 10% horizscaling 50%", &to);
    }), 0) << errmsg();
    EXPECT_DOUBLE_EQ(to.horizscaling, 0.5);
    ASSERT_EQ(raised([&] {
        // 50% of the reference size 20 is 10, and 10% of that is 1. The second call must leave
        // both alone; taking the percentage again would give another size.
        pdf_calculate_text_options(p, &to, pdc_false, 1, 0, 20);
        pdf_calculate_text_options(p, &to, pdc_false, 1, 0, 20);
    }), 0);
    EXPECT_DOUBLE_EQ(to.fontsize, 10);
    EXPECT_DOUBLE_EQ(to.charspacing, 1);

    /* the minimum size when scaled down */
    ASSERT_EQ(raised([&] { parse("fontsize 10", &to); }), 0);
    pdc_bool minapplied = pdc_false;
    ASSERT_EQ(raised([&] {
        // Scaled by 0.1 the size 10 would appear as 1, below the minimum of 2, so 2 is used and
        // the return value reports it.
        minapplied = pdf_calculate_text_options(p, &to, pdc_false, 0.1, 2, 0);
    }), 0);
    EXPECT_TRUE(minapplied);
    EXPECT_DOUBLE_EQ(to.fontsize, 2);

    /* applied to the current state: only what differs is marked */
    ASSERT_EQ(raised([&] {
        pdf__setfont(p, 0, 10);
        show(p, "a");
        parse("fontsize 10 charspacing 2", &to);
        pdf_set_text_options(p, &to);
    }), 0) << errmsg();
    // The size 10 equals the current one, yet the kind of size is marked next to the spacing. The
    // current options and the state of the level both take the new spacing.
    EXPECT_EQ(currto().mask, 1u << to_charspacing | 1u << to_fontsize_st);
    EXPECT_EQ(currto().charspacing, 2);
    EXPECT_EQ(ts().cs, 2);

    struct Bad {
        const char *list;
        int err;
    };
    // An option list reports a value out of range with 1418, while pdf__set_value uses other
    // numbers for the same limits. A zero advance is refused, and so is font 5 because only 0 and
    // 1 exist.
    static const Bad bad[] = {
        {"kerning true", 1438},
        {"charref true", 1438},
        {"glyphcheck none", 1438},
        {"italicangle 90", 1418},
        {"textrendering 8", 1418},
        {"xadvancelist {1 0}", 1420},
        {"font 5", 1434},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.list);
        EXPECT_EQ(raised([&] { parse(b.list, &to); }), b.err) << errmsg();
    }
}

} /* namespace */
