/* Core context, memory, temporary memory, messages and try frames. */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pc_core.h"
#include "pc_logging.h"
#include "pdf_tools.h"
#include "temp_files.h"

namespace {

/* Allocator hooks that count live blocks and can be told to fail. */
struct CountingHeap {
    // Keyed by block address, with the size last requested for it. An empty map at the end of a
    // test means that each block handed out came back through the free hook or was replaced by
    // realloc.
    std::map<void *, size_t> live;
    std::vector<std::string> callers;
    long fail_after = -1; /* allocations left before failing; -1: never */
    long allocs = 0;

    static void *alloc(void *opaque, size_t size, const char *caller)
    {
        auto *h = static_cast<CountingHeap *>(opaque);
        // The budget stops at 0 and stays there: with fail_after = 2 two calls succeed, and the
        // third and later ones return null until a test sets the field again. The realloc hook
        // draws on the same budget.
        if (h->fail_after == 0)
            return nullptr;
        if (h->fail_after > 0)
            h->fail_after--;
        void *m = std::malloc(size);
        h->live[m] = size;
        h->callers.push_back(caller ? caller : "");
        h->allocs++;
        return m;
    }
    static void *realloc(void *opaque, void *mem, size_t size,
                         const char *caller)
    {
        auto *h = static_cast<CountingHeap *>(opaque);
        // Failing before the map is touched leaves the old block recorded as live, which matches
        // std::realloc: on failure the caller still owns the old memory.
        if (h->fail_after == 0)
            return nullptr;
        if (h->fail_after > 0)
            h->fail_after--;
        h->live.erase(mem);  /* before realloc may free it */
        void *m = std::realloc(mem, size);
        h->live[m] = size;
        h->callers.push_back(caller ? caller : "");
        return m;
    }
    static void free(void *opaque, void *mem)
    {
        auto *h = static_cast<CountingHeap *>(opaque);
        // A null or unrecorded pointer simply erases nothing here, and std::free accepts null.
        h->live.erase(mem);
        std::free(mem);
    }
};

/* An error handler that records and returns (the core then ends the
 * process for uncaught errors, but panics come back). */
struct Recorder {
    std::vector<std::string> msgs;
    static void handler(void *opaque, int type, const char *msg)
    {
        // opaque is the pointer given to pdc_new_core, so a test that installs this handler must
        // pass its Recorder there, and the Recorder must outlive the core.
        auto *r = static_cast<Recorder *>(opaque);
        // Errors and panics are both expected to arrive with this one type value.
        EXPECT_EQ(type, 12);
        r->msgs.push_back(msg);
    }
};

pdc_core *new_core(void *opaque = nullptr, pdc_error_fp eh = nullptr)
{
    // Null hooks select the built-in allocator. The same opaque pointer serves the error handler
    // and the memory hooks.
    return pdc_new_core(eh, nullptr, nullptr, nullptr, opaque, "Folvex",
                        "7.0.5");
}

/* a core whose memory goes through a counting heap */
pdc_core *counting_core(CountingHeap &heap)
{
    // The heap must outlive the core, because pdc_delete_core still frees through it. With no
    // error handler given, the core's default one is in force.
    return pdc_new_core(nullptr, CountingHeap::alloc, CountingHeap::realloc,
                        CountingHeap::free, &heap, "Folvex", "7.0.5");
}

/* runs body in a protected block and returns the error number thrown, or 0 */
template <class F>
int caught(pdc_core *pdc, F &&body)
{
    // pdc_try returns true when the body threw and has closed its frame by then, so a test can go
    // on using the core and read the number and text of the error afterwards.
    if (pdc_try(pdc, body))
        return pdc_get_errnum(pdc);
    return 0;
}

} // namespace

