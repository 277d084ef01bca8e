/* The function table: PDF_get_api hands out one constant record whose
 * size and version fields are right and whose 182 members are the
 * functions of their names, in the listed order; the shared library
 * exports exactly the public functions; folvex.h compiles as C99 with
 * every function of its signature; a C client calling through the table
 * writes the document a client calling directly writes. */
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf_tools.h"
#include "temp_files.h"

#include "folvex.h"

namespace {

/* the members in the order of the record */
#define TABLE_MEMBERS(X) \
    X(PDF_activate_item) \
    X(PDF_add_bookmark) \
    X(PDF_add_bookmark2) \
    X(PDF_add_launchlink) \
    X(PDF_add_locallink) \
    X(PDF_add_nameddest) \
    X(PDF_add_note) \
    X(PDF_add_note2) \
    X(PDF_add_pdflink) \
    X(PDF_add_table_cell) \
    X(PDF_add_textflow) \
    X(PDF_add_thumbnail) \
    X(PDF_add_weblink) \
    X(PDF_arc) \
    X(PDF_arcn) \
    X(PDF_attach_file) \
    X(PDF_attach_file2) \
    X(PDF_begin_document) \
    X(PDF_begin_document_callback) \
    X(PDF_begin_font) \
    X(PDF_begin_glyph) \
    X(PDF_begin_item) \
    X(PDF_begin_layer) \
    X(PDF_begin_mc) \
    X(PDF_begin_page) \
    X(PDF_begin_page_ext) \
    X(PDF_begin_pattern) \
    X(PDF_begin_template) \
    X(PDF_begin_template_ext) \
    X(PDF_boot) \
    X(PDF_check_context) \
    X(PDF_circle) \
    X(PDF_clip) \
    X(PDF_close) \
    X(PDF_close_image) \
    X(PDF_close_qxi) \
    X(PDF_close_qxi_document) \
    X(PDF_close_qxi_page) \
    X(PDF_closepath) \
    X(PDF_closepath_fill_stroke) \
    X(PDF_closepath_stroke) \
    X(PDF_concat) \
    X(PDF_continue_text) \
    X(PDF_continue_text2) \
    X(PDF_create_3dview) \
    X(PDF_create_action) \
    X(PDF_create_annotation) \
    X(PDF_create_bookmark) \
    X(PDF_create_field) \
    X(PDF_create_fieldgroup) \
    X(PDF_create_gstate) \
    X(PDF_create_pvf) \
    X(PDF_create_textflow) \
    X(PDF_curveto) \
    X(PDF_define_layer) \
    X(PDF_delete) \
    X(PDF_delete_pvf) \
    X(PDF_delete_table) \
    X(PDF_delete_textflow) \
    X(PDF_encoding_set_char) \
    X(PDF_end_document) \
    X(PDF_end_font) \
    X(PDF_end_glyph) \
    X(PDF_end_item) \
    X(PDF_end_layer) \
    X(PDF_end_mc) \
    X(PDF_end_page) \
    X(PDF_end_page_ext) \
    X(PDF_end_pattern) \
    X(PDF_end_template) \
    X(PDF_endpath) \
    X(PDF_fill) \
    X(PDF_fill_imageblock) \
    X(PDF_fill_pdfblock) \
    X(PDF_fill_stroke) \
    X(PDF_fill_textblock) \
    X(PDF_findfont) \
    X(PDF_fit_image) \
    X(PDF_fit_qxi_page) \
    X(PDF_fit_table) \
    X(PDF_fit_textflow) \
    X(PDF_fit_textline) \
    X(PDF_get_api) \
    X(PDF_get_apiname) \
    X(PDF_get_buffer) \
    X(PDF_get_errmsg) \
    X(PDF_get_errnum) \
    X(PDF_get_minorversion) \
    X(PDF_get_majorversion) \
    X(PDF_get_opaque) \
    X(PDF_get_parameter) \
    X(PDF_get_qxi_parameter) \
    X(PDF_get_qxi_value) \
    X(PDF_get_value) \
    X(PDF_info_font) \
    X(PDF_info_matchbox) \
    X(PDF_info_table) \
    X(PDF_info_textflow) \
    X(PDF_info_textline) \
    X(PDF_initgraphics) \
    X(PDF_lineto) \
    X(PDF_load_3ddata) \
    X(PDF_load_font) \
    X(PDF_load_iccprofile) \
    X(PDF_load_image) \
    X(PDF_makespotcolor) \
    X(PDF_mc_point) \
    X(PDF_moveto) \
    X(PDF_new) \
    X(PDF_new2) \
    X(PDF_open_CCITT) \
    X(PDF_open_file) \
    X(PDF_open_image) \
    X(PDF_open_image_file) \
    X(PDF_open_mem) \
    X(PDF_open_qxi) \
    X(PDF_open_qxi_callback) \
    X(PDF_open_qxi_document) \
    X(PDF_open_qxi_page) \
    X(PDF_kwob_get_number) \
    X(PDF_kwob_get_string) \
    X(PDF_kwob_get_stream) \
    X(PDF_place_image) \
    X(PDF_place_qxi_page) \
    X(PDF_process_qxi) \
    X(PDF_rect) \
    X(PDF_restore) \
    X(PDF_resume_page) \
    X(PDF_rotate) \
    X(PDF_save) \
    X(PDF_scale) \
    X(PDF_set_border_color) \
    X(PDF_set_border_dash) \
    X(PDF_set_border_style) \
    X(PDF_set_gstate) \
    X(PDF_set_info) \
    X(PDF_set_info2) \
    X(PDF_set_layer_dependency) \
    X(PDF_set_parameter) \
    X(PDF_set_text_pos) \
    X(PDF_set_value) \
    X(PDF_setcolor) \
    X(PDF_setdash) \
    X(PDF_setdashpattern) \
    X(PDF_setflat) \
    X(PDF_setfont) \
    X(PDF_setgray) \
    X(PDF_setgray_fill) \
    X(PDF_setgray_stroke) \
    X(PDF_setlinecap) \
    X(PDF_setlinejoin) \
    X(PDF_setlinewidth) \
    X(PDF_setmatrix) \
    X(PDF_setmiterlimit) \
    X(PDF_setpolydash) \
    X(PDF_setrgbcolor) \
    X(PDF_setrgbcolor_fill) \
    X(PDF_setrgbcolor_stroke) \
    X(PDF_shading) \
    X(PDF_shading_pattern) \
    X(PDF_shfill) \
    X(PDF_show) \
    X(PDF_show2) \
    X(PDF_show_boxed) \
    X(PDF_show_boxed2) \
    X(PDF_show_xy) \
    X(PDF_show_xy2) \
    X(PDF_shutdown) \
    X(PDF_skew) \
    X(PDF_stringwidth) \
    X(PDF_stringwidth2) \
    X(PDF_stroke) \
    X(PDF_suspend_page) \
    X(PDF_translate) \
    X(PDF_utf16_to_utf8) \
    X(PDF_utf32_to_utf16) \
    X(PDF_utf8_to_utf16) \
    X(PDF_xshow) \
    X(pdf_catch) \
    X(pdf_exit_try) \
    X(pdf_jbuf) \
    X(pdf_rethrow)

/* the public functions without a member */
const char *const non_members[] = {
    "PDF_get_kern_amount", "PDF_rcurveto", "PDF_rlineto", "PDF_rmoveto",
    "pdf_throw",
};

struct member {
    const char *name;
    // Taken from the header this test is compiled with, so it shows where a client expects the
    // member to be.
    std::size_t offset;
    // The address the library stored in the record. It is set against the address the linker gives
    // for the same name, which reveals a slot filled with the wrong function.
    const void *in_table;
    const void *function;
};

const member *members(std::size_t *count)
{
    const Folvex_api *api = PDF_get_api();
    // Each name expands into one entry: PDF_new becomes its text, its offset in Folvex_api, the
    // value of api->PDF_new and the address of PDF_new. The array is static, so it is filled on
    // the first call and the returned pointer stays valid.
    static const member list[] = {
#define TABLE_MEMBER(name)                                                   \
    {#name, offsetof(Folvex_api, name), (const void *) api->name,            \
     (const void *) &name},
        TABLE_MEMBERS(TABLE_MEMBER)
#undef TABLE_MEMBER
    };
    *count = sizeof list / sizeof list[0];
    return list;
}

std::string build_dir() { return FOLVEX_BUILD_DIR; }

/* the flags a client needs to link with this build's shared library */
std::string client_flags()
{
    // The build's own cache is read so that the client is compiled to suit the library it is
    // linked with.
    const std::string cache = slurp(build_dir() + "/CMakeCache.txt");
    // With -Werror, assigning a function to a pointer of another type stops the compile instead of
    // giving a warning. That is what turns the generated client into a check of signatures.
    std::string flags = " -std=c99 -pedantic -Wall -Wextra -Werror -I" +
                        std::string(FOLVEX_SOURCE_DIR) + "/libs/folvex/api ";
    // A library built with the sanitizers needs their runtime in the program that loads it, so the
    // client has to be built with the same options.
    if (cache.find("FOLVEX_SANITIZE:BOOL=ON") != std::string::npos)
        flags += " -fsanitize=address,undefined -fno-omit-frame-pointer ";
    return flags;
}

std::string c_compiler()
{
    const std::string cache = slurp(build_dir() + "/CMakeCache.txt");
    std::smatch m;
    static const std::regex cc("CMAKE_C_COMPILER:FILEPATH=([^\n]*)");
    // The match refers to characters inside cache. Returning m[1] as a string copies them before
    // cache is destroyed.
    if (std::regex_search(cache, m, cc))
        return m[1];
    // Used when the cache has no compiler entry, which includes a cache file that yields no text.
    return "cc";
}

} /* namespace */

