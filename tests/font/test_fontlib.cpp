/* The font library: width lookups through per-code arrays, width runs and
 * glyph lists; glyph ids and codes; weights and stem widths; font-type
 * names; the built-in metrics of the standard fonts (their header values
 * and the telling rows of their width tables) and their copy into a font
 * record; the font's own encoding and its release. */

#include <gtest/gtest.h>

#include <cstring>

#include "ft_corefont.h"
#include "ft_font.h"
#include "pc_encoding.h"
#include "pc_util.h"

namespace {

/* a core context of its own */
struct CoreContext {
    pdc_core *pdc = pdc_new_core(NULL, NULL, NULL, NULL, NULL, "Folvex",
                                 "7.0.5");
    // Members of a test are destroyed in reverse order, so anything declared after the context,
    // such as a Font, is gone before the core it uses is deleted.
    ~CoreContext() { pdc_delete_core(pdc); }
};

// Pairs fnt_init_font with fnt_cleanup_font for records that come to hold memory from the core.
// The core pointer is borrowed: declare the CoreContext first, so that it is still alive when the
// cleanup runs.
struct Font {
    pdc_core *pdc;
    fnt_font f;
    explicit Font(pdc_core *c) : pdc(c) { fnt_init_font(&f); }
    ~Font() { fnt_cleanup_font(pdc, &f); }
};

// Linear search by exact, case-sensitive name. The result points into the shared table and must
// not be freed; NULL means the name is absent, so callers assert before they use it.
const fnt_core_widths *core_widths(const char *name)
{
    for (int i = 0; i < fnt_core_widths_count; i++)
        if (!strcmp(fnt_core_widths_tab[i].name, name))
            return &fnt_core_widths_tab[i];
    return NULL;
}

} // namespace

// A run holds from its start code up to the code before the next run's start: 33 still gets 278
// because the next run begins at 34. A gap is a run of width 0, which is a valid answer and
// differs from pdc_code_notfound.
TEST(FontLookup, WidthRunsGapsAndSentinel)
{
    static fnt_interwidth runs[] = {
        {0, 0}, {32, 278}, {34, 355}, {40, 0}, {65, 667}, {91, 0}, {65535, 0}};
    // The record only borrows the static run table, so it is initialised but not handed to
    // fnt_cleanup_font.
    fnt_font f;
    fnt_init_font(&f);
    f.m.ciw = runs;
    // The count includes the closing 65535 entry. That entry ends the run before it and gives no
    // width itself, hence 65534 yields 0 but 65535 yields pdc_code_notfound.
    f.m.numinters = 7;

    struct { int code, width; } rows[] = {
        {0, 0}, {31, 0}, {32, 278}, {33, 278}, {34, 355}, {39, 355},
        {40, 0}, {64, 0}, {65, 667}, {90, 667}, {91, 0}, {65534, 0},
        {65535, pdc_code_notfound}, {70000, pdc_code_notfound},
    };
    for (const auto &r : rows)
        EXPECT_EQ(fnt_get_glyphwidth(r.code, &f), r.width) << r.code;
}

// The lookup source depends on which tables are set. The glyph list is tried first on its own,
// then a per-code array is added to the same record to show that it takes over completely.
TEST(FontLookup, PerCodeArrayWinsAndGlyphListIsSearchedByUnicode)
{
    static int widths[3] = {10, 20, 30};
    // The fields are Unicode value, code and width. The second entry has code 34 but is found
    // through 0x2200, so the argument is matched with the Unicode value and not with the code.
    static fnt_glyphwidth glyphs[] = {{0x41, 65, 600}, {0x2200, 34, 713}};
    fnt_font f;
    fnt_init_font(&f);
    f.m.glw = glyphs;
    f.m.numglwidths = 2;
    EXPECT_EQ(fnt_get_glyphwidth(0x2200, &f), 713);
    EXPECT_EQ(fnt_get_glyphwidth(0x42, &f), pdc_code_notfound);
    /* the unicode field is 16 bits wide */
    EXPECT_EQ(fnt_get_glyphwidth(0x10041, &f), 600);

    // Once the array is set, a code outside it is not looked up in the glyph list: 0x2200 gave 713
    // above and is now not found, although its entry is still there.
    f.m.widths = widths;
    f.m.numwidths = 3;
    EXPECT_EQ(fnt_get_glyphwidth(2, &f), 30);
    EXPECT_EQ(fnt_get_glyphwidth(3, &f), pdc_code_notfound);
    EXPECT_EQ(fnt_get_glyphwidth(0x2200, &f), pdc_code_notfound);
}

