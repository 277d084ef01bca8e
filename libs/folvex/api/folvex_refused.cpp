/* The public functions of the features this edition leaves out: 3D
 * annotations, blocks, spot colours and ICC profiles, form fields, font
 * information and kerning, layers, PDF import and its object queries,
 * tables, marked content, tagged PDF and text flows.  Each runs the full
 * call protocol (context test, entry, scope test, trace, result exit) and,
 * once admitted, refuses with the numbered message of its feature; no
 * worker is called.  The object queries answer the version paths first. */
#include <cstdarg>
#include <cstring>

#include "p_api.h"
#include "p_intern.h"
#include "p_version.h"

namespace {

/* scope masks of the rows below */
const int mask_docpage = pdf_state_document | pdf_state_page;
// Used by the calls that open or close a whole import document. Those that open or close a single
// page use mask_docpage and are refused with the scope error in object state.
const int mask_objdocpage = pdf_state_object | mask_docpage;
const int mask_content = pdf_state_content;
const int mask_doccontent = pdf_state_document | pdf_state_content;
// Clears one bit from the full set. In object state the test gives 0, so the call ends in scope
// error 2100 before its feature message is reached.
const int mask_notobject = pdf_state_all & ~pdf_state_object;
// Adds the path state to mask_doccontent, for the kerning query alone.
const int mask_kern = pdf_state_document | pdf_state_content | pdf_state_path;

/* the refusal messages */
enum {
    // These numbers go to the core as they are and select the message, so they must agree with the
    // core's numbering and cannot be renumbered here.
    err_kerning = 2002,
    err_fontinfo = 2003,
    err_iccprofile = 2010,
    err_spotcolor = 2014,
    err_import = 2016,          /* raised through pdc_set_unsupp_error */
    // Never raised directly by a row: refuse passes it along with err_import, and
    // err_blocks_config goes with err_blocks in the same way.
    err_import_config = 2017,
    err_blocks = 2018,          /* raised through pdc_set_unsupp_error */
    err_blocks_config = 2019,
    err_fields = 2020,
    err_markedcontent = 2022,
    err_tagged = 2024,
    err_layers = 2026,
    err_textflow = 2028,
    err_tables = 2033,
    err_3d = 2034
};

/* raises the refusal; the import and block functions go through the
 * core's refusal function, which knows the other configurations' text */
void refuse(PDF *p, int err)
{
    // The configuration number goes first and the plain refusal second. Rows name only err_import
    // or err_blocks, and this function supplies the partner, 2017 for 2016 and 2019 for 2018.
    if (err == err_import)
        pdc_set_unsupp_error(p->pdc, err_import_config, err_import, pdc_false);
    else if (err == err_blocks)
        pdc_set_unsupp_error(p->pdc, err_blocks_config, err_blocks, pdc_false);
    else
        pdc_error(p->pdc, err, NULL, NULL, NULL, NULL);
}

/* One row: the protocol with mask and trace format, the refusal as the
 * worker, the result exit of the row's kind with its failure value. */
template <class R, class... A>
R refused(PDF *p, const char *fn, int mask, pdf_exit_kind kind,
          const char *resfmt, R failval, int err, const char *fmt, A... args)
{
    // failval is used twice, as the result of a call that is not admitted and as the worker's
    // return value, so both ways out give the client the same answer. R is named by each row
    // because it cannot be deduced from a bare -1 or "" reliably: "" would give an array type, not
    // const char *.
    return pdf_api<R>(p, fn, mask, kind, resfmt, true, failval,
            [&]() -> R {
                refuse(p, err);
                return failval;
            },
            fmt, args...);
}

// The variant for functions without a result. int and 0 merely fill the result slots of pdf_api;
// the value is dropped, and the NULL result format goes with that. The arguments in args must
// match fmt one by one, with two for each %T.
template <class... A>
void refused_void(PDF *p, const char *fn, int mask, int err, const char *fmt,
                  A... args)
{
    pdf_api<int>(p, fn, mask, exit_plain, NULL, true, 0,
            [&] { refuse(p, err); }, fmt, args...);
}

/* ---- the version paths of the object queries ------------------------------ */

enum kwob_cfp { cfp_none, cfp_major, cfp_minor, cfp_revision, cfp_version };

/* Classifies a query path: a path given as "%s" is its first argument;
 * the comparison is byte for byte. */
kwob_cfp get_kwob_cfp(const char *fmt, va_list args)
{
    // Takes the path itself or, if it is exactly "%s", the first variable argument. So "major" and
    // ("%s", "major") both give cfp_major, while "Major" and "pages[%d]" give cfp_none. No other
    // format is expanded, and the argument list is read only in the "%s" case.
    const char *path = fmt;

    if (path != NULL && std::strcmp(path, "%s") == 0)
        path = va_arg(args, const char *);
    // Covers a NULL path as well as a NULL argument behind "%s"; strcmp must not get either.
    if (path == NULL)
        path = "";

    if (std::strcmp(path, "major") == 0)
        return cfp_major;
    if (std::strcmp(path, "minor") == 0)
        return cfp_minor;
    if (std::strcmp(path, "revision") == 0)
        return cfp_revision;
    if (std::strcmp(path, "version") == 0)
        return cfp_version;
    return cfp_none;
}

// The path is an argument of this format and not part of it, so a client path with percent signs
// is not expanded. A call with path "%s" is traced with the two characters %s, not with the
// argument behind it.
const char *fmt_doc_path = "(p_%p, %d, \"%s\")\n";

} /* namespace */

