/* Option lists: parsing every value type and flag, the numbered messages,
 * and reading, taking over and releasing the results. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pc_core.h"
#include "pc_geom.h"
#include "pc_logging.h"
#include "pc_optparse.h"
#include "pc_util.h"
#include "temp_files.h"

namespace {

/* allocator hooks that count live blocks */
struct CountingHeap {
    // Size of each block not yet freed, by address. TearDown expects it to be empty.
    std::map<void *, size_t> live;

    // The hooks are static because the core takes plain functions. They reach their heap through
    // opaque, which is the pointer given to pdc_new_core().
    static void *alloc(void *opaque, size_t size, const char *)
    {
        auto *h = static_cast<CountingHeap *>(opaque);
        // A request for 0 bytes gets 1, so that it yields a real address of its own to use as a
        // key.
        void *m = std::malloc(size ? size : 1);
        h->live[m] = size;
        return m;
    }
    static void *realloc(void *opaque, void *mem, size_t size, const char *)
    {
        auto *h = static_cast<CountingHeap *>(opaque);
        h->live.erase(mem);  /* before realloc may free it */
        // A null mem works too: the erase above then finds nothing, and std::realloc() allocates a
        // new block.
        void *m = std::realloc(mem, size ? size : 1);
        h->live[m] = size;
        return m;
    }
    static void free(void *opaque, void *mem)
    {
        auto *h = static_cast<CountingHeap *>(opaque);
        h->live.erase(mem);
        std::free(mem);
    }
};

// The codes are separate bits because "colors" combines its keywords by or: red and blue give 1 |
// 4 = 5.
const pdc_keyconn colors[] = {
    {"red", 1}, {"green", 2}, {"blue", 4}, {NULL, 0}};
const pdc_keyconn modes[] = {{"Fast", 1}, {"Slow", 2}, {NULL, 0}};
// 5000 lies outside the range of "size", which ends at 1000. That shows a keyword's code isn't
// checked against the range.
const pdc_keyconn sizes[] = {{"auto", -1}, {"max", 5000}, {NULL, 0}};

/* deliberately not sorted by name */
const pdc_defopt deftab[] = {
    {"embedding", pdc_booleanlist, 0, 1, 1, 0, 0, NULL},
    {"name", pdc_stringlist, 0, 1, 1, 0, 10, NULL},
    {"names", pdc_stringlist, 0, 1, 3, 1, 16, NULL},
    {"word", pdc_stringlist, pdc_optflag_noblanks, 1, 1, 2, 8, NULL},
    {"color", pdc_keywordlist, 0, 1, 1, 0, 0, colors},
    {"colors", pdc_keywordlist, pdc_optflag_orvalues, 1, 3, 0, 0, colors},
    {"mode", pdc_keywordlist, pdc_optflag_exactcase, 1, 1, 0, 0, modes},
    {"count", pdc_integerlist, 0, 1, 1, 0, 100, NULL},
    {"offset", pdc_integerlist, 0, 1, 2, -10, 10, NULL},
    {"size", pdc_floatlist, pdc_optflag_nonzero, 1, 1, -1000, 1000, sizes},
    {"dvals", pdc_doublelist, pdc_optflag_evencount, 1, 4, -1e6, 1e6, NULL},
    {"width", pdc_scalarlist,
     pdc_optflag_percent | pdc_optflag_percentrange, 1, 300, 0, 1e6, NULL},
    {"odd", pdc_scalarlist, pdc_optflag_oddcount, 1, 5, -1e6, 1e6, NULL},
    {"char", pdc_unicharlist, 0, 1, 1, 32, 0xFFFF, NULL},
    {"poly", pdc_polylinelist, pdc_optflag_percent, 1, 10, 0, 0, NULL},
    {"closed", pdc_polylinelist, pdc_optflag_closed, 1, 10, 0, 0, NULL},
    {"box", pdc_polylinelist, pdc_optflag_box, 1, 1, 0, 0, NULL},
    {"image", pdc_imagehandle, 0, 1, 1, 0, 0, NULL},
    {"bookmark", pdc_bookmarkhandle, 0, 1, 1, 1, 0, NULL},
    {"str", pdc_stringhandle, 0, 1, 1, 0, 0, NULL},
    {"kwonly", pdc_integerlist, pdc_optflag_keywordsonly, 1, 1, 0, 10, sizes},
    {"firstkw", pdc_integerlist, pdc_optflag_firstkeyword, 1, 3, -10, 10,
     sizes},
    {"new15", pdc_booleanlist, pdc_optflag_pdf15, 1, 1, 0, 0, NULL},
    {"refused", pdc_stringlist, pdc_optflag_refused, 1, 1, 0, 100, NULL},
    {"kept", pdc_stringlist, pdc_optflag_keeptext, 1, 3, 0, 100, NULL},
    {"eq", pdc_integerlist, pdc_optflag_equalsplits, 1, 4, 0, 100, NULL},
    {"asname", pdc_stringlist, pdc_optflag_asname, 1, 1, 0, 4, NULL},
    {"opt0", pdc_stringlist, 0, 0, 3, 0, 10, NULL},
    {"big", pdc_stringlist, 0, 1, 1, 0, 1e6, NULL},
    PDC_OPT_TERMINATE};

// Runs each test on a core whose memory comes from heap, so TearDown can prove that everything was
// given back. Tests may leave parse results alone, as the temporary list releases them, but must
// free whatever they take over with pdc_save_lastopt().
class OptParse : public ::testing::Test {
protected:
    CountingHeap heap;
    pdc_core *pdc = nullptr;

