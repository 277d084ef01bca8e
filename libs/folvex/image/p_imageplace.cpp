/* Placing images and templates: the placement options, the placement
 * matrix built from resolution, scale, fit box, position, rotation and
 * orientation, page adjustment, border, clipping and matchbox, and the
 * XObject operators.
 *
 * Matrices are row-vector matrices as in PDF: pdc_multiply_matrix(M, N)
 * makes N the product M · N, M applied inside the system N sets up, so
 * "prepend" below means that the new step acts first on the element. */
#include <cmath>
#include <cstring>

#include "p_font.h"
#include "p_gstate.h"
#include "p_image.h"
#include "p_intern.h"
#include "p_mbox.h"
#include "p_page.h"
#include "p_util.h"
#include "pc_geom.h"
#include "pc_logging.h"
#include "pc_output.h"

/* page sizes outside this range trouble some viewers (2110); an empty
 * clipping box stands for the largest page */
#define PDF_ACRO_MINPAGE 3.0
#define PDF_ACRO_MAXPAGE 14400.0

/* ---- the option list ------------------------------------------------------ */

static const pdc_keyconn pdf_dpi_keylist[] = {
    {"none", PDF_DPI_NONE},
    {"internal", 0},
    {NULL, 0}
};

extern const pdc_defopt pdf_fit_xobject_options[] = {
    {"adjustpage", pdc_booleanlist, pdc_optflag_pdf13, 1, 1, 0.0, 0.0, NULL},
    {"blind", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"ignoreorientation", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"ignoreclippingpath", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0,
     0.0, NULL},
    {"imagewarning", pdc_booleanlist, pdc_optflag_deprecated, 1, 1, 0.0, 0.0,
     NULL},
    {"dpi", pdc_scalarlist, 0, 1, 2, 0.0, 2147483647.0, pdf_dpi_keylist},
    {"scale", pdc_scalarlist, pdc_optflag_nonzero, 1, 2, -PDC_FLOAT_MAX,
     PDC_FLOAT_MAX, NULL},
    PDF_FIT_OPTIONS
    PDC_OPT_TERMINATE
};

/* true when slot im holds an image (a template otherwise) */
static pdc_bool pdf_slot_is_image(PDF *p, int im)
{
    const pdf_image *image = &p->images[im];

    return image->no >= 0 && image->no < p->xobjects_number &&
           p->xobjects[image->no].type == image_xobject;
}

void pdf_init_xobject_options(PDF *p, pdf_xobject_options *xo)
{
    xo->adjustpage = pdc_false;
    xo->blind = pdc_false;
    xo->filename = NULL;
    xo->flags = 0;
    xo->imagewarning = p->debug[(int) 'i'];
    xo->ignoreorientation = pdc_false;
    xo->mask = 0;
    xo->im = -1;
    xo->page = 1;
    xo->dpi[0] = 0;
    xo->dpi[1] = 0;
    xo->scale[0] = 1;
    xo->scale[1] = 1;
}

void pdf_get_xobject_options(PDF *p, pdf_xobject_options *xo,
                             pdc_resopt *resopts)
{
    int n;

    (void) p;

    if (!(xo->flags & PDF_XOBJOPT_IMAGEWARNING)) {
        pdc_get_optvalues("adjustpage", resopts, &xo->adjustpage, NULL);
        pdc_get_optvalues("blind", resopts, &xo->blind, NULL);
    }

    if (xo->flags & PDF_XOBJOPT_ISIMAGE) {
        if (pdc_get_optvalues("ignoreorientation", resopts,
                              &xo->ignoreorientation, NULL))
            xo->mask |= PDF_XOBJMASK_IGNOREORIENT;

        n = pdc_get_optvalues("dpi", resopts, xo->dpi, NULL);
        if (n) {
            if (n == 1)
                xo->dpi[1] = xo->dpi[0];
            xo->mask |= PDF_XOBJMASK_DPI;
        }
    }

    if (xo->flags & PDF_XOBJOPT_IMAGEWARNING) {
        if (pdc_get_optvalues("imagewarning", resopts, &xo->imagewarning,
                              NULL))
            xo->mask |= PDF_XOBJMASK_IMAGEWARNING;
    }

    n = pdc_get_optvalues("scale", resopts, xo->scale, NULL);
    if (n) {
        if (n == 1)
            xo->scale[1] = xo->scale[0];
        xo->mask |= PDF_XOBJMASK_SCALE;
    }
}

