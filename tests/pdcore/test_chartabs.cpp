/* Glyph names: the compiled-in lists, the private glyph-name table, the
 * resolution chains, the substitutes and Unicode values given as text. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pc_chartabs.h"
#include "core_fixture.h"
#include "pc_core.h"
#include "pc_encoding.h"
#include "pc_util.h"

namespace {

// The base fixture supplies pdc, the core whose private glyph-name table these tests fill.
class GlyphTest : public CoreFixture {
protected:
    // A core that has registered nothing may have no table yet; that counts as size 0, so a test
    // can ask at any time.
    int privsize() const
    {
        return pdc->pglyphtab ? pdc->pglyphtab->glyph_tab_size : 0;
    }
};

// Equal neighbours are allowed, since one name may have several rows with different values. A
// failed ASSERT leaves only this helper, not the calling test.
void expect_sorted_by_name(const pdc_glyph_tab *tab, int n, const char *what)
{
    for (int i = 1; i < n; i++)
        ASSERT_LE(std::strcmp(tab[i - 1].name, tab[i].name), 0)
            << what << " row " << i;
}

// Strictly ascending, unlike the check by name: a value that occurred twice would give a lookup by
// code two possible names.
void expect_sorted_by_code(const pdc_glyph_tab *tab, int n, const char *what)
{
    for (int i = 1; i < n; i++)
        ASSERT_LT(tab[i - 1].code, tab[i].code) << what << " row " << i;
}

TEST(GlyphLists, SizesAndOrder)
{
    /* rows the generator is expected to produce (see tools/gen_glyphtab.py) */
    EXPECT_EQ(tab_diffagl2uni_size, 3330);
    // Together with the 3330 required just before, this fixes tab_agl2uni_size at 1039.
    EXPECT_EQ(tab_agl2uni_size + tab_diffagl2uni_size, 1051 + 3318);
    EXPECT_EQ(tab_zadb2uni_size, 202);
    EXPECT_EQ(tab_uni2zadb_size, 216);
    EXPECT_EQ(tab_double_mappping_size, 12);
    EXPECT_EQ(pc_standard_latin_charset_size, 373);

    expect_sorted_by_name(tab_agl2uni, tab_agl2uni_size, "agl2uni");
    expect_sorted_by_name(tab_diffagl2uni, tab_diffagl2uni_size, "diffagl");
    expect_sorted_by_name(tab_zadb2uni, tab_zadb2uni_size, "zadb2uni");
    expect_sorted_by_name(tab_double_mappping, tab_double_mappping_size,
                          "double");
    expect_sorted_by_code(tab_uni2agl, tab_uni2agl_size, "uni2agl");
    expect_sorted_by_code(tab_uni2diffagl, tab_uni2diffagl_size, "uni2diff");
    expect_sorted_by_code(tab_uni2zadb, tab_uni2zadb_size, "uni2zadb");
    for (int i = 1; i < pc_standard_latin_charset_size; i++)
        ASSERT_LT(std::strcmp(pc_standard_latin_charset[i - 1],
                              pc_standard_latin_charset[i]), 0);

    /* the first list's names are not repeated among the additions */
    for (int i = 0; i < tab_agl2uni_size; i++)
        ASSERT_EQ(pdc_get_newadobe_glyphname(tab_agl2uni[i].name), nullptr)
            << tab_agl2uni[i].name;
    /* every name of the first list's inverse leads back to its value,
     * directly or as the second value of a double mapping */
    for (int i = 0; i < tab_uni2agl_size; i++) {
        // The name's main value may differ from v. For example, if the inverse lists U+0394 under
        // "Delta", the first lookup gives 0x2206 and only the second one gives 0x0394.
        const char *n = tab_uni2agl[i].name;
        int v = tab_uni2agl[i].code;
        ASSERT_TRUE(pdc_adobe2unicode(n) == v
                    || pdc_glyphname2altunicode(n) == v)
            << n;
    }
}

