/* Byte strings and Unicode strings taken from the core's item pools. */
#include "pc_string.h"

#include <cstring>

#include "pc_contain.h"

static const pdc_byte empty_text[2] = {0, 0};

void pdc_init_strings(pdc_core *pdc)
{
    pdc->bstr_pool = pdc_mp_new(pdc, sizeof(pdc_bstr));
    pdc->ustr_pool = pdc_mp_new(pdc, sizeof(pdc_ustr));
}

void pdc_cleanup_strings(pdc_core *pdc)
{
    pdc_mp_delete(pdc->bstr_pool);
    pdc_mp_delete(pdc->ustr_pool);
    pdc->bstr_pool = NULL;
    pdc->ustr_pool = NULL;
}

static void index_error(pdc_core *pdc, int idx, const char *fn)
{
    pdc_error(pdc, 1922, pdc_errprintf(pdc, "%d", idx), fn, NULL, NULL);
}

/* ===== byte strings ======================================================= */

static inline pdc_byte *bs_data(const pdc_bstr *s)
{
    return s->buf ? s->buf : const_cast<pdc_byte *>(s->buf0);
}

void pdc_bs_boot(pdc_core *pdc, pdc_bstr *s)
{
    s->pdc = pdc;
    s->buf = NULL;
    s->len = 0;
    s->cap = PDC_STR_INLINE;
    s->buf0[0] = 0;
}

void pdc_bs_shutdown(pdc_bstr *s)
{
    if (s->buf != NULL)
        pdc_free(s->pdc, s->buf);
    pdc_bs_boot(s->pdc, s);
}

pdc_bstr *pdc_bs_new(pdc_core *pdc)
{
    pdc_bstr *s = (pdc_bstr *) pdc_mp_alloc(pdc->bstr_pool);
    if (s != NULL)
        pdc_bs_boot(pdc, s);
    return s;
}

pdc_bstr *pdc_bs_dup(const pdc_bstr *src)
{
    pdc_bstr *s = pdc_bs_new(src->pdc);
    if (s == NULL)
        return NULL;
    if (pdc_try(src->pdc, [&] { pdc_bs_copy(s, src); })) {
        pdc_bs_delete(s);
        pdc_rethrow(src->pdc);
        return NULL;
    }
    return s;
}

void pdc_bs_delete(pdc_bstr *s)
{
    pdc_core *pdc = s->pdc;
    pdc_bs_shutdown(s);
    pdc_mp_free(pdc->bstr_pool, s);
}

size_t pdc_bs_length(const pdc_bstr *s)
{
    return s->len;
}

pdc_byte pdc_bs_get(const pdc_bstr *s, int idx)
{
    if (idx < 0 || (size_t) idx >= s->len) {
        index_error(s->pdc, idx, "pdc_bs_get");
        return 0;
    }
    return bs_data(s)[idx];
}

void pdc_bs_set(pdc_bstr *s, int idx, pdc_byte val)
{
    if (idx < 0 || (size_t) idx >= s->len) {
        index_error(s->pdc, idx, "pdc_bs_set");
        return;
    }
    bs_data(s)[idx] = val;
}

/* the content is kept NUL-terminated at all times (there is always room
 * for the terminator), so this needs to write nothing */
const pdc_byte *pdc_bs_get_cptr(const pdc_bstr *s)
{
    if (s->len == 0)
        return empty_text;
    return bs_data(s);
}

void pdc_bs_copy(pdc_bstr *dst, const pdc_bstr *src)
{
    if (dst == src)
        return;
    pdc_bs_rewrite(dst);
    if (src->len != 0)
        pdc_bs_write(dst, bs_data(src), src->len);
}

void pdc_bs_substr(pdc_bstr *dst, const pdc_bstr *src, size_t pos,
                   size_t len)
{
    if (pos > src->len || len > src->len - pos) {
        pdc_error(src->pdc, 1924, "pdc_bs_substr", NULL, NULL, NULL);
        return;
    }
    if (dst == src) {
        /* in place: move the piece to the front */
        pdc_byte *d = bs_data(dst);
        std::memmove(d, d + pos, len);
        dst->len = len;
        d[len] = 0;
        return;
    }
    pdc_bs_rewrite(dst);
    pdc_bs_write(dst, bs_data(src) + pos, len);
}

