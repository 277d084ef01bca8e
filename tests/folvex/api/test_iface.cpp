/* The whole interface, row by row: every function with a full entry
 * refuses a call outside its scopes with 2100 and traces its call line;
 * admitted, it reaches its worker or its refusal; the left-out features
 * refuse with their own numbers and texts; the object queries answer the
 * version paths; the computed masks of PDF_setcolor and PDF_shfill;
 * handle and flag results under "hastobepos". */
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pdf_tools.h"

#include "folvex.h"
#include "p_intern.h"
#include "pc_logging.h"

namespace {

/* out-arguments and arrays the calls below hand over */
int g_int;
long g_long;
// Both arrays go with a length of 0 in the table: PDF_setpolydash gets g_floats and PDF_xshow gets
// g_doubles. The calls need a valid pointer, while the values in the arrays play no part in what
// the tests expect.
const float g_floats[2] = {1, 1};
const double g_doubles[2] = {1, 1};

// A plain function pointer, so the lambdas in the tables and tests may capture nothing. Whatever
// else a call needs, or gives back, travels through the variables at namespace scope, such as
// g_len, g_named and g_h.
typedef void (*api_call)(PDF *p);

// One row drives several tests: the mask picks the scopes in which the call must be admitted or
// refused, and the call then runs in a context brought into that scope by enter_scope.
struct api_row {
    // Compared letter for letter with PDF_get_apiname and with the start of the trace line, and
    // the key by which find_row looks a row up. It must be the exact public name of the function
    // that the row's call invokes.
    const char *name;
    // An OR of single scope bits, tested with &. Some rows also carry pdf_state_glyphmetrics or
    // pdf_state_glyphignore; enter_scope has no case for these two, so no test here enters them.
    int mask;           /* the scopes the function allows */
    // Must call the function named in the row and nothing else. The tests take the function name
    // stored with an error as proof that the error came from this call, and a second function in
    // the lambda would blur that.
    api_call call;      /* one call with harmless arguments */
};

/* Every public function that enters with a scope test, with its mask.
 * The two computed masks stand as they are outside a glyph and a pattern
 * of paint type 2. */
const api_row api_rows[] = {
    {"PDF_activate_item", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_activate_item(p, 0); }},
    {"PDF_add_bookmark", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_add_bookmark(p, "", 0, 0); }},
    {"PDF_add_bookmark2", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_add_bookmark2(p, "", 0, 0, 0); }},
    {"PDF_add_launchlink", pdf_state_page,
     [](PDF *p) { (void) PDF_add_launchlink(p, 1.0, 1.0, 1.0, 1.0, ""); }},
    {"PDF_add_locallink", pdf_state_page,
     [](PDF *p) { (void) PDF_add_locallink(p, 1.0, 1.0, 1.0, 1.0, 0, ""); }},
    {"PDF_add_nameddest", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_add_nameddest(p, "", 0, ""); }},
    {"PDF_add_note", pdf_state_page,
     [](PDF *p) { (void) PDF_add_note(p, 1.0, 1.0, 1.0, 1.0, "", "", "",
         0); }},
    {"PDF_add_note2", pdf_state_page,
     [](PDF *p) { (void) PDF_add_note2(p, 1.0, 1.0, 1.0, 1.0, "", 0, "", 0,
         "", 0); }},
    {"PDF_add_pdflink", pdf_state_page,
     [](PDF *p) { (void) PDF_add_pdflink(p, 1.0, 1.0, 1.0, 1.0, "", 0, ""); }},
    {"PDF_add_table_cell", pdf_state_all & ~pdf_state_object,
     [](PDF *p) { (void) PDF_add_table_cell(p, 0, 0, 0, "", 0, ""); }},
    {"PDF_add_textflow", pdf_state_all & ~pdf_state_object,
     [](PDF *p) { (void) PDF_add_textflow(p, 0, "", 0, ""); }},
    {"PDF_add_thumbnail", pdf_state_page,
     [](PDF *p) { (void) PDF_add_thumbnail(p, 0); }},
    {"PDF_add_weblink", pdf_state_page,
     [](PDF *p) { (void) PDF_add_weblink(p, 1.0, 1.0, 1.0, 1.0, ""); }},
    {"PDF_arc", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_path | pdf_state_glyph,
     [](PDF *p) { (void) PDF_arc(p, 1.0, 1.0, 1.0, 1.0, 1.0); }},
    {"PDF_arcn", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_path | pdf_state_glyph,
     [](PDF *p) { (void) PDF_arcn(p, 1.0, 1.0, 1.0, 1.0, 1.0); }},
    {"PDF_attach_file", pdf_state_page,
     [](PDF *p) { (void) PDF_attach_file(p, 1.0, 1.0, 1.0, 1.0, "", "", "",
         "", ""); }},
    {"PDF_attach_file2", pdf_state_page,
     [](PDF *p) { (void) PDF_attach_file2(p, 1.0, 1.0, 1.0, 1.0, "", 0, "", 0,
         "", 0, "", ""); }},
    {"PDF_begin_document", pdf_state_object,
     [](PDF *p) { (void) PDF_begin_document(p, "", 0, ""); }},
    {"PDF_begin_document_callback", pdf_state_object,
     [](PDF *p) { (void) PDF_begin_document_callback(p, NULL, ""); }},
    {"PDF_begin_font", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_begin_font(p, "", 0, 1.0, 1.0, 1.0, 1.0, 1.0,
         1.0, ""); }},
    {"PDF_begin_glyph", pdf_state_font,
     [](PDF *p) { (void) PDF_begin_glyph(p, "", 1.0, 1.0, 1.0, 1.0, 1.0); }},
    {"PDF_begin_item", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_begin_item(p, "", ""); }},
    {"PDF_begin_layer", pdf_state_page,
     [](PDF *p) { (void) PDF_begin_layer(p, 0); }},
    {"PDF_begin_mc", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_begin_mc(p, "", ""); }},
    {"PDF_begin_page", pdf_state_document,
     [](PDF *p) { (void) PDF_begin_page(p, 1.0, 1.0); }},
    {"PDF_begin_page_ext", pdf_state_document,
     [](PDF *p) { (void) PDF_begin_page_ext(p, 1.0, 1.0, ""); }},
    {"PDF_begin_pattern", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_begin_pattern(p, 1.0, 1.0, 1.0, 1.0, 0); }},
    {"PDF_begin_template", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_begin_template(p, 1.0, 1.0); }},
    {"PDF_begin_template_ext", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_begin_template_ext(p, 1.0, 1.0, ""); }},
    {"PDF_circle", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_path | pdf_state_glyph,
     [](PDF *p) { (void) PDF_circle(p, 1.0, 1.0, 1.0); }},
    {"PDF_clip", pdf_state_path,
     [](PDF *p) { (void) PDF_clip(p); }},
    {"PDF_close", pdf_state_document,
     [](PDF *p) { (void) PDF_close(p); }},
    {"PDF_close_image", pdf_state_document | pdf_state_page | pdf_state_font,
     [](PDF *p) { (void) PDF_close_image(p, 0); }},
    {"PDF_close_qxi", pdf_state_object | pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_close_qxi(p, 0); }},
    {"PDF_close_qxi_document", pdf_state_object | pdf_state_document |
         pdf_state_page,
     [](PDF *p) { (void) PDF_close_qxi_document(p, 0); }},
    {"PDF_close_qxi_page", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_close_qxi_page(p, 0); }},
    {"PDF_closepath", pdf_state_path,
     [](PDF *p) { (void) PDF_closepath(p); }},
    {"PDF_closepath_fill_stroke", pdf_state_path,
     [](PDF *p) { (void) PDF_closepath_fill_stroke(p); }},
    {"PDF_closepath_stroke", pdf_state_path,
     [](PDF *p) { (void) PDF_closepath_stroke(p); }},
    {"PDF_concat", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_concat(p, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0); }},
    {"PDF_continue_text", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_continue_text(p, ""); }},
    {"PDF_continue_text2", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_continue_text2(p, "", 0); }},
    {"PDF_create_3dview", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_create_3dview(p, "", 0, ""); }},
    {"PDF_create_action", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_create_action(p, "", ""); }},
    {"PDF_create_annotation", pdf_state_page,
     [](PDF *p) { (void) PDF_create_annotation(p, 1.0, 1.0, 1.0, 1.0, "",
         ""); }},
    {"PDF_create_bookmark", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_create_bookmark(p, "", 0, ""); }},
    {"PDF_create_field", pdf_state_page,
     [](PDF *p) { (void) PDF_create_field(p, 1.0, 1.0, 1.0, 1.0, "", 0, "",
         ""); }},
    {"PDF_create_fieldgroup", pdf_state_all & ~pdf_state_object,
     [](PDF *p) { (void) PDF_create_fieldgroup(p, "", 0, ""); }},
    {"PDF_create_gstate", pdf_state_document | pdf_state_page |
         pdf_state_pattern | pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_create_gstate(p, ""); }},
    {"PDF_create_pvf", pdf_state_all,
     [](PDF *p) { (void) PDF_create_pvf(p, "", 0, "x", 1, ""); }},
    {"PDF_create_textflow", pdf_state_all & ~pdf_state_object,
     [](PDF *p) { (void) PDF_create_textflow(p, "", 0, ""); }},
    {"PDF_curveto", pdf_state_path,
     [](PDF *p) { (void) PDF_curveto(p, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0); }},
    {"PDF_define_layer", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_define_layer(p, "", 0, ""); }},
    {"PDF_delete_pvf", pdf_state_all,
     [](PDF *p) { (void) PDF_delete_pvf(p, "", 0); }},
    {"PDF_delete_table", pdf_state_all & ~pdf_state_object,
     [](PDF *p) { (void) PDF_delete_table(p, 0, ""); }},
    {"PDF_delete_textflow", pdf_state_all & ~pdf_state_object,
     [](PDF *p) { (void) PDF_delete_textflow(p, 0); }},
    {"PDF_encoding_set_char", pdf_state_all,
     [](PDF *p) { (void) PDF_encoding_set_char(p, "", 0, "", 0); }},
    {"PDF_end_document", pdf_state_document,
     [](PDF *p) { (void) PDF_end_document(p, ""); }},
    {"PDF_end_font", pdf_state_font,
     [](PDF *p) { (void) PDF_end_font(p); }},
    {"PDF_end_glyph", pdf_state_glyph | pdf_state_glyphmetrics |
         pdf_state_glyphignore,
     [](PDF *p) { (void) PDF_end_glyph(p); }},
    {"PDF_end_item", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_end_item(p, 0); }},
    {"PDF_end_layer", pdf_state_page,
     [](PDF *p) { (void) PDF_end_layer(p); }},
    {"PDF_end_mc", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_end_mc(p); }},
    {"PDF_end_page", pdf_state_page,
     [](PDF *p) { (void) PDF_end_page(p); }},
    {"PDF_end_page_ext", pdf_state_page,
     [](PDF *p) { (void) PDF_end_page_ext(p, ""); }},
    {"PDF_end_pattern", pdf_state_pattern,
     [](PDF *p) { (void) PDF_end_pattern(p); }},
    {"PDF_end_template", pdf_state_template,
     [](PDF *p) { (void) PDF_end_template(p); }},
    {"PDF_endpath", pdf_state_path,
     [](PDF *p) { (void) PDF_endpath(p); }},
    {"PDF_fill", pdf_state_path,
     [](PDF *p) { (void) PDF_fill(p); }},
    {"PDF_fill_imageblock", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_fill_imageblock(p, 0, "", 0, ""); }},
    {"PDF_fill_pdfblock", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_fill_pdfblock(p, 0, "", 0, ""); }},
    {"PDF_fill_stroke", pdf_state_path,
     [](PDF *p) { (void) PDF_fill_stroke(p); }},
    {"PDF_fill_textblock", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_fill_textblock(p, 0, "", "", 0, ""); }},
    {"PDF_findfont", pdf_state_document | pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_path | pdf_state_font |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_findfont(p, "", "", 0); }},
    {"PDF_fit_image", pdf_state_document | pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_path | pdf_state_font |
         pdf_state_glyph | pdf_state_glyphmetrics,
     [](PDF *p) { (void) PDF_fit_image(p, 0, 1.0, 1.0, ""); }},
    {"PDF_fit_qxi_page", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_fit_qxi_page(p, 0, 1.0, 1.0, ""); }},
    {"PDF_fit_table", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_fit_table(p, 0, 1.0, 1.0, 1.0, 1.0, ""); }},
    {"PDF_fit_textflow", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_fit_textflow(p, 0, 1.0, 1.0, 1.0, 1.0, ""); }},
    {"PDF_fit_textline", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_fit_textline(p, "", 0, 1.0, 1.0, ""); }},
    {"PDF_get_buffer", pdf_state_object | pdf_state_document,
     [](PDF *p) { (void) PDF_get_buffer(p, &g_long); }},
    {"PDF_get_kern_amount", pdf_state_document | pdf_state_page |
         pdf_state_pattern | pdf_state_template | pdf_state_path |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_get_kern_amount(p, 0, 0, 0); }},
    {"PDF_get_parameter", pdf_state_all,
     [](PDF *p) { (void) PDF_get_parameter(p, "", 1.0); }},
    {"PDF_get_qxi_parameter", pdf_state_all,
     [](PDF *p) { (void) PDF_get_qxi_parameter(p, "", 0, 0, 0, &g_int); }},
    {"PDF_get_qxi_value", pdf_state_all,
     [](PDF *p) { (void) PDF_get_qxi_value(p, "", 0, 0, 0); }},
    {"PDF_get_value", pdf_state_all,
     [](PDF *p) { (void) PDF_get_value(p, "", 1.0); }},
    {"PDF_info_font", pdf_state_all & ~pdf_state_object,
     [](PDF *p) { (void) PDF_info_font(p, 0, "", ""); }},
    {"PDF_info_matchbox", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_path | pdf_state_font |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_info_matchbox(p, "", 0, 0, ""); }},
    {"PDF_info_table", pdf_state_all & ~pdf_state_object,
     [](PDF *p) { (void) PDF_info_table(p, 0, ""); }},
    {"PDF_info_textflow", pdf_state_all & ~pdf_state_object,
     [](PDF *p) { (void) PDF_info_textflow(p, 0, ""); }},
    {"PDF_info_textline", pdf_state_document | pdf_state_page |
         pdf_state_pattern | pdf_state_template | pdf_state_path |
         pdf_state_font | pdf_state_glyph,
     [](PDF *p) { (void) PDF_info_textline(p, "", 0, "", ""); }},
    {"PDF_initgraphics", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_initgraphics(p); }},
    {"PDF_kwob_get_number", pdf_state_all,
     [](PDF *p) { (void) PDF_kwob_get_number(p, 0, ""); }},
    {"PDF_kwob_get_stream", pdf_state_all,
     [](PDF *p) { (void) PDF_kwob_get_stream(p, 0, &g_int, "", ""); }},
    {"PDF_kwob_get_string", pdf_state_all,
     [](PDF *p) { (void) PDF_kwob_get_string(p, 0, ""); }},
    {"PDF_lineto", pdf_state_path,
     [](PDF *p) { (void) PDF_lineto(p, 1.0, 1.0); }},
    {"PDF_load_3ddata", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_load_3ddata(p, "", 0, ""); }},
    {"PDF_load_font", pdf_state_document | pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_path | pdf_state_font |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_load_font(p, "", 0, "", ""); }},
    {"PDF_load_iccprofile", pdf_state_document | pdf_state_page |
         pdf_state_pattern | pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_load_iccprofile(p, "", 0, ""); }},
    {"PDF_load_image", pdf_state_document | pdf_state_page |
         pdf_state_pattern | pdf_state_template | pdf_state_font |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_load_image(p, "", "", 0, ""); }},
    {"PDF_makespotcolor", pdf_state_document | pdf_state_page |
         pdf_state_pattern | pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_makespotcolor(p, "", 0); }},
    {"PDF_mc_point", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_mc_point(p, "", ""); }},
    {"PDF_moveto", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_path | pdf_state_glyph,
     [](PDF *p) { (void) PDF_moveto(p, 1.0, 1.0); }},
    {"PDF_open_CCITT", pdf_state_document | pdf_state_page |
         pdf_state_pattern | pdf_state_template | pdf_state_font |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_open_CCITT(p, "", 0, 0, 0, 0, 0); }},
    {"PDF_open_file", pdf_state_object,
     [](PDF *p) { (void) PDF_open_file(p, ""); }},
    {"PDF_open_image", pdf_state_document | pdf_state_page |
         pdf_state_pattern | pdf_state_template | pdf_state_font |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_open_image(p, "", "", "", 1, 0, 0, 0, 0, ""); }},
    {"PDF_open_image_file", pdf_state_document | pdf_state_page |
         pdf_state_pattern | pdf_state_template | pdf_state_font |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_open_image_file(p, "", "", "", 0); }},
    {"PDF_open_mem", pdf_state_object,
     [](PDF *p) { (void) PDF_open_mem(p, NULL); }},
    {"PDF_open_qxi", pdf_state_object | pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_open_qxi(p, "", "", 0); }},
    {"PDF_open_qxi_callback", pdf_state_object | pdf_state_document |
         pdf_state_page,
     [](PDF *p) { (void) PDF_open_qxi_callback(p, NULL, 1, NULL, NULL, ""); }},
    {"PDF_open_qxi_document", pdf_state_object | pdf_state_document |
         pdf_state_page,
     [](PDF *p) { (void) PDF_open_qxi_document(p, "", 0, ""); }},
    {"PDF_open_qxi_page", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_open_qxi_page(p, 0, 0, ""); }},
    {"PDF_place_image", pdf_state_document | pdf_state_page |
         pdf_state_pattern | pdf_state_template | pdf_state_path |
         pdf_state_font | pdf_state_glyph | pdf_state_glyphmetrics,
     [](PDF *p) { (void) PDF_place_image(p, 0, 1.0, 1.0, 1.0); }},
    {"PDF_place_qxi_page", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_place_qxi_page(p, 0, 1.0, 1.0, 1.0, 1.0); }},
    {"PDF_process_qxi", pdf_state_document,
     [](PDF *p) { (void) PDF_process_qxi(p, 0, 0, ""); }},
    {"PDF_rcurveto", pdf_state_path,
     [](PDF *p) { (void) PDF_rcurveto(p, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0); }},
    {"PDF_rect", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_path | pdf_state_glyph,
     [](PDF *p) { (void) PDF_rect(p, 1.0, 1.0, 1.0, 1.0); }},
    {"PDF_restore", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_restore(p); }},
    {"PDF_resume_page", pdf_state_document,
     [](PDF *p) { (void) PDF_resume_page(p, ""); }},
    {"PDF_rlineto", pdf_state_path,
     [](PDF *p) { (void) PDF_rlineto(p, 1.0, 1.0); }},
    {"PDF_rmoveto", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_path | pdf_state_glyph,
     [](PDF *p) { (void) PDF_rmoveto(p, 1.0, 1.0); }},
    {"PDF_rotate", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_rotate(p, 1.0); }},
    {"PDF_save", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_save(p); }},
    {"PDF_scale", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_scale(p, 1.0, 1.0); }},
    {"PDF_set_border_color", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_set_border_color(p, 1.0, 1.0, 1.0); }},
    {"PDF_set_border_dash", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_set_border_dash(p, 1.0, 1.0); }},
    {"PDF_set_border_style", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_set_border_style(p, "", 1.0); }},
    {"PDF_set_gstate", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_set_gstate(p, 0); }},
    {"PDF_set_info", pdf_state_object | pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_set_info(p, "", ""); }},
    {"PDF_set_info2", pdf_state_object | pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_set_info2(p, "", "", 0); }},
    {"PDF_set_layer_dependency", pdf_state_document | pdf_state_page,
     [](PDF *p) { (void) PDF_set_layer_dependency(p, "", ""); }},
    {"PDF_set_parameter", pdf_state_all,
     [](PDF *p) { (void) PDF_set_parameter(p, "", ""); }},
    {"PDF_set_text_pos", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_set_text_pos(p, 1.0, 1.0); }},
    {"PDF_set_value", pdf_state_all,
     [](PDF *p) { (void) PDF_set_value(p, "", 1.0); }},
    {"PDF_setcolor", pdf_state_document | pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_setcolor(p, "", "", 1.0, 1.0, 1.0, 1.0); }},
    {"PDF_setdash", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_setdash(p, 1.0, 1.0); }},
    {"PDF_setdashpattern", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_setdashpattern(p, ""); }},
    {"PDF_setflat", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_setflat(p, 1.0); }},
    {"PDF_setfont", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_setfont(p, 0, 1.0); }},
    {"PDF_setgray", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_setgray(p, 1.0); }},
    {"PDF_setgray_fill", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_setgray_fill(p, 1.0); }},
    {"PDF_setgray_stroke", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_setgray_stroke(p, 1.0); }},
    {"PDF_setlinecap", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_setlinecap(p, 0); }},
    {"PDF_setlinejoin", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_setlinejoin(p, 0); }},
    {"PDF_setlinewidth", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_setlinewidth(p, 1.0); }},
    {"PDF_setmatrix", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_setmatrix(p, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0); }},
    {"PDF_setmiterlimit", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_setmiterlimit(p, 1.0); }},
    {"PDF_setpolydash", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_setpolydash(p, g_floats, 0); }},
    {"PDF_setrgbcolor", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_setrgbcolor(p, 1.0, 1.0, 1.0); }},
    {"PDF_setrgbcolor_fill", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_setrgbcolor_fill(p, 1.0, 1.0, 1.0); }},
    {"PDF_setrgbcolor_stroke", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_setrgbcolor_stroke(p, 1.0, 1.0, 1.0); }},
    {"PDF_shading", pdf_state_document | pdf_state_page | pdf_state_font,
     [](PDF *p) { (void) PDF_shading(p, "", 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0,
         1.0, ""); }},
    {"PDF_shading_pattern", pdf_state_document | pdf_state_page |
         pdf_state_font,
     [](PDF *p) { (void) PDF_shading_pattern(p, 0, ""); }},
    {"PDF_shfill", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_shfill(p, 0); }},
    {"PDF_show", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_show(p, ""); }},
    {"PDF_show2", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_show2(p, "", 0); }},
    {"PDF_show_boxed", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_show_boxed(p, "", 1.0, 1.0, 1.0, 1.0, "", ""); }},
    {"PDF_show_boxed2", pdf_state_page | pdf_state_pattern |
         pdf_state_template | pdf_state_glyph,
     [](PDF *p) { (void) PDF_show_boxed2(p, "", 0, 1.0, 1.0, 1.0, 1.0, "",
         ""); }},
    {"PDF_show_xy", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_show_xy(p, "", 1.0, 1.0); }},
    {"PDF_show_xy2", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_show_xy2(p, "", 0, 1.0, 1.0); }},
    {"PDF_skew", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_skew(p, 1.0, 1.0); }},
    {"PDF_stringwidth", pdf_state_document | pdf_state_page |
         pdf_state_pattern | pdf_state_template | pdf_state_path |
         pdf_state_font | pdf_state_glyph,
     [](PDF *p) { (void) PDF_stringwidth(p, "", 0, 1.0); }},
    {"PDF_stringwidth2", pdf_state_document | pdf_state_page |
         pdf_state_pattern | pdf_state_template | pdf_state_path |
         pdf_state_font | pdf_state_glyph,
     [](PDF *p) { (void) PDF_stringwidth2(p, "", 0, 0, 1.0); }},
    {"PDF_stroke", pdf_state_path,
     [](PDF *p) { (void) PDF_stroke(p); }},
    {"PDF_suspend_page", pdf_state_page,
     [](PDF *p) { (void) PDF_suspend_page(p, ""); }},
    {"PDF_translate", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_translate(p, 1.0, 1.0); }},
    {"PDF_utf16_to_utf8", pdf_state_all,
     [](PDF *p) { (void) PDF_utf16_to_utf8(p, "", 0, &g_int); }},
    {"PDF_utf32_to_utf16", pdf_state_all,
     [](PDF *p) { (void) PDF_utf32_to_utf16(p, "", 0, "", &g_int); }},
    {"PDF_utf8_to_utf16", pdf_state_all,
     [](PDF *p) { (void) PDF_utf8_to_utf16(p, "", "", &g_int); }},
    {"PDF_xshow", pdf_state_page | pdf_state_pattern | pdf_state_template |
         pdf_state_glyph,
     [](PDF *p) { (void) PDF_xshow(p, "", 0, g_doubles); }},
};

