/* The function table of the public interface: the constant record Folvex
 * that PDF_get_api hands out, one member per function in the record's
 * order.  The list below is the one place that order is written; the
 * checks after it hold the header's record to it, member by member, in
 * offset and in type. */
#include <cstddef>
#include <type_traits>

#include "p_intern.h"
#include "p_version.h"

/* the members of Folvex_api in their order */
#define FOLVEX_API_MEMBERS(X) \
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

namespace {

// The size of the fields in front of the functions, reserved included, which is where the first
// function pointer has to begin. Padding between reserved and that pointer would make the offset
// check below fail, since this sum does not allow for any.
constexpr std::size_t header_size = offsetof(Folvex_api, reserved) +
                                    sizeof(int);

// Each name is dropped and replaced by +1, so the list turns into the sum 0 +1 +1 and so on, with
// the leading 0 as its first operand.
#define FOLVEX_COUNT_MEMBER(name) +1
constexpr std::size_t member_count = 0 FOLVEX_API_MEMBERS(FOLVEX_COUNT_MEMBER);
#undef FOLVEX_COUNT_MEMBER

// The number is written out so that a change to the list cannot go unnoticed: with one name
// dropped the sum is 181 and the build stops. Whoever adds or removes a function changes this
// number along with the list and the header.
static_assert(member_count == 182, "the table has 182 members");
// Catches a member that the header has and the list lacks. At the end of the record such a member
// would pass the offset check and be left null by the initializer without a message. With
// eight-byte pointers the members take 182 * 8 = 1456 bytes after the header fields.
static_assert(sizeof(Folvex_api) ==
                  header_size + member_count * sizeof(void (*)(void)),
              "the record holds the header fields and the members only");

/* each member at the place of its name in the list, with the type of its
 * function */
constexpr std::size_t member_offsets[] = {
#define FOLVEX_MEMBER_OFFSET(name) offsetof(Folvex_api, name),
    FOLVEX_API_MEMBERS(FOLVEX_MEMBER_OFFSET)
#undef FOLVEX_MEMBER_OFFSET
};

// Evaluated by the compiler inside the static_assert below, so it costs nothing at run time. The
// initializer of the table goes by position; two members with equal types, such as
// PDF_suspend_page and PDF_resume_page, could trade places without failing the type check, and
// only their offsets show it.
constexpr bool offsets_in_list_order()
{
    // With eight-byte pointers PDF_add_launchlink, at index 3, must lie at header_size + 24. The
    // first member found elsewhere ends the search.
    for (std::size_t i = 0; i < member_count; i++)
        if (member_offsets[i] != header_size + i * sizeof(void (*)(void)))
            return false;
    return true;
}
static_assert(offsets_in_list_order(),
              "the header's record follows the list's order");

// is_same asks for identical types, not just convertible ones, so a differing parameter or return
// type stops the build, and the message names the member. Both operands of decltype are
// unevaluated: no object is needed and nothing is called.
#define FOLVEX_MEMBER_TYPE(name)                                             \
    static_assert(std::is_same<decltype(Folvex_api::name),                   \
                               decltype(&name)>::value,                      \
                  "member " #name " has its function's type");
// Expands to one static_assert for each name. The macro carries the closing semicolon itself, so
// none follows here.
FOLVEX_API_MEMBERS(FOLVEX_MEMBER_TYPE)
#undef FOLVEX_MEMBER_TYPE

} /* namespace */

/* the one instance */
static const Folvex_api Folvex = {
    sizeof(Folvex_api),
    PDF_VERSION_MAJOR,
    PDF_VERSION_MINOR,
    PDF_VERSION_REVISION,
    0,
#define FOLVEX_MEMBER_INIT(name) name,
    FOLVEX_API_MEMBERS(FOLVEX_MEMBER_INIT)
#undef FOLVEX_MEMBER_INIT
};

// Needs no PDF context and does not go through the call protocol, so a client can fetch the table
// before it has created anything. Each call returns the same address; the record is static and
// constant, and the caller must neither free nor change it. The record's own size and the version
// numbers come first, so a client can compare them with what it was built for before it calls
// through a member.
const Folvex_api *PDF_get_api(void)
{
    return &Folvex;
}
