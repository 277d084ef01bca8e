/* Encoding vectors: built-in tables, the encoding stack, encoding files,
 * generated encodings and the reverse lookup. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core_fixture.h"
#include "pc_core.h"
#include "pc_encoding.h"
#include "pc_logging.h"
#include "pc_resource.h"
#include "temp_files.h"

namespace {

// Looks encodings up by name, number and Unicode value and compares the resulting vectors with
// known values. pdc_find_encoding, pdc_get_encoding or pdc_insert_encoding turns a name into a
// number, and vec turns the number into the vector stacked under it in pdc->encstack. The stack is
// the shared state: numbers below 9 are fixed and later ones depend on the order of lookups, so
// checks for 9 or 10 hold just for the sequence in their own test. add_file must come before load,
// because it registers the resource under which load finds the file.
class EncodingTest : public CoreFixture {
protected:

    /* an encoding file served from memory under the resource name */
    void add_file(const char *resname, const char *filename,
                  const std::string &text)
    {
        if (pdc_try(pdc, [&] {
                // The text is often a temporary that dies with the add_file call, while its bytes
                // are read later by the load, hence the copy option.
                pdc__create_pvf(pdc, filename, text.data(), text.size(),
                                "copy");
                pdc_add_resource(pdc, "Encoding", resname, filename);
            }))
            ADD_FAILURE() << resname << ": " << pdc_get_errmsg(pdc);
    }
    /* pdc_get_encoding with verbose, an exception reported as a failure */
    int load(const char *name)
    {
        // Both start with values that can be told from a good result: the call must change cp from
        // 7 to 0, and enc stays invalid if it raises.
        int cp = 7, enc = pdc_invalidenc;
        if (pdc_try(pdc, [&] {
                enc = (int) pdc_get_encoding(pdc, name, &cp, pdc_true);
            }))
            ADD_FAILURE() << name << ": " << pdc_get_errmsg(pdc);
        EXPECT_EQ(cp, 0);
        return enc;
    }
    pdc_encodingvector *vec(int enc)
    {
        return pdc_get_encoding_vector(pdc, (pdc_encoding) enc);
    }
};

TEST_F(EncodingTest, FixedEncodingCreatesTheStack)
{
    // Must run before any lookup, since the first pdc_find_encoding creates the stack.
    EXPECT_EQ(pdc->encstack, nullptr);
    EXPECT_EQ((int) pdc_find_encoding(pdc, "winansi"), pdc_winansi);
    ASSERT_NE(pdc->encstack, nullptr);
    EXPECT_EQ(pdc->encstack->capacity, 10);
    // The numbers 0 to 8 are taken from the start, so the next encoding gets 9 and one entry of
    // the ten is still free.
    EXPECT_EQ(pdc->encstack->number, 9);
    pdc_encodingvector *ev = pdc->encstack->info[0].ev;
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ((int) pdc_find_encoding(pdc, "winansi"), pdc_winansi);
    EXPECT_EQ(pdc->encstack->info[0].ev, ev);
    EXPECT_EQ(pdc->encstack->info[1].ev, nullptr);
    EXPECT_EQ(ev->flags, pdc_enc_builtin_copy | pdc_enc_names_filled
                             | pdc_enc_latin_only);
    EXPECT_STREQ(ev->apiname, "winansi");
    EXPECT_STREQ(ev->chars[0x80], "Euro");
    EXPECT_STREQ(ev->chars[0x41], "A");
    EXPECT_STREQ(ev->chars[0x81], ".notdef");   /* value 0 */
    // A built-in vector marks a code as given even when it has no character, unlike a vector read
    // from a file.
    EXPECT_EQ(ev->given[0x81], 1);

    /* keyword kinds without vector come back as they are */
    EXPECT_EQ((int) pdc_find_encoding(pdc, "unicode"), pdc_unicode);
    // These kinds have numbers from -4 to -1, below the stack's first index, so there is no entry
    // to look into.
    EXPECT_EQ((int) pdc_find_encoding(pdc, "glyphid"), pdc_glyphid);
    EXPECT_EQ((int) pdc_find_encoding(pdc, "builtin"), pdc_builtin);
    EXPECT_EQ((int) pdc_find_encoding(pdc, "cid"), pdc_cid);
    /* entries of fixed numbers are filled on access */
    EXPECT_NE(vec(pdc_macexpert), nullptr);
    EXPECT_EQ(pdc_get_encoding_info(pdc, (pdc_encoding) 9), nullptr);
    EXPECT_EQ(pdc_get_encoding_info(pdc, pdc_invalidenc), nullptr);
}

