/* Text conversion: the engine (forms, marks, byte orders, reductions,
 * errors), the name, host-byte and UTF converters, single characters and
 * the UTF primitives.  Host order here is little-endian. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "pc_core.h"
#include "pc_encoding.h"
#include "pc_logging.h"
#include "pc_unicode.h"
#include "temp_files.h"

namespace {

// Feeds tables of byte strings through the pdc text conversion calls and compares the results,
// written as hex text, with the expected bytes, format, return code and message. Engine tests go
// through UnicodeTest::conv, which pads a copy of the input, runs the engine inside pdc_try,
// checks the buffer rules and hands back a ConvResult. Tests with pdc_try wrap calls that can
// raise and then read the error number and text from the core. The allocation test builds its own
// core around a counting allocator, and the primitive tests need no core, so both use plain TEST
// instead of the fixture.
typedef std::vector<unsigned char> Bytes;

// Results are compared as text, so a failed check prints readable bytes. The separator goes in
// front of every byte but the first: {0xFF, 0xFE} gives "FF FE" and an empty vector gives "".
std::string hex(const Bytes &b)
{
    std::string s;
    // Four characters hold the longest piece exactly: a space, two hex digits and the terminating
    // zero. A wider format would be cut off by snprintf.
    char buf[4];
    for (size_t i = 0; i < b.size(); i++) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b[i]);
        s += buf;
    }
    return s;
}

// The list holds ints and each is cast to a byte, so an entry above 0xFF would lose its high bits
// without a message. Table rows must therefore list single bytes, with 16- and 32-bit units
// already split in the intended byte order.
Bytes B(std::initializer_list<int> l)
{
    Bytes b;
    for (int v : l)
        b.push_back((unsigned char) v);
    return b;
}

// What one engine call left behind. The defaults differ from a successful result: rc keeps -1 when
// the call raises, because the assignment from the return value is then never reached.
struct ConvResult {
    int rc = -1;
    bool thrown = false;
    int errnum = 0;
    std::string msg;
    // Carries the requested format into the call and the format actually produced out of it; the
    // two may differ.
    pdc_text_format form = pdc_auto;
    std::string bytes;      /* hex */
};

class UnicodeTest : public CoreFixture {
protected:

    // Looks an encoding up by name on the fixture's core. Both checks are non-fatal, so after a
    // failed lookup the caller goes on with a null vector, which the engine takes as no vector
    // given; look for this failure first when later ones follow.
    pdc_encodingvector *vec(const char *name)
    {
        pdc_encodingvector *ev = nullptr;
        EXPECT_FALSE(pdc_try(pdc, [&] {
            ev = pdc_get_encoding_vector(pdc, pdc_find_encoding(pdc, name));
        }));
        EXPECT_NE(ev, nullptr) << name;
        return ev;
    }

    /* the engine on a copy of in (checked unchanged afterwards) */
    ConvResult conv(pdc_text_format inutf, const Bytes &in,
                    pdc_text_format oututf, int flags = 0,
                    pdc_encodingvector *inev = nullptr,
                    pdc_encodingvector *outev = nullptr,
                    pdc_bool verbose = pdc_false, int codepage = 0)
    {
        // The two extra zero bytes lie outside the length passed to the engine, which is
        // in.size(). They also keep work.data() non-null for an empty input. They are appended
        // before the pointer is taken, as growing the vector could move its storage.
        ConvResult r;
        Bytes work = in;
        work.push_back(0);
        work.push_back(0);
        pdc_byte *out = nullptr;
        // Starts at -1 so that the later check for 0 after an error proves that the engine wrote
        // the length itself.
        int outlen = -1;
        // The format argument works in both directions, so it has to hold the request before the
        // call.
        r.form = oututf;
        r.thrown = pdc_try(pdc, [&] {
            r.rc = pdc_convert_textstring(pdc, inutf, codepage, inev, nullptr,
                                          0, -2, work.data(), (int) in.size(),
                                          &r.form, outev, &out, &outlen,
                                          flags, verbose);
        });
        r.errnum = pdc_get_errnum(pdc);
        // An error shows up either as a nonzero return code or as a raised exception, depending on
        // verbose. In both cases no buffer may be handed out and the length must be 0, so there is
        // nothing to free on this path.
        if (r.rc != 0 || r.thrown) {
            r.msg = pdc_get_errmsg(pdc);
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(outlen, 0);
        } else if (out != nullptr) {
            // The bytes are copied into the result here because the buffer is released a few lines
            // further down.
            r.bytes = hex(Bytes(out, out + outlen));
            /* at least two zero bytes follow every result */
            EXPECT_EQ(out[outlen], 0);
            EXPECT_EQ(out[outlen + 1], 0);
            // With pdc_conv_detect_only the engine hands back the caller's own buffer, here
            // work.data(). It is then neither a new buffer nor one that may be freed.
            if (!(flags & pdc_conv_detect_only)) {
                EXPECT_NE(out, work.data()) << "result must be a new buffer";
                // The flag that chose the allocation also chooses the release: temporary memory
                // goes back through pdc_free_tmp, other results through pdc_free.
                if (flags & pdc_conv_temp_memory)
                    pdc_free_tmp(pdc, out);
                else
                    pdc_free(pdc, out);
            }
        }
        // Cuts off the two added zeros so that the working copy has the length of the original
        // again and can be compared with it.
        work.resize(in.size());
        EXPECT_EQ(hex(work), hex(in)) << "input modified";
        return r;
    }
};

// One successful conversion. expform is separate from oututf because the engine may deliver
// another format than requested, for instance UTF-16 when a character has no byte code. Encodings
// are given by name, since the vectors belong to a core that exists only while the test runs.
struct EngineCase {
    const char *what;
    pdc_text_format inutf;
    Bytes in;
    pdc_text_format oututf;
    int flags;
    const char *inev;   /* encoding names or NULL */
    const char *outev;
    pdc_text_format expform;
    const char *expbytes;
};

