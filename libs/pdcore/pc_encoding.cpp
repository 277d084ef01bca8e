/* Encoding vectors, the encoding stack, encoding files and generated
 * encodings; the private glyph-name table and the resolution chains. */
#include "pc_encoding.h"

#include <cstdlib>
#include <cstring>

#include "pc_file.h"
#include "pc_logging.h"
#include "pc_resource.h"
#include "pc_util.h"

/* ---- keyword tables ------------------------------------------------------ */

const pdc_keyconn pdc_encoding_keytable[] = {
    {"glyphid", pdc_glyphid},
    {"unicode", pdc_unicode},
    {"builtin", pdc_builtin},
    {"cid", pdc_cid},
    {"winansi", pdc_winansi},
    {"macroman", pdc_macroman},
    {"macroman_apple", pdc_macroman_apple},
    {"ebcdic", pdc_ebcdic},
    {"ebcdic_37", pdc_ebcdic_37},
    {"ebcdic_winansi", pdc_ebcdic_winansi},
    {"pdfdoc", pdc_pdfdoc},
    {"stdenc", pdc_stdenc},
    {"macexpert", pdc_macexpert},
    {NULL, 0}
};

// Read in both directions, by pdc_get_pdf_encoding_name and pdc_get_pdf_encoding_code. Encodings
// without a row here, the EBCDIC ones for instance, have no PDF name and yield an empty string.
// The NULL row ends the table.
const pdc_keyconn pdc_pdfencoding_keytable[] = {
    {"WinAnsiEncoding", pdc_winansi},
    {"MacRomanEncoding", pdc_macroman},
    {"PDFDocEncoding", pdc_pdfdoc},
    {"StandardEncoding", pdc_stdenc},
    {"MacExpertEncoding", pdc_macexpert},
    {NULL, 0}
};

// The copy belongs to the caller, who releases it with pdc_free. text must not be NULL, since its
// length is taken first.
static char *enc_strdup(pdc_core *pdc, const char *text, const char *caller)
{
    return pdc_strdup_padded(pdc, text, std::strlen(text), pdc_false, caller);
}

/* ---- vectors ------------------------------------------------------------- */

void pdc_init_encoding(pdc_core *pdc, pdc_encodingvector *ev,
                       const char *name)
{
    // The fields are overwritten without freeing anything, so ev must be a fresh block or hold
    // nothing it owns. The name is copied first; if that throws, the arrays are still unset, which
    // is why the callers then free the bare block instead of calling pdc_cleanup_encoding.
    ev->apiname = name != NULL ? enc_strdup(pdc, name, "pdc_init_encoding")
                               : NULL;
    for (int i = 0; i < 256; i++) {
        ev->codes[i] = 0;
        ev->chars[i] = NULL;
        ev->given[i] = 0;
    }
    ev->sortedslots = NULL;
    ev->nslots = 0;
    ev->flags = 0;
}

// Returns an empty vector owned by the caller until pdc_insert_encoding_vector stores it in the
// stack.
pdc_encodingvector *pdc_new_encoding(pdc_core *pdc, const char *name)
{
    pdc_encodingvector *ev = (pdc_encodingvector *)
        pdc_malloc(pdc, sizeof(pdc_encodingvector), "pdc_new_encoding");

    ev->apiname = NULL;
    if (pdc_try(pdc, [&] { pdc_init_encoding(pdc, ev, name); })) {
        pdc_free(pdc, ev);
        pdc_rethrow(pdc);
        return NULL;
    }
    return ev;
}

// Empties a vector for reuse. A NULL name keeps the present apiname.
void pdc_refresh_encoding(pdc_core *pdc, pdc_encodingvector *ev,
                          const char *name)
{
    if (name != NULL) {
        // Copied before the old name is freed, so that name may point to ev->apiname itself and a
        // failed allocation leaves the vector as it was.
        char *copy = enc_strdup(pdc, name, "pdc_refresh_encoding");

        if (ev->apiname != NULL)
            pdc_free(pdc, ev->apiname);
        ev->apiname = copy;
    }
    for (int i = 0; i < 256; i++) {
        // The names belong to the vector only under pdc_enc_names_owned. Otherwise they point into
        // glyph-name tables or another vector, and freeing them here would corrupt those. The
        // flags are therefore cleared after this loop.
        if ((ev->flags & pdc_enc_names_owned) && ev->chars[i] != NULL)
            pdc_free(pdc, ev->chars[i]);
        ev->codes[i] = 0;
        ev->chars[i] = NULL;
        ev->given[i] = 0;
    }
    // The index describes the old codes and has to go with them; the next
    // pdc_get_encoding_bytecode builds a new one.
    if (ev->sortedslots != NULL)
        pdc_free(pdc, ev->sortedslots);
    ev->sortedslots = NULL;
    ev->nslots = 0;
    ev->flags = 0;
}

void pdc_cleanup_encoding(pdc_core *pdc, pdc_encodingvector *ev)
{
    if (ev == NULL)
        return;
    // Refreshing with NULL releases the names and the index but leaves apiname, which is freed
    // separately below.
    pdc_refresh_encoding(pdc, ev, NULL);
    if (ev->apiname != NULL)
        pdc_free(pdc, ev->apiname);
    pdc_free(pdc, ev);
}

/* the built-in table serving a name (aliases included), or NULL */
static const pdc_core_encvector *find_core_table(const char *name)
{
    // Two aliases share the table of another encoding. For iso8859-1 the winansi table is not an
    // exact match; pdc_copy_core_encoding adjusts the differing slots.
    const char *tabname = name;

    if (name == NULL)
        return NULL;
    if (!std::strcmp(name, "macroman_euro"))
        tabname = "macroman_apple";
    else if (!std::strcmp(name, "iso8859-1"))
        tabname = "winansi";
    for (int i = 0; i < pdc_enc_numbuiltin; i++)
        if (!std::strcmp(pdc_core_encodings[i].apiname, tabname))
            return &pdc_core_encodings[i];
    return NULL;
}

