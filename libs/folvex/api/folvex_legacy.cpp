/* The older document and image functions of the public interface: opening
 * and closing a document without option lists, and loading images from
 * fixed arguments.  Each translates its arguments into a call of today's
 * worker, building the option list where the arguments call for one. */
#include <cstdio>
#include <cstring>

#include "p_api.h"
#include "p_document.h"
#include "p_image.h"
#include "p_intern.h"
#include "p_util.h"
#include "pc_resource.h"
#include "pc_util.h"

namespace {

/* the major version since which these functions are deprecated */
const int legacy_since = 6;

/* where an image may be loaded: every scope with a document but path and
 * glyph metrics */
const int image_load_scopes =
    pdf_state_document | pdf_state_page | pdf_state_pattern |
    pdf_state_template | pdf_state_font | pdf_state_glyph;

/* the name under which the bytes of a memory image are read */
const char raw_image_name[] = "__raw__image__data__";

/* An option list built piece by piece; it grows as needed and is freed
 * with the builder. */
class optlist_builder {
public:
    explicit optlist_builder(PDF *p) : p_(p) {}
    ~optlist_builder() { pdc_free(p_->pdc, buf_); }
    optlist_builder(const optlist_builder &) = delete;
    optlist_builder &operator=(const optlist_builder &) = delete;

    void append(const char *text, size_t n)
    {
        if (len_ + n + 1 > cap_) {
            size_t cap = cap_ != 0 ? cap_ : 256;
            while (len_ + n + 1 > cap)
                cap *= 2;
            buf_ = (char *) pdc_realloc(p_->pdc, buf_, cap,
                                        "optlist_builder");
            cap_ = cap;
        }
        std::memcpy(buf_ + len_, text, n);
        len_ += n;
        buf_[len_] = 0;
    }
    void append(const char *text) { append(text, std::strlen(text)); }

    /* a client's word as one option item that stands for itself */
    void append_word(const char *word)
    {
        char *escaped = pdf_escape_optvalue(p_, word, 0);
        struct freer {
            PDF *p;
            char *s;
            ~freer() { pdc_free(p->pdc, s); }
        } keep{p_, escaped};

        append("{");
        append(escaped);
        append("} ");
    }

    const char *get() const { return buf_ != NULL ? buf_ : ""; }

private:
    PDF *p_;
    char *buf_ = NULL;
    size_t len_ = 0;
    size_t cap_ = 0;
};

/* A memory image is read through a virtual file that only this call can
 * see: the record lives on the caller's stack and stands at the head of
 * the core's list of virtual files for the duration of the load, so it
 * shadows any client file of the same name and is gone afterwards,
 * whether the load returns or raises. */
class scoped_memory_file {
public:
    scoped_memory_file(PDF *p, const char *name, const void *data,
                       size_t size)
        : pdc_(p->pdc)
    {
        std::memset(&vf_, 0, sizeof vf_);
        vf_.name = const_cast<char *>(name);
        vf_.data = data;
        vf_.size = size;
        vf_.iscopy = pdc_false;
        vf_.next = pdc_->filesystem;
        pdc_->filesystem = &vf_;
    }
    ~scoped_memory_file()
    {
        for (pdc_virtfile **link = &pdc_->filesystem; *link != NULL;
             link = &(*link)->next) {
            if (*link == &vf_) {
                *link = vf_.next;
                break;
            }
        }
    }
    scoped_memory_file(const scoped_memory_file &) = delete;
    scoped_memory_file &operator=(const scoped_memory_file &) = delete;

private:
    pdc_core *pdc_;
    pdc_virtfile vf_;
};

/* the option words of PDF_open_image's parameter string */
struct param_word {
    const char *word;
    const char *option;
};
const param_word open_image_words[] = {
    {"invert", "invert true "},
    {"ignoremask", "ignoremask true "},
    {"inline", "inline true "},
    {"interpolate", "interpolate true "},
    {"mask", "mask true "},
    {"/K", "K "},
    {"/BlackIs1", "invert "},
};

/* the options of PDF_open_image_file's string parameter: a flag, or an
 * option whose value is the integer parameter */
struct string_param {
    const char *word;
    bool takes_int;
};
const string_param open_image_file_params[] = {
    {"invert", false}, {"inline", false}, {"ignoremask", false},
    {"mask", false},   {"masked", true},  {"colorize", true},
    {"page", true},    {"iccprofile", true},
};

} /* namespace */

/* ---- documents ---------------------------------------------------------------- */

int PDF_open_file(PDF *p, const char *filename)
{
    static const char fn[] = "\nPDF_open_file";

    return pdf_api<int>(p, fn, pdf_state_object, exit_flag, NULL, true, -1,
            [&] {
                pdf_logg_is_deprecated(p, fn + 1, legacy_since);
                return pdf__begin_document(p, filename, 0, "");
            },
            "(p_%p, \"%s\")\n", (void *) p, filename);
}

void PDF_open_mem(PDF *p, size_t (*writeproc)(PDF *p, void *data,
                                               size_t size))
{
    static const char fn[] = "\nPDF_open_mem";

    pdf_api<int>(p, fn, pdf_state_object, exit_plain, NULL, true, 0,
            [&] {
                pdf_logg_is_deprecated(p, fn + 1, legacy_since);
                pdf__begin_document_callback(p, writeproc, "");
            },
            "(p_%p, wp_%p)\n", (void *) p, (void *) writeproc);
}

void PDF_close(PDF *p)
{
    static const char fn[] = "\nPDF_close";

    pdf_api<int>(p, fn, pdf_state_document, exit_plain, NULL, true, 0,
            [&] {
                pdf_logg_is_deprecated(p, fn + 1, legacy_since);
                pdf__end_document(p, "");
            },
            "(p_%p)\n", (void *) p);
}

