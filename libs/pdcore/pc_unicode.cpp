/* Text conversion among 8-bit encodings, UTF-8, UTF-16 and UTF-32.
 *
 * The six UTF primitives follow the well-known reference converter of the
 * Unicode Consortium, in a variant of its own (see the notes at each one).
 * pdc_convert_textstring() is the engine every other converter here uses.
 *
 * Host order on this platform is little-endian: pdc_utf16 and pdc_utf32
 * text is little-endian, its byte-order mark the bytes FF FE (FF FE 00 00).
 */
#include "pc_unicode.h"

#include <cstdint>
#include <cstring>

#include "pc_logging.h"

// Converts text between 8-bit codes, UTF-8, UTF-16 and UTF-32. Small helpers decode or encode one
// character, the primitives loop over them and report where they stopped, and
// pdc_convert_textstring chains them into a sequence of steps: find the form, bring it to host
// order, convert, reduce to bytes, fix marks and byte order. The public converters after it choose
// forms and flags and leave the work to that engine. Text passes between steps in a conv_state,
// which records whether the current buffer belongs to the call or to the caller.
const pdc_keyconn pdc_textformat_keylist[] = {
    {"auto", pdc_auto},       {"auto2", pdc_auto2},
    {"bytes", pdc_bytes},     {"bytes2", pdc_bytes2},
    {"utf8", pdc_utf8},       {"utf16", pdc_utf16},
    {"utf16be", pdc_utf16be}, {"utf16le", pdc_utf16le},
    {NULL, 0}};

// Supplies the name of the input form for message 1504, which is raised when UTF-16 or UTF-32 text
// is malformed.
const pdc_keyconn pdc_utfformat_keylist[] = {
    {"8", pdc_utf8}, {"16", pdc_utf16}, {"32", pdc_utf32}, {NULL, 0}};

const char *pdc_get_textformat(int textformat)
{
    return pdc_get_keyword(textformat, pdc_textformat_keylist);
}

/* ======================================================================== */
/* UTF primitives                                                           */
/* ======================================================================== */

namespace {

// A surrogate pair carries 20 bits, ten in each half, counted from 0x10000. U+1F600 less 0x10000
// is 0xF600; its upper ten bits are 0x3D and its lower ten 0x200, giving D83D DE00.
const int halfShift = 10;
const pdc_UTF32 halfBase = 0x0010000UL;
const pdc_UTF32 halfMask = 0x3FFUL;

// Indexed by the first byte of a sequence, this gives the number of bytes that follow it. It does
// not say whether the sequence is legal; pdc_islegalUTF8 has to decide that before the bytes are
// decoded.
const char trailingBytesForUTF8[256] = {
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
    1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
    2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2, 3,3,3,3,3,3,3,3,4,4,4,4,5,5,5,5};

/* what accumulating a sequence of n + 1 bytes adds beyond the value */
const pdc_UTF32 offsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL,
                                      0x000E2080UL, 0x03C82080UL,
                                      0xFA082080UL, 0x82082080UL};

// Indexed by the length of the sequence in bytes; the entry is combined with the top bits of the
// value to form the first byte.
const pdc_UTF8 firstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0,
                                   0xF0, 0xF8, 0xFC};

inline bool is_high_sur(pdc_UTF32 ch)
{
    return ch >= PDC_UNICODE_SUR_HIGH_START && ch <= PDC_UNICODE_SUR_HIGH_END;
}

inline bool is_low_sur(pdc_UTF32 ch)
{
    return ch >= PDC_UNICODE_SUR_LOW_START && ch <= PDC_UNICODE_SUR_LOW_END;
}

inline bool is_sur(pdc_UTF32 ch)
{
    return ch >= PDC_UNICODE_SUR_HIGH_START && ch <= PDC_UNICODE_SUR_LOW_END;
}

/* writes ch (below 0x200000) as 1 to 4 bytes; false when it does not fit */
inline bool put_utf8(pdc_UTF32 ch, pdc_UTF8 **targetp, const pdc_UTF8 *end)
{
    int n;
    pdc_UTF8 *target = *targetp;

    if (ch < 0x80)
        n = 1;
    else if (ch < 0x800)
        n = 2;
    else if (ch < 0x10000)
        n = 3;
    else
        n = 4;

    // Nothing has been written or advanced at this point, so a caller can step its source back and
    // report a full target without leaving part of a character behind.
    if (target + n > end)
        return false;

    // The bytes are written from last to first, each taking the lowest six bits left. U+20AC needs
    // three: AC, then 82, then E2, which reads E2 82 AC. The pointer ends at the start again,
    // hence the n added afterwards.
    target += n;
    switch (n) {
    case 4: *--target = (pdc_UTF8) ((ch | 0x80) & 0xBF); ch >>= 6;
            /* FALLTHROUGH */
    case 3: *--target = (pdc_UTF8) ((ch | 0x80) & 0xBF); ch >>= 6;
            /* FALLTHROUGH */
    case 2: *--target = (pdc_UTF8) ((ch | 0x80) & 0xBF); ch >>= 6;
            /* FALLTHROUGH */
    default: *--target = (pdc_UTF8) (ch | firstByteMark[n]);
    }
    *targetp = target + n;
    return true;
}

/* decodes the sequence at *sourcep of extra + 1 bytes (already checked) */
inline pdc_UTF32 get_utf8(const pdc_UTF8 **sourcep, int extra)
{
    const pdc_UTF8 *source = *sourcep;
    pdc_UTF32 ch = 0;

    // The marker bits of the bytes are summed along with the value and removed by one subtraction
    // at the end. For C3 A9: C3 shifted by six is 0x30C0, plus A9 is 0x3169, less 0x3080 is 0xE9.
    for (int i = 0; i < extra; i++) {
        ch += *source++;
        ch <<= 6;
    }
    ch += *source++;
    *sourcep = source;
    return ch - offsetsFromUTF8[extra];
}

/* decodes one character at *sourcep, joining a surrogate pair; false (and
 * *sourcep on the unpaired surrogate) for an unpaired surrogate in strict
 * mode.  A high surrogate as the last unit goes out as it is. */
inline bool get_utf16(const pdc_UTF16 **sourcep, const pdc_UTF16 *sourceEnd,
                      pdc_convers_flags flags, pdc_UTF32 *chp)
{
    const pdc_UTF16 *source = *sourcep;
    pdc_UTF32 ch = *source++;

    if (is_high_sur(ch)) {
        if (source < sourceEnd) {
            pdc_UTF32 ch2 = *source;
            if (is_low_sur(ch2)) {
                // For D83D DE00 this is (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
                ch = ((ch - PDC_UNICODE_SUR_HIGH_START) << halfShift) +
                     (ch2 - PDC_UNICODE_SUR_LOW_START) + halfBase;
                ++source;
            } else if (flags == strictConversion) {
                // Returning before *sourcep is stored leaves the caller on the high surrogate, so
                // the reported position is that of the faulty unit.
                return false;
            }
        }
    } else if (flags == strictConversion && is_low_sur(ch)) {
        // A low surrogate met here has no high one before it, since a proper pair is consumed as a
        // whole above.
        return false;
    }
    *sourcep = source;
    *chp = ch;
    return true;
}

/* what writing one character as UTF-16 came to */
enum utf16_put {
    put_done,       /* written: one unit or a surrogate pair */
    put_full,       /* the target has no room for it */
    put_surrogate,  /* a surrogate code point, refused in strict mode */
    put_beyond      /* above U+10FFFF, refused in strict mode */
};

/* Writes ch as one unit or a surrogate pair.  Lenient mode writes a
 * surrogate code point as it is and a value beyond U+10FFFF as U+FFFD. */
