/* Pages: the page bookkeeping of a document, content sections, page
 * resources, page labels, transparency groups and the page lifecycle (the
 * page dictionaries, the page tree and the label tree are written by
 * p_pagetree.cpp).
 *
 * Page slots are indexed by physical page number from 1.  A page's object
 * number is allocated by whichever comes first: the begin of the page or a
 * reference to it (link, bookmark, destination).  References to pages
 * beyond the slot array are kept in a small sorted side list, so that a
 * reference to page 2000000000 costs one entry and no slots; the array
 * grows only with real pages.  Object numbers travel with their slot when
 * pages are inserted, so every number handed out is either written as a
 * page or reported at document end. */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "p_color.h"
#include "p_document.h"
#include "p_font.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "p_page.h"
#include "p_util.h"
#include "pc_contain.h"
#include "pc_core.h"
#include "pc_logging.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_util.h"

// Carries a page from begin to end. Begin chooses a slot, attaches a fresh pdf_page record as
// curr_pg and points curr_ppt at its drawing state; drawing marks resources, and end writes
// contents, actions, annotations and the resource dictionary, leaving their object numbers in the
// slot. Suspend closes the content stream and parks record and marks; resume reverses this with a
// further stream. These steps share current_page, last_page, last_suspended, ydirection and
// curr_ppt, which have to change together. Page groups occupy consecutive slot ranges, so growing
// one shifts the pages behind it, and physical numbers and page_obj pointers hold only until the
// next insertion or growth.
const pdc_rectangle pdf_null_rect = {0, 0, 0, 0};

/* ---- keyword tables ------------------------------------------------------------ */

const pdc_keyconn pdf_transition_keylist[] = {
    {"none", trans_none},
    {"split", trans_split},
    {"blinds", trans_blinds},
    {"box", trans_box},
    {"wipe", trans_wipe},
    {"dissolve", trans_dissolve},
    {"glitter", trans_glitter},
    {"replace", trans_replace},
    {"fly", trans_fly},
    {"push", trans_push},
    {"cover", trans_cover},
    {"uncover", trans_uncover},
    {"fade", trans_fade},
    {NULL, 0}
};

// Uses the same codes as pdf_transition_keylist, so a code parsed from the user's word converts
// straight to its PDF spelling: "glitter" gives Glitter and "replace" gives R. A new transition
// needs an entry in both tables.
const pdc_keyconn pdf_transition_pdfkeylist[] = {
    {"", trans_none},
    {"Split", trans_split},
    {"Blinds", trans_blinds},
    {"Box", trans_box},
    {"Wipe", trans_wipe},
    {"Dissolve", trans_dissolve},
    {"Glitter", trans_glitter},
    {"R", trans_replace},
    {"Fly", trans_fly},
    {"Push", trans_push},
    {"Cover", trans_cover},
    {"Uncover", trans_uncover},
    {"Fade", trans_fade},
    {NULL, 0}
};

const pdc_keyconn pdf_taborder_keylist[] = {
    {"none", tabo_none},
    {"row", tabo_row},
    {"column", tabo_column},
    {"structure", tabo_structure},
    {NULL, 0}
};

// The same codes as in pdf_taborder_keylist, spelled as PDF spells tab orders: "column" is parsed
// to tabo_column, which is C here.
const pdc_keyconn pdf_taborder_pdfkeylist[] = {
    {"", tabo_none},
    {"R", tabo_row},
    {"C", tabo_column},
    {"S", tabo_structure},
    {NULL, 0}
};

// Minus the number of these units in a metre. The sign separates a keyword from a plain number,
// which the option table limits to 1 and up; pdf_get_page_options turns the code into points per
// unit.
const pdc_keyconn pdf_userunit_keylist[] = {
    {"mm", -1000},
    {"cm", -100},
    {"m", -1},
    {NULL, 0}
};

// Page sizes in points of 1/72 inch: A4, 210 by 297 mm, becomes 595 by 842. The width and height
// options both use this whole table, so width=a4.height with height=a4.width gives a landscape
// page.
const pdc_keyconn pdf_pagedim_keylist[] = {
    {"a0.width", 2380}, {"a0.height", 3368},
    {"a1.width", 1684}, {"a1.height", 2380},
    {"a2.width", 1190}, {"a2.height", 1684},
    {"a3.width", 842}, {"a3.height", 1190},
    {"a4.width", 595}, {"a4.height", 842},
    {"a5.width", 421}, {"a5.height", 595},
    {"a6.width", 297}, {"a6.height", 421},
    {"b5.width", 501}, {"b5.height", 709},
    {"letter.width", 612}, {"letter.height", 792},
    {"legal.width", 612}, {"legal.height", 1008},
    {"ledger.width", 1224}, {"ledger.height", 792},
    {"11x17.width", 792}, {"11x17.height", 1224},
    {NULL, 0}
};

// Upper and lower case are different styles here (R and r, A and a), which is why the style option
// that uses this table is flagged for exact case.
const pdc_keyconn pdf_labelstyle_pdfkeylist[] = {
    {"none", label_none},
    {"D", label_123},
    {"R", label_IVX},
    {"r", label_ivx},
    {"A", label_ABC},
    {"a", label_abc},
    {NULL, 0}
};

// Limits the CS option of a transparency group to the three device colour spaces, and serves again
// in pdf_write_transgroup to turn the stored code back into the PDF name.
const pdc_keyconn pdf_tgroup_cs_pdfkeylist[] = {
    {"DeviceGray", color_gray},
    {"DeviceRGB", color_rgb},
    {"DeviceCMYK", color_cmyk},
    {NULL, 0}
};

/* ---- option tables ---------------------------------------------------------------- */

#define PDF_PAGE_COMMON_OPTIONS1                                                \
    {"action", pdc_stringlist, 0, 1, 1, 1.0, 127.0, NULL},                    \
    {"artbox", pdc_scalarlist, 0, 4, 4, -1e18, 1e18, NULL},                   \
    {"bleedbox", pdc_scalarlist, 0, 4, 4, -1e18, 1e18, NULL},                 \
    {"cropbox", pdc_scalarlist, 0, 4, 4, -1e18, 1e18, NULL},                  \
    {"duration", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, NULL},                   \
    {"height", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, pdf_pagedim_keylist},      \
    {"label", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, NULL},                   \
    {"mediabox", pdc_scalarlist, 0, 4, 4, -1e18, 1e18, NULL},                 \
    {"metadata", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0,              \
     2147483647.0, NULL},                                                     \
    {"rotate", pdc_integerlist, 0, 1, 1, 0.0, 270.0, NULL},                   \
    {"transition", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,                        \
     pdf_transition_keylist},                                                 \
    {"transparencygroup", pdc_stringlist, pdc_optflag_pdf14, 1, 1, 1.0,       \
     127.0, NULL},                                                            \
    {"taborder", pdc_keywordlist, pdc_optflag_pdf15, 1, 1, 0.0, 0.0,          \
     pdf_taborder_keylist},                                                   \
    {"trimbox", pdc_scalarlist, 0, 4, 4, -1e18, 1e18, NULL},                  \
    {"userunit", pdc_scalarlist, pdc_optflag_pdf16, 1, 1, 1.0, 75000.0,       \
     pdf_userunit_keylist},                                                   \
    {"width", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, pdf_pagedim_keylist},

// Shared by begin and resume. The smallest page number accepted is 1, so both functions can start
// from 0 and read it as "no page number given".
#define PDF_PAGE_POSITION_OPTIONS                                               \
    {"group", pdc_stringlist, 0, 1, 1, 1.0, 127.0, NULL},                     \
    {"pagenumber", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, NULL},

// topdown is offered at page begin and not at page end: the direction has to be known before the
// first content of the page is written.
extern const pdc_defopt pdf_begin_page_ext_options[] = {
    {"topdown", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"defaultgray", pdc_iccprofilehandle, pdc_optflag_refused, 1, 1, 0.0,
     2147483647.0, NULL},
    {"defaultrgb", pdc_iccprofilehandle, pdc_optflag_refused, 1, 1, 0.0,
     2147483647.0, NULL},
    {"defaultcmyk", pdc_iccprofilehandle, pdc_optflag_refused, 1, 1, 0.0,
     2147483647.0, NULL},
    {"separationinfo", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0,
     65535.0, NULL},
    PDF_PAGE_POSITION_OPTIONS
    PDF_PAGE_COMMON_OPTIONS1
    PDC_OPT_TERMINATE
};

// The common options go through pdf_get_page_options into the same slot as at begin, so a value
// given here replaces the one given there, and what is left out stays as it was.
extern const pdc_defopt pdf_end_page_ext_options[] = {
    PDF_PAGE_COMMON_OPTIONS1
    PDC_OPT_TERMINATE
};

// None of these options carries a PDF version flag, so pdf__resume_page parses them without
// version data.
extern const pdc_defopt pdf_resume_page_options[] = {
    PDF_PAGE_POSITION_OPTIONS
    PDC_OPT_TERMINATE
};

extern const pdc_defopt pdf_suspend_page_options[] = {
    PDC_OPT_TERMINATE
};