TEST(CoreTable, HasAllRowsInOrderWithConsistentParameterCounts)
{
    // The exact count is pinned, so adding or removing a row in the core table means changing this
    // number too.
    ASSERT_EQ(pdc_core_errors_count, 155);
    for (int i = 0; i < pdc_core_errors_count; i++) {
        const pdc_error_info &e = pdc_core_errors[i];
        EXPECT_GE(e.errnum, 1000);
        EXPECT_LT(e.errnum, 2000);
        if (i > 0) {
            // Strictly ascending numbers rule out duplicates as well as misplaced rows.
            EXPECT_GT(e.errnum, pdc_core_errors[i - 1].errnum);
        }
        int highest = 0;
        // Finds the highest placeholder rather than counting them: a text with $2, $1 and $2 again
        // gives 2. Reading s[1] at the last character is fine, since it is then the terminating
        // zero.
        for (const char *s = e.errmsg; *s; s++)
            if (s[0] == '$' && s[1] >= '1' && s[1] <= '4')
                highest = std::max(highest, s[1] - '0');
        // Two rows declare a count that is not taken from their text: 1114 must have 2 and 1940
        // must have 1, whatever placeholders appear.
        int expected = e.errnum == 1114 ? 2 : e.errnum == 1940 ? 1 : highest;
        EXPECT_EQ(e.nparms, expected) << e.errnum;
        EXPECT_EQ(e.ce_msg, nullptr);
    }
}

TEST(CoreMemory, CountingHooksSeeEveryBlockFreed)
{
    CountingHeap heap;
    pdc_core *pdc = counting_core(heap);
    ASSERT_NE(pdc, nullptr);

    void *a = pdc_malloc(pdc, 100, "test_a");
    void *b = pdc_calloc(pdc, 50, "test_b");
    for (int i = 0; i < 50; i++)
        EXPECT_EQ(static_cast<char *>(b)[i], 0);
    a = pdc_realloc(pdc, a, 1000, "test_a2");
    // Left unfreed on purpose: the empty map at the end then shows that deleting the core also
    // releases temporary blocks still registered.
    pdc_malloc_tmp(pdc, 10, "test_tmp", nullptr, nullptr);
    pdc_free(pdc, a);
    pdc_free(pdc, b);
    pdc_free(pdc, nullptr);

    // The caller name given to pdc_calloc has to reach the heap hook unchanged.
    EXPECT_NE(std::find(heap.callers.begin(), heap.callers.end(), "test_b"),
              heap.callers.end());
    pdc_delete_core(pdc);
    EXPECT_TRUE(heap.live.empty());
}

/* the memory log names operation, size and caller of every allocation */
TEST(CoreMemory, AllocationsAreLogged)
{
    const std::string log = temp_name("core", "memory.log");
    pdc_core *pdc = new_core();
    const std::string opts =
        "header=false filename={" + log + "} classes={memory=1}";
    pdc_set_logg_options(pdc, opts.c_str());
    void *a = pdc_malloc(pdc, 10, "test_a");
    void *b = pdc_calloc(pdc, 20, "test_b");
    pdc_set_logg_options(pdc, "disable");

    char expect[256];
    // The expected text can be built only now, because it contains the two block addresses. The
    // four lines must follow one another without a gap, while other log lines may stand before or
    // after them.
    std::snprintf(expect, sizeof expect,
                  "\ttry to malloc 10 bytes\n"
                  "\t%p malloced, size=10, called from \"test_a\"\n"
                  "\ttry to calloc 20 bytes\n"
                  "\t%p calloced, size=20, called from \"test_b\"\n", a, b);
    std::string text = slurp(log);
    EXPECT_NE(text.find(expect), std::string::npos) << text;
    pdc_free(pdc, a);
    pdc_free(pdc, b);
    pdc_delete_core(pdc);
    std::remove(log.c_str());
}

TEST(CoreMemory, ExhaustedAllocatorRaises1000NamingTheCaller)
{
    CountingHeap heap;
    pdc_core *pdc = counting_core(heap);
    ASSERT_NE(pdc, nullptr);
    // Set only after creation, so that the core itself could be built. From here on both
    // allocating hooks return null, so raising error 1000 and formatting its text must work
    // without new memory.
    heap.fail_after = 0;
    EXPECT_EQ(caught(pdc, [&] { pdc_malloc(pdc, 16, "my_function"); }), 1000);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Out of memory in function my_function");
    EXPECT_EQ(caught(pdc, [&] { pdc_realloc(pdc, nullptr, 16, "re_fn"); }),
              1000);
    // With the heap working again, error 1910 below can come only from the check of the size.
    heap.fail_after = -1;
    EXPECT_EQ(caught(pdc, [&] { pdc_malloc(pdc, 0, "zero_fn"); }), 1910);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Tried to allocate 0 or negative number of bytes in "
                 "function zero_fn");
    pdc_delete_core(pdc);
    EXPECT_TRUE(heap.live.empty());
}

