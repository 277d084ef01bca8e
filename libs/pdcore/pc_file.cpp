/* Files: large-file wrappers, open-error messages, pdc_file (a disk file or
 * a block of memory), path names, text files and temporary file names. */
#include "pc_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <sys/types.h>
#include <unistd.h>

#include "pc_logging.h"
#include "pc_md5.h"
#include "pc_unicode.h"
#include "pc_util.h"

namespace {

/* largest piece of one C library read or write call */
constexpr size_t IO_CHUNK = 1048576;

/* growth of the line list of a text file */
constexpr int LINELIST_INCR = 256;

/* conversion flags of a file name given through the interface */
constexpr int FILENAME_CONV = 0x2000;

/* a physical line of a text file (at most 1023 bytes a piece) */
constexpr int TEXTLINE_SIZE = 1024;

/* errno of a failed open and its message numbers for reading and writing */
struct fopen_errmap {
    int sys_errno;
    int read_errnum;
    int write_errnum;
};

// The rows are searched by errno. The read number serves an open that started with 1010, the write
// number serves the others; where both are equal, as 1036 for ENOSPC, the direction makes no
// difference. An errno without a row keeps the caller's general number.
const fopen_errmap fopen_errors[] = {
    {ENOENT, 1016, 1018},
    {EACCES, 1020, 1022},
    {EEXIST, 1032, 1032},
    {EISDIR, 1028, 1030},
    {ENFILE, 1024, 1026},
    {EMFILE, 1024, 1026},
    {ENOSPC, 1036, 1036},
    {EDQUOT, 1064, 1066},
    {ENAMETOOLONG, 1034, 1034},
};

// The comparisons stop at the first mismatch, so a string shorter than three bytes is not read
// past its terminating zero. NULL counts as having no mark.
bool has_bom(const char *s)
{
    return s != NULL && (unsigned char) s[0] == 0xEF &&
           (unsigned char) s[1] == 0xBB && (unsigned char) s[2] == 0xBF;
}

const char *skip_bom(const char *s)
{
    return has_bom(s) ? s + 3 : s;
}

/* Length of the full name of dirname and basename including a leading
 * byte order mark; raises 1068 when it reaches PDC_FILENAMELEN. */
size_t fullname_length(pdc_core *pdc, const char *dirname,
                       const char *basename, bool *ok)
{
    // A mark on either part gives one mark at the front of the full name, so both parts are
    // measured without theirs and 3 bytes are added once. The sum mirrors fullname_build and must
    // change together with it: "dir" and "a.txt" give 5 + 3 + 1 = 9, the length of "dir/a.txt".
    bool bom = has_bom(dirname) || has_bom(basename);
    const char *d = dirname != NULL ? skip_bom(dirname) : "";
    const char *b = basename != NULL ? skip_bom(basename) : "";
    size_t len = (bom ? 3 : 0) + std::strlen(b);
    if (*d)
        len += std::strlen(d) + 1;

    *ok = true;
    // The length leaves out the terminating zero, so the longest accepted name has PDC_FILENAMELEN
    // - 1 bytes and still fits a buffer of PDC_FILENAMELEN.
    if (len >= PDC_FILENAMELEN) {
        // The precisions in the formats cap the quoted name, at 1200 + 1 + 800 = 2001 bytes when
        // there is a directory.
        const char *name;
        if (dirname != NULL && *dirname)
            name = pdc_errprintf(pdc, "%.1200s%s%.800s", dirname, "/",
                                 basename != NULL ? basename : "");
        else
            name = pdc_errprintf(pdc, "%.2000s",
                                 basename != NULL ? basename : "");
        *ok = false;
        pdc_error(pdc, 1068, name, NULL, NULL, NULL);
    }
    return len;
}

// Nothing is checked against the size of out: the caller must have room for the length counted by
// fullname_length plus a zero byte. An empty or missing dirname adds no slash, so "a.txt" does not
// turn into "/a.txt".
void fullname_build(const char *dirname, const char *basename, char *out)
{
    bool bom = has_bom(dirname) || has_bom(basename);
    const char *d = dirname != NULL ? skip_bom(dirname) : "";
    const char *b = basename != NULL ? skip_bom(basename) : "";
    char *p = out;

    if (bom) {
        std::memcpy(p, "\xEF\xBB\xBF", 3);
        p += 3;
    }
    if (*d) {
        size_t n = std::strlen(d);
        std::memcpy(p, d, n);
        p += n;
        *p++ = '/';
    }
    size_t n = std::strlen(b);
    std::memcpy(p, b, n);
    p[n] = 0;
}

// Takes back the byte read last, and only one: the C library guarantees a single pushed-back byte.
// In memory the byte is still in place, so stepping pos back is enough and c is not needed.
void unget_byte(pdc_file *sfp, int c)
{
    if (sfp->fp != NULL)
        std::ungetc(c, sfp->fp);
    else if (sfp->pos > sfp->data)
        sfp->pos--;
}

/* the growing block of logical lines of a text file */
struct textblock {
    pdc_core *pdc;
    char *block = NULL;
    size_t capacity = 0;
    size_t used = 0;        /* bytes of complete lines and the current one */
    // These point into block and are no allocations of their own. The first line starts at offset
    // 0, so lines[0] equals block, and whoever gets the list can reach the text block through it.
    char **lines = NULL;
    int nlines = 0;
    int maxlines = 0;

    // Frees what is still held, for instance when a file had nothing but comments. The successful
    // path of pdc_read_textfile sets both pointers to NULL first, which hands the memory to its
    // caller.
    ~textblock()
    {
        if (block != NULL)
            pdc_free(pdc, block);
        if (lines != NULL)
            pdc_free(pdc, lines);
    }