/* ---- scopes ------------------------------------------------------------------- */

const char *scope_name(int scope)
{
    // Expects exactly one scope bit. The words are those the library puts into the text of error
    // 2100, so the tests build the expected message from them; a mask of several bits would give
    // "?" and fail that comparison.
    switch (scope) {
    case pdf_state_object: return "object";
    case pdf_state_document: return "document";
    case pdf_state_page: return "page";
    case pdf_state_pattern: return "pattern";
    case pdf_state_template: return "template";
    case pdf_state_path: return "path";
    case pdf_state_font: return "font";
    case pdf_state_glyph: return "glyph";
    default: return "?";
    }
}

// The result is not looked at: a failure that raises an error is seen by the try level in
// run_in_scope, under which enter_scope and the functions with computed masks call this.
void begin_document(PDF *p) { PDF_begin_document(p, "", 0, ""); }

/* Brings a fresh context into scope through the public functions. */
void enter_scope(PDF *p, int scope)
{
    // A new context is already in object scope. The functions that open a document on their own,
    // such as setcolor_in_document or create_and_load, are run with this scope for the same
    // reason: a second PDF_begin_document would be refused, since it is allowed in object scope
    // only.
    if (scope == pdf_state_object)
        return;
    // Every other scope lies inside a document, so this comes before the switch. It also means
    // that p must not have a document open yet when a scope other than object is asked for.
    begin_document(p);
    switch (scope) {
    case pdf_state_page:
        PDF_begin_page_ext(p, 100, 100, "");
        break;
    // A path needs a page first, because PDF_moveto is not allowed in document scope; the
    // PDF_moveto itself is what turns page scope into path scope.
    case pdf_state_path:
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_moveto(p, 0, 0);
        break;
    // Begun straight in the document, which the mask of PDF_begin_pattern allows. The last
    // argument is the paint type and has to be 1: with 2 PDF_shfill is refused in the pattern, as
    // shfill_in_uncoloured_pattern shows, and its row in the table would no longer hold.
    case pdf_state_pattern:
        (void) PDF_begin_pattern(p, 10, 10, 10, 10, 1);
        break;
    case pdf_state_template:
        (void) PDF_begin_template_ext(p, 10, 10, "");
        break;
    // Stops after the font is begun, with no glyph open, since an open glyph would change the
    // scope. PDF_begin_glyph and PDF_end_font are admitted here and nowhere else.
    case pdf_state_font:
        PDF_begin_font(p, "T3", 0, 0.001, 0, 0, 0.001, 0, 0, "");
        break;
    case pdf_state_glyph:
        /* a colorized font: colour is allowed in its glyphs */
        PDF_begin_font(p, "T3", 0, 0.001, 0, 0, 0.001, 0, 0, "colorized");
        // PDF_begin_glyph is allowed in font scope only, so the font above has to be open. Without
        // "colorized" on that font, PDF_setcolor and PDF_shfill would answer 2100 here, although
        // their masks in the table include the glyph scope.
        PDF_begin_glyph(p, "a", 500, 0, 0, 0, 0);
        break;
    // Document scope ends up here and needs nothing more than the document already begun. A scope
    // without a case of its own also ends here and would silently be tested in document scope, so
    // a new scope in the tables needs a new case.
    default:
        break;
    }
}

