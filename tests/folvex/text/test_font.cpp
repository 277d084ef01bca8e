/* Font loading and font output: the failure table under errorpolicy=return,
 * the font cache, style resolution of the standard fonts, widths by
 * encoding, the font objects written at document end, unused fonts and
 * shared encoding objects.  The workers run inside core try frames; fonts
 * are marked as used the way text output marks them. */

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../font/font_fixture.h"
#include "temp_files.h"
#include "p_params.h"
#include "pc_encoding.h"
#include "pc_logging.h"
#include "pc_output.h"

namespace {

// Rows with a null message pin only the error number. The message, when given, is compared as a
// whole, so a change of wording in the library shows up here.
struct LoadFailure {
    const char *name;
    const char *encoding;
    const char *options;
    int errnum;
    const char *message;        /* the whole message with its prefix */
};

} // namespace

/* ---- loading -------------------------------------------------------------- */

TEST(FontLoad, FailuresUnderPolicyReturnKeepTheirMessage)
{
    // The table below stores only the pointer from c_str(), so the string has to outlive the
    // table. 129 bytes is one more than the 128 that the name limit allows.
    static const std::string longname(129, 'x');
    const LoadFailure cases[] = {
        {"NoSuchFont", "winansi", "", 2516,
         "Font 'NoSuchFont' with encoding 'winansi': Font file (AFM, PFM, "
         "TTF, OTF etc.) or host font not found"},
        {"Helvetica", "unicode", "", 2012,
         "Font 'Helvetica' with encoding 'unicode': Unicode and glyph id "
         "addressing not supported in Folvex Vosk"},
        {"Helvetica", "glyphid", "", 2012, NULL},
        {"Helvetica", "winansi", "embedding", 2517,
         "Font 'Helvetica' with encoding 'winansi': Font cannot be embedded "
         "(PFA or PFB font file not found)"},
        {"Courier", "winansi", "monospace 600", 1430,
         "Font 'Courier' with encoding 'winansi': Option 'monospace' "
         "ignored"},
        {longname.c_str(), "winansi", "", 7007, NULL},
        {"Helvetica", "no-such-encoding", "", 1552, NULL},
    };

    // A fresh document for each row makes the counts below absolute: no font may be registered
    // after the failure, and the good font that follows must get handle 0.
    for (const auto &c : cases) {
        FontDoc d;
        d.set("errorpolicy", "return");
        // No row expects -1, so a number that was never delivered cannot pass for the right one.
        int err = -1;
        int h = d.load(c.name, c.encoding, c.options, &err);

        EXPECT_EQ(h, -1) << c.name << " " << c.encoding;
        EXPECT_EQ(err, c.errnum) << c.name << " " << c.encoding << ": "
                                 << errmsg(d.p);
        if (c.message != NULL) {
            EXPECT_EQ(errmsg(d.p), c.message);
        }
        // A failed load must not leave a half-filled record behind. If it did, the next good font
        // would get handle 1 instead of 0.
        EXPECT_EQ(d.p->fonts_number, 0);
        /* the document goes on: a good font still loads */
        EXPECT_EQ(d.load("Helvetica", "winansi"), 0) << errmsg(d.p);
    }
}

// An empty option list and an explicit errorpolicy=exception have to act alike, so both run
// through the same checks.
TEST(FontLoad, FailureThrowsUnderDefaultAndExceptionPolicy)
{
    for (const char *opts : {"", "errorpolicy=exception"}) {
        FontDoc d;
        int h = 0;
        // The worker is called directly inside raised(), because the exception itself is under
        // test. raised() gives back the number of the error thrown by the lambda, or 0 when it ran
        // through.
        int err = raised(d.p, [&] {
            h = pdf__load_font(d.p, "NoSuchFont", 0, "winansi", opts);
        });
        EXPECT_EQ(err, 2516) << opts;
        EXPECT_NE(errmsg(d.p).find("Font 'NoSuchFont' with encoding "
                                   "'winansi': "), std::string::npos);
    }
    /* and the option overrides the context's policy the other way round */
    FontDoc d;
    // The context keeps its default policy here, so the option in the load call alone turns the
    // exception into a result of -1.
    int err = -1;
    EXPECT_EQ(d.load("NoSuchFont", "winansi", "errorpolicy=return", &err), -1);
    EXPECT_EQ(err, 2516);
}

// Both sides of the limit are tried. With 128 bytes the name is accepted and merely not found,
// which gives 2516; one byte more gives 7007 instead.
TEST(FontLoad, NameOf128BytesIsSearchedAnd129Fail7007)
{
    FontDoc d;
    d.set("errorpolicy", "return");
    int err = 0;
    EXPECT_EQ(d.load(std::string(128, 'y').c_str(), "winansi", "", &err), -1);
    EXPECT_EQ(err, 2516);
    EXPECT_EQ(d.load(std::string(129, 'y').c_str(), "winansi", "", &err), -1);
    EXPECT_EQ(err, 7007);
    EXPECT_NE(errmsg(d.p).find("(max. 128 characters)"), std::string::npos);
}

