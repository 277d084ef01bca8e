/* Document lifecycle: begin to memory, file, client stream and write
 * procedure; option tables; soft and hard failures of document begin; the
 * end of a document without pages; in-memory retrieval; the document-level
 * parameter setters.  The workers are driven directly inside a core try
 * frame. */

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "folvex.h"
#include "pdf_fixture.h"
#include "p_document.h"
#include "p_intern.h"
#include "pc_core.h"
#include "pc_output.h"

namespace {




// Wrapping the name in a std::string makes the comparisons in the tests compare text rather than
// pointers.
std::string scope(PDF *p)
{
    return pdf_current_scope(p);
}


// The returned number is the error raised, 0 for none, while result receives what the worker
// returned. The two are separate because a soft failure raises nothing and shows only in the
// return value.
int begin_memory(PDF *p, const char *optlist, int *result = NULL)
{
    // If the worker raises, this 0 remains, which differs from both 1 for success and -1 for a
    // soft failure.
    int ret = 0;
    int err = raised(p, [&] { ret = pdf__begin_document(p, "", 0, optlist); });
    if (result != NULL)
        *result = ret;
    return err;
}

// Begin writes this as the first object of the file, so its number is 1, the value the test
// expects in procset_id.
const char kProcset[] =
    "1 0 obj\n[/PDF/ImageB/ImageC/ImageI/Text]\nendobj\n";

} // namespace

/* ---- begin and end ------------------------------------------------------------ */

TEST(DocumentBegin, MemoryOutputWritesHeaderAndProcSet)
{
    // A NULL name and an empty one must both choose memory output. The cast gives the two list
    // elements one type, without which the loop does not compile.
    for (const char *name : {(const char *) NULL, ""}) {
        Context c;
        int ret = 0;
        int err = raised(c.p, [&] {
            ret = pdf__begin_document(c.p, name, 0, NULL);
        });
        ASSERT_EQ(err, 0) << errmsg(c.p);
        EXPECT_EQ(ret, 1);
        EXPECT_EQ(scope(c.p), "document");
        EXPECT_EQ(c.p->procset_id, 1);
        // Versions are kept as ten times their value, so the default 1.6 is 16.
        EXPECT_EQ(c.p->compatibility, 16);

        std::string head = fetch(c.p);
        // The comment line with four bytes above 127 marks the file as binary for programs that
        // transfer it. The array also holds a terminating zero, so sizeof is 16 for the 15 bytes
        // compared.
        static const char header[] = "%PDF-1.6\n%\xE4\xE3\xCF\xD2\n";
        ASSERT_GE(head.size(), sizeof header - 1);
        EXPECT_EQ(head.substr(0, sizeof header - 1), header);
        EXPECT_NE(head.find(kProcset), std::string::npos) << head;

        /* the fetched bytes count as consumed */
        EXPECT_EQ(fetch(c.p), "");
    }
}

TEST(DocumentBegin, CompatibilityOptionSetsHeaderAndCore)
{
    Context c;
    ASSERT_EQ(begin_memory(c.p, "compatibility 1.4 flush none"), 0)
        << errmsg(c.p);
    EXPECT_EQ(c.p->compatibility, 14);
    // The version is stored in the PDF context and in the core below it, and both copies have to
    // follow the option.
    EXPECT_EQ(c.p->pdc->compatibility, 14);
    EXPECT_EQ(c.p->flush, 0);
    EXPECT_EQ(fetch(c.p).substr(0, 9), "%PDF-1.4\n");
}

// A failing end differs from a failing begin: begin takes down what it had built, whereas here the
// scope, the document data and the open output all survive the error.
TEST(DocumentEnd, DocumentWithoutPagesRaises2106AndStaysOpen)
{
    Context c;
    ASSERT_EQ(begin_memory(c.p, NULL), 0);
    EXPECT_EQ(raised(c.p, [&] { pdf__end_document(c.p, NULL); }), 2106);
    EXPECT_EQ(errmsg(c.p), "Generated document doesn't contain any pages");
    /* the document data stay until the context is deleted */
    EXPECT_EQ(scope(c.p), "document");
    EXPECT_NE(c.p->document, nullptr);
    EXPECT_TRUE(c.p->out->open);
}

