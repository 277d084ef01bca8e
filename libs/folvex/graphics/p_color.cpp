/* Colour state, colour spaces, colour options and the pattern list.
 *
 * Every content stream keeps one pdf_cstate per save level; a colour
 * operator is written only when the new colour differs from the one the
 * level already holds (except in a Type 3 glyph description, where the
 * glyph is replayed in any graphics state and every colour is written).
 * The colour-space list holds the three device spaces in slots 0-2 from
 * document begin on; every other space gets an object number when it is
 * added and is written at document end. */

#include <climits>
#include <cmath>
#include <cstring>

#include "p_color.h"
#include "p_gstate.h"
#include "p_page.h"
#include "p_util.h"
#include "pc_logging.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_printf.h"

// "both" and "fillstroke" share one code and so take the same path. The NULL entry ends the table,
// and new keywords go above it.
const pdc_keyconn pdf_fstype_keylist[] = {
    {"stroke", pdf_stroke},
    {"fill", pdf_fill},
    {"fillstroke", pdf_fillstroke},
    {"both", pdf_fillstroke},
    {NULL, 0}};

// pdf_parse_coloropt compares these codes with its maxtype, so the numeric order of the color_
// constants decides which types an option accepts, not the order of the rows. A keyword the parser
// accepts also needs a row in pdf_colorcomp_keylist, since the count found there is used as it is.
const pdc_keyconn pdf_colortype_keylist[] = {
    {"none", color_none},
    {"gray", color_gray},
    {"rgb", color_rgb},
    {"cmyk", color_cmyk},
    {"spotname", color_spotname},
    {"spot", color_spot},
    {"pattern", color_pattern},
    {"iccbasedgray", color_iccbasedgray},
    {"iccbasedrgb", color_iccbasedrgb},
    {"iccbasedcmyk", color_iccbasedcmyk},
    {"lab", color_lab},
    {NULL, 0}};

/* number of values that follow the colour-type keyword in an option */
const pdc_keyconn pdf_colorcomp_keylist[] = {
    {"none", 0},
    {"gray", 1},
    {"rgb", 3},
    {"cmyk", 4},
    {"spotname", 2},
    {"spot", 2},
    {"pattern", 1},
    {"iccbasedgray", 1},
    {"iccbasedrgb", 3},
    {"iccbasedcmyk", 4},
    {"lab", 3},
    {NULL, 0}};

/* ---- helpers ------------------------------------------------------------- */

static const char *int2str(PDF *p, int n)
{
    return pdc_errprintf(p->pdc, "%d", n);
}

/* 2904 for a slot or type the list can't hold */
static void unknown_colorspace(PDF *p, const char *fn, const char *slot,
                               int type)
{
    pdc_error(p->pdc, 2904, fn, slot, int2str(p, type), 0);
}

/* a space with an object of its own: not a device space and not a Pattern
 * space without base */
static pdc_bool has_object(const pdf_colorspace *cs)
{
    return cs->obj_id != PDC_BAD_ID;
}

// The pointer belongs to the save level that is current at the time of the call. Fetch it again
// after ppt->sl has moved, and don't keep it past pdf_cleanup_page_cstate.
static pdf_cstate *current_level(PDF *p)
{
    pdf_ppt *ppt = p->curr_ppt;
    return &ppt->cstate[ppt->sl];
}

// Compares for equality, so s has to be a single scope; a mask of several scopes would not match.
static pdc_bool in_scope(PDF *p, int s)
{
    return PDF_GET_STATE(p) == s;
}

/* ---- page resource lists ------------------------------------------------- */

void pdf_init_reslist(pdf_reslist *rl)
{
    // No memory is taken until the first number is added, so a list that stays empty costs
    // nothing.
    rl->list = NULL;
    rl->capacity = 0;
    rl->length = 0;
}

int pdf_add_reslist(PDF *p, pdf_reslist *rl, int num)
{
    static const char fn[] = "pdf_add_reslist";

    // Also true for a fresh list, where both are 0, so the first add allocates. pdc_grow_table
    // gets the address of the capacity, and the array may move, so pointers into rl->list don't
    // survive an add.
    if (rl->length == rl->capacity)
        rl->list = (int *) pdc_grow_table(p->pdc, rl->list, &rl->capacity,
                                          rl->length + 1, 16, sizeof(int), fn);
    rl->list[rl->length++] = num;
    return num;
}

/* ---- colour state ------------------------------------------------------- */

void pdf_init_cstate(PDF *p)
{
    static const char fn[] = "pdf_init_cstate";
    pdf_ppt *ppt = p->curr_ppt;

    // The array covers all save levels and is allocated once per ppt; a later call reuses it and
    // resets only the current level.
    if (ppt->cstate == NULL) {
        ppt->cstate = (pdf_cstate *) pdc_malloc(
            p->pdc, PDF_MAX_SAVE_LEVEL * sizeof(pdf_cstate), fn);
    }

    pdf_cstate *cs = &ppt->cstate[ppt->sl];
    std::memset(cs, 0, sizeof(pdf_cstate));
    // Gray 0 is the colour a PDF content stream starts with, so the stored state agrees with the
    // viewer before any operator has been written, and setting black first writes nothing outside
    // a glyph.
    cs->fill.cs = DeviceGray;
    cs->fill.val.gray = 0.0;
    cs->stroke.cs = DeviceGray;
    cs->stroke.val.gray = 0.0;
}

void pdf_save_cstate(PDF *p)
{
    // Copies the current colours one level up, so it has to run before the caller raises ppt->sl.
    // At the deepest level nothing is copied, which keeps the write inside the array.
    pdf_ppt *ppt = p->curr_ppt;

    if (ppt->sl + 1 < PDF_MAX_SAVE_LEVEL)
        ppt->cstate[ppt->sl + 1] = ppt->cstate[ppt->sl];
}

/* lowering the save level makes the saved colours current again; nothing
 * is written */
void pdf_restore_cstate(PDF *p)
{
    (void) p;
}

