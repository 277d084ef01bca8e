/* Fitted text lines and boxed text: one line of text placed at a reference
 * point (in a fit box, scaled, aligned, rotated, orientated, with frame,
 * clipping and matchbox), its blind measurement, and text set into a
 * rectangle with simple line breaking.  Internal: clients include folvex.h
 * only. */
#ifndef P_TEXTFIT_H
#define P_TEXTFIT_H

#ifndef FOLVEX_INTERNAL
#error "p_textfit.h is internal to the Folvex library: clients include folvex.h"
#endif

#include "p_font.h"
#include "p_intern.h"
#include "p_mbox.h"
#include "p_text.h"
#include "pc_core.h"
#include "pc_geom.h"
#include "pc_optparse.h"

/* the option table shared by PDF_fit_textline and PDF_info_textline */
extern const pdc_defopt pdf_fit_textline_options[];

/* ---- fitted text lines -------------------------------------------------- */

/* Prepares the text and fit options of one fitted line: false (nothing to
 * do) for an empty text.  fit must have been initialised by the caller,
 * who also cleans it up, whatever happens. */
pdc_bool pdf_parse_textline_options(PDF *p, const char *text, int len,
                                    pdf_text_options *to,
                                    pdf_fit_options *fit,
                                    const char *optlist);
pdc_resopt *pdf_parse_fittextline_optlist(PDF *p, pdf_text_options *to,
                                          pdf_fit_options *fit,
                                          const char *optlist);
/* the fitting computation; blind when fitres is given */
pdc_bool pdf_fit_textline_internal(PDF *p, pdf_fitres *fitres,
                                   pdf_text_options *to,
                                   pdf_fit_options *fit, pdc_matrix *matrix);
/* the size of a blindly fitted line (margins included) in user units */
void pdf_calculate_textline_size(PDF *p, pdf_text_options *to,
                                 pdf_fit_options *fit, pdc_scalar *width,
                                 pdc_scalar *height);

/* ---- font size of another option list ----------------------------------- */

/* Reads "fontsize" (one value, or a metric keyword and the size it
 * measures in font) into *fontsize: the number of values, 0 when the
 * option is absent (then *fontsize is untouched). */
int pdf_get_fontsize_option(PDF *p, int font, pdc_resopt *resopts,
                            pdc_scalar *fontsize);

/* ---- boxed text --------------------------------------------------------- */

/* alignment of a boxed line */
typedef enum {
    text_left = 1,
    text_center = 2,
    text_right = 3,
    text_justify = 4,
    text_fulljustify = 6
} pdf_alignment;

/* the longest line of boxed text and its buffer */
#define PDF_BOXED_LINEBUF 2048

/* the width of single-byte text with the current text options */
pdc_scalar pdf_swidth(PDF *p, const char *text, int len);
/* one line at (x, y), aligned by mode, shown with word spacing ws */
void pdf_show_aligned(PDF *p, const char *text, int len, pdc_scalar x,
                      pdc_scalar y, pdc_scalar ws, pdf_alignment mode);

#endif /* P_TEXTFIT_H */