/* the first scope of the mask, in the order a client reaches them */
int allowed_scope(int mask)
{
    // Lists the scopes that enter_scope can reach. PDF_moveto, allowed in page, path and others,
    // gives page; PDF_clip gives path; PDF_end_glyph, whose mask also holds the two special glyph
    // states, gives glyph.
    static const int order[] = {
        pdf_state_object, pdf_state_document, pdf_state_page,
        pdf_state_path, pdf_state_pattern, pdf_state_template,
        pdf_state_font, pdf_state_glyph,
    };
    for (int s : order)
        if (mask & s)
            return s;
    // No scope in the list is in the mask. The callers treat 0 as an error in the table: the test
    // of admitted calls asserts against it before it uses the result.
    return 0;
}

/* the first scope outside the mask, 0 when it allows every one */
int refused_scope(int mask)
{
    // Four scopes are enough for this table, because a mask that holds all four of them is
    // pdf_state_all in every row. PDF_load_font gives object, PDF_begin_document gives document,
    // and PDF_set_info, which allows object, document and page, gives path. A new row that allows
    // these four but not, say, font would be skipped as if it allowed everything.
    static const int order[] = {
        pdf_state_object, pdf_state_document, pdf_state_page, pdf_state_path,
    };
    for (int s : order)
        if (!(mask & s))
            return s;
    // Tells the caller that there is nothing to refuse, as for PDF_create_pvf. It can't be
    // mistaken for a scope, since a scope is a bit that is tested with &.
    return 0;
}

