/* Fit options and matchboxes.
 *
 * Fit options describe how a text line, an image or a template is placed:
 * box, fit method, relative position, rotation, orientation and an optional
 * matchbox.  A matchbox is a named rectangle that a fitting call records
 * on the current drawing state; it can also fill, stroke and (for images)
 * clip.  PDF_info_matchbox queries the recorded ones. */
#include "p_mbox.h"

#include <cmath>
#include <cstring>

#include "p_color.h"
#include "p_extgstate.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "p_util.h"

/* ---- keyword tables ------------------------------------------------------ */

const pdc_keyconn pdf_position_keylist[] = {
    {"left", PDF_POS_LEFT},
    {"bottom", PDF_POS_BOTTOM},
    {"center", PDF_POS_CENTER},
    {"right", PDF_POS_RIGHT},
    {"top", PDF_POS_TOP},
    {NULL, 0}
};

const pdc_keyconn pdf_fitmethod_keylist[] = {
    {"nofit", pdc_nofit},
    {"clip", pdc_clip},
    {"auto", pdc_tauto},
    {"slice", pdc_slice},
    {"meet", pdc_meet},
    {"entire", pdc_entire},
    {NULL, 0}
};

const pdc_keyconn pdf_orientate_keylist[] = {
    {"north", 0},
    {"west", 90},
    {"south", 180},
    {"east", 270},
    {NULL, 0}
};

const pdc_keyconn pdf_charname_keylist[] = {
    {"none", 0},
    {NULL, 0}
};

const pdc_keyconn pdf_stampdir_keylist[] = {
    {NULL, 0}
};

const pdc_keyconn pdf_boxheight_keylist[] = {
    {"none", PDF_BOXHEIGHT_NONE},
    {"baseline", PDF_BOXHEIGHT_NONE},
    {"textrise", PDF_BOXHEIGHT_TEXTRISE},
    {"xheight", PDF_BOXHEIGHT_XHEIGHT},
    {"descender", PDF_BOXHEIGHT_DESCENDER},
    {"capheight", PDF_BOXHEIGHT_CAPHEIGHT},
    {"ascender", PDF_BOXHEIGHT_ASCENDER},
    {"fontsize", PDF_BOXHEIGHT_FONTSIZE},
    {"leading", PDF_BOXHEIGHT_LEADING},
    {NULL, 0}
};

// Maps to -1 so that pdf_get_usematchbox can tell "all" from other words; a match there leaves the
// range at its full extent.
const pdc_keyconn pdf_mbox_keylist[] = {
    {"all", -1},
    {NULL, 0}
};

/* the keywords of PDF_info_matchbox */
typedef enum {
    // The numbering carries meaning in pdf__info_matchbox. Values above mbox_info_name need the
    // corners, and x and y values alternate so that half the distance from x1 or y1 is the corner
    // index. New keywords must not break either pattern.
    mbox_info_count = 0,
    mbox_info_exists = 1,
    mbox_info_name = 2,
    mbox_info_width = 3,
    mbox_info_height = 4,
    mbox_info_x1 = 5,
    mbox_info_y1 = 6,
    mbox_info_x2 = 7,
    mbox_info_y2 = 8,
    mbox_info_x3 = 9,
    mbox_info_y3 = 10,
    mbox_info_x4 = 11,
    mbox_info_y4 = 12
} pdf_mbox_info;

static const pdc_keyconn pdf_mbox_info_keylist[] = {
    {"count", mbox_info_count},
    {"exists", mbox_info_exists},
    {"name", mbox_info_name},
    {"width", mbox_info_width},
    {"height", mbox_info_height},
    {"x1", mbox_info_x1},
    {"y1", mbox_info_y1},
    {"x2", mbox_info_x2},
    {"y2", mbox_info_y2},
    {"x3", mbox_info_x3},
    {"y3", mbox_info_y3},
    {"x4", mbox_info_x4},
    {"y4", mbox_info_y4},
    {NULL, 0}
};

/* ---- fit options ----------------------------------------------------------- */

void pdf_init_fit_options(PDF *p, pdc_bool fortflow, pdf_fit_options *fit)
{
    (void) p;
    (void) fortflow;

    // Every field gets a value here because pdf_get_fit_options writes only the options that are
    // present. An option that is absent keeps the default below and leaves its mask bit clear.
    fit->boxsize[0] = 0;
    fit->boxsize[1] = 0;
    fit->fitmethod = pdc_nofit;
    // Clearing the flags means a caller that wants text line options has to set PDF_FIT_TEXTLINE
    // after this call and before pdf_get_fit_options.
    fit->flags = 0;
    fit->margin[0] = 0;
    fit->margin[1] = 0;
    fit->mask = 0;
    fit->pcmask = 0;
    fit->shrinklimit = 0.75;
    fit->position[0] = 0;
    fit->position[1] = 0;
    fit->orientate = 0;
    fit->refpoint[0] = 0;
    fit->refpoint[1] = 0;
    fit->rotate = 0;
    fit->showborder = pdc_false;
    // NULL is required before pdf_cleanup_fit_options may run, since that function frees whatever
    // this pointer holds.
    fit->matchbox = NULL;
    fit->alignchar = 0;
}

