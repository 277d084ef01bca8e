/* Library utilities of the document writer: text-format checks, the UTF
 * conversions of the interface, the string-list registry and the ring of
 * utility strings, names, file names and hypertext, option-list helpers,
 * the error policy of one call and handle validation. */
#include <cstring>

#include "p_util.h"
#include "p_font.h"
#include "pc_contain.h"
#include "pc_file.h"
#include "pc_logging.h"
#include "pc_output.h"
#include "pc_resource.h"

const pdc_keyconn pdf_textformat_keylist[] = {
    {"auto", pdc_auto},
    {"auto2", pdc_auto2},
    {"bytes", pdc_bytes},
    {"bytes2", pdc_bytes2},
    {"utf8", pdc_utf8},
    {"utf16", pdc_utf16},
    {"utf16be", pdc_utf16be},
    {"utf16le", pdc_utf16le},
    {NULL, 0}
};

/* a Unicode-capable binding that is not a test run allows only one form */
static pdc_bool pdf_unicaplang_only(PDF *p)
{
    return p->pdc->unicaplang && !p->pdc->ptfrun;
}

/* ---- text-format checks ------------------------------------------------ */

void pdf_check_textformat(PDF *p, pdc_text_format textformat)
{
    if (pdf_unicaplang_only(p) && textformat != pdc_auto2) {
        pdc_error(p->pdc, 2650, "textformat", 0, 0, 0);
        return;
    }
    pdc_logg_cond(p->pdc, 1, trc_encoding, "\tTextformat: \"%s\"\n",
                  pdc_get_keyword((int) textformat, pdf_textformat_keylist));
}

void pdf_check_hypertextformat(PDF *p, pdc_text_format hypertextformat)
{
    if (pdf_unicaplang_only(p) && hypertextformat != pdc_auto2) {
        pdc_error(p->pdc, 2650, "hypertextformat", 0, 0, 0);
        return;
    }
    pdc_logg_cond(p->pdc, 1, trc_encoding, "\tHypertextformat: \"%s\"\n",
                  pdc_get_keyword((int) hypertextformat,
                                  pdf_textformat_keylist));
}

void pdf_check_hypertextencoding(PDF *p, pdc_encoding hypertextencoding)
{
    if (pdf_unicaplang_only(p) && hypertextencoding != pdc_unicode) {
        pdc_error(p->pdc, 2650, "hypertextencoding", 0, 0, 0);
        return;
    }
    pdc_logg_cond(p->pdc, 1, trc_encoding, "\tHypertextencoding: \"%s\"\n",
                  pdc_get_user_encoding(p->pdc, hypertextencoding));
}

/* ---- UTF conversions of the interface ---------------------------------- */

void pdf_set_convertflags(PDF *p, int *convflags)
{
    (void) p;
    (void) convflags;
}

const char *pdf__utf16_to_utf8(PDF *p, const char *utf16string, int len,
                               int *size)
{
    int flags = pdc_conv_utf8_out | pdc_conv_add_mark |
                pdc_conv_ascii_to_bytes;
    char *result;

    pdf_set_convertflags(p, &flags);
    result = pdc_utf16_to_utf8(p->pdc, utf16string, len, flags, size);
    pdf_insert_utilstring(p, result, pdc_false);
    return result;
}

const char *pdf__utf32_to_utf16(PDF *p, const char *utf32string, int len,
                                const char *ordering, int *outlen)
{
    int flags = 0;
    char *result;

    pdf_set_convertflags(p, &flags);
    result = pdc_utf32_to_utf16(p->pdc, utf32string, len, ordering, flags,
                                outlen);
    pdf_insert_utilstring(p, result, pdc_false);
    return result;
}

const char *pdf__utf8_to_utf16(PDF *p, const char *utf8string,
                               const char *ordering, int *outlen)
{
    int flags = pdc_conv_utf8_out;
    char *result;

    pdf_set_convertflags(p, &flags);
    result = pdc_utf8_to_utf16(p->pdc, utf8string, ordering, flags, outlen);
    pdf_insert_utilstring(p, result, pdc_false);
    return result;
}

