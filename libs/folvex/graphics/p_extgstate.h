/* Extended graphics states: named sets of graphics-state parameters that
 * are created from an option list, applied with "gs" and written as
 * ExtGState objects at document end.  Internal to the library. */
#ifndef P_EXTGSTATE_H
#define P_EXTGSTATE_H

#include "p_intern.h"
#include "p_color.h"
#include "pc_core.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_util.h"

/* rendering intents */
typedef enum {
    AutoIntent = 0,
    AbsoluteColorimetric = 1,
    RelativeColorimetric = 2,
    Saturation = 3,
    Perceptual = 4
} pdf_renderingintent;

/* blend modes, a bit set */
typedef enum {
    BM_None = 0,
    BM_Normal = 1,
    BM_Multiply = 2,
    BM_Screen = 4,
    BM_Overlay = 8,
    BM_Darken = 16,
    BM_Lighten = 32,
    BM_ColorDodge = 64,
    BM_ColorBurn = 128,
    BM_HardLight = 256,
    BM_SoftLight = 512,
    BM_Difference = 1024,
    BM_Exclusion = 2048,
    BM_Hue = 4096,
    BM_Saturation = 8192,
    BM_Color = 16384,
    BM_Luminosity = 32768
} pdf_blendmode;

extern const pdc_keyconn pdf_renderingintent_pdfkeylist[];
extern const pdc_keyconn pdf_blendmode_pdfkeylist[];
/* the keywords of line caps and line joins (0 to 2) */
extern const pdc_keyconn pdf_linecap_keylist[];
extern const pdc_keyconn pdf_linejoin_keylist[];
extern const pdc_defopt pdf_create_gstate_options[];

/* first capacity of the list */
#define PDF_EXTGSTATE_CHUNKSIZE 4

/* one extended graphics state; -1 (0 for ri and blendmode) means unset */
struct pdf_extgstateresource_s {
    pdc_id obj_id;
    pdc_bool used_on_current_page;

    pdc_scalar line_width;
    int line_cap;
    int line_join;
    pdc_scalar miter_limit;
    int ri;                         /* pdf_renderingintent */
    pdc_bool stroke_adjust;
    pdc_bool overprint_stroke;
    pdc_bool overprint_fill;
    int overprint_mode;
    pdc_scalar flatness;
    pdc_scalar smoothness;
    int blendmode;                  /* pdf_blendmode bits */
    pdc_scalar opacity_fill;
    pdc_scalar opacity_stroke;
    pdc_bool alpha_is_shape;
    pdc_bool text_knockout;
};

void pdf_init_extgstateresource(pdf_extgstateresource *egsr);
void pdf_init_extgstates(PDF *p);
void pdf_grow_extgstates(PDF *p);
int pdf__create_gstate(PDF *p, const char *optlist);
void pdf__set_gstate(PDF *p, int gstate);
pdc_id pdf_get_gstate_id(PDF *p, int gstate);
void pdf_write_page_extgstates(PDF *p);
void pdf_get_page_extgstates(PDF *p, pdf_reslist *rl);
void pdf_mark_page_extgstate(PDF *p, int n);
void pdf_write_doc_extgstates(PDF *p);
void pdf_cleanup_extgstates(PDF *p);

#endif /* P_EXTGSTATE_H */