    void SetUp() override
    {
        pdc = pdc_new_core(nullptr, CountingHeap::alloc, CountingHeap::realloc,
                           CountingHeap::free, &heap, "Folvex", "7.0.5");
        ASSERT_NE(pdc, nullptr);
    }
    void TearDown() override
    {
        // The order matters: emptying the temporary list needs a living core, and the heap can be
        // judged once both the results and the core are gone.
        pdc_tmlist_cleanup(pdc);
        pdc_delete_core(pdc);
        EXPECT_TRUE(heap.live.empty()) << heap.live.size() << " blocks left";
    }

    // Parses without pdc_true for verbose, so an error is noted in the core and NULL comes back
    // instead of an exception. The result belongs to the core's temporary list.
    pdc_resopt *parse(const char *list, const pdc_defopt *tab = deftab,
                      const pdc_clientdata *cd = nullptr)
    {
        return pdc_parse_optionlist(pdc, list, tab, cd, pdc_false);
    }

    /* parses a list that must fail; returns "errnum: message" */
    std::string failure(const char *list, const pdc_defopt *tab = deftab,
                        const pdc_clientdata *cd = nullptr)
    {
        // The error is read after the call from the core, which keeps the number and message of
        // the failed parse.
        pdc_resopt *r = parse(list, tab, cd);
        EXPECT_EQ(r, nullptr) << list;
        return std::to_string(pdc_get_errnum(pdc)) + ": " +
               pdc_get_errmsg(pdc);
    }

    // T must be the type the option is stored as: int for booleans, keywords, integers and
    // handles, float or double for numbers, char * for strings. The vector copies the elements, so
    // strings still belong to r. An option that isn't given leaves v null and n 0, which makes an
    // empty vector.
    template <class T> std::vector<T> values(pdc_resopt *r, const char *key)
    {
        T *v = nullptr;
        int n = pdc_get_optvalues(key, r, nullptr, &v);
        return std::vector<T>(v, v + n);
    }
};

TEST_F(OptParse, BooleanForms)
{
    struct {
        const char *list;
        int expected; /* -1: option not given */
    } cases[] = {
        {"embedding", 1},
        {"noembedding", 0},
        {"embedding false", 0},
        {"EMBEDDING=TRUE", 1},
        {"embedding = true", 1},
        {"NoEmbedding count 3", 0},
        {"embedding count 3", 1},
        {"count 3", -1},
    };
    for (const auto &c : cases) {
        // A name without a value means true. In "embedding count 3" the word "count" is no
        // boolean, so it is read as the next option and embedding still becomes 1.
        pdc_resopt *r = parse(c.list);
        ASSERT_NE(r, nullptr) << c.list << ": " << pdc_get_errmsg(pdc);
        // 77 is neither true nor false, so it shows whether the call wrote to b at all.
        pdc_bool b = 77;
        int n = pdc_get_optvalues("embedding", r, &b, nullptr);
        if (c.expected < 0) {
            EXPECT_EQ(n, 0) << c.list;
            EXPECT_EQ(b, 77) << c.list;
        } else {
            EXPECT_EQ(n, 1) << c.list;
            EXPECT_EQ(b, c.expected) << c.list;
        }
    }
    /* yes is read as the next option name; a negated name takes no value */
    EXPECT_EQ(failure("embedding yes"), "1400: Unknown option 'yes'");
    EXPECT_EQ(failure("noembedding true"),
              "1400: Unknown option 'noembedding'");
}