TEST_F(EncodingTest, NameSubstitutionAndAliases)
{
    int host = (int) pdc_find_encoding(pdc, "host");
    // This is the first number after the fixed ones. Here host and auto both mean iso8859-1, so
    // the three names share one entry.
    EXPECT_EQ(host, 9);
    EXPECT_EQ((int) pdc_find_encoding(pdc, "auto"), host);
    EXPECT_EQ((int) pdc_find_encoding(pdc, "iso8859-1"), host);
    EXPECT_STREQ(vec(host)->apiname, "iso8859-1");
    for (int c = 0x7E; c <= 0x9F; c++)
        EXPECT_EQ(vec(host)->codes[c], c);
    EXPECT_EQ(vec(host)->codes[0xE9], 0xE9);
    // An alias of a fixed encoding takes no new entry, which is why the next new one below gets
    // 10.
    EXPECT_EQ((int) pdc_find_encoding(pdc, "cp1252"), pdc_winansi);
    EXPECT_EQ(vec(pdc_winansi)->codes[0x80], 0x20AC);

    EXPECT_EQ((int) pdc_find_encoding(pdc, "ISO8859-2"), pdc_invalidenc);
    int l2 = (int) pdc_find_encoding(pdc, "iso8859-2");
    EXPECT_EQ(l2, 10);
    EXPECT_EQ((int) pdc_find_encoding(pdc, "iso8859-2"), l2);
    int euro = (int) pdc_find_encoding(pdc, "macroman_euro");
    EXPECT_EQ(vec(euro)->codes[0xDB], 0x20AC);
    EXPECT_STREQ(pdc_get_user_encoding(pdc, (pdc_encoding) euro), "macroman_euro");
    EXPECT_EQ((int) pdc_find_encoding(pdc, "nosuchencoding"), pdc_invalidenc);
    EXPECT_EQ((int) pdc_find_encoding(pdc, nullptr), pdc_invalidenc);
}

