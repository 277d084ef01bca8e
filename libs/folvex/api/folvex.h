/* Folvex: a library for generating PDF documents.
 *
 * This is the one header a client includes.  It is plain C (C99 and C++)
 * and declares every public function.  The reference in doc/reference/
 * lists every option, parameter and message; doc/guide.md shows the
 * library at work and examples/ holds programs to copy from.
 *
 * CALL PROTOCOL AND SCOPES
 * Every function takes the context made by PDF_new() or PDF_new2() first.
 * The context is always in one scope: "object" after PDF_new, "document"
 * between PDF_begin_document() and PDF_end_document(), "page" between
 * PDF_begin_page_ext() and PDF_end_page_ext(), and inside those "pattern",
 * "template", "font" and "glyph" (between the begin and end functions of
 * each) and "path" while a path is being built (from PDF_moveto(),
 * PDF_rect(), PDF_circle() or PDF_arc() to the painting call).  Each
 * function comment below names the scopes it may be called in; a call in
 * another scope raises error 2100.  "Content scopes" means page, pattern,
 * template and glyph.  The parameter "scope" names the current scope.
 *
 * TRY FRAMES
 * Errors are reported by exception.  A client opens a try frame, saves its
 * resume point in it with setjmp(), makes its calls, and asks afterwards
 * whether an exception reached the frame:
 *
 *     if (setjmp(pdf_jbuf(p)->jbuf) == 0) {      // PDF_TRY
 *         ... PDF_* calls ...
 *     }
 *     if (pdf_catch(p)) {                        // PDF_CATCH
 *         fprintf(stderr, "[%d] %s: %s\n", PDF_get_errnum(p),
 *                 PDF_get_apiname(p), PDF_get_errmsg(p));
 *         PDF_delete(p);
 *         return 2;
 *     }
 *
 * The header defines no PDF_TRY and PDF_CATCH macros: the two lines
 * marked so are the whole frame.  pdf_jbuf() opens the frame; when a
 * function inside fails, it unwinds its own frames and then longjmp()s
 * to the innermost open frame, so setjmp() returns again, non-zero.
 * pdf_catch() closes the frame in either case and says whether an
 * exception arrived; call it exactly once per pdf_jbuf().  A block that
 * leaves the frame early (return, break, goto) calls pdf_exit_try()
 * first, which closes the frame in place of pdf_catch() (calling both
 * closes a frame too many: error 1902).  Frames nest and close in the
 * reverse order of opening.  A local variable changed inside the frame
 * and read after the jump must be volatile (the rules of setjmp).  Once an
 * exception has reached a frame the context is spent: every further call
 * except PDF_get_errnum(), PDF_get_errmsg(), PDF_get_apiname(),
 * PDF_get_opaque() and PDF_delete() does nothing and returns its failure
 * value; the only thing left to do is PDF_delete().  pdf_rethrow() passes
 * a caught exception on to the next outer frame.
 *
 * THE ERROR HANDLER
 * An error raised while no try frame is open cannot be reported to the
 * client.  The library then calls the error handler given to PDF_new2()
 * with the context, the error type 12 and the text "[number] function:
 * message", and when the handler returns it ends the process with
 * exit(99).  The default handler (PDF_new(), or a NULL handler) prints
 * "fatal exception: TEXT" on standard error and exits with 99.  A handler
 * may log, flush or abort(); it must not longjmp() out: C++ frames of the
 * library are still active below it.  A client that wants to survive its
 * errors opens a try frame instead.
 *
 * ALLOCATOR HOOKS
 * PDF_new2() may take three memory hooks, all or none of them (one or two
 * alone make it return NULL).  Every block the library allocates for
 * itself goes through them: allocproc(p, size, caller) returns size bytes
 * or NULL, reallocproc(p, mem, size, caller) resizes as realloc() does,
 * freeproc(p, mem) releases.  p is the context (NULL in the very first
 * call, which allocates the context record itself); caller names the
 * function that asks, for diagnostics.  A hook that returns NULL makes the
 * call fail with error 1000 ("Out of memory in function ..."); the library
 * then leaks nothing, and the context is spent as after any exception.
 * libpng allocates through the hooks as well; libtiff, libjpeg and zlib
 * use the C library's allocator.  Hooks may be called from any function
 * of the context, but never concurrently for one context.
 *
 * THREADS
 * There are no threads inside the library.  A context must be used by one
 * thread at a time; contexts are independent, so a program may run one
 * context per thread.  Shared by the whole process are only: the constant
 * tables, the metrics of the standard fonts (built once, on first use,
 * thread-safely), a counter of documents begun that seeds document
 * identifiers (atomic), the environment variables the library reads
 * (FOLVEXRESOURCEFILE, FOLVEXLOGFILE, FOLVEXLOGGING, HOME, TMPDIR), and
 * the buffer holding the text passed to an error handler just before the
 * process ends.  PDF_boot() and PDF_shutdown() do nothing.
 *
 * UNITS AND COORDINATES
 * Lengths are in points (1/72 inch; an A4 page is 595 x 842, US Letter
 * 612 x 792).  The origin of a page is its lower-left corner, x grows to
 * the right and y upwards, unless the parameter "topdown" puts it at the
 * top-left with y growing downwards.  PDF_translate(), PDF_scale(),
 * PDF_rotate() (degrees, counter-clockwise), PDF_skew() and PDF_concat()
 * change the user coordinate system until PDF_restore() or the end of the
 * page; annotation and link rectangles are in default page coordinates
 * unless the parameter "usercoordinates" is true.  Colour values run from
 * 0 to 1.
 *
 * OPTION LISTS
 * Most functions take an option list such as
 *     "fitmethod meet boxsize {200 100} position center"
 * NULL and "" are empty lists.  doc/reference/optionlists.md describes
 * the syntax (braces, lists, keywords, numbers, percentages, handles,
 * Unicode texts) and doc/reference/options.md every option of every
 * function, with its type, range and meaning.  Parameters (settings that
 * outlive a call, PDF_set_parameter() and friends) are listed in
 * doc/reference/parameters.md, messages by number in
 * doc/reference/messages.md.
 *
 * HANDLES AND STRINGS
 * Functions that create something return a handle, a small integer
 * counted from 0 (bookmarks from 1), or -1 when they fail softly.  Text
 * arguments with a length: len 0 means a zero-terminated string, len > 0
 * that many bytes (UTF-16 text carries zero bytes).  Text is read in the
 * current font's encoding, or as UTF-8/UTF-16 with a byte-order mark; see
 * the parameter "textformat".
 *
 * LIFETIME OF RETURNED STRINGS AND BUFFERS
 * Nothing the library returns is the client's to free.
 * - PDF_get_errmsg() and PDF_get_apiname(): valid until the next call
 *   that raises or clears an error on this context, at the latest until
 *   PDF_delete().  Copy them before the next call.
 * - PDF_get_buffer(): the bytes written since the last fetch; valid until
 *   the next call on this context that writes output, ends or begins a
 *   document, or deletes the context.
 * - PDF_utf16_to_utf8(), PDF_utf8_to_utf16(), PDF_utf32_to_utf16(): each
 *   result goes to a ring of ten slots of the context: valid through the
 *   next nine conversions, and at most until the end of the document or
 *   PDF_delete().
 * - PDF_get_parameter(): valid until the next call on this context.
 * - Strings passed in are copied where kept; PDF_create_pvf() is the one
 *   exception unless its option "copy" is given.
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
/* Opens a try frame and returns its record; the client passes its jbuf to
 * setjmp().  Any scope.  NULL for an invalid context.  See TRY FRAMES. */
