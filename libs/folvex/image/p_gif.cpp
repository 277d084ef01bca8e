/* GIF reader: the type test, the block structure up to the first image
 * descriptor (screen descriptor, colour tables, extensions) and the LZW
 * decoder of that frame.  The frame becomes an 8-bit Indexed image over
 * DeviceRGB; its pixels are decoded while the XObject is written, by the
 * one fill of the data source, into a buffer of one byte per pixel.  Later
 * frames of an animated file are never read. */
#include "p_image.h"

#include <cstring>

#include "p_color.h"
#include "p_document.h"
#include "p_filter.h"
#include "p_intern.h"
#include "pc_file.h"
#include "pc_logging.h"

namespace {

/* bit 0x80 of the screen and image flags: a colour table follows */
const int GIF_COLORMAP = 0x80;
/* bit 0x40 of the image flags */
const int GIF_INTERLACE = 0x40;

/* a data sub-block that ends early */
const int GIF_SHORT_BLOCK = -2;

/* the palette while the file is read */
struct gif_palette {
    pdf_colormap map;
    int size;
};

/* a failure recorded for the loader: -1 */
int gif_fail(PDF *p, pdf_image *image, int errnum)
{
    return pdf_image_fail(p, image, "GIF", errnum);
}

/* raised while the frame is decoded */
void gif_corrupt(PDF *p, pdf_image *image)
{
    pdc_error(p->pdc, 2400, "GIF", pdf_get_image_filename(p, image), NULL,
              NULL);
}

unsigned get_le16(const pdc_byte *d)
{
    return (unsigned) d[0] | ((unsigned) d[1] << 8);
}

pdc_bool read_bytes(pdc_file *fp, pdc_byte *buf, size_t n)
{
    return pdc_fread(buf, 1, n, fp) == n;
}

/* One data sub-block into buf: its length, -1 at the end of the file, or
 * GIF_SHORT_BLOCK when the file ends inside it. */
int get_data_block(pdf_image *image, pdc_byte *buf)
{
    pdf_gif_info *gif = &image->info.gif;
    int count = pdc_fgetc(image->fp);

    if (count < 0)
        return -1;
    gif->ZeroDataBlock = count == 0;
    if (count > 0 && !read_bytes(image->fp, buf, (size_t) count))
        return GIF_SHORT_BLOCK;
    return count;
}

/* a sub-block of the frame's data: a short one is corrupt data */
int get_image_block(PDF *p, pdf_image *image, pdc_byte *buf)
{
    int count = get_data_block(image, buf);
    if (count == GIF_SHORT_BLOCK)
        gif_corrupt(p, image);
    return count;
}

/* An extension block after its label.  Only the graphic control extension
 * is used: its transparency bit and index apply to the next frame.
 * Returns 0, or -1 after recording a damaged sub-block. */
int do_extension(PDF *p, pdf_image *image, int label, pdc_bool *transparent,
                 int *transindex)
{
    pdc_byte buf[256];
    int count;

    pdc_logg_cond(p->pdc, 5, trc_image, "\t\tGIF extension 0x%02X\n",
                  label);
    count = get_data_block(image, buf);
    if (count == GIF_SHORT_BLOCK)
        return gif_fail(p, image, 2400);
    if (label == 0xF9 && count >= 4) {
        *transparent = (buf[0] & 0x01) != 0;
        *transindex = buf[3];
    }

    /* the rest up to the terminating empty sub-block (none after an empty
     * first one) */
    while (count > 0) {
        count = get_data_block(image, buf);
        if (count == GIF_SHORT_BLOCK)
            return gif_fail(p, image, 2400);
    }
    return 0;
}

/* A colour table of n entries; false when the file ends inside it. */
pdc_bool read_colormap(pdf_image *image, gif_palette *pal, int n)
{
    pdc_byte rgb[256 * 3];

    if (!read_bytes(image->fp, rgb, (size_t) n * 3))
        return pdc_false;
    std::memset(pal->map, 0, sizeof pal->map);
    std::memcpy(pal->map, rgb, (size_t) n * 3);
    pal->size = n;
    return pdc_true;
}

/* ---- the LZW decoder -------------------------------------------------- */

void init_lzw(PDF *p, pdf_image *image, int input_code_size)
{
    static const char fn[] = "pdf_GIF_initLWZ";
    pdf_gif_info *gif = &image->info.gif;

    if (gif->table == NULL)
        gif->table = (int (*)[PDF_GIF_MAXCODE]) pdc_malloc(
            p->pdc, 2 * PDF_GIF_MAXCODE * sizeof(int), fn);
    if (gif->stack == NULL)
        gif->stack = (int *) pdc_malloc(
            p->pdc, PDF_GIF_STACKSIZE * sizeof(int), fn);

    gif->set_code_size = input_code_size;
    gif->code_size = input_code_size + 1;
    gif->clear_code = 1 << input_code_size;
    gif->end_code = gif->clear_code + 1;
    gif->max_code_size = 2 * gif->clear_code;
    gif->max_code = gif->clear_code + 2;
    gif->curbit = 0;
    gif->lastbit = 0;
    gif->last_byte = 2;
    gif->get_done = pdc_false;
    gif->return_clear = pdc_true;
    gif->sp = gif->stack;
    std::memset(gif->buf, 0, sizeof gif->buf);
}

/* the next sub-block behind the two bytes carried over */
void refill(PDF *p, pdf_image *image)
{
    pdf_gif_info *gif = &image->info.gif;

    gif->buf[0] = gif->buf[gif->last_byte - 2];
    gif->buf[1] = gif->buf[gif->last_byte - 1];
    int count = get_image_block(p, image, &gif->buf[2]);
    if (count <= 0) {
        gif->get_done = pdc_true;
        count = 0;
    }
    gif->last_byte = 2 + count;
    gif->curbit = gif->curbit - gif->lastbit + 16;
    gif->lastbit = (2 + count) * 8;
}

/* The next code of size bits; -1 when the data has ended. */
int next_code(PDF *p, pdf_image *image, int size)
{
    pdf_gif_info *gif = &image->info.gif;

    if (gif->return_clear) {
        gif->return_clear = pdc_false;
        return gif->clear_code;
    }

    if (gif->curbit + size >= gif->lastbit) {
        if (gif->get_done) {
            if (gif->curbit >= gif->lastbit)
                gif_corrupt(p, image);
            return -1;
        }
        /* a code may span several short sub-blocks; the two bytes
         * carried over always hold its unread bits */
        do {
            refill(p, image);
        } while (gif->curbit + size > gif->lastbit && !gif->get_done);
        if (gif->curbit + size > gif->lastbit)
            return -1;
    }

    int ret = 0;
    for (int i = gif->curbit, j = 0; j < size; ++i, ++j)
        ret |= ((gif->buf[i / 8] >> (i % 8)) & 1) << j;
    gif->curbit += size;
    return ret;
}

void push(PDF *p, pdf_image *image, int value)
{
    pdf_gif_info *gif = &image->info.gif;
    if (gif->sp >= gif->stack + PDF_GIF_STACKSIZE)
        gif_corrupt(p, image);
    *gif->sp++ = value;
}

/* The next pixel value; negative at the end code (-2) or at the end of
 * the data (-1). */
int next_lzw(PDF *p, pdf_image *image)
{
    pdf_gif_info *gif = &image->info.gif;
    int (*table)[PDF_GIF_MAXCODE] = gif->table;
    int code;

    while ((code = next_code(p, image, gif->code_size)) >= 0) {
        if (code == gif->clear_code) {
            for (int i = 0; i < gif->clear_code; ++i) {
                table[0][i] = 0;
                table[1][i] = i;
            }
            for (int i = gif->clear_code; i < PDF_GIF_MAXCODE; ++i)
                table[0][i] = table[1][i] = 0;
            gif->code_size = gif->set_code_size + 1;
            gif->max_code_size = 2 * gif->clear_code;
            gif->max_code = gif->clear_code + 2;
            gif->sp = gif->stack;
            do {
                gif->firstcode = next_code(p, image, gif->code_size);
            } while (gif->firstcode == gif->clear_code);
            gif->oldcode = gif->firstcode;
            return gif->firstcode;
        }

        if (code == gif->end_code) {
            if (!gif->ZeroDataBlock) {
                pdc_byte skip[256];
                while (get_image_block(p, image, skip) > 0) {
                }
            }
            return -2;
        }

        int incode = code;
        if (code >= gif->max_code) {
            push(p, image, gif->firstcode);
            code = gif->oldcode;
        }
        while (code >= gif->clear_code) {
            push(p, image, table[1][code]);
            if (code == table[0][code])
                gif_corrupt(p, image);
            code = table[0][code];
        }
        gif->firstcode = table[1][code];
        push(p, image, gif->firstcode);

        if (gif->max_code < PDF_GIF_MAXCODE) {
            table[0][gif->max_code] = gif->oldcode;
            table[1][gif->max_code] = gif->firstcode;
            ++gif->max_code;
            if (gif->max_code >= gif->max_code_size &&
                gif->max_code_size < PDF_GIF_MAXCODE) {
                gif->max_code_size *= 2;
                ++gif->code_size;
            }
        }
        gif->oldcode = incode;

        if (gif->sp > gif->stack)
            return *--gif->sp;
    }
    return code;
}

int next_pixel(PDF *p, pdf_image *image)
{
    pdf_gif_info *gif = &image->info.gif;
    if (gif->sp != NULL && gif->sp > gif->stack)
        return *--gif->sp;
    return next_lzw(p, image);
}

/* Decodes the frame into out (width x height bytes, zeroed): rows top to
 * bottom, or in the four passes of an interlaced frame.  Pixels the data
 * leaves out stay zero. */
void read_image(PDF *p, pdf_image *image, pdc_byte *out, size_t width,
                size_t height)
{
    static const size_t pass_start[4] = {0, 4, 2, 1};
    static const size_t pass_step[4] = {8, 8, 4, 2};
    pdf_gif_info *gif = &image->info.gif;

    gif->ZeroDataBlock = pdc_false;
    int c = pdc_fgetc(image->fp);
    if (c < 0 || c > 11)
        gif_corrupt(p, image);
    init_lzw(p, image, c);

    size_t xpos = 0, ypos = 0;
    int pass = 0;
    for (size_t n = width * height; n > 0; n--) {
        int v = next_pixel(p, image);
        if (v < 0)
            return;
        out[ypos * width + xpos] = (pdc_byte) v;
        if (++xpos < width)
            continue;
        xpos = 0;
        if (!gif->interlace) {
            ypos++;
        } else {
            ypos += pass_step[pass];
            while (ypos >= height && pass < 3) {
                pass++;
                ypos = pass_start[pass];
            }
        }
        if (ypos >= height)
            break;
    }
    (void) next_pixel(p, image);
}

/* ---- the data source --------------------------------------------------- */

void pdf_data_source_GIF_init(PDF *p, PDF_data_source *src)
{
    static const char fn[] = "pdf_data_source_GIF_init";
    pdf_image *image = pdf_image_of_source(p, src);

    src->buffer_length = (size_t) image->width * (size_t) image->height;
    src->buffer_start =
        (pdc_byte *) pdc_calloc(p->pdc, src->buffer_length, fn);
    src->next_byte = NULL;
    src->bytes_available = 0;
}

pdc_bool pdf_data_source_GIF_fill(PDF *p, PDF_data_source *src)
{
    pdf_image *image = pdf_image_of_source(p, src);

    if (src->next_byte != NULL)
        return pdc_false;
    src->next_byte = src->buffer_start;
    src->bytes_available = src->buffer_length;

    if (pdc_try(p->pdc, [&] {
            read_image(p, image, src->buffer_start, (size_t) image->width,
                       (size_t) image->height);
        })) {
        /* the decoder's message stands */
        image->corrupt = pdc_true;
    }
    pdf_cleanup_gif(p, image);

    if (image->corrupt) {
        src->bytes_available = 0;
        return pdc_false;
    }
    return pdc_true;
}

void pdf_data_source_GIF_terminate(PDF *p, PDF_data_source *src)
{
    pdc_free(p->pdc, src->buffer_start);
    src->buffer_start = NULL;
}

/* the frame's XObject, over the palette unless pal is NULL (a soft mask
 * in DeviceGray); returns the slot or -1 */
int write_frame(PDF *p, int imageslot, const gif_palette *pal,
                pdc_bool transparent, int transindex)
{
    pdf_image *image = &p->images[imageslot];

    if (transparent && !image->ignoremask) {
        image->transparent = pdc_true;
        image->transval[0] = (pdc_ushort) transindex;
    } else {
        image->transparent = pdc_false;
    }

    image->src.init = pdf_data_source_GIF_init;
    image->src.fill = pdf_data_source_GIF_fill;
    image->src.terminate = pdf_data_source_GIF_terminate;
    pdf_set_image_source(p, image);
    image->src.buffer_start = NULL;
    image->src.next_byte = NULL;
    image->compression = pdf_comp_none;
    image->use_raw = pdc_false;

    if (pal != NULL) {
        pdf_colormap map;
        std::memcpy(map, pal->map, sizeof map);
        pdf_colorspace cs;
        std::memset(&cs, 0, sizeof cs);
        cs.type = Indexed;
        cs.val.indexed.base = DeviceRGB;
        cs.val.indexed.palette_size = pal->size;
        cs.val.indexed.colormap = &map;
        image->colorspace = pdf_add_colorspace(p, &cs, pdc_false);
    }
    image->in_use = pdc_true;

    try {
        pdf_put_image(p, imageslot, pdc_true, pdc_true);
    } catch (const pdc_exception &) {
        /* the copy was abandoned: the frame buffer is still ours */
        image = &p->images[imageslot];
        pdc_free(p->pdc, image->src.buffer_start);
        image->src.buffer_start = NULL;
        throw;
    }

    if (p->images[imageslot].corrupt)
        return -1;
    return imageslot;
}

} // namespace