// An empty argument is reported by the name of the parameter, so the two calls differ in their
// message and not in their number.
TEST(FontLoad, EmptyNameOrEncodingRaises1100)
{
    FontDoc d;
    d.set("errorpolicy", "return");
    int err = 0;
    d.load("Helvetica", "", "", &err);
    EXPECT_EQ(err, 1100);
    EXPECT_NE(errmsg(d.p).find("'encoding'"), std::string::npos);
    d.load("", "winansi", "", &err);
    EXPECT_EQ(err, 1100);
    // err still holds 1100 from the first call, so it is the parameter name in the message that
    // proves the second call failed for its own reason.
    EXPECT_NE(errmsg(d.p).find("'fontname'"), std::string::npos);
}

TEST(FontLoad, RefusedOptionsRaise1438)
{
    FontDoc d;
    // Each option is tried alone, and err goes back to 0 in every round so that the number of an
    // earlier refusal cannot satisfy the check.
    for (const char *opt : {"kerning", "subsetting", "vertical",
                            "autocidfont"}) {
        int err = 0;
        d.load("Helvetica", "winansi", opt, &err);
        EXPECT_EQ(err, 1438) << opt;
    }
}

// The cache compares the resolved font and not the request as typed. Helvetica with fontstyle=Bold
// and plain Helvetica-Bold therefore end in one record with one handle.
TEST(FontCache, StyleRequestsShareOneFont)
{
    FontDoc d;
    int a = d.load("Helvetica", "winansi", "fontstyle=Bold");
    int b = d.load("Helvetica", "winansi", "fontstyle=Bold");
    int c = d.load("Helvetica-Bold", "winansi");
    ASSERT_EQ(a, 0) << errmsg(d.p);
    EXPECT_EQ(b, a);
    EXPECT_EQ(c, a);
    EXPECT_EQ(d.p->fonts_number, 1);

    pdf_font *f = &d.p->fonts[a];
    EXPECT_STREQ(f->ft.name, "Helvetica-Bold");
    EXPECT_STREQ(f->apiname, "Helvetica-Bold");
    // The bold request was met by choosing a real bold font, so no style is left to apply and the
    // record says normal, just as for a direct load of Helvetica-Bold.
    EXPECT_EQ(f->opt.fontstyle, fnt_Normal);

    /* another encoding or style is another font; "@" and "Times" resolve */
    EXPECT_EQ(d.load("Helvetica-Bold", "macroman"), 1);
    // Handles count up with each new font: 0 is Helvetica-Bold in winansi, 1 the same in macroman,
    // 2 plain Helvetica and 3 Times-Italic. The leading "@" does not make a separate font, so the
    // next load finds handle 2 again.
    EXPECT_EQ(d.load("@Helvetica", "winansi"), 2);
    EXPECT_EQ(d.load("Helvetica", "winansi"), 2);
    int t = d.load("Times", "winansi", "fontstyle=Italic");
    ASSERT_EQ(t, 3) << errmsg(d.p);
    EXPECT_STREQ(d.p->fonts[t].ft.name, "Times-Italic");
    EXPECT_EQ(d.p->fonts_number, 4);
}

// The same pair of loads is run under two policies, since the outcome depends on them: by default
// the cached font is handed back, under policy return the request fails.
TEST(FontCache, EmbeddingRequestOnCachedFontWarnsOrFails)
{
    {
        FontDoc d;
        ASSERT_EQ(d.load("Helvetica", "winansi"), 0);
        /* legacy: a warning, the same font */
        EXPECT_EQ(d.load("Helvetica", "winansi", "embedding"), 0);
    }
    {
        FontDoc d;
        d.set("errorpolicy", "return");
        ASSERT_EQ(d.load("Helvetica", "winansi"), 0);
        int err = 0;
        EXPECT_EQ(d.load("Helvetica", "winansi", "embedding", &err), -1);
        EXPECT_EQ(err, 2569);
        // The refused request neither adds a second record nor removes the cached one.
        EXPECT_EQ(d.p->fonts_number, 1);
    }
}

// Five names times four encodings make twenty different fonts, enough to pass the seventeenth. The
// handle is the index in the array, so n must match after each load.
TEST(FontArray, SeventeenthFontGrowsTheArrayAndHandlesStay)
{
    FontDoc d;
    static const char *const encs[] = {"winansi", "macroman", "ebcdic",
                                       "iso8859-2"};
    static const char *const names[] = {"Helvetica", "Courier", "Times-Roman",
                                        "Times-Bold", "Courier-Bold"};
    int n = 0;
    for (const char *name : names)
        for (const char *enc : encs) {
            ASSERT_EQ(d.load(name, enc), n) << name << " " << enc << ": "
                                            << errmsg(d.p);
            n++;
        }
    EXPECT_EQ(d.p->fonts_capacity, 32);
    // A handle is an index and stays good when the array grows, while a pointer to an entry taken
    // before the growth need not. The loads below show that the cache search still finds the first
    // and the last entry.
    EXPECT_STREQ(d.p->fonts[0].ft.name, "Helvetica");
    EXPECT_EQ(d.load("Helvetica", "winansi"), 0);
    // Courier-Bold is name 4 and iso8859-2 is encoding 3, both counted from 0, so the handle is 4
    // * 4 + 3 = 19.
    EXPECT_EQ(d.load("Courier-Bold", "iso8859-2"), 19);
}

