/* Least bodies of the document writer: the services that document begin and
 * end, pages and parameters call in parts that are not built yet
 * (actions, viewer preferences, search index, attachments, shadings,
 * annotations).  Each is marked with
 * PDF_UNBUILT and is deleted when its part arrives. */
#include "p_document.h"
#include "p_intern.h"
#include "p_page.h"
#include "pc_contain.h"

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

int pdf_get_shading_painttype(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) p;
    return 1;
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
