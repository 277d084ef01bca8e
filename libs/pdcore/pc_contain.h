/* Containers of the core: chunked vectors (pdc_vtr), bit vectors
 * (pdc_bvtr), handle vectors (pdc_hvtr), the item pool (pdc_mempool), the
 * named branch tree, binary and linear search and the random generator. */
#ifndef PC_CONTAIN_H
#define PC_CONTAIN_H

#include <cstddef>

#include "pc_core.h"

/* ---- element descriptor -------------------------------------------------- */
typedef struct {
    size_t size;                                /* bytes per element */
    void (*reclaim)(void *item);                /* initialise; NULL: none */
    void (*release)(void *context, void *item); /* release; NULL: none */
    int (*compare)(const void *a, const void *b); /* for the users */
} pdc_ced;

/* ---- chunked vector ------------------------------------------------------ */
typedef struct {
    int init_size;      /* elements created at once */
    int chunk_size;     /* elements per chunk */
    int ctab_incr;      /* chunk slots added when the table is full */
} pdc_vtr_parms;

extern const pdc_vtr_parms vtr_dflt_parms;

typedef struct pdc_vtr_s {
    pdc_core *pdc;
    pdc_ced ced;
    void *context;
    char **ctab;
    int ctab_size;
    int ctab_incr;
    int chunk_size;
    int size;
} pdc_vtr;

void pdc_vtr_dflt_parms(pdc_vtr_parms *vp);
pdc_vtr *pdc_vtr_new(pdc_core *pdc, const pdc_ced *ced, void *context,
                     const pdc_vtr_parms *parms);
void pdc_vtr_delete(pdc_vtr *v);
int pdc_vtr_size(const pdc_vtr *v);
void pdc_vtr_resize(pdc_vtr *v, int n);
void *pdc__vtr_at(const pdc_vtr *v, int idx);
void *pdc__vtr_top(const pdc_vtr *v);
void *pdc__vtr_push(pdc_vtr *v);
void pdc_vtr_pop(pdc_vtr *v);

/* typed access */
#define pdc_vtr_at(v, idx, type) (*((type *) pdc__vtr_at((v), (idx))))
#define pdc_vtr_top(v, type) (*((type *) pdc__vtr_top(v)))
#define pdc_vtr_push(v, elem, type) (*((type *) pdc__vtr_push(v)) = (elem))
#define pdc_vtr_empty(v) (pdc_vtr_size(v) == 0)

/* ---- bit vector ---------------------------------------------------------- */
typedef struct {
    int init_n_bits;
    pdc_bool init_value;
    int chunk_size;     /* bytes per chunk */
    int ctab_incr;
} pdc_bvtr_parms;

extern const pdc_bvtr_parms bvtr_dflt_parms;

typedef struct pdc_bvtr_s {
    pdc_core *pdc;
    char **ctab;
    int ctab_size;
    int ctab_incr;
    int chunk_size;
    int size;           /* bytes available: ctab_size * chunk_size */
    char init_char;     /* fill byte of new chunks */
} pdc_bvtr;

void pdc_bvtr_dflt_parms(pdc_bvtr_parms *vp);
pdc_bvtr *pdc_bvtr_new(pdc_core *pdc, const pdc_bvtr_parms *parms);
void pdc_bvtr_delete(pdc_bvtr *v);
void pdc_bvtr_resize(pdc_bvtr *v, int n_bits);
pdc_bool pdc_bvtr_getbit(const pdc_bvtr *v, int n);
void pdc_bvtr_setbit(const pdc_bvtr *v, int n);
void pdc_bvtr_clrbit(const pdc_bvtr *v, int n);

/* ---- handle vector ------------------------------------------------------- */
typedef struct pdc_chunk_s pdc_chunk;
struct pdc_chunk_s {
    char *data;         /* the chunk's elements, or NULL */
    int n_items;        /* elements in use */
    pdc_chunk *next;    /* next entry of the list of chunk slots */
};

typedef struct pdc_link_s pdc_link;
struct pdc_link_s {
    int idx;
    pdc_link *prev;
    pdc_link *next;
};

typedef struct {
    int chunk_size;
    int ctab_incr;
} pdc_hvtr_parms;