TEST(DocumentBegin, ClientStreamWithLengthMinusOneIsWrittenAndClosed)
{
    char path[] = "/tmp/folvex_clientstream_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The FILE takes over the descriptor from mkstemp, so closing the stream later closes both.
    FILE *fp = fdopen(fd, "wb");
    ASSERT_NE(fp, nullptr);
    {
        // The inner block ends the context before the file is read back, because its deletion is
        // what completes the output.
        Context c;
        int ret = 0;
        int err = raised(c.p, [&] {
            // Length -1 says that the pointer is an open stdio stream and not a name, which is why
            // it is cast to fit the name parameter. The context closes the stream, so the test
            // must not close it as well.
            ret = pdf__begin_document(c.p, (const char *) (void *) fp, -1,
                                      NULL);
        });
        ASSERT_EQ(err, 0) << errmsg(c.p);
        EXPECT_EQ(ret, 1);
        /* file output: nothing to fetch */
        long size = 0;
        EXPECT_EQ(raised(c.p, [&] { pdf__get_buffer(c.p, &size); }), 1052);
    }
    /* deleting the context flushed and closed the client's stream, as the
     * output does with every file it writes */
    FILE *in = std::fopen(path, "rb");
    ASSERT_NE(in, nullptr);
    // Nine zeroed bytes with eight read into them leave a terminator for the string comparison.
    char head[9] = {0};
    ASSERT_EQ(std::fread(head, 1, 8, in), 8u);
    EXPECT_STREQ(head, "%PDF-1.6");
    std::fclose(in);
    std::remove(path);
}

TEST(DocumentBegin, NegativeLengthWithNameRaises1106)
{
    Context c;
    int err = raised(c.p, [&] {
        // Only -1 has a special meaning among negative lengths; -2 is a bad value for 'len', and
        // no document is begun.
        pdf__begin_document(c.p, "out.pdf", -2, NULL);
    });
    EXPECT_EQ(err, 1106);
    EXPECT_NE(errmsg(c.p).find("'len'"), std::string::npos) << errmsg(c.p);
    EXPECT_EQ(scope(c.p), "object");
}

/* ---- write procedure ------------------------------------------------------------- */

namespace {
std::string g_written;

// Taking every byte and saying so lets the library go on. The blocks are joined in the order they
// come.
size_t collect(PDF *p, void *data, size_t size)
{
    (void) p;
    g_written.append((const char *) data, size);
    return size;
}
} // namespace

TEST(DocumentBegin, WriteProcedureReceivesTheOutput)
{
    // The string is a global and keeps its content between tests, so it is emptied before the
    // document starts.
    g_written.clear();
    {
        Context c;
        ASSERT_EQ(raised(c.p, [&] {
            pdf__begin_document_callback(c.p, collect, "flush heavy");
        }), 0) << errmsg(c.p);
        EXPECT_EQ(scope(c.p), "document");
        long size = 0;
        // Output that goes to a write procedure leaves nothing to fetch, the same error as for
        // file output.
        EXPECT_EQ(raised(c.p, [&] { pdf__get_buffer(c.p, &size); }), 1052);
    }
    // The received bytes are examined only after the context has gone, when no part of the output
    // can still be waiting in a buffer.
    ASSERT_GE(g_written.size(), 9u);
    EXPECT_EQ(g_written.substr(0, 9), "%PDF-1.6\n");
    EXPECT_NE(g_written.find(kProcset), std::string::npos);
}

TEST(DocumentBegin, MissingWriteProcedureRaises1100)
{
    Context c;
    EXPECT_EQ(raised(c.p, [&] {
        pdf__begin_document_callback(c.p, NULL, NULL);
    }), 1100);
    // The message has to name the parameter, so that a client can tell which argument was NULL.
    EXPECT_NE(errmsg(c.p).find("writeproc"), std::string::npos);
    EXPECT_EQ(scope(c.p), "object");
}

/* ---- output that cannot be opened ----------------------------------------------- */

namespace {
// The directory does not exist, so opening fails whatever rights the test runs with.
const char kBadPath[] = "/nonexistent-folvex-dir/sub/out.pdf";
}

