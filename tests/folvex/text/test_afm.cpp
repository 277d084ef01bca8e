/* AFM files: a metrics file found by the font's name on the search path
 * and its output, refused and malformed files with their messages, glyph
 * lines, the defaults of missing metrics, StemV from the weight, glyph
 * lists longer than announced, monospace and the direction-1 skip, and the
 * warning for an encoding that finds almost no glyph. */

#include <gtest/gtest.h>

#include <string>

#include "../font/font_fixture.h"
#include "temp_files.h"
#include "pc_logging.h"

namespace {

/* the head of a file that the cases below complete */
const std::string kHead =
    "StartFontMetrics 4.1\nFontName Case-Font\nEncodingScheme "
    "AdobeStandardEncoding\n";
const std::string kGlyphs =
    "StartCharMetrics 3\nC 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
    "C 65 ; WX 600 ; N A ;\nC 66 ; WX 610 ; N B ;\nEndCharMetrics\n"
    "EndFontMetrics\n";

/* loads the text as "Case-Font" from a virtual file */
int load_afm(FontDoc &d, const std::string &afm, const char *enc = "winansi",
             const char *opts = "", int *err = NULL)
{
    // The counter runs on over all tests of the process, so no two calls share a file or font
    // name. The name differs from the FontName in the text, which is why messages are matched by
    // the start "Font 'Case-Font-".
    static int serial = 0;
    std::string name = "Case-Font-" + std::to_string(++serial);
    // The virtual file must exist before the load, which finds it by the font's name plus ".afm".
    d.pvf((name + ".afm").c_str(), afm);
    return d.load(name.c_str(), enc, opts, err);
}

} // namespace

TEST(AfmLoad, FileOnTheSearchPathLoadsAndIsWritten)
{
    FontDoc d;
    d.set("SearchPath", FOLVEX_TEST_DATA "/afm");
    // The first font of a fresh document gets handle 0, which is also its index in fonts[].
    int h = d.load("Demo-Bold", "winansi");
    ASSERT_EQ(h, 0) << errmsg(d.p);

    pdf_font *f = &d.p->fonts[h];
    EXPECT_STREQ(f->ft.name, "Demo-Bold");
    EXPECT_EQ(f->ft.m.type, fnt_Type1);
    EXPECT_FALSE(f->ft.isstdfont);
    EXPECT_NE(std::string(f->metricfilename).find("Demo-Bold.afm"),
              std::string::npos);
    EXPECT_EQ(f->ft.weight, 700);
    EXPECT_EQ(f->ft.numglyphs, 8);

    // 'C' and code 0 are expected at 250, the same width as the space: a code without a glyph
    // takes the space's width. The dingbats case below shows the same with 300.
    struct { int code, width; } widths[] = {
        {' ', 250}, {'A', 700}, {'B', 650}, {'a', 520}, {'b', 540},
        {0xC4, 700},            /* Adieresis: unencoded in the file */
        {0xE4, 520}, {0xC6, 1000}, {'C', 250}, {0, 250},
    };
    for (const auto &w : widths)
        EXPECT_EQ(fnt_get_glyphwidth(w.code, &f->ft), w.width) << w.code;

    d.use(h);
    // The object number is kept before the document is finished, because it is the key for finding
    // the font dictionary in the output.
    long id = f->obj_id;
    std::string pdf = d.finish();
    checked_file(pdf, "afm_demo");
    std::string dict = pdf_object(pdf, id);
    // rfind with position 0 can only match at the start, so a result of 0 means "begins with".
    EXPECT_EQ(dict.rfind("<</Type/Font\n/Subtype/Type1\n/BaseFont/Demo-Bold\n",
                         0), 0u) << dict;
    EXPECT_NE(dict.find("/Widths[250 250"), std::string::npos);
    // Flags 262176 is 0x40020: 0x40000 for force bold plus 0x20 for nonsymbolic. StemV 166 belongs
    // to the weight 700 checked above, and the "Bold" case further down expects the same number.
    EXPECT_EQ(pdf_object(pdf, pdf_ref(dict, "/FontDescriptor")),
              "<</Type/FontDescriptor\n/Flags 262176\n/Ascent 740\n"
              "/CapHeight 700\n/Descent -230\n/FontBBox[-20 -210 1010 930]\n"
              "/FontName/Demo-Bold\n/ItalicAngle 0\n/StemV 166\n"
              "/StemH 40\n/XHeight 500\n>>\n");
}