extern const pdc_hvtr_parms hvtr_dflt_parms;

typedef struct pdc_hvtr_s {
    pdc_core *pdc;
    pdc_ced ced;
    void *context;
    pdc_chunk *ctab;
    int ctab_size;
    int ctab_incr;
    int chunk_size;
    int size;               /* element slots: ctab_size * chunk_size */
    pdc_link *free_items;   /* first free slot (end_items when none) */
    pdc_link end_items;     /* head closing the ring of free slots */
    pdc_chunk *free_chunks; /* first chunk slot without data */
    pdc_chunk end_chunks;   /* head of the list of chunk slots */
    pdc_bvtr *free_mask;    /* bit set while the slot is free */
} pdc_hvtr;

void pdc_hvtr_dflt_parms(pdc_hvtr_parms *vp);
pdc_hvtr *pdc_hvtr_new(pdc_core *pdc, const pdc_ced *ced, void *context,
                       const pdc_hvtr_parms *parms);
void pdc_hvtr_delete(pdc_hvtr *v);
int pdc_hvtr_reclaim_item(pdc_hvtr *v);
void pdc_hvtr_release_item(pdc_hvtr *v, int idx);
pdc_bool pdc_hvtr_check_idx(const pdc_hvtr *v, int idx);
void *pdc__hvtr_at(const pdc_hvtr *v, int idx);

#define pdc_hvtr_at(v, idx, type) (*((type *) pdc__hvtr_at((v), (idx))))

/* ---- item pool ----------------------------------------------------------- */
typedef struct mp_item_s mp_item;
struct mp_item_s {
    mp_item *next;
};

struct pdc_mempool_s {
    pdc_core *pdc;
    char **pool_tab;    /* block pointers */
    mp_item *free_list; /* first free item */
    size_t pool_incr;   /* items per block */
    size_t ptab_cap;    /* capacity of pool_tab */
    size_t ptab_size;   /* blocks in use */
    size_t ptab_incr;   /* growth of pool_tab */
    size_t item_size;   /* bytes per item, a multiple of 8 */
};

pdc_mempool *pdc_mp_new(pdc_core *pdc, size_t item_size);
void pdc_mp_delete(pdc_mempool *mp);
void *pdc_mp_alloc(pdc_mempool *mp);
void pdc_mp_free(pdc_mempool *mp, void *item);

/* ---- named branch tree --------------------------------------------------- */
typedef enum {
    tree_ok = 0,
    tree_notfound = 1,
    tree_nameexists = 2,
    tree_isleaf = 3
} pdc_branch_error;

/* flags of pdc_create_treebranch */
#define PDC_TREE_INHERIT 1  /* copy size bytes of the parent's data */
#define PDC_TREE_ISLEAF 2   /* the new branch is a leaf */

typedef struct pdc_branch_s pdc_branch;
struct pdc_branch_s {
    char *name;
    void *data;
    int nalloc;         /* capacity of kids; 0 for a leaf */
    int nkids;
    pdc_branch **kids;
    pdc_branch *parent;
};

pdc_branch *pdc_init_tree(pdc_core *pdc);
pdc_branch *pdc_create_treebranch(pdc_core *pdc, pdc_branch *root,
                                  const char *pathname, void *data,
                                  int flags, int size,
                                  pdc_branch_error *errcode,
                                  const char **name_p);
void pdc_deactivate_name_treebranch(pdc_core *pdc, pdc_branch *branch);
char *pdc_get_name_treebranch(pdc_branch *branch);
pdc_branch *pdc_get_parent_treebranch(pdc_branch *branch);
void *pdc_get_data_treebranch(pdc_branch *branch);
pdc_branch **pdc_get_kids_treebranch(pdc_branch *branch, int *nkids);
void pdc_cleanup_treebranch(pdc_core *pdc, pdc_branch *branch);

/* ---- search and random numbers ------------------------------------------- */
int pdc_name2idx(const char **names, int size, const char *name);
void *pdc_lfind(const void *key, const void *base, size_t *nmemb,
                size_t size, int (*compar)(const void *, const void *));
int pdc_rand(pdc_core *pdc);
void pdc_srand(pdc_core *pdc, unsigned int seed);

#endif /* PC_CONTAIN_H */
