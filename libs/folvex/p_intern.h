/* The library context PDF_s and the types every part of the document
 * writer shares.  Internal: clients include folvex.h only. */
#ifndef P_INTERN_H
#define P_INTERN_H

#include "folvex.h"
#include "pc_core.h"
#include "pc_util.h"

#include <cstdarg>

/* ---- records owned by other parts of the library ----------------------- */
struct pdc_output_s;
struct pdc_vtr_s;
struct pdf_document_s;
struct pdf_pages_s;
struct pdf_ppt_s;
struct pdf_font_s;
struct pdf_font_options_s;
struct pdf_xobject_s;
struct pdf_image_s;
struct pdf_colorspace_s;
struct pdf_pattern_s;
struct pdf_shading_s;
struct pdf_extgstateresource_s;
struct pdf_outline_s;
struct pdf_name_s;
struct pdf_dest_s;
struct pdf_info_s;
struct pdf_tstate_s;
struct pdf_t3font_s;
struct pdf_reslist_s;
struct pdf_tiff_dirs_s;

typedef struct pdf_document_s pdf_document;
typedef struct pdf_pages_s pdf_pages;
typedef struct pdf_ppt_s pdf_ppt;
typedef struct pdf_font_s pdf_font;
typedef struct pdf_font_options_s pdf_font_options;
typedef struct pdf_xobject_s pdf_xobject;
typedef struct pdf_image_s pdf_image;
typedef struct pdf_colorspace_s pdf_colorspace;
typedef struct pdf_pattern_s pdf_pattern;
typedef struct pdf_shading_s pdf_shading;
typedef struct pdf_extgstateresource_s pdf_extgstateresource;
typedef struct pdf_outline_s pdf_outline;
typedef struct pdf_name_s pdf_name;
typedef struct pdf_dest_s pdf_dest;
typedef struct pdf_info_s pdf_info;

/* ---- scopes ------------------------------------------------------------- */
typedef enum {
    pdf_state_object = 1,
    pdf_state_document = 2,
    pdf_state_page = 4,
    pdf_state_pattern = 8,
    pdf_state_template = 16,
    pdf_state_path = 32,
    pdf_state_font = 64,
    pdf_state_glyph = 128,
    pdf_state_glyphmetrics = 256,
    pdf_state_glyphignore = 512,
    pdf_state_error = 1024
} pdf_state;

#define PDF_STATE_STACK_SIZE 4

/* the current scope and its replacement */
#define PDF_GET_STATE(p) ((p)->state_stack[(p)->state_sp])
#define PDF_SET_STATE(p, s) ((p)->state_stack[(p)->state_sp] = (s))

/* ---- error policy ------------------------------------------------------- */
typedef enum {
    errpol_legacy = -1,
    errpol_return = 0,
    errpol_exception = 1
} pdf_errpol;

/* client procedures as the public interface declares them */
typedef void (*pdf_errorhandler_fp)(PDF *p, int errortype, const char *msg);
typedef void *(*pdf_alloc_fp)(PDF *p, size_t size, const char *caller);
typedef void *(*pdf_realloc_fp)(PDF *p, void *mem, size_t size,
                                const char *caller);
typedef void (*pdf_free_fp)(PDF *p, void *mem);
typedef size_t (*pdf_writeproc_fp)(PDF *p, void *data, size_t size);

/* the magic number of a live context */
#define PDF_MAGIC 0x464f4c5645580705UL

/* ---- the library context ------------------------------------------------ */
struct PDF_s {
    unsigned long magic;            /* first field: PDF_MAGIC while alive */

    pdf_free_fp freeproc;           /* frees the record itself */
    pdf_alloc_fp allocproc;         /* the memory procedures in force */
    pdf_realloc_fp reallocproc;
    pdf_errorhandler_fp errorhandler;
    void *opaque;                   /* the client's pointer */
    pdc_core *pdc;                  /* the core context */

    int compatibility;              /* PDF version times ten */
    pdf_errpol errorpolicy;

    pdf_state state_stack[PDF_STATE_STACK_SIZE];
    int state_sp;