TEST_F(EncodingTest, BuiltinTablesSampleValues)
{
    // The value 0 means that the code has no character. Several rows pick codes on which related
    // tables disagree: the left bracket U+005B is at 0xAD in ebcdic but at 0xBA in ebcdic_37.
    struct { const char *name; int code; int uv; } cases[] = {
        {"winansi", 0x80, 0x20AC}, {"winansi", 0x81, 0}, {"winansi", 0x8D, 0},
        {"winansi", 0x9F, 0x0178}, {"winansi", 0x01, 0x01},
        {"macroman", 0x80, 0x00C4}, {"macroman", 0xDB, 0x00A4},
        {"macroman", 0xAD, 0}, {"macroman", 0xF0, 0}, {"macroman", 0x7F, 0},
        {"macroman", 0xBD, 0},
        {"macroman_apple", 0xDB, 0x20AC}, {"macroman_apple", 0xBD, 0x2126},
        {"macroman_apple", 0xF0, 0xF8FF}, {"macroman_apple", 0x7F, 0},
        {"ebcdic", 0x15, 0x000A}, {"ebcdic", 0x25, 0x0085},
        {"ebcdic", 0xC1, 0x0041}, {"ebcdic", 0xAD, 0x005B},
        {"ebcdic_37", 0xC1, 0x0041}, {"ebcdic_37", 0x5F, 0x00AC}, {"ebcdic_37", 0xBA, 0x005B},
        {"ebcdic_37", 0x40, 0x0020},
        {"ebcdic_winansi", 0x20, 0x20AC}, {"ebcdic_winansi", 0x9F, 0x00A4},
        {"ebcdic_winansi", 0xFF, 0x0178}, {"ebcdic_winansi", 0x21, 0},
        {"ebcdic_winansi", 0xC1, 0x0041},
        {"pdfdoc", 0x18, 0x02D8}, {"pdfdoc", 0x17, 0x17},
        {"pdfdoc", 0x80, 0x2022}, {"pdfdoc", 0xA0, 0x20AC},
        {"pdfdoc", 0x7F, 0}, {"pdfdoc", 0x9F, 0}, {"pdfdoc", 0xAD, 0},
        {"pdfdoc", 0x41, 0x41},
        {"stdenc", 0x27, 0x2019}, {"stdenc", 0x60, 0x2018},
        {"stdenc", 0xA4, 0x2044}, {"stdenc", 0xE1, 0x00C6},
        {"stdenc", 0x05, 0x05}, {"stdenc", 0x7F, 0x7F}, {"stdenc", 0x80, 0},
        {"macexpert", 0x20, 0x20}, {"macexpert", 0x10, 0x10},
        {"macexpert", 0x30, 0xF730}, {"macexpert", 0x61, 0xF761},
        {"macexpert", 0x7F, 0}, {"macexpert", 0x41, 0},
        {"iso8859-2", 0xD0, 0x00D0}, {"iso8859-2", 0xA1, 0x0104},
        {"iso8859-3", 0xA1, 0x0126},
        {"iso8859-4", 0xA1, 0x0104},
        {"iso8859-5", 0xB0, 0x0410},
        {"iso8859-6", 0x30, 0x0660}, {"iso8859-6", 0x39, 0x0669},
        {"iso8859-6", 0xC7, 0x0627},
        {"iso8859-7", 0xC1, 0x0391}, {"iso8859-7", 0xA4, 0},
        {"iso8859-7", 0xA5, 0}, {"iso8859-7", 0xAA, 0},
        {"iso8859-8", 0xE0, 0x05D0},
        {"iso8859-9", 0xD0, 0x011E},
        {"iso8859-10", 0xA1, 0x0104},
        {"iso8859-13", 0xFF, 0x2019},
        {"iso8859-14", 0xA1, 0x1E02},
        {"iso8859-15", 0xA4, 0x20AC}, {"iso8859-15", 0xB7, 0x2022},
        {"iso8859-16", 0xAA, 0x0218},
        {"cp1250", 0x8A, 0x0160}, {"cp1250", 0x81, 0},
        {"cp1251", 0xC0, 0x0410},
        {"cp1253", 0xAA, 0x00AA}, {"cp1253", 0xC1, 0x0391},
        {"cp1254", 0xD0, 0x011E},
        {"cp1255", 0xE0, 0x05D0},
        {"cp1256", 0xC7, 0x0627},
        {"cp1257", 0xC0, 0x0104},
        {"cp1258", 0xD2, 0x0309},
    };
    for (auto &c : cases) {
        int enc = (int) pdc_find_encoding(pdc, c.name);
        ASSERT_NE(enc, pdc_invalidenc) << c.name;
        pdc_encodingvector *ev = vec(enc);
        ASSERT_NE(ev, nullptr) << c.name;
        EXPECT_EQ(ev->codes[c.code], c.uv)
            << c.name << " code " << std::hex << c.code;
    }

    /* every table: its name, the identity of 00-1F outside EBCDIC and the
     * standard-Latin mark */
    ASSERT_EQ(pdc_enc_numbuiltin, 30);
    for (int i = 0; i < pdc_enc_numbuiltin; i++) {
        const pdc_core_encvector *t = &pdc_core_encodings[i];
        int enc = (int) pdc_find_encoding(pdc, t->apiname);
        ASSERT_NE(enc, pdc_invalidenc) << t->apiname;
        // The first nine tables must stand in the order of the fixed numbers, because the index is
        // compared with the number itself. Later tables get whatever entry is free.
        if (i < 9) {
            EXPECT_EQ((int) enc, i) << t->apiname;
        }
        EXPECT_STREQ(vec(enc)->apiname, t->apiname);
        bool ebcdic = !std::strncmp(t->apiname, "ebcdic", 6);
        int last = !std::strcmp(t->apiname, "pdfdoc") ? 0x17 : 0x1F;
        for (int c = 0; c <= last && !ebcdic; c++)
            ASSERT_EQ(t->codes[c], c) << t->apiname;
        bool std_latin = i < 9 || !std::strcmp(t->apiname, "iso8859-15");
        EXPECT_EQ(t->isstdlatin, std_latin ? 1 : 0) << t->apiname;
        EXPECT_EQ((vec(enc)->flags & pdc_enc_latin_only) != 0, std_latin);
    }
}

