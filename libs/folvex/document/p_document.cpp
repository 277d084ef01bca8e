/* The document lifecycle: the document record, document begin (to a file,
 * a caller's open stream, memory or a client write procedure), the options
 * shared by begin and end, the end sequence with the catalog, the release of
 * all document data, in-memory retrieval and the document-level parameter
 * setters. */

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "p_color.h"
#include "p_extgstate.h"
#include "p_hyper.h"
#include "p_page.h"
#include "p_pattern.h"
#include "p_document.h"
#include "p_font.h"
#include "p_intern.h"
#include "p_util.h"
#include "pc_core.h"
#include "pc_file.h"
#include "pc_logging.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_util.h"

/* ---- keyword tables --------------------------------------------------------- */

const pdc_keyconn pdf_compatibility_keylist[] = {
    {"1.3", PDF_1_3},
    {"1.4", PDF_1_4},
    {"1.5", PDF_1_5},
    {"1.6", PDF_1_6},
    {"1.7", PDF_1_7},
    {NULL, 0}
};

const pdc_keyconn pdf_flush_keylist[] = {
    {"none", pdc_flush_none},
    {"page", pdc_flush_page},
    {"content", pdc_flush_content},
    {"heavy", pdc_flush_heavy},
    {NULL, 0}
};

// Keywords accepted from the user. openmode_auto has no keyword here, so it marks a record whose
// mode was not set, and pdf_fix_openmode changes only that value.
const pdc_keyconn pdf_openmode_keylist[] = {
    {"none", openmode_none},
    {"bookmarks", openmode_bookmarks},
    {"thumbnails", openmode_thumbnails},
    {"fullscreen", openmode_fullscreen},
    {"attachments", openmode_attachments},
    {"layers", openmode_layers},
    {NULL, 0}
};

const pdc_keyconn pdf_openmode_pdfkeylist[] = {
    {"UseNone", openmode_auto},
    {"UseNone", openmode_none},
    {"UseOutlines", openmode_bookmarks},
    {"UseThumbs", openmode_thumbnails},
    {"FullScreen", openmode_fullscreen},
    {"UseAttachments", openmode_attachments},
    {"UseOC", openmode_layers},
    {NULL, 0}
};

// Serves both ways: as the keyword list of the pagelayout option and, looked up by code, as the
// name written after /PageLayout. A row changed here therefore changes both the accepted option
// and the output.
const pdc_keyconn pdf_pagelayout_pdfkeylist[] = {
    {"Default", layout_default},
    {"SinglePage", layout_singlepage},
    {"OneColumn", layout_onecolumn},
    {"TwoColumnLeft", layout_twocolumnleft},
    {"TwoColumnRight", layout_twocolumnright},
    {"TwoPageLeft", layout_twopageleft},
    {"TwoPageRight", layout_twopageright},
    {NULL, 0}
};

const pdc_keyconn pdf_errpol_keylist[] = {
    {"legacy", errpol_legacy},
    {"return", errpol_return},
    {"exception", errpol_exception},
    {NULL, 0}
};

const pdc_keyconn pdf_pwencoding_keylist[] = {
    {"ebcdic", pdc_ebcdic},
    {"ebcdic_37", pdc_ebcdic_37},
    {"ebcdic_winansi", pdc_ebcdic_winansi},
    {"pdfdoc", pdc_pdfdoc},
    {"winansi", pdc_winansi},
    {"macroman", pdc_macroman_apple},
    {NULL, 0}
};

/* the options of these tables are refused, so they hold no keyword */
const pdc_keyconn pdf_pdfa_keylist[] = {{NULL, 0}};
const pdc_keyconn pdf_pdfx_keylist[] = {{NULL, 0}};
const pdc_keyconn pdf_permissions_keylist[] = {{NULL, 0}};

/* ---- option tables ----------------------------------------------------------- */

/* string lengths without a bound of their own */
#define PDF_OPT_ANYLEN ((double) INT_MAX)
#define PDF_MAX_OPTLISTS 65535

/* the rows that document begin and end share, defined once */
#define PDF_DOCUMENT_COMMON_OPTIONS                                          \
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},        \
    {"moddate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},                   \
    {"destination", pdc_stringlist, 0, 1, 1, 0.0, PDF_OPT_ANYLEN, NULL},     \
    {"destname", pdc_stringlist, pdc_optflag_yieldprev1, 1, 1, 0.0,          \
     PDF_OPT_ANYLEN, NULL},                                                  \
    {"action", pdc_stringlist, 0, 1, 1, 0.0, PDF_OPT_ANYLEN, NULL},          \
    {"labels", pdc_stringlist, 0, 1, PDF_MAX_OPTLISTS, 0.0, 65535.0, NULL},  \
    {"openmode", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_openmode_keylist},  \
    {"pagelayout", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,                       \
     pdf_pagelayout_pdfkeylist},                                             \
    {"uri", pdc_stringlist, 0, 1, 1, 0.0, PDF_OPT_ANYLEN, NULL},             \
    {"viewerpreferences", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, NULL},      \
    {"autoxmp", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL}, \
    {"metadata", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0,             \
     PDF_OPT_ANYLEN, NULL},                                                  \
    {"attachments", pdc_stringlist, 0, 1, PDF_MAX_OPTLISTS, 0.0,             \
     PDF_OPT_ANYLEN, NULL}

// Rows with pdc_optflag_refused name options that are known but not accepted. The shared rows come
// in through the macro, so pdf_get_document_common_options can read the same names from either
// table.
const pdc_defopt pdf_begin_document_options[] = {
    {"pdfa", pdc_keywordlist, pdc_optflag_refused, 1, 1, 0.0, 0.0,
     pdf_pdfa_keylist},
    {"pdfx", pdc_keywordlist, pdc_optflag_refused, 1, 1, 0.0, 0.0,
     pdf_pdfx_keylist},
    {"compatibility", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,
     pdf_compatibility_keylist},
    {"flush", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_flush_keylist},
    {"passwordencoding", pdc_keywordlist, pdc_optflag_refused, 1, 1, 0.0, 0.0,
     pdf_pwencoding_keylist},
    {"attachmentpassword", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0,
     PDF_OPT_ANYLEN, NULL},
    {"masterpassword", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0,
     PDF_OPT_ANYLEN, NULL},
    {"userpassword", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0,
     PDF_OPT_ANYLEN, NULL},
    {"permissions", pdc_keywordlist,
     pdc_optflag_refused | pdc_optflag_orvalues, 1, 9, 0.0, 0.0,
     pdf_permissions_keylist},
    {"update", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL},
    {"tagged", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL},
    {"lang", pdc_stringlist, pdc_optflag_refused, 1, 1, 0.0, 8.0, NULL},
    {"search", pdc_stringlist, 0, 1, 1, 0.0, PDF_OPT_ANYLEN, NULL},
    {"groups", pdc_stringlist, 0, 1, PDF_MAX_OPTLISTS, 0.0, 127.0, NULL},
    {"optimize", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL},
    {"linearize", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL},
    {"inmemory", pdc_booleanlist, pdc_optflag_refused, 1, 1, 0.0, 0.0, NULL},
    {"tempdirname", pdc_stringlist, pdc_optflag_refused, 1, 1, 4.0, 400.0,
     NULL},
    PDF_DOCUMENT_COMMON_OPTIONS,
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist},
    PDC_OPT_TERMINATE
};

