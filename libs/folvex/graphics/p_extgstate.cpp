/* Extended graphics states: the document's list, creation from an option
 * list, the "gs" operator, the "/ExtGState" resource entry and the
 * ExtGState objects written at document end. */
#include "p_extgstate.h"

#include "p_gstate.h"
#include "p_page.h"
#include "p_util.h"
#include "pc_core.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_util.h"

// Keeps a document-wide list of graphics-state parameter sets in p->extgstates; the index of an
// entry is the handle given to the client. pdf__create_gstate fills an entry and reserves its
// object number at once, while pdf_write_doc_extgstates writes the dictionaries only at document
// end, so pages can refer to them earlier. pdf__set_gstate writes the operator, marks the entry as
// used on the page and copies its line settings into the current graphics state. The page
// functions hand pdf_extgstate_resources to shared resource routines, which reach the list through
// its callbacks. Parameters that were not given keep an "unset" value and are left out of the
// output. pdf_init_extgstates has to run before the first creation.
const pdc_keyconn pdf_renderingintent_pdfkeylist[] = {
    {"Auto", AutoIntent},
    {"AbsoluteColorimetric", AbsoluteColorimetric},
    {"RelativeColorimetric", RelativeColorimetric},
    {"Saturation", Saturation},
    {"Perceptual", Perceptual},
    {NULL, 0}
};

// Each word serves twice: as the keyword accepted in the option list and, after a slash, as the
// name written to the PDF. The codes are single bits, so several modes fit into one int, and the
// order of this table is the order in which pdf_write_doc_extgstates writes them.
const pdc_keyconn pdf_blendmode_pdfkeylist[] = {
    {"Normal", BM_Normal},
    {"Multiply", BM_Multiply},
    {"Screen", BM_Screen},
    {"Overlay", BM_Overlay},
    {"Darken", BM_Darken},
    {"Lighten", BM_Lighten},
    {"ColorDodge", BM_ColorDodge},
    {"ColorBurn", BM_ColorBurn},
    {"HardLight", BM_HardLight},
    {"SoftLight", BM_SoftLight},
    {"Difference", BM_Difference},
    {"Exclusion", BM_Exclusion},
    {"Hue", BM_Hue},
    {"Saturation", BM_Saturation},
    {"Color", BM_Color},
    {"Luminosity", BM_Luminosity},
    {NULL, 0}
};

// The codes are the numbers PDF itself uses for the styles, so they are stored and printed after
// /LC without conversion; the join codes below go to /LJ in the same way.
const pdc_keyconn pdf_linecap_keylist[] = {
    {"butt", 0},
    {"round", 1},
    {"projecting", 2},
    {NULL, 0}
};

const pdc_keyconn pdf_linejoin_keylist[] = {
    {"miter", 0},
    {"round", 1},
    {"bevel", 2},
    {NULL, 0}
};

// Options that belong to the transparency model of PDF 1.4 carry PDF_GS14, the others PDF_GS13.
#define PDF_GS13 pdc_optflag_pdf13
#define PDF_GS14 pdc_optflag_pdf14

