/* The TrueType reader on crafted tables: bounds of the in-memory reader,
 * sized reads, the directory and its refusals, probing mode, the choice
 * among cmap subtables, the subtable formats, Unicode to glyph lookup,
 * OS/2 versions and character collections, name record choice, font
 * values from OS/2 or hhea, and the signature test. */

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ft_truetype.h"
#include "pc_core.h"

namespace {

// The error table is registered right after the core is created, because the tests compare the
// numbers of the errors that the reader raises.
struct CoreContext {
    pdc_core *pdc = pdc_new_core(NULL, NULL, NULL, NULL, NULL, "Folvex",
                                 "7.0.5");
    CoreContext() { fnt_register_errtab(pdc); }
    ~CoreContext() { pdc_delete_core(pdc); }
};

/* ---- bytes -------------------------------------------------------------- */

std::string u16(unsigned v)
{
    // High byte first, as sfnt files store numbers; the casts drop the higher bits. The brace list
    // keeps zero bytes, which a C string would end at.
    return std::string{(char) (v >> 8), (char) v};
}

std::string u32(uint32_t v) { return u16(v >> 16) + u16(v & 0xFFFF); }

typedef std::vector<std::pair<std::string, std::string>> tables_t;

// Builds a font file from tables in the order given. The version has an explicit length of 4
// because it contains zero bytes. Search fields and checksums are written as 0.
std::string sfnt(const tables_t &t, const std::string &version =
                                        std::string("\0\1\0\0", 4))
{
    std::string head = version + u16((unsigned) t.size()) + u16(0) + u16(0) +
                       u16(0);
    std::string dir, body;
    // Table data begins behind the 12-byte header and 16 bytes per directory entry, so with two
    // tables the first one lies at offset 44.
    size_t pos = 12 + 16 * t.size();
    for (const auto &tab : t) {
        dir += tab.first + u32(0) + u32((uint32_t) (pos + body.size())) +
               u32((uint32_t) tab.second.size());
        // Pads to a multiple of four while the directory keeps the real length: 6 bytes get 2
        // more. The outer remainder turns 4 into 0 for a table that is already aligned.
        body += tab.second + std::string((4 - tab.second.size() % 4) % 4, 0);
    }
    return head + dir + body;
}

/* a format 4 subtable from segments {start, end, delta} (the final
 * 0xFFFF segment is added) */
struct seg { unsigned start, end; int delta; unsigned rangeoffs; };

// The ids follow directly behind the range offsets, as the format requires, since a range offset
// is counted from its own position. Passing final as false leaves out the closing segment to make
// a malformed subtable.
std::string cmap4(std::vector<seg> segs, const std::vector<unsigned> &ids = {},
                  bool final = true)
{
    // The delta of 1 takes 0xFFFF to 0 modulo 65536, so the closing segment maps to the missing
    // glyph.
    if (final)
        segs.push_back({0xFFFF, 0xFFFF, 1, 0});
    size_t n = segs.size();
    std::string body = u16(2 * (unsigned) n) + u16(0) + u16(0) + u16(0);
    for (auto &s : segs) body += u16(s.end);
    body += u16(0);
    for (auto &s : segs) body += u16(s.start);
    // Deltas are stored modulo 65536: 1 - 0x41 is -64 and becomes 0xFFC0. Adding that to 0x41
    // gives glyph 1.
    for (auto &s : segs) body += u16((unsigned) s.delta & 0xFFFF);
    for (auto &s : segs) body += u16(s.rangeoffs);
    for (unsigned g : ids) body += u16(g);
    // The length counts the whole subtable, including the 6 bytes of format, length and language
    // in front of the body.
    return u16(4) + u16((unsigned) body.size() + 6) + u16(0) + body;
}

// One byte per code, so gid must be below 256 and code must be too. The length 262 is the 6-byte
// header plus 256 ids.
std::string cmap0(unsigned code, unsigned gid)
{
    std::string ids(256, '\0');
    ids[code] = (char) gid;
    return u16(0) + u16(262) + u16(0) + ids;
}

// The length follows the ids really passed while count is written as given, so a test can announce
// more entries than it supplies.
std::string cmap6(unsigned first, unsigned count,
                  const std::vector<unsigned> &ids)
{
    std::string s = u16(6) + u16(10 + 2 * (unsigned) ids.size()) + u16(0) +
                    u16(first) + u16(count);
    for (unsigned g : ids) s += u16(g);
    return s;
}

struct sub { unsigned platform, encoding; std::string data; };

// Subtable offsets count from the start of the cmap table, behind 4 bytes plus 8 per record: with
// two records the first subtable is at 20.
std::string cmap(const std::vector<sub> &subs)
{
    std::string head = u16(0) + u16((unsigned) subs.size());
    std::string data;
    size_t pos = 4 + 8 * subs.size();
    for (auto &s : subs) {
        head += u16(s.platform) + u16(s.encoding) +
                u32((uint32_t) (pos + data.size()));
        data += s.data;
    }
    return head + data;
}

// The table grows with its version: 78 bytes for version 0, 8 more for the code page bits from
// version 1, and another 10 from version 2, which bring the capital height of 700. The reader has
// to take the version into account before it reads the later fields.
std::string os2(unsigned version, uint32_t cp1 = 0, unsigned first = 0x20,
                int asc = 800, unsigned weight = 400, int desc = -200)
{
    std::string s = u16(version) + u16(500) + u16(weight) + u16(5) + u16(0);
    s += std::string(22, '\0');           /* sub/superscript ... family */
    s += std::string(10, '\0');           /* panose */
    s += std::string(16, '\0');           /* Unicode ranges */
    s += "FLVX" + u16(0) + u16(first) + u16(0xFF) + u16((unsigned) asc) +
         u16((unsigned) desc & 0xFFFF) + u16(0) + u16(900) + u16(200);
    if (version >= 1)
        s += u32(cp1) + u32(0);
    if (version >= 2)
        s += u16(480) + u16(700) + u16(0) + u16(32) + u16(1);
    return s;
}

std::string head(unsigned upem = 1000, unsigned macstyle = 0)
{
    return u32(0x10000) + u32(0x10000) + u32(0) + u32(0x5F0F3CF5) + u16(0) +
           u16(upem) + std::string(16, '\0') + u16((unsigned) -100 & 0xFFFF) +
           u16((unsigned) -200 & 0xFFFF) + u16(1000) + u16(900) +
           u16(macstyle) + u16(8) + u16(2) + u16(0) + u16(0);
}

// The 24 zero bytes cover the fields between the line gap and the metric count. That count says
// how many advance widths hmtx holds.
std::string hhea(unsigned nmetrics, int asc = 700, int desc = -300)
{
    return u32(0x10000) + u16((unsigned) asc & 0xFFFF) +
           u16((unsigned) desc & 0xFFFF) + u16(50) + std::string(24, '\0') +
           u16(nmetrics);
}

/* name records: {platform, encoding, language, nameID, bytes} */
struct namerec { unsigned pl, enc, lang, id; std::string text; };

// String offsets are relative to the string area, which starts behind 6 bytes plus 12 per record.
// The format is a parameter so that an unsupported one can be written.
std::string name(const std::vector<namerec> &recs, unsigned format = 0)
{
    std::string s = u16(format) + u16((unsigned) recs.size()) +
                    u16(6 + 12 * (unsigned) recs.size());
    std::string strings;
    for (auto &r : recs) {
        s += u16(r.pl) + u16(r.enc) + u16(r.lang) + u16(r.id) +
             u16((unsigned) r.text.size()) + u16((unsigned) strings.size());
        strings += r.text;
    }
    return s + strings;
}

// Big-endian UTF-16 for plain ASCII text: a zero byte goes before each character.
std::string utf16(const char *ascii)
{
    std::string s;
    for (const char *c = ascii; *c; c++)
        s += std::string{'\0', *c};
    return s;
}

/* a reader record over an image that lives as long as the record */
struct Reader {
    pdc_core *pdc;
    // The reader works on this copy through font.img, so a Reader must not be copied or moved; the
    // pointer would still refer to the old string.
    std::string data;
    fnt_font font;
    tt_file *ttf;

