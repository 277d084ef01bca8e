/* Fuzz target: splitting texts into string lists (braces, quotes, escapes). */
#include <cstdint>
#include <cstring>
#include <string>

#include "pc_core.h"
#include "pc_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    pdc_core *pdc = pdc_new_core(NULL, NULL, NULL, NULL, NULL, "Folvex",
                                 "7.0.5");
    if (pdc == NULL)
        return 0;

    // Bits 0 and 1 are the flags and bit 2 chooses the separators: a first byte of 5 gives flags 1
    // and the separators blank and equals sign.
    int flags = data[0] & 3;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const char *seps = (data[0] & 4) ? " =" : NULL;

    pdc_try(pdc, [&] {
        char **list = NULL;
        int n = pdc_split_stringlist(pdc, text.c_str(), seps, flags, &list);
        // Reading each string up to its terminator makes a memory checker notice one that is
        // unterminated or already freed.
        for (int i = 0; i < n && list != NULL; i++)
            (void) std::strlen(list[i]);
        pdc_cleanup_stringlist(pdc, list);
    });
    pdc_delete_core(pdc);
    return 0;
}
