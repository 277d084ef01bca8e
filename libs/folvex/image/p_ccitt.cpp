/* CCITT and raw image data: files without a header, whose geometry comes
 * from the load options.  The whole file is the image data: CCITT data is
 * passed through under the CCITTFaxDecode filter (its bits reversed on
 * request), raw samples are written as they stand (and compressed by the
 * image writer).  Either may be an inline image or an external file
 * reference.  The data is streamed from the file in pieces; an in-memory
 * file whose bytes need no change is handed over in one piece and never
 * modified. */
#include "p_image.h"

#include <cstring>

#include "p_filter.h"
#include "p_intern.h"
#include "pc_file.h"
#include "pc_logging.h"

namespace {

/* piece size of data read from a file */
const size_t CCITT_PIECE = 65536;

/* entry i is i with its eight bits in reverse order */
struct bit_reverse_table {
    pdc_byte v[256];
    constexpr bit_reverse_table() : v()
    {
        for (int i = 0; i < 256; i++) {
            int r = 0;
            for (int b = 0; b < 8; b++)
                if (i & (1 << b))
                    r |= 0x80 >> b;
            v[i] = (pdc_byte) r;
        }
    }
};
constexpr bit_reverse_table kBitReverse;

void pdf_reverse_bit_order(pdc_byte *buffer, size_t length)
{
    if (buffer == NULL)
        return;
    for (size_t i = 0; i < length; i++)
        buffer[i] = kBitReverse.v[buffer[i]];
}

/* ---- the data source ----------------------------------------------------
 * buffer_start NULL: the in-memory file's bytes in one piece.  Otherwise
 * the file is read into buffer_start piece by piece; the first piece was
 * read by the reader (total 0 until it is handed over). */

void pdf_data_source_ccitt_raw_init(PDF *p, PDF_data_source *src)
{
    (void) p;
    (void) src;
}

pdc_bool pdf_data_source_ccitt_raw_fill(PDF *p, PDF_data_source *src)
{
    (void) p;
    pdf_image *image = pdf_image_of_source(p, src);

    if (src->buffer_start == NULL) {
        if (src->total != 0)
            return pdc_false;
        size_t len = 0;
        pdc_bool ismem = pdc_false;
        const void *data = pdc_freadall(image->fp, &len, &ismem);
        PDC_ASSERT(p->pdc, ismem);
        src->next_byte = (pdc_byte *) data;
        src->bytes_available = len;
        src->total = (long) len;
        return len > 0;
    }

    if (src->total == 0) {
        /* the piece the reader has read already */
        src->total = (long) src->bytes_available;
        return pdc_true;
    }

    size_t got = pdc_fread(src->buffer_start, 1, src->buffer_length,
                           image->fp);
    if (got == 0)
        return pdc_false;
    if (image->info.ccitt.BitReverse)
        pdf_reverse_bit_order(src->buffer_start, got);
    src->next_byte = src->buffer_start;
    src->bytes_available = got;
    src->total += (long) got;
    return pdc_true;
}

void pdf_data_source_ccitt_raw_terminate(PDF *p, PDF_data_source *src)
{
    pdc_free(p->pdc, src->buffer_start);
    src->buffer_start = NULL;
}

/* a failure recorded for the loader: -1 */
int too_large(PDF *p, pdf_image *image, const char *type)
{
    pdc_core *pdc = p->pdc;
    pdc_set_errmsg(pdc, 2401, type, pdf_get_image_filename(p, image),
                   pdc_errprintf(pdc, "%d", (int) image->width),
                   pdc_errprintf(pdc, "%d", (int) image->height));
    return -1;
}

/* sets up the data source of direct data; 0, or -1 after recording the
 * failure */
int prepare_direct(PDF *p, pdf_image *image)
{
    static const char fn[] = "pdf_process_ccitt_raw_data";
    pdc_core *pdc = p->pdc;
    const int64_t width = (int64_t) image->width;
    const int64_t height = (int64_t) image->height;
    pdc_off_t size = pdc_file_size(image->fp);

    if (size <= 0) {
        pdc_set_errmsg(pdc, 1056, pdf_get_image_filename(p, image), NULL,
                       NULL, NULL);
        return -1;
    }
    if (image->compression == pdf_comp_ccitt) {
        if (height * ((width + 7) / 8) > PDF_IMAGE_MAX_BYTES)
            return too_large(p, image, "CCITT");
    } else {
        /* rows padded to whole bytes, nothing else */
        int64_t rowbytes =
            (width * image->components * image->bpc + 7) / 8;
        if (height * rowbytes > PDF_IMAGE_MAX_BYTES)
            return too_large(p, image, "RAW");
        if (size != height * rowbytes) {
            pdc_set_errmsg(pdc, 2440,
                           pdc_errprintf(pdc, "%lld", (long long) size),
                           pdf_get_image_filename(p, image), NULL, NULL);
            return -1;
        }
    }

    PDF_data_source *src = &image->src;
    src->init = pdf_data_source_ccitt_raw_init;
    src->fill = pdf_data_source_ccitt_raw_fill;
    src->terminate = pdf_data_source_ccitt_raw_terminate;
    pdf_set_image_source(p, image);
    src->next_byte = NULL;
    src->bytes_available = 0;
    src->buffer_start = NULL;
    src->buffer_length = 0;
    src->total = 0;

    if (pdc_file_isvirtual(image->fp) && !image->info.ccitt.BitReverse)
        return 0;

    /* the first piece now: a file that cannot be read fails before the
     * image is begun */
    src->buffer_length =
        (size_t) (size < (pdc_off_t) CCITT_PIECE ? size : CCITT_PIECE);
    src->buffer_start = (pdc_byte *) pdc_malloc(pdc, src->buffer_length, fn);
    size_t got = pdc_fread(src->buffer_start, 1, src->buffer_length,
                           image->fp);
    if (got == 0) {
        pdc_free(pdc, src->buffer_start);
        src->buffer_start = NULL;
        pdc_set_errmsg(pdc, 1056, pdf_get_image_filename(p, image), NULL,
                       NULL, NULL);
        return -1;
    }
    if (image->info.ccitt.BitReverse)
        pdf_reverse_bit_order(src->buffer_start, got);
    src->next_byte = src->buffer_start;
    src->bytes_available = got;
    return 0;
}

/* the common reader; the slot or -1 */
int pdf_process_ccitt_raw_data(PDF *p, int imageslot)
{
    pdf_image *image = &p->images[imageslot];
    pdc_bool direct = image->reference == pdf_ref_direct;

    if (direct && prepare_direct(p, image) < 0)
        return -1;

    image->in_use = pdc_true;
    try {
        if (image->doinline)
            pdf_put_inline_image(p, imageslot);
        else
            pdf_put_image(p, imageslot, pdc_true, pdc_true);
    } catch (const pdc_exception &) {
        /* the copy was abandoned: the piece buffer is still ours */
        image = &p->images[imageslot];
        if (direct) {
            pdc_free(p->pdc, image->src.buffer_start);
            image->src.buffer_start = NULL;
        }
        throw;
    }
    return imageslot;
}

} // namespace

int pdf_process_CCITT_data(PDF *p, int imageslot)
{
    pdf_image *image = &p->images[imageslot];

    image->info.ccitt.BitReverse = image->bitreverse;
    image->compression = pdf_comp_ccitt;
    image->use_raw = pdc_true;
    return pdf_process_ccitt_raw_data(p, imageslot);
}

int pdf_process_RAW_data(PDF *p, int imageslot)
{
    pdf_image *image = &p->images[imageslot];

    image->info.ccitt.BitReverse = pdc_false;
    image->compression = pdf_comp_none;
    return pdf_process_ccitt_raw_data(p, imageslot);
}
