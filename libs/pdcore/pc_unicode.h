/* Text conversion among 8-bit encodings, UTF-8, UTF-16 (host order, big-
 * and little-endian) and UTF-32, with byte-order marks and form detection.
 * Lengths are counted in bytes.  Text bound for the PDF file is UTF-16BE;
 * host-order UTF-16 and UTF-32 on this platform are little-endian. */
#ifndef PC_UNICODE_H
#define PC_UNICODE_H

#include "pc_core.h"
#include "pc_util.h"
#include "pc_encoding.h"
#include "pc_chartabs.h"

/* largest Unicode scalar value, replacement character, surrogates */
#define PDC_UNICODE_MAX        0x10FFFF
/* U+FFFD lies in the BMP, so it takes one UTF-16 unit, or the three UTF-8 bytes EF BF BD. */
#define PDC_UNICODE_REPLCHAR   0xFFFD
/* Code points above this limit take two UTF-16 units, a surrogate pair, and four bytes in UTF-8. */
#define PDC_UNICODE_MAXBMP     0xFFFF
/* Each surrogate range holds 0x400 values, so a pair carries 20 bits: 0x10000 + (high - 0xD800) *
   0x400 + (low - 0xDC00). D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. */
#define PDC_UNICODE_SUR_HIGH_START 0xD800
#define PDC_UNICODE_SUR_HIGH_END   0xDBFF
#define PDC_UNICODE_SUR_LOW_START  0xDC00
#define PDC_UNICODE_SUR_LOW_END    0xDFFF

/* byte-order marks */
#define PDC_UTF8_BOM        "\xEF\xBB\xBF"
/* Counts the three mark bytes without the zero that ends the string literal; sizeof on the literal
   would give 4. */
#define PDC_UTF8_BOM_LEN    3
/* The mark as a number, not as bytes: big-endian text starts with FE FF, little-endian text with
   FF FE, and its UTF-8 form is the three-byte string above. */
#define PDC_UNICODE_BOM     0xFEFF

/* keywords of the text forms (pdc_utf32 has none) */
extern const pdc_keyconn pdc_textformat_keylist[];
/* "8", "16", "32": the number shown in message 1504 */
extern const pdc_keyconn pdc_utfformat_keylist[];

/* The primitives below take pointers to these types, so their start and end positions move by code
   units, while the lengths of the other functions count bytes. */
typedef unsigned int pdc_UTF32;
typedef unsigned short pdc_UTF16;
typedef unsigned char pdc_UTF8;

/* Success is 0, so a result used directly as a condition is true on failure. */
typedef enum {
    conversionOK = 0,
    sourceExhausted = 1,
    targetExhausted = 2,
    sourceIllegal = 3
} pdc_convers_result;

/* A type of its own for the primitives: the pdc_conv_ bits below belong to a separate int, and C++
   does not turn an int into this enum without a cast. */
typedef enum {
    strictConversion = 0,
    lenientConversion = 1
} pdc_convers_flags;

/* conversion flags (one int of bits; the string copies honour some too) */
#define pdc_conv_bare_utf16        0x00001
#define pdc_conv_ascii_to_bytes    0x00002
#define pdc_conv_reduce_bytes      0x00004
/* This value, pdc_conv_strip_mark and pdc_conv_temp_memory must equal the PDC_COPY_ constants
   0x08, 0x10 and 0x80 in pc_util.h, because the string copies read the same flag word. */
#define pdc_conv_add_mark          0x00008
#define pdc_conv_strip_mark        0x00010
#define pdc_conv_mark_if_present   0x00020
#define pdc_conv_detect_only       0x00040
#define pdc_conv_temp_memory       0x00080
#define pdc_conv_charref_mode      0x00100
#define pdc_conv_copy_input        0x00200
#define pdc_conv_latin1_fallback   0x00400
#define pdc_conv_escape_mode       0x01000
#define pdc_conv_utf8_out          0x02000
#define pdc_conv_unmapped_error    0x04000
#define pdc_conv_linebreak_exempt  0x08000
#define pdc_conv_log_always        0x10000
/* The copies also use bit 0x80000 of this word (PDC_COPY_FIRST256 in pc_util.h), so a new
   conversion flag must not take that value. */
#define pdc_conv_name_utf8         0x20000

/* ---- engine ---------------------------------------------------------- */
int pdc_convert_textstring(pdc_core *pdc, pdc_text_format inutf,
                           int codepage, pdc_encodingvector *inev,
                           const pdc_glyph_tab *glyphtab, int tabsize,
                           int replchar, pdc_byte *instring, int inlen,
                           pdc_text_format *oututf_p,
                           pdc_encodingvector *outev, pdc_byte **outstring,
                           int *outlen, int flags, pdc_bool verbose);