// Both pagenumber and group are optional to the parser, because which of them is required or
// refused depends on the pageno argument of pdf_set_pagelabel, where that is checked.
extern const pdc_defopt pdf_pagelabel_options[] = {
    {"pagenumber", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, NULL},
    {"group", pdc_stringlist, 0, 1, 1, 1.0, 127.0, NULL},
    {"style", pdc_keywordlist, pdc_optflag_exactcase, 1, 1, 0.0, 0.0,
     pdf_labelstyle_pdfkeylist},
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},
    {"prefix", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},
    {"start", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, NULL},
    PDC_OPT_TERMINATE
};

extern const pdc_defopt pdf_transgroup_options[] = {
    {"CS", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_tgroup_cs_pdfkeylist},
    {"I", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"K", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    PDC_OPT_TERMINATE
};

/* ---- page slots -------------------------------------------------------------------- */

static void pdf_init_page_obj(page_obj *po)
{
    // Puts a slot into its empty state without freeing anything. It is therefore right for new
    // memory and for slots whose contents were just moved elsewhere, but would leak the strings,
    // boxes and parked page of a slot still in use.
    std::memset(po, 0, sizeof *po);
    po->label.style = label_none;
    po->label.prefix = NULL;
    po->label.start = 0;
    po->id = PDC_BAD_ID;
    po->pg = NULL;
    po->annots_id = PDC_BAD_ID;
    po->contents_id = PDC_BAD_ID;
    po->res_id = PDC_BAD_ID;
    po->thumb_id = PDC_BAD_ID;
    po->rotate = 0;
    // -1 here and in duration means "not set for this page"; pdf__end_page_ext then fills in the
    // document defaults. The value trans_none would not do, since a page may ask for it
    // explicitly.
    po->transition = -1;
    po->taborder = tabo_none;
    po->duration = -1.0;
    po->userunit = 1.0;
    po->action = NULL;
    po->tgroup.colorspace = color_none;
    po->tgroup.isolated = pdc_false;
    po->tgroup.knockout = pdc_false;
    po->autotgroup = pdc_false;
    po->act_idlist = NULL;
    for (int i = 0; i < PDF_N_PAGEBOXES; i++)
        po->boxes[i] = NULL;
}

static void pdf_free_page_obj(PDF *p, page_obj *po)
{
    // The slot owns the label prefix, the action list, a parked page record, the action numbers
    // and the boxes. Pointers are cleared as they are freed, so the slot holds no stale ones
    // afterwards.
    pdc_free(p->pdc, po->label.prefix);
    po->label.prefix = NULL;
    pdc_free(p->pdc, po->action);
    po->action = NULL;
    pdf_delete_page(p, po->pg);
    po->pg = NULL;
    pdc_free(p->pdc, po->act_idlist);
    po->act_idlist = NULL;
    for (int i = 0; i < PDF_N_PAGEBOXES; i++) {
        pdc_free(p->pdc, po->boxes[i]);
        po->boxes[i] = NULL;
    }
}

/* the far reference of that page number: its index, or the index where it
 * belongs (negative: -(index + 1)) */
static int pdf_find_far_ref(const pdf_pages *dp, int pageno)
{
    // Binary search for the first entry whose page number is not below pageno. With pages 50 and
    // 90 in the list, 90 returns 1, while 70 belongs at index 1 and returns -2. The extra 1 keeps
    // "insert at 0" (-1) apart from "found at 0".
    int lo = 0, hi = dp->far_refs_number;

    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;

        if (dp->far_refs[mid].pageno < pageno)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < dp->far_refs_number && dp->far_refs[lo].pageno == pageno)
        return lo;
    return -(lo + 1);
}

// Doubles the slot array. The array may move, so a page_obj pointer taken before a call must be
// fetched again afterwards.
void pdf_grow_pages(PDF *p)
{
    static const char fn[] = "pdf_grow_pages";
    pdf_pages *dp = p->doc_pages;
    int oldcap = dp->pages_capacity;
    int newcap = 2 * oldcap;

    dp->pages = (page_obj *) pdc_realloc(p->pdc, dp->pages,
                                         (size_t) newcap * sizeof(page_obj),
                                         fn);
    for (int i = oldcap; i < newcap; i++)
        pdf_init_page_obj(&dp->pages[i]);
    dp->pages_capacity = newcap;

    /* references that now fall inside the array move into their slots */
    int moved = 0;
    // The side list is sorted, so the references that now fit form its front part and one pass can
    // stop at the first that does not. Growing from 64 to 128 slots, for example, takes pages 70
    // and 100 out of the list and leaves page 500.
    while (moved < dp->far_refs_number &&
           dp->far_refs[moved].pageno < newcap) {
        int n = dp->far_refs[moved].pageno;

        dp->pages[n].id = dp->far_refs[moved].id;
        // A referenced slot counts towards max_page even without a real page, so that later
        // insertions move it and cleanup visits it.
        if (n > dp->max_page)
            dp->max_page = n;
        moved++;
    }
    if (moved > 0) {
        dp->far_refs_number -= moved;
        std::memmove(dp->far_refs, dp->far_refs + moved,
                     (size_t) dp->far_refs_number * sizeof(pdf_pageref));
    }
}

/* makes slot n exist */
static void pdf_ensure_slot(PDF *p, int n)
{
    // Slot n exists only when n is below the capacity, as slot 0 takes part in the count; hence
    // the >=. Repeated doubling covers a jump over several sizes.
    while (n >= p->doc_pages->pages_capacity)
        pdf_grow_pages(p);
}

/* Inserts count empty slots at slot s: every slot from s on, and every
 * reference beyond the array, moves up by count. */
static void pdf_insert_slots(PDF *p, int s, int count)
{
    pdf_pages *dp = p->doc_pages;

    // The array is enlarged before any slot pointer is used, because growing may move it and may
    // also raise max_page by pulling in far references.
    pdf_ensure_slot(p, dp->max_page + count);

    // Example: with max_page 5, s 3 and count 2, slots 3 to 5 move to 5 to 7, slots 3 and 4 become
    // empty and max_page becomes 7. If s lies above max_page there is nothing to move and just the
    // counter rises.
    if (dp->max_page >= s) {
        std::memmove(&dp->pages[s + count], &dp->pages[s],
                     (size_t) (dp->max_page - s + 1) * sizeof(page_obj));
        // The vacated slots still hold copies of pointers that now belong to the moved slots. They
        // must be reinitialised, not freed, or the moved pages would lose their strings and boxes.
        for (int i = s; i < s + count; i++)
            pdf_init_page_obj(&dp->pages[i]);
        dp->max_page += count;
    } else if (s + count - 1 > dp->max_page) {
        dp->max_page = s + count - 1;
    }
    // These references lie beyond the array and so above the insertion point. Adding the same
    // count to them keeps the list sorted, and their object numbers stay with the pages they were
    // given for.
    for (int i = 0; i < dp->far_refs_number; i++)
        dp->far_refs[i].pageno += count;

    // These fields are slot indices, so they have to follow the slots they name. The start values
    // of page groups are not touched here; pdf_grow_group adjusts them.
    if (dp->last_page >= s)
        dp->last_page += count;
    if (dp->current_page >= s)
        dp->current_page += count;
    if (dp->last_suspended >= s)
        dp->last_suspended += count;
}

/* Gives the group count more slots at slot s (inside or right after the
 * group's range).  False when the document would outgrow every possible
 * page count. */
static pdc_bool pdf_grow_group(PDF *p, int gi, int s, int count)
{
    pdf_pages *dp = p->doc_pages;

    // Written as a subtraction, so that a huge count cannot overflow as max_page + count would.
    if (count > PDF_MAX_PAGES - dp->max_page)
        return pdc_false;

    pdf_insert_slots(p, s, count);
    dp->groups[gi].capacity += count;
    // Groups lie one behind the other in the slot array, so the groups after this one start later
    // by count. Empty groups are shifted too, which keeps start + capacity of one group equal to
    // the start of the next.
    for (int i = gi + 1; i < dp->n_groups; i++)
        dp->groups[i].start += count;
    return pdc_true;
}

static int pdf_find_group(pdf_pages *dp, const char *name)
{
    for (int i = 0; i < dp->n_groups; i++)
        if (std::strcmp(dp->groups[i].name, name) == 0)
            return i;
    return -1;
}

// Looks up a group that has to exist: an unknown name raises 2140. Callers still test for -1 and
// stop. pdf_set_pagelabel uses pdf_find_group instead, because it has a prefix to free before it
// raises the error.
static int pdf_get_group(PDF *p, const char *name)
{
    int gi = pdf_find_group(p->doc_pages, name);

    if (gi == -1)
        pdc_error(p->pdc, 2140, name, 0, 0, 0);
    return gi;
}

/* ---- creation and cleanup ---------------------------------------------------------- */

