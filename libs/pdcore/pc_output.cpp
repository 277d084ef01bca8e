/* The PDF output stream: buffer, compression, destinations; indirect
 * objects, PDF streams, names and strings, cross-reference table, trailer
 * and the document digest. */
#include "pc_output.h"
#include "pc_bytescan.h"
#include "pc_deflate.h"

#include <cstdarg>
#include <cstring>
#include <ctime>

#include "pc_file.h"
#include "pc_printf.h"

/* ---- the destination --------------------------------------------------- */

static size_t pdc_writeproc_file(pdc_output *out, void *data, size_t size)
{
    // The item size is 1, so the result is a byte count. pdc_flush_stream() compares it with the
    // number of bytes it passed and treats any difference as a failed write.
    return pdc__fwrite(data, 1, size, out->fp);
}

/* drops the buffer after the destination refused bytes: nothing more is
 * written, and nothing can be fetched */
static void pdc_enter_failed_state(pdc_output *out)
{
    pdc_free(out->pdc, out->basepos);
    out->basepos = out->curpos = out->maxpos = NULL;
    // A NULL writeproc also marks an output kept in memory, so the failed flag set below is what
    // tells the two states apart in pdc_get_stream_contents() and pdc_stream_not_empty().
    out->writeproc = NULL;
    out->compressing = pdc_false;
    out->failed = pdc_true;
}

// Prepares an empty buffer and picks the destination in a fixed order: an open FILE, then a write
// procedure, then the file name. A NULL or empty name selects memory output, and "-" selects
// stdout. Returns false when the named file cannot be opened. A file left open by an earlier
// document must be closed beforehand, because fp is simply overwritten here.
static pdc_bool pdc_init_stream(pdc_core *pdc, pdc_output *out,
                                const char *filename, FILE *fp,
                                pdc_writeproc_t writeproc)
{
    pdc_free(pdc, out->basepos);
    out->basepos = out->curpos = out->maxpos = NULL;
    out->basepos = (pdc_byte *) pdc_malloc(pdc, PDC_STREAMBUF_SIZE,
                                           "pdc_init_stream");
    out->curpos = out->basepos;
    out->maxpos = out->basepos + PDC_STREAMBUF_SIZE;
    out->buf_incr = PDC_STREAMBUF_SIZE;
    out->base_offset = 0;
    out->compressing = pdc_false;
    out->failed = pdc_false;

    out->fp = NULL;
    out->writeproc = pdc_writeproc_file;

    if (fp != NULL) {
        out->fp = fp;
    } else if (writeproc != NULL) {
        out->writeproc = writeproc;
    } else if (filename == NULL || *filename == 0) {
        // Without a write procedure pdc_flush_stream() returns early, so the whole document
        // gathers in the buffer until pdc_get_stream_contents() fetches it.
        out->writeproc = NULL;
    } else if (!strcmp(filename, "-")) {
        out->fp = stdout;
    } else {
        out->fp = pdc_fopen_logg(pdc, filename, "wb");
        if (out->fp == NULL)
            return pdc_false;
        /* the file's own buffer, as large as the output's: one system
         * call for many pages */
        out->fpbuf = (char *) pdc_malloc_nothrow(pdc, PDC_FILEBUF_SIZE,
                                                 "pdc_init_stream");
        // setvbuf() has to come before any other operation on the stream. If the allocation
        // failed, the file keeps the standard library's own buffering, so this is not an error.
        if (out->fpbuf != NULL)
            std::setvbuf(out->fp, out->fpbuf, _IOFBF, PDC_FILEBUF_SIZE);
    }
    return pdc_true;
}

/* closes a file destination and frees the buffer it had; false when the
 * close (the last write of the stream's buffer among it) failed */
static bool pdc_close_file(pdc_output *out)
{
    bool ok = true;
    if (out->fp != NULL) {
        // The close must precede the release of fpbuf: fclose() still writes from that buffer, and
        // it must outlive the stream.
        ok = pdc_fclose_logg(out->pdc, out->fp) == 0;
        out->fp = NULL;
    }
    pdc_free(out->pdc, out->fpbuf);
    out->fpbuf = NULL;
    return ok;
}