// The copy carries the name asked for, not that of the table behind an alias, so pdc_find_encoding
// can find it again by that name. NULL means that no built-in table serves the name.
pdc_encodingvector *pdc_copy_core_encoding(pdc_core *pdc, const char *name)
{
    const pdc_core_encvector *tab = find_core_table(name);
    pdc_encodingvector *ev;
    pdc_bool latin1;

    if (tab == NULL)
        return NULL;
    ev = (pdc_encodingvector *) pdc_malloc(pdc, sizeof(pdc_encodingvector),
                                           "pdc_copy_core_encoding");
    ev->apiname = NULL;
    if (pdc_try(pdc, [&] { pdc_init_encoding(pdc, ev, name); })) {
        pdc_free(pdc, ev);
        pdc_rethrow(pdc);
        return NULL;
    }
    latin1 = !std::strcmp(name, "iso8859-1");
    for (int i = 0; i < 256; i++) {
        pdc_ushort uv = tab->codes[i];

        // ISO 8859-1 maps these codes to themselves, whatever the winansi table holds there: slot
        // 0x80 becomes U+0080.
        if (latin1 && i >= 0x7E && i <= 0x9F)
            uv = (pdc_ushort) i;
        ev->codes[i] = uv;
        // A borrowed name: pdc_enc_names_owned stays unset, so cleanup leaves it alone.
        ev->chars[i] = (char *) pdc_unicode2adobe(uv);
        ev->given[i] = 1;
    }
    ev->flags = pdc_enc_builtin_copy | pdc_enc_names_filled;
    // The table already knows whether its names are all standard Latin ones. Together with
    // pdc_enc_builtin_copy this spares pdc_get_encoding_isstdflag its scan.
    if (tab->isstdlatin == 1)
        ev->flags |= pdc_enc_latin_only;
    return ev;
}

pdc_encodingvector *pdc_copy_encoding(pdc_core *pdc,
                                      pdc_encodingvector *evfrom,
                                      const char *name)
{
    pdc_encodingvector *ev = (pdc_encodingvector *)
        pdc_malloc(pdc, sizeof(pdc_encodingvector), "pdc_copy_encoding");

    ev->apiname = NULL;
    if (pdc_try(pdc, [&] { pdc_init_encoding(pdc, ev, name); })) {
        pdc_free(pdc, ev);
        pdc_rethrow(pdc);
        return NULL;
    }
    for (int i = 0; i < 256; i++) {
        ev->codes[i] = evfrom->codes[i];
        // The name pointers are shared, not duplicated, and the copy is not marked as their owner.
        // If evfrom owns its names, it must outlive the copy and must not be refreshed while the
        // copy is in use.
        ev->chars[i] = evfrom->chars[i];
        ev->given[i] = 1;
    }
    // The other flags of evfrom are not taken over, so pdc_get_encoding_isstdflag works out the
    // Latin property of the copy anew.
    ev->flags = pdc_enc_names_filled;
    return ev;
}

/* ---- the stack ----------------------------------------------------------- */

static void reset_info(pdc_encoding_info *info)
{
    info->ev = NULL;
    info->id = -1;
    info->tounicode_id = -1;
    info->used_in_formfield = pdc_false;
    info->stored = pdc_false;
}

// Replaces pdc->encstack without looking at it; pdc_get_encodingstack calls this just when there
// is no stack yet. The row array comes later, with the first call of pdc_insert_encoding_vector.
pdc_encoding_stack *pdc_new_encodingstack(pdc_core *pdc)
{
    pdc_encoding_stack *est = (pdc_encoding_stack *)
        pdc_malloc(pdc, sizeof(pdc_encoding_stack), "pdc_new_encodingstack");

    est->info = NULL;
    est->capacity = 0;
    est->number = 0;
    pdc->encstack = est;
    return est;
}

pdc_encoding_stack *pdc_get_encodingstack(pdc_core *pdc)
{
    if (pdc->encstack == NULL)
        return pdc_new_encodingstack(pdc);
    return pdc->encstack;
}

void pdc_delete_encodingstack(pdc_core *pdc)
{
    pdc_encoding_stack *est = pdc->encstack;

    if (est == NULL)
        return;
    // Rows from number up hold no vector, so the loop can stop there. Rows below it may be empty:
    // built-in encodings not yet used, or removed vectors.
    for (int i = 0; i < est->number; i++)
        if (est->info[i].ev != NULL)
            pdc_cleanup_encoding(pdc, est->info[i].ev);
    if (est->info != NULL)
        pdc_free(pdc, est->info);
    pdc_free(pdc, est);
    pdc->encstack = NULL;
}

// Puts ev into the first free slot from pdc_firstvarenc up and returns the slot as its encoding
// number. From then on the stack owns ev; if the call throws, the caller still does.
pdc_encoding pdc_insert_encoding_vector(pdc_core *pdc,
                                        pdc_encodingvector *ev)
{
    pdc_encoding_stack *est = pdc_get_encodingstack(pdc);
    int slot;

    // First use: the rows below pdc_firstvarenc are reserved for the built-in encodings, whose
    // codes serve as their row numbers. Setting number to pdc_firstvarenc makes these rows
    // addressable while they are still empty.
    if (est->number == 0) {
        est->info = (pdc_encoding_info *) pdc_malloc(pdc,
            10 * sizeof(pdc_encoding_info), "pdc_insert_encoding_vector");
        est->capacity = 10;
        for (int i = 0; i < est->capacity; i++)
            reset_info(&est->info[i]);
        est->number = pdc_firstvarenc;
    }
    for (slot = pdc_firstvarenc; slot < est->capacity; slot++)
        if (est->info[slot].ev == NULL)
            break;
    // No free row: the array doubles, from 10 to 20 the first time. This can move it, so pointers
    // from pdc_get_encoding_info must not be kept across an insertion.
    if (slot == est->capacity) {
        int ncap = 2 * est->capacity;
        pdc_encoding_info *info = (pdc_encoding_info *) pdc_realloc(pdc,
            est->info, ncap * sizeof(pdc_encoding_info),
            "pdc_insert_encoding_vector");
        est->info = info;
        // The added rows are uninitialised memory; the search above relies on ev being NULL in
        // free rows.
        for (int i = est->capacity; i < ncap; i++)
            reset_info(&est->info[i]);
        est->capacity = ncap;
    }
    // A NULL vector just sets up the array. The slot returned is not taken, and the next insertion
    // gets the same one.
    if (ev == NULL)
        return (pdc_encoding) slot;
    est->info[slot].ev = ev;
    // Rows from number up are empty, so the slot found is at most number. A hole left by
    // pdc_remove_encoding_vector is refilled without raising the count.
    if (slot == est->number)
        est->number++;
    return (pdc_encoding) slot;
}