TEST(GlyphLists, SampleRows)
{
    // ".notdef" has the real value 0, so an unknown, empty or null name must answer -1 to stay
    // distinguishable.
    struct { const char *name; int uv; } agl[] = {
        {"A", 0x0041}, {"Aacute", 0x00C1}, {"afii10017", 0x0410},
        {"Euro", 0x20AC}, {"Asmall", 0xF761}, {"apple", 0xF8FF},
        {"Delta", 0x2206}, {"Omega", 0x2126}, {"Tcommaaccent", 0x021A},
        {"space", 0x0020}, {"hyphen", 0x002D}, {".notdef", 0},
        {"zzz-not-a-glyph", -1}, {"", -1}, {nullptr, -1},
    };
    // The message replaces a null name by "", because a null char pointer must not be streamed as
    // text.
    for (auto &c : agl)
        EXPECT_EQ(pdc_adobe2unicode(c.name), c.uv) << (c.name ? c.name : "");

    EXPECT_STREQ(pdc_unicode2adobe(0x0041), "A");
    EXPECT_STREQ(pdc_unicode2adobe(0x0410), "afii10017");
    // Two kinds of missing name are kept apart: control codes such as 0x07 and 0x85 answer
    // ".notdef", while a value the list doesn't know, such as 0xE000, answers null.
    EXPECT_STREQ(pdc_unicode2adobe(0x0007), ".notdef");
    EXPECT_STREQ(pdc_unicode2adobe(0x0085), ".notdef");
    EXPECT_EQ(pdc_unicode2adobe(0xE000), nullptr);

    // Names that stand for two characters. pdc_adobe2unicode gives the first value, this lookup
    // the second, and -1 means that the name has just one.
    struct { const char *name; int second; } dbl[] = {
        {"Delta", 0x0394}, {"Omega", 0x03A9}, {"Scedilla", 0xF6C1},
        {"Tcommaaccent", 0x0162}, {"fraction", 0x2215}, {"hyphen", 0x00AD},
        {"macron", 0x02C9}, {"mu", 0x03BC}, {"periodcentered", 0x2219},
        {"scedilla", 0xF6C2}, {"space", 0x00A0}, {"tcommaaccent", 0x0163},
        {"A", -1},
    };
    for (auto &c : dbl)
        EXPECT_EQ(pdc_glyphname2altunicode(c.name), c.second) << c.name;

    EXPECT_EQ(pdc_zadb2unicode("a1"), 0x2701);
    EXPECT_EQ(pdc_zadb2unicode("space"), 0x0020);
    EXPECT_EQ(pdc_zadb2unicode("a206"), 0x2770);
    EXPECT_STREQ(pdc_unicode2zadb(0x2701), "a1");
    /* the ornaments U+2768..U+2775 also have private-use values */
    EXPECT_STREQ(pdc_unicode2zadb(0x2768), "a89");
    // Two values share one name here, so going from value to name and back need not return the
    // starting value: 0xF8D7 and 0x2768 both give "a89".
    EXPECT_STREQ(pdc_unicode2zadb(0xF8D7), "a89");
    EXPECT_STREQ(pdc_unicode2zadb(0xF8E4), "a96");

    // The list functions return how many values they wrote, and a name may stand for a sequence.
    // The 0 for "A" shows that this lookup covers only the additions and not the first list.
    pdc_ushort list[8];
    EXPECT_EQ(pdc_newadobe2unicodelist("dalethatafpatah", list), 2);
    EXPECT_EQ(list[0], 0x05D3);
    EXPECT_EQ(list[1], 0x05B2);
    EXPECT_EQ(pdc_newadobe2unicodelist("Acyrillic", list), 1);
    EXPECT_EQ(list[0], 0x0410);
    EXPECT_EQ(pdc_newadobe2unicodelist("A", list), 0);
    EXPECT_STREQ(pdc_unicode2newadobe(0x3042), "ahiragana");
    EXPECT_STREQ(pdc_get_newadobe_glyphname("Acyrillic"), "Acyrillic");

    EXPECT_TRUE(pdc_is_std_charname("A"));
    EXPECT_TRUE(pdc_is_std_charname("zeta"));
    EXPECT_TRUE(pdc_is_std_charname("Ifraktur"));
    EXPECT_FALSE(pdc_is_std_charname("afii10017"));
    EXPECT_FALSE(pdc_is_std_charname(nullptr));
    EXPECT_STREQ(pdc_get_notdef_glyphname(), ".notdef");
}

