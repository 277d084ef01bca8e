/* Fit options: what an option list puts into the record for images and for
 * text lines (defaults, margins, shrink limits, positions, keywords), the
 * refusals of the parser, the conversion of "position" keywords, and the
 * matchbox that the record owns. */
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "pdf_fixture.h"

#include "p_intern.h"
#include "p_mbox.h"
#include "pc_optparse.h"

namespace {

/* every fit option row, as a text-line table carries them */
const pdc_defopt fit_options[] = {
    PDF_FIT_OPTIONS
    PDF_FIT_TEXTLINE_OPTIONS
    PDC_OPT_TERMINATE
};

// Holds one fit record and the context it is filled in. The record has no initialiser, so each
// test has to call read() or pdf_init_fit_options() before it ends, because TearDown() passes the
// record to the cleanup function.
class Fit : public ::testing::Test {
protected:
    Context ctx;
    PDF *p = ctx.p;
    pdf_fit_options fit;

    // Runs even when an ASSERT has left the test early, so a matchbox still held by the record is
    // released. It may follow a cleanup made by the test itself.
    void TearDown() override
    {
        (void) raised(p, [&] { pdf_cleanup_fit_options(p, &fit); });
    }

    /* initialises the record for a caller and reads the option list */
    int read(int caller, const char *optlist)
    {
        // Starting from the defaults on each call keeps the cases of a loop independent of each
        // other.
        pdf_init_fit_options(p, pdc_false, &fit);
        // The caller bit has to be added after the initialisation and before the options are
        // fetched, since it decides what is taken over: alignchar and margin reach the record for
        // text lines but not for images.
        fit.flags |= caller;
        return raised(p, [&] {
            // Parsing and fetching both run inside raised(), so an error from either step comes
            // back as its number, and 0 means the list was accepted.
            pdc_resopt *resopts = pdc_parse_optionlist(
                p->pdc, optlist, fit_options, NULL, pdc_true);
            pdf_get_fit_options(p, pdc_false, &fit, resopts);
        });
    }
};

const int xobject = PDF_FIT_XOBJECT;
const int textline = PDF_FIT_TEXTLINE;

struct FitCase {
    const char *what;
    int caller;
    const char *optlist;
    pdc_fitmethod method;
    double box[2];
    double margin[2];
    double shrinklimit;
    double position[2];
    int orientate;
    double rotate;
    pdc_bool showborder;
    // One fit_ bit for each option taken over. An option that is ignored for the caller leaves its
    // bit clear, and showborder sets none.
    unsigned int mask;
    int alignchar;
};

// Each row gives the complete expected record, so an option that disturbs another field is noticed
// too. Values are stored converted: "shrinklimit 50%" and "shrinklimit 0.5" both become 0.5,
// "orientate west" becomes 90 and "South" 180, and a single margin of 5 becomes 5 in both
// directions.
const FitCase fit_cases[] = {
    {"nothing given: the defaults", xobject, "", pdc_nofit, {0, 0}, {0, 0},
     0.75, {0, 0}, 0, 0, pdc_false, 0, 0},
    {"one margin serves both directions", textline, "margin 5", pdc_nofit,
     {0, 0}, {5, 5}, 0.75, {0, 0}, 0, 0, pdc_false, fit_margin, 0},
    {"two margins", textline, "margin {5 2}", pdc_nofit, {0, 0}, {5, 2},
     0.75, {0, 0}, 0, 0, pdc_false, fit_margin, 0},
    {"a margin for an image is accepted and changes nothing", xobject,
     "margin 5", pdc_nofit, {0, 0}, {0, 0}, 0.75, {0, 0}, 0, 0, pdc_false, 0,
     0},
    {"shrinklimit as a percentage", textline, "shrinklimit 50%", pdc_nofit,
     {0, 0}, {0, 0}, 0.5, {0, 0}, 0, 0, pdc_false, fit_shrinklimit, 0},
    {"shrinklimit as a fraction", xobject, "shrinklimit 0.5", pdc_nofit,
     {0, 0}, {0, 0}, 0.5, {0, 0}, 0, 0, pdc_false, fit_shrinklimit, 0},
    {"box, method, rotation, orientation, border", xobject,
     "fitmethod auto boxsize {100 50} rotate 30 orientate west showborder",
     pdc_tauto, {100, 50}, {0, 0}, 0.75, {0, 0}, 90, 30, pdc_true,
     fit_fitmethod | fit_boxsize | fit_rotate | fit_orientate, 0},
    {"keywords ignore case", xobject, "fitmethod MEET orientate South",
     pdc_meet, {0, 0}, {0, 0}, 0.75, {0, 0}, 180, 0, pdc_false,
     fit_fitmethod | fit_orientate, 0},
    {"a position pair", xobject, "position {25 75}", pdc_nofit, {0, 0},
     {0, 0}, 0.75, {25, 75}, 0, 0, pdc_false, fit_position, 0},
    {"alignchar for text lines", textline, "alignchar .", pdc_nofit, {0, 0},
     {0, 0}, 0.75, {0, 0}, 0, 0, pdc_false, fit_alignchar, '.'},
    {"alignchar none", textline, "alignchar none", pdc_nofit, {0, 0}, {0, 0},
     0.75, {0, 0}, 0, 0, pdc_false, fit_alignchar, 0},
    {"alignchar is not read for images", xobject, "alignchar .", pdc_nofit,
     {0, 0}, {0, 0}, 0.75, {0, 0}, 0, 0, pdc_false, 0, 0},
};

TEST_F(Fit, OptionListsFillTheRecord)
{
    for (const FitCase &c : fit_cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(c.caller, c.optlist), 0) << errmsg(p);
        EXPECT_EQ(fit.fitmethod, c.method);
        EXPECT_EQ(fit.boxsize[0], c.box[0]);
        EXPECT_EQ(fit.boxsize[1], c.box[1]);
        EXPECT_EQ(fit.margin[0], c.margin[0]);
        EXPECT_EQ(fit.margin[1], c.margin[1]);
        EXPECT_DOUBLE_EQ(fit.shrinklimit, c.shrinklimit);
        EXPECT_EQ(fit.position[0], c.position[0]);
        EXPECT_EQ(fit.position[1], c.position[1]);
        EXPECT_EQ(fit.orientate, c.orientate);
        EXPECT_EQ(fit.rotate, c.rotate);
        EXPECT_EQ(fit.showborder, c.showborder);
        EXPECT_EQ(fit.mask, c.mask);
        EXPECT_EQ(fit.alignchar, c.alignchar);
        // None of the lists names a matchbox, and the last four fields are not set by any option
        // used here, so they must keep their initial values.
        EXPECT_EQ(fit.matchbox, nullptr);
        EXPECT_EQ(fit.pcmask, 0u);
        EXPECT_EQ(fit.refpoint[0], 0);
        EXPECT_EQ(fit.refpoint[1], 0);
    }
}