// Reads each option into its field and sets the matching mask bit, so later code can tell an
// explicit value from a default. fit must already be initialised, because flags, mask and the
// untouched fields are used as they stand.
void pdf_get_fit_options(PDF *p, pdc_bool fortflow, pdf_fit_options *fit,
                         pdc_resopt *resopts)
{
    char **strlist = NULL;
    int inum = 0;
    int n;

    (void) fortflow;

    if (pdc_get_optvalues("fitmethod", resopts, &inum, NULL)) {
        fit->fitmethod = (pdc_fitmethod) inum;
        fit->mask |= fit_fitmethod;
    }

    if (pdc_get_optvalues("rotate", resopts, &fit->rotate, NULL))
        fit->mask |= fit_rotate;

    if (pdc_get_optvalues("orientate", resopts, &fit->orientate, NULL))
        fit->mask |= fit_orientate;

    // No mask bit is set for this option, so an explicit false cannot be told from the default.
    pdc_get_optvalues("showborder", resopts, &fit->showborder, NULL);

    // margin and alignchar are looked up for text lines only; for other elements their fields keep
    // the initial values.
    if (fit->flags & PDF_FIT_TEXTLINE) {
        n = pdc_get_optvalues("margin", resopts, fit->margin, NULL);
        if (n) {
            // A single value applies to both directions: a margin of 4 becomes 4, 4, while 4 and 6
            // stay as given.
            if (n == 1)
                fit->margin[1] = fit->margin[0];
            fit->mask |= fit_margin;
        }

        if (pdc_get_optvalues("alignchar", resopts, &inum, NULL)) {
            fit->alignchar = (pdc_ushort) inum;
            fit->mask |= fit_alignchar;
        }
    }

    if (pdc_get_optvalues("boxsize", resopts, fit->boxsize, NULL))
        fit->mask |= fit_boxsize;

    if (pdc_get_optvalues("shrinklimit", resopts, &fit->shrinklimit, NULL))
        fit->mask |= fit_shrinklimit;

    n = pdc_get_optvalues("position", resopts, fit->position, NULL);
    // The count is passed on because one value and two values are spread differently over the
    // horizontal and vertical slots.
    if (n) {
        pdf_set_position_values(p, fit->position, n);
        fit->mask |= fit_position;
    }

    if (pdc_get_optvalues("matchbox", resopts, NULL, &strlist)) {
        // fit now owns the parsed matchbox, and pdf_cleanup_fit_options has to be called to free
        // it.
        fit->matchbox = pdf_parse_mbox_optlist(p, strlist[0]);
        fit->mask |= fit_matchbox;
    }
}

void pdf_cleanup_fit_options(PDF *p, pdf_fit_options *fit)
{
    // An absent matchbox is fine, as pdf_delete_mbox ignores NULL. Resetting the pointer
    // afterwards makes a second cleanup harmless.
    pdf_delete_mbox(p, fit->matchbox);
    fit->matchbox = NULL;
}

// Turns one or two position entries into a horizontal value in values[0] and a vertical one in
// values[1]. Both slots are written even when count is 1, so the array must have room for two.
void pdf_set_position_values(PDF *p, pdc_scalar *values, int count)
{
    // Results are collected apart from the input because a keyword can land in the other slot;
    // writing straight to values could overwrite an entry not yet read.
    pdc_scalar pos[2] = {0, 0};

    (void) p;

    for (int i = 0; i < count && i < 2; i++) {
        int ipos = (int) values[i];

        // Keywords name their own axis, so their order does not matter: "top" followed by "right"
        // fills the vertical slot first and then the horizontal one, the same result as "right"
        // followed by "top". Numbers and "center" go to the slot of their place in the list.
        if (ipos == PDF_POS_LEFT || ipos == PDF_POS_RIGHT)
            pos[0] = ipos - PDF_POS_LEFT;
        else if (ipos == PDF_POS_BOTTOM || ipos == PDF_POS_TOP)
            pos[1] = ipos - PDF_POS_BOTTOM;
        else
            pos[i] = values[i];
    }

    // One plain number counts for both axes, so 30 becomes 30, 30.
    if (count == 1)
        pos[1] = pos[0];

    values[0] = pos[0];
    values[1] = pos[1];
}

pdc_bool pdf_is_horiz_orientated(const pdf_fit_options *fit)
{
    // Orientation is held in degrees as in pdf_orientate_keylist, so north (0) and south (180) are
    // horizontal, west (90) and east (270) are not.
    return fit->orientate == 0 || fit->orientate == 180;
}

/* ---- matchbox records ---------------------------------------------------- */

