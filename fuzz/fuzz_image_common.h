/* The run shared by the image-reader fuzz targets: the whole input is a
 * virtual file, loaded as one image into a document written to memory,
 * which is then finished.  The input's last byte is the mode from which
 * each target takes its own options, so the seeds stay plain image files.
 *
 * A target fills a fuzz_image_target and calls fuzz_image_run from its
 * LLVMFuzzerTestOneInput. */
#ifndef FOLVEX_FUZZ_IMAGE_COMMON_H
#define FOLVEX_FUZZ_IMAGE_COMMON_H

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "folvex.h"

struct fuzz_image_target {
    const char *imagetype; /* of PDF_load_image */
    const char *filename;  /* the name of the virtual file */
    /* the option list of PDF_begin_document for a mode */
    const char *(*docoptions)(unsigned mode);
    /* the option list of PDF_load_image for a mode, into buf */
    void (*loadoptions)(unsigned mode, char *buf, size_t len);
    /* whether the image is loaded while the page is open already */
    bool (*onpage)(unsigned mode);
    /* what becomes of the image (im < 0: not loaded) on the open page */
    void (*use)(PDF *p, int im, unsigned mode);
};

/* fits the image at the origin and closes it */
inline void fuzz_image_fit_and_close(PDF *p, int im, unsigned)
{
    if (im >= 0) {
        PDF_fit_image(p, im, 0, 0, "");
        PDF_close_image(p, im);
    }
}

/* loading on a page with mode bit 0, as a mask with bit 1, ignoring the
 * image's own mask with bit 2; load errors are returned, not raised */
inline void fuzz_image_mask_options(unsigned mode, char *buf, size_t len)
{
    std::snprintf(buf, len, "errorpolicy=return%s%s",
                  (mode & 2) ? " mask" : "", (mode & 4) ? " ignoremask" : "");
}

inline bool fuzz_image_onpage_by_bit0(unsigned mode)
{
    return (mode & 1) != 0;
}

/* the document options of targets that vary nothing there */
inline const char *fuzz_image_plain_document(unsigned)
{
    return "";
}

/* the document options "compatibility=1.5" (mode bit 0) or "=1.4" */
inline const char *fuzz_image_compat_by_bit0(unsigned mode)
{
    return (mode & 1) ? "compatibility=1.5" : "compatibility=1.4";
}

/* the load, inside a client try level: no destructors lie between the
 * set-up and the jump back of an error */
inline void fuzz_image_load(PDF *p, const fuzz_image_target &t,
                            const uint8_t *data, size_t size, unsigned mode)
{
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        const bool onpage = t.onpage(mode);
        char optlist[128];

        t.loadoptions(mode, optlist, sizeof optlist);
        PDF_create_pvf(p, t.filename, 0, data, size, "");
        if (onpage)
            PDF_begin_page_ext(p, 100, 100, "");
        int im = PDF_load_image(p, t.imagetype, t.filename, 0, optlist);
        if (!onpage)
            PDF_begin_page_ext(p, 100, 100, "");
        t.use(p, im, mode);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        pdf_exit_try(p);
    } else {
        (void) pdf_catch(p);
    }
}

/* the body of LLVMFuzzerTestOneInput */
inline int fuzz_image_run(const fuzz_image_target &t, const uint8_t *data,
                          size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    PDF *p = PDF_new();
    if (p == NULL)
        return 0;

    unsigned mode = data[size - 1];
    if (PDF_begin_document(p, "", 0, t.docoptions(mode)) == 1)
        fuzz_image_load(p, t, data, size, mode);
    PDF_delete(p);
    return 0;
}

#endif
