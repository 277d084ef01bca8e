/* Resource categories and entries, the resource file, virtual files and
 * the file search. */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "p_intern.h"
#include "pc_core.h"
#include "pc_file.h"
#include "pc_logging.h"
#include "pc_resource.h"
#include "temp_files.h"

namespace {

// The ASSERT returns from this helper alone: when the file cannot be opened the failure is
// recorded, but the calling test goes on. Binary mode keeps the bytes as given, and an existing
// file is replaced.
void write_file(const std::string &path, const std::string &content)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr) << path;
    std::fwrite(content.data(), 1, content.size(), fp);
    std::fclose(fp);
}

// Reads from the current position in blocks of up to 256 bytes until pdc_fread returns 0.
// Appending by count keeps zero bytes in the content. The file stays open; closing it is the
// caller's part.
std::string read_all(pdc_file *sfp)
{
    std::string s;
    char buf[256];
    size_t n;
    while ((n = pdc_fread(buf, 1, sizeof buf, sfp)) > 0)
        s.append(buf, n);
    return s;
}

/* Each test runs in a fresh directory that is also HOME, with no resource
 * file variable, so that nothing outside the test is found. */
class Res : public ::testing::Test {
protected:
    pdc_core *pdc = nullptr;
    // Built before SetUp runs and destroyed after TearDown, so the directory exists for the whole
    // test and is no longer the working directory when it goes.
    TempDir tmp{"res"};
    std::string dir;
    std::string oldcwd;
    std::string oldhome;
    // Tells an unset HOME from an empty one, so that TearDown can put back exactly the earlier
    // state.
    bool hadhome = false;

    void SetUp() override
    {
        dir = tmp.path();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs in the
        // wrong directory.
        ASSERT_FALSE(dir.empty());
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldcwd = cwd;
        // Relative names in the tests, such as "my.upr" or "x.afm", resolve inside the test
        // directory from here on.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        if (const char *h = std::getenv("HOME")) {
            hadhome = true;
            // Copied into a string because the setenv below may invalidate the pointer that getenv
            // returned.
            oldhome = h;
        }
        setenv("HOME", dir.c_str(), 1);
        unsetenv("FOLVEXRESOURCEFILE");

        // The core is made after HOME and the working directory are in place. The product name and
        // the first two parts of the version show up again in the default directories: "7.0.5"
        // gives ".../Folvex/Folvex/7.0".
        pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr,
                           "Folvex", "7.0.5");
        ASSERT_NE(pdc, nullptr);
    }

    void TearDown() override
    {
        pdc_delete_core(pdc);
        // Done before the temporary directory is destroyed. A plain failure is added instead of an
        // ASSERT, so that the environment below is still restored.
        if (chdir(oldcwd.c_str()) != 0)
            ADD_FAILURE() << "chdir back";
        if (hadhome)
            setenv("HOME", oldhome.c_str(), 1);
        else
            unsetenv("HOME");
        unsetenv("FOLVEXRESOURCEFILE");
    }

    // Runs body inside a try level of the core and returns the number of the error it threw, or 0.
    // An error that was merely recorded also gives 0; tests for those ask pdc_get_errnum directly.
    int raised(const std::function<void()> &body)
    {
        if (pdc_try(pdc, body))
            return pdc_get_errnum(pdc);
        return 0;
    }

    std::string mkdir_in(const std::string &name)
    {
        std::string p = dir + "/" + name;
        mkdir(p.c_str(), 0755);
        return p;
    }

    /* all entries of a category, from the first added to the last */
    std::vector<std::string> entries(const char *category)
    {
        std::vector<std::string> v;
        // Entry numbers start at 1, and a number past the end yields an empty string, which ends
        // the loop.
        for (int i = 1;; i++) {
            const char *e = pdc_find_resource_nr(pdc, category, i);
            if (*e == 0)
                break;
            v.push_back(e);
        }
        return v;
    }

    /* the file the search opens for name, "" when none */
    std::string found(const char *name, std::string *content = nullptr)
    {
        char fullname[PDC_FILENAMELEN];
        // The text "font " goes into the message of a failed search: "Couldn't open font file
        // ...".
        pdc_file *sfp = pdc_fsearch_fopen(pdc, name, fullname, "font ", 4);
        // A failed search leaves content as it was, so a test that passes it in must check the
        // returned name too.
        if (sfp == nullptr)
            return "";
        if (content != nullptr)
            *content = read_all(sfp);
        pdc_fclose(sfp);
        return fullname;
    }
};

