/* Paths: the path scope, the current point, construction operators, arcs and
 * circles as Bezier curves, painting and clipping.  Every call writes its
 * operator into the current content stream at once. */
#include <cmath>

#include "p_font.h"
#include "p_gstate.h"
#include "pc_output.h"
#include "pc_util.h"

/* degrees to radians */
#define PDF_DEG2RAD 0.0174532925199433

/* Bezier factor of a quarter circle */
#define PDF_CIRCLE_K 0.552284749

// The pointer leads to the record of the present save level in the current content stream, so
// p->curr_ppt must be set. A pointer held across a save, a restore or a change of stream would
// name the wrong record.
static pdf_gstate *pdf_curr_gstate(PDF *p)
{
    pdf_ppt *ppt = p->curr_ppt;
    return &ppt->gstate[ppt->sl];
}

/* ---- the path scope ----------------------------------------------------- */

void pdf_begin_path(PDF *p)
{
    // A further moveto or rect within an open path returns here, so one path scope holds several
    // subpaths and is pushed only once.
    if (PDF_GET_STATE(p) == pdf_state_path)
        return;

    // PDF does not allow path operators inside a text object, so open text is ended first.
    pdf_end_text(p);
    // state_sp is raised before the store, so PDF_STATE_STACK_SIZE - 1 is the last index that can
    // be filled; from there the push is refused and the state stays as it was.
    if (p->state_sp == PDF_STATE_STACK_SIZE - 1) {
        pdc_error(p->pdc, 2910, "pdf_begin_path", NULL, NULL, NULL);
        return;
    }
    p->state_stack[++p->state_sp] = pdf_state_path;
}

// Pops the scope that pdf_begin_path pushed, which brings back the state below it. The current
// point returns to the origin, so a relative move after painting counts from (0, 0).
void pdf_end_path(PDF *p)
{
    pdf_gstate *gs;

    if (p->state_sp == 0) {
        pdc_error(p->pdc, 2912, "pdf_end_path", NULL, NULL, NULL);
        return;
    }
    p->state_sp--;

    gs = pdf_curr_gstate(p);
    gs->x = 0;
    gs->y = 0;
}

/* ---- construction ------------------------------------------------------- */

void pdf__moveto(PDF *p, pdc_scalar x, pdc_scalar y)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    pdc_check_number(p->pdc, "x", x);
    pdc_check_number(p->pdc, "y", y);

    // The scope opens before "m" is written, so that whatever ends the open text comes ahead of
    // the operator.
    pdf_begin_path(p);
    gs->startx = gs->x = x;
    gs->starty = gs->y = y;
    pdc_put_op(p->out, "m\n", x, y);
}

// The sum goes through pdf__moveto and is checked again there: from (10, 20) an offset of (5, -5)
// starts a new subpath at (15, 15).
void pdf__rmoveto(PDF *p, pdc_scalar x, pdc_scalar y)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    pdc_check_number(p->pdc, "x", x);
    pdc_check_number(p->pdc, "y", y);
    pdf__moveto(p, gs->x + x, gs->y + y);
}

// Opens no path scope of its own: it continues the path that a moveto or rect began. startx and
// starty stay untouched, so that pdf__closepath still finds the start of the subpath.
void pdf__lineto(PDF *p, pdc_scalar x, pdc_scalar y)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    pdc_check_number(p->pdc, "x", x);
    pdc_check_number(p->pdc, "y", y);

    pdc_put_op(p->out, "l\n", x, y);
    gs->x = x;
    gs->y = y;
}

void pdf__rlineto(PDF *p, pdc_scalar x, pdc_scalar y)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    pdc_check_number(p->pdc, "x", x);
    pdc_check_number(p->pdc, "y", y);
    pdf__lineto(p, gs->x + x, gs->y + y);
}