// Makes room for len more bytes at curpos, first by flushing and then by enlarging the buffer. A
// false result means there is no buffer and nothing may be written. Since the buffer can move,
// pointers into it do not survive this call.
bool pdc_check_stream(pdc_output *out, size_t len)
{
    if (out->basepos == NULL)
        return false;
    if ((size_t) (out->maxpos - out->curpos) >= len)
        return true;

    // Flushing empties the buffer if there is a destination. For memory output, or with
    // pdc_flush_none, it changes nothing and the buffer has to grow below.
    pdc_flush_stream(out);
    // A failed write drops the buffer, so basepos has to be tested again before the pointers are
    // used.
    if (out->basepos == NULL)
        return false;
    if ((size_t) (out->maxpos - out->curpos) >= len)
        return true;

    size_t used = (size_t) (out->curpos - out->basepos);
    size_t cap = (size_t) (out->maxpos - out->basepos);
    // The increment doubles after each step until it reaches PDC_STREAMBUF_MAXINCR, so a large
    // document in memory needs few reallocations while the growth per step stays bounded.
    while (cap - used < len) {
        cap += (size_t) out->buf_incr;
        if (out->buf_incr < PDC_STREAMBUF_MAXINCR)
            out->buf_incr *= 2;
    }
    pdc_byte *nb = (pdc_byte *) pdc_realloc(out->pdc, out->basepos, cap,
                                            "pdc_check_stream");
    // The reallocated block may lie elsewhere, so all three pointers are rebuilt from the saved
    // sizes.
    out->basepos = nb;
    out->curpos = nb + used;
    out->maxpos = nb + cap;
    return true;
}

/* ---- opening and closing ------------------------------------------------- */

pdc_output *pdc_boot_output(pdc_core *pdc)
{
    // The zeroed record has NULL pointers for buffer, file and offset table, which lets
    // pdc_init_output() run its cleanup on an output that has not been used yet.
    pdc_output *out = (pdc_output *) pdc_calloc(pdc, sizeof(pdc_output),
                                                "pdc_boot_output");
    out->pdc = pdc;
    out->compresslevel = 6;
    out->flush = pdc_flush_page;
    out->lastobj = 0;
    return out;
}

// With these defaults no destination is set, so pdc_init_output() produces a document in memory
// unless the caller fills in one of the fields.
void pdc_init_outctl(pdc_outctl *oc)
{
    oc->filename = NULL;
    oc->fp = NULL;
    oc->writeproc = NULL;
    oc->flush = pdc_flush_page;
}

pdc_bool pdc_init_output(void *opaque, pdc_output *out, int compatibility,
                         pdc_outctl *oc)
{
    pdc_core *pdc = out->pdc;

    // One output record can serve several documents in turn; whatever the last one left, including
    // an open file, is released before the fields are set anew.
    pdc_cleanup_output(out, pdc_false);

    out->opaque = opaque;
    out->lastobj = 0;
    out->file_offset = (pdc_off_t *) pdc_malloc(pdc,
        PDC_FILEOFFSET_CHUNK * sizeof(pdc_off_t), "pdc_init_output");
    out->file_offset_capacity = PDC_FILEOFFSET_CHUNK;
    // Object numbers start at 1, and slot 0 is reserved for the head of the free list in the
    // cross-reference table. The other slots start as unused, which is how pdc_write_xref() finds
    // numbers that were allocated but not written.
    out->file_offset[0] = 0;
    for (int i = 1; i < PDC_FILEOFFSET_CHUNK; i++)
        out->file_offset[i] = PDC_OFF_UNUSED;

    out->compresslevel = 6;
    out->flush = oc->flush;
    out->length = 0;
    out->start_pos = 0;
    out->xref_pos = 0;
    // The first ID half takes the digest present at this moment, while pdc_finish_digest() writes
    // the second half. For two equal halves in the trailer the digest must be finished before this
    // call; finishing it later changes the second half alone.
    memcpy(out->id[0], out->id[1], sizeof out->id[0]);

    if (!pdc_init_stream(pdc, out, oc->filename, oc->fp, oc->writeproc))
        return pdc_false;

    // The version is the number times ten, so 17 gives the header line "%PDF-1.7".
    pdc_printf(out, "%%PDF-%s\n", pdc_get_pdfversion(pdc, compatibility));
    static const unsigned char binary_comment[] = {
        0x25, 0xE4, 0xE3, 0xCF, 0xD2, 0x0A};
    // Bytes above 127 in a comment near the start make transfer programs treat the file as binary,
    // as the PDF specification recommends.
    pdc_write(out, binary_comment, sizeof binary_comment);

    out->open = pdc_true;
    return pdc_true;
}