struct PositionCase {
    const char *optlist;
    double x, y;
};

/* single keywords copy x into y, so "top" alone stays at 0 0 and "right"
 * alone goes to 100 100; in a pair a keyword overrides the number */
const PositionCase position_cases[] = {
    {"position center", 50, 50},
    {"position right", 100, 100},
    {"position top", 0, 0},
    {"position bottom", 0, 0},
    {"position left", 0, 0},
    {"position 30", 30, 30},
    {"position {left top}", 0, 100},
    {"position {right bottom}", 100, 0},
    {"position {top right}", 100, 100},
    {"position {center left}", 0, 0},
    {"position {center center}", 50, 50},
    {"position {10 top}", 10, 100},
    {"position {-20 250}", -20, 250},
};

// The order of keywords in a pair does not matter where each belongs to its own axis: {top right}
// gives 100 100. Plain numbers are kept even outside 0 to 100, as in {-20 250}.
TEST_F(Fit, PositionKeywordsConvertToPercentages)
{
    for (const PositionCase &c : position_cases) {
        SCOPED_TRACE(c.optlist);
        ASSERT_EQ(read(xobject, c.optlist), 0) << errmsg(p);
        EXPECT_EQ(fit.position[0], c.x);
        EXPECT_EQ(fit.position[1], c.y);
        EXPECT_EQ(fit.mask, (unsigned) fit_position);
    }

    /* the conversion works in place on the values the annotation code
     * hands over as well */
    pdc_scalar v[2] = {PDF_POS_RIGHT, 40};
    pdf_set_position_values(p, v, 2);
    EXPECT_EQ(v[0], 100);
    EXPECT_EQ(v[1], 40);
}

