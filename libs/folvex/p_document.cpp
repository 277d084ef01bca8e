/* Document lifecycle (placeholder bodies; the real ones follow). */
#include "p_document.h"

// Answers the document lifecycle calls with fixed results and keeps no state: no body reads or
// changes the context, calls another function or produces output. Functions returning an int or an
// id give -1, and those returning a pointer give NULL. The setters accept a value and drop it.
int pdf__begin_document(PDF *p, const char *filename, int len,
                        const char *optlist)
{ (void) p; (void) filename; (void) len; (void) optlist; return -1; }
void pdf__begin_document_callback(PDF *p, pdf_writeproc_fp writeproc,
                                  const char *optlist)
{ (void) p; (void) writeproc; (void) optlist; }
int pdf_begin_document_internal(PDF *p, const char *optlist,
                                pdc_bool callback)
{ (void) p; (void) optlist; (void) callback; return -1; }
void pdf__end_document(PDF *p, const char *optlist) { (void) p; (void) optlist; }
// The size is stored without testing the pointer, so the caller must pass a valid one; the 0 it
// receives agrees with the NULL buffer.
const char *pdf__get_buffer(PDF *p, long *size) { (void) p; *size = 0; return NULL; }
void pdf_get_document_common_options(PDF *p, pdc_resopt *resopts, int fcode)
{ (void) p; (void) resopts; (void) fcode; }
// Reports 0 bytes taken whatever the size, which a caller comparing the count with its request
// sees as a short write.
size_t writeproc_wrapper(pdc_output *out, void *data, size_t size)
{ (void) out; (void) data; (void) size; return 0; }
pdf_document *pdf_init_get_document(PDF *p) { (void) p; return NULL; }
void pdf_cleanup_document_internal(PDF *p) { (void) p; }
void pdf_write_document(PDF *p) { (void) p; }
pdc_id pdf_write_pages_and_catalog(PDF *p, pdc_id orig_root_id)
{ (void) p; (void) orig_root_id; return -1; }
void pdf_cleanup_document(PDF *p) { (void) p; }
void pdf_fix_openmode(PDF *p) { (void) p; }
void pdf_set_flush(PDF *p, const char *v) { (void) p; (void) v; }
void pdf_set_uri(PDF *p, const char *v) { (void) p; (void) v; }
void pdf_set_compatibility(PDF *p, const char *v) { (void) p; (void) v; }
void pdf_set_openaction(PDF *p, const char *v) { (void) p; (void) v; }
void pdf_set_openmode(PDF *p, const char *v) { (void) p; (void) v; }
void pdf_set_viewerpreference(PDF *p, const char *v) { (void) p; (void) v; }

// The NULL entry marks the end of the list, so it must stay last when keywords are added.
const pdc_keyconn pdf_compatibility_keylist[] = {{NULL, 0}};
const pdc_keyconn pdf_flush_keylist[] = {{NULL, 0}};
const pdc_keyconn pdf_openmode_keylist[] = {{NULL, 0}};
const pdc_keyconn pdf_openmode_pdfkeylist[] = {{NULL, 0}};
const pdc_keyconn pdf_pagelayout_pdfkeylist[] = {{NULL, 0}};
const pdc_keyconn pdf_errpol_keylist[] = {{NULL, 0}};
const pdc_keyconn pl_pwencoding_keylist[] = {{NULL, 0}};
const pdc_keyconn pdf_pdfa_keylist[] = {{NULL, 0}};
const pdc_keyconn pdf_pdfx_keylist[] = {{NULL, 0}};
const pdc_keyconn pdc_permissions_keylist[] = {{NULL, 0}};
const pdc_defopt pdf_begin_document_options[] = {PDC_OPT_TERMINATE};
const pdc_defopt pdf_end_document_options[] = {PDC_OPT_TERMINATE};
