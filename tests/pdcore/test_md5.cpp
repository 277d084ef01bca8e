/* The MD5 digest against the test suite of RFC 1321, fed whole and in
 * pieces. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pc_md5.h"

namespace {

// 16 bytes give 32 digits plus the terminator, hence 33. Each snprintf() writes two digits and a
// terminator that the next one overwrites.
std::string hex(const unsigned char *d)
{
    char buf[33];
    for (int i = 0; i < 16; i++)
        std::snprintf(buf + 2 * i, 3, "%02x", d[i]);
    return buf;
}

// Feeds text in pieces of step bytes, or whole for step 0. The last piece may be shorter: 10 bytes
// with step 7 go in as 7 and 3.
std::string md5_split(const std::string &text, size_t step)
{
    pdc_MD5_CTX ctx;
    unsigned char digest[PDC_MD5_DIGEST_LENGTH];
    pdc_MD5_Init(&ctx);
    const unsigned char *p = (const unsigned char *) text.data();
    size_t left = text.size();
    while (left > 0) {
        size_t n = step == 0 || step > left ? left : step;
        pdc_MD5_Update(&ctx, p, (unsigned int) n);
        p += n;
        left -= n;
    }
    // An update of no bytes must leave the digest alone. For an empty text it is the one update
    // made.
    pdc_MD5_Update(&ctx, p, 0);
    pdc_MD5_Final(digest, &ctx);
    return hex(digest);
}

struct Vector {
    const char *text;
    const char *digest;
};

const Vector rfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890"
     "1234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, Rfc1321SuiteWholeAndByteByByte)
{
    for (const Vector &v : rfc1321) {
        EXPECT_EQ(md5_split(v.text, 0), v.digest) << '"' << v.text << '"';
        EXPECT_EQ(md5_split(v.text, 1), v.digest) << '"' << v.text << '"';
        // 7 doesn't divide 64, so in the 80-character text the tenth piece, bytes 63 to 69,
        // crosses a block border.
        EXPECT_EQ(md5_split(v.text, 7), v.digest) << '"' << v.text << '"';
    }
}

TEST(Md5, SplitsAroundTheBlockAndPaddingBoundaries)
{
    /* lengths around 56 (the padding needs a second block) and 64 */
    for (size_t len : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        std::string text;
        for (size_t i = 0; i < len; i++)
            text += (char) ('a' + (i * 7) % 26);
        std::string whole = md5_split(text, 0);
        for (size_t cut : {1u, 55u, 56u, 63u, 64u, 65u}) {
            // Both pieces must be non-empty, and len - cut would wrap if cut were larger. Length
            // 55 is thus split at 1 alone.
            if (cut >= len)
                continue;
            pdc_MD5_CTX ctx;
            unsigned char d[16];
            pdc_MD5_Init(&ctx);
            pdc_MD5_Update(&ctx, (const unsigned char *) text.data(),
                           (unsigned int) cut);
            pdc_MD5_Update(&ctx, (const unsigned char *) text.data() + cut,
                           (unsigned int) (len - cut));
            pdc_MD5_Final(d, &ctx);
            EXPECT_EQ(hex(d), whole) << "len " << len << " cut " << cut;
        }
        EXPECT_EQ(md5_split(text, 1), whole) << "len " << len;
    }
}

TEST(Md5, MillionAsAndClearedContext)
{
    std::string block(1000, 'a');
    pdc_MD5_CTX ctx;
    unsigned char d[16];
    pdc_MD5_Init(&ctx);
    // 1000 is 15 * 64 + 40, so a partly filled block is carried from one update to the next.
    for (int i = 0; i < 1000; i++)
        pdc_MD5_Update(&ctx, (const unsigned char *) block.data(), 1000);
    pdc_MD5_Final(d, &ctx);
    EXPECT_EQ(hex(d), "7707d6ae4e027c70eea2a935c2296f21");

    // Final has to wipe the whole context, so that no message data stays in memory. sizeof covers
    // every byte of it.
    unsigned char zero[sizeof ctx] = {0};
    EXPECT_EQ(std::memcmp(&ctx, zero, sizeof ctx), 0);
}

} // namespace
