/* The name list and its name trees: entering names (equal names meet
 * whatever form they were given in, a name given again refers to its
 * newest object), growth, the numbered lookup, the two-level trees with
 * their leaves of 32 and /Limits, and the catalog's /Names dictionary.
 * Whole documents are checked with qpdf and read back with pdfinfo. */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>
#include <unistd.h>

#include <gtest/gtest.h>

#include "folvex.h"
#include "p_document.h"
#include "p_intern.h"
#include "p_page.h"
#include "pc_core.h"
#include "doc_file_fixture.h"
#include "pdf_fixture.h"
#include "pdf_tools.h"

namespace {

/* a context with an open in-memory document */
class Names : public ::testing::Test {
protected:
    // Must stay ahead of p, which is initialised from it.
    Context ctx;
    PDF *p = ctx.p;

    void SetUp() override
    {
        ASSERT_EQ(raised(p, [&] { pdf__begin_document(p, "", 0, NULL); }), 0)
            << errmsg(p);
        // The internal begin function is called directly instead of PDF_begin_document, so the
        // state is set by hand.
        PDF_SET_STATE(p, pdf_state_document);
        (void) fetch(p);
    }

    /* enters a copy of name; the list owns the copy */
    int insert(const std::string &name, pdf_nametree_type type, pdc_id id)
    {
        return raised(p, [&] {
            // Two bytes more than the name, for the double zero that ends a UTF-16 name; a single
            // one would suffice for byte strings. The memory comes from the library's allocator
            // because the list takes it over.
            char *copy = (char *) pdc_malloc(p->pdc, name.size() + 2, "test");
            std::memcpy(copy, name.data(), name.size());
            copy[name.size()] = copy[name.size() + 1] = 0;
            pdf_insert_name(p, copy, type, id);
        });
    }

    std::vector<std::string> entries()
    {
        // Each entry reads type:name@object, in list order. pdc_strlen measures the name, so
        // UTF-16 text with zero bytes in it is not cut short.
        std::vector<std::string> v;
        for (int i = 0; i < p->names_number; i++)
            v.push_back(std::to_string(p->names[i].type) + ":" +
                        std::string(p->names[i].name,
                                    pdc_strlen(p->names[i].name)) +
                        "@" + std::to_string(p->names[i].obj_id));
        return v;
    }
};

TEST_F(Names, EqualNamesMeetAndReferToTheNewestObject)
{
    ASSERT_EQ(insert("alpha", names_dests, 10), 0);
    ASSERT_EQ(insert("beta", names_dests, 11), 0);
    // The same name under another type is an entry of its own, so the next insert of alpha as a
    // destination must change object 10 to 13 and leave 12 alone.
    ASSERT_EQ(insert("alpha", names_embeddedfiles, 12), 0);
    ASSERT_EQ(insert("alpha", names_dests, 13), 0);
    /* the same name as UTF-8 text is the same PDF string */
    ASSERT_EQ(insert("\xEF\xBB\xBF" "beta", names_dests, 14), 0) << errmsg(p);
    /* a non-Latin UTF-8 name becomes UTF-16; given again as UTF-16 it
     * meets its earlier entry */
    ASSERT_EQ(insert("\xEF\xBB\xBF\xD0\x96", names_dests, 15), 0) << errmsg(p);
    // The same character, U+0416, as the UTF-8 bytes D0 96 above and as 04 16 here behind the byte
    // order mark.
    ASSERT_EQ(insert(std::string("\xFE\xFF\x04\x16", 4), names_dests, 16), 0);

    // Seven inserts leave four entries. A repeated name keeps its first position and only its
    // object changes: alpha goes from 10 to 13, beta from 11 to 14 and the UTF-16 name from 15 to
    // 16.
    std::vector<std::string> expected = {
        "2:alpha@13", "2:beta@14", "5:alpha@12",
        std::string("2:\xFE\xFF\x04\x16@16", 9)};
    EXPECT_EQ(entries(), expected);
}

TEST_F(Names, ListGrowsAndKeepsEveryName)
{
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(insert("n" + std::to_string(i), names_dests, 100 + i), 0);
    EXPECT_EQ(p->names_number, 300);
    // The capacity runs ahead of the 300 names in use, so the list was enlarged in larger steps
    // than one entry at a time.
    EXPECT_EQ(p->names_capacity, 512);
    /* the index still finds names entered before the growth */
    ASSERT_EQ(insert("n7", names_dests, 1), 0);
    EXPECT_EQ(p->names_number, 300);
    // n7 was the eighth name entered and still sits at position 7, where object 1 has replaced
    // 107.
    EXPECT_EQ(p->names[7].obj_id, 1);
}

TEST_F(Names, NumberedLookup)
{
    // The list positions are a 0, b 1, c 2 and d 3. Only b has another type, so it takes up a
    // position without being counted.
    for (auto e : {std::make_pair("a", names_dests),
                   std::make_pair("b", names_ap),
                   std::make_pair("c", names_dests),
                   std::make_pair("d", names_dests)})
        ASSERT_EQ(insert(e.first, e.second, 1), 0);

    // Asks for the n-th destination name at or after position start. With start 1 and n 1 the
    // search passes over b and gives c at position 2. Only three destinations exist, so n 4 finds
    // nothing when an index is wanted.
    struct {
        int start;
        int n;
        bool with_index;
        const char *name;
        int index;
    } cases[] = {
        {0, 1, true, "a", 0}, {0, 2, true, "c", 2}, {1, 1, true, "c", 2},
        {0, 3, true, "d", 3}, {0, 4, true, NULL, -1},
        /* without an index output: the last one of the type */
        {0, 4, false, "d", -1}, {0, 9, false, "d", -1},
        {4, 1, false, NULL, -1},
    };
    for (auto &c : cases) {
        // Preset to -1, so the rows without an index output, and those that find nothing, can
        // share the same comparison.
        int index = -1;
        const char *name = pdf_get_numbered_name(
            p, names_dests, c.start, c.with_index ? &index : NULL, c.n);
        EXPECT_STREQ(name, c.name) << c.start << " " << c.n;
        EXPECT_EQ(index, c.index) << c.start << " " << c.n;
    }
}

/* ---- trees ------------------------------------------------------------------ */

/* the objects of the written text: number -> body */
std::vector<std::pair<long, std::string>> objects(const std::string &text)
{
    // The pairs keep the order in which the objects were written, not that of their numbers; the
    // tree test depends on this because the root is written first but has the highest number.
    std::vector<std::pair<long, std::string>> objs;
    std::regex head("(\\d+) 0 obj\n");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), head);
         it != std::sregex_iterator(); ++it) {
        size_t from = (size_t) (it->position(0) + it->length(0));
        // The body runs from behind the "obj" line up to, but without, its "endobj" line.
        objs.emplace_back(std::stol((*it)[1]),
                          text.substr(from, text.find("endobj\n", from) - from));
    }
    return objs;
}

