/* The older functions of the interface against their successors: each
 * document made through the older form is byte for byte the document its
 * successor makes (dates and /ID aside); the option lists built from fixed
 * arguments; memory images read without a virtual file the client can see;
 * the argument errors; the deprecation notes.  Every document passes
 * qpdf --check. */
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "pdf_tools.h"
#include "temp_files.h"

#include "folvex.h"
#include "p_intern.h"
#include "pc_logging.h"

namespace {

/* ---- documents made twice ----------------------------------------------------- */

/* what the calls of one document need to know */
struct doc_env {
    std::string file;       /* output file, "" for a memory document */
    std::string image;      /* an image file on disk */
    std::string ccitt;      /* raw CCITT data on disk */
};
// A doc_fn gets only the context, so its other inputs travel through this global. Each test fills
// in the fields its bodies read before it runs them.
doc_env g_env;

/* the bytes of the document written through a write procedure */
std::string g_written;
// A document may arrive in several blocks, so each is appended. Returning the full size reports
// the block as taken whole.
size_t collect(PDF *, void *data, size_t size)
{
    g_written.append((const char *) data, size);
    return size;
}

// Bodies are plain functions with no captured state and no result. Handles and parameters pass
// through globals such as g_image and g_params.
typedef void (*doc_fn)(PDF *p);

/* 2x2 gray samples of a raw memory image */
const char raw_gray[4] = {(char) 0x00, (char) 0x40, (char) 0x80,
                          (char) 0xFF};

int g_err;
std::string g_msg;

/* Runs body in a client try level; a plain function, so the jump back
 * skips no destructors. */
void run_doc(PDF *p, doc_fn body)
{
    // Both are reset before the body runs, so 0 and an empty message after the call mean this body
    // succeeded, not that an earlier result was left standing.
    g_err = 0;
    g_msg.clear();
    // setjmp yields 0 on the direct call and nonzero when the library jumps back. The jump target
    // stays valid because body runs inside this still active frame.
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        body(p);
        // The early return bypasses pdf_catch below, so the try level has to be closed here.
        pdf_exit_try(p);
        return;
    }
    if (pdf_catch(p)) {
        g_err = PDF_get_errnum(p);
        g_msg = PDF_get_errmsg(p);
    }
}

/* dates and the identifier differ from run to run */
std::string stable(const std::string &pdf)
{
    // Only matched text is replaced after the document is complete. Byte offsets stored in the two
    // documents are left alone and still have to agree.
    static const std::regex date(R"(\(D:[^)]*\))");
    static const std::regex id(R"(/ID *\[<[0-9A-Fa-f]*> *<[0-9A-Fa-f]*>\])");
    return std::regex_replace(std::regex_replace(pdf, date, "(D:)"), id,
                              "/ID[]");
}

/* the document of one body: from the file it wrote, or the write procedure */
std::string make_document(doc_fn body, const std::string &file)
{
    g_env.file = file;
    // Whether this string is empty decides below where the document came from. Bytes left from an
    // earlier callback document would be taken for this one.
    g_written.clear();
    // The same two names serve every pair, so a leftover file could otherwise stand in for a
    // document that was not written.
    std::remove(file.c_str());
    PDF *p = PDF_new();
    // EXPECT is used throughout because the fatal ASSERT macros work only in functions returning
    // void, and this one returns the bytes.
    EXPECT_NE(p, nullptr);
    run_doc(p, body);
    EXPECT_EQ(g_err, 0) << g_msg;
    PDF_delete(p);
    std::string pdf = g_written.empty() ? slurp(file) : g_written;
    if (g_written.empty()) {
        std::string out;
        EXPECT_EQ(run("qpdf --check " + file, &out), 0) << out;
    } else {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before qpdf opens it.
        std::ofstream(file, std::ios::binary) << g_written;
        std::string out;
        EXPECT_EQ(run("qpdf --check " + file, &out), 0) << out;
    }
    return pdf;
}

/* content compared as written: no compression */
void uncompressed(PDF *p)
{
    // Plain streams make a difference between two forms visible in the operators themselves. The
    // dash test also searches the file for operator text, which compression would hide.
    PDF_set_value(p, "compress", 0);
}

void draw_line(PDF *p)
{
    PDF_moveto(p, 10, 10);
    PDF_lineto(p, 90, 90);
    PDF_stroke(p);
}

