/* Actions: creation with the checks of each type's options, the action
 * lists of bookmarks, annotations, pages and the document (an event keyword
 * with a list of handles), the action objects (several for one event are
 * chained by /Next) and the /A, /OpenAction and /AA entries. */
#include "p_actions.h"

#include <climits>
#include <cstring>

#include "p_hyper.h"
#include "p_util.h"
#include "pc_contain.h"
#include "pc_output.h"
#include "pc_unicode.h"
#include "pc_util.h"

/* ---- tables ----------------------------------------------------------- */

const pdc_keyconn pdf_action_pdfkeylist[] = {
    {"GoTo", pdf_goto},
    {"GoToR", pdf_gotor},
    {"Launch", pdf_launch},
    {"URI", pdf_uri},
    {"Hide", pdf_hide},
    {"Named", pdf_named},
    {"SubmitForm", pdf_submitform},
    {"ResetForm", pdf_resetform},
    {"ImportData", pdf_importdata},
    {"JavaScript", pdf_javascript},
    {"SetOCGState", pdf_setocgstate},
    {"Trans", pdf_trans},
    {"GoTo3DView", pdf_goto3dview},
    {"Movie", pdf_movie},
    {NULL, 0}
};

// The codes are split by action type: 1 and 2 belong to Launch, 3 to 6 to Movie, and
// pdf__create_action tests exactly that border. The words are also what pdf_write_action puts out,
// so their spelling and case matter beyond option parsing.
static const pdc_keyconn pdf_operation_keylist[] = {
    {"open", 1}, {"print", 2}, {"Play", 3}, {"Stop", 4}, {"Pause", 5},
    {"Resume", 6}, {NULL, 0}
};

// The values are bits that the option parser combines, so one option can name a format together
// with its modifiers. The ten entries match the maximum of 10 values in the option table.
static const pdc_keyconn pdf_exportmethod_keylist[] = {
    {"fdf", pdf_exp_fdf},
    {"html", pdf_exp_html},
    {"xfdf", pdf_exp_xfdf},
    {"pdf", pdf_exp_pdf},
    {"getrequest", pdf_exp_getrequest},
    {"coordinates", pdf_exp_coordinates},
    {"updates", pdf_exp_updates},
    {"annotfields", pdf_exp_annotfields},
    {"onlyuser", pdf_exp_onlyuser},
    {"exclurl", pdf_exp_exclurl},
    {NULL, 0}
};

// Each code is the index of the matching entry in pdf_transition_pdfnames, so an insertion has to
// be made at the same place in both tables. For example "fly" has code 8 and entry 8 is "Fly".
static const pdc_keyconn pdf_transition_keylist[] = {
    {"none", 0}, {"split", 1}, {"blinds", 2}, {"box", 3}, {"wipe", 4},
    {"dissolve", 5}, {"glitter", 6}, {"replace", 7}, {"fly", 8},
    {"push", 9}, {"cover", 10}, {"uncover", 11}, {"fade", 12}, {NULL, 0}
};

// Codes 0 and 7 both map to R. Code 7 is the default and is left out on output, so R is written
// only for "none".
static const char *const pdf_transition_pdfnames[] = {
    "R", "Split", "Blinds", "Box", "Wipe", "Dissolve", "Glitter", "R",
    "Fly", "Push", "Cover", "Uncover", "Fade"
};

// Upper limit for the string options that have no tighter bound of their own, such as the 1024 of
// "filename".
#define ACT_ANYLEN 65535.0

// One table serves all action types, so the parser accepts an option that the given type cannot
// use; pdf__create_action then warns and ignores it. The extern is needed because a const object
// at namespace scope would otherwise be visible in this source file alone.
extern const pdc_defopt pdf_create_action_options[] = {
    {"actionwarning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},
    {"destination", pdc_stringlist, 0, 1, 1, 0.0, ACT_ANYLEN, NULL},
    {"destname", pdc_stringlist, pdc_optflag_yieldprev1, 1, 1, 0.0,
     ACT_ANYLEN, NULL},
    {"filename", pdc_stringlist, 0, 1, 1, 0.0, 1024.0, NULL},
    {"url", pdc_stringlist, 0, 1, 1, 0.0, ACT_ANYLEN, NULL},
    {"parameters", pdc_stringlist, 0, 1, 1, 0.0, ACT_ANYLEN, NULL},
    {"operation", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,
     pdf_operation_keylist},
    {"defaultdir", pdc_stringlist, 0, 1, 1, 0.0, ACT_ANYLEN, NULL},
    {"menuname", pdc_stringlist, 0, 1, 1, 0.0, ACT_ANYLEN, NULL},
    {"script", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0, ACT_ANYLEN,
     NULL},
    {"scriptname", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0,
     ACT_ANYLEN, NULL},
    {"namelist", pdc_stringlist, 0, 1, 8191, 0.0, ACT_ANYLEN, NULL},
    {"exportmethod", pdc_keywordlist, pdc_optflag_orvalues, 1, 10, 0.0, 0.0,
     pdf_exportmethod_keylist},
    {"newwindow", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"ismap", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"hide", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"exclude", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"submitemptyfields", pdc_booleanlist, pdc_optflag_pdf14, 1, 1, 0.0,
     0.0, NULL},
    {"canonicaldate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"layerstate", pdc_stringlist,
     pdc_optflag_refused | pdc_optflag_evencount, 2, 100, 0.0, ACT_ANYLEN,
     NULL},
    {"preserveradio", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0, 0.0,
     NULL},
    {"3dview", pdc_3dviewhandle, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL},
    {"target", pdc_stringlist, 0, 1, 1, 0.0, ACT_ANYLEN, NULL},
    {"transition", pdc_keywordlist, pdc_optflag_pdf15, 1, 1, 0.0, 0.0,
     pdf_transition_keylist},
    {"duration", pdc_scalarlist, pdc_optflag_pdf15, 1, 1, 0.0, 1e18, NULL},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist},
    PDC_OPT_TERMINATE
};

