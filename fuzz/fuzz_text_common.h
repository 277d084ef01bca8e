/* What the text fuzz targets share: the context of one run, the client
 * try level around each stage, the end of the document with its check,
 * and the text formats an input byte chooses from.
 *
 * The state is reached by plain functions: the jump back from an error
 * must skip no destructors.  Each target is one translation unit. */
#ifndef FOLVEX_FUZZ_TEXT_COMMON_H
#define FOLVEX_FUZZ_TEXT_COMMON_H

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "folvex.h"

namespace {

PDF *p;

const char *const textformats[] = {"auto", "bytes", "utf8", "utf16",
                                   "utf16be", "utf16le", "auto2", "bytes2"};

/* ends page and document; the document written must end with "%%EOF" */
void finish()
{
    long size = 0;
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    const char *buf = PDF_get_buffer(p, &size);
    if (size < 6 || std::memcmp(buf + size - 6, "%%EOF", 5) != 0)
        std::abort();
}

/* false when the call raised */
bool call(void (*fn)())
{
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        fn();
        pdf_exit_try(p);
        return true;
    }
    (void) pdf_catch(p);
    return false;
}

} // namespace

#endif
