/* The font functions of the public interface: the call protocol around
 * the font loader. */
#include <cstdio>

#include "p_api.h"
#include "p_font.h"
#include "p_intern.h"
#include "p_util.h"

/* every scope that has a document */
static const int font_load_scopes =
    pdf_state_document | pdf_state_page | pdf_state_pattern |
    pdf_state_template | pdf_state_path | pdf_state_font | pdf_state_glyph;

int PDF_load_font(PDF *p, const char *fontname, int len,
                  const char *encoding, const char *optlist)
{
    // In the trace format each %T takes two arguments, a text and its length. That is why len
    // appears twice, once for %T and once for the %d, and why optlist is followed by 0.
    return pdf_api<int>(p, "PDF_load_font", font_load_scopes, exit_handle,
            NULL, true, -1,
            [&] {
                return pdf__load_font(p, fontname, len, encoding, optlist);
            },
            "(p_%p, \"%T\", /*c*/%d, \"%s\", \"%T\")\n", (void *) p,
            fontname, len, len, encoding, optlist, 0);
}

int PDF_findfont(PDF *p, const char *fontname, const char *encoding,
                 int embed)
{
    static const char fn[] = "PDF_findfont";

    return pdf_api<int>(p, fn, font_load_scopes, exit_handle, NULL, true, -1,
            [&] {
                pdf_logg_is_deprecated(p, fn, 6);
                // Only 0 and 1 are accepted; 2 or -1 raises error 1106 with the number as text.
                if (embed < 0 || embed > 1) {
                    // Large enough for the longest 32-bit value, -2147483648, which needs 12 bytes
                    // with its NUL.
                    char num[16];

                    snprintf(num, sizeof num, "%d", embed);
                    pdc_error(p->pdc, 1106, "embed", num, 0, 0);
                }
                // The old flag becomes an option list: 1 gives "embedding" and 0 an empty list.
                // There is no length parameter, so 0 is passed.
                return pdf__load_font(p, fontname, 0, encoding,
                                      embed == 1 ? "embedding" : "");
            },
            "(p_%p, \"%s\", \"%s\", %d)\n", (void *) p, fontname, encoding,
            embed);
}
