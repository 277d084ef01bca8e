/* Lossless JPEG transcoding: libjpeg reads the DCT coefficients of a JPEG
 * through the caller's read callback and writes them into a fresh JPEG
 * stream through its write callback, 4096 bytes at a time each way.
 * libjpeg's error_exit longjmps back into pdf_jpeg_transcode() and never
 * further; only C frames (libjpeg and this file) lie between the setjmp
 * and the longjmp. */
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>
#include <jerror.h>

#include "p_jpeg_shim.h"

typedef struct {
    struct jpeg_error_mgr pub;
    void (*std_emit_message)(j_common_ptr cinfo, int msg_level);
    jmp_buf *jb;
    const pdf_jpeg_transcode_args *args;
    pdf_jpeg_transcode_result *res;
    int dst;                        /* 0 reading side, 1 writing side */
} shim_error_mgr;

typedef struct {
    struct jpeg_source_mgr pub;
    const pdf_jpeg_transcode_args *args;
    pdf_jpeg_transcode_result *res;
    JOCTET *buffer;                 /* PDF_JPEG_INBUFSIZE bytes */
    int ended;                      /* the read callback delivered nothing */
} pdf_source_mgr;

typedef struct {
    struct jpeg_destination_mgr pub;
    JOCTET *buffer;
    shim_error_mgr *err;
} pdf_destination_mgr;

/* everything one transcoding needs; it lives in pdf_jpeg_transcode()'s
 * frame, so the longjmp leaves it intact */
typedef struct {
    struct jpeg_decompress_struct src;
    struct jpeg_compress_struct dst;
    shim_error_mgr srcerr;
    shim_error_mgr dsterr;
    jmp_buf jb;
    const pdf_jpeg_transcode_args *args;
    pdf_jpeg_transcode_result *res;
} shim_state;

/* the marker handed over when libjpeg reads past the end of the data */
static const JOCTET shim_eoi[2] = { 0xFF, JPEG_EOI };

static void shim_log(const pdf_jpeg_transcode_args *args, const char *fmt,
                     ...)
{
    char line[PDF_JPEG_MSGLEN + 64];
    va_list ap;

    if (!args->trace || args->log == NULL)
        return;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    args->log(args->opaque, line);
}

/* ---- error manager ----------------------------------------------------- */

static void output_message(j_common_ptr cinfo, const char *side)
{
    shim_error_mgr *err = (shim_error_mgr *) cinfo->err;
    char msg[JMSG_LENGTH_MAX];

    if (!err->args->trace || err->args->log == NULL)
        return;
    (*cinfo->err->format_message)(cinfo, msg);
    shim_log(err->args, "\tlibjpeg %s: %s\n", side, msg);
}

static void pdf_output_message_src(j_common_ptr cinfo)
{
    output_message(cinfo, "src");
}

static void pdf_output_message_dst(j_common_ptr cinfo)
{
    output_message(cinfo, "dst");
}

/* keeps the text of the latest warning of the writing side */
static void shim_emit_message(j_common_ptr cinfo, int msg_level)
{
    shim_error_mgr *err = (shim_error_mgr *) cinfo->err;

    (*err->std_emit_message)(cinfo, msg_level);
    if (msg_level < 0 && err->dst)
        (*cinfo->err->format_message)(cinfo, err->res->message);
}

/* never returns to libjpeg: back to pdf_jpeg_transcode() */
static void error_exit(j_common_ptr cinfo, const char *side,
                       pdf_jpeg_status status)
{
    shim_error_mgr *err = (shim_error_mgr *) cinfo->err;

    (*cinfo->err->output_message)(cinfo);
    (*cinfo->err->format_message)(cinfo, err->res->message);
    shim_log(err->args, "\tlibjpeg (%s) called error_exit routine\n", side);
    err->res->status = status;
    longjmp(*err->jb, 1);
}

static void pdf_error_exit_src(j_common_ptr cinfo)
{
    error_exit(cinfo, "src", pdf_jpeg_fatal_src);
}

static void pdf_error_exit_dst(j_common_ptr cinfo)
{
    error_exit(cinfo, "dst", pdf_jpeg_fatal_dst);
}

