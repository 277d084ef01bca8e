/* Containers of the core: chunked vectors, bit vectors, handle vectors,
 * the item pool, the named branch tree, searching and random numbers. */
#include "pc_contain.h"

#include <cstring>

// These sets apply when a constructor gets NULL for parms. The dflt_parms functions copy them out,
// so a caller can change single fields and pass the rest on as they are.
const pdc_vtr_parms vtr_dflt_parms = {0, 100, 10};
const pdc_bvtr_parms bvtr_dflt_parms = {0, pdc_false, 1000, 10};
const pdc_hvtr_parms hvtr_dflt_parms = {100, 10};

static void index_error(pdc_core *pdc, int idx, const char *fn)
{
    pdc_error(pdc, 1922, pdc_errprintf(pdc, "%d", idx), fn, NULL, NULL);
}

/* ===== chunked vector ===================================================== */

void pdc_vtr_dflt_parms(pdc_vtr_parms *vp)
{
    *vp = vtr_dflt_parms;
}

// Only the table of chunk pointers is reallocated; the chunks stay where they are, so element
// pointers remain valid while the vector grows. New entries are set to NULL because the other
// functions take NULL as \"no chunk yet\". n must be larger than the present ctab_size.
static void pdc_vtr_grow_ctab(pdc_vtr *v, int n)
{
    char **ctab = (char **) pdc_realloc(v->pdc, v->ctab,
                                        (size_t) n * sizeof(char *),
                                        "pdc_vtr_grow_ctab");
    for (int i = v->ctab_size; i < n; i++)
        ctab[i] = NULL;
    v->ctab = ctab;
    v->ctab_size = n;
}

// With chunk_size 10, element 23 is slot 3 of chunk 2. There is no range check, so callers make
// sure that the index is valid and its chunk allocated.
static inline char *vtr_elem(const pdc_vtr *v, int idx)
{
    return v->ctab[idx / v->chunk_size]
         + (size_t) (idx % v->chunk_size) * v->ced.size;
}

pdc_vtr *pdc_vtr_new(pdc_core *pdc, const pdc_ced *ced, void *context,
                     const pdc_vtr_parms *parms)
{
    if (parms == NULL)
        parms = &vtr_dflt_parms;

    pdc_vtr *v = (pdc_vtr *) pdc_malloc(pdc, sizeof(pdc_vtr), "pdc_vtr_new");

    v->pdc = pdc;
    v->ced = *ced;
    // Without a context of its own, the release callback gets the core pointer.
    v->context = context ? context : pdc;
    v->ctab = NULL;
    v->ctab_size = 0;
    v->ctab_incr = parms->ctab_incr > 0 ? parms->ctab_incr : 1;
    // A chunk size below 1 is raised to 1, as it is a divisor in every index computation.
    v->chunk_size = parms->chunk_size > 0 ? parms->chunk_size : 1;
    v->size = 0;

    if (parms->init_size != 0) {
        // All fields are set by now, so pdc_vtr_delete can take apart a vector whose first resize
        // failed halfway. The error is caught only for this cleanup and then passed on.
        if (pdc_try(pdc, [&] { pdc_vtr_resize(v, parms->init_size); })) {
            pdc_vtr_delete(v);
            pdc_rethrow(pdc);
            return NULL;
        }
    }
    return v;
}

void pdc_vtr_delete(pdc_vtr *v)
{
    pdc_core *pdc = v->pdc;

    // Elements are released while their chunks still exist; the memory goes afterwards.
    if (v->ced.release != NULL) {
        for (int i = 0; i < v->size; i++)
            v->ced.release(v->context, vtr_elem(v, i));
    }
    // Chunks are allocated from the front without gaps, so the first NULL entry ends the list.
    for (int i = 0; i < v->ctab_size && v->ctab[i] != NULL; i++)
        pdc_free(pdc, v->ctab[i]);
    pdc_free(pdc, v->ctab);
    pdc_free(pdc, v);
}

int pdc_vtr_size(const pdc_vtr *v)
{
    return v->size;
}

