/* Text state and text options, text string conversion, text width
 * measurement and the text output operators.  Internal: clients include
 * folvex.h only. */
#ifndef P_TEXT_H
#define P_TEXT_H

#ifndef FOLVEX_INTERNAL
#error "p_text.h is internal to the Folvex library: clients include folvex.h"
#endif

#include "p_color.h"
#include "p_font.h"
#include "p_intern.h"
#include "p_mbox.h"
#include "pc_core.h"
#include "pc_geom.h"
#include "pc_optparse.h"
#include "p_util.h"

/* a font size that was never set */
#define PDF_FONTSIZE_UNSET (-1e18)

/* an underline position chosen by the font */
#define PDF_UNDERLINEPOS_AUTO 1000000

/* what a font size measures (pdf_text_options.fontsize_st) */
#define PDF_FS_BODYHEIGHT (-20000)
#define PDF_FS_ASCENDER (-30000)
#define PDF_FS_CAPHEIGHT (-40000)
#define PDF_FS_XHEIGHT (-60000)

/* the longest text at the interface and the longest text written with
 * shifts in a TJ array */
#define PDF_MAXTEXTSIZE 32763
#define PDF_MAXARRAYTEXTSIZE 4095

/* flags of pdf_check_textstring */
#define PDF_TEXT_NOLENGTHCHECK 0x01
#define PDF_TEXT_LINEBREAKS 0x02
#define PDF_TEXT_TOUNICODE 0x04
#define PDF_TEXT_TEMPMEMORY 0x10

/* the text state of one save level */
struct pdf_tstate_s {
    int glyphinit;              /* -1 none, 0 first text object of a glyph,
                                   1 that text object was written */
    pdc_bool hsinit;            /* the horizontal scaling was written */
    int mask;                   /* change mask of the current options */
    int font;                   /* -1: none */
    int trm;                    /* rendering mode 0..7 */
    pdc_scalar fs;              /* font size, PDF_FONTSIZE_UNSET */
    pdc_scalar ld;              /* leading */
    pdc_scalar cs;              /* character spacing */
    pdc_scalar ws;              /* word spacing */
    pdc_scalar hs;              /* horizontal scaling as a fraction */
    pdc_scalar ia;              /* italic angle in degrees */
    pdc_bool fb;                /* simulated bold */
    pdc_scalar rise;            /* text rise */
    pdc_scalar ulw;             /* underline width, 0 automatic */
    pdc_scalar ulp;             /* underline position, automatic 1000000 */
    pdc_bool newpos;            /* the position was set since the last text */
    pdc_scalar currtx, currty;  /* where the next text starts */
    pdc_scalar prevtx, prevty;  /* reference of the next Td offset */
    pdc_scalar linetx;          /* start of the current line */
    pdc_scalar refptx, refpty;  /* origin of the current text line */
};

/* text settings: the current ones of a drawing state, or those of one call */
struct pdf_text_options_s {
    pdc_scalar charspacing;
    pdc_scalar charspacing_pc;
    pdf_coloropt fillcolor;
    int font;
    pdc_scalar fontsize;
    pdc_scalar fontsize_pc;
    int fontsize_st;
    pdc_bool glyphwarning;
    pdc_scalar horizscaling;
    pdc_scalar italicangle;
    pdc_bool fakebold;
    pdc_bool kerning;
    unsigned mask;
    unsigned pcmask;
    unsigned fontset;
    pdc_bool overline;
    pdc_bool strikeout;
    pdf_coloropt strokecolor;
    pdc_scalar strokewidth;
    pdc_scalar dasharray[2];
    char *text;                 /* not owned */
    int textlen;
    pdc_text_format textformat;
    int textrendering;
    pdc_scalar textrise;
    pdc_scalar textrise_pc;
    pdc_scalar leading;
    pdc_scalar leading_pc;
    pdc_bool underline;
    pdc_scalar wordspacing;
    pdc_scalar wordspacing_pc;
    pdc_scalar underlinewidth;
    pdc_scalar underlineposition;
    const pdc_scalar *xadvancelist; /* user units per character, read only */
    int nglyphs;
    char *link;                 /* not owned */
    const char *linktype;
    pdc_bool charref;
    pdc_bool escapesequence;
    int glyphcheck;
    /* The shifts of the advances in font units, computed by measuring into
     * this array (temporary memory of the call) and read by the TJ writer;
     * the advance list itself is never rewritten, so a text can be
     * measured any number of times. */
    pdc_scalar *xshifts;
};

/* the glyph-check modes (always none in this edition) */
#define PDF_GLYPHCHECK_NONE (-2)

/* ---- the text option rows --------------------------------------------- */

/* a link target of any length */
#define PDF_TEXTOPT_ANYLEN 2147483647.0

extern const pdc_keyconn pdf_fontsize_keylist[];
extern const pdc_keyconn pdf_underlinewidth_keylist[];
extern const pdc_keyconn pdf_underlineposition_keylist[];
extern const pdc_keyconn pdf_glyphcheck_keylist[];

/* The rows that open the option table of every function that takes text
 * options; the table that includes them ends with its own rows. */