/* The outcome of one call: the error number that reached the client's try
 * level (0 for none), its text and function name. */
struct outcome {
    // Besides 0 and the library's numbers this can be -1, which run_in_scope gives when control
    // jumped back but pdf_catch reported no error. The tests then fail on the number instead of
    // taking the call for a success.
    int err = 0;
    // Copies, so they stay valid after PDF_delete. Both are empty when err is 0, which is why the
    // tests compare apiname only after an error.
    std::string msg, apiname;
};

// The inputs of run_in_scope, set by call_in_scope just before it. As both are shared, a call must
// not start another call_in_scope from inside itself.
api_call g_call;
int g_scope;

/* a plain function: the jump back skips no destructors */
int run_in_scope(PDF *p)
{
    // setjmp returns 0 the first time; when the library raises an error inside the block it jumps
    // back here with another value, and the rest of the block is skipped. The jump buffer belongs
    // to this context, so an error of another context would not arrive here.
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        // Entering the scope is done under the same try level as the call. A failure on the way
        // there is therefore reported like one of the call itself, and the tests tell the two
        // apart by the function name stored with the error.
        enter_scope(p, g_scope);
        g_call(p);
        // Leaving the block by return would otherwise keep the try level open, and a later error
        // of this context could jump into a function that has already returned.
        pdf_exit_try(p);
        return 0;
    }
    // The error number is read after pdf_catch has accepted the error. The context stays in its
    // error state afterwards; some tests use that on purpose to see what the entries return then.
    return pdf_catch(p) ? PDF_get_errnum(p) : -1;
}

// The way nearly all tests make a call that may raise. The caller keeps p and deletes it. The
// string objects live here and not in run_in_scope, so the jump doesn't pass over them. After an
// error p can no longer be used for an ordinary call, hence the new context per case in the loops.
outcome call_in_scope(PDF *p, int scope, api_call call)
{
    outcome o;
    g_scope = scope;
    g_call = call;
    o.err = run_in_scope(p);
    // The text and the function name have a meaning only after an error, so for a success the
    // fields are left empty instead of being read from the context.
    if (o.err != 0) {
        o.msg = PDF_get_errmsg(p);
        o.apiname = PDF_get_apiname(p);
    }
    return o;
}

// Compares text, not pointers, because name is a std::string. NULL means that the table has no
// such row; the test of the refusals checks for it, so a misspelt name there is reported under its
// own name.
const api_row *find_row(const std::string &name)
{
    for (const api_row &r : api_rows)
        if (name == r.name)
            return &r;
    return NULL;
}

// The process number keeps test programs that run at the same time from sharing a file, and the
// tag keeps the tests of one program apart. Two calls with one tag in one process give the same
// name, so the tests remove the file when they are done.
std::string tmpname(const char *tag)
{
    return testing::TempDir() + "folvex_iface_" + tag + "_" +
           std::to_string(getpid());
}

// The trace writes a context as "p_" followed by its address, and the tests look for that text.
// The form of %p depends on the platform, so the expected text is made with the same conversion
// instead of a fixed pattern.
std::string pointer_text(const void *ptr)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%p", ptr);
    return buf;
}

} /* namespace */

/* ---- the table itself --------------------------------------------------------- */

TEST(IfaceTable, HoldsEveryFunctionWithAScopeTestOnce)
{
    // A new key starts at 0 and the increment gives back the count before it, so the first row of
    // a name yields 0 and a second one yields 1 and fails with the name shown. The size of the map
    // then counts distinct names, which a duplicate row can't raise.
    std::map<std::string, int> seen;
    for (const api_row &r : api_rows) {
        EXPECT_EQ(seen[r.name]++, 0) << r.name;
        EXPECT_NE(r.mask, 0) << r.name;
        // The error state is no scope that a client can ask for, so no row may claim it.
        // pdf_state_all is part of many rows, so this also holds that constant to leaving the
        // error state out.
        EXPECT_EQ(r.mask & pdf_state_error, 0) << r.name;
    }
    /* 187 public functions less the 18 without a scope test */
    EXPECT_EQ(seen.size(), 169u);
}

/* ---- outside the scopes: 2100 and the call line -------------------------------- */