pdf_color *pdf_get_cstate(PDF *p, int mode)
{
    pdf_cstate *cs = current_level(p);
    // Only pdf_fill selects the fill colour; every other mode, pdf_fillstroke included, gives the
    // stroke colour. The result points into the live state, so writing through it changes the
    // level.
    return mode == pdf_fill ? &cs->fill : &cs->stroke;
}

void pdf_cleanup_page_cstate(PDF *p, pdf_ppt *ppt)
{
    if (ppt != NULL && ppt->cstate != NULL) {
        pdc_free(p->pdc, ppt->cstate);
        // Cleared so that a second cleanup does nothing and a later pdf_init_cstate allocates
        // again.
        ppt->cstate = NULL;
    }
}

/* ---- setting colours ----------------------------------------------------- */

void pdf__setcolor(PDF *p, const char *fstype, const char *colorspace,
                   pdc_scalar c1, pdc_scalar c2, pdc_scalar c3,
                   pdc_scalar c4)
{
    // A missing or empty name gets error 1100, while a name that is in no key list gets 1110
    // further down. Both names are resolved before any colour state is touched.
    if (fstype == NULL || *fstype == 0) {
        pdc_error(p->pdc, 1100, "fstype", 0, 0, 0);
        return;
    }
    if (colorspace == NULL || *colorspace == 0) {
        pdc_error(p->pdc, 1100, "colorspace", 0, 0, 0);
        return;
    }

    int drawmode = pdc_get_keycode_ci(fstype, pdf_fstype_keylist);
    if (drawmode == pdc_code_notfound) {
        pdc_error(p->pdc, 1110, "fstype",
                  pdc_errprintf(p->pdc, "%.256s", fstype), 0, 0);
        return;
    }
    int colortype = pdc_get_keycode_ci(colorspace, pdf_colortype_keylist);
    if (colortype == pdc_code_notfound) {
        pdc_error(p->pdc, 1110, "colorspace",
                  pdc_errprintf(p->pdc, "%.256s", colorspace), 0, 0);
        return;
    }

    pdf_setcolor_internal(p, drawmode, colortype, c1, c2, c3, c4);
}

/* the paint type of the pattern being defined (the one created last) */
static int defined_pattern_painttype(PDF *p)
{
    // Patterns are numbered as they are created, so the one under definition is the last entry.
    // With no pattern at all the answer is 1, which lets colours through.
    if (p->pattern == NULL || p->pattern_number < 1)
        return 1;
    return p->pattern[p->pattern_number - 1].painttype;
}

/* the colour of an uncoloured pattern over the current colour cur */
static void uncoloured_pattern_color(PDF *p, const pdf_color *cur,
                                     int pattern, pdf_color *out)
{
    // An uncoloured pattern takes its colour from the current one, and a pattern can't serve as
    // that colour. A plain colour therefore has to be set between two uncoloured patterns.
    if (p->colorspaces[cur->cs].type == PatternCS) {
        pdc_error(p->pdc, 2350, 0, 0, 0, 0);
        return;
    }

    pdf_colorspace cs;
    std::memset(&cs, 0, sizeof cs);
    cs.type = PatternCS;
    cs.val.pattern.base = cur->cs;
    // The space is shared by all patterns with the same base: two patterns over DeviceRGB get one
    // slot and differ only in val.pattern. It is marked as used at once, because the content
    // stream will name it.
    out->cs = pdf_add_colorspace(p, &cs, pdc_true);
    out->val.pattern = pattern;
}

void pdf_setcolor_internal(PDF *p, int drawmode, int colortype,
                           pdc_scalar c1, pdc_scalar c2, pdc_scalar c3,
                           pdc_scalar c4)
{
    // Both colours are prepared whatever drawmode says; pdf_set_color_values picks the ones that
    // apply.
    pdf_color fill, stroke;

    // The content of an uncoloured pattern must not set colours of its own, because the colour
    // comes from whoever paints with it. This is tested before the colour type, so even color_none
    // is refused here.
    if (in_scope(p, pdf_state_pattern) && defined_pattern_painttype(p) == 2) {
        pdc_error(p->pdc, 2352, 0, 0, 0, 0);
        return;
    }

    std::memset(&fill, 0, sizeof fill);

    switch (colortype) {
    case color_gray:
        pdf_check_color_values(p, DeviceGray, c1, c2, c3, c4);
        // The type constant is used directly as a slot number. That works because
        // pdf_init_colorspaces enters the device spaces in slots 0 to 2 in the matching order.
        fill.cs = DeviceGray;
        fill.val.gray = c1;
        stroke = fill;
        break;

    case color_rgb:
        pdf_check_color_values(p, DeviceRGB, c1, c2, c3, c4);
        fill.cs = DeviceRGB;
        fill.val.rgb.r = c1;
        fill.val.rgb.g = c2;
        fill.val.rgb.b = c3;
        stroke = fill;
        break;

    case color_cmyk:
        pdf_check_color_values(p, DeviceCMYK, c1, c2, c3, c4);
        fill.cs = DeviceCMYK;
        fill.val.cmyk.c = c1;
        fill.val.cmyk.m = c2;
        fill.val.cmyk.y = c3;
        fill.val.cmyk.k = c4;
        stroke = fill;
        break;

    case color_spotname:
    case color_spot:
        pdc_error(p->pdc, 2014, 0, 0, 0, 0);
        return;

    case color_iccbasedgray:
    case color_iccbasedrgb:
    case color_iccbasedcmyk:
    case color_lab:
        pdc_error(p->pdc, 2015, 0, 0, 0, 0);
        return;

    case color_pattern: {
        /* a handle that is no integer can't name a pattern: it gets the
         * handle error, never an undefined conversion */
        double h = c1;
        // Public handles count from 1 when hastobepos is set, so 3 becomes index 2. Callers such
        // as pdf_set_coloropt pass the public number and must not subtract themselves.
        if (p->pdc->hastobepos)
            h -= 1;
        int pattern;
        // Converting NaN or a value beyond int is undefined in C++, so these are mapped first:
        // infinity or 1e12 becomes INT_MAX - 1, NaN or -1e12 becomes -1. pdf_check_handle then
        // judges the result.
        if (std::isfinite(h) && h > (double) INT_MIN && h < (double) INT_MAX)
            pattern = (int) h;
        else
            pattern = h > 0 ? INT_MAX - 1 : -1;
        // Has to come before p->pattern[pattern] is read below, as the index is still whatever the
        // caller gave.
        pdf_check_handle(p, pattern, pdc_patternhandle);

        // While a pattern is being defined it is the last entry, and its content can't be painted
        // with the pattern itself. Earlier patterns may be used.
        if (pattern == p->pattern_number - 1 &&
            in_scope(p, pdf_state_pattern)) {
            pdc_error(p->pdc, 2210, 0, 0, 0, 0);
            return;
        }

        // A coloured pattern brings its own colours, so it needs only the plain Pattern space,
        // marked by base -1. That space has no object and is not reported as a page resource.
        if (p->pattern[pattern].painttype == 1) {
            pdf_colorspace cs;
            std::memset(&cs, 0, sizeof cs);
            cs.type = PatternCS;
            cs.val.pattern.base = -1;
            fill.cs = pdf_add_colorspace(p, &cs, pdc_false);
            fill.val.pattern = pattern;
            stroke = fill;
        } else {
            pdf_cstate *level = current_level(p);
            // Start from the current colours, then replace the ones drawmode asks for. Stroke and
            // fill each use their own current colour as base: with gray stroke and RGB fill,
            // fillstroke yields two different Pattern spaces for one pattern.
            stroke = level->stroke;
            fill = level->fill;
            if (drawmode == pdf_stroke || drawmode == pdf_fillstroke)
                uncoloured_pattern_color(p, &level->stroke, pattern, &stroke);
            if (drawmode == pdf_fill || drawmode == pdf_fillstroke)
                uncoloured_pattern_color(p, &level->fill, pattern, &fill);
        }
        break;
    }

    // Leaves both current colours as they are; nothing is written or stored.
    case color_none:
    default:
        return;
    }

    pdf_set_color_values(p, &fill, &stroke, drawmode);
}