    Reader(pdc_core *c, const std::string &img, const char *filename = "t.ttf")
        : pdc(c), data(img)
    {
        fnt_init_font(&font);
        font.img = (pdc_byte *) &data[0];
        font.filelen = data.size();
        font.imgname = (char *) pdc_malloc(pdc, 2, "test"); /* not owned */
        font.imgname[0] = 0;
        ttf = fnt_new_tt(pdc, &font);
        // The file name decides which error is raised for a read past the end: 7073 with a name,
        // 7071 without.
        ttf->filename = filename;
    }
    ~Reader()
    {
        // The reader record refers to the font record, so it goes first.
        fnt_delete_tt(ttf);
        fnt_cleanup_font(pdc, &font);
    }
    /* runs body: 0, or the number of the error it raised */
    template <class F> int error(F &&body)
    {
        // pdc_try returns true when the body raised an error; the number is then taken from the
        // core.
        if (pdc_try(pdc, body))
            return pdc_get_errnum(pdc);
        return 0;
    }
};

} // namespace

TEST(TtReader, InMemoryBoundsAndSizedReads)
{
    CoreContext c;
    // Six bytes: 01 02 03 04 FF FE. Position 6 is the end and may be sought, but a read there
    // fails; position 7 is already refused by the seek.
    std::string img = u32(0x01020304) + u16(0xFFFE);
    struct { const char *filename; int errnum; } names[] = {
        {"t.ttf", 7073}, {NULL, 7071}};
    for (const auto &n : names) {
        Reader r(c.pdc, img, n.filename);
        EXPECT_EQ(r.error([&] { tt_seek(r.ttf, 6); }), 0);
        EXPECT_EQ(r.error([&] { (void) tt_get_ushort(r.ttf); }), n.errnum);
        EXPECT_EQ(r.error([&] { tt_seek(r.ttf, 7); }), n.errnum);
    }

    Reader r(c.pdc, img);
    tt_seek(r.ttf, 0);
    // Sizes outside 1 to 4 give 0 and consume nothing, as the unchanged position shows. The next
    // reads rely on that: one byte gives 01, three give 020304, and the last two are -2 as a
    // signed value.
    EXPECT_EQ(tt_get_offset(r.ttf, 0), 0u);
    EXPECT_EQ(tt_get_offset(r.ttf, 5), 0u);
    EXPECT_EQ(tt_tell(r.ttf), 0);
    EXPECT_EQ(tt_get_offset(r.ttf, 1), 0x01u);
    EXPECT_EQ(tt_get_offset(r.ttf, 3), 0x020304u);
    EXPECT_EQ(tt_get_short(r.ttf), -2);
    tt_seek(r.ttf, 0);
    EXPECT_EQ(tt_get_offset(r.ttf, 4), 0x01020304u);
    tt_seek(r.ttf, 2);
    EXPECT_EQ(tt_get_long(r.ttf), (pdc_sint32) 0x0304FFFE);
}

