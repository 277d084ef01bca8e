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
