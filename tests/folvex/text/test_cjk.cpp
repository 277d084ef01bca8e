/* Predefined CMaps and the built-in CJK fonts: the CMap table and the
 * highest CIDs, the generated width pieces and their parsing, a CJK font
 * written as a Type0 font with its CIDFontType0 descendant, the supplement
 * by PDF version, the cache, monospace, and the refused requests. */

#include <gtest/gtest.h>

#include <string>

#include "../font/font_fixture.h"
#include "ft_cid.h"
#include "ft_corefont.h"

// Checks the CMap and CJK font tables by direct lookups, then loads fonts with those CMaps into
// PDF documents. A CMap name leads to a character collection and to a supplement for each PDF
// version. The supplement in turn fixes the highest CID, and a loaded font has one code more than
// that. The tests of written fonts load into a FontDoc, inspect the entry in d.p->fonts, use the
// font, finish the document and follow object references from the Type0 font to its descendant and
// descriptor. The object id is taken from the font entry before the document is finished.
TEST(CjkTables, PredefinedCmaps)
{
    int rows = 0;
    // The bound has to be tested before the name: all 61 rows are filled, so no NULL name stops
    // the loop inside the table.
    while (rows < FNT_NUM_PREDEFINED_CMAPS &&
           fnt_predefined_cmaps[rows].name != NULL)
        rows++;
    EXPECT_EQ(rows, 61);
    EXPECT_EQ(sizeof fnt_predefined_cmaps / sizeof fnt_predefined_cmaps[0],
              61u);

    struct Row {
        const char *name;
        // s13 to s16 are the supplements for PDF 1.3 to 1.6, and compat is the version as major
        // times ten plus minor, so 15 stands for PDF 1.5.
        int slot, charcoll, codesize, compat, s13, s14, s15, s16, vertical;
    };
    const Row rows_expected[] = {
        {"83pv-RKSJ-H", 0, cc_japanese, 0, 13, 1, 1, 1, 1, 0},
        {"UniJIS-UCS2-HW-V", 17, cc_japanese, -2, 13, 2, 4, 4, 6, 1},
        {"UniJIS-UTF16-H", 18, cc_japanese, 2, 15, 0, 0, 5, 6, 0},
        {"GBK2K-V", 29, cc_simplified_chinese, 0, 14, 0, 4, 4, 5, 1},
        {"HKscs-B5-H", 36, cc_traditional_chinese, 0, 14, 0, 3, 3, 5, 0},
        {"KSCpc-EUC-H", 54, cc_korean, 0, 13, 0, 0, 0, 0, 0},
        {"UniKS-UTF16-V", 58, cc_korean, 2, 15, 0, 0, 2, 2, 1},
        {"Identity-V", 60, cc_identity, 0, 13, 0, 0, 0, 0, 1},
    };
    for (const auto &r : rows_expected) {
        SCOPED_TRACE(r.name);
        fnt_cmap_info info;
        EXPECT_EQ(fnt_get_predefined_cmap_slot(r.name), r.slot);
        EXPECT_EQ(fnt_get_predefined_cmap_info(r.name, &info), r.charcoll);
        EXPECT_EQ(info.codesize, r.codesize);
        EXPECT_EQ(info.compatibility, r.compat);
        EXPECT_EQ(fnt_get_supplement(&info, 13), r.s13);
        EXPECT_EQ(fnt_get_supplement(&info, 14), r.s14);
        EXPECT_EQ(fnt_get_supplement(&info, 15), r.s15);
        EXPECT_EQ(fnt_get_supplement(&info, 16), r.s16);
        // A version past the last column takes the supplement of 1.6, so 17 is compared with s16
        // again.
        EXPECT_EQ(fnt_get_supplement(&info, 17), r.s16);
        EXPECT_EQ(info.vertical, r.vertical);
    }
    /* names are compared exactly */
    EXPECT_EQ(fnt_get_predefined_cmap_slot("unijis-ucs2-h"), -1);
    // A name that is no predefined CMap gives 0, and the info pointer may be NULL.
    EXPECT_EQ(fnt_get_predefined_cmap_info("winansi", NULL), 0);

    EXPECT_STREQ(fnt_get_ordering_cid(cc_japanese), "Japan1");
    EXPECT_STREQ(fnt_get_ordering_cid(cc_korean), "Korea1");
    EXPECT_EQ(fnt_get_charcoll("CNS1"), cc_traditional_chinese);
    EXPECT_EQ(fnt_get_charcoll("Latin1"), cc_unknown);
}

