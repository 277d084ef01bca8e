// The option scanner of the two programs: letters, grouped letters,
// arguments in the same or the next word, the end of the options and the
// messages for bad options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "getopt.h"

namespace {

struct Scan {
    std::string trace;   // letters and their arguments, e.g. "o=file a b ?"
    int optind;
    std::string err;     // what the scanner wrote on stderr
};

// words is taken by value because the scanner needs writable char pointers, and those in argv
// point into this copy. It must not grow after they are collected.
Scan scan(std::vector<std::string> words, const char *optstring,
          int opterr = 1)
{
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(&w[0]);
    // The array ends in a null pointer, as the one main() receives does; words.size() leaves it
    // out of the count.
    argv.push_back(nullptr);

    // The scanner keeps its state in globals that outlive a scan, so each scan starts with a reset
    // and then sets opterr.
    fvopt::getopt_reset();
    fvopt::opterr = opterr;
    testing::internal::CaptureStderr();
    Scan s;
    int c;
    while ((c = fvopt::getopt((int) words.size(), argv.data(), optstring)) !=
           -1) {
        if (!s.trace.empty())
            s.trace += ' ';
        s.trace += (char) c;
        // A bad option adds a bare "?", so "-xa" "f" with "a:" is traced as "? a=f".
        if (c != '?' && fvopt::optarg != nullptr)
            s.trace += "=" + std::string(fvopt::optarg);
    }
    s.err = testing::internal::GetCapturedStderr();
    // After the loop optind is the index of the first operand: "--" is stepped over (3 for "-a --
    // -b"), while a lone "-" is itself an operand (2 for "-a - x").
    s.optind = fvopt::optind;
    return s;
}

struct Case {
    std::vector<std::string> words;
    const char *optstring;
    const char *trace;
    int optind;
    const char *err;
};

TEST(Getopt, ScansAsTheClassicScanner)
{
    const Case cases[] = {
        {{"lineroll", "-ofile"}, "o:s:", "o=file", 2, ""},
        {{"lineroll", "-o", "file"}, "o:s:", "o=file", 3, ""},
        {{"p", "-ab", "x"}, "ab", "a b", 2, ""},
        {{"p", "-a", "--", "-b"}, "ab", "a", 3, ""},
        {{"p", "-a", "-", "x"}, "ab", "a", 2, ""},
        {{"p", "x", "-a"}, "ab", "", 1, ""},
        {{"p"}, "ab", "", 1, ""},
        {{"p", "-o"}, "o:", "?", 2, "p: option requires an argument -- o\n"},
        {{"/usr/bin/lineroll", "-x"}, "o:", "?", 2,
         "lineroll: illegal option -- x\n"},
        {{"p", "-:"}, "a:", "?", 2, "p: illegal option -- :\n"},
        {{"p", "-xa", "f"}, "a:", "? a=f", 3, "p: illegal option -- x\n"},
        {{"p", "-s", "1", "-w2", "in.txt", "more"}, "s:w:", "s=1 w=2", 4, ""},
    };
    for (const Case &c : cases) {
        Scan s = scan(c.words, c.optstring);
        SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : "(none)");
        EXPECT_EQ(s.trace, c.trace);
        EXPECT_EQ(s.optind, c.optind);
        EXPECT_EQ(s.err, c.err);
    }
}

TEST(Getopt, OpterrZeroWritesNothing)
{
    Scan s = scan({"p", "-x", "-o"}, "o:", 0);
    EXPECT_EQ(s.trace, "? ?");
    EXPECT_EQ(s.err, "");
    // optopt holds the letter of the last failure: x is unknown, then o lacks its argument.
    EXPECT_EQ(fvopt::optopt, 'o');
}

} // namespace
