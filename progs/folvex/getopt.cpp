/* The command-line option scanner shared by lineroll and pixmount. */
#include "getopt.h"

#include <cstdio>
#include <cstring>

namespace fvopt {

int optind = 1;
int opterr = 1;
int optopt = 0;
char *optarg = nullptr;

namespace {

char empty[] = "";
// Kept between calls, so "-ab" returns a and then b from the same word; optind moves on only when
// the word is used up.
char *place = empty;    /* scan position inside the current word */

const char *program_name(const char *argv0)
{
    const char *slash = std::strrchr(argv0, '/');
    return slash != nullptr ? slash + 1 : argv0;
}

} // namespace

// Restores opterr to 1 too, so a caller that silenced the messages must clear it again.
void getopt_reset()
{
    optind = 1;
    opterr = 1;
    optopt = 0;
    optarg = nullptr;
    place = empty;
}

int getopt(int argc, char *const argv[], const char *optstring)
{
    if (*place == '\0') {
        if (optind >= argc || argv[optind][0] != '-') {
            place = empty;
            return -1;
        }
        place = argv[optind];
        if (place[1] != '\0') {
            ++place;
            if (*place == '-') {        /* "--" ends the options */
                ++optind;
                place = empty;
                return -1;
            }
        }
    }

    optopt = static_cast<unsigned char>(*place++);
    // A colon is only the argument marker in optstring, never an option. The zero byte is excluded
    // because strchr would find the terminator, and oli[1] would then lie past the end of the
    // string.
    const char *oli = optopt != ':' && optopt != '\0'
                          ? std::strchr(optstring, optopt)
                          : nullptr;

    if (oli == nullptr) {
        if (optopt == '-') {            /* a lone "-" is an operand */
            place = empty;
            return -1;
        }
        if (*place == '\0')
            ++optind;
        if (opterr)
            std::fprintf(stderr, "%s: illegal option -- %c\n",
                         program_name(argv[0]), optopt);
        return '?';
    }

    if (oli[1] != ':') {
        optarg = nullptr;
        if (*place == '\0')
            ++optind;
        return optopt;
    }

    // With "o:", "-ofile" takes the rest of the word, while "-o file" steps optind to the next
    // word. Both then leave optind one past the argument.
    if (*place != '\0') {
        optarg = place;
    } else if (++optind >= argc) {
        place = empty;
        if (opterr)
            std::fprintf(stderr, "%s: option requires an argument -- %c\n",
                         program_name(argv[0]), optopt);
        return '?';
    } else {
        optarg = argv[optind];
    }
    place = empty;
    ++optind;
    return optopt;
}

} // namespace fvopt