/* the one growth of the library's tables: from the first capacity by
 * doubling, new entries zero, old ones kept, and a count no int holds
 * refused with 1000 before anything is allocated */
TEST(CoreMemory, TablesGrowByDoublingAndRefuseOverflow)
{
    CountingHeap heap;
    pdc_core *pdc = counting_core(heap);
    ASSERT_NE(pdc, nullptr);

    int capacity = 0;
    int *table = nullptr;
    // A null table with capacity 0 is the starting state. One entry is needed and the first
    // capacity is 4, so the table gets 4 zeroed entries.
    table = (int *) pdc_grow_table(pdc, table, &capacity, 1, 4, sizeof(int),
                                   "t");
    EXPECT_EQ(capacity, 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(table[i], 0);
    table[3] = 7;
    EXPECT_EQ(pdc_grow_table(pdc, table, &capacity, 4, 4, sizeof(int), "t"),
              (void *) table);  /* room enough: unchanged */
    // Eleven entries do not fit in 4, so the capacity doubles to 8 and then to 16. The 7 in entry
    // 3 must survive the move, and entries 4 to 15 must be zero.
    table = (int *) pdc_grow_table(pdc, table, &capacity, 11, 4, sizeof(int),
                                   "t");
    EXPECT_EQ(capacity, 16);
    EXPECT_EQ(table[3], 7);
    for (int i = 4; i < 16; i++)
        EXPECT_EQ(table[i], 0) << i;

    // Taken before the refused call, to show that it neither allocated nor freed a block.
    size_t blocks = heap.live.size();
    // Doubling from 16 reaches 1073741824, still below INT_MAX, and the next step no longer fits
    // an int. The throw leaves the lambda before the assignment, so table keeps pointing at the
    // old block.
    EXPECT_EQ(caught(pdc, [&] {
                  table = (int *) pdc_grow_table(pdc, table, &capacity,
                                                 INT_MAX, 4, sizeof(int),
                                                 "big_fn");
              }),
              1000);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Out of memory in function big_fn");
    EXPECT_EQ(capacity, 16);
    EXPECT_EQ(heap.live.size(), blocks);
    /* an int count whose bytes no size_t holds */
    EXPECT_EQ(caught(pdc, [&] {
                  (void) pdc_grow_table(pdc, table, &capacity, 17, 4,
                                        SIZE_MAX / 8, "wide_fn");
              }),
              1000);
    // Neither refused call replaced the table, so this one free releases it.
    pdc_free(pdc, table);
    pdc_delete_core(pdc);
    EXPECT_TRUE(heap.live.empty());
}

TEST(CoreMemory, CreationFailsCleanlyAtEveryAllocation)
{
    // For n = 3, say, three allocations succeed and the fourth fails. Creation may return null, or
    // succeed if it needs no more than n allocations; in both cases no block may stay live.
    for (long n = 0; n < 12; n++) {
        CountingHeap heap;
        heap.fail_after = n;
        pdc_core *pdc = counting_core(heap);
        if (pdc != nullptr) {
            // Lifts the limit so that deletion runs with a working heap.
            heap.fail_after = -1;
            pdc_delete_core(pdc);
        }
        EXPECT_TRUE(heap.live.empty()) << "failing allocation " << n;
    }
}

TEST(CoreMemory, AllocatorWithoutReallocOrFreeIsRefused)
{
    CountingHeap heap;
    EXPECT_EQ(pdc_new_core(nullptr, CountingHeap::alloc, nullptr,
                           CountingHeap::free, &heap, "Folvex", "7.0.5"),
              nullptr);
    EXPECT_EQ(pdc_new_core(nullptr, CountingHeap::alloc, CountingHeap::realloc,
                           nullptr, &heap, "Folvex", "7.0.5"),
              nullptr);
    // The refusal has to come before the first allocation, since a block obtained from such a set
    // of hooks could not be resized or released.
    EXPECT_EQ(heap.allocs, 0);
    /* without an allocator the defaults replace all three hooks */
    pdc_core *pdc = pdc_new_core(nullptr, nullptr, CountingHeap::realloc,
                                 CountingHeap::free, &heap, "Folvex", "7.0.5");
    ASSERT_NE(pdc, nullptr);
    pdc_free(pdc, pdc_malloc(pdc, 8, "t"));
    pdc_delete_core(pdc);
    // Still 0 after a whole core lifetime: the realloc and free hooks that were passed in without
    // an allocator were not mixed with the default one.
    EXPECT_EQ(heap.allocs, 0);
}

namespace {
// Labels in the order the destructors ran. It is shared by the whole file, so a test must clear it
// before relying on its contents.
std::vector<std::string> destroyed;
void record_destr(void *opaque, void *)
{
    // The opaque pointer given at registration is a label string here; the second argument, the
    // block, is not needed.
    destroyed.push_back(static_cast<const char *>(opaque));
}
} // namespace

TEST(CoreTmpMem, FreeKeepsOrderAndCleanupDestroysOldestFirst)
{
    pdc_core *pdc = new_core();
    destroyed.clear();
    char A[] = "A", B[] = "B", C[] = "C";
    pdc_malloc_tmp(pdc, 4, "t", A, record_destr);
    void *b = pdc_malloc_tmp(pdc, 4, "t", B, record_destr);
    pdc_malloc_tmp(pdc, 4, "t", C, record_destr);
    // Frees the middle block: its destructor runs at once, and the blocks around it must keep
    // their order.
    pdc_free_tmp(pdc, b);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"B"}));
    // Runs A before C, and B does not appear a second time because it already left the list.
    pdc_tmlist_cleanup(pdc);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"B", "A", "C"}));

    /* blocks left registered are destroyed when the core goes */
    pdc_malloc_tmp(pdc, 4, "t", A, record_destr);
    void *x = pdc_malloc_tmp(pdc, 4, "t", nullptr, nullptr);
    x = pdc_realloc_tmp(pdc, x, 4000, "t");
    // The address of a global was never handed out as a temporary block, so freeing it raises 1918
    // and resizing it raises 1916.
    EXPECT_EQ(caught(pdc, [&] { pdc_free_tmp(pdc, &destroyed); }), 1918);
    EXPECT_EQ(caught(pdc, [&] { pdc_realloc_tmp(pdc, &destroyed, 1, "rt"); }),
              1916);
    for (int i = 0; i < 45; i++) /* grows the list past 20 and 40 */
        pdc_malloc_tmp(pdc, 1, "t", nullptr, nullptr);
    pdc_delete_core(pdc);
    // The last entry before this was C, so an A at the end proves that deleting the core ran the
    // destructor of the block still registered. The blocks without a destructor add no entry.
    EXPECT_EQ(destroyed.back(), "A");
}