TEST(AfmLoad, RefusedAndMalformedFiles)
{
    struct Case {
        const char *what;
        std::string afm;
        int errnum;
        const char *tail;       /* the end of the message */
    };
    const Case cases[] = {
        {"composite", "StartCompFontMetrics 1.0\n" + kGlyphs, 2551,
         "'ACFM' metrics file type not supported"},
        {"multiple master", kHead + "StartMasterFontMetrics 4.0\n", 2551,
         "'AMFM' metrics file type not supported"},
        {"cid", kHead + "IsCIDFont true\n" + kGlyphs, 2551,
         "'CID font' metrics file type not supported"},
        {"glyph before StartCharMetrics", kHead + "C 32 ; WX 250 ; N space\n",
         1058, "Syntax error in line 4"},
        {"three-number box", kHead + "FontBBox 0 0 1000\n" + kGlyphs, 1058,
         "Syntax error in line 4"},
        {"bad number", kHead + "CapHeight high\n" + kGlyphs, 1058,
         "Syntax error in line 4"},
        {"width key without value",
         kHead + "StartCharMetrics 1\nC 32 ; N space ; WX\n", 1058,
         "Syntax error in line 5"},
        {"no count", kHead + "StartCharMetrics 0\n" + kGlyphs, 1058,
         "Syntax error in line 4"},
        {"no glyphs", kHead + "EndFontMetrics\n", 1058,
         "Syntax error in line 4"},
        {"no FontName", "StartFontMetrics 4.1\n" + kGlyphs, 1058,
         "Syntax error in line 7"},
    };
    for (const auto &c : cases) {
        FontDoc d;
        // With this policy a refused font comes back as -1 with its error number in err; the load
        // does not raise an exception that would end the test.
        d.set("errorpolicy", "return");
        int err = 0;
        EXPECT_EQ(load_afm(d, c.afm, "winansi", "", &err), -1) << c.what;
        EXPECT_EQ(err, c.errnum) << c.what << ": " << errmsg(d.p);
        std::string msg = errmsg(d.p);
        EXPECT_EQ(msg.rfind("Font 'Case-Font-", 0), 0u) << msg;
        // The lengths are unsigned, so a message shorter than the tail would make the subtraction
        // below wrap around. The ASSERT leaves the test before that.
        ASSERT_GE(msg.size(), strlen(c.tail));
        EXPECT_EQ(msg.substr(msg.size() - strlen(c.tail)), c.tail) << c.what;
        // Only the syntax errors are required to name the metrics file as well as the font.
        if (c.errnum == 1058) {
            EXPECT_NE(msg.find("AFM file '"), std::string::npos) << msg;
        }
        // A refused font must not leave a half-filled entry behind. The next load, of Helvetica,
        // then starts from an empty table.
        EXPECT_EQ(d.p->fonts_number, 0);
        /* the document is not harmed */
        d.use(d.load("Helvetica", "winansi"));
        checked_file(d.finish(), "afm_bad");
    }
}

TEST(AfmLoad, AcceptedVariants)
{
    struct Case {
        const char *what;
        std::string afm;
        const char *opts;
        int code, width;
    };
    // Several texts stop without EndCharMetrics or EndFontMetrics and still load. Code <41> is
    // hexadecimal for 65, 'A'. In the direction 1 case the glyph has no WX, and -1 shows that the
    // 900 from the skipped section did not reach it; the same glyph with a CharWidth outside such
    // a section gets 450.
    const Case cases[] = {
        {"IsCIDFont false", kHead + "IsCIDFont false\n" + kGlyphs, "", 'A',
         600},
        {"semicolons and bounding box",
         kHead + "StartCharMetrics 1\nC 32;WX 250;N space;B 0 0 0 0;\n"
                 "EndCharMetrics\n",
         "", ' ', 250},
        {"hexadecimal code", kHead + "StartCharMetrics 1\n"
                             "CH <41> ; WX 300 ; N A\n",
         "", 'A', 300},
        {"more glyphs than announced",
         kHead + "StartCharMetrics 1\nC 32 ; WX 250 ; N space\n"
                 "C 65 ; WX 600 ; N A\nC 66 ; WX 610 ; N B\n",
         "", 'B', 610},
        {"monospace wins", kHead + kGlyphs, "monospace 500", 'B', 500},
        {"unknown key is skipped", kHead + "Frobnicate 1\n" + kGlyphs, "",
         'A', 600},
        {"direction 1 ignored",
         kHead + "StartDirection 1\nCharWidth 900 0\nEndDirection\n"
                 "StartCharMetrics 1\nC 65 ; N A\n",
         "", 'A', -1},
        {"char width default",
         kHead + "CharWidth 450 0\nStartCharMetrics 1\nC 65 ; N A\n", "",
         'A', 450},
    };
    for (const auto &c : cases) {
        FontDoc d;
        d.set("errorpolicy", "return");
        int h = load_afm(d, c.afm, "winansi", c.opts);
        // A failed load would give -1, which must not be used as an index into fonts[], so the
        // whole test stops here.
        ASSERT_GE(h, 0) << c.what << ": " << errmsg(d.p);
        EXPECT_EQ(fnt_get_glyphwidth(c.code, &d.p->fonts[h].ft), c.width)
            << c.what;
    }
}

