/* TIFF reading: libtiff reads through the caller's callbacks (the handle's
 * client data is the caller's callback record, which outlives the handle),
 * its messages are formatted here and handed to the log callback, and every
 * single allocation it makes is capped.  Nothing here longjmps. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <tiffio.h>

#include "p_tiff_shim.h"

/* The opaque shim pointer is the TIFF handle itself under another type, so there is no wrapper to
   allocate or free. */
#define TIF(sh) ((TIFF *) (sh))

/* ---- the handle's procedures ----------------------------------------------- */

static tmsize_t pdf_libtiff_read(thandle_t fd, void *buf, tmsize_t size)
{
    const pdf_tiff_callbacks *cb = (const pdf_tiff_callbacks *) fd;

    /* The size is signed here but becomes a size_t below, where a negative value would turn into a
       huge request. */
    if (size <= 0)
        return 0;
    return (tmsize_t) cb->read(cb->opaque, buf, (size_t) size);
}

/* the handle never writes */
static tmsize_t pdf_libtiff_write(thandle_t fd, void *buf, tmsize_t size)
{
    (void) fd;
    (void) buf;
    (void) size;
    return 0;
}

/* The offset type is unsigned, so failure is reported as all bits set, which is what (toff_t) -1
   yields. */
static toff_t pdf_libtiff_seek(thandle_t fd, toff_t off, int whence)
{
    const pdf_tiff_callbacks *cb = (const pdf_tiff_callbacks *) fd;
    int64_t pos;

    /* Larger offsets would turn negative in the cast to int64_t. A backward relative seek arrives
       as such a wrapped value and is refused too. */
    if (off > (toff_t) INT64_MAX)
        return (toff_t) -1;
    pos = cb->seek(cb->opaque, (int64_t) off, whence);
    return pos < 0 ? (toff_t) -1 : (toff_t) pos;
}

/* closing the handle leaves the file open */
static int pdf_libtiff_close(thandle_t fd)
{
    (void) fd;
    return 0;
}

static toff_t pdf_libtiff_size(thandle_t fd)
{
    const pdf_tiff_callbacks *cb = (const pdf_tiff_callbacks *) fd;
    int64_t size = cb->size(cb->opaque);

    /* An unsigned result can't carry a negative error, so an unknown size becomes an empty file. */
    return size < 0 ? 0 : (toff_t) size;
}

/* errors and warnings alike are only logged */
static int pdf_libtiff_error(TIFF *tif, void *user_data, const char *module,
                             const char *fmt, va_list ap)
{
    const pdf_tiff_callbacks *cb = (const pdf_tiff_callbacks *) user_data;
    char msg[PDF_TIFF_MSGLEN];
    char line[PDF_TIFF_MSGLEN + 128];

    (void) tif;
    /* Returning 1 marks the message as handled, which keeps libtiff from passing it on to its
       global handler. */
    if (cb == NULL || cb->log == NULL)
        return 1;
    /* The message is expanded first because a va_list can't be merged into the second format. Both
       calls cut long text to fit. The fixed text takes 13 characters, so a module name of up to
       115 still leaves room for the newline. */
    vsnprintf(msg, sizeof msg, fmt, ap);
    snprintf(line, sizeof line, "\tlibtiff(%s): %s\n",
             module != NULL ? module : "", msg);
    cb->log(cb->opaque, line);
    return 1;                       /* nothing goes to standard error */
}

/* ---- the handle -------------------------------------------------------------- */

pdf_tiff_shim *pdf_tiff_open(const char *name, const pdf_tiff_callbacks *cb,
                             size_t maxalloc)
{
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    TIFF *tif;

    if (opts == NULL)
        return NULL;
    /* The cap applies to each allocation separately, not to their total. */
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, (tmsize_t) maxalloc);
    /* The handlers go in before the open so that messages about a bad header also reach the log. */
    TIFFOpenOptionsSetErrorHandlerExtR(opts, pdf_libtiff_error, (void *) cb);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, pdf_libtiff_error,
                                         (void *) cb);
    /* In the mode, "r" reads and "c" turns off strip chopping, so strip numbers and byte counts
       match the file's own layout. With no map procedures, data comes through the read callback. */
    tif = TIFFClientOpenExt(name, "rc", (thandle_t) cb, pdf_libtiff_read,
                            pdf_libtiff_write, pdf_libtiff_seek,
                            pdf_libtiff_close, pdf_libtiff_size, NULL, NULL,
                            opts);
    /* The handle keeps its own copy of the settings, so the options are freed whether or not the
       open succeeded. */
    TIFFOpenOptionsFree(opts);
    return (pdf_tiff_shim *) tif;
}

void pdf_tiff_close(pdf_tiff_shim *sh)
{
    if (sh != NULL)
        TIFFClose(TIF(sh));
}

const pdf_tiff_callbacks *pdf_tiff_callbacks_of(pdf_tiff_shim *sh)
{
    return (const pdf_tiff_callbacks *) TIFFClientdata(TIF(sh));
}

int pdf_tiff_set_directory(pdf_tiff_shim *sh, unsigned dirnum)
{
    /* Where tdir_t is 16 bits wide, 65536 would wrap to 0 and select the first directory. */
    if (dirnum > 0xFFFFu)
        return 0;
    return TIFFSetDirectory(TIF(sh), (tdir_t) dirnum) == 1;
}

