/* The public interface: every PDF_* function is a thin wrapper that runs the
 * call protocol (context test, core entry, scope test, trace, worker, result
 * conversion, release of temporary memory) around its worker.
 *
 * Errors travel inside the library as pdc_exception.  A wrapper traps the
 * exception and, once the handler has finished and no C++ object is alive
 * in its frame any more, jumps to the client's innermost try level (the
 * jmp_buf the client filled through pdf_jbuf).  Without a try level the
 * exception never gets here: pdc_error has handed the message to the error
 * handler and ended the process. */
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "p_intern.h"
#include "p_document.h"
#include "p_params.h"
#include "p_util.h"
#include "p_version.h"
#include "pc_logging.h"
#include "pc_resource.h"

// pdf_jbuf hands the core's record to the client through a plain pointer cast, so a size that
// changes on one side has to stop the build here.
static_assert(sizeof(pdf_jmpbuf) == sizeof(pdc_jmpbuf),
              "client and core try records must share their layout");

/* ---- protocol functions ---------------------------------------------------- */

static pdc_bool pdf_is_live(PDF *p)
{
    // The NULL test comes first because reading magic dereferences p.
    return p != NULL && p->magic == PDF_MAGIC;
}

pdc_bool pdf__check_context(PDF *p)
{
    if (pdf_is_live(p))
        return pdc_true;

    // Written straight to stderr: with a dead context there is no p->pdc that could be used to
    // raise a numbered error or write a trace line.
    std::fprintf(stderr, "*** Folvex context pointer %p is invalid ***\n",
                 (void *) p);
    return pdc_false;
}

// Returns true only when the context is live, the core admits the call and the current state is in
// the mask s. The core entry runs before the scope test, so it already has the function name and
// arguments when 2100 is raised.
pdc_bool pdf_enter_api_v(PDF *p, const char *funame, int s, const char *fmt,
                         va_list args)
{
    if (!pdf__check_context(p))
        return pdc_false;

    if (!pdc_enter_api_logg(p->pdc, funame, pdc_true, fmt, args)) {
        /* refused after an exception: end the trace line, release */
        pdc_logg_exit_api(p->pdc, pdc_true, "\n");
        return pdc_false;
    }

    // States are single bits and s is a union of them. With s = document | page, a context in page
    // state gives a nonzero result and is admitted, while one in object state gives 0 and falls
    // through to error 2100, which names the current scope.
    if ((int) PDF_GET_STATE(p) & s)
        return pdc_true;

    pdc_error(p->pdc, 2100, pdf_current_scope(p), NULL, NULL, NULL);
    return pdc_false;
}

// A shortcut for untraced calls. A dead context, active tracing or a wrong scope gives false here
// without any message, so false does not mean that the call was refused with an error. The
// reporting is done by the full entry, pdf_enter_api_v.
pdc_bool pdf_enter_api_quick(PDF *p, const char *funame, int s)
{
    if (!pdf_is_live(p) || !pdc_api_untraced(p->pdc) ||
        !((int) PDF_GET_STATE(p) & s))
        return pdc_false;
    return pdc_enter_api(p->pdc, funame);
}

pdc_bool pdf_enter_api(PDF *p, const char *funame, int s, const char *fmt,
                       ...)
{
    va_list args;
    va_start(args, fmt);
    pdc_bool ok = pdf_enter_api_v(p, funame, s, fmt, args);
    va_end(args);
    return ok;
}

// Entry without a scope test, used by the error queries, which have to work in whatever state the
// context is. Unlike pdf_enter_api_v it writes no exit line when the core refuses, and the queries
// skip theirs too because it sits inside their if.
pdc_bool pdf_enter_api_simple(PDF *p, const char *funame, const char *fmt,
                              ...)
{
    if (!pdf__check_context(p))
        return pdc_false;

    va_list args;
    va_start(args, fmt);
    pdc_bool ok = pdc_enter_api_logg(p->pdc, funame, pdc_false, fmt, args);
    va_end(args);
    return ok;
}

