/* Folvex next to its peer (libharu, when the build found it) and its
 * floors, each pair timed in turns within one run: alternating rounds, the
 * median of the rounds' ratios printed.  Times are processor time (user
 * and system) of this process or of the child that did the work, which a
 * busy shared machine disturbs less than the wall clock.
 *
 *   vector   10,000 pages of 50 paths and 50 rectangles: libharu drawing
 *            the same pages (compressed), and zlib level 6 over the same
 *            content streams
 *   text     the same pages with 20 lines of Helvetica 10: libharu
 *   lineroll 50,000 lines through lineroll (Courier 10): libharu writing
 *            the same lines in Courier 10, gzip -6 of the file; peak RSS
 *   png      N RGBA PNGs of 1024x768 (default 500) through pixmount:
 *            libharu loading them with HPDF_LoadPngImageFromFile; peak RSS
 *            over N and N/10 files
 *
 * Usage: bench_peers [vector|text|lineroll|png]... [-rounds R] [-pages P]
 *                    [-pngs N]; no workload named runs them all. */
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#ifdef FOLVEX_HAVE_HPDF
#include <hpdf.h>
#endif

#include "bench_lines.h"
#include "folvex.h"

namespace {

// main sets these globals from its options and its own path before the first workload starts, and
// from then on they are only read. A workload wraps its two sides as functions returning seconds,
// or a negative value for failure. in_turns calls the two alternately for the given number of
// rounds and report prints the outcome. In-process work is timed by timed, while commands go
// through run_child, which needs self_path and work to be filled in.
int rounds = 7;
int npages = 10000;
int npngs = 500;
std::string build_dir;              /* where lineroll and pixmount are */
std::string work;                   /* scratch directory */

// The clock counts the processor time of all threads in this process but nothing its children use,
// so work done by a command has to be taken from wait4 instead.
double cpu_now()
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1e-9;
}

// Starts out as a failure with zero figures, so a function can return it untouched from an error
// path. The callers turn ok == false into -1 seconds for in_turns.
struct ChildRun {
    bool ok = false;
    double cpu = 0;                 /* seconds, user and system */
    double rss = 0;                 /* peak resident set, bytes */
};

// run_child starts this path again with --measure, which is why main resolves it before running a
// workload.
std::string self_path;

/* spawns args with its output to out: the child's processor time and
 * peak, through wait4 */
ChildRun spawn_measured(const std::vector<std::string> &args, const char *out)
{
    ChildRun r;
    // These pointers borrow the strings' own storage, so args has to outlive the spawn call. The
    // list must end in NULL, as exec takes its length from that.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back((char *) a.c_str());
    argv.push_back(NULL);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptor 1 of the child is the output file, emptied first, so repeated rounds overwrite
    // one another's output and do not append to it. Error output is dropped, which leaves the exit
    // status as the sign of failure.
    posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    // The p variant looks up a name without a slash in PATH, which is how plain "gzip" is found.
    // An error comes back as the return value and not through errno.
    int rc = posix_spawnp(&pid, argv[0], &fa, NULL, argv.data(), environ);
    // Destroyed ahead of the check on rc, so the failure path releases the actions too.
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return r;
    int status;
    struct rusage ru;
    // wait4 reaps this one child and reports the usage of that child alone. A death by signal and
    // a non-zero exit both count as failure, so a command that stopped early cannot pass for a
    // fast one.
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return r;
    r.ok = true;
    r.cpu = (double) ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 +
            (double) ru.ru_stime.tv_sec + ru.ru_stime.tv_usec * 1e-6;
    // Linux gives ru_maxrss in kilobytes; a reported 20480 becomes 20971520 bytes, or 20 MB.
    r.rss = (double) ru.ru_maxrss * 1024;
    return r;
}

/* runs args with its output to out (NULL: /dev/null).  The peak of a
 * process started from a large one would count the large one's memory
 * (Linux keeps the peak across exec), so a fresh copy of this program,
 * small, starts the command and hands back what wait4 says of it. */