/* ---- 3D annotations --------------------------------------------------------- */

int PDF_create_3dview(PDF *p, const char *username, int len,
                      const char *optlist)
{
    // len appears twice in the argument list: first as the length that %T consumes with username,
    // then as the value for the %d that follows. The option list has no length of its own, hence
    // the closing 0. The rows below follow the same pattern.
    return refused<int>(p, "PDF_create_3dview", mask_docpage, exit_handle,
            NULL, -1, err_3d, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n", (void *) p,
            username, len, len, optlist, 0);
}

int PDF_load_3ddata(PDF *p, const char *filename, int len,
                    const char *optlist)
{
    return refused<int>(p, "PDF_load_3ddata", mask_docpage, exit_handle,
            NULL, -1, err_3d, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n", (void *) p,
            filename, len, len, optlist, 0);
}

/* ---- blocks ------------------------------------------------------------------ */

int PDF_fill_imageblock(PDF *p, int page, const char *blockname, int image,
                        const char *optlist)
{
    // The 0 after blockname belongs to its %T. For page 1, block "logo" and image 3 the arguments
    // run 1, "logo", 0, 3; without the 0 the image handle would be taken as the length of the
    // name.
    return refused<int>(p, "PDF_fill_imageblock", mask_content, exit_flag,
            NULL, -1, err_blocks, "(p_%p, %d, \"%T\", %d, \"%T\")\n",
            (void *) p, page, blockname, 0, image, optlist, 0);
}

int PDF_fill_pdfblock(PDF *p, int page, const char *blockname, int contents,
                      const char *optlist)
{
    return refused<int>(p, "PDF_fill_pdfblock", mask_content, exit_flag,
            NULL, -1, err_blocks, "(p_%p, %d, \"%T\", %d, \"%T\")\n",
            (void *) p, page, blockname, 0, contents, optlist, 0);
}

int PDF_fill_textblock(PDF *p, int page, const char *blockname,
                       const char *text, int len, const char *optlist)
{
    // Two strings with different rules: blockname has no length and takes 0, text takes len and
    // then len again for the %d.
    return refused<int>(p, "PDF_fill_textblock", mask_content, exit_flag,
            NULL, -1, err_blocks,
            "(p_%p, %d, \"%T\", \"%T\", /*c*/%d, \"%T\")\n", (void *) p, page,
            blockname, 0, text, len, len, optlist, 0);
}

/* ---- colour ------------------------------------------------------------------ */

int PDF_makespotcolor(PDF *p, const char *spotname, int len)
{
    // The name is only traced. Nothing is stored, so a second call with the same name is refused
    // exactly like the first.
    return refused<int>(p, "PDF_makespotcolor", mask_doccontent, exit_handle,
            NULL, -1, err_spotcolor, "(p_%p, \"%T\", /*c*/%d)\n", (void *) p,
            spotname, len, len);
}

int PDF_load_iccprofile(PDF *p, const char *profilename, int len,
                        const char *optlist)
{
    return refused<int>(p, "PDF_load_iccprofile", mask_doccontent,
            exit_handle, NULL, -1, err_iccprofile,
            "(p_%p, \"%T\", /*c*/%d, \"%T\")\n", (void *) p, profilename, len,
            len, optlist, 0);
}

