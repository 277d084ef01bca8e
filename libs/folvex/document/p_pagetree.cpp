/* The page dictionaries, the page tree and the page labels: written once,
 * at the end of the document, from the page slots that the page lifecycle
 * (p_page.cpp) filled.
 *
 * The tree has leaves of ten pages; a page's /Parent is taken in page
 * order while the tree is written in the same order, so both sides agree
 * on the leaf of every page.  Inner nodes are written after their kids,
 * the root last. */
#include "p_document.h"
#include "p_intern.h"
#include "p_page.h"
#include "p_util.h"
#include "pc_core.h"
#include "pc_geom.h"
#include "pc_output.h"
#include "pc_util.h"

/* ---- the page tree ------------------------------------------------------------------------ */

void pdf_init_pages2(PDF *p)
{
    pdf_pages *dp = p->doc_pages;

    // Without page bookkeeping nothing is reserved. Otherwise the first leaf of the page tree gets
    // its object number here, so pdf_get_pnode_id can hand it out to the first ten pages without
    // allocating.
    if (dp != NULL)
        dp->pnodes[0] = pdc_alloc_id(p->out);
}

// Each call uses up one place in the current leaf, so it must be called exactly once per page and
// in page order. Calls 1 to 10 return pnodes[0]; call 11 finds the leaf full, allocates pnodes[1]
// and restarts the count there.
pdc_id pdf_get_pnode_id(PDF *p)
{
    static const char fn[] = "pdf_get_pnode_id";
    pdf_pages *dp = p->doc_pages;

    if (dp->current_pnode_kids == PDF_PNODE_KIDS) {
        // The index moves before the capacity test, so the table grows before the new leaf's slot
        // is written.
        if (++dp->current_pnode == dp->pnodes_capacity)
            dp->pnodes = (pdc_id *) pdc_grow_table(p->pdc, dp->pnodes,
                &dp->pnodes_capacity, dp->current_pnode + 1,
                PDF_N_PNODES_CHUNK, sizeof(pdc_id), fn);
        dp->pnodes[dp->current_pnode] = pdc_alloc_id(p->out);
        dp->current_pnode_kids = 0;
    }
    dp->current_pnode_kids++;
    return dp->pnodes[dp->current_pnode];
}

void pdf_write_box(PDF *p, const pdc_rectangle *box, const char *name)
{
    if (box == NULL || pdc_rect_isnull(box))
        return;

    // A box needs positive width and height; equal edges are refused as well. The return keeps a
    // malformed box out of the page dictionary.
    if (box->urx <= box->llx || box->ury <= box->lly) {
        pdc_error(p->pdc, 2112, name,
                  pdc_errprintf(p->pdc, "%f %f %f %f", box->llx, box->lly,
                                box->urx, box->ury),
                  0, 0);
        return;
    }
    pdc_printf(p->out, "/%s[%f %f %f %f]\n", name, box->llx, box->lly,
               box->urx, box->ury);
}

// Indexed by pdf_pagebox, so the order must stay that of the enum.
static const char *pdf_box_names[PDF_N_PAGEBOXES] = {
    "ArtBox", "BleedBox", "CropBox", "MediaBox", "TrimBox"
};

/* checks every box of a page as the page writer will */
void pdf_check_page_boxes(PDF *p, const page_obj *po)
{
    // Applies the tests of pdf_write_box without output, so a bad box can be reported before any
    // page dictionary is begun. The two sets of conditions must be kept in step.
    for (int i = 0; i < PDF_N_PAGEBOXES; i++) {
        const pdc_rectangle *box = po->boxes[i];

        if (box == NULL || pdc_rect_isnull(box))
            continue;
        if (box->urx <= box->llx || box->ury <= box->lly)
            pdc_error(p->pdc, 2112, pdf_box_names[i],
                      pdc_errprintf(p->pdc, "%f %f %f %f", box->llx,
                                    box->lly, box->urx, box->ury),
                      0, 0);
    }
}

static void pdf_ref_entry(PDF *p, const char *key, pdc_id id)
{
    // An object that was never allocated leaves its key out instead of producing a reference to an
    // invalid number.
    if (id != PDC_BAD_ID)
        pdc_printf(p->out, "%s %ld 0 R\n", key, id);
}