const pdc_defopt pdf_end_document_options[] = {
    PDF_DOCUMENT_COMMON_OPTIONS,
    PDC_OPT_TERMINATE
};

/* ---- the document record ------------------------------------------------------ */

pdf_document *pdf_init_get_document(PDF *p)
{
    // The record is made on first use, by a parameter setter or by a document begin, whichever
    // comes first; settings made before the begin thus survive into it. pdc_calloc zeroes the
    // memory, so the pointers not listed below start as NULL.
    if (p->document == NULL) {
        pdf_document *doc = (pdf_document *) pdc_calloc(
            p->pdc, sizeof(pdf_document), "pdf_init_get_document");
        doc->compatibility = PDF_DEF_COMPATIBILITY;
        doc->flush = pdc_flush_page;
        doc->moddate = pdc_false;
        doc->lang[0] = 0;
        doc->openmode = openmode_auto;
        doc->pagelayout = layout_default;
        doc->writevpdict = pdc_false;
        doc->len = 0;
        p->document = doc;
    }
    return p->document;
}

void pdf_cleanup_document_internal(PDF *p)
{
    pdf_document *doc = p->document;

    // With no record there is nothing to do, which lets failure paths and pdf__delete call this
    // again after the record has gone.
    if (doc == NULL)
        return;
    pdf_cleanup_destination(p, doc->dest);
    doc->dest = NULL;
    pdc_free(p->pdc, doc->action);
    pdc_free(p->pdc, doc->uri);
    pdc_free(p->pdc, doc->viewerpreferences);
    pdc_free(p->pdc, doc->searchindexname);
    pdc_free(p->pdc, doc->searchindextype);
    pdc_free(p->pdc, doc->filename);
    pdc_free(p->pdc, doc);
    p->document = NULL;
}

/* replaces an owned string of the record by a copy of text */
static void doc_replace_string(PDF *p, char **slot, const char *text)
{
    // The copy is made before the old string is freed: if the allocation raises, the record keeps
    // its old text, and text may even point into the string being replaced.
    char *copy = pdc_strdup(p->pdc, text);
    pdc_free(p->pdc, *slot);
    *slot = copy;
}

// Only the unset mode changes to bookmarks. A mode chosen by the user, including none, stays as it
// is.
void pdf_fix_openmode(PDF *p)
{
    if (p->document != NULL && p->document->openmode == openmode_auto)
        p->document->openmode = openmode_bookmarks;
}

/* ---- output targets ------------------------------------------------------------ */

size_t writeproc_wrapper(pdc_output *out, void *data, size_t size)
{
    // Adapts the client's procedure to the signature the output calls. The opaque pointer of the
    // output is the PDF record, whose writeproc was copied from the document record at begin; the
    // client's byte count goes back unchanged for the output to judge.
    PDF *p = (PDF *) pdc_get_opaque(out);
    size_t ret = p->writeproc(p, data, size);

    pdc_logg_cond(p->pdc, 1, trc_api, "/* writeproc(data[%p], %d)[%d] */\n",
                  data, (int) size, (int) ret);
    return ret;
}

/* ---- common options of begin and end ------------------------------------------- */

/* the first string of a string option, or NULL when it was not given */
static const char *opt_string(pdc_resopt *resopts, const char *keyword)
{
    char **strings = NULL;

    if (pdc_get_optvalues(keyword, resopts, NULL, &strings) == 0 ||
        strings == NULL)
        return NULL;
    return strings[0];
}

