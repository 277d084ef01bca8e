/* TIFF reader: the type test and the import of one page (directory) of a
 * TIFF file through libtiff (behind the C shim in p_tiff_shim.c).  Strips
 * whose compression a PDF filter can read are passed through, one XObject
 * per strip; everything else is decoded by libtiff and handed over row by
 * row, top row first, to be compressed by the XObject writer.  Old-style
 * JPEG data that sits in one piece goes to the JPEG reader. */
#include "p_image.h"

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "p_color.h"
#include "p_document.h"
#include "p_intern.h"
#include "p_page.h"
#include "p_tiff_shim.h"
#include "pc_file.h"
#include "pc_logging.h"

namespace {

/* largest buffer a decoded image, a strip or one libtiff allocation may
 * take, in bytes; larger images fail with 2401 */
const std::uint64_t TIFF_MAX_BYTES = 0x7FFFFFFF;

/* above this many strips an image is decoded into one XObject, unless it
 * has this many pixels or more */
const std::uint32_t TIFF_MAX_PASSTHROUGH_STRIPS = 25;
// 0x6000000 is 100,663,296 pixels. Pixel mode keeps 4 bytes per pixel, so decoding an image of
// this size would need about 400 million bytes. 10000 x 10000 pixels still lie below the limit,
// 10100 x 10000 above it.
const std::uint64_t TIFF_MANY_PIXELS = 0x6000000;

/* tags */
enum {
    TAG_IMAGEWIDTH = 256,
    TAG_IMAGELENGTH = 257,
    TAG_BITSPERSAMPLE = 258,
    TAG_COMPRESSION = 259,
    TAG_PHOTOMETRIC = 262,
    TAG_FILLORDER = 266,
    TAG_ORIENTATION = 274,
    TAG_SAMPLESPERPIXEL = 277,
    TAG_ROWSPERSTRIP = 278,
    TAG_XRESOLUTION = 282,
    TAG_YRESOLUTION = 283,
    TAG_PLANARCONFIG = 284,
    TAG_T4OPTIONS = 292,
    TAG_RESOLUTIONUNIT = 296,
    TAG_PREDICTOR = 317,
    TAG_INKSET = 332,
    TAG_JPEGIFOFFSET = 513,
    TAG_JPEGIFBYTECOUNT = 514
};

/* compression codes */
enum {
    COMP_NONE = 1,
    COMP_CCITTRLE = 2,
    COMP_CCITTFAX3 = 3,
    COMP_CCITTFAX4 = 4,
    COMP_LZW = 5,
    COMP_OJPEG = 6,
    COMP_JPEG = 7,
    COMP_ADOBE_DEFLATE = 8,
    COMP_CCITTRLEW = 32771,
    COMP_PACKBITS = 32773,
    COMP_DEFLATE = 32946
};

/* photometric codes */
enum {
    PHOT_MINISWHITE = 0,
    PHOT_MINISBLACK = 1,
    PHOT_RGB = 2,
    PHOT_PALETTE = 3,
    PHOT_MASK = 4,
    PHOT_SEPARATED = 5,
    PHOT_YCBCR = 6,
    PHOT_CIELAB = 8,
    PHOT_ICCLAB = 9,
    PHOT_ITULAB = 10,
    PHOT_ABSENT = 255
};

const char TIFF_FN[] = "pdf_process_TIFF_data";

/* a failure recorded for the loader: -1 */
int tiff_fail(PDF *p, pdf_image *image, int errnum, const char *parm1)
{
    return pdf_image_fail(p, image, "TIFF", errnum, parm1);
}

int tiff_fail_num(PDF *p, pdf_image *image, int errnum, long value)
{
    return tiff_fail(p, image, errnum, pdc_errprintf(p->pdc, "%ld", value));
}

int tiff_corrupt(PDF *p, pdf_image *image)
{
    return tiff_fail(p, image, 2400, "TIFF");
}

int tiff_too_large(PDF *p, pdf_image *image, std::uint64_t w,
                   std::uint64_t h)
{
    pdc_core *pdc = p->pdc;
    pdc_set_errmsg(pdc, 2401, "TIFF", pdf_get_image_filename(p, image),
                   pdc_errprintf(pdc, "%llu", (unsigned long long) w),
                   pdc_errprintf(pdc, "%llu", (unsigned long long) h));
    return -1;
}

pdf_tiff_shim *tiff_handle(pdf_image *image)
{
    return (pdf_tiff_shim *) image->info.tiff.tif;
}

} // namespace

namespace {

/* What libtiff reads through: the image file and, for a directory other
 * than the first, the header's pointer to the first directory replaced by
 * the offset of that directory, so that libtiff reads it as the first one
 * and never walks the chain of directories before it. */
struct tiff_reader {
    pdf_tiff_callbacks cb;          /* first: the record libtiff is given */
    pdc_file *fp;
    int field_at;                   /* the pointer's place in the header; */
    int field_len;                  /* 0: the file as it is */
    unsigned char field[8];         /* the replacement, in file byte order */
};

/* a directory of the chain: its offset and the file's layout */
struct tiff_dir_at {
    std::uint64_t offset;
    bool bigtiff;
    bool bigendian;
};

// Classic TIFF keeps the pointer in bytes 4 to 7 of the header, BigTIFF in bytes 8 to 15. The
// offset is stored in the file's byte order, because libtiff takes the bytes as if they came from
// the file: 0x1234 becomes 34 12 00 00 in a little-endian classic file and 00 00 12 34 in a
// big-endian one.
void tiff_redirect(tiff_reader *r, const tiff_dir_at &at)
{
    r->field_len = at.bigtiff ? 8 : 4;
    r->field_at = at.bigtiff ? 8 : 4;
    for (int i = 0; i < r->field_len; i++) {
        int shift = 8 * (at.bigendian ? r->field_len - 1 - i : i);
        r->field[i] = (unsigned char) (at.offset >> shift);
    }
}

} // namespace

