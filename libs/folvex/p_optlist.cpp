/* Option-list helpers of the document writer: text lists, file names and
 * UTF-8 names read from a parsed option list, and escaping a value for an
 * option list. */
#include <cstring>

#include "p_util.h"
#include "p_font.h"
#include "pc_contain.h"
#include "pc_file.h"
#include "pc_logging.h"
#include "pc_output.h"
#include "pc_resource.h"

/* ---- option lists -------------------------------------------------------- */

static void pdf_logg_optencoding(PDF *p, const char *keyword,
                                 pdc_bool isutf8, pdc_encoding enc)
{
    // The name of enc is looked up only for a value that is not UTF-8, since a UTF-8 value is not
    // read through enc.
    if (isutf8)
        pdc_logg(p->pdc, "\tOption \"%s\" is utf8 encoded\n", keyword);
    else
        pdc_logg(p->pdc, "\tOption \"%s\" is %s encoded\n", keyword,
                 pdc_get_user_encoding(p->pdc, enc));
}

// Returns the number of strings, or 0 when the option is absent or plain text comes with
// pdc_invalidenc. Converted strings replace the old ones inside the option's own array, so text
// and textlist receive pointers into it, not copies. An ishypertext of 1 aims at PDFDocEncoding
// bytes or UTF-16BE, another nonzero value at UTF-8; with 0 the strings stay untouched unless they
// are UTF-8 or enc has an encoding vector.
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
        // Only codes from 0 upwards select an encoding vector. Of the negative ones pdc_unicode
        // and pdc_cid are kept, and the rest are resolved to a hypertext encoding here, which may
        // change codepage too.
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
        // This test comes before isutf8 is looked at, so it stops UTF-8 values as well. With a
        // field name error 2824 is raised; without one the caller gets 0, the same answer as for
        // an absent option.
        if (enc == pdc_invalidenc) {
            if (fieldname != NULL) {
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
            // The conversion can write the format it really produced back through this variable,
            // so it starts afresh for each string and one result cannot change the target of the
            // next.
            pdc_text_format textformat = outtextformat;
            pdc_byte *newtext = NULL;
            int newlen = 0;

            pdc_convert_string(pdc, intextformat, codepage, inev,
                               (pdc_byte *) strlist[i],
                               (int) std::strlen(strlist[i]), &textformat,
                               outev, &newtext, &newlen, convflags, pdc_true);
            // Without pdc_conv_copy_input the result may be the input pointer itself. Freeing the
            // old string in that case would leave the array with a dead entry, hence the
            // comparison.
            if ((char *) newtext != strlist[i]) {
                pdc_free(pdc, strlist[i]);
                strlist[i] = (char *) newtext;
            }
        }
    }

    // text has priority: when both pointers are given, only the first string is handed out and
    // textlist is left unset.
    if (text != NULL)
        *text = strlist[0];
    else if (textlist != NULL)
        *textlist = strlist;

    // For a named field the array is taken over from the option list and put into the string-list
    // registry, where it stays until pdf_cleanup_stringlists frees it.
    if (fieldname != NULL) {
        strlist = (char **) pdc_save_lastopt(resopts, pdc_optkeep_values);
        pdf_insert_stringlist(p, strlist, ns);
    }
    return ns;
}

// Returns the first string of the option as a NUL-terminated name in WinAnsi bytes, or NULL when
// the option is absent or the name cannot be accepted. The name is not entered in the string
// registry or the utility ring, so releasing it is left to the caller.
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
    // pdc_conv_copy_input keeps the result apart from the option's own string, which matters
    // because the name is freed or overwritten in place below. pdc_conv_reduce_bytes asks for byte
    // output where the characters allow it.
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
            // Below PDF 1.7 such a name is refused with error 1049. The buffer is released first,
            // because pdc_error may not return.
            pdc_free(pdc, filename);
            pdc_error(pdc, 1049, 0, 0, 0, 0);
            return NULL;
        }
        int nunits = outlen / 2;
        // The bytes are packed into the same buffer. Unit i is read from offsets 2i and 2i+1
        // before byte i is written, so no unread unit is overwritten. In big-endian order 00 41 4E
        // 2D has outlen 4 and two units: 0041 gives A, 4E2D has no WinAnsi code and gives a full
        // stop, and the name ends with length 2.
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
            // A code of 0 is replaced as well, so that no NUL can cut the name short.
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

// Gives only the first string of the option, as UTF-8, or NULL when there is none.
char *pdf_get_opt_utf8name(PDF *p, const char *keyword, pdc_resopt *resopts)
{
    char **strlist = NULL;

    if (pdc_get_opt_utf8strings(p->pdc, keyword, resopts, pdc_optkeep_first,
                                &strlist) == 0 ||
        strlist == NULL)
        return NULL;
    return strlist[0];
}

// Puts a backslash before each brace and backslash. A len of 0 or less means up to the NUL, and a
// NULL text gives an empty string. The result is newly allocated and belongs to the caller.
char *pdf_escape_optvalue(PDF *p, const char *text, int len)
{
    static const char fn[] = "pdf_escape_optvalue";
    size_t n = 0, extra = 0;

    if (text != NULL)
        n = len > 0 ? (size_t) len : std::strlen(text);
    for (size_t i = 0; i < n; i++)
        if (text[i] == '{' || text[i] == '}' || text[i] == '\\')
            extra++;

    // The first pass has counted the escapes, so the size is exact: a{b} has n 4 and extra 2,
    // takes 7 bytes with its NUL, and becomes a\{b\}.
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
