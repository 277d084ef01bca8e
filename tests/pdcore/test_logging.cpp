/* Tests of the log: option list, header block, class levels, targets, the
 * interface-call trace and the dumps. */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "pc_core.h"
#include "pc_logging.h"
#include "pdf_tools.h"
#include "temp_files.h"

namespace {

// Splits at '\n' and drops the newlines themselves. A last piece without a newline is kept, but a
// text ending in a newline gives no empty last line: "a\n\nb\n" becomes "a", "", "b". The tests
// can therefore compare line counts directly.
std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

/* text matches pattern, where '#' in the pattern stands for a digit */
bool like(const std::string &text, const std::string &pattern)
{
    // Equal length is required first. It makes this a match of the whole text rather than of a
    // prefix, and keeps pattern[i] in range below.
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); i++) {
        if (pattern[i] == '#' ? !(text[i] >= '0' && text[i] <= '9')
                              : text[i] != pattern[i])
            return false;
    }
    return true;
}

/* text contains a time stamp "[hh:mm:ss] " followed by what */
bool has_stamped(const std::string &text, const std::string &before,
                 const std::string &what)
{
    // The search starts from the fixed part, "] " plus what, and the stamp in front of it is then
    // checked backwards. Just the first occurrence is examined, so what has to be text that
    // doesn't appear earlier in the log.
    std::string tail = "] " + what;
    size_t pos = text.find(tail);
    // "[hh:mm:ss" takes 9 characters before the ']' at pos. With before = "\n" at least 10
    // characters must precede pos; otherwise the unsigned subtraction in substr() would wrap
    // around.
    if (pos == std::string::npos || pos < 9 + before.size())
        return false;
    // Takes before plus the 10 characters of "[hh:mm:ss]". For before = "\n" that is 11
    // characters, such as "\n[12:34:56]".
    return like(text.substr(pos - 9 - before.size(), before.size() + 10),
                before + "[##:##:##]");
}

// 1 + 78 + 1 = 80 characters, the same width that the header lines are checked for.
const std::string kSeparator =
    "[" + std::string(78, '-') + "]";

// Gives each test its own directory and keeps a list of the cores it makes. Tests get cores from
// core() and end them early with drop(); TearDown deletes the rest. TearDown runs before the
// members are destroyed, so the cores go while tmp still exists.
class LoggTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tmp.path();
        // With an empty dir, path("a.log") would be "/a.log" in the root directory. A fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_FALSE(dir.empty());
        // Variables set in the developer's shell must not redirect the logs. The names are the
        // product name in capitals plus LOGFILE or LOGGING, and core() uses "Folvex" unless told
        // otherwise.
        unsetenv("FOLVEXLOGFILE");
        unsetenv("FOLVEXLOGGING");
    }

    void TearDown() override
    {
        for (pdc_core *c : cores)
            pdc_delete_core(c);
        // The result of unlink() is ignored because a test may have removed the file already.
        for (const std::string &f : extra_files)
            unlink(f.c_str());
    }

    // Makes a core that the fixture owns: the caller must not delete it directly but may hand it
    // to drop(). The product name matters, since the default log file and the environment
    // variables are named after it.
    pdc_core *core(const char *prodname = "Folvex")
    {
        pdc_core *c = pdc_new_core(NULL, NULL, NULL, NULL, NULL, prodname,
                                   "7.0.5");
        // EXPECT rather than ASSERT, because the fatal macros need a function that returns void.
        EXPECT_NE(c, nullptr);
        cores.push_back(c);
        return c;
    }

    // Takes the core off the list before deleting it, so that TearDown doesn't delete it a second
    // time. Tests use this where a core must end midway, for instance to open the same log in a
    // second run.
    void drop(pdc_core *c)
    {
        for (size_t i = 0; i < cores.size(); i++)
            if (cores[i] == c)
                cores.erase(cores.begin() + (long) i);
        pdc_delete_core(c);
    }

    std::string path(const char *name) { return dir + "/" + name; }

    /* applies an option list; returns the error number it raised or 0 */
    int set_options(pdc_core *c, const std::string &optlist)
    {
        // pdc_try() gives true when the lambda raised a core exception. The error stays readable
        // in the core afterwards, so a test can still compare pdc_get_errmsg() once this has
        // returned.
        if (pdc_try(c, [&] { pdc_set_logg_options(c, optlist.c_str()); }))
            return pdc_get_errnum(c);
        return 0;
    }

    TempDir tmp{"loggtest"};
    std::string dir;
    std::vector<pdc_core *> cores;
    // Files outside dir, such as the default log in /tmp, which TearDown has to unlink by name.
    std::vector<std::string> extra_files;
};

