/* Compression of PDF stream data: whole streams through libdeflate, large
 * ones through zlib's streaming deflate. */
#include "pc_deflate.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <libdeflate.h>
#include <zlib.h>

struct pdc_deflater_s {
    struct libdeflate_compressor *ld; /* whole-buffer compressor, or NULL */
    int ld_level;                     /* its level */
    z_stream z;                       /* the streaming compressor */
    bool z_live;                      /* z holds an initialised compressor */
    int z_level;                      /* its level */
    bool streaming;                   /* the open stream went to z */
};

/* ---- libdeflate's allocator: the core of the calling thread ------------- */

namespace {

/* the core whose blocks libdeflate allocates and frees just now on this
 * thread; NULL outside the library's calls, when the process's other users
 * of libdeflate get the C library's allocator as they would without us */
thread_local pdc_core *ld_core = NULL;

void *ld_malloc(size_t size)
{
    pdc_core *pdc = ld_core;
    if (pdc == NULL)
        return std::malloc(size);
    return pdc_malloc_nothrow(pdc, size, "libdeflate");
}

void ld_free(void *mem)
{
    pdc_core *pdc = ld_core;
    if (pdc == NULL)
        std::free(mem);
    else
        pdc_free(pdc, mem);
}

/* sets ld_core around one call into libdeflate */
class ld_scope {
public:
    explicit ld_scope(pdc_core *pdc) : prev_(ld_core)
    {
        /* installed once, before the library's first compressor */
        static const bool installed =
            (libdeflate_set_memory_allocator(ld_malloc, ld_free), true);
        (void) installed;
        ld_core = pdc;
    }
    ~ld_scope() { ld_core = prev_; }
    ld_scope(const ld_scope &) = delete;
    ld_scope &operator=(const ld_scope &) = delete;

private:
    pdc_core *prev_;
};

void ld_release(pdc_core *pdc, pdc_deflater_s *zd)
{
    if (zd->ld == NULL)
        return;
    ld_scope scope(pdc);
    libdeflate_free_compressor(zd->ld);
    zd->ld = NULL;
}

/* ---- zlib's allocation hooks: never throw inside zlib's frames ---------- */

voidpf zlib_alloc(voidpf opaque, uInt items, uInt size)
{
    pdc_core *pdc = (pdc_core *) opaque;
    if (items != 0 && size > SIZE_MAX / items)
        return Z_NULL;
    return pdc_malloc_nothrow(pdc, (size_t) items * size, "zlib");
}

void zlib_free(voidpf opaque, voidpf address)
{
    pdc_free((pdc_core *) opaque, address);
}

int zlib_end(pdc_deflater_s *zd)
{
    if (!zd->z_live)
        return Z_OK;
    zd->z_live = false;
    return deflateEnd(&zd->z);
}

/* a zlib compressor at the output's level, fresh or reset */
void zlib_start(pdc_output *out, pdc_deflater_s *zd)
{
    int level = out->compresslevel;
    if (zd->z_live && zd->z_level == level) {
        if (deflateReset(&zd->z) != Z_OK)
            pdc_error(out->pdc, 1050, "deflateReset", 0, 0, 0);
        return;
    }
    if (zlib_end(zd) != Z_OK)
        pdc_error(out->pdc, 1050, "deflateEnd", 0, 0, 0);

    std::memset(&zd->z, 0, sizeof zd->z);
    zd->z.zalloc = zlib_alloc;
    zd->z.zfree = zlib_free;
    zd->z.opaque = (voidpf) out->pdc;
    int rc = deflateInit(&zd->z, level);
    if (rc == Z_MEM_ERROR)
        pdc_error(out->pdc, 1000, "zlib", 0, 0, 0);
    if (rc != Z_OK)
        pdc_error(out->pdc, 1050, "deflateInit", 0, 0, 0);
    zd->z_live = true;
    zd->z_level = level;
}

/* hands bytes to the streaming compressor, growing the buffer for its
 * output */
void zlib_bytes(pdc_output *out, pdc_deflater_s *zd, const void *data,
                size_t size)
{
    z_stream *z = &zd->z;
    const Bytef *in = (const Bytef *) data;
    while (size > 0) {
        uInt chunk = size > (size_t) UINT_MAX ? UINT_MAX : (uInt) size;
        size -= chunk;
        z->next_in = (Bytef *) in;
        z->avail_in = chunk;
        in += chunk;
        z->avail_out = 0;

        while (z->avail_in > 0) {
            if (z->avail_out == 0) {
                if (!pdc_check_stream(out, z->avail_in / 4 + 16))
                    return;
                size_t room = (size_t) (out->maxpos - out->curpos);
                z->next_out = (Bytef *) out->curpos;
                z->avail_out = room > (size_t) UINT_MAX ? UINT_MAX
                                                        : (uInt) room;
            }
            int rc = deflate(z, Z_NO_FLUSH);
            out->curpos = (pdc_byte *) z->next_out;
            if (rc != Z_OK) {
                pdc_error(out->pdc, 1050, "Z_NO_FLUSH", 0, 0, 0);
                return;
            }
        }
    }
}

/* the gathered bytes go to the streaming compressor */
void zlib_staged(pdc_output *out, pdc_deflater_s *zd)
{
    size_t n = out->zstaged;
    out->zstaged = 0;
    zlib_bytes(out, zd, out->zstage, n);
}

void zlib_finish(pdc_output *out, pdc_deflater_s *zd)
{
    zlib_staged(out, zd);
    zd->z.avail_in = 0;
    int rc;
    do {
        if (!pdc_check_stream(out, 128))
            return;
        size_t room = (size_t) (out->maxpos - out->curpos);
        zd->z.next_out = (Bytef *) out->curpos;
        zd->z.avail_out = room > (size_t) UINT_MAX ? UINT_MAX : (uInt) room;
        rc = deflate(&zd->z, Z_FINISH);
        out->curpos = (pdc_byte *) zd->z.next_out;
        if (rc != Z_STREAM_END && rc != Z_OK)
            pdc_error(out->pdc, 1050, "Z_FINISH", 0, 0, 0);
    } while (rc != Z_STREAM_END);
}

/* the whole gathered stream in one call */
void whole_stream(pdc_output *out, pdc_deflater_s *zd)
{
    pdc_core *pdc = out->pdc;
    if (zd->ld != NULL && zd->ld_level != out->compresslevel)
        ld_release(pdc, zd);
    if (zd->ld == NULL) {
        ld_scope scope(pdc);
        zd->ld = libdeflate_alloc_compressor(out->compresslevel);
        if (zd->ld == NULL)
            pdc_error(pdc, 1000, "libdeflate", 0, 0, 0);
        zd->ld_level = out->compresslevel;
    }

    size_t n = out->zstaged;
    size_t bound = libdeflate_zlib_compress_bound(zd->ld, n);
    if (!pdc_check_stream(out, bound))
        return;
    size_t got = libdeflate_zlib_compress(zd->ld, out->zstage, n, out->curpos,
                                          (size_t) (out->maxpos -
                                                    out->curpos));
    if (got == 0)
        pdc_error(pdc, 1050, "libdeflate_zlib_compress", 0, 0, 0);
    out->curpos += got;
    out->zstaged = 0;
}

/* the gathering block grown to hold need bytes (at most PDC_ZGATHER_MAX) */
void grow_stage(pdc_output *out, size_t need)
{
    size_t size = out->zstage_size;
    while (size < need)
        size = size > PDC_ZGATHER_MAX / 2 ? PDC_ZGATHER_MAX : 2 * size;
    out->zstage = (pdc_byte *) pdc_realloc(out->pdc, out->zstage, size,
                                           "pdc_deflate_write");
    out->zstage_size = size;
}

} /* namespace */

