/* Matchboxes: the option list, the rectangle with its offsets (also in
 * top-down coordinates), the exact operators of fill and border, the list
 * of a drawing state and its queries ("usematchbox" values, corners in the
 * coordinates of the query, the info keywords and their errors). */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "drawing_fixture.h"

#include "p_gstate.h"
#include "p_intern.h"
#include "p_mbox.h"
#include "p_util.h"
#include "pc_contain.h"

namespace {

// Adds helpers for parsing, recording and querying matchboxes to the drawing fixture. Records
// returned by parse() belong to the test, which deletes them; recorded ones live in the list of
// the drawing state until TearDown().
class Mbox : public DrawingFixture {
protected:
    void TearDown() override
    {
        // The list exists only after a named matchbox was recorded. It is deleted while the
        // context still stands, and the pointer is cleared so that nothing later finds a deleted
        // list.
        if (ppt->mboxes != NULL)
            pdc_vtr_delete(ppt->mboxes);
        ppt->mboxes = NULL;
        DrawingFixture::TearDown();
    }

    /* parses a matchbox option list; NULL (and the error) on failure */
    pdf_mbox *parse(const char *optlist, int *err = NULL)
    {
        // A caller that passes err expects a failure and checks the number itself; without err a
        // parse error fails the test. On an error the assignment in the lambda is never reached,
        // so the result stays null.
        pdf_mbox *mbox = NULL;
        int e = raised([&] { mbox = pdf_parse_mbox_optlist(p, optlist); });
        if (err != NULL)
            *err = e;
        else
            EXPECT_EQ(e, 0) << optlist << ": " << errmsg();
        return mbox;
    }

    /* records a matchbox of that name with rectangle r on the drawing
     * state, under the current transformation */
    void record(const char *name, const pdc_rectangle &r)
    {
        // The braces keep a name with a space in it, such as "my box", together as one option
        // value.
        std::string opts = std::string("name {") + name + "}";
        pdf_mbox *mbox = parse(opts.c_str());
        ASSERT_NE(mbox, nullptr);
        ASSERT_EQ(raised([&] {
            // The rectangle is set first because adding takes the matchbox as it is at that
            // moment. The original is deleted right afterwards, so the list must hold a copy of
            // its own.
            pdf_set_mbox_rectangle(p, mbox, &r, 0);
            pdf_add_page_mbox(p, mbox);
        }), 0) << errmsg();
        pdf_delete_mbox(p, mbox);
    }

    double info(const char *name, int num, const char *keyword, int *err)
    {
        // The result keeps this odd value when the query raises an error, so it cannot be mistaken
        // for an answer.
        double v = -12345;
        *err = raised([&] {
            v = pdf__info_matchbox(p, name, 0, num, keyword);
        });
        return v;
    }
};

pdc_rectangle rect(double llx, double lly, double urx, double ury)
{
    pdc_rectangle r;
    pdc_rect_init(&r, llx, lly, urx, ury);
    return r;
}

/* ---- the option list ---------------------------------------------------- */

TEST_F(Mbox, NewRecordHasTheDefaults)
{
    pdf_mbox *m = parse("");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, nullptr);
    EXPECT_EQ(m->boxheight[0], PDF_BOXHEIGHT_CAPHEIGHT);
    EXPECT_EQ(m->boxheight[1], PDF_BOXHEIGHT_NONE);
    const double clip[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; i++) {
        // The default clipping is the whole element, kept as percentages: 0 and 1 stand for 0% and
        // 100%, whatever the size of the element.
        EXPECT_EQ(m->clipping[i], clip[i]);
        EXPECT_TRUE(m->percentclipping[i]);
    }
    EXPECT_EQ(m->fillcolor.type, color_none);
    EXPECT_EQ(m->strokecolor.type, color_gray); /* black once parsed */
    EXPECT_EQ(m->strokecolor.value[0], 0);
    EXPECT_EQ(m->borderwidth, 0);
    EXPECT_EQ(m->dashlength, 0);
    EXPECT_TRUE(m->drawleft && m->drawbottom && m->drawright && m->drawtop);
    EXPECT_FALSE(m->innerbox || m->openrect);
    EXPECT_EQ(m->offsetleft, 0);
    EXPECT_EQ(m->offsettop, 0);
    EXPECT_EQ(m->ctm.a, 1);
    EXPECT_EQ(m->ctm.d, 1);
    pdf_delete_mbox(p, m);
}

