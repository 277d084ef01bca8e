/* Cost of pages: documents of 1,000 and 10,000 pages written to a file,
 * with the time per page and the peak of the library's memory (counted
 * through the context's allocation procedures) and, for the text pages,
 * the peak resident set of a fresh process writing them.  Both should be flat per page: the page bookkeeping grows
 * linearly and the output is flushed at every page end.
 *
 *   BM_Pages         small vector pages (one filled rectangle)
 *   BM_TextPages     20 lines of Helvetica 10 (winansi) per page
 *   BM_DeflateFloor  zlib deflate, at the library's default level, of the
 *                    very bytes the text pages' content streams hold, one
 *                    stream per page as the library compresses them
 *   BM_DeflatePieces the same, fed one operator line per deflate call
 *
 * After the runs, the text pages are set against their floor: both are
 * timed in turns, fifteen rounds, and the median of the rounds' ratios is
 * printed (target: within 1.6 times of the deflate time).  Times are
 * processor time of this process, which a busy shared machine disturbs
 * less than the wall clock. */
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <ctime>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench_lines.h"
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

/* ---- files and the peak of a fresh process ---------------------------------- */

std::string temp_path(const char *name)
{
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/folvex_bench_" + name + "_" +
           std::to_string(getpid()) + ".pdf";
}

/* the peak resident set of this process (VmHWM), in bytes; 0 if unknown */
double own_peak_rss()
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (f == NULL)
        return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f) != NULL) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kb = std::atof(line + 6);
            break;
        }
    }
    std::fclose(f);
    return kb * 1024;
}

/* the peak resident set of a fresh process that writes the text pages
 * (this program, started with "--write-text-pages N FILE"; it leaves its
 * peak in FILE.rss), in bytes; 0 if it failed */
char self_path[4096];

double text_pages_rss(int pages, const std::string &file)
{
    std::string n = std::to_string(pages);
    char *argv[] = {self_path, (char *) "--write-text-pages", (char *) n.c_str(),
                    (char *) file.c_str(), NULL};
    pid_t pid;
    if (posix_spawn(&pid, self_path, NULL, NULL, argv, environ) != 0)
        return 0;
    int status;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return 0;
    double rss = 0;
    const std::string rssfile = file + ".rss";
    if (FILE *f = std::fopen(rssfile.c_str(), "r")) {
        if (std::fscanf(f, "%lf", &rss) != 1)
            rss = 0;
        std::fclose(f);
    }
    std::remove(rssfile.c_str());
    return rss;
}

/* the child's side of text_pages_rss */
int write_text_pages_child(const char *file, int pages);

/* ---- the documents ---------------------------------------------------------- */

void write_vector_pages(const std::string &file, int pages)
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

const int lines_per_page = 20;

/* the 20 lines of a page: running text, each line its own slice */
const std::vector<std::string> &page_lines()
{
    static const std::vector<std::string> lines =
        bench_text_lines(lines_per_page);
    return lines;
}

/* returns false after printing the library's message */
bool write_text_pages(const std::string &file, int pages, bool compress)
{
    const std::vector<std::string> &lines = page_lines();
    PDF *p = PDF_new2(NULL, count_alloc, count_realloc, count_free, NULL);
    bool ok = true;

    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        PDF_begin_document(p, file.c_str(), 0, "");
        if (!compress)
            PDF_set_value(p, "compress", 0);
        int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        char first[96];
        for (int i = 0; i < pages; i++) {
            PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
            PDF_setfont(p, font, 10);
            PDF_set_value(p, "leading", 12);
            std::snprintf(first, sizeof first, "Page %d of %d: %s", i + 1,
                          pages, lines[0].c_str());
            PDF_show_xy(p, first, 50, 780);
            for (int l = 1; l < lines_per_page; l++)
                PDF_continue_text(p, lines[(size_t) l].c_str());
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
    }
    if (pdf_catch(p)) {
        std::fprintf(stderr, "%s\n", PDF_get_errmsg(p));
        ok = false;
    }
    PDF_delete(p);
    return ok;
}

/* the content streams of an uncompressed document: the bytes between
 * "stream" and the line end before "endstream" (text only, and these
 * documents hold no other streams) */
std::vector<std::string> content_streams(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
    std::vector<std::string> streams;
    size_t at = 0;
    for (;;) {
        size_t s = pdf.find("\nstream\n", at);
        if (s == std::string::npos)
            break;
        size_t data = s + 8;
        size_t e = pdf.find("\nendstream", data);
        if (e == std::string::npos)
            break;
        streams.push_back(pdf.substr(data, e - data));
        at = e + 10;
    }
    return streams;
}