const pdc_defopt pdf_create_mbox_options[] = {
    {"name", pdc_stringlist, 0, 1, 1, 0.0, PDF_FIT_ANYLEN, NULL},
    {"boxheight", pdc_scalarlist, 0, 2, 2, 0.0, PDC_FLOAT_MAX,
     pdf_boxheight_keylist},
    {"clipping", pdc_scalarlist, pdc_optflag_percent, 4, 4, -PDC_FLOAT_MAX,
     PDC_FLOAT_MAX, NULL},
    {"innerbox", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"openrect", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"fillcolor", pdc_stringlist, 0, 1, 5, 0.0, PDF_MAX_COLORNAME - 1.0,
     NULL},
    {"strokecolor", pdc_stringlist, 0, 1, 5, 0.0, PDF_MAX_COLORNAME - 1.0,
     NULL},
    {"borderwidth", pdc_scalarlist, 0, 1, 1, 0.0, PDC_FLOAT_MAX, NULL},
    {"dasharray", pdc_scalarlist, 0, 0, 8, PDC_FLOAT_PREC, PDC_FLOAT_MAX,
     NULL},
    {"dashphase", pdc_scalarlist, 0, 1, 1, 0.0, PDC_FLOAT_MAX, NULL},
    {"linecap", pdc_integerlist, 0, 1, 1, 0.0, 2.0, pdf_linecap_keylist},
    {"linejoin", pdc_integerlist, 0, 1, 1, 0.0, 2.0, pdf_linejoin_keylist},
    {"drawleft", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"drawbottom", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"drawright", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"drawtop", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"margin", pdc_scalarlist, pdc_optflag_percent, 1, 1, -PDC_FLOAT_MAX,
     PDC_FLOAT_MAX, NULL},
    {"offsetleft", pdc_scalarlist, pdc_optflag_percent, 1, 1, -PDC_FLOAT_MAX,
     PDC_FLOAT_MAX, NULL},
    {"offsetbottom", pdc_scalarlist, pdc_optflag_percent, 1, 1,
     -PDC_FLOAT_MAX, PDC_FLOAT_MAX, NULL},
    {"offsetright", pdc_scalarlist, pdc_optflag_percent, 1, 1,
     -PDC_FLOAT_MAX, PDC_FLOAT_MAX, NULL},
    {"offsettop", pdc_scalarlist, pdc_optflag_percent, 1, 1, -PDC_FLOAT_MAX,
     PDC_FLOAT_MAX, NULL},
    PDC_OPT_TERMINATE
};

// Element description for the vector of recorded matchboxes. It has pdf_reclaim_mbox as the
// initialiser and pdf_release_mbox as the release function, which needs the PDF pointer given to
// pdc_vtr_new as context.
const pdc_ced pdf_mbox_ced = {
    sizeof(pdf_mbox), pdf_reclaim_mbox, pdf_release_mbox, NULL
};

const pdc_vtr_parms pdf_mbox_parms = {0, 10, 10};

static void pdf_init_coloropt_none(pdf_coloropt *c)
{
    c->name[0] = 0;
    c->type = color_none;
    for (double &v : c->value)
        v = 0;
}

// Puts raw memory into a valid default state. It overwrites name without freeing it, so it must
// not be run on a matchbox that already owns a name. Both the vector elements and
// pdf_parse_mbox_optlist rely on it.
void pdf_reclaim_mbox(void *item)
{
    pdf_mbox *mbox = (pdf_mbox *) item;

    mbox->name = NULL;
    pdc_rect_init(&mbox->rect, 0, 0, 0, 0);
    pdc_identity_matrix(&mbox->ctm);
    // The same pair that pdf_get_mbox_boxheight reports when there is no matchbox; keep the two in
    // step.
    mbox->boxheight[0] = PDF_BOXHEIGHT_CAPHEIGHT;
    mbox->boxheight[1] = PDF_BOXHEIGHT_NONE;
    // Together with the percent flags below, 0, 0, 1, 1 spans the full width and height of the
    // element. pdf_get_mbox_clipping then reports that nothing is clipped.
    mbox->clipping[0] = 0;
    mbox->clipping[1] = 0;
    mbox->clipping[2] = 1;
    mbox->clipping[3] = 1;
    for (pdc_bool &pc : mbox->percentclipping)
        pc = pdc_true;
    mbox->innerbox = pdc_false;
    mbox->openrect = pdc_false;
    pdf_init_coloropt_none(&mbox->fillcolor);
    pdf_init_coloropt_none(&mbox->strokecolor);
    // A zero width suppresses the border in pdf_draw_mbox_rectangle and pdf_get_mbox_drawborder,
    // whatever the stroke colour is.
    mbox->borderwidth = 0;
    mbox->linecap = 0;
    mbox->linejoin = 0;
    for (pdc_scalar &d : mbox->dasharray)
        d = 0;
    mbox->dashlength = 0;
    mbox->dashphase = 0;
    // All sides are enabled by default, so the draw options serve to switch single sides off.
    mbox->drawleft = pdc_true;
    mbox->drawbottom = pdc_true;
    mbox->drawright = pdc_true;
    mbox->drawtop = pdc_true;
    mbox->offsetleft = 0;
    mbox->percentleft = pdc_false;
    mbox->offsetbottom = 0;
    mbox->percentbottom = pdc_false;
    mbox->offsetright = 0;
    mbox->percentright = pdc_false;
    mbox->offsettop = 0;
    mbox->percenttop = pdc_false;
}