TEST_F(Mbox, OptionListFillsTheRecord)
{
    // One list sets nearly every option away from its default, so a value stored in the wrong
    // member shows. drawright is left out on purpose of the list and must keep its default beside
    // drawleft false.
    pdf_mbox *m = parse("name box1 fillcolor {rgb 1 0 0} "
                        "strokecolor {gray 0.5} borderwidth 2 "
                        "dasharray {3 1} dashphase 1 linecap round "
                        "linejoin bevel drawleft false openrect innerbox "
                        "boxheight {ascender 12} clipping {0 10% 50 100%}");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "box1");
    EXPECT_EQ(m->fillcolor.type, color_rgb);
    EXPECT_EQ(m->fillcolor.value[0], 1);
    EXPECT_EQ(m->strokecolor.type, color_gray);
    EXPECT_EQ(m->strokecolor.value[0], 0.5);
    EXPECT_EQ(m->borderwidth, 2);
    // The length counts the entries of the dash array, here 3 and 1, and not their sum.
    EXPECT_EQ(m->dashlength, 2);
    EXPECT_EQ(m->dasharray[0], 3);
    EXPECT_EQ(m->dasharray[1], 1);
    EXPECT_EQ(m->dashphase, 1);
    // Keywords are stored as the numbers that the PDF operators take: round is line cap 1, bevel
    // is line join 2.
    EXPECT_EQ(m->linecap, 1);
    EXPECT_EQ(m->linejoin, 2);
    EXPECT_FALSE(m->drawleft);
    EXPECT_TRUE(m->drawright);
    EXPECT_TRUE(m->openrect);
    EXPECT_TRUE(m->innerbox);
    EXPECT_EQ(m->boxheight[0], PDF_BOXHEIGHT_ASCENDER);
    EXPECT_EQ(m->boxheight[1], 12);
    // A percentage is stored as a fraction and a plain number as it is. The flag beside it is
    // therefore needed to tell 1 unit from 100%.
    const double clip[4] = {0, 0.1, 50, 1};
    const pdc_bool pc[4] = {pdc_false, pdc_true, pdc_false, pdc_true};
    for (int i = 0; i < 4; i++) {
        EXPECT_DOUBLE_EQ(m->clipping[i], clip[i]) << i;
        EXPECT_EQ(m->percentclipping[i], pc[i]) << i;
    }
    EXPECT_EQ(pdf_get_mbox_info(p, m, "openrect"), 1);
    EXPECT_EQ(pdf_get_mbox_info(p, m, "innerbox"), 1);
    // The matchbox has a name, yet this query answers 0 for the keyword.
    EXPECT_EQ(pdf_get_mbox_info(p, m, "name"), 0);
    pdf_delete_mbox(p, m);
}

TEST_F(Mbox, ClippingBoxInElementUnits)
{
    pdc_box b;
    // Without a matchbox the box is still filled in with the whole element, so a caller can use it
    // whatever the result is.
    EXPECT_FALSE(pdf_get_mbox_clipping(p, NULL, 200, 100, &b));
    EXPECT_EQ(b.ur.x, 200);
    EXPECT_EQ(b.ur.y, 100);

    pdf_mbox *m = parse("clipping {10% 0 50% 100}");
    // Percentages refer to the element: 10% and 50% of the width 200 are 20 and 100. The result is
    // true because the box is smaller than the element.
    EXPECT_TRUE(pdf_get_mbox_clipping(p, m, 200, 100, &b));
    EXPECT_EQ(b.ll.x, 20);
    EXPECT_EQ(b.ll.y, 0);
    EXPECT_EQ(b.ur.x, 100);
    EXPECT_EQ(b.ur.y, 100);
    pdf_delete_mbox(p, m);

    m = parse("clipping {0 0 100% 100}");
    // 100% of the width and 100 units of height cover the whole element, so there is nothing to
    // clip and the result is false.
    EXPECT_FALSE(pdf_get_mbox_clipping(p, m, 200, 100, &b));
    pdf_delete_mbox(p, m);
}