// Frees the vector but leaves number and the other rows in place, so the remaining encoding
// numbers stay valid. The freed number is given out again by a later insertion. Empty or
// out-of-range slots are ignored.
void pdc_remove_encoding_vector(pdc_core *pdc, int slot)
{
    pdc_encoding_stack *est = pdc->encstack;

    if (est == NULL || slot < 0 || slot >= est->number)
        return;
    if (est->info[slot].ev == NULL)
        return;
    pdc_cleanup_encoding(pdc, est->info[slot].ev);
    reset_info(&est->info[slot]);
}

// Returns the row of an encoding, or NULL for negative codes and those beyond the stack. A row can
// still have a NULL ev, after its vector was removed.
pdc_encoding_info *pdc_get_encoding_info(pdc_core *pdc, pdc_encoding enc)
{
    pdc_encoding_stack *est = pdc_get_encodingstack(pdc);
    pdc_encoding_info *info;

    // Without this the row array would not exist, and even a built-in code would fail the range
    // test below.
    if (est->number == 0)
        pdc_insert_encoding_vector(pdc, NULL);
    if ((int) enc < 0 || (int) enc >= est->number)
        return NULL;
    info = &est->info[enc];
    // Built-in vectors are loaded on first use: pdc_find_encoding copies the table into the row
    // with the same number.
    if (info->ev == NULL && (int) enc <= pdc_macexpert) {
        const char *name = pdc_get_fixed_encoding_name(enc);

        pdc_find_encoding(pdc, name);
        info = &est->info[enc];
    }
    return info;
}

pdc_encodingvector *pdc_get_encoding_vector(pdc_core *pdc, pdc_encoding enc)
{
    pdc_encoding_info *info = pdc_get_encoding_info(pdc, enc);

    return info != NULL ? info->ev : NULL;
}

// A shortcut without checks: the stack must exist, enc must be a valid row, and a built-in vector
// is not loaded here, so the result is NULL if nothing has loaded it before.
pdc_encodingvector *pdc_get_encoding_vector_direct(pdc_core *pdc,
                                                   pdc_encoding enc)
{
    return pdc->encstack->info[enc].ev;
}

// One past the highest row ever used, not a count of vectors: empty rows are included. It is 0
// until the first insertion.
int pdc_get_encodingstack_number(pdc_core *pdc)
{
    return pdc_get_encodingstack(pdc)->number;
}

// Forgets the ids and usage marks while the vectors stay loaded. -1 is the same "no id" value that
// reset_info sets.
void pdc_init_encoding_info_ids(pdc_core *pdc)
{
    pdc_encoding_stack *est = pdc_get_encodingstack(pdc);

    for (int i = 0; i < est->capacity; i++) {
        est->info[i].id = -1;
        est->info[i].tounicode_id = -1;
        est->info[i].used_in_formfield = pdc_false;
        est->info[i].stored = pdc_false;
    }
}

/* ---- names and numbers --------------------------------------------------- */

const char *pdc_subst_encoding_name(pdc_core *pdc, const char *name)
{
    (void) pdc;
    if (name == NULL)
        return NULL;
    // The result is either a literal or the argument itself, so the caller must not free it. Both
    // host names lead to iso8859-1 here.
    if (!std::strcmp(name, "host") || !std::strcmp(name, "auto"))
        return "iso8859-1";
    if (!std::strcmp(name, "cp1252"))
        return "winansi";
    return name;
}

// Looks among the built-in keywords, then the loaded vectors, then the aliases of built-in tables.
// It neither reads files nor generates encodings; that is left to pdc_insert_encoding.
pdc_encoding pdc_find_encoding(pdc_core *pdc, const char *encoding)
{
    pdc_encoding_stack *est;
    const char *name = pdc_subst_encoding_name(pdc, encoding);
    int enc;

    if (name == NULL)
        return pdc_invalidenc;
    enc = pdc_get_keycode(name, pdc_encoding_keytable);
    if (enc != pdc_code_notfound) {
        // Negative codes among the keywords stand for encodings without a vector and are returned
        // as they are. The others index their reserved row, filled here on first use.
        if (enc >= 0) {
            est = pdc_get_encodingstack(pdc);
            if (est->number == 0)
                pdc_insert_encoding_vector(pdc, NULL);
            if (est->info[enc].ev == NULL)
                est->info[enc].ev = pdc_copy_core_encoding(pdc, name);
        }
        return (pdc_encoding) enc;
    }

    // Read directly, so that a failed search does not create a stack.
    est = pdc->encstack;
    if (est != NULL) {
        for (int i = pdc_firstvarenc; i < est->number; i++) {
            pdc_encodingvector *ev = est->info[i].ev;

            if (ev != NULL && ev->apiname != NULL
                && !std::strcmp(ev->apiname, name))
                return (pdc_encoding) i;
        }
    }

    // Reached by names that have a table but no keyword, such as iso8859-1 and macroman_euro. They
    // take a variable slot; the next search finds them in the loop above by apiname, so one copy
    // is enough.
    if (find_core_table(name) != NULL) {
        pdc_encodingvector *ev = pdc_copy_core_encoding(pdc, name);
        int res = pdc_invalidenc;

        if (pdc_try(pdc, [&] { res = pdc_insert_encoding_vector(pdc, ev); })
            || res == pdc_invalidenc) {
            // The insertion failed, so the stack did not take ev over and it is still ours to
            // free.
            pdc_cleanup_encoding(pdc, ev);
            pdc_rethrow(pdc);
            return pdc_invalidenc;
        }
        return (pdc_encoding) res;
    }
    return pdc_invalidenc;
}

