/* Hypertext parts of the document writer: destinations, named
 * destinations, bookmarks and the document information dictionary.
 *
 * A destination is parsed from an option list for one use (open action,
 * bookmark, link, named destination) and written as a PDF destination
 * array or name.  Bookmarks are kept as a tree in one array of records that
 * never move (links are indices) and are written at the end of the
 * document, after the catalog.  The client's information entries hang from
 * the library context as a list, newest first; document begin feeds their
 * keys into the document digest and document end writes them, followed by
 * the dates and the producer entry, as the information dictionary. */

#include <climits>
#include <cstdio>
#include <cstring>

#include "p_hyper.h"
#include "p_color.h"
#include "p_font.h"
#include "p_page.h"
#include "p_util.h"
#include "p_version.h"
#include "pc_logging.h"
#include "pc_output.h"
#include "pc_util.h"

namespace {

/* Owns a destination until released: frees it when an exception leaves
 * the scope. */
class owned_dest {
public:
    // From here on the scope owns dest. NULL is allowed, because pdf_cleanup_destination returns
    // at once for it.
    owned_dest(PDF *p, pdf_dest *dest) : p_(p), dest_(dest) {}
    ~owned_dest() { pdf_cleanup_destination(p_, dest_); }
    // Copying is ruled out because two owners would free the same destination twice.
    owned_dest(const owned_dest &) = delete;
    owned_dest &operator=(const owned_dest &) = delete;
    pdf_dest *get() const { return dest_; }
    // Hands the destination to the caller, who must free it from now on. The pointer is cleared
    // first, so the destructor that runs afterwards has nothing left to free.
    pdf_dest *release()
    {
        pdf_dest *d = dest_;
        dest_ = NULL;
        return d;
    }

private:
    PDF *p_;
    pdf_dest *dest_;
};

} // namespace

/* a copy of a PDF text string (bytes, or UTF-16BE with byte order mark),
 * ended by two zero bytes */
static char *hyper_textdup(PDF *p, const char *text)
{
    if (text == NULL)
        return NULL;
    // The length must come from pdc_strlen, since strlen would stop at the first zero byte of
    // UTF-16. For FE FF 00 41, a byte order mark and "A", n is 4 and 6 bytes are allocated; the
    // two extra ones form the end mark, which is as wide as a UTF-16 character.
    size_t n = pdc_strlen(text);
    char *copy = (char *) pdc_malloc(p->pdc, n + 2, "hyper_textdup");
    std::memcpy(copy, text, n);
    copy[n] = 0;
    copy[n + 1] = 0;
    return copy;
}

/* ---- destinations ----------------------------------------------------------- */

/* string lengths without a bound of their own */
#define PDF_HYPER_ANYLEN ((double) INT_MAX)

// The list is read in both directions: the option parser turns a keyword into a type, and
// pdf_parse_destination_optlist turns the type back into its keyword for warnings. A type missing
// here would leave those warnings without a name.
static const pdc_keyconn pdf_type_keylist[] = {
    {"fixed", dest_fixed},
    {"fitwindow", dest_fitwindow},
    {"fitwidth", dest_fitwidth},
    {"fitheight", dest_fitheight},
    {"fitrect", dest_fitrect},
    {"fitvisible", dest_fitvisible},
    {"fitvisiblewidth", dest_fitvisiblewidth},
    {"fitvisibleheight", dest_fitvisibleheight},
    {"nameddest", dest_nameddest},
    {"file", dest_filedest},
    {NULL, 0}
};

static const pdc_keyconn pdf_fontstyle_pdfkeylist[] = {
    {"Normal", fnt_Normal},
    {"Bold", fnt_Bold},
    {"Italic", fnt_Italic},
    {"BoldItalic", fnt_BoldItalic},
    {NULL, 0}
};

// One table serves two passes over the same string: pdf__add_nameddest first reads the encoding
// and format from it, then pdf_parse_destination_optlist reads the destination. An option that one
// of them needs must therefore be accepted by both. The view values have a lower limit of 0, which
// keeps -1 free as the mark for "not given".
const pdc_defopt pdf_destination_options[] = {
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},
    {"hypertextformat", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,
     pdf_textformat_keylist},
    {"fitbbox", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"fitheight", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"fitpage", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"fitwidth", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"retain", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"type", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_type_keylist},
    {"name", pdc_stringlist, 0, 1, 1, 1.0, PDF_HYPER_ANYLEN, NULL},
    {"page", pdc_integerlist, 0, 1, 1, 0.0, (double) INT_MAX, NULL},
    {"group", pdc_stringlist, 0, 1, 1, 1.0, 127.0, NULL},
    {"zoom", pdc_scalarlist, pdc_optflag_percent, 1, 1, 0.0, 10000.0, NULL},
    {"left", pdc_scalarlist, 0, 1, 1, 0.0, 14400.0, NULL},
    {"right", pdc_scalarlist, 0, 1, 1, 0.0, 14400.0, NULL},
    {"bottom", pdc_scalarlist, pdc_optflag_needprev1, 1, 1, 0.0, 14400.0,
     NULL},
    {"top", pdc_scalarlist, 0, 1, 1, 0.0, 14400.0, NULL},
    {"color", pdc_scalarlist, 0, 1, 3, 0.0, 1.0, NULL},
    {"fontstyle", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,
     pdf_fontstyle_pdfkeylist},
    {"filename", pdc_stringlist, 0, 1, 1, 0.0, 1024.0, NULL},
    PDC_OPT_TERMINATE
};

// The caller owns the result and frees it with pdf_cleanup_destination. The defaults are
// themselves a usable destination, a whole page in the window, and pdf_insert_bookmark relies on
// that for a bookmark with neither destination nor action.
pdf_dest *pdf_init_destination(PDF *p)
{
    pdf_dest *dest = (pdf_dest *) pdc_malloc(p->pdc, sizeof(pdf_dest),
                                             "pdf_init_destination");

    dest->type = dest_fitwindow;
    dest->filename = NULL;
    dest->remote_page = 0;
    dest->pgnum = 0;
    // Means that the object of the page has not been looked up yet. Until then pgnum carries the
    // page, and pdf_resolve_destination or pdf_write_destination turns it into an id.
    dest->page = PDC_BAD_ID;
    dest->name = NULL;
    // The value -1 lies outside the range the options accept, so it can't be confused with a
    // coordinate or zoom that was given, not even with 0.
    dest->zoom = -1;
    dest->left = -1;
    dest->right = -1;
    dest->bottom = -1;
    dest->top = -1;
    dest->color[0] = dest->color[1] = dest->color[2] = 0;
    dest->fontstyle = fnt_Normal;
    return dest;
}

void pdf_cleanup_destination(PDF *p, pdf_dest *dest)
{
    if (dest == NULL)
        return;
    pdc_free(p->pdc, dest->name);
    pdc_free(p->pdc, dest->filename);
    pdc_free(p->pdc, dest);
}