TEST(IfaceScopes, EveryFunctionRefusesACallOutsideItsScopes)
{
    const std::string log = tmpname("scopes") + ".log";
    int checked = 0;

    for (const api_row &r : api_rows) {
        // One refused scope per function is enough here, as this test is about the message and the
        // trace; the matrix below goes through all eight scopes.
        int scope = refused_scope(r.mask);
        if (scope == 0)
            continue;
        // One log name serves all rows. With the file gone, what is found below was written for
        // this row and can't be left from an earlier one.
        std::remove(log.c_str());
        PDF *p = PDF_new();
        ASSERT_NE(p, nullptr);
        // Set before the call, so that the call is traced, and on the context's core object, which
        // the internal headers make reachable. The braces keep the path together as one option
        // value even if it holds blanks.
        pdc_set_logg_options(p->pdc, ("header=false filename={" + log +
                                      "} classes={api=1}").c_str());
        // The address is turned into text while the context is alive; after PDF_delete the pointer
        // value must not be used any more.
        const std::string P = pointer_text(p);

        outcome o = call_in_scope(p, scope, r.call);
        EXPECT_EQ(o.err, 2100) << r.name << ": " << o.msg;
        EXPECT_EQ(o.msg, std::string("Function must not be called in '") +
                             scope_name(scope) + "' scope")
            << r.name;
        // Shows that the refused call is the one in the row. A 2100 raised while the scope was
        // being entered would carry the name of PDF_begin_page_ext or the like.
        EXPECT_EQ(o.apiname, r.name);
        // The log is read only after the context is gone, when nothing more can be written to it
        // through this context.
        PDF_delete(p);

        /* the call line: the name at the start of a line, then the
         * context as the first argument */
        const std::string t = "\n" + slurp(log);
        // The newline put before the text lets a call on the very first line match too. The "(p_"
        // after the name stops PDF_add_note from matching a line of PDF_add_note2, and the newline
        // before it stops a match in the middle of a line.
        EXPECT_NE(t.find(std::string("\n") + r.name + "(p_" + P),
                  std::string::npos)
            << r.name << "\n" << t;
        checked++;
    }
    std::remove(log.c_str());
    // Keeps the loop from passing by skipping too much. Of the 169 rows 15 allow every scope and
    // are left out, so 154 are checked; the bound leaves a little room for rows whose mask
    // changes.
    EXPECT_GT(checked, 150);
}

/* ---- every function in every scope ------------------------------------------- */

TEST(IfaceScopes, MatrixOfEveryFunctionAndEveryScope)
{
    // All scopes that enter_scope knows, in contrast to refused_scope with its four. 169 rows in 8
    // scopes make 1352 calls.
    static const int scopes[] = {
        pdf_state_object, pdf_state_document, pdf_state_page,
        pdf_state_path, pdf_state_pattern, pdf_state_template,
        pdf_state_font, pdf_state_glyph,
    };
    for (const api_row &r : api_rows) {
        for (int scope : scopes) {
            // A new context for every pair, because a call can change the scope, as PDF_begin_page
            // does, or leave the context in its error state. Either would falsify the next pair.
            PDF *p = PDF_new();
            ASSERT_NE(p, nullptr);
            outcome o = call_in_scope(p, scope, r.call);
            // scope is a single bit, so the result is nonzero exactly when the row admits it. The
            // rows of PDF_setcolor and PDF_shfill are right here only because enter_scope uses a
            // colorized font and a pattern of paint type 1.
            if (r.mask & scope) {
                EXPECT_NE(o.err, 2100) << r.name << " in "
                                       << scope_name(scope) << ": " << o.msg;
                // The number of an internal assertion. Most arguments in the table are empty or 0,
                // so many calls end in an error of their own; those are fine, but they have to be
                // found by the argument checks and not by an assertion further in.
                EXPECT_NE(o.err, 1926) << r.name << ": " << o.msg;
                /* an error came from the call, not from reaching the
                 * scope */
                if (o.err != 0) {
                    EXPECT_EQ(o.apiname, r.name)
                        << scope_name(scope) << ": " << o.msg;
                }
            } else {
                // The other half of the table: for PDF_clip, allowed in a path only, seven of the
                // eight scopes come here. A mask that is too narrow in the table fails here, and
                // one that is too wide fails in the branch above.
                EXPECT_EQ(o.err, 2100) << r.name << " in "
                                       << scope_name(scope) << ": " << o.msg;
                EXPECT_EQ(o.msg,
                          std::string("Function must not be called in '") +
                              scope_name(scope) + "' scope")
                    << r.name;
            }
            PDF_delete(p);
        }
    }
}

/* ---- admitted: the worker or the refusal ------------------------------------- */

TEST(IfaceScopes, EveryFunctionAdmittedReachesItsWorkerOrItsRefusal)
{
    for (const api_row &r : api_rows) {
        // One admitted scope per row, the first a client would reach: PDF_end_template runs in a
        // template, PDF_create_pvf in object scope with no document at all.
        int scope = allowed_scope(r.mask);
        // A row whose mask holds none of the eight scopes would otherwise be run in document scope
        // by the default case of enter_scope and give a misleading 2100.
        ASSERT_NE(scope, 0) << r.name;
        PDF *p = PDF_new();
        ASSERT_NE(p, nullptr);
        outcome o = call_in_scope(p, scope, r.call);
        /* any error of the worker itself is fine here; a scope error or
         * an internal assertion is not */
        EXPECT_NE(o.err, 2100) << r.name << " in " << scope_name(scope)
                               << ": " << o.msg;
        EXPECT_NE(o.err, 1926) << r.name << ": " << o.msg;
        // After a success apiname is empty, so comparing it without this test would fail every
        // call that works.
        if (o.err != 0) {
            EXPECT_EQ(o.apiname, r.name) << o.msg;
        }
        PDF_delete(p);
    }
}

/* ---- the refusals of the left-out features ------------------------------------ */

namespace {

// A function and the error number it must raise. The name has to be in api_rows, from which the
// call and its scopes are taken, and the number has to be a key of refusal_texts.
struct refusal {
    const char *name;
    int err;
};

// Functions of one feature share one number: the 15 for PDF import and object queries all raise
// 2016. A function that gains a worker has to leave this list, and the count of 45 in the test
// below changes with it.
const refusal refusals[] = {
    {"PDF_create_3dview", 2034},      {"PDF_load_3ddata", 2034},
    {"PDF_fill_imageblock", 2018},    {"PDF_fill_pdfblock", 2018},
    {"PDF_fill_textblock", 2018},     {"PDF_makespotcolor", 2014},
    {"PDF_load_iccprofile", 2010},    {"PDF_create_field", 2020},
    {"PDF_create_fieldgroup", 2020},  {"PDF_info_font", 2003},
    {"PDF_get_kern_amount", 2002},    {"PDF_begin_layer", 2026},
    {"PDF_define_layer", 2026},       {"PDF_end_layer", 2026},
    {"PDF_set_layer_dependency", 2026}, {"PDF_open_qxi", 2016},
    {"PDF_open_qxi_document", 2016},  {"PDF_open_qxi_callback", 2016},
    {"PDF_open_qxi_page", 2016},      {"PDF_close_qxi", 2016},
    {"PDF_close_qxi_document", 2016}, {"PDF_close_qxi_page", 2016},
    {"PDF_fit_qxi_page", 2016},       {"PDF_place_qxi_page", 2016},
    {"PDF_process_qxi", 2016},        {"PDF_get_qxi_parameter", 2016},
    {"PDF_get_qxi_value", 2016},      {"PDF_kwob_get_number", 2016},
    {"PDF_kwob_get_string", 2016},    {"PDF_kwob_get_stream", 2016},
    {"PDF_add_table_cell", 2033},     {"PDF_delete_table", 2033},
    {"PDF_fit_table", 2033},          {"PDF_info_table", 2033},
    {"PDF_begin_mc", 2022},           {"PDF_end_mc", 2022},
    {"PDF_mc_point", 2022},           {"PDF_begin_item", 2024},
    {"PDF_end_item", 2024},           {"PDF_activate_item", 2024},
    {"PDF_create_textflow", 2028},    {"PDF_add_textflow", 2028},
    {"PDF_delete_textflow", 2028},    {"PDF_fit_textflow", 2028},
    {"PDF_info_textflow", 2028},
};

// Compared as a whole with PDF_get_errmsg, so any change of wording in the library shows up here.
// The texts hold no arguments of the call, which is why one text per number is enough for 45
// functions.
const std::map<int, std::string> refusal_texts = {
    {2002, "Kerning not supported in Folvex Vosk"},
    {2003, "Font info not supported in Folvex Vosk"},
    {2010, "ICC profiles not supported in Folvex Vosk"},
    {2014, "Spot colors not supported in Folvex Vosk"},
    {2016, "PDF import (QXI) not supported in Folvex Vosk"},
    {2018, "Personalization with blocks not supported in Folvex Vosk"},
    {2020, "Form fields not supported in Folvex Vosk"},
    {2022, "Marked content not supported in Folvex Vosk"},
    {2024, "Tagged PDF not supported in Folvex Vosk"},
    {2026, "Optional content (layers) not supported in Folvex Vosk"},
    {2028, "Textflow not supported in Folvex Vosk"},
    {2033, "Tables not supported in Folvex Vosk"},
    {2034, "3D annotations not supported in Folvex Vosk"},
};

} /* namespace */