// No numeric range here includes -1, which is what lets -1 stand for "unset" in the entry.
// Widening a range below zero would make a given value vanish from the output. The option names
// have to match the strings that pdf__create_gstate asks for.
const pdc_defopt pdf_create_gstate_options[] = {
    {"alphaisshape", pdc_booleanlist, PDF_GS14, 1, 1, 0.0, 0.0, NULL},
    {"blendmode", pdc_keywordlist, PDF_GS14 | pdc_optflag_orvalues, 1, 20,
     0.0, 0.0, pdf_blendmode_pdfkeylist},
    {"flatness", pdc_scalarlist, PDF_GS13, 1, 1, 1.5e-5, PDC_FLOAT_MAX,
     NULL},
    {"linecap", pdc_integerlist, PDF_GS13, 1, 1, 0.0, 2.0,
     pdf_linecap_keylist},
    {"linejoin", pdc_integerlist, PDF_GS13, 1, 1, 0.0, 2.0,
     pdf_linejoin_keylist},
    {"linewidth", pdc_scalarlist, PDF_GS13, 1, 1, 1.5e-5, PDC_FLOAT_MAX,
     NULL},
    {"miterlimit", pdc_scalarlist, PDF_GS13, 1, 1, 1.0, PDC_FLOAT_MAX, NULL},
    {"opacityfill", pdc_scalarlist, PDF_GS14 | pdc_optflag_percent, 1, 1,
     0.0, 1.0, NULL},
    {"opacitystroke", pdc_scalarlist, PDF_GS14 | pdc_optflag_percent, 1, 1,
     0.0, 1.0, NULL},
    {"overprintfill", pdc_booleanlist, PDF_GS13, 1, 1, 0.0, 0.0, NULL},
    {"overprintmode", pdc_integerlist, PDF_GS13, 1, 1, 0.0, 1.0, NULL},
    {"overprintstroke", pdc_booleanlist, PDF_GS13, 1, 1, 0.0, 0.0, NULL},
    {"renderingintent", pdc_keywordlist, PDF_GS13, 1, 1, 0.0, 0.0,
     pdf_renderingintent_pdfkeylist},
    {"smoothness", pdc_scalarlist, PDF_GS13 | pdc_optflag_percent, 1, 1, 0.0,
     1.0, NULL},
    {"strokeadjust", pdc_booleanlist, PDF_GS13, 1, 1, 0.0, 0.0, NULL},
    {"textknockout", pdc_booleanlist, PDF_GS14, 1, 1, 0.0, 0.0, NULL},
    PDC_OPT_TERMINATE
};

/* ---- the list --------------------------------------------------------------- */

void pdf_init_extgstateresource(pdf_extgstateresource *egsr)
{
    egsr->obj_id = PDC_BAD_ID;
    egsr->used_on_current_page = pdc_false;

    egsr->line_width = -1;
    egsr->line_cap = -1;
    egsr->line_join = -1;
    egsr->miter_limit = -1;
    egsr->ri = AutoIntent;
    // The booleans need a third value: an explicit false is written, for example as "/SA false",
    // while pdc_undef writes nothing and leaves the parameter as it is in the viewer.
    egsr->stroke_adjust = pdc_undef;
    egsr->overprint_stroke = pdc_undef;
    egsr->overprint_fill = pdc_undef;
    egsr->overprint_mode = -1;
    egsr->flatness = -1;
    egsr->smoothness = -1;
    egsr->blendmode = BM_None;
    egsr->opacity_fill = -1;
    egsr->opacity_stroke = -1;
    egsr->alpha_is_shape = pdc_undef;
    egsr->text_knockout = pdc_undef;
}

void pdf_init_extgstates(PDF *p)
{
    static const char fn[] = "pdf_init_extgstates";

    // Both counts are 0 until the allocation has returned, so the list never claims entries it
    // does not have.
    p->extgstates_number = 0;
    p->extgstates_capacity = 0;
    p->extgstates = (pdf_extgstateresource *) pdc_malloc(p->pdc,
        PDF_EXTGSTATE_CHUNKSIZE * sizeof(pdf_extgstateresource), fn);
    p->extgstates_capacity = PDF_EXTGSTATE_CHUNKSIZE;
    for (int i = 0; i < p->extgstates_capacity; i++)
        pdf_init_extgstateresource(&p->extgstates[i]);
}

void pdf_grow_extgstates(PDF *p)
{
    static const char fn[] = "pdf_grow_extgstates";
    int old = p->extgstates_capacity;

    // Asking for one entry more than the old capacity forces growth. The table may move, so
    // pointers to entries taken before this call must not be used afterwards.
    p->extgstates = (pdf_extgstateresource *) pdc_grow_table(p->pdc,
        p->extgstates, &p->extgstates_capacity, old + 1,
        PDF_EXTGSTATE_CHUNKSIZE, sizeof(pdf_extgstateresource), fn);
    // Starts at the old capacity: entries below it hold states already created and must keep their
    // values.
    for (int i = old; i < p->extgstates_capacity; i++)
        pdf_init_extgstateresource(&p->extgstates[i]);
}