TEST(DocumentBegin, UnopenableFileFailsSoftlyByDefault)
{
    Context c;
    int ret = 0;
    ASSERT_EQ(raised(c.p, [&] {
        ret = pdf__begin_document(c.p, kBadPath, 0, NULL);
    }), 0) << errmsg(c.p);
    // By default nothing is raised: the return value is -1, and the reason stays readable through
    // the error number and message.
    EXPECT_EQ(ret, -1);
    int num = pdc_get_errnum(c.p->pdc);
    // Any number from 1012 to 1039 is accepted, so the test is not tied to one particular cause of
    // the failed open.
    EXPECT_GE(num, 1012);
    EXPECT_LT(num, 1040);
    std::string msg = errmsg(c.p);
    EXPECT_NE(msg.find("PDF file"), std::string::npos) << msg;
    EXPECT_NE(msg.find(kBadPath), std::string::npos) << msg;

    /* nothing is left behind: a retry starts afresh */
    EXPECT_EQ(scope(c.p), "object");
    EXPECT_EQ(c.p->document, nullptr);
    EXPECT_EQ(c.p->doc_pages, nullptr);
    // The retry uses the same context on purpose; leftovers of the failed begin would get in its
    // way.
    EXPECT_EQ(begin_memory(c.p, NULL, &ret), 0) << errmsg(c.p);
    EXPECT_EQ(ret, 1);
}

TEST(DocumentBegin, UnopenableFileRaisesWhenPolicySaysSo)
{
    enum { by_option, by_context, by_openwarning };
    // Three separate routes must each turn the soft failure into an exception: the option of this
    // call, the policy of the context, and the debug switch 'o'.
    for (int how : {by_option, by_context, by_openwarning}) {
        Context c;
        const char *optlist = NULL;
        if (how == by_option)
            optlist = "errorpolicy exception";
        else if (how == by_context)
            c.p->errorpolicy = errpol_exception;
        else
            c.p->debug[(unsigned char) 'o'] = 1;

        int err = raised(c.p, [&] {
            pdf__begin_document(c.p, kBadPath, 0, optlist);
        });
        EXPECT_GE(err, 1012) << how;
        EXPECT_LT(err, 1040) << how;
        EXPECT_NE(errmsg(c.p).find("PDF file"), std::string::npos);
        EXPECT_EQ(scope(c.p), "object");
        // The exception leaves begin by another way than the return of -1, yet it has to release
        // the same data.
        EXPECT_EQ(c.p->doc_pages, nullptr);
        EXPECT_EQ(c.p->document, nullptr);
    }
    /* errorpolicy=return beats the 'o' switch */
    Context c;
    // The option of the single call has the last word: the switch alone would raise, but
    // "errorpolicy return" brings back the soft -1.
    c.p->debug[(unsigned char) 'o'] = 1;
    int ret = 0;
    EXPECT_EQ(raised(c.p, [&] {
        ret = pdf__begin_document(c.p, kBadPath, 0, "errorpolicy return");
    }), 0);
    EXPECT_EQ(ret, -1);
}

/* ---- option tables ---------------------------------------------------------------- */

namespace {
// Both option tests below share this type. Besides 0 and real error numbers, the end test uses -1
// for an option that must fail with something other than the page error.
struct OptCase {
    const char *optlist;
    int errnum;             /* 0: accepted */
};
}