// Under hastobepos every handle moves up by one, which also turns the failure value -1 into 0: -1
// becomes 0, 0 becomes 1, 4 becomes 5. The trace shows the converted number, the one the client
// receives.
int pdf_exit_handle_api(PDF *p, int retval)
{
    if (!pdf_is_live(p))
        return retval;

    if (p->pdc->hastobepos)
        retval++;
    pdc_logg_exit_api(p->pdc, pdc_true, "[%d]\n", retval);
    return retval;
}

// Converts only the failure value: under hastobepos -1 becomes 0 and 1 stays 1. Adding one, as the
// handle exit does, would turn a success of 1 into 2.
int pdf_exit_boolean_api(PDF *p, int retval)
{
    if (!pdf_is_live(p))
        return retval;

    if (p->pdc->hastobepos && retval == -1)
        retval = 0;
    pdc_logg_exit_api(p->pdc, pdc_true, "[%d]\n", retval);
    return retval;
}

// Adds a trace line and nothing else. p is not tested here, so the caller must already know that
// the context is live.
void pdf_logg_is_deprecated(PDF *p, const char *fn, int version)
{
    pdc_logg_cond(p->pdc, 2, trc_api,
                  "[Function \"%s\" is deprecated since Folvex %d]\n",
                  fn, version);
}

void pdf_logg_is_unsupported(PDF *p, const char *fn)
{
    pdc_logg_cond(p->pdc, 2, trc_api, "[Function \"%s\" is unsupported]\n",
                  fn);
}

#include "p_api.h"

/* ---- context ------------------------------------------------------------------ */

PDF *PDF_new(void)
{
    return pdf__new(NULL, NULL, NULL, NULL, NULL);
}

PDF *PDF_new2(void (*errorhandler)(PDF *p, int errortype, const char *msg),
              void *(*allocproc)(PDF *p, size_t size, const char *caller),
              void *(*reallocproc)(PDF *p, void *mem, size_t size,
                                   const char *caller),
              void (*freeproc)(PDF *p, void *mem), void *opaque)
{
    return pdf__new(errorhandler, allocproc, reallocproc, freeproc, opaque);
}

// Entry and destruction have a trap each, so an exception raised while tracing cannot skip
// pdf__delete. The result of the entry is ignored for the same reason: a refused entry still
// deletes. No exit line follows, because p must not be touched after pdf__delete.
void PDF_delete(PDF *p)
{
    static const char fn[] = "PDF_delete";

    if (!pdf__check_context(p))
        return;

    /* The context goes whatever happens on the way: a failing trace line
     * does not keep it alive, and nothing is handed to a try level of the
     * client, whose levels go with it. */
    (void) pdf_trap(p, [&] {
        (void) pdf_enter_api_simple(p, fn, "(p_%p)\n", (void *) p);
    });
    (void) pdf_trap(p, [&] { pdf__delete(p); });
}

int PDF_check_context(PDF *p)
{
    return pdf__check_context(p);
}

void PDF_boot(void)
{
}

void PDF_shutdown(void)
{
}

/* ---- versions ---------------------------------------------------------------- */

int PDF_get_majorversion(void)
{
    return PDF_VERSION_MAJOR;
}

int PDF_get_minorversion(void)
{
    return PDF_VERSION_MINOR;
}

/* ---- the last error -------------------------------------------------------- */

int PDF_get_errnum(PDF *p)
{
    static const char fn[] = "PDF_get_errnum";
    // Stays -1 when the entry is not admitted, which a client can tell from 0, the number
    // PDF_get_errmsg treats as no error.
    int result = -1;

    pdf_api_simple(p, [&] {
        if (pdf_enter_api_simple(p, fn, "(p_%p)\n", (void *) p)) {
            result = pdc_get_errnum(p->pdc);
            pdc_logg_exit_api(p->pdc, pdc_false, "[%d]\n", result);
        }
    });
    return result;
}

const char *PDF_get_errmsg(PDF *p)
{
    static const char fn[] = "PDF_get_errmsg";
    const char *result = "";

    pdf_api_simple(p, [&] {
        if (pdf_enter_api_simple(p, fn, "(p_%p)\n", (void *) p)) {
            // The message is fetched only when an error number is set; otherwise the empty string
            // stands. NULL is also mapped to it, so the client can use the result without a test.
            if (pdc_get_errnum(p->pdc) != 0)
                result = pdc_get_errmsg(p->pdc);
            if (result == NULL)
                result = "";
            // In trace formats %T takes two arguments, the string and its length; 0 is passed
            // where no length is known. Leaving out the second one would shift all arguments
            // behind it.
            pdc_logg_exit_api(p->pdc, pdc_false, "[\"%T\"]\n", result, 0);
        }
    });
    return result;
}

