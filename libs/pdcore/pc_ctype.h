/* Character classes of the library.  Every character test and every case
 * folding goes through the table pdc_ctype and acts on ASCII only: bytes
 * from 0x7F up belong to no class and are never folded. */
#ifndef PC_CTYPE_H
#define PC_CTYPE_H

#include "pc_core.h"

/* class bits of a pdc_ctype entry */
#define PDC_CT_LOWER   0x0001  /* a-z */
#define PDC_CT_UPPER   0x0002  /* A-Z */
#define PDC_CT_DIGIT   0x0004  /* 0-9 */
#define PDC_CT_PUNCT   0x0008  /* printable ASCII punctuation */
#define PDC_CT_SPACE   0x0010  /* HT LF VT FF CR space */
#define PDC_CT_BLANK   0x0020  /* space */
#define PDC_CT_OCT     0x0100  /* 0-7 */
#define PDC_CT_HEX     0x0200  /* 0-9 A-F a-f */
#define PDC_CT_DELIM   0x0400  /* % ( ) / < > [ ] { } */
#define PDC_CT_NUM     0x0800  /* + - . 0-9 */
#define PDC_CT_PDFSP   0x1000  /* NUL HT LF FF CR space */

extern const unsigned short pdc_ctype[256];

inline bool pdc_ct_has(int c, unsigned short bits)
{
    return (pdc_ctype[(unsigned char) c] & bits) != 0;
}

inline bool pdc_islower(int c)   { return pdc_ct_has(c, PDC_CT_LOWER); }
inline bool pdc_isupper(int c)   { return pdc_ct_has(c, PDC_CT_UPPER); }
inline bool pdc_isalpha(int c)   { return pdc_ct_has(c, PDC_CT_LOWER | PDC_CT_UPPER); }
inline bool pdc_isdigit(int c)   { return pdc_ct_has(c, PDC_CT_DIGIT); }
inline bool pdc_isalnum(int c)
{
    return pdc_ct_has(c, PDC_CT_LOWER | PDC_CT_UPPER | PDC_CT_DIGIT);
}
inline bool pdc_ispunct(int c)   { return pdc_ct_has(c, PDC_CT_PUNCT); }
inline bool pdc_isspace(int c)   { return pdc_ct_has(c, PDC_CT_SPACE); }
inline bool pdc_isblank(int c)   { return pdc_ct_has(c, PDC_CT_BLANK); }
inline bool pdc_isoct(int c)     { return pdc_ct_has(c, PDC_CT_OCT); }
inline bool pdc_isxdigit(int c)  { return pdc_ct_has(c, PDC_CT_HEX); }
inline bool pdc_isdelim(int c)   { return pdc_ct_has(c, PDC_CT_DELIM); }
inline bool pdc_isnum(int c)     { return pdc_ct_has(c, PDC_CT_NUM); }
inline bool pdc_ispdfspace(int c){ return pdc_ct_has(c, PDC_CT_PDFSP); }
/* a byte that is neither white space nor a PDF delimiter */
inline bool pdc_isregular(int c)
{
    return !pdc_ct_has(c, PDC_CT_PDFSP | PDC_CT_DELIM);
}
/* visible ASCII (letters, digits, punctuation) */
inline bool pdc_isgraph(int c)
{
    return pdc_ct_has(c, PDC_CT_LOWER | PDC_CT_UPPER | PDC_CT_DIGIT |
                             PDC_CT_PUNCT);
}
inline bool pdc_isprint(int c)
{
    return pdc_isgraph(c) || pdc_isblank(c);
}

/* folding: A-Z to a-z (or back), every other byte unchanged; the result is
 * the byte value 0..255 */
inline int pdc_tolower(int c)
{
    unsigned char u = (unsigned char) c;
    return pdc_isupper(u) ? u + ('a' - 'A') : u;
}
inline int pdc_toupper(int c)
{
    unsigned char u = (unsigned char) c;
    return pdc_islower(u) ? u - ('a' - 'A') : u;
}

#endif /* PC_CTYPE_H */
