/* Byte strings and Unicode strings taken from the core's item pools. */
#include "pc_string.h"

#include <cstring>

#include "pc_contain.h"

// Implements byte strings and 16-bit Unicode strings over one template, str_ops, with the public
// functions as thin wrappers that choose the element type, the pool and the function name used in
// errors. Content starts in the inline buffer and moves to allocated storage once write finds it
// too small; data() hides which one is in use. Copy, substring, concatenation and the put
// functions all append through write. A string must be booted before any other use, and the pools
// must exist before a string is made with new or dup.
static const pdc_byte empty_text[2] = {0, 0};

// The pools hold the string records, not their grown content. Strings that a caller boots in its
// own storage do not need them.
void pdc_init_strings(pdc_core *pdc)
{
    pdc->bstr_pool = pdc_mp_new(pdc, sizeof(pdc_bstr));
    pdc->ustr_pool = pdc_mp_new(pdc, sizeof(pdc_ustr));
}

// Allocated content comes from pdc_malloc and not from these pools, so strings that have outgrown
// their inline buffer must be deleted before this call.
void pdc_cleanup_strings(pdc_core *pdc)
{
    pdc_mp_delete(pdc->bstr_pool);
    pdc_mp_delete(pdc->ustr_pool);
    pdc->bstr_pool = NULL;
    pdc->ustr_pool = NULL;
}

/* ===== the shared implementation ========================================= */

namespace {

/* Byte strings and Unicode strings differ in their element and in the
 * terminator: S is the string record, T its element, TERM 1 when the
 * content keeps room for a zero element after it (and ends with one). */
template <class S, class T, size_t TERM>
struct str_ops {
    static T *data(const S *s)
    {
        return s->buf ? s->buf : const_cast<T *>(s->buf0);
    }

    // For TERM 1 this relies on cap being larger than len, which write ensures. For TERM 0 it does
    // nothing, so a Unicode string may fill its storage to the last unit.
    static void terminate(S *s)
    {
        if (TERM)
            data(s)[s->len] = 0;
    }

    // Overwrites the buffer pointer without freeing it, so it is meant for raw records or, as in
    // shutdown, after the buffer has been freed.
    static void boot(pdc_core *pdc, S *s)
    {
        s->pdc = pdc;
        s->buf = NULL;
        s->len = 0;
        s->cap = PDC_STR_INLINE;
        terminate(s);
    }

    // Boots the string again after freeing, which leaves it empty and usable; a second shutdown
    // then finds no buffer to free.
    static void shutdown(S *s)
    {
        if (s->buf != NULL)
            pdc_free(s->pdc, s->buf);
        boot(s->pdc, s);
    }

    /* a string of the pool, holding a copy of len elements */
    static S *make(pdc_mempool *pool, pdc_core *pdc, const T *src,
                   size_t len, const char *fn)
    {
        S *s = (S *) pdc_mp_alloc(pool);
        boot(pdc, s);
        // A write that cannot get memory raises an error. The record goes back to its pool before
        // the error is passed on, since no caller has a pointer to it yet.
        if (pdc_try(pdc, [&] { write(s, src, len, fn); })) {
            destroy(pool, s);
            pdc_rethrow(pdc);
            return NULL;
        }
        return s;
    }

    static void destroy(pdc_mempool *pool, S *s)
    {
        shutdown(s);
        pdc_mp_free(pool, s);
    }

    // The terminator does not count as content: in a string of 3 elements index 2 is the last one
    // accepted, and 3 raises error 1922.
    static bool check_index(const S *s, int idx, const char *fn)
    {
        if (idx < 0 || (size_t) idx >= s->len) {
            pdc_error(s->pdc, 1922, pdc_errprintf(s->pdc, "%d", idx), fn,
                      NULL, NULL);
            return false;
        }
        return true;
    }