TEST(CoreTmpMem, BlocksKeepTheirBytesWhateverTheirSizeAndNumber)
{
    /* small blocks, blocks beyond the shared chunk, more blocks than the
     * chunk holds, growth of each kind: every block keeps its own bytes */
    CountingHeap heap;
    pdc_core *pdc = counting_core(heap);
    ASSERT_NE(pdc, nullptr);
    // Later rounds run on the same core after a cleanup, so they also test memory that may still
    // hold the patterns of the round before.
    for (int round = 0; round < 3; round++) {
        std::vector<std::pair<unsigned char *, size_t>> blocks;
        // The sizes sit on and around 16 and 4096, where the handling of blocks is most likely to
        // change.
        const size_t sizes[] = {1, 15, 16, 17, 100, 4096, 4097, 20000};
        for (int i = 0; i < 60; i++) {
            // Since i % 8 picks the size and i % 2 the function, sizes 15, 17, 4096 and 20000 come
            // from pdc_calloc_tmp and the other four from pdc_malloc_tmp.
            size_t n = sizes[i % 8];
            auto *m = (unsigned char *) (i % 2
                ? pdc_calloc_tmp(pdc, n, "t", nullptr, nullptr)
                : pdc_malloc_tmp(pdc, n, "t", nullptr, nullptr));
            ASSERT_NE(m, nullptr);
            if (i % 2) {
                for (size_t k = 0; k < n; k++)
                    ASSERT_EQ(m[k], 0) << "calloc'd block " << i;
            }
            // Each block gets its own value from 1 to 60, so two blocks that overlap, or one that
            // moved without its contents, show up as a wrong byte.
            std::memset(m, i + 1, n);
            blocks.push_back({m, n});
        }
        /* growing moves a block; shrinking keeps it */
        for (size_t i = 0; i < blocks.size(); i += 3) {
            // Always larger than before: 1 byte becomes 7, and 4097 become 8199. Steps of 3
            // through a cycle of 8 sizes reach each size.
            size_t grown = blocks[i].second * 2 + 5;
            auto *m = (unsigned char *) pdc_realloc_tmp(pdc, blocks[i].first,
                                                        grown, "t");
            ASSERT_NE(m, nullptr);
            for (size_t k = 0; k < blocks[i].second; k++)
                ASSERT_EQ(m[k], (unsigned char) (i + 1)) << "grown " << i;
            // Fills the added part with the same value, so that the final check can cover the
            // block's whole new length.
            std::memset(m + blocks[i].second, (int) (i + 1),
                        grown - blocks[i].second);
            // The old pointer may no longer be valid, so the new one must replace it before the
            // frees and checks below.
            blocks[i] = {m, grown};
        }
        // Takes out every fourth block, including some that were grown, such as 0 and 12. The
        // survivors are then read in full to show that a free does not disturb its neighbours.
        for (size_t i = 0; i < blocks.size(); i += 4)
            pdc_free_tmp(pdc, blocks[i].first);
        for (size_t i = 0; i < blocks.size(); i++) {
            // These blocks were just freed and must not be read.
            if (i % 4 == 0)
                continue;
            for (size_t k = 0; k < blocks[i].second; k++)
                ASSERT_EQ(blocks[i].first[k], (unsigned char) (i + 1))
                    << "round " << round << " block " << i << " byte " << k;
        }
        pdc_tmlist_cleanup(pdc);
    }
    pdc_delete_core(pdc);
    EXPECT_TRUE(heap.live.empty());
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a predefined macro, Clang through __has_feature. The death
// tests below need the sanitizer, because without it the bad writes need not stop the process.
#define TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_UNDER_ASAN 1
#endif
#endif

#ifdef TEST_UNDER_ASAN
// Each statement runs in a child process that must die with a matching sanitizer report. The
// pointers are volatile so that the compiler cannot drop the stray writes.
TEST(CoreTmpMemDeathTest, OverrunOfASmallBlockIsCaughtByTheSanitizer)
{
    /* small blocks share a chunk; the bytes between them stay poisoned */
    EXPECT_DEATH(
        {
            pdc_core *pdc = new_core();
            volatile char *a =
                (char *) pdc_malloc_tmp(pdc, 10, "t", nullptr, nullptr);
            (void) pdc_malloc_tmp(pdc, 10, "t", nullptr, nullptr);
            a[12] = 1;
        },
        "use-after-poison|buffer-overflow");
    // Offset 0 was inside the block while it was alive, so only the cleanup can make this write an
    // error: memory given back has to become inaccessible again, even if the core keeps the chunk.
    EXPECT_DEATH(
        {
            pdc_core *pdc = new_core();
            volatile char *a =
                (char *) pdc_malloc_tmp(pdc, 10, "t", nullptr, nullptr);
            pdc_tmlist_cleanup(pdc);
            a[0] = 1;
        },
        "use-after-poison|use-after-free");
}
#endif

TEST(CoreErrors, MessagesAreBuiltFromTemplates)
{
    pdc_core *pdc = new_core();
    // A parameter the template does not use is null. The second case leaves out one that is used,
    // and the text then shows a ? in its place.
    struct Case {
        int num;
        const char *p1, *p2, *p3, *p4;
        const char *text;
    } cases[] = {
        {1010, "font ", "a.ttf", nullptr, nullptr,
         "Couldn't open font file 'a.ttf' for reading"},
        {1010, nullptr, "b", nullptr, nullptr,
         "Couldn't open ?file 'b' for reading"},
        {1416, "width", "-1", "0", nullptr,
         "Value -1 for option 'width' is too small (minimum 0)"},
        {1417, "w", "-5", nullptr, nullptr,
         "Value -5% for option 'w' is too small (minimum 0%)"},
        {1200, nullptr, nullptr, nullptr, nullptr, "Empty key"},
    };
    for (const Case &c : cases) {
        // The same core throws once per case, so a leftover from one message would show in the
        // next.
        EXPECT_EQ(caught(pdc, [&] { pdc_error(pdc, c.num, c.p1, c.p2, c.p3, c.p4); }),
                  c.num);
        EXPECT_STREQ(pdc_get_errmsg(pdc), c.text);
    }
    pdc_delete_core(pdc);
}

TEST(CoreErrors, PreMessageWarningsAndSoftErrors)
{
    pdc_core *pdc = new_core();
    static const pdc_error_info doc_errors[] = {
        {1, 2501, "Font '$1': ", nullptr},
        {0, 2502, "costs $$5", nullptr},
        {1, 3001, "next block $1", nullptr},
    };
    // Registered for block 2000, though the third row already belongs to 3000. The doubled $ in
    // row 2502 stands for one literal $ and takes no parameter.
    pdc_register_errtab(pdc, 2000, doc_errors, 3);

    // Stores a prefix without throwing. It is put in front of the messages built after it until an
    // error is thrown.
    pdc_push_errmsg(pdc, 2501, "Helv", nullptr, nullptr, nullptr);
    EXPECT_STREQ(pdc_get_errpref(pdc), "Font 'Helv': ");
    // Builds the message with the prefix but throws nothing, which is why the prefix is still
    // there afterwards.
    pdc_set_errmsg(pdc, 1100, "x", nullptr, nullptr, nullptr);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Font 'Helv': Parameter 'x' is empty");
    EXPECT_NE(pdc_get_errpref(pdc), nullptr); /* still pending */

    EXPECT_EQ(caught(pdc, [&] { pdc_error(pdc, 1200, 0, 0, 0, 0); }), 1200);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Font 'Helv': Empty key");
    EXPECT_EQ(pdc_get_errpref(pdc), nullptr); /* consumed by the throw */

    /* a warning leaves the current message alone */
    pdc_warning(pdc, 1100, "y", 0, 0, 0);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Font 'Helv': Empty key");
    EXPECT_EQ(pdc_get_errnum(pdc), 1200);

    // The prefix was used up by the throw of 1200, so this text stands alone.
    EXPECT_EQ(caught(pdc, [&] { pdc_error(pdc, 2502, 0, 0, 0, 0); }), 2502);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "costs $5");
    /* the table ran on into block 3000 and was split there */
    EXPECT_EQ(caught(pdc, [&] { pdc_error(pdc, 3001, "z", 0, 0, 0); }), 3001);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "next block z");

    // Number 0 clears the current message.
    pdc_set_errmsg(pdc, 0, 0, 0, 0, 0);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "");
    pdc_delete_core(pdc);
}

