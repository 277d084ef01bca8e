/* Core context, memory, temporary memory, numbered errors and try frames. */
#include "pc_core.h"
#include "pc_optparse.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc_chartabs.h"
#include "pc_encoding.h"
#include "pc_logging.h"
#include "pc_printf.h"
#include "pc_resource.h"
#include "pc_string.h"

namespace {

/* log classes used by the core itself */
constexpr int LOG_API = 1;
constexpr int LOG_MEMORY = 7;
constexpr int LOG_WARNING = 17;

// One slot per thousand of error numbers: number / 1000 - 1 is the index, so 1000 falls into slot
// 0 and 9000 into slot 8. Numbers from 10000 on have no slot.
constexpr int N_ERRTABS = 9;
constexpr int ERRBUF_SIZE = 10240;
constexpr int ERRPARM_SIZE = 2048;
// Matches the placeholders $1 to $4 that make_errmsg() fills, so one message can take all its
// parameters from separate pdc_errprintf() buffers.
constexpr int N_ERRPARMS = 4;
constexpr int APINAME_SIZE = 32;
constexpr int X_STACK_INIT = 10;
constexpr int TMLIST_INCR = 20;
// Panic texts are written into errbuf, so this limit must not exceed ERRBUF_SIZE.
constexpr int PANIC_SIZE = 2048;

// A range of rows inside a table supplied by the caller. The rows are referenced, not copied, so
// they must outlive the core.
struct error_table {
    const pdc_error_info *ei;
    int n_entries;
};

struct pdc_xframe {
    pdc_jmpbuf jbuf;
};

// One block owned by the temporary list. destr may be NULL; otherwise it is called with opaque and
// mem before the block itself is given back.
struct pdc_tmpmem {
    void *mem;
    pdc_destructor destr;
    void *opaque;
};

struct pdc_tmpmem_list {
    pdc_tmpmem *tmpmem;
    int capacity;
    int size;

    /* small temporary blocks are cut from one chunk, taken from the
     * allocator once and reused after every cleanup: most calls need a
     * block or two that live only until the call returns */
    unsigned char *chunk;
    // Offset of the first unused byte in the chunk. It counts headers and padding as well as the
    // blocks, so it stays a multiple of 16.
    size_t used;
};

/* Under AddressSanitizer the chunk's unused bytes and headers stay
 * poisoned, so that overruns of temporary blocks are still caught. */
#if defined(__SANITIZE_ADDRESS__)
#define PDC_TM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PDC_TM_ASAN 1
#endif
#endif
#ifdef PDC_TM_ASAN
} /* namespace */
#include <sanitizer/asan_interface.h>
namespace {
#define TM_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define TM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
// Without the sanitizer the macros only evaluate their arguments, which keeps the variables used
// and costs nothing.
#define TM_POISON(p, n) ((void) (p), (void) (n))
#define TM_UNPOISON(p, n) ((void) (p), (void) (n))
#endif

/* the chunk, the largest block cut from it, and the header before each
 * block (its size, keeping the blocks 16-byte aligned) */
const size_t TMCHUNK_SIZE = 32768;
// A block of this size takes 4112 bytes with its header, so seven of them fit into the chunk.
// Larger requests go to the allocator and leave the chunk to the small ones.
const size_t TMCHUNK_MAXBLOCK = 4096;
const size_t TMCHUNK_HEADER = 16;

} /* namespace */

// Error, try and memory state of one core. The try level x_sp decides whether an error is thrown
// or ends in the error handler, in_error mutes further errors, and errbuf holds the text of the
// latest message.
struct pdc_core_priv_s {
    pdc_xframe *x_stack;
    int x_ssize;
    // Current try level, -1 when no try is open. Internal tries raise it without using a frame, so
    // it may exceed x_ssize; check the range before indexing x_stack with it.
    int x_sp;
    // Try level at the entry of the current API call. An error at this level or below leaves the
    // call, one above it meets an internal try first.
    int x_sp0;
    // While set, pdc_error() returns to its caller for every number but -1, and pdc_enter_api()
    // refuses new calls.
    pdc_bool in_error;
    // Text put in front of the messages built next, or NULL. It is a separate block owned by the
    // core and released by pdc_pop_errmsg().
    char *premsg;
    char errbuf[ERRBUF_SIZE];
    char errparms[N_ERRPARMS][ERRPARM_SIZE];
    // Index of the errparms buffer that the next pdc_errprintf() call fills. Building a message
    // sets it back to 0.
    int epcount;
    int errnum;
    // Tells a catch whether its try block was left by an error. Opening a try clears it,
    // pdc_error() sets it, and the catch functions read and clear it.
    pdc_bool x_thrown;
    char apiname[APINAME_SIZE];
    const char *apiname_src;   /* the name the current call entered with,
                                * not yet copied to apiname; NULL when
                                * apiname holds it */
    pdc_error_fp errorhandler;
    void *opaque;
    error_table err_tables[N_ERRTABS];
    pdc_alloc_fp allocproc;
    pdc_realloc_fp reallocproc;
    pdc_free_fp freeproc;
    pdc_tmpmem_list tm_list;
};

/* ---- the core's message table ------------------------------------------ */

