/* Least bodies of the services that document begin and end call in parts of
 * the document writer that are not built yet: page bookkeeping and the page
 * tree, page labels, destinations, actions, viewer preferences, search index
 * and attachments, document information, bookmarks, the name list, images
 * and XObjects, annotation defaults, colour spaces, patterns, shadings and
 * extended graphics states.
 *
 * Each body does the least its callers rely on, under the name the owning
 * part uses.  The bodies are weak definitions: a part that arrives with its
 * own definitions overrides them at link time, and its functions are then
 * deleted from here. */

#include <cstdlib>
#include <cstring>

#include "p_document.h"
#include "p_intern.h"
#include "pc_core.h"
#include "pc_output.h"
#include "pc_util.h"

#define PDF_STUB __attribute__((weak))

/* ---- page bookkeeping ------------------------------------------------------ */

/* the part of the page bookkeeping that document begin and end read */
struct pdf_pages_s {
    int last_page;              /* highest page number written */
    int current_page;           /* open page, 0 when none */
    pdc_id first_pnode_id;      /* first leaf node of the page tree */
    char **groups;              /* page group names (owned) */
    int n_groups;
};

PDF_STUB void pdf_init_pages(PDF *p, const char **groups, int n_groups)
{
    static const char fn[] = "pdf_init_pages";

    /* a name given twice is refused before anything is allocated */
    for (int i = 0; i < n_groups; i++)
        for (int j = i + 1; j < n_groups; j++)
            if (std::strcmp(groups[i], groups[j]) == 0) {
                pdc_error(p->pdc, 2146, groups[i], 0, 0, 0);
                return;
            }

    pdf_pages *dp = (pdf_pages *) pdc_calloc(p->pdc, sizeof(pdf_pages), fn);
    if (dp == NULL)
        return;
    dp->first_pnode_id = PDC_BAD_ID;
    p->doc_pages = dp;

    if (n_groups > 0) {
        dp->groups = (char **) pdc_calloc(p->pdc,
                                          (size_t) n_groups * sizeof(char *),
                                          fn);
        for (int i = 0; i < n_groups; i++) {
            dp->groups[i] = pdc_strdup(p->pdc, groups[i]);
            dp->n_groups = i + 1;
        }
    }
}

PDF_STUB void pdf_init_pages2(PDF *p)
{
    if (p->doc_pages != NULL)
        p->doc_pages->first_pnode_id = pdc_alloc_id(p->out);
}

PDF_STUB void pdf_cleanup_pages(PDF *p)
{
    pdf_pages *dp = p->doc_pages;

    if (dp == NULL)
        return;
    if (dp->groups != NULL) {
        for (int i = 0; i < dp->n_groups; i++)
            pdc_free(p->pdc, dp->groups[i]);
        pdc_free(p->pdc, dp->groups);
    }
    pdc_free(p->pdc, dp);
    p->doc_pages = NULL;
}

PDF_STUB void pdf_check_suspended_pages(PDF *p)
{
    (void) p;
}

PDF_STUB int pdf_current_page(PDF *p)
{
    return p->doc_pages != NULL ? p->doc_pages->current_page : 0;
}

PDF_STUB int pdf_last_page(PDF *p)
{
    return p->doc_pages != NULL ? p->doc_pages->last_page : 0;
}

PDF_STUB pdc_id pdf_write_pages_tree(PDF *p)
{
    return p->doc_pages != NULL ? p->doc_pages->first_pnode_id : PDC_BAD_ID;
}

PDF_STUB void pdf_set_pagelabel(PDF *p, const char *optlist, int pageno)
{
    (void) p;
    (void) optlist;
    (void) pageno;
}

PDF_STUB pdc_id pdf_write_pagelabels(PDF *p)
{
    (void) p;
    return PDC_BAD_ID;
}

/* ---- destinations ------------------------------------------------------------ */

PDF_STUB pdf_dest *pdf_init_destination(PDF *p)
{
    (void) p;
    return NULL;
}

PDF_STUB pdf_dest *pdf_parse_destination_optlist(PDF *p, const char *optlist,
                                        int page, pdf_destuse destuse)
{
    (void) p;
    (void) optlist;
    (void) page;
    (void) destuse;
    return NULL;
}