TEST(CoreErrors, BadTablesAndUnknownNumbersPanic)
{
    // Because the handler returns, each panic comes back to the test and the next registration can
    // follow on the same core.
    Recorder rec;
    pdc_core *pdc = new_core(&rec, Recorder::handler);
    ASSERT_NE(pdc, nullptr);
    static const pdc_error_info first[] = {{0, 4001, "first", nullptr}};
    static const pdc_error_info second[] = {{0, 4001, "second", nullptr}};
    static const pdc_error_info badparm[] = {{1, 5001, "uses $2", nullptr}};
    static const pdc_error_info baddollar[] = {{0, 6001, "a $x b", nullptr}};
    static const pdc_error_info order[] = {{0, 8002, "a", nullptr},
                                           {0, 8001, "b", nullptr}};

    pdc_register_errtab(pdc, 2500, first, 1);
    pdc_register_errtab(pdc, 4000, first, 1);
    pdc_register_errtab(pdc, 4000, second, 1);
    pdc_register_errtab(pdc, 5000, badparm, 1);
    pdc_register_errtab(pdc, 6000, baddollar, 1);
    pdc_register_errtab(pdc, 8000, order, 2);
    // Six registrations give four panics. Both calls for block 4000 pass silently, the second
    // without effect: error 4001 below still has the text of the first table.
    ASSERT_EQ(rec.msgs.size(), 4u);
    EXPECT_EQ(rec.msgs[0], "tried to register unknown error table 2500");
    EXPECT_EQ(rec.msgs[1], "illegal parameter '$2' in error message 5001");
    EXPECT_EQ(rec.msgs[2], "illegal '$' in error message 6001");
    EXPECT_EQ(rec.msgs[3], "duplicate or misplaced error number 8001");

    EXPECT_EQ(caught(pdc, [&] { pdc_error(pdc, 4001, 0, 0, 0, 0); }), 4001);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "first");

    // An unknown number is reported as a panic first and is then still thrown under that number.
    EXPECT_EQ(caught(pdc, [&] { pdc_error(pdc, 1001, 0, 0, 0, 0); }), 1001);
    EXPECT_EQ(rec.msgs.back(), "Internal error: unknown error number 1001");
    pdc_delete_core(pdc);
}