void pdf_init_pages(PDF *p, const char **groups, int n_groups)
{
    static const char fn[] = "pdf_init_pages";

    /* a name given twice is refused before anything is allocated */
    for (int i = 0; i < n_groups; i++)
        for (int j = i + 1; j < n_groups; j++)
            if (std::strcmp(groups[i], groups[j]) == 0) {
                pdc_error(p->pdc, 2146, groups[i], 0, 0, 0);
                return;
            }

    // The record comes zeroed and is stored in p at once, so that pdf_cleanup_pages can find it,
    // with NULL for parts not yet made, if a later allocation fails.
    pdf_pages *dp = (pdf_pages *) pdc_calloc(p->pdc, sizeof(pdf_pages), fn);
    p->doc_pages = dp;

    dp->curr_pg = NULL;
    dp->have_labels = pdc_false;
    dp->have_groups = n_groups > 0;
    dp->in_csect = pdc_false;
    dp->last_suspended = 0;
    dp->old_ydir = p->ydirection;
    dp->transition = trans_none;
    dp->duration = 0.0;
    dp->current_page = 0;
    dp->last_page = 0;
    dp->max_page = 0;

    // Slot 0 is no page, but current_page is 0 until the first page begins, so the accessors of
    // the current page then work on this slot. It is initialised and freed like the others.
    dp->pages = (page_obj *) pdc_malloc(
        p->pdc, PDF_N_PAGES_CHUNK * sizeof(page_obj), fn);
    for (int i = 0; i < PDF_N_PAGES_CHUNK; i++)
        pdf_init_page_obj(&dp->pages[i]);
    dp->pages_capacity = PDF_N_PAGES_CHUNK;

    dp->pnodes = (pdc_id *) pdc_malloc(
        p->pdc, PDF_N_PNODES_CHUNK * sizeof(pdc_id), fn);
    dp->pnodes_capacity = PDF_N_PNODES_CHUNK;
    dp->pnodes[0] = PDC_BAD_ID;
    dp->current_pnode = 0;
    dp->current_pnode_kids = 0;

    // Outside pages the drawing state is the document's default one. Its pointers are set to NULL
    // here, and pdf_init_ppt_states at the end of this function fills in the states; both work on
    // curr_ppt, so this assignment has to come first.
    p->curr_ppt = &dp->default_ppt;
    pdf_init_ppt(p);

    if (n_groups > 0) {
        dp->groups = (pg_group *) pdc_calloc(
            p->pdc, (size_t) n_groups * sizeof(pg_group), fn);
        for (int i = 0; i < n_groups; i++) {
            pg_group *g = &dp->groups[i];

            g->name = pdc_strdup(p->pdc, groups[i]);
            g->n_pages = 0;
            g->capacity = 0;
            // The groups start out with no slots, all at slot 1. Reserving one slot for the first
            // group then moves the start of the others to 2.
            g->start = 1;
            g->label.style = label_none;
            g->label.prefix = NULL;
            g->label.start = 0;
            // Counted up entry by entry, so that cleanup after a failed allocation visits just the
            // groups that have been set up.
            dp->n_groups = i + 1;
        }
    }

    pdf_init_ppt_states(p);
}

void pdf_cleanup_pages(PDF *p)
{
    pdf_pages *dp = p->doc_pages;

    // The marks hang on p and not on the page record of the document, so they are released even if
    // there is no such record.
    pdf_cleanup_resource_marks(p);
    if (dp == NULL)
        return;

    if (dp->groups != NULL) {
        for (int i = 0; i < dp->n_groups; i++) {
            pdc_free(p->pdc, dp->groups[i].name);
            pdc_free(p->pdc, dp->groups[i].label.prefix);
        }
        pdc_free(p->pdc, dp->groups);
    }

    // A page that is open is held by curr_pg alone: its slot gets the record on suspend and gives
    // it up on resume. Freeing curr_pg here and the slots below therefore does not free a record
    // twice.
    if (dp->curr_pg != NULL) {
        pdf_delete_page(p, dp->curr_pg);
        dp->curr_pg = NULL;
    }

    if (dp->pages != NULL) {
        // Goes up to the highest slot that is referenced or in use, which is an index and not a
        // count, and is cut off at the end of the array.
        int top = dp->max_page < dp->last_page ? dp->last_page : dp->max_page;

        if (top >= dp->pages_capacity)
            top = dp->pages_capacity - 1;
        for (int i = 0; i <= top; i++)
            pdf_free_page_obj(p, &dp->pages[i]);
        pdc_free(p->pdc, dp->pages);
    }

    pdc_free(p->pdc, dp->pnodes);
    pdc_free(p->pdc, dp->far_refs);

    pdf_cleanup_page_cstate(p, &dp->default_ppt);
    pdf_cleanup_page_tstate(p, &dp->default_ppt);
    pdf_reset_ppt(&dp->default_ppt);

    // curr_ppt may point into the record freed on the next line, so it is cleared first.
    p->curr_ppt = NULL;
    pdc_free(p->pdc, dp);
    p->doc_pages = NULL;
}

// A slot holds a pdf_page record just while its page is suspended, so one found here is a page
// that was not resumed and ended. The first such page is reported with its physical number in
// error 2174.
void pdf_check_suspended_pages(PDF *p)
{
    pdf_pages *dp = p->doc_pages;

    if (dp == NULL)
        return;
    for (int i = 0; i <= dp->last_page && i < dp->pages_capacity; i++)
        if (dp->pages[i].pg != NULL) {
            pdc_error(p->pdc, 2174, pdc_errprintf(p->pdc, "%d", i), 0, 0, 0);
            return;
        }
}

/* ---- page numbers and object numbers ----------------------------------------------- */

int pdf_xlat_pageno(PDF *p, int pageno, const char *groupname)
{
    // Turns a page number within a group into a physical slot, reserving slots if the page has not
    // come yet. With start 4 and capacity 2, page 5 adds three slots at slot 6 and returns 8. The
    // group's n_pages stays unchanged, since reserved slots are not pages. A later insertion can
    // move the page, so the result should be turned into an object number soon.
    pdf_pages *dp = p->doc_pages;
    int gi = pdf_get_group(p, groupname);

    if (gi == -1)
        return -1;

    pg_group *g = &dp->groups[gi];

    if (pageno < 1) {
        pdc_error(p->pdc, 2134, pdc_errprintf(p->pdc, "%d", pageno),
                  groupname, 0, 0);
        return -1;
    }
    if (pageno > g->capacity) {
        if (!pdf_grow_group(p, gi, g->start + g->capacity,
                            pageno - g->capacity)) {
            pdc_error(p->pdc, 2134, pdc_errprintf(p->pdc, "%d", pageno),
                      groupname, 0, 0);
            return -1;
        }
        g = &dp->groups[gi];
    }
    return g->start + pageno - 1;
}

// Returns the object number for page n, allocating it on the first request, so that a link to a
// page may be written before the page itself. The later begin finds the number in the slot and
// keeps it.
pdc_id pdf_get_page_id(PDF *p, int n)
{
    static const char fn[] = "pdf_get_page_id";
    pdf_pages *dp = p->doc_pages;

    if (dp == NULL)
        return PDC_BAD_ID;
    // 0 stands for the current page. Its number is just read here, as pdf__begin_page_ext has
    // allocated it; before the first page this is slot 0, whose number is PDC_BAD_ID.
    if (n == 0)
        return dp->pages[dp->current_page].id;
    if (n < 0)
        return PDC_BAD_ID;

    if (n < dp->pages_capacity) {
        if (dp->pages[n].id == PDC_BAD_ID)
            dp->pages[n].id = pdc_alloc_id(p->out);
        if (n > dp->max_page)
            dp->max_page = n;
        return dp->pages[n].id;
    }

    /* beyond the array: the sparse list */
    int k = pdf_find_far_ref(dp, n);
    if (k >= 0)
        return dp->far_refs[k].id;
    // Decodes the insertion index from the search result, for example -2 back to 1.
    k = -(k + 1);

    // Room is made before the object number is allocated. If growing fails, no number has been
    // given out that the list does not know.
    if (dp->far_refs_number == dp->far_refs_capacity)
        dp->far_refs = (pdf_pageref *) pdc_grow_table(p->pdc, dp->far_refs,
            &dp->far_refs_capacity, dp->far_refs_number + 1, 16,
            sizeof(pdf_pageref), fn);
    pdc_id id = pdc_alloc_id(p->out);

    std::memmove(&dp->far_refs[k + 1], &dp->far_refs[k],
                 (size_t) (dp->far_refs_number - k) * sizeof(pdf_pageref));
    dp->far_refs[k].pageno = n;
    dp->far_refs[k].id = id;
    dp->far_refs_number++;
    return id;
}

int pdf_current_page(PDF *p)
{
    return p->doc_pages != NULL ? p->doc_pages->current_page : 0;
}

int pdf_last_page(PDF *p)
{
    return p->doc_pages != NULL ? p->doc_pages->last_page : 0;
}

// The start page itself is included, and a start below 1 means page 1. The search ends at
// last_page, so slots above it that are merely referenced are not found. -1 means not found.
int pdf_search_page_fwd(PDF *p, int start_page, pdc_id id)
{
    pdf_pages *dp = p->doc_pages;

    if (dp == NULL)
        return -1;
    if (start_page < 1)
        start_page = 1;
    for (int i = start_page; i <= dp->last_page; i++)
        if (dp->pages[i].id == id)
            return i;
    return -1;
}

