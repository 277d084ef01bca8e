/* Strings at the interface of the document writer: the text-format checks,
 * the UTF conversions of the interface, the string-list registry and the
 * ring of utility strings, names and file names given by the client. */
#include <cstring>

#include "p_util.h"
#include "p_font.h"
#include "pc_contain.h"
#include "pc_file.h"
#include "pc_logging.h"
#include "pc_output.h"
#include "pc_resource.h"

// Checks text formats, converts strings and names given by the client, and keeps the strings that
// must outlive a call. The UTF conversions pass their results to pdf_insert_utilstring, which
// stores them in a ring of slots; a returned pointer is therefore good only until the ring comes
// round to its slot or the registry is cleaned up. The ring is itself one list in the string-list
// registry of the context. pdf_init_stringlists has to run before the first insertion, and
// pdf_cleanup_stringlists frees the lists and sets the registry up again. Names and file names go
// through pdf_prepare_name_string first, which settles length and encoding.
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
    // Where the binding allows one form only, anything but pdc_auto2 raises 2650; otherwise the
    // format is merely logged.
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
    // The single encoding allowed in such a binding is pdc_unicode, matching the pdc_auto2
    // demanded of the two formats.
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
    // With pdc_false the ring takes over the converted string without copying it, so neither this
    // function nor its caller may free it.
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
    // Pointers are overwritten without being freed, so this suits only a new context or a registry
    // already emptied. The ring index starts at -1 because 0 is a valid list index.
    p->stringlists = NULL;
    p->stringlists_capacity = 0;
    p->stringlists_number = 0;
    p->stringlistsizes = NULL;
    p->utilstrlist_index = -1;
    p->utilstring_number = 0;
}

// Appends a list of ns strings and returns its index. From then on the registry owns the array and
// its strings; if growing fails, nothing has been stored and the list still belongs to the caller.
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

        // pdc_try yields true when its body raised an exception. The new list array is then known
        // only here, so it is freed before the exception is passed on.
        if (pdc_try(p->pdc, [&] {
                sizes = (int *) pdc_malloc(
                    p->pdc, sizeof(int) * (size_t) newcap, fn);
            })) {
            pdc_free(p->pdc, lists);
            pdc_rethrow(p->pdc);
            return -1;
        }
        // Only the pointers move to the larger arrays; the lists stay where they are, so addresses
        // handed out earlier remain good.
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
    // The count rises only after both arrays have been filled, and its old value is the index of
    // the new list.
    return p->stringlists_number++;
}

void pdf_cleanup_stringlists(PDF *p)
{
    if (p->stringlists != NULL) {
        // The utility ring needs no treatment of its own, since it is registered like the other
        // lists and is freed with them.
        for (int i = 0; i < p->stringlists_number; i++) {
            if (p->stringlists[i] != NULL)
                pdc_cleanup_optstringlist(p->pdc, p->stringlists[i],
                                          p->stringlistsizes[i]);
        }
        pdc_free(p->pdc, p->stringlists);
    }
    if (p->stringlistsizes != NULL)
        pdc_free(p->pdc, p->stringlistsizes);
    // Sets the ring index back to -1 along with the rest, so a later insertion builds a new
    // registry and ring instead of using freed memory.
    pdf_init_stringlists(p);
}

// Stores a string in the next slot of the ring and returns the slot number. With kdup the string
// is copied and stays the caller's; without it the ring takes the pointer itself, which must then
// come from the library's allocator.
int pdf_insert_utilstring(PDF *p, const char *utilstring, pdc_bool kdup)
{
    static const char fn[] = "pdf_insert_utilstring";
    char **utilstrlist;
    int i;

    // The ring is made on first use and registered with its full number of slots, all NULL at
    // first.
    if (p->utilstrlist_index == -1) {
        char **list = (char **) pdc_calloc(
            p->pdc, sizeof(char *) * PDF_MAX_UTILSTRLISTS, fn);

        if (pdc_try(p->pdc, [&] {
                p->utilstrlist_index =
                    pdf_insert_stringlist(p, list, PDF_MAX_UTILSTRLISTS);
            })) {
            // The list did not reach the registry, so it is freed here, together with a string
            // that was handed over rather than lent.
            pdc_free(p->pdc, list);
            if (!kdup && utilstring != NULL)
                pdc_free(p->pdc, (void *) utilstring);
            pdc_rethrow(p->pdc);
            return -1;
        }
    }
    utilstrlist = p->stringlists[p->utilstrlist_index];

    // After the last slot the ring starts again at slot 0, which ends the life of the oldest
    // string.
    if (p->utilstring_number >= PDF_MAX_UTILSTRLISTS)
        p->utilstring_number = 0;
    i = p->utilstring_number;
    if (utilstrlist[i] != NULL) {
        pdc_free(p->pdc, utilstrlist[i]);
        // The slot is cleared before the copy is made. Should pdc_strdup_ext fail, no pointer to
        // freed memory is left for the cleanup to free again.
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
    // An index is answered only while it is below utilstring_number, the count of slots filled in
    // the present round; otherwise the result is NULL.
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

    // The outputs already hold defaults at this point, so they are defined even when the length is
    // refused. Accepted are 0 to maxlen, both included; the name is not copied, and newname points
    // into the caller's buffer.
    if (len < 0 || len > maxlen) {
        pdc_error(p->pdc, 1117, pdc_errprintf(p->pdc, "%d", len),
                  pdc_errprintf(p->pdc, "%d", maxlen), 0, 0);
        *newname = (char *) "";
        return;
    }
    *newlen = len;

    // A hypertext encoding is chosen only for a NUL-terminated name (len 0) without a UTF-8 mark,
    // and only when usehyptxtenc is set. A name given with len 12, for example, keeps
    // pdc_invalidenc.
    if (p->usehyptxtenc && len == 0 &&
        std::strncmp(name, PDC_UTF8_BOM, PDC_UTF8_BOM_LEN) != 0)
        *htenc = pdf_get_hypertextencoding_param(p, htcp);
}

// Converts a client name with UTF-8 output added to the caller's flags. Unlike the UTF conversions
// above, the result is not placed in the utility ring.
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

// Works like pdf_convert_name, but with the length limit for file names, and its forced logging
// depends on the file search trace instead of the text trace.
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

    // The length is passed as 0, so the resource name is taken up to its NUL and may be assigned
    // the hypertext encoding.
    pdf_prepare_name_string(p, resname, 0, PDF_MAX_RESOURCELINE, &newname,
                            &newlen, &htenc, &htcp);
    pdc_add_resource_ext(p->pdc, category, newname, NULL, htenc, htcp);
}
