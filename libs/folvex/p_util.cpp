/* placeholder bodies */
#include "p_util.h"

// The single entry has a NULL keyword, which marks the end of such a table, so a lookup finds no
// keyword for any text format.
const pdc_keyconn pdf_textformat_keylist[] = {{NULL, 0}};

// Accepts every value without raising an error, so a normal return tells the caller nothing about
// the format.
void pdf_check_textformat(PDF *p, pdc_text_format textformat)
{
    (void)p;
    (void)textformat;
}

void pdf_check_hypertextformat(PDF *p, pdc_text_format hypertextformat)
{
    (void)p;
    (void)hypertextformat;
}

// pdf_get_hypertextencoding_opt calls this after it has sorted out pdc_invalidenc itself; that
// test must stay there, since nothing is rejected here.
void pdf_check_hypertextencoding(PDF *p, pdc_encoding hypertextencoding)
{
    (void)p;
    (void)hypertextencoding;
}

// Returns NULL and does not write *size, so a caller that reads the size has to set it beforehand.
const char *pdf__utf16_to_utf8(PDF *p, const char *utf16string, int len, int *size)
{
    (void)p;
    (void)utf16string;
    (void)len;
    (void)size;
    return NULL;
}

// As with the UTF-8 conversion above, the result is NULL and *outlen keeps its old value; ordering
// has no influence.
const char *pdf__utf32_to_utf16(PDF *p, const char *utf32string, int len, const char *ordering, int *outlen)
{
    (void)p;
    (void)utf32string;
    (void)len;
    (void)ordering;
    (void)outlen;
    return NULL;
}

const char *pdf__utf8_to_utf16(PDF *p, const char *utf8string, const char *ordering, int *outlen)
{
    (void)p;
    (void)utf8string;
    (void)ordering;
    (void)outlen;
    return NULL;
}

// Leaves the flags as they are, so each conversion runs with exactly the set its caller built.
void pdf_set_convertflags(PDF *p, int *convflags)
{
    (void)p;
    (void)convflags;
}

void pdf_init_stringlists(PDF *p)
{
    (void)p;
}

// Neither stores nor frees the list, so it still belongs to the caller. Every call returns 0, so
// two lists inserted one after the other get the same number.
int pdf_insert_stringlist(PDF *p, char **stringlist, int ns)
{
    (void)p;
    (void)stringlist;
    (void)ns;
    return (int)0;
}

void pdf_cleanup_stringlists(PDF *p)
{
    (void)p;
}

// The string is not kept and kdup makes no difference; the index is 0 for each call.
int pdf_insert_utilstring(PDF *p, const char *utilstring, pdc_bool kdup)
{
    (void)p;
    (void)utilstring;
    (void)kdup;
    return (int)0;
}

// Gives NULL for every index, including the 0 that pdf_insert_utilstring returns, so the result
// has to be tested before use.
const char *pdf_get_utilstring(PDF *p, int i)
{
    (void)p;
    (void)i;
    return NULL;
}

// None of the four output parameters is written; callers that read them afterwards see their own
// initial values.
void pdf_prepare_name_string(PDF *p, const char *name, int len, int maxlen, char **newname, int *newlen, pdc_encoding *htenc, int *htcp)
{
    (void)p;
    (void)name;
    (void)len;
    (void)maxlen;
    (void)newname;
    (void)newlen;
    (void)htenc;
    (void)htcp;
}

// NULL is the result for every name, whatever its length or flags, and no memory is allocated.
char *pdf_convert_name(PDF *p, const char *name, int len, int flags)
{
    (void)p;
    (void)name;
    (void)len;
    (void)flags;
    return NULL;
}

// Returns NULL without raising an error that names paramname, so the caller has to handle the NULL
// itself.
const char *pdf_convert_filename(PDF *p, const char *filename, int len, const char *paramname, int flags)
{
    (void)p;
    (void)filename;
    (void)len;
    (void)paramname;
    (void)flags;
    return NULL;
}

void pdf_add_folvex_resource(PDF *p, const char *category, const char *resname)
{
    (void)p;
    (void)category;
    (void)resname;
}

pdc_encoding pdf_get_hypertextencoding_opt(PDF *p, pdc_resopt *resopts, int *codepage, pdc_bool verbose)
{
    (void)p;
    (void)resopts;
    (void)codepage;
    (void)verbose;
    return (pdc_encoding)0;
}

char *pdf_convert_hypertext(PDF *p, const char *text, int len, pdc_text_format hypertextformat, pdc_encoding hypertextencoding, int codepage, int *outlen, pdc_bool oututf8, pdc_bool verbose)
{
    (void)p;
    (void)text;
    (void)len;
    (void)hypertextformat;
    (void)hypertextencoding;
    (void)codepage;
    (void)outlen;
    (void)oututf8;
    (void)verbose;
    return NULL;
}

char *pdf_convert_hypertext_depr(PDF *p, const char *text, int len)
{
    (void)p;
    (void)text;
    (void)len;
    return NULL;
}

char *pdf_convert_pdfstring(PDF *p, const char *text, int inlen, int convflags, int *outlen)
{
    (void)p;
    (void)text;
    (void)inlen;
    (void)convflags;
    (void)outlen;
    return NULL;
}

void pdf_put_hypertext(PDF *p, const char *text)
{
    (void)p;
    (void)text;
}

void pdf_put_pdffilename(PDF *p, const char *text)
{
    (void)p;
    (void)text;
}

void pdf_put_pdfunifilename(PDF *p, const char *text)
{
    (void)p;
    (void)text;
}

void pdf_put_pdfname(PDF *p, const char *name)
{
    (void)p;
    (void)name;
}

// Returns 0 and leaves *text and *textlist untouched, so both need a defined value before the
// call.
int pdf_get_opt_textlist(PDF *p, const char *keyword, pdc_resopt *resopts, pdc_encoding enc, int codepage, pdc_bool ishypertext, const char *fieldname, char **text, char ***textlist)
{
    (void)p;
    (void)keyword;
    (void)resopts;
    (void)enc;
    (void)codepage;
    (void)ishypertext;
    (void)fieldname;
    (void)text;
    (void)textlist;
    return (int)0;
}

// NULL is returned whether or not the keyword is among the options, so it cannot tell the two
// cases apart.
char *pdf_get_opt_filename(PDF *p, const char *keyword, pdc_resopt *resopts, pdc_encoding enc, int codepage)
{
    (void)p;
    (void)keyword;
    (void)resopts;
    (void)enc;
    (void)codepage;
    return NULL;
}

char *pdf_get_opt_utf8name(PDF *p, const char *keyword, pdc_resopt *resopts)
{
    (void)p;
    (void)keyword;
    (void)resopts;
    return NULL;
}

// Yields false for every call: neither the options nor verbose are looked at.
pdc_bool pdf_get_errorpolicy(PDF *p, pdc_resopt *resopts, pdc_bool verbose)
{
    (void)p;
    (void)resopts;
    (void)verbose;
    return (pdc_bool)0;
}

// Every handle maps to 0, whatever its type. The void pointer in place of a PDF pointer lets the
// signature serve as a generic callback.
int pdf_check_opt_handle(void *opaque, int handle, pdc_opttype type)
{
    (void)opaque;
    (void)handle;
    (void)type;
    return (int)0;
}

// Returns normally for any handle, so callers cannot take a return as proof that the handle
// exists.
void pdf_check_handle(PDF *p, int handle, pdc_opttype type)
{
    (void)p;
    (void)handle;
    (void)type;
}

void pdf_set_clientdata(PDF *p, pdc_clientdata *cdata)
{
    (void)p;
    (void)cdata;
}