TEST_F(UnicodeTest, EngineConversions)
{
    const int add = pdc_conv_add_mark, strip = pdc_conv_strip_mark;
    // Two rows traced. F0 9F 98 80 is U+1F600; less 10000 that is F600, whose upper ten bits 3D
    // give D83D and whose lower ten bits 200 give DE00, stored low byte first as 3D D8 00 DE. For
    // 61 E2 82 AC, the euro U+20AC has no Latin-1 code, so the whole text stays UTF-16 as 61 00 AC
    // 20, while with the winansi vector it becomes 61 80.
    const EngineCase cases[] = {
        {"empty bytes", pdc_bytes, {}, pdc_bytes, 0, 0, 0, pdc_bytes, ""},
        {"empty utf8 to utf16 with mark", pdc_utf8, {}, pdc_utf16, add, 0, 0,
         pdc_utf16, "FF FE"},
        {"auto utf8 mark", pdc_auto, B({0xEF, 0xBB, 0xBF, 0x41}), pdc_utf8, 0,
         0, 0, pdc_utf8, "EF BB BF 41"},
        {"auto without vector is utf16", pdc_auto, B({0x41, 0x42}),
         pdc_utf16, 0, 0, 0, pdc_utf16, "41 42"},
        {"auto with vector is bytes", pdc_auto, B({0x41, 0x42}), pdc_bytes, 0,
         "winansi", "winansi", pdc_bytes, "41 42"},
        {"auto bare utf16 with vector", pdc_auto, B({0x41, 0x42}), pdc_utf8,
         pdc_conv_bare_utf16, "winansi", 0, pdc_utf8, "E4 89 81"},
        {"bytes2 low bytes", pdc_bytes2, B({0x41, 0, 0x42, 0}), pdc_bytes, 0,
         0, 0, pdc_bytes, "41 42"},
        {"bytes2 wide stays utf16", pdc_bytes2, B({0x41, 0, 0, 1}),
         pdc_bytes, 0, 0, 0, pdc_utf16, "41 00 00 01"},
        {"auto2 low bytes then auto", pdc_auto2, B({0x41, 0, 0xE9, 0}),
         pdc_utf8, 0, "winansi", 0, pdc_utf8, "41 C3 A9"},
        {"utf16 be mark to host", pdc_utf16, B({0xFE, 0xFF, 0, 0x41}),
         pdc_utf16, 0, 0, 0, pdc_utf16, "FF FE 41 00"},
        {"utf16 le mark kept as le", pdc_utf16, B({0xFF, 0xFE, 0x41, 0}),
         pdc_utf16le, 0, 0, 0, pdc_utf16le, "FF FE 41 00"},
        {"host to be", pdc_utf16, B({0x41, 0, 0x42, 0}), pdc_utf16be, 0, 0, 0,
         pdc_utf16be, "00 41 00 42"},
        {"host to be with mark", pdc_utf16, B({0x41, 0}), pdc_utf16be, add,
         0, 0, pdc_utf16be, "FE FF 00 41"},
        {"be with mark to be stripped", pdc_utf16be, B({0xFE, 0xFF, 0, 0x41}),
         pdc_utf16be, strip, 0, 0, pdc_utf16be, "00 41"},
        {"be to le", pdc_utf16be, B({0, 0x41}), pdc_utf16le, 0, 0, 0,
         pdc_utf16le, "41 00"},
        {"host mark stripped", pdc_utf16, B({0xFE, 0xFF, 0, 0x41}), pdc_utf16,
         strip, 0, 0, pdc_utf16, "41 00"},
        {"mark_if_present beats strip", pdc_utf16, B({0xFF, 0xFE, 0x41, 0}),
         pdc_utf16, strip | pdc_conv_mark_if_present, 0, 0, pdc_utf16,
         "FF FE 41 00"},
        {"utf16be to utf8", pdc_utf16be, B({0, 0x41, 0, 0xE9}), pdc_utf8, 0,
         0, 0, pdc_utf8, "41 C3 A9"},
        {"utf8 to latin1 bytes", pdc_utf8, B({0xC3, 0xA9}), pdc_bytes, 0, 0,
         0, pdc_bytes, "E9"},
        {"euro has no latin1 code", pdc_utf8, B({0x61, 0xE2, 0x82, 0xAC}),
         pdc_bytes, 0, 0, 0, pdc_utf16, "61 00 AC 20"},
        {"euro in winansi", pdc_utf8, B({0x61, 0xE2, 0x82, 0xAC}), pdc_bytes,
         0, 0, "winansi", pdc_bytes, "61 80"},
        {"reduce_bytes on utf16 request", pdc_utf16be, B({0, 0x41, 0, 0xE9}),
         pdc_utf16, pdc_conv_reduce_bytes, 0, 0, pdc_bytes, "41 E9"},
        {"bytes latin1 to utf8", pdc_bytes, B({0xE9}), pdc_utf8, 0, 0, 0,
         pdc_utf8, "C3 A9"},
        {"winansi byte to utf8", pdc_bytes, B({0x80}), pdc_utf8, 0, "winansi",
         0, pdc_utf8, "E2 82 AC"},
        {"recode winansi to macroman", pdc_bytes, B({0xE9, 0x41}), pdc_bytes,
         0, "winansi", "macroman", pdc_bytes, "8E 41"},
        {"recode without common code stays utf16", pdc_bytes, B({0x80}),
         pdc_bytes, 0, "winansi", "macroman", pdc_utf16, "AC 20"},
        {"utf8 to utf8 add mark", pdc_utf8, B({0x41}), pdc_utf8, add, 0, 0,
         pdc_utf8, "EF BB BF 41"},
        {"utf8 to utf8 strip mark", pdc_utf8, B({0xEF, 0xBB, 0xBF, 0xC3, 0xA9}),
         pdc_utf8, strip, 0, 0, pdc_utf8, "C3 A9"},
        {"ascii_to_bytes drops the mark", pdc_utf8, B({0xEF, 0xBB, 0xBF, 0x61}),
         pdc_utf8, pdc_conv_ascii_to_bytes | add, 0, 0, pdc_bytes, "61"},
        {"ascii_to_bytes keeps non-ascii utf8", pdc_utf8, B({0xC3, 0xA9}),
         pdc_utf8, pdc_conv_ascii_to_bytes, 0, 0, pdc_utf8, "C3 A9"},
        {"supplementary to utf16", pdc_utf8, B({0xF0, 0x9F, 0x98, 0x80}),
         pdc_utf16, 0, 0, 0, pdc_utf16, "3D D8 00 DE"},
        {"supplementary to utf32", pdc_utf8, B({0xF0, 0x9F, 0x98, 0x80}),
         pdc_utf32, 0, 0, 0, pdc_utf32, "00 F6 01 00"},
        {"encoded surrogate to utf32", pdc_utf8, B({0xED, 0xA0, 0x80}),
         pdc_utf32, 0, 0, 0, pdc_utf32, "00 D8 00 00"},
        {"utf32 le mark to utf8", pdc_utf32, B({0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0}),
         pdc_utf8, 0, 0, 0, pdc_utf8, "EF BB BF 41"},
        {"utf32 le mark stripped", pdc_utf32,
         B({0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0}), pdc_utf8, strip, 0, 0,
         pdc_utf8, "41"},
        {"utf32 be is swapped", pdc_utf32,
         B({0, 0, 0xFE, 0xFF, 0, 0, 0, 0x41}), pdc_utf16, 0, 0, 0, pdc_utf16,
         "FF FE 41 00"},
        {"utf32 pair to utf16", pdc_utf32, B({0x00, 0xF6, 0x01, 0x00}),
         pdc_utf16, 0, 0, 0, pdc_utf16, "3D D8 00 DE"},
        {"utf16 to utf32", pdc_utf16, B({0x3D, 0xD8, 0x00, 0xDE, 0x41, 0}),
         pdc_utf32, 0, 0, 0, pdc_utf32, "00 F6 01 00 41 00 00 00"},
        {"detect only, auto utf16le", pdc_auto, B({0xFF, 0xFE, 0x41, 0}),
         pdc_utf8, pdc_conv_detect_only, 0, 0, pdc_utf16le, "FF FE 41 00"},
        {"detect only, bytes2", pdc_bytes2, B({0x41}), pdc_bytes,
         pdc_conv_detect_only, 0, 0, pdc_utf16, "41"},
        {"temp memory", pdc_bytes, B({0xE9}), pdc_utf16be,
         pdc_conv_temp_memory, 0, 0, pdc_utf16be, "00 E9"},
        {"utf32 unchanged is still a new buffer", pdc_utf32,
         B({0x41, 0, 0, 0}), pdc_utf32, 0, 0, 0, pdc_utf32, "41 00 00 00"},
        {"copy input, bytes to bytes", pdc_bytes, B({0x41, 0x42}), pdc_bytes,
         pdc_conv_copy_input, 0, 0, pdc_bytes, "41 42"},
        /* zero bytes and units are text like any other, also as hypertext
         * is converted */
        {"zero bytes to pdfdoc", pdc_auto, B({0, 0x61, 0, 0x62}), pdc_utf16be,
         pdc_conv_reduce_bytes | add, "winansi", "pdfdoc", pdc_bytes,
         "00 61 00 62"},
        {"utf16be mark and a zero unit", pdc_auto,
         B({0xFE, 0xFF, 0x4E, 0, 0, 0, 0x4E, 1}), pdc_utf16be,
         pdc_conv_reduce_bytes | add, "winansi", "pdfdoc", pdc_utf16be,
         "FE FF 4E 00 00 00 4E 01"},
        {"utf16be zero unit reduced", pdc_utf16be, B({0, 0x41, 0, 0}),
         pdc_utf16be, pdc_conv_reduce_bytes | add, 0, "pdfdoc", pdc_bytes,
         "41 00"},
        {"utf8 zero byte to utf16", pdc_utf8, B({0x41, 0, 0xC3, 0xA9}),
         pdc_utf16, 0, 0, 0, pdc_utf16, "41 00 00 00 E9 00"},
    };

    for (const EngineCase &c : cases) {
        // Adds the row's name to any failure raised in this pass, including those from the checks
        // inside vec and conv.
        SCOPED_TRACE(c.what);
        // A null name means a call without a vector. The rows show that bytes are then read and
        // written as Latin-1: E9 becomes C3 A9 in UTF-8 and the reverse.
        pdc_encodingvector *inev = c.inev ? vec(c.inev) : nullptr;
        pdc_encodingvector *outev = c.outev ? vec(c.outev) : nullptr;
        ConvResult r = conv(c.inutf, c.in, c.oututf, c.flags, inev, outev);
        EXPECT_EQ(r.rc, 0) << r.msg;
        EXPECT_FALSE(r.thrown);
        EXPECT_EQ(r.form, c.expform);
        EXPECT_EQ(r.bytes, c.expbytes);
    }
}

