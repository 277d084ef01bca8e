/* The public path and graphics-state functions: each is the call protocol
 * (context test, core entry with scope test and trace, worker, exit trace,
 * release of temporary memory) around its worker in p_path.cpp or
 * p_gstate.cpp.  Path and graphics-state calls leave their temporary memory
 * to the next releasing call; the two dash-pattern functions release it. */
#include <csetjmp>
#include <cstdarg>
#include <cstdlib>

#include "p_api.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "pc_logging.h"
#include "pc_printf.h"
#include "pc_util.h"

namespace {

/* trace formats */
const char fmt_p[] = "(p_%p)\n";
// The number and type of the conversions must match the arguments after the context, because they
// are read as variable arguments.
const char fmt_p_f[] = "(p_%p, %f)\n";
// For the setters with an int argument, line cap and line join; an int passed to a %f conversion
// would be misread.
const char fmt_p_d[] = "(p_%p, %d)\n";
const char fmt_p_ff[] = "(p_%p, %f, %f)\n";
const char fmt_p_fff[] = "(p_%p, %f, %f, %f)\n";
const char fmt_p_4f[] = "(p_%p, %f, %f, %f, %f)\n";
const char fmt_p_5f[] = "(p_%p, %f, %f, %f, %f, %f)\n";
const char fmt_p_6f[] = "(p_%p, %f, %f, %f, %f, %f, %f)\n";

/* scopes of path construction that may open a path, and of the rest */
const int mask_begin = pdf_state_content | pdf_state_path;
// For calls that continue, paint or end a path. Outside path scope the entry refuses them, so
// their workers can count on a path having been started.
const int mask_path = pdf_state_path;
// Lacks the path bit, so the graphics state cannot be changed while a path is under construction;
// PDF does not allow such operators between the start of a path and its painting.
const int mask_gstate = pdf_state_content;

/* most values of a dash array given by PDF_setpolydash */
const int max_polydash = 8;

} /* namespace */

/* ---- paths -------------------------------------------------------------- */

void PDF_moveto(PDF *p, double x, double y)
{
    // The scope mask accepts both cases: in a content scope the call opens a path, in path scope
    // it continues the one already open. The false after NULL leaves temporary memory in place.
    pdf_api<int>(p, "PDF_moveto", mask_begin, exit_plain, NULL, false, 0,
            [&] { pdf__moveto(p, x, y); }, fmt_p_ff, (void *) p, x, y);
}

void PDF_lineto(PDF *p, double x, double y)
{
    // Unlike PDF_moveto, this needs a path that is already open, since a line starts from the
    // current point.
    pdf_api<int>(p, "PDF_lineto", mask_path, exit_plain, NULL, false, 0,
            [&] { pdf__lineto(p, x, y); }, fmt_p_ff, (void *) p, x, y);
}

void PDF_curveto(PDF *p, double x_1, double y_1, double x_2, double y_2,
                 double x_3, double y_3)
{
    pdf_api<int>(p, "PDF_curveto", mask_path, exit_plain, NULL, false, 0,
            [&] { pdf__curveto(p, x_1, y_1, x_2, y_2, x_3, y_3); },
            fmt_p_6f, (void *) p, x_1, y_1, x_2, y_2, x_3, y_3);
}

void PDF_rect(PDF *p, double x, double y, double width, double height)
{
    // May open a path itself, so no PDF_moveto has to come first.
    pdf_api<int>(p, "PDF_rect", mask_begin, exit_plain, NULL, false, 0,
            [&] { pdf__rect(p, x, y, width, height); }, fmt_p_4f,
            (void *) p, x, y, width, height);
}

void PDF_arc(PDF *p, double x, double y, double r, double alpha, double beta)
{
    pdf_api<int>(p, "PDF_arc", mask_begin, exit_plain, NULL, false, 0,
            [&] { pdf__arc(p, x, y, r, alpha, beta); }, fmt_p_5f,
            (void *) p, x, y, r, alpha, beta);
}

