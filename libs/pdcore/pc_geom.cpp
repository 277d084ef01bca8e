/* Plane geometry: matrices, vectors, boxes, rectangles and placement. */
#include "pc_geom.h"

#include <cmath>
#include <cstdio>

// Each entry may differ from the identity by less than PDC_FLOAT_PREC, so small rounding left over
// from multiplied matrices still counts as identity.
pdc_bool pdc_is_identity_matrix(pdc_matrix *m)
{
    return std::fabs(m->a - 1) < PDC_FLOAT_PREC &&
           std::fabs(m->b) < PDC_FLOAT_PREC &&
           std::fabs(m->c) < PDC_FLOAT_PREC &&
           std::fabs(m->d - 1) < PDC_FLOAT_PREC &&
           std::fabs(m->e) < PDC_FLOAT_PREC &&
           std::fabs(m->f) < PDC_FLOAT_PREC;
}

void pdc_identity_matrix(pdc_matrix *M)
{
    M->a = 1; M->b = 0; M->c = 0; M->d = 1; M->e = 0; M->f = 0;
}

void pdc_translation_matrix(pdc_scalar tx, pdc_scalar ty, pdc_matrix *M)
{
    M->a = 1; M->b = 0; M->c = 0; M->d = 1; M->e = tx; M->f = ty;
}

void pdc_scale_matrix(pdc_scalar sx, pdc_scalar sy, pdc_matrix *M)
{
    M->a = sx; M->b = 0; M->c = 0; M->d = sy; M->e = 0; M->f = 0;
}

// alpha is in degrees. With 90 the matrix becomes a=0, b=1, c=-1, d=0, and pdc_transform_point
// takes (1, 0) to (0, 1), up to rounding.
void pdc_rotation_matrix(pdc_scalar alpha, pdc_matrix *M)
{
    pdc_scalar phi = alpha * PDC_DEG2RAD;
    pdc_scalar c = std::cos(phi), s = std::sin(phi);

    M->a = c; M->b = s; M->c = -s; M->d = c; M->e = 0; M->f = 0;
}

// alpha tilts the x axis and beta the y axis, both in degrees: b adds x * tan(alpha) to y, c adds
// y * tan(beta) to x. With alpha 45 and beta 0 the point (1, 0) goes to (1, 1).
void pdc_skew_matrix(pdc_scalar alpha, pdc_scalar beta, pdc_matrix *M)
{
    M->a = 1;
    M->b = std::tan(alpha * PDC_DEG2RAD);
    M->c = std::tan(beta * PDC_DEG2RAD);
    M->d = 1;
    M->e = 0;
    M->f = 0;
}

/* R = M x N: M is applied first */
static void pdc_mult(pdc_matrix *R, const pdc_matrix *M, const pdc_matrix *N)
{
    // The product is built in a local because R may be the same matrix as M or N, as in
    // pdc_multiply_matrix; storing entries directly would feed new values into the later sums.
    pdc_matrix r;

    r.a = M->a * N->a + M->b * N->c;
    r.b = M->a * N->b + M->b * N->d;
    r.c = M->c * N->a + M->d * N->c;
    r.d = M->c * N->b + M->d * N->d;
    r.e = M->e * N->a + M->f * N->c + N->e;
    r.f = M->e * N->b + M->f * N->d + N->f;
    *R = r;
}

// N becomes M x N, so M acts before whatever N already did. If N scales by 2 and M translates by
// (10, 0), the new N has e = 10 * 2 = 20: the translation is scaled too.
void pdc_multiply_matrix(const pdc_matrix *M, pdc_matrix *N)
{
    pdc_mult(N, M, N);
}

void pdc_multiply_matrix3(pdc_matrix *L, const pdc_matrix *M,
                          const pdc_matrix *N)
{
    pdc_mult(L, M, N);
}

// Same order as pdc_multiply_matrix: the matrix given by the six values is applied before the old
// M.
void pdc_multiply_6s_matrix(pdc_matrix *M, pdc_scalar a, pdc_scalar b,
                            pdc_scalar c, pdc_scalar d, pdc_scalar e,
                            pdc_scalar f)
{
    pdc_matrix s;

    s.a = a; s.b = b; s.c = c; s.d = d; s.e = e; s.f = f;
    pdc_mult(M, &s, M);
}