/* seconds per document, by benchmark and page count, and the peak
 * resident set of the text pages, for the summary */
std::map<std::string, double> seconds;
std::map<int, double> rss_of;

/* processor time of this process, user and system, in seconds: unlike the
 * wall clock it leaves out the time other processes of a shared machine
 * take (the runs are single-threaded; the system part counts the writes) */
double cpu_now()
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1e-9;
}

double since(double t0)
{
    return cpu_now() - t0;
}

void per_page_counters(benchmark::State &state, int pages)
{
    state.counters["per_page"] = benchmark::Counter(
        (double) pages,
        benchmark::Counter::kIsIterationInvariantRate |
            benchmark::Counter::kInvert);
}

void BM_Pages(benchmark::State &state)
{
    const int pages = (int) state.range(0);
    const std::string file = temp_path("pages");

    usage = Usage();
    for (auto _ : state)
        write_vector_pages(file, pages);
    std::remove(file.c_str());

    per_page_counters(state, pages);
    state.counters["peak_bytes"] = (double) usage.peak;
    state.counters["peak_bytes_per_page"] = (double) usage.peak / pages;
}

void BM_TextPages(benchmark::State &state)
{
    const int pages = (int) state.range(0);
    const std::string file = temp_path("textpages");
    double best = 0;

    usage = Usage();
    for (auto _ : state) {
        double t0 = cpu_now();
        if (!write_text_pages(file, pages, true)) {
            state.SkipWithError("the library failed");
            break;
        }
        double t = since(t0);
        if (best == 0 || t < best)
            best = t;
    }
    if (state.iterations() > 0)
        seconds["text" + std::to_string(pages)] =
            best;

    per_page_counters(state, pages);
    state.counters["peak_bytes"] = (double) usage.peak;
    state.counters["peak_bytes_per_page"] = (double) usage.peak / pages;
    double rss = text_pages_rss(pages, file);
    std::remove(file.c_str());
    state.counters["peak_rss"] = rss;
    rss_of[pages] = rss;
}

/* deflates each stream on its own, the compressor reset in between as the
 * library resets it, into a 64 KB buffer; returns the deflated bytes */
size_t deflate_streams(z_stream &z, const std::vector<std::string> &streams,
                       std::vector<unsigned char> &out, size_t *bytes_in)
{
    size_t bytes_out = 0;
    *bytes_in = 0;
    for (const std::string &s : streams) {
        deflateReset(&z);
        z.next_in = (Bytef *) s.data();
        z.avail_in = (uInt) s.size();
        int rc;
        do {
            z.next_out = out.data();
            z.avail_out = (uInt) out.size();
            rc = deflate(&z, Z_FINISH);
            bytes_out += out.size() - z.avail_out;
        } while (rc == Z_OK);
        *bytes_in += s.size();
    }
    return bytes_out;
}

/* the text pages and their floor timed in turns, so that both see the same
 * machine: the median of the rounds' ratios, or 0 when the library failed */