TEST(AfmLoad, GlyphListGrowsFarBeyondItsAnnouncement)
{
    // One glyph is announced and 3001 follow, so the list has to grow while it is read. The 3000
    // unencoded ones have widths from 100 to 106, so the 777 of the last glyph cannot be mistaken
    // for one of theirs.
    std::string afm = kHead + "StartCharMetrics 1\n";
    for (int i = 0; i < 3000; i++)
        afm += "C -1 ; WX " + std::to_string(100 + i % 7) + " ; N g" +
               std::to_string(i) + "\n";
    afm += "C 65 ; WX 777 ; N A\nEndCharMetrics\nEndFontMetrics\n";

    FontDoc d;
    int h = load_afm(d, afm);
    ASSERT_GE(h, 0) << errmsg(d.p);
    EXPECT_EQ(d.p->fonts[h].ft.numglyphs, 3001);
    EXPECT_EQ(fnt_get_glyphwidth('A', &d.p->fonts[h].ft), 777);

    /* a count far above the real list allocates nothing unusual */
    FontDoc e;
    // The count still fits a 32-bit int, so it is accepted as a number. numglyphs must give the
    // glyphs really read, 1, and not the announced count.
    h = load_afm(e, kHead + "StartCharMetrics 2000000000\n"
                            "C 65 ; WX 600 ; N A\n");
    ASSERT_GE(h, 0) << errmsg(e.p);
    EXPECT_EQ(e.p->fonts[h].ft.numglyphs, 1);
}

TEST(AfmLoad, MissingMetricsGetDefaultsAndStemVFollowsTheWeight)
{
    struct Case {
        const char *weight;
        int stemv;
    };
    // The weight name is the only thing that changes between the cases, so each difference in
    // StemV comes from it.
    const Case cases[] = {{"Bold", 166}, {"Light", 71}, {"Black", 242},
                          {"Regular", 88}};
    for (const auto &c : cases) {
        FontDoc d;
        int h = load_afm(d, kHead + "Weight " + c.weight + "\n" + kGlyphs);
        ASSERT_GE(h, 0) << errmsg(d.p);
        d.use(h);
        long id = d.p->fonts[h].obj_id;
        std::string pdf = d.finish();
        checked_file(pdf, "afm_defaults");
        // Two steps: the font dictionary is found by its object number, then its /FontDescriptor
        // reference leads to the descriptor.
        std::string descr =
            pdf_object(pdf, pdf_ref(pdf_object(pdf, id), "/FontDescriptor"));
        // The head gives none of these values. The bottom and top of the default box, -180 and
        // 720, are the default descent and ascent, so a change to one of them has to be made in
        // both places.
        EXPECT_NE(descr.find("/Ascent 720\n/CapHeight 670\n/Descent -180\n"
                             "/FontBBox[-50 -180 1000 720]\n"),
                  std::string::npos) << descr;
        EXPECT_NE(descr.find("/XHeight 475\n"), std::string::npos) << descr;
        EXPECT_NE(descr.find("/StemV " + std::to_string(c.stemv) + "\n"),
                  std::string::npos) << c.weight << ": " << descr;
    }
}

