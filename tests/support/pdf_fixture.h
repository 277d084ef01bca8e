/* Helpers for tests that drive the document writer's workers on a library
 * context of their own. */
#ifndef FOLVEX_TEST_PDF_FIXTURE_H
#define FOLVEX_TEST_PDF_FIXTURE_H

#include <csetjmp>
#include <string>

#include <gtest/gtest.h>

#include "folvex.h"
#include "p_document.h"
#include "p_intern.h"
#include "pc_core.h"

/* a fresh library context, deleted at the end of the test */
struct Context {
    PDF *p;
    Context() : p(pdf__new(NULL, NULL, NULL, NULL, NULL)) {}
    ~Context()
    {
        if (p != NULL)
            pdf__delete(p);
    }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
};

/* runs body in a core try frame: 0, or the number of the error raised */
template <class F>
int raised(PDF *p, F &&body)
{
    if (pdc_try(p->pdc, body))
        return pdc_get_errnum(p->pdc);
    return 0;
}

inline std::string errmsg(PDF *p)
{
    const char *m = pdc_get_errmsg(p->pdc);
    return m != NULL ? m : "";
}

/* the bytes produced so far by an in-memory document */
inline std::string fetch(PDF *p)
{
    long size = -1;
    const char *buf = NULL;
    int err = raised(p, [&] { buf = pdf__get_buffer(p, &size); });
    EXPECT_EQ(err, 0) << errmsg(p);
    if (buf == NULL || size <= 0)
        return std::string();
    return std::string(buf, (size_t) size);
}

typedef void (*client_fn)(PDF *);

/* Runs body inside a client try level: 0, or the error number caught.
 * body is a plain function: the jump back must skip no destructors. */
inline int client_call(PDF *p, client_fn body)
{
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        body(p);
        pdf_exit_try(p);
        return 0;
    }
    return pdf_catch(p) ? PDF_get_errnum(p) : -1;
}

#endif