void pdc_close_output(pdc_output *out)
{
    if (!out->open)
        return;
    // Cleared before the final flush, so that a further call after a failure returns at once
    // instead of releasing everything twice.
    out->open = pdc_false;

    /* release the stream and the table even when the final write fails */
    bool thrown = pdc_try(out->pdc, [&] {
        // Replaces a pdc_flush_none setting, under which the flush would return without writing
        // the remaining bytes.
        out->flush = pdc_flush_heavy;
        pdc_flush_stream(out);
    });
    out->compressing = pdc_false;
    pdc_deflate_release(out);
    bool closed = pdc_close_file(out);
    // The stream buffer is deliberately not freed with the table: a document in memory can still
    // be fetched with pdc_get_stream_contents() after closing. pdc_cleanup_output() frees it.
    pdc_free(out->pdc, out->file_offset);
    out->file_offset = NULL;
    out->file_offset_capacity = 0;
    if (thrown) {
        pdc_rethrow(out->pdc);
        return;
    }
    // Data handed to the file successfully may still sit in its own buffer, so a full disk can
    // show up as late as the close.
    if (!closed) {
        /* the bytes still in the file's buffer did not reach the file */
        pdc_enter_failed_state(out);
        pdc_error(out->pdc, 1014, 0, 0, 0, 0);
    }
}

void pdc_cleanup_output(pdc_output *out, pdc_bool keep_buf)
{
    pdc_core *pdc = out->pdc;

    pdc_free(pdc, out->file_offset);
    out->file_offset = NULL;
    out->file_offset_capacity = 0;

    /* an output that was never closed (an aborted document) */
    pdc_deflate_release(out);
    pdc_close_file(out);
    out->open = pdc_false;

    // With keep_buf the contents of a memory document outlive the cleanup; the next
    // pdc_init_output() frees them.
    if (!keep_buf) {
        pdc_free(pdc, out->basepos);
        out->basepos = out->curpos = out->maxpos = NULL;
    }
}

void *pdc_get_opaque(pdc_output *out)
{
    return out->opaque;
}

/* ---- writing --------------------------------------------------------------- */

void pdc_write_out(pdc_output *out, const void *data, size_t size)
{
    // An output without a buffer drops the data silently, unless it lost the buffer through a
    // failed write; then the error is raised again.
    if (out->basepos == NULL || size == 0) {
        pdc_check_output(out);
        return;
    }

    if (!out->compressing) {
        if (!pdc_check_stream(out, size))
            return;
        memcpy(out->curpos, data, size);
        out->curpos += size;
        return;
    }

    // While compressing, the data passes through the deflate code, so curpos does not advance by
    // size and pdc_tell_out() does not count the uncompressed bytes.
    pdc_deflate_write(out, data, size);
}

void pdc_putc(pdc_output *out, char c)
{
    pdc_write(out, &c, 1);
}

void pdc_printf(pdc_output *out, const char *fmt, ...)
{
    char buf[PDC_GEN_BUFSIZE];
    va_list ap;

    va_start(ap, fmt);
    int n = pdc_vsprintf(out->pdc, pdc_true, buf, fmt, ap);
    va_end(ap);
    if (n > 0)
        pdc_write(out, buf, (size_t) n);
}

