/* JPEG reader: the type test, the marker scan and the delivery of the
 * compressed data into an image XObject with the DCTDecode filter, either
 * losslessly transcoded by libjpeg (through the C shim in p_jpeg_shim.c)
 * or passed through as the file's own segments.  Pixels are never
 * decoded, and the file is read in pieces, never held whole. */
#include "p_image.h"

#include <climits>
#include <cstring>

#include "p_color.h"
#include "p_document.h"
#include "p_filter.h"
#include "p_intern.h"
#include "p_jpeg_shim.h"
#include "pc_file.h"
#include "pc_logging.h"
#include "pc_output.h"

namespace {

/* marker codes */
enum {
    M_TEM = 0x01,
    M_SOF0 = 0xC0,
    M_SOF1 = 0xC1,
    M_SOF2 = 0xC2,
    M_SOF3 = 0xC3,
    M_SOF10 = 0xCA,
    M_SOF15 = 0xCF,
    M_RST0 = 0xD0,
    M_RST7 = 0xD7,
    M_SOI = 0xD8,
    M_EOI = 0xD9,
    M_SOS = 0xDA,
    M_APP0 = 0xE0,
    M_APP14 = 0xEE,
    M_APP15 = 0xEF,
    M_COM = 0xFE
};

/* the type test looks this far for the start-of-image marker, and accepts
 * it at most this far into a file */
const pdc_off_t JPEG_SEARCH_LIMIT = 1024;
const pdc_off_t JPEG_MAX_GARBAGE = 768;

/* largest retained piece, and the pass-through buffer that holds one */
const size_t JPEG_MAX_PIECE = 0xFFFF;

/* bytes of an application segment that are looked at */
const size_t JPEG_APP_READLEN = 255;

/* a failure recorded for the loader: -1 */
int jpeg_fail(PDF *p, pdf_image *image, int errnum, const char *parm1)
{
    return pdf_image_fail(p, image, "JPEG", errnum, parm1);
}

int jpeg_corrupt(PDF *p, pdf_image *image)
{
    return jpeg_fail(p, image, 2400, "JPEG");
}

/* big-endian 16-bit value at d */
unsigned get_ushort(const pdc_byte *d)
{
    return ((unsigned) d[0] << 8) | d[1];
}

/* what the data sources of one image reach while its XObject is written */
struct jpeg_source {
    int slot;                   /* the image's slot */
    pdc_off_t base;             /* file offset of the start-of-image marker */
    pdc_byte *buffer;           /* pass-through: JPEG_MAX_PIECE bytes */
};

/* Appends [pos, pos + length) to the retained pieces.  A range that
 * continues the last piece fills it up first, so runs of small segments
 * cost one piece; the list doubles when full. */
void pdf_register_JPEG_segment(PDF *p, pdf_image *image, pdc_off_t pos,
                               size_t length)
{
    pdf_jpeg_info *jpeg = &image->info.jpeg;

    pdc_logg_cond(p->pdc, 5, trc_image,
                  "\t\tKeep segment, position = 0x%lX, length = 0x%lX(%ld)\n",
                  (unsigned long) pos, (unsigned long) length, (long) length);
    if (jpeg->number > 0 && length > 0) {
        pdf_jpeg_segment *last = &jpeg->seglist[jpeg->number - 1];
        if (last->pos + (pdc_off_t) last->length == pos
                && last->length < JPEG_MAX_PIECE) {
            size_t room = JPEG_MAX_PIECE - last->length;
            size_t add = length < room ? length : room;
            last->length += add;
            pos += (pdc_off_t) add;
            length -= add;
        }
    }
    while (length > 0) {
        size_t piece = length < JPEG_MAX_PIECE ? length : JPEG_MAX_PIECE;
        if (jpeg->number == jpeg->capacity)
            jpeg->seglist = (pdf_jpeg_segment *) pdc_grow_table(p->pdc,
                jpeg->seglist, &jpeg->capacity, jpeg->number + 1,
                PDF_JPEG_SEGLIST_CHUNKSIZE, sizeof(pdf_jpeg_segment),
                "pdf_register_JPEG_segment");
        jpeg->seglist[jpeg->number].pos = pos;
        jpeg->seglist[jpeg->number].length = piece;
        jpeg->number++;
        pos += (pdc_off_t) piece;
        length -= piece;
    }
}

/* ---- data sources ------------------------------------------------------ */

/* pass-through: the retained pieces, read from the file one at a time */
void pdf_data_source_JPEG_init(PDF *p, PDF_data_source *src)
{
    pdf_image *image = &p->images[((jpeg_source *) src->private_data)->slot];
    image->info.jpeg.capacity = image->info.jpeg.number;
    image->info.jpeg.number = 0;
}

pdc_bool pdf_data_source_JPEG_fill(PDF *p, PDF_data_source *src)
{
    jpeg_source *js = (jpeg_source *) src->private_data;
    pdf_image *image = &p->images[js->slot];
    pdf_jpeg_info *jpeg = &image->info.jpeg;

    if (jpeg->number >= jpeg->capacity)
        return pdc_false;
    const pdf_jpeg_segment *seg = &jpeg->seglist[jpeg->number++];
    PDC_ASSERT(p->pdc, seg->length <= JPEG_MAX_PIECE);
    if (pdc_fseek(image->fp, js->base + seg->pos, SEEK_SET) != 0 ||
        pdc_fread(js->buffer, 1, seg->length, image->fp) != seg->length) {
        /* the file changed since it was scanned */
        jpeg_corrupt(p, image);
        image->corrupt = pdc_true;
        src->total = -1;
        return pdc_false;
    }
    src->next_byte = js->buffer;
    src->bytes_available = seg->length;
    return pdc_true;
}

/* what the shim's callbacks reach */
struct jpeg_transcode_ctx {
    PDF *p;
    pdc_file *fp;
    pdc_bool write_failed;
};

/* The callbacks run between libjpeg's frames: nothing may leave them by
 * exception.  A failing write is caught here, recorded, and reported to
 * the shim, which stops libjpeg. */
extern "C" size_t pdf_jpeg_transcode_read(void *opaque, unsigned char *buf,
                                          size_t len)
{
    jpeg_transcode_ctx *ctx = (jpeg_transcode_ctx *) opaque;
    try {
        return pdc_fread(buf, 1, len, ctx->fp);
    } catch (...) {
        return 0;
    }
}

extern "C" int pdf_jpeg_transcode_write(void *opaque,
                                        const unsigned char *data, size_t len)
{
    jpeg_transcode_ctx *ctx = (jpeg_transcode_ctx *) opaque;
    bool written = pdf_no_throw<bool>(false, [&] {
        return !pdc_try(ctx->p->pdc,
                        [&] { pdc_write(ctx->p->out, data, len); });
    });
    if (!written)
        ctx->write_failed = pdc_true;
    return ctx->write_failed ? 1 : 0;
}

extern "C" void pdf_jpeg_transcode_log(void *opaque, const char *line)
{
    jpeg_transcode_ctx *ctx = (jpeg_transcode_ctx *) opaque;
    pdf_no_throw([&] {
        (void) pdc_try(ctx->p->pdc, [&] {
            pdc_logg_cond(ctx->p->pdc, 5, trc_image, "%s", line);
        });
    });
}

/* lossless transcoding: one fill writes the whole stream itself */
pdc_bool pdf_data_source_JPEG_fill_transcode(PDF *p, PDF_data_source *src)
{
    pdc_core *pdc = p->pdc;
    jpeg_source *js = (jpeg_source *) src->private_data;
    pdf_image *image = &p->images[js->slot];
    jpeg_transcode_ctx ctx = {p, image->fp, pdc_false};
    pdf_jpeg_transcode_args args;
    pdf_jpeg_transcode_result res;

    if (pdc_fseek(image->fp, js->base, SEEK_SET) != 0) {
        jpeg_corrupt(p, image);
        image->corrupt = pdc_true;
        src->total = -1;
        return pdc_false;
    }
    args.read = pdf_jpeg_transcode_read;
    args.write = pdf_jpeg_transcode_write;
    args.log = pdf_jpeg_transcode_log;
    args.opaque = &ctx;
    args.trace = pdc_logg_is_enabled(pdc, 5, trc_image);

    pdf_jpeg_transcode(&args, &res);

    if (res.src_warnings > 0)
        pdc_logg_cond(pdc, 5, trc_image,
                      "\tlibjpeg total: %ld corrupt data warning(s)\n",
                      res.src_warnings);
    if (res.eoi_supplied)
        pdc_logg_cond(pdc, 1, trc_warning,
                      "\n[Warning: JPEG data of image '%s' ends early; "
                      "end of image supplied]\n",
                      pdf_get_image_filename(p, image));

    switch (res.status) {
    case pdf_jpeg_ok:
        if (res.dst_warnings > 0) {
            pdc_logg_cond(pdc, 5, trc_image,
                          "\tlibjpeg: %ld warning(s) for output\n",
                          res.dst_warnings);
            pdc_set_errmsg(pdc, 2454, pdf_get_image_filename(p, image),
                           res.message, NULL, NULL);
            image->corrupt = pdc_true;
        }
        break;
    case pdf_jpeg_bad_header:
        pdc_logg_cond(pdc, 5, trc_image, "\tlibjpeg couldn't read header\n");
        jpeg_corrupt(p, image);
        image->corrupt = pdc_true;
        break;
    case pdf_jpeg_no_coefficients:
        pdc_logg_cond(pdc, 5, trc_image,
                      "\tlibjpeg couldn't read coefficients\n");
        jpeg_corrupt(p, image);
        image->corrupt = pdc_true;
        break;
    case pdf_jpeg_fatal_src:
    case pdf_jpeg_fatal_dst:
        pdc_set_errmsg(pdc, 2454, pdf_get_image_filename(p, image),
                       res.message, NULL, NULL);
        image->corrupt = pdc_true;
        break;
    case pdf_jpeg_write_failed:
        /* the output's own message stands */
        image->corrupt = pdc_true;
        break;
    }

    /* an inline image's slot is released before the reader looks again;
     * this mark outlives the release */
    if (image->corrupt)
        src->total = -1;
    return pdc_false;
}

/* ---- the marker scan ---------------------------------------------------- */

struct jpeg_scan {
    pdc_file *fp;               /* positioned at base + pos */
    pdc_off_t base;             /* file offset of the start-of-image marker
                                 * once it is found, 0 before */
    pdc_off_t len;              /* bytes from base to the end of the file */
    pdc_off_t pos;              /* the next byte, from base */
    pdc_bool need_transcode;
    pdc_bool frame_found;
    pdc_off_t app14_pos;        /* remembered Adobe segment, -1 none */
    size_t app14_len;
};

/* the next byte of the scan, -1 at the end of the file */
int scan_getc(jpeg_scan *sc)
{
    if (sc->pos >= sc->len)
        return -1;
    int c = pdc_fgetc(sc->fp);
    if (c < 0) {
        sc->len = sc->pos;
        return -1;
    }
    sc->pos++;
    return c;
}

/* n bytes of the scan into buf; false when the file holds fewer */
pdc_bool scan_read(jpeg_scan *sc, pdc_byte *buf, size_t n)
{
    if (sc->len - sc->pos < (pdc_off_t) n ||
        pdc_fread(buf, 1, n, sc->fp) != n)
        return pdc_false;
    sc->pos += (pdc_off_t) n;
    return pdc_true;
}

/* the marker's name for the log */
void jpeg_log_marker(PDF *p, int c)
{
    pdc_core *pdc = p->pdc;
    if (!pdc_logg_is_enabled(pdc, 5, trc_image))
        return;
    pdc_logg(pdc, "\tMarker 0x%X", c);
    if (c == M_SOS)
        pdc_logg(pdc, "(SOS) found\n");
    else if (c >= M_SOF0 && c < M_RST0 && c != 0xC4 && c != 0xC8
             && c != 0xCC)
        pdc_logg(pdc, "(SOF%d) found\n", c - M_SOF0);
    else if (c == M_COM)
        pdc_logg(pdc, "(COM) found\n");
    else if (c >= M_APP0 && c <= M_APP15)
        pdc_logg(pdc, "(APP%d) found\n", c - M_APP0);
    else if (c == M_EOI)
        pdc_logg(pdc, "(EOI) found - no contents\n");
    else if (c == M_TEM || c == M_SOI || (c >= M_RST0 && c <= M_RST7))
        pdc_logg(pdc, " found - no contents\n");
    else
        pdc_logg(pdc, " found\n");
}

void jpeg_frame_header(PDF *p, pdf_image *image, const pdc_byte *d,
                       size_t n, pdc_bool *markers_done)
{
    pdc_core *pdc = p->pdc;
    pdf_jpeg_info *jpeg = &image->info.jpeg;

    image->bpc = d[0];
    image->height = get_ushort(d + 1);
    image->width = get_ushort(d + 3);
    image->components = d[5];
    pdc_logg_cond(pdc, 5, trc_image, "\t\tbpc = %d\n", image->bpc);
    pdc_logg_cond(pdc, 5, trc_image, "\t\theight = %g\n", image->height);
    pdc_logg_cond(pdc, 5, trc_image, "\t\twidth = %g\n", image->width);
    pdc_logg_cond(pdc, 5, trc_image, "\t\tcomponents = %d\n",
                  image->components);

    for (int i = 0; i < image->components && i < 4; i++) {
        if ((size_t) (6 + 3 * i + 3) > n)
            break;
        const pdc_byte *c = d + 6 + 3 * i;
        jpeg->id[i] = c[0];
        jpeg->hsamp[i] = (pdc_byte) (c[1] >> 4);
        jpeg->vsamp[i] = (pdc_byte) (c[1] & 0x0F);
        jpeg->table[i] = c[2];
        if (c[0] >= 0x20 && c[0] < 0x7F)
            pdc_logg_cond(pdc, 5, trc_image,
                          "\t\tcomponent 0x%x (name='%c'): %dhx%dv table=%d\n",
                          c[0], c[0], jpeg->hsamp[i], jpeg->vsamp[i], c[2]);
        else
            pdc_logg_cond(pdc, 5, trc_image,
                          "\t\tcomponent 0x%x: %dhx%dv table=%d\n", c[0],
                          jpeg->hsamp[i], jpeg->vsamp[i], c[2]);
    }
    if (image->components > 4)
        pdc_logg_cond(pdc, 5, trc_image, "\t\tMore components found\n");
    if (image->components == 1)
        *markers_done = pdc_true;
}

void jpeg_jfif(PDF *p, pdf_image *image, const pdc_byte *d, size_t n)
{
    pdc_core *pdc = p->pdc;

    pdc_logg_cond(pdc, 5, trc_image, "\t\tJFIF marker found\n");
    if (n < 12)
        return;             /* too short to hold a density */

    int unit = d[7];
    double xd = get_ushort(d + 8);
    double yd = get_ushort(d + 10);
    const char *uname;
    switch (unit) {
    case 0:
        xd = -xd;
        yd = -yd;
        uname = " (aspect ratio)\n";
        break;
    case 1:
        uname = " (inch)\n";
        break;
    case 2:
        xd *= 2.54;
        yd *= 2.54;
        uname = " (cm)\n";
        break;
    default:
        uname = " (unknown; ignored)\n";
        break;
    }
    image->dpi_x = xd;
    image->dpi_y = yd;
    pdc_logg_cond(pdc, 5, trc_image, "\t\tJFIF density unit: %d%s", unit,
                  uname);
    pdc_logg_cond(pdc, 5, trc_image, "\t\tJFIF x resolution = %g\n", xd);
    pdc_logg_cond(pdc, 5, trc_image, "\t\tJFIF y resolution = %g\n", yd);
}

void jpeg_adobe(PDF *p, pdf_image *image, jpeg_scan *sc, const pdc_byte *d,
                size_t n)
{
    pdc_core *pdc = p->pdc;

    pdc_logg_cond(pdc, 5, trc_image, "\t\tAdobe marker found\n");
    if (n < 12)
        return;
    pdc_logg_cond(pdc, 5, trc_image, "\t\tversion = 0x%02X 0x%02X\n", d[5],
                  d[6]);
    pdc_logg_cond(pdc, 5, trc_image, "\t\tflags0 = 0x%02X 0x%02X\n", d[7],
                  d[8]);
    pdc_logg_cond(pdc, 5, trc_image, "\t\tflags1 = 0x%02X 0x%02X\n", d[9],
                  d[10]);
    pdc_logg_cond(pdc, 5, trc_image, "\t\tcolor transform = 0x%02X\n",
                  d[11]);
    if (d[11] == 2 && image->jpegoptimize) {
        /* YCCK data cannot be read without it */
        pdc_logg_cond(pdc, 5, trc_image,
                      "\t\tYCCK color space: Keep Adobe marker\n");
        pdf_register_JPEG_segment(p, image, sc->app14_pos, sc->app14_len);
    }
}

/* Scans the markers from the start-of-image marker at sc->pos; fills the
 * slot's geometry and the retained pieces.  Returns 0, or -1 after
 * recording the failure. */
int jpeg_scan_markers(PDF *p, pdf_image *image, jpeg_scan *sc)
{
    pdc_core *pdc = p->pdc;
    pdf_jpeg_info *jpeg = &image->info.jpeg;
    pdc_bool marker_found = pdc_false;
    pdc_bool markers_done = pdc_false;

    for (;;) {
        if (markers_done) {
            if (sc->pos < sc->len)
                pdf_register_JPEG_segment(p, image, sc->pos,
                                          (size_t) (sc->len - sc->pos));
            return 0;
        }

        /* the next marker: fill bytes 0xFF, then a code other than a
         * stuffed zero */
        int c;
        for (;;) {
            do
                c = scan_getc(sc);
            while (c >= 0 && c != 0xFF);
            while (c == 0xFF)
                c = scan_getc(sc);
            if (c < 0)
                return jpeg_corrupt(p, image);
            if (c != 0)
                break;
        }
        pdc_off_t mpos = sc->pos - 2;

        if (!marker_found && mpos > 0) {
            /* what stands before the start-of-image marker is left out */
            if (mpos > (pdc_off_t) jpeg->jpegifoffset)
                pdc_logg_cond(pdc, 5, trc_image,
                              "\t0x%lX(%ld) bytes garbage at start of image\n",
                              (unsigned long) mpos, (long) mpos);
            sc->base += mpos;
            sc->len -= mpos;
            sc->pos = 2;
            mpos = 0;
        }
        marker_found = pdc_true;
        jpeg_log_marker(p, c);

        /* markers without a length field */
        if (c == M_TEM || (c >= M_RST0 && c <= M_EOI)) {
            pdf_register_JPEG_segment(p, image, (pdc_off_t) mpos, 2);
            if (c == M_EOI) {
                pdc_logg_cond(pdc, 5, trc_image, "\tEnd of image\n");
                return 0;
            }
            continue;
        }

        switch (c) {
        case 0xC3: case 0xC5: case 0xC6: case 0xC7:
        case 0xC9: case 0xCB: case 0xCD: case 0xCE: case 0xCF: {
            char code[16];
            std::snprintf(code, sizeof code, "%d", c);
            pdc_logg_cond(pdc, 5, trc_image,
                          "\tMarker 0x%X(SOF%d) found - not supported\n", c,
                          c - M_SOF0);
            return jpeg_fail(p, image, 2450, code);
        }
        default:
            break;
        }

        /* the segment: its length counts its own two bytes; of its data
         * the first JPEG_APP_READLEN bytes are read */
        pdc_byte lenbytes[2];
        if (!scan_read(sc, lenbytes, 2))
            return jpeg_corrupt(p, image);
        size_t seglen = get_ushort(lenbytes);
        if (seglen < 2 || (pdc_off_t) seglen > sc->len - sc->pos + 2)
            return jpeg_corrupt(p, image);
        pdc_byte d[JPEG_APP_READLEN];
        size_t n = seglen - 2;          /* data bytes of the segment */
        if (n > JPEG_APP_READLEN)
            n = JPEG_APP_READLEN;
        if (!scan_read(sc, d, n))
            return jpeg_corrupt(p, image);

        if ((c >= M_APP0 && c <= M_APP15) || c == M_COM) {
            if (c == M_APP14) {
                sc->app14_pos = mpos;
                sc->app14_len = seglen + 2;
            }
            if (image->jpegoptimize)
                pdc_logg_cond(pdc, 5, trc_image,
                              "\t\tSkip segment, position=0x%lX, "
                              "length=0x%lX(%ld)\n",
                              (unsigned long) mpos,
                              (unsigned long) (seglen + 2),
                              (long) (seglen + 2));
            else
                pdf_register_JPEG_segment(p, image, mpos, seglen + 2);
        } else {
            pdf_register_JPEG_segment(p, image, mpos, seglen + 2);
        }

        switch (c) {
        case M_SOF10:
            /* arithmetic coding is not for every reader: recode it */
            if (!sc->need_transcode)
                pdc_logg_cond(pdc, 5, trc_image,
                              "\ttranscoding because of arithmetic coding\n");
            sc->need_transcode = pdc_true;
            [[fallthrough]];
        case M_SOF0:
        case M_SOF1:
        case M_SOF2:
            if (n < 6)
                return jpeg_corrupt(p, image);
            jpeg_frame_header(p, image, d, n, &markers_done);
            sc->frame_found = pdc_true;
            break;
        case M_SOS: {
            if (n < 1)
                return jpeg_corrupt(p, image);
            int count = d[0];
            pdc_logg_cond(pdc, 5, trc_image,
                          "\t\tNumber of components in scan = %d\n", count);
            if (count < image->components) {
                pdc_logg_cond(pdc, 5, trc_image,
                              "\ttranscoding because of multiscan\n");
                sc->need_transcode = pdc_true;
            }
            markers_done = pdc_true;
            break;
        }
        case M_APP0:
            if (n > 4 && std::memcmp(d, "JFIF", 4) == 0)
                jpeg_jfif(p, image, d, n);
            break;
        case M_APP14:
            if (n > 5 && std::memcmp(d, "Adobe", 5) == 0)
                jpeg_adobe(p, image, sc, d, n);
            break;
        default:
            break;
        }

        /* the rest of the segment */
        if (n < seglen - 2) {
            sc->pos = mpos + 2 + (pdc_off_t) seglen;
            if (pdc_fseek(sc->fp, sc->base + sc->pos, SEEK_SET) != 0)
                return jpeg_corrupt(p, image);
        }
    }
}

} // namespace

