/* Graphics state and paths: the exact operator text of an uncompressed
 * content stream, the save-level mirror that keeps repeated settings out,
 * Type 3 glyph descriptions that always get their operators, the top-down
 * coordinate system, arcs, the path scope, and the errors with nothing
 * written.  The workers are driven directly on a drawing state that the
 * test sets up itself. */

#include <gtest/gtest.h>

#include "pdf_fixture.h"

#include <cmath>
#include <csetjmp>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "folvex.h"
#include "p_color.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "pc_core.h"
#include "pc_output.h"

namespace {

/* the drawing state of the fixture, in page scope (or whatever scope the
 * test sets) */
class Drawing : public DrawingFixture {
protected:
    // Looks up the save level at each use, so after a save or restore it returns the entry of the
    // new level.
    pdf_gstate &gs() { return ppt->gstate[ppt->sl]; }
};

// One sequence of worker calls and the exact text that run must return for it.
struct OpCase {
    const char *name;
    Steps steps;
    const char *expected;
};

/* what each sequence of calls writes on a bottom-up page */
const std::vector<OpCase> &page_cases()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<OpCase> cases = {
        {"linewidth written once", [](PDF *p) {
             // The level starts with width 1. The first call changes the mirror to 2 and writes;
             // the second finds 2 there and writes nothing.
             pdf__setlinewidth(p, 2);
             pdf__setlinewidth(p, 2);
         }, "2 w\n"},
        {"line settings", [](PDF *p) {
             // Each value differs from its starting value, so each is written once; the repeated
             // flatness is dropped.
             pdf__setlinecap(p, 1);
             pdf__setlinejoin(p, 2);
             pdf__setmiterlimit(p, 5);
             pdf__setflat(p, 0.5);
             pdf__setflat(p, 0.5);
         }, "1 J\n2 j\n5 M\n0.5 i\n"},
        {"defaults write nothing", [](PDF *p) {
             // These are the values a new level starts with, so the mirror already holds them.
             pdf__setlinewidth(p, 1);
             pdf__setlinecap(p, 0);
             pdf__setlinejoin(p, 0);
             pdf__setmiterlimit(p, 10);
             pdf__setdash(p, 0, 0);
         }, ""},
        {"neutral transformations", [](PDF *p) {
             // Each call amounts to the identity matrix, and resetting an untouched level changes
             // nothing either, so no cm appears.
             pdf__translate(p, 0, 0);
             pdf__scale(p, 1, 1);
             pdf__rotate(p, 0);
             pdf__skew(p, 0, 0);
             pdf__concat(p, 1, 0, 0, 1, 0, 0);
             pdf__setmatrix(p, 1, 0, 0, 1, 0, 0);
             pdf__initgraphics(p);
         }, ""},
        {"translate", [](PDF *p) { pdf__translate(p, 10, 20.5); },
         "1 0 0 1 10 20.5 cm\n"},
        {"scale", [](PDF *p) { pdf__scale(p, 2, -3); },
         "2 0 0 -3 0 0 cm\n"},
        {"rotate", [](PDF *p) { pdf__rotate(p, 90); },
         "0 1 -1 0 0 0 cm\n"},
        {"skew", [](PDF *p) { pdf__skew(p, 45, 0); },
         "1 1 0 1 0 0 cm\n"},
        {"skew by a full turn is accepted",
         [](PDF *p) { pdf__skew(p, 360, 0); }, ""},
        {"swap axes", [](PDF *p) { pdf__concat(p, 0, 1, 1, 0, 0, 0); },
         "0 1 1 0 0 0 cm\n"},
        {"setmatrix writes the product", [](PDF *p) {
             // A cm operator multiplies onto the current matrix, so setmatrix writes the target
             // times the inverse of the CTM. The first target equals the CTM and gives nothing;
             // for the second, the inverse translation (-10, -20) gives 2 0 0 2 -10 -20.
             pdf__translate(p, 10, 20);
             pdf__setmatrix(p, 1, 0, 0, 1, 10, 20);
             pdf__setmatrix(p, 2, 0, 0, 2, 0, 0);
         }, "1 0 0 1 10 20 cm\n2 0 0 2 -10 -20 cm\n"},
        {"initgraphics undoes the CTM", [](PDF *p) {
             // The reset restores width 1 first and then writes the inverse scaling, 1/2 and 1/4.
             // The last setlinewidth writes nothing because the reset updated the mirror too.
             pdf__scale(p, 2, 4);
             pdf__setlinewidth(p, 3);
             pdf__initgraphics(p);
             pdf__setlinewidth(p, 1);
         }, "2 0 0 4 0 0 cm\n3 w\n1 w\n0.5 0 0 0.25 0 0 cm\n"},
        {"reset writes flatness only once set", [](PDF *p) {
             // Only what differs from the defaults is reset, the dash before the flatness. The
             // other reset cases never set a flatness and get no i operator.
             pdf__setflat(p, 3);
             pdf__setdash(p, 3, 2);
             pdf_reset_gstate(p);
         }, "3 i\n[3 2 ]0 d\n[] 0 d\n1 i\n"},
        {"dash and back to solid", [](PDF *p) {
             // A dash pattern is written again even when it is the same; only a repeated return to
             // solid lines is dropped.
             pdf__setdash(p, 3, 2);
             pdf__setdash(p, 3, 2);
             pdf__setdash(p, 0, 0);
             pdf__setdash(p, 0, 0);
         }, "[3 2 ]0 d\n[3 2 ]0 d\n[] 0 d\n"},
        {"dash of one zero length", [](PDF *p) { pdf__setdash(p, 0, 4); },
         "[0 4 ]0 d\n"},
        {"dash pattern options", [](PDF *p) {
             // An empty option list means solid lines. A phase without an array then has no dashes
             // to act on and writes nothing.
             pdf__setdashpattern(p, "dasharray {1 2.5 3} dashphase 4");
             pdf__setdashpattern(p, "");
             pdf__setdashpattern(p, "dashphase 2");
         }, "[1 2.5 3 ]4 d\n[] 0 d\n"},
        {"save and restore", [](PDF *p) {
             // The restore brings the mirror back to width 1 along with the viewer's state, so
             // width 2 has to be written again after Q.
             pdf__save(p);
             pdf__setlinewidth(p, 2);
             pdf__restore(p);
             pdf__setlinewidth(p, 2);
         }, "q\n2 w\nQ\n2 w\n"},
        {"save copies the level", [](PDF *p) {
             // The new level starts as a copy with width 2, so the same width inside the save is a
             // repeat.
             pdf__setlinewidth(p, 2);
             pdf__save(p);
             pdf__setlinewidth(p, 2);
             pdf__restore(p);
         }, "2 w\nq\nQ\n"},
        {"restore brings the CTM back", [](PDF *p) {
             // After Q the mirrored CTM is the identity again, so asking for the identity writes
             // nothing.
             pdf__save(p);
             pdf__translate(p, 5, 5);
             pdf__restore(p);
             pdf__setmatrix(p, 1, 0, 0, 1, 0, 0);
         }, "q\n1 0 0 1 5 5 cm\nQ\n"},
        {"move line stroke", [](PDF *p) {
             pdf__moveto(p, 1, 2);
             pdf__lineto(p, 3, 4.25);
             pdf__stroke(p);
         }, "1 2 m\n3 4.25 l\nS\n"},
        {"relative moves and lines", [](PDF *p) {
             // Offsets count from the current point: (5,5) plus (5,5) is (10,10). The closepath
             // returns to the start (5,5), so the next line ends at (6,6), and the move by (-2,0)
             // from there gives (4,6).
             pdf__moveto(p, 5, 5);
             pdf__rlineto(p, 5, 5);
             pdf__closepath(p);
             pdf__rlineto(p, 1, 1);
             pdf__rmoveto(p, -2, 0);
             pdf__endpath(p);
         }, "5 5 m\n10 10 l\nh\n6 6 l\n4 6 m\nn\n"},
        {"curve forms", [](PDF *p) {
             // The second control point of the second curve, 3.0000001 4, counts as equal to the
             // end point 3 4, so the short y form replaces c.
             pdf__moveto(p, 0, 0);
             pdf__curveto(p, 1, 2, 3, 4, 5, 6);
             pdf__curveto(p, 1, 2, 3.0000001, 4, 3, 4);
             pdf__endpath(p);
         }, "0 0 m\n1 2 3 4 5 6 c\n1 2 3 4 y\n" "n\n"},
        {"relative curve from one start", [](PDF *p) {
             // All three points are offsets from (10,10). Chaining them one after another would
             // give 11 11, 13 13 and 16 17 instead.
             pdf__moveto(p, 10, 10);
             pdf__rcurveto(p, 1, 1, 2, 2, 3, 4);
             pdf__endpath(p);
         }, "10 10 m\n11 11 12 12 13 14 c\nn\n"},
        {"shortcut curves", [](PDF *p) {
             // The first curve leaves horizontally to (1,0), adds (2,3) for (3,3) and arrives
             // vertically at (3,7). The second leaves vertically to (3,8), adds (2,3) for (5,11)
             // and arrives horizontally at (9,11).
             pdf__moveto(p, 0, 0);
             pdf_hvcurveto(p, 1, 2, 3, 4);
             pdf_vhcurveto(p, 1, 2, 3, 4);
             pdf__endpath(p);
         }, "0 0 m\n1 0 3 3 3 7 c\n3 8 5 11 9 11 c\nn\n"},
        {"rectangle", [](PDF *p) {
             pdf__rect(p, 10, 20, 30, 40);
             pdf__fill(p);
         }, "10 20 30 40 re\nf\n"},
        {"circle", [](PDF *p) {
             // Four quarter curves, each with control points 0.55228 of the radius away from its
             // ends, followed by a closepath.
             pdf__circle(p, 0, 0, 10);
             pdf__stroke(p);
         }, "10 0 m\n"
            "10 5.5228 5.5228 10 0 10 c\n"
            "-5.5228 10 -10 5.5228 -10 0 c\n"
            "-10 -5.5228 -5.5228 -10 0 -10 c\n"
            "5.5228 -10 10 -5.5228 10 0 c\n"
            "h\nS\n"},
        {"arc of a quarter", [](PDF *p) {
             // With no path open, the arc begins with a move to its own start point.
             pdf__arc(p, 0, 0, 10, 0, 90);
             pdf__stroke(p);
         }, "10 0 m\n10 5.5228 5.5228 10 0 10 c\nS\n"},
        {"arc appended at its start", [](PDF *p) {
             // The current point is already the start of the arc, so no connecting line is
             // written.
             pdf__moveto(p, 10, 0);
             pdf__arc(p, 0, 0, 10, 0, 90);
             pdf__endpath(p);
         }, "10 0 m\n10 5.5228 5.5228 10 0 10 c\nn\n"},
        {"arc appended elsewhere", [](PDF *p) {
             // Start and end angle are equal, so no curve remains. What is left is the line from
             // (1,1) to the start point (10,0).
             pdf__moveto(p, 1, 1);
             pdf__arc(p, 0, 0, 10, 0, 0);
             pdf__endpath(p);
         }, "1 1 m\n10 0 l\nn\n"},
        {"painting operators", [](PDF *p) {
             // Each painting call ends the path, so a new rectangle is needed before the next one.
             // Clipping paints nothing and therefore writes W followed by n.
             pdf__rect(p, 0, 0, 1, 1);
             pdf__closepath_stroke(p);
             pdf__rect(p, 0, 0, 1, 1);
             pdf__fill_stroke(p);
             pdf__rect(p, 0, 0, 1, 1);
             pdf__closepath_fill_stroke(p);
             pdf__rect(p, 0, 0, 1, 1);
             pdf__clip(p);
         }, "0 0 1 1 re\ns\n0 0 1 1 re\nB\n0 0 1 1 re\nb\n"
            "0 0 1 1 re\nW n\n"},
    };
    return cases;
}

} // namespace

