/* BMP reader: the type test, the file header, the 12-byte (OS/2) or
 * 40-byte (Windows) info header, colour masks and palette, and the pixel
 * rows: uncompressed, RLE8, RLE4, or 16- and 32-bit pixels with colour
 * masks.  Palette images become Indexed images over DeviceRGB, deeper ones
 * 8-bit DeviceRGB images.  Rows are converted one at a time while the
 * XObject is written and go to the PDF in file order; a bottom-up file
 * gets a negative slot height, which placement turns upright. */
#include "p_image.h"

#include <climits>
#include <cstring>

#include "p_color.h"
#include "p_document.h"
#include "p_filter.h"
#include "p_intern.h"
#include "pc_file.h"
#include "pc_logging.h"

namespace {

/* size of the file header and of the two info headers read */
const int BMP_FILEHEADER = 14;
const pdc_uint32 BMP_OS2_INFO = 12;
const pdc_uint32 BMP_WIN_INFO = 40;

enum {
    BMP_RGB = 0,
    BMP_RLE8 = 1,
    BMP_RLE4 = 2,
    BMP_BITFIELDS = 3
};

unsigned get_le16(const pdc_byte *d)
{
    return (unsigned) d[0] | ((unsigned) d[1] << 8);
}

pdc_uint32 get_le32(const pdc_byte *d)
{
    return (pdc_uint32) d[0] | ((pdc_uint32) d[1] << 8) |
           ((pdc_uint32) d[2] << 16) | ((pdc_uint32) d[3] << 24);
}

pdc_bool read_bytes(pdc_file *fp, pdc_byte *buf, size_t n)
{
    return pdc_fread(buf, 1, n, fp) == n;
}

/* a failure recorded for the loader: -1 */
int bmp_fail(PDF *p, pdf_image *image, int errnum, const char *parm = NULL)
{
    return pdf_image_fail(p, image, "BMP", errnum, parm);
}

/* the lowest set bit of a colour mask (32 for none) and the largest value
 * the mask holds */
void analyse_mask(pdc_uint32 mask, pdc_ushort *move, pdc_uint32 *max)
{
    pdc_ushort shift = 0;
    while (shift < 32 && !(mask & ((pdc_uint32) 1 << shift)))
        shift++;
    *move = shift;
    *max = shift < 32 ? mask >> shift : 0;
}

/* one colour of a masked pixel, scaled to 0..255 */
pdc_byte mask_value(pdc_uint32 pixel, pdc_uint32 mask, pdc_ushort move,
                    pdc_uint32 max)
{
    if (max == 0)
        return 0;
    uint64_t v = (uint64_t) (pixel & mask) >> move;
    return (pdc_byte) (v * 255 / max);
}

void convert_masked(const pdf_bmp_info *bmp, pdc_uint32 pixel, pdc_byte *out)
{
    out[0] = mask_value(pixel, bmp->redmask, bmp->redmove, bmp->redmax);
    out[1] = mask_value(pixel, bmp->greenmask, bmp->greenmove,
                        bmp->greenmax);
    out[2] = mask_value(pixel, bmp->bluemask, bmp->bluemove, bmp->bluemax);
}

/* ---- the data source --------------------------------------------------- */

void pdf_data_source_BMP_init(PDF *p, PDF_data_source *src)
{
    static const char fn[] = "pdf_data_source_BMP_init";
    pdf_image *image = pdf_image_of_source(p, src);
    pdf_bmp_info *bmp = &image->info.bmp;

    src->buffer_length = bmp->rowbytes_buf;
    src->buffer_start =
        (pdc_byte *) pdc_calloc(p->pdc, bmp->rowbytes_pad, fn);
    src->next_byte = src->buffer_start;
    src->bytes_available = bmp->rowbytes_pdf;
}

/* a 16-bit row from memory (the last one may lack its padding); false at
 * the end of the data */
pdc_bool fill_16bit(pdf_bmp_info *bmp, pdc_byte *row, size_t width)
{
    size_t left = bmp->pos != NULL ? (size_t) (bmp->end - bmp->pos) : 0;
    if (left < 2 * width)
        return pdc_false;
    for (size_t j = 0; j < width; j++)
        convert_masked(bmp, get_le16(bmp->pos + 2 * j), row + 3 * j);
    bmp->pos += left < bmp->rowbytes ? left : bmp->rowbytes;
    return pdc_true;
}

/* a stored row from the file; false when nothing is left */
pdc_bool fill_uncompressed(pdf_image *image, pdc_byte *row)
{
    pdf_bmp_info *bmp = &image->info.bmp;
    size_t width = (size_t) image->width;

    size_t got = pdc_fread(row, 1, bmp->rowbytes_pad, image->fp);
    if (got == 0)
        return pdc_false;
    if (got < bmp->rowbytes_buf)
        std::memset(row + got, 0, bmp->rowbytes_buf - got);

    if (bmp->bpp == 32) {
        /* compacted in place: pixel i is read before bytes 3i..3i+2 are
         * written */
        for (size_t i = 0; i < width; i++)
            convert_masked(bmp, get_le32(row + 4 * i), row + 3 * i);
    } else if (bmp->bpp == 24) {
        for (size_t i = 0; i < width; i++) {
            pdc_byte t = row[3 * i];
            row[3 * i] = row[3 * i + 2];
            row[3 * i + 2] = t;
        }
    }
    return pdc_true;
}

/* One RLE8 or RLE4 row from memory.  A row ends at an end-of-line, end of
 * bitmap or delta marker; pixels beyond its width are dropped up to
 * there (encoders pad odd widths with one), but a row that overflows by
 * more than its width is corrupt.  Returns 1 for a row, 0 at the end of
 * the data, -1 for corrupt data. */
int fill_rle(pdf_bmp_info *bmp, pdc_byte *row, size_t width)
{
    const pdc_bool rle8 = bmp->compression == BMP_RLE8;
    const size_t rb = bmp->rowbytes;
    const pdc_byte *pos = bmp->pos;
    const pdc_byte *end = bmp->end;
    size_t col = 0;                 /* bytes of the row written */
    size_t x = 0;                   /* pixels of the row written */
    size_t dropped = 0;             /* pixels beyond the row */
    pdc_bool high = pdc_true;

    if (pos == NULL || pos >= end)
        return 0;
    if (bmp->skiprows > 0) {
        std::memset(row, 0, rb);
        bmp->skiprows--;
        return 1;
    }

    /* n pixels beyond the row; false once they are too many */
    auto drop = [&](size_t n) -> pdc_bool {
        dropped += n;
        return dropped <= width;
    };
    /* one RLE4 pixel: the high nibble replaces the byte, the low one is
     * or-ed in */
    auto put4 = [&](int nibble) -> pdc_bool {
        if (x >= width)
            return drop(1);
        if (high) {
            row[col] = (pdc_byte) (nibble << 4);
            high = pdc_false;
        } else {
            row[col] = (pdc_byte) (row[col] | nibble);
            col++;
            high = pdc_true;
        }
        x++;
        return pdc_true;
    };
    /* up to n RLE8 pixels from d, or of value v when d is NULL */
    auto put8 = [&](const pdc_byte *d, int v, size_t n) -> pdc_bool {
        size_t fit = n < width - x ? n : width - x;
        if (d != NULL)
            std::memcpy(row + col, d, fit);
        else
            std::memset(row + col, v, fit);
        col += fit;
        x += fit;
        return fit == n || drop(n - fit);
    };
    /* zeroes the rest of the row; returns the bytes zeroed */
    auto zero_rest = [&]() -> size_t {
        if (!high) {
            col++;
            high = pdc_true;
        }
        size_t n = col < rb ? rb - col : 0;
        if (n > 0)
            std::memset(row + col, 0, n);
        col = rb;
        x = width;
        return n;
    };

    for (;;) {
        if (end - pos < 2) {
            /* the data ends: a full row stands */
            if (x < width)
                return -1;
            zero_rest();
            pos = end;
            break;
        }
        int count = pos[0];
        int value = pos[1];

        if (count > 0) {                        /* encoded run */
            if (rle8) {
                if (!put8(NULL, value, (size_t) count))
                    return -1;
            } else {
                for (int i = 0; i < count; i++)
                    if (!put4(i % 2 == 0 ? value >> 4 : value & 0x0F))
                        return -1;
            }
            pos += 2;
        } else if (value >= 3) {                /* absolute run */
            size_t nbytes = rle8 ? (size_t) value : (size_t) (value + 1) / 2;
            const pdc_byte *d = pos + 2;
            if ((size_t) (end - d) < nbytes)
                return -1;
            if (rle8) {
                if (!put8(d, 0, (size_t) value))
                    return -1;
            } else {
                for (int i = 0; i < value; i++)
                    if (!put4(i % 2 == 0 ? d[i / 2] >> 4 : d[i / 2] & 0x0F))
                        return -1;
            }
            pos = d + nbytes;
            if ((nbytes & 1) && pos < end)
                pos++;                          /* padding to a word */
        } else if (value < 2) {                 /* end of line or bitmap */
            zero_rest();
            pos += 2;
            break;
        } else {                                /* delta */
            if (end - pos < 4)
                return -1;
            size_t dx = pos[2];
            size_t dy = pos[3];
            if (zero_rest() != dx)
                return -1;
            bmp->skiprows = dy;
            pos += 4;
            break;
        }
    }

    bmp->pos = (pdc_byte *) pos;
    return 1;
}

pdc_bool pdf_data_source_BMP_fill(PDF *p, PDF_data_source *src)
{
    (void) p;
    pdf_image *image = pdf_image_of_source(p, src);
    pdf_bmp_info *bmp = &image->info.bmp;
    pdc_byte *row = src->buffer_start;
    pdc_bool got;

    /* never more rows than the header announces */
    if (bmp->rows_left == 0) {
        src->bytes_available = 0;
        return pdc_false;
    }

    if (bmp->bpp == 16) {
        got = fill_16bit(bmp, row, (size_t) image->width);
    } else if (bmp->compression == BMP_RLE8 ||
               bmp->compression == BMP_RLE4) {
        int r = fill_rle(bmp, row, (size_t) image->width);
        if (r < 0) {
            image->corrupt = pdc_true;
            src->bytes_available = 0;
            return pdc_false;
        }
        got = r > 0;
    } else {
        got = fill_uncompressed(image, row);
    }

    if (!got) {
        src->bytes_available = 0;
        return pdc_false;
    }
    bmp->rows_left--;
    src->next_byte = row;
    src->bytes_available = bmp->rowbytes_pdf;
    return pdc_true;
}

void pdf_data_source_BMP_terminate(PDF *p, PDF_data_source *src)
{
    pdf_image *image = pdf_image_of_source(p, src);
    pdf_bmp_info *bmp = &image->info.bmp;

    pdc_free(p->pdc, src->buffer_start);
    src->buffer_start = NULL;
    pdc_free(p->pdc, bmp->bitmap);
    bmp->bitmap = NULL;
    bmp->pos = NULL;
    bmp->end = NULL;
}

/* the header values of one file */
struct bmp_header {
    pdc_uint32 offset;              /* bitmap offset */
    pdc_uint32 infosize;
    pdc_sint32 width;
    pdc_sint32 height;
    unsigned bpp;
    pdc_uint32 compression;
    pdc_uint32 bitmapsize;
    pdc_sint32 xppm;
    pdc_sint32 yppm;
    pdc_uint32 colors;
    int entrysize;                  /* bytes per palette entry */
};

/* reads the file header and the info header; 0 or -1 */
int read_headers(PDF *p, pdf_image *image, bmp_header *h)
{
    pdc_byte d[BMP_WIN_INFO];

    if (!read_bytes(image->fp, d, 16))
        return bmp_fail(p, image, 2400);
    h->offset = get_le32(d + 8);
    h->infosize = get_le32(d + 12);
    if (h->infosize != BMP_OS2_INFO && h->infosize != BMP_WIN_INFO)
        return bmp_fail(p, image, 2444);

    if (!read_bytes(image->fp, d, h->infosize - 4))
        return bmp_fail(p, image, 2400);

    if (h->infosize == BMP_OS2_INFO) {
        h->width = (pdc_sint32) (int16_t) get_le16(d);
        h->height = (pdc_sint32) (int16_t) get_le16(d + 2);
        h->bpp = get_le16(d + 6);
        h->entrysize = 3;
    } else {
        h->width = (pdc_sint32) get_le32(d);
        h->height = (pdc_sint32) get_le32(d + 4);
        h->bpp = get_le16(d + 10);
        h->compression = get_le32(d + 12);
        h->bitmapsize = get_le32(d + 16);
        h->xppm = (pdc_sint32) get_le32(d + 20);
        h->yppm = (pdc_sint32) get_le32(d + 24);
        h->colors = get_le32(d + 28);
        h->entrysize = 4;
    }
    return 0;
}

/* the pixel layout must be one this reader decodes; 0 or -1 */
int check_layout(PDF *p, pdf_image *image, const bmp_header *h)
{
    if (h->width <= 0 || h->height == 0 || h->height == INT_MIN)
        return bmp_fail(p, image, 2400);

    switch (h->bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        break;
    default:
        return bmp_fail(p, image, 2404,
                        pdc_errprintf(p->pdc, "%u", h->bpp));
    }

    /* each compression belongs to its own depths */
    pdc_bool ok;
    switch (h->compression) {
    case BMP_RGB:
        ok = pdc_true;
        break;
    case BMP_RLE8:
        ok = h->bpp == 8;
        break;
    case BMP_RLE4:
        ok = h->bpp == 4;
        break;
    case BMP_BITFIELDS:
        ok = h->bpp == 16 || h->bpp == 32;
        break;
    default:
        ok = pdc_false;
        break;
    }
    if (!ok)
        return bmp_fail(p, image, 2446);
    return 0;
}

/* the reader after the type test; the slot or -1 */
int read_bmp(PDF *p, int imageslot)
{
    static const char fn[] = "pdf_process_BMP_data";
    pdc_core *pdc = p->pdc;
    pdf_image *image = &p->images[imageslot];
    pdf_bmp_info *bmp = &image->info.bmp;
    bmp_header h = {};
    pdc_byte d[12];

    if (read_headers(p, image, &h) < 0)
        return -1;

    pdc_logg_cond(pdc, 5, trc_image,
                  "\t\tbitmap offset = %lu\n\t\tinfo header size = %lu\n"
                  "\t\twidth = %ld\n\t\theight = %ld\n"
                  "\t\tbits per pixel = %u\n\t\tcompression = %lu\n"
                  "\t\tbitmap size = %lu\n\t\tx pixels per metre = %ld\n"
                  "\t\ty pixels per metre = %ld\n\t\tcolors = %lu\n",
                  (unsigned long) h.offset, (unsigned long) h.infosize,
                  (long) h.width, (long) h.height, h.bpp,
                  (unsigned long) h.compression,
                  (unsigned long) h.bitmapsize, (long) h.xppm,
                  (long) h.yppm, (unsigned long) h.colors);

    if (check_layout(p, image, &h) < 0)
        return -1;

    pdc_off_t headers = BMP_FILEHEADER + (pdc_off_t) h.infosize;
    if (h.compression == BMP_BITFIELDS) {
        if (!read_bytes(image->fp, d, 12))
            return bmp_fail(p, image, 2400);
        bmp->redmask = get_le32(d);
        bmp->greenmask = get_le32(d + 4);
        bmp->bluemask = get_le32(d + 8);
        headers += 12;
    }

    /* the sizes, all in 64 bits */
    const int64_t width = h.width;
    const int64_t rows = h.height < 0 ? -(int64_t) h.height : h.height;
    const int64_t b = h.bpp == 16 ? 24 : h.bpp;
    const int64_t bpp_pdf = h.bpp < 16 ? h.bpp : 24;
    const int64_t pad = 4 * ((b * width + 31) / 32);
    const int64_t rowbuf = (b * width + 7) / 8;
    const int64_t rowpdf = (bpp_pdf * width + 7) / 8;
    if (pad > PDF_IMAGE_MAX_BYTES || rowpdf * rows > PDF_IMAGE_MAX_BYTES) {
        pdc_set_errmsg(pdc, 2401, "BMP", pdf_get_image_filename(p, image),
                       pdc_errprintf(pdc, "%lld", (long long) width),
                       pdc_errprintf(pdc, "%lld", (long long) rows));
        return -1;
    }

    image->bpc = (int) h.bpp;
    image->width = (double) width;
    image->height = h.height < 0 ? (double) rows : -(double) rows;
    image->dpi_x = h.xppm * 0.0254;
    image->dpi_y = h.yppm * 0.0254;
    bmp->bpp = (pdc_ushort) h.bpp;

    pdc_off_t filesize = pdc_file_size(image->fp);

    if (h.bpp < 16) {
        /* the palette, which must fit between the headers and the bitmap */
        pdc_uint32 count = h.colors != 0 ? h.colors : (pdc_uint32) 1 << h.bpp;
        pdc_off_t gap = (pdc_off_t) h.offset - headers;
        if (count > 256 ||
            (pdc_off_t) count * h.entrysize > (gap > 0 ? gap : 0))
            return bmp_fail(p, image, 2400);

        pdc_byte raw[256 * 4];
        if (!read_bytes(image->fp, raw, (size_t) count * h.entrysize))
            return bmp_fail(p, image, 2400);

        pdf_colormap map;
        std::memset(map, 0, sizeof map);
        for (pdc_uint32 i = 0; i < count; i++) {
            const pdc_byte *e = raw + (size_t) i * h.entrysize;
            map[i][0] = e[2];
            map[i][1] = e[1];
            map[i][2] = e[0];
        }
        pdc_logg_cond(pdc, 5, trc_image,
                      "\t\t\tcolor map with %d colors generated\n",
                      (int) count);

        image->components = 1;
        if (!image->imagemask) {
            pdf_colorspace cs;
            std::memset(&cs, 0, sizeof cs);
            cs.type = Indexed;
            cs.val.indexed.base = DeviceRGB;
            cs.val.indexed.palette_size = (int) count;
            cs.val.indexed.colormap = &map;
            image->colorspace = pdf_add_colorspace(p, &cs, pdc_false);
        }
    } else {
        if ((pdc_off_t) h.offset < headers)
            return bmp_fail(p, image, 2400);
        image->colorspace = DeviceRGB;
        image->components = 3;
        image->bpc = 8;
        if (h.compression != BMP_BITFIELDS) {
            if (h.bpp == 16) {
                bmp->redmask = 0x7C00;
                bmp->greenmask = 0x3E0;
                bmp->bluemask = 0x1F;
            } else {
                bmp->redmask = 0xFF0000;
                bmp->greenmask = 0xFF00;
                bmp->bluemask = 0xFF;
            }
        }
        analyse_mask(bmp->redmask, &bmp->redmove, &bmp->redmax);
        analyse_mask(bmp->greenmask, &bmp->greenmove, &bmp->greenmax);
        analyse_mask(bmp->bluemask, &bmp->bluemove, &bmp->bluemax);
    }

    /* a stencil mask, or a gray image serving as a soft mask */
    if (image->imagemask) {
        if (image->components > 1)
            return bmp_fail(p, image, 2406);
        if (p->compatibility <= PDF_1_3 && image->bpc != 1)
            return bmp_fail(p, image, 2408);
        if (image->bpc > 1)
            image->imagemask = pdc_false;
        image->colorspace = DeviceGray;
    }

    bmp->compression = h.compression;
    bmp->rowbytes_pad = (size_t) pad;
    bmp->rowbytes_buf = (size_t) rowbuf;
    bmp->rowbytes_pdf = (size_t) rowpdf;
    if (h.bpp == 4)
        bmp->rowbytes = (size_t) rowbuf;
    else if (h.bpp == 16)
        bmp->rowbytes = (size_t) (4 * ((16 * width + 31) / 32));
    else
        bmp->rowbytes = (size_t) (h.bpp * width / 8);
    bmp->skiprows = 0;
    bmp->rows_left = (size_t) rows;
    bmp->bitmap = NULL;
    bmp->pos = NULL;
    bmp->end = NULL;
    pdc_logg_cond(pdc, 5, trc_image,
                  "\t\trowbytes = %lu\n\t\trowbytes_pad = %lu\n"
                  "\t\trowbytes_buf = %lu\n\t\trowbytes_pdf = %lu\n",
                  (unsigned long) bmp->rowbytes,
                  (unsigned long) bmp->rowbytes_pad,
                  (unsigned long) bmp->rowbytes_buf,
                  (unsigned long) bmp->rowbytes_pdf);

    /* the pixel data starts at the bitmap offset */
    if ((pdc_off_t) h.offset > filesize ||
        pdc_fseek(image->fp, (pdc_off_t) h.offset, SEEK_SET) != 0)
        return bmp_fail(p, image, 2400);

    /* the file must hold every row of an uncompressed bitmap (the last
     * one without its padding) */
    const pdc_bool rle = h.compression == BMP_RLE8 ||
                         h.compression == BMP_RLE4;
    const pdc_off_t left = filesize - (pdc_off_t) h.offset;
    const int64_t stride = 4 * (((int64_t) h.bpp * width + 31) / 32);
    const int64_t stored = (rows - 1) * stride +
                           ((int64_t) h.bpp * width + 7) / 8;
    if (!rle && left < stored)
        return bmp_fail(p, image, 2400);

    if (h.bpp == 16 || rle) {
        pdc_off_t size = h.bitmapsize;
        if (size == 0) {
            size = left;
            pdc_logg_cond(pdc, 5, trc_image,
                          "\t\t\tcalculated bitmapsize = %lld\n",
                          (long long) size);
        }
        if (size > left)
            return bmp_fail(p, image, 2400);
        /* uncompressed rows are as long as the header makes them */
        if (!rle)
            size = left < rows * stride ? left : rows * stride;
        if (size > 0) {
            bmp->bitmap = (pdc_byte *) pdc_malloc(pdc, (size_t) size, fn);
            if (!read_bytes(image->fp, bmp->bitmap, (size_t) size)) {
                pdc_free(pdc, bmp->bitmap);
                bmp->bitmap = NULL;
                return bmp_fail(p, image, 2400);
            }
            bmp->pos = bmp->bitmap;
            bmp->end = bmp->bitmap + size;
        }
    }

    image->src.init = pdf_data_source_BMP_init;
    image->src.fill = pdf_data_source_BMP_fill;
    image->src.terminate = pdf_data_source_BMP_terminate;
    pdf_set_image_source(p, image);
    image->src.buffer_start = NULL;
    image->compression = pdf_comp_none;
    image->use_raw = pdc_false;
    image->in_use = pdc_true;

    try {
        pdf_put_image(p, imageslot, pdc_true, pdc_true);
    } catch (const pdc_exception &) {
        /* the copy was abandoned before the source was terminated */
        image = &p->images[imageslot];
        pdc_free(pdc, image->src.buffer_start);
        image->src.buffer_start = NULL;
        pdc_free(pdc, image->info.bmp.bitmap);
        image->info.bmp.bitmap = NULL;
        throw;
    }

    image = &p->images[imageslot];
    if (image->corrupt)
        return bmp_fail(p, image, 2400);
    return imageslot;
}

} // namespace

/* ---- the type test ------------------------------------------------------ */

pdc_bool pdf_is_BMP_file(PDF *p, pdc_file *fp)
{
    pdc_byte sig[2];

    pdc_logg_cond(p->pdc, 1, trc_image, "\tChecking image type BMP...\n");
    if (!read_bytes(fp, sig, 2) || sig[0] != 'B' || sig[1] != 'M') {
        pdc_fseek(fp, 0, SEEK_SET);
        return pdc_false;
    }
    return pdc_true;
}

/* ---- the reader --------------------------------------------------------- */

int pdf_process_BMP_data(PDF *p, int imageslot)
{
    pdf_image *image = &p->images[imageslot];

    std::memset(&image->info.bmp, 0, sizeof image->info.bmp);
    if (!pdf_is_BMP_file(p, image->fp))
        return bmp_fail(p, image, 1054);
    return read_bmp(p, imageslot);
}
