/* The library context: creation, deletion and the scope names. */
#include <cstdlib>
#include <cstring>

#include "p_util.h"
#include "p_document.h"
#include "p_hyper.h"
#include "p_intern.h"
#include "p_version.h"
#include "p_font.h"
#include "pc_output.h"

// Creates and deletes the library context and names the scope it is in. pdf__new allocates the
// record, either with the three client memory procedures or with the core's defaults, then creates
// the core with the record as its opaque pointer, so that the core's requests come back through
// the static hooks to the client's procedures. Deletion goes the other way: document data and
// output first, then the core, and the record last, because the core still frees through it. Scope
// names are looked up in the keyword table by the state on the record's stack.
const pdc_keyconn pdf_scope_keylist[] = {
    {"object", pdf_state_object},
    {"document", pdf_state_document},
    {"page", pdf_state_page},
    {"pattern", pdf_state_pattern},
    {"template", pdf_state_template},
    {"path", pdf_state_path},
    {"font", pdf_state_font},
    {"glyph", pdf_state_glyph},
    {"glyphmetrics", pdf_state_glyphmetrics},
    {"glyphignore", pdf_state_glyphignore},
    {"error", pdf_state_error},
    {NULL, 0}
};

/* ---- the core's hooks: the core hands back the library context ---------- */

/* Without client procedures the core's defaults serve both the core and
 * the record itself, and the record keeps NULL procedures. */
static void free_record(PDF *p)
{
    p->magic = 0;
    if (p->freeproc != NULL)
        p->freeproc(p, p);
    else
        pdc_default_free(NULL, p);
}

// The opaque pointer is the record given to pdc_new_core. The client's procedures take that record
// as their first argument, so each hook only translates the call; pdf__new installs the memory
// hooks only when allocproc is set.
static void *core_malloc(void *opaque, size_t size, const char *caller)
{
    PDF *p = (PDF *) opaque;
    return p->allocproc(p, size, caller);
}

static void *core_realloc(void *opaque, void *mem, size_t size,
                          const char *caller)
{
    PDF *p = (PDF *) opaque;
    return p->reallocproc(p, mem, size, caller);
}

static void core_free(void *opaque, void *mem)
{
    PDF *p = (PDF *) opaque;
    p->freeproc(p, mem);
}

static void core_errorhandler(void *opaque, int errortype, const char *msg)
{
    PDF *p = (PDF *) opaque;
    p->errorhandler(p, errortype, msg);
}

/* ---- creation ------------------------------------------------------------- */