TEST(GlyphLists, CodeListsTakeEveryRowOfAKey)
{
    // Sorted by name, with the three "b" rows in the middle, so that a search can land on any of
    // them.
    static const pdc_glyph_tab tab[] = {
        {1, "a"}, {2, "b"}, {3, "b"}, {4, "b"}, {5, "c"},
    };
    pdc_ushort list[8];
    // The whole run must come back in table order, 2, 3, 4, whichever row the search hits first.
    EXPECT_EQ(pdc_glyphname2codelist("b", tab, 5, list), 3);
    EXPECT_EQ(list[0], 2);
    EXPECT_EQ(list[2], 4);
    EXPECT_EQ(pdc_glyphname2codelist("c", tab, 5, list), 1);
    EXPECT_EQ(pdc_glyphname2codelist("d", tab, 5, list), 0);
    EXPECT_EQ(pdc_glyphname2code("a", tab, 5), 1);
    // With a size of 0 no row may be read, and the answer is "not found".
    EXPECT_EQ(pdc_glyphname2code("a", tab, 0), -1);

    static const pdc_code_map map[] = {{1, 10}, {2, 20}, {2, 21}, {2, 22},
                                       {3, 30}};
    // This test has no fixture, so it makes its own core and must delete it at the end.
    pdc_core *pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr,
                                 "Folvex", "7.0.5");
    EXPECT_EQ(pdc_code2codelist(pdc, 2, map, 5, list, 8), 3);
    EXPECT_EQ(list[0], 20);
    EXPECT_EQ(list[2], 22);
    EXPECT_EQ(pdc_code2codelist(pdc, 9, map, 5, list, 8), 0);
    // Three values match but the list has room for two. The call raises an error instead of
    // writing past the end or cutting the result short; pdc_try returns true when that happens.
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_code2codelist(pdc, 2, map, 5, list, 2);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1510);
    pdc_delete_core(pdc);
}

TEST_F(GlyphTest, NameToUnicodeChain)
{
    pdc_ushort list[8];
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "A"), 0x41);
    // ".notdef" and a null name are not failures: each gives a list of one element, 0.
    EXPECT_EQ(pdc_glyphname2unicodelist(pdc, ".notdef", list), 1);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(pdc_glyphname2unicodelist(pdc, nullptr, list), 1);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "a1"), 0x2701);
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "Acyrillic"), 0x0410);
    EXPECT_EQ(pdc_glyphname2unicodelist(pdc, "dalethatafpatah", list), 2);
    // A name that stands for two characters has no single value, so this lookup answers 0. That
    // differs from -1, which means the name is unknown.
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "dalethatafpatah"), 0);
    // "Delta" has two alternative values, not a sequence, so the first one is returned.
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "Delta"), 0x2206);
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "no.such.glyph"), -1);
    EXPECT_EQ(pdc_glyphname2utf32(pdc, "A"), 0x41);
    EXPECT_EQ(pdc_glyphname2utf32(pdc, "no.such.glyph"), -1);
    /* lookups register nothing */
    EXPECT_EQ(privsize(), 0);
}

TEST_F(GlyphTest, UnicodeToNameChain)
{
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0x0041), "A");
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0x0007), ".notdef");
    // Nothing has been registered for this value yet; once pdc_insert_unicode has run, the same
    // lookup gives "uniE000".
    EXPECT_EQ(pdc_unicode2glyphname(pdc, 0xE000), nullptr);
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0x05D0), "afii57664");
    // The name lists are tried in turn: "A" is in the first list, "ahiragana" comes from the
    // additions, and "a1" from the zadb list.
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0x3042), "ahiragana");
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0x2701), "a1");
    // U+0394 is the second value of "Delta", so the test asks only that some name is found, not
    // which list supplies it.
    const char *n = pdc_unicode2glyphname(pdc, 0x0394);
    ASSERT_NE(n, nullptr);
}