// Shrinking releases the dropped elements but keeps their chunks for later growth. Growing first
// provides all chunks, then initializes the new elements, and sets the size last, so a failed
// allocation leaves the old size in force.
void pdc_vtr_resize(pdc_vtr *v, int n)
{
    pdc_core *pdc = v->pdc;

    if (n < 0) {
        PDC_ASSERT(pdc, n >= 0);
        return;
    }

    if (n < v->size) {
        if (v->ced.release == NULL) {
            v->size = n;
        } else {
            while (v->size > n) {
                // The size drops before the callback runs, so an element being released no longer
                // counts as part of the vector. Release goes from the last element down.
                --v->size;
                v->ced.release(v->context, vtr_elem(v, v->size));
            }
        }
    } else if (n > v->size) {
        int cs = v->chunk_size;
        // Rounds up to whole chunks: 25 elements in chunks of 10 need (25 + 9) / 10 = 3. The sum
        // is formed in long long because n + cs - 1 could exceed an int.
        int nchunks = (int) (((long long) n + cs - 1) / cs);

        if (v->ctab_size < nchunks)
            pdc_vtr_grow_ctab(v, nchunks);
        // Starts at the chunk that holds the first new element. That chunk may already exist,
        // partly filled or left from an earlier shrink, hence the NULL test.
        for (int i = v->size / cs; i < nchunks; i++) {
            if (v->ctab[i] == NULL) {
                v->ctab[i] = (char *) pdc_malloc(pdc,
                        (size_t) cs * v->ced.size, "pdc_vtr_resize");
            }
        }
        if (v->ced.reclaim != NULL) {
            for (int i = v->size; i < n; i++)
                v->ced.reclaim(vtr_elem(v, i));
        }
        v->size = n;
    }
}

void *pdc__vtr_at(const pdc_vtr *v, int idx)
{
    if (idx < 0 || idx >= v->size) {
        index_error(v->pdc, idx, "pdc__vtr_at");
        return NULL;
    }
    return vtr_elem(v, idx);
}

void *pdc__vtr_top(const pdc_vtr *v)
{
    // An empty vector gives NULL without raising an error, unlike pdc__vtr_at and pdc_vtr_pop.
    if (v->size == 0)
        return NULL;
    return vtr_elem(v, v->size - 1);
}

// Appends one element and returns its storage for the caller to fill. Without a reclaim callback
// the bytes are not initialized, and may be those of an element popped earlier.
void *pdc__vtr_push(pdc_vtr *v)
{
    int idx = v->size;
    int cs = idx / v->chunk_size;

    // The chunk needed is at most one past the table, so growing by ctab_incr, which is at least
    // 1, is enough.
    if (cs >= v->ctab_size)
        pdc_vtr_grow_ctab(v, v->ctab_size + v->ctab_incr);
    if (v->ctab[cs] == NULL)
        v->ctab[cs] = (char *) pdc_malloc(v->pdc,
                (size_t) v->chunk_size * v->ced.size, "pdc__vtr_push");
    ++v->size;
    char *item = vtr_elem(v, idx);
    if (v->ced.reclaim != NULL)
        v->ced.reclaim(item);
    return item;
}

void pdc_vtr_pop(pdc_vtr *v)
{
    if (v->size == 0) {
        pdc_error(v->pdc, 1928, "pdc_vtr_pop", NULL, NULL, NULL);
        return;
    }
    --v->size;
    if (v->ced.release != NULL)
        v->ced.release(v->context, vtr_elem(v, v->size));
}

/* ===== bit vector ========================================================= */

void pdc_bvtr_dflt_parms(pdc_bvtr_parms *vp)
{
    *vp = bvtr_dflt_parms;
}

pdc_bvtr *pdc_bvtr_new(pdc_core *pdc, const pdc_bvtr_parms *parms)
{
    if (parms == NULL)
        parms = &bvtr_dflt_parms;

    pdc_bvtr *v = (pdc_bvtr *) pdc_malloc(pdc, sizeof(pdc_bvtr),
                                          "pdc_bvtr_new");

    v->pdc = pdc;
    v->ctab = NULL;
    v->ctab_size = 0;
    v->ctab_incr = parms->ctab_incr > 0 ? parms->ctab_incr : 1;
    v->chunk_size = parms->chunk_size > 0 ? parms->chunk_size : 1;
    v->size = 0;
    // One byte pattern fills whole chunks, so all bits of a new chunk start with the same value.
    v->init_char = (char) (parms->init_value ? 0xFF : 0x00);

    if (parms->init_n_bits != 0) {
        if (pdc_try(pdc, [&] { pdc_bvtr_resize(v, parms->init_n_bits); })) {
            pdc_bvtr_delete(v);
            pdc_rethrow(pdc);
            return NULL;
        }
    }
    return v;
}

void pdc_bvtr_delete(pdc_bvtr *v)
{
    pdc_core *pdc = v->pdc;

    for (int i = 0; i < v->ctab_size && v->ctab[i] != NULL; i++)
        pdc_free(pdc, v->ctab[i]);
    pdc_free(pdc, v->ctab);
    pdc_free(pdc, v);
}