// N must be a different matrix from M, since entries of M are still read after N->a has been
// stored. When the determinant is too close to zero, error 1914 is raised with the six entries and
// N is left unchanged.
void pdc_invert_matrix(pdc_core *pdc, pdc_matrix *N, const pdc_matrix *M)
{
    pdc_scalar det = M->a * M->d - M->b * M->c;

    if (std::fabs(det) < PDC_MIN_DETERMINANT) {
        pdc_error(pdc, 1914,
                  pdc_errprintf(pdc, "%f %f %f %f %f %f", M->a, M->b, M->c,
                                M->d, M->e, M->f),
                  0, 0, 0);
        return;
    }

    N->a = M->d / det;
    N->b = -M->b / det;
    N->c = -M->c / det;
    N->d = M->a / det;
    // The translation is computed last because it uses the inverted a to d just stored in N. For M
    // with scale 2 and e = 10, N gets a = 0.5 and e = -5, so x = 5 goes to 20 and back to 5.
    N->e = -(M->e * N->a + M->f * N->c);
    N->f = -(M->e * N->b + M->f * N->d);
}

void pdc_print_matrix(const char *name, const pdc_matrix *M)
{
    std::printf("%s: a=%g, b=%g, c=%g, d=%g, e=%g, f=%g\n", name, M->a, M->b,
                M->c, M->d, M->e, M->f);
}

// Scales a length by the square root of the area factor, a mean value when the axes are scaled
// differently: scaling by 4 and 9 gives 6. fabs keeps the root defined for mirroring matrices,
// whose determinant is negative.
pdc_scalar pdc_transform_scalar(const pdc_matrix *M, pdc_scalar s)
{
    return s * std::sqrt(std::fabs(M->a * M->d - M->b * M->c));
}

void pdc_transform_point(const pdc_matrix *M, pdc_scalar x, pdc_scalar y,
                         pdc_scalar *tx, pdc_scalar *ty)
{
    *tx = M->a * x + M->c * y + M->e;
    *ty = M->b * x + M->d * y + M->f;
}

// With tv NULL the result replaces v. The local r is needed because both sums read the old v->x
// and v->y.
void pdc_transform_vector(const pdc_matrix *M, pdc_vector *v, pdc_vector *tv)
{
    pdc_vector r;

    r.x = M->a * v->x + M->c * v->y + M->e;
    r.y = M->b * v->x + M->d * v->y + M->f;
    if (tv != NULL)
        *tv = r;
    else
        *v = r;
}

// Like pdc_transform_vector but without e and f, so a translation has no effect; meant for
// distances and directions rather than positions.
void pdc_transform_rvector(const pdc_matrix *M, pdc_vector *v,
                           pdc_vector *tv)
{
    pdc_vector r;

    r.x = M->a * v->x + M->c * v->y;
    r.y = M->b * v->x + M->d * v->y;
    if (tv != NULL)
        *tv = r;
    else
        *v = r;
}

pdc_scalar pdc_get_vector_length(pdc_vector *start, pdc_vector *end)
{
    pdc_scalar dx = end->x - start->x;
    pdc_scalar dy = end->y - start->y;

    return std::sqrt(dx * dx + dy * dy);
}

/* An element whose width or height is (almost) zero cannot be scaled to the
 * box: every fit method then places it at its own size, and no quotient by
 * a zero extent is ever formed. */