// Runs each row from level 0 and compares the whole output, so an extra operator fails as well as
// a missing one.
TEST_F(Drawing, OperatorsOnPage)
{
    for (const OpCase &c : page_cases()) {
        SCOPED_TRACE(c.name);
        /* a fresh level for every case */
        ASSERT_EQ(raised([&] {
            // Without the reset, the width 2 left by the first case would still be mirrored, and
            // the setlinewidth(1) in the defaults case would write 1 w.
            ppt->sl = 0;
            pdf_init_gstate(p);
        }), 0);
        EXPECT_EQ(run(c.steps), c.expected);
        // A row has to end its path and match its saves, or the next one would start in the wrong
        // scope or level.
        EXPECT_EQ(p->state_sp, 0);
        EXPECT_EQ(ppt->sl, 0);
    }
}

TEST_F(Drawing, EvenoddFillRule)
{
    // Set directly in the drawing state, since only the effect on the painters is tested here.
    ppt->fillrule = pdf_fill_evenodd;
    EXPECT_EQ(run([](PDF *p) {
        // The order must match the expected text. Only operators that fill or clip take the star;
        // n, S and s stay as they are.
        static void (*const painters[])(PDF *) = {
            pdf__endpath, pdf__stroke, pdf__closepath_stroke, pdf__fill,
            pdf__fill_stroke, pdf__closepath_fill_stroke, pdf__clip};
        for (auto paint : painters) {
            // The painter called before has closed the path, so each one gets a new subpath.
            pdf__moveto(p, 0, 0);
            paint(p);
        }
    }), "0 0 m\nn\n0 0 m\nS\n0 0 m\ns\n0 0 m\nf*\n0 0 m\nB*\n0 0 m\nb*\n"
        "0 0 m\nW* n\n");

    /* initialising the level brings the winding rule back */
    ASSERT_EQ(raised([&] { pdf_init_gstate(p); }), 0);
    EXPECT_EQ(ppt->fillrule, pdf_fill_winding);
}