static void pdf_write_page(PDF *p, page_obj *po)
{
    pdc_output *out = p->out;

    pdc_begin_obj(out, po->id);
    pdc_puts(out, "<<");
    pdc_puts(out, "/Type/Page\n");
    // This call also advances the leaf counter, so writing a page twice or out of order would
    // shift the parents of all later pages.
    pdf_ref_entry(p, "/Parent", pdf_get_pnode_id(p));
    pdf_ref_entry(p, "/Annots", po->annots_id);
    pdf_ref_entry(p, "/Contents", po->contents_id);
    pdf_ref_entry(p, "/Resources", po->res_id);
    pdf_ref_entry(p, "/Thumb", po->thumb_id);

    // Zero and the -1.0 marker both leave the key out.
    if (po->duration > 0)
        pdc_printf(out, "/Dur %f\n", po->duration);
    if (po->taborder != tabo_none)
        pdc_printf(out, "/Tabs/%s\n",
                   pdc_get_keyword(po->taborder, pdf_taborder_pdfkeylist));
    if (po->userunit != 1.0)
        pdc_printf(out, "/UserUnit %f\n", po->userunit);
    if (po->rotate > 0)
        pdc_printf(out, "/Rotate %d\n", po->rotate);
    if (po->action != NULL && po->act_idlist != NULL)
        pdf_write_action_entries(p, event_page, po->act_idlist);
    // Neither trans_none nor the -1 marker writes an entry.
    if (po->transition > trans_none) {
        pdc_puts(out, "/Trans");
        pdc_puts(out, "<<");
        pdc_printf(out, "/S/%s",
                   pdc_get_keyword(po->transition,
                                   pdf_transition_pdfkeylist));
        pdc_puts(out, ">>\n");
    }

    // An automatic group falls back to RGB only when no colour space was set explicitly. The
    // choice is stored in the slot, where pdf_write_transgroup reads it.
    if (po->tgroup.colorspace == color_none && po->autotgroup)
        po->tgroup.colorspace = color_rgb;
    if (po->tgroup.colorspace != color_none)
        pdf_write_transgroup(p, &po->tgroup);

    for (int i = 0; i < PDF_N_PAGEBOXES; i++)
        pdf_write_box(p, po->boxes[i], pdf_box_names[i]);

    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");
}

// n_kids counts the direct children and n_pages all pages below the node; they agree only for
// leaves. A parent_id of PDC_BAD_ID marks the root, which has no /Parent.
static void pdf_write_pnode(PDF *p, pdc_id node_id, pdc_id parent_id,
                            const pdc_id *kids, int n_kids, int n_pages)
{
    pdc_output *out = p->out;

    pdc_begin_obj(out, node_id);
    pdc_puts(out, "<<");
    pdc_puts(out, "/Type/Pages\n");
    pdc_printf(out, "/Count %d\n", n_pages);
    if (parent_id != PDC_BAD_ID)
        pdf_ref_entry(p, "/Parent", parent_id);
    pdc_puts(out, "/Kids");
    pdc_puts(out, "[");
    for (int i = 0; i < n_kids; i++)
        pdc_printf(out, " %ld 0 R", kids[i]);
    pdc_puts(out, "]");
    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");
}

/* writes the subtree over n pages from page index first (page_ids) whose
 * leaves start at leaf position pos; returns its object number */