// Makes a copy that can be freed independently of its original. Page number, page id, view, colour
// and font style are taken over, while the two strings are duplicated.
pdf_dest *pdf_copy_destination(PDF *p, const pdf_dest *dest)
{
    owned_dest copy(p, pdf_init_destination(p));
    pdf_dest *d = copy.get();

    *d = *dest;
    // After the structure copy both pointers still refer to the strings of the original. They are
    // cleared before the first allocation, because if that raises an exception the owner frees the
    // copy and would take the strings of the original with it.
    d->name = NULL;
    d->filename = NULL;
    d->name = hyper_textdup(p, dest->name);
    d->filename = pdc_strdup(p->pdc, dest->filename);
    return copy.release();
}

/* true for the types whose written form names a page of this document */
static pdc_bool dest_names_page(const pdf_dest *dest)
{
    // A remote page number counts in another file, so it must not be looked up among the pages of
    // this document.
    return dest->type != dest_nameddest && dest->type != dest_filedest &&
           dest->remote_page == 0;
}

// Builds a destination in a fixed order: the type first, since the checks on the other options
// depend on it, then the values, the defaults for missing ones, and last the page. The argument
// page is a default that the option "page" replaces. The result belongs to the caller; after a
// reported error it is NULL, and the owner frees what was built so far.
pdf_dest *pdf_parse_destination_optlist(PDF *p, const char *optlist,
                                        int page, pdf_destuse destuse)
{
    /* fit options in the order in which a later one wins */
    static const struct {
        const char *keyword;
        pdf_desttype type;
    } fits[] = {
        {"fitbbox", dest_fitvisible},
        {"fitheight", dest_fitheight},
        {"fitpage", dest_fitwindow},
        {"fitwidth", dest_fitwidth},
        {"retain", dest_fixed},
    };
    pdc_core *pdc = p->pdc;
    owned_dest owner(p, pdf_init_destination(p));
    pdf_dest *dest = owner.get();
    pdc_bool flag;
    int code;

    pdc_resopt *resopts = pdc_parse_optionlist(
        pdc, optlist, pdf_destination_options, NULL, pdc_true);

    // There is no break after a match, so the last true option in the table wins. With "fitbbox
    // true fitwidth true" the type is first dest_fitvisible and ends as dest_fitwidth. An option
    // given as false changes nothing.
    for (const auto &fit : fits)
        if (pdc_get_optvalues(fit.keyword, resopts, &flag, NULL) && flag)
            dest->type = fit.type;
    // An explicit type is read after the fit options and thereby overrides them.
    if (pdc_get_optvalues("type", resopts, &code, NULL))
        dest->type = (pdf_desttype) code;
    const char *typename_ = pdc_get_keyword(dest->type, pdf_type_keylist);

    if (pdc_get_optvalues("name", resopts, NULL, NULL)) {
        if (dest->type == dest_nameddest) {
            int htcp = 0;
            char *name = NULL;
            pdc_encoding htenc =
                pdf_get_hypertextencoding_opt(p, resopts, &htcp, pdc_true);

            pdf_get_opt_textlist(p, "name", resopts, htenc, htcp, pdc_true,
                                 NULL, &name, NULL);
            // The destination needs a string of its own, because pdf_cleanup_destination will free
            // it.
            dest->name = hyper_textdup(p, name);
        } else {
            pdc_warning(pdc, 2802, "name", typename_, 0, 0);
        }
    }

    // The call stores the number in page as a side effect, whatever the type is. For a file
    // destination this leads to a warning but not to an error.
    if (pdc_get_optvalues("page", resopts, &page, NULL) &&
        dest->type == dest_filedest)
        pdc_warning(pdc, 2802, "page", typename_, 0, 0);
    char **group = NULL;
    // This has to follow the option "page", because the number to be translated within the group
    // may come from there.
    if (pdc_get_optvalues("group", resopts, NULL, &group) && group != NULL)
        page = pdf_xlat_pageno(p, page, group[0]);

    /* view parameters: stored whatever the type, with a warning where the
     * type has no use for them */
    const pdf_desttype t = dest->type;
    const struct {
        const char *keyword;
        pdc_scalar *value;
        bool used;
    } views[] = {
        {"zoom", &dest->zoom, t == dest_fixed},
        {"left", &dest->left,
         t == dest_fixed || t == dest_fitheight || t == dest_fitrect ||
             t == dest_fitvisibleheight},
        {"right", &dest->right, t == dest_fitrect},
        {"bottom", &dest->bottom, t == dest_fitrect},
        {"top", &dest->top,
         t == dest_fixed || t == dest_fitwidth || t == dest_fitrect ||
             t == dest_fitvisiblewidth},
    };
    // The lookup must stand first in the condition: it stores the value through view.value, and
    // the test of used merely decides about the warning. With the operands swapped, values that
    // the type does use would not be stored.
    for (const auto &view : views)
        if (pdc_get_optvalues(view.keyword, resopts, view.value, NULL) &&
            !view.used)
            pdc_warning(pdc, 2802, view.keyword, typename_, 0, 0);

    if (pdc_get_optvalues("color", resopts, dest->color, NULL) &&
        destuse != pdf_bookmark)
        pdc_warning(pdc, 2804, "color", 0, 0, 0);
    // Colour and font style describe the bookmark's title rather than the view. They are kept in
    // the destination so that pdf__add_bookmark can take them from there; for other uses they are
    // stored too, with a warning.
    if (pdc_get_optvalues("fontstyle", resopts, &code, NULL)) {
        dest->fontstyle = (fnt_fontstyle) code;
        if (destuse != pdf_bookmark)
            pdc_warning(pdc, 2804, "fontstyle", 0, 0, 0);
    }

    char **filename = NULL;
    if (pdc_get_optvalues("filename", resopts, NULL, &filename) &&
        filename != NULL) {
        if (dest->type == dest_filedest)
            dest->filename = pdc_strdup(pdc, filename[0]);
        else
            pdc_warning(pdc, 2802, "filename", typename_, 0, 0);
    }

    // Fills in numbers that were not given, because the Fit forms are written with plain numbers
    // and a leftover -1 would come out as a coordinate. With just "left 50", a fitrect becomes
    // left 50, bottom 0, right 1000, top 1000. The type dest_fixed is left out on purpose: its
    // values may stay -1 and are written as null.
    switch (dest->type) {
    case dest_fitwidth:
        if (dest->top == -1)
            dest->top = 10000;
        break;
    case dest_fitheight:
    case dest_fitrect:
    case dest_fitvisiblewidth:
    case dest_fitvisibleheight:
        if (dest->left == -1)
            dest->left = 0;
        if (dest->bottom == -1)
            dest->bottom = 0;
        if (dest->right == -1)
            dest->right = 1000;
        if (dest->top == -1)
            dest->top = 1000;
        break;
    default:
        break;
    }

    if (dest->type == dest_nameddest) {
        // A named destination is the target that names lead to, so its definition must give a page
        // and a view and can't be another name.
        if (destuse == pdf_nameddest) {
            pdc_error(pdc, 1414, "type", "nameddest", 0, 0);
            return NULL;
        }
        if (dest->name == NULL) {
            pdc_error(pdc, 1428, "name", 0, 0, 0);
            return NULL;
        }
    }
    if (dest->type == dest_filedest) {
        // Bookmarks alone may use a file destination, because write_outline turns it into a Launch
        // action. The destination array has no form for it.
        if (destuse != pdf_bookmark) {
            pdc_error(pdc, 1414, "type", "file", 0, 0);
            return NULL;
        }
        if (dest->filename == NULL) {
            pdc_error(pdc, 1428, "filename", 0, 0, 0);
            return NULL;
        }
    }

    // For local links and named destinations page 0 means the current page. If pdf_current_page
    // gives 0 as well, the check below rejects it. For a bookmark 0 is kept, and
    // pdf_insert_bookmark replaces it later.
    if ((destuse == pdf_locallink || destuse == pdf_nameddest) && page == 0)
        page = pdf_current_page(p);
    const int minpage = destuse == pdf_bookmark ? 0 : 1;
    if (page < minpage) {
        pdc_error(pdc, 1118, "page", pdc_errprintf(pdc, "%d", page), 0, 0);
        return NULL;
    }

    // The page of a remote link is stored as a bare number, since the other file's objects can't
    // be referred to. A number above 0 here is also what makes pdf_write_destination choose the
    // remote form.
    if (destuse == pdf_remotelink) {
        dest->remote_page = page;
    } else {
        dest->pgnum = page;
        /* a named or file destination names no page of this document, so
         * its page number must not reserve one */
        if (destuse != pdf_openaction && page != 0 && dest_names_page(dest))
            dest->page = pdf_get_page_id(p, page);
    }

    return owner.release();
}