TEST(IfaceRefusals, EachLeftOutFeatureRefusesWithItsNumberAndText)
{
    // Guards the list against a row lost by accident, which the loop itself could not notice.
    EXPECT_EQ(sizeof refusals / sizeof refusals[0], 45u);
    for (const refusal &f : refusals) {
        const api_row *r = find_row(f.name);
        ASSERT_NE(r, nullptr) << f.name;
        PDF *p = PDF_new();
        ASSERT_NE(p, nullptr);
        // The scope has to be an allowed one, because the scope test comes before the refusal:
        // PDF_create_field called outside a page gives 2100 and not 2020. The handle 0 and the
        // empty names in the rows do not matter, as the refusal is expected whatever the arguments
        // are.
        outcome o = call_in_scope(p, allowed_scope(r->mask), r->call);
        EXPECT_EQ(o.err, f.err) << f.name << ": " << o.msg;
        // at() throws for a number without a text, so a number added to refusals alone makes the
        // test fail and adds no empty entry to the map.
        EXPECT_EQ(o.msg, refusal_texts.at(f.err)) << f.name;
        EXPECT_EQ(o.apiname, f.name);
        PDF_delete(p);
    }
}

namespace {

/* the object queries, called with a path that is not a version path */
void query_number(PDF *p) { (void) PDF_kwob_get_number(p, 0, "Major"); }
// The path is given through a format, "%s" with "Version", so the comparison has to be made on the
// finished text. The capital letter makes it differ from "version", which is answered.
void query_string(PDF *p) { (void) PDF_kwob_get_string(p, 0, "%s", "Version"); }

} /* namespace */

TEST(IfaceRefusals, ObjectQueriesAnswerTheVersionPathsOnly)
{
    // The queries that succeed are called directly, outside any try level, which works because
    // they raise nothing. Those that must fail go through call_in_scope.
    PDF *p = PDF_new();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PDF_kwob_get_number(p, 0, "major"), 7.0);
    EXPECT_EQ(PDF_kwob_get_number(p, 0, "minor"), 0.0);
    // The path is a format with arguments: "%s" with "revision" has to be expanded before it is
    // compared, or it would be refused as an unknown path.
    EXPECT_EQ(PDF_kwob_get_number(p, 0, "%s", "revision"), 5.0);
    EXPECT_STREQ(PDF_kwob_get_string(p, 0, "version"), "7.0.5");
    EXPECT_STREQ(PDF_kwob_get_string(p, 0, "%s", "version"), "7.0.5");
    // The five answers above left no error behind; this is read before the failing query, which
    // sets the number to 2016.
    EXPECT_EQ(PDF_get_errnum(p), 0);

    /* the comparison is byte for byte */
    outcome o = call_in_scope(p, pdf_state_object, query_number);
    // "Major" is not "major", so it is treated like any other object query and refused as part of
    // the import feature.
    EXPECT_EQ(o.err, 2016) << o.msg;
    PDF_delete(p);

    // The first context is in its error state after the refusal, so the second query needs a new
    // one to raise an error of its own.
    p = PDF_new();
    o = call_in_scope(p, pdf_state_object, query_string);
    EXPECT_EQ(o.err, 2016) << o.msg;
    PDF_delete(p);
}

namespace {

// Lets a test choose the length argument of the two functions below, including NULL. It has to
// point to a living variable whenever it isn't NULL, because the refused call writes through it.
int *g_len;
// The key and the handles are arbitrary: the function is refused before they could matter. What
// counts is that the length is written even though no value is returned.
void qxi_parameter(PDF *p)
{
    (void) PDF_get_qxi_parameter(p, "key", 0, 0, 0, g_len);
}
// The path expands to "x", which is no version path, so this is refused with 2016 like
// qxi_parameter. It has a variable argument list, which makes it a second, separate route to the
// same rule.
void kwob_stream(PDF *p)
{
    (void) PDF_kwob_get_stream(p, 0, g_len, "", "%s", "x");
}

} /* namespace */

TEST(IfaceRefusals, LengthOutArgumentsReadZeroAfterTheRefusal)
{
    for (api_call call : {qxi_parameter, kwob_stream}) {
        // 77 is a value that no refusal would write, so a 0 afterwards proves that the library
        // wrote to the variable. It is set again before each further call for the same reason.
        int len = 77;
        g_len = &len;
        PDF *p = PDF_new();
        // The error leaves the function by a jump, with no return value for the client. The length
        // therefore has to be zeroed before the error is raised, not on the way out.
        outcome o = call_in_scope(p, pdf_state_object, call);
        EXPECT_EQ(o.err, 2016) << o.msg;
        EXPECT_EQ(len, 0);

        /* in the error state the entry refuses; the length is still 0 and
         * the result is the failure value */
        len = 77;
        // Called directly, without a try level: in the error state the entry returns at once and
        // raises nothing new. Both functions are tried after each of the two refusals, whichever
        // of them caused the error state.
        EXPECT_STREQ(PDF_get_qxi_parameter(p, "key", 0, 0, 0, &len), "");
        EXPECT_EQ(len, 0);
        len = 77;
        // A stream result is bytes with a length, yet the failure value is an empty text and not
        // NULL, so a client that reads it as a string finds the end at once.
        const unsigned char *s = PDF_kwob_get_stream(p, 0, &len, "", "x");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s[0], 0);
        EXPECT_EQ(len, 0);
        PDF_delete(p);
    }
    /* a NULL length is allowed */
    g_len = NULL;
    // The refusal must test the pointer before it stores the 0. Resetting g_len also drops the
    // address of a len from the loop that no longer exists.
    PDF *p = PDF_new();
    EXPECT_EQ(call_in_scope(p, pdf_state_object, qxi_parameter).err, 2016);
    PDF_delete(p);
}

TEST(IfaceRefusals, RefusedEntriesReturnTheRowsFailureValues)
{
    /* an invalid context */
    EXPECT_EQ(PDF_create_3dview(NULL, "", 0, ""), -1);
    // With no context there is nowhere to store an error, so the return value is all the client
    // gets. It depends on the function: -1 for handles and flags, 0 or -1 as a number, and an
    // empty text, not NULL, for strings.
    EXPECT_EQ(PDF_fill_imageblock(NULL, 0, "", 0, ""), -1);
    EXPECT_EQ(PDF_begin_item(NULL, "", ""), -1);
    EXPECT_EQ(PDF_info_font(NULL, 0, "", ""), 0.0);
    EXPECT_EQ(PDF_get_kern_amount(NULL, 0, 0, 0), -1.0);
    EXPECT_EQ(PDF_get_qxi_value(NULL, "", 0, 0, 0), -1.0);
    EXPECT_EQ(PDF_kwob_get_number(NULL, 0, "x"), 0.0);
    EXPECT_STREQ(PDF_kwob_get_string(NULL, 0, "x"), "");
    EXPECT_STREQ(PDF_fit_table(NULL, 0, 0, 0, 1, 1, ""), "");
    EXPECT_STREQ(PDF_fit_textflow(NULL, 0, 0, 0, 1, 1, ""), "");

    /* the error state, with "hastobepos": handles and flags turn -1 into
     * 0, the other integer results stay -1 */
    static const struct {
        // The expected results by kind: handle for functions that return one, flag for those that
        // report success, item for PDF_begin_item. Without the option all three fail with -1; with
        // it the first two read 0 and the third stays -1.
        bool hastobepos;
        int handle, flag, item;
    } cases[] = {{false, -1, -1, -1}, {true, 0, 0, -1}};
    for (const auto &c : cases) {
        PDF *p = PDF_new();
        // Set straight in the core object, the place from which the entries take it. The test of
        // the handles at the end of the file sets it through PDF_set_parameter instead.
        p->pdc->hastobepos = c.hastobepos;
        // One refused call, used only to bring the context into its error state. PDF_open_qxi
        // serves because it is allowed in object scope, so no document has to be opened.
        outcome o = call_in_scope(p, pdf_state_object,
                                  find_row("PDF_open_qxi")->call);
        // Everything after this relies on the error state. Without it the direct calls below would
        // raise errors of their own with no try level around them.
        ASSERT_EQ(o.err, 2016);
        EXPECT_EQ(PDF_create_3dview(p, "", 0, ""), c.handle);
        EXPECT_EQ(PDF_open_qxi_document(p, "", 0, ""), c.handle);
        EXPECT_EQ(PDF_fill_textblock(p, 0, "", "", 0, ""), c.flag);
        EXPECT_EQ(PDF_process_qxi(p, 0, 0, ""), c.flag);
        // The returned id keeps its -1 under the option, as do the two numbers below it: a
        // floating-point -1 is a measured result that failed, not a handle.
        EXPECT_EQ(PDF_begin_item(p, "", ""), c.item);
        EXPECT_EQ(PDF_info_table(p, 0, ""), -1.0);
        EXPECT_EQ(PDF_get_kern_amount(p, 0, 0, 0), -1.0);
        PDF_delete(p);
    }
}