/* ---- form fields ------------------------------------------------------------- */

void PDF_create_field(PDF *p, double llx, double lly, double urx, double ury,
                      const char *name, int len, const char *type,
                      const char *optlist)
{
    // Admitted in page state alone, whereas a field group below is admitted everywhere except in
    // object state. type is traced with %s and takes one argument, unlike name and optlist.
    refused_void(p, "PDF_create_field", pdf_state_page, err_fields,
            "(p_%p, %f, %f, %f, %f, \"%T\", /*c*/%d, \"%s\", \"%T\")\n",
            (void *) p, llx, lly, urx, ury, name, len, len, type, optlist, 0);
}

void PDF_create_fieldgroup(PDF *p, const char *name, int len,
                           const char *optlist)
{
    refused_void(p, "PDF_create_fieldgroup", mask_notobject, err_fields,
            "(p_%p, \"%T\", /*c*/%d, \"%T\")\n", (void *) p, name, len, len,
            optlist, 0);
}

/* ---- font information and kerning ------------------------------------------- */

double PDF_info_font(PDF *p, int font, const char *keyword,
                     const char *optlist)
{
    // The failure value is 0.0 here, while the table and text flow queries give -1.0. The result
    // format has to fit R: a double needs %f.
    return refused<double>(p, "PDF_info_font", mask_notobject, exit_plain,
            "[%f]\n", 0.0, err_fontinfo, "(p_%p, %d, \"%s\", \"%s\")\n",
            (void *) p, font, keyword, optlist);
}

double PDF_get_kern_amount(PDF *p, int font, int firstchar, int secondchar)
{
    // Written out in place of a refused call, but it behaves like one with -1.0 as the failure
    // value. The trace shows font as the client passed it.
    return pdf_api<double>(p, "PDF_get_kern_amount", mask_kern, exit_plain,
            "[%f]\n", true, -1.0,
            [&]() -> double {
                /* the font handle would be reduced under "hastobepos"
                 * like every font handle; nothing reads it before the
                 * refusal */
                refuse(p, err_kerning);
                return -1.0;
            },
            "(p_%p, %d, %d, %d)\n", (void *) p, font, firstchar, secondchar);
}

/* ---- layers -------------------------------------------------------------------- */

void PDF_begin_layer(PDF *p, int layer)
{
    // The layer number is not looked up. Since PDF_define_layer refuses too, no layer handle can
    // come from it, and any number leads to the same message.
    refused_void(p, "PDF_begin_layer", pdf_state_page, err_layers,
            "(p_%p, %d)\n", (void *) p, layer);
}

int PDF_define_layer(PDF *p, const char *name, int len, const char *optlist)
{
    return refused<int>(p, "PDF_define_layer", mask_docpage, exit_handle,
            NULL, -1, err_layers, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n",
            (void *) p, name, len, len, optlist, 0);
}

void PDF_end_layer(PDF *p)
{
    refused_void(p, "PDF_end_layer", pdf_state_page, err_layers,
            "(p_%p)\n", (void *) p);
}

void PDF_set_layer_dependency(PDF *p, const char *type, const char *optlist)
{
    refused_void(p, "PDF_set_layer_dependency", mask_docpage, err_layers,
            "(p_%p, \"%s\", \"%T\")\n", (void *) p, type, optlist, 0);
}

/* ---- PDF import ---------------------------------------------------------------- */

int PDF_open_qxi(PDF *p, const char *filename, const char *optlist, int len)
{
    // len stands last in this signature but measures filename. It is therefore passed right behind
    // filename for the %T and once more at the end for the %d, with the 0 for optlist between
    // them.
    return refused<int>(p, "PDF_open_qxi", mask_objdocpage, exit_handle,
            NULL, -1, err_import, "(p_%p, \"%T\", \"%T\", %d)\n", (void *) p,
            filename, len, optlist, 0, len);
}

int PDF_open_qxi_document(PDF *p, const char *filename, int len,
                          const char *optlist)
{
    return refused<int>(p, "PDF_open_qxi_document", mask_objdocpage,
            exit_handle, NULL, -1, err_import,
            "(p_%p, \"%T\", /*c*/%d, \"%T\")\n", (void *) p, filename, len,
            len, optlist, 0);
}

