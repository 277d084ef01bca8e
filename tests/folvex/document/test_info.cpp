/* Document information: storing entries (key and value checks, hypertext
 * conversion, replacement), the information dictionary as written, the
 * document digest fed from the keys, and the two interface functions. */
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "folvex.h"
#include "pdf_fixture.h"
#include "temp_files.h"
#include "p_document.h"
#include "p_page.h"
#include "p_hyper.h"
#include "p_intern.h"
#include "pc_core.h"
#include "pc_md5.h"
#include "pc_output.h"
#include "pc_util.h"

namespace {




// Returns what raised() gives back: 0 when the call went through, otherwise the error number. With
// the default len of 0 the library measures the value itself, which is how the 65536 byte value
// further down gets reported with its full length.
int set_info(PDF *p, const char *key, const char *value, int len = 0)
{
    return raised(p, [&] { pdf__set_info(p, key, value, len); });
}

/* the entries as (key, value) pairs, newest first */
std::vector<std::pair<std::string, std::string>> entries(PDF *p)
{
    std::vector<std::pair<std::string, std::string>> v;
    // The list is walked from its head, where new keys are linked in. The value is copied by
    // vallen and not as a C string, because a UTF-16 value holds zero bytes; "A" alone is 00 41.
    for (pdf_info *i = p->userinfo; i != NULL; i = i->next)
        v.emplace_back(i->key, std::string(i->value, (size_t) i->vallen));
    return v;
}


/* begins an in-memory document and drops its header */
void begin_memory(PDF *p)
{
    // An empty file name selects output to memory. The fetch() afterwards discards what has been
    // written so far, so the next fetch() returns only what a test writes itself. body() relies on
    // that when it expects the object line at offset 0.
    ASSERT_EQ(raised(p, [&] { pdf__begin_document(p, "", 0, NULL); }), 0)
        << errmsg(p);
    (void) fetch(p);
}

/* the information dictionary of the document begun on p */
std::string write_info(PDF *p, bool moddate, pdc_id *id = NULL)
{
    // Stays PDC_BAD_ID if the call raises, so the caller does not get an uninitialised id.
    pdc_id info_id = PDC_BAD_ID;
    EXPECT_EQ(raised(p, [&] { info_id = pdf_write_info(p, moddate); }), 0)
        << errmsg(p);
    if (id != NULL)
        *id = info_id;
    return fetch(p);
}

/* true for a PDF date "D:YYYYMMDDHHmmSS" followed by "Z" or "+HH'mm'" */
bool is_pdf_date(const std::string &d)
{
    // The bounds test comes first, so a string that is too short yields false instead of an index
    // past its end.
    auto digits = [&](size_t from, size_t n) {
        if (from + n > d.size())
            return false;
        for (size_t i = from; i < from + n; i++)
            if (d[i] < '0' || d[i] > '9')
                return false;
        return true;
    };
    if (d.compare(0, 2, "D:") != 0 || !digits(2, 14))
        return false;
    // 17 characters are "D:" (2), the digits (14) and "Z". The longer form has 23: the sign at 16,
    // hours at 17 and 18, a quote at 19, minutes at 20 and 21, and a closing quote at 22.
    if (d.size() == 17)
        return d[16] == 'Z';
    return d.size() == 23 && (d[16] == '+' || d[16] == '-') &&
           digits(17, 2) && d[19] == '\'' && digits(20, 2) && d[22] == '\'';
}

/* replaces each date string "(D:...)" by "(DATE)", collecting the dates;
 * a malformed date is left as "(BAD:...)" */
std::string mask_dates(const std::string &text,
                       std::vector<std::string> *dates = NULL)
{
    std::string out;
    size_t pos = 0;
    // pos marks the end of the text already copied. An opening "(D:" without a closing parenthesis
    // ends the loop, and the rest is appended unchanged. "a(D:x)b" becomes "a(BAD:D:x)b", since
    // the collected date keeps its "D:" prefix.
    for (;;) {
        size_t at = text.find("(D:", pos);
        if (at == std::string::npos)
            break;
        size_t end = text.find(')', at);
        if (end == std::string::npos)
            break;
        std::string d = text.substr(at + 1, end - at - 1);
        out += text.substr(pos, at - pos);
        out += is_pdf_date(d) ? "(DATE)" : "(BAD:" + d + ")";
        if (dates != NULL)
            dates->push_back(d);
        pos = end + 1;
    }
    return out + text.substr(pos);
}

/* the dictionary text after its object number line */
std::string body(const std::string &dict, pdc_id id)
{
    // For id 5 the text must start with "5 0 obj\n", which ties the id returned by pdf_write_info
    // to the object really written. Dates are masked because they change from run to run.
    std::string head = std::to_string(id) + " 0 obj\n";
    EXPECT_EQ(dict.compare(0, head.size(), head), 0) << dict;
    return mask_dates(dict.substr(head.size()));
}

// The end shared by dictionaries written without a binding. Parentheses inside a PDF string appear
// escaped, hence the doubled backslashes here.
const char kTail[] = "/Producer (Folvex Vosk 7.0.5 \\(Linux\\))\n>>\nendobj\n";

} // namespace