/* ---- event tables ----------------------------------------------------- */

#define EVT_HANDLES 1, 65535, 0.0, 0.0, NULL

// Each event kind has three parallel tables: the options to parse, the keywords to look up and the
// PDF keys to write. The keyword table sets the order for the id array that callers pass around.
extern const pdc_defopt pdf_annotevent_options[] = {
    {"activate", pdc_actionhandle, 0, EVT_HANDLES},
    {"enter", pdc_actionhandle, 0, EVT_HANDLES},
    {"exit", pdc_actionhandle, 0, EVT_HANDLES},
    {"down", pdc_actionhandle, 0, EVT_HANDLES},
    {"up", pdc_actionhandle, 0, EVT_HANDLES},
    {"focus", pdc_actionhandle, 0, EVT_HANDLES},
    {"blur", pdc_actionhandle, 0, EVT_HANDLES},
    {"open", pdc_actionhandle, pdc_optflag_pdf15, EVT_HANDLES},
    {"close", pdc_actionhandle, pdc_optflag_pdf15, EVT_HANDLES},
    {"visible", pdc_actionhandle, pdc_optflag_pdf15, EVT_HANDLES},
    {"invisible", pdc_actionhandle, pdc_optflag_pdf15, EVT_HANDLES},
    PDC_OPT_TERMINATE
};
// The action list functions use the position in this table as the event code and never read the
// stored number, so position and number must stay equal.
static const pdc_keyconn pdf_annotevent_keylist[] = {
    {"activate", 0}, {"enter", 1}, {"exit", 2}, {"down", 3}, {"up", 4},
    {"focus", 5}, {"blur", 6}, {"open", 7}, {"close", 8}, {"visible", 9},
    {"invisible", 10}, {NULL, 0}
};
// Indexed by event code: "focus" is 5, and entry 5 is "Fo". Entry 0 is written directly into the
// annotation, the others inside /AA.
static const char *const pdf_annotevent_pdfkeys[] = {
    "A", "E", "X", "D", "U", "Fo", "Bl", "PO", "PC", "PV", "PI"
};

// A bookmark has a single event, which takes code 0, so no /AA dictionary is ever opened for it.
extern const pdc_defopt pdf_bookmarkevent_options[] = {
    {"activate", pdc_actionhandle, 0, EVT_HANDLES},
    PDC_OPT_TERMINATE
};
static const pdc_keyconn pdf_bookmarkevent_keylist[] = {
    {"activate", 0}, {NULL, 0}
};
static const char *const pdf_bookmarkevent_pdfkeys[] = {"A"};

extern const pdc_defopt pdf_pageevent_options[] = {
    {"open", pdc_actionhandle, 0, EVT_HANDLES},
    {"close", pdc_actionhandle, 0, EVT_HANDLES},
    PDC_OPT_TERMINATE
};
// The empty word keeps code 0 occupied. Code 0 is written outside /AA, and both page events belong
// inside it, so they have to start at 1.
static const pdc_keyconn pdf_pageevent_keylist[] = {
    {"", 0}, {"open", 1}, {"close", 2}, {NULL, 0}
};
// Entry 0 is never written: the empty keyword is not looked up, so its id stays PDC_BAD_ID.
static const char *const pdf_pageevent_pdfkeys[] = {"", "O", "C"};

extern const pdc_defopt pdf_documentevent_options[] = {
    {"open", pdc_actionhandle, 0, EVT_HANDLES},
    {"didprint", pdc_actionhandle, pdc_optflag_pdf14, EVT_HANDLES},
    {"didsave", pdc_actionhandle, pdc_optflag_pdf14, EVT_HANDLES},
    {"willclose", pdc_actionhandle, pdc_optflag_pdf14, EVT_HANDLES},
    {"willprint", pdc_actionhandle, pdc_optflag_pdf14, EVT_HANDLES},
    {"willsave", pdc_actionhandle, pdc_optflag_pdf14, EVT_HANDLES},
    PDC_OPT_TERMINATE
};
// "open" has code 0 and becomes the direct /OpenAction entry; the five others go into /AA.
static const pdc_keyconn pdf_documentevent_keylist[] = {
    {"open", 0}, {"didprint", 1}, {"didsave", 2}, {"willclose", 3},
    {"willprint", 4}, {"willsave", 5}, {NULL, 0}
};
static const char *const pdf_documentevent_pdfkeys[] = {
    "OpenAction", "DP", "DS", "WC", "WP", "WS"
};

// First event code from which only JavaScript actions are accepted. 99 lies above every code in
// use and so switches the rule off.
#define pdf_annotevent_beginjava 99
#define pdf_bookmarkevent_beginjava 99
#define pdf_pageevent_beginjava 99
// For the document the rule starts at 1, so "open" takes any action type, while "didprint" and the
// events after it demand JavaScript.
#define pdf_documentevent_beginjava 1