// Works in whole chunks, and size counts bytes, not bits. With chunk_size 1000, a request for 10
// bits needs 2 bytes, gets one chunk and sets size to 1000, so bits 0 to 7999 become usable.
// Repeating that request takes the shrink branch and changes nothing. Bits in chunks that are kept
// hold their values; only new chunks get the initial value.
void pdc_bvtr_resize(pdc_bvtr *v, int n_bits)
{
    pdc_core *pdc = v->pdc;

    if (n_bits < 0) {
        PDC_ASSERT(pdc, n_bits >= 0);
        return;
    }

    int cs = v->chunk_size;
    int nbytes = (int) (((long long) n_bits + 7) / 8);
    int nchunks = nbytes / cs + (nbytes % cs ? 1 : 0);

    if (nbytes < v->size) {
        for (int i = nchunks; i < v->ctab_size; i++) {
            pdc_free(pdc, v->ctab[i]);
            v->ctab[i] = NULL;
        }
        v->ctab_size = nchunks;
        v->size = nchunks * cs;
    } else if (nbytes > v->size) {
        // The table gets its full length at once, but ctab_size still counts only the chunks that
        // exist. It rises in the loop below.
        char **ctab = (char **) pdc_realloc(pdc, v->ctab,
                (size_t) nchunks * sizeof(char *), "pdc_bvtr_resize");
        v->ctab = ctab;
        for (int i = v->ctab_size; i < nchunks; i++)
            ctab[i] = NULL;
        /* the chunks join one by one, so that the vector stays whole when
         * an allocation fails */
        for (int i = v->ctab_size; i < nchunks; i++) {
            ctab[i] = (char *) pdc_malloc(pdc, (size_t) cs,
                                          "pdc_bvtr_resize");
            std::memset(ctab[i], (unsigned char) v->init_char, (size_t) cs);
            v->ctab_size = i + 1;
            v->size = v->ctab_size * cs;
        }
    }
}

static inline char *bvtr_byte(const pdc_bvtr *v, int n, const char *fn)
{
    // The sign needs its own test, since -1 / 8 is 0 in C++ and would pass as byte 0. The upper
    // limit is the allocated size, so bits beyond the number last requested are accepted up to the
    // end of the chunk.
    if (n < 0 || n / 8 >= v->size) {
        index_error(v->pdc, n, fn);
        return NULL;
    }
    int i = n / 8;
    return &v->ctab[i / v->chunk_size][i % v->chunk_size];
}

pdc_bool pdc_bvtr_getbit(const pdc_bvtr *v, int n)
{
    char *b = bvtr_byte(v, n, "pdc_bvtr_getbit");
    if (b == NULL)
        return pdc_false;
    // The comparison turns the masked bit into plain true or false; an index out of range has
    // already raised an error and reads as false.
    return (*b & (1 << (n % 8))) != 0;
}

void pdc_bvtr_setbit(const pdc_bvtr *v, int n)
{
    char *b = bvtr_byte(v, n, "pdc_bvtr_setbit");
    if (b != NULL)
        *b = (char) (*b | (1 << (n % 8)));
}

void pdc_bvtr_clrbit(const pdc_bvtr *v, int n)
{
    char *b = bvtr_byte(v, n, "pdc_bvtr_clrbit");
    if (b != NULL)
        *b = (char) (*b & ~(1 << (n % 8)));
}

/* ===== handle vector ====================================================== */

void pdc_hvtr_dflt_parms(pdc_hvtr_parms *vp)
{
    *vp = hvtr_dflt_parms;
}

// The same split as in vtr_elem, but the table holds chunk records whose data may be NULL. The
// caller must know that the chunk is allocated.
static inline char *hvtr_elem(const pdc_hvtr *v, int idx)
{
    return v->ctab[idx / v->chunk_size].data
         + (size_t) (idx % v->chunk_size) * v->ced.size;
}

// The free slots form a ring closed by end_items, so linking and unlinking need no special case
// for an empty list. free_items repeats the head's next pointer, and each of the three list
// helpers must refresh it. The ring holds the address of end_items, which lies inside the vector,
// so the vector itself must not be moved.
static inline void hvtr_link_front(pdc_hvtr *v, pdc_link *l)
{
    pdc_link *head = &v->end_items;
    l->prev = head;
    l->next = head->next;
    head->next->prev = l;
    head->next = l;
    v->free_items = head->next;
}

