/* String functions and string lists, number parsers, value checks, dates,
 * environment, byte and bit utilities, and keyword tables. */
#ifndef PC_UTIL_H
#define PC_UTIL_H

#include <cstddef>

#include "pc_core.h"
#include "pc_ctype.h"
#include "pc_encoding.h"

/* ---- keyword tables ------------------------------------------------------ */

/* One row of a keyword table; a row whose word is NULL ends the table. */
struct pdc_keyconn_s {
    const char *word;
    int code;
};
typedef struct pdc_keyconn_s pdc_keyconn;

/* pdc_code_notfound (-1234567890) is defined in pc_core.h */
#define pdc_code_ambiguous (-1234567891)

/* handle value types of option lists (codes are pdc_opttype numbers) */
extern const pdc_keyconn pdc_handletypes[];

int pdc_get_keycode(const char *keyword, const pdc_keyconn *keyconn);
int pdc_get_keycode_ci(const char *keyword, const pdc_keyconn *keyconn);
int pdc_get_keycode_unique(const char *keyword, const pdc_keyconn *keyconn);
int pdc_get_keymask_ci(pdc_core *pdc, const char *option,
                       const char *keywordlist, const pdc_keyconn *keyconn);
int pdc_get_keycode_num(pdc_core *pdc, const char *option,
                        const char *i_keyword, int flags,
                        const pdc_keyconn *keyconn, int *o_num);
const char *pdc_get_keyword(int keycode, const pdc_keyconn *keyconn);
const char *pdc_get_int_keyword(const char *keyword,
                                const pdc_keyconn *keyconn);
/* type is a pdc_opttype (pc_optparse.h); NULL for no handle type */
const char *pdc_get_handletype(int type);

/* ---- string copies ------------------------------------------------------- */

/* Copy flags (the bits of the conversion flag word that copies honour):
 * 0x08 pdc_conv_add_mark, 0x10 pdc_conv_strip_mark, 0x80
 * pdc_conv_temp_memory, and PDC_COPY_FIRST256 below. */
#define PDC_COPY_ADD_MARK    0x08
#define PDC_COPY_STRIP_MARK  0x10
#define PDC_COPY_TEMP_MEMORY 0x80
#define PDC_COPY_FIRST256    0x80000  /* take at most the first 256 bytes */

/* Zero bytes that end every 8-bit text the library builds.  A text that
 * happens to begin with FE FF or FF FE is measured by pdc_strlen() as
 * UTF-16, in steps of two bytes up to a zero unit; three zero bytes hold
 * such a unit at either parity, so the measurement stays in the buffer. */
#define PDC_TEXT_PAD 3

/* a copy of len bytes followed by PDC_TEXT_PAD zero bytes (general memory,
 * or temporary memory when temp is set) */
char *pdc_strdup_padded(pdc_core *pdc, const char *text, size_t len,
                        pdc_bool temp, const char *fn);

char *pdc_strdup_ext(pdc_core *pdc, const char *text, int flags,
                     const char *fn);
char *pdc_strdup(pdc_core *pdc, const char *text);
char *pdc_strdup2(pdc_core *pdc, const char *text, size_t len);
char *pdc_strdup_tmp(pdc_core *pdc, const char *text);
char *pdc_strdup_withbom(pdc_core *pdc, const char *text);
const char *pdc_utf8strprint(pdc_core *pdc, const char *str);
char *pdc_strdup_convert(pdc_core *pdc, pdc_encoding encto,
                         pdc_encoding encfrom, const char *text, int flags,
                         const char *fn);
int pdc_convert_pascal_str(const char *pstr, char *cstr);

/* ---- lengths and comparisons ---------------------------------------------- */
size_t pdc_wstrlen(const char *str);
size_t pdc_strlen(const char *str);

int pdc_strcmp(const char *s1, const char *s2);
int pdc_stricmp(const char *s1, const char *s2);
int pdc_stricmp_a(const char *s1, const char *s2);
int pdc_strincmp(const char *s1, const char *s2, int n);
int pdc_wstrcmp(const char *s1, const char *s2);

/* ---- in-place edits (each returns its argument) --------------------------- */
char *pdc_strtrim(char *str);
char *pdc_str2trim(char *str);
char *pdc_strtoupper(char *str);
char *pdc_strtolower(char *str);

/* ---- byte helpers of the Unicode converter -------------------------------- */
/* with outstring NULL the bytes are swapped in place in instring */
void pdc_swap_bytes2(const char *instring, int inlen, char *outstring);
void pdc_swap_bytes4(const char *instring, int inlen, char *outstring);
void pdc_inflate_ascii(const char *instring, int inlen, char *outstring,
                       pdc_text_format textformat);
pdc_ushort pdc_get_string_value(const pdc_byte *str, int i, int charlen);

/* ---- string lists ---------------------------------------------------------- */
#define PDC_SPLIT_ISOPTLIST 0x01   /* group with braces */
#define PDC_SPLIT_ISARGLIST 0x02   /* group with double quotes */