TEST_F(OptParse, StringsKeywordsAndNumbers)
{
    // Mixes several forms: GREEN in capitals, -2,25 with a decimal comma, and 1=2=3, which an
    // option with pdc_optflag_equalsplits reads as three values.
    pdc_resopt *r = parse(
        "name {Hello you} names {a {b c} d} word ab color GREEN "
        "colors {red blue} mode Slow count 42 offset {-5 7} size max "
        "dvals {1.5 -2,25} odd {1 2 3} eq {1=2=3} firstkw {auto 3}");
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);

    char buf[PDC_OPT_STRBUFSIZE];
    EXPECT_EQ(pdc_get_optvalues("name", r, buf, nullptr), 1);
    EXPECT_STREQ(buf, "Hello you");

    // These pointers lead into the result. They end with it unless the strings are taken over.
    std::vector<char *> names = values<char *>(r, "names");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[1], "b c");
    EXPECT_STREQ(names[2], "d");
    // For several strings the first output gets the pointers, not copies of the text, as the
    // comparison with names[1] shows.
    char *ptrs[3] = {};
    EXPECT_EQ(pdc_get_optvalues("names", r, ptrs, nullptr), 3);
    EXPECT_EQ(ptrs[1], names[1]);

    EXPECT_EQ(values<int>(r, "color"), std::vector<int>{2});
    // Two keywords were given, yet one value is stored: 1 | 4 = 5.
    EXPECT_EQ(values<int>(r, "colors"), std::vector<int>{5});
    EXPECT_EQ(values<int>(r, "mode"), std::vector<int>{2});
    EXPECT_EQ(values<int>(r, "count"), std::vector<int>{42});
    EXPECT_EQ(values<int>(r, "offset"), (std::vector<int>{-5, 7}));
    /* a keyword is stored as its code, outside the range too */
    EXPECT_EQ(values<float>(r, "size"), std::vector<float>{5000.0f});
    EXPECT_EQ(values<double>(r, "dvals"), (std::vector<double>{1.5, -2.25}));
    EXPECT_EQ(values<double>(r, "odd"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(values<int>(r, "eq"), (std::vector<int>{1, 2, 3}));
    // "auto" is stored as its code -1. This option takes a keyword in first place, while the list
    // {3 auto} is refused.
    EXPECT_EQ(values<int>(r, "firstkw"), (std::vector<int>{-1, 3}));
    EXPECT_EQ(pdc_get_optvalues("word", r, buf, nullptr), 1);
    EXPECT_STREQ(buf, "ab");
}

TEST_F(OptParse, ResultsAreSortedAndLookupIsCaseSensitive)
{
    pdc_resopt *r = parse("Count 5 EMBEDDING");
    ASSERT_NE(r, nullptr);
    // The first record holds the number of records. The strict comparison wants ascending names,
    // although the table isn't in that order, and would also catch a repeated name.
    for (int i = 1; i < r[0].numdef; i++)
        EXPECT_LT(std::strcmp(r[i - 1].defopt->name, r[i].defopt->name), 0);
    // The parser accepted "Count" and "EMBEDDING", but looking up a result needs the exact
    // spelling of the table, so "Count" finds nothing below.
    EXPECT_EQ(pdc_get_optvalues("count", r, nullptr, nullptr), 1);
    EXPECT_EQ(pdc_get_lastopt_index(r), 7); /* its row in the table */
    EXPECT_EQ(pdc_get_optvalues("Count", r, nullptr, nullptr), 0);
    EXPECT_EQ(pdc_get_optvalues("nosuchoption", r, nullptr, nullptr), 0);
}

TEST_F(OptParse, RepeatedOptionLastWinsAndEmptyValueIsNotGiven)
{
    pdc_resopt *r = parse("count 10 names {x y} count 12 names z opt0 {}");
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(values<int>(r, "count"), std::vector<int>{12});
    // The second "names" replaces the whole first list instead of adding to it. The strings x and
    // y must be freed as well, or TearDown would find them.
    std::vector<char *> names = values<char *>(r, "names");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0], "z");
    // "opt0" allows 0 values, so {} is accepted but counts as not given. "offset {}" fails,
    // because that option needs at least one.
    EXPECT_EQ(pdc_get_optvalues("opt0", r, nullptr, nullptr), 0);
}

TEST_F(OptParse, EmptyBlankAndNullListsGiveNothing)
{
    for (const char *list : {(const char *) nullptr, "", " \t\n "}) {
        pdc_resopt *r = parse(list);
        // Even a null list gives a result, with 0 values in each record, so callers can read
        // options without a special case.
        ASSERT_NE(r, nullptr);
        for (int i = 0; i < r[0].numdef; i++)
            EXPECT_EQ(r[i].num, 0);
    }
    static const pdc_defopt req[] = {
        {"must", pdc_integerlist, pdc_optflag_required, 1, 1, 0, 10, NULL},
        PDC_OPT_TERMINATE};
    // Required options are checked for a null list too.
    EXPECT_EQ(failure(nullptr, req), "1428: Required option 'must' is missing");
}

TEST_F(OptParse, BracesNestAndEscapes)
{
    // The outer braces go and inner ones stay, so {x {y} z} gives "x {y} z". After the C++ escapes
    // the parser sees a\{b, where the backslash keeps the brace from being counted, and c\\d,
    // which gives one backslash.
    pdc_resopt *r = parse("names {{x {y} z} {a\\{b} c\\\\d} name {p {q} r}");
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    std::vector<char *> names = values<char *>(r, "names");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[0], "x {y} z");
    EXPECT_STREQ(names[1], "a{b");
    EXPECT_STREQ(names[2], "c\\d");
    char buf[PDC_OPT_STRBUFSIZE];
    pdc_get_optvalues("name", r, buf, nullptr);
    EXPECT_STREQ(buf, "p {q} r");

    // The list ends inside the open brace, and the message quotes it in full.
    EXPECT_EQ(failure("names {10 20"),
              "1440: Braces aren't balanced in option list 'names {10 20'");
}