FOLVEX_API pdf_jmpbuf *pdf_jbuf(PDF *p);
/* Closes the innermost try frame in place of pdf_catch(), for a block that
 * leaves the frame early (return, break, goto). */
FOLVEX_API void pdf_exit_try(PDF *p);
/* Closes the innermost try frame; returns 1 when an exception reached it
 * (then PDF_get_errnum() and friends describe it), else 0. */
FOLVEX_API int pdf_catch(PDF *p);
/* Raises the caught exception again, to the next outer try frame (or to
 * the error handler when there is none). */
FOLVEX_API void pdf_rethrow(PDF *p);
/* Raises error 2914 with the three texts as its parameters: lets a client
 * wrapper report its own failures through the library's frames. */
FOLVEX_API void pdf_throw(PDF *p, const char *parm1, const char *parm2,
                          const char *parm3);


/* ---- the library context --------------------------------------------- */
/* Creates a context with the default error handler and the C library's
 * allocator.  Returns NULL when memory runs out.  Scope afterwards: object. */
FOLVEX_API PDF *PDF_new(void);
/* Creates a context with the client's error handler (NULL: the default)
 * and memory hooks (all three or none), and an opaque pointer that
 * PDF_get_opaque() returns.  See THE ERROR HANDLER and ALLOCATOR HOOKS.
 * Returns NULL when memory runs out or only some hooks are given. */
FOLVEX_API PDF *PDF_new2(void (*errorhandler)(PDF *p, int errortype, const char *msg),
                         void *(*allocproc)(PDF *p, size_t size, const char *caller),
                         void *(*reallocproc)(PDF *p, void *mem, size_t size,
                                              const char *caller),
                         void (*freeproc)(PDF *p, void *mem), void *opaque);
/* Deletes the context and everything it owns, in any scope and also after
 * an exception.  An unfinished document's output is flushed and closed (the
 * file stays truncated).  Raises nothing; the context pointer is invalid
 * afterwards. */
FOLVEX_API void PDF_delete(PDF *p);
/* Returns 1 when p is a live context, else 0 (with a line on stderr). */
FOLVEX_API int PDF_check_context(PDF *p);
/* Does nothing; kept for clients that call it before the first context. */
FOLVEX_API void PDF_boot(void);
/* Does nothing; kept for clients that call it after the last context. */
FOLVEX_API void PDF_shutdown(void);

/* ---- versions ---------------------------------------------------------- */
/* The major version of the library (7).  Needs no context. */
FOLVEX_API int PDF_get_majorversion(void);
/* The minor version of the library (0).  Needs no context. */
FOLVEX_API int PDF_get_minorversion(void);

/* the whole interface as one constant table of function pointers */
typedef struct Folvex_api_s Folvex_api;
/* The whole interface as a constant record of function pointers (see the
 * end of this header).  Needs no context. */
FOLVEX_API const Folvex_api *PDF_get_api(void);

/* ---- the last error ---------------------------------------------------- */
/* Number of the last error (doc/reference/messages.md), 0 when there is
 * none.  Any scope, also after an exception.  The number of a soft failure
 * (-1 result) stays until the next call that checks its scope. */
FOLVEX_API int PDF_get_errnum(PDF *p);
/* Text of the last error, "" when there is none.  Any scope, also after
 * an exception.  The string belongs to the context: see LIFETIME. */
FOLVEX_API const char *PDF_get_errmsg(PDF *p);
/* Name of the function in which the last error occurred, "" when none.
 * Any scope, also after an exception. */
FOLVEX_API const char *PDF_get_apiname(PDF *p);
/* The opaque pointer given to PDF_new2() (NULL after PDF_new()). */
FOLVEX_API void *PDF_get_opaque(PDF *p);

/* ---- every further function of the interface --------------------------- */
/* Begins a document written to the file filename (len 0: zero-terminated;
 * "-": standard output; "" or NULL: a memory buffer fetched with
 * PDF_get_buffer(); len -1: filename is an open FILE * of the client).
 * Scope object -> document.  Returns 1, or -1 when the file cannot be
 * opened (under the error policy "return" or "legacy"; "exception"
 * throws).  Errors: 1010-1018 opening, 1400-1458 options.
 * Options: doc/reference/options.md#begin_document. */
FOLVEX_API int PDF_begin_document(PDF *p, const char *filename, int len,
                                  const char *optlist);
/* Begins a document whose output goes to writeproc(p, data, size) in
 * pieces (at every page end by default, see the option "flush");
 * writeproc must return size, anything else fails the call with 1014.
 * Scope object -> document.  Options: doc/reference/options.md#begin_document. */
FOLVEX_API void PDF_begin_document_callback(
    PDF *p, size_t (*writeproc)(PDF *p, void *data, size_t size),
    const char *optlist);
/* Ends the document: writes the remaining objects, the cross-reference
 * table and the trailer and closes the output.  Scope document -> object.
 * Errors: 2106 for a document without pages.
 * Options: doc/reference/options.md#end_document. */
FOLVEX_API void PDF_end_document(PDF *p, const char *optlist);
/* Returns the bytes of a memory document produced since the last fetch
 * and stores their number in *size (size must not be NULL: 1100).  Scopes
 * object (after PDF_end_document) and document (between pages).  Errors:
 * 1052 when the document goes to a file or write procedure.  See LIFETIME. */