    // Doubles the capacity, or takes the exact need when that is larger: with capacity 10, used 9
    // and extra 30, doubling gives 20, so 39 is allocated. The block may move, so the line
    // pointers are carried over at their old offsets, and a pointer taken from block before the
    // call must not be used after it.
    void reserve(size_t extra)
    {
        if (used + extra <= capacity)
            return;
        size_t ncap = capacity * 2;
        if (ncap < used + extra)
            ncap = used + extra;
        char *nb = (char *) pdc_realloc(pdc, block, ncap,
                                        "pdc_read_textfile");
        for (int i = 0; i < nlines; i++)
            lines[i] = nb + (lines[i] - block);
        block = nb;
        capacity = ncap;
    }

    // A new line starts as a single zero byte that is already counted in used. The address block +
    // used is taken after reserve, because reserve may move the block.
    void begin_line()
    {
        if (nlines == maxlines) {
            maxlines += LINELIST_INCR;
            lines = (char **) pdc_realloc(pdc, lines,
                                          (size_t) maxlines * sizeof(char *),
                                          "pdc_read_textfile");
        }
        reserve(1);
        lines[nlines++] = block + used;
        block[used++] = 0;
    }

    /* zero bytes after the last line: no measurement of a line, UTF-16
     * test included, leaves the block */
    void pad()
    {
        // used is not advanced, so the padding belongs to no line and a later append would
        // overwrite it. That is why this runs after the last line.
        reserve(PDC_TEXT_PAD);
        std::memset(block + used, 0, PDC_TEXT_PAD);
    }

    /* appends text to the current line, which stays zero-terminated */
    void append(const char *text, size_t len)
    {
        // The text starts on the old terminating zero, so only len further bytes are needed. After
        // begin_line at offset 0 used is 1; appending "abc" fills bytes 0 to 2, sets used to 4 and
        // puts the new zero into byte 3.
        reserve(len);
        std::memcpy(block + used - 1, text, len);
        used += len;
        block[used - 1] = 0;
    }
};

// Logs the line begun last. It has to be called when that line is complete, so the reader calls it
// just before begin_line opens the next one and once more after the loop.
void logg_textline(pdc_core *pdc, const textblock &tb)
{
    if (tb.nlines > 0)
        pdc_logg_cond(pdc, 2, trc_filesearch, "\t\tLine %d; \"%s\"\n",
                      tb.nlines, tb.lines[tb.nlines - 1]);
}

} // namespace

/* ---- large-file wrappers ---------------------------------------------- */

int pdc__fseek(FILE *fp, pdc_off_t offset, int whence)
{
    // fseeko and ftello work with off_t, which can cover files beyond the range of the long used
    // by fseek and ftell.
    return fseeko(fp, (off_t) offset, whence) == 0 ? 0 : -1;
}

pdc_off_t pdc__ftell(FILE *fp)
{
    return (pdc_off_t) ftello(fp);
}

// Returns the number of bytes, not of items as fread does, which is why pdc_fread divides the
// result by size. The division in the first test turns away a product that would not fit into
// size_t.
size_t pdc__fread(void *ptr, size_t size, size_t nmemb, FILE *fp)
{
    if (size == 0 || nmemb == 0 || nmemb > SIZE_MAX / size)
        return 0;
    size_t total = size * nmemb;
    size_t done = 0;
    char *p = (char *) ptr;

    while (done < total) {
        // A request of 2500000 bytes goes out as 1048576, 1048576 and 402848. A piece that comes
        // back short means end of file or an error and ends the loop.
        size_t want = total - done < IO_CHUNK ? total - done : IO_CHUNK;
        size_t got = std::fread(p + done, 1, want, fp);
        done += got;
        if (got < want)
            break;
    }
    return done;
}

// Counts bytes like pdc__fread, so a caller detects a failure by comparing with size * nmemb. A
// full count does not prove the data reached the disk, since part of it may still be in the
// stream's buffer.
size_t pdc__fwrite(const void *ptr, size_t size, size_t nmemb, FILE *fp)
{
    if (size == 0 || nmemb == 0 || nmemb > SIZE_MAX / size)
        return 0;
    size_t total = size * nmemb;
    size_t done = 0;
    const char *p = (const char *) ptr;

    while (done < total) {
        size_t want = total - done < IO_CHUNK ? total - done : IO_CHUNK;
        size_t put = std::fwrite(p + done, 1, want, fp);
        done += put;
        if (put < want)
            break;
    }
    return done;
}

size_t pdc_fwrite_ascii(pdc_core *pdc, const char *str, size_t len, FILE *fp)
{
    (void) pdc;
    return pdc__fwrite(str, 1, len, fp);
}

/* ---- open errors and logging ------------------------------------------ */

int pdc_get_fopen_errnum(pdc_core *pdc, int errnum)
{
    int e = errno;
    // 1010 stands for an open for reading and any other number counts as writing: EACCES turns
    // 1010 into 1020 but 1012 into 1022.
    bool reading = errnum == 1010;

    // With errno 0 there is no system reason to look up, so 1940 is raised instead.
    if (e == 0) {
        pdc_error(pdc, 1940, NULL, NULL, NULL, NULL);
        return errnum;
    }
    for (const fopen_errmap &m : fopen_errors) {
        if (m.sys_errno == e)
            return reading ? m.read_errnum : m.write_errnum;
    }
    return errnum;
}