TEST(CjkTables, HighestCid)
{
    struct Row {
        int charcoll, supplement, maxcid;
    };
    // A supplement of -1, or one above the highest known, gives the highest CID of the collection:
    // for Japanese, 6, 7 and -1 all end at 23057. Identity and unknown collections give 30000
    // whatever the supplement here, while cc_none and the undefined collection 42 give 0.
    const Row rows[] = {
        {cc_japanese, 0, 8283},      {cc_japanese, 2, 8719},
        {cc_japanese, 6, 23057},     {cc_japanese, 7, 23057},
        {cc_japanese, -1, 23057},    {cc_simplified_chinese, 2, 22126},
        {cc_simplified_chinese, -1, 30283},
        {cc_traditional_chinese, 0, 14098},
        {cc_traditional_chinese, 5, 19087},
        {cc_korean, 1, 18154},       {cc_korean, 9, 18351},
        {cc_identity, 0, 30000},     {cc_unknown, -1, 30000},
        {cc_none, 0, 0},             {42, 0, 0},
    };
    for (const auto &r : rows)
        EXPECT_EQ(fnt_get_maxcid(r.charcoll, r.supplement), r.maxcid)
            << r.charcoll << " " << r.supplement;
}

TEST(CjkTables, WidthPiecesAndTheirParsing)
{
    // Joins the pieces of one font into a single width string. Counting starts at 1 because
    // element 0 of each row holds the font name.
    auto joined = [](int i) {
        std::string s;
        for (int k = 1; k <= FNT_CID_WIDTH_PIECES; k++)
            s += fnt_cid_width_arrays[i][k];
        return s;
    };
    /* one entry per CJK font, in the order of the metrics */
    for (int i = 0; i < FNT_NUM_CJK_WIDTH_ARRAYS; i++) {
        const char *name = fnt_cid_width_arrays[i][0];
        const fnt_font_metric *m = NULL;
        int cc = fnt_get_preinstalled_cidfont(name, &m);
        ASSERT_NE(m, nullptr) << name;
        std::string w = joined(i);
        bool acro = std::string(name).find("-Acro") != std::string::npos;
        // rfind with position 0 can match only at the start, so this is a prefix test. The \-Acro
        // fonts give CID 0 an explicit width of 1000, while the others start their list at CID 1.
        EXPECT_EQ(w.rfind(acro ? "0[1000 " : "1[", 0), 0u) << name;
        // Japanese fonts come back as 1 or as -1: HeiseiMin-W3 gives -1 and KozMinPro-Regular-Acro
        // gives 1. Both have to count as Japanese here.
        bool japan = cc == -1 || cc == 1;
        EXPECT_EQ(w.find("230 632 500\n8718 8719 500") != std::string::npos,
                  japan) << name;
    }
    EXPECT_EQ(joined(0).rfind("1[278 278 355 556 556 889 667 191 333 333 389 "
                              "584 278 333 278", 0), 0u);
    std::string mincho = joined(1);
    EXPECT_STREQ(fnt_cid_width_arrays[1][0], "HeiseiMin-W3");
    // The expected tail is 25 characters long, newline included, so this compares the very end of
    // the string.
    EXPECT_EQ(mincho.substr(mincho.size() - 25), "230 632 500\n8718 8719 500");

    /* the widths a load parses from them */
    const fnt_font_metric *m = NULL;
    ASSERT_EQ(fnt_get_preinstalled_cidfont("HeiseiMin-W3", &m), -1);
    Context c;
    fnt_font ft;
    fnt_init_font(&ft);
    fnt_fill_font_metric(c.p->pdc, &ft, pdc_false, m);
    // Widths are stored by CID from 0 to the highest one, 23057, which makes 23058 entries.
    ASSERT_EQ(ft.m.numwidths, 23058);
    // The CIDs sit on both sides of each boundary in the width string. The bracketed list starting
    // at CID 1 fills 1 (250) to 95 (541), and "230 632 500" sets the whole range 230 to 632 to
    // 500. CIDs that no piece covers, such as 0, 96, 229 and 633, keep the default of 1000.
    struct { int cid, width; } cids[] = {
        {0, 1000}, {1, 250}, {33, 921}, {34, 722}, {95, 541}, {96, 1000}, {229, 1000},
        {230, 500}, {632, 500}, {633, 1000}, {8717, 1000}, {8718, 500},
        {8719, 500}, {8720, 1000}, {23057, 1000},
    };
    for (const auto &w : cids)
        EXPECT_EQ(ft.m.widths[w.cid], w.width) << w.cid;
    EXPECT_EQ(ft.m.charcoll, cc_japanese);
    EXPECT_EQ(ft.m.type, fnt_CIDFontType0);
    // This font was filled by hand and is not in the document's font table, so the test has to
    // release it itself.
    fnt_cleanup_font(c.p->pdc, &ft);

    EXPECT_EQ(fnt_get_preinstalled_cidfont("KozMinPro-Regular-Acro", NULL), 1);
    EXPECT_EQ(fnt_get_preinstalled_cidfont("Helvetica", NULL), 0);
    EXPECT_STREQ(fnt_get_abb_cjk_fontname("STSong-Light"), "STSo");
    EXPECT_EQ(fnt_get_abb_cjk_fontname("KozGoPro-Medium"), nullptr);
}