TEST_F(EncodingTest, StackGrowsAndReusesEntries)
{
    const char *names[] = {"iso8859-2", "iso8859-3", "iso8859-4",
                           "iso8859-5", "iso8859-6", "iso8859-7",
                           "iso8859-8", "iso8859-9", "iso8859-10",
                           "iso8859-13", "iso8859-14", "iso8859-15"};
    // Capacity doubles when an entry is needed and none is left. The first name takes entry 9 and
    // fills the ten, the second takes 10 and brings 20, and the twelfth takes 20 and brings 40.
    int caps[] = {10, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 40};
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ((int) pdc_find_encoding(pdc, names[i]), 9 + i);
        EXPECT_EQ(pdc->encstack->capacity, caps[i]) << names[i];
    }
    EXPECT_EQ(pdc_get_encodingstack_number(pdc), 21);
    // Removal empties the entry but leaves the count at 21, so the numbers of the encodings above
    // it stay valid. The freed entry is then used before the stack is extended.
    pdc_remove_encoding_vector(pdc, 10);
    EXPECT_EQ(vec((pdc_encoding) 10), nullptr);
    EXPECT_EQ(pdc_get_encodingstack_number(pdc), 21);
    pdc_remove_encoding_vector(pdc, 10);   /* free entry: ignored */
    pdc_remove_encoding_vector(pdc, 99);   /* outside: ignored */
    EXPECT_EQ((int) pdc_find_encoding(pdc, "cp1250"), 10);

    pdc->encstack->info[9].id = 7;
    pdc->encstack->info[9].stored = pdc_true;
    pdc_init_encoding_info_ids(pdc);
    EXPECT_EQ(pdc->encstack->info[9].id, -1);
    EXPECT_EQ(pdc->encstack->info[9].stored, pdc_false);
    EXPECT_NE(vec((pdc_encoding) 9), nullptr);
}