TEST(IfaceRefusals, TraceShowsTheArgumentsOfTheRefusedCall)
{
    const std::string log = tmpname("refusal") + ".log";
    PDF *p = PDF_new();
    // Both contexts of this test write to one log, and the checks at the end look for lines of
    // both, so the second one has to add to the file and not start it anew.
    pdc_set_logg_options(p->pdc, ("header=false filename={" + log +
                                  "} classes={api=1}").c_str());
    const std::string P = pointer_text(p);
    int len = 3;
    // An output argument is traced by its address, so the expected text has to be made from this
    // very variable; g_len is set to it further down.
    const std::string L = pointer_text(&len);

    // A call that succeeds, for comparison: its line in the log is followed by the result in
    // brackets, which is 7 without decimals for 7.0.
    EXPECT_EQ(PDF_kwob_get_number(p, 4, "major"), 7.0);
    // PDF_create_3dview needs document scope, so PDF_begin_document is traced in between. The
    // checks therefore look for single lines and don't compare the log as a whole.
    EXPECT_EQ(call_in_scope(p, pdf_state_document,
                            [](PDF *q) {
                                (void) PDF_create_3dview(q, "view", 4,
                                                         "opt");
                            }).err,
              2034);
    PDF_delete(p);
    // The context is in its error state after the refusal, so the next traced call needs a new
    // one, and with it new log options and a new address in the expected text.
    p = PDF_new();
    pdc_set_logg_options(p->pdc, ("header=false filename={" + log +
                                  "} classes={api=1}").c_str());
    const std::string P2 = pointer_text(p);
    g_len = &len;
    EXPECT_EQ(call_in_scope(p, pdf_state_object, qxi_parameter).err, 2016);
    PDF_delete(p);

    // Read after both contexts are deleted, so the lines of both are in the file.
    const std::string t = slurp(log);
    // The call and its result are looked for as one piece, which also proves that nothing is
    // written between them.
    EXPECT_NE(t.find("PDF_kwob_get_number(p_" + P + ", 4, \"major\")\n"
                     "[7]\n"), std::string::npos) << t;
    EXPECT_NE(t.find("PDF_create_3dview(p_" + P + ", \"view\", /*c*/4, "
                     "\"opt\")\n"), std::string::npos) << t;
    EXPECT_NE(t.find("PDF_get_qxi_parameter(p_" + P2 + ", \"key\", 0, 0, 0, "
                     "/*c*/&len_" + L + ")\n"), std::string::npos) << t;
    std::remove(log.c_str());
}

/* ---- the computed masks ------------------------------------------------------- */

namespace {

// These functions enter their scope themselves, because enter_scope offers one form of each scope
// and the masks here depend on the form. All of them start from a fresh context in object scope.
void setcolor_in_document(PDF *p)
{
    begin_document(p);
    PDF_setcolor(p, "fill", "gray", 0.5, 0, 0, 0);
}
// The font is begun without "colorized", so a glyph in it has no colour of its own and
// PDF_setcolor loses the glyph scope from its mask. The document, font and glyph calls before it
// must all succeed for the 2100 to come from PDF_setcolor.
void setcolor_in_glyph(PDF *p)
{
    begin_document(p);
    PDF_begin_font(p, "T3", 0, 0.001, 0, 0, 0.001, 0, 0, "");
    PDF_begin_glyph(p, "a", 500, 0, 0, 1000, 1000);
    PDF_setcolor(p, "fill", "gray", 0.5, 0, 0, 0);
}
// Differs from the function above in the font option and in the glyph box of zeros, and here the
// same colour call is admitted.
void setcolor_in_colorized_glyph(PDF *p)
{
    begin_document(p);
    PDF_begin_font(p, "T3", 0, 0.001, 0, 0, 0.001, 0, 0, "colorized");
    PDF_begin_glyph(p, "a", 500, 0, 0, 0, 0);
    PDF_setcolor(p, "fill", "gray", 0.5, 0, 0, 0);
}
// The handle 0 names no shading, as none was made. That doesn't matter, because the scope test
// comes first and answers 2100 before the handle is looked at.
void shfill_in_glyph(PDF *p)
{
    begin_document(p);
    PDF_begin_font(p, "T3", 0, 0.001, 0, 0, 0.001, 0, 0, "");
    PDF_begin_glyph(p, "a", 500, 0, 0, 1000, 1000);
    PDF_shfill(p, 0);
}
// Paint type 2 takes its colour from where the pattern is used, so PDF_shfill is refused inside it
// with the name of the pattern scope. As in the glyph, no shading is needed for that.
void shfill_in_uncoloured_pattern(PDF *p)
{
    begin_document(p);
    (void) PDF_begin_pattern(p, 10, 10, 10, 10, 2);
    PDF_shfill(p, 0);
}
void shfill_in_coloured_pattern(PDF *p)
{
    begin_document(p);
    // The shading is made before the pattern is begun, because PDF_shading is not allowed in
    // pattern scope. This one has to be valid, as the call is expected to go through to the end.
    int sh = PDF_shading(p, "axial", 0, 0, 10, 10, 0, 0, 0, 0, "");
    (void) PDF_begin_pattern(p, 10, 10, 10, 10, 1);
    PDF_shfill(p, sh);
}

} /* namespace */

TEST(IfaceScopes, SetcolorAndShfillComputeTheirMaskFromTheScope)
{
    static const struct {
        // The function to run, the error expected from it with 0 for none, and the scope named in
        // the message, which is used only with 2100.
        api_call call;
        int err;
        const char *scope;
    } cases[] = {
        {setcolor_in_document, 0, ""},
        {setcolor_in_glyph, 2100, "glyph"},
        {setcolor_in_colorized_glyph, 0, ""},
        {shfill_in_glyph, 2100, "glyph"},
        {shfill_in_uncoloured_pattern, 2100, "pattern"},
        {shfill_in_coloured_pattern, 0, ""},
    };
    // The functions have no name in the output, so the position in the list is what identifies a
    // failing case.
    int i = 0;
    for (const auto &c : cases) {
        PDF *p = PDF_new();
        outcome o = call_in_scope(p, pdf_state_object, c.call);
        EXPECT_EQ(o.err, c.err) << i << ": " << o.msg;
        if (c.err == 2100) {
            EXPECT_EQ(o.msg, std::string("Function must not be called in '") +
                                 c.scope + "' scope") << i;
        }
        PDF_delete(p);
        i++;
    }
}

/* ---- virtual files and the image loader ------------------------------------------ */

namespace {

// Four samples for an image of 2 by 2 pixels with one component of 8 bits: 2 * 2 * 1 = 4 bytes.
// The casts are needed where char is signed, since 0x80 and 0xFF don't fit it and a braced list
// accepts no narrowing.
const char gray_samples[4] = {0, 0x40, (char) 0x80, (char) 0xFF};

// One file under two names: pvf creates it, image loads and deletes it. A length of 0 means a name
// in bytes that ends at its zero; any other length is the size in bytes of a UTF-16 name, which
// holds zero bytes itself.
struct named_file {
    const char *pvf;
    int pvflen;
    const char *image;
    int imagelen;
};
const named_file *g_named;
// Results of create_and_load, kept outside it so that they can still be read when an error has
// ended it early.
int g_loaded, g_deleted;

void create_and_load(PDF *p)
{
    begin_document(p);
    // The sample bytes are constant data that lives as long as the program, so they outlast the
    // virtual file whether or not it copies them.
    PDF_create_pvf(p, g_named->pvf, g_named->pvflen, gray_samples, 4, "");
    // The raw format has no header, so the options have to describe the samples completely; they
    // must agree with the 4 bytes of gray_samples.
    g_loaded = PDF_load_image(p, "raw", g_named->image, g_named->imagelen,
                              "width 2 height 2 components 1 bpc 8");
    // Closed first, so that the image no longer needs the file when it is deleted.
    PDF_close_image(p, g_loaded);
    // Deleted under the name used for loading, not the one used for creating. The two spellings
    // are thus matched a second time, and a file that isn't found would stay in the list.
    g_deleted = PDF_delete_pvf(p, g_named->image, g_named->imagelen);
}

} /* namespace */