ChildRun run_child(const std::vector<std::string> &args,
                   const char *out = NULL)
{
    // The figures come back through a file, because the helper's own standard output goes to
    // /dev/null. One name serves all runs, which works since the runs follow one another.
    const std::string result = work + "/child.txt";
    // The order is fixed by measure_child: the word --measure, the command's output file, the
    // result file, and from argv[4] on the command itself.
    std::vector<std::string> via = {self_path, "--measure", out ? out : "/dev/null",
                                    result};
    via.insert(via.end(), args.begin(), args.end());
    ChildRun r;
    // The usage measured here belongs to the helper and is dropped; only ok matters. When the
    // helper fails, child.txt may still hold an earlier run's figures, so it must not be read.
    if (!spawn_measured(via, "/dev/null").ok)
        return r;
    FILE *f = std::fopen(result.c_str(), "r");
    if (f == NULL)
        return r;
    // Both numbers have to parse for the run to count as good.
    r.ok = std::fscanf(f, "%lf %lf", &r.cpu, &r.rss) == 2;
    std::fclose(f);
    return r;
}

/* the fresh copy's side of run_child */
int measure_child(int argc, char **argv)
{
    std::vector<std::string> args(argv + 4, argv + argc);
    ChildRun r = spawn_measured(args, argv[2]);
    // Exit status 1 is what tells run_child that the command failed. Nothing has been written to
    // the result file by then.
    if (!r.ok)
        return 1;
    FILE *f = std::fopen(argv[3], "w");
    if (f == NULL)
        return 1;
    // Seconds are written to the microsecond, the resolution of the rusage times, and the peak as
    // whole bytes.
    std::fprintf(f, "%.6f %.0f\n", r.cpu, r.rss);
    // Buffered text may reach the file only at fclose, so its result decides whether the figures
    // arrived.
    return std::fclose(f) == 0 ? 0 : 1;
}

/* times a function of this process */
double timed(const std::function<bool()> &f)
{
    // The clock is read around the call, so everything f does counts, including creating and
    // freeing its document. A false result gives -1, which in_turns treats as a failed side.
    double t0 = cpu_now();
    if (!f())
        return -1;
    return cpu_now() - t0;
}

/* the two sides timed in turns; the median of the ratios a/b, 0 when a
 * side failed */
struct Pair {
    // All zeros stands for a failed comparison, and report looks for a median of 0. While the
    // rounds run, a best value of 0 also means that none has been recorded yet.
    double median = 0, best_a = 0, best_b = 0;
};

// Taking a and b back to back in a round exposes both to about the same load on the machine, so
// their ratio moves less than either time does. With ratios 0.4, 0.9 and 0.5 the median is 0.5,
// and the disturbed round has no pull on it.
Pair in_turns(const std::function<double()> &a,
              const std::function<double()> &b)
{
    Pair p;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; r++) {
        // The initialisers run from left to right, so a goes first in each round.
        double ta = a(), tb = b();
        // One failed side voids the whole comparison, not just the round. A tb of 0 is turned away
        // as well, since it would be the divisor.
        if (ta < 0 || tb <= 0)
            return Pair();
        ratios.push_back(ta / tb);
        if (p.best_a == 0 || ta < p.best_a)
            p.best_a = ta;
        if (p.best_b == 0 || tb < p.best_b)
            p.best_b = tb;
    }
    std::sort(ratios.begin(), ratios.end());
    // With 7 rounds this is index 3, the true middle. An even count takes the upper of the two
    // middle values: for 4 rounds, index 2. main keeps rounds at 1 or more, so the list is not
    // empty.
    p.median = ratios[ratios.size() / 2];
    return p;
}

// Folvex's side is a, so a smaller ratio is better and target is the largest one accepted. A ratio
// of 0.45 against a target of 0.5 passes; 0.52 gets the mark MISSED. The mark is only printed and
// changes no exit status.
void report(const char *what, const char *peer, const Pair &p,
            double target)
{
    if (p.median == 0) {
        std::printf("%-28s vs %-16s failed\n", what, peer);
        return;
    }
    std::printf("%-28s vs %-16s %6.2f in turns (median of %d; best %.3f s "
                "vs %.3f s)  target %.2f%s\n",
                what, peer, p.median, rounds, p.best_a, p.best_b, target,
                p.median <= target ? "" : "  MISSED");
}

/* ---- the vector and text pages ------------------------------------------------ */

const int paths_per_page = 50, rects_per_page = 50, lines_per_page = 20;