// One conversion that must fail. experr is expected twice, as the return code of the quiet call
// and as the error number stored in the core.
struct ErrorCase {
    const char *what;
    pdc_text_format inutf;
    Bytes in;
    pdc_text_format oututf;
    int flags;
    const char *inev;
    const char *outev;
    int codepage;
    int experr;
    const char *expmsg;
};

TEST_F(UnicodeTest, EngineErrors)
{
    // Characters without a counterpart count as errors only with this flag, so the two rows that
    // expect 1556 and 1554 depend on it.
    const int unm = pdc_conv_unmapped_error;
    // The UTF-8 message quotes at most four bytes, first in hex and then raw, and adds dots if
    // more follow: 41 C3 28 42 43 44 fails at index 1 and shows C3 28 42 43 and "...". The
    // surrogate ED A0 80 is reported at index 2, not 0, because the decoder has already moved to
    // the last byte when the UTF-16 writer refuses the value.
    const ErrorCase cases[] = {
        {"bytes2 odd", pdc_bytes2, B({0x41, 0, 0x42}), pdc_bytes, 0, 0, 0, 0,
         1500, "Invalid UTF-16 string (odd byte count)"},
        {"utf16 odd", pdc_utf16, B({0x41, 0, 0x42}), pdc_utf8, 0, 0, 0, 0,
         1500, "Invalid UTF-16 string (odd byte count)"},
        {"utf32 length", pdc_utf32, B({0x41, 0, 0, 0, 0x42, 0}), pdc_utf8, 0,
         0, 0, 0, 1503,
         "Invalid UTF-32 string (byte count not a multiple of four)"},
        {"truncated utf8", pdc_utf8, B({0x41, 0xE2, 0x82}), pdc_utf16, 0, 0,
         0, 0, 1507,
         "Invalid UTF-8 sequence \\xE2\\x82 (\xE2\x82) at byte index 1"},
        {"utf8 more than four bytes", pdc_utf8,
         B({0x41, 0xC3, 0x28, 0x42, 0x43, 0x44}), pdc_utf16, 0, 0, 0, 0, 1507,
         "Invalid UTF-8 sequence \\xC3\\x28\\x42\\x43... (\xC3(BC...) at "
         "byte index 1"},
        {"encoded surrogate to utf16", pdc_utf8, B({0xED, 0xA0, 0x80}),
         pdc_utf16, 0, 0, 0, 0, 1507,
         "Invalid UTF-8 sequence \\x80 (\x80) at byte index 2"},
        {"overlong utf8", pdc_utf8, B({0xC0, 0x80}), pdc_utf32, 0, 0, 0, 0,
         1507, "Invalid UTF-8 sequence \\xC0\\x80 (\xC0\x80) at byte index 0"},
        {"lone low surrogate", pdc_utf16, B({0x00, 0xDC}), pdc_utf8, 0, 0, 0,
         0, 1504, "Invalid UTF-16 string"},
        {"high surrogate then letter", pdc_utf16, B({0x00, 0xD8, 0x41, 0}),
         pdc_utf32, 0, 0, 0, 0, 1504, "Invalid UTF-16 string"},
        {"utf32 beyond 10FFFF to utf16", pdc_utf32, B({0, 0, 0x11, 0}),
         pdc_utf16, 0, 0, 0, 0, 1504, "Invalid UTF-32 string"},
        {"utf32 beyond 10FFFF to utf8", pdc_utf32, B({0, 0, 0x11, 0}),
         pdc_utf8, 0, 0, 0, 0, 1504, "Invalid UTF-32 string"},
        {"utf32 surrogate to utf8", pdc_utf32, B({0, 0xD8, 0, 0}), pdc_utf8, 0,
         0, 0, 0, 1504, "Invalid UTF-32 string"},
        {"codepage", pdc_bytes, B({0x41}), pdc_utf8, 0, 0, 0, 932, 1508,
         "Multi byte text format (codepage 932) not supported on this "
         "platform"},
        {"unassigned winansi byte", pdc_bytes, B({0x41, 0x81}), pdc_utf8, unm,
         "winansi", 0, 0, 1556,
         "Code x81 has no Unicode value in encoding 'winansi'"},
        {"no code in output vector", pdc_utf8, B({0xC4, 0x80}), pdc_bytes, unm,
         0, "winansi", 0, 1554,
         "Unicode U+0100 not defined in encoding 'winansi'"},
    };

    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.what);
        pdc_encodingvector *inev = c.inev ? vec(c.inev) : nullptr;
        pdc_encodingvector *outev = c.outev ? vec(c.outev) : nullptr;
        // The quiet call comes first: it must return the error number instead of raising, and
        // still leave the number and message in the core.
        ConvResult r = conv(c.inutf, c.in, c.oututf, c.flags, inev, outev,
                            pdc_false, c.codepage);
        EXPECT_FALSE(r.thrown);
        EXPECT_EQ(r.rc, c.experr);
        EXPECT_EQ(r.errnum, c.experr);
        EXPECT_EQ(r.msg, c.expmsg);

        /* verbose raises the same message */
        ConvResult v = conv(c.inutf, c.in, c.oututf, c.flags, inev, outev,
                            pdc_true, c.codepage);
        // The return code is not compared here, since a raised error leaves v.rc at -1. The number
        // and the text must match those of the quiet call.
        EXPECT_TRUE(v.thrown);
        EXPECT_EQ(v.errnum, c.experr);
        EXPECT_EQ(v.msg, c.expmsg);
    }
}

