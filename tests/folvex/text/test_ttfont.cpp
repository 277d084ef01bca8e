/* TrueType and OpenType fonts as PDF fonts: loading by file name, through
 * the resource file and from collections, widths and descriptor values,
 * FontFile2 and FontFile3 embedding read back by the external tools, the
 * encodings a font ends up with, symbol fonts, and the refusals of damaged
 * or restricted fonts under the error policy. */

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../font/font_fixture.h"
#include "pc_logging.h"

namespace {

// FOLVEX_TEST_DATA has to be a string literal, since the directory is joined to it at compile
// time. The same path serves as the library's search path and for the tests' own direct reads.
const std::string kTtf = FOLVEX_TEST_DATA "/ttf";
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kNimbus[] =
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

/* ---- sfnt files taken apart and put together again ---------------------- */

uint32_t be32(const std::string &s, size_t at)
{
    // Each byte goes through unsigned char because plain char may be signed, and a byte of 0x80 or
    // more would then spread ones over the higher bits. Widening to uint32_t before the shift by
    // 24 keeps the top byte out of the sign bit of an int. The caller must keep at + 3 inside the
    // string.
    return ((uint32_t) (unsigned char) s[at] << 24) |
           ((uint32_t) (unsigned char) s[at + 1] << 16) |
           ((uint32_t) (unsigned char) s[at + 2] << 8) |
           (uint32_t) (unsigned char) s[at + 3];
}

// Overwrites two bytes in place, high byte first, and does not make the string longer. Bits above
// the low 16 are dropped, so 0x12345 is stored as 23 45.
void put16(std::string &s, size_t at, unsigned v)
{
    s[at] = (char) (v >> 8);
    s[at + 1] = (char) v;
}

void put32(std::string &s, size_t at, uint32_t v)
{
    put16(s, at, v >> 16);
    put16(s, at + 2, v & 0xFFFF);
}

// Pairs of tag and data in directory order. A vector keeps that order, allows access by position
// (t[2] in the collection test) and lets a table be added under any tag.
typedef std::vector<std::pair<std::string, std::string>> tables_t;

// Reads the table count from bytes 4 and 5, then one 16-byte entry per table from offset 12 on:
// the tag at 0, the data offset at 8, the length at 12. The checksum at 4 is ignored. Offsets
// count from the start of the string, so the font must be a standalone one. An offset beyond the
// end makes substr throw, while a length that is too big is merely cut short.
tables_t split_font(const std::string &font)
{
    tables_t t;
    int n = ((unsigned char) font[4] << 8) | (unsigned char) font[5];
    for (int i = 0; i < n; i++) {
        size_t e = 12 + 16 * (size_t) i;
        t.emplace_back(font.substr(e, 4),
                       font.substr(be32(font, e + 8), be32(font, e + 12)));
    }
    return t;
}

// The inverse of split_font: header, directory, then the table data in the order of the vector.
// Checksums and the search fields of the header stay 0, so a test that changes a table has nothing
// else to update. The version must be exactly four bytes, because the fields after it are
// addressed by fixed offsets.
std::string join_font(const tables_t &t, const std::string &version)
{
    std::string head = version;
    head += std::string(8, '\0');
    put16(head, 4, (unsigned) t.size());
    std::string dir, body;
    // Table data begins right behind the directory: for ten tables at 12 + 160 = 172.
    size_t pos = 12 + 16 * t.size();
    for (const auto &tab : t) {
        std::string e = tab.first + std::string(12, '\0');
        // The offset is taken before this table is appended to the body, so it points at the
        // table's first byte.
        put32(e, 8, (uint32_t) (pos + body.size()));
        put32(e, 12, (uint32_t) tab.second.size());
        dir += e;
        // Zero bytes fill the table up to a multiple of four so that the next one starts aligned,
        // while the directory holds the unpadded length. 54 bytes get 2 more; a length that is
        // already a multiple of four gets (4 - 0) % 4 = 0.
        body += tab.second + std::string((4 - tab.second.size() % 4) % 4, 0);
    }
    return head + dir + body;
}

// Returns a reference so that the cases can change a table in place. It refers into the vector and
// becomes invalid when tables are added or removed. If a tag occurs twice, the first one counts.
// An unknown tag is recorded as a test failure, and the static string only gives the function
// something to return.
std::string &table(tables_t &t, const char *tag)
{
    for (auto &tab : t)
        if (tab.first == tag)
            return tab.second;
    static std::string none;
    ADD_FAILURE() << "no table " << tag;
    return none;
}

// Removes the first table with the tag and does nothing if there is none. It returns straight
// after the erase, which has shifted the later elements down.
void drop(tables_t &t, const char *tag)
{
    for (size_t i = 0; i < t.size(); i++)
        if (t[i].first == tag) {
            t.erase(t.begin() + (long) i);
            return;
        }
}

// Reads the file anew on each call, so each case starts from unchanged bytes.
std::string tiny() { return slurp(kTtf + "/tiny.ttf"); }

/* a document whose search path holds the fixtures */
struct TtDoc : FontDoc {
    TtDoc() { set("SearchPath", kTtf.c_str()); }