void PDF_arcn(PDF *p, double x, double y, double r, double alpha,
              double beta)
{
    pdf_api<int>(p, "PDF_arcn", mask_begin, exit_plain, NULL, false, 0,
            [&] { pdf__arcn(p, x, y, r, alpha, beta); }, fmt_p_5f,
            (void *) p, x, y, r, alpha, beta);
}

void PDF_circle(PDF *p, double x, double y, double r)
{
    pdf_api<int>(p, "PDF_circle", mask_begin, exit_plain, NULL, false, 0,
            [&] { pdf__circle(p, x, y, r); }, fmt_p_fff, (void *) p, x, y,
            r);
}

void PDF_closepath(PDF *p)
{
    // Needs an open path but does not paint it; one of the painting calls, PDF_clip or PDF_endpath
    // has to follow.
    pdf_api<int>(p, "PDF_closepath", mask_path, exit_plain, NULL, false, 0,
            [&] { pdf__closepath(p); }, fmt_p, (void *) p);
}

void PDF_endpath(PDF *p)
{
    pdf_api<int>(p, "PDF_endpath", mask_path, exit_plain, NULL, false, 0,
            [&] { pdf__endpath(p); }, fmt_p, (void *) p);
}

void PDF_stroke(PDF *p)
{
    pdf_api<int>(p, "PDF_stroke", mask_path, exit_plain, NULL, false, 0,
            [&] { pdf__stroke(p); }, fmt_p, (void *) p);
}

void PDF_closepath_stroke(PDF *p)
{
    pdf_api<int>(p, "PDF_closepath_stroke", mask_path, exit_plain, NULL, false, 0,
            [&] { pdf__closepath_stroke(p); }, fmt_p, (void *) p);
}

void PDF_fill(PDF *p)
{
    pdf_api<int>(p, "PDF_fill", mask_path, exit_plain, NULL, false, 0,
            [&] { pdf__fill(p); }, fmt_p, (void *) p);
}

void PDF_fill_stroke(PDF *p)
{
    pdf_api<int>(p, "PDF_fill_stroke", mask_path, exit_plain, NULL, false, 0,
            [&] { pdf__fill_stroke(p); }, fmt_p, (void *) p);
}

void PDF_closepath_fill_stroke(PDF *p)
{
    pdf_api<int>(p, "PDF_closepath_fill_stroke", mask_path, exit_plain, NULL, false, 0,
            [&] { pdf__closepath_fill_stroke(p); }, fmt_p, (void *) p);
}

void PDF_clip(PDF *p)
{
    pdf_api<int>(p, "PDF_clip", mask_path, exit_plain, NULL, false, 0,
            [&] { pdf__clip(p); }, fmt_p, (void *) p);
}

void PDF_rmoveto(PDF *p, double x, double y)
{
    static const char fn[] = "PDF_rmoveto";

    // The name is kept in fn because the entry and the note on unsupported functions both need it.
    // The note comes first in the body, after the entry has accepted the scope and before the
    // worker runs.
    pdf_api<int>(p, fn, mask_begin, exit_plain, NULL, false, 0, [&] {
        pdf_logg_is_unsupported(p, fn);
        pdf__rmoveto(p, x, y);
    }, fmt_p_ff, (void *) p, x, y);
}

void PDF_rlineto(PDF *p, double x, double y)
{
    static const char fn[] = "PDF_rlineto";

    // Relative coordinates refer to the current point, hence the path-only mask, as for
    // PDF_lineto.
    pdf_api<int>(p, fn, mask_path, exit_plain, NULL, false, 0, [&] {
        pdf_logg_is_unsupported(p, fn);
        pdf__rlineto(p, x, y);
    }, fmt_p_ff, (void *) p, x, y);
}

