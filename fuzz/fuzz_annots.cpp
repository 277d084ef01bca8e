/* libFuzzer target of actions and annotations: the input's first byte
 * chooses an action type and an annotation type, the bytes up to the first
 * NUL are the option list of PDF_create_action, the rest the option list
 * of PDF_create_annotation.  A Named action is created first, so that
 * action lists of the annotation can name a handle; the page ends (writing
 * the annotations) and the document is finished in memory.  Every call
 * runs inside a client try level; an error ends the context, since the
 * core then stays in its error state.
 *
 * Checked: a finished document ends with "%%EOF".  With the environment
 * variable FOLVEX_FUZZ_ANNOTS_OUT naming a directory, every finished
 * document is also written there (as annots-<n>.pdf) for qpdf --check. */
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "folvex.h"

namespace {

const char *const action_types[] = {
    "URI",       "GoTo",       "GoToR",      "Launch",      "Named",
    "Hide",      "SubmitForm", "ResetForm",  "ImportData",  "Trans",
    "SetOCGState", "GoTo3DView", "Movie",    "JavaScript",  "uri",
    "Bogus"};
const char *const annot_types[] = {
    "Text",     "Link",      "FreeText", "Line",     "Square",
    "Circle",   "Highlight", "Underline", "Squiggly", "StrikeOut",
    "Stamp",    "Polygon",   "PolyLine", "Ink",      "Popup",
    "FileAttachment"};

PDF *p;
const char *action_optlist;
const char *annot_optlist;
uint8_t settings;
unsigned long runs;

void body()
{
    PDF_set_parameter(p, "errorpolicy", "exception");
    PDF_begin_document(p, "", 0, (settings & 0x80) ? "compatibility=1.7" : "");
    PDF_set_value(p, "compress", 0);
    PDF_begin_page_ext(p, 400, 400, "");
    PDF_create_action(p, "Named", "menuname NextPage");
    PDF_create_action(p, action_types[settings & 15], action_optlist);
    PDF_create_annotation(p, 10, 10, 100, 50,
                          annot_types[(settings >> 4) & 7], annot_optlist);
    PDF_create_annotation(p, 10, 60, 100, 90,
                          annot_types[8 + ((settings >> 4) & 7)],
                          annot_optlist);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    settings = data[0];
    std::string rest((const char *) data + 1, size - 1);
    size_t nul = rest.find('\0');
    std::string first = rest.substr(0, nul);
    std::string second = nul == std::string::npos ? "" : rest.substr(nul + 1);
    /* an option list ends at its first NUL */
    second = second.substr(0, second.find('\0'));
    action_optlist = first.c_str();
    annot_optlist = second.c_str();

    p = PDF_new();
    if (p == NULL)
        return 0;
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        body();
        long len = 0;
        const char *buf = PDF_get_buffer(p, &len);
        if (buf == NULL || len < 5 ||
            std::memcmp(buf + len - 6, "%%EOF", 5) != 0)
            std::abort();
        const char *dir = std::getenv("FOLVEX_FUZZ_ANNOTS_OUT");
        if (dir != NULL) {
            std::string name =
                std::string(dir) + "/annots-" + std::to_string(runs++) +
                ".pdf";
            FILE *f = std::fopen(name.c_str(), "wb");
            if (f != NULL) {
                std::fwrite(buf, 1, (size_t) len, f);
                std::fclose(f);
            }
        }
        pdf_exit_try(p);
    } else {
        (void) pdf_catch(p);
    }
    PDF_delete(p);
    return 0;
}
