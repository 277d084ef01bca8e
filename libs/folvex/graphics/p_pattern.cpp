/* Tiling patterns: the document's pattern list, the patterns as page
 * resources, and the pattern object with its content stream, defined
 * between pdf__begin_pattern and pdf__end_pattern while an open page is
 * suspended. */
#include "p_pattern.h"

#include "p_color.h"
#include "p_extgstate.h"
#include "p_font.h"
#include "p_gstate.h"
#include "p_page.h"
#include "pc_core.h"
#include "pc_geom.h"
#include "pc_logging.h"
#include "pc_output.h"
#include "pc_util.h"

/* ---- the pattern list ------------------------------------------------------ */

static void init_pattern_entries(PDF *p, int from, int to)
{
    // Only the range given is reset, so growing the list leaves the patterns already defined as
    // they are.
    for (int i = from; i < to; i++) {
        p->pattern[i].obj_id = PDC_BAD_ID;
        p->pattern[i].painttype = 1;
        p->pattern[i].used_on_current_page = pdc_false;
    }
}

void pdf_init_pattern(PDF *p)
{
    static const char fn[] = "pdf_init_pattern";

    p->pattern_number = 0;
    p->pattern_capacity = PDF_PATTERN_CHUNKSIZE;
    p->pattern = (pdf_pattern *) pdc_malloc(
        p->pdc, (size_t) p->pattern_capacity * sizeof(pdf_pattern), fn);
    init_pattern_entries(p, 0, p->pattern_capacity);
}

void pdf_grow_pattern(PDF *p)
{
    static const char fn[] = "pdf_grow_pattern";
    int old = p->pattern_capacity;

    // The table may move when it grows, so a pdf_pattern pointer taken before this call must not
    // be used after it; indexes stay valid.
    p->pattern = (pdf_pattern *) pdc_grow_table(p->pdc, p->pattern,
        &p->pattern_capacity, old + 1, PDF_PATTERN_CHUNKSIZE,
        sizeof(pdf_pattern), fn);
    init_pattern_entries(p, old, p->pattern_capacity);
}

// With the pointer NULL and both counters zero, a second call does nothing and pattern_count
// reports an empty list.
void pdf_cleanup_pattern(PDF *p)
{
    if (p->pattern != NULL) {
        pdc_free(p->pdc, p->pattern);
        p->pattern = NULL;
    }
    p->pattern_capacity = 0;
    p->pattern_number = 0;
}

/* ---- the patterns as page resources ----------------------------------------- */

namespace {

int pattern_count(PDF *p)
{
    return p->pattern != NULL ? p->pattern_number : 0;
}

pdc_bool pattern_used(PDF *p, int n)
{
    return p->pattern[n].used_on_current_page;
}

void pattern_set_used(PDF *p, int n, pdc_bool used)
{
    p->pattern[n].used_on_current_page = used;
}

pdc_id pattern_obj_id(PDF *p, int n)
{
    return p->pattern[n].obj_id;
}

} /* namespace */

// The generic resource code works on patterns through these callbacks alone; the index of a
// pattern in the list is the number in its "/P" name.
const pdf_resource_kind pdf_pattern_resources = {
    pdf_res_patterns, "/Pattern", "/P", pattern_count, pattern_used,
    pattern_set_used, pattern_obj_id
};

void pdf_write_page_pattern(PDF *p)
{
    pdf_write_page_resources(p, &pdf_pattern_resources);
}

void pdf_get_page_patterns(PDF *p, pdf_reslist *rl)
{
    pdf_get_page_resources(p, &pdf_pattern_resources, rl);
}

void pdf_mark_page_pattern(PDF *p, int n)
{
    pdf_mark_page_resource(p, &pdf_pattern_resources, n);
}

/* ---- pattern definitions ----------------------------------------------------- */

