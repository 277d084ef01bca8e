/* The call protocol of the PDF_* wrappers: one mechanism that every
 * wrapper file uses.  Internal to the library. */
#ifndef P_API_H
#define P_API_H

#include <csetjmp>
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "p_intern.h"
#include "pc_logging.h"

/* ---- the exception trap ------------------------------------------------------ */


/* Runs body; true when an exception left it.  Nothing thrown gets past:
 * an exception other than the library's own (std::bad_alloc from a
 * container, say) becomes its numbered error in the core's error state,
 * exactly as pdc_error() would have left it. */
template <class F>
inline bool pdf_trap(PDF *p, F &&body)
{
    try {
        body();
    } catch (const pdc_exception &) {
        return true;
    } catch (const std::bad_alloc &) {
        pdc_error_foreign(p->pdc, pdc_true, __FILE__, __LINE__);
        return true;
    } catch (...) {
        pdc_error_foreign(p->pdc, pdc_false, __FILE__, __LINE__);
        return true;
    }
    return false;
}

/* Hands a trapped exception to the client's innermost try level.  Called
 * from the wrapper's own frame, after the trap has returned. */
[[noreturn]] static inline void pdf_jump_to_client(PDF *p)
{
    pdc_jmpbuf *jb = pdc_current_jbuf(p->pdc);

    if (jb == NULL) {
        /* no level left to receive it (a try level could not be opened):
         * the rethrow reaches the error handler, which ends the process */
        (void) pdf_trap(p, [&] { pdc_rethrow(p->pdc); });
        std::exit(99);
    }
    std::longjmp(jb->jbuf, 1);
}

/* how a wrapper converts and traces its result */
enum pdf_exit_kind {
    exit_plain,     /* no result, or one traced by the row's own format */
    exit_handle,    /* pdf_exit_handle_api */
    exit_flag       /* pdf_exit_boolean_api */
};

/* The protocol of a wrapper with the full entry.  worker() runs after a
 * successful entry; its value (if any) is the result, failval the result of
 * a refused entry.  resfmt traces the result of exit_plain wrappers that
 * have one ("[%d]\n", "[%f]\n", "[\"%T\"]\n"); release says whether the
 * exit frees the call's temporary memory. */
template <class R, class W, class... A>
R pdf_api(PDF *p, const char *fn, int mask, pdf_exit_kind kind,
          const char *resfmt, bool release, R failval, W &&worker,
          const char *fmt, A... args)
{
    R result = failval;

    bool thrown = pdf_trap(p, [&] {
        /* the arguments are read only when the call is traced, refused
         * or out of scope */
        if (pdf_enter_api_quick(p, fn, mask) ||
            pdf_enter_api(p, fn, mask, fmt, args...)) {
            if constexpr (std::is_void_v<decltype(worker())>) {
                worker();
                /* without a result to trace, only a release has work */
                if (kind == exit_plain && release)
                    pdc_logg_exit_api(p->pdc, release, NULL);
            } else {
                result = worker();
                if (kind == exit_plain) {
                    if constexpr (std::is_same_v<R, const char *>)
                        pdc_logg_exit_api(p->pdc, release, resfmt, result,
                                          0);
                    else
                        pdc_logg_exit_api(p->pdc, release, resfmt, result);
                }
            }
        }
        /* the handle and flag exits run after a refused entry as well */
        if constexpr (std::is_same_v<R, int>) {
            if (kind == exit_handle)
                result = pdf_exit_handle_api(p, result);
            else if (kind == exit_flag)
                result = pdf_exit_boolean_api(p, result);
        }
    });

    if (thrown)
        pdf_jump_to_client(p);
    return result;
}

/* the same for a wrapper whose entry is the simple one */
template <class F>
inline void pdf_api_simple(PDF *p, F &&body)
{
    if (pdf_trap(p, body))
        pdf_jump_to_client(p);
}

#endif /* P_API_H */