TEST(DocumentOptions, BeginOptionsAcceptedOrRefused)
{
    static const OptCase cases[] = {
        {"pdfa PDF/A-1b", 1438},
        {"pdfx PDF/X-3", 1438},
        {"compatibility 1.7", 0},
        {"flush content", 0},
        {"passwordencoding winansi", 1438},
        {"attachmentpassword secret", 1438},
        {"masterpassword secret", 1438},
        {"userpassword secret", 1438},
        {"permissions noprint", 1438},
        {"update true", 1438},
        {"tagged true", 1438},
        {"lang en", 1438},
        {"search {filename index.pdx}", 0},
        {"groups {first second}", 0},
        {"optimize true", 1438},
        {"linearize true", 1438},
        {"inmemory true", 1438},
        {"tempdirname /tmp/folvex", 1438},
        {"hypertextencoding winansi", 0},
        {"moddate true", 0},
        {"destination {type fitwindow}", 0},
        {"destname chapter1", 0},
        {"action {}", 0},
        {"openmode bookmarks", 0},
        {"pagelayout SinglePage", 0},
        {"uri {http://example.org/}", 0},
        {"viewerpreferences {}", 0},
        {"autoxmp true", 1438},
        {"metadata {x}", 1438},
        {"errorpolicy return", 0},
        {"nosuchoption 1", 1420},
    };
    for (const OptCase &oc : cases) {
        // Each option gets a context of its own, so one that was accepted cannot influence the
        // next.
        Context c;
        int ret = 0;
        int err = begin_memory(c.p, oc.optlist, &ret);
        // For the unknown option the test asks only that some error is raised; the number in the
        // table serves as a marker and is not compared.
        if (oc.errnum == 1420) {
            EXPECT_NE(err, 0) << oc.optlist;
            continue;
        }
        EXPECT_EQ(err, oc.errnum) << oc.optlist << ": " << errmsg(c.p);
        if (oc.errnum == 0) {
            EXPECT_EQ(ret, 1) << oc.optlist;
            EXPECT_EQ(scope(c.p), "document") << oc.optlist;
        } else {
            // A known option that this edition lacks is refused with its own wording, which sets
            // it apart from a misspelt name.
            EXPECT_NE(errmsg(c.p).find("not supported in Folvex Vosk"),
                      std::string::npos) << errmsg(c.p);
            EXPECT_EQ(scope(c.p), "object");
            EXPECT_EQ(c.p->doc_pages, nullptr) << oc.optlist;
        }
    }
}

TEST(DocumentOptions, EndOptionsAcceptedOrRefused)
{
    /* accepted options are applied before the page check, which then
     * raises 2106; refused ones raise 1438 first */
    static const OptCase cases[] = {
        {"hypertextencoding winansi", 2106},
        {"moddate true", 2106},
        {"destination {type fitwindow}", 2106},
        {"destname chapter1", 2106},
        {"action {}", 2106},
        {"openmode thumbnails", 2106},
        {"pagelayout OneColumn", 2106},
        {"uri {http://example.org/}", 2106},
        {"viewerpreferences {}", 2106},
        {"autoxmp true", 1438},
        {"metadata {x}", 1438},
        {"compatibility 1.5", -1},  /* a begin-only option */
        {"groups {a}", -1},
    };
    for (const OptCase &oc : cases) {
        Context c;
        // No page is ever begun, so 2106 is the best an end can reach here, and it shows that the
        // option itself was let through.
        ASSERT_EQ(begin_memory(c.p, NULL), 0);
        int err = raised(c.p, [&] { pdf__end_document(c.p, oc.optlist); });
        if (oc.errnum == -1) {
            EXPECT_NE(err, 0) << oc.optlist;
            // An error of 2106 would mean the option list had been accepted and the page check
            // reached, so it does not count as a refusal.
            EXPECT_NE(err, 2106) << oc.optlist;
        } else {
            EXPECT_EQ(err, oc.errnum) << oc.optlist << ": " << errmsg(c.p);
        }
    }
}