// Returns NULL when the option is absent or gives no name, so that callers can tell this from a
// real destination. Otherwise the caller owns the result.
pdf_dest *pdf_get_option_destname(PDF *p, pdc_resopt *resopts,
                                  pdc_encoding hypertextencoding,
                                  int hypertextcodepage)
{
    char *name = NULL;

    if (pdf_get_opt_textlist(p, "destname", resopts, hypertextencoding,
                             hypertextcodepage, pdc_true, NULL, &name,
                             NULL) == 0 ||
        name == NULL)
        return NULL;

    owned_dest owner(p, pdf_init_destination(p));
    owner.get()->type = dest_nameddest;
    owner.get()->name = hyper_textdup(p, name);
    return owner.release();
}

// Looks up the page object of a destination that so far has just a page number. It does nothing
// for NULL, for names, files and remote pages, or when the id is already known, so repeated calls
// do no harm.
void pdf_resolve_destination(PDF *p, pdf_dest *dest)
{
    if (dest != NULL && dest_names_page(dest) && dest->page == PDC_BAD_ID &&
        dest->pgnum > 0)
        dest->page = pdf_get_page_id(p, dest->pgnum);
}

/* a value of a destination array, "null" for one not given (-1), then
 * the text after it */
static void put_dest_value(pdc_output *out, pdc_scalar value,
                           const char *after)
{
    // An exact comparison is enough, because -1 is assigned as a constant and never calculated. In
    // an /XYZ destination null tells the viewer to keep its present value.
    if (value != -1)
        pdc_printf(out, "%f", value);
    else
        pdc_puts(out, "null");
    pdc_puts(out, after);
}

// Writes a name as a string and anything else as an array of page, fit keyword and numbers. It
// writes just the value: the key before it, such as /D or /Dest, comes from the caller.
void pdf_write_destination(PDF *p, pdf_dest *dest)
{
    pdc_output *out = p->out;

    if (dest->type == dest_nameddest) {
        pdf_put_hypertext(p, dest->name);
        pdc_puts(out, "\n");
        return;
    }

    pdc_puts(out, "[");
    if (dest->remote_page > 0) {
        /* the page index in the other file */
        pdc_printf(out, "%d", dest->remote_page - 1);
    } else {
        // The last chance to find the page object, for a destination whose id was left open when
        // it was parsed, as with an open action or a bookmark made before the first page.
        if (dest->page == PDC_BAD_ID)
            dest->page = pdf_get_page_id(p, dest->pgnum);
        pdc_printf(out, " %ld 0 R", dest->page);
    }

    switch (dest->type) {
    // The option "retain" ends up here without any values and gives /XYZ null null null, which
    // jumps to the page but leaves position and zoom as they are.
    case dest_fixed:
        pdc_puts(out, "/XYZ ");
        put_dest_value(out, dest->left, " ");
        put_dest_value(out, dest->top, " ");
        put_dest_value(out, dest->zoom, "");
        break;
    case dest_fitwindow:
        pdc_puts(out, "/Fit");
        break;
    case dest_fitwidth:
        pdc_printf(out, "/FitH %f", dest->top);
        break;
    case dest_fitheight:
        pdc_printf(out, "/FitV %f", dest->left);
        break;
    case dest_fitrect:
        // The order left, bottom, right, top is prescribed by PDF and differs from the order of
        // the options.
        pdc_printf(out, "/FitR %f %f %f %f", dest->left, dest->bottom,
                   dest->right, dest->top);
        break;
    case dest_fitvisible:
        pdc_puts(out, "/FitB");
        break;
    case dest_fitvisiblewidth:
        pdc_printf(out, "/FitBH %f", dest->top);
        break;
    case dest_fitvisibleheight:
        pdc_printf(out, "/FitBV %f", dest->left);
        break;
    default:
        break;
    }
    pdc_puts(out, "]\n");
}

void pdf_write_openaction(PDF *p, pdf_dest *dest)
{
    pdc_output *out = p->out;

    if (dest->type == dest_nameddest) {
        /* the catalog entry takes an array or an action, not a name: a
         * named destination goes through a GoTo action */
        pdc_puts(out, "/OpenAction");
        pdc_puts(out, "<<");
        pdc_puts(out, "/S/GoTo\n");
        pdc_puts(out, "/D");
        pdf_write_destination(p, dest);
        pdc_puts(out, ">>\n");
        return;
    }
    pdc_puts(out, "/OpenAction");
    pdf_write_destination(p, dest);
}

/* ---- named destinations --------------------------------------------------------- */

