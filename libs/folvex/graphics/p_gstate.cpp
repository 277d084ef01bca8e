/* The graphics-state stack of a content stream: save levels, the CTM and
 * its operators, line and dash settings, reset and initialisation.
 *
 * gstate[sl] mirrors what the content stream has in force, so a setter that
 * finds the value already set writes nothing; inside a Type 3 glyph
 * description every setter writes its operator. */
#include <cmath>
#include <cstring>

#include "p_color.h"
#include "p_font.h"
#include "p_gstate.h"
#include "pc_geom.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_printf.h"
#include "pc_util.h"

/* the graphics state of the current level */
static pdf_gstate *pdf_curr_gstate(PDF *p)
{
    // Needs a current page or other content stream in curr_ppt. The result points at the level in
    // force now; once sl changes it has to be fetched again.
    pdf_ppt *ppt = p->curr_ppt;
    return &ppt->gstate[ppt->sl];
}

/* operators are always written in a glyph description */
static bool pdf_force_gstate(PDF *p)
{
    return PDF_GET_STATE(p) == pdf_state_glyph;
}

/* ---- save and restore --------------------------------------------------- */

void pdf__save(PDF *p)
{
    pdf_ppt *ppt = p->curr_ppt;

    // Checked before anything is written, so a refused save leaves stream and stack in step. The
    // limit also keeps index sl + 1 below inside the array.
    if (ppt->sl == PDF_MAX_SAVE_LEVEL - 1) {
        pdc_error(p->pdc, 2204,
                  pdc_errprintf(p->pdc, "%d", PDF_MAX_SAVE_LEVEL - 1),
                  NULL, NULL, NULL);
        return;
    }

    pdf_end_text(p);
    pdc_puts(p->out, "q\n");

    // The new level starts as a copy because "q" changes no parameter. sl is raised last, so the
    // colour and text saves still run with the old level as the current one.
    ppt->gstate[ppt->sl + 1] = ppt->gstate[ppt->sl];
    pdf_save_cstate(p);
    pdf_save_tstate(p);
    ppt->sl++;
}

void pdf__restore(PDF *p)
{
    pdf_ppt *ppt = p->curr_ppt;

    // Level 0 has no matching "q", so a "Q" here would unbalance the stream.
    if (ppt->sl == 0) {
        pdc_error(p->pdc, 2202, NULL, NULL, NULL, NULL);
        return;
    }

    pdf_end_text(p);
    pdc_puts(p->out, "Q\n");
    // Going down a level is enough to get back the old CTM and line settings: the setters changed
    // only the copy that pdf__save made.
    ppt->sl--;
    pdf_restore_currto(p);
}

/* ---- the CTM ------------------------------------------------------------ */

void pdf_concat_raw(PDF *p, pdc_matrix *m)
{
    static const size_t nsize = 64;
    char sa[nsize], sb[nsize], sc[nsize], sd[nsize];
    pdf_gstate *gs = pdf_curr_gstate(p);

    if (pdc_is_identity_matrix(m))
        return;

    // The four elements are formatted first so that the test below and the operator use the same
    // text. The translation parts e and f play no role in the test.
    pdc_sprintf_fix(p->pdc, pdc_true, sa, nsize, "%f", m->a);
    pdc_sprintf_fix(p->pdc, pdc_true, sb, nsize, "%f", m->b);
    pdc_sprintf_fix(p->pdc, pdc_true, sc, nsize, "%f", m->c);
    pdc_sprintf_fix(p->pdc, pdc_true, sd, nsize, "%f", m->d);

    /* judged on what would be written: a tiny element prints as 0 */
    if ((std::strcmp(sa, "0") == 0 || std::strcmp(sd, "0") == 0) &&
        (std::strcmp(sb, "0") == 0 || std::strcmp(sc, "0") == 0)) {
        pdc_error(p->pdc, 1114,
                  pdc_errprintf(p->pdc, "%f %f %f %f %f %f", m->a, m->b,
                                m->c, m->d, m->e, m->f),
                  NULL, NULL, NULL);
        return;
    }

    // Comes after both early returns, so a skipped or refused matrix does not end a text object.
    // "cm" is not allowed inside one.
    pdf_end_text(p);
    pdc_printf(p->out, "%s %s %s %s %f %f cm\n", sa, sb, sc, sd, m->e, m->f);
    // Keeps the mirrored CTM equal to what the viewer has after "cm"; pdf_setmatrix_e and
    // pdf__initgraphics compute their inverse from it.
    pdc_multiply_matrix(m, &gs->ctm);
}

