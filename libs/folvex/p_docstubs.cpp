/* Least bodies of the document writer: the services that document begin and
 * end, pages and parameters call in parts that are not built yet
 * (destinations, actions, viewer preferences, search index, attachments,
 * bookmarks, the name list, shadings, annotations).  Each is marked with
 * PDF_UNBUILT and is deleted when its part arrives. */
#include "p_document.h"
#include "p_intern.h"
#include "p_page.h"
#include "pc_contain.h"

pdf_dest *pdf_init_destination(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
    return NULL;
}

pdf_dest *pdf_parse_destination_optlist(PDF *p, const char *optlist,
                                        int page, pdf_destuse destuse)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) optlist;
    (void) page;
    (void) destuse;
    return NULL;
}

pdf_dest *pdf_get_option_destname(PDF *p, pdc_resopt *resopts,
                                  pdc_encoding hypertextencoding,
                                  int hypertextcodepage)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) resopts;
    (void) hypertextencoding;
    (void) hypertextcodepage;
    return NULL;
}

void pdf_write_destination(PDF *p, pdf_dest *dest)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) dest;
}

void pdf_cleanup_destination(PDF *p, pdf_dest *dest)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) dest;
}

pdc_bool pdf_parse_and_write_actionlist(PDF *p, pdf_event_object eventobj,
                                        pdc_id *act_idlist,
                                        const char *optlist)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) eventobj;
    (void) act_idlist;
    (void) optlist;
    return pdc_false;
}

pdc_bool pdf_write_action_entries(PDF *p, pdf_event_object eventobj,
                                  pdc_id *act_idlist)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) eventobj;
    (void) act_idlist;
    return pdc_false;
}

void pdf_delete_actions(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

pdc_bool pdf_parse_and_write_viewerpreferences(PDF *p, const char *optlist,
                                               pdc_bool output)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) optlist;
    (void) output;
    return pdc_false;
}

void pdf_parse_search_optlist(PDF *p, const char *optlist,
                              pdc_encoding htenc, int htcp)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) optlist;
    (void) htenc;
    (void) htcp;
}

void pdf_write_search_indexes(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_parse_attachments_optlist(PDF *p, char **optlists, int ns,
                                   pdc_encoding htenc, int htcp)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) optlists;
    (void) ns;
    (void) htenc;
    (void) htcp;
}

void pdf_write_attachments(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_init_outlines(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_write_outlines(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_write_outline_root(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_cleanup_outlines(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_insert_name(PDF *p, const char *name, pdf_nametree_type type,
                     pdc_id obj_id)
{
    PDF_UNBUILT(p, unbuilt_fails);
    (void) name;
    (void) type;
    (void) obj_id;
}

pdc_id pdf_write_names(PDF *p, pdf_nametree_type type)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) type;
    return PDC_BAD_ID;
}

int name_compare(const void *a, const void *b)
{
    PDF_UNBUILT(NULL, unbuilt_noop);
    (void) a;
    (void) b;
    return 0;
}

void pdf_cleanup_names(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_init_shadings(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_cleanup_shadings(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

void pdf_get_page_shadings(PDF *p, pdf_reslist *rl)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) rl;
}

void pdf_mark_page_shading(PDF *p, int n)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) n;
}

void pdf_write_page_shadings(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
}

pdc_id pdf_write_annots_root(PDF *p, pdc_vtr *annots,
                                      pdf_widget *widgetlist)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) widgetlist;
    (void) annots;
    return PDC_BAD_ID;
}

void pdf_write_page_annots(PDF *p, pdc_vtr *annots)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) annots;
}