TEST_F(Res, DefaultSearchPathsComeFirst)
{
    std::vector<std::string> sp = entries("SearchPath");
    /* /usr/local and HOME (this test's directory), six entries each */
    std::vector<std::string> want;
    for (const std::string &root : {std::string("/usr/local"), dir}) {
        // A root that cannot be entered adds no entries, so the expected count is twelve or six,
        // depending on whether the machine has /usr/local.
        if (access(root.c_str(), X_OK) != 0)
            continue;
        const std::string b = root + "/Folvex/Folvex/7.0";
        // Of these directories, those under the test's HOME do not exist yet, but they are listed
        // all the same: the root alone decides.
        for (const std::string &d :
             {root + "/Folvex", root + "/Folvex/Folvex", b,
              b + "/resource/cmap", b + "/resource/fonts",
              b + "/resource/icc"})
            want.push_back(d);
    }
    EXPECT_EQ(sp, want);
    EXPECT_EQ(pdc_get_resourcefile(pdc), nullptr); /* no folvex.upr */
}

TEST_F(Res, SearchPathNewestFirst)
{
    std::string a = mkdir_in("a"), b = mkdir_in("b");
    write_file(a + "/x.afm", "from a");
    write_file(b + "/x.afm", "from b");

    pdc_add_resource(pdc, "SearchPath", a.c_str(), nullptr);
    pdc_add_resource(pdc, "searchpath", b.c_str(), nullptr); /* any case */
    std::string content;
    // Both directories hold x.afm, so the content proves which file was opened, and the name
    // proves how it was reported.
    EXPECT_EQ(found("x.afm", &content), b + "/x.afm");
    EXPECT_EQ(content, "from b");

    /* adding /a again keeps its older place */
    pdc_add_resource(pdc, "SearchPath", a.c_str(), nullptr);
    EXPECT_EQ(found("x.afm"), b + "/x.afm");
    std::vector<std::string> sp = entries("SearchPath");
    // Guards the index below: with fewer than two entries, size() - 2 would wrap round to a huge
    // number.
    ASSERT_GE(sp.size(), 2u);
    EXPECT_EQ(sp[sp.size() - 2], a);
    EXPECT_EQ(sp.back(), b);

    // With b's copy gone the search goes on to the next older directory, although b is still in
    // the list.
    unlink((b + "/x.afm").c_str());
    EXPECT_EQ(found("x.afm"), a + "/x.afm");

    /* the plain name before every directory */
    write_file(dir + "/x.afm", "plain");
    // The reported name is the bare "x.afm" without a directory, because the name was opened as
    // given, relative to the working directory.
    EXPECT_EQ(found("x.afm", &content), "x.afm");
    EXPECT_EQ(content, "plain");

    /* a default directory that exists is searched after the added ones */
    std::string fonts = dir + "/Folvex/Folvex/7.0/resource/fonts";
    // The directory is made after the core and after several searches, so the list must hold it
    // even while it is missing. The quotes keep a path with spaces in one piece.
    ASSERT_EQ(std::system(("mkdir -p '" + fonts + "'").c_str()), 0);
    write_file(fonts + "/only.afm", "default dir");
    EXPECT_EQ(found("only.afm"), fonts + "/only.afm");

    /* nothing anywhere: the plain name's message, nothing thrown */
    EXPECT_EQ(found("missing.afm"), "");
    // The failure stays readable as the current error even though found() returned normally.
    EXPECT_EQ(pdc_get_errnum(pdc), 1016);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Couldn't open font file 'missing.afm' for reading "
                 "(file not found)");
}