    /* loads the bytes as the virtual file "<name>.ttf" */
    int load_bytes(const std::string &name, const std::string &font,
                   const char *enc = "winansi", const char *opts = "",
                   int *err = NULL)
    {
        // The virtual file has the extension but the font is asked for by the bare name, so the
        // load has to find it through the search by file name. Error messages then quote the name
        // with ".ttf".
        pvf((name + ".ttf").c_str(), font);
        return load(name.c_str(), enc, opts, err);
    }

    /* selects the font and shows text, so that it is written */
    void show(int font, const char *text, double size = 100)
    {
        // The rendering checks rely on the position 10, 50 and the default size of 100; other
        // values move the glyph away from the pixels they probe. A failed assertion leaves only
        // this helper, and the calling test goes on.
        ASSERT_EQ(raised(p, [&] {
            pdf__setfont(p, font, size);
            pdf__set_text_pos(p, 10, 50);
            pdf__show_text(p, text, 0, pdc_false);
        }), 0) << errmsg(p);
    }
};

/* the dictionary of the font object and the descriptor it refers to */
struct FontObjects {
    std::string dict, descr;
};

FontObjects font_objects(const std::string &pdf, long id)
{
    FontObjects o;
    o.dict = pdf_object(pdf, id);
    o.descr = pdf_object(pdf, pdf_ref(o.dict, "/FontDescriptor"));
    return o;
}

/* the decoded data of a stream object */
std::string stream_data(const std::string &path, long id)
{
    std::string out;
    std::string tmp = path + ".stream";
    // The stream goes into a temporary file because it is binary and is compared byte for byte,
    // which leaves the captured output for messages. The option makes qpdf undo the filters, so a
    // compressed and an uncompressed stream give the same result.
    int st = run("qpdf --show-object=" + std::to_string(id) +
                 " --filtered-stream-data '" + path + "' > '" + tmp + "'",
                 &out);
    EXPECT_EQ(st, 0) << out;
    std::string data = slurp(tmp);
    std::remove(tmp.c_str());
    return data;
}

std::string tool(const std::string &cmd)
{
    std::string out;
    EXPECT_EQ(run(cmd, &out), 0) << out;
    return out;
}

/* a page rendered at 72 dpi is dark at x, y (from the top) */
bool dark_at(const std::string &path, int x, int y)
{
    std::string ppm = path + ".ppm";
    // Without an output name pdftoppm writes the image to standard output. At 72 dpi one pixel is
    // one point, so a PDF height y on the 200 high page is row 200 - y.
    tool("pdftoppm -r 72 -singlefile '" + path + "' > '" + ppm + "'");
    std::string img = slurp(ppm);
    std::remove(ppm.c_str());
    int rgb[3] = {255, 255, 255};
    pixel(img, x, y, rgb);
    // Every channel has to be below the middle, so a strongly coloured pixel such as pure red does
    // not pass for text.
    return rgb[0] < 128 && rgb[1] < 128 && rgb[2] < 128;
}

} // namespace

TEST(TtFont, LoadByFileNameGivesExactMetricsAndWidths)
{
    TtDoc d;
    int h = d.load("tiny", "winansi");
    // The first font loaded into a fresh document gets handle 0.
    ASSERT_EQ(h, 0) << errmsg(d.p);
    pdf_font *f = &d.p->fonts[h];
    EXPECT_STREQ(f->ft.name, "FolvexTiny");
    EXPECT_EQ(f->ft.m.type, fnt_TrueType);
    EXPECT_EQ(f->ft.enc, pdc_winansi);
    EXPECT_EQ(f->ft.numglyphs, 5);

    /* 2048 units per em: 651 -> 317.87, 1401 -> 684.08; AE is the glyph
     * whose advance of 40960 units only fits unsigned; Adieresis and Aring
     * come from the glyph id array of the cmap */
    struct { int code, width, gid; } rows[] = {
        {' ', 318, 1}, {'A', 684, 2}, {'B', 600, 3}, {0xC4, 600, 3},
        {0xC5, 684, 2}, {0xC6, 20000, 4}, {'C', 500, 0}, {0, 500, 0},
    };
    // Read as signed, the advance 40960 would be -24576 and give AE a width of -12000 instead of
    // 20000. 'C' and code 0 map to glyph 0, the glyph for missing characters, and take its width
    // of 500.
    for (const auto &r : rows) {
        EXPECT_EQ(fnt_get_glyphwidth(r.code, &f->ft), r.width) << r.code;
        EXPECT_EQ(f->ft.code2gid[r.code], r.gid) << r.code;
    }

    d.show(h, "AB");
    long id = f->obj_id;
    std::string pdf = d.finish();
    std::string path = checked_file(pdf, "tt_tiny");
    FontObjects o = font_objects(pdf, id);
    // rfind with position 0 can match only at the very start, so this tests how the dictionary
    // begins without searching the rest of it.
    EXPECT_EQ(o.dict.rfind("<</Type/Font\n/Subtype/TrueType\n"
                           "/BaseFont/FolvexTiny\n", 0), 0u) << o.dict;
    EXPECT_NE(o.dict.find("/FirstChar 0\n/LastChar 255\n/Widths[500 500"),
              std::string::npos) << o.dict;
    EXPECT_NE(o.dict.find("/Encoding/WinAnsiEncoding\n"), std::string::npos);
    /* descender -640 -> -312.5 and xMin -128 -> -62.5 round away from 0 */
    EXPECT_EQ(o.descr, "<</Type/FontDescriptor\n/Flags 32\n/Ascent 750\n"
                       "/CapHeight 700\n/Descent -313\n"
                       "/FontBBox[-63 -313 1000 900]\n/FontName/FolvexTiny\n"
                       "/ItalicAngle 0\n/StemV 88\n/XHeight 500\n>>\n");
    EXPECT_NE(tool("pdftotext '" + path + "' -").find("AB"),
              std::string::npos);
}

