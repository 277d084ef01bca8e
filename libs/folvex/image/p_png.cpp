/* PNG reader: the type test and the decoding of a PNG file (through libpng,
 * behind the C shim in p_png_shim.c) into samples a PDF image can carry:
 * 16-bit samples are stripped below PDF 1.5, alpha is dropped or composited
 * onto the background, a palette becomes an Indexed colour space and a tRNS
 * chunk a colour key.  The whole image is decoded before its XObject is
 * begun; the rows then go to the XObject writer, which compresses them. */
#include "p_image.h"

#include <cstdint>
#include <cstring>

#include "p_color.h"
#include "p_document.h"
#include "p_intern.h"
#include "p_png_shim.h"
#include "pc_file.h"
#include "pc_logging.h"

namespace {

/* largest decoded image held in memory, in bytes */
const std::uint64_t PNG_MAX_RASTER = 0x7FFFFFFF;

/* largest width and height libpng is to accept from a header */
const unsigned long PNG_MAX_SIDE = 0x7FFFFFFF;

const char PNG_FN[] = "pdf_process_PNG_data";

/* what the shim's callbacks reach */
struct png_io {
    PDF *p;
    pdc_file *fp;
};

} // namespace

/* The callbacks run between libpng's frames: nothing may leave them by
 * exception. */
extern "C" {

static size_t pdf_png_read_cb(void *opaque, unsigned char *buf, size_t len)
{
    png_io *io = (png_io *) opaque;
    return pdf_no_throw<size_t>(
        0, [&] { return pdc_fread(buf, 1, len, io->fp); });
}

static void *pdf_png_malloc_cb(void *opaque, size_t size)
{
    png_io *io = (png_io *) opaque;
    return pdf_no_throw<void *>(NULL, [&] {
        return pdc_malloc_nothrow(io->p->pdc, size, "libpng");
    });
}

static void pdf_png_free_cb(void *opaque, void *mem)
{
    png_io *io = (png_io *) opaque;
    pdf_no_throw([&] { pdc_free(io->p->pdc, mem); });
}

static void pdf_png_log_cb(void *opaque, const char *line)
{
    png_io *io = (png_io *) opaque;
    pdf_no_throw([&] {
        (void) pdc_try(io->p->pdc, [&] {
            pdc_logg_cond(io->p->pdc, 5, trc_image, "%s", line);
        });
    });
}

} // extern "C"

namespace {

/* a failure recorded for the loader: -1 */
int png_fail(PDF *p, pdf_image *image, int errnum, const char *parm1)
{
    return pdf_image_fail(p, image, "PNG", errnum, parm1);
}

/* a shim status other than ok as the reader's failure */
int png_status_fail(PDF *p, pdf_image *image, pdf_png_status st)
{
    switch (st) {
    case pdf_png_nomem:
        pdc_error(p->pdc, 1000, PNG_FN, NULL, NULL, NULL);
        return -1;
    case pdf_png_short_read:
        return png_fail(p, image, 2400, "PNG");
    default:
        /* libpng's own complaint names no file */
        pdc_set_errmsg(p->pdc, 2400, "PNG", "?", NULL, NULL);
        return -1;
    }
}

/* releases the libpng structures and the decoded image on every way out */
struct png_guard {
    PDF *p;
    pdf_image *image;
    pdf_png_shim *sh = NULL;
    pdc_byte **rows = NULL;