// The mirror of pdf_search_page_fwd: -1 or a start beyond the last page begins at the last page,
// and a start of 0 finds nothing.
int pdf_search_page_bwd(PDF *p, int start_page, pdc_id id)
{
    pdf_pages *dp = p->doc_pages;

    if (dp == NULL)
        return -1;
    if (start_page == -1 || start_page > dp->last_page)
        start_page = dp->last_page;
    for (int i = start_page; i > 0; i--)
        if (dp->pages[i].id == id)
            return i;
    return -1;
}

/* ---- accessors of the current page --------------------------------------------------- */

static page_obj *pdf_curr_page_obj(PDF *p)
{
    // Returns a pointer into the slot array, which is good only until the array grows or slots are
    // inserted. Before the first page it is slot 0, not NULL.
    pdf_pages *dp = p->doc_pages;

    return dp != NULL ? &dp->pages[dp->current_page] : NULL;
}

// The caller owns the returned box. Without a source box the result is an all-zero rectangle.
pdc_rectangle *pdf_new_box(PDF *p, const pdc_rectangle *box)
{
    static const char fn[] = "pdf_new_box";
    pdc_rectangle *r =
        (pdc_rectangle *) pdc_malloc(p->pdc, sizeof(pdc_rectangle), fn);

    if (box != NULL)
        *r = *box;
    else
        pdc_rect_init(r, 0, 0, 0, 0);
    return r;
}

static pdc_rectangle *pdf_page_box(PDF *p, int box)
{
    page_obj *po = pdf_curr_page_obj(p);

    if (po == NULL || box < 0 || box >= PDF_N_PAGEBOXES)
        return NULL;
    // A box comes into being when it is first written. Setting just one edge therefore creates the
    // whole box with its other edges at 0. The setters below silently ignore an unknown box number
    // or a missing document, for which NULL is returned.
    if (po->boxes[box] == NULL)
        po->boxes[box] = pdf_new_box(p, NULL);
    return po->boxes[box];
}

double pdf_get_pageheight(PDF *p)
{
    const pdc_rectangle *mb = pdf_get_pagebox(p, pdf_mediabox);

    return mb->ury - mb->lly;
}

void pdf_set_pagebox(PDF *p, int box, pdc_scalar llx, pdc_scalar lly,
                     pdc_scalar urx, pdc_scalar ury)
{
    pdc_rectangle *r = pdf_page_box(p, box);

    if (r != NULL)
        pdc_rect_init(r, llx, lly, urx, ury);
}

void pdf_set_pagebox_llx(PDF *p, int box, pdc_scalar llx)
{
    pdc_rectangle *r = pdf_page_box(p, box);

    if (r != NULL)
        r->llx = llx;
}

void pdf_set_pagebox_lly(PDF *p, int box, pdc_scalar lly)
{
    pdc_rectangle *r = pdf_page_box(p, box);

    if (r != NULL)
        r->lly = lly;
}

void pdf_set_pagebox_urx(PDF *p, int box, pdc_scalar urx)
{
    pdc_rectangle *r = pdf_page_box(p, box);

    if (r != NULL)
        r->urx = urx;
}

void pdf_set_pagebox_ury(PDF *p, int box, pdc_scalar ury)
{
    pdc_rectangle *r = pdf_page_box(p, box);

    if (r != NULL)
        r->ury = ury;
}

// Returns the shared zero rectangle instead of NULL for a box that was not set, so callers may
// read the edges without a check. Unlike pdf_page_box, it does not create the box.
const pdc_rectangle *pdf_get_pagebox(PDF *p, int box)
{
    page_obj *po = pdf_curr_page_obj(p);

    if (po == NULL || box < 0 || box >= PDF_N_PAGEBOXES ||
        po->boxes[box] == NULL)
        return &pdf_null_rect;
    return po->boxes[box];
}

pdc_vtr *pdf_get_annots_list(PDF *p)
{
    pdf_pages *dp = p->doc_pages;

    return dp != NULL && dp->curr_pg != NULL ? dp->curr_pg->annots : NULL;
}

// Just the pointer is stored: a list that was there before is not deleted. The list then belongs
// to the open page, and pdf_delete_page deletes it.
void pdf_set_annots_list(PDF *p, pdc_vtr *annots)
{
    pdf_pages *dp = p->doc_pages;

    if (dp != NULL && dp->curr_pg != NULL)
        dp->curr_pg->annots = annots;
}

pdc_id pdf_get_thumb_id(PDF *p)
{
    page_obj *po = pdf_curr_page_obj(p);

    return po != NULL ? po->thumb_id : PDC_BAD_ID;
}

void pdf_set_thumb_id(PDF *p, pdc_id id)
{
    page_obj *po = pdf_curr_page_obj(p);

    if (po != NULL)
        po->thumb_id = id;
}

void pdf_set_autotgroup(PDF *p, pdc_bool autotgroup)
{
    page_obj *po = pdf_curr_page_obj(p);

    if (po != NULL)
        po->autotgroup = autotgroup;
}

/* ---- drawing states -------------------------------------------------------------------- */

void pdf_init_ppt(PDF *p)
{
    pdf_ppt *ppt = p->curr_ppt;

    ppt->tstate = NULL;
    ppt->cstate = NULL;
    ppt->currto = NULL;
    ppt->mboxes = NULL;
}

void pdf_init_ppt_states(PDF *p)
{
    // Works on whatever curr_ppt points to, so callers switch that pointer first. The nesting
    // level sl goes back to 0; pdf__end_page_ext refuses a page whose level is above 0.
    pdf_ppt *ppt = p->curr_ppt;

    ppt->sl = 0;
    pdf_init_tstate(p);
    pdf_init_gstate(p);
    pdf_init_cstate(p);
}

void pdf_reset_ppt(pdf_ppt *ppt)
{
    if (ppt->mboxes != NULL) {
        pdc_vtr_delete(ppt->mboxes);
        ppt->mboxes = NULL;
    }
}

void pdf_delete_page(PDF *p, pdf_page *pg)
{
    if (pg == NULL)
        return;

    pdf_cleanup_page_cstate(p, &pg->ppt);
    pdf_cleanup_page_tstate(p, &pg->ppt);
    pdf_reset_ppt(&pg->ppt);
    // The drawing state is part of the record freed below, so curr_ppt is moved to the document's
    // default state, or to NULL if there is no document.
    if (p->curr_ppt == &pg->ppt)
        p->curr_ppt = p->doc_pages != NULL ? &p->doc_pages->default_ppt
                                           : NULL;

    pdc_free(p->pdc, pg->contents_ids);
    if (pg->annots != NULL)
        pdc_vtr_delete(pg->annots);
    pdc_free(p->pdc, pg->rl_colorspaces.list);
    pdc_free(p->pdc, pg->rl_extgstates.list);
    pdc_free(p->pdc, pg->rl_fonts.list);
    pdc_free(p->pdc, pg->rl_layers.list);
    pdc_free(p->pdc, pg->rl_patterns.list);
    pdc_free(p->pdc, pg->rl_shadings.list);
    pdc_free(p->pdc, pg->rl_xobjects.list);
    pdc_free(p->pdc, pg);
}

/* ---- page resources ---------------------------------------------------------------- */

namespace {

/* the kind's marked entries in ascending order, the list emptied for the
 * next dictionary; an entry whose flag was cleared behind the list's back
 * (its table was reset) or that lies beyond the table is dropped, and one
 * noted twice is kept once */
int take_page_marks(PDF *p, const pdf_resource_kind *kind, int **entries)
{
    *entries = NULL;
    // No mark has been set yet, so the lists themselves do not exist.
    if (p->resource_marks == NULL)
        return 0;

    pdf_reslist *rl = &p->resource_marks[kind->marks];
    int n = kind->count(p);
    int kept = 0;

    // Sorting puts equal entries side by side, so comparing with the last one kept is enough to
    // drop repeats. For marks 7, 3, 2, 3 and a table of 5 entries, the sorted list 2, 3, 3, 7 is
    // reduced to 2, 3.
    std::sort(rl->list, rl->list + rl->length);
    for (int i = 0; i < rl->length; i++) {
        int e = rl->list[i];
        // The range is tested before used is asked, so that the callback sees valid indices only.
        // Kept entries are written back into the same list, which works because kept never runs
        // ahead of i.
        if (e >= 0 && e < n && (kept == 0 || rl->list[kept - 1] != e) &&
            kind->used(p, e))
            rl->list[kept++] = e;
    }
    // The length is reset but the memory stays, and *entries points into it. The result is valid
    // until something of this kind is marked again.
    rl->length = 0;
    *entries = rl->list;
    return kept;
}

} /* namespace */

