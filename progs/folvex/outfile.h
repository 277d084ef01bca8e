/* The output file of lineroll and pixmount.  A run that fails after it
 * created its output removes it again, so that no broken document stays
 * behind; standard output ("-"), memory output ("") and anything that is
 * not a plain regular file under the given name (a device such as
 * /dev/full, a symbolic link) are left alone.  And an output file that is
 * one of the inputs is refused before either is opened. */
#ifndef FOLVEX_OUTFILE_H
#define FOLVEX_OUTFILE_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace fvout {

/* the output file created by this run (one per process) */
struct created_file {
    const char *name = nullptr;     /* null: nothing to remove */
    dev_t dev = 0;
    ino_t ino = 0;
};

inline created_file created;

/* notes that the document was just opened under `name` */
inline void note_created(const char *name)
{
    struct stat st;
    if (std::strcmp(name, "-") == 0 || lstat(name, &st) != 0 ||
        !S_ISREG(st.st_mode))
        return;
    created.name = name;
    created.dev = st.st_dev;
    created.ino = st.st_ino;
}

/* removes the file noted, when its name still holds the file created */
inline void remove_created()
{
    struct stat st;
    if (created.name != nullptr && lstat(created.name, &st) == 0 &&
        S_ISREG(st.st_mode) && st.st_dev == created.dev &&
        st.st_ino == created.ino)
        (void) unlink(created.name);
    created.name = nullptr;
}

/* true when the output file and an input file are one existing file
 * (links followed); standard output is none of them */
inline bool same_file(const char *outfile, const char *infile)
{
    struct stat so, si;
    return std::strcmp(outfile, "-") != 0 && stat(outfile, &so) == 0 &&
           stat(infile, &si) == 0 && so.st_dev == si.st_dev &&
           so.st_ino == si.st_ino;
}

} // namespace fvout

#endif
