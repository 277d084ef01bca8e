/* The PDF output stream and the PDF file structure written through it.
 *
 * pdc_output is the byte sink of one document: a growable buffer, deflate
 * compression of PDF stream data on the way in (pc_deflate.h), the running
 * file offset and
 * one destination (a file opened by name, standard output, a caller's FILE
 * stream or write procedure, or the buffer itself for output to memory).
 *
 * On top of it: numbered indirect objects with their recorded offsets, PDF
 * streams with an indirect length, PDF names, strings and file names, the
 * cross-reference table, the trailer and the MD5 document digest that gives
 * the trailer's /ID.
 */
#ifndef PC_OUTPUT_H
#define PC_OUTPUT_H

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "pc_core.h"
#include "pc_md5.h"

/* flush modes: the output itself only tells none (never write before the
 * close) from the others (write when the buffer is full or asked to) */
typedef enum {
    pdc_flush_none = 0,
    pdc_flush_page = 1,
    pdc_flush_content = 2,
    pdc_flush_heavy = 3
} pdc_flush_state;

typedef struct pdc_output_s pdc_output;
typedef struct pdc_deflater_s pdc_deflater;

/* a destination: returns the number of bytes it took */
typedef size_t (*pdc_writeproc_t)(pdc_output *out, void *data, size_t size);

/* initial size and largest growth step of the output buffer */
#define PDC_STREAMBUF_SIZE 65536
#define PDC_STREAMBUF_MAXINCR 1048576

/* buffer of a file the output opens itself */
#define PDC_FILEBUF_SIZE 65536

/* capacity of a fresh offset table, largest object id of a document */
#define PDC_FILEOFFSET_CHUNK 2048
#define PDC_MAX_OBJID 8388607L

/* offset table marks */
#define PDC_BAD_ID (-1L)            /* "no object" */
#define PDC_OFF_UNUSED ((pdc_off_t) -1) /* allocated, not yet written */
#define PDC_OFF_FREE ((pdc_off_t) -2)   /* never to be written */

/* longest PDF string for PDF 1.5 and lower */
#define PDC_MAX_STRING_15 65535

/* the destination request filled before opening */
typedef struct {
    char *filename;            /* "-": standard output; NULL or "": memory */
    FILE *fp;                  /* an open stream to write to */
    pdc_writeproc_t writeproc; /* a caller's write procedure */
    pdc_flush_state flush;
} pdc_outctl;

struct pdc_output_s {
    pdc_core *pdc;
    pdc_bool open;

    pdc_byte *basepos;         /* start of the buffer, NULL when none */
    pdc_byte *curpos;          /* next free byte */
    pdc_byte *maxpos;          /* one past the last byte */
    int buf_incr;              /* next growth step */
    pdc_off_t base_offset;     /* file offset of the byte at basepos */

    pdc_bool compressing;      /* a deflate stream is open */
    pdc_flush_state flush;
    pdc_deflater *zd;          /* the compressors, NULL before the first
                                * compressed stream */
    pdc_byte *zstage;          /* the open stream's bytes, gathered here
                                * for the compressor; NULL, or zstage_size */
    size_t zstage_size;
    size_t zstaged;            /* bytes waiting in zstage */

    FILE *fp;                  /* file destination, or NULL */
    char *fpbuf;               /* the buffer of a file opened here, NULL */
    pdc_writeproc_t writeproc; /* NULL: output to memory */
    pdc_bool failed;           /* the destination refused bytes: no more
                                * output, no buffer to fetch */

    int compresslevel;         /* 0..9, 0 = no compression */

    pdc_off_t length;          /* length of the last PDF stream */
    pdc_off_t *file_offset;    /* file offset per object id */
    int file_offset_capacity;
    pdc_id lastobj;            /* highest id allocated */
    pdc_off_t start_pos;       /* first data byte of the open PDF stream */
    pdc_off_t xref_pos;        /* offset of the line "xref" */

    pdc_MD5_CTX md5;           /* running document digest */
    unsigned char id[2][16];   /* the two halves of /ID */

    void *opaque;              /* the owner given at open */
};

/* ---- the output stream --------------------------------------------- */
pdc_output *pdc_boot_output(pdc_core *pdc);
void pdc_init_outctl(pdc_outctl *oc);
pdc_bool pdc_init_output(void *opaque, pdc_output *out, int compatibility,
                         pdc_outctl *oc);
