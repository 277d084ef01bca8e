/* Core context, memory, temporary memory, numbered errors and try frames.
 *
 * Every pdc_* function takes the core context first.  Errors are raised by
 * pdc_error(), which throws a pdc_exception (a C++ exception); internal
 * protected blocks catch it through pdc_try().  Only the client's try frames
 * (opened through the public interface) hold a jmp_buf: the interface layer
 * catches the exception and jumps there once it is back in plain C territory.
 */
#ifndef PC_CORE_H
#define PC_CORE_H

#ifndef FOLVEX_INTERNAL
#error "pc_core.h is internal to the Folvex library: clients include folvex.h"
#endif

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

/* ---- basic scalar types ---------------------------------------------- */
typedef int pdc_bool;
#define pdc_false 0
#define pdc_true 1
#define pdc_undef (-1)

typedef unsigned char pdc_byte;
typedef unsigned char pdc_uchar;
typedef short pdc_short;
typedef unsigned short pdc_ushort;
typedef int32_t pdc_sint32;
typedef uint32_t pdc_uint32;
typedef long pdc_long;
typedef unsigned long pdc_ulong;
typedef double pdc_scalar;
typedef long pdc_id;
typedef int64_t pdc_off_t;

/* the integer every keyword lookup returns for a missing keyword */
#define pdc_code_notfound (-1234567890)

/* ---- types shared by several clusters --------------------------------- */

/* encoding numbers: negative ones are kinds of font encoding without vector;
 * registered encodings take every number from pdc_firstvarenc up */
typedef enum : int {
    pdc_invalidenc = -5,
    pdc_glyphid = -4,
    pdc_unicode = -3,
    pdc_builtin = -2,
    pdc_cid = -1,
    pdc_winansi = 0,
    pdc_macroman = 1,
    pdc_macroman_apple = 2,
    pdc_ebcdic = 3,
    pdc_ebcdic_37 = 4,
    pdc_ebcdic_winansi = 5,
    pdc_pdfdoc = 6,
    pdc_stdenc = 7,
    pdc_macexpert = 8,
    pdc_firstvarenc = 9
} pdc_encoding;

/* how a text string is to be read (value 6 unassigned) */
typedef enum {
    pdc_auto = 1,
    pdc_auto2 = 2,
    pdc_bytes = 3,
    pdc_bytes2 = 4,
    pdc_utf8 = 5,
    pdc_utf16 = 7,
    pdc_utf16be = 8,
    pdc_utf16le = 9,
    pdc_utf32 = 10
} pdc_text_format;

/* records owned by other clusters of the core (see their headers) */
struct pdc_reslist_s;
struct pdc_virtfile_s;
struct pdc_loggdef_s;
struct pdc_encoding_stack_s;
struct pdc_priv_glyphtab_s;
struct pdc_mempool_s;
typedef struct pdc_reslist_s pdc_reslist;
typedef struct pdc_virtfile_s pdc_virtfile;
typedef struct pdc_loggdef_s pdc_loggdef;
typedef struct pdc_encoding_stack_s pdc_encoding_stack;
typedef struct pdc_priv_glyphtab_s pdc_priv_glyphtab;
typedef struct pdc_mempool_s pdc_mempool;

/* ---- hooks ------------------------------------------------------------ */
typedef void (*pdc_error_fp)(void *opaque, int errortype, const char *msg);
typedef void *(*pdc_alloc_fp)(void *opaque, size_t size, const char *caller);
typedef void *(*pdc_realloc_fp)(void *opaque, void *mem, size_t size,
                                const char *caller);
typedef void (*pdc_free_fp)(void *opaque, void *mem);
typedef void (*pdc_destructor)(void *opaque, void *mem);

/* error type passed to the error handler */
#define PDC_ERRTYPE 12

/* ---- message tables --------------------------------------------------- */
typedef struct {
    int nparms;
    int errnum;
    const char *errmsg;
    const char *ce_msg;
} pdc_error_info;

/* ---- try frames -------------------------------------------------------- */
typedef struct {
    std::jmp_buf jbuf;
} pdc_jmpbuf;

typedef struct pdc_core_priv_s pdc_core_priv;