TEST(DocumentOptions, VersionBoundValuesRaise1432)
{
    // The rows lie on both sides of each limit: attachments fail at 1.5 and pass at 1.6, and
    // TwoPageRight fails at 1.3 and passes at 1.5. The layers mode is refused whatever the
    // version.
    static const struct {
        const char *optlist;
        int errnum;
        const char *text;
    } cases[] = {
        {"compatibility 1.5 openmode attachments", 1432,
         "'openmode=attachments' is not supported in PDF 1.5"},
        {"compatibility 1.6 openmode attachments", 0, NULL},
        {"compatibility 1.4 pagelayout TwoPageLeft", 1432,
         "'pagelayout=TwoPageLeft' is not supported in PDF 1.4"},
        {"compatibility 1.3 pagelayout TwoPageRight", 1432,
         "'pagelayout=TwoPageRight' is not supported in PDF 1.3"},
        {"compatibility 1.5 pagelayout TwoPageRight", 0, NULL},
        {"openmode layers", 2026, "not supported in Folvex Vosk"},
    };
    for (const auto &tc : cases) {
        Context c;
        int err = begin_memory(c.p, tc.optlist);
        EXPECT_EQ(err, tc.errnum) << tc.optlist << ": " << errmsg(c.p);
        if (tc.text != NULL) {
            EXPECT_NE(errmsg(c.p).find(tc.text), std::string::npos)
                << errmsg(c.p);
        }
        if (err != 0) {
            /* the failed begin released what it had built */
            EXPECT_EQ(scope(c.p), "object");
            EXPECT_EQ(c.p->doc_pages, nullptr);
            EXPECT_EQ(c.p->document, nullptr);
            // The second begin has no options. An open mode or page layout left over from the
            // first would be checked again and raise once more.
            EXPECT_EQ(begin_memory(c.p, NULL), 0) << errmsg(c.p);
        }
    }
}

TEST(DocumentOptions, OpenModeSetBeforeBeginIsCheckedAtBegin)
{
    Context c;
    // The setter accepts the value because the version is not settled yet. The conflict with 1.4
    // appears only when begin sees both.
    ASSERT_EQ(raised(c.p, [&] { pdf_set_openmode(c.p, "attachments"); }), 0);
    EXPECT_EQ(begin_memory(c.p, "compatibility 1.4"), 1432);
    EXPECT_NE(errmsg(c.p).find("PDF 1.4"), std::string::npos);
}

TEST(DocumentOptions, DuplicateGroupRaises2146AndFreesPages)
{
    Context c;
    // The third name repeats the first, and the message must say which one it was.
    EXPECT_EQ(begin_memory(c.p, "groups {a b a}"), 2146);
    EXPECT_NE(errmsg(c.p).find("'a'"), std::string::npos) << errmsg(c.p);
    EXPECT_EQ(c.p->doc_pages, nullptr);
    // The same names are accepted now, which shows that the group list of the failed begin is
    // gone; otherwise 'a' would count as a duplicate again.
    EXPECT_EQ(begin_memory(c.p, "groups {a b}"), 0) << errmsg(c.p);
}

/* ---- document identifier ----------------------------------------------------------- */

TEST(DocumentBegin, IdentifierDependsOnlyOnInfoUnderPtfrun)
{
    unsigned char ids[3][16];
    for (int i = 0; i < 3; i++) {
        Context c;
        // Runs 0 and 1 have the flag set and must agree with each other, while run 2 goes without
        // it and must differ.
        c.p->pdc->ptfrun = i < 2;
        ASSERT_EQ(begin_memory(c.p, NULL), 0);
        // The 16 bytes are copied out because they belong to the output of a context that ends
        // with this round.
        std::memcpy(ids[i], c.p->out->id[1], 16);
    }
    EXPECT_EQ(std::memcmp(ids[0], ids[1], 16), 0);
    EXPECT_NE(std::memcmp(ids[0], ids[2], 16), 0);
}

/* ---- parameter setters ----------------------------------------------------------------- */

