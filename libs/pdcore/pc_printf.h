/* Formatted output and PDF numbers.
 *
 * The library formats messages, log lines and PDF output through one engine
 * of its own.  Its conversions: d u x X (upper-case hex) c p s a T f g %,
 * flags + - blank # 0, width and precision (digits or '*'), length l / ll
 * (64-bit, only before d u x X).  %s of NULL prints "(NULL)".  Anything else
 * raises 1908.
 *
 * In PDF mode (pdfconf true) every %f and %g writes a PDF number whatever
 * the width or precision: no exponent, floatdigits decimals rounded half up,
 * trailing zeros dropped; magnitudes below 1.5e-5 are "0", from there up to
 * one step of the last decimal that step, from 32768 on rounded integers;
 * above 2147483647 error 1906, a non-finite value error 1907.
 */
#ifndef PC_PRINTF_H
#define PC_PRINTF_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "pc_core.h"

/* how a buffer destination is bounded */
typedef enum {
    pdc_form_nolimit = 0,  /* no bound: the caller's buffer is large enough */
    pdc_form_fixlimit = 1, /* size bytes; output that does not fit: 1909 */
    pdc_form_varlimit = 2  /* size bytes; output cut after size - 1 chars */
} pdc_limitkind;

/* buffer size of pdc_vsprintf (fixed limit) */
#define PDC_GEN_BUFSIZE 4096

/* scratch size of the integer writers: every caller's buffer must hold at
 * least this many characters (or the requested width, if larger) */
#define PDC_NUM_BUFSIZE 100

/* The engine: formats to the stream fp (cp NULL) or to the buffer cp, bounded
 * by ltd and size.  Returns the number of characters produced, not counting
 * the terminating zero (with pdc_form_varlimit including those cut away). */
int pdc_vxprintf(pdc_core *pdc, pdc_bool pdfconf, pdc_limitkind ltd, char *cp,
                 size_t size, FILE *fp, const char *format, va_list args);

/* stream, no limit */
int pdc_vfprintf(pdc_core *pdc, pdc_bool pdfconf, FILE *fp,
                 const char *format, va_list args);
int pdc_fprintf(pdc_core *pdc, pdc_bool pdfconf, FILE *fp,
                const char *format, ...);

/* buffer of PDC_GEN_BUFSIZE (4096) bytes, fixed limit (1909) */
int pdc_vsprintf(pdc_core *pdc, pdc_bool pdfconf, char *buf,
                 const char *format, va_list args);

/* buffer without limit: for short texts of the library's own making only;
 * text that comes from a client goes through pdc_sprintf_fix or
 * pdc_vsnprintf */
int pdc_sprintf(pdc_core *pdc, pdc_bool pdfconf, char *buf,
                const char *format, ...);

/* buffer of size bytes, variable limit (cut), PDF mode off; never fails */
int pdc_vsnprintf(pdc_core *pdc, char *buf, size_t size, const char *format,
                  va_list args);

/* buffer of size bytes, fixed limit: output that does not fit with its
 * terminating zero raises 1909 */
int pdc_vsprintf_fix(pdc_core *pdc, pdc_bool pdfconf, char *buf, size_t size,
                     const char *format, va_list args);
int pdc_sprintf_fix(pdc_core *pdc, pdc_bool pdfconf, char *buf, size_t size,
                    const char *format, ...);

/* ---- number writers ---------------------------------------------------
 * Each writes characters without a terminating zero and returns the position
 * after the last one. */

/* a double in the PDF number syntax (at most 13 characters); 1906, 1907 */
char *pdc_ftoa_pdfconf(pdc_core *pdc, char *buf, double x);

/* a double through the C library with the conversion text format (which must
 * hold exactly one floating-point conversion); buf holds at least
 * PDC_NUM_BUFSIZE characters; the result is cut to that */
char *pdc_ftoa(pdc_core *pdc, const char *format, char *buf, double x);

/* a 64-bit signed integer, base 10 or 16, right-justified to width */
char *pdc_ltoa(char *buf, long long n, int width, char pad, int base);

/* a 64-bit unsigned integer in base 10 or 16 */
char *pdc_uoff_t2a(char *buf, unsigned long long n, int width, char pad,
                   int base, pdc_bool left_justify);

/* a 64-bit signed integer in base 10 */
char *pdc_off_t2a(char *buf, long long n, int width, char pad,
                  pdc_bool left_justify, pdc_bool pos_sign);

#endif /* PC_PRINTF_H */
