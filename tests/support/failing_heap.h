/* A client heap for allocation-failure loops: the n-th request (allocation
 * or reallocation, counted from 1) is refused, and the live blocks are
 * counted, so that a test can show that nothing is left after PDF_delete;
 * and the loop itself over a client's work. */
#ifndef FOLVEX_TEST_FAILING_HEAP_H
#define FOLVEX_TEST_FAILING_HEAP_H

#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include <gtest/gtest.h>

#include "folvex.h"
#include "pdf_fixture.h"

struct FailingHeap {
    std::unordered_map<void *, size_t> live;
    long count = 0;     /* requests so far */
    long fail_at = 0;   /* this request is refused; 0: none */

    /* starts a run that refuses request n */
    void arm(long n)
    {
        live.clear();
        count = 0;
        fail_at = n;
    }
};

inline FailingHeap fheap;

inline void *fheap_alloc(PDF *, size_t size, const char *)
{
    if (++fheap.count == fheap.fail_at)
        return nullptr;
    void *m = std::malloc(size);
    if (m != nullptr)
        fheap.live[m] = size;
    return m;
}

inline void *fheap_realloc(PDF *, void *mem, size_t size, const char *)
{
    if (++fheap.count == fheap.fail_at)
        return nullptr;
    /* the block leaves the table before realloc may free it, and comes
     * back when realloc fails */
    auto was = fheap.live.find(mem);
    size_t oldsize = was != fheap.live.end() ? was->second : 0;
    bool known = was != fheap.live.end();
    if (known)
        fheap.live.erase(was);
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(mem);
    void *m = std::realloc(mem, size);
    if (m != nullptr)
        fheap.live[m] = size;
    else if (known)
        fheap.live[reinterpret_cast<void *>(key)] = oldsize;
    return m;
}

inline void fheap_free(PDF *, void *mem)
{
    if (mem == nullptr)
        return;
    fheap.live.erase(mem);
    std::free(mem);
}

/* a context on the failing heap */
inline PDF *fheap_new()
{
    return PDF_new2(nullptr, fheap_alloc, fheap_realloc, fheap_free, nullptr);
}

/* body on a context of its own whose request n is refused (0: none): the
 * error number that reached the client, -1 when the context could not be
 * made */
inline int fheap_run(long n, client_fn body)
{
    fheap.arm(n);
    PDF *p = fheap_new();
    if (p == nullptr)
        return -1;
    int err = client_call(p, body);
    PDF_delete(p);
    return err;
}

/* body completes, then runs once refusing each of its requests in turn
 * (at least min of them): every run ends with 1000 reaching the client, or
 * complete (a few requests have a fallback), and leaves nothing behind */
inline void fheap_every_request_may_fail(client_fn body, long min)
{
    ASSERT_EQ(fheap_run(0, body), 0);
    ASSERT_TRUE(fheap.live.empty());
    const long total = fheap.count;
    ASSERT_GT(total, min);
    for (long n = 1; n <= total; n++) {
        int err = fheap_run(n, body);
        EXPECT_TRUE(err == 1000 || err == -1 || err == 0)
            << "allocation " << n << ": error " << err;
        EXPECT_TRUE(fheap.live.empty())
            << "allocation " << n << ": " << fheap.live.size() << " left";
        if (::testing::Test::HasFailure())
            break;
    }
}

#endif