TEST(DocumentSetters, KeywordSettersStoreOrRaise1206)
{
    // Keywords are matched without regard to case, as "CONTENT" shows, and an empty string is
    // accepted for flush and openmode. A refused value raises 1206 with the key and the value in
    // the message.
    static const struct {
        void (*setter)(PDF *, const char *);
        const char *value;
        int errnum;
        const char *key;
    } cases[] = {
        {pdf_set_flush, "heavy", 0, NULL},
        {pdf_set_flush, "CONTENT", 0, NULL},
        {pdf_set_flush, "sometimes", 1206, "'flush'"},
        {pdf_set_flush, "", 0, NULL},
        {pdf_set_compatibility, "1.3", 0, NULL},
        {pdf_set_compatibility, "1.8", 1206, "'compatibility'"},
        {pdf_set_openmode, "fullscreen", 0, NULL},
        {pdf_set_openmode, "", 0, NULL},
        {pdf_set_openmode, "wide", 1206, "'openmode'"},
    };
    for (const auto &tc : cases) {
        Context c;
        int err = raised(c.p, [&] { tc.setter(c.p, tc.value); });
        EXPECT_EQ(err, tc.errnum) << tc.value;
        if (tc.key != NULL) {
            EXPECT_NE(errmsg(c.p).find(tc.key), std::string::npos);
            EXPECT_NE(errmsg(c.p).find(tc.value), std::string::npos);
        }
    }

    // The second half uses one context for several setters and looks at what they stored before
    // any document is begun.
    Context c;
    ASSERT_EQ(raised(c.p, [&] {
        pdf_set_flush(c.p, "none");
        pdf_set_compatibility(c.p, "1.5");
        pdf_set_openmode(c.p, "");
        pdf_set_uri(c.p, "http://example.org/");
        // The second address replaces the first instead of being added to it, as the comparison
        // below shows.
        pdf_set_uri(c.p, "http://example.net/");
    }), 0);
    // The setters create the document data on demand, since begin has not run at this point.
    ASSERT_NE(c.p->document, nullptr);
    EXPECT_EQ(c.p->document->flush, pdc_flush_none);
    EXPECT_EQ(c.p->flush, 0);
    EXPECT_EQ(c.p->compatibility, 15);
    EXPECT_EQ(c.p->pdc->compatibility, 15);
    // The empty string given to the setter is stored as the mode none.
    EXPECT_EQ(c.p->document->openmode, openmode_none);
    EXPECT_STREQ(c.p->document->uri, "http://example.net/");

    /* settings made before the begin reach the document */
    ASSERT_EQ(begin_memory(c.p, NULL), 0) << errmsg(c.p);
    EXPECT_EQ(fetch(c.p).substr(0, 9), "%PDF-1.5\n");
}

TEST(DocumentSetters, FlushIgnoredUnderForeignBinding)
{
    static char java[] = "Java";
    static char cpp[] = "C++";
    Context c;
    // The context's own pointer is kept and put back at the end, so that deletion never meets one
    // of the static arrays above.
    char *saved = c.p->pdc->binding;

    c.p->pdc->binding = java;
    EXPECT_EQ(raised(c.p, [&] { pdf_set_flush(c.p, "none"); }), 0);
    EXPECT_EQ(c.p->document, nullptr);
    // Under this binding the call returns before it looks at the value, so even an invalid keyword
    // raises nothing.
    EXPECT_EQ(raised(c.p, [&] { pdf_set_flush(c.p, "bogus"); }), 0);

    // C++ is not treated as foreign: the setter works as it does for a C client and creates the
    // document data.
    c.p->pdc->binding = cpp;
    EXPECT_EQ(raised(c.p, [&] { pdf_set_flush(c.p, "none"); }), 0);
    ASSERT_NE(c.p->document, nullptr);
    EXPECT_EQ(c.p->document->flush, pdc_flush_none);

    c.p->pdc->binding = saved;
}


/* ---- catalog ---------------------------------------------------------------------------- */

TEST(DocumentCatalog, EntriesFollowTheDocumentSettings)
{
    static const struct {
        const char *optlist;
        // The text is compared whole, so the order counts: the page layout comes before the page
        // mode. The default mode and none both write no entry.
        const char *entries;    /* between the /Pages line and ">>" */
    } cases[] = {
        {NULL, ""},
        {"openmode none", ""},
        {"openmode bookmarks", "/PageMode/UseOutlines\n"},
        {"openmode fullscreen pagelayout TwoColumnRight",
         "/PageLayout/TwoColumnRight\n/PageMode/FullScreen\n"},
        {"compatibility 1.7 openmode attachments",
         "/PageMode/UseAttachments\n"},
        {"uri {http://example.org/}",
         "/URI<</Base(http://example.org/)>>\n"},
    };
    for (const auto &tc : cases) {
        Context c;
        ASSERT_EQ(begin_memory(c.p, tc.optlist), 0) << errmsg(c.p);
        (void) fetch(c.p);
        // The header and the first object have just been fetched and dropped, so the next fetch
        // holds only what the call below writes.
        pdc_id root = PDC_BAD_ID;
        ASSERT_EQ(raised(c.p, [&] {
            root = pdf_write_pages_and_catalog(c.p, PDC_BAD_ID);
        }), 0) << errmsg(c.p);
        // Number 1 went to the procset and 2 to the page tree root, which leaves 3 for the
        // catalog.
        EXPECT_EQ(root, 3);
        std::string expected = std::string("3 0 obj\n<</Type/Catalog\n") +
                               "/Pages 2 0 R\n" + tc.entries +
                               ">>\nendobj\n";
        // The match is exact, so nothing but the catalog may appear. Object 2 is referred to but
        // not written while the document has no pages.
        EXPECT_EQ(fetch(c.p), expected) << (tc.optlist ? tc.optlist : "");
    }
}