/* ---- the type test ------------------------------------------------------ */

pdc_bool pdf_is_JPEG_file(PDF *p, pdc_file *fp)
{
    pdc_logg_cond(p->pdc, 1, trc_image, "\tChecking image type JPEG...\n");

    pdc_off_t start = pdc_ftell(fp);
    pdc_off_t limit = start + JPEG_SEARCH_LIMIT;

    for (;;) {
        int c = EOF;
        do {
            if (pdc_ftell(fp) >= limit)
                break;
            c = pdc_fgetc(fp);
        } while (c != EOF && c != 0xFF);
        if (pdc_ftell(fp) >= limit || c != 0xFF)
            break;

        do {
            c = pdc_fgetc(fp);
        } while (c == 0xFF && pdc_ftell(fp) < limit);
        pdc_off_t here = pdc_ftell(fp);
        if (c == EOF || here < 0 || here >= limit)
            break;

        if (c == M_SOI) {
            pdc_off_t cand = here - 2;
            pdc_bool ok = start == 0 ? cand <= JPEG_MAX_GARBAGE
                                     : cand == start;
            if (ok) {
                pdc_fseek(fp, cand, SEEK_SET);
                return pdc_true;
            }
            break;
        }
    }
    pdc_fseek(fp, start, SEEK_SET);
    return pdc_false;
}