void pdf__add_nameddest(PDF *p, const char *name, int len,
                        const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;

    // May change both the pointer and the length. A negative result ends the call quietly, whereas
    // an empty name is reported as an error just below.
    len = pdc_check_text_length(pdc, &name, len, PDF_MAX_HYPERTEXT);
    if (len < 0)
        return;
    if (len == 0) {
        pdc_error(pdc, 1100, "name", 0, 0, 0);
        return;
    }

    int htcp = 0;
    int format = (int) p->hypertextformat;
    pdc_encoding htenc;
    {
        // This first pass takes just the encoding and the format, because the name has to be
        // converted before the destination is built. The same string is parsed again further down.
        pdc_resopt *resopts = pdc_parse_optionlist(
            pdc, optlist, pdf_destination_options, NULL, pdc_true);

        htenc = pdf_get_hypertextencoding_opt(p, resopts, &htcp, pdc_true);
        if (pdc_get_optvalues("hypertextformat", resopts, &format, NULL))
            pdf_check_hypertextformat(p, (pdc_text_format) format);
    }

    int outlen = 0;
    char *converted = pdf_convert_hypertext(p, name, len,
                                            (pdc_text_format) format, htenc,
                                            htcp, &outlen, pdc_false,
                                            pdc_true);
    // Frees the converted name if an option error or a write error leaves the function before the
    // name is handed over.
    pdf_owner text(p, converted);
    if (converted == NULL || outlen <= 0) {
        pdc_error(pdc, 1100, "name", 0, 0, 0);
        return;
    }

    // The destination is parsed before an object is begun, so that a wrong option can't leave a
    // half-written object in the output.
    owned_dest dest(p, pdf_parse_destination_optlist(p, optlist, 0,
                                                     pdf_nameddest));

    /* a page's content stream must not enclose the object */
    pdc_bool inpage = PDF_GET_STATE(p) == pdf_state_page;
    if (inpage)
        pdf_end_contents_section(p);
    pdc_id obj_id = pdc_begin_obj(out, 0);
    pdc_puts(out, "<<");
    pdc_puts(out, "/D");
    pdf_write_destination(p, dest.get());
    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");
    if (inpage)
        pdf_begin_contents_section(p);

    // The converted name is passed on together with outlen, since it may contain zero bytes. The
    // scope gives it up here and no longer frees it.
    pdf_insert_name_ext(p, (char *) text.release(), outlen, names_dests,
                        obj_id);
}

/* ---- bookmarks -------------------------------------------------------------------- */

const pdc_defopt pdf_create_bookmark_options[] = {
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},
    {"hypertextformat", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,
     pdf_textformat_keylist},
    {"textcolor", pdc_stringlist, 0, 2, 5, 0.0, 127.0, NULL},
    {"fontstyle", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,
     pdf_fontstyle_pdfkeylist},
    {"parent", pdc_bookmarkhandle, 0, 1, 1, 0.0, 0.0, NULL},
    {"index", pdc_integerlist, 0, 1, 1, -1.0, (double) INT_MAX, NULL},
    {"open", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"destination", pdc_stringlist, 0, 1, 1, 0.0, PDF_HYPER_ANYLEN, NULL},
    {"destname", pdc_stringlist, pdc_optflag_yieldprev1, 1, 1, 0.0,
     PDF_HYPER_ANYLEN, NULL},
    {"action", pdc_stringlist, 0, 1, 1, 0.0, PDF_HYPER_ANYLEN, NULL},
    PDC_OPT_TERMINATE
};

/* position among the siblings when no index is given: page order */
#define PDF_BOOKMARK_PAGEORDER (-2)

// Index 0 is the root, which is nobody's sibling or child. Therefore 0 can mean "none" in prev,
// next, first and last, while as a parent it means the top level.
static void init_outline(pdf_outline *outline)
{
    outline->obj_id = PDC_BAD_ID;
    outline->text = NULL;
    outline->textlen = 0;
    outline->count = 0;
    outline->open = pdc_false;
    outline->textcolor[0] = outline->textcolor[1] = outline->textcolor[2] = 0;
    outline->fontstyle = fnt_Normal;
    outline->action = NULL;
    outline->dest = NULL;
    outline->in_order = pdc_false;
    outline->page_id = PDC_BAD_ID;
    outline->prev = 0;
    outline->next = 0;
    outline->parent = 0;
    outline->first = 0;
    outline->last = 0;
}

namespace {

/* the owned parts of a record being prepared: freed unless the record
 * went into the array */
class outline_parts {
public:
    // The text is passed separately because the record's own text field is filled only when it
    // enters the array. NULL is used as long as no converted text exists.
    outline_parts(PDF *p, pdf_outline *outline, char *text)
        : p_(p), outline_(outline), text_(text)
    {
    }
    ~outline_parts()
    {
        if (outline_ == NULL)
            return;
        pdc_free(p_->pdc, text_);
        pdc_free(p_->pdc, outline_->action);
        pdf_cleanup_destination(p_, outline_->dest);
        // The record belongs to the caller and outlives this object, so the freed pointers are
        // cleared. A second guard on the same record then finds nothing to free again.
        outline_->action = NULL;
        outline_->dest = NULL;
    }
    outline_parts(const outline_parts &) = delete;
    outline_parts &operator=(const outline_parts &) = delete;
    void release() { outline_ = NULL; }

private:
    PDF *p_;
    pdf_outline *outline_;
    char *text_;
};

} // namespace

// The array itself is made by the first pdf_insert_bookmark, so a document without bookmarks
// allocates nothing.
void pdf_init_outlines(PDF *p)
{
    p->outline_count = 0;
}

void pdf_cleanup_outlines(PDF *p)
{
    if (p->outlines != NULL) {
        // The upper limit is included because outline_count leaves out the root: a count of 3
        // means the four records 0 to 3.
        for (int i = 0; i <= p->outline_count; i++) {
            pdf_outline *o = &p->outlines[i];

            pdc_free(p->pdc, o->text);
            pdc_free(p->pdc, o->action);
            pdf_cleanup_destination(p, o->dest);
        }
        pdc_free(p->pdc, p->outlines);
    }
    p->outlines = NULL;
    p->outline_capacity = 0;
    p->outline_count = 0;
}

/* page number of a bookmark's page, searched from start downwards or
 * upwards; -1 when it is no page (yet) */
static int outline_page_bwd(PDF *p, int i, int start)
{
    // A bookmark made while no page was open has no page id, and a search for it would be
    // pointless.
    pdc_id id = p->outlines[i].page_id;

    return id == PDC_BAD_ID ? -1 : pdf_search_page_bwd(p, start, id);
}

static int outline_page_fwd(PDF *p, int i, int start)
{
    pdc_id id = p->outlines[i].page_id;

    return id == PDC_BAD_ID ? -1 : pdf_search_page_fwd(p, start, id);
}

/* the in-order condition towards the siblings before a position (from the
 * sibling start backwards): the nearest in-order one is on page pg or
 * earlier; none counts as in order */
static pdc_bool inorder_before(PDF *p, int start, int pg)
{
    // Siblings placed out of order are skipped, and the nearest remaining one decides, as those
    // before it are no later. With siblings on page 5, in order, and page 9, out of order, a new
    // one on page 7 skips the 9, finds the 5 when searching down from 7, and counts as in order.
    for (int c = start; c != 0; c = p->outlines[c].prev)
        if (p->outlines[c].in_order)
            return outline_page_bwd(p, c, pg) != -1;
    return pdc_true;
}

/* the same towards the siblings after a position: page pg or later */
static pdc_bool inorder_after(PDF *p, int start, int pg)
{
    // The search runs upwards from pg, so a sibling on the same page still counts as in order.
    for (int c = start; c != 0; c = p->outlines[c].next)
        if (p->outlines[c].in_order)
            return outline_page_fwd(p, c, pg) != -1;
    return pdc_true;
}

/* the sibling before which a page-order record for page pg goes; 0:
 * after the last one */