/* Every message of the parser, with its parameters, as the client sees it. */
TEST_F(OptParse, ErrorMessagesExactly)
{
    // Longer than a message parameter may be: the expected text holds the first 256 characters
    // alone.
    std::string longname(300, 'x');
    std::string cut(256, 'x');
    // "width" takes up to 300 values, so 257 pass the count check and it is the limit on
    // percentages that refuses the list.
    std::string toomany = "width {";
    for (int i = 0; i < 257; i++)
        toomany += "1% ";
    toomany += "}";

    // Strings rather than plain pointers, since some of the lists and messages are put together at
    // run time.
    struct {
        std::string list;
        std::string expected;
    } cases[] = {
        {"bogus 1", "1400: Unknown option 'bogus'"},
        {longname, "1400: Unknown option '" + cut + "'"},
        {"offset {}", "1402: Option 'offset' has too few values (< 1)"},
        {"names {a b c d}", "1404: Option 'names' has too many values (> 3)"},
        {"count", "1406: Option 'count' doesn't have a value"},
        {"embedding 1", "1400: Unknown option '1'"},
        {"kwonly 5", "1410: Option 'kwonly' has bad integer value '5'"},
        {"count 1.5", "1412: Option 'count' has bad number value '1.5'"},
        {"count -5", "1412: Option 'count' has bad number value '-5'"},
        {"firstkw {3 auto}",
         "1412: Option 'firstkw' has bad number value 'auto'"},
        {"color purple", "1414: Option 'color' has bad keyword 'purple'"},
        {"mode fast", "1414: Option 'mode' has bad keyword 'fast'"},
        {"offset -11",
         "1416: Value -11 for option 'offset' is too small (minimum -10)"},
        {"width -5%",
         "1417: Value -5% for option 'width' is too small (minimum 0%)"},
        {"count 101",
         "1418: Value 101 for option 'count' is too large (maximum 100)"},
        {"width 150%",
         "1419: Value 150% for option 'width' is too large (maximum 100%)"},
        {"size 0", "1420: Option 'size' has bad value 0"},
        {"word a",
         "1422: String value 'a' for option 'word' is too short (minimum 2)"},
        {"name {eleven char}",
         "1424: String value 'eleven char' for option 'name' is too long "
         "(maximum 10)"},
        {"word {a b}",
         "1426: Option 'word' has bad string value 'a b' (contains "
         "whitespace)"},
        {"refused", "1438: Option 'refused' not supported in Folvex Vosk"},
        {"REFUSED x", "1438: Option 'refused' not supported in Folvex Vosk"},
        {"dvals {1 2 3}", "1442: Option 'dvals' has odd number of values"},
        {"poly {{1 2 3}}", "1442: Option 'poly' has odd number of values"},
        {"odd {1 2}", "1444: Option 'odd' has even number of values"},
        {"box {{1 2 3 4 5 6}}", "1452: Option 'box' has bad box '1 2 3 4 5 6'"},
        {toomany,
         "1456: Option 'width' contains too many percentage values (> 32)"},
        {"closed {{0 0 10 10}}",
         "1458: Option 'closed' has bad polyline '0 0 10 10' (too few "
         "vertices <= 2)"},
        {"poly {{0 0 1 x}}", "1412: Option 'poly' has bad number value 'x'"},
        {"eq {1=200}",
         "1418: Value 200 for option 'eq' is too large (maximum 100)"},
    };
    // The same core serves all rows, so a refused list must leave it fit for the next parse and
    // must replace the earlier error.
    for (const auto &c : cases)
        EXPECT_EQ(failure(c.list.c_str()), c.expected) << c.list;
}

TEST_F(OptParse, RefusedOptionFailsBeforeItsValueIsRead)
{
    /* no value item at all: still 1438, not 1406 */
    EXPECT_EQ(failure("count 1 refused"),
              "1438: Option 'refused' not supported in Folvex Vosk");
}

TEST_F(OptParse, VerboseThrowsTheSameMessage)
{
    // With pdc_true as the last argument the parser throws instead of returning NULL. Number and
    // text are those that failure() would report for the same list.
    bool thrown = pdc_try(pdc, [&] {
        pdc_parse_optionlist(pdc, "count 500", deftab, nullptr, pdc_true);
    });
    EXPECT_TRUE(thrown);
    EXPECT_EQ(pdc_get_errnum(pdc), 1418);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Value 500 for option 'count' is too large (maximum 100)");
}

TEST_F(OptParse, PercentagesAndTheirBits)
{
    // A percentage is stored as a fraction, 75% as 0.75. The value alone can't be told from a
    // plain 0.75, so a bit for each value tells them apart.
    pdc_resopt *r = parse("width {10 75% 20}");
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(values<double>(r, "width"), (std::vector<double>{10, 0.75, 20}));
    // Answers for the option read last, which is "width" through the call to values() above. The
    // index counts from 0, so the 75% has index 1.
    EXPECT_FALSE(pdc_is_lastopt_percent(r, 0));
    EXPECT_TRUE(pdc_is_lastopt_percent(r, 1));
    EXPECT_FALSE(pdc_is_lastopt_percent(r, 2));
    // An index outside the stored bits, at either end, gives false instead of an error.
    EXPECT_FALSE(pdc_is_lastopt_percent(r, 256));
    EXPECT_FALSE(pdc_is_lastopt_percent(r, -1));

    /* a percent sign is an error without pdc_optflag_percent */
    EXPECT_EQ(failure("dvals {5% 1}"),
              "1412: Option 'dvals' has bad number value '5%'");
}

TEST_F(OptParse, PolylinesClosedBoxAndPercentCoordinates)
{
    pdc_resopt *r = parse("poly {{0 0 50% 1} {2 3}} closed {{0 0 100 0 100 100}}"
                          " box {{1 2 3 4}}");
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);

    pdc_polyline *pl = nullptr;
    // This also makes "poly" the option whose percentage bits are asked for below. The first
    // polyline has coordinates 0 to 3 and the second 4 and 5, so the 50% has index 2.
    ASSERT_EQ(pdc_get_optvalues("poly", r, nullptr, &pl), 2);
    ASSERT_EQ(pl[0].np, 2);
    EXPECT_DOUBLE_EQ(pl[0].p[1].x, 0.5);
    EXPECT_DOUBLE_EQ(pl[0].p[1].y, 1);
    ASSERT_EQ(pl[1].np, 1);
    EXPECT_DOUBLE_EQ(pl[1].p[0].x, 2);
    EXPECT_DOUBLE_EQ(pl[1].p[0].y, 3);
    /* coordinates count across the polylines of the option */
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(pdc_is_lastopt_percent(r, i), i == 2) << i;

    ASSERT_EQ(pdc_get_optvalues("closed", r, nullptr, &pl), 1);
    // Three points were given. The option has pdc_optflag_closed, so the first point is added
    // again as the fourth.
    ASSERT_EQ(pl[0].np, 4);
    EXPECT_DOUBLE_EQ(pl[0].p[2].x, 100);
    EXPECT_DOUBLE_EQ(pl[0].p[2].y, 100);
    EXPECT_DOUBLE_EQ(pl[0].p[3].x, 0);
    EXPECT_DOUBLE_EQ(pl[0].p[3].y, 0);

    ASSERT_EQ(pdc_get_optvalues("box", r, nullptr, &pl), 1);
    // A box is two corner points, four numbers in all, and isn't closed by a further point.
    ASSERT_EQ(pl[0].np, 2);
    EXPECT_DOUBLE_EQ(pl[0].p[1].y, 4);
}