pdc_resopt *pdf_parse_fitxobject_optlist(PDF *p, int im,
                                         pdf_xobject_options *xo,
                                         pdf_fit_options *fit,
                                         const char *optlist)
{
    pdc_resopt *resopts = NULL;

    pdf_init_xobject_options(p, xo);
    xo->im = im;
    if (pdf_slot_is_image(p, im)) {
        xo->flags |= PDF_XOBJOPT_ISIMAGE;
        xo->dpi[0] = 0;
        xo->dpi[1] = 0;
        xo->ignoreorientation = p->images[im].ignoreorient;
    }

    pdf_init_fit_options(p, pdc_false, fit);
    fit->flags |= PDF_FIT_XOBJECT;

    if (optlist != NULL && *optlist != 0) {
        pdc_clientdata cdata;

        std::memset(&cdata, 0, sizeof cdata);
        pdf_set_clientdata(p, &cdata);
        resopts = pdc_parse_optionlist(p->pdc, optlist,
                                       pdf_fit_xobject_options, &cdata,
                                       pdc_true);
        pdf_get_xobject_options(p, xo, resopts);
        pdf_get_fit_options(p, pdc_false, fit, resopts);
    }
    return resopts;
}

/* ---- the worker ------------------------------------------------------------ */

void pdf__fit_image(PDF *p, int im, pdc_scalar x, pdc_scalar y,
                    const char *optlist)
{
    pdf_check_handle(p, im, pdc_imagehandle);

    pdf_image *image = &p->images[im];
    int state = PDF_GET_STATE(p);
    int allowed = pdf_state_page | pdf_state_pattern | pdf_state_template |
                  pdf_state_glyph;

    /* colour is not allowed in an uncoloured glyph or pattern; a stencil
     * mask takes the current colour and may go into a pattern */
    if (state == pdf_state_glyph && !pdf_get_t3colorized(p))
        allowed = pdf_state_page | pdf_state_pattern | pdf_state_template;
    else if (state == pdf_state_pattern &&
             pdf_get_shading_painttype(p) == 2 && !image->imagemask)
        allowed = pdf_state_page | pdf_state_template | pdf_state_glyph;

    if (!(state & allowed))
        pdc_error(p->pdc, 2100, pdf_current_scope(p), NULL, NULL, NULL);

    if (state == pdf_state_template && im == p->templ)
        pdc_error(p->pdc, 2220,
                  pdc_errprintf(p->pdc, "%d",
                                p->pdc->hastobepos ? im + 1 : im),
                  NULL, NULL, NULL);

    pdc_check_number(p->pdc, "x", x);
    pdc_check_number(p->pdc, "y", y);

    pdf_place_xobject(p, im, x, y, optlist);
}

namespace {

/* The fit options own the matchbox they parsed.  It stays alive until the
 * whole placement is done (the mask check reads it too) and is freed also
 * when the placement raises or runs blind. */
struct fit_holder {
    PDF *p;
    pdf_fit_options *fit;
    ~fit_holder() { pdf_cleanup_fit_options(p, fit); }
};

} // namespace

void pdf_place_xobject(PDF *p, int im, pdc_scalar x, pdc_scalar y,
                       const char *optlist)
{
    pdf_xobject_options xo;
    pdf_fit_options fit;

    pdf_init_fit_options(p, pdc_false, &fit);
    fit_holder h = {p, &fit};

    pdf_parse_fitxobject_optlist(p, im, &xo, &fit, optlist);
    fit.refpoint[0] = x;
    fit.refpoint[1] = y;

    if (!xo.blind) {
        pdf_end_text(p);
        pdf_begin_contents_section(p);
        pdf__save(p);
    }

    pdf_fit_xobject_internal(p, &xo, &fit, NULL);

    if (!xo.blind)
        pdf__restore(p);
}

static pdc_matrix *pdf_current_ctm(PDF *p)
{
    pdf_ppt *ppt = p->curr_ppt;

    return &ppt->gstate[ppt->sl].ctm;
}