static int pageorder_position(PDF *p, int parent, int pg)
{
    // Tries the usual case first: the new page is not before the last in-order sibling, so the
    // record is appended. Otherwise it scans from the front. With siblings on pages 2, 5 and 9, a
    // bookmark for page 6 fails the first test and is placed before the 9.
    pdf_outline *ol = p->outlines;
    int lastpg = -1;

    for (int c = ol[parent].last; c != 0; c = ol[c].prev) {
        if (ol[c].in_order) {
            lastpg = outline_page_bwd(p, c, -1);
            if (lastpg == -1)
                lastpg = INT_MAX;
            break;
        }
    }
    if (pg >= lastpg)
        return 0;

    int from = 1;
    for (int c = ol[parent].first; c != 0; c = ol[c].next) {
        if (!ol[c].in_order)
            continue;
        int cpg = outline_page_fwd(p, c, from);
        if (cpg == -1)
            return 0;
        // The comparison is strict, so a new bookmark goes behind those of the same page, and
        // bookmarks of one page keep the order in which they were made.
        if (cpg > pg)
            return c;
        // In-order siblings don't go back in pages, so the next search can begin at the page just
        // found instead of at page 1.
        from = cpg;
    }
    return 0;
}

// Puts a prepared record into the tree and returns its index, which is the bookmark's handle, or 0
// after an error. The text, action and destination pass to this function in either case. A jndex
// of -2 means page order, -1 the last place, and 0 or more a position counted from 0. Position and
// destination are settled first, and the links change after that.
int pdf_insert_bookmark(PDF *p, char *hypertext, pdf_outline *outline,
                        int jndex)
{
    static const char fn[] = "pdf_insert_bookmark";
    pdc_core *pdc = p->pdc;
    outline_parts parts(p, outline, hypertext);
    int pg = pdf_current_page(p);

    if (p->outlines == NULL) {
        p->outlines = (pdf_outline *) pdc_malloc(
            pdc, PDF_OUTLINE_CHUNKSIZE * sizeof(pdf_outline), fn);
        p->outline_capacity = PDF_OUTLINE_CHUNKSIZE;
        p->outline_count = 0;
        init_outline(&p->outlines[0]);
        // The root gets its object number now because the catalog and the top-level bookmarks
        // refer to it before it is written.
        p->outlines[0].obj_id = pdc_alloc_id(p->out);
        p->outlines[0].open = pdc_true;
    } else if (p->outline_count + 1 >= p->outline_capacity) {
        // Counting the root, outline_count + 1 slots are taken, and the new record needs one more.
        // With capacity 10 and count 9 the slots 0 to 9 are full, so index 10 requires room for at
        // least 11.
        p->outlines = (pdf_outline *) pdc_grow_table(pdc, p->outlines,
            &p->outline_capacity, p->outline_count + 2,
            PDF_OUTLINE_CHUNKSIZE, sizeof(pdf_outline), fn);
    }

    // Must be read after the growth above, which may move the array. The links stay valid because
    // they are indices and not pointers.
    pdf_outline *ol = p->outlines;
    const int parent = outline->parent;

    /* the position among the siblings: the record goes before `before`
     * (0: after the last one) */
    int before = 0;
    pdc_bool in_order = pdc_true;

    if (ol[parent].first == 0) {
        // Without siblings the first and the last place are the same, so -2, -1 and 0 all lead to
        // it; anything higher is out of range.
        if (jndex > 0) {
            pdc_error(pdc, 1410, "index", pdc_errprintf(pdc, "%d", jndex), 0,
                      0);
            return 0;
        }
    } else if (jndex == PDF_BOOKMARK_PAGEORDER) {
        before = pageorder_position(p, parent, pg);
    } else if (jndex == -1) {
        in_order = inorder_before(p, ol[parent].last, pg);
    } else if (jndex == 0) {
        before = ol[parent].first;
        in_order = inorder_after(p, before, pg);
    } else {
        before = ol[parent].first;
        // Steps forward jndex times from the first sibling. With three siblings, index 2 ends at
        // the third and the record goes before it, while index 3 finds no next one and is an
        // error. To append, callers use -1.
        for (int k = 0; k < jndex; k++) {
            if (ol[before].next == 0) {
                pdc_error(pdc, 1410, "index",
                          pdc_errprintf(pdc, "%d", jndex), 0, 0);
                return 0;
            }
            before = ol[before].next;
        }
        // In the middle both neighbours matter: the nearest in-order sibling before must be on
        // this page or earlier, the one after on this page or later.
        in_order = inorder_before(p, ol[before].prev, pg) &&
                   inorder_after(p, before, pg);
    }

    /* destination: a record without one and without an action points at
     * the current page; a name that converted to nothing is dropped */
    if (outline->action == NULL && outline->dest == NULL)
        outline->dest = pdf_init_destination(p);
    pdf_dest *dest = outline->dest;
    if (dest != NULL && dest->type == dest_nameddest &&
        (dest->name == NULL || pdc_strlen(dest->name) == 0)) {
        // Such a bookmark stays in the tree but is written without a /Dest entry. Clearing the
        // field also keeps the freed destination from being used again.
        pdf_cleanup_destination(p, dest);
        outline->dest = dest = NULL;
    }
    if (dest != NULL && dest_names_page(dest)) {
        // Number 0 stands for the page that is current when the bookmark is made, not when the
        // outline is written.
        if (dest->pgnum == 0)
            dest->pgnum = pg;
        if (dest->pgnum == 0)
            dest->pgnum = 1; /* no page yet: resolved when written */
        else
            dest->page = pdf_get_page_id(p, dest->pgnum);
    }

    /* from here on nothing fails: the record goes in */
    const int n = p->outline_count + 1;
    pdf_outline *o = &ol[n];

    *o = *outline;
    // The number is reserved now although the object is written at the end of the document,
    // because neighbours may refer to each other in both directions.
    o->obj_id = pdc_alloc_id(p->out);
    o->text = hypertext;
    // Remembers the page on which the bookmark was made, not the page it leads to. Later
    // insertions compare this one when they look for the page order.
    o->page_id = pg > 0 ? pdf_get_page_id(p, 0) : PDC_BAD_ID;
    o->in_order = in_order;
    o->first = o->last = 0;
    o->count = 0;
    p->outline_count = n;
    // The array now holds the same pointers and frees them in pdf_cleanup_outlines. Without this
    // call the guard would free them on return and leave the new record with dead pointers.
    parts.release();
    if (n == 1)
        pdf_fix_openmode(p);

    o->parent = parent;
    // Appending also covers an empty list: prev is then 0, and the record becomes both the first
    // and the last child of its parent.
    if (before == 0) {
        o->prev = ol[parent].last;
        o->next = 0;
        if (o->prev != 0)
            ol[o->prev].next = n;
        else
            ol[parent].first = n;
        ol[parent].last = n;
    } else {
        // The record gets its own links before its neighbours change, since ol[before].prev is
        // still needed to find the one in front. The parent's last child stays, because a sibling
        // follows.
        o->next = before;
        o->prev = ol[before].prev;
        ol[before].prev = n;
        if (o->prev != 0)
            ol[o->prev].next = n;
        else
            ol[parent].first = n;
    }

    return n;
}