    /* the document and its output */
    pdf_document *document;
    struct pdc_output_s *out;
    pdf_writeproc_fp writeproc;
    int flush;                      /* pdc_flush_state */
    pdc_id length_id;               /* length object of the open stream */
    pdc_id procset_id;              /* the procedure-set object */
    pdc_id res_id;                  /* resources of a pattern or template */
    pdf_info *userinfo;             /* document information entries */

    /* imported documents (none is ever made in this edition) */
    int qxi_capacity;
    int qxi_usebox;                 /* pdc_pagebox */
    pdc_bool qxi_strict;

    /* hypertext and text settings */
    pdc_encoding hypertextencoding;
    pdc_text_format hypertextformat;
    int hypertextcodepage;
    pdc_bool usercoordinates;
    pdc_bool usehyptxtenc;
    pdc_text_format textformat;
    int glyphcheck;
    pdc_bool in_text;
    int rendintent;                 /* pdf_renderingintent */
    pdc_bool preserveoldpantonenames;
    pdc_bool spotcolorlookup;

    /* pages and drawing state */
    pdf_pages *doc_pages;
    pdf_ppt *curr_ppt;
    /* the resources marked since the last resource dictionary, one list
     * per kind of resource (pdf_res_kinds of them), or NULL */
    struct pdf_reslist_s *resource_marks;
    pdc_scalar ydirection;

    /* fonts */
    pdf_font *fonts;
    int fonts_capacity;
    int fonts_number;
    int t3slot;
    pdf_font_options *currfo;

    /* images and XObjects */
    pdf_xobject *xobjects;
    int xobjects_capacity;
    int xobjects_number;
    pdf_image *images;
    int images_capacity;
    int images_free;                /* no free slot below this one */
    struct pdf_tiff_dirs_s *tiff_dirs;  /* of the last TIFF file, or NULL */

    /* templates: handle of the template being defined */
    int templ;

    /* colour spaces, patterns, shadings, extended graphics states */
    pdf_colorspace *colorspaces;
    int colorspaces_capacity;
    int colorspaces_number;
    int *colorspaces_index;         /* index of the list: slot + 1 */
    int colorspaces_index_size;     /* slots of the index, a power of 2 */
    long colorspaces_compared;      /* equality tests made by lookups */
    pdf_pattern *pattern;
    int pattern_capacity;
    int pattern_number;
    pdf_shading *shadings;
    int shadings_capacity;
    int shadings_number;
    pdf_extgstateresource *extgstates;
    int extgstates_capacity;
    int extgstates_number;

    /* actions, bookmarks, names */
    struct pdc_vtr_s *actions;
    pdf_outline *outlines;
    int outline_capacity;
    int outline_count;
    pdf_dest *bookmark_dest;
    pdf_name *names;
    int names_capacity;
    int names_number;
    int *names_hash;                /* index of the name list: entry + 1 */
    int names_hash_size;            /* slots of the index, a power of 2 */

    /* annotation defaults of the older link functions */
    int border_style;
    pdc_scalar border_width;
    pdc_scalar border_red;
    pdc_scalar border_green;
    pdc_scalar border_blue;
    pdc_scalar border_dash1;
    pdc_scalar border_dash2;
    char *launchlink_parameters;
    char *launchlink_operation;
    char *launchlink_defaultdir;

    /* the registry of string lists and the utility strings */
    char ***stringlists;
    int stringlists_capacity;
    int stringlists_number;
    int *stringlistsizes;
    int utilstrlist_index;
    int utilstring_number;

    /* one-letter switches indexed by character code */
    char debug[256];
};

/* ---- least bodies ----------------------------------------------------------- */

/* The one mark of a least body: a function whose part of the library is
 * not built yet.  PDF_UNBUILT(p, unbuilt_fails) raises 1926 with the file
 * and line, for a body whose caller depends on its result;
 * PDF_UNBUILT(p, unbuilt_noop) marks a body for which doing nothing is
 * correct until its part arrives.  tools/list-unbuilt.sh lists the marks;
 * each goes with its body when the part is built. */
enum pdf_unbuilt_kind { unbuilt_noop, unbuilt_fails };
static inline void pdf_unbuilt(PDF *p, pdf_unbuilt_kind kind, const char *file,
                               int line)
{
    if (kind == unbuilt_fails && p != NULL)
        pdc_assert_fail(p->pdc, file, line);
}
#define PDF_UNBUILT(p, kind) pdf_unbuilt((p), (kind), __FILE__, __LINE__)

