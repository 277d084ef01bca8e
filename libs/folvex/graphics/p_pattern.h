/* Tiling patterns: the document's pattern list, and the patterns' content
 * streams of their own, defined between pdf__begin_pattern and
 * pdf__end_pattern.  Pattern colours (p_color.h) name entries of the list.
 * Internal to the library. */
#ifndef P_PATTERN_H
#define P_PATTERN_H

#include "p_intern.h"
#include "pc_core.h"

typedef struct pdf_reslist_s pdf_reslist;

/* ---- the pattern list ---------------------------------------------------- */
struct pdf_pattern_s {
    pdc_id obj_id;                  /* -1 until the pattern is begun */
    int painttype;                  /* 1 coloured, 2 uncoloured */
    pdc_bool used_on_current_page;
};

#define PDF_PATTERN_CHUNKSIZE 4

void pdf_init_pattern(PDF *p);
void pdf_grow_pattern(PDF *p);
void pdf_cleanup_pattern(PDF *p);

/* the patterns as page resources ("/P%d") */
void pdf_write_page_pattern(PDF *p);
void pdf_get_page_patterns(PDF *p, pdf_reslist *rl);
void pdf_mark_page_pattern(PDF *p, int n);

/* ---- pattern definitions ------------------------------------------------- */
int pdf__begin_pattern(PDF *p, pdc_scalar width, pdc_scalar height,
                       pdc_scalar xstep, pdc_scalar ystep, int painttype);
void pdf__end_pattern(PDF *p);

#endif /* P_PATTERN_H */