    static void write(S *dst, const T *src, size_t len, const char *fn)
    {
        if (src == NULL || len == 0)
            return;

        // An empty byte string takes 15 bytes inline (0 + 15 + 1 = 16); with 16 bytes it needs 17
        // and moves to a buffer of 33. A Unicode string needs no terminator and holds 16 units
        // inline.
        if (dst->cap < dst->len + len + TERM) {
            size_t ncap = dst->len + len + TERM + 16;
            /* the source may lie inside the string itself */
            const T *old = data(dst);
            size_t srcoff = (size_t) -1;
            // The position is noted as an offset before reallocating, because the old address may
            // be gone afterwards. Appending a string to itself depends on this.
            if (src >= old && src < old + dst->cap)
                srcoff = (size_t) (src - old);

            if (dst->buf != NULL) {
                T *buf = (T *) pdc_realloc(dst->pdc, dst->buf,
                                           ncap * sizeof(T), fn);
                dst->buf = buf;
            } else {
                T *buf = (T *) pdc_malloc(dst->pdc, ncap * sizeof(T), fn);
                std::memcpy(buf, dst->buf0, dst->len * sizeof(T));
                dst->buf = buf;
            }
            dst->cap = ncap;
            if (srcoff != (size_t) -1)
                src = dst->buf + srcoff;
        }

        std::memmove(data(dst) + dst->len, src, len * sizeof(T));
        dst->len += len;
        terminate(dst);
    }

    // Keeps the storage and its capacity, so content written next reuses an already grown buffer.
    static void rewrite(S *s)
    {
        s->len = 0;
        terminate(s);
    }

    static void copy(S *dst, const S *src, const char *fn)
    {
        // Must come before rewrite, which would empty the source when both are the same string.
        if (dst == src)
            return;
        rewrite(dst);
        if (src->len != 0)
            write(dst, data(src), src->len, fn);
    }

    static void substr(S *dst, const S *src, size_t pos, size_t len,
                       const char *fn, const char *wfn)
    {
        // The first test keeps the subtraction from wrapping, and subtracting avoids an overflow
        // of pos + len. With 5 elements, pos 5 and len 0 gives an empty string, while pos 3 and
        // len 3 raises 1924 and leaves dst as it was.
        if (pos > src->len || len > src->len - pos) {
            pdc_error(src->pdc, 1924, fn, NULL, NULL, NULL);
            return;
        }
        if (dst == src) {
            /* in place: move the piece to the front */
            T *d = data(dst);
            std::memmove(d, d + pos, len * sizeof(T));
            dst->len = len;
            terminate(dst);
            return;
        }
        rewrite(dst);
        write(dst, data(src) + pos, len, wfn);
    }
};

typedef str_ops<pdc_bstr, pdc_byte, 1> bs;
typedef str_ops<pdc_ustr, pdc_ucval, 0> us;

const char bs_write_fn[] = "pdc_bs_write";
const char us_write_fn[] = "pdc_us_write";

} /* namespace */

/* ===== byte strings ======================================================= */

void pdc_bs_boot(pdc_core *pdc, pdc_bstr *s)
{
    bs::boot(pdc, s);
}

void pdc_bs_shutdown(pdc_bstr *s)
{
    bs::shutdown(s);
}

pdc_bstr *pdc_bs_new(pdc_core *pdc)
{
    return bs::make(pdc->bstr_pool, pdc, NULL, 0, bs_write_fn);
}

pdc_bstr *pdc_bs_dup(const pdc_bstr *src)
{
    return bs::make(src->pdc->bstr_pool, src->pdc, bs::data(src), src->len,
                    bs_write_fn);
}

void pdc_bs_delete(pdc_bstr *s)
{
    bs::destroy(s->pdc->bstr_pool, s);
}

size_t pdc_bs_length(const pdc_bstr *s)
{
    return s->len;
}

pdc_byte pdc_bs_get(const pdc_bstr *s, int idx)
{
    return bs::check_index(s, idx, "pdc_bs_get") ? bs::data(s)[idx] : 0;
}

void pdc_bs_set(pdc_bstr *s, int idx, pdc_byte val)
{
    if (bs::check_index(s, idx, "pdc_bs_set"))
        bs::data(s)[idx] = val;
}

/* the content is kept NUL-terminated at all times (there is always room
 * for the terminator), so this needs to write nothing */
const pdc_byte *pdc_bs_get_cptr(const pdc_bstr *s)
{
    if (s->len == 0)
        return empty_text;
    return bs::data(s);
}

void pdc_bs_copy(pdc_bstr *dst, const pdc_bstr *src)
{
    bs::copy(dst, src, bs_write_fn);
}

void pdc_bs_substr(pdc_bstr *dst, const pdc_bstr *src, size_t pos,
                   size_t len)
{
    bs::substr(dst, src, pos, len, "pdc_bs_substr", bs_write_fn);
}