/* ---- the core context (public part) ------------------------------------ */
typedef struct pdc_core_s {
    pdc_core_priv *pr;
    pdc_reslist *reslist;
    pdc_virtfile *filesystem;
    pdc_loggdef *logg;
    pdc_bool loggenv;
    pdc_encoding_stack *encstack;
    pdc_priv_glyphtab *pglyphtab;
    pdc_mempool *bstr_pool;
    pdc_mempool *ustr_pool;
    struct pdc_optorder_s *optorder; /* sorted option tables, see
                                      * pc_optparse.cpp */
    pdc_ulong last_rand;
    const char *prodname;
    const char *version;
    char *binding;
    pdc_bool unicaplang;
    pdc_bool objorient;
    pdc_bool hastobepos;
    pdc_bool ptfrun;
    pdc_bool smokerun;
    pdc_bool charref;
    pdc_bool escapesequ;
    pdc_bool honorlang;
    int compatibility;
    int floatdigits;
    int uniqueno;
} pdc_core;

/* the exception pdc_error throws; the state lives in the core context */
struct pdc_exception {
    int errnum;
};

/* the memory hooks in force when the client gives none: the process's
 * allocator (caller and opaque are not used) */
void *pdc_default_malloc(void *opaque, size_t size, const char *caller);
void *pdc_default_realloc(void *opaque, void *mem, size_t size,
                          const char *caller);
void pdc_default_free(void *opaque, void *mem);

/* ---- creation and deletion -------------------------------------------- */
pdc_core *pdc_new_core(pdc_error_fp errorhandler, pdc_alloc_fp allocproc,
                       pdc_realloc_fp reallocproc, pdc_free_fp freeproc,
                       void *opaque, const char *prodname,
                       const char *version);
void pdc_delete_core(pdc_core *pdc);

/* ---- memory ------------------------------------------------------------ */
void *pdc_malloc(pdc_core *pdc, size_t size, const char *caller);
void *pdc_calloc(pdc_core *pdc, size_t size, const char *caller);
void *pdc_realloc(pdc_core *pdc, void *mem, size_t size, const char *caller);
void pdc_free(pdc_core *pdc, void *mem);

/* The growth of every table of the library: table (NULL when not yet made)
 * holds *capacity entries of item_size bytes; it becomes room for at least
 * need entries, its capacity doubling from first.  Returns the table,
 * perhaps moved (so a table is referred to by slot numbers, never by
 * pointers into it), with the new entries zero and *capacity updated.  A
 * size beyond what an int counts or a size_t measures raises 1000, like
 * an allocation that fails. */
void *pdc_grow_table(pdc_core *pdc, void *table, int *capacity, int need,
                     int first, size_t item_size, const char *caller);

/* allocation for foreign libraries (zlib, libpng, libtiff): goes through the
 * client's hooks with the caller name, logs like pdc_malloc, never throws;
 * NULL on failure or size 0. */
void *pdc_malloc_nothrow(pdc_core *pdc, size_t size, const char *caller);
void *pdc_realloc_nothrow(pdc_core *pdc, void *mem, size_t size,
                          const char *caller);

/* ---- temporary memory -------------------------------------------------- */
void pdc_tmlist_init(pdc_core *pdc);
void pdc_insert_mem_tmp(pdc_core *pdc, void *memory, void *opaque,
                        pdc_destructor destr);
void *pdc_malloc_tmp(pdc_core *pdc, size_t size, const char *caller,
                     void *opaque, pdc_destructor destr);
void *pdc_calloc_tmp(pdc_core *pdc, size_t size, const char *caller,
                     void *opaque, pdc_destructor destr);
void *pdc_realloc_tmp(pdc_core *pdc, void *mem, size_t size,
                      const char *caller);
void pdc_free_tmp(pdc_core *pdc, void *mem);
void pdc_tmlist_cleanup(pdc_core *pdc);

/* ---- message tables and messages --------------------------------------- */
void pdc_register_errtab(pdc_core *pdc, int et, const pdc_error_info *ei,
                         int n_entries);
const char *pdc_errprintf(pdc_core *pdc, const char *fmt, ...);

void pdc_push_errmsg(pdc_core *pdc, int errnum, const char *parm1,
                     const char *parm2, const char *parm3, const char *parm4);
