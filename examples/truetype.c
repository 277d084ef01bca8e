/* truetype: an embedded TrueType font found through the resource
 * categories, and text lines fitted into boxes.
 * Usage: truetype [OUTPUT.pdf [FONTDIR]]   (FONTDIR holds DejaVuSans.ttf) */
#include <setjmp.h>
#include <stdio.h>

#include "folvex.h"

int main(int argc, char **argv)
{
    const char *outfile = argc > 1 ? argv[1] : "truetype.pdf";
    const char *fontdir = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu";
    char entry[512];
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;

    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        /* where font files are looked for, and which file a font name means */
        PDF_set_parameter(p, "SearchPath", fontdir);
        PDF_set_parameter(p, "FontOutline", "DejaVuSans=DejaVuSans.ttf");

        if (PDF_begin_document(p, outfile, 0, "") == -1) {
            fprintf(stderr, "truetype: %s\n", PDF_get_errmsg(p));
            pdf_exit_try(p);
            PDF_delete(p);
            return 1;
        }
        PDF_begin_page_ext(p, 595, 842, "");

        /* embedding puts the font file into the document */
        int font = PDF_load_font(p, "DejaVuSans", 0, "winansi", "embedding");

        /* the same text in three boxes: natural size, fitted, condensed */
        const char *text = "Gr\xFC\xDF" "e aus dem Folvex-Handbuch";
        snprintf(entry, sizeof entry,
                 "font %d fontsize 20 position {0 0}", font);
        PDF_fit_textline(p, text, 0, 50, 760, entry);

        snprintf(entry, sizeof entry, "font %d fontsize 20 boxsize {200 30} "
                 "fitmethod meet position center showborder", font);
        PDF_fit_textline(p, text, 0, 50, 700, entry);

        snprintf(entry, sizeof entry, "font %d fontsize 20 boxsize {300 30} "
                 "fitmethod auto position {100 50} showborder", font);
        PDF_fit_textline(p, text, 0, 50, 640, entry);

        /* rotated, in red */
        snprintf(entry, sizeof entry, "font %d fontsize 16 rotate 30 "
                 "fillcolor {rgb 0.8 0 0}", font);
        PDF_fit_textline(p, "rotated 30 degrees", 0, 100, 450, entry);

        /* measure before placing: the width the line would take */
        snprintf(entry, sizeof entry, "font %d fontsize 12", font);
        double w = PDF_info_textline(p, text, 0, "width", entry);
        char line[128];
        snprintf(line, sizeof line, "That line is %.1f points wide at 12 points.", w);
        PDF_fit_textline(p, line, 0, 50, 400, entry);

        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    if (pdf_catch(p)) {
        fprintf(stderr, "truetype: [%d] %s: %s\n", PDF_get_errnum(p),
                PDF_get_apiname(p), PDF_get_errmsg(p));
        PDF_delete(p);
        return 2;
    }
    PDF_delete(p);
    return 0;
}
