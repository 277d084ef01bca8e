/* The call protocol of the interface: context test, entry and refusal,
 * scopes, try levels, result conversions, the version answers, context
 * creation and deletion with the client's memory procedures. */
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pdf_tools.h"
#include "temp_files.h"

#include "folvex.h"
#include "p_intern.h"
#include "p_util.h"
#include "pc_logging.h"

namespace {

/* Runs body inside a client try level; true when an exception reached the
 * level.  body must not own objects with destructors: the jump skips it. */
template <class F>
bool raised(PDF *p, F body)
{
    // setjmp returns 0 when called directly, so body runs once. A longjmp out of body comes back
    // here with a nonzero value, skips body and falls through to pdf_catch. A body that returns
    // normally takes the same way, so the level opened by pdf_jbuf is closed on both paths.
    if (setjmp(pdf_jbuf(p)->jbuf) == 0)
        body();
    // The answer belongs to this level alone. After a caught exception a later raised() on the
    // same context gives false again if its own body raises nothing, although PDF_get_errnum still
    // holds the old number.
    return pdf_catch(p) != 0;
}

// Joins the three error queries into one string, so that a test compares number, function and
// message at once. When it is streamed after an EXPECT it runs on failure only, after raised() has
// returned, and so shows the error just caught.
std::string errtext(PDF *p)
{
    return "[" + std::to_string(PDF_get_errnum(p)) + "] " +
           PDF_get_apiname(p) + ": " + PDF_get_errmsg(p);
}

/* ---- memory procedures that count and can fail ------------------------ */

struct memlog {
    long live = 0;           /* blocks handed out and not yet freed */
    long calls = 0;          /* allocation calls so far */
    long fail_at = -1;       /* allocation call that returns NULL */
    // Starts as a value that is neither NULL nor a real context, so a test for NULL succeeds only
    // if count_alloc really ran and was handed NULL.
    PDF *first_ctx = (PDF *) 1;
    std::string first_caller;
    // Set by an allocation after the first, or by a reallocation, that is given no context. The
    // first allocation is exempt because no context exists before it.
    bool later_ctx_null = false;
    // Stays NULL as long as count_free has not been given a block, which is how a test tells that
    // the procedure was never used.
    void *last_freed = NULL;
};

// The memory procedures have no parameter for a log, so they reach it here. It must point to a
// live memlog from before PDF_new2 until after PDF_delete, since the procedures follow it without
// a test. The tests point it at a local and set it back to NULL before that local goes away.
memlog *g_mem;

void *count_alloc(PDF *p, size_t size, const char *caller)
{
    // The comparison sees the old count, the test against fail_at further down the new one. The
    // first call therefore counts as 1, and fail_at = 1 makes it fail; the default of -1 is never
    // reached by a count that grows from 0.
    if (g_mem->calls++ == 0) {
        g_mem->first_ctx = p;
        g_mem->first_caller = caller;
    } else if (p == NULL) {
        g_mem->later_ctx_null = true;
    }
    // A call that is made to fail is counted in calls but leaves live alone, because no block is
    // handed out.
    if (g_mem->calls == g_mem->fail_at)
        return NULL;
    void *m = std::malloc(size);
    if (m != NULL)
        g_mem->live++;
    return m;
}

void *count_realloc(PDF *p, void *mem, size_t size, const char *)
{
    if (p == NULL)
        g_mem->later_ctx_null = true;
    // Shares the counter with count_alloc, so fail_at numbers both kinds of call in one sequence.
    // If the second call is a reallocation, fail_at = 2 fails that one. The old block then stays
    // allocated and is still counted in live.
    g_mem->calls++;
    if (g_mem->calls == g_mem->fail_at)
        return NULL;
    void *m = std::realloc(mem, size);
    // Given NULL, realloc acts as malloc and a new block comes into being. Resizing an existing
    // block replaces one block by another, so live must not change.
    if (mem == NULL && m != NULL)
        g_mem->live++;
    return m;
}

void count_free(PDF *, void *mem)
{
    // Freeing NULL is allowed and releases nothing; counting it would push live below the true
    // number of blocks.
    if (mem != NULL)
        g_mem->live--;
    g_mem->last_freed = mem;
    std::free(mem);
}

// Gives each test its own context, because one that has raised an exception refuses most further
// work. A test that deletes p itself has to set it to NULL, or TearDown would delete it a second
// time.
class Api : public testing::Test {
protected:
    void SetUp() override
    {
        p = PDF_new();
        // A fatal failure here makes the framework skip the test body but still call TearDown,
        // which is why TearDown tests p before deleting it.
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override
    {
        if (p != NULL)
            PDF_delete(p);
    }
    PDF *p = NULL;
};

} /* namespace */

/* ---- answers without a context ------------------------------------------ */

TEST(ApiVersion, AnsweredWithoutContextOrMessage)
{
    testing::internal::CaptureStderr();
    // The two spellings of this key, and the mixed case of the others, show that keys are compared
    // without regard to case. The captured stderr has to stay empty, so none of these calls may
    // reach the message of the context test.
    EXPECT_STREQ(PDF_get_parameter(NULL, "VERSION", 0), "7.0.5");
    EXPECT_STREQ(PDF_get_parameter(NULL, "version", 0), "7.0.5");
    EXPECT_STREQ(PDF_get_parameter(NULL, "Qxi", 0), "false");
    EXPECT_EQ(PDF_get_value(NULL, "Major", 0), 7.0);
    EXPECT_EQ(PDF_get_value(NULL, "minor", 0), 0.0);
    EXPECT_EQ(PDF_get_value(NULL, "REVISION", 0), 5.0);
    EXPECT_EQ(PDF_get_majorversion(), 7);
    EXPECT_EQ(PDF_get_minorversion(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ApiVersion, OtherKeysNeedAContext)
{
    testing::internal::CaptureStderr();
    EXPECT_STREQ(PDF_get_parameter(NULL, "compress", 0), "");
    EXPECT_EQ(PDF_get_value(NULL, "compress", 0), -1.0);
    // A NULL key counts as one more unknown key and must not be read as a string before the
    // context is tested.
    EXPECT_STREQ(PDF_get_parameter(NULL, NULL, 0), "");
    std::string err = testing::internal::GetCapturedStderr();
    const std::string msg =
        "*** Folvex context pointer (nil) is invalid ***\n";
    // Three calls leave three messages, and the comparison with the whole captured text rules out
    // further output. The context is printed with %p, which shows NULL as (nil) in the GNU C
    // library.
    EXPECT_EQ(err, msg + msg + msg);
}

/* ---- the context test ---------------------------------------------------- */

TEST(ApiContext, InvalidContextGivesFailureValues)
{
    /* a record whose magic number is gone, as after deletion */
    PDF_s dead;
    // Zeroing the record leaves 0 where a live context holds PDF_MAGIC. The cast to void * tells
    // the compiler that overwriting the structure bytewise is intended.
    std::memset((void *) &dead, 0, sizeof dead);
    long size = 5;
    int isize = 5;

    for (PDF *bad : {(PDF *) NULL, &dead}) {
        SCOPED_TRACE(bad == NULL ? "NULL" : "dead record");
        testing::internal::CaptureStderr();
        EXPECT_EQ(PDF_check_context(bad), 0);
        EXPECT_EQ(PDF_get_errnum(bad), -1);
        EXPECT_STREQ(PDF_get_errmsg(bad), "");
        EXPECT_STREQ(PDF_get_apiname(bad), "");
        EXPECT_EQ(PDF_get_opaque(bad), nullptr);
        EXPECT_EQ(pdf_jbuf(bad), nullptr);
        // Returning 0 means that no exception was caught, so a client's catch block is skipped for
        // an invalid context.
        EXPECT_EQ(pdf_catch(bad), 0);
        pdf_exit_try(bad);
        pdf_rethrow(bad);
        pdf_throw(bad, "a", "b", "c");
        EXPECT_EQ(PDF_begin_document(bad, "x.pdf", 0, ""), -1);
        PDF_end_document(bad, "");
        EXPECT_EQ(PDF_get_buffer(bad, &size), nullptr);
        EXPECT_EQ(PDF_delete_pvf(bad, "x", 0), -1);
        EXPECT_STREQ(PDF_utf8_to_utf16(bad, "a", "utf16le", &isize), "");
        EXPECT_STREQ(PDF_utf16_to_utf8(bad, "a", 1, &isize), "");
        PDF_delete(bad);
        std::string err = testing::internal::GetCapturedStderr();

        char line[128];
        // Formats the pointer with %p as the message does, so one pattern serves both NULL and the
        // address of the dead record.
        std::snprintf(line, sizeof line,
                      "*** Folvex context pointer %p is invalid ***\n",
                      (void *) bad);
        /* one message per call */
        size_t count = 0;
        // Searching again from at + 1 finds the next copy. Copies cannot overlap because the
        // pattern ends in its only newline.
        for (size_t at = err.find(line); at != std::string::npos;
             at = err.find(line, at + 1))
            count++;
        // Ten calls from PDF_check_context to pdf_throw, six from PDF_begin_document to the second
        // conversion, and PDF_delete make 17. A call added to or removed from the block above
        // changes this number.
        EXPECT_EQ(count, 17u) << err;
        // An invalid context leaves the caller's sizes as they were, whereas a live context that
        // refuses a call sets them to 0.
        EXPECT_EQ(size, 5);     /* untouched for an invalid context */
        EXPECT_EQ(isize, 5);
    }
}

TEST_F(Api, LiveContextPassesTheTest)
{
    EXPECT_EQ(PDF_check_context(p), 1);
    // A fresh context answers 0, which keeps "no error yet" apart from the -1 given for an invalid
    // context.
    EXPECT_EQ(PDF_get_errnum(p), 0);
    EXPECT_STREQ(PDF_get_errmsg(p), "");
    EXPECT_STREQ(pdf_current_scope(p), "object");
}

/* ---- scopes ---------------------------------------------------------------- */

TEST_F(Api, CallOutsideItsScopesRaises2100WithTheScopeName)
{
    // Document scope is left out because PDF_end_document is allowed there and would not raise
    // 2100.
    static const struct {
        pdf_state state;
        const char *name;
    } cases[] = {
        {pdf_state_object, "object"},
        {pdf_state_page, "page"},
        {pdf_state_pattern, "pattern"},
        {pdf_state_template, "template"},
        {pdf_state_path, "path"},
        {pdf_state_font, "font"},
        {pdf_state_glyph, "glyph"},
        {pdf_state_glyphmetrics, "glyphmetrics"},
        {pdf_state_glyphignore, "glyphignore"},
        {pdf_state_error, "error"},
    };

    for (const auto &c : cases) {
        // Needs a new context for each scope: after the first exception the same one would refuse
        // PDF_end_document silently, and the second case would see no error.
        PDF *q = PDF_new();
        ASSERT_NE(q, nullptr);
        // A new context has state_sp 0, so entry 0 of the stack is the current scope. Writing it
        // directly reaches scopes that would otherwise need a font, page or pattern to be begun
        // first.
        q->state_stack[0] = c.state;
        /* PDF_end_document is allowed in document scope only */
        EXPECT_TRUE(raised(q, [&] { PDF_end_document(q, ""); })) << c.name;
        EXPECT_EQ(errtext(q),
                  std::string("[2100] PDF_end_document: Function must not be "
                              "called in '") + c.name + "' scope");
        // Puts back the scope of a fresh context, so that PDF_delete does not meet a scope that
        // was entered without its begin call.
        q->state_stack[0] = pdf_state_object;
        PDF_delete(q);
    }
}

TEST_F(Api, UnknownScopeValueRaises2900)
{
    // This value matches no scope name, so the message leaves the name blank and shows the number
    // in eight hexadecimal digits. An unknown scope gets its own error number, not 2100.
    p->state_stack[0] = (pdf_state) 0x600;
    EXPECT_TRUE(raised(p, [&] { PDF_end_document(p, ""); }));
    EXPECT_EQ(PDF_get_errnum(p), 2900);
    EXPECT_STREQ(PDF_get_errmsg(p), "Bad scope ' (0x00000600)'");
}

TEST_F(Api, EveryScopeAllowsTheConversionsAndVirtualFiles)
{
    static const char data[] = "abc";
    int size = -1;

    // The scope test above has PDF_end_document refused in this same scope, so success here comes
    // from the wider set of scopes these functions accept.
    p->state_stack[0] = pdf_state_glyphmetrics;
    EXPECT_FALSE(raised(p, [&] {
        PDF_create_pvf(p, "mem.txt", 0, data, 3, "");
        EXPECT_EQ(PDF_delete_pvf(p, "mem.txt", 0), 1);
        PDF_utf8_to_utf16(p, "A", "utf16le", &size);
    })) << errtext(p);
    // The start value of -1 shows that size was written. "A" takes one UTF-16 unit of two bytes;
    // the lower bound leaves room for a byte order mark.
    EXPECT_GE(size, 2);
}

/* ---- try levels and the error state ----------------------------------------- */

TEST_F(Api, CaughtExceptionLeavesTheContextRefusingFullEntries)
{
    // Starts away from 0, so that the zeros expected further down prove that the refused calls
    // wrote to it.
    long size = 9;
    int isize = 9;

    ASSERT_TRUE(raised(p, [&] { PDF_end_document(p, ""); }));
    // Kept for comparison after the refused calls, which must neither clear nor replace the first
    // error.
    const std::string first = errtext(p);
    EXPECT_EQ(first, "[2100] PDF_end_document: Function must not be called "
                     "in 'object' scope");

    /* refused: no effect, failure values, no new error */
    EXPECT_FALSE(raised(p, [&] {
        EXPECT_EQ(PDF_begin_document(p, "", 0, ""), -1);
        PDF_end_document(p, "");
        EXPECT_EQ(PDF_get_buffer(p, &size), nullptr);
        // On a usable context a NULL size raises 1100. Here the refusal comes before the argument
        // check, so the call just returns its failure value.
        EXPECT_EQ(PDF_get_buffer(p, NULL), nullptr);
        EXPECT_EQ(PDF_delete_pvf(p, "x", 0), -1);
        EXPECT_STREQ(PDF_utf8_to_utf16(p, "A", "utf16le", &isize), "");
        EXPECT_STREQ(PDF_utf8_to_utf16(p, "A", "utf16le", NULL), "");
        EXPECT_STREQ(PDF_utf16_to_utf8(p, "A", 1, &isize), "");
        EXPECT_STREQ(PDF_get_parameter(p, "compress", 0), "");
        EXPECT_EQ(PDF_get_value(p, "compress", 0), -1.0);
        pdf_throw(p, "a", "b", "c");
    }));
    // Refused calls report an empty result by storing 0, so a caller who ignores the NULL or ""
    // does not go on with an old length.
    EXPECT_EQ(size, 0);
    EXPECT_EQ(isize, 0);
    EXPECT_EQ(errtext(p), first);
    EXPECT_STREQ(pdf_current_scope(p), "object");

    /* flag results are converted after a refusal as well */
    p->pdc->hastobepos = pdc_true;
    EXPECT_EQ(PDF_begin_document(p, "", 0, ""), 0);
    EXPECT_EQ(PDF_delete_pvf(p, "x", 0), 0);
}

TEST_F(Api, RethrowPassesTheExceptionToTheOuterLevel)
{
    // Changed between setjmp and longjmp and read afterwards. Without volatile its value after the
    // jump would be indeterminate, since the compiler may keep it in a register that the jump
    // restores.
    volatile int inner = 0;

    // Each pdf_jbuf call opens a new level and yields its jump buffer, so the second setjmp sits
    // inside the first and is the target of the exception.
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        if (setjmp(pdf_jbuf(p)->jbuf) == 0)
            PDF_end_document(p, "");
        if (pdf_catch(p)) {
            inner = 1;
            // Does not return: the jump lands at the outer setjmp, now the innermost level because
            // pdf_catch has closed the inner one. The outer pdf_catch must then report the
            // exception although it was caught once already.
            pdf_rethrow(p);
        }
        // Reached only if no exception was caught or pdf_rethrow came back, so inner would be 2 in
        // either case.
        inner = 2;
    }
    EXPECT_TRUE(pdf_catch(p));
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(PDF_get_errnum(p), 2100);
}

TEST_F(Api, ExitTryLeavesTheLevelWithoutCatching)
{
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        // The inner level is left through pdf_exit_try and has no pdf_catch of its own. Were it
        // still on top, the next exception would jump to this setjmp and not to the outer one.
        if (setjmp(pdf_jbuf(p)->jbuf) == 0)
            pdf_exit_try(p);
        PDF_end_document(p, "");      /* reaches the outer level */
    }
    EXPECT_TRUE(pdf_catch(p));
    EXPECT_EQ(PDF_get_errnum(p), 2100);
}

TEST_F(Api, NormalCompletionOfALevelReportsNothing)
{
    EXPECT_FALSE(raised(p, [&] { PDF_get_errnum(p); }));
    EXPECT_EQ(PDF_get_errnum(p), 0);
}

TEST_F(Api, ThrowRaises2914InTheWrapperFunction)
{
    // The three strings are the wrapper's language, the function and the reason, and they appear
    // in the message in that order. The function recorded for the error is pdf_throw itself, not
    // the wrapper function named in the text.
    EXPECT_TRUE(raised(p, [&] { pdf_throw(p, "Perl", "PDF_foo", "why"); }));
    EXPECT_EQ(errtext(p), "[2914] pdf_throw: Error in Folvex Perl wrapper "
                          "function PDF_foo (why)");
}

/* ---- wrapper checks ------------------------------------------------------------ */

TEST_F(Api, BeginDocumentRefusesNegativeLengthWithATextName)
{
    // Both values avoid -1, which is the one negative length with a meaning: it marks the name
    // argument as an open stream. A text name with any other negative length is refused before a
    // document is opened, so the scope stays "object".
    for (int len : {-5, -2}) {
        PDF *q = PDF_new();
        EXPECT_TRUE(raised(q, [&] { PDF_begin_document(q, "a.pdf", len, ""); }));
        EXPECT_EQ(errtext(q), "[1106] PDF_begin_document: Integer parameter "
                              "'len' has bad value " + std::to_string(len));
        EXPECT_STREQ(pdf_current_scope(q), "object");
        PDF_delete(q);
    }
}

TEST_F(Api, NullSizeArgumentsRaise1100)
{
    // The exception also spoils p for further calls, so the conversions below get contexts of
    // their own.
    EXPECT_TRUE(raised(p, [&] { PDF_get_buffer(p, NULL); }));
    EXPECT_EQ(PDF_get_errnum(p), 1100);
    EXPECT_STREQ(PDF_get_errmsg(p), "Parameter 'size' is empty");

    for (int which = 0; which < 2; which++) {
        PDF *q = PDF_new();
        EXPECT_TRUE(raised(q, [&] {
            // The UTF-32 literal holds seven written bytes, and its terminating zero is the
            // eighth. The length of 8 therefore stays inside the array and covers two whole
            // four-byte units.
            if (which == 0)
                PDF_utf8_to_utf16(q, "A", "utf16le", NULL);
            else
                PDF_utf32_to_utf16(q, "A\0\0\0\0\0\0", 8, "utf16le", NULL);
        }));
        EXPECT_EQ(PDF_get_errnum(q), 1100);
        EXPECT_STREQ(PDF_get_errmsg(q), "Parameter 'size' is empty");
        PDF_delete(q);
    }

    /* PDF_utf16_to_utf8 takes a NULL size */
    PDF *q = PDF_new();
    EXPECT_FALSE(raised(q, [&] {
        // The literal is split because A is a hexadecimal digit and would otherwise be read as
        // part of the escape before it. FF FE marks little-endian order and 41 00 is "A", four
        // bytes in all.
        EXPECT_STREQ(PDF_utf16_to_utf8(q, "\xFF\xFE" "A\0", 4, NULL), "A");
    })) << errtext(q);
    PDF_delete(q);
}

TEST_F(Api, UnicodeConversionsReturnTheWorkersResult)
{
    // which picks the conversion: 0 from UTF-8, 1 from UTF-16, 2 from UTF-32. UTF-8 text ends at
    // its zero byte, so its len is unused. The UTF-16 texts contain zero bytes and need len: a
    // mark and two units make 6.
    static const struct {
        int which;
        const char *text;
        int len;
    } cases[] = {
        {0, "AB", 0},
        {0, "\xC3\xA4x", 0},
        {1, "\xFE\xFF\0A\0B", 6},
        {1, "\xFF\xFE" "A\0\xE4\0", 6},
        {2, "A\0\0\0B\0\0\0", 8},
    };

    for (const auto &c : cases) {
        // The two sizes start unequal, so the comparison below cannot succeed when neither
        // function writes its result.
        int size = 99, wsize = -1;
        const char *got = NULL;
        // Lives outside the body because an exception would jump over its destructor.
        std::string want;

        EXPECT_FALSE(raised(p, [&] {
            const char *w =
                c.which == 0 ? pdf__utf8_to_utf16(p, c.text, "utf16le", &wsize)
              : c.which == 1 ? pdf__utf16_to_utf8(p, c.text, c.len, &wsize)
                             : pdf__utf32_to_utf16(p, c.text, c.len,
                                                   "utf16be", &wsize);
            // Copies the worker's bytes before the wrapper runs the same conversion, so the
            // comparison does not depend on the first result outliving the second call. The
            // explicit length keeps embedded zero bytes.
            want.assign(w, (size_t) wsize);
            got = c.which == 0 ? PDF_utf8_to_utf16(p, c.text, "utf16le", &size)
                : c.which == 1 ? PDF_utf16_to_utf8(p, c.text, c.len, &size)
                               : PDF_utf32_to_utf16(p, c.text, c.len,
                                                    "utf16be", &size);
        })) << errtext(p);
        // Fatal on mismatch, because the next line reads size bytes from got and a wrong length
        // could run past the result.
        ASSERT_EQ(size, wsize) << c.which;
        EXPECT_EQ(std::string(got, (size_t) size), want) << c.which;
    }

    /* with unicaplang the worker runs without the size check or trace */
    int size = 99;
    p->pdc->unicaplang = pdc_true;
    EXPECT_FALSE(raised(p, [&] {
        PDF_utf8_to_utf16(p, "A", "utf16le", &size);
    })) << errtext(p);
    EXPECT_GE(size, 2);
}

/* ---- the API trace -------------------------------------------------------------- */

TEST_F(Api, TraceLinesOfTheWrappers)
{
    const std::string log = temp_name("api", "trace") + ".log";
    const std::string pdf = temp_name("api", "trace") + ".pdf";
    FILE *fp = std::fopen(pdf.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    int size = 0;
    char ptr[64], fptr[64];
    // The trace names contexts and streams by their addresses, so the expected texts are made here
    // with the same %p format.
    std::snprintf(ptr, sizeof ptr, "%p", (void *) p);
    std::snprintf(fptr, sizeof fptr, "%p", (void *) fp);

    // Switching off the header keeps the log to the lines of the calls below. The braces hold the
    // file name together as one option value.
    pdc_set_logg_options(p->pdc, ("header=false filename={" + log +
                                  "} classes={api=2}").c_str());
    EXPECT_FALSE(raised(p, [&] {
        PDF_get_opaque(p);
        PDF_utf8_to_utf16(p, "A", "utf16le", &size);
        pdf_logg_is_deprecated(p, "PDF_open_file", 6);
        // The stream travels in the name argument, and the length of -1 says so.
        PDF_begin_document(p, (const char *) fp, -1, "");
    })) << errtext(p);
    // The call before has entered document scope, so this one raises 2100 and leaves the context
    // refusing calls for the next step.
    EXPECT_TRUE(raised(p, [&] { PDF_begin_document(p, "", 0, ""); }));
    PDF_delete_pvf(p, "x", 0);          /* refused: an empty line */
    PDF_delete(p);      /* closes the stream handed over */
    // Keeps TearDown from deleting the context again. The deletion itself has to come first, since
    // its own trace line is looked for in the log.
    p = NULL;

    /* each call line carries a time stamp after its comment opener */
    const std::string t = slurp(log);
    const std::string P(ptr);
    EXPECT_NE(t.find("/* ["), std::string::npos) << t;
    EXPECT_NE(t.find("] PDF_get_opaque(p_" + P + ") */\n/* [(nil)] */\n"),
              std::string::npos) << t;
    // Stops at "&size_" because an address follows that is not worked out here. The value stored
    // in size is checked separately at the end of the line.
    EXPECT_NE(t.find("] PDF_utf8_to_utf16(p_" + P + ", \"A\", \"utf16le\", "
                     "&size_"), std::string::npos) << t;
    EXPECT_NE(t.find(", size=" + std::to_string(size) + "] */\n"),
              std::string::npos) << t;
    EXPECT_NE(t.find("[Function \"PDF_open_file\" is deprecated since "
                     "Folvex 6]\n"), std::string::npos) << t;
    /* a stream handle is shown as a pointer, never read as text */
    EXPECT_NE(t.find("] PDF_begin_document(p_" + P + ", fp_" + fptr +
                     ", /*c*/-1, \"\")\n"), std::string::npos) << t;
    /* the refused call: an empty trace line, then its converted result */
    size_t last = t.find("[Last exception 2100 in PDF_begin_document]");
    ASSERT_NE(last, std::string::npos) << t;
    EXPECT_EQ(t.find("PDF_delete_pvf"), std::string::npos) << t;
    // Searching from the exception line onwards ties the empty line and the result to the refused
    // PDF_delete_pvf. The result is -1 because hastobepos is off in this context.
    EXPECT_NE(t.find("\n\n[-1]\n", last), std::string::npos) << t;
    EXPECT_NE(t.find("] PDF_delete(p_" + P + ")\n"), std::string::npos) << t;
    std::remove(log.c_str());
    std::remove(pdf.c_str());
}

/* ---- result conversions under hastobepos ---------------------------------------- */

TEST_F(Api, HandleAndFlagExitsCountFromOneUnderHastobepos)
{
    // With hastobepos on, a handle is moved up by one: -1 becomes 0 and 4 becomes 5. A flag just
    // has -1 replaced by 0, so 0 and 1 stay as they are. With it off, both pass through unchanged.
    static const struct {
        pdc_bool hastobepos;
        int in, handle, flag;
    } cases[] = {
        {pdc_false, -1, -1, -1},
        {pdc_false, 0, 0, 0},
        {pdc_false, 1, 1, 1},
        {pdc_false, 4, 4, 4},
        {pdc_true, -1, 0, 0},
        {pdc_true, 0, 1, 0},
        {pdc_true, 1, 2, 1},
        {pdc_true, 4, 5, 4},
    };

    for (const auto &c : cases) {
        p->pdc->hastobepos = c.hastobepos;
        EXPECT_EQ(pdf_exit_handle_api(p, c.in), c.handle) << c.in;
        EXPECT_EQ(pdf_exit_boolean_api(p, c.in), c.flag) << c.in;
    }
    /* an invalid context returns the value unchanged */
    EXPECT_EQ(pdf_exit_handle_api(NULL, -1), -1);
    EXPECT_EQ(pdf_exit_boolean_api(NULL, -1), -1);
}

/* ---- creation and deletion with client memory procedures ----------------------- */

TEST(ApiMemory, ClientProceduresSeeEveryBlockFreed)
{
    memlog mem;
    g_mem = &mem;
    int token = 0;

    PDF *p = PDF_new2(NULL, count_alloc, count_realloc, count_free, &token);
    ASSERT_NE(p, nullptr);
    // The first allocation is for the context record, so there is no context yet to hand to the
    // procedure.
    EXPECT_EQ(mem.first_ctx, nullptr);
    // PDF_new2 was called, but the caller name handed to the allocator is "PDF_new".
    EXPECT_EQ(mem.first_caller, "PDF_new");
    EXPECT_FALSE(mem.later_ctx_null);
    EXPECT_EQ(PDF_get_opaque(p), &token);
    // More than one live block shows that the parts of the context come from the client's
    // allocator too, not just the record.
    EXPECT_GT(mem.live, 1);

    /* an exception and some temporary work before deletion */
    EXPECT_TRUE(raised(p, [&] { PDF_end_document(p, ""); }));
    PDF_delete(p);
    EXPECT_EQ(mem.live, 0);
    EXPECT_EQ(mem.last_freed, (void *) p);   /* the record goes last */
    g_mem = NULL;
}

TEST(ApiMemory, FailingAllocatorGivesNullWithoutLeakOrMessage)
{
    memlog probe;
    g_mem = &probe;
    PDF *p = PDF_new2(NULL, count_alloc, count_realloc, count_free, NULL);
    ASSERT_NE(p, nullptr);
    // A successful creation serves as the measure. The count is taken before PDF_delete so that
    // allocations made during deletion do not enter it.
    const long needed = probe.calls;
    PDF_delete(p);

    // Fails one allocation per round, so each point at which creation can run out of memory is met
    // once. Were three calls needed, the rounds would fail call 1, 2 and 3 in turn. Blocks
    // obtained before the failing call must be given back, hence live must be 0.
    for (long n = 1; n <= needed; n++) {
        memlog mem;
        mem.fail_at = n;
        g_mem = &mem;
        testing::internal::CaptureStderr();
        PDF *q = PDF_new2(NULL, count_alloc, count_realloc, count_free, NULL);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(q, nullptr) << "failing allocation " << n;
        EXPECT_EQ(mem.live, 0) << "failing allocation " << n;
        EXPECT_EQ(err, "") << "failing allocation " << n;
        // Runs only if creation succeeded against expectation, and has to come while mem still
        // exists, because count_free writes to it.
        if (q != NULL)
            PDF_delete(q);
    }
    g_mem = NULL;
}

TEST(ApiMemory, NoAllocatorMeansTheDefaultsWhateverElseIsGiven)
{
    memlog mem;
    g_mem = &mem;
    // The allocator decides for the whole set. Using the client's free procedure on blocks from
    // the default allocator would mix two heaps, so the other two procedures are ignored, at
    // deletion as well.
    PDF *p = PDF_new2(NULL, NULL, count_realloc, count_free, NULL);
    ASSERT_NE(p, nullptr);
    PDF_delete(p);
    EXPECT_EQ(mem.calls, 0);
    EXPECT_EQ(mem.last_freed, nullptr);
    g_mem = NULL;
}

TEST(ApiMemory, AllocatorWithoutFreeProcedureIsRefused)
{
    memlog mem;
    g_mem = &mem;
    EXPECT_EQ(PDF_new2(NULL, count_alloc, count_realloc, NULL, NULL), nullptr);
    EXPECT_EQ(PDF_new2(NULL, count_alloc, NULL, count_free, NULL), nullptr);
    // The incomplete sets are rejected before the first allocation, so there is nothing to give
    // back.
    EXPECT_EQ(mem.calls, 0);
    g_mem = NULL;
}

TEST(ApiContextDefaults, CreationSetsTheDocumentedDefaults)
{
    PDF *p = PDF_new();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->magic, PDF_MAGIC);
    EXPECT_EQ(p->compatibility, 16);
    EXPECT_EQ(p->errorpolicy, errpol_legacy);
    EXPECT_EQ(p->flush, 1);
    EXPECT_EQ(p->hypertextencoding, pdc_invalidenc);
    EXPECT_EQ(p->hypertextformat, pdc_auto);
    EXPECT_EQ(p->textformat, pdc_auto);
    EXPECT_EQ(p->glyphcheck, -2);
    EXPECT_TRUE(p->spotcolorlookup);
    EXPECT_EQ(p->ydirection, 1.0);
    EXPECT_EQ(p->state_sp, 0);
    EXPECT_EQ(p->state_stack[0], pdf_state_object);
    EXPECT_NE(p->currfo, nullptr);
    EXPECT_NE(p->out, nullptr);
    EXPECT_EQ(p->utilstrlist_index, -1);
    // Debug flags are indexed by character code, and a new context has those for 'e', 'F' and 'I'
    // set. Walking all 256 entries also catches a flag that is on by mistake.
    for (int c = 0; c < 256; c++)
        EXPECT_EQ(p->debug[c], (c == 'e' || c == 'F' || c == 'I') ? 1 : 0)
            << (char) c;
    PDF_delete(p);
}

/* ---- without a try level --------------------------------------------------------- */

namespace {

// Assigned inside the death tests' child processes, which end before the context could be deleted;
// the copy in the parent process stays NULL.
PDF *g_noframe;

void returning_handler(PDF *, int type, const char *msg)
{
    // Writes to stderr, the stream a death test compares, and then returns. It neither exits nor
    // jumps, so what happens next is up to the library.
    std::fprintf(stderr, "handler type %d: %s\n", type, msg);
}

} /* namespace */

TEST(ApiDeathTest, WithoutTryLevelTheDefaultHandlerEndsTheProcess)
{
    // No pdf_jbuf call comes before the error, so there is no level to jump to. The pattern is
    // anchored at both ends and so allows no other output on stderr.
    EXPECT_EXIT(
        {
            g_noframe = PDF_new();
            PDF_end_document(g_noframe, "");
        },
        testing::ExitedWithCode(99),
        "^fatal exception: \\[2100\\] PDF_end_document: Function must not be "
        "called in 'object' scope\n$");
}

TEST(ApiDeathTest, AReturningClientHandlerStillEndsTheProcess)
{
    // The client's handler takes over the reporting: its line must be all of stderr, without the
    // "fatal exception" text of the default handler. The exit code is the same 99.
    EXPECT_EXIT(
        {
            g_noframe = PDF_new2(returning_handler, NULL, NULL, NULL, NULL);
            PDF_begin_document(g_noframe, "a.pdf", -3, "");
        },
        testing::ExitedWithCode(99),
        "^handler type 12: \\[1106\\] PDF_begin_document: Integer parameter "
        "'len' has bad value -3\n$");
}

/* ---- documents (the document worker) -------------------------------------------- */

TEST_F(Api, DocumentWithoutPagesIsCaughtWith2106)
{
    const std::string out = temp_name("api", "nopages") + ".pdf";

    EXPECT_TRUE(raised(p, [&] {
        // A failed ASSERT returns from the lambda only. raised() then gives false and the outer
        // EXPECT_TRUE fails as well, so the test cannot pass by accident.
        ASSERT_EQ(PDF_begin_document(p, out.c_str(), 0, ""), 1);
        EXPECT_STREQ(pdf_current_scope(p), "document");
        PDF_end_document(p, "");
    }));
    EXPECT_EQ(errtext(p), "[2106] PDF_end_document: Generated document "
                          "doesn't contain any pages");
    std::remove(out.c_str());
}

TEST_F(Api, SecondBeginDocumentIsRefusedInDocumentScope)
{
    long size = -1;

    EXPECT_TRUE(raised(p, [&] {
        ASSERT_EQ(PDF_begin_document(p, "", 0, ""), 1);
        // The empty file name keeps the document in memory, so the bytes written so far can be
        // fetched while the document is still open.
        EXPECT_NE(PDF_get_buffer(p, &size), nullptr);
        EXPECT_GT(size, 0);
        PDF_begin_document(p, "", 0, "");
    }));
    EXPECT_EQ(errtext(p), "[2100] PDF_begin_document: Function must not be "
                          "called in 'document' scope");
}

TEST_F(Api, BeginDocumentWritesToAnOpenStream)
{
    const std::string out = temp_name("api", "stream") + ".pdf";
    FILE *fp = std::fopen(out.c_str(), "wb");
    ASSERT_NE(fp, nullptr);

    EXPECT_FALSE(raised(p, [&] {
        // From here on the stream belongs to the context, so the test itself never calls fclose.
        EXPECT_EQ(PDF_begin_document(p, (const char *) fp, -1, ""), 1);
    })) << errtext(p);
    PDF_delete(p);      /* flushes the partial document and closes the
                           stream, as the output does with its own files */
    p = NULL;
    EXPECT_EQ(slurp(out).compare(0, 5, "%PDF-"), 0);
    std::remove(out.c_str());
}

TEST(ApiDeathTest, DocumentWithoutPagesEndsTheProcessWithoutTryLevel)
{
    const std::string out = temp_name("api", "nopages_death") + ".pdf";
    EXPECT_EXIT(
        {
            g_noframe = PDF_new();
            PDF_begin_document(g_noframe, out.c_str(), 0, "");
            PDF_end_document(g_noframe, "");
        },
        testing::ExitedWithCode(99),
        "^fatal exception: \\[2106\\] PDF_end_document: Generated document "
        "doesn't contain any pages\n$");
    // Removed by the parent after the child has ended, since the child's last call does not
    // return.
    std::remove(out.c_str());
}

/* ---- a client written in C -------------------------------------------------------- */

namespace {

/* the C client, built as C99 next to the test programs */
std::string c_client()
{
    return std::string(FOLVEX_TEST_BIN_DIR) + "/client_c";
}

int run(const std::string &cmd, std::string *out, std::string *err)
{
    const std::string o = temp_name("api", "client_out"),
                      e = temp_name("api", "client_err");
    // Goes through the shell, so cmd may begin with an environment assignment. Both outputs are
    // sent to files and read back after the command has ended.
    int rc = std::system((cmd + " >" + o + " 2>" + e).c_str());
    *out = slurp(o);
    *err = slurp(e);
    std::remove(o.c_str());
    std::remove(e.c_str());
    // Gives -1 when the command did not exit by itself, for example when a signal ended it, so a
    // crash cannot pass for an exit code.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

} /* namespace */

TEST(ApiClientC, TryLevelCatchesTheErrorAndTheContextStaysUsable)
{
    const std::string exe = c_client();
    ASSERT_EQ(access(exe.c_str(), X_OK), 0) << exe;
    const std::string pdf = temp_name("api", "client") + ".pdf";
    std::string out, err;

    EXPECT_EQ(run(exe + " frame " + pdf, &out, &err), 0) << err;
    // The -1, NULL and "" lines are refused calls after the caught error. The version query is
    // still answered in this state, and the error text is the same before and after.
    EXPECT_EQ(out,
        "caught [2106] PDF_end_document: Generated document doesn't contain "
        "any pages\n"
        "begin_document -1\n"
        "get_buffer NULL size 0\n"
        "delete_pvf -1\n"
        "utf8_to_utf16 \"\" size 0\n"
        "get_parameter \"7.0.5\"\n"
        "still [2106] PDF_end_document: Generated document doesn't contain "
        "any pages\n"
        "deleted\n");
    EXPECT_EQ(err, "");

    /* the process ends in 99 without a try level; leak checking would see
     * the context, which the ending process never gets to delete */
    EXPECT_EQ(run("ASAN_OPTIONS=detect_leaks=0 " + exe + " noframe " + pdf,
                  &out, &err), 99);
    EXPECT_EQ(err, "fatal exception: [2106] PDF_end_document: Generated "
                   "document doesn't contain any pages\n");
    EXPECT_EQ(out, "");
    std::remove(pdf.c_str());
}
