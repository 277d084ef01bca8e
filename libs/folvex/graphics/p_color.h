/* Colour: the fill and stroke colour of every save level of a content
 * stream, the document's list of colour spaces with their PDF objects and
 * palettes, the "/C%d" entries of resource dictionaries and colours given
 * in option lists.  The pattern list that pattern colours name comes with
 * p_pattern.h. */
#ifndef P_COLOR_H
#define P_COLOR_H

#include "p_intern.h"
#include "p_pattern.h"
#include "pc_core.h"
#include "pc_util.h"

/* ---- colour spaces --------------------------------------------------------- */
typedef enum {
    NoColor = -1,
    DeviceGray = 0,
    DeviceRGB = 1,
    DeviceCMYK = 2,
    CalGray = 3,
    CalRGB = 4,
    Lab = 5,
    ICCBased = 6,
    Indexed = 7,
    PatternCS = 8,
    Separation = 9,
    DeviceN = 10
} pdf_colorspacetype;

/* palette of an Indexed space: at most 256 entries of up to 3 bytes; the
 * held block has palette_size entries of as many bytes as the base has
 * components */
typedef pdc_byte pdf_colormap[256][3];

/* one colour value; cs is its slot in the colour-space list */
typedef struct {
    int cs;
    union {
        double gray;
        struct {
            double r, g, b;
        } rgb;
        struct {
            double c, m, y, k;
        } cmyk;
        int pattern;            /* index into the pattern list */
        int idx;                /* palette index */
    } val;
} pdf_color;

/* colour state of one save level */
struct pdf_cstate_s {
    pdf_color fill;
    pdf_color stroke;
};
typedef struct pdf_cstate_s pdf_cstate;

/* one entry of the document's colour-space list */
struct pdf_colorspace_s {
    pdf_colorspacetype type;
    union {
        struct {
            int base;                   /* slot of the base space */
            pdf_colormap *colormap;     /* palette bytes (owned) */
            pdc_bool colormap_done;     /* palette written and freed */
            int palette_size;           /* number of entries */
            pdc_id colormap_id;         /* palette stream object */
        } indexed;
        struct {
            int base;                   /* underlying space, -1 for none */
        } pattern;
    } val;
    pdc_id obj_id;                      /* -1: no object of its own */
    pdc_bool used_on_current_page;
};

/* first capacity of the colour-space list */
#define PDF_COLORSPACES_CHUNKSIZE 16

/* colour components may exceed 1 by this much (rounding of clients) */
#define PDF_COLOR_MAXVALUE 1.000015

/* ---- colour types and draw modes ------------------------------------------ */
typedef enum {
    color_undefgray = -1,
    color_none = 0,
    color_gray = 1,
    color_rgb = 2,
    color_cmyk = 3,
    color_spotname = 4,
    color_spot = 5,
    color_pattern = 6,
    color_iccbasedgray = 7,
    color_iccbasedrgb = 8,
    color_iccbasedcmyk = 9,
    color_lab = 10,
    color_max = 11
} pdf_colortype;

typedef enum {
    pdf_none = 0,
    pdf_fill = 1,
    pdf_stroke = 2,
    pdf_fillstroke = 3
} pdf_drawmode;

extern const pdc_keyconn pdf_fstype_keylist[];
extern const pdc_keyconn pdf_colortype_keylist[];
extern const pdc_keyconn pdf_colorcomp_keylist[];

/* a colour given in an option list */
#define PDF_MAX_COLORNAME 128
typedef struct {
    char name[PDF_MAX_COLORNAME];   /* spot colour name, empty for patterns */
    int type;                       /* pdf_colortype */
    double value[4];
} pdf_coloropt;

/* ---- page resource lists ---------------------------------------------------
 * The resources a suspended page used, handed over by their owners and
 * marked again when the page resumes. */
struct pdf_reslist_s {
    int *list;                      /* resource numbers, in order added */
    int capacity;                   /* 0 while list is NULL */
    int length;
};
typedef struct pdf_reslist_s pdf_reslist;

void pdf_init_reslist(pdf_reslist *rl);
int pdf_add_reslist(PDF *p, pdf_reslist *rl, int num);

/* ---- colour state -------------------------------------------------------- */
void pdf_init_cstate(PDF *p);
void pdf_save_cstate(PDF *p);
void pdf_restore_cstate(PDF *p);
pdf_color *pdf_get_cstate(PDF *p, int mode);
void pdf_cleanup_page_cstate(PDF *p, pdf_ppt *ppt);

/* ---- setting colours ------------------------------------------------------
 * drawmode is a pdf_drawmode, colortype a pdf_colortype code. */
void pdf__setcolor(PDF *p, const char *fstype, const char *colorspace,
                   pdc_scalar c1, pdc_scalar c2, pdc_scalar c3,
                   pdc_scalar c4);
void pdf_setcolor_internal(PDF *p, int drawmode, int colortype,
                           pdc_scalar c1, pdc_scalar c2, pdc_scalar c3,
                           pdc_scalar c4);
void pdf_set_default_color(PDF *p, pdc_bool reset);
void pdf_check_color_values(PDF *p, pdf_colorspacetype type, pdc_scalar c1,
                            pdc_scalar c2, pdc_scalar c3, pdc_scalar c4);
void pdf_set_color_values(PDF *p, pdf_color *cfill, pdf_color *cstroke,
                          int drawmode);
void pdf_write_color_values(PDF *p, pdf_color *color, int drawmode);
pdc_bool pdf_color_equal(PDF *p, pdf_color *c1, pdf_color *c2);

/* ---- the colour-space list ----------------------------------------------- */
void pdf_init_colorspaces(PDF *p);
int pdf_add_colorspace(PDF *p, pdf_colorspace *cs, pdc_bool inuse);
void pdf_grow_colorspaces(PDF *p);
pdc_bool pdf_colorspace_equal(PDF *p, pdf_colorspace *cs1,
                              pdf_colorspace *cs2);
int pdf_color_components(PDF *p, int slot);
void pdf_cleanup_colorspaces(PDF *p);

/* ---- output ------------------------------------------------------------------ */
void pdf_write_colorspace(PDF *p, int slot, pdc_bool direct);
void pdf_write_colormap(PDF *p, int slot);
void pdf_write_doc_colorspaces(PDF *p);
void pdf_write_page_colorspaces(PDF *p);
void pdf_get_page_colorspaces(PDF *p, pdf_reslist *rl);
void pdf_mark_page_colorspace(PDF *p, int n);
void pdf_write_function_dict(PDF *p, pdf_color *c0, pdf_color *c1,
                             pdc_scalar N);

/* ---- colours in option lists ---------------------------------------------- */
void pdf_parse_coloropt(PDF *p, const char *optname, char **optvalue, int ns,
                        int maxtype, pdf_coloropt *c);
void pdf_init_coloropt(PDF *p, pdf_coloropt *c);
void pdf_set_coloropt(PDF *p, int drawmode, pdf_coloropt *c);
void pdf_logg_coloropt(PDF *p, pdf_coloropt *c, pdc_bool newline);

#endif /* P_COLOR_H */