void pdf_set_default_color(PDF *p, pdc_bool reset)
{
    // Goes through the normal setter, so the operators are left out when the level already holds
    // gray 0, except in a glyph.
    if (reset)
        pdf__setcolor(p, "fillstroke", "gray", 0, 0, 0, 0);
}

void pdf_check_color_values(PDF *p, pdf_colorspacetype type, pdc_scalar c1,
                            pdc_scalar c2, pdc_scalar c3, pdc_scalar c4)
{
    static const char *const names[4] = {"c1", "c2", "c3", "c4"};
    const pdc_scalar values[4] = {c1, c2, c3, c4};
    int n;

    // Only the components the space has are checked: for DeviceRGB c1 to c3 are, and c4 may hold
    // anything. Other types check nothing.
    switch (type) {
    case DeviceGray:
        n = 1;
        break;
    case DeviceRGB:
        n = 3;
        break;
    case DeviceCMYK:
        n = 4;
        break;
    default:
        n = 0;
        break;
    }

    for (int i = 0; i < n; i++)
        pdc_check_number_limits(p->pdc, names[i], values[i], 0.0,
                                PDF_COLOR_MAXVALUE);
}

/* one of the two colours: written and stored when it changes */
static void set_one_color(PDF *p, pdf_color *newc, pdf_color *cur,
                          int drawmode)
{
    // The glyph test comes first because a glyph description is replayed under unknown colours, so
    // equality with the stored one proves nothing there.
    if (!in_scope(p, pdf_state_glyph) && pdf_color_equal(p, newc, cur))
        return;

    // Document scope has no content stream, so the colour is only remembered. The write has to
    // precede the assignment below: for a pattern with a base, pdf_write_color_values still reads
    // the old colour from the level as the base colour.
    if (!in_scope(p, pdf_state_document))
        pdf_write_color_values(p, newc, drawmode);

    *cur = *newc;

    pdf_colorspace *cs = &p->colorspaces[newc->cs];
    // Named spaces must appear in the resources of the page that uses them. Device spaces and the
    // plain Pattern space are written by their built-in names and need no entry.
    if (has_object(cs))
        pdf_mark_page_colorspace(p, newc->cs);
}

void pdf_set_color_values(PDF *p, pdf_color *cfill, pdf_color *cstroke,
                          int drawmode)
{
    // Stroke and fill are compared and written separately, so fillstroke may emit one operator,
    // both or none. If only the fill differs, only the fill operator is written.
    pdf_cstate *level = current_level(p);

    if (drawmode == pdf_stroke || drawmode == pdf_fillstroke)
        set_one_color(p, cstroke, &level->stroke, pdf_stroke);
    if (drawmode == pdf_fill || drawmode == pdf_fillstroke)
        set_one_color(p, cfill, &level->fill, pdf_fill);
}

/* the components of a device colour, without operator */
static void write_components(PDF *p, const pdf_color *color, int type)
{
    switch (type) {
    case DeviceGray:
        pdc_printf(p->out, "%f", color->val.gray);
        break;
    case DeviceRGB:
        pdc_printf(p->out, "%f %f %f", color->val.rgb.r, color->val.rgb.g,
                   color->val.rgb.b);
        break;
    case DeviceCMYK:
        pdc_printf(p->out, "%f %f %f %f", color->val.cmyk.c,
                   color->val.cmyk.m, color->val.cmyk.y, color->val.cmyk.k);
        break;
    default:
        break;
    }
}