TEST(ApiTable, SizeVersionAndEveryMemberInItsPlace)
{
    const Folvex_api *api = PDF_get_api();
    ASSERT_NE(api, nullptr);
    // Two calls give the same address, so a client may keep the pointer and need not fetch the
    // table again.
    EXPECT_EQ(api, PDF_get_api());
    // The field holds the size the library was compiled with, sizeof the size seen by this test. A
    // difference means that the two disagree about the layout.
    EXPECT_EQ(api->sizeof_Folvex_api, sizeof(Folvex_api));
    EXPECT_EQ(api->major, 7);
    EXPECT_EQ(api->minor, 0);
    EXPECT_EQ(api->revision, 5);
    EXPECT_EQ(api->reserved, 0);

    std::size_t n = 0;
    const member *m = members(&n);
    // Fatal, because the layout sums below are worked out from this count.
    ASSERT_EQ(n, 182u);
    const std::size_t first = offsetof(Folvex_api, PDF_activate_item);
    // The first function pointer follows the last integer field without padding, so the offsets
    // can be computed from here.
    EXPECT_EQ(first, offsetof(Folvex_api, reserved) + sizeof(int));
    // The record ends right after the last listed pointer. A member added to the header but not to
    // the list makes the structure larger and fails here.
    EXPECT_EQ(sizeof(Folvex_api), first + n * sizeof(void (*)(void)));
    for (std::size_t i = 0; i < n; i++) {
        // Ties position to the list: with 8-byte pointers PDF_activate_item is at first,
        // PDF_add_bookmark at first + 8 and PDF_add_bookmark2 at first + 16. Two members swapped
        // in the header would still compile, but a client built with the old order would call the
        // wrong function.
        EXPECT_EQ(m[i].offset, first + i * sizeof(void (*)(void)))
            << m[i].name;
        EXPECT_NE(m[i].in_table, nullptr) << m[i].name;
        EXPECT_EQ(m[i].in_table, m[i].function) << m[i].name;
    }

    /* a few by name, called through the table */
    EXPECT_EQ((const void *) api->PDF_new, (const void *) &PDF_new);
    EXPECT_EQ((const void *) api->pdf_catch, (const void *) &pdf_catch);
    EXPECT_EQ(api->PDF_get_majorversion(), 7);
    EXPECT_EQ(api->PDF_get_minorversion(), 0);
    EXPECT_EQ(api->PDF_get_api(), api);
    /* the two pairs out of alphabetical order, and the kwob members */
    EXPECT_LT(offsetof(Folvex_api, PDF_get_minorversion),
              offsetof(Folvex_api, PDF_get_majorversion));
    EXPECT_LT(offsetof(Folvex_api, PDF_kwob_get_string),
              offsetof(Folvex_api, PDF_kwob_get_stream));
    EXPECT_LT(offsetof(Folvex_api, PDF_open_qxi_page),
              offsetof(Folvex_api, PDF_kwob_get_number));
    EXPECT_LT(offsetof(Folvex_api, PDF_kwob_get_stream),
              offsetof(Folvex_api, PDF_place_image));
}