/* frees a line list of pdc_read_textfile or of pdc_split_stringlist */
static void free_list(pdc_core *pdc, char **list)
{
    if (list != NULL)
        pdc_cleanup_stringlist(pdc, list);
}

/* one line of an encoding file; false on a syntax error */
static pdc_bool read_encoding_line(pdc_core *pdc, pdc_encodingvector *ev,
                                   char **words, int nwords,
                                   pdc_bool isunicode)
{
    // A line is a glyph name or Unicode value, then the byte code, then optionally a Unicode value
    // for the glyph name. Nothing is stored in ev until the whole line has been accepted.
    pdc_ushort uv = 0;
    pdc_byte code = 0;
    char *name = NULL;

    if (nwords < 2)
        return pdc_false;
    // The code may be written in either of two number forms; the line is rejected if both
    // conversions fail.
    if (!pdc_str2integer(words[1], 3, &code)
        && !pdc_str2integer(words[1], 0x13, &code))
        return pdc_false;

    if (isunicode) {
        if (!pdc_str2integer(words[0], 0x15, &uv))
            return pdc_false;
        // This name comes from the glyph-name tables and is borrowed, so a repeated code can
        // overwrite it without freeing.
        name = (char *) pdc_insert_unicode(pdc, uv);
    } else {
        // Done even if an explicit value follows, so an unknown name gets registered in either
        // case. With exactly three words the third one decides the value; otherwise the name's own
        // value is used.
        pdc_ushort gv = pdc_insert_glyphname(pdc, words[0]);

        if (nwords == 3) {
            if (!pdc_str2integer(words[2], 0x15, &uv))
                return pdc_false;
        } else {
            uv = gv;
        }
        name = enc_strdup(pdc, words[0], "pdc_read_encoding");
        // The same code was given before: the later line wins and the earlier copy is released, as
        // the vector owns its names in this form of file.
        if (ev->chars[code] != NULL)
            pdc_free(pdc, ev->chars[code]);
    }
    ev->codes[code] = uv;
    ev->chars[code] = name;
    ev->given[code] = 1;
    return pdc_true;
}

// Returns a vector owned by the caller, or NULL if the file is missing, empty or malformed. With
// verbose, a missing file and a syntax error raise an exception instead; an empty file gives NULL
// either way.
pdc_encodingvector *pdc_read_encoding(pdc_core *pdc, const char *encoding,
                                      const char *filename, pdc_bool verbose)
{
    pdc_file *sfp;
    char **lines = NULL;
    char **words = NULL;
    pdc_encodingvector *ev = NULL;
    int nlines = 0;
    int badline = -1;

    sfp = pdc_fsearch_fopen(pdc, filename, NULL, "encoding ", 1);
    if (sfp == NULL) {
        if (verbose)
            pdc_error(pdc, -1, 0, 0, 0, 0);
        return NULL;
    }
    /* on an error the reader closes the file itself */
    nlines = pdc_read_textfile(pdc, sfp, PDC_FILE_BSSUBST, &lines);
    pdc_fclose(sfp);
    if (nlines <= 0 || lines == NULL) {
        free_list(pdc, lines);
        return NULL;
    }

    // ev, lines and words live outside the lambda so that the handler can release whatever existed
    // when the exception came. ev may still be NULL then, which pdc_cleanup_encoding accepts.
    if (pdc_try(pdc, [&] {
            pdc_bool isunicode = pdc_false;
            pdc_bool first = pdc_true;

            ev = pdc_new_encoding(pdc, encoding);
            for (int i = 0; i < nlines; i++) {
                int nwords = pdc_split_stringlist(pdc, lines[i], NULL, 0,
                                                  &words);
                pdc_bool ok;

                if (nwords <= 0) {
                    free_list(pdc, words);
                    words = NULL;
                    continue;
                }
                // The first line with content settles the form of the whole file: a leading 0x
                // means Unicode values, anything else glyph names.
                if (first) {
                    isunicode = (words[0][0] == '0'
                                 && (words[0][1] == 'x'
                                     || words[0][1] == 'X'));
                    // Set before the first name is stored, so that a cleanup after an error
                    // further down frees the names copied so far.
                    if (!isunicode)
                        ev->flags |= pdc_enc_names_owned;
                    first = pdc_false;
                }
                ok = read_encoding_line(pdc, ev, words, nwords, isunicode);
                free_list(pdc, words);
                words = NULL;
                // The error is not raised here but after the loop, once the vector and the lines
                // can be released.
                if (!ok) {
                    badline = i;
                    break;
                }
            }
        })) {
        free_list(pdc, words);
        free_list(pdc, lines);
        pdc_cleanup_encoding(pdc, ev);
        pdc_rethrow(pdc);
        return NULL;
    }

    if (badline >= 0) {
        const char *fname = NULL, *ltext = NULL;

        pdc_cleanup_encoding(pdc, ev);
        if (verbose) {
            // Both texts are formatted before the line list is freed, because the message quotes
            // the offending line. The lengths are capped at 1023 and 256 characters.
            fname = pdc_errprintf(pdc, "%.*s", 1023, filename);
            ltext = pdc_errprintf(pdc, "%.*s", 256, lines[badline]);
        }
        free_list(pdc, lines);
        if (verbose)
            pdc_error(pdc, 1551, fname, ltext, 0, 0);
        return NULL;
    }
    free_list(pdc, lines);
    // Added to the flags, not assigned: pdc_enc_names_owned must survive for the names to be freed
    // later.
    ev->flags |= pdc_enc_from_file | pdc_enc_names_filled;
    return ev;
}