void pdf__translate(PDF *p, pdc_scalar tx, pdc_scalar ty)
{
    pdc_matrix m;

    pdc_check_number(p->pdc, "tx", tx);
    pdc_check_number(p->pdc, "ty", ty);
    if (tx == 0 && ty == 0)
        return;

    pdc_translation_matrix(tx, ty, &m);
    pdf_concat_raw(p, &m);
}

void pdf__scale(PDF *p, pdc_scalar sx, pdc_scalar sy)
{
    pdc_matrix m;

    // A factor of 0 would flatten the page onto a line. With sx = 2 and sy = 0, d and b both print
    // as "0", which pdf_concat_raw refuses as well.
    pdc_check_number_zero(p->pdc, "sx", sx);
    pdc_check_number_zero(p->pdc, "sy", sy);
    if (sx == 1 && sy == 1)
        return;

    pdc_scale_matrix(sx, sy, &m);
    pdf_concat_raw(p, &m);
}

void pdf__rotate(PDF *p, pdc_scalar phi)
{
    pdc_matrix m;

    pdc_check_number(p->pdc, "phi", phi);
    if (phi == 0)
        return;

    // With y pointing down, a positive angle would turn clockwise on the page. Multiplying by a
    // ydirection of -1 turns 30 into -30, so positive angles stay counterclockwise in both
    // systems.
    pdc_rotation_matrix(p->ydirection * phi, &m);
    pdf_concat_raw(p, &m);
}

/* a skew angle: within one turn, not a right angle */
static void pdf_check_skew_angle(PDF *p, const char *name, pdc_scalar angle)
{
    // The tangent that a skew matrix is built from has no value at odd multiples of 90 degrees;
    // within one turn these are the four angles listed.
    if (angle < -360 || angle > 360 || angle == -90 || angle == -270 ||
        angle == 90 || angle == 270)
        pdc_error(p->pdc, 1108, name, pdc_errprintf(p->pdc, "%f", angle),
                  NULL, NULL);
}

void pdf__skew(PDF *p, pdc_scalar alpha, pdc_scalar beta)
{
    pdc_matrix m;

    pdc_check_number(p->pdc, "alpha", alpha);
    pdc_check_number(p->pdc, "beta", beta);
    if (alpha == 0 && beta == 0)
        return;

    pdf_check_skew_angle(p, "alpha", alpha);
    pdf_check_skew_angle(p, "beta", beta);

    // Both angles change sign in a top-down system, for the same reason as in pdf__rotate.
    pdc_skew_matrix(p->ydirection * alpha, p->ydirection * beta, &m);
    pdf_concat_raw(p, &m);
}

/* the six elements of a matrix given by the client */
static void pdf_check_matrix_args(PDF *p, pdc_scalar a, pdc_scalar b,
                                  pdc_scalar c, pdc_scalar d, pdc_scalar e,
                                  pdc_scalar f, pdc_matrix *m)
{
    pdc_check_number(p->pdc, "a", a);
    pdc_check_number(p->pdc, "b", b);
    pdc_check_number(p->pdc, "c", c);
    pdc_check_number(p->pdc, "d", d);
    pdc_check_number(p->pdc, "e", e);
    pdc_check_number(p->pdc, "f", f);

    // Only the single numbers are checked here; whether the matrix as a whole is usable is decided
    // in pdf_concat_raw.
    m->a = a; m->b = b; m->c = c; m->d = d; m->e = e; m->f = f;
}

void pdf__concat(PDF *p, pdc_scalar a, pdc_scalar b, pdc_scalar c,
                 pdc_scalar d, pdc_scalar e, pdc_scalar f)
{
    pdc_matrix m;

    pdf_check_matrix_args(p, a, b, c, d, e, f, &m);
    pdf_concat_raw(p, &m);
}

void pdf_setmatrix_e(PDF *p, pdc_matrix *m)
{
    pdc_matrix inv, sm;

    // PDF has no operator that replaces the CTM, so the matrix that leads from the current one to
    // m is concatenated instead. With a CTM that scales by 2 and an m that scales by 3, sm scales
    // by 1.5, and 1.5 * 2 = 3. If m is already in force, sm is the identity and nothing is
    // written.
    pdc_invert_matrix(p->pdc, &inv, &pdf_curr_gstate(p)->ctm);
    pdc_multiply_matrix3(&sm, m, &inv);
    pdf_concat_raw(p, &sm);
}