/* ---- tags ------------------------------------------------------------------------ */

/* One getter per C type of tag value: libtiff writes the value through a
 * pointer of the tag's own type, which is then widened for the caller. */
#define PDF_TIFF_GETTER(name, tagtype, valuetype)                            \
    int name(pdf_tiff_shim *sh, unsigned tag, int defaulted,                 \
             valuetype *value)                                               \
    {                                                                        \
        tagtype v = 0;                                                       \
        int ok = defaulted                                                   \
                     ? TIFFGetFieldDefaulted(TIF(sh), (uint32_t) tag, &v)    \
                     : TIFFGetField(TIF(sh), (uint32_t) tag, &v);            \
        if (ok == 1)                                                         \
            *value = v;                                                      \
        return ok == 1;                                                      \
    }

/* The tag type must match the one libtiff uses for that tag, since the variadic call can't check
   it: a 32-bit tag read through the 16-bit getter would overrun v. When the tag is absent, the
   caller's value stays untouched. */
PDF_TIFF_GETTER(pdf_tiff_get_u16, uint16_t, unsigned)
PDF_TIFF_GETTER(pdf_tiff_get_u32, uint32_t, uint32_t)
PDF_TIFF_GETTER(pdf_tiff_get_u64, uint64_t, uint64_t)
PDF_TIFF_GETTER(pdf_tiff_get_float, float, double)

int pdf_tiff_get_extrasamples(pdf_tiff_shim *sh, unsigned *count)
{
    uint16_t n = 0;
    uint16_t *types = NULL;
    /* This tag yields a count and an array, so both pointers must be passed even though only the
       count is kept. */
    int ok = TIFFGetFieldDefaulted(TIF(sh), TIFFTAG_EXTRASAMPLES, &n, &types);
    *count = ok == 1 ? n : 0;
    return ok == 1;
}

/* The three arrays belong to the handle and must not be freed or used after it closes or changes
   directory. The outputs are set only when all three exist. */
int pdf_tiff_get_colormap(pdf_tiff_shim *sh, const uint16_t **r,
                          const uint16_t **g, const uint16_t **b)
{
    uint16_t *rm = NULL, *gm = NULL, *bm = NULL;
    int ok = TIFFGetField(TIF(sh), TIFFTAG_COLORMAP, &rm, &gm, &bm);
    if (ok != 1 || rm == NULL || gm == NULL || bm == NULL)
        return 0;
    *r = rm;
    *g = gm;
    *b = bm;
    return 1;
}

/* ---- layout and data ----------------------------------------------------------- */

int pdf_tiff_is_tiled(pdf_tiff_shim *sh)
{
    return TIFFIsTiled(TIF(sh)) != 0;
}

/* This reports the byte order of the file, not of the host. */
int pdf_tiff_is_bigendian(pdf_tiff_shim *sh)
{
    return TIFFIsBigEndian(TIF(sh)) != 0;
}

uint32_t pdf_tiff_number_of_strips(pdf_tiff_shim *sh)
{
    return TIFFNumberOfStrips(TIF(sh));
}

/* This is the stored, still compressed size, which suits a buffer for pdf_tiff_read_raw_strip. */
uint64_t pdf_tiff_strip_bytecount(pdf_tiff_shim *sh, uint32_t strip)
{
    return TIFFGetStrileByteCount(TIF(sh), strip);
}

/* One decoded row takes this many bytes, so a buffer for pdf_tiff_read_scanline needs at least
   that. */
uint64_t pdf_tiff_scanline_size(pdf_tiff_shim *sh)
{
    return TIFFScanlineSize64(TIF(sh));
}

/* The bytes are copied without decompression, at most size of them; the result is the number
   copied, or -1 on error. */
int64_t pdf_tiff_read_raw_strip(pdf_tiff_shim *sh, uint32_t strip,
                                void *buf, int64_t size)
{
    return (int64_t) TIFFReadRawStrip(TIF(sh), strip, buf, (tmsize_t) size);
}

int pdf_tiff_read_scanline(pdf_tiff_shim *sh, void *buf, uint32_t row)
{
    /* The final 0 picks the first sample plane, which matters only when planes are stored
       separately. */
    return TIFFReadScanline(TIF(sh), buf, row, 0) == 1 ? 1 : -1;
}

/* The caller's raster must hold width * height packed pixels, so 100 by 50 needs 5000 entries. The
   last argument makes decoding stop at the first error. */
int pdf_tiff_read_rgba(pdf_tiff_shim *sh, uint32_t width, uint32_t height,
                       uint32_t *raster, int orientation)
{
    return TIFFReadRGBAImageOriented(TIF(sh), width, height, raster,
                                     orientation, 1);
}

/* Swaps in place, and count is in 16-bit values, not bytes: 0x1234 becomes 0x3412. */
void pdf_tiff_swab_shorts(uint16_t *data, size_t count)
{
    TIFFSwabArrayOfShort(data, (tmsize_t) count);
}

/* Reverses the bit order within each byte in place, so 0x01 becomes 0x80. */
void pdf_tiff_reverse_bits(unsigned char *data, size_t count)
{
    TIFFReverseBits(data, (tmsize_t) count);
}