// Writes the numbers, each followed by a blank, and then the operator. The caller must keep n
// within PDC_PUT_MAXNUM and oplen within PDC_PUT_MAXOP, as the space is sized from these limits
// and not checked in the loop.
void pdc_put_numbers(pdc_output *out, const double *v, int n, const char *op,
                     size_t oplen)
{
    /* a PDF number takes at most 13 characters, its blank one more */
    enum { most = PDC_PUT_MAXNUM * 14 + PDC_PUT_MAXOP };
    char local[most];

    /* while a stream is gathered the text is laid out where it goes */
    char *room = pdc_gathered_room(out, most);
    char *start = room != NULL ? room : local;
    char *e = start;
    for (int i = 0; i < n; i++) {
        e = pdc_ftoa_pdfconf(out->pdc, e, v[i]);
        *e++ = ' ';
    }
    std::memcpy(e, op, oplen);
    e += oplen;

    // Text laid out in the gathered area counts as written once zstaged has moved past it; the
    // local buffer has to be sent through pdc_write() instead.
    if (room != NULL)
        out->zstaged += (size_t) (e - start);
    else
        pdc_write(out, local, (size_t) (e - local));
}

pdc_off_t pdc_tell_out(pdc_output *out)
{
    // The position is the bytes already flushed plus those waiting in the buffer. With 1000
    // flushed and 200 waiting it is 1200, and it stays 1200 after a flush, so recorded object
    // offsets do not depend on when flushes happen.
    return out->base_offset + (pdc_off_t) (out->curpos - out->basepos);
}

void pdc_check_output(pdc_output *out)
{
    if (out->failed)
        pdc_error(out->pdc, 1014, 0, 0, 0, 0);
}

void pdc_flush_stream(pdc_output *out)
{
    pdc_check_output(out);
    if (out->writeproc == NULL || out->flush == pdc_flush_none ||
        out->basepos == NULL)
        return;
    size_t count = (size_t) (out->curpos - out->basepos);
    if (count == 0)
        return;

    // A short write counts as failure and is not retried: part of the data may be out already, and
    // the offsets would no longer match the file.
    if (out->writeproc(out, out->basepos, count) != count) {
        pdc_enter_failed_state(out);
        pdc_error(out->pdc, 1014, 0, 0, 0, 0);
        return;
    }
    // Both lines belong together: the flushed count moves into base_offset as curpos returns to
    // the start, which keeps pdc_tell_out() unchanged.
    out->base_offset += (pdc_off_t) count;
    out->curpos = out->basepos;
}

char *pdc_get_stream_contents(pdc_output *out, pdc_off_t *size)
{
    if (out->failed) {
        pdc_error(out->pdc, 1014, 0, 0, 0, 0);
        if (size != NULL)
            *size = 0;
        return NULL;
    }
    // With a destination set, earlier parts of the document may have left the buffer, so there is
    // no complete text to hand out.
    if (out->writeproc != NULL) {
        pdc_error(out->pdc, 1052, 0, 0, 0, 0);
        if (size != NULL)
            *size = 0;
        return NULL;
    }
    pdc_off_t count = (pdc_off_t) (out->curpos - out->basepos);
    if (size != NULL)
        *size = count;
    // The fetched bytes count as delivered, so a document can be taken in several portions while
    // its offsets run on. The returned pointer refers to the buffer itself, and the next write
    // overwrites it from the start.
    out->base_offset += count;
    out->curpos = out->basepos;
    return (char *) out->basepos;
}

pdc_bool pdc_stream_not_empty(pdc_output *out)
{
    return out->writeproc == NULL && !out->failed &&
           out->curpos != out->basepos;
}

/* ---- compression ---------------------------------------------------------- */

void pdc_set_compresslevel(pdc_output *out, int level)
{
    out->compresslevel = level;
}

int pdc_get_compresslevel(pdc_output *out)
{
    return out->compresslevel;
}

const char *pdc_get_pdfversion(pdc_core *pdc, int compatibility)
{
    return pdc_errprintf(pdc, "%d.%d", compatibility / 10,
                         compatibility % 10);
}

/* ---- objects ------------------------------------------------------------- */