TEST_F(GlyphTest, PrivateNamesGetPrivateUseValues)
{
    // Names without a known value are numbered upwards from 0xF200 in order of registration.
    // Registering "foo.alt" again returns its old value and adds no row, which is why the size
    // stays at 2.
    EXPECT_EQ(pdc_insert_glyphname(pdc, "foo.alt"), 0xF200);
    EXPECT_EQ(pdc_insert_glyphname(pdc, "bar.alt"), 0xF201);
    EXPECT_EQ(pdc_insert_glyphname(pdc, "foo.alt"), 0xF200);
    EXPECT_EQ(privsize(), 2);
    EXPECT_EQ(pdc_privglyphname2unicode(pdc, "bar.alt"), 0xF201);
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "foo.alt"), 0xF200);
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0xF201), "bar.alt");
    EXPECT_STREQ(pdc_glyphname2privglyphname(pdc, "foo.alt"), "foo.alt");
    // A name the built-in lists know is not a private one, even though it has a value.
    EXPECT_EQ(pdc_glyphname2privglyphname(pdc, "A"), nullptr);

    /* "uniXXXX" names take their own value, unless forced private */
    EXPECT_EQ(pdc_insert_glyphname(pdc, "uni20AC"), 0x20AC);
    EXPECT_EQ(pdc_privglyphname2unicode(pdc, "uni20AC"), 0x20AC);
    // Without the force flag this would give 0x20AD. The result is 0xF202, directly after
    // "bar.alt", because "uni20AC" took its own value and used up none of the private ones.
    EXPECT_EQ(pdc_register_glyphname(pdc, "uni20AD", 0, pdc_true), 0xF202);
    /* a value beyond 16 bits is not cut down to a wrong character */
    EXPECT_EQ(pdc_insert_glyphname(pdc, "uni1F600"), 0xF203);
    // The suffix makes this an ordinary private name; reading only the leading digits would
    // wrongly merge it with "uni20AC".
    EXPECT_EQ(pdc_insert_glyphname(pdc, "uni20AC.alt"), 0xF204);
    /* a name with a value of its own */
    EXPECT_EQ(pdc_register_glyphname(pdc, "my.glyph", 0x1234, pdc_false),
              0x1234);
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0x1234), "my.glyph");
    /* without a name: "uniXXXX" with the value */
    EXPECT_EQ(pdc_register_glyphname(pdc, nullptr, 0xE123, pdc_false),
              0xE123);
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0xE123), "uniE123");
}

TEST_F(GlyphTest, InsertUnicodeRegistersUniNames)
{
    EXPECT_STREQ(pdc_insert_unicode(pdc, 0xE000), "uniE000");
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0xE000), "uniE000");
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "uniE000"), 0xE000);
    // Taken before the next call, which must leave it unchanged: U+F8FF already has the built-in
    // name "apple", so no private row is needed.
    int n = privsize();
    EXPECT_STREQ(pdc_insert_unicode(pdc, 0xF8FF), "apple");
    EXPECT_EQ(privsize(), n);

    /* both arrays stay sorted whatever the order of registration */
    EXPECT_STREQ(pdc_insert_unicode(pdc, 0xE500), "uniE500");
    EXPECT_STREQ(pdc_insert_unicode(pdc, 0xE400), "uniE400");
    EXPECT_STREQ(pdc_insert_unicode(pdc, 0xE450), "uniE450");
    pdc_insert_glyphname(pdc, "aaa.first");
    pdc_insert_glyphname(pdc, "zzz.last");
    // The same rows are held twice, by value and by name, under one shared size. The names at both
    // ends of the alphabet and the values inserted out of order would expose an insertion that
    // keeps just one array sorted.
    const pdc_priv_glyphtab *gt = pdc->pglyphtab;
    expect_sorted_by_code(gt->unicode2name, gt->glyph_tab_size, "u2n");
    expect_sorted_by_name(gt->name2unicode, gt->glyph_tab_size, "n2u");
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0xE400), "uniE400");
    EXPECT_STREQ(pdc_unicode2glyphname(pdc, 0xE500), "uniE500");
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "uniE450"), 0xE450);
}

