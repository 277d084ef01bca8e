/* MD5 message digest: the algorithm of RFC 1321. */
#include "pc_md5.h"

#include <cstring>

namespace {

// Only the first byte is set, the single 1 bit that ends the message; the language zeroes the
// rest. The table's 64 bytes just cover the longest padding, since an index of 56 needs 120 - 56 =
// 64.
const unsigned char PADDING[64] = {0x80};

// n must lie in 1..31, as a shift by 32 would be undefined; the rounds pass 4 to 23.
inline MD5_UINT4 rotl(MD5_UINT4 x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// A bitwise choice: where a bit of x is 1 the result takes y's bit, otherwise z's. G does the same
// with z as the selector.
inline MD5_UINT4 F(MD5_UINT4 x, MD5_UINT4 y, MD5_UINT4 z) { return (x & y) | (~x & z); }
inline MD5_UINT4 G(MD5_UINT4 x, MD5_UINT4 y, MD5_UINT4 z) { return (x & z) | (y & ~z); }
inline MD5_UINT4 H(MD5_UINT4 x, MD5_UINT4 y, MD5_UINT4 z) { return x ^ y ^ z; }
inline MD5_UINT4 I(MD5_UINT4 x, MD5_UINT4 y, MD5_UINT4 z) { return y ^ (x | ~z); }

// Sums wrap modulo 2^32, which the algorithm relies on. The first argument is assigned to, so
// callers rotate the order of a, b, c, d from step to step instead of moving values between them.
#define STEP(f, a, b, c, d, x, s, ac) \
    do { (a) += f((b), (c), (d)) + (x) + (MD5_UINT4) (ac); \
         (a) = rotl((a), (s)) + (b); } while (0)

// Writes the low byte first on any host: 0x67452301 becomes 01 23 45 67. len counts bytes and must
// be a multiple of 4.
void Encode(unsigned char *output, const MD5_UINT4 *input, unsigned int len)
{
    for (unsigned int i = 0, j = 0; j < len; i++, j += 4) {
        output[j] = (unsigned char) (input[i] & 0xff);
        output[j + 1] = (unsigned char) ((input[i] >> 8) & 0xff);
        output[j + 2] = (unsigned char) ((input[i] >> 16) & 0xff);
        output[j + 3] = (unsigned char) ((input[i] >> 24) & 0xff);
    }
}

// Inverse of Encode. Building words from single bytes lets input have any alignment, so
// MD5Transform can read straight from the caller's data.
void Decode(MD5_UINT4 *output, const unsigned char *input, unsigned int len)
{
    for (unsigned int i = 0, j = 0; j < len; i++, j += 4)
        output[i] = ((MD5_UINT4) input[j]) | (((MD5_UINT4) input[j + 1]) << 8)
                  | (((MD5_UINT4) input[j + 2]) << 16)
                  | (((MD5_UINT4) input[j + 3]) << 24);
}

void MD5Transform(MD5_UINT4 state[4], const unsigned char block[64])
{
    MD5_UINT4 a = state[0], b = state[1], c = state[2], d = state[3];
    MD5_UINT4 x[16];

    Decode(x, block, 64);

    /* round 1 */
    STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
    STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
    STEP(F, c, d, a, b, x[2], 17, 0x242070db);
    STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
    STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
    STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
    STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
    STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
    STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
    STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
    STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
    STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
    STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
    STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
    STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
    STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

    /* round 2 */
    STEP(G, a, b, c, d, x[1], 5, 0xf61e2562);
    // Rounds 2 to 4 use all sixteen words again in another order: the index advances by 5 here, by
    // 3 in round 3 and by 7 in round 4, modulo 16.
    STEP(G, d, a, b, c, x[6], 9, 0xc040b340);
    STEP(G, c, d, a, b, x[11], 14, 0x265e5a51);
    STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
    STEP(G, a, b, c, d, x[5], 5, 0xd62f105d);
    STEP(G, d, a, b, c, x[10], 9, 0x02441453);
    STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681);
    STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
    STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6);
    STEP(G, d, a, b, c, x[14], 9, 0xc33707d6);
    STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87);
    STEP(G, b, c, d, a, x[8], 20, 0x455a14ed);
    STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905);
    STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8);
    STEP(G, c, d, a, b, x[7], 14, 0x676f02d9);
    STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

    /* round 3 */
    STEP(H, a, b, c, d, x[5], 4, 0xfffa3942);
    STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
    STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122);
    STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
    STEP(H, a, b, c, d, x[1], 4, 0xa4beea44);
    STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
    STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
    STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
    STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6);
    STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
    STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085);
    STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
    STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039);
    STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
    STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
    STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

    /* round 4 */
    STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
    STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
    STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
    STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
    STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
    STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
    STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
    STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
    STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
    STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
    STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
    STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
    STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
    STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

    // The block's result is added to the previous state, not stored over it, so each block depends
    // on those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;

    std::memset(x, 0, sizeof x);
}

#undef STEP

} // namespace

void pdc_MD5_Init(pdc_MD5_CTX *context)
{
    // A zero count also marks the buffer as empty, so its bytes need no initialization.
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void pdc_MD5_Update(pdc_MD5_CTX *context, const unsigned char *input,
                    unsigned int inputLen)
{
    // Bytes already waiting in the buffer, taken from the bit count; this must be read before the
    // count is advanced below.
    unsigned int index = (unsigned int) ((context->count[0] >> 3) & 0x3F);

    // An unsigned sum smaller than what was added has wrapped, so a carry goes into the high word.
    if ((context->count[0] += ((MD5_UINT4) inputLen << 3))
            < ((MD5_UINT4) inputLen << 3))
        context->count[1]++;
    // Adds the three bits lost in the shift by 3: 0x20000000 bytes add 0 to the low word and 1
    // here.
    context->count[1] += ((MD5_UINT4) inputLen >> 29);

    unsigned int partLen = 64 - index;
    unsigned int i;

    // With 60 bytes waiting and 70 arriving, 4 complete the buffer, 64 are hashed directly from
    // input, and the last 2 are kept at the buffer's start.
    if (inputLen >= partLen) {
        std::memcpy(&context->buffer[index], input, partLen);
        MD5Transform(context->state, context->buffer);

        for (i = partLen; i + 63 < inputLen; i += 64)
            MD5Transform(context->state, &input[i]);
        index = 0;
    } else {
        i = 0;
    }

    // Fewer than 64 bytes ever remain buffered after a call, which keeps partLen at 1 or more.
    if (inputLen > i)
        std::memcpy(&context->buffer[index], &input[i], inputLen - i);
}

void pdc_MD5_Final(unsigned char digest[PDC_MD5_DIGEST_LENGTH],
                   pdc_MD5_CTX *context)
{
    unsigned char bits[8];

    // The message length must be saved first, because the padding passed through pdc_MD5_Update
    // also advances the count.
    Encode(bits, context->count, 8);

    unsigned int index = (unsigned int) ((context->count[0] >> 3) & 0x3f);
    // Pads to 56 modulo 64, leaving 8 bytes for the length: index 3 gives 53, while index 60 gives
    // 60 and spills into a second block.
    unsigned int padLen = (index < 56) ? (56 - index) : (120 - index);
    pdc_MD5_Update(context, PADDING, padLen);
    // These 8 bytes complete the last block, so the state is final once this returns.
    pdc_MD5_Update(context, bits, 8);

    Encode(digest, context->state, 16);

    // The context now holds zeros, not the starting state, so pdc_MD5_Init must run before it is
    // used again.
    std::memset(context, 0, sizeof *context);
}
