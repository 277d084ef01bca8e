/* Tests of the file layer: disk and memory files, open errors, lines and
 * text files, path names, temporary names and whole-file writes. */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "pc_core.h"
#include "pc_file.h"
#include "pdf_tools.h"
#include "temp_files.h"

namespace {

// Runs the file layer against real files in a temporary directory and against blocks of memory
// that it reads and writes like files. FileTest gives a test its own context and directory, and
// its helper both opens the same bytes in both ways, so that one set of checks covers the two
// kinds. Failures show up in two forms, a null or zero result or an exception caught by pdc_try,
// and in both the error number and text are then read from the context. Descriptor counts taken
// before and after a failing call show whether the file was closed.
int count_open_fds()
{
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        // The count takes in the entries . and .. and the descriptor opendir itself holds, so one
        // result means little; comparing two calls cancels these out. Without /proc both give 0.
        while (readdir(d) != NULL)
            n++;
        closedir(d);
    }
    return n;
}

/* 13 capital letters and ".TMP" */
bool is_tmpname(const std::string &name)
{
    if (name.size() != 17 || name.substr(13) != ".TMP")
        return false;
    for (int i = 0; i < 13; i++)
        if (name[i] < 'A' || name[i] > 'Z')
            return false;
    return true;
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pdc = pdc_new_core(NULL, NULL, NULL, NULL, NULL, "Folvex", "7.0.5");
        ASSERT_NE(pdc, nullptr);
        dir = tmp.path();
        ASSERT_FALSE(dir.empty());
    }

    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so memdata still holds the bytes of a
        // memory file that a test left open.
        pdc_delete_core(pdc);
    }

    std::string write_fixture(const char *name, const std::string &content)
    {
        std::string p = dir + "/" + name;
        std::ofstream out(p, std::ios::binary);
        out << content;
        return p;
    }

    /* a disk file and a memory file over the same bytes */
    std::vector<pdc_file *> both(const std::string &content)
    {
        std::string p = write_fixture("both.bin", content);
        pdc_file *disk = pdc_fopen(pdc, p.c_str(), NULL, NULL, 0,
                                   PDC_FILE_BINARY);
        /* the memory file reads a copy that lives as long as the test */
        memdata.push_back(content);
        const std::string &kept = memdata.back();
        // The data pointer makes this a memory file; the name mem is not looked for on disk. Flags
        // of 0 make it read-only.
        pdc_file *mem = pdc_fopen(pdc, "mem", NULL,
                                  (const pdc_byte *) kept.data(),
                                  kept.size(), 0);
        EXPECT_NE(disk, nullptr);
        EXPECT_NE(mem, nullptr);
        return {disk, mem};
    }

    pdc_core *pdc = nullptr;
    TempDir tmp{"filetest"};
    std::string dir;
    // push_back on a deque leaves the existing strings in place. In a vector a reallocation could
    // move short strings together with their bytes, and memory files opened earlier would point to
    // freed storage.
    std::deque<std::string> memdata;
};

} // namespace

TEST_F(FileTest, MissingFileRecordsFileNotFound)
{
    std::string p = dir + "/x";
    // The qualifier ends in a blank because the message puts it directly before the word file;
    // NULL leaves it out.
    pdc_file *f = pdc_fopen(pdc, p.c_str(), "font ", NULL, 0, 0);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(pdc_get_errnum(pdc), 1016);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
              "Couldn't open font file '" + p + "' for reading (file not found)");
    EXPECT_EQ(pdc_check_fopen_errmsg(pdc, pdc_false), -1);
    EXPECT_EQ(pdc_check_fopen_errmsg(pdc, pdc_true), 0);
}

TEST_F(FileTest, WriteOpenFailureSaysWriting)
{
    // The missing part is the parent directory, so the cause that gives 1016 for reading leads to
    // the writing message 1018 here.
    std::string p = dir + "/nodir/out.pdf";
    pdc_file *f = pdc_fopen(pdc, p.c_str(), "PDF ", NULL, 0,
                            PDC_FILE_WRITEMODE);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(pdc_get_errnum(pdc), 1018);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
              "Couldn't open PDF file '" + p +
                  "' for writing (no such directory)");

    f = pdc_fopen(pdc, dir.c_str(), NULL, NULL, 0, PDC_FILE_WRITEMODE);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(pdc_get_errnum(pdc), 1030);
}

