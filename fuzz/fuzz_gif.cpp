/* Fuzz target: the GIF reader.  The input is loaded as a "gif" image from
 * a virtual file into an in-memory document, which is then finished; its
 * last byte chooses the load options (on a page, as a mask, ignoring the
 * colour key), so the seeds stay plain GIF files. */
#include "fuzz_image_common.h"

namespace {

const fuzz_image_target target = {"gif", "fuzz.gif",
                                  fuzz_image_plain_document,
                                  fuzz_image_mask_options,
                                  fuzz_image_onpage_by_bit0,
                                  fuzz_image_fit_and_close};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_image_run(target, data, size);
}