// Variadic front for pdc_enter_api_logg(), which wants a va_list. It passes on the result: true if
// the call may go ahead, false if the core refuses it, in which case no trace line is written.
pdc_bool trace_call(pdc_core *pdc, const char *funame, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    pdc_bool ok = pdc_enter_api_logg(pdc, funame, pdc_true, fmt, ap);
    va_end(ap);
    return ok;
}

} // namespace

TEST_F(LoggTest, HeaderBlockHasColumnsClassesAndReplayHint)
{
    pdc_core *c = core();
    std::string log = path("a.log");
    // The first option list given to a core opens the log and writes the header, so everything the
    // header shows must be settled before it.
    ASSERT_EQ(set_options(c, "filename=" + log), 0);
    EXPECT_TRUE(pdc_logg_is_enabled(c, 1, trc_api));

    // The core still has the log open at this point. The test relies on the header having reached
    // the file already.
    std::vector<std::string> lines = split_lines(slurp(log));
    // A separator, the product line, the classes line, the replay hint and a second separator.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], kSeparator);
    EXPECT_EQ(lines[4], kSeparator);
    // No binding is set, so two blanks stand between the version and "on". The "(le)" also ties
    // the expected text to a little-endian machine running Linux.
    const std::string head = "[ Folvex 7.0.5  on Linux (le) ";
    EXPECT_EQ(lines[1].substr(0, head.size()), head);
    // The date takes 10 characters, the blank 1 and the time 8, which makes 19.
    EXPECT_TRUE(like(lines[1].substr(head.size(), 19), "####-##-## ##:##:##"))
        << lines[1];
    // The 31 characters end in five blanks. They show that no class follows api and warning when
    // the list names no classes.
    EXPECT_EQ(lines[2].substr(0, 31), "[ Classes: api=1 warning=1     ");
    // rfind() with position 0 can match at the very start or not at all, so comparing with 0 is a
    // prefix test. The other header and message checks use it too.
    EXPECT_EQ(lines[3].rfind("[ Use  %s/\\[[^]]*\\]//g  and  %s/)$/);/  "
                             "in vi to compile it ",
                             0),
              0u);
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(lines[i].size(), 80u) << lines[i];
        EXPECT_EQ(lines[i].back(), ']');
    }
}

TEST_F(LoggTest, BindingAppearsInHeader)
{
    pdc_core *c = core();
    // Must happen before the option list below, because the header is written just once, when the
    // log opens. Eight bytes hold "C++" and its terminator.
    c->binding = (char *) pdc_malloc(c, 8, "test");
    std::strcpy(c->binding, "C++");
    std::string log = path("b.log");
    ASSERT_EQ(set_options(c, "filename=" + log), 0);
    std::vector<std::string> lines = split_lines(slurp(log));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("[ Folvex 7.0.5  C++ binding on Linux (le) ", 0),
              0u) << lines[1];
}

TEST_F(LoggTest, ClassLevelsAndClassesLine)
{
    pdc_core *c = core();
    std::string log = path("c.log");
    // "other" sets the classes that aren't named, so font, zones and image all get 2. Class names
    // ignore case: "Memory" sets trc_memory and is printed as "memory".
    ASSERT_EQ(set_options(c, "filename=" + log +
                                 " classes={other=2 api=1 Memory=3}"),
              0);
    EXPECT_EQ(pdc_logg_getlevel(c, trc_font), 2);
    EXPECT_EQ(pdc_logg_getlevel(c, trc_api), 1);
    EXPECT_EQ(pdc_logg_getlevel(c, trc_memory), 3);
    EXPECT_EQ(pdc_logg_getlevel(c, trc_zones), 2);
    // A class is enabled for levels up to its own. Image stands at 2, so 2 passes and 3 doesn't.
    EXPECT_TRUE(pdc_logg_is_enabled(c, 2, trc_image));
    EXPECT_FALSE(pdc_logg_is_enabled(c, 3, trc_image));
    EXPECT_FALSE(c->logg->classapi);

    std::string text = slurp(log);
    EXPECT_NE(text.find("[ Classes: other=2 api=1 encoding=2"),
              std::string::npos);
    EXPECT_NE(text.find(" memory=3 "), std::string::npos);
    // Naming classes drops the replay hint from the header, in contrast to the default header,
    // which has it.
    EXPECT_EQ(text.find("in vi to compile it"), std::string::npos);

    /* conditional messages follow the levels */
    pdc_logg_cond(c, 3, trc_memory, "mem %d\n", 3);
    // Level 4 is above memory=3, and level 2 below is above api=1, so neither message may appear.
    // The first message, at level 3, equals its class level and is written.
    pdc_logg_cond(c, 4, trc_memory, "mem %d\n", 4);
    pdc_logg_cond(c, 2, trc_api, "api %d\n", 2);
    text = slurp(log);
    EXPECT_NE(text.find("mem 3\n"), std::string::npos);
    EXPECT_EQ(text.find("mem 4\n"), std::string::npos);
    EXPECT_EQ(text.find("api 2\n"), std::string::npos);
}