/* ---- metrics of a loaded standard font ------------------------------------ */

TEST(FontMetrics, WinAnsiAndAsciiWidthsOfStandardFonts)
{
    // The code is a byte in the encoding of the font and not a Unicode value: 0x80 is the Euro
    // here only because the fonts are loaded with winansi.
    struct Row {
        const char *font;
        int code;
        int width;
    };
    const Row rows[] = {
        {"Helvetica", ' ', 278},     {"Helvetica", 'H', 722},
        {"Helvetica", 'e', 556},     {"Helvetica", 'l', 222},
        {"Helvetica", 'o', 556},     {"Helvetica", '@', 1015},
        {"Helvetica", 0x80, 556},    /* Euro */
        {"Helvetica", 0x96, 556},    /* endash */
        {"Helvetica", 0xA0, 278},    /* no-break space: as space */
        {"Helvetica", 0xAD, 333},    /* soft hyphen: as hyphen */
        {"Helvetica", 0xC4, 667},    /* Adieresis */
        {"Helvetica", 0x81, 278},    /* unused code: the space width */
        {"Helvetica-Bold", 'H', 722}, {"Helvetica-Bold", 'l', 278},
        {"Times-Roman", 'H', 722},   {"Times-Roman", 'e', 444},
        {"Times-Bold", 'e', 444},    {"Times-Italic", 'H', 722},
        {"Courier", 'H', 600},       {"Courier", 0xE9, 600},
        {"Courier-BoldOblique", 0x80, 600},
    };
    FontDoc d;
    for (const auto &r : rows) {
        // Several rows name the same font. Repeated loads come from the cache and give the same
        // handle, so the rows can stand in any order.
        int h = d.load(r.font, "winansi");
        ASSERT_GE(h, 0) << r.font << ": " << errmsg(d.p);
        EXPECT_EQ(fnt_get_glyphwidth(r.code, &d.p->fonts[h].ft), r.width)
            << r.font << " code " << r.code;
    }
}

// Two kinds of values are told apart: those taken from the metrics of the font, and those
// estimated or simulated, which are marked as faked.
TEST(FontMetrics, StandardFontsGetTheirHeaderValues)
{
    FontDoc d;
    int h = d.load("Courier-Oblique", "winansi");
    ASSERT_GE(h, 0);
    fnt_font *ft = &d.p->fonts[h].ft;
    EXPECT_DOUBLE_EQ(ft->m.italicAngle, -11);
    // 0x63 is 1 + 2 + 32 + 64, in the descriptor flags of PDF fixed pitch, serif, nonsymbolic and
    // italic.
    EXPECT_EQ(ft->m.flags, 0x63u);
    // The slant belongs to the font itself, so neither style bit is set. The Symbol part below
    // covers the opposite case, a style that has to be simulated.
    EXPECT_EQ(d.p->fonts[h].metricflags & (font_italic | font_bold), 0);
    EXPECT_TRUE(ft->isstdfont);
    EXPECT_EQ(ft->m.ascender, 627);
    // 0.23 * 627 is 144.21, which is stored as 144. The ascender was present in the metrics, so
    // only the line gap counts as faked.
    EXPECT_EQ(ft->linegap, 144);      /* 0.23 x ascender, estimated */
    EXPECT_TRUE(pdf_font_get_is_faked(&d.p->fonts[h], font_linegap));
    EXPECT_FALSE(pdf_font_get_is_faked(&d.p->fonts[h], font_ascender));

    /* a requested style on a font without variants is simulated */
    h = d.load("Symbol", "builtin", "fontstyle=Bold");
    ASSERT_GE(h, 0) << errmsg(d.p);
    // A simulated bold leaves three traces that belong together: the faked mark, the weight of 700
    // and the force-bold flag of the descriptor.
    EXPECT_TRUE(pdf_font_get_is_faked(&d.p->fonts[h], font_bold));
    EXPECT_EQ(d.p->fonts[h].ft.weight, 700);
    EXPECT_TRUE(d.p->fonts[h].ft.m.flags & FNT_FORCEBOLD);
}

TEST(FontMetrics, LatinFontWithBuiltinGetsStandardEncodingWidths)
{
    FontDoc d;
    int h = d.load("Helvetica", "builtin");
    ASSERT_GE(h, 0) << errmsg(d.p);
    fnt_font *ft = &d.p->fonts[h].ft;
    // The encoding stays builtin although the widths follow the standard Latin codes. 0xE1 tells
    // the two apart: it is AE with 1000 here, while winansi has aacute at that code.
    EXPECT_EQ(ft->enc, pdc_builtin);
    EXPECT_EQ(fnt_get_glyphwidth('A', ft), 667);
    EXPECT_EQ(fnt_get_glyphwidth(' ', ft), 278);
    EXPECT_EQ(fnt_get_glyphwidth(0xA4, ft), 167);   /* fraction */
    EXPECT_EQ(fnt_get_glyphwidth(0xE1, ft), 1000);  /* AE */
    EXPECT_EQ(fnt_get_glyphwidth(0xC1, ft), 333);   /* grave */
    EXPECT_EQ(fnt_get_glyphwidth(0x80, ft), 278);   /* unused code */
}

