/* The running text of the text benchmarks: n lines of 64 characters, each
 * its own slice of one paragraph, so that Folvex and its peers write the
 * same pages. */
#ifndef FOLVEX_BENCH_LINES_H
#define FOLVEX_BENCH_LINES_H

#include <string>
#include <vector>

inline std::vector<std::string> bench_text_lines(int n)
{
    static const std::string text =
        "Pack my box with five dozen liquor jugs. The quick brown fox "
        "jumps over the lazy dog (1234567890). Sphinx of black quartz, "
        "judge my vow! How vexingly quick daft zebras jump; waltz, bad "
        "nymph, for quick jigs vex. ";
    std::vector<std::string> lines;
    for (int i = 0; i < n; i++) {
        std::string line;
        size_t at = (size_t) i * 13 % text.size();
        while (line.size() < 64)
            line += text[at++ % text.size()];
        lines.push_back(line);
    }
    return lines;
}

#endif