namespace {

struct CjkOut {
    std::string pdf, type0, descendant, descriptor;
};

// Finishes the document, so it can be called once per FontDoc, and checks on the font entry belong
// before it. The descendant is found through the reference in the Type0 object and the descriptor
// through the one in the descendant, so a broken link shows up as missing text in the result.
CjkOut write_cjk(FontDoc &d, int h)
{
    CjkOut o;
    long id = d.p->fonts[h].obj_id;
    d.use(h);
    o.pdf = d.finish();
    o.type0 = pdf_object(o.pdf, id);
    o.descendant = pdf_object(o.pdf, pdf_ref(o.type0, "/DescendantFonts["));
    o.descriptor = pdf_object(o.pdf, pdf_ref(o.descendant,
                                             "/FontDescriptor"));
    return o;
}

} // namespace

TEST(CjkFont, StandardFontWithUnicodeCmap)
{
    FontDoc d;
    int h = d.load("HeiseiMin-W3", "UniJIS-UCS2-H");
    ASSERT_EQ(h, 0) << errmsg(d.p);
    pdf_font *f = &d.p->fonts[h];
    EXPECT_EQ(f->ft.enc, pdc_cid);
    EXPECT_TRUE(f->iscidfont);
    EXPECT_TRUE(f->passthrough);
    EXPECT_EQ(f->codesize, 0);
    EXPECT_EQ(f->supplement, 6);
    // Supplement 6 ends at CID 23057, hence 23058 codes.
    EXPECT_EQ(f->ft.numcodes, 23058);
    EXPECT_STREQ(f->outcmapname, "UniJIS-UCS2-H");
    EXPECT_STREQ(pdf_get_pdf_fontname(f), "KaMi");

    ASSERT_EQ(raised(d.p, [&] {
        pdf__setfont(d.p, h, 12);
        pdf__set_text_pos(d.p, 10, 100);
        // The two bytes are one big-endian UCS-2 code, U+3042, which is the form the CMap reads.
        // The length is passed explicitly as 2 bytes.
        pdf__show_text(d.p, "\x30\x42", 2, pdc_false);
    }), 0) << errmsg(d.p);

    long id = f->obj_id;
    std::string pdf = d.finish();
    std::string type0 = pdf_object(pdf, id);
    long descid = pdf_ref(type0, "/DescendantFonts[");
    // The object numbers are read from the output and put back into the expected text, so the
    // comparison is exact without depending on how objects are numbered.
    EXPECT_EQ(type0, "<</Type/Font\n/Subtype/Type0\n"
                     "/BaseFont/HeiseiMin-W3-UniJIS-UCS2-H\n"
                     "/Encoding/UniJIS-UCS2-H\n/DescendantFonts[ " +
                         std::to_string(descid) + " 0 R\n]\n>>\n");
    std::string desc = pdf_object(pdf, descid);
    long fdid = pdf_ref(desc, "/FontDescriptor");
    // Only the beginning and, below, the end of the descendant are compared, not the long middle
    // of the width array. As /W follows the descriptor reference directly, a /DW entry written
    // between them would fail the test.
    std::string head = "<</Type/Font\n/Subtype/CIDFontType0\n"
                       "/BaseFont/HeiseiMin-W3\n"
                       "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)"
                       "/Supplement 6>>\n/FontDescriptor " +
                       std::to_string(fdid) + " 0 R\n"
                       "/W[1[250 333 408 500 500 833 778 180 333 333 500 "
                       "564 250 333 250 278\n";
    EXPECT_EQ(desc.rfind(head, 0), 0u) << desc;
    EXPECT_NE(desc.find("480 200 480 541]\n230 632 500\n8718 8719 500]\n>>\n"),
              std::string::npos) << desc;
    EXPECT_EQ(pdf_object(pdf, fdid),
              "<</Type/FontDescriptor\n/Flags 6\n/Ascent 723\n"
              "/CapHeight 709\n/Descent -241\n/FontBBox[-123 -257 1001 910]\n"
              "/FontName/HeiseiMin-W3\n/ItalicAngle 0\n/StemV 69\n"
              "/XHeight 450\n>>\n");

    std::string path = checked_file(pdf, "cjk_mincho");
    std::string out;
    ASSERT_EQ(run("pdffonts '" + path + "'", &out), 0) << out;
    size_t at = out.find("HeiseiMin-W3-UniJIS-UCS2-H");
    ASSERT_NE(at, std::string::npos) << out;
    // Cuts the font's own line out of the pdffonts listing, from its name to the newline, so that
    // no other line can satisfy the checks.
    std::string line = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(line.find("CID Type 0"), std::string::npos) << line;
    EXPECT_NE(line.find(" no "), std::string::npos) << line;
}