// Symbol and ZapfDingbats are looked up by their own codes. Code 34 is the universal quantifier in
// Symbol, where a Latin font has the quotation mark.
TEST(FontMetrics, SymbolicFontsUseTheirOwnCodes)
{
    FontDoc d;
    int s = d.load("Symbol", "builtin");
    int z = d.load("ZapfDingbats", "builtin");
    ASSERT_GE(s, 0) << errmsg(d.p);
    ASSERT_GE(z, 0) << errmsg(d.p);
    EXPECT_EQ(fnt_get_glyphwidth(34, &d.p->fonts[s].ft), 713);  /* forall */
    EXPECT_EQ(fnt_get_glyphwidth(0xA0, &d.p->fonts[s].ft), 750);  /* Euro */
    EXPECT_EQ(fnt_get_glyphwidth(33, &d.p->fonts[z].ft), 974);
    EXPECT_EQ(fnt_get_glyphwidth(128, &d.p->fonts[z].ft), 390);
    EXPECT_EQ(fnt_get_glyphwidth(254, &d.p->fonts[z].ft), 918);
    EXPECT_NE(d.p->fonts[s].symenc, pdc_invalidenc);

    /* a winansi request finds no glyph in Symbol's list but the space and
     * so falls back to builtin with a warning */
    int w = d.load("Symbol", "winansi");
    ASSERT_GE(w, 0) << errmsg(d.p);
}

TEST(FontRecord, ReplacementCharacterAndSpace)
{
    FontDoc d;
    int h = d.load("Helvetica", "winansi");
    ASSERT_GE(h, 0);
    // The first value is the Unicode number of the no-break space and the second its code in the
    // font's encoding. They agree because winansi keeps that character at 160.
    EXPECT_EQ(d.p->fonts[h].replacementchar, 0xA0);
    EXPECT_EQ(d.p->fonts[h].replacementcode, 160);
    EXPECT_TRUE(d.p->fonts[h].issemantic);
    EXPECT_TRUE(d.p->fonts[h].asciispace);
    EXPECT_EQ(d.p->fonts[h].ft.spacechar, 32);

    h = d.load("ZapfDingbats", "builtin");
    ASSERT_GE(h, 0);
    // The font has no character to stand in, so the code falls back to 0 and the Unicode value is
    // -1, which cannot be mistaken for a character.
    EXPECT_EQ(d.p->fonts[h].replacementcode, 0);
    EXPECT_EQ(d.p->fonts[h].replacementchar, -1);
}

/* ---- output --------------------------------------------------------------- */

TEST(FontOutput, HelveticaWinAnsiDictionaryWidthsAndDescriptor)
{
    FontDoc d;
    int h = d.load("Helvetica", "winansi");
    ASSERT_EQ(h, 0);
    // Only fonts marked as used are written at document end. Without this call there would be no
    // font object to look at.
    d.use(h);
    // The object number is read before finish() ends the document. From then on it is the key for
    // finding the font in the finished text.
    long id = d.p->fonts[h].obj_id;
    std::string pdf = d.finish();
    checked_file(pdf, "font_helv");

    std::string dict = pdf_object(pdf, id);
    // The number of the descriptor is not known in advance, so it is read from the dictionary
    // first and then put into the expected text.
    long descr = pdf_ref(dict, "/FontDescriptor");
    const std::string head =
        "<</Type/Font\n/Subtype/Type1\n/BaseFont/Helvetica\n"
        "/FontDescriptor " + std::to_string(descr) + " 0 R\n"
        "/FirstChar 0\n/LastChar 255\n/Widths[";
    ASSERT_EQ(dict.substr(0, head.size()), head) << dict;
    std::string widths = dict.substr(head.size());
    // Each line holds sixteen widths, so these five cover codes 0 to 79. The first two lines are
    // control codes without a glyph and repeat the space width of 278; the fifth starts at code
    // 64, the at sign, with 1015.
    const char *lines[] = {
        "278 278 278 278 278 278 278 278 278 278 278 278 278 278 278 278\n",
        "278 278 278 278 278 278 278 278 278 278 278 278 278 278 278 278\n",
        "278 278 355 556 556 889 667 191 333 333 389 584 278 333 278 278\n",
        "556 556 556 556 556 556 556 556 556 556 278 278 584 584 584 556\n",
        "1015 667 667 722 722 667 611 778 722 278 500 667 556 833 722 778\n",
    };
    // The lines differ in length, because 1015 has four digits, so the position moves on by the
    // real length of each line.
    size_t at = 0;
    for (const char *line : lines) {
        EXPECT_EQ(widths.substr(at, strlen(line)), line);
        at += strlen(line);
    }
    /* 16 lines of 16, the last without a line end */
    size_t close = widths.find("]\n");
    ASSERT_NE(close, std::string::npos);
    EXPECT_EQ(std::count(widths.begin(), widths.begin() + close, '\n'), 15);
    EXPECT_EQ(widths.substr(close), "]\n/Encoding/WinAnsiEncoding\n>>\n");

    EXPECT_EQ(pdf_object(pdf, descr),
              "<</Type/FontDescriptor\n/Flags 32\n/Ascent 718\n"
              "/CapHeight 718\n/Descent -207\n"
              "/FontBBox[-665 -325 2028 1037]\n/FontName/Helvetica\n"
              "/ItalicAngle 0\n/StemV 88\n/XHeight 523\n>>\n");

    /* the page refers to it */
    EXPECT_NE(pdf.find("/Font<</F0 " + std::to_string(id) + " 0 R\n>>"),
              std::string::npos);
}