namespace {

// Bundles the tables of one event kind. It is returned by value, but its pointers refer to static
// tables, so copies stay valid.
struct event_tables {
    const pdc_defopt *options;
    const pdc_keyconn *keys;
    const char *const *pdfkeys;
    int beginjava;
};

event_tables get_event_tables(PDF *p, pdf_event_object eventobj)
{
    switch (eventobj) {
    case event_annotation:
        return {pdf_annotevent_options, pdf_annotevent_keylist,
                pdf_annotevent_pdfkeys, pdf_annotevent_beginjava};
    case event_bookmark:
        return {pdf_bookmarkevent_options, pdf_bookmarkevent_keylist,
                pdf_bookmarkevent_pdfkeys, pdf_bookmarkevent_beginjava};
    case event_page:
        return {pdf_pageevent_options, pdf_pageevent_keylist,
                pdf_pageevent_pdfkeys, pdf_pageevent_beginjava};
    case event_document:
        return {pdf_documentevent_options, pdf_documentevent_keylist,
                pdf_documentevent_pdfkeys, pdf_documentevent_beginjava};
    }
    // Reached only for a value outside the four kinds. The callers use the keyword table without
    // testing it for null, so they count on the error not returning.
    pdc_error(p->pdc, 1926, "p_actions", pdc_errprintf(p->pdc, "%d",
              __LINE__), 0, 0);
    return {NULL, NULL, NULL, 0};
}

} // namespace

/* ---- the action vector ---------------------------------------------------- */

static void pdf_reclaim_action(void *item)
{
    // Puts a fresh entry into its neutral state. The null pointers let pdf_release_action run on
    // an action whose creation broke off halfway, so a new pointer field has to be set here as
    // well.
    pdf_action *a = (pdf_action *) item;

    // PDC_BAD_ID means that no object which can be shared has been written for this action yet.
    a->obj_id = PDC_BAD_ID;
    a->atype = (pdf_actiontype) 0;
    a->dest = NULL;
    a->hypertextencoding = pdc_invalidenc;
    a->filename = NULL;
    a->nativefilename = NULL;
    a->parameters = NULL;
    a->operation = NULL;
    a->defaultdir = NULL;
    a->menuname = NULL;
    a->script = NULL;
    a->scriptname = NULL;
    a->namelist = NULL;
    a->nsnames = 0;
    // -1 is a third state beside true and false: the option was not given, and pdf_write_action
    // then leaves /NewWindow out.
    a->newwindow = -1;
    a->ismap = pdc_false;
    // Hiding is the default, which is why only the opposite, /H false, is ever written.
    a->hide = pdc_true;
    a->exclude = pdc_false;
    a->submitemptyfields = pdc_false;
    a->canonicaldate = pdc_false;
    a->exportmethod = pdf_exp_fdf;
    // 7 is "replace", the transition for which no /S entry is written.
    a->transition = 7;
    a->duration = 1.0;
}

static void pdf_release_action(void *context, void *item)
{
    // The context is the PDF pointer that pdf_new_action gave to pdc_vtr_new.
    PDF *p = (PDF *) context;
    pdf_action *a = (pdf_action *) item;

    // The action owns its destination and the strings freed below. The operation is missing from
    // this list on purpose: it points into the static keyword table and must not be freed.
    pdf_cleanup_destination(p, a->dest);
    a->dest = NULL;
    pdc_free(p->pdc, a->filename);
    pdc_free(p->pdc, a->nativefilename);
    pdc_free(p->pdc, a->parameters);
    pdc_free(p->pdc, a->defaultdir);
    pdc_free(p->pdc, a->menuname);
    pdc_free(p->pdc, a->script);
    pdc_free(p->pdc, a->scriptname);
    a->filename = a->nativefilename = a->parameters = NULL;
    a->defaultdir = a->menuname = a->script = a->scriptname = NULL;
    // The name list is freed by its count, so namelist and nsnames have to be set and cleared
    // together.
    if (a->namelist != NULL)
        pdc_cleanup_optstringlist(p->pdc, a->namelist, a->nsnames);
    a->namelist = NULL;
    a->nsnames = 0;
}

static const pdc_ced pdf_action_ced = {
    sizeof(pdf_action), pdf_reclaim_action, pdf_release_action, NULL
};

static const pdc_vtr_parms pdf_action_parms = {0, 10, 10};

static pdf_action *pdf_new_action(PDF *p)
{
    // The vector is created with the first action, so a null p->actions simply means that there
    // are none.
    if (p->actions == NULL)
        p->actions = pdc_vtr_new(p->pdc, &pdf_action_ced, p,
                                 &pdf_action_parms);
    pdf_action *result = (pdf_action *) pdc__vtr_push(p->actions);
    // Starts from the document's current hypertext encoding, in place of the invalid one set by
    // pdf_reclaim_action.
    result->hypertextencoding = p->hypertextencoding;
    return result;
}

int pdf_get_max_action(PDF *p)
{
    // Gives the highest valid handle, or -1 without actions: after three creations it returns 2.
    // Right after a push this is the handle of the new action, which is how pdf__create_action
    // uses it.
    return p->actions != NULL ? pdc_vtr_size(p->actions) - 1 : -1;
}

void pdf_delete_actions(PDF *p)
{
    // Deleting the vector releases the actions in it. The pointer is cleared so that
    // pdf_new_action starts a new vector, with handles counting from 0 again.
    if (p->actions != NULL) {
        pdc_vtr_delete(p->actions);
        p->actions = NULL;
    }
}