void pdf_write_color_values(PDF *p, pdf_color *color, int drawmode)
{
    static const char fn[] = "pdf_write_color_values";
    pdf_colorspace *cs = &p->colorspaces[color->cs];
    // Lower-case operators set the fill colour and upper-case ones the stroke colour; anything but
    // pdf_fill counts as stroke.
    pdc_bool fill = drawmode == pdf_fill;

    switch (cs->type) {
    case DeviceGray:
    case DeviceRGB:
    case DeviceCMYK:
        write_components(p, color, cs->type);
        // pdf_none asks for the bare numbers. The pattern branch uses this to put the base
        // components in front of the pattern name, where an operator such as rg would be wrong.
        if (drawmode == pdf_none)
            break;
        if (cs->type == DeviceGray)
            pdc_puts(p->out, fill ? " g\n" : " G\n");
        else if (cs->type == DeviceRGB)
            pdc_puts(p->out, fill ? " rg\n" : " RG\n");
        else
            pdc_puts(p->out, fill ? " k\n" : " K\n");
        break;

    case PatternCS:
        if (drawmode == pdf_none)
            break;
        if (cs->val.pattern.base == -1) {
            // No blank is needed after cs, since the slash of the pattern name that follows
            // separates the two tokens.
            pdc_puts(p->out, fill ? "/Pattern cs" : "/Pattern CS");
        } else {
            /* the base colour is the level's current one, which the new
             * pattern colour is about to replace */
            pdf_color *base = pdf_get_cstate(p, drawmode);
            pdc_printf(p->out, fill ? "/C%d cs " : "/C%d CS ", color->cs);
            // The recursion ends after one step, because uncoloured_pattern_color refuses a
            // Pattern space as base. For slot 3 over an RGB red and pattern 2, the fill becomes
            // the space /C3, then the three components 1 0 0, then /P2 scn.
            pdf_write_color_values(p, base, pdf_none);
        }
        pdc_printf(p->out, fill ? "/P%d scn\n" : "/P%d SCN\n",
                   color->val.pattern);
        // Without the mark the page would use /P followed by the number without listing that
        // pattern in its resources.
        pdf_mark_page_pattern(p, color->val.pattern);
        break;

    default:
        unknown_colorspace(p, fn, int2str(p, color->cs), cs->type);
        return;
    }
}

pdc_bool pdf_color_equal(PDF *p, pdf_color *c1, pdf_color *c2)
{
    // Slots can stand in for spaces here because the list holds no two equal ones. Components are
    // compared exactly, without tolerance, so a tiny difference causes a new operator.
    if (c1->cs != c2->cs)
        return pdc_false;

    switch (p->colorspaces[c1->cs].type) {
    case DeviceGray:
        return c1->val.gray == c2->val.gray;
    case DeviceRGB:
        return c1->val.rgb.r == c2->val.rgb.r &&
               c1->val.rgb.g == c2->val.rgb.g &&
               c1->val.rgb.b == c2->val.rgb.b;
    case DeviceCMYK:
        return c1->val.cmyk.c == c2->val.cmyk.c &&
               c1->val.cmyk.m == c2->val.cmyk.m &&
               c1->val.cmyk.y == c2->val.cmyk.y &&
               c1->val.cmyk.k == c2->val.cmyk.k;
    case PatternCS:
        return c1->val.pattern == c2->val.pattern;
    case Indexed:
        return c1->val.idx == c2->val.idx;
    default:
        // Unknown types count as different, which costs at most a repeated operator and never
        // loses a colour change.
        return pdc_false;
    }
}

/* ---- the colour-space list ------------------------------------------------ */

void pdf_init_colorspaces(PDF *p)
{
    static const char fn[] = "pdf_init_colorspaces";

    p->colorspaces_number = 0;
    p->colorspaces_capacity = PDF_COLORSPACES_CHUNKSIZE;
    // No index yet; the first lookup builds it, which happens while the device spaces are being
    // added below.
    p->colorspaces_index = NULL;
    p->colorspaces_index_size = 0;
    p->colorspaces_compared = 0;
    p->colorspaces = (pdf_colorspace *) pdc_calloc(
        p->pdc, (size_t) p->colorspaces_capacity * sizeof(pdf_colorspace),
        fn);

    // The order is fixed: colours store DeviceGray, DeviceRGB or DeviceCMYK as their slot, so each
    // space must land in the slot equal to its constant.
    static const pdf_colorspacetype device[3] = {DeviceGray, DeviceRGB,
                                                 DeviceCMYK};
    for (pdf_colorspacetype type : device) {
        pdf_colorspace cs;
        std::memset(&cs, 0, sizeof cs);
        cs.type = type;
        pdf_add_colorspace(p, &cs, pdc_false);
    }
}

void pdf_grow_colorspaces(PDF *p)
{
    static const char fn[] = "pdf_grow_colorspaces";
    // Asking for one entry more than the old capacity forces a growth step. The array may move, so
    // a pdf_colorspace pointer taken before this call is no longer valid after it.
    int old = p->colorspaces_capacity;

    p->colorspaces = (pdf_colorspace *) pdc_grow_table(p->pdc,
        p->colorspaces, &p->colorspaces_capacity, old + 1,
        PDF_COLORSPACES_CHUNKSIZE,
        sizeof(pdf_colorspace), fn);
    for (int i = old; i < p->colorspaces_capacity; i++)
        p->colorspaces[i].used_on_current_page = pdc_false;
}

/* A hash of the values pdf_colorspace_equal compares, so that equal spaces
 * hash alike (the palette bytes take no part: equal palettes in spaces of
 * their own are not equal spaces). */
static pdc_uint32 colorspace_hash(const pdf_colorspace *cs)
{
    // Whatever pdf_colorspace_equal compares must go in here and nothing else. A field that is
    // hashed but not compared would give equal spaces different hashes and let duplicates into the
    // list.
    unsigned long long h = (unsigned long long) (unsigned) cs->type;

    if (cs->type == PatternCS) {
        // A base of -1 becomes a large unsigned number, which is well defined and keeps the plain
        // Pattern space apart from those with a real base.
        h = h * 0x9E3779B97F4A7C15ull + (unsigned) cs->val.pattern.base;
    } else if (cs->type == Indexed) {
        h = h * 0x9E3779B97F4A7C15ull + (unsigned) cs->val.indexed.base;
        h = h * 0x9E3779B97F4A7C15ull +
            (unsigned) cs->val.indexed.palette_size;
        h = h * 0x9E3779B97F4A7C15ull +
            (unsigned long long) cs->val.indexed.colormap_id;
    }
    // The index takes only the low bits of the result, so the high bits are folded down into them
    // first.
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return (pdc_uint32) h;
}