// The option removes /FirstChar, /LastChar and /Widths together. The dictionary is compared as a
// whole so that none of the three can stay behind.
TEST(FontOutput, DropCoreWidthsKeepsTheDescriptor)
{
    FontDoc d;
    int h = d.load("Times-Bold", "macroman", "dropcorewidths");
    ASSERT_EQ(h, 0);
    d.use(h);
    long id = d.p->fonts[h].obj_id;
    std::string pdf = d.finish();
    checked_file(pdf, "font_drop");
    long descr = pdf_ref(pdf_object(pdf, id), "/FontDescriptor");
    EXPECT_EQ(pdf_object(pdf, id),
              "<</Type/Font\n/Subtype/Type1\n/BaseFont/Times-Bold\n"
              "/FontDescriptor " + std::to_string(descr) + " 0 R\n"
              "/Encoding/MacRomanEncoding\n>>\n");
    // 262176 is 262144 + 32, the force-bold flag plus the nonsymbolic flag.
    EXPECT_NE(pdf_object(pdf, descr).find("/Flags 262176\n"),
              std::string::npos);
}

TEST(FontOutput, UnusedFontIsNotWrittenAndItsNumberIsFree)
{
    FontDoc d;
    int used = d.load("Helvetica", "winansi");
    int unused = d.load("Courier", "winansi");
    ASSERT_GE(unused, 0);
    d.use(used);
    // The object number is given out when the font is loaded, before it is known whether the font
    // will be used. An unused font therefore leaves a gap in the numbering which the
    // cross-reference table has to mark as free.
    long id = d.p->fonts[unused].obj_id;
    std::string pdf = d.finish();
    std::string path = checked_file(pdf, "font_unused");

    // The line end in front anchors the number: without it a search for object 5 would also hit
    // object 15.
    EXPECT_EQ(pdf.find("\n" + std::to_string(id) + " 0 obj"),
              std::string::npos);
    EXPECT_EQ(pdf.find("/Courier"), std::string::npos);

    // A cross-reference entry has ten digits, a space, five digits and another space, so the type
    // letter stands at index 17. "f" means free, "n" in use.
    EXPECT_EQ(xref_entry(pdf, id).substr(17), "f") << xref_entry(pdf, id);

    std::string out;
    // The external program pdffonts reads the file independently of the library, and the test
    // needs it to be installed.
    ASSERT_EQ(run("pdffonts '" + path + "'", &out), 0) << out;
    EXPECT_NE(out.find("Helvetica"), std::string::npos) << out;
    EXPECT_NE(out.find("Type 1"), std::string::npos) << out;
    EXPECT_EQ(out.find("Courier"), std::string::npos) << out;
}

TEST(FontOutput, FontsOfOneEncodingShareOneEncodingObject)
{
    FontDoc d;
    int a = d.load("Helvetica", "iso8859-2");
    int b = d.load("Times-Roman", "iso8859-2");
    ASSERT_GE(a, 0) << errmsg(d.p);
    ASSERT_GE(b, 0) << errmsg(d.p);
    d.use(a);
    d.use(b);
    long ida = d.p->fonts[a].obj_id;
    long idb = d.p->fonts[b].obj_id;
    std::string pdf = d.finish();
    checked_file(pdf, "font_shared_enc");

    std::string da = pdf_object(pdf, ida);
    std::string db = pdf_object(pdf, idb);
    size_t ea = da.find("/Encoding ");
    size_t eb = db.find("/Encoding ");
    ASSERT_NE(ea, std::string::npos) << da;
    ASSERT_NE(eb, std::string::npos) << db;
    // The reference is cut out as text up to the line end, for example "/Encoding 7 0 R", so equal
    // strings mean the same object.
    std::string refa = da.substr(ea, da.find('\n', ea) - ea);
    EXPECT_EQ(refa, db.substr(eb, db.find('\n', eb) - eb));

    // "/Encoding " has ten characters, so the number starts at index 10; stol stops at the space
    // behind it.
    long encid = std::stol(refa.substr(10));
    std::string enc = pdf_object(pdf, encid);
    // rfind() with position 0 can match only at the start of the string, which makes this a prefix
    // test.
    EXPECT_EQ(enc.rfind("<</Type/Encoding\n/BaseEncoding/WinAnsiEncoding\n"
                        "/Differences[0/.notdef\n", 0), 0u) << enc;
    EXPECT_NE(enc.find("/Aogonek\n"), std::string::npos) << enc;
    /* written once */
    EXPECT_EQ(pdf.find("/Type/Encoding", pdf.find("/Type/Encoding") + 1),
              std::string::npos);
}