int pdf__begin_pattern(PDF *p, pdc_scalar width, pdc_scalar height,
                       pdc_scalar xstep, pdc_scalar ystep, int painttype)
{
    // Both sides must be at least PDC_FLOAT_PREC, so the BBox written below has an area.
    pdc_check_number_limits(p->pdc, "width", width, PDC_FLOAT_PREC,
                            PDC_FLOAT_MAX);
    pdc_check_number_limits(p->pdc, "height", height, PDC_FLOAT_PREC,
                            PDC_FLOAT_MAX);
    pdc_check_number_zero(p->pdc, "xstep", xstep);
    pdc_check_number_zero(p->pdc, "ystep", ystep);
    // 1 means that the pattern sets its own colours, 2 that the colour is supplied where it is
    // used. Like the checks above, this comes before the page is suspended, so a refused call
    // leaves page and list unchanged.
    if (painttype != 1 && painttype != 2) {
        pdc_error(p->pdc, 1106, "painttype",
                  pdc_errprintf(p->pdc, "%d", painttype), 0, 0);
        return -1;
    }

    if (p->pattern_number == p->pattern_capacity) {
        pdf_grow_pattern(p);
        // If the capacity has not changed there is no slot to write to, and -1 is returned while
        // the page is still open.
        if (p->pattern_number == p->pattern_capacity)
            return -1;
    }

    // The pattern is an object with its own stream, so the page's content has to be put aside
    // before the object begins.
    pdf_pg_suspend(p);
    PDF_SET_STATE(p, pdf_state_pattern);

    int slot = p->pattern_number;
    pdf_pattern *pat = &p->pattern[slot];

    pat->obj_id = pdc_begin_obj(p->out, 0);
    pat->painttype = painttype;
    pat->used_on_current_page = pdc_false;

    pdc_puts(p->out, "<<");
    pdc_puts(p->out, "/PatternType 1\n");
    pdc_printf(p->out, "/PaintType %d\n", painttype);
    pdc_puts(p->out, "/TilingType 1\n");
    pdc_printf(p->out, "/BBox[0 0 %f %f]\n", width, height);
    pdc_printf(p->out, "/XStep %f\n", xstep);
    pdc_printf(p->out, "/YStep %f\n", ystep);

    // Resources and length are not known until the content is complete. Their ids are reserved and
    // referred to here, and pdf__end_pattern writes the two objects under them.
    p->res_id = pdc_alloc_id(p->out);
    pdc_printf(p->out, "%s %ld 0 R\n", "/Resources", p->res_id);
    p->length_id = pdc_alloc_id(p->out);
    pdc_printf(p->out, "%s %ld 0 R\n", "/Length", p->length_id);
    // The filter entry has to agree with how the stream is written, so it depends on the same
    // compression level.
    if (pdc_get_compresslevel(p->out) != 0)
        pdc_puts(p->out, "/Filter/FlateDecode\n");
    pdc_puts(p->out, ">>\n");
    pdc_begin_pdfstream(p->out);

    p->pattern_number++;

    // Uses the pattern's own height instead of the page's, and follows the opening of the stream
    // so that it applies to the pattern's content.
    pdf_set_topdownsystem(p, height);

    if (!p->pdc->smokerun)
        pdc_logg_cond(p->pdc, 1, trc_api, "[Begin pattern %d]\n", slot);
    return slot;
}

void pdf__end_pattern(PDF *p)
{
    // A save without its restore is refused before anything is written; the pattern stays open, so
    // the caller can restore and end it again.
    if (p->curr_ppt != NULL && p->curr_ppt->sl > 0) {
        pdc_error(p->pdc, 2200, 0, 0, 0, 0);
        return;
    }

    // Text is ended while the stream is still open, and the length object follows once the stream
    // is closed and its size is known.
    pdf_end_text(p);
    pdc_end_pdfstream(p->out);
    pdc_puts(p->out, "endobj\n");
    pdc_put_pdfstreamlength(p->out, p->length_id);

    // Written last, when all the content has been drawn and the resources it used have been
    // marked.
    pdc_begin_obj(p->out, p->res_id);
    pdf_write_resource_dict(p);
    pdc_puts(p->out, "endobj\n");

    /* document scope unless a suspended page takes over again */
    PDF_SET_STATE(p, pdf_state_document);
    pdf_pg_resume(p, -1);

    if (p->flush == pdc_flush_content || p->flush == pdc_flush_heavy)
        pdc_flush_stream(p->out);

    if (!p->pdc->smokerun)
        pdc_logg_cond(p->pdc, 1, trc_api, "[End pattern %d]\n",
                      p->pattern_number - 1);
}