void pdc_place_element(pdc_fitmethod method, pdc_scalar minfscale,
                       const pdc_box *fitbox, const pdc_vector *fitrelpos,
                       const pdc_vector *elemsize,
                       const pdc_vector *elemrelpos, pdc_box *elembox,
                       pdc_vector *scale)
{
    pdc_scalar w = fitbox->ur.x - fitbox->ll.x;
    pdc_scalar h = fitbox->ur.y - fitbox->ll.y;
    // The reference point lies at the fraction fitrelpos of the fit box: 0 is its ll corner, 1 its
    // ur corner, 0.5 the middle. The final box is laid out so that the element's own elemrelpos
    // point falls on it.
    pdc_scalar refx = fitbox->ll.x + fitrelpos->x * w;
    pdc_scalar refy = fitbox->ll.y + fitrelpos->y * h;
    pdc_scalar width = elemsize->x, height = elemsize->y;
    pdc_scalar fscale = 1;
    pdc_bool xscaling = pdc_false;
    pdc_bool elemok = std::fabs(elemsize->x) > PDC_FLOAT_PREC &&
                      std::fabs(elemsize->y) > PDC_FLOAT_PREC;

    if (method == pdc_slice || method == pdc_meet || method == pdc_entire ||
        method == pdc_tauto) {
        if (std::fabs(w) > PDC_FLOAT_PREC && std::fabs(h) > PDC_FLOAT_PREC &&
            elemok) {
            if (method != pdc_entire) {
                // For positive sizes det > 0 means the element is proportionally wider than the
                // box. Element 200x100 in a 100x100 box gives det 10000: meet scales by the width
                // (0.5, result 100x50, all inside), slice by the height (1, result 200x100, box
                // covered).
                pdc_scalar det = elemsize->x * h - elemsize->y * w;

                xscaling = (method == pdc_slice && det <= 0) ||
                           ((method == pdc_meet || method == pdc_tauto) &&
                            det > 0);
                fscale = xscaling ? w / elemsize->x : h / elemsize->y;
            }
            if (method == pdc_tauto) {
                // An element that already fits keeps its size, and one needing more shrinking than
                // minfscale is scaled evenly as for meet. In between, pdc_tauto stays and only one
                // direction is squeezed.
                if (fscale >= 1)
                    method = pdc_nofit;
                else if (fscale < minfscale)
                    method = pdc_meet;
            }
        } else {
            // This also catches a fit box without width or height.
            method = pdc_nofit;
        }
    }

    switch (method) {
    // Both directions are scaled independently to fill the box, so proportions may change and the
    // relative positions play no part.
    case pdc_entire:
        *elembox = *fitbox;
        scale->x = w / elemsize->x;
        scale->y = h / elemsize->y;
        return;

    case pdc_slice:
    case pdc_meet:
        if (xscaling) {
            // The fitted side takes the box size itself rather than fscale times the element size,
            // which could miss the box edge by a rounding error.
            width = w;
            height = fscale * elemsize->y;
        } else {
            width = fscale * elemsize->x;
            height = h;
        }
        scale->x = fscale;
        scale->y = fscale;
        break;

    // Reached only with minfscale <= fscale < 1. Element 125x100 in a 100x100 box with minfscale
    // 0.75 has fscale 0.8: the width becomes 100, the height stays 100 and the scale is (0.8, 1).
    case pdc_tauto:
        if (xscaling) {
            width = w;
            height = elemsize->y;
            scale->x = fscale;
            scale->y = 1;
        } else {
            width = elemsize->x;
            height = h;
            scale->x = 1;
            scale->y = fscale;
        }
        break;

    default:
        scale->x = 1;
        scale->y = 1;
        break;
    }

    // With refx 50, width 50 and elemrelpos->x 0.5 the box runs from 25 to 75.
    elembox->ll.x = refx - elemrelpos->x * width;
    elembox->ll.y = refy - elemrelpos->y * height;
    elembox->ur.x = refx + (1 - elemrelpos->x) * width;
    elembox->ur.y = refy + (1 - elemrelpos->y) * height;
}

// The polyline must hold five points; a NULL matrix leaves them as they are.
static void pdc_map_polyline(const pdc_matrix *M, pdc_vector *polyline)
{
    if (M != NULL) {
        for (int i = 0; i < 5; i++)
            pdc_transform_vector(M, &polyline[i], NULL);
    }
}

