/* Smooth shadings: the document's shading list, the shading objects
 * (axial and radial, from the current fill colour to a second colour of the
 * same space), shading patterns and the "sh" operator.  The page-resource
 * operations of the list are declared in p_page.h.  Internal to the
 * library. */
#ifndef P_SHADING_H
#define P_SHADING_H

#ifndef FOLVEX_INTERNAL
#error "p_shading.h is internal to the Folvex library: clients include folvex.h"
#endif

#include "p_intern.h"
#include "pc_core.h"
#include "pc_geom.h"

/* one entry of the shading list; shading n is the resource "/Sh<n>" */
struct pdf_shading_s {
    pdc_id obj_id;                  /* -1 in a fresh entry */
    pdc_bool used_on_current_page;
};

/* first capacity of the list; it doubles when full */
#define PDF_SHADINGS_CHUNKSIZE 4

void pdf_grow_shadings(PDF *p);

int pdf__shading(PDF *p, const char *type, pdc_scalar x_0, pdc_scalar y_0,
                 pdc_scalar x_1, pdc_scalar y_1, pdc_scalar c_1,
                 pdc_scalar c_2, pdc_scalar c_3, pdc_scalar c_4,
                 const char *optlist);
int pdf__shading_pattern(PDF *p, int shading, const char *optlist);
void pdf__shfill(PDF *p, int shading);

#endif /* P_SHADING_H */