static void shim_init_error(shim_state *st, shim_error_mgr *err, int dst)
{
    jpeg_std_error(&err->pub);
    err->std_emit_message = err->pub.emit_message;
    err->pub.emit_message = shim_emit_message;
    err->pub.output_message = dst ? pdf_output_message_dst
                                  : pdf_output_message_src;
    err->pub.error_exit = dst ? pdf_error_exit_dst : pdf_error_exit_src;
    if (st->args->trace)
        err->pub.trace_level = 5;
    err->jb = &st->jb;
    err->args = st->args;
    err->res = st->res;
    err->dst = dst;
}

/* ---- source manager: the data in pieces from the read callback -------- */

static void pdf_init_JPEG_source(j_decompress_ptr cinfo)
{
    (void) cinfo;
}

static boolean pdf_fill_JPEG_input_buffer(j_decompress_ptr cinfo)
{
    pdf_source_mgr *sm = (pdf_source_mgr *) cinfo->src;
    size_t got = 0;

    if (!sm->ended)
        got = sm->args->read(sm->args->opaque, sm->buffer,
                             PDF_JPEG_INBUFSIZE);
    if (got > 0) {
        sm->pub.next_input_byte = sm->buffer;
        sm->pub.bytes_in_buffer = got;
        return TRUE;
    }

    /* the data is exhausted: end the image here */
    sm->ended = 1;
    WARNMS(cinfo, JWRN_JPEG_EOF);
    sm->res->eoi_supplied = 1;
    sm->pub.next_input_byte = shim_eoi;
    sm->pub.bytes_in_buffer = sizeof shim_eoi;
    return TRUE;
}

static void pdf_skip_JPEG_input_data(j_decompress_ptr cinfo, long num_bytes)
{
    pdf_source_mgr *sm = (pdf_source_mgr *) cinfo->src;

    if (num_bytes <= 0)
        return;
    while ((unsigned long) num_bytes > sm->pub.bytes_in_buffer) {
        num_bytes -= (long) sm->pub.bytes_in_buffer;
        sm->pub.bytes_in_buffer = 0;
        if (sm->ended)
            return;
        (void) pdf_fill_JPEG_input_buffer(cinfo);
        if (sm->ended)
            return;                 /* the supplied end marker stays */
    }
    sm->pub.next_input_byte += num_bytes;
    sm->pub.bytes_in_buffer -= (size_t) num_bytes;
}

static void pdf_term_JPEG_source(j_decompress_ptr cinfo)
{
    (void) cinfo;
}

/* ---- destination manager: 4096 bytes at a time to the callback ---------- */

static void shim_write(pdf_destination_mgr *dm, size_t len)
{
    const pdf_jpeg_transcode_args *args = dm->err->args;

    if (args->write(args->opaque, dm->buffer, len) != 0) {
        dm->err->res->status = pdf_jpeg_write_failed;
        longjmp(*dm->err->jb, 1);
    }
}

static void pdf_init_JPEG_destination(j_compress_ptr cinfo)
{
    pdf_destination_mgr *dm = (pdf_destination_mgr *) cinfo->dest;

    dm->buffer = (JOCTET *) (*cinfo->mem->alloc_small)(
        (j_common_ptr) cinfo, JPOOL_IMAGE,
        PDF_JPEG_OUTBUFSIZE * sizeof(JOCTET));
    dm->pub.next_output_byte = dm->buffer;
    dm->pub.free_in_buffer = PDF_JPEG_OUTBUFSIZE;
}

static boolean pdf_empty_JPEG_output_buffer(j_compress_ptr cinfo)
{
    pdf_destination_mgr *dm = (pdf_destination_mgr *) cinfo->dest;

    shim_write(dm, PDF_JPEG_OUTBUFSIZE);
    dm->pub.next_output_byte = dm->buffer;
    dm->pub.free_in_buffer = PDF_JPEG_OUTBUFSIZE;
    return TRUE;
}

static void pdf_term_JPEG_destination(j_compress_ptr cinfo)
{
    pdf_destination_mgr *dm = (pdf_destination_mgr *) cinfo->dest;
    size_t used = PDF_JPEG_OUTBUFSIZE - dm->pub.free_in_buffer;

    if (used > 0)
        shim_write(dm, used);
}