TEST(ApiTable, SharedLibraryExportsExactlyThePublicFunctions)
{
    std::set<std::string> expected;
    std::size_t n = 0;
    const member *m = members(&n);
    for (std::size_t i = 0; i < n; i++)
        expected.insert(m[i].name);
    for (const char *name : non_members)
        expected.insert(name);
    // 182 members and the 5 functions without one. The set drops duplicates, so a name listed
    // twice would lower the sum.
    ASSERT_EQ(expected.size(), 187u);

    std::string out;
    // Lists the dynamic symbols the library defines, leaving out those it imports.
    ASSERT_EQ(run("nm -D --defined-only " + build_dir() + "/libfolvex.so",
                  &out), 0) << out;
    std::set<std::string> exported;
    std::istringstream lines(out);
    std::string line;
    // Expects an address, a one-letter symbol type and the name, with an optional version after @.
    // In "0000000000001234 T PDF_new" the first group is PDF_new. Names with another prefix are
    // passed over, while an internal function such as pdf__utf8_to_utf16 would match and show up
    // as a surplus export.
    static const std::regex sym(R"(^\S+ [A-Za-z] ((PDF_|pdf_)[A-Za-z0-9_]*)(@.*)?$)");
    while (std::getline(lines, line)) {
        std::smatch mm;
        if (std::regex_match(line, mm, sym))
            exported.insert(mm[1]);
    }
    // Equality works both ways: a public function that is not exported fails the test, and so does
    // an extra symbol with one of the two prefixes.
    EXPECT_EQ(exported, expected);
}

