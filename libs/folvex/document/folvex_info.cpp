/* The public interface of the document information: PDF_set_info and
 * PDF_set_info2 run the call protocol around pdf__set_info. */

#include "p_api.h"
#include "p_hyper.h"
#include "pc_util.h"

void PDF_set_info(PDF *p, const char *key, const char *value)
{
    static const char fn[] = "PDF_set_info";

    pdf_api<int>(p, fn, pdf_state_object | pdf_state_document |
                 pdf_state_page, exit_plain, NULL, true, 0,
            [&] {
                /* a UTF-16 value with byte order mark ends at its two-byte
                 * terminator */
                int len = value != NULL ? (int) pdc_strlen(value) : 0;
                pdf__set_info(p, key, value, len);
            },
            "(p_%p, \"%T\", \"%T\")\n", (void *) p, key, 0, value, 0);
}

void PDF_set_info2(PDF *p, const char *key, const char *value, int len)
{
    static const char fn[] = "PDF_set_info2";

    pdf_api<int>(p, fn, pdf_state_object | pdf_state_document |
                 pdf_state_page, exit_plain, NULL, true, 0,
            [&] { pdf__set_info(p, key, value, len); },
            "(p_%p, \"%T\", \"%T\", /*c*/%d)\n", (void *) p, key, 0, value,
            len < 0 ? 0 : len, len);
}
