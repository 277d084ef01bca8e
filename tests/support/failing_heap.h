/* A client heap for allocation-failure loops: the n-th request (allocation
 * or reallocation, counted from 1) is refused, and the live blocks are
 * counted, so that a test can show that nothing is left after PDF_delete. */
#ifndef FOLVEX_TEST_FAILING_HEAP_H
#define FOLVEX_TEST_FAILING_HEAP_H

#include <cstdlib>
#include <unordered_map>

#include "folvex.h"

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
    void *m = std::realloc(mem, size);
    if (m != nullptr) {
        fheap.live.erase(mem);
        fheap.live[m] = size;
    }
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

#endif