TEST_F(GlyphTest, ManyRegistrationsGrowTheTable)
{
    char name[32];
    // 7919 is prime and does not divide into 600, so the product modulo 600 takes each value
    // 0..599 once, out of order: 0, 119, 238 and so on. New names therefore land in the middle of
    // the sorted array while it grows.
    for (int i = 0; i < 600; i++) {
        std::snprintf(name, sizeof name, "g%03d.x", (i * 7919) % 600);
        pdc_insert_glyphname(pdc, name);
    }
    EXPECT_EQ(privsize(), 600);
    EXPECT_EQ(pdc->pglyphtab->glyph_tab_capacity, 768);
    for (int i = 0; i < 600; i += 37) {
        std::snprintf(name, sizeof name, "g%03d.x", i);
        // The value follows the order of registration, not the number in the name: "g119.x" comes
        // second and gets 0xF201. So the test checks the range and the way back to the name
        // instead of a fixed value.
        int uv = pdc_glyphname2unicode(pdc, name);
        ASSERT_GE(uv, 0xF200);
        EXPECT_STREQ(pdc_unicode2glyphname(pdc, (pdc_ushort) uv), name);
    }
}

TEST_F(GlyphTest, PrivateUseValuesStopAtF8FF)
{
    char name[32];
    // 0x6FF + 1 = 1792 values, both ends included.
    int n = 0xF8FF - 0xF200 + 1;
    for (int i = 0; i < n; i++) {
        std::snprintf(name, sizeof name, "p%d.alt", i);
        ASSERT_EQ(pdc_insert_glyphname(pdc, name), 0xF200 + i);
    }
    /* no value leaves the private-use area */
    EXPECT_EQ(pdc_insert_glyphname(pdc, "one.too.many"), 0);
    // The 0 returned for the name that no longer fits is not stored: the name remains unknown and
    // the table keeps its size.
    EXPECT_EQ(pdc_glyphname2unicode(pdc, "one.too.many"), -1);
    EXPECT_EQ(privsize(), n);
    /* names with a value of their own still register */
    EXPECT_EQ(pdc_insert_glyphname(pdc, "uni0500"), 0x0500);
}