/* a Type 3 glyph description gets every setter's operator */
TEST_F(Drawing, GlyphScopeAlwaysWrites)
{
    p->state_stack[0] = pdf_state_glyph;
    EXPECT_EQ(run([](PDF *p) {
        // Width 1 is the starting value and the second 2 is a repeat, so on a page these three
        // lines would give just one operator. Here each call must write its own.
        pdf__setlinewidth(p, 1);
        pdf__setlinewidth(p, 2);
        pdf__setlinewidth(p, 2);
        pdf__setlinecap(p, 0);
        pdf__setlinejoin(p, 0);
        pdf__setmiterlimit(p, 10);
        pdf__setflat(p, 1);
        pdf__setdash(p, 0, 0);
    }), "1 w\n2 w\n2 w\n0 J\n0 j\n10 M\n1 i\n[] 0 d\n");
}

TEST_F(Drawing, PathScopeAndCurrentPoint)
{
    ASSERT_EQ(raised([&] { pdf__moveto(p, 3, 4); }), 0);
    // The first move pushes one path entry on top of the page scope.
    EXPECT_EQ(p->state_sp, 1);
    EXPECT_EQ(PDF_GET_STATE(p), pdf_state_path);
    EXPECT_EQ(gs().x, 3);
    EXPECT_EQ(gs().startx, 3);

    /* a second subpath stays in the one path entry */
    ASSERT_EQ(raised([&] { pdf__rect(p, 7, 8, 1, 1); }), 0);
    EXPECT_EQ(p->state_sp, 1);
    // The rectangle has moved the start of the subpath to its own corner, the point a closepath
    // returns to.
    EXPECT_EQ(gs().starty, 8);

    ASSERT_EQ(raised([&] { pdf__stroke(p); }), 0);
    // Painting pops the path entry, which uncovers the page scope again, and sets the current
    // point back to 0.
    EXPECT_EQ(p->state_sp, 0);
    EXPECT_EQ(PDF_GET_STATE(p), pdf_state_page);
    EXPECT_EQ(gs().x, 0);
    EXPECT_EQ(gs().y, 0);
    EXPECT_EQ(output(), "3 4 m\n7 8 1 1 re\nS\n");
}