TEST_F(FileTest, ErrnoMapsToMessageNumbers)
{
    // The number passed in, 1010 or 1012, selects the reading or the writing column. Causes such
    // as ENOSPC have one number for both. EIO has no entry, so the number passed in comes back
    // unchanged.
    struct {
        int sys_errno;
        int reading;
        int writing;
    } cases[] = {
        {ENOENT, 1016, 1018},       {EACCES, 1020, 1022},
        {EEXIST, 1032, 1032},       {EISDIR, 1028, 1030},
        {ENFILE, 1024, 1026},       {EMFILE, 1024, 1026},
        {ENOSPC, 1036, 1036},       {EDQUOT, 1064, 1066},
        {ENAMETOOLONG, 1034, 1034}, {EIO, 1010, 1012},
    };
    for (const auto &tc : cases) {
        errno = tc.sys_errno;
        EXPECT_EQ(pdc_get_fopen_errnum(pdc, 1010), tc.reading) << tc.sys_errno;
        errno = tc.sys_errno;
        EXPECT_EQ(pdc_get_fopen_errnum(pdc, 1012), tc.writing) << tc.sys_errno;
    }

    /* an unmapped errno names the system's code and text */
    errno = EIO;
    // For an unmapped cause the general numbers 1010 and 1012 turn into 1009 and 1015, whose texts
    // carry the system's code.
    pdc_set_fopen_errmsg(pdc, 1010, "font ", "a.afm");
    EXPECT_EQ(pdc_get_errnum(pdc), 1009);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
              std::string("Couldn't open font file 'a.afm' for reading "
                          "(system error code ") +
                  std::to_string(EIO) + ": " + std::strerror(EIO) + ")");
    errno = EIO;
    pdc_set_fopen_errmsg(pdc, 1012, NULL, "b.pdf");
    EXPECT_EQ(pdc_get_errnum(pdc), 1015);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc)).rfind(
                  "Couldn't open file 'b.pdf' for writing (system error code ",
                  0),
              0u);

    // ENOSPC has its own number when a file is opened, but a failed write reports 1057 with the
    // system's code for it.
    errno = ENOSPC;
    pdc_set_fwrite_errmsg(pdc, "c.pdf");
    EXPECT_EQ(pdc_get_errnum(pdc), 1057);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
              "Error writing data to file 'c.pdf' (system error code " +
                  std::to_string(ENOSPC) + ": " + std::strerror(ENOSPC) + ")");

    /* no errno at all is a system fault */
    errno = 0;
    EXPECT_TRUE(pdc_try(pdc, [&] { pdc_get_fopen_errnum(pdc, 1010); }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1940);
}

