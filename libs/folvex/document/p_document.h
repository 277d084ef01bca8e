/* The document record and the document lifecycle: begin (to a file, to
 * memory or to a client's write procedure), the options shared by begin and
 * end, the end sequence with the catalog, the release of all document data,
 * in-memory retrieval and the document-level parameter setters.
 *
 * The second half declares the services that begin and end call in the
 * page, destination, bookmark, name, attachment, information, colour and
 * resource code, under the names those parts use. */
#ifndef P_DOCUMENT_H
#define P_DOCUMENT_H

#include <cstddef>
#include <cstdio>

#include "p_intern.h"
#include "pc_core.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_util.h"

/* ---- keyword-coded settings of the document record ----------------------- */
typedef enum {
    openmode_auto = 0,
    openmode_none = 1,
    openmode_bookmarks = 2,
    openmode_thumbnails = 3,
    openmode_fullscreen = 4,
    openmode_attachments = 5,
    openmode_layers = 6
} pdf_openmode;

typedef enum {
    layout_default = 0,
    layout_singlepage = 1,
    layout_onecolumn = 2,
    layout_twocolumnleft = 3,
    layout_twocolumnright = 4,
    layout_twopageleft = 5,
    layout_twopageright = 6
} pdf_pagelayout;

/* file attachments of one begin or end call (filled by the attachment
 * code) */
struct pdf_attachments_s;
typedef struct pdf_attachments_s pdf_attachments;

/* PDF version codes */
#define PDF_1_3 13
#define PDF_1_4 14
#define PDF_1_5 15
#define PDF_1_6 16
#define PDF_1_7 17
#define PDF_DEF_COMPATIBILITY PDF_1_6

/* bytes of the output name that go into a message */
#define PDF_FILENAME_MSGLEN 256

/* ---- the document record --------------------------------------------------- */
struct pdf_document_s {
    int compatibility;              /* PDF version code */
    pdc_flush_state flush;
    pdc_bool moddate;               /* write /ModDate into the info dict */
    char lang[9];                   /* stays empty: "lang" is refused */
    char *action;                   /* document action list */
    pdf_dest *dest;                 /* open destination */
    char *uri;                      /* base URI */
    char *viewerpreferences;        /* collected viewer-preference list */
    pdc_bool writevpdict;
    pdf_openmode openmode;
    pdf_pagelayout pagelayout;
    char *searchindexname;
    char *searchindextype;
    pdf_attachments *attachments;
    int nattachs;
    char *filename;                 /* output file name (host encoding) */
    pdf_writeproc_fp writeproc;     /* client write procedure */
    FILE *fp;                       /* an already-open output stream */
    int len;                        /* bytes of the target for the /ID seed */
};

/* ---- keyword and option tables ------------------------------------------- */
extern const pdc_keyconn pdf_compatibility_keylist[];
extern const pdc_keyconn pdf_flush_keylist[];
extern const pdc_keyconn pdf_openmode_keylist[];
extern const pdc_keyconn pdf_openmode_pdfkeylist[];
extern const pdc_keyconn pdf_pagelayout_pdfkeylist[];
extern const pdc_keyconn pdf_errpol_keylist[];
extern const pdc_keyconn pdf_pwencoding_keylist[];
extern const pdc_keyconn pdf_pdfa_keylist[];
extern const pdc_keyconn pdf_pdfx_keylist[];
extern const pdc_keyconn pdf_permissions_keylist[];

extern const pdc_defopt pdf_begin_document_options[];
extern const pdc_defopt pdf_end_document_options[];

/* ---- the document lifecycle -------------------------------------------------
 *
 * pdf__begin_document: len 0 means a NUL-terminated name, len > 0 its byte
 * length; len -1 hands over an open, writable FILE* in place of the name
 * (never read as text).  Any other negative len with a non-empty name raises
 * 1106; a NULL or empty name selects output to memory.  Returns 1, or -1
 * when the output cannot be opened and the error policy lets it fail. */
int pdf__begin_document(PDF *p, const char *filename, int len,
                        const char *optlist);
void pdf__begin_document_callback(PDF *p, pdf_writeproc_fp writeproc,
                                  const char *optlist);
int pdf_begin_document_internal(PDF *p, const char *optlist,
                                pdc_bool callback);
void pdf__end_document(PDF *p, const char *optlist);
const char *pdf__get_buffer(PDF *p, long *size);

void pdf_get_document_common_options(PDF *p, pdc_resopt *resopts, int fcode);
size_t writeproc_wrapper(pdc_output *out, void *data, size_t size);
pdf_document *pdf_init_get_document(PDF *p);
void pdf_cleanup_document_internal(PDF *p);
void pdf_write_document(PDF *p);
pdc_id pdf_write_pages_and_catalog(PDF *p, pdc_id orig_root_id);
void pdf_cleanup_document(PDF *p);
void pdf_fix_openmode(PDF *p);