// Builds a vector from a name that starts with U+ and gives one or two Unicode values. One value
// starts a run of 256, two values start a run of 128 each for the lower and upper half. Other
// names give NULL without an error.
pdc_encodingvector *pdc_generate_encoding(pdc_core *pdc,
                                          const char *encoding)
{
    char **words = NULL;
    int nwords;
    pdc_ushort uv1 = 0, uv2 = 0;
    pdc_encodingvector *ev = NULL;

    if (encoding == NULL || std::strncmp(encoding, "U+", 2))
        return NULL;
    nwords = pdc_split_stringlist(pdc, encoding, " U", 0, &words);
    if (nwords == 1 || nwords == 2) {
        pdc_bool ok = pdc_str2integer(words[0], 0x15, &uv1);

        if (nwords == 1) {
            // The last slot adds 255, and 0xFF00 + 255 = 0xFFFF is the largest value that fits.
            // Setting nwords to 0 marks the name as unusable.
            if (!ok || uv1 > 0xFF00)
                nwords = 0;
        } else {
            // An unreadable second value becomes 0xFFFF, which the range test then rejects. The
            // limit is 0xFF80 here since each half adds at most 127.
            if (!pdc_str2integer(words[1], 0x15, &uv2))
                uv2 = 0xFFFF;
            if (!ok || uv1 > 0xFF80 || uv2 > 0xFF80)
                nwords = 0;
        }
    } else {
        nwords = 0;
    }
    free_list(pdc, words);
    if (nwords == 0)
        return NULL;

    ev = pdc_new_encoding(pdc, encoding);
    if (pdc_try(pdc, [&] {
            for (int i = 0; i < 256; i++) {
                pdc_ushort uv;

                // With the starts U+0000 and U+0400, slot 65 gets U+0041 and slot 200 gets 0x0400
                // + 200 - 128 = U+0448.
                if (nwords == 1)
                    uv = (pdc_ushort) (uv1 + i);
                else if (i < 128)
                    uv = (pdc_ushort) (uv1 + i);
                else
                    uv = (pdc_ushort) (uv2 + i - 128);
                ev->codes[i] = uv;
                // Values without a known name are registered in the private table, which keeps the
                // string; the vector just points to it.
                ev->chars[i] = (char *) pdc_insert_unicode(pdc, uv);
                ev->given[i] = 1;
            }
        })) {
        pdc_cleanup_encoding(pdc, ev);
        pdc_rethrow(pdc);
        return NULL;
    }
    ev->flags |= pdc_enc_derived | pdc_enc_names_filled;
    return ev;
}

// Creates an encoding that pdc_find_encoding did not find, first from an "Encoding" resource file,
// then from a U+ name. It does not check whether the name is loaded already, so callers should
// search first, as pdc_get_encoding does.
pdc_encoding pdc_insert_encoding(pdc_core *pdc, const char *encoding,
                                 int *codepage, pdc_bool verbose)
{
    const char *name = pdc_subst_encoding_name(pdc, encoding);
    const char *filename;
    pdc_encodingvector *ev = NULL;
    pdc_bool scratch = pdc_false;
    int enc = pdc_invalidenc;

    if (codepage != NULL)
        *codepage = 0;
    if (name == NULL)
        return pdc_invalidenc;

    filename = pdc_find_resource(pdc, "Encoding", name);
    if (filename != NULL)
        ev = pdc_read_encoding(pdc, name, filename, verbose);
    // Also reached if a file was found but could not be used and verbose is off.
    if (ev == NULL)
        ev = pdc_generate_encoding(pdc, name);
    if (ev == NULL) {
        if (std::strcmp(name, PDC_ENC_TEMPNAME)) {
            // The message is set even without verbose, so the reason for the failure is recorded;
            // the call with -1 then raises it.
            pdc_set_errmsg(pdc, 1552, name, 0, 0, 0);
            if (verbose)
                pdc_error(pdc, -1, 0, 0, 0, 0);
            return pdc_invalidenc;
        }
        // The temporary name gets an empty vector, marked as scratch, instead of an error. It is
        // not logged below, having no codes yet.
        ev = pdc_new_encoding(pdc, name);
        ev->flags |= pdc_enc_scratch;
        scratch = pdc_true;
    }

    if (pdc_try(pdc, [&] { enc = pdc_insert_encoding_vector(pdc, ev); })
        || enc == pdc_invalidenc) {
        // Until the insertion succeeds the vector belongs to this function.
        pdc_cleanup_encoding(pdc, ev);
        pdc_rethrow(pdc);
        return pdc_invalidenc;
    }
    if (!scratch)
        pdc_encoding_logg_protocol(pdc, ev);
    return (pdc_encoding) enc;
}

pdc_encoding pdc_get_encoding(pdc_core *pdc, const char *encoding,
                              int *codepage, pdc_bool verbose)
{
    int enc;

    if (codepage != NULL)
        *codepage = 0;
    enc = pdc_find_encoding(pdc, encoding);
    if (enc == pdc_invalidenc)
        enc = pdc_insert_encoding(pdc, encoding, codepage, verbose);
    return (pdc_encoding) enc;
}

const char *pdc_get_fixed_encoding_name(pdc_encoding enc)
{
    const char *name = pdc_get_keyword((int) enc, pdc_encoding_keytable);

    // An empty string instead of NULL, so callers can compare or print the result without a test.
    return name != NULL ? name : "";
}

const char *pdc_get_user_encoding(pdc_core *pdc, pdc_encoding enc)
{
    pdc_encodingvector *ev;

    // Answered from the keyword table, so asking for the name of a built-in encoding does not load
    // its vector.
    if ((int) enc >= pdc_glyphid && (int) enc <= pdc_macexpert)
        return pdc_get_fixed_encoding_name(enc);
    if ((int) enc < 0)
        return "";
    ev = pdc_get_encoding_vector(pdc, enc);
    return (ev != NULL && ev->apiname != NULL) ? ev->apiname : "";
}