/* the vector's context is the library context */
void pdf_release_mbox(void *context, void *item)
{
    PDF *p = (PDF *) context;
    pdf_mbox *mbox = (pdf_mbox *) item;

    // The name is the one separately allocated part of a matchbox; the struct itself belongs to
    // the caller or to the vector. Clearing the pointer keeps a later release from freeing the
    // same string again.
    pdc_free(p->pdc, mbox->name);
    mbox->name = NULL;
}

// Frees the name and the struct, so it is meant for matchboxes allocated by
// pdf_parse_mbox_optlist. Elements returned by pdf_get_mbox live inside the vector and must not be
// passed here.
void pdf_delete_mbox(PDF *p, pdf_mbox *mbox)
{
    if (mbox != NULL) {
        pdf_release_mbox(p, mbox);
        pdc_free(p->pdc, mbox);
    }
}

namespace {

/* frees a matchbox that has not been handed over yet */
struct mbox_holder {
    PDF *p;
    pdf_mbox *mbox;
    // Runs on every way out of the scope, including an exception, and does nothing harmful after
    // release() because mbox is then NULL.
    ~mbox_holder() { pdf_delete_mbox(p, mbox); }
    // Passes ownership to the caller; clearing the member stops the destructor from freeing the
    // result.
    pdf_mbox *release()
    {
        pdf_mbox *m = mbox;
        mbox = NULL;
        return m;
    }
};

/* one offset option with its percent flag */
void get_offset(pdc_resopt *resopts, const char *name, pdc_scalar *offset,
                pdc_bool *percent)
{
    // The percent flag must be fetched directly after the value, as it refers to the option read
    // last. If the option is missing, both outputs keep what they had, which lets a margin set
    // earlier survive.
    if (pdc_get_optvalues(name, resopts, offset, NULL))
        *percent = pdc_is_lastopt_percent(resopts, 0);
}

} // namespace

// Builds a heap-allocated matchbox from an option list and returns it to the caller, who frees it
// with pdf_delete_mbox. Options that are absent keep the defaults of pdf_reclaim_mbox, apart from
// the stroke colour, which is initialised separately. No rectangle is known yet;
// pdf_set_mbox_rectangle supplies it later.
pdf_mbox *pdf_parse_mbox_optlist(PDF *p, const char *optlist)
{
    static const char fn[] = "pdf_parse_mbox_optlist";
    pdc_resopt *resopts = pdc_parse_optionlist(p->pdc, optlist,
                                               pdf_create_mbox_options,
                                               NULL, pdc_true);
    char **strlist = NULL;
    pdc_scalar margin;
    int ns;

    mbox_holder h = {p, (pdf_mbox *) pdc_malloc(p->pdc, sizeof(pdf_mbox), fn)};
    pdf_mbox *mbox = h.mbox;
    // Must come before anything that can leave the function, since the holder's destructor reads
    // the name pointer, which is undefined in fresh memory.
    pdf_reclaim_mbox(mbox);

    // The string is taken over from the option parser rather than copied here, and
    // pdf_release_mbox frees it along with the matchbox.
    if (pdc_get_optvalues("name", resopts, NULL, NULL))
        mbox->name = (char *) pdc_save_lastopt(resopts, pdc_optkeep_first);

    pdc_get_optvalues("boxheight", resopts, mbox->boxheight, NULL);

    // Each of the four values has its own percent flag, so absolute and relative edges can be
    // mixed. The flags are replaced only if the option is present; otherwise the defaults remain
    // relative.
    if (pdc_get_optvalues("clipping", resopts, mbox->clipping, NULL)) {
        for (int i = 0; i < 4; i++)
            mbox->percentclipping[i] = pdc_is_lastopt_percent(resopts, i);
    }

    pdc_get_optvalues("innerbox", resopts, &mbox->innerbox, NULL);
    pdc_get_optvalues("openrect", resopts, &mbox->openrect, NULL);

    // Without this option the fill colour stays color_none, and that is what keeps
    // pdf_draw_mbox_rectangle from filling.
    ns = pdc_get_optvalues("fillcolor", resopts, NULL, &strlist);
    if (ns)
        pdf_parse_coloropt(p, "fillcolor", strlist, ns, (int) color_max,
                           &mbox->fillcolor);

    // Replaces the color_none set by pdf_reclaim_mbox, so the stroke colour does not start out
    // like the fill colour. Whether a border appears by default is therefore decided by
    // borderwidth.
    pdf_init_coloropt(p, &mbox->strokecolor);
    ns = pdc_get_optvalues("strokecolor", resopts, NULL, &strlist);
    if (ns)
        pdf_parse_coloropt(p, "strokecolor", strlist, ns, (int) color_max,
                           &mbox->strokecolor);

    pdc_get_optvalues("borderwidth", resopts, &mbox->borderwidth, NULL);
    // The number of entries read is kept as the length; zero stands for an absent or empty array.
    mbox->dashlength =
        pdc_get_optvalues("dasharray", resopts, mbox->dasharray, NULL);
    pdc_get_optvalues("dashphase", resopts, &mbox->dashphase, NULL);
    pdc_get_optvalues("linecap", resopts, &mbox->linecap, NULL);
    pdc_get_optvalues("linejoin", resopts, &mbox->linejoin, NULL);
    pdc_get_optvalues("drawleft", resopts, &mbox->drawleft, NULL);
    pdc_get_optvalues("drawbottom", resopts, &mbox->drawbottom, NULL);
    pdc_get_optvalues("drawright", resopts, &mbox->drawright, NULL);
    pdc_get_optvalues("drawtop", resopts, &mbox->drawtop, NULL);

    /* a margin shrinks the rectangle on every side */
    if (pdc_get_optvalues("margin", resopts, &margin, NULL)) {
        pdc_bool percent = pdc_is_lastopt_percent(resopts, 0);

        // The sign flips for right and top because offsets are added to the coordinates. With a
        // margin of 5, a rectangle from x = 0 to x = 100 becomes 5 to 95.
        mbox->offsetleft = margin;
        mbox->percentleft = percent;
        mbox->offsetbottom = margin;
        mbox->percentbottom = percent;
        mbox->offsetright = -margin;
        mbox->percentright = percent;
        mbox->offsettop = -margin;
        mbox->percenttop = percent;
    }

    // Read after the margin so that a single offset overrides it for its own side. A margin of 5
    // with an offsetright of 0 moves the left edge by 5 and leaves the right edge where it was.
    get_offset(resopts, "offsetleft", &mbox->offsetleft, &mbox->percentleft);
    get_offset(resopts, "offsetbottom", &mbox->offsetbottom,
               &mbox->percentbottom);
    get_offset(resopts, "offsetright", &mbox->offsetright,
               &mbox->percentright);
    get_offset(resopts, "offsettop", &mbox->offsettop, &mbox->percenttop);

    return h.release();
}

