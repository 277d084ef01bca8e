/* Geometry: matrices, inversion, boxes, rectangles, polylines and the fit
 * methods of pdc_place_element. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "pc_core.h"
#include "pc_geom.h"

namespace {

// Each entry gets an absolute tolerance of 1e-12, so rounding in products and inverses passes. The
// checks are non-fatal, so one call can report several wrong entries. The six numbers map a point
// as x' = a*x + c*y + e and y' = b*x + d*y + f.
void expect_matrix(const pdc_matrix &m, double a, double b, double c,
                   double d, double e, double f)
{
    EXPECT_NEAR(m.a, a, 1e-12);
    EXPECT_NEAR(m.b, b, 1e-12);
    EXPECT_NEAR(m.c, c, 1e-12);
    EXPECT_NEAR(m.d, d, 1e-12);
    EXPECT_NEAR(m.e, e, 1e-12);
    EXPECT_NEAR(m.f, f, 1e-12);
}

TEST(GeomMatrix, IdentityToleranceIsStrict)
{
    // An entry that is off by exactly 0.000001 must already be rejected, while 0.0000009 still
    // counts as identity. The diagonal is measured against 1, so 1.0000011 fails too.
    pdc_matrix m = {1, 0, 0, 1, 0, 0.000001};
    EXPECT_FALSE(pdc_is_identity_matrix(&m));
    m.f = 0.0000009;
    EXPECT_TRUE(pdc_is_identity_matrix(&m));
    m.f = 0;
    m.a = 1.0000011;
    EXPECT_FALSE(pdc_is_identity_matrix(&m));
}

TEST(GeomMatrix, ConstructorsAndProductOrder)
{
    pdc_matrix t, s, r;
    pdc_translation_matrix(10, 20, &t);
    expect_matrix(t, 1, 0, 0, 1, 10, 20);
    pdc_scale_matrix(2, 3, &s);
    expect_matrix(s, 2, 0, 0, 3, 0, 0);

    /* M x N applies M first: scale then translate */
    pdc_matrix n = t;
    // The product is written into the second argument, so n starts as a copy of t. The point (1,
    // 1) is scaled to (2, 3) and then moved to (12, 23).
    pdc_multiply_matrix(&s, &n);
    pdc_scalar x, y;
    pdc_transform_point(&n, 1, 1, &x, &y);
    EXPECT_DOUBLE_EQ(x, 12);
    EXPECT_DOUBLE_EQ(y, 23);

    /* the other order translates first */
    pdc_multiply_matrix3(&r, &t, &s);
    // Here (1, 1) first moves to (11, 21) and is then scaled to (22, 63), so the translation is
    // scaled as well.
    pdc_transform_point(&r, 1, 1, &x, &y);
    EXPECT_DOUBLE_EQ(x, 22);
    EXPECT_DOUBLE_EQ(y, 63);

    /* M and N may be one record */
    pdc_matrix sq = {1, 2, 3, 4, 5, 6};
    // All inputs must be read before any entry is overwritten. The correct b is 1*2 + 2*4 = 10;
    // using the new a, which is 7, would give 22.
    pdc_multiply_matrix(&sq, &sq);
    expect_matrix(sq, 7, 10, 15, 22, 28, 40);

    /* six numbers in M's place */
    pdc_matrix m6 = t;
    // The scale is applied first, so the translation stays 10, 20. The reverse order would turn it
    // into 20, 60.
    pdc_multiply_6s_matrix(&m6, 2, 0, 0, 3, 0, 0);
    expect_matrix(m6, 2, 0, 0, 3, 10, 20);
}

TEST(GeomMatrix, RotationAndSkewAreNotSnapped)
{
    pdc_matrix r;
    pdc_rotation_matrix(90, &r);
    pdc_vector v = {1, 0}, tv;
    pdc_transform_vector(&r, &v, &tv);
    // The cosine of 90 degrees comes out near 6.1e-17 because pi/2 has no exact double. Rounding
    // such entries to zero inside the library would break this check.
    EXPECT_NE(tv.x, 0.0);
    EXPECT_NEAR(tv.x, 6.1e-17, 1e-17);
    EXPECT_DOUBLE_EQ(tv.y, 1);

    pdc_matrix k;
    pdc_skew_matrix(45, 0, &k);
    // The first angle lands in b as its tangent, and tan(45) is 1. The second angle, being zero,
    // leaves c at 0.
    EXPECT_NEAR(k.b, 1, 1e-12);
    EXPECT_DOUBLE_EQ(k.c, 0);
}