/* the coordinates of path k on page i: small varied integers and halves */
double coord(int i, int k, int j)
{
    // Page 3, path 2, j 1 gives 21 + 26 + 29 = 76, then 0.5 for the odd j and 20 for the margin:
    // 96.5. Results run from 20 to 519.5, so the paths and the rectangles, at most 59 wide, stay
    // inside the 595 by 842 page. Both libraries take their coordinates from here, which keeps
    // their pages alike.
    return (double) ((i * 7 + k * 13 + j * 29) % 500) + (j % 2) * 0.5 + 20;
}

std::vector<std::string> text_lines()
{
    return bench_text_lines(lines_per_page);
}

// Draws the whole document in one pass with the same sequence of shapes as hpdf_pages; a change to
// one has to be made in the other, or the ratio compares different work. With compress false the
// page streams are left as plain bytes for content_streams to cut out.
bool folvex_pages(const std::string &file, bool text, bool compress)
{
    // Built on the first call and kept, so later rounds do not pay for making the text.
    static const std::vector<std::string> lines = text_lines();
    PDF *p = PDF_new();
    bool ok = true;
    // An error inside the block jumps back to this setjmp, which then returns non-zero. The rest
    // of the drawing is skipped and control arrives at pdf_catch below.
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        PDF_begin_document(p, file.c_str(), 0, "");
        if (!compress)
            PDF_set_value(p, "compress", 0);
        // The vector pages load no font; the -1 is never used, because the text block is guarded
        // by the same flag.
        int font = text ? PDF_load_font(p, "Helvetica", 0, "winansi", "") : -1;
        for (int i = 0; i < npages; i++) {
            PDF_begin_page_ext(p, 595, 842, "");
            PDF_setlinewidth(p, 0.5);
            for (int k = 0; k < paths_per_page; k++) {
                PDF_moveto(p, coord(i, k, 0), coord(i, k, 1));
                PDF_lineto(p, coord(i, k, 2), coord(i, k, 3));
                PDF_lineto(p, coord(i, k, 4), coord(i, k, 5));
                PDF_stroke(p);
            }
            // The fill colour is set once per page, after the strokes, and holds for all 50
            // rectangles.
            PDF_setcolor(p, "fill", "rgb", 0.2, 0.4, 0.6, 0);
            for (int k = 0; k < rects_per_page; k++) {
                PDF_rect(p, coord(i, k, 6), coord(i, k, 7), 10 + k, 5 + k % 7);
                PDF_fill(p);
            }
            if (text) {
                PDF_setfont(p, font, 10);
                PDF_set_value(p, "leading", 12);
                // The first line is placed at a point and the others follow it by the leading of
                // 12, matching the MoveTextPos and ShowTextNextLine steps on the libharu side.
                PDF_show_xy(p, lines[0].c_str(), 50, 780);
                for (int l = 1; l < lines_per_page; l++)
                    PDF_continue_text(p, lines[(size_t) l].c_str());
            }
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
    }
    if (pdf_catch(p)) {
        std::fprintf(stderr, "%s\n", PDF_get_errmsg(p));
        ok = false;
    }
    // Reached with and without an error, so the document object is released on both paths.
    PDF_delete(p);
    return ok;
}

#ifdef FOLVEX_HAVE_HPDF
// Prints the codes and returns, so control goes back into libharu and then to the drawing code. No
// exception or jump is involved, unlike on the Folvex side.
void hpdf_error(HPDF_STATUS e, HPDF_STATUS d, void *)
{
    std::fprintf(stderr, "libharu error %04X %u\n", (unsigned) e,
                 (unsigned) d);
}