void pdc_set_fopen_errmsg(pdc_core *pdc, int errnum, const char *qualifier,
                          const char *filename)
{
    // errno is saved first, because the calls below may change it, and is restored at the end for
    // the caller.
    int e = errno;
    int num = pdc_get_fopen_errnum(pdc, errnum);
    const char *text = NULL;

    // Getting 1010 or 1012 back means the table has no row for this errno. The system's own text
    // is then added, with 1009 or 1015; if there is none, 1011 or 1013 is used.
    if (num == 1010 || num == 1012) {
        text = std::strerror(e);
        if (text != NULL && *text)
            num = num == 1010 ? 1009 : 1015;
        else
            num = num == 1010 ? 1011 : 1013;
    }
    const char *code = pdc_errprintf(pdc, "%d", e);
    pdc_set_errmsg(pdc, num, qualifier != NULL ? qualifier : "",
                   filename, code, text);
    errno = e;
}

void pdc_set_fwrite_errmsg(pdc_core *pdc, const char *filename)
{
    int e = errno;
    const char *text = std::strerror(e);
    const char *code = pdc_errprintf(pdc, "%d", e);

    if (text != NULL && *text)
        pdc_set_errmsg(pdc, 1057, filename, code, text, NULL);
    else
        pdc_set_errmsg(pdc, 1055, filename, code, NULL, NULL);
    errno = e;
}

pdc_bool pdc_check_fopen_errmsg(pdc_core *pdc, pdc_bool requested)
{
    // 1016 is the number for reading a file that does not exist (ENOENT). Only that case, and only
    // for a file that was not requested, gives -1. The test reads the current error number, so it
    // must come before another call replaces it.
    return (!requested && pdc_get_errnum(pdc) == 1016) ? -1 : 0;
}

// Logging leaves errno as fopen set it, so a caller that gets NULL can still derive the message
// from it.
FILE *pdc_fopen_logg(pdc_core *pdc, const char *filename, const char *mode)
{
    FILE *fp = std::fopen(skip_bom(filename), mode);
    pdc_logg_openclose(pdc, fp, pdc_true);
    return fp;
}

namespace {

/* the log line of an open (with the descriptor, -1: none) or a close */
void logg_openclose(pdc_core *pdc, uintptr_t addr, int fd, pdc_bool opened)
{
    // Writing the log may itself change errno, which pdc_set_fopen_errmsg still needs after a
    // failed open.
    int e = errno;

    if (pdc_logg_is_enabled(pdc, 3, trc_filesearch)) {
        pdc_logg(pdc, "\t%p", (void *) addr);
        pdc_logg(pdc, opened ? " opened" : " closed");
        if (opened && fd >= 0)
            pdc_logg(pdc, ", fileno=%d", fd);
        pdc_logg(pdc, ", errno=%d\n", e);
    }
    errno = e;
}

} // namespace

int pdc_fclose_logg(pdc_core *pdc, FILE *fp)
{
    /* logged before the close: the stream is gone afterwards */
    logg_openclose(pdc, (uintptr_t) fp, -1, pdc_false);
    return std::fclose(fp);
}

void pdc_logg_openclose(pdc_core *pdc, FILE *fp, pdc_bool opened)
{
    // fileno needs a valid stream, so a failed open passes -1 and its log line shows no
    // descriptor.
    logg_openclose(pdc, (uintptr_t) fp,
                   opened && fp != NULL ? fileno(fp) : -1, opened);
}

/* ---- pdc_file ---------------------------------------------------------- */

pdc_file *pdc_fopen(pdc_core *pdc, const char *filename,
                    const char *qualifier, const pdc_byte *data, size_t size,
                    int flags)
{
    // Clears the message of an earlier call, so that the error number found after a NULL result
    // belongs to this open.
    pdc_set_errmsg(pdc, 0, NULL, NULL, NULL, NULL);

    pdc_file *sfp = (pdc_file *) pdc_calloc(pdc, sizeof(pdc_file),
                                            "pdc_fopen");
    sfp->pdc = pdc;
    // pdc_try is true when its block failed. The record has no name yet at that point, so it is
    // freed directly before the failure is passed on.
    if (pdc_try(pdc, [&] {
            sfp->filename = pdc_strdup(pdc, filename != NULL ? filename : "");
        })) {
        pdc_free(pdc, sfp);
        pdc_rethrow(pdc);
        return NULL;
    }
    // wrmode also decides ownership: release_file frees the data of a memory file only when it is
    // set.
    sfp->wrmode = (flags & (PDC_FILE_WRITEMODE | PDC_FILE_APPENDMODE)) != 0;

    // Data or a size makes this a memory file: nothing is opened on disk and filename serves only
    // as a label.
    if (data != NULL || size > 0) {
        if (sfp->wrmode) {
            pdc_byte *block = NULL;
            if (pdc_try(pdc, [&] {
                    block = (pdc_byte *) pdc_calloc(pdc, size ? size : 1,
                                                    "pdc_fopen");
                })) {
                // data is still NULL here, so pdc_fclose has only the name and the record to free.
                pdc_fclose(sfp);
                pdc_rethrow(pdc);
                return NULL;
            }
            sfp->data = block;
            if (data != NULL) {
                // The content is copied and the position put behind it, so writing appends. Five
                // given bytes make pos, end and limit all block + 5, and the first pdc_fwrite has
                // to grow the block. Without data, size merely reserves room and the file starts
                // out empty.
                std::memcpy(block, data, size);
                sfp->pos = sfp->end = block + size;
            } else {
                sfp->pos = sfp->end = block;
            }
            sfp->limit = block + size;
        } else {
            // A file read from memory borrows the caller's block: it is neither copied nor freed,
            // so it must outlive the pdc_file. The cast only satisfies the type of the field, as
            // writing is refused without wrmode.
            sfp->data = (pdc_byte *) data;
            sfp->pos = sfp->data;
            sfp->end = sfp->data + size;
        }
        return sfp;
    }

    const char *mode;
    // Append wins if both write flags are set. Writing is binary in either case, so
    // PDC_FILE_BINARY matters only for reading.
    if (flags & PDC_FILE_APPENDMODE)
        mode = "ab";
    else if (flags & PDC_FILE_WRITEMODE)
        mode = "wb";
    else if (flags & PDC_FILE_BINARY)
        mode = "rb";
    else
        mode = "r";

    sfp->fp = pdc_fopen_logg(pdc, sfp->filename, mode);
    if (sfp->fp == NULL) {
        // errno is carried across the close, because the message below is chosen by the reason the
        // open failed.
        int e = errno;
        pdc_fclose(sfp);
        errno = e;
        pdc_set_fopen_errmsg(pdc,
                             (flags & (PDC_FILE_WRITEMODE |
                                       PDC_FILE_APPENDMODE)) ? 1012 : 1010,
                             qualifier, filename);
        return NULL;
    }
    return sfp;
}