/* ---- the matchboxes of a drawing state ------------------------------------ */

static pdc_matrix *pdf_curr_ctm(PDF *p)
{
    // Returns a pointer into the state stack at the current save level, so it should be used at
    // once and not kept across a save or restore. A current page state must exist.
    pdf_ppt *ppt = p->curr_ppt;

    return &ppt->gstate[ppt->sl].ctm;
}

void pdf_add_page_mbox(PDF *p, pdf_mbox *mbox)
{
    pdf_ppt *ppt = p->curr_ppt;

    // Set on the caller's matchbox even if it has no name and is not recorded.
    // pdf_get_mbox_rectangle later needs this matrix to interpret rect, so rect should be set in
    // the same coordinate system before this call.
    mbox->ctm = *pdf_curr_ctm(p);

    // Unnamed matchboxes can still be drawn, but they are not recorded and so do not show up in
    // counts or queries.
    if (mbox->name == NULL || *mbox->name == 0)
        return;

    // The vector is created on first use, so a NULL mboxes simply means that nothing has been
    // recorded.
    if (ppt->mboxes == NULL)
        ppt->mboxes = pdc_vtr_new(p->pdc, &pdf_mbox_ced, p, &pdf_mbox_parms);

    /* the element owns a copy of the name; until the copy is made it holds
     * none, so a failing copy leaves nothing to free twice */
    pdf_mbox *elem = (pdf_mbox *) pdc__vtr_push(ppt->mboxes);
    *elem = *mbox;
    // The struct assignment also copied the caller's name pointer, which must not stay in the
    // element.
    elem->name = NULL;
    elem->name = pdc_strdup(p->pdc, mbox->name);
}

// Works in two modes. With count given, it stores the number of matches there and returns NULL;
// without it, it returns the match with the given 1-based number, or NULL if there are fewer. For
// recorded names a, b, a, asking for "a" number 2 yields the third element. A NULL name matches
// every matchbox.
pdf_mbox *pdf_get_mbox(PDF *p, pdc_vtr *mboxes, const char *name,
                       int number, int *count)
{
    int n = 0;

    // Without an explicit vector the current drawing state is searched; if there is none, the
    // result is a count of zero or NULL.
    if (mboxes == NULL && p->curr_ppt != NULL)
        mboxes = p->curr_ppt->mboxes;

    if (mboxes != NULL) {
        int size = pdc_vtr_size(mboxes);

        for (int i = 0; i < size; i++) {
            pdf_mbox *mbox = (pdf_mbox *) pdc__vtr_at(mboxes, i);

            if (name == NULL || pdc_strcmp(mbox->name, name) == 0) {
                n++;
                // The pointer refers to the element in the vector, not to a copy, so the vector
                // keeps ownership.
                if (count == NULL && n == number)
                    return mbox;
            }
        }
    }

    if (count != NULL)
        *count = n;
    return NULL;
}

