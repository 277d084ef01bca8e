/* Data sources: a record of three procedures (init, fill, terminate) that
 * delivers the bytes of one PDF stream, the copier that drains a source
 * into the output stream, and the two general sources (a file or a slice of
 * it, and one memory block).  Internal to the library. */
#ifndef P_FILTER_H
#define P_FILTER_H

#ifndef FOLVEX_INTERNAL
#error "p_filter.h is internal to the Folvex library: clients include folvex.h"
#endif

#include "p_intern.h"
#include "pc_core.h"

#include <cstddef>

struct PDF_data_source_s;
typedef struct PDF_data_source_s PDF_data_source;

/* One source of stream bytes.  The copier reads next_byte and
 * bytes_available after each fill that returned true; everything else
 * belongs to the source's procedures. */
struct PDF_data_source_s {
    pdc_byte *next_byte;            /* bytes of the last fill */
    size_t bytes_available;         /* their number */
    void (*init)(PDF *p, PDF_data_source *src);
    pdc_bool (*fill)(PDF *p, PDF_data_source *src);
    void (*terminate)(PDF *p, PDF_data_source *src);
    pdc_byte *buffer_start;         /* the source's buffer */
    size_t buffer_length;           /* its size */
    void *private_data;             /* file source: name, then open file */
    long offset;                    /* file source: first byte to copy */
    long length;                    /* file source: bytes to copy, 0 all */
    long total;                     /* file source: bytes read so far */
};

/* piece size of the file source */
#define PDF_FILE_SOURCE_BUFSIZE 1024

/* Writes one stream body ("stream" ... "endstream") from src; with compress
 * false the body is written uncompressed whatever the document's level. */
void pdf_copy_stream(PDF *p, PDF_data_source *src, pdc_bool compress);

/* file source: private_data = file name, offset, length; then copy */
void pdf_data_source_file_init(PDF *p, PDF_data_source *src);
pdc_bool pdf_data_source_file_fill(PDF *p, PDF_data_source *src);
void pdf_data_source_file_terminate(PDF *p, PDF_data_source *src);

/* memory source: buffer_start, buffer_length, next_byte = NULL; no init
 * and no terminate */
pdc_bool pdf_data_source_buf_fill(PDF *p, PDF_data_source *src);

#endif /* P_FILTER_H */