static pdc_bool pdf_opt_effectless(PDF *p, const char *keyword,
                                   pdf_actiontype curratype,
                                   int intendatypes)
{
    // Action types are bits, so a set of types is one mask. For "url" the mask is pdf_uri |
    // pdf_submitform: a URI action passes and the option is used, a Named action gets the warning.
    if ((curratype & intendatypes) != 0)
        return pdc_false;
    pdc_warning(p->pdc, 2860, keyword,
                pdc_get_keyword(curratype, pdf_action_pdfkeylist), 0, 0);
    // True tells the caller to skip the option; the call itself goes on, since an unsuitable
    // option is no error.
    return pdc_true;
}

/* ---- file names and URLs -------------------------------------------------- */

/* the option's text as UTF-8 bytes without byte order mark: the form in
 * which names are held internally and file names are given to the file
 * system */
static char *pdf_get_opt_utf8bytes(PDF *p, const char *keyword,
                                   pdc_resopt *resopts, pdc_encoding enc,
                                   int codepage)
{
    char *text = NULL;

    // A missing option and one without text both give NULL, so callers need a single test.
    if (pdf_get_opt_textlist(p, keyword, resopts, enc, codepage, -1, NULL,
                             &text, NULL) == 0 || text == NULL)
        return NULL;
    if (std::strncmp(text, PDC_UTF8_BOM, PDC_UTF8_BOM_LEN) == 0)
        text += PDC_UTF8_BOM_LEN;
    // The converted text stays with the option list, so the caller gets a copy of its own to free.
    return pdc_strdup(p->pdc, text);
}

void pdf_get_opt_filenames(PDF *p, const char *keyword, pdc_resopt *resopts,
                           pdc_encoding enc, int codepage, char **hypertext,
                           char **utf8)
{
    pdc_core *pdc = p->pdc;
    char **strlist = NULL;

    *hypertext = NULL;
    *utf8 = NULL;
    // Both results are already null here, so a missing option leaves the caller with two pointers
    // that can be freed or stored as they are.
    if (pdc_get_optvalues(keyword, resopts, NULL, &strlist) == 0 ||
        strlist == NULL)
        return;

    /* both forms are converted from the option's own text: the first
     * conversion replaces it in the option list, so a copy goes back */
    char *raw = pdc_strdup(pdc, strlist[0]);
    // The first conversion may raise an error; the copy in raw is known to this function alone and
    // has to be freed before the error travels on.
    char *text = NULL;
    if (pdc_try(pdc, [&] {
            pdf_get_opt_textlist(p, keyword, resopts, enc, codepage, 1, NULL,
                                 &text, NULL);
        })) {
        pdc_free(pdc, raw);
        pdc_rethrow(pdc);
    }
    *hypertext = (char *) pdc_save_lastopt(resopts, pdc_optkeep_first);
    // The converted string now belongs to *hypertext, so its place in the list is free for the
    // untouched copy, which the second conversion reads.
    strlist[0] = raw;

    /* the option list no longer frees its first string: whatever stands
     * there after the second conversion is the caller's */
    if (pdc_try(pdc, [&] {
            pdf_get_opt_textlist(p, keyword, resopts, enc, codepage, -1,
                                 NULL, &text, NULL);
        })) {
        // At this point the slot holds either the copy or its converted form, and nobody else will
        // free it. *hypertext goes too, so a failed call leaves nothing behind for the caller.
        pdc_free(pdc, strlist[0]);
        strlist[0] = NULL;
        pdc_free(pdc, *hypertext);
        *hypertext = NULL;
        pdc_rethrow(pdc);
    }
    // Takes the string out of the slot, so that it has just one owner from here on.
    char *bytes = strlist[0];
    strlist[0] = NULL;
    // The text is shifted down rather than the pointer moved up, because the caller must be able
    // to free it. The extra 1 carries the terminating zero: 7 bytes with a 3-byte mark move 5
    // bytes, four of text and the zero. The ranges overlap, hence memmove.
    if (bytes != NULL &&
        std::strncmp(bytes, PDC_UTF8_BOM, PDC_UTF8_BOM_LEN) == 0)
        std::memmove(bytes, bytes + PDC_UTF8_BOM_LEN,
                     std::strlen(bytes) - PDC_UTF8_BOM_LEN + 1);
    *utf8 = bytes;
}

/* a URL is 7-bit text: bytes above 127 of its UTF-8 form are written as
 * percent escapes */
static char *pdf_percent_encode(PDF *p, const char *url)
{
    static const char hex[] = "0123456789ABCDEF";
    size_t n = std::strlen(url), extra = 0;

    // Counts first so that one allocation is enough: an escaped byte grows from one character to
    // three. The two bytes C3 A9 give n = 2 and extra = 4, so 7 bytes are allocated for "%C3%A9"
    // and its zero.
    for (size_t i = 0; i < n; i++)
        if ((unsigned char) url[i] >= 0x80)
            extra += 2;
    char *result = (char *) pdc_malloc(p->pdc, n + extra + 1,
                                       "pdf_percent_encode");
    size_t j = 0;
    for (size_t i = 0; i < n; i++) {
        // Where char is signed, a high byte would be negative and fail the comparison, and the
        // shift would give a wrong index into hex.
        unsigned char c = (unsigned char) url[i];
        if (c >= 0x80) {
            result[j++] = '%';
            result[j++] = hex[c >> 4];
            result[j++] = hex[c & 0xF];
        } else {
            // ASCII passes unchanged, the percent sign included, so escapes already present in the
            // URL are not escaped again.
            result[j++] = (char) c;
        }
    }
    result[j] = 0;
    return result;
}

