/* Growth: the time of each workload at two sizes a factor four apart, and
 * their ratio (linear is about 4; the target is at most 5).  The first
 * three are the paths that used to grow with the square of the document:
 *
 *   images   a new image on every page, none of them closed
 *   palette  a new palette (GIF) image on every page, each closed after use
 *   tiff     the frames of one multi-page TIFF through pixmount
 *   chain    a chain of open bookmarks, each the child of the one before
 *   pages    plain pages with one filled rectangle
 *   names    named destinations
 *   annots   pages of ten annotations
 *
 * Times are the best of three runs, processor time of this process (of
 * pixmount for the TIFF).  Usage: bench_growth [WORKLOAD]... [-scale F]
 * (F multiplies every size; default 1). */
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "folvex.h"

namespace {

std::string build_dir, work;

double cpu_now()
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1e-9;
}

/* one document written to the scratch file by body(p, n); false after
 * printing the library's message */
bool document(int n, const std::function<void(PDF *, int)> &body)
{
    const std::string file = work + "/growth.pdf";
    PDF *p = PDF_new();
    volatile bool ok = true;
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        PDF_begin_document(p, file.c_str(), 0, "");
        body(p, n);
        PDF_end_document(p, "");
    }
    if (pdf_catch(p)) {
        std::fprintf(stderr, "%s\n", PDF_get_errmsg(p));
        ok = false;
    }
    PDF_delete(p);
    return ok;
}

void page_with_rect(PDF *p, int i)
{
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_rect(p, 10, 10, 50 + i % 100, 20);
    PDF_fill(p);
    PDF_end_page_ext(p, "");
}

void images(PDF *p, int n)
{
    static const unsigned char pixels[4] = {0, 80, 160, 240};
    PDF_create_pvf(p, "px.raw", 0, pixels, sizeof pixels, "");
    for (int i = 0; i < n; i++) {
        int im = PDF_load_image(p, "raw", "px.raw", 0,
                                "width 2 height 2 components 1 bpc 8");
        PDF_begin_page_ext(p, 200, 200, "");
        PDF_fit_image(p, im, 10, 10, "scale 20");
        PDF_end_page_ext(p, "");
    }
}

/* a 1x1 GIF of two colours: each load adds a palette colour space */
void palette(PDF *p, int n)
{
    static const unsigned char gif[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
        0xFF, 0xFF, 0xFF, 0, 0, 0,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};
    PDF_create_pvf(p, "px.gif", 0, gif, sizeof gif, "");
    for (int i = 0; i < n; i++) {
        int im = PDF_load_image(p, "gif", "px.gif", 0, "");
        PDF_begin_page_ext(p, 200, 200, "");
        PDF_fit_image(p, im, 10, 10, "scale 20");
        PDF_end_page_ext(p, "");
        PDF_close_image(p, im);
    }
}

void chain(PDF *p, int n)
{
    PDF_begin_page_ext(p, 200, 200, "");
    int parent = 0;
    char opt[64];
    for (int i = 0; i < n; i++) {
        std::snprintf(opt, sizeof opt, "parent=%d open=true", parent);
        parent = PDF_create_bookmark(p, "chapter", 0, opt);
    }
    PDF_end_page_ext(p, "");
}

void pages(PDF *p, int n)
{
    for (int i = 0; i < n; i++)
        page_with_rect(p, i);
}

void names(PDF *p, int n)
{
    char name[32];
    PDF_begin_page_ext(p, 200, 200, "");
    for (int i = 0; i < n; i++) {
        std::snprintf(name, sizeof name, "dest%d", i);
        PDF_add_nameddest(p, name, 0, "type fitwindow");
    }
    PDF_end_page_ext(p, "");
}

void annots(PDF *p, int n)
{
    for (int i = 0; i < n / 10; i++) {
        PDF_begin_page_ext(p, 200, 200, "");
        for (int k = 0; k < 10; k++)
            PDF_create_annotation(p, 10 + k, 10, 30 + k, 30, "Square",
                                  "contents {box}");
        PDF_end_page_ext(p, "");
    }
}

/* ---- a multi-page TIFF through pixmount ------------------------------------------ */

void put(std::string &s, unsigned v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        s += (char) ((v >> (8 * i)) & 0xFF);
}

