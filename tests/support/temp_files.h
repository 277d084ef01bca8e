/* Temporary files of the tests: a directory of its own per test, removed
 * with everything in it, and single names in the test temporary folder. */
#ifndef FOLVEX_TEST_TEMP_FILES_H
#define FOLVEX_TEST_TEMP_FILES_H

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

/* A fresh directory below the test temporary folder; the destructor
 * removes it with all it holds (subdirectories included). */
class TempDir {
public:
    explicit TempDir(const char *tag = "test")
    {
        std::string tmpl = ::testing::TempDir() + "folvex_" + tag + "_XXXXXX";
        if (mkdtemp(&tmpl[0]) != nullptr)
            path_ = tmpl;
        else
            ADD_FAILURE() << "mkdtemp " << tmpl;
    }
    ~TempDir() { remove_tree(); }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    /* the directory, without a trailing slash */
    const std::string &path() const { return path_; }
    /* a name inside it */
    std::string file(const std::string &name) const
    {
        return path_ + "/" + name;
    }

private:
    std::string path_;

    static int remove_entry(const char *name, const struct stat *,
                            int, struct FTW *)
    {
        return std::remove(name);
    }
    void remove_tree()
    {
        if (!path_.empty())
            (void) nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
        path_.clear();
    }
};

/* true when the name exists (a link itself counts, not its target) */
inline bool exists(const std::string &name)
{
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
}

/* the names in a directory, "." and ".." left out */
inline std::set<std::string> listing(const std::string &dir)
{
    std::set<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.insert(n);
    }
    closedir(d);
    return names;
}

/* stems of file names that are bytes, not text of any one encoding:
 * UTF-8, Latin-1, bytes that are not UTF-8, CJK in UTF-8 */
inline const char *const byte_names[] = {
    "caf\xC3\xA9",
    "caf\xE9",
    "bad\xFF\xC3(",
    "\xE5\x9B\xBE\xE5\x83\x8F",
};

/* a name in the test temporary folder for one test program's file:
 * "folvex_<prefix>_<tag>_<pid>" (the process id keeps parallel runs
 * apart) */
inline std::string temp_name(const char *prefix, const char *tag)
{
    return ::testing::TempDir() + "folvex_" + prefix + "_" + tag + "_" +
           std::to_string(getpid());
}

#endif