void pdf__setmatrix(PDF *p, pdc_scalar a, pdc_scalar b, pdc_scalar c,
                    pdc_scalar d, pdc_scalar e, pdc_scalar f)
{
    pdc_matrix m;

    pdf_check_matrix_args(p, a, b, c, d, e, f, &m);
    pdf_setmatrix_e(p, &m);
}

void pdf_set_topdownsystem(PDF *p, pdc_scalar height)
{
    // With a height of 800 the matrix maps y to 800 - y, so y = 100 lands 700 units above the
    // bottom edge. Bottom-up systems need no matrix.
    if (p->ydirection < 0) {
        /* flip y, then move the origin to the top edge */
        pdc_matrix m = {1, 0, 0, -1, 0, height};

        pdf_concat_raw(p, &m);
    }
}

/* ---- initialisation ----------------------------------------------------- */

void pdf_init_gstate(PDF *p)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    // Only the mirror is set and no operator is written. The values must therefore be those really
    // in force: the PDF defaults at the start of a stream, or what pdf__initgraphics has just
    // restored.
    pdc_identity_matrix(&gs->ctm);
    gs->x = 0;
    gs->y = 0;
    // Held once per stream state and not per level, so the copy made by pdf__save does not include
    // it.
    p->curr_ppt->fillrule = pdf_fill_winding;
    gs->lwidth = 1;
    gs->lcap = 0;
    gs->ljoin = 0;
    gs->miter = 10;
    // Lies outside the 0 to 100 that pdf__setflat accepts, so the first flatness set is always
    // written.
    gs->flatness = -1;
    gs->dashed = pdc_false;
}

/* ---- line settings ------------------------------------------------------ */

void pdf__setlinewidth(PDF *p, pdc_scalar width)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    pdc_check_number_limits(p->pdc, "width", width, PDC_FLOAT_PREC,
                            PDC_FLOAT_MAX);
    if (width == gs->lwidth && !pdf_force_gstate(p))
        return;

    pdc_put_op(p->out, "w\n", width);
    gs->lwidth = width;
}

/* cap and join styles: 0 .. 2 */
static void pdf_check_line_style(PDF *p, const char *name, int value)
{
    if (value < 0 || value > 2)
        pdc_error(p->pdc, 1106, name, pdc_errprintf(p->pdc, "%d", value),
                  NULL, NULL);
}

void pdf__setlinecap(PDF *p, int cap)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    pdf_check_line_style(p, "cap", cap);
    if (cap == gs->lcap && !pdf_force_gstate(p))
        return;

    pdc_printf(p->out, "%d J\n", cap);
    gs->lcap = cap;
}

void pdf__setlinejoin(PDF *p, int join)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    pdf_check_line_style(p, "join", join);
    if (join == gs->ljoin && !pdf_force_gstate(p))
        return;

    pdc_printf(p->out, "%d j\n", join);
    gs->ljoin = join;
}

void pdf__setmiterlimit(PDF *p, pdc_scalar miter)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    // The ratio of miter length to line width is 1 / sin(angle / 2) and cannot be less than 1. The
    // default of 10 cuts off corners sharper than about 11.5 degrees.
    pdc_check_number_limits(p->pdc, "miter", miter, 1.0, PDC_FLOAT_MAX);
    if (miter == gs->miter && !pdf_force_gstate(p))
        return;

    pdc_put_op(p->out, "M\n", miter);
    gs->miter = miter;
}

void pdf__setflat(PDF *p, pdc_scalar flat)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    pdc_check_number_limits(p->pdc, "flat", flat, 0.0, 100.0);
    if (flat == gs->flatness && !pdf_force_gstate(p))
        return;

    pdc_put_op(p->out, "i\n", flat);
    gs->flatness = flat;
}

/* ---- dash patterns ------------------------------------------------------ */

/* most values of a dash array */
#define PDF_MAX_DASHLENGTH 8

// The extern is needed because a const object in C++ is otherwise local to its file. The upper
// count of "dasharray" and the array in pdf__setdashpattern share PDF_MAX_DASHLENGTH, so the
// parsed values fit.
extern const pdc_defopt pdf_dashoptions[] = {
    {"dasharray", pdc_scalarlist, 0, 2, PDF_MAX_DASHLENGTH, PDC_FLOAT_PREC,
     PDC_FLOAT_MAX, NULL},
    {"dashphase", pdc_scalarlist, 0, 1, 1, 0.0, PDC_FLOAT_MAX, NULL},
    PDC_OPT_TERMINATE
};