// EBCDIC is not one of the encodings that PDF knows by name. The font is written with the
// predefined WinAnsiEncoding and not with an encoding object.
TEST(FontOutput, EbcdicFontIsWrittenAsWinAnsi)
{
    FontDoc d;
    int h = d.load("Courier", "ebcdic");
    ASSERT_GE(h, 0) << errmsg(d.p);
    d.use(h);
    long id = d.p->fonts[h].obj_id;
    std::string pdf = d.finish();
    checked_file(pdf, "font_ebcdic");
    std::string dict = pdf_object(pdf, id);
    EXPECT_NE(dict.find("/Encoding/WinAnsiEncoding\n"), std::string::npos)
        << dict;
    /* code 0 keeps the default width, every glyph of Courier is 600 */
    EXPECT_NE(dict.find("/Widths[600 600"), std::string::npos) << dict;
}

/* ---- the interface functions ---------------------------------------------- */

namespace {

// The client functions take nothing but the PDF object and return nothing, so they leave their
// result here for the test to read.
int g_handle;

void client_load_bad(PDF *p)
{
    PDF_set_parameter(p, "errorpolicy", "return");
    g_handle = PDF_load_font(p, "NoSuchFont", 0, "winansi", "");
}

// With hastobepos the first font is handed out as 1, where it would be 0 without the parameter.
void client_load_positive(PDF *p)
{
    PDF_set_parameter(p, "hastobepos", "true");
    g_handle = PDF_load_font(p, "Helvetica", 0, "winansi", "");
}

void client_findfont_bad_embed(PDF *p)
{
    g_handle = PDF_findfont(p, "Helvetica", "winansi", 2);
}

void client_findfont(PDF *p)
{
    g_handle = PDF_findfont(p, "Courier", "macroman", 0);
}

void client_load_outside_document(PDF *p)
{
    g_handle = PDF_load_font(p, "Helvetica", 0, "winansi", "");
}

} // namespace

// The handle column counts only in rows whose error number is 0. In the others the call is left by
// an exception before g_handle is assigned.
TEST(FontInterface, LoadFontAndFindfont)
{
    struct Case {
        client_fn body;
        bool document;
        int errnum;
        int handle;
    };
    const Case cases[] = {
        {client_load_bad, true, 0, -1},
        {client_load_positive, true, 0, 1},
        {client_findfont_bad_embed, true, 1106, -1},
        {client_findfont, true, 0, 0},
        {client_load_outside_document, false, 2100, -1},
    };
    for (const auto &c : cases) {
        // A new object for each row keeps parameters such as errorpolicy and hastobepos from
        // reaching the next row.
        PDF *p = PDF_new();
        ASSERT_NE(p, nullptr);
        if (c.document) {
            ASSERT_EQ(PDF_begin_document(p, "", 0, ""), 1);
        }
        // -2 is neither a handle nor the failure value -1, so a body that never stored a result is
        // noticed.
        g_handle = -2;
        EXPECT_EQ(client_call(p, c.body), c.errnum) << PDF_get_errmsg(p);
        if (c.errnum == 0) {
            EXPECT_EQ(g_handle, c.handle);
        }
        // Under policy return nothing is thrown, so this row passes with 0 above and the cause has
        // to be fetched from the object afterwards.
        if (c.body == client_load_bad) {
            EXPECT_EQ(PDF_get_errnum(p), 2516);
            EXPECT_NE(std::string(PDF_get_errmsg(p))
                          .find("Font 'NoSuchFont' with encoding 'winansi'"),
                      std::string::npos);
        }
        if (c.errnum == 1106) {
            EXPECT_STREQ(PDF_get_errmsg(p),
                         "Integer parameter 'embed' has bad value 2");
        }
        PDF_delete(p);
    }
}

TEST(FontParameters, MetricsByHandleAndCurrentFontSettings)
{
    FontDoc d;
    // Demo-Sym is looked for in the test data, so the search path must be set before it is loaded.
    d.set("SearchPath", FOLVEX_TEST_DATA "/afm");
    int h = d.load("Helvetica", "winansi");
    int s = d.load("Demo-Sym", "builtin");
    ASSERT_EQ(h, 0);
    ASSERT_EQ(s, 1) << errmsg(d.p);

    // Metrics are given for a font size of 1: an ascender of 718 in thousandths is reported as
    // 0.718. The highest code is a plain number and is not scaled.
    struct { const char *key; int font; double value; } values[] = {
        {"ascender", 0, 0.718}, {"descender", 0, -0.207},
        {"capheight", 0, 0.718}, {"xheight", 0, 0.523},
        {"fontmaxcode", 0, 255},
        {"ascender", 1, 0.72}, {"capheight", 1, 0.67}, {"xheight", 1, 0.475},
    };
    for (const auto &v : values) {
        double got = 0;
        ASSERT_EQ(raised(d.p, [&] {
            got = pdf__get_value(d.p, v.key, v.font);
        }), 0) << v.key << ": " << errmsg(d.p);
        EXPECT_NEAR(got, v.value, 1e-9) << v.key << " " << v.font;
    }
    struct { const char *key; int font; const char *value; } texts[] = {
        {"ascenderfaked", 0, "false"}, {"xheightfaked", 0, "false"},
        {"ascenderfaked", 1, "true"}, {"descenderfaked", 1, "true"},
    };
    for (const auto &t : texts) {
        const char *got = NULL;
        ASSERT_EQ(raised(d.p, [&] {
            got = pdf__get_parameter(d.p, t.key, t.font);
        }), 0) << t.key << ": " << errmsg(d.p);
        EXPECT_STREQ(got, t.value) << t.key << " " << t.font;
    }

    // Handles 0 and 1 exist, so 2 is the first one out of range.
    EXPECT_EQ(raised(d.p, [&] { pdf__get_value(d.p, "ascender", 2); }), 1118);
    /* without a current font */
    EXPECT_EQ(raised(d.p, [&] { pdf__get_parameter(d.p, "fontname", 0); }),
              2240);
    EXPECT_NE(errmsg(d.p).find("'fontname'"), std::string::npos);
    EXPECT_EQ(raised(d.p, [&] { pdf__get_value(d.p, "monospace", 0); }),
              2240);
}