/* ---- creation ------------------------------------------------------------- */

int pdf__create_action(PDF *p, const char *type, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_clientdata cdata;
    char **strlist = NULL;
    int code, ns;

    // The type checks all come before pdf_new_action, so a refused type uses up no handle. They
    // rely on pdc_error not returning, as code is used directly afterwards.
    if (type == NULL || *type == 0)
        pdc_error(pdc, 1100, "type", 0, 0, 0);
    code = pdc_get_keycode_ci(type, pdf_action_pdfkeylist);
    if (code == pdc_code_notfound)
        pdc_error(pdc, 1110, "type", type, 0, 0);
    pdf_actiontype atype = (pdf_actiontype) code;

    // JavaScript has an entry in the type table and is recognised, but creating such an action
    // ends in an error of its own.
    if (atype == pdf_javascript)
        pdc_error(pdc, 2021, 0, 0, 0, 0);
    // Compatibility is held as a whole number, so 16 stands for the PDF 1.6 named in the message.
    if (atype == pdf_goto3dview && p->compatibility < 16)
        pdc_error(pdc, 1214, type, "1.6", 0, 0);
    if ((atype == pdf_setocgstate || atype == pdf_trans) &&
        p->compatibility < 15)
        pdc_error(pdc, 1214, type, "1.5", 0, 0);

    // The entry exists before the options are parsed. If a later step raises an error, nothing
    // here takes it back: it keeps its handle, and its strings are freed with the vector.
    pdf_action *action = pdf_new_action(p);
    action->atype = atype;

    pdf_set_clientdata(p, &cdata);
    pdc_resopt *resopts = pdc_parse_optionlist(
        pdc, optlist, pdf_create_action_options, &cdata, pdc_true);

    pdc_bool dummy;
    pdc_get_optvalues("actionwarning", resopts, &dummy, NULL);
    pdf_get_errorpolicy(p, resopts, pdc_false);

    int htcp = 0;
    pdc_encoding htenc =
        pdf_get_hypertextencoding_opt(p, resopts, &htcp, pdc_true);

    /* destination */
    if (pdc_get_optvalues("destination", resopts, NULL, &strlist)) {
        // "destination" takes precedence: "destname" is looked at only when it is absent, even if
        // it turns out to be without effect. GoTo parses a link inside the document, GoToR a
        // remote one.
        if (!pdf_opt_effectless(p, "destination", atype,
                                pdf_goto | pdf_gotor))
            action->dest = pdf_parse_destination_optlist(
                p, strlist[0], atype == pdf_goto ? 0 : 1,
                atype == pdf_goto ? pdf_locallink : pdf_remotelink);
    } else if (pdc_get_optvalues("destname", resopts, NULL, NULL)) {
        if (!pdf_opt_effectless(p, "destname", atype, pdf_goto | pdf_gotor))
            action->dest = pdf_get_option_destname(p, resopts, htenc, htcp);
    }

    /* file name: its bytes as the file system has them, and its Unicode
     * form as hypertext */
    if (pdc_get_optvalues("filename", resopts, NULL, NULL) &&
        !pdf_opt_effectless(p, "filename", atype,
                            pdf_gotor | pdf_launch | pdf_importdata)) {
        /* below PDF 1.7 the name must have a byte form (1049) */
        char *bytename = pdf_get_opt_filename(p, "filename", resopts, htenc,
                                              htcp);
        // Only the check made by the call is wanted; the strings that are kept come from
        // pdf_get_opt_filenames.
        pdc_free(pdc, bytename);
        pdf_get_opt_filenames(p, "filename", resopts, htenc, htcp,
                              &action->filename, &action->nativefilename);
    }

    if (pdc_get_optvalues("url", resopts, NULL, NULL) &&
        !pdf_opt_effectless(p, "url", atype, pdf_uri | pdf_submitform)) {
        // The URL shares the filename field with real file names. The two cannot meet in one
        // action, because the type masks of "filename" and "url" have no bit in common.
        char *utf8 = pdf_get_opt_utf8bytes(p, "url", resopts, htenc, htcp);
        if (utf8 != NULL) {
            pdc_free(pdc, action->filename);
            // The encoding below can fail after the old string has been freed. Without this null
            // the release of the action would free the same string again.
            action->filename = NULL;
            if (pdc_try(pdc, [&] {
                    action->filename = pdf_percent_encode(p, utf8);
                })) {
                pdc_free(pdc, utf8);
                pdc_rethrow(pdc);
            }
            pdc_free(pdc, utf8);
        }
    }

    // pdc_save_lastopt works on the option queried last, so it has to follow its pdc_get_optvalues
    // call without another query in between. The string then belongs to the action instead of the
    // option list.
    if (pdc_get_optvalues("parameters", resopts, NULL, NULL) &&
        !pdf_opt_effectless(p, "parameters", atype, pdf_launch))
        action->parameters =
            (char *) pdc_save_lastopt(resopts, pdc_optkeep_first);

    if (pdc_get_optvalues("operation", resopts, &code, NULL) &&
        !pdf_opt_effectless(p, "operation", atype, pdf_launch | pdf_movie)) {
        const char *keyword = pdc_get_keyword(code, pdf_operation_keylist);
        // The keyword table is common to both types, so the wrong half is refused here: "Play" (3)
        // for Launch and "print" (2) for Movie each raise error 1414.
        if ((atype == pdf_launch && code > 2) ||
            (atype == pdf_movie && code <= 2))
            pdc_error(pdc, 1414, "operation", keyword, 0, 0);
        // Points into the static table, so it needs no copy and is not freed with the action.
        action->operation = keyword;
    }

    if (pdc_get_optvalues("defaultdir", resopts, NULL, NULL) &&
        !pdf_opt_effectless(p, "defaultdir", atype, pdf_launch))
        action->defaultdir =
            (char *) pdc_save_lastopt(resopts, pdc_optkeep_first);

    if (pdc_get_optvalues("menuname", resopts, NULL, NULL) &&
        !pdf_opt_effectless(p, "menuname", atype, pdf_named))
        action->menuname =
            (char *) pdc_save_lastopt(resopts, pdc_optkeep_first);

    // The count is fetched first because it is needed twice: to see whether names were given, and
    // later to free and write the list.
    ns = pdc_get_optvalues("namelist", resopts, NULL, NULL);
    if (ns > 0 && !pdf_opt_effectless(p, "namelist", atype,
                                      pdf_hide | pdf_submitform |
                                          pdf_resetform)) {
        // Here the whole array is taken over, not just the first string.
        action->namelist =
            (char **) pdc_save_lastopt(resopts, pdc_optkeep_values);
        action->nsnames = ns;
    }

    if (pdc_get_optvalues("exportmethod", resopts, &code, NULL)) {
        action->exportmethod = code;
        if (!pdf_opt_effectless(p, "exportmethod", atype, pdf_submitform)) {
            // Each format has a mask of the bits that may go with it. If or-ing the code into the
            // mask changes the mask, the code has a bit outside it, such as a second format or a
            // modifier of another one, and the combination is refused.
            if (((code & pdf_exp_fdf) && (code | pdf_allfdf) != pdf_allfdf) ||
                ((code & pdf_exp_html) &&
                 (code | pdf_allhtml) != pdf_allhtml) ||
                ((code & pdf_exp_xfdf) &&
                 (code | pdf_allxfdf) != pdf_allxfdf) ||
                ((code & pdf_exp_pdf) && (code | pdf_allpdf) != pdf_allpdf))
                pdc_error(pdc, 1446, "exportmethod", 0, 0, 0);
        }
        // The FDF bit is only needed to check the combination. It is removed in both branches, the
        // default included, because the remaining value goes directly into /Flags.
        action->exportmethod &= ~pdf_exp_fdf;
    } else {
        action->exportmethod &= ~pdf_exp_fdf;
    }

    // A table of the true/false options with the field each one sets and the types it applies to;
    // a further option of this kind needs just one more row.
    struct boolopt {
        const char *name;
        pdc_bool *field;
        int types;
    } const bools[] = {
        {"newwindow", &action->newwindow, pdf_gotor | pdf_launch},
        {"ismap", &action->ismap, pdf_uri},
        {"hide", &action->hide, pdf_hide},
        {"exclude", &action->exclude, pdf_submitform | pdf_resetform},
        {"submitemptyfields", &action->submitemptyfields, pdf_submitform},
        {"canonicaldate", &action->canonicaldate, pdf_submitform},
    };
    for (const boolopt &b : bools) {
        pdc_bool value;
        // The field is touched only if the option was given and suits the type, so the defaults
        // survive, among them the -1 of newwindow.
        if (pdc_get_optvalues(b.name, resopts, &value, NULL) &&
            !pdf_opt_effectless(p, b.name, atype, b.types))
            *b.field = value;
    }
    if (pdc_get_optvalues("transition", resopts, &code, NULL) &&
        !pdf_opt_effectless(p, "transition", atype, pdf_trans))
        action->transition = code;
    double duration;
    if (pdc_get_optvalues("duration", resopts, &duration, NULL) &&
        !pdf_opt_effectless(p, "duration", atype, pdf_trans))
        action->duration = duration;

    /* required options; the last missing one is named */
    const char *missing = NULL;
    // The tests look at what has been stored, not at what was given, so an option that was ignored
    // or yielded nothing counts as missing. GoToR without any options fails the first two tests
    // and is reported for "filename".
    if ((atype & (pdf_goto | pdf_gotor)) && action->dest == NULL)
        missing = "destination";
    if ((atype & (pdf_gotor | pdf_launch | pdf_importdata)) &&
        action->filename == NULL)
        missing = "filename";
    if (atype == pdf_named && action->menuname == NULL)
        missing = "menuname";
    if (atype == pdf_hide && action->namelist == NULL)
        missing = "namelist";
    // For these types the field holds the URL, so the message names the option the client knows.
    if ((atype & (pdf_uri | pdf_submitform)) && action->filename == NULL)
        missing = "url";
    if (missing != NULL)
        pdc_error(pdc, 1428, missing, 0, 0, 0);

    // No other action has been pushed since pdf_new_action, so the highest handle is the one just
    // created.
    return pdf_get_max_action(p);
}