/* enters a listed slot in the index, which has room for it */
static void colorspaces_enter(PDF *p, int slot)
{
    // Masking replaces a division and reaches the whole table only if the size is a power of two.
    // The size is twice the list capacity, so the capacity has to be a power of two as well.
    int mask = p->colorspaces_index_size - 1;
    int k = (int) (colorspace_hash(&p->colorspaces[slot]) &
                   (pdc_uint32) mask);

    // Linear probing: a taken place sends the entry to the next one, wrapping at the end. It stops
    // because the index has at least twice as many places as the list can hold.
    while (p->colorspaces_index[k] != 0)
        k = (k + 1) & mask;
    // Stored as slot + 1, since 0 marks a free place in the zeroed table; slot 0 is entered as 1.
    p->colorspaces_index[k] = slot + 1;
}

/* (re)builds the index of the list for twice its capacity; the old index
 * stays in place if that fails */
static void colorspaces_rehash(PDF *p)
{
    static const char fn[] = "colorspaces_rehash";
    int size = 2 * p->colorspaces_capacity;
    int *index = (int *) pdc_calloc(p->pdc, (size_t) size * sizeof(int), fn);

    // Freed only now that the new table exists. All listed slots are entered again because their
    // places depend on the mask, which changes with the size.
    pdc_free(p->pdc, p->colorspaces_index);
    p->colorspaces_index = index;
    p->colorspaces_index_size = size;
    // Only counted slots are entered. pdf_add_colorspace relies on this when it rehashes before
    // its new slot is complete and enters that slot itself.
    for (int slot = 0; slot < p->colorspaces_number; slot++)
        colorspaces_enter(p, slot);
}

/* The listed slot equal to cs, or -1.  Listed spaces are never equal to
 * one another, so the one found is the first equal one of the list. */
static int colorspaces_lookup(PDF *p, pdf_colorspace *cs)
{
    if (p->colorspaces_index == NULL)
        colorspaces_rehash(p);

    int mask = p->colorspaces_index_size - 1;
    int k = (int) (colorspace_hash(cs) & (pdc_uint32) mask);

    // Entries with other hashes may lie in between, so each one is compared in full. The first
    // free place proves the space isn't listed; this holds because single entries are never
    // removed from the index.
    for (; p->colorspaces_index[k] != 0; k = (k + 1) & mask) {
        int slot = p->colorspaces_index[k] - 1;

        p->colorspaces_compared++;
        if (pdf_colorspace_equal(p, &p->colorspaces[slot], cs))
            return slot;
    }
    return -1;
}

int pdf_add_colorspace(PDF *p, pdf_colorspace *cs, pdc_bool inuse)
{
    static const char fn[] = "pdf_add_colorspace";

    // Device spaces, Pattern spaces with the same base and Indexed spaces with the same
    // colormap_id are shared. The return value is a slot that stays valid even when the array
    // moves.
    int found = colorspaces_lookup(p, cs);
    if (found != -1) {
        if (inuse)
            pdf_mark_page_colorspace(p, found);
        return found;
    }

    int slot = p->colorspaces_number;

    /* refuse an unknown type before anything is allocated */
    if (cs->type != DeviceGray && cs->type != DeviceRGB &&
        cs->type != DeviceCMYK && cs->type != Indexed &&
        cs->type != PatternCS) {
        unknown_colorspace(p, fn, int2str(p, slot), cs->type);
        return -1;
    }

    // Growing comes before the rehash, which takes its size from the capacity. If a capacity of 16
    // grew to 32, the old index of 32 places would be below 64 and be rebuilt.
    if (slot == p->colorspaces_capacity)
        pdf_grow_colorspaces(p);
    if (p->colorspaces_index_size < 2 * p->colorspaces_capacity)
        colorspaces_rehash(p);

    // Taken after the possible growth, because that may have moved the array. The slot is cleared
    // because an addition that broke off may have left values in it.
    pdf_colorspace *ncs = &p->colorspaces[slot];
    std::memset(ncs, 0, sizeof *ncs);
    ncs->type = cs->type;

    if (cs->type == DeviceGray || cs->type == DeviceRGB ||
        cs->type == DeviceCMYK ||
        (cs->type == PatternCS && cs->val.pattern.base == -1)) {
        // PDC_BAD_ID tells has_object and the writers that this space is named directly and never
        // gets an object.
        ncs->obj_id = PDC_BAD_ID;
        ncs->used_on_current_page = pdc_false;
    } else {
        ncs->obj_id = pdc_alloc_id(p->out);
        ncs->used_on_current_page = pdc_false;
    }

    if (cs->type == Indexed) {
        int base = cs->val.indexed.base;
        PDC_ASSERT(p->pdc, cs->val.indexed.palette_size >= 0 &&
                               cs->val.indexed.palette_size <= 256);
        // The palette holds one byte per component of the base space: 256 entries over DeviceRGB
        // take 768 bytes. The caller's buffer must be at least this long.
        size_t size = (size_t) cs->val.indexed.palette_size *
                      (size_t) pdf_color_components(p, base);

        ncs->val.indexed.base = base;
        ncs->val.indexed.palette_size = cs->val.indexed.palette_size;
        // A new palette gets an id of its own, and from then on that id stands for it: a later
        // call passing the same id, base and size finds this slot instead of copying the palette.
        ncs->val.indexed.colormap_id = pdc_alloc_id(p->out);
        ncs->val.indexed.colormap_done = pdc_false;
        ncs->val.indexed.colormap = NULL;

        /* the slot counts only once it is complete */
        pdf_colormap *cmap = (pdf_colormap *) pdc_malloc(
            p->pdc, size > 0 ? size : 1, fn);
        if (size > 0)
            std::memcpy(cmap, cs->val.indexed.colormap, size);
        ncs->val.indexed.colormap = cmap;
    } else if (cs->type == PatternCS) {
        ncs->val.pattern.base = cs->val.pattern.base;
    }

    // Counting and entering come last, when every hashed value is final. Changing type, base,
    // palette size or colormap_id of a listed slot later would make it impossible to find.
    p->colorspaces_number++;
    colorspaces_enter(p, slot);
    if (inuse && ncs->obj_id != PDC_BAD_ID)
        pdf_mark_page_colorspace(p, slot);
    return slot;
}

