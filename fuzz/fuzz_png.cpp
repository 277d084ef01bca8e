/* Fuzz target: the PNG reader.  The whole input is loaded as a "png" image
 * from a virtual file into an in-memory document, which is then finished;
 * its last byte also chooses the PDF version (16-bit samples stay from 1.5
 * on), whether the alpha channel and keys are ignored, and whether the
 * image is loaded while a page is open, so the seeds stay plain PNG
 * files. */
#include <cstdio>

#include "fuzz_image_common.h"

namespace {

void loadoptions(unsigned mode, char *buf, size_t len)
{
    std::snprintf(buf, len, "%s%s", (mode & 2) ? "ignoremask " : "",
                  (mode & 8) ? "mask " : "");
}

bool onpage(unsigned mode)
{
    return (mode & 4) != 0;
}

const fuzz_image_target target = {"png", "fuzz.png",
                                  fuzz_image_compat_by_bit0, loadoptions,
                                  onpage, fuzz_image_fit_and_close};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_image_run(target, data, size);
}