TEST(TtReader, DirectoryLookupAndRefusals)
{
    CoreContext c;
    {
        Reader r(c.pdc, sfnt({{"head", head()}, {"bhed", head()}}));
        EXPECT_FALSE(fnt_read_offset_tab(r.ttf));
        EXPECT_EQ(pdc_get_errnum(c.pdc), 7060);
    }
    {
        // The collection header takes 16 bytes here, which is also the offset it states for its
        // single member.
        std::string ttc = "ttcf" + u32(0x10000) + u32(1) + u32(16) +
                          sfnt({{"head", head()}});
        Reader r(c.pdc, ttc);
        EXPECT_FALSE(fnt_read_offset_tab(r.ttf));
        EXPECT_EQ(pdc_get_errnum(c.pdc), 7062);
    }
    Reader r(c.pdc, sfnt({{"head", head()}, {"CFF ", "x"}}));
    ASSERT_TRUE(fnt_read_offset_tab(r.ttf));
    EXPECT_EQ(tt_tag2idx(r.ttf, "CFF "), 1);
    // Tags are compared with all four characters, so the trailing blank of "CFF " matters. The
    // index is the position in the directory.
    EXPECT_EQ(tt_tag2idx(r.ttf, "CFF"), -1);
    EXPECT_EQ(tt_tag2idx(r.ttf, "glyf"), -1);
    // The flag says whether the table is required: a missing table gives NULL when it is optional
    // and raises an error when it is not.
    EXPECT_EQ(tt_get_tab(r.ttf, "glyf", 8, pdc_false, NULL), nullptr);
    EXPECT_EQ(r.error([&] { tt_get_tab(r.ttf, "glyf", 8, pdc_true, NULL); }),
              7073);

    /* probing mode keeps the record for the next member */
    r.ttf->check = pdc_true;
    // With check set, only the contents are released and the record stays usable, so the directory
    // can be read again. The flag is cleared afterwards so that the destructor ends the record in
    // the normal way.
    fnt_delete_tt(r.ttf);
    EXPECT_EQ(r.ttf->dir, nullptr);
    EXPECT_EQ(r.ttf->n_tables, 0);
    r.ttf->check = pdc_false;
    tt_seek(r.ttf, 0);
    EXPECT_TRUE(fnt_read_offset_tab(r.ttf));
}

