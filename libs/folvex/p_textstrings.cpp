/* Text strings outside page content (hypertext strings): the hypertext
 * encoding option, the conversion of hypertext, PDF strings, file names and
 * names, and their output. */
#include <cstring>

#include "p_util.h"
#include "p_font.h"
#include "pc_contain.h"
#include "pc_file.h"
#include "pc_logging.h"
#include "pc_output.h"
#include "pc_resource.h"

/* ---- hypertext ---------------------------------------------------------- */

pdc_encoding pdf_get_hypertextencoding_opt(PDF *p, pdc_resopt *resopts,
                                           int *codepage, pdc_bool verbose)
{
    // Stays NULL unless the option supplies a list; the test below checks it besides the return
    // value, because strlist[0] is read next.
    char **strlist = NULL;
    int cp = 0;

    // The option wins over the parameter only when it is present with a value. A NULL resopts or
    // an absent option falls through to pdf_get_hypertextencoding_param at the end.
    if (resopts != NULL &&
        pdc_get_optvalues("hypertextencoding", resopts, NULL, &strlist) &&
        strlist != NULL) {
        // The code page goes into the local cp first, so a rejected name leaves the caller's
        // *codepage as it was.
        pdc_encoding enc =
            pdf_get_hypertextencoding(p, strlist[0], &cp, verbose);

        /* a name that names no hypertext encoding must not pass as one */
        if (enc == pdc_invalidenc) {
            if (verbose)
                pdc_error(p->pdc, -1, 0, 0, 0, 0);
            // With verbose off no error is raised here, so the caller has to test the result for
            // pdc_invalidenc.
            return enc;
        }
        pdf_check_hypertextencoding(p, enc);
        if (codepage != NULL)
            *codepage = cp;
        return enc;
    }
    return pdf_get_hypertextencoding_param(p, codepage);
}

/* the text logging level that makes every conversion log itself */
int pdf_text_logflag(PDF *p)
{
    return pdc_logg_is_enabled(p->pdc, 3, trc_text) ? pdc_conv_log_always : 0;
}

// Converts in up to two passes: first to PDFDoc or UTF-16BE, then, if oututf8 is set and the first
// pass gave UTF-16BE, on to UTF-8. The result is a block from pdc_convert_string that the caller
// has to free. A NULL text gives NULL with *outlen set to 0.
char *pdf_convert_hypertext(PDF *p, const char *text, int len,
                            pdc_text_format hypertextformat,
                            pdc_encoding hypertextencoding, int codepage,
                            int *outlen, pdc_bool oututf8, pdc_bool verbose)
{
    pdc_encodingvector *inev = NULL, *outev;
    // Both input and output of the first conversion: it asks for UTF-16BE, and its value
    // afterwards decides whether the UTF-8 pass runs.
    pdc_text_format textformat = pdc_utf16be;
    pdc_byte *intext = NULL;
    int convflags;

    *outlen = 0;
    if (text == NULL)
        return NULL;
    // A length of 0 means "measure it", which stops at the first zero byte. UTF-16BE text
    // therefore needs its real length: "A" is the bytes 00 41 and would be measured as 0.
    if (len == 0)
        len = (int) std::strlen(text);

    // Only encodings numbered from 0 up have a vector to fetch; for the negative special values
    // inev stays NULL.
    if ((int) hypertextencoding >= 0)
        inev = pdc_get_encoding_vector(p->pdc, hypertextencoding);
    outev = pdc_get_encoding_vector(p->pdc, pdc_pdfdoc);

    convflags = pdc_conv_reduce_bytes | pdc_conv_add_mark |
                pdf_text_logflag(p);
    pdf_set_convertflags(p, &convflags);
    pdc_convert_string(p->pdc, hypertextformat, codepage, inev,
                       (pdc_byte *) text, len, &textformat, outev, &intext,
                       outlen, convflags, verbose);

    // A result in any other format skips this pass and is returned as it is, even with oututf8
    // set.
    if (oututf8 && intext != NULL && textformat == pdc_utf16be) {
        pdc_text_format outtextformat = pdc_utf8;
        pdc_byte *outtext = NULL;
        // Saved because the second conversion gets outlen for its own result while it still needs
        // the length of its input.
        int utf16len = *outlen;

        convflags = pdc_conv_add_mark | pdf_text_logflag(p);
        pdf_set_convertflags(p, &convflags);
        // The first result is still held here, so an exception from the second pass is caught just
        // long enough to free it and is then passed on.
        if (pdc_try(p->pdc, [&] {
                pdc_convert_string(p->pdc, pdc_utf16be, 0, NULL, intext,
                                   utf16len, &outtextformat, NULL, &outtext,
                                   outlen, convflags, verbose);
            })) {
            pdc_free(p->pdc, intext);
            pdc_rethrow(p->pdc);
            return NULL;
        }
        // Freed only now, because the conversion above reads from it.
        pdc_free(p->pdc, intext);
        intext = outtext;
    }
    return (char *) intext;
}