TEST_F(OptParse, ClosedPolylineCopiesPercentBitsOfFirstPoint)
{
    static const pdc_defopt tab[] = {
        {"shape", pdc_polylinelist, pdc_optflag_closed | pdc_optflag_percent,
         1, 10, 0, 0, NULL},
        PDC_OPT_TERMINATE};
    // The added fourth point holds coordinates 6 and 7, copies of 0 and 1. Bit 6 must thus be set
    // like bit 0 and bit 7 clear like bit 1, or the closing 0.1 would pass for a plain number.
    pdc_resopt *r = parse("shape {{10% 0 1 1 2 2}}", tab);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    pdc_polyline *pl = nullptr;
    ASSERT_EQ(pdc_get_optvalues("shape", r, nullptr, &pl), 1);
    ASSERT_EQ(pl[0].np, 4);
    EXPECT_DOUBLE_EQ(pl[0].p[3].x, 0.1);
    EXPECT_TRUE(pdc_is_lastopt_percent(r, 0));
    EXPECT_TRUE(pdc_is_lastopt_percent(r, 6));
    EXPECT_FALSE(pdc_is_lastopt_percent(r, 7));
}

TEST_F(OptParse, HandlesAgainstClientLimits)
{
    pdc_clientdata cd = {};
    // The limits are the highest valid handles: image 4 passes and image 5 is refused.
    cd.maximage = 4;
    cd.maxbookmark = 9;
    cd.maxstring = 2;

    pdc_resopt *r = parse("image 4 bookmark 9 str 2", deftab, &cd);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(values<int>(r, "image"), std::vector<int>{4});
    EXPECT_EQ(failure("image 5", deftab, &cd),
              "1434: Option 'image' has bad image handle 5");
    EXPECT_EQ(failure("str 3", deftab, &cd),
              "1434: Option 'str' has bad string handle 3");

    /* the client counts from 1; bookmarks and strings are not shifted */
    pdc->hastobepos = pdc_true;
    r = parse("image 1 bookmark 1 str 1", deftab, &cd);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    // Image handle 1 of the client becomes 0 inside. The other two keep the number given.
    EXPECT_EQ(values<int>(r, "image"), std::vector<int>{0});
    EXPECT_EQ(values<int>(r, "bookmark"), std::vector<int>{1});
    EXPECT_EQ(values<int>(r, "str"), std::vector<int>{1});
    // Shifting turns 0 into -1, below the range, but the message shows the 0 that the client
    // wrote.
    EXPECT_EQ(failure("image 0", deftab, &cd),
              "1434: Option 'image' has bad image handle 0");
    // The parses below count from 0 again, so the checker sees handles as written.
    pdc->hastobepos = pdc_false;

    /* the caller's checker sees every handle within the range */
    struct Seen {
        std::vector<std::pair<int, int>> calls;
    } seen;
    cd.opaque = &seen;
    // Without captures the lambda can serve as a plain function pointer, so it gets its record
    // through cd.opaque. 0 accepts the handle and another value refuses it.
    cd.check_handle = [](void *opaque, int handle, pdc_opttype type) {
        static_cast<Seen *>(opaque)->calls.push_back({handle, (int) type});
        return handle == 3 ? 1118 : 0;
    };
    EXPECT_NE(parse("image 2", deftab, &cd), nullptr);
    // The checker returned 1118, but the client sees the parser's own message 1434 for a bad
    // handle.
    EXPECT_EQ(failure("image 3", deftab, &cd),
              "1434: Option 'image' has bad image handle 3");
    ASSERT_EQ(seen.calls.size(), 2u);
    EXPECT_EQ(seen.calls[0], std::make_pair(2, (int) pdc_imagehandle));
}

TEST_F(OptParse, PdfVersionChecks)
{
    pdc_clientdata cd = {};
    // 14 stands for PDF 1.4, as the message shows. An option with pdc_optflag_pdf15 needs 15 or
    // more.
    cd.compatibility = 14;
    EXPECT_EQ(failure("new15", deftab, &cd),
              "1432: Option 'new15' is not supported in PDF 1.4");
    cd.compatibility = 15;
    EXPECT_NE(parse("new15", deftab, &cd), nullptr);
    // Compatibility 0 switches the check off, and so does leaving out the client data in the last
    // call.
    cd.compatibility = 0;
    EXPECT_NE(parse("new15", deftab, &cd), nullptr);
    EXPECT_NE(parse("new15"), nullptr);
}