void pdf_write_page_resources(PDF *p, const pdf_resource_kind *kind)
{
    int *entries;
    int used = take_page_marks(p, kind, &entries);

    // Without marked entries, not even the key is written, so the resource dictionary has no empty
    // sub-dictionaries.
    if (used == 0)
        return;

    pdc_puts(p->out, kind->key);
    pdc_puts(p->out, "<<");
    for (int k = 0; k < used; k++) {
        int i = entries[k];
        // The flag is cleared also for an entry that has no object number and is left out below;
        // otherwise pdf_mark_page_resource would take it as noted already and skip it on the next
        // page.
        kind->set_used(p, i, pdc_false);

        pdc_id id = kind->obj_id(p, i);
        if (id != PDC_BAD_ID) {
            // The resource name is the kind's prefix and the table index, so an entry has the same
            // name on whichever page uses it.
            pdc_printf(p->out, "%s%d", kind->prefix, i);
            pdc_printf(p->out, "%s %ld 0 R\n", "", id);
        }
    }
    pdc_puts(p->out, ">>\n");
}

void pdf_get_page_resources(PDF *p, const pdf_resource_kind *kind,
                            pdf_reslist *rl)
{
    int *entries;
    int used = take_page_marks(p, kind, &entries);

    /* the flags are cleared first: the list may grow, and a failure then
     * leaves no flag without its mark */
    for (int k = 0; k < used; k++)
        kind->set_used(p, entries[k], pdc_false);
    // Moves the marks into rl, the list of a page being suspended. Entries without an object
    // number are dropped. rl has to be a different list from the marks, since entries still points
    // into those.
    for (int k = 0; k < used; k++)
        if (kind->obj_id(p, entries[k]) != PDC_BAD_ID)
            pdf_add_reslist(p, rl, entries[k]);
}

void pdf_mark_page_resource(PDF *p, const pdf_resource_kind *kind, int n)
{
    static const char fn[] = "pdf_mark_page_resource";

    // The flag makes repeated marking cheap: an entry is noted once, however often the page uses
    // it. An index outside the table is ignored.
    if (n < 0 || n >= kind->count(p) || kind->used(p, n))
        return;
    // The lists are created with the first mark, one for each resource kind, and kind->marks
    // selects among them.
    if (p->resource_marks == NULL) {
        p->resource_marks = (pdf_reslist *) pdc_calloc(
            p->pdc, pdf_res_kinds * sizeof(pdf_reslist), fn);
        for (int k = 0; k < pdf_res_kinds; k++)
            pdf_init_reslist(&p->resource_marks[k]);
    }
    /* noted before the flag is set: a failure leaves neither */
    pdf_add_reslist(p, &p->resource_marks[kind->marks], n);
    kind->set_used(p, n, pdc_true);
}

void pdf_cleanup_resource_marks(PDF *p)
{
    if (p->resource_marks == NULL)
        return;
    for (int k = 0; k < pdf_res_kinds; k++)
        pdc_free(p->pdc, p->resource_marks[k].list);
    pdc_free(p->pdc, p->resource_marks);
    p->resource_marks = NULL;
}

namespace {

/* a kind of page resource and where a suspended page parks its marks */
struct pdf_page_resource {
    const pdf_resource_kind *kind;
    // A pointer to member, so that suspend and resume can run one loop over the kinds and reach
    // the matching list of a given page with pg->*r.parked.
    pdf_reslist pdf_page::*parked;
};

/* in the order of the resource dictionary */
const pdf_page_resource pdf_page_resources[] = {
    {&pdf_font_resources, &pdf_page::rl_fonts},
    {&pdf_colorspace_resources, &pdf_page::rl_colorspaces},
    {&pdf_pattern_resources, &pdf_page::rl_patterns},
    {&pdf_shading_resources, &pdf_page::rl_shadings},
    {&pdf_xobject_resources, &pdf_page::rl_xobjects},
    {&pdf_extgstate_resources, &pdf_page::rl_extgstates},
};

} /* namespace */

void pdf_write_resource_dict(PDF *p)
{
    // Writing the dictionary uses up the marks, so a second call would yield just the procedure
    // set. The caller opens the object before and closes it after.
    pdc_puts(p->out, "<<");
    /* every resource dictionary refers to the procedure set, ahead of the
     * fonts */
    pdc_printf(p->out, "%s %ld 0 R\n", "/ProcSet", p->procset_id);
    for (const pdf_page_resource &r : pdf_page_resources)
        pdf_write_page_resources(p, r.kind);
    pdc_puts(p->out, ">>\n");
}

/* ---- content sections ---------------------------------------------------------------- */

void pdf_begin_contents_section(PDF *p)
{
    static const char fn[] = "pdf_begin_contents_section";
    pdf_pages *dp = p->doc_pages;

    // Does nothing unless a page is open, the scope is page and no section is running. Begin and
    // resume therefore set curr_pg and the page scope before they call this.
    if (dp == NULL || dp->curr_pg == NULL ||
        PDF_GET_STATE(p) != pdf_state_page || dp->in_csect)
        return;

    pdf_page *pg = dp->curr_pg;
    pdc_output *out = p->out;

    // The table grows before the object is begun, so a failed allocation does not leave a
    // half-written object in the output.
    if (pg->next_content >= pg->contents_ids_capacity)
        pg->contents_ids = (pdc_id *) pdc_grow_table(p->pdc, pg->contents_ids,
            &pg->contents_ids_capacity, pg->next_content + 1,
            PDF_N_CONTENTS_CHUNK, sizeof(pdc_id), fn);

    dp->in_csect = pdc_true;
    pg->contents_ids[pg->next_content] = pdc_begin_obj(out, 0);
    pdc_puts(out, "<<");
    pdf_begin_content_stream_data(p);
    // Counted after the start of the stream has been written. The count decides at page end
    // whether the page refers to one stream or to an array of them.
    pg->next_content++;
}

void pdf_begin_content_stream_data(PDF *p)
{
    pdc_output *out = p->out;

    // The length is not known until the stream has ended, so the dictionary refers to an object
    // that pdf_end_contents_section writes afterwards. p holds one such number, so one stream at a
    // time can be open this way.
    p->length_id = pdc_alloc_id(out);
    pdc_printf(out, "%s %ld 0 R\n", "/Length", p->length_id);
    if (pdc_get_compresslevel(out) != 0)
        pdc_puts(out, "/Filter/FlateDecode\n");
    pdc_puts(out, ">>\n");
    pdc_begin_pdfstream(out);
}

void pdf_end_contents_section(PDF *p)
{
    pdf_pages *dp = p->doc_pages;

    // Makes the call harmless when no section is running, as for a page whose section has been
    // closed already.
    if (dp == NULL || !dp->in_csect)
        return;

    dp->in_csect = pdc_false;
    // An open text object is ended while the stream is still open, so that the closing operator
    // lands in the same section as its beginning.
    pdf_end_text(p);
    pdc_end_pdfstream(p->out);
    pdc_puts(p->out, "endobj\n");
    // The length is an object of its own, so it can be written only after endobj has closed the
    // stream object.
    pdc_put_pdfstreamlength(p->out, p->length_id);
}

/* ---- page labels ------------------------------------------------------------------------ */

void pdf_set_pagelabel(PDF *p, const char *optlist, int pageno)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = p->doc_pages;
    pdc_resopt *resopts;
    char groupname[256];
    int pagenumber = 0;
    int code;

    if (dp == NULL)
        return;

    resopts = pdc_parse_optionlist(pdc, optlist, pdf_pagelabel_options, NULL,
                                   pdc_true);

    pdc_bool have_group = pdc_get_optvalues_str("group", resopts, groupname,
                                                sizeof groupname, NULL) > 0;
    pdc_bool have_pageno =
        pdc_get_optvalues("pagenumber", resopts, &pagenumber, NULL) > 0;

    // pageno selects the form of the call: -1 labels a group and requires the group option, -2
    // labels a page named by the pagenumber option, and other values are the page itself, as used
    // by the label option of a page. Options that contradict the form are refused.
    if (pageno == -1) {
        if (!have_group) {
            pdc_error(pdc, 2150, "group", 0, 0, 0);
            return;
        }
        if (have_pageno) {
            pdc_error(pdc, 2148, "pagenumber", 0, 0, 0);
            return;
        }
    } else if (pageno == -2) {
        if (have_group) {
            pdc_error(pdc, 2148, "group", 0, 0, 0);
            return;
        }
        if (!have_pageno) {
            pdc_error(pdc, 2150, "pagenumber", 0, 0, 0);
            return;
        }
        pageno = pagenumber;
    } else {
        if (have_group) {
            pdc_error(pdc, 2148, "group", 0, 0, 0);
            return;
        }
        if (have_pageno) {
            pdc_error(pdc, 2148, "pagenumber", 0, 0, 0);
            return;
        }
    }

    pdf_labelstyle style = label_none;
    if (pdc_get_optvalues("style", resopts, &code, NULL))
        style = (pdf_labelstyle) code;

    char *prefix = NULL;
    if (pdc_get_optvalues("prefix", resopts, NULL, NULL)) {
        int cp = 0;
        pdc_encoding enc =
            pdf_get_hypertextencoding_opt(p, resopts, &cp, pdc_true);
        char *text = NULL;

        // pdc_save_lastopt hands the string over to this function, so the error exits below have
        // to free it until it is stored in the label.
        if (pdf_get_opt_textlist(p, "prefix", resopts, enc, cp, pdc_true,
                                 NULL, &text, NULL) > 0)
            prefix = (char *) pdc_save_lastopt(resopts, pdc_optkeep_first);
    }

    int start = 1;
    pdc_get_optvalues("start", resopts, &start, NULL);

    dp->have_labels = pdc_true;

    pg_label *label;
    if (have_group) {
        int gi = pdf_find_group(dp, groupname);

        if (gi == -1) {
            pdc_free(pdc, prefix);
            pdc_error(pdc, 2140, groupname, 0, 0, 0);
            return;
        }
        label = &dp->groups[gi].label;
    } else {
        // The page must have been begun already; slots above last_page that are only referenced
        // cannot be labelled.
        if (pageno < 1 || pageno > dp->last_page) {
            pdc_free(pdc, prefix);
            pdc_error(pdc, 2132, pdc_errprintf(pdc, "%d", pageno), 0, 0, 0);
            return;
        }
        label = &dp->pages[pageno].label;
    }

    // Style and start are overwritten even when not given, with label_none and 1. The prefix is
    // different: without the option, an earlier prefix stays.
    label->style = style;
    label->start = start;
    if (prefix != NULL) {
        pdc_free(pdc, label->prefix);
        label->prefix = prefix;
    }
}