/* ---- output --------------------------------------------------------------- */

static void put_filename_bytes(PDF *p, const char *key, const char *name)
{
    pdc_puts(p->out, key);
    // A null name is written as an empty string, so the key always has a value and the dictionary
    // stays well-formed.
    pdc_put_pdffilename(p->out, name != NULL ? name : "",
                        name != NULL ? (int) std::strlen(name) : 0);
    pdc_puts(p->out, "\n");
}

static void put_unifilename(PDF *p, const char *name)
{
    // /UF is left out below PDF 1.7, where readers have only the byte form in /F to go by.
    if (p->compatibility >= 17) {
        pdc_puts(p->out, "/UF");
        pdf_put_pdfunifilename(p, name);
        pdc_puts(p->out, "\n");
    }
}

// Writes one action as an object of its own and returns its id, so it must not be called while
// another object is open. next_id is the action that follows in a chain, or PDC_BAD_ID for none.
pdc_id pdf_write_action(PDF *p, pdf_action *action, pdc_id next_id)
{
    pdc_output *out = p->out;
    pdf_actiontype atype = action->atype;
    pdc_id ret_id = pdc_begin_obj(out, 0);

    pdc_puts(out, "<<");
    pdc_puts(out, "/Type/Action\n");
    pdc_printf(out, "/S/%s\n", pdc_get_keyword(atype, pdf_action_pdfkeylist));

    // Only an object without /Next is remembered for reuse. One with /Next is tied to its
    // particular chain, and sharing it would start the followers elsewhere too.
    if (next_id == PDC_BAD_ID)
        action->obj_id = ret_id;
    else
        pdc_printf(out, "%s %ld 0 R\n", "/Next", next_id);

    if ((atype & (pdf_goto | pdf_gotor)) && action->dest != NULL) {
        pdc_puts(out, "/D");
        pdf_write_destination(p, action->dest);
    }

    if (atype & (pdf_gotor | pdf_launch)) {
        if (action->newwindow != -1)
            pdc_printf(out, "/NewWindow %s\n",
                       action->newwindow ? "true" : "false");
    }
    if (atype & (pdf_gotor | pdf_launch | pdf_importdata)) {
        // These three fields have a place only in the /Win dictionary, which then carries the file
        // name instead of /F. pdf__create_action grants them within this group of types to Launch
        // alone, so GoToR and ImportData take the other branch.
        if (action->parameters != NULL || action->operation != NULL ||
            action->defaultdir != NULL) {
            pdc_puts(out, "/Win");
            pdc_puts(out, "<<");
            put_filename_bytes(p, "/F", action->nativefilename);
            put_unifilename(p, action->filename);
            if (action->parameters != NULL) {
                pdc_puts(out, "/P");
                pdf_put_hypertext(p, action->parameters);
                pdc_puts(out, "\n");
            }
            if (action->operation != NULL) {
                pdc_puts(out, "/O");
                pdf_put_hypertext(p, action->operation);
                pdc_puts(out, "\n");
            }
            if (action->defaultdir != NULL) {
                pdc_puts(out, "/D");
                pdf_put_hypertext(p, action->defaultdir);
                pdc_puts(out, "\n");
            }
            pdc_puts(out, ">>\n");
        } else {
            pdc_puts(out, "/F");
            pdc_puts(out, "<<");
            pdc_puts(out, "/Type/Filespec\n");
            put_filename_bytes(p, "/F", action->nativefilename);
            put_unifilename(p, action->filename);
            pdc_puts(out, ">>\n");
        }
    }

    if (atype == pdf_uri) {
        pdc_puts(out, "/URI");
        // The length is taken without a null test: pdf__create_action refuses a URI action that
        // has no URL.
        pdc_put_pdfstring(out, action->filename,
                          (int) std::strlen(action->filename));
        pdc_puts(out, "\n");
        if (action->ismap)
            pdc_puts(out, "/IsMap true\n");
    }

    if (atype == pdf_named) {
        pdc_puts(out, "/N");
        pdf_put_pdfname(p, action->menuname);
        pdc_puts(out, "\n");
    }

    if (atype == pdf_hide && !action->hide)
        pdc_puts(out, "/H false\n");
    if ((atype & (pdf_hide | pdf_submitform | pdf_resetform)) &&
        action->namelist != NULL) {
        // The same list of field names goes under /T for Hide and under /Fields for the form
        // actions.
        pdc_printf(out, "/%s", atype == pdf_hide ? "T" : "Fields");
        pdc_puts(out, "[");
        for (int i = 0; i < action->nsnames; i++) {
            pdf_put_hypertext(p, action->namelist[i]);
            // A line break separates the names, and the last name closes the array. This needs at
            // least one name, which holds because the list is stored only when its count is above
            // 0.
            pdc_puts(out, i < action->nsnames - 1 ? "\n" : "]\n");
        }
    }

    if (atype == pdf_submitform) {
        pdc_puts(out, "/F");
        pdc_puts(out, "<<");
        // Marks the file specification as a URL; its /F then holds the percent-encoded address and
        // not a file name.
        pdc_puts(out, "/FS/URL\n");
        pdc_puts(out, "/F");
        pdc_put_pdfstring(out, action->filename,
                          (int) std::strlen(action->filename));
        pdc_puts(out, "\n");
        pdc_puts(out, ">>\n");
    }

    if (atype == pdf_trans) {
        pdc_puts(out, "/Trans");
        pdc_puts(out, "<<");
        pdc_puts(out, "/Type/Trans\n");
        // The default is omitted, and the range test keeps the index within the 13 names.
        if (action->transition != 7 && action->transition >= 0 &&
            action->transition <= 12)
            pdc_printf(out, "/S/%s",
                       pdf_transition_pdfnames[action->transition]);
        // A duration of 0 writes no /D at all; the preset 1.0 is written out.
        if (action->duration > 0)
            pdc_printf(out, "/D %f\n", action->duration);
        pdc_puts(out, ">>\n");
    }

    if (atype & (pdf_submitform | pdf_resetform)) {
        // The bits of /Flags come partly from the export method and partly from the separate
        // options. A SubmitForm action with canonicaldate and exclude and no export method gives
        // 0x200 | 1 = 513.
        int flags = 0;
        if (atype == pdf_submitform) {
            flags = action->exportmethod;
            if (action->submitemptyfields)
                flags |= 2;
            if (action->canonicaldate)
                flags |= 0x200;
        }
        // Shared by both form actions; for ResetForm it is the only bit that can be set.
        if (action->exclude)
            flags |= 1;
        // 0 is the default of the format, so the entry is dropped.
        if (flags != 0)
            pdc_printf(out, "/Flags %d\n", flags);
    }

    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");
    return ret_id;
}

