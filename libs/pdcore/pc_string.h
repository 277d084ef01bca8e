/* Small string objects: byte strings (pdc_bstr) and strings of 16-bit
 * Unicode units (pdc_ustr), taken from the core's two item pools.  Both
 * keep up to 16 bytes or units inline. */
#ifndef PC_STRING_H
#define PC_STRING_H

#include <cstddef>

#include "pc_core.h"

typedef unsigned short pdc_ucval;

#define PDC_STR_INLINE 16

typedef struct pdc_bstr_s {
    pdc_core *pdc;
    pdc_byte buf0[PDC_STR_INLINE];  /* inline storage while buf is NULL */
    pdc_byte *buf;                  /* allocated storage, or NULL */
    size_t len;                     /* bytes */
    size_t cap;                     /* capacity of the storage in use */
} pdc_bstr;

typedef struct pdc_ustr_s {
    pdc_core *pdc;
    pdc_ucval buf0[PDC_STR_INLINE];
    pdc_ucval *buf;
    size_t len;                     /* units */
    size_t cap;                     /* units */
} pdc_ustr;

/* the core's pools */
void pdc_init_strings(pdc_core *pdc);
void pdc_cleanup_strings(pdc_core *pdc);

/* byte strings */
void pdc_bs_boot(pdc_core *pdc, pdc_bstr *s);
void pdc_bs_shutdown(pdc_bstr *s);
pdc_bstr *pdc_bs_new(pdc_core *pdc);
pdc_bstr *pdc_bs_dup(const pdc_bstr *src);
void pdc_bs_delete(pdc_bstr *s);
size_t pdc_bs_length(const pdc_bstr *s);
pdc_byte pdc_bs_get(const pdc_bstr *s, int idx);
void pdc_bs_set(pdc_bstr *s, int idx, pdc_byte val);
const pdc_byte *pdc_bs_get_cptr(const pdc_bstr *s);
void pdc_bs_copy(pdc_bstr *dst, const pdc_bstr *src);
void pdc_bs_substr(pdc_bstr *dst, const pdc_bstr *src, size_t pos,
                   size_t len);
void pdc_bs_concat(pdc_bstr *dst, const pdc_bstr *src);
void pdc_bs_write(pdc_bstr *dst, const pdc_byte *src, size_t len);
void pdc_bs_puts(pdc_bstr *dst, const char *src);
void pdc_bs_putc(pdc_bstr *s, pdc_byte val);
void pdc_bs_rewrite(pdc_bstr *s);
void pdc_bs_tolower(pdc_bstr *s);
void pdc_bs_toupper(pdc_bstr *s);
int pdc_bs_compare(const pdc_bstr *s1, const pdc_bstr *s2);

/* Unicode strings */
void pdc_us_boot(pdc_core *pdc, pdc_ustr *s);
void pdc_us_shutdown(pdc_ustr *s);
pdc_ustr *pdc_us_new(pdc_core *pdc, const pdc_ucval *src, size_t len);
pdc_ustr *pdc_us_dup(const pdc_ustr *src);
void pdc_us_delete(pdc_ustr *s);
size_t pdc_us_length(const pdc_ustr *s);
pdc_ucval pdc_us_get(const pdc_ustr *s, int idx);
void pdc_us_set(pdc_ustr *s, int idx, pdc_ucval val);
const pdc_byte *pdc_us_get_cptr(const pdc_ustr *s);
void pdc_us_copy(pdc_ustr *dst, const pdc_ustr *src);
void pdc_us_substr(pdc_ustr *dst, const pdc_ustr *src, size_t pos,
                   size_t len);
void pdc_us_concat(pdc_ustr *dst, const pdc_ustr *src);
void pdc_us_write(pdc_ustr *dst, const pdc_ucval *src, size_t len);
void pdc_us_putc(pdc_ustr *s, pdc_ucval val);
void pdc_us_rewrite(pdc_ustr *s);

#endif /* PC_STRING_H */