TEST(CjkFont, SupplementAndCodesByVersionAndCmap)
{
    struct Case {
        const char *font, *cmap, *docopts;
        int supplement;         /* as written */
        int numcodes;
        const char *ordering;
        bool vertical;
    };
    // The number of codes follows from the supplement: PDF 1.3 allows supplement 2 for
    // UniJIS-UCS2-H, whose highest CID is 8719, so 8720 codes result. Identity-H differs:
    // supplement 0 is written with the ordering of the font, yet the font keeps all 23058 codes of
    // the collection.
    const Case cases[] = {
        {"HeiseiMin-W3", "UniJIS-UCS2-H", "compatibility 1.3", 2, 8720,
         "(Japan1)", false},
        {"HeiseiMin-W3", "UniJIS-UTF16-H", "compatibility 1.5", 5, 20317,
         "(Japan1)", false},
        {"HeiseiMin-W3", "UniJIS-UTF16-V", "", 6, 23058, "(Japan1)", true},
        {"HeiseiMin-W3", "UniJIS-UCS2-HW-H", "", 6, 23058, "(Japan1)", false},
        {"HeiseiKakuGo-W5", "UniJIS-UCS2-HW-V", "", 6, 23058, "(Japan1)",
         true},
        {"HeiseiKakuGo-W5", "Identity-H", "", 0, 23058, "(Japan1)", false},
        {"STSong-Light", "UniGB-UCS2-H", "", 4, 29064, "(GB1)", false},
        {"MSung-Light", "ETen-B5-H", "", 0, 14099, "(CNS1)", false},
        {"HYGoThic-Medium", "KSCms-UHC-H", "", 1, 18155, "(Korea1)", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + c.cmap + " " + c.docopts);
        FontDoc d(true, c.docopts);
        int h = d.load(c.font, c.cmap);
        ASSERT_GE(h, 0) << errmsg(d.p);
        EXPECT_EQ(d.p->fonts[h].ft.numcodes, c.numcodes);
        EXPECT_EQ(d.p->fonts[h].ft.vertical != 0, c.vertical);
        CjkOut o = write_cjk(d, h);
        // The closing brackets are part of the search text so that the supplement number has to
        // end there.
        EXPECT_NE(o.descendant.find(std::string("/Ordering") + c.ordering +
                                    "/Supplement " +
                                    std::to_string(c.supplement) + ">>"),
                  std::string::npos) << o.descendant;
        EXPECT_NE(o.type0.find(std::string("/BaseFont/") + c.font + "-" +
                               c.cmap + "\n"), std::string::npos);
        checked_file(o.pdf, "cjk_supp");
    }
}