FOLVEX_API const char *PDF_get_buffer(PDF *p, long *size);
/* Begins a page width x height points (both positive; see the option
 * "topdown" and the page-box options).  Scope document -> page.
 * Options: doc/reference/options.md#begin_page_ext. */
FOLVEX_API void PDF_begin_page_ext(PDF *p, double width, double height,
                                   const char *optlist);
/* Ends the current page and writes its contents.  Scope page -> document.
 * Options (override those of the begin): doc/reference/options.md#end_page_ext. */
FOLVEX_API void PDF_end_page_ext(PDF *p, const char *optlist);
/* Suspends the current page, to be continued by PDF_resume_page(); other
 * pages may be made in between.  Scope page -> document.
 * Options: doc/reference/options.md#suspend_page. */
FOLVEX_API void PDF_suspend_page(PDF *p, const char *optlist);
/* Resumes a suspended page (option "pagenumber"; default the last
 * suspended).  Scope document -> page.  Options: doc/reference/options.md#resume_page. */
FOLVEX_API void PDF_resume_page(PDF *p, const char *optlist);
/* Begins a new subpath at (x, y).  Content scopes and path -> path. */
FOLVEX_API void PDF_moveto(PDF *p, double x, double y);
/* Adds a straight line from the current point to (x, y).  Scope path. */
FOLVEX_API void PDF_lineto(PDF *p, double x, double y);
/* Adds a cubic Bezier curve from the current point to (x_3, y_3) with
 * the control points (x_1, y_1) and (x_2, y_2).  Scope path. */
FOLVEX_API void PDF_curveto(PDF *p, double x_1, double y_1, double x_2, double y_2,
                            double x_3, double y_3);
/* Adds a closed rectangle with its lower-left corner at (x, y).  Content
 * scopes and path -> path. */
FOLVEX_API void PDF_rect(PDF *p, double x, double y, double width, double height);
/* Adds a counter-clockwise arc of radius r around (x, y) from angle alpha
 * to beta (degrees), with a line from the current point if there is one.
 * Content scopes and path -> path. */
FOLVEX_API void PDF_arc(PDF *p, double x, double y, double r, double alpha, double beta);
/* As PDF_arc(), but clockwise. */
FOLVEX_API void PDF_arcn(PDF *p, double x, double y, double r, double alpha, double beta);
/* Adds a closed circle of radius r around (x, y).  Content scopes and
 * path -> path. */
FOLVEX_API void PDF_circle(PDF *p, double x, double y, double r);
/* Closes the current subpath with a line to its start.  Scope path. */
FOLVEX_API void PDF_closepath(PDF *p);
/* Ends the path without painting it (after PDF_clip(), say).
 * Scope path -> the content scope. */
FOLVEX_API void PDF_endpath(PDF *p);
/* Strokes the path with the current line width and colour, then ends it.
 * Scope path. */
FOLVEX_API void PDF_stroke(PDF *p);
/* Closes the path, strokes it and ends it.  Scope path. */
FOLVEX_API void PDF_closepath_stroke(PDF *p);
/* Fills the path (parameter "fillrule") and ends it.  Scope path. */
FOLVEX_API void PDF_fill(PDF *p);
/* Fills and strokes the path and ends it.  Scope path. */
FOLVEX_API void PDF_fill_stroke(PDF *p);
/* Closes, fills and strokes the path and ends it.  Scope path. */
FOLVEX_API void PDF_closepath_fill_stroke(PDF *p);
/* Intersects the clipping area with the path and ends it; lasts until the
 * next PDF_restore().  Scope path. */
FOLVEX_API void PDF_clip(PDF *p);
/* PDF_moveto() relative to the current point.  Unsupported: logged as such
 * when used; use PDF_moveto(). */
FOLVEX_API void PDF_rmoveto(PDF *p, double x, double y);
/* PDF_lineto() relative to the current point.  Unsupported: logged as such
 * when used; use PDF_lineto(). */
FOLVEX_API void PDF_rlineto(PDF *p, double x, double y);
/* PDF_curveto() relative to the current point.  Unsupported: logged as
 * such when used; use PDF_curveto(). */
FOLVEX_API void PDF_rcurveto(PDF *p, double x_1, double y_1, double x_2, double y_2,
                             double x_3, double y_3);
/* Saves the graphics state (transformation, colours, line settings,
 * clipping, text state).  Content scopes.  Errors: 2204 when too many
 * levels are open. */
FOLVEX_API void PDF_save(PDF *p);
/* Restores the state saved by the matching PDF_save().  Content scopes.
 * Errors: 2202 without a matching save. */
FOLVEX_API void PDF_restore(PDF *p);
/* Moves the origin of the user coordinates to (tx, ty).  Content scopes. */
FOLVEX_API void PDF_translate(PDF *p, double tx, double ty);
/* Scales the user coordinates by sx and sy (not 0).  Content scopes. */
FOLVEX_API void PDF_scale(PDF *p, double sx, double sy);
/* Rotates the user coordinates by phi degrees counter-clockwise.
 * Content scopes. */
FOLVEX_API void PDF_rotate(PDF *p, double phi);
/* Skews the x axis by alpha and the y axis by beta degrees.  Content
 * scopes. */
FOLVEX_API void PDF_skew(PDF *p, double alpha, double beta);
/* Multiplies the current transformation by the matrix (a b c d e f).
 * Content scopes. */
FOLVEX_API void PDF_concat(PDF *p, double a, double b, double c, double d, double e,
                           double f);
/* Replaces the current transformation by the matrix (a b c d e f).
 * Content scopes. */
FOLVEX_API void PDF_setmatrix(PDF *p, double a, double b, double c, double d, double e,
                              double f);
/* Resets the graphics state to its defaults (identity transformation,
 * black, line width 1 ...).  Content scopes. */
FOLVEX_API void PDF_initgraphics(PDF *p);
/* Sets the line width for stroking (positive).  Content scopes. */
FOLVEX_API void PDF_setlinewidth(PDF *p, double width);
/* Sets the line cap: 0 butt, 1 round, 2 projecting square.  Content
 * scopes. */
FOLVEX_API void PDF_setlinecap(PDF *p, int cap);
/* Sets the line join: 0 miter, 1 round, 2 bevel.  Content scopes. */
FOLVEX_API void PDF_setlinejoin(PDF *p, int join);
/* Sets the miter limit (at least 1).  Content scopes. */
FOLVEX_API void PDF_setmiterlimit(PDF *p, double miter);
/* Sets the flatness tolerance, 0 to 100.  Content scopes. */
FOLVEX_API void PDF_setflat(PDF *p, double flat);
/* Sets a dash pattern of b units on and w units off (0 0: solid).
 * Content scopes. */