struct RefusalCase {
    int caller;
    const char *optlist;
    int errnum;
    const char *message; /* NULL: only the number is checked */
};

// The number tells the kind of refusal: one value for boxsize gives 1402, three for position 1404,
// a negative margin or box side 1416. Errors inside a nested matchbox list are raised through the
// same call, so they arrive here like the others.
const RefusalCase refusal_cases[] = {
    {xobject, "shrinklimit 150%", 1419, NULL},
    {textline, "stamp ltr", 1438, "Option 'stamp' not supported in Folvex Vosk"},
    {textline, "leader {x}", 1438,
     "Option 'leader' not supported in Folvex Vosk"},
    {xobject, "fitmethod stretch", 1414,
     "Option 'fitmethod' has bad keyword 'stretch'"},
    {xobject, "orientate up", 1414, NULL},
    {xobject, "boxsize 100", 1402, NULL},
    {xobject, "position {10 20 30}", 1404, NULL},
    {textline, "margin -1", 1416, NULL},
    {xobject, "boxsize {-1 10}", 1416, NULL},
    {xobject, "rotate x", 1412, NULL},
    {xobject, "matchbox {linecap 3}", 1418, NULL},
    {xobject, "matchbox {fillcolor {hsv 1 1 1}}", 1414, NULL},
};

TEST_F(Fit, ParserRefusesBadValues)
{
    for (const RefusalCase &c : refusal_cases) {
        SCOPED_TRACE(c.optlist);
        EXPECT_EQ(read(c.caller, c.optlist), c.errnum) << errmsg(p);
        if (c.message != NULL) {
            EXPECT_EQ(errmsg(p), c.message);
        }
        /* a matchbox whose list fails is not left half-built */
        EXPECT_EQ(fit.matchbox, nullptr);
    }
}

// The record owns the matchbox created while the options are read. Cleanup releases it and resets
// the pointer to NULL, which is why a second call, and a third one from TearDown(), finds nothing
// to do.
TEST_F(Fit, MatchboxBelongsToTheRecord)
{
    ASSERT_EQ(read(xobject, "matchbox {name pic borderwidth 2} fitmethod meet"),
              0)
        << errmsg(p);
    ASSERT_NE(fit.matchbox, nullptr);
    EXPECT_STREQ(fit.matchbox->name, "pic");
    EXPECT_EQ(fit.matchbox->borderwidth, 2);
    // The mask is compared as a whole, so exactly these two bits may be set.
    EXPECT_EQ(fit.mask, (unsigned) (fit_matchbox | fit_fitmethod));

    pdf_cleanup_fit_options(p, &fit);
    EXPECT_EQ(fit.matchbox, nullptr);
    pdf_cleanup_fit_options(p, &fit); /* nothing left: nothing happens */
}

TEST_F(Fit, HorizontalOrientations)
{
    // The initialisation is needed although only orientate is tested, because TearDown() cleans up
    // the whole record.
    pdf_init_fit_options(p, pdc_false, &fit);
    const int angles[] = {0, 90, 180, 270};
    // Text or images turned by 0 or 180 degrees still run horizontally, while 90 and 270 make them
    // vertical.
    const pdc_bool horizontal[] = {pdc_true, pdc_false, pdc_true, pdc_false};
    for (int i = 0; i < 4; i++) {
        fit.orientate = angles[i];
        EXPECT_EQ(pdf_is_horiz_orientated(&fit), horizontal[i]) << angles[i];
    }
}

} // namespace