void pdc_pop_errmsg(pdc_core *pdc);
void pdc_set_errmsg(pdc_core *pdc, int errnum, const char *parm1,
                    const char *parm2, const char *parm3, const char *parm4);
void pdc_set_warnmsg(pdc_core *pdc, int errnum, const char *parm1,
                     const char *parm2, const char *parm3, const char *parm4);
void pdc_warning(pdc_core *pdc, int errnum, const char *parm1,
                 const char *parm2, const char *parm3, const char *parm4);

/* Throws a pdc_exception.  Returns only when the error is ignored (the core
 * is in its error state and errnum is not -1): callers then return their
 * failure value at once. */
void pdc_error(pdc_core *pdc, int errnum, const char *parm1,
               const char *parm2, const char *parm3, const char *parm4);

/* internal assertion: raises 1926 with the source name and line */
void pdc_assert_fail(pdc_core *pdc, const char *file, int line);
#define PDC_ASSERT(pdc, cond) \
    do { if (!(cond)) pdc_assert_fail((pdc), __FILE__, __LINE__); } while (0)

/* report an internal fault to the error handler (type 12); with the default
 * handler the process ends with status 99 */
void pdc_panic(pdc_core *pdc, const char *fmt, ...);

/* ---- try frames -------------------------------------------------------- */
pdc_jmpbuf *pdc_jbuf(pdc_core *pdc);
void pdc_exit_try(pdc_core *pdc);
int pdc_catch_intern(pdc_core *pdc);
int pdc_catch_extern(pdc_core *pdc);
void pdc_rethrow(pdc_core *pdc);
void pdc_check_rethrow(pdc_core *pdc);

/* The innermost frame, or NULL; the interface layer jumps to it after it has
 * caught an exception that a client frame must receive. */
pdc_jmpbuf *pdc_current_jbuf(pdc_core *pdc);

/* Turns an exception that is not a pdc_exception, caught by a protected
 * block or by the interface's trap, into the numbered error it stands for:
 * 1000 for an exhausted allocator (nomem), 1926 naming file and line
 * otherwise.  Leaves the error state as pdc_error() leaves it and returns;
 * without any try frame it ends the process as pdc_error() does.  Call it
 * from inside the catch handler. */
void pdc_error_foreign(pdc_core *pdc, pdc_bool nomem, const char *file,
                       int line);

/* Opens the level of an internal protected block.  Such a level holds no
 * jump buffer (the block catches the exception itself), so opening it
 * needs no memory and never fails. */
void pdc_enter_try(pdc_core *pdc);

/* Internal protected block: opens a level, runs body, closes the level.
 * Returns true when an exception was raised inside; the error state is then
 * cleared and the caller undoes its work and calls pdc_rethrow().  Any other
 * exception that leaves body is turned into its numbered error first. */
template <class F>
inline bool pdc_try(pdc_core *pdc, F &&body)
{
    try {
        pdc_enter_try(pdc);
        body();
    } catch (const pdc_exception &) {
    } catch (const std::bad_alloc &) {
        pdc_error_foreign(pdc, pdc_true, __FILE__, __LINE__);
    } catch (...) {
        pdc_error_foreign(pdc, pdc_false, __FILE__, __LINE__);
    }
    return pdc_catch_intern(pdc) != 0;
}

/* ---- queries and entry ------------------------------------------------- */
int pdc_get_errnum(pdc_core *pdc);
const char *pdc_get_errmsg(pdc_core *pdc);
const char *pdc_get_apiname(pdc_core *pdc);
const char *pdc_get_errpref(pdc_core *pdc);
pdc_bool pdc_in_error(pdc_core *pdc);
/* apiname must stay valid after the call (a literal): it is copied only
 * when asked for */
pdc_bool pdc_enter_api(pdc_core *pdc, const char *apiname);

/* number of the frame stack's innermost entry (-1: none), and the value it
 * had when the current interface call was entered */
int pdc_get_x_sp(pdc_core *pdc);
int pdc_get_x_sp0(pdc_core *pdc);

/* the core's own message table (1000-1999) */
extern const pdc_error_info pdc_core_errors[];
extern const int pdc_core_errors_count;

#endif /* PC_CORE_H */