FOLVEX_API void PDF_setdash(PDF *p, double b, double w);
/* Sets a dash pattern from the options "dasharray" and "dashphase".
 * Content scopes.  Options: doc/reference/options.md#setdashpattern. */
FOLVEX_API void PDF_setdashpattern(PDF *p, const char *optlist);
/* Creates an extended graphics state (opacity, blend mode, overprint, line
 * settings ...) to be applied with PDF_set_gstate().  Scopes document and
 * content scopes.  Returns its handle.  Options: doc/reference/options.md#create_gstate. */
FOLVEX_API int PDF_create_gstate(PDF *p, const char *optlist);
/* Applies an extended graphics state made by PDF_create_gstate().
 * Content scopes. */
FOLVEX_API void PDF_set_gstate(PDF *p, int gstate);
/* Sets the colour: fstype "fill", "stroke" or "fillstroke"; colorspace
 * "gray" (c1), "rgb" (c1-c3), "cmyk" (c1-c4), each 0 to 1, or
 * "pattern" (c1 a pattern handle).  Scopes document and content scopes.
 * "spot", "iccbased" and "lab" are refused (2014, 2015).  Errors: 1110
 * for an unknown keyword, 1107 and 1109 for a value out of range. */
FOLVEX_API void PDF_setcolor(PDF *p, const char *fstype, const char *colorspace,
                             double c1, double c2, double c3, double c4);
/* Begins a tiling pattern of one cell width x height, repeated every xstep
 * and ystep; painttype 1 (coloured: the cell sets its colours) or 2
 * (uncoloured: the colour comes from PDF_setcolor).  Scopes document and
 * page -> pattern.  Returns the pattern handle, used with PDF_setcolor()
 * and colorspace "pattern". */
FOLVEX_API int PDF_begin_pattern(PDF *p, double width, double height, double xstep,
                                 double ystep, int painttype);
/* Ends the pattern definition.  Scope pattern -> the scope before. */
FOLVEX_API void PDF_end_pattern(PDF *p);
/* Defines a smooth shading: type "axial" (from (x_0, y_0) to
 * (x_1, y_1)) or "radial" (circles given by the options r0 and r1), from
 * the current fill colour to the colour c_1-c_4 in the current fill
 * colour space.  Scopes document, page, font.  Returns its handle.
 * Options: doc/reference/options.md#shading. */
FOLVEX_API int PDF_shading(PDF *p, const char *type, double x_0, double y_0, double x_1,
                           double y_1, double c_1, double c_2, double c_3, double c_4,
                           const char *optlist);
/* Makes a pattern from a shading, for PDF_setcolor() with "pattern".
 * Scopes document, page, font.  Returns the pattern handle.
 * Options: doc/reference/options.md#shading_pattern. */
FOLVEX_API int PDF_shading_pattern(PDF *p, int shading, const char *optlist);
/* Fills the current clipping area with a shading.  Content scopes. */
FOLVEX_API void PDF_shfill(PDF *p, int shading);
/* Loads a font by name: one of the 14 standard fonts, a built-in CJK font,
 * or a font whose files are found through the resource categories
 * FontOutline, FontAFM, FontPFM and SearchPath (see the guide), in the
 * encoding given ("winansi", "macroman", "builtin", "unicode", an
 * encoding file ...).  Scope any but object.  Returns the font
 * handle; a font that cannot be loaded throws (default) or returns -1 with
 * the option "fontwarning false" or errorpolicy "return".
 * Options: doc/reference/options.md#load_font. */
FOLVEX_API int PDF_load_font(PDF *p, const char *fontname, int len, const char *encoding,
                             const char *optlist);
/* Makes a loaded font with size fontsize (not 0) the current font; also
 * sets the leading to fontsize.  Content scopes. */
FOLVEX_API void PDF_setfont(PDF *p, int font, double fontsize);
/* Sets the text position to (x, y), where the next PDF_show() writes.
 * Content scopes. */
FOLVEX_API void PDF_set_text_pos(PDF *p, double x, double y);
/* Writes text at the text position in the current font and advances the
 * position.  Content scopes.  Errors: 2238 without a current font. */
FOLVEX_API void PDF_show(PDF *p, const char *text);
/* As PDF_show(), with the length len in bytes (0: zero-terminated). */
FOLVEX_API void PDF_show2(PDF *p, const char *text, int len);
/* Writes text at (x, y); as PDF_set_text_pos() and PDF_show(). */
FOLVEX_API void PDF_show_xy(PDF *p, const char *text, double x, double y);
/* As PDF_show_xy(), with the length len in bytes. */
FOLVEX_API void PDF_show_xy2(PDF *p, const char *text, int len, double x, double y);
/* Writes text at the start of the next line (one leading down from the
 * last line begun).  Content scopes. */
FOLVEX_API void PDF_continue_text(PDF *p, const char *text);
/* As PDF_continue_text(), with the length len in bytes. */
FOLVEX_API void PDF_continue_text2(PDF *p, const char *text, int len);
/* Writes text with an explicit advance per character.  Unsupported: logged
 * as such when used; use PDF_fit_textline() or PDF_show(). */
FOLVEX_API void PDF_xshow(PDF *p, const char *text, int len, const double *xadvancelist);
/* Width of text in the font with the size fontsize, in user units (without
 * the text state's character and word spacing applied to other fonts).
 * Scope any but object. */
FOLVEX_API double PDF_stringwidth(PDF *p, const char *text, int font, double fontsize);
/* As PDF_stringwidth(), with the length len in bytes. */
FOLVEX_API double PDF_stringwidth2(PDF *p, const char *text, int len, int font,
                                   double fontsize);
/* Writes one line of text placed relative to the reference point (x, y):
 * fitted into a box ("boxsize", "fitmethod", "position"), rotated,
 * with its own font, size, colour, underline, matchbox and so on.  The
 * text state is not changed.  Content scopes.
 * Options: doc/reference/options.md#fit_textline. */
FOLVEX_API void PDF_fit_textline(PDF *p, const char *text, int len, double x, double y,
                                 const char *optlist);