// Reads the options that begin and end share into the document record. An absent option leaves the
// earlier value, so a string, destination or mode given at the end replaces the one from the begin
// or from a setter. Needs an existing p->document and the final p->compatibility. fcode is -1 from
// begin and -2 from end and goes on to the page labels only.
void pdf_get_document_common_options(PDF *p, pdc_resopt *resopts, int fcode)
{
    pdf_document *doc = p->document;
    int htcp = 0;
    char **strings = NULL;
    const char *text;
    int code;
    int ns;

    pdc_encoding htenc =
        pdf_get_hypertextencoding_opt(p, resopts, &htcp, pdc_true);

    /* open destination: an explicit destination wins over a named one */
    if ((text = opt_string(resopts, "destination")) != NULL) {
        // The new destination is parsed before the old one is released, so a parse that raises
        // leaves doc->dest valid.
        pdf_dest *dest =
            pdf_parse_destination_optlist(p, text, 1, pdf_openaction);
        pdf_cleanup_destination(p, doc->dest);
        doc->dest = dest;
    } else {
        pdf_dest *dest = pdf_get_option_destname(p, resopts, htenc, htcp);
        if (dest != NULL) {
            pdf_cleanup_destination(p, doc->dest);
            doc->dest = dest;
        }
    }

    if ((text = opt_string(resopts, "action")) != NULL) {
        // The text is kept as well as parsed: this pass gets NULL for the id list, and
        // pdf_write_pages_and_catalog parses the copy again with an id array for the catalog.
        doc_replace_string(p, &doc->action, text);
        pdf_parse_and_write_actionlist(p, event_document, NULL, doc->action);
    }

    ns = pdc_get_optvalues("labels", resopts, NULL, &strings);
    for (int i = 0; i < ns; i++)
        pdf_set_pagelabel(p, strings[i], fcode);

    if (pdc_get_optvalues("openmode", resopts, &code, NULL))
        doc->openmode = (pdf_openmode) code;
    // The checks look at the stored mode, not only at an option just given, so a value left by
    // pdf_set_openmode before the begin is checked here too, against the compatibility now in
    // force.
    if (doc->openmode == openmode_layers)
        pdc_error(p->pdc, 2026, 0, 0, 0, 0);
    if (doc->openmode == openmode_attachments && p->compatibility < PDF_1_6)
        pdc_error(p->pdc, 1432, "openmode=attachments",
                  pdc_get_pdfversion(p->pdc, p->compatibility), 0, 0);

    if (pdc_get_optvalues("pagelayout", resopts, &code, NULL))
        doc->pagelayout = (pdf_pagelayout) code;
    if (p->compatibility < PDF_1_5) {
        if (doc->pagelayout == layout_twopageleft)
            pdc_error(p->pdc, 1432, "pagelayout=TwoPageLeft",
                      pdc_get_pdfversion(p->pdc, p->compatibility), 0, 0);
        if (doc->pagelayout == layout_twopageright)
            pdc_error(p->pdc, 1432, "pagelayout=TwoPageRight",
                      pdc_get_pdfversion(p->pdc, p->compatibility), 0, 0);
    }

    if ((text = opt_string(resopts, "uri")) != NULL)
        doc_replace_string(p, &doc->uri, text);

    if ((text = opt_string(resopts, "viewerpreferences")) != NULL) {
        // This call, with pdc_false, comes long before the catalog; its result only decides
        // whether the catalog opens a /ViewerPreferences dictionary, which the second call with
        // pdc_true then fills.
        doc_replace_string(p, &doc->viewerpreferences, text);
        if (pdf_parse_and_write_viewerpreferences(p, doc->viewerpreferences,
                                                  pdc_false))
            doc->writevpdict = pdc_true;
    }

    if ((text = opt_string(resopts, "search")) != NULL)
        pdf_parse_search_optlist(p, text, htenc, htcp);

    pdc_bool moddate;
    if (pdc_get_optvalues("moddate", resopts, &moddate, NULL))
        doc->moddate = moddate;

    strings = NULL;
    // Attachments can be given at begin or at end, because pdf_write_attachments is called both
    // after the output has been opened and at the start of the end sequence.
    ns = pdc_get_opt_utf8strings(p->pdc, "attachments", resopts, 0, &strings);
    if (ns > 0)
        pdf_parse_attachments_optlist(p, strings, ns, htenc, htcp);
}

/* ---- release ----------------------------------------------------------------------- */

/* how far a document begin got: what has to be undone when it fails */
enum {
    // The values grow with progress, since undo_begin_document compares them with >=. A stage is
    // set before the work it covers, so a failure halfway through that work is undone too.
    begin_none = 0,         /* nothing beyond the record */
    begin_pages = 1,        /* page bookkeeping exists */
    begin_output = 2,       /* the output is being opened */
    begin_lists = 3         /* the output is open, the lists may exist */
};

/* every document list, in the order of the release sequence */
static void cleanup_document_lists(PDF *p)
{
    pdf_delete_actions(p);
    pdf_cleanup_destination(p, p->bookmark_dest);
    p->bookmark_dest = NULL;
    // p->document is NULL from here on, so a cleanup added below cannot read the document record.
    pdf_cleanup_document_internal(p);
    pdf_cleanup_info(p);
    pdf_cleanup_fonts(p);
    pdf_cleanup_outlines(p);
    pdf_cleanup_annot_params(p);
    pdf_cleanup_names(p);
    pdf_cleanup_colorspaces(p);
    pdf_cleanup_pattern(p);
    pdf_cleanup_shadings(p);
    pdf_cleanup_images(p);
    pdf_cleanup_xobjects(p);
    pdf_cleanup_extgstates(p);
    pdf_cleanup_stringlists(p);
}

// Ends with the context back in object scope, whether the document ended normally or pdf__delete
// interrupts it in the middle of a page. The state is reset only after the lists are gone, so if a
// cleanup step raises, a later call still takes the full path instead of the short one.
void pdf_cleanup_document(PDF *p)
{
    pdf_cleanup_pages(p);

    if (PDF_GET_STATE(p) == pdf_state_object) {
        /* no document lists exist; a record that only holds settings made
         * before a document began is released as well */
        pdf_cleanup_document_internal(p);
        return;
    }

    cleanup_document_lists(p);
    PDF_SET_STATE(p, pdf_state_object);
}

/* undoes a document begin that failed at the given stage */
static void undo_begin_document(PDF *p, int stage)
{
    // The output is closed only if opening got far enough to leave it open, and in a pdc_try of
    // its own, so that an error from closing does not keep the data below from being released.
    if (stage >= begin_output && p->out != NULL && p->out->open)
        (void) pdc_try(p->pdc, [&] { pdc_close_output(p->out); });
    (void) pdc_try(p->pdc, [&] {
        pdf_cleanup_pages(p);
        if (stage >= begin_lists)
            cleanup_document_lists(p);
        else
            pdf_cleanup_document_internal(p);
    });
}

/* ---- document begin ---------------------------------------------------------------- */