namespace {

/* releases the stream or the owned memory of a file, keeps the record */
void release_file(pdc_file *sfp)
{
    // Clearing the pointers and wrmode makes a second call do nothing. The record that remains
    // behaves like an empty memory file, since pos and end are both NULL and reads stop at once.
    if (sfp->fp != NULL) {
        pdc_fclose_logg(sfp->pdc, sfp->fp);
        sfp->fp = NULL;
    } else if (sfp->wrmode && sfp->data != NULL) {
        pdc_free(sfp->pdc, sfp->data);
    }
    sfp->data = sfp->pos = sfp->end = sfp->limit = NULL;
    sfp->wrmode = pdc_false;
}

/* destructor of a record that a failed reader handed to temporary memory */
void closed_file_destructor(void *opaque, void *mem)
{
    pdc_core *pdc = (pdc_core *) opaque;
    pdc_file *sfp = (pdc_file *) mem;
    // Only the name is freed here; the record is the temporary block itself and is left to the
    // temporary memory.
    if (sfp->filename != NULL)
        pdc_free(pdc, sfp->filename);
    sfp->filename = NULL;
}

/* closes a file whose reader failed: its stream and buffers go at once,
 * the record with the end of the interface call or an earlier pdc_fclose */
void close_failed_file(pdc_file *sfp)
{
    pdc_core *pdc = sfp->pdc;
    release_file(sfp);
    // The record has already been handed over and must not be registered a second time.
    if (sfp->closed)
        return;
    // If the registration itself fails, closed stays unset, and a later pdc_fclose frees the
    // record in the ordinary way.
    if (!pdc_try(pdc, [&] {
            pdc_insert_mem_tmp(pdc, sfp, pdc, closed_file_destructor);
        }))
        sfp->closed = pdc_true;
}

} // namespace

void pdc_fclose(pdc_file *sfp)
{
    if (sfp == NULL)
        return;
    pdc_core *pdc = sfp->pdc;

    // A caller may still close a file whose reader failed. The record then belongs to the
    // temporary memory, so it has to be released there and not with pdc_free.
    if (sfp->closed) {
        pdc_free_tmp(pdc, sfp);
        return;
    }

    release_file(sfp);
    if (sfp->filename != NULL)
        pdc_free(pdc, sfp->filename);
    pdc_free(pdc, sfp);
}

size_t pdc_fread(void *ptr, size_t size, size_t nmemb, pdc_file *sfp)
{
    if (size == 0 || nmemb == 0)
        return 0;
    if (sfp->fp != NULL)
        return pdc__fread(ptr, size, nmemb, sfp->fp) / size;

    if (sfp->pos >= sfp->end)
        return 0;
    size_t remaining = (size_t) (sfp->end - sfp->pos);
    // Dividing the remaining bytes avoids a product that could overflow, and only whole items are
    // delivered: with 10 bytes left, size 4 and nmemb 5, two items are copied, pos moves by 8 and
    // 2 bytes stay unread.
    if (nmemb > remaining / size)
        nmemb = remaining / size;
    size_t nbytes = nmemb * size;
    if (nbytes)
        std::memcpy(ptr, sfp->pos, nbytes);
    sfp->pos += nbytes;
    return nmemb;
}

int pdc_fgetc(pdc_file *sfp)
{
    if (sfp->fp != NULL) {
        int c = std::fgetc(sfp->fp);
        return c == EOF ? -1 : c;
    }
    if (sfp->pos >= sfp->end)
        return -1;
    // This relies on pdc_byte being unsigned: a byte 0xFF has to come back as 255 and not as the
    // end mark -1.
    return *sfp->pos++;
}

char *pdc_fgetline(char *s, int size, pdc_file *sfp)
{
    if (size < 1)
        return NULL;
    int c = pdc_fgetc(sfp);
    // NULL is returned only when no byte is left. A blank line gives an empty string, and a last
    // line without a line end is still delivered, so callers can loop until NULL.
    if (c == -1)
        return NULL;

    int i = 0;
    for (;;) {
        // The line end is tested before the length, so a line of exactly size - 1 bytes is not
        // followed by an extra empty piece.
        if (c == '\n')
            break;
        if (c == '\r') {
            // CR LF and a lone CR both end a line. A byte after CR that is not LF belongs to the
            // next line and is put back.
            int c2 = pdc_fgetc(sfp);
            if (c2 != '\n' && c2 != -1)
                unget_byte(sfp, c2);
            break;
        }
        // The buffer is full with one byte kept for the zero. The byte in hand goes back and
        // starts the next piece: with size 1024, a line of 1500 bytes is returned as 1023 and 477.
        if (i >= size - 1) {
            unget_byte(sfp, c);
            break;
        }
        s[i++] = (char) c;
        c = pdc_fgetc(sfp);
        if (c == -1)
            break;
    }
    s[i] = 0;
    return s;
}