TEST_F(Names, TreesHaveLeavesOf32)
{
    struct {
        int names;
        std::vector<int> leaves;
    } cases[] = {{1, {1}}, {31, {31}}, {32, {32}}, {33, {32, 1}},
                 {64, {32, 32}}, {100, {32, 32, 32, 4}}};
    for (auto &c : cases) {
        // The cases share one document, so the names of the previous case have to go first.
        pdf_cleanup_names(p);
        char name[16];
        /* entered backwards: the tree shows them sorted */
        for (int i = c.names - 1; i >= 0; i--) {
            // Padding to three digits makes byte order equal to number order, so d009 sorts before
            // d010.
            std::snprintf(name, sizeof name, "d%03d", i);
            // The object number is the name's number plus 1000, so a leaf that pairs a name with
            // the wrong object shows up below.
            ASSERT_EQ(insert(name, names_dests, 1000 + i), 0);
        }
        // A name of another type in the same list. It must neither appear in a leaf nor count
        // toward the 32.
        ASSERT_EQ(insert("other", names_ap, 5), 0);
        // The names went in from the highest down, so the list is put in order here, before the
        // tree is written from it.
        std::qsort(p->names, (size_t) p->names_number, sizeof(pdf_name),
                   name_compare);

        pdc_id root = PDC_BAD_ID;
        ASSERT_EQ(raised(p, [&] { root = pdf_write_names(p, names_dests); }),
                  0)
            << errmsg(p);
        auto objs = objects(fetch(p));
        ASSERT_EQ(objs.size(), c.leaves.size() + 1) << c.names;

        /* the root first, with the leaves numbered before it */
        EXPECT_EQ(objs[0].first, root);
        std::string kids = "<</Kids[";
        // With 33 names there are two leaves, and the kids must be root - 2 and root - 1, in that
        // order.
        for (size_t l = 0; l < c.leaves.size(); l++)
            kids += " " + std::to_string(root - (long) c.leaves.size() +
                                         (long) l) + " 0 R";
        EXPECT_EQ(objs[0].second, kids + "]\n>>\n") << c.names;

        int first = 0;
        for (size_t l = 0; l < c.leaves.size(); l++) {
            const std::string &leaf = objs[l + 1].second;
            // For 33 names the first leaf spans d000 to d031, and the second has d032 as both its
            // limits.
            int last = first + c.leaves[l] - 1;
            char limits[64];
            std::snprintf(limits, sizeof limits,
                          "<</Limits[(d%03d)(d%03d)]\n/Names[", first, last);
            EXPECT_EQ(leaf.compare(0, std::strlen(limits), limits), 0)
                << leaf;
            // Each name takes one line ending in its object reference, so counting these line ends
            // counts the names of the leaf.
            EXPECT_EQ(count_of(leaf, " 0 R\n"), (size_t) c.leaves[l]);
            char pair[32];
            std::snprintf(pair, sizeof pair, "(d%03d) %d 0 R\n", last,
                          1000 + last);
            EXPECT_NE(leaf.find(pair), std::string::npos) << leaf;
            first = last + 1;
        }
    }

    /* no name of the type: no tree */
    pdc_id none = 0;
    ASSERT_EQ(raised(p, [&] { none = pdf_write_names(p, names_javascript); }),
              0);
    EXPECT_EQ(none, PDC_BAD_ID);
}

