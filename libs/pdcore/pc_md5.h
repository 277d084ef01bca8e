/* The MD5 message digest (RFC 1321), computed incrementally. */
#ifndef PC_MD5_H
#define PC_MD5_H

#ifndef FOLVEX_INTERNAL
#error "pc_md5.h is internal to the Folvex library: clients include folvex.h"
#endif

#include <cstdint>

typedef uint32_t MD5_UINT4;

#define PDC_MD5_DIGEST_LENGTH 16

typedef struct {
    MD5_UINT4 state[4];         /* A, B, C, D */
    MD5_UINT4 count[2];         /* number of bits mod 2^64, low word first */
    unsigned char buffer[64];   /* input not yet processed */
} pdc_MD5_CTX;

void pdc_MD5_Init(pdc_MD5_CTX *context);
void pdc_MD5_Update(pdc_MD5_CTX *context, const unsigned char *input,
                    unsigned int inputLen);
void pdc_MD5_Final(unsigned char digest[PDC_MD5_DIGEST_LENGTH],
                   pdc_MD5_CTX *context);

#endif /* PC_MD5_H */