pdc_id pdc_alloc_id(pdc_output *out)
{
    // Hands out the next object number without writing anything, so that other objects can refer
    // to it before pdc_begin_obj() records its position.
    if (out->lastobj >= PDC_MAX_OBJID) {
        pdc_error(out->pdc, 1932, pdc_errprintf(out->pdc, "%ld",
                  PDC_MAX_OBJID), 0, 0, 0);
        return PDC_BAD_ID;
    }
    out->lastobj++;

    // Slots run from 0 to capacity - 1, so a number equal to the capacity needs a larger table.
    // Doubling relies on the nonzero capacity set by pdc_init_output().
    if (out->lastobj >= out->file_offset_capacity) {
        int newcap = out->file_offset_capacity * 2;
        pdc_off_t *tab = (pdc_off_t *) pdc_realloc(out->pdc, out->file_offset,
            (size_t) newcap * sizeof(pdc_off_t), "pdc_alloc_id");
        for (int i = out->file_offset_capacity; i < newcap; i++)
            tab[i] = PDC_OFF_UNUSED;
        out->file_offset = tab;
        out->file_offset_capacity = newcap;
    }
    out->file_offset[out->lastobj] = PDC_OFF_UNUSED;
    return out->lastobj;
}

pdc_id pdc_begin_obj(pdc_output *out, pdc_id obj_id)
{
    // Zero asks for a new number; any other value must come from an earlier pdc_alloc_id(). The
    // number actually used is returned.
    if (obj_id == 0)
        obj_id = pdc_alloc_id(out);
    if (obj_id <= 0 || obj_id > out->lastobj || out->file_offset == NULL) {
        PDC_ASSERT(out->pdc, false);
        return PDC_BAD_ID;
    }
    // The offset must be taken before the header line is written, since the cross-reference entry
    // has to point at the first digit of the object number.
    out->file_offset[obj_id] = pdc_tell_out(out);

    /* "%ld 0 obj\n", without the formatter: this runs for every object */
    char line[32];
    // The line is built backwards from the end of the buffer. For object 12 the suffix goes in
    // first, then '2', then '1', giving 9 bytes. A 64-bit number has at most 20 digits, so with
    // the 7 bytes of suffix 32 is enough.
    char *end = line + sizeof line;
    char *p = end;
    memcpy(p -= 7, " 0 obj\n", 7);
    for (unsigned long v = (unsigned long) obj_id; ; v /= 10) {
        *--p = (char) ('0' + v % 10);
        if (v < 10)
            break;
    }
    pdc_write(out, p, (size_t) (end - p));
    return obj_id;
}

void pdc_mark_free(pdc_output *out, pdc_id obj_id)
{
    // Numbers outside the allocated range are ignored. A freed object gets an 'f' entry in the
    // table, and pdc_write_xref() does not write a null object for it.
    if (obj_id > 0 && obj_id <= out->lastobj)
        out->file_offset[obj_id] = PDC_OFF_FREE;
}

void pdc_begin_pdfstream(pdc_output *out)
{
    pdc_puts(out, "stream\n");
    // Taken after the keyword line, so that the length covers the stream data alone.
    out->start_pos = pdc_tell_out(out);
    if (out->compresslevel)
        pdc_begin_compress(out);
}

void pdc_end_pdfstream(pdc_output *out)
{
    // Compression has to end before the position is read, or its last output would be missing from
    // the length. The level must be the same as at pdc_begin_pdfstream(), because both functions
    // decide by it.
    if (out->compresslevel)
        pdc_end_compress(out);
    out->length = pdc_tell_out(out) - out->start_pos;
    // The line feed before the keyword is written after the length was computed and is not part of
    // it.
    pdc_puts(out, "\nendstream\n");
}

void pdc_put_pdfstreamlength(pdc_output *out, pdc_id length_id)
{
    /* begun like any other object, so the table gets its offset */
    pdc_begin_obj(out, length_id);
    // out->length holds the size of the stream ended last, so this object must be written before
    // another stream is ended.
    pdc_printf(out, "%lld\n", (long long) out->length);
    pdc_puts(out, "endobj\n");
}

pdc_off_t pdc_get_pdfstreamlength(pdc_output *out)
{
    return out->length;
}

/* ---- names and strings ----------------------------------------------------- */

static const char pdc_hexdigits[] = "0123456789ABCDEF";