/* ---- documents ---------------------------------------------------------------- */

int g_count;

class NamesDoc : public DocFileTest {
protected:
    NamesDoc() : DocFileTest("names") {}
};

TEST_F(NamesDoc, ThirtyThreeDestinationsMakeATwoLevelTree)
{
    // One more than a leaf holds, the smallest number that needs a second leaf.
    g_count = 33;
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  PDF_begin_document(p, g_doc_file.c_str(), 0, "");
                  for (int i = 0; i < g_count; i++) {
                      char name[16];
                      PDF_begin_page_ext(p, 100, 100, "");
                      std::snprintf(name, sizeof name, "page%02d", i + 1);
                      // With no options the destination is the page being written, so page01
                      // starts out on page 1 until it is defined again after the loop.
                      PDF_add_nameddest(p, name, 0, "");
                      PDF_end_page_ext(p, "");
                  }
                  /* defined again: the newest destination counts */
                  PDF_add_nameddest(p, "page01", 0, "page 33");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);

    std::string out;
    EXPECT_EQ(run("qpdf --check '" + file + "'", &out), 0) << out;
    ASSERT_EQ(run("pdfinfo -dests '" + file + "'", &out), 0) << out;
    // There were 34 definitions but 33 names, since page01 was given twice.
    EXPECT_EQ(count_of(out, " \"page"), 33u) << out;
    std::regex row("\\s*(\\d+)\\s+\\[\\s*XYZ[^\\]]*\\]\\s+\"page(\\d+)\"|"
                   "\\s*(\\d+)\\s+\\[\\s*Fit\\s*\\]\\s+\"page(\\d+)\"");
    int checked = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), row);
         it != std::sregex_iterator(); ++it) {
        // Groups 3 and 4 belong to the Fit half of the pattern, the form expected for each
        // destination here; groups 1 and 2 are those of the XYZ half.
        int pg = std::stoi((*it)[3]);
        int n = std::stoi((*it)[4]);
        // page01 must lead to page 33 through its second definition; page02 to page33 keep their
        // own pages.
        EXPECT_EQ(pg, n == 1 ? 33 : n) << out;
        checked++;
    }
    EXPECT_EQ(checked, 33) << out;

    std::string pdf = slurp(file);
    // Exactly two kids, which together with the limits below shows the split into 32 names and 1.
    EXPECT_TRUE(std::regex_search(
        pdf, std::regex("<</Kids\\[ \\d+ 0 R \\d+ 0 R\\]\n>>\nendobj")));
    EXPECT_NE(pdf.find("<</Limits[(page01)(page32)]\n/Names["),
              std::string::npos);
    EXPECT_NE(pdf.find("<</Limits[(page33)(page33)]\n/Names[(page33)"),
              std::string::npos);
    EXPECT_NE(pdf.find("/Names<</Dests "), std::string::npos);
}

