/* PNG decoding through libpng, behind a plain C interface.  libpng's errors
 * end in a longjmp that stays inside the shim: every call returns a status
 * and the caller decides what to raise.  The callbacks the caller passes in
 * are called from libpng's frames and must never throw or longjmp
 * themselves.  Internal to the library. */
#ifndef P_PNG_SHIM_H
#define P_PNG_SHIM_H

#ifndef FOLVEX_INTERNAL
#error "p_png_shim.h is internal to the Folvex library: clients include folvex.h"
#endif

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* room for one libpng message */
#define PDF_PNG_MSGLEN 200

/* Delivers up to len bytes into buf; returns the count delivered. */
typedef size_t (*pdf_png_read_fn)(void *opaque, unsigned char *buf,
                                  size_t len);
/* Memory for libpng; NULL when exhausted.  free accepts NULL. */
typedef void *(*pdf_png_malloc_fn)(void *opaque, size_t size);
typedef void (*pdf_png_free_fn)(void *opaque, void *mem);
/* Receives one finished log line (tab first, line end last). */
typedef void (*pdf_png_log_fn)(void *opaque, const char *line);

typedef struct {
    pdf_png_read_fn read;
    pdf_png_malloc_fn malloc;
    pdf_png_free_fn free;
    pdf_png_log_fn log;             /* NULL: no log lines */
    void *opaque;                   /* passed to every callback */
} pdf_png_callbacks;

typedef enum {
    pdf_png_ok = 0,
    pdf_png_nomem = 1,              /* an allocation for libpng failed */
    pdf_png_short_read = 2,         /* the file ended before libpng did */
    pdf_png_error = 3               /* libpng refused the data */
} pdf_png_status;

typedef struct pdf_png_shim_s pdf_png_shim;

/* what the header chunks say */
typedef struct {
    unsigned long width, height;
    int bit_depth;
    int color_type;                 /* 0 gray, 2 RGB, 3 palette, 4 gray +
                                     * alpha, 6 RGB + alpha */
    int interlaced;
    int has_sbit;                   /* significant bits (sBIT) */
    int sbit_gray, sbit_red, sbit_green, sbit_blue, sbit_alpha;
    int num_palette;                /* PLTE entries, 0..256 */
    unsigned char palette[256][3];
    int has_trns;                   /* tRNS with at least one entry */
    int num_trans;
    unsigned char trans_alpha[256]; /* palette images */
    unsigned int trans_gray, trans_red, trans_green, trans_blue;
    int has_bkgd;                   /* background colour (bKGD) */
    unsigned int bkgd_index, bkgd_gray, bkgd_red, bkgd_green, bkgd_blue;
    unsigned long x_ppm, y_ppm;     /* pixels per metre, 0 unknown */
    double aspect;                  /* pixel aspect ratio, 0 unknown */
} pdf_png_header;

/* how the samples are to be delivered */
typedef struct {
    int strip_16;                   /* 16-bit samples to their high byte */
    int strip_alpha;                /* drop the alpha channel */
    int shift;                      /* shift gray down to its sBIT */
    int background;                 /* 0 keep alpha, 1 compose onto the
                                     * file's bKGD, 2 onto white */
} pdf_png_transforms;

/* libpng's signature test on the first n bytes */
int pdf_png_sig_ok(const unsigned char *bytes, size_t n);

/* A read structure for one image (NULL when memory is exhausted); the
 * first 8 bytes (the signature) are taken as read already. */
pdf_png_shim *pdf_png_shim_new(const pdf_png_callbacks *cb);
void pdf_png_shim_delete(pdf_png_shim *sh);

/* Limits on the size the header may declare. */
void pdf_png_shim_set_limits(pdf_png_shim *sh, unsigned long max_width,
                             unsigned long max_height);

/* Reads the chunks up to the image data. */
pdf_png_status pdf_png_shim_read_info(pdf_png_shim *sh, pdf_png_header *hdr);

/* Installs the transformations; returns the bytes of one delivered row
 * and the channels per pixel. */
pdf_png_status pdf_png_shim_start(pdf_png_shim *sh,
                                  const pdf_png_transforms *xf,
                                  size_t *rowbytes, int *channels);

/* Decodes the whole image into the rows (interlaced files too). */
pdf_png_status pdf_png_shim_read_image(pdf_png_shim *sh,
                                       unsigned char **rows);

/* libpng's last error message ("" when none) */
const char *pdf_png_shim_message(const pdf_png_shim *sh);

#ifdef __cplusplus
}
#endif

#endif /* P_PNG_SHIM_H */