/* ---- string lists and utility strings ----------------------------------- */

void pdf_init_stringlists(PDF *p)
{
    p->stringlists = NULL;
    p->stringlists_capacity = 0;
    p->stringlists_number = 0;
    p->stringlistsizes = NULL;
    p->utilstrlist_index = -1;
    p->utilstring_number = 0;
}

int pdf_insert_stringlist(PDF *p, char **stringlist, int ns)
{
    static const char fn[] = "pdf_insert_stringlist";

    if (p->stringlists_number == p->stringlists_capacity) {
        int oldcap = p->stringlists_capacity;
        int newcap = oldcap == 0 ? PDF_STRINGLISTS_CHUNKSIZE : 2 * oldcap;

        /* grow both arrays before either is replaced, so that a failing
         * allocation leaves the registry as it was */
        char ***lists = (char ***) pdc_malloc(
            p->pdc, sizeof(char **) * (size_t) newcap, fn);
        int *sizes = NULL;

        if (pdc_try(p->pdc, [&] {
                sizes = (int *) pdc_malloc(
                    p->pdc, sizeof(int) * (size_t) newcap, fn);
            })) {
            pdc_free(p->pdc, lists);
            pdc_rethrow(p->pdc);
            return -1;
        }
        for (int i = 0; i < oldcap; i++) {
            lists[i] = p->stringlists[i];
            sizes[i] = p->stringlistsizes[i];
        }
        for (int i = oldcap; i < newcap; i++) {
            lists[i] = NULL;
            sizes[i] = 0;
        }
        if (p->stringlists != NULL)
            pdc_free(p->pdc, p->stringlists);
        if (p->stringlistsizes != NULL)
            pdc_free(p->pdc, p->stringlistsizes);
        p->stringlists = lists;
        p->stringlistsizes = sizes;
        p->stringlists_capacity = newcap;
    }

    p->stringlists[p->stringlists_number] = stringlist;
    p->stringlistsizes[p->stringlists_number] = ns;
    return p->stringlists_number++;
}

void pdf_cleanup_stringlists(PDF *p)
{
    if (p->stringlists != NULL) {
        for (int i = 0; i < p->stringlists_number; i++) {
            if (p->stringlists[i] != NULL)
                pdc_cleanup_optstringlist(p->pdc, p->stringlists[i],
                                          p->stringlistsizes[i]);
        }
        pdc_free(p->pdc, p->stringlists);
    }
    if (p->stringlistsizes != NULL)
        pdc_free(p->pdc, p->stringlistsizes);
    pdf_init_stringlists(p);
}

int pdf_insert_utilstring(PDF *p, const char *utilstring, pdc_bool kdup)
{
    static const char fn[] = "pdf_insert_utilstring";
    char **utilstrlist;
    int i;

    if (p->utilstrlist_index == -1) {
        char **list = (char **) pdc_calloc(
            p->pdc, sizeof(char *) * PDF_MAX_UTILSTRLISTS, fn);

        if (pdc_try(p->pdc, [&] {
                p->utilstrlist_index =
                    pdf_insert_stringlist(p, list, PDF_MAX_UTILSTRLISTS);
            })) {
            pdc_free(p->pdc, list);
            if (!kdup && utilstring != NULL)
                pdc_free(p->pdc, (void *) utilstring);
            pdc_rethrow(p->pdc);
            return -1;
        }
    }
    utilstrlist = p->stringlists[p->utilstrlist_index];

    if (p->utilstring_number >= PDF_MAX_UTILSTRLISTS)
        p->utilstring_number = 0;
    i = p->utilstring_number;
    if (utilstrlist[i] != NULL) {
        pdc_free(p->pdc, utilstrlist[i]);
        utilstrlist[i] = NULL;
    }
    if (kdup)
        utilstrlist[i] = pdc_strdup_ext(p->pdc, utilstring, 0, fn);
    else
        utilstrlist[i] = (char *) utilstring;
    p->utilstring_number++;
    return i;
}