/* ---- the dictionary as written -------------------------------------------------- */

TEST(InfoWrite, EntriesNewestFirstThenDatesAndProducer)
{
    Context c;
    begin_memory(c.p);
    // This value has both parentheses and a final backslash. Left unescaped, that backslash would
    // swallow the closing parenthesis of the string.
    ASSERT_EQ(set_info(c.p, "Title", "A (first) try\\"), 0) << errmsg(c.p);
    ASSERT_EQ(set_info(c.p, "Author", "Ann"), 0) << errmsg(c.p);
    // Trapped is expected as the name /True, while the other entries are written as strings in
    // parentheses.
    ASSERT_EQ(set_info(c.p, "Trapped", "True"), 0) << errmsg(c.p);

    pdc_id id = PDC_BAD_ID;
    std::string dict = write_info(c.p, false, &id);
    EXPECT_GT(id, 1);
    EXPECT_EQ(body(dict, id),
              "<</Trapped /True\n/Author (Ann)\n"
              "/Title (A \\(first\\) try\\\\)\n"
              "/CreationDate (DATE)\n" + std::string(kTail));
}

TEST(InfoWrite, EmptyListModDateAndBinding)
{
    struct Case {
        bool moddate;
        const char *binding;
        const char *expect;
    } cases[] = {
        {false, NULL,
         "<</CreationDate (DATE)\n"
         "/Producer (Folvex Vosk 7.0.5 \\(Linux\\))\n>>\nendobj\n"},
        {true, NULL,
         "<</CreationDate (DATE)\n/ModDate (DATE)\n"
         "/Producer (Folvex Vosk 7.0.5 \\(Linux\\))\n>>\nendobj\n"},
        {false, "Python",
         "<</CreationDate (DATE)\n"
         "/Producer (Folvex Vosk 7.0.5 \\(Python/Linux\\))\n>>\nendobj\n"},
    };
    for (const Case &k : cases) {
        // A new context per case keeps the binding and the list of one row out of the next.
        Context c;
        if (k.binding != NULL)
            c.p->pdc->binding = pdc_strdup(c.p->pdc, k.binding);
        begin_memory(c.p);
        pdc_id id = PDC_BAD_ID;
        std::string dict = write_info(c.p, k.moddate, &id);
        EXPECT_EQ(body(dict, id), k.expect);

        /* both dates are the same instant */
        std::vector<std::string> dates;
        (void) mask_dates(dict, &dates);
        // An assertion that stops the test, because dates[1] is read below. The dates come from
        // the raw dictionary, as body() returns only masked text.
        ASSERT_EQ(dates.size(), k.moddate ? 2u : 1u);
        if (k.moddate) {
            EXPECT_EQ(dates[0], dates[1]);
        }
    }
}