// Writes a slash and the name, with bytes outside 0x21 to 0x7E and the delimiters as # and two hex
// digits: "A B" becomes /A#20B. The # itself is escaped too, so a literal one cannot be read as an
// escape. A length of 0 means the text ends at its zero byte.
void pdc_put_pdfname(pdc_output *out, const char *text, size_t len)
{
    static const char delims[] = "()<>[]{}/%#";
    char buf[256];
    size_t n = 0;

    if (text == NULL) {
        text = "";
        len = 0;
    }
    if (len == 0)
        len = strlen(text);
    if (memchr(text, 0, len) != NULL) {
        /* a name cannot hold a zero byte */
        pdc_error(out->pdc, 1924, "pdc_put_pdfname", 0, 0, 0);
        return;
    }

    buf[n++] = '/';
    for (size_t i = 0; i < len; i++) {
        unsigned char c = (unsigned char) text[i];
        // One byte can take three characters, so the buffer is emptied while fewer than three are
        // left. Names of any length can pass through it this way.
        if (n + 3 > sizeof buf) {
            pdc_write(out, buf, n);
            n = 0;
        }
        if (c < 0x21 || c > 0x7E || strchr(delims, c) != NULL) {
            buf[n++] = '#';
            buf[n++] = pdc_hexdigits[c >> 4];
            buf[n++] = pdc_hexdigits[c & 0x0F];
        } else {
            buf[n++] = (char) c;
        }
    }
    pdc_write(out, buf, n);
}

/* the bytes of a PDF string, escaped, at d (room for 2 n); returns the
 * end */
static char *escape_string_bytes(char *d, const unsigned char *u, size_t n)
{
    size_t start = 0;
    for (;;) {
        // The search returns the length of the run needing no escape, which is copied in one go.
        // For a(b the first run is "a", then the backslash and the parenthesis follow, and the
        // next run starts at "b".
        size_t i = start + pdc_find_string_escape(u + start, n - start);
        std::memcpy(d, u + start, i - start);
        d += i - start;
        if (i == n)
            return d;
        *d++ = '\\';
        *d++ = u[i] == '\n' ? 'n' : u[i] == '\r' ? 'r' : (char) u[i];
        start = i + 1;
    }
}

void pdc_put_pdfstring(pdc_output *out, const char *text, int len)
{
    if (text == NULL) {
        text = "";
        len = 0;
    }
    // A length of 0 or less means zero-terminated text. Strings with embedded zero bytes, such as
    // UTF-16, must come with their length.
    size_t slen = len > 0 ? (size_t) len : strlen(text);

    // The limit applies to the unescaped bytes and to documents up to PDF 1.5.
    if (out->pdc->compatibility <= 15 && slen > PDC_MAX_STRING_15) {
        pdc_error(out->pdc, 1934, "65535", 0, 0, 0);
        return;
    }
    const unsigned char *u = (const unsigned char *) text;

    /* a string that fits the gathered stream however many bytes it
     * escapes is laid out there */
    if (char *d0 = pdc_gathered_room(out, 2 * slen + 2)) {
        char *d = d0;
        *d++ = '(';
        d = escape_string_bytes(d, u, slen);
        *d++ = ')';
        out->zstaged += (size_t) (d - d0);
        return;
    }

    /* else it goes out in pieces of a small buffer, so that a short
     * string reaches the stream in one write */
    enum { piece = 255 };
    // Holds a piece with every byte escaped and both parentheses, 512 bytes. A string of 300 bytes
    // goes out as pieces of 255 and 45.
    char buf[2 * piece + 2];
    char *d = buf;
    *d++ = '(';
    size_t at = 0;
    // The body runs at least once, so an empty string still yields "()".
    do {
        size_t k = slen - at < (size_t) piece ? slen - at : (size_t) piece;
        d = escape_string_bytes(d, u + at, k);
        at += k;
        if (at == slen)
            *d++ = ')';
        pdc_write(out, buf, (size_t) (d - buf));
        d = buf;
    } while (at < slen);
}

static bool pdc_is_path_separator(unsigned c)
{
    return c == '\\' || c == '/' || c == ':';
}