static inline void hvtr_link_back(pdc_hvtr *v, pdc_link *l)
{
    pdc_link *head = &v->end_items;
    l->next = head;
    l->prev = head->prev;
    head->prev->next = l;
    head->prev = l;
    v->free_items = head->next;
}

// Joins the two neighbours and leaves the slot's own pointers as they were, so a slot must not be
// unlinked twice.
static inline void hvtr_unlink(pdc_hvtr *v, pdc_link *l)
{
    l->prev->next = l->next;
    l->next->prev = l->prev;
    v->free_items = v->end_items.next;
}

pdc_hvtr *pdc_hvtr_new(pdc_core *pdc, const pdc_ced *ced, void *context,
                       const pdc_hvtr_parms *parms)
{
    if (parms == NULL)
        parms = &hvtr_dflt_parms;

    pdc_hvtr *v = (pdc_hvtr *) pdc_malloc(pdc, sizeof(pdc_hvtr),
                                          "pdc_hvtr_new");

    v->pdc = pdc;
    v->ced = *ced;
    /* a free slot holds its link: the element must take one, aligned */
    if (v->ced.size < sizeof(pdc_link))
        v->ced.size = sizeof(pdc_link);
    // Rounds up to a multiple of the link's alignment, so that the link at the start of each slot
    // in a chunk is aligned. With an alignment of 8, a size of 30 becomes 32.
    v->ced.size = (v->ced.size + alignof(pdc_link) - 1)
                & ~(alignof(pdc_link) - 1);
    v->context = context ? context : pdc;
    v->ctab = NULL;
    v->ctab_size = 0;
    v->ctab_incr = parms->ctab_incr > 0 ? parms->ctab_incr : 1;
    v->chunk_size = parms->chunk_size > 0 ? parms->chunk_size : 1;
    v->size = 0;
    v->end_items.idx = -1;
    // A ring of the head alone means that there are no free slots; pdc_hvtr_reclaim_item tests for
    // this by comparing free_items with the head.
    v->end_items.prev = v->end_items.next = &v->end_items;
    v->free_items = &v->end_items;
    v->end_chunks.data = NULL;
    v->end_chunks.n_items = 0;
    v->end_chunks.next = NULL;
    v->free_chunks = &v->end_chunks;
    v->free_mask = NULL;

    if (pdc_try(pdc, [&] {
            pdc_bvtr_parms bp = bvtr_dflt_parms;
            // A set bit marks a free slot. Starting with all bits set means that slots added by a
            // later growth count as free without further work.
            bp.init_value = pdc_true;
            v->free_mask = pdc_bvtr_new(pdc, &bp);
        })) {
        pdc_hvtr_delete(v);
        pdc_rethrow(pdc);
        return NULL;
    }
    return v;
}

void pdc_hvtr_delete(pdc_hvtr *v)
{
    pdc_core *pdc = v->pdc;

    // The mask is missing when its own creation failed in pdc_hvtr_new; no slot was ever handed
    // out then.
    if (v->ced.release != NULL && v->free_mask != NULL) {
        for (int i = 0; i < v->size; i++) {
            // Only slots in use are released. A free slot contains a link in place of an element,
            // and an unallocated chunk has no slots to visit.
            if (v->ctab[i / v->chunk_size].data != NULL
                    && !pdc_bvtr_getbit(v->free_mask, i))
                v->ced.release(v->context, hvtr_elem(v, i));
        }
    }
    for (int i = 0; i < v->ctab_size; i++)
        pdc_free(pdc, v->ctab[i].data);
    pdc_free(pdc, v->ctab);
    if (v->free_mask != NULL)
        pdc_bvtr_delete(v->free_mask);
    pdc_free(pdc, v);
}

