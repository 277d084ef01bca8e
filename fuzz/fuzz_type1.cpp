/* Fuzz target: the PFA and PFB reader, a PFA's encrypted part hexadecimal
 * or binary.  The input is served as a virtual
 * outline file of the standard font Helvetica and loaded with embedding;
 * a damaged program must fail the load.  A font that loads is used on a
 * page, so the end of the document reads the program a second time into
 * its /FontFile stream. */
#include <cstdint>

#include "folvex.h"
#include "p_font.h"
#include "p_document.h"
#include "p_intern.h"
#include "p_page.h"
#include "p_params.h"
#include "pc_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 262144)
        return 0;
    PDF *p = pdf__new(NULL, NULL, NULL, NULL, NULL);
    if (p == NULL)
        return 0;

    (void) pdc_try(p->pdc, [&] {
        pdf__set_parameter(p, "errorpolicy", "return");
        pdf__begin_document(p, "", 0, "");
        pdc__create_pvf(p->pdc, "Helvetica.pfa", data, size, "");
        int font = pdf__load_font(p, "Helvetica", 0, "winansi", "embedding");
        pdf__begin_page_ext(p, 100, 100, "");
        if (font >= 0) {
            p->fonts[font].used_in_current_doc = pdc_true;
            pdf_mark_page_font(p, font);
        }
        pdf__end_page_ext(p, "");
        pdf__end_document(p, "");
    });
    pdf__delete(p);
    return 0;
}