TEST(FontLookup, GlyphIdsAndCodes)
{
    // A glyph id of 0 in the table means that the code has no glyph, so code 2 gives -1 here
    // although it gave 2 while no table was set. Code 4 is past numcodes and also gives -1.
    static pdc_ushort code2gid[4] = {0, 5, 0, 7};
    static pdc_ushort gid2code[3] = {0, 0, 65};
    fnt_font f;
    fnt_init_font(&f);
    EXPECT_EQ(fnt_get_glyphid(0, &f), 0);
    // With numcodes still 0, code 0 maps to glyph 0 and code 1 is already out of range.
    EXPECT_EQ(fnt_get_glyphid(1, &f), -1);
    f.numcodes = 4;
    EXPECT_EQ(fnt_get_glyphid(2, &f), 2);       /* no table: the code */
    f.code2gid = code2gid;
    EXPECT_EQ(fnt_get_glyphid(1, &f), 5);
    EXPECT_EQ(fnt_get_glyphid(2, &f), -1);
    EXPECT_EQ(fnt_get_glyphid(4, &f), -1);
    EXPECT_EQ(fnt_get_code(2, &f), -1);         /* no glyphs counted */
    f.numglyphs = 3;
    // In the reverse table a code of 0 likewise means none, so glyph 1 gives -1. Glyph 0 is the
    // exception and gives code 0.
    f.gid2code = gid2code;
    EXPECT_EQ(fnt_get_code(2, &f), 65);
    EXPECT_EQ(fnt_get_code(1, &f), -1);
    EXPECT_EQ(fnt_get_code(0, &f), 0);
}

TEST(FontWeights, CheckNamesAndStems)
{
    // Small values count in hundreds (5 becomes 500), larger ones are cut down to a full hundred
    // (450 to 400, 999 to 900) and 1000 is the ceiling. An unknown weight becomes 400, but a plain
    // 0 stays 0.
    struct { int in, out; } checks[] = {
        {5, 500}, {10, 1000}, {450, 400}, {1200, 1000}, {0, 0},
        {pdc_code_notfound, 400}, {999, 900}};
    for (const auto &c : checks)
        EXPECT_EQ(fnt_check_weight(c.in), c.out) << c.in;

    EXPECT_EQ(fnt_weightname2weight("BOLD"), 700);
    EXPECT_EQ(fnt_weightname2weight(""), 400);
    EXPECT_EQ(fnt_weightname2weight("demibold"), 600);
    EXPECT_EQ(fnt_weightname2weight("900"), 900);
    EXPECT_EQ(fnt_weightname2weight("Chunky"), pdc_code_notfound);
    EXPECT_STREQ(fnt_weight2weightname(200), "Extralight");
    EXPECT_STREQ(fnt_weight2weightname(400), "Normal");
    // The reverse lookup wants an exact weight; 450 is not rounded first as fnt_check_weight would
    // do.
    EXPECT_EQ(fnt_weight2weightname(450), nullptr);

    EXPECT_EQ(fnt_weight2stemv(400), 88);
    EXPECT_EQ(fnt_weight2stemv(700), 166);
    EXPECT_EQ(fnt_stemv2weight(50), 0);
    // The two conversions are not exact inverses: weight 400 gives stem width 88, and 88 gives
    // back 401. Code that compares weights after a round trip must allow for this.
    EXPECT_EQ(fnt_stemv2weight(88), 401);
    // The argument is a set of style bits: bit 0 is bold and gives 700, while 2 is italic alone
    // and leaves the normal weight.
    EXPECT_EQ(fnt_macfontstyle2weight(1), 700);
    EXPECT_EQ(fnt_macfontstyle2weight(2), 400);
}