/* document-level parameters */
void pdf_set_flush(PDF *p, const char *flush);
void pdf_set_uri(PDF *p, const char *uri);
void pdf_set_compatibility(PDF *p, const char *compatibility);
void pdf_set_openaction(PDF *p, const char *openaction);
void pdf_set_openmode(PDF *p, const char *openmode);
void pdf_set_viewerpreference(PDF *p, const char *viewerpreference);

/* ==== services of the neighbouring parts used by begin and end ========== */

/* ---- name list -------------------------------------------------------------- */
typedef enum {
    names_undef = 0,
    names_annots = 1,
    names_dests = 2,
    names_javascript = 3,
    names_ap = 4,
    names_embeddedfiles = 5
} pdf_nametree_type;

struct pdf_name_s {
    pdc_id obj_id;
    char *name;
    int len;                /* bytes of name, zero bytes included */
    pdf_nametree_type type;
};

/* adds a name (the list takes the string, also when this raises); a name
 * given as UTF-8 becomes a PDF text string first, and a name that is
 * already in the list for the type now refers to obj_id */
void pdf_insert_name(PDF *p, const char *name, pdf_nametree_type type,
                     pdc_id obj_id);
/* the same for a name of len bytes, which may hold zero bytes */
void pdf_insert_name_ext(PDF *p, const char *name, int len,
                         pdf_nametree_type type, pdc_id obj_id);
const char *pdf_get_numbered_name(PDF *p, pdf_nametree_type type, int start,
                                  int *index, int nnum);
pdc_id pdf_write_names(PDF *p, pdf_nametree_type type);
int name_compare(const void *a, const void *b);
void pdf_cleanup_names(PDF *p);

/* ---- page bookkeeping, page tree, page labels ------------------------------ */

/* ---- destinations ------------------------------------------------------------ */
typedef enum {
    pdf_openaction = 0,
    pdf_bookmark = 1,
    pdf_remotelink = 2,
    pdf_locallink = 3,
    pdf_nameddest = 4
} pdf_destuse;

pdf_dest *pdf_init_destination(PDF *p);
pdf_dest *pdf_parse_destination_optlist(PDF *p, const char *optlist,
                                        int page, pdf_destuse destuse);
pdf_dest *pdf_get_option_destname(PDF *p, pdc_resopt *resopts,
                                  pdc_encoding hypertextencoding,
                                  int hypertextcodepage);
void pdf_write_destination(PDF *p, pdf_dest *dest);
void pdf_cleanup_destination(PDF *p, pdf_dest *dest);
/* allocates the target page's object number of a destination of this
 * document that has none yet, so that the page tree can tell whether the
 * page came */
void pdf_resolve_destination(PDF *p, pdf_dest *dest);
/* writes the catalog's /OpenAction entry for the open destination */
void pdf_write_openaction(PDF *p, pdf_dest *dest);

/* ---- actions ----------------------------------------------------------------- */
typedef enum {
    event_annotation = 1,
    event_bookmark = 2,
    event_page = 3,
    event_document = 4
} pdf_event_object;

/* number of document events ("open" ... "willsave") */
#define PDF_DOCUMENT_NEVENTS 6

pdc_bool pdf_parse_and_write_actionlist(PDF *p, pdf_event_object eventobj,
                                        pdc_id *act_idlist,
                                        const char *optlist);
pdc_bool pdf_write_action_entries(PDF *p, pdf_event_object eventobj,
                                  pdc_id *act_idlist);
void pdf_delete_actions(PDF *p);

/* ---- viewer preferences, search index, attachments ------------------------ */
pdc_bool pdf_parse_and_write_viewerpreferences(PDF *p, const char *optlist,
                                               pdc_bool output);
void pdf_parse_search_optlist(PDF *p, const char *optlist,
                              pdc_encoding htenc, int htcp);
void pdf_write_search_indexes(PDF *p);
void pdf_parse_attachments_optlist(PDF *p, char **optlists, int ns,
                                   pdc_encoding htenc, int htcp);
void pdf_write_attachments(PDF *p);

/* ---- document information -------------------------------------------------- */

/* ---- bookmarks ----------------------------------------------------------------- */
void pdf_init_outlines(PDF *p);
void pdf_write_outlines(PDF *p);
void pdf_write_outline_root(PDF *p);
void pdf_cleanup_outlines(PDF *p);

/* ---- images and XObjects ------------------------------------------------------ */
void pdf_init_images(PDF *p);
void pdf_cleanup_images(PDF *p);
void pdf_init_xobjects(PDF *p);
void pdf_cleanup_xobjects(PDF *p);

/* ---- annotation defaults of the older link functions ------------------------ */
void pdf_init_annot_params(PDF *p);
void pdf_cleanup_annot_params(PDF *p);

/* ---- colour spaces, patterns, shadings, extended graphics states --------- */
void pdf_init_shadings(PDF *p);
void pdf_cleanup_shadings(PDF *p);

#endif /* P_DOCUMENT_H */