void pdf_cleanup_extgstates(PDF *p)
{
    // Pointer and counts are cleared together, so a second call finds nothing to free and loops
    // over the list do nothing.
    if (p->extgstates != NULL) {
        pdc_free(p->pdc, p->extgstates);
        p->extgstates = NULL;
    }
    p->extgstates_capacity = 0;
    p->extgstates_number = 0;
}

/* ---- creating and applying ----------------------------------------------------- */

int pdf__create_gstate(PDF *p, const char *optlist)
{
    // Refused before an entry is taken, so an empty option list leaves the list unchanged.
    if (optlist == NULL || *optlist == 0) {
        pdc_error(p->pdc, 1100, "optlist", 0, 0, 0);
        return -1;
    }

    int slot = p->extgstates_number;
    // The capacity is compared again after growing, because an unchanged capacity means there is
    // no room for the new entry.
    if (slot == p->extgstates_capacity) {
        pdf_grow_extgstates(p);
        if (slot == p->extgstates_capacity)
            return -1;
    }
    // Taken only after the possible growth, since that may have moved the table.
    pdf_extgstateresource *gs = &p->extgstates[slot];
    pdf_init_extgstateresource(gs);
    // The entry counts from here on, even if parsing fails below and the client gets -1. Its
    // reserved object number is then still written at document end, as a dictionary without
    // parameters.
    p->extgstates_number++;

    gs->obj_id = pdc_alloc_id(p->out);

    pdc_clientdata cdata;
    pdf_set_clientdata(p, &cdata);
    pdc_resopt *results = pdc_parse_optionlist(p->pdc, optlist,
        pdf_create_gstate_options, &cdata, pdc_true);
    if (results == NULL)
        return -1;

    int inum;
    (void) pdc_get_optvalues("alphaisshape", results, &gs->alpha_is_shape,
                             NULL);
    // Several modes arrive merged into one number: Multiply and Screen give 2 | 4 = 6. inum has no
    // starting value, so it is read only when the option was present.
    if (pdc_get_optvalues("blendmode", results, &inum, NULL))
        gs->blendmode = inum;
    (void) pdc_get_optvalues("flatness", results, &gs->flatness, NULL);
    (void) pdc_get_optvalues("linecap", results, &gs->line_cap, NULL);
    (void) pdc_get_optvalues("linejoin", results, &gs->line_join, NULL);
    (void) pdc_get_optvalues("linewidth", results, &gs->line_width, NULL);
    (void) pdc_get_optvalues("miterlimit", results, &gs->miter_limit, NULL);
    (void) pdc_get_optvalues("opacityfill", results, &gs->opacity_fill, NULL);
    (void) pdc_get_optvalues("opacitystroke", results, &gs->opacity_stroke,
                             NULL);
    (void) pdc_get_optvalues("overprintfill", results, &gs->overprint_fill,
                             NULL);
    (void) pdc_get_optvalues("overprintmode", results, &gs->overprint_mode,
                             NULL);
    (void) pdc_get_optvalues("overprintstroke", results,
                             &gs->overprint_stroke, NULL);
    if (pdc_get_optvalues("renderingintent", results, &inum, NULL))
        gs->ri = inum;
    (void) pdc_get_optvalues("smoothness", results, &gs->smoothness, NULL);
    (void) pdc_get_optvalues("strokeadjust", results, &gs->stroke_adjust,
                             NULL);
    (void) pdc_get_optvalues("textknockout", results, &gs->text_knockout,
                             NULL);
    return slot;
}

