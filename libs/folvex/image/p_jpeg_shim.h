/* Lossless JPEG transcoding through libjpeg, behind a plain C interface.
 * libjpeg's fatal errors end in a longjmp that stays inside the shim: the
 * caller gets a status back and decides what to raise.  The callbacks it
 * passes in are called from libjpeg's frames and must never throw or
 * longjmp themselves.  Internal to the library. */
#ifndef P_JPEG_SHIM_H
#define P_JPEG_SHIM_H

#ifndef FOLVEX_INTERNAL
#error "p_jpeg_shim.h is internal to the Folvex library: clients include folvex.h"
#endif

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* room for one formatted libjpeg message (its JMSG_LENGTH_MAX) */
#define PDF_JPEG_MSGLEN 200

/* most memory libjpeg may take for one image: the coefficients of a frame
 * whose size the file declares; beyond it the transcoding fails.  Fuzz
 * builds set a lower ceiling, below the fuzzer's own memory limit. */
#ifndef PDF_JPEG_MAXMEM
#define PDF_JPEG_MAXMEM (2048L * 1024L * 1024L)
#endif

/* bytes handed to the write callback at a time (the last piece is shorter) */
#define PDF_JPEG_OUTBUFSIZE 4096

/* bytes asked of the read callback at a time */
#define PDF_JPEG_INBUFSIZE 4096

/* Delivers up to len bytes of the JPEG data into buf; returns the count
 * delivered, 0 at the end of the data. */
typedef size_t (*pdf_jpeg_read_fn)(void *opaque, unsigned char *buf,
                                   size_t len);

/* Receives len bytes of the new JPEG stream; returns 0 when they were
 * taken, anything else to stop the transcoding. */
typedef int (*pdf_jpeg_write_fn)(void *opaque, const unsigned char *data,
                                 size_t len);

/* Receives one finished log line (tab first, line end last). */
typedef void (*pdf_jpeg_log_fn)(void *opaque, const char *line);

typedef struct {
    pdf_jpeg_read_fn read;          /* the JPEG data, from its SOI */
    pdf_jpeg_write_fn write;
    pdf_jpeg_log_fn log;            /* NULL: no log lines */
    void *opaque;                   /* passed to read, write and log */
    int trace;                      /* nonzero: libjpeg traces at level 5 */
} pdf_jpeg_transcode_args;

typedef enum {
    pdf_jpeg_ok = 0,
    pdf_jpeg_bad_header = 1,        /* no complete header with an image */
    pdf_jpeg_no_coefficients = 2,   /* no coefficient arrays came back */
    pdf_jpeg_fatal_src = 3,         /* libjpeg gave up while reading */
    pdf_jpeg_fatal_dst = 4,         /* libjpeg gave up while writing */
    pdf_jpeg_write_failed = 5       /* the write callback refused bytes */
} pdf_jpeg_status;

typedef struct {
    pdf_jpeg_status status;
    long src_warnings;              /* corrupt-data warnings while reading */
    long dst_warnings;              /* warnings while writing */
    int eoi_supplied;               /* the data ended early: EOI supplied */
    char message[PDF_JPEG_MSGLEN];  /* the fatal message, else the last
                                     * writing-side warning, else empty */
} pdf_jpeg_transcode_result;

/* Reads the DCT coefficients of the data through args->read and writes
 * them, with the frame's critical parameters, as a fresh JPEG stream
 * through args->write.  No application or comment segment of the input is
 * copied; arithmetic-coded input comes out Huffman-coded.  Once the read
 * callback has delivered nothing, it is never called again: libjpeg gets
 * an end-of-image marker (and counts a warning) whenever it wants more. */
void pdf_jpeg_transcode(const pdf_jpeg_transcode_args *args,
                        pdf_jpeg_transcode_result *res);

#ifdef __cplusplus
}
#endif

#endif /* P_JPEG_SHIM_H */
