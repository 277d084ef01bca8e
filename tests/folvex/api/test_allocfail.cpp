/* Memory that runs out: a client allocator that fails one chosen
 * allocation, every allocation of a whole document in turn; a context
 * deleted while nothing can be allocated any more; an allocator that
 * throws a C++ exception of its own.  Every run ends complete or with
 * error 1000 at the client's try level, and nothing stays allocated. */
#include <gtest/gtest.h>

#include <cstdint>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "folvex.h"
#include "pdf_tools.h"
#include "temp_files.h"

namespace {

/* The client's heap.  The record of the context is allocated before the
 * context exists, so the heap is one global object. */
struct Heap {
    std::unordered_map<void *, size_t> live;
    long count = 0;         /* allocations and reallocations so far */
    long fail_at = 0;       /* this one fails (1 is the first); 0: none */
    long fail_from = 0;     /* this one and all later ones fail; 0: none */
    long throw_at = 0;      /* this one throws; 0: none */
    bool throw_other = false;   /* a std::runtime_error, not bad_alloc */
    const char *throw_caller = nullptr; /* the first request of it throws */
    const char *fail_prefix = nullptr; /* requests whose caller starts so */
    long prefix_count = 0;  /* ... counted here */
    long fail_prefix_at = 0; /* this one of them fails */
    std::string failed_caller;

    void reset()
    {
        count = fail_at = fail_from = throw_at = 0;
        throw_other = false;
        throw_caller = nullptr;
        fail_prefix = nullptr;
        prefix_count = fail_prefix_at = 0;
        failed_caller.clear();
    }

    /* counts one request; true when it is to fail */
    bool refuses(const char *caller)
    {
        ++count;
        if (throw_caller != nullptr && caller != nullptr &&
            std::strcmp(caller, throw_caller) == 0) {
            throw_caller = nullptr;
            throw std::bad_alloc();
        }
        if (count == throw_at) {
            if (throw_other)
                throw std::runtime_error("client allocator");
            throw std::bad_alloc();
        }
        bool of_prefix = fail_prefix != nullptr && caller != nullptr &&
                         std::strncmp(caller, fail_prefix,
                                      std::strlen(fail_prefix)) == 0 &&
                         ++prefix_count == fail_prefix_at;
        if (of_prefix || count == fail_at ||
            (fail_from != 0 && count >= fail_from)) {
            if (failed_caller.empty())
                failed_caller = caller != nullptr ? caller : "";
            return true;
        }
        return false;
    }
};

Heap heap;

void *heap_alloc(PDF *, size_t size, const char *caller)
{
    if (heap.refuses(caller))
        return nullptr;
    void *m = std::malloc(size);
    if (m != nullptr)
        heap.live[m] = size;
    return m;
}

void *heap_realloc(PDF *, void *mem, size_t size, const char *caller)
{
    if (heap.refuses(caller))
        return nullptr;
    /* the block leaves the table before realloc may free it, and comes
     * back when realloc fails */
    auto was = heap.live.find(mem);
    size_t oldsize = was != heap.live.end() ? was->second : 0;
    bool known = was != heap.live.end();
    if (known)
        heap.live.erase(was);
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(mem);
    void *m = std::realloc(mem, size);
    if (m != nullptr)
        heap.live[m] = size;
    else if (known)
        heap.live[reinterpret_cast<void *>(key)] = oldsize;
    return m;
}

void heap_free(PDF *, void *mem)
{
    if (mem == nullptr)
        return;
    heap.live.erase(mem);
    std::free(mem);
}

PDF *heap_context()
{
    return PDF_new2(nullptr, heap_alloc, heap_realloc, heap_free, nullptr);
}

/* what the document run left behind */
struct Result {
    int begin;              /* PDF_begin_document's result */
    long size;              /* the finished document's size, 0 if none */
};
Result result;
std::string document;       /* the finished document */

/* ends the document and keeps what it holds */
void end_and_keep(PDF *p)
{
    PDF_end_document(p, "");

    long size = 0;
    const char *buf = PDF_get_buffer(p, &size);
    result.size = size;
    if (buf != nullptr && size > 0)
        document.assign(buf, (size_t) size);
}

/* A pattern, an extended graphics state and three pages that use both,
 * in memory.  A plain function: the jump back skips no destructors. */
void whole_document(PDF *p)
{
    result.begin = PDF_begin_document(p, "", 0, "");
    if (result.begin == -1)
        return;

    int pattern = PDF_begin_pattern(p, 10, 10, 10, 10, 1);
    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
    PDF_rect(p, 0, 0, 5, 5);
    PDF_fill(p);
    PDF_end_pattern(p);

    int gstate = PDF_create_gstate(p, "opacityfill=0.5 linewidth=2");

    for (int page = 0; page < 3; page++) {
        PDF_begin_page_ext(p, 200, 200, "");
        PDF_set_gstate(p, gstate);
        PDF_setcolor(p, "fill", "pattern", pattern, 0, 0, 0);
        PDF_rect(p, 10, 10, 100 + page, 100);
        PDF_fill(p);
        PDF_end_page_ext(p, "");
    }
    end_and_keep(p);
}

/* A page with an image whose data outgrow what is compressed in one
 * call, so that the stream goes on through the streaming compressor, a
 * smaller image that grows the gathering block, and a small page
 * compressed whole. */
std::string big_raw;

void big_image_document(PDF *p)
{
    const int w = 2048, h = 1500;
    if (big_raw.empty()) {
        big_raw.resize((size_t) w * h * 3);
        unsigned v = 1;
        for (size_t i = 0; i < big_raw.size(); i++) {
            v = v * 1103515245u + 12345u;
            big_raw[i] = (char) ((i % 7) ? (i / 3) & 0xFF : v >> 24);
        }
    }
    result.begin = PDF_begin_document(p, "", 0, "");
    if (result.begin == -1)
        return;
    PDF_set_value(p, "compress", 1);
    int im = PDF_open_image(p, "raw", "memory", big_raw.data(),
                            (long) big_raw.size(), w, h, 3, 8, "");
    int small = PDF_open_image(p, "raw", "memory", big_raw.data(),
                               600 * 600 * 3, 600, 600, 3, 8, "");
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_place_image(p, im, 0, 0, 0.05);
    PDF_place_image(p, small, 100, 100, 0.1);
    PDF_end_page_ext(p, "");
    PDF_close_image(p, im);
    PDF_close_image(p, small);
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_rect(p, 10, 10, 100, 100);
    PDF_fill(p);
    PDF_end_page_ext(p, "");
    end_and_keep(p);
}

/* the client's try level around body: 0, or the error number caught */
int in_try_level(PDF *p, void (*body)(PDF *))
{
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        body(p);
        pdf_exit_try(p);
        return 0;
    }
    return pdf_catch(p) ? PDF_get_errnum(p) : -1;
}