namespace {

/* a C client: through the table or directly, the same few calls */
const char client_source[] = R"(#include <stdio.h>
#include <string.h>
#include "folvex.h"

/* the public functions without a member, with their signatures */
static double (*kern)(PDF *, int, int, int) = PDF_get_kern_amount;
static void (*rcurveto)(PDF *, double, double, double, double, double,
                        double) = PDF_rcurveto;
static void (*rlineto)(PDF *, double, double) = PDF_rlineto;
static void (*rmoveto)(PDF *, double, double) = PDF_rmoveto;
static void (*thrower)(PDF *, const char *, const char *,
                       const char *) = pdf_throw;

/* every member takes the function of its name */
static void fill(Folvex_api *t)
{
@FILL@}

int main(int argc, char **argv)
{
    const Folvex_api *api = PDF_get_api();
    Folvex_api direct;
    const Folvex_api *f;
    PDF *p;
    int font;

    if (argc != 3)
        return 2;
    memset(&direct, 0, sizeof direct);
    fill(&direct);
    f = strcmp(argv[1], "table") == 0 ? api : &direct;
    if (api->sizeof_Folvex_api != sizeof(Folvex_api) || api->major != 7)
        return 3;
    (void) kern; (void) rcurveto; (void) rlineto; (void) rmoveto;
    (void) thrower;

    p = f->PDF_new();
    if (setjmp(f->pdf_jbuf(p)->jbuf) == 0) {
        f->PDF_begin_document(p, argv[2], 0, "");
        f->PDF_set_value(p, "compress", 0);
        f->PDF_begin_page_ext(p, 200, 100, "");
        f->PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
        f->PDF_rect(p, 10, 10, 50, 50);
        f->PDF_fill(p);
        font = f->PDF_load_font(p, "Helvetica", 0, "winansi", "");
        f->PDF_setfont(p, font, 12);
        f->PDF_show_xy(p, "through the table", 70, 40);
        f->PDF_end_page_ext(p, "");
        f->PDF_end_document(p, "");
    }
    if (f->pdf_catch(p)) {
        printf("[%d] %s\n", f->PDF_get_errnum(p), f->PDF_get_errmsg(p));
        f->PDF_delete(p);
        return 1;
    }
    f->PDF_delete(p);
    return 0;
}
)";