TEST_F(FileTest, DiskAndMemoryFilesReadAlike)
{
    // The three kinds of line end come first, then bytes that are not text. The literal is split
    // after \xff because the e of end is a hexadecimal digit and would join the escape.
    std::string content = "line one\r\nline two\rthree\n\x01\x02\xff" "end";
    for (pdc_file *f : both(content)) {
        SCOPED_TRACE(pdc_file_isvirtual(f) ? "memory" : "disk");
        EXPECT_EQ(pdc_file_size(f), (pdc_off_t) content.size());
        EXPECT_EQ(pdc_ftell(f), 0);

        char buf[64];
        ASSERT_NE(pdc_fgetline(buf, sizeof buf, f), nullptr);
        EXPECT_STREQ(buf, "line one");
        ASSERT_NE(pdc_fgetline(buf, sizeof buf, f), nullptr);
        EXPECT_STREQ(buf, "line two");
        ASSERT_NE(pdc_fgetline(buf, sizeof buf, f), nullptr);
        EXPECT_STREQ(buf, "three");
        EXPECT_EQ(pdc_fgetc(f), 1);
        EXPECT_EQ(pdc_fgetc(f), 2);
        // The byte 0xFF must come back as 255, since -1 is kept for the end of the file.
        EXPECT_EQ(pdc_fgetc(f), 255);
        EXPECT_EQ(pdc_ftell(f), (pdc_off_t) content.size() - 3);

        EXPECT_EQ(pdc_fread(buf, 1, 10, f), 3u);
        EXPECT_EQ(std::string(buf, 3), "end");
        EXPECT_EQ(pdc_fgetc(f), -1);
        EXPECT_TRUE(pdc_feof(f));
        EXPECT_EQ(pdc_fgetline(buf, sizeof buf, f), nullptr);

        // In the first line the word one has the offsets 5 to 7. After the read the position is 8,
        // two back is the n at 6, and after the size query the e at 7 follows.
        EXPECT_EQ(pdc_fseek(f, 5, SEEK_SET), 0);
        EXPECT_EQ(pdc_fread(buf, 1, 3, f), 3u);
        EXPECT_EQ(std::string(buf, 3), "one");
        EXPECT_EQ(pdc_fseek(f, -2, SEEK_CUR), 0);
        EXPECT_EQ(pdc_fgetc(f), 'n');
        /* the size query keeps the position */
        EXPECT_EQ(pdc_file_size(f), (pdc_off_t) content.size());
        EXPECT_EQ(pdc_fgetc(f), 'e');

        size_t len = 0;
        pdc_bool ismem = -1;
        // Reads from the start although the position is 8. For a disk file the result is a new
        // buffer that the caller frees; for a memory file it is the file's own data and must be
        // left alone.
        const void *all = pdc_freadall(f, &len, &ismem);
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(len, content.size());
        EXPECT_EQ(std::string((const char *) all, len), content);
        EXPECT_EQ(ismem, pdc_file_isvirtual(f));
        if (!ismem)
            pdc_free(pdc, (void *) all);
        pdc_fclose(f);
    }
    pdc_fclose(NULL);
}

TEST_F(FileTest, MemoryFileReadsWholeItemsAndSeeksWithinContent)
{
    const pdc_byte data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    pdc_file *f = pdc_fopen(pdc, "ten", NULL, data, sizeof data, 0);
    ASSERT_NE(f, nullptr);
    pdc_byte buf[12];
    // Ten bytes hold three whole items of 3. The position stops at 9, and the single byte left
    // does not make a fourth.
    EXPECT_EQ(pdc_fread(buf, 3, 4, f), 3u);
    EXPECT_EQ(pdc_ftell(f), 9);
    EXPECT_EQ(pdc_fread(buf, 3, 1, f), 0u);

    EXPECT_EQ(pdc_fseek(f, -5, SEEK_END), 0);
    EXPECT_EQ(pdc_ftell(f), 10);

    /* read-only: no seek beyond the end or before the start */
    EXPECT_EQ(pdc_fseek(f, 4, SEEK_SET), 0);
    EXPECT_EQ(pdc_fseek(f, 11, SEEK_SET), -1);
    EXPECT_EQ(pdc_fseek(f, -5, SEEK_CUR), -1);
    EXPECT_EQ(pdc_ftell(f), 4);
    EXPECT_EQ(pdc_fgetc(f), 4);

    /* not writable */
    EXPECT_EQ(pdc_fwrite("x", 1, 1, f), 0u);
    pdc_fclose(f);
}

TEST_F(FileTest, WritableMemoryFileGrows)
{
    const pdc_byte data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    pdc_file *f = pdc_fopen(pdc, "w", NULL, data, sizeof data,
                            PDC_FILE_WRITEMODE);
    ASSERT_NE(f, nullptr);
    // Write mode starts behind the given data, so a plain write would append.
    EXPECT_EQ(pdc_ftell(f), 10);
    // A writable file grows on a seek past its end, where a read-only one refuses. The gap, bytes
    // 10 to 19, is filled with zeros.
    EXPECT_EQ(pdc_fseek(f, 20, SEEK_SET), 0);
    EXPECT_EQ(pdc_file_size(f), 20);
    for (int i = 10; i < 20; i++)
        EXPECT_EQ(f->data[i], 0) << i;
    EXPECT_EQ(f->data[9], 10);

    EXPECT_EQ(pdc_fwrite("abcd", 2, 2, f), 2u);
    EXPECT_EQ(pdc_file_size(f), 24);
    EXPECT_EQ(pdc_fseek(f, 1, SEEK_SET), 0);
    EXPECT_EQ(pdc_fwrite("Z", 1, 1, f), 1u);
    EXPECT_EQ(pdc_file_size(f), 24);
    EXPECT_EQ(std::string((const char *) f->data + 20, 4), "abcd");
    EXPECT_EQ(f->data[1], 'Z');

    pdc_freset(f, 100);
    EXPECT_EQ(pdc_file_size(f), 0);
    EXPECT_EQ(pdc_ftell(f), 0);
    EXPECT_GE(f->limit - f->data, 100);
    EXPECT_EQ(pdc_fwrite("q", 1, 1, f), 1u);
    EXPECT_EQ(pdc_file_size(f), 1);
    pdc_fclose(f);

    /* an empty writable memory file */
    f = pdc_fopen(pdc, "e", NULL, NULL, 4, PDC_FILE_WRITEMODE);
    ASSERT_NE(f, nullptr);
    // Without data the 4 is the room to begin with, not a size, so the file is empty and the ten
    // bytes written next make it grow.
    EXPECT_EQ(pdc_file_size(f), 0);
    EXPECT_EQ(pdc_fwrite("0123456789", 1, 10, f), 10u);
    EXPECT_EQ(std::string((const char *) f->data, 10), "0123456789");
    pdc_fclose(f);
}