void pdf_get_mbox_boxheight(PDF *p, pdf_mbox *mbox, pdc_scalar *boxheight)
{
    (void) p;

    if (mbox == NULL) {
        boxheight[0] = PDF_BOXHEIGHT_CAPHEIGHT;
        boxheight[1] = PDF_BOXHEIGHT_NONE;
    } else {
        boxheight[0] = mbox->boxheight[0];
        boxheight[1] = mbox->boxheight[1];
    }
}

// Computes the clip box relative to an element of the given size and returns whether it differs
// from the full element. For 200 by 100 with relative values 0.1, 0, 0.9, 1 the box is 20, 0 to
// 180, 100 and the result is true.
pdc_bool pdf_get_mbox_clipping(PDF *p, pdf_mbox *mbox, pdc_scalar width,
                               pdc_scalar height, pdc_box *clipbox)
{
    (void) p;

    // No matchbox means no clipping, but the box is still filled in so that callers can use it
    // without a separate check.
    if (mbox == NULL) {
        clipbox->ll.x = 0;
        clipbox->ll.y = 0;
        clipbox->ur.x = width;
        clipbox->ur.y = height;
        return pdc_false;
    }

    pdc_scalar v[4];
    for (int i = 0; i < 4; i++) {
        v[i] = mbox->clipping[i];
        // Relative values are fractions, with 1 for the whole extent. Even indices are x values
        // and scale with the width, odd ones are y values and scale with the height.
        if (mbox->percentclipping[i])
            v[i] *= (i % 2 == 0) ? width : height;
    }
    clipbox->ll.x = v[0];
    clipbox->ll.y = v[1];
    clipbox->ur.x = v[2];
    clipbox->ur.y = v[3];

    // Exact comparison works for the defaults, because multiplying the width or height by 1 gives
    // the identical number.
    return v[0] != 0 || v[1] != 0 || v[2] != width || v[3] != height;
}

void pdf_set_mbox_rectangle(PDF *p, pdf_mbox *mbox, const pdc_rectangle *rect,
                            int flags)
{
    // Taken from the incoming rectangle before any edge moves, so that relative offsets on one
    // side do not depend on those applied to the other.
    pdc_scalar w = rect->urx - rect->llx;
    pdc_scalar h = rect->ury - rect->lly;
    pdc_scalar ydir = p->ydirection;

    mbox->rect = *rect;

    // A keep flag leaves its edge exactly at the incoming coordinate. Otherwise the offset is
    // added: for edges at 0 and 200, a relative offsetleft of 0.1 gives 20 and an absolute
    // offsetright of -10 gives 190.
    if (!(flags & rectflag_keep_left))
        mbox->rect.llx += mbox->percentleft ? mbox->offsetleft * w
                                            : mbox->offsetleft;
    if (!(flags & rectflag_keep_bottom))
        mbox->rect.lly += ydir * (mbox->percentbottom ? mbox->offsetbottom * h
                                                      : mbox->offsetbottom);
    if (!(flags & rectflag_keep_right))
        mbox->rect.urx += mbox->percentright ? mbox->offsetright * w
                                             : mbox->offsetright;
    if (!(flags & rectflag_keep_top))
        mbox->rect.ury += ydir * (mbox->percenttop ? mbox->offsettop * h
                                                   : mbox->offsettop);
}

// Delivers the corners in current user space even if the coordinate system has changed since
// recording. If a box was recorded under a shift of 10 and the current shift is 30, x = 5 lies at
// 15 in default space and is returned as -15. Four points are needed because rotation or skewing
// can turn the rectangle.
void pdf_get_mbox_rectangle(PDF *p, pdf_mbox *mbox, pdc_vector *corners)
{
    pdc_matrix m;
    // The helper produces a closed outline of five points; only the first four are distinct
    // corners and get copied out.
    pdc_vector polyline[5];

    /* recorded coordinates -> default space -> current user space */
    pdc_invert_matrix(p->pdc, &m, pdf_curr_ctm(p));
    pdc_multiply_matrix(&mbox->ctm, &m);
    pdc_rect2polyline(&m, &mbox->rect, polyline);
    for (int i = 0; i < 4; i++)
        corners[i] = polyline[i];
}