// Mirrors folvex_pages call for call: the same page size, coordinates, colour and text positions.
// Its result comes from the final save, after which the document is freed whether or not the save
// worked.
bool hpdf_pages(const std::string &file, bool text)
{
    static const std::vector<std::string> lines = text_lines();
    HPDF_Doc pdf = HPDF_New(hpdf_error, NULL);
    if (pdf == NULL)
        return false;
    // Folvex's timed run compresses too, so both sides carry the cost of deflate.
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Font font = text ? HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding")
                          : NULL;
    for (int i = 0; i < npages; i++) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, 595);
        HPDF_Page_SetHeight(page, 842);
        HPDF_Page_SetLineWidth(page, 0.5);
        for (int k = 0; k < paths_per_page; k++) {
            HPDF_Page_MoveTo(page, coord(i, k, 0), coord(i, k, 1));
            HPDF_Page_LineTo(page, coord(i, k, 2), coord(i, k, 3));
            HPDF_Page_LineTo(page, coord(i, k, 4), coord(i, k, 5));
            HPDF_Page_Stroke(page);
        }
        HPDF_Page_SetRGBFill(page, 0.2f, 0.4f, 0.6f);
        for (int k = 0; k < rects_per_page; k++) {
            HPDF_Page_Rectangle(page, coord(i, k, 6), coord(i, k, 7), 10 + k,
                                5 + k % 7);
            HPDF_Page_Fill(page);
        }
        if (text) {
            // Text operators have to stand between BeginText and EndText. The leading must be set
            // before ShowTextNextLine, which moves down by it.
            HPDF_Page_BeginText(page);
            HPDF_Page_SetFontAndSize(page, font, 10);
            HPDF_Page_SetTextLeading(page, 12);
            HPDF_Page_MoveTextPos(page, 50, 780);
            HPDF_Page_ShowText(page, lines[0].c_str());
            for (int l = 1; l < lines_per_page; l++)
                HPDF_Page_ShowTextNextLine(page, lines[(size_t) l].c_str());
            HPDF_Page_EndText(page);
        }
    }
    bool ok = HPDF_SaveToFile(pdf, file.c_str()) == HPDF_OK;
    HPDF_Free(pdf);
    return ok;
}
#endif

/* the content streams of an uncompressed document */
std::vector<std::string> content_streams(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
    std::vector<std::string> streams;
    for (size_t at = 0;;) {
        // The keywords are searched for directly, without parsing objects. That works on this
        // input because uncompressed drawing operators do not contain the end marker.
        size_t s = pdf.find("\nstream\n", at);
        if (s == std::string::npos)
            break;
        // The start marker is 8 bytes long, so the data begins at s + 8. An empty stream finds its
        // end marker right there and yields an empty string.
        size_t e = pdf.find("\nendstream", s + 8);
        if (e == std::string::npos)
            break;
        streams.push_back(pdf.substr(s + 8, e - s - 8));
        // Skips the 10 bytes of the end marker, so the next search starts behind this stream.
        at = e + 10;
    }
    return streams;
}

// The floor for the vector pages: the bare cost of compressing the same bytes, with the output
// thrown away. One z_stream serves all the streams, and the reset before each one makes it a
// separate zlib stream, as it is in a PDF, without allocating the state again.
bool deflate_streams(const std::vector<std::string> &streams)
{
    static std::vector<unsigned char> out(64 * 1024);
    z_stream z;
    // Zeroed allocator fields make zlib use its default malloc and free.
    std::memset(&z, 0, sizeof z);
    if (deflateInit(&z, 6) != Z_OK)
        return false;
    for (const std::string &s : streams) {
        deflateReset(&z);
        z.next_in = (Bytef *) s.data();
        z.avail_in = (uInt) s.size();
        int rc;
        do {
            // The buffer is refilled from its start on each turn. Z_OK under Z_FINISH means that
            // the output space ran out with more to come, so a result of 150 KB takes three turns,
            // and the last returns Z_STREAM_END and ends the loop.
            z.next_out = out.data();
            z.avail_out = (uInt) out.size();
            rc = deflate(&z, Z_FINISH);
        } while (rc == Z_OK);
    }
    deflateEnd(&z);
    return true;
}

// Both kinds of page are set against libharu, but only the vector pages against zlib, whose input
// comes from an extra uncompressed document.
void bench_pages(bool text)
{
    const std::string file = work + "/pages.pdf";
    const char *what = text ? "text pages" : "vector pages";
    // Shared by both comparisons below, so the libharu and the zlib ratio rest on the same
    // compressed drawing.
    auto folvex = [&] {
        return timed([&] { return folvex_pages(file, text, true); });
    };
#ifdef FOLVEX_HAVE_HPDF
    const std::string peer = work + "/pages_hpdf.pdf";
    report(what, "libharu",
           in_turns(folvex,
                    [&] { return timed([&] { return hpdf_pages(peer, text); }); }),
           0.5);
#else
    std::printf("%-28s vs libharu: not built (libharu not found)\n", what);
#endif
    if (!text) {
        const std::string plain = work + "/pages_plain.pdf";
        // Written and cut up before in_turns starts, so neither step falls into a measured time.
        if (!folvex_pages(plain, false, false))
            return;
        const std::vector<std::string> streams = content_streams(plain);
        report(what, "zlib -6 streams",
               in_turns(folvex, [&] {
                   return timed([&] { return deflate_streams(streams); });
               }),
               1.0);
    }
}

