/* The drawing state of a content stream (pdf_ppt): the graphics-state stack
 * with its save levels, the CTM and line settings, and the path operators.
 * Internal: clients include folvex.h only. */
#ifndef P_GSTATE_H
#define P_GSTATE_H

#include "p_intern.h"
#include "pc_core.h"
#include "pc_geom.h"

/* records kept level by level beside the graphics state; their owners are
 * the colour code (pdf_cstate) and the text code (the rest) */
struct pdf_cstate_s;
struct pdf_tstate_s;
struct pdf_text_options_s;
struct pdc_vtr_s;
typedef struct pdf_cstate_s pdf_cstate;
typedef struct pdf_tstate_s pdf_tstate;
typedef struct pdf_text_options_s pdf_text_options;

/* number of save levels: 0 .. PDF_MAX_SAVE_LEVEL - 1 */
#define PDF_MAX_SAVE_LEVEL 28

/* fill rule of the fill and clip operators */
typedef enum {
    pdf_fill_winding = 0,
    pdf_fill_evenodd = 1
} pdf_fillrule;

/* the graphics state of one save level */
typedef struct {
    pdc_matrix ctm;             /* accumulated from the "cm" operators */
    pdc_scalar x, y;            /* current point */
    pdc_scalar startx, starty;  /* start of the current subpath */
    pdc_scalar lwidth;          /* line width */
    int lcap;                   /* line cap 0..2 */
    int ljoin;                  /* line join 0..2 */
    pdc_scalar miter;           /* miter limit */
    pdc_scalar flatness;        /* -1: no "i" written in this stream */
    pdc_bool dashed;            /* a dash pattern other than solid */
} pdf_gstate;

/* the drawing state of the content stream being written */
struct pdf_ppt_s {
    int sl;                                 /* current save level 0..27 */
    pdf_gstate gstate[PDF_MAX_SAVE_LEVEL];  /* graphics state per level */
    pdf_tstate *tstate;         /* text state per level (text code) */
    pdf_cstate *cstate;         /* colour per level (colour code) */
    pdf_text_options *currto;   /* current text options (text code) */
    pdf_fillrule fillrule;      /* rule of fill and clip */
    struct pdc_vtr_s *mboxes;   /* matchboxes (text code) */
};

/* ---- graphics state ---------------------------------------------------- */
void pdf__save(PDF *p);
void pdf__restore(PDF *p);
void pdf__translate(PDF *p, pdc_scalar tx, pdc_scalar ty);
void pdf__scale(PDF *p, pdc_scalar sx, pdc_scalar sy);
void pdf__rotate(PDF *p, pdc_scalar phi);
void pdf__skew(PDF *p, pdc_scalar alpha, pdc_scalar beta);
void pdf__concat(PDF *p, pdc_scalar a, pdc_scalar b, pdc_scalar c,
                 pdc_scalar d, pdc_scalar e, pdc_scalar f);
void pdf__setmatrix(PDF *p, pdc_scalar a, pdc_scalar b, pdc_scalar c,
                    pdc_scalar d, pdc_scalar e, pdc_scalar f);
void pdf_concat_raw(PDF *p, pdc_matrix *m);
void pdf_setmatrix_e(PDF *p, pdc_matrix *m);
void pdf_set_topdownsystem(PDF *p, pdc_scalar height);
void pdf_init_gstate(PDF *p);

void pdf__setlinewidth(PDF *p, pdc_scalar width);
void pdf__setlinecap(PDF *p, int cap);
void pdf__setlinejoin(PDF *p, int join);
void pdf__setmiterlimit(PDF *p, pdc_scalar miter);
void pdf__setflat(PDF *p, pdc_scalar flat);
void pdf__setdash(PDF *p, pdc_scalar b, pdc_scalar w);
void pdf__setdashpattern(PDF *p, const char *optlist);
void pdf_setdashpattern_internal(PDF *p, pdc_scalar *darray, int length,
                                 pdc_scalar phase);
void pdf_reset_gstate(PDF *p);
void pdf__initgraphics(PDF *p);

/* ---- paths -------------------------------------------------------------- */
void pdf_begin_path(PDF *p);
void pdf_end_path(PDF *p);

void pdf__moveto(PDF *p, pdc_scalar x, pdc_scalar y);
void pdf__rmoveto(PDF *p, pdc_scalar x, pdc_scalar y);
void pdf__lineto(PDF *p, pdc_scalar x, pdc_scalar y);
void pdf__rlineto(PDF *p, pdc_scalar x, pdc_scalar y);
void pdf__curveto(PDF *p, pdc_scalar x_1, pdc_scalar y_1, pdc_scalar x_2,
                  pdc_scalar y_2, pdc_scalar x_3, pdc_scalar y_3);
void pdf__rcurveto(PDF *p, pdc_scalar x_1, pdc_scalar y_1, pdc_scalar x_2,
                   pdc_scalar y_2, pdc_scalar x_3, pdc_scalar y_3);
void pdf__rect(PDF *p, pdc_scalar x, pdc_scalar y, pdc_scalar width,
               pdc_scalar height);
void pdf__closepath(PDF *p);

void pdf__arc(PDF *p, pdc_scalar x, pdc_scalar y, pdc_scalar r,
              pdc_scalar alpha, pdc_scalar beta);
void pdf__arcn(PDF *p, pdc_scalar x, pdc_scalar y, pdc_scalar r,
               pdc_scalar alpha, pdc_scalar beta);
void pdf__circle(PDF *p, pdc_scalar x, pdc_scalar y, pdc_scalar r);
void pdf_orient_arc(PDF *p, pdc_scalar x, pdc_scalar y, pdc_scalar r,
                    pdc_scalar alpha, pdc_scalar beta, pdc_scalar orient);
void pdf_short_arc(PDF *p, pdc_scalar x, pdc_scalar y, pdc_scalar r,
                   pdc_scalar alpha, pdc_scalar beta);

void pdf_rrcurveto(PDF *p, pdc_scalar x_1, pdc_scalar y_1, pdc_scalar x_2,
                   pdc_scalar y_2, pdc_scalar x_3, pdc_scalar y_3);
void pdf_hvcurveto(PDF *p, pdc_scalar x_1, pdc_scalar x_2, pdc_scalar y_2,
                   pdc_scalar y_3);
void pdf_vhcurveto(PDF *p, pdc_scalar y_1, pdc_scalar x_2, pdc_scalar y_2,
                   pdc_scalar x_3);

void pdf__endpath(PDF *p);
void pdf__stroke(PDF *p);
void pdf__closepath_stroke(PDF *p);
void pdf__fill(PDF *p);
void pdf__fill_stroke(PDF *p);
void pdf__closepath_fill_stroke(PDF *p);
void pdf__clip(PDF *p);

#endif /* P_GSTATE_H */