TEST_F(Drawing, OpenTextObjectIsEnded)
{
    struct Case {
        const char *name;
        Steps steps;
        const char *expected;
    };
    const Case cases[] = {
        {"moveto", [](PDF *p) { pdf__moveto(p, 1, 2); }, "ET\n1 2 m\n"},
        {"rect", [](PDF *p) { pdf__rect(p, 1, 2, 3, 4); }, "ET\n1 2 3 4 re\n"},
        {"save", [](PDF *p) { pdf__save(p); }, "ET\nq\n"},
        {"concat", [](PDF *p) { pdf__translate(p, 1, 0); },
         "ET\n1 0 0 1 1 0 cm\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The move and rectangle cases leave a path open and the save case leaves level 1, so
        // scope, level and mirror are all set back by hand.
        ASSERT_EQ(raised([&] {
            p->state_sp = 0;
            ppt->sl = 0;
            pdf_init_gstate(p);
        }), 0);
        // Only the flag is set and no BT is written, so the expected text starts with ET alone.
        p->in_text = pdc_true;
        EXPECT_EQ(run(c.steps), c.expected);
        EXPECT_FALSE(p->in_text);
    }

    /* a line setter leaves the text object open */
    p->in_text = pdc_true;
    // Unlike path and matrix operators, a line width may be set inside a text object, so no ET is
    // written.
    EXPECT_EQ(run([](PDF *p) { pdf__setlinewidth(p, 5); }), "5 w\n");
    EXPECT_TRUE(p->in_text);
    p->in_text = pdc_false;
}

TEST_F(Drawing, TopDownSystem)
{
    p->ydirection = -1.0;
    // The matrix maps y to 842 - y: the origin moves to the top edge and y grows downwards.
    EXPECT_EQ(run([](PDF *p) { pdf_set_topdownsystem(p, 842); }),
              "1 0 0 -1 0 842 cm\n");
    // In the flipped space the angles change sign, so rotate 30 writes a sine of -0.5 and skew 45
    // a tangent of -1. Translation and scaling are written unchanged.
    EXPECT_EQ(run([](PDF *p) {
        pdf__rotate(p, 30);
        pdf__skew(p, 45, 0);
        pdf__translate(p, 1, 2);
        pdf__scale(p, 2, 3);
    }), "0.866 -0.5 0.5 0.866 0 0 cm\n1 -1 0 1 0 0 cm\n"
        "1 0 0 1 1 2 cm\n2 0 0 3 0 0 cm\n");

    /* initgraphics also undoes the flip */
    ASSERT_EQ(raised([&] {
        // The transformations above are still in the mirror, so the level is started afresh with
        // the flip as its only matrix. The output of this preparation is then thrown away.
        pdf_init_gstate(p);
        pdf_set_topdownsystem(p, 842);
    }), 0);
    (void) output();
    // The flip is its own inverse, since 842 - (842 - y) is y, so undoing it writes the same
    // matrix again.
    EXPECT_EQ(run([](PDF *p) { pdf__initgraphics(p); }),
              "1 0 0 -1 0 842 cm\n");

    EXPECT_EQ(run([](PDF *p) {
        // The height is negated, so that a positive height still extends up the page from the
        // given corner.
        pdf__rect(p, 10, 20, 30, 40);
        pdf__endpath(p);
        /* counterclockwise on the page: clockwise in the flipped space */
        pdf__arc(p, 0, 0, 10, 0, 90);
        pdf__endpath(p);
        /* the circle runs the same way whatever the system */
        pdf__circle(p, 0, 0, 10);
        pdf__endpath(p);
    }), "10 20 30 -40 re\nn\n"
        "10 0 m\n10 -5.5228 5.5228 -10 0 -10 c\nn\n"
        "10 0 m\n"
        "10 5.5228 5.5228 10 0 10 c\n"
        "-5.5228 10 -10 5.5228 -10 0 c\n"
        "-10 -5.5228 -5.5228 -10 0 -10 c\n"
        "5.5228 -10 10 -5.5228 10 0 c\n"
        "h\nn\n");

    /* no flip on a bottom-up page */
    p->ydirection = 1.0;
    EXPECT_EQ(run([](PDF *p) { pdf_set_topdownsystem(p, 842); }), "");
}

/* number of curve pieces an arc is cut into */
TEST_F(Drawing, ArcPieces)
{
    struct Case {
        bool clockwise;
        double alpha, beta;
        // Counts the c operators, which can be 0 when start and end fall on the same angle.
        int curves;
    };
    // A curve covers at most a quarter turn: 0 to 100 needs 90 plus 10 degrees, so two. A
    // clockwise arc from 0 to 90 goes the long way round, 270 degrees in three curves. The 1e18
    // case sweeps 360 plus 280, which is 640 degrees and takes eight.
    const Case cases[] = {
        {false, 0, 360, 4},   {false, 45, 45, 0},  {false, 0, 100, 2},
        {false, 360, 0, 0},   {true, 0, 360, 0},   {true, 0, 90, 3},
        {true, 90, 0, 1},     {false, 350, 10, 1}, {false, -90, 90, 2},
        {false, 0, 720, 8},   {false, 0, 450, 5},  {true, 450, 0, 5},
        /* beyond two turns: one turn and the rest (1e18 = 280 mod 360) */
        {false, 0, 1e18, 8},  {true, 1e18, -1e18, 7},
        {false, 1e17, 1e17 + 1e3, 8}, {true, -1e15, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.clockwise ? "arcn " : "arc ")
                                        << c.alpha << " " << c.beta);
        std::string s = run([&](PDF *p) {
            if (c.clockwise)
                pdf__arcn(p, 0, 0, 10, c.alpha, c.beta);
            else
                pdf__arc(p, 0, 0, 10, c.alpha, c.beta);
            // Ends the path, so that the next case starts with its own move again.
            pdf__endpath(p);
        });
        int curves = 0, moves = 0;
        // Stops at each line feed and looks at the character before it, which is the operator's
        // last letter. The increment steps past the line feed found.
        for (size_t i = 0; (i = s.find('\n', i)) != std::string::npos; i++) {
            if (s[i - 1] == 'c')
                curves++;
            else if (s[i - 1] == 'm')
                moves++;
        }
        EXPECT_EQ(curves, c.curves) << s;
        // Even an arc without any curve has to set its start point.
        EXPECT_EQ(moves, 1) << s;
    }
}