void pdf__set_gstate(PDF *p, int gstate)
{
    pdf_check_handle(p, gstate, pdc_gstatehandle);
    if (gstate < 0 || gstate >= p->extgstates_number)
        return;     /* error state: pdf_check_handle returned */

    pdf_extgstateresource *egs = &p->extgstates[gstate];

    // The name must be the same as the one built from the "/GS" prefix and the index in
    // pdf_extgstate_resources, or the operator would name a resource the page does not list.
    pdc_printf(p->out, "/GS%d gs\n", gstate);
    pdf_mark_page_extgstate(p, gstate);

    /* The state now in force holds the line settings of the "gs": mirror
     * them, so that a later setter is compared with the real values. */
    if (p->curr_ppt != NULL) {
        pdf_gstate *cur = &p->curr_ppt->gstate[p->curr_ppt->sl];

        // Without this copy, a state with line width 5 followed by pdf__setlinewidth(p, 1) would
        // go wrong: the mirror would still say 1, no "w" would be written and lines would stay 5
        // wide. Unset values are skipped because "gs" leaves those parameters alone.
        if (egs->line_width != -1)
            cur->lwidth = egs->line_width;
        if (egs->line_cap != -1)
            cur->lcap = egs->line_cap;
        if (egs->line_join != -1)
            cur->ljoin = egs->line_join;
        if (egs->miter_limit != -1)
            cur->miter = egs->miter_limit;
        if (egs->flatness != -1)
            cur->flatness = egs->flatness;
    }

    // The test is for "given", not for "below 1", so an opacity of exactly 1 also gets here.
    if (egs->opacity_fill != -1 || egs->opacity_stroke != -1)
        pdf_set_autotgroup(p, pdc_true);
}

pdc_id pdf_get_gstate_id(PDF *p, int gstate)
{
    pdf_check_handle(p, gstate, pdc_gstatehandle);
    if (gstate < 0 || gstate >= p->extgstates_number)
        return PDC_BAD_ID;

    // No operator is written here, so the mark is what brings the state into the page's resources
    // when a caller refers to it by object number.
    pdf_mark_page_extgstate(p, gstate);
    return p->extgstates[gstate].obj_id;
}

/* ---- resources -------------------------------------------------------------------- */

namespace {

int extgstate_count(PDF *p)
{
    return p->extgstates != NULL ? p->extgstates_number : 0;
}

// This callback and the two after it index the table directly; n must lie between 0 and
// extgstate_count - 1.
pdc_bool extgstate_used(PDF *p, int n)
{
    return p->extgstates[n].used_on_current_page;
}

void extgstate_set_used(PDF *p, int n, pdc_bool used)
{
    p->extgstates[n].used_on_current_page = used;
}

pdc_id extgstate_obj_id(PDF *p, int n)
{
    return p->extgstates[n].obj_id;
}

} /* namespace */

// Entry 3 of the list appears in the page's "/ExtGState" dictionary as /GS3.
const pdf_resource_kind pdf_extgstate_resources = {
    pdf_res_extgstates, "/ExtGState", "/GS", extgstate_count, extgstate_used,
    extgstate_set_used, extgstate_obj_id
};

void pdf_write_page_extgstates(PDF *p)
{
    pdf_write_page_resources(p, &pdf_extgstate_resources);
}

void pdf_get_page_extgstates(PDF *p, pdf_reslist *rl)
{
    pdf_get_page_resources(p, &pdf_extgstate_resources, rl);
}

// Does not check n itself; pdf__set_gstate and pdf_get_gstate_id test the range before they call
// it.
void pdf_mark_page_extgstate(PDF *p, int n)
{
    pdf_mark_page_resource(p, &pdf_extgstate_resources, n);
}

// Knows only two answers, so callers must rule out pdc_undef first.
static const char *pdf_boolstr(pdc_bool b)
{
    return b ? "true" : "false";
}