void pdf_setdashpattern_internal(PDF *p, pdc_scalar *darray, int length,
                                 pdc_scalar phase)
{
    pdf_gstate *gs = pdf_curr_gstate(p);

    // Fewer than two values mean a solid line. darray is not read in this case and may be NULL.
    if (length < 2) {
        if (gs->dashed || pdf_force_gstate(p))
            pdc_puts(p->out, "[] 0 d\n");
        gs->dashed = pdc_false;
        return;
    }

    pdc_putc(p->out, '[');
    for (int i = 0; i < length; i++)
        pdc_printf(p->out, "%f ", darray[i]);
    pdc_printf(p->out, "]%f d\n", phase);
    // Only the fact that a dash is set is remembered, not its values, so a pattern is written
    // again even if it equals the current one.
    gs->dashed = pdc_true;
}

void pdf__setdash(PDF *p, pdc_scalar b, pdc_scalar w)
{
    pdc_scalar darray[2];

    pdc_check_number_limits(p->pdc, "b", b, 0.0, PDC_FLOAT_MAX);
    pdc_check_number_limits(p->pdc, "w", w, 0.0, PDC_FLOAT_MAX);

    // PDF does not allow a dash array of zeros only, so this pair stands for a solid line. A
    // single zero is kept: b = 0 and w = 5 gives dots when caps are round or projecting.
    if (b == 0.0 && w == 0.0) {
        pdf_setdashpattern_internal(p, NULL, 0, 0.0);
        return;
    }

    darray[0] = b;
    darray[1] = w;
    pdf_setdashpattern_internal(p, darray, 2, 0.0);
}

void pdf__setdashpattern(PDF *p, const char *optlist)
{
    pdc_scalar darray[PDF_MAX_DASHLENGTH];
    pdc_scalar phase = 0.0;
    int length = 0;

    pdc_resopt *resopts =
        pdc_parse_optionlist(p->pdc, optlist, pdf_dashoptions, NULL, pdc_true);
    // Without a "dasharray", length stays 0 and the line becomes solid; a "dashphase" given alone
    // has no effect.
    if (resopts != NULL) {
        length = pdc_get_optvalues("dasharray", resopts, darray, NULL);
        (void) pdc_get_optvalues("dashphase", resopts, &phase, NULL);
    }

    pdf_setdashpattern_internal(p, darray, length, phase);
}

/* ---- reset -------------------------------------------------------------- */

/* Inside the definition of an uncoloured pattern no colour may be set: the
 * colour comes from where the pattern is used.  The pattern being defined
 * is the one begun last. */
static bool pdf_in_uncoloured_pattern(PDF *p)
{
    // The count is tested before the index pattern_number - 1 is formed. Paint type 2 is PDF's
    // code for uncoloured tiling patterns.
    return PDF_GET_STATE(p) == pdf_state_pattern && p->pattern != NULL &&
           p->pattern_number > 0 &&
           p->pattern[p->pattern_number - 1].painttype == 2;
}

void pdf_reset_gstate(PDF *p)
{
    pdf_set_default_color(p, !pdf_in_uncoloured_pattern(p));
    // These go through the normal setters, so only settings that differ from the defaults produce
    // operators, except in a glyph description, where all are written.
    pdf__setlinewidth(p, 1);
    pdf__setlinecap(p, 0);
    pdf__setlinejoin(p, 0);
    pdf__setmiterlimit(p, 10);
    pdf__setdash(p, 0, 0);

    // -1 means that no flatness was ever set at this level; there is then nothing to undo, and -1
    // itself could not be written.
    if (pdf_curr_gstate(p)->flatness != -1)
        pdf__setflat(p, 1);
}

void pdf__initgraphics(PDF *p)
{
    pdc_matrix inv;

    // Must run before pdf_init_gstate. If the mirror were set to the defaults first, a line width
    // of 5 in the stream would be compared as 1 against 1 and the "1 w" would be left out.
    pdf_reset_gstate(p);

    pdc_invert_matrix(p->pdc, &inv, &pdf_curr_gstate(p)->ctm);
    // Multiplying the CTM by its own inverse takes the stream back to the coordinates it started
    // with.
    pdf_concat_raw(p, &inv);

    // Sets the mirrored CTM to an exact identity, removing rounding left by the inversion, and
    // resets the current point, fill rule and flatness, which write no operator here.
    pdf_init_gstate(p);
}
