/* Folvex: a library for generating PDF documents.
 *
 * This is the one header a client includes.  It is plain C (C99 and C++)
 * and declares every public PDF_* function.
 *
 * Errors are reported by exception.  A client opens a try level with
 * pdf_jbuf(), saves its resume point in the returned record with setjmp(),
 * and afterwards asks pdf_catch() whether an exception reached it:
 *
 *     if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
 *         ... PDF_* calls ...
 *     }
 *     if (pdf_catch(p)) {
 *         fprintf(stderr, "[%d] %s: %s\n", PDF_get_errnum(p),
 *                 PDF_get_apiname(p), PDF_get_errmsg(p));
 *     }
 */
#ifndef FOLVEX_H
#define FOLVEX_H

#include <setjmp.h>
#include <stddef.h>
#include <stdio.h>

/* Every public function is declared with FOLVEX_API.  The library is built
 * with hidden visibility, so these are the only names the shared library
 * exports; for a client (C or C++, shared or static link) the mark is
 * harmless. */
#ifndef FOLVEX_API
#if defined(__GNUC__) || defined(__clang__)
#define FOLVEX_API __attribute__((visibility("default")))
#else
#define FOLVEX_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* the library context; its contents are private */
typedef struct PDF_s PDF;

/* one try level of a context: the client's resume point lives in jbuf */
typedef struct {
    jmp_buf jbuf;
} pdf_jmpbuf;

/* try levels */
FOLVEX_API pdf_jmpbuf *pdf_jbuf(PDF *p);
FOLVEX_API void pdf_exit_try(PDF *p);
FOLVEX_API int pdf_catch(PDF *p);
FOLVEX_API void pdf_rethrow(PDF *p);
FOLVEX_API void pdf_throw(PDF *p, const char *parm1, const char *parm2,
                          const char *parm3);


/* ---- the library context --------------------------------------------- */
FOLVEX_API PDF *PDF_new(void);
FOLVEX_API PDF *PDF_new2(void (*errorhandler)(PDF *p, int errortype, const char *msg),
                         void *(*allocproc)(PDF *p, size_t size, const char *caller),
                         void *(*reallocproc)(PDF *p, void *mem, size_t size,
                                              const char *caller),
                         void (*freeproc)(PDF *p, void *mem), void *opaque);
FOLVEX_API void PDF_delete(PDF *p);
FOLVEX_API int PDF_check_context(PDF *p);
FOLVEX_API void PDF_boot(void);
FOLVEX_API void PDF_shutdown(void);

/* ---- versions ---------------------------------------------------------- */
FOLVEX_API int PDF_get_majorversion(void);
FOLVEX_API int PDF_get_minorversion(void);

/* the whole interface as one constant table of function pointers */
typedef struct Folvex_api_s Folvex_api;
FOLVEX_API const Folvex_api *PDF_get_api(void);

/* ---- the last error ---------------------------------------------------- */
FOLVEX_API int PDF_get_errnum(PDF *p);
FOLVEX_API const char *PDF_get_errmsg(PDF *p);
FOLVEX_API const char *PDF_get_apiname(PDF *p);
FOLVEX_API void *PDF_get_opaque(PDF *p);

/* ---- every further function of the interface --------------------------- */
FOLVEX_API int PDF_begin_document(PDF *p, const char *filename, int len,
                                  const char *optlist);
FOLVEX_API void PDF_begin_document_callback(
    PDF *p, size_t (*writeproc)(PDF *p, void *data, size_t size),
    const char *optlist);
FOLVEX_API void PDF_end_document(PDF *p, const char *optlist);
FOLVEX_API const char *PDF_get_buffer(PDF *p, long *size);
FOLVEX_API void PDF_begin_page_ext(PDF *p, double width, double height,
                                   const char *optlist);
FOLVEX_API void PDF_end_page_ext(PDF *p, const char *optlist);
FOLVEX_API void PDF_suspend_page(PDF *p, const char *optlist);
FOLVEX_API void PDF_resume_page(PDF *p, const char *optlist);
FOLVEX_API void PDF_moveto(PDF *p, double x, double y);
FOLVEX_API void PDF_lineto(PDF *p, double x, double y);
FOLVEX_API void PDF_curveto(PDF *p, double x_1, double y_1, double x_2, double y_2,
                            double x_3, double y_3);