TEST_F(LoggTest, BadClassesAreRefused)
{
    struct {
        const char *classes;
        // 0 doesn't mean success here: it marks a row where some error must come, but its number
        // and message aren't compared.
        int errnum;
        const char *msg;
    } cases[] = {
        {"classes={nosuch=1}", 1414,
         "Option 'classes' has bad keyword 'nosuch'"},
        {"classes={api=x}", 1410, "Option 'api' has bad integer value 'x'"},
        {"classes={api=256}", 1410,
         "Option 'api' has bad integer value '256'"},
        {"classes={api}", 0, NULL},
    };
    for (const auto &tc : cases) {
        // A new core for each row, so that levels or an error left by one row can't affect the
        // next.
        pdc_core *c = core();
        int err = set_options(c, std::string("filename=") + path("d.log") +
                                     " " + tc.classes);
        if (tc.errnum) {
            EXPECT_EQ(err, tc.errnum) << tc.classes;
            EXPECT_STREQ(pdc_get_errmsg(c), tc.msg);
        } else {
            EXPECT_NE(err, 0) << tc.classes; /* odd number of values */
        }
        drop(c);
    }
}

TEST_F(LoggTest, SaveAndRestoreLevelRows)
{
    pdc_core *c = core();
    std::string log = path("e.log");
    ASSERT_EQ(set_options(c, "filename=" + log + " classes={font=4}"), 0);
    // "save" keeps the current row first and the classes then change the new one: font goes from 4
    // to 1, and "restore" brings the 4 back.
    ASSERT_EQ(set_options(c, "save classes={font=1}"), 0);
    EXPECT_EQ(pdc_logg_getlevel(c, trc_font), 1);
    ASSERT_EQ(set_options(c, "restore"), 0);
    EXPECT_EQ(pdc_logg_getlevel(c, trc_font), 4);

    // Nothing is saved any more, so this restore is refused. Too few and too many saved rows share
    // one error number.
    EXPECT_EQ(set_options(c, "restore"), 1930);
    EXPECT_STREQ(pdc_get_errmsg(c), "Too many save/restore operations");

    // The refused restore left the core at its bottom row. Nine saves fit from there and the tenth
    // fails, so there is room for ten rows including the bottom one.
    for (int i = 0; i < 9; i++)
        ASSERT_EQ(set_options(c, "save"), 0) << i;
    EXPECT_EQ(set_options(c, "save"), 1930);
}

TEST_F(LoggTest, DisableEndsSectionAndEmptyListResumes)
{
    pdc_core *c = core();
    std::string log = path("f.log");
    ASSERT_EQ(set_options(c, "filename=" + log), 0);
    // Marks the end of the header, so that the comparisons below see just what is written after
    // it.
    size_t header_size = slurp(log).size();

    ASSERT_EQ(set_options(c, "disable"), 0);
    EXPECT_FALSE(pdc_logg_is_enabled(c, 1, trc_api));
    pdc_logg(c, "hidden\n");
    // Disabling writes an empty line and a separator. The "hidden" message sent afterwards leaves
    // nothing behind.
    EXPECT_EQ(slurp(log).substr(header_size), "\n" + kSeparator + "\n");

    // An empty list switches logging on again with the same file and levels. No second header
    // appears: "shown" follows the separator directly.
    ASSERT_EQ(set_options(c, ""), 0);
    EXPECT_TRUE(pdc_logg_is_enabled(c, 1, trc_api));
    pdc_logg(c, "shown\n");
    EXPECT_EQ(slurp(log).substr(header_size),
              "\n" + kSeparator + "\nshown\n");

    /* enable=false switches logging off as well */
    ASSERT_EQ(set_options(c, "enable=false"), 0);
    EXPECT_FALSE(pdc_logg_is_enabled(c, 1, trc_api));
    ASSERT_EQ(set_options(c, "enable=true"), 0);
    EXPECT_TRUE(pdc_logg_is_enabled(c, 1, trc_api));
}