/* ---- the reader --------------------------------------------------------- */

void pdf_log_colorspace(PDF *p, int slot)
{
    pdc_core *pdc = p->pdc;

    if (slot < 0 || slot >= p->colorspaces_number) {
        pdc_logg(pdc, " Bad color space slot %d", slot);
        return;
    }
    switch (p->colorspaces[slot].type) {
    case DeviceGray:
        pdc_logg(pdc, "/DeviceGray");
        break;
    case DeviceRGB:
        pdc_logg(pdc, "/DeviceRGB");
        break;
    case DeviceCMYK:
        pdc_logg(pdc, "/DeviceCMYK");
        break;
    case Indexed:
        pdc_logg(pdc, "/Indexed");
        break;
    case PatternCS:
        pdc_logg(pdc, "/Pattern");
        break;
    default:
        pdc_logg(pdc, "%d (unknown)", (int) p->colorspaces[slot].type);
        break;
    }
}

namespace {

/* the scan and the XObject; returns the slot or -1 */
int jpeg_read(PDF *p, int imageslot, jpeg_scan *sc)
{
    pdc_core *pdc = p->pdc;
    pdf_image *image = &p->images[imageslot];
    pdf_jpeg_info *jpeg = &image->info.jpeg;

    if (jpeg->jpegifoffset != 0) {
        pdc_logg_cond(pdc, 5, trc_image,
                      "\ttranscoding because of OJPEG-compressed TIFF\n");
        pdc_logg_cond(pdc, 5, trc_image,
                      "\tseeking to base offset 0x%lX(%ld) "
                      "(TIFF with OJPEG)\n",
                      (unsigned long) jpeg->jpegifoffset,
                      (long) jpeg->jpegifoffset);
        sc->need_transcode = pdc_true;
        if (pdc_fseek(image->fp, (pdc_off_t) jpeg->jpegifoffset, SEEK_SET)
                != 0)
            return jpeg_corrupt(p, image);
    }

    if (!pdf_is_JPEG_file(p, image->fp))
        return jpeg_corrupt(p, image);
    sc->pos = pdc_ftell(image->fp);

    /* the geometry comes from the frame header alone */
    image->width = 0;
    image->height = 0;
    if (jpeg_scan_markers(p, image, sc) < 0)
        return -1;

    if (!sc->frame_found || image->height <= 0 || image->width <= 0
            || image->components <= 0)
        return jpeg_corrupt(p, image);

    if (image->bpc != 8) {
        char bpc[16];
        std::snprintf(bpc, sizeof bpc, "%d", image->bpc);
        return jpeg_fail(p, image, 2404, bpc);
    }

    switch (image->components) {
    case 1:
        if (image->colorspace == -1)
            image->colorspace = DeviceGray;
        break;
    case 3:
        image->colorspace = DeviceRGB;
        break;
    case 4:
        image->colorspace = DeviceCMYK;
        break;
    default: {
        char comps[16];
        std::snprintf(comps, sizeof comps, "%d", image->components);
        return jpeg_fail(p, image, 2412, comps);
    }
    }

    if (image->imagemask) {
        if (image->components != 1)
            return jpeg_fail(p, image, 2406, NULL);
        if (p->compatibility <= PDF_1_3)
            return jpeg_fail(p, image, 2408, NULL);
        /* an 8-bit JPEG masks softly, never as a stencil */
        image->imagemask = pdc_false;
    }

    if (pdc_logg_is_enabled(pdc, 5, trc_image)) {
        pdc_logg(pdc, "\tColorspace=");
        pdf_log_colorspace(p, image->colorspace);
        pdc_logg(pdc, "\n");
    }

    if (image->components == 4) {
        image->invert = !image->invert;
        pdc_logg_cond(pdc, 5, trc_image,
                      "\tinverting image because of 4 components\n");
        pdc_logg_cond(pdc, 5, trc_image,
                      "\ttranscoding image because of 4 components\n");
        sc->need_transcode = pdc_true;
    }
    image->in_use = pdc_true;

    /* delivery: the sources reach a record in this frame; on every way
     * out the slot points at itself again and the pass-through buffer is
     * freed */
    struct source_guard {
        PDF *p;
        int slot;
        pdc_byte *mem;
        ~source_guard()
        {
            pdf_set_image_source(p, &p->images[slot]);
            pdc_free(p->pdc, mem);
        }
    } buffer = {p, imageslot, NULL};
    jpeg_source js = {imageslot, sc->base, NULL};
    image->src.init = NULL;
    image->src.terminate = NULL;
    image->src.next_byte = NULL;
    image->src.bytes_available = 0;
    image->src.total = 0;
    image->src.private_data = &js;
    if (sc->need_transcode) {
        image->src.fill = pdf_data_source_JPEG_fill_transcode;
    } else {
        buffer.mem = (pdc_byte *) pdc_malloc(pdc, JPEG_MAX_PIECE,
                                             "pdf_process_JPEG_data");
        js.buffer = buffer.mem;
        image->src.init = pdf_data_source_JPEG_init;
        image->src.fill = pdf_data_source_JPEG_fill;
    }

    if (image->doinline) {
        pdf_put_inline_image(p, imageslot);
        /* the slot is released now; the source keeps the failure mark */
        if (p->images[imageslot].src.total == -1)
            return -1;
    } else {
        pdf_put_image(p, imageslot, pdc_true, pdc_true);
        if (p->images[imageslot].corrupt)
            return -1;
    }
    return imageslot;
}

/* runs pdf_cleanup_jpeg on every way out */
struct jpeg_cleanup_guard {
    PDF *p;
    int slot;
    ~jpeg_cleanup_guard() { pdf_cleanup_jpeg(p, &p->images[slot]); }
};

} // namespace