FOLVEX_API void PDF_rect(PDF *p, double x, double y, double width, double height);
FOLVEX_API void PDF_arc(PDF *p, double x, double y, double r, double alpha, double beta);
FOLVEX_API void PDF_arcn(PDF *p, double x, double y, double r, double alpha, double beta);
FOLVEX_API void PDF_circle(PDF *p, double x, double y, double r);
FOLVEX_API void PDF_closepath(PDF *p);
FOLVEX_API void PDF_endpath(PDF *p);
FOLVEX_API void PDF_stroke(PDF *p);
FOLVEX_API void PDF_closepath_stroke(PDF *p);
FOLVEX_API void PDF_fill(PDF *p);
FOLVEX_API void PDF_fill_stroke(PDF *p);
FOLVEX_API void PDF_closepath_fill_stroke(PDF *p);
FOLVEX_API void PDF_clip(PDF *p);
FOLVEX_API void PDF_rmoveto(PDF *p, double x, double y);
FOLVEX_API void PDF_rlineto(PDF *p, double x, double y);
FOLVEX_API void PDF_rcurveto(PDF *p, double x_1, double y_1, double x_2, double y_2,
                             double x_3, double y_3);
FOLVEX_API void PDF_save(PDF *p);
FOLVEX_API void PDF_restore(PDF *p);
FOLVEX_API void PDF_translate(PDF *p, double tx, double ty);
FOLVEX_API void PDF_scale(PDF *p, double sx, double sy);
FOLVEX_API void PDF_rotate(PDF *p, double phi);
FOLVEX_API void PDF_skew(PDF *p, double alpha, double beta);
FOLVEX_API void PDF_concat(PDF *p, double a, double b, double c, double d, double e,
                           double f);
FOLVEX_API void PDF_setmatrix(PDF *p, double a, double b, double c, double d, double e,
                              double f);
FOLVEX_API void PDF_initgraphics(PDF *p);
FOLVEX_API void PDF_setlinewidth(PDF *p, double width);
FOLVEX_API void PDF_setlinecap(PDF *p, int cap);
FOLVEX_API void PDF_setlinejoin(PDF *p, int join);
FOLVEX_API void PDF_setmiterlimit(PDF *p, double miter);
FOLVEX_API void PDF_setflat(PDF *p, double flat);
FOLVEX_API void PDF_setdash(PDF *p, double b, double w);
FOLVEX_API void PDF_setdashpattern(PDF *p, const char *optlist);
FOLVEX_API int PDF_create_gstate(PDF *p, const char *optlist);
FOLVEX_API void PDF_set_gstate(PDF *p, int gstate);
FOLVEX_API void PDF_setcolor(PDF *p, const char *fstype, const char *colorspace,
                             double c1, double c2, double c3, double c4);
FOLVEX_API int PDF_begin_pattern(PDF *p, double width, double height, double xstep,
                                 double ystep, int painttype);
FOLVEX_API void PDF_end_pattern(PDF *p);
FOLVEX_API int PDF_shading(PDF *p, const char *type, double x_0, double y_0, double x_1,
                           double y_1, double c_1, double c_2, double c_3, double c_4,
                           const char *optlist);
FOLVEX_API int PDF_shading_pattern(PDF *p, int shading, const char *optlist);
FOLVEX_API void PDF_shfill(PDF *p, int shading);
FOLVEX_API int PDF_load_font(PDF *p, const char *fontname, int len, const char *encoding,
                             const char *optlist);
FOLVEX_API void PDF_setfont(PDF *p, int font, double fontsize);
FOLVEX_API void PDF_set_text_pos(PDF *p, double x, double y);
FOLVEX_API void PDF_show(PDF *p, const char *text);
FOLVEX_API void PDF_show2(PDF *p, const char *text, int len);
FOLVEX_API void PDF_show_xy(PDF *p, const char *text, double x, double y);
FOLVEX_API void PDF_show_xy2(PDF *p, const char *text, int len, double x, double y);
FOLVEX_API void PDF_continue_text(PDF *p, const char *text);
FOLVEX_API void PDF_continue_text2(PDF *p, const char *text, int len);
FOLVEX_API void PDF_xshow(PDF *p, const char *text, int len, const double *xadvancelist);
FOLVEX_API double PDF_stringwidth(PDF *p, const char *text, int font, double fontsize);
FOLVEX_API double PDF_stringwidth2(PDF *p, const char *text, int len, int font,
                                   double fontsize);
FOLVEX_API void PDF_fit_textline(PDF *p, const char *text, int len, double x, double y,
                                 const char *optlist);
FOLVEX_API double PDF_info_textline(PDF *p, const char *text, int len,
                                    const char *keyword, const char *optlist);
FOLVEX_API double PDF_info_matchbox(PDF *p, const char *boxname, int len, int num,
                                    const char *keyword);
FOLVEX_API void PDF_encoding_set_char(PDF *p, const char *encoding, int slot,
                                      const char *glyphname, int uv);
FOLVEX_API void PDF_begin_font(PDF *p, const char *fontname, int len, double a, double b,
                               double c, double d, double e, double f,
                               const char *optlist);