TEST_F(OptParse, CrossOptionRules)
{
    // The order of rows is part of the test, as the flags refer to the rows just before: b yields
    // to a, and c yields to a or b. In the same way e is needed once d is given, and f once d and
    // e are.
    static const pdc_defopt tab[] = {
        {"a", pdc_integerlist, 0, 1, 1, 0, 10, NULL},
        {"b", pdc_integerlist, pdc_optflag_yieldprev1, 1, 1, 0, 10, NULL},
        {"c", pdc_integerlist, pdc_optflag_yieldprev2, 1, 1, 0, 10, NULL},
        {"d", pdc_integerlist, 0, 1, 1, 0, 10, NULL},
        {"e", pdc_integerlist, pdc_optflag_needprev1, 1, 1, 0, 10, NULL},
        {"f", pdc_integerlist, pdc_optflag_needprev2, 1, 1, 0, 10, NULL},
        PDC_OPT_TERMINATE};

    pdc_resopt *r = parse("b 2 c 3", tab);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(pdc_get_optvalues("b", r, nullptr, nullptr), 1);
    // c was given but gives way to b, one row up. The parse succeeds and c merely counts as not
    // given.
    EXPECT_EQ(pdc_get_optvalues("c", r, nullptr, nullptr), 0);

    r = parse("a 1 b 2", tab);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(pdc_get_optvalues("b", r, nullptr, nullptr), 0);

    /* the warning is logged, nothing is thrown */
    bool thrown = pdc_try(pdc, [&] {
        // a lies two rows above c, which the flag of c covers as well. Parsing with pdc_true would
        // throw if this were an error.
        r = pdc_parse_optionlist(pdc, "a 1 c 3", tab, nullptr, pdc_true);
    });
    EXPECT_FALSE(thrown);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(pdc_get_optvalues("c", r, nullptr, nullptr), 0);

    EXPECT_EQ(failure("d 1", tab), "1428: Required option 'e' is missing");
    EXPECT_EQ(failure("d 1 e 1", tab), "1428: Required option 'f' is missing");
    EXPECT_NE(parse("d 1 e 1 f 1", tab), nullptr);
    // The options e and f are missing here too, but without d nothing asks for them.
    EXPECT_NE(parse("a 1", tab), nullptr);
}

TEST_F(OptParse, Utf8MarkOfListAndOfValue)
{
    // A mark at the start covers the whole list, so its options count as UTF-8. The literal is
    // split because the "c" of count is a hexadecimal digit and would extend the escape.
    pdc_resopt *r = parse("\xEF\xBB\xBF" "count 1 names {a b}");
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    pdc_get_optvalues("count", r, nullptr, nullptr);
    EXPECT_TRUE(pdc_is_lastopt_utf8(r));

    char **strings = nullptr;
    ASSERT_EQ(pdc_get_opt_utf8strings(pdc, "names", r, 0, &strings), 2);
    // Each string gets the mark in front, although the list had it just once, so a string remains
    // recognisable on its own.
    EXPECT_STREQ(strings[0], "\xEF\xBB\xBF" "a");
    EXPECT_STREQ(strings[1], "\xEF\xBB\xBF" "b");

    r = parse("name {\xEF\xBB\xBF" "x} names y");
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(pdc_is_lastopt_utf8(r)); /* nothing read yet */
    // A mark inside a value covers that option alone: "name" is UTF-8 and "names", read next,
    // isn't.
    pdc_get_optvalues("name", r, nullptr, nullptr);
    EXPECT_TRUE(pdc_is_lastopt_utf8(r));
    pdc_get_optvalues("names", r, nullptr, nullptr);
    EXPECT_FALSE(pdc_is_lastopt_utf8(r));
}

TEST_F(OptParse, NotGivenLeavesOutputsAlone)
{
    pdc_resopt *r = parse("count 1");
    ASSERT_NE(r, nullptr);
    int v = 99;
    // Starts non-null to show that the two outputs differ: the value stays at 99, while the
    // pointer is set to null.
    void *mv = &v;
    EXPECT_EQ(pdc_get_optvalues("offset", r, &v, &mv), 0);
    EXPECT_EQ(v, 99);
    EXPECT_EQ(mv, nullptr);
    // The option read last is "offset", which wasn't given, so there is nothing to take over.
    EXPECT_EQ(pdc_save_lastopt(r, pdc_optkeep_values), nullptr);
    EXPECT_EQ(pdc_get_optvalues(nullptr, nullptr, &v, &mv), 0);
}