TEST_F(LoggTest, ChangeOfTargetClosesOldLogWithTime)
{
    pdc_core *c = core();
    std::string a = path("g1.log"), b = path("g2.log");
    ASSERT_EQ(set_options(c, "filename=" + a), 0);
    ASSERT_EQ(set_options(c, "filename=" + b), 0);
    std::vector<std::string> la = split_lines(slurp(a));
    // Five header lines plus one closing line, which holds the date and time when the log was
    // left.
    ASSERT_EQ(la.size(), 6u);
    EXPECT_TRUE(like(la[5], "[####-##-## ##:##:##]")) << la[5];
    EXPECT_EQ(split_lines(slurp(b)).size(), 5u);

    /* the same target keeps its stream and writes no new header */
    ASSERT_EQ(set_options(c, "filename=" + b), 0);
    EXPECT_EQ(split_lines(slurp(b)).size(), 5u);
}

TEST_F(LoggTest, AppendsAcrossRunsAndRemoveStartsFresh)
{
    std::string log = path("h.log");
    // drop() ends the core in each round, so the second round finds an existing file and has to
    // append to it. Otherwise "run 0" would be lost.
    for (int run = 0; run < 2; run++) {
        pdc_core *c = core();
        ASSERT_EQ(set_options(c, "filename=" + log), 0);
        pdc_logg(c, "run %d\n", run);
        drop(c);
    }
    std::string text = slurp(log);
    EXPECT_NE(text.find("run 0\n"), std::string::npos);
    EXPECT_NE(text.find("run 1\n"), std::string::npos);
    EXPECT_LT(text.find("run 0\n"), text.find("run 1\n"));

    pdc_core *c = core();
    // "remove" takes effect although it stands before the file name in the list. Just the five
    // lines of the new header are left.
    ASSERT_EQ(set_options(c, "remove filename=" + log), 0);
    text = slurp(log);
    EXPECT_EQ(text.find("run 0"), std::string::npos);
    EXPECT_EQ(split_lines(text).size(), 5u);
}

TEST_F(LoggTest, RemoveLeavesSymlinkAndItsTarget)
{
    std::string target = path("victim.txt");
    std::string link = path("link.log");
    {
        // The inner block closes the stream, so the text is on disk before the core touches the
        // file.
        std::ofstream out(target);
        out << "keep me\n";
    }
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    pdc_core *c = core();
    ASSERT_EQ(set_options(c, "remove header=false filename=" + link), 0);
    struct stat st;
    // lstat() looks at the link itself, while stat() would follow it and report on the target.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // A prefix test, because it has to hold even if text was appended to the target through the
    // link.
    EXPECT_EQ(slurp(target).rfind("keep me\n", 0), 0u);
}

