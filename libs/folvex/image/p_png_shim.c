/* PNG decoding: libpng reads through the caller's read callback and
 * allocates through its memory callbacks.  libpng's error handler longjmps
 * back into the shim function that called libpng and never further; only C
 * frames (libpng and this file) lie between the setjmp and the longjmp. */
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <png.h>

#include "p_png_shim.h"

/* State of one read. libpng gets it as error, memory and I/O pointer alike, so each hook finds its
   way back to it. short_read and nomem are set by the hooks where the trouble arises and turned
   into a status by shim_failed; once set they stay set for the life of the record. */
struct pdf_png_shim_s {
    png_structp png;
    png_infop info;
    pdf_png_callbacks cb;
    jmp_buf jb;
    int armed;                      /* jb belongs to a running call */
    int nomem;                      /* an allocation failed */
    int short_read;                 /* the input ended early */
    char message[PDF_PNG_MSGLEN];
};

static void shim_log(const pdf_png_shim *sh, const char *fmt, ...)
{
    char line[PDF_PNG_MSGLEN + 64];
    va_list ap;

    if (sh->cb.log == NULL)
        return;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    sh->cb.log(sh->cb.opaque, line);
}

/* ---- libpng's hooks ------------------------------------------------------ */

static void pdf_libpng_error_handler(png_structp png, png_const_charp msg)
{
    pdf_png_shim *sh = (pdf_png_shim *) png_get_error_ptr(png);

    if (sh == NULL || !sh->armed) {
        /* not inside a call of ours: libpng's own frame takes it */
        png_longjmp(png, 1);
    }
    /* The text is copied before the jump, because the jump discards libpng's frames and msg may
       point into one of them. A message longer than 199 characters is cut. */
    snprintf(sh->message, sizeof sh->message, "%s", msg != NULL ? msg : "");
    shim_log(sh, "\tlibpng error: %s\n", sh->message);
    longjmp(sh->jb, 1);
}

static void pdf_libpng_warning_handler(png_structp png, png_const_charp msg)
{
    pdf_png_shim *sh = (pdf_png_shim *) png_get_error_ptr(png);

    if (sh != NULL)
        shim_log(sh, "\tlibpng warning: %s\n", msg != NULL ? msg : "");
}

static png_voidp pdf_libpng_malloc(png_structp png, png_alloc_size_t size)
{
    pdf_png_shim *sh = (pdf_png_shim *) png_get_mem_ptr(png);
    void *mem = sh->cb.malloc(sh->cb.opaque, (size_t) size);

    /* The failure is just noted; NULL goes back to libpng, which decides whether it can go on. The
       flag lets shim_failed tell exhausted memory from bad data if libpng then raises an error. */
    if (mem == NULL)
        sh->nomem = 1;
    return mem;
}

static void pdf_libpng_free(png_structp png, png_voidp mem)
{
    pdf_png_shim *sh = (pdf_png_shim *) png_get_mem_ptr(png);

    if (mem != NULL)
        sh->cb.free(sh->cb.opaque, mem);
}

static void pdf_png_read_data(png_structp png, png_bytep data, size_t len)
{
    pdf_png_shim *sh = (pdf_png_shim *) png_get_io_ptr(png);
    size_t got = 0;

    /* The callback may deliver less than asked for, so the loop goes on until len is reached or it
       returns 0. A request for 100 bytes met by 60 and then 40 succeeds; 60 and then 0 is a short
       read. The flag is set before png_error, which does not return. */
    while (got < len) {
        size_t n = sh->cb.read(sh->cb.opaque, data + got, len - got);
        if (n == 0)
            break;
        got += n;
    }
    if (got < len) {
        sh->short_read = 1;
        png_error(png, "Read Error: file ends early");
    }
}

/* ---- calls ---------------------------------------------------------------- */

static pdf_png_status shim_failed(pdf_png_shim *sh)
{
    /* Disarmed first: the frame that owns jb is about to return, and a later jump into it would be
       undefined. An early end of the input is tested before the allocation flag and wins when both
       are set. */
    sh->armed = 0;
    if (sh->short_read)
        return pdf_png_short_read;
    if (sh->nomem)
        return pdf_png_nomem;
    return pdf_png_error;
}