// Paints the fill and then the border, each only if its flag, its colour and, for the border, a
// positive width allow it. The border comes second so that the fill does not cover the inner half
// of its lines.
void pdf_draw_mbox_rectangle(PDF *p, pdf_mbox *mbox, int flags)
{
    const pdc_rectangle *r = &mbox->rect;
    pdc_bool drawborder = (flags & drawflag_border) &&
                          mbox->strokecolor.type != color_none &&
                          mbox->borderwidth > 0;
    pdc_bool drawfill = (flags & drawflag_fill) &&
                        mbox->fillcolor.type != color_none;
    // The state is saved only if something may be painted. Without the flag, the colours and line
    // settings made below remain in effect for the caller.
    pdc_bool saverestore = (flags & drawflag_saverestore) &&
                           (drawborder || drawfill);

    if (saverestore)
        pdf__save(p);

    // A rectangle without width or height has no area to fill, but its border can still be
    // stroked.
    if (drawfill && r->llx != r->urx && r->lly != r->ury) {
        pdf_set_coloropt(p, (int) pdf_fill, &mbox->fillcolor);
        pdf__moveto(p, r->llx, r->lly);
        pdf__lineto(p, r->urx, r->lly);
        pdf__lineto(p, r->urx, r->ury);
        pdf__lineto(p, r->llx, r->ury);
        pdf__lineto(p, r->llx, r->lly);
        pdf__fill(p);
    }

    if (drawborder) {
        // With openrect, the caller's open flags drop individual sides; without it those flags
        // have no effect. A side disabled by its own draw option stays off in both cases.
        pdc_bool open = mbox->openrect;
        pdc_bool bottom = mbox->drawbottom &&
                          !(open && (flags & drawflag_open_bottom));
        pdc_bool right = mbox->drawright &&
                         !(open && (flags & drawflag_open_right));
        pdc_bool top = mbox->drawtop && !(open && (flags & drawflag_open_top));
        pdc_bool left = mbox->drawleft &&
                        !(open && (flags & drawflag_open_left));

        pdf_set_coloropt(p, (int) pdf_stroke, &mbox->strokecolor);
        pdf__setlinewidth(p, mbox->borderwidth);
        pdf_setdashpattern_internal(p, mbox->dasharray, mbox->dashlength,
                                    mbox->dashphase);
        pdf__setlinecap(p, mbox->linecap);
        pdf__setlinejoin(p, mbox->linejoin);

        // The sides are drawn in the order bottom, right, top, left, so each starts where the one
        // before ended. A moveto is needed only after a skipped side: with just bottom and top,
        // the path has two separate lines, while bottom and right form one line with a proper join
        // at the corner.
        if (bottom) {
            pdf__moveto(p, r->llx, r->lly);
            pdf__lineto(p, r->urx, r->lly);
        }
        if (right) {
            if (!bottom)
                pdf__moveto(p, r->urx, r->lly);
            pdf__lineto(p, r->urx, r->ury);
        }
        if (top) {
            if (!right)
                pdf__moveto(p, r->urx, r->ury);
            pdf__lineto(p, r->llx, r->ury);
        }
        if (left) {
            if (!top)
                pdf__moveto(p, r->llx, r->ury);
            // Only a complete outline is closed, which gives the last corner a line join instead
            // of two line caps. With a side missing, closing could draw a line along or across the
            // open part.
            if (bottom && right && top)
                pdf__closepath(p);
            else
                pdf__lineto(p, r->llx, r->lly);
        }
        // Stroke only if a side has been added, since all four may have been switched off.
        if (bottom || right || top || left)
            pdf__stroke(p);
    }

    if (saverestore)
        pdf__restore(p);
}

double pdf_get_mbox_info(PDF *p, pdf_mbox *mbox, const char *keyword)
{
    (void) p;

    // Only openrect and innerbox are answered, with exact, case-sensitive names. Any other keyword
    // gives 0, which a caller cannot tell from false.
    if (std::strcmp(keyword, "openrect") == 0)
        return (double) mbox->openrect;
    if (std::strcmp(keyword, "innerbox") == 0)
        return (double) mbox->innerbox;
    return 0;
}

// Tells whether the border on one side would be drawn, going by width, colour and draw option.
// keycode must be a single drawflag_open value, as a combination matches no case and gives false.
// openrect is not considered here.
pdc_bool pdf_get_mbox_drawborder(PDF *p, pdf_mbox *mbox, int keycode)
{
    (void) p;

    if (mbox->borderwidth <= 0 || mbox->strokecolor.type == color_none)
        return pdc_false;

    switch (keycode) {
    case drawflag_open_left:
        return mbox->drawleft;
    case drawflag_open_right:
        return mbox->drawright;
    case drawflag_open_bottom:
        return mbox->drawbottom;
    case drawflag_open_top:
        return mbox->drawtop;
    default:
        return pdc_false;
    }
}

/* ---- "usematchbox" values -------------------------------------------------- */

namespace {

struct stringlist_holder {
    pdc_core *pdc;
    char **list;
    // Frees the split list on each return and when an error is thrown, which is why the name has
    // to be copied before it is returned.
    ~stringlist_holder() { pdc_cleanup_stringlist(pdc, list); }
};

} // namespace