/* a sweep of more than a turn ends where it should, not back at its start */
TEST_F(Drawing, LongArcsEndAtTheirEndAngle)
{
    // 450 degrees is a full turn plus 90, so the last curve must end at (0,10) and not back at
    // (10,0).
    std::string s = run([](PDF *p) {
        pdf__arc(p, 0, 0, 10, 0, 450);
        pdf__endpath(p);
    });
    EXPECT_NE(s.find(" 0 10 c\nn\n"), std::string::npos) << s;
    s = run([](PDF *p) {
        pdf__arc(p, 0, 0, 10, 0, 1e18);     /* ends at 280 degrees */
        pdf__lineto(p, 0, 0);
        pdf__endpath(p);
    });
    // The end point is 10 times the cosine and sine of 280 degrees. The line that follows in the
    // searched text makes sure this is the last curve.
    EXPECT_NE(s.find(" 1.7365 -9.8481 c\n0 0 l\n"), std::string::npos) << s;
}

TEST_F(Drawing, ArcPieceEndsOnTheCircle)
{
    /* 0 to 100: a quarter and a 10-degree piece ending at 100 degrees */
    std::string s = run([](PDF *p) {
        // Control points for the short piece lie at 4/3 tan(2.5 degrees) of the radius, about
        // 0.5821, and the end point is (10 cos 100, 10 sin 100), or (-1.7365, 9.8481).
        pdf__arc(p, 0, 0, 10, 0, 100);
        pdf__endpath(p);
    });
    EXPECT_EQ(s, "10 0 m\n10 5.5228 5.5228 10 0 10 c\n"
                 "-0.5821 10 -1.1632 9.9492 -1.7365 9.8481 c\nn\n");
}

