/* Annotations: creation with the per-type option checks and custom
 * entries, the rectangle and its points, copies on the instances of a
 * matchbox; the /Annots array and the annotation objects written at page
 * end with their embedded files; the older link, note and attachment
 * functions with the border settings and launch-link strings they take
 * from the library context. */
#include "p_annots.h"

#include <cmath>
#include <cstring>

#include "p_actions.h"
#include "p_font.h"
#include "p_gstate.h"
#include "p_hyper.h"
#include "p_image.h"
#include "p_mbox.h"
#include "p_page.h"
#include "p_text.h"
#include "p_util.h"
#include "pc_contain.h"
#include "pc_file.h"
#include "pc_output.h"
#include "pc_printf.h"
#include "pc_resource.h"
#include "pc_util.h"

/* ---- tables ----------------------------------------------------------- */

static const pdc_keyconn pdf_annottype_pdfkeylist[] = {
    {"Text", ann_text},
    {"Link", ann_link},
    {"FreeText", ann_freetext},
    {"Line", ann_line},
    {"Square", ann_square},
    {"Circle", ann_circle},
    {"Highlight", ann_highlight},
    {"Underline", ann_underline},
    {"Squiggly", ann_squiggly},
    {"StrikeOut", ann_strikeout},
    {"Stamp", ann_stamp},
    {"Polygon", ann_polygon},
    {"PolyLine", ann_polyline},
    {"Ink", ann_ink},
    {"Popup", ann_popup},
    {"FileAttachment", ann_fileattachment},
    {"3D", ann_3d},
    {"Movie", ann_movie},
    {NULL, 0}
};

// The codes are positions in this list and are not written out. A name given in any letter case is
// looked up to its code, then the code is turned back into the spelling held here, so "note" comes
// out as "Note", as PDF names are case-sensitive.
static const pdc_keyconn pdf_text_iconnames_pdfkeylist[] = {
    {"Comment", 0}, {"Help", 1}, {"Key", 2}, {"Insert", 3},
    {"NewParagraph", 4}, {"Note", 5}, {"Paragraph", 6}, {NULL, 0}
};

static const pdc_keyconn pdf_stamp_iconnames_pdfkeylist[] = {
    {"Approved", 0}, {"AsIs", 1}, {"Confidential", 2}, {"Departmental", 3},
    {"Draft", 4}, {"Experimental", 5}, {"Expired", 6}, {"Final", 7},
    {"ForComment", 8}, {"ForPublicRelease", 9}, {"NotApproved", 10},
    {"NotForPublicRelease", 11}, {"Sold", 12}, {"TopSecret", 13},
    {NULL, 0}
};

static const pdc_keyconn pdf_attach_iconnames_pdfkeylist[] = {
    {"Graph", 0}, {"Paperclip", 1}, {"PushPin", 2}, {"Tag", 3}, {NULL, 0}
};

// These codes index pdf_borderstyle_pdfkeys when /BS is written, so both tables and the border_
// values must stay in the same order: a dashed border has to reach "D", a beveled one "B".
static const pdc_keyconn pdf_borderstyle_keylist[] = {
    {"solid", border_solid}, {"dashed", border_dashed},
    {"beveled", border_beveled}, {"inset", border_inset},
    {"underline", border_underline}, {NULL, 0}
};
static const char *const pdf_borderstyle_pdfkeys[] = {"S", "D", "B", "I",
                                                      "U"};

// The code is the index into pdf_highlight_pdfkeys. Code 1, invert, is the default set in
// pdf_reclaim_annot and is what a PDF viewer assumes without /H, so write_annot leaves the entry
// out for it.
static const pdc_keyconn pdf_highlight_keylist[] = {
    {"none", 0}, {"invert", 1}, {"outline", 2}, {"push", 3}, {NULL, 0}
};
static const char *const pdf_highlight_pdfkeys[] = {"N", "I", "O", "P"};

// The disp_ values are ORed directly into the /F flags by write_annot, so they must be PDF
// annotation flag bits. disp_noprint is the exception: it is compared, not ORed, and leaves the
// Print bit unset.
static const pdc_keyconn pdf_display_keylist[] = {
    {"visible", disp_visible}, {"hidden", disp_hidden},
    {"noview", disp_noview}, {"noprint", disp_noprint}, {NULL, 0}
};

static const pdc_keyconn pdf_alignment_keylist[] = {
    {"left", 0}, {"center", 1}, {"right", 2}, {NULL, 0}
};

// write_annot puts these keywords into /LE as they stand, so they are spelled as PDF names. Code 0
// on both ends means that the entry is left out.
static const pdc_keyconn pdf_endingstyles_keylist[] = {
    {"None", 0}, {"Square", 1}, {"Circle", 2}, {"Diamond", 3},
    {"OpenArrow", 4}, {"ClosedArrow", 5}, {NULL, 0}
};

// Both keywords have negative codes because the same option also takes a template handle, which is
// zero or more. pdf__create_annotation keeps a negative code as it is and turns a handle into an
// object id.
static const pdc_keyconn pdf_movieposter_keylist[] = {
    {"none", -1}, {"auto", -2}, {NULL, 0}
};

static const pdc_keyconn pdf_playmode_keylist[] = {
    {"Once", 0}, {"Open", 1}, {"Repeat", 2}, {"Palindrome", 3}, {NULL, 0}
};

// The code lies outside the numeric range of the option, which starts at 1e-6, so no scale a user
// gives can be taken for it. windowscale_fraction tests for the same number, and the two must be
// changed together.
static const pdc_keyconn pdf_windowscale_keylist[] = {
    {"fullscreen", -9999}, {NULL, 0}
};

// The codes are the case labels in pdf_parse_and_write_annot_customlist, where code 1, string, is
// handled by the default branch.
static const pdc_keyconn pdf_keytype_keylist[] = {
    {"boolean", 0}, {"string", 1}, {"name", 2}, {NULL, 0}
};

// Keys that a custom entry may not use, since options of the annotation or write_annot itself
// produce them. A second copy of a key in one dictionary would make its value ambiguous. The code
// 1 has no meaning beyond "found".
static const pdc_keyconn pdf_forb_entries_pdfkeylist[] = {
    {"A", 1}, {"BS", 1}, {"C", 1}, {"F", 1}, {"FS", 1}, {"H", 1},
    {"IC", 1}, {"InkList", 1}, {"L", 1}, {"LE", 1}, {"Movie", 1},
    {"Parent", 1}, {"Popup", 1}, {"Q", 1}, {"QuadPoints", 1}, {"Rect", 1},
    {"Subtype", 1}, {"T", 1}, {"Vertices", 1}, {"3DD", 1}, {"3DV", 1},
    {"3DA", 1}, {NULL, 0}
};

// These keys are open to custom entries but also have an option of their own. The code is a bit
// for ann->mask, by which pdf_opt_alrdef refuses the option when the custom list has already
// supplied the key.
static const pdc_keyconn pdf_perm_entries_pdfkeylist[] = {
    {"Contents", PDF_ANN_CONTENTS}, {"Name", PDF_ANN_NAME},
    {"NM", PDF_ANN_NM}, {"Open", PDF_ANN_OPEN}, {NULL, 0}
};

#define ANN_ANYLEN 65535.0