// Writes the corners in the order ll, lower right, ur, upper left and repeats the first as the
// fifth, giving a closed outline. The caller provides room for five vectors.
void pdc_box2polyline(const pdc_matrix *M, const pdc_box *box,
                      pdc_vector *polyline)
{
    polyline[0].x = box->ll.x; polyline[0].y = box->ll.y;
    polyline[1].x = box->ur.x; polyline[1].y = box->ll.y;
    polyline[2].x = box->ur.x; polyline[2].y = box->ur.y;
    polyline[3].x = box->ll.x; polyline[3].y = box->ur.y;
    polyline[4] = polyline[0];
    pdc_map_polyline(M, polyline);
}

void pdc_rect2polyline(const pdc_matrix *M, const pdc_rectangle *r,
                       pdc_vector *polyline)
{
    polyline[0].x = r->llx; polyline[0].y = r->lly;
    polyline[1].x = r->urx; polyline[1].y = r->lly;
    polyline[2].x = r->urx; polyline[2].y = r->ury;
    polyline[3].x = r->llx; polyline[3].y = r->ury;
    polyline[4] = polyline[0];
    pdc_map_polyline(M, polyline);
}

// The start values are inverted so that the first point replaces all four. With np 0 the rectangle
// stays inverted, with llx greater than urx.
void pdc_polyline2rect(const pdc_vector *polyline, int np, pdc_rectangle *r)
{
    r->llx = PDC_FLOAT_MAX;
    r->lly = PDC_FLOAT_MAX;
    r->urx = -PDC_FLOAT_MAX;
    r->ury = -PDC_FLOAT_MAX;
    for (int i = 0; i < np; i++) {
        const pdc_vector *v = &polyline[i];
        if (v->x < r->llx) r->llx = v->x;
        if (v->y < r->lly) r->lly = v->y;
        if (v->x > r->urx) r->urx = v->x;
        if (v->y > r->ury) r->ury = v->y;
    }
}

// Frees the point array of each polyline before the list that holds the pointers. The NULL result
// lets a caller clear its own pointer in the same statement.
void *pdc_delete_polylinelist(pdc_core *pdc, pdc_polyline *polylinelist,
                              int nplines)
{
    if (polylinelist != NULL) {
        for (int i = 0; i < nplines; i++) {
            if (polylinelist[i].p != NULL)
                pdc_free(pdc, polylinelist[i].p);
        }
        pdc_free(pdc, polylinelist);
    }
    return NULL;
}

// Sets up an inverted, empty box for pdc_adapt_box to grow; call it before adding the first point.
void pdc_init_box(pdc_box *box)
{
    box->ll.x = PDC_FLOAT_MAX;
    box->ll.y = PDC_FLOAT_MAX;
    box->ur.x = -PDC_FLOAT_MAX;
    box->ur.y = -PDC_FLOAT_MAX;
}

void pdc_adapt_box(pdc_box *box, const pdc_vector *v)
{
    // The upper tests are not else branches of the lower ones: the first point after pdc_init_box
    // has to set both corners.
    if (v->x < box->ll.x) box->ll.x = v->x;
    if (v->y < box->ll.y) box->ll.y = v->y;
    if (v->x > box->ur.x) box->ur.x = v->x;
    if (v->y > box->ur.y) box->ur.y = v->y;
}

// The sign of ydir tells which way y grows. With ydir -1, ll.y 10 and ur.y 50, the test -10 > -50
// holds and the values are swapped, so ll.y ends as the larger one. With ydir 0 y is left alone.
void pdc_normalize_box(pdc_box *box, pdc_scalar ydir)
{
    pdc_scalar t;

    if (box->ur.x < box->ll.x) {
        t = box->ur.x; box->ur.x = box->ll.x; box->ll.x = t;
    }
    if (ydir * box->ll.y > ydir * box->ur.y) {
        t = box->ur.y; box->ur.y = box->ll.y; box->ll.y = t;
    }
}

// The result is the upright box around the transformed corners, so rotation can enlarge it: a unit
// square turned by 45 degrees gets a width of about 1.414. With tbox NULL it replaces box.
void pdc_transform_box(const pdc_matrix *M, pdc_box *box, pdc_box *tbox)
{
    pdc_vector poly[5];
    pdc_box r;

    pdc_box2polyline(M, box, poly);
    pdc_init_box(&r);
    // Four points suffice, as the fifth only repeats the first.
    for (int i = 0; i < 4; i++)
        pdc_adapt_box(&r, &poly[i]);
    if (tbox != NULL)
        *tbox = r;
    else
        *box = r;
}