/* the document functions */
void doc_old(PDF *p)
{
    // The older form reports success with 1 as well, just as doc_new expects from its successor.
    EXPECT_EQ(PDF_open_file(p, g_env.file.c_str()), 1);
    uncompressed(p);
    PDF_begin_page(p, 100, 100);
    draw_line(p);
    PDF_end_page(p);
    PDF_close(p);
}
void doc_new(PDF *p)
{
    EXPECT_EQ(PDF_begin_document(p, g_env.file.c_str(), 0, ""), 1);
    uncompressed(p);
    PDF_begin_page_ext(p, 100, 100, "");
    draw_line(p);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}
void mem_old(PDF *p)
{
    // Output goes to collect and g_env.file is not used, so make_document finds g_written filled
    // and writes the file for qpdf itself.
    PDF_open_mem(p, collect);
    uncompressed(p);
    PDF_begin_page(p, 100, 100);
    draw_line(p);
    PDF_end_page(p);
    PDF_close(p);
}
void mem_new(PDF *p)
{
    PDF_begin_document_callback(p, collect, "");
    uncompressed(p);
    PDF_begin_page_ext(p, 100, 100, "");
    draw_line(p);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

/* a page around the image calls of each pair */
void page_begin(PDF *p)
{
    // Both halves of an image, font or colour pair share this prologue, so a difference can only
    // come from the calls in between.
    PDF_begin_document(p, g_env.file.c_str(), 0, "");
    uncompressed(p);
    PDF_begin_page_ext(p, 100, 100, "");
}
void page_end(PDF *p)
{
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

void raw_old(PDF *p)
{
    page_begin(p);
    // The arguments after the data are length, width, height, components and bits. They agree with
    // each other: 2 x 2 samples x 1 component x 8 bits is 32 bits, the 4 bytes of raw_gray.
    int im = PDF_open_image(p, "raw", "memory", raw_gray, 4, 2, 2, 1, 8, "");
    EXPECT_GE(im, 0);
    PDF_fit_image(p, im, 10, 10, "");
    page_end(p);
}
void raw_new(PDF *p)
{
    page_begin(p);
    // The successor has no memory source, so the same 4 bytes are first given a virtual file name
    // that PDF_load_image can open.
    PDF_create_pvf(p, "gray", 0, raw_gray, 4, "");
    int im = PDF_load_image(p, "raw", "gray", 0,
                            "width 2 height 2 components 1 bpc 8");
    EXPECT_GE(im, 0);
    PDF_fit_image(p, im, 10, 10, "");
    page_end(p);
}
void file_old(PDF *p)
{
    page_begin(p);
    int im = PDF_open_image_file(p, "jpeg", g_env.image.c_str(), "", 0);
    PDF_place_image(p, im, 5, 5, 10);
    page_end(p);
}
void file_new(PDF *p)
{
    page_begin(p);
    int im = PDF_load_image(p, "jpeg", g_env.image.c_str(), 0, "");
    // A scale of 10 alone is not the counterpart of the older call; "dpi none" belongs to it, so
    // that the resolution of the JPEG does not enter the size.
    PDF_fit_image(p, im, 5, 5, "dpi none scale 10");
    page_end(p);
}
void ccitt_old(PDF *p)
{
    page_begin(p);
    // The five numbers are width 16, height 4, bit reversal on, K -1 and BlackIs1 off. ccitt_new
    // spells out the same values as options, with BlackIs1 written as invert.
    int im = PDF_open_CCITT(p, g_env.ccitt.c_str(), 16, 4, 1, -1, 0);
    PDF_fit_image(p, im, 0, 0, "");
    page_end(p);
}
void ccitt_new(PDF *p)
{
    page_begin(p);
    int im = PDF_load_image(p, "CCITT", g_env.ccitt.c_str(), 0,
                            "width 16 height 4 bitreverse true K -1 "
                            "invert false");
    PDF_fit_image(p, im, 0, 0, "");
    page_end(p);
}
void ccitt_param_old(PDF *p)
{
    page_begin(p);
    // "fileref" stands where other calls say "memory", and the name takes the place of the data,
    // with length 0. The slash keys have to come out as the options "K -1" and "invert true" of
    // ccitt_param_new.
    int im = PDF_open_image(p, "ccitt", "fileref", g_env.ccitt.c_str(), 0,
                            16, 4, 1, 1, "/K -1 /BlackIs1 true");
    PDF_fit_image(p, im, 0, 0, "");
    page_end(p);
}
void ccitt_param_new(PDF *p)
{
    page_begin(p);
    int im = PDF_load_image(p, "ccitt", g_env.ccitt.c_str(), 0,
                            "width 16 height 4 components 1 bpc 1 "
                            "reftype fileref K -1 invert true");
    PDF_fit_image(p, im, 0, 0, "");
    page_end(p);
}
void font_old(PDF *p)
{
    page_begin(p);
    PDF_setfont(p, PDF_findfont(p, "Helvetica", "winansi", 0), 12);
    PDF_show_xy(p, "Hi", 10, 10);
    (void) PDF_add_bookmark(p, "mark", 0, 1);
    page_end(p);
}
void font_new(PDF *p)
{
    page_begin(p);
    // The embed flag 0 of the older call turns into an empty option list, and the encoding moves
    // behind the name length. Below, the bookmark's open flag 1 becomes the word "open".
    PDF_setfont(p, PDF_load_font(p, "Helvetica", 0, "winansi", ""), 12);
    PDF_show_xy(p, "Hi", 10, 10);
    (void) PDF_create_bookmark(p, "mark", 0, "open");
    page_end(p);
}

void colour_old(PDF *p)
{
    page_begin(p);
    // This sets the fill and the stroke colour together, hence "fillstroke" in colour_new. The
    // next two calls each change one of them, so the second square is gray with a blue edge.
    PDF_setrgbcolor(p, 1, 0, 0);
    PDF_rect(p, 10, 10, 20, 20);
    PDF_fill_stroke(p);
    PDF_setgray_fill(p, 0.5);
    PDF_setrgbcolor_stroke(p, 0, 0, 1);
    PDF_rect(p, 40, 40, 20, 20);
    PDF_fill_stroke(p);
    page_end(p);
}
void colour_new(PDF *p)
{
    page_begin(p);
    // Four components are always passed; gray uses the first and rgb the first three, and the rest
    // are 0.
    PDF_setcolor(p, "fillstroke", "rgb", 1, 0, 0, 0);
    PDF_rect(p, 10, 10, 20, 20);
    PDF_fill_stroke(p);
    PDF_setcolor(p, "fill", "gray", 0.5, 0, 0, 0);
    PDF_setcolor(p, "stroke", "rgb", 0, 0, 1, 0);
    PDF_rect(p, 40, 40, 20, 20);
    PDF_fill_stroke(p);
    page_end(p);
}

} /* namespace */

TEST(Legacy, OlderFormsWriteTheDocumentsOfTheirSuccessors)
{
    TempDir dir("legacy");
    g_env.image = std::string(FOLVEX_TEST_DATA) + "/images/photo-gray.jpg";
    g_env.ccitt = dir.file("fax.g4");
    {
        // The inner block ends the stream's life, so all 32 bytes are on disk before a body opens
        // the file.
        std::ofstream out(g_env.ccitt, std::ios::binary);
        // The bytes run 0x00, 0x11 up to 0xFF and then repeat, so i = 17 gives 0x11 again. Both
        // forms only need identical input here, not a meaningful picture.
        for (int i = 0; i < 32; i++)
            out.put((char) (0x11 * (i % 16)));
    }

    static const struct {
        const char *what;
        doc_fn old_form, new_form;
    } cases[] = {
        {"open_file, begin_page, end_page, close", doc_old, doc_new},
        {"open_mem", mem_old, mem_new},
        {"open_image from memory", raw_old, raw_new},
        {"open_image_file and place_image", file_old, file_new},
        {"open_CCITT", ccitt_old, ccitt_new},
        {"open_image with a parameter string", ccitt_param_old,
         ccitt_param_new},
        {"findfont and add_bookmark", font_old, font_new},
        {"setrgbcolor, setgray_fill, setrgbcolor_stroke", colour_old,
         colour_new},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The two documents get different names, so an output name leaking into the content would
        // also break the comparison.
        std::string a = make_document(c.old_form, dir.file("old.pdf"));
        std::string b = make_document(c.new_form, dir.file("new.pdf"));
        // Two documents that both came out empty would compare equal, so this is checked first.
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(stable(a), stable(b));
    }

    /* the red of the colour pair is painted: its page renders red where
     * the first square lies */
    const std::string pdf = dir.file("red.pdf");
    make_document(colour_old, pdf);
    std::string out;
    // At 72 dpi one pixel is one point, so the page becomes 100 x 100 pixels. pdftoppm adds the
    // page number to the name, hence red-1.ppm below.
    ASSERT_EQ(run("pdftoppm -r 72 -f 1 -l 1 " + pdf + " " + dir.file("red"),
                  &out), 0) << out;
    int rgb[3];
    // Rows count from the top, so row 80 is y = 100 - 80 = 20. The point (20, 20) is the middle of
    // the square from 10 to 30, clear of its stroked edge.
    pixel(slurp(dir.file("red-1.ppm")), 20, 80, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 0);
}

/* ---- images from memory ----------------------------------------------------------- */

namespace {

int g_image;
void open_memory_image(PDF *p)
{
    page_begin(p);
    g_image = PDF_open_image(p, "raw", "memory", raw_gray, 4, 2, 2, 1, 8,
                             "");
    PDF_fit_image(p, g_image, 10, 10, "");
    page_end(p);
}
/* the client's own virtual file of that name holds other bytes */
const char other_bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
void open_memory_image_next_to_client_file(PDF *p)
{
    // The name is taken before the image is opened. If the memory image went through a
    // client-visible file of this name, it would collide or read these nine bytes instead of
    // raw_gray.
    PDF_create_pvf(p, "__raw__image__data__", 0, other_bytes, 9, "");
    open_memory_image(p);
    /* the client's file is still there, untouched, and can go */
    EXPECT_EQ(PDF_delete_pvf(p, "__raw__image__data__", 0), 1);
}
// The open call is meant to raise and jump back to run_doc, so no page_end follows and the context
// is deleted with its page still open.
void memory_image_with_bad_parameters(PDF *p)
{
    page_begin(p);
    (void) PDF_open_image(p, "raw", "memory", raw_gray, 4, 2, 2, 1, 8,
                          "nosuchoption");
}
void memory_image_without_bytes(PDF *p)
{
    page_begin(p);
    (void) PDF_open_image(p, "raw", "memory", raw_gray, 0, 2, 2, 1, 8, "");
}

} /* namespace */

TEST(Legacy, MemoryImagesAreReadFromTheClientsBytesOnly)
{
    TempDir dir("legacy_mem");
    // The check for an empty filesystem holds for the second body only because that body deletes
    // its own file at the end.
    for (doc_fn body : {open_memory_image,
                        open_memory_image_next_to_client_file}) {
        g_env.file = dir.file("mem.pdf");
        PDF *p = PDF_new();
        run_doc(p, body);
        EXPECT_EQ(g_err, 0) << g_msg;
        // Without "hastobepos" handles count from 0, and each round has a new context, so both get
        // 0.
        EXPECT_EQ(g_image, 0);
        /* no virtual file is left behind */
        EXPECT_EQ(p->pdc->filesystem, nullptr);
        PDF_delete(p);

        std::string out;
        EXPECT_EQ(run("qpdf --check " + g_env.file, &out), 0) << out;
        // The expected row is matched with its exact spacing, which ties the test to the column
        // layout pdfimages prints.
        EXPECT_EQ(run("pdfimages -list " + g_env.file, &out), 0) << out;
        /* one 2x2 gray image of 8 bits */
        EXPECT_NE(out.find("image       2     2  gray    1   8"),
                  std::string::npos) << out;
    }

    /* a failing load leaves no virtual file behind either */
    static const struct {
        doc_fn body;
        int err;
    } failures[] = {
        {memory_image_with_bad_parameters, 1400},
        {memory_image_without_bytes, 1260},
    };
    for (const auto &f : failures) {
        g_env.file = dir.file("fail.pdf");
        PDF *p = PDF_new();
        run_doc(p, f.body);
        EXPECT_EQ(g_err, f.err) << g_msg;
        EXPECT_EQ(p->pdc->filesystem, nullptr);
        PDF_delete(p);
    }
}

namespace {

std::string g_params;
void open_with_params(PDF *p)
{
    page_begin(p);
    g_image = PDF_open_image(p, "raw", "memory", raw_gray, 4, 2, 2, 1, 8,
                             g_params.c_str());
    // A soft failure gives a negative handle. Placing is then skipped, but page_end still runs and
    // completes the document.
    if (g_image >= 0)
        PDF_fit_image(p, g_image, 10, 10, "");
    page_end(p);
}

} /* namespace */

TEST(Legacy, ParameterStringsOfAnyLengthStayTheirOwnWords)
{
    TempDir dir("legacy_params");
    g_env.file = dir.file("params.pdf");

    /* far beyond any fixed buffer: the words repeat, the last one wins */
    g_params.clear();
    // Twelve characters times 3000 make a string of 36000. The bare word needs no value to switch
    // the option on.
    for (int i = 0; i < 3000; i++)
        g_params += "interpolate ";
    PDF *p = PDF_new();
    run_doc(p, open_with_params);
    EXPECT_EQ(g_err, 0) << g_msg;
    PDF_delete(p);
    EXPECT_NE(slurp(g_env.file).find("/Interpolate true"), std::string::npos);

    /* a word that carries braces cannot open a group of further options:
     * it arrives as one word, which is no option */
    g_params = "{inline}";
    p = PDF_new();
    run_doc(p, open_with_params);
    EXPECT_EQ(g_err, 1400) << g_msg;
    // The message quotes the word with its braces, which shows they were not stripped off as list
    // syntax.
    EXPECT_NE(g_msg.find("{inline}"), std::string::npos) << g_msg;
    PDF_delete(p);
}

/* ---- argument errors --------------------------------------------------------------- */

namespace {

// The page is opened properly first, here and in the bodies below, so the argument is the only
// thing left to complain about.
void findfont_embed_2(PDF *p)
{
    page_begin(p);
    (void) PDF_findfont(p, "Helvetica", "winansi", 2);
}
void open_image_without_type(PDF *p)
{
    page_begin(p);
    (void) PDF_open_image(p, "", "memory", raw_gray, 4, 2, 2, 1, 8, "");
}
// A NULL source is reported in the same words as an empty string, as the table below expects.
void open_image_without_source(PDF *p)
{
    page_begin(p);
    (void) PDF_open_image(p, "raw", NULL, raw_gray, 4, 2, 2, 1, 8, "");
}
void open_image_raw_without_data(PDF *p)
{
    page_begin(p);
    (void) PDF_open_image(p, "raw", "memory", NULL, 4, 2, 2, 1, 8, "");
}
// One value more than the limit of 8, the smallest array that must be refused.
const float nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
void polydash_nine(PDF *p)
{
    page_begin(p);
    PDF_setpolydash(p, nine, 9);
}
// The first call has to succeed: the expected message names the 'document' scope, which exists
// only once a document is open.
void open_file_twice(PDF *p)
{
    PDF_open_file(p, g_env.file.c_str());
    PDF_open_file(p, g_env.file.c_str());
}

} /* namespace */

TEST(Legacy, ArgumentErrorsOfTheOlderForms)
{
    TempDir dir("legacy_err");
    g_env.file = dir.file("err.pdf");
    static const struct {
        doc_fn body;
        int err;
        const char *msg;
    } cases[] = {
        {findfont_embed_2, 1106, "Integer parameter 'embed' has bad value 2"},
        {open_image_without_type, 1100, "Parameter 'type' is empty"},
        {open_image_without_source, 1100, "Parameter 'source' is empty"},
        {open_image_raw_without_data, 1100, "Parameter 'data' is empty"},
        {polydash_nine, 1124, "Too many 'darray' parameters (maximum 8)"},
        {open_file_twice, 2100,
         "Function must not be called in 'document' scope"},
    };
    for (const auto &c : cases) {
        PDF *p = PDF_new();
        run_doc(p, c.body);
        EXPECT_EQ(g_err, c.err) << g_msg;
        // The whole text is compared, so rewording a message in the library means changing this
        // table too.
        EXPECT_EQ(g_msg, c.msg);
        PDF_delete(p);
    }
}

namespace {

const float three_one[2] = {3, 1};
void polydash_page(PDF *p)
{
    page_begin(p);
    // The dash array is set before draw_line starts its path, since the setting must be in force
    // when the path is stroked.
    PDF_setpolydash(p, three_one, 2);
    draw_line(p);
    page_end(p);
}
int g_marks[2];
void bookmarks(PDF *p)
{
    page_begin(p);
    g_marks[0] = PDF_add_bookmark(p, "one", 0, 0);
    // The length 3 covers "two", and the first bookmark's number serves as parent. Parent 0 means
    // top level, which works because real numbers start at 1.
    g_marks[1] = PDF_add_bookmark2(p, "two", 3, g_marks[0], 0);
    page_end(p);
}

} /* namespace */

TEST(Legacy, PolydashAndBookmarkNumbers)
{
    TempDir dir("legacy_misc");
    g_env.file = dir.file("dash.pdf");
    PDF *p = PDF_new();
    run_doc(p, polydash_page);
    EXPECT_EQ(g_err, 0) << g_msg;
    PDF_delete(p);
    EXPECT_NE(slurp(g_env.file).find("[3 1 ]0 d"), std::string::npos);

    /* bookmark numbers count from 1 with or without "hastobepos" */
    for (const char *pos : {"false", "true"}) {
        g_env.file = dir.file("marks.pdf");
        p = PDF_new();
        PDF_set_parameter(p, "hastobepos", pos);
        run_doc(p, bookmarks);
        EXPECT_EQ(g_err, 0) << g_msg;
        EXPECT_EQ(g_marks[0], 1) << pos;
        EXPECT_EQ(g_marks[1], 2) << pos;
        PDF_delete(p);
        std::string out;
        EXPECT_EQ(run("qpdf --check " + g_env.file, &out), 0) << out;
    }
}

namespace {

int g_handles[2];
void images_counted_from_one(PDF *p)
{
    page_begin(p);
    g_handles[0] = PDF_open_image(p, "raw", "memory", raw_gray, 4, 2, 2, 1,
                                  8, "");
    g_handles[1] = PDF_open_CCITT(p, "no such file", 16, 4, 0, 0, 0);
    // The handle is 1 here, so the library has to map it back to its first image.
    PDF_place_image(p, g_handles[0], 0, 0, 1);
    page_end(p);
}

} /* namespace */

TEST(Legacy, HandlesUnderHastobeposCountFromOne)
{
    TempDir dir("legacy_pos");
    g_env.file = dir.file("pos.pdf");
    PDF *p = PDF_new();
    PDF_set_parameter(p, "hastobepos", "true");
    // The missing CCITT file has to end in a return value; an exception would leave the body
    // before the image is placed and the document closed.
    PDF_set_parameter(p, "imagewarning", "false");
    run_doc(p, images_counted_from_one);
    EXPECT_EQ(g_err, 0) << g_msg;
    EXPECT_EQ(g_handles[0], 1);     /* the first image */
    EXPECT_EQ(g_handles[1], 0);     /* no image */
    PDF_delete(p);
    std::string out;
    EXPECT_EQ(run("qpdf --check " + g_env.file, &out), 0) << out;
}

/* ---- deprecation notes ---------------------------------------------------------------- */

namespace {

// Only the calls matter here, so two images are opened and never placed. A name added to the list
// in the test below needs its call in this body.
void every_older_form(PDF *p)
{
    PDF_open_file(p, g_env.file.c_str());
    PDF_begin_page(p, 100, 100);
    int im = PDF_open_image(p, "raw", "memory", raw_gray, 4, 2, 2, 1, 8, "");
    PDF_place_image(p, im, 0, 0, 1);
    (void) PDF_open_image_file(p, "jpeg", g_env.image.c_str(), "", 0);
    (void) PDF_open_CCITT(p, g_env.ccitt.c_str(), 16, 4, 0, 0, 0);
    PDF_end_page(p);
    PDF_close(p);
}

} /* namespace */

TEST(Legacy, DeprecationNotesAppearInTheTraceAtLevelTwo)
{
    TempDir dir("legacy_notes");
    g_env.image = std::string(FOLVEX_TEST_DATA) + "/images/photo-gray.jpg";
    g_env.ccitt = dir.file("fax.g4");
    std::ofstream(g_env.ccitt, std::ios::binary) << std::string(32, '\x55');

    static const char *const names[] = {
        "PDF_open_file", "PDF_begin_page", "PDF_open_image",
        "PDF_place_image", "PDF_open_image_file", "PDF_open_CCITT",
        "PDF_end_page", "PDF_close",
    };
    for (int level : {1, 2}) {
        const std::string log = dir.file("api.log");
        g_env.file = dir.file("notes.pdf");
        // Both levels use one log name, so the trace of the earlier round must not be there to be
        // read again.
        std::remove(log.c_str());
        PDF *p = PDF_new();
        // The inner braces keep the path and the class list each together as one value. Tracing is
        // on before run_doc, so the very first call is covered.
        pdc_set_logg_options(p->pdc, ("header=false filename={" + log +
                                      "} classes={api=" +
                                      std::to_string(level) + "}").c_str());
        run_doc(p, every_older_form);
        EXPECT_EQ(g_err, 0) << g_msg;
        PDF_delete(p);
        const std::string t = slurp(log);
        for (const char *name : names) {
            // The closing quote after the name keeps PDF_open_image from being found inside the
            // note for PDF_open_image_file.
            const std::string note = std::string("[Function \"") + name +
                                     "\" is deprecated since Folvex 6]\n";
            // One comparison covers both rounds: at level 2 the note must be there, and at level 1
            // finding it is the failure.
            EXPECT_EQ(t.find(note) != std::string::npos, level == 2)
                << name << " at level " << level << "\n" << t;
        }
    }
}
