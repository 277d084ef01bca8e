/* Encodings built by the client slot by slot: what a slot receives from a
 * glyph name, a Unicode value or both, the refusals (fixed, built-in, file
 * and used encodings, bad arguments, contradicting pairs), code lookups
 * after a change, and the interface function in every scope. */
#include <cstring>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "folvex.h"
#include "p_font.h"
#include "p_intern.h"
#include "pc_core.h"
#include "pc_encoding.h"
#include "pc_file.h"
#include "pc_resource.h"
#include "pdf_fixture.h"
#include "pdf_tools.h"

namespace {

class EncodingSet : public ::testing::Test {
protected:
    Context ctx;
    PDF *p = ctx.p;

    int set(const char *enc, int slot, const char *glyph, int uv)
    {
        return raised(p,
                      [&] { pdf__encoding_set_char(p, enc, slot, glyph, uv); });
    }

    pdc_encodingvector *vector(const char *enc)
    {
        pdc_encoding e = pdc_find_encoding(p->pdc, enc);
        return e == pdc_invalidenc ? NULL : pdc_get_encoding_vector(p->pdc, e);
    }
};

TEST_F(EncodingSet, SlotsTakeNamesAndValues)
{
    struct {
        int slot;
        const char *glyph;
        int uv;
        int code;           /* Unicode value stored, -1: a private one */
        const char *name;   /* glyph name stored */
        bool given;
    } cases[] = {
        {65, NULL, 0x0041, 0x0041, "A", false},
        {66, "", 0x00C4, 0x00C4, "Adieresis", false},
        {67, "Adieresis", 0, 0x00C4, "Adieresis", true},
        {68, "A", 0x0041, 0x0041, "A", true},
        /* no standard name for the value: the pair is registered */
        {69, "mystar", 0xE000, 0xE000, "mystar", true},
        /* an unknown name alone gets a private value */
        {70, "mymoon", 0, -1, "mymoon", true},
        /* a value without any name gets a made-up one */
        {71, NULL, 0xE123, 0xE123, "uniE123", false},
        /* a name differing from the standard one only warns */
        {72, "Alpha", 0x0041, 0x0041, "Alpha", true},
    };
    for (auto &c : cases)
        ASSERT_EQ(set("mine", c.slot, c.glyph, c.uv), 0)
            << c.slot << ": " << errmsg(p);

    pdc_encodingvector *ev = vector("mine");
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->flags & (pdc_enc_userdefined | pdc_enc_names_filled |
                           pdc_enc_names_owned),
              pdc_enc_userdefined | pdc_enc_names_filled |
                  pdc_enc_names_owned);
    for (auto &c : cases) {
        if (c.code >= 0)
            EXPECT_EQ(ev->codes[c.slot], c.code) << c.slot;
        else
            EXPECT_GE(ev->codes[c.slot], PDC_PRIVGLYPH_FIRST) << c.slot;
        ASSERT_NE(ev->chars[c.slot], nullptr) << c.slot;
        EXPECT_STREQ(ev->chars[c.slot], c.name) << c.slot;
        EXPECT_EQ(ev->given[c.slot] != 0, c.given) << c.slot;
    }
    /* the registered pair now resolves both ways */
    EXPECT_EQ(pdc_glyphname2unicode(p->pdc, "mystar"), 0xE000);
    /* untouched slots stay empty */
    EXPECT_EQ(ev->codes[0], 0);
    EXPECT_EQ(ev->chars[0], nullptr);
}

TEST_F(EncodingSet, CodeLookupsFollowAChange)
{
    ASSERT_EQ(set("mine", 65, NULL, 0x0041), 0) << errmsg(p);
    pdc_encodingvector *ev = vector("mine");
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(pdc_get_encoding_bytecode(p->pdc, ev, 0x0041), 65);

    ASSERT_EQ(set("mine", 65, NULL, 0x0042), 0) << errmsg(p);
    EXPECT_EQ(pdc_get_encoding_bytecode(p->pdc, ev, 0x0041), -1);
    EXPECT_EQ(pdc_get_encoding_bytecode(p->pdc, ev, 0x0042), 65);
    EXPECT_STREQ(ev->chars[65], "B");
}