// Blanks the parts that may differ between two runs of the same client, so that the rest can be
// compared byte for byte. A date string from "(D:" up to its closing parenthesis becomes "(D:)",
// and the pair of hexadecimal strings after /ID becomes "/ID[]".
std::string stable(const std::string &pdf)
{
    static const std::regex date(R"(\(D:[^)]*\))");
    static const std::regex id(R"(/ID *\[<[0-9A-Fa-f]*> *<[0-9A-Fa-f]*>\])");
    return std::regex_replace(std::regex_replace(pdf, date, "(D:)"), id,
                              "/ID[]");
}

} /* namespace */

TEST(ApiTable, CClientThroughTheTableWritesTheSameDocument)
{
    TempDir dir("apitable");
    std::string fill;
    std::size_t n = 0;
    const member *m = members(&n);
    // Writes one assignment per member, such as "t->PDF_new = PDF_new;", so the C client fills its
    // own table from the same list the other tests use.
    for (std::size_t i = 0; i < n; i++)
        fill += std::string("    t->") + m[i].name + " = " + m[i].name +
                ";\n";
    std::string src = client_source;
    // 6 is the length of the marker, which is replaced as a whole by the assignments.
    src.replace(src.find("@FILL@"), 6, fill);
    const std::string c = dir.file("client.c"), exe = dir.file("client");
    // The stream is a temporary and is destroyed at the end of this statement. That flushes and
    // closes the file before the compiler reads it.
    std::ofstream(c) << src;

    /* a C99 compile of the header: every member assignment and every
     * pointer above has to match its function's type exactly */
    std::string out;
    // The run path stored in the program lets it find the library in the build directory without
    // help from the environment. A failure is fatal, since there would be no client to run.
    ASSERT_EQ(run(c_compiler() + client_flags() + c + " -o " + exe + " -L" +
                  build_dir() + " -lfolvex -Wl,-rpath," + build_dir(),
                  &out), 0) << out;

    const std::string a = dir.file("direct.pdf"), b = dir.file("table.pdf");
    // The client exits with 0 on success, 1 after printing a caught exception, 2 for a wrong
    // argument count and 3 when the table's size or major version is wrong.
    EXPECT_EQ(run(exe + " direct " + a, &out), 0) << out;
    EXPECT_EQ(run(exe + " table " + b, &out), 0) << out;
    EXPECT_EQ(run("qpdf --check " + b, &out), 0) << out;
    const std::string da = slurp(a), db = slurp(b);
    // Two missing or empty files would compare as equal, so the content is made certain first.
    ASSERT_FALSE(db.empty());
    EXPECT_EQ(stable(da), stable(db));
    // The colour operator can be read in the file because the client sets compress to 0; in a
    // compressed page stream this text would not be found.
    EXPECT_NE(db.find("1 0 0 rg"), std::string::npos);
    // The dash sends the extracted text to standard output, where it lands in out. Finding the
    // phrase shows that the font and text calls went through the table too.
    EXPECT_EQ(run("pdftotext " + b + " -", &out), 0) << out;
    EXPECT_NE(out.find("through the table"), std::string::npos) << out;
}