TEST_F(Res, SearchTraceTriesNameThenDirectoriesNewestFirst)
{
    std::string log = dir + "/trace.log";
    pdc_set_logg_options(pdc, ("filename=" + log +
                               " classes={filesearch=1}").c_str());
    // Neither directory needs to exist: the test reads the attempts from the trace and opens
    // nothing.
    pdc_add_resource(pdc, "SearchPath", "/a", nullptr);
    pdc_add_resource(pdc, "SearchPath", "/b", nullptr);
    EXPECT_EQ(found("x.afm"), "");
    // Logging ends before the trace is read, so the file is complete and the lookup of the
    // defaults below adds nothing to it.
    pdc_delete_logg(pdc);

    FILE *fp = std::fopen(log.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    std::vector<std::string> tried;
    std::string last;
    char line[4096];
    // Lines before the search for x.afm are skipped, as the trace may also hold searches for other
    // files.
    bool in_search = false;
    while (std::fgets(line, sizeof line, fp) != nullptr) {
        std::string l = line;
        if (l.find("Searching for file \"x.afm\"") != std::string::npos)
            in_search = true;
        const char *key = "\tin directory \"";
        // Takes the text between the quotes: a line that starts with a tab and then in directory
        // "/b" adds /b to the list.
        if (in_search && l.compare(0, std::strlen(key), key) == 0)
            tried.push_back(l.substr(std::strlen(key),
                                     l.find('"', std::strlen(key))
                                         - std::strlen(key)));
        // Each match replaces the one before, so the final attempt is left. It still has its
        // newline, since fgets keeps it, and the expected text below ends in one too.
        if (in_search && l.find("\tFile \"") == 0)
            last = l;
    }
    std::fclose(fp);

    std::vector<std::string> defaults = entries("SearchPath");
    defaults.resize(defaults.size() - 2); /* without /a and /b */
    std::vector<std::string> want = {"/b", "/a"};
    // The list runs from oldest to newest and the search the other way, so the defaults are
    // appended in reverse after /b and /a. The last directory tried is therefore the first default
    // one.
    want.insert(want.end(), defaults.rbegin(), defaults.rend());
    EXPECT_EQ(tried, want);
    EXPECT_EQ(last, "\tFile \"" + want.back() + "/x.afm\" not found\n");
}

TEST_F(Res, EmptySearchPathRemovesAllEntries)
{
    pdc_add_resource(pdc, "SearchPath", "/a", nullptr);
    EXPECT_FALSE(entries("SearchPath").empty());
    // A name of blanks counts as empty. It removes the default directories along with /a, and the
    // check after /c shows that they do not come back.
    pdc_add_resource(pdc, "SearchPath", "   ", nullptr);
    EXPECT_TRUE(entries("SearchPath").empty());
    pdc_add_resource(pdc, "SearchPath", "/c", nullptr);
    EXPECT_EQ(entries("SearchPath"), std::vector<std::string>({"/c"}));
    /* a SearchPath entry takes no value */
    EXPECT_EQ(raised([&] {
        // The equals sign inside the name is enough to make it a value, even though the value
        // argument is null.
        pdc_add_resource(pdc, "SearchPath", "/d=x", nullptr);
    }), 1218);
}

TEST_F(Res, EntrySyntax)
{
    // An entry may come as one text, "name=value", or with the value as a separate argument. A
    // null msg means that the text is not compared, and a null value that no lookup is made.
    struct Case {
        const char *category, *resname, *resvalue;
        int errnum;             /* 0: accepted */
        const char *name, *value;
        const char *msg;
    } cases[] = {
        {"FontAFM", "Courier", nullptr, 1218, nullptr, nullptr,
         "Bad resource specification 'Courier' for category 'FontAFM'"},
        {"FontAFM", "Courier==cour.afm", nullptr, 0, "Courier", "cour.afm",
         nullptr},
        {"FontAFM", " Times = times.afm ", nullptr, 0, "Times", "times.afm",
         nullptr},
        {"FontAFM", "a=b=c", nullptr, 1218, nullptr, nullptr, nullptr},
        {"FontAFM", "=x", nullptr, 1218, nullptr, nullptr, nullptr},
        {"FontOutline", "Helv", "", 1219, nullptr, nullptr,
         "Bad resource specification 'Helv = ' for category 'FontOutline'"},
        {"FontOutline", "Helv", "helv.pfb", 0, "Helv", "helv.pfb", nullptr},
        {"fontoutline", "Arial", "arial.ttf", 0, "Arial", "arial.ttf",
         nullptr},
        {"StandardOutputIntent", "FOGRA27", nullptr, 0, "FOGRA27", nullptr,
         nullptr},
        {"HostFont", "\xEF\xBB\xBFMincho=ms mincho", nullptr, 0, "Mincho",
         "ms mincho", nullptr},
    };
    // The cases share one core, so accepted entries add up and the checks after the loop build on
    // them. Blanks around name and value are dropped, a doubled "==" counts as one separator, and
    // a second separate "=" as in "a=b=c" is refused. A leading UTF-8 mark is removed from the
    // name.
    for (const Case &c : cases) {
        int e = raised([&] {
            pdc_add_resource(pdc, c.category, c.resname, c.resvalue);
        });
        EXPECT_EQ(e, c.errnum) << c.resname;
        if (c.msg != nullptr) {
            EXPECT_STREQ(pdc_get_errmsg(pdc), c.msg);
        }
        if (c.errnum == 0 && c.value != nullptr) {
            EXPECT_STREQ(pdc_find_resource(pdc, c.category, c.name), c.value)
                << c.resname;
        }
    }

    /* entry names are case-sensitive, category names are not */
    EXPECT_EQ(pdc_find_resource(pdc, "FontAFM", "courier"), nullptr);
    EXPECT_STREQ(pdc_find_resource(pdc, "FONTAFM", "Courier"), "cour.afm");

    /* a known name keeps its place and takes the new value */
    pdc_add_resource(pdc, "FontAFM", "Courier=new.afm", nullptr);
    // An entry reads back as "name=value", or as the bare name when it has no value, as with
    // FOGRA27. Courier stays first because a new value does not move it.
    EXPECT_EQ(entries("FontAFM"),
              std::vector<std::string>({"Courier=new.afm",
                                        "Times=times.afm"}));
    EXPECT_EQ(entries("StandardOutputIntent"),
              std::vector<std::string>({"FOGRA27"}));
    // The category holds two entries, so 3 is just past the end and 0 just before the start. Both
    // give an empty string, not null.
    EXPECT_STREQ(pdc_find_resource_nr(pdc, "FontAFM", 3), "");
    EXPECT_STREQ(pdc_find_resource_nr(pdc, "FontAFM", 0), "");

    /* an unknown category is a warning only */
    EXPECT_EQ(raised([&] {
        pdc_add_resource(pdc, "FontMetrics", "a=b", nullptr);
    }), 0);
    EXPECT_EQ(pdc_find_resource(pdc, "FontMetrics", "a"), nullptr);
}

TEST_F(Res, ResourceFileByParameterEnvironmentAndDefault)
{
    // The part up to the first "." is a header. After it each section has a category line, its
    // entries and a closing ".", which the last section may leave out. A percent sign starts a
    // comment, and a backslash at the line end joins the next line, so "Bogus" and "=bogus.afm"
    // become one entry. The unknown category at the end must not stop the reading.
    const std::string upr =
        "PS-Resources-1.0\n"
        "SearchPath\nFontAFM\n"
        ".\n"
        "SearchPath\n"
        "/opt/fonts   % a comment\n"
        ".\n"
        "FontAFM\n"
        "Courier=cour.afm\n"
        "Bogus\\\n"
        "=bogus.afm\n"
        ".\n"
        "NoSuchCategory\n"
        "x=y\n";
    write_file(dir + "/my.upr", upr);
    // This sets the name; the file is read at the first lookup below.
    pdc_set_resourcefile(pdc, "my.upr");
    EXPECT_STREQ(pdc_get_resourcefile(pdc), "my.upr");

    EXPECT_STREQ(pdc_find_resource(pdc, "FontAFM", "Courier"), "cour.afm");
    EXPECT_STREQ(pdc_find_resource(pdc, "FontAFM", "Bogus"), "bogus.afm");
    std::vector<std::string> sp = entries("SearchPath");
    ASSERT_FALSE(sp.empty());
    // The file's directory comes after the defaults, which makes it newer and so searched before
    // them.
    EXPECT_EQ(sp.back(), "/opt/fonts");
    EXPECT_GT(sp.size(), 1u); /* the default directories before it */

    /* entries given later override the file's */
    pdc_add_resource(pdc, "FontAFM", "Courier=mine.afm", nullptr);
    EXPECT_STREQ(pdc_find_resource(pdc, "FontAFM", "Courier"), "mine.afm");
}

TEST_F(Res, ResourceFileFromEnvironment)
{
    // The file starts with ".", so its header is empty.
    write_file(dir + "/env.upr", ".\nFontPFM\nArial=arial.pfm\n");
    // Set after the core was made, so the test passes only if the variable is looked at when
    // resources are first needed.
    setenv("FOLVEXRESOURCEFILE", (dir + "/env.upr").c_str(), 1);
    EXPECT_STREQ(pdc_find_resource(pdc, "FontPFM", "Arial"), "arial.pfm");
    EXPECT_EQ(std::string(pdc_get_resourcefile(pdc)), dir + "/env.upr");
}

TEST_F(Res, DefaultResourceFileInTheWorkingDirectory)
{
    // Nothing names this file: it is found under its default name because the working directory is
    // the test's own.
    write_file(dir + "/folvex.upr", "header\n.\nEncoding\nmyenc=my.enc\n");
    EXPECT_STREQ(pdc_find_resource(pdc, "Encoding", "myenc"), "my.enc");
    EXPECT_STREQ(pdc_get_resourcefile(pdc), "folvex.upr");
}

TEST_F(Res, MissingExplicitResourceFileRaises)
{
    // Naming a missing file raises nothing yet; the error comes with the first lookup, which tries
    // to read it.
    pdc_set_resourcefile(pdc, "nothere.upr");
    EXPECT_EQ(raised([&] { pdc_find_resource(pdc, "FontAFM", "x"); }),
              1016);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Couldn't open UPR file 'nothere.upr' for reading "
                 "(file not found)");
    /* read once: the next lookup goes on quietly */
    EXPECT_EQ(raised([&] { pdc_find_resource(pdc, "FontAFM", "x"); }), 0);
}