inline utf16_put put_utf16(pdc_UTF32 ch, pdc_UTF16 **targetp,
                           const pdc_UTF16 *end, pdc_convers_flags flags)
{
    pdc_UTF16 *target = *targetp;

    // Room is tested before the value, so a full target is reported as put_full even when the
    // character would be refused.
    if (target >= end)
        return put_full;
    if (ch <= PDC_UNICODE_MAXBMP) {
        if (is_sur(ch) && flags == strictConversion)
            return put_surrogate;
        *target++ = (pdc_UTF16) ch;
    } else if (ch > PDC_UNICODE_MAX) {
        if (flags == strictConversion)
            return put_beyond;
        *target++ = PDC_UNICODE_REPLCHAR;
    } else {
        // A pair is written whole or not at all: with a single unit left nothing is stored and the
        // target does not move.
        if (target + 1 >= end)
            return put_full;
        ch -= halfBase;
        *target++ = (pdc_UTF16) ((ch >> halfShift) +
                                 PDC_UNICODE_SUR_HIGH_START);
        *target++ = (pdc_UTF16) ((ch & halfMask) +
                                 PDC_UNICODE_SUR_LOW_START);
    }
    *targetp = target;
    return put_done;
}

} // namespace

// Checks one sequence of the given length, from its last byte back to its first, by falling
// through the cases. The caller must make sure that length bytes can be read. Surrogates encoded
// in three bytes, such as ED A0 80, pass here; pdc_convertUTF8toUTF16 meets them later, in
// put_utf16.
pdc_bool pdc_islegalUTF8(const pdc_UTF8 *source, int length)
{
    pdc_UTF8 a;
    const pdc_UTF8 *srcptr = source + length;

    switch (length) {
    // Takes in lengths 5 and 6, which the table of trailing bytes can yield but which are not
    // legal UTF-8.
    default:
        return pdc_false;
    case 4:
        if ((a = (*--srcptr)) < 0x80 || a > 0xBF) return pdc_false;
        /* FALLTHROUGH */
    case 3:
        if ((a = (*--srcptr)) < 0x80 || a > 0xBF) return pdc_false;
        /* FALLTHROUGH */
    case 2:
        // Only the upper bound is tested here, because the lower bound of the second byte depends
        // on the first one.
        if ((a = (*--srcptr)) > 0xBF) return pdc_false;
        switch (*source) {
        // E0 followed by less than A0, or F0 followed by less than 90, would spell a value that
        // fits a shorter sequence. F4 followed by more than 8F would lie above U+10FFFF.
        case 0xE0: if (a < 0xA0) return pdc_false; break;
        case 0xF0: if (a < 0x90) return pdc_false; break;
        case 0xF4: if (a < 0x80 || a > 0x8F) return pdc_false; break;
        default:   if (a < 0x80) return pdc_false;
        }
        /* FALLTHROUGH */
    case 1:
        // 80 to BF can only continue a sequence, and C0 and C1 could only start an overlong
        // spelling of ASCII.
        if (*source >= 0x80 && *source < 0xC2) return pdc_false;
    }
    if (*source > 0xF4)
        return pdc_false;
    return pdc_true;
}