#define PDF_TEXT_OPTIONS                                                      \
    {"charspacing", pdc_scalarlist, pdc_optflag_percent, 1, 1,               \
     -PDC_FLOAT_MAX, PDC_FLOAT_MAX, NULL},                                    \
    {"glyphwarning", pdc_booleanlist, pdc_optflag_deprecated, 1, 1, 0.0, 0.0, \
     NULL},                                                                   \
    {"fillcolor", pdc_stringlist, 0, 1, 5, 0.0, PDF_MAX_COLORNAME - 1, NULL}, \
    {"font", pdc_fonthandle, 0, 1, 1, 0, 0, NULL},                            \
    {"fontsize", pdc_scalarlist,                                              \
     pdc_optflag_percent | pdc_optflag_firstkeyword |                         \
         pdc_optflag_equalsplits,                                             \
     1, 2, -PDC_FLOAT_MAX, PDC_FLOAT_MAX, pdf_fontsize_keylist},              \
    {"horizscaling", pdc_scalarlist, pdc_optflag_percent, 1, 1,              \
     -PDC_FLOAT_MAX, PDC_FLOAT_MAX, NULL},                                    \
    {"italicangle", pdc_scalarlist, 0, 1, 1, -89.99, 89.99, NULL},            \
    {"fakebold", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},                   \
    {"kerning", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL},  \
    {"overline", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},                   \
    {"strikeout", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},                  \
    {"strokecolor", pdc_stringlist, 0, 1, 5, 0.0, PDF_MAX_COLORNAME - 1,      \
     NULL},                                                                   \
    {"strokewidth", pdc_scalarlist, pdc_optflag_percent, 1, 1, 0.0,          \
     PDC_FLOAT_MAX, pdf_underlinewidth_keylist},                              \
    {"dasharray", pdc_scalarlist, 0, 1, 2, 0.0, PDC_FLOAT_MAX, NULL},         \
    {"textformat", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,                        \
     pdf_textformat_keylist},                                                 \
    {"textrendering", pdc_integerlist, 0, 1, 1, 0, 7, NULL},                  \
    {"textrise", pdc_scalarlist, pdc_optflag_percent, 1, 1, -PDC_FLOAT_MAX,  \
     PDC_FLOAT_MAX, NULL},                                                    \
    {"underline", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},                  \
    {"wordspacing", pdc_scalarlist, pdc_optflag_percent, 1, 1,               \
     -PDC_FLOAT_MAX, PDC_FLOAT_MAX, NULL},                                    \
    {"underlinewidth", pdc_scalarlist, pdc_optflag_percent, 1, 1, 0.0,       \
     PDC_FLOAT_MAX, pdf_underlinewidth_keylist},                              \
    {"underlineposition", pdc_scalarlist, pdc_optflag_percent, 1, 1,         \
     -PDC_FLOAT_MAX, PDC_FLOAT_MAX, pdf_underlineposition_keylist},           \
    {"weblink", pdc_stringlist, pdc_optflag_deprecated, 1, 1, 0.0,           \
     PDF_TEXTOPT_ANYLEN, NULL},                                                      \
    {"locallink", pdc_stringlist, pdc_optflag_deprecated, 1, 1, 0.0,         \
     PDF_TEXTOPT_ANYLEN, NULL},                                                      \
    {"pdflink", pdc_stringlist, pdc_optflag_deprecated, 1, 1, 0.0,           \
     PDF_TEXTOPT_ANYLEN, NULL},                                                      \
    {"charref", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL},  \
    {"escapesequence", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0, 0.0,  \
     NULL},                                                                   \
    {"glyphcheck", pdc_keywordlist, pdc_optflag_refused, 1, 1, 0.0, 0.0,      \
     pdf_glyphcheck_keylist},                                                 \
    {"xadvancelist", pdc_scalarlist, pdc_optflag_nonzero, 0, 65535,          \
     -PDC_FLOAT_MAX, PDC_FLOAT_MAX, NULL}

/* ---- text state and text options ----------------------------------------- */
void pdf_reset_tstate(PDF *p);
void pdf_begin_text(PDF *p);
void pdf_init_text_options(PDF *p, pdf_text_options *to);
void pdf_get_text_options(PDF *p, pdf_text_options *to, pdc_resopt *resopts);
pdc_bool pdf_calculate_text_options(PDF *p, pdf_text_options *to,
                                    pdc_bool force, pdc_scalar fontscale,
                                    pdc_scalar minfontsize,
                                    pdc_scalar fontsizeref);
void pdf_set_text_options(PDF *p, pdf_text_options *to);

/* ---- text string conversion ------------------------------------------------ */
pdc_bool pdf_check_textstring(PDF *p, const char *text, int len, int flags,
                              pdf_text_options *to, pdf_fitres *fitres,
                              pdc_byte **outtext, int *outlen,
                              int *outcharlen, pdc_bool verbose);
void pdf_get_input_textformat(pdf_font *font, pdc_text_format *textformat,
                              int *convflags);
void pdf_make_codetab(PDF *p, pdf_font *font);

/* ---- width measurement ------------------------------------------------------ */
pdc_scalar pdf_calculate_textsize(PDF *p, const pdc_byte *text, int len,
                                  int charlen, pdf_text_options *to,
                                  int breakchar, pdc_scalar *height,
                                  pdc_bool verbose);
pdc_scalar pdf_trim_textwidth(pdc_scalar width, pdf_text_options *to);

/* ---- text output ------------------------------------------------------------ */
void pdf_place_text(PDF *p, const pdc_byte *text, int len, int charlen,
                    pdf_text_options *to, pdc_scalar width,
                    pdc_scalar height, pdc_bool cont);
void pdf_place_singletext(PDF *p, const pdc_byte *text, int len, int charlen,
                          pdf_text_options *to, pdc_scalar tx, pdc_scalar ty,
                          pdc_scalar width, pdc_scalar height,
                          pdc_scalar leading, pdc_bool cont);
void pdf_put_textstring(PDF *p, const pdc_byte *text, int len, int charlen,
                        pdf_font *font);
void pdf_put_textstring_shift(PDF *p, const pdc_byte *text, int len,
                              int charlen, pdf_text_options *to,
                              pdc_scalar spaceshift);
void pdf_convert_text_towinansi(PDF *p, const pdc_byte *fromtext, int len,
                                pdc_byte *totext, pdf_font *font);

#endif /* P_TEXT_H */