struct OffsetCase {
    const char *optlist;
    double ydir;
    int flags;
    pdc_rectangle expected;   /* for the rectangle 0 0 200 100 */
};

// Horizontal percentages refer to the width 200, vertical ones to the height 100, so a margin of
// 10% is 20 and 10. A margin moves the sides inwards, while a single offset is added to its own
// side and takes the place of the margin there: offsettop 5% gives 100 + 5 = 105.
const OffsetCase offset_cases[] = {
    {"", 1, 0, {0, 0, 200, 100}},
    {"margin 10", 1, 0, {10, 10, 190, 90}},
    {"margin 10%", 1, 0, {20, 10, 180, 90}},
    {"margin 10 offsetleft 3 offsettop 5%", 1, 0, {3, 10, 190, 105}},
    {"offsetleft 50% offsetright -25%", 1, 0, {100, 0, 150, 100}},
    /* top-down: bottom and top move the other way */
    {"margin 10", -1, 0, {10, -10, 190, 110}},
    {"offsetbottom 5 offsettop 20%", -1, 0, {0, -5, 200, 80}},
    {"margin 10", 1,
     rectflag_keep_left | rectflag_keep_right | rectflag_keep_bottom |
         rectflag_keep_top,
     {0, 0, 200, 100}},
    {"margin 10", 1, rectflag_keep_bottom, {10, 0, 190, 90}},
};

TEST_F(Mbox, RectangleOffsets)
{
    for (const OffsetCase &c : offset_cases) {
        SCOPED_TRACE(c.optlist);
        pdf_mbox *m = parse(c.optlist);
        ASSERT_NE(m, nullptr);
        // The direction multiplies the vertical offsets only. With -1, offsettop 20% becomes 100 -
        // 20 = 80 while left and right stay as they are.
        p->ydirection = c.ydir;
        pdc_rectangle r = rect(0, 0, 200, 100);
        pdf_set_mbox_rectangle(p, m, &r, c.flags);
        EXPECT_DOUBLE_EQ(m->rect.llx, c.expected.llx);
        EXPECT_DOUBLE_EQ(m->rect.lly, c.expected.lly);
        EXPECT_DOUBLE_EQ(m->rect.urx, c.expected.urx);
        EXPECT_DOUBLE_EQ(m->rect.ury, c.expected.ury);
        pdf_delete_mbox(p, m);
    }
    // The direction belongs to the context and not to the matchbox, so it is put back before the
    // fixture goes on.
    p->ydirection = 1;
}

TEST_F(Mbox, OptionListErrorsLeaveNothingBehind)
{
    struct {
        const char *optlist;
        int errnum;
    } cases[] = {
        {"linecap 3", 1418},
        {"linejoin sharp", 1412},
        {"borderwidth -1", 1416},
        {"dasharray {0}", 1416},
        {"clipping {1 2 3}", 1402},
        {"name a fillcolor {hsv 1 1 1}", 1414},
        {"name a strokecolor {rgb 2 0 0}", 1412},
        {"name a strokecolor {spot 1}", 2014},
        {"colour red", 1400},
    };
    // Some rows fail on a colour after a name has been given, so the list is refused when part of
    // it was already good.
    for (const auto &c : cases) {
        int err = 0;
        EXPECT_EQ(parse(c.optlist, &err), nullptr) << c.optlist;
        EXPECT_EQ(err, c.errnum) << c.optlist << ": " << errmsg();
    }
}

/* ---- drawing -------------------------------------------------------------- */

struct DrawCase {
    const char *what;
    const char *optlist;
    int flags;
    const char *expected;   /* operators for the rectangle 0 0 200 100 */
};

// Fill and border are asked for separately; with neither flag set there is nothing to draw.
const int fb = drawflag_fill | drawflag_border;