int pdf_begin_document_internal(PDF *p, const char *optlist,
                                pdc_bool callback)
{
    // Common path of both begin functions, which must have put the target into p->document.
    // Returns 1 with the output open and the first objects written, or -1 after undoing the begin;
    // the callers change the state only on success. Errors are caught here so that the undo runs
    // before they are passed on. A failure frees the document record, so a caller's pointer to it
    // must not be used afterwards.
    pdc_core *pdc = p->pdc;
    pdf_document *doc = p->document;
    pdc_resopt *resopts = NULL;
    char **groups = NULL;
    int n_groups = 0;
    int stage = begin_none;
    pdc_bool opened = pdc_false;

    (void) callback;

    /* failure mode of an output that cannot be opened */
    pdc_bool verbose = p->debug[(unsigned char) 'o'] ? pdc_true : pdc_false;
    // Asked once without options, so that a policy is set even if there is no option list, and
    // again right after parsing, where an errorpolicy option can count.
    verbose = pdf_get_errorpolicy(p, NULL, verbose);

    bool thrown = pdc_try(pdc, [&] {
        if (optlist != NULL && *optlist) {
            int code;

            resopts = pdc_parse_optionlist(pdc, optlist,
                                           pdf_begin_document_options, NULL,
                                           pdc_true);
            verbose = pdf_get_errorpolicy(p, resopts, verbose);

            if (pdc_get_optvalues("compatibility", resopts, &code, NULL))
                doc->compatibility = code;
            if (pdc_get_optvalues("flush", resopts, &code, NULL))
                doc->flush = (pdc_flush_state) code;
            n_groups = pdc_get_optvalues("groups", resopts, NULL, &groups);
        }

        // The version is held in three places, and the copies must agree before the common options
        // are read, since these compare p->compatibility with PDF 1.5 and 1.6.
        p->compatibility = doc->compatibility;
        pdc->compatibility = doc->compatibility;
        p->flush = doc->flush;

        stage = begin_pages;
        pdf_init_pages(p, (const char **) groups, n_groups);

        if (resopts != NULL)
            pdf_get_document_common_options(p, resopts, -1);

        /* seed the document identifier */
        pdc_output *out = p->out;
        pdc_init_digest(out);
        // With ptfrun set, pointers, the clock and the counter stay out of the digest, as their
        // values change from one run to the next.
        if (!pdc->ptfrun) {
            if (doc->writeproc != NULL)
                pdc_update_digest(out, (unsigned char *) &doc->writeproc, 8);
            else if (doc->fp != NULL)
                pdc_update_digest(out, (unsigned char *) &doc->fp,
                                  (unsigned) sizeof doc->fp);
            else if (doc->filename != NULL)
                pdc_update_digest(out, (unsigned char *) doc->filename,
                                  (unsigned) doc->len);
        }
        pdf_feed_digest_info(p);
        if (!pdc->ptfrun) {
            /* the context, its state and the identifier of the context's
             * previous document: two documents of one context differ even
             * within the same second */
            PDF *self = p;

            pdc_update_digest(out, (unsigned char *) &self, sizeof self);
            pdc_update_digest(out, (unsigned char *) p, sizeof *p);
            pdc_update_digest(out, out->id[1], sizeof out->id[1]);

            /* contexts made one after the other may share an address and
             * a state, and a second is long: the clock in nanoseconds and
             * the number of documents this process has begun */
            static std::atomic<unsigned long> pdf_documents_begun{0};
            unsigned long serial = ++pdf_documents_begun;
            struct timespec ts = {0, 0};
            (void) clock_gettime(CLOCK_REALTIME, &ts);
            pdc_update_digest(out, (unsigned char *) &serial, sizeof serial);
            pdc_update_digest(out, (unsigned char *) &ts, sizeof ts);
        }
        pdc_finish_digest(out, !pdc->ptfrun);

        /* the destination, in order of precedence */
        pdc_outctl oc;
        pdc_init_outctl(&oc);
        oc.flush = doc->flush;
        // The first target that is set wins: stream, then write procedure, then file name. The
        // begin functions clear the targets they do not use, so at most one is set.
        if (doc->fp != NULL) {
            /* the output writes to the client's stream and closes it at
             * the end of the document, as it does with its own files */
            oc.fp = doc->fp;
        } else if (doc->writeproc != NULL) {
            oc.writeproc = writeproc_wrapper;
            p->writeproc = doc->writeproc;
        } else if (doc->filename != NULL) {
            oc.filename = doc->filename;
        } else {
            oc.filename = (char *) "";
        }

        stage = begin_output;
        opened = pdc_init_output(p, out, doc->compatibility, &oc);
        if (!opened) {
            // strncpy leaves no terminator when the name has PDF_FILENAME_MSGLEN bytes or more,
            // hence the extra byte set by hand. The message is only recorded here; pdc_rethrow
            // below raises it if the policy asks for that.
            if (doc->filename != NULL) {
                char name[PDF_FILENAME_MSGLEN + 1];

                std::strncpy(name, doc->filename, PDF_FILENAME_MSGLEN);
                name[PDF_FILENAME_MSGLEN] = 0;
                pdc_set_fopen_errmsg(pdc, 1012, "PDF ", name);
            }
            // Leaves the lambda, not the function: thrown and opened are then both false, which
            // selects the second failure branch below.
            return;
        }

        stage = begin_lists;
        p->bookmark_dest = pdf_init_destination(p);
        pdf_init_images(p);
        pdf_init_xobjects(p);
        pdf_init_fonts(p);
        pdf_init_outlines(p);
        pdf_init_annot_params(p);
        pdf_init_colorspaces(p);
        pdf_init_pattern(p);
        pdf_init_shadings(p);
        pdf_init_extgstates(p);

        /* object 1: the procedure set every resource dictionary names */
        p->procset_id = pdc_begin_obj(out, 0);
        pdc_puts(out, "[/PDF/ImageB/ImageC/ImageI/Text]\n");
        pdc_puts(out, "endobj\n");

        /* object 2: the first leaf node of the page tree */
        pdf_init_pages2(p);

        pdf_write_attachments(p);
    });

    if (thrown) {
        /* option errors always raise; a failure while the output is being
         * opened follows the error policy */
        int failed_stage = stage;
        undo_begin_document(p, failed_stage);
        /* running out of memory is never a soft failure */
        pdc_check_rethrow(pdc);
        // With verbose false, an error at begin_output returns -1, but one at begin_pages, such as
        // an openmode that the compatibility does not allow, or one at begin_lists is raised
        // again.
        if (failed_stage != begin_output || verbose)
            pdc_rethrow(pdc);
        return -1;
    }

    if (!opened) {
        // Nothing was opened and no list was made, so the stage passed is begin_pages although
        // stage itself already says begin_output.
        undo_begin_document(p, begin_pages);
        if (verbose)
            pdc_rethrow(pdc);
        return -1;
    }

    return 1;
}

