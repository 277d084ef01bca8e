/* Resources (named entries of eleven categories, configured through
 * parameters and a resource file), virtual files and the file search. */
#ifndef PC_RESOURCE_H
#define PC_RESOURCE_H

#include <cstddef>

#include "pc_core.h"
#include "pc_file.h"

/* Declares the records and entry points for named resources, for files held in memory and for
   opening a file by search. A resource list heads a chain of categories, and each category heads
   its own chain of entries, so a lookup narrows first by category name and then by entry name or
   number. Virtual files form a separate chain of named nodes. The functions take the core as their
   first argument. */
struct pdc_keyconn_s;
typedef struct pdc_keyconn_s pdc_keyconn;

typedef enum {
    pdc_FontOutline = 0,
    pdc_FontAFM = 1,
    pdc_FontPFM = 2,
    pdc_HostFont = 3,
    pdc_Encoding = 4,
    pdc_ICCProfile = 5,
    pdc_StandardOutputIntent = 6,
    pdc_SearchPath = 7,
    pdc_CMap = 8,
    pdc_GlyphList = 9,
    pdc_CodeList = 10
} pdc_rescategory;

/* category names (compared ignoring ASCII case) */
extern const pdc_keyconn pdc_rescategories[];

/* Entries are linked both ways, so one can be taken out of its chain without walking it from the
   front; when it is the first one, the kids pointer of its category has to move on as well. */
typedef struct pdc_res_s pdc_res;
struct pdc_res_s {
    char *name;
    char *value;        /* NULL for SearchPath entries */
    pdc_res *prev;
    pdc_res *next;
};

typedef struct pdc_category_s pdc_category;
struct pdc_category_s {
    char *category;     /* the name as first given */
    pdc_res *kids;
    /* Categories link forward only, so unlinking one needs its predecessor; pdc_delete_rescategory
       takes prevcat beside cat for this. */
    pdc_category *next;
};

struct pdc_reslist_s {
    pdc_category *resources;
    pdc_bool filepending;
    char *filename;
};

struct pdc_virtfile_s {
    char *name;
    const void *data;
    /* The length is stored beside the pointer because the data may be binary: a zero byte does not
       mark its end. */
    size_t size;
    pdc_bool iscopy;
    int lockcount;
    pdc_virtfile *next;
};

/* resources */
pdc_reslist *pdc_get_reslist(pdc_core *pdc);
void pdc_delete_reslist(pdc_core *pdc);
pdc_category *pdc_delete_rescategory(pdc_core *pdc, pdc_category *prevcat,
                                     pdc_category *cat, pdc_bool empty);
void pdc_set_resourcefile(pdc_core *pdc, const char *filename);
const char *pdc_get_resourcefile(pdc_core *pdc);
void pdc_read_resourcefile(pdc_core *pdc, const char *filename);
void pdc_add_resource_ext(pdc_core *pdc, const char *category,
                          const char *resname, const char *resvalue,
                          pdc_encoding enc, int codepage);
void pdc_add_resource(pdc_core *pdc, const char *category,
                      const char *resname, const char *resvalue);
const char *pdc_find_resource(pdc_core *pdc, const char *category,
                              const char *name);
const char *pdc_find_resource_nr(pdc_core *pdc, const char *category,
                                 int nr);

/* virtual files */
void pdc__create_pvf(pdc_core *pdc, const char *filename, const void *data,
                     size_t size, const char *optlist);
int pdc__delete_pvf(pdc_core *pdc, const char *filename);
pdc_virtfile *pdc_find_pvf(pdc_core *pdc, const char *filename,
                           pdc_virtfile **lastvfile);
void pdc_lock_pvf(pdc_core *pdc, const char *filename);
void pdc_unlock_pvf(pdc_core *pdc, const char *filename);
void pdc_delete_filesystem(pdc_core *pdc);

/* file search; fullname is a buffer of PDC_FILENAMELEN bytes or NULL */
pdc_file *pdc_fsearch_fopen(pdc_core *pdc, const char *filename,
                            char *fullname, const char *qualifier,
                            int flags);

#endif /* PC_RESOURCE_H */