TEST_F(Res, VirtualFiles)
{
    static const char data[] = "virtual bytes";
    // One is taken off the size to leave out the closing zero of the literal, so 13 bytes are
    // stored.
    pdc__create_pvf(pdc, "font.ttf", data, sizeof data - 1, "");

    /* found before a disk file of that name, also with a SearchPath */
    write_file(dir + "/font.ttf", "disk bytes");
    std::string sub = mkdir_in("sub");
    write_file(sub + "/font.ttf", "disk bytes");
    pdc_add_resource(pdc, "SearchPath", sub.c_str(), nullptr);
    std::string content;
    // The disk file would be reported under the same name, so the content check is what tells the
    // two apart.
    EXPECT_EQ(found("font.ttf", &content), "font.ttf");
    EXPECT_EQ(content, "virtual bytes");

    /* names are exact */
    EXPECT_EQ(pdc_find_pvf(pdc, "Font.ttf", nullptr), nullptr);
    pdc_virtfile *last = nullptr;
    pdc_virtfile *vf = pdc_find_pvf(pdc, "font.ttf", &last);
    ASSERT_NE(vf, nullptr);
    // The third argument receives the file before the one found, and null here because font.ttf is
    // the first in the list.
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(vf->data, (const void *) data); /* not copied */

    EXPECT_EQ(raised([&] {
        pdc__create_pvf(pdc, "font.ttf", data, 3, nullptr);
    }), 1060);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Couldn't create virtual file 'font.ttf' "
                 "(name already exists)");

    // When both data and size are missing the message speaks of the size, so the size is tested
    // first.
    struct {
        const void *data;
        size_t size;
        const char *msg;
    } bad[] = {
        {nullptr, 5, "No data supplied (data = NULL)"},
        {data, 0, "No data supplied (size = 0)"},
        {nullptr, 0, "No data supplied (size = 0)"},
    };
    for (auto &b : bad) {
        EXPECT_EQ(raised([&] {
            pdc__create_pvf(pdc, "other", b.data, b.size, nullptr);
        }), 1260);
        EXPECT_STREQ(pdc_get_errmsg(pdc), b.msg);
    }

    /* a locked file stays */
    pdc_lock_pvf(pdc, "font.ttf");
    // The result is -1 for a file that is locked and 1 otherwise, also when there is no file of
    // that name. A caller cannot tell from 1 that something was deleted.
    EXPECT_EQ(pdc__delete_pvf(pdc, "font.ttf"), -1);
    EXPECT_NE(pdc_find_pvf(pdc, "font.ttf", nullptr), nullptr);
    pdc_unlock_pvf(pdc, "font.ttf");
    EXPECT_EQ(pdc__delete_pvf(pdc, "font.ttf"), 1);
    EXPECT_EQ(pdc_find_pvf(pdc, "font.ttf", nullptr), nullptr);
    EXPECT_EQ(pdc__delete_pvf(pdc, "font.ttf"), 1); /* no such file */
    // With the virtual file gone the same name reaches the disk file in the working directory,
    // ahead of the one in sub.
    EXPECT_EQ(found("font.ttf", &content), "font.ttf");
    EXPECT_EQ(content, "disk bytes");
}