TEST(AfmLoad, EncodingWithFewGlyphsWarns2507AndLoads)
{
    std::string log = temp_name("afm", "warnings") + ".log";
    // A log left by an earlier run could already hold the warning and let the test pass without
    // it.
    std::remove(log.c_str());
    {
        // The inner block ends the document, and with it the use of the log, before the file is
        // read below.
        FontDoc d;
        // Logging has to be set up before the load, or the warning is not recorded. The 0 means
        // that the call raised no error.
        ASSERT_EQ(raised(d.p, [&] {
            pdc_set_logg_options(d.p->pdc,
                                 ("filename=" + log +
                                  " classes={warning=1}").c_str());
        }), 0) << errmsg(d.p);
        /* three glyphs, none of them a space */
        std::string afm = kHead +
                          "StartCharMetrics 3\nC 65 ; WX 600 ; N A\n"
                          "C 66 ; WX 610 ; N B\nC 67 ; WX 620 ; N C\n";
        int h = load_afm(d, afm);
        ASSERT_GE(h, 0) << errmsg(d.p);
        EXPECT_EQ(fnt_get_glyphwidth('C', &d.p->fonts[h].ft), 620);
        // With neither a space glyph nor a CharWidth in the file, the space falls back to a
        // default of 250.
        EXPECT_EQ(fnt_get_glyphwidth(' ', &d.p->fonts[h].ft), 250);
    }
    std::string text = slurp(log);
    EXPECT_NE(text.find("[Warning message 2507: \"Font 'Case-Font-"),
              std::string::npos) << text;
    EXPECT_NE(text.find("Encoding not appropriate for the font (only 3 "
                        "glyphs found)"), std::string::npos) << text;
    std::remove(log.c_str());
}

TEST(AfmLoad, SymbolicFileWithBuiltinEncodingUsesItsCodes)
{
    FontDoc d;
    d.set("SearchPath", FOLVEX_TEST_DATA "/afm");
    int h = d.load("Demo-Sym", "builtin");
    ASSERT_GE(h, 0) << errmsg(d.p);
    fnt_font *ft = &d.p->fonts[h].ft;
    EXPECT_EQ(ft->enc, pdc_builtin);
    // 0x41 and 0x42 are looked up directly as codes of the file, without going through a named
    // encoding such as winansi.
    EXPECT_EQ(fnt_get_glyphwidth(0x41, ft), 400);
    EXPECT_EQ(fnt_get_glyphwidth(0x42, ft), 500);
    EXPECT_EQ(fnt_get_glyphwidth(0x20, ft), 300);  /* the char width */
    EXPECT_TRUE(ft->m.isFixedPitch);
    EXPECT_TRUE(ft->m.flags & FNT_SYMBOL);

    d.use(h);
    long id = d.p->fonts[h].obj_id;
    std::string pdf = d.finish();
    checked_file(pdf, "afm_sym");
    /* written with its built-in encoding: no /Encoding entry */
    EXPECT_EQ(pdf_object(pdf, id).find("/Encoding"), std::string::npos);
}

TEST(AfmLoad, ResourceEntryWinsOverBuiltInMetricsAndDingbatsNamesMap)
{
    FontDoc d;
    d.pvf("dingbats-test.afm",
          "StartFontMetrics 2.0\nFontName ZapfDingbats\n"
          "EncodingScheme FontSpecific\nStartCharMetrics 2\n"
          "C 32 ; WX 300 ; N space\nC 33 ; WX 900 ; N a1\n"
          "EndCharMetrics\nEndFontMetrics\n");
    // The entry ties the font name to a file whose own name is different, so the search by name
    // plus ".afm" would not find it. It must be in place before the load.
    ASSERT_EQ(raised(d.p, [&] {
        pdc_add_resource(d.p->pdc, "FontAFM", "ZapfDingbats",
                         "dingbats-test.afm");
    }), 0) << errmsg(d.p);

    int h = d.load("ZapfDingbats", "builtin");
    ASSERT_EQ(h, 0) << errmsg(d.p);
    pdf_font *f = &d.p->fonts[h];
    // ZapfDingbats is also a core font with built-in metrics. This flag and the width of 900
    // below, taken from the file, show which source was used.
    EXPECT_FALSE(f->ft.isstdfont);
    EXPECT_EQ(fnt_get_glyphwidth(33, &f->ft), 900);
    // Code 34 has no glyph in the file and takes the 300 of the space.
    EXPECT_EQ(fnt_get_glyphwidth(34, &f->ft), 300);

    /* the font's own encoding knows the dingbat's character */
    pdc_encodingvector *ev = pdc_get_encoding_vector(d.p->pdc, f->symenc);
    ASSERT_NE(ev, nullptr);
    // The glyph name a1 is translated to U+2701, the first character of the Unicode Dingbats block
    // in use.
    EXPECT_EQ(ev->codes[33], 0x2701);
    EXPECT_TRUE(ev->flags & pdc_enc_fontspecific);
}