const char *pdc_get_pdf_encoding_name(int enc)
{
    const char *name = pdc_get_keyword(enc, pdc_pdfencoding_keytable);

    return name != NULL ? name : "";
}

int pdc_get_pdf_encoding_code(const char *encname)
{
    int code = encname != NULL
        ? pdc_get_keycode(encname, pdc_pdfencoding_keytable)
        : pdc_code_notfound;

    // Translates the keyword table's "not found" into the value callers of the encoding functions
    // test for.
    return code == pdc_code_notfound ? pdc_invalidenc : code;
}

/* ---- lookups and tests --------------------------------------------------- */

int pdc_unicode_compare(const void *a, const void *b)
{
    // Comparison function for qsort: ascending by Unicode value, then by slot. The second key is
    // needed because qsort does not keep the order of equal elements.
    const pdc_unicodeslot *p = (const pdc_unicodeslot *) a;
    const pdc_unicodeslot *q = (const pdc_unicodeslot *) b;

    if (p->code != q->code)
        return p->code < q->code ? -1 : 1;
    /* equal values: the lower code first, so that it survives */
    return p->slot < q->slot ? -1 : (p->slot > q->slot ? 1 : 0);
}

// Finds the byte code for a Unicode value, or -1. The first search that needs it builds an index
// of the slots sorted by value. Later changes to codes do not reach that index, so the vector
// should be complete before it is searched.
int pdc_get_encoding_bytecode(pdc_core *pdc, pdc_encodingvector *ev,
                              pdc_ushort uv)
{
    int lo, hi;

    if (ev == NULL)
        return -1;
    // Most Latin text ends here: if slot 0x41 holds U+0041, no index is needed. It is also the one
    // way to find the value 0, in slot 0.
    if (uv <= 0xFF && ev->codes[uv] == uv)
        return (int) uv;
    // Elsewhere 0 marks an unused slot and must not count as a match.
    if (uv == 0)
        return -1;

    if (ev->sortedslots == NULL) {
        pdc_unicodeslot pairs[256];
        int n = 0, m = 0;
        long last = -1;

        for (int i = 0; i < 256; i++) {
            // Unused slots are left out. Slot 0 is taken in any case, so n is at least 1 and the
            // block allocated below is not empty.
            if (i == 0 || ev->codes[i] != 0) {
                pairs[n].code = ev->codes[i];
                pairs[n].slot = (pdc_ushort) i;
                n++;
            }
        }
        std::qsort(pairs, (size_t) n, sizeof pairs[0], pdc_unicode_compare);
        ev->sortedslots = (pdc_byte *) pdc_malloc(pdc, (size_t) n,
                                                  "pdc_get_encoding_bytecode");
        for (int i = 0; i < n; i++) {
            // Of equal values the first, with the lowest slot, is kept: if slots 65 and 193 both
            // hold U+0410, the index lists 65. The start value -1 differs from any code.
            if ((long) pairs[i].code == last)
                continue;
            last = pairs[i].code;
            ev->sortedslots[m++] = (pdc_byte) pairs[i].slot;
        }
        ev->nslots = m;
    }

    lo = 0;
    hi = ev->nslots - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        // The index holds slots, not values, so each probe reads the value through codes.
        pdc_ushort v = ev->codes[ev->sortedslots[mid]];

        if (v == uv)
            return (int) ev->sortedslots[mid];
        if (v > uv)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

pdc_byte pdc_transform_bytecode(pdc_core *pdc, pdc_encodingvector *evto,
                                pdc_encodingvector *evfrom, pdc_byte code)
{
    int c = pdc_get_encoding_bytecode(pdc, evto, evfrom->codes[code]);

    // 0 stands for "no counterpart" as well as for a genuine match at code 0; callers cannot tell
    // the two apart.
    return c < 0 ? (pdc_byte) 0 : (pdc_byte) c;
}

pdc_bool pdc_is_encoding_subset(pdc_core *pdc, pdc_encodingvector *testev,
                                pdc_encodingvector *refev)
{
    for (int i = 0; i < 256; i++) {
        pdc_ushort uv = testev->codes[i];

        if (pdc_get_encoding_bytecode(pdc, refev, uv) == -1) {
            const char *name = pdc_unicode2adobe(uv);

            // A value missing from refev counts against the subset only if it has a proper Adobe
            // glyph name. Unnamed values and .notdef are passed over.
            if (name != NULL && std::strcmp(name, pdc_get_notdef_glyphname()))
                return pdc_false;
        }
    }
    return pdc_true;
}

// Overwrites the pointers without freeing them, so it must not run on a vector that owns its
// names. The callers ensure this by testing pdc_enc_names_filled, which pdc_read_encoding sets.
// Values without a known name leave a NULL.
static void fill_glyphnames(pdc_core *pdc, pdc_encodingvector *ev)
{
    for (int i = 0; i < 256; i++)
        ev->chars[i] = (char *) pdc_unicode2glyphname(pdc, ev->codes[i]);
    ev->flags |= pdc_enc_names_filled;
}

void pdc_set_encoding_glyphnames(pdc_core *pdc, pdc_encoding enc)
{
    pdc_encodingvector *ev = pdc_get_encoding_vector(pdc, enc);

    if (ev != NULL && !(ev->flags & pdc_enc_names_filled))
        fill_glyphnames(pdc, ev);
}

pdc_bool pdc_get_encoding_isstdflag(pdc_core *pdc, pdc_encoding enc)
{
    pdc_encodingvector *ev = pdc_get_encoding_vector(pdc, enc);

    if (ev == NULL)
        return pdc_false;
    // For copies of built-in tables the flag was settled on creation. For other vectors a positive
    // result is remembered, while a negative one is worked out again at each call.
    if (!(ev->flags & (pdc_enc_builtin_copy | pdc_enc_latin_only))) {
        pdc_bool latin = pdc_true;

        if (!(ev->flags & pdc_enc_names_filled))
            fill_glyphnames(pdc, ev);
        // Slots without a name do not count against the encoding; the scan ends at the first name
        // outside the standard set.
        for (int i = 0; i < 256 && latin; i++)
            if (ev->chars[i] != NULL && !pdc_is_std_charname(ev->chars[i]))
                latin = pdc_false;
        ev->flags |= pdc_enc_names_filled;
        if (latin)
            ev->flags |= pdc_enc_latin_only;
    }
    return (ev->flags & pdc_enc_latin_only) ? pdc_true : pdc_false;
}

void pdc_encoding_logg_protocol(pdc_core *pdc, pdc_encodingvector *ev)
{
    if (ev == NULL || !pdc_logg_is_enabled(pdc, 2, trc_encoding))
        return;
    // Names are looked up just for the listing, after the logging test, so nothing is spent on
    // them when logging is off.
    if (!(ev->flags & pdc_enc_names_filled))
        fill_glyphnames(pdc, ev);
    pdc_logg(pdc, "\n\t\tEncoding name: \"%s\"\n\t\tCode  Unicode  Name\n",
             ev->apiname);
    for (int i = 0; i < 256; i++) {
        if (ev->codes[i] != 0) {
            pdc_logg(pdc, "\t\t%4d   U+%04X  \"%s\"", i, ev->codes[i],
                     ev->chars[i] != NULL ? ev->chars[i] : "");
            pdc_logg(pdc, "\n");
        }
    }
}

/* ---- the private glyph-name table ---------------------------------------- */

pdc_priv_glyphtab *pdc_new_pglyphtab(pdc_core *pdc)
{
    // The table keeps the same rows twice, sorted by name and by Unicode value, so that both
    // directions can be searched. Each name string is shared by the two arrays.
    pdc_priv_glyphtab *gt = (pdc_priv_glyphtab *)
        pdc_malloc(pdc, sizeof(pdc_priv_glyphtab), "pdc_new_pglyphtab");

    gt->unicode2name = NULL;
    gt->name2unicode = NULL;
    gt->glyph_tab_capacity = 0;
    gt->glyph_tab_size = 0;
    gt->next_unicode = PDC_PRIVGLYPH_FIRST;
    pdc->pglyphtab = gt;
    return gt;
}

pdc_priv_glyphtab *pdc_get_glyphtab(pdc_core *pdc)
{
    if (pdc->pglyphtab == NULL)
        return pdc_new_pglyphtab(pdc);
    return pdc->pglyphtab;
}

void pdc_delete_pglyphtab(pdc_core *pdc)
{
    pdc_priv_glyphtab *gt = pdc->pglyphtab;

    if (gt == NULL)
        return;
    // Freeing through one array suffices, since the other points to the same strings. Encoding
    // vectors may have borrowed these names too, so their names must not be read afterwards.
    for (int i = 0; i < gt->glyph_tab_size; i++)
        pdc_free(pdc, (void *) gt->name2unicode[i].name);
    if (gt->unicode2name != NULL)
        pdc_free(pdc, gt->unicode2name);
    if (gt->name2unicode != NULL)
        pdc_free(pdc, gt->name2unicode);
    pdc_free(pdc, gt);
    pdc->pglyphtab = NULL;
}

// Adds a name to both sorted arrays and returns its Unicode value, or 0 if no private value is
// left. It does not look for an existing entry; pdc_insert_glyphname and pdc_insert_unicode do so
// beforehand.
pdc_ushort pdc_register_glyphname(pdc_core *pdc, const char *glyphname,
                                  pdc_ushort uv, pdc_bool forcepua)
{
    pdc_priv_glyphtab *gt = pdc_get_glyphtab(pdc);
    char buf[16];
    char *copy;
    int lo, hi, n, in, iu;

    if (gt->glyph_tab_size == gt->glyph_tab_capacity) {
        int ncap = gt->glyph_tab_capacity + 256;
        pdc_glyph_tab *u2n, *n2u;

        u2n = (pdc_glyph_tab *) pdc_realloc(pdc, gt->unicode2name,
            ncap * sizeof(pdc_glyph_tab), "pdc_register_glyphname");
        // Each pointer is stored as soon as its array has grown, the capacity after both. If the
        // second allocation throws, the old capacity is still true for both arrays.
        gt->unicode2name = u2n;
        n2u = (pdc_glyph_tab *) pdc_realloc(pdc, gt->name2unicode,
            ncap * sizeof(pdc_glyph_tab), "pdc_register_glyphname");
        gt->name2unicode = n2u;
        gt->glyph_tab_capacity = ncap;
    }

    if (glyphname == NULL) {
        std::snprintf(buf, sizeof buf, "uni%04X", (unsigned) uv);
        glyphname = buf;
    }
    // A name of the form uni0411 can keep the value it spells instead of using up a private one.
    // forcepua suppresses this, and a name whose rest is no number goes on to the private range.
    if (uv == 0 && !forcepua && !std::strncmp(glyphname, "uni", 3)) {
        pdc_ushort v = 0;

        if (pdc_str2integer(glyphname + 3, 0x10 | 0x04 | 0x01, &v))
            uv = v;
    }
    if (uv == 0) {
        if (gt->next_unicode > PDC_PRIVGLYPH_LAST) {
            /* the private-use values are used up: no value */
            pdc_logg_cond(pdc, 1, trc_warning,
                          "\tWarning: no private-use value left for glyph "
                          "name \"%s\"\n", glyphname);
            return 0;
        }
        uv = gt->next_unicode++;
    }

    // Copied before the arrays are touched, so a failed allocation leaves them consistent. The
    // copy is also needed because glyphname may point to the local buf.
    copy = enc_strdup(pdc, glyphname, "pdc_register_glyphname");
    n = gt->glyph_tab_size;

    /* insertion points: before the first row that sorts after the new one */
    lo = 0;
    hi = n;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;

        if (std::strcmp(gt->name2unicode[mid].name, copy) > 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    in = lo;
    lo = 0;
    hi = n;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;

        // Among equal values the new row goes behind the existing ones, keeping the array sorted.
        if (gt->unicode2name[mid].code > uv)
            hi = mid;
        else
            lo = mid + 1;
    }
    iu = lo;

    // The rows behind the insertion point move up by one; memmove is needed as the ranges overlap.
    // The growth step at the top guarantees room for the extra row.
    std::memmove(&gt->name2unicode[in + 1], &gt->name2unicode[in],
                 (size_t) (n - in) * sizeof(pdc_glyph_tab));
    gt->name2unicode[in].code = uv;
    gt->name2unicode[in].name = copy;
    std::memmove(&gt->unicode2name[iu + 1], &gt->unicode2name[iu],
                 (size_t) (n - iu) * sizeof(pdc_glyph_tab));
    gt->unicode2name[iu].code = uv;
    gt->unicode2name[iu].name = copy;
    gt->glyph_tab_size++;
    return uv;
}

int pdc_privglyphname2unicode(pdc_core *pdc, const char *glyphname)
{
    // Read directly: a mere lookup does not create the table, and without one no private name can
    // exist.
    pdc_priv_glyphtab *gt = pdc->pglyphtab;

    if (gt == NULL || glyphname == NULL)
        return -1;
    return pdc_glyphname2code(glyphname, gt->name2unicode,
                              gt->glyph_tab_size);
}

// Returns the table's own string for an equal name. Unlike the argument, it lasts until
// pdc_delete_pglyphtab, so vectors can point to it.
const char *pdc_glyphname2privglyphname(pdc_core *pdc,
                                        const char *glyphname)
{
    pdc_priv_glyphtab *gt = pdc->pglyphtab;

    if (gt == NULL || glyphname == NULL)
        return NULL;
    return pdc_glyphname2glyphname(glyphname, gt->name2unicode,
                                   gt->glyph_tab_size);
}

// Writes the values of a glyph name to uvlist and returns their number, 0 for an unknown name.
// Private names come first and so take precedence over the built-in lists. uvlist needs room for
// several values; the callers here pass 8.
int pdc_glyphname2unicodelist(pdc_core *pdc, const char *glyphname,
                              pdc_ushort *uvlist)
{
    int v = pdc_privglyphname2unicode(pdc, glyphname);

    if (v >= 0) {
        uvlist[0] = (pdc_ushort) v;
        return 1;
    }
    if (glyphname == NULL)
        glyphname = pdc_get_notdef_glyphname();
    if (!std::strcmp(glyphname, pdc_get_notdef_glyphname())) {
        uvlist[0] = 0;
        return 1;
    }
    v = pdc_adobe2unicode(glyphname);
    if (v >= 0) {
        uvlist[0] = (pdc_ushort) v;
        return 1;
    }
    {
        // The one list whose names can stand for more than one value.
        int n = pdc_newadobe2unicodelist(glyphname, uvlist);

        if (n > 0)
            return n;
    }
    v = pdc_zadb2unicode(glyphname);
    if (v >= 0) {
        uvlist[0] = (pdc_ushort) v;
        return 1;
    }
    return 0;
}

int pdc_glyphname2unicode(pdc_core *pdc, const char *glyphname)
{
    pdc_ushort uvlist[8];
    int n = pdc_glyphname2unicodelist(pdc, glyphname, uvlist);

    if (n == 0)
        return -1;
    // A name with several values yields 0, distinct from -1 for an unknown name.
    return n == 1 ? (int) uvlist[0] : 0;
}

int pdc_glyphname2utf32(pdc_core *pdc, const char *glyphname)
{
    pdc_ushort uvlist[8];
    int n = pdc_glyphname2unicodelist(pdc, glyphname, uvlist);

    if (n == 0 || n > 2)
        return -1;
    // A high surrogate must be followed by a low one: D835 DC00 gives 0x10000 + (0x35 << 10) + 0 =
    // 0x1D400. Unpaired surrogates give -1.
    if (uvlist[0] >= 0xD800 && uvlist[0] <= 0xDBFF) {
        if (n == 2 && uvlist[1] >= 0xDC00 && uvlist[1] <= 0xDFFF)
            return 0x10000 + ((uvlist[0] - 0xD800) << 10)
                   + (uvlist[1] - 0xDC00);
        return -1;
    }
    if (uvlist[0] >= 0xDC00 && uvlist[0] <= 0xDFFF)
        return -1;
    return (int) uvlist[0];
}

// Asks the private table first, like the opposite direction, then the built-in lists. The string
// belongs to the table it came from; NULL means that none of them names the value.
const char *pdc_unicode2glyphname(pdc_core *pdc, pdc_ushort uv)
{
    pdc_priv_glyphtab *gt = pdc->pglyphtab;
    const char *name = NULL;

    if (gt != NULL)
        name = pdc_code2glyphname(uv, gt->unicode2name, gt->glyph_tab_size);
    if (name == NULL)
        name = pdc_unicode2adobe(uv);
    if (name == NULL)
        name = pdc_unicode2newadobe(uv);
    if (name == NULL)
        name = pdc_unicode2zadb(uv);
    return name;
}

pdc_ushort pdc_insert_glyphname(pdc_core *pdc, const char *glyphname)
{
    int v = pdc_glyphname2unicode(pdc, glyphname);

    // 0 counts as known here, so .notdef and names with several values are not registered.
    if (v != -1)
        return (pdc_ushort) v;
    return pdc_register_glyphname(pdc, glyphname, 0, pdc_false);
}

const char *pdc_insert_unicode(pdc_core *pdc, pdc_ushort uv)
{
    const char *name = pdc_unicode2glyphname(pdc, uv);
    char buf[16];

    if (name != NULL)
        return name;
    std::snprintf(buf, sizeof buf, "uni%04X", (unsigned) uv);
    pdc_register_glyphname(pdc, buf, uv, pdc_false);
    // buf ends with this call, so the name is fetched back from the table that now holds a lasting
    // copy.
    return pdc_glyphname2privglyphname(pdc, buf);
}