TEST(TtReader, SignatureTest)
{
    CoreContext c;
    // A collection is accepted only if the caller passes a counter and the version is 1 or 2; the
    // counter then gets the number of members. Single fonts leave it at 0.
    struct { std::string head; bool count; int result, n; } rows[] = {
        {std::string("\0\1\0\0", 4) + u16(9), false, 1, 0},
        {"OTTO" + u16(9), false, 1, 0},
        {"true" + u16(9), false, 1, 0},
        {"ttcf" + u32(0x10000) + u32(3), true, 1, 3},
        {"ttcf" + u32(0x20000) + u32(2), true, 1, 2},
        {"ttcf" + u32(0x30000) + u32(2), true, 0, 0},
        {"ttcf" + u32(0x10000) + u32(3), false, 0, 0},
        {"wOFF" + u32(0), true, 0, 0},
    };
    for (const auto &r : rows) {
        // Twelve zero bytes follow the signature, so the test has a full header to look at even in
        // the short rows.
        std::string h = r.head + std::string(12, '\0');
        int n = 0;
        EXPECT_EQ(fnt_test_tt_font(c.pdc, (const pdc_byte *) h.data(),
                                   r.count ? &n : NULL, pdc_true),
                  r.result) << r.head;
        EXPECT_EQ(n, r.n);
        // The last argument selects the answer for a foreign signature: 0 when it is true, -1 when
        // it is false.
        if (r.result == 0) {
            EXPECT_EQ(fnt_test_tt_font(c.pdc, (const pdc_byte *) h.data(),
                                       r.count ? &n : NULL, pdc_false),
                      -1);
        }
    }
}

TEST(TtReader, CmapSubtableChoice)
{
    CoreContext c;
    std::string uni = cmap4({{0x41, 0x42, 1 - 0x41, 0}});
    struct Case {
        const char *what;
        std::vector<sub> subs;
        bool symbol, winuni, onlymac, big5;
        int platform, encoding;
    };
    // The expected platform and encoding are those the reader records, not always those in the
    // file: Big5 and platform 0 Unicode subtables are entered as (3, 1), and a lone (1, 0) in
    // format 4 as symbol (3, 0). The Big5 flag is set only when no Unicode subtable is present, in
    // either order.
    const Case cases[] = {
        {"Big5 then Unicode", {{3, 4, uni}, {3, 1, uni}}, false, true, false,
         false, 3, 1},
        {"Unicode then Big5", {{3, 1, uni}, {3, 4, uni}}, false, true, false,
         false, 3, 1},
        {"Big5 only", {{3, 4, uni}}, false, true, false, true, 3, 1},
        {"platform 0 Unicode", {{0, 3, uni}}, false, true, false, false, 3,
         1},
        {"symbol", {{3, 0, uni}}, true, false, false, false, 3, 0},
        {"symbol with a Macintosh subtable",
         {{3, 0, uni}, {1, 0, cmap0(0x41, 1)}}, true, false, false, false, 1,
         0},
        {"single (1,0) format 4", {{1, 0, uni}}, true, false, false, false, 3,
         0},
        {"Macintosh only", {{1, 0, cmap0(0x41, 1)}}, false, false, true,
         false, 1, 0},
        {"(0,0) format 4", {{0, 0, uni}}, false, false, false, false, 0, 0},
        {"only the final segment", {{3, 1, cmap4({})}}, false, false, false,
         false, 0, 0},
    };
    for (const auto &k : cases) {
        Reader r(c.pdc, sfnt({{"cmap", cmap(k.subs)}}));
        ASSERT_TRUE(fnt_read_offset_tab(r.ttf));
        ASSERT_EQ(r.error([&] { tt_get_tab_cmap(r.ttf); }), 0) << k.what;
        EXPECT_EQ(r.ttf->issymbol, k.symbol) << k.what;
        EXPECT_EQ(r.ttf->haswinuni, k.winuni) << k.what;
        EXPECT_EQ(r.ttf->hasonlymac, k.onlymac) << k.what;
        EXPECT_EQ(r.ttf->hasbig5cmap, k.big5) << k.what;
        EXPECT_EQ(r.ttf->tab_cmap->platform, k.platform) << k.what;
        EXPECT_EQ(r.ttf->tab_cmap->encoding, k.encoding) << k.what;
        // The flags have an order of precedence: symbol first, then Macintosh only, then Windows
        // Unicode. Without any of them there is no usable encoding.
        EXPECT_EQ(fnt_get_tt_encoding_key(r.ttf, pdc_winansi),
                  k.symbol ? pdc_builtin
                  : k.onlymac ? pdc_macroman
                  : k.winuni ? pdc_winansi : pdc_invalidenc) << k.what;
    }

    /* format 4 whose last segment does not end at 0xFFFF */
    Reader r(c.pdc, sfnt({{"cmap", cmap({{3, 1, cmap4({{0x41, 0x42, 0, 0}},
                                                      {}, false)}})}}));
    ASSERT_TRUE(fnt_read_offset_tab(r.ttf));
    EXPECT_EQ(r.error([&] { tt_get_tab_cmap(r.ttf); }), 7073);
}