TEST_F(UnicodeTest, UnmappedWithoutErrorFlagIsNotAnError)
{
    /* without pdc_conv_unmapped_error U+0100 keeps the text UTF-16 */
    ConvResult r = conv(pdc_utf8, B({0x41, 0xC4, 0x80}), pdc_bytes, 0,
                        nullptr, vec("winansi"));
    // The call succeeds, but the result has a single format, so one character outside winansi
    // keeps the letter A in UTF-16 as well: 41 00 in front of 00 01.
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.form, pdc_utf16);
    EXPECT_EQ(r.bytes, "41 00 00 01");
}

TEST_F(UnicodeTest, DetectOnlyReturnsTheCallersBuffer)
{
    // The text is the first four bytes, a UTF-8 mark and the letter A. The two zeros follow it and
    // are not counted in the length passed.
    pdc_byte text[] = {0xEF, 0xBB, 0xBF, 0x41, 0, 0};
    pdc_byte *out = nullptr;
    int outlen = 0;
    // Deliberately a format other than the expected one, so that the check for pdc_utf8 shows that
    // detection replaced it.
    pdc_text_format form = pdc_utf16;
    ASSERT_EQ(pdc_convert_string(pdc, pdc_auto, 0, nullptr, text, 4, &form,
                                 nullptr, &out, &outlen,
                                 pdc_conv_detect_only, pdc_false),
              0);
    // The same pointer comes back, so the result must not be freed; here it is an array on the
    // stack.
    EXPECT_EQ(out, text);
    EXPECT_EQ(outlen, 4);
    EXPECT_EQ(form, pdc_utf8);
}

TEST_F(UnicodeTest, TextformatKeywords)
{
    // pdc_get_textformat yields null, not an error, for a value outside its keyword list. The
    // UTF-32 format is such a value, although pdc_utfformat_keylist has the keyword "32" for it.
    EXPECT_STREQ(pdc_get_textformat(pdc_utf16be), "utf16be");
    EXPECT_STREQ(pdc_get_textformat(pdc_auto2), "auto2");
    EXPECT_EQ(pdc_get_textformat(pdc_utf32), nullptr);
    EXPECT_EQ(pdc_get_textformat(6), nullptr);
    EXPECT_EQ(pdc_get_keycode("utf16le", pdc_textformat_keylist),
              pdc_utf16le);
    EXPECT_STREQ(pdc_get_keyword(pdc_utf32, pdc_utfformat_keylist), "32");
}

TEST_F(UnicodeTest, ConversionIsLoggedAtEncodingLevel5)
{
    std::string log = temp_name("unicode", "log");
    // Removes a file left under the same name, so that the text searched below comes from this
    // run.
    std::remove(log.c_str());
    std::string opts = "filename=" + log + " classes={encoding=5}";
    ASSERT_FALSE(pdc_try(pdc, [&] { pdc_set_logg_options(pdc, opts.c_str()); }))
        << pdc_get_errmsg(pdc);

    // One conversion that succeeds and one that fails on a lead byte without its continuation
    // byte, so that the log holds both the normal steps and the error line.
    ConvResult r = conv(pdc_utf8, B({0xC3, 0xA9}), pdc_bytes);
    EXPECT_EQ(r.bytes, "E9");
    ConvResult e = conv(pdc_utf8, B({0xC3}), pdc_utf16);
    EXPECT_EQ(e.errnum, 1507);
    // The core is deleted before the log is opened for reading. The fixture still holds this
    // pointer, so it is set to null rather than left dangling.
    pdc_delete_core(pdc);
    pdc = nullptr;

    std::FILE *fp = std::fopen(log.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    std::string text;
    char buf[4096];
    size_t n;
    // Reads in blocks until fread returns 0; each block is appended with its own length because
    // the last one is usually shorter than the buffer.
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0)
        text.append(buf, n);
    std::fclose(fp);
    std::remove(log.c_str());

    // These lines are searched for as one block, so their order counts and no other line may come
    // between them. The rest of the log may hold anything.
    const char *expected =
        "\n\t\ttext string of length 2 will be converted...\n"
        "\t\tinput textformat for string conversion: utf8\n"
        "\t\tdetermined textformat: utf8\n"
        "\t\tUTF conversion\n"
        "\t\ttry to reduce UTF-16 to bytes\n"
        "\t\ttextformat of converted string: bytes\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("\t\tUTF conversion error 1\n"), std::string::npos)
        << text;
}