pdc_bool pdf_colorspace_equal(PDF *p, pdf_colorspace *cs1,
                              pdf_colorspace *cs2)
{
    static const char fn[] = "pdf_colorspace_equal";

    if (cs1->type != cs2->type)
        return pdc_false;

    switch (cs1->type) {
    case DeviceGray:
    case DeviceRGB:
    case DeviceCMYK:
        return pdc_true;
    case PatternCS:
        return cs1->val.pattern.base == cs2->val.pattern.base;
    case Indexed:
        // The palette is identified by its object id, not by its bytes. A space without an id
        // equals nothing, not even itself, so two such calls with the same bytes give two slots.
        return cs1->val.indexed.base == cs2->val.indexed.base &&
               cs1->val.indexed.palette_size ==
                   cs2->val.indexed.palette_size &&
               cs1->val.indexed.colormap_id != PDC_BAD_ID &&
               cs1->val.indexed.colormap_id == cs2->val.indexed.colormap_id;
    default:
        unknown_colorspace(p, fn, "(unknown)", cs1->type);
        return pdc_false;
    }
}

int pdf_color_components(PDF *p, int slot)
{
    static const char fn[] = "pdf_color_components";

    // The slot is checked against the number of listed spaces rather than the capacity, so
    // reserved but unfilled entries are refused too.
    if (slot < 0 || slot >= p->colorspaces_number) {
        unknown_colorspace(p, fn, int2str(p, slot), NoColor);
        return 0;
    }

    pdf_colorspace *cs = &p->colorspaces[slot];
    switch (cs->type) {
    case DeviceGray:
    case Indexed:
        // An Indexed colour is a single palette index, whatever its base has; the size of a
        // palette entry comes from asking for the base slot.
        return 1;
    case DeviceRGB:
        return 3;
    case DeviceCMYK:
        return 4;
    case PatternCS:
        if (cs->val.pattern.base == -1)
            return 0;
        // An uncoloured pattern takes the components of its base, so over DeviceCMYK the answer is
        // 4, while the plain Pattern space takes none.
        return pdf_color_components(p, cs->val.pattern.base);
    default:
        unknown_colorspace(p, fn, int2str(p, slot), cs->type);
        return 0;
    }
}

void pdf_cleanup_colorspaces(PDF *p)
{
    static const char fn[] = "pdf_cleanup_colorspaces";
    int badslot = -1, badtype = 0;

    // Dropped before the test below, so the index is released even when the list itself is already
    // gone. A second cleanup finds only null pointers and does nothing.
    pdc_free(p->pdc, p->colorspaces_index);
    p->colorspaces_index = NULL;
    p->colorspaces_index_size = 0;
    if (p->colorspaces == NULL)
        return;

    /* everything is freed first, so that a bad entry leaks nothing */
    for (int slot = 0; slot < p->colorspaces_number; slot++) {
        pdf_colorspace *cs = &p->colorspaces[slot];
        switch (cs->type) {
        case DeviceGray:
        case DeviceRGB:
        case DeviceCMYK:
        case PatternCS:
            break;
        case Indexed:
            if (cs->val.indexed.colormap != NULL) {
                pdc_free(p->pdc, cs->val.indexed.colormap);
                cs->val.indexed.colormap = NULL;
            }
            break;
        default:
            // Only the first bad slot is kept for the message. Slot and type are copied out,
            // because the array no longer exists when the error is raised.
            if (badslot == -1) {
                badslot = slot;
                badtype = cs->type;
            }
            break;
        }
    }

    pdc_free(p->pdc, p->colorspaces);
    p->colorspaces = NULL;
    p->colorspaces_number = 0;
    p->colorspaces_capacity = 0;

    // Raised last, with the list already empty, so an error that leaves this function can't lead
    // to a second release of the same memory.
    if (badslot != -1)
        unknown_colorspace(p, fn, int2str(p, badslot), badtype);
}

/* ---- output ---------------------------------------------------------------- */

void pdf_write_colorspace(PDF *p, int slot, pdc_bool direct)
{
    static const char fn[] = "pdf_write_colorspace";

    if (slot < 0 || slot >= p->colorspaces_number) {
        pdc_error(p->pdc, 2904, fn, int2str(p, slot), "(unknown)", 0);
        return;
    }

    pdf_colorspace *cs = &p->colorspaces[slot];

    // direct separates definition from use: the object body is written with true, every other use
    // with false, which yields a reference. With false in pdf_write_doc_colorspaces, an object
    // would contain only a reference to itself.
    if (!direct && has_object(cs)) {
        pdc_printf(p->out, " %ld 0 R", cs->obj_id);
        return;
    }

    switch (cs->type) {
    case DeviceGray:
        pdc_puts(p->out, "/DeviceGray");
        break;
    case DeviceRGB:
        pdc_puts(p->out, "/DeviceRGB");
        break;
    case DeviceCMYK:
        pdc_puts(p->out, "/DeviceCMYK");
        break;
    case Indexed:
        pdc_puts(p->out, "[");
        pdc_puts(p->out, "/Indexed");
        // The base is written as a use, so a device base appears by name and any other as a
        // reference to its object.
        pdf_write_colorspace(p, cs->val.indexed.base, pdc_false);
        // PDF wants the highest valid index here, not the number of entries: a palette of 256
        // colours writes 255.
        pdc_printf(p->out, " %d", cs->val.indexed.palette_size - 1);
        pdc_printf(p->out, " %ld 0 R", cs->val.indexed.colormap_id);
        pdc_puts(p->out, "]");
        break;
    case PatternCS:
        if (cs->val.pattern.base == -1) {
            pdc_puts(p->out, "/Pattern");
            break;
        }
        pdc_puts(p->out, "[");
        pdc_puts(p->out, "/Pattern");
        pdf_write_colorspace(p, cs->val.pattern.base, pdc_false);
        pdc_puts(p->out, "]\n");
        break;
    default:
        unknown_colorspace(p, fn, int2str(p, slot), cs->type);
        return;
    }
}