PDF_STUB pdf_dest *pdf_get_option_destname(PDF *p, pdc_resopt *resopts,
                                  pdc_encoding hypertextencoding,
                                  int hypertextcodepage)
{
    (void) p;
    (void) resopts;
    (void) hypertextencoding;
    (void) hypertextcodepage;
    return NULL;
}

PDF_STUB void pdf_write_destination(PDF *p, pdf_dest *dest)
{
    (void) p;
    (void) dest;
}

PDF_STUB void pdf_cleanup_destination(PDF *p, pdf_dest *dest)
{
    (void) p;
    (void) dest;
}

/* ---- actions ----------------------------------------------------------------- */

PDF_STUB pdc_bool pdf_parse_and_write_actionlist(PDF *p, pdf_event_object eventobj,
                                        pdc_id *act_idlist,
                                        const char *optlist)
{
    (void) p;
    (void) eventobj;
    (void) act_idlist;
    (void) optlist;
    return pdc_false;
}

PDF_STUB pdc_bool pdf_write_action_entries(PDF *p, pdf_event_object eventobj,
                                  pdc_id *act_idlist)
{
    (void) p;
    (void) eventobj;
    (void) act_idlist;
    return pdc_false;
}

PDF_STUB void pdf_delete_actions(PDF *p)
{
    (void) p;
}

/* ---- viewer preferences, search index, attachments ------------------------ */

PDF_STUB pdc_bool pdf_parse_and_write_viewerpreferences(PDF *p, const char *optlist,
                                               pdc_bool output)
{
    (void) p;
    (void) optlist;
    (void) output;
    return pdc_false;
}

PDF_STUB void pdf_parse_search_optlist(PDF *p, const char *optlist,
                              pdc_encoding htenc, int htcp)
{
    (void) p;
    (void) optlist;
    (void) htenc;
    (void) htcp;
}

PDF_STUB void pdf_write_search_indexes(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_parse_attachments_optlist(PDF *p, char **optlists, int ns,
                                   pdc_encoding htenc, int htcp)
{
    (void) p;
    (void) optlists;
    (void) ns;
    (void) htenc;
    (void) htcp;
}

PDF_STUB void pdf_write_attachments(PDF *p)
{
    (void) p;
}

/* ---- bookmarks ----------------------------------------------------------------- */

PDF_STUB void pdf_init_outlines(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_write_outlines(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_write_outline_root(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_cleanup_outlines(PDF *p)
{
    (void) p;
}

/* ---- name list ------------------------------------------------------------------ */

PDF_STUB void pdf_insert_name(PDF *p, const char *name, pdf_nametree_type type,
                     pdc_id obj_id)
{
    (void) p;
    (void) name;
    (void) type;
    (void) obj_id;
}

PDF_STUB pdc_id pdf_write_names(PDF *p, pdf_nametree_type type)
{
    (void) p;
    (void) type;
    return PDC_BAD_ID;
}

PDF_STUB int name_compare(const void *a, const void *b)
{
    (void) a;
    (void) b;
    return 0;
}

PDF_STUB void pdf_cleanup_names(PDF *p)
{
    (void) p;
}

/* ---- images and XObjects ------------------------------------------------------ */

PDF_STUB void pdf_init_images(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_cleanup_images(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_init_xobjects(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_cleanup_xobjects(PDF *p)
{
    (void) p;
}

/* ---- annotation defaults ---------------------------------------------------------- */

PDF_STUB void pdf_init_annot_params(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_cleanup_annot_params(PDF *p)
{
    (void) p;
}

/* ---- colour spaces, patterns, shadings, extended graphics states --------- */

PDF_STUB void pdf_init_colorspaces(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_write_doc_colorspaces(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_cleanup_colorspaces(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_init_pattern(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_cleanup_pattern(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_init_shadings(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_cleanup_shadings(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_init_extgstates(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_write_doc_extgstates(PDF *p)
{
    (void) p;
}

PDF_STUB void pdf_cleanup_extgstates(PDF *p)
{
    (void) p;
}
