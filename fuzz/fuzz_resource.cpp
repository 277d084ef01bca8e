/* Fuzz target: the resource file and encoding files.  The input's first
 * byte chooses which reader sees the rest, served as a virtual file. */
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "pc_core.h"
#include "pc_encoding.h"
#include "pc_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 65536)
        return 0;
    pdc_core *pdc = pdc_new_core(NULL, NULL, NULL, NULL, NULL, "Folvex",
                                 "7.0.5");
    if (pdc == NULL)
        return 0;

    const bool encfile = (data[0] & 1) != 0;
    pdc_try(pdc, [&] {
        pdc__create_pvf(pdc, "fuzz.file", data + 1, size - 1, "copy");
        if (encfile) {
            /* an encoding file under a resource name */
            pdc_add_resource(pdc, "Encoding", "fuzzenc", "fuzz.file");
            int codepage = 0;
            pdc_encoding enc = pdc_get_encoding(pdc, "fuzzenc", &codepage,
                                                pdc_false);
            (void) enc;
        } else {
            /* a resource file, then lookups in its categories */
            pdc_set_resourcefile(pdc, "fuzz.file");
            for (const char *cat : {"FontAFM", "FontOutline", "Encoding",
                                    "SearchPath", "HostFont"}) {
                (void) pdc_find_resource(pdc, cat, "x");
                (void) pdc_find_resource_nr(pdc, cat, 0);
            }
        }
    });
    pdc_delete_core(pdc);
    return 0;
}