/* N = M · N for a translation, rotation or scaling M */
static void pdf_prepend_translation(pdc_scalar tx, pdc_scalar ty,
                                    pdc_matrix *n)
{
    pdc_matrix m;

    pdc_translation_matrix(tx, ty, &m);
    pdc_multiply_matrix(&m, n);
}

static void pdf_prepend_rotation(pdc_scalar degrees, pdc_matrix *n)
{
    pdc_matrix m;

    pdc_rotation_matrix(degrees, &m);
    pdc_multiply_matrix(&m, n);
}

static void pdf_prepend_scaling(pdc_scalar sx, pdc_scalar sy, pdc_matrix *n)
{
    pdc_matrix m;

    pdc_scale_matrix(sx, sy, &m);
    pdc_multiply_matrix(&m, n);
}

/* writes m (concatenates it) and makes it the identity */
static void pdf_write_placement(PDF *p, pdc_matrix *m)
{
    pdf_concat_raw(p, m);
    pdc_identity_matrix(m);
}

/* The media box becomes the placed element with the reference point as
 * margin on every side; the other page boxes are dropped. */
static void pdf_adjust_page(PDF *p, const pdf_fit_options *fit,
                            const pdc_box *elembox)
{
    pdc_scalar ydir = p->ydirection;
    pdc_scalar x = fit->refpoint[0], y = fit->refpoint[1];
    pdc_scalar width, height, h;

    pdc_transform_point(pdf_current_ctm(p), 2 * x + elembox->ur.x,
                        2 * y + elembox->ur.y, &width, &h);

    height = ydir > 0 ? h : pdf_get_pageheight(p) - ydir * h;
    if (height < ydir * h / 2)
        pdc_error(p->pdc, 2436, NULL, NULL, NULL, NULL);

    width = std::fabs(width);
    height = std::fabs(height);
    if (width < PDF_ACRO_MINPAGE || width > PDF_ACRO_MAXPAGE ||
        height < PDF_ACRO_MINPAGE || height > PDF_ACRO_MAXPAGE)
        pdc_warning(p->pdc, 2110, NULL, NULL, NULL, NULL);

    pdf_set_pagebox(p, pdf_mediabox, 0, 0, width, height);
    pdf_set_pagebox(p, pdf_artbox, 0, 0, 0, 0);
    pdf_set_pagebox(p, pdf_bleedbox, 0, 0, 0, 0);
    pdf_set_pagebox(p, pdf_cropbox, 0, 0, 0, 0);
    pdf_set_pagebox(p, pdf_trimbox, 0, 0, 0, 0);
}