PDF *pdf__new(pdf_errorhandler_fp errorhandler, pdf_alloc_fp allocproc,
              pdf_realloc_fp reallocproc, pdf_free_fp freeproc, void *opaque)
{
    // allocproc decides for the whole set: without it, a reallocproc or freeproc that was given is
    // dropped, so that memory is not taken from one allocator and returned to another.
    if (allocproc == NULL) {
        reallocproc = NULL;
        freeproc = NULL;
    } else if (reallocproc == NULL || freeproc == NULL) {
        /* the record could never be moved or released */
        return NULL;
    }

    // No record exists yet, so allocproc gets NULL as its context here; later calls through the
    // hooks get the record.
    PDF *p = (PDF *) (allocproc != NULL
                      ? allocproc(NULL, sizeof(PDF), "PDF_new")
                      : pdc_default_malloc(NULL, sizeof(PDF), "PDF_new"));
    if (p == NULL)
        return NULL;

    // Zeroing comes before the fields are set: the failure path below tests currfo and out, and
    // may be reached before they are assigned.
    std::memset((void *) p, 0, sizeof(PDF));
    p->magic = PDF_MAGIC;
    p->opaque = opaque;
    p->allocproc = allocproc;
    p->reallocproc = reallocproc;
    p->freeproc = freeproc;
    p->errorhandler = errorhandler;

    pdc_core *pdc = allocproc != NULL
        ? pdc_new_core(errorhandler ? core_errorhandler : NULL,
                       core_malloc, core_realloc, core_free, p,
                       PDF_PRODUCT_NAME, PDF_VERSION_STRING)
        : pdc_new_core(errorhandler ? core_errorhandler : NULL,
                       NULL, NULL, NULL, p,
                       PDF_PRODUCT_NAME, PDF_VERSION_STRING);
    if (pdc == NULL) {
        free_record(p);
        return NULL;
    }
    p->pdc = pdc;

    pdc_register_errtab(pdc, 2000, pdf_errors, pdf_errors_count);

    bool failed = pdc_try(pdc, [&] {
        p->compatibility = 16;
        p->errorpolicy = errpol_legacy;
        p->userinfo = NULL;
        p->document = NULL;
        p->flush = 1;                   /* pdc_flush_page */
        p->hypertextencoding = pdc_invalidenc;
        p->hypertextformat = pdc_auto;
        p->hypertextcodepage = 0;
        p->usercoordinates = pdc_false;
        p->usehyptxtenc = pdc_false;
        p->currfo = NULL;
        p->curr_ppt = NULL;
        p->glyphcheck = -2;
        p->textformat = pdc_auto;
        p->in_text = pdc_false;
        p->rendintent = 0;
        p->preserveoldpantonenames = pdc_false;
        p->spotcolorlookup = pdc_true;
        p->ydirection = 1.0;
        p->names = NULL;
        p->names_capacity = 0;
        p->xobjects = NULL;
        p->doc_pages = NULL;
        p->actions = NULL;

        // Entry 0 of the state stack is the object scope, the state of a context without a
        // document; pdf_cleanup_document returns to it.
        p->state_sp = 0;
        p->state_stack[0] = pdf_state_object;

        p->debug[(int) 'e'] = 1;
        p->debug[(int) 'F'] = 1;
        p->debug[(int) 'I'] = 1;

        pdf_init_stringlists(p);
        pdf_init_font_options(p, NULL);
        p->out = pdc_boot_output(pdc);
    });

    if (failed) {
        /* memory ran out: undo everything and report nothing */
        if (p->currfo != NULL)
            (void) pdc_try(pdc, [&] { pdf_cleanup_font_curroptions(p); });
        if (p->out != NULL) {
            pdc_free(pdc, p->out);
            p->out = NULL;
        }
        // The core goes before the record: its frees pass through core_free, which reads freeproc
        // from the record.
        pdc_delete_core(pdc);
        free_record(p);
        return NULL;
    }

    return p;
}

/* ---- deletion ------------------------------------------------------------- */

void pdf__delete(PDF *p)
{
    pdc_core *pdc = p->pdc;

    /* every step runs, whatever an earlier one raised */
    if (p->out != NULL && p->out->open)
        (void) pdc_try(pdc, [&] { pdc_close_output(p->out); });
    (void) pdc_try(pdc, [&] { pdf_cleanup_document(p); });
    /* information entries may have been set before any document began */
    (void) pdc_try(pdc, [&] { pdf_cleanup_info(p); });
    (void) pdc_try(pdc, [&] { pdf_cleanup_annot_params(p); });
    (void) pdc_try(pdc, [&] { pdf_cleanup_stringlists(p); });
    (void) pdc_try(pdc, [&] { pdf_cleanup_font_curroptions(p); });
    // The output structure was allocated through the core, so it must be released while the core
    // still exists.
    if (p->out != NULL) {
        (void) pdc_try(pdc, [&] { pdc_cleanup_output(p->out, pdc_false); });
        pdc_free(pdc, p->out);
        p->out = NULL;
    }

    pdc_delete_core(pdc);
    p->pdc = NULL;
    free_record(p);
}

/* ---- scope names ------------------------------------------------------------ */

const char *pdf_current_scope(PDF *p)
{
    int scope = (int) PDF_GET_STATE(p);
    const char *name = pdc_get_keyword(scope, pdf_scope_keylist);

    // A state outside the table raises error 2900 with its value as eight hexadecimal digits; the
    // empty string is the result if pdc_error returns.
    if (name == NULL) {
        pdc_error(p->pdc, 2900, pdc_errprintf(p->pdc, " (0x%08X)", scope),
                  NULL, NULL, NULL);
        return "";
    }
    return name;
}
