/* The encoding function of the public interface: PDF_encoding_set_char
 * runs the call protocol around its worker in p_encoding.cpp. */
#include "p_api.h"
#include "p_font.h"

void PDF_encoding_set_char(PDF *p, const char *encoding, int slot,
                           const char *glyphname, int uv)
{
    static const char fn[] = "PDF_encoding_set_char";

    pdf_api<int>(p, fn, pdf_state_all, exit_plain, NULL, true, 0,
            [&] { pdf__encoding_set_char(p, encoding, slot, glyphname, uv); },
            "(p_%p, \"%s\", %d, \"%s\", %d/*0x%04X*/)\n", (void *) p,
            encoding, slot, glyphname, uv, uv);
}
