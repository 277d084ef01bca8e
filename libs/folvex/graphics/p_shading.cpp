/* Smooth shadings: the shading list and its page-resource bookkeeping, the
 * shading objects, shading patterns and painting with "sh".
 *
 * A shading runs from the current fill colour to a second colour of the
 * same colour space through an exponential interpolation function.  Its
 * object is written when it is defined; the used flags only decide which
 * resource dictionaries (page, template, pattern) list it. */
#include "p_shading.h"

#include "p_color.h"
#include "p_document.h"
#include "p_extgstate.h"
#include "p_font.h"
#include "p_page.h"
#include "p_pattern.h"
#include "p_util.h"
#include "pc_core.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_util.h"

/* ---- the shading list ------------------------------------------------------- */

static void init_shading_entries(PDF *p, int from, int to)
{
    // Only the range given is reset, so a grown list keeps the shadings it already holds.
    for (int i = from; i < to; i++) {
        p->shadings[i].obj_id = PDC_BAD_ID;
        p->shadings[i].used_on_current_page = pdc_false;
    }
}

void pdf_init_shadings(PDF *p)
{
    static const char fn[] = "pdf_init_shadings";

    p->shadings_number = 0;
    // The capacity stays 0 until the allocation has returned, so it does not promise entries that
    // are not there.
    p->shadings_capacity = 0;
    p->shadings = (pdf_shading *) pdc_malloc(
        p->pdc, PDF_SHADINGS_CHUNKSIZE * sizeof(pdf_shading), fn);
    p->shadings_capacity = PDF_SHADINGS_CHUNKSIZE;
    init_shading_entries(p, 0, p->shadings_capacity);
}

void pdf_grow_shadings(PDF *p)
{
    static const char fn[] = "pdf_grow_shadings";

    int old = p->shadings_capacity;

    // Growing may move the table, so pointers into it do not outlast this call; the indexes handed
    // out as shading numbers do.
    p->shadings = (pdf_shading *) pdc_grow_table(p->pdc, p->shadings,
        &p->shadings_capacity, old + 1, PDF_SHADINGS_CHUNKSIZE,
        sizeof(pdf_shading), fn);
    init_shading_entries(p, old, p->shadings_capacity);
}

// Leaves an empty list behind: shading_count reports 0 and a repeated call frees nothing.
void pdf_cleanup_shadings(PDF *p)
{
    if (p->shadings != NULL) {
        pdc_free(p->pdc, p->shadings);
        p->shadings = NULL;
    }
    p->shadings_capacity = 0;
    p->shadings_number = 0;
}

/* ---- the shadings as page resources ("/Sh%d") -------------------------------- */

namespace {

int shading_count(PDF *p)
{
    return p->shadings != NULL ? p->shadings_number : 0;
}

pdc_bool shading_used(PDF *p, int n)
{
    return p->shadings[n].used_on_current_page;
}

void shading_set_used(PDF *p, int n, pdc_bool used)
{
    p->shadings[n].used_on_current_page = used;
}

pdc_id shading_obj_id(PDF *p, int n)
{
    return p->shadings[n].obj_id;
}

} /* namespace */

// Lets the generic resource code handle shadings through callbacks. The "/Sh" prefix must match
// the name that pdf__shfill writes, or the operator would refer to a resource the dictionary does
// not have.
const pdf_resource_kind pdf_shading_resources = {
    pdf_res_shadings, "/Shading", "/Sh", shading_count, shading_used,
    shading_set_used, shading_obj_id
};

void pdf_mark_page_shading(PDF *p, int n)
{
    pdf_mark_page_resource(p, &pdf_shading_resources, n);
}

// Reads the paint type of the newest entry in the pattern list, not of a shading; with no pattern
// defined the answer is 1, coloured.
int pdf_get_shading_painttype(PDF *p)
{
    if (p->pattern == NULL || p->pattern_number < 1)
        return 1;
    return p->pattern[p->pattern_number - 1].painttype;
}

/* ---- defining a shading ------------------------------------------------------ */

static const pdc_keyconn pdf_shadingtype_keylist[] = {
    {"axial", 2},
    {"radial", 3},
    {NULL, 0}
};

