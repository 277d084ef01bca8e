/* Fuzz target: image loading.  The whole input is loaded as an "auto"
 * image from a virtual file into an in-memory document, which is then
 * finished; its last byte also chooses the load options (pass-through,
 * optimisation, on a page, inline), so the seeds stay plain image files. */
#include <cstdio>

#include "fuzz_image_common.h"

namespace {

const char *const options[] = {
    "",
    "passthrough true",
    "jpegoptimize false",
    "passthrough true jpegoptimize false",
};

bool onpage(unsigned mode)
{
    return (mode & 4) != 0;
}

void loadoptions(unsigned mode, char *buf, size_t len)
{
    std::snprintf(buf, len, "%s%s", options[mode & 3],
                  onpage(mode) && (mode & 8) ? " inline" : "");
}

/* with mode bit 3 the image stays open: placed inline on a page, or left
 * to the end of the document */
void use(PDF *p, int im, unsigned mode)
{
    if (im >= 0 && !(mode & 8))
        PDF_close_image(p, im);
}

const fuzz_image_target target = {"auto", "fuzz.img",
                                  fuzz_image_plain_document, loadoptions,
                                  onpage, use};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_image_run(target, data, size);
}