// Converts a platform path to the PDF form: each run of backslashes, slashes and colons becomes
// one slash, and a colon anywhere puts a slash in front. C:\dir\a.pdf becomes /C/dir/a.pdf, where
// the colon and the backslash after it merge into one slash.
void pdc_put_pdffilename(pdc_output *out, const char *text, int len)
{
    pdc_core *pdc = out->pdc;

    if (text == NULL) {
        text = "";
        len = 0;
    }
    size_t slen = len > 0 ? (size_t) len : strlen(text);
    const unsigned char *src = (const unsigned char *) text;

    // The result can exceed the input by one leading slash, two bytes in UTF-16. The rest stays
    // zero and ends the text, which matters for an empty name, where pdc_put_pdfstring() gets
    // length 0 and measures the text itself.
    unsigned char *ttext = (unsigned char *) pdc_calloc(pdc, slen + 4,
                                                        "pdc_put_pdffilename");
    size_t j = 0;

    if (slen >= 2 && src[0] == 0xFE && src[1] == 0xFF) {
        /* UTF-16BE: separators are whole units 00 xx at even offsets */
        ttext[j++] = 0xFE;
        ttext[j++] = 0xFF;
        // Rounded down to whole units; an odd last byte is copied unchanged after the loop.
        size_t units_end = 2 + ((slen - 2) & ~(size_t) 1);

        bool colon = false;
        for (size_t i = 2; i < units_end; i += 2)
            if (src[i] == 0 && src[i + 1] == ':') {
                colon = true;
                break;
            }
        if (colon) {
            ttext[j++] = 0;
            ttext[j++] = '/';
        }

        bool last_slash = false;
        for (size_t i = 2; i < units_end; i += 2) {
            // Both bytes of the unit are tested, so a character such as U+015C, whose low byte
            // equals a backslash, is left alone.
            if (src[i] == 0 && pdc_is_path_separator(src[i + 1])) {
                if (last_slash)
                    continue;
                ttext[j++] = 0;
                ttext[j++] = '/';
                last_slash = true;
            } else {
                ttext[j++] = src[i];
                ttext[j++] = src[i + 1];
                last_slash = false;
            }
        }
        if (units_end < slen)
            ttext[j++] = src[units_end];
    } else {
        if (memchr(src, ':', slen) != NULL)
            ttext[j++] = '/';

        bool last_slash = false;
        for (size_t i = 0; i < slen; i++) {
            if (pdc_is_path_separator(src[i])) {
                if (last_slash)
                    continue;
                ttext[j++] = '/';
                last_slash = true;
            } else {
                ttext[j++] = src[i];
                last_slash = false;
            }
        }
    }

    // Writing can raise an error, for instance for a string that is too long. It is caught so that
    // ttext is freed before the error goes on.
    bool thrown = pdc_try(pdc, [&] {
        pdc_put_pdfstring(out, (const char *) ttext, (int) j);
    });
    pdc_free(pdc, ttext);
    if (thrown)
        pdc_rethrow(pdc);
}

/* ---- cross-reference table and trailer ------------------------------------- */

/* one 20-byte entry: ten digits, space, five digits, space, kind, space, LF */
static void pdc_put_xref_entry(pdc_output *out, unsigned long long value,
                               const char *gen, char kind)
{
    char line[20];
    // The digits are filled from the right with leading zeros. Entries must all be exactly 20
    // bytes, because readers find the entry of an object by multiplying its number.
    for (int i = 9; i >= 0; i--) {
        line[i] = (char) ('0' + value % 10);
        value /= 10;
    }
    line[10] = ' ';
    memcpy(line + 11, gen, 5);
    line[16] = ' ';
    line[17] = kind;
    line[18] = ' ';
    line[19] = '\n';
    pdc_write(out, line, sizeof line);
}