void pdf_write_colormap(PDF *p, int slot)
{
    static const char fn[] = "pdf_write_colormap";

    if (slot < 0 || slot >= p->colorspaces_number) {
        pdc_error(p->pdc, 2904, fn, int2str(p, slot), "(unknown)", 0);
        return;
    }

    pdf_colorspace *cs = &p->colorspaces[slot];
    // The done flag keeps the palette object from being written twice; after the first time the
    // bytes are freed and could not be written again.
    if (cs->type != Indexed || cs->val.indexed.colormap_done)
        return;

    size_t size = (size_t) cs->val.indexed.palette_size *
                  (size_t) pdf_color_components(p, cs->val.indexed.base);

    pdc_begin_obj(p->out, cs->val.indexed.colormap_id);
    pdc_puts(p->out, "<<");
    if (pdc_get_compresslevel(p->out) != 0)
        pdc_puts(p->out, "/Filter/FlateDecode\n");
    // The compressed length is known only after the stream has ended, so the dictionary refers to
    // a separate object. Its id is reserved here and its value is written by
    // pdc_put_pdfstreamlength once this object is closed.
    pdc_id length_id = pdc_alloc_id(p->out);
    pdc_printf(p->out, "%s %ld 0 R\n", "/Length", length_id);
    pdc_puts(p->out, ">>\n");

    pdc_begin_pdfstream(p->out);
    if (size > 0)
        pdc_write(p->out, cs->val.indexed.colormap, size);
    pdc_end_pdfstream(p->out);
    pdc_puts(p->out, "endobj\n");
    pdc_put_pdfstreamlength(p->out, length_id);

    // The bytes are in the output now and nothing else here needs them. The null pointer keeps
    // pdf_cleanup_colorspaces from freeing them again.
    pdc_free(p->pdc, cs->val.indexed.colormap);
    cs->val.indexed.colormap = NULL;
    cs->val.indexed.colormap_done = pdc_true;
}

void pdf_write_doc_colorspaces(PDF *p)
{
    for (int slot = 0; slot < p->colorspaces_number; slot++) {
        pdf_colorspace *cs = &p->colorspaces[slot];
        // Device spaces and the plain Pattern space are named wherever they are used, so they have
        // no object to write.
        if (!has_object(cs))
            continue;
        pdc_begin_obj(p->out, cs->obj_id);
        pdf_write_colorspace(p, slot, pdc_true);
        pdc_puts(p->out, "\n");
        pdc_puts(p->out, "endobj\n");
        // Written after endobj, as PDF objects can't be nested. The Indexed array already refers
        // to the palette by the id reserved when the space was added, so the order of the two
        // doesn't matter.
        pdf_write_colormap(p, slot);
    }
}

/* ---- the colour spaces as page resources ------------------------------------ */

namespace {

// Gives 0 when the list doesn't exist, so a loop over this count never reaches the other
// callbacks, which read the array without a test.
int colorspace_count(PDF *p)
{
    return p->colorspaces != NULL ? p->colorspaces_number : 0;
}

pdc_bool colorspace_used(PDF *p, int n)
{
    return p->colorspaces[n].used_on_current_page;
}

void colorspace_set_used(PDF *p, int n, pdc_bool used)
{
    p->colorspaces[n].used_on_current_page = used;
}

/* the device spaces have no object and are never listed */
pdc_id colorspace_obj_id(PDF *p, int n)
{
    return p->colorspaces[n].obj_id;
}

} /* namespace */

// Connects the list with the shared page-resource code. The "/C" prefix has to match the "/C%d"
// that pdf_write_color_values puts into content streams, or the names used there would not
// resolve.
const pdf_resource_kind pdf_colorspace_resources = {
    pdf_res_colorspaces, "/ColorSpace", "/C", colorspace_count,
    colorspace_used, colorspace_set_used, colorspace_obj_id
};

void pdf_write_page_colorspaces(PDF *p)
{
    pdf_write_page_resources(p, &pdf_colorspace_resources);
}

void pdf_get_page_colorspaces(PDF *p, pdf_reslist *rl)
{
    pdf_get_page_resources(p, &pdf_colorspace_resources, rl);
}

void pdf_mark_page_colorspace(PDF *p, int n)
{
    pdf_mark_page_resource(p, &pdf_colorspace_resources, n);
}

void pdf_write_function_dict(PDF *p, pdf_color *c0, pdf_color *c1,
                             pdc_scalar N)
{
    static const char fn[] = "pdf_write_function_dict";
    // The type is taken from c1 and applied to both ends, so c0 has to be in the same space;
    // otherwise its values would be read through the wrong union member.
    pdf_colorspacetype type = p->colorspaces[c1->cs].type;

    pdc_puts(p->out, "<<");
    pdc_puts(p->out, "/FunctionType 2\n");
    pdc_puts(p->out, "/Domain[0 1]\n");
    pdc_printf(p->out, "/N %f\n", N);

    switch (type) {
    case DeviceGray:
        pdc_puts(p->out, "/Range[0 1]\n");
        // A Type 2 function has defaults of 0 for C0 and 1 for C1, so gray ends with these values
        // are left out. From 0 to 0.5 only /C1 is written. The defaults have one component, so RGB
        // and CMYK write both.
        if (c0->val.gray != 0.0)
            pdc_printf(p->out, "/C0[%f]\n", c0->val.gray);
        if (c1->val.gray != 1.0)
            pdc_printf(p->out, "/C1[%f]", c1->val.gray);
        break;
    case DeviceRGB:
        pdc_puts(p->out, "/Range[0 1 0 1 0 1]\n");
        pdc_printf(p->out, "/C0[%f %f %f]\n", c0->val.rgb.r, c0->val.rgb.g,
                   c0->val.rgb.b);
        pdc_printf(p->out, "/C1[%f %f %f]", c1->val.rgb.r, c1->val.rgb.g,
                   c1->val.rgb.b);
        break;
    case DeviceCMYK:
        pdc_puts(p->out, "/Range[0 1 0 1 0 1 0 1]\n");
        pdc_printf(p->out, "/C0[%f %f %f %f]\n", c0->val.cmyk.c,
                   c0->val.cmyk.m, c0->val.cmyk.y, c0->val.cmyk.k);
        pdc_printf(p->out, "/C1[%f %f %f %f]", c1->val.cmyk.c,
                   c1->val.cmyk.m, c1->val.cmyk.y, c1->val.cmyk.k);
        break;
    default:
        unknown_colorspace(p, fn, "(unknown)", type);
        return;
    }

    pdc_puts(p->out, ">>");
}