void PDF_rcurveto(PDF *p, double x_1, double y_1, double x_2, double y_2,
                  double x_3, double y_3)
{
    static const char fn[] = "PDF_rcurveto";

    pdf_api<int>(p, fn, mask_path, exit_plain, NULL, false, 0, [&] {
        pdf_logg_is_unsupported(p, fn);
        pdf__rcurveto(p, x_1, y_1, x_2, y_2, x_3, y_3);
    }, fmt_p_6f, (void *) p, x_1, y_1, x_2, y_2, x_3, y_3);
}

/* ---- graphics state ----------------------------------------------------- */

void PDF_save(PDF *p)
{
    // Refused while a path is open, as is PDF_restore, so neither can split a path under
    // construction.
    pdf_api<int>(p, "PDF_save", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__save(p); }, fmt_p, (void *) p);
}

void PDF_restore(PDF *p)
{
    pdf_api<int>(p, "PDF_restore", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__restore(p); }, fmt_p, (void *) p);
}

void PDF_translate(PDF *p, double tx, double ty)
{
    pdf_api<int>(p, "PDF_translate", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__translate(p, tx, ty); }, fmt_p_ff, (void *) p, tx,
            ty);
}

void PDF_scale(PDF *p, double sx, double sy)
{
    pdf_api<int>(p, "PDF_scale", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__scale(p, sx, sy); }, fmt_p_ff, (void *) p, sx, sy);
}

void PDF_rotate(PDF *p, double phi)
{
    pdf_api<int>(p, "PDF_rotate", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__rotate(p, phi); }, fmt_p_f, (void *) p, phi);
}

void PDF_skew(PDF *p, double alpha, double beta)
{
    pdf_api<int>(p, "PDF_skew", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__skew(p, alpha, beta); }, fmt_p_ff, (void *) p, alpha,
            beta);
}

void PDF_concat(PDF *p, double a, double b, double c, double d, double e,
                double f)
{
    pdf_api<int>(p, "PDF_concat", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__concat(p, a, b, c, d, e, f); }, fmt_p_6f,
            (void *) p, a, b, c, d, e, f);
}

void PDF_setmatrix(PDF *p, double a, double b, double c, double d, double e,
                   double f)
{
    pdf_api<int>(p, "PDF_setmatrix", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__setmatrix(p, a, b, c, d, e, f); }, fmt_p_6f,
            (void *) p, a, b, c, d, e, f);
}

void PDF_initgraphics(PDF *p)
{
    pdf_api<int>(p, "PDF_initgraphics", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__initgraphics(p); }, fmt_p, (void *) p);
}

void PDF_setlinewidth(PDF *p, double width)
{
    pdf_api<int>(p, "PDF_setlinewidth", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__setlinewidth(p, width); }, fmt_p_f, (void *) p,
            width);
}

void PDF_setlinecap(PDF *p, int cap)
{
    pdf_api<int>(p, "PDF_setlinecap", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__setlinecap(p, cap); }, fmt_p_d, (void *) p, cap);
}

void PDF_setlinejoin(PDF *p, int join)
{
    pdf_api<int>(p, "PDF_setlinejoin", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__setlinejoin(p, join); }, fmt_p_d, (void *) p, join);
}

void PDF_setmiterlimit(PDF *p, double miter)
{
    pdf_api<int>(p, "PDF_setmiterlimit", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__setmiterlimit(p, miter); }, fmt_p_f, (void *) p,
            miter);
}

void PDF_setflat(PDF *p, double flat)
{
    pdf_api<int>(p, "PDF_setflat", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__setflat(p, flat); }, fmt_p_f, (void *) p, flat);
}

void PDF_setdash(PDF *p, double b, double w)
{
    pdf_api<int>(p, "PDF_setdash", mask_gstate, exit_plain, NULL, false, 0,
            [&] { pdf__setdash(p, b, w); }, fmt_p_ff, (void *) p, b, w);
}

