/* Throughput of the PDF output stream: 100 MB of objects and compressed
 * stream data written to a file, next to the floors a plain fwrite of the
 * same bytes and a plain zlib deflate of the same stream data. */
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc_core.h"
#include "pc_output.h"

namespace {

// Counts uncompressed input, not file size. At 262,144 bytes of stream data a round, each pass
// takes 400 rounds; the 94 bytes of object text added per round are too few to save one.
const size_t total_bytes = 100u * 1024 * 1024;
// Must stay a multiple of 4096: the write loops hand over full 4096-byte pieces, 64 per stream,
// without checking for a shorter last one.
const size_t stream_chunk = 256 * 1024; /* data of one PDF stream */

/* content-stream-like text: path operators with varying numbers */
const std::string &stream_data()
{
    // Filled on the first call and shared by the three benchmarks, which fetch it before their
    // timed loops.
    static std::string data;
    if (data.empty()) {
        data.reserve(stream_chunk);
        unsigned v = 12345;
        char line[96];
        while (data.size() < stream_chunk) {
            // A xorshift generator with a fixed seed, so every run compresses the same bytes. The
            // seed must not be zero, since zero would stay zero.
            v ^= v << 13;
            v ^= v >> 17;
            v ^= v << 5;
            // The longest line, such as "599.99 799.9 m 599 511 l S", is 27 bytes with its
            // newline, so n never exceeds the buffer.
            int n = snprintf(line, sizeof line, "%u.%02u %u.%u m %u %u l S\n",
                             v % 600, (v >> 10) % 100, (v >> 5) % 800,
                             (v >> 17) % 10, (v >> 20) % 600, (v >> 23) % 800);
            data.append(line, (size_t) n);
        }
        // The last line usually overshoots; cutting it gives exactly stream_chunk bytes.
        data.resize(stream_chunk);
    }
    return data;
}

/* the object text that goes with every stream */
const char object_text[] =
    "<</Type/XObject/Subtype/Form/BBox[0 0 612 792]/Resources 3 0 R"
    "/Matrix[1 0 0 1 0 0]/FormType 1\n";

std::string temp_path(const char *name)
{
    // The process id keeps simultaneous runs from writing to the same file.
    const char *tmp = getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/folvex_bench_" + name + "_" +
           std::to_string(getpid());
}

void BM_OutputStream(benchmark::State &state)
{
    const std::string &data = stream_data();
    std::string path = temp_path("output");
    pdc_core *pdc = pdc_new_core(NULL, NULL, NULL, NULL, NULL, "Folvex",
                                 "7.0.5");
    pdc->compatibility = 17;
    pdc_output *out = pdc_boot_output(pdc);
    size_t bytes_in = 0;

    // Opening the file, the cross-reference table and closing are timed; creating and deleting the
    // core are not.
    for (auto _ : state) {
        pdc_outctl oc;
        pdc_init_outctl(&oc);
        oc.filename = (char *) path.c_str();
        pdc_init_digest(out);
        pdc_finish_digest(out, pdc_true);
        if (!pdc_init_output(NULL, out, 17, &oc)) {
            state.SkipWithError("cannot create output file");
            break;
        }
        // Restarted on each pass, so that after the loop it holds the bytes of one pass, which the
        // rates below scale by the iteration count.
        bytes_in = 0;
        while (bytes_in < total_bytes) {
            pdc_begin_obj(out, 0);
            pdc_puts(out, object_text);
            pdc_puts(out, "/Filter/FlateDecode\n");
            // The compressed length is unknown until the stream ends, so the dictionary refers to
            // an object whose id is reserved here and which is written after endobj.
            pdc_id length_id = pdc_alloc_id(out);
            pdc_printf(out, "%s %ld 0 R\n", "/Length", length_id);
            pdc_puts(out, ">>\n");
            pdc_begin_pdfstream(out);
            for (size_t i = 0; i < data.size(); i += 4096)
                pdc_write(out, data.data() + i, 4096);
            pdc_end_pdfstream(out);
            pdc_puts(out, "endobj\n");
            pdc_put_pdfstreamlength(out, length_id);
            bytes_in += sizeof object_text - 1 + data.size();
        }
        // Comes after the last object, because the table lists where each object lies in the file.
        pdc_write_xref(out);
        pdc_write_trailer(out, -1, 1, 0, -1, -1, -1);
        pdc_close_output(out);
    }
    state.SetBytesProcessed((int64_t) (state.iterations() * bytes_in));
    // Decimal megabytes of uncompressed input per second, so the figure compares directly with
    // both floors.
    state.counters["MB/s"] = benchmark::Counter(
        (double) bytes_in / 1e6, benchmark::Counter::kIsIterationInvariantRate);

    pdc_cleanup_output(out, pdc_false);
    // The core goes last, as freeing the output still needs it.
    pdc_free(pdc, out);
    pdc_delete_core(pdc);
    unlink(path.c_str());
}

void BM_PlainFwrite(benchmark::State &state)
{
    const std::string &data = stream_data();
    std::string path = temp_path("fwrite");
    size_t bytes_in = 0;

    for (auto _ : state) {
        FILE *fp = fopen(path.c_str(), "wb");
        if (fp == NULL) {
            state.SkipWithError("cannot create output file");
            break;
        }
        bytes_in = 0;
        while (bytes_in < total_bytes) {
            fwrite(object_text, 1, sizeof object_text - 1, fp);
            // The same 4096-byte pieces as the library is given, but stored uncompressed.
            for (size_t i = 0; i < data.size(); i += 4096)
                fwrite(data.data() + i, 1, 4096, fp);
            bytes_in += sizeof object_text - 1 + data.size();
        }
        fclose(fp);
    }
    state.SetBytesProcessed((int64_t) (state.iterations() * bytes_in));
    state.counters["MB/s"] = benchmark::Counter(
        (double) bytes_in / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    unlink(path.c_str());
}

void BM_PlainDeflate(benchmark::State &state)
{
    const std::string &data = stream_data();
    // Large enough for the worst case, so one deflate call with Z_FINISH completes a stream.
    std::vector<unsigned char> buf(compressBound((uLong) data.size()));
    z_stream z;
    // Null allocator fields make deflateInit use zlib's own allocation.
    memset(&z, 0, sizeof z);
    deflateInit(&z, 6);
    size_t bytes_in = 0;

    for (auto _ : state) {
        bytes_in = 0;
        while (bytes_in < total_bytes) {
            // Starts a new stream while keeping the compressor's memory, so setup is not paid for
            // each chunk.
            deflateReset(&z);
            z.next_in = (Bytef *) data.data();
            z.avail_in = (uInt) data.size();
            z.next_out = buf.data();
            z.avail_out = (uInt) buf.size();
            deflate(&z, Z_FINISH);
            benchmark::DoNotOptimize(buf.data());
            bytes_in += data.size();
        }
    }
    deflateEnd(&z);
    state.SetBytesProcessed((int64_t) (state.iterations() * bytes_in));
    state.counters["MB/s"] = benchmark::Counter(
        (double) bytes_in / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// One pass each: the reported time is a single measurement, not an average.
BENCHMARK(BM_OutputStream)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainFwrite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainDeflate)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