/* the six coordinates of a curve */
static void pdf_check_curve_args(PDF *p, pdc_scalar x_1, pdc_scalar y_1,
                                 pdc_scalar x_2, pdc_scalar y_2,
                                 pdc_scalar x_3, pdc_scalar y_3)
{
    pdc_check_number(p->pdc, "x_1", x_1);
    pdc_check_number(p->pdc, "y_1", y_1);
    pdc_check_number(p->pdc, "x_2", x_2);
    pdc_check_number(p->pdc, "y_2", y_2);
    pdc_check_number(p->pdc, "x_3", x_3);
    pdc_check_number(p->pdc, "y_3", y_3);
}

void pdf__curveto(PDF *p, pdc_scalar x_1, pdc_scalar y_1, pdc_scalar x_2,
                  pdc_scalar y_2, pdc_scalar x_3, pdc_scalar y_3)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    pdf_check_curve_args(p, x_1, y_1, x_2, y_2, x_3, y_3);

    /* second control point on the end point: the short form */
    if (std::fabs(x_2 - x_3) < PDC_FLOAT_PREC &&
        std::fabs(y_2 - y_3) < PDC_FLOAT_PREC)
        pdc_put_op(p->out, "y\n", x_1, y_1, x_3, y_3);
    else
        pdc_put_op(p->out, "c\n", x_1, y_1, x_2, y_2, x_3, y_3);

    gs->x = x_3;
    gs->y = y_3;
}

// All three pairs are offsets from the same point, the current one at the call; pdf_rrcurveto
// counts each from the point before it.
void pdf__rcurveto(PDF *p, pdc_scalar x_1, pdc_scalar y_1, pdc_scalar x_2,
                   pdc_scalar y_2, pdc_scalar x_3, pdc_scalar y_3)
{
    pdf_gstate *gs = pdf_curr_gstate(p);
    pdc_scalar x = gs->x, y = gs->y;

    pdf_check_curve_args(p, x_1, y_1, x_2, y_2, x_3, y_3);
    pdf__curveto(p, x + x_1, y + y_1, x + x_2, y + y_2, x + x_3, y + y_3);
}

// Sums the steps into offsets from the current point: (10, 0), (5, 5), (0, 10) become (10, 0),
// (15, 5), (15, 15).
void pdf_rrcurveto(PDF *p, pdc_scalar x_1, pdc_scalar y_1, pdc_scalar x_2,
                   pdc_scalar y_2, pdc_scalar x_3, pdc_scalar y_3)
{
    pdf__rcurveto(p, x_1, y_1, x_1 + x_2, y_1 + y_2, x_1 + x_2 + x_3,
                  y_1 + y_2 + y_3);
}

// The curve leaves horizontally and arrives vertically, so the first y step and the last x step
// are zero.
void pdf_hvcurveto(PDF *p, pdc_scalar x_1, pdc_scalar x_2, pdc_scalar y_2,
                   pdc_scalar y_3)
{
    pdf_rrcurveto(p, x_1, 0, x_2, y_2, 0, y_3);
}

void pdf_vhcurveto(PDF *p, pdc_scalar y_1, pdc_scalar x_2, pdc_scalar y_2,
                   pdc_scalar x_3)
{
    pdf_rrcurveto(p, 0, y_1, x_2, y_2, x_3, 0);
}

void pdf__rect(PDF *p, pdc_scalar x, pdc_scalar y, pdc_scalar width,
               pdc_scalar height)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    pdc_check_number(p->pdc, "x", x);
    pdc_check_number(p->pdc, "y", y);
    pdc_check_number(p->pdc, "width", width);
    pdc_check_number(p->pdc, "height", height);

    pdf_begin_path(p);
    gs->startx = gs->x = x;
    gs->starty = gs->y = y;
    // With ydirection at -1 the height is negated: y = 100 and height 50 cover 50 to 100. The
    // current point stays at the corner given.
    pdc_put_op(p->out, "re\n", x, y, width, p->ydirection * height);
}

void pdf__closepath(PDF *p)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    pdc_puts(p->out, "h\n");
    gs->x = gs->startx;
    gs->y = gs->starty;
}

/* ---- arcs and circles --------------------------------------------------- */