void pdc_write_xref(pdc_output *out)
{
    pdc_core *pdc = out->pdc;

    if (out->file_offset == NULL)
        return;

    // Must come before xref_pos is taken, because the null objects written here belong to the
    // body. Each then has a real offset, so every number in the table is either in use or free.
    for (pdc_id i = 1; i <= out->lastobj; i++) {
        if (out->file_offset[i] == PDC_OFF_UNUSED) {
            pdc_warning(pdc, 1904, pdc_errprintf(pdc, "%ld", i), 0, 0, 0);
            pdc_begin_obj(out, i);
            pdc_printf(out, "null %% unused object\n");
            pdc_puts(out, "endobj\n");
        }
    }

    out->xref_pos = pdc_tell_out(out);
    pdc_puts(out, "xref\n");
    // The count includes entry 0: with 5 objects the line reads "0 6".
    pdc_printf(out, "0 %ld\n", out->lastobj + 1);

    out->file_offset[0] = PDC_OFF_FREE;
    pdc_id free_head = 0;
    // The free entries form a list from the highest number down. If objects 3 and 7 are free,
    // entry 0 points to 7, entry 7 to 3, and entry 3 back to 0.
    for (pdc_id i = out->lastobj; i > 0; i--)
        if (out->file_offset[i] == PDC_OFF_FREE) {
            free_head = i;
            break;
        }
    pdc_put_xref_entry(out, (unsigned long long) free_head, "65535", 'f');

    pdc_id prev_free = 0;
    for (pdc_id i = 1; i <= out->lastobj; i++) {
        // Flushes after about 60000 bytes of entries, which keeps the buffer from growing with the
        // size of the table.
        if (i % 3000 == 0)
            pdc_flush_stream(out);
        pdc_off_t off = out->file_offset[i];
        if (off == PDC_OFF_FREE) {
            pdc_put_xref_entry(out, (unsigned long long) prev_free, "00001",
                               'f');
            // Remembered for the next free entry, which links back to this one.
            prev_free = i;
        } else {
            pdc_put_xref_entry(out, (unsigned long long) off, "00000", 'n');
        }
    }
}

static void pdc_put_hexid(pdc_output *out, const unsigned char *id)
{
    char hex[32];
    for (int i = 0; i < 16; i++) {
        hex[2 * i] = pdc_hexdigits[id[i] >> 4];
        hex[2 * i + 1] = pdc_hexdigits[id[i] & 0x0F];
    }
    // The digits carry no terminating zero, so they are written by size.
    pdc_write(out, hex, sizeof hex);
}

void pdc_write_trailer(pdc_output *out, pdc_id info_id, pdc_id root_id,
                       int root_gen, long xref_size, pdc_off_t xref_prev,
                       pdc_off_t xref_pos)
{
    // The value -1 stands for "not given": the size and the table position then come from this
    // output, so pdc_write_xref() must have run before, and the /Prev and /Info entries are left
    // out.
    if (xref_size == -1)
        xref_size = out->lastobj + 1;
    if (xref_pos == -1)
        xref_pos = out->xref_pos;

    pdc_puts(out, "trailer\n");
    pdc_puts(out, "<<");
    pdc_printf(out, "/Size %ld\n", xref_size);
    if (xref_prev != -1)
        pdc_printf(out, "/Prev %lld\n", (long long) xref_prev);
    pdc_printf(out, "/Root %ld %d R\n", root_id, root_gen);
    if (info_id != -1)
        pdc_printf(out, "/Info %ld 0 R\n", info_id);
    pdc_puts(out, "/ID[<");
    pdc_put_hexid(out, out->id[0]);
    pdc_puts(out, "><");
    pdc_put_hexid(out, out->id[1]);
    pdc_puts(out, ">]\n");
    pdc_puts(out, ">>\n");
    pdc_puts(out, "startxref\n");
    pdc_printf(out, "%lld\n", (long long) xref_pos);
    // Written without formatting, so both percent signs reach the file.
    pdc_puts(out, "%%EOF\n");
}

/* ---- the document digest --------------------------------------------------- */

void pdc_init_digest(pdc_output *out)
{
    // Starts the digest; pdc_update_digest() may then be called repeatedly, and
    // pdc_finish_digest() ends it. A further digest needs a new start.
    pdc_MD5_Init(&out->md5);
}

void pdc_update_digest(pdc_output *out, unsigned char *input, unsigned len)
{
    pdc_MD5_Update(&out->md5, input, len);
}

void pdc_finish_digest(pdc_output *out, pdc_bool settime)
{
    // Mixing in the time gives documents with equal input different IDs. Without it the ID depends
    // on the input alone and can be reproduced.
    if (settime) {
        time_t now = time(NULL);
        pdc_MD5_Update(&out->md5, (const unsigned char *) &now, sizeof now);
    }
    pdc_MD5_Final(out->id[1], &out->md5);
}

unsigned char *pdc_get_digest(pdc_output *out)
{
    return out->id[1];
}