TEST(GeomMatrix, InversionAndSingularMatrix)
{
    pdc_core *pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr,
                                 "Folvex", "7.0.5");
    ASSERT_NE(pdc, nullptr);

    pdc_matrix m = {2, 0, 0, 2, 10, 20}, inv, prod;
    // pdc_try returns true when the callable raised a library exception, so false means the
    // inversion succeeded.
    EXPECT_FALSE(pdc_try(pdc, [&] { pdc_invert_matrix(pdc, &inv, &m); }));
    expect_matrix(inv, 0.5, 0, 0, 0.5, -5, -10);

    // The determinant is 1*5 - 2*3 = -1. A negative value must still invert, so the singularity
    // test has to look at the magnitude.
    pdc_matrix g = {1, 2, 3, 5, 7, -4};
    EXPECT_FALSE(pdc_try(pdc, [&] { pdc_invert_matrix(pdc, &inv, &g); }));
    pdc_multiply_matrix3(&prod, &g, &inv);
    EXPECT_TRUE(pdc_is_identity_matrix(&prod));

    pdc_matrix s = {1, 2, 2, 4, 0, 0};
    // Recognisable values are preset so that the check after the failure can tell whether the
    // output was written.
    inv = {9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(pdc_try(pdc, [&] { pdc_invert_matrix(pdc, &inv, &s); }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1914);
    /* the entries go through the library's number formatter */
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Matrix [1 2 2 4 0 0] not invertible");
    EXPECT_EQ(inv.a, 9); /* untouched */

    /* the threshold: |det| just below 2.25e-10 fails, just above passes */
    pdc_matrix tiny = {1.4e-5, 0, 0, 1.4e-5, 0, 0};
    EXPECT_TRUE(pdc_try(pdc, [&] { pdc_invert_matrix(pdc, &inv, &tiny); }));
    tiny.a = tiny.d = 1.6e-5;
    EXPECT_FALSE(pdc_try(pdc, [&] { pdc_invert_matrix(pdc, &inv, &tiny); }));

    pdc_delete_core(pdc);
}

TEST(GeomMatrix, ScalarAndVectorTransforms)
{
    pdc_matrix m = {2, 0, 0, 8, 5, 7};
    // A length is scaled by the square root of the determinant, here 2*8 = 16, and the translation
    // plays no part.
    EXPECT_DOUBLE_EQ(pdc_transform_scalar(&m, 3), 12); /* 3 * sqrt(16) */

    pdc_vector v = {1, 1};
    pdc_transform_rvector(&m, &v, nullptr); /* in place, no translation */
    EXPECT_DOUBLE_EQ(v.x, 2);
    EXPECT_DOUBLE_EQ(v.y, 8);
    // This continues from (2, 8), the result of the previous call: 2*2 + 5 = 9 and 8*8 + 7 = 71.
    pdc_transform_vector(&m, &v, nullptr);
    EXPECT_DOUBLE_EQ(v.x, 9);
    EXPECT_DOUBLE_EQ(v.y, 71);

    pdc_vector a = {0, 0}, b = {3, 4};
    EXPECT_DOUBLE_EQ(pdc_get_vector_length(&a, &b), 5);
}

// One row of the placement table: the inputs of pdc_place_element followed by the box and scale it
// must return.
struct PlaceCase {
    const char *what;
    pdc_fitmethod method;
    // Smallest scale at which pdc_tauto may still squeeze a single direction; rows for other
    // methods pass 0.
    double minfscale;
    pdc_box fitbox;
    // Both relative positions are fractions, with (0, 0) at the lower left and (1, 1) at the upper
    // right. The element is placed so that its own reference point falls on that of the fit box.
    pdc_vector fitrelpos, elemsize, elemrelpos;
    pdc_box expbox;
    pdc_vector expscale;
};

TEST(GeomPlace, FitMethods)
{
    const pdc_box B = {{0, 0}, {100, 100}};
    const pdc_vector O = {0, 0}, C = {0.5, 0.5};
    // For a 200x100 element in a 100x100 box the ratios are 0.5 and 1: meet takes the smaller,
    // slice the larger, and entire uses each for its own axis. Auto leaves an element that fits
    // alone. Otherwise it compares the meet scale with minfscale: 0.5 is below 0.75, so it acts as
    // meet, but 0.5 against 0.5 still squeezes only the overflowing axis. For the centred row, 50
    // - 50/2 = 25 and 50 - 20/2 = 40 give the lower left corner. Boxes without width or height
    // leave the element at scale 1.
    const PlaceCase cases[] = {
        {"meet wide", pdc_meet, 0, B, O, {200, 100}, O,
         {{0, 0}, {100, 50}}, {0.5, 0.5}},
        {"slice wide", pdc_slice, 0, B, O, {200, 100}, O,
         {{0, 0}, {200, 100}}, {1, 1}},
        {"entire wide", pdc_entire, 0, B, O, {200, 100}, O, B, {0.5, 1}},
        {"nofit wide", pdc_nofit, 0, B, O, {200, 100}, O,
         {{0, 0}, {200, 100}}, {1, 1}},
        {"clip wide", pdc_clip, 0, B, O, {200, 100}, O,
         {{0, 0}, {200, 100}}, {1, 1}},
        {"auto below minfscale is meet", pdc_tauto, 0.75, B, O, {200, 100},
         O, {{0, 0}, {100, 50}}, {0.5, 0.5}},
        {"auto squeezes x", pdc_tauto, 0.25, B, O, {200, 100}, O,
         {{0, 0}, {100, 100}}, {0.5, 1}},
        {"auto squeezes y", pdc_tauto, 0.25, B, O, {100, 400}, O,
         {{0, 0}, {100, 100}}, {1, 0.25}},
        {"auto at minfscale stays auto", pdc_tauto, 0.5, B, O, {200, 100}, O,
         {{0, 0}, {100, 100}}, {0.5, 1}},
        {"auto small is nofit", pdc_tauto, 0.25, B, O, {50, 50}, O,
         {{0, 0}, {50, 50}}, {1, 1}},
        {"meet tall", pdc_meet, 0, B, O, {50, 200}, O,
         {{0, 0}, {25, 100}}, {0.5, 0.5}},
        {"slice tall", pdc_slice, 0, B, O, {50, 200}, O,
         {{0, 0}, {100, 400}}, {2, 2}},
        {"meet tie scales by y", pdc_meet, 0, B, O, {50, 50}, O,
         {{0, 0}, {100, 100}}, {2, 2}},
        {"centred nofit", pdc_nofit, 0, B, C, {50, 20}, C,
         {{25, 40}, {75, 60}}, {1, 1}},
        {"top right onto top right", pdc_meet, 0, {{10, 10}, {110, 60}},
         {1, 1}, {100, 100}, {1, 1}, {{60, 10}, {110, 60}}, {0.5, 0.5}},
        {"zero-width box meet", pdc_meet, 0, {{0, 0}, {0, 100}}, O,
         {30, 40}, O, {{0, 0}, {30, 40}}, {1, 1}},
        {"zero-width box entire", pdc_entire, 0, {{0, 0}, {0, 100}}, O,
         {30, 40}, O, {{0, 0}, {30, 40}}, {1, 1}},
        {"zero-height box auto", pdc_tauto, 0.5, {{0, 0}, {100, 0}}, O,
         {30, 40}, O, {{0, 0}, {30, 40}}, {1, 1}},
    };

    for (const PlaceCase &c : cases) {
        // Names the table row in failure messages, since the checks below share the same lines for
        // every case.
        SCOPED_TRACE(c.what);
        pdc_box box;
        pdc_vector scale;
        pdc_place_element(c.method, c.minfscale, &c.fitbox, &c.fitrelpos,
                          &c.elemsize, &c.elemrelpos, &box, &scale);
        EXPECT_DOUBLE_EQ(box.ll.x, c.expbox.ll.x);
        EXPECT_DOUBLE_EQ(box.ll.y, c.expbox.ll.y);
        EXPECT_DOUBLE_EQ(box.ur.x, c.expbox.ur.x);
        EXPECT_DOUBLE_EQ(box.ur.y, c.expbox.ur.y);
        EXPECT_DOUBLE_EQ(scale.x, c.expscale.x);
        EXPECT_DOUBLE_EQ(scale.y, c.expscale.y);
    }
}

TEST(GeomPlace, ZeroSizedElementGivesNoInfOrNaN)
{
    const pdc_box B = {{0, 0}, {100, 100}};
    const pdc_vector O = {0, 0};
    // Dividing the box size by a zero extent would give infinity, and multiplying that by zero
    // gives NaN. Each axis is tried alone and then both together.
    const pdc_vector sizes[] = {{0, 50}, {50, 0}, {0, 0}};
    const pdc_fitmethod methods[] = {pdc_nofit, pdc_clip, pdc_slice,
                                     pdc_meet, pdc_entire, pdc_tauto};

    for (const pdc_vector &sz : sizes) {
        for (pdc_fitmethod m : methods) {
            SCOPED_TRACE(testing::Message() << "method " << m << " size "
                                            << sz.x << "x" << sz.y);
            pdc_box box;
            pdc_vector scale;
            pdc_place_element(m, 0.5, &B, &O, &sz, &O, &box, &scale);
            EXPECT_TRUE(std::isfinite(scale.x) && std::isfinite(scale.y));
            EXPECT_TRUE(std::isfinite(box.ll.x) && std::isfinite(box.ll.y) &&
                        std::isfinite(box.ur.x) && std::isfinite(box.ur.y));
            /* placed at its own size */
            EXPECT_DOUBLE_EQ(scale.x, 1);
            EXPECT_DOUBLE_EQ(scale.y, 1);
            EXPECT_DOUBLE_EQ(box.ur.x - box.ll.x, sz.x);
            EXPECT_DOUBLE_EQ(box.ur.y - box.ll.y, sz.y);
        }
    }
}

TEST(GeomBox, PolylinesAndBoundingBoxes)
{
    pdc_box b = {{1, 2}, {3, 5}};
    pdc_vector pl[5];
    // A null matrix means the corners are copied untransformed. They run counterclockwise from the
    // lower left, and the fifth point repeats the first to close the outline.
    pdc_box2polyline(nullptr, &b, pl);
    const double exp[5][2] = {{1, 2}, {3, 2}, {3, 5}, {1, 5}, {1, 2}};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(pl[i].x, exp[i][0]) << i;
        EXPECT_EQ(pl[i].y, exp[i][1]) << i;
    }

    pdc_matrix t;
    pdc_translation_matrix(10, 0, &t);
    pdc_rectangle r = {1, 2, 3, 5}, out;
    pdc_rect2polyline(&t, &r, pl);
    // Index 2 is the upper right corner, 3 + 10 = 13, and index 4 is the closing point, 1 + 10 =
    // 11.
    EXPECT_EQ(pl[2].x, 13);
    EXPECT_EQ(pl[4].x, 11);
    pdc_polyline2rect(pl, 5, &out);
    EXPECT_EQ(out.llx, 11);
    EXPECT_EQ(out.lly, 2);
    EXPECT_EQ(out.urx, 13);
    EXPECT_EQ(out.ury, 5);

    /* empty extent, then growing */
    pdc_polyline2rect(pl, 0, &out);
    // Without points the limits stay inverted, lower at 1e18 and upper at -1e18, so a caller must
    // not take the result for a real area.
    EXPECT_EQ(out.llx, 1e18);
    EXPECT_EQ(out.urx, -1e18);
    pdc_box g;
    // Must precede pdc_adapt_box, which extends the limits already stored in the box.
    pdc_init_box(&g);
    pdc_vector p1 = {4, -1}, p2 = {-2, 7};
    pdc_adapt_box(&g, &p1);
    pdc_adapt_box(&g, &p2);
    EXPECT_EQ(g.ll.x, -2);
    EXPECT_EQ(g.ll.y, -1);
    EXPECT_EQ(g.ur.x, 4);
    EXPECT_EQ(g.ur.y, 7);

    /* rotated box: bounding box of the four corners */
    pdc_matrix rot;
    pdc_rotation_matrix(90, &rot);
    pdc_box sq = {{0, 0}, {2, 1}}, tb;
    // The corner (2, 1) goes to (-1, 2) and (0, 1) to (-1, 0). Transforming just the two stored
    // corners would leave ll.x at 0 and ur.x at -1, so the limits must be taken afresh.
    pdc_transform_box(&rot, &sq, &tb);
    EXPECT_NEAR(tb.ll.x, -1, 1e-12);
    EXPECT_NEAR(tb.ll.y, 0, 1e-12);
    EXPECT_NEAR(tb.ur.x, 0, 1e-12);
    EXPECT_NEAR(tb.ur.y, 2, 1e-12);
    pdc_rectangle rr = {0, 0, 2, 1}, tr;
    pdc_rect_transform(&rot, &rr, &tr);
    EXPECT_NEAR(tr.llx, -1, 1e-12);
    EXPECT_NEAR(tr.ury, 2, 1e-12);

    /* normalisation, also for a downward y axis */
    pdc_box n = {{5, 1}, {2, 4}};
    pdc_normalize_box(&n, 1);
    EXPECT_EQ(n.ll.x, 2);
    EXPECT_EQ(n.ur.x, 5);
    EXPECT_EQ(n.ll.y, 1);
    // With direction -1 the y order is reversed, so ll.y holds the larger value.
    pdc_normalize_box(&n, -1);
    EXPECT_EQ(n.ll.y, 4);
    EXPECT_EQ(n.ur.y, 1);
}