void pdf_short_arc(PDF *p, pdc_scalar x, pdc_scalar y, pdc_scalar r,
                   pdc_scalar alpha, pdc_scalar beta)
{
    // Each control point lies on the tangent at its end of the arc, h radii away. For 90 degrees h
    // is 4/3 * (1 - 0.7071) / 0.7071, about 0.5523. A falling angle makes h negative, which turns
    // both tangents round for the clockwise case. alpha and beta must differ, or the sine below
    // the fraction is zero.
    pdc_scalar a = alpha * PDF_DEG2RAD;
    pdc_scalar b = beta * PDF_DEG2RAD;
    pdc_scalar ca = std::cos(a), sa = std::sin(a);
    pdc_scalar cb = std::cos(b), sb = std::sin(b);
    pdc_scalar h = 4.0 / 3.0 * (1 - std::cos((b - a) / 2)) /
                   std::sin((b - a) / 2);

    pdf__curveto(p, x + r * (ca - h * sa), y + r * (sa + h * ca),
                 x + r * (cb + h * sb), y + r * (sb - h * cb),
                 x + r * cb, y + r * sb);
}

/* The sweep of an arc from alpha to beta in the direction given, in
 * degrees from 0 up: a negative difference goes round once more, as often
 * as needed.  A sweep of more than two turns keeps one turn and its rest,
 * so that huge angles cost a few curves and still end where they should. */
static pdc_scalar pdf_arc_sweep(pdc_scalar from, pdc_scalar to)
{
    pdc_scalar sweep = to - from;

    if (sweep < 0) {
        // From 90 to 60 the difference of -30 becomes a sweep of 330; -400 first shrinks to -40
        // and then becomes 320.
        sweep = std::fmod(sweep, 360.0);
        if (sweep < 0)
            sweep += 360;
    } else if (sweep > 720) {
        // 1000 degrees become 360 + 280 = 640, which ends at the same point. Exactly 720 is left
        // as two turns.
        sweep = 360 + std::fmod(sweep, 360.0);
    }
    return sweep;
}

// Draws the arc in pieces of at most 90 degrees, counterclockwise in the coordinates written if
// orient is positive, otherwise clockwise. The angles are used as they come; the callers have
// already applied ydirection to them.
void pdf_orient_arc(PDF *p, pdc_scalar x, pdc_scalar y, pdc_scalar r,
                    pdc_scalar alpha, pdc_scalar beta, pdc_scalar orient)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    /* the start within one turn, the end at the same sweep from it */
    if (orient > 0) {
        pdc_scalar sweep = pdf_arc_sweep(alpha, beta);
        alpha = std::fmod(alpha, 360.0);
        beta = alpha + sweep;
    } else {
        // The ends are swapped because the angle falls from alpha to beta: 0 to 90 gives a sweep
        // of 270 and so a new beta of -270.
        pdc_scalar sweep = pdf_arc_sweep(beta, alpha);
        alpha = std::fmod(alpha, 360.0);
        beta = alpha - sweep;
    }

    {
        pdc_scalar rad = alpha * PDF_DEG2RAD;
        pdc_scalar startx = x + r * std::cos(rad);
        pdc_scalar starty = y + r * std::sin(rad);

        // Outside a path the arc starts one; inside, a line joins the current point to the start
        // of the arc. The comparison is exact, so even a rounding difference writes a short line.
        if (PDF_GET_STATE(p) != pdf_state_path)
            pdf__moveto(p, startx, starty);
        else if (gs->x != startx || gs->y != starty)
            pdf__lineto(p, startx, starty);
    }

    if (orient > 0) {
        while (beta < alpha)
            beta += 360;
        // An empty sweep leaves just the start point or the joining line, and pdf_short_arc is not
        // called with equal angles.
        if (alpha == beta)
            return;
        // A sweep of 200 from 0 gives 0 to 90 and 90 to 180 here and leaves 180 to 200 for the
        // last call. A rest of exactly 90 is left for that call too.
        while (beta - alpha > 90) {
            pdf_short_arc(p, x, y, r, alpha, alpha + 90);
            alpha += 90;
        }
    } else {
        while (alpha < beta)
            alpha += 360;
        if (alpha == beta)
            return;
        while (alpha - beta > 90) {
            pdf_short_arc(p, x, y, r, alpha, alpha - 90);
            alpha -= 90;
        }
    }

    if (alpha != beta)
        pdf_short_arc(p, x, y, r, alpha, beta);
}

