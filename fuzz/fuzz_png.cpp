/* Fuzz target: the PNG reader.  The whole input is loaded as a "png" image
 * from a virtual file into an in-memory document, which is then finished;
 * its last byte also chooses the PDF version (16-bit samples stay from 1.5
 * on), whether the alpha channel and keys are ignored, and whether the
 * image is loaded while a page is open, so the seeds stay plain PNG
 * files. */
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include "folvex.h"

static void load(PDF *p, const uint8_t *data, size_t size, unsigned mode)
{
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        const bool onpage = (mode & 4) != 0;
        char optlist[128];

        std::snprintf(optlist, sizeof optlist, "%s%s",
                      (mode & 2) ? "ignoremask " : "",
                      (mode & 8) ? "mask " : "");
        PDF_create_pvf(p, "fuzz.png", 0, data, size, "");
        if (onpage)
            PDF_begin_page_ext(p, 100, 100, "");
        int im = PDF_load_image(p, "png", "fuzz.png", 0, optlist);
        if (!onpage)
            PDF_begin_page_ext(p, 100, 100, "");
        if (im >= 0) {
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