FOLVEX_API void PDF_end_font(PDF *p);
FOLVEX_API void PDF_begin_glyph(PDF *p, const char *glyphname, double wx, double llx,
                                double lly, double urx, double ury);
FOLVEX_API void PDF_end_glyph(PDF *p);
FOLVEX_API int PDF_load_image(PDF *p, const char *type, const char *filename, int len,
                              const char *optlist);
FOLVEX_API void PDF_close_image(PDF *p, int image);
FOLVEX_API void PDF_fit_image(PDF *p, int image, double x, double y, const char *optlist);
FOLVEX_API void PDF_add_thumbnail(PDF *p, int image);
FOLVEX_API int PDF_begin_template_ext(PDF *p, double width, double height,
                                      const char *optlist);
FOLVEX_API void PDF_end_template(PDF *p);
FOLVEX_API int PDF_create_bookmark(PDF *p, const char *text, int len,
                                   const char *optlist);
FOLVEX_API void PDF_add_nameddest(PDF *p, const char *name, int len, const char *optlist);
FOLVEX_API int PDF_create_action(PDF *p, const char *type, const char *optlist);
FOLVEX_API void PDF_create_annotation(PDF *p, double llx, double lly, double urx,
                                      double ury, const char *type, const char *optlist);
FOLVEX_API void PDF_set_info(PDF *p, const char *key, const char *value);
FOLVEX_API void PDF_set_info2(PDF *p, const char *key, const char *value, int len);
FOLVEX_API const char *PDF_get_parameter(PDF *p, const char *key, double modifier);
FOLVEX_API double PDF_get_value(PDF *p, const char *key, double modifier);
FOLVEX_API void PDF_set_parameter(PDF *p, const char *key, const char *value);
FOLVEX_API void PDF_set_value(PDF *p, const char *key, double value);
FOLVEX_API void PDF_create_pvf(PDF *p, const char *filename, int len, const void *data,
                               size_t size, const char *optlist);
FOLVEX_API int PDF_delete_pvf(PDF *p, const char *filename, int len);
FOLVEX_API const char *PDF_utf16_to_utf8(PDF *p, const char *utf16string, int len,
                                         int *size);
FOLVEX_API const char *PDF_utf32_to_utf16(PDF *p, const char *utf32string, int len,
                                          const char *ordering, int *size);
FOLVEX_API const char *PDF_utf8_to_utf16(PDF *p, const char *utf8string,
                                         const char *format, int *size);
FOLVEX_API int PDF_create_3dview(PDF *p, const char *username, int len,
                                 const char *optlist);
FOLVEX_API int PDF_load_3ddata(PDF *p, const char *filename, int len,
                               const char *optlist);
FOLVEX_API int PDF_fill_imageblock(PDF *p, int page, const char *blockname, int image,
                                   const char *optlist);
FOLVEX_API int PDF_fill_pdfblock(PDF *p, int page, const char *blockname, int contents,
                                 const char *optlist);
FOLVEX_API int PDF_fill_textblock(PDF *p, int page, const char *blockname,
                                  const char *text, int len, const char *optlist);
FOLVEX_API int PDF_makespotcolor(PDF *p, const char *spotname, int len);
FOLVEX_API int PDF_load_iccprofile(PDF *p, const char *profilename, int len,
                                   const char *optlist);
FOLVEX_API void PDF_create_field(PDF *p, double llx, double lly, double urx, double ury,
                                 const char *name, int len, const char *type,
                                 const char *optlist);
FOLVEX_API void PDF_create_fieldgroup(PDF *p, const char *name, int len,
                                      const char *optlist);
FOLVEX_API double PDF_info_font(PDF *p, int font, const char *keyword,
                                const char *optlist);
FOLVEX_API double PDF_get_kern_amount(PDF *p, int font, int firstchar, int secondchar);
FOLVEX_API void PDF_begin_layer(PDF *p, int layer);
FOLVEX_API int PDF_define_layer(PDF *p, const char *name, int len, const char *optlist);
FOLVEX_API void PDF_end_layer(PDF *p);
FOLVEX_API void PDF_set_layer_dependency(PDF *p, const char *type, const char *optlist);
FOLVEX_API int PDF_open_qxi(PDF *p, const char *filename, const char *optlist, int len);
FOLVEX_API int PDF_open_qxi_document(PDF *p, const char *filename, int len,
                                     const char *optlist);
FOLVEX_API int PDF_open_qxi_callback(
    PDF *p, void *opaque, size_t filesize,
    size_t (*readproc)(void *opaque, void *buffer, size_t size),
    int (*seekproc)(void *opaque, long offset), const char *optlist);