TEST(DocumentCatalog, FirstBookmarkTurnsAutoOpenmodeIntoUseOutlines)
{
    Context c;
    ASSERT_EQ(begin_memory(c.p, NULL), 0);
    // Called directly in place of a first bookmark. The mode is still automatic here, because
    // begin was given no openmode.
    pdf_fix_openmode(c.p);
    (void) fetch(c.p);
    ASSERT_EQ(raised(c.p, [&] {
        pdf_write_pages_and_catalog(c.p, PDC_BAD_ID);
    }), 0);
    EXPECT_NE(fetch(c.p).find("/PageMode/UseOutlines\n"), std::string::npos);
}

TEST(DocumentSetters, FixOpenmodeTurnsAutoIntoBookmarks)
{
    Context c;
    ASSERT_EQ(begin_memory(c.p, NULL), 0);
    pdf_fix_openmode(c.p);
    EXPECT_EQ(c.p->document->openmode, openmode_bookmarks);

    Context d;
    // A mode the client chose itself must survive: only the automatic one may turn into bookmarks.
    ASSERT_EQ(begin_memory(d.p, "openmode none"), 0);
    pdf_fix_openmode(d.p);
    EXPECT_EQ(d.p->document->openmode, openmode_none);
}

/* ---- through the public interface -------------------------------------------------- */

TEST(DocumentInterface, SoftFailureAndFileOutput)
{
    PDF *p = PDF_new();
    ASSERT_NE(p, nullptr);
    // No try level surrounds this call, so the failure has to come back as a return value.
    EXPECT_EQ(PDF_begin_document(p, kBadPath, 0, ""), -1);
    int num = PDF_get_errnum(p);
    EXPECT_GE(num, 1012);
    EXPECT_LT(num, 1040);
    EXPECT_NE(std::string(PDF_get_errmsg(p)).find("PDF file"),
              std::string::npos);
    // The two queries before this line must not replace the name of the function that failed.
    EXPECT_STREQ(PDF_get_apiname(p), "PDF_begin_document");

    /* a retry to a file works; deleting the context closes it */
    char path[] = "/tmp/folvex_docXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp is used only to reserve a unique name. The descriptor is closed because the library
    // opens the file by its path.
    close(fd);
    EXPECT_EQ(PDF_begin_document(p, path, 0, ""), 1);
    // The document is still open at this point, so deletion alone has to bring the header to disk.
    PDF_delete(p);

    FILE *fp = std::fopen(path, "rb");
    ASSERT_NE(fp, nullptr);
    char head[64] = {0};
    size_t n = std::fread(head, 1, sizeof head - 1, fp);
    std::fclose(fp);
    std::remove(path);
    ASSERT_GE(n, 9u);
    EXPECT_EQ(std::string(head, 9), "%PDF-1.6\n");
}

TEST(DocumentInterface, InMemoryBufferThroughGetBuffer)
{
    PDF *p = PDF_new();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PDF_begin_document(p, "", 0, "compatibility 1.3"), 1);
    long size = 0;
    const char *buf = PDF_get_buffer(p, &size);
    ASSERT_NE(buf, nullptr);
    // The size is checked before nine bytes are copied out of the buffer, which need not end in a
    // zero.
    ASSERT_GE(size, 9);
    EXPECT_EQ(std::string(buf, 9), "%PDF-1.3\n");
    buf = PDF_get_buffer(p, &size);
    // The first call consumed everything written so far and nothing was added since, so the second
    // reports a size of 0.
    EXPECT_EQ(size, 0);
    PDF_delete(p);
}