void pdc_bs_concat(pdc_bstr *dst, const pdc_bstr *src)
{
    if (src->len != 0)
        pdc_bs_write(dst, bs_data(src), src->len);
}

void pdc_bs_write(pdc_bstr *dst, const pdc_byte *src, size_t len)
{
    if (src == NULL || len == 0)
        return;

    if (dst->cap < dst->len + len + 1) {
        size_t ncap = dst->len + len + 17;
        /* the source may lie inside the string itself */
        const pdc_byte *old = bs_data(dst);
        size_t srcoff = (size_t) -1;
        if (src >= old && src < old + dst->cap)
            srcoff = (size_t) (src - old);

        if (dst->buf != NULL) {
            pdc_byte *buf = (pdc_byte *) pdc_realloc(dst->pdc, dst->buf,
                                                     ncap, "pdc_bs_write");
            if (buf == NULL)
                return;
            dst->buf = buf;
        } else {
            pdc_byte *buf = (pdc_byte *) pdc_malloc(dst->pdc, ncap,
                                                    "pdc_bs_write");
            if (buf == NULL)
                return;
            std::memcpy(buf, dst->buf0, dst->len);
            dst->buf = buf;
        }
        dst->cap = ncap;
        if (srcoff != (size_t) -1)
            src = dst->buf + srcoff;
    }

    pdc_byte *d = bs_data(dst);
    std::memmove(d + dst->len, src, len);
    dst->len += len;
    d[dst->len] = 0;
}

void pdc_bs_puts(pdc_bstr *dst, const char *src)
{
    if (src != NULL)
        pdc_bs_write(dst, (const pdc_byte *) src, std::strlen(src));
}

void pdc_bs_putc(pdc_bstr *s, pdc_byte val)
{
    pdc_bs_write(s, &val, 1);
}

void pdc_bs_rewrite(pdc_bstr *s)
{
    s->len = 0;
    bs_data(s)[0] = 0;
}

void pdc_bs_tolower(pdc_bstr *s)
{
    pdc_byte *d = bs_data(s);
    for (size_t i = 0; i < s->len; i++)
        if (d[i] >= 'A' && d[i] <= 'Z')
            d[i] = (pdc_byte) (d[i] + 32);
}

void pdc_bs_toupper(pdc_bstr *s)
{
    pdc_byte *d = bs_data(s);
    for (size_t i = 0; i < s->len; i++)
        if (d[i] >= 'a' && d[i] <= 'z')
            d[i] = (pdc_byte) (d[i] - 32);
}

int pdc_bs_compare(const pdc_bstr *s1, const pdc_bstr *s2)
{
    size_t n = s1->len < s2->len ? s1->len : s2->len;
    int res = std::strncmp((const char *) bs_data(s1),
                           (const char *) bs_data(s2), n);
    if (res != 0)
        return res;
    if (s1->len != s2->len)
        return s1->len < s2->len ? -1 : 1;
    return res;
}

/* ===== Unicode strings ==================================================== */

static inline pdc_ucval *us_data(const pdc_ustr *s)
{
    return s->buf ? s->buf : const_cast<pdc_ucval *>(s->buf0);
}

void pdc_us_boot(pdc_core *pdc, pdc_ustr *s)
{
    s->pdc = pdc;
    s->buf = NULL;
    s->len = 0;
    s->cap = PDC_STR_INLINE;
}

void pdc_us_shutdown(pdc_ustr *s)
{
    if (s->buf != NULL)
        pdc_free(s->pdc, s->buf);
    pdc_us_boot(s->pdc, s);
}