TEST(TtFont, EmbeddedTrueTypeIsFontFile2WithTheWholeFile)
{
    TtDoc d;
    // Compression is switched on so that the font stream has a filter to check, and the comparison
    // below runs on data that had to be decoded.
    ASSERT_EQ(raised(d.p, [&] { pdf__set_value(d.p, "compress", 6); }), 0);
    int h = d.load("tiny", "winansi", "embedding");
    ASSERT_EQ(h, 0) << errmsg(d.p);
    d.show(h, "A");
    long id = d.p->fonts[h].obj_id;
    std::string pdf = d.finish();
    std::string path = checked_file(pdf, "tt_embed");
    FontObjects o = font_objects(pdf, id);
    long ff = pdf_ref(o.descr, "/FontFile2");
    ASSERT_GT(ff, 0) << o.descr;
    std::string stream = pdf_object(pdf, ff);
    EXPECT_NE(stream.find("/Filter/FlateDecode"), std::string::npos);
    // The length is an indirect object, so the reference is followed to an object that holds just
    // the number and a newline. It counts the font before compression, which is why it equals the
    // size of the file.
    long l1 = pdf_ref(stream, "/Length1");
    EXPECT_EQ(pdf_object(pdf, l1), std::to_string(tiny().size()) + "\n");
    EXPECT_EQ(stream_data(path, ff), tiny());

    std::string fonts = tool("pdffonts '" + path + "'");
    EXPECT_NE(fonts.find("FolvexTiny"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find(" yes "), std::string::npos) << fonts;
    /* the box of "A" at 100 points from x 10, y 50 */
    EXPECT_TRUE(dark_at(path, 40, 200 - 80));
    // "A" is 684 / 1000 * 100 = 68.4 points wide, so its box runs from x 10 to 78.4 and x 90 must
    // stay white. Row 200 - 80 = 120 lies 30 points above the baseline.
    EXPECT_FALSE(dark_at(path, 90, 200 - 80));
}

TEST(TtFont, ResourceFileFontOutlineNamesTheFile)
{
    TtDoc d;
    // The alias on the left is what the document asks for. The name reported afterwards still
    // comes from the font file, as the next check shows.
    d.set("FontOutline", ("Tiny Alias=" + kTtf + "/tiny.ttf").c_str());
    int h = d.load("Tiny Alias", "winansi", "embedding");
    ASSERT_EQ(h, 0) << errmsg(d.p);
    EXPECT_STREQ(d.p->fonts[h].ft.name, "FolvexTiny");
    EXPECT_EQ(fnt_get_glyphwidth('A', &d.p->fonts[h].ft), 684);
    d.show(h, "A");
    checked_file(d.finish(), "tt_outline");
}

TEST(TtFont, StyleMonospaceAndMacRoman)
{
    TtDoc d;
    int bold = d.load("tiny", "winansi", "fontstyle Bold");
    int mono = d.load("tiny", "winansi", "monospace 500");
    int mac = d.load("tiny", "macroman");
    EXPECT_FALSE(d.p->fonts[bold].metricflags & font_bold);
    int ebcdic = d.load("tiny", "ebcdic");
    ASSERT_GE(ebcdic, 0) << errmsg(d.p);
    EXPECT_EQ(d.p->fonts[ebcdic].towinansi, pdc_winansi);
    ASSERT_GE(bold, 0) << errmsg(d.p);
    ASSERT_GE(mono, 0) << errmsg(d.p);
    ASSERT_GE(mac, 0) << errmsg(d.p);
    // Without embedding the bold style shows up as a descriptor flag and a ",Bold" name suffix.
    // The separate font_bold metric flag is set in the embedded case further down.
    EXPECT_TRUE(d.p->fonts[bold].ft.m.flags & FNT_FORCEBOLD);
    // The option replaces the font's own widths for every code, including "A" with its 684. ASSERT
    // stops at the first wrong code instead of reporting up to 256 of them.
    for (int c = 0; c < 256; c++)
        ASSERT_EQ(fnt_get_glyphwidth(c, &d.p->fonts[mono].ft), 500) << c;
    /* the Macintosh subtable maps code 0x80 (Adieresis) to glyph "A",
     * the Windows one maps U+00C4 to "B" */
    EXPECT_EQ(d.p->fonts[mac].ft.enc, pdc_macroman);
    EXPECT_EQ(fnt_get_glyphwidth(0x80, &d.p->fonts[mac].ft), 684);
    EXPECT_EQ(d.p->fonts[mac].ft.code2gid[0x80], 2);

    for (int h : {bold, mono, mac, ebcdic})
        d.show(h, "A");
    long bid = d.p->fonts[bold].obj_id;
    long cid = d.p->fonts[ebcdic].obj_id;
    long mid = d.p->fonts[mac].obj_id;
    std::string pdf = d.finish();
    checked_file(pdf, "tt_styles");
    EXPECT_NE(pdf_object(pdf, bid).find("/BaseFont/FolvexTiny,Bold\n"),
              std::string::npos);
    EXPECT_NE(pdf_object(pdf, mid).find("/Encoding/MacRomanEncoding\n"),
              std::string::npos);
    // PDF has no predefined EBCDIC encoding, so the font is written with WinAnsi, in line with the
    // towinansi value checked above.
    EXPECT_NE(pdf_object(pdf, cid).find("/Encoding/WinAnsiEncoding\n"),
              std::string::npos);

    /* an embedded font simulates the style instead of naming it */
    TtDoc e;
    int embold = e.load("tiny", "winansi", "fontstyle Bold embedding");
    ASSERT_GE(embold, 0) << errmsg(e.p);
    EXPECT_TRUE(e.p->fonts[embold].metricflags & font_bold);
    e.show(embold, "A");
    long ebid = e.p->fonts[embold].obj_id;
    std::string epdf = e.finish();
    checked_file(epdf, "tt_embold");
    EXPECT_NE(pdf_object(epdf, ebid).find("/BaseFont/FolvexTiny\n"),
              std::string::npos);
}

TEST(TtFont, SymbolFontGetsBuiltinWithWarningAndSymbolicFlag)
{
    // The process id keeps test runs in parallel apart, and removing an old file first makes sure
    // the message found later comes from this run.
    std::string log = testing::TempDir() + "folvex_ttsym_" +
                      std::to_string((long) getpid()) + ".log";
    std::remove(log.c_str());
    {
        TtDoc d;
        ASSERT_EQ(raised(d.p, [&] {
            pdc_set_logg_options(d.p->pdc, ("filename=" + log +
                                            " classes={warning=1}").c_str());
        }), 0) << errmsg(d.p);
        int h = d.load("tinysym", "winansi");
        ASSERT_GE(h, 0) << errmsg(d.p);
        pdf_font *f = &d.p->fonts[h];
        EXPECT_EQ(f->ft.enc, pdc_builtin);
        EXPECT_TRUE(f->ft.issymbfont);
        EXPECT_TRUE(f->ft.m.flags & FNT_SYMBOL);
        /* codes address U+F0xx; glyph 3 shares the last advance width */
        EXPECT_EQ(fnt_get_glyphwidth(0x20, &f->ft), 318);
        EXPECT_EQ(fnt_get_glyphwidth(0x41, &f->ft), 684);
        EXPECT_EQ(fnt_get_glyphwidth(0x42, &f->ft), 684);
        EXPECT_EQ(f->ft.code2gid[0x42], 3);
        d.show(h, "AB");
        long id = f->obj_id;
        std::string pdf = d.finish();
        checked_file(pdf, "tt_sym");
        std::string dict = pdf_object(pdf, id);
        // With the builtin encoding the dictionary has no /Encoding entry, which leaves the
        // mapping of codes to the font's own tables.
        EXPECT_EQ(dict.find("/Encoding"), std::string::npos) << dict;

        /* "auto" asks for no warning */
        TtDoc d2;
        ASSERT_GE(d2.load("tinysym", "auto"), 0) << errmsg(d2.p);
    }
    // Both documents went out of scope with the block above, so the log is read only after they
    // have been destroyed.
    std::string text = slurp(log);
    EXPECT_NE(text.find("Font doesn't support encoding (encoding 'builtin' "
                        "will be used)"), std::string::npos) << text;
    std::remove(log.c_str());
}

TEST(TtFont, OpenTypeCffIsEmbeddedAsFontFile3)
{
    TtDoc d;
    int h = d.load("tinycff", "winansi", "embedding");
    ASSERT_EQ(h, 0) << errmsg(d.p);
    pdf_font *f = &d.p->fonts[h];
    EXPECT_EQ(f->ft.m.type, fnt_Type1C);
    EXPECT_STREQ(f->ft.name, "FolvexTinyCFF");
    EXPECT_EQ(fnt_get_glyphwidth('A', &f->ft), 600);
    tables_t otf = split_font(slurp(kTtf + "/tinycff.otf"));
    // Table tags are four bytes long, so the trailing space belongs to the tag.
    std::string cff = table(otf, "CFF ");
    EXPECT_EQ(f->cff_length, cff.size());
    d.show(h, "A");
    long id = f->obj_id;
    std::string pdf = d.finish();
    std::string path = checked_file(pdf, "tt_cff");
    FontObjects o = font_objects(pdf, id);
    EXPECT_EQ(o.dict.rfind("<</Type/Font\n/Subtype/Type1\n"
                           "/BaseFont/FolvexTinyCFF\n", 0), 0u) << o.dict;
    long ff = pdf_ref(o.descr, "/FontFile3");
    ASSERT_GT(ff, 0) << o.descr;
    EXPECT_NE(pdf_object(pdf, ff).find("/Subtype/Type1C"), std::string::npos);
    // Only the bare CFF table is embedded, not the OpenType file around it. A TrueType font, in
    // contrast, goes in as the whole file.
    EXPECT_EQ(stream_data(path, ff), cff);
    std::string fonts = tool("pdffonts '" + path + "'");
    EXPECT_NE(fonts.find("Type 1C"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find(" yes "), std::string::npos) << fonts;
    EXPECT_TRUE(dark_at(path, 40, 200 - 80));
}

TEST(TtFont, CollectionMembersByNumberAndByName)
{
    TtDoc d;
    // The resource points at the collection without a member number, so the member has to be found
    // by comparing its name with the name asked for. In the rows below "name:number" selects
    // directly, and an empty number means member 0.
    d.set("FontOutline",
          ("FolvexTiny-Bold=" + kTtf + "/tiny2.ttc").c_str());
    struct { const char *name, *psname; } rows[] = {
        {"tiny2:0", "FolvexTiny"},
        {"tiny2:", "FolvexTiny"},
        {"tiny2:1", "FolvexTiny-Bold"},
        {"FolvexTiny-Bold", "FolvexTiny-Bold"},     /* searched by name */
        {"tiny1:0", "FolvexTiny-Bold"},             /* one member */
    };
    std::vector<long> ids;
    for (const auto &r : rows) {
        int h = d.load(r.name, "winansi", "embedding");
        ASSERT_GE(h, 0) << r.name << ": " << errmsg(d.p);
        pdf_font *f = &d.p->fonts[h];
        EXPECT_STREQ(f->ft.name, r.psname) << r.name;
        EXPECT_EQ(fnt_get_glyphwidth('A', &f->ft), 684) << r.name;

        /* the member is a standalone font: its tables lie inside the
         * image, 4-byte aligned */
        std::string img((const char *) f->ft.img, f->ft.filelen);
        // split_font counts offsets from the start of the image, so this works only if the
        // member's directory has been rewritten from offsets in the collection to offsets in the
        // image.
        tables_t t = split_font(img);
        EXPECT_EQ(t.size(), 10u);
        for (int i = 0; i < (int) t.size(); i++)
            EXPECT_EQ(be32(img, 12 + 16 * (size_t) i + 8) % 4, 0u);
        // The length stays the real 54 bytes; the padding for alignment is not counted.
        EXPECT_EQ(table(t, "head").size(), 54u);
        d.show(h, "A");
        ids.push_back(f->obj_id);
    }
    std::string pdf = d.finish();
    std::string path = checked_file(pdf, "tt_ttc");
    std::string fonts = tool("pdffonts '" + path + "'");
    size_t embedded = 0;
    // The text searched for spans the encoding column and the yes of the embedded column, so a
    // font that is listed but not embedded is not counted. There must be five, one for each loaded
    // name, although only two PostScript names occur.
    for (size_t at = 0; (at = fonts.find("WinAnsi          yes", at)) !=
                        std::string::npos; at++)
        embedded++;
    EXPECT_EQ(embedded, 5u) << fonts;
    EXPECT_TRUE(dark_at(path, 40, 200 - 80));

    int err = 0;
    TtDoc d2;
    d2.set("errorpolicy", "return");
    // The collection has two members, so number 9 selects none. The bare "tiny2" below fails with
    // the same error, as no member has that name.
    EXPECT_EQ(d2.load("tiny2:9", "winansi", "", &err), -1);
    EXPECT_EQ(err, 7074) << errmsg(d2.p);
    EXPECT_EQ(d2.load("tiny2", "winansi", "", &err), -1);
    EXPECT_EQ(err, 7074) << errmsg(d2.p);

    /* counts and lengths beyond the file are refused before anything is
     * allocated for them */
    std::string many = "ttcf" + std::string("\0\1\0\0\x7F\xFF\xFF\xFF", 8) +
                       std::string(16, '\0');
    /* one member whose 40 directory entries share the same data */
    tables_t t = split_font(tiny());
    const std::string &data = t[2].second;
    // The explicit length keeps the zero bytes, at which a plain C string would end. The header
    // says version 1.0, one member, at offset 0x10 = 16, directly behind these 4 + 12 bytes.
    std::string onebig = "ttcf" + std::string("\0\1\0\0\0\0\0\1\0\0\0\x10",
                                              12);
    std::string mem = std::string("\0\1\0\0", 4) + std::string(8, '\0');
    put16(mem, 4, 40);
    for (int i = 0; i < 40; i++) {
        std::string e = t[2].first + std::string(12, '\0');
        // Offsets count from the start of the collection: 16 bytes of collection header, 12 of
        // member header and 40 entries of 16 bytes put the data at 668. Each entry names the same
        // bytes, so the lengths add up to 40 times the data that is there.
        put32(e, 8, 16 + 12 + 16 * 40);
        put32(e, 12, (uint32_t) data.size());
        mem += e;
    }
    onebig += mem + data;
    struct { const char *what; const std::string &font; } bad[] = {
        {"member count beyond the file", many},
        {"overlapping tables", onebig},
    };
    int serial = 0;
    for (const auto &b : bad) {
        std::string file = "badttc" + std::to_string(++serial);
        d2.pvf((file + ".ttc").c_str(), b.font);
        EXPECT_EQ(d2.load((file + ":0").c_str(), "winansi", "", &err), -1)
            << b.what;
        // 7073 reports a damaged file, unlike the 7074 above for a member that cannot be found.
        EXPECT_EQ(err, 7073) << b.what << ": " << errmsg(d2.p);
    }
}

TEST(TtFont, DamagedAndRefusedFontsFailByThePolicy)
{
    struct Case {
        const char *what;
        std::string font;
        const char *opts;
        int errnum;
    };
    std::vector<Case> cases;
    // Builds a case from a fresh copy of the tiny font. The change is passed as a plain function
    // pointer, so the lambdas below must not capture anything.
    auto with = [&](const char *what, void (*change)(tables_t &), int errnum,
                    const char *opts = "") {
        tables_t t = split_font(tiny());
        change(t);
        cases.push_back({what, join_font(t, std::string("\0\1\0\0", 4)),
                         opts, errnum});
    };

    cases.push_back({"cut to 1000 bytes", tiny().substr(0, 1000), "", 7073});
    // 60 bytes hold the header and three complete entries (12 + 3 * 16), fewer than the header
    // announces.
    cases.push_back({"cut inside the directory", tiny().substr(0, 60), "",
                     7073});
    with("no cmap", [](tables_t &t) { drop(t, "cmap"); }, 7073);
    with("no head", [](tables_t &t) { drop(t, "head"); }, 7073);
    with("no hmtx", [](tables_t &t) { drop(t, "hmtx"); }, 7073);
    with("no post", [](tables_t &t) { drop(t, "post"); }, 7073);
    // A font without outlines has its own error, 7076, shared by a missing glyf table, an empty
    // one and a font with a single glyph. The other tables dropped here count as damage, except
    // for name with 7078.
    with("no glyf", [](tables_t &t) { drop(t, "glyf"); }, 7076);
    with("no loca", [](tables_t &t) { drop(t, "loca"); }, 7073);
    with("empty glyf", [](tables_t &t) { table(t, "glyf").clear(); }, 7076);
    with("no name", [](tables_t &t) { drop(t, "name"); }, 7078);
    with("bitmap font", [](tables_t &t) {
        // The head table stays in place, so the mere presence of bhed decides the refusal.
        t.emplace_back("bhed", table(t, "head"));
    }, 7060);
    with("units per em 0", [](tables_t &t) {
        // Offset 18 holds the units per em. Widths are scaled by 1000 / units, so 0 cannot be
        // worked with.
        put16(table(t, "head"), 18, 0);
    }, 7073);
    with("numberOfHMetrics 0", [](tables_t &t) {
        // Offset 34 of hhea holds the number of full advance entries. Glyphs beyond them share the
        // last advance, which does not exist when the number is 0.
        put16(table(t, "hhea"), 34, 0);
    }, 7073);
    with("numberOfHMetrics above the glyph count", [](tables_t &t) {
        // One more than the font's five glyphs, the smallest value that is out of range.
        put16(table(t, "hhea"), 34, 6);
    }, 7073);
    with("one glyph", [](tables_t &t) {
        put16(table(t, "maxp"), 4, 1);
        // Lowered together with the glyph count, because a larger number here would be the damage
        // of the case above and not a font with just one glyph.
        put16(table(t, "hhea"), 34, 1);
    }, 7076);
    with("name table of format 1", [](tables_t &t) {
        put16(table(t, "name"), 0, 1);
    }, 7073);
    with("name table without records", [](tables_t &t) {
        put16(table(t, "name"), 2, 0);
    }, 7073);
    with("only non-Latin names", [](tables_t &t) {
        std::string &n = table(t, "name");
        /* every record Windows, every character with a high byte */
        int count = ((unsigned char) n[2] << 8) | (unsigned char) n[3];
        // Records are 12 bytes long and start at offset 6, each with its platform first; 3 is
        // Windows, where names have two bytes per character.
        for (int i = 0; i < count; i++)
            put16(n, 6 + 12 * (size_t) i, 3);
        // Everything behind the records is character data. Filled with 0x30 it reads as U+3030
        // throughout, so no record yields a Latin name.
        for (size_t i = 6 + 12 * (size_t) count; i < n.size(); i++)
            n[i] = '\x30';
    }, 7078);
    with("format 4 not ended by 0xFFFF", [](tables_t &t) {
        std::string &c = table(t, "cmap");
        // The header takes 4 bytes and each record 8, so this reads the offset field, 4 bytes into
        // the second record.
        uint32_t sub = be32(c, 4 + 8 + 4);
        int segx2 = ((unsigned char) c[sub + 6] << 8) |
                    (unsigned char) c[sub + 7];
        // The end codes start at offset 14 of the subtable, and segx2 is the size of that array in
        // bytes. With four segments it is 8, and the last end code is at 14 + 8 - 2 = 20. Format 4
        // requires 0xFFFF there.
        put16(c, sub + 14 + (size_t) segx2 - 2, 0xFFFE);
    }, 7073);
    with("only a (0,0) format 4 cmap", [](tables_t &t) {
        std::string &c = table(t, "cmap");
        /* drop the Macintosh record, make the other one (0,0) */
        std::string rec = c.substr(12, 8);
        put16(rec, 0, 0);
        put16(rec, 2, 0);
        std::string nc = c.substr(0, 4) + rec + c.substr(20);
        put16(nc, 2, 1);
        // Taking out one 8-byte record moves the subtables 8 bytes forward, so the offset of the
        // remaining record shrinks by the same amount.
        put32(nc, 8, be32(rec, 4) - 8);
        c = nc;
    }, 7064);
    with("restricted licence", [](tables_t &t) {
        put16(table(t, "OS/2"), 8, 0x0002);
    }, 7068, "embedding");
    with("restricted with further bits", [](tables_t &t) {
        // The restriction is the bit 0x0002. Further bits are set here, so comparing the whole
        // value with 2 would miss it.
        put16(table(t, "OS/2"), 8, 0x0302);
    }, 7068, "embedding");
    {
        // Built by hand because the helper above starts from the tiny text font, and this case
        // needs the symbol font.
        tables_t t = split_font(slurp(kTtf + "/tinysym.ttf"));
        drop(t, "OS/2");
        cases.push_back({"symbol font without OS/2",
                         join_font(t, std::string("\0\1\0\0", 4)), "",
                         7066});
    }
    cases.push_back({"CID-keyed CFF", slurp(kTtf + "/tinycid.otf"), "",
                     7004});

    int serial = 0;
    for (const auto &c : cases) {
        // A new document for each case, so the count of 0 fonts below shows that the failed load
        // left no entry behind.
        TtDoc d;
        d.set("errorpolicy", "return");
        int err = 0;
        std::string name = "damaged" + std::to_string(++serial);
        EXPECT_EQ(d.load_bytes(name, c.font, "winansi", c.opts, &err), -1)
            << c.what;
        EXPECT_EQ(err, c.errnum) << c.what << ": " << errmsg(d.p);
        // Only the message for damaged files is checked for the file name; the other errors are
        // compared by number alone.
        if (c.errnum == 7073) {
            EXPECT_NE(errmsg(d.p).find("Corrupt TrueType font file '" +
                                       name + ".ttf'"), std::string::npos)
                << errmsg(d.p);
        }
        EXPECT_EQ(d.p->fonts_number, 0) << c.what;
        /* the document is not harmed */
        d.show(d.load("Helvetica", "winansi"), "A");
        checked_file(d.finish(), "tt_bad");
    }

    /* the restricted font loads without embedding, and other licence
     * values embed */
    for (unsigned fstype : {0x0002u, 0x0004u, 0x0008u}) {
        tables_t t = split_font(tiny());
        put16(table(t, "OS/2"), 8, fstype);
        TtDoc d;
        const char *opts = fstype == 2 ? "" : "embedding";
        int h = d.load_bytes("lic", join_font(t, std::string("\0\1\0\0", 4)),
                             "winansi", opts);
        EXPECT_GE(h, 0) << fstype << ": " << errmsg(d.p);
    }

    /* under the default policy a damaged font throws */
    TtDoc d;
    int err = 0;
    EXPECT_EQ(d.load_bytes("cut", tiny().substr(0, 1000), "winansi", "",
                           &err), -1);
    EXPECT_EQ(err, 7073);
}

TEST(TtFont, NotAFontFileIsPassedOver)
{
    /* a ".ttf" file that is no font leaves the search to the other
     * sources: here none is left */
    TtDoc d;
    d.set("errorpolicy", "return");
    int err = 0;
    EXPECT_EQ(d.load_bytes("nofont", std::string(64, 'x'), "winansi", "",
                           &err), -1);
    // Bytes without a font signature count as "not found" (2516), whereas a file that starts like
    // a font and then breaks off is reported as corrupt (7073).
    EXPECT_EQ(err, 2516) << errmsg(d.p);
}

TEST(TtFont, SystemTrueTypeAndOpenTypeFonts)
{
    std::string dejavu = slurp(kDejaVu);
    std::string nimbus = slurp(kNimbus);
    // The system fonts must be installed. A missing one ends the test here with the name of its
    // package instead of as a puzzling load error later.
    ASSERT_FALSE(dejavu.empty()) << kDejaVu << " (fonts-dejavu-core)";
    ASSERT_FALSE(nimbus.empty()) << kNimbus << " (fonts-urw-base35)";

    TtDoc d;
    ASSERT_EQ(raised(d.p, [&] { pdf__set_value(d.p, "compress", 6); }), 0);
    d.set("FontOutline", (std::string("DejaVuSans=") + kDejaVu).c_str());
    d.set("FontOutline", (std::string("NimbusSans=") + kNimbus).c_str());
    int emb = d.load("DejaVuSans", "winansi", "embedding");
    // The same file as the embedded font above, but without embedding: the two must end up as
    // separate font objects, the second with the style in its name.
    int bold = d.load("DejaVuSans", "winansi", "fontstyle Bold");
    int cff = d.load("NimbusSans", "winansi", "embedding");
    ASSERT_GE(emb, 0) << errmsg(d.p);
    ASSERT_GE(bold, 0) << errmsg(d.p);
    ASSERT_GE(cff, 0) << errmsg(d.p);
    for (int h : {emb, bold, cff})
        d.show(h, "Hello", 20);
    long eid = d.p->fonts[emb].obj_id;
    long bid = d.p->fonts[bold].obj_id;
    long cid = d.p->fonts[cff].obj_id;
    std::string pdf = d.finish();
    std::string path = checked_file(pdf, "tt_system");

    FontObjects e = font_objects(pdf, eid);
    EXPECT_NE(e.dict.find("/BaseFont/DejaVuSans\n"), std::string::npos);
    EXPECT_NE(e.descr.find("/FontName/DejaVuSans\n"), std::string::npos);
    long ff = pdf_ref(e.descr, "/FontFile2");
    EXPECT_NE(pdf_object(pdf, ff).find("/Filter/FlateDecode"),
              std::string::npos);
    EXPECT_EQ(pdf_object(pdf, pdf_ref(pdf_object(pdf, ff), "/Length1")),
              std::to_string(dejavu.size()) + "\n");
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole font files.
    EXPECT_TRUE(stream_data(path, ff) == dejavu);
    EXPECT_NE(pdf_object(pdf, bid).find("/BaseFont/DejaVuSans,Bold\n"),
              std::string::npos);

    FontObjects c = font_objects(pdf, cid);
    long ff3 = pdf_ref(c.descr, "/FontFile3");
    tables_t nt = split_font(nimbus);
    EXPECT_TRUE(stream_data(path, ff3) == table(nt, "CFF "));

    std::string fonts = tool("pdffonts '" + path + "'");
    EXPECT_NE(fonts.find("Type 1C"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;

    /* the first 1000 bytes of the file are not a font */
    TtDoc d2;
    d2.set("errorpolicy", "return");
    int err = 0;
    EXPECT_EQ(d2.load_bytes("DejaVuCut", dejavu.substr(0, 1000), "winansi",
                            "", &err), -1);
    // The cut file still starts with a valid signature, so it is taken for a TrueType font and
    // refused as corrupt rather than passed over.
    EXPECT_EQ(err, 7073);
    EXPECT_NE(errmsg(d2.p).find("'DejaVuCut.ttf'"), std::string::npos);
    d2.show(d2.load("Helvetica", "winansi"), "A");
    checked_file(d2.finish(), "tt_cut");
}

TEST(TtFont, FontLogTellsTheChoices)
{
    std::string log = testing::TempDir() + "folvex_ttlog_" +
                      std::to_string((long) getpid()) + ".log";
    std::remove(log.c_str());
    {
        TtDoc d;
        ASSERT_EQ(raised(d.p, [&] {
            pdc_set_logg_options(d.p->pdc, ("filename=" + log +
                                            " classes={font=7}").c_str());
        }), 0) << errmsg(d.p);
        // Each load contributes its own lines: the text font its names and glyph mapping, the
        // symbol font the (3,0) cmap entry, the collection its member count.
        ASSERT_GE(d.load("tiny", "winansi"), 0) << errmsg(d.p);
        ASSERT_GE(d.load("tinysym", "builtin"), 0) << errmsg(d.p);
        ASSERT_GE(d.load("tiny2:1", "macroman"), 0) << errmsg(d.p);
    }
    std::string text = slurp(log);
    const char *lines[] = {
        "\tTrueType font with 10 tables detected\n",
        "\tTrueType Collection font with 2 single fonts detected\n",
        "\tChecking font #2 \n",
        "\tUsed cmap table entry:\n\t\tplatformID: 3,  encodingID:  1,  "
        "tableFormat:  4  (text font)\n",
        "\t\tplatformID: 3,  encodingID:  0,  tableFormat:  4  "
        "(symbol font)\n",
        "\tFull font name: \"Folvex Tiny\"\n\tPostScript font name: "
        "\"FolvexTiny\"\n\tFont embedding: false\n\tVertical font: false\n",
        "\tNumber of Glyphs: 5\n",
        "\n\t\tGlyph mapping for 5 glyphs:\n",
        "\t\t\tUCS2: 0041: ",
    };
    // Each piece is searched from the start of the log, so the order in which the lines appear is
    // not checked.
    for (const char *l : lines)
        EXPECT_NE(text.find(l), std::string::npos) << l;
    std::remove(log.c_str());
}