FOLVEX_API int PDF_open_qxi_page(PDF *p, int doc, int pagenumber, const char *optlist);
FOLVEX_API void PDF_close_qxi(PDF *p, int doc);
FOLVEX_API void PDF_close_qxi_document(PDF *p, int doc);
FOLVEX_API void PDF_close_qxi_page(PDF *p, int page);
FOLVEX_API void PDF_fit_qxi_page(PDF *p, int page, double x, double y,
                                 const char *optlist);
FOLVEX_API void PDF_place_qxi_page(PDF *p, int page, double x, double y, double sx,
                                   double sy);
FOLVEX_API int PDF_process_qxi(PDF *p, int doc, int page, const char *optlist);
FOLVEX_API const char *PDF_get_qxi_parameter(PDF *p, const char *key, int doc, int page,
                                             int reserved, int *len);
FOLVEX_API double PDF_get_qxi_value(PDF *p, const char *key, int doc, int page,
                                    int reserved);
FOLVEX_API double PDF_kwob_get_number(PDF *p, int doc, const char *path, ...);
FOLVEX_API const char *PDF_kwob_get_string(PDF *p, int doc, const char *path, ...);
FOLVEX_API const unsigned char *PDF_kwob_get_stream(PDF *p, int doc, int *len,
                                                    const char *optlist, const char *path,
                                                    ...);
FOLVEX_API int PDF_add_table_cell(PDF *p, int table, int column, int row,
                                  const char *text, int len, const char *optlist);
FOLVEX_API void PDF_delete_table(PDF *p, int table, const char *optlist);
FOLVEX_API const char *PDF_fit_table(PDF *p, int table, double llx, double lly,
                                     double urx, double ury, const char *optlist);
FOLVEX_API double PDF_info_table(PDF *p, int table, const char *keyword);
FOLVEX_API void PDF_begin_mc(PDF *p, const char *tag, const char *optlist);
FOLVEX_API void PDF_end_mc(PDF *p);
FOLVEX_API void PDF_mc_point(PDF *p, const char *tag, const char *optlist);
FOLVEX_API int PDF_begin_item(PDF *p, const char *tag, const char *optlist);
FOLVEX_API void PDF_end_item(PDF *p, int id);
FOLVEX_API void PDF_activate_item(PDF *p, int id);
FOLVEX_API int PDF_create_textflow(PDF *p, const char *text, int len,
                                   const char *optlist);
FOLVEX_API int PDF_add_textflow(PDF *p, int textflow, const char *text, int len,
                                const char *optlist);
FOLVEX_API void PDF_delete_textflow(PDF *p, int textflow);
FOLVEX_API const char *PDF_fit_textflow(PDF *p, int textflow, double llx, double lly,
                                        double urx, double ury, const char *optlist);
FOLVEX_API double PDF_info_textflow(PDF *p, int textflow, const char *keyword);
FOLVEX_API int PDF_open_file(PDF *p, const char *filename);
FOLVEX_API void PDF_open_mem(PDF *p,
                             size_t (*writeproc)(PDF *p, void *data, size_t size));
FOLVEX_API void PDF_close(PDF *p);
FOLVEX_API void PDF_begin_page(PDF *p, double width, double height);
FOLVEX_API void PDF_end_page(PDF *p);
FOLVEX_API int PDF_begin_template(PDF *p, double width, double height);
FOLVEX_API void PDF_setgray(PDF *p, double g);
FOLVEX_API void PDF_setgray_fill(PDF *p, double gray);
FOLVEX_API void PDF_setgray_stroke(PDF *p, double gray);
FOLVEX_API void PDF_setrgbcolor(PDF *p, double r, double g, double b);
FOLVEX_API void PDF_setrgbcolor_fill(PDF *p, double r, double g, double b);
FOLVEX_API void PDF_setrgbcolor_stroke(PDF *p, double r, double g, double b);
FOLVEX_API void PDF_setpolydash(PDF *p, const float *darray, int length);
FOLVEX_API int PDF_findfont(PDF *p, const char *fontname, const char *encoding,
                            int embed);
FOLVEX_API int PDF_show_boxed(PDF *p, const char *text, double left, double bottom,
                              double width, double height, const char *hmode,
                              const char *feature);
FOLVEX_API int PDF_show_boxed2(PDF *p, const char *text, int len, double left,
                               double bottom, double width, double height,
                               const char *hmode, const char *feature);
FOLVEX_API int PDF_open_image_file(PDF *p, const char *type, const char *filename,
                                   const char *stringparam, int intparam);
FOLVEX_API int PDF_open_image(PDF *p, const char *type, const char *source,
                              const char *data, long length, int width, int height,
                              int components, int bpc, const char *params);
FOLVEX_API int PDF_open_CCITT(PDF *p, const char *filename, int width, int height,
                              int BitReverse, int K, int BlackIs1);