TEST(TtReader, Format6WrapsAndGlyphLookup)
{
    CoreContext c;
    {
        // Two codes from 65535 on would run past the 16-bit range, and no ids are supplied. The
        // reader must still deliver a full array of 256 entries, all 0.
        Reader r(c.pdc, sfnt({{"cmap", cmap({{1, 0, cmap6(65535, 2, {})}})}}));
        ASSERT_TRUE(fnt_read_offset_tab(r.ttf));
        tt_get_tab_cmap(r.ttf);
        tt_cmap0_6 *mac = r.ttf->tab_cmap->mac;
        ASSERT_NE(mac, nullptr);
        EXPECT_EQ(mac->numGlyphIds, 256);
        for (int i = 0; i < 256; i++)
            ASSERT_EQ(mac->glyphIdArray[i], 0);
    }

    /* segments: 0x20 by delta; 0x41-0x43 through the glyph id array, whose
     * offset of the third segment points behind the array */
    std::string sub = cmap4({{0x20, 0x20, 1 - 0x20, 0},
                             {0x41, 0x43, 0, 2 * 3},
                             {0x61, 0x62, 0, 2 * 40}},
                            {2, 0, 3});
    // A range offset counts bytes from its own entry. The second of four segments has three
    // entries left including its own, so 2 * 3 reaches the first id: 0x41 gives 2, 0x42 gives 0
    // and 0x43 gives 3. The third segment's 2 * 40 points at index 38 of three ids and must yield
    // 0.
    Reader r(c.pdc, sfnt({{"cmap", cmap({{3, 1, sub}})}}));
    ASSERT_TRUE(fnt_read_offset_tab(r.ttf));
    tt_get_tab_cmap(r.ttf);
    // Set by hand because the image has no maxp table. A count of 4 admits glyph ids up to 3.
    r.ttf->numGlyphs = 4;
    struct { int u, gid; } rows[] = {
        {0x20, 1}, {0x21, 0}, {0x40, 0}, {0x41, 2}, {0x42, 0}, {0x43, 3},
        {0x61, 0}, {0x62, 0}, {0x1F, 0}, {0xFFFF, 0}, {0x7000, 0},
    };
    for (const auto &row : rows)
        EXPECT_EQ(tt_unicode2gidx(r.ttf, row.u, pdc_false), row.gid)
            << std::hex << row.u;
    /* a glyph beyond the glyph count is none */
    r.ttf->numGlyphs = 3;
    EXPECT_EQ(tt_unicode2gidx(r.ttf, 0x43, pdc_false), 0);
}