/* an allocator that fails once a budget of allocations is used up */
struct FailingAlloc {
    // Each successful malloc or realloc uses up one unit, and at 0 both fail. Frees do not count.
    int budget = -1;   /* -1: unlimited */
};
// The test for 0 comes before the decrement, so a budget of n lets exactly n requests pass: with 2
// the first two take it to 1 and 0, and the third gets null. A negative budget passes both tests
// and is never changed.
void *fa_malloc(void *opaque, size_t size, const char *)
{
    FailingAlloc *fa = (FailingAlloc *) opaque;
    if (fa->budget == 0)
        return nullptr;
    if (fa->budget > 0)
        fa->budget--;
    return std::malloc(size);
}
// Draws on the same budget as fa_malloc. When it refuses, the old block stays allocated, as with
// the standard realloc, so the caller still has to release it.
void *fa_realloc(void *opaque, void *mem, size_t size, const char *)
{
    FailingAlloc *fa = (FailingAlloc *) opaque;
    if (fa->budget == 0)
        return nullptr;
    if (fa->budget > 0)
        fa->budget--;
    return std::realloc(mem, size);
}
// Works at any budget, so cleanup after a failed allocation can still give memory back.
void fa_free(void *, void *mem) { std::free(mem); }

TEST(UnicodeMemory, ExhaustionLeavesNoBufferBehind)
{
    /* conversions in which several buffers replace one another; whichever
     * allocation fails, nothing may leak (checked by ASan) */
    struct {
        const char *what;
        pdc_text_format inutf, oututf;
        Bytes in;
        const char *outev;
        int flags;
        const char *exp;
    } cases[] = {
        {"utf16be to utf8", pdc_utf16, pdc_utf8,
         B({0xFE, 0xFF, 0x00, 0xE9, 0x00, 0x41}), nullptr,
         pdc_conv_copy_input | pdc_conv_add_mark, "EF BB BF C3 A9 41"},
        {"utf8 to winansi bytes", pdc_utf8, pdc_bytes,
         B({0x41, 0xE2, 0x82, 0xAC}), "winansi", 0, "41 80"},
        {"bytes2 to utf16be", pdc_bytes2, pdc_utf16be, B({0x41, 0, 0xE9, 0}),
         nullptr, pdc_conv_add_mark, "FE FF 00 41 00 E9"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The core receives the address of fa as its opaque pointer, so fa has to outlive the
        // core, which is deleted at the end of the same pass. The budget is unlimited while the
        // core is built and the vector is looked up, so the limited budgets apply to the
        // conversion alone.
        FailingAlloc fa;
        pdc_core *pdc = pdc_new_core(nullptr, fa_malloc, fa_realloc, fa_free,
                                     &fa, "Folvex", "7.0.5");
        ASSERT_NE(pdc, nullptr);
        pdc_encodingvector *outev = nullptr;
        if (c.outev != nullptr)
            outev = pdc_get_encoding_vector(pdc,
                                            pdc_find_encoding(pdc, c.outev));
        Bytes in = c.in;
        in.push_back(0);
        in.push_back(0);
        bool succeeded = false;
        // Each pass lets one more allocation succeed: budget 0 fails the first, budget 1 the
        // second, and so on until the conversion gets through. Every allocation of the conversion
        // is thus the failing one once. The limit of 20 ends the loop if success never comes.
        for (int budget = 0; budget < 20 && !succeeded; budget++) {
            SCOPED_TRACE(budget);
            pdc_byte *out = nullptr;
            int outlen = 0;
            pdc_text_format form = c.oututf;
            fa.budget = budget;
            // Verbose is on, so a failed conversion shows up as a raised error and the return code
            // need not be looked at.
            bool thrown = pdc_try(pdc, [&] {
                pdc_convert_string(pdc, c.inutf, 0, nullptr, in.data(),
                                   (int) c.in.size(), &form, outev, &out,
                                   &outlen, c.flags, pdc_true);
            });
            // Lifts the limit directly after the call, so that reading the error, freeing the
            // result and deleting the core do not run into it.
            fa.budget = -1;
            if (thrown) {
                // 1000 is the only error accepted here; another number would mean that a failed
                // allocation was reported as a text error.
                EXPECT_EQ(pdc_get_errnum(pdc), 1000);
                EXPECT_EQ(out, nullptr);
            } else {
                succeeded = true;
                ASSERT_NE(out, nullptr);
                EXPECT_EQ(hex(Bytes(out, out + outlen)), c.exp);
                pdc_free(pdc, out);
            }
        }
        // Without this check the test would pass even if the conversion failed at every budget
        // tried.
        EXPECT_TRUE(succeeded);
        pdc_delete_core(pdc);
    }
}

/* ---- the UTF converters ------------------------------------------------ */

TEST_F(UnicodeTest, Utf8ToUtf16Formats)
{
    // The names with a byte order add a mark, while "utf16", null and "" give host order and keep
    // a mark only if the input has one. Case does not matter. With "inflate", ill-formed input
    // turns each byte into a unit, so C3 28 becomes 00C3 and 0028, whereas the well-formed C3 A9
    // is decoded as usual. The literal after the mark is split because a hex escape would
    // otherwise take in the letter A as another digit.
    struct {
        const char *in, *format;
        const char *exp;
    } cases[] = {
        {"A", "utf16be", "FE FF 00 41"},
        {"A", "UTF16LE", "FF FE 41 00"},
        {"A", "utf16", "41 00"},
        {"A", nullptr, "41 00"},
        {"A", "", "41 00"},
        {"\xEF\xBB\xBF" "A", "utf16", "FF FE 41 00"},  /* mark kept */
        {"\xC3\x28", "inflate utf16le", "FF FE C3 00 28 00"},
        {"\xC3\xA9", "inflate utf16be", "FE FF 00 E9"}, /* well-formed */
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format ? c.format : "(null)");
        char *out = nullptr;
        int size = -1;
        EXPECT_FALSE(pdc_try(pdc, [&] {
            out = pdc_utf8_to_utf16(pdc, c.in, c.format, 0, &size);
        })) << pdc_get_errmsg(pdc);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(hex(Bytes(out, out + size)), c.exp);
        pdc_free(pdc, out);
    }

    // Each of these is refused with 1110 as a bad value of the parameter, before the text matters:
    // the input "A" is valid. "inflate" in front does not make a format without UTF-16 acceptable.
    const char *bad[] = {"utf32", "utf8", "inflate bytes", "nonsense"};
    for (const char *f : bad) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(pdc_try(pdc, [&] {
            pdc_utf8_to_utf16(pdc, "A", f, 0, nullptr);
        }));
        EXPECT_EQ(pdc_get_errnum(pdc), 1110);
        EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
                  std::string("String parameter 'format' has bad value '") +
                      f + "'");
    }

    /* ill-formed input without "inflate" */
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_utf8_to_utf16(pdc, "\xC3\x28", "utf16", 0, nullptr);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1507);
}

