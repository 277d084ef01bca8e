/* The PDF number writer and the formatting engine over a million mixed
 * values, against the C library's snprintf as the floor.  The counter
 * "allocs" reports the core allocations made while timing: it must be 0. */
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "pc_core.h"
#include "pc_printf.h"

namespace {

// Shared by all cores made here and never reset. A benchmark notes the count after its setup and
// reports the difference after its loop, so creating the core is left out.
long g_allocs = 0;

void *count_alloc(void *, size_t size, const char *)
{
    g_allocs++;
    return std::malloc(size);
}
// Counts once per call, whether or not the block moves, so a buffer that grows while timing shows
// up in the counter too.
void *count_realloc(void *, void *mem, size_t size, const char *)
{
    g_allocs++;
    return std::realloc(mem, size);
}
// Releases are not counted. It pairs with the malloc and realloc of the two hooks above.
void count_free(void *, void *mem) { std::free(mem); }

const size_t N = 1000000;

/* coordinates, colour values, tiny and large magnitudes, integers */
const std::vector<double> &values()
{
    // Filled once, on the first call, and shared from then on. The benchmarks call values() ahead
    // of their timed loops, so the filling is not measured.
    static std::vector<double> v = [] {
        std::vector<double> out(N);
        // A fixed seed gives the same numbers on each run, and both an engine and its floor read
        // this one list.
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> coord(-1000.0, 1000.0);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::uniform_real_distribution<double> big(32768.0, 2e9);
        for (size_t i = 0; i < N; i++) {
            // The kinds take turns by index: i = 7 gives 7 % 5 = 2, a value below 0.0001. Mixing
            // them keeps a run from staying on one path of the number writer.
            switch (i % 5) {
            case 0: out[i] = coord(rng); break;
            case 1: out[i] = unit(rng); break;
            case 2: out[i] = unit(rng) * 1e-4; break;
            case 3: out[i] = big(rng); break;
            default: out[i] = (double) (long) coord(rng); break;
            }
        }
        return out;
    }();
    return v;
}

// Installs the counting hooks, so the core's allocations show in g_allocs. The caller releases the
// core with pdc_delete_core.
pdc_core *new_core()
{
    return pdc_new_core(NULL, count_alloc, count_realloc, count_free, NULL,
                        "Folvex", "7.0.5");
}

void BM_ftoa_pdfconf(benchmark::State &state)
{
    pdc_core *pdc = new_core();
    const auto &v = values();
    char buf[32];
    // Read after the core and the values exist, so only the loop's allocations count.
    long before = g_allocs;
    for (auto _ : state) {
        size_t total = 0;
        // The writer returns the end of what it wrote, so subtracting buf gives the length.
        // Summing the lengths and passing the total to DoNotOptimize keeps the calls from being
        // dropped as unused.
        for (double x : v) total += (size_t) (pdc_ftoa_pdfconf(pdc, buf, x) - buf);
        benchmark::DoNotOptimize(total);
    }
    state.counters["allocs"] = (double) (g_allocs - before);
    state.SetItemsProcessed((int64_t) (state.iterations() * N));
    pdc_delete_core(pdc);
}
BENCHMARK(BM_ftoa_pdfconf)->Unit(benchmark::kMillisecond);

// The floor for BM_ftoa_pdfconf: the same values in the same order, through the C library with
// four decimals.
void BM_snprintf_floor(benchmark::State &state)
{
    const auto &v = values();
    char buf[64];
    for (auto _ : state) {
        size_t total = 0;
        for (double x : v) total += (size_t) std::snprintf(buf, sizeof buf, "%.4f", x);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed((int64_t) (state.iterations() * N));
}
BENCHMARK(BM_snprintf_floor)->Unit(benchmark::kMillisecond);

// Turns the variable arguments into the va_list that pdc_vsprintf takes. No buffer size is passed
// on, so buf must be large enough for the whole line.
int out_printf(pdc_core *pdc, char *buf, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = pdc_vsprintf(pdc, pdc_true, buf, fmt, ap);
    va_end(ap);
    return n;
}

/* content-stream style lines, three numbers and an integer per line */
void BM_vsprintf_pdf(benchmark::State &state)
{
    pdc_core *pdc = new_core();
    const auto &v = values();
    char buf[PDC_GEN_BUFSIZE];
    long before = g_allocs;
    for (auto _ : state) {
        size_t total = 0;
        // Steps by three and stops while a full triple remains: 333333 lines, the last starting at
        // i = 999996. The item count is in numbers, not lines, to allow comparison with the
        // single-number benchmarks.
        for (size_t i = 0; i + 2 < N; i += 3)
            total += (size_t) out_printf(pdc, buf, "%f %f %f /R%d l\n", v[i],
                                         v[i + 1], v[i + 2], (int) i);
        benchmark::DoNotOptimize(total);
    }
    state.counters["allocs"] = (double) (g_allocs - before);
    state.SetItemsProcessed((int64_t) (state.iterations() * N));
    pdc_delete_core(pdc);
}
BENCHMARK(BM_vsprintf_pdf)->Unit(benchmark::kMillisecond);

// The floor for BM_vsprintf_pdf: the same triples and the same line layout, with four decimals
// asked for explicitly.
void BM_snprintf_lines_floor(benchmark::State &state)
{
    const auto &v = values();
    char buf[PDC_GEN_BUFSIZE];
    for (auto _ : state) {
        size_t total = 0;
        for (size_t i = 0; i + 2 < N; i += 3)
            total += (size_t) std::snprintf(buf, sizeof buf,
                                            "%.4f %.4f %.4f /R%d l\n", v[i],
                                            v[i + 1], v[i + 2], (int) i);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed((int64_t) (state.iterations() * N));
}
BENCHMARK(BM_snprintf_lines_floor)->Unit(benchmark::kMillisecond);

/* the ordinary mode: integers, hex and strings as in messages and logs */
void BM_vsnprintf_mixed(benchmark::State &state)
{
    pdc_core *pdc = new_core();
    const auto &v = values();
    char buf[256];
    long before = g_allocs;
    auto fmt = [&](const char *f, ...) {
        va_list ap;
        va_start(ap, f);
        int n = pdc_vsnprintf(pdc, buf, sizeof buf, f, ap);
        va_end(ap);
        return n;
    };
    for (auto _ : state) {
        size_t total = 0;
        for (size_t i = 0; i < N; i++)
            total += (size_t) fmt("%s %5d %04X %lld", "key", (int) i,
                                  (unsigned) i, (long long) v[i]);
        benchmark::DoNotOptimize(total);
    }
    state.counters["allocs"] = (double) (g_allocs - before);
    state.SetItemsProcessed((int64_t) (state.iterations() * N));
    pdc_delete_core(pdc);
}
BENCHMARK(BM_vsnprintf_mixed)->Unit(benchmark::kMillisecond);

} /* namespace */

BENCHMARK_MAIN();
