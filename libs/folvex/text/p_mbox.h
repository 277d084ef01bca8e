/* Fitting and matchboxes: the fit options shared by text lines, images and
 * templates (box, fit method, position, rotation, orientation, matchbox),
 * the result record of a blind text-line fit, and the matchboxes that
 * fitting records on a page.  Internal to the library. */
#ifndef P_MBOX_H
#define P_MBOX_H

#ifndef FOLVEX_INTERNAL
#error "p_mbox.h is internal to the Folvex library: clients include folvex.h"
#endif

#include "p_intern.h"
#include "p_color.h"
#include "pc_contain.h"
#include "pc_core.h"
#include "pc_geom.h"
#include "pc_optparse.h"
#include "pc_util.h"

/* ---- keyword tables ------------------------------------------------------ */

/* codes of the position keywords: 1000 + x or 2000 + y */
#define PDF_POS_LEFT 1000
#define PDF_POS_BOTTOM 2000
#define PDF_POS_CENTER 50
#define PDF_POS_RIGHT 1100
#define PDF_POS_TOP 2100

extern const pdc_keyconn pdf_position_keylist[];
extern const pdc_keyconn pdf_fitmethod_keylist[];
extern const pdc_keyconn pdf_orientate_keylist[];
extern const pdc_keyconn pdf_charname_keylist[];
extern const pdc_keyconn pdf_stampdir_keylist[];
extern const pdc_keyconn pdf_boxheight_keylist[];
extern const pdc_keyconn pdf_mbox_keylist[];

/* ---- fit options ----------------------------------------------------------- */

struct pdf_mbox_s;
typedef struct pdf_mbox_s pdf_mbox;

/* kind of caller (pdf_fit_options.flags) */
#define PDF_FIT_XOBJECT 2           /* images and templates */
#define PDF_FIT_TEXTLINE 4          /* text lines */

/* bits of pdf_fit_options.mask: the options the list gave */
typedef enum {
    fit_boxsize = 1,
    fit_fitmethod = 2,
    fit_margin = 4,
    fit_shrinklimit = 8,
    fit_position = 16,
    fit_orientate = 32,
    fit_rotate = 64,
    fit_matchbox = 128,
    fit_alignchar = 256
} pdf_fit_optflags;

struct pdf_fit_options_s {
    pdc_scalar boxsize[2];          /* 0: no box in that direction */
    pdc_fitmethod fitmethod;
    int flags;                      /* PDF_FIT_XOBJECT or PDF_FIT_TEXTLINE */
    pdc_scalar margin[2];           /* text lines only */
    unsigned int mask;              /* pdf_fit_optflags */
    unsigned int pcmask;            /* percentage bits: nothing sets them */
    pdc_scalar shrinklimit;         /* a fraction: 0.75 is 75 % */
    pdc_scalar position[2];         /* percent from the left, the bottom */
    int orientate;                  /* 0, 90, 180 or 270 */
    pdc_scalar refpoint[2];         /* set by the caller */
    pdc_scalar rotate;              /* degrees, counterclockwise */
    pdc_bool showborder;
    pdf_mbox *matchbox;             /* owned; none when not asked for */
    pdc_ushort alignchar;           /* 0: none (text lines only) */
};
typedef struct pdf_fit_options_s pdf_fit_options;

/* results of a blind text-line fit */
typedef struct {
    pdc_bool verbose;               /* text-check failures raise */
    pdc_vector start;
    pdc_vector end;
    pdc_vector writingdir;
    pdc_vector perpendiculardir;
    pdc_vector scale;
    pdc_scalar angle;
    pdc_scalar width;
    pdc_scalar height;
    pdc_scalar mwidth;
    pdc_scalar mheight;
    pdc_scalar ascender;
    pdc_scalar capheight;
    pdc_scalar xheight;
    pdc_scalar descender;
    int unmappedchars;
    int replacedchars;
    int unknownchars;
} pdf_fitres;

/* no limit on the length of a string option */
#define PDF_FIT_ANYLEN 2147483647.0

/* The option rows that carry fit options, in the order of the image
 * placement table.  Text lines read "margin" and add the rows of
 * PDF_FIT_TEXTLINE_OPTIONS; images accept "margin" without effect. */