// Splits the value into a name and an optional number or "all", and returns the name with the
// range of instances to use. With three boxes of that name, the name alone gives 1 to 3, and
// adding 2 gives 2 to 2.
const char *pdf_get_usematchbox(PDF *p, const char *option,
                                const char *value, int *first, int *last)
{
    stringlist_holder h = {p->pdc, NULL};
    const char *boxname = NULL;
    int ns = pdc_split_stringlist(p->pdc, value, NULL, PDC_SPLIT_ISOPTLIST,
                                  &h.list);

    *first = 1;
    *last = 0;
    // The range 1 to 0 set above is empty, so a loop from first to last does nothing.
    if (ns == 0)
        return NULL;

    // A temporary copy, because the list entry is freed when this function returns. The caller
    // must not free it.
    boxname = pdc_strdup_tmp(p->pdc, h.list[0]);

    int count = 0;
    pdf_get_mbox(p, NULL, boxname, 0, &count);
    *last = count;

    if (ns > 1) {
        const char *item = h.list[1];
        pdc_sint32 n = 0;

        // A number beyond the count leaves first above last: 5 with three boxes gives 5 to 3,
        // again an empty range and not an error. Numbers below 1 are rejected.
        if (pdc_str2integer(item, 0, &n)) {
            if (n < 1)
                pdc_error(p->pdc, 1410, option, item, NULL, NULL);
            *first = n;
            *last = n < count ? n : count;
        } else if (pdc_get_keycode_ci(item, pdf_mbox_keylist) != -1) {
            pdc_error(p->pdc, 1414, option, item, NULL, NULL);
        }
    }

    return boxname;
}

/* ---- PDF_info_matchbox ----------------------------------------------------- */

namespace {


} // namespace

// Validates the arguments, looks up the matchbox and returns the requested property as a number.
// The checks count on pdc_error not returning, as the values are used right after them.
double pdf__info_matchbox(PDF *p, const char *boxname, int len, int num,
                          const char *keyword)
{
    pdc_core *pdc = p->pdc;
    pdc_vector corners[4];
    double result = 0;

    if (boxname == NULL)
        pdc_error(pdc, 1100, "boxname", NULL, NULL, NULL);
    if (keyword == NULL || *keyword == 0)
        pdc_error(pdc, 1100, "keyword", NULL, NULL, NULL);

    // The name is checked again after conversion, since the converted text may be empty even if
    // the argument was not NULL.
    pdf_owner owned_name(p, pdf_convert_name(p, boxname, len, 0));
    if (owned_name.text() == NULL || *owned_name.text() == 0)
        pdc_error(pdc, 1100, "boxname", NULL, NULL, NULL);

    int code = pdc_get_keycode_ci(keyword, pdf_mbox_info_keylist);
    if (code == pdc_code_notfound)
        pdc_error(pdc, 1110, "keyword", keyword, NULL, NULL);

    // An asterisk stands for any name, which pdf_get_mbox expects as NULL. Otherwise name points
    // into owned_name, so it is valid only as long as that object.
    const char *name =
        std::strcmp(owned_name.text(), "*") == 0 ? NULL : owned_name.text();

    // Answered before num is checked, so num is ignored for this keyword.
    if (code == mbox_info_count) {
        int count = 0;

        pdf_get_mbox(p, NULL, name, 0, &count);
        return count;
    }

    if (num < 1)
        pdc_error(pdc, 1106, "num", pdc_errprintf(pdc, "%d", num), NULL,
                  NULL);

    pdf_mbox *mbox = pdf_get_mbox(p, NULL, name, num, NULL);
    // A missing matchbox is not an error. The name keyword returns a string index, so it signals
    // the miss with -1, while the others give 0.
    if (mbox == NULL)
        return code == mbox_info_name ? -1 : 0;

    // The corners are computed only for width, height and the coordinates; the cases for exists
    // and name must not read them.
    if (code > mbox_info_name)
        pdf_get_mbox_rectangle(p, mbox, corners);

    switch (code) {
    case mbox_info_exists:
        result = 1;
        break;
    case mbox_info_name:
        result = pdf_insert_utilstring(p, mbox->name, pdc_true);
        break;
    case mbox_info_width:
        // Measured along the transformed edge from the first to the second corner, so the width
        // stays meaningful for a rotated box, where a difference of x values would not.
        result = pdc_get_vector_length(&corners[0], &corners[1]);
        break;
    case mbox_info_height:
        result = pdc_get_vector_length(&corners[0], &corners[3]);
        break;
    case mbox_info_x1:
    case mbox_info_x2:
    case mbox_info_x3:
    case mbox_info_x4:
        // The x keywords are two apart: x3 is 9, and (9 - 5) / 2 gives corner 2. The y keywords
        // work the same way, with y4 giving (12 - 6) / 2 = 3.
        result = corners[(code - mbox_info_x1) / 2].x;
        break;
    case mbox_info_y1:
    case mbox_info_y2:
    case mbox_info_y3:
    case mbox_info_y4:
        result = corners[(code - mbox_info_y1) / 2].y;
        break;
    default:
        break;
    }

    return result;
}