TEST(FontTypes, NamesAndDescriptions)
{
    EXPECT_STREQ(fnt_get_pdf_fonttype_name(fnt_CIDFontType2), "CIDFontType2");
    EXPECT_STREQ(fnt_get_pdf_fonttype_name(fnt_OpenTypeC), "OpenType");
    EXPECT_STREQ(fnt_get_pdf_fonttype_desc(fnt_Type1C), "Type 1 CFF");
    EXPECT_STREQ(fnt_get_pdf_fonttype_desc(fnt_unknownType), "(unknown)");
    // A number outside the known types yields an empty string and not NULL, so the result can be
    // printed without a check.
    EXPECT_STREQ(fnt_get_pdf_fonttype_name(12), "");
    EXPECT_EQ(fnt_get_pdf_fonttype_code("Type3"), fnt_Type3);
    EXPECT_EQ(fnt_get_pdf_fonttype_code("Type9"), fnt_unknownType);
}

/* ---- built-in metrics ----------------------------------------------------- */

TEST(CoreFonts, NamesAbbreviationsAndHeaders)
{
    // The match is exact: neither a family name alone nor a different case is accepted.
    EXPECT_TRUE(fnt_is_standard_font("Times-BoldItalic"));
    EXPECT_FALSE(fnt_is_standard_font("Times"));
    EXPECT_FALSE(fnt_is_standard_font("helvetica"));
    EXPECT_STREQ(fnt_get_abb_std_fontname("ZapfDingbats"), "ZaDb");
    EXPECT_STREQ(fnt_get_abb_std_fontname("Courier-BoldOblique"), "CoBO");
    EXPECT_EQ(fnt_get_abb_std_fontname("Arial"), nullptr);

    const fnt_font_metric *m = fnt_get_core_metric("Times-Italic");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, fnt_Type1);
    EXPECT_EQ(m->flags, 0x60u);
    EXPECT_DOUBLE_EQ(m->italicAngle, -16.333);
    EXPECT_DOUBLE_EQ(m->llx, -498);
    EXPECT_DOUBLE_EQ(m->ury, 1023);
    EXPECT_EQ(m->capHeight, 653);
    EXPECT_EQ(m->underlineThickness, 49);
    EXPECT_EQ(m->widths, nullptr);

    m = fnt_get_core_metric("Symbol");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->xHeight, 0);
    EXPECT_EQ(m->StdVW, 85);
    // Symbol carries a glyph list in place of width runs. The Latin fonts do it the other way
    // round, so code that walks these tables has to test which pointer is set.
    EXPECT_EQ(m->ciw, nullptr);
    EXPECT_NE(m->glw, nullptr);
}