FOLVEX_API void PDF_place_image(PDF *p, int image, double x, double y, double scale);
FOLVEX_API int PDF_add_bookmark(PDF *p, const char *text, int parent, int open);
FOLVEX_API int PDF_add_bookmark2(PDF *p, const char *text, int len, int parent, int open);
FOLVEX_API void PDF_attach_file(PDF *p, double llx, double lly, double urx, double ury,
                                const char *filename, const char *description,
                                const char *author, const char *mimetype,
                                const char *icon);
FOLVEX_API void PDF_attach_file2(PDF *p, double llx, double lly, double urx, double ury,
                                 const char *filename, int len_filename,
                                 const char *description, int len_descr,
                                 const char *author, int len_auth, const char *mimetype,
                                 const char *icon);
FOLVEX_API void PDF_add_note(PDF *p, double llx, double lly, double urx, double ury,
                             const char *contents, const char *title, const char *icon,
                             int open);
FOLVEX_API void PDF_add_note2(PDF *p, double llx, double lly, double urx, double ury,
                              const char *contents, int len_cont, const char *title,
                              int len_title, const char *icon, int open);
FOLVEX_API void PDF_add_launchlink(PDF *p, double llx, double lly, double urx, double ury,
                                   const char *filename);
FOLVEX_API void PDF_add_locallink(PDF *p, double llx, double lly, double urx, double ury,
                                  int page, const char *optlist);
FOLVEX_API void PDF_add_pdflink(PDF *p, double llx, double lly, double urx, double ury,
                                const char *filename, int page, const char *optlist);
FOLVEX_API void PDF_add_weblink(PDF *p, double llx, double lly, double urx, double ury,
                                const char *url);
FOLVEX_API void PDF_set_border_color(PDF *p, double red, double green, double blue);
FOLVEX_API void PDF_set_border_dash(PDF *p, double b, double w);
FOLVEX_API void PDF_set_border_style(PDF *p, const char *style, double width);

/* ---- the function table -------------------------------------------------
 * The whole interface as one constant record of function pointers, for a
 * client that loads the library at run time: it looks up PDF_get_api()
 * alone, checks the size and the version fields against the ones it was
 * built with and calls everything else through the members.  Only
 * PDF_get_kern_amount, PDF_rcurveto, PDF_rlineto, PDF_rmoveto and
 * pdf_throw have no member. */
struct Folvex_api_s {
    size_t sizeof_Folvex_api;   /* the size of this record in bytes */
    int major;
    int minor;
    int revision;
    int reserved;