int pdf__begin_document(PDF *p, const char *filename, int len,
                        const char *optlist)
{
    pdc_core *pdc = p->pdc;
    // The record may already hold settings from the setters; only the target is reset here. doc
    // must not be read after pdf_begin_document_internal has failed, because the record is freed
    // then.
    pdf_document *doc = pdf_init_get_document(p);
    int retval;

    if (doc == NULL)
        return -1;

    /* the target of this begin only */
    doc->fp = NULL;
    doc->writeproc = NULL;
    pdc_free(pdc, doc->filename);
    doc->filename = NULL;
    doc->len = 0;

    if (filename != NULL && len == -1) {
        /* an open, writable stream of the client in place of a name */
        doc->fp = (FILE *) (const void *) filename;
        doc->len = (int) sizeof(FILE *);
    } else if (filename != NULL && (*filename || len > 0)) {
        // The value -1 was taken above, so a length of -5 with a non-empty name ends here. An
        // empty name with len 0 skips the whole branch and begins a document without a file name.
        if (len < 0) {
            pdc_error(pdc, 1106, "len", pdc_errprintf(pdc, "%d", len), 0, 0);
            return -1;
        }
        const char *hostname =
            pdf_convert_filename(p, filename, len, "filename", 0);
        if (hostname == NULL)
            return -1;
        doc->filename = pdc_strdup(pdc, hostname);
        doc->len = (int) std::strlen(doc->filename);
    }

    retval = pdf_begin_document_internal(p, optlist, pdc_false);
    // Only success moves the context to document scope; after -1 it stays in the scope it had.
    if (retval > -1)
        PDF_SET_STATE(p, pdf_state_document);

    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[Begin document]\n");

    return retval;
}

void pdf__begin_document_callback(PDF *p, pdf_writeproc_fp writeproc,
                                  const char *optlist)
{
    pdc_core *pdc = p->pdc;

    if (writeproc == NULL) {
        pdc_error(pdc, 1100, "writeproc", 0, 0, 0);
        return;
    }

    pdf_document *doc = pdf_init_get_document(p);
    if (doc == NULL)
        return;
    // fp must be NULL here, because a stream would win over the write procedure when the target is
    // chosen.
    doc->fp = NULL;
    pdc_free(pdc, doc->filename);
    doc->filename = NULL;
    doc->writeproc = writeproc;
    doc->len = 8;

    if (pdf_begin_document_internal(p, optlist, pdc_true) > -1)
        PDF_SET_STATE(p, pdf_state_document);

    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[Begin document]\n");
}

/* ---- the name list ------------------------------------------------------------------ */

/* first capacity of the name list, and names per leaf of a name tree */
#define PDF_NAMES_CHUNKSIZE 256
#define PDF_NAMES_PER_LEAF 32

// The type goes into the start value, so the same text under two types starts from different
// values. The multiplication wraps modulo 2^32, which unsigned arithmetic allows.
static pdc_uint32 name_hash(const char *name, size_t len,
                            pdf_nametree_type type)
{
    pdc_uint32 h = 2166136261u ^ (pdc_uint32) type;

    for (size_t i = 0; i < len; i++) {
        h ^= (pdc_byte) name[i];
        h *= 16777619u;
    }
    return h;
}

/* (re)builds the index of the list for twice its capacity */
static void names_rehash(PDF *p)
{
    // Capacity 256 gives 512 slots, so at least half stay empty and a probe always meets an empty
    // one. size must be a power of two, because size - 1 serves as a bit mask.
    int size = 2 * p->names_capacity;
    int *hash = (int *) pdc_calloc(p->pdc, (size_t) size * sizeof(int),
                                   "names_rehash");

    pdc_free(p->pdc, p->names_hash);
    p->names_hash = hash;
    p->names_hash_size = size;
    for (int i = 0; i < p->names_number; i++) {
        const pdf_name *e = &p->names[i];
        int k = (int) (name_hash(e->name, (size_t) e->len, e->type) &
                       (pdc_uint32) (size - 1));

        // A slot holds the entry's position plus one, because 0 marks an empty slot: entry 0 is
        // stored as 1. On a collision the next slot is tried, and the mask wraps from the last
        // slot to the first.
        while (hash[k] != 0)
            k = (k + 1) & (size - 1);
        hash[k] = i + 1;
    }
}

/* the entry of that type with a byte-equal name, or -1; *free_slot gets
 * the index slot where such a name goes */
static int names_lookup(PDF *p, const char *name, size_t len,
                        pdf_nametree_type type, int *free_slot)
{
    // The index is missing after pdf_write_pages_and_catalog has sorted the list, and is rebuilt
    // on demand. The list must have a capacity by then, which pdf_insert_name_ext ensures by
    // growing first.
    if (p->names_hash == NULL)
        names_rehash(p);

    int mask = p->names_hash_size - 1;
    int k = (int) (name_hash(name, len, type) & (pdc_uint32) mask);

    for (; p->names_hash[k] != 0; k = (k + 1) & mask) {
        const pdf_name *e = &p->names[p->names_hash[k] - 1];

        if (e->type == type && (size_t) e->len == len &&
            std::memcmp(e->name, name, len) == 0)
            return p->names_hash[k] - 1;
    }
    *free_slot = k;
    return -1;
}

void pdf_insert_name(PDF *p, const char *name, pdf_nametree_type type,
                     pdc_id obj_id)
{
    pdf_insert_name_ext(p, name, name != NULL ? (int) pdc_strlen(name) : 0,
                        type, obj_id);
}