TEST_F(EncodingTest, ReverseLookup)
{
    pdc_encodingvector *win = vec(pdc_find_encoding(pdc, "winansi"));
    // U+00E9 stands at the code of the same number, so this lookup needs no sorted table.
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, win, 0x00E9), 0xE9);
    EXPECT_EQ(win->sortedslots, nullptr);           /* fast path */
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, win, 0x0000), 0);
    // The Euro is not at a code equal to its value, so this lookup builds sortedslots.
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, win, 0x20AC), 0x80);
    EXPECT_NE(win->sortedslots, nullptr);
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, win, 0x0178), 0x9F);
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, win, 0x0410), -1);
    // Code 0x80 exists but holds U+20AC, so matching the number alone is not enough.
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, win, 0x0080), -1);

    /* a value at two codes gives the lower one; value 0 of an encoding
     * whose code 0 is something else gives -1 */
    pdc_encodingvector *ev = pdc_new_encoding(pdc, "dup");
    // Three codes share U+263A, and the smallest, 0, must win whatever order they were set in.
    // With codes[0] taken, value 0 has no code, although the unset codes hold 0.
    ev->codes[0] = 0x263A;
    ev->codes[0x61] = 0x263A;
    ev->codes[0x41] = 0x263A;
    ev->codes[0x42] = 0x0100;
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, ev, 0x263A), 0);
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, ev, 0x0100), 0x42);
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, ev, 0x0000), -1);
    // The refresh drops the sorted table, which would describe the old codes, and clears the codes
    // as well: U+263A was found at 0 before and is found at 0x41 afterwards.
    pdc_refresh_encoding(pdc, ev, "dup2");
    EXPECT_EQ(ev->sortedslots, nullptr);
    EXPECT_STREQ(ev->apiname, "dup2");
    ev->codes[0x41] = 0x263A;
    ev->codes[0x61] = 0x263A;
    EXPECT_EQ(pdc_get_encoding_bytecode(pdc, ev, 0x263A), 0x41);
    pdc_cleanup_encoding(pdc, ev);

    pdc_encodingvector *mac = vec(pdc_find_encoding(pdc, "macroman"));
    // The target comes first and the source second. winansi 0xE9 is U+00E9, which macroman has at
    // 0x8E; winansi 0x80 is the Euro, which macroman lacks, and the result is 0.
    EXPECT_EQ(pdc_transform_bytecode(pdc, mac, win, 0xE9), 0x8E);
    EXPECT_EQ(pdc_transform_bytecode(pdc, mac, win, 0x80), 0);

    pdc_encodingvector *l1 = vec(pdc_find_encoding(pdc, "iso8859-1"));
    // iso8859-1 has U+0080 at 0x80 and winansi has no code for it, yet the answer is yes, so such
    // control codes do not count. The other direction fails on characters like the Euro.
    EXPECT_TRUE(pdc_is_encoding_subset(pdc, l1, win));
    EXPECT_FALSE(pdc_is_encoding_subset(pdc, win, l1));
}

TEST_F(EncodingTest, GeneratedEncodings)
{
    int cp = 5;
    int enc = load("U+0400");
    ASSERT_GE(enc, 9);
    pdc_encodingvector *ev = vec(enc);
    EXPECT_EQ(ev->flags, pdc_enc_derived | pdc_enc_names_filled);
    for (int c = 0; c < 256; c++)
        ASSERT_EQ(ev->codes[c], 0x0400 + c);
    EXPECT_STREQ(ev->chars[0x10], "afii10017");
    EXPECT_FALSE(pdc_get_encoding_isstdflag(pdc, (pdc_encoding) enc));
    EXPECT_EQ((int) pdc_get_encoding(pdc, "U+0400", &cp, pdc_true), enc);

    // Two start values share the codes, 128 each: 0x00 to 0x7F come from the first and 0x80 to
    // 0xFF from the second, so 0xFF is 0x0400 + 0x7F = 0x047F.
    int two = (int) pdc_insert_encoding(pdc, "U+0000 U+0400", &cp,
                                           pdc_false);
    ASSERT_GE(two, 9);
    ev = vec(two);
    EXPECT_EQ(ev->codes[0x41], 0x0041);
    EXPECT_EQ(ev->codes[0x7F], 0x007F);
    EXPECT_EQ(ev->codes[0x80], 0x0400);
    EXPECT_EQ(ev->codes[0xFF], 0x047F);

    /* values without a name get registered "uniXXXX" names */
    int pua = (int) pdc_insert_encoding(pdc, "U+E000", &cp, pdc_false);
    ASSERT_GE(pua, 9);
    EXPECT_STREQ(vec(pua)->chars[5], "uniE005");
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "uniE005"), 0xE005);

    // One range needs 256 values and a half needs 128, and neither may pass U+FFFF: 0xFF01 + 0xFF
    // and 0xFF81 + 0x7F both come to 0x10000. The others have digits that are not hexadecimal, or
    // a third range.
    const char *bad[] = {"U+FF01", "U+0000 U+FF81", "U+0000 U+zz",
                         "U+xyz", "U+0 U+1 U+2"};
    for (const char *name : bad) {
        EXPECT_EQ((int) pdc_insert_encoding(pdc, name, &cp, pdc_false),
                  pdc_invalidenc) << name;
        // With verbose off nothing is raised, but the reason is still recorded in the context.
        EXPECT_EQ(pdc_get_errnum(pdc), 1552) << name;
    }
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_get_encoding(pdc, "U+FF01", &cp, pdc_true);
    }));
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Couldn't find encoding 'U+FF01'");
}

