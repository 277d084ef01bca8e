/* Decoding a PNG held in memory through libpng, for tests that compare what
 * pdfimages extracts (or what a test wrote) with the samples they expect. */
#ifndef FOLVEX_TEST_PNG_DECODE_H
#define FOLVEX_TEST_PNG_DECODE_H

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

/* the samples of a PNG; w == 0 when the bytes are no PNG libpng reads */
struct DecodedPng {
    int w = 0, h = 0, channels = 0, depth = 0;
    std::vector<unsigned char> px;
};

enum class PngAs {
    samples,  /* palettes expanded to RGB, nothing else changed */
    rgb8      /* everything as 8-bit RGB, alpha dropped */
};

namespace png_decode_detail {

struct ReadState {
    const std::string *data;
    size_t pos;
};

inline void read_cb(png_structp png, png_bytep out, size_t len)
{
    ReadState *st = (ReadState *) png_get_io_ptr(png);
    if (st->pos + len > st->data->size())
        png_error(png, "short");
    std::memcpy(out, st->data->data() + st->pos, len);
    st->pos += len;
}

} /* namespace png_decode_detail */

/* bytes: the whole PNG file */
inline DecodedPng decode_png(const std::string &bytes, PngAs as)
{
    DecodedPng d;
    png_decode_detail::ReadState st = {&bytes, 0};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, NULL);
        return DecodedPng();
    }
    png_set_read_fn(png, &st, png_decode_detail::read_cb);
    png_read_info(png, info);
    if (as == PngAs::rgb8) {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
    } else if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    d.w = (int) png_get_image_width(png, info);
    d.h = (int) png_get_image_height(png, info);
    d.channels = png_get_channels(png, info);
    d.depth = png_get_bit_depth(png, info);
    size_t rb = png_get_rowbytes(png, info);
    d.px.resize(rb * (size_t) d.h);
    std::vector<png_bytep> rows((size_t) d.h);
    for (int y = 0; y < d.h; y++)
        rows[(size_t) y] = d.px.data() + (size_t) y * rb;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, NULL);
    return d;
}

#endif