namespace {

/* a chain longer than this is cut, as libtiff's directory numbers are */
const int TIFF_MAX_DIRS = 0x10000;

// Open addressing with linear probing; returns the slot that holds off or the free one where it
// belongs. The table has twice as many slots as capacity, a power of two since capacity starts at
// 64 and doubles, so the mask works as a modulus. At most half of the slots are taken, which ends
// the probing. 0 marks a free slot, so offset 0 must not be entered, and capacity must not be 0.
size_t seen_place(const pdf_tiff_dirs *d, std::uint64_t off)
{
    size_t mask = 2 * (size_t) d->capacity - 1;
    size_t h = (size_t) ((off * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (d->seen[h] != 0 && d->seen[h] != off)
        h = (h + 1) & mask;
    return h;
}

void tiff_dirs_push(PDF *p, pdf_tiff_dirs *d, std::uint64_t off)
{
    static const char fn[] = "pdf_tiff_dirs";

    // Growing rebuilds the table, since a slot depends on the mask: going from 64 to 128 offsets
    // takes the table from 128 to 256 slots. offsets is stored right after the reallocation,
    // because the old block may be gone, and capacity is set before seen_place is called, because
    // the mask is derived from it.
    if (d->count == d->capacity) {
        int capacity = d->capacity == 0 ? 64 : 2 * d->capacity;
        std::uint64_t *seen = (std::uint64_t *) pdc_calloc(
            p->pdc, 2 * (size_t) capacity * sizeof *seen, fn);
        std::uint64_t *offsets = (std::uint64_t *) pdc_realloc(
            p->pdc, d->offsets, (size_t) capacity * sizeof *offsets, fn);
        d->offsets = offsets;
        pdc_free(p->pdc, d->seen);
        d->seen = seen;
        d->capacity = capacity;
        for (int i = 0; i < d->count; i++)
            d->seen[seen_place(d, d->offsets[i])] = d->offsets[i];
    }
    d->offsets[d->count++] = off;
    d->seen[seen_place(d, off)] = off;
}

bool read_at(pdc_file *fp, std::uint64_t off, unsigned char *buf, size_t n)
{
    // An offset from a damaged file can exceed what a signed file offset holds, and the cast below
    // would turn it negative. A read that ends short counts as failed too.
    if (off > (std::uint64_t) INT64_MAX)
        return false;
    return pdc_fseek(fp, (pdc_off_t) off, SEEK_SET) == 0 &&
           pdc_fread(buf, 1, n, fp) == n;
}

std::uint64_t get_uint(const unsigned char *b, int n, bool bigendian)
{
    std::uint64_t v = 0;
    for (int i = 0; i < n; i++)
        v |= (std::uint64_t) b[bigendian ? i : n - 1 - i] << (8 * (n - 1 - i));
    return v;
}

/* the directory after the one at off, or 0 */
std::uint64_t next_dir(pdc_file *fp, const pdf_tiff_dirs *d, std::uint64_t off)
{
    unsigned char b[8];
    int countlen = d->bigtiff ? 8 : 2;
    int entrylen = d->bigtiff ? 20 : 12;
    int offlen = d->bigtiff ? 8 : 4;

    // A directory is an entry count, the entries and the offset of the next directory. In a
    // classic file, a directory at 8 with 10 entries has that offset at 8 + 2 + 10 * 12 = 130. A
    // failed read gives 0, like the regular end of the chain, so a file that is cut off just has
    // fewer pages.
    if (!read_at(fp, off, b, (size_t) countlen))
        return 0;
    std::uint64_t count = get_uint(b, countlen, d->bigendian);
    // More entries than the file has room for means damage; the test also keeps count * entrylen
    // from overflowing.
    if (count > (std::uint64_t) d->size / (std::uint64_t) entrylen)
        return 0;
    std::uint64_t at = off + (std::uint64_t) countlen + count * entrylen;
    if (!read_at(fp, at, b, (size_t) offlen))
        return 0;
    return get_uint(b, offlen, d->bigendian);
}

/* The directory dirnum (0-based) of a disk file: 1 and its place, 0 when
 * the chain holds no such directory, -1 when the file is not one to keep
 * offsets of (a virtual file) or its header is not a TIFF header. */
int tiff_find_dir(PDF *p, pdc_file *fp, unsigned dirnum, tiff_dir_at *at)
{
    FILE *f = pdc_get_fileptr(fp);
    struct stat st;
    unsigned char h[16];

    if (f == NULL || fstat(fileno(f), &st) != 0 || !read_at(fp, 0, h, 8))
        return -1;
    bool bigendian;
    if (h[0] == 'I' && h[1] == 'I')
        bigendian = false;
    else if (h[0] == 'M' && h[1] == 'M')
        bigendian = true;
    else
        return -1;
    unsigned version = (unsigned) get_uint(h + 2, 2, bigendian);
    std::uint64_t first;
    if (version == 42) {
        first = get_uint(h + 4, 4, bigendian);
    } else if (version == 43 && get_uint(h + 4, 2, bigendian) == 8 &&
               read_at(fp, 8, h + 8, 8)) {
        first = get_uint(h + 8, 8, bigendian);
    } else {
        return -1;
    }
    if (first == 0)
        return -1;

    pdf_tiff_dirs *d = p->tiff_dirs;
    if (d == NULL) {
        d = (pdf_tiff_dirs *) pdc_calloc(p->pdc, sizeof *d, "pdf_tiff_dirs");
        p->tiff_dirs = d;
    }
    // The offsets kept in p->tiff_dirs serve the next page taken from the same file, so going
    // through pages 2, 3 and 4 reads one new link per page instead of the whole chain. Device,
    // inode, size, both times, layout and first offset must agree. count is tested first, because
    // offsets[0] exists once something has been pushed.
    bool same = d->count > 0 && d->dev == st.st_dev && d->ino == st.st_ino &&
                d->size == st.st_size &&
                d->mtime.tv_sec == st.st_mtim.tv_sec &&
                d->mtime.tv_nsec == st.st_mtim.tv_nsec &&
                d->ctime.tv_sec == st.st_ctim.tv_sec &&
                d->ctime.tv_nsec == st.st_ctim.tv_nsec &&
                d->bigtiff == (version == 43) && d->bigendian == bigendian &&
                d->offsets[0] == first;
    if (!same) {
        // The arrays are reused for the new file and just their content is dropped. seen must be
        // cleared along with count, or offsets of the former file would look like loops.
        d->count = 0;
        d->ended = false;
        if (d->seen != NULL)
            std::memset(d->seen, 0, 2 * (size_t) d->capacity * sizeof *d->seen);
        d->dev = st.st_dev;
        d->ino = st.st_ino;
        d->size = st.st_size;
        d->mtime = st.st_mtim;
        d->ctime = st.st_ctim;
        d->bigtiff = version == 43;
        d->bigendian = bigendian;
        try {
            tiff_dirs_push(p, d, first);
        } catch (...) {
            pdf_cleanup_tiff_dirs(p);
            throw;
        }
    }

    if (dirnum >= (unsigned) TIFF_MAX_DIRS)
        return 0;
    /* a kept directory is taken once the one before still leads to it */
    if (same && dirnum >= 1 && dirnum < (unsigned) d->count &&
        next_dir(fp, d, d->offsets[dirnum - 1]) != d->offsets[dirnum]) {
        // The link no longer agrees with what was kept, so all offsets but the first are given up
        // and the loop below reads the chain anew.
        d->count = 1;
        d->ended = false;
        std::memset(d->seen, 0, 2 * (size_t) d->capacity * sizeof *d->seen);
        d->seen[seen_place(d, first)] = first;
    }
    try {
        // The chain ends at offset 0, at the limit, or at an offset already seen, which would
        // otherwise make the walk go round for ever. ended keeps later calls from trying the known
        // end again. When dirnum is below count, nothing is read here.
        while ((unsigned) d->count <= dirnum && !d->ended) {
            std::uint64_t next = next_dir(fp, d, d->offsets[d->count - 1]);
            if (next == 0 || d->count >= TIFF_MAX_DIRS ||
                d->seen[seen_place(d, next)] == next)
                d->ended = true;
            else
                tiff_dirs_push(p, d, next);
        }
    } catch (...) {
        pdf_cleanup_tiff_dirs(p);
        throw;
    }
    if ((unsigned) d->count <= dirnum)
        return 0;
    at->offset = d->offsets[dirnum];
    at->bigtiff = d->bigtiff;
    at->bigendian = d->bigendian;
    return 1;
}

} // namespace

/* The callbacks run between libtiff's frames: nothing may leave them by
 * exception.  Their opaque pointer is the reader. */
extern "C" {

static size_t pdf_tiff_read_cb(void *opaque, void *buf, size_t len)
{
    tiff_reader *r = (tiff_reader *) opaque;
    return pdf_no_throw<size_t>(0, [&] {
        // The replaced bytes are laid over whatever part of them this read covers, so libtiff may
        // read the header in pieces. With the field at 4 to 7, a read of 4 bytes from position 6
        // puts field[2] and field[3] into buf[0] and buf[1]. The position has to be taken before
        // pdc_fread moves it.
        pdc_off_t pos = r->field_len > 0 ? pdc_ftell(r->fp) : 0;
        size_t got = pdc_fread(buf, 1, len, r->fp);
        for (int i = 0; i < r->field_len; i++) {
            pdc_off_t at = r->field_at + i;
            if (at >= pos && at < pos + (pdc_off_t) got)
                ((unsigned char *) buf)[at - pos] = r->field[i];
        }
        return got;
    });
}

static int64_t pdf_tiff_seek_cb(void *opaque, int64_t offset, int whence)
{
    pdc_file *fp = ((tiff_reader *) opaque)->fp;
    return pdf_no_throw<int64_t>(-1, [&]() -> int64_t {
        if (pdc_fseek(fp, (pdc_off_t) offset, whence) != 0)
            return -1;
        return (int64_t) pdc_ftell(fp);
    });
}

static int64_t pdf_tiff_size_cb(void *opaque)
{
    return pdf_no_throw<int64_t>(-1, [&] {
        return (int64_t) pdc_file_size(((tiff_reader *) opaque)->fp);
    });
}

static void pdf_tiff_log_cb(void *opaque, const char *line)
{
    pdf_no_throw([&] {
        pdc_core *pdc = pdc_file_getpdc(((tiff_reader *) opaque)->fp);
        (void) pdc_try(pdc,
                       [&] { pdc_logg_cond(pdc, 5, trc_image, "%s", line); });
    });
}

} // extern "C"

namespace {

/* opens a handle on fp, at the directory at the given offset when one is
 * given (dir_at); NULL when libtiff cannot read it */
pdf_tiff_shim *tiff_open(PDF *p, pdc_file *fp,
                         const struct tiff_dir_at *dir_at = NULL)
{
    // The reader is allocated rather than local, because libtiff calls back with it until the
    // handle is closed. It belongs to the open handle and is freed by tiff_close, or below when
    // the open fails. After the memset field_len is 0, so without dir_at the header is read
    // unchanged.
    tiff_reader *r = (tiff_reader *) pdc_malloc(p->pdc, sizeof(tiff_reader),
                                                "libtiff");
    std::memset(r, 0, sizeof *r);
    r->fp = fp;
    if (dir_at != NULL)
        tiff_redirect(r, *dir_at);
    pdf_tiff_callbacks *cb = &r->cb;
    cb->read = pdf_tiff_read_cb;
    cb->seek = pdf_tiff_seek_cb;
    cb->size = pdf_tiff_size_cb;
    cb->log = pdc_logg_is_enabled(p->pdc, 5, trc_image) ? pdf_tiff_log_cb
                                                         : NULL;
    cb->opaque = r;

    pdf_tiff_shim *sh =
        pdf_tiff_open(pdc_file_name(fp), cb, (size_t) TIFF_MAX_BYTES);
    if (sh == NULL)
        pdc_free(p->pdc, r);
    return sh;
}

void tiff_close(PDF *p, pdf_tiff_info *tiff)
{
    pdf_tiff_shim *sh = (pdf_tiff_shim *) tiff->tif;
    if (sh == NULL)
        return;
    // The pointer is fetched before the close, as sh is gone afterwards, and freed after it, as
    // libtiff may still call through it until then. cb is the first member of tiff_reader, so its
    // address is that of the allocated reader and the whole record goes. With tif set to NULL, a
    // second call does nothing.
    const pdf_tiff_callbacks *cb = pdf_tiff_callbacks_of(sh);
    pdf_tiff_close(sh);
    pdc_free(p->pdc, (void *) cb);
    tiff->tif = NULL;
}

/* closes the handle and frees the buffers on every way out */
struct tiff_guard {
    PDF *p;
    int slot;
    bool armed = true;
    ~tiff_guard()
    {
        if (!armed)
            return;
        // The image is looked up by slot at this point, so the guard does not depend on a pointer
        // taken earlier. Code that frees one of these buffers sooner sets its pointer to NULL,
        // which keeps the guard from freeing it twice.
        pdf_image *image = &p->images[slot];
        tiff_close(p, &image->info.tiff);
        if (image->info.tiff.raster != NULL)
            pdc_free(p->pdc, image->info.tiff.raster);
        image->info.tiff.raster = NULL;
        if (image->src.buffer_start != NULL)
            pdc_free(p->pdc, image->src.buffer_start);
        image->src.buffer_start = NULL;
    }
};

/* 16 when an entry of the first n of the three maps exceeds 255, else 8 */
int pdf_check_colormap(int n, const std::uint16_t *r, const std::uint16_t *g,
                       const std::uint16_t *b)
{
    // TIFF colour maps are made of 16-bit values, yet some files store 8-bit ones in them; a
    // single entry above 255 settles that the map uses the full range.
    for (int i = 0; i < n; i++)
        if (r[i] > 255 || g[i] > 255 || b[i] > 255)
            return 16;
    return 8;
}

/* ---- the data source ---------------------------------------------------- */

void pdf_data_source_TIFF_init(PDF *p, PDF_data_source *src)
{
    static const char fn[] = "pdf_data_source_TIFF_init";
    pdf_image *image = pdf_image_of_source(p, src);

    // With several strips, cur_line carries the strip number that tiff_write_strips has set for
    // this XObject and must not be reset.
    if (image->strips == 1)
        image->info.tiff.cur_line = 0;
    src->buffer_start = NULL;
    src->buffer_length = 0;
    if (image->use_raw)
        return;

    // The size of one delivered row: bits are packed into whole bytes, so 10 pixels of 1-bit gray
    // take 2 bytes, while 10 RGB pixels take 30. In raw mode the buffer stays NULL and
    // tiff_fill_raw allocates it by the size of the strip.
    std::uint64_t w = (std::uint64_t) image->width;
    std::uint64_t len = image->bpc == 1
        ? (std::uint64_t) image->components * ((w + 7) / 8)
        : (std::uint64_t) image->components * w;
    src->buffer_start = (pdc_byte *) pdc_malloc(p->pdc, (size_t) len, fn);
    src->buffer_length = (size_t) len;
}

/* one strip as the file holds it */
void tiff_fill_raw(PDF *p, pdf_image *image, PDF_data_source *src)
{
    static const char fn[] = "pdf_data_source_TIFF_fill";
    pdc_core *pdc = p->pdc;
    pdf_tiff_info *tiff = &image->info.tiff;
    pdf_tiff_shim *sh = tiff_handle(image);
    std::uint32_t strip = (std::uint32_t) tiff->cur_line;
    std::uint64_t count = pdf_tiff_strip_bytecount(sh, strip);
    pdc_off_t fsize = pdc_file_size(image->fp);

    /* a strip is never longer than the file that holds it */
    if (count == 0 || count > TIFF_MAX_BYTES || fsize < 0 ||
        count > (std::uint64_t) fsize)
        pdc_error(pdc, 2400, "TIFF", pdf_get_image_filename(p, image), 0, 0);

    if (src->buffer_length < count) {
        src->buffer_start = (pdc_byte *) pdc_realloc(pdc, src->buffer_start,
                                                     (size_t) count, fn);
        src->buffer_length = (size_t) count;
    }
    std::int64_t got =
        pdf_tiff_read_raw_strip(sh, strip, src->buffer_start, (int64_t) count);
    if (got < 0)
        pdc_error(pdc, 2400, "TIFF", pdf_get_image_filename(p, image), 0, 0);

    if (!pdf_tiff_is_bigendian(sh) && image->compression == pdf_comp_none &&
        image->bpc == 16)
        pdf_tiff_swab_shorts((std::uint16_t *) src->buffer_start,
                             (size_t) got / 2);

    // Fill order 2 puts the first pixel into the lowest bit of a byte, while PDF expects it in the
    // highest: 0x01 becomes 0x80.
    unsigned fillorder = 1;
    if (pdf_tiff_get_u16(sh, TAG_FILLORDER, 1, &fillorder) && fillorder == 2)
        pdf_tiff_reverse_bits(src->buffer_start, (size_t) got);

    src->next_byte = src->buffer_start;
    src->bytes_available = (size_t) got;
    // In raw mode cur_line counts strips, and each XObject gets one. Moving it up to strips makes
    // the next fill report the end: with 5 strips and cur_line 2, strip 2 is delivered and
    // cur_line becomes 5, until tiff_write_strips sets 3 for the next XObject.
    if (image->strips == 1)
        tiff->cur_line++;
    else
        tiff->cur_line = image->strips;
}

/* CMYK is read in its own samples, anything else as RGBA pixels */
pdc_bool tiff_scanline_mode(PDF *p, const pdf_image *image)
{
    // The range test comes first, because colorspace is -1 until one is chosen and would index in
    // front of the array. The answer depends on the final colour space, so tiff_read asks after
    // step 10.
    return image->colorspace >= 0 &&
           image->colorspace < p->colorspaces_number &&
           p->colorspaces[image->colorspace].type == DeviceCMYK;
}

/* one decoded row: RGBA words in pixel mode, native samples otherwise */
void tiff_fill_row(PDF *p, pdf_image *image, PDF_data_source *src, int r)
{
    pdf_tiff_info *tiff = &image->info.tiff;
    std::size_t w = (std::size_t) image->width;
    pdc_byte *dst = src->buffer_start;

    if (tiff_scanline_mode(p, image)) {
        /* rows of the file's scan-line size, 4 bytes per pixel */
        std::size_t sls = (std::size_t) pdf_tiff_scanline_size(tiff_handle(image));
        // The stride is libtiff's scan-line size, which may exceed the row to be delivered.
        // buffer_length bytes, 4 per pixel, are copied and the rest of the line is left behind.
        const pdc_byte *row =
            (const pdc_byte *) tiff->raster + (std::size_t) r * sls;
        std::memcpy(dst, row, src->buffer_length);
        src->next_byte = dst;
        src->bytes_available = src->buffer_length;
        return;
    }

    // libtiff packs a pixel into a 32-bit word with red in the low byte, then green, blue and
    // alpha. Gray pixels have equal red, green and blue, so the low byte is enough for one
    // component. In the 1-bit case the leftmost pixel goes to the highest bit: x = 10 sets 0x20 in
    // dst[1].
    const std::uint32_t *px = tiff->raster + (std::size_t) r * w;
    switch (image->components) {
    case 1:
        if (image->bpc == 1) {
            std::memset(dst, 0, src->buffer_length);
            for (std::size_t x = 0; x < w; x++)
                if ((px[x] & 0xFF) != 0)
                    dst[x >> 3] |= (pdc_byte) (0x80 >> (x & 7));
        } else {
            for (std::size_t x = 0; x < w; x++)
                dst[x] = (pdc_byte) (px[x] & 0xFF);
        }
        break;
    case 3:
        for (std::size_t x = 0; x < w; x++) {
            dst[3 * x] = (pdc_byte) (px[x] & 0xFF);
            dst[3 * x + 1] = (pdc_byte) ((px[x] >> 8) & 0xFF);
            dst[3 * x + 2] = (pdc_byte) ((px[x] >> 16) & 0xFF);
        }
        break;
    case 4:
        for (std::size_t x = 0; x < w; x++) {
            dst[4 * x] = (pdc_byte) (px[x] & 0xFF);
            dst[4 * x + 1] = (pdc_byte) ((px[x] >> 8) & 0xFF);
            dst[4 * x + 2] = (pdc_byte) ((px[x] >> 16) & 0xFF);
            dst[4 * x + 3] = (pdc_byte) ((px[x] >> 24) & 0xFF);
        }
        break;
    default:
        pdc_error(p->pdc, 2412,
                  pdc_errprintf(p->pdc, "%d", image->components),
                  pdf_get_image_filename(p, image), 0, 0);
        return;
    }
    src->next_byte = dst;
    src->bytes_available = src->buffer_length;
}

pdc_bool pdf_data_source_TIFF_fill(PDF *p, PDF_data_source *src)
{
    pdf_image *image = pdf_image_of_source(p, src);
    pdf_tiff_info *tiff = &image->info.tiff;
    pdc_bool more = pdc_false;

    // Errors are held here instead of unwinding through the code that asked for data. pdc_try is
    // true when the work failed; corrupt then stops the strip loop in tiff_write_strips and is
    // looked at once more in step 14 of tiff_read.
    if (pdc_try(p->pdc, [&] {
            if (image->use_raw) {
                if (tiff->cur_line >= image->strips)
                    return;
                tiff_fill_raw(p, image, src);
                more = pdc_true;
            } else {
                int r = tiff->cur_line++;
                // cur_line has gone up already, so the call after the last row finds r equal to
                // height and ends the data: a height of 100 delivers rows 0 to 99.
                if ((double) r >= image->height || r < 0)
                    return;
                tiff_fill_row(p, image, src, r);
                more = pdc_true;
            }
        })) {
        image->corrupt = pdc_true;
        return pdc_false;
    }
    return more;
}

void pdf_data_source_TIFF_terminate(PDF *p, PDF_data_source *src)
{
    if (src->buffer_start != NULL)
        pdc_free(p->pdc, src->buffer_start);
    src->buffer_start = NULL;
    src->buffer_length = 0;
}

/* ---- the reader ------------------------------------------------------------ */

/* what the directory says */
struct tiff_tags {
    unsigned compression = COMP_NONE;
    unsigned photometric = PHOT_ABSENT;
    unsigned bps = 1;
    unsigned spp = 1;
    unsigned extra = 0;
    unsigned planar = 1;
    std::uint32_t width = 0, height = 0;
    bool littleendian = false;
};

/* the pass-through strips and their rows; -1 after a recorded failure */
int tiff_strip_layout(PDF *p, pdf_image *image, const tiff_tags &t)
{
    pdf_tiff_shim *sh = tiff_handle(image);
    std::uint32_t nstrips = pdf_tiff_number_of_strips(sh);
    std::uint32_t rps = 0;

    // A value that cannot be read, 2^32 - 1, or more rows than the image has all mean one strip
    // for the whole image.
    if (!pdf_tiff_get_u32(sh, TAG_ROWSPERSTRIP, 1, &rps) ||
        rps == 0xFFFFFFFFu || rps > t.height)
        rps = t.height;
    if (rps == 0)
        return tiff_corrupt(p, image);

    /* one XObject per strip the rows fill; the file must hold them all */
    std::uint64_t needed = ((std::uint64_t) t.height + rps - 1) / rps;
    // needed is rounded up: 1000 rows at 300 per strip give (1000 + 299) / 300 = 4 strips, the
    // last with 100 rows. Strips beyond those needed are ignored.
    if (nstrips < needed)
        return tiff_corrupt(p, image);
    image->strips = (int) needed;
    image->rowsperstrip = (int) rps;
    return 0;
}

void tiff_log_mode(PDF *p, const char *text)
{
    pdc_logg_cond(p->pdc, 1, trc_image, "%s", text);
}

/* writes the strips one XObject each */
void tiff_write_strips(PDF *p, int imageslot, std::uint32_t fullheight)
{
    pdf_image *image = &p->images[imageslot];
    pdc_bool inpage = PDF_GET_STATE(p) == pdf_state_page;
    int rps = image->rowsperstrip;

    image->info.tiff.cur_line = 0;
    image->height = (double) (rps < (int) fullheight ? rps : (int) fullheight);

    // An XObject is an object of its own and cannot stand inside the page's content stream, so the
    // open contents section is ended before the output and a new one begun afterwards.
    if (inpage)
        pdf_end_contents_section(p);

    pdf_put_image(p, imageslot, pdc_true, pdc_false);
    // height is set to the strip's own rows before each call, because the image record describes
    // the XObject being written: 1000 rows at 300 per strip give 300, 300, 300 and 100. cur_line
    // names the strip that the fill is to read. The loop stops once a fill has marked the image
    // corrupt.
    for (int k = 1; k < image->strips && !image->corrupt; k++) {
        std::uint64_t first = (std::uint64_t) k * (std::uint64_t) rps;
        std::uint64_t rows = fullheight - first;
        if (rows > (std::uint64_t) rps)
            rows = (std::uint64_t) rps;
        image->height = (double) rows;
        image->info.tiff.cur_line = k;
        pdf_put_image(p, imageslot, pdc_false, pdc_false);
    }

    image->height = (double) fullheight;
    image->no -= image->strips - 1;

    if (inpage)
        pdf_begin_contents_section(p);
}

/* the open handle's page; returns the slot or -1 */
int tiff_read(PDF *p, int imageslot)
{
    pdc_core *pdc = p->pdc;
    pdf_image *image = &p->images[imageslot];
    pdf_tiff_info *tiff = &image->info.tiff;
    pdf_tiff_shim *sh = tiff_handle(image);
    tiff_tags t;

    /* 2: tags */
    unsigned orientation = 1;
    pdf_tiff_get_u16(sh, TAG_ORIENTATION, 1, &orientation);
    if (orientation < 1 || orientation > 8)
        orientation = 1;
    image->orientation = (int) orientation;
    pdf_tiff_get_u16(sh, TAG_COMPRESSION, 0, &t.compression);
    if (!pdf_tiff_get_u32(sh, TAG_IMAGEWIDTH, 0, &t.width) ||
        !pdf_tiff_get_u32(sh, TAG_IMAGELENGTH, 0, &t.height) ||
        t.width == 0 || t.height == 0)
        return tiff_corrupt(p, image);
    pdf_tiff_get_u16(sh, TAG_BITSPERSAMPLE, 1, &t.bps);
    pdf_tiff_get_u16(sh, TAG_SAMPLESPERPIXEL, 1, &t.spp);
    pdf_tiff_get_extrasamples(sh, &t.extra);
    pdf_tiff_get_u16(sh, TAG_PLANARCONFIG, 1, &t.planar);
    if (!pdf_tiff_get_u16(sh, TAG_PHOTOMETRIC, 0, &t.photometric))
        t.photometric = PHOT_ABSENT;
    t.littleendian = !pdf_tiff_is_bigendian(sh);

    /* the PDF writes sizes as 32-bit integers */
    if (t.width > INT_MAX || t.height > INT_MAX)
        return tiff_too_large(p, image, t.width, t.height);

    image->width = (double) t.width;
    image->height = (double) t.height;
    image->bpc = (int) t.bps;
    image->components = (int) t.spp;

    /* 3: resolution */
    double xres = 0, yres = 0;
    unsigned unit = 2;
    if (pdf_tiff_get_float(sh, TAG_XRESOLUTION, 0, &xres) &&
        pdf_tiff_get_float(sh, TAG_YRESOLUTION, 0, &yres)) {
        pdf_tiff_get_u16(sh, TAG_RESOLUTIONUNIT, 1, &unit);
        if (xres > 0 && yres > 0) {
            // Unit 2 is the inch and 3 the centimetre, so 100 per cm becomes 254 dpi. Unit 1 gives
            // no absolute size: the two values are just a ratio, kept as negative numbers to tell
            // them from dpi, and therefore skip the range test. A dpi value of 1 or less or above
            // 10000 drops both to 0.
            if (unit == 2) {
                image->dpi_x = xres;
                image->dpi_y = yres;
            } else if (unit == 3) {
                image->dpi_x = xres * 2.54;
                image->dpi_y = yres * 2.54;
            } else if (unit == 1) {
                image->dpi_x = -xres;
                image->dpi_y = -yres;
            }
            if (unit != 1 &&
                !(image->dpi_x > 1 && image->dpi_x <= 10000 &&
                  image->dpi_y > 1 && image->dpi_y <= 10000)) {
                image->dpi_x = 0;
                image->dpi_y = 0;
            }
        }
    }

    /* 4: refusals */
    switch (t.compression) {
    case 9: case 10: case 34661: case 34712: case 34715:
        return tiff_fail_num(p, image, 2493, (long) t.compression);
    default:
        break;
    }
    if (t.photometric == PHOT_ICCLAB || t.photometric == PHOT_ITULAB)
        return tiff_fail_num(p, image, 2483, (long) t.photometric);
    if (t.bps > 16)
        return tiff_fail(p, image, 2491, NULL);
    // Four 16-bit samples are taken as raw uncompressed data or not at all. Compressed ones are
    // refused at once; the uncompressed ones are refused at the end of step 5 if one of the tests
    // there has ruled out raw mode.
    if (t.bps == 16 && t.spp == 4 && t.compression != COMP_NONE)
        return tiff_fail(p, image, 2490, NULL);

    /* 5: pass through or decode */
    std::uint32_t nstrips = pdf_tiff_number_of_strips(sh);
    // From here on use_raw can be cleared but is not set again, so a new test may be added
    // anywhere before the 16-bit check that ends step 5.
    pdc_bool use_raw = image->passthrough == pdc_true;

    if (pdf_tiff_is_tiled(sh))
        use_raw = pdc_false;
    if (t.compression != COMP_OJPEG &&
        (t.photometric == PHOT_YCBCR || t.photometric == PHOT_CIELAB ||
         t.photometric == PHOT_MASK))
        use_raw = pdc_false;
    // Extra samples such as alpha are interleaved with the colour and have to be parted from it by
    // decoding. components then counts the colour alone: 4 - 1 = 3 for RGB with alpha. The next
    // branch takes a fourth RGB sample or a second gray one as extra even when the file does not
    // declare it.
    if (t.extra > 0 ||
        (t.compression != COMP_OJPEG && t.planar == 2 && t.spp > 1)) {
        use_raw = pdc_false;
        image->components -= (int) t.extra;
    } else if ((t.photometric == PHOT_RGB && t.spp == 4) ||
               ((t.photometric == PHOT_MINISWHITE ||
                 t.photometric == PHOT_MINISBLACK) && t.spp == 2)) {
        use_raw = pdc_false;
        image->components -= 1;
    }
    if (t.bps != 1 && t.bps != 2 && t.bps != 4 && t.bps != 8 && t.bps != 16)
        use_raw = pdc_false;
    // Each strip would become an XObject of its own, so a 2000 x 3000 image in 40 strips is
    // decoded into a single one instead. From TIFF_MANY_PIXELS on the strips stay, as decoding
    // holds the whole image in memory.
    if (nstrips > TIFF_MAX_PASSTHROUGH_STRIPS && t.compression != COMP_OJPEG &&
        t.compression != COMP_JPEG && t.photometric != PHOT_PALETTE &&
        (std::uint64_t) t.width * t.height < TIFF_MANY_PIXELS)
        use_raw = pdc_false;
    if (t.bps == 16 && p->compatibility < PDF_1_5)
        use_raw = pdc_false;
    /* little-endian 16-bit samples can be swapped only where they stand
     * uncompressed */
    if (t.bps == 16 && t.littleendian && t.compression != COMP_NONE)
        use_raw = pdc_false;
    /* a palette holds at most 256 entries */
    if (t.photometric == PHOT_PALETTE && t.bps > 8)
        use_raw = pdc_false;

    if (t.bps == 16 && t.spp == 4 && !use_raw)
        return tiff_fail(p, image, 2490, NULL);

    /* 6: the filter of passed-through data */
    pdc_bool invert = image->invert;
    if (use_raw) {
        // Fax data consists of white and black runs, and a white run stands for 0 in TIFF. By
        // default the PDF filter turns white into 1, which suits MINISWHITE in DeviceGray. With
        // MINISBLACK a 0 has to come out as 0, and BlackIs1 true does that.
        const char *blackis1 =
            t.photometric == PHOT_MINISBLACK ? "/BlackIs1 true" : "";
        char params[256];
        params[0] = 0;

        switch (t.compression) {
        case COMP_NONE:
            image->compression = pdf_comp_none;
            // 0 is white in the file but black in DeviceGray, so the sense is turned over. The
            // flag is toggled and not set, so that an inversion already asked for cancels out.
            if (t.photometric == PHOT_MINISWHITE)
                image->invert = !image->invert;
            break;
        case COMP_CCITTRLE:
        case COMP_CCITTRLEW:
            image->compression = pdf_comp_ccitt;
            std::snprintf(params, sizeof params,
                          "/EndOfBlock false/EncodedByteAlign true%s",
                          blackis1);
            break;
        case COMP_CCITTFAX3: {
            std::uint32_t t4 = 0;
            // Bit 0 of the options marks two-dimensional coding, which the PDF filter knows as a
            // positive K. Without it K keeps its default of 0, one-dimensional coding.
            pdc_bool twod = pdf_tiff_get_u32(sh, TAG_T4OPTIONS, 0, &t4) &&
                            (t4 & 1) != 0;
            image->compression = pdf_comp_ccitt;
            std::snprintf(params, sizeof params, "/EndOfBlock false%s%s",
                          twod ? "/K 1" : "", blackis1);
            break;
        }
        case COMP_CCITTFAX4:
            image->compression = pdf_comp_ccitt;
            std::snprintf(params, sizeof params, "/K -1/EndOfBlock false%s",
                          blackis1);
            break;
        case COMP_LZW:
        case COMP_ADOBE_DEFLATE:
        case COMP_DEFLATE: {
            unsigned pred = 1;
            image->compression =
                t.compression == COMP_LZW ? pdf_comp_lzw : pdf_comp_flate;
            // Predictor 2, horizontal differencing, has the same number in TIFF and PDF and is
            // passed on as it is. A value other than 1 and 2 sends the image to libtiff.
            if (pdf_tiff_get_u16(sh, TAG_PREDICTOR, 0, &pred)) {
                if (pred != 1 && pred != 2)
                    use_raw = pdc_false;
                else
                    image->predictor = (pdf_predictor) pred;
            }
            if (t.photometric == PHOT_MINISWHITE)
                image->invert = !image->invert;
            break;
        }
        case COMP_PACKBITS:
            image->compression = pdf_comp_runlength;
            if (t.photometric == PHOT_MINISWHITE)
                image->invert = !image->invert;
            break;
        case COMP_OJPEG:
            break;
        default:
            use_raw = pdc_false;
            break;
        }
        if (use_raw && params[0] != 0)
            image->params = pdc_strdup(pdc, params);
    }
    if (!use_raw) {
        /* nothing of the pass-through settings stays */
        image->compression = pdf_comp_none;
        image->predictor = pred_default;
        if (image->params != NULL) {
            pdc_free(pdc, image->params);
            image->params = NULL;
        }
        // The switch above may have toggled invert before it gave up raw mode, and libtiff's RGBA
        // pixels already have the right sense, so the value from before comes back.
        image->invert = invert;
    }

    /* 7: old-style JPEG in one piece goes to the JPEG reader */
    if (t.compression == COMP_OJPEG && use_raw) {
        std::uint64_t ifoffset = 0, ifcount = 0;
        if (pdf_tiff_get_u64(sh, TAG_JPEGIFOFFSET, 0, &ifoffset) &&
            ifoffset != 0 && ifoffset <= 0xFFFFFFFFu &&
            !pdf_tiff_get_u64(sh, TAG_JPEGIFBYTECOUNT, 0, &ifcount)) {
            // The handle lives in info, so it must be closed before info is cleared and refilled
            // for JPEG; afterwards its pointer would be lost. -2 makes pdf_process_TIFF_data
            // disarm its guard and call the JPEG reader on the rewound file.
            tiff_close(p, tiff);
            std::memset(&image->info, 0, sizeof image->info);
            image->info.jpeg.jpegifoffset = (pdc_uint32) ifoffset;
            pdc_logg_cond(pdc, 1, trc_image,
                          "\tTIFF with OJPEG: switching to JPEG "
                          "processing...\n");
            pdc_fseek(image->fp, 0, SEEK_SET);
            return -2;              /* the caller hands over */
        }
        use_raw = pdc_false;
    }
    image->use_raw = use_raw;

    /* 8: settings after the decision */
    if (use_raw) {
        if (tiff_strip_layout(p, image, t) < 0)
            return -1;
        tiff_log_mode(p, "\tpassthrough mode...\n");
    } else {
        if (t.planar == 2 &&
            (t.compression == COMP_OJPEG || t.compression == COMP_JPEG))
            return tiff_fail(p, image, 2484, NULL);
        // Decoded samples are delivered with 8 bits whatever the file's depth; a bilevel image
        // keeps 1 bit, which tiff_fill_row packs again. A palette has been applied by libtiff in
        // its RGBA output, so such an image counts as RGB below.
        if (!(t.spp == 1 && t.bps == 1))
            image->bpc = 8;
        image->strips = 1;
        image->compression = pdf_comp_none;
        const std::uint16_t *r, *g, *b;
        if (t.spp == 1 && t.photometric == PHOT_PALETTE &&
            pdf_tiff_get_colormap(sh, &r, &g, &b)) {
            image->components = 3;
            image->bpc = 8;
        }
        tiff_log_mode(p, "\tno passthrough mode...\n");
    }

    /* 9: masks */
    if (image->imagemask) {
        // A mask has one component. PDF 1.3 knows 1-bit masks but no soft masks, so a deeper one
        // is refused there; with later versions it goes on as an ordinary gray image with
        // imagemask cleared.
        if (image->components != 1)
            return tiff_fail(p, image, 2406, NULL);
        if (p->compatibility == PDF_1_3) {
            if (image->bpc != 1)
                return tiff_fail(p, image, 2408, NULL);
        } else if (image->bpc > 1) {
            image->imagemask = pdc_false;
        }
    }
    if (image->mask != -1 && image->strips != 1)
        return tiff_fail(p, image, 2488, NULL);

    /* 10: colour space; a space chosen by the loader must fit the samples */
    if (image->colorspace != -1 &&
        pdf_color_components(p, image->colorspace) != image->components)
        image->colorspace = -1;
    if (image->colorspace == -1) {
        switch (image->components) {
        case 1:
            image->colorspace = DeviceGray;
            break;
        case 3:
            image->colorspace = DeviceRGB;
            break;
        case 4:
            if (t.photometric == PHOT_SEPARATED) {
                if (t.extra > 0)
                    return tiff_fail(p, image, 2492, NULL);
                unsigned inkset = 1;
                pdf_tiff_get_u16(sh, TAG_INKSET, 1, &inkset);
                // Ink set 1 is CMYK in TIFF. Separations in other inks get no colour space here
                // and are refused, with the ink set named in the message.
                if (inkset != 1) {
                    pdc_set_errmsg(pdc, 2486,
                                   pdf_get_image_filename(p, image),
                                   pdc_errprintf(pdc, "%u", inkset), 0, 0);
                    return -1;
                }
                image->colorspace = DeviceCMYK;
            } else {
                image->components = 3;
                image->colorspace = DeviceRGB;
            }
            break;
        default:
            return tiff_fail_num(p, image, 2412, (long) image->components);
        }
    }

    /* 11: the data source */
    image->src.init = pdf_data_source_TIFF_init;
    image->src.fill = pdf_data_source_TIFF_fill;
    image->src.terminate = pdf_data_source_TIFF_terminate;
    pdf_set_image_source(p, image);
    image->src.next_byte = NULL;
    image->src.bytes_available = 0;
    image->src.buffer_start = NULL;
    image->src.buffer_length = 0;
    /* decoded rows, like passed-through strips, go top row first: the
     * XObject is upright by itself and placement need not flip it */
    image->pixelmode = pdc_false;

    if (use_raw) {
        /* 12: pass-through */
        if (t.photometric == PHOT_PALETTE) {
            const std::uint16_t *r, *g, *b;
            if (!pdf_tiff_get_colormap(sh, &r, &g, &b))
                return tiff_fail(p, image, 2410, NULL);
            if (image->compression == pdf_comp_ccitt) {
                image->invert = !image->invert;
                pdc_logg_cond(pdc, 1, trc_image,
                              "\tinverting colors for CCITT-compressed "
                              "image with palette...\n");
            }
            // A palette has 2^bps entries, 16 for 4 bits; step 5 has limited bps to 8 in raw mode,
            // so n stays within 256. A 16-bit map is cut to its high bytes, 65535 >> 8 = 255, and
            // an 8-bit one is taken as it stands.
            int n = 1 << t.bps;
            int shift = pdf_check_colormap(n, r, g, b) == 16 ? 8 : 0;
            pdf_colormap colormap;
            std::memset(colormap, 0, sizeof colormap);
            for (int i = 0; i < n; i++) {
                colormap[i][0] = (pdc_byte) ((r[i] >> shift) & 0xFF);
                colormap[i][1] = (pdc_byte) ((g[i] >> shift) & 0xFF);
                colormap[i][2] = (pdc_byte) ((b[i] >> shift) & 0xFF);
            }
            pdf_colorspace cs;
            std::memset(&cs, 0, sizeof cs);
            cs.type = Indexed;
            cs.val.indexed.base = DeviceRGB;
            cs.val.indexed.palette_size = n;
            cs.val.indexed.colormap = &colormap;
            image->colorspace = pdf_add_colorspace(p, &cs, pdc_false);
            image->components = 1;
        }
        image->in_use = pdc_true;
        tiff_write_strips(p, imageslot, t.height);
    } else {
        /* 13: decoding, the whole image in memory */
        pdc_bool cmyk = tiff_scanline_mode(p, image);
        if (t.planar == 2)
            return tiff_fail(p, image, 2484, NULL);

        if (cmyk) {
            tiff_log_mode(p, "\tRetrieving full scan lines in native "
                             "color space...\n");
            std::uint64_t sls = pdf_tiff_scanline_size(sh);
            // tiff_fill_row copies 4 bytes per pixel out of each row, so with a shorter scan line
            // it would run into the next row and, at the last one, past the raster.
            if (sls < (std::uint64_t) t.width * 4)
                return tiff_corrupt(p, image);
            // Dividing the limit instead of multiplying the sizes avoids an overflow: with 10000
            // rows a scan line may take up to 214,748 bytes.
            if (sls > TIFF_MAX_BYTES / t.height)
                return tiff_too_large(p, image, t.width, t.height);
            tiff->raster = (pdc_uint32 *) pdc_malloc(
                pdc, (std::size_t) (sls * t.height), TIFF_FN);
            for (std::uint32_t row = 0; row < t.height; row++)
                if (pdf_tiff_read_scanline(
                        sh, (pdc_byte *) tiff->raster + row * sls, row) < 0)
                    return tiff_fail(p, image, 1056, NULL);
        } else {
            tiff_log_mode(p, "\tRetrieving converted pixel data "
                             "(pixel mode)...\n");
            // Both sizes are at most INT_MAX by now, so the product fits 64 bits. 20000 x 20000
            // pixels take 1,600,000,000 bytes and pass; 30000 x 30000 would take 3,600,000,000 and
            // fail with 2401.
            std::uint64_t bytes = (std::uint64_t) t.width * t.height * 4;
            if (bytes > TIFF_MAX_BYTES)
                return tiff_too_large(p, image, t.width, t.height);
            tiff->raster = (pdc_uint32 *) pdc_malloc(pdc, (std::size_t) bytes,
                                                     TIFF_FN);
            if (!pdf_tiff_read_rgba(sh, t.width, t.height, tiff->raster,
                                    image->orientation))
                return tiff_fail(p, image, 1056, NULL);
        }
        image->in_use = pdc_true;
        pdf_put_image(p, imageslot, pdc_true, pdc_true);
        // The raster is needed until pdf_put_image returns, because the fill reads its rows from
        // there. The failure returns above leave it to the guard.
        pdc_free(pdc, tiff->raster);
        tiff->raster = NULL;
    }

    /* 14: a failure inside the data source has recorded its message */
    if (p->images[imageslot].corrupt) {
        pdc_check_rethrow(pdc);
        return -1;
    }
    return imageslot;
}

} // namespace

// Opening a handle is the test itself. With check false the handle stays open in tiff_info->tif
// and the caller has to close it; with check true it is closed at once. A file that libtiff cannot
// open is rewound, so that another reader can look at it from the start.
pdc_bool pdf_is_TIFF_file(PDF *p, pdc_file *fp, pdf_tiff_info *tiff_info,
                          pdc_bool check)
{
    pdc_logg_cond(p->pdc, 1, trc_image, "\tChecking image type TIFF...\n");

    pdf_tiff_shim *sh = tiff_open(p, fp);
    if (sh == NULL) {
        pdc_fseek(fp, 0, SEEK_SET);
        return pdc_false;
    }
    tiff_info->tif = sh;
    if (check)
        tiff_close(p, tiff_info);
    return pdc_true;
}

int pdf_process_TIFF_data(PDF *p, int imageslot)
{
    pdf_image *image = &p->images[imageslot];
    pdf_tiff_info *tiff = &image->info.tiff;

    // These are cleared before the guard exists, because its destructor frees whatever is not
    // NULL.
    tiff->tif = NULL;
    tiff->raster = NULL;
    tiff->cur_line = 0;
    image->src.buffer_start = NULL;

    int result = -1;
    {
        tiff_guard guard = {p, imageslot};

        /* 1: the handle and the page */
        if (!pdf_is_TIFF_file(p, image->fp, tiff, pdc_false))
            return tiff_corrupt(p, image);
        bool there = true;
        // Pages count from 1 and directories from 0, so page 3 is directory 2; a page below 1 is
        // reported as missing without a search. For page 1 the handle just opened already stands
        // at the right directory.
        if (image->page != 1) {
            tiff_dir_at at;
            int found = image->page < 1
                ? 0 : tiff_find_dir(p, image->fp,
                                    (unsigned) (image->page - 1), &at);
            if (found < 0) {
                there = pdf_tiff_set_directory(tiff_handle(image),
                                               (unsigned) (image->page - 1));
            } else if (found == 0) {
                there = false;
            } else {
                /* the directory read as if it were the first */
                tiff_close(p, tiff);
                pdc_fseek(image->fp, 0, SEEK_SET);
                tiff->tif = tiff_open(p, image->fp, &at);
                there = tiff->tif != NULL;
            }
        }
        if (!there) {
            pdc_set_errmsg(p->pdc, 2402,
                           pdc_errprintf(p->pdc, "%d", image->page), "TIFF",
                           pdf_get_image_filename(p, image), 0);
            return -1;
        }

        result = tiff_read(p, imageslot);
        // A slot number or -1 goes straight back, and the guard cleans up on the way. -2 alone
        // leads on to the JPEG reader, which is called once the guard's block has been left.
        if (result != -2)
            return result;
        /* the handle is closed; the JPEG reader's state fills the union */
        guard.armed = false;
    }
    return pdf_process_JPEG_data(p, imageslot);
}
