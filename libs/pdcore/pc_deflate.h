/* Compression of PDF stream data for the output.
 *
 * A stream's bytes are gathered in one block, up to PDC_ZGATHER_MAX.  A
 * stream that ends within that bound is compressed in one whole-buffer
 * call (libdeflate, zlib format), a very short one by zlib; one that
 * outgrows the bound goes on through zlib's streaming deflate, which is
 * handed the gathered bytes first and then takes the rest block by
 * block.  Either way the stream is one zlib
 * stream at the output's level, and the memory held stays bounded.
 *
 * Every block of both compressors comes from the output's core.  libdeflate
 * takes one allocator for the whole process; it is routed, for the
 * duration of each allocating call, to the core of the calling thread.
 */
#ifndef PC_DEFLATE_H
#define PC_DEFLATE_H

#include <cstddef>

#include "pc_output.h"

/* largest block gathered before compression falls back to streaming */
#define PDC_ZGATHER_MAX ((size_t) 8 << 20)

/* smallest stream compressed in one call: below, the whole-buffer
 * compressor's fixed cost (the setup of its tables) outweighs its speed,
 * and zlib takes the stream */
#define PDC_ZWHOLE_MIN ((size_t) 512)

/* first size of the gathering block */
#define PDC_ZGATHER_MIN ((size_t) 65536)

/* the bytes of a write that did not fit the gathering block's free room */
void pdc_deflate_write(pdc_output *out, const void *data, size_t size);

/* frees both compressors and the gathering block */
void pdc_deflate_release(pdc_output *out);

/* makes room for len more bytes in the output's buffer, writing it out or
 * growing it; false when there is no buffer (the destination failed) */
bool pdc_check_stream(pdc_output *out, size_t len);

#endif /* PC_DEFLATE_H */
