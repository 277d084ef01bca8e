/* Templates: a form XObject whose content the client draws with the
 * ordinary page operations between pdf__begin_template and
 * pdf__end_template.  A template begun on a page suspends the page and
 * resumes it at the end; its resources go into a dictionary of its own.
 * Images loaded with "template" or "iconname" are wrapped into a template
 * of their size here as well. */
#include "p_template.h"

#include <cmath>
#include <cstdio>

#include "p_color.h"
#include "p_document.h"
#include "p_font.h"
#include "p_gstate.h"
#include "p_image.h"
#include "p_page.h"
#include "p_text.h"
#include "p_util.h"
#include "pc_core.h"
#include "pc_geom.h"
#include "pc_logging.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_util.h"

extern const pdc_defopt pdf_begin_template_options[] = {
    {"topdown", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"transparencygroup", pdc_stringlist, pdc_optflag_pdf14, 1, 1, 1.0, 127.0,
     NULL},
    {"OPI-1.3", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0, 32000.0,
     NULL},
    {"OPI-2.0", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0, 32000.0,
     NULL},
    {"iconname", pdc_stringlist, 0, 1, 1, 1.0, 127.0, NULL},
    {"metadata", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0,
     PDC_FLOAT_MAX, NULL},
    {"layer", pdc_layerhandle, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist},
    PDC_OPT_TERMINATE
};

namespace {

/* frees a string unless it was handed on */
struct owned_name {
    PDF *p;
    char *s;
    ~owned_name() { pdc_free(p->pdc, s); }
    char *release()
    {
        char *r = s;
        s = NULL;
        return r;
    }
};

/* Begins a template of the given size.  The option list is parsed here;
 * an icon name from elsewhere (an image's) comes in iconname, owned by the
 * caller, and is never pasted into option-list text. */
int begin_template(PDF *p, pdc_scalar width, pdc_scalar height,
                   const char *optlist, const char *iconname)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;

    pdc_check_number_limits(pdc, "width", width, PDC_FLOAT_PREC,
                            PDC_FLOAT_MAX);
    pdc_check_number_limits(pdc, "height", height, PDC_FLOAT_PREC,
                            PDC_FLOAT_MAX);

    int im = pdf_new_image_slot(p);
    pdf_image *image = &p->images[im];
    image->verbose = pdf_get_errorpolicy(p, NULL, image->verbose);
    image->topdown_save = p->ydirection == -1.0;
    image->in_use = pdc_true;
    image->tgroup.colorspace = color_none;
    image->tgroup.isolated = pdc_false;
    image->tgroup.knockout = pdc_false;

    pdc_bool topdown = image->topdown_save;
    owned_name name{p, NULL};

    /* a slot whose begin failed holds no XObject: it is released at once,
     * so that no handle can reach the XObject entry it never got */
    if (pdc_try(pdc, [&] {
            if (optlist != NULL && *optlist != '\0') {
                pdc_clientdata cdata;

                pdf_set_clientdata(p, &cdata);
                pdc_resopt *resopts = pdc_parse_optionlist(
                    pdc, optlist, pdf_begin_template_options, &cdata,
                    pdc_true);
                pdf_image *img = &p->images[im];
                char **strlist = NULL;

                img->verbose = pdf_get_errorpolicy(p, resopts, img->verbose);
                pdc_get_optvalues("topdown", resopts, &topdown, NULL);
                if (pdc_get_optvalues("transparencygroup", resopts, NULL,
                                      &strlist))
                    pdf_set_transgroup(p, strlist[0], &img->tgroup);
                name.s = pdf_get_opt_utf8name(p, "iconname", resopts);
            }
        })) {
        pdf_cleanup_image(p, im);
        pdc_rethrow(pdc);
    }
    if (name.s == NULL && iconname != NULL)
        name.s = pdc_strdup(pdc, iconname);

    pdf_pg_suspend(p);
    PDF_SET_STATE(p, pdf_state_template);
    p->ydirection = topdown ? -1.0 : 1.0;

    image = &p->images[im];
    image->no = pdf_new_xobject(p, form_xobject, 0);
    image->width = width;
    image->height = height;
    p->templ = im;
    pdc_id obj_id = p->xobjects[image->no].obj_id;

    pdc_puts(out, "<<");
    pdc_puts(out, "/Type/XObject\n");
    pdc_puts(out, "/Subtype/Form\n");
    pdc_puts(out, "/FormType 1\n");
    pdc_puts(out, "/Matrix[1 0 0 1 0 0]\n");
    p->res_id = pdc_alloc_id(out);
    pdc_printf(out, "%s %ld 0 R\n", "/Resources", p->res_id);
    pdc_printf(out, "/BBox[0 0 %f %f]\n", width, height);
    if (image->tgroup.colorspace != color_none)
        pdf_write_transgroup(p, &image->tgroup);
    pdf_begin_content_stream_data(p);

    pdf_set_topdownsystem(p, height);

    if (name.s != NULL)
        pdf_insert_name(p, name.release(), names_ap, obj_id);

    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[Begin template %d]\n", im);
    return im;
}

} /* namespace */

int pdf__begin_template(PDF *p, pdc_scalar width, pdc_scalar height,
                        const char *optlist)
{
    return begin_template(p, width, height, optlist, NULL);
}

void pdf__end_template(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;

    if (p->curr_ppt != NULL && p->curr_ppt->sl > 0) {
        pdc_error(pdc, 2200, 0, 0, 0, 0);
        return;
    }

    pdf_end_text(p);
    pdc_end_pdfstream(out);
    pdc_puts(out, "endobj\n");
    pdc_put_pdfstreamlength(out, p->length_id);

    pdc_begin_obj(out, p->res_id);
    pdf_write_resource_dict(p);
    pdc_puts(out, "endobj\n");

    pdc_scalar ydir = p->images[p->templ].topdown_save ? -1.0 : 1.0;

    /* the suspended page takes back the direction it was suspended with,
     * so that it remembers the document's own when it resumes */
    if (p->doc_pages != NULL && p->doc_pages->last_suspended > 0)
        p->ydirection = p->doc_pages->old_ydir;

    /* document scope unless a suspended page takes over again */
    PDF_SET_STATE(p, pdf_state_document);
    pdf_pg_resume(p, -1);

    if (p->flush == pdc_flush_content || p->flush == pdc_flush_heavy)
        pdc_flush_stream(out);

    p->ydirection = ydir;

    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[End template %d]\n", p->templ);
}

int pdf_embed_image(PDF *p, int im)
{
    pdc_scalar width = p->images[im].width;
    pdc_scalar height = std::fabs(p->images[im].height);
    const char *iconname = p->images[im].iconname;

    int templ = begin_template(p, width, height, NULL, iconname);

    char optlist[128];
    std::snprintf(optlist, sizeof optlist, "boxsize {%g %g} fitmethod meet",
                  width, height);
    pdf__fit_image(p, im, 0, 0, optlist);

    pdf__end_template(p);
    return templ;
}

void pdf_reset_template_state(PDF *p)
{
    pdf_reset_gstate(p);
    pdf_reset_tstate(p);
}