const pdc_error_info pdc_core_errors[] = {
    {1, 1000, "Out of memory in function $1", NULL},
    {1, 1008, "Bad file name '$1'", NULL},
    {4, 1009, "Couldn't open $1file '$2' for reading (system error code $3: $4)", NULL},
    {2, 1010, "Couldn't open $1file '$2' for reading", NULL},
    {3, 1011, "Couldn't open $1file '$2' for reading (system error code $3)", NULL},
    {2, 1012, "Couldn't open $1file '$2' for writing", NULL},
    {3, 1013, "Couldn't open $1file '$2' for writing (system error code $3)", NULL},
    {0, 1014, "Couldn't write output", NULL},
    {4, 1015, "Couldn't open $1file '$2' for writing (system error code $3: $4)", NULL},
    {2, 1016, "Couldn't open $1file '$2' for reading (file not found)", NULL},
    {2, 1017, "Couldn't open $1file '$2' for reading (device (e.g. URL) not supported)", NULL},
    {2, 1018, "Couldn't open $1file '$2' for writing (no such directory)", NULL},
    {2, 1019, "Couldn't open $1file '$2' for writing (device (e.g. URL) not supported)", NULL},
    {2, 1020, "Couldn't open $1file '$2' for reading (permission denied)", NULL},
    {2, 1022, "Couldn't open $1file '$2' for writing (permission denied)", NULL},
    {2, 1024, "Couldn't open $1file '$2' for reading (too many open files)", NULL},
    {2, 1026, "Couldn't open $1file '$2' for writing (too many open files)", NULL},
    {2, 1028, "Couldn't open $1file '$2' for reading (is a directory)", NULL},
    {2, 1030, "Couldn't open $1file '$2' for writing (is a directory)", NULL},
    {2, 1032, "Couldn't open $1file '$2' for writing (file already exists)", NULL},
    {2, 1034, "Couldn't open $1file '$2' for writing (file name too long)", NULL},
    {2, 1036, "Couldn't open $1file '$2' for writing (no space left on device)", NULL},
    {2, 1037, "Couldn't open $1file '$2' for reading (file name syntax incorrect)", NULL},
    {2, 1038, "Couldn't open $1file '$2' for writing (file name syntax incorrect)", NULL},
    {2, 1040, "Couldn't open $1file '$2' for writing (file cannot be created)", NULL},
    {2, 1042, "Couldn't open $1file '$2' for writing (path not found)", NULL},
    {2, 1044, "Couldn't open $1file '$2' for reading (used by another process)", NULL},
    {2, 1046, "Couldn't open $1file '$2' for writing (used by another process)", NULL},
    {0, 1048, "Unicode file names are not supported on this platform", NULL},
    {0, 1049, "Unicode file names require PDF 1.7", NULL},
    {1, 1050, "Compression error ($1)", NULL},
    {0, 1052, "Don't fetch buffer contents when writing to file", NULL},
    {2, 1054, "'$1' does not appear to be a $2 file", NULL},
    {2, 1055, "Error writing data to file '$1' (system error code $2)", NULL},
    {1, 1056, "Error reading data from file '$1'", NULL},
    {3, 1057, "Error writing data to file '$1' (system error code $2: $3)", NULL},
    {3, 1058, "$1file '$2': Syntax error in line $3", NULL},
    {1, 1060, "Couldn't create virtual file '$1' (name already exists)", NULL},
    {2, 1062, "$1file '$2' is empty", NULL},
    {2, 1064, "Couldn't open $1file '$2' for reading (quota exceeded)", NULL},
    {2, 1066, "Couldn't open $1file '$2' for writing (quota exceeded)", NULL},
    {1, 1068, "Fully specified file name too long (>= 1024 bytes): '$1'", NULL},
    {2, 1080, "Too few requested file handles $1 (< $2)", NULL},
    {2, 1081, "Too many requested file handles $1 (> $2)", NULL},
    {1, 1100, "Parameter '$1' is empty", NULL},
    {2, 1101, "Floating point parameter '$1' has bad value $2 (too close to 0)", NULL},
    {2, 1104, "Boolean parameter '$1' has bad value '$2'", NULL},
    {2, 1106, "Integer parameter '$1' has bad value $2", NULL},
    {3, 1107, "Floating point parameter '$1' has bad value $2 (minimum $3)", NULL},
    {2, 1108, "Floating-point parameter '$1' has bad value $2", NULL},
    {3, 1109, "Floating point parameter '$1' has bad value $2 (maximum $3)", NULL},
    {2, 1110, "String parameter '$1' has bad value '$2'", NULL},
    {1, 1111, "Floating point parameter '$1' has bad value (not a number)", NULL},
    {2, 1114, "Matrix [$1] is degenerated", NULL},
    {2, 1116, "String parameter '$1' is limited to $2 characters", NULL},
    {2, 1117, "String length has bad value $1 (minimum 0, maximum $2)", NULL},
    {2, 1118, "Handle parameter or option of type '$1' has bad value $2", NULL},
    {1, 1122, "Unsupported language code '$1'", NULL},
    {2, 1124, "Too many '$1' parameters (maximum $2)", NULL},
    {0, 1200, "Empty key", NULL},
    {1, 1202, "Unknown key '$1'", NULL},
    {0, 1204, "Empty parameter value", NULL},
    {2, 1206, "Bad parameter '$1' for key '$2'", NULL},
    {2, 1208, "Bad value $1 for key '$2'", NULL},
    {2, 1210, "Can't get parameter '$1' in scope '$2'", NULL},
    {2, 1212, "Can't set parameter '$1' in scope '$2'", NULL},
    {2, 1214, "Parameter '$1' requires PDF $2", NULL},
    {1, 1216, "Illegal attempt to set parameter '$1'", NULL},
    {1, 1217, "Bad resource category '$1'", NULL},
    {2, 1218, "Bad resource specification '$1' for category '$2'", NULL},
    {3, 1219, "Bad resource specification '$1 = $2' for category '$3'", NULL},
    {1, 1220, "Unknown or unsupported key '$1'", NULL},
    {1, 1250, "Illegal section '$1'", NULL},
    {1, 1260, "No data supplied ($1)", NULL},
    {1, 1400, "Unknown option '$1'", NULL},
    {2, 1402, "Option '$1' has too few values (< $2)", NULL},
    {2, 1404, "Option '$1' has too many values (> $2)", NULL},
    {1, 1406, "Option '$1' doesn't have a value", NULL},
    {2, 1408, "Option '$1' has bad boolean value '$2'", NULL},
    {2, 1410, "Option '$1' has bad integer value '$2'", NULL},
    {2, 1412, "Option '$1' has bad number value '$2'", NULL},
    {2, 1414, "Option '$1' has bad keyword '$2'", NULL},
    {2, 1415, "Option '$1' has bad Unicode value or character name '$2'", NULL},
    {3, 1416, "Value $2 for option '$1' is too small (minimum $3)", NULL},
    {2, 1417, "Value $2% for option '$1' is too small (minimum 0%)", NULL},
    {3, 1418, "Value $2 for option '$1' is too large (maximum $3)", NULL},
    {2, 1419, "Value $2% for option '$1' is too large (maximum 100%)", NULL},
    {2, 1420, "Option '$1' has bad value $2", NULL},
    {3, 1422, "String value '$2' for option '$1' is too short (minimum $3)", NULL},
    {3, 1424, "String value '$2' for option '$1' is too long (maximum $3)", NULL},
    {2, 1426, "Option '$1' has bad string value '$2' (contains whitespace)", NULL},
    {1, 1428, "Required option '$1' is missing", NULL},
    {1, 1430, "Option '$1' ignored", NULL},
    {2, 1432, "Option '$1' is not supported in PDF $2", NULL},
    {3, 1434, "Option '$1' has bad $3 handle $2", NULL},
    {2, 1436, "Option '$1' will be ignored (specified option '$2' is dominant)", NULL},
    {1, 1438, "Option '$1' not supported in Folvex Vosk", NULL},
    {1, 1439, "Option '$1' not supported in this configuration", NULL},
    {1, 1440, "Braces aren't balanced in option list '$1'", NULL},
    {1, 1442, "Option '$1' has odd number of values", NULL},
    {1, 1444, "Option '$1' has even number of values", NULL},
    {1, 1446, "Option '$1' contains a bad combination of keywords", NULL},
    {1, 1448, "Option '$1' contains bad 7-bit ASCII string", NULL},
    {2, 1450, "Option '$1' must not be combined with option '$2'", NULL},
    {2, 1452, "Option '$1' has bad box '$2'", NULL},
    {2, 1454, "Option '$1' has bad expression '$2'", NULL},
    {1, 1456, "Option '$1' contains too many percentage values (> 32)", NULL},
    {2, 1458, "Option '$1' has bad polyline '$2' (too few vertices <= 2)", NULL},
    {0, 1500, "Invalid UTF-16 string (odd byte count)", NULL},
    {2, 1501, "Invalid UTF-16 surrogate pair <U+$1,U+$2>", NULL},
    {0, 1502, "Out of memory in UTF string conversion", NULL},
    {0, 1503, "Invalid UTF-32 string (byte count not a multiple of four)", NULL},
    {1, 1504, "Invalid UTF-$1 string", NULL},
    {1, 1505, "Invalid UTF-32 character U+$1", NULL},
    {1, 1506, "Invalid text string according to the current codepage '$1'", NULL},
    {2, 1507, "Invalid UTF-8 sequence $1 at byte index $2", NULL},
    {1, 1508, "Multi byte text format (codepage $1) not supported on this platform", NULL},
    {0, 1510, "Buffer overflow while converting code to destination code list", NULL},
    {1, 1520, "Illegal character reference '$1' (too long)", NULL},
    {1, 1521, "Illegal HTML character entity '$1' (illegal character code)", NULL},
    {1, 1522, "Illegal HTML character entity '$1' (illegal character name)", NULL},
    {1, 1523, "Illegal character reference '$1' (delimiter ';' missing)", NULL},
    {1, 1524, "Illegal character reference '$1' (unknown glyph name)", NULL},
    {1, 1525, "Illegal character reference '$1' (more than one Unicode value)", NULL},
    {2, 1550, "Encoding name '$1' too long (max. $2)", NULL},
    {2, 1551, "Syntax error in encoding file '$1' (line '$2')", NULL},
    {1, 1552, "Couldn't find encoding '$1'", NULL},
    {2, 1554, "Unicode U+$1 not defined in encoding '$2'", NULL},
    {2, 1556, "Code $1 has no Unicode value in encoding '$2'", NULL},
    {1, 1558, "Codeset '$1' in LANG environment variable not supported", NULL},
    {2, 1570, "Syntax error in glyph list file '$1' (line '$2')", NULL},
    {2, 1572, "Syntax error in code list file '$1' (line '$2')", NULL},
    {1, 1574, "Illegal escape sequence '$1'", NULL},
    {1, 1576, "Illegal UTF-16 escape sequence (character U+$1 > U+00FF)", NULL},
    {0, 1902, "Exception stack underflow", NULL},
    {1, 1904, "Object $1 allocated but not used", NULL},
    {1, 1906, "Floating point number $1 too large for PDF", NULL},
    {0, 1907, "Bad floating point number for PDF", NULL},
    {2, 1908, "Unknown vsprintf() format '$1' ($2)", NULL},
    {0, 1909, "Buffer overflow in formatting function", NULL},
    {1, 1910, "Tried to allocate 0 or negative number of bytes in function $1", NULL},
    {1, 1914, "Matrix [$1] not invertible", NULL},
    {1, 1916, "Illegal call to realloc_tmp() in function $1", NULL},
    {0, 1918, "Illegal call to free_tmp()", NULL},
    {2, 1920, "Unexpected switch value $1 in function $2", NULL},
    {2, 1922, "Illegal array index $1 in function $2", NULL},
    {1, 1924, "Invalid argument(s) in function $1", NULL},
    {2, 1926, "Internal error: assertion failed in file '$1', line $2", NULL},
    {1, 1928, "Stack underflow in function $1", NULL},
    {0, 1930, "Too many save/restore operations", NULL},
    {1, 1932, "Too many indirect objects (> $1)", NULL},
    {1, 1934, "Text string too long (> $1)", NULL},
    {1, 1940, "System IO error (file pointer = NULL, errno = 0); contact support@folvex.invalid", NULL},
    {1, 1950, "Long name is missing at index $1", NULL},
    {1, 1970, "Illegal document type '$1'", NULL},
};

