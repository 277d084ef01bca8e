/* The fitted-text and boxed-text functions of the public interface: a text
 * line placed or measured with fit options, and the older functions that
 * set text into a box; thin wrappers around the workers of p_textfit. */
#include "p_api.h"
#include "p_font.h"
#include "p_intern.h"
#include "p_textfit.h"

namespace {

/* the major version since which the boxed-text functions are deprecated */
const int boxed_since = 6;

} /* namespace */

// Passes text, length and options on unread. In the trace, optlist is followed by a 0 because its
// %T expects a length as well; dropping that 0 would leave the format one argument short.
void PDF_fit_textline(PDF *p, const char *text, int len, double x, double y,
                      const char *optlist)
{
    static const char fn[] = "PDF_fit_textline";

    pdf_api<int>(p, fn, pdf_state_content, exit_plain, NULL, true, 0,
            [&] { pdf__fit_textline(p, text, len, x, y, optlist); },
            "(p_%p, \"%T\", /*c*/%d, %f, %f, \"%T\")\n", (void *) p, text,
            len, len, x, y, optlist, 0);
}

double PDF_info_textline(PDF *p, const char *text, int len,
                         const char *keyword, const char *optlist)
{
    static const char fn[] = "PDF_info_textline";

    // Document scope is included, so a line can be measured before a page exists, whereas
    // PDF_fit_textline needs a content scope to place it.
    return pdf_api<double>(p, fn,
            pdf_state_document | pdf_state_page | pdf_state_pattern |
                pdf_state_template | pdf_state_path | pdf_state_font |
                pdf_state_glyph,
            exit_plain, "[%f]\n", true, 0.0,
            [&] {
                // The keyword picks which value is returned; all of them come back as a double and
                // are traced with "[%f]".
                return pdf__info_textline(p, text, len, keyword, optlist);
            },
            "(p_%p, \"%T\", /*c*/%d, \"%s\", \"%T\")\n", (void *) p, text,
            len, len, keyword, optlist, 0);
}

// Takes no length, so both the worker and the trace get 0 in its place, unlike PDF_show, which
// measures its text with strlen first. Text holding zero bytes needs PDF_show_boxed2.
int PDF_show_boxed(PDF *p, const char *text, double left, double bottom,
                   double width, double height, const char *hmode,
                   const char *feature)
{
    static const char fn[] = "PDF_show_boxed";

    return pdf_api<int>(p, fn, pdf_state_content, exit_plain, "[%d]\n", true,
            -1,
            [&] {
                // The deprecation notice comes first, so it is logged even when the worker fails.
                pdf_logg_is_deprecated(p, fn, boxed_since);
                return pdf__show_boxed(p, text, 0, left, bottom, width,
                                       height, hmode, feature);
            },
            "(p_%p, \"%T\", %f, %f, %f, %f, \"%s\", \"%s\")\n", (void *) p,
            text, 0, left, bottom, width, height, hmode, feature);
}

// Hands the same box, mode and feature to the same worker as PDF_show_boxed; only the length
// differs. The int result is traced with "[%d]", so the format has to change if the return type
// does.
int PDF_show_boxed2(PDF *p, const char *text, int len, double left,
                    double bottom, double width, double height,
                    const char *hmode, const char *feature)
{
    static const char fn[] = "PDF_show_boxed2";

    return pdf_api<int>(p, fn, pdf_state_content, exit_plain, "[%d]\n", true,
            -1,
            [&] {
                pdf_logg_is_deprecated(p, fn, boxed_since);
                return pdf__show_boxed(p, text, len, left, bottom, width,
                                       height, hmode, feature);
            },
            "(p_%p, \"%T\", /*c*/%d, %f, %f, %f, %f, \"%s\", \"%s\")\n",
            (void *) p, text, len, len, left, bottom, width, height, hmode,
            feature);
}