TEST_F(LoggTest, DefaultFileIsPrivateAndRefusesSymlink)
{
    /* the default file is /tmp/<product name>.log, lower-cased */
    std::string prod = "LoggTest" + std::to_string(getpid());
    // The process id keeps parallel runs apart in the shared /tmp directory.
    std::string lower = "loggtest" + std::to_string(getpid());
    std::string deflog = "/tmp/" + lower + ".log";
    // The file must be created by the core: the mode of an existing file would say nothing about
    // the mode that new logs get.
    unlink(deflog.c_str());
    // Noted before the file exists, so that TearDown removes it even if an ASSERT ends the test
    // early.
    extra_files.push_back(deflog);

    pdc_core *c = core(prod.c_str());
    ASSERT_EQ(set_options(c, ""), 0);
    struct stat st;
    ASSERT_EQ(lstat(deflog.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask strips the file type bits from st_mode, leaving the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(slurp(deflog).find("[ " + prod + " 7.0.5  on Linux"),
              std::string::npos);
    drop(c);

    /* a planted link is not followed */
    unlink(deflog.c_str());
    std::string target = path("target.txt");
    {
        std::ofstream out(target);
        out << "untouched\n";
    }
    ASSERT_EQ(symlink(target.c_str(), deflog.c_str()), 0);
    c = core(prod.c_str());
    // The default file is now a symbolic link, and opening it must fail instead of writing to
    // target. The checks below also want logging to stay off and the target unchanged.
    EXPECT_EQ(set_options(c, ""), 1012);
    EXPECT_EQ(std::string(pdc_get_errmsg(c)).rfind(
                  "Couldn't open log file '" + deflog + "' for writing", 0),
              0u);
    EXPECT_FALSE(pdc_logg_is_enabled(c, 1, trc_api));
    EXPECT_EQ(slurp(target), "untouched\n");
}

TEST_F(LoggTest, UnopenableFileRaises1012)
{
    pdc_core *c = core();
    // The directory is never created, so the file can't be opened.
    std::string log = path("nosuchdir/x.log");
    EXPECT_EQ(set_options(c, "filename=" + log), 1012);
    EXPECT_EQ(std::string(pdc_get_errmsg(c)),
              "Couldn't open log file '" + log + "' for writing");
    EXPECT_FALSE(pdc_logg_is_enabled(c, 1, trc_api));
}

TEST_F(LoggTest, FlushModeWritesEveryMessageThrough)
{
    pdc_core *c = core();
    std::string log = path("i.log");
    ASSERT_EQ(set_options(c, "flush header=false filename=" + log), 0);
    // In flush mode no stream is held between messages. Both messages below can therefore be read
    // back while the core is alive.
    EXPECT_EQ(c->logg->fp, nullptr);
    pdc_logg(c, "one %d\n", 1);
    pdc_logg(c, "two\n");
    EXPECT_EQ(slurp(log), "one 1\ntwo\n");
}

TEST_F(LoggTest, ByteOrderMarkIsSkippedInFileName)
{
    pdc_core *c = core();
    std::string log = path("j.log");
    // Without skipping, the three bytes of the mark would become part of the file name and slurp()
    // would find nothing under the plain path.
    ASSERT_EQ(set_options(c, "header=false filename={\xEF\xBB\xBF" + log + "}"),
              0);
    pdc_logg(c, "bom\n");
    EXPECT_EQ(slurp(log), "bom\n");
}

TEST_F(LoggTest, EnvironmentFixesTheLogFile)
{
    std::string prod = "EnvLogg" + std::to_string(getpid());
    // Built from the product name in capitals. With the process id inside, the variables can't
    // collide with real ones.
    std::string envfile = "ENVLOGG" + std::to_string(getpid()) + "LOGFILE";
    std::string envlogging = "ENVLOGG" + std::to_string(getpid()) + "LOGGING";
    std::string fromenv = path("env.log");
    std::string other = path("other.log");
    setenv(envfile.c_str(), fromenv.c_str(), 1);
    setenv(envlogging.c_str(), "classes={api=2}", 1);

    pdc_core *c = core(prod.c_str());
    /* the first interface call reads the logging variable */
    ASSERT_TRUE(trace_call(c, "PDF_first", "(%d)\n", 7));
    EXPECT_EQ(pdc_logg_getlevel(c, trc_api), 2);
    // The option list is accepted without an error, yet the file from the environment stays in
    // use: the message below goes to fromenv and other isn't created.
    ASSERT_EQ(set_options(c, "filename=" + other), 0);
    pdc_logg(c, "still here\n");
    unsetenv(envfile.c_str());
    unsetenv(envlogging.c_str());

    std::string text = slurp(fromenv);
    // Level 2 adds the time stamp. The "\n" in front is the end of the header, so the stamp must
    // start a line.
    EXPECT_TRUE(has_stamped(text, "\n", "PDF_first(7)\n")) << text;
    EXPECT_NE(text.find("still here\n"), std::string::npos);
    EXPECT_EQ(access(other.c_str(), F_OK), -1);
}

TEST_F(LoggTest, TraceLinesByApiLevel)
{
    pdc_core *c = core();
    std::string log = path("k.log");
    c->loggenv = pdc_true;
    ASSERT_EQ(set_options(c, "header=false filename=" + log), 0);

    /* level 1: no time stamps, a leading newline stays */
    ASSERT_TRUE(trace_call(c, "\nPDF_begin_page", "(p_%d, %d)\n", 0,
                           5));
    // Writes the result after the call, here "[1]". The exit below with pdc_false and NULL adds
    // nothing, so "PDF_plain()" ends its own line.
    pdc_logg_exit_api(c, pdc_true, "[%d]\n", 1);
    ASSERT_TRUE(trace_call(c, "PDF_plain", "()\n"));
    pdc_logg_exit_api(c, pdc_false, NULL);
    EXPECT_EQ(slurp(log),
              "\nPDF_begin_page(p_0, 5)\n[1]\nPDF_plain()\n");

    /* level 2: time stamps; level 3: try frames */
    ASSERT_EQ(set_options(c, "classes={api=3}"), 0);
    ASSERT_TRUE(trace_call(c, "\nPDF_end_page", "()\n"));
    // The empty lambda raises nothing, but entering and leaving the frame is enough for the TRY
    // and CATCH messages of level 3.
    EXPECT_FALSE(pdc_try(c, [] {}));
    std::string text = slurp(log);
    // Of the two newlines, the first ends the previous line and the second is the leading one of
    // the call name, which goes in front of the time stamp.
    EXPECT_TRUE(has_stamped(text, "\n\n", "PDF_end_page()\n")) << text;
    EXPECT_NE(text.find("[TRY to level "), std::string::npos);
    EXPECT_NE(text.find("[CATCH intern at level "), std::string::npos);
}

TEST_F(LoggTest, TraceRefusedCallWritesNothing)
{
    pdc_core *c = core();
    std::string log = path("l.log");
    c->loggenv = pdc_true;
    ASSERT_EQ(set_options(c, "header=false filename=" + log), 0);
    /* an exception that reached the client leaves the core refusing */
    pdc_jbuf(c);
    try {
        pdc_error(c, 1100, "x", NULL, NULL, NULL);
    } catch (const pdc_exception &) {
    }
    pdc_catch_extern(c);
    // Taken after the exception, so that whatever the exception itself logged doesn't count
    // against the refused call.
    std::string before = slurp(log);
    EXPECT_FALSE(trace_call(c, "PDF_refused", "()\n"));
    EXPECT_EQ(slurp(log), before);
}

TEST_F(LoggTest, TraceMasksPasswords)
{
    pdc_core *c = core();
    std::string log = path("m.log");
    c->loggenv = pdc_true;
    ASSERT_EQ(set_options(c, "header=false filename=" + log), 0);

    // Here the password is an argument of its own, recognised by the parameter name before it. The
    // next call hides passwords inside an option list instead.
    trace_call(c, "PDF_set_parameter", "(p_%d, \"%s\", \"%s\")\n", 0,
               "userpassword", "s3cr3t");
    // Covers a value after "=", a value in braces under a name in mixed case, and a value in
    // quotes. "userpasswords" is one letter longer than the option, so its value must stay
    // readable.
    trace_call(c, "PDF_begin_document", "(p_%d, \"%s\")\n", 0,
               "compatibility=1.4 userpassword=abc "
               "MasterPassword {x y} attachmentpassword=\"q r\" "
               "userpasswords=keep");
    std::string text = slurp(log);
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    EXPECT_EQ(text.find("abc"), std::string::npos) << text;
    EXPECT_EQ(text.find("x y"), std::string::npos) << text;
    EXPECT_EQ(text.find("q r"), std::string::npos) << text;
    EXPECT_NE(text.find("(p_0, \"userpassword\", \"***\")\n"),
              std::string::npos) << text;
    // The value is masked, but its braces or quotes stay, so the line keeps its shape.
    EXPECT_NE(text.find("compatibility=1.4 userpassword=*** "
                        "MasterPassword {***} attachmentpassword=\"***\" "
                        "userpasswords=keep\")\n"),
              std::string::npos) << text;
}

TEST_F(LoggTest, LongTraceLinesAreWrittenWhole)
{
    pdc_core *c = core();
    std::string log = path("n.log");
    c->loggenv = pdc_true;
    ASSERT_EQ(set_options(c, "header=false filename=" + log), 0);
    // The trace line comes to 20010 characters with the call around the text, and must not be cut
    // or lose its closing quote.
    std::string big(20000, 'z');
    trace_call(c, "PDF_x", "(\"%s\")\n", big.c_str());
    EXPECT_EQ(slurp(log), "PDF_x(\"" + big + "\")\n");
}

TEST_F(LoggTest, Dumps)
{
    pdc_core *c = core();
    std::string log = path("o.log");
    ASSERT_EQ(set_options(c, "header=false filename=" + log), 0);

    const char one[] = {0x55};
    const char two[] = {0x01, (char) 0x80};
    const char four[] = {0x01, 0x02, 0x03, 0x04};
    // Bits are printed from the lowest up, so 0x55 reads 10101010. The number in brackets puts the
    // last byte first: 01 80 gives (8001).
    pdc_logg_bitarr(c, "bits", one, 8);
    pdc_logg_bitarr(c, "bits", two, 16);
    pdc_logg_bitarr(c, "bits", four, 32);
    // Three bits don't fill a byte, so just the lowest three of 0x01 are printed, with no closing
    // bar and no hexadecimal value.
    pdc_logg_bitarr(c, "bits", four, 3);
    EXPECT_EQ(slurp(log),
              "bits = |10101010|  (55)\n"
              "bits = |10000000|00000001|  (8001)\n"
              "bits = |10000000|01000000|11000000|00100000|  (04030201)\n"
              "bits = |100\n");

    // Empties the file while the core has it open. The test relies on the core writing at the end
    // of the file, so that the next output starts at offset 0.
    std::ofstream(log, std::ios::trunc).close();
    pdc_logg_hexdump(c, "data", "> ", "A", 1);
    // 17 bytes make a row of 16 and a row of 1, padded to full width; 0x01 and 0x7F show as dots.
    // The literal is split because the letters B to F would otherwise be read as part of the \x01
    // escape.
    pdc_logg_hexdump(c, "data", "> ", "\x01" "BCDEFGHIJKLMNOP\x7f", 17);
    EXPECT_EQ(slurp(log),
              "> data: 41 'A'\n"
              "> data:\n"
              "> 01 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  "
              ".BCDEFGHIJKLMNOP\n"
              "> 7F " + std::string(15 * 3, ' ') + " ." +
                  std::string(15 * 3, ' ') + "\n");

    std::ofstream(log, std::ios::trunc).close();
    pdc_logg_unichar(c, 0x41, pdc_true, pdc_true);
    pdc_logg_unichar(c, 0x263A, pdc_true, pdc_true);
    // With both flags false neither the character column nor the newline is written, so the output
    // of the next call continues on the same line.
    pdc_logg_unichar(c, 0x263A, pdc_false, pdc_false);
    pdc_logg_unichar(c, 0x1F600, pdc_true, pdc_true);
    pdc_ushort units[] = {'a', 10, 0x1B, 0x01, 0x263A, 0xE9, 0x85};
    pdc_logg_unitext(c, units, 7, pdc_true);
    EXPECT_EQ(slurp(log),
              "U+0041 [A]\n"
              "U+263A    \n"
              "U+263AU+1F600\n"
              "\"a\\n\\e\\x01\\u263A\xE9\\x85\"\n");
}

TEST_F(LoggTest, NothingHappensWithoutState)
{
    pdc_core *c = core();
    // The logging state doesn't exist until an option list is given. The calls below must cope
    // with that and must not create it; even level 0 counts as not enabled.
    EXPECT_EQ(c->logg, nullptr);
    pdc_logg(c, "x\n");
    pdc_logg_cond(c, 1, trc_api, "x\n");
    pdc_logg_bitarr(c, "b", "\x01", 8);
    pdc_logg_enable(c, pdc_true);
    EXPECT_FALSE(pdc_logg_is_enabled(c, 0, trc_api));
    EXPECT_EQ(pdc_logg_getlevel(c, trc_api), 0);
    EXPECT_EQ(c->logg, nullptr);
}

TEST_F(LoggTest, StandardOutputIsNeverClosed)
{
    pdc_core *c = core();
    ASSERT_EQ(set_options(c, "header=false filename=stdout"), 0);
    EXPECT_EQ(c->logg->fp, stdout);
    // A change of target closes the old log, and deleting the core closes the current one. Neither
    // may touch stdout, which belongs to the process.
    ASSERT_EQ(set_options(c, "filename=" + path("p.log")), 0);
    drop(c);
    /* stdout still usable */
    EXPECT_GE(std::fprintf(stdout, "%s", ""), 0);
    EXPECT_EQ(std::fflush(stdout), 0);
}