/* default separators of pdc_split_stringlist */
#define PDC_SPLIT_SEPARATORS " \f\n\r\t\v"

int pdc_split_stringlist(pdc_core *pdc, const char *text,
                         const char *i_separstr, int flags,
                         char ***stringlist);
void pdc_cleanup_stringlist(pdc_core *pdc, char **stringlist);

/* ---- escapes and numbers ---------------------------------------------------- */
extern const pdc_keyconn pdc_ascii_escape_keylist[];

int pdc_subst_backslash(pdc_core *pdc, pdc_byte *str, int len,
                        pdc_encodingvector *ev, pdc_text_format textformat,
                        pdc_bool verbose);

/* integer parser flags */
#define PDC_INT_UNSIGNED  0x01
#define PDC_INT_CHAR      0x02   /* one byte */
#define PDC_INT_SHORT     0x04   /* two bytes (otherwise four) */
#define PDC_INT_HEXADEC   0x10
#define PDC_INT_DEC       0x20   /* no prefix detection */
#define PDC_INT_OCTAL     0x40
#define PDC_INT_CASESENS  0x80   /* pdc_get_keycode_num: exact lookup */

pdc_bool pdc_str2double(const char *string, double *o_dz);
pdc_bool pdc_str2integer(const char *string, int flags, void *o_iz);
pdc_bool pdc_str2integer_ext(pdc_core *pdc, const char *string, int len,
                             int dupflags, int flags, void *o_iz);

/* ---- log rendering and substitution ---------------------------------------- */
typedef enum {
    strform_readable = 0,
    strform_readable0 = 1,
    strform_octal = 2,
    strform_hexa = 3,
    strform_java = 4
} pdc_strform_kind;

pdc_bool pdc_logg_isprint(int c);
const char *pdc_strprint(pdc_core *pdc, const char *str, int leni,
                         int maxchar, pdc_strform_kind strform);
char *pdc_substitute_variables(pdc_core *pdc, const char *string, char vchar,
                               const char *delimiters, const char **varslist,
                               const char **valslist, int nvars,
                               int *errind);

/* ---- value checks ---------------------------------------------------------- */
void pdc_check_number_limits(pdc_core *pdc, const char *paramname, double dz,
                             double dmin, double dmax);
/* a finite number within +-1e18 (1111, 1107, 1109); the test inline,
 * the message out of line */
inline void pdc_check_number(pdc_core *pdc, const char *paramname, double dz)
{
    /* false for NaN as well */
    if (!(dz >= -1e18 && dz <= 1e18))
        pdc_check_number_limits(pdc, paramname, dz, -1e18, 1e18);
}
void pdc_check_number_zero(pdc_core *pdc, const char *paramname, double dz);
int pdc_check_text_length(pdc_core *pdc, const char **text, int len,
                          int maxlen);

/* ---- raisers --------------------------------------------------------------- */
void pdc_set_unsupp_error(pdc_core *pdc, int err_config, int err_vosk,
                          pdc_bool warning);
void pdc_ascii_error(pdc_core *pdc, int errnum, int flags, const char *parm1,
                     const char *parm2, const char *parm3, const char *parm4);

/* ---- time ------------------------------------------------------------------ */
typedef struct {
    int second;
    int minute;
    int hour;
    int mday;
    int wday;
    int month;
    int year;
} pdc_time;

#define PDC_TIME_SBUF_SIZE 50   /* enough for pdc_get_timestr */

void pdc_localtime(pdc_time *t);
void pdc_get_timestr(char *str, pdc_bool ktoascii);

/* ---- environment ----------------------------------------------------------- */
const char *pdc_getenv(pdc_core *pdc, const char *envname);
const char *pdc_getenv_filename(pdc_core *pdc, const char *envname);

/* ---- language codes -------------------------------------------------------- */
extern const char lang_codes_ISO639[];
pdc_bool pdc_check_lang_code(pdc_core *pdc, const char *lang_code);

/* ---- bit arrays ------------------------------------------------------------ */
void pdc_setbit(char *bitarr, int bit);
void pdc_setbit_l2r(char *bitarr, int bit);
pdc_bool pdc_getbit(const char *bitarr, int bit);
void pdc_setbit_text(char *bitarr, const pdc_byte *text, int len, int nbits,
                     int size);

/* ---- integer readers --------------------------------------------------------- */
pdc_short pdc_get_le_short(const pdc_byte *data);
pdc_ushort pdc_get_le_ushort(const pdc_byte *data);
pdc_uint32 pdc_get_le_ulong3(const pdc_byte *data);
pdc_sint32 pdc_get_le_long(const pdc_byte *data);
pdc_uint32 pdc_get_le_ulong(const pdc_byte *data);
pdc_short pdc_get_be_short(const pdc_byte *data);
pdc_ushort pdc_get_be_ushort(const pdc_byte *data);
pdc_uint32 pdc_get_be_ulong3(const pdc_byte *data);
pdc_sint32 pdc_get_be_long(const pdc_byte *data);
pdc_uint32 pdc_get_be_ulong(const pdc_byte *data);

#endif /* PC_UTIL_H */
