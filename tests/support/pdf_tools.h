/* Reading what a test wrote: whole files, external checkers (qpdf, poppler)
 * and pixels of rendered pages. */
#ifndef FOLVEX_TEST_PDF_TOOLS_H
#define FOLVEX_TEST_PDF_TOOLS_H

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

/* the whole content of a file ("" when it cannot be read) */
inline std::string slurp(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/* output (standard output and error) and exit status of a shell command */
inline int run(const std::string &cmd, std::string *output)
{
    std::string all;
    FILE *f = popen((cmd + " 2>&1").c_str(), "r");
    if (f == NULL)
        return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        all.append(buf, n);
    int st = pclose(f);
    if (output != NULL)
        *output = all;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

/* a file as qpdf rewrites it uncompressed and without object streams:
 * strings stand as qpdf read them, in hex when they hold control bytes */
inline std::string qdf_of(const std::string &file)
{
    std::string out, qdf = file + ".qdf";
    EXPECT_EQ(run("qpdf --qdf --object-streams=disable '" + file + "' '" +
                      qdf + "'",
                  &out),
              0)
        << out;
    return slurp(qdf);
}

/* the uncompressed form of a PDF file, for reading its objects as text */
inline std::string qdf(const std::string &pdf)
{
    std::string out;
    EXPECT_EQ(run("qpdf --qdf --object-streams=disable '" + pdf + "' -", &out),
              0);
    return out;
}

/* qpdf --check accepts the PDF file */
inline void check_pdf(const std::string &pdf)
{
    std::string out;
    EXPECT_EQ(run("qpdf --check '" + pdf + "'", &out), 0) << out;
}

/* the RGB pixel at x, y (from the top) of a page rendered as binary PPM.
 * When the image is no such PPM or has no such pixel, the test has failed
 * and rgb holds -1, a value no sample has: a caller that goes on reads no
 * unset values. */
inline void pixel(const std::string &ppm, int x, int y, int rgb[3])
{
    for (int i = 0; i < 3; i++)
        rgb[i] = -1;
    int w = 0, h = 0, maxv = 0, off = 0;
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &maxv, &off),
              3) << "not a binary PPM";
    off++; /* the single blank after the header */
    ASSERT_TRUE(x >= 0 && x < w && y >= 0 && y < h)
        << "no pixel " << x << ", " << y << " in " << w << " x " << h;
    const size_t at = (size_t) off + 3 * ((size_t) y * (size_t) w + (size_t) x);
    ASSERT_LE(at + 3, ppm.size()) << "the PPM is cut short";
    const unsigned char *d = (const unsigned char *) ppm.data() + at;
    for (int i = 0; i < 3; i++)
        rgb[i] = d[i];
}

#endif