TEST_F(OptParse, TakeoverOutlivesTheResult)
{
    pdc_resopt *r = parse("names {a b c} kept {x  y}");
    ASSERT_NE(r, nullptr);
    // Selects the option that pdc_save_lastopt() acts on. Another read in between would hand over
    // the values of a different option.
    ASSERT_EQ(pdc_get_optvalues("names", r, nullptr, nullptr), 3);
    // Passes the array and its strings to the caller, who must release both; the cleanup below
    // therefore needs the number of strings.
    char **all = (char **) pdc_save_lastopt(r, pdc_optkeep_values);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(pdc_get_optvalues("kept", r, nullptr, nullptr), 2);
    // Takes the text as it was written, including the two blanks that splitting into values would
    // lose. It is one block, freed with pdc_free().
    char *text = (char *) pdc_save_lastopt(r, pdc_optkeep_origtext);
    ASSERT_NE(text, nullptr);
    // From here on the saved blocks must stand on their own, which the comparisons below check.
    pdc_cleanup_optionlist(pdc, r);

    EXPECT_STREQ(all[2], "c");
    EXPECT_STREQ(text, "x  y");
    pdc_cleanup_optstringlist(pdc, all, 3);
    pdc_free(pdc, text);

    /* only the first string is taken: the rest dies with the result */
    size_t before = heap.live.size();
    r = parse("names {a b c}");
    ASSERT_EQ(pdc_get_optvalues("names", r, nullptr, nullptr), 3);
    char *first = (char *) pdc_save_lastopt(r, pdc_optkeep_first);
    pdc_cleanup_optionlist(pdc, r);
    EXPECT_STREQ(first, "a");
    // One block more than before: the string "a". The array, the strings b and c and the records
    // went with the result.
    EXPECT_EQ(heap.live.size(), before + 1);
    pdc_free(pdc, first);
    EXPECT_EQ(heap.live.size(), before);
}

/* every record of a parsed list as text: name, count, flags, percentage
 * bits and values */
std::string dump(const pdc_resopt *r)
{
    std::ostringstream o;
    for (int k = 0; k < r[0].numdef; k++) {
        // The records point back to the option table and keep their values untyped, so the type
        // has to be looked up in the table row.
        const pdc_resopt &rec = r[k];
        if (rec.num == 0)
            continue;
        o << rec.defopt->name << "/" << rec.num << "/" << rec.flags << "/"
          << (int) rec.pcbits[0] << ":";
        for (int i = 0; i < rec.num; i++) {
            switch (rec.defopt->type) {
            case pdc_stringlist:
                o << " " << ((char **) rec.val)[i];
                break;
            case pdc_floatlist:
                o << " " << ((float *) rec.val)[i];
                break;
            case pdc_doublelist:
            case pdc_scalarlist:
                o << " " << ((double *) rec.val)[i];
                break;
            case pdc_polylinelist:
                // Coordinates are left out, so for polylines the comparison rests on the name,
                // count, flags and percentage bits.
                o << " poly";
                break;
            // Booleans, keywords and integers are stored as int.
            default:
                o << " " << ((int *) rec.val)[i];
                break;
            }
        }
        o << "; ";
    }
    o << (r[0].isutf8 ? "utf8" : "");
    return o.str();
}

TEST_F(OptParse, ListsParsedAgainGiveTheSameRecords)
{
    /* lists of plain values are kept and copied when given again; the
     * copies must match a first parse in every record, whatever came in
     * between */
    const char *lists[] = {
        "count 3",
        "embedding count 3",  /* ends like the list before */
        "count 4",            /* as long as the first */
        "noembedding",
        "embedding",
        "width 50%",
        "width 50",
        "size max",
        "colors {red blue}",
        "count 3 count 5",
        "name {Hello} count 3",
        ("\xEF\xBB\xBF" "count 3"), // byte-order mark, then the list
        "dvals {1.5 -2}",
        "poly {{0 0 10 10}}",
    };
    std::map<std::string, std::string> first;
    for (const char *l : lists) {
        pdc_resopt *r = parse(l);
        ASSERT_NE(r, nullptr) << l << ": " << pdc_get_errmsg(pdc);
        // Records what a first parse of the list gives. The text is built before the cleanup,
        // which releases r.
        first[l] = dump(r);
        pdc_tmlist_cleanup(pdc);
    }
    // The factor changes the order. With 14 lists, round 0 goes through them in turn, round 1
    // visits those with even index twice, and round 2 goes in steps of 3, which reaches each list
    // once.
    for (int round = 0; round < 3; round++) {
        for (size_t i = 0; i < sizeof lists / sizeof lists[0]; i++) {
            /* each list twice in a row, and the lists in changing order */
            const char *l = lists[(i * (round + 1)) % (sizeof lists /
                                                       sizeof lists[0])];
            // The second pass follows the first directly, with its result already released, so a
            // kept copy must not depend on memory of that result.
            for (int again = 0; again < 2; again++) {
                pdc_resopt *r = parse(l);
                ASSERT_NE(r, nullptr) << l << ": " << pdc_get_errmsg(pdc);
                EXPECT_EQ(dump(r), first[l]) << l;
                pdc_tmlist_cleanup(pdc);
            }
        }
    }
    // Fixes the format itself, since the loops above merely compare dumps with each other: one
    // value, no flags, no percentage bits, then the 3.
    EXPECT_EQ(first["count 3"], "count/1/0/0: 3; ");
    EXPECT_EQ(first["width 50%"].substr(0, 11), "width/1/0/1");

    /* a list kept for one PDF version is checked again for another */
    pdc_clientdata cd = {};
    cd.compatibility = 15;
    // Given twice so that the list can be kept. With compatibility 14 the same text must fail all
    // the same, as the answer depends on more than the list.
    ASSERT_NE(parse("new15 true", deftab, &cd), nullptr);
    ASSERT_NE(parse("new15 true", deftab, &cd), nullptr);
    cd.compatibility = 14;
    EXPECT_EQ(failure("new15 true", deftab, &cd).substr(0, 5), "1432:");
}

TEST_F(OptParse, FailedParseIsReleasedWithTheCall)
{
    parse("count 1"); /* the temporary list's own storage grows once */
    pdc_tmlist_cleanup(pdc);
    size_t before = heap.live.size();
    // The strings of "names" have been stored by the time 1000 is found to exceed 100. The caller
    // gets NULL and can't free them, so the temporary list has to.
    EXPECT_EQ(parse("names {a b} count 1000"), nullptr);
    pdc_tmlist_cleanup(pdc);
    EXPECT_EQ(heap.live.size(), before);
}