/* ---- the output's side -------------------------------------------------- */

void pdc_deflate_write(pdc_output *out, const void *data, size_t size)
{
    pdc_deflater_s *zd = out->zd;
    size_t need = out->zstaged + size;

    if (!zd->streaming) {
        if (need <= PDC_ZGATHER_MAX) {
            if (need > out->zstage_size)
                grow_stage(out, need);
            std::memcpy(out->zstage + out->zstaged, data, size);
            out->zstaged = need;
            return;
        }
        /* the stream outgrew the bound: on through zlib, the bytes gathered
         * so far first */
        zlib_start(out, zd);
        zd->streaming = true;
    }

    /* one deflate call per gathered block, not per operator */
    if (need > out->zstage_size) {
        zlib_staged(out, zd);
        if (size >= out->zstage_size) {
            zlib_bytes(out, zd, data, size);
            return;
        }
    }
    std::memcpy(out->zstage + out->zstaged, data, size);
    out->zstaged += size;
}

void pdc_begin_compress(pdc_output *out)
{
    if (out->compresslevel == 0) {
        out->compressing = pdc_false;
        return;
    }
    if (out->basepos == NULL)
        return;

    if (out->zd == NULL)
        out->zd = (pdc_deflater_s *) pdc_calloc(out->pdc, sizeof *out->zd,
                                                "pdc_begin_compress");
    if (out->zstage == NULL) {
        out->zstage = (pdc_byte *) pdc_malloc(out->pdc, PDC_ZGATHER_MIN,
                                              "pdc_begin_compress");
        out->zstage_size = PDC_ZGATHER_MIN;
    }
    out->zd->streaming = false;
    out->zstaged = 0;
    out->compressing = pdc_true;
}

void pdc_end_compress(pdc_output *out)
{
    if (!out->compressing)
        return;

    pdc_deflater_s *zd = out->zd;
    /* the stream is over whatever the compressor says */
    if (!zd->streaming && out->zstaged < PDC_ZWHOLE_MIN) {
        zlib_start(out, zd);
        zd->streaming = true;
    }
    bool thrown = pdc_try(out->pdc, [&] {
        if (zd->streaming)
            zlib_finish(out, zd);
        else
            whole_stream(out, zd);
    });
    out->zstaged = 0;
    zd->streaming = false;
    out->compressing = pdc_false;
    if (thrown)
        pdc_rethrow(out->pdc);
}

void pdc_deflate_release(pdc_output *out)
{
    pdc_deflater_s *zd = out->zd;
    out->compressing = pdc_false;
    if (zd != NULL) {
        ld_release(out->pdc, zd);
        zlib_end(zd);
        pdc_free(out->pdc, zd);
        out->zd = NULL;
    }
    pdc_free(out->pdc, out->zstage);
    out->zstage = NULL;
    out->zstage_size = 0;
    out->zstaged = 0;
}