int pdf__create_bookmark(PDF *p, const char *text, int len,
                         const char *optlist)
{
    pdc_core *pdc = p->pdc;

    len = pdc_check_text_length(pdc, &text, len, PDF_MAX_HYPERTEXT);
    if (len < 0)
        return 0;
    if (len == 0) {
        pdc_error(pdc, 1100, "text", 0, 0, 0);
        return 0;
    }

    pdf_outline self;
    init_outline(&self);
    // Protects the action and destination collected below while later options may still fail. The
    // text is NULL because it is converted at the end.
    outline_parts parts(p, &self, NULL);

    pdc_text_format htformat = p->hypertextformat;
    int htcp = 0;
    pdc_encoding htenc = pdf_get_hypertextencoding_param(p, &htcp);
    int jndex = PDF_BOOKMARK_PAGEORDER;

    if (optlist != NULL && *optlist) {
        pdc_clientdata cdata;
        char **strings = NULL;
        int code;
        int ns;

        pdf_set_clientdata(p, &cdata);
        pdc_resopt *resopts = pdc_parse_optionlist(
            pdc, optlist, pdf_create_bookmark_options, &cdata, pdc_true);

        htenc = pdf_get_hypertextencoding_opt(p, resopts, &htcp, pdc_true);
        if (pdc_get_optvalues("hypertextformat", resopts, &code, NULL)) {
            htformat = (pdc_text_format) code;
            pdf_check_hypertextformat(p, htformat);
        }

        ns = pdc_get_optvalues("textcolor", resopts, NULL, &strings);
        if (ns > 0) {
            pdf_coloropt color;

            pdf_parse_coloropt(p, "textcolor", strings, ns, (int) color_rgb,
                               &color);
            // A colour of another type leaves the title at 0 0 0, for which write_outline omits
            // the colour entry.
            if (color.type == (int) color_gray ||
                color.type == (int) color_rgb)
                for (int k = 0; k < 3; k++)
                    self.textcolor[k] = color.value[k];
        }

        if (pdc_get_optvalues("fontstyle", resopts, &code, NULL))
            self.fontstyle = (fnt_fontstyle) code;
        // An option that was not given leaves its variable alone, so the defaults remain: top
        // level, page order, closed.
        pdc_get_optvalues("parent", resopts, &self.parent, NULL);
        pdc_get_optvalues("index", resopts, &jndex, NULL);
        pdc_get_optvalues("open", resopts, &self.open, NULL);

        const char *destopt = NULL;
        strings = NULL;
        // A full destination takes precedence, and "destname" is looked at just when it is
        // missing. The name of the one used is kept for the warning below.
        if (pdc_get_optvalues("destination", resopts, NULL, &strings) &&
            strings != NULL) {
            self.dest = pdf_parse_destination_optlist(p, strings[0], 0,
                                                      pdf_bookmark);
            destopt = "destination";
        } else {
            self.dest = pdf_get_option_destname(p, resopts, htenc, htcp);
            if (self.dest != NULL)
                destopt = "destname";
        }

        strings = NULL;
        if (pdc_get_optvalues("action", resopts, NULL, &strings) &&
            strings != NULL) {
            // An action replaces a destination, since a bookmark can carry one of the two. The
            // pointer is cleared because the guard would otherwise free the destination a second
            // time.
            if (self.dest != NULL) {
                pdf_cleanup_destination(p, self.dest);
                self.dest = NULL;
                pdc_warning(pdc, 1436, destopt, "action", 0, 0);
            }
            // This pass gets no array for object numbers. The option string is kept, and
            // write_outline parses it again with such an array when the bookmark is written.
            pdf_parse_and_write_actionlist(p, event_bookmark, NULL,
                                           strings[0]);
            self.action = pdc_strdup(pdc, strings[0]);
        }
    }

    int outlen = 0;
    char *hypertext = pdf_convert_hypertext(p, text, len, htformat, htenc,
                                            htcp, &outlen, pdc_false,
                                            pdc_true);
    // A text that converts to nothing makes no bookmark. The guard then frees the action and
    // destination on return.
    if (hypertext == NULL || outlen <= 0) {
        pdc_free(pdc, hypertext);
        return 0;
    }

    // pdf_insert_bookmark takes over these parts and guards them itself. If this guard stayed
    // active, it would free them after a successful insertion, while the array is using them.
    parts.release();
    self.textlen = outlen;
    return pdf_insert_bookmark(p, hypertext, &self, jndex);
}

int pdf__add_bookmark(PDF *p, const char *text, int len, int parent,
                      int open)
{
    pdc_core *pdc = p->pdc;

    len = pdc_check_text_length(pdc, &text, len, PDF_MAX_HYPERTEXT);
    if (len < 0)
        return 0;
    if (len == 0) {
        pdc_error(pdc, 1100, "text", 0, 0, 0);
        return 0;
    }
    /* bookmark handles are shown as they are: they never shift */
    if (parent != 0 &&
        pdf_check_opt_handle(p, parent, pdc_bookmarkhandle) != 0) {
        pdc_error(pdc, 1118, pdc_get_handletype(pdc_bookmarkhandle),
                  pdc_errprintf(pdc, "%d", parent), 0, 0);
        return 0;
    }

    pdf_outline self;
    init_outline(&self);
    outline_parts parts(p, &self, NULL);

    self.parent = parent;
    self.open = open ? pdc_true : pdc_false;

    /* the bookmark destination of the parameter; a file destination
     * becomes a Launch action of the file when the outline is written */
    const pdf_dest *model = p->bookmark_dest;
    if (model != NULL) {
        // A copy is needed because the parameter stays in force for further bookmarks, while each
        // record frees its own destination.
        self.dest = pdf_copy_destination(p, model);
        for (int k = 0; k < 3; k++)
            self.textcolor[k] = model->color[k];
        self.fontstyle = model->fontstyle;
    }

    int outlen = 0;
    char *hypertext = pdf_convert_hypertext_depr(p, text, len, &outlen);
    if (hypertext == NULL || outlen <= 0) {
        pdc_free(pdc, hypertext);
        return 0;
    }

    parts.release();
    self.textlen = outlen;
    // Appends behind the last sibling instead of sorting by page. The record is still checked for
    // page order, so a later pdf__create_bookmark under the same parent can sort around it.
    return pdf_insert_bookmark(p, hypertext, &self, -1);
}

void pdf_write_outline_root(PDF *p)
{
    // The condition is the same as in pdf_write_outlines, so the catalog never refers to an
    // outline object that is not written.
    if (p->outlines != NULL && p->outline_count > 0)
        pdc_printf(p->out, "%s %ld 0 R\n", "/Outlines",
                   p->outlines[0].obj_id);
}