TEST_F(Drawing, SaveLevels)
{
    // All 27 saves run under a single raised call, so err is 0 only if none of them was refused.
    int err = raised([&] {
        for (int i = 0; i < 27; i++)
            pdf__save(p);
    });
    ASSERT_EQ(err, 0) << errmsg();
    EXPECT_EQ(ppt->sl, 27);
    (void) output();

    // The 28th save must fail before it writes q or raises the level, otherwise the stream and the
    // mirror would disagree about the depth.
    EXPECT_EQ(raised([&] { pdf__save(p); }), 2204);
    EXPECT_EQ(errmsg(), "Too many save levels (max. 27)");
    EXPECT_EQ(ppt->sl, 27);
    EXPECT_EQ(output(), "");

    ASSERT_EQ(raised([&] {
        for (int i = 0; i < 27; i++)
            pdf__restore(p);
    }), 0);
    EXPECT_EQ(ppt->sl, 0);
    (void) output();

    // All levels are closed again, so one more restore has nothing to match and must not write a
    // Q.
    EXPECT_EQ(raised([&] { pdf__restore(p); }), 2202);
    EXPECT_EQ(errmsg(), "Invalid restore (no matching save level)");
    EXPECT_EQ(output(), "");
}

/* every rejected argument: its error, nothing written, state unchanged */
TEST_F(Drawing, RejectedArguments)
{
    // The lambdas that use these two values capture them by copy.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        Steps steps;
        int errnum;
        const char *message;    /* NULL: not compared */
    };
    // Matrices are judged as they would be printed: 0.00001 comes out as 0, so that matrix counts
    // as degenerate. Skews of 90 and -270 degrees are refused because the tangent has no finite
    // value there. Values that are not finite numbers get their own error, 1111, whatever the
    // parameter's range.
    const Case cases[] = {
        {"degenerate", [](PDF *p) { pdf__concat(p, 1, 0, 0, 0, 5, 5); },
         1114, "Matrix [1 0 0 0 5 5] is degenerated"},
        {"prints as zero",
         [](PDF *p) { pdf__concat(p, 1, 0, 0, 0.00001, 0, 0); }, 1114,
         NULL},
        {"scale to zero", [](PDF *p) { pdf__scale(p, 0, 1); }, 1101, NULL},
        {"skew 90", [](PDF *p) { pdf__skew(p, 90, 0); }, 1108,
         "Floating-point parameter 'alpha' has bad value 90"},
        {"skew -270", [](PDF *p) { pdf__skew(p, 0, -270); }, 1108,
         "Floating-point parameter 'beta' has bad value -270"},
        {"skew 360.5", [](PDF *p) { pdf__skew(p, 360.5, 0); }, 1108, NULL},
        {"scale near zero", [](PDF *p) { pdf__scale(p, 0.0000001, 1); },
         1101, NULL},
        {"translate nan", [=](PDF *p) { pdf__translate(p, 0, nan); }, 1111,
         NULL},
        {"rotate huge", [](PDF *p) { pdf__rotate(p, 2e18); }, 1109, NULL},
        {"concat inf", [=](PDF *p) { pdf__concat(p, 1, 0, 0, 1, inf, 0); },
         1111, NULL},
        {"linewidth 0", [](PDF *p) { pdf__setlinewidth(p, 0); }, 1107, NULL},
        {"linewidth nan", [=](PDF *p) { pdf__setlinewidth(p, nan); }, 1111,
         NULL},
        {"linecap 3", [](PDF *p) { pdf__setlinecap(p, 3); }, 1106,
         "Integer parameter 'cap' has bad value 3"},
        {"linejoin -1", [](PDF *p) { pdf__setlinejoin(p, -1); }, 1106, NULL},
        {"miter 0.5", [](PDF *p) { pdf__setmiterlimit(p, 0.5); }, 1107,
         NULL},
        {"flat 101", [](PDF *p) { pdf__setflat(p, 101); }, 1109, NULL},
        {"dash negative", [](PDF *p) { pdf__setdash(p, -1, 2); }, 1107,
         NULL},
        {"arc radius 0", [](PDF *p) { pdf__arc(p, 0, 0, 0, 0, 90); }, 1107,
         NULL},
        {"circle radius 0", [](PDF *p) { pdf__circle(p, 0, 0, 0); }, 1107,
         NULL},
        {"moveto inf", [=](PDF *p) { pdf__moveto(p, inf, 0); }, 1111, NULL},
        {"rect nan height",
         [=](PDF *p) { pdf__rect(p, 0, 0, 1, nan); }, 1111, NULL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With a text object marked as open, a call that ended it before checking its arguments
        // would give itself away by an ET and a cleared flag.
        p->in_text = pdc_true;
        EXPECT_EQ(raised([&] { c.steps(p); }), c.errnum);
        if (c.message != NULL) {
            EXPECT_EQ(errmsg(), c.message);
        }
        EXPECT_EQ(output(), "");
        EXPECT_TRUE(p->in_text);
        EXPECT_EQ(p->state_sp, 0);
        // The mirror must be untouched as well: a value stored without its operator would make a
        // later valid call look like a repeat. The cases also rely on this, since nothing is reset
        // between them.
        EXPECT_EQ(gs().x, 0);
        EXPECT_EQ(gs().ctm.a, 1);
        EXPECT_EQ(gs().ctm.e, 0);
        EXPECT_EQ(gs().lwidth, 1);
        EXPECT_EQ(gs().lcap, 0);
    }
    p->in_text = pdc_false;

    /* the option parser refuses dash arrays it can't take */
    const char *bad_lists[] = {"dasharray {1}", "dasharray {1 2 3 4 5 6 7 8 9}",
                               "dasharray {0 1}", "dashphase -1"};
    // The lists hold one value, nine values, a zero length and a negative phase, in that order.
    // Only a refusal is required here, not a particular error number.
    for (const char *optlist : bad_lists) {
        SCOPED_TRACE(optlist);
        EXPECT_NE(raised([&] { pdf__setdashpattern(p, optlist); }), 0);
        EXPECT_EQ(output(), "");
        EXPECT_FALSE(gs().dashed);
    }
}