/* ---- storing entries ---------------------------------------------------------------- */

TEST(InfoSet, SameKeyReplacesValueInPlaceAndCaseMatters)
{
    // After "one" and "me" the list is Author, Title. Setting Title again changes the value but
    // not the position, and "title" differs in case, so it is a new key at the head: title,
    // Author, Title.
    Context c;
    ASSERT_EQ(set_info(c.p, "Title", "one"), 0);
    ASSERT_EQ(set_info(c.p, "Author", "me"), 0);
    ASSERT_EQ(set_info(c.p, "Title", "two"), 0);
    ASSERT_EQ(set_info(c.p, "title", "three"), 0);

    using E = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(entries(c.p),
              (E{{"title", "three"}, {"Author", "me"}, {"Title", "two"}}));
    ASSERT_NE(pdf_have_infokey(c.p, "Title"), nullptr);
    EXPECT_EQ(std::string(pdf_have_infokey(c.p, "Title")->value), "two");
    EXPECT_EQ(pdf_have_infokey(c.p, "Subject"), nullptr);
    EXPECT_EQ(pdf_have_infokey(c.p, NULL), nullptr);

    // Cleaning up must also reset the head pointer, otherwise the list would still be reachable
    // through freed entries.
    pdf_cleanup_info(c.p);
    EXPECT_EQ(c.p->userinfo, nullptr);
}

TEST(InfoSet, RefusedEntriesRaiseAndLeaveTheListAlone)
{
    // One byte more than the maximum of 65535. The string must outlive the table, which keeps only
    // the pointer from c_str().
    std::string big(65536, 'x');
    struct Case {
        const char *key;
        const char *value;
        int len;
        int err;
        const char *msg;
    } cases[] = {
        {NULL, "v", 0, 1100, "Parameter 'key' is empty"},
        {"", "v", 0, 1100, "Parameter 'key' is empty"},
        {"Subject", NULL, 0, 1100, "Parameter 'value' is empty"},
        {"Subject", "", 0, 1100, "Parameter 'value' is empty"},
        {"Subject", "v", -1, 1117,
         "String length has bad value -1 (minimum 0, maximum 65535)"},
        {"Subject", big.c_str(), 0, 1117,
         "String length has bad value 65536 (minimum 0, maximum 65535)"},
        {"Producer", "me", 0, 1110,
         "String parameter 'key' has bad value 'Producer'"},
        {"CreationDate", "D:2000", 0, 1110,
         "String parameter 'key' has bad value 'CreationDate'"},
        {"ModDate", "D:2000", 0, 1110,
         "String parameter 'key' has bad value 'ModDate'"},
        {"GTS_PDFXVersion", "x", 0, 1110,
         "String parameter 'key' has bad value 'GTS_PDFXVersion'"},
        {"GTS_PDFXConformance", "x", 0, 1110,
         "String parameter 'key' has bad value 'GTS_PDFXConformance'"},
        {"ISO_PDFEVersion", "x", 0, 1110,
         "String parameter 'key' has bad value 'ISO_PDFEVersion'"},
        /* the key is checked as it will be written */
        {"\xEF\xBB\xBFProducer", "me", 0, 1110,
         "String parameter 'key' has bad value 'Producer'"},
        {"Trapped", "Maybe", 0, 1206,
         "Bad parameter 'Maybe' for key 'Trapped'"},
        {"Trapped", "true", 0, 1206,
         "Bad parameter 'true' for key 'Trapped'"},
        {"Trapped", "Unknownx", 7, 0, NULL},    /* only "Unknown" is read */
    };
    for (const Case &k : cases) {
        Context c;
        // One valid entry is stored first. If a refused entry were linked in anyway, it would show
        // up as a new head or as a second element.
        ASSERT_EQ(set_info(c.p, "Keywords", "kept"), 0);
        EXPECT_EQ(set_info(c.p, k.key, k.value, k.len), k.err)
            << (k.key ? k.key : "(null)");
        // The row with error 0 skips these checks, since its entry is accepted: a length of 7 cuts
        // "Unknownx" to "Unknown".
        if (k.err != 0) {
            EXPECT_EQ(errmsg(c.p), k.msg);
            ASSERT_NE(c.p->userinfo, nullptr);
            EXPECT_EQ(c.p->userinfo->next, nullptr);
            EXPECT_STREQ(c.p->userinfo->key, "Keywords");
        }
    }
}