/* ---- the type test ------------------------------------------------------ */

pdc_bool pdf_is_GIF_file(PDF *p, pdc_file *fp)
{
    pdc_byte sig[3];

    pdc_logg_cond(p->pdc, 1, trc_image, "\tChecking image type GIF...\n");
    if (!read_bytes(fp, sig, 3) || std::memcmp(sig, "GIF", 3) != 0) {
        pdc_fseek(fp, 0, SEEK_SET);
        return pdc_false;
    }
    return pdc_true;
}

void pdf_cleanup_gif(PDF *p, pdf_image *image)
{
    pdf_gif_info *gif = &image->info.gif;

    if (gif->table != NULL) {
        pdc_free(p->pdc, gif->table);
        gif->table = NULL;
    }
    if (gif->stack != NULL) {
        pdc_free(p->pdc, gif->stack);
        gif->stack = NULL;
    }
    gif->sp = NULL;
}

/* ---- the reader --------------------------------------------------------- */

int pdf_process_GIF_data(PDF *p, int imageslot)
{
    pdc_core *pdc = p->pdc;
    pdf_image *image = &p->images[imageslot];
    pdf_gif_info *gif = &image->info.gif;
    pdc_byte d[9];
    gif_palette pal;
    pdc_bool transparent = pdc_false;
    int transindex = 0;

    gif->table = NULL;
    gif->stack = NULL;
    gif->sp = NULL;

    /* header and logical screen */
    if (!pdf_is_GIF_file(p, image->fp) || !read_bytes(image->fp, d, 3) ||
        (std::memcmp(d, "87a", 3) != 0 && std::memcmp(d, "89a", 3) != 0) ||
        !read_bytes(image->fp, d, 7))
        return gif_fail(p, image, 1054);

    int flags = d[4];
    int aspect = d[6];

    /* A file without colour tables gets a black palette of the size the
     * screen descriptor gives. */
    std::memset(pal.map, 0, sizeof pal.map);
    pal.size = 2 << (flags & 7);
    if ((flags & GIF_COLORMAP) && !read_colormap(image, &pal, pal.size))
        return gif_fail(p, image, 2410);

    if (aspect != 0) {
        image->dpi_x = -(aspect + 15) / 64.0;
        image->dpi_y = -1;
    }
    pdc_logg_cond(pdc, 5, trc_image,
                  "\t\tscreen %u x %u, flags 0x%02X, aspect %d\n",
                  get_le16(d), get_le16(d + 2), flags, aspect);

    /* blocks up to the first image descriptor */
    for (;;) {
        int c = pdc_fgetc(image->fp);
        if (c < 0)
            return gif_fail(p, image, 1056);

        if (c == 0x3B)                  /* trailer: no frame at all */
            return gif_fail(p, image, 2400);

        if (c == 0x21) {                /* extension */
            int label = pdc_fgetc(image->fp);
            if (label < 0)
                return gif_fail(p, image, 1056);
            if (do_extension(p, image, label, &transparent, &transindex) < 0)
                return -1;
            continue;
        }

        if (c != 0x2C)                  /* anything else is skipped */
            continue;

        /* the image descriptor of the first frame */
        if (!read_bytes(image->fp, d, 9))
            return gif_fail(p, image, 1056);

        unsigned width = get_le16(d + 4);
        unsigned height = get_le16(d + 6);
        int iflags = d[8];
        pdc_bool asmask = pdc_false;

        pdc_logg_cond(pdc, 5, trc_image,
                      "\t\tframe %u x %u, flags 0x%02X\n", width, height,
                      iflags);
        if (width == 0 || height == 0)
            return gif_fail(p, image, 2400);
        if ((pdc_off_t) width * (pdc_off_t) height > PDF_IMAGE_MAX_BYTES) {
            pdc_set_errmsg(pdc, 2401, "GIF", pdf_get_image_filename(p, image),
                           pdc_errprintf(pdc, "%u", width),
                           pdc_errprintf(pdc, "%u", height));
            return -1;
        }

        image->components = 1;
        image->bpc = 8;
        image->width = width;
        image->height = height;
        gif->interlace = (iflags & GIF_INTERLACE) != 0;

        if (image->imagemask) {
            if (p->compatibility <= PDF_1_3)
                return gif_fail(p, image, 2408);
            /* 8-bit indexes mask softly, never as a stencil */
            image->imagemask = pdc_false;
            image->colorspace = DeviceGray;
            asmask = pdc_true;
        }

        if ((iflags & GIF_COLORMAP) &&
            !read_colormap(image, &pal, 2 << (iflags & 7)))
            return gif_fail(p, image, 2410);

        return write_frame(p, imageslot, asmask ? NULL : &pal, transparent,
                           transindex);
    }
}