TEST_F(FileTest, DiskWriteAndAppend)
{
    std::string p = dir + "/w.bin";
    pdc_file *f = pdc_fopen(pdc, p.c_str(), NULL, NULL, 0, PDC_FILE_WRITEMODE);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pdc_fwrite("hello", 1, 5, f), 5u);
    pdc_fclose(f);
    f = pdc_fopen(pdc, p.c_str(), NULL, NULL, 0, PDC_FILE_APPENDMODE);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pdc_fwrite(" world", 1, 6, f), 6u);
    pdc_fclose(f);
    EXPECT_EQ(slurp(p), "hello world");

    /* a file opened for reading is not written */
    f = pdc_fopen(pdc, p.c_str(), NULL, NULL, 0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pdc_fwrite("x", 1, 1, f), 0u);
    pdc_fclose(f);
}

TEST_F(FileTest, GetlineSplitsAtEveryLineEnd)
{
    // The size counts the final zero, so 5 gives pieces of four characters. A line end right after
    // a full piece belongs to that piece: abcdefgh gives two lines and no empty third, and abcd
    // with a carriage return gives one.
    struct {
        const char *text;
        int size;
        std::vector<std::string> lines;
    } cases[] = {
        {"abcdefgh\n", 5, {"abcd", "efgh"}},
        {"ab\r\ncd\r\n", 16, {"ab", "cd"}},
        {"ab\rx", 16, {"ab", "x"}},
        {"a\n\nb", 16, {"a", "", "b"}},
        {"abcd\r", 5, {"abcd"}},
        {"", 16, {}},
    };
    for (const auto &tc : cases) {
        for (pdc_file *f : both(tc.text)) {
            SCOPED_TRACE(std::string(tc.text) +
                         (pdc_file_isvirtual(f) ? " memory" : " disk"));
            std::vector<std::string> got;
            // Must hold the largest size in the table, which is 16; a bigger one there needs a
            // bigger buffer.
            char buf[16];
            while (pdc_fgetline(buf, tc.size, f) != NULL)
                got.push_back(buf);
            EXPECT_EQ(got, tc.lines);
            pdc_fclose(f);
        }
    }
}

TEST_F(FileTest, TextFileCommentsAndContinuations)
{
    // The backslash and the line feed after it vanish while the blanks around them stay, so one
    // blank and two blanks meet between a and b. The comment line is dropped, the blank before %e
    // is kept, and \% stands for a plain percent sign.
    const std::string text = "a \\\n  b\n% c\nd %e\nx\\%y\n";
    for (pdc_file *f : both(text)) {
        SCOPED_TRACE(pdc_file_isvirtual(f) ? "memory" : "disk");
        char **lines = NULL;
        int n = pdc_read_textfile(pdc, f, 0, &lines);
        ASSERT_EQ(n, 3);
        EXPECT_STREQ(lines[0], "a   b");
        EXPECT_STREQ(lines[1], "d ");
        EXPECT_STREQ(lines[2], "x%y");
        // The texts lie in one block that begins at lines[0], so two calls free them all. The
        // block goes first, because its address is stored in the array.
        pdc_free(pdc, lines[0]);
        pdc_free(pdc, lines);
        pdc_fclose(f);
    }
}

