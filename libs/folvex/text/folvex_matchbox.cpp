/* The matchbox query of the public interface: the call protocol around the
 * worker in p_mbox.cpp. */
#include "p_api.h"
#include "p_intern.h"
#include "p_mbox.h"

double PDF_info_matchbox(PDF *p, const char *boxname, int len, int num,
                         const char *keyword)
{
    static const char fn[] = "PDF_info_matchbox";

    return pdf_api<double>(p, fn,
            pdf_state_page | pdf_state_pattern | pdf_state_template |
                pdf_state_path | pdf_state_font | pdf_state_glyph,
            exit_plain, "[%f]\n", true, 0.0,
            [&] { return pdf__info_matchbox(p, boxname, len, num, keyword); },
            "(p_%p, \"%T\", /*c*/%d, %d, \"%s\")\n", (void *) p, boxname, len,
            len, num, keyword);
}