/* the source manager reading through the callback */
static void pdf_jpeg_pdcread_src(j_decompress_ptr cinfo, shim_state *st)
{
    pdf_source_mgr *sm;

    sm = (pdf_source_mgr *) (*cinfo->mem->alloc_small)(
        (j_common_ptr) cinfo, JPOOL_PERMANENT, sizeof(pdf_source_mgr));
    memset(sm, 0, sizeof *sm);
    sm->buffer = (JOCTET *) (*cinfo->mem->alloc_small)(
        (j_common_ptr) cinfo, JPOOL_PERMANENT,
        PDF_JPEG_INBUFSIZE * sizeof(JOCTET));
    sm->pub.init_source = pdf_init_JPEG_source;
    sm->pub.fill_input_buffer = pdf_fill_JPEG_input_buffer;
    sm->pub.skip_input_data = pdf_skip_JPEG_input_data;
    sm->pub.resync_to_restart = jpeg_resync_to_restart;
    sm->pub.term_source = pdf_term_JPEG_source;
    sm->pub.next_input_byte = NULL;
    sm->pub.bytes_in_buffer = 0;
    sm->args = st->args;
    sm->res = st->res;
    cinfo->src = &sm->pub;
}

/* the destination manager writing through the callback */
static void pdf_jpeg_pdcwrite_dest(j_compress_ptr cinfo, shim_state *st)
{
    pdf_destination_mgr *dm;

    dm = (pdf_destination_mgr *) (*cinfo->mem->alloc_small)(
        (j_common_ptr) cinfo, JPOOL_PERMANENT, sizeof(pdf_destination_mgr));
    memset(dm, 0, sizeof *dm);
    dm->pub.init_destination = pdf_init_JPEG_destination;
    dm->pub.empty_output_buffer = pdf_empty_JPEG_output_buffer;
    dm->pub.term_destination = pdf_term_JPEG_destination;
    dm->err = &st->dsterr;
    cinfo->dest = &dm->pub;
}

/* ---- the transcoding ---------------------------------------------------- */

/* runs inside the setjmp of pdf_jpeg_transcode(); a libjpeg failure
 * leaves it through the error_exit hooks */
static void shim_run(shim_state *st)
{
    j_decompress_ptr src = &st->src;
    j_compress_ptr dst = &st->dst;
    jvirt_barray_ptr *coefs;

    jpeg_create_decompress(src);
    jpeg_create_compress(dst);
    src->mem->max_memory_to_use = PDF_JPEG_MAXMEM;
    dst->mem->max_memory_to_use = PDF_JPEG_MAXMEM;

    pdf_jpeg_pdcread_src(src, st);

    if (jpeg_read_header(src, TRUE) != JPEG_HEADER_OK) {
        st->res->status = pdf_jpeg_bad_header;
        return;
    }
    coefs = jpeg_read_coefficients(src);
    if (coefs == NULL) {
        st->res->status = pdf_jpeg_no_coefficients;
        return;
    }

    jpeg_copy_critical_parameters(src, dst);
    dst->arith_code = FALSE;        /* not every reader decodes it */

    pdf_jpeg_pdcwrite_dest(dst, st);

    jpeg_write_coefficients(dst, coefs);
    jpeg_finish_compress(dst);
    jpeg_finish_decompress(src);
}

static void shim_guarded(shim_state *st)
{
    if (setjmp(st->jb) == 0)
        shim_run(st);
}

void pdf_jpeg_transcode(const pdf_jpeg_transcode_args *args,
                        pdf_jpeg_transcode_result *res)
{
    shim_state st;

    memset(res, 0, sizeof *res);
    memset(&st, 0, sizeof st);
    st.args = args;
    st.res = res;
    shim_init_error(&st, &st.srcerr, 0);
    shim_init_error(&st, &st.dsterr, 1);
    st.src.err = &st.srcerr.pub;
    st.dst.err = &st.dsterr.pub;

    shim_guarded(&st);

    res->src_warnings = st.srcerr.pub.num_warnings;
    res->dst_warnings = st.dsterr.pub.num_warnings;
    if (res->status == pdf_jpeg_ok && res->dst_warnings == 0)
        res->message[0] = 0;

    jpeg_destroy_compress(&st.dst);
    jpeg_destroy_decompress(&st.src);
}