TEST_F(Res, VirtualFileCopiesAndOrder)
{
    char buf[] = "abc";
    // The options are accepted with a blank or an equals sign between key and value.
    pdc__create_pvf(pdc, "one", buf, 3, "copy true");
    pdc__create_pvf(pdc, "two", buf, 3, "copy=false");
    pdc__create_pvf(pdc, "three", buf, 3, nullptr);
    // Changed after the files were made: a file that copied its data still reads "abc", and one
    // that points at buf reads "Xbc".
    buf[0] = 'X';

    std::string content;
    found("one", &content);
    EXPECT_EQ(content, "abc"); /* the copy kept the bytes */
    found("two", &content);
    EXPECT_EQ(content, "Xbc"); /* the caller's block */

    pdc_virtfile *last = nullptr;
    EXPECT_EQ(pdc_find_pvf(pdc, "three", &last)->name, std::string("three"));
    // On a hit last is the file before it in order of creation; on a miss, as below, it is the end
    // of the list.
    EXPECT_STREQ(last->name, "two");
    EXPECT_EQ(pdc_find_pvf(pdc, "none", &last), nullptr);
    EXPECT_STREQ(last->name, "three"); /* the last file */

    /* deleting from the middle keeps the others */
    EXPECT_EQ(pdc__delete_pvf(pdc, "two"), 1);
    EXPECT_NE(pdc_find_pvf(pdc, "one", nullptr), nullptr);
    EXPECT_NE(pdc_find_pvf(pdc, "three", nullptr), nullptr);
    /* locked or not, the core frees the rest */
    pdc_lock_pvf(pdc, "three");
}

