/* lineroll: converts a plain-text file, or standard input, into a PDF
 * document: one font, one size, a text line per input line, a new page
 * when the page is full or a line begins with a form feed.  It opens no
 * try level: a library error ends the process with status 99 (and removes
 * the output file). */
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "folvex.h"
#include "getopt.h"
#include "outfile.h"

namespace {

void usage()
{
    static const char *const lines[] = {
        "lineroll - convert text files to PDF.",
        "",
        "usage: lineroll [options] [textfile]",
        "Available options:",
        "-e encoding   font encoding to use. Common encoding names:",
        "              winansi, macroman, ebcdic, or user-defined",
        "              host = default encoding of this platform",
        "-f fontname   name of font to use",
        "-h height     page height in points",
        "-m margin     margin size in points",
        "-o filename   PDF output file name",
        "-s size       font size",
        "-w width      page width in points",
    };
    for (const char *line : lines)
        std::fprintf(stderr, "%s\n", line);
    std::exit(1);
}

/* reads a number of an option; a negative one is refused */
double nonnegative(const char *what)
{
    double value = std::atof(fvopt::optarg);
    if (value < 0) {
        std::fprintf(stderr, "Error: bad %s %f!\n", what, value);
        usage();
    }
    return value;
}

/* the library's fatal path: the message, no output left, status 99 */
void fatal(PDF *, int, const char *msg)
{
    std::fprintf(stderr, "fatal exception: %s\n", msg);
    fvout::remove_created();
    std::exit(99);
}

/* the input, read in blocks */
struct block_reader {
    std::FILE *in;
    char data[65536];
    size_t pos = 0, end = 0;
};

/* reads a piece of at most size - 1 bytes, up to and including a newline,
 * and returns its length (0 at the end of the input); NUL bytes are text
 * like any other */
size_t read_piece(block_reader &r, char *buf, size_t size)
{
    size_t len = 0;
    while (len + 1 < size) {
        if (r.pos == r.end) {
            r.pos = 0;
            r.end = std::fread(r.data, 1, sizeof r.data, r.in);
            if (r.end == 0)
                break;
        }
        size_t n = std::min(r.end - r.pos, size - 1 - len);
        const char *from = r.data + r.pos;
        const char *nl = (const char *) std::memchr(from, '\n', n);
        if (nl != nullptr)
            n = (size_t) (nl - from) + 1;
        std::memcpy(buf + len, from, n);
        len += n;
        r.pos += n;
        if (nl != nullptr)
            break;
    }
    buf[len] = '\0';
    return len;
}

} // namespace

int main(int argc, char *argv[])
{
    const int formfeed = 12;
    double width = 595, height = 842, margin = 20, fontsize = 12;
    const char *fontname = "Courier";
    const char *encoding = "host";
    const char *outfile = nullptr;
    int c;

    while ((c = fvopt::getopt(argc, argv, "e:f:h:m:o:s:w:")) != -1) {
        switch (c) {
        case 'e': encoding = fvopt::optarg; break;
        case 'f': fontname = fvopt::optarg; break;
        case 'h': height = nonnegative("page height"); break;
        case 'm': margin = nonnegative("margin"); break;
        case 'o': outfile = fvopt::optarg; break;
        case 's': fontsize = nonnegative("font size"); break;
        case 'w': width = nonnegative("page width"); break;
        default: usage();
        }
    }

    const int lineend = std::strcmp(encoding, "ebcdic") == 0 ? 21 : '\n';
    if (outfile == nullptr || *outfile == 0)
        usage();

    std::FILE *in = stdin;
    const char *inname = nullptr;
    if (fvopt::optind < argc) {
        inname = argv[fvopt::optind];
        /* writing the document must not destroy the text it reads */
        if (fvout::same_file(outfile, inname)) {
            std::fprintf(stderr,
                         "Error: output file %s is the input file %s.\n",
                         outfile, inname);
            return 1;
        }
        struct stat st;
        in = std::fopen(inname, "r");
        if (in != nullptr && (fstat(fileno(in), &st) != 0 ||
                              S_ISDIR(st.st_mode))) {
            std::fclose(in);
            in = nullptr;
        }
        if (in == nullptr) {
            std::fprintf(stderr, "Error: cannot open input file %s.\n",
                         inname);
            return 2;
        }
    }

    PDF *p = PDF_new2(fatal, nullptr, nullptr, nullptr, nullptr);
    if (p == nullptr) {
        std::fprintf(stderr, "Error: cannot open output file %s.\n", outfile);
        if (in != stdin)
            std::fclose(in);
        return 1;
    }
    if (PDF_begin_document(p, outfile, 0, "") == -1) {
        std::fprintf(stderr, "Error: cannot open output file %s.\n", outfile);
        PDF_delete(p);
        if (in != stdin)
            std::fclose(in);
        return 1;
    }
    fvout::note_created(outfile);
    PDF_set_info(p, "Title", "Converted text");
    PDF_set_info(p, "Creator", "lineroll");

    const double x = margin;
    const double top = height - margin;
    double y = top;
    char buf[512];

    static block_reader reader;
    reader.in = in;
    size_t len;
    while ((len = read_piece(reader, buf, sizeof buf)) > 0) {
        if ((unsigned char) buf[0] == formfeed) {
            if (y == top)
                PDF_begin_page_ext(p, width, height, "");
            PDF_end_page_ext(p, "");
            y = top;
            continue;
        }

        if (len > 0 && (unsigned char) buf[len - 1] == lineend)
            buf[--len] = '\0';

        /* the page is full; a margin above half the page height leaves
         * no room at all, and then no page is open here */
        if (y < margin) {
            if (y != top)
                PDF_end_page_ext(p, "");
            y = top;
        }

        if (y == top) {
            PDF_begin_page_ext(p, width, height, "");
            int font = PDF_load_font(p, fontname, 0, encoding, "");
            PDF_setfont(p, font, fontsize);
            PDF_set_text_pos(p, x, y);
            y -= fontsize;
        }

        PDF_continue_text2(p, buf, (int) len);
        y -= fontsize;
    }

    if (std::ferror(in)) {
        if (inname != nullptr)
            std::fprintf(stderr, "Error: cannot read input file %s.\n",
                         inname);
        else
            std::fprintf(stderr, "Error: cannot read standard input.\n");
        PDF_delete(p);
        fvout::remove_created();
        if (in != stdin)
            std::fclose(in);
        return 2;
    }

    if (y != top)
        PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    PDF_delete(p);
    if (in != stdin)
        std::fclose(in);
    return 0;
}