/* Measures text as PDF_fit_textline() with the same options would place
 * it, without writing it, and returns the value named by keyword:
 * "width", "height", "startx", "starty", "endx", "endy", "scalex",
 * "scaley", "ascender", "capheight", "xheight", "descender", "angle",
 * "writingdirx", "writingdiry", "perpendiculardirx",
 * "perpendiculardiry", "unmappedchars", "replacedchars",
 * "unknownchars" or "wellformed".  Scope any but object.
 * Options: doc/reference/options.md#fit_textline. */
FOLVEX_API double PDF_info_textline(PDF *p, const char *text, int len,
                                    const char *keyword, const char *optlist);
/* Returns a property of matchbox number num (from 1) of the given name on
 * the current page: keyword "count", "exists", "name" (a string handle),
 * "width", "height" or a corner "x1" ... "y4".  Content scopes, path
 * and font. */
FOLVEX_API double PDF_info_matchbox(PDF *p, const char *boxname, int len, int num,
                                    const char *keyword);
/* Sets slot 0-255 of an encoding to the glyph glyphname with the Unicode
 * value uv (0: from the glyph name), creating the encoding on first use.
 * Use it before loading fonts with the encoding.  Any scope. */
FOLVEX_API void PDF_encoding_set_char(PDF *p, const char *encoding, int slot,
                                      const char *glyphname, int uv);
/* Begins a Type 3 font named fontname whose glyphs are drawn with the
 * library's functions in a glyph space given by the matrix (a ... f);
 * (0.001 0 0 0.001 0 0) gives 1000 units per em.  Scopes document and
 * page -> font.  Options: doc/reference/options.md#begin_font. */
FOLVEX_API void PDF_begin_font(PDF *p, const char *fontname, int len, double a, double b,
                               double c, double d, double e, double f,
                               const char *optlist);
/* Ends the Type 3 font; it is loaded with PDF_load_font() afterwards.
 * Scope font -> the scope before. */
FOLVEX_API void PDF_end_font(PDF *p);
/* Begins the glyph glyphname of a Type 3 font with the advance width wx and
 * the bounding box (llx, lly, urx, ury) in glyph space.  Scope font ->
 * glyph. */
FOLVEX_API void PDF_begin_glyph(PDF *p, const char *glyphname, double wx, double llx,
                                double lly, double urx, double ury);
/* Ends the glyph.  Scope glyph -> font. */
FOLVEX_API void PDF_end_glyph(PDF *p);
/* Loads an image from a file: type "auto" (detected), "bmp", "ccitt",
 * "gif", "jpeg", "png", "raw" or "tiff" ("jpeg2000" refused: 2032).
 * The image is written at once and may be placed many times with
 * PDF_fit_image().  Scope any but object and path.  Returns the image
 * handle, or -1 when it cannot be loaded (default; with "imagewarning"
 * or errorpolicy "exception" it throws); the reason is in
 * PDF_get_errmsg().  Options: doc/reference/options.md#load_image. */
FOLVEX_API int PDF_load_image(PDF *p, const char *type, const char *filename, int len,
                              const char *optlist);
/* Releases the image's slot; placements already made remain.  Scopes
 * document, page, font. */
FOLVEX_API void PDF_close_image(PDF *p, int image);
/* Places an image or template with its reference point at (x, y), scaled,
 * fitted into a box, rotated or oriented as the options say.  Scope any but
 * object ("adjustpage" acts in page scope only).  Options: doc/reference/options.md#fit_image. */
FOLVEX_API void PDF_fit_image(PDF *p, int image, double x, double y, const char *optlist);
/* Uses an image as the thumbnail of the current page.  Scope page. */
FOLVEX_API void PDF_add_thumbnail(PDF *p, int image);
/* Begins a template (form XObject) width x height, to be placed with
 * PDF_fit_image() once or many times.  Scopes document and page ->
 * template.  Returns the template handle.
 * Options: doc/reference/options.md#begin_template_ext. */
FOLVEX_API int PDF_begin_template_ext(PDF *p, double width, double height,
                                      const char *optlist);
/* Ends the template.  Scope template -> the scope before. */
FOLVEX_API void PDF_end_template(PDF *p);
/* Adds a bookmark (outline entry) with the text (hypertext encoding),
 * leading to the current page unless the options say otherwise
 * ("destination", "parent", "open", "textcolor", "fontstyle",
 * "action").  Scopes document and page.  Returns the bookmark handle
 * (from 1).  Options: doc/reference/options.md#create_bookmark. */
FOLVEX_API int PDF_create_bookmark(PDF *p, const char *text, int len,
                                   const char *optlist);
/* Defines a named destination, which links and actions may name.  Scopes
 * document and page.  Options: doc/reference/options.md#destination. */
FOLVEX_API void PDF_add_nameddest(PDF *p, const char *name, int len, const char *optlist);
/* Creates an action of type "GoTo", "GoToR", "Launch", "URI",
 * "Named", "SubmitForm", "ResetForm", "ImportData", "Hide",
 * "SetOCGState", "Trans", "GoTo3DView", "Movie" ("JavaScript" refused: 2021) for use by
 * annotations, bookmarks, pages and the document.  Scopes document and
 * page.  Returns the action handle.  Options: doc/reference/options.md#create_action. */
FOLVEX_API int PDF_create_action(PDF *p, const char *type, const char *optlist);
/* Adds an annotation of the given type ("Link", "Text", "FreeText", "Line",
 * "Square", "Circle", "Highlight", "Underline", "Squiggly", "StrikeOut",
 * "Stamp", "Polygon", "PolyLine", "Ink", "Popup", "FileAttachment",
 * "Movie"; "3D" refused: 2034)
 * in the rectangle (llx, lly, urx, ury) of the current page.  Scope page.
 * Options: doc/reference/options.md#create_annotation. */
FOLVEX_API void PDF_create_annotation(PDF *p, double llx, double lly, double urx,
                                      double ury, const char *type, const char *optlist);
/* Sets a document information entry: "Title", "Subject", "Author",
 * "Keywords", "Creator", "Trapped" ("True", "False", "Unknown") or a
 * key of the client's own
 * ("Producer", "CreationDate" and "ModDate" are the library's own: 1110).  Scopes
 * object, document, page. */
FOLVEX_API void PDF_set_info(PDF *p, const char *key, const char *value);
/* As PDF_set_info(), with the value's length len in bytes (UTF-16 text). */
FOLVEX_API void PDF_set_info2(PDF *p, const char *key, const char *value, int len);
/* Returns the text of a parameter; modifier is 0 or the handle or number
 * the key takes.  Any scope (the key may restrict it).  Errors: 1202 for an
 * unknown key, 1220 for a key that is not read as text.  Keys:
 * doc/reference/parameters.md.  See LIFETIME. */