TEST(FontOutput, ClientEncodingIsSharedAndFrozenByUse)
{
    FontDoc d;
    // Slots are filled in both ways the function allows: codes 32 to 126 and 129 by Unicode value
    // without a glyph name, code 128 by glyph name without a value. The widths checked below show
    // that either one leads to the glyph.
    ASSERT_EQ(raised(d.p, [&] {
        for (int c = 32; c < 127; c++)
            pdf__encoding_set_char(d.p, "client", c, NULL, c);
        pdf__encoding_set_char(d.p, "client", 128, "Euro", 0);
        pdf__encoding_set_char(d.p, "client", 129, NULL, 0x0141);
    }), 0) << errmsg(d.p);

    int a = d.load("Helvetica", "client");
    int b = d.load("Courier-Bold", "client");
    ASSERT_EQ(a, 0) << errmsg(d.p);
    ASSERT_EQ(b, 1) << errmsg(d.p);
    EXPECT_EQ(fnt_get_glyphwidth(128, &d.p->fonts[a].ft), 556);
    EXPECT_EQ(fnt_get_glyphwidth(129, &d.p->fonts[a].ft), 556);  /* Lslash */

    /* once a font uses it, the encoding cannot change */
    EXPECT_EQ(raised(d.p, [&] {
        pdf__encoding_set_char(d.p, "client", 130, NULL, 0x0142);
    }), 2610);

    d.use(a);
    d.use(b);
    long ida = d.p->fonts[a].obj_id;
    long idb = d.p->fonts[b].obj_id;
    std::string pdf = d.finish();
    std::string path = checked_file(pdf, "font_client_enc");

    // A positive number means that /Encoding refers to an object. A predefined encoding would be a
    // plain name there.
    long enca = pdf_ref(pdf_object(pdf, ida), "/Encoding");
    ASSERT_GT(enca, 0) << pdf_object(pdf, ida);
    EXPECT_EQ(pdf_ref(pdf_object(pdf, idb), "/Encoding"), enca);
    std::string enc = pdf_object(pdf, enca);
    EXPECT_EQ(enc.find("/BaseEncoding"), std::string::npos) << enc;
    // In a /Differences array a number sets the code of the next name and further names count up
    // from it. 128 is thus the Euro and 129 Lslash without a number of its own.
    EXPECT_NE(enc.find("128/Euro\n/Lslash\n"), std::string::npos) << enc;

    std::string out;
    ASSERT_EQ(run("pdffonts '" + path + "'", &out), 0) << out;
    EXPECT_NE(out.find("Helvetica"), std::string::npos) << out;
    EXPECT_NE(out.find("Courier-Bold"), std::string::npos) << out;
    EXPECT_NE(out.find("Custom"), std::string::npos) << out;
}