void PDF_setdashpattern(PDF *p, const char *optlist)
{
    // Passes true to release temporary memory at the exit, unlike its neighbours. The conversion
    // %T takes two arguments, the text and the int after it, so the closing 0 must not be dropped.
    pdf_api<int>(p, "PDF_setdashpattern", mask_gstate, exit_plain, NULL, true, 0,
            [&] { pdf__setdashpattern(p, optlist); }, "(p_%p, \"%T\")\n",
            (void *) p, optlist, 0);
}

// Turns the float array into an option list and hands it to the worker of PDF_setdashpattern. It
// spells out the call protocol instead of using pdf_api, because the array has to be tested and
// traced ahead of the entry. The caller's array must hold at least length values, since the trace
// loop reads that many before the limit is checked.
void PDF_setpolydash(PDF *p, const float *darray, int length)
{
    static const char fn[] = "PDF_setpolydash";

    // Comes before the trap, because the code below reads p->pdc.
    if (!pdf__check_context(p))
        return;

    // Errors raised in the body end up here as a true result. A return inside the body leaves only
    // the lambda, not the function.
    bool thrown = pdf_trap(p, [&] {
        // Must precede the trace loop, which reads the array.
        if (darray == NULL) {
            pdc_error(p->pdc, 1100, "darray", NULL, NULL, NULL);
            return;
        }

        /* the values stand in the trace as comments ahead of the call */
        for (int i = 0; i < length; i++)
            pdc_logg_cond(p->pdc, 1, trc_api, "/* *(darray+%d) = %f; */\n",
                          i, (double) darray[i]);

        // When the entry refuses the call, nothing has been changed yet; the body ends and the
        // function returns normally.
        if (!pdf_enter_api(p, fn, mask_gstate,
                           "(p_%p, darray_%p, /*c*/%d)\n", (void *) p,
                           (const void *) darray, length))
            return;

        // Bounds the list before it is formatted into the fixed buffer, which is sized from the
        // same constant.
        if (length > max_polydash) {
            pdc_error(p->pdc, 1124, "darray",
                      pdc_errprintf(p->pdc, "%d", max_polydash), NULL, NULL);
            return;
        }

        /* Fewer than two values make no dash pattern: they set the solid
         * line rather than a list the option parser would refuse. */
        char optlist[64 + max_polydash * 32];
        // Counts the characters written so far, so each piece overwrites the terminating zero of
        // the one before. After the opening "dasharray {" it is 11.
        size_t pos = 0;
        pos += (size_t) pdc_sprintf_fix(p->pdc, pdc_false, optlist,
                                        sizeof optlist, "dasharray {");
        // Does not run for a length of 0 or less, which leaves an empty list.
        for (int i = 0; i < length; i++) {
            double value = darray[i];

            // Also applies to a single value, although that value is not used afterwards: an array
            // holding only -1 is an error, not a solid line.
            pdc_check_number_limits(p->pdc, "darray", value, 0.0,
                                    PDC_FLOAT_MAX);
            /* ordinary number format: the option parser checks the
             * value, the dash operator writes it as a PDF number */
            pos += (size_t) pdc_sprintf_fix(p->pdc, pdc_false, optlist + pos,
                                            sizeof optlist - pos, "%f ",
                                            value);
        }
        pdc_sprintf_fix(p->pdc, pdc_false, optlist + pos,
                        sizeof optlist - pos, "}");

        // The values 3 and 1 are passed on as a dash array; a lone 3 yields the empty option list.
        pdf__setdashpattern(p, length < 2 ? "" : optlist);
        // Reached only when the worker has returned normally; pdc_true asks for temporary memory
        // to be released.
        pdc_logg_exit_api(p->pdc, pdc_true, NULL);
    });
    // The jump to the client's handler is made here, after the trap has ended, so that the trap
    // does not catch it again.
    if (thrown)
        pdf_jump_to_client(p);
}