TEST_F(EncodingTest, ScratchEncoding)
{
    int cp;
    int enc = (int) pdc_get_encoding(pdc, PDC_ENC_TEMPNAME, &cp,
                                        pdc_true);
    ASSERT_GE(enc, 9);
    EXPECT_EQ(vec(enc)->flags, pdc_enc_scratch);
    EXPECT_EQ(vec(enc)->codes[0x41], 0);
}

TEST_F(EncodingTest, UnicodeEncodingFile)
{
    // The first entry settles how the file is read. It starts with 0x, so the first word of the
    // later lines is a hexadecimal value, and even A means U+000A. The codes show the accepted
    // spellings: 65, 0x80, <43> and x44.
    add_file("uni", "uni.enc",
             "% a Unicode file\n0x0041 65\n0x20AC 0x80\nA 66\n0x0100 <43>\n"
             "0x0101 x44\n0x0102 45\n0x0042 65\n");
    int enc = load("uni");
    ASSERT_GE(enc, 9);
    pdc_encodingvector *ev = vec(enc);
    EXPECT_EQ(ev->flags, pdc_enc_from_file | pdc_enc_names_filled);
    EXPECT_EQ(ev->codes[65], 0x0042);      /* a later line replaces */
    EXPECT_STREQ(ev->chars[65], "B");
    EXPECT_EQ(ev->codes[0x80], 0x20AC);
    EXPECT_STREQ(ev->chars[0x80], "Euro");
    EXPECT_EQ(ev->codes[66], 0x000A);      /* "A" read as hexadecimal */
    EXPECT_EQ(ev->codes[0x43], 0x0100);
    EXPECT_EQ(ev->codes[0x44], 0x0101);
    EXPECT_EQ(ev->codes[45], 0x0102);      /* decimal first */
    EXPECT_EQ(ev->codes[0x50], 0);
    EXPECT_EQ(ev->chars[0x50], nullptr);
    EXPECT_EQ(ev->given[66], 1);
    EXPECT_EQ(ev->given[0x50], 0);
    EXPECT_STREQ(pdc_get_user_encoding(pdc, (pdc_encoding) enc), "uni");
}

TEST_F(EncodingTest, GlyphNameEncodingFile)
{
    // The first entry starts with a name, so this file is read as glyph names. A third word, as
    // for bar.alt, is a hexadecimal value used in place of the name's own.
    add_file("names", "names.enc",
             "A 65\nfoo.alt 66\nEuro 0x80 % comment\nbar.alt 67 20AC\n"
             "space 32\nDelta 68\n");
    int enc = load("names");
    ASSERT_GE(enc, 9);
    pdc_encodingvector *ev = vec(enc);
    EXPECT_EQ(ev->flags, pdc_enc_from_file | pdc_enc_names_filled
                             | pdc_enc_names_owned);
    EXPECT_EQ(ev->codes[65], 0x41);
    EXPECT_EQ(ev->codes[66], 0xF200);      /* registered private value */
    EXPECT_STREQ(ev->chars[66], "foo.alt");
    EXPECT_EQ(ev->codes[0x80], 0x20AC);
    EXPECT_EQ(ev->codes[67], 0x20AC);      /* value from the third word */
    EXPECT_STREQ(ev->chars[67], "bar.alt");
    // The name is registered under the next private value after foo.alt's 0xF200, although the
    // vector itself keeps the U+20AC from the file.
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "bar.alt"), 0xF201);
    EXPECT_EQ(ev->codes[68], 0x2206);
    EXPECT_TRUE(pdc_get_encoding_isstdflag(pdc, (pdc_encoding) enc) == pdc_false);

    add_file("latin", "latin.enc", "A 65\nB 66\nEuro 128\n");
    int lat = load("latin");
    EXPECT_TRUE(pdc_get_encoding_isstdflag(pdc, (pdc_encoding) lat));
    EXPECT_NE(vec(lat)->flags & pdc_enc_latin_only, 0UL);
}