/* ---- transparency groups ---------------------------------------------------------------- */

void pdf_set_transgroup(PDF *p, const char *optlist, pdf_transgroup *tgroup)
{
    pdc_resopt *resopts = pdc_parse_optionlist(
        p->pdc, optlist, pdf_transgroup_options, NULL, pdc_true);
    int code;
    pdc_bool flag;

    // Options that are not given leave tgroup as it is, so a list at page end can change one
    // setting and keep the others from page begin.
    if (pdc_get_optvalues("CS", resopts, &code, NULL))
        tgroup->colorspace = code;
    if (pdc_get_optvalues("I", resopts, &flag, NULL))
        tgroup->isolated = flag;
    if (pdc_get_optvalues("K", resopts, &flag, NULL))
        tgroup->knockout = flag;
}

void pdf_write_transgroup(PDF *p, const pdf_transgroup *tgroup)
{
    pdc_output *out = p->out;

    // The colour space has to be one of the codes in pdf_tgroup_cs_pdfkeylist; color_none has no
    // name there. /I and /K are written only when true, because PDF takes a missing entry as
    // false.
    pdc_puts(out, "/Group");
    pdc_puts(out, "<<");
    pdc_puts(out, "/S/Transparency/CS/");
    pdc_printf(out, "%s",
               pdc_get_keyword(tgroup->colorspace, pdf_tgroup_cs_pdfkeylist));
    if (tgroup->isolated)
        pdc_puts(out, "/I true");
    if (tgroup->knockout)
        pdc_puts(out, "/K true");
    pdc_puts(out, ">>\n");
}

/* ---- page options ------------------------------------------------------------------------ */

static void pdf_get_box_option(PDF *p, pdc_resopt *resopts, const char *key,
                               int box)
{
    pdc_scalar v[4];

    // The four values come in the order llx, lly, urx, ury. If the option is missing, the box is
    // left alone and not even created.
    if (pdc_get_optvalues(key, resopts, v, NULL))
        pdf_set_pagebox(p, box, v[0], v[1], v[2], v[3]);
}

static void pdf_get_page_options(PDF *p, pdc_resopt *resopts,
                                 pdc_bool endmode)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = p->doc_pages;
    page_obj *po = &dp->pages[dp->current_page];
    char **strlist = NULL;
    pdc_scalar value;
    int code;

    /* 1: the page's actions, checked at once */
    if (pdc_get_optvalues("action", resopts, NULL, &strlist)) {
        // The pointer is cleared between freeing and copying, so that a failed copy does not leave
        // cleanup with a pointer to freed memory. The string is kept because pdf__end_page_ext
        // parses it again, this time to write the actions.
        pdc_free(pdc, po->action);
        po->action = NULL;
        po->action = pdc_strdup(pdc, strlist[0]);
        pdf_parse_and_write_actionlist(p, event_page, NULL, po->action);
    }

    /* 2: boxes other than the media box */
    pdf_get_box_option(p, resopts, "artbox", pdf_artbox);
    pdf_get_box_option(p, resopts, "bleedbox", pdf_bleedbox);
    pdf_get_box_option(p, resopts, "cropbox", pdf_cropbox);
    pdf_get_box_option(p, resopts, "trimbox", pdf_trimbox);

    /* 3 */
    if (pdc_get_optvalues("taborder", resopts, &code, NULL))
        po->taborder = code;
    if (pdc_get_optvalues("duration", resopts, &value, NULL))
        po->duration = value;
    if (pdc_get_optvalues("userunit", resopts, &value, NULL)) {
        // Negative values are unit keywords. For mm the value is -1000, giving 72 / (1000 *
        // 0.0254) = 2.83 points per millimetre; cm gives 28.35 and m gives 2834.6.
        if (value < 0)
            value = 72.0 / (-value * 0.0254);
        po->userunit = value;
    }

    /* 4: the page's label */
    if (pdc_get_optvalues("label", resopts, NULL, NULL)) {
        char *text = pdf_get_opt_utf8name(p, "label", resopts);

        // The label goes through pdc_try because text belongs to this function: it has to be freed
        // before an error is passed on. The page number is the current page, so the list may
        // contain neither group nor pagenumber.
        if (pdc_try(pdc, [&] {
                pdf_set_pagelabel(p, text, dp->current_page);
            })) {
            pdc_free(pdc, text);
            pdc_rethrow(pdc);
            return;
        }
        pdc_free(pdc, text);
    }

    /* 5 */
    if (pdc_get_optvalues("transparencygroup", resopts, NULL, &strlist))
        pdf_set_transgroup(p, strlist[0], &po->tgroup);

    /* 6: the media box */
    pdc_bool sizegiven = pdc_false;
    // At begin the box already holds the size from the function's arguments. width and height move
    // the upper right corner relative to the lower left one, and mediabox, read last, overrides
    // both.
    pdc_rectangle *mb = pdf_page_box(p, pdf_mediabox);
    if (pdc_get_optvalues("width", resopts, &value, NULL)) {
        mb->urx = mb->llx + value;
        sizegiven = pdc_true;
    }
    if (pdc_get_optvalues("height", resopts, &value, NULL)) {
        mb->ury = mb->lly + value;
        sizegiven = pdc_true;
    }
    pdc_scalar v[4];
    if (pdc_get_optvalues("mediabox", resopts, v, NULL)) {
        pdc_rect_init(mb, v[0], v[1], v[2], v[3]);
        sizegiven = pdc_true;
    }
    pdc_scalar width = mb->urx - mb->llx;
    pdc_scalar height = mb->ury - mb->lly;

    /* 7: top-down pages have a fixed size */
    if (p->ydirection == -1.0) {
        // The origin of a top-down page is computed from the page height at begin, so a new size
        // at the end would misplace what is already drawn and is refused with 2114. For the same
        // reason the size must not be 0 at begin, while other pages may receive theirs at the end.
        if (endmode) {
            if (sizegiven) {
                pdc_error(pdc, 2114, 0, 0, 0, 0);
                return;
            }
        } else {
            if (width == 0 || height == 0) {
                pdc_error(pdc, 2168, 0, 0, 0, 0);
                return;
            }
            if (width < 3 || width > 14400 || height < 3 || height > 14400)
                pdc_warning(pdc, 2110, 0, 0, 0, 0);
        }
    }

    /* 8 */
    if (pdc_get_optvalues("rotate", resopts, &code, NULL)) {
        // The option table limits the value to 0 to 270, so together with this test 0, 90, 180 and
        // 270 remain.
        if (code % 90 != 0) {
            pdc_error(pdc, 2154, pdc_errprintf(pdc, "%d", code), 0, 0, 0);
            return;
        }
        po->rotate = code;
    }

    /* 9 */
    if (pdc_get_optvalues("transition", resopts, &code, NULL)) {
        // Compares enum values: this relies on trans_fly and the other transitions that need PDF
        // 1.5 being numbered after the older ones.
        if (code >= trans_fly && p->compatibility < PDF_1_5) {
            pdc_error(pdc, 2152,
                      pdc_get_keyword(code, pdf_transition_keylist), 0, 0, 0);
            return;
        }
        po->transition = code;
    }
}

static pdc_resopt *pdf_parse_page_optlist(PDF *p, const char *optlist,
                                          const pdc_defopt *defopt,
                                          pdc_bool withversion)
{
    pdc_clientdata cdata;

    // Without client data the parser has no document version to compare with, which is enough for
    // tables that carry no version flags.
    if (!withversion)
        return pdc_parse_optionlist(p->pdc, optlist, defopt, NULL, pdc_true);

    std::memset(&cdata, 0, sizeof cdata);
    pdf_set_clientdata(p, &cdata);
    return pdc_parse_optionlist(p->pdc, optlist, defopt, &cdata, pdc_true);
}

/* ---- page lifecycle ------------------------------------------------------------------------ */