/* ---- colours in option lists ---------------------------------------------- */

void pdf_init_coloropt(PDF *p, pdf_coloropt *c)
{
    (void) p;
    // Gray with all values 0 means black, which is what remains if the option is absent or has no
    // values.
    c->name[0] = 0;
    c->type = color_gray;
    for (double &v : c->value)
        v = 0.0;
}

void pdf_parse_coloropt(PDF *p, const char *optname, char **optvalue, int ns,
                        int maxtype, pdf_coloropt *c)
{
    // No values leave c untouched, so it must have gone through pdf_init_coloropt before.
    if (ns == 0)
        return;

    const char *keyword = optvalue[0];
    int type = pdc_get_keycode_ci(keyword, pdf_colortype_keylist);
    // The caller limits the types through maxtype; a keyword that exists but lies above the limit
    // gets the same error as an unknown one.
    if (type == pdc_code_notfound || type > maxtype) {
        pdc_error(p->pdc, 1414, optname,
                  pdc_errprintf(p->pdc, "%.256s", keyword), 0, 0);
        return;
    }
    if (type == color_spotname || type == color_spot) {
        pdc_error(p->pdc, 2014, 0, 0, 0, 0);
        return;
    }

    // The keyword itself counts as one value: "rgb" needs 4 strings and "none" just 1. Fewer give
    // error 1402 and more give 1404, so the loop below never reads past the strings supplied.
    int expected = 1 + pdc_get_keycode_ci(keyword, pdf_colorcomp_keylist);
    if (ns < expected) {
        pdc_error(p->pdc, 1402, optname, int2str(p, expected), 0, 0);
        return;
    }
    if (ns > expected) {
        pdc_error(p->pdc, 1404, optname, int2str(p, expected), 0, 0);
        return;
    }

    c->type = type;
    for (int i = 0; i < 4; i++) {
        if (i + 1 < ns) {
            const char *text = optvalue[i + 1];
            pdc_bool ok;

            if (type == color_pattern) {
                // Parsed as a whole number so that 1.5 can't name a pattern. The handle is kept as
                // the caller wrote it; pdf_setcolor_internal makes the shift for hastobepos.
                int iz = 0;
                ok = pdc_str2integer(text, 0, &iz);
                c->value[i] = iz;
                c->name[0] = 0;
            } else {
                ok = pdc_str2double(text, &c->value[i]);
            }
            if (!ok) {
                pdc_error(p->pdc, 1412, optname,
                          pdc_errprintf(p->pdc, "%.256s", text), 0, 0);
                return;
            }
        } else {
            // Components that weren't given are still defined. Gray is spread over all four, so
            // "gray 0.5" gives 0.5 four times, while "rgb" gets 0 in the last place.
            c->value[i] = type == color_gray ? c->value[0] : 0.0;
        }
    }

    if (type == color_none || type == color_gray || type == color_rgb ||
        type == color_cmyk) {
        for (int i = 0; i + 1 < ns; i++) {
            double v = c->value[i];
            // Written as a negated range test so that NaN, which fails both comparisons, is
            // refused as well. Only the given components are looked at, and pattern handles don't
            // come here, as they may exceed a colour value.
            if (!(v >= 0.0 && v <= PDF_COLOR_MAXVALUE)) {
                pdc_error(p->pdc, 1412, optname,
                          pdc_errprintf(p->pdc, "%f", v), 0, 0);
                return;
            }
        }
    }
}

void pdf_set_coloropt(PDF *p, int drawmode, pdf_coloropt *c)
{
    // "none" leaves the current colour as it is; a caller that wants no painting has to look at
    // c->type itself.
    if (c->type == color_none)
        return;
    if (c->type == color_spotname) {
        pdc_error(p->pdc, 2014, 0, 0, 0, 0);
        return;
    }
    // All four values are passed on whatever the type; the setter reads only those that belong to
    // it. The range checks run again there, which covers options that were filled in without the
    // parser.
    pdf_setcolor_internal(p, drawmode, c->type, c->value[0], c->value[1],
                          c->value[2], c->value[3]);
}

void pdf_logg_coloropt(PDF *p, pdf_coloropt *c, pdc_bool newline)
{
    // The opening brace and keyword are logged first, and each branch adds its values and the
    // closing brace, so a new type needs a branch here to have its values shown.
    const char *keyword = pdc_get_keyword(c->type, pdf_colortype_keylist);

    pdc_logg(p->pdc, "{%s ", keyword != NULL ? keyword : "");
    switch (c->type) {
    case color_gray:
    case color_spot:
    case color_pattern:
    case color_iccbasedgray:
        pdc_logg(p->pdc, "%g}", c->value[0]);
        break;
    case color_rgb:
    case color_iccbasedrgb:
    case color_lab:
        pdc_logg(p->pdc, "%g %g %g}", c->value[0], c->value[1], c->value[2]);
        break;
    case color_cmyk:
    case color_iccbasedcmyk:
        pdc_logg(p->pdc, "%g %g %g %g}", c->value[0], c->value[1],
                 c->value[2], c->value[3]);
        break;
    case color_spotname:
        pdc_logg(p->pdc, "{%s} %g}", c->name, c->value[0]);
        break;
    // Reached by color_none, which has no values and logs as "{none }".
    default:
        pdc_logg(p->pdc, "}");
        break;
    }
    if (newline)
        pdc_logg(p->pdc, "\n");
}