// Takes over name, which must be memory that pdc_free can release: it ends up in the list, or is
// freed when its converted form replaces it. Callers must not use or free it afterwards. One entry
// is kept per name and type, so a second insert updates the first.
void pdf_insert_name_ext(PDF *p, const char *name, int len,
                         pdf_nametree_type type, pdc_id obj_id)
{
    static const char fn[] = "pdf_insert_name";
    pdf_owner owned(p, (void *) name);
    char *text = (char *) name;

    if (text == NULL)
        return;

    /* names given as UTF-8 become PDF text strings at once, in the form
     * hypertext takes (bytes where PDFDocEncoding holds the text): equal
     * names must meet here, whatever form they were given in */
    if (len >= 3 && (unsigned char) text[0] == 0xEF &&
        (unsigned char) text[1] == 0xBB && (unsigned char) text[2] == 0xBF) {
        int convflags = pdc_conv_reduce_bytes | pdc_conv_add_mark;
        int outlen = 0;

        pdf_set_convertflags(p, &convflags);
        char *converted =
            pdf_convert_pdfstring(p, text, len, convflags, &outlen);
        if (converted != text) {
            if (converted == NULL) {
                converted = pdc_strdup(p->pdc, "");
                outlen = 0;
            }
            pdc_free(p->pdc, text);
            text = converted;
            len = outlen;
            owned.reset(text);
        }
    }

    // Growing comes before the lookup, because names_rehash moves the slots and one found earlier
    // would be wrong. With 256 entries and capacity 256, the next insert grows the list even if
    // the name turns out to exist already.
    if (p->names == NULL || p->names_number == p->names_capacity) {
        int old = p->names == NULL ? 0 : p->names_capacity;
        p->names = (pdf_name *) pdc_grow_table(p->pdc, p->names,
            &p->names_capacity, p->names_number + 1, PDF_NAMES_CHUNKSIZE,
            sizeof(pdf_name), fn);
        for (int i = old; i < p->names_capacity; i++) {
            p->names[i].obj_id = PDC_BAD_ID;
            p->names[i].name = NULL;
            p->names[i].len = 0;
            p->names[i].type = names_undef;
        }
        names_rehash(p);
    }

    int slot = 0;
    int i = names_lookup(p, text, (size_t) len, type, &slot);
    // The new text has the same bytes and type as the old, so the entry's index slot stays valid
    // and only the contents are exchanged.
    if (i >= 0) {
        /* a name defined again refers to its newest object */
        pdc_free(p->pdc, p->names[i].name);
        p->names[i].name = (char *) owned.release();
        p->names[i].len = len;
        p->names[i].obj_id = obj_id;
        return;
    }

    pdf_name *e = &p->names[p->names_number];
    e->obj_id = obj_id;
    e->name = (char *) owned.release();
    e->len = len;
    e->type = type;
    // Stores the position plus one and counts the entry in one step: the first name fills entry 0
    // and puts 1 in its slot. The count rises only after the entry is complete.
    p->names_hash[slot] = ++p->names_number;
}

// Finds the nnum-th name of a type, counting from entry start. If there are fewer, the result
// depends on index: with a pointer it is NULL and *index stays untouched, without one it is the
// last name seen. With 3 names and nnum 5, a caller passing NULL for index gets the third.
const char *pdf_get_numbered_name(PDF *p, pdf_nametree_type type, int start,
                                  int *index, int nnum)
{
    const char *last = NULL;
    int count = 0;

    for (int i = start; i < p->names_number; i++) {
        if (p->names[i].type != type)
            continue;
        last = p->names[i].name;
        if (++count == nnum) {
            if (index != NULL)
                *index = i;
            return last;
        }
    }
    return index != NULL ? NULL : last;
}

/* byte order, a name before the longer names it begins */
int name_compare(const void *a, const void *b)
{
    const pdf_name *n1 = (const pdf_name *) a;
    const pdf_name *n2 = (const pdf_name *) b;
    // For "ab" and "abc" the two common bytes are equal and the lengths decide, giving -1. Types
    // are not compared, so a sorted list mixes the trees; pdf_write_names picks out one type and
    // keeps the order.
    int common = n1->len < n2->len ? n1->len : n2->len;
    int res = common > 0 ? std::memcmp(n1->name, n2->name, (size_t) common)
                         : 0;

    if (res != 0)
        return res;
    return n1->len == n2->len ? 0 : n1->len < n2->len ? -1 : 1;
}

/* a name of the list as a PDF string */
static void put_tree_name(pdc_output *out, const pdf_name *e)
{
    if (e->len == 0)
        pdc_puts(out, "()");
    else
        pdc_put_pdfstring(out, e->name, e->len);
}

// Expects the list sorted by name_compare, since the leaves take the names in list order and
// readers search them by their limits. Writes one root with a single level of leaves below it and
// returns the root's id, or PDC_BAD_ID when no name has the type, so that the catalog leaves out
// the key.
pdc_id pdf_write_names(PDF *p, pdf_nametree_type type)
{
    static const char fn[] = "pdf_write_names";
    pdc_output *out = p->out;
    int count = 0;

    for (int i = 0; i < p->names_number; i++)
        if (p->names[i].type == type)
            count++;
    if (count == 0)
        return PDC_BAD_ID;

    // Rounds up: 70 names give 70 / 32 = 2 plus one for the remaining 6, so 3 leaves; 64 names
    // give exactly 2, and 20 names give 1.
    int nleaves = count < PDF_NAMES_PER_LEAF ? 1 : count / PDF_NAMES_PER_LEAF;
    if (count > PDF_NAMES_PER_LEAF && count % PDF_NAMES_PER_LEAF != 0)
        nleaves++;

    pdf_owner idx_mem(p, pdc_malloc(p->pdc, (size_t) count * sizeof(int),
                                        fn));
    pdf_owner ids_mem(p, pdc_malloc(p->pdc,
                                        (size_t) nleaves * sizeof(pdc_id), fn));
    int *idx = (int *) idx_mem.get();
    pdc_id *ids = (pdc_id *) ids_mem.get();

    for (int i = 0, n = 0; i < p->names_number; i++)
        if (p->names[i].type == type)
            idx[n++] = i;
    // The root is written first and names its leaves in /Kids, so their ids must be reserved
    // before any leaf exists.
    for (int l = 0; l < nleaves; l++)
        ids[l] = pdc_alloc_id(out);

    pdc_id root_id = pdc_begin_obj(out, 0);
    pdc_puts(out, "<<");
    pdc_puts(out, "/Kids");
    pdc_puts(out, "[");
    for (int l = 0; l < nleaves; l++)
        pdc_printf(out, " %ld 0 R", ids[l]);
    pdc_puts(out, "]\n");
    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");

    for (int l = 0; l < nleaves; l++) {
        // With 70 names the leaves cover 0 to 31, 32 to 63 and 64 to 69; to is one past the end,
        // and the last leaf stops at count.
        int from = l * PDF_NAMES_PER_LEAF;
        int to = l == nleaves - 1 ? count : from + PDF_NAMES_PER_LEAF;

        pdc_begin_obj(out, ids[l]);
        pdc_puts(out, "<<");
        pdc_puts(out, "/Limits");
        pdc_puts(out, "[");
        // /Limits holds the first and last name of the leaf, which are its smallest and largest
        // only because the list is sorted.
        put_tree_name(out, &p->names[idx[from]]);
        put_tree_name(out, &p->names[idx[to - 1]]);
        pdc_puts(out, "]\n");
        pdc_puts(out, "/Names");
        pdc_puts(out, "[");
        for (int n = from; n < to; n++) {
            put_tree_name(out, &p->names[idx[n]]);
            pdc_printf(out, "%s %ld 0 R\n", "", p->names[idx[n]].obj_id);
        }
        pdc_puts(out, "]\n");
        pdc_puts(out, ">>\n");
        pdc_puts(out, "endobj\n");
    }
    return root_id;
}

