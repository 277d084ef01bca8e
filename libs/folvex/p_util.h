/* Library utilities of the document writer: text-format checks, the UTF
 * conversions of the interface, the string-list registry and the ring of
 * utility strings, names, file names and hypertext, option-list helpers,
 * the error policy of one call and handle validation.  Defined in
 * p_strings.cpp, p_textstrings.cpp, p_optlist.cpp and p_handles.cpp. */
#ifndef P_UTIL_H
#define P_UTIL_H

#include "p_intern.h"
#include "pc_core.h"
#include "pc_util.h"
#include "pc_optparse.h"
#include "pc_unicode.h"

/* number of slots of the utility-string ring */
#define PDF_MAX_UTILSTRLISTS 10

/* first capacity of the string-list registry */
#define PDF_STRINGLISTS_CHUNKSIZE 128

/* length limits of names given at the interface */
#define PDF_MAX_NAMESTRING 32767
#define PDF_MAX_FILENAMESTRING 1023
#define PDF_MAX_RESOURCELINE 1024

/* keywords shown for a text format */
extern const pdc_keyconn pdf_textformat_keylist[];

/* ---- text-format checks ------------------------------------------------ */
void pdf_check_textformat(PDF *p, pdc_text_format textformat);
void pdf_check_hypertextformat(PDF *p, pdc_text_format hypertextformat);
void pdf_check_hypertextencoding(PDF *p, pdc_encoding hypertextencoding);

/* ---- UTF conversions of the interface ---------------------------------- */
const char *pdf__utf16_to_utf8(PDF *p, const char *utf16string, int len,
                               int *size);
const char *pdf__utf32_to_utf16(PDF *p, const char *utf32string, int len,
                                const char *ordering, int *outlen);
const char *pdf__utf8_to_utf16(PDF *p, const char *utf8string,
                               const char *ordering, int *outlen);
void pdf_set_convertflags(PDF *p, int *convflags);

/* ---- string lists and utility strings ----------------------------------- */
void pdf_init_stringlists(PDF *p);
int pdf_insert_stringlist(PDF *p, char **stringlist, int ns);
void pdf_cleanup_stringlists(PDF *p);
int pdf_insert_utilstring(PDF *p, const char *utilstring, pdc_bool kdup);
const char *pdf_get_utilstring(PDF *p, int i);

/* ---- names and file names given at the interface ------------------------ */
void pdf_prepare_name_string(PDF *p, const char *name, int len, int maxlen,
                             char **newname, int *newlen,
                             pdc_encoding *htenc, int *htcp);
char *pdf_convert_name(PDF *p, const char *name, int len, int flags);
const char *pdf_convert_filename(PDF *p, const char *filename, int len,
                                 const char *paramname, int flags);
void pdf_add_folvex_resource(PDF *p, const char *category,
                             const char *resname);

/* ---- hypertext strings (p_textstrings.cpp) ------------------------------- */
/* pdc_conv_log_always while text conversions are logged, else 0 */
int pdf_text_logflag(PDF *p);
pdc_encoding pdf_get_hypertextencoding_opt(PDF *p, pdc_resopt *resopts,
                                           int *codepage, pdc_bool verbose);
char *pdf_convert_hypertext(PDF *p, const char *text, int len,
                            pdc_text_format hypertextformat,
                            pdc_encoding hypertextencoding, int codepage,
                            int *outlen, pdc_bool oututf8, pdc_bool verbose);
/* converts with the hypertext parameters; *outlen (when given) gets the
 * length of the result, which may hold zero bytes */
char *pdf_convert_hypertext_depr(PDF *p, const char *text, int len,
                                 int *outlen = NULL);
char *pdf_convert_pdfstring(PDF *p, const char *text, int inlen,
                            int convflags, int *outlen);
void pdf_put_hypertext(PDF *p, const char *text);
/* writes len bytes of a converted text, zero bytes included; a negative
 * len measures text as pdc_strlen does */
void pdf_put_hypertext_len(PDF *p, const char *text, int len);
void pdf_put_pdffilename(PDF *p, const char *text);
void pdf_put_pdfunifilename(PDF *p, const char *text);
void pdf_put_pdfname(PDF *p, const char *name);

/* ---- option lists -------------------------------------------------------- */
int pdf_get_opt_textlist(PDF *p, const char *keyword, pdc_resopt *resopts,
                         pdc_encoding enc, int codepage,
                         pdc_bool ishypertext, const char *fieldname,
                         char **text, char ***textlist);
char *pdf_get_opt_filename(PDF *p, const char *keyword, pdc_resopt *resopts,
                           pdc_encoding enc, int codepage);
char *pdf_get_opt_utf8name(PDF *p, const char *keyword, pdc_resopt *resopts);
/* a copy of text (len bytes, 0: up to its NUL) that stands for itself as a
 * braced option value: every brace and backslash gets a backslash before
 * it, so that client text pasted into a generated option list can neither
 * end the value nor add options; the caller frees it */
char *pdf_escape_optvalue(PDF *p, const char *text, int len);

/* ---- error policy and handles -------------------------------------------- */
pdc_bool pdf_get_errorpolicy(PDF *p, pdc_resopt *resopts, pdc_bool verbose);
int pdf_check_opt_handle(void *opaque, int handle, pdc_opttype type);
void pdf_check_handle(PDF *p, int handle, pdc_opttype type);
void pdf_set_clientdata(PDF *p, pdc_clientdata *cdata);

/* ---- ownership ----------------------------------------------------------- */

/* how a pdf_owner gives up what it holds (never called with NULL) */
typedef void (*pdf_release_fn)(PDF *p, void *obj);

/* frees a block of the library's memory: the default release */
void pdf_release_mem(PDF *p, void *mem);

/* The one scoped owner of the writer: holds an object (a block of memory,
 * a reader's record or file) until released, and
 * gives it up with its release function when the scope ends, an
 * exception's unwinding included.  NULL is held and never released. */
class pdf_owner {
public:
    pdf_owner(PDF *p, void *obj, pdf_release_fn release = pdf_release_mem);
    ~pdf_owner();
    pdf_owner(const pdf_owner &) = delete;
    pdf_owner &operator=(const pdf_owner &) = delete;
    void *get() const;
    /* what is held, as a text */
    char *text() const;
    /* takes obj over in place of what is held, which is not released */
    void reset(void *obj);
    /* hands what is held to the caller */
    void *release();

private:
    PDF *p_;
    void *obj_;
    pdf_release_fn release_;
};

#endif /* P_UTIL_H */