TEST_F(EncodingTest, EncodingFileErrors)
{
    int cp;
    add_file("bad", "bad.enc", "0x0041 65\nspace 32\n");
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_get_encoding(pdc, "bad", &cp, pdc_true);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1551);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Syntax error in encoding file 'bad.enc' (line 'space 32')");
    /* without verbose: as if there were no file */
    EXPECT_EQ((int) pdc_get_encoding(pdc, "bad", &cp, pdc_false), pdc_invalidenc);
    EXPECT_EQ(pdc_get_errnum(pdc), 1552);

    // In turn: no code, a code above 255, a code that is no number, a bad hexadecimal value and a
    // value of more than 16 bits.
    const char *broken[] = {"A\n", "A 256\n", "A zz\n", "0x0041 65\n0xZZ 3\n",
                            "A 65 0x12345\n"};
    int i = 0;
    for (const char *text : broken) {
        std::string res = "broken" + std::to_string(i);
        std::string file = res + ".enc";
        add_file(res.c_str(), file.c_str(), text);
        EXPECT_EQ((int) pdc_get_encoding(pdc, res.c_str(), &cp, pdc_false),
                  pdc_invalidenc) << text;
        i++;
    }

    /* a long line is cut to 256 characters in the message */
    add_file("long", "long.enc", "0x0041 65\n" + std::string(300, 'y') + "\n");
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_get_encoding(pdc, "long", &cp, pdc_true);
    }));
    std::string msg = pdc_get_errmsg(pdc);
    EXPECT_NE(msg.find("(line '" + std::string(256, 'y') + "')"),
              std::string::npos) << msg;

    /* a missing file raises the file search's error with verbose */
    EXPECT_FALSE(pdc_try(pdc, [&] {
        pdc_add_resource(pdc, "Encoding", "gone", "no-such-file.enc");
    }));
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_get_encoding(pdc, "gone", &cp, pdc_true);
    }));
    EXPECT_NE(pdc_get_errnum(pdc), 1552);
    EXPECT_EQ((int) pdc_get_encoding(pdc, "gone", &cp, pdc_false), pdc_invalidenc);

    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_get_encoding(pdc, "nosuchenc", &cp, pdc_true);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1552);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Couldn't find encoding 'nosuchenc'");
}

TEST_F(EncodingTest, NamesOfNumbers)
{
    // Where there is no name the result is an empty string, not null: -5 is the invalid number and
    // 9 the first that is not fixed.
    struct { int enc; const char *fixed; const char *pdf; } cases[] = {
        {-5, "", ""}, {-4, "glyphid", ""}, {-3, "unicode", ""},
        {-2, "builtin", ""}, {-1, "cid", ""}, {0, "winansi", "WinAnsiEncoding"},
        {1, "macroman", "MacRomanEncoding"}, {2, "macroman_apple", ""},
        {3, "ebcdic", ""}, {4, "ebcdic_37", ""}, {5, "ebcdic_winansi", ""},
        {6, "pdfdoc", "PDFDocEncoding"}, {7, "stdenc", "StandardEncoding"},
        {8, "macexpert", "MacExpertEncoding"}, {9, "", ""},
    };
    for (auto &c : cases) {
        EXPECT_STREQ(pdc_get_fixed_encoding_name((pdc_encoding) c.enc),
                     c.fixed);
        EXPECT_STREQ(pdc_get_pdf_encoding_name(c.enc), c.pdf);
        if (*c.pdf) {
            EXPECT_EQ(pdc_get_pdf_encoding_code(c.pdf), c.enc);
        }
    }
    EXPECT_EQ(pdc_get_pdf_encoding_code("winansiencoding"), -5);
    EXPECT_STREQ(pdc_get_user_encoding(pdc, pdc_cid), "cid");
    EXPECT_STREQ(pdc_get_user_encoding(pdc, pdc_invalidenc), "");
    EXPECT_STREQ(pdc_get_user_encoding(pdc, (pdc_encoding) 30), "");
}

