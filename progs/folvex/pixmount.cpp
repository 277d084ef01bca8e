/* pixmount: converts image files into one PDF document, a page per image
 * or frame, each page sized to its image. */
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "folvex.h"
#include "getopt.h"
#include "outfile.h"

namespace {

/* whether the bytes of `s` are well-formed UTF-8 holding a non-ASCII
 * character: such a file name is shown as UTF-8 in its bookmark */
bool is_nonascii_utf8(const char *s)
{
    // Stays false for pure ASCII, whose bytes read the same without a byte-order mark.
    bool nonascii = false;
    for (const unsigned char *u = (const unsigned char *) s; *u != 0;) {
        if (*u < 0x80) {
            u++;
            continue;
        }
        int more;
        unsigned long c;
        // The lead byte gives the number of continuation bytes and the top bits of the character.
        // C3 A9 has more = 1 and c = 3; adding the six bits 0x29 of A9 gives 0xE9.
        if ((*u & 0xE0) == 0xC0) { more = 1; c = *u & 0x1F; }
        else if ((*u & 0xF0) == 0xE0) { more = 2; c = *u & 0x0F; }
        else if ((*u & 0xF8) == 0xF0) { more = 3; c = *u & 0x07; }
        else return false;
        // The zero that ends the string is not a continuation byte, so a sequence cut short
        // returns here before anything past the terminator is read.
        for (int k = 1; k <= more; k++) {
            if ((u[k] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (u[k] & 0x3F);
        }
        // Smallest code point allowed for each count of continuation bytes, to refuse overlong
        // forms: C0 AF decodes to 0x2F, below 0x80. Entry 0 is a filler, as more is at least 1.
        static const unsigned long least[] = {0, 0x80, 0x800, 0x10000};
        if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        u += more + 1;
        nonascii = true;
    }
    return nonascii;
}

// Does not return. Callers rely on this: the code after a failed check assumes that the check
// passed.
void usage()
{
    static const char *const lines[] = {
        "",
        "pixmount: convert images to PDF.",
        "",
        "usage: pixmount [options] imagefile(s)",
        "",
        "Available options:",
        "-a level      PDF/A compatibility level: \"PDF/A-1a:2005\" or "
        "\"PDF/A-1b:2005\";",
        "              \"none\": do not create PDF/A (default)",
        "-g graylevel  fill pages with gray area (useful for transparency "
        "testing)",
        "-I intent     PDF/A output intent (default: sRGB)",
        "              none: no intent",
        "              sRGB: use sRGB ICC profile",
        "              <filename>: name of an ICC profile",
        "-i <options>  image processing option list for PDF_load_image()",
        "-o <file>     output file (required)",
        "-p <num>      create bookmarks with page numbers starting at num",
        "-r <res>      force resolution overriding image settings",
        "-t type       force image type (default: auto)",
    };
    for (const char *line : lines)
        std::fprintf(stderr, "%s\n", line);
    std::exit(1);
}

// The strings are literals or point into argv and are not owned. A negative gray means no fill and
// a resolution of 0 means no override; the option checks refuse both as input.
struct settings {
    const char *outfile = nullptr;
    const char *imagetype = "auto";
    const char *optlist = "";
    const char *pdfa = nullptr;         /* PDF/A level, none by default */
    const char *intent = "sRGB";
    int resolution = 0;
    bool numbered = false;
    int page = 1;
    double gray = -1.0;
};

/* reads the first bookmark number of -p as an integer (as atoi would,
 * but refusing one past an int, or one that leaves no room for a number
 * per image file given) */
int first_page_number(const char *arg, int nfiles)
{
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // mistaken for a bad number.
    errno = 0;
    long long value = std::strtoll(arg, nullptr, 10);
    // Each file needs at least one number, so for three files the largest start is INT_MAX - 2.
    // The subtraction is done in long long; nfiles is at least 1 because main has checked it.
    if (errno == ERANGE || value < INT_MIN ||
        value > INT_MAX - (long long) (nfiles - 1)) {
        std::fprintf(stderr, "Error: Bad page number %s for -p.\n", arg);
        usage();
    }
    return (int) value;
}

/* One page per frame of every file; runs inside the client's try level,
 * so it keeps no object that needs destruction.  False when frames need
 * bookmark numbers past the largest int. */
bool convert(PDF *p, const settings &s, int nfiles, char *const files[])
{
    char optlist[1024];
    char text[1024];
    // Wider than int so that counting past INT_MAX does not overflow and the test before each page
    // can see it.
    long long page = s.page;    /* the next bookmark number */

    for (int i = 0; i < nfiles; i++) {
        const char *filename = files[i];
        int parent = 0;
        int frame;

        std::fprintf(stderr, "Processing image file '%s'...", filename);

        // Frames are requested until a load fails. A failure on frame 1 means the file is skipped
        // with a message; a later one is taken as the end of its frames.
        for (frame = 1; /* */; frame++) {
            std::snprintf(optlist, sizeof optlist, "%s page %d", s.optlist,
                          frame);
            int image = PDF_load_image(p, s.imagetype, filename, 0, optlist);
            if (image == -1) {
                if (frame == 1)
                    std::fprintf(stderr, "\n%s (skipped).\n",
                                 PDF_get_errmsg(p));
                break;
            }

            // first_page_number reserves one number per file, but files with several frames use
            // more. The test comes before the page is opened, so no page is left open on return.
            if (s.numbered && page > INT_MAX) {
                std::fprintf(stderr, "\nError: page numbers of -p exceed "
                                     "%d.\n", INT_MAX);
                return false;
            }
            PDF_begin_page_ext(p, 20, 20, "");

            // The page starts at 20 by 20 and only adjustpage in the fit call below gives it the
            // image's size, so the rectangle is drawn far larger. It is painted first to lie
            // behind the image.
            if (s.gray >= 0) {
                PDF_setcolor(p, "fill", "gray", s.gray, 0, 0, 0);
                PDF_rect(p, 0, 0, 10000, 10000);
                PDF_fill(p);
            }

            // With -p all bookmarks are top-level and numbered across files. Otherwise the first
            // frame's bookmark bears the file name, and later frames are placed under it through
            // parent.
            if (s.numbered) {
                std::snprintf(text, sizeof text, "Page %lld", page++);
                PDF_create_bookmark(p, text, 0, "");
            } else if (frame == 1) {
                /* a UTF-8 file name keeps its characters in the outline;
                 * other names are shown byte for byte */
                const char *title = filename;
                // The 4 covers the three mark bytes and the final zero, so names of up to 1020
                // bytes fit. A longer name is passed on without a mark.
                if (is_nonascii_utf8(filename) &&
                    std::strlen(filename) + 4 <= sizeof text) {
                    std::snprintf(text, sizeof text, "\xEF\xBB\xBF%s",
                                  filename);
                    title = text;
                }
                parent = PDF_create_bookmark(p, title, 0, "open");
            } else {
                std::snprintf(text, sizeof text, "page %d", frame);
                // Reusing optlist is fine here because the image is already loaded, and the next
                // pass rebuilds the string from s.optlist.
                std::snprintf(optlist, sizeof optlist, "parent=%d", parent);
                PDF_create_bookmark(p, text, 0, optlist);
            }

            if (s.resolution > 0)
                std::snprintf(optlist, sizeof optlist, "dpi %d adjustpage",
                              s.resolution);
            else
                std::snprintf(optlist, sizeof optlist, "adjustpage");
            PDF_fit_image(p, image, 0, 0, optlist);

            PDF_end_page_ext(p, "");
        }

        // frame is one past the last frame loaded: 1 for a skipped file, 2 for a single image, 3
        // for two frames. The count is thus shown only for two frames or more.
        if (frame > 2)
            std::fprintf(stderr, "(%d frames)", frame - 1);
        std::fprintf(stderr, "\n");
    }
    return true;
}

} // namespace

// Options and file names are checked before the library starts. Usage errors, an output that
// cannot be opened and exhausted page numbers end with status 1, library errors with 99; a skipped
// image does not change the status.
int main(int argc, char *argv[])
{
    settings s;
    const char *pagearg = nullptr;
    int c;

    while ((c = fvopt::getopt(argc, argv, "a:g:I:i:o:p:r:t:")) != -1) {
        switch (c) {
        case 'a':
            s.pdfa = std::strcmp(fvopt::optarg, "none") == 0 ? nullptr
                                                              : fvopt::optarg;
            break;
        case 'g':
            s.gray = std::atof(fvopt::optarg);
            if (s.gray < 0 || s.gray > 1) {
                std::fprintf(stderr, "Error: Bad gray level %.2g for -g.\n",
                             s.gray);
                usage();
            }
            break;
        case 'I':
            s.intent = std::strcmp(fvopt::optarg, "none") == 0 ? nullptr
                                                                : fvopt::optarg;
            break;
        case 'i':
            // convert() appends " page " and a frame number of up to 10 digits in a 1024-byte
            // buffer: 1004 + 6 + 10 + 1 = 1021 bytes, so the text is not cut off.
            if (std::strlen(fvopt::optarg) > 1004) {
                std::fprintf(stderr, "Error: image option list too long.\n");
                usage();
            }
            s.optlist = fvopt::optarg;
            break;
        case 'o':
            s.outfile = fvopt::optarg;
            break;
        case 'p':
            s.numbered = true;
            // Parsed after the loop, because its upper limit depends on the number of files, which
            // is known only when the options are done.
            pagearg = fvopt::optarg;
            break;
        case 'r':
            s.resolution = std::atoi(fvopt::optarg);
            if (s.resolution <= 0) {
                std::fprintf(stderr, "Error: non-positive resolution.\n");
                usage();
            }
            break;
        case 't':
            s.imagetype = fvopt::optarg;
            break;
        default:
            usage();
        }
    }

    if (fvopt::optind >= argc) {
        std::fprintf(stderr, "Error: no image files given.\n");
        usage();
    }
    if (s.outfile == nullptr || *s.outfile == 0) {
        std::fprintf(stderr, "Error: no output file given.\n");
        usage();
    }
    const int nfiles = argc - fvopt::optind;
    char *const *files = argv + fvopt::optind;
    if (pagearg != nullptr)
        s.page = first_page_number(pagearg, nfiles);

    /* writing the document must not destroy an image it reads */
    for (int i = 0; i < nfiles; i++) {
        if (fvout::same_file(s.outfile, files[i])) {
            std::fprintf(stderr,
                         "Error: output file %s is the input file %s.\n",
                         s.outfile, files[i]);
            return 1;
        }
    }

    /* built before the try level: nothing inside it needs destruction */
    std::string docopts;
    if (s.pdfa != nullptr)
        docopts = std::string("pdfa=") + s.pdfa;

    PDF *p = PDF_new();
    if (p == nullptr) {
        std::fprintf(stderr, "Couldn't create Folvex object (out of memory)!\n");
        return 99;
    }

    // Volatile because it is changed after setjmp: a plain local changed there would have an
    // indeterminate value once longjmp returns.
    volatile int status = 0;
    // The direct call returns 0 and enters the block. A library error inside it, also from within
    // convert(), jumps back here with a non-zero value and skips the rest.
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        if (PDF_begin_document(p, s.outfile, 0, docopts.c_str()) == -1) {
            std::fprintf(stderr, "Error: cannot open output file %s.\n",
                         s.outfile);
            PDF_delete(p);
            std::exit(1);
        }
        // Noted only after the open succeeded, so a run that could not open its output does not
        // delete a file already under that name.
        fvout::note_created(s.outfile);
        PDF_set_info(p, "Creator", "pixmount");
        PDF_set_parameter(p, "warning", "false");

        // When convert() returns false the document is not ended; status 1 leads to the removal
        // below.
        if (convert(p, s, nfiles, files))
            PDF_end_document(p, "");
        else
            status = 1;
    }
    // Reached on both paths: after a normal run it is false and status stays as set, after a
    // library error it reports the message.
    if (pdf_catch(p)) {
        std::printf("\npixmount: error while creating PDF output (%s(): %s)\n",
                    PDF_get_apiname(p), PDF_get_errmsg(p));
        status = 99;
    }

    /* the file is closed with the context; a failed run leaves none */
    PDF_delete(p);
    // Does nothing when no file was noted, as with standard output or a failure before the
    // document was opened.
    if (status != 0)
        fvout::remove_created();
    return status;
}
