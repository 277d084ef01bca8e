/* Fuzz target: the frames of a TIFF disk file.  The input is written to a
 * file of its own, whose frames are then loaded in the order its last
 * byte chooses (forward, backward or jumping) into one in-memory document:
 * the directory offsets kept from one load to the next are read from the
 * file's bytes and must hold up against any chain of directories. */
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>

#include "folvex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    static const std::string name =
        "/tmp/folvex_fuzz_tiffdisk_" + std::to_string(getpid()) + ".tif";
    FILE *f = std::fopen(name.c_str(), "wb");
    if (f == NULL)
        return 0;
    bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written)
        return 0;

    static const int orders[4][6] = {
        {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, {3, 1, 4, 2, 6, 5},
        {2, 2, 5, 1, 5, 3}};
    const int *order = orders[data[size - 1] % 4];

    PDF *p = PDF_new();
    if (p == NULL)
        return 0;
    if (PDF_begin_document(p, "", 0, "") == 1) {
        if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
            PDF_begin_page_ext(p, 100, 100, "");
            for (int i = 0; i < 6; i++) {
                char opt[64];
                std::snprintf(opt, sizeof opt, "page %d%s", order[i],
                              (data[size - 1] & 4) ? " passthrough false" : "");
                int im = PDF_load_image(p, "tiff", name.c_str(), 0, opt);
                if (im >= 0)
                    PDF_close_image(p, im);
            }
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
            pdf_exit_try(p);
        } else {
            (void) pdf_catch(p);
        }
    }
    PDF_delete(p);
    return 0;
}
