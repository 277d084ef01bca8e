/* The character-class table.  Its 256 entries are computed at compile time
 * from the class definitions below, so the table and its rules cannot
 * drift apart. */
#include "pc_ctype.h"

namespace {

// The scan stops at the terminator of s, so c == 0 matches nothing. Bytes are compared as unsigned
// char because c is a table index from 0 to 255.
constexpr bool in_text(int c, const char *s)
{
    for (; *s; ++s)
        if ((unsigned char) *s == c)
            return true;
    return false;
}

// The tests are independent and their bits add up: '7' is DIGIT, OCT, HEX and NUM, which gives
// 0x0B04, and a space gives 0x1030.
constexpr unsigned short ctype_class(int c)
{
    unsigned short v = 0;

    if (c >= 'a' && c <= 'z')
        v |= PDC_CT_LOWER;
    if (c >= 'A' && c <= 'Z')
        v |= PDC_CT_UPPER;
    if (c >= '0' && c <= '9')
        v |= PDC_CT_DIGIT;
    if ((c >= 33 && c <= 47) || (c >= 58 && c <= 64) ||
        (c >= 91 && c <= 96) || (c >= 123 && c <= 126))
        v |= PDC_CT_PUNCT;
    if ((c >= 9 && c <= 13) || c == ' ')
        v |= PDC_CT_SPACE;
    if (c == ' ')
        v |= PDC_CT_BLANK;
    if (c >= '0' && c <= '7')
        v |= PDC_CT_OCT;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') ||
        (c >= 'a' && c <= 'f'))
        v |= PDC_CT_HEX;
    if (c != 0 && in_text(c, "%()/<>[]{}"))
        v |= PDC_CT_DELIM;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')
        v |= PDC_CT_NUM;
    // This set differs from PDC_CT_SPACE at two codes: NUL belongs here but not there, VT (11)
    // there but not here.
    if (c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == ' ')
        v |= PDC_CT_PDFSP;
    return v;
}

} // namespace

#define CT4(n) ctype_class(n), ctype_class((n) + 1), ctype_class((n) + 2), \
               ctype_class((n) + 3)
#define CT16(n) CT4(n), CT4((n) + 4), CT4((n) + 8), CT4((n) + 12)
#define CT64(n) CT16(n), CT16((n) + 16), CT16((n) + 32), CT16((n) + 48)

// The macros expand to 256 calls in index order, so entry n is ctype_class(n).
const unsigned short pdc_ctype[256] = {
    CT64(0), CT64(64), CT64(128), CT64(192)
};

#undef CT4
#undef CT16
#undef CT64