/* ---- lineroll ----------------------------------------------------------------- */

const int text_file_lines = 50000;

std::string make_text_file()
{
    const std::string name = work + "/text.txt";
    FILE *f = std::fopen(name.c_str(), "w");
    for (int i = 0; i < text_file_lines; i++)
        std::fprintf(f, "%6d  The quick brown fox jumps over the lazy dog; %d\n",
                     i, i * 7919);
    std::fclose(f);
    return name;
}

#ifdef FOLVEX_HAVE_HPDF
/* the lines as lineroll sets them: A4, margin 20, Courier 10, one line a
 * font size apart */
bool hpdf_lines(const std::string &text, const std::string &file)
{
    HPDF_Doc pdf = HPDF_New(hpdf_error, NULL);
    if (pdf == NULL)
        return false;
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Font font = HPDF_GetFont(pdf, "Courier", NULL);
    FILE *in = std::fopen(text.c_str(), "r");
    char line[4096];
    // Pages are made when a line needs one, so empty input creates none and the EndText after the
    // loop is skipped.
    HPDF_Page page = NULL;
    double y = 0;
    while (std::fgets(line, sizeof line, in) != NULL) {
        // Cuts the newline that fgets keeps; a last line without one is left whole, since strcspn
        // then returns its length.
        line[std::strcspn(line, "\n")] = 0;
        // Baselines run from 812 down to 22, which makes 80 lines; the next would be 12, below the
        // margin of 20, and opens a new page. The 50,000 lines thus fill 625 pages.
        if (page == NULL || y < 20) {
            if (page != NULL)
                HPDF_Page_EndText(page);
            page = HPDF_AddPage(pdf);
            HPDF_Page_SetWidth(page, 595);
            HPDF_Page_SetHeight(page, 842);
            HPDF_Page_BeginText(page);
            HPDF_Page_SetFontAndSize(page, font, 10);
            // The first baseline lies one font size below the top margin.
            y = 842 - 20 - 10;
        }
        HPDF_Page_TextOut(page, 20, (HPDF_REAL) y, line);
        y -= 10;
    }
    if (page != NULL)
        HPDF_Page_EndText(page);
    std::fclose(in);
    bool ok = HPDF_SaveToFile(pdf, file.c_str()) == HPDF_OK;
    HPDF_Free(pdf);
    return ok;
}
#endif

// lineroll is a separate program, so its time includes starting up and reading the text. The
// libharu side runs in this process, where hpdf_lines reads the same file inside its timed part.
void bench_lineroll()
{
    const std::string text = make_text_file();
    const std::string out = work + "/lines.pdf";
    // Collects the highest peak over the rounds of both comparisons, so it has to be printed after
    // them.
    double rss = 0;
    auto lineroll = [&] {
        ChildRun r = run_child({build_dir + "/lineroll", "-s", "10", "-o", out,
                                text});
        // A failed run reports a peak of 0 and so leaves the maximum as it is.
        rss = std::max(rss, r.rss);
        return r.ok ? r.cpu : -1.0;
    };
#ifdef FOLVEX_HAVE_HPDF
    const std::string peer = work + "/lines_hpdf.pdf";
    report("lineroll 50,000 lines", "libharu",
           in_turns(lineroll,
                    [&] { return timed([&] { return hpdf_lines(text, peer); }); }),
           0.45);
#else
    std::printf("%-28s vs libharu: not built (libharu not found)\n",
                "lineroll 50,000 lines");
#endif
    const std::string gz = work + "/text.gz";
    report("lineroll 50,000 lines", "gzip -6",
           in_turns(lineroll, [&] {
               // The compressed text goes to a file, so gzip pays for writing its output as
               // lineroll does.
               ChildRun r = run_child({"gzip", "-6", "-c", text}, gz.c_str());
               return r.ok ? r.cpu : -1.0;
           }),
           1.0);
    std::printf("%-28s peak RSS %.1f MB  target 20 MB%s\n",
                "lineroll 50,000 lines", rss / 1048576,
                rss <= 20.0 * 1048576 ? "" : "  MISSED");
}