double paired_ratio(int pages, int rounds)
{
    const std::string file = temp_path("textpair");
    if (!write_text_pages(file, pages, false))
        return 0;
    const std::vector<std::string> streams = content_streams(file);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (streams.size() != (size_t) pages || deflateInit(&z, 6) != Z_OK) {
        std::remove(file.c_str());
        return 0;
    }
    std::vector<unsigned char> out(64 * 1024);
    std::vector<double> ratios;
    for (int r = 0; r < rounds; r++) {
        double t0 = cpu_now();
        if (!write_text_pages(file, pages, true))
            break;
        double text = since(t0);
        size_t in = 0;
        t0 = cpu_now();
        benchmark::DoNotOptimize(deflate_streams(z, streams, out, &in));
        double floor = since(t0);
        if (floor > 0)
            ratios.push_back(text / floor);
    }
    deflateEnd(&z);
    std::remove(file.c_str());
    if (ratios.empty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

void BM_DeflateFloor(benchmark::State &state)
{
    const int pages = (int) state.range(0);
    const std::string file = temp_path("textfloor");
    if (!write_text_pages(file, pages, false)) {
        state.SkipWithError("the library failed");
        return;
    }
    const std::vector<std::string> streams = content_streams(file);
    std::remove(file.c_str());
    if (streams.size() != (size_t) pages) {
        state.SkipWithError("content streams not found");
        return;
    }

    /* one stream reused with deflateReset, as the library does, into a
     * 64 KB buffer */
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (deflateInit(&z, 6) != Z_OK) {
        state.SkipWithError("deflateInit failed");
        return;
    }
    std::vector<unsigned char> out(64 * 1024);
    size_t bytes_in = 0, bytes_out = 0;
    double best = 0;

    for (auto _ : state) {
        double t0 = cpu_now();
        bytes_out = deflate_streams(z, streams, out, &bytes_in);
        benchmark::DoNotOptimize(bytes_out);
        double t = since(t0);
        if (best == 0 || t < best)
            best = t;
    }
    deflateEnd(&z);
    if (state.iterations() > 0)
        seconds["floor" + std::to_string(pages)] =
            best;

    per_page_counters(state, pages);
    state.counters["content_bytes"] = (double) bytes_in;
    state.counters["deflated_bytes"] = (double) bytes_out;
}

/* the floor fed as the library feeds it: one deflate call per operator
 * line, the stream finished at the page end; the difference to the floor
 * is the price of compressing small writes as they come */
void BM_DeflatePieces(benchmark::State &state)
{
    const int pages = (int) state.range(0);
    const std::string file = temp_path("textpieces");
    if (!write_text_pages(file, pages, false)) {
        state.SkipWithError("the library failed");
        return;
    }
    const std::vector<std::string> streams = content_streams(file);
    std::remove(file.c_str());

    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (deflateInit(&z, 6) != Z_OK) {
        state.SkipWithError("deflateInit failed");
        return;
    }
    std::vector<unsigned char> out(64 * 1024);
    size_t bytes_out = 0;
    double best = 0;

    for (auto _ : state) {
        double t0 = cpu_now();
        bytes_out = 0;
        for (const std::string &s : streams) {
            deflateReset(&z);
            z.next_out = out.data();
            z.avail_out = (uInt) out.size();
            size_t at = 0;
            while (at < s.size()) {
                size_t nl = s.find('\n', at);
                size_t end = nl == std::string::npos ? s.size() : nl + 1;
                z.next_in = (Bytef *) s.data() + at;
                z.avail_in = (uInt) (end - at);
                deflate(&z, Z_NO_FLUSH);
                at = end;
            }
            while (deflate(&z, Z_FINISH) == Z_OK) {
                bytes_out += out.size() - z.avail_out;
                z.next_out = out.data();
                z.avail_out = (uInt) out.size();
            }
            bytes_out += out.size() - z.avail_out;
        }
        benchmark::DoNotOptimize(bytes_out);
        double t = since(t0);
        if (best == 0 || t < best)
            best = t;
    }
    deflateEnd(&z);
    if (state.iterations() > 0)
        seconds["pieces" + std::to_string(pages)] =
            best;
    per_page_counters(state, pages);
    state.counters["deflated_bytes"] = (double) bytes_out;
}

int write_text_pages_child(const char *file, int pages)
{
    if (!write_text_pages(file, pages, true))
        return 1;
    const std::string rssfile = std::string(file) + ".rss";
    FILE *f = std::fopen(rssfile.c_str(), "w");
    if (f == NULL)
        return 1;
    std::fprintf(f, "%.0f\n", own_peak_rss());
    return std::fclose(f) == 0 ? 0 : 1;
}

BENCHMARK(BM_Pages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
/* the ratios use the best iteration of each: a shared machine only ever
 * adds time */
BENCHMARK(BM_TextPages)
    ->Arg(1000)
    ->Arg(10000)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateFloor)
    ->Arg(1000)
    ->Arg(10000)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflatePieces)
    ->Arg(1000)
    ->Arg(10000)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--write-text-pages") == 0)
        return write_text_pages_child(argv[3], std::atoi(argv[2]));
    ssize_t len = readlink("/proc/self/exe", self_path, sizeof self_path - 1);
    if (len > 0)
        self_path[len] = 0;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (int pages : {1000, 10000}) {
        auto t = seconds.find("text" + std::to_string(pages));
        auto f = seconds.find("floor" + std::to_string(pages));
        if (t == seconds.end() || f == seconds.end() || f->second <= 0)
            continue;
        std::printf("text pages %5d: %8.1f ms, deflate floor %8.1f ms "
                    "(best runs), ratio %.2f in turns (median of 15; "
                    "target 1.6), peak RSS %.1f MB\n",
                    pages, t->second * 1e3, f->second * 1e3,
                    paired_ratio(pages, 15), rss_of[pages] / 1048576);
        auto d = seconds.find("pieces" + std::to_string(pages));
        if (d != seconds.end())
            std::printf("                   deflate in line pieces %8.1f ms, "
                        "%.2f of the floor\n",
                        d->second * 1e3, d->second / f->second);
    }
    return 0;
}