/* names given with their length: every byte is part of the name */
struct LengthName {
    const char *text;
    int len;
    const char *optlist;
};
// Several names differ only in or behind a zero byte, so reading them as C strings would merge
// them. In utf16be, the units 0041 0000 0042 all fit in one byte and become <410042>, whereas 4E00
// does not, so that name stays UTF-16 and gains the mark FEFF.
const LengthName g_length_names[] = {
    {"\0a\0b", 4, ""},
    {"\0c\0d", 4, ""},
    {"a", 1, ""},
    {"a\0", 2, ""},
    {"a\0b", 3, ""},
    /* UTF-16 with a zero unit, with a mark, and in a given format both
     * where it reduces to bytes and where it does not */
    {"\xFE\xFF\x4E\x00\x00\x00\x4E\x01", 8, ""},
    {"\x00" "A\x00\x00\x00" "B", 6, "hypertextformat utf16be"},
    {"\x4E\x00\x00\x00", 4, "hypertextformat utf16be"},
};

TEST_F(NamesDoc, NamesGivenWithALengthKeepEveryByte)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  PDF_begin_document(p, g_doc_file.c_str(), 0, "");
                  for (const LengthName &n : g_length_names) {
                      PDF_begin_page_ext(p, 100, 100, "");
                      PDF_add_nameddest(p, n.text, n.len, n.optlist);
                      PDF_end_page_ext(p, "");
                  }
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    std::string out;
    EXPECT_EQ(run("qpdf --check '" + file + "'", &out), 0) << out;

    /* one leaf: its keys in byte order, each with a destination of its
     * own, and its limits */
    std::string qdf = qdf_of(file);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        qdf, m,
        std::regex("/Limits \\[\\s*(\\S+)\\s+(\\S+)\\s*\\]\\s*/Names \\[([^\\]]*)\\]")))
        << qdf;
    std::string names = m[3];
    std::vector<std::string> keys, refs;
    // A key is either a hex or a literal string, depending on its bytes, and is followed by the
    // reference to its destination.
    std::regex pair("\\s*(<[0-9a-f]*>|\\([^)]*\\))\\s+(\\d+) 0 R");
    for (auto it = std::sregex_iterator(names.begin(), names.end(), pair);
         it != std::sregex_iterator(); ++it) {
        keys.push_back((*it)[1]);
        // Only references not seen before are collected. Their number equals that of the names
        // only if no two names share a destination object.
        if (std::find(refs.begin(), refs.end(), (*it)[2].str()) == refs.end())
            refs.push_back((*it)[2]);
    }
    // Plain byte order, with a shorter name ahead of a longer one that starts with it: (a),
    // <6100>, <610062>. The first and last entries must also be the two limits.
    std::vector<std::string> expected = {
        "<00610062>", "<00630064>", "<410042>", "(a)", "<6100>",
        "<610062>", "<feff4e000000>", "<feff4e0000004e01>"};
    EXPECT_EQ(keys, expected) << names;
    EXPECT_EQ(refs.size(), expected.size()) << names;
    EXPECT_EQ(m[1].str(), expected.front());
    EXPECT_EQ(m[2].str(), expected.back());
}

TEST_F(NamesDoc, NoTreeWithoutNamesOfAWrittenKind)
{
    ASSERT_EQ(client_call(p, [](PDF *p) {
                  PDF_begin_document(p, g_doc_file.c_str(), 0, "");
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    std::string pdf = slurp(file);
    EXPECT_EQ(pdf.find("/Names"), std::string::npos);
    EXPECT_EQ(pdf.find("/Dests"), std::string::npos);
}

TEST_F(NamesDoc, NamesOfNoWrittenKindLeaveAnEmptyDictionary)
{
    /* named annotations go into no tree */
    Context ctx;
    // The fixture's own object stays unused: this test enters a name through internal functions,
    // on a context opened the way the Names fixture does it.
    PDF *q = ctx.p;
    ASSERT_EQ(raised(q, [&] {
                  pdf__begin_document(q, file.c_str(), 0, NULL);
                  PDF_SET_STATE(q, pdf_state_document);
                  // The copy is made with the context's allocator because the name list takes
                  // ownership of it.
                  pdf_insert_name(q, pdc_strdup(q->pdc, "note"), names_annots,
                                  3);
                  pdf__begin_page_ext(q, 100, 100, "");
                  pdf__end_page_ext(q, "");
                  pdf__end_document(q, "");
              }),
              0)
        << errmsg(q);
    std::string out;
    EXPECT_EQ(run("qpdf --check '" + file + "'", &out), 0) << out;
    // Having a name in the list is enough for the catalog to get its /Names entry, though no tree
    // is written into it.
    EXPECT_NE(slurp(file).find("/Names<<>>\n"), std::string::npos);
}

} // namespace