void pdc_bs_concat(pdc_bstr *dst, const pdc_bstr *src)
{
    if (src->len != 0)
        bs::write(dst, bs::data(src), src->len, bs_write_fn);
}

void pdc_bs_write(pdc_bstr *dst, const pdc_byte *src, size_t len)
{
    bs::write(dst, src, len, bs_write_fn);
}

void pdc_bs_puts(pdc_bstr *dst, const char *src)
{
    if (src != NULL)
        bs::write(dst, (const pdc_byte *) src, std::strlen(src), bs_write_fn);
}

void pdc_bs_putc(pdc_bstr *s, pdc_byte val)
{
    bs::write(s, &val, 1, bs_write_fn);
}

void pdc_bs_rewrite(pdc_bstr *s)
{
    bs::rewrite(s);
}

void pdc_bs_tolower(pdc_bstr *s)
{
    // Only ASCII letters change ('A' is 65, 'a' is 97); bytes from 0x80 up stay, whatever the
    // locale.
    pdc_byte *d = bs::data(s);
    for (size_t i = 0; i < s->len; i++)
        if (d[i] >= 'A' && d[i] <= 'Z')
            d[i] = (pdc_byte) (d[i] + 32);
}

void pdc_bs_toupper(pdc_bstr *s)
{
    pdc_byte *d = bs::data(s);
    for (size_t i = 0; i < s->len; i++)
        if (d[i] >= 'a' && d[i] <= 'z')
            d[i] = (pdc_byte) (d[i] - 32);
}

int pdc_bs_compare(const pdc_bstr *s1, const pdc_bstr *s2)
{
    size_t n = s1->len < s2->len ? s1->len : s2->len;
    int res = std::strncmp((const char *) bs::data(s1),
                           (const char *) bs::data(s2), n);
    if (res != 0)
        return res;
    // With an equal common part the shorter string sorts first: "ab" comes before "abc".
    if (s1->len != s2->len)
        return s1->len < s2->len ? -1 : 1;
    return res;
}

/* ===== Unicode strings ==================================================== */

void pdc_us_boot(pdc_core *pdc, pdc_ustr *s)
{
    us::boot(pdc, s);
}

void pdc_us_shutdown(pdc_ustr *s)
{
    us::shutdown(s);
}

pdc_ustr *pdc_us_new(pdc_core *pdc, const pdc_ucval *src, size_t len)
{
    return us::make(pdc->ustr_pool, pdc, src, len, us_write_fn);
}

pdc_ustr *pdc_us_dup(const pdc_ustr *src)
{
    return us::make(src->pdc->ustr_pool, src->pdc, us::data(src), src->len,
                    us_write_fn);
}

void pdc_us_delete(pdc_ustr *s)
{
    us::destroy(s->pdc->ustr_pool, s);
}

size_t pdc_us_length(const pdc_ustr *s)
{
    return s->len;
}

pdc_ucval pdc_us_get(const pdc_ustr *s, int idx)
{
    return us::check_index(s, idx, "pdc_us_get") ? us::data(s)[idx] : 0;
}

void pdc_us_set(pdc_ustr *s, int idx, pdc_ucval val)
{
    if (us::check_index(s, idx, "pdc_us_set"))
        us::data(s)[idx] = val;
}

const pdc_byte *pdc_us_get_cptr(const pdc_ustr *s)
{
    // Unicode content has no terminator behind it, so readers of the returned bytes must take the
    // length from pdc_us_length.
    if (s->len == 0)
        return empty_text;
    return (const pdc_byte *) us::data(s);
}

void pdc_us_copy(pdc_ustr *dst, const pdc_ustr *src)
{
    us::copy(dst, src, us_write_fn);
}

void pdc_us_substr(pdc_ustr *dst, const pdc_ustr *src, size_t pos,
                   size_t len)
{
    us::substr(dst, src, pos, len, "pdc_us_substr", us_write_fn);
}

void pdc_us_concat(pdc_ustr *dst, const pdc_ustr *src)
{
    if (src->len != 0)
        us::write(dst, us::data(src), src->len, us_write_fn);
}

void pdc_us_write(pdc_ustr *dst, const pdc_ucval *src, size_t len)
{
    us::write(dst, src, len, us_write_fn);
}

void pdc_us_putc(pdc_ustr *s, pdc_ucval val)
{
    us::write(s, &val, 1, us_write_fn);
}

void pdc_us_rewrite(pdc_ustr *s)
{
    us::rewrite(s);
}