TEST_F(EncodingSet, RefusalsAreErrors)
{
    /* an encoding from a file, known to the context */
    ASSERT_EQ(raised(p, [&] {
                  static const char text[] = "0x0041 65\n";
                  pdc__create_pvf(p->pdc, "file.enc", text, sizeof text - 1,
                                  "copy");
                  pdc_add_resource(p->pdc, "Encoding", "fromfile", "file.enc");
                  int cp = 0;
                  pdc_get_encoding(p->pdc, "fromfile", &cp, pdc_true);
              }),
              0)
        << errmsg(p);
    /* an encoding a font has been loaded with */
    ASSERT_EQ(set("used", 65, "A", 0), 0);
    vector("used")->flags |= pdc_enc_in_use;

    struct {
        const char *enc;
        int slot;
        const char *glyph;
        int uv;
        int errnum;
        const char *message;
    } cases[] = {
        {"", 65, "A", 0, 1100, "Parameter 'encoding' is empty"},
        {NULL, 65, "A", 0, 1100, "Parameter 'encoding' is empty"},
        {"mine", 256, "A", 0, 1106,
         "Integer parameter 'slot' has bad value 256"},
        {"mine", -1, "A", 0, 1106, "Integer parameter 'slot' has bad value -1"},
        {"mine", 65, "A", 0x10000, 1106,
         "Integer parameter 'uv' has bad value 65536"},
        {"mine", 65, "A", -2, 1106, "Integer parameter 'uv' has bad value -2"},
        {"mine", 65, NULL, 0, 2616, "Glyph name or Unicode value required"},
        {"mine", 65, "", 0, 2616, "Glyph name or Unicode value required"},
        {"winansi", 65, "A", 0, 2608, "Can't change encoding 'winansi'"},
        {"builtin", 65, "A", 0, 2608, "Can't change encoding 'builtin'"},
        {"unicode", 65, "A", 0, 2608, "Can't change encoding 'unicode'"},
        {"macexpert", 65, "A", 0, 2608, "Can't change encoding 'macexpert'"},
        {"fromfile", 65, "A", 0, 2608, "Can't change encoding 'fromfile'"},
        {"used", 66, "B", 0, 2610,
         "Encoding 'used' can't be changed since it has already been used"},
        /* a standard name given with a value that has no standard name */
        {"mine", 65, "A", 0xE000, 2620,
         "Unicode value U+E000 for glyph name 'A' differs from AGL value "
         "U+0041"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(set(c.enc, c.slot, c.glyph, c.uv), c.errnum)
            << (c.enc ? c.enc : "NULL") << " " << c.slot;
        EXPECT_NE(errmsg(p).find(c.message), std::string::npos) << errmsg(p);
    }
    /* nothing was made for the refused calls */
    EXPECT_EQ(vector("mine"), nullptr);
    EXPECT_EQ(vector("used")->codes[66], 0);
}

TEST_F(EncodingSet, InterfaceWorksInEveryScopeAndLastsBeyondDocuments)
{
    PDF *q = PDF_new();
    ASSERT_EQ(client_call(q, [](PDF *q) {
                  PDF_encoding_set_char(q, "client", 32, "space", 0x20);
                  PDF_begin_document(q, "", 0, "");
                  PDF_begin_page_ext(q, 100, 100, "");
                  PDF_encoding_set_char(q, "client", 33, NULL, 0x21);
                  PDF_end_page_ext(q, "");
                  PDF_end_document(q, "");
                  PDF_encoding_set_char(q, "client", 34, "quotedbl", 0);
              }),
              0)
        << PDF_get_errmsg(q);
    pdc_encodingvector *ev = pdc_get_encoding_vector(
        q->pdc, pdc_find_encoding(q->pdc, "client"));
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->codes[32], 0x20);
    EXPECT_STREQ(ev->chars[33], "exclam");
    EXPECT_EQ(ev->codes[34], 0x22);

    EXPECT_EQ(client_call(q, [](PDF *q) {
                  PDF_encoding_set_char(q, "winansi", 65, "A", 0);
              }),
              2608);
    PDF_delete(q);
}

TEST_F(EncodingSet, EmptyHypertextEncodingMeansUnicode)
{
    int cp = 7;
    EXPECT_EQ(pdf_get_hypertextencoding(p, "", &cp, pdc_true), pdc_unicode);
    EXPECT_EQ(cp, 0);
    EXPECT_EQ(pdf_get_hypertextencoding(p, "builtin", &cp, pdc_false),
              pdc_invalidenc);
    EXPECT_NE(errmsg(p).find("Bad hypertext encoding 'builtin'"),
              std::string::npos)
        << errmsg(p);
}

} // namespace