int pdc_feof(pdc_file *sfp)
{
    // The two kinds differ: a stream reports its end only after a read has run into it, a memory
    // file as soon as its last byte is consumed.
    if (sfp->fp != NULL)
        return std::feof(sfp->fp);
    return sfp->pos >= sfp->end;
}

pdc_off_t pdc_ftell(pdc_file *sfp)
{
    if (sfp->fp != NULL)
        return pdc__ftell(sfp->fp);
    return (pdc_off_t) (sfp->pos - sfp->data);
}

int pdc_fseek(pdc_file *sfp, pdc_off_t offset, int whence)
{
    if (sfp->fp != NULL)
        return pdc__fseek(sfp->fp, offset, whence);

    pdc_off_t cur = (pdc_off_t) (sfp->pos - sfp->data);
    pdc_off_t len = (pdc_off_t) (sfp->end - sfp->data);
    pdc_off_t target;

    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        // Tested before the addition, as a signed overflow would be undefined.
        if ((offset > 0 && cur > INT64_MAX - offset))
            return -1;
        target = cur + offset;
        break;
    case SEEK_END:
        target = len;
        break;
    default:
        target = cur;
        break;
    }

    if (target < 0)
        return -1;
    if (target > len) {
        // A memory file opened for reading cannot grow, so a position behind its end is refused.
        // One opened for writing is extended at once, even if nothing is written there afterwards.
        if (!sfp->wrmode)
            return -1;
        if ((uint64_t) target > (uint64_t) (SIZE_MAX / 2))
            return -1;
        pdc_off_t cap = (pdc_off_t) (sfp->limit - sfp->data);
        if (target > cap) {
            pdc_byte *nb = (pdc_byte *) pdc_realloc(sfp->pdc, sfp->data,
                                                    (size_t) target,
                                                    "pdc_fseek");
            sfp->data = nb;
            sfp->limit = nb + target;
        }
        // The gap gets defined content. With 10 bytes of content and room for 16, a seek to 14
        // clears bytes 10 to 13 and moves end to 14 without a new allocation; a seek to 20
        // reallocates first.
        std::memset(sfp->data + len, 0, (size_t) (target - len));
        sfp->end = sfp->data + target;
    }
    sfp->pos = sfp->data + target;
    return 0;
}

size_t pdc_fwrite(const void *ptr, size_t size, size_t nmemb, pdc_file *sfp)
{
    // A file opened for reading accepts nothing and returns 0 without setting a message.
    if (!sfp->wrmode || size == 0 || nmemb == 0)
        return 0;
    if (nmemb > SIZE_MAX / size)
        return 0;
    size_t nbytes = size * nmemb;

    if (sfp->fp != NULL) {
        size_t n = pdc__fwrite(ptr, size, nmemb, sfp->fp);
        // A short write to disk does not end with a smaller count: the message is built from errno
        // and the failure is raised.
        if (n < nbytes) {
            pdc_set_fwrite_errmsg(sfp->pdc, sfp->filename);
            pdc_rethrow(sfp->pdc);
        }
        return n;
    }

    // The position is kept as an offset, because pdc_realloc may move the block and leave pos
    // pointing to the old one.
    size_t off = (size_t) (sfp->pos - sfp->data);
    if (nbytes > (size_t) (sfp->limit - sfp->pos)) {
        size_t nsize = off + nbytes;
        pdc_byte *nb = (pdc_byte *) pdc_realloc(sfp->pdc, sfp->data, nsize,
                                                "pdc_fwrite");
        sfp->data = nb;
        // The new size reaches just to the end of this write. That lies behind the old limit and
        // so behind the old end, which lets end and limit be set to the same place.
        sfp->end = sfp->limit = nb + nsize;
        sfp->pos = nb + off;
    }
    std::memcpy(sfp->pos, ptr, nbytes);
    sfp->pos += nbytes;
    // Overwriting inside the content does not shorten it: with end at 10, writing 3 bytes at
    // position 2 moves pos to 5 and leaves end alone.
    if (sfp->pos > sfp->end)
        sfp->end = sfp->pos;
    return nmemb;
}

void pdc_freset(pdc_file *sfp, size_t size)
{
    if (sfp->fp != NULL || !sfp->wrmode)
        return;
    // Applies to writable memory files only. The block is kept for reuse and enlarged only if it
    // has less room than size; the content is dropped by moving end back to the start.
    if ((size_t) (sfp->limit - sfp->data) < size) {
        pdc_byte *nb = (pdc_byte *) pdc_realloc(sfp->pdc, sfp->data, size,
                                                "pdc_freset");
        sfp->data = nb;
        sfp->limit = nb + size;
    }
    sfp->pos = sfp->end = sfp->data;
}

pdc_off_t pdc_file_size(pdc_file *sfp)
{
    if (sfp->fp != NULL) {
        // pdc_read_file measures by seeking and leaves the stream at its start, so the reading
        // position is saved here and restored afterwards.
        pdc_off_t pos = pdc__ftell(sfp->fp);
        pdc_off_t len = 0;
        pdc_read_file(sfp->pdc, sfp->fp, &len, 0);
        pdc__fseek(sfp->fp, pos, SEEK_SET);
        return len;
    }
    return (pdc_off_t) (sfp->end - sfp->data);
}