void pdf_cleanup_names(PDF *p)
{
    if (p->names != NULL) {
        for (int i = 0; i < p->names_number; i++)
            pdc_free(p->pdc, p->names[i].name);
        pdc_free(p->pdc, p->names);
    }
    pdc_free(p->pdc, p->names_hash);
    // The cleared fields let the next document of the context start its own list:
    // pdf_insert_name_ext grows from capacity 0 and builds a new index.
    p->names = NULL;
    p->names_capacity = 0;
    p->names_number = 0;
    p->names_hash = NULL;
    p->names_hash_size = 0;
}

/* ---- document end ------------------------------------------------------------------ */

pdc_id pdf_write_pages_and_catalog(PDF *p, pdc_id orig_root_id)
{
    // The position in this table is also the index into tree_ids, which has four entries; a new
    // tree needs a further one there. Names of a type not listed here get no tree.
    static const struct {
        pdf_nametree_type type;
        const char *key;
    } trees[] = {
        {names_dests, "/Dests"},
        {names_javascript, "/JavaScript"},
        {names_ap, "/AP"},
        {names_embeddedfiles, "/EmbeddedFiles"},
    };
    const int ntrees = (int) (sizeof trees / sizeof trees[0]);
    pdc_output *out = p->out;
    pdf_document *doc = p->document;
    pdc_id tree_ids[4] = {PDC_BAD_ID, PDC_BAD_ID, PDC_BAD_ID, PDC_BAD_ID};
    pdc_id act_idlist[PDF_DOCUMENT_NEVENTS];
    pdc_bool openact = pdc_false;

    (void) orig_root_id;

    /* the open destination's page must have come before the tree */
    pdf_resolve_destination(p, doc->dest);

    // The page tree, labels, name trees and actions are objects of their own, so they are written
    // before the catalog object begins, which then refers to them by id.
    pdc_id pages_id = pdf_write_pages_tree(p);
    pdc_id labels_id = pdf_write_pagelabels(p);

    if (p->names_number > 0) {
        /* names given as UTF-8 became PDF text strings when they were
         * entered; sorting reorders the list under its index */
        pdc_free(p->pdc, p->names_hash);
        // Setting the index to NULL matters as much as freeing it: its slots point at positions
        // from before the sort, and NULL makes the next names_lookup build a fresh one.
        p->names_hash = NULL;
        std::qsort(p->names, (size_t) p->names_number, sizeof(pdf_name),
                   name_compare);
        for (int t = 0; t < ntrees; t++)
            tree_ids[t] = pdf_write_names(p, trees[t].type);
    }

    for (int i = 0; i < PDF_DOCUMENT_NEVENTS; i++)
        act_idlist[i] = PDC_BAD_ID;
    if (doc->action != NULL)
        pdf_parse_and_write_actionlist(p, event_document, act_idlist,
                                       doc->action);

    pdc_id root_id = pdc_begin_obj(out, 0);
    pdc_puts(out, "<<");
    pdc_puts(out, "/Type/Catalog\n");
    pdc_printf(out, "%s %ld 0 R\n", "/Pages", pages_id);
    if (labels_id != PDC_BAD_ID)
        pdc_printf(out, "%s %ld 0 R\n", "/PageLabels", labels_id);

    if (p->names_number > 0) {
        pdc_puts(out, "/Names");
        pdc_puts(out, "<<");
        for (int t = 0; t < ntrees; t++)
            if (tree_ids[t] != PDC_BAD_ID)
                pdc_printf(out, "%s %ld 0 R\n", trees[t].key, tree_ids[t]);
        pdc_puts(out, ">>\n");
    }

    if (doc->writevpdict) {
        pdc_puts(out, "/ViewerPreferences\n");
        pdc_puts(out, "<<");
        pdf_parse_and_write_viewerpreferences(p, doc->viewerpreferences,
                                              pdc_true);
        pdc_puts(out, ">>\n");
    }

    if (doc->pagelayout != layout_default)
        pdc_printf(out, "/PageLayout/%s\n",
                   pdc_get_keyword(doc->pagelayout,
                                   pdf_pagelayout_pdfkeylist));

    if (doc->openmode != openmode_auto && doc->openmode != openmode_none)
        pdc_printf(out, "/PageMode/%s\n",
                   pdc_get_keyword(doc->openmode, pdf_openmode_pdfkeylist));

    pdf_write_outline_root(p);

    if (doc->action != NULL)
        openact = pdf_write_action_entries(p, event_document, act_idlist);

    // An open action takes precedence: the destination is used only if pdf_write_action_entries
    // did not report one, so the catalog does not get both.
    if (doc->dest != NULL && !openact)
        pdf_write_openaction(p, doc->dest);

    if (doc->uri != NULL) {
        pdc_puts(out, "/URI");
        pdc_puts(out, "<<");
        pdc_puts(out, "/Base");
        pdf_put_hypertext(p, doc->uri);
        pdc_puts(out, ">>\n");
    }

    pdf_write_search_indexes(p);

    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");

    return root_id;
}

void pdf_write_document(PDF *p)
{
    pdc_output *out = p->out;

    if (pdf_last_page(p) == 0) {
        pdc_error(p->pdc, 2106, 0, 0, 0, 0);
        return;
    }

    pdf_write_attachments(p);
    pdc_id info_id = pdf_write_info(p, p->document->moddate);

    pdf_write_doc_fonts(p);
    pdf_write_doc_colorspaces(p);
    pdf_write_doc_extgstates(p);

    pdc_id root_id = pdf_write_pages_and_catalog(p, PDC_BAD_ID);

    pdf_write_outlines(p);

    // The objects must have been written by now, because the cross-reference table records where
    // each one lies; the trailer then names the info and root objects by their ids.
    pdc_write_xref(out);
    pdc_write_trailer(out, info_id, root_id, 0, -1, -1, -1);

    pdc_close_output(out);
}