enum Outcome { complete, out_of_memory, no_context, other };

/* one run of the whole document with allocation n failing (0: none) */
Outcome run_document(long n, std::string *why, std::string *pdf = nullptr,
                     void (*body)(PDF *) = whole_document,
                     const char *prefix = nullptr)
{
    heap.reset();
    if (prefix != nullptr) {
        heap.fail_prefix = prefix;
        heap.fail_prefix_at = n;
    } else {
        heap.fail_at = n;
    }
    result = Result{0, 0};
    document.clear();

    Outcome outcome = other;
    PDF *p = heap_context();
    if (p == nullptr)
        return no_context;

    int errnum = in_try_level(p, body);
    std::string msg = PDF_get_errmsg(p);
    if (errnum == 1000 && msg.rfind("Out of memory", 0) == 0) {
        outcome = out_of_memory;
    } else if (errnum == 0 && result.begin != -1 && result.size > 0 &&
               document.rfind("%PDF-1.", 0) == 0 &&
               document.find("%%EOF") != std::string::npos) {
        outcome = complete;
        if (pdf != nullptr)
            *pdf = document;
    } else {
        *why = "error " + std::to_string(errnum != 0 ? errnum
                                                      : PDF_get_errnum(p)) +
               " (" + msg + "), begin " + std::to_string(result.begin);
    }
    PDF_delete(p);
    return outcome;
}

/* a finished document passes qpdf --check */
void expect_sound(const std::string &pdf, const char *name)
{
    std::string path = temp_name("allocfail", name);
    FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    std::fwrite(pdf.data(), 1, pdf.size(), fp);
    std::fclose(fp);
    std::string out;
    EXPECT_EQ(run("qpdf --check '" + path + "'", &out), 0) << out;
    std::remove(path.c_str());
}

} // namespace

TEST(AllocFail, EveryAllocationOfAWholeDocument)
{
    /* the run without failure: a sound document, and the number of
     * allocations to go through */
    std::string why, pdf;
    ASSERT_EQ(run_document(0, &why, &pdf), complete) << why;
    ASSERT_TRUE(heap.live.empty());
    const long total = heap.count;
    ASSERT_GT(total, 20);

    expect_sound(pdf, "document.pdf");

    int failures = 0;
    for (long n = 1; n <= total; n++) {
        Outcome o = run_document(n, &why);
        EXPECT_NE(o, other) << "allocation " << n << " of " << total << " ("
                            << heap.failed_caller << "): " << why;
        EXPECT_TRUE(heap.live.empty())
            << heap.live.size() << " blocks live after allocation " << n
            << " (" << heap.failed_caller << ") failed";
        if (o == out_of_memory)
            failures++;
    }
    /* most failures reach the client; some are survived on the way */
    EXPECT_GT(failures, total / 2);
}