// N has a lower limit of 0 and the nonzero flag, so it must be positive, while the radii may be 0.
// The table accepts r0 and r1 for both types; pdf__shading decides by type whether they are
// required or ignored.
extern const pdc_defopt pdf_shading_options[] = {
    {"N", pdc_doublelist, pdc_optflag_nonzero, 1, 1, 0.0, PDC_FLOAT_MAX,
     NULL},
    {"r0", pdc_doublelist, 0, 1, 1, 0.0, PDC_FLOAT_MAX, NULL},
    {"r1", pdc_doublelist, 0, 1, 1, 0.0, PDC_FLOAT_MAX, NULL},
    {"extend0", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"extend1", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"antialias", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    PDC_OPT_TERMINATE
};

extern const pdc_defopt pdf_shading_pattern_options[] = {
    {"gstate", pdc_gstatehandle, 0, 1, 1, 0.0, 0.0, NULL},
    PDC_OPT_TERMINATE
};

// Shared by the three entry points below. The test is for equality with PDF_1_3; any other
// compatibility value passes.
static void check_shading_version(PDF *p)
{
    if (p->compatibility == PDF_1_3)
        pdc_error(p->pdc, 2212, 0, 0, 0, 0);
}

int pdf__shading(PDF *p, const char *type, pdc_scalar x_0, pdc_scalar y_0,
                 pdc_scalar x_1, pdc_scalar y_1, pdc_scalar c_1,
                 pdc_scalar c_2, pdc_scalar c_3, pdc_scalar c_4,
                 const char *optlist)
{
    static const char fn[] = "pdf__shading";
    pdc_core *pdc = p->pdc;

    check_shading_version(p);

    // The name is matched to the number that PDF uses as ShadingType, 2 or 3. A NULL type counts
    // as an unknown name and is reported as an empty string.
    int shtype = type != NULL
        ? pdc_get_keycode_ci(type, pdf_shadingtype_keylist)
        : pdc_code_notfound;
    if (shtype == pdc_code_notfound)
        pdc_error(pdc, 1110, "type", type != NULL ? type : "", 0, 0);

    pdc_check_number(pdc, "x_0", x_0);
    pdc_check_number(pdc, "y_0", y_0);
    pdc_check_number(pdc, "x_1", x_1);
    pdc_check_number(pdc, "y_1", y_1);
    pdc_check_number(pdc, "c_1", c_1);
    pdc_check_number(pdc, "c_2", c_2);
    pdc_check_number(pdc, "c_3", c_3);
    pdc_check_number(pdc, "c_4", c_4);

    /* from the current fill colour to a colour of the same space; the
     * components are checked like those of any colour the client sets */
    pdf_color *start = pdf_get_cstate(p, pdf_fill);
    // The end colour starts as a copy so that it keeps the colour space of the start; the switch
    // below replaces only its components.
    pdf_color end = *start;
    pdf_colorspacetype cstype = p->colorspaces[start->cs].type;
    static const char *const cnames[4] = {"c_1", "c_2", "c_3", "c_4"};
    const pdc_scalar cvals[4] = {c_1, c_2, c_3, c_4};
    // Counts the components the colour space really has, which limits the range check after the
    // switch.
    int ncomp = 0;

    switch (cstype) {
    case DeviceGray:
        end.val.gray = c_1;
        ncomp = 1;
        break;
    case DeviceRGB:
        end.val.rgb.r = c_1;
        end.val.rgb.g = c_2;
        end.val.rgb.b = c_3;
        ncomp = 3;
        break;
    case DeviceCMYK:
        end.val.cmyk.c = c_1;
        end.val.cmyk.m = c_2;
        end.val.cmyk.y = c_3;
        end.val.cmyk.k = c_4;
        ncomp = 4;
        break;
    // A fill colour in any other space, such as a pattern, has no plain components to interpolate,
    // so it is reported as an error.
    default:
        pdc_error(pdc, 2904, fn, pdc_errprintf(pdc, "%d", start->cs),
                  pdc_errprintf(pdc, "%d", (int) cstype), 0);
        break;
    }
    // Arguments beyond the colour space are not held to the range: with an RGB fill colour c_4 may
    // be 7, since it is not used.
    for (int i = 0; i < ncomp; i++)
        pdc_check_number_limits(pdc, cnames[i], cvals[i], 0.0,
                                PDF_COLOR_MAXVALUE);

    // These values hold for options that are not given. N = 1 blends evenly; with N = 2 a gray
    // running from 0 to 1 has reached only 0.25 at the halfway point.
    pdc_scalar N = 1.0, r_0 = 0.0, r_1 = 0.0;
    pdc_bool extend0 = pdc_false, extend1 = pdc_false;
    pdc_bool antialias = pdc_false;

    pdc_resopt *resopts =
        pdc_parse_optionlist(pdc, optlist, pdf_shading_options, NULL,
                             pdc_true);
    pdc_get_optvalues("N", resopts, &N, NULL);
    pdc_get_optvalues("antialias", resopts, &antialias, NULL);
    if (shtype == 3) {
        // The number of values found is tested, not the value, so an explicit radius of 0 is
        // accepted while a missing one is an error.
        if (pdc_get_optvalues("r0", resopts, &r_0, NULL) == 0)
            pdc_error(pdc, 1428, "r0", 0, 0, 0);
        if (pdc_get_optvalues("r1", resopts, &r_1, NULL) == 0)
            pdc_error(pdc, 1428, "r1", 0, 0, 0);
    } else {
        // An axial shading has no radii. A given one brings a warning and is otherwise ignored.
        if (pdc_get_optvalues("r0", resopts, NULL, NULL))
            pdc_warning(pdc, 1430, "r0", 0, 0, 0);
        if (pdc_get_optvalues("r1", resopts, NULL, NULL))
            pdc_warning(pdc, 1430, "r1", 0, 0, 0);
    }
    pdc_get_optvalues("extend0", resopts, &extend0, NULL);
    pdc_get_optvalues("extend1", resopts, &extend1, NULL);

    // Grows before sh is taken below, because the table may move.
    if (p->shadings_number == p->shadings_capacity)
        pdf_grow_shadings(p);

    // An indirect object cannot stand inside a content stream, so on a page the current section is
    // closed first and a new one is opened once the object is complete.
    pdc_bool onpage = PDF_GET_STATE(p) == pdf_state_page;
    if (onpage)
        pdf_end_contents_section(p);

    int slot = p->shadings_number;
    pdf_shading *sh = &p->shadings[slot];
    pdc_output *out = p->out;

    sh->obj_id = pdc_begin_obj(out, 0);
    sh->used_on_current_page = pdc_false;
    pdc_puts(out, "<<");
    pdc_printf(out, "/ShadingType %d\n", shtype);
    pdc_puts(out, "/ColorSpace");
    pdf_write_colorspace(p, start->cs, pdc_false);
    pdc_puts(out, "\n");
    if (antialias)
        pdc_puts(out, "/AntiAlias true\n");
    // Axial coordinates are two points; radial ones are two circles, each with its radius after
    // its centre. The order is fixed by the PDF format.
    if (shtype == 2)
        pdc_printf(out, "/Coords[%f %f %f %f]\n", x_0, y_0, x_1, y_1);
    else
        pdc_printf(out, "/Coords[%f %f %f %f %f %f]\n", x_0, y_0, r_0, x_1,
                   y_1, r_1);
    // PDF takes a missing Extend as false at both ends, so the entry is written only if one end is
    // extended, and then with both values.
    if (extend0 || extend1)
        pdc_printf(out, "/Extend[%s %s]\n", extend0 ? "true" : "false",
                   extend1 ? "true" : "false");
    pdc_puts(out, "/Function");
    pdf_write_function_dict(p, start, &end, N);
    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");

    if (onpage)
        pdf_begin_contents_section(p);

    // The entry counts as defined only after its object is written; the index returned is the
    // handle for pdf__shading_pattern and pdf__shfill.
    p->shadings_number++;
    return slot;
}

/* ---- shading patterns and painting -------------------------------------------- */

int pdf__shading_pattern(PDF *p, int shading, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    // -1 stands for no graphics state and keeps the ExtGState entry out of the dictionary.
    int gstate = -1;

    check_shading_version(p);
    // The handle is checked before it is used as an index into the shading list further down.
    pdf_check_handle(p, shading, pdc_shadinghandle);

    if (optlist != NULL && *optlist != '\0') {
        pdc_clientdata cdata;

        pdf_set_clientdata(p, &cdata);
        pdc_resopt *resopts = pdc_parse_optionlist(
            pdc, optlist, pdf_shading_pattern_options, &cdata, pdc_true);
        pdc_get_optvalues("gstate", resopts, &gstate, NULL);
    }

    // Shading patterns share the list and the numbering with tiling patterns. If the list is still
    // full after growing, the call ends in an error instead of writing past its end.
    if (p->pattern_number == p->pattern_capacity)
        pdf_grow_pattern(p);
    if (p->pattern_number == p->pattern_capacity)
        pdc_error(pdc, 1000, "pdf__shading_pattern", 0, 0, 0);

    // As for the shading object, the page's content section is interrupted while the pattern
    // object is written.
    pdc_bool onpage = PDF_GET_STATE(p) == pdf_state_page;
    if (onpage)
        pdf_end_contents_section(p);

    int slot = p->pattern_number;
    pdf_pattern *pat = &p->pattern[slot];
    pdc_output *out = p->out;

    pat->obj_id = pdc_begin_obj(out, 0);
    // The colours come from the shading, so the pattern is always a coloured one.
    pat->painttype = 1;
    pat->used_on_current_page = pdc_false;

    pdc_puts(out, "<<");
    // Type 2 has no content stream: the dictionary is the whole pattern and is complete in this
    // one call, unlike a tiling pattern with its begin and end.
    pdc_puts(out, "/PatternType 2\n");
    // The pattern refers to the shading by object id, so the shading must have been written
    // before.
    pdc_printf(out, "%s %ld 0 R\n", "/Shading", p->shadings[shading].obj_id);
    pdf_mark_page_shading(p, shading);
    if (gstate != -1)
        pdc_printf(out, "%s %ld 0 R\n", "/ExtGState",
                   pdf_get_gstate_id(p, gstate));
    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");

    if (onpage)
        pdf_begin_contents_section(p);

    p->pattern_number++;
    return slot;
}

void pdf__shfill(PDF *p, int shading)
{
    check_shading_version(p);
    pdf_check_handle(p, shading, pdc_shadinghandle);

    // PDF does not allow "sh" inside a text object, so open text is ended before the operator is
    // written.
    pdf_end_text(p);
    pdc_printf(p->out, "/Sh%d sh\n", shading);
    // The operator names the shading only by its resource name. Without the mark the resource
    // dictionary would not list it and the name could not be resolved.
    pdf_mark_page_shading(p, shading);
}