TEST_F(UnicodeTest, OtherUtfConverters)
{
    char *out = nullptr;
    int size = -1;

    /* UTF-16 to UTF-8: a mark decides the order and is kept */
    const char be[] = {'\xFE', '\xFF', 0, '\xE9'};
    ASSERT_FALSE(pdc_try(pdc, [&] {
        out = pdc_utf16_to_utf8(pdc, be, 4, 0, &size);
    }));
    EXPECT_EQ(hex(Bytes(out, out + size)), "EF BB BF C3 A9");
    pdc_free(pdc, out);
    // Without a mark the bytes are read in host order, so 41 00 is the letter A and the result
    // carries no mark either.
    const char host[] = {'A', 0};
    ASSERT_FALSE(pdc_try(pdc, [&] {
        out = pdc_utf16_to_utf8(pdc, host, 2, 0, &size);
    }));
    EXPECT_STREQ(out, "A");
    pdc_free(pdc, out);

    /* UTF-32 to UTF-16: only the three keywords */
    const char u32[] = {0, '\xF6', 1, 0};
    // The four bytes 00 F6 01 00 are U+1F600 in host order, so the big-endian result is the mark
    // followed by D83D and DE00.
    ASSERT_FALSE(pdc_try(pdc, [&] {
        out = pdc_utf32_to_utf16(pdc, u32, 4, "utf16be", 0, &size);
    }));
    EXPECT_EQ(hex(Bytes(out, out + size)), "FE FF D8 3D DE 00");
    pdc_free(pdc, out);
    // The "inflate" prefix is accepted for UTF-8 input above but refused here.
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_utf32_to_utf16(pdc, u32, 4, "inflate utf16", 0, &size);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1110);

    ASSERT_FALSE(pdc_try(pdc, [&] {
        // The length is given explicitly because the text contains zero bytes, at which a string
        // length would stop.
        out = pdc_utf16_to_utf32(pdc, "A\0B\0", 4, &size);
    }));
    EXPECT_EQ(hex(Bytes(out, out + size)), "41 00 00 00 42 00 00 00");
    // A UTF-32 result is followed by four zero bytes, a whole unit, where the engine tests ask for
    // two.
    EXPECT_EQ(std::memcmp(out + size, "\0\0\0\0", 4), 0);
    pdc_free(pdc, out);

    ASSERT_FALSE(pdc_try(pdc, [&] {
        out = pdc_utf32_to_utf8(pdc, u32, 4, 0, &size);
    }));
    EXPECT_EQ(hex(Bytes(out, out + size)), "F0 9F 98 80");
    pdc_free(pdc, out);

    // The converters differ in their parameters, so each call is wrapped in a std::function to fit
    // one table. A null string must raise 1100, and the message must name the parameter of that
    // particular converter.
    struct {
        const char *name;
        std::function<void()> call;
    } nulls[] = {
        {"utf16string", [&] { pdc_utf16_to_utf8(pdc, nullptr, 2, 0, 0); }},
        {"utf8string", [&] { pdc_utf8_to_utf16(pdc, nullptr, 0, 0, 0); }},
        {"utf32string", [&] { pdc_utf32_to_utf16(pdc, nullptr, 4, 0, 0, 0); }},
        {"utf16string", [&] { pdc_utf16_to_utf32(pdc, nullptr, 2, 0); }},
        {"utf32string", [&] { pdc_utf32_to_utf8(pdc, nullptr, 4, 0, 0); }},
    };
    for (const auto &n : nulls) {
        EXPECT_TRUE(pdc_try(pdc, n.call));
        EXPECT_EQ(pdc_get_errnum(pdc), 1100);
        EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
                  std::string("Parameter '") + n.name + "' is empty");
    }
}

TEST_F(UnicodeTest, NameConversion)
{
    // A length of 0 stands for a zero-terminated name, and the rows with a length hold UTF-16 text
    // counted in bytes. In "\xFE\xFF\0A" the escape \0 ends before the A, which is no octal digit,
    // so the four bytes are FE FF 00 41. The byte 80 is read through winansi as U+20AC and gives
    // E2 82 AC.
    struct {
        const char *what;
        const char *name;
        int len;
        pdc_encoding enc;
        int flags;
        const char *exp;
    } cases[] = {
        {"ascii", "abc", 0, pdc_invalidenc, 0, "61 62 63"},
        {"utf8 mark stripped", "\xEF\xBB\xBF" "a", 0, pdc_invalidenc, 0, "61"},
        {"utf8 mark kept on request", "\xEF\xBB\xBF" "a", 0, pdc_invalidenc,
         pdc_conv_add_mark, "EF BB BF 61"},
        {"name_utf8 flag", "\xC3\xA9", 0, pdc_invalidenc, pdc_conv_name_utf8,
         "C3 A9"},
        {"host byte", "\xE9", 0, pdc_invalidenc, 0, "C3 A9"},
        {"winansi byte", "\x80", 0, pdc_winansi, 0, "E2 82 AC"},
        {"utf16 host order", "A\0\xE9\0", 4, pdc_invalidenc, 0, "41 C3 A9"},
        {"utf16 be mark", "\xFE\xFF\0A", 4, pdc_invalidenc, 0, "41"},
        {"zero-terminated utf16", "A\0B\0\0\0", 0, pdc_unicode, 0, "41 42"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        char *out = nullptr;
        EXPECT_FALSE(pdc_try(pdc, [&] {
            out = pdc_convert_name_ext(pdc, c.name, c.len, c.enc, 0, c.flags);
        })) << pdc_get_errmsg(pdc);
        ASSERT_NE(out, nullptr);
        // The function returns no length, so strlen supplies it; none of the expected names
        // contains a zero byte.
        EXPECT_EQ(hex(Bytes(out, out + std::strlen(out))), c.exp);
        pdc_free(pdc, out);
    }
    // A null name gives a null result without an error, unlike the UTF converters, which raise
    // 1100 for it.
    EXPECT_EQ(pdc_convert_name(pdc, nullptr, 0, 0), nullptr);

    /* ill-formed UTF-16 names raise */
    EXPECT_TRUE(pdc_try(pdc, [&] {
        // The bytes 00 DC form the unit DC00 in host order, a low surrogate without a high one
        // before it.
        pdc_convert_name(pdc, "\x00\xDC", 2, 0);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1504);
}

TEST_F(UnicodeTest, HostBytes)
{
    char *out = nullptr;
    char cafe[] = "caf\xC3\xA9";
    ASSERT_FALSE(pdc_try(pdc, [&] {
        out = pdc_utf8_to_hostbytes(pdc, pdc_false, cafe);
    })) << pdc_get_errmsg(pdc);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "caf\xE9");

    char euro[] = "\xEF\xBB\xBF\xE2\x82\xAC";
    // out still points to the previous result, so the null check below proves that it was
    // replaced. The earlier pointer may be overwritten without a free because it is temporary
    // memory.
    ASSERT_FALSE(pdc_try(pdc, [&] {
        out = pdc_utf8_to_hostbytes(pdc, pdc_false, euro);
    }));
    EXPECT_EQ(out, nullptr); /* no code in the host encoding */

    // E9 followed by t is not valid UTF-8, so the text is taken as host bytes and each E9 becomes
    // C3 A9.
    char latin[] = "\xE9t\xE9";
    ASSERT_FALSE(pdc_try(pdc, [&] {
        out = pdc_hostbytes_to_utf8(pdc, pdc_false, latin);
    }));
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "\xC3\xA9t\xC3\xA9");

    char bad[] = "\xC3";
    // Ill-formed input raises an error, whereas a well-formed character without a host code, like
    // the euro above, just yields null.
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_utf8_to_hostbytes(pdc, pdc_false, bad);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1507);
    /* results are temporary memory: released here, checked by ASan */
    pdc_tmlist_cleanup(pdc);
}