int pdf_png_sig_ok(const unsigned char *bytes, size_t n)
{
    return n >= 8 && png_sig_cmp(bytes, 0, 8) == 0;
}

pdf_png_shim *pdf_png_shim_new(const pdf_png_callbacks *cb)
{
    pdf_png_shim *sh =
        (pdf_png_shim *) cb->malloc(cb->opaque, sizeof(pdf_png_shim));

    if (sh == NULL)
        return NULL;
    memset(sh, 0, sizeof *sh);
    /* The callbacks must be in place before png_create_read_struct_2, which already allocates
       through the memory hooks, and these reach the caller's allocator through sh->cb. */
    sh->cb = *cb;

    sh->png = png_create_read_struct_2(
        PNG_LIBPNG_VER_STRING, sh, pdf_libpng_error_handler,
        pdf_libpng_warning_handler, sh, pdf_libpng_malloc, pdf_libpng_free);
    if (sh->png == NULL) {
        cb->free(cb->opaque, sh);
        return NULL;
    }
    sh->info = png_create_info_struct(sh->png);
    if (sh->info == NULL) {
        png_destroy_read_struct(&sh->png, NULL, NULL);
        cb->free(cb->opaque, sh);
        return NULL;
    }
    png_set_read_fn(sh->png, sh, pdf_png_read_data);
    png_set_sig_bytes(sh->png, 8);
    return sh;
}

void pdf_png_shim_delete(pdf_png_shim *sh)
{
    pdf_png_callbacks cb;

    if (sh == NULL)
        return;
    cb = sh->cb;
    /* libpng frees its memory through sh->cb here, so sh must outlive this call and is released
       last. */
    png_destroy_read_struct(&sh->png, &sh->info, NULL);
    cb.free(cb.opaque, sh);
}

/* Has to come before pdf_png_shim_read_info, because libpng checks the declared size while it
   reads the header chunk. */
void pdf_png_shim_set_limits(pdf_png_shim *sh, unsigned long max_width,
                             unsigned long max_height)
{
    png_set_user_limits(sh->png, (png_uint_32) max_width,
                        (png_uint_32) max_height);
}

pdf_png_status pdf_png_shim_read_info(pdf_png_shim *sh, pdf_png_header *hdr)
{
    png_uint_32 w = 0, h = 0;
    int depth = 0, ctype = 0, interlace = 0;
    png_color_8p sbit = NULL;
    png_colorp palette = NULL;
    int num_palette = 0;
    png_bytep trans_alpha = NULL;
    int num_trans = 0;
    png_color_16p trans_color = NULL;
    png_color_16p bkgd = NULL;
    int i;

    memset(hdr, 0, sizeof *hdr);
    /* setjmp returns 0 on the direct call and 1 when the error handler jumps back, so a libpng
       error raised below ends in shim_failed. armed is set once jb is valid and cleared before the
       return. After a failure hdr may be filled in part. */
    if (setjmp(sh->jb) != 0)
        return shim_failed(sh);
    sh->armed = 1;

    png_read_info(sh->png, sh->info);
    png_get_IHDR(sh->png, sh->info, &w, &h, &depth, &ctype, &interlace,
                 NULL, NULL);
    hdr->width = w;
    hdr->height = h;
    hdr->bit_depth = depth;
    hdr->color_type = ctype;
    hdr->interlaced = interlace != PNG_INTERLACE_NONE;

    if (png_get_sBIT(sh->png, sh->info, &sbit) && sbit != NULL) {
        hdr->has_sbit = 1;
        hdr->sbit_gray = sbit->gray;
        hdr->sbit_red = sbit->red;
        hdr->sbit_green = sbit->green;
        hdr->sbit_blue = sbit->blue;
        hdr->sbit_alpha = sbit->alpha;
    }

    if (png_get_PLTE(sh->png, sh->info, &palette, &num_palette)
            && palette != NULL) {
        if (num_palette > 256)
            num_palette = 256;
        if (num_palette < 0)
            num_palette = 0;
        hdr->num_palette = num_palette;
        for (i = 0; i < num_palette; i++) {
            hdr->palette[i][0] = palette[i].red;
            hdr->palette[i][1] = palette[i].green;
            hdr->palette[i][2] = palette[i].blue;
        }
    }

    if (png_get_valid(sh->png, sh->info, PNG_INFO_tRNS)
            && png_get_tRNS(sh->png, sh->info, &trans_alpha, &num_trans,
                            &trans_color)
            && num_trans > 0) {
        hdr->has_trns = 1;
        if (num_trans > 256)
            num_trans = 256;
        /* Entries of trans_alpha from num_trans on stay 0 from the memset, although PNG takes them
           as opaque: whoever reads the array must stop at num_trans. */
        hdr->num_trans = num_trans;
        if (trans_alpha != NULL && ctype == PNG_COLOR_TYPE_PALETTE)
            memcpy(hdr->trans_alpha, trans_alpha, (size_t) num_trans);
        if (trans_color != NULL) {
            hdr->trans_gray = trans_color->gray;
            hdr->trans_red = trans_color->red;
            hdr->trans_green = trans_color->green;
            hdr->trans_blue = trans_color->blue;
        }
    }

    if (png_get_bKGD(sh->png, sh->info, &bkgd) && bkgd != NULL) {
        hdr->has_bkgd = 1;
        hdr->bkgd_index = bkgd->index;
        hdr->bkgd_gray = bkgd->gray;
        hdr->bkgd_red = bkgd->red;
        hdr->bkgd_green = bkgd->green;
        hdr->bkgd_blue = bkgd->blue;
    }

    hdr->x_ppm = png_get_x_pixels_per_meter(sh->png, sh->info);
    hdr->y_ppm = png_get_y_pixels_per_meter(sh->png, sh->info);
    hdr->aspect = (double) png_get_pixel_aspect_ratio(sh->png, sh->info);

    sh->armed = 0;
    return pdf_png_ok;
}

