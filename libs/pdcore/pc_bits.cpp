/* Bit arrays and readers of integers stored in bytes. */
#include "pc_util.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc_logging.h"

/* ======================================================================== */
/* bit arrays                                                               */
/* ======================================================================== */

void pdc_setbit(char *bitarr, int bit)
{
    // Bits count from the low end of each byte: bit 10 lands in byte 1 with mask 0x04. The array's
    // length is not known here, so the caller keeps bit within it and not negative.
    bitarr[bit / 8] = (char) (bitarr[bit / 8] | (1 << (bit % 8)));
}

// The same byte is picked as in pdc_setbit, but bits count from the high end: bit 10 sets 0x20 in
// byte 1. pdc_getbit reads the other order, so the two do not pair.
void pdc_setbit_l2r(char *bitarr, int bit)
{
    bitarr[bit / 8] = (char) (bitarr[bit / 8] | (0x80 >> (bit % 8)));
}

pdc_bool pdc_getbit(const char *bitarr, int bit)
{
    // The masked bit itself is the result, 4 for bit 10 and not 1, so test it for nonzero.
    return (unsigned char) bitarr[bit / 8] & (1 << (bit % 8));
}

void pdc_setbit_text(char *bitarr, const pdc_byte *text, int len, int nbits,
                     int size)
{
    if (size < 1)
        return;
    // A tail shorter than size is left out. Bits are only ever added, so several texts can be
    // gathered in one array.
    for (int i = 0; i + size <= len; i += size) {
        int code;

        if (size == 1) {
            code = text[i];
        } else {
            pdc_ushort u;
            // memcpy allows text at an odd address; the two bytes are taken in the machine's own
            // order.
            memcpy(&u, text + i, 2);
            code = u;
        }
        // Codes of nbits or more are skipped, which keeps the writes inside an array of nbits
        // bits.
        if (code < nbits)
            pdc_setbit(bitarr, code);
    }
}

/* ======================================================================== */
/* integer readers                                                          */
/* ======================================================================== */

pdc_short pdc_get_le_short(const pdc_byte *data)
{
    // The unsigned value is reinterpreted as signed: bytes FE FF give 0xFFFE, hence -2.
    return (pdc_short) pdc_get_le_ushort(data);
}

pdc_ushort pdc_get_le_ushort(const pdc_byte *data)
{
    return (pdc_ushort) (data[0] | (data[1] << 8));
}

pdc_uint32 pdc_get_le_ulong3(const pdc_byte *data)
{
    // The top byte stays 0, so the result lies in 0..0xFFFFFF and is not sign-extended.
    return (pdc_uint32) data[0] | ((pdc_uint32) data[1] << 8) |
           ((pdc_uint32) data[2] << 16);
}

pdc_sint32 pdc_get_le_long(const pdc_byte *data)
{
    return (pdc_sint32) pdc_get_le_ulong(data);
}

pdc_uint32 pdc_get_le_ulong(const pdc_byte *data)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a byte of 0x80 or more
    // shifted by 24 would run into the sign bit.
    return (pdc_uint32) data[0] | ((pdc_uint32) data[1] << 8) |
           ((pdc_uint32) data[2] << 16) | ((pdc_uint32) data[3] << 24);
}

pdc_short pdc_get_be_short(const pdc_byte *data)
{
    return (pdc_short) pdc_get_be_ushort(data);
}

pdc_ushort pdc_get_be_ushort(const pdc_byte *data)
{
    return (pdc_ushort) ((data[0] << 8) | data[1]);
}

pdc_uint32 pdc_get_be_ulong3(const pdc_byte *data)
{
    return ((pdc_uint32) data[0] << 16) | ((pdc_uint32) data[1] << 8) |
           (pdc_uint32) data[2];
}

pdc_sint32 pdc_get_be_long(const pdc_byte *data)
{
    return (pdc_sint32) pdc_get_be_ulong(data);
}

pdc_uint32 pdc_get_be_ulong(const pdc_byte *data)
{
    return ((pdc_uint32) data[0] << 24) | ((pdc_uint32) data[1] << 16) |
           ((pdc_uint32) data[2] << 8) | (pdc_uint32) data[3];
}