// A full border ends with h, which closes the path. When a side is missing the path stays open,
// and the next side that is drawn starts with a move of its own. The fill path has no h but
// returns to its first corner.
const DrawCase draw_cases[] = {
    {"nothing asked for: nothing, not even save/restore", "name a",
     fb | drawflag_saverestore, ""},
    {"border width 0 draws no border", "strokecolor {rgb 1 0 0}", fb, ""},
    {"stroke colour none draws no border", "borderwidth 1 strokecolor none",
     fb, ""},
    {"fill only when the flag asks for it", "fillcolor {gray 0.5}",
     drawflag_border, ""},
    {"a margin draws the border inside", "borderwidth 1 margin 10", fb,
     "10 10 m\n190 10 l\n190 90 l\n10 90 l\nh\nS\n"},
    {"fill and border in save and restore",
     "fillcolor {gray 0.5} strokecolor {rgb 1 0 0} borderwidth 2",
     fb | drawflag_saverestore,
     "q\n0.5 g\n0 0 m\n200 0 l\n200 100 l\n0 100 l\n0 0 l\nf\n"
     "1 0 0 RG\n2 w\n0 0 m\n200 0 l\n200 100 l\n0 100 l\nh\nS\nQ\n"},
    {"line style", "borderwidth 3 dasharray {4 2} dashphase 1 linecap round "
     "linejoin bevel",
     fb,
     "3 w\n[4 2 ]1 d\n1 J\n2 j\n0 0 m\n200 0 l\n200 100 l\n0 100 l\nh\nS\n"},
    {"no bottom: the right side starts its own path",
     "borderwidth 1 drawbottom false", fb,
     "200 0 m\n200 100 l\n0 100 l\n0 0 l\nS\n"},
    {"no top: the left side moves first and is not closed",
     "borderwidth 1 drawtop false", fb,
     "0 0 m\n200 0 l\n200 100 l\n0 100 m\n0 0 l\nS\n"},
    {"no left: three sides, open", "borderwidth 1 drawleft false", fb,
     "0 0 m\n200 0 l\n200 100 l\n0 100 l\nS\n"},
    {"no side at all: the settings but no path",
     "borderwidth 2 strokecolor {gray 0.5} drawleft false drawbottom false "
     "drawright false drawtop false",
     fb, "0.5 G\n2 w\n"},
    {"openrect leaves the sides the caller names open",
     "borderwidth 1 openrect", fb | drawflag_open_left | drawflag_open_top,
     "0 0 m\n200 0 l\n200 100 l\nS\n"},
    {"open flags without openrect change nothing", "borderwidth 1",
     fb | drawflag_open_left,
     "0 0 m\n200 0 l\n200 100 l\n0 100 l\nh\nS\n"},
};

TEST_F(Mbox, DrawingWritesExactOperators)
{
    for (const DrawCase &c : draw_cases) {
        SCOPED_TRACE(c.what);
        pdf_mbox *m = parse(c.optlist);
        ASSERT_NE(m, nullptr);
        // run() gives back the operators that the lambda wrote to the page, so the comparison also
        // catches settings that should not be there.
        std::string got = run([&](PDF *) {
            /* each case starts from the default state of its own level */
            pdf__save(p);
            pdc_rectangle r = rect(0, 0, 200, 100);
            pdf_set_mbox_rectangle(p, m, &r, 0);
            pdf_draw_mbox_rectangle(p, m, c.flags);
            pdf__restore(p);
        });
        // The outer q and Q come from the save and restore in the lambda. A case with
        // drawflag_saverestore has a second pair inside them.
        EXPECT_EQ(got, std::string("q\n") + c.expected + "Q\n");
        pdf_delete_mbox(p, m);
    }
}

// The query takes one side at a time and answers whether a border is drawn there, which needs both
// the option of that side and a visible border.
TEST_F(Mbox, DrawBorderQuery)
{
    pdf_mbox *m = parse("borderwidth 1 drawtop false");
    EXPECT_TRUE(pdf_get_mbox_drawborder(p, m, drawflag_open_left));
    EXPECT_TRUE(pdf_get_mbox_drawborder(p, m, drawflag_open_bottom));
    EXPECT_FALSE(pdf_get_mbox_drawborder(p, m, drawflag_open_top));
    // Three sides are drawn, but the value 16 still gives false.
    EXPECT_FALSE(pdf_get_mbox_drawborder(p, m, 16));
    pdf_delete_mbox(p, m);
    m = parse("strokecolor {gray 0.5}"); /* no width: no border at all */
    EXPECT_FALSE(pdf_get_mbox_drawborder(p, m, drawflag_open_left));
    pdf_delete_mbox(p, m);
}

/* ---- the list and its queries --------------------------------------------- */