/* Every allocation of the compressors (both of them, the gathering block)
 * fails in turn, in a document with a stream of each kind. */
TEST(AllocFail, EveryAllocationOfTheCompressors)
{
    std::string why, pdf;
    ASSERT_EQ(run_document(0, &why, &pdf, big_image_document), complete)
        << why;
    ASSERT_TRUE(heap.live.empty());
    expect_sound(pdf, "bigimage.pdf");

    for (const char *prefix : {"zlib", "libdeflate", "pdc_deflate",
                               "pdc_begin_compress"}) {
        ASSERT_EQ(run_document(0, &why, nullptr, big_image_document,
                               prefix), complete) << why;
        const long total = heap.prefix_count;
        EXPECT_GT(total, 0) << prefix;
        for (long n = 1; n <= total; n++) {
            Outcome o = run_document(n, &why, nullptr, big_image_document,
                                     prefix);
            EXPECT_EQ(o, out_of_memory) << prefix << " allocation " << n
                                        << " of " << total << ": " << why;
            EXPECT_TRUE(heap.live.empty())
                << heap.live.size() << " blocks live after " << prefix
                << " allocation " << n << " failed";
        }
    }
}

namespace {

/* a document with a page still open: the deletion has work to do */
void open_page(PDF *p)
{
    PDF_begin_document(p, "", 0, "");
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_rect(p, 1, 1, 2, 2);
    PDF_fill(p);
}

} // namespace

TEST(AllocFail, DeleteInsideTenTryLevelsWithNothingLeftToAllocate)
{
    heap.reset();
    PDF *p = heap_context();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(in_try_level(p, open_page), 0) << PDF_get_errmsg(p);

    /* ten open levels fill the client's frame stack; nothing jumps to
     * them, deletion hands nothing to a level of its client */
    for (int i = 0; i < 10; i++)
        ASSERT_NE(pdf_jbuf(p), nullptr);

    heap.fail_from = heap.count + 1;
    PDF_delete(p);
    EXPECT_TRUE(heap.live.empty()) << heap.live.size() << " blocks live";
    heap.reset();
}

namespace {

void set_searchpath(PDF *p)
{
    PDF_set_parameter(p, "SearchPath", "/nonexistent/fonts");
}

} // namespace

/* An exception of the client's own allocator reaches the client as a
 * numbered error: std::bad_alloc as 1000, anything else as an internal
 * error. */
TEST(AllocFail, ExceptionOfTheAllocatorBecomesANumberedError)
{
    for (bool other : {false, true}) {
        heap.reset();
        PDF *p = heap_context();
        ASSERT_NE(p, nullptr);

        /* the next request throws instead of returning NULL */
        heap.throw_at = heap.count + 1;
        heap.throw_other = other;
        EXPECT_EQ(in_try_level(p, set_searchpath), other ? 1926 : 1000);
        std::string msg = PDF_get_errmsg(p);
        if (other) {
            EXPECT_EQ(msg.rfind("Internal error: assertion failed in file '",
                                0), 0u) << msg;
        } else {
            EXPECT_EQ(msg, "Out of memory in function PDF_set_parameter");
        }
        EXPECT_STREQ(PDF_get_apiname(p), "PDF_set_parameter");

        /* the context stays refused, as after any exception */
        EXPECT_EQ(in_try_level(p, set_searchpath), 0);
        PDF_delete(p);
        EXPECT_TRUE(heap.live.empty()) << heap.live.size() << " blocks live";
    }

    /* the compressors allocate from C code, which no exception may cross:
     * the request throws, the compressor sees a refusal */
    const struct {
        const char *caller;
        void (*body)(PDF *);
    } compressors[] = {{"libdeflate", big_image_document},
                       {"zlib", whole_document}};
    for (const auto &c : compressors) {
        heap.reset();
        PDF *p = heap_context();
        ASSERT_NE(p, nullptr);
        heap.throw_caller = c.caller;
        EXPECT_EQ(in_try_level(p, c.body), 1000) << c.caller;
        EXPECT_EQ(PDF_get_errmsg(p),
                  std::string("Out of memory in function ") + c.caller);
        PDF_delete(p);
        EXPECT_TRUE(heap.live.empty()) << heap.live.size() << " blocks live";
    }
    heap.reset();
}