TEST(InfoSet, TrappedAcceptsTheThreeWordsWrittenAsNames)
{
    for (const char *word : {"True", "False", "Unknown"}) {
        Context c;
        begin_memory(c.p);
        ASSERT_EQ(set_info(c.p, "Trapped", word), 0) << errmsg(c.p);
        std::string dict = write_info(c.p, false);
        // As the only entry, Trapped must follow "<<" directly, and the slash before the word
        // shows that it is a name and not a string.
        EXPECT_NE(dict.find(std::string("<</Trapped /") + word + "\n"),
                  std::string::npos)
            << dict;
    }
}

// Values marked FE FF are UTF-16, those marked EF BB BF are UTF-8. If each character fits in one
// byte, the mark goes and single bytes are stored: 00 41 00 E4 becomes 41 E4. U+4E2D does not fit,
// so that text is kept, or converted, as UTF-16 with its mark.
TEST(InfoSet, ValuesBecomePdfTextStrings)
{
    struct Case {
        const char *name;
        std::string value;
        std::string stored;
    } cases[] = {
        {"plain", "abc", "abc"},
        {"utf16 reducible", std::string("\xFE\xFF\0A\0\xE4", 6), "A\xE4"},
        {"utf16 kept", std::string("\xFE\xFF\x4E\x2D\0A", 6),
         std::string("\xFE\xFF\x4E\x2D\0A", 6)},
        {"utf8 with mark", "\xEF\xBB\xBF\xC3\xA4", "\xE4"},
        {"utf8 kept", "\xEF\xBB\xBF\xE4\xB8\xAD",
         std::string("\xFE\xFF\x4E\x2D", 4)},
    };
    for (const Case &k : cases) {
        Context c;
        begin_memory(c.p);
        // The length is passed explicitly because the UTF-16 samples contain zero bytes.
        ASSERT_EQ(set_info(c.p, "Subject", k.value.data(),
                           (int) k.value.size()),
                  0)
            << k.name << ": " << errmsg(c.p);
        ASSERT_NE(c.p->userinfo, nullptr);
        EXPECT_EQ(std::string(c.p->userinfo->value,
                              (size_t) c.p->userinfo->vallen),
                  k.stored)
            << k.name;

        /* written whole, zero bytes included */
        std::string dict = write_info(c.p, false);
        // The stored bytes can be compared as they are, since no sample contains a parenthesis or
        // backslash that would be escaped.
        EXPECT_NE(dict.find("<</Subject (" + k.stored + ")\n"),
                  std::string::npos)
            << k.name << ": " << dict;
    }
}

TEST(InfoSet, EightBitKeyBecomesUtf8NameWrittenEscaped)
{
    Context c;
    begin_memory(c.p);
    // FC and DF are single byte characters. In UTF-8 they become C3 BC and C3 9F, and in the
    // dictionary each of these four bytes is written as # and two hex digits.
    ASSERT_EQ(set_info(c.p, "Gr\xFC\xDF", "x"), 0) << errmsg(c.p);
    ASSERT_NE(c.p->userinfo, nullptr);
    EXPECT_STREQ(c.p->userinfo->key, "Gr\xC3\xBC\xC3\x9F");
    std::string dict = write_info(c.p, false);
    EXPECT_NE(dict.find("<</Gr#C3#BC#C3#9F (x)\n"), std::string::npos)
        << dict;
}

/* ---- digest and lifetime ---------------------------------------------------------------- */