TEST(FontLogging, LoadAndDocumentEndAreLoggedInClassFont)
{
    std::string log = temp_name("font", "log") + ".log";
    // A log left from an earlier run could satisfy the searches below, so it is removed first.
    std::remove(log.c_str());
    {
        // The inner block destroys the document before the log is read, so what it writes on
        // closing is in the file as well.
        FontDoc d;
        ASSERT_EQ(raised(d.p, [&] {
            pdc_set_logg_options(d.p->pdc, ("filename=" + log +
                                            " classes={font=5}").c_str());
        }), 0) << errmsg(d.p);
        ASSERT_EQ(d.load("Helvetica", "winansi"), 0);
        // The second font is loaded and never marked as used, which brings out the " - but not
        // used" line at document end.
        ASSERT_EQ(d.load("Courier", "winansi"), 1);
        d.use(0);
        d.finish();
    }
    std::string text = slurp(log);
    // The pieces are searched for one by one, so neither their order nor the text between them is
    // fixed by this test.
    for (const char *line : {
             "\tCanonical font name: \"Helvetica\"\n",
             "\tFont not found in the Folvex font cache\n",
             "\tLoading metrics data for core font \"Courier\":\n",
             "\t\tFont type: Type1\n\t\tFlags: 32\n"
             "\t\tFontBBox: -665,-325  2028,1037\n",
             "\t\tweight: 401\n\t\tStdVW: 88\n",
             "\tProcessing font 0: \"Helvetica\" with encoding \"winansi\" "
             "and PDF object id ",
             " - but not used\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    std::remove(log.c_str());
}

/* The font file stream of an embedded outline font.  No outline reader
 * fills a record in this edition, so the test turns a loaded standard font
 * into an embedded TrueType font the way such a reader would leave it. */
namespace {

// inmemory is set by the caller; the other two members are filled in by embed_truetype().
struct EmbeddedCase {
    bool inmemory;
    std::string pdf;
    long font_id;
};

// The results go into the case because the ASSERT macros need a function that returns void. A
// failed assertion ends only this function, and the caller goes on with an empty file text.
void embed_truetype(EmbeddedCase &c, const std::string &data,
                    const std::string &path)
{
    FontDoc d;
    int h = d.load("Helvetica", "winansi");
    ASSERT_EQ(h, 0);
    pdf_font *f = &d.p->fonts[h];
    f->ft.m.type = fnt_TrueType;
    f->opt.embedding = pdc_true;
    f->ft.embedded = pdc_true;
    if (c.inmemory) {
        // The bytes are copied into a buffer from the library's own allocator, so the record does
        // not point into a string of the test.
        f->ft.img = (pdc_byte *) pdc_malloc(d.p->pdc, data.size(), "test");
        memcpy(f->ft.img, data.data(), data.size());
        f->ft.filelen = data.size();
    } else {
        f->ft.filename = pdc_strdup(d.p->pdc, path.c_str());
        // Both members share one string, so it must be released only once.
        f->filename = f->ft.filename;
    }
    d.use(h);
    c.font_id = f->obj_id;
    // Compression is turned on in both cases. A missing filter in the file case is then due to the
    // source of the data and not to the setting.
    ASSERT_EQ(raised(d.p, [&] { pdf__set_value(d.p, "compress", 6); }), 0);
    c.pdf = d.finish();
}

} // namespace

TEST(FontOutput, EmbeddedFontFileFromMemoryOrFile)
{
    std::string data;
    // Each line has 15 bytes, so the data is 45000 bytes long, and repetitive enough to shrink
    // well when compressed.
    for (int i = 0; i < 3000; i++)
        data += "outline data " + std::to_string(i % 10) + "\n";
    std::string path = temp_name("font", "file") + ".ttf";
    FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    std::fwrite(data.data(), 1, data.size(), fp);
    std::fclose(fp);

    for (bool inmemory : {true, false}) {
        EmbeddedCase c{inmemory, "", 0};
        embed_truetype(c, data, path);
        std::string file = checked_file(c.pdf, "font_embedded");

        std::string dict = pdf_object(c.pdf, c.font_id);
        EXPECT_NE(dict.find("/Subtype/TrueType\n"), std::string::npos);
        /* codes 0 to 33 share the width of code 0 and are left out */
        EXPECT_NE(dict.find("/FirstChar 34\n/LastChar 255\n/Widths[355 "),
                  std::string::npos) << dict;
        std::string descr =
            pdf_object(c.pdf, pdf_ref(dict, "/FontDescriptor"));
        // /MissingWidth makes up for the codes left out of /Widths: a reader uses 278 for codes 0
        // to 33.
        EXPECT_NE(descr.find("/MissingWidth 278\n"), std::string::npos)
            << descr;
        long fontfile = pdf_ref(descr, "/FontFile2");
        ASSERT_GT(fontfile, 0) << descr;

        std::string stream = pdf_object(c.pdf, fontfile);
        // /Length1 is a reference to an object of its own, which holds the size before
        // compression, 45000 in both cases.
        long length1 = pdf_ref(stream, "/Length1");
        ASSERT_GT(length1, 0) << stream;
        EXPECT_EQ(pdf_object(c.pdf, length1),
                  std::to_string(data.size()) + "\n");
        /* compressed only when the data was in memory */
        EXPECT_EQ(stream.find("/Filter/FlateDecode") != std::string::npos,
                  inmemory) << stream;

        std::string out;
        // qpdf undoes the filter, if there is one, so both ways of supplying the data must give
        // back the same bytes.
        ASSERT_EQ(run("qpdf --show-object=" + std::to_string(fontfile) +
                          " --filtered-stream-data '" + file + "'",
                      &out),
                  0);
        EXPECT_EQ(out, data);
    }
    std::remove(path.c_str());
}

TEST(FontLoad, StyleVariantIsKeptWhenEmbeddingDefersTheBuiltInMetrics)
{
    /* the first built-in source declines an embedding request; the second
     * must still load the bold variant, not the plain font */
    std::string log = temp_name("font", "style") + ".log";
    std::remove(log.c_str());
    {
        FontDoc d;
        d.set("errorpolicy", "return");
        ASSERT_EQ(raised(d.p, [&] {
            pdc_set_logg_options(d.p->pdc, ("filename=" + log +
                                            " classes={font=1}").c_str());
        }), 0) << errmsg(d.p);
        int err = 0;
        // The load has to fail, since no font file is there to embed. The log is then the only
        // trace of which variant was looked up.
        EXPECT_EQ(d.load("Helvetica", "winansi", "fontstyle=Bold embedding",
                         &err), -1);
        EXPECT_EQ(err, 2517);
    }
    std::string text = slurp(log);
    EXPECT_NE(text.find("core font \"Helvetica-Bold\":"), std::string::npos)
        << text;
    // The closing quotation mark and colon keep this from matching Helvetica-Bold, so it finds
    // only a load of the plain font.
    EXPECT_EQ(text.find("core font \"Helvetica\":"), std::string::npos)
        << text;
    std::remove(log.c_str());
}