// Hands out a slot and returns its index as the handle. A free slot is used first; failing that,
// an unallocated chunk gets its memory, and only when no such chunk is left does the table grow.
// With chunk_size 4 and ctab_incr 2, the first call sets size to 8, allocates chunk 0, returns 0
// and puts 1, 2 and 3 on the free list.
int pdc_hvtr_reclaim_item(pdc_hvtr *v)
{
    pdc_core *pdc = v->pdc;
    int idx;

    if (v->free_items == &v->end_items) {
        if (v->free_chunks == &v->end_chunks) {
            int old = v->ctab_size;
            int nslots = old + v->ctab_incr;
            int nsize = v->size + v->chunk_size * v->ctab_incr;

            /* the mask first: a larger mask is harmless if the table
             * cannot grow */
            pdc_bvtr_resize(v->free_mask, nsize);
            pdc_chunk *ctab = (pdc_chunk *) pdc_realloc(pdc, v->ctab,
                    (size_t) nslots * sizeof(pdc_chunk),
                    "pdc_hvtr_reclaim_item");
            /* the list of chunk slots is empty here, so nothing points
             * into the old table */
            v->ctab = ctab;
            for (int i = old; i < nslots; i++) {
                ctab[i].data = NULL;
                ctab[i].n_items = 0;
                ctab[i].next = (i + 1 < nslots) ? &ctab[i + 1]
                                                : &v->end_chunks;
            }
            v->free_chunks = &ctab[old];
            v->ctab_size = nslots;
            v->size = nsize;
        }

        pdc_chunk *chunk = v->free_chunks;
        // If this allocation fails, the chunk is still first in free_chunks with data NULL, so the
        // next call can try it again.
        chunk->data = (char *) pdc_malloc(pdc,
                (size_t) v->chunk_size * v->ced.size,
                "pdc_hvtr_reclaim_item");
        v->free_chunks = chunk->next;
        chunk->next = NULL;

        idx = (int) (chunk - v->ctab) * v->chunk_size;
        // Slot 0 of the chunk goes to the caller and is left out. The others join at the back, so
        // they are handed out in rising order.
        for (int i = 1; i < v->chunk_size; i++) {
            pdc_link *l = (pdc_link *) hvtr_elem(v, idx + i);
            l->idx = idx + i;
            hvtr_link_back(v, l);
        }
    } else {
        pdc_link *l = v->free_items;
        idx = l->idx;
        hvtr_unlink(v, l);
    }

    pdc_bvtr_clrbit(v->free_mask, idx);
    v->ctab[idx / v->chunk_size].n_items++;
    // The slot may still hold its old link, so the callback has to set every field that matters.
    // Without a callback the caller gets the bytes as they are.
    if (v->ced.reclaim != NULL)
        v->ced.reclaim(hvtr_elem(v, idx));
    return idx;
}

// Gives a slot back and frees its chunk once no slot in it is in use. The index may be handed out
// again at once, since a released slot goes to the front of the list; a caller must therefore drop
// its handle.
void pdc_hvtr_release_item(pdc_hvtr *v, int idx)
{
    // The range is tested first so that the mask is read only for valid indexes. A set bit means
    // that the slot is free already, so a second release raises the index error instead of linking
    // it twice.
    if (idx < 0 || idx >= v->size || pdc_bvtr_getbit(v->free_mask, idx)) {
        index_error(v->pdc, idx, "pdc_hvtr_release_item");
        return;
    }

    char *item = hvtr_elem(v, idx);
    // The callback must run before the link is written, because the link overwrites the start of
    // the element.
    if (v->ced.release != NULL)
        v->ced.release(v->context, item);

    pdc_bvtr_setbit(v->free_mask, idx);
    pdc_link *l = (pdc_link *) item;
    l->idx = idx;
    hvtr_link_front(v, l);

    pdc_chunk *chunk = &v->ctab[idx / v->chunk_size];
    // With no slot in use, all slots of the chunk are on the free list, including the one just
    // linked. Each has to leave the list before the memory goes, or the list would run through
    // freed storage.
    if (--chunk->n_items == 0) {
        int first = (int) (chunk - v->ctab) * v->chunk_size;
        for (int i = 0; i < v->chunk_size; i++)
            hvtr_unlink(v, (pdc_link *) hvtr_elem(v, first + i));
        pdc_free(v->pdc, chunk->data);
        chunk->data = NULL;
        // The chunk record stays in the table, so the indexes of other chunks do not shift. It is
        // first in line when memory for a chunk is next needed.
        chunk->next = v->free_chunks;
        v->free_chunks = chunk;
    }
}

pdc_bool pdc_hvtr_check_idx(const pdc_hvtr *v, int idx)
{
    // The range tests come first, so a wrong index just gives false here and does not raise the
    // error of pdc_bvtr_getbit.
    return idx >= 0 && idx < v->size && !pdc_bvtr_getbit(v->free_mask, idx);
}

void *pdc__hvtr_at(const pdc_hvtr *v, int idx)
{
    if (!pdc_hvtr_check_idx(v, idx)) {
        index_error(v->pdc, idx, "pdc__hvtr_at");
        return NULL;
    }
    return hvtr_elem(v, idx);
}

/* ===== item pool ========================================================== */

