/* Temporary files of the tests: a directory of its own per test, removed
 * with everything in it, and single names in the test temporary folder. */
#ifndef FOLVEX_TEST_TEMP_FILES_H
#define FOLVEX_TEST_TEMP_FILES_H

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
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

/* a name in the test temporary folder for one test program's file:
 * "folvex_<prefix>_<tag>_<pid>" (the process id keeps parallel runs
 * apart) */
inline std::string temp_name(const char *prefix, const char *tag)
{
    return ::testing::TempDir() + "folvex_" + prefix + "_" + tag + "_" +
           std::to_string(getpid());
}

#endif