/* ---- PNGs --------------------------------------------------------------------- */

void put32(std::string &s, unsigned v)
{
    // Most significant byte first, the order PNG uses: 1024 becomes 00 00 04 00.
    for (int i = 3; i >= 0; i--)
        s += (char) ((v >> (8 * i)) & 0xFF);
}

// The length counts only the data, while the CRC covers the type and the data; that is why the two
// are joined before the sum is taken. type must have at least four characters, as exactly four are
// read.
void chunk(std::string &png, const char *type, const std::string &data)
{
    put32(png, (unsigned) data.size());
    std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, (unsigned) crc32(0, (const Bytef *) body.data(),
                                (uInt) body.size()));
}

/* an RGBA PNG of 1024x768, smooth with a seed of its own */
bool write_png(const std::string &name, int seed)
{
    const int w = 1024, h = 768;
    std::string raw;
    // One filter byte and 4 * 1024 pixel bytes per row, 3146496 bytes in all, reserved so that the
    // appends do not keep reallocating.
    raw.reserve((size_t) h * (1 + 4 * w));
    for (int y = 0; y < h; y++) {
        // Filter type 0: the row's bytes are stored as they are, so no prediction step is needed
        // here.
        raw += (char) 0;
        for (int x = 0; x < w; x++) {
            raw += (char) ((x + seed) & 0xFF);
            raw += (char) ((y * 3 + seed) & 0xFF);
            raw += (char) (((x ^ y) >> 3) + seed);
            // Alpha falls from 255 at the top left to 255 - (1790 >> 3) = 32 at the bottom right,
            // so a reader has real transparency to deal with.
            raw += (char) (255 - ((x + y) >> 3));
        }
    }
    // compressBound gives the worst case. compress2 then replaces len with the true size, and the
    // resize below trims the string to it.
    uLongf len = compressBound((uLong) raw.size());
    std::string z(len, 0);
    if (compress2((Bytef *) &z[0], &len, (const Bytef *) raw.data(),
                  (uLong) raw.size(), 6) != Z_OK)
        return false;
    z.resize(len);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32(ihdr, w);
    put32(ihdr, h);
    // The length is given explicitly because the literal holds zero bytes; without it the string
    // would end after the second byte.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    FILE *f = std::fopen(name.c_str(), "wb");
    if (f == NULL)
        return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose comes first in the expression, so the file is closed after a short write too.
    return std::fclose(f) == 0 && ok;
}

#ifdef FOLVEX_HAVE_HPDF
// Gives each image a page of exactly its own size, one unit per pixel. The first image that fails
// to load ends the run, and the document is freed before leaving.
bool hpdf_pngs(const std::vector<std::string> &files, const std::string &out)
{
    HPDF_Doc pdf = HPDF_New(hpdf_error, NULL);
    if (pdf == NULL)
        return false;
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    for (const std::string &f : files) {
        HPDF_Image im = HPDF_LoadPngImageFromFile(pdf, f.c_str());
        if (im == NULL) {
            HPDF_Free(pdf);
            return false;
        }
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, (HPDF_REAL) HPDF_Image_GetWidth(im));
        HPDF_Page_SetHeight(page, (HPDF_REAL) HPDF_Image_GetHeight(im));
        HPDF_Page_DrawImage(page, im, 0, 0, (HPDF_REAL) HPDF_Image_GetWidth(im),
                            (HPDF_REAL) HPDF_Image_GetHeight(im));
    }
    bool ok = HPDF_SaveToFile(pdf, out.c_str()) == HPDF_OK;
    HPDF_Free(pdf);
    return ok;
}
#endif