TEST(InfoDigest, KeysNewestFirstSeedTheIdentifier)
{
    Context c;
    // Has to be set before the document begins. With it the identifier depends on the keys alone,
    // so the test can compute it.
    c.p->pdc->ptfrun = pdc_true;
    ASSERT_EQ(set_info(c.p, "Title", "t"), 0);
    ASSERT_EQ(set_info(c.p, "Author", "a"), 0);
    // Replacing the value must not feed the key a second time, so the digest covers "AuthorTitle",
    // 11 bytes, without a second "Title".
    ASSERT_EQ(set_info(c.p, "Title", "u"), 0);
    // The entries are stored before this call because the identifier is already fixed when the
    // document begins.
    begin_memory(c.p);

    unsigned char md[16];
    pdc_MD5_CTX ctx;
    pdc_MD5_Init(&ctx);
    pdc_MD5_Update(&ctx, (const unsigned char *) "AuthorTitle", 11);
    pdc_MD5_Final(md, &ctx);
    EXPECT_EQ(std::memcmp(c.p->out->id[1], md, 16), 0);
}

TEST(InfoLifetime, EntriesBeforeTheDocumentAreWrittenAndThenDropped)
{
    Context c;
    ASSERT_EQ(set_info(c.p, "Creator", "tool"), 0);
    begin_memory(c.p);
    std::string dict = write_info(c.p, false);
    EXPECT_NE(dict.find("<</Creator (tool)\n"), std::string::npos) << dict;

    /* cleaning up the document empties the list */
    ASSERT_EQ(raised(c.p, [&] { pdf_cleanup_document(c.p); }), 0);
    EXPECT_EQ(c.p->userinfo, nullptr);
}

/* ---- the interface ---------------------------------------------------------------------- */

namespace {

/* Runs body inside a client try level; true when an exception reached the
 * level.  body must not own objects with destructors: the jump skips it. */
template <class F>
bool client_raised(PDF *p, F body)
{
    // setjmp returns 0 on the direct call and body runs. An exception jumps back here with a
    // non-zero result, which skips body. Both paths then go through pdf_catch, whose result tells
    // whether there was an exception.
    if (setjmp(pdf_jbuf(p)->jbuf) == 0)
        body();
    return pdf_catch(p) != 0;
}

// Blocks allocated and not yet freed through the three functions below. The test using it resets
// it first.
long g_live;

// A failed allocation is not counted, since no matching free would follow.
void *count_alloc(PDF *, size_t size, const char *)
{
    void *m = std::malloc(size);
    if (m != NULL)
        g_live++;
    return m;
}

// With a null pointer realloc acts as malloc and gives a new block. Otherwise one block takes the
// place of another and the count stays.
void *count_realloc(PDF *, void *mem, size_t size, const char *)
{
    if (mem == NULL)
        g_live++;
    return std::realloc(mem, size);
}

// Freeing a null pointer does nothing, so it must not lower the count.
void count_free(PDF *, void *mem)
{
    if (mem != NULL)
        g_live--;
    std::free(mem);
}

} // namespace

// PDF_set_info has no length argument, so the end of a UTF-16 value is found by its 00 00 pair.
// The single zero byte in 00 41 does not end it, and 6 bytes are stored, mark included.
TEST(InfoInterface, SetInfoMeasuresUtf16ValuesAndSetInfo2TakesLength)
{
    PDF *p = PDF_new();
    ASSERT_NE(p, nullptr);
    bool thrown = client_raised(p, [&] {
        PDF_begin_document(p, "", 0, "");
        PDF_set_info(p, "Subject",
                     "\xFE\xFF\x4E\x2D\0A\0\0trailing");   /* ends at 00 00 */
        // Only the first three bytes count. The comparison with "abc" below also needs the stored
        // copy to end in a zero byte.
        PDF_set_info2(p, "Title", "abcdef", 3);
        PDF_set_info(p, "Keywords", "k");
    });
    EXPECT_FALSE(thrown) << PDF_get_errmsg(p);
    ASSERT_NE(pdf_have_infokey(p, "Subject"), nullptr);
    pdf_info *s = pdf_have_infokey(p, "Subject");
    EXPECT_EQ(std::string(s->value, (size_t) s->vallen),
              std::string("\xFE\xFF\x4E\x2D\0A", 6));
    ASSERT_NE(pdf_have_infokey(p, "Title"), nullptr);
    EXPECT_STREQ(pdf_have_infokey(p, "Title")->value, "abc");
    PDF_delete(p);
}