// Converts with the format, encoding and code page stored in p, always without the UTF-8 pass and
// with errors reported.
char *pdf_convert_hypertext_depr(PDF *p, const char *text, int len,
                                 int *outlen)
{
    // Takes the length when the caller passes no outlen, since pdf_convert_hypertext writes
    // through that pointer unconditionally.
    int n;

    // The result is dropped; the call is made for its effect, and stays ahead of the reads of the
    // hypertext fields of p below.
    pdf_get_hypertextencoding_param(p, NULL);
    return pdf_convert_hypertext(p, text, len, p->hypertextformat,
                                 p->hypertextencoding, p->hypertextcodepage,
                                 outlen != NULL ? outlen : &n, pdc_false,
                                 pdc_true);
}

// Converts only text that starts with a UTF-8 byte order mark. Anything else comes back as the
// very same pointer, so callers compare the result with text to learn whether there is a new block
// to free.
char *pdf_convert_pdfstring(PDF *p, const char *text, int inlen,
                            int convflags, int *outlen)
{
    // The length is tested before the bytes are compared, so a text shorter than the three-byte
    // mark is never read past its end.
    if (text != NULL && inlen >= PDC_UTF8_BOM_LEN &&
        std::memcmp(text, PDC_UTF8_BOM, PDC_UTF8_BOM_LEN) == 0) {
        pdc_encodingvector *outev =
            pdc_get_encoding_vector(p->pdc, pdc_pdfdoc);
        pdc_text_format textformat = pdc_utf16be;
        pdc_byte *newtext = NULL;

        pdf_set_convertflags(p, &convflags);
        pdc_convert_string(p->pdc, pdc_utf8, 0, NULL, (pdc_byte *) text,
                           inlen, &textformat, outev, &newtext, outlen,
                           convflags, pdc_true);
        return (char *) newtext;
    }
    *outlen = inlen;
    // The cast only drops const: this is still the caller's own text, not a copy, and must not be
    // freed as a result.
    return (char *) text;
}

/* writes a text string through one of the output's string writers */
static void pdf_put_converted(PDF *p, const char *text, int inlen,
                              int convflags, pdc_bool asfilename)
{
    int len = 0;
    char *newtext;

    // NULL is written as an empty string; inlen is reset too, so that a length passed along with
    // NULL cannot reach the writers.
    if (text == NULL) {
        text = "";
        inlen = 0;
    }
    /* converted hypertext may be UTF-16BE with its zero bytes */
    if (inlen < 0)
        inlen = (int) pdc_strlen(text);
    newtext = pdf_convert_pdfstring(p, text, inlen, convflags, &len);
    // The same pointer means nothing was converted, so the text is written directly and nothing is
    // freed.
    if (newtext == text) {
        if (asfilename)
            pdc_put_pdffilename(p->out, newtext, len);
        else
            pdc_put_pdfstring(p->out, newtext, len);
        return;
    }
    // The writers may raise an exception while newtext is held, so it is freed on that path as
    // well as on the normal one.
    if (pdc_try(p->pdc, [&] {
            if (asfilename)
                pdc_put_pdffilename(p->out, newtext, len);
            else
                pdc_put_pdfstring(p->out, newtext, len);
        })) {
        pdc_free(p->pdc, newtext);
        pdc_rethrow(p->pdc);
        return;
    }
    pdc_free(p->pdc, newtext);
}

// The length of -1 makes pdf_put_converted measure the text with pdc_strlen.
void pdf_put_hypertext(PDF *p, const char *text)
{
    pdf_put_hypertext_len(p, text, -1);
}

void pdf_put_hypertext_len(PDF *p, const char *text, int len)
{
    pdf_put_converted(p, text, len,
                      pdc_conv_reduce_bytes | pdc_conv_add_mark, pdc_false);
}

// Unlike pdf_put_hypertext, this leaves out pdc_conv_add_mark and goes through the file name
// writer.
void pdf_put_pdffilename(PDF *p, const char *text)
{
    pdf_put_converted(p, text, -1, pdc_conv_reduce_bytes, pdc_true);
}

void pdf_put_pdfunifilename(PDF *p, const char *text)
{
    /* a file name is bytes: one that is no UTF-8 is shown as Latin-1 */
    pdf_put_converted(p, text, -1,
                      pdc_conv_reduce_bytes | pdc_conv_add_mark |
                          pdc_conv_latin1_fallback,
                      pdc_true);
}

// The name is measured with strlen and written without conversion, so it must not be NULL, whereas
// the text writers above turn NULL into an empty string.
void pdf_put_pdfname(PDF *p, const char *name)
{
    pdc_put_pdfname(p->out, name, std::strlen(name));
}