TEST_F(OptParse, SingleStringCopyIsBounded)
{
    /* a name grows in its UTF-8 form: 3 * maxval + 4 bytes hold it */
    pdc_resopt *r = parse("asname \xE9\xE9\xE9\xE9");
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    // 3 * 4 + 4 = 16 bytes. Four accented letters need 3 bytes for the mark, 4 * 2 for the letters
    // and 1 for the terminator, 12 in all.
    char named[16];
    ASSERT_EQ(pdc_get_optvalues("asname", r, named, nullptr), 1);
    EXPECT_STREQ(named, "\xEF\xBB\xBF\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    r = parse("asname abcd"); /* ASCII stays plain */
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    ASSERT_EQ(pdc_get_optvalues("asname", r, named, nullptr), 1);
    EXPECT_STREQ(named, "abcd");

    /* a buffer of maxval + 1 bytes is enough for a plain string */
    r = parse("name {ten chars!}");
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    // The text has 10 characters, the maximum for "name", so the terminator takes the last byte.
    char exact[11];
    ASSERT_EQ(pdc_get_optvalues("name", r, exact, nullptr), 1);
    EXPECT_STREQ(exact, "ten chars!");

    std::string huge = "big {" + std::string(5000, 'z') + "}";
    r = parse(huge.c_str());
    ASSERT_NE(r, nullptr);
    // The filling serves as a guard: the byte right behind the first PDC_OPT_STRBUFSIZE must still
    // be '#' after the copy.
    std::vector<char> buf(PDC_OPT_STRBUFSIZE + 16, '#');
    ASSERT_EQ(pdc_get_optvalues("big", r, buf.data(), nullptr), 1);
    // "big" may hold far more than the buffer, so the copy is cut to leave room for the
    // terminator.
    EXPECT_EQ(std::strlen(buf.data()), (size_t) PDC_OPT_STRBUFSIZE - 1);
    EXPECT_EQ(buf[PDC_OPT_STRBUFSIZE], '#');

    char tiny[4];
    char **mv = nullptr;
    // This variant is told the size of the buffer. Four bytes hold "zzz" and the terminator, while
    // the pointer in mv still leads to the full 5000 characters.
    ASSERT_EQ(pdc_get_optvalues_str("big", r, tiny, sizeof tiny, &mv), 1);
    EXPECT_STREQ(tiny, "zzz");
    EXPECT_EQ(std::strlen(mv[0]), 5000u);
}

TEST_F(OptParse, UnicodeCharacter)
{
    pdc_resopt *r = parse("char A");
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(values<int>(r, "char"), std::vector<int>{'A'});
    // A character may be given as itself or as U+ with its hexadecimal code. Both are stored as an
    // int.
    r = parse("char U+20AC");
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(values<int>(r, "char"), std::vector<int>{0x20AC});
    // 0x10000 is one above the maximum 0xFFFF. The message repeats the value as written but gives
    // the limit in decimal.
    EXPECT_EQ(failure("char U+10000"),
              "1418: Value U+10000 for option 'char' is too large (maximum "
              "65535)");
    EXPECT_EQ(failure("char U+ZZ"),
              "1415: Option 'char' has bad Unicode value or character name "
              "'U+ZZ'");
    // 0x1F is 31, just below the minimum 32.
    EXPECT_EQ(failure("char U+1F"),
              "1416: Value U+1F for option 'char' is too small (minimum 32)");
}

TEST_F(OptParse, TableWithoutRows)
{
    // Just the end mark. The parse must still return a result that can be asked for options, even
    // though there are no rows to record.
    static const pdc_defopt none[] = {PDC_OPT_TERMINATE};
    pdc_resopt *r = parse("", none);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(pdc_get_optvalues("x", r, nullptr, nullptr), 0);
    EXPECT_EQ(failure("x 1", none), "1400: Unknown option 'x'");
}

TEST_F(OptParse, LogsTheListAndASummary)
{
    TempDir tmp("optparse");
    const std::string path = tmp.file("options.log");
    // Braces around the path keep it one value even if it contains blanks. Without a header, the
    // log starts with the lines of the parser.
    std::string opts =
        std::string("header false filename {") + path + "} classes {optlist=5}";
    pdc_set_logg_options(pdc, opts.c_str());
    EXPECT_NE(parse("count 42 names {a b}"), nullptr);
    // Ends the logging before the file is read, so that nothing later is added to it.
    pdc_set_logg_options(pdc, "disable");

    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string log = ss.str();
    unlink(path.c_str());
    // The pieces are looked for anywhere in the log, because other lines may stand between them.
    // They cover the list as given, the values set, the values found on reading, and an option
    // that wasn't given.
    for (const char *line : {
             "\n\tOption list: \"count 42 names {a b}\"\n",
             "\t\t\toption \"count\" specified: {{42}}\n",
             "\t\t\toption \"names\" specified: {{a} {b}}\n",
             "\tOption \"count\": 1 value found\n\tValue 1: 42\n",
             "\tOption \"names\": 2 values found\n\tValue 1: \"a\"\n"
             "\tValue 2: \"b\"\n",
             "\t\t\toption \"width\" not specified\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

} // namespace