TEST_F(Drawing, ScopeStackLimits)
{
    // Points at the last entry of the stack, so the path entry that pdf_begin_path wants to push
    // has no room.
    p->state_sp = PDF_STATE_STACK_SIZE - 1;
    p->state_stack[p->state_sp] = pdf_state_page;
    EXPECT_EQ(raised([&] { pdf_begin_path(p); }), 2910);
    EXPECT_EQ(errmsg(), "State stack overflow in function 'pdf_begin_path'");

    // At the bottom entry there is nothing left to pop, so ending a path must be refused.
    p->state_sp = 0;
    EXPECT_EQ(raised([&] { pdf_end_path(p); }), 2912);
    EXPECT_EQ(errmsg(), "State stack underflow in function 'pdf_end_path'");
}

TEST_F(Drawing, CtmMirror)
{
    ASSERT_EQ(raised([&] {
        pdf__translate(p, 10, 20);
        pdf__scale(p, 2, 2);
        pdf__rotate(p, 90);
    }), 0) << errmsg();
    /* rotation, then scaling, then translation of user space */
    EXPECT_NEAR(gs().ctm.a, 0, 1e-12);
    // The scaling by 2 turns the rotation matrix 0 1 -1 0 into 0 2 -2 0. The tolerance is there
    // because the computed cosine of 90 degrees is not exactly 0.
    EXPECT_NEAR(gs().ctm.b, 2, 1e-12);
    EXPECT_NEAR(gs().ctm.c, -2, 1e-12);
    EXPECT_NEAR(gs().ctm.d, 0, 1e-12);
    // Rotation and scaling leave the translation alone, so it can be compared exactly.
    EXPECT_EQ(gs().ctm.e, 10);
    EXPECT_EQ(gs().ctm.f, 20);
    (void) output();

    // The target equals the mirrored CTM apart from rounding, so the product counts as the
    // identity and nothing is written.
    EXPECT_EQ(run([](PDF *p) { pdf__setmatrix(p, 0, 2, -2, 0, 10, 20); }),
              "");
    // Going to the identity writes the full inverse. The determinant is 4, so 2 and -2 become -0.5
    // and 0.5, and the translation becomes (-2*20)/4 = -10 and (2*10)/4 = 5.
    EXPECT_EQ(run([](PDF *p) { pdf__setmatrix(p, 1, 0, 0, 1, 0, 0); }),
              "0 -0.5 0.5 0 -10 5 cm\n");
}

/* ---- the public functions ----------------------------------------------- */