TEST(InfoInterface, ErrorsReachTheClient)
{
    struct Case {
        const char *key;
        const char *value;
        int err;
        const char *msg;
    } cases[] = {
        {"Subject", NULL, 1100, "Parameter 'value' is empty"},
        {"ModDate", "D:2000", 1110,
         "String parameter 'key' has bad value 'ModDate'"},
        {"Trapped", "Maybe", 1206, "Bad parameter 'Maybe' for key 'Trapped'"},
    };
    for (const Case &k : cases) {
        PDF *p = PDF_new();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(client_raised(p, [&] { PDF_set_info(p, k.key, k.value); }));
        // Number, message and function name are read through p, so this has to happen before
        // PDF_delete.
        EXPECT_EQ(PDF_get_errnum(p), k.err);
        EXPECT_STREQ(PDF_get_errmsg(p), k.msg);
        EXPECT_STREQ(PDF_get_apiname(p), "PDF_set_info");
        PDF_delete(p);
    }

    /* allowed in object, document and page scope only */
    PDF *p = PDF_new();
    ASSERT_NE(p, nullptr);
    // Sets the scope directly, without beginning a template, to reach a state in which the call is
    // refused.
    PDF_SET_STATE(p, pdf_state_template);
    EXPECT_TRUE(client_raised(p, [&] { PDF_set_info2(p, "Title", "x", 1); }));
    EXPECT_EQ(PDF_get_errnum(p), 2100);
    EXPECT_STREQ(PDF_get_apiname(p), "PDF_set_info2");
    // No template was really begun, so the object scope is put back before the context is deleted.
    PDF_SET_STATE(p, pdf_state_object);
    PDF_delete(p);
}

// The context itself comes from the counting functions too. A final count of 0 therefore covers
// both the entries and the context, although no document was ever begun to clean them up.
TEST(InfoInterface, EntriesSetBeforeAnyDocumentAreFreedWithTheContext)
{
    g_live = 0;
    PDF *p = PDF_new2(NULL, count_alloc, count_realloc, count_free, NULL);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(client_raised(p, [&] {
        PDF_set_info(p, "Creator", "test");
        PDF_set_info(p, "Author", "someone");
    }));
    PDF_delete(p);
    EXPECT_EQ(g_live, 0);
}

/* ---- read back by independent readers -------------------------------------------------- */

namespace {

// Returns the standard output of a shell command; callers add 2>&1 to get error messages as well.
// If the command cannot be started the result is empty.
std::string run(const std::string &cmd)
{
    std::string out;
    FILE *f = popen(cmd.c_str(), "r");
    if (f == NULL)
        return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    int status = pclose(f);
    // The status is the raw wait status, so on Linux an exit code of 3 is shown as 768. Appending
    // it makes a failed command visible in the test output.
    if (status != 0)
        out += "\n[exit status " + std::to_string(status) + "]";
    return out;
}

/* the value of a "Name:   value" line of pdfinfo's report */
std::string field(const std::string &report, const std::string &name)
{
    std::string head = name + ":";
    size_t at = 0;
    // A match counts only at the start of a line. For "Pages", the text "x Pages: 2\nPages: 1"
    // gives "1", as the first match is skipped.
    while ((at = report.find(head, at)) != std::string::npos) {
        if (at == 0 || report[at - 1] == '\n')
            break;
        at += head.size();
    }
    if (at == std::string::npos)
        return "";
    size_t from = report.find_first_not_of(' ', at + head.size());
    size_t end = report.find('\n', at);
    // With no value after the colon, from stops at the newline itself, equals end, and the result
    // is empty. If the last line has no newline, end is npos and substr returns everything up to
    // the end.
    if (from == std::string::npos || from > end)
        return "";
    return report.substr(from, end - from);
}

} // namespace