TEST_F(FileTest, TextFileFlags)
{
    struct {
        const char *text;
        int flags;
        std::vector<std::string> lines;
    } cases[] = {
        /* a line feed where the continuation stood */
        {"one \\\ntwo\n", PDC_FILE_KEEPLF, {"one \ntwo"}},
        /* escapes substituted; an escaped backslash does not continue */
        {"a\\tb\nc\\\\\nd\n", PDC_FILE_BSSUBST, {"a\tb", "c\\", "d"}},
        /* an even run before '%' keeps the backslashes and the comment */
        {"p\\\\%q\n", 0, {"p\\\\"}},
        /* a blank or comment line ends a continuation */
        {"k \\\n\nl\n", 0, {"k ", "l"}},
        /* no line break at the end; long lines come in pieces */
        {"last", 0, {"last"}},
        {"   \n%only\n", 0, {}},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.text);
        pdc_file *f = pdc_fopen(pdc, "t", NULL, (const pdc_byte *) tc.text,
                                std::strlen(tc.text), 0);
        char **lines = NULL;
        int n = pdc_read_textfile(pdc, f, tc.flags, &lines);
        std::vector<std::string> got;
        for (int i = 0; i < n; i++)
            got.push_back(lines[i]);
        EXPECT_EQ(got, tc.lines);
        // A file without logical lines gives no array at all, so lines[0] may not be touched then.
        if (lines != NULL) {
            pdc_free(pdc, lines[0]);
            pdc_free(pdc, lines);
        } else {
            EXPECT_EQ(n, 0);
        }
        pdc_fclose(f);
    }
}

TEST_F(FileTest, TextFileLongLinesAndManyLines)
{
    /* 3000 bytes of one line: pieces of 1023 bytes become logical lines */
    std::string text(3000, 'x');
    text += "\n";
    for (int i = 0; i < 600; i++)
        text += "l" + std::to_string(i) + "\n";
    std::string p = write_fixture("long.txt", text);
    pdc_file *f = pdc_fopen(pdc, p.c_str(), NULL, NULL, 0, 0);
    ASSERT_NE(f, nullptr);
    char **lines = NULL;
    int n = pdc_read_textfile(pdc, f, 0, &lines);
    // 1023 + 1023 + 954 = 3000, so the long line makes entries 0 to 2, l0 is entry 3 and l599 is
    // entry 602.
    ASSERT_EQ(n, 3 + 600);
    EXPECT_EQ(std::strlen(lines[0]), 1023u);
    EXPECT_EQ(std::strlen(lines[2]), 3000u - 2046u);
    EXPECT_STREQ(lines[3], "l0");
    EXPECT_STREQ(lines[602], "l599");
    pdc_free(pdc, lines[0]);
    pdc_free(pdc, lines);
    pdc_fclose(f);
}

TEST_F(FileTest, TextFileBadEscapeClosesFileAndPropagates)
{
    const char text[] = "good\nbad \\q escape\n";
    std::string p = write_fixture("bad.enc", text);
    // Taken before the open, so an equal count afterwards shows that the reader closed the file
    // when it raised.
    int fds = count_open_fds();
    pdc_file *f = pdc_fopen(pdc, p.c_str(), "encoding ", NULL, 0, 0);
    ASSERT_NE(f, nullptr);
    char **lines = NULL;
    // \q is not a known escape, and with PDC_FILE_BSSUBST that raises an exception.
    bool thrown = pdc_try(pdc, [&] {
        pdc_read_textfile(pdc, f, PDC_FILE_BSSUBST, &lines);
    });
    EXPECT_TRUE(thrown);
    EXPECT_NE(pdc_get_errnum(pdc), 0);
    EXPECT_EQ(lines, nullptr);
    /* the reader closed the file; its buffers are gone (leak check) */
    EXPECT_EQ(count_open_fds(), fds);
    /* the record goes with the call's temporary memory */
    pdc_tmlist_cleanup(pdc);

    /* a caller that closes the file after the failure frees it at once */
    f = pdc_fopen(pdc, p.c_str(), "encoding ", NULL, 0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_read_textfile(pdc, f, PDC_FILE_BSSUBST, &lines);
    }));
    // The reader has closed the descriptor already; this call releases the remaining record
    // without waiting for the cleanup of the temporary memory.
    pdc_fclose(f);
    EXPECT_EQ(count_open_fds(), fds);

    /* the same with a memory file */
    f = pdc_fopen(pdc, "m", NULL, (const pdc_byte *) text, sizeof text - 1,
                  0);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_read_textfile(pdc, f, PDC_FILE_BSSUBST, &lines);
    }));
}

