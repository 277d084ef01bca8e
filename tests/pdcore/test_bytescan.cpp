/* Byte scans of the text paths: the sixteen-bytes-at-a-time forms against
 * one-byte-at-a-time answers, over every length and position around the
 * block boundaries. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc_bytescan.h"

namespace {

// The length of the leading run inside lo..hi, both ends included. The casts matter: where char is
// signed, a byte such as 0x90 would compare as negative and fall below every lo.
size_t plain_span(const std::string &s, unsigned char lo, unsigned char hi)
{
    size_t i = 0;
    while (i < s.size() && (unsigned char) s[i] >= lo &&
           (unsigned char) s[i] <= hi)
        i++;
    return i;
}

// Adds the result of each comparison, 0 or 1. The cast keeps bytes from 0x80 upwards equal to
// their unsigned value.
size_t plain_count(const std::string &s, unsigned char c)
{
    size_t n = 0;
    for (char b : s)
        n += (unsigned char) b == c;
    return n;
}

// With nothing to escape the answer is the length, not a special value, so a caller can copy that
// many bytes either way.
size_t plain_escape(const std::string &s)
{
    for (size_t i = 0; i < s.size(); i++)
        if (std::string("\n\r()\\").find(s[i]) != std::string::npos)
            return i;
    return s.size();
}

// Borrows the string's own storage, so the pointer is good only while s lives and stays unchanged.
const unsigned char *bytes(const std::string &s)
{
    return (const unsigned char *) s.data();
}

/* strings of every length up to 70 with one odd byte at every position */
std::vector<std::string> samples(char fill, const std::string &odd)
{
    // Each length gives one uniform string plus one per position and odd byte. With 9 odd bytes
    // that is 71 + 9 * 2485 = 22436 strings.
    std::vector<std::string> out;
    for (size_t len = 0; len <= 70; len++) {
        out.push_back(std::string(len, fill));
        for (size_t at = 0; at < len; at++)
            for (char o : odd) {
                std::string s(len, fill);
                s[at] = o;
                out.push_back(s);
            }
    }
    return out;
}

TEST(ByteScan, SpanOfARangeStopsAtTheFirstByteOutside)
{
    // The extremes are here on purpose: {0, 0xFF} has no byte outside it, so the span must be the
    // whole length, and {0x80, 0xFF} goes wrong under signed comparison.
    const struct {
        unsigned char lo, hi;
    } ranges[] = {{0x20, 0x7E}, {0, 0}, {0, 0x7F}, {0x41, 0x41},
                  {0x80, 0xFF}, {0, 0xFF}, {1, 0xFE}};
    // The explicit length is needed because the first byte is NUL; built from the bare literal the
    // string would be empty.
    const std::string odd("\x00\x1F\x7F\x80\xFF\x20\x7E\x01\xFE", 9);
    for (const auto &r : ranges) {
        for (char fill : {'a', ' ', '\x00', '\x90'}) {
            for (const std::string &s : samples(fill, odd)) {
                ASSERT_EQ(pdc_span_range(bytes(s), s.size(), r.lo, r.hi),
                          plain_span(s, r.lo, r.hi))
                    << "range " << (int) r.lo << ".." << (int) r.hi
                    << " length " << s.size();
            }
        }
    }
}

TEST(ByteScan, CountOfAByteOverLongAndShortTexts)
{
    for (const std::string &s : samples('a', std::string(" \xA0\x00", 3))) {
        for (int c : {0x20, 0x61, 0xA0, 0})
            ASSERT_EQ(pdc_count_byte(bytes(s), s.size(), (unsigned char) c),
                      plain_count(s, (unsigned char) c))
                << "byte " << (int) c << " length " << s.size();
    }
    /* more than 255 blocks: the lane counters are summed in time */
    std::string spaces(16 * 300 + 7, ' ');
    // Each of the 16 lanes sees at least 300 matches here; an 8-bit counter left unsummed would
    // wrap to 44.
    EXPECT_EQ(pdc_count_byte(bytes(spaces), spaces.size(), ' '),
              spaces.size());
    std::string half;
    for (int i = 0; i < 10000; i++)
        half += i % 2 ? 'x' : ' ';
    // The block length is even, so the spaces fall into the same eight lanes each time: 625
    // blocks, 8 * 625 = 5000.
    EXPECT_EQ(pdc_count_byte(bytes(half), half.size(), ' '), 5000u);
}

TEST(ByteScan, FirstEscapeOfAPdfString)
{
    // \x0B lies between the two line-end bytes but needs no escape, so it catches a range test
    // used in place of exact matches.
    for (const std::string &s :
         samples('q', std::string("\n\r()\\\x0B\x28", 7))) {
        ASSERT_EQ(pdc_find_string_escape(bytes(s), s.size()),
                  plain_escape(s))
            << "length " << s.size();
    }
}

} // namespace