TEST(CoreTry, NestedBlocksRethrowTheSameError)
{
    pdc_core *pdc = new_core();
    int inner = 0, outer = 0;
    bool outer_thrown = pdc_try(pdc, [&] {
        if (pdc_try(pdc, [&] { pdc_error(pdc, 1100, "inner", 0, 0, 0); })) {
            inner = pdc_get_errnum(pdc);
            // Once pdc_try has returned, the core no longer counts as being in error, yet number
            // and text are kept, and pdc_rethrow uses them to raise the same error for the outer
            // block.
            EXPECT_FALSE(pdc_in_error(pdc));
            pdc_rethrow(pdc);
        }
    });
    EXPECT_TRUE(outer_thrown);
    outer = pdc_get_errnum(pdc);
    EXPECT_EQ(inner, 1100);
    EXPECT_EQ(outer, 1100);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Parameter 'inner' is empty");
    // The frame index is -1 when no protected block is open, so both frames were popped.
    EXPECT_EQ(pdc_get_x_sp(pdc), -1);

    /* a block without error reports nothing */
    EXPECT_FALSE(pdc_try(pdc, [&] {}));
    pdc_delete_core(pdc);
}

TEST(CoreTry, DeepNestingGrowsTheFrameStack)
{
    pdc_core *pdc = new_core();
    // A std::function, because the lambda has to call itself by name.
    std::function<void(int)> nest = [&](int depth) {
        if (depth == 0) {
            // The frame opened by caught has index 0 and the 24 levels of nest add indexes 1 to
            // 24, so 25 frames are open at the deepest point.
            EXPECT_EQ(pdc_get_x_sp(pdc), 24);
            pdc_error(pdc, 1200, 0, 0, 0, 0);
        }
        if (pdc_try(pdc, [&] { nest(depth - 1); }))
            pdc_rethrow(pdc);
    };
    // The error passes through 24 rethrows and must arrive with its number intact.
    EXPECT_EQ(caught(pdc, [&] { nest(24); }), 1200);
    EXPECT_EQ(pdc_get_x_sp(pdc), -1);
    pdc_delete_core(pdc);
}

