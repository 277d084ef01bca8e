/* Plane geometry: affine matrices, vectors, boxes, rectangles, polylines
 * and the placement of an element of given size into a fit box. */
#ifndef PC_GEOM_H
#define PC_GEOM_H

#include "pc_core.h"

/* Supplies plain structs and free functions that work on storage the caller owns. A pdc_matrix
   carries six coefficients and goes as a const pointer into the transform calls, which hand
   points, vectors, boxes and rectangles back through separate output pointers. Corners exist in
   two forms, as two vectors in pdc_box and as four bare scalars in pdc_rectangle, and arrays of
   pdc_vector connect both with polylines. */
typedef struct {
    pdc_scalar a, b, c, d, e, f;
} pdc_matrix;

typedef struct {
    pdc_scalar x, y;
} pdc_vector;

typedef struct {
    pdc_vector ll;
    pdc_vector ur;
} pdc_box;

typedef struct {
    pdc_scalar llx, lly, urx, ury;
} pdc_rectangle;

/* The np points lie outside the struct, so assigning one pdc_polyline to another shares the array
   behind p instead of duplicating it. */
typedef struct {
    int np;
    pdc_vector *p;
} pdc_polyline;

/* The explicit values start at 0, so zeroed memory reads as pdc_nofit. */
typedef enum {
    pdc_nofit = 0,
    pdc_clip = 1,
    pdc_slice = 2,
    pdc_meet = 3,
    pdc_entire = 4,
    pdc_tauto = 5
} pdc_fitmethod;

#define PDC_FLOAT_PREC      1e-6
/* Multiply degrees by this factor to get radians; 180 degrees give pi. */
#define PDC_DEG2RAD         (3.14159265358979323846 / 180.0)
#define PDC_FLOAT_MAX       1e18
#define PDC_SMALLREAL       1.5e-5
/* The product comes to 2.25e-10. */
#define PDC_MIN_DETERMINANT (PDC_SMALLREAL * PDC_SMALLREAL)

pdc_bool pdc_is_identity_matrix(pdc_matrix *m);
void pdc_identity_matrix(pdc_matrix *M);
void pdc_translation_matrix(pdc_scalar tx, pdc_scalar ty, pdc_matrix *M);
void pdc_scale_matrix(pdc_scalar sx, pdc_scalar sy, pdc_matrix *M);
void pdc_rotation_matrix(pdc_scalar alpha, pdc_matrix *M);
void pdc_skew_matrix(pdc_scalar alpha, pdc_scalar beta, pdc_matrix *M);
/* M is const and nothing is returned, so the result replaces N, while pdc_multiply_matrix3 leaves
   both factors alone and writes to L. */
void pdc_multiply_matrix(const pdc_matrix *M, pdc_matrix *N);
void pdc_multiply_matrix3(pdc_matrix *L, const pdc_matrix *M,
                          const pdc_matrix *N);
void pdc_multiply_6s_matrix(pdc_matrix *M, pdc_scalar a, pdc_scalar b,
                            pdc_scalar c, pdc_scalar d, pdc_scalar e,
                            pdc_scalar f);
void pdc_invert_matrix(pdc_core *pdc, pdc_matrix *N, const pdc_matrix *M);
void pdc_print_matrix(const char *name, const pdc_matrix *M);
pdc_scalar pdc_transform_scalar(const pdc_matrix *M, pdc_scalar s);
void pdc_transform_point(const pdc_matrix *M, pdc_scalar x, pdc_scalar y,
                         pdc_scalar *tx, pdc_scalar *ty);
void pdc_transform_vector(const pdc_matrix *M, pdc_vector *v,
                          pdc_vector *tv);
void pdc_transform_rvector(const pdc_matrix *M, pdc_vector *v,
                           pdc_vector *tv);
pdc_scalar pdc_get_vector_length(pdc_vector *start, pdc_vector *end);

/* Results come back through elembox and scale, the two pointers without const. */
void pdc_place_element(pdc_fitmethod method, pdc_scalar minfscale,
                       const pdc_box *fitbox, const pdc_vector *fitrelpos,
                       const pdc_vector *elemsize,
                       const pdc_vector *elemrelpos, pdc_box *elembox,
                       pdc_vector *scale);

/* No array length is passed, so the caller must provide enough room behind polyline;
   pdc_polyline2rect, in contrast, takes its count as np. */
void pdc_box2polyline(const pdc_matrix *M, const pdc_box *box,
                      pdc_vector *polyline);
void pdc_rect2polyline(const pdc_matrix *M, const pdc_rectangle *r,
                       pdc_vector *polyline);
void pdc_polyline2rect(const pdc_vector *polyline, int np, pdc_rectangle *r);
void *pdc_delete_polylinelist(pdc_core *pdc, pdc_polyline *polylinelist,
                              int nplines);

void pdc_init_box(pdc_box *box);
void pdc_adapt_box(pdc_box *box, const pdc_vector *v);
void pdc_normalize_box(pdc_box *box, pdc_scalar ydir);
void pdc_transform_box(const pdc_matrix *M, pdc_box *box, pdc_box *tbox);

void pdc_rect_init(pdc_rectangle *r, pdc_scalar llx, pdc_scalar lly,
                   pdc_scalar urx, pdc_scalar ury);
void pdc_rect_copy(pdc_rectangle *r1, const pdc_rectangle *r2);
pdc_bool pdc_rect_isnull(const pdc_rectangle *r);
pdc_bool pdc_rect_contains(const pdc_rectangle *r1, const pdc_rectangle *r2);
pdc_bool pdc_rect_intersect(pdc_rectangle *result, const pdc_rectangle *r1,
                            const pdc_rectangle *r2);
void pdc_rect_transform(const pdc_matrix *M, const pdc_rectangle *r1,
                        pdc_rectangle *r2);
void pdc_rect_normalize(pdc_rectangle *r);
void pdc_rect_normalize2(pdc_rectangle *dst, const pdc_rectangle *src);
void pdc_print_rectangle(const char *name, const pdc_rectangle *r);

#endif /* PC_GEOM_H */