    void (*PDF_activate_item)(PDF *p, int id);
    int (*PDF_add_bookmark)(PDF *p, const char *text, int parent, int open);
    int (*PDF_add_bookmark2)(PDF *p, const char *text, int len, int parent,
        int open);
    void (*PDF_add_launchlink)(PDF *p, double llx, double lly, double urx,
        double ury, const char *filename);
    void (*PDF_add_locallink)(PDF *p, double llx, double lly, double urx,
        double ury, int page, const char *optlist);
    void (*PDF_add_nameddest)(PDF *p, const char *name, int len,
        const char *optlist);
    void (*PDF_add_note)(PDF *p, double llx, double lly, double urx,
        double ury, const char *contents, const char *title, const char *icon,
        int open);
    void (*PDF_add_note2)(PDF *p, double llx, double lly, double urx,
        double ury, const char *contents, int len_cont, const char *title,
        int len_title, const char *icon, int open);
    void (*PDF_add_pdflink)(PDF *p, double llx, double lly, double urx,
        double ury, const char *filename, int page, const char *optlist);
    int (*PDF_add_table_cell)(PDF *p, int table, int column, int row,
        const char *text, int len, const char *optlist);
    int (*PDF_add_textflow)(PDF *p, int textflow, const char *text, int len,
        const char *optlist);
    void (*PDF_add_thumbnail)(PDF *p, int image);
    void (*PDF_add_weblink)(PDF *p, double llx, double lly, double urx,
        double ury, const char *url);
    void (*PDF_arc)(PDF *p, double x, double y, double r, double alpha,
        double beta);
    void (*PDF_arcn)(PDF *p, double x, double y, double r, double alpha,
        double beta);
    void (*PDF_attach_file)(PDF *p, double llx, double lly, double urx,
        double ury, const char *filename, const char *description,
        const char *author, const char *mimetype, const char *icon);
    void (*PDF_attach_file2)(PDF *p, double llx, double lly, double urx,
        double ury, const char *filename, int len_filename,
        const char *description, int len_descr, const char *author,
        int len_auth, const char *mimetype, const char *icon);
    int (*PDF_begin_document)(PDF *p, const char *filename, int len,
        const char *optlist);
    void (*PDF_begin_document_callback)(PDF *p, size_t (*writeproc)(PDF *p,
        void *data, size_t size), const char *optlist);
    void (*PDF_begin_font)(PDF *p, const char *fontname, int len, double a,
        double b, double c, double d, double e, double f,
        const char *optlist);
    void (*PDF_begin_glyph)(PDF *p, const char *glyphname, double wx,
        double llx, double lly, double urx, double ury);
    int (*PDF_begin_item)(PDF *p, const char *tag, const char *optlist);
    void (*PDF_begin_layer)(PDF *p, int layer);
    void (*PDF_begin_mc)(PDF *p, const char *tag, const char *optlist);
    void (*PDF_begin_page)(PDF *p, double width, double height);
    void (*PDF_begin_page_ext)(PDF *p, double width, double height,
        const char *optlist);
    int (*PDF_begin_pattern)(PDF *p, double width, double height, double xstep,
        double ystep, int painttype);
    int (*PDF_begin_template)(PDF *p, double width, double height);
    int (*PDF_begin_template_ext)(PDF *p, double width, double height,
        const char *optlist);
    void (*PDF_boot)(void);
    int (*PDF_check_context)(PDF *p);
    void (*PDF_circle)(PDF *p, double x, double y, double r);
    void (*PDF_clip)(PDF *p);
    void (*PDF_close)(PDF *p);
    void (*PDF_close_image)(PDF *p, int image);
    void (*PDF_close_qxi)(PDF *p, int doc);
    void (*PDF_close_qxi_document)(PDF *p, int doc);
    void (*PDF_close_qxi_page)(PDF *p, int page);
    void (*PDF_closepath)(PDF *p);
    void (*PDF_closepath_fill_stroke)(PDF *p);
    void (*PDF_closepath_stroke)(PDF *p);
    void (*PDF_concat)(PDF *p, double a, double b, double c, double d,
        double e, double f);
    void (*PDF_continue_text)(PDF *p, const char *text);
    void (*PDF_continue_text2)(PDF *p, const char *text, int len);
    int (*PDF_create_3dview)(PDF *p, const char *username, int len,
        const char *optlist);
    int (*PDF_create_action)(PDF *p, const char *type, const char *optlist);
    void (*PDF_create_annotation)(PDF *p, double llx, double lly, double urx,
        double ury, const char *type, const char *optlist);
    int (*PDF_create_bookmark)(PDF *p, const char *text, int len,
        const char *optlist);
    void (*PDF_create_field)(PDF *p, double llx, double lly, double urx,
        double ury, const char *name, int len, const char *type,
        const char *optlist);
    void (*PDF_create_fieldgroup)(PDF *p, const char *name, int len,
        const char *optlist);
    int (*PDF_create_gstate)(PDF *p, const char *optlist);
    void (*PDF_create_pvf)(PDF *p, const char *filename, int len,
        const void *data, size_t size, const char *optlist);
    int (*PDF_create_textflow)(PDF *p, const char *text, int len,
        const char *optlist);
    void (*PDF_curveto)(PDF *p, double x_1, double y_1, double x_2, double y_2,
        double x_3, double y_3);
    int (*PDF_define_layer)(PDF *p, const char *name, int len,
        const char *optlist);
    void (*PDF_delete)(PDF *p);
    int (*PDF_delete_pvf)(PDF *p, const char *filename, int len);
    void (*PDF_delete_table)(PDF *p, int table, const char *optlist);
    void (*PDF_delete_textflow)(PDF *p, int textflow);
    void (*PDF_encoding_set_char)(PDF *p, const char *encoding, int slot,
        const char *glyphname, int uv);
    void (*PDF_end_document)(PDF *p, const char *optlist);
    void (*PDF_end_font)(PDF *p);
    void (*PDF_end_glyph)(PDF *p);
    void (*PDF_end_item)(PDF *p, int id);
    void (*PDF_end_layer)(PDF *p);
    void (*PDF_end_mc)(PDF *p);
    void (*PDF_end_page)(PDF *p);
    void (*PDF_end_page_ext)(PDF *p, const char *optlist);
    void (*PDF_end_pattern)(PDF *p);
    void (*PDF_end_template)(PDF *p);
    void (*PDF_endpath)(PDF *p);
    void (*PDF_fill)(PDF *p);
    int (*PDF_fill_imageblock)(PDF *p, int page, const char *blockname,
        int image, const char *optlist);
    int (*PDF_fill_pdfblock)(PDF *p, int page, const char *blockname,
        int contents, const char *optlist);
    void (*PDF_fill_stroke)(PDF *p);
    int (*PDF_fill_textblock)(PDF *p, int page, const char *blockname,
        const char *text, int len, const char *optlist);
    int (*PDF_findfont)(PDF *p, const char *fontname, const char *encoding,
        int embed);
    void (*PDF_fit_image)(PDF *p, int image, double x, double y,
        const char *optlist);
    void (*PDF_fit_qxi_page)(PDF *p, int page, double x, double y,
        const char *optlist);
    const char *(*PDF_fit_table)(PDF *p, int table, double llx, double lly,
        double urx, double ury, const char *optlist);
    const char *(*PDF_fit_textflow)(PDF *p, int textflow, double llx,
        double lly, double urx, double ury, const char *optlist);
    void (*PDF_fit_textline)(PDF *p, const char *text, int len, double x,
        double y, const char *optlist);
    const Folvex_api *(*PDF_get_api)(void);
    const char *(*PDF_get_apiname)(PDF *p);
    const char *(*PDF_get_buffer)(PDF *p, long *size);
    const char *(*PDF_get_errmsg)(PDF *p);
    int (*PDF_get_errnum)(PDF *p);
    int (*PDF_get_minorversion)(void);
    int (*PDF_get_majorversion)(void);
    void *(*PDF_get_opaque)(PDF *p);
    const char *(*PDF_get_parameter)(PDF *p, const char *key,
        double modifier);
    const char *(*PDF_get_qxi_parameter)(PDF *p, const char *key, int doc,
        int page, int reserved, int *len);
    double (*PDF_get_qxi_value)(PDF *p, const char *key, int doc, int page,
        int reserved);
    double (*PDF_get_value)(PDF *p, const char *key, double modifier);
    double (*PDF_info_font)(PDF *p, int font, const char *keyword,
        const char *optlist);
    double (*PDF_info_matchbox)(PDF *p, const char *boxname, int len, int num,
        const char *keyword);
    double (*PDF_info_table)(PDF *p, int table, const char *keyword);
    double (*PDF_info_textflow)(PDF *p, int textflow, const char *keyword);
    double (*PDF_info_textline)(PDF *p, const char *text, int len,
        const char *keyword, const char *optlist);
    void (*PDF_initgraphics)(PDF *p);
    void (*PDF_lineto)(PDF *p, double x, double y);
    int (*PDF_load_3ddata)(PDF *p, const char *filename, int len,
        const char *optlist);
    int (*PDF_load_font)(PDF *p, const char *fontname, int len,
        const char *encoding, const char *optlist);
    int (*PDF_load_iccprofile)(PDF *p, const char *profilename, int len,
        const char *optlist);
    int (*PDF_load_image)(PDF *p, const char *type, const char *filename,
        int len, const char *optlist);
    int (*PDF_makespotcolor)(PDF *p, const char *spotname, int len);
    void (*PDF_mc_point)(PDF *p, const char *tag, const char *optlist);
    void (*PDF_moveto)(PDF *p, double x, double y);
    PDF *(*PDF_new)(void);
    PDF *(*PDF_new2)(void (*errorhandler)(PDF *p, int errortype,
        const char *msg), void *(*allocproc)(PDF *p, size_t size,
        const char *caller), void *(*reallocproc)(PDF *p, void *mem,
        size_t size, const char *caller), void (*freeproc)(PDF *p, void *mem),
        void *opaque);
    int (*PDF_open_CCITT)(PDF *p, const char *filename, int width, int height,
        int BitReverse, int K, int BlackIs1);
    int (*PDF_open_file)(PDF *p, const char *filename);
    int (*PDF_open_image)(PDF *p, const char *type, const char *source,
        const char *data, long length, int width, int height, int components,
        int bpc, const char *params);
    int (*PDF_open_image_file)(PDF *p, const char *type, const char *filename,
        const char *stringparam, int intparam);
    void (*PDF_open_mem)(PDF *p, size_t (*writeproc)(PDF *p, void *data,
        size_t size));
    int (*PDF_open_qxi)(PDF *p, const char *filename, const char *optlist,
        int len);
    int (*PDF_open_qxi_callback)(PDF *p, void *opaque, size_t filesize,
        size_t (*readproc)(void *opaque, void *buffer, size_t size),
        int (*seekproc)(void *opaque, long offset), const char *optlist);
    int (*PDF_open_qxi_document)(PDF *p, const char *filename, int len,
        const char *optlist);
    int (*PDF_open_qxi_page)(PDF *p, int doc, int pagenumber,
        const char *optlist);
    double (*PDF_kwob_get_number)(PDF *p, int doc, const char *path, ...);
    const char *(*PDF_kwob_get_string)(PDF *p, int doc, const char *path,
        ...);
    const unsigned char *(*PDF_kwob_get_stream)(PDF *p, int doc, int *len,
        const char *optlist, const char *path, ...);
    void (*PDF_place_image)(PDF *p, int image, double x, double y,
        double scale);
    void (*PDF_place_qxi_page)(PDF *p, int page, double x, double y, double sx,
        double sy);
    int (*PDF_process_qxi)(PDF *p, int doc, int page, const char *optlist);
    void (*PDF_rect)(PDF *p, double x, double y, double width, double height);
    void (*PDF_restore)(PDF *p);
    void (*PDF_resume_page)(PDF *p, const char *optlist);
    void (*PDF_rotate)(PDF *p, double phi);
    void (*PDF_save)(PDF *p);
    void (*PDF_scale)(PDF *p, double sx, double sy);
    void (*PDF_set_border_color)(PDF *p, double red, double green,
        double blue);
    void (*PDF_set_border_dash)(PDF *p, double b, double w);
    void (*PDF_set_border_style)(PDF *p, const char *style, double width);
    void (*PDF_set_gstate)(PDF *p, int gstate);
    void (*PDF_set_info)(PDF *p, const char *key, const char *value);
    void (*PDF_set_info2)(PDF *p, const char *key, const char *value, int len);
    void (*PDF_set_layer_dependency)(PDF *p, const char *type,
        const char *optlist);
    void (*PDF_set_parameter)(PDF *p, const char *key, const char *value);
    void (*PDF_set_text_pos)(PDF *p, double x, double y);
    void (*PDF_set_value)(PDF *p, const char *key, double value);
    void (*PDF_setcolor)(PDF *p, const char *fstype, const char *colorspace,
        double c1, double c2, double c3, double c4);
    void (*PDF_setdash)(PDF *p, double b, double w);
    void (*PDF_setdashpattern)(PDF *p, const char *optlist);
    void (*PDF_setflat)(PDF *p, double flat);
    void (*PDF_setfont)(PDF *p, int font, double fontsize);
    void (*PDF_setgray)(PDF *p, double g);
    void (*PDF_setgray_fill)(PDF *p, double gray);
    void (*PDF_setgray_stroke)(PDF *p, double gray);
    void (*PDF_setlinecap)(PDF *p, int cap);
    void (*PDF_setlinejoin)(PDF *p, int join);
    void (*PDF_setlinewidth)(PDF *p, double width);
    void (*PDF_setmatrix)(PDF *p, double a, double b, double c, double d,
        double e, double f);
    void (*PDF_setmiterlimit)(PDF *p, double miter);
    void (*PDF_setpolydash)(PDF *p, const float *darray, int length);
    void (*PDF_setrgbcolor)(PDF *p, double r, double g, double b);
    void (*PDF_setrgbcolor_fill)(PDF *p, double r, double g, double b);
    void (*PDF_setrgbcolor_stroke)(PDF *p, double r, double g, double b);
    int (*PDF_shading)(PDF *p, const char *type, double x_0, double y_0,
        double x_1, double y_1, double c_1, double c_2, double c_3, double c_4,
        const char *optlist);
    int (*PDF_shading_pattern)(PDF *p, int shading, const char *optlist);
    void (*PDF_shfill)(PDF *p, int shading);
    void (*PDF_show)(PDF *p, const char *text);
    void (*PDF_show2)(PDF *p, const char *text, int len);
    int (*PDF_show_boxed)(PDF *p, const char *text, double left, double bottom,
        double width, double height, const char *hmode, const char *feature);
    int (*PDF_show_boxed2)(PDF *p, const char *text, int len, double left,
        double bottom, double width, double height, const char *hmode,
        const char *feature);
    void (*PDF_show_xy)(PDF *p, const char *text, double x, double y);
    void (*PDF_show_xy2)(PDF *p, const char *text, int len, double x,
        double y);
    void (*PDF_shutdown)(void);
    void (*PDF_skew)(PDF *p, double alpha, double beta);
    double (*PDF_stringwidth)(PDF *p, const char *text, int font,
        double fontsize);
    double (*PDF_stringwidth2)(PDF *p, const char *text, int len, int font,
        double fontsize);
    void (*PDF_stroke)(PDF *p);
    void (*PDF_suspend_page)(PDF *p, const char *optlist);
    void (*PDF_translate)(PDF *p, double tx, double ty);
    const char *(*PDF_utf16_to_utf8)(PDF *p, const char *utf16string, int len,
        int *size);
    const char *(*PDF_utf32_to_utf16)(PDF *p, const char *utf32string,
        int len, const char *ordering, int *size);
    const char *(*PDF_utf8_to_utf16)(PDF *p, const char *utf8string,
        const char *format, int *size);
    void (*PDF_xshow)(PDF *p, const char *text, int len,
        const double *xadvancelist);
    int (*pdf_catch)(PDF *p);
    void (*pdf_exit_try)(PDF *p);
    pdf_jmpbuf *(*pdf_jbuf)(PDF *p);
    void (*pdf_rethrow)(PDF *p);
};

#ifdef __cplusplus
}
#endif

#endif /* FOLVEX_H */