TEST(CoreTry, ClientCatchKeepsTheErrorStateAndUnderflowIsRecorded)
{
    pdc_core *pdc = new_core();
    // Opens a frame by hand, as client code does; pdc_catch_extern below is its counterpart and
    // closes it.
    pdc_jbuf(pdc);
    try {
        pdc_error(pdc, 1200, 0, 0, 0, 0);
    } catch (const pdc_exception &e) {
        EXPECT_EQ(e.errnum, 1200);
    }
    // Unlike pdc_try, this leaves the core in the error state, so pdc_enter_api refuses further
    // calls.
    EXPECT_TRUE(pdc_catch_extern(pdc));
    EXPECT_TRUE(pdc_in_error(pdc));
    EXPECT_FALSE(pdc_enter_api(pdc, "PDF_begin_page"));
    /* errors other than a rethrow are ignored now */
    pdc_error(pdc, 1100, "x", 0, 0, 0);
    EXPECT_EQ(pdc_get_errnum(pdc), 1200);

    /* popping an empty stack does not end the process */
    EXPECT_FALSE(pdc_catch_extern(pdc));
    // The surplus pop is recorded as error 1902, replacing 1200, and the call only returns false.
    EXPECT_EQ(pdc_get_errnum(pdc), 1902);
    pdc_delete_core(pdc);
}