int PDF_open_qxi_callback(
    PDF *p, void *opaque, size_t filesize,
    size_t (*readproc)(void *opaque, void *buffer, size_t size),
    int (*seekproc)(void *opaque, long offset), const char *optlist)
{
    // The casts are needed because the values travel through variable arguments: %ld wants a long,
    // not a size_t, and %p wants a void pointer, not a function pointer. The callbacks are traced
    // by address and never called.
    return refused<int>(p, "PDF_open_qxi_callback", mask_objdocpage,
            exit_handle, NULL, -1, err_import,
            "(p_%p, opaque_%p, %ld, readproc_%p, seekproc_%p, \"%T\")\n",
            (void *) p, opaque, (long) filesize, (void *) readproc,
            (void *) seekproc, optlist, 0);
}

int PDF_open_qxi_page(PDF *p, int doc, int pagenumber, const char *optlist)
{
    // doc is not tested against anything; a bad handle and a plausible one both end in the import
    // refusal.
    return refused<int>(p, "PDF_open_qxi_page", mask_docpage, exit_handle,
            NULL, -1, err_import, "(p_%p, %d, %d, \"%T\")\n", (void *) p, doc,
            pagenumber, optlist, 0);
}

void PDF_close_qxi(PDF *p, int doc)
{
    // Closing refuses as opening does and is not a silent no-op, so a client that calls it
    // unconditionally in its cleanup gets an exception there as well.
    refused_void(p, "PDF_close_qxi", mask_objdocpage, err_import,
            "(p_%p, %d)\n", (void *) p, doc);
}

void PDF_close_qxi_document(PDF *p, int doc)
{
    refused_void(p, "PDF_close_qxi_document", mask_objdocpage, err_import,
            "(p_%p, %d)\n", (void *) p, doc);
}

void PDF_close_qxi_page(PDF *p, int page)
{
    refused_void(p, "PDF_close_qxi_page", mask_docpage, err_import,
            "(p_%p, %d)\n", (void *) p, page);
}

void PDF_fit_qxi_page(PDF *p, int page, double x, double y,
                      const char *optlist)
{
    // x and y are doubles and match %f directly; an int variable placed here would need a cast,
    // since variable arguments are not converted to the format.
    refused_void(p, "PDF_fit_qxi_page", mask_content, err_import,
            "(p_%p, %d, %f, %f, \"%T\")\n", (void *) p, page, x, y, optlist,
            0);
}

void PDF_place_qxi_page(PDF *p, int page, double x, double y, double sx,
                        double sy)
{
    refused_void(p, "PDF_place_qxi_page", mask_content, err_import,
            "(p_%p, %d, %f, %f, %f, %f)\n", (void *) p, page, x, y, sx, sy);
}

int PDF_process_qxi(PDF *p, int doc, int page, const char *optlist)
{
    // The narrowest mask of the import rows: document state only, so a call from within a page
    // gets the scope error and not the import message.
    return refused<int>(p, "PDF_process_qxi", pdf_state_document, exit_flag,
            NULL, -1, err_import, "(p_%p, %d, %d, \"%T\")\n", (void *) p, doc,
            page, optlist, 0);
}

const char *PDF_get_qxi_parameter(PDF *p, const char *key, int doc, int page,
                                  int reserved, int *len)
{
    static const char fn[] = "PDF_get_qxi_parameter";

    // Cleared ahead of the protocol, so the length is 0 even if the context proves to be dead. The
    // two calls differ only in the trace format, which writes an absent pointer as the word NULL.
    if (len != NULL) {
        *len = 0;
        return refused<const char *>(p, fn, pdf_state_all, exit_plain,
                "[\"%T\"]\n", "", err_import,
                "(p_%p, \"%s\", %d, %d, %d, /*c*/&len_%p)\n", (void *) p, key,
                doc, page, reserved, (void *) len);
    }
    return refused<const char *>(p, fn, pdf_state_all, exit_plain,
            "[\"%T\"]\n", "", err_import,
            "(p_%p, \"%s\", %d, %d, %d, /*c*/NULL)\n", (void *) p, key, doc,
            page, reserved);
}

double PDF_get_qxi_value(PDF *p, const char *key, int doc, int page,
                         int reserved)
{
    // Unlike the object queries below, this function compares no key: every admitted call is
    // refused, whatever key holds.
    return refused<double>(p, "PDF_get_qxi_value", pdf_state_all, exit_plain,
            "[%f]\n", -1.0, err_import, "(p_%p, \"%s\", %d, %d, %d)\n",
            (void *) p, key, doc, page, reserved);
}