void pdf_fit_xobject_internal(PDF *p, pdf_xobject_options *xo,
                              pdf_fit_options *fit, pdc_matrix *immatrix)
{
    pdf_image *image = &p->images[xo->im];
    pdc_bool isimage = (xo->flags & PDF_XOBJOPT_ISIMAGE) != 0;
    pdc_bool blind = xo->blind;
    pdc_scalar ydir = p->ydirection;
    pdc_scalar x = fit->refpoint[0], y = fit->refpoint[1];
    pdc_scalar rowsize = 1, lastratio = 1;
    pdc_vector tscale = {1, 1};
    pdc_box clipbox;
    pdc_bool kclip;

    /* 1. what the mask check needs: the start as it is now */
    pdf_xobject_options xo_save = *xo;
    pdf_fit_options fit_save = *fit;
    pdc_matrix ctm_save;
    int maskim = isimage ? image->mask : -1;
    if (maskim >= 0)
        ctm_save = immatrix != NULL ? *immatrix : *pdf_current_ctm(p);
    else
        pdc_identity_matrix(&ctm_save);

    /* 2., 3. box, element size and the matchbox's clipping area */
    pdc_scalar boxwidth = fit->boxsize[0];
    pdc_scalar boxheight = fit->boxsize[1];
    pdc_vector elemsize = {std::fabs(image->width), std::fabs(image->height)};
    kclip = pdf_get_mbox_clipping(p, fit->matchbox, elemsize.x, elemsize.y,
                                  &clipbox);
    int orientate = fit->orientate;

    /* 4. the TIFF orientation tag, 5. rows delivered bottom to top */
    if (isimage && image->orientation != 1 && !xo->ignoreorientation)
        pdf_orient_tiff_placement(p, image, &orientate, &tscale, &clipbox,
                                  kclip);
    if (isimage && image->pixelmode == pdc_true && !image->use_raw)
        pdf_flip_pixelmode_placement(p, image, &tscale, &clipbox);

    /* 6. element scale, 7. the clipped element's size */
    pdc_vector elemscale = {tscale.x * xo->scale[0], tscale.y * xo->scale[1]};
    elemsize.x = std::fabs(clipbox.ur.x - clipbox.ll.x);
    elemsize.y = std::fabs(clipbox.ur.y - clipbox.ll.y);

    /* 8. resolution */
    if (isimage) {
        pdc_vector r = {1, 1};

        if (xo->dpi[0] == 0) {
            if (image->dpi_x > 0 && image->dpi_y > 0) {
                r.x = 72.0 / image->dpi_x;
                r.y = 72.0 / image->dpi_y;
            } else if (image->dpi_x < 0 && image->dpi_y < 0) {
                r.y = image->dpi_y / image->dpi_x;
            }
        } else if (xo->dpi[0] > 0) {
            r.x = 72.0 / xo->dpi[0];
            r.y = 72.0 / xo->dpi[1];
        }
        elemscale.x *= r.x;
        elemscale.y *= r.y;
        rowsize = elemscale.y * image->rowsperstrip;
    }

    /* 9. the scaled element */
    pdc_vector pscale = {std::fabs(elemscale.x), std::fabs(elemscale.y)};
    elemsize.x *= pscale.x;
    elemsize.y *= pscale.y;

    /* 10. pixels to units; a bottom-up image gets a negative y scale */
    if (isimage) {
        elemscale.x *= image->width;
        elemscale.y *= image->height;
        lastratio = elemscale.y / rowsize - (image->strips - 1);
    }

    /* 11. mirroring and orientation */
    int indmirror = 0;
    if (elemscale.x < 0 && elemscale.y < 0)
        indmirror = 2;
    else if (elemscale.x < 0)
        indmirror = 1;
    else if (elemscale.y < 0)
        indmirror = 3;
    int indangle = orientate / 90;
    if (indangle % 2) {
        pdc_scalar t = elemsize.x;
        elemsize.x = elemsize.y;
        elemsize.y = t;
    }

    /* 12. the element in the fit box; auto acts as meet for XObjects */
    pdc_box fitbox, elembox;
    pdc_vector relpos = {fit->position[0] / 100.0, fit->position[1] / 100.0};
    pdc_vector fscale;
    pdc_fitmethod method = fit->fitmethod == pdc_tauto ? pdc_meet
                                                       : fit->fitmethod;
    fitbox.ll.x = 0;
    fitbox.ll.y = 0;
    fitbox.ur.x = boxwidth;
    fitbox.ur.y = boxheight;
    pdc_place_element(method, 1.0, &fitbox, &relpos, &elemsize, &relpos,
                      &elembox, &fscale);

    /* 13. page adjustment */
    if (!blind && xo->adjustpage && PDF_GET_STATE(p) == pdf_state_page)
        pdf_adjust_page(p, fit, &elembox);

    /* 14. reference point and rotation */
    pdc_matrix m;
    pdc_translation_matrix(x, y, &m);
    if (std::fabs(fit->rotate) > PDC_FLOAT_PREC)
        pdf_prepend_rotation(ydir * fit->rotate, &m);

    /* 15. border and clipping of the fit box */
    pdc_bool boxclip = method == pdc_clip || method == pdc_slice;
    pdc_matrix clipctm;
    pdc_rectangle cliprect;
    pdc_identity_matrix(&clipctm);
    pdc_rect_init(&cliprect, 0, 0, 0, 0);
    if (!blind && (fit->showborder || boxclip)) {
        pdf_write_placement(p, &m);

        if (fit->showborder) {
            pdf__rect(p, 0, 0, boxwidth, boxheight);
            pdf__stroke(p);
        }
        if (boxclip) {
            pdc_scalar cw = boxwidth < PDC_FLOAT_PREC ? PDF_ACRO_MAXPAGE
                                                      : boxwidth;
            pdc_scalar ch = boxheight < PDC_FLOAT_PREC ? PDF_ACRO_MAXPAGE
                                                       : boxheight;

            pdf__rect(p, 0, 0, cw, ch);
            pdf__clip(p);
            clipctm = *pdf_current_ctm(p);
            pdc_rect_init(&cliprect, 0, 0, cw, ydir * ch);
        }
    }

    /* 16. the element's origin: the corner that mirroring and orientation
     * bring to the lower left */
    pdc_vector polyline[5];
    elembox.ll.y *= ydir;
    elembox.ur.y *= ydir;
    pdc_box2polyline(NULL, &elembox, polyline);
    int ic = indangle + indmirror;
    if (ic >= 4)
        ic -= 4;
    pdf_prepend_translation(polyline[ic].x, polyline[ic].y, &m);
    boxwidth = elembox.ur.x - elembox.ll.x;
    boxheight = elembox.ur.y - elembox.ll.y;

    /* 17. orientation */
    if (orientate != 0) {
        pdf_prepend_rotation(ydir * orientate, &m);
        if (indangle % 2) {
            pdc_scalar t = fscale.x;
            fscale.x = fscale.y;
            fscale.y = t;

            t = boxwidth;
            boxwidth = ydir * boxheight;
            boxheight = ydir * t;
        }
    }

    /* 18. mirroring */
    pdc_scalar mx = elemscale.x * fscale.x;
    elemscale.x = std::fabs(mx);
    mx = mx < 0 ? -1 : 1;
    pdc_scalar my = ydir * (image->strips == 1 ? elemscale.y : rowsize) *
                    fscale.y;
    elemscale.y = std::fabs(my);
    my = my < 0 ? -1 : 1;
    pdf_prepend_scaling(mx, my, &m);

    /* 19. to 21. matchbox and clipping of the element */
    if (!blind && (fit->matchbox != NULL || kclip)) {
        pdf_write_placement(p, &m);

        if (fit->matchbox != NULL) {
            pdc_rectangle mrect;

            pdc_rect_init(&mrect, 0, 0, boxwidth, ydir * boxheight);
            if (boxclip) {
                pdc_matrix t;
                pdc_vector cpoly[5];
                pdc_rectangle crect;

                pdc_invert_matrix(p->pdc, &t, pdf_current_ctm(p));
                pdc_multiply_matrix(&clipctm, &t);
                pdc_rect2polyline(&t, &cliprect, cpoly);
                pdc_polyline2rect(cpoly, 4, &crect);
                pdc_rect_normalize(&mrect);
                pdc_rect_intersect(&mrect, &mrect, &crect);
            }
            pdf_set_mbox_rectangle(p, fit->matchbox, &mrect, 0);
            pdf_draw_mbox_rectangle(p, fit->matchbox,
                                    drawflag_fill | drawflag_border);
            pdf_add_page_mbox(p, fit->matchbox);
        }

        if (kclip) {
            pdc_scalar tx = -clipbox.ll.x * pscale.x * fscale.x;
            pdc_scalar ty = -clipbox.ll.y * pscale.y * fscale.y;

            pdf__rect(p, 0, 0, boxwidth, boxheight);
            pdf__clip(p);
            pdf_prepend_translation(tx, ty, &m);
        }
    }

    /* 22. the element's own scale */
    pdf_prepend_scaling(elemscale.x, elemscale.y, &m);

    /* 23. the resulting transformation */
    pdc_matrix result;
    if (blind) {
        result = immatrix != NULL ? *immatrix : *pdf_current_ctm(p);
        pdc_multiply_matrix(&m, &result);
    } else {
        pdf_concat_raw(p, &m);
        result = *pdf_current_ctm(p);
    }
    pdc_logg_cond(p->pdc, 5, trc_image,
                  "\tImage transformation matrix: %f %f %f %f %f %f\n",
                  result.a, result.b, result.c, result.d, result.e, result.f);

    /* 25. a blind run for a caller that wants the matrix */
    if (immatrix != NULL) {
        *immatrix = result;
        return;
    }

    /* 26. the mask must be placed with the image's orientation */
    if (maskim >= 0) {
        pdc_matrix mm = ctm_save;

        xo_save.im = maskim;
        xo_save.blind = pdc_true;
        pdf_fit_xobject_internal(p, &xo_save, &fit_save, &mm);
        if (result.a * mm.a < 0 || result.b * mm.b < 0 ||
            result.c * mm.c < 0 || result.d * mm.d < 0)
            pdc_error(p->pdc, 2407,
                      pdf_get_image_filename(p, &p->images[maskim]),
                      pdf_get_image_filename(p, image), NULL, NULL);
    }

    if (blind)
        return;

    /* 27. a template's content starts from the default state */
    if (!isimage)
        pdf_reset_template_state(p);

    /* 28. the XObjects: one per strip */
    if (image->strips > 1) {
        pdf_draw_image_strips(p, image, lastratio);
    } else {
        pdc_printf(p->out, "/I%d Do\n", image->no);
        pdf_mark_page_xobject(p, image->no);
    }

    /* 29. the masking image goes into the resources as well */
    if (maskim >= 0) {
        pdf_image *mask = &p->images[maskim];

        pdf_mark_page_xobject(p, mask->no);
        if (mask->bpc > 1)
            pdf_set_autotgroup(p, pdc_true);
    }
}