pdc_mempool *pdc_mp_new(pdc_core *pdc, size_t item_size)
{
    pdc_mempool *mp = (pdc_mempool *) pdc_malloc(pdc, sizeof(pdc_mempool),
                                                 "pdc_mp_new");
    /* the core makes its string pools while errors are still ignored */
    if (mp == NULL)
        return NULL;

    // A free item stores the list pointer in its own memory, so it must be at least that large.
    if (item_size < sizeof(mp_item))
        item_size = sizeof(mp_item);
    mp->pdc = pdc;
    mp->pool_tab = NULL;
    mp->free_list = NULL;
    mp->pool_incr = 1000;
    mp->ptab_cap = 0;
    mp->ptab_size = 0;
    mp->ptab_incr = 100;
    // Rounds up to a multiple of 8, so items in a block stay aligned to 8 bytes relative to its
    // start: 20 becomes 27 & ~7 = 24.
    mp->item_size = (item_size + 7) & ~(size_t) 7;
    return mp;
}

void pdc_mp_delete(pdc_mempool *mp)
{
    if (mp == NULL)
        return;
    pdc_core *pdc = mp->pdc;
    // Frees whole blocks, whether or not their items were given back, so pointers to items of this
    // pool end here.
    for (size_t i = 0; i < mp->ptab_size; i++)
        pdc_free(pdc, mp->pool_tab[i]);
    pdc_free(pdc, mp->pool_tab);
    pdc_free(pdc, mp);
}

void *pdc_mp_alloc(pdc_mempool *mp)
{
    pdc_core *pdc = mp->pdc;

    // Runs only when the free list is empty. One block of pool_incr items is allocated and
    // threaded onto the list, so most calls just take the first entry.
    if (mp->free_list == NULL) {
        if (mp->ptab_size == mp->ptab_cap) {
            char **tab = (char **) pdc_realloc(pdc, mp->pool_tab,
                    (mp->ptab_cap + mp->ptab_incr) * sizeof(char *),
                    "pdc_mp_alloc");
            mp->pool_tab = tab;
            // The capacity is raised only after the reallocation has succeeded, so it always
            // matches the table.
            mp->ptab_cap += mp->ptab_incr;
        }
        char *block = (char *) pdc_malloc(pdc, mp->pool_incr * mp->item_size,
                                          "pdc_mp_alloc");
        // The block is entered in the table before its items are used, as pdc_mp_delete finds the
        // memory only there.
        mp->pool_tab[mp->ptab_size++] = block;

        for (size_t i = 0; i < mp->pool_incr; i++) {
            mp_item *item = (mp_item *) (block + i * mp->item_size);
            item->next = mp->free_list;
            mp->free_list = item;
        }
    }

    mp_item *item = mp->free_list;
    mp->free_list = item->next;
    return item;
}

// Puts the item at the front of the list, so it is the next to be handed out. The item must belong
// to this pool and be in use; its first bytes are overwritten by the list pointer, and its block
// is kept until pdc_mp_delete.
void pdc_mp_free(pdc_mempool *mp, void *item)
{
    mp_item *it = (mp_item *) item;
    it->next = mp->free_list;
    mp->free_list = it;
}

/* ===== named branch tree ================================================== */

static const char utf8_bom[] = "\xEF\xBB\xBF";

static inline const char *skip_bom(const char *s)
{
    // strncmp stops at the end of the string, so names shorter than three bytes are fine.
    return std::strncmp(s, utf8_bom, 3) == 0 ? s + 3 : s;
}

/* next path element of s (elements separated by runs of '.'); returns its
 * start and length, or NULL at the end */
static const char *next_element(const char **s, size_t *len)
{
    const char *p = *s;
    // Dots at the start, at the end or in a row make no empty elements: \"a..b.\" gives a, b and
    // then NULL.
    while (*p == '.')
        p++;
    if (*p == 0) {
        *s = p;
        return NULL;
    }
    const char *start = p;
    while (*p != 0 && *p != '.')
        p++;
    *len = (size_t) (p - start);
    *s = p;
    return start;
}

/* child name equal to the element, ignoring a byte-order mark on either */
static pdc_bool element_matches(const char *name, const char *elem,
                                size_t len)
{
    const char *e = elem;
    if (len >= 3 && std::strncmp(e, utf8_bom, 3) == 0) {
        e += 3;
        len -= 3;
    }
    name = skip_bom(name);
    // The second test rejects names that merely begin with the element: \"ab\" agrees with the
    // start of \"abc\", but name[2] is not 0. It is reached only if the first len bytes agree, so
    // name[len] is within the string.
    return std::strncmp(name, e, len) == 0 && name[len] == 0;
}

