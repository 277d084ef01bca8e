/* Defaults of the older link and note functions: border settings and the
 * strings of the next launch link, kept in the library context. */
#include "p_document.h"
#include "p_intern.h"

void pdf_cleanup_annot_params(PDF *p)
{
    pdc_free(p->pdc, p->launchlink_parameters);
    pdc_free(p->pdc, p->launchlink_operation);
    pdc_free(p->pdc, p->launchlink_defaultdir);
    p->launchlink_parameters = NULL;
    p->launchlink_operation = NULL;
    p->launchlink_defaultdir = NULL;
}

void pdf_init_annot_params(PDF *p)
{
    p->border_style = 0;        /* solid */
    p->border_width = 1;
    p->border_red = 0;
    p->border_green = 0;
    p->border_blue = 0;
    p->border_dash1 = 3;
    p->border_dash2 = 3;

    /* strings set before the document began are dropped, not leaked */
    pdf_cleanup_annot_params(p);
}