/* n frames of 8x2 gray pixels, little-endian, uncompressed */
bool write_tiff(const std::string &name, int n)
{
    std::string f = "II";
    put(f, 42, 2);
    put(f, 8, 4);
    const int entries = 8;
    const unsigned ifd = 2 + 12 * entries + 4;
    for (int i = 0; i < n; i++) {
        unsigned at = (unsigned) f.size();
        unsigned data = at + ifd;
        put(f, entries, 2);
        auto entry = [&](unsigned tag, unsigned type, unsigned value) {
            put(f, tag, 2);
            put(f, type, 2);
            put(f, 1, 4);
            put(f, value, 4);
        };
        entry(256, 4, 8);           /* width */
        entry(257, 4, 2);           /* length */
        entry(258, 3, 8);           /* bits per sample */
        entry(259, 3, 1);           /* no compression */
        entry(262, 3, 1);           /* black is zero */
        entry(273, 4, data);        /* strip offset */
        entry(278, 4, 2);           /* rows per strip */
        entry(279, 4, 16);          /* strip bytes */
        put(f, i + 1 < n ? data + 16 : 0, 4);
        for (int k = 0; k < 16; k++)
            f += (char) ((i + k * 16) & 0xFF);
    }
    FILE *fp = std::fopen(name.c_str(), "wb");
    if (fp == NULL)
        return false;
    bool ok = std::fwrite(f.data(), 1, f.size(), fp) == f.size();
    return std::fclose(fp) == 0 && ok;
}

/* pixmount over an n-frame file: its processor time, or -1 */
double tiff_frames(int n)
{
    const std::string tif = work + "/frames.tif", out = work + "/frames.pdf";
    if (!write_tiff(tif, n))
        return -1;
    std::string exe = build_dir + "/pixmount";
    char *argv[] = {(char *) exe.c_str(), (char *) "-o", (char *) out.c_str(),
                    (char *) tif.c_str(), NULL};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, NULL, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status;
    struct rusage ru;
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return (double) ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 +
           (double) ru.ru_stime.tv_sec + ru.ru_stime.tv_usec * 1e-6;
}

struct Workload {
    const char *name;
    int size;                       /* the smaller size */
    void (*body)(PDF *, int);       /* NULL: the TIFF */
};

const Workload workloads[] = {
    {"images", 8000, images},
    {"palette", 8000, palette},
    {"tiff", 4000, NULL},
    {"chain", 25000, chain},
    {"pages", 10000, pages},
    {"names", 25000, names},
    {"annots", 20000, annots},
};

double best_of_three(const Workload &w, int n)
{
    double best = -1;
    for (int r = 0; r < 3; r++) {
        double t;
        if (w.body == NULL) {
            t = tiff_frames(n);
        } else {
            double t0 = cpu_now();
            t = document(n, w.body) ? cpu_now() - t0 : -1;
        }
        if (t < 0)
            return -1;
        if (best < 0 || t < best)
            best = t;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0)
        return 1;
    self[len] = 0;
    build_dir = self;
    build_dir = build_dir.substr(0, build_dir.rfind('/'));       /* bench */
    build_dir = build_dir.substr(0, build_dir.rfind('/'));

    double scale = 1;
    std::vector<std::string> which;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-scale") == 0 && i + 1 < argc)
            scale = std::atof(argv[++i]);
        else
            which.push_back(argv[i]);
    }

    const char *tmp = std::getenv("TMPDIR");
    char dir[4096];
    std::snprintf(dir, sizeof dir, "%s/folvex_growth_XXXXXX", tmp ? tmp : "/tmp");
    if (mkdtemp(dir) == NULL)
        return 1;
    work = dir;

    for (const Workload &w : workloads) {
        if (!which.empty() &&
            std::find(which.begin(), which.end(), w.name) == which.end())
            continue;
        int n = std::max(10, (int) (w.size * scale));
        double small = best_of_three(w, n), large = best_of_three(w, 4 * n);
        if (small <= 0 || large < 0) {
            std::printf("%-8s failed\n", w.name);
            continue;
        }
        double ratio = large / small;
        std::printf("%-8s %7d: %8.3f s  %7d: %8.3f s  ratio %5.2f  "
                    "target 5%s\n",
                    w.name, n, small, 4 * n, large, ratio,
                    ratio <= 5 ? "" : "  MISSED");
        std::fflush(stdout);
    }
    std::string rm = "rm -rf '" + work + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