/* ---- single characters -------------------------------------------------- */

TEST_F(UnicodeTest, Char16ToChar32)
{
    // The units by index: 1 and 2 form U+1F600, 3 is a low surrogate on its own, 4 is a high one
    // followed by a letter, and 6 is a high one at the end of the text.
    const pdc_ushort text[] = {0x41, 0xD83D, 0xDE00, 0xDC00, 0xD800, 0x41,
                               0xD800};
    int ic = 0;
    EXPECT_EQ(pdc_char16_to_char32(pdc, text, &ic, 7, pdc_false), 0x41);
    EXPECT_EQ(ic, 0);
    ic = 1;
    EXPECT_EQ(pdc_char16_to_char32(pdc, text, &ic, 7, pdc_false), 0x1F600);
    // The index ends on the last unit used, not behind it: 1 becomes 2 for a pair, and 0 stays 0
    // for a single unit. A loop over the text therefore still has to add one after each call.
    EXPECT_EQ(ic, 2);

    // The message names the unit at the index and the one after it. For index 6 there is no next
    // unit within the length of 7, so U+0000 is shown.
    struct {
        int ic;
        const char *msg;
    } broken[] = {
        {3, "Invalid UTF-16 surrogate pair <U+DC00,U+D800>"},
        {4, "Invalid UTF-16 surrogate pair <U+D800,U+0041>"},
        {6, "Invalid UTF-16 surrogate pair <U+D800,U+0000>"},
    };
    for (const auto &b : broken) {
        ic = b.ic;
        EXPECT_EQ(pdc_char16_to_char32(pdc, text, &ic, 7, pdc_false), -1);
        // On an error the index stays at the offending unit, so a caller that goes on must advance
        // it itself.
        EXPECT_EQ(ic, b.ic);
        EXPECT_EQ(pdc_get_errnum(pdc), 1501);
        EXPECT_STREQ(pdc_get_errmsg(pdc), b.msg);
    }
    ic = 3;
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_char16_to_char32(pdc, text, &ic, 7, pdc_true);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1501);
}

TEST_F(UnicodeTest, Char32ToChar16)
{
    pdc_ushort uv[2] = {0, 0};
    // The return value is the number of units written, 1 or 2, and 0 reports an error.
    EXPECT_EQ(pdc_char32_to_char16(pdc, 0x41, uv, pdc_false), 1);
    EXPECT_EQ(uv[0], 0x41);
    // A surrogate value is passed through as a single unit; the upper limit 10FFFF is the one that
    // this call enforces here.
    EXPECT_EQ(pdc_char32_to_char16(pdc, 0xD800, uv, pdc_false), 1);
    EXPECT_EQ(pdc_char32_to_char16(pdc, 0x1F600, uv, pdc_false), 2);
    EXPECT_EQ(uv[0], 0xD83D);
    EXPECT_EQ(uv[1], 0xDE00);
    EXPECT_EQ(pdc_char32_to_char16(pdc, 0x10FFFF, uv, pdc_false), 2);
    EXPECT_EQ(pdc_char32_to_char16(pdc, 0x110000, uv, pdc_false), 0);
    EXPECT_EQ(pdc_get_errnum(pdc), 1505);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Invalid UTF-32 character U+110000");
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_char32_to_char16(pdc, 0x200000, uv, pdc_true);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1505);
}

/* ---- primitives --------------------------------------------------------- */