TEST(IfaceFiles, AVirtualFileWithANonAsciiNameIsFoundByTheImageLoader)
{
    /* a name given as bytes is those bytes: UTF-8 with or without its
     * mark, and UTF-16 given with its length, name one file */
    static const char latin1[] = "caf\xE9";
    // The literal is cut after the mark because a hexadecimal escape takes all hexadecimal digits
    // that follow, and the c of "caf" is one. The same holds for the cuts in the UTF-16 name
    // below.
    static const char utf8[] = "\xEF\xBB\xBF" "caf\xC3\xA9";
    static const char utf8_bytes[] = "caf\xC3\xA9";
    // The mark twice. This name is used only with itself in the cases: whatever becomes of the
    // second mark, creating and loading have to treat it alike.
    static const char utf8_twice[] = "\xEF\xBB\xBF\xEF\xBB\xBF" "caf\xC3\xA9";
    // Ten bytes: the mark FE FF and four units of two bytes each, 00 63, 00 61, 00 66 and 00 E9.
    // Read as a text it would end at the third byte, so it has to be given with its length of 10.
    static const char utf16[] = "\xFE\xFF\x00" "c\x00" "a\x00" "f\x00\xE9";
    // The first and last rows use one spelling for both names; the others cross UTF-8 with and
    // without the mark, and UTF-16 with UTF-8 in both directions. The Latin-1 name stands alone,
    // as its single byte E9 is not the pair C3 A9 and names another file.
    static const named_file cases[] = {
        {latin1, 0, latin1, 0},
        {utf8, 0, utf8, 0},
        {utf8, 0, utf8_bytes, 0},
        {utf16, 10, utf8_bytes, 0},
        {utf8_bytes, 0, utf16, 10},
        {utf8_twice, 0, utf8_twice, 0},
    };
    int i = 0;
    for (const named_file &c : cases) {
        g_named = &c;
        // A value that neither call returns, so a function that was cut short by an error can't
        // leave a result that looks right.
        g_loaded = g_deleted = -7;
        PDF *p = PDF_new();
        outcome o = call_in_scope(p, pdf_state_object, create_and_load);
        EXPECT_EQ(o.err, 0) << i << ": " << o.msg;
        // The first handle without "hastobepos" is 0; the test of the handles below expects 1 for
        // its first ones.
        EXPECT_EQ(g_loaded, 0) << i << ": " << PDF_get_errmsg(p);
        EXPECT_EQ(g_deleted, 1) << i;
        // The deletion has to have removed the file from the context, not just reported success.
        // This must be read before PDF_delete frees the context.
        EXPECT_EQ(p->pdc->filesystem, nullptr) << i;
        PDF_delete(p);
        i++;
    }
}

/* ---- handles and flags under "hastobepos" ------------------------------------------ */

namespace {

// Results as the client sees them. doc and pvf are flags of success, noimage and ccitt come from
// calls that must fail, and the rest are handles.
struct handles {
    int doc, gstate, font, font2, tmpl, tmpl2, pattern, shading, shpattern,
        action, image, noimage, ccitt, pvf, bookmark;
};
handles g_h;
// Holds the finished document after the context that made it is deleted.
std::string g_pdf;

// The order of the calls fixes the expected numbers: a handle counts up in the list of its kind,
// so a call added or moved here changes what the test has to expect.
void every_handle_function(PDF *p)
{
    g_h.doc = PDF_begin_document(p, "", 0, "");
    g_h.gstate = PDF_create_gstate(p, "linewidth 2");
    g_h.font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    g_h.font2 = PDF_findfont(p, "Courier", "winansi", 0);
    g_h.tmpl = PDF_begin_template_ext(p, 10, 10, "");
    // The template has to be ended before the next one is begun, because PDF_begin_template is
    // allowed in document and page scope but not inside a template. The pattern below is closed
    // for the same reason.
    PDF_end_template(p);
    g_h.tmpl2 = PDF_begin_template(p, 10, 10);
    PDF_end_template(p);
    g_h.pattern = PDF_begin_pattern(p, 10, 10, 10, 10, 1);
    PDF_end_pattern(p);
    g_h.shading = PDF_shading(p, "axial", 0, 0, 10, 10, 0, 0, 0, 0, "");
    // Takes the shading handle just as it was returned, so this already checks that a handle
    // counted from one is turned back correctly on the way in.
    g_h.shpattern = PDF_shading_pattern(p, g_h.shading, "");
    g_h.action = PDF_create_action(p, "URI", "url {http://example.org}");
    // Opened after the two templates, with which it shares the list, and therefore the third
    // entry. The size, components and bits repeat the 2 by 2 layout of gray_samples.
    g_h.image = PDF_open_image(p, "raw", "memory", gray_samples, 4, 2, 2, 1,
                               8, "");
    // Neither this file nor the fax below exists. The test has switched "imagewarning" off and
    // expects both calls to return a failure value and not to raise an error, which would end this
    // function here.
    g_h.noimage = PDF_load_image(p, "auto", "no such image", 0, "");
    g_h.ccitt = PDF_open_CCITT(p, "no such fax", 8, 8, 0, 0, 0);
    // A name that isn't there counts as deleted: the test expects 1 and not the failure value 0.
    g_h.pvf = PDF_delete_pvf(p, "no such file", 0);

    /* handles given back are taken as the client counts them */
    PDF_begin_page_ext(p, 100, 100, "");
    // From here on the handles are used. Were they not counted back, the first entry would be
    // missed: font 1 would select the second font, and image 3 would lie past the end of a list of
    // three.
    PDF_set_gstate(p, g_h.gstate);
    PDF_setfont(p, g_h.font, 10);
    PDF_setfont(p, g_h.font2, 10);
    PDF_fit_image(p, g_h.image, 0, 0, "");
    PDF_fit_image(p, g_h.tmpl, 0, 0, "");
    PDF_place_image(p, g_h.tmpl2, 0, 0, 1);
    PDF_shfill(p, g_h.shading);
    (void) PDF_stringwidth(p, "x", g_h.font, 10);
    // The bookmark is made while a page is open; it is the first in the document and so reads 1.
    g_h.bookmark = PDF_add_bookmark(p, "first", 0, 0);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    // The buffer is fetched after PDF_end_document, when the context is back in object scope and
    // the document is complete.
    long size = 0;
    const char *buf = PDF_get_buffer(p, &size);
    // Copied with its size and not as a text, because a PDF file can hold zero bytes. The memory
    // behind buf belongs to the context, so the copy is made before PDF_delete.
    g_pdf.assign(buf, (size_t) size);
}

} /* namespace */

TEST(IfaceHandles, UnderHastobeposHandlesCountFromOneAndFailuresReadZero)
{
    PDF *p = PDF_new();
    // Set before the document is begun, so that the result of PDF_begin_document and all handles
    // after it fall under the option.
    PDF_set_parameter(p, "hastobepos", "true");
    PDF_set_parameter(p, "imagewarning", "false");
    outcome o = call_in_scope(p, pdf_state_object, every_handle_function);
    EXPECT_EQ(o.err, 0) << o.apiname << ": " << o.msg;
    // The context can go before the checks: they read g_h and g_pdf, which are separate from it.
    PDF_delete(p);

    EXPECT_EQ(g_h.doc, 1);
    EXPECT_EQ(g_h.gstate, 1);
    EXPECT_EQ(g_h.font, 1);
    EXPECT_EQ(g_h.font2, 2);
    /* templates and images share one list */
    EXPECT_EQ(g_h.tmpl, 1);
    // Begun with the older function of the two, yet counted in the same list as the template
    // before it.
    EXPECT_EQ(g_h.tmpl2, 2);
    EXPECT_EQ(g_h.image, 3);
    /* tiling and shading patterns too */
    EXPECT_EQ(g_h.pattern, 1);
    EXPECT_EQ(g_h.shpattern, 2);
    // Shadings have a list of their own: this is 1 although the pattern made from it is 2.
    EXPECT_EQ(g_h.shading, 1);
    EXPECT_EQ(g_h.action, 1);
    // Failures read 0, which no valid handle can be when counting starts at one; a client can thus
    // test a result for truth.
    EXPECT_EQ(g_h.noimage, 0);
    EXPECT_EQ(g_h.ccitt, 0);
    EXPECT_EQ(g_h.pvf, 1);
    EXPECT_EQ(g_h.bookmark, 1);

    const std::string file = tmpname("handles") + ".pdf";
    {
        FILE *fp = std::fopen(file.c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        // Written in binary mode and by size, so the file is byte for byte the document; a changed
        // line end would shift the offsets in the cross-reference table.
        std::fwrite(g_pdf.data(), 1, g_pdf.size(), fp);
        std::fclose(fp);
    }
    std::string out;
    // The numbers alone don't show that each handle led to the right object, so an outside tool
    // reads the finished file and has to find its structure sound.
    EXPECT_EQ(run("qpdf --check " + file, &out), 0) << out;
    std::remove(file.c_str());
}
