/* PFM files: metrics read from a synthetic file, the widths of the extent
 * table and of fixed-pitch fonts, the character set against the requested
 * encoding (including the re-ordering for an encoding that WinAnsi covers),
 * and the files that are refused, each with its message. */

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../font/font_fixture.h"

namespace {

/* the fields a test sets; the file is built from them */
struct Pfm {
    // The defaults describe a file that loads, so a test changes only the fields it is about.
    // build() writes the values as they stand, which lets a test ask for an invalid file.
    unsigned version = 0x0100;
    unsigned ascent = 700;
    unsigned italic = 0;
    unsigned weight = 400;
    unsigned charset = 0;
    unsigned pitchfamily = 0x21;        /* variable pitch, Swiss */
    unsigned maxwidth = 900;
    unsigned first = 32, last = 127;
    // When not empty it must hold last - first + 1 values, 96 for 32 .. 127, because build()
    // indexes it with c - first.
    std::vector<unsigned> widths;       /* first .. last; empty: 500 each */
    int capheight = 650, xheight = 450, descent = 210, slant = 0;
    int ulofs = 120, ulwidth = 60;
    std::string device = "PostScript";
    std::string name = "Pfm-Case";
    bool table = true;                  /* write the extent table */
    // The three overrides are tested with >= 0, so -1 switches them off and 0 would be a real
    // length or offset.
    long cut = -1;                      /* keep only this many bytes */
    long driverinfo = -1;               /* override the name's offset */
    long extent = -1;                   /* override the table's offset */
};

// The low byte goes first, and the string must already reach off + 1. A negative value arrives as
// unsigned and keeps its low 16 bits: a slant of -125 becomes 0xFF83 and is stored as 83 FF.
void put16(std::string &s, size_t off, unsigned v)
{
    s[off] = (char) (v & 0xFF);
    s[off + 1] = (char) ((v >> 8) & 0xFF);
}

void put32(std::string &s, size_t off, unsigned long v)
{
    for (int i = 0; i < 4; i++)
        s[off + i] = (char) ((v >> (8 * i)) & 0xFF);
}

std::string build(const Pfm &f)
{
    // The fixed part is 210 zero bytes, and what is not set below stays 0. The table and then the
    // name are appended, so the offset of each has to be taken from s.size() just before it is
    // written.
    std::string s(210, '\0');
    put16(s, 0, f.version);
    put16(s, 74, f.ascent);
    s[80] = (char) f.italic;
    put16(s, 83, f.weight);
    s[85] = (char) f.charset;
    s[90] = (char) f.pitchfamily;
    put16(s, 93, f.maxwidth);
    s[95] = (char) f.first;
    s[96] = (char) f.last;
    put16(s, 161, (unsigned) f.capheight);
    put16(s, 163, (unsigned) f.xheight);
    put16(s, 167, (unsigned) f.descent);
    put16(s, 169, (unsigned) f.slant);
    put16(s, 179, (unsigned) f.ulofs);
    put16(s, 181, (unsigned) f.ulwidth);
    // The replaced range is as long as the new text, so nothing moves: the ten letters of
    // PostScript fill 199 .. 208 and byte 209 stays as the closing NUL. A device name must not
    // exceed ten bytes for this to hold.
    s.replace(199, f.device.size(), f.device);

    if (f.table) {
        // s.size() is still 210 here, the place of the first entry. Entries take two bytes, low
        // byte first, so 32 .. 127 adds 192 bytes.
        put32(s, 123, f.extent >= 0 ? (unsigned long) f.extent : s.size());
        for (unsigned c = f.first; c <= f.last && c >= f.first; c++) {
            unsigned w = f.widths.empty() ? 500 : f.widths[c - f.first];
            s += (char) (w & 0xFF);
            s += (char) (w >> 8);
        }
    } else if (f.extent >= 0) {
        // An offset without a table: the case with the last code below the first passes 210, which
        // lies inside the file, so the offset itself is not what is out of range.
        put32(s, 123, (unsigned long) f.extent);
    }
    // After the default table the name starts at 210 + 192 = 402. This line has to stand after the
    // table is appended and before the name is.
    put32(s, 139, f.driverinfo >= 0 ? (unsigned long) f.driverinfo
                                    : s.size());
    s += f.name + '\0';
    // The size is stored before the cut, so a shortened file still states its full length: 411
    // bytes for the defaults, which is 402 plus eight letters and the NUL.
    put32(s, 2, s.size());
    if (f.cut >= 0)
        s.resize((size_t) f.cut);
    return s;
}

/* loads the file as "Pfm-Case"; the handle or -1 with *err */
int load_pfm(FontDoc &d, const Pfm &f, const char *enc = "winansi",
             const char *opts = "", int *err = NULL)
{
    d.pvf("Pfm-Case.pfm", build(f));
    return d.load("Pfm-Case", enc, opts, err);
}

std::vector<unsigned> ramp(unsigned first, unsigned last)
{
    // A width is 300 plus its code, so it tells which code it was read for: 332 belongs to 32 and
    // 427 to 127.
    std::vector<unsigned> w;
    for (unsigned c = first; c <= last; c++)
        w.push_back(300 + c);
    return w;
}

} // namespace