void pdf_write_doc_extgstates(PDF *p)
{
    // Goes through the whole list, not only the states some page used, because each reserved
    // object number needs its object.
    for (int i = 0; i < p->extgstates_number; i++) {
        const pdf_extgstateresource *gs = &p->extgstates[i];

        /* a state whose object number could not be reserved has none */
        if (gs->obj_id == PDC_BAD_ID)
            continue;

        pdc_begin_obj(p->out, gs->obj_id);
        pdc_puts(p->out, "<<");
        pdc_puts(p->out, "/Type/ExtGState\n");

        if (gs->line_width != -1)
            pdc_printf(p->out, "/LW %f\n", gs->line_width);
        if (gs->line_cap != -1)
            pdc_printf(p->out, "/LC %d\n", gs->line_cap);
        if (gs->line_join != -1)
            pdc_printf(p->out, "/LJ %d\n", gs->line_join);
        if (gs->miter_limit != -1)
            pdc_printf(p->out, "/ML %f\n", gs->miter_limit);
        // "Auto" is a keyword of the option list only and no PDF rendering intent, so it is
        // expressed by leaving the entry out.
        if (gs->ri != AutoIntent)
            pdc_printf(p->out, "/RI/%s\n",
                       pdc_get_keyword(gs->ri, pdf_renderingintent_pdfkeylist));
        if (gs->stroke_adjust != pdc_undef)
            pdc_printf(p->out, "/SA %s\n", pdf_boolstr(gs->stroke_adjust));
        if (gs->overprint_stroke != pdc_undef)
            pdc_printf(p->out, "/OP %s\n", pdf_boolstr(gs->overprint_stroke));
        // In PDF, /OP alone also governs filling. When only stroke overprint was switched on, an
        // explicit "/op false" therefore keeps fills from overprinting too.
        if (gs->overprint_fill != pdc_undef)
            pdc_printf(p->out, "/op %s\n", pdf_boolstr(gs->overprint_fill));
        else if (gs->overprint_stroke == pdc_true)
            pdc_puts(p->out, "/op false\n");
        if (gs->overprint_mode != -1)
            pdc_printf(p->out, "/OPM %d\n", gs->overprint_mode);
        if (gs->flatness != -1)
            pdc_printf(p->out, "/FL %f\n", gs->flatness);
        if (gs->smoothness != -1)
            pdc_printf(p->out, "/SM %f\n", gs->smoothness);
        if (gs->opacity_fill != -1)
            pdc_printf(p->out, "/ca %f\n", gs->opacity_fill);

        if (gs->blendmode != BM_None) {
            int bits = gs->blendmode, nbits = 0;

            // Each round clears the lowest set bit: 6 (binary 110) becomes 4, then 0, which gives
            // nbits = 2.
            for (int b = bits; b != 0; b &= b - 1)
                nbits++;
            pdc_puts(p->out, "/BM");
            if (nbits > 1)
                pdc_puts(p->out, "[");
            // The value 6 yields "/BM[/Multiply/Screen]", in table order whatever order the client
            // used. A single mode is written without brackets or newline, which is enough because
            // the next item starts with a slash or with ">>".
            for (const pdc_keyconn *k = pdf_blendmode_pdfkeylist;
                 k->word != NULL; k++)
                if (bits & k->code)
                    pdc_printf(p->out, "/%s", k->word);
            if (nbits > 1)
                pdc_puts(p->out, "]\n");
        }

        // PDF names are case-sensitive: /CA is the stroke opacity, /ca above the fill opacity.
        if (gs->opacity_stroke != -1)
            pdc_printf(p->out, "/CA %f\n", gs->opacity_stroke);
        if (gs->alpha_is_shape != pdc_undef)
            pdc_printf(p->out, "/AIS %s\n", pdf_boolstr(gs->alpha_is_shape));
        if (gs->text_knockout != pdc_undef)
            pdc_printf(p->out, "/TK %s\n", pdf_boolstr(gs->text_knockout));

        pdc_puts(p->out, ">>\n");
        pdc_puts(p->out, "endobj\n");
    }
}