void pdf__begin_page_ext(PDF *p, pdc_scalar width, pdc_scalar height,
                         const char *optlist)
{
    static const char fn[] = "pdf__begin_page_ext";
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = p->doc_pages;
    pdc_resopt *resopts = NULL;
    char groupname[256];
    int gi = -1;
    int pagenumber = 0;

    /* 1 */
    pdc_check_number_limits(pdc, "width", width, 0.0, 1e18);
    pdc_check_number_limits(pdc, "height", height, 0.0, 1e18);

    /* 2: options and position */
    if (optlist != NULL && *optlist) {
        resopts = pdf_parse_page_optlist(p, optlist,
                                         pdf_begin_page_ext_options, pdc_true);

        if (pdc_get_optvalues_str("group", resopts, groupname,
                                  sizeof groupname, NULL)) {
            gi = pdf_get_group(p, groupname);
            if (gi == -1)
                return;
        }
        // pagenumber inserts a page in front of an existing one, so it may not exceed the current
        // page count of the group or document. To append a page, the option is left out.
        if (pdc_get_optvalues("pagenumber", resopts, &pagenumber, NULL)) {
            if (gi != -1) {
                if (pagenumber > dp->groups[gi].n_pages) {
                    pdc_error(pdc, 2134, pdc_errprintf(pdc, "%d", pagenumber),
                              groupname, 0, 0);
                    return;
                }
            } else if (pagenumber > dp->last_page) {
                pdc_error(pdc, 2132, pdc_errprintf(pdc, "%d", pagenumber), 0,
                          0, 0);
                return;
            }
        }
    }
    // Tested outside the option block, so that a missing or empty option list is also refused in a
    // document with page groups.
    if (dp->have_groups && gi == -1) {
        pdc_error(pdc, 2136, 0, 0, 0, 0);
        return;
    }

    /* 3: the slot */
    int slot;
    if (gi != -1) {
        pg_group *g = &dp->groups[gi];

        // Example: a group with start 4 and two pages puts a new page into slot 6, or with
        // pagenumber 1 into slot 4, where the existing pages have to make room.
        slot = pagenumber > 0 ? g->start + pagenumber - 1
                              : g->start + g->n_pages;
        g->n_pages++;
        if (g->n_pages > g->capacity) {
            // The reserved range is full, so one slot is inserted at the new page's place, which
            // moves later pages of the group and the groups behind it. A refusal takes back the
            // count raised above.
            if (!pdf_grow_group(p, gi, slot, 1)) {
                g->n_pages--;
                pdc_error(pdc, 2134,
                          pdc_errprintf(pdc, "%d", g->n_pages + 1),
                          groupname, 0, 0);
                return;
            }
        } else if (slot != g->start + g->n_pages - 1) {
            /* pages and referenced slots above move up by one; when the
             * group's last reserved slot is in use the group grows */
            int end = g->start + g->capacity - 1;
            // Looks from the end of the reserved range for the highest slot with an object number.
            // Start 4, capacity 4 and pages in slots 4 and 5 give end 7 and hi 5, so inserting at
            // 4 moves slots 4 and 5 to 5 and 6 without touching other groups. If slot 7 is itself
            // referenced, nothing can move inside the range and the group grows.
            int hi = end;

            while (hi > slot && dp->pages[hi].id == PDC_BAD_ID)
                hi--;
            if (hi == end) {
                g->n_pages--;
                if (!pdf_grow_group(p, gi, slot, 1)) {
                    pdc_error(pdc, 2134,
                              pdc_errprintf(pdc, "%d", g->n_pages + 1),
                              groupname, 0, 0);
                    return;
                }
                g = &dp->groups[gi];
                g->n_pages++;
            } else {
                std::memmove(&dp->pages[slot + 1], &dp->pages[slot],
                             (size_t) (hi - slot + 1) * sizeof(page_obj));
                pdf_init_page_obj(&dp->pages[slot]);
                // pdf_insert_slots corrects these indices itself; this move stays inside the group
                // and bypasses it, so they are corrected here, within the moved range only.
                if (dp->current_page >= slot && dp->current_page <= hi)
                    dp->current_page++;
                if (dp->last_suspended >= slot && dp->last_suspended <= hi)
                    dp->last_suspended++;
            }
        }
        g = &dp->groups[gi];
        if (dp->last_page < g->start + g->n_pages - 1)
            dp->last_page = g->start + g->n_pages - 1;
    } else {
        if (pagenumber > 0) {
            slot = pagenumber;
            pdf_insert_slots(p, slot, 1);
            /* the insertion moved last_page up */
        } else {
            // The slot exists before last_page is raised, so the counter does not point beyond the
            // array if growing fails. An appended slot may already carry the object number of an
            // earlier reference.
            pdf_ensure_slot(p, dp->last_page + 1);
            slot = ++dp->last_page;
        }
    }
    if (dp->max_page < dp->last_page)
        dp->max_page = dp->last_page;

    /* 4 */
    dp->current_page = slot;
    page_obj *po = &dp->pages[slot];
    // A number handed out to an earlier link or bookmark is kept, which is what makes that
    // reference reach this page.
    if (po->id == PDC_BAD_ID)
        po->id = pdc_alloc_id(p->out);

    /* 5: the open-page record */
    pdf_page *pg = (pdf_page *) pdc_calloc(pdc, sizeof(pdf_page), fn);
    // Stored at once, so that the record is released by pdf_cleanup_pages if a later step fails.
    dp->curr_pg = pg;
    p->curr_ppt = &pg->ppt;
    pdf_init_ppt(p);
    pg->contents_ids = (pdc_id *) pdc_malloc(
        pdc, PDF_N_CONTENTS_CHUNK * sizeof(pdc_id), fn);
    pg->contents_ids_capacity = PDF_N_CONTENTS_CHUNK;
    pg->next_content = 0;
    pg->annots = NULL;
    // The direction in force outside the page is saved before the topdown option can change it;
    // page end and suspend restore it.
    dp->old_ydir = p->ydirection;
    pg->ydir = p->ydirection;
    // The arguments come first, so that width, height or mediabox in the option list override
    // them.
    pdf_set_pagebox(p, pdf_mediabox, 0, 0, width, height);

    /* 6 */
    if (resopts != NULL) {
        pdc_bool topdown;

        if (pdc_get_optvalues("topdown", resopts, &topdown, NULL)) {
            p->ydirection = topdown ? -1.0 : 1.0;
            pg->ydir = p->ydirection;
        }
        pdf_get_page_options(p, resopts, pdc_false);
    }

    /* 7 */
    pdf_init_ppt_states(p);
    pg->next_content = 0;
    pdf_init_reslist(&pg->rl_colorspaces);
    pdf_init_reslist(&pg->rl_extgstates);
    pdf_init_reslist(&pg->rl_fonts);
    pdf_init_reslist(&pg->rl_layers);
    pdf_init_reslist(&pg->rl_patterns);
    pdf_init_reslist(&pg->rl_shadings);
    pdf_init_reslist(&pg->rl_xobjects);

    /* 8 */
    PDF_SET_STATE(p, pdf_state_page);
    // Needs the page scope set just above. The height for the top-down system is read afterwards,
    // when the options have settled the media box.
    pdf_begin_contents_section(p);
    pdf_set_topdownsystem(p, pdf_get_pageheight(p));

    /* 9 */
    pdc_logg_cond(pdc, 1, trc_api, "[Begin page #%d]\n", dp->current_page);
}

void pdf__begin_page(PDF *p, pdc_scalar width, pdc_scalar height)
{
    // This form cannot name a group, so it is refused in a document with page groups.
    if (p->doc_pages != NULL && p->doc_pages->have_groups) {
        pdc_error(p->pdc, 2138, 0, 0, 0, 0);
        return;
    }
    pdf__begin_page_ext(p, width, height, NULL);
}