TEST(PfmLoad, MetricsAndProportionalWidths)
{
    FontDoc d;
    Pfm f;
    f.name = "Pfm-Case-Italic";
    f.widths = ramp(32, 127);
    f.italic = 1;
    // The slant counts tenths of a degree: -125 loads as -12.5, and the descriptor below prints it
    // as -12.
    f.slant = -125;
    f.weight = 700;
    f.pitchfamily = 0x11;       /* Roman: serif */
    int h = load_pfm(d, f);
    ASSERT_EQ(h, 0) << errmsg(d.p);

    pdf_font *font = &d.p->fonts[h];
    EXPECT_STREQ(font->ft.name, "Pfm-Case-Italic");
    EXPECT_EQ(font->ft.m.type, fnt_Type1);
    EXPECT_EQ(font->ft.enc, pdc_winansi);
    EXPECT_EQ(font->ft.weight, 700);
    EXPECT_DOUBLE_EQ(font->ft.m.italicAngle, -12.5);
    EXPECT_EQ(font->ft.m.isFixedPitch, 0);
    EXPECT_EQ(font->ft.m.defwidth, 332);
    EXPECT_NE(std::string(font->metricfilename).find("Pfm-Case.pfm"),
              std::string::npos);
    // 31 and 128 are the neighbours of the table's range, so an index off by one would show.
    // Outside the range this font answers 250.
    struct { int code, width; } widths[] = {
        {32, 332}, {65, 365}, {127, 427}, {31, 250}, {128, 250}, {0, 250},
    };
    for (const auto &w : widths)
        EXPECT_EQ(fnt_get_glyphwidth(w.code, &font->ft), w.width) << w.code;

    d.use(h);
    long id = font->obj_id;
    std::string pdf = d.finish();
    checked_file(pdf, "pfm_metrics");
    std::string dict = pdf_object(pdf, id);
    EXPECT_NE(dict.find("/BaseFont/Pfm-Case-Italic\n"), std::string::npos);
    EXPECT_NE(dict.find("/Widths[250 250"), std::string::npos) << dict;
    EXPECT_NE(dict.find("250\n332 333 334 "), std::string::npos) << dict;
    /* Serif, Nonsymbolic, Italic and ForceBold */
    EXPECT_EQ(pdf_object(pdf, pdf_ref(dict, "/FontDescriptor")),
              "<</Type/FontDescriptor\n/Flags 262242\n/Ascent 700\n"
              "/CapHeight 650\n/Descent -210\n/FontBBox[-50 -210 900 700]\n"
              "/FontName/Pfm-Case-Italic\n/ItalicAngle -12\n/StemV 166\n"
              "/XHeight 450\n>>\n");
}