pdf_png_status pdf_png_shim_start(pdf_png_shim *sh,
                                  const pdf_png_transforms *xf,
                                  size_t *rowbytes, int *channels)
{
    *rowbytes = 0;
    *channels = 0;
    if (setjmp(sh->jb) != 0)
        return shim_failed(sh);
    sh->armed = 1;

    /* Transformations must be set after the header is read and before png_read_update_info, which
       works out the row layout from them. A row of 100 RGBA pixels at 8 bits takes 400 bytes in 4
       channels; with strip_alpha the results are 300 and 3. */
    if (xf->strip_16)
        png_set_strip_16(sh->png);
    if (xf->strip_alpha)
        png_set_strip_alpha(sh->png);
    if (xf->shift) {
        png_color_8p sbit = NULL;
        if (png_get_sBIT(sh->png, sh->info, &sbit) && sbit != NULL)
            png_set_shift(sh->png, sbit);
    }
    (void) png_set_interlace_handling(sh->png);

    if (xf->background == 1) {
        png_color_16p bkgd = NULL;
        if (png_get_bKGD(sh->png, sh->info, &bkgd) && bkgd != NULL)
            png_set_background(sh->png, bkgd, PNG_BACKGROUND_GAMMA_FILE, 1,
                               1.0);
    } else if (xf->background == 2) {
        png_color_16 white;
        /* The info structure still holds the file's depth at this point, so white is 65535 for
           16-bit samples, even with strip_16 set, and 255 for 8-bit ones. */
        png_uint_16 v =
            png_get_bit_depth(sh->png, sh->info) == 16 ? 0xFFFF : 0xFF;
        memset(&white, 0, sizeof white);
        white.red = white.green = white.blue = white.gray = v;
        png_set_background(sh->png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0,
                           1.0);
    }

    png_read_update_info(sh->png, sh->info);
    *rowbytes = png_get_rowbytes(sh->png, sh->info);
    *channels = png_get_channels(sh->png, sh->info);

    sh->armed = 0;
    return pdf_png_ok;
}

pdf_png_status pdf_png_shim_read_image(pdf_png_shim *sh,
                                       unsigned char **rows)
{
    if (setjmp(sh->jb) != 0)
        return shim_failed(sh);
    sh->armed = 1;

    /* rows must hold one pointer per image row, each to at least the rowbytes that
       pdf_png_shim_start reported, since libpng writes there without knowing the size. The passes
       of an interlaced file are merged into the same rows. */
    png_read_image(sh->png, rows);

    sh->armed = 0;
    return pdf_png_ok;
}

const char *pdf_png_shim_message(const pdf_png_shim *sh)
{
    return sh != NULL ? sh->message : "";
}