pdc_branch *pdc_init_tree(pdc_core *pdc)
{
    return pdc_create_treebranch(pdc, NULL, "__tree__root__", NULL, 0, 0,
                                 NULL, NULL);
}

// Walks pathname from root and adds its last element as a new child; for \"a.b.c\", a and b must
// exist and c is created. Path errors return NULL with errcode set, and name_p then names the
// missing element or the existing child where there is one. On success the branch keeps data,
// which pdc_cleanup_treebranch frees later; on failure data stays with the caller.
pdc_branch *pdc_create_treebranch(pdc_core *pdc, pdc_branch *root,
                                  const char *pathname, void *data,
                                  int flags, int size,
                                  pdc_branch_error *errcode,
                                  const char **name_p)
{
    static const char *fn = "pdc_create_treebranch";
    pdc_branch *parent = NULL;
    char *name = NULL;

    if (errcode != NULL)
        *errcode = tree_ok;
    if (name_p != NULL)
        *name_p = "";

    // Without a root the name is taken whole, not split at dots, and the branch has no parent.
    if (root == NULL) {
        size_t n = std::strlen(pathname);
        name = (char *) pdc_malloc(pdc, n + 1, fn);
        std::memcpy(name, pathname, n + 1);
    } else {
        const char *s = pathname;
        size_t len = 0;
        const char *elem = next_element(&s, &len);
        pdc_branch *cur = root;

        if (elem == NULL) {
            if (errcode != NULL)
                *errcode = tree_notfound;
            return NULL;
        }
        for (;;) {
            // A branch made as a leaf has no array for children, so nalloc 0 identifies it. The
            // test is repeated at each level, as the path may run into a leaf anywhere.
            if (cur->nalloc == 0) {
                if (errcode != NULL)
                    *errcode = tree_isleaf;
                return NULL;
            }
            size_t nlen = 0;
            // Reads one element ahead: only when nothing follows is elem the new name; otherwise
            // it must match an existing child.
            const char *nelem = next_element(&s, &nlen);
            if (nelem == NULL)
                break;      /* elem is the new name */

            pdc_branch *kid = NULL;
            for (int i = 0; i < cur->nkids; i++) {
                if (element_matches(cur->kids[i]->name, elem, len)) {
                    kid = cur->kids[i];
                    break;
                }
            }
            if (kid == NULL) {
                if (errcode != NULL)
                    *errcode = tree_notfound;
                if (name_p != NULL) {
                    const char *e = elem;
                    size_t el = len;
                    if (el >= 3 && std::strncmp(e, utf8_bom, 3) == 0) {
                        e += 3;
                        el -= 3;
                    }
                    // The name is copied because the element lies inside pathname and is not ended
                    // by a zero byte. The copy is in temporary memory, so it should not be kept
                    // for long.
                    char *tmp = (char *) pdc_malloc_tmp(pdc, el + 1, fn,
                                                        NULL, NULL);
                    std::memcpy(tmp, e, el);
                    tmp[el] = 0;
                    *name_p = tmp;
                }
                return NULL;
            }
            cur = kid;
            elem = nelem;
            len = nlen;
        }
        parent = cur;

        /* the new name: the last element, marked as UTF-8 when the path
         * is */
        pdc_bool bom = std::strncmp(pathname, utf8_bom, 3) == 0;
        if (len >= 3 && std::strncmp(elem, utf8_bom, 3) == 0) {
            elem += 3;
            len -= 3;
        }
        size_t off = bom ? 3 : 0;
        name = (char *) pdc_malloc(pdc, off + len + 1, fn);
        if (bom)
            std::memcpy(name, utf8_bom, 3);
        std::memcpy(name + off, elem, len);
        name[off + len] = 0;

        for (int i = 0; i < parent->nkids; i++) {
            if (std::strcmp(parent->kids[i]->name, name) == 0) {
                if (errcode != NULL)
                    *errcode = tree_nameexists;
                if (name_p != NULL)
                    *name_p = parent->kids[i]->name;
                pdc_free(pdc, name);
                return NULL;
            }
        }
    }

    pdc_branch *branch = NULL;
    // The allocations that can fail come before the branch is entered in its parent, so the
    // cleanup below can free branch and name without leaving a pointer to them in the tree.
    if (pdc_try(pdc, [&] {
            branch = (pdc_branch *) pdc_calloc(pdc, sizeof(pdc_branch), fn);
            branch->name = name;
            branch->data = data;
            branch->parent = parent;
            if (!(flags & PDC_TREE_ISLEAF)) {
                branch->kids = (pdc_branch **) pdc_malloc(pdc,
                        5 * sizeof(pdc_branch *), fn);
                branch->nalloc = 5;
            }
            if (parent != NULL) {
                // The array doubles when full, from 5 to 10 to 20. It moves when this happens, so
                // an array obtained from pdc_get_kids_treebranch may be stale after a child is
                // added.
                if (parent->nkids == parent->nalloc) {
                    int n = 2 * parent->nalloc;
                    pdc_branch **kids = (pdc_branch **) pdc_realloc(pdc,
                            parent->kids, (size_t) n * sizeof(pdc_branch *),
                            fn);
                    parent->kids = kids;
                    parent->nalloc = n;
                }
                parent->kids[parent->nkids++] = branch;
                // Inheriting overwrites the first size bytes of data with the parent's, so values
                // the caller put there before the call are lost. Both blocks must be at least size
                // bytes long.
                if ((flags & PDC_TREE_INHERIT) && parent->data != NULL
                        && data != NULL && size > 0)
                    std::memcpy(data, parent->data, (size_t) size);
            }
        })) {
        if (branch != NULL) {
            pdc_free(pdc, branch->kids);
            pdc_free(pdc, branch);
        }
        pdc_free(pdc, name);
        pdc_rethrow(pdc);
        return NULL;
    }
    return branch;
}