    ~png_guard()
    {
        pdf_png_info *png = &image->info.png;
        pdf_png_shim_delete(sh);
        png->png_ptr = NULL;
        png->info_ptr = NULL;
        if (rows != NULL)
            pdc_free(p->pdc, rows);
        if (png->raster != NULL)
            pdc_free(p->pdc, png->raster);
        png->raster = NULL;
    }
};

/* ---- the data source: rows of the decoded image -------------------------- */

void pdf_data_source_PNG_init(PDF *p, PDF_data_source *src)
{
    (void) p;
    pdf_image *image = pdf_image_of_source(p, src);
    image->info.png.cur_line = 0;
    src->buffer_length = image->info.png.rowbytes;
}

pdc_bool pdf_data_source_PNG_fill(PDF *p, PDF_data_source *src)
{
    (void) p;
    pdf_image *image = pdf_image_of_source(p, src);
    pdf_png_info *png = &image->info.png;

    if (png->raster == NULL || png->cur_line < 0 ||
        (double) png->cur_line >= image->height)
        return pdc_false;
    src->next_byte = png->raster + (size_t) png->cur_line * png->rowbytes;
    src->bytes_available = png->rowbytes;
    png->cur_line++;
    return pdc_true;
}

void pdf_data_source_PNG_terminate(PDF *p, PDF_data_source *src)
{
    (void) p;
    (void) src;
}

/* A colour key as the delivered samples carry it: 16-bit values keep their
 * high byte when the samples are stripped to 8 bits and stay whole
 * otherwise; gray is shifted down to its significant bits as the samples
 * are. */
pdc_ushort png_key(unsigned value, int depth, pdc_bool strip16, int shift)
{
    if (depth == 16 && strip16)
        value >>= 8;
    if (shift > 0)
        value >>= shift;
    return (pdc_ushort) value;
}

/* everything after the signature; returns the slot or -1 */
int png_read(PDF *p, int imageslot, png_guard &g)
{
    pdc_core *pdc = p->pdc;
    pdf_image *image = &p->images[imageslot];
    pdf_png_info *png = &image->info.png;
    pdf_png_header hdr;

    pdf_png_shim_set_limits(g.sh, PNG_MAX_SIDE, PNG_MAX_SIDE);
    pdf_png_status st = pdf_png_shim_read_info(g.sh, &hdr);
    if (st != pdf_png_ok)
        return png_status_fail(p, image, st);

    image->width = (double) hdr.width;
    image->height = (double) hdr.height;
    image->bpc = hdr.bit_depth;

    pdc_logg_cond(pdc, 5, trc_image,
                  "\tPNG: %lu x %lu, bit depth %d, color type %d%s\n",
                  hdr.width, hdr.height, hdr.bit_depth, hdr.color_type,
                  hdr.interlaced ? ", interlaced" : "");

    pdf_png_transforms xf;
    std::memset(&xf, 0, sizeof xf);

    pdc_bool strip16 = hdr.bit_depth == 16 && p->compatibility < PDF_1_5;
    if (strip16) {
        xf.strip_16 = 1;
        image->bpc = 8;
    }
    /* depth of the delivered samples */
    int depth = strip16 ? 8 : hdr.bit_depth;
    int grayshift = 0;

    switch (hdr.color_type) {
    case 4:                         /* gray with alpha */
        if (image->ignoremask)
            xf.strip_alpha = 1;
        [[fallthrough]];
    case 0:                         /* gray */
        if (hdr.has_sbit) {
            xf.shift = 1;
            if (hdr.sbit_gray > 0 && hdr.sbit_gray < depth)
                grayshift = depth - hdr.sbit_gray;
        }
        image->colorspace = DeviceGray;
        image->components = 1;
        break;

    case 6:                         /* RGB with alpha */
        if (image->ignoremask)
            xf.strip_alpha = 1;
        [[fallthrough]];
    case 2:                         /* RGB */
        /* a colour space chosen by the loader must fit three samples */
        if (image->colorspace == -1 ||
            pdf_color_components(p, image->colorspace) != 3)
            image->colorspace = DeviceRGB;
        image->components = 3;
        break;

    case 3: {                       /* palette */
        image->components = 1;
        if (image->imagemask) {
            image->colorspace = DeviceGray;
            break;
        }
        if (hdr.num_palette <= 0)
            return png_fail(p, image, 2400, "PNG");
        pdf_colormap colormap;
        std::memset(colormap, 0, sizeof colormap);
        std::memcpy(colormap, hdr.palette, (size_t) hdr.num_palette * 3);
        pdf_colorspace cs;
        std::memset(&cs, 0, sizeof cs);
        cs.type = Indexed;
        cs.val.indexed.base = DeviceRGB;
        cs.val.indexed.palette_size = hdr.num_palette;
        cs.val.indexed.colormap = &colormap;
        image->colorspace = pdf_add_colorspace(p, &cs, pdc_false);
        break;
    }

    default:
        return png_fail(p, image, 2400, "PNG");
    }

    if (image->imagemask) {
        if (image->components != 1)
            return png_fail(p, image, 2406, NULL);
        if (p->compatibility == PDF_1_3) {
            if (image->bpc != 1)
                return png_fail(p, image, 2408, NULL);
        } else if (image->bpc > 1) {
            /* masks softly */
            image->imagemask = pdc_false;
        }
        image->colorspace = DeviceGray;
    }

    /* resolution */
    if (hdr.x_ppm != 0 && hdr.y_ppm != 0) {
        image->dpi_x = (double) hdr.x_ppm * 0.0254;
        image->dpi_y = (double) hdr.y_ppm * 0.0254;
    } else if (hdr.aspect != 0) {
        image->dpi_x = -1;
        image->dpi_y = -hdr.aspect;
    } else {
        image->dpi_x = 0;
        image->dpi_y = 0;
    }

    /* colour key */
    if (!image->ignoremask && hdr.has_trns) {
        switch (hdr.color_type) {
        case 0:
            image->transparent = pdc_true;
            image->transval[0] =
                png_key(hdr.trans_gray, hdr.bit_depth, strip16, grayshift);
            break;
        case 2:
            image->transparent = pdc_true;
            image->transval[0] =
                png_key(hdr.trans_red, hdr.bit_depth, strip16, 0);
            image->transval[1] =
                png_key(hdr.trans_green, hdr.bit_depth, strip16, 0);
            image->transval[2] =
                png_key(hdr.trans_blue, hdr.bit_depth, strip16, 0);
            break;
        case 3:
            for (int i = 0; i < hdr.num_trans; i++) {
                if (hdr.trans_alpha[i] < 0x80) {
                    image->transparent = pdc_true;
                    image->transval[0] = (pdc_ushort) i;
                    break;
                }
            }
            break;
        default:
            break;
        }
    }

    /* alpha never reaches the PDF */
    if (!image->ignoremask && (hdr.color_type == 4 || hdr.color_type == 6))
        xf.background = hdr.has_bkgd ? 1 : 2;

    size_t rowbytes = 0;
    int channels = 0;
    st = pdf_png_shim_start(g.sh, &xf, &rowbytes, &channels);
    if (st != pdf_png_ok)
        return png_status_fail(p, image, st);
    if (channels != image->components || rowbytes == 0)
        return png_fail(p, image, 2400, "PNG");

    /* the rows and the pointers to them */
    std::uint64_t total = (std::uint64_t) rowbytes * hdr.height;
    std::uint64_t pointers = (std::uint64_t) hdr.height * sizeof(pdc_byte *);
    if (rowbytes > PNG_MAX_RASTER || total > PNG_MAX_RASTER ||
        total + pointers > PNG_MAX_RASTER) {
        pdc_set_errmsg(pdc, 2401, "PNG", pdf_get_image_filename(p, image),
                       pdc_errprintf(pdc, "%lu", hdr.width),
                       pdc_errprintf(pdc, "%lu", hdr.height));
        return -1;
    }
    png->rowbytes = (pdc_uint32) rowbytes;

    /* zeroed: libpng leaves the bits after the last pixel of a row that
     * ends inside a byte as it finds them */
    png->raster = (pdc_byte *) pdc_calloc(pdc, (size_t) total, PNG_FN);
    g.rows = (pdc_byte **) pdc_malloc(
        pdc, (size_t) hdr.height * sizeof(pdc_byte *), PNG_FN);
    for (std::uint64_t r = 0; r < hdr.height; r++)
        g.rows[r] = png->raster + r * rowbytes;

    st = pdf_png_shim_read_image(g.sh, g.rows);
    if (st != pdf_png_ok)
        return png_status_fail(p, image, st);

    image->src.init = pdf_data_source_PNG_init;
    image->src.fill = pdf_data_source_PNG_fill;
    image->src.terminate = pdf_data_source_PNG_terminate;
    image->src.next_byte = NULL;
    image->src.bytes_available = 0;
    pdf_set_image_source(p, image);
    image->in_use = pdc_true;

    pdf_put_image(p, imageslot, pdc_true, pdc_true);
    return imageslot;
}

} // namespace