TEST(TtReader, Os2VersionsAndCollections)
{
    CoreContext c;
    struct Case {
        const char *what;
        std::string os2;
        unsigned cmapenc;
        int charcolls[4];
        int capheight;
    };
    // The four columns stand for code pages 932, 936, 949 and 950, found in bits 17 to 20. Version
    // 0 has no such bits, so there a Big5 cmap supplies the last column. The capital height exists
    // from version 2 on.
    const Case cases[] = {
        {"version 0", os2(0), 1, {0, 0, 0, 0}, FNT_MISSING_FONTVAL},
        {"version 0 with Big5 cmap", os2(0), 4, {0, 0, 0, 3},
         FNT_MISSING_FONTVAL},
        {"version 1, code pages 932 and 949", os2(1, (1u << 17) | (1u << 19)),
         1, {1, 0, 4, 0}, FNT_MISSING_FONTVAL},
        {"version 2, code pages 936 and 950", os2(2, (1u << 18) | (1u << 20)),
         1, {0, 2, 0, 3}, 700},
    };
    for (const auto &k : cases) {
        std::string sub = cmap4({{0x30, 0x39, 1 - 0x30, 0}});
        Reader r(c.pdc, sfnt({{"cmap", cmap({{3, k.cmapenc, sub}})},
                              {"OS/2", k.os2}}));
        ASSERT_TRUE(fnt_read_offset_tab(r.ttf));
        tt_get_tab_cmap(r.ttf);
        ASSERT_EQ(r.error([&] { tt_get_tab_OS_2(r.ttf); }), 0) << k.what;
        tt_tab_OS_2 *t = r.ttf->tab_OS_2;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(t->charcolls[i], k.charcolls[i]) << k.what << i;
        EXPECT_EQ(t->sCapHeight, k.capheight) << k.what;
        /* the first character follows the cmap */
        EXPECT_EQ(t->usFirstCharIndex, 0x30) << k.what;
    }

    /* OS/2 needs the cmap */
    Reader r(c.pdc, sfnt({{"OS/2", os2(2)}}));
    ASSERT_TRUE(fnt_read_offset_tab(r.ttf));
    // 7072 reports that a table was asked for before one it depends on, unlike 7073 in the tests
    // of damaged tables.
    EXPECT_EQ(r.error([&] { tt_get_tab_OS_2(r.ttf); }), 7072);
}

TEST(TtReader, NameRecordChoice)
{
    CoreContext c;
    struct Case {
        const char *what;
        std::vector<namerec> recs;
        const char *full, *ps;
    };
    // Name 4 is the full name and name 6 the PostScript name; when one is absent or dropped, the
    // other stands in for it. A US English Windows record ends the choice for its name, so the
    // German one after it has no effect. Otherwise a later candidate replaces an earlier one.
    const Case cases[] = {
        {"Windows US English wins over what follows",
         {{1, 0, 0, 4, "Mac Full"}, {3, 1, 0x409, 4, utf16("Win Full")},
          {3, 1, 0x407, 4, utf16("German")}, {1, 0, 0, 6, "MacPS"}},
         "Win Full", "MacPS"},
        {"else the last candidate",
         {{3, 1, 0x407, 6, utf16("First")}, {1, 0, 0, 6, "Last"},
          {1, 0, 3, 6, "Other language"}},
         "Last", "Last"},
        {"full name in Japanese characters is dropped",
         {{3, 1, 0x411, 4, std::string("\x30\x42\x30\x44", 4)},
          {3, 1, 0x409, 6, utf16("PSName")}},
         "PSName", "PSName"},
        {"a name of \"00\" is dropped",
         {{1, 0, 0, 4, "00"}, {1, 0, 0, 6, "PS"}}, "PS", "PS"},
    };
    for (const auto &k : cases) {
        Reader r(c.pdc, sfnt({{"name", name(k.recs)}}));
        ASSERT_TRUE(fnt_read_offset_tab(r.ttf));
        pdc_bool ok = pdc_false;
        ASSERT_EQ(r.error([&] { ok = tt_get_tab_name(r.ttf); }), 0) << k.what;
        ASSERT_TRUE(ok) << k.what;
        EXPECT_STREQ(r.ttf->tab_name->englishname4, k.full) << k.what;
        EXPECT_STREQ(r.ttf->tab_name->englishname6, k.ps) << k.what;
    }

    struct Bad { const char *what; std::string table; int errnum; };
    // The last row cuts the table after 18 bytes of header and record plus 4 of the 8 string
    // bytes. The padding adds 2 more, which still leaves the string beyond the end of the file.
    const Bad bad[] = {
        {"format 1", name({{1, 0, 0, 4, "A"}}, 1), 7073},
        {"no records", name({}), 7073},
        {"only unsupported records",
         name({{1, 0, 5, 4, "A"}, {0, 3, 0, 6, "B"}}), 7078},
        {"string beyond the file",
         name({{1, 0, 0, 4, "ABCDEFGH"}}).substr(0, 22), 7073},
    };
    for (const auto &k : bad) {
        Reader r(c.pdc, sfnt({{"name", k.table}}));
        ASSERT_TRUE(fnt_read_offset_tab(r.ttf));
        pdc_bool ok = pdc_true;
        int err = r.error([&] { ok = tt_get_tab_name(r.ttf); });
        // A refusal may come as a raised error or as a false result with the number left in the
        // core; both are accepted, but the number must match.
        if (err == 0) {
            EXPECT_FALSE(ok) << k.what;
            err = pdc_get_errnum(c.pdc);
        }
        EXPECT_EQ(err, k.errnum) << k.what;
    }
}