TEST(AfmLoad, DescriptorFlagsAndSimulatedStyles)
{
    struct Case {
        const char *fontname;   /* as written in the file */
        const char *extra;      /* more header lines */
        const char *encoding;
        const char *opts;
        unsigned long flags;    /* the descriptor flags expected */
        double angle;
        int metricflags;        /* font_bold, font_italic */
        int weight;
    };
    // The flags are sums of PDF descriptor bits: 0x1 fixed pitch, 0x4 symbolic, 0x20 nonsymbolic,
    // 0x40 italic, 0x20000 small caps, 0x40000 force bold. BoldItalic gives 0x40000 + 0x40 + 0x20
    // = 0x40060. The font named "C" is shorter than the ending "SC" and must not count as small
    // caps. The two "Sym" cases differ only in the encoding asked for, and that decides between
    // 0x4 and 0x20.
    const Case cases[] = {
        {"Plain", "", "winansi", "", 0x20, 0, 0, 0},
        {"Plain", "IsFixedPitch true\n", "winansi", "", 0x21, 0, 0, 0},
        {"Plain", "ItalicAngle -9.5\n", "winansi", "", 0x60, -9.5, 0, 0},
        {"Plain", "", "winansi", "fontstyle Italic", 0x60, -12, font_italic,
         0},
        {"Plain", "", "winansi", "fontstyle BoldItalic", 0x40060, -12,
         font_italic | font_bold, 700},
        {"Plain-Bold", "", "winansi", "", 0x40020, 0, 0, 0},
        {"PlainSC", "", "winansi", "", 0x20020, 0, 0, 0},
        {"SmallCapsFont", "", "winansi", "", 0x20020, 0, 0, 0},
        {"C", "", "winansi", "", 0x20, 0, 0, 0},
        {"Sym", "EncodingScheme FontSpecific\n", "macroman_apple", "", 0x4,
         0, 0, 0},
        {"Sym", "EncodingScheme FontSpecific\n", "winansi", "", 0x20, 0, 0,
         0},
    };
    for (const auto &c : cases) {
        FontDoc d;
        // kHead is not used here, since each case needs its own FontName and some their own
        // EncodingScheme.
        std::string afm = "StartFontMetrics 4.1\nFontName " +
                          std::string(c.fontname) + "\n" + c.extra +
                          "StartCharMetrics 3\nC 32 ; WX 250 ; N space\n"
                          "C 65 ; WX 600 ; N A\nC 66 ; WX 610 ; N B\n";
        int h = load_afm(d, afm, c.encoding, c.opts);
        ASSERT_GE(h, 0) << c.fontname << ": " << errmsg(d.p);
        pdf_font *f = &d.p->fonts[h];
        EXPECT_EQ(f->ft.m.flags, c.flags) << c.fontname << " " << c.extra
                                          << c.opts;
        EXPECT_DOUBLE_EQ(f->ft.m.italicAngle, c.angle) << c.fontname;
        // These bits stand for styles requested by the fontstyle option. "Plain-Bold" has the
        // force bold descriptor flag through its name, yet expects 0 here.
        EXPECT_EQ(f->metricflags & (font_bold | font_italic), c.metricflags)
            << c.fontname << " " << c.opts;
        // A weight of 0 in the table means that the case does not check it.
        if (c.weight != 0) {
            EXPECT_EQ(f->ft.weight, c.weight);
        }
    }
}

TEST(AfmLoad, NamePrefixesAndMultipleMasterInstances)
{
    FontDoc d;
    d.set("errorpolicy", "return");
    d.pvf("Pre-Font.afm", kHead + kGlyphs);
    /* an at sign in front, also behind a byte order mark */
    EXPECT_EQ(d.load("@Pre-Font", "winansi"), 0) << errmsg(d.p);
    // The mark and the at sign are both dropped from the name, so this finds the font already
    // loaded: handle 0 again, and still one entry in the table.
    EXPECT_EQ(d.load("\xEF\xBB\xBF@Pre-Font", "winansi"), 0) << errmsg(d.p);
    EXPECT_EQ(d.p->fonts_number, 1);

    /* an instance is searched as its master and keeps its own name */
    d.pvf("Master-MM.afm", kHead + kGlyphs);
    // Only Master-MM.afm exists, so the two numbers must be cut off for the file search. The
    // handle is 1 because Pre-Font holds 0.
    int h = d.load("Master-MM_400_600", "winansi");
    ASSERT_EQ(h, 1) << errmsg(d.p);
    EXPECT_STREQ(d.p->fonts[h].ft.name, "Master-MM_400_600");
    int err = 0;
    // The same master file is there, so the option "embedding" is what gets this instance refused.
    // The -1 relies on the errorpolicy set at the top.
    EXPECT_EQ(d.load("Master-MM_300_600", "winansi", "embedding", &err), -1);
    EXPECT_EQ(err, 2514);
}