/* ---- scope masks of the interface functions ------------------------------ */
/* every scope */
#define pdf_state_all                                                        \
    (pdf_state_object | pdf_state_document | pdf_state_page |                \
     pdf_state_pattern | pdf_state_template | pdf_state_path |               \
     pdf_state_font | pdf_state_glyph | pdf_state_glyphmetrics |             \
     pdf_state_glyphignore)
/* the scopes with a content stream */
#define pdf_state_content                                                    \
    (pdf_state_page | pdf_state_pattern | pdf_state_template |               \
     pdf_state_glyph)

/* ---- context and scopes --------------------------------------------------- */
PDF *pdf__new(pdf_errorhandler_fp errorhandler, pdf_alloc_fp allocproc,
              pdf_realloc_fp reallocproc, pdf_free_fp freeproc, void *opaque);
void pdf__delete(PDF *p);
const char *pdf_current_scope(PDF *p);

/* the scope names; codes are the pdf_state bits */
extern const pdc_keyconn pdf_scope_keylist[];

/* the document writer's message table (2000-2999) */
extern const pdc_error_info pdf_errors[];
extern const int pdf_errors_count;

/* ---- call protocol of the interface layer ---------------------------------- */

/* true for a live context; otherwise prints the invalid-context message */
pdc_bool pdf__check_context(PDF *p);

/* full entry: refused (false) in the error state, raises 2100 outside s */
pdc_bool pdf_enter_api(PDF *p, const char *funame, int s, const char *fmt,
                       ...);
pdc_bool pdf_enter_api_v(PDF *p, const char *funame, int s, const char *fmt,
                         va_list args);
/* the full entry's common case in a few tests: true when it has entered a
 * live context in scope without a trace; false leaves everything as it
 * was for the full entry */
pdc_bool pdf_enter_api_quick(PDF *p, const char *funame, int s);
/* simple entry: no refusal, no scope check, error state left as it is */
pdc_bool pdf_enter_api_simple(PDF *p, const char *funame, const char *fmt,
                              ...);
/* exits of functions returning a handle or a success flag */
int pdf_exit_handle_api(PDF *p, int retval);
int pdf_exit_boolean_api(PDF *p, int retval);
void pdf_logg_is_deprecated(PDF *p, const char *fn, int version);
void pdf_logg_is_unsupported(PDF *p, const char *fn);

/* ---- workers behind the interface functions of other clusters ------------- */

/* documents (p_document.cpp) */

/* image slots (p_image.cpp): true when slot im is in use and holds what a
 * handle of the given pdc_opttype names (image, page or template) */
pdc_bool pdf_isvalid_image_handle(PDF *p, int im, int type);

/* links made from a text (fitted text lines): an action of type "URI",
 * "GoTo" or "GoToR" whose target is the text, and a Link annotation on the
 * rectangle with the caller's annotation options */
void pdf_create_link(PDF *p, const char *type, pdc_scalar llx, pdc_scalar lly,
                     pdc_scalar urx, pdc_scalar ury, const char *annopts,
                     const char *utext, int len);

/* shadings: the paint type of the pattern defined last (2: uncoloured) */
int pdf_get_shading_painttype(PDF *p);

/* files embedded into the document (attachments, p_catalog.cpp): the size
 * of a file that exists and is not empty, else 0 with the message recorded
 * (raised when verbose); the embedded-file stream as object obj_id */
pdc_off_t pdf_check_file(PDF *p, const char *filename, pdc_bool verbose);
void pdf_embed_file(PDF *p, pdc_id obj_id, const char *filename,
                    const char *mimetype, pdc_off_t filesize);

/* Runs body in a callback that a C library calls (libpng, libjpeg,
 * libtiff): no exception may leave it into the library's frames.  Returns
 * body's result, or fallback when an exception came. */
template <class R, class F>
R pdf_no_throw(R fallback, F &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

/* the same for a body without a result */
template <class F>
void pdf_no_throw(F &&body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

#endif /* P_INTERN_H */
