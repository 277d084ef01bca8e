/* Annotations of a page: the records made by PDF_create_annotation and the
 * older link, note and attachment functions, kept in the page's vector and
 * written when the page ends.  Internal to the library. */
#ifndef P_ANNOTS_H
#define P_ANNOTS_H

#include "p_color.h"
#include "p_document.h"
#include "p_intern.h"
#include "pc_core.h"
#include "pc_geom.h"
#include "pc_optparse.h"

/* The values are distinct powers of two, so several types fit into one int as a set: ann_square |
   ann_circle is 16 + 32 = 48, and one & tells whether a type belongs to it. A new type needs the
   next free bit, not the next number. */
typedef enum {
    ann_text = 1,
    ann_link = 2,
    ann_freetext = 4,
    ann_line = 8,
    ann_square = 16,
    ann_circle = 32,
    ann_highlight = 64,
    ann_underline = 128,
    ann_squiggly = 256,
    ann_strikeout = 512,
    ann_stamp = 1024,
    ann_ink = 2048,
    ann_polygon = 4096,
    ann_polyline = 8192,
    ann_popup = 16384,
    ann_fileattachment = 32768,
    ann_3d = 65536,
    ann_movie = 131072
} pdf_annottype;

typedef enum {
    border_solid = 0,
    border_dashed = 1,
    border_beveled = 2,
    border_inset = 3,
    border_underline = 4
} pdf_borderstyle;

/* These values match flag bits that PDF defines for an annotation: 2 is Hidden, 4 is Print and 32
   is NoView. Value 0 sets none of them, which is how noprint is expressed, so the numbers must not
   be rearranged. */
typedef enum {
    disp_visible = 4,
    disp_hidden = 2,
    disp_noview = 32,
    disp_noprint = 0
} pdf_display;

/* keys given through "custom" that options may not give again */
#define PDF_ANN_CONTENTS 8
/* Like its neighbours this is a single bit, so that pdf_annot.mask can hold several at once:
   contents and open together make 8 + 16384 = 16392. */
#define PDF_ANN_NAME 4096
#define PDF_ANN_NM 8192
#define PDF_ANN_OPEN 16384

/* A record with iscopy set holds the same string pointers as its original, so just one of the two
   may free them. Whoever adds a string field has to keep to this rule as well. */
typedef struct pdf_annot_s {
    pdc_bool iscopy;            /* shares the strings of its original */
    pdc_id obj_id;
    pdf_annottype atype;
    int mask;                   /* PDF_ANN_* keys given through "custom" */
    pdc_rectangle rect;
    pdc_bool usercoordinates;
    pdc_encoding hypertextencoding;
    int hypertextcodepage;
    pdf_coloropt annotcolor;
    pdf_coloropt interiorcolor;
    pdf_coloropt fillcolor;
    int linewidth;
    pdc_scalar opacity;
    pdf_borderstyle borderstyle;
    pdc_scalar dasharray[2];
    int highlight;              /* none 0, invert 1, outline 2, push 3 */
    int display;                /* pdf_display */
    pdc_bool zoom;
    pdc_bool rotate;
    pdc_bool kreadonly;
    pdc_bool locked;
    pdc_bool open;
    pdc_bool createdate;
    int font;
    pdc_scalar fontsize;
    int orientate;
    int alignment;
    int endingstyles[2];
    pdc_scalar cloudy;
    pdf_dest *dest;
    char *name;
    char *parentname;
    char *popup;
    char *title;
    char *subject;
    char *contents;
    /* A length is needed because UTF-16 text contains zero bytes even for plain letters: "A" is 00
       41, and a search for the end mark would stop before it. */
    int title_len;          /* lengths of texts given with a length, which */
    int contents_len;       /* may hold zero bytes; 0: up to the end mark */
    char *filename;
    char *nativefilename;
    char *mimetype;
    const char *iconname;
    pdc_off_t filesize;
    pdc_scalar *line;
    pdc_polyline *polylinelist;
    int nplines;
    char **custom;
    int ncustoms;
    char *action;
    /* The marks are negative because object numbers in a PDF are positive, so neither mark can be
       mistaken for a real XObject. */
    pdc_id movieposter;         /* -1 none, -2 auto, else an XObject */
    pdc_bool showcontrols;
    int playmode;
    pdc_scalar windowscale;
    pdc_scalar windowposition[2];
    pdc_scalar soundvolume;
    pdc_id embedded_id;         /* FileAttachment: the embedded file */
} pdf_annot;

void pdf__create_annotation(PDF *p, pdc_scalar llx, pdc_scalar lly,
                            pdc_scalar urx, pdc_scalar ury, const char *type,
                            const char *optlist);
pdf_annot *pdf_new_annot(PDF *p, pdf_annottype atype);
/* No record is passed in, so which one goes depends on the order of creation. Call it before
   another annotation is made. */
void pdf_delete_last_annot(PDF *p);
void pdf_init_rectangle(PDF *p, pdf_annot *ann, pdc_scalar llx,
                        pdc_scalar lly, pdc_scalar urx, pdc_scalar ury,
                        pdc_vector *polyline);

/* the older functions */
void pdf__set_border_style(PDF *p, const char *style, pdc_scalar width);
void pdf__set_border_color(PDF *p, pdc_scalar red, pdc_scalar green,
                           pdc_scalar blue);
void pdf__set_border_dash(PDF *p, pdc_scalar b, pdc_scalar w);
/* The contents and the title come with lengths of their own since they may hold zero bytes. The
   icon is passed as a plain C string. */
void pdf__add_note(PDF *p, pdc_scalar llx, pdc_scalar lly, pdc_scalar urx,
                   pdc_scalar ury, const char *contents, int len_cont,
                   const char *title, int len_title, const char *icon,
                   int kopen);
void pdf__attach_file(PDF *p, pdc_scalar llx, pdc_scalar lly,
                      pdc_scalar urx, pdc_scalar ury, const char *filename,
                      int len_filename, const char *description,
                      int len_descr, const char *author, int len_auth,
                      const char *mimetype, const char *icon);
void pdf__add_pdflink(PDF *p, pdc_scalar llx, pdc_scalar lly,
                      pdc_scalar urx, pdc_scalar ury, const char *filename,
                      int page, const char *optlist);
void pdf__add_launchlink(PDF *p, pdc_scalar llx, pdc_scalar lly,
                         pdc_scalar urx, pdc_scalar ury,
                         const char *filename);
void pdf__add_locallink(PDF *p, pdc_scalar llx, pdc_scalar lly,
                        pdc_scalar urx, pdc_scalar ury, int page,
                        const char *optlist);
void pdf__add_weblink(PDF *p, pdc_scalar llx, pdc_scalar lly,
                      pdc_scalar urx, pdc_scalar ury, const char *url);

#endif /* P_ANNOTS_H */