TEST(CjkFont, MonospaceWidths)
{
    struct Case {
        const char *opts;
        bool dw500, w;
    };
    // Without the option the widths go out as a /W array. A monospace width replaces that array by
    // /DW, and 1000 needs neither entry because it is the default for /DW in PDF.
    const Case cases[] = {
        {"", false, true},
        {"monospace 500", true, false},
        {"monospace 1000", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.opts);
        FontDoc d;
        int h = d.load("KozGoPro-Medium", "UniJIS-UCS2-H", c.opts);
        ASSERT_GE(h, 0) << errmsg(d.p);
        CjkOut o = write_cjk(d, h);
        EXPECT_EQ(o.descendant.find("/DW 500\n") != std::string::npos,
                  c.dw500) << o.descendant;
        EXPECT_EQ(o.descendant.find("/W[") != std::string::npos, c.w);
        EXPECT_EQ(o.descendant.find("/DW 1000"), std::string::npos);
        checked_file(o.pdf, "cjk_mono");
    }
}

// The same font name, CMap and options return the existing handle. Another CMap or a fontstyle
// makes a new font, so four loads leave three entries.
TEST(CjkFont, CacheBySameFontAndCmap)
{
    FontDoc d;
    int a = d.load("MHei-Medium", "UniCNS-UCS2-H");
    int b = d.load("MHei-Medium", "UniCNS-UCS2-H");
    int c = d.load("MHei-Medium", "UniCNS-UCS2-V");
    int e = d.load("MHei-Medium", "UniCNS-UCS2-H", "fontstyle Bold");
    ASSERT_GE(a, 0) << errmsg(d.p);
    EXPECT_EQ(b, a);
    EXPECT_NE(c, a);
    EXPECT_NE(e, a);
    EXPECT_EQ(d.p->fonts_number, 3);
}

TEST(CjkFont, RefusedRequests)
{
    struct Case {
        const char *what, *font, *cmap, *opts, *docopts;
        int errnum;
        const char *text;
    };
    // The UTF-16 case is refused because that CMap has compatibility 15 in the table while the
    // document is PDF 1.4. An unknown font name ends in the same error as a Latin standard font,
    // even with Identity-H.
    const Case cases[] = {
        {"other collection", "STSong-Light", "UniJIS-UCS2-H", "", "", 2531,
         "CJK font doesn't support encoding (use a compatible predefined "
         "CMap)"},
        {"half-width CMap", "KozMinPro-Regular-Acro", "UniJIS-UCS2-HW-H", "",
         "", 2531, "CJK font doesn't support encoding"},
        {"half-width CMap vertical", "KozMinPro-Regular-Acro",
         "UniJIS-UCS2-HW-V", "", "", 2531,
         "CJK font doesn't support encoding"},
        {"CMap newer than the document", "HeiseiMin-W3", "UniJIS-UTF16-H", "",
         "compatibility 1.4", 2104, "UniJIS-UTF16-H not supported in PDF 1.4"},
        {"embedding", "HeiseiMin-W3", "UniJIS-UCS2-H", "embedding", "", 2532,
         "Standard CJK font with predefined CMap cannot be embedded"},
        {"standard Latin font", "Helvetica", "UniJIS-UCS2-H", "", "", 2535,
         "Font doesn't support predefined CMap"},
        {"unknown font", "NoSuchFont-W9", "Identity-H", "", "", 2535,
         "Font doesn't support predefined CMap"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FontDoc d(true, c.docopts);
        // With this policy a failed load returns -1 and leaves the document open, which the checks
        // below depend on.
        d.set("errorpolicy", "return");
        int err = 0;
        EXPECT_EQ(d.load(c.font, c.cmap, c.opts, &err), -1);
        EXPECT_EQ(err, c.errnum) << errmsg(d.p);
        std::string msg = errmsg(d.p);
        EXPECT_EQ(msg.rfind(std::string("Font '") + c.font +
                            "' with encoding '" + c.cmap + "': ", 0), 0u)
            << msg;
        EXPECT_NE(msg.find(c.text), std::string::npos) << msg;
        // A refused font must leave no entry behind, and the same document must still take another
        // font and finish as a valid file.
        EXPECT_EQ(d.p->fonts_number, 0);
        d.use(d.load("Helvetica", "winansi"));
        checked_file(d.finish(), "cjk_refused");
    }

    /* the default policy throws */
    FontDoc d;
    int err = 0;
    EXPECT_EQ(d.load("STSong-Light", "UniJIS-UCS2-H", "", &err), -1);
    EXPECT_EQ(err, 2531);
}