TEST_F(FileTest, EmptyTextFileHasNoLines)
{
    pdc_file *f = pdc_fopen(pdc, "empty", NULL, (const pdc_byte *) "", 0, 0);
    /* memory with size 0 and data given still wraps memory */
    ASSERT_NE(f, nullptr);
    // A start value other than null shows that the call sets lines to null and does not just leave
    // it alone.
    char **lines = (char **) 1;
    EXPECT_EQ(pdc_read_textfile(pdc, f, 0, &lines), 0);
    EXPECT_EQ(lines, nullptr);
    pdc_fclose(f);
}

TEST_F(FileTest, FullNames)
{
    char buf[PDC_FILENAMELEN];
    pdc_file_fullname(pdc, "/usr/local", "a.afm", buf);
    EXPECT_STREQ(buf, "/usr/local/a.afm");
    pdc_file_fullname(pdc, "", "a.afm", buf);
    EXPECT_STREQ(buf, "a.afm");
    pdc_file_fullname(pdc, NULL, "a.afm", buf);
    EXPECT_STREQ(buf, "a.afm");
    // Both parts carry a UTF-8 mark. The result keeps a single one at its start, as a second would
    // end up in the middle of the path.
    pdc_file_fullname(pdc, "\xEF\xBB\xBF" "d", "\xEF\xBB\xBF" "b", buf);
    EXPECT_STREQ(buf, "\xEF\xBB\xBF" "d/b");

    std::string d(1000, 'd');
    // 1000 + 1 for the slash + 22 makes 1023 and leaves room for the final zero in 1024 bytes; a
    // name of 23 is one too many.
    std::string b22(22, 'b'), b23(23, 'b');
    pdc_file_fullname(pdc, d.c_str(), b22.c_str(), buf);
    EXPECT_EQ(std::strlen(buf), 1023u);
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_file_fullname(pdc, d.c_str(), b23.c_str(), buf);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1068);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
              "Fully specified file name too long (>= 1024 bytes): '" + d +
                  "/" + b23 + "'");

    char *m = pdc_file_fullname_mem(pdc, "/x", "y.pfb");
    EXPECT_STREQ(m, "/x/y.pfb");
    pdc_free(pdc, m);
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_file_fullname_mem(pdc, d.c_str(), b23.c_str());
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1068);

    char *c = pdc_file_concat(pdc, "/fonts", "Times", ".afm");
    EXPECT_STREQ(c, "/fonts/Times.afm");
    pdc_free(pdc, c);
}

TEST_F(FileTest, StripParts)
{
    EXPECT_STREQ(pdc_file_strip_dirs("C:\\fonts\\a.pfb"), "a.pfb");
    EXPECT_STREQ(pdc_file_strip_dirs("/usr/share/a.pfb"), "a.pfb");
    EXPECT_STREQ(pdc_file_strip_dirs("a.pfb"), "a.pfb");

    struct {
        const char *in;
        const char *name_stripped;
        const char *ext_stripped;
    } cases[] = {
        {"/usr/share/a.pfb", "/usr/share", "/usr/share/a"},
        {"C:\\fonts\\a.b.pfb", "C:\\fonts", "C:\\fonts\\a.b"},
        {"plain", "plain", "plain"},
    };
    for (const auto &tc : cases) {
        // The strip functions need writable text, so each gets its own copy, of at most 63
        // characters and the final zero.
        char a[64], b[64];
        std::strcpy(a, tc.in);
        std::strcpy(b, tc.in);
        EXPECT_STREQ(pdc_file_strip_name(a), tc.name_stripped);
        EXPECT_STREQ(pdc_file_strip_ext(b), tc.ext_stripped);
    }
}