/* ---- TIFF orientation, RGBA rows and strips ------------------------------ */

namespace {

/* the orientation tags 1..8: angle added to the placement, and the
 * horizontal mirror factor */
const int tiff_orient_angle[8] = {0, 0, 180, 180, 90, 270, 270, 90};
const int tiff_orient_mirror[8] = {1, -1, 1, -1, -1, 1, -1, 1};

} /* namespace */

void pdf_orient_tiff_placement(PDF *p, pdf_image *image, int *orientate,
                               pdc_vector *tscale, pdc_box *clipbox,
                               pdc_bool kclip)
{
    (void) p;
    int tag = image->orientation;
    if (tag < 1 || tag > 8)
        return;

    int angle = tiff_orient_angle[tag - 1];
    *orientate += angle;
    if (*orientate >= 360)
        *orientate -= 360;
    tscale->x = tiff_orient_mirror[tag - 1];

    if (!kclip)
        return;

    /* turn the clip box with the element: e is its size as stored */
    pdc_scalar ex = std::fabs(image->width), ey = std::fabs(image->height);
    pdc_scalar llx = clipbox->ll.x, lly = clipbox->ll.y;
    pdc_scalar urx = clipbox->ur.x, ury = clipbox->ur.y;
    pdc_scalar b[4] = {llx, lly, urx, ury};

    switch (angle) {
    case 90: b[0] = lly; b[1] = ex - urx; b[2] = ury; b[3] = ex - llx; break;
    case 180:
        b[0] = ex - urx; b[1] = ey - ury; b[2] = ex - llx; b[3] = ey - lly;
        break;
    case 270: b[0] = ey - ury; b[1] = llx; b[2] = ey - lly; b[3] = urx; break;
    default: break;
    }
    if (tscale->x == -1) {
        /* mirror the x range inside the element's width */
        pdc_scalar x0 = ex - b[2], x1 = ex - b[0];
        b[0] = x0;
        b[2] = x1;
    }
    clipbox->ll.x = b[0];
    clipbox->ll.y = b[1];
    clipbox->ur.x = b[2];
    clipbox->ur.y = b[3];
}

