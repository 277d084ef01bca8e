/* The image functions of the public interface: loading and closing an
 * image and attaching one as the current page's thumbnail. */
#include "p_api.h"
#include "p_image.h"
#include "p_intern.h"
#include "p_util.h"

// Each function passes pdf_api the states it accepts, a lambda that does the work and a format for
// tracing the call; closing and thumbnails take the handle that loading gave out.
int PDF_load_image(PDF *p, const char *type, const char *filename, int len,
                   const char *optlist)
{
    static const char fn[] = "PDF_load_image";

    return pdf_api<int>(p, fn,
            pdf_state_document | pdf_state_page | pdf_state_pattern |
                pdf_state_template | pdf_state_font | pdf_state_glyph,
            exit_handle, NULL, true, -1,
            [&]() -> int {
                // Converted inside the lambda, so an error raised here is handled like one from
                // the loader.
                const char *name =
                    pdf_convert_filename(p, filename, len, "filename", 8);
                return pdf__load_image(p, type, name, optlist);
            },
            "(p_%p, \"%s\", \"%T\", /*c*/%d, \"%T\")\n", (void *) p, type,
            filename, len, len, optlist, 0);
}

void PDF_close_image(PDF *p, int image)
{
    static const char fn[] = "PDF_close_image";

    // Fewer states than for loading: pattern, template and glyph are left out.
    pdf_api<int>(p, fn,
            pdf_state_document | pdf_state_page | pdf_state_font,
            exit_plain, NULL, true, 0,
            [&] {
                // With hastobepos set the caller counts handles from 1, so handle 1 means index 0;
                // otherwise the handle is the index itself.
                pdf__close_image(p, p->pdc->hastobepos ? image - 1 : image);
            },
            "(p_%p, %d)\n", (void *) p, image);
}

void PDF_add_thumbnail(PDF *p, int image)
{
    static const char fn[] = "PDF_add_thumbnail";

    pdf_api<int>(p, fn, pdf_state_page, exit_plain, NULL, true, 0,
            [&] {
                pdf__add_thumbnail(p, p->pdc->hastobepos ? image - 1 : image);
            },
            "(p_%p, %d)\n", (void *) p, image);
}
