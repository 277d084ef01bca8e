/* Tiling patterns: content streams of their own, defined between
 * pdf__begin_pattern and pdf__end_pattern.  The pattern list itself and its
 * resource entries are declared with the colour code (p_color.h).
 * Internal to the library. */
#ifndef P_PATTERN_H
#define P_PATTERN_H

#include "p_intern.h"
#include "p_color.h"
#include "pc_core.h"

int pdf__begin_pattern(PDF *p, pdc_scalar width, pdc_scalar height,
                       pdc_scalar xstep, pdc_scalar ystep, int painttype);
void pdf__end_pattern(PDF *p);

#endif /* P_PATTERN_H */
