/* Chunked, bit and handle vectors; the item pool; the branch tree; search,
 * random numbers; the byte and Unicode string objects. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pc_contain.h"
#include "core_fixture.h"
#include "pc_core.h"
#include "pc_string.h"

namespace {

// The base fixture supplies pdc and raised(), which runs a call and gives the number of the error
// it raised. The aliases further down reuse this one class under a separate test suite name for
// each container.
class Core : public CoreFixture {
protected:
};

/* element operations that record what they were called on */
std::vector<int> g_reclaimed;
// The logs are globals because the element operations are plain function pointers and cannot carry
// state of their own.
std::vector<int> g_released;
// The context handed to the latest release, kept so that a test can see which pointer the vector
// passed on.
void *g_context;

struct Item {
    int id;
    int payload[3];
};
// The number the next reclaimed element gets. As long as elements are only appended, it equals the
// element's index.
int g_next_id;

// Stamps the element and logs the same number, so later checks can tell both the order of the
// calls and which element sits where.
void item_reclaim(void *item)
{
    static_cast<Item *>(item)->id = g_next_id;
    g_reclaimed.push_back(g_next_id++);
}

// Logs the stamped id instead of the address, so that the order of release can be compared with a
// list of plain numbers.
void item_release(void *context, void *item)
{
    g_context = context;
    g_released.push_back(static_cast<Item *>(item)->id);
}

// Size, reclaim and release, with the fourth operation left out. The tests with plain elements
// pass null for the operations as well, which means nothing is run on their elements.
const pdc_ced item_ced = {sizeof(Item), item_reclaim, item_release, nullptr};

// Must come first in a test that uses item_ced, since the globals keep what earlier tests in the
// same process left there.
void reset_log()
{
    g_reclaimed.clear();
    g_released.clear();
    g_context = nullptr;
    g_next_id = 0;
}

using Vtr = Core;

TEST_F(Vtr, PushKeepsAddressesAndGrowsByChunks)
{
    reset_log();
    pdc_vtr_parms parms;
    pdc_vtr_dflt_parms(&parms);
    EXPECT_EQ(parms.init_size, 0);
    EXPECT_EQ(parms.chunk_size, 100);
    EXPECT_EQ(parms.ctab_incr, 10);
    parms.chunk_size = 10;
    parms.ctab_incr = 2;

    pdc_vtr *v = pdc_vtr_new(pdc, &item_ced, nullptr, &parms);
    EXPECT_EQ(pdc__vtr_top(v), nullptr);

    // The address is kept and compared after two more chunks have been opened. Callers may hold
    // element pointers only because growth adds chunks and never moves the existing ones.
    Item *first = static_cast<Item *>(pdc__vtr_push(v));
    for (int i = 1; i < 10; i++)
        pdc__vtr_push(v);
    // Ten elements fill chunk 0. The table already has two slots from ctab_incr, but a slot stays
    // null until its chunk is needed.
    EXPECT_EQ(v->ctab_size, 2);
    EXPECT_EQ(v->ctab[1], nullptr);
    pdc__vtr_push(v); /* the eleventh opens the second chunk */
    EXPECT_NE(v->ctab[1], nullptr);
    for (int i = 11; i < 25; i++)
        pdc__vtr_push(v); /* third chunk: the table grows by 2 slots */
    EXPECT_EQ(v->ctab_size, 4);

    EXPECT_EQ(pdc__vtr_at(v, 0), first);
    EXPECT_EQ(pdc_vtr_size(v), 25);
    for (int i = 0; i < 25; i++)
        EXPECT_EQ(pdc_vtr_at(v, i, Item).id, i);
    EXPECT_EQ(pdc_vtr_top(v, Item).id, 24);

    // Popping releases the element, so id 24 is logged now and must not turn up again when the
    // vector is deleted.
    pdc_vtr_pop(v);
    EXPECT_EQ(g_released, std::vector<int>({24}));
    EXPECT_EQ(g_context, pdc); /* no context given: the core */

    g_released.clear();
    pdc_vtr_delete(v);
    std::vector<int> all;
    for (int i = 0; i < 24; i++)
        all.push_back(i);
    EXPECT_EQ(g_released, all); /* once each, in index order */
}

