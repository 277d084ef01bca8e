/* Templates: reusable page content written as form XObjects.  A template
 * takes an image slot and an XObject entry, so its handle is placed like an
 * image's.  Internal to the library. */
#ifndef P_TEMPLATE_H
#define P_TEMPLATE_H

#ifndef FOLVEX_INTERNAL
#error "p_template.h is internal to the Folvex library: clients include folvex.h"
#endif

#include "p_intern.h"
#include "pc_core.h"

int pdf__begin_template(PDF *p, pdc_scalar width, pdc_scalar height,
                        const char *optlist);
void pdf__end_template(PDF *p);

/* pdf_embed_image (an image wrapped into a template) and
 * pdf_reset_template_state (placement) are declared in p_image.h */

#endif /* P_TEMPLATE_H */
