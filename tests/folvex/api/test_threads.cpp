/* Two contexts in two threads at once, each with an allocator of its own:
 * every block either compressor asks for comes from the context of the
 * thread that compresses, none stays allocated, and both documents are
 * sound.  tools/run-tests.sh also runs this under ThreadSanitizer. */
#include <gtest/gtest.h>

#include <cstdint>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>

#include "folvex.h"
#include "pdf_tools.h"
#include "temp_files.h"

namespace {

/* the heap of one context, to be used from one thread only */
struct Heap {
    std::unordered_map<void *, size_t> live;
    std::thread::id owner;
    long foreign = 0;       /* requests from another thread */
    long libdeflate = 0;    /* requests of the whole-stream compressor */
    long zlib = 0;          /* requests of the streaming compressor */

    void note(const char *caller)
    {
        if (std::this_thread::get_id() != owner)
            foreign++;
        if (caller != nullptr && std::strcmp(caller, "libdeflate") == 0)
            libdeflate++;
        if (caller != nullptr && std::strcmp(caller, "zlib") == 0)
            zlib++;
    }
};

Heap heaps[2];

template <int N>
void *heap_alloc(PDF *, size_t size, const char *caller)
{
    heaps[N].note(caller);
    void *m = std::malloc(size);
    if (m != nullptr)
        heaps[N].live[m] = size;
    return m;
}

template <int N>
void *heap_realloc(PDF *, void *mem, size_t size, const char *caller)
{
    heaps[N].note(caller);
    /* the block leaves the table before realloc may free it, and comes
     * back when realloc fails */
    auto was = heaps[N].live.find(mem);
    size_t oldsize = was != heaps[N].live.end() ? was->second : 0;
    bool known = was != heaps[N].live.end();
    if (known)
        heaps[N].live.erase(was);
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(mem);
    void *m = std::realloc(mem, size);
    if (m != nullptr)
        heaps[N].live[m] = size;
    else if (known)
        heaps[N].live[reinterpret_cast<void *>(key)] = oldsize;
    return m;
}

template <int N>
void heap_free(PDF *, void *mem)
{
    if (mem == nullptr)
        return;
    heaps[N].note(nullptr);
    heaps[N].live.erase(mem);
    std::free(mem);
}

/* what one thread did */
struct Outcome {
    int documents = 0;
    std::string last;       /* its last document */
    std::string error;
};

std::atomic<int> ready{0};

/* documents of pages and an image, one compressor level per thread; a
 * large image every few documents takes the streaming path */
template <int N>
void write_documents(Outcome *run, const std::string *pixels)
{
    heaps[N].owner = std::this_thread::get_id();
    /* both threads start together, so that their calls overlap */
    ready++;
    while (ready.load() < 2)
        std::this_thread::yield();

    for (int d = 0; d < 8; d++) {
        PDF *p = PDF_new2(nullptr, heap_alloc<N>, heap_realloc<N>,
                          heap_free<N>, nullptr);
        if (p == nullptr) {
            run->error = "no context";
            return;
        }
        if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
            PDF_begin_document(p, "", 0, "");
            PDF_set_value(p, "compress", N == 0 ? 1 : 6);
            bool large = d % 4 == 3;
            int w = large ? 2048 : 400, h = large ? 1500 : 300;
            int im = PDF_open_image(p, "raw", "memory", pixels->data(),
                                    (long) w * h * 3, w, h, 3, 8, "");
            for (int page = 0; page < 3; page++) {
                PDF_begin_page_ext(p, 300, 300, "");
                for (int i = 0; i < 200; i++) {
                    PDF_moveto(p, i * 1.25, page + d * 0.5);
                    PDF_lineto(p, 300 - i, i * 0.75);
                }
                PDF_stroke(p);
                PDF_place_image(p, im, 10, 10, 0.1);
                PDF_end_page_ext(p, "");
            }
            PDF_close_image(p, im);
            PDF_end_document(p, "");
            long size = 0;
            const char *buf = PDF_get_buffer(p, &size);
            run->last.assign(buf, (size_t) size);
            run->documents++;
            pdf_exit_try(p);
        } else if (pdf_catch(p)) {
            run->error = PDF_get_errmsg(p);
        }
        PDF_delete(p);
        if (!run->error.empty())
            return;
    }
}

} // namespace

TEST(Threads, TwoContextsCompressIndependently)
{
    std::string pixels((size_t) 2048 * 1500 * 3, 0);
    unsigned v = 5;
    for (size_t i = 0; i < pixels.size(); i++) {
        v = v * 1103515245u + 12345u;
        pixels[i] = (char) ((i % 5) ? (i / 7) & 0xFF : v >> 24);
    }

    Outcome runs[2];
    std::thread a(write_documents<0>, &runs[0], &pixels);
    std::thread b(write_documents<1>, &runs[1], &pixels);
    a.join();
    b.join();

    for (int n = 0; n < 2; n++) {
        SCOPED_TRACE("context " + std::to_string(n));
        EXPECT_EQ(runs[n].error, "");
        EXPECT_EQ(runs[n].documents, 8);
        EXPECT_EQ(heaps[n].foreign, 0);
        EXPECT_GT(heaps[n].libdeflate, 0);
        EXPECT_GT(heaps[n].zlib, 0);
        EXPECT_TRUE(heaps[n].live.empty())
            << heaps[n].live.size() << " blocks live";

        std::string path = temp_name("threads", n == 0 ? "a.pdf" : "b.pdf");
        FILE *fp = std::fopen(path.c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        std::fwrite(runs[n].last.data(), 1, runs[n].last.size(), fp);
        std::fclose(fp);
        std::string out;
        EXPECT_EQ(run("qpdf --check '" + path + "'", &out), 0) << out;
        EXPECT_EQ(run("pdfimages -list '" + path + "' | grep -c image",
                      &out), 0);
        EXPECT_EQ(std::atoi(out.c_str()), 3) << out;
        std::remove(path.c_str());
    }
}