/* ---- object queries ------------------------------------------------------------ */

double PDF_kwob_get_number(PDF *p, int doc, const char *path, ...)
{
    va_list args;
    va_start(args, path);
    // The path is classified before the protocol starts, because va_start has to be in the
    // variadic function itself. The list is closed again before anything can raise, and the worker
    // needs only the enum value.
    kwob_cfp cfp = get_kwob_cfp(path, args);
    va_end(args);

    return pdf_api<double>(p, "PDF_kwob_get_number", pdf_state_all,
            exit_plain, "[%f]\n", true, 0.0,
            [&]() -> double {
                // The version numbers are answered without a look at doc, but only after the call
                // has been admitted. "version" names a string, so here it falls to default and is
                // refused like an unknown path.
                switch (cfp) {
                case cfp_major:
                    return PDF_VERSION_MAJOR;
                case cfp_minor:
                    return PDF_VERSION_MINOR;
                case cfp_revision:
                    return PDF_VERSION_REVISION;
                default:
                    refuse(p, err_import);
                    return 0.0;
                }
            },
            fmt_doc_path, (void *) p, doc, path);
}

const char *PDF_kwob_get_string(PDF *p, int doc, const char *path, ...)
{
    va_list args;
    va_start(args, path);
    kwob_cfp cfp = get_kwob_cfp(path, args);
    va_end(args);

    return pdf_api<const char *>(p, "PDF_kwob_get_string", pdf_state_all,
            exit_plain, "[\"%T\"]\n", true, "",
            [&]() -> const char * {
                // The counterpart of PDF_kwob_get_number: only "version" is answered. "major",
                // "minor" and "revision" are numbers and are refused here, with "" as the failure
                // value.
                if (cfp == cfp_version)
                    return PDF_VERSION_STRING;
                refuse(p, err_import);
                return "";
            },
            fmt_doc_path, (void *) p, doc, path);
}

const unsigned char *PDF_kwob_get_stream(PDF *p, int doc, int *len,
                                         const char *optlist,
                                         const char *path, ...)
{
    // Static, so the pointer stays valid after the return. The client gets a readable byte and a
    // length of 0 instead of NULL.
    static const unsigned char empty[1] = {0};

    /* the length is defined whatever happens next */
    if (len != NULL)
        *len = 0;

    // No version path yields a stream, so the path is not classified and the variable arguments
    // are never read. The path is traced as given, behind optlist.
    return pdf_api<const unsigned char *>(p, "PDF_kwob_get_stream",
            pdf_state_all, exit_plain, NULL, true, empty,
            [&]() -> const unsigned char * {
                refuse(p, err_import);
                return empty;
            },
            "(p_%p, %d, \"%s\", \"%s\")\n", (void *) p, doc, optlist, path);
}

/* ---- tables ------------------------------------------------------------------ */

int PDF_add_table_cell(PDF *p, int table, int column, int row,
                       const char *text, int len, const char *optlist)
{
    // table is passed through untested, including the -1 a client may use to start a new table;
    // the refusal does not depend on it.
    return refused<int>(p, "PDF_add_table_cell", mask_notobject, exit_handle,
            NULL, -1, err_tables,
            "(p_%p, %d, %d, %d, \"%T\", /*c*/%d, \"%T\")\n", (void *) p, table,
            column, row, text, len, len, optlist, 0);
}

void PDF_delete_table(PDF *p, int table, const char *optlist)
{
    refused_void(p, "PDF_delete_table", mask_notobject, err_tables,
            "(p_%p, %d, \"%T\")\n", (void *) p, table, optlist, 0);
}

const char *PDF_fit_table(PDF *p, int table, double llx, double lly,
                          double urx, double ury, const char *optlist)
{
    // Returns "" and not NULL on failure, so a client comparing the result with strcmp needs no
    // extra test.
    return refused<const char *>(p, "PDF_fit_table", mask_content,
            exit_plain, "[\"%s\"]\n", "", err_tables,
            "(p_%p, %d, %f, %f, %f, %f, \"%T\")\n", (void *) p, table, llx,
            lly, urx, ury, optlist, 0);
}