/* ---- action lists --------------------------------------------------------- */

static pdf_action *action_at(PDF *p, int handle)
{
    // A handle is used directly as the index, without any conversion.
    return (pdf_action *) pdc__vtr_at(p->actions, handle);
}

pdc_bool pdf_parse_and_write_actionlist(PDF *p, pdf_event_object eventobj,
                                        pdc_id *act_idlist,
                                        const char *optlist)
{
    // Works in two ways. With a null act_idlist the list is only parsed and checked; otherwise the
    // actions are also written, and act_idlist receives one id per event, so it needs room for
    // every keyword of the table, 11 for annotations. Because objects are written here, this has
    // to happen before the object that refers to them is begun.
    pdc_core *pdc = p->pdc;
    pdc_clientdata cdata;
    event_tables t = get_event_tables(p, eventobj);

    pdf_set_clientdata(p, &cdata);
    pdc_resopt *resopts =
        pdc_parse_optionlist(pdc, optlist, t.options, &cdata, pdc_true);

    for (int code = 0; t.keys[code].word != NULL; code++) {
        int *handles = NULL;
        int n = 0;

        // The empty placeholder word is no option, so it is not looked up and counts as an event
        // without actions.
        if (t.keys[code].word[0] != 0)
            n = pdc_get_optvalues(t.keys[code].word, resopts, NULL,
                                  &handles);
        // Checks the list before anything is written for this event. Code 0 is exempt by itself,
        // so the first event of a table can take any action type.
        if (n > 0 && code != 0 && code >= t.beginjava) {
            for (int i = 0; i < n; i++) {
                pdf_action *a = action_at(p, handles[i]);
                if (a->atype != pdf_javascript)
                    pdc_error(pdc, 2862,
                              pdc_get_keyword(a->atype,
                                              pdf_action_pdfkeylist),
                              t.keys[code].word, 0, 0);
            }
        }
        if (act_idlist == NULL)
            continue;

        // An event without actions stores PDC_BAD_ID, so the array need not be preset. For the
        // handles 2, 5, 7 the action 7 is written first, then 5 with 7 as its /Next, then 2 with
        // 5, and the id of 2 is stored.
        pdc_id id = PDC_BAD_ID;
        if (n == 1) {
            // An action used alone by several events or objects is written once, and later uses
            // refer to the remembered object.
            pdf_action *a = action_at(p, handles[0]);
            id = a->obj_id != PDC_BAD_ID ? a->obj_id
                                         : pdf_write_action(p, a, PDC_BAD_ID);
        } else if (n > 1) {
            /* the chain is written from its end; the last one of the list
             * ends every chain it is written for */
            for (int i = n - 1; i >= 0; i--)
                id = pdf_write_action(p, action_at(p, handles[i]), id);
        }
        act_idlist[code] = id;
    }
    return pdc_false;
}