void pdf_flip_pixelmode_placement(PDF *p, pdf_image *image,
                                  pdc_vector *tscale, pdc_box *clipbox)
{
    (void) p;
    pdc_scalar ey = std::fabs(image->height);
    pdc_scalar lly = clipbox->ll.y, ury = clipbox->ur.y;

    tscale->y = -1;
    clipbox->ll.y = ey - ury;
    clipbox->ur.y = ey - lly;
}

/* Draws the strips of an image, each in a unit square, the last (and
 * possibly shorter) strip at the bottom and first. */
void pdf_draw_image_strips(PDF *p, pdf_image *image, pdc_scalar lastratio)
{
    pdc_matrix m;

    if (lastratio != 1) {
        pdc_scale_matrix(1, lastratio, &m);
        pdf_concat_raw(p, &m);
    }
    for (int i = image->strips - 1; i >= 0; i--) {
        int no = image->no + i;

        pdc_printf(p->out, "/I%d Do\n", no);
        pdf_mark_page_xobject(p, no);
        if (i == 0)
            break;
        if (i == image->strips - 1) {
            /* undo the last strip's height and move one strip up */
            m.a = 1; m.b = 0; m.c = 0; m.d = 1 / lastratio;
            m.e = 0; m.f = 1;
        } else {
            pdc_translation_matrix(0, 1, &m);
        }
        pdf_concat_raw(p, &m);
    }
}
