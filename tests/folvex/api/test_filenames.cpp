/* File names given through the interface.  A name given as bytes is the
 * name of the file opened, byte for byte, whether it is UTF-8, Latin-1,
 * invalid UTF-8 or CJK; a UTF-8 mark is dropped; a name given with its
 * length is UTF-16 and opens its UTF-8 form.  The output file, an image, a
 * font file named in the resources, an image in a search path, an attached
 * file and a file attached to the document are each opened under every
 * name; a name with a zero unit is refused. */
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf_fixture.h"
#include "pdf_tools.h"
#include "temp_files.h"

#include "folvex.h"

namespace {

/* UTF-16 of a UTF-8 text (BMP only), in the byte order asked for, with or
 * without a byte order mark */
std::string utf16(const std::string &utf8, bool big, bool mark)
{
    std::vector<unsigned> units;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char) utf8[i];
        unsigned u;
        int n;
        if (c < 0x80) {
            u = c;
            n = 1;
        } else if (c < 0xE0) {
            u = c & 0x1F;
            n = 2;
        } else {
            u = c & 0x0F;
            n = 3;
        }
        for (int k = 1; k < n; k++)
            u = (u << 6) | ((unsigned char) utf8[i + k] & 0x3F);
        units.push_back(u);
        i += n;
    }
    std::string out;
    if (mark)
        units.insert(units.begin(), 0xFEFF);
    for (unsigned u : units) {
        char hi = (char) (u >> 8), lo = (char) (u & 0xFF);
        out += big ? hi : lo;
        out += big ? lo : hi;
    }
    return out;
}

bool exists(const std::string &name)
{
    struct stat st;
    return stat(name.c_str(), &st) == 0;
}

void put(const std::string &name, const std::string &bytes)
{
    FILE *f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

/* ---- one document opening four files under names of one form ------------ */

struct NameRun {
    /* the names as given: bytes (length 0) or UTF-16 (with a length) */
    std::string out, image, attach, fontres;
    std::string docopts; /* options of the begin: a document attachment */
    std::string searchpath; /* a directory searched for "searched.png" */
    int len;
    /* results */
    int begun, image_handle, font_handle, searched_handle;
    bool ended;
};
NameRun *g_run;

void name_document(PDF *p)
{
    NameRun &r = *g_run;
    int len = r.len ? (int) r.out.size() : 0;
    r.begun = PDF_begin_document(p, r.out.c_str(), len, r.docopts.c_str());
    if (r.begun != 1)
        return;
    PDF_set_value(p, "compress", 0);
    PDF_set_parameter(p, "FontOutline", r.fontres.c_str());
    PDF_set_parameter(p, "SearchPath", r.searchpath.c_str());
    r.searched_handle = PDF_load_image(p, "auto", "searched.png", 0,
                                       "errorpolicy=return");
    len = r.len ? (int) r.image.size() : 0;
    r.image_handle = PDF_load_image(p, "auto", r.image.c_str(), len,
                                    "errorpolicy=return");
    r.font_handle = PDF_load_font(p, "NameFont", 0, "winansi",
                                  "embedding errorpolicy=return");
    PDF_begin_page_ext(p, 200, 200, "");
    if (r.image_handle >= 0)
        PDF_fit_image(p, r.image_handle, 0, 100,
                      "boxsize {50 50} fitmethod meet");
    if (r.font_handle >= 0) {
        PDF_setfont(p, r.font_handle, 24);
        PDF_show_xy(p, "A", 20, 20);
    }
    len = r.len ? (int) r.attach.size() : 0;
    PDF_attach_file2(p, 100, 20, 150, 70, r.attach.c_str(), len, "note", 0,
                     "me", 0, "text/plain", "PushPin");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    r.ended = true;
}

struct NameCase {
    const char *label;
    std::string stem;     /* the file's name in the directory, as bytes */
    enum { bytes, utf8_mark, utf16be_mark, utf16le_mark, utf16_host } form;
};

TEST(FileNames, EveryFormOpensTheNamedFile)
{
    const NameCase cases[] = {
        {"ascii", "plain", NameCase::bytes},
        {"utf-8", "caf\xC3\xA9", NameCase::bytes},
        {"latin-1 bytes", "caf\xE9", NameCase::bytes},
        {"invalid utf-8", "bad\xC3(\xFF\xFE", NameCase::bytes},
        {"cjk utf-8", "\xE5\x9B\xBE\xE5\x83\x8F", NameCase::bytes},
        {"utf-8 with mark", "caf\xC3\xA9_m", NameCase::utf8_mark},
        {"utf-16be with mark", "\xE5\x9B\xBE_be", NameCase::utf16be_mark},
        {"utf-16le with mark", "caf\xC3\xA9_le", NameCase::utf16le_mark},
        {"utf-16 host order", "\xC3\xA9t\xC3\xA9_h", NameCase::utf16_host},
    };
    const std::string png = slurp(FOLVEX_TEST_DATA "/images/drawing-rgba.png");
    const std::string ttf = slurp(FOLVEX_TEST_DATA "/ttf/tiny.ttf");
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(ttf.empty());

    TempDir dir("filenames");
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.label);
        /* the files under their names on disk */
        std::string base = dir.file(c.stem);
        std::string out = base + ".pdf", image = base + ".png",
                    font = base + ".ttf", attach = base + ".txt";
        put(image, png);
        put(font, ttf);
        put(attach, "attached text\n");
        std::string searched = base + "_dir";
        ASSERT_EQ(mkdir(searched.c_str(), 0700), 0);
        put(searched + "/searched.png", png);
        std::string docattach = base + "_doc.txt";
        put(docattach, "document attachment\n");

        /* the same names in the form of the case */
        auto given = [&](const std::string &name) -> std::string {
            switch (c.form) {
            case NameCase::utf8_mark:
                return "\xEF\xBB\xBF" + name;
            case NameCase::utf16be_mark:
                return utf16(name, true, true);
            case NameCase::utf16le_mark:
                return utf16(name, false, true);
            case NameCase::utf16_host: {
                const unsigned short probe = 1;
                return utf16(name, *(const char *) &probe == 0, false);
            }
            default:
                return name;
            }
        };
        bool wide = c.form != NameCase::bytes &&
                    c.form != NameCase::utf8_mark;
        NameRun r;
        r.out = given(out);
        r.image = given(image);
        r.attach = given(attach);
        /* a resource is an 8-bit text: the font file's and the search
         * path's names as bytes */
        r.fontres = "NameFont=" +
                    (c.form == NameCase::utf8_mark ? given(font) : font);
        /* an option list is an 8-bit text too */
        r.docopts = "compatibility=1.7 attachments={{filename={" +
                    (c.form == NameCase::bytes ? docattach : base + "_doc.txt") +
                    "}}}";
        r.searchpath =
            c.form == NameCase::utf8_mark ? given(searched) : searched;
        r.len = wide ? 1 : 0;
        r.begun = r.image_handle = r.font_handle = r.searched_handle = -2;
        r.ended = false;
        g_run = &r;

        PDF *p = PDF_new();
        ASSERT_NE(p, nullptr);
        int raised = client_call(p, name_document);
        std::string msg = PDF_get_errmsg(p);
        PDF_delete(p);

        EXPECT_EQ(raised, 0) << msg;
        EXPECT_EQ(r.begun, 1) << msg;
        EXPECT_GE(r.image_handle, 0) << msg;
        EXPECT_GE(r.font_handle, 0) << msg;
        EXPECT_GE(r.searched_handle, 0) << msg;
        EXPECT_TRUE(r.ended);
        ASSERT_TRUE(exists(out)) << "no output under the given name";
        std::string log;
        EXPECT_EQ(run("qpdf --check '" + out + "'", &log), 0) << log;
        EXPECT_EQ(run("pdfimages -list '" + out + "' | grep -q ' image '",
                      &log),
                  0)
            << log;
        EXPECT_EQ(run("pdffonts '" + out + "' | grep -q FolvexTiny", &log), 0)
            << log;
        EXPECT_NE(slurp(out).find("attached text"), std::string::npos);
        EXPECT_EQ(run("pdfdetach -list '" + out +
                          "' | grep -q '_doc.txt$'",
                      &log),
                  0)
            << log;
        /* nothing else was written: the directory holds the inputs and
         * this case's output only */
        EXPECT_EQ(run("ls '" + dir.path() + "' | grep -c '\\.pdf$' | "
                      "grep -qx " + std::to_string(&c - cases + 1),
                      &log),
                  0)
            << log;
    }
}