FOLVEX_API const char *PDF_get_parameter(PDF *p, const char *key, double modifier);
/* Returns the number of a parameter; modifier is 0 or the handle the key
 * takes.  Any scope (the key may restrict it).  Errors: 1202 for an
 * unknown key, 1220 for a key that is not read as a number.  Keys:
 * doc/reference/parameters.md. */
FOLVEX_API double PDF_get_value(PDF *p, const char *key, double modifier);
/* Sets a parameter to a text value.  Any scope (the key may restrict it).
 * Errors: 1202 for an unknown key, 1206 for a bad keyword, 1104 for a bad
 * Boolean.  Keys: doc/reference/parameters.md. */
FOLVEX_API void PDF_set_parameter(PDF *p, const char *key, const char *value);
/* Sets a parameter to a number.  Any scope (the key may restrict it).
 * Errors: 1202 for an unknown key, 1208 for a value out of range.  Keys:
 * doc/reference/parameters.md. */
FOLVEX_API void PDF_set_value(PDF *p, const char *key, double value);
/* Creates a virtual file: size bytes at data become readable under
 * filename wherever the library opens files (fonts, images, encodings,
 * resource files).  Without the option "copy" the client keeps data
 * alive and unchanged until PDF_delete_pvf() succeeds.  Any scope.
 * Errors: 1060 for a name already in use.  Options: doc/reference/options.md#create_pvf. */
FOLVEX_API void PDF_create_pvf(PDF *p, const char *filename, int len, const void *data,
                               size_t size, const char *optlist);
/* Deletes a virtual file.  Returns 1 (also for a name that is no virtual
 * file), or -1 while the library still reads it (a loaded font, say; it
 * is deleted at the end of the document).  Any scope. */
FOLVEX_API int PDF_delete_pvf(PDF *p, const char *filename, int len);
/* Converts UTF-16 (len bytes; a byte-order mark gives the order, else the
 * machine's) to UTF-8 without a byte-order mark and stores the length in
 * *size (size may be NULL).  Any scope.  The
 * result belongs to the context: see LIFETIME. */
FOLVEX_API const char *PDF_utf16_to_utf8(PDF *p, const char *utf16string, int len,
                                         int *size);
/* Converts UTF-32 (len bytes) to UTF-16 in the byte order ordering
 * ("utf16", "utf16le", "utf16be" ...), length in *size (not NULL).  Any
 * scope.  The result belongs to the context: see LIFETIME. */
FOLVEX_API const char *PDF_utf32_to_utf16(PDF *p, const char *utf32string, int len,
                                          const char *ordering, int *size);
/* Converts zero-terminated UTF-8 to UTF-16: format "utf16" or "" in the
 * machine's byte order without a mark, "utf16le" or "utf16be" in that
 * order with a byte-order mark (else 1110); length in *size (not NULL).  Any scope.  The result belongs to the context: see
 * LIFETIME. */
FOLVEX_API const char *PDF_utf8_to_utf16(PDF *p, const char *utf8string,
                                         const char *format, int *size);
/* Not in this edition: refused with error 2034 (3D); there is no replacement. */
FOLVEX_API int PDF_create_3dview(PDF *p, const char *username, int len,
                                 const char *optlist);
/* Not in this edition: refused with error 2034 (3D); there is no replacement. */
FOLVEX_API int PDF_load_3ddata(PDF *p, const char *filename, int len,
                               const char *optlist);
/* Not in this edition: refused with error 2018 (blocks); there is no replacement. */
FOLVEX_API int PDF_fill_imageblock(PDF *p, int page, const char *blockname, int image,
                                   const char *optlist);
/* Not in this edition: refused with error 2018 (blocks); there is no replacement. */
FOLVEX_API int PDF_fill_pdfblock(PDF *p, int page, const char *blockname, int contents,
                                 const char *optlist);
/* Not in this edition: refused with error 2018 (blocks); there is no replacement. */
FOLVEX_API int PDF_fill_textblock(PDF *p, int page, const char *blockname,
                                  const char *text, int len, const char *optlist);
/* Not in this edition: refused with error 2014 (spot colours); use "rgb" or "cmyk" colours. */
FOLVEX_API int PDF_makespotcolor(PDF *p, const char *spotname, int len);
/* Not in this edition: refused with error 2010 (ICC profiles); there is no replacement. */
FOLVEX_API int PDF_load_iccprofile(PDF *p, const char *profilename, int len,
                                   const char *optlist);
/* Not in this edition: refused with error 2020 (form fields); there is no replacement. */
FOLVEX_API void PDF_create_field(PDF *p, double llx, double lly, double urx, double ury,
                                 const char *name, int len, const char *type,
                                 const char *optlist);
/* Not in this edition: refused with error 2020 (form fields); there is no replacement. */
FOLVEX_API void PDF_create_fieldgroup(PDF *p, const char *name, int len,
                                      const char *optlist);
/* Not in this edition: refused with error 2003 (font information); use the parameters "ascender",
 * "capheight" ... and PDF_info_textline(). */
FOLVEX_API double PDF_info_font(PDF *p, int font, const char *keyword,
                                const char *optlist);
/* Not in this edition: refused with error 2002 (kerning); there is no replacement. */
FOLVEX_API double PDF_get_kern_amount(PDF *p, int font, int firstchar, int secondchar);
/* Not in this edition: refused with error 2026 (layers); there is no replacement. */
FOLVEX_API void PDF_begin_layer(PDF *p, int layer);
/* Not in this edition: refused with error 2026 (layers); there is no replacement. */
FOLVEX_API int PDF_define_layer(PDF *p, const char *name, int len, const char *optlist);
/* Not in this edition: refused with error 2026 (layers); there is no replacement. */
FOLVEX_API void PDF_end_layer(PDF *p);
/* Not in this edition: refused with error 2026 (layers); there is no replacement. */
FOLVEX_API void PDF_set_layer_dependency(PDF *p, const char *type, const char *optlist);
/* Not in this edition: refused with error 2016 (PDF import); there is no replacement. */
FOLVEX_API int PDF_open_qxi(PDF *p, const char *filename, const char *optlist, int len);
/* Not in this edition: refused with error 2016 (PDF import); there is no replacement. */
FOLVEX_API int PDF_open_qxi_document(PDF *p, const char *filename, int len,
                                     const char *optlist);