pdc_bool pdf_write_action_entries(PDF *p, pdf_event_object eventobj,
                                  pdc_id *act_idlist)
{
    // Expects the id array filled by pdf_parse_and_write_actionlist for the same event kind, and
    // writes into the dictionary that is open at the time.
    pdc_output *out = p->out;
    event_tables t = get_event_tables(p, eventobj);
    pdc_bool adict = pdc_false, aadict = pdc_false;

    for (int code = 0; t.keys[code].word != NULL; code++) {
        // Skipping unused events first means that /AA is opened only when there is something to
        // put in it.
        if (act_idlist[code] == PDC_BAD_ID)
            continue;
        // The entry for code 0 has to stand outside /AA; as the loop meets it first, the
        // dictionary cannot be open yet. An annotation with the ids 12 for "activate" and 15 for
        // "enter" gives /A 12 0 R/AA<</E 15 0 R>>.
        if (code == 0) {
            adict = pdc_true;
        } else if (!aadict) {
            pdc_puts(out, "/AA");
            pdc_puts(out, "<<");
            aadict = pdc_true;
        }
        pdc_printf(out, "/%s", t.pdfkeys[code]);
        pdc_printf(out, " %ld 0 R", act_idlist[code]);
    }
    // Closes the dictionary if it was opened; otherwise a lone direct entry still needs its line
    // end.
    if (aadict)
        pdc_puts(out, ">>\n");
    else if (adict)
        pdc_puts(out, "\n");
    // The result speaks of the direct entry alone: with events only in /AA it is false although
    // something was written.
    return adict;
}