pdc_ustr *pdc_us_new(pdc_core *pdc, const pdc_ucval *src, size_t len)
{
    pdc_ustr *s = (pdc_ustr *) pdc_mp_alloc(pdc->ustr_pool);
    if (s == NULL)
        return NULL;
    pdc_us_boot(pdc, s);
    if (pdc_try(pdc, [&] { pdc_us_write(s, src, len); })) {
        pdc_us_delete(s);
        pdc_rethrow(pdc);
        return NULL;
    }
    return s;
}

pdc_ustr *pdc_us_dup(const pdc_ustr *src)
{
    return pdc_us_new(src->pdc, us_data(src), src->len);
}

void pdc_us_delete(pdc_ustr *s)
{
    pdc_core *pdc = s->pdc;
    pdc_us_shutdown(s);
    pdc_mp_free(pdc->ustr_pool, s);
}

size_t pdc_us_length(const pdc_ustr *s)
{
    return s->len;
}

pdc_ucval pdc_us_get(const pdc_ustr *s, int idx)
{
    if (idx < 0 || (size_t) idx >= s->len) {
        index_error(s->pdc, idx, "pdc_us_get");
        return 0;
    }
    return us_data(s)[idx];
}

void pdc_us_set(pdc_ustr *s, int idx, pdc_ucval val)
{
    if (idx < 0 || (size_t) idx >= s->len) {
        index_error(s->pdc, idx, "pdc_us_set");
        return;
    }
    us_data(s)[idx] = val;
}

const pdc_byte *pdc_us_get_cptr(const pdc_ustr *s)
{
    if (s->len == 0)
        return empty_text;
    return (const pdc_byte *) us_data(s);
}

void pdc_us_copy(pdc_ustr *dst, const pdc_ustr *src)
{
    if (dst == src)
        return;
    pdc_us_rewrite(dst);
    if (src->len != 0)
        pdc_us_write(dst, us_data(src), src->len);
}

void pdc_us_substr(pdc_ustr *dst, const pdc_ustr *src, size_t pos,
                   size_t len)
{
    if (pos > src->len || len > src->len - pos) {
        pdc_error(src->pdc, 1924, "pdc_us_substr", NULL, NULL, NULL);
        return;
    }
    if (dst == src) {
        pdc_ucval *d = us_data(dst);
        std::memmove(d, d + pos, len * sizeof(pdc_ucval));
        dst->len = len;
        return;
    }
    pdc_us_rewrite(dst);
    pdc_us_write(dst, us_data(src) + pos, len);
}

void pdc_us_concat(pdc_ustr *dst, const pdc_ustr *src)
{
    if (src->len != 0)
        pdc_us_write(dst, us_data(src), src->len);
}

void pdc_us_write(pdc_ustr *dst, const pdc_ucval *src, size_t len)
{
    if (src == NULL || len == 0)
        return;

    if (dst->cap < dst->len + len) {
        size_t ncap = dst->len + len + 16;
        const pdc_ucval *old = us_data(dst);
        size_t srcoff = (size_t) -1;
        if (src >= old && src < old + dst->cap)
            srcoff = (size_t) (src - old);

        if (dst->buf != NULL) {
            pdc_ucval *buf = (pdc_ucval *) pdc_realloc(dst->pdc, dst->buf,
                    ncap * sizeof(pdc_ucval), "pdc_us_write");
            if (buf == NULL)
                return;
            dst->buf = buf;
        } else {
            pdc_ucval *buf = (pdc_ucval *) pdc_malloc(dst->pdc,
                    ncap * sizeof(pdc_ucval), "pdc_us_write");
            if (buf == NULL)
                return;
            std::memcpy(buf, dst->buf0, dst->len * sizeof(pdc_ucval));
            dst->buf = buf;
        }
        dst->cap = ncap;
        if (srcoff != (size_t) -1)
            src = dst->buf + srcoff;
    }

    std::memmove(us_data(dst) + dst->len, src, len * sizeof(pdc_ucval));
    dst->len += len;
}

void pdc_us_putc(pdc_ustr *s, pdc_ucval val)
{
    pdc_us_write(s, &val, 1);
}

void pdc_us_rewrite(pdc_ustr *s)
{
    s->len = 0;
}