// Appends a dot to the name. Path elements are split at dots and can never contain one, so the
// branch is no longer found by path and its old name can be used again. It stays among the
// parent's children with its data. The name may move, so a pointer from pdc_get_name_treebranch
// must be fetched again.
void pdc_deactivate_name_treebranch(pdc_core *pdc, pdc_branch *branch)
{
    size_t n = std::strlen(branch->name);
    char *name = (char *) pdc_realloc(pdc, branch->name, n + 2,
                                      "pdc_deactivate_name_treebranch");
    name[n] = '.';
    name[n + 1] = 0;
    branch->name = name;
}

char *pdc_get_name_treebranch(pdc_branch *branch)
{
    return branch->name;
}

pdc_branch *pdc_get_parent_treebranch(pdc_branch *branch)
{
    return branch->parent;
}

void *pdc_get_data_treebranch(pdc_branch *branch)
{
    return branch->data;
}

pdc_branch **pdc_get_kids_treebranch(pdc_branch *branch, int *nkids)
{
    *nkids = branch->nkids;
    return branch->kids;
}

// Frees the children first, then the branch with its name and data, so data must be memory that
// pdc_free accepts. The parent's array still lists the branch afterwards; call this on the root of
// a tree that is no longer needed.
void pdc_cleanup_treebranch(pdc_core *pdc, pdc_branch *branch)
{
    for (int i = 0; i < branch->nkids; i++)
        pdc_cleanup_treebranch(pdc, branch->kids[i]);
    pdc_free(pdc, branch->kids);
    pdc_free(pdc, branch->name);
    pdc_free(pdc, branch->data);
    pdc_free(pdc, branch);
}

/* ===== searching and random numbers ======================================= */

int pdc_name2idx(const char **names, int size, const char *name)
{
    // The names must be in strcmp order. A size of 0 skips the loop and gives -1.
    int lo = 0, hi = size - 1;

    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int cmp = std::strcmp(name, names[mid]);
        if (cmp == 0)
            return mid;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

// Tests the elements from the front and returns the first match, so the array needs no order.
// compar gets the key first and the element second, and returns 0 for equal.
void *pdc_lfind(const void *key, const void *base, size_t *nmemb,
                size_t size, int (*compar)(const void *, const void *))
{
    const char *p = (const char *) base;

    for (size_t i = 0; i < *nmemb; i++, p += size) {
        if (compar(key, p) == 0)
            return (void *) p;
    }
    return NULL;
}

int pdc_rand(pdc_core *pdc)
{
    // A linear congruential step; the result is bits 16 to 30 of the new state, hence 0 to 32767.
    // From state 1 the new state is 1103527590, which gives 16838. Higher bits never flow down, so
    // a state type of 32 bits or more yields the same sequence.
    uint64_t r = (uint64_t) pdc->last_rand * 1103515245u + 12345u;
    pdc->last_rand = (pdc_ulong) r;
    return (int) ((r >> 16) & 0x7FFF);
}

void pdc_srand(pdc_core *pdc, unsigned int seed)
{
    // The state lives in the core, so each core has its own sequence, and setting the same seed
    // repeats it.
    pdc->last_rand = seed;
}