// Like the other primitives, it moves both pointers: on return *sourceStart is at the place where
// conversion stopped and *targetStart just behind the last unit written. After targetExhausted a
// caller can go on from there with more room.
pdc_convers_result pdc_convertUTF32toUTF16(const pdc_UTF32 **sourceStart,
                                           const pdc_UTF32 *sourceEnd,
                                           pdc_UTF16 **targetStart,
                                           const pdc_UTF16 *targetEnd,
                                           pdc_convers_flags flags)
{
    pdc_convers_result result = conversionOK;
    const pdc_UTF32 *source = *sourceStart;
    pdc_UTF16 *target = *targetStart;

    while (source < sourceEnd) {
        utf16_put put = put_utf16(*source++, &target, targetEnd, flags);

        if (put == put_full) {
            // The value was consumed by the call above; stepping back leaves it as the first one
            // not converted.
            --source;
            result = targetExhausted;
            break;
        }
        if (put == put_surrogate) {
            --source;
            result = sourceIllegal;
            break;
        }
        /* a value beyond the range is skipped, the rest still converted */
        if (put == put_beyond)
            result = sourceIllegal;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

pdc_convers_result pdc_convertUTF16toUTF32(const pdc_UTF16 **sourceStart,
                                           const pdc_UTF16 *sourceEnd,
                                           pdc_UTF32 **targetStart,
                                           const pdc_UTF32 *targetEnd,
                                           pdc_convers_flags flags)
{
    pdc_convers_result result = conversionOK;
    const pdc_UTF16 *source = *sourceStart;
    pdc_UTF32 *target = *targetStart;

    while (source < sourceEnd) {
        // One character may take one or two units, so the start is remembered; a fixed step back
        // could land in the middle of a pair.
        const pdc_UTF16 *oldSource = source;
        pdc_UTF32 ch;

        if (!get_utf16(&source, sourceEnd, flags, &ch)) {
            result = sourceIllegal;
            break;
        }
        if (target >= targetEnd) {
            source = oldSource;
            result = targetExhausted;
            break;
        }
        *target++ = ch;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// Pairs are joined before encoding, so D83D DE00 becomes the single sequence F0 9F 98 80 and not
// two sequences of three bytes.
pdc_convers_result pdc_convertUTF16toUTF8(const pdc_UTF16 **sourceStart,
                                          const pdc_UTF16 *sourceEnd,
                                          pdc_UTF8 **targetStart,
                                          const pdc_UTF8 *targetEnd,
                                          pdc_convers_flags flags)
{
    pdc_convers_result result = conversionOK;
    const pdc_UTF16 *source = *sourceStart;
    pdc_UTF8 *target = *targetStart;

    while (source < sourceEnd) {
        const pdc_UTF16 *oldSource = source;
        pdc_UTF32 ch;

        if (!get_utf16(&source, sourceEnd, flags, &ch)) {
            result = sourceIllegal;
            break;
        }
        if (!put_utf8(ch, &target, targetEnd)) {
            // put_utf8 has written nothing, so going back to the start of the character keeps
            // source and target in step.
            source = oldSource;
            result = targetExhausted;
            break;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

pdc_convers_result pdc_convertUTF8toUTF16(const pdc_UTF8 **sourceStart,
                                          const pdc_UTF8 *sourceEnd,
                                          pdc_UTF16 **targetStart,
                                          const pdc_UTF16 *targetEnd,
                                          pdc_convers_flags flags)
{
    pdc_convers_result result = conversionOK;
    const pdc_UTF8 *source = *sourceStart;
    pdc_UTF16 *target = *targetStart;

    while (source < sourceEnd) {
        int extra = trailingBytesForUTF8[*source];
        pdc_UTF32 ch;

        // This must precede the legality test, which reads all extra + 1 bytes. Text ending in E2
        // 82 has extra 2 but one byte after the first, so it stops as sourceExhausted with source
        // on E2.
        if (source + extra >= sourceEnd) {
            result = sourceExhausted;
            break;
        }
        if (!pdc_islegalUTF8(source, extra + 1)) {
            result = sourceIllegal;
            break;
        }
        ch = get_utf8(&source, extra);

        utf16_put put = put_utf16(ch, &target, targetEnd, flags);
        if (put == put_surrogate) {
            /* points at the last byte of the encoded surrogate */
            source -= 1;
            result = sourceIllegal;
            break;
        }
        if (put != put_done) {
            // Goes back over the whole sequence, as get_utf8 has already passed it. Here put is
            // put_full in practice, because pdc_islegalUTF8 lets nothing above U+10FFFF through.
            source -= (extra + 1);
            result = put == put_full ? targetExhausted : sourceIllegal;
            break;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

/* Values above 0x10FFFF have no well-formed UTF-8 form: strict mode stops
 * at them (sourceIllegal) instead of writing bytes that no UTF-8 reader,
 * pdc_islegalUTF8 included, would accept; lenient mode writes 110000 to
 * 1FFFFF as 4-byte sequences and larger values as U+FFFD. */
pdc_convers_result pdc_convertUTF32toUTF8(const pdc_UTF32 **sourceStart,
                                          const pdc_UTF32 *sourceEnd,
                                          pdc_UTF8 **targetStart,
                                          const pdc_UTF8 *targetEnd,
                                          pdc_convers_flags flags)
{
    pdc_convers_result result = conversionOK;
    const pdc_UTF32 *source = *sourceStart;
    pdc_UTF8 *target = *targetStart;

    while (source < sourceEnd) {
        pdc_UTF32 ch = *source++;

        // Checked before anything is written, so in strict mode *sourceStart ends on the refused
        // value.
        if (flags == strictConversion &&
            (is_sur(ch) || ch > PDC_UNICODE_MAX)) {
            --source;
            result = sourceIllegal;
            break;
        }
        // Reached with such values in lenient mode only. 0x200000 is the first value that needs
        // more than the 21 bits of a 4-byte sequence, the limit put_utf8 depends on.
        if (ch >= 0x200000)
            ch = PDC_UNICODE_REPLCHAR;
        if (!put_utf8(ch, &target, targetEnd)) {
            --source;
            result = targetExhausted;
            break;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// The flags make no difference: malformed sequences stop the conversion in both modes, and a
// decoded value is stored without a further range or surrogate test.
pdc_convers_result pdc_convertUTF8toUTF32(const pdc_UTF8 **sourceStart,
                                          const pdc_UTF8 *sourceEnd,
                                          pdc_UTF32 **targetStart,
                                          const pdc_UTF32 *targetEnd,
                                          pdc_convers_flags flags)
{
    pdc_convers_result result = conversionOK;
    const pdc_UTF8 *source = *sourceStart;
    pdc_UTF32 *target = *targetStart;

    (void) flags;
    while (source < sourceEnd) {
        int extra = trailingBytesForUTF8[*source];
        pdc_UTF32 ch;

        if (source + extra >= sourceEnd) {
            result = sourceExhausted;
            break;
        }
        if (!pdc_islegalUTF8(source, extra + 1)) {
            result = sourceIllegal;
            break;
        }
        ch = get_utf8(&source, extra);
        // Tested after decoding, so source has to go back by the full length of the sequence to
        // name the character that found no room.
        if (target >= targetEnd) {
            source -= (extra + 1);
            result = targetExhausted;
            break;
        }
        *target++ = ch;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

/* ======================================================================== */
/* the engine                                                               */
/* ======================================================================== */

namespace {

const char *const CONV_FN = "pdc_convert_textstring";

/* the buffers of one conversion; whatever is still held when the call
 * leaves (by an error or an exception) is freed */
struct conv_state {
    pdc_core *pdc;
    // Chooses the allocator for the whole conversion: temporary memory or ordinary memory. Buffers
    // must go back to the allocator they came from, so it does not change during a call.
    bool tmp;
    pdc_byte *text;     /* the current text */
    int len;
    // While this is false, text is still the caller's input and must be neither freed nor written
    // to. Steps that change bytes in place test it first and otherwise work on a new buffer.
    bool owned;         /* text is a buffer of this call */

    conv_state(pdc_core *p, bool t, pdc_byte *s, int l)
        : pdc(p), tmp(t), text(s), len(l), owned(false) {}

    ~conv_state()
    {
        if (owned && text != NULL)
            release(text);
    }

    pdc_byte *alloc(size_t n)
    {
        if (tmp)
            return (pdc_byte *) pdc_calloc_tmp(pdc, n, CONV_FN, NULL, NULL);
        return (pdc_byte *) pdc_calloc(pdc, n, CONV_FN);
    }

    pdc_byte *shrink(pdc_byte *mem, size_t n)
    {
        if (tmp)
            return (pdc_byte *) pdc_realloc_tmp(pdc, mem, n, CONV_FN);
        return (pdc_byte *) pdc_realloc(pdc, mem, n, CONV_FN);
    }

    void release(pdc_byte *mem)
    {
        if (tmp)
            pdc_free_tmp(pdc, mem);
        else
            pdc_free(pdc, mem);
    }

    /* the new buffer becomes the text; a replaced buffer is freed */
    void replace(pdc_byte *buf, int newlen)
    {
        // The caller's input is left alone here; only a buffer made by this call is released. Any
        // pointer into the old text is invalid afterwards.
        if (owned && text != NULL && text != buf)
            release(text);
        text = buf;
        len = newlen;
        owned = true;
    }
};

/* one work buffer, freed on every exit unless taken over */
struct conv_buffer {
    // The work buffer is declared later than the conv_state it refers to, so it is destroyed first
    // and can still release through it.
    conv_state &st;
    pdc_byte *buf;

    explicit conv_buffer(conv_state &s) : st(s), buf(NULL) {}
    ~conv_buffer()
    {
        if (buf != NULL)
            st.release(buf);
    }
    // Clears the member as it hands the pointer over, so that the destructor does not free a
    // buffer that now belongs to the conv_state.
    pdc_byte *take()
    {
        pdc_byte *b = buf;
        buf = NULL;
        return b;
    }
};

inline bool has_utf8_mark(const pdc_byte *s, int len)
{
    return len >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF;
}

inline bool has_utf16_mark(const pdc_byte *s, int len)
{
    return len >= 2 && ((s[0] == 0xFE && s[1] == 0xFF) ||
                        (s[0] == 0xFF && s[1] == 0xFE));
}

// Takes an index in units, not bytes, and copies the two bytes because the caller's text may start
// at an odd address. The result is in host order.
inline pdc_ushort get_unit(const pdc_byte *s, int i)
{
    pdc_ushort u;
    std::memcpy(&u, s + 2 * i, 2);
    return u;
}

/* the parameter $1 of message 1507: up to four bytes from pos, in hex and
 * as characters, "..." when more follow */
const char *utf8_error_bytes(pdc_core *pdc, const pdc_byte *text, int len,
                             int pos)
{
    // The longest text is four bytes in hex (16), "..." twice (6), the parentheses with a space
    // (4) and the four raw bytes, 30 characters in all.
    char buf[64];
    int n = len - pos;
    int k = 0;

    if (n > 4)
        n = 4;
    if (n < 0)
        n = 0;
    // A zero byte right after the shown part counts as the end of the text, so no dots are added
    // for it.
    bool more = pos + n < len && text[pos + n] != 0;

    for (int i = 0; i < n; i++)
        k += std::snprintf(buf + k, sizeof buf - (size_t) k, "\\x%02X",
                           text[pos + i]);
    if (more)
        k += std::snprintf(buf + k, sizeof buf - (size_t) k, "...");
    k += std::snprintf(buf + k, sizeof buf - (size_t) k, " (");
    for (int i = 0; i < n; i++)
        buf[k++] = (char) text[pos + i];
    buf[k] = 0;
    if (more)
        k += std::snprintf(buf + k, sizeof buf - (size_t) k, "...");
    std::snprintf(buf + k, sizeof buf - (size_t) k, ")");
    return pdc_errprintf(pdc, "%s", buf);
}

inline const char *ev_name(pdc_encodingvector *ev)
{
    return ev != NULL && ev->apiname != NULL ? ev->apiname : "";
}

} // namespace

// Runs the numbered steps, each of which may replace the text and change form. *oututf_p is the
// wanted form on entry and the form reached on return; the two can differ, for instance when
// UTF-16 does not fit into bytes, so callers that need a certain form must look at it. Returns 0
// or the error number, and raises the error instead when verbose is set.
int pdc_convert_textstring(pdc_core *pdc, pdc_text_format inutf,
                           int codepage, pdc_encodingvector *inev,
                           const pdc_glyph_tab *glyphtab, int tabsize,
                           int replchar, pdc_byte *instring, int inlen,
                           pdc_text_format *oututf_p,
                           pdc_encodingvector *outev, pdc_byte **outstring,
                           int *outlen, int flags, pdc_bool verbose)
{
    const pdc_text_format oututf = *oututf_p;
    pdc_text_format form = inutf;
    bool logg;
    int errnum = 0;
    const char *parm1 = NULL, *parm2 = NULL;

    (void) glyphtab;
    (void) tabsize;
    (void) replchar;

    *outstring = NULL;
    if (outlen != NULL)
        *outlen = 0;
    // A missing string is treated as an empty one and still yields a buffer with length 0, not an
    // error.
    if (instring == NULL)
        inlen = 0;
    if (inlen < 0)
        inlen = 0;

    conv_state st(pdc, (flags & pdc_conv_temp_memory) != 0, instring, inlen);

    /* 0. logging */
    if (flags & pdc_conv_log_always)
        logg = pdc->logg != NULL && pdc->logg->enabled;
    else
        logg = pdc_logg_is_enabled(pdc, 5, trc_encoding);
    if (logg) {
        pdc_logg(pdc, "\n");
        if (!(flags & pdc_conv_log_always))
            pdc_logg(pdc, "\t\ttext string of length %d will be converted...\n",
                     inlen);
        pdc_logg(pdc, "\t\tinput textformat for string conversion: %s\n",
                 pdc_get_textformat(inutf));
        if (inev != NULL)
            pdc_logg(pdc, "\t\tinput encoding: %s\n", ev_name(inev));
        if (outev != NULL)
            pdc_logg(pdc, "\t\toutput encoding: %s\n", ev_name(outev));
    }

    /* 1. input buffer */
    if (inlen == 0) {
        // Empty input gets a buffer too, so the steps below and the caller find a valid pointer
        // even when instring is NULL.
        st.replace(st.alloc(4), 0);
    } else if (flags & (pdc_conv_temp_memory | pdc_conv_copy_input |
                        pdc_conv_escape_mode)) {
        // Copying up front makes the text the call's own, which lets the byte swaps below work in
        // place.
        pdc_byte *buf = st.alloc((size_t) inlen + 4);
        std::memcpy(buf, instring, (size_t) inlen);
        st.replace(buf, inlen);
    }

    /* 2. preliminary forms */
    if (form == pdc_auto || form == pdc_bytes) {
        // The codepage is used for nothing but this refusal; the other input forms ignore it.
        if (codepage > 0) {
            errnum = 1508;
            parm1 = pdc_errprintf(pdc, "%d", codepage);
            goto error_exit;
        }
    } else if (form == pdc_auto2 &&
               (inev == NULL || (flags & pdc_conv_bare_utf16))) {
        form = pdc_utf16;
    } else if (form == pdc_auto2 || form == pdc_bytes2) {
        // Detection alone must not rewrite the text, so the question whether the units would fit
        // into bytes is not asked.
        if (flags & pdc_conv_detect_only) {
            form = pdc_utf16;
        } else {
            if (logg)
                pdc_logg(pdc, "\t\ttry to pick low bytes\n");
            if (st.len % 2) {
                errnum = 1500;
                goto error_exit;
            }
            int n = st.len / 2;
            bool low = true;
            for (int i = 0; i < n; i++) {
                // One unit above 0xFF is enough to keep the text as UTF-16. The units 0041 00E9
                // shrink to the bytes 41 E9; with 20AC among them nothing is changed. A byte-order
                // mark is such a unit as well.
                if (get_unit(st.text, i) > 0xFF) {
                    low = false;
                    break;
                }
            }
            if (low) {
                pdc_byte *buf = st.alloc((size_t) n + PDC_TEXT_PAD);
                for (int i = 0; i < n; i++)
                    buf[i] = (pdc_byte) get_unit(st.text, i);
                st.replace(buf, n);
                // After pdc_auto2 the bytes are still of unknown form, and step 3 looks for a mark
                // in them; pdc_bytes2 settles the matter and skips that search.
                form = form == pdc_bytes2 ? pdc_bytes : pdc_auto;
            } else {
                form = pdc_utf16;
            }
        }
    }

    /* 3. marks */
    if (form == pdc_utf16) {
        // UTF-16 without a mark keeps the form pdc_utf16, which means host order from here on.
        if (st.len >= 2 && st.text[0] == 0xFE && st.text[1] == 0xFF)
            form = pdc_utf16be;
        else if (st.len >= 2 && st.text[0] == 0xFF && st.text[1] == 0xFE)
            form = pdc_utf16le;
    } else if (form == pdc_auto) {
        // Marks come first and win over an input encoding. Without a mark, an encoding vector
        // makes the text 8-bit codes, unless pdc_conv_bare_utf16 asks for UTF-16; without a vector
        // it is taken as UTF-16 too.
        if (has_utf8_mark(st.text, st.len))
            form = pdc_utf8;
        else if (st.len >= 2 && st.text[0] == 0xFE && st.text[1] == 0xFF)
            form = pdc_utf16be;
        else if (st.len >= 2 && st.text[0] == 0xFF && st.text[1] == 0xFE)
            form = pdc_utf16le;
        else if (inev != NULL && !(flags & pdc_conv_bare_utf16))
            form = pdc_bytes;
        else
            form = pdc_utf16;
    }
    if (logg)
        pdc_logg(pdc, "\t\tdetermined textformat: %s\n",
                 pdc_get_textformat(form));
    // Leaves with the form alone determined. The text may still be the caller's own input here, so
    // *outstring need not be a new buffer in this mode.
    if (flags & pdc_conv_detect_only)
        goto success;

    /* 4. UTF-16 in a named order: bring it to host order when needed */
    if ((form == pdc_utf16be || form == pdc_utf16le) &&
        (oututf != form ||
         (flags & (pdc_conv_reduce_bytes | pdc_conv_charref_mode)))) {
        // Little-endian text is in host order already and only changes its name. Big-endian text
        // is swapped, mark included: FE FF 00 41 becomes FF FE 41 00. Text wanted in the very
        // order it has does not get here, unless it is to be reduced or searched for references.
        if (form == pdc_utf16be && st.len > 0) {
            if (st.owned) {
                pdc_swap_bytes2((char *) st.text, st.len, NULL);
            } else {
                // The text still belongs to the caller, so the swapped bytes go to a new buffer.
                pdc_byte *buf = st.alloc((size_t) st.len + 4);
                pdc_swap_bytes2((const char *) st.text, st.len, (char *) buf);
                st.replace(buf, st.len);
            }
        }
        form = pdc_utf16;
    }

    /* 5. big-endian UTF-32 is brought to host order */
    if (form == pdc_utf32 && st.len >= 4 && st.text[0] == 0x00 &&
        st.text[1] == 0x00 && st.text[2] == 0xFE && st.text[3] == 0xFF) {
        // Only text starting with the big-endian mark is swapped; UTF-32 without that mark is read
        // as host order.
        if (st.owned) {
            pdc_swap_bytes4((char *) st.text, st.len, NULL);
        } else {
            pdc_byte *buf = st.alloc((size_t) st.len + 4);
            pdc_swap_bytes4((const char *) st.text, st.len, (char *) buf);
            st.replace(buf, st.len);
        }
    }

    /* 6. lengths */
    if (form == pdc_utf32 && st.len % 4) {
        errnum = 1503;
        goto error_exit;
    }
    // The steps below divide the length by 2 or 4 to count units and depend on there being no
    // remainder.
    if ((form == pdc_utf16 || form == pdc_utf16be || form == pdc_utf16le) &&
        st.len % 2) {
        errnum = 1500;
        goto error_exit;
    }

    /* 7. 8-bit codes to UTF-16 */
    if (form == pdc_bytes &&
        (oututf != pdc_bytes || (flags & pdc_conv_charref_mode) ||
         inev != outev)) {
        if ((flags & pdc_conv_charref_mode) && logg)
            pdc_logg(pdc, "\t\tbyte character entity substitution\n");
        // Each byte becomes one unit, with room for zeros behind. Bytes wanted in another 8-bit
        // encoding also take this way: they become UTF-16 here and are mapped to the output
        // encoding in step 10.
        pdc_byte *buf = st.alloc(2 * (size_t) st.len + 4);
        for (int i = 0; i < st.len; i++) {
            pdc_byte b = st.text[i];
            // Without an input vector the code itself is the Unicode value, as in Latin-1: E9
            // becomes 00E9.
            pdc_ushort u = b;
            if (inev != NULL) {
                u = inev->codes[b];
                if (u == 0 && (flags & pdc_conv_unmapped_error) &&
                    !((flags & pdc_conv_linebreak_exempt) &&
                      pdc_is_linebreaking_relchar(u))) {
                    // This buffer is not yet known to st, whose cleanup would miss it, so it is
                    // released by hand before the jump.
                    st.release(buf);
                    errnum = 1556;
                    parm1 = pdc_errprintf(pdc, "x%02X", b);
                    parm2 = pdc_errprintf(pdc, "%s", ev_name(inev));
                    goto error_exit;
                }
            }
            std::memcpy(buf + 2 * i, &u, 2);
        }
        st.replace(buf, 2 * st.len);
        form = pdc_utf16;
    }

    /* 8. conversion among UTF-8, UTF-16 and UTF-32 */
    {
        // Named byte orders are produced as host-order UTF-16 first and swapped in step 12. UTF-8
        // on its way to bytes also passes through UTF-16, from which step 10 maps it.
        pdc_text_format target = oututf;
        if (target == pdc_utf16be || target == pdc_utf16le ||
            (target == pdc_bytes && form == pdc_utf8))
            target = pdc_utf16;

        if ((form == pdc_utf8 || form == pdc_utf16 || form == pdc_utf32) &&
            form != target && target != pdc_bytes) {
            // Any wanted form other than UTF-8 and UTF-16 is handled as UTF-32 at this point.
            if (target != pdc_utf8 && target != pdc_utf16)
                target = pdc_utf32;
            // Input from the caller may start at any address, while UTF-16 and UTF-32 are read
            // through pointers to whole units.
            if (!st.owned && ((std::uintptr_t) st.text % 4) != 0) {
                /* the primitives read whole units */
                pdc_byte *buf = st.alloc((size_t) st.len + 4);
                std::memcpy(buf, st.text, (size_t) st.len);
                st.replace(buf, st.len);
            }
            // UTF-8 to UTF-32 grows the most, from one byte to four, and the other directions stay
            // below that. For 3 bytes of input this gives 16: 12 for the result and 4 kept back.
            size_t size = 4 * ((size_t) st.len + 1);
            // Held by a conv_buffer because the error jump below leaves this block; the destructor
            // then frees the memory.
            conv_buffer work(st);
            work.buf = st.alloc(size);
            pdc_byte *tgt = work.buf;
            pdc_byte *tend = work.buf + size - 4; /* room for the zeros */
            pdc_convers_result res = conversionOK;
            int failpos = 0;

            if (st.len > 0) {
                if (logg)
                    pdc_logg(pdc, "\t\tUTF conversion\n");
                if (form == pdc_utf8) {
                    const pdc_UTF8 *src = st.text;
                    if (target == pdc_utf16) {
                        pdc_UTF16 *t = (pdc_UTF16 *) tgt;
                        res = pdc_convertUTF8toUTF16(&src, src + st.len, &t,
                                  (const pdc_UTF16 *) tend, strictConversion);
                        tgt = (pdc_byte *) t;
                    } else {
                        pdc_UTF32 *t = (pdc_UTF32 *) tgt;
                        res = pdc_convertUTF8toUTF32(&src, src + st.len, &t,
                                  (const pdc_UTF32 *) tend, strictConversion);
                        tgt = (pdc_byte *) t;
                    }
                    // A byte offset, as UTF-8 is read bytewise. For an encoded surrogate it names
                    // the last byte of the sequence, for other errors the first.
                    failpos = (int) (src - st.text);
                } else if (form == pdc_utf16) {
                    const pdc_UTF16 *src = (const pdc_UTF16 *) st.text;
                    const pdc_UTF16 *send = src + st.len / 2;
                    if (target == pdc_utf8) {
                        res = pdc_convertUTF16toUTF8(&src, send, &tgt, tend,
                                                     strictConversion);
                    } else {
                        pdc_UTF32 *t = (pdc_UTF32 *) tgt;
                        res = pdc_convertUTF16toUTF32(&src, send, &t,
                                  (const pdc_UTF32 *) tend, strictConversion);
                        tgt = (pdc_byte *) t;
                    }
                } else {
                    const pdc_UTF32 *src = (const pdc_UTF32 *) st.text;
                    const pdc_UTF32 *send = src + st.len / 4;
                    if (target == pdc_utf8) {
                        res = pdc_convertUTF32toUTF8(&src, send, &tgt, tend,
                                                     strictConversion);
                    } else {
                        pdc_UTF16 *t = (pdc_UTF16 *) tgt;
                        res = pdc_convertUTF32toUTF16(&src, send, &t,
                                  (const pdc_UTF16 *) tend, strictConversion);
                        tgt = (pdc_byte *) t;
                    }
                }
            }

            int produced = (int) (tgt - work.buf);
            if (res == targetExhausted) {
                errnum = 1502;
            } else if (res != conversionOK) {
                if (form == pdc_utf8) {
                    if (flags & pdc_conv_latin1_fallback) {
                        // With this flag malformed UTF-8 is a warning, not an error: the whole
                        // text, not just its faulty part, is read again as 8-bit codes.
                        pdc_warning(pdc, 1507,
                                    utf8_error_bytes(pdc, st.text, st.len,
                                                     failpos),
                                    pdc_errprintf(pdc, "%d", failpos),
                                    NULL, NULL);
                        // The failed conversion has left its first characters in the buffer. They
                        // are cleared before the text is written anew, one unit per byte: C3 28
                        // becomes C3 00 28 00.
                        std::memset(work.buf, 0, size);
                        pdc_inflate_ascii((const char *) st.text, st.len,
                                          (char *) work.buf, pdc_utf16le);
                        produced = 2 * st.len;
                        // The outcome is UTF-16 even if UTF-32 was wanted, so form and *oututf_p
                        // tell the caller what it really got.
                        target = pdc_utf16;
                        res = conversionOK;
                    } else {
                        errnum = 1507;
                        parm1 = utf8_error_bytes(pdc, st.text, st.len,
                                                 failpos);
                        parm2 = pdc_errprintf(pdc, "%d", failpos);
                    }
                } else {
                    // UTF-16 and UTF-32 errors name the form only; no position was kept for them.
                    errnum = 1504;
                    parm1 = pdc_get_keyword(form, pdc_utfformat_keylist);
                }
            }
            if (errnum) {
                if (logg)
                    pdc_logg(pdc, "\t\tUTF conversion error %d\n", (int) res);
                goto error_exit;
            }

            // Shorter forms give back the unused space but keep two zero bytes behind the text,
            // which produced does not count. UTF-32 keeps its full-size buffer.
            if (target != pdc_utf32) {
                /* a failing shrink leaves the buffer to work's release */
                work.buf = st.shrink(work.buf, (size_t) produced + 2);
                work.buf[produced] = 0;
                work.buf[produced + 1] = 0;
            }
            // take() comes first so that the buffer has one owner: without it both work and st
            // would free the same memory.
            st.replace(work.take(), produced);
            form = target;
        }
    }

    /* 9. 8-bit text gets its own buffer */
    if (form == pdc_bytes && !st.owned) {
        pdc_byte *buf = st.alloc((size_t) st.len + PDC_TEXT_PAD);
        std::memcpy(buf, st.text, (size_t) st.len);
        st.replace(buf, st.len);
    }

    /* 10. UTF-16 reduced to 8-bit codes */
    if (form == pdc_utf16 &&
        (oututf == pdc_bytes || (flags & pdc_conv_reduce_bytes))) {
        if (logg)
            pdc_logg(pdc, "\t\ttry to reduce UTF-16 to bytes\n");
        int n = st.len / 2;
        int start = 0;
        // A mark has no 8-bit code and would spoil the reduction, so it is skipped in either byte
        // order.
        if (n > 0 && (get_unit(st.text, 0) == 0xFEFF ||
                      get_unit(st.text, 0) == 0xFFFE))
            start = 1;

        // The codes go to a second buffer, because the UTF-16 text must still be whole if a later
        // unit turns out not to fit.
        conv_buffer codes(st);
        codes.buf = st.alloc((size_t) (n - start) + PDC_TEXT_PAD);
        bool reduced = true;
        for (int i = start; i < n; i++) {
            int u = get_unit(st.text, i);
            // Without an output vector a unit is its own code and fits up to 0xFF. Zero bypasses
            // the vector and stays zero.
            if (outev != NULL && u != 0) {
                int code = pdc_get_encoding_bytecode(pdc, outev,
                                                     (pdc_ushort) u);
                if (code < 0) {
                    // An unmapped character is an error only when bytes were demanded and the flag
                    // asks for it. When the reduction is just an attempt, the text stays UTF-16.
                    if ((flags & pdc_conv_unmapped_error) &&
                        oututf == pdc_bytes) {
                        errnum = 1554;
                        parm1 = pdc_errprintf(pdc, "%04X", u);
                        parm2 = pdc_errprintf(pdc, "%s", ev_name(outev));
                        goto error_exit;
                    }
                    // Any value above 0xFF would do: it makes the test below end the loop and
                    // marks the text as not reducible.
                    code = 0xFFFF;
                }
                u = code;
            }
            if (u > 0xFF) {
                reduced = false;
                break;
            }
            // The offset by start closes the gap left by a skipped mark: with a mark in front,
            // unit 1 becomes byte 0.
            codes.buf[i - start] = (pdc_byte) u;
        }
        if (reduced) {
            st.replace(codes.take(), n - start);
            form = pdc_bytes;
        }
    }

    /* 11. UTF-8 marks */
    if (form == pdc_utf8) {
        bool hasmark = has_utf8_mark(st.text, st.len);
        bool add = (flags & pdc_conv_add_mark) != 0;
        // When both flags are given, adding a mark wins over removing it.
        bool strip = (flags & pdc_conv_strip_mark) != 0 && !add;

        if (flags & pdc_conv_ascii_to_bytes) {
            if (logg)
                pdc_logg(pdc, "\t\ttry to reduce UTF-8 to 7-bit\n");
            bool ascii = true;
            // Starts behind the mark, whose bytes are all above 0x7F and would otherwise rule out
            // every marked text.
            for (int i = hasmark ? 3 : 0; i < st.len; i++) {
                if (st.text[i] >= 0x80) {
                    ascii = false;
                    break;
                }
            }
            if (ascii) {
                // Plain ASCII has the same bytes in both forms, so it is reported as pdc_bytes and
                // must not carry a UTF-8 mark, even if one was asked for.
                strip = true;
                add = false;
                form = pdc_bytes;
            }
        } else if (hasmark && (flags & pdc_conv_mark_if_present)) {
            add = true;
            strip = false;
        }

        if (!st.owned || add || strip) {
            // One copy handles both cases. Stripping EF BB BF 41 gives skip 3 and length 1; adding
            // a mark to 41 gives front 3 and length 4. A mark that is present and wanted leaves
            // both at 0.
            int skip = (strip && hasmark) ? 3 : 0;
            int front = (add && !hasmark) ? 3 : 0;
            int newlen = st.len - skip + front;
            pdc_byte *buf = st.alloc((size_t) newlen + PDC_TEXT_PAD);
            std::memcpy(buf + front, st.text + skip,
                        (size_t) (st.len - skip));
            st.replace(buf, newlen);
        }
        if (add)
            std::memcpy(st.text, PDC_UTF8_BOM, 3);
    }

    /* 12. UTF-16 marks and byte order */
    if (form == pdc_utf16 || form == pdc_utf16be || form == pdc_utf16le) {
        bool hasmark = has_utf16_mark(st.text, st.len);
        bool add = (flags & pdc_conv_add_mark) != 0;
        bool strip = (flags & pdc_conv_strip_mark) != 0 && !add;
        // Tells the mark step below whether the bytes were just laid out anew or are still those
        // of an earlier step.
        bool copied = false;

        if (hasmark && (flags & pdc_conv_mark_if_present)) {
            add = true;
            strip = false;
        }

        // Output in a named order is copied even if the text is already owned; the swap below then
        // works on the new buffer.
        if (!st.owned || oututf == pdc_utf16be || oututf == pdc_utf16le ||
            add || strip) {
            int skip = (strip && hasmark) ? 2 : 0;
            int front = (add && !hasmark) ? 2 : 0;
            int newlen = st.len - skip + front;
            pdc_byte *buf = st.alloc((size_t) newlen + 2);
            std::memcpy(buf + front, st.text + skip,
                        (size_t) (st.len - skip));
            st.replace(buf, newlen);
            copied = true;
        }

        if (form == pdc_utf16) {
            /* host order is little-endian: big-endian output is swapped */
            if (oututf == pdc_utf16be) {
                form = pdc_utf16be;
                // With add set, the first two bytes are kept out of the swap because the mark is
                // written there afterwards. Otherwise a mark still present is swapped along with
                // the text and comes out right.
                int first = add ? 2 : 0;
                if (st.len > first)
                    pdc_swap_bytes2((char *) st.text + first,
                                    st.len - first, NULL);
            } else if (oututf == pdc_utf16le) {
                form = pdc_utf16le;
            }
        }

        // The mark has to agree with the final order, so it is written after the swap. The unit 41
        // 00 with a mark added and big-endian output ends as FE FF 00 41.
        if ((add || (!copied && hasmark)) && st.len >= 2) {
            if (form == pdc_utf16be) {
                st.text[0] = 0xFE;
                st.text[1] = 0xFF;
            } else {
                st.text[0] = 0xFF;
                st.text[1] = 0xFE;
            }
        }
    }

    /* UTF-32 text that needed no change gets its own buffer too: callers
     * own and free every result, so it must never be their input */
    if (!st.owned) {
        pdc_byte *buf = st.alloc((size_t) st.len + 4);
        std::memcpy(buf, st.text, (size_t) st.len);
        st.replace(buf, st.len);
    }

success:
    /* 13. */
    if (logg && !(flags & pdc_conv_detect_only))
        pdc_logg(pdc, "\t\ttextformat of converted string: %s\n",
                 pdc_get_textformat(form));
    *oututf_p = form;
    if (outlen != NULL)
        *outlen = st.len;
    *outstring = st.text;
    // Passes the buffer to the caller; without this the destructor of st would free the string
    // just returned.
    st.owned = false;
    return 0;

error_exit:
    if (outlen != NULL)
        *outlen = 0;
    *outstring = NULL;
    pdc_set_errmsg(pdc, errnum, parm1, parm2, NULL, NULL);
    /* st's destructor frees the text; raise only afterwards */
    if (st.owned && st.text != NULL) {
        st.release(st.text);
        st.text = NULL;
        st.owned = false;
    }
    // A caller that does not want the error raised gets its number, while the message set above
    // stays with the core.
    if (verbose)
        pdc_rethrow(pdc);
    return errnum;
}

int pdc_convert_string(pdc_core *pdc, pdc_text_format inutf, int codepage,
                       pdc_encodingvector *inev, pdc_byte *instring,
                       int inlen, pdc_text_format *oututf_p,
                       pdc_encodingvector *outev, pdc_byte **outstring,
                       int *outlen, int flags, pdc_bool verbose)
{
    return pdc_convert_textstring(pdc, inutf, codepage, inev, NULL, 0, -2,
                                  instring, inlen, oututf_p, outev,
                                  outstring, outlen, flags, verbose);
}

/* ======================================================================== */
/* converters                                                               */
/* ======================================================================== */

namespace {

// Finds the vector of the "host" encoding and loads it if it is not known yet. NULL is a valid
// answer: the engine then uses codes and Unicode values interchangeably.
pdc_encodingvector *host_vector(pdc_core *pdc)
{
    pdc_encoding enc = pdc_find_encoding(pdc, "host");

    if (enc == pdc_invalidenc)
        enc = pdc_get_encoding(pdc, "host", NULL, pdc_false);
    if ((int) enc < 0)
        return NULL;         /* Latin-1: code and Unicode value agree */
    return pdc_get_encoding_vector(pdc, enc);
}

} // namespace

// A len of 0 means a zero-terminated name, whose form follows from the flags, a UTF-8 mark or enc;
// any other len means UTF-16 text of that many bytes. The result is UTF-8, with pure ASCII
// returned unmarked.
char *pdc_convert_name_ext(pdc_core *pdc, const char *name, int len,
                           pdc_encoding enc, int codepage, int flags)
{
    pdc_encodingvector *ev = NULL;
    pdc_text_format nameformat;
    pdc_text_format outformat = pdc_utf8;
    pdc_byte *result = NULL;
    int outlen = 0;

    if (name == NULL)
        return NULL;

    if (len == 0) {
        const pdc_byte *b = (const pdc_byte *) name;
        // The comparisons stop at the first mismatch, so a name shorter than three bytes is not
        // read past its terminator.
        if ((flags & pdc_conv_name_utf8) ||
            (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)) {
            int cflags = flags & ~pdc_conv_utf8_out;
            // The name is UTF-8 already and is merely copied; its mark is dropped unless the
            // caller asked for one.
            if (!(cflags & pdc_conv_add_mark))
                cflags |= pdc_conv_strip_mark;
            return pdc_strdup_ext(pdc, name, cflags, "pdc_convert_name_ext");
        }
        if (enc == pdc_unicode) {
            nameformat = pdc_utf16;
            len = (int) pdc_wstrlen(name);
        } else {
            if ((int) enc < 0)
                enc = pdc_find_encoding(pdc, "host");
            if ((int) enc >= 0) {
                ev = pdc_get_encoding_vector(pdc, enc);
                // A built-in encoding may have no vector yet. It is then looked up by its name,
                // and the vector is fetched again under the number found.
                if (ev == NULL && (int) enc < pdc_firstvarenc) {
                    enc = pdc_find_encoding(pdc,
                                            pdc_get_fixed_encoding_name(enc));
                    ev = pdc_get_encoding_vector(pdc, enc);
                }
            }
            nameformat = pdc_bytes;
            len = (int) std::strlen(name);
        }
    } else {
        nameformat = pdc_utf16;
    }

    flags |= pdc_conv_ascii_to_bytes;
    if (pdc->charref)
        flags |= pdc_conv_charref_mode;
    if (pdc->escapesequ)
        flags |= pdc_conv_escape_mode;

    // The cast drops const, but the engine writes into its own buffers only and leaves the name as
    // it is. Errors are raised, so a return means success.
    pdc_convert_string(pdc, nameformat, codepage, ev, (pdc_byte *) name, len,
                       &outformat, NULL, &result, &outlen, flags, pdc_true);
    return (char *) result;
}

char *pdc_convert_name(pdc_core *pdc, const char *name, int len, int flags)
{
    return pdc_convert_name_ext(pdc, name, len, pdc_invalidenc, 0, flags);
}

char *pdc_utf8_to_hostbytes(pdc_core *pdc, pdc_bool honorlang, char *name)
{
    // Asking for UTF-16 plus a reduction, and not for bytes outright, makes a character outside
    // the host encoding an outcome to be tested below and not an error.
    pdc_text_format outformat = pdc_utf16;
    pdc_byte *result = NULL;
    int outlen = 0;

    (void) honorlang;
    if (name == NULL)
        return NULL;

    pdc_encodingvector *outev = host_vector(pdc);
    pdc_convert_string(pdc, pdc_utf8, 0, NULL, (pdc_byte *) name,
                       (int) std::strlen(name), &outformat, outev, &result,
                       &outlen,
                       pdc_conv_temp_memory | pdc_conv_strip_mark |
                           pdc_conv_reduce_bytes,
                       pdc_true);
    // Anything but pdc_bytes means that some character had no host code. The UTF-16 text is of no
    // use to the caller and is freed in the temporary memory it came from.
    if (result != NULL && outformat != pdc_bytes) {
        pdc_free_tmp(pdc, result);
        return NULL;
    }
    return (char *) result;
}

// The result lies in temporary memory. With no host vector the bytes are read as Latin-1, so E9
// becomes C3 A9.
char *pdc_hostbytes_to_utf8(pdc_core *pdc, pdc_bool honorlang, char *name)
{
    pdc_text_format outformat = pdc_utf8;
    pdc_byte *result = NULL;
    int outlen = 0;

    (void) honorlang;
    if (name == NULL)
        return NULL;

    pdc_encodingvector *inev = host_vector(pdc);
    pdc_convert_string(pdc, pdc_bytes, 0, inev, (pdc_byte *) name,
                       (int) std::strlen(name), &outformat, NULL, &result,
                       &outlen, pdc_conv_temp_memory | pdc_conv_strip_mark,
                       pdc_true);
    return (char *) result;
}

namespace {

// The common path of the converters below: no codepage, no encoding vectors, errors raised. The
// length goes to size in bytes, not units, and size may be NULL.
char *utf_convert(pdc_core *pdc, pdc_text_format from, pdc_text_format to,
                  const char *text, int len, int flags, int *size)
{
    pdc_text_format outformat = to;
    pdc_byte *result = NULL;
    int outlen = 0;

    pdc_convert_string(pdc, from, 0, NULL, (pdc_byte *) text, len,
                       &outformat, NULL, &result, &outlen, flags, pdc_true);
    if (size != NULL)
        *size = outlen;
    return (char *) result;
}

/* the UTF-16 form named by format (NULL or empty: host order); with
 * splitwords a list of words is accepted, "inflate" among them */
pdc_text_format utf16_format(pdc_core *pdc, const char *format,
                             bool splitwords, int *flags)
{
    int code;

    if (format == NULL || *format == 0)
        return pdc_utf16;

    code = pdc_get_keycode_ci(format, pdc_textformat_keylist);
    // The whole string is tried as one keyword first; only if that fails is it split into words.
    if (code == pdc_code_notfound && splitwords) {
        char **words = NULL;
        int n = pdc_split_stringlist(pdc, format, NULL, 0, &words);

        // The default for a list that names no form, so "inflate" alone means host order with the
        // fallback. "utf16be inflate" sets the flag and yields pdc_utf16be; of several forms the
        // last one counts.
        code = pdc_utf16;
        for (int i = 0; i < n; i++) {
            if (!pdc_stricmp(words[i], "inflate"))
                *flags |= pdc_conv_latin1_fallback;
            else
                code = pdc_get_keycode_ci(words[i], pdc_textformat_keylist);
        }
        pdc_cleanup_stringlist(pdc, words);
    }

    // Also refuses names that are in the keyword list but are not UTF-16, such as "utf8" or
    // "bytes".
    if (code != pdc_utf16 && code != pdc_utf16be && code != pdc_utf16le) {
        pdc_error(pdc, 1110, "format", format, NULL, NULL);
        // Reached if the error call returns; callers take 0 as failure and return NULL.
        return (pdc_text_format) 0;
    }
    return (pdc_text_format) code;
}

} // namespace

char *pdc_utf16_to_utf8(pdc_core *pdc, const char *utf16string, int len,
                        int flags, int *size)
{
    if (utf16string == NULL) {
        pdc_error(pdc, 1100, "utf16string", NULL, NULL, NULL);
        return NULL;
    }
    return utf_convert(pdc, pdc_utf16, pdc_utf8, utf16string, len,
                       flags | pdc_conv_mark_if_present, size);
}

char *pdc_utf8_to_utf16(pdc_core *pdc, const char *utf8string,
                        const char *format, int flags, int *size)
{
    if (utf8string == NULL) {
        pdc_error(pdc, 1100, "utf8string", NULL, NULL, NULL);
        return NULL;
    }
    pdc_text_format to = utf16_format(pdc, format, true, &flags);
    if (to == 0)
        return NULL;
    // In host order a mark appears only if the input had one. A named order gets one in any case:
    // "A" with "utf16be" gives FE FF 00 41.
    flags |= to == pdc_utf16 ? pdc_conv_mark_if_present : pdc_conv_add_mark;
    return utf_convert(pdc, pdc_utf8, to, utf8string,
                       (int) std::strlen(utf8string), flags, size);
}

char *pdc_utf32_to_utf16(pdc_core *pdc, const char *utf32string, int len,
                         const char *format, int flags, int *size)
{
    if (utf32string == NULL) {
        pdc_error(pdc, 1100, "utf32string", NULL, NULL, NULL);
        return NULL;
    }
    // A list of words is not accepted here, so "inflate" is an error: the fallback it stands for
    // applies to UTF-8 input only.
    pdc_text_format to = utf16_format(pdc, format, false, &flags);
    if (to == 0)
        return NULL;
    flags |= to == pdc_utf16 ? pdc_conv_mark_if_present : pdc_conv_add_mark;
    return utf_convert(pdc, pdc_utf32, to, utf32string, len, flags, size);
}

char *pdc_utf16_to_utf32(pdc_core *pdc, const char *utf16string, int len,
                         int *size)
{
    if (utf16string == NULL) {
        pdc_error(pdc, 1100, "utf16string", NULL, NULL, NULL);
        return NULL;
    }
    // With no flags the result lies in ordinary memory, and a mark in the input is converted like
    // any other character, so it is still there in the UTF-32 text.
    return utf_convert(pdc, pdc_utf16, pdc_utf32, utf16string, len, 0, size);
}

char *pdc_utf32_to_utf8(pdc_core *pdc, const char *utf32string, int len,
                        int flags, int *size)
{
    if (utf32string == NULL) {
        pdc_error(pdc, 1100, "utf32string", NULL, NULL, NULL);
        return NULL;
    }
    // A mark at the start of the UTF-32 text becomes the UTF-8 mark and is kept.
    return utf_convert(pdc, pdc_utf32, pdc_utf8, utf32string, len,
                       flags | pdc_conv_mark_if_present, size);
}

/* ======================================================================== */
/* single characters                                                        */
/* ======================================================================== */

int pdc_char16_to_char32(pdc_core *pdc, const pdc_ushort *ustext, int *ic,
                         int len, pdc_bool verbose)
{
    pdc_ushort uvh = ustext[*ic];

    // Units outside the surrogate range are characters by themselves, and *ic stays on them.
    if (uvh < PDC_UNICODE_SUR_HIGH_START || uvh > PDC_UNICODE_SUR_LOW_END)
        return (int) uvh;

    // Stays 0 when no unit follows, and is shown as 0000 in the error message.
    pdc_ushort uvl = 0;
    if (*ic + 1 < len) {
        uvl = ustext[*ic + 1];
        if (is_high_sur(uvh) && is_low_sur(uvl)) {
            const pdc_UTF16 *src = &ustext[*ic];
            pdc_UTF32 usv = 0, *tgt = &usv;
            if (pdc_convertUTF16toUTF32(&src, src + 2, &tgt, tgt + 1,
                                        strictConversion) == conversionOK) {
                (*ic)++;
                // *ic now stands on the low surrogate, so the caller's usual step to the next
                // index passes the whole pair. For D83D DE00 at index 0 this returns 0x1F600 with
                // *ic at 1.
                return (int) usv;
            }
        }
    }

    pdc_set_errmsg(pdc, 1501, pdc_errprintf(pdc, "%04X", uvh),
                   pdc_errprintf(pdc, "%04X", uvl), NULL, NULL);
    if (verbose)
        pdc_rethrow(pdc);
    return -1;
}

// Returns the number of units stored, 1 or 2, or 0 on error; uvlist must have room for two. Values
// up to U+FFFF are stored directly, surrogate code points included.
int pdc_char32_to_char16(pdc_core *pdc, int usv, pdc_ushort *uvlist,
                         pdc_bool verbose)
{
    if (usv >= 0 && usv <= PDC_UNICODE_MAXBMP) {
        uvlist[0] = (pdc_ushort) usv;
        return 1;
    }
    // Keeps negative values out of the unsigned conversion and leaves them to the error below.
    // Values above U+10FFFF fail in the strict conversion and end there too.
    if (usv > 0) {
        pdc_UTF32 v = (pdc_UTF32) usv;
        const pdc_UTF32 *src = &v;
        pdc_UTF16 *tgt = uvlist;
        if (pdc_convertUTF32toUTF16(&src, src + 1, &tgt, uvlist + 2,
                                    strictConversion) == conversionOK &&
            tgt == uvlist + 2)
            return 2;
    }

    pdc_set_errmsg(pdc, 1505, pdc_errprintf(pdc, "%05X", (unsigned) usv),
                   NULL, NULL, NULL);
    if (verbose)
        pdc_rethrow(pdc);
    return 0;
}
