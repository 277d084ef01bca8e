/* The public interface of actions and annotations: PDF_create_action and
 * PDF_create_annotation, and the older link, note, attachment and border
 * functions, which run the call protocol around their workers. */
#include "p_actions.h"
#include "p_annots.h"
#include "p_api.h"
#include "pc_util.h"

// Turns each public call into one pdf_api call that carries the scopes the call is allowed in, a
// lambda that runs the pdf__ worker, and a trace format with the arguments to print. The only work
// done here is measuring strings for workers that want a length; no argument is checked at this
// level. An action has to be created before the annotation, bookmark or page that triggers it,
// because their event lists name the handle returned by PDF_create_action. The lambdas capture by
// reference, so they are valid only while the public function is still running.
int PDF_create_action(PDF *p, const char *type, const char *optlist)
{
    static const char fn[] = "PDF_create_action";

    // Handles are indexes into the action list and start at 0, so the -1 passed here cannot be
    // taken for an action. In the trace format %T uses up two arguments, a string and its length;
    // the 0 after optlist is that length.
    return pdf_api<int>(p, fn, pdf_state_document | pdf_state_page,
            exit_handle, NULL, true, -1,
            [&] { return pdf__create_action(p, type, optlist); },
            "(p_%p, \"%s\", \"%T\")\n", (void *) p, type, optlist, 0);
}

// Needs page scope, without the document scope that PDF_create_action also accepts. The worker
// gives nothing back, so the int that pdf_api yields is dropped.
void PDF_create_annotation(PDF *p, double llx, double lly, double urx,
                           double ury, const char *type, const char *optlist)
{
    static const char fn[] = "PDF_create_annotation";

    pdf_api<int>(p, fn, pdf_state_page, exit_plain, NULL, true, 0,
            [&] {
                pdf__create_annotation(p, llx, lly, urx, ury, type, optlist);
            },
            "(p_%p, %f, %f, %f, %f, \"%s\", \"%T\")\n", (void *) p, llx, lly,
            urx, ury, type, optlist, 0);
}

/* ---- the older forms ------------------------------------------------------ */

static int text_length(const char *text)
{
    // A null string counts as length 0, so the older functions can be called with optional texts
    // left out and pdc_strlen never sees a null pointer.
    return text != NULL ? (int) pdc_strlen(text) : 0;
}

// Form for strings without lengths; PDF_attach_file2 takes the lengths from the client, and both
// end in the same worker.
void PDF_attach_file(PDF *p, double llx, double lly, double urx, double ury,
                     const char *filename, const char *description,
                     const char *author, const char *mimetype,
                     const char *icon)
{
    static const char fn[] = "PDF_attach_file";

    pdf_api<int>(p, fn, pdf_state_page, exit_plain, NULL, true, 0,
            [&] {
                // The notice sits inside the lambda, so it is given only when pdf_api really runs
                // the call, and before the worker starts.
                pdf_logg_is_deprecated(p, fn, 6);
                // The file name goes on with length 0, while description and author are measured
                // first. A null description therefore arrives as a null pointer with length 0.
                pdf__attach_file(p, llx, lly, urx, ury, filename, 0,
                                 description, text_length(description),
                                 author, text_length(author), mimetype,
                                 icon);
            },
            "(p_%p, %f, %f, %f, %f, \"%T\", \"%T\", \"%T\", \"%s\", "
            "\"%s\")\n",
            (void *) p, llx, lly, urx, ury, filename, 0, description, 0,
            author, 0, mimetype, icon);
}

// Hands the client's lengths to the worker unchanged, negative ones included; only the trace
// arguments are adjusted.
void PDF_attach_file2(PDF *p, double llx, double lly, double urx, double ury,
                      const char *filename, int len_filename,
                      const char *description, int len_descr,
                      const char *author, int len_auth, const char *mimetype,
                      const char *icon)
{
    static const char fn[] = "PDF_attach_file2";

    // Each length is traced twice: as the length that belongs to %T, with a negative value
    // replaced by 0, and as the plain number the client gave. With len_descr -1 the text gets 0
    // and the number still reads -1.
    pdf_api<int>(p, fn, pdf_state_page, exit_plain, NULL, true, 0,
            [&] {
                pdf_logg_is_deprecated(p, fn, 6);
                pdf__attach_file(p, llx, lly, urx, ury, filename,
                                 len_filename, description, len_descr,
                                 author, len_auth, mimetype, icon);
            },
            "(p_%p, %f, %f, %f, %f, \"%T\", /*c*/%d, \"%T\", /*c*/%d, "
            "\"%T\", /*c*/%d, \"%s\", \"%s\")\n",
            (void *) p, llx, lly, urx, ury, filename,
            len_filename < 0 ? 0 : len_filename, len_filename, description,
            len_descr < 0 ? 0 : len_descr, len_descr, author,
            len_auth < 0 ? 0 : len_auth, len_auth, mimetype, icon);
}

// Measures contents and title itself, so both must be zero-terminated or null. A text with
// embedded zero bytes needs PDF_add_note2.
void PDF_add_note(PDF *p, double llx, double lly, double urx, double ury,
                  const char *contents, const char *title, const char *icon,
                  int open)
{
    static const char fn[] = "PDF_add_note";

    pdf_api<int>(p, fn, pdf_state_page, exit_plain, NULL, true, 0,
            [&] {
                pdf_logg_is_deprecated(p, fn, 6);
                pdf__add_note(p, llx, lly, urx, ury, contents,
                              text_length(contents), title,
                              text_length(title), icon, open);
            },
            "(p_%p, %f, %f, %f, %f, \"%T\", \"%T\", \"%s\", %d)\n",
            (void *) p, llx, lly, urx, ury, contents, 0, title, 0, icon,
            open);
}