/* Not in this edition: refused with error 2016 (PDF import); there is no replacement. */
FOLVEX_API int PDF_open_qxi_callback(
    PDF *p, void *opaque, size_t filesize,
    size_t (*readproc)(void *opaque, void *buffer, size_t size),
    int (*seekproc)(void *opaque, long offset), const char *optlist);
/* Not in this edition: refused with error 2016 (PDF import); there is no replacement. */
FOLVEX_API int PDF_open_qxi_page(PDF *p, int doc, int pagenumber, const char *optlist);
/* Not in this edition: refused with error 2016 (PDF import); there is no replacement. */
FOLVEX_API void PDF_close_qxi(PDF *p, int doc);
/* Not in this edition: refused with error 2016 (PDF import); there is no replacement. */
FOLVEX_API void PDF_close_qxi_document(PDF *p, int doc);
/* Not in this edition: refused with error 2016 (PDF import); there is no replacement. */
FOLVEX_API void PDF_close_qxi_page(PDF *p, int page);
/* Not in this edition: refused with error 2016 (PDF import); there is no replacement. */
FOLVEX_API void PDF_fit_qxi_page(PDF *p, int page, double x, double y,
                                 const char *optlist);
/* Not in this edition: refused with error 2016 (PDF import); there is no replacement. */
FOLVEX_API void PDF_place_qxi_page(PDF *p, int page, double x, double y, double sx,
                                   double sy);
/* Not in this edition: refused with error 2016 (PDF import); there is no replacement. */
FOLVEX_API int PDF_process_qxi(PDF *p, int doc, int page, const char *optlist);
/* Not in this edition: refused with error 2016 (PDF import); there is no replacement. */
FOLVEX_API const char *PDF_get_qxi_parameter(PDF *p, const char *key, int doc, int page,
                                             int reserved, int *len);
/* Not in this edition: refused with error 2016 (PDF import); there is no replacement. */
FOLVEX_API double PDF_get_qxi_value(PDF *p, const char *key, int doc, int page,
                                    int reserved);
/* Not in this edition: refused with error 2016 (PDF object queries); the path "major", "minor" and
 * "revision" answer the library version. */
FOLVEX_API double PDF_kwob_get_number(PDF *p, int doc, const char *path, ...);
/* Not in this edition: refused with error 2016 (PDF object queries); the path "version" answers the
 * library version. */
FOLVEX_API const char *PDF_kwob_get_string(PDF *p, int doc, const char *path, ...);
/* Not in this edition: refused with error 2016 (PDF object queries); there is no replacement. */
FOLVEX_API const unsigned char *PDF_kwob_get_stream(PDF *p, int doc, int *len,
                                                    const char *optlist, const char *path,
                                                    ...);
/* Not in this edition: refused with error 2033 (tables); there is no replacement. */
FOLVEX_API int PDF_add_table_cell(PDF *p, int table, int column, int row,
                                  const char *text, int len, const char *optlist);
/* Not in this edition: refused with error 2033 (tables); there is no replacement. */
FOLVEX_API void PDF_delete_table(PDF *p, int table, const char *optlist);
/* Not in this edition: refused with error 2033 (tables); there is no replacement. */
FOLVEX_API const char *PDF_fit_table(PDF *p, int table, double llx, double lly,
                                     double urx, double ury, const char *optlist);
/* Not in this edition: refused with error 2033 (tables); there is no replacement. */
FOLVEX_API double PDF_info_table(PDF *p, int table, const char *keyword);
/* Not in this edition: refused with error 2022 (marked content); there is no replacement. */
FOLVEX_API void PDF_begin_mc(PDF *p, const char *tag, const char *optlist);
/* Not in this edition: refused with error 2022 (marked content); there is no replacement. */
FOLVEX_API void PDF_end_mc(PDF *p);
/* Not in this edition: refused with error 2022 (marked content); there is no replacement. */
FOLVEX_API void PDF_mc_point(PDF *p, const char *tag, const char *optlist);
/* Not in this edition: refused with error 2024 (tagged PDF); there is no replacement. */
FOLVEX_API int PDF_begin_item(PDF *p, const char *tag, const char *optlist);
/* Not in this edition: refused with error 2024 (tagged PDF); there is no replacement. */
FOLVEX_API void PDF_end_item(PDF *p, int id);
/* Not in this edition: refused with error 2024 (tagged PDF); there is no replacement. */
FOLVEX_API void PDF_activate_item(PDF *p, int id);
/* Not in this edition: refused with error 2028 (text flows); use PDF_fit_textline() per line. */
FOLVEX_API int PDF_create_textflow(PDF *p, const char *text, int len,
                                   const char *optlist);
/* Not in this edition: refused with error 2028 (text flows); there is no replacement. */
FOLVEX_API int PDF_add_textflow(PDF *p, int textflow, const char *text, int len,
                                const char *optlist);
/* Not in this edition: refused with error 2028 (text flows); there is no replacement. */
FOLVEX_API void PDF_delete_textflow(PDF *p, int textflow);
/* Not in this edition: refused with error 2028 (text flows); there is no replacement. */
FOLVEX_API const char *PDF_fit_textflow(PDF *p, int textflow, double llx, double lly,
                                        double urx, double ury, const char *optlist);
/* Not in this edition: refused with error 2028 (text flows); there is no replacement. */
FOLVEX_API double PDF_info_textflow(PDF *p, int textflow, const char *keyword);
/* Deprecated: begins a document written to filename.  Use
 * PDF_begin_document().  Returns 1 or -1 as that does. */
FOLVEX_API int PDF_open_file(PDF *p, const char *filename);
/* Deprecated: begins a document written through writeproc.  Use
 * PDF_begin_document_callback(). */
FOLVEX_API void PDF_open_mem(PDF *p,
                             size_t (*writeproc)(PDF *p, void *data, size_t size));
/* Deprecated: ends the document.  Use PDF_end_document(). */
FOLVEX_API void PDF_close(PDF *p);
/* Deprecated: begins a page.  Use PDF_begin_page_ext(). */
FOLVEX_API void PDF_begin_page(PDF *p, double width, double height);
/* Deprecated: ends the page.  Use PDF_end_page_ext(). */
FOLVEX_API void PDF_end_page(PDF *p);
/* Deprecated: begins a template.  Use PDF_begin_template_ext(). */
FOLVEX_API int PDF_begin_template(PDF *p, double width, double height);
/* Deprecated: sets fill and stroke colour to a gray level.  Use PDF_setcolor()
 * with "fillstroke" and "gray". */