TEST_F(Drawing, PublicFunctions)
{
    // Takes the client's route through the scope checks, so the order must be legal: a line or
    // curve needs a path opened by a move, and painting or clipping ends it.
    EXPECT_EQ(client_call(p, [](PDF *p) {
        PDF_moveto(p, 1, 2);
        PDF_lineto(p, 3, 4);
        PDF_curveto(p, 1, 2, 3, 4, 5, 6);
        PDF_closepath(p);
        PDF_stroke(p);
        PDF_rect(p, 0, 0, 1, 1);
        PDF_clip(p);
        PDF_save(p);
        PDF_translate(p, 1, 1);
        PDF_restore(p);
        PDF_setlinewidth(p, 2);
        PDF_setlinecap(p, 1);
        static const float dash[] = {3, 2};
        // Two values give a dash pattern, a length of 1 returns to solid lines, and a length of 0
        // then finds them solid already and writes nothing.
        PDF_setpolydash(p, dash, 2);
        PDF_setpolydash(p, dash, 1);
        PDF_setpolydash(p, dash, 0);
        PDF_setdashpattern(p, "dasharray {4 1}");
        PDF_setdash(p, 0, 0);
    }), 0) << PDF_get_errmsg(p);
    EXPECT_EQ(output(), "1 2 m\n3 4 l\n1 2 3 4 5 6 c\nh\nS\n0 0 1 1 re\nW n\n"
                        "q\n1 0 0 1 1 1 cm\nQ\n2 w\n1 J\n[3 2 ]0 d\n[] 0 d\n"
                        "[4 1 ]0 d\n[] 0 d\n");
}

TEST_F(Drawing, PublicFunctionsCheckTheScope)
{
    // Through the interface a line needs path scope, so on a page the call is refused before it
    // reaches the worker.
    EXPECT_EQ(client_call(p, [](PDF *p) { PDF_lineto(p, 1, 2); }), 2100);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Function must not be called in 'page' scope");
    EXPECT_STREQ(PDF_get_apiname(p), "PDF_lineto");

    /* once the client got the exception, every call is refused */
    EXPECT_EQ(client_call(p, [](PDF *p) {
        // Both calls would be legal on a page, yet they do nothing and raise nothing, which is why
        // client_call returns 0.
        PDF_moveto(p, 1, 2);
        PDF_setlinewidth(p, 3);
    }), 0);
    EXPECT_EQ(output(), "");
}

TEST_F(Drawing, PolydashTooLong)
{
    EXPECT_EQ(client_call(p, [](PDF *p) {
        // One value more than the eight allowed. The message names the function's own parameter,
        // darray, and not the dasharray option.
        static const float dash[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        PDF_setpolydash(p, dash, 9);
    }), 1124);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Too many 'darray' parameters (maximum 8)");
    EXPECT_EQ(output(), "");
}

/* the values reach the option list in the ordinary number format, so a
 * tiny value passes the option check instead of being cut to 0 first */
TEST_F(Drawing, PolydashValuesKeepTheirPrecision)
{
    EXPECT_EQ(client_call(p, [](PDF *p) {
        // The value 0.00001 is above 0 and passes the option check; only the shorter number format
        // of the content stream turns it into 0.
        static const float dash[] = {1e-5f, 2};
        PDF_setpolydash(p, dash, 2);
    }), 0) << PDF_get_errmsg(p);
    EXPECT_EQ(output(), "[0 2 ]0 d\n");
}

TEST_F(Drawing, PolydashWithoutArray)
{
    // The length says 2 but there is no array, so the pointer has to be checked before any value
    // is read.
    EXPECT_EQ(client_call(p, [](PDF *p) { PDF_setpolydash(p, NULL, 2); }),
              1100);
    EXPECT_STREQ(PDF_get_errmsg(p), "Parameter 'darray' is empty");
}

/* Inside an uncoloured pattern no colour may be set, so the reset leaves
 * the colour alone and still resets the line settings. */
TEST_F(Drawing, ResetInsideUncolouredPattern)
{
    // The fixture's pattern list is kept aside, because the test puts a local object in its place.
    pdf_pattern *list = p->pattern;
    int number = p->pattern_number;
    // Type 1 is a coloured pattern and type 2 an uncoloured one. The order matters: the first
    // round leaves the fill at gray 0.5, so in the second a reset that touched the colour would
    // have something to change and would show up.
    for (int painttype : {1, 2}) {
        SCOPED_TRACE(painttype);
        pdf_pattern pattern = {PDC_BAD_ID, painttype, pdc_false};
        p->pattern = &pattern;
        // Must agree with the list, which now holds this single pattern.
        p->pattern_number = 1;
        p->state_stack[0] = pdf_state_pattern;

        // Width 3 is reset to 1 and no colour operator appears for either type.
        EXPECT_EQ(run([](PDF *p) {
            pdf__setlinewidth(p, 3);
            pdf__initgraphics(p);
        }), "3 w\n1 w\n");

        /* setting a colour there is still refused */
        EXPECT_EQ(raised([&] {
            // The coloured pattern accepts the colour, while the uncoloured one refuses it with
            // 2352.
            pdf__setcolor(p, "fill", "gray", 0.5, 0, 0, 0);
        }), painttype == 2 ? 2352 : 0);
        (void) output();

        // Must be put back before the round ends, because pattern is a local variable and the list
        // would otherwise point to an object that no longer exists.
        p->pattern = list;
        p->pattern_number = number;
    }
}