/* ---- images ---------------------------------------------------------------------- */

int PDF_open_image_file(PDF *p, const char *type, const char *filename,
                        const char *stringparam, int intparam)
{
    static const char fn[] = "PDF_open_image_file";

    return pdf_api<int>(p, fn, image_load_scopes, exit_handle, NULL, true,
            -1,
            [&] {
                char optlist[64] = "";

                pdf_logg_is_deprecated(p, fn, legacy_since);
                if (stringparam != NULL && *stringparam != 0) {
                    for (const string_param &sp : open_image_file_params) {
                        if (std::strcmp(stringparam, sp.word) != 0)
                            continue;
                        if (sp.takes_int)
                            std::snprintf(optlist, sizeof optlist, "%s %d ",
                                          sp.word, intparam);
                        else
                            std::snprintf(optlist, sizeof optlist,
                                          "%s true ", sp.word);
                        break;
                    }
                }
                const char *name =
                    pdf_convert_filename(p, filename, 0, "filename", 8);
                return pdf__load_image(p, type, name, optlist);
            },
            "(p_%p, \"%s\", \"%s\", \"%s\", %d)\n", (void *) p, type,
            filename, stringparam, intparam);
}

int PDF_open_CCITT(PDF *p, const char *filename, int width, int height,
                   int BitReverse, int K, int BlackIs1)
{
    static const char fn[] = "PDF_open_CCITT";

    return pdf_api<int>(p, fn, image_load_scopes, exit_handle, NULL, true,
            -1,
            [&] {
                char optlist[128];

                pdf_logg_is_deprecated(p, fn, legacy_since);
                std::snprintf(optlist, sizeof optlist,
                              "width %d  height %d  bitreverse %s  K %d  "
                              "invert %s",
                              width, height, BitReverse ? "true" : "false", K,
                              BlackIs1 ? "true" : "false");
                const char *name =
                    pdf_convert_filename(p, filename, 0, "filename", 8);
                return pdf__load_image(p, "CCITT", name, optlist);
            },
            "(p_%p, \"%s\", %d, %d, %d, %d, %d)\n", (void *) p, filename,
            width, height, BitReverse, K, BlackIs1);
}

int PDF_open_image(PDF *p, const char *type, const char *source,
                   const char *data, long length, int width, int height,
                   int components, int bpc, const char *params)
{
    static const char fn[] = "PDF_open_image";

    return pdf_api<int>(p, fn, image_load_scopes, exit_handle, NULL, true,
            -1,
            [&] {
                pdc_core *pdc = p->pdc;

                pdf_logg_is_deprecated(p, fn, legacy_since);
                if (type == NULL || *type == 0)
                    pdc_error(pdc, 1100, "type", NULL, NULL, NULL);
                if (source == NULL || *source == 0)
                    pdc_error(pdc, 1100, "source", NULL, NULL, NULL);
                if (std::strcmp(type, "raw") == 0 && data == NULL)
                    pdc_error(pdc, 1100, "data", NULL, NULL, NULL);

                optlist_builder opts(p);

                if (std::strcmp(type, "raw") == 0 ||
                    std::strcmp(type, "ccitt") == 0) {
                    char dims[128];

                    std::snprintf(dims, sizeof dims,
                                  "width %d  height %d  components %d  "
                                  "bpc %d ",
                                  width, height, components, bpc);
                    opts.append(dims);
                }

                /* a negative length asks for reversed bit order; its
                 * magnitude is taken without overflow */
                size_t size = (size_t) length;
                if (length < 0) {
                    opts.append("bitreverse true ");
                    size = (size_t) 0 - (size_t) length;
                }

                bool memory = false;
                opts.append("reftype ");
                if (std::strcmp(source, "fileref") == 0) {
                    opts.append("fileref ");
                } else if (std::strcmp(source, "memory") == 0) {
                    opts.append("direct ");
                    memory = true;
                } else if (std::strcmp(source, "url") == 0) {
                    opts.append("url ");
                }

                if (params != NULL && *params != 0) {
                    char **words = NULL;
                    int n = pdc_split_stringlist(pdc, params, "\t :", 0,
                                                 &words);
                    struct freer {
                        pdc_core *pdc;
                        char **list;
                        ~freer() { pdc_cleanup_stringlist(pdc, list); }
                    } keep{pdc, words};

                    for (int i = 0; i < n; i++) {
                        const char *option = NULL;

                        for (const param_word &pw : open_image_words)
                            if (std::strcmp(words[i], pw.word) == 0) {
                                option = pw.option;
                                break;
                            }
                        if (option != NULL)
                            opts.append(option);
                        else
                            opts.append_word(words[i]);
                    }
                }

                if (!memory) {
                    const char *name =
                        pdf_convert_filename(p, data, 0, "filename", 8);
                    return pdf__load_image(p, type, name, opts.get());
                }

                /* the same refusals as for any virtual file */
                if (size == 0)
                    pdc_error(pdc, 1260, "size = 0", NULL, NULL, NULL);
                if (data == NULL)
                    pdc_error(pdc, 1260, "data = NULL", NULL, NULL, NULL);

                scoped_memory_file file(p, raw_image_name, data, size);
                return pdf__load_image(p, type, raw_image_name, opts.get());
            },
            "(p_%p, \"%s\", \"%s\", idata_%p, %ld, %d, %d, %d, %d, \"%s\")\n",
            (void *) p, type, source, (const void *) data, length, width,
            height, components, bpc, params);
}