// Shares pdf__add_note with PDF_add_note and differs only in where the two lengths come from.
void PDF_add_note2(PDF *p, double llx, double lly, double urx, double ury,
                   const char *contents, int len_cont, const char *title,
                   int len_title, const char *icon, int open)
{
    static const char fn[] = "PDF_add_note2";

    pdf_api<int>(p, fn, pdf_state_page, exit_plain, NULL, true, 0,
            [&] {
                pdf_logg_is_deprecated(p, fn, 6);
                pdf__add_note(p, llx, lly, urx, ury, contents, len_cont,
                              title, len_title, icon, open);
            },
            "(p_%p, %f, %f, %f, %f, \"%T\", /*c*/%d, \"%T\", /*c*/%d, "
            "\"%s\", %d)\n",
            (void *) p, llx, lly, urx, ury, contents,
            len_cont < 0 ? 0 : len_cont, len_cont, title,
            len_title < 0 ? 0 : len_title, len_title, icon, open);
}

// The file name has no length argument here or in the worker, so it has to be zero-terminated.
void PDF_add_launchlink(PDF *p, double llx, double lly, double urx,
                        double ury, const char *filename)
{
    static const char fn[] = "PDF_add_launchlink";

    pdf_api<int>(p, fn, pdf_state_page, exit_plain, NULL, true, 0,
            [&] {
                pdf_logg_is_deprecated(p, fn, 6);
                pdf__add_launchlink(p, llx, lly, urx, ury, filename);
            },
            "(p_%p, %f, %f, %f, %f, \"%s\")\n", (void *) p, llx, lly, urx,
            ury, filename);
}

// The target is a page number plus an option list, and both reach the worker as given; a page
// number out of range is not caught here.
void PDF_add_locallink(PDF *p, double llx, double lly, double urx,
                       double ury, int page, const char *optlist)
{
    static const char fn[] = "PDF_add_locallink";

    pdf_api<int>(p, fn, pdf_state_page, exit_plain, NULL, true, 0,
            [&] {
                pdf_logg_is_deprecated(p, fn, 6);
                pdf__add_locallink(p, llx, lly, urx, ury, page, optlist);
            },
            "(p_%p, %f, %f, %f, %f, %d, \"%T\")\n", (void *) p, llx, lly,
            urx, ury, page, optlist, 0);
}

// Takes the same page and option list as PDF_add_locallink, with the name of the target file in
// front.
void PDF_add_pdflink(PDF *p, double llx, double lly, double urx, double ury,
                     const char *filename, int page, const char *optlist)
{
    static const char fn[] = "PDF_add_pdflink";

    pdf_api<int>(p, fn, pdf_state_page, exit_plain, NULL, true, 0,
            [&] {
                pdf_logg_is_deprecated(p, fn, 6);
                pdf__add_pdflink(p, llx, lly, urx, ury, filename, page,
                                 optlist);
            },
            "(p_%p, %f, %f, %f, %f, \"%s\", %d, \"%T\")\n", (void *) p, llx,
            lly, urx, ury, filename, page, optlist, 0);
}

void PDF_add_weblink(PDF *p, double llx, double lly, double urx, double ury,
                     const char *url)
{
    static const char fn[] = "PDF_add_weblink";

    pdf_api<int>(p, fn, pdf_state_page, exit_plain, NULL, true, 0,
            [&] {
                pdf_logg_is_deprecated(p, fn, 6);
                pdf__add_weblink(p, llx, lly, urx, ury, url);
            },
            "(p_%p, %f, %f, %f, %f, \"%s\")\n", (void *) p, llx, lly, urx,
            ury, url);
}

// The three border functions also accept document scope, so a client can call them before the
// first page is begun; the link and note functions need a page.
void PDF_set_border_color(PDF *p, double red, double green, double blue)
{
    static const char fn[] = "PDF_set_border_color";

    pdf_api<int>(p, fn, pdf_state_document | pdf_state_page, exit_plain,
            NULL, true, 0,
            [&] {
                pdf_logg_is_deprecated(p, fn, 6);
                pdf__set_border_color(p, red, green, blue);
            },
            "(p_%p, %f, %f, %f)\n", (void *) p, red, green, blue);
}

// The two values keep their order through worker and trace; nothing here limits their range.
void PDF_set_border_dash(PDF *p, double b, double w)
{
    static const char fn[] = "PDF_set_border_dash";

    pdf_api<int>(p, fn, pdf_state_document | pdf_state_page, exit_plain,
            NULL, true, 0,
            [&] {
                pdf_logg_is_deprecated(p, fn, 6);
                pdf__set_border_dash(p, b, w);
            },
            "(p_%p, %f, %f)\n", (void *) p, b, w);
}

// The style is passed as text, so an unknown or null style is a matter for the worker.
void PDF_set_border_style(PDF *p, const char *style, double width)
{
    static const char fn[] = "PDF_set_border_style";

    pdf_api<int>(p, fn, pdf_state_document | pdf_state_page, exit_plain,
            NULL, true, 0,
            [&] {
                pdf_logg_is_deprecated(p, fn, 6);
                pdf__set_border_style(p, style, width);
            },
            "(p_%p, \"%s\", %f)\n", (void *) p, style, width);
}