TEST(GeomRect, PredicatesAndIntersection)
{
    pdc_rectangle a, b, res;
    pdc_rect_init(&a, 0, 0, 10, 10);
    // Shares only the edge x = 10 with a; an overlap without area counts as no intersection and
    // leaves a null rectangle.
    pdc_rect_init(&b, 10, 0, 20, 10);
    EXPECT_FALSE(pdc_rect_intersect(&res, &a, &b)); /* touching edges */
    EXPECT_TRUE(pdc_rect_isnull(&res));
    pdc_rect_init(&b, 5, 5, 15, 15);
    EXPECT_TRUE(pdc_rect_intersect(&res, &a, &b));
    EXPECT_EQ(res.llx, 5);
    EXPECT_EQ(res.lly, 5);
    EXPECT_EQ(res.urx, 10);
    EXPECT_EQ(res.ury, 10);
    // The result pointer may be null when just the yes or no answer is wanted.
    EXPECT_TRUE(pdc_rect_intersect(nullptr, &b, &a));

    EXPECT_TRUE(pdc_rect_isnull(nullptr));
    EXPECT_FALSE(pdc_rect_isnull(&a));
    // Its right edge lies on that of a, so containment has to include the border.
    pdc_rectangle inner = {1, 1, 10, 9};
    EXPECT_TRUE(pdc_rect_contains(&a, &inner));
    EXPECT_TRUE(pdc_rect_contains(&a, &a));
    EXPECT_FALSE(pdc_rect_contains(&inner, &a));

    pdc_rectangle m = {7, 8, 1, 2}, d;
    pdc_rect_normalize2(&d, &m);
    EXPECT_EQ(d.llx, 1);
    EXPECT_EQ(d.lly, 2);
    EXPECT_EQ(d.urx, 7);
    EXPECT_EQ(d.ury, 8);
    EXPECT_EQ(m.llx, 7); /* source untouched */
    pdc_rect_normalize(&m);
    // Compares the raw bytes, so the in-place and the two-rectangle variants must agree exactly,
    // without tolerance.
    EXPECT_EQ(std::memcmp(&m, &d, sizeof m), 0);
    pdc_rectangle c;
    pdc_rect_copy(&c, &m);
    EXPECT_EQ(std::memcmp(&c, &m, sizeof m), 0);
}

