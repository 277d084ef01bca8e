/* Cost of pages: documents of 1,000 and 10,000 small vector pages written
 * to a file, with the time per page and the peak of the library's memory
 * (counted through the context's allocation procedures).  Both should be
 * flat per page: the page bookkeeping grows linearly and the output is
 * flushed at every page end. */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "folvex.h"

namespace {

/* memory accounting: each block carries its size in front */
struct Usage {
    size_t current = 0;
    size_t peak = 0;
};
Usage usage;

const size_t header = 16;

void *count_alloc(PDF *, size_t size, const char *)
{
    char *m = (char *) std::malloc(size + header);
    if (m == NULL)
        return NULL;
    std::memcpy(m, &size, sizeof size);
    usage.current += size;
    if (usage.current > usage.peak)
        usage.peak = usage.current;
    return m + header;
}

void *count_realloc(PDF *p, void *mem, size_t size, const char *caller)
{
    if (mem == NULL)
        return count_alloc(p, size, caller);
    char *m = (char *) mem - header;
    size_t old;
    std::memcpy(&old, m, sizeof old);
    char *n = (char *) std::realloc(m, size + header);
    if (n == NULL)
        return NULL;
    std::memcpy(n, &size, sizeof size);
    usage.current = usage.current - old + size;
    if (usage.current > usage.peak)
        usage.peak = usage.current;
    return n + header;
}

void count_free(PDF *, void *mem)
{
    if (mem == NULL)
        return;
    char *m = (char *) mem - header;
    size_t old;
    std::memcpy(&old, m, sizeof old);
    usage.current -= old;
    std::free(m);
}

void write_pages(const std::string &file, int pages)
{
    PDF *p = PDF_new2(NULL, count_alloc, count_realloc, count_free, NULL);

    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        PDF_begin_document(p, file.c_str(), 0, "");
        for (int i = 0; i < pages; i++) {
            PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
            PDF_setcolor(p, "fill", "rgb", 0.2, 0.4, 0.6, 0);
            PDF_rect(p, 50, 50, 100 + i % 100, 200);
            PDF_fill(p);
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
    }
    if (pdf_catch(p))
        std::fprintf(stderr, "%s\n", PDF_get_errmsg(p));
    PDF_delete(p);
}

void BM_Pages(benchmark::State &state)
{
    const int pages = (int) state.range(0);
    const std::string file =
        "/tmp/folvex_bench_pages_" + std::to_string(getpid()) + ".pdf";

    usage = Usage();
    for (auto _ : state)
        write_pages(file, pages);
    std::remove(file.c_str());

    /* seconds per page */
    state.counters["per_page"] = benchmark::Counter(
        (double) pages,
        benchmark::Counter::kIsIterationInvariantRate |
            benchmark::Counter::kInvert);
    state.counters["peak_bytes"] = (double) usage.peak;
    state.counters["peak_bytes_per_page"] = (double) usage.peak / pages;
}

BENCHMARK(BM_Pages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