FOLVEX_API void PDF_setgray(PDF *p, double g);
/* Deprecated: sets the fill gray level.  Use PDF_setcolor(). */
FOLVEX_API void PDF_setgray_fill(PDF *p, double gray);
/* Deprecated: sets the stroke gray level.  Use PDF_setcolor(). */
FOLVEX_API void PDF_setgray_stroke(PDF *p, double gray);
/* Deprecated: sets fill and stroke colour.  Use PDF_setcolor() with
 * "fillstroke" and "rgb". */
FOLVEX_API void PDF_setrgbcolor(PDF *p, double r, double g, double b);
/* Deprecated: sets the fill colour.  Use PDF_setcolor(). */
FOLVEX_API void PDF_setrgbcolor_fill(PDF *p, double r, double g, double b);
/* Deprecated: sets the stroke colour.  Use PDF_setcolor(). */
FOLVEX_API void PDF_setrgbcolor_stroke(PDF *p, double r, double g, double b);
/* Deprecated: sets a dash pattern of up to 8 lengths.  Use PDF_setdashpattern(). */
FOLVEX_API void PDF_setpolydash(PDF *p, const float *darray, int length);
/* Deprecated: loads a font (embed 1: embed it).  Use PDF_load_font(). */
FOLVEX_API int PDF_findfont(PDF *p, const char *fontname, const char *encoding,
                            int embed);
/* Deprecated: writes text formatted into a box; returns the number of
 * characters that did not fit.  Use PDF_fit_textline(). */
FOLVEX_API int PDF_show_boxed(PDF *p, const char *text, double left, double bottom,
                              double width, double height, const char *hmode,
                              const char *feature);
/* Deprecated: as PDF_show_boxed() with a length.  Use PDF_fit_textline(). */
FOLVEX_API int PDF_show_boxed2(PDF *p, const char *text, int len, double left,
                               double bottom, double width, double height,
                               const char *hmode, const char *feature);
/* Deprecated: loads an image.  Use PDF_load_image(). */
FOLVEX_API int PDF_open_image_file(PDF *p, const char *type, const char *filename,
                                   const char *stringparam, int intparam);
/* Deprecated: loads an image from memory.  Use PDF_create_pvf() and
 * PDF_load_image(). */
FOLVEX_API int PDF_open_image(PDF *p, const char *type, const char *source,
                              const char *data, long length, int width, int height,
                              int components, int bpc, const char *params);
/* Deprecated: loads a raw CCITT image.  Use PDF_load_image() with "ccitt". */
FOLVEX_API int PDF_open_CCITT(PDF *p, const char *filename, int width, int height,
                              int BitReverse, int K, int BlackIs1);
/* Deprecated: places an image scaled by scale.  Use PDF_fit_image(). */
FOLVEX_API void PDF_place_image(PDF *p, int image, double x, double y, double scale);
/* Deprecated: adds a bookmark.  Use PDF_create_bookmark(). */
FOLVEX_API int PDF_add_bookmark(PDF *p, const char *text, int parent, int open);
/* Deprecated: adds a bookmark.  Use PDF_create_bookmark(). */
FOLVEX_API int PDF_add_bookmark2(PDF *p, const char *text, int len, int parent, int open);
/* Deprecated: adds a file attachment annotation.  Use
 * PDF_create_annotation() with "FileAttachment". */
FOLVEX_API void PDF_attach_file(PDF *p, double llx, double lly, double urx, double ury,
                                const char *filename, const char *description,
                                const char *author, const char *mimetype,
                                const char *icon);
/* Deprecated: as PDF_attach_file().  Use PDF_create_annotation(). */
FOLVEX_API void PDF_attach_file2(PDF *p, double llx, double lly, double urx, double ury,
                                 const char *filename, int len_filename,
                                 const char *description, int len_descr,
                                 const char *author, int len_auth, const char *mimetype,
                                 const char *icon);
/* Deprecated: adds a text annotation.  Use PDF_create_annotation() with "Text". */
FOLVEX_API void PDF_add_note(PDF *p, double llx, double lly, double urx, double ury,
                             const char *contents, const char *title, const char *icon,
                             int open);
/* Deprecated: as PDF_add_note().  Use PDF_create_annotation(). */
FOLVEX_API void PDF_add_note2(PDF *p, double llx, double lly, double urx, double ury,
                              const char *contents, int len_cont, const char *title,
                              int len_title, const char *icon, int open);
/* Deprecated: adds a link that starts a file.  Use PDF_create_action()
 * "Launch" and PDF_create_annotation() "Link". */
FOLVEX_API void PDF_add_launchlink(PDF *p, double llx, double lly, double urx, double ury,
                                   const char *filename);
/* Deprecated: adds a link to a page of this document.  Use
 * PDF_create_action() "GoTo" and PDF_create_annotation() "Link". */
FOLVEX_API void PDF_add_locallink(PDF *p, double llx, double lly, double urx, double ury,
                                  int page, const char *optlist);
/* Deprecated: adds a link to a page of another PDF file.  Use
 * PDF_create_action() "GoToR" and PDF_create_annotation() "Link". */
FOLVEX_API void PDF_add_pdflink(PDF *p, double llx, double lly, double urx, double ury,
                                const char *filename, int page, const char *optlist);
/* Deprecated: adds a link to a URL.  Use PDF_create_action() "URI" and
 * PDF_create_annotation() "Link". */
FOLVEX_API void PDF_add_weblink(PDF *p, double llx, double lly, double urx, double ury,
                                const char *url);
/* Deprecated: border colour of later links.  Use the annotation
 * option "annotcolor". */
FOLVEX_API void PDF_set_border_color(PDF *p, double red, double green, double blue);
/* Deprecated: border dashes of later links.  Use the annotation option
 * "dasharray". */
FOLVEX_API void PDF_set_border_dash(PDF *p, double b, double w);
/* Deprecated: border style and width of later links.  Use the
 * annotation options "borderstyle" and "linewidth". */
FOLVEX_API void PDF_set_border_style(PDF *p, const char *style, double width);

/* ---- the function table -------------------------------------------------
 * The whole interface as one constant record of function pointers, for a
 * client that loads the library at run time: it looks up PDF_get_api()
 * alone, checks the size and the version fields against the ones it was
 * built with and calls everything else through the members.  Each member
 * points to the function of the same name, whose comment above describes
 * it.  Only PDF_get_kern_amount, PDF_rcurveto, PDF_rlineto, PDF_rmoveto
 * and pdf_throw have no member. */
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