/* centre, radius and angles of an arc */
static void pdf_check_arc_args(PDF *p, pdc_scalar x, pdc_scalar y,
                               pdc_scalar r, pdc_scalar alpha,
                               pdc_scalar beta)
{
    pdc_check_number(p->pdc, "x", x);
    pdc_check_number(p->pdc, "y", y);
    pdc_check_number_limits(p->pdc, "r", r, PDC_FLOAT_PREC, PDC_FLOAT_MAX);
    pdc_check_number(p->pdc, "alpha", alpha);
    pdc_check_number(p->pdc, "beta", beta);
}

void pdf__arc(PDF *p, pdc_scalar x, pdc_scalar y, pdc_scalar r,
              pdc_scalar alpha, pdc_scalar beta)
{
    pdf_check_arc_args(p, x, y, r, alpha, beta);
    // If ydirection is -1, negating both angles and the orientation mirrors the whole arc, so that
    // it still looks counterclockwise in a system whose y axis points down.
    pdf_orient_arc(p, x, y, r, p->ydirection * alpha, p->ydirection * beta,
                   p->ydirection);
}

void pdf__arcn(PDF *p, pdc_scalar x, pdc_scalar y, pdc_scalar r,
               pdc_scalar alpha, pdc_scalar beta)
{
    pdf_check_arc_args(p, x, y, r, alpha, beta);
    pdf_orient_arc(p, x, y, r, p->ydirection * alpha, p->ydirection * beta,
                   -p->ydirection);
}

// Four quarter curves run from (x + r, y) by way of (x, y + r) and back. With r = 100 the control
// points lie about 55.23 from the axes. The circle is a subpath of its own, and the current point
// ends at (x + r, y).
void pdf__circle(PDF *p, pdc_scalar x, pdc_scalar y, pdc_scalar r)
{
    pdc_scalar rk = r * PDF_CIRCLE_K;

    pdc_check_number(p->pdc, "x", x);
    pdc_check_number(p->pdc, "y", y);
    pdc_check_number_limits(p->pdc, "r", r, PDC_FLOAT_PREC, PDC_FLOAT_MAX);

    pdf__moveto(p, x + r, y);
    pdf__curveto(p, x + r, y + rk, x + rk, y + r, x, y + r);
    pdf__curveto(p, x - rk, y + r, x - r, y + rk, x - r, y);
    pdf__curveto(p, x - r, y - rk, x - rk, y - r, x, y - r);
    pdf__curveto(p, x + rk, y - r, x + r, y - rk, x + r, y);
    pdf__closepath(p);
}

/* ---- painting and clipping ---------------------------------------------- */

/* the operator for each fill rule */
static void pdf_paint(PDF *p, const char *winding, const char *evenodd)
{
    pdc_puts(p->out, p->curr_ppt->fillrule == pdf_fill_evenodd ? evenodd
                                                               : winding);
    // Painting uses up the path in PDF, so each operator written here also leaves the path scope.
    pdf_end_path(p);
}

// Operators that fill nothing pass the same string twice, so the fill rule has no effect on them.
void pdf__endpath(PDF *p) { pdf_paint(p, "n\n", "n\n"); }
void pdf__stroke(PDF *p) { pdf_paint(p, "S\n", "S\n"); }
void pdf__closepath_stroke(PDF *p) { pdf_paint(p, "s\n", "s\n"); }
void pdf__fill(PDF *p) { pdf_paint(p, "f\n", "f*\n"); }
void pdf__fill_stroke(PDF *p) { pdf_paint(p, "B\n", "B*\n"); }
void pdf__closepath_fill_stroke(PDF *p) { pdf_paint(p, "b\n", "b*\n"); }
// "W" only marks the path for clipping; the "n" after it ends the path unpainted and makes the
// clip take effect.
void pdf__clip(PDF *p) { pdf_paint(p, "W n\n", "W* n\n"); }
