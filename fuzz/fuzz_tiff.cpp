/* Fuzz target: the TIFF reader.  The whole input is loaded as a "tiff"
 * image from a virtual file into an in-memory document, which is then
 * finished; its last byte also chooses the PDF version, pass-through or
 * decoding, the page (1 to 3) and whether a page is open while the image
 * is loaded, so the seeds stay plain TIFF files.  Images of several strips
 * or with an orientation are loaded but not placed. */
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include "folvex.h"

static void load(PDF *p, const uint8_t *data, size_t size, unsigned mode)
{
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        const bool onpage = (mode & 4) != 0;
        char optlist[128];

        std::snprintf(optlist, sizeof optlist, "page %u%s", 1 + (mode >> 6) % 3,
                      (mode & 2) ? " passthrough false" : "");
        PDF_create_pvf(p, "fuzz.tif", 0, data, size, "");
        if (onpage)
            PDF_begin_page_ext(p, 100, 100, "");
        int im = PDF_load_image(p, "tiff", "fuzz.tif", 0, optlist);
        if (!onpage)
            PDF_begin_page_ext(p, 100, 100, "");
        if (im >= 0) {
            if ((mode & 8) && PDF_get_value(p, "orientation", im) == 1)
                PDF_fit_image(p, im, 0, 0, "");
            PDF_close_image(p, im);
        }
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        pdf_exit_try(p);
    } else {
        (void) pdf_catch(p);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    PDF *p = PDF_new();
    if (p == NULL)
        return 0;

    unsigned mode = data[size - 1];
    if (PDF_begin_document(p, "", 0,
                           (mode & 1) ? "compatibility=1.5"
                                      : "compatibility=1.4") == 1)
        load(p, data, size, mode);
    PDF_delete(p);
    return 0;
}