const void *pdc_freadall(pdc_file *sfp, size_t *filelen, pdc_bool *ismem)
{
    pdc_core *pdc = sfp->pdc;
    const void *content;
    size_t len;
    pdc_bool mem;

    pdc_logg_cond(pdc, 1, trc_filesearch,
                  "\tAttempting to read whole file \"%s\"\n", sfp->filename);
    // Ownership depends on the kind of file. For a disk file the content is a new allocation that
    // the caller has to free; for a memory file it is the file's own block, which must not be
    // freed and is valid only as long as that block. ismem tells the two apart. The whole content
    // is delivered whatever the current position is.
    if (sfp->fp != NULL) {
        pdc_off_t flen = 0;
        content = pdc_read_file(pdc, sfp->fp, &flen, 1);
        len = (size_t) flen;
        mem = pdc_false;
    } else {
        content = sfp->data;
        len = (size_t) (sfp->end - sfp->data);
        mem = pdc_true;
    }
    if (filelen != NULL)
        *filelen = len;
    if (ismem != NULL)
        *ismem = mem;
    pdc_logg_cond(pdc, 1, trc_filesearch,
                  "\t%d bytes read from %s file, contents=%p\n", (int) len,
                  mem ? "memory" : "disk", content);
    return content;
}

void *pdc_read_file(pdc_core *pdc, FILE *fp, pdc_off_t *o_filelen,
                    int incore)
{
    // With incore 0 the function only measures, and an empty file has no content either, so a NULL
    // result alone does not mean a failed read.
    pdc_off_t len = 0;
    char *content = NULL;

    // The length is the offset of the end. A stream that cannot seek there counts as empty.
    if (pdc__fseek(fp, 0, SEEK_END) == 0)
        len = pdc__ftell(fp);
    if (len < 0)
        len = 0;
    pdc__fseek(fp, 0, SEEK_SET);

    if (incore && len > 0) {
        if ((uint64_t) len >= (uint64_t) (SIZE_MAX / 2)) {
            len = 0;
        } else {
            // The extra byte holds a zero after the content, so that text can be used as a string.
            // It is not included in the reported length.
            content = (char *) pdc_malloc(pdc, (size_t) len + 1,
                                          "pdc_read_file");
            size_t got = pdc__fread(content, 1, (size_t) len, fp);
            // The length becomes what was really read, which may be less than the measured size.
            len = (pdc_off_t) got;
            if (got == 0) {
                pdc_free(pdc, content);
                content = NULL;
            } else {
                content[got] = 0;
            }
        }
    }
    if (o_filelen != NULL)
        *o_filelen = len;
    return content;
}

pdc_bool pdc_file_isvirtual(pdc_file *sfp)
{
    return sfp->fp == NULL;
}

char *pdc_file_name(pdc_file *sfp)
{
    return sfp->filename;
}

pdc_core *pdc_file_getpdc(pdc_file *sfp)
{
    return sfp->pdc;
}

FILE *pdc_get_fileptr(pdc_file *sfp)
{
    return sfp->fp;
}

pdc_core *pdc_get_pdcptr(pdc_file *sfp)
{
    return sfp->pdc;
}

/* ---- names and paths -------------------------------------------------- */

void pdc_file_fullname(pdc_core *pdc, const char *dirname,
                       const char *basename, char *fullname)
{
    bool ok;
    // fullname needs room for PDC_FILENAMELEN bytes. For a name that is too long, the empty string
    // set here is what remains.
    fullname[0] = 0;
    fullname_length(pdc, dirname, basename, &ok);
    if (ok)
        fullname_build(dirname, basename, fullname);
}

char *pdc_file_fullname_mem(pdc_core *pdc, const char *dirname,
                            const char *basename)
{
    bool ok;
    fullname_length(pdc, dirname, basename, &ok);
    if (!ok)
        return NULL;
    // The 32 spare bytes cover the slash, a byte order mark and the terminating zero, which
    // together take at most 5.
    size_t size = (dirname != NULL ? std::strlen(dirname) : 0) +
                  (basename != NULL ? std::strlen(basename) : 0) + 32;
    char *fullname = (char *) pdc_malloc(pdc, size, "pdc_file_fullname_mem");
    fullname_build(dirname, basename, fullname);
    return fullname;
}

char *pdc_file_concat(pdc_core *pdc, const char *dirname,
                      const char *basename, const char *extension)
{
    char *fullname = pdc_file_fullname_mem(pdc, dirname, basename);
    // NULL for a name that is too long is passed on, and without an extension the name is returned
    // as built. In either case a result other than NULL is an allocation the caller has to free.
    if (fullname == NULL || extension == NULL || !*extension)
        return fullname;

    size_t len = std::strlen(fullname);
    size_t elen = std::strlen(extension);
    char *result = NULL;
    if (pdc_try(pdc, [&] {
            // When the reallocation fails, the old block still exists and has to be freed before
            // the failure is passed on.
            result = (char *) pdc_realloc(pdc, fullname, len + elen + 1,
                                          "pdc_file_concat");
        })) {
        pdc_free(pdc, fullname);
        pdc_rethrow(pdc);
        return NULL;
    }
    std::memcpy(result + len, extension, elen + 1);
    return result;
}

const char *pdc_file_strip_dirs(const char *pathname)
{
    const char *last = NULL;
    // Both separators count, so "a/b\c.txt" gives "c.txt". The result points into pathname, and a
    // path that ends in a separator gives an empty string.
    for (const char *p = pathname; *p; p++)
        if (*p == '/' || *p == '\\')
            last = p;
    return last != NULL ? last + 1 : pathname;
}

char *pdc_file_strip_name(char *pathname)
{
    char *last = NULL;
    for (char *p = pathname; *p; p++)
        if (*p == '/' || *p == '\\')
            last = p;
    // Cuts in place and removes the separator too: "a/b/c" becomes "a/b" and "/c" becomes an empty
    // string. Without a separator the path stays as it is.
    if (last != NULL)
        *last = 0;
    return pathname;
}

char *pdc_file_strip_ext(char *pathname)
{
    char *last = std::strrchr(pathname, '.');
    if (last != NULL)
        *last = 0;
    return pathname;
}

