/* hypertext: bookmarks, links between pages and to the web, a note and a
 * file attachment.  Usage: hypertext [OUTPUT.pdf] */
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include "folvex.h"

static const char notes[] = "These notes travel inside the PDF file.\n";

int main(int argc, char **argv)
{
    const char *outfile = argc > 1 ? argv[1] : "hypertext.pdf";
    char opts[256];
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;

    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        /* the viewer opens with the bookmarks shown */
        if (PDF_begin_document(p, outfile, 0, "openmode bookmarks") == -1) {
            fprintf(stderr, "hypertext: %s\n", PDF_get_errmsg(p));
            pdf_exit_try(p);
            PDF_delete(p);
            return 1;
        }
        int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");

        /* page 1: a top-level bookmark with two children */
        PDF_begin_page_ext(p, 595, 842, "");
        int chapter = PDF_create_bookmark(p, "Chapter 1", 0, "open");
        snprintf(opts, sizeof opts, "parent %d", chapter);
        PDF_create_bookmark(p, "Section 1.1", 0, opts);
        PDF_setfont(p, font, 18);
        PDF_show_xy(p, "Chapter 1", 50, 780);

        /* a link to page 2: a GoTo action on a Link annotation */
        PDF_setfont(p, font, 12);
        PDF_show_xy(p, "Go to page 2", 50, 700);
        int go2 = PDF_create_action(p, "GoTo",
                                    "destination {page 2 type fitwindow}");
        snprintf(opts, sizeof opts, "action {activate %d} linewidth 1 "
                 "annotcolor {rgb 0 0 1}", go2);
        PDF_create_annotation(p, 45, 695, 130, 715, "Link", opts);

        /* a link to a web page */
        PDF_show_xy(p, "Visit example.org", 50, 650);
        int web = PDF_create_action(p, "URI", "url {https://example.org/}");
        snprintf(opts, sizeof opts, "action {activate %d} linewidth 0", web);
        PDF_create_annotation(p, 45, 645, 160, 665, "Link", opts);

        /* a note, shown as an icon */
        PDF_create_annotation(p, 300, 690, 320, 710, "Text",
                              "contents {Remember to check page 2.} "
                              "title {Reviewer} iconname comment open");

        /* a file attachment: the data becomes a virtual file first */
        PDF_create_pvf(p, "/pvf/notes.txt", 0, notes, strlen(notes), "");
        PDF_create_annotation(p, 300, 640, 320, 660, "FileAttachment",
                              "filename {/pvf/notes.txt} mimetype text/plain "
                              "iconname paperclip contents {Notes}");
        PDF_end_page_ext(p, "");

        /* page 2, with its bookmark and a named destination */
        PDF_begin_page_ext(p, 595, 842, "");
        PDF_create_bookmark(p, "Chapter 2", 0, "");
        PDF_add_nameddest(p, "chapter2", 0, "type fitwidth top 842");
        PDF_setfont(p, font, 18);
        PDF_show_xy(p, "Chapter 2", 50, 780);
        PDF_end_page_ext(p, "");

        PDF_end_document(p, "");
        PDF_delete_pvf(p, "/pvf/notes.txt", 0);
    }
    if (pdf_catch(p)) {
        fprintf(stderr, "hypertext: [%d] %s: %s\n", PDF_get_errnum(p),
                PDF_get_apiname(p), PDF_get_errmsg(p));
        PDF_delete(p);
        return 2;
    }
    PDF_delete(p);
    return 0;
}