void pdc_close_output(pdc_output *out);
void pdc_cleanup_output(pdc_output *out, pdc_bool keep_buf);
void *pdc_get_opaque(pdc_output *out);

void pdc_write_out(pdc_output *out, const void *data, size_t size);

/* while a stream is gathered for the compressor: where n more bytes can
 * be laid out in place (the caller then adds what it wrote to zstaged),
 * or NULL when they would not fit or nothing is gathered */
inline char *pdc_gathered_room(pdc_output *out, size_t n)
{
    if (out->compressing && n <= out->zstage_size - out->zstaged)
        return (char *) out->zstage + out->zstaged;
    return NULL;
}
/* bytes to the stream; while compressing, short pieces are only gathered */
inline void pdc_write(pdc_output *out, const void *data, size_t size)
{
    if (char *d = pdc_gathered_room(out, size)) {
        std::memcpy(d, data, size);
        out->zstaged += size;
        return;
    }
    pdc_write_out(out, data, size);
}
/* a zero-terminated text; inline, so that the length of a literal is
 * known where it is written */
inline void pdc_puts(pdc_output *out, const char *s)
{
    pdc_write(out, s, std::strlen(s));
}
void pdc_putc(pdc_output *out, char c);
void pdc_printf(pdc_output *out, const char *fmt, ...);

/* n PDF numbers (at most PDC_PUT_MAXNUM), each followed by a blank, then
 * op of oplen characters (at most PDC_PUT_MAXOP): the text that pdc_printf
 * writes for "%f %f ... op", without reading a format */
#define PDC_PUT_MAXNUM 6
#define PDC_PUT_MAXOP 8
void pdc_put_numbers(pdc_output *out, const double *v, int n, const char *op,
                     size_t oplen);

/* an operator with its numbers: pdc_put_op(out, "m\n", x, y) */
template <size_t N, class... T>
inline void pdc_put_op(pdc_output *out, const char (&op)[N], T... v)
{
    static_assert(sizeof...(T) >= 1 && sizeof...(T) <= PDC_PUT_MAXNUM,
                  "operands of one operator");
    static_assert(N - 1 <= PDC_PUT_MAXOP, "an operator and its line end");
    const double vals[] = {(double) v...};
    pdc_put_numbers(out, vals, (int) sizeof...(T), op, N - 1);
}
pdc_off_t pdc_tell_out(pdc_output *out);
void pdc_flush_stream(pdc_output *out);
/* raises 1014 again when the destination has refused bytes: the document
 * is lost, and nothing that would write to it may succeed */
void pdc_check_output(pdc_output *out);
char *pdc_get_stream_contents(pdc_output *out, pdc_off_t *size);
pdc_bool pdc_stream_not_empty(pdc_output *out);

void pdc_set_compresslevel(pdc_output *out, int level);
int pdc_get_compresslevel(pdc_output *out);
void pdc_begin_compress(pdc_output *out);
void pdc_end_compress(pdc_output *out);

const char *pdc_get_pdfversion(pdc_core *pdc, int compatibility);

/* ---- objects, streams, names and strings ---------------------------- */
pdc_id pdc_alloc_id(pdc_output *out);
pdc_id pdc_begin_obj(pdc_output *out, pdc_id obj_id);
void pdc_mark_free(pdc_output *out, pdc_id obj_id);

void pdc_begin_pdfstream(pdc_output *out);
void pdc_end_pdfstream(pdc_output *out);
void pdc_put_pdfstreamlength(pdc_output *out, pdc_id length_id);
pdc_off_t pdc_get_pdfstreamlength(pdc_output *out);

void pdc_put_pdfname(pdc_output *out, const char *text, size_t len);
void pdc_put_pdfstring(pdc_output *out, const char *text, int len);
void pdc_put_pdffilename(pdc_output *out, const char *text, int len);

/* ---- cross-reference table and trailer ------------------------------ */
void pdc_write_xref(pdc_output *out);
void pdc_write_trailer(pdc_output *out, pdc_id info_id, pdc_id root_id,
                       int root_gen, long xref_size, pdc_off_t xref_prev,
                       pdc_off_t xref_pos);

/* ---- the document digest -------------------------------------------- */
void pdc_init_digest(pdc_output *out);
void pdc_update_digest(pdc_output *out, unsigned char *input, unsigned len);
void pdc_finish_digest(pdc_output *out, pdc_bool settime);
unsigned char *pdc_get_digest(pdc_output *out);

#endif /* PC_OUTPUT_H */