double PDF_info_table(PDF *p, int table, const char *keyword)
{
    // -1.0 is the failure value; keyword is traced but not compared, so unknown keywords get no
    // message of their own.
    return refused<double>(p, "PDF_info_table", mask_notobject, exit_plain,
            "[%f]\n", -1.0, err_tables, "(p_%p, %d, \"%s\")\n", (void *) p,
            table, keyword);
}

/* ---- marked content ------------------------------------------------------------- */

void PDF_begin_mc(PDF *p, const char *tag, const char *optlist)
{
    // tag is traced with %s and takes one argument, optlist with %T and takes two. Switching one
    // of the formats means changing the argument list as well.
    refused_void(p, "PDF_begin_mc", mask_content, err_markedcontent,
            "(p_%p, \"%s\", \"%T\")\n", (void *) p, tag, optlist, 0);
}

void PDF_end_mc(PDF *p)
{
    // Refuses without regard to nesting: no count of open sequences is kept, so an end without a
    // begin gives the same message as a matched one.
    refused_void(p, "PDF_end_mc", mask_content, err_markedcontent,
            "(p_%p)\n", (void *) p);
}

void PDF_mc_point(PDF *p, const char *tag, const char *optlist)
{
    refused_void(p, "PDF_mc_point", mask_content, err_markedcontent,
            "(p_%p, \"%s\", \"%T\")\n", (void *) p, tag, optlist, 0);
}

/* ---- tagged PDF -------------------------------------------------------------------- */

int PDF_begin_item(PDF *p, const char *tag, const char *optlist)
{
    // The one int function here with a plain exit: the id uses neither the handle nor the flag
    // exit, so the row has to supply its own result format "[%d]".
    return refused<int>(p, "PDF_begin_item", mask_docpage, exit_plain,
            "[%d]\n", -1, err_tagged, "(p_%p, \"%s\", \"%T\")\n", (void *) p,
            tag, optlist, 0);
}

void PDF_end_item(PDF *p, int id)
{
    refused_void(p, "PDF_end_item", mask_docpage, err_tagged, "(p_%p, %d)\n",
            (void *) p, id);
}

void PDF_activate_item(PDF *p, int id)
{
    // id is only traced. It is not compared with any item, as PDF_begin_item hands out none.
    refused_void(p, "PDF_activate_item", mask_docpage, err_tagged,
            "(p_%p, %d)\n", (void *) p, id);
}

/* ---- text flows ---------------------------------------------------------------------- */

int PDF_create_textflow(PDF *p, const char *text, int len,
                        const char *optlist)
{
    return refused<int>(p, "PDF_create_textflow", mask_notobject,
            exit_handle, NULL, -1, err_textflow,
            "(p_%p, \"%T\", /*c*/%d, \"%T\")\n", (void *) p, text, len, len,
            optlist, 0);
}

int PDF_add_textflow(PDF *p, int textflow, const char *text, int len,
                     const char *optlist)
{
    // Both the existing handle and the new text are left untouched, and the result is the failure
    // value, not the handle passed in.
    return refused<int>(p, "PDF_add_textflow", mask_notobject, exit_handle,
            NULL, -1, err_textflow,
            "(p_%p, %d, \"%T\", /*c*/%d, \"%T\")\n", (void *) p, textflow,
            text, len, len, optlist, 0);
}

void PDF_delete_textflow(PDF *p, int textflow)
{
    refused_void(p, "PDF_delete_textflow", mask_notobject, err_textflow,
            "(p_%p, %d)\n", (void *) p, textflow);
}

const char *PDF_fit_textflow(PDF *p, int textflow, double llx, double lly,
                             double urx, double ury, const char *optlist)
{
    // The failure value is an empty string, not one of the result words a fitting loop would wait
    // for, so such a loop must end on the exception.
    return refused<const char *>(p, "PDF_fit_textflow", mask_content,
            exit_plain, "[\"%s\"]\n", "", err_textflow,
            "(p_%p, %d, %f, %f, %f, %f, \"%T\")\n", (void *) p, textflow, llx,
            lly, urx, ury, optlist, 0);
}

double PDF_info_textflow(PDF *p, int textflow, const char *keyword)
{
    // Admitted in every state but object, which is wider than PDF_fit_textflow with its content
    // mask; a query outside content therefore reaches the text flow refusal, not the scope error.
    return refused<double>(p, "PDF_info_textflow", mask_notobject,
            exit_plain, "[%f]\n", -1.0, err_textflow, "(p_%p, %d, \"%s\")\n",
            (void *) p, textflow, keyword);
}