static pdc_id write_pages_tree(PDF *p, pdc_id parent_id, int pos, int first,
                               int n, const pdc_id *page_ids)
{
    pdf_pages *dp = p->doc_pages;
    pdc_id kids[PDF_PNODE_KIDS];

    // A leaf reuses the number its pages already wrote as /Parent, so pos must match the order in
    // which pdf_get_pnode_id filled pnodes.
    if (n <= PDF_PNODE_KIDS) {
        pdc_id node_id = dp->pnodes[pos];

        pdf_write_pnode(p, node_id, parent_id, page_ids + first, n, n);
        return node_id;
    }

    // The number is taken before the recursion because the kids name this node as their parent.
    pdc_id node_id = pdc_alloc_id(p->out);
    int per = PDF_PNODE_KIDS;
    int n_kids = 0;

    // Finds the smallest full subtree size that needs at most ten kids. For 250 pages per becomes
    // 100, giving kids of 100, 100 and 50 pages; for exactly 100 pages it stays 10. A remainder
    // exists only when there are fewer than ten full kids, so kids cannot overflow.
    while (per * PDF_PNODE_KIDS < n)
        per *= PDF_PNODE_KIDS;

    for (int i = 0; i < n / per; i++) {
        kids[n_kids++] = write_pages_tree(p, node_id, pos, first, per,
                                          page_ids);
        first += per;
        // A full subtree of per pages holds per / 10 leaves. With 250 pages the kids start at
        // leaves 0, 10 and 20.
        pos += per / PDF_PNODE_KIDS;
    }
    if (n % per != 0)
        kids[n_kids++] = write_pages_tree(p, node_id, pos, first, n % per,
                                          page_ids);

    pdf_write_pnode(p, node_id, parent_id, kids, n_kids, n);
    return node_id;
}

/* the slots holding pages, in page order: without groups 1 .. last_page,
 * with groups the first n_pages slots of each group in group order */
static int pdf_collect_pages(PDF *p, int *slots)
{
    // The caller provides room for last_page entries, so the n_pages of all groups together must
    // not exceed that.
    pdf_pages *dp = p->doc_pages;
    int n = 0;

    if (!dp->have_groups) {
        for (int i = 1; i <= dp->last_page; i++)
            slots[n++] = i;
        return n;
    }
    // Slots reserved but not used are skipped: a group at slot 1 with capacity 5 and two pages,
    // followed by a group with one page, yields slots 1, 2 and 6.
    for (int g = 0; g < dp->n_groups; g++)
        for (int k = 0; k < dp->groups[g].n_pages; k++)
            slots[n++] = dp->groups[g].start + k;
    return n;
}

pdc_id pdf_write_pages_tree(PDF *p)
{
    static const char fn[] = "pdf_write_pages_tree";
    pdf_pages *dp = p->doc_pages;

    if (dp == NULL)
        return PDC_BAD_ID;

    /* every object number handed out for a page must become a page */
    int top = dp->max_page;
    // max_page can lie beyond the slot array; references to such pages are held in far_refs and
    // tested separately below.
    if (top >= dp->pages_capacity)
        top = dp->pages_capacity - 1;
    // Slots are visited in ascending order, so the group index only moves forward and the groups
    // are scanned once.
    int gi = 0;
    for (int i = 1; i <= top; i++) {
        pdc_bool is_page;

        if (!dp->have_groups) {
            is_page = i <= dp->last_page;
        } else {
            /* the groups cover the slots from 1 on without gaps */
            while (gi < dp->n_groups &&
                   i >= dp->groups[gi].start + dp->groups[gi].capacity)
                gi++;
            is_page = gi < dp->n_groups && i >= dp->groups[gi].start &&
                      i < dp->groups[gi].start + dp->groups[gi].n_pages;
        }
        // A number that was handed out may already be referenced elsewhere, and without a page
        // that reference would point to no object.
        if (dp->pages[i].id != PDC_BAD_ID && !is_page) {
            pdc_error(p->pdc, 2178, pdc_errprintf(p->pdc, "%d", i), 0, 0, 0);
            return PDC_BAD_ID;
        }
    }
    // The list is sorted by page number, so the lowest unresolved page is the one reported.
    if (dp->far_refs_number > 0) {
        pdc_error(p->pdc, 2178,
                  pdc_errprintf(p->pdc, "%d", dp->far_refs[0].pageno), 0, 0,
                  0);
        return PDC_BAD_ID;
    }

    /* a document without pages is refused before its tree is written:
     * there is nothing to write, the root keeps its reserved number */
    if (dp->last_page == 0)
        return dp->pnodes[0];

    int *slots = (int *) pdc_malloc(
        p->pdc, (size_t) (dp->last_page + 1) * sizeof(int), fn);
    // Both results are declared outside the guarded block so that the failure path and the normal
    // exit can reach them.
    pdc_id *ids = NULL;
    pdc_id root_id = PDC_BAD_ID;

    if (pdc_try(p->pdc, [&] {
            int n = pdf_collect_pages(p, slots);

            ids = (pdc_id *) pdc_malloc(
                p->pdc, (size_t) (n + 1) * sizeof(pdc_id), fn);
            for (int i = 0; i < n; i++) {
                page_obj *po = &dp->pages[slots[i]];

                // All pages are written before the tree because writing them allocates the leaf
                // numbers that write_pages_tree reads from pnodes.
                pdf_write_page(p, po);
                ids[i] = po->id;
            }
            root_id = write_pages_tree(p, PDC_BAD_ID, 0, 0, n, ids);
        })) {
        // This branch runs when the block failed: the work arrays are released before the error is
        // passed on.
        pdc_free(p->pdc, slots);
        pdc_free(p->pdc, ids);
        pdc_rethrow(p->pdc);
        return PDC_BAD_ID;
    }
    pdc_free(p->pdc, slots);
    pdc_free(p->pdc, ids);
    return root_id;
}