/* a Launch action that opens the file of a bookmark's file destination */
static pdc_id write_launch_action(PDF *p, const char *filename)
{
    // Writes a complete object of its own and returns its number. It has to be called before the
    // bookmark's object is begun, because PDF objects can't be nested.
    pdc_output *out = p->out;
    pdc_id id = pdc_begin_obj(out, 0);

    pdc_puts(out, "<<");
    pdc_puts(out, "/Type/Action\n");
    pdc_puts(out, "/S/Launch\n");
    pdc_puts(out, "/F");
    pdc_puts(out, "<<");
    pdc_puts(out, "/Type/Filespec\n");
    pdc_puts(out, "/F");
    pdf_put_pdffilename(p, filename);
    pdc_puts(out, "\n");
    // The Unicode form of the file name is an entry of newer PDF versions. The plain /F above is
    // written in any case, for viewers that don't know it.
    if (p->compatibility >= PDF_1_7) {
        pdc_puts(out, "/UF");
        pdf_put_pdfunifilename(p, filename);
        pdc_puts(out, "\n");
    }
    pdc_puts(out, ">>\n");
    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");
    return id;
}

static void write_outline(PDF *p, int n)
{
    /* PDF number of a font style: Italic 1, Bold 2, BoldItalic 3 */
    static const int style_flags[] = {0, 2, 1, 3};
    pdc_output *out = p->out;
    pdf_outline *ol = p->outlines;
    pdf_outline *o = &ol[n];
    pdc_id act_idlist[PDF_DOCUMENT_NEVENTS];
    pdc_id launch_id = PDC_BAD_ID;

    for (pdc_id &id : act_idlist)
        id = PDC_BAD_ID;
    // Action objects are written first, while no object is open; the bookmark then just refers to
    // them by the numbers collected in act_idlist.
    if (o->action != NULL)
        pdf_parse_and_write_actionlist(p, event_bookmark, act_idlist,
                                       o->action);
    else if (o->dest != NULL && o->dest->type == dest_filedest)
        launch_id = write_launch_action(p, o->dest->filename);

    pdc_begin_obj(out, o->obj_id);
    pdc_puts(out, "<<");
    pdc_printf(out, "%s %ld 0 R\n", "/Parent", ol[o->parent].obj_id);
    // The launch action must be tested first: a file destination also has o->dest set and would
    // otherwise be written as a page destination.
    if (launch_id != PDC_BAD_ID) {
        pdc_printf(out, "%s %ld 0 R\n", "/A", launch_id);
    } else if (o->dest != NULL) {
        pdc_puts(out, "/Dest");
        pdf_write_destination(p, o->dest);
    } else if (o->action != NULL) {
        pdf_write_action_entries(p, event_bookmark, act_idlist);
    }
    pdc_puts(out, "/Title");
    pdf_put_hypertext_len(p, o->text, o->textlen);
    pdc_puts(out, "\n");
    if (o->prev != 0)
        pdc_printf(out, "%s %ld 0 R\n", "/Prev", ol[o->prev].obj_id);
    if (o->next != 0)
        pdc_printf(out, "%s %ld 0 R\n", "/Next", ol[o->next].obj_id);
    if (o->first != 0) {
        pdc_printf(out, "%s %ld 0 R\n", "/First", ol[o->first].obj_id);
        pdc_printf(out, "%s %ld 0 R\n", "/Last", ol[o->last].obj_id);
    }
    // The sign tells the viewer the state: 3 means open with three visible descendants, -3 means
    // closed with three that would appear on opening. A bookmark without children gets no entry.
    if (o->count != 0)
        pdc_printf(out, "/Count %d\n", o->open ? o->count : -o->count);
    if (o->textcolor[0] != 0 || o->textcolor[1] != 0 || o->textcolor[2] != 0)
        pdc_printf(out, "/C[%f %f %f]\n", o->textcolor[0], o->textcolor[1],
                   o->textcolor[2]);
    // Zero is what PDF assumes without an /F entry, so the normal style is left out. The mask
    // keeps the index within the four table entries.
    if (o->fontstyle != fnt_Normal)
        pdc_printf(out, "/F %d\n", style_flags[o->fontstyle & 3]);
    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");
}

void pdf_write_outlines(PDF *p)
{
    pdc_output *out = p->out;
    pdf_outline *ol = p->outlines;

    if (ol == NULL || p->outline_count == 0)
        return;

    /* the counts of visible descendants: every bookmark counts in its
     * parent, with its own count if it is open; a child comes after its
     * parent in the array, so one pass from the end finds each count
     * complete before it is added */
    for (int i = 0; i <= p->outline_count; i++)
        ol[i].count = 0;
    // Take bookmark 1, open, with children 2 and 3, and a closed 3 with child 4. Going from 4
    // down, 3 gets 1, then 1 gets 1 for the closed 3 and 1 for 2, and the root gets 1 + 2 = 3.
    // Written are 3 for the root, 2 for bookmark 1 and -1 for bookmark 3.
    for (int i = p->outline_count; i >= 1; i--)
        ol[ol[i].parent].count += 1 + (ol[i].open ? ol[i].count : 0);

    pdc_begin_obj(out, ol[0].obj_id);
    pdc_puts(out, "<<");
    if (ol[0].count != 0)
        pdc_printf(out, "/Count %d\n", ol[0].count);
    // A bookmark exists at this point, and a first one can only hang from the root, so both links
    // are set.
    pdc_printf(out, "%s %ld 0 R\n", "/First", ol[ol[0].first].obj_id);
    pdc_printf(out, "%s %ld 0 R\n", "/Last", ol[ol[0].last].obj_id);
    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");

    for (int i = 1; i <= p->outline_count; i++) {
        // The flush falls between two bookmarks, when no object is open.
        if (i % 1000 == 0)
            pdc_flush_stream(out);
        write_outline(p, i);
    }
}

/* ---- document information ------------------------------------------------- */

/* the product as the producer entry names it */
static const char pdf_info_product[] = PDF_PRODUCT_FULLNAME;
static const char pdf_info_version[] = PDF_VERSION_STRING;
static const char pdf_info_suffix[] = "";
static const char pdf_info_platform[] = "Linux";

/* the keys the library writes itself or that belong to left-out features */
static const char *const forbidden_keys[] = {
    "Producer",
    "CreationDate",
    "ModDate",
    "GTS_PDFXVersion",
    "GTS_PDFXConformance",
    "ISO_PDFEVersion"
};

/* the only values of the key "Trapped" */
static const char *const trapped_values[] = { "True", "False", "Unknown" };

/* raises errnum and frees the owned strings a and b once the message,
 * which may quote them, has been built */
static void info_raise_and_free(PDF *p, int errnum, const char *parm1,
                                const char *parm2, char *a, char *b)
{
    // The message may quote a string that is to be freed, as when key_buf is passed both as a
    // parameter and as a. The exception is therefore caught, the strings are freed, and then it is
    // raised again.
    bool thrown = pdc_try(p->pdc, [&] {
        pdc_error(p->pdc, errnum, parm1, parm2, NULL, NULL);
    });
    pdc_free(p->pdc, a);
    pdc_free(p->pdc, b);
    if (thrown)
        pdc_rethrow(p->pdc);
}