TEST_F(EncodingTest, GlyphNamesOfStackedVectors)
{
    pdc_encodingvector *ev = pdc_new_encoding(pdc, "plain");
    ev->codes[0x41] = 0x0041;
    ev->codes[0x42] = 0xE777;
    // The stack takes the vector itself, so ev stays usable as a view of the entry and the test
    // does not free it.
    int enc = (int) pdc_insert_encoding_vector(pdc, ev);
    ASSERT_GE(enc, 9);
    EXPECT_EQ((int) pdc_find_encoding(pdc, "plain"), enc);
    pdc_set_encoding_glyphnames(pdc, (pdc_encoding) enc);
    EXPECT_STREQ(ev->chars[0x41], "A");
    // A value without a listed name leaves a null here, while the values from U+E000 in the
    // generated encoding got registered uni names.
    EXPECT_EQ(ev->chars[0x42], nullptr);
    EXPECT_NE(ev->flags & pdc_enc_names_filled, 0UL);

    pdc_encodingvector *cp = pdc_copy_encoding(pdc, ev, "copy");
    EXPECT_EQ(cp->codes[0x41], 0x41);
    EXPECT_EQ(cp->chars[0x41], ev->chars[0x41]);
    EXPECT_EQ(cp->given[0x99], 1);
    EXPECT_EQ(cp->flags, pdc_enc_names_filled);
    pdc_cleanup_encoding(pdc, cp);
}

TEST_F(EncodingTest, LoadedVectorsAreLogged)
{
    std::string path = temp_name("encoding", "log");
    std::remove(path.c_str());
    std::string opts = "filename={" + path + "} classes={encoding=2}";
    if (pdc_try(pdc, [&] { pdc_set_logg_options(pdc, opts.c_str()); })) {
        FAIL() << pdc_get_errmsg(pdc);
    }
    ASSERT_GE(load("U+0400"), 9);
    ASSERT_GE(load(PDC_ENC_TEMPNAME), 9);
    // Ends the log so that its content is complete on disk before it is read. The pointer is
    // cleared so that the fixture does not meet a freed context afterwards.
    pdc_delete_core(pdc);
    pdc = nullptr;

    FILE *fp = std::fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    std::string log;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0)
        log.append(buf, n);
    std::fclose(fp);
    std::remove(path.c_str());
    // The code column is right-aligned to four places: three blanks before 0, two before 16 and
    // one before 255. U+0400 shows a uni name while U+0410 shows a listed one.
    EXPECT_NE(log.find("\n\t\tEncoding name: \"U+0400\"\n"
                       "\t\tCode  Unicode  Name\n"
                       "\t\t   0   U+0400  \"uni0400\"\n"),
              std::string::npos) << log;
    EXPECT_NE(log.find("\t\t  16   U+0410  \"afii10017\"\n"),
              std::string::npos);
    EXPECT_NE(log.find("\t\t 255   U+04FF  \""), std::string::npos);
    // The scratch encoding was loaded too, but it must leave no trace in the log.
    EXPECT_EQ(log.find(PDC_ENC_TEMPNAME), std::string::npos);
}

} // namespace
