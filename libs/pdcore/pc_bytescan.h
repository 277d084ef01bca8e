/* Byte scans of the text paths, sixteen bytes at a time where the machine
 * has SSE2 (every x86-64), one at a time elsewhere. */
#ifndef PC_BYTESCAN_H
#define PC_BYTESCAN_H

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/* length of the leading run of bytes in lo..hi */
inline size_t pdc_span_range(const unsigned char *s, size_t n,
                             unsigned char lo, unsigned char hi)
{
    size_t i = 0;
#if defined(__SSE2__)
    /* b - lo, wrapping, is at most hi - lo exactly for the bytes in range
     * (a byte below lo wraps to 256 - lo or more) */
    const __m128i vlo = _mm_set1_epi8((char) lo);
    const __m128i vwidth = _mm_set1_epi8((char) (hi - lo));
    for (; i + 16 <= n; i += 16) {
        __m128i b = _mm_loadu_si128((const __m128i *) (s + i));
        __m128i off = _mm_sub_epi8(b, vlo);
        __m128i inside = _mm_cmpeq_epi8(_mm_min_epu8(off, vwidth), off);
        int mask = _mm_movemask_epi8(inside);
        if (mask != 0xFFFF)
            return i + (size_t) __builtin_ctz((unsigned) ~mask & 0xFFFFu);
    }
#endif
    while (i < n && s[i] >= lo && s[i] <= hi)
        i++;
    return i;
}

/* number of bytes equal to c */
inline size_t pdc_count_byte(const unsigned char *s, size_t n, unsigned char c)
{
    size_t count = 0, i = 0;
#if defined(__SSE2__)
    /* each matching byte subtracts one (0xFF) from its lane; the lanes are
     * summed before they can overflow */
    const __m128i vc = _mm_set1_epi8((char) c);
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        __m128i lanes = zero;
        size_t blocks = (n - i) / 16;
        if (blocks > 255)
            blocks = 255;
        for (size_t k = 0; k < blocks; k++, i += 16) {
            __m128i b = _mm_loadu_si128((const __m128i *) (s + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(b, vc));
        }
        __m128i sums = _mm_sad_epu8(lanes, zero);
        count += (size_t) _mm_cvtsi128_si32(sums) +
                 (size_t) _mm_extract_epi16(sums, 4);
    }
#endif
    for (; i < n; i++)
        count += s[i] == c;
    return count;
}

/* index of the first byte a PDF string escapes ('\n', '\r', '(', ')',
 * '\\'), n when there is none */
inline size_t pdc_find_string_escape(const unsigned char *s, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i nl = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i op = _mm_set1_epi8('(');
    const __m128i cp = _mm_set1_epi8(')');
    const __m128i bs = _mm_set1_epi8('\\');
    for (; i + 16 <= n; i += 16) {
        __m128i b = _mm_loadu_si128((const __m128i *) (s + i));
        __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(b, nl), _mm_cmpeq_epi8(b, cr)),
            _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(b, op), _mm_cmpeq_epi8(b, cp)),
                _mm_cmpeq_epi8(b, bs)));
        int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return i + (size_t) __builtin_ctz((unsigned) mask);
    }
#endif
    for (; i < n; i++) {
        unsigned char c = s[i];
        if (c == '\n' || c == '\r' || c == '(' || c == ')' || c == '\\')
            return i;
    }
    return n;
}

#endif