TEST_F(Vtr, ResizeReclaimsAndReleasesInOrderAndKeepsChunks)
{
    reset_log();
    pdc_vtr_parms parms = {0, 10, 10};
    int ctx = 0;
    pdc_vtr *v = pdc_vtr_new(pdc, &item_ced, &ctx, &parms);

    pdc_vtr_resize(v, 25);
    // Resizing makes the table as large as needed, 3 chunks for 25 elements, and does not round up
    // to ctab_incr as the pushes in the test above do.
    EXPECT_EQ(v->ctab_size, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_NE(v->ctab[i], nullptr);
    ASSERT_EQ(g_reclaimed.size(), 25u);
    for (int i = 0; i < 25; i++)
        EXPECT_EQ(g_reclaimed[i], i);

    // Kept to show that shrinking and growing again leave this chunk in place.
    char *third = v->ctab[2];
    pdc_vtr_resize(v, 5);
    std::vector<int> down;
    // Shrinking releases from the top down, 24 to 5, whereas deleting a vector releases in
    // ascending index order.
    for (int i = 24; i >= 5; i--)
        down.push_back(i);
    EXPECT_EQ(g_released, down);
    // The caller's own context is passed on; only a null one is replaced by the core.
    EXPECT_EQ(g_context, &ctx);
    EXPECT_EQ(v->ctab[2], third); /* chunks stay for reuse */

    /* growing again reuses the chunks and reclaims the new elements */
    g_reclaimed.clear();
    pdc_vtr_resize(v, 12);
    // From 5 to 12 elements only the 7 new ones are reclaimed; the surviving five keep their
    // contents.
    EXPECT_EQ(g_reclaimed.size(), 7u);
    EXPECT_EQ(v->ctab[2], third);
    pdc_vtr_resize(v, 12); /* same size: nothing */
    EXPECT_EQ(g_reclaimed.size(), 7u);
    pdc_vtr_delete(v);
}

TEST_F(Vtr, InitialSizeAndPlainElements)
{
    pdc_ced plain = {sizeof(double), nullptr, nullptr, nullptr};
    // 250 elements at 100 per chunk need 3 chunks. With ctab_incr 1 the table has to grow for
    // every further chunk, so the 1000 pushes below repeat that step often.
    pdc_vtr_parms parms = {250, 100, 1};
    pdc_vtr *v = pdc_vtr_new(pdc, &plain, nullptr, &parms);
    EXPECT_EQ(pdc_vtr_size(v), 250);
    EXPECT_EQ(v->ctab_size, 3);
    for (int i = 0; i < 250; i++)
        pdc_vtr_at(v, i, double) = i * 0.5;
    for (int i = 0; i < 1000; i++)
        pdc_vtr_push(v, -1.0, double);
    // Index 249 is the last of the initial elements and must survive the growth: 249 * 0.5 =
    // 124.5, which a double holds exactly.
    EXPECT_EQ(pdc_vtr_at(v, 249, double), 124.5);
    EXPECT_EQ(pdc_vtr_at(v, 1249, double), -1.0);
    pdc_vtr_resize(v, 0);
    EXPECT_TRUE(pdc_vtr_empty(v));
    pdc_vtr_delete(v);

    /* the defaults when no parameters are given */
    v = pdc_vtr_new(pdc, &plain, nullptr, nullptr);
    EXPECT_EQ(v->chunk_size, 100);
    EXPECT_EQ(v->ctab_incr, 10);
    pdc_vtr_delete(v);
}

TEST_F(Vtr, ErrorsNameTheOperation)
{
    pdc_ced plain = {sizeof(int), nullptr, nullptr, nullptr};
    pdc_vtr *v = pdc_vtr_new(pdc, &plain, nullptr, nullptr);
    pdc_vtr_resize(v, 3);

    // The order of the rows matters. The index cases need the three elements made above, while the
    // last row empties the vector first, so that its pop has nothing to take. A null message means
    // only the number is checked.
    struct Case {
        std::function<void()> call;
        int errnum;
        const char *msg;
    } cases[] = {
        {[&] { pdc__vtr_at(v, 3); }, 1922,
         "Illegal array index 3 in function pdc__vtr_at"},
        {[&] { pdc__vtr_at(v, -1); }, 1922,
         "Illegal array index -1 in function pdc__vtr_at"},
        {[&] { pdc_vtr_resize(v, -1); }, 1926, nullptr},
        {[&] { pdc_vtr_resize(v, 0); pdc_vtr_pop(v); }, 1928,
         "Stack underflow in function pdc_vtr_pop"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(raised(c.call), c.errnum);
        if (c.msg != nullptr) {
            EXPECT_STREQ(pdc_get_errmsg(pdc), c.msg);
        }
    }
    EXPECT_NE(std::strstr(pdc_get_errmsg(pdc), "Stack underflow"), nullptr);
    pdc_vtr_resize(v, 0);
    EXPECT_EQ(raised([&] { pdc_vtr_resize(v, -5); }), 1926);
    // The message also names the module, which is checked apart from the function name.
    EXPECT_NE(std::strstr(pdc_get_errmsg(pdc), "'pc_contain'"), nullptr);
    pdc_vtr_delete(v);
}

/* allocator hooks that count live blocks, name their callers and can be
 * told to fail */
struct VtrHeap {
    std::vector<void *> live;
    // Only allocations that succeed are logged, since the hooks return before this step when they
    // refuse.
    std::vector<std::string> callers;
    long fail_after = -1;   /* allocations left before failing; -1 never */

    // A refusal does not change the counter: once it reaches 0, each later request fails too until
    // a test sets it again. With 2, for example, two requests pass and the third fails.
    bool take()
    {
        if (fail_after == 0)
            return false;
        if (fail_after > 0)
            fail_after--;
        return true;
    }
    // A pointer that is not listed, null included, is ignored, so the hooks can call this without
    // checking first.
    void forget(void *mem)
    {
        for (size_t i = 0; i < live.size(); i++)
            if (live[i] == mem) {
                live.erase(live.begin() + (long) i);
                return;
            }
    }
    // Static, so that it fits the C hook type; the heap itself arrives through opaque, the pointer
    // given to pdc_new_core.
    static void *alloc(void *opaque, size_t size, const char *caller)
    {
        auto *h = static_cast<VtrHeap *>(opaque);
        if (!h->take())
            return nullptr;
        void *m = std::malloc(size);
        h->live.push_back(m);
        h->callers.push_back(caller ? caller : "");
        return m;
    }
    static void *realloc(void *opaque, void *mem, size_t size,
                         const char *caller)
    {
        auto *h = static_cast<VtrHeap *>(opaque);
        // The refusal comes before anything is touched, because after a failed realloc the old
        // block is still valid and must still count as live.
        if (!h->take())
            return nullptr;
        // The old address is removed first: once realloc has run, that pointer may no longer be
        // used.
        h->forget(mem);
        void *m = std::realloc(mem, size);
        h->live.push_back(m);
        h->callers.push_back(caller ? caller : "");
        return m;
    }
    static void free(void *opaque, void *mem)
    {
        static_cast<VtrHeap *>(opaque)->forget(mem);
        std::free(mem);
    }
};

TEST(VtrMemory, FailingCreationFreesTheHalfBuiltVector)
{
    pdc_ced plain = {sizeof(double), nullptr, nullptr, nullptr};
    pdc_vtr_parms parms = {25, 10, 10};
    bool succeeded = false;

    // Each round lets one more allocation through than the last, so creation is interrupted at
    // every step in turn. Rounds 0 to 4 fail and round 5 succeeds; the limit of 20 only stops the
    // loop should creation never succeed.
    for (long n = 0; !succeeded && n < 20; n++) {
        VtrHeap heap;
        pdc_core *pdc = pdc_new_core(nullptr, VtrHeap::alloc,
                                     VtrHeap::realloc, VtrHeap::free, &heap,
                                     "Folvex", "7.0.5");
        ASSERT_NE(pdc, nullptr);
        // The core has allocated blocks of its own by now. Failures are switched on only after
        // this point, so a refusal always hits the vector.
        size_t baseline = heap.live.size();
        heap.callers.clear();
        heap.fail_after = n;

        pdc_vtr *v = nullptr;
        bool failed = pdc_try(pdc, [&] {
            v = pdc_vtr_new(pdc, &plain, nullptr, &parms);
        });
        // Switched off again before anything else runs, since the pushes and the clean-up below
        // may allocate.
        heap.fail_after = -1;
        if (failed) {
            EXPECT_EQ(pdc_get_errnum(pdc), 1000) << n;
            // Back at the baseline: whatever had been allocated before the failure was freed by
            // the time the error arrived here, where v is still null and nothing could be deleted.
            EXPECT_EQ(heap.live.size(), baseline) << "failing allocation " << n;
        } else {
            /* the vector itself, its chunk table, three chunks */
            succeeded = true;
            EXPECT_EQ(n, 5);
            EXPECT_EQ(heap.callers,
                      std::vector<std::string>({"pdc_vtr_new",
                                                "pdc_vtr_grow_ctab",
                                                "pdc_vtr_resize",
                                                "pdc_vtr_resize",
                                                "pdc_vtr_resize"}));
            heap.callers.clear();
            // 25 elements leave 5 places free in the third chunk. The table was made for exactly 3
            // chunks, so the sixth push needs both a larger table and a new chunk.
            for (int i = 0; i < 6; i++)
                pdc__vtr_push(v); /* the sixth opens the fourth chunk */
            EXPECT_EQ(heap.callers,
                      std::vector<std::string>({"pdc_vtr_grow_ctab",
                                                "pdc__vtr_push"}));
            pdc_vtr_delete(v);
            EXPECT_EQ(heap.live.size(), baseline);
        }
        pdc_delete_core(pdc);
        EXPECT_TRUE(heap.live.empty());
    }
    EXPECT_TRUE(succeeded);
}

using Bvtr = Core;

TEST_F(Bvtr, BitsBytesAndChunks)
{
    pdc_bvtr_parms parms;
    pdc_bvtr_dflt_parms(&parms);
    EXPECT_EQ(parms.chunk_size, 1000);
    // 9 bits need 2 bytes, which are rounded up to one chunk of 1000. The size is counted in
    // bytes, so bits 0 to 7999 are valid, not just the nine asked for.
    parms.init_n_bits = 9;
    pdc_bvtr *v = pdc_bvtr_new(pdc, &parms);
    EXPECT_EQ(v->size, 1000); /* whole chunks */
    EXPECT_EQ(v->ctab_size, 1);

    pdc_bvtr_setbit(v, 8);
    EXPECT_EQ(v->ctab[0][1], 1); /* bit 8 is bit 0 of byte 1 */
    pdc_bvtr_setbit(v, 7);
    // Bits are numbered from the lowest one in each byte, so bit 7 is 0x80 of byte 0. The cast
    // avoids a negative value where char is signed.
    EXPECT_EQ((unsigned char) v->ctab[0][0], 0x80);
    EXPECT_TRUE(pdc_bvtr_getbit(v, 8));
    EXPECT_FALSE(pdc_bvtr_getbit(v, 9));
    pdc_bvtr_clrbit(v, 8);
    EXPECT_FALSE(pdc_bvtr_getbit(v, 8));
    EXPECT_FALSE(pdc_bvtr_getbit(v, 7999));

    EXPECT_EQ(raised([&] { pdc_bvtr_getbit(v, -1); }), 1922);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Illegal array index -1 in function pdc_bvtr_getbit");
    EXPECT_EQ(raised([&] { pdc_bvtr_setbit(v, 8000); }), 1922);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Illegal array index 8000 in function pdc_bvtr_setbit");
    EXPECT_EQ(raised([&] { pdc_bvtr_clrbit(v, 8000); }), 1922);
    EXPECT_EQ(raised([&] { pdc_bvtr_resize(v, -1); }), 1926);

    /* growing adds chunks, shrinking frees them */
    pdc_bvtr_resize(v, 8001);
    // 8001 bits need 1001 bytes and so a second chunk; the last valid bit is then 2 * 8000 - 1 =
    // 15999.
    EXPECT_EQ(v->ctab_size, 2);
    EXPECT_EQ(v->size, 2000);
    pdc_bvtr_setbit(v, 15999);
    pdc_bvtr_resize(v, 10);
    // Ten bits fit into one chunk. The second one is given back, unlike in the element vector, and
    // bit 8000 is out of range again.
    EXPECT_EQ(v->ctab_size, 1);
    EXPECT_EQ(raised([&] { pdc_bvtr_getbit(v, 8000); }), 1922);
    pdc_bvtr_resize(v, 0);
    EXPECT_EQ(v->size, 0);
    pdc_bvtr_delete(v);
}

TEST_F(Bvtr, InitialValueTrueFillsNewChunks)
{
    // 16 bits are 2 bytes, but a chunk has 4, so the vector holds 32 bits and all of them must
    // start as true.
    pdc_bvtr_parms parms = {16, pdc_true, 4, 10};
    pdc_bvtr *v = pdc_bvtr_new(pdc, &parms);
    EXPECT_EQ(v->size, 4);
    for (int i = 0; i < 32; i++)
        EXPECT_TRUE(pdc_bvtr_getbit(v, i)) << i;
    pdc_bvtr_resize(v, 100);
    // 100 bits are 13 bytes, rounded up to 4 chunks of 4. Bit 127, the last of them, shows that
    // chunks added later are filled as well.
    EXPECT_EQ(v->size, 16);
    EXPECT_TRUE(pdc_bvtr_getbit(v, 127));
    pdc_bvtr_delete(v);
}

using Hvtr = Core;

TEST_F(Hvtr, ReclaimReleaseReuse)
{
    reset_log();
    pdc_hvtr_parms parms;
    pdc_hvtr_dflt_parms(&parms);
    EXPECT_EQ(parms.chunk_size, 100);
    EXPECT_EQ(parms.ctab_incr, 10);
    parms.chunk_size = 4;
    parms.ctab_incr = 2;
    pdc_hvtr *v = pdc_hvtr_new(pdc, &item_ced, nullptr, &parms);

    /* each element remembers its own index */
    auto take = [&] {
        // The id stamped by the reclaim operation counts calls, not slots. It is overwritten with
        // the index, so that the release log can be read as a list of indices even after slots are
        // reused.
        int idx = pdc_hvtr_reclaim_item(v);
        pdc_hvtr_at(v, idx, Item).id = idx;
        return idx;
    };

    EXPECT_EQ(take(), 0);
    EXPECT_EQ(take(), 1);
    EXPECT_EQ(take(), 2);
    EXPECT_EQ((int) g_reclaimed.size(), 3); /* reclaim ran on each */
    // The size counts the slots the table has room for, 2 chunks of 4, not the three elements in
    // use.
    EXPECT_EQ(v->size, 8);
    Item *two = static_cast<Item *>(pdc__hvtr_at(v, 2));
    EXPECT_EQ(two->id, 2);

    pdc_hvtr_release_item(v, 1);
    EXPECT_EQ(g_released, std::vector<int>({1}));
    // An index is valid only while its element is in use: 1 has been released, 3 was never handed
    // out, and -1 and 8 lie outside.
    EXPECT_FALSE(pdc_hvtr_check_idx(v, 1));
    EXPECT_TRUE(pdc_hvtr_check_idx(v, 2));
    EXPECT_FALSE(pdc_hvtr_check_idx(v, 3));
    EXPECT_FALSE(pdc_hvtr_check_idx(v, -1));
    EXPECT_FALSE(pdc_hvtr_check_idx(v, 8));
    // A second release of the same index is an error; otherwise the slot could be handed out
    // twice.
    EXPECT_EQ(raised([&] { pdc_hvtr_release_item(v, 1); }), 1922);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Illegal array index 1 in function pdc_hvtr_release_item");
    EXPECT_EQ(raised([&] { pdc_hvtr_release_item(v, 8); }), 1922);
    EXPECT_EQ(raised([&] { pdc__hvtr_at(v, 1); }), 1922);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Illegal array index 1 in function pdc__hvtr_at");

    EXPECT_EQ(take(), 1);                   /* released slots come first */
    EXPECT_EQ(pdc__hvtr_at(v, 2), two);     /* elements do not move */

    /* last released, first reused; then the untouched slots in order */
    pdc_hvtr_release_item(v, 0);
    pdc_hvtr_release_item(v, 2);
    // Index 2 was released last and comes back first, then 0. Only when no released slot is left
    // are new ones taken.
    EXPECT_EQ(take(), 2);
    EXPECT_EQ(take(), 0);
    EXPECT_EQ(take(), 3);
    EXPECT_EQ(take(), 4); /* second chunk */

    /* more than the table holds: it grows by ctab_incr slots */
    for (int i = 5; i < 9; i++)
        EXPECT_EQ(take(), i);
    // Index 8 needs a third chunk, but the table had two slots. It grows by 2 to four, which makes
    // 4 * 4 = 16.
    EXPECT_EQ(v->size, 16);
    EXPECT_TRUE(pdc_hvtr_check_idx(v, 8));
    EXPECT_FALSE(pdc_hvtr_check_idx(v, 9));

    g_released.clear();
    pdc_hvtr_delete(v);
    std::vector<int> all;
    for (int i = 0; i < 9; i++)
        all.push_back(i);
    EXPECT_EQ(g_released, all); /* every element in use, in index order */
}

TEST_F(Hvtr, EmptiedChunkIsFreedAndRefilledFirst)
{
    pdc_ced plain = {sizeof(char), nullptr, nullptr, nullptr};
    // Three elements to a chunk, so the six below fill chunks 0 and 1 exactly and leave no free
    // slot in either.
    pdc_hvtr_parms parms = {3, 4};
    pdc_hvtr *v = pdc_hvtr_new(pdc, &plain, nullptr, &parms);
    // A free slot stores its link in the element's own memory, so one-byte elements have to be
    // widened.
    EXPECT_GE(v->ced.size, sizeof(pdc_link)); /* room for the free link */

    for (int i = 0; i < 6; i++)
        EXPECT_EQ(pdc_hvtr_reclaim_item(v), i);
    pdc_hvtr_release_item(v, 0);
    pdc_hvtr_release_item(v, 1);
    pdc_hvtr_release_item(v, 2);
    EXPECT_EQ(v->ctab[0].data, nullptr); /* chunk 0 emptied: freed */
    EXPECT_FALSE(pdc_hvtr_check_idx(v, 0));

    /* the free list is empty now: the freed chunk gets data again */
    EXPECT_EQ(pdc_hvtr_reclaim_item(v), 0);
    EXPECT_NE(v->ctab[0].data, nullptr);
    EXPECT_EQ(pdc_hvtr_reclaim_item(v), 1);
    EXPECT_EQ(pdc_hvtr_reclaim_item(v), 2);
    // Chunk 0 is full again and chunk 1 was never released, so the next index is 2 * 3 = 6.
    EXPECT_EQ(pdc_hvtr_reclaim_item(v), 6); /* chunk 2 */
    pdc_hvtr_delete(v);
}

using Pool = Core;

TEST_F(Pool, ItemsBlocksAndReuse)
{
    pdc_mempool *mp = pdc_mp_new(pdc, 12);
    // The 12 bytes asked for are rounded up to 16, which is also the distance between neighbouring
    // items.
    EXPECT_EQ(mp->item_size, 16u);
    char *a = static_cast<char *>(pdc_mp_alloc(mp));
    char *b = static_cast<char *>(pdc_mp_alloc(mp));
    EXPECT_EQ(a - b, 16); /* handed out from the end of the block down */
    EXPECT_EQ(mp->ptab_size, 1u);
    for (int i = 2; i < 1000; i++)
        pdc_mp_alloc(mp);
    EXPECT_EQ(mp->ptab_size, 1u);
    pdc_mp_alloc(mp); /* the 1001st opens a second block */
    EXPECT_EQ(mp->ptab_size, 2u);

    pdc_mp_free(mp, b);
    // The item freed last is handed out next, before any untouched space in the block.
    EXPECT_EQ(pdc_mp_alloc(mp), b);

    /* many blocks: the block table grows beyond its first 100 entries */
    for (int i = 0; i < 150 * 1000; i++)
        pdc_mp_alloc(mp);
    // 1001 items are in use before the loop, so there are 151001 after it; at 1000 to a block that
    // makes 152.
    EXPECT_EQ(mp->ptab_size, 152u);
    pdc_mp_delete(mp);
}

using Tree = Core;

TEST_F(Tree, PathsAndFailures)
{
    pdc_branch *root = pdc_init_tree(pdc);
    EXPECT_STREQ(pdc_get_name_treebranch(root), "__tree__root__");
    EXPECT_EQ(pdc_get_parent_treebranch(root), nullptr);

    // Both are filled in by each call. On failure, name is the path element that caused it, not
    // the whole path.
    pdc_branch_error err;
    const char *name;
    pdc_branch *a = pdc_create_treebranch(pdc, root, "a", nullptr, 0, 0,
                                          &err, &name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(err, tree_ok);
    // A call creates only the last element of the path; those before it must already exist.
    pdc_branch *ab = pdc_create_treebranch(pdc, root, "a.b", nullptr, 0, 0,
                                           &err, &name);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(pdc_get_parent_treebranch(ab), a);
    EXPECT_STREQ(pdc_get_name_treebranch(ab), "b");

    // The name tells where the walk stopped: "a.x.y" finds "a" and fails at "x", while "a.b" finds
    // its parent and fails because "b" is already there.
    struct Case {
        const char *path;
        int flags;
        pdc_branch_error err;
        const char *name;
    } cases[] = {
        {"a.b", 0, tree_nameexists, "b"},
        {"x.y", 0, tree_notfound, "x"},
        {"a.x.y", 0, tree_notfound, "x"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pdc_create_treebranch(pdc, root, c.path, nullptr, c.flags,
                                        0, &err, &name), nullptr) << c.path;
        EXPECT_EQ(err, c.err) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }

    /* a leaf takes no children */
    pdc_branch *leaf = pdc_create_treebranch(pdc, root, "a.leaf", nullptr,
                                             PDC_TREE_ISLEAF, 0, &err, &name);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(pdc_create_treebranch(pdc, root, "a.leaf.c", nullptr, 0, 0,
                                    &err, &name), nullptr);
    EXPECT_EQ(err, tree_isleaf);

    /* many children: the kids array doubles */
    for (int i = 0; i < 20; i++) {
        std::string p = "a.b.k" + std::to_string(i);
        EXPECT_NE(pdc_create_treebranch(pdc, root, p.c_str(), nullptr, 0, 0,
                                        &err, &name), nullptr);
    }
    int nkids = 0;
    pdc_branch **kids = pdc_get_kids_treebranch(ab, &nkids);
    EXPECT_EQ(nkids, 20);
    // The children are in order of creation, so the last one made is at index 19.
    EXPECT_STREQ(pdc_get_name_treebranch(kids[19]), "k19");

    /* a deactivated name matches no path element */
    pdc_deactivate_name_treebranch(pdc, a);
    // The name gets a dot appended. As the dot separates path elements, no element can ever equal
    // "a.", so the branch stays in the tree but cannot be found.
    EXPECT_STREQ(pdc_get_name_treebranch(a), "a.");
    EXPECT_EQ(pdc_create_treebranch(pdc, root, "a.c", nullptr, 0, 0, &err,
                                    &name), nullptr);
    EXPECT_EQ(err, tree_notfound);

    pdc_cleanup_treebranch(pdc, root);
}

TEST_F(Tree, InheritedDataAndUtf8Names)
{
    pdc_branch *root = pdc_init_tree(pdc);
    int *pdata = static_cast<int *>(pdc_malloc(pdc, sizeof(int), "test"));
    *pdata = 42;
    ASSERT_NE(pdc_create_treebranch(pdc, root, "p", pdata, 0, 0, nullptr,
                                    nullptr), nullptr);
    // It starts at 0, so the 42 read back can only have come from the parent's data, of which
    // sizeof(int) bytes are inherited.
    int *kdata = static_cast<int *>(pdc_malloc(pdc, sizeof(int), "test"));
    *kdata = 0;
    pdc_branch *k = pdc_create_treebranch(pdc, root, "p.k", kdata,
                                          PDC_TREE_INHERIT, sizeof(int),
                                          nullptr, nullptr);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(*static_cast<int *>(pdc_get_data_treebranch(k)), 42);

    /* a UTF-8 path marks the new name; marks do not hinder matching */
    pdc_branch *u = pdc_create_treebranch(pdc, root, "\xEF\xBB\xBFp.u",
                                          nullptr, 0, 0, nullptr, nullptr);
    ASSERT_NE(u, nullptr);
    // The path begins with the UTF-8 byte order mark, which is moved onto the new last name. The
    // plain "p" and the later unmarked "p.u.v" still match, because the mark is left out of the
    // comparison.
    EXPECT_STREQ(pdc_get_name_treebranch(u), "\xEF\xBB\xBFu");
    EXPECT_NE(pdc_create_treebranch(pdc, root, "p.u.v", nullptr, 0, 0,
                                    nullptr, nullptr), nullptr);
    pdc_cleanup_treebranch(pdc, root);
}

using Search = Core;

TEST_F(Search, Name2IdxLfindRand)
{
    // In ascending order; the names that miss lie before, between and after the entries.
    const char *names[] = {"b", "d", "f", "h"};
    struct {
        const char *name;
        int idx;
    } cases[] = {{"b", 0}, {"d", 1}, {"f", 2}, {"h", 3},
                 {"a", -1}, {"c", -1}, {"z", -1}};
    for (auto &c : cases)
        EXPECT_EQ(pdc_name2idx(names, 4, c.name), c.idx) << c.name;
    EXPECT_EQ(pdc_name2idx(names, 0, "b"), -1);

    int arr[] = {5, 7, 7, 9};
    size_t n = 4;
    // It captures nothing, so it converts to the plain function pointer that pdc_lfind takes.
    auto cmp = [](const void *a, const void *b) {
        return *(const int *) a - *(const int *) b;
    };
    int key = 7;
    // Of the two equal elements the first is returned.
    EXPECT_EQ(pdc_lfind(&key, arr, &n, sizeof(int), cmp), &arr[1]);
    key = 8;
    EXPECT_EQ(pdc_lfind(&key, arr, &n, sizeof(int), cmp), nullptr);

    // A new core starts as if seeded with 1: reseeding with 1 below replays the sequence from its
    // first number.
    EXPECT_EQ(pdc_rand(pdc), 16838);
    EXPECT_EQ(pdc_rand(pdc), 5758);
    pdc_srand(pdc, 1);
    EXPECT_EQ(pdc_rand(pdc), 16838);
    for (int i = 0; i < 1000; i++) {
        int r = pdc_rand(pdc);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

using Bstr = Core;

TEST_F(Bstr, InlineThenAllocated)
{
    pdc_bstr *s = pdc_bs_new(pdc);
    EXPECT_EQ(pdc_bs_length(s), 0u);
    EXPECT_STREQ((const char *) pdc_bs_get_cptr(s), "");

    // With the terminator the 15 characters fill the 16 inline bytes exactly. A null buf marks the
    // inline state.
    pdc_bs_puts(s, "abcdefghijklmno"); /* 15 bytes: still inline */
    EXPECT_EQ(s->buf, nullptr);
    EXPECT_EQ(s->cap, 16u);
    // The sixteenth character leaves no room for the terminator, so the text moves to an allocated
    // buffer.
    pdc_bs_putc(s, 'p');
    ASSERT_NE(s->buf, nullptr);
    EXPECT_EQ(s->cap, 33u);
    EXPECT_STREQ((const char *) pdc_bs_get_cptr(s), "abcdefghijklmnop");

    // A null text appends nothing and is not an error.
    pdc_bs_puts(s, nullptr);
    EXPECT_EQ(pdc_bs_length(s), 16u);

    /* appending a string to itself */
    pdc_bs_concat(s, s);
    EXPECT_STREQ((const char *) pdc_bs_get_cptr(s),
                 "abcdefghijklmnopabcdefghijklmnop");

    pdc_bstr *d = pdc_bs_dup(s);
    EXPECT_EQ(pdc_bs_compare(s, d), 0);
    // Changing the copy must not show in the original, so the two may not share a buffer.
    pdc_bs_set(d, 0, 'A');
    EXPECT_EQ(pdc_bs_get(d, 0), 'A');
    EXPECT_EQ(pdc_bs_get(s, 0), 'a');

    pdc_bs_rewrite(s);
    EXPECT_EQ(pdc_bs_length(s), 0u);
    EXPECT_STREQ((const char *) pdc_bs_get_cptr(s), "");
    pdc_bs_delete(s);
    pdc_bs_delete(d);
}

TEST_F(Bstr, SubstrCompareCaseAndErrors)
{
    pdc_bstr *src = pdc_bs_new(pdc);
    pdc_bstr *dst = pdc_bs_new(pdc);
    pdc_bs_puts(src, "Hello!");

    pdc_bs_substr(dst, src, 1, 4);
    EXPECT_STREQ((const char *) pdc_bs_get_cptr(dst), "ello");
    // A start equal to the length is allowed if no bytes are asked for, and gives an empty string.
    // A start of 7 is refused further down even with length 0.
    pdc_bs_substr(dst, src, 6, 0);
    EXPECT_EQ(pdc_bs_length(dst), 0u);
    EXPECT_EQ(raised([&] { pdc_bs_substr(dst, src, 3, 4); }), 1924);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Invalid argument(s) in function pdc_bs_substr");
    EXPECT_EQ(raised([&] { pdc_bs_substr(dst, src, 7, 0); }), 1924);
    // Start plus length would wrap around to 1 here, so a limit check on the sum would wrongly
    // accept it.
    EXPECT_EQ(raised([&] { pdc_bs_substr(dst, src, 2, (size_t) -1); }), 1924);
    EXPECT_EQ(raised([&] { pdc_bs_get(src, 6); }), 1922);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Illegal array index 6 in function pdc_bs_get");
    EXPECT_EQ(raised([&] { pdc_bs_set(src, -1, 'x'); }), 1922);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Illegal array index -1 in function pdc_bs_set");

    pdc_bs_copy(dst, src);
    pdc_bs_toupper(dst);
    EXPECT_STREQ((const char *) pdc_bs_get_cptr(dst), "HELLO!");
    // A byte outside ASCII must pass through the case change untouched.
    pdc_bs_putc(dst, 0xC4);
    pdc_bs_tolower(dst);
    EXPECT_STREQ((const char *) pdc_bs_get_cptr(dst), "hello!\xC4");

    struct {
        const char *a, *b;
        int sign;
    } cases[] = {{"ab", "abc", -1}, {"abc", "ab", 1}, {"abc", "abc", 0},
                 {"abd", "abc", 1}, {"", "a", -1}};
    for (auto &c : cases) {
        pdc_bs_rewrite(src);
        pdc_bs_rewrite(dst);
        pdc_bs_puts(src, c.a);
        pdc_bs_puts(dst, c.b);
        int r = pdc_bs_compare(src, dst);
        // Only the sign is compared, reduced to -1, 0 or 1, as the size of the result is not
        // fixed.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(pdc_bs_compare(src, dst), -1);
    pdc_bs_delete(src);
    pdc_bs_delete(dst);

    /* a string object of the caller's own */
    pdc_bstr own;
    // The object lies on the stack, so boot and shutdown take the place of new and delete:
    // shutdown frees the buffer and leaves the object empty.
    pdc_bs_boot(pdc, &own);
    for (int i = 0; i < 100; i++)
        pdc_bs_putc(&own, (pdc_byte) ('0' + i % 10));
    EXPECT_EQ(pdc_bs_length(&own), 100u);
    EXPECT_EQ(pdc_bs_get(&own, 99), '9');
    pdc_bs_shutdown(&own);
    EXPECT_EQ(pdc_bs_length(&own), 0u);
    EXPECT_EQ(own.buf, nullptr);
}

using Ustr = Core;

TEST_F(Ustr, InlineThenAllocated)
{
    pdc_ucval units[40];
    for (int i = 0; i < 40; i++)
        units[i] = (pdc_ucval) (0x400 + i);

    pdc_ustr *s = pdc_us_new(pdc, units, 16); /* 16 units stay inline */
    EXPECT_EQ(s->buf, nullptr);
    EXPECT_EQ(pdc_us_length(s), 16u);
    // A byte string leaves its inline space with the sixteenth byte because of the terminator;
    // here it is the seventeenth unit that does so.
    pdc_us_putc(s, units[16]);
    ASSERT_NE(s->buf, nullptr);
    EXPECT_EQ(s->cap, 33u);
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(pdc_us_get(s, i), units[i]);
    EXPECT_EQ(std::memcmp(pdc_us_get_cptr(s), units, 17 * 2), 0);

    pdc_ustr *d = pdc_us_dup(s);
    pdc_us_concat(d, s);
    EXPECT_EQ(pdc_us_length(d), 34u);
    EXPECT_EQ(pdc_us_get(d, 33), units[16]);

    // Takes units 15 and 16, the two on either side of the former inline limit.
    pdc_us_substr(d, s, 15, 2);
    EXPECT_EQ(pdc_us_length(d), 2u);
    EXPECT_EQ(pdc_us_get(d, 0), units[15]);
    // 10 + 8 = 18 goes beyond the 17 units of s.
    EXPECT_EQ(raised([&] { pdc_us_substr(d, s, 10, 8); }), 1924);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Invalid argument(s) in function pdc_us_substr");
    EXPECT_EQ(raised([&] { pdc_us_get(d, 2); }), 1922);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Illegal array index 2 in function pdc_us_get");
    // An index equal to the length is refused for writing too: setting replaces a unit and never
    // extends the string.
    EXPECT_EQ(raised([&] { pdc_us_set(d, 2, 0); }), 1922);
    pdc_us_set(d, 1, 0x20AC);
    EXPECT_EQ(pdc_us_get(d, 1), 0x20AC);

    pdc_us_copy(d, s);
    EXPECT_EQ(pdc_us_length(d), 17u);
    pdc_us_rewrite(d);
    EXPECT_EQ(pdc_us_length(d), 0u);
    EXPECT_EQ(pdc_us_get_cptr(d)[0], 0);
    // With a null source nothing is written, whatever length is given.
    pdc_us_write(d, nullptr, 5);
    EXPECT_EQ(pdc_us_length(d), 0u);

    pdc_us_delete(s);
    pdc_us_delete(d);
}

TEST_F(Ustr, ObjectsComeFromThePoolAndGoBack)
{
    ASSERT_NE(pdc->bstr_pool, nullptr);
    ASSERT_NE(pdc->ustr_pool, nullptr);
    pdc_bstr *a = pdc_bs_new(pdc);
    pdc_bs_delete(a);
    // Getting the same address back shows that deleting returned the object to its pool, which
    // hands out the item freed last first.
    EXPECT_EQ(pdc_bs_new(pdc), a); /* reused from the pool */
    pdc_ustr *u = pdc_us_new(pdc, nullptr, 0);
    pdc_us_delete(u);
    EXPECT_EQ(pdc_us_new(pdc, nullptr, 0), u);
    /* the core frees both pools with every object still in them */
}

} // namespace