const char *PDF_get_apiname(PDF *p)
{
    static const char fn[] = "PDF_get_apiname";
    const char *result = "";

    pdf_api_simple(p, [&] {
        if (pdf_enter_api_simple(p, fn, "(p_%p)\n", (void *) p)) {
            result = pdc_get_apiname(p->pdc);
            if (result == NULL)
                result = "";
            pdc_logg_exit_api(p->pdc, pdc_false, "[\"%s\"]\n", result);
        }
    });
    return result;
}

void *PDF_get_opaque(PDF *p)
{
    static const char fn[] = "PDF_get_opaque";
    void *result = NULL;

    // The test cannot be left to pdf_enter_api_simple, because the trace call below reads p->pdc
    // before the entry is reached.
    if (!pdf__check_context(p))
        return NULL;

    pdf_api_simple(p, [&] {
        pdc_logg_cond(p->pdc, 1, trc_api, "/* ");
        if (pdf_enter_api_simple(p, fn, "(p_%p) */\n", (void *) p)) {
            result = p->opaque;
            pdc_logg_exit_api(p->pdc, pdc_false, "/* [%p] */\n", result);
        }
    });
    return result;
}

/* ---- try levels ------------------------------------------------------------ */

pdf_jmpbuf *pdf_jbuf(PDF *p)
{
    pdc_jmpbuf *jb = NULL;

    if (!pdf__check_context(p))
        return NULL;

    pdf_api_simple(p, [&] { jb = pdc_jbuf(p->pdc); });
    return (pdf_jmpbuf *) jb;
}

void pdf_exit_try(PDF *p)
{
    if (!pdf__check_context(p))
        return;
    pdc_exit_try(p->pdc);
}

int pdf_catch(PDF *p)
{
    if (!pdf__check_context(p))
        return 0;
    return pdc_catch_extern(p->pdc);
}

void pdf_rethrow(PDF *p)
{
    static const char fn[] = "pdf_rethrow";

    // The rethrow happens inside the wrapper's trap, so the exception does not leave as a C++
    // exception but becomes a jump to the client's try level.
    pdf_api_simple(p, [&] {
        if (pdf_enter_api_simple(p, fn, "(p_%p)\n", (void *) p))
            pdc_rethrow(p->pdc);
    });
}

void pdf_throw(PDF *p, const char *parm1, const char *parm2,
               const char *parm3)
{
    if (!pdf__check_context(p))
        return;

    // The result of the entry is ignored on purpose of control flow: 2914 is raised whether or not
    // the core admits the call.
    pdf_api_simple(p, [&] {
        (void) pdc_enter_api(p->pdc, "pdf_throw");
        pdc_error(p->pdc, 2914, parm1, parm2, parm3, NULL);
    });
}

/* ---- virtual files ---------------------------------------------------------------- */

void PDF_create_pvf(PDF *p, const char *filename, int len, const void *data,
                    size_t size, const char *optlist)
{
    static const char fn[] = "PDF_create_pvf";

    pdf_api<int>(p, fn, pdf_state_all, exit_plain, NULL, false, 0,
            [&] {
                /* converted as PDF_load_image converts the name it looks
                 * for, so that an image finds its virtual file whatever
                 * the characters of the name */
                const char *name =
                    pdf_convert_filename(p, filename, len, "filename", 8);
                pdc__create_pvf(p->pdc, name, data, size, optlist);
            },
            "(p_%p, \"%T\", /*c*/%d, data_%p, /*c*/%d, \"%T\")\n", (void *) p,
            filename, len, len, data, (int) size, optlist, 0);
}

int PDF_delete_pvf(PDF *p, const char *filename, int len)
{
    static const char fn[] = "PDF_delete_pvf";

    return pdf_api<int>(p, fn, pdf_state_all, exit_flag, NULL, true, -1,
            [&]() -> int {
                // The same conversion as in PDF_create_pvf, with the same arguments; a different
                // one could yield another name and miss the file.
                const char *name =
                    pdf_convert_filename(p, filename, len, "filename", 8);
                return pdc__delete_pvf(p->pdc, name);
            },
            "(p_%p, \"%T\", /*c*/%d)\n", (void *) p, filename, len, len);
}

