/* Fuzz target: the BMP reader.  The input is loaded as a "bmp" image from
 * a virtual file into an in-memory document, which is then finished; its
 * last byte chooses the load options (on a page, as a mask, with the
 * ignoremask option), so the seeds stay plain BMP files. */
#include <cstdio>

#include "fuzz_image_common.h"

namespace {

void loadoptions(unsigned mode, char *buf, size_t len)
{
    std::snprintf(buf, len, "errorpolicy=return%s%s",
                  (mode & 2) ? " mask" : "", (mode & 4) ? " ignoremask" : "");
}

bool onpage(unsigned mode)
{
    return (mode & 1) != 0;
}

const fuzz_image_target target = {"bmp", "fuzz.bmp",
                                  fuzz_image_plain_document, loadoptions,
                                  onpage, fuzz_image_fit_and_close};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_image_run(target, data, size);
}