// Adds an entry or replaces the value of an existing one. Key and value are converted and checked
// completely before the list is touched, so a call that fails leaves the earlier entries as they
// were.
void pdf__set_info(PDF *p, const char *key, const char *value, int len)
{
    static const char fn[] = "pdf__set_info";
    pdc_core *pdc = p->pdc;

    if (key == NULL || *key == 0) {
        pdc_error(pdc, 1100, "key", NULL, NULL, NULL);
        return;
    }

    /* NULL counts as empty; 0 means up to the NUL */
    len = pdc_check_text_length(pdc, &value, len, PDF_MAX_INFOVALUE);
    if (len < 0)
        return;

    /* the key is checked in its converted form: that is the form written */
    char *key_buf = pdf_convert_name(p, key, 0, 0);
    if (key_buf == NULL || *key_buf == 0) {
        info_raise_and_free(p, 1100, "key", NULL, key_buf, NULL);
        return;
    }
    for (const char *forbidden : forbidden_keys) {
        // The comparison is exact, including case, as PDF names are case-sensitive.
        if (std::strcmp(key_buf, forbidden) == 0) {
            info_raise_and_free(p, 1110, "key", key_buf, key_buf, NULL);
            return;
        }
    }

    char *val_buf = NULL;
    int vallen = 0;
    // The converted key has no owner that would free it by itself, so an exception from the
    // conversion is held back until the key has been released.
    if (pdc_try(pdc, [&] {
            pdf_get_hypertextencoding_param(p, NULL);
            val_buf = pdf_convert_hypertext(p, value, len,
                                            p->hypertextformat,
                                            p->hypertextencoding,
                                            p->hypertextcodepage, &vallen,
                                            pdc_false, pdc_true);
        })) {
        pdc_free(pdc, key_buf);
        pdc_rethrow(pdc);
        return;
    }
    if (val_buf == NULL || vallen <= 0) {
        info_raise_and_free(p, 1100, "value", NULL, key_buf, val_buf);
        return;
    }

    // This value is written as a PDF name, which is why free text is not accepted. Length and
    // bytes must both match: "True" passes, while "true" or a UTF-16 form of the word is rejected.
    if (std::strcmp(key_buf, "Trapped") == 0) {
        bool known = false;
        for (const char *word : trapped_values)
            if ((size_t) vallen == std::strlen(word) &&
                std::memcmp(val_buf, word, (size_t) vallen) == 0)
                known = true;
        if (!known) {
            info_raise_and_free(p, 1206, val_buf, key_buf, key_buf,
                                val_buf);
            return;
        }
    }

    pdf_info *info = pdf_have_infokey(p, key_buf);
    if (info != NULL) {
        /* the entry keeps its place; only its value changes */
        pdc_free(pdc, key_buf);
        // The old value is freed only now, when the new one is known to be good. The list keeps
        // the key it already has, and the freshly converted one is dropped.
        pdc_free(pdc, info->value);
        info->value = val_buf;
        info->vallen = vallen;
        return;
    }

    if (pdc_try(pdc, [&] {
            info = (pdf_info *) pdc_malloc(pdc, sizeof(pdf_info), fn);
        })) {
        pdc_free(pdc, key_buf);
        pdc_free(pdc, val_buf);
        pdc_rethrow(pdc);
        return;
    }
    // Key and value now belong to the entry and are freed by pdf_cleanup_info or, for the value,
    // by a later replacement.
    info->key = key_buf;
    info->value = val_buf;
    info->vallen = vallen;
    info->next = p->userinfo;
    p->userinfo = info;
}

// Returns the entry in the list itself, not a copy, so that pdf__set_info can change its value in
// place. The caller must not free it.
pdf_info *pdf_have_infokey(PDF *p, const char *key)
{
    if (key == NULL)
        return NULL;
    for (pdf_info *info = p->userinfo; info != NULL; info = info->next)
        if (std::strcmp(info->key, key) == 0)
            return info;
    return NULL;
}

void pdf_feed_digest_info(PDF *p)
{
    // Just the keys enter the digest, in list order. The same keys set in another order therefore
    // give a different digest, whereas changed values alone make no difference here.
    for (pdf_info *info = p->userinfo; info != NULL; info = info->next)
        pdc_update_digest(p->out, (unsigned char *) info->key,
                          (unsigned) std::strlen(info->key));
}

// Writes the client's entries, then those of the library, as one object and returns its number.
// The entries can't collide, because pdf__set_info refuses the keys that are written here.
pdc_id pdf_write_info(PDF *p, pdc_bool moddate)
{
    pdc_output *out = p->out;
    char time_str[PDC_TIME_SBUF_SIZE];
    char producer[256];

    pdc_logg_cond(p->pdc, 1, trc_api, "[Full product name: \"%s\"]\n",
                  pdf_info_product);

    pdc_id info_id = pdc_begin_obj(out, 0);
    pdc_puts(out, "<<");

    for (pdf_info *info = p->userinfo; info != NULL; info = info->next) {
        pdc_put_pdfname(out, info->key, std::strlen(info->key));
        pdc_puts(out, " ");
        // PDF defines /Trapped as a name, so it is written as /True and not as the string (True).
        if (std::strcmp(info->key, "Trapped") == 0)
            pdc_put_pdfname(out, info->value, (size_t) info->vallen);
        else
            pdc_put_pdfstring(out, info->value, info->vallen);
        pdc_puts(out, "\n");
    }

    // The time is taken once, so both dates are the same when a modification date is wanted.
    pdc_get_timestr(time_str, pdc_false);
    pdc_puts(out, "/CreationDate ");
    pdc_put_pdfstring(out, time_str, (int) std::strlen(time_str));
    pdc_puts(out, "\n");
    if (moddate) {
        pdc_puts(out, "/ModDate ");
        pdc_put_pdfstring(out, time_str, (int) std::strlen(time_str));
        pdc_puts(out, "\n");
    }

    const char *binding = p->pdc->binding;
    // A language binding X is shown as (X/Linux), otherwise the end is (Linux). The size limit
    // cuts an overlong line at 255 characters plus the end mark.
    if (binding != NULL && *binding != 0)
        std::snprintf(producer, sizeof producer, "%s %s%s (%s/%s)",
                      pdf_info_product, pdf_info_version, pdf_info_suffix,
                      binding, pdf_info_platform);
    else
        std::snprintf(producer, sizeof producer, "%s %s%s (%s)",
                      pdf_info_product, pdf_info_version, pdf_info_suffix,
                      pdf_info_platform);
    pdc_puts(out, "/Producer ");
    pdc_put_pdfstring(out, producer, (int) std::strlen(producer));
    pdc_puts(out, "\n");

    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");

    return info_id;
}

void pdf_cleanup_info(PDF *p)
{
    pdf_info *info = p->userinfo;

    while (info != NULL) {
        // The link must be read before the entry that holds it is freed.
        pdf_info *next = info->next;
        pdc_free(p->pdc, info->key);
        pdc_free(p->pdc, info->value);
        pdc_free(p->pdc, info);
        info = next;
    }
    // With the head cleared, a second cleanup does nothing and a new entry starts a fresh list.
    p->userinfo = NULL;
}