TEST(InfoReadBack, DictionaryPassesQpdfAndPdfinfo)
{
    if (std::system("command -v qpdf >/dev/null 2>&1 && "
                    "command -v pdfinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf or pdfinfo not installed";

    Context c;
    PDF *p = c.p;
    // Set before the document begins, unlike the three entries below, so the file read back holds
    // entries from both phases.
    ASSERT_EQ(set_info(p, "Creator", "info test"), 0);
    ASSERT_EQ(raised(p, [&] { pdf__begin_document(p, "", 0, NULL); }), 0)
        << errmsg(p);
    ASSERT_EQ(set_info(p, "Title", "\xEF\xBB\xBF\xE4\xB8\xAD (A)"), 0);
    ASSERT_EQ(set_info(p, "Author", "J\xFCrgen"), 0);
    ASSERT_EQ(set_info(p, "Trapped", "False"), 0);

    /* the information dictionary, then the least page tree around it */
    pdc_id info_id = PDC_BAD_ID;
    ASSERT_EQ(raised(p, [&] {
        pdc_output *out = p->out;
        info_id = pdf_write_info(p, pdc_true);
        pdc_id pages_id = pdf_write_pages_tree(p);
        // No page was made through the library, so there may be no page tree id yet. One is then
        // allocated here for the tree written by hand.
        if (pages_id == PDC_BAD_ID)
            pages_id = pdc_alloc_id(out);
        // Page and page tree refer to each other, so both ids must exist before either object is
        // written.
        pdc_id page_id = pdc_alloc_id(out);
        pdc_id root_id = pdc_alloc_id(out);
        pdc_begin_obj(out, page_id);
        pdc_printf(out, "<</Type/Page/Parent %ld 0 R/MediaBox[0 0 200 100]"
                        ">>\nendobj\n", pages_id);
        pdc_begin_obj(out, pages_id);
        pdc_printf(out, "<</Type/Pages/Kids[%ld 0 R]/Count 1>>\nendobj\n",
                   page_id);
        pdc_begin_obj(out, root_id);
        pdc_printf(out, "<</Type/Catalog/Pages %ld 0 R>>\nendobj\n",
                   pages_id);
        // The cross-reference table records where each object starts, so it can be written only
        // after the last object. The trailer follows and names the information dictionary and the
        // catalog.
        pdc_write_xref(out);
        pdc_write_trailer(out, info_id, root_id, 0, -1, -1, -1);
    }), 0) << errmsg(p);

    std::string pdf = fetch(p);
    std::string path = temp_name("info", "doc") + ".pdf";
    // Binary mode keeps the bytes unchanged, so the offsets in the cross-reference table stay
    // right.
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(pdf.data(), 1, pdf.size(), f);
    std::fclose(f);

    std::string check = run("qpdf --check '" + path + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors"),
              std::string::npos)
        << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;

    std::string info = run("pdfinfo -enc UTF-8 '" + path + "' 2>&1");
    // The title went in as UTF-8, was stored as UTF-16 and is converted back by pdfinfo, with the
    // parentheses unescaped. The author went in as single bytes, so its FC comes back as C3 BC.
    EXPECT_EQ(field(info, "Title"), "\xE4\xB8\xAD (A)") << info;
    EXPECT_EQ(field(info, "Author"), "J\xC3\xBCrgen") << info;
    EXPECT_EQ(field(info, "Creator"), "info test") << info;
    EXPECT_EQ(field(info, "Producer"), "Folvex Vosk 7.0.5 (Linux)") << info;
    EXPECT_NE(field(info, "CreationDate"), "") << info;
    EXPECT_EQ(field(info, "ModDate"), field(info, "CreationDate")) << info;
    EXPECT_EQ(field(info, "Pages"), "1") << info;
    std::remove(path.c_str());
}