const char *pdf_get_utilstring(PDF *p, int i)
{
    if (p->utilstrlist_index == -1 || i < 0 || i >= p->utilstring_number)
        return NULL;
    return p->stringlists[p->utilstrlist_index][i];
}

/* ---- names and file names given at the interface ------------------------ */

void pdf_prepare_name_string(PDF *p, const char *name, int len, int maxlen,
                             char **newname, int *newlen,
                             pdc_encoding *htenc, int *htcp)
{
    if (name == NULL) {
        name = "";
        len = 0;
    }
    *newname = (char *) name;
    *newlen = 0;
    *htenc = pdc_invalidenc;
    *htcp = 0;

    if (len < 0 || len > maxlen) {
        pdc_error(p->pdc, 1117, pdc_errprintf(p->pdc, "%d", len),
                  pdc_errprintf(p->pdc, "%d", maxlen), 0, 0);
        *newname = (char *) "";
        return;
    }
    *newlen = len;

    if (p->usehyptxtenc && len == 0 &&
        std::strncmp(name, PDC_UTF8_BOM, PDC_UTF8_BOM_LEN) != 0)
        *htenc = pdf_get_hypertextencoding_param(p, htcp);
}

char *pdf_convert_name(PDF *p, const char *name, int len, int flags)
{
    char *newname;
    int newlen;
    pdc_encoding htenc;
    int htcp;

    pdf_prepare_name_string(p, name, len, PDF_MAX_NAMESTRING, &newname,
                            &newlen, &htenc, &htcp);
    flags |= pdc_conv_utf8_out;
    if (pdc_logg_is_enabled(p->pdc, 3, trc_text))
        flags |= pdc_conv_log_always;
    pdf_set_convertflags(p, &flags);
    return pdc_convert_name_ext(p->pdc, newname, newlen, htenc, htcp, flags);
}

const char *pdf_convert_filename(PDF *p, const char *filename, int len,
                                 const char *paramname, int flags)
{
    char *newname;
    int newlen;
    pdc_encoding htenc;
    int htcp;

    pdf_prepare_name_string(p, filename, len, PDF_MAX_FILENAMESTRING,
                            &newname, &newlen, &htenc, &htcp);
    flags |= pdc_conv_utf8_out;
    if (pdc_logg_is_enabled(p->pdc, 3, trc_filesearch))
        flags |= pdc_conv_log_always;
    pdf_set_convertflags(p, &flags);
    return pdc_convert_filename_ext(p->pdc, newname, newlen, paramname,
                                    htenc, htcp, flags);
}

void pdf_add_folvex_resource(PDF *p, const char *category,
                             const char *resname)
{
    char *newname;
    int newlen;
    pdc_encoding htenc;
    int htcp;

    pdf_prepare_name_string(p, resname, 0, PDF_MAX_RESOURCELINE, &newname,
                            &newlen, &htenc, &htcp);
    pdc_add_resource_ext(p->pdc, category, newname, NULL, htenc, htcp);
}

/* ---- hypertext ---------------------------------------------------------- */