const char *pdc_convert_filename(pdc_core *pdc, const char *filename, int len,
                                 const char *paramname, pdc_bool withbom)
{
    int flags = FILENAME_CONV;
    if (withbom)
        flags |= pdc_conv_add_mark;
    // pdc_invalidenc differs from pdc_unicode, so a name passed with len 0 is handled as a string
    // of bytes.
    return pdc_convert_filename_ext(pdc, filename, len, paramname,
                                    pdc_invalidenc, 0, flags);
}

namespace {

/* A UTF-16 file name of len bytes with a zero unit cannot be opened: it is
 * refused (1008), shown with each zero unit as U+2400. */
void check_utf16_filename(pdc_core *pdc, const char *filename, int len)
{
    const unsigned char *u = (const unsigned char *) filename;
    // A trailing odd byte is no complete unit and is left out.
    size_t n = (size_t) len & ~(size_t) 1;
    bool zero = false;
    for (size_t i = 0; i < n && !zero; i += 2)
        zero = u[i] == 0 && u[i + 1] == 0;
    // Ordinary names leave here. Past this point a zero unit was found, so n is at least 2 and the
    // mark can be tested without reading too far.
    if (!zero)
        return;

    /* the byte order of the name: its mark, else the host's */
    const pdc_ushort probe = 1;
    // On a little-endian host the first byte of the value 1 is 1, on a big-endian host it is 0.
    bool big = *(const unsigned char *) &probe == 0;
    if (u[0] == 0xFE && u[1] == 0xFF)
        big = true;
    else if (u[0] == 0xFF && u[1] == 0xFE)
        big = false;

    unsigned char *shown = (unsigned char *) pdc_malloc_tmp(
        pdc, n, "check_utf16_filename", NULL, NULL);
    std::memcpy(shown, u, n);
    // U+2400 is the byte pair 24 00 in big-endian order and 00 24 in little-endian order. The
    // other byte is zero already, so setting one is enough. The work is done on a copy, which
    // leaves the caller's name unchanged.
    for (size_t i = 0; i < n; i += 2)
        if (shown[i] == 0 && shown[i + 1] == 0)
            shown[big ? i : i + 1] = 0x24;
    char *text = pdc_convert_name_ext(pdc, (const char *) shown, (int) n,
                                      pdc_invalidenc, 0,
                                      pdc_conv_temp_memory |
                                          pdc_conv_strip_mark);
    pdc_error(pdc, 1008, text, NULL, NULL, NULL);
}

} // namespace

const char *pdc_convert_filename_ext(pdc_core *pdc, const char *filename,
                                     int len, const char *paramname,
                                     pdc_encoding enc, int codepage,
                                     int flags)
{
    if (filename == NULL) {
        pdc_error(pdc, 1100, paramname, NULL, NULL, NULL);
        return NULL;
    }
    /* A file name on this platform is a string of bytes: one given as
     * bytes is opened exactly as given (without a UTF-8 mark), whatever
     * encoding the client's other texts are in.  Only UTF-16 (given with
     * its length, or in the encoding "unicode") is converted, to UTF-8. */
    if (len > 0)
        check_utf16_filename(pdc, filename, len);
    else if (enc != pdc_unicode)
        flags |= pdc_conv_name_utf8;
    char *name = pdc_convert_name_ext(pdc, filename, len, enc, codepage,
                                      flags | pdc_conv_temp_memory);
    // A name that is empty after the conversion is reported like a missing one.
    if (name == NULL || !*name) {
        pdc_error(pdc, 1100, paramname, NULL, NULL, NULL);
        return NULL;
    }
    if (has_bom(name))
        return pdc_check_filename(pdc, name);
    return name;
}

/* File names on this platform are UTF-8 bytes: a UTF-8 name only loses its
 * byte order mark (in place). */
char *pdc_check_filename(pdc_core *pdc, char *filename)
{
    (void) pdc;
    // Source and target overlap, which rules out memcpy. The added 1 moves the terminating zero
    // along.
    if (has_bom(filename))
        std::memmove(filename, filename + 3, std::strlen(filename + 3) + 1);
    return filename;
}

/* host file names are UTF-8 already */
char *pdc_get_filename(pdc_core *pdc, char *filename)
{
    (void) pdc;
    return filename;
}

char *pdc_temppath(pdc_core *pdc, char *outbuf, const char *inbuf,
                   size_t inlen, const char *dirname)
{
    // Only NULL selects TMPDIR. An empty dirname is left alone and gives a name without a
    // directory.
    if (dirname == NULL)
        dirname = pdc_getenv(pdc, "TMPDIR");

    pdc_MD5_CTX md5;
    unsigned char digest[16];
    pdc_uint32 pid = (pdc_uint32) getpid();
    int64_t now = (int64_t) std::time(NULL);

    pdc_MD5_Init(&md5);
    pdc_MD5_Update(&md5, (const unsigned char *) &pid, 4);
    pdc_MD5_Update(&md5, (const unsigned char *) &now, 8);
    if (inbuf != NULL) {
        // An inlen of 0 means that inbuf is a zero-terminated string; binary input needs its
        // length.
        if (inlen == 0)
            inlen = std::strlen(inbuf);
        pdc_MD5_Update(&md5, (const unsigned char *) inbuf,
                       (unsigned int) inlen);
    }
    if (dirname != NULL && *dirname)
        pdc_MD5_Update(&md5, (const unsigned char *) dirname,
                       (unsigned int) std::strlen(dirname));
    pdc_MD5_Final(digest, &md5);

    // 13 letters and ".TMP" with its zero byte make 13 + 5 = 18. The remainder by 16 yields
    // letters from A to P: a digest byte 0x2C is 44, 44 % 16 is 12, and the letter is M.
    char name[18];
    for (int i = 0; i < 13; i++)
        name[i] = (char) ('A' + (digest[i] % 16) % 26);
    std::memcpy(name + 13, ".TMP", 5);

    // With outbuf the result is the caller's buffer, which needs PDC_FILENAMELEN bytes; without it
    // the result is allocated and has to be freed by the caller.
    if (outbuf != NULL) {
        pdc_file_fullname(pdc, dirname, name, outbuf);
        return outbuf;
    }
    return pdc_file_fullname_mem(pdc, dirname, name);
}