pdc_bool pdf_is_PNG_file(PDF *p, pdc_file *fp)
{
    pdc_byte sig[8];

    pdc_logg_cond(p->pdc, 1, trc_image, "\tChecking image type PNG...\n");
    if (pdc_fread(sig, 1, sizeof sig, fp) == sizeof sig &&
        pdf_png_sig_ok(sig, sizeof sig))
        return pdc_true;
    pdc_fseek(fp, 0, SEEK_SET);
    return pdc_false;
}

int pdf_process_PNG_data(PDF *p, int imageslot)
{
    pdc_core *pdc = p->pdc;
    pdf_image *image = &p->images[imageslot];
    pdf_png_info *png = &image->info.png;
    png_io io = {p, image->fp};
    pdf_png_callbacks cb;

    png->raster = NULL;
    png->rowbytes = 0;
    png->cur_line = 0;

    cb.read = pdf_png_read_cb;
    cb.malloc = pdf_png_malloc_cb;
    cb.free = pdf_png_free_cb;
    cb.log = pdc_logg_is_enabled(pdc, 5, trc_image) ? pdf_png_log_cb : NULL;
    cb.opaque = &io;

    png_guard g = {p, image};
    g.sh = pdf_png_shim_new(&cb);
    if (g.sh == NULL) {
        pdc_error(pdc, 1000, PNG_FN, NULL, NULL, NULL);
        return -1;
    }
    png->png_ptr = g.sh;

    if (!pdf_is_PNG_file(p, image->fp)) {
        pdc_set_errmsg(pdc, 1054, pdf_get_image_filename(p, image), "PNG",
                       NULL, NULL);
        return -1;
    }

    int result = -1;
    if (pdc_try(pdc, [&] { result = png_read(p, imageslot, g); })) {
        /* out of memory goes on; anything else fails this image */
        pdc_check_rethrow(pdc);
        p->images[imageslot].corrupt = pdc_true;
        return -1;
    }
    if (result < 0 || p->images[imageslot].corrupt)
        return -1;
    return result;
}