TEST_F(Res, BadAndOverlongNamesAreRecordedNotThrown)
{
    struct {
        std::string name;
        int errnum;
    } cases[] = {
        {"", 1008}, {".", 1008}, {"..", 1008},
        {std::string(1024, 'n'), 1068},
        {std::string(5000, 'n'), 1068},
    };
    for (auto &c : cases) {
        pdc_file *sfp = nullptr;
        char fullname[PDC_FILENAMELEN];
        // A result of 0 shows that nothing was thrown; the number checked below was left behind by
        // the failed search.
        EXPECT_EQ(raised([&] {
            sfp = pdc_fsearch_fopen(pdc, c.name.c_str(), fullname, "", 4);
        }), 0) << c.name.size();
        EXPECT_EQ(sfp, nullptr);
        EXPECT_EQ(pdc_get_errnum(pdc), c.errnum) << c.name.size();
    }
    // The buffer for the full name may be null when the caller does not need it.
    pdc_fsearch_fopen(pdc, "..", nullptr, "", 0);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Bad file name '..'");
}

} // namespace

/* A UTF-8 mark followed by FF FE leaves, once the mark is dropped, a text
 * that the length function reads as UTF-16: every copy on the way must end
 * in a zero unit, at an even and at an odd length.  Under the address
 * sanitizer an over-read ends the test; without it, a length measured past
 * the text shows in the stored name. */