#define PDF_FIT_OPTIONS                                                      \
    {"boxsize", pdc_scalarlist, 0, 2, 2, 0.0, PDC_FLOAT_MAX, NULL},          \
    {"margin", pdc_scalarlist, 0, 1, 2, 0.0, PDC_FLOAT_MAX, NULL},           \
    {"shrinklimit", pdc_scalarlist,                                          \
     pdc_optflag_percent | pdc_optflag_percentrange, 1, 1, 0.0, 100.0, NULL},\
    {"position", pdc_scalarlist, 0, 1, 2, -PDC_FLOAT_MAX, PDC_FLOAT_MAX,     \
     pdf_position_keylist},                                                  \
    {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, PDF_FIT_ANYLEN, NULL},        \
    {"fitmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fitmethod_keylist},\
    {"rotate", pdc_scalarlist, 0, 1, 1, -PDC_FLOAT_MAX, PDC_FLOAT_MAX, NULL},\
    {"orientate", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_orientate_keylist},\
    {"showborder", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},

#define PDF_FIT_TEXTLINE_OPTIONS                                             \
    {"alignchar", pdc_unicharlist, 0, 1, 1, 0.0, 65535.0,                    \
     pdf_charname_keylist},                                                  \
    {"stamp", pdc_keywordlist, pdc_optflag_refused, 1, 1, 0.0, 0.0,          \
     pdf_stampdir_keylist},                                                  \
    {"leader", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0,               \
     PDF_FIT_ANYLEN, NULL},

void pdf_init_fit_options(PDF *p, pdc_bool fortflow, pdf_fit_options *fit);
void pdf_get_fit_options(PDF *p, pdc_bool fortflow, pdf_fit_options *fit,
                         pdc_resopt *resopts);
void pdf_cleanup_fit_options(PDF *p, pdf_fit_options *fit);
pdc_bool pdf_is_horiz_orientated(const pdf_fit_options *fit);
/* values of "position" (one or two) to percentages, in place */
void pdf_set_position_values(PDF *p, pdc_scalar *values, int count);

/* ---- matchboxes ------------------------------------------------------------- */

/* boxheight sentinels (text lines); a positive value is a length */
#define PDF_BOXHEIGHT_NONE (-90000)
#define PDF_BOXHEIGHT_TEXTRISE (-70000)
#define PDF_BOXHEIGHT_XHEIGHT (-60000)
#define PDF_BOXHEIGHT_DESCENDER (-50000)
#define PDF_BOXHEIGHT_CAPHEIGHT (-40000)
#define PDF_BOXHEIGHT_ASCENDER (-30000)
#define PDF_BOXHEIGHT_FONTSIZE (-20000)
#define PDF_BOXHEIGHT_LEADING (-10000)

struct pdf_mbox_s {
    char *name;                     /* owned */
    pdc_rectangle rect;             /* in the coordinates of ctm */
    pdc_matrix ctm;                 /* current when it was recorded */
    pdc_scalar boxheight[2];        /* above and below the baseline */
    pdc_scalar clipping[4];         /* relative to the placed element */
    pdc_bool percentclipping[4];
    pdc_bool innerbox;
    pdc_bool openrect;
    pdf_coloropt fillcolor;         /* type none: no fill */
    pdf_coloropt strokecolor;
    pdc_scalar borderwidth;         /* 0: no border */
    int linecap;
    int linejoin;
    pdc_scalar dasharray[8];
    int dashlength;                 /* values given; 0 solid */
    pdc_scalar dashphase;
    pdc_bool drawleft;
    pdc_bool drawbottom;
    pdc_bool drawright;
    pdc_bool drawtop;
    pdc_scalar offsetleft;
    pdc_bool percentleft;
    pdc_scalar offsetbottom;
    pdc_bool percentbottom;
    pdc_scalar offsetright;
    pdc_bool percentright;
    pdc_scalar offsettop;
    pdc_bool percenttop;
};

/* flags of the drawing and rectangle operations */
typedef enum {
    drawflag_open_left = 1,         /* leave sides open when openrect */
    drawflag_open_right = 2,
    drawflag_open_bottom = 4,
    drawflag_open_top = 8,
    drawflag_border = 16,           /* stroke the border */
    drawflag_fill = 32,             /* fill the rectangle */
    drawflag_saverestore = 64,      /* enclose in save and restore */
    rectflag_keep_left = 128,       /* leave that edge's offset unapplied */
    rectflag_keep_right = 256,
    rectflag_keep_bottom = 512,
    rectflag_keep_top = 1024
} pdf_mbox_flags;

/* the matchbox option list (the value of "matchbox") */
extern const pdc_defopt pdf_create_mbox_options[];

/* the element descriptor and vector parameters of a page's matchbox list */
extern const pdc_ced pdf_mbox_ced;
extern const pdc_vtr_parms pdf_mbox_parms;
void pdf_reclaim_mbox(void *item);
void pdf_release_mbox(void *context, void *item);

pdf_mbox *pdf_parse_mbox_optlist(PDF *p, const char *optlist);
void pdf_delete_mbox(PDF *p, pdf_mbox *mbox);
void pdf_add_page_mbox(PDF *p, pdf_mbox *mbox);
/* the number-th matchbox of that name (NULL: any) in the list (NULL: the
 * current drawing state's); with count: their number, and NULL */
pdf_mbox *pdf_get_mbox(PDF *p, pdc_vtr *mboxes, const char *name,
                       int number, int *count);
/* the four corners in the current user coordinates */
void pdf_get_mbox_rectangle(PDF *p, pdf_mbox *mbox, pdc_vector *corners);
/* a "usematchbox" value: the box name and the range of box numbers */
const char *pdf_get_usematchbox(PDF *p, const char *option,
                                const char *value, int *first, int *last);
void pdf_get_mbox_boxheight(PDF *p, pdf_mbox *mbox, pdc_scalar *boxheight);
pdc_bool pdf_get_mbox_clipping(PDF *p, pdf_mbox *mbox, pdc_scalar width,
                               pdc_scalar height, pdc_box *clipbox);
void pdf_set_mbox_rectangle(PDF *p, pdf_mbox *mbox, const pdc_rectangle *rect,
                            int flags);
void pdf_draw_mbox_rectangle(PDF *p, pdf_mbox *mbox, int flags);
double pdf_get_mbox_info(PDF *p, pdf_mbox *mbox, const char *keyword);
pdc_bool pdf_get_mbox_drawborder(PDF *p, pdf_mbox *mbox, int keycode);

/* worker of PDF_info_matchbox */
double pdf__info_matchbox(PDF *p, const char *boxname, int len, int num,
                          const char *keyword);

#endif /* P_MBOX_H */