/* A name given with its length holds a zero unit: it names no file and is
 * refused, never cut at the zero. */
TEST(FileNames, ZeroUnitInANameGivenWithItsLengthIsRefused)
{
    TempDir dir("filenames0");
    std::string cut = dir.file("a");
    put(cut + ".png",
        slurp(FOLVEX_TEST_DATA "/images/drawing-rgba.png"));
    std::string whole = utf16(cut, true, true) + std::string("\0\0", 2) +
                        utf16(".png", true, false);
    std::string output = utf16(dir.file("o"), false, true) +
                         std::string("\0\0", 2) +
                         utf16(".pdf", false, false);

    struct Case {
        const char *label;
        int (*call)(PDF *, const std::string &);
    };
    const Case calls[] = {
        {"image", [](PDF *q, const std::string &n) {
             PDF_begin_document(q, "", 0, "");
             return PDF_load_image(q, "auto", n.data(), (int) n.size(),
                                   "errorpolicy=return");
         }},
        {"output", [](PDF *q, const std::string &n) {
             return PDF_begin_document(q, n.data(), (int) n.size(),
                                       "errorpolicy=return");
         }},
    };
    for (const Case &c : calls) {
        SCOPED_TRACE(c.label);
        const std::string &name = c.call == calls[0].call ? whole : output;
        static const std::string *g_name;
        static int (*g_call)(PDF *, const std::string &);
        static int g_result;
        g_name = &name;
        g_call = c.call;
        g_result = -2;
        PDF *p = PDF_new();
        ASSERT_NE(p, nullptr);
        int raised = client_call(p, [](PDF *q) {
            g_result = g_call(q, *g_name);
        });
        EXPECT_EQ(raised, 1008);
        EXPECT_EQ(g_result, -2);
        std::string msg = PDF_get_errmsg(p);
        /* the whole name is shown, the zero as a visible sign */
        EXPECT_NE(msg.find("Bad file name '"), std::string::npos) << msg;
        EXPECT_NE(msg.find("\xE2\x90\x80"), std::string::npos) << msg;
        PDF_delete(p);
    }
    EXPECT_FALSE(exists(dir.file("o")));
}

} // namespace