TEST(CoreFonts, TellingRowsOfTheWidthTables)
{
    const fnt_core_widths *hv = core_widths("Helvetica");
    ASSERT_NE(hv, nullptr);
    const fnt_interwidth head[] = {
        {0, 0}, {32, 278}, {34, 355}, {35, 556}, {37, 889}, {38, 667},
        {39, 191}, {40, 333}, {42, 389}, {43, 584}, {44, 278}, {45, 333},
        {46, 278}, {48, 556}, {58, 278}, {60, 584}, {63, 556}, {64, 1015},
        {65, 667}};
    for (size_t i = 0; i < sizeof head / sizeof head[0]; i++) {
        EXPECT_EQ(hv->ciw[i].startcode, head[i].startcode) << i;
        EXPECT_EQ(hv->ciw[i].width, head[i].width) << i;
    }
    // The last real run covers 64257 and 64258 with width 500. The zero run at 64259 closes it, so
    // that the width does not extend up to the sentinel.
    const fnt_interwidth tail[] = {{64257, 500}, {64259, 0}, {65535, 0}};
    for (int i = 0; i < 3; i++) {
        const fnt_interwidth &r = hv->ciw[hv->numinters - 3 + i];
        EXPECT_EQ(r.startcode, tail[i].startcode);
        EXPECT_EQ(r.width, tail[i].width);
    }
    // A single character needs two entries, one that opens its run and one that closes it at the
    // next code. The pair is searched for because its index is not part of the check.
    bool tm = false;
    for (int i = 0; i + 1 < hv->numinters; i++)
        if (hv->ciw[i].startcode == 8482 && hv->ciw[i].width == 1000 &&
            hv->ciw[i + 1].startcode == 8483 && hv->ciw[i + 1].width == 0)
            tm = true;
    EXPECT_TRUE(tm) << "(8482, 1000), (8483, 0)";

    /* every Latin table is sorted and closed; every Courier glyph is 600 */
    for (int f = 0; f < fnt_core_widths_count; f++) {
        const fnt_core_widths *w = &fnt_core_widths_tab[f];
        if (w->ciw == NULL)
            continue;
        EXPECT_EQ(w->ciw[w->numinters - 1].startcode, 65535) << w->name;
        // Strictly ascending start codes also rule out duplicates, which would make empty runs.
        for (int i = 1; i < w->numinters; i++)
            ASSERT_LT(w->ciw[i - 1].startcode, w->ciw[i].startcode)
                << w->name;
        if (!strncmp(w->name, "Courier", 7)) {
            for (int i = 0; i < w->numinters; i++) {
                EXPECT_TRUE(w->ciw[i].width == 0 || w->ciw[i].width == 600)
                    << w->name << " " << w->ciw[i].startcode;
            }
        }
    }

    const fnt_core_widths *sy = core_widths("Symbol");
    ASSERT_NE(sy, nullptr);
    // The list is ordered by code and not by Unicode value: 0x2200 stands between 0x0021 and
    // 0x0023. A binary search on the Unicode field would therefore miss entries.
    const fnt_glyphwidth syhead[] = {{0x0020, 32, 250}, {0x0021, 33, 333},
                                     {0x2200, 34, 713}, {0x0023, 35, 500},
                                     {0x2203, 36, 549}};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(sy->glw[i].unicode, syhead[i].unicode) << i;
        EXPECT_EQ(sy->glw[i].code, syhead[i].code) << i;
        EXPECT_EQ(sy->glw[i].width, syhead[i].width) << i;
    }
    // A code of -1 marks an entry that has no code in the font's encoding. The two last entries
    // are such, and the final one has no Unicode value either.
    const fnt_glyphwidth &apple = sy->glw[sy->numglwidths - 2];
    const fnt_glyphwidth &close = sy->glw[sy->numglwidths - 1];
    EXPECT_EQ(apple.unicode, 0xF8FF);
    EXPECT_EQ(apple.code, -1);
    EXPECT_EQ(apple.width, 790);
    EXPECT_EQ(close.unicode, 0);
    EXPECT_EQ(close.code, -1);
    EXPECT_EQ(close.width, 790);

    const fnt_core_widths *zd = core_widths("ZapfDingbats");
    ASSERT_NE(zd, nullptr);
    const fnt_glyphwidth zdhead[] = {{0x0020, 32, 278}, {0x2701, 33, 974},
                                     {0x2702, 34, 961}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(zd->glw[i].unicode, zdhead[i].unicode) << i;
        EXPECT_EQ(zd->glw[i].code, zdhead[i].code) << i;
        EXPECT_EQ(zd->glw[i].width, zdhead[i].width) << i;
    }
    const fnt_glyphwidth &last = zd->glw[zd->numglwidths - 1];
    EXPECT_EQ(last.unicode, 0x27BE);
    EXPECT_EQ(last.code, 254);
    EXPECT_EQ(last.width, 918);
    /* the codes the older file leaves unencoded are filled in */
    for (int i = 0; i < zd->numglwidths; i++)
        EXPECT_GE(zd->glw[i].code, 32) << i;
}