// Writes the input files before any timing, then compares pixmount on all of them with libharu. A
// last run on a tenth of the files shows whether peak memory grows with their number.
void bench_pngs()
{
    std::vector<std::string> files;
    for (int i = 0; i < npngs; i++) {
        files.push_back(work + "/img" + std::to_string(i) + ".png");
        if (!write_png(files.back(), i)) {
            std::printf("png: cannot write %s\n", files.back().c_str());
            return;
        }
    }
    const std::string out = work + "/png.pdf";
    std::vector<std::string> args = {build_dir + "/pixmount", "-o", out};
    args.insert(args.end(), files.begin(), files.end());
    double rss = 0;
    // The arguments are fixed, so all rounds convert the same files and overwrite the same output.
    auto pixmount = [&] {
        ChildRun r = run_child(args);
        rss = std::max(rss, r.rss);
        return r.ok ? r.cpu : -1.0;
    };
    char what[64];
    std::snprintf(what, sizeof what, "pixmount %d PNGs", npngs);
#ifdef FOLVEX_HAVE_HPDF
    const std::string peer = work + "/png_hpdf.pdf";
    report(what, "libharu",
           in_turns(pixmount,
                    [&] { return timed([&] { return hpdf_pngs(files, peer); }); }),
           0.6);
#else
    std::printf("%-28s vs libharu: not built (libharu not found)\n", what);
    // Without libharu there are no rounds, so a single run supplies the peak for the summary line.
    pixmount();
#endif
    // 500 files give 50 here, while fewer than 10 give 1, so the command always has an input. If
    // both peaks are close, memory does not follow the number of files.
    std::vector<std::string> tenth = {build_dir + "/pixmount", "-o", out};
    tenth.insert(tenth.end(), files.begin(),
                 files.begin() + std::max(1, npngs / 10));
    ChildRun small = run_child(tenth);
    std::printf("%-28s peak RSS %.1f MB over %d files, %.1f MB over %d  "
                "target 50 MB%s\n",
                what, rss / 1048576, npngs, small.rss / 1048576,
                std::max(1, npngs / 10),
                rss <= 50.0 * 1048576 ? "" : "  MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    // Tested before anything else, since run_child starts this same program as its helper. More
    // than four arguments means that at least one word of a command is present. The helper returns
    // from here and so creates no scratch directory.
    if (argc > 4 && std::strcmp(argv[1], "--measure") == 0)
        return measure_child(argc, argv);
    char self[4096];
    // readlink adds no terminating zero; asking for one byte less than the buffer leaves room to
    // put it there.
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0)
        return 1;
    self[len] = 0;
    self_path = self;
    build_dir = self;
    // Two cuts: /b/bench/bench_peers becomes /b/bench and then /b, where /b/lineroll and
    // /b/pixmount are looked for.
    build_dir = build_dir.substr(0, build_dir.rfind('/'));       /* bench */
    build_dir = build_dir.substr(0, build_dir.rfind('/'));

    std::vector<std::string> which;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // An option given last, without its value, falls through to the workload names and is
        // reported as unknown later. A value that is not a number reads as 0 and is raised to 1.
        if (a == "-rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "-pages" && i + 1 < argc)
            npages = std::max(1, std::atoi(argv[++i]));
        else if (a == "-pngs" && i + 1 < argc)
            npngs = std::max(1, std::atoi(argv[++i]));
        else
            which.push_back(a);
    }
    if (which.empty())
        which = {"vector", "text", "lineroll", "png"};

    const char *tmp = std::getenv("TMPDIR");
    char dir[4096];
    // mkdtemp writes the real name over the six X characters, so it needs this writable array and
    // not a literal.
    std::snprintf(dir, sizeof dir, "%s/folvex_peers_XXXXXX", tmp ? tmp : "/tmp");
    if (mkdtemp(dir) == NULL)
        return 1;
    work = dir;

    // Workloads run in the order given, and a name given twice runs twice. An unknown name is
    // reported without stopping the others.
    for (const std::string &w : which) {
        if (w == "vector")
            bench_pages(false);
        else if (w == "text")
            bench_pages(true);
        else if (w == "lineroll")
            bench_lineroll();
        else if (w == "png")
            bench_pngs();
        else
            std::fprintf(stderr, "unknown workload %s\n", w.c_str());
        // Shows a workload's lines as soon as it ends, even when the output goes to a file or a
        // pipe.
        std::fflush(stdout);
    }
    std::string rm = "rm -rf '" + work + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