TEST_F(FileTest, TemporaryNames)
{
    char buf[PDC_FILENAMELEN];
    // With a buffer the result is that buffer; with NULL it is allocated and the caller frees it,
    // as below.
    ASSERT_EQ(pdc_temppath(pdc, buf, "seed", 0, "/var/tmp"), buf);
    std::string s = buf;
    ASSERT_EQ(s.rfind("/var/tmp/", 0), 0u);
    EXPECT_TRUE(is_tmpname(s.substr(9))) << s;
    /* letters come from the low half of the alphabet */
    for (char ch : s.substr(9, 13))
        EXPECT_LE(ch, 'P');

    // TMPDIR counts when no directory is passed. It is removed right after the call, so the last
    // case, with neither, gives a bare name, and later tests do not see the variable.
    setenv("TMPDIR", dir.c_str(), 1);
    char *m = pdc_temppath(pdc, NULL, NULL, 0, NULL);
    unsetenv("TMPDIR");
    ASSERT_NE(m, nullptr);
    s = m;
    pdc_free(pdc, m);
    ASSERT_EQ(s.rfind(dir + "/", 0), 0u);
    EXPECT_TRUE(is_tmpname(s.substr(dir.size() + 1))) << s;

    m = pdc_temppath(pdc, NULL, "other seed", 0, NULL);
    EXPECT_TRUE(is_tmpname(m)) << m;
    pdc_free(pdc, m);
}

TEST_F(FileTest, WriteFile)
{
    std::string p = dir + "/whole.txt";
    EXPECT_EQ(pdc_write_file(pdc, p.c_str(), NULL, "abc", 3,
                             PDC_FILE_WRITEMODE),
              3u);
    EXPECT_EQ(pdc_write_file(pdc, p.c_str(), NULL, "def", 3,
                             PDC_FILE_APPENDMODE),
              3u);
    EXPECT_EQ(slurp(p), "abcdef");

    // A file that cannot be opened is reported by the result 0 and the recorded error, with no
    // exception. A write that fails raises instead, as the next test shows.
    EXPECT_EQ(pdc_write_file(pdc, (dir + "/no/such").c_str(), NULL, "abc", 3,
                             PDC_FILE_WRITEMODE),
              0u);
    EXPECT_EQ(pdc_get_errnum(pdc), 1018);
}

TEST_F(FileTest, WriteFileFailureClosesFileAndRaises)
{
    // /dev/full can be opened for writing but reports a full disk when data arrives, which reaches
    // the error path behind a good open.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    int fds = count_open_fds();
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_write_file(pdc, "/dev/full", NULL, "abc", 3, PDC_FILE_WRITEMODE);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1057);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc)).rfind(
                  "Error writing data to file '/dev/full' (system error code ",
                  0),
              0u);
    EXPECT_EQ(count_open_fds(), fds);
}