void pdf__end_page_ext(PDF *p, const char *optlist)
{
    static const char fn[] = "pdf__end_page_ext";
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    pdf_pages *dp = p->doc_pages;
    pdf_page *pg = dp->curr_pg;
    page_obj *po = &dp->pages[dp->current_page];

    /* 1: options, checked against the document's PDF version as at begin */
    if (optlist != NULL && *optlist) {
        pdc_resopt *resopts = pdf_parse_page_optlist(
            p, optlist, pdf_end_page_ext_options, pdc_true);

        pdf_get_page_options(p, resopts, pdc_true);
    }

    /* 2: the page's size and boxes */
    const pdc_rectangle *mb = pdf_get_pagebox(p, pdf_mediabox);
    pdc_scalar width = mb->urx - mb->llx;
    pdc_scalar height = mb->ury - mb->lly;

    // The last point at which a size can have been given, so here 0 is an error for pages of
    // either direction.
    if (width == 0 || height == 0) {
        pdc_error(pdc, 2170, 0, 0, 0, 0);
        return;
    }
    if (width < 3 || width > 14400 || height < 3 || height > 14400)
        pdc_warning(pdc, 2110, 0, 0, 0, 0);
    pdf_check_page_boxes(p, po);

    /* 3 */
    if (p->curr_ppt->sl > 0) {
        pdc_error(pdc, 2200, 0, 0, 0, 0);
        return;
    }

    /* 4 */
    pdf_end_contents_section(p);

    /* 5 */
    if (po->duration == -1.0)
        po->duration = dp->duration;
    if (po->transition == -1)
        po->transition = dp->transition;

    /* 6: contents */
    if (pg->next_content == 1) {
        po->contents_id = pg->contents_ids[0];
    } else if (pg->next_content > 1) {
        po->contents_id = pdc_begin_obj(out, 0);
        pdc_puts(out, "[");
        for (int i = 0; i < pg->next_content; i++)
            pdc_printf(out, " %ld 0 R", pg->contents_ids[i]);
        pdc_puts(out, "]\n");
        pdc_puts(out, "endobj\n");
    }

    /* 7: page actions */
    if (po->action != NULL) {
        if (po->act_idlist == NULL) {
            po->act_idlist = (pdc_id *) pdc_malloc(
                pdc, PDF_PAGE_NEVENTS * sizeof(pdc_id), fn);
        }
        // Marked as absent beforehand, so that events for which no action is given are not taken
        // for object numbers.
        for (int i = 0; i < PDF_PAGE_NEVENTS; i++)
            po->act_idlist[i] = PDC_BAD_ID;
        pdf_parse_and_write_actionlist(p, event_page, po->act_idlist,
                                       po->action);
    }

    /* 8 */
    po->annots_id = pdf_write_annots_root(p, pg->annots, NULL);

    /* 9: the resource dictionary */
    po->res_id = pdc_begin_obj(out, 0);
    pdf_write_resource_dict(p);
    pdc_puts(out, "endobj\n");

    /* 10 */
    if (pg->annots != NULL)
        pdf_write_page_annots(p, pg->annots);

    /* 11 */
    p->ydirection = dp->old_ydir;
    // The drawing state and curr_pg are switched away before the record is deleted, so that
    // nothing refers to it. The slot keeps the object numbers, boxes and settings.
    p->curr_ppt = &dp->default_ppt;
    pdf_init_ppt_states(p);
    PDF_SET_STATE(p, pdf_state_document);
    dp->curr_pg = NULL;
    pdf_delete_page(p, pg);

    /* 12 */
    if (p->flush != pdc_flush_none)
        pdc_flush_stream(out);

    /* 13 */
    pdc_logg_cond(pdc, 1, trc_api, "[End page #%d]\n", dp->current_page);
}

void pdf_pg_suspend(PDF *p)
{
    pdf_pages *dp = p->doc_pages;

    // Without an open page there is nothing to park. -1 is remembered, so that the matching
    // pdf_pg_resume(p, -1) returns to document scope instead of reopening some page.
    if (PDF_GET_STATE(p) != pdf_state_page || dp->curr_pg == NULL) {
        dp->last_suspended = -1;
    } else {
        pdf_page *pg = dp->curr_pg;

        pdf_end_contents_section(p);
        p->ydirection = dp->old_ydir;

        // The marks move into the page record, so that resources used while the page is suspended
        // do not end up in its dictionary, nor its own in theirs.
        for (const pdf_page_resource &r : pdf_page_resources)
            pdf_get_page_resources(p, r.kind, &(pg->*r.parked));

        // From here on the slot owns the record, and curr_pg is cleared, so it has one owner at a
        // time. The scope is not changed here; pdf__suspend_page sets it.
        dp->pages[dp->current_page].pg = pg;
        dp->curr_pg = NULL;
        dp->last_suspended = dp->current_page;
        p->curr_ppt = &dp->default_ppt;
    }
    pdf_init_ppt_states(p);
}

void pdf_pg_resume(PDF *p, int pageno)
{
    pdf_pages *dp = p->doc_pages;

    pdf_reset_ppt(p->curr_ppt);

    // -1 means the page suspended last, and the note is used up, so a second resume of this kind
    // finds none.
    if (pageno == -1) {
        pageno = dp->last_suspended;
        dp->last_suspended = -1;
    }
    if (pageno < 1 || pageno >= dp->pages_capacity ||
        dp->pages[pageno].pg == NULL) {
        PDF_SET_STATE(p, pdf_state_document);
        return;
    }

    pdf_page *pg = dp->pages[pageno].pg;

    // Ownership goes back from the slot to curr_pg. Leaving the pointer in place would free the
    // record twice at cleanup.
    dp->pages[pageno].pg = NULL;
    dp->curr_pg = pg;
    dp->current_page = pageno;
    p->curr_ppt = &pg->ppt;
    PDF_SET_STATE(p, pdf_state_page);
    dp->old_ydir = p->ydirection;
    p->ydirection = pg->ydir;
    // Opens a new stream for the page. Scope and curr_pg have to be set before, or the call does
    // nothing.
    pdf_begin_contents_section(p);

    /* the marks go back to their owners */
    for (const pdf_page_resource &r : pdf_page_resources) {
        pdf_reslist &rl = pg->*r.parked;

        for (int i = 0; i < rl.length; i++)
            pdf_mark_page_resource(p, r.kind, rl.list[i]);
        // Emptied but not freed, so that the next suspend collects afresh into the same memory.
        rl.length = 0;
    }
}

void pdf__suspend_page(PDF *p, const char *optlist)
{
    // The table has no options of its own, so parsing serves to check what the caller passed.
    if (optlist != NULL && *optlist)
        pdc_parse_optionlist(p->pdc, optlist, pdf_suspend_page_options, NULL,
                             pdc_true);

    pdf_pg_suspend(p);
    PDF_SET_STATE(p, pdf_state_document);
    pdc_logg_cond(p->pdc, 1, trc_api, "[Suspend page #%d]\n",
                  p->doc_pages->current_page);
}

void pdf__resume_page(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_pages *dp = p->doc_pages;
    char groupname[256];
    int gi = -1;
    int pageno = 0;
    int phys;

    groupname[0] = 0;
    if (optlist != NULL && *optlist) {
        pdc_resopt *resopts = pdf_parse_page_optlist(
            p, optlist, pdf_resume_page_options, pdc_false);

        if (pdc_get_optvalues_str("group", resopts, groupname,
                                  sizeof groupname, NULL)) {
            gi = pdf_get_group(p, groupname);
            if (gi == -1)
                return;
        }
        if (dp->have_groups && gi == -1) {
            pdc_error(pdc, 2136, 0, 0, 0, 0);
            return;
        }
        if (pdc_get_optvalues("pagenumber", resopts, &pageno, NULL)) {
            if (gi != -1) {
                if (pageno > dp->groups[gi].n_pages) {
                    pdc_error(pdc, 2134, pdc_errprintf(pdc, "%d", pageno),
                              groupname, 0, 0);
                    return;
                }
            } else if (pageno > dp->last_page) {
                pdc_error(pdc, 2132, pdc_errprintf(pdc, "%d", pageno), 0, 0,
                          0);
                return;
            }
        }
    }

    if (gi != -1) {
        // Without a number, the last page of the group is taken, or else the last page of the
        // document. With start 4 and three pages this is page 3, slot 6.
        if (pageno == 0)
            pageno = dp->groups[gi].n_pages;
        phys = dp->groups[gi].start + pageno - 1;
    } else {
        if (pageno == 0)
            pageno = dp->last_page;
        phys = pageno;
    }

    // The page must be suspended, which is seen from the record in its slot. The test for pageno
    // below 1 covers an empty group: its page 0 would be the slot before the group, which belongs
    // to another one.
    if (phys < 1 || phys >= dp->pages_capacity ||
        dp->pages[phys].pg == NULL ||
        (gi != -1 && pageno < 1)) {
        if (gi != -1)
            pdc_error(pdc, 2128, pdc_errprintf(pdc, "%d", pageno), groupname,
                      0, 0);
        else
            pdc_error(pdc, 2126, pdc_errprintf(pdc, "%d", pageno), 0, 0, 0);
        return;
    }

    pdf_pg_resume(p, phys);
    pdc_logg_cond(pdc, 1, trc_api, "[Resume page #%d]\n", phys);
}

/* ---- document defaults of transition and duration ------------------------------------ */

void pdf_set_duration(PDF *p, double t)
{
    // The default is kept in the page record of the document and applies to pages that end without
    // a duration of their own.
    if (p->doc_pages == NULL) {
        /* no document to keep it for */
        pdc_error(p->pdc, 2100, pdf_current_scope(p), 0, 0, 0);
        return;
    }
    p->doc_pages->duration = t;
}

void pdf_set_transition(PDF *p, const char *transition)
{
    int code = trans_none;

    // NULL or an empty string resets the default to none. The keyword and its PDF version are
    // checked before the document is, so a wrong word is reported as such even outside a document.
    if (transition != NULL && *transition) {
        code = pdc_get_keycode_ci(transition, pdf_transition_keylist);
        if (code == pdc_code_notfound) {
            pdc_error(p->pdc, 1206, transition, "transition", 0, 0);
            return;
        }
        if (code >= trans_fly && p->compatibility < PDF_1_5) {
            pdc_error(p->pdc, 2152,
                      pdc_get_keyword(code, pdf_transition_keylist), 0, 0, 0);
            return;
        }
    }
    if (p->doc_pages == NULL) {
        /* no document to keep it for */
        pdc_error(p->pdc, 2100, pdf_current_scope(p), 0, 0, 0);
        return;
    }
    p->doc_pages->transition = code;
}
