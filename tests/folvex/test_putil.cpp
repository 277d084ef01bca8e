// Library utilities: string lists and utility strings, names and file
// names, hypertext, option-list helpers, error policy and handle checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "p_font.h"
#include "p_intern.h"
#include "p_util.h"
#include "pc_optparse.h"
#include "pc_output.h"

namespace {

// The fixture gives each test a fresh library context in p, so a test may set its fields by hand
// without touching the next one. Helpers catch raised errors, collect output kept in memory and
// parse option lists against that same context.
class PUtil : public ::testing::Test {
protected:
    PDF *p = nullptr;

    void SetUp() override
    {
        p = pdf__new(NULL, NULL, NULL, NULL, NULL);
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override { pdf__delete(p); }

    // error number raised by f, 0 when it ran through
    template <class F> int raised(F &&f)
    {
        // A lambda passed as f captures by reference. If the error comes before an assignment, the
        // caller's variable keeps its old value, which is why results such as name start out as
        // nullptr.
        if (pdc_try(p->pdc, f))
            return pdc_get_errnum(p->pdc);
        return 0;
    }
    // The text belongs to the latest error of the context, so it has to be read before another
    // call fails.
    std::string errmsg() { return pdc_get_errmsg(p->pdc); }

    // output to memory; returns what was written so far
    void open_memory_output()
    {
        pdc_outctl oc;
        pdc_init_outctl(&oc);
        ASSERT_TRUE(pdc_init_output(p, p->out, p->compatibility, &oc));
        // Draining the stream once takes the file header out of it. Clearing the collected text
        // afterwards leaves output() with just what the test itself writes.
        output();
        written.clear();    // the file header
    }
    // everything written since the output was opened (the stream hands
    // out each byte once)
    std::string output()
    {
        // The size is passed to append because the data may hold NUL bytes, as UTF-16 strings do.
        // Since the result accumulates, a second call returns the earlier text again with the new
        // bytes behind it.
        pdc_off_t size = 0;
        const char *data = pdc_get_stream_contents(p->out, &size);
        written.append(data, (size_t) size);
        return written;
    }
    std::string written;

    // Without withclient the parser gets no context limits, so handle values are not checked
    // against the tables of p. The client data is a local variable and is valid just for the
    // duration of the parse. Callers do not free the result; pdc_tmlist_cleanup releases it.
    pdc_resopt *parse(const char *optlist, const pdc_defopt *defs,
                      pdc_bool withclient = pdc_false)
    {
        pdc_clientdata cdata;
        pdf_set_clientdata(p, &cdata);
        return pdc_parse_optionlist(p->pdc, optlist, defs,
                                    withclient ? &cdata : NULL, pdc_true);
    }
};

// An explicit length is needed for UTF-16 results: the high byte of an ASCII letter is NUL and
// would end a C string.
std::string bytes(const char *s, int len) { return std::string(s, (size_t) len); }

// ---- string lists and the utility-string ring ------------------------------

TEST_F(PUtil, StringListRegistryGrowsAndFreesEveryList)
{
    EXPECT_EQ(p->stringlists_capacity, 0);
    EXPECT_EQ(p->utilstrlist_index, -1);

    // 300 lists force two doublings (128, 256, 512); each owns two strings
    for (int i = 0; i < 300; i++) {
        // The array and both strings come from the library's allocator, because the registry takes
        // them over and releases them in pdf_cleanup_stringlists.
        char **list = (char **) pdc_malloc(p->pdc, 2 * sizeof(char *), "t");
        list[0] = pdc_strdup(p->pdc, "a");
        list[1] = pdc_strdup(p->pdc, "b");
        ASSERT_EQ(pdf_insert_stringlist(p, list, 2), i);
    }
    // The array starts at 128 entries, grows to 256 when the 129th list arrives and to 512 with
    // the 257th, so 300 lists leave it at 512.
    EXPECT_EQ(p->stringlists_capacity, 512);
    EXPECT_EQ(p->stringlists_number, 300);
    EXPECT_EQ(p->stringlists[299][1][0], 'b');

    // Besides freeing the lists, the cleanup resets the utility-string counters, since the ring is
    // itself one of the registered lists and its index would otherwise point to a list that is
    // gone.
    pdf_cleanup_stringlists(p);     // the leak checker sees the rest
    EXPECT_EQ(p->stringlists, nullptr);
    EXPECT_EQ(p->stringlists_capacity, 0);
    EXPECT_EQ(p->stringlists_number, 0);
    EXPECT_EQ(p->utilstrlist_index, -1);
    EXPECT_EQ(p->utilstring_number, 0);
}

// The ring has ten slots. Results 'A' to 'J' fill slots 0 to 9, and the eleventh, 'K', wraps to
// slot 0.
TEST_F(PUtil, EleventhUtf8ToUtf16ResultReplacesTheFirst)
{
    const char *first = nullptr;
    for (int i = 0; i < 11; i++) {
        int len = -1;
        std::string in(1, (char) ('A' + i));
        const char *r = pdf__utf8_to_utf16(p, in.c_str(), "utf16be", &len);
        // Two bytes of byte order mark plus one 16-bit unit make 4, and the ASCII letter sits in
        // the last byte.
        ASSERT_EQ(len, 4);
        EXPECT_EQ(bytes(r, 4), std::string("\xFE\xFF\x00", 3) + in);
        if (i == 0)
            first = r;
    }
    // slot 0 now holds the eleventh result; the counter starts again at 1
    EXPECT_EQ(p->utilstring_number, 1);
    const char *s0 = pdf_get_utilstring(p, 0);
    ASSERT_NE(s0, nullptr);
    EXPECT_EQ(s0[3], 'K');
    (void) first;   // freed by the ring: must not be read any more
    // Slot 1 received the result for 'B' in the first round, yet reads as null after the wrap. An
    // index is valid just from 0 up to, but not including, utilstring_number, so older results
    // cannot be fetched once the ring starts again.
    EXPECT_EQ(pdf_get_utilstring(p, 1), nullptr);
    EXPECT_EQ(pdf_get_utilstring(p, -1), nullptr);

    // String handles follow the same bound: with one string in the ring, 0 passes and 1 gives the
    // error number. The function returns that number instead of raising it.
    EXPECT_EQ(pdf_check_opt_handle(p, 0, pdc_stringhandle), 0);
    EXPECT_EQ(pdf_check_opt_handle(p, 1, pdc_stringhandle), 1118);
}

TEST_F(PUtil, UtilityStringsCopiedOrAdopted)
{
    char buf[] = "copied";
    EXPECT_EQ(pdf_insert_utilstring(p, buf, pdc_true), 0);
    // Changing the buffer after the insertion shows that pdc_true stored a copy, so the caller may
    // reuse its memory.
    buf[0] = 'X';
    EXPECT_STREQ(pdf_get_utilstring(p, 0), "copied");

    char *own = pdc_strdup(p->pdc, "adopted");
    // With pdc_false the ring keeps the pointer itself. The string must therefore come from the
    // library's allocator, and the caller must not free it.
    EXPECT_EQ(pdf_insert_utilstring(p, own, pdc_false), 1);
    EXPECT_EQ(pdf_get_utilstring(p, 1), own);
    EXPECT_EQ(p->stringlists_number, 1);    // one registered ring
}

TEST_F(PUtil, UtfConversionsOfTheInterface)
{
    // The literals below are split because a hex escape takes in all hex digits that follow:
    // "\x00A" would be read as one escape, not as a NUL and the letter A.
    int size = -1;
    // UTF-16BE "Ab" -> ASCII only, so plain bytes without mark
    const char u16[] = "\xFE\xFF\x00" "A" "\x00" "b";
    // The 6 bytes are the mark and two 16-bit units. The length must be given because the text
    // contains NUL bytes.
    const char *r = pdf__utf16_to_utf8(p, u16, 6, &size);
    EXPECT_EQ(bytes(r, size), "Ab");

    // a non-ASCII character keeps the UTF-8 mark
    const char u16e[] = "\xFE\xFF\x00\xE9";
    r = pdf__utf16_to_utf8(p, u16e, 4, &size);
    EXPECT_EQ(bytes(r, size), "\xEF\xBB\xBF\xC3\xA9");

    // UTF-32 (host order, little-endian) to UTF-16LE
    const char u32[] = {0x41, 0, 0, 0, 0x00, (char) 0xF6, 0x01, 0};
    // The second character is U+1F600, above the 16-bit range. Less 0x10000 it is 0xF600, whose
    // upper ten bits 0x3D give D83D and whose lower ten bits 0x200 give DE00; little-endian that
    // is 3D D8 00 DE.
    r = pdf__utf32_to_utf16(p, u32, 8, "utf16le", &size);
    EXPECT_EQ(bytes(r, size),
              std::string("\xFF\xFE\x41\x00\x3D\xD8\x00\xDE", 8));

    // This function produces UTF-16, so "utf32" is refused as an output format even though the
    // input is fine.
    EXPECT_EQ(raised([&] { pdf__utf8_to_utf16(p, "A", "utf32", &size); }),
              1110);
}

// ---- names and file names --------------------------------------------------

TEST_F(PUtil, NameLengthLimits)
{
    // a name with an explicit length is UTF-16 (host order without mark)
    struct Case { int len; int maxlen; int err; } cases[] = {
        {-1, 32767, 1117}, {32768, 32767, 1117}, {32766, 32767, 0},
    };
    // The buffer is 40000 bytes long, 20000 letters of two bytes each, so the accepted length of
    // 32766 stays well inside it. That length is also the largest even number within the limit.
    std::string longname;
    for (int i = 0; i < 20000; i++)
        longname += std::string("n\0", 2);
    for (const Case &c : cases) {
        char *name = nullptr;
        int err = raised([&] {
            name = pdf_convert_name(p, longname.c_str(), c.len, 0);
        });
        EXPECT_EQ(err, c.err) << c.len;
        if (err) {
            EXPECT_EQ(errmsg(), "String length has bad value " +
                                    std::to_string(c.len) +
                                    " (minimum 0, maximum 32767)");
        } else {
            // Each two-byte unit becomes one ASCII byte: 32766 bytes in, 16383 characters out.
            EXPECT_EQ(std::strlen(name), (size_t) c.len / 2);
        }
        pdc_free(p->pdc, name);
    }

    // length 0 reads up to the NUL, whatever its length
    std::string bytename(40000, 'n');
    char *name = pdf_convert_name(p, bytename.c_str(), 0, 0);
    // 40000 is above the maximum of 32767 and still passes, so the limit applies to an explicit
    // length and not to a text that ends at its NUL.
    EXPECT_EQ(std::strlen(name), bytename.size());
    pdc_free(p->pdc, name);

    // an explicit length cuts; NULL is the empty name
    name = pdf_convert_name(p, "a\0b\0c\0d\0", 6, 0);
    // Six bytes are three 16-bit units, so the fourth letter is left out.
    EXPECT_STREQ(name, "abc");
    pdc_free(p->pdc, name);
    name = pdf_convert_name(p, NULL, 0, 0);
    // NULL yields an allocated empty string, not a null pointer, and the caller frees it like any
    // other result.
    EXPECT_STREQ(name, "");
    pdc_free(p->pdc, name);

    // Latin-1 host bytes become internal UTF-8
    name = pdf_convert_name(p, "M\xFCller", 0, 0);
    EXPECT_STREQ(name, "M\xC3\xBCller");
    pdc_free(p->pdc, name);
    // The conversion flag puts the UTF-8 mark in front; without it the same name comes back
    // unmarked, as just above.
    name = pdf_convert_name(p, "M\xFCller", 0, pdc_conv_add_mark);
    EXPECT_STREQ(name, "\xEF\xBB\xBFM\xC3\xBCller");
    pdc_free(p->pdc, name);

    // file names stop at 1023 bytes
    std::string longfile(1024, 'f');
    EXPECT_EQ(raised([&] {
                  pdf_convert_filename(p, longfile.c_str(), 1024, "filename",
                                       0);
              }),
              1117);
    EXPECT_EQ(errmsg(),
              "String length has bad value 1024 (minimum 0, maximum 1023)");
    // Unlike the results of pdf_convert_name, the returned file name is not freed by the caller
    // here.
    EXPECT_STREQ(pdf_convert_filename(p, "out.pdf", 0, "filename", 0),
                 "out.pdf");
}

TEST_F(PUtil, NamesReadInTheHypertextEncodingOnRequest)
{
    struct Case {
        pdc_bool usehyptxtenc;
        const char *name;
        const char *out;
    } cases[] = {
        // host bytes are Latin-1: 0x80 is the control character U+0080
        {pdc_false, "\x80", "\xC2\x80"},
        // in the hypertext encoding winansi 0x80 is the euro sign
        {pdc_true, "\x80", "\xE2\x82\xAC"},
        // UTF-8 with mark is taken as it stands
        {pdc_true, "\xEF\xBB\xBF\xC2\x80", "\xC2\x80"},
    };
    // The encoding is set for all three rows, but it takes effect only when usehyptxtenc is on.
    // The first row shows this: the same byte 0x80 stays U+0080.
    p->hypertextencoding = pdc_winansi;
    for (const Case &c : cases) {
        p->usehyptxtenc = c.usehyptxtenc;
        char *name = pdf_convert_name(p, c.name, 0, 0);
        EXPECT_STREQ(name, c.out) << c.usehyptxtenc << " " << c.name;
        pdc_free(p->pdc, name);
    }
}

// ---- hypertext ---------------------------------------------------------------

TEST_F(PUtil, HypertextTakesPdfDocEncodingOrUtf16be)
{
    // Text that fits PDFDocEncoding comes out as single bytes without a mark. One character
    // outside it turns the whole text into UTF-16BE with a mark, or into marked UTF-8 when oututf8
    // is set.
    struct Case {
        const char *in;
        pdc_text_format format;
        pdc_encoding enc;
        pdc_bool oututf8;
        std::string out;
    } cases[] = {
        {"abc", pdc_bytes, pdc_winansi, pdc_false, "abc"},
        // the euro sign: 0x80 in winansi, 0xA0 in PDFDocEncoding
        {"\x80", pdc_bytes, pdc_winansi, pdc_false, "\xA0"},
        {"\xEF\xBB\xBF\xC3\xA9", pdc_auto, pdc_winansi, pdc_false, "\xE9"},
        // Cyrillic Zhe has no PDFDocEncoding code
        {"\xEF\xBB\xBF\xD0\x96", pdc_auto, pdc_winansi, pdc_false,
         std::string("\xFE\xFF\x04\x16", 4)},
        {"\xEF\xBB\xBF\xD0\x96", pdc_auto, pdc_winansi, pdc_true,
         "\xEF\xBB\xBF\xD0\x96"},
        // with UTF-8 output, text that fits PDFDocEncoding stays bytes
        {"abc", pdc_bytes, pdc_winansi, pdc_true, "abc"},
    };
    for (const Case &c : cases) {
        int outlen = -1;
        // The result is a new string owned by the caller. Its length comes back in outlen, as
        // UTF-16 output cannot be measured with strlen.
        char *r = pdf_convert_hypertext(p, c.in, 0, c.format, c.enc, 0,
                                        &outlen, c.oututf8, pdc_true);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(bytes(r, outlen), c.out) << c.in;
        pdc_free(p->pdc, r);
    }

    int outlen = -1;
    EXPECT_EQ(pdf_convert_hypertext(p, NULL, 0, pdc_bytes, pdc_winansi, 0,
                                    &outlen, pdc_false, pdc_true),
              nullptr);
    // The preset of -1 shows that the length is written even when there is no text to return.
    EXPECT_EQ(outlen, 0);

    // the deprecated form resolves the context's encoding ("auto") first
    char *r = pdf_convert_hypertext_depr(p, "x\xE9", 0);
    EXPECT_STREQ(r, "x\xE9");
    // The resolved encoding is stored in the context, so this call has a lasting effect on later
    // hypertext.
    EXPECT_NE(p->hypertextencoding, pdc_invalidenc);
    pdc_free(p->pdc, r);
}

TEST_F(PUtil, PdfStringConvertsOnlyMarkedUtf8)
{
    const char plain[] = "plain";
    int outlen = -1;
    // Unmarked input comes back as the very same pointer, not as a copy. A caller must compare the
    // result with its input before freeing it.
    EXPECT_EQ(pdf_convert_pdfstring(p, plain, 5, pdc_conv_reduce_bytes,
                                    &outlen),
              plain);
    EXPECT_EQ(outlen, 5);

    const char marked[] = "\xEF\xBB\xBF\xCE\xA9";    // Omega
    char *r = pdf_convert_pdfstring(
        p, marked, 5, pdc_conv_reduce_bytes | pdc_conv_add_mark, &outlen);
    // Marked UTF-8 leads to a new string, which the caller does free. CE A9 is U+03A9, and as
    // PDFDocEncoding has no code for it the result is UTF-16BE with a mark.
    ASSERT_NE(r, marked);
    EXPECT_EQ(bytes(r, outlen), std::string("\xFE\xFF\x03\xA9", 4));
    pdc_free(p->pdc, r);
}

// The bars written between the items let each search below check where an item ends, such as the
// closing parenthesis of a string.
TEST_F(PUtil, WritesHypertextNamesAndFileNames)
{
    open_memory_output();
    pdf_put_hypertext(p, "\xEF\xBB\xBF" "ab");
    pdc_puts(p->out, "|");
    pdf_put_hypertext(p, "\xEF\xBB\xBF\xD0\x96");
    pdc_puts(p->out, "|");
    pdf_put_pdfname(p, "A B");
    pdc_puts(p->out, "|");
    pdf_put_pdffilename(p, "a.pdf");
    pdc_puts(p->out, "|");
    // NULL is written as an empty string, because a PDF dictionary key needs some value after it.
    // It comes last so that the final two bytes can be compared.
    pdf_put_hypertext(p, NULL);

    std::string out = output();
    EXPECT_NE(out.find("(ab)|"), std::string::npos) << out;
    EXPECT_NE(out.find("(\xFE\xFF\x04\x16)|"), std::string::npos) << out;
    // A space would end a PDF name, so it is written as # and its hex code 20.
    EXPECT_NE(out.find("/A#20B|"), std::string::npos) << out;
    EXPECT_NE(out.find("a.pdf"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 2), "()");
}

TEST_F(PUtil, HypertextEncodingsByName)
{
    struct Case { const char *name; pdc_encoding enc; int err; } cases[] = {
        {"", pdc_unicode, 0},
        {"winansi", pdc_winansi, 0},
        {"pdfdoc", pdc_pdfdoc, 0},
        {"builtin", pdc_invalidenc, 2640},
        {"glyphid", pdc_invalidenc, 2640},
    };
    for (const Case &c : cases) {
        int cp = 99;
        // With pdc_false a bad name does not raise. It returns pdc_invalidenc and leaves the error
        // number and text in the context, where the checks below read them. The code page is set
        // to 0 in either case, which the preset of 99 makes visible.
        EXPECT_EQ(pdf_get_hypertextencoding(p, c.name, &cp, pdc_false),
                  c.enc)
            << c.name;
        EXPECT_EQ(cp, 0);
        if (c.err) {
            EXPECT_EQ(pdc_get_errnum(p->pdc), c.err);
            EXPECT_EQ(errmsg(), std::string("Bad hypertext encoding '") +
                                    c.name + "'");
        }
    }

    // the context's own encoding is resolved from "auto" once
    int cp = 99;
    pdc_encoding enc = pdf_get_hypertextencoding_param(p, &cp);
    EXPECT_GE((int) enc, 0);
    // The result is written back to the context, so later calls find a real encoding there instead
    // of "auto".
    EXPECT_EQ(p->hypertextencoding, enc);
    EXPECT_EQ(cp, 0);
}

TEST_F(PUtil, EncodingNames)
{
    struct Case { pdc_encoding enc; const char *name; } cases[] = {
        {pdc_glyphid, "glyphid"}, {pdc_unicode, "unicode"},
        {pdc_builtin, "builtin"}, {pdc_cid, "cid"},
        {pdc_winansi, "winansi"}, {pdc_macexpert, "macexpert"},
        {pdc_invalidenc, ""},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(pdf_get_encoding_name(p, c.enc, NULL), c.name);

    int cp = 0;
    pdc_encoding enc = pdc_get_encoding(p->pdc, "iso8859-2", &cp, pdc_true);
    // An encoding loaded by name gets a number from pdc_firstvarenc upwards, unlike the fixed ones
    // in the table above. Its name must be found through the context that loaded it.
    ASSERT_GE((int) enc, pdc_firstvarenc);
    EXPECT_STREQ(pdf_get_encoding_name(p, enc, NULL), "iso8859-2");
}

// ---- text formats --------------------------------------------------------------

TEST_F(PUtil, UnicodeCapableBindingsAllowOnlyAuto2AndUnicode)
{
    // an ordinary binding accepts every form
    EXPECT_EQ(raised([&] { pdf_check_textformat(p, pdc_bytes); }), 0);

    // From here on the context acts like a Unicode-capable language binding. The check above had
    // to run first, since pdc_bytes is accepted only while this switch is off.
    p->pdc->unicaplang = pdc_true;
    struct Case { int which; int value; int err; const char *key; } cases[] = {
        {0, pdc_auto2, 0, ""},
        {0, pdc_utf8, 2650, "textformat"},
        {1, pdc_auto2, 0, ""},
        {1, pdc_bytes, 2650, "hypertextformat"},
        {2, pdc_unicode, 0, ""},
        {2, pdc_winansi, 2650, "hypertextencoding"},
    };
    // The field which selects the function under test, and value is a plain int because the three
    // functions take two different enum types.
    for (const Case &c : cases) {
        int err = raised([&] {
            if (c.which == 0)
                pdf_check_textformat(p, (pdc_text_format) c.value);
            else if (c.which == 1)
                pdf_check_hypertextformat(p, (pdc_text_format) c.value);
            else
                pdf_check_hypertextencoding(p, (pdc_encoding) c.value);
        });
        EXPECT_EQ(err, c.err) << c.which << " " << c.value;
        if (err) {
            EXPECT_EQ(errmsg(), std::string("Parameter or option '") +
                                    c.key +
                                    "' not supported in Unicode-capable "
                                    "languages");
        }
    }

    // a test run lifts the restriction
    p->pdc->ptfrun = pdc_true;
    // unicaplang is still on, and pdc_utf8 was refused in the table above, so this shows that
    // ptfrun takes precedence.
    EXPECT_EQ(raised([&] { pdf_check_textformat(p, pdc_utf8); }), 0);
}

// ---- option lists -------------------------------------------------------------

const pdc_defopt test_options[] = {
    {"filename", pdc_stringlist, 0, 1, 1, 0.0, 1024, NULL},
    {"texts", pdc_stringlist, 0, 1, 10, 0.0, 1024, NULL},
    {"name", pdc_stringlist, 0, 1, 1, 0.0, 1024, NULL},
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 128, NULL},
    {"font", pdc_fonthandle, 0, 1, 1, 0.0, 1e9, NULL},
    PDC_OPT_TERMINATE
};

TEST_F(PUtil, FileNameOptionsBecomeWinAnsiBytes)
{
    // A list without a UTF-8 mark is read as host bytes, one with the mark as UTF-8, and both give
    // the same winansi name. In the last row ü becomes FC, alpha a full stop and z stays; under
    // 1.6 that single alpha makes the whole name fail.
    struct Case {
        const char *optlist;
        int compatibility;
        int err;
        const char *out;
    } cases[] = {
        // Latin-1 letters convert in any version
        {"filename {M\xFC\xDF" "e}", 13, 0, "M\xFC\xDF" "e"},
        {"\xEF\xBB\xBF" "filename {M\xC3\xBC\xC3\x9F" "e}", 13, 0,
         "M\xFC\xDF" "e"},
        // the euro sign has a winansi code
        {"\xEF\xBB\xBF" "filename {\xE2\x82\xAC}", 13, 0, "\x80"},
        // a Greek letter needs PDF 1.7 and stands as a full stop there
        {"\xEF\xBB\xBF" "filename {\xC3\xBC\xCE\xB1z}", 16, 1049, NULL},
        {"\xEF\xBB\xBF" "filename {\xC3\xBC\xCE\xB1z}", 17, 0, "\xFC.z"},
    };
    for (const Case &c : cases) {
        // The version is stored as ten times the PDF version, so 13 is PDF 1.3 and 17 is PDF 1.7.
        p->compatibility = c.compatibility;
        char *name = nullptr;
        int err = raised([&] {
            pdc_resopt *ro = parse(c.optlist, test_options);
            name = pdf_get_opt_filename(p, "filename", ro, pdc_winansi, 0);
        });
        EXPECT_EQ(err, c.err) << c.optlist;
        if (err) {
            EXPECT_EQ(errmsg(), "Unicode file names require PDF 1.7");
        } else {
            EXPECT_STREQ(name, c.out) << c.optlist;
        }
        // The name belongs to the caller and is freed apart from the parsed list, which the next
        // call releases before the following round.
        pdc_free(p->pdc, name);
        pdc_tmlist_cleanup(p->pdc);
    }

    // The option is defined but not given, so the result is null and no error is raised.
    pdc_resopt *ro = parse("name x", test_options);
    EXPECT_EQ(pdf_get_opt_filename(p, "filename", ro, pdc_winansi, 0),
              nullptr);
}

TEST_F(PUtil, TextListOptionsAsHypertextOrUtf8)
{
    pdc_resopt *ro = parse("texts {abc {\x80} }", test_options);
    char **list = nullptr;
    // The return value is the number of texts. The flag after the code page picks the output: 1
    // gives PDFDocEncoding or UTF-16BE, -1 gives ASCII or marked UTF-8.
    ASSERT_EQ(pdf_get_opt_textlist(p, "texts", ro, pdc_winansi, 0, 1, NULL,
                                   NULL, &list),
              2);
    EXPECT_STREQ(list[0], "abc");
    EXPECT_STREQ(list[1], "\xA0");      // euro in PDFDocEncoding

    // as UTF-8: ASCII stays bytes, anything else gets the UTF-8 mark
    ro = parse("texts {abc \xE9}", test_options);
    ASSERT_EQ(pdf_get_opt_textlist(p, "texts", ro, pdc_winansi, 0, -1, NULL,
                                   NULL, &list),
              2);
    EXPECT_STREQ(list[0], "abc");
    EXPECT_STREQ(list[1], "\xEF\xBB\xBF\xC3\xA9");

    // UTF-8 option lists need no encoding; Cyrillic becomes UTF-16BE
    ro = parse("\xEF\xBB\xBFtexts {\xD0\x96}", test_options);
    char *text = nullptr;
    // The mark on the option list already settles the encoding, so pdc_invalidenc does no harm
    // here. A single text can be fetched through the text pointer instead of the list.
    ASSERT_EQ(pdf_get_opt_textlist(p, "texts", ro, pdc_invalidenc, 0, 1,
                                   NULL, &text, NULL),
              1);
    EXPECT_EQ(bytes(text, 4), std::string("\xFE\xFF\x04\x16", 4));

    // plain text without a known encoding: nothing, or 2824 for a field
    ro = parse("texts {abc}", test_options);
    // The field name decides how an unknown encoding is handled: NULL quietly returns no texts,
    // while a name raises an error that mentions the field.
    EXPECT_EQ(pdf_get_opt_textlist(p, "texts", ro, pdc_invalidenc, 0, 0,
                                   NULL, &text, NULL),
              0);
    EXPECT_EQ(raised([&] {
                  pdc_resopt *r2 = parse("texts {abc}", test_options);
                  pdf_get_opt_textlist(p, "texts", r2, pdc_invalidenc, 0, 0,
                                       "field1", &text, NULL);
              }),
              2824);
    EXPECT_EQ(errmsg(), "Font not specified for field 'field1'");

    // absent option
    EXPECT_EQ(pdf_get_opt_textlist(p, "name", ro, pdc_winansi, 0, 1, NULL,
                                   &text, NULL),
              0);
}

// Passing a field name makes the function register the list with the context, so the texts can
// still be read when the field is written later.
TEST_F(PUtil, FieldTextListsOutliveTheOptionList)
{
    pdc_resopt *ro = parse("texts {one two}", test_options);
    char **list = nullptr;
    ASSERT_EQ(pdf_get_opt_textlist(p, "texts", ro, pdc_winansi, 0, 1,
                                   "field", NULL, &list),
              2);
    // The count is taken before the cleanup to show that the list was registered during the call
    // itself. The context now owns it, so the caller must not free it.
    int before = p->stringlists_number;
    pdc_tmlist_cleanup(p->pdc);         // the option list is gone
    EXPECT_EQ(before, 1);
    EXPECT_EQ(p->stringlists[0], list);
    EXPECT_STREQ(list[1], "two");
}

TEST_F(PUtil, Utf8NameOptionBelongsToTheCaller)
{
    pdc_resopt *ro = parse("\xEF\xBB\xBFname {\xC3\xA9t\xC3\xA9}",
                           test_options);
    char *name = pdf_get_opt_utf8name(p, "name", ro);
    // Cleaning up before the checks proves that the name is a copy of its own and does not point
    // into the option list.
    pdc_tmlist_cleanup(p->pdc);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9");
    pdc_free(p->pdc, name);

    ro = parse("name x", test_options);
    EXPECT_EQ(pdf_get_opt_utf8name(p, "filename", ro), nullptr);
}

TEST_F(PUtil, HypertextEncodingOption)
{
    int cp = 5;
    pdc_resopt *ro = parse("hypertextencoding winansi", test_options);
    EXPECT_EQ(pdf_get_hypertextencoding_opt(p, ro, &cp, pdc_true),
              pdc_winansi);
    EXPECT_EQ(cp, 0);

    // An empty value counts as a choice, namely Unicode, and differs from leaving the option out,
    // which falls back to the context.
    ro = parse("hypertextencoding {}", test_options);
    EXPECT_EQ(pdf_get_hypertextencoding_opt(p, ro, &cp, pdc_true),
              pdc_unicode);

    // a name that is no hypertext encoding is refused, not passed on
    ro = parse("hypertextencoding builtin", test_options);
    EXPECT_EQ(raised([&] {
                  pdf_get_hypertextencoding_opt(p, ro, &cp, pdc_true);
              }),
              2640);

    // absent: the context's encoding
    ro = parse("name x", test_options);
    // EXPECT_EQ takes the field by reference and compares after the call, so it sees the value
    // even if the call has just resolved it.
    EXPECT_EQ(pdf_get_hypertextencoding_opt(p, ro, &cp, pdc_true),
              p->hypertextencoding);
}

// ---- error policy ---------------------------------------------------------------

const pdc_keyconn errpol_keys[] = {
    {"legacy", -1}, {"return", 0}, {"exception", 1}, {NULL, 0}
};
const pdc_defopt errpol_options[] = {
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, errpol_keys},
    PDC_OPT_TERMINATE
};

TEST_F(PUtil, ErrorPolicyOfOneCall)
{
    // The verbose flag counts only under the legacy policy, as the first two rows show. For
    // example, an exception context with "errorpolicy return" gives pdc_false although verbose is
    // set.
    struct Case {
        pdf_errpol context;
        const char *optlist;    // NULL: no option list
        pdc_bool verbose;
        pdc_bool raise;
    } cases[] = {
        {errpol_legacy, NULL, pdc_true, pdc_true},
        {errpol_legacy, NULL, pdc_false, pdc_false},
        {errpol_return, NULL, pdc_true, pdc_false},
        {errpol_exception, NULL, pdc_false, pdc_true},
        {errpol_exception, "", pdc_false, pdc_true},
        // the call's own option wins, "legacy" restores the default
        {errpol_exception, "errorpolicy legacy", pdc_false, pdc_false},
        {errpol_exception, "errorpolicy return", pdc_true, pdc_false},
        {errpol_return, "errorpolicy exception", pdc_false, pdc_true},
    };
    for (const Case &c : cases) {
        p->errorpolicy = c.context;
        // A null option list is valid input and leaves the decision to the context and the verbose
        // flag.
        pdc_resopt *ro =
            c.optlist ? parse(c.optlist, errpol_options) : NULL;
        EXPECT_EQ(pdf_get_errorpolicy(p, ro, c.verbose), c.raise)
            << c.context << " " << (c.optlist ? c.optlist : "-");
    }
}

// ---- handles ----------------------------------------------------------------------

TEST_F(PUtil, HandleChecksByType)
{
    // two fonts, the second one auxiliary; three colour spaces
    p->fonts = (pdf_font *) pdc_calloc(p->pdc, 2 * sizeof(pdf_font), "t");
    p->fonts_number = 2;
    // Font handles need a real array because the check looks into the slot: 1 is in range but
    // auxiliary, so it is refused. For colour spaces, bookmarks and patterns setting the counts is
    // enough.
    p->fonts[1].opt.auxiliary = pdc_true;
    p->colorspaces_number = 3;
    p->outline_count = 2;
    p->pattern_number = 1;

    // Most tables accept handles below their count, so colour space 3 of 3 fails. Bookmarks
    // include the count itself: with two outlines, handle 2 passes and 3 does not.
    struct Case { pdc_opttype type; int handle; int result; } cases[] = {
        {pdc_fonthandle, 0, 0},      {pdc_fonthandle, 1, 1118},
        {pdc_fonthandle, 2, 1118},   {pdc_fonthandle, -1, 1118},
        {pdc_colorhandle, 2, 0},     {pdc_colorhandle, 3, 1118},
        {pdc_bookmarkhandle, 2, 0},  {pdc_bookmarkhandle, 3, 1118},
        {pdc_patternhandle, 0, 0},   {pdc_patternhandle, 1, 1118},
        {pdc_shadinghandle, 0, 1118}, {pdc_gstatehandle, 0, 1118},
        {pdc_actionhandle, 0, 1118}, {pdc_imagehandle, 0, 1118},
        {pdc_templatehandle, 0, 1118}, {pdc_stringhandle, 0, 1118},
        // types without a table of their own: only 0 passes
        {pdc_layerhandle, 0, 0},     {pdc_layerhandle, 1, 1118},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pdf_check_opt_handle(p, c.handle, c.type), c.result)
            << pdc_get_handletype(c.type) << " " << c.handle;

    // the message shows the handle as the client gave it
    p->pdc->hastobepos = pdc_true;
    // With hastobepos set, clients count handles from 1, so the internal font handle 4 is reported
    // as 5. String handles are not shifted and appear as 4.
    EXPECT_EQ(raised([&] { pdf_check_handle(p, 4, pdc_fonthandle); }), 1118);
    EXPECT_EQ(errmsg(),
              "Handle parameter or option of type 'font' has bad value 5");
    EXPECT_EQ(raised([&] { pdf_check_handle(p, 4, pdc_stringhandle); }),
              1118);
    EXPECT_EQ(errmsg(),
              "Handle parameter or option of type 'string' has bad value 4");
    EXPECT_EQ(raised([&] { pdf_check_handle(p, 0, pdc_fonthandle); }), 0);

    pdf_cleanup_fonts(p);
}

TEST_F(PUtil, ClientDataGuardsHandleOptions)
{
    p->fonts = (pdf_font *) pdc_calloc(p->pdc, 3 * sizeof(pdf_font), "t");
    p->fonts_number = 3;
    p->fonts[1].opt.auxiliary = pdc_true;
    p->colorspaces_number = 4;
    p->compatibility = 15;

    pdc_clientdata cd;
    // The fill pattern makes a field that pdf_set_clientdata forgets show up as a wrong number
    // instead of a chance zero.
    std::memset(&cd, 0x55, sizeof cd);
    pdf_set_clientdata(p, &cd);
    EXPECT_EQ(cd.compatibility, 15);
    // The limits are the highest valid handles, one below the count. An empty table gives -1, so
    // that even handle 0 is out of range.
    EXPECT_EQ(cd.maxfont, 2);
    EXPECT_EQ(cd.maxcolor, 3);
    EXPECT_EQ(cd.maxaction, -1);
    EXPECT_EQ(cd.maxstring, -1);
    EXPECT_EQ(cd.maxdocument, -1);
    EXPECT_EQ(cd.max3ddata, 0);
    EXPECT_EQ(cd.maxtextflow, 0);

    struct Case { const char *optlist; int err; } cases[] = {
        {"font 0", 0}, {"font 2", 0},
        {"font 1", 1434},       // in range, but the slot is auxiliary
        {"font 3", 1434},       // out of range
    };
    for (const Case &c : cases) {
        // parse fills client data of its own and passes it on, so these rows test the check inside
        // the parser. The error is 1434 here, not the 1118 of a direct handle check.
        int err = raised([&] { parse(c.optlist, test_options, pdc_true); });
        EXPECT_EQ(err, c.err) << c.optlist;
    }
    pdf_cleanup_fonts(p);
}

// ---- the least font services ------------------------------------------------------

TEST_F(PUtil, FontOptionsFollowWarningSwitchAndPolicy)
{
    // The debug switch 'F' decides about warnings only under the legacy policy. The last two rows
    // set it against the policy: return turns warnings off and exception turns them on.
    struct Case { char fswitch; pdf_errpol pol; pdc_bool warn; } cases[] = {
        {1, errpol_legacy, pdc_true},
        {0, errpol_legacy, pdc_false},
        {1, errpol_return, pdc_false},
        {0, errpol_exception, pdc_true},
    };
    for (const Case &c : cases) {
        pdf_font_options fo;
        p->debug[(int) 'F'] = c.fswitch;
        p->errorpolicy = c.pol;
        pdf_init_font_options(p, &fo);
        EXPECT_EQ(fo.fontwarning, c.warn);
        EXPECT_EQ(fo.fontname, nullptr);
        EXPECT_EQ(fo.fontstyle, fnt_Normal);
    }
    ASSERT_NE(p->currfo, nullptr);
    // The name is allocated because the current options own it; the cleanup has to release it
    // together with the structure.
    p->currfo->fontname = pdc_strdup(p->pdc, "Helvetica");
    pdf_cleanup_font_curroptions(p);
    EXPECT_EQ(p->currfo, nullptr);
}

TEST_F(PUtil, FontArrayLifecycleAndPageResources)
{
    pdf_init_fonts(p);
    EXPECT_EQ(p->fonts_number, 0);
    EXPECT_EQ(p->t3slot, -1);
    EXPECT_FALSE(pdf_isvalid_font(p, 0));
    // Without a current font there is nothing to read the option from, so the call raises an error
    // that names the parameter.
    EXPECT_EQ(raised([&] { pdf_get_font_char_option(p, fo_fontname); }),
              2240);
    EXPECT_EQ(errmsg(), "No font set for parameter 'fontname'");

    open_memory_output();
    p->procset_id = 1;
    pdf_write_page_fonts(p);
    // With no font marked, the page gets its ProcSet entry and no empty Font dictionary.
    EXPECT_EQ(output(), "/ProcSet 1 0 R\n");

    p->fonts = (pdf_font *) pdc_calloc(p->pdc, 3 * sizeof(pdf_font), "t");
    p->fonts_number = 3;
    for (int i = 0; i < 3; i++)
        p->fonts[i].obj_id = 10 + i;
    p->fonts[2].encapiname = pdc_strdup(p->pdc, "winansi");
    pdf_mark_page_font(p, 0);
    pdf_mark_page_font(p, 2);
    pdf_mark_page_font(p, 7);           // no such slot: ignored
    pdf_write_page_fonts(p);
    // The first ProcSet line is from the earlier call, since output() accumulates. Resource names
    // use the slot number, so slot 2 with object 12 becomes F2, and the unmarked slot 1 is
    // skipped.
    EXPECT_EQ(output(), "/ProcSet 1 0 R\n"
                        "/ProcSet 1 0 R\n/Font<</F0 10 0 R\n/F2 12 0 R\n>>\n");
    // Writing the resources also resets the marks, otherwise the next page would list fonts it
    // does not use.
    EXPECT_FALSE(p->fonts[0].used_on_current_page);   // marks cleared

    // Metrics are held in thousandths of the font size, so -250 becomes -0.25.
    EXPECT_DOUBLE_EQ(pdf_font_get_metric_value(-250), -0.25);
    // A set bit means that the value was made up and not taken from the font. Each property has
    // its own bit, so xheight stays unaffected.
    p->fonts[1].metricflags = font_capheight | font_bold;
    EXPECT_TRUE(pdf_font_get_is_faked(&p->fonts[1], font_capheight));
    EXPECT_FALSE(pdf_font_get_is_faked(&p->fonts[1], font_xheight));

    pdf_cleanup_fonts(p);
    EXPECT_EQ(p->fonts, nullptr);
    EXPECT_EQ(p->fonts_number, 0);
}

}  // namespace