TEST(UnicodePrimitives, LegalUtf8)
{
    // Most rows sit at the edge of a range. C1 BF, E0 9F 80 and F0 8F 80 80 are overlong forms,
    // while C2 80, E0 A0 80 and F0 90 80 80 are the first valid ones. F4 8F BF BF is 10FFFF and F4
    // 90 80 80 is one above it. The surrogate ED A0 80 counts as legal here; refusing it is left
    // to the converters.
    struct {
        Bytes seq;
        bool legal;
    } cases[] = {
        {B({0x41}), true},           {B({0x80}), false},
        {B({0xC1, 0xBF}), false},    {B({0xC2, 0x80}), true},
        {B({0xC2, 0xC0}), false},    {B({0xE0, 0x9F, 0x80}), false},
        {B({0xE0, 0xA0, 0x80}), true}, {B({0xED, 0xA0, 0x80}), true},
        {B({0xE1, 0x80, 0x7F}), false}, {B({0xF0, 0x8F, 0x80, 0x80}), false},
        {B({0xF0, 0x90, 0x80, 0x80}), true},
        {B({0xF4, 0x8F, 0xBF, 0xBF}), true},
        {B({0xF4, 0x90, 0x80, 0x80}), false},
        {B({0xF4, 0x2A, 0xB2, 0xBB}), false}, /* F4 needs 80-8F after it */
        {B({0xF5, 0x80, 0x80, 0x80}), false},
        {B({0xF8, 0x88, 0x80, 0x80, 0x80}), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pdc_islegalUTF8(c.seq.data(), (int) c.seq.size()) != 0,
                  c.legal)
            << hex(c.seq);
}

TEST(UnicodePrimitives, ModesAndPositions)
{
    /* UTF-16 to UTF-32: strict stops at the lone low surrogate; lenient
     * writes it; a trailing high surrogate is written in both modes */
    const pdc_UTF16 s16[] = {0x41, 0xDC00, 0x42, 0xD800};
    pdc_UTF32 t32[8];
    // The loop counts through the two modes as 0 and 1 and branches on strictConversion, so it
    // relies on the enumeration having these values.
    for (int mode = 0; mode < 2; mode++) {
        // The converter moves both pointers, so they are set back to the start of the arrays for
        // each mode.
        const pdc_UTF16 *src = s16;
        pdc_UTF32 *tgt = t32;
        pdc_convers_result r = pdc_convertUTF16toUTF32(
            &src, s16 + 4, &tgt, t32 + 8, (pdc_convers_flags) mode);
        if (mode == strictConversion) {
            EXPECT_EQ(r, sourceIllegal);
            // The source stops at the refused unit, not behind it, and the target stands after the
            // one unit written before it.
            EXPECT_EQ(src, s16 + 1);
            EXPECT_EQ(tgt, t32 + 1);
        } else {
            EXPECT_EQ(r, conversionOK);
            // A fatal check, because the comparisons below read elements that are written only if
            // all four units were converted.
            ASSERT_EQ(tgt, t32 + 4);
            EXPECT_EQ(t32[1], 0xDC00u);
            EXPECT_EQ(t32[3], 0xD800u);
        }
    }

    /* UTF-32 to UTF-16: beyond 10FFFF strict marks and goes on, lenient
     * writes U+FFFD; a pair needs two free units */
    const pdc_UTF32 s32[] = {0x41, 0x110000, 0x42};
    pdc_UTF16 t16[4];
    const pdc_UTF32 *src = s32;
    pdc_UTF16 *tgt = t16;
    EXPECT_EQ(pdc_convertUTF32toUTF16(&src, s32 + 3, &tgt, t16 + 4,
                                      strictConversion),
              sourceIllegal);
    // Although the result is sourceIllegal, two units were written: 110000 is left out and the 42
    // after it follows directly on the 41. The error alone does not tell where the conversion
    // stopped.
    EXPECT_EQ(tgt - t16, 2);
    EXPECT_EQ(t16[1], 0x42);
    src = s32;
    tgt = t16;
    EXPECT_EQ(pdc_convertUTF32toUTF16(&src, s32 + 3, &tgt, t16 + 4,
                                      lenientConversion),
              conversionOK);
    EXPECT_EQ(t16[1], 0xFFFD);
    const pdc_UTF32 pair[] = {0x1F600};
    src = pair;
    tgt = t16;
    // The target has room for one unit and the pair needs two, so nothing of it is written and the
    // source stays at the character. Half a pair must never reach the output.
    EXPECT_EQ(pdc_convertUTF32toUTF16(&src, pair + 1, &tgt, t16 + 1,
                                      strictConversion),
              targetExhausted);
    EXPECT_EQ(src, pair);

    /* UTF-32 to UTF-8 lenient: 110000-1FFFFF in four bytes, larger U+FFFD */
    const pdc_UTF32 big[] = {0x110000, 0x200000};
    pdc_UTF8 t8[16];
    const pdc_UTF32 *bs = big;
    pdc_UTF8 *bt = t8;
    EXPECT_EQ(pdc_convertUTF32toUTF8(&bs, big + 2, &bt, t8 + 16,
                                     lenientConversion),
              conversionOK);
    // For 110000 the top bits give F0 + 4 = F4, the next six bits are 10 and give 90, and the rest
    // is zero, hence 80 80. 200000 needs more than 21 bits and becomes U+FFFD, which is EF BF BD.
    EXPECT_EQ(hex(Bytes(t8, bt)), "F4 90 80 80 EF BF BD");

    /* UTF-8 truncated: source stays at the lead byte */
    const pdc_UTF8 s8[] = {0x41, 0xF0, 0x9F, 0x98};
    const pdc_UTF8 *s = s8;
    tgt = t16;
    EXPECT_EQ(pdc_convertUTF8toUTF16(&s, s8 + 4, &tgt, t16 + 4,
                                     strictConversion),
              sourceExhausted);
    // Three of the four bytes are there, so the sequence is incomplete rather than illegal. The
    // source stays at F0 and the letter before it has already been written.
    EXPECT_EQ(s, s8 + 1);
    EXPECT_EQ(tgt, t16 + 1);

    /* UTF-8 surrogate, lenient: written as it is */
    const pdc_UTF8 sur[] = {0xED, 0xB0, 0x80};
    s = sur;
    tgt = t16;
    EXPECT_EQ(pdc_convertUTF8toUTF16(&s, sur + 3, &tgt, t16 + 4,
                                     lenientConversion),
              conversionOK);
    // ED B0 80 holds the bits D, 30 and 0, which make D000 + C00 = DC00.
    EXPECT_EQ(t16[0], 0xDC00);

    /* where the one UTF-16 writer stops each source: a strict surrogate
     * leaves UTF-8 at its last byte and UTF-32 at the unit; a pair without
     * room for both units leaves either at the character */
    s = sur;
    tgt = t16;
    EXPECT_EQ(pdc_convertUTF8toUTF16(&s, sur + 3, &tgt, t16 + 4,
                                     strictConversion),
              sourceIllegal);
    // This position is what the engine reports as byte index 2 for an encoded surrogate.
    EXPECT_EQ(s, sur + 2);
    EXPECT_EQ(tgt, t16);
    const pdc_UTF8 four[] = {0x41, 0xF0, 0x9F, 0x98, 0x80};
    s = four;
    tgt = t16;
    EXPECT_EQ(pdc_convertUTF8toUTF16(&s, four + 5, &tgt, t16 + 2,
                                     strictConversion),
              targetExhausted);
    // The letter takes one of the two units, which leaves one for a pair that needs both. All four
    // bytes of the character therefore remain unread.
    EXPECT_EQ(s, four + 1);
    EXPECT_EQ(tgt, t16 + 1);
    const pdc_UTF32 lone[] = {0x41, 0xD800, 0x42};
    src = lone;
    tgt = t16;
    EXPECT_EQ(pdc_convertUTF32toUTF16(&src, lone + 3, &tgt, t16 + 4,
                                      strictConversion),
              sourceIllegal);
    // In strict mode a surrogate ends the conversion at once, so the 42 after it is not written; a
    // value beyond 10FFFF, as tested above, is skipped instead.
    EXPECT_EQ(src, lone + 1);
    EXPECT_EQ(tgt, t16 + 1);
}

} // namespace