/* ---- Unicode conversions ------------------------------------------------------------ */

namespace {

/* The shared protocol of the three conversions: no scope limit, the trace
 * line written as a comment, the result line written whether or not the
 * entry succeeded, no release.  needsize: a NULL size raises 1100. */
template <class W>
const char *pdf_convert_api(PDF *p, const char *fn, int *size, bool needsize,
                            bool utf8result, W &&worker, const char *fmt,
                            ...)
{
    const char *result = "";

    if (!pdf__check_context(p))
        return result;

    // Cleared before anything can fail, so after an error the client reads a size of 0 and not an
    // old value.
    if (size != NULL)
        *size = 0;

    // This path runs the bare worker under a trap: no entry, no trace and no 1100 for a NULL size.
    if (p->pdc->unicaplang) {
        pdf_api_simple(p, [&] { result = worker(); });
        return result;
    }

    if (needsize && size == NULL) {
        pdf_api_simple(p, [&] {
            pdc_error(p->pdc, 1100, "size", NULL, NULL, NULL);
        });
        return result;
    }

    va_list args;
    va_start(args, fmt);
    // The trap result is kept in a flag, and the jump waits until va_end has run. A longjmp from
    // inside the handler would leave the frame with args still open.
    bool thrown = pdf_trap(p, [&] {
        pdc_logg_cond(p->pdc, 1, trc_api, "/* ");
        if (pdf_enter_api_v(p, fn, pdf_state_all, fmt, args))
            result = worker();
        if (result == NULL)
            result = "";

        // UTF-16 text contains zero bytes, so %T needs the real length. A 4-byte UTF-16 result
        // passes 4 for %T and 4 for size=; a 4-byte UTF-8 result passes 0 and 4.
        int sz = size != NULL ? *size : 0;
        pdc_logg_exit_api(p->pdc, pdc_false, "/* [\"%T\", size=%d] */\n",
                          result, utf8result ? 0 : sz, sz);
    });
    va_end(args);
    if (thrown)
        pdf_jump_to_client(p);
    return result;
}

} /* namespace */

const char *PDF_utf16_to_utf8(PDF *p, const char *utf16string, int len,
                              int *size)
{
    static const char fn[] = "PDF_utf16_to_utf8";
    auto worker = [&] {
        return pdf__utf16_to_utf8(p, utf16string, len, size);
    };

    // size is optional in this conversion. The two calls differ only in the trace format, which
    // writes a missing pointer as the word NULL.
    if (size == NULL)
        return pdf_convert_api(p, fn, size, false, true, worker,
                "(p_%p, \"%T\", %d, NULL) */\n", (void *) p, utf16string,
                len, len);
    return pdf_convert_api(p, fn, size, false, true, worker,
            "(p_%p, \"%T\", %d, &size_%p) */\n", (void *) p, utf16string, len,
            len, (void *) size);
}

const char *PDF_utf32_to_utf16(PDF *p, const char *utf32string, int len,
                               const char *ordering, int *size)
{
    static const char fn[] = "PDF_utf32_to_utf16";

    // size is mandatory here (needsize is true), since the client cannot find the end of UTF-16
    // data by looking for a zero byte.
    return pdf_convert_api(p, fn, size, true, false,
            [&] {
                return pdf__utf32_to_utf16(p, utf32string, len, ordering,
                                           size);
            },
            "(p_%p, \"%T\", %d, \"%s\", &size_%p) */\n", (void *) p,
            utf32string, len, len, ordering, (void *) size);
}

const char *PDF_utf8_to_utf16(PDF *p, const char *utf8string,
                              const char *format, int *size)
{
    static const char fn[] = "PDF_utf8_to_utf16";

    return pdf_convert_api(p, fn, size, true, false,
            [&] { return pdf__utf8_to_utf16(p, utf8string, format, size); },
            "(p_%p, \"%T\", \"%s\", &size_%p) */\n", (void *) p, utf8string,
            0, format, (void *) size);
}