pdc_encoding pdf_get_hypertextencoding_opt(PDF *p, pdc_resopt *resopts,
                                           int *codepage, pdc_bool verbose)
{
    char **strlist = NULL;
    int cp = 0;

    if (resopts != NULL &&
        pdc_get_optvalues("hypertextencoding", resopts, NULL, &strlist) &&
        strlist != NULL) {
        pdc_encoding enc =
            pdf_get_hypertextencoding(p, strlist[0], &cp, verbose);

        /* a name that names no hypertext encoding must not pass as one */
        if (enc == pdc_invalidenc) {
            if (verbose)
                pdc_error(p->pdc, -1, 0, 0, 0, 0);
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
static int pdf_text_logflag(PDF *p)
{
    return pdc_logg_is_enabled(p->pdc, 3, trc_text) ? pdc_conv_log_always : 0;
}

char *pdf_convert_hypertext(PDF *p, const char *text, int len,
                            pdc_text_format hypertextformat,
                            pdc_encoding hypertextencoding, int codepage,
                            int *outlen, pdc_bool oututf8, pdc_bool verbose)
{
    pdc_encodingvector *inev = NULL, *outev;
    pdc_text_format textformat = pdc_utf16be;
    pdc_byte *intext = NULL;
    int convflags;

    *outlen = 0;
    if (text == NULL)
        return NULL;
    if (len == 0)
        len = (int) std::strlen(text);

    if ((int) hypertextencoding >= 0)
        inev = pdc_get_encoding_vector(p->pdc, hypertextencoding);
    outev = pdc_get_encoding_vector(p->pdc, pdc_pdfdoc);

    convflags = pdc_conv_reduce_bytes | pdc_conv_add_mark |
                pdf_text_logflag(p);
    pdf_set_convertflags(p, &convflags);
    pdc_convert_string(p->pdc, hypertextformat, codepage, inev,
                       (pdc_byte *) text, len, &textformat, outev, &intext,
                       outlen, convflags, verbose);

    if (oututf8 && intext != NULL && textformat == pdc_utf16be) {
        pdc_text_format outtextformat = pdc_utf8;
        pdc_byte *outtext = NULL;
        int utf16len = *outlen;

        convflags = pdc_conv_add_mark | pdf_text_logflag(p);
        pdf_set_convertflags(p, &convflags);
        if (pdc_try(p->pdc, [&] {
                pdc_convert_string(p->pdc, pdc_utf16be, 0, NULL, intext,
                                   utf16len, &outtextformat, NULL, &outtext,
                                   outlen, convflags, verbose);
            })) {
            pdc_free(p->pdc, intext);
            pdc_rethrow(p->pdc);
            return NULL;
        }
        pdc_free(p->pdc, intext);
        intext = outtext;
    }
    return (char *) intext;
}

char *pdf_convert_hypertext_depr(PDF *p, const char *text, int len)
{
    int outlen;

    pdf_get_hypertextencoding_param(p, NULL);
    return pdf_convert_hypertext(p, text, len, p->hypertextformat,
                                 p->hypertextencoding, p->hypertextcodepage,
                                 &outlen, pdc_false, pdc_true);
}

char *pdf_convert_pdfstring(PDF *p, const char *text, int inlen,
                            int convflags, int *outlen)
{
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
    return (char *) text;
}

/* writes a text string through one of the output's string writers */
static void pdf_put_converted(PDF *p, const char *text, int convflags,
                              pdc_bool asfilename)
{
    int len = 0;
    char *newtext;

    if (text == NULL)
        text = "";
    /* converted hypertext may be UTF-16BE with its zero bytes */
    newtext = pdf_convert_pdfstring(p, text, (int) pdc_strlen(text),
                                    convflags, &len);
    if (newtext == text) {
        if (asfilename)
            pdc_put_pdffilename(p->out, newtext, len);
        else
            pdc_put_pdfstring(p->out, newtext, len);
        return;
    }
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

void pdf_put_hypertext(PDF *p, const char *text)
{
    pdf_put_converted(p, text, pdc_conv_reduce_bytes | pdc_conv_add_mark,
                      pdc_false);
}

void pdf_put_pdffilename(PDF *p, const char *text)
{
    pdf_put_converted(p, text, pdc_conv_reduce_bytes, pdc_true);
}

void pdf_put_pdfunifilename(PDF *p, const char *text)
{
    pdf_put_converted(p, text, pdc_conv_reduce_bytes | pdc_conv_add_mark,
                      pdc_true);
}

void pdf_put_pdfname(PDF *p, const char *name)
{
    pdc_put_pdfname(p->out, name, std::strlen(name));
}

/* ---- option lists -------------------------------------------------------- */

static void pdf_logg_optencoding(PDF *p, const char *keyword,
                                 pdc_bool isutf8, pdc_encoding enc)
{
    if (isutf8)
        pdc_logg(p->pdc, "\tOption \"%s\" is utf8 encoded\n", keyword);
    else
        pdc_logg(p->pdc, "\tOption \"%s\" is %s encoded\n", keyword,
                 pdc_get_user_encoding(p->pdc, enc));
}

int pdf_get_opt_textlist(PDF *p, const char *keyword, pdc_resopt *resopts,
                         pdc_encoding enc, int codepage,
                         pdc_bool ishypertext, const char *fieldname,
                         char **text, char ***textlist)
{
    pdc_core *pdc = p->pdc;
    pdc_bool logg1 = pdc_logg_is_enabled(pdc, 1, trc_optlist);
    char **strlist = NULL;
    int ns;

    ns = pdc_get_optvalues(keyword, resopts, NULL, &strlist);
    if (ns == 0 || strlist == NULL)
        return 0;

    pdc_text_format outtextformat = pdc_utf16be;
    pdc_encodingvector *inev = NULL, *outev = NULL;
    int convflags = pdc_conv_add_mark;
    pdc_bool isutf8 = pdc_is_lastopt_utf8(resopts);

    if (ishypertext) {
        if (!isutf8 && (int) enc < 0 && enc != pdc_unicode && enc != pdc_cid)
            enc = pdf_get_hypertextencoding(p, "auto", &codepage, pdc_true);
        if ((int) enc >= 0)
            inev = pdc_get_encoding_vector(pdc, enc);

        if (ishypertext == 1) {
            outev = pdc_get_encoding_vector(pdc, pdc_pdfdoc);
            convflags |= pdc_conv_reduce_bytes;
        } else {
            outtextformat = pdc_utf8;
            convflags |= pdc_conv_ascii_to_bytes;
        }
    } else {
        if (enc == pdc_invalidenc) {
            if (fieldname != NULL) {
                pdc_cleanup_optionlist(pdc, resopts);
                pdc_error(pdc, 2824, fieldname, 0, 0, 0);
            }
            return 0;
        }
        if ((int) enc >= 0 && !isutf8)
            inev = pdc_get_encoding_vector(pdc, enc);
    }

    if (logg1)
        pdf_logg_optencoding(p, keyword, isutf8, enc);

    if (ishypertext || isutf8 || inev != NULL) {
        pdc_text_format intextformat = isutf8 ? pdc_utf8 : pdc_bytes;

        convflags |= pdf_text_logflag(p);
        pdf_set_convertflags(p, &convflags);
        for (int i = 0; i < ns; i++) {
            pdc_text_format textformat = outtextformat;
            pdc_byte *newtext = NULL;
            int newlen = 0;

            pdc_convert_string(pdc, intextformat, codepage, inev,
                               (pdc_byte *) strlist[i],
                               (int) std::strlen(strlist[i]), &textformat,
                               outev, &newtext, &newlen, convflags, pdc_true);
            if ((char *) newtext != strlist[i]) {
                pdc_free(pdc, strlist[i]);
                strlist[i] = (char *) newtext;
            }
        }
    }

    if (text != NULL)
        *text = strlist[0];
    else if (textlist != NULL)
        *textlist = strlist;

    if (fieldname != NULL) {
        strlist = (char **) pdc_save_lastopt(resopts, pdc_optkeep_values);
        pdf_insert_stringlist(p, strlist, ns);
    }
    return ns;
}

char *pdf_get_opt_filename(PDF *p, const char *keyword, pdc_resopt *resopts,
                           pdc_encoding enc, int codepage)
{
    pdc_core *pdc = p->pdc;
    pdc_bool logg1 = pdc_logg_is_enabled(pdc, 1, trc_optlist);
    pdc_bool logg3 = pdc_logg_is_enabled(pdc, 3, trc_text);
    char **strlist = NULL;

    if (pdc_get_optvalues(keyword, resopts, NULL, &strlist) == 0 ||
        strlist == NULL)
        return NULL;

    pdc_bool isutf8 = pdc_is_lastopt_utf8(resopts);
    pdc_text_format intextformat = isutf8 ? pdc_utf8 : pdc_bytes;
    pdc_encodingvector *inev = NULL;

    if (!isutf8) {
        if ((int) enc < 0 && enc != pdc_unicode && enc != pdc_cid)
            enc = pdf_get_hypertextencoding(p, "auto", &codepage, pdc_true);
        if ((int) enc >= 0)
            inev = pdc_get_encoding_vector(pdc, enc);
    }
    if (logg1)
        pdf_logg_optencoding(p, keyword, isutf8, enc);

    pdc_encodingvector *outev = pdc_get_encoding_vector(pdc, pdc_winansi);
    pdc_text_format outtextformat = pdc_utf16;
    int convflags = pdc_conv_reduce_bytes | pdc_conv_strip_mark |
                    pdc_conv_copy_input;
    pdc_byte *filename = NULL;
    int outlen = 0;

    if (logg3)
        convflags |= pdc_conv_log_always;
    pdf_set_convertflags(p, &convflags);
    pdc_convert_string(pdc, intextformat, codepage, inev,
                       (pdc_byte *) strlist[0],
                       (int) std::strlen(strlist[0]), &outtextformat, outev,
                       &filename, &outlen, convflags, pdc_true);

    if (outtextformat == pdc_utf16 || outtextformat == pdc_utf16be ||
        outtextformat == pdc_utf16le) {
        /* some character has no byte code: keep a byte name in which it
         * stands as a full stop */
        if (p->compatibility < 17) {
            pdc_free(pdc, filename);
            pdc_error(pdc, 1049, 0, 0, 0, 0);
            return NULL;
        }
        int nunits = outlen / 2;
        for (int i = 0; i < nunits; i++) {
            pdc_ushort uv;
            int code;

            if (outtextformat == pdc_utf16be)
                uv = (pdc_ushort) ((filename[2 * i] << 8) |
                                   filename[2 * i + 1]);
            else if (outtextformat == pdc_utf16le)
                uv = (pdc_ushort) ((filename[2 * i + 1] << 8) |
                                   filename[2 * i]);
            else
                std::memcpy(&uv, filename + 2 * i, sizeof uv);
            code = pdc_get_encoding_bytecode(pdc, outev, uv);
            filename[i] = (pdc_byte) (code > 0 ? code : '.');
        }
        filename[nunits] = 0;
        outlen = nunits;
    }

    if (logg3)
        pdc_logg_hexdump(pdc, "output filename", "\t\t", (char *) filename,
                         outlen);
    return (char *) filename;
}

char *pdf_get_opt_utf8name(PDF *p, const char *keyword, pdc_resopt *resopts)
{
    char **strlist = NULL;

    if (pdc_get_opt_utf8strings(p->pdc, keyword, resopts, pdc_optkeep_first,
                                &strlist) == 0 ||
        strlist == NULL)
        return NULL;
    return strlist[0];
}

char *pdf_escape_optvalue(PDF *p, const char *text, int len)
{
    static const char fn[] = "pdf_escape_optvalue";
    size_t n = 0, extra = 0;

    if (text != NULL)
        n = len > 0 ? (size_t) len : std::strlen(text);
    for (size_t i = 0; i < n; i++)
        if (text[i] == '{' || text[i] == '}' || text[i] == '\\')
            extra++;

    char *result = (char *) pdc_malloc(p->pdc, n + extra + 1, fn);
    size_t j = 0;
    for (size_t i = 0; i < n; i++) {
        if (text[i] == '{' || text[i] == '}' || text[i] == '\\')
            result[j++] = '\\';
        result[j++] = text[i];
    }
    result[j] = 0;
    return result;
}

/* ---- error policy and handles -------------------------------------------- */

pdc_bool pdf_get_errorpolicy(PDF *p, pdc_resopt *resopts, pdc_bool verbose)
{
    int errpol = (int) p->errorpolicy;

    if (resopts != NULL) {
        int value;

        if (pdc_get_optvalues("errorpolicy", resopts, &value, NULL))
            errpol = value;
    }
    switch (errpol) {
    case errpol_return:
        return pdc_false;
    case errpol_exception:
        return pdc_true;
    default:
        return verbose;
    }
}

/* the highest action handle, -1 while there is none */
static int pdf_max_action(PDF *p)
{
    return p->actions != NULL ? pdc_vtr_size(p->actions) - 1 : -1;
}

int pdf_check_opt_handle(void *opaque, int handle, pdc_opttype type)
{
    PDF *p = (PDF *) opaque;
    int maxhandle = 0;
    pdc_bool empty = pdc_false;

    switch (type) {
    case pdc_actionhandle:
        maxhandle = pdf_max_action(p);
        break;
    case pdc_bookmarkhandle:
        maxhandle = p->outline_count;
        break;
    case pdc_colorhandle:
        maxhandle = p->colorspaces_number - 1;
        break;
    case pdc_fonthandle:
        maxhandle = p->fonts_number - 1;
        empty = !pdf_isvalid_font(p, handle);
        break;
    case pdc_gstatehandle:
        maxhandle = p->extgstates_number - 1;
        break;
    case pdc_imagehandle:
    case pdc_pagehandle:
    case pdc_templatehandle:
        maxhandle = p->images_capacity - 1;
        empty = !pdf_isvalid_image_handle(p, handle, type);
        break;
    case pdc_patternhandle:
        maxhandle = p->pattern_number - 1;
        break;
    case pdc_shadinghandle:
        maxhandle = p->shadings_number - 1;
        break;
    case pdc_stringhandle:
        maxhandle = p->utilstring_number - 1;
        empty = p->utilstrlist_index == -1;
        break;
    default:
        break;
    }

    if (handle < 0 || handle > maxhandle || empty)
        return 1118;
    return 0;
}

void pdf_check_handle(PDF *p, int handle, pdc_opttype type)
{
    if (pdf_check_opt_handle(p, handle, type) != 0) {
        int shown = handle;

        if (p->pdc->hastobepos && type != pdc_stringhandle)
            shown = handle + 1;
        pdc_error(p->pdc, 1118,
                  pdc_errprintf(p->pdc, "%.256s", pdc_get_handletype(type)),
                  pdc_errprintf(p->pdc, "%d", shown), 0, 0);
    }
}

void pdf_set_clientdata(PDF *p, pdc_clientdata *cdata)
{
    std::memset(cdata, 0, sizeof(pdc_clientdata));

    cdata->compatibility = p->compatibility;
    cdata->maxaction = pdf_max_action(p);
    cdata->maxbookmark = p->outline_count;
    cdata->maxcolor = p->colorspaces_number - 1;
    cdata->maxdocument = p->qxi_capacity - 1;
    cdata->maxfont = p->fonts_number - 1;
    cdata->maxgstate = p->extgstates_number - 1;
    cdata->maximage = p->images_capacity - 1;
    cdata->maxpage = p->images_capacity - 1;
    cdata->maxtemplate = p->images_capacity - 1;
    cdata->maxpattern = p->pattern_number - 1;
    cdata->maxshading = p->shadings_number - 1;
    cdata->maxstring = p->utilstring_number - 1;

    cdata->opaque = p;
    cdata->check_handle = pdf_check_opt_handle;
}

/* ---- ownership ----------------------------------------------------------- */

/* defined here, not inline in the header, so that the library holds one
 * ordinary definition of each */
pdf_owned_mem::pdf_owned_mem(PDF *p, void *mem) : p_(p), mem_(mem) {}

pdf_owned_mem::~pdf_owned_mem()
{
    pdc_free(p_->pdc, mem_);
}

void *pdf_owned_mem::get() const
{
    return mem_;
}

void pdf_owned_mem::reset(void *mem)
{
    mem_ = mem;
}

void *pdf_owned_mem::release()
{
    void *m = mem_;
    mem_ = NULL;
    return m;
}