TEST(GeomPrint, Formats)
{
    pdc_matrix m = {1, 0, 0, 1, 2.5, -3};
    pdc_rectangle r = {0, 0, 595, 842};
    // Capture has to start before the first print, and GetCapturedStdout ends it. The expected
    // text shows whole numbers without decimals, as in a=1 and f=-3.
    testing::internal::CaptureStdout();
    pdc_print_matrix("ctm", &m);
    pdc_print_rectangle("media", &r);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ctm: a=1, b=0, c=0, d=1, e=2.5, f=-3\n"
              "media: llx=0, lly=0, urx=595, ury=842\n");
}

TEST(GeomPolyline, DeleteList)
{
    pdc_core *pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr,
                                 "Folvex", "7.0.5");
    ASSERT_NE(pdc, nullptr);
    // A null list is accepted even with a nonzero count, so the pointer must be checked before the
    // entries are visited.
    EXPECT_EQ(pdc_delete_polylinelist(pdc, nullptr, 3), nullptr);
    pdc_polyline *list = (pdc_polyline *) pdc_calloc(
        pdc, 2 * sizeof(pdc_polyline), "test");
    list[0].np = 5;
    list[0].p = (pdc_vector *) pdc_calloc(pdc, 5 * sizeof(pdc_vector), "t");
    // An entry with no points and a null array must be passed over without harm.
    list[1].np = 0;
    list[1].p = nullptr;
    // Releases the point arrays as well as the list itself. The null return lets a caller clear
    // its pointer in the same statement. The core must still exist here, so it is deleted
    // afterwards.
    EXPECT_EQ(pdc_delete_polylinelist(pdc, list, 2), nullptr);
    pdc_delete_core(pdc); /* leak checking catches a missed free */
}

} // namespace