TEST_F(Mbox, ListKeepsRecordingOrderAndOwnsItsNames)
{
    /* without a name nothing is recorded */
    pdf_mbox *anon = parse("borderwidth 1");
    pdf_add_page_mbox(p, anon);
    pdf_delete_mbox(p, anon);
    // The list is created by the first named matchbox, so it is still missing after an unnamed
    // one.
    EXPECT_EQ(ppt->mboxes, nullptr);

    record("a", rect(0, 0, 10, 10));
    record("b", rect(0, 0, 20, 20));
    record("a", rect(0, 0, 30, 30));
    for (int i = 0; i < 20; i++) /* into the third chunk */
        record("c", rect(0, 0, 1, 1));

    int count = -1;
    // Number 0 asks for no matchbox: the result is null and only the count is delivered. A null
    // list stands for the list of the current drawing state.
    EXPECT_EQ(pdf_get_mbox(p, NULL, "a", 0, &count), nullptr);
    EXPECT_EQ(count, 2);
    pdf_get_mbox(p, NULL, NULL, 0, &count);
    EXPECT_EQ(count, 23);
    pdf_get_mbox(p, NULL, "zz", 0, &count);
    EXPECT_EQ(count, 0);

    // Numbers start at 1 and count only matchboxes of the given name, so the "b" recorded in
    // between is skipped and the second "a" is the one with 30.
    pdf_mbox *second = pdf_get_mbox(p, NULL, "a", 2, NULL);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rect.urx, 30);
    EXPECT_EQ(pdf_get_mbox(p, NULL, "a", 3, NULL), nullptr);
    // Without a name the number runs over the whole list in the order of recording, so 2 is "b"
    // with 20.
    EXPECT_EQ(pdf_get_mbox(p, ppt->mboxes, NULL, 2, NULL)->rect.urx, 20);
}

