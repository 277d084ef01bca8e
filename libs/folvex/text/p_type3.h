/* User-defined Type 3 fonts: the glyph table of a definition, shared by
 * every instance of the font loaded for another encoding, and what font
 * loading and font output ask of it.  Internal to the library. */
#ifndef P_TYPE3_H
#define P_TYPE3_H

#ifndef FOLVEX_INTERNAL
#error "p_type3.h is internal to the Folvex library: clients include folvex.h"
#endif

#include "p_font.h"
#include "p_intern.h"
#include "pc_core.h"

/* one glyph of the table */
typedef struct pdf_t3glyph_s {
    char *name;                 /* glyph name, owned */
    pdc_id charproc_id;         /* glyph procedure; -1 until written */
    double wx;                  /* advance width in glyph space */
    double llx, lly, urx, ury;  /* glyph box in glyph space, ll <= ur */
    double width;               /* advance width in text space (x 1000) */
    int pass;                   /* the pass that last defined the glyph */
} pdf_t3glyph;

/* the glyph table of a defined font */
struct pdf_t3font_s {
    pdf_t3glyph *glyphs;        /* in definition order, owned */
    int capacity;               /* allocated entries */
    int next_glyph;             /* glyphs defined */
    int curr_glyph;             /* the glyph being described */
    pdc_id charprocs_id;        /* CharProcs dictionary; -1 until written */
    pdc_id res_id;              /* the glyphs' resource dictionary */
    pdc_bool colorized;         /* the glyphs set their own colours (d0) */
    int pass;                   /* 0 one pass, 1 widths only, 2 outlines */

    /* name index of the glyphs: open addressing, entry = glyph + 1 */
    int *index;                 /* owned */
    int index_size;             /* a power of 2, at least 2 x capacity */
};
typedef struct pdf_t3font_s pdf_t3font;

/* first capacity of a glyph table */
#define PDF_T3_GLYPHS_CHUNK 256

void pdf_init_t3font(PDF *p, pdf_t3font *t3font, int capacity);
/* pdf_cleanup_t3font (p_font.h) frees what the table owns, not the table */

/* the font dictionary's entries of a Type 3 instance: the head (box,
 * matrix, glyph procedures and resources; 2547 when the outlines never
 * came) and the widths in glyph space */
void pdf_put_t3font_head(PDF *p, pdf_font *font);
void pdf_put_t3font_widths(PDF *p, pdf_font *font);

#endif /* P_TYPE3_H */