TEST(PfmLoad, FixedPitchWidths)
{
    struct Case {
        const char *what;
        Pfm f;
        const char *opts;
        int width;
        int outside;            /* codes 0 and 255 */
    };
    // Without a table maxwidth is the only width the file offers, so it is expected for the codes
    // 0 and 255 too.
    Pfm fixed;
    fixed.pitchfamily = 0x30;   /* fixed pitch, Modern */
    fixed.table = false;
    fixed.maxwidth = 600;
    // The pitch byte still says variable here; that the font counts as fixed pitch comes from its
    // 96 equal entries.
    Pfm same;
    same.widths.assign(96, 480);
    const Case cases[] = {
        {"no width table", fixed, "", 600, 600},
        {"monospace", fixed, "monospace 500", 500, 500},
        {"monospace over a width table", Pfm(), "monospace 444", 444, 444},
        /* codes outside the table keep the default 250 */
        {"one width in the table", same, "", 480, 250},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FontDoc d;
        int h = load_pfm(d, c.f, "winansi", c.opts);
        ASSERT_GE(h, 0) << errmsg(d.p);
        pdf_font *font = &d.p->fonts[h];
        EXPECT_EQ(font->ft.m.isFixedPitch, 1);
        for (int code : {32, 65, 127})
            EXPECT_EQ(fnt_get_glyphwidth(code, &font->ft), c.width) << code;
        for (int code : {0, 255})
            EXPECT_EQ(fnt_get_glyphwidth(code, &font->ft), c.outside)
                << code;
        d.use(h);
        long id = font->obj_id;
        std::string pdf = d.finish();
        checked_file(pdf, "pfm_fixed");
        std::string descr =
            pdf_object(pdf, pdf_ref(pdf_object(pdf, id), "/FontDescriptor"));
        // The lowest bit of the flags is FixedPitch. The other bits depend on more than the pitch
        // and are left out of the comparison.
        long flags = std::stol(descr.substr(descr.find("/Flags ") + 7));
        EXPECT_EQ(flags & 1, 1) << descr;
    }
}