/* ---- page labels ------------------------------------------------------------------------ */

static void pdf_write_label(PDF *p, const pg_label *label, int index,
                            pdc_bool *first)
{
    pdc_output *out = p->out;

    if (*first) {
        /* page index 0 is always covered */
        if (index != 0)
            pdc_puts(out, "0<</S/D>>\n");
        *first = pdc_false;
    }
    pdc_printf(out, "%d", index);
    pdc_puts(out, "<<");
    if (label->style != label_none)
        pdc_printf(out, "/S/%s",
                   pdc_get_keyword(label->style, pdf_labelstyle_pdfkeylist));
    if (label->prefix != NULL) {
        pdc_puts(out, "/P");
        pdf_put_hypertext(p, label->prefix);
    }
    // A label starting at 1 needs no entry, since that is the PDF default. Callers filter out a
    // start of 0, which means no label.
    if (label->start != 1)
        pdc_printf(out, "/St %d", label->start);
    pdc_puts(out, ">>\n");
}

pdc_id pdf_write_pagelabels(PDF *p)
{
    pdf_pages *dp = p->doc_pages;

    if (dp == NULL || !dp->have_labels || dp->last_page == 0)
        return PDC_BAD_ID;

    pdc_output *out = p->out;
    pdc_id labels_id = pdc_begin_obj(out, 0);
    pdc_bool first = pdc_true;

    pdc_puts(out, "<<");
    pdc_puts(out, "/Nums");
    pdc_puts(out, "[");

    if (!dp->have_groups) {
        // Page numbers count from 1 but label indices from 0, so page 1 is written under index 0.
        // Ascending order matters, as the keys of a number tree must be sorted.
        for (int i = 1; i <= dp->last_page; i++)
            if (dp->pages[i].label.start != 0)
                pdf_write_label(p, &dp->pages[i].label, i - 1, &first);
    } else {
        int index = 0;      /* page index of the group's first page */

        for (int g = 0; g < dp->n_groups; g++) {
            const pg_group *gr = &dp->groups[g];

            // A label on the group's first page takes precedence over the group label; writing
            // both would put the same index into the array twice.
            if (gr->n_pages > 0 && gr->label.start != 0 &&
                dp->pages[gr->start].label.start == 0)
                pdf_write_label(p, &gr->label, index, &first);
            for (int k = 0; k < gr->n_pages; k++) {
                const page_obj *po = &dp->pages[gr->start + k];

                if (po->label.start != 0)
                    pdf_write_label(p, &po->label, index + k, &first);
            }
            // Advances by pages present, not by reserved slots: after a group with capacity 5 and
            // two pages the next group starts at index 2.
            index += gr->n_pages;
        }
    }
    // No label was written at all, so plain decimal numbering is given to keep the array from
    // being empty.
    if (first)
        pdc_puts(out, "0<</S/D>>\n");

    pdc_puts(out, "]");
    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");
    return labels_id;
}