TEST_F(FileTest, LargeTransfersGoThroughInPieces)
{
    std::string p = dir + "/big.bin";
    // 17 bytes past a whole number of mebibytes leave a short piece at the end, where a wrong
    // count would show.
    std::vector<char> data(3 * 1048576 + 17);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (char) (i * 131 + 7);
    FILE *fp = std::fopen(p.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(pdc__fwrite(data.data(), 1, data.size(), fp), data.size());
    std::fclose(fp);

    fp = std::fopen(p.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    pdc_off_t len = 0;
    // The content comes with a zero byte behind it that len does not count. fp stays open and
    // still belongs to the test, which goes on using it.
    char *all = (char *) pdc_read_file(pdc, fp, &len, 1);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(len, (pdc_off_t) data.size());
    EXPECT_EQ(std::memcmp(all, data.data(), data.size()), 0);
    EXPECT_EQ(all[len], 0);
    pdc_free(pdc, all);

    /* without incore only the length, and the file is at its start */
    EXPECT_EQ(pdc_read_file(pdc, fp, &len, 0), nullptr);
    EXPECT_EQ(len, (pdc_off_t) data.size());
    EXPECT_EQ(pdc__ftell(fp), 0);
    std::vector<char> back(data.size() + 10);
    EXPECT_EQ(pdc__fread(back.data(), 1, back.size(), fp), data.size());
    std::fclose(fp);
}

TEST_F(FileTest, FileNameConversion)
{
    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_convert_filename(pdc, NULL, 0, "filename", pdc_false);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1100);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Parameter 'filename' is empty");

    EXPECT_TRUE(pdc_try(pdc, [&] {
        pdc_convert_filename(pdc, "", 0, "filename", pdc_false);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1100);

    EXPECT_STREQ(pdc_convert_filename(pdc, "plain.pdf", 0, "filename",
                                      pdc_false),
                 "plain.pdf");
    /* a UTF-8 name is used as UTF-8 bytes without its mark */
    EXPECT_STREQ(pdc_convert_filename(pdc, "\xEF\xBB\xBF" "caf\xC3\xA9.pdf",
                                      0, "filename", pdc_true),
                 "caf\xC3\xA9.pdf");
}

/* A name given as bytes is returned byte for byte, whatever encoding the
 * client's texts are in; UTF-16 (given with its length) becomes UTF-8; a
 * zero unit inside the length is refused, not cut. */
TEST_F(FileTest, FileNamesAreTheClientsBytes)
{
    struct Case {
        const char *label;
        std::string in;
        // A name in UTF-16 needs its length, because the zero bytes in it would end it early. The
        // length must be a whole number of two-byte units, so the row with 5 is refused.
        int len;            /* 0: the bytes up to their zero */
        // The encoding does not change a name given as bytes: 0x80 stays 0x80 under winansi and
        // does not become the Euro.
        pdc_encoding enc;
        const char *out;    /* NULL: refused */
    } cases[] = {
        {"utf-8", "caf\xC3\xA9.pdf", 0, pdc_invalidenc, "caf\xC3\xA9.pdf"},
        {"latin-1", "caf\xE9.pdf", 0, pdc_invalidenc, "caf\xE9.pdf"},
        {"invalid utf-8", "x\xC3(\xFF.pdf", 0, pdc_invalidenc,
         "x\xC3(\xFF.pdf"},
        {"cjk", "\xE5\x9B\xBE.png", 0, pdc_invalidenc, "\xE5\x9B\xBE.png"},
        {"winansi text", "\x80.pdf", 0, pdc_winansi, "\x80.pdf"},
        {"utf-8 mark", "\xEF\xBB\xBF\xE5\x9B\xBE", 0, pdc_winansi,
         "\xE5\x9B\xBE"},
        {"utf-16be mark", std::string("\xFE\xFF\x56\xFE\x00.\x00p", 8), 8,
         pdc_invalidenc, "\xE5\x9B\xBE.p"},
        {"utf-16le mark", std::string("\xFF\xFE\xE9\x00x", 6), 5,
         pdc_invalidenc, NULL},
        {"utf-16, host order (here little-endian)",
         std::string("\xE9\x00x\x00", 4), 4, pdc_invalidenc, "\xC3\xA9x"},
        {"zero unit", std::string("\xFE\xFF\x00" "a\x00\x00\x00" "b", 8), 8,
         pdc_invalidenc, NULL},
        {"trailing zero unit", std::string("a\x00\x00\x00", 4), 4,
         pdc_invalidenc, NULL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const char *got = NULL;
        bool thrown = pdc_try(pdc, [&] {
            got = pdc_convert_filename_ext(pdc, c.in.data(), c.len,
                                           "filename", c.enc, 0, 0x2000);
        });
        if (c.out == NULL) {
            EXPECT_TRUE(thrown);
            continue;
        }
        ASSERT_FALSE(thrown) << pdc_get_errmsg(pdc);
        EXPECT_STREQ(got, c.out);
    }
    /* the refusal shows the whole name, the zero as a visible sign */
    EXPECT_TRUE(pdc_try(pdc, [&] {
        // In little-endian order these six bytes are the units a, 0 and b, so the zero stands
        // inside the name.
        pdc_convert_filename_ext(pdc, "a\0\0\0b\0", 6, "filename",
                                 pdc_invalidenc, 0, 0x2000);
    }));
    EXPECT_EQ(pdc_get_errnum(pdc), 1008);
    // The zero unit appears as U+2400, whose UTF-8 bytes are E2 90 80. The literal is split
    // because b is a hexadecimal digit and would be drawn into the last escape.
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Bad file name 'a\xE2\x90\x80" "b'");
}