TEST(TtReader, FontValuesFromOs2OrHhea)
{
    CoreContext c;
    // Two advance widths with their side bearings. 40000 is above 32767, so it would turn negative
    // if read as a signed number.
    std::string hmtx = u16(600) + u16(0) + u16(40000) + u16(0);
    std::string maxp05 = u32(0x5000) + u16(2);       /* 6 bytes, last */
    struct Case {
        const char *what;
        tables_t extra;
        int weight, asc, desc, cap;
    };
    // The second case has weight, ascender and descender 0 in OS/2: the weight then comes from the
    // bold bit in head and the other two from hhea, while the capital height of 700 is still taken
    // from OS/2.
    const Case cases[] = {
        {"OS/2 values", {{"OS/2", os2(2, 0, 0x20, 800, 600)}}, 600, 800,
         -200, 700},
        {"all-zero OS/2 metrics take hhea and the Macintosh style",
         {{"OS/2", os2(2, 0, 0x20, 0, 0, 0)}}, 700, 700, -300, 700},
        {"no OS/2", {}, 700, 700, -300, FNT_MISSING_FONTVAL},
    };
    for (const auto &k : cases) {
        tables_t t = {{"cmap", cmap({{3, 1, cmap4({{0x41, 0x41, 1 - 0x41,
                                                      0}})}})},
                      {"head", head(1000, 1)},
                      {"hhea", hhea(2)},
                      {"hmtx", hmtx}};
        for (const auto &e : k.extra)
            t.push_back(e);
        // Added after the optional tables so that the 6-byte version 0.5 table ends the file,
        // where reading further fields would run out of data.
        t.push_back({"maxp", maxp05});
        Reader r(c.pdc, sfnt(t));
        // The order matters: hmtx needs hhea and maxp, OS/2 needs the cmap, and the font values
        // are derived once the tables are loaded.
        ASSERT_EQ(r.error([&] {
            ASSERT_TRUE(fnt_read_offset_tab(r.ttf));
            tt_get_tab_cmap(r.ttf);
            tt_get_tab_head(r.ttf);
            tt_get_tab_hhea(r.ttf);
            tt_get_tab_maxp(r.ttf);
            tt_get_tab_hmtx(r.ttf);
            tt_get_tab_OS_2(r.ttf);
            fnt_set_tt_fontvalues(r.ttf);
        }), 0) << k.what;
        EXPECT_EQ(r.ttf->numGlyphs, 2);
        EXPECT_EQ(r.font.weight, k.weight) << k.what;
        EXPECT_EQ(r.font.m.ascender, k.asc) << k.what;
        EXPECT_EQ(r.font.m.descender, k.desc) << k.what;
        EXPECT_EQ(r.font.m.capHeight, k.cap) << k.what;
        EXPECT_EQ(r.font.m.defwidth, 600);
        /* advance widths are unsigned; monospace overrides them */
        EXPECT_EQ(tt_gidx2width(r.ttf, 1), 40000);
        // A glyph beyond the stored metrics takes the last advance width, as usual for hmtx.
        EXPECT_EQ(tt_gidx2width(r.ttf, 7), 40000);
        r.ttf->monospace = 500;
        EXPECT_EQ(tt_gidx2width(r.ttf, 1), 500);
    }

    /* hmtx needs hhea and maxp */
    Reader r(c.pdc, sfnt({{"hmtx", hmtx}}));
    ASSERT_TRUE(fnt_read_offset_tab(r.ttf));
    EXPECT_EQ(r.error([&] { tt_get_tab_hmtx(r.ttf); }), 7072);
}