void pdc_rect_init(pdc_rectangle *r, pdc_scalar llx, pdc_scalar lly,
                   pdc_scalar urx, pdc_scalar ury)
{
    r->llx = llx; r->lly = lly; r->urx = urx; r->ury = ury;
}

void pdc_rect_copy(pdc_rectangle *r1, const pdc_rectangle *r2)
{
    *r1 = *r2;
}

// Only a missing rectangle or four exact zeros count as null; an empty rectangle elsewhere, such
// as 5, 5, 5, 5, does not.
pdc_bool pdc_rect_isnull(const pdc_rectangle *r)
{
    return r == NULL ||
           (r->llx == 0 && r->lly == 0 && r->urx == 0 && r->ury == 0);
}

// Shared edges count as inside, so a rectangle contains itself. Both rectangles need ll below ur
// for the comparisons to make sense.
pdc_bool pdc_rect_contains(const pdc_rectangle *r1, const pdc_rectangle *r2)
{
    return r1->llx <= r2->llx && r1->lly <= r2->lly &&
           r1->urx >= r2->urx && r1->ury >= r2->ury;
}

pdc_bool pdc_rect_intersect(pdc_rectangle *result, const pdc_rectangle *r1,
                            const pdc_rectangle *r2)
{
    // The strict comparisons mean that rectangles which merely touch do not intersect.
    if (r1->urx > r2->llx && r2->urx > r1->llx &&
        r1->ury > r2->lly && r2->ury > r1->lly) {
        if (result != NULL) {
            // The local copy allows result to be r1 or r2. For x ranges 0 to 10 and 5 to 20 the
            // overlap is 5 to 10.
            pdc_rectangle r;
            r.llx = r1->llx > r2->llx ? r1->llx : r2->llx;
            r.lly = r1->lly > r2->lly ? r1->lly : r2->lly;
            r.urx = r1->urx < r2->urx ? r1->urx : r2->urx;
            r.ury = r1->ury < r2->ury ? r1->ury : r2->ury;
            *result = r;
        }
        return pdc_true;
    }
    // An empty intersection is stored as the rectangle pdc_rect_isnull recognizes.
    if (result != NULL)
        pdc_rect_init(result, 0, 0, 0, 0);
    return pdc_false;
}

// Yields the upright rectangle around the transformed corners. r2 may be r1, since the corners are
// copied to poly before r2 is written.
void pdc_rect_transform(const pdc_matrix *M, const pdc_rectangle *r1,
                        pdc_rectangle *r2)
{
    pdc_vector poly[5];

    pdc_rect2polyline(M, r1, poly);
    pdc_polyline2rect(poly, 4, r2);
}

void pdc_rect_normalize(pdc_rectangle *r)
{
    pdc_scalar t;

    if (r->urx < r->llx) {
        t = r->urx; r->urx = r->llx; r->llx = t;
    }
    if (r->ury < r->lly) {
        t = r->ury; r->ury = r->lly; r->lly = t;
    }
}

// Unlike pdc_rect_normalize it leaves src untouched, unless dst is the same rectangle, which the
// local r permits.
void pdc_rect_normalize2(pdc_rectangle *dst, const pdc_rectangle *src)
{
    pdc_rectangle r;

    r.llx = src->llx < src->urx ? src->llx : src->urx;
    r.urx = src->llx < src->urx ? src->urx : src->llx;
    r.lly = src->lly < src->ury ? src->lly : src->ury;
    r.ury = src->lly < src->ury ? src->ury : src->lly;
    *dst = r;
}

void pdc_print_rectangle(const char *name, const pdc_rectangle *r)
{
    std::printf("%s: llx=%g, lly=%g, urx=%g, ury=%g\n", name, r->llx, r->lly,
                r->urx, r->ury);
}