/* ---- whole files ------------------------------------------------------ */

int pdc_read_textfile(pdc_core *pdc, pdc_file *sfp, int flags,
                      char ***linelist)
{
    *linelist = NULL;

    pdc_off_t fsize = pdc_file_size(sfp);
    if (fsize <= 0)
        return 0;

    textblock tb;
    tb.pdc = pdc;

    if (pdc_try(pdc, [&] {
            /* the file's bytes and a zero byte per physical line piece */
            size_t size = (size_t) fsize;
            // A file of 3000 bytes gets 3000 + 2 + 2 = 3004. This spares the loop most
            // reallocations, but the block can still grow through reserve.
            tb.capacity = size + size / (TEXTLINE_SIZE - 1) + 2;
            tb.block = (char *) pdc_calloc(pdc, tb.capacity,
                                           "pdc_read_textfile");

            char buf[TEXTLINE_SIZE];
            bool cont = false;

            while (pdc_fgetline(buf, TEXTLINE_SIZE, sfp) != NULL) {
                if (cont)
                    pdc_strtrim(buf);
                else
                    pdc_str2trim(buf);
                // A blank line or a comment line also ends a pending continuation, so the text
                // after it starts a new logical line.
                if (buf[0] == 0 || buf[0] == '%') {
                    cont = false;
                    continue;
                }
                if (!cont) {
                    logg_textline(pdc, tb);
                    tb.begin_line();
                }

                /* comments: '%' after an even run of backslashes ends the
                 * line, after an odd run it is a plain '%' */
                size_t w = 0;
                int run = 0;
                // The line is compacted in place, which works because w never runs ahead of r.
                // "50\% off % note" becomes "50% off ": the first '%' replaces its backslash, the
                // second ends the text. An odd run means that at least one byte was stored, so
                // buf[w - 1] exists.
                for (size_t r = 0; buf[r]; r++) {
                    char c = buf[r];
                    if (c == '%') {
                        if (run % 2 == 0)
                            break;
                        buf[w - 1] = '%';
                        run = 0;
                        continue;
                    }
                    run = c == '\\' ? run + 1 : 0;
                    buf[w++] = c;
                }
                buf[w] = 0;

                /* continuation: an odd run of backslashes at the end */
                int tail = 0;
                while ((size_t) tail < w && buf[w - 1 - tail] == '\\')
                    tail++;
                cont = tail % 2 == 1;
                if (cont) {
                    // The final backslash is always used up: "abc\" becomes "abc" followed by a
                    // newline with PDC_FILE_KEEPLF, and plain "abc" without it.
                    if (flags & PDC_FILE_KEEPLF) {
                        buf[w - 1] = '\n';
                    } else {
                        buf[--w] = 0;
                    }
                }

                // Substitution comes after the comment and continuation tests, because both count
                // the backslashes that it would consume. A negative result leaves the length as it
                // was.
                if ((flags & PDC_FILE_BSSUBST) && w > 0) {
                    int n = pdc_subst_backslash(pdc, (pdc_byte *) buf,
                                                (int) w, NULL, pdc_bytes,
                                                pdc_true);
                    if (n >= 0)
                        w = (size_t) n;
                }
                // The length is passed along, so a zero byte inside the text does not cut the
                // piece short. A continued piece is joined directly to the one before it.
                tb.append(buf, w);
            }
            logg_textline(pdc, tb);
            tb.pad();
        })) {
        // After a failure the file is already closed. The caller may still pass it to pdc_fclose,
        // which recognizes this by the closed mark.
        close_failed_file(sfp);
        pdc_rethrow(pdc);
        return 0;
    }

    if (tb.nlines == 0)
        return 0;

    *linelist = tb.lines;
    // From here the caller owns two allocations, the list and the text block at its first entry.
    // Clearing the pointers keeps the destructor from freeing them.
    int n = tb.nlines;
    tb.lines = NULL;
    tb.block = NULL;
    return n;
}

size_t pdc_write_file(pdc_core *pdc, const char *filename,
                      const char *qualifier, const char *content, size_t len,
                      int flags)
{
    // flags must contain PDC_FILE_WRITEMODE or PDC_FILE_APPENDMODE, otherwise the file is opened
    // for reading. An open failure returns 0, as does writing empty content; the error number,
    // cleared by pdc_fopen, tells them apart.
    pdc_file *sfp = pdc_fopen(pdc, filename, qualifier, NULL, 0, flags);
    if (sfp == NULL)
        return 0;

    size_t n = pdc_fwrite_ascii(pdc, content, len, sfp->fp);
    // The flush brings out errors of data still in the stream's buffer. pdc_fclose returns
    // nothing, so after it they would go unnoticed.
    if (n < len || std::fflush(sfp->fp) != 0) {
        /* the file is closed before the failure propagates */
        pdc_set_fwrite_errmsg(pdc, filename);
        // The message is built before the close and errno is carried across it, so the raised
        // failure still describes the write.
        int e = errno;
        pdc_fclose(sfp);
        errno = e;
        pdc_rethrow(pdc);
        return n;
    }
    pdc_fclose(sfp);
    return n;
}