TEST_F(Mbox, UsematchboxRanges)
{
    record("a", rect(0, 0, 10, 10));
    record("b", rect(0, 0, 10, 10));
    record("a", rect(0, 0, 10, 10));
    record("my box", rect(0, 0, 10, 10));

    // The result is a range from first to last. A number too high or an unknown name is not an
    // error but gives an empty range, such as 5 to 2 or 1 to 0, and a loop over it does nothing.
    struct {
        const char *value;
        const char *name;
        int first, last;
        int errnum;
        const char *message;
    } cases[] = {
        /* values as the option parser hands them over */
        {"a", "a", 1, 2, 0, NULL},
        {"a 2", "a", 2, 2, 0, NULL},
        {"a 5", "a", 5, 2, 0, NULL},
        {"b 2", "b", 2, 1, 0, NULL},
        {"a all", "a", 1, 2, 0, NULL},
        {"a ALL", "a", 1, 2, 0, NULL},
        {"c", "c", 1, 0, 0, NULL},
        {"{my box} 1", "my box", 1, 1, 0, NULL},
        {"", NULL, 1, 0, 0, NULL},
        {"a 1 anything", "a", 1, 1, 0, NULL},
        {"a 0", NULL, 0, 0, 1410,
         "Option 'usematchbox' has bad integer value '0'"},
        {"a some", NULL, 0, 0, 1414,
         "Option 'usematchbox' has bad keyword 'some'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        int first = -1, last = -1;
        const char *name = NULL;
        int err = raised([&] {
            name = pdf_get_usematchbox(p, "usematchbox", c.value, &first,
                                       &last);
        });
        EXPECT_EQ(err, c.errnum) << errmsg();
        if (c.errnum != 0) {
            EXPECT_EQ(errmsg(), c.message);
            // The name and the range mean nothing after an error, so only number and message are
            // compared in those rows.
            continue;
        }
        if (c.name == NULL) {
            EXPECT_EQ(name, nullptr);
        } else {
            EXPECT_STREQ(name, c.name);
        }
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

TEST_F(Mbox, CornersAreGivenInTheCoordinatesOfTheQuery)
{
    /* recorded under a scaled, moved system, queried after the restore */
    ASSERT_EQ(raised([&] {
        pdf__save(p);
        // The matrix turns x into 2x + 10 and y into 3y + 20, so the corner 10 10 ends at 30 50
        // and the box measures 20 by 30.
        pdc_matrix m = {2, 0, 0, 3, 10, 20};
        pdf_concat_raw(p, &m);
    }), 0);
    record("s", rect(0, 0, 10, 10));
    // The transformation is gone when the query runs, so the matchbox must have kept the one it
    // was recorded under.
    ASSERT_EQ(raised([&] { pdf__restore(p); }), 0);

    /* and one under a rotation by 90 degrees */
    ASSERT_EQ(raised([&] {
        pdf__save(p);
        // The matrix turns x y into -y x, so the corner 40 0 moves to 0 40 and the corner 0 10 to
        // -10 0.
        pdc_matrix m = {0, 1, -1, 0, 0, 0};
        pdf_concat_raw(p, &m);
    }), 0);
    record("r", rect(0, 0, 40, 10));
    ASSERT_EQ(raised([&] { pdf__restore(p); }), 0);

    // Corners are numbered from the lower left one counterclockwise, as seen in the recording
    // system. Width and height are lengths along the sides, so the turned box is still 40 by 10.
    // For a matchbox that does not exist "name" gives -1 and the other keywords 0.
    struct {
        const char *name;
        int num;
        const char *keyword;
        double value;
    } cases[] = {
        {"s", 1, "count", 1},
        {"*", 1, "count", 2},
        {"*", 0, "count", 2},   /* the number is not used for count */
        {"s", 1, "exists", 1},
        {"s", 1, "width", 20},
        {"s", 1, "height", 30},
        {"s", 1, "x1", 10}, {"s", 1, "y1", 20},
        {"s", 1, "x2", 30}, {"s", 1, "y2", 20},
        {"s", 1, "x3", 30}, {"s", 1, "y3", 50},
        {"s", 1, "x4", 10}, {"s", 1, "y4", 50},
        {"r", 1, "width", 40},
        {"r", 1, "height", 10},
        {"r", 1, "x2", 0}, {"r", 1, "y2", 40},
        {"r", 1, "x4", -10}, {"r", 1, "y4", 0},
        {"*", 2, "X3", -10},    /* keywords ignore case; the second box */
        {"s", 2, "exists", 0},
        {"s", 3, "name", -1},
        {"s", 3, "x1", 0},
        {"s", 3, "width", 0},
        {"none", 1, "exists", 0},
        {"none", 1, "count", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.num) + " " +
                     c.keyword);
        int err = 0;
        double v = info(c.name, c.num, c.keyword, &err);
        EXPECT_EQ(err, 0) << errmsg();
        EXPECT_NEAR(v, c.value, 1e-9);
    }

    /* "name" gives a string handle of a copy */
    int err = 0;
    // Queries return a double, also for a string. The number is a handle that has to be turned
    // into an integer before the string can be fetched.
    double h = info("*", 2, "name", &err);
    ASSERT_EQ(err, 0) << errmsg();
    EXPECT_STREQ(pdf_get_utilstring(p, (int) h), "r");
}

TEST_F(Mbox, InfoErrors)
{
    record("a", rect(0, 0, 10, 10));

    // A null argument is treated like an empty one. The number 0 is refused here for "x1" and
    // "name", although "count" accepts it, because only these keywords need a certain matchbox.
    struct {
        const char *name;
        int num;
        const char *keyword;
        int errnum;
        const char *message;
    } cases[] = {
        {NULL, 1, "count", 1100, "Parameter 'boxname' is empty"},
        {"", 1, "count", 1100, "Parameter 'boxname' is empty"},
        {"a", 1, "", 1100, "Parameter 'keyword' is empty"},
        {"a", 1, NULL, 1100, "Parameter 'keyword' is empty"},
        {"a", 1, "area", 1110,
         "String parameter 'keyword' has bad value 'area'"},
        {"a", 0, "x1", 1106, "Integer parameter 'num' has bad value 0"},
        {"a", -3, "exists", 1106, "Integer parameter 'num' has bad value -3"},
        {"a", 0, "name", 1106, "Integer parameter 'num' has bad value 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        int err = 0;
        // The value is not looked at, because each row must raise an error before there is one.
        info(c.name, c.num, c.keyword, &err);
        EXPECT_EQ(err, c.errnum);
        EXPECT_EQ(errmsg(), c.message);
    }
}

} // namespace