TEST(GlyphSubstitutes, MissingCharacters)
{
    // Each substitute has its own mask bit and is used only if that bit is set. With the bit clear
    // the value comes back unchanged and the name is left alone; U+2215 needs 0x20, so 0x40 does
    // nothing for it. A character with no substitute gives 0 and ".notdef".
    struct {
        pdc_ushort uv;
        pdc_ulong mask;
        pdc_ushort result;
        const char *name;   /* expected *glyphname, NULL: unchanged */
    } cases[] = {
        {0x00A0, 0x01, 0x0020, "space"},
        {0x00AD, 0x02, 0x002D, "hyphen"},
        {0x02C9, 0x04, 0x00AF, "macron"},
        {0x0394, 0x08, 0x2206, "Delta"},
        {0x03A9, 0x10, 0x2126, "Omega"},
        {0x2215, 0x20, 0x2044, "fraction"},
        {0x2219, 0x40, 0x00B7, "periodcentered"},
        {0x03BC, 0x80, 0x00B5, "mu"},
        {0x00A0, 0x00, 0x00A0, nullptr},
        {0x2215, 0x40, 0x2215, nullptr},
        {0x0041, 0xFF, 0x0000, ".notdef"},
    };
    for (auto &c : cases) {
        // It starts as null so that a name the call did not write can be recognised afterwards.
        char *name = nullptr;
        EXPECT_EQ(pdc_get_alter_glyphname(c.uv, c.mask, &name), c.result)
            << std::hex << c.uv;
        if (c.name) {
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(name, nullptr);
        }
    }
    // With an empty mask a character without a substitute still returns 0, but the name is not
    // overwritten. If no name pointer is passed, the same call returns the character itself, so
    // the result depends on that argument too.
    char keep[] = "keep";
    char *name = keep;
    EXPECT_EQ(pdc_get_alter_glyphname(0x0041, 0, &name), 0);
    EXPECT_EQ(name, keep);
    EXPECT_EQ(pdc_get_alter_glyphname(0x0041, 0, nullptr), 0x0041);
    EXPECT_EQ(pdc_get_alter_glyphname(0x00A0, 0x01, nullptr), 0x0020);

    // U+2215 owns bit 0x20, so 0xFF becomes 0xDF. U+0041 owns no bit, and the second call must
    // leave the mask as it is.
    pdc_ulong mask = 0xFF;
    pdc_delete_missingglyph_bit(0x2215, &mask);
    EXPECT_EQ(mask, 0xDFUL);
    pdc_delete_missingglyph_bit(0x0041, &mask);
    EXPECT_EQ(mask, 0xDFUL);
}

TEST_F(GlyphTest, UnicodeValueAsText)
{
    // The null key ends the list.
    static const pdc_keyconn keys[] = {{"euro", 0x20AC}, {nullptr, 0}};
    // A single character stands for itself, so "0" is 48, while longer digits are a number, so
    // "65" is 65. Keywords ignore case unless flag 0x80 is given. Surrogates and values above
    // 0x10FFFF are refused, as are trailing characters after a number.
    struct { const char *text; int flags; const pdc_keyconn *k; int uv; }
    cases[] = {
        {"A", 0, nullptr, 65},
        {"0", 0, nullptr, 48},
        {"U+20AC", 0, nullptr, 0x20AC},
        {"u+20ac", 0, nullptr, 0x20AC},
        {"65", 0, nullptr, 65},
        {"0x41", 0, nullptr, 0x41},
        {"U+10FFFF", 0, nullptr, 0x10FFFF},
        {"euro", 0, keys, 0x20AC},
        {"EURO", 0, keys, 0x20AC},
        {"EURO", 0x80, keys, -1},
        {"U+D800", 0, nullptr, -1},
        {"U+DFFF", 0, nullptr, -1},
        {"U+110000", 0, nullptr, -1},
        {"-5", 0, nullptr, -1},
        {"12x", 0, nullptr, -1},
        {"", 0, nullptr, -1},
    };
    for (auto &c : cases) {
        // With the last argument false a bad value is not raised: the call returns -1 and leaves
        // the error number in the core.
        EXPECT_EQ(pdc_string2unicode(pdc, c.text, c.flags, c.k, pdc_false),
                  c.uv) << c.text;
        if (c.uv == -1) {
            EXPECT_EQ(pdc_get_errnum(pdc), 1505) << c.text;
        }
    }
    // The same bad value with the last argument true is raised as an exception, with the offending
    // text in the message.
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_string2unicode(pdc, "U+D800", 0, nullptr, pdc_true);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1505);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Invalid UTF-32 character U+D800");
}

TEST(GlyphLineBreak, RelevantCharacters)
{
    // The counter is an int because a 16-bit one would wrap from 0xFFFF to 0 and the loop would
    // never end.
    for (int uv = 0; uv <= 0xFFFF; uv++) {
        bool expected = (uv >= 0x09 && uv <= 0x0D) || uv == 0x85
                        || uv == 0xAD || uv == 0x2028 || uv == 0x2029;
        ASSERT_EQ(pdc_is_linebreaking_relchar((pdc_ushort) uv) != 0,
                  expected) << uv;
    }
}

} // namespace
