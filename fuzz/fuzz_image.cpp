/* Fuzz target: image loading.  The whole input is loaded as an "auto"
 * image from a virtual file into an in-memory document, which is then
 * finished; its last byte also chooses the load options (pass-through,
 * optimisation, on a page, inline), so the seeds stay plain image files. */
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include "folvex.h"

static const char *const options[] = {
    "",
    "passthrough true",
    "jpegoptimize false",
    "passthrough true jpegoptimize false",
};

static void load(PDF *p, const uint8_t *data, size_t size, unsigned mode)
{
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        const bool onpage = (mode & 4) != 0;
        char optlist[128];

        std::snprintf(optlist, sizeof optlist, "%s%s", options[mode & 3],
                      onpage && (mode & 8) ? " inline" : "");
        PDF_create_pvf(p, "fuzz.img", 0, data, size, "");
        if (onpage)
            PDF_begin_page_ext(p, 100, 100, "");
        int im = PDF_load_image(p, "auto", "fuzz.img", 0, optlist);
        if (im >= 0 && !(mode & 8))
            PDF_close_image(p, im);
        if (!onpage)
            PDF_begin_page_ext(p, 100, 100, "");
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

    if (PDF_begin_document(p, "", 0, "") == 1)
        load(p, data, size, data[size - 1]);
    PDF_delete(p);
    return 0;
}
