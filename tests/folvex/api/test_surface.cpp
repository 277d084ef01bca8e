/* The library's surface as a client sees it: a client's own global named
 * like a table inside the library changes nothing, linked statically or
 * dynamically, and the shared library exports the public names only. */
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "pdf_tools.h"
#include "temp_files.h"

namespace {

std::string temp_pdf(const char *tag)
{
    return temp_name("surface", tag) + ".pdf";
}

struct ClientLink {
    const char *name;
    const char *exe;
};

} /* namespace */

TEST(SurfaceClient, OwnGlobalNamedLikeALibraryTableLeavesTheKeysWorking)
{
    const ClientLink links[] = {
        {"static", "client_symbols"},
        {"shared", "client_symbols_shared"},
    };
    for (const ClientLink &l : links) {
        SCOPED_TRACE(l.name);
        const std::string exe = std::string(FOLVEX_TEST_BIN_DIR) + "/" + l.exe;
        ASSERT_EQ(access(exe.c_str(), X_OK), 0) << exe;
        const std::string pdf = temp_pdf(l.name);
        std::string out;

        ASSERT_EQ(run(exe + " '" + pdf + "'", &out), 0) << out;
        EXPECT_EQ(out, "floatdigits 3\nown table intact\n");

        /* the three decimals reached the content stream */
        const std::string data = slurp(pdf);
        EXPECT_NE(data.find("1.235 2 m\n50.5 60.25 l\nS\n"), std::string::npos)
            << data;
        std::string check;
        EXPECT_EQ(run("qpdf --check '" + pdf + "'", &check), 0) << check;
        std::remove(pdf.c_str());
    }
}

/* the dynamic symbol table holds only what folvex.h declares, and the
 * static library no weak pdf_/PDF_ symbol */
TEST(SurfaceLibrary, SharedLibraryExportsThePublicNamesOnly)
{
    std::string out;
    const std::string cmd = std::string("bash '") + FOLVEX_SOURCE_DIR +
                            "/tools/check-exports.sh' '" + FOLVEX_BUILD_DIR +
                            "'";
    EXPECT_EQ(run(cmd, &out), 0) << out;
}