int pdf_process_JPEG_data(PDF *p, int imageslot)
{
    pdc_core *pdc = p->pdc;
    pdf_image *image = &p->images[imageslot];
    pdf_jpeg_info *jpeg = &image->info.jpeg;

    image->compression = pdf_comp_dct;
    image->use_raw = pdc_true;
    jpeg->virtfile = NULL;
    jpeg->seglist = NULL;
    jpeg->capacity = 0;
    jpeg->number = 0;

    pdc_logg_cond(pdc, 5, trc_image, "\tjpegoptimize = %s\n",
                  image->jpegoptimize ? "true" : "false");
    pdc_logg_cond(pdc, 5, trc_image, image->passthrough == pdc_true
                      ? "\ttranscoding disabled by passthrough option\n"
                      : "\ttranscoding...\n");

    /* an external reference is not read at all */
    if (image->reference != pdf_ref_direct) {
        image->in_use = pdc_true;
        pdf_put_image(p, imageslot, pdc_true, pdc_true);
        return imageslot;
    }

    jpeg_cleanup_guard guard = {p, imageslot};

    pdc_off_t size = pdc_file_size(image->fp);
    if (size <= 0)
        return jpeg_fail(p, image, 1056, NULL);

    jpeg_scan sc;
    sc.fp = image->fp;
    sc.base = 0;
    sc.len = size;
    sc.pos = 0;
    sc.need_transcode = image->passthrough != pdc_true;
    sc.frame_found = pdc_false;
    sc.app14_pos = -1;
    sc.app14_len = 0;
    return jpeg_read(p, imageslot, &sc);
}
