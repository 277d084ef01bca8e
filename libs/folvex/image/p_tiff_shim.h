/* TIFF reading through libtiff, behind a plain C interface.  libtiff
 * reports every failure by return code; its messages go to the caller's
 * log callback and never to standard error.  The callbacks the caller
 * passes in are called from libtiff's frames and must never throw.
 * libtiff allocates for itself (it has no per-handle allocator); each of
 * its allocations is capped.  Internal to the library. */
#ifndef P_TIFF_SHIM_H
#define P_TIFF_SHIM_H

#ifndef FOLVEX_INTERNAL
#error "p_tiff_shim.h is internal to the Folvex library: clients include folvex.h"
#endif

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* room for one formatted libtiff message */
#define PDF_TIFF_MSGLEN 512

typedef struct {
    /* up to len bytes into buf; the count delivered */
    size_t (*read)(void *opaque, void *buf, size_t len);
    /* moves to offset (whence as fseek); the new offset, or -1 */
    int64_t (*seek)(void *opaque, int64_t offset, int whence);
    /* the size of the file */
    int64_t (*size)(void *opaque);
    /* one finished log line; NULL: no log lines */
    void (*log)(void *opaque, const char *line);
    void *opaque;
} pdf_tiff_callbacks;

typedef struct pdf_tiff_shim_s pdf_tiff_shim;

/* Opens the file read-only without strip chopping; NULL when libtiff
 * cannot read it as TIFF (or memory is exhausted).  cb must outlive the
 * handle.  maxalloc caps every single allocation of libtiff. */
pdf_tiff_shim *pdf_tiff_open(const char *name, const pdf_tiff_callbacks *cb,
                             size_t maxalloc);
/* Closes the handle (never the file behind the callbacks). */
void pdf_tiff_close(pdf_tiff_shim *sh);
/* the callback record the handle was opened with */
const pdf_tiff_callbacks *pdf_tiff_callbacks_of(pdf_tiff_shim *sh);

/* 1 when the directory (0-based) is there and read */
int pdf_tiff_set_directory(pdf_tiff_shim *sh, unsigned dirnum);

/* Tag values: 1 when present (or defaulted), 0 otherwise.  Each function
 * serves the tags of its value type only. */
int pdf_tiff_get_u16(pdf_tiff_shim *sh, unsigned tag, int defaulted,
                     unsigned *value);
int pdf_tiff_get_u32(pdf_tiff_shim *sh, unsigned tag, int defaulted,
                     uint32_t *value);
int pdf_tiff_get_u64(pdf_tiff_shim *sh, unsigned tag, int defaulted,
                     uint64_t *value);
int pdf_tiff_get_float(pdf_tiff_shim *sh, unsigned tag, int defaulted,
                       double *value);
/* the count of extra samples (defaulted) */
int pdf_tiff_get_extrasamples(pdf_tiff_shim *sh, unsigned *count);
/* the three colour maps of 2^bitspersample entries each */
int pdf_tiff_get_colormap(pdf_tiff_shim *sh, const uint16_t **r,
                          const uint16_t **g, const uint16_t **b);

int pdf_tiff_is_tiled(pdf_tiff_shim *sh);
int pdf_tiff_is_bigendian(pdf_tiff_shim *sh);
uint32_t pdf_tiff_number_of_strips(pdf_tiff_shim *sh);
uint64_t pdf_tiff_strip_bytecount(pdf_tiff_shim *sh, uint32_t strip);
uint64_t pdf_tiff_scanline_size(pdf_tiff_shim *sh);

/* the raw bytes of a strip: the count read, or -1 */
int64_t pdf_tiff_read_raw_strip(pdf_tiff_shim *sh, uint32_t strip,
                                void *buf, int64_t size);
/* one decoded scan line: 1, or -1 on failure */
int pdf_tiff_read_scanline(pdf_tiff_shim *sh, void *buf, uint32_t row);
/* the whole image as RGBA words (red in the low byte), rows in the order
 * the requested orientation gives; 0 on failure */
int pdf_tiff_read_rgba(pdf_tiff_shim *sh, uint32_t width, uint32_t height,
                       uint32_t *raster, int orientation);

void pdf_tiff_swab_shorts(uint16_t *data, size_t count);
void pdf_tiff_reverse_bits(unsigned char *data, size_t count);

#ifdef __cplusplus
}
#endif

#endif /* P_TIFF_SHIM_H */