// The numbers after the flags are the least and greatest count of values, then the least and
// greatest value, or length for strings. So "line" takes exactly four numbers, "dasharray" one or
// two, and "filename" may not be empty. Handle and keyword options leave the last pair at 0.
extern const pdc_defopt pdf_create_annot_options[] = {
    {"annotwarning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"usercoordinates", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},
    {"custom", pdc_stringlist, 0, 1, 64, 0.0, ANN_ANYLEN, NULL},
    {"name", pdc_stringlist, 0, 1, 1, 0.0, ANN_ANYLEN, NULL},
    {"parentname", pdc_stringlist, 0, 1, 1, 0.0, ANN_ANYLEN, NULL},
    {"popup", pdc_stringlist, 0, 1, 1, 0.0, ANN_ANYLEN, NULL},
    {"title", pdc_stringlist, 0, 1, 1, 0.0, ANN_ANYLEN, NULL},
    {"subject", pdc_stringlist, pdc_optflag_pdf15, 1, 1, 0.0, ANN_ANYLEN,
     NULL},
    {"annotcolor", pdc_stringlist, 0, 1, 5, 0.0, PDF_MAX_COLORNAME - 1,
     NULL},
    {"borderstyle", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,
     pdf_borderstyle_keylist},
    {"dasharray", pdc_scalarlist, 0, 1, 2, 1e-6, 1e18, NULL},
    {"linewidth", pdc_integerlist, 0, 1, 1, 0.0, 65535.0, NULL},
    {"opacity", pdc_scalarlist,
     pdc_optflag_pdf14 | pdc_optflag_percent | pdc_optflag_percentrange, 1,
     1, 0.0, 1.0, NULL},
    {"highlight", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_highlight_keylist},
    {"display", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_display_keylist},
    {"zoom", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"rotate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"readonly", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"locked", pdc_booleanlist, pdc_optflag_pdf14, 1, 1, 0.0, 0.0, NULL},
    {"open", pdc_booleanlist, pdc_optflag_pdf14, 1, 1, 0.0, 0.0, NULL},
    {"createdate", pdc_booleanlist, pdc_optflag_pdf15, 1, 1, 0.0, 0.0, NULL},
    {"fillcolor", pdc_stringlist, 0, 2, 5, 0.0, PDF_MAX_COLORNAME - 1, NULL},
    {"alignment", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_alignment_keylist},
    {"font", pdc_fonthandle, 0, 1, 1, 0.0, 0.0, NULL},
    {"fontsize", pdc_scalarlist,
     pdc_optflag_firstkeyword | pdc_optflag_equalsplits, 1, 2, 0.0, 1e18,
     pdf_fontsize_keylist},
    {"orientate", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_orientate_keylist},
    {"contents", pdc_stringlist, 0, 1, 1, 0.0, ANN_ANYLEN, NULL},
    {"destination", pdc_stringlist, 0, 1, 1, 0.0, ANN_ANYLEN, NULL},
    {"destname", pdc_stringlist, pdc_optflag_yieldprev1, 1, 1, 0.0,
     ANN_ANYLEN, NULL},
    {"filename", pdc_stringlist, 0, 1, 1, 1.0, 1024.0, NULL},
    {"mimetype", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},
    {"iconname", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},
    {"endingstyles", pdc_keywordlist, 0, 2, 2, 0.0, 0.0,
     pdf_endingstyles_keylist},
    {"interiorcolor", pdc_stringlist, 0, 1, 5, 0.0, PDF_MAX_COLORNAME - 1,
     NULL},
    {"cloudy", pdc_scalarlist, pdc_optflag_pdf15, 1, 1, 0.0, 2.0, NULL},
    {"line", pdc_scalarlist, 0, 4, 4, -1e18, 1e18, NULL},
    {"polylinelist", pdc_polylinelist, 0, 1, 8191, -1e18, 1e18, NULL},
    {"action", pdc_stringlist, 0, 1, 1, 0.0, ANN_ANYLEN, NULL},
    {"usematchbox", pdc_stringlist, 0, 1, 1, 0.0, ANN_ANYLEN, NULL},
    {"layer", pdc_layerhandle, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL},
    {"3dactivate", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0,
     ANN_ANYLEN, NULL},
    {"3dbox", pdc_scalarlist, pdc_optflag_refused, 4, 4, -1e18, 1e18, NULL},
    {"3ddata", pdc_3ddatahandle, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL},
    {"3dinteractive", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0, 0.0,
     NULL},
    {"3dshared", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL},
    {"3dinitialview", pdc_3dviewhandle, pdc_optflag_refused, 1, 1, 0.0, 0.0,
     NULL},
    {"movieposter", pdc_templatehandle, pdc_optflag_firstkeyword, 1, 1, 0.0,
     0.0, pdf_movieposter_keylist},
    {"showcontrols", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"playmode", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_playmode_keylist},
    {"windowscale", pdc_scalarlist, pdc_optflag_firstkeyword, 1, 1, 1e-6,
     1e18, pdf_windowscale_keylist},
    {"windowposition", pdc_scalarlist, 0, 1, 2, 0.0, 100.0,
     pdf_position_keylist},
    {"soundvolume", pdc_scalarlist, 0, 1, 1, -1.0, 1.0, NULL},
    PDC_OPT_TERMINATE
};

// The option list inside one element of "custom". All three options are required and neither key
// nor value may be empty, so the parser of the list can read the first string of both without a
// test.
extern const pdc_defopt pdf_custom_list_options[] = {
    {"key", pdc_stringlist, pdc_optflag_required, 1, 1, 1.0, 127.0, NULL},
    {"type", pdc_keywordlist, pdc_optflag_required, 1, 1, 0.0, 0.0,
     pdf_keytype_keylist},
    {"value", pdc_stringlist, pdc_optflag_required, 1, 1, 1.0, ANN_ANYLEN,
     NULL},
    PDC_OPT_TERMINATE
};

namespace {

} // namespace

/* ---- the annotation vector ---------------------------------------------- */

static void pdf_reclaim_annot(void *item)
{
    // Gives a new vector element its defaults. Zero is right for most fields, so only the others
    // follow. They go together with the tests in write_annot, which leave out an entry whose field
    // still has its default: changing one without the other changes the PDF written for untouched
    // options.
    pdf_annot *a = (pdf_annot *) item;

    std::memset(a, 0, sizeof *a);
    a->obj_id = PDC_BAD_ID;
    a->annotcolor.type = color_none;
    a->interiorcolor.type = color_none;
    a->fillcolor.type = color_gray;
    a->linewidth = 1;
    a->opacity = 1.0;
    a->borderstyle = border_solid;
    a->dasharray[0] = a->dasharray[1] = 3;
    a->highlight = 1;
    a->display = disp_visible;
    a->zoom = pdc_true;
    a->rotate = pdc_true;
    // Zero is a valid font handle, so -1 marks "no font given". The same holds for cloudy below,
    // where 0 is a valid intensity and only values above -1 lead to a /BE entry.
    a->font = -1;
    a->cloudy = -1;
    a->movieposter = PDC_BAD_ID;
    a->windowposition[0] = a->windowposition[1] = 50;
    a->soundvolume = 1.0;
    a->embedded_id = PDC_BAD_ID;
}

static void pdf_release_annot(void *context, void *item)
{
    PDF *p = (PDF *) context;
    pdc_core *pdc = p->pdc;
    pdf_annot *a = (pdf_annot *) item;

    // A copy made for a further matchbox instance holds the same string, destination and custom
    // pointers as its original. Only the original frees them, otherwise they would be freed once
    // per instance. A new owned field has to be added here, inside this branch.
    if (!a->iscopy) {
        pdf_cleanup_destination(p, a->dest);
        // iconname is missing from this list on purpose: it points into one of the static keyword
        // tables and does not belong to the record.
        char **strs[] = {&a->name, &a->parentname, &a->popup, &a->title,
                         &a->subject, &a->contents, &a->filename,
                         &a->nativefilename, &a->mimetype, &a->action};
        for (char **s : strs) {
            pdc_free(pdc, *s);
            *s = NULL;
        }
        pdc_free(pdc, a->line);
        if (a->custom != NULL)
            pdc_cleanup_optstringlist(pdc, a->custom, a->ncustoms);
    }
    a->dest = NULL;
    a->line = NULL;
    a->custom = NULL;
    a->ncustoms = 0;
    // The outline is freed for copies too, because each instance gets its own from
    // pdf_init_rectangle.
    a->polylinelist = (pdc_polyline *) pdc_delete_polylinelist(
        pdc, a->polylinelist, a->nplines);
    a->nplines = 0;
}

static const pdc_ced pdf_annot_ced = {
    sizeof(pdf_annot), pdf_reclaim_annot, pdf_release_annot, NULL
};

static const pdc_vtr_parms pdf_annot_parms = {0, 10, 10};

// Adds a record to the current annotation list, making the vector when there is none yet. The
// record is in the vector from the start, so whatever the caller hangs on it is freed with the
// vector even if a later step raises an error. The coordinate and encoding settings are taken from
// the context here; options may override them afterwards.
pdf_annot *pdf_new_annot(PDF *p, pdf_annottype atype)
{
    pdc_vtr *annots = pdf_get_annots_list(p);

    if (annots == NULL) {
        annots = pdc_vtr_new(p->pdc, &pdf_annot_ced, p, &pdf_annot_parms);
        pdf_set_annots_list(p, annots);
    }
    pdf_annot *ann = (pdf_annot *) pdc__vtr_push(annots);
    ann->atype = atype;
    ann->usercoordinates = p->usercoordinates;
    ann->hypertextencoding = p->hypertextencoding;
    ann->hypertextcodepage = p->hypertextcodepage;
    pdf_init_coloropt(p, &ann->fillcolor);
    return ann;
}

// Removes the record pushed last. When it is the only one, the whole vector goes and the list is
// reset to NULL, so the page is left as if no annotation had been made. The caller's pointer to
// the record is invalid after this.
void pdf_delete_last_annot(PDF *p)
{
    pdc_vtr *annots = pdf_get_annots_list(p);

    if (annots == NULL)
        return;
    if (pdc_vtr_size(annots) > 1) {
        pdc_vtr_pop(annots);
    } else {
        pdc_vtr_delete(annots);
        pdf_set_annots_list(p, NULL);
    }
}

// The matrix of the current graphics state level. Annotation coordinates are default page
// coordinates in PDF, so user coordinates are mapped with it at creation; later changes of the
// matrix do not move an existing annotation.
static const pdc_matrix *current_ctm(PDF *p)
{
    return &p->curr_ppt->gstate[p->curr_ppt->sl].ctm;
}

// Sets both the outline and the /Rect of a record, replacing an earlier outline. With a polyline
// the four numbers are ignored and its corners are transformed whatever usercoordinates says.
// Without one, the numbers go through the matrix only for user coordinates: with a shift by (100,
// 50), the box 0 0 10 20 becomes 100 50 110 70.
void pdf_init_rectangle(PDF *p, pdf_annot *ann, pdc_scalar llx,
                        pdc_scalar lly, pdc_scalar urx, pdc_scalar ury,
                        pdc_vector *polyline)
{
    pdc_core *pdc = p->pdc;
    const pdc_matrix *ctm = current_ctm(p);

    pdc_check_number(pdc, "llx", llx);
    pdc_check_number(pdc, "lly", lly);
    pdc_check_number(pdc, "urx", urx);
    pdc_check_number(pdc, "ury", ury);

    ann->polylinelist = (pdc_polyline *) pdc_delete_polylinelist(
        pdc, ann->polylinelist, ann->nplines);
    ann->nplines = 0;
    ann->polylinelist = (pdc_polyline *) pdc_malloc(
        pdc, sizeof(pdc_polyline), "pdf_init_rectangle");
    // The list is made valid, with one empty line, before the points are allocated. If that second
    // allocation fails, the record can still be released without reading unset memory.
    ann->polylinelist[0].np = 0;
    ann->polylinelist[0].p = NULL;
    ann->nplines = 1;
    ann->polylinelist[0].p = (pdc_vector *) pdc_malloc(
        pdc, 5 * sizeof(pdc_vector), "pdf_init_rectangle");
    ann->polylinelist[0].np = 5;
    pdc_vector *pl = ann->polylinelist[0].p;

    pdc_bool transformed = pdc_false;
    if (polyline != NULL) {
        /* the four corners of a matchbox; the outline closes with the
         * first one */
        for (int i = 0; i < 4; i++)
            pdc_transform_point(ctm, polyline[i].x, polyline[i].y, &pl[i].x,
                                &pl[i].y);
        // The fifth point repeats the first to close the outline. pdf_permute_coordinates
        // recognizes such an outline by its five points, and write_annot drops the closing point
        // again for /QuadPoints.
        pl[4] = pl[0];
        transformed = pdc_true;
    } else {
        pdc_rectangle r;
        pdc_rect_init(&r, llx, lly, urx, ury);
        pdc_rect2polyline(ann->usercoordinates ? ctm : NULL, &r, pl);
        transformed = ann->usercoordinates;
    }
    // Under a rotated or skewed matrix the box is no longer upright, so /Rect is taken from the
    // four transformed corners. Untransformed numbers are stored as they were given.
    if (transformed)
        pdc_polyline2rect(pl, 4, &ann->rect);
    else
        pdc_rect_init(&ann->rect, llx, lly, urx, ury);
}

// Reorders the outline of the text markup types from a walk around the box into the row-by-row
// order viewers use for /QuadPoints: corners A B C D A become D C A B D. It must run once after
// each pdf_init_rectangle; a second run would reorder the points again. Other types and outlines
// from the polylinelist option do not match the test.
static void pdf_permute_coordinates(pdf_annot *ann, pdf_annottype atype)
{
    if (ann->nplines == 1 && ann->polylinelist[0].np == 5 &&
        (atype & (ann_highlight | ann_underline | ann_squiggly |
                  ann_strikeout))) {
        pdc_vector *pl = ann->polylinelist[0].p;
        pdc_vector v[5] = {pl[3], pl[2], pl[0], pl[1], pl[3]};
        for (int i = 0; i < 5; i++)
            pl[i] = v[i];
    }
}

// Tells whether an option has no meaning for the annotation type and warns if so. The types are
// single bits, so intendatypes is an OR of all that fit. Some callers ignore the result and keep
// the value; that has no effect on the output, since write_annot reads these fields only for the
// fitting types.
static pdc_bool pdf_opt_effectless(PDF *p, const char *keyword,
                                   pdf_annottype curratype, int intendatypes)
{
    if ((curratype & intendatypes) != 0)
        return pdc_false;
    pdc_warning(p->pdc, 2880, keyword,
                pdc_get_keyword(curratype, pdf_annottype_pdfkeylist), 0, 0);
    return pdc_true;
}

// Raises an error when a custom entry has already supplied the key that this option would write.
// It depends on the custom list having been parsed before, as that fills ann->mask.
static void pdf_opt_alrdef(PDF *p, const char *keyword, pdf_annot *ann,
                           int flag)
{
    if (ann->mask & flag)
        pdc_error(p->pdc, 2886, keyword, 0, 0, 0);
}

/* ---- custom entries ------------------------------------------------------- */

static const char *cut256(PDF *p, const char *text)
{
    // Shortens a text for an error message. A text of up to 256 bytes is returned itself; a longer
    // one is cut in a temporary copy, so the caller must neither change nor free the result.
    if (std::strlen(text) <= 256)
        return text;
    char *cut = pdc_strdup_tmp(p->pdc, text);
    cut[256] = 0;
    return cut;
}

// Goes over the custom entries in one of two modes. At creation, with output false, it checks
// them, so that errors surface in the user's call, and records the keys in ann->mask. At page end,
// with output true, it runs the same checks again and writes each entry into the open dictionary
// of the annotation.
static void pdf_parse_and_write_annot_customlist(PDF *p, pdf_annot *ann,
                                                 pdc_bool output)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;

    for (int i = 0; i < ann->ncustoms; i++) {
        pdc_resopt *resopts = pdc_parse_optionlist(
            pdc, ann->custom[i], pdf_custom_list_options, NULL, pdc_true);
        char **strlist = NULL;
        int type = 0;

        pdc_get_optvalues("key", resopts, NULL, &strlist);
        const char *key = strlist[0];
        if (pdc_get_keycode(key, pdf_forb_entries_pdfkeylist) !=
            pdc_code_notfound)
            pdc_error(pdc, 2888, cut256(p, key), 0, 0, 0);
        /* a key is one PDF name: no blanks, no delimiters */
        for (const char *c = key; *c; c++) {
            // The unsigned value matters: with a signed char, bytes from 0x80 on would be negative
            // and be reported as blanks by the next test instead of as invalid characters.
            unsigned char u = (unsigned char) *c;
            if (u <= 0x20)
                pdc_error(pdc, 1426, "key", cut256(p, key), 0, 0);
            if (u > 0x7E || std::strchr("()<>[]{}/%#", u) != NULL)
                pdc_error(pdc, 1420, "key", cut256(p, key), 0, 0);
        }
        int perm = pdc_get_keycode(key, pdf_perm_entries_pdfkeylist);
        // The bits outlive this call, and the options "name", "open", "contents" and "iconname"
        // are tested against them later in pdf__create_annotation.
        if (perm != pdc_code_notfound)
            ann->mask |= perm;

        pdc_get_optvalues("type", resopts, &type, NULL);
        pdc_get_optvalues("value", resopts, NULL, &strlist);
        const char *value = strlist[0];

        if (output) {
            pdf_put_pdfname(p, key);
        }
        switch (type) {
        case 0: /* boolean */
            // The value is accepted in any letter case but written in lower case, the only
            // spelling PDF knows for a boolean.
            if (pdc_stricmp(value, "true") != 0 &&
                pdc_stricmp(value, "false") != 0)
                pdc_error(pdc, 1408, "value", cut256(p, value), 0, 0);
            if (output)
                pdc_printf(out, " %s",
                           pdc_stricmp(value, "true") == 0 ? "true"
                                                            : "false");
            break;
        case 2: /* name */
            if (output)
                pdf_put_pdfname(p, value);
            break;
        default: { /* string */
            if (output) {
                // The text is converted at output time, with the encoding stored in the record,
                // because the option list is parsed anew from its stored form. The checking pass
                // leaves string values unconverted.
                char *text = NULL;
                pdf_get_opt_textlist(p, "value", resopts,
                                     ann->hypertextencoding,
                                     ann->hypertextcodepage, 1, NULL, &text,
                                     NULL);
                pdf_put_hypertext(p, text);
            }
            break;
        }
        }
        if (output)
            pdc_puts(out, "\n");
    }
}

/* ---- creation ------------------------------------------------------------- */

static char *take_hypertext(PDF *p, const char *keyword, pdc_resopt *resopts,
                            pdf_annot *ann)
{
    // Fetches an option as hypertext and hands the string over to the record; NULL means that the
    // option was not given. pdc_save_lastopt refers to the option queried last, so no other query
    // on the same resopts may come between the two calls.
    char *text = NULL;

    if (pdf_get_opt_textlist(p, keyword, resopts, ann->hypertextencoding,
                             ann->hypertextcodepage, 1, NULL, &text,
                             NULL) == 0)
        return NULL;
    return (char *) pdc_save_lastopt(resopts, pdc_optkeep_first);
}

// Leaves the colour untouched when the option is missing, so the default from pdf_reclaim_annot
// stays. maxtype is the highest colour type the caller accepts.
static void get_coloropt(PDF *p, const char *keyword, pdc_resopt *resopts,
                         int maxtype, pdf_coloropt *c)
{
    char **strlist = NULL;
    int ns = pdc_get_optvalues(keyword, resopts, NULL, &strlist);

    if (ns > 0)
        pdf_parse_coloropt(p, keyword, strlist, ns, maxtype, c);
}

// Checks the arguments and options and fills a new record; no annotation object is written before
// the page ends. The order of the steps matters: encoding before texts, the custom list before the
// options it may clash with, the font before font size and contents, and the matchbox last,
// because its copies take over the finished record.
void pdf__create_annotation(PDF *p, pdc_scalar llx, pdc_scalar lly,
                            pdc_scalar urx, pdc_scalar ury, const char *type,
                            const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_clientdata cdata;
    char **strlist = NULL;
    int code, ns;

    pdc_check_number(pdc, "llx", llx);
    pdc_check_number(pdc, "lly", lly);
    pdc_check_number(pdc, "urx", urx);
    pdc_check_number(pdc, "ury", ury);

    if (type == NULL || *type == 0)
        pdc_error(pdc, 1100, "type", 0, 0, 0);
    code = pdc_get_keycode_ci(type, pdf_annottype_pdfkeylist);
    if (code == pdc_code_notfound)
        pdc_error(pdc, 1110, "type", type, 0, 0);
    pdf_annottype atype = (pdf_annottype) code;
    if ((atype == ann_polygon || atype == ann_polyline) &&
        p->compatibility < 15)
        pdc_error(pdc, 1214, type, "1.5", 0, 0);

    // Below PDF 1.6 pdf_write_colorentry writes three numbers for a colour, which cannot hold a
    // CMYK value, so the parser is told to accept nothing beyond RGB.
    int maxcolor = p->compatibility < 16 ? (int) color_rgb : (int) color_cmyk;
    pdf_set_clientdata(p, &cdata);
    pdc_resopt *resopts = pdc_parse_optionlist(
        pdc, optlist, pdf_create_annot_options, &cdata, pdc_true);

    pdf_annot *ann = pdf_new_annot(p, atype);
    // This has to be read before pdf_init_rectangle, which uses the flag to decide whether the
    // corners go through the current matrix.
    pdc_get_optvalues("usercoordinates", resopts, &ann->usercoordinates,
                      NULL);
    pdf_init_rectangle(p, ann, llx, lly, urx, ury, NULL);
    // Each hypertext option below is converted with this encoding and code page, so it must be
    // settled before the first of them is read.
    ann->hypertextencoding = pdf_get_hypertextencoding_opt(
        p, resopts, &ann->hypertextcodepage, pdc_true);

    /* each custom entry is an option list of its own, kept as given; its
     * string value becomes hypertext when it is written.  Lists taken from
     * a UTF-8 list are marked as UTF-8 themselves. */
    ns = pdc_get_optvalues("custom", resopts, NULL, &strlist);
    if (ns > 0) {
        pdc_bool isutf8 = pdc_is_lastopt_utf8(resopts);
        // The strings now belong to the record, and replacing an element with its marked copy
        // means freeing the old one. ncustoms is set together with the list, since the release
        // needs the count.
        ann->custom = (char **) pdc_save_lastopt(resopts, pdc_optkeep_values);
        ann->ncustoms = ns;
        if (isutf8) {
            for (int i = 0; i < ns; i++) {
                char *marked = pdc_strdup_withbom(pdc, ann->custom[i]);
                pdc_free(pdc, ann->custom[i]);
                ann->custom[i] = marked;
            }
        }
        // A dry run: nothing is written, but a wrong entry is reported now, and the mask needed by
        // pdf_opt_alrdef is filled.
        pdf_parse_and_write_annot_customlist(p, ann, pdc_false);
    }

    ann->name = take_hypertext(p, "name", resopts, ann);
    if (ann->name != NULL)
        pdf_opt_alrdef(p, "name", ann, PDF_ANN_NM);
    ann->parentname = take_hypertext(p, "parentname", resopts, ann);
    ann->popup = take_hypertext(p, "popup", resopts, ann);
    ann->title = take_hypertext(p, "title", resopts, ann);
    ann->subject = take_hypertext(p, "subject", resopts, ann);

    get_coloropt(p, "annotcolor", resopts, maxcolor, &ann->annotcolor);
    if (pdc_get_optvalues("borderstyle", resopts, &code, NULL))
        ann->borderstyle = (pdf_borderstyle) code;
    ns = pdc_get_optvalues("dasharray", resopts, ann->dasharray, NULL);
    if (ns > 0) {
        // One value serves for both the dash and the gap, so "dasharray 4" is stored as 4 4. The
        // warning below needs the final border style, which is why borderstyle is read first.
        if (ns == 1)
            ann->dasharray[1] = ann->dasharray[0];
        if (ann->borderstyle != border_dashed)
            pdc_warning(pdc, 1430, "dasharray", 0, 0, 0);
    }
    pdc_get_optvalues("linewidth", resopts, &ann->linewidth, NULL);
    pdc_get_optvalues("opacity", resopts, &ann->opacity, NULL);
    if (pdc_get_optvalues("highlight", resopts, &code, NULL)) {
        pdf_opt_effectless(p, "highlight", atype, ann_link);
        ann->highlight = code;
    }
    if (pdc_get_optvalues("display", resopts, &code, NULL))
        ann->display = code;
    pdc_get_optvalues("zoom", resopts, &ann->zoom, NULL);
    pdc_get_optvalues("rotate", resopts, &ann->rotate, NULL);
    pdc_get_optvalues("readonly", resopts, &ann->kreadonly, NULL);
    pdc_get_optvalues("locked", resopts, &ann->locked, NULL);
    if (pdc_get_optvalues("open", resopts, &ann->open, NULL)) {
        pdf_opt_alrdef(p, "open", ann, PDF_ANN_OPEN);
        pdf_opt_effectless(p, "open", atype, ann_text | ann_popup);
    }
    pdc_get_optvalues("createdate", resopts, &ann->createdate, NULL);
    // The first query only asks whether the option is present, so that a colour for another type
    // is warned about and not parsed. CMYK is allowed at any PDF version here because the colour
    // goes into the /DA string as an operator, not into a colour array.
    if (pdc_get_optvalues("fillcolor", resopts, NULL, NULL) &&
        !pdf_opt_effectless(p, "fillcolor", atype, ann_freetext))
        get_coloropt(p, "fillcolor", resopts, (int) color_cmyk,
                     &ann->fillcolor);
    if (pdc_get_optvalues("alignment", resopts, &code, NULL))
        ann->alignment = code;
    if (pdc_get_optvalues("font", resopts, &ann->font, NULL))
        pdf_opt_effectless(p, "font", atype, ann_freetext);
    if (pdc_get_optvalues("fontsize", resopts, NULL, NULL) &&
        !pdf_opt_effectless(p, "fontsize", atype, ann_freetext)) {
        pdf_get_fontsize_option(p, ann->font, resopts, &ann->fontsize);
        // The size was given in user units and has to follow the matrix like the rectangle. If the
        // current matrix doubles all lengths, a size of 12 is stored as 24.
        if (ann->usercoordinates)
            ann->fontsize = pdc_transform_scalar(current_ctm(p),
                                                 ann->fontsize);
    }
    if (pdc_get_optvalues("orientate", resopts, &ann->orientate, NULL))
        pdf_opt_effectless(p, "orientate", atype, ann_freetext | ann_stamp);

    /* contents */
    if (pdc_get_optvalues("contents", resopts, NULL, NULL)) {
        // The text of a free text annotation is shown in a font, so it is converted with that
        // font's encoding and not with the hypertext encoding. Without a font nothing is stored,
        // and the check for required options below then stops the call.
        if (atype == ann_freetext) {
            if (ann->font >= 0) {
                pdf_font *font = &p->fonts[ann->font];
                char *text = NULL;
                if (pdf_get_opt_textlist(p, "contents", resopts, font->ft.enc,
                                         font->codepage, pdc_false, NULL,
                                         &text, NULL) > 0)
                    ann->contents = (char *) pdc_save_lastopt(
                        resopts, pdc_optkeep_first);
                else if (pdc_get_optvalues("contents", resopts, NULL, NULL))
                    ann->contents = (char *) pdc_save_lastopt(
                        resopts, pdc_optkeep_first);
            }
        } else {
            ann->contents = take_hypertext(p, "contents", resopts, ann);
        }
        if (ann->contents != NULL)
            pdf_opt_alrdef(p, "contents", ann, PDF_ANN_CONTENTS);
    }

    /* destination */
    const char *destopt = NULL;
    // A destination takes precedence over a destname. destopt remembers which of the two was used,
    // to name it in the warning if an action replaces it.
    if (pdc_get_optvalues("destination", resopts, NULL, &strlist)) {
        if (!pdf_opt_effectless(p, "destination", atype, ann_link)) {
            ann->dest = pdf_parse_destination_optlist(p, strlist[0], 0,
                                                      pdf_locallink);
            destopt = "destination";
        }
    } else if (pdc_get_optvalues("destname", resopts, NULL, NULL)) {
        if (!pdf_opt_effectless(p, "destname", atype, ann_link)) {
            ann->dest = pdf_get_option_destname(p, resopts,
                                                ann->hypertextencoding,
                                                ann->hypertextcodepage);
            destopt = "destname";
        }
    }

    /* file */
    if (pdc_get_optvalues("filename", resopts, NULL, NULL) &&
        !pdf_opt_effectless(p, "filename", atype,
                            ann_fileattachment | ann_movie)) {
        // An attachment is checked now and its size kept, but its data is read when
        // pdf_write_page_annots embeds it. The file must therefore stay available and unchanged
        // until the page is finished.
        if (atype == ann_fileattachment) {
            char *text = NULL;
            ann->filename = NULL;
            if (pdf_get_opt_textlist(p, "filename", resopts,
                                     ann->hypertextencoding,
                                     ann->hypertextcodepage, -1, NULL, &text,
                                     NULL) > 0) {
                // The name is kept without its UTF-8 mark, because it is used to open the file as
                // well as to write it; the mark is put back for /UF.
                if (std::strncmp(text, PDC_UTF8_BOM, PDC_UTF8_BOM_LEN) == 0)
                    text += PDC_UTF8_BOM_LEN;
                ann->filename = pdc_strdup(pdc, text);
            }
            ann->nativefilename = pdc_strdup(pdc, ann->filename);
            ann->filesize = pdf_check_file(p, ann->filename, pdc_true);
        } else {
            /* a movie file is referred to, not opened */
            pdf_get_opt_filenames(p, "filename", resopts,
                                  ann->hypertextencoding,
                                  ann->hypertextcodepage, &ann->filename,
                                  &ann->nativefilename);
        }
    }

    if (pdc_get_optvalues("mimetype", resopts, NULL, NULL) &&
        !pdf_opt_effectless(p, "mimetype", atype, ann_fileattachment))
        ann->mimetype = (char *) pdc_save_lastopt(resopts, pdc_optkeep_first);

    if (pdc_get_optvalues("iconname", resopts, NULL, &strlist) &&
        !pdf_opt_effectless(p, "iconname", atype,
                            ann_text | ann_stamp | ann_fileattachment)) {
        // The icon is written under the key /Name, so it clashes with a custom entry of that key,
        // not with the option "name", which is written as /NM.
        pdf_opt_alrdef(p, "iconname", ann, PDF_ANN_NAME);
        // The icon names differ by type, and a name valid for a stamp is an error for a note. The
        // text list is the last choice because the test above lets only these three types through.
        const pdc_keyconn *icons =
            atype == ann_stamp ? pdf_stamp_iconnames_pdfkeylist
            : atype == ann_fileattachment ? pdf_attach_iconnames_pdfkeylist
                                          : pdf_text_iconnames_pdfkeylist;
        code = pdc_get_keycode_ci(strlist[0], icons);
        if (code == pdc_code_notfound)
            pdc_error(pdc, 1414, "iconname", strlist[0], 0, 0);
        ann->iconname = pdc_get_keyword(code, icons);
    }

    // The values go into a local array first, so an option that does not fit the type leaves the
    // record unchanged.
    int endings[2];
    if (pdc_get_optvalues("endingstyles", resopts, endings, NULL) &&
        !pdf_opt_effectless(p, "endingstyles", atype,
                            ann_line | ann_polyline)) {
        ann->endingstyles[0] = endings[0];
        ann->endingstyles[1] = endings[1];
    }
    if (pdc_get_optvalues("interiorcolor", resopts, NULL, NULL) &&
        !pdf_opt_effectless(p, "interiorcolor", atype,
                            ann_line | ann_square | ann_circle |
                                ann_polyline))
        get_coloropt(p, "interiorcolor", resopts, maxcolor,
                     &ann->interiorcolor);
    if (pdc_get_optvalues("cloudy", resopts, &ann->cloudy, NULL))
        pdf_opt_effectless(p, "cloudy", atype, ann_polygon);

    pdc_scalar line[4];
    if (pdc_get_optvalues("line", resopts, line, NULL) &&
        !pdf_opt_effectless(p, "line", atype, ann_line)) {
        if (ann->usercoordinates) {
            pdc_transform_point(current_ctm(p), line[0], line[1], &line[0],
                                &line[1]);
            pdc_transform_point(current_ctm(p), line[2], line[3], &line[2],
                                &line[3]);
        }
        // The four numbers are allocated only when given, so a NULL pointer later tells that the
        // required option is missing, which a line of zeros could not.
        ann->line = (pdc_scalar *) pdc_malloc(pdc, 4 * sizeof(pdc_scalar),
                                              "pdf__create_annotation");
        std::memcpy(ann->line, line, sizeof line);
    }

    pdc_polyline *polylines = NULL;
    ns = pdc_get_optvalues("polylinelist", resopts, NULL, &polylines);
    int markup = ann_highlight | ann_underline | ann_squiggly | ann_strikeout;
    // Without a list the outline from the rectangle stays in use. For the markup types it still
    // has to be brought into /QuadPoints order.
    if (ns == 0) {
        pdf_permute_coordinates(ann, atype);
    } else if (!pdf_opt_effectless(p, "polylinelist", atype,
                                   markup | ann_ink | ann_polygon |
                                       ann_polyline)) {
        for (int i = 0; i < ns; i++) {
            // A line needs two points at least, and a markup area exactly the four corners of a
            // quadrilateral. The check comes before the record is changed, so its outline from the
            // rectangle is still whole when the error is raised.
            if (polylines[i].np < 2 ||
                ((atype & markup) && polylines[i].np != 4))
                pdc_error(pdc, 2884, "polylinelist", 0, 0, 0);
        }
        // This takes the points out of resopts and makes the record their owner, so they can be
        // transformed in place below. /Rect is not derived from them; it remains the rectangle
        // passed to the function.
        polylines = (pdc_polyline *) pdc_save_lastopt(resopts,
                                                      pdc_optkeep_values);
        ann->polylinelist = (pdc_polyline *) pdc_delete_polylinelist(
            pdc, ann->polylinelist, ann->nplines);
        ann->polylinelist = polylines;
        ann->nplines = ns;
        if (ann->usercoordinates)
            for (int i = 0; i < ns; i++)
                for (int k = 0; k < polylines[i].np; k++)
                    pdc_transform_point(current_ctm(p), polylines[i].p[k].x,
                                        polylines[i].p[k].y,
                                        &polylines[i].p[k].x,
                                        &polylines[i].p[k].y);
    }

    if (pdc_get_optvalues("action", resopts, NULL, &strlist)) {
        if (p->compatibility >= 17 && atype != ann_link)
            pdc_error(pdc, 2892,
                      pdc_get_keyword(atype, pdf_annottype_pdfkeylist), 0, 0,
                      0);
        // A link may have either a destination or an action in PDF, not both. The action wins, and
        // the destination is freed here because the pointer is cleared.
        if (ann->dest != NULL) {
            pdf_cleanup_destination(p, ann->dest);
            ann->dest = NULL;
            pdc_warning(pdc, 1436, destopt, "action", 0, 0);
        }
        // With no id list this serves to check the action list at the time of the call. The kept
        // string is parsed again by write_annot, which passes an id list to receive the written
        // objects.
        pdf_parse_and_write_actionlist(p, event_annotation, NULL, strlist[0]);
        ann->action = (char *) pdc_save_lastopt(resopts, pdc_optkeep_first);
    }

    /* movie */
    int poster;
    if (pdc_get_optvalues("movieposter", resopts, &poster, NULL) &&
        !pdf_opt_effectless(p, "movieposter", atype, ann_movie)) {
        // The keyword codes -1 and -2 are stored as they are, a template handle as its object id.
        // write_annot tells the three cases apart by -2 and by values above zero.
        if (poster < 0)
            ann->movieposter = poster;
        else
            ann->movieposter = pdf_get_xobject(p, poster);
    }
    if (pdc_get_optvalues("showcontrols", resopts, &ann->showcontrols, NULL))
        pdf_opt_effectless(p, "showcontrols", atype, ann_movie);
    if (pdc_get_optvalues("playmode", resopts, &ann->playmode, NULL))
        pdf_opt_effectless(p, "playmode", atype, ann_movie);
    if (pdc_get_optvalues("windowscale", resopts, &ann->windowscale, NULL))
        pdf_opt_effectless(p, "windowscale", atype, ann_movie);
    ns = pdc_get_optvalues("windowposition", resopts, ann->windowposition,
                           NULL);
    if (ns > 0 && !pdf_opt_effectless(p, "windowposition", atype, ann_movie))
        pdf_set_position_values(p, ann->windowposition, ns);
    if (pdc_get_optvalues("soundvolume", resopts, &ann->soundvolume, NULL))
        pdf_opt_effectless(p, "soundvolume", atype, ann_movie);

    // Squares and circles get a white colour when none was given, RGB 1 1 1, so a /C entry is
    // written for them in any case.
    if ((atype & (ann_square | ann_circle)) &&
        ann->annotcolor.type == color_none) {
        ann->annotcolor.type = color_rgb;
        ann->annotcolor.value[0] = ann->annotcolor.value[1] =
            ann->annotcolor.value[2] = 1;
        ann->annotcolor.value[3] = 0;
    }

    /* required options; the last missing one is named */
    const char *missing = NULL;
    // The tests run from general to specific and each overwrites the one before. A free text
    // annotation with no options at all misses contents, font size and font, and the message names
    // "font", the one that the other two depend on.
    if (!(atype & (ann_link | ann_popup | ann_movie)) &&
        ann->contents == NULL)
        missing = "contents";
    if (atype == ann_freetext && ann->fontsize == 0)
        missing = "fontsize";
    if (atype == ann_freetext && ann->font == -1)
        missing = "font";
    if ((atype & (ann_fileattachment | ann_movie)) && ann->filename == NULL)
        missing = "filename";
    if (atype == ann_line && ann->line == NULL)
        missing = "line";
    if (missing != NULL)
        pdc_error(pdc, 1428, missing, 0, 0, 0);

    if (atype == ann_freetext) {
        pdf_font *font = &p->fonts[ann->font];
        // The font name written into /DA must differ from the font's own name. If both are equal,
        // or one is missing, the font is refused here and not when the page is written.
        const char *pdfname = pdf_get_pdf_fontname(font);
        if (pdfname == NULL || font->ft.name == NULL ||
            std::strcmp(pdfname, font->ft.name) == 0)
            pdc_error(pdc, 2882, cut256(p, font->ft.name != NULL
                                                ? font->ft.name
                                                : ""),
                      0, 0, 0);
    }

    /* matchboxes */
    if (pdc_get_optvalues("usematchbox", resopts, NULL, &strlist)) {
        int first = 1, last = 1;
        const char *boxname = pdf_get_usematchbox(p, "usematchbox",
                                                  strlist[0], &first, &last);
        // The matchbox has no instance in the requested range, so there is nothing to annotate and
        // the record made above is taken back. The options have still been checked in full.
        if (first > last) {
            pdf_delete_last_annot(p);
            return;
        }
        pdc_vtr *annots = pdf_get_annots_list(p);
        int base = pdc_vtr_size(annots) - 1;
        for (int i = first; i <= last; i++) {
            pdf_annot *target;
            if (i == first) {
                target = (pdf_annot *) pdc__vtr_at(annots, base);
            } else {
                // The original is looked up again for each instance and copied to a local variable
                // before the push, so the copy does not depend on elements keeping their place
                // while the vector grows.
                pdf_annot *orig = (pdf_annot *) pdc__vtr_at(annots, base);
                pdf_annot copy = *orig;
                target = (pdf_annot *) pdc__vtr_push(annots);
                *target = copy;
                target->obj_id = PDC_BAD_ID;
                // Marks that the strings in this element belong to the original. The outline
                // pointer must be cleared as well: pdf_init_rectangle frees the old outline first,
                // and that would be the original's.
                target->iscopy = pdc_true;
                target->polylinelist = NULL;
                target->nplines = 0;
            }
            pdf_mbox *mbox = pdf_get_mbox(p, NULL, boxname, i, NULL);
            pdc_vector corners[5];
            if (mbox != NULL)
                pdf_get_mbox_rectangle(p, mbox, corners);
            else
                for (pdc_vector &v : corners)
                    v.x = v.y = 0;
            // The corners of a matchbox are transformed by pdf_init_rectangle. With the flag set,
            // write_annot also adds /QuadPoints to a link from PDF 1.6 on, so that a rotated box
            // is covered by its real shape.
            target->usercoordinates = pdc_true;
            pdf_init_rectangle(p, target, 0, 0, 0, 0, corners);
            pdf_permute_coordinates(target, atype);
        }
        ann = (pdf_annot *) pdc__vtr_at(annots, base);
    }

    /* a named movie annotation enters the document's names */
    if (atype == ann_movie && ann->name != NULL && ann->name[0] != 0) {
        // The name tree needs the object number before the annotation list is written, so it is
        // allocated here. pdf_write_annots_root keeps an id that is already set. With several
        // matchbox instances the name leads to the first one.
        ann->obj_id = pdc_alloc_id(p->out);
        pdf_insert_name(p, pdc_strdup(pdc, ann->name), names_annots,
                        ann->obj_id);
    }
}

/* ---- output --------------------------------------------------------------- */

pdc_id pdf_write_annots_root(PDF *p, pdc_vtr *annots, pdf_widget *widgetlist)
{
    pdc_output *out = p->out;
    (void) widgetlist;

    // Without annotations no array is written, and the bad id tells the caller that there is
    // nothing to refer to.
    if (annots == NULL || pdc_vtr_size(annots) == 0)
        return PDC_BAD_ID;

    pdc_id result = pdc_begin_obj(out, 0);
    pdc_puts(out, "[");
    for (int i = 0; i < pdc_vtr_size(annots); i++) {
        pdf_annot *ann = (pdf_annot *) pdc__vtr_at(annots, i);
        // The ids of all annotations of the page are settled in this loop. write_annot relies on
        // that both for its own object and for /Popup and /Parent, which may point to an
        // annotation written later, so this function must run before pdf_write_page_annots.
        if (ann->obj_id == PDC_BAD_ID)
            ann->obj_id = pdc_alloc_id(out);
        pdc_printf(out, " %ld 0 R", ann->obj_id);
    }
    pdc_puts(out, "]\n");
    pdc_puts(out, "endobj\n");
    return result;
}

// Writes a colour array whose length tells the colour space: one number for gray, three for RGB,
// four for CMYK. Below PDF 1.6 gray is spread over three numbers, so a level of 0.5 is written as
// 0.5 0.5 0.5. Type color_none writes nothing.
static void pdf_write_colorentry(PDF *p, const char *keyname,
                                 const pdf_coloropt *c)
{
    pdc_output *out = p->out;

    if (p->compatibility < 16) {
        /* three numbers: a gray level stands for the RGB colour of that
         * level */
        if (c->type == color_gray)
            pdc_printf(out, "%s[%f %f %f]\n", keyname, c->value[0],
                       c->value[0], c->value[0]);
        else if (c->type != color_none)
            pdc_printf(out, "%s[%f %f %f]\n", keyname, c->value[0],
                       c->value[1], c->value[2]);
        return;
    }
    switch (c->type) {
    case color_gray:
        pdc_printf(out, "%s[%f]\n", keyname, c->value[0]);
        break;
    case color_rgb:
        pdc_printf(out, "%s[%f %f %f]\n", keyname, c->value[0], c->value[1],
                   c->value[2]);
        break;
    case color_cmyk:
        pdc_printf(out, "%s[%f %f %f %f]\n", keyname, c->value[0],
                   c->value[1], c->value[2], c->value[3]);
        break;
    default:
        break;
    }
}

// Writes the default appearance of a free text annotation: the font selection, followed by the
// colour operator for the text (g, rg or k by colour type). The second part is appended at offset
// n, and the size passed with it shrinks by the same n to stay within the buffer.
static void pdf_write_defappstring(PDF *p, pdf_annot *ann)
{
    char buf[4096];
    const pdf_coloropt *c = &ann->fillcolor;

    if (ann->font < 0)
        return;
    int n = pdc_sprintf_fix(p->pdc, pdc_true, buf, sizeof buf, "/%s %f Tf",
                        pdf_get_pdf_fontname(&p->fonts[ann->font]),
                        ann->fontsize);
    switch (c->type) {
    case color_gray:
        pdc_sprintf_fix(p->pdc, pdc_true, buf + n, sizeof buf - (size_t) n,
                        " %f g", c->value[0]);
        break;
    case color_rgb:
        pdc_sprintf_fix(p->pdc, pdc_true, buf + n, sizeof buf - (size_t) n,
                        " %f %f %f rg", c->value[0],
                    c->value[1], c->value[2]);
        break;
    case color_cmyk:
        pdc_sprintf_fix(p->pdc, pdc_true, buf + n, sizeof buf - (size_t) n,
                        " %f %f %f %f k", c->value[0],
                    c->value[1], c->value[2], c->value[3]);
        break;
    default:
        break;
    }
    pdc_puts(p->out, "/DA");
    pdf_put_hypertext(p, buf);
    pdc_puts(p->out, "\n");
}

// Finds the annotation that "popup" or "parentname" refers to. The first match wins; matchbox
// copies share their original's name but come after it, so the original is found. On NULL the
// callers leave the reference out without an error.
static pdf_annot *find_named(pdc_vtr *annots, const char *name)
{
    for (int i = 0; i < pdc_vtr_size(annots); i++) {
        pdf_annot *a = (pdf_annot *) pdc__vtr_at(annots, i);
        if (a->name != NULL && pdc_wstrcmp(a->name, name) == 0)
            return a;
    }
    return NULL;
}

/* The fraction of 32-bit integers nearest to x > 0: the continued
 * fraction of x, taken exactly (x is a binary fraction, and fmod is
 * exact), up to the last convergent within the limit, or the
 * intermediate fraction after it when that one is nearer. */
static void nearest_fraction(double x, double limit, double *num,
                             double *den)
{
    // frexp and ldexp turn x into a quotient of two whole numbers without any loss. For 1.5 the
    // mantissa is 0.75 and e is 1, so a is 0.75 times 2^53 and b is 2^52.
    int e;
    double a = std::ldexp(std::frexp(x, &e), 53);   /* x = a / b */
    double b = 1;
    if (e >= 53)
        a = std::ldexp(a, e - 53);
    else
        b = std::ldexp(1.0, 53 - e);

    double p0 = 0, q0 = 1, p1 = 1, q1 = 0;  /* the last two convergents */
    // Euclid's algorithm on a and b: each quotient t is the next term of the continued fraction.
    // The remainder is taken first and subtracted, so the division comes out whole, and adding 0.5
    // before floor absorbs its rounding. A remainder of 0 means that p1/q1 is x itself.
    while (b != 0) {
        double r = std::fmod(a, b);
        double t = std::floor((a - r) / b + 0.5);
        double p2 = t * p1 + p0, q2 = t * q1 + q0;

        // For a scale of one third the convergents are 0/1 and 1/3, and the next one is far above
        // the limit. k is then 715827882, the step gives 715827882/2147483647, and since that is
        // further from x, 1/3 stays.
        if (p2 > limit || q2 > limit) {
            /* the largest step toward the next convergent that fits */
            double k = limit;
            if (p1 > 0)
                k = std::floor((limit - p0) / p1);
            if (q1 > 0 && std::floor((limit - q0) / q1) < k)
                k = std::floor((limit - q0) / q1);
            double ps = k * p1 + p0, qs = k * q1 + q0;
            // q1 is still 0 when x itself exceeds the limit. The step is then taken without a
            // comparison, which would divide by zero, and the result is 2147483647/1. That is also
            // why both divisions for k are guarded against a zero divisor.
            if (q1 == 0 || std::fabs(x - ps / qs) < std::fabs(x - p1 / q1)) {
                p1 = ps;
                q1 = qs;
            }
            break;
        }
        p0 = p1;
        q0 = q1;
        p1 = p2;
        q1 = q2;
        a = b;
        b = r;
    }
    *num = p1;
    *den = q1;
}

/* The floating-window scale as a fraction of positive 32-bit integers:
 * a decimal of up to nine places as it stands (1.5 is 15/10), any other
 * scale as the nearest such fraction. */
static void windowscale_fraction(pdc_scalar scale, long *num, long *den)
{
    // The keyword "fullscreen" has no scale of its own, so it is written as the very large ratio
    // 999 to 1.
    if (scale == -9999) {
        *num = 999;
        *den = 1;
        return;
    }
    const double limit = 2147483647.0;
    double n = 1, d = 1;

    // Tries the scale times 1, 10, 100 and so on until the product is whole: 1.5 fails at 1 and
    // gives 15 at 10. The denominator ends at 10^9 and the loop stops when the numerator passes
    // the limit, so both stay within 32 bits.
    for (int places = 0; places <= 9; places++, d *= 10) {
        n = scale * d;
        double whole = std::floor(n + 0.5);
        if (n > limit)
            break;
        // The tolerance is relative, because a decimal such as 0.1 has no exact binary form and
        // its product may miss the whole number by a rounding error. Requiring at least 1 keeps a
        // small scale from being rounded to a numerator of zero.
        if (whole >= 1 && std::fabs(n - whole) <= n * 1e-15) {
            *num = (long) whole;
            *den = (long) d;
            return;
        }
    }
    // So small a scale would be nearer to zero than to any positive fraction within the limit, and
    // the numerator must not become 0.
    if (scale * limit < 0.5) {
        n = 1;                  /* the smallest scale there is */
        d = limit;
    } else {
        nearest_fraction(scale, limit, &n, &d);
    }
    *num = (long) n;
    *den = (long) d;
}

static void put_polyline_points(PDF *p, const pdc_polyline *pl, int np)
{
    for (int k = 0; k < np; k++)
        pdc_printf(p->out, "%f %f ", pl->p[k].x, pl->p[k].y);
}

// Writes one annotation as an object of its own, with the entries common to all types first and
// then those of its type. Its object id must have been allocated by pdf_write_annots_root, and so
// must those of the other annotations in the list, which are searched for popup and parent.
static void write_annot(PDF *p, pdc_vtr *annots, pdf_annot *ann)
{
    pdc_output *out = p->out;
    pdf_annottype atype = ann->atype;
    pdc_id act_idlist[PDF_ANNOT_NEVENTS];

    // Actions are objects themselves, and one object cannot be opened inside another, so they are
    // written before the annotation starts. Their ids wait in act_idlist until
    // pdf_write_action_entries refers to them; the array is set, and read, only if there is an
    // action.
    if (ann->action != NULL) {
        for (pdc_id &id : act_idlist)
            id = PDC_BAD_ID;
        pdf_parse_and_write_actionlist(p, event_annotation, act_idlist,
                                       ann->action);
    }

    pdc_begin_obj(out, ann->obj_id);
    pdc_puts(out, "<<");
    pdc_puts(out, "/Type/Annot\n");
    pdc_printf(out, "/Subtype/%s\n",
               pdc_get_keyword(atype, pdf_annottype_pdfkeylist));

    // Texts from the older functions carry a byte count, which is passed on so that the text need
    // not end at its first zero byte. Texts from options have a count of 0 and are
    // zero-terminated, for which -1 is passed.
    if (ann->contents != NULL &&
        (ann->contents_len > 0 || ann->contents[0] != 0)) {
        pdc_puts(out, "/Contents");
        if (atype == ann_freetext)
            pdf_put_fieldtext(p, ann->contents, ann->font);
        else
            pdf_put_hypertext_len(p, ann->contents,
                                  ann->contents_len > 0 ? ann->contents_len
                                                        : -1);
        pdc_puts(out, "\n");
    }

    pdc_printf(out, "%s %ld 0 R\n", "/P", pdf_get_page_id(p, 0));
    pdc_printf(out, "/Rect[%f %f %f %f]\n", ann->rect.llx, ann->rect.lly,
               ann->rect.urx, ann->rect.ury);

    if (ann->name != NULL && ann->name[0] != 0) {
        pdc_puts(out, "/NM");
        pdf_put_hypertext(p, ann->name);
        pdc_puts(out, "\n");
    }

    // The bits are those of the PDF standard: 4 Print, 8 NoZoom, 16 NoRotate, 64 ReadOnly, 128
    // Locked. zoom and rotate are stored the other way round, so switching off both adds 8 + 16 =
    // 24. A value of 0 is the PDF default and is left out.
    int flags = 0;
    if (ann->display != disp_noprint)
        flags |= 4 | ann->display;
    if (!ann->zoom)
        flags |= 8;
    if (!ann->rotate)
        flags |= 16;
    if (ann->kreadonly)
        flags |= 64;
    if (ann->locked)
        flags |= 128;
    if (flags != 0)
        pdc_printf(out, "/F %d\n", flags);

    // A solid border of width 1 is what a viewer assumes anyway. Any other border is written
    // twice, as the /BS dictionary and as the older /Border array, and the two must be kept in
    // agreement.
    if (ann->linewidth != 1 || ann->borderstyle != border_solid) {
        pdc_puts(out, "/BS");
        pdc_puts(out, "<<");
        pdc_printf(out, "/W %d", ann->linewidth);
        pdc_printf(out, "/S/%s", pdf_borderstyle_pdfkeys[ann->borderstyle]);
        if (ann->borderstyle == border_dashed)
            pdc_printf(out, "/D[%f %f]", ann->dasharray[0],
                       ann->dasharray[1]);
        pdc_puts(out, ">>\n");
        pdc_printf(out, "/Border[0 0 %f", (double) ann->linewidth);
        if (ann->borderstyle == border_dashed)
            pdc_printf(out, "[%f %f]", ann->dasharray[0], ann->dasharray[1]);
        pdc_puts(out, "]\n");
    }

    pdf_write_colorentry(p, "/C", &ann->annotcolor);

    if (ann->title != NULL && (ann->title_len > 0 || ann->title[0] != 0)) {
        pdc_puts(out, "/T");
        pdf_put_hypertext_len(p, ann->title,
                              ann->title_len > 0 ? ann->title_len : -1);
        pdc_puts(out, "\n");
    }
    if (ann->subject != NULL && ann->subject[0] != 0) {
        pdc_puts(out, "/Subj");
        pdf_put_hypertext(p, ann->subject);
        pdc_puts(out, "\n");
    }
    if (ann->popup != NULL && ann->popup[0] != 0) {
        pdf_annot *pop = find_named(annots, ann->popup);
        // A name without a matching annotation on this page gives no entry, as a reference needs
        // an object number to point to.
        if (pop != NULL)
            pdc_printf(out, "%s %ld 0 R\n", "/Popup", pop->obj_id);
    }
    if (ann->iconname != NULL && ann->iconname[0] != 0)
        pdc_printf(out, "/Name/%s\n", ann->iconname);
    if (ann->createdate) {
        char timebuf[PDC_TIME_SBUF_SIZE];
        pdc_get_timestr(timebuf, pdc_false);
        pdc_puts(out, "/CreationDate ");
        pdf_put_hypertext(p, timebuf);
        pdc_puts(out, "\n");
    }
    if (ann->opacity != 1)
        pdc_printf(out, "/CA %f\n", ann->opacity);
    if (ann->action != NULL)
        pdf_write_action_entries(p, event_annotation, act_idlist);
    // The custom entries go into the same dictionary as the rest. The checks made at creation keep
    // their keys apart from those written in this function.
    if (ann->ncustoms > 0)
        pdf_parse_and_write_annot_customlist(p, ann, pdc_true);

    /* first group */
    int markup = ann_highlight | ann_underline | ann_squiggly | ann_strikeout;
    switch (atype) {
    case ann_text:
    case ann_popup:
        if (ann->open)
            pdc_puts(out, "/Open true\n");
        break;
    case ann_freetext:
        if (ann->alignment != 0)
            pdc_printf(out, "/Q %d\n", ann->alignment);
        pdf_write_defappstring(p, ann);
        break;
    case ann_line:
        if (ann->line != NULL)
            pdc_printf(out, "/L[%f %f %f %f]\n", ann->line[0], ann->line[1],
                       ann->line[2], ann->line[3]);
        break;
    case ann_ink:
        pdc_puts(out, "/InkList");
        pdc_puts(out, "[");
        // Each stroke of an ink annotation is an array of its own, while the polygon types below
        // put the points of all lines into one flat array.
        for (int i = 0; i < ann->nplines; i++) {
            pdc_puts(out, "[");
            put_polyline_points(p, &ann->polylinelist[i],
                                ann->polylinelist[i].np);
            pdc_puts(out, "]");
        }
        pdc_puts(out, "]\n");
        break;
    case ann_polygon:
    case ann_polyline:
        pdc_puts(out, "/Vertices");
        pdc_puts(out, "[");
        for (int i = 0; i < ann->nplines; i++)
            put_polyline_points(p, &ann->polylinelist[i],
                                ann->polylinelist[i].np);
        pdc_puts(out, "]\n");
        break;
    default:
        break;
    }
    if ((atype & markup) ||
        (atype == ann_link && ann->usercoordinates &&
         p->compatibility >= 16)) {
        pdc_puts(out, "/QuadPoints");
        pdc_puts(out, "[");
        for (int i = 0; i < ann->nplines; i++) {
            int np = ann->polylinelist[i].np;
            // An outline from pdf_init_rectangle ends with a repeat of its first point, which must
            // be left out: /QuadPoints takes eight numbers for each quadrilateral, and a fifth
            // point would shift the ones after it.
            if (i == 0 && np > 4)
                np = 4;
            put_polyline_points(p, &ann->polylinelist[i], np);
        }
        pdc_puts(out, "]\n");
    }

    /* second group */
    switch (atype) {
    case ann_link:
        if (ann->dest != NULL) {
            pdc_puts(out, "/Dest");
            pdf_write_destination(p, ann->dest);
        }
        if (ann->highlight != 1)
            pdc_printf(out, "/H/%s\n", pdf_highlight_pdfkeys[ann->highlight]);
        break;
    case ann_freetext:
    case ann_stamp:
        if (ann->orientate != 0)
            pdc_printf(out, "/Rotate %d\n", ann->orientate);
        break;
    case ann_line:
    case ann_polyline:
        if (ann->endingstyles[0] != 0 || ann->endingstyles[1] != 0)
            pdc_printf(out, "/LE[/%s /%s]\n",
                       pdc_get_keyword(ann->endingstyles[0],
                                       pdf_endingstyles_keylist),
                       pdc_get_keyword(ann->endingstyles[1],
                                       pdf_endingstyles_keylist));
        break;
    case ann_polygon:
        // Above -1 means that the option was given. A value of 0 still asks for the cloudy style,
        // but its intensity is the PDF default and needs no /I.
        if (ann->cloudy > -1) {
            pdc_puts(out, "/BE");
            pdc_puts(out, "<<");
            pdc_puts(out, "/S/C");
            if (ann->cloudy > 0)
                pdc_printf(out, "/I %f", ann->cloudy);
            pdc_puts(out, ">>\n");
        }
        break;
    default:
        break;
    }

    /* third group */
    switch (atype) {
    case ann_line:
    case ann_square:
    case ann_circle:
    case ann_polyline:
        pdf_write_colorentry(p, "/IC", &ann->interiorcolor);
        break;
    case ann_popup:
        if (ann->parentname != NULL && ann->parentname[0] != 0) {
            pdf_annot *parent = find_named(annots, ann->parentname);
            if (parent != NULL)
                pdc_printf(out, "%s %ld 0 R\n", "/Parent", parent->obj_id);
        }
        break;
    case ann_fileattachment: {
        // Only the last part of the path goes into the PDF, so the folders of the producing
        // machine are not shown. The full name stays in the record, as pdf_embed_file needs it to
        // find the data.
        const char *base = pdc_file_strip_dirs(ann->nativefilename);
        pdc_puts(out, "/FS");
        pdc_puts(out, "<<");
        pdc_puts(out, "/Type/Filespec\n");
        pdc_puts(out, "/F");
        pdc_put_pdffilename(out, base, (int) std::strlen(base));
        pdc_puts(out, "\n");
        if (p->compatibility >= 17) {
            char *uni = pdc_strdup_withbom(p->pdc, base);
            // Takes over the marked copy, so that it is released at the end of the block even if
            // writing the name raises an error.
            pdf_owner keep(p, uni);
            pdc_puts(out, "/UF");
            pdf_put_pdfunifilename(p, uni);
            pdc_puts(out, "\n");
        }
        // The file's data is a stream object and cannot be written while this dictionary is open.
        // Only the id is reserved here; pdf_write_page_annots writes the object under it
        // afterwards.
        ann->embedded_id = pdc_alloc_id(out);
        pdc_puts(out, "/EF");
        pdc_puts(out, "<<");
        pdc_printf(out, "%s %ld 0 R\n", "/F", ann->embedded_id);
        pdc_puts(out, ">>\n");
        pdc_puts(out, ">>\n");
        break;
    }
    case ann_movie: {
        pdc_puts(out, "/Movie");
        pdc_puts(out, "<<");
        pdc_puts(out, "/F");
        pdc_puts(out, "<<");
        pdc_puts(out, "/Type/Filespec\n");
        pdc_puts(out, "/F");
        pdc_put_pdffilename(out, ann->nativefilename,
                            (int) std::strlen(ann->nativefilename));
        pdc_puts(out, "\n");
        if (p->compatibility >= 17) {
            pdc_puts(out, "/UF");
            pdf_put_pdfunifilename(p, ann->filename);
            pdc_puts(out, "\n");
        }
        pdc_puts(out, ">>\n");
        // -2 stands for "auto", which lets the viewer take the poster from the movie. A positive
        // value is the object id of a template; anything else writes no poster.
        if (ann->movieposter == -2)
            pdc_puts(out, "/Poster true");
        else if (ann->movieposter > 0)
            pdc_printf(out, "%s %ld 0 R\n", "/Poster", ann->movieposter);
        pdc_puts(out, ">>\n");
        // The activation dictionary appears only if one of its entries differs from the default. A
        // window position alone does not bring it about, because a position is of use only
        // together with a floating window, that is, with a scale.
        if (ann->soundvolume != 1 || ann->showcontrols ||
            ann->playmode != 0 || ann->windowscale != 0) {
            pdc_puts(out, "/A");
            pdc_puts(out, "<<");
            if (ann->soundvolume != 1)
                pdc_printf(out, "/Volume %f\n", ann->soundvolume);
            if (ann->showcontrols)
                pdc_puts(out, "/ShowControls true\n");
            if (ann->playmode != 0)
                pdc_printf(out, "/Mode/%s\n",
                           pdc_get_keyword(ann->playmode,
                                           pdf_playmode_keylist));
            if (ann->windowscale != 0) {
                long num, den;
                windowscale_fraction(ann->windowscale, &num, &den);
                pdc_printf(out, "/FWScale[%ld %ld]\n", num, den);
                // The position is stored in percent and written as a fraction, with the vertical
                // part reversed: 20 30 becomes 0.2 0.7. The default 50 50 is the centre and is
                // left out.
                if (ann->windowposition[0] != 50 ||
                    ann->windowposition[1] != 50)
                    pdc_printf(out, "/FWPosition[%f %f]\n",
                               ann->windowposition[0] / 100,
                               1 - ann->windowposition[1] / 100);
            }
            pdc_puts(out, ">>\n");
        }
        break;
    }
    default:
        break;
    }

    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");
}

// Writes the annotation objects in a first pass and the attached files in a second one, when no
// annotation object is open any more. pdf_write_annots_root must have run on the same list, as it
// allocates the object ids.
void pdf_write_page_annots(PDF *p, pdc_vtr *annots)
{
    if (annots == NULL)
        return;
    int n = pdc_vtr_size(annots);
    for (int i = 0; i < n; i++)
        write_annot(p, annots, (pdf_annot *) pdc__vtr_at(annots, i));
    for (int i = 0; i < n; i++) {
        pdf_annot *ann = (pdf_annot *) pdc__vtr_at(annots, i);
        // An id was reserved for each attachment by write_annot in the first pass. Matchbox copies
        // have ids of their own, so the file is embedded once per instance.
        if (ann->atype == ann_fileattachment &&
            ann->embedded_id != PDC_BAD_ID)
            pdf_embed_file(p, ann->embedded_id, ann->filename,
                           ann->mimetype, ann->filesize);
    }
}

/* ---- the older functions: border settings and launch-link strings --------- */

void pdf_cleanup_annot_params(PDF *p)
{
    // The pointers are reset after being freed, so this can run again at any time;
    // pdf_init_annot_params calls it too.
    pdc_free(p->pdc, p->launchlink_parameters);
    pdc_free(p->pdc, p->launchlink_operation);
    pdc_free(p->pdc, p->launchlink_defaultdir);
    p->launchlink_parameters = NULL;
    p->launchlink_operation = NULL;
    p->launchlink_defaultdir = NULL;
}

// Sets the border for the older functions back to a solid black line of width 1 with a dash of 3
// 3. The values lie in the context and stay in force for the following annotations until they are
// set again.
void pdf_init_annot_params(PDF *p)
{
    p->border_style = border_solid;
    p->border_width = 1;
    p->border_red = 0;
    p->border_green = 0;
    p->border_blue = 0;
    p->border_dash1 = 3;
    p->border_dash2 = 3;

    /* strings set before the document began are dropped, not leaked */
    pdf_cleanup_annot_params(p);
}

// A NULL style means solid. Both arguments are checked before either is stored, so an error leaves
// the previous border as it was.
void pdf__set_border_style(PDF *p, const char *style, pdc_scalar width)
{
    int code = border_solid;

    if (style != NULL) {
        code = pdc_get_keycode_ci(style, pdf_borderstyle_keylist);
        if (code == pdc_code_notfound)
            pdc_error(p->pdc, 1110, "style", style, 0, 0);
    }
    pdc_check_number_limits(p->pdc, "width", width, 0.0, 1e18);
    p->border_style = code;
    p->border_width = width;
}

// All three components are checked to lie between 0 and 1 before the first is stored, so a wrong
// value cannot leave a mixed colour behind.
void pdf__set_border_color(PDF *p, pdc_scalar red, pdc_scalar green,
                           pdc_scalar blue)
{
    pdc_check_number_limits(p->pdc, "red", red, 0.0, 1.0);
    pdc_check_number_limits(p->pdc, "green", green, 0.0, 1.0);
    pdc_check_number_limits(p->pdc, "blue", blue, 0.0, 1.0);
    p->border_red = red;
    p->border_green = green;
    p->border_blue = blue;
}

void pdf__set_border_dash(PDF *p, pdc_scalar b, pdc_scalar w)
{
    pdc_check_number_limits(p->pdc, "b", b, 0.0, 1e18);
    pdc_check_number_limits(p->pdc, "w", w, 0.0, 1e18);
    p->border_dash1 = b;
    p->border_dash2 = w;
}

static void pdf_insert_annot_params(PDF *p, pdf_annot *ann)
{
    ann->borderstyle = (pdf_borderstyle) p->border_style;
    ann->linewidth = (int) p->border_width;
    ann->annotcolor.type = color_rgb;
    ann->annotcolor.value[0] = p->border_red;
    ann->annotcolor.value[1] = p->border_green;
    ann->annotcolor.value[2] = p->border_blue;
    ann->annotcolor.value[3] = 0;
    ann->dasharray[0] = p->border_dash1;
    ann->dasharray[1] = p->border_dash2;
}

/* a record of the older functions: rectangle, border, no Print flag */
static pdf_annot *legacy_annot(PDF *p, pdf_annottype atype, pdc_scalar llx,
                               pdc_scalar lly, pdc_scalar urx,
                               pdc_scalar ury)
{
    pdf_annot *ann = pdf_new_annot(p, atype);

    pdf_init_rectangle(p, ann, llx, lly, urx, ury, NULL);
    pdf_insert_annot_params(p, ann);
    // disp_noprint leaves the Print bit out of /F, so these annotations show on screen but not on
    // paper. An attachment keeps the visible default and its icon is printed.
    if (atype != ann_fileattachment)
        ann->display = disp_noprint;
    return ann;
}

// Makes a link that carries out an action already created. A negative handle means that creating
// the action failed, and then no annotation is made.
static void legacy_link(PDF *p, pdc_scalar llx, pdc_scalar lly,
                        pdc_scalar urx, pdc_scalar ury, int act)
{
    if (act < 0)
        return;
    pdf_annot *ann = legacy_annot(p, ann_link, llx, lly, urx, ury);
    char buf[64];
    // The record stores an action list like the one of the "action" option, and write_annot parses
    // it in the same way. Where handles are counted from 1 for the user, the index must be raised
    // by one: action 3 is then written as "activate 4".
    pdc_sprintf(p->pdc, pdc_false, buf, "activate %d",
                act + (p->pdc->hastobepos ? 1 : 0));
    ann->action = pdc_strdup(p->pdc, buf);
}

// Adds a text annotation. The icon is checked first, so a wrong name is reported before a record
// exists. The converted texts are stored with their byte counts, which write_annot uses instead of
// looking for the end of the string.
void pdf__add_note(PDF *p, pdc_scalar llx, pdc_scalar lly, pdc_scalar urx,
                   pdc_scalar ury, const char *contents, int len_cont,
                   const char *title, int len_title, const char *icon,
                   int kopen)
{
    const char *iconname = "Note";

    if (icon != NULL && *icon != 0) {
        int code = pdc_get_keycode_ci(icon, pdf_text_iconnames_pdfkeylist);
        if (code == pdc_code_notfound)
            pdc_error(p->pdc, 1110, "icon", icon, 0, 0);
        iconname = pdc_get_keyword(code, pdf_text_iconnames_pdfkeylist);
    }
    pdf_annot *ann = legacy_annot(p, ann_text, llx, lly, urx, ury);
    ann->contents = pdf_convert_hypertext_depr(p, contents, len_cont,
                                               &ann->contents_len);
    ann->title = pdf_convert_hypertext_depr(p, title, len_title,
                                            &ann->title_len);
    // "Note" is the icon a viewer shows without a /Name entry, so it is not stored. iconname
    // points into the keyword table and must not be freed.
    if (std::strcmp(iconname, "Note") != 0)
        ann->iconname = iconname;
    ann->open = kopen != 0;
}

// Adds a file attachment. The file is searched for, opened and measured before the record is made,
// so a missing file leaves no annotation behind; its data is embedded when the page is written.
void pdf__attach_file(PDF *p, pdc_scalar llx, pdc_scalar lly,
                      pdc_scalar urx, pdc_scalar ury, const char *filename,
                      int len_filename, const char *description,
                      int len_descr, const char *author, int len_auth,
                      const char *mimetype, const char *icon)
{
    pdc_core *pdc = p->pdc;
    const char *name =
        pdf_convert_filename(p, filename, len_filename, "filename", 0);
    const char *iconname = "PushPin";

    if (icon != NULL && *icon != 0) {
        int code = pdc_get_keycode_ci(icon, pdf_attach_iconnames_pdfkeylist);
        if (code == pdc_code_notfound)
            pdc_error(pdc, 1110, "icon", icon, 0, 0);
        iconname = pdc_get_keyword(code, pdf_attach_iconnames_pdfkeylist);
    }

    // Opening the file proves that it can be found and read. If not, the error left by the search
    // is raised again unchanged, with its own message. The handle itself is not needed and is
    // closed right away.
    pdc_file *fp = pdc_fsearch_fopen(pdc, name, NULL, "attachment ",
                                     PDC_FILE_BINARY);
    if (fp == NULL)
        pdc_rethrow(pdc);
    // A file from the virtual file system has to exist until the page ends, when it is embedded,
    // so it is locked here while it is known to be there.
    pdc_lock_pvf(pdc, name);
    pdc_fclose(fp);
    pdc_off_t size = pdf_check_file(p, name, pdc_true);

    pdf_annot *ann = legacy_annot(p, ann_fileattachment, llx, lly, urx, ury);
    ann->zoom = pdc_false;
    ann->rotate = pdc_false;
    ann->filename = pdc_strdup(pdc, name);
    ann->nativefilename = pdc_strdup(pdc, name);
    ann->filesize = size;
    ann->contents = pdf_convert_hypertext_depr(p, description, len_descr,
                                               &ann->contents_len);
    ann->title = pdf_convert_hypertext_depr(p, author, len_auth,
                                            &ann->title_len);
    if (mimetype != NULL && *mimetype != 0)
        ann->mimetype = pdc_strdup(pdc, mimetype);
    if (std::strcmp(iconname, "PushPin") != 0)
        ann->iconname = iconname;
}

// Builds the option list of a GoToR action and attaches it to a link. The file name is escaped
// because it goes between braces, where a brace of its own would end the value too early.
void pdf__add_pdflink(PDF *p, pdc_scalar llx, pdc_scalar lly,
                      pdc_scalar urx, pdc_scalar ury, const char *filename,
                      int page, const char *optlist)
{
    pdc_core *pdc = p->pdc;

    if (filename == NULL || *filename == 0)
        pdc_error(pdc, 1100, "filename", 0, 0, 0);
    if (optlist == NULL)
        optlist = "";

    pdf_owner name(p, pdf_escape_optvalue(p, filename, 0));
    // The length is taken from the escaped name. The 64 bytes cover the fixed words, 33
    // characters, a page number of at most 11 and the closing zero.
    size_t size = std::strlen(name.text()) + std::strlen(optlist) + 64;
    pdf_owner actlist(p, (char *) pdc_malloc(pdc, size, "pdf__add_pdflink"));
    pdc_sprintf(pdc, pdc_false, (char *) actlist.text(),
                "filename {%s} destination {%s page %d} ", name.text(),
                optlist, page);
    int act = pdf__create_action(p, "GoToR", actlist.text());
    legacy_link(p, llx, lly, urx, ury, act);
}

// Like pdf__add_pdflink for a Launch action, with the parameters, operation and default directory
// set beforehand in the context. The settings used are freed, so the next launch link starts
// without them.
void pdf__add_launchlink(PDF *p, pdc_scalar llx, pdc_scalar lly,
                         pdc_scalar urx, pdc_scalar ury,
                         const char *filename)
{
    pdc_core *pdc = p->pdc;

    if (filename == NULL || *filename == 0)
        pdc_error(pdc, 1100, "filename", 0, 0, 0);

    struct {
        const char *key;
        char **setting;
    } const parts[] = {
        {"parameters", &p->launchlink_parameters},
        {"operation", &p->launchlink_operation},
        {"defaultdir", &p->launchlink_defaultdir},
    };
    pdf_owner name(p, pdf_escape_optvalue(p, filename, 0));
    size_t size = std::strlen(name.text()) + 64;
    // The settings are not escaped yet at this point, so twice their length is reserved for the
    // escaped form, plus 32 bytes for the key, braces and blanks. A longer key in the table would
    // have to fit into these 32.
    for (const auto &part : parts)
        if (*part.setting != NULL)
            size += 2 * std::strlen(*part.setting) + 32;

    pdf_owner actlist(p, (char *) pdc_malloc(pdc, size,
                                              "pdf__add_launchlink"));
    char *buf = (char *) actlist.text();
    size_t n = (size_t) pdc_sprintf(pdc, pdc_false, buf, "filename {%s} ",
                                    name.text());
    for (const auto &part : parts) {
        if (*part.setting == NULL)
            continue;
        pdf_owner value(p, pdf_escape_optvalue(p, *part.setting, 0));
        // n is the end of the list so far, and each part is appended there. A setting is used up
        // at this point, even if creating the action fails afterwards.
        n += (size_t) pdc_sprintf(pdc, pdc_false, buf + n, "%s {%s} ",
                                  part.key, value.text());
        /* a setting serves one link */
        pdc_free(pdc, *part.setting);
        *part.setting = NULL;
    }
    int act = pdf__create_action(p, "Launch", buf);
    legacy_link(p, llx, lly, urx, ury, act);
}

// Jumps within the document through a destination stored directly in the record, with no action
// involved. The options are parsed first, so an error in them leaves no annotation.
void pdf__add_locallink(PDF *p, pdc_scalar llx, pdc_scalar lly,
                        pdc_scalar urx, pdc_scalar ury, int page,
                        const char *optlist)
{
    pdf_dest *dest =
        pdf_parse_destination_optlist(p, optlist, page, pdf_locallink);
    // Until it is stored in the record, the destination belongs to this function alone. If making
    // the record fails, it is freed here and the error is passed on. The assignment comes last in
    // the block, so the destination cannot be freed both here and with the record.
    if (pdc_try(p->pdc, [&] {
            pdf_annot *ann = legacy_annot(p, ann_link, llx, lly, urx, ury);
            ann->dest = dest;
        })) {
        pdf_cleanup_destination(p, dest);
        pdc_rethrow(p->pdc);
    }
}

// Turns the address into a URI action and links to it. The 16 bytes added to the escaped length
// hold the word, braces, blanks and closing zero, 8 in all.
void pdf__add_weblink(PDF *p, pdc_scalar llx, pdc_scalar lly,
                      pdc_scalar urx, pdc_scalar ury, const char *url)
{
    pdc_core *pdc = p->pdc;

    if (url == NULL || *url == 0)
        pdc_error(pdc, 1100, "url", 0, 0, 0);

    pdf_owner value(p, pdf_escape_optvalue(p, url, 0));
    size_t size = std::strlen(value.text()) + 16;
    pdf_owner actlist(p, (char *) pdc_malloc(pdc, size, "pdf__add_weblink"));
    pdc_sprintf(pdc, pdc_false, (char *) actlist.text(), "url {%s} ",
                value.text());
    int act = pdf__create_action(p, "URI", actlist.text());
    legacy_link(p, llx, lly, urx, ury, act);
}

// Creates an action of the given type for a target text and a link annotation that activates it.
// The type decides which option receives the text: a URL, a named destination in this document, or
// a file that opens at page 1. Unlike the older functions it goes through pdf__create_annotation,
// so the caller can pass annotation options.
void pdf_create_link(PDF *p, const char *type, pdc_scalar llx, pdc_scalar lly,
                     pdc_scalar urx, pdc_scalar ury, const char *annopts,
                     const char *utext, int len)
{
    pdc_core *pdc = p->pdc;
    pdf_owner text(p, pdf_convert_name(p, utext, len, pdc_conv_add_mark));
    pdf_owner value(p, pdf_escape_optvalue(p, text.text(), 0));
    const char *fmt = NULL;

    if (pdc_stricmp(type, "URI") == 0)
        fmt = "url {%s}";
    else if (pdc_stricmp(type, "GoTo") == 0)
        fmt = "destname {%s}";
    else if (pdc_stricmp(type, "GoToR") == 0)
        fmt = "destination {page 1} filename {%s}";
    else
        pdc_error(pdc, 1110, "type", type, 0, 0);

    /* a UTF-8 text makes the whole list UTF-8 */
    const char *target = value.text();
    const char *bom = "";
    // A UTF-8 mark is recognized at the start of a list, not inside a braced value, so it is moved
    // from the text to the front. The size taken from the unshortened value below still has room
    // for it.
    if (std::strncmp(target, PDC_UTF8_BOM, PDC_UTF8_BOM_LEN) == 0) {
        target += PDC_UTF8_BOM_LEN;
        bom = PDC_UTF8_BOM;
    }
    size_t size = std::strlen(value.text()) + 64;
    pdf_owner actlist(p, (char *) pdc_malloc(pdc, size, "pdf_create_link"));
    char *buf = (char *) actlist.text();
    int n = pdc_sprintf(pdc, pdc_false, buf, "%s", bom);
    pdc_sprintf(pdc, pdc_false, buf + n, fmt, target);
    int act = pdf__create_action(p, type, actlist.text());
    // No action, no link: the function ends without an annotation, and the texts made so far are
    // released by their pdf_owner objects.
    if (act < 0)
        return;

    if (annopts == NULL)
        annopts = "";
    size = std::strlen(annopts) + 64;
    pdf_owner annlist(p, (char *) pdc_malloc(pdc, size, "pdf_create_link"));
    pdc_sprintf(pdc, pdc_false, (char *) annlist.text(),
                "action {activate %d} usercoordinates %s",
                act + (pdc->hastobepos ? 1 : 0), annopts);
    pdf__create_annotation(p, llx, lly, urx, ury, "Link", annlist.text());
}