void pdf__end_document(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;

    pdf_check_suspended_pages(p);

    if (optlist != NULL && *optlist) {
        pdc_clientdata cdata;

        std::memset(&cdata, 0, sizeof cdata);
        pdf_set_clientdata(p, &cdata);
        pdc_resopt *resopts = pdc_parse_optionlist(
            pdc, optlist, pdf_end_document_options, &cdata, pdc_true);
        // Comes before pdf_write_document so that the end options can still reach the catalog and
        // the info object.
        pdf_get_document_common_options(p, resopts, -2);
    }

    pdf_write_document(p);
    // Reached only if writing raised no error; otherwise the lists and the state stay as they are
    // until pdf__delete releases them. p->out is not released here, only with the context.
    pdf_cleanup_document(p);

    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[End document]\n\n");
}

/* ---- in-memory output ---------------------------------------------------------------- */

const char *pdf__get_buffer(PDF *p, long *size)
{
    pdc_off_t length = 0;
    const char *buffer = pdc_get_stream_contents(p->out, &length);

    // long may have 32 bits where the stream length has 64: 3221225472 bytes then exceed the
    // LONG_MAX of 2147483647 and raise error 2172 instead of giving a cut-off size.
    if (length > (pdc_off_t) LONG_MAX) {
        pdc_error(p->pdc, 2172, 0, 0, 0, 0);
        *size = 0;
        return NULL;
    }
    *size = (long) length;
    return buffer;
}

/* ---- document-level parameters ---------------------------------------------------- */

void pdf_set_flush(PDF *p, const char *flush)
{
    const char *binding = p->pdc->binding;

    // The setting is taken only when the binding is unset, empty or C++; from other bindings the
    // call is ignored without an error.
    if (binding != NULL && *binding && std::strcmp(binding, "C++") != 0)
        return;
    if (flush == NULL || *flush == 0)
        return;

    int code = pdc_get_keycode_ci(flush, pdf_flush_keylist);
    if (code == pdc_code_notfound) {
        pdc_error(p->pdc, 1206, flush, "flush", 0, 0);
        return;
    }
    pdf_document *doc = pdf_init_get_document(p);
    if (doc == NULL)
        return;
    doc->flush = (pdc_flush_state) code;
    p->flush = code;
}

void pdf_set_uri(PDF *p, const char *uri)
{
    pdf_document *doc = pdf_init_get_document(p);

    if (doc != NULL)
        doc_replace_string(p, &doc->uri, uri);
}

void pdf_set_compatibility(PDF *p, const char *compatibility)
{
    if (compatibility == NULL || *compatibility == 0)
        return;

    int code = pdc_get_keycode_ci(compatibility, pdf_compatibility_keylist);
    if (code == pdc_code_notfound) {
        pdc_error(p->pdc, 1206, compatibility, "compatibility", 0, 0);
        return;
    }
    pdf_document *doc = pdf_init_get_document(p);
    if (doc == NULL)
        return;
    // The three copies change together, as in pdf_begin_document_internal; a compatibility option
    // of a later begin still replaces them.
    p->compatibility = code;
    doc->compatibility = code;
    p->pdc->compatibility = code;
}

void pdf_set_openaction(PDF *p, const char *openaction)
{
    if (openaction == NULL || *openaction == 0)
        return;

    pdf_document *doc = pdf_init_get_document(p);
    if (doc == NULL)
        return;
    pdf_dest *dest =
        pdf_parse_destination_optlist(p, openaction, 1, pdf_openaction);
    pdf_cleanup_destination(p, doc->dest);
    doc->dest = dest;
}

void pdf_set_openmode(PDF *p, const char *openmode)
{
    // Unlike an unset mode, none counts as a choice: pdf_fix_openmode will not turn it into
    // bookmarks.
    if (openmode == NULL || *openmode == 0)
        openmode = "none";

    int code = pdc_get_keycode_ci(openmode, pdf_openmode_keylist);
    if (code == pdc_code_notfound) {
        pdc_error(p->pdc, 1206, openmode, "openmode", 0, 0);
        return;
    }
    pdf_document *doc = pdf_init_get_document(p);
    if (doc != NULL)
        doc->openmode = (pdf_openmode) code;
}

void pdf_set_viewerpreference(PDF *p, const char *viewerpreference)
{
    pdf_document *doc = pdf_init_get_document(p);

    if (doc == NULL || viewerpreference == NULL)
        return;

    /* the collected list is checked as a whole before it is kept, so that
     * a refused preference does not spoil the ones that follow */
    const char *old = doc->viewerpreferences;
    size_t oldlen = old != NULL ? std::strlen(old) : 0;
    size_t addlen = std::strlen(viewerpreference);
    // Room for the old list, a blank, the addition and the final null byte: 10 and 4 characters
    // need 10 + 1 + 4 + 1 = 16 bytes. Without an old list one byte remains unused.
    char *list = (char *) pdc_malloc(p->pdc, oldlen + 1 + addlen + 1,
                                     "pdf_set_viewerpreference");
    size_t pos = 0;
    if (oldlen > 0) {
        std::memcpy(list, old, oldlen);
        list[oldlen] = ' ';
        pos = oldlen + 1;
    }
    std::memcpy(list + pos, viewerpreference, addlen + 1);

    pdc_bool yields = pdc_false;
    // list is not yet owned by the record, so after an error it must be freed here before the
    // error is passed on. The old list and writevpdict then stay as they were.
    if (pdc_try(p->pdc, [&] {
            yields = pdf_parse_and_write_viewerpreferences(p, list,
                                                           pdc_false);
        })) {
        pdc_free(p->pdc, list);
        pdc_rethrow(p->pdc);
        return;
    }

    pdc_free(p->pdc, doc->viewerpreferences);
    doc->viewerpreferences = list;
    // The flag is raised but not lowered here, as the list still contains the preferences that
    // raised it earlier.
    if (yields)
        doc->writevpdict = pdc_true;
}
