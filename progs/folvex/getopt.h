/* The command-line option scanner of lineroll and pixmount: classic
 * single-letter options ("-a", "-ab", "-ofile", "-o file", "--").  The
 * state lives in this scanner, not in the C library's variables of the
 * same names. */
#ifndef FOLVEX_GETOPT_H
#define FOLVEX_GETOPT_H

namespace fvopt {

extern int optind;      /* next word of the argument vector to look at */
extern int opterr;      /* non-zero: report bad options on stderr */
extern int optopt;      /* the option letter just looked at */
extern char *optarg;    /* the argument of the option just returned */

/* Returns the next option letter, '?' for a bad option or a missing
 * argument, or -1 when the options are exhausted (optind is then the
 * index of the first operand). */
int getopt(int argc, char *const argv[], const char *optstring);

/* Starts a new scan (for tests and programs that scan twice). */
void getopt_reset();

} // namespace fvopt

#endif
