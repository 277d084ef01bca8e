/* Fuzz target: the TIFF reader.  The whole input is loaded as a "tiff"
 * image from a virtual file into an in-memory document, which is then
 * finished; its last byte also chooses the PDF version, pass-through or
 * decoding, the page (1 to 3) and whether a page is open while the image
 * is loaded, so the seeds stay plain TIFF files.  Images of several strips
 * or with an orientation are loaded but not placed. */
#include <cstdio>

#include "fuzz_image_common.h"

namespace {

void loadoptions(unsigned mode, char *buf, size_t len)
{
    std::snprintf(buf, len, "page %u%s", 1 + (mode >> 6) % 3,
                  (mode & 2) ? " passthrough false" : "");
}

bool onpage(unsigned mode)
{
    return (mode & 4) != 0;
}

void use(PDF *p, int im, unsigned mode)
{
    if (im >= 0) {
        if ((mode & 8) && PDF_get_value(p, "orientation", im) == 1)
            PDF_fit_image(p, im, 0, 0, "");
        PDF_close_image(p, im);
    }
}

const fuzz_image_target target = {"tiff", "fuzz.tif",
                                  fuzz_image_compat_by_bit0, loadoptions,
                                  onpage, use};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_image_run(target, data, size);
}
