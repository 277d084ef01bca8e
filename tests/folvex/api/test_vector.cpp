/* A complete document of vector pages written by a client in C: the same
 * document to a file, to memory and through a write procedure gives the
 * same bytes apart from the identifier and the dates; independent readers
 * accept it and render it as drawn. */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <unistd.h>

#include "pdf_tools.h"
#include "temp_files.h"

namespace {

std::string client() { return std::string(FOLVEX_TEST_BIN_DIR) + "/client_vector"; }

std::string tmp(const char *tag)
{
    return temp_name("vector", tag) + ".pdf";
}

/* the document with /ID and the dates blanked: these differ from run to run */
std::string normalised(std::string pdf)
{
    static const std::regex id("/ID\\[<[0-9A-F]+><[0-9A-F]+>\\]");
    static const std::regex date("\\(D:[0-9]{14}[^)]*\\)");
    pdf = std::regex_replace(pdf, id, "/ID[]");
    return std::regex_replace(pdf, date, "(D:)");
}

} // namespace

TEST(VectorDocument, FileMemoryAndCallbackOutputsAgree)
{
    std::string docs[3];
    const char *modes[3] = {"file", "memory", "callback"};

    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(modes[i]);
        const std::string out = tmp(modes[i]);
        std::string log;
        ASSERT_EQ(run(client() + " " + modes[i] + " " + out, &log), 0) << log;

        EXPECT_EQ(run("qpdf --check " + out, &log), 0) << log;
        EXPECT_NE(log.find("No syntax or stream encoding errors"),
                  std::string::npos) << log;

        ASSERT_EQ(run("pdfinfo " + out, &log), 0) << log;
        for (const char *line :
             {"Pages: +3", "Producer: +Folvex Vosk 7\\.0\\.5 \\(Linux\\)",
              "Creator: +client_vector", "Page size: +300 x 200 pts"})
            EXPECT_TRUE(std::regex_search(log, std::regex(line))) << line;

        docs[i] = slurp(out);
        EXPECT_EQ(docs[i].compare(0, 8, "%PDF-1.6"), 0);
        std::remove(out.c_str());
    }
    EXPECT_EQ(normalised(docs[0]), normalised(docs[1]));
    EXPECT_EQ(normalised(docs[0]), normalised(docs[2]));
    EXPECT_NE(docs[0].find("/Pattern"), std::string::npos);
    EXPECT_NE(docs[0].find("/ExtGState"), std::string::npos);
}

TEST(VectorDocument, RendersTheShapesWhereTheyWereDrawn)
{
    const std::string out = tmp("render");
    std::string log;
    ASSERT_EQ(run(client() + " file " + out, &log), 0) << log;

    /* 72 dpi: one pixel per point, y counted from the top of the 200 pt page */
    const std::string base = out + ".img";
    ASSERT_EQ(run("pdftoppm -r 72 -f 2 -l 2 -singlefile " + out + " " + base,
                  &log), 0) << log;
    const std::string ppm = slurp(base + ".ppm");
    ASSERT_FALSE(ppm.empty());

    int rgb[3];
    pixel(ppm, 40, 200 - 40, rgb);          /* gray box, outside the circle */
    for (int c : rgb)
        EXPECT_NEAR(c, 128, 2);
    pixel(ppm, 5, 5, rgb);                  /* outside the frame: white */
    for (int c : rgb)
        EXPECT_EQ(c, 255);
    pixel(ppm, 150, 200 - 80, rgb);         /* red at half opacity on white */
    EXPECT_NEAR(rgb[0], 255, 2);
    EXPECT_NEAR(rgb[1], 128, 3);
    EXPECT_NEAR(rgb[2], 128, 3);
    std::remove(out.c_str());
    std::remove((base + ".ppm").c_str());
}