TEST(CoreApi, EnterApiRecordsTheName)
{
    // The rows cover a leading newline that is dropped, the PDF_ prefix removed for
    // object-oriented use, the final 2 removed for the C++ binding but kept without a binding, and
    // a name cut to 31 characters.
    struct Case {
        bool objorient;
        const char *binding;
        const char *name;
        const char *recorded;
    } cases[] = {
        {false, nullptr, "PDF_begin_page", "PDF_begin_page"},
        {false, nullptr, "\nPDF_begin_document", "PDF_begin_document"},
        {true, nullptr, "PDF_begin_page", "begin_page"},
        {false, "C++", "PDF_stringwidth2", "PDF_stringwidth"},
        {false, nullptr, "PDF_stringwidth2", "PDF_stringwidth2"},
        {false, nullptr, "PDF_a_very_long_function_name_beyond_31",
         "PDF_a_very_long_function_name_b"},
    };
    for (const Case &c : cases) {
        pdc_core *pdc = new_core();
        pdc->objorient = c.objorient;
        if (c.binding) {
            // Taken from the core's own allocator, since the field belongs to the core and the
            // test never frees it. Eight bytes are enough for "C++" and its terminator.
            pdc->binding = static_cast<char *>(pdc_malloc(pdc, 8, "t"));
            std::strcpy(pdc->binding, c.binding);
        }
        // Sets an error without throwing, so that the 0 read after pdc_enter_api shows that
        // entering a function clears the old one.
        pdc_set_errmsg(pdc, 1200, 0, 0, 0, 0);
        EXPECT_TRUE(pdc_enter_api(pdc, c.name));
        EXPECT_STREQ(pdc_get_apiname(pdc), c.recorded);
        EXPECT_EQ(pdc_get_errnum(pdc), 0);
        pdc_delete_core(pdc);
    }
}

/* The child ends through exit() with its core still allocated: a global
 * keeps the core reachable, so that a leak check at the exit (the
 * sanitizer builds) leaves the status alone, whatever the compiler kept
 * in registers. */
pdc_core *fatal_core;

// No protected block is open in either child, so pdc_error has nowhere to throw to and must end
// the process with status 99. The first child uses the default handler, whose output names number,
// function and text. In the second the handler only records, and the pattern demands an empty
// stderr, so the line printed after pdc_error would fail the test if it were reached.
TEST(CoreFatal, UncaughtErrorEndsTheProcessWith99)
{
    EXPECT_EXIT(
        {
            fatal_core = new_core();
            pdc_enter_api(fatal_core, "PDF_end_document");
            pdc_error(fatal_core, 1200, 0, 0, 0, 0);
        },
        ::testing::ExitedWithCode(99),
        "fatal exception: \\[1200\\] PDF_end_document: Empty key");

    /* without a recorded name the bare text; a returning handler does not
     * keep the process alive */
    EXPECT_EXIT(
        {
            Recorder rec;
            fatal_core = new_core(&rec, Recorder::handler);
            pdc_error(fatal_core, 1200, 0, 0, 0, 0);
            std::fprintf(stderr, "still alive\n");
        },
        ::testing::ExitedWithCode(99), "^$");
}