const int pdc_core_errors_count =
    (int) (sizeof pdc_core_errors / sizeof pdc_core_errors[0]);

/* ---- default hooks -------------------------------------------------------- */

void *pdc_default_malloc(void *, size_t size, const char *)
{
    return std::malloc(size);
}

void *pdc_default_realloc(void *, void *mem, size_t size, const char *)
{
    return std::realloc(mem, size);
}

void pdc_default_free(void *, void *mem)
{
    std::free(mem);
}

namespace {

// Used when the client gives no handler. It does not return, so even a panic ends the process here
// with exit code 99.
void default_errorhandler(void *, int, const char *msg)
{
    std::fprintf(stderr, "fatal exception: %s\n", msg);
    std::exit(99);
}

/* bounded copy that always terminates */
void copy_bounded(char *dst, size_t size, const char *src)
{
    // size must be at least 1, because the last byte is reserved for the terminator. With size 64,
    // a source of 70 characters is cut to 63.
    size_t n = std::strlen(src);
    if (n >= size)
        n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

} /* namespace */

/* ---- creation and deletion ------------------------------------------------ */

pdc_core *pdc_new_core(pdc_error_fp errorhandler, pdc_alloc_fp allocproc,
                       pdc_realloc_fp reallocproc, pdc_free_fp freeproc,
                       void *opaque, const char *prodname,
                       const char *version)
{
    /* without an allocator the three defaults replace every memory hook;
     * an allocator without reallocation or free procedure would be called
     * through NULL later, so such a set of hooks is refused */
    if (allocproc == NULL) {
        allocproc = pdc_default_malloc;
        reallocproc = pdc_default_realloc;
        freeproc = pdc_default_free;
    } else if (reallocproc == NULL || freeproc == NULL) {
        // Refused before anything is allocated, so there is nothing to release.
        return NULL;
    }
    if (errorhandler == NULL)
        errorhandler = default_errorhandler;

    // The hook is called directly because pdc_malloc() needs a finished core to find its hooks and
    // its error state.
    pdc_core_priv *pr = (pdc_core_priv *) allocproc(opaque,
                                 sizeof(pdc_core_priv), "pdc_new_core");
    if (pr == NULL)
        return NULL;

    pdc_core *pdc = (pdc_core *) allocproc(opaque, sizeof(pdc_core),
                                           "pdc_new_core");
    if (pdc == NULL) {
        freeproc(opaque, pr);
        return NULL;
    }

    // The memory comes from a client hook and may hold arbitrary bytes, so the fields get their
    // start values one by one.
    pdc->pr = pr;
    pdc->reslist = NULL;
    pdc->filesystem = NULL;
    pdc->logg = NULL;
    pdc->loggenv = pdc_false;
    pdc->encstack = NULL;
    pdc->pglyphtab = NULL;
    pdc->bstr_pool = NULL;
    pdc->ustr_pool = NULL;
    pdc->optorder = NULL;
    pdc->last_rand = 1;
    pdc->prodname = prodname;
    pdc->version = version;
    pdc->binding = NULL;
    pdc->unicaplang = pdc_false;
    pdc->objorient = pdc_false;
    pdc->hastobepos = pdc_false;
    pdc->ptfrun = pdc_false;
    pdc->smokerun = pdc_false;
    pdc->charref = pdc_false;
    pdc->escapesequ = pdc_false;
    pdc->honorlang = pdc_false;
    pdc->compatibility = 17;
    pdc->floatdigits = 4;
    pdc->uniqueno = 0;

    pr->errorhandler = errorhandler;
    pr->allocproc = allocproc;
    pr->reallocproc = reallocproc;
    pr->freeproc = freeproc;
    pr->opaque = opaque;
    // The core counts as being in error while it is built. A failing allocation then makes
    // pdc_error() return instead of throwing, and the failure shows up as a NULL pointer that is
    // tested below.
    pr->in_error = pdc_true;
    pr->x_thrown = pdc_false;
    pr->epcount = 0;
    pr->errnum = 0;
    pr->premsg = NULL;
    pr->errbuf[0] = 0;
    pr->apiname[0] = 0;
    pr->apiname_src = NULL;
    pr->x_sp = -1;
    pr->x_sp0 = -1;
    pr->x_ssize = X_STACK_INIT;

    pr->x_stack = (pdc_xframe *) allocproc(opaque,
                        X_STACK_INIT * sizeof(pdc_xframe), "pdc_new_core");
    if (pr->x_stack == NULL) {
        freeproc(opaque, pdc);
        freeproc(opaque, pr);
        return NULL;
    }

    // From here on the list is empty and has no chunk. The chunk itself is requested by the first
    // small temporary block.
    pdc_tmlist_init(pdc);
    for (int i = 0; i < N_ERRTABS; i++) {
        pr->err_tables[i].ei = NULL;
        pr->err_tables[i].n_entries = 0;
    }

    // All the core's numbers lie between 1000 and 1970, so they fill slot 0 alone. The table has
    // to be in place before a message of the core can be built.
    pdc_register_errtab(pdc, 1000, pdc_core_errors, pdc_core_errors_count);

    pdc_init_strings(pdc);
    // pdc_init_strings() reports no result, so the two pools show whether it succeeded. On failure
    // everything made so far is released and the caller gets NULL.
    if (pdc->bstr_pool == NULL || pdc->ustr_pool == NULL) {
        pdc_cleanup_strings(pdc);
        freeproc(opaque, pr->x_stack);
        freeproc(opaque, pdc);
        freeproc(opaque, pr);
        return NULL;
    }

    // Set-up is complete: from now on errors throw and pdc_enter_api() lets calls in.
    pr->in_error = pdc_false;
    return pdc;
}

void pdc_delete_core(pdc_core *pdc)
{
    pdc_core_priv *pr = pdc->pr;
    // Both values are copied out because pr is freed before pdc, and the second call still needs
    // them.
    pdc_free_fp freeproc = pr->freeproc;
    void *opaque = pr->opaque;

    {
        std::time_t now = std::time(NULL);
        // localtime_r() fills a local structure, so threads deleting different cores don't share a
        // static buffer.
        struct tm lt;
        localtime_r(&now, &lt);
        pdc_logg(pdc, "[%04d-%02d-%02d %02d:%02d:%02d]\n",
                 lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday,
                 lt.tm_hour, lt.tm_min, lt.tm_sec);
    }

    pdc_delete_reslist(pdc);
    pdc_delete_filesystem(pdc);
    pdc_delete_encodingstack(pdc);
    pdc_delete_pglyphtab(pdc);
    pdc_cleanup_strings(pdc);
    pdc_cleanup_optorder(pdc);

    if (pdc->binding != NULL) {
        pdc_free(pdc, pdc->binding);
        pdc->binding = NULL;
    }

    // Releases a message prefix that no error has used up.
    pdc_pop_errmsg(pdc);

    // The destructors of the remaining temporary blocks run here, so the entry array and the chunk
    // can only be freed afterwards.
    pdc_tmlist_cleanup(pdc);
    if (pr->tm_list.capacity != 0)
        pdc_free(pdc, pr->tm_list.tmpmem);
    // The sanitizer marks must be lifted before the chunk goes back, since a client allocator may
    // write into the memory it receives or hand it out again.
    if (pr->tm_list.chunk != NULL)
        TM_UNPOISON(pr->tm_list.chunk, TMCHUNK_SIZE);
    pdc_free(pdc, pr->tm_list.chunk);

    pdc_free(pdc, pr->x_stack);

    // The log goes after the last pdc_free(), because that function may still write a line to it.
    pdc_delete_logg(pdc);

    // The hook is called directly: pdc_free() would read the hooks from the very structures being
    // released.
    freeproc(opaque, pr);
    freeproc(opaque, pdc);
}

/* ---- memory --------------------------------------------------------------- */

static void check_size(pdc_core *pdc, size_t *size, const char *caller)
{
    // The signed view also catches sizes that wrapped below zero: 4 - 8 in size_t reads as -4
    // here. The size becomes 1 first, so that in the error state, where pdc_error() returns, the
    // caller goes on with a valid request.
    if ((int64_t) *size <= 0) {
        *size = 1;
        pdc_error(pdc, 1910, caller, NULL, NULL, NULL);
    }
}

/* pdc_malloc and pdc_calloc: verb names the operation in the log.  A
 * failure raises 1000; only in the error state, where pdc_error returns
 * (while the core is made, and from an error to an internal catch or, once
 * the error reached the client, for good), does NULL come back: only code
 * that runs there (error texts, warnings, the temporary list, the core's
 * own set-up) tests for it. */
static void *allocate(pdc_core *pdc, size_t size, const char *caller,
                      bool zero, const char *verb)
{
    pdc_bool logg = pdc_logg_is_enabled(pdc, 1, LOG_MEMORY);

    if (logg)
        pdc_logg(pdc, "\ttry to %s %ld bytes\n", verb, (long) size);

    check_size(pdc, &size, caller);

    void *ret = pdc->pr->allocproc(pdc->pr->opaque, size, caller);
    // In the error state pdc_error() returns and ret stays NULL, so the clearing must not run on
    // that path.
    if (ret == NULL)
        pdc_error(pdc, 1000, caller, NULL, NULL, NULL);
    else if (zero)
        std::memset(ret, 0, size);

    if (logg)
        pdc_logg(pdc, "\t%p %sed, size=%ld, called from \"%s\"\n",
                 ret, verb, (long) size, caller);
    return ret;
}

void *pdc_malloc(pdc_core *pdc, size_t size, const char *caller)
{
    return allocate(pdc, size, caller, false, "malloc");
}

void *pdc_calloc(pdc_core *pdc, size_t size, const char *caller)
{
    return allocate(pdc, size, caller, true, "calloc");
}

// Returns a table with room for at least need items, the same one if it is large enough. The
// capacity doubles: from 20 with a need of 50 it goes to 40, then 80. A new table starts at first,
// which must be positive, since doubling 0 gets nowhere. Added items are zeroed.
void *pdc_grow_table(pdc_core *pdc, void *table, int *capacity, int need,
                     int first, size_t item_size, const char *caller)
{
    // A NULL table counts as empty whatever *capacity holds, so callers need not set the capacity
    // before the first call.
    int old = table == NULL ? 0 : *capacity;
    if (need <= old)
        return table;

    int64_t cap = old > 0 ? old : first;
    // Doubling stops above INT_MAX / 2, which keeps the result within int.
    while (cap < need && cap <= INT_MAX / 2)
        cap *= 2;
    // Refuses a need that the doubling could not reach and a byte count that would overflow size_t
    // in the multiplication below.
    if (cap < need || (uint64_t) cap > SIZE_MAX / item_size)
        pdc_error(pdc, 1000, caller, NULL, NULL, NULL);

    // If this throws, *capacity has not been changed yet and still describes the old table.
    char *grown = (char *) pdc_realloc(pdc, table, (size_t) cap * item_size,
                                       caller);
    std::memset(grown + (size_t) old * item_size, 0,
                (size_t) (cap - old) * item_size);
    *capacity = (int) cap;
    return grown;
}

void *pdc_realloc(pdc_core *pdc, void *mem, size_t size, const char *caller)
{
    pdc_bool logg = pdc_logg_is_enabled(pdc, 1, LOG_MEMORY);

    if (logg)
        pdc_logg(pdc, "\ttry to realloc %p to %ld bytes\n", mem, (long) size);

    check_size(pdc, &size, caller);

    // A NULL block goes to the allocation hook, so a client's reallocation hook need not handle
    // NULL.
    void *ret = (mem == NULL)
        ? pdc->pr->allocproc(pdc->pr->opaque, size, caller)
        : pdc->pr->reallocproc(pdc->pr->opaque, mem, size, caller);
    if (ret == NULL)
        pdc_error(pdc, 1000, caller, NULL, NULL, NULL);

    if (logg)
        pdc_logg(pdc, "\t%p realloced to\n\t%p new, size=%ld, called from \"%s\"\n",
                 mem, ret, (long) size, caller);
    return ret;
}

void pdc_free(pdc_core *pdc, void *mem)
{
    if (pdc_logg_is_enabled(pdc, 1, LOG_MEMORY))
        pdc_logg(pdc, "\t%p freed\n", mem);

    // NULL is filtered out here: callers may pass it freely and the client's hook does not see it.
    if (mem != NULL)
        pdc->pr->freeproc(pdc->pr->opaque, mem);
}

/* These serve C libraries, whose frames no exception may cross: a client
 * hook that throws counts as a refusal. */
void *pdc_malloc_nothrow(pdc_core *pdc, size_t size, const char *caller)
{
    // A bad size is answered with NULL here, not with error 1910, because raising an error would
    // throw through the calling library.
    if ((int64_t) size <= 0)
        return NULL;
    void *ret = NULL;
    try {
        ret = pdc->pr->allocproc(pdc->pr->opaque, size, caller);
    } catch (...) {
        ret = NULL;
    }
    if (pdc_logg_is_enabled(pdc, 1, LOG_MEMORY))
        pdc_logg(pdc, "\t%p malloced, size=%ld, called from \"%s\"\n",
                 ret, (long) size, caller);
    return ret;
}

void *pdc_realloc_nothrow(pdc_core *pdc, void *mem, size_t size,
                          const char *caller)
{
    if ((int64_t) size <= 0)
        return NULL;
    void *ret = NULL;
    try {
        // When the hook refuses, the caller gets NULL and no error is recorded; what to do next is
        // left to the calling library.
        ret = (mem == NULL)
            ? pdc->pr->allocproc(pdc->pr->opaque, size, caller)
            : pdc->pr->reallocproc(pdc->pr->opaque, mem, size, caller);
    } catch (...) {
        ret = NULL;
    }
    if (pdc_logg_is_enabled(pdc, 1, LOG_MEMORY))
        pdc_logg(pdc, "\t%p realloced to\n\t%p new, size=%ld, called from \"%s\"\n",
                 mem, ret, (long) size, caller);
    return ret;
}

/* ---- temporary memory ----------------------------------------------------- */

void pdc_tmlist_init(pdc_core *pdc)
{
    pdc->pr->tm_list.tmpmem = NULL;
    pdc->pr->tm_list.capacity = 0;
    pdc->pr->tm_list.size = 0;
    pdc->pr->tm_list.chunk = NULL;
    pdc->pr->tm_list.used = 0;
}

/* true for a block cut from the chunk */
static bool tm_in_chunk(const pdc_tmpmem_list *tm, const void *mem)
{
    // The address alone tells where a block came from, so the list entries need no flag. Every
    // path that frees or resizes a temporary block has to ask this first, because the allocator
    // doesn't know addresses inside the chunk.
    const unsigned char *m = (const unsigned char *) mem;
    return tm->chunk != NULL && m >= tm->chunk && m < tm->chunk + TMCHUNK_SIZE;
}

/* the bytes a block of size bytes takes in the chunk, its header included */
static size_t tm_span(size_t size)
{
    // The size is rounded up to the next multiple of 16 and the header added: 20 bytes take 16 +
    // 32 = 48, and 16 bytes take 32.
    return TMCHUNK_HEADER + ((size + 15) & ~(size_t) 15);
}

// Only valid for a block made by tm_cut(), which stores the size in front of it. The header is
// unpoisoned just for the read.
static size_t tm_block_size(const void *mem)
{
    size_t size;
    const unsigned char *head = (const unsigned char *) mem - TMCHUNK_HEADER;
    TM_UNPOISON(head, sizeof size);
    std::memcpy(&size, head, sizeof size);
    TM_POISON(head, sizeof size);
    return size;
}

/* a block from the chunk, or NULL when it must come from the allocator (a
 * large block, a full chunk, no chunk, or memory being logged, whose log
 * names every block) */
static void *tm_cut(pdc_core *pdc, size_t size)
{
    pdc_tmpmem_list *tm = &pdc->pr->tm_list;

    // A size of 0 is passed on as well, so that it reaches check_size() in the ordinary allocation
    // and raises 1910 there.
    if (size == 0 || size > TMCHUNK_MAXBLOCK ||
        pdc_logg_is_enabled(pdc, 1, LOG_MEMORY))
        return NULL;
    if (tm->chunk == NULL) {
        // Failing to get the chunk is no error: the caller then asks the allocator for the single
        // block, and the chunk is tried again with the next small request.
        tm->chunk = (unsigned char *) pdc_malloc_nothrow(
            pdc, TMCHUNK_SIZE, "pdc_tmlist_chunk");
        tm->used = 0;
        if (tm->chunk == NULL)
            return NULL;
        TM_POISON(tm->chunk, TMCHUNK_SIZE);
    }
    size_t need = tm_span(size);
    // used does not exceed TMCHUNK_SIZE, because it grows only after this test has passed; the
    // unsigned subtraction therefore cannot wrap.
    if (TMCHUNK_SIZE - tm->used < need)
        return NULL;
    unsigned char *mem = tm->chunk + tm->used + TMCHUNK_HEADER;
    TM_UNPOISON(mem - TMCHUNK_HEADER, sizeof size);
    // The size is stored as requested, not rounded. tm_release() derives the span from it again,
    // and pdc_realloc_tmp() uses it as the number of bytes to copy.
    std::memcpy(mem - TMCHUNK_HEADER, &size, sizeof size);
    TM_POISON(mem - TMCHUNK_HEADER, sizeof size);
    // Only the requested bytes become accessible. The padding up to the next 16 bytes stays
    // poisoned, so a short overrun is reported too.
    TM_UNPOISON(mem, size);
    tm->used += need;
    return mem;
}

/* a block given back: the chunk's last block is taken back at once, the
 * others with the chunk when the list is empty */
static void tm_release(pdc_core *pdc, void *mem)
{
    pdc_tmpmem_list *tm = &pdc->pr->tm_list;

    if (!tm_in_chunk(tm, mem)) {
        pdc_free(pdc, mem);
        return;
    }
    size_t size = tm_block_size(mem);
    size_t need = tm_span(size);
    TM_POISON(mem, size);
    // After blocks of 20 and 100 bytes, used is 48 + 128 = 176. Freeing the second matches 48 +
    // 128 and sets used back to 48. Freeing the first one first gives 0 + 48, no match, so its
    // space stays taken until the chunk is reset.
    if ((unsigned char *) mem - TMCHUNK_HEADER + need == tm->chunk + tm->used)
        tm->used -= need;
}

/* every block of the chunk is given back */
static void tm_reset(pdc_tmpmem_list *tm)
{
    if (tm->chunk != NULL && tm->used > 0)
        TM_POISON(tm->chunk, tm->used);
    // The chunk itself is kept, so later calls cut their blocks without going to the allocator.
    tm->used = 0;
}

/* Makes room for one more entry; false when there is none (an exhausted
 * allocator while errors are ignored; otherwise the growth throws). */
static bool pdc_tmlist_reserve(pdc_core *pdc)
{
    pdc_tmpmem_list *tm = &pdc->pr->tm_list;

    if (tm->size < tm->capacity)
        return true;

    // Grows by a fixed 20 entries: 0, 20, 40 and so on. The fields change only after the
    // reallocation has succeeded, so a failure leaves the old list usable.
    int newcap = tm->capacity + TMLIST_INCR;
    pdc_tmpmem *grown = (pdc_tmpmem *) pdc_realloc(pdc, tm->tmpmem,
                        (size_t) newcap * sizeof(pdc_tmpmem), "pdc_tmlist_grow");
    if (grown == NULL)
        return false;
    tm->tmpmem = grown;
    tm->capacity = newcap;
    return true;
}

// Hands an existing block to the temporary list, which later releases it with pdc_free() unless it
// lies in the chunk. The block must therefore come from this core's memory functions and must not
// be freed directly afterwards. When no entry can be had, the block is not registered and stays
// with the caller.
void pdc_insert_mem_tmp(pdc_core *pdc, void *memory, void *opaque,
                        pdc_destructor destr)
{
    pdc_tmpmem_list *tm = &pdc->pr->tm_list;

    if (!pdc_tmlist_reserve(pdc))
        return;

    pdc_logg_cond(pdc, 2, LOG_MEMORY,
                  "\tTemporary memory %p was created\n", memory);

    tm->tmpmem[tm->size].mem = memory;
    tm->tmpmem[tm->size].destr = destr;
    tm->tmpmem[tm->size].opaque = opaque;
    tm->size++;
}

/* The entry is reserved before the block is allocated: a list that cannot
 * grow must not leave a block that nobody owns. */
void *pdc_malloc_tmp(pdc_core *pdc, size_t size, const char *caller,
                     void *opaque, pdc_destructor destr)
{
    if (!pdc_tmlist_reserve(pdc))
        return NULL;
    void *mem = tm_cut(pdc, size);
    if (mem == NULL)
        mem = pdc_malloc(pdc, size, caller);
    // The reservation above guarantees a free entry, so the insertion doesn't need to grow the
    // list here.
    if (mem != NULL)
        pdc_insert_mem_tmp(pdc, mem, opaque, destr);
    return mem;
}

void *pdc_calloc_tmp(pdc_core *pdc, size_t size, const char *caller,
                     void *opaque, pdc_destructor destr)
{
    if (!pdc_tmlist_reserve(pdc))
        return NULL;
    void *mem = tm_cut(pdc, size);
    // The chunk is reused after each cleanup and still holds bytes of earlier blocks, so a block
    // cut from it has to be cleared explicitly.
    if (mem != NULL)
        std::memset(mem, 0, size);
    else
        mem = pdc_calloc(pdc, size, caller);
    if (mem != NULL)
        pdc_insert_mem_tmp(pdc, mem, opaque, destr);
    return mem;
}

void *pdc_realloc_tmp(pdc_core *pdc, void *mem, size_t size,
                      const char *caller)
{
    pdc_tmpmem_list *tm = &pdc->pr->tm_list;

    // The search runs from the newest entry back, so recently made blocks are found after a few
    // steps.
    for (int i = tm->size - 1; i >= 0; i--) {
        if (tm->tmpmem[i].mem == mem) {
            void *ret;
            if (tm_in_chunk(tm, mem)) {
                /* a block of the chunk moves to a new one */
                size_t old = tm_block_size(mem);
                // Shrinking leaves the block where it is. The header keeps the larger old size, so
                // growing back up to that size needs no copy either.
                if (size <= old)
                    return mem;
                // The new place is taken while the old block still exists, since its contents are
                // copied over. The old span isn't returned now; it comes back when the chunk is
                // reset.
                ret = tm_cut(pdc, size);
                if (ret == NULL)
                    ret = pdc_malloc(pdc, size, caller);
                if (ret != NULL)
                    std::memcpy(ret, mem, old);
            } else {
                ret = pdc_realloc(pdc, mem, size, caller);
            }
            // Only the address changes: the entry keeps its position, destructor and opaque value.
            // When ret is NULL the entry goes on owning the old block.
            if (ret != NULL)
                tm->tmpmem[i].mem = ret;
            return ret;
        }
    }

    // The address is not in the list: it was not made by the temporary functions, or it has been
    // freed or moved since.
    pdc_error(pdc, 1916, caller, NULL, NULL, NULL);
    return NULL;
}

void pdc_free_tmp(pdc_core *pdc, void *mem)
{
    pdc_tmpmem_list *tm = &pdc->pr->tm_list;

    pdc_logg_cond(pdc, 2, LOG_MEMORY,
                  "\tTemporary memory %p to be freed\n", mem);

    for (int i = tm->size - 1; i >= 0; i--) {
        if (tm->tmpmem[i].mem == mem) {
            // A copy is needed because the memmove below overwrites this slot and a destructor may
            // make the entry array move.
            pdc_tmpmem entry = tm->tmpmem[i];

            /* remove the entry first, so that a destructor that raises
             * leaves a consistent list behind */
            std::memmove(&tm->tmpmem[i], &tm->tmpmem[i + 1],
                         (size_t) (tm->size - i - 1) * sizeof(pdc_tmpmem));
            tm->size--;

            // The destructor runs before the block is released, because it receives the block and
            // may still read it.
            if (entry.destr != NULL)
                entry.destr(entry.opaque, entry.mem);
            tm_release(pdc, entry.mem);
            // The size is read again after the destructor, which may have registered new blocks;
            // the chunk may be reset only if no entry is left.
            if (tm->size == 0)
                tm_reset(tm);
            return;
        }
    }

    pdc_error(pdc, 1918, NULL, NULL, NULL, NULL);
}

void pdc_tmlist_cleanup(pdc_core *pdc)
{
    pdc_tmpmem_list *tm = &pdc->pr->tm_list;

    /* destructors may register or free further temporary blocks; walk by
     * index and re-read the size each time */
    for (int i = 0; i < tm->size; i++) {
        if (tm->tmpmem[i].destr != NULL)
            tm->tmpmem[i].destr(tm->tmpmem[i].opaque, tm->tmpmem[i].mem);
        // Blocks of the chunk are not freed one by one, since tm_reset() takes them all back
        // together after the loop.
        if (!tm_in_chunk(tm, tm->tmpmem[i].mem))
            pdc_free(pdc, tm->tmpmem[i].mem);
    }
    // Drops all entries but keeps the array and its capacity for the next call.
    tm->size = 0;
    tm_reset(tm);
}

/* ---- panics --------------------------------------------------------------- */

void pdc_panic(pdc_core *pdc, const char *fmt, ...)
{
    va_list ap;
    // The text goes to errbuf, so it needs no memory. A panic calls the error handler directly and
    // throws nothing: if the handler returns, so does pdc_panic(), which is why its callers have a
    // path for going on.
    char *buf = pdc->pr->errbuf;

    va_start(ap, fmt);
    std::vsnprintf(buf, PANIC_SIZE, fmt, ap);
    va_end(ap);

    pdc->pr->errorhandler(pdc->pr->opaque, PDC_ERRTYPE, buf);
}

/* ---- message tables ------------------------------------------------------- */

/* true when the template of a row is sound; panics otherwise */
static bool check_parms(pdc_core *pdc, const pdc_error_info *ei)
{
    for (const char *msg = ei->errmsg; *msg; ++msg) {
        if (*msg != '$')
            continue;
        // For a '$' at the very end this is the terminator, which fails both tests below and ends
        // in the panic.
        char c = msg[1];
        if (c >= '1' && c <= '9') {
            int n = c - '0';
            // A row must not use a parameter beyond its own count: '$3' in a row declared with two
            // parameters is rejected. The limit of 4 is what make_errmsg() can fill.
            if (n > ei->nparms || n > 4) {
                pdc_panic(pdc, "illegal parameter '$%d' in error message %d",
                          n, ei->errnum);
                return false;
            }
            // Steps over the character after '$', so that the second '$' of a '$$' pair isn't
            // taken for the start of a new placeholder.
            ++msg;
        } else if (c == '$') {
            ++msg;
        } else {
            pdc_panic(pdc, "illegal '$' in error message %d", ei->errnum);
            return false;
        }
    }
    return true;
}

// Checks the rows and enters them under their thousands. One array may cover several thousands: it
// is split wherever the numbers pass into the next one. Rows from the first bad one on are left
// out, those before it stay usable.
void pdc_register_errtab(pdc_core *pdc, int et, const pdc_error_info *ei,
                         int n_entries)
{
    pdc_core_priv *pr = pdc->pr;

    if (et < 1000 || et > 9000 || et % 1000 != 0) {
        pdc_panic(pdc, "tried to register unknown error table %d", et);
        return;
    }

    int n = et / 1000 - 1;
    // A slot that is filled already is left as it is, so registering the same table again does
    // nothing.
    if (pr->err_tables[n].ei != NULL)
        return;

    pr->err_tables[n].ei = ei;
    pr->err_tables[n].n_entries = n_entries;

    // Index of the first row belonging to the current slot, so that i - start is the number of its
    // rows accepted so far.
    int start = 0;
    for (int i = 0; i < n_entries; ++i) {
        if (!check_parms(pdc, &ei[i])) {
            pr->err_tables[n].n_entries = i - start;
            return;
        }

        // Numbers must rise strictly through the whole array. The split by thousands relies on
        // this, since it only looks for a change to a higher slot.
        if (i > 0 && ei[i].errnum <= ei[i - 1].errnum) {
            pdc_panic(pdc, "duplicate or misplaced error number %d",
                      ei[i].errnum);
            pr->err_tables[n].n_entries = i - start;
            return;
        }

        int k = ei[i].errnum / 1000 - 1;
        if (k > n) {
            if (ei[i].errnum >= 10000) {
                pdc_panic(pdc, "invalid error number %d", ei[i].errnum);
                pr->err_tables[n].n_entries = i - start;
                return;
            }
            // The finished slot is cut to its own rows and the next one begins at this row. If row
            // 150 is the first with number 2000, slot 0 gets 150 rows and slot 1 the remaining
            // n_entries - 150.
            pr->err_tables[n].n_entries = i - start;
            n = k;
            start = i;
            pr->err_tables[n].ei = &ei[i];
            pr->err_tables[n].n_entries = n_entries - i;
        }
    }
}

static const pdc_error_info *get_error_info(pdc_core *pdc, int errnum)
{
    // 1910 gives slot 0. Numbers below 1000 give -1, which the range test rejects together with
    // those of 10000 and above.
    int n = errnum / 1000 - 1;

    if (n >= 0 && n < N_ERRTABS && pdc->pr->err_tables[n].ei != NULL) {
        const error_table &et = pdc->pr->err_tables[n];
        for (int i = 0; i < et.n_entries; ++i)
            if (et.ei[i].errnum == errnum)
                return &et.ei[i];
    }

    // Reached for an empty slot too. If the handler returns, callers get NULL and must cope with a
    // missing row.
    pdc_panic(pdc, "Internal error: unknown error number %d", errnum);
    return NULL;
}

/* builds the message of a row into errbuf */
static void make_errmsg(pdc_core *pdc, const pdc_error_info *ei,
                        const char *parm1, const char *parm2,
                        const char *parm3, const char *parm4,
                        pdc_bool popmsg)
{
    pdc_core_priv *pr = pdc->pr;
    // A row may carry a second text in ce_msg, which takes precedence when present. The
    // placeholders are filled in the same way in both.
    const char *src = ei->ce_msg ? ei->ce_msg : ei->errmsg;
    char *dst = pr->errbuf;
    // Leaves the last byte of errbuf free for the terminator, so a message that is too long is
    // cut, not written past the buffer.
    char *end = pr->errbuf + ERRBUF_SIZE - 1;
    const char *parms[4] = {parm1, parm2, parm3, parm4};

    if (pr->premsg != NULL) {
        size_t n = std::strlen(pr->premsg);
        if (n > (size_t) (end - dst))
            n = (size_t) (end - dst);
        std::memcpy(dst, pr->premsg, n);
        dst += n;
        // pdc_error() uses up the prefix with its message. The other callers pass pdc_false, which
        // keeps it for a later error.
        if (popmsg)
            pdc_pop_errmsg(pdc);
    }

    // The parameter buffers may be reused from the first one on. Their present contents are still
    // intact while the loop below copies them.
    pr->epcount = 0;

    while (*src && dst < end) {
        if (*src != '$') {
            *dst++ = *src++;
            continue;
        }
        // After '$' a digit from 1 to 4 inserts a parameter and any other character is copied as
        // it is, so '$$' yields one '$'. With "foo" as first parameter, "Unknown option '$1'"
        // becomes "Unknown option 'foo'".
        ++src;
        if (*src >= '1' && *src <= '4') {
            const char *p = parms[*src - '1'];
            // A missing parameter shows as a question mark, so callers may pass NULL for any of
            // the four.
            if (p == NULL)
                p = "?";
            while (*p && dst < end)
                *dst++ = *p++;
            ++src;
        } else if (*src != 0) {
            *dst++ = *src++;
        }
    }
    *dst = 0;
}

// Formats one message parameter into one of four buffers used in turn. The result is not to be
// freed, and it is overwritten by the fifth call if no message is built in between, or sooner once
// a message has reset the counter.
const char *pdc_errprintf(pdc_core *pdc, const char *fmt, ...)
{
    pdc_core_priv *pr = pdc->pr;
    va_list ap;

    if (pr->epcount < 0 || pr->epcount > 3)
        pr->epcount = 0;

    char *buf = pr->errparms[pr->epcount];
    va_start(ap, fmt);
    pdc_vsnprintf(pdc, buf, ERRPARM_SIZE, fmt, ap);
    va_end(ap);
    pr->epcount++;
    return buf;
}

void pdc_push_errmsg(pdc_core *pdc, int errnum, const char *parm1,
                     const char *parm2, const char *parm3, const char *parm4)
{
    const pdc_error_info *ei = get_error_info(pdc, errnum);
    if (ei == NULL)
        return;

    // The old prefix must go first, otherwise make_errmsg() would put it in front of the new one.
    pdc_pop_errmsg(pdc);
    // errbuf only serves as work space here. With errnum at 0, pdc_get_errmsg() returns an empty
    // string and doesn't show the prefix as an error.
    pdc->pr->errnum = 0;
    make_errmsg(pdc, ei, parm1, parm2, parm3, parm4, pdc_false);

    size_t len = std::strlen(pdc->pr->errbuf);
    char *copy = (char *) pdc_malloc(pdc, len + 1, "pdc_push_errmsg");
    if (copy != NULL) {
        std::memcpy(copy, pdc->pr->errbuf, len + 1);
        pdc->pr->premsg = copy;
    }
}

void pdc_pop_errmsg(pdc_core *pdc)
{
    if (pdc->pr->premsg != NULL) {
        char *premsg = pdc->pr->premsg;
        // The field is cleared before the block is freed, so premsg at no time points to released
        // memory.
        pdc->pr->premsg = NULL;
        pdc_free(pdc, premsg);
    }
}

// Records the reason of a failure without throwing, for functions that report it by their return
// value. The number and text stay readable through pdc_get_errnum() and pdc_get_errmsg(); number 0
// clears the record.
void pdc_set_errmsg(pdc_core *pdc, int errnum, const char *parm1,
                    const char *parm2, const char *parm3, const char *parm4)
{
    if (errnum != 0) {
        const pdc_error_info *ei = get_error_info(pdc, errnum);
        if (ei == NULL)
            return;
        make_errmsg(pdc, ei, parm1, parm2, parm3, parm4, pdc_false);
    }

    pdc->pr->errnum = errnum;

    if (errnum != 0)
        pdc_logg_cond(pdc, 2, LOG_WARNING,
                      "[Reason for error message %d: \"%s\"]\n",
                      errnum, pdc->pr->errbuf);
}

void pdc_set_warnmsg(pdc_core *pdc, int errnum, const char *parm1,
                     const char *parm2, const char *parm3, const char *parm4)
{
    pdc_core_priv *pr = pdc->pr;
    // Warnings are built in errbuf as well, so the text of an earlier error is set aside and put
    // back at the end. errnum isn't touched, which keeps number and text together.
    char *saved = (char *) pdc_malloc(pdc, ERRBUF_SIZE, "pdc_set_warnmsg");
    if (saved == NULL)
        return;
    std::memcpy(saved, pr->errbuf, ERRBUF_SIZE);

    // With -1 no message is built, and the text already in errbuf is logged as the warning.
    if (errnum != -1) {
        const pdc_error_info *ei = get_error_info(pdc, errnum);
        if (ei == NULL) {
            pdc_free(pdc, saved);
            return;
        }
        make_errmsg(pdc, ei, parm1, parm2, parm3, parm4, pdc_false);
    }

    pdc_logg_cond(pdc, 1, LOG_WARNING, "\n[Warning message %d: \"%s\"]\n",
                  errnum, pr->errbuf);

    std::memcpy(pr->errbuf, saved, ERRBUF_SIZE);
    pdc_free(pdc, saved);
}

void pdc_warning(pdc_core *pdc, int errnum, const char *parm1,
                 const char *parm2, const char *parm3, const char *parm4)
{
    if (pdc->smokerun)
        return;
    pdc_set_warnmsg(pdc, errnum, parm1, parm2, parm3, parm4);
}

/* the name of the current call, as messages show it: without the prefix
 * up to '_' for an object-oriented binding, without a trailing '2' for a
 * binding; copied from the entry's name on first use */
static const char *current_apiname(pdc_core *pdc)
{
    pdc_core_priv *pr = pdc->pr;
    const char *name = pr->apiname_src;
    if (name == NULL)
        return pr->apiname;
    // Marks the name as copied: further calls return apiname directly and no longer touch the
    // caller's string.
    pr->apiname_src = NULL;

    if (pdc->objorient) {
        const char *us = std::strchr(name, '_');
        if (us != NULL)
            name = us + 1;
    }
    if (*name == '\n')
        ++name;

    size_t len = 0;
    // Copies at most 31 characters, leaving room for the terminator. For an object-oriented
    // binding "X_open2" has become "open2" by now, and the step below makes it "open".
    while (len < APINAME_SIZE - 1 && name[len] != 0) {
        pr->apiname[len] = name[len];
        len++;
    }
    pr->apiname[len] = 0;
    if (pdc->binding != NULL && len > 1 && pr->apiname[len - 1] == '2')
        pr->apiname[len - 1] = 0;
    return pr->apiname;
}

// The central way out for errors: builds the message, logs it and throws pdc_exception, or calls
// the error handler and exits when no try is open. It returns only if the core is in error
// already, so code that may run in that state needs a path for going on.
void pdc_error(pdc_core *pdc, int errnum, const char *parm1,
               const char *parm2, const char *parm3, const char *parm4)
{
    pdc_core_priv *pr = pdc->pr;

    // The first error wins: later ones neither replace its text nor throw. The number -1 passes,
    // because pdc_rethrow() has to throw in either state.
    if (pr->in_error && errnum != -1)
        return;

    // Set before the message is built, so that an error raised while building it returns at the
    // top and doesn't start over.
    pr->in_error = pdc_true;
    pr->x_thrown = pdc_true;

    if (errnum != -1) {
        const pdc_error_info *ei = get_error_info(pdc, errnum);
        if (ei != NULL)
            make_errmsg(pdc, ei, parm1, parm2, parm3, parm4, pdc_true);
        /* else: the panic text stays in errbuf */
        pr->errnum = errnum;
    }

    const char *apiname = pr->errnum ? current_apiname(pdc) : "";
    // No internal try has been opened since the API call began, so this error leaves the library
    // and is logged as the last one. If the call began at level 0 and an internal try raised it to
    // 1, the error counts as nested and is logged only on request.
    if (pr->x_sp <= pr->x_sp0) {
        pdc_logg(pdc, "\n[Last exception %d in %s]", pr->errnum, apiname);
        pdc_logg(pdc, "[\"%s\"]\n\n", pr->errbuf);
    } else if (pdc_logg_is_enabled(pdc, 2, LOG_WARNING)) {
        pdc_logg(pdc, "[Nested exception %d in %s]", pr->errnum, apiname);
        pdc_logg(pdc, "[\"%s\"]\n\n", pr->errbuf);
    }

    if (pr->x_sp == -1) {
        /* nobody catches: hand the text to the error handler and stop */
        static char text[ERRBUF_SIZE + 64];
        const char *msg = pr->errbuf;
        const char *name = current_apiname(pdc);
        if (name[0] != 0) {
            // The prefix takes at most 47 characters: up to 11 for the number, 31 for the name and
            // 5 of punctuation. The 64 bytes added to the buffer size therefore hold it and the
            // full errbuf text.
            std::snprintf(text, sizeof text, "[%d] %s: %s",
                          pr->errnum, name, pr->errbuf);
            msg = text;
        }
        pr->errorhandler(pr->opaque, PDC_ERRTYPE, msg);
        // A handler that returns doesn't get the process going again, since no try block exists to
        // continue in.
        std::exit(99);
    }

    throw pdc_exception{pr->errnum};
}

/* the source name without directory and extension */
static void source_name(char *name, size_t size, const char *file)
{
    // Reduces "libs/pdcore/pc_core.cpp" to "pc_core". Only the last dot is cut, and a name without
    // directory or extension is taken unchanged.
    const char *base = std::strrchr(file, '/');
    base = base ? base + 1 : file;
    copy_bounded(name, size, base);
    char *dot = std::strrchr(name, '.');
    if (dot != NULL)
        *dot = 0;
}

void pdc_assert_fail(pdc_core *pdc, const char *file, int line)
{
    char name[64];
    source_name(name, sizeof name, file);
    // name may live on the stack: the text is copied into errbuf before the exception leaves this
    // function.
    pdc_error(pdc, 1926, name, pdc_errprintf(pdc, "%d", line), NULL, NULL);
}

void pdc_error_foreign(pdc_core *pdc, pdc_bool nomem, const char *file,
                       int line)
{
    pdc_core_priv *pr = pdc->pr;

    /* pdc_error() builds the message, logs it and enters the error state
     * (or, without any frame, ends the process); its own exception stops
     * here, the caller goes on as for a library exception */
    try {
        if (nomem) {
            // The failed allocation has no caller name of its own, so the API call stands in for
            // it, or "?" if no call has been recorded.
            const char *name = current_apiname(pdc);
            pdc_error(pdc, 1000, name[0] ? name : "?", NULL, NULL, NULL);
        } else {
            char name[64];
            source_name(name, sizeof name, file);
            pdc_error(pdc, 1926, name, pdc_errprintf(pdc, "%d", line), NULL,
                      NULL);
        }
    } catch (...) {
    }

    /* an error that was ignored (the state held already) keeps its text */
    pr->in_error = pdc_true;
    // The following catch must report an error even when pdc_error() returned early and left this
    // flag alone.
    pr->x_thrown = pdc_true;
}

/* ---- try frames ----------------------------------------------------------- */

pdc_jmpbuf *pdc_jbuf(pdc_core *pdc)
{
    pdc_core_priv *pr = pdc->pr;

    pdc_logg_cond(pdc, 3, LOG_API, "[TRY to level %d]\n", pr->x_sp + 1);

    /* internal levels hold no frame, so the new level may lie beyond the
     * capacity by more than one */
    if (++pr->x_sp >= pr->x_ssize) {
        // Doubles until the level fits: with 10 frames and level 25 the size goes to 20, then 40.
        int nsize = 2 * pr->x_ssize;
        while (nsize <= pr->x_sp)
            nsize *= 2;
        // The hook is called directly, so that a failure is handled right here, where the new
        // level can be taken back before anything is thrown.
        pdc_xframe *aux = (pdc_xframe *) pr->reallocproc(pr->opaque,
                pr->x_stack, (size_t) nsize * sizeof(pdc_xframe),
                "pdc_jbuf");
        if (aux == NULL) {
            // The try was not opened, so the level returns to the enclosing one and the exception
            // below belongs to that.
            --pr->x_sp;
            pr->x_thrown = pdc_true;
            pr->in_error = pdc_true;
            pr->errnum = 1000;
            pr->apiname[0] = 0;
            pr->apiname_src = NULL;
            std::snprintf(pr->errbuf, ERRBUF_SIZE,
                          "Out of memory in TRY function (nesting level: %d)",
                          pr->x_sp + 1);
            throw pdc_exception{1000};
        }
        // The frames may have moved, so pointers returned by earlier calls are no longer valid;
        // pdc_current_jbuf() gives the present address.
        pr->x_stack = aux;
        pr->x_ssize = nsize;
    }

    pr->x_thrown = pdc_false;
    return &pr->x_stack[pr->x_sp].jbuf;
}

// Opens an internal try, which relies on the C++ exception alone and needs no frame. It must be
// closed by exactly one pdc_exit_try() or catch function, or the level no longer matches the
// nesting.
void pdc_enter_try(pdc_core *pdc)
{
    pdc_core_priv *pr = pdc->pr;

    /* the level counts first: a failing log line leaves a level that the
     * block's catch closes */
    ++pr->x_sp;
    pr->x_thrown = pdc_false;
    pdc_logg_cond(pdc, 3, LOG_API, "[TRY to level %d]\n", pr->x_sp);
}

static pdc_bool pop_frame(pdc_core *pdc, const char *what)
{
    pdc_core_priv *pr = pdc->pr;

    // what is used as a format and must hold one %d for the level. The level is logged before it
    // is lowered.
    pdc_logg_cond(pdc, 3, LOG_API, what, pr->x_sp);

    if (pr->x_sp == -1) {
        /* nothing to pop: recorded as the error of the call, the process
         * goes on */
        copy_bounded(pr->errbuf, ERRBUF_SIZE, "exception stack underflow");
        pr->errnum = 1902;
        // The level stays at -1 and the callers ignore this result, so the catch functions still
        // read and reset their flags.
        return pdc_false;
    }
    --pr->x_sp;
    return pdc_true;
}

void pdc_exit_try(pdc_core *pdc)
{
    pop_frame(pdc, "[EXIT_TRY at level %d]\n");
}

// Closes an internal try and returns whether an error left it. The error state is cleared, so the
// library can go on, but errnum and errbuf stay for the handler to inspect or pass on.
int pdc_catch_intern(pdc_core *pdc)
{
    pdc_core_priv *pr = pdc->pr;

    pop_frame(pdc, "[CATCH intern at level %d]\n");

    // Must be read before the flag is cleared for the next try.
    pdc_bool result = pr->x_thrown;
    pr->in_error = pdc_false;
    pr->x_thrown = pdc_false;
    return result;
}

// Closes a client's try. Unlike the internal catch it leaves in_error set, so after an error
// pdc_enter_api() turns down further calls on this core.
int pdc_catch_extern(pdc_core *pdc)
{
    pdc_core_priv *pr = pdc->pr;

    pop_frame(pdc, "[CATCH at level %d]\n");

    pdc_bool result = pr->x_thrown;
    pr->x_thrown = pdc_false;
    return result;
}

void pdc_rethrow(pdc_core *pdc)
{
    // The number -1 keeps errnum and errbuf as they are, so the outer catch sees the original
    // error.
    pdc_error(pdc, -1, NULL, NULL, NULL, NULL);
}

void pdc_check_rethrow(pdc_core *pdc)
{
    // For handlers that swallow errors: running out of memory is passed on to the outer try, other
    // errors end here.
    if (pdc->pr->errnum == 1000)
        pdc_rethrow(pdc);
}

pdc_jmpbuf *pdc_current_jbuf(pdc_core *pdc)
{
    pdc_core_priv *pr = pdc->pr;
    // An internal level may lie beyond the frames allocated so far. The result is then NULL, as it
    // is when no try is open.
    return pr->x_sp >= 0 && pr->x_sp < pr->x_ssize
        ? &pr->x_stack[pr->x_sp].jbuf : NULL;
}

int pdc_get_x_sp(pdc_core *pdc)
{
    return pdc->pr->x_sp;
}

int pdc_get_x_sp0(pdc_core *pdc)
{
    return pdc->pr->x_sp0;
}

/* ---- queries and entry ---------------------------------------------------- */

int pdc_get_errnum(pdc_core *pdc)
{
    return pdc->pr->errnum;
}

const char *pdc_get_errmsg(pdc_core *pdc)
{
    // With errnum at 0, errbuf may still hold an older text or one built as a prefix, so an empty
    // string is returned instead.
    return pdc->pr->errnum == 0 ? "" : pdc->pr->errbuf;
}

const char *pdc_get_apiname(pdc_core *pdc)
{
    return current_apiname(pdc);
}

const char *pdc_get_errpref(pdc_core *pdc)
{
    // The string stays with the core and is valid until the prefix is replaced, popped or used up
    // by an error.
    return pdc->pr->premsg;
}

pdc_bool pdc_in_error(pdc_core *pdc)
{
    return pdc->pr->in_error;
}

// Begins an API call: refuses it while the core is in error, otherwise resets the error number and
// records name and try level. The name is not copied here, so the string must stay valid as long
// as a message may ask for it.
pdc_bool pdc_enter_api(pdc_core *pdc, const char *apiname)
{
    pdc_core_priv *pr = pdc->pr;

    if (pr->in_error)
        return pdc_false;

    /* only the pointer: the name is copied when it is asked for */
    pr->apiname_src = apiname;
    pr->errnum = 0;
    // pdc_error() compares against this level to tell an error that leaves the call from one that
    // an internal try will catch.
    pr->x_sp0 = pr->x_sp;
    return pdc_true;
}