TEST(PfmLoad, CharacterSetAndEncoding)
{
    /* the widths are the codes' own numbers, so a re-ordering shows */
    Pfm win;
    win.first = 32;
    win.last = 255;
    win.widths = ramp(32, 255);
    Pfm symbol = win;
    symbol.charset = 2;
    Pfm decorative = win;
    // The charset stays 0 here, so the family in the high digit is what makes this a symbol font.
    decorative.pitchfamily = 0x51;
    Pfm eastern = win;
    eastern.charset = 238;

    struct Case {
        const char *what;
        Pfm f;
        const char *enc;
        const char *encname;    /* the font's encoding afterwards */
        bool towinansi;
        int code, width;        /* a width in the font's encoding */
    };
    const Case cases[] = {
        {"winansi", win, "winansi", "winansi", false, 0x80, 300 + 0x80},
        {"iso8859-1 becomes winansi", win, "iso8859-1", "winansi", false,
         0xE9, 300 + 0xE9},
        {"iso8859-15 is recoded", win, "iso8859-15", "iso8859-15", true,
         0xA4, 300 + 0x80},       /* the euro sign is 0x80 in WinAnsi */
        {"symbol font with auto", symbol, "auto", "builtin", false, 0x41,
         300 + 0x41},
        {"decorative is a symbol font", decorative, "auto", "builtin", false,
         0x41, 300 + 0x41},
        {"symbol font with builtin", symbol, "builtin", "builtin", false,
         0x41, 300 + 0x41},
        {"cp1250 font", eastern, "cp1250", "cp1250", false, 0xA5,
         300 + 0xA5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FontDoc d;
        int h = load_pfm(d, c.f, c.enc);
        ASSERT_GE(h, 0) << errmsg(d.p);
        pdf_font *font = &d.p->fonts[h];
        EXPECT_STREQ(pdf_get_encoding_name(d.p, font->ft.enc, font),
                     c.encname);
        EXPECT_EQ(font->towinansi != pdc_invalidenc, c.towinansi);
        EXPECT_EQ(fnt_get_glyphwidth(c.code, &font->ft), c.width);

        d.use(h);
        long id = font->obj_id;
        std::string pdf = d.finish();
        checked_file(pdf, "pfm_charset");
        if (c.towinansi) {
            /* written in WinAnsi order again */
            std::string dict = pdf_object(pdf, id);
            EXPECT_NE(dict.find("/Encoding/WinAnsiEncoding"),
                      std::string::npos) << dict;
            size_t at = dict.find("/Widths[");
            ASSERT_NE(at, std::string::npos);
            std::string list = dict.substr(at + 8);
            std::vector<long> w;
            // stol skips leading blanks and reports how far it read. The separators after a number
            // are skipped as well, so the loop condition sees the closing bracket before stol
            // would be called on it and throw.
            for (size_t i = 0; i < list.size() && list[i] != ']';) {
                size_t used = 0;
                w.push_back(std::stol(list.substr(i), &used));
                i += used;
                while (i < list.size() && (list[i] == ' ' || list[i] == '\n'))
                    i++;
            }
            ASSERT_EQ(w.size(), 256u);
            // The euro sign, at 0xA4 in the font's own encoding, is back at 0x80 in the written
            // list, so 428 stands at index 128.
            EXPECT_EQ(w[0x80], 300 + 0x80);
            EXPECT_EQ(w[0x41], 300 + 0x41);
        }
    }
}

TEST(PfmLoad, RefusedFiles)
{
    Pfm good;
    Pfm badversion = good;
    badversion.version = 0x0300;
    Pfm v2 = good;
    v2.version = 0x0200;
    Pfm cut198 = good;
    // 198 bytes end before the device name at 199; 205 bytes keep its first six letters, PostSc.
    cut198.cut = 198;
    Pfm cut205 = good;
    cut205.cut = 205;
    Pfm device = good;
    device.device = "PCL/HP LJ ";
    Pfm farname = good;
    farname.driverinfo = 100000;
    Pfm fartable = good;
    fartable.extent = 100000;
    Pfm cuttable = good;
    // 40 bytes of table are 20 of the 96 widths. The name at 402 is lost as well.
    cuttable.cut = 210 + 40;
    Pfm reversed = good;
    reversed.first = 100;
    reversed.last = 90;
    reversed.table = false;
    reversed.extent = 210;
    Pfm notable = good;
    notable.table = false;
    Pfm charset99 = good;
    charset99.charset = 99;
    Pfm symbol = good;
    symbol.charset = 2;

    struct Case {
        const char *what;
        Pfm f;
        const char *enc;
        int errnum;
        const char *tail;
    };
    const Case cases[] = {
        {"version 0x0300", badversion, "winansi", 2500,
         "Corrupt PFM font file Pfm-Case.pfm"},
        {"198 bytes", cut198, "winansi", 2500, "Corrupt PFM font file"},
        {"205 bytes", cut205, "winansi", 2500, "Corrupt PFM font file"},
        {"other device", device, "winansi", 2500, "Corrupt PFM font file"},
        {"name beyond the file", farname, "winansi", 2500,
         "Corrupt PFM font file"},
        {"width table beyond the file", fartable, "winansi", 2500,
         "Corrupt PFM font file"},
        {"width table cut", cuttable, "winansi", 2500,
         "Corrupt PFM font file"},
        {"last code below the first", reversed, "winansi", 2500,
         "Corrupt PFM font file"},
        {"variable pitch without width table", notable, "winansi", 2500,
         "Corrupt PFM font file"},
        {"charset 99", charset99, "winansi", 2550,
         "Folvex doesn't support encoding (dfCharSet 99 in PFM file "
         "unknown)"},
        {"symbol font with winansi", symbol, "winansi", 2502,
         "Font doesn't support encoding"},
        {"characters the font lacks", good, "iso8859-2", 2502,
         "Font doesn't support encoding"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FontDoc d;
        d.set("errorpolicy", "return");
        int err = 0;
        EXPECT_EQ(load_pfm(d, c.f, c.enc, "", &err), -1);
        EXPECT_EQ(err, c.errnum) << errmsg(d.p);
        std::string msg = errmsg(d.p);
        EXPECT_EQ(msg.rfind("Font 'Pfm-Case' with encoding '", 0), 0u) << msg;
        ASSERT_GE(msg.size(), strlen(c.tail));
        EXPECT_NE(msg.find(c.tail), std::string::npos) << msg;
        // A refused file must leave no font record behind, and the document must still accept
        // another font and finish.
        EXPECT_EQ(d.p->fonts_number, 0);
        d.use(d.load("Helvetica", "winansi"));
        checked_file(d.finish(), "pfm_bad");
    }

    /* version 2 files are read like version 1 */
    FontDoc d;
    EXPECT_EQ(load_pfm(d, v2), 0) << errmsg(d.p);
}

TEST(PfmLoad, NameRunningToTheEndOfTheFile)
{
    Pfm f;
    std::string file = build(f);
    // The size field still says 411 while 410 bytes are left, and the name ends with the file
    // instead of a NUL.
    file.pop_back();            /* the name's NUL */
    FontDoc d;
    d.pvf("Pfm-Case.pfm", file);
    int h = d.load("Pfm-Case", "winansi");
    ASSERT_GE(h, 0) << errmsg(d.p);
    EXPECT_STREQ(d.p->fonts[h].ft.name, "Pfm-Case");
}