TEST(CoreFonts, CopyExpandsRunsIntoGlyphs)
{
    CoreContext c;
    Font font(c.pdc);
    const fnt_font_metric *m = fnt_get_core_metric("Helvetica");
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(pdc_try(c.pdc, [&] {
        fnt_fill_font_metric(c.pdc, &font.f, pdc_false, m);
    }));

    // Adds up the lengths of the runs with a width; {35, 556} followed by {37, 889} counts 2. The
    // loop stops before the sentinel, which serves only as the end of the last run.
    int covered = 0;
    for (int i = 0; i + 1 < m->numinters; i++)
        if (m->ciw[i].width != 0)
            covered += m->ciw[i + 1].startcode - m->ciw[i].startcode;
    EXPECT_EQ(font.f.m.numglwidths, covered);
    EXPECT_EQ(font.f.numglyphs, covered);
    // The copy holds a glyph list in place of the runs. This changes the answer for a gap: 0x10
    // has width 0 in the runs but no entry in the list.
    EXPECT_EQ(font.f.m.ciw, nullptr);
    EXPECT_STREQ(font.f.name, "Helvetica");
    // Compares the pointers: the record must have a name string of its own and not share the one
    // in the built-in table.
    EXPECT_NE(font.f.m.name, m->name);
    EXPECT_TRUE(font.f.isstdfont);
    EXPECT_FALSE(font.f.issymbfont);
    EXPECT_EQ(font.f.weight, fnt_stemv2weight(88));

    EXPECT_EQ(fnt_get_glyphwidth(0x41, &font.f), 667);
    EXPECT_EQ(fnt_get_glyphwidth(0x20AC, &font.f), 556);   /* Euro */
    EXPECT_EQ(fnt_get_glyphwidth(0x0100, &font.f), 667);   /* Amacron */
    EXPECT_EQ(fnt_get_glyphwidth(0x00A0, &font.f), 278);
    EXPECT_EQ(fnt_get_glyphwidth(0x00AD, &font.f), 333);
    /* a character in a zero run has no entry */
    EXPECT_EQ(fnt_get_glyphwidth(0x10, &font.f), pdc_code_notfound);

    /* the symbolic fonts keep their lists and stay symbolic */
    Font sym(c.pdc);
    ASSERT_FALSE(pdc_try(c.pdc, [&] {
        fnt_fill_font_metric(c.pdc, &sym.f, pdc_false,
                             fnt_get_core_metric("ZapfDingbats"));
    }));
    EXPECT_EQ(sym.f.m.numglwidths, 202);
    EXPECT_TRUE(sym.f.issymbfont);
}

TEST(FontEncoding, OwnEncodingGoesWithTheFont)
{
    CoreContext c;
    // Kept outside the inner block, so that the slot can still be queried after the font has been
    // destroyed.
    pdc_encoding enc = pdc_invalidenc;
    {
        Font font(c.pdc);
        font.f.name = pdc_strdup(c.pdc, "Own");
        pdc_encodingvector *ev = NULL;
        ASSERT_FALSE(pdc_try(c.pdc, [&] {
            ev = fnt_create_font_ev(c.pdc, &font.f);
        }));
        ASSERT_NE(ev, nullptr);
        enc = font.f.enc;
        // The new encoding must get a slot behind the built-in ones, since those are shared and
        // outlive a font.
        EXPECT_GT((int) enc, (int) pdc_macexpert);
        EXPECT_EQ(pdc_get_encoding_vector(c.pdc, enc), ev);
        EXPECT_TRUE(ev->flags & FNT_ENC_FONTSPECIFIC);
        // rfind with position 0 tests for a prefix. The font name is part of the encoding name,
        // and what follows it is left open.
        EXPECT_EQ(std::string(ev->apiname).rfind("encoding_Own_", 0), 0u);
    }
    EXPECT_EQ(pdc_get_encoding_vector_direct(c.pdc, enc), nullptr);

    /* a built-in encoding is never removed */
    {
        Font font(c.pdc);
        // The record merely refers to the built-in encoding. Looking it up by name makes sure
        // there is a vector that the cleanup could remove.
        font.f.enc = pdc_winansi;
        (void) pdc_find_encoding(c.pdc, "winansi");
    }
    EXPECT_NE(pdc_get_encoding_vector_direct(c.pdc, pdc_winansi), nullptr);
}