/* Has the parameters of pdc_convert_textstring except the glyph table, its size and the
   replacement character. */
int pdc_convert_string(pdc_core *pdc, pdc_text_format inutf, int codepage,
                       pdc_encodingvector *inev, pdc_byte *instring,
                       int inlen, pdc_text_format *oututf_p,
                       pdc_encodingvector *outev, pdc_byte **outstring,
                       int *outlen, int flags, pdc_bool verbose);
const char *pdc_get_textformat(int textformat);

/* ---- converters ------------------------------------------------------- */
char *pdc_convert_name_ext(pdc_core *pdc, const char *name, int len,
                           pdc_encoding enc, int codepage, int flags);
char *pdc_convert_name(pdc_core *pdc, const char *name, int len, int flags);
char *pdc_utf8_to_hostbytes(pdc_core *pdc, pdc_bool honorlang, char *name);
char *pdc_hostbytes_to_utf8(pdc_core *pdc, pdc_bool honorlang, char *name);
/* UTF-16 text needs an explicit byte length because zero bytes occur inside it: the letter A is 00
   41 in big-endian order. */
char *pdc_utf16_to_utf8(pdc_core *pdc, const char *utf16string, int len,
                        int flags, int *size);
/* No length is passed, so the text must end with a zero byte. That works for UTF-8 because no
   character but U+0000 contains one. */
char *pdc_utf8_to_utf16(pdc_core *pdc, const char *utf8string,
                        const char *format, int flags, int *size);
/* len counts bytes, four for each character, so three characters make a len of 12. */
char *pdc_utf32_to_utf16(pdc_core *pdc, const char *utf32string, int len,
                         const char *format, int flags, int *size);
char *pdc_utf16_to_utf32(pdc_core *pdc, const char *utf16string, int len,
                         int *size);
char *pdc_utf32_to_utf8(pdc_core *pdc, const char *utf32string, int len,
                        int flags, int *size);

/* ---- single characters ------------------------------------------------ */
int pdc_char16_to_char32(pdc_core *pdc, const pdc_ushort *ustext, int *ic,
                         int len, pdc_bool verbose);
/* One code point can need two units, so uvlist must have room for two: 0x1F600 splits into D83D
   and DE00. */
int pdc_char32_to_char16(pdc_core *pdc, int usv, pdc_ushort *uvlist,
                         pdc_bool verbose);

/* ---- primitives -------------------------------------------------------- */
pdc_convers_result pdc_convertUTF32toUTF16(const pdc_UTF32 **sourceStart,
                                           const pdc_UTF32 *sourceEnd,
                                           pdc_UTF16 **targetStart,
                                           const pdc_UTF16 *targetEnd,
                                           pdc_convers_flags flags);
/* A unit or a surrogate pair becomes one UTF-32 unit, so a target with as many units as the source
   is large enough. */
pdc_convers_result pdc_convertUTF16toUTF32(const pdc_UTF16 **sourceStart,
                                           const pdc_UTF16 *sourceEnd,
                                           pdc_UTF32 **targetStart,
                                           const pdc_UTF32 *targetEnd,
                                           pdc_convers_flags flags);
/* Three target bytes per source unit are enough: a BMP unit needs at most three, and a surrogate
   pair needs four for its two units. Ten units need at most 30 bytes. */
pdc_convers_result pdc_convertUTF16toUTF8(const pdc_UTF16 **sourceStart,
                                          const pdc_UTF16 *sourceEnd,
                                          pdc_UTF8 **targetStart,
                                          const pdc_UTF8 *targetEnd,
                                          pdc_convers_flags flags);
pdc_convers_result pdc_convertUTF8toUTF16(const pdc_UTF8 **sourceStart,
                                          const pdc_UTF8 *sourceEnd,
                                          pdc_UTF16 **targetStart,
                                          const pdc_UTF16 *targetEnd,
                                          pdc_convers_flags flags);
/* The worst case is four target bytes for each source unit, reached by code points above
   PDC_UNICODE_MAXBMP. */
pdc_convers_result pdc_convertUTF32toUTF8(const pdc_UTF32 **sourceStart,
                                          const pdc_UTF32 *sourceEnd,
                                          pdc_UTF8 **targetStart,
                                          const pdc_UTF8 *targetEnd,
                                          pdc_convers_flags flags);
/* Well-formed input yields at most one target unit per source byte, the extreme being pure ASCII. */
pdc_convers_result pdc_convertUTF8toUTF32(const pdc_UTF8 **sourceStart,
                                          const pdc_UTF8 *sourceEnd,
                                          pdc_UTF32 **targetStart,
                                          const pdc_UTF32 *targetEnd,
                                          pdc_convers_flags flags);
pdc_bool pdc_islegalUTF8(const pdc_UTF8 *source, int length);

#endif /* PC_UNICODE_H */