TEST_F(Res, TextThatLooksLikeUtf16AfterItsMarkStaysInItsBuffer)
{
    // In the literals below, letters that are also hex digits stand in a string of their own:
    // "\xFE" directly followed by a, b or d would be read as one longer escape.
    const std::string ff_fe = "\xFF\xFE";
    struct Case {
        const char *category;
        std::string resname;
        const char *resvalue;
        std::string name;       /* the entry's name afterwards */
        const char *value;      /* its value, NULL for a search path */
    } cases[] = {
        {"SearchPath", "\xEF\xBB\xBF\xFF\xFE", nullptr, ff_fe, nullptr},
        {"SearchPath", "\xEF\xBB\xBF\xFF\xFE" "d", nullptr, ff_fe + "d",
         nullptr},
        {"Encoding", "\xEF\xBB\xBF\xFF\xFE=x", nullptr, ff_fe, "x"},
        {"Encoding", "\xEF\xBB\xBF\xFF\xFE" "a=y", nullptr, ff_fe + "a", "y"},
        {"Encoding", "\xEF\xBB\xBF\xFF\xFE" "ab", "\xEF\xBB\xBF\xFF\xFE",
         ff_fe + "ab", "\xFF\xFE"},
    };
    // Without the mark the first name is 2 bytes long and the second 3, which gives the even and
    // the odd length. In the last case the separate value has a mark of its own, and that is
    // dropped too.
    for (const Case &c : cases) {
        std::string resname = c.resname;    /* exactly its bytes on the heap */
        ASSERT_EQ(raised([&] {
            pdc_add_resource(pdc, c.category, resname.c_str(), c.resvalue);
        }), 0) << pdc_get_errmsg(pdc);
        if (c.value == nullptr) {
            // A search path has no value to look up, so the newest entry of the list is compared
            // instead.
            EXPECT_EQ(entries(c.category).back(), c.name);
        } else {
            EXPECT_STREQ(pdc_find_resource(pdc, c.category, c.name.c_str()),
                         c.value);
        }
    }

    /* the same line in a resource file */
    static const char upr[] = "%\n.\nEncoding\n\xEF\xBB\xBF\xFF\xFE" "b=z\n";
    // A virtual file serves as the resource file, since it is opened through the same search. Its
    // header is a lone comment line.
    pdc__create_pvf(pdc, "mark.upr", upr, sizeof upr - 1, "");
    ASSERT_EQ(raised([&] {
        // Lookups have already been made on this core, and naming a file now must still get it
        // read. The lookup for "none" triggers the reading, so both calls sit inside the guarded
        // body.
        pdc_set_resourcefile(pdc, "mark.upr");
        (void) pdc_find_resource(pdc, "Encoding", "none");
    }), 0) << pdc_get_errmsg(pdc);
    EXPECT_STREQ(pdc_find_resource(pdc, "Encoding", (ff_fe + "b").c_str()),
                 "z");
}

/* PDF_set_parameter inside a try level: the error number, 0 for none */
static int set_parameter(PDF *p, const char *key, const char *value)
{
    // It is changed between setjmp and a possible longjmp, and without volatile its value would be
    // indeterminate afterwards. The starting -1 differs from success and from an error number.
    volatile int errnum = -1;
    // A throw comes back here with a nonzero value, skips the block and is picked up by pdf_catch.
    // Keep C++ objects with destructors out of this function, because a longjmp past them is
    // undefined.
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        PDF_set_parameter(p, key, value);
        errnum = 0;
    }
    if (pdf_catch(p))
        errnum = PDF_get_errnum(p);
    return errnum;
}

/* the same texts reach the core as parameter values of the interface */
TEST(ResParameter, MarkedValuesThatLookLikeUtf16)
{
    struct Case {
        const char *key, *value, *category, *name, *found;
    } cases[] = {
        {"SearchPath", "\xEF\xBB\xBF\xFF\xFE", "SearchPath", nullptr,
         "\xFF\xFE"},
        {"Encoding", "\xEF\xBB\xBF\xFF\xFE=cp", "Encoding", "\xFF\xFE", "cp"},
    };
    for (const Case &c : cases) {
        // A new object for each case, so that entries from an earlier case cannot satisfy a later
        // one.
        PDF *p = PDF_new();
        ASSERT_NE(p, nullptr);
        // A heap copy of just the text and its zero, so that a read past the end can be detected.
        std::string value = c.value;
        EXPECT_EQ(set_parameter(p, c.key, value.c_str()), 0)
            << c.key << ": " << PDF_get_errmsg(p);
        std::string got;
        if (c.name != nullptr) {
            const char *v = pdc_find_resource(p->pdc, c.category, c.name);
            // A failed lookup returns null, from which a std::string must not be built; the
            // placeholder makes the comparison fail with a readable text.
            got = v != nullptr ? v : "(none)";
        } else {
            /* the newest search path is the last entry */
            for (int i = 1; *pdc_find_resource_nr(p->pdc, c.category, i); i++)
                got = pdc_find_resource_nr(p->pdc, c.category, i);
        }
        EXPECT_EQ(got, c.found) << c.key;
        PDF_delete(p);
    }
}
