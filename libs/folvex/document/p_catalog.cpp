/* Catalog-level features set through the options of document begin and
 * end: the viewer preferences, the search index and file attachments (an
 * embedded-file stream and its /Filespec dictionary per file, listed in the
 * EmbeddedFiles name tree).  Also the two file operations attachments share
 * with file-attachment annotations: checking a file and embedding it.
 *
 * Viewer preferences stay an option-list text in the document record.  The
 * same routine checks it when it is set and writes its entries into the
 * catalog, so both always agree on what the list yields. */
#include <cstring>

#include "p_document.h"
#include "p_filter.h"
#include "p_intern.h"
#include "p_util.h"
#include "pc_core.h"
#include "pc_file.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_resource.h"
#include "pc_util.h"

/* ---- viewer preferences -------------------------------------------------------- */

static const pdc_keyconn pdf_textdirection_pdfkeylist[] = {
    {"L2R", 1},
    {"R2L", 2},
    {NULL, 0}
};

// The codes are the openmode ones, so the output can look up the PDF name in
// pdf_openmode_pdfkeylist. The keyword layers parses, but the routine below raises an error for
// it.
static const pdc_keyconn pdf_nonfullscreen_keylist[] = {
    {"none", openmode_none},
    {"bookmarks", openmode_bookmarks},
    {"thumbnails", openmode_thumbnails},
    {"layers", openmode_layers},
    {NULL, 0}
};

// The codes run from 1 for art to 5 for trim and tie two tables together: the first turns the
// option keyword into a code, the second turns the code into a PDF name. A new box needs a row in
// both.
enum { usebox_art = 1, usebox_bleed, usebox_crop, usebox_media, usebox_trim };

static const pdc_keyconn pdf_usebox_keylist[] = {
    {"art", usebox_art},
    {"bleed", usebox_bleed},
    {"crop", usebox_crop},
    {"media", usebox_media},
    {"trim", usebox_trim},
    {NULL, 0}
};

// These names carry their slash, unlike those of the other tables, so the formats that print them
// have none before %s.
static const pdc_keyconn pdf_usebox_pdfkeylist[] = {
    {"/ArtBox", usebox_art},
    {"/BleedBox", usebox_bleed},
    {"/CropBox", usebox_crop},
    {"/MediaBox", usebox_media},
    {"/TrimBox", usebox_trim},
    {NULL, 0}
};

enum { printscaling_none = 0, printscaling_appdefault = 3 };

static const pdc_keyconn pdf_printscaling_pdfkeylist[] = {
    {"None", printscaling_none},
    {"AppDefault", printscaling_appdefault},
    {NULL, 0}
};

// Counting goes on from 4, which makes shortedge 5 and longedge 6. The one table below serves both
// parsing and output, so the option's keywords are the PDF names themselves.
enum { duplex_none = 0, duplex_simplex = 4, duplex_shortedge, duplex_longedge };

static const pdc_keyconn pdf_duplex_pdfkeylist[] = {
    {"None", duplex_none},
    {"Simplex", duplex_simplex},
    {"DuplexFlipShortEdge", duplex_shortedge},
    {"DuplexFlipLongEdge", duplex_longedge},
    {NULL, 0}
};

// A const array would be local to this file without extern. The lower bound of 1 for
// printpagerange matters to the output, which subtracts 1 from each page number.
extern const pdc_defopt pdf_viewerpreferences_options[] = {
    {"centerwindow", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"direction", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,
     pdf_textdirection_pdfkeylist},
    {"displaydoctitle", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"fitwindow", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"hidemenubar", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"hidetoolbar", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"hidewindowui", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"nonfullscreenpagemode", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,
     pdf_nonfullscreen_keylist},
    {"viewarea", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_usebox_keylist},
    {"viewclip", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_usebox_keylist},
    {"printarea", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_usebox_keylist},
    {"printclip", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_usebox_keylist},
    {"printscaling", pdc_keywordlist, pdc_optflag_pdf16, 1, 1, 0.0, 0.0,
     pdf_printscaling_pdfkeylist},
    {"duplex", pdc_keywordlist, pdc_optflag_pdf17, 1, 1, 0.0, 0.0,
     pdf_duplex_pdfkeylist},
    {"picktraybypdfsize", pdc_booleanlist, pdc_optflag_pdf17, 1, 1, 0.0, 0.0,
     NULL},
    {"printpagerange", pdc_integerlist,
     pdc_optflag_pdf17 | pdc_optflag_evencount, 1, 65535, 1.0,
     2147483647.0, NULL},
    {"numcopies", pdc_integerlist, pdc_optflag_pdf17, 1, 1, 1.0, 5.0, NULL},
    PDC_OPT_TERMINATE
};

// Returns whether the list yields at least one entry, whatever output says; with output false it
// only parses and checks. Each branch sets result under the same condition that governs its write,
// and a new preference must do the same, or the check and the catalog would disagree. Values equal
// to the PDF default yield no entry, so a list made only of those returns false.
pdc_bool pdf_parse_and_write_viewerpreferences(PDF *p, const char *optlist,
                                               pdc_bool output)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    pdc_clientdata cdata;
    pdc_bool result = pdc_false;

    pdf_set_clientdata(p, &cdata);
    pdc_resopt *resopts = pdc_parse_optionlist(
        pdc, optlist, pdf_viewerpreferences_options, &cdata, pdc_true);

    /* the boolean preferences, each written when true */
    static const struct {
        const char *option;
        const char *entry;
    } flags[] = {
        {"hidetoolbar", "/HideToolbar true\n"},
        {"hidemenubar", "/HideMenubar true\n"},
        {"hidewindowui", "/HideWindowUI true\n"},
        {"fitwindow", "/FitWindow true\n"},
        {"centerwindow", "/CenterWindow true\n"},
        {"displaydoctitle", "/DisplayDocTitle true\n"},
    };
    // An option that is absent and one set to false are treated alike, as false is the PDF default
    // for all six.
    for (const auto &f : flags) {
        pdc_bool flag = pdc_false;

        if (pdc_get_optvalues(f.option, resopts, &flag, NULL) && flag) {
            result = pdc_true;
            if (output)
                pdc_puts(out, f.entry);
        }
    }

    int code;
    if (pdc_get_optvalues("nonfullscreenpagemode", resopts, &code, NULL)) {
        // Raised in the checking pass as well, so a list with layers fails when it is set and not
        // in the middle of writing the catalog.
        if (code == openmode_layers)
            pdc_error(pdc, 2026, 0, 0, 0, 0);
        if (code != openmode_none) {
            result = pdc_true;
            if (output)
                pdc_printf(out, "/NonFullScreenPageMode/%s\n",
                           pdc_get_keyword(code, pdf_openmode_pdfkeylist));
        }
    }

    // Code 1 is L2R, the default reading direction, which leaves R2L as the only value written.
    if (pdc_get_optvalues("direction", resopts, &code, NULL) && code != 1) {
        result = pdc_true;
        if (output)
            pdc_printf(out, "/Direction/%s\n",
                       pdc_get_keyword(code, pdf_textdirection_pdfkeylist));
    }

    // Here entry is a format and not finished text: viewarea with media gives /ViewArea/MediaBox.
    static const struct {
        const char *option;
        const char *entry;
    } boxes[] = {
        {"viewarea", "/ViewArea%s\n"},
        {"viewclip", "/ViewClip%s\n"},
        {"printarea", "/PrintArea%s\n"},
        {"printclip", "/PrintClip%s\n"},
    };
    for (const auto &b : boxes) {
        // The crop box is the PDF default for all four entries, so naming it writes nothing.
        if (pdc_get_optvalues(b.option, resopts, &code, NULL) &&
            code != usebox_crop) {
            result = pdc_true;
            if (output)
                pdc_printf(out, b.entry,
                           pdc_get_keyword(code, pdf_usebox_pdfkeylist));
        }
    }

    if (pdc_get_optvalues("printscaling", resopts, &code, NULL) &&
        code != printscaling_appdefault) {
        result = pdc_true;
        if (output)
            pdc_printf(out, "/PrintScaling/%s\n",
                       pdc_get_keyword(code, pdf_printscaling_pdfkeylist));
    }

    if (pdc_get_optvalues("duplex", resopts, &code, NULL) &&
        code != duplex_none) {
        result = pdc_true;
        if (output)
            pdc_printf(out, "/Duplex/%s\n",
                       pdc_get_keyword(code, pdf_duplex_pdfkeylist));
    }

    pdc_bool flag;
    // Unlike the flags above, an explicit false is written too, which keeps it distinct from an
    // option that was not given.
    if (pdc_get_optvalues("picktraybypdfsize", resopts, &flag, NULL)) {
        result = pdc_true;
        if (output)
            pdc_printf(out, "/PickTrayByPDFSize %s\n",
                       flag ? "true" : "false");
    }

    int *pages = NULL;
    // The values are reached through a pointer to the whole list, and the return value is their
    // count, 0 when the option is absent.
    int npages = pdc_get_optvalues("printpagerange", resopts, NULL, &pages);
    if (npages > 0) {
        result = pdc_true;
        if (output) {
            pdc_puts(out, "/PrintPageRange");
            pdc_puts(out, "[");
            // Page numbers count from 1 in the option and from 0 in the output: the values 1 and 3
            // are written as [0 2 ].
            for (int i = 0; i < npages; i++)
                pdc_printf(out, "%d ", pages[i] - 1);
            pdc_puts(out, "]\n");
        }
    }

    int ncopies;
    if (pdc_get_optvalues("numcopies", resopts, &ncopies, NULL)) {
        result = pdc_true;
        if (output)
            pdc_printf(out, "/NumCopies %d\n", ncopies);
    }

    return result;
}

/* ---- search index ------------------------------------------------------------------ */

extern const pdc_defopt pdf_search_options[] = {
    {"filename", pdc_stringlist, pdc_optflag_required, 1, 1, 1.0, 1024.0,
     NULL},
    {"indextype", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},
    PDC_OPT_TERMINATE
};

// Sets the document's search index from an option list, replacing an earlier one. The document
// record owns both strings. A list without indextype sets the type back to PDX even if an earlier
// list had named another.
void pdf_parse_search_optlist(PDF *p, const char *optlist,
                              pdc_encoding htenc, int htcp)
{
    pdc_core *pdc = p->pdc;
    pdf_document *doc = pdf_init_get_document(p);

    pdc_resopt *resopts =
        pdc_parse_optionlist(pdc, optlist, pdf_search_options, NULL,
                             pdc_true);

    // The new name is fetched before the old one is freed, so an exception while parsing or
    // converting leaves the record with its former name and no dangling pointer.
    char *name = pdf_get_opt_filename(p, "filename", resopts, htenc, htcp);
    pdc_free(pdc, doc->searchindexname);
    doc->searchindexname = name;

    char **strlist = NULL;
    const char *type = "PDX";
    if (pdc_get_optvalues("indextype", resopts, NULL, &strlist))
        type = strlist[0];
    // strlist belongs to the parsed options, so the record needs its own copy; this is also made
    // before the old string goes.
    char *copy = pdc_strdup(pdc, type);
    pdc_free(pdc, doc->searchindextype);
    doc->searchindextype = copy;
}

// Writes the /Search entry into a dictionary that the caller has open, with one index in its
// array. Without an index name nothing is written, so it can be called for every document.
void pdf_write_search_indexes(PDF *p)
{
    pdf_document *doc = p->document;
    pdc_output *out = p->out;

    if (doc == NULL || doc->searchindexname == NULL)
        return;

    pdc_puts(out, "/Search");
    pdc_puts(out, "<<");
    pdc_puts(out, "/Indexes");
    pdc_puts(out, "[");
    pdc_puts(out, "<<");
    pdc_puts(out, "/Name");
    pdc_printf(out, "/%s",
               doc->searchindextype != NULL ? doc->searchindextype : "PDX");
    pdc_puts(out, "/Index");
    pdc_puts(out, "<<");
    pdc_puts(out, "/Type/Filespec");
    pdc_puts(out, "/F");
    pdf_put_pdffilename(p, doc->searchindexname);
    // /UF, the Unicode form of the file name, goes out from PDF 1.7 on, next to /F and not in its
    // place.
    if (p->compatibility >= PDF_1_7) {
        pdc_puts(out, "/UF");
        pdf_put_pdfunifilename(p, doc->searchindexname);
    }
    // Closes from the inside out: the file specification, the index dictionary, the array and last
    // the /Search dictionary.
    pdc_puts(out, ">>\n");
    pdc_puts(out, ">>\n");
    pdc_puts(out, "]\n");
    pdc_puts(out, ">>\n");
}

/* ---- attachments ----------------------------------------------------------------- */

struct pdf_attachments_s {
    char *filename;                 /* file name shown in the document */
    char *hostname;                 /* the file opened: the bytes given */
    char *name;                     /* name in the tree (PDF text), or NULL */
    char *description;              /* PDF text, or NULL */
    char *mimetype;                 /* or NULL */
    // Stays 0 until the file has been checked, and the writer skips a record whose size is not
    // positive.
    pdc_off_t filesize;
};

extern const pdc_defopt pdf_attachments_options[] = {
    {"filename", pdc_stringlist, pdc_optflag_required, 1, 1, 1.0, 1024.0,
     NULL},
    {"description", pdc_stringlist, pdc_optflag_pdf16, 1, 1, 0.0,
     PDC_OPT_STRBUFSIZE, NULL},
    {"name", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},
    {"mimetype", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},
    PDC_OPT_TERMINATE
};

namespace {

/* The attachments of one interface call, in its temporary memory.  The
 * block knows its context, not the document record: the record may be gone
 * when the call ends (document end, a failed begin). */
struct attachment_block {
    PDF *p;
    // The number of records allocated, not of those filled; the cleanup goes through all of them.
    int n;
    // The records follow the block in the same allocation. With eight-byte pointers and a
    // four-byte int the block takes 16 bytes, so the first record starts at offset 16.
    pdf_attachments *recs() { return (pdf_attachments *) (this + 1); }
};

/* a copy of a text that may be UTF-16 with a byte-order mark */
char *copy_text(pdc_core *pdc, const char *text)
{
    if (text == NULL)
        return NULL;

    // UTF-16 text has zero bytes inside it, so a plain strdup would cut it short. The copy gets
    // two zero bytes, which end either kind of text: "abc" takes 3 + 2 = 5 bytes, and a UTF-16 "A"
    // with its byte-order mark 4 + 2 = 6.
    size_t len = pdc_strlen(text);
    char *copy = (char *) pdc_malloc(pdc, len + 2, "copy_text");
    std::memcpy(copy, text, len);
    copy[len] = 0;
    copy[len + 1] = 0;
    return copy;
}

} /* namespace */

/* The release procedure of the attachment array: frees the strings of
 * every record and, when the document still points at the array, clears
 * its reference. */
static void pdc_cleanup_attachments_tmp(void *opaque, void *mem)
{
    (void) opaque;
    attachment_block *block = (attachment_block *) mem;
    PDF *p = block->p;
    pdf_attachments *recs = block->recs();

    // An exception may have stopped the parsing halfway. The block was allocated zeroed, so the
    // strings that were never set are null pointers and not stray values.
    for (int i = 0; i < block->n; i++) {
        pdc_free(p->pdc, recs[i].filename);
        pdc_free(p->pdc, recs[i].hostname);
        pdc_free(p->pdc, recs[i].name);
        pdc_free(p->pdc, recs[i].description);
        pdc_free(p->pdc, recs[i].mimetype);
    }
    // The comparison protects an array that the document took over later: only a reference to this
    // very block is cleared.
    if (p->document != NULL && p->document->attachments == recs) {
        p->document->attachments = NULL;
        p->document->nattachs = 0;
    }
}

// Returns the size of a usable file, or 0 for one that cannot be opened or is empty. With verbose
// set those cases raise the error instead. The file is closed again here, and embedding opens it
// anew by name.
pdc_off_t pdf_check_file(PDF *p, const char *filename, pdc_bool verbose)
{
    pdc_core *pdc = p->pdc;
    pdc_file *fp = pdc_fsearch_fopen(pdc, filename, NULL, "attachment ",
                                     PDC_FILE_BINARY);

    if (fp == NULL) {
        if (verbose)
            pdc_rethrow(pdc);
        return 0;
    }

    pdc_off_t size = pdc_file_size(fp);
    pdc_fclose(fp);

    if (size <= 0) {
        // The open succeeded, so no message is pending yet; it must be set before the rethrow has
        // something to raise.
        pdc_set_errmsg(pdc, 1062, "attachment ", filename, 0, 0);
        if (verbose)
            pdc_rethrow(pdc);
        return 0;
    }
    return size;
}

// Writes the embedded-file stream as a complete object under obj_id, which the caller has
// allocated and may already have referred to. No other object may be open at this point. filesize
// goes only into /Params; the stream itself is read from the file to its end by the data source.
void pdf_embed_file(PDF *p, pdc_id obj_id, const char *filename,
                    const char *mimetype, pdc_off_t filesize)
{
    pdc_output *out = p->out;

    pdc_begin_obj(out, obj_id);
    pdc_puts(out, "<<");
    pdc_puts(out, "/Type/EmbeddedFile\n");
    if (mimetype != NULL && *mimetype != '\0') {
        pdc_puts(out, "/Subtype");
        pdf_put_pdfname(p, mimetype);
        pdc_puts(out, "\n");
    }
    pdc_puts(out, "/Params");
    pdc_puts(out, "<<");
    pdc_printf(out, "/Size %lld", (long long) filesize);
    pdc_puts(out, ">>\n");
    // The entry must match what pdf_copy_stream does to the data, so it depends on the compression
    // level of the same output.
    if (pdc_get_compresslevel(out) != 0)
        pdc_puts(out, "/Filter/FlateDecode\n");
    // The stored length is known only after the data has been written, so /Length refers to a
    // separate object. That object is written by pdc_put_pdfstreamlength, after endobj has closed
    // this one.
    pdc_id length_id = pdc_alloc_id(out);
    pdc_printf(out, "%s %ld 0 R\n", "/Length", length_id);
    pdc_puts(out, ">>\n");

    PDF_data_source src;
    std::memset(&src, 0, sizeof src);
    // The file procedures receive the name through private_data; the cast only removes const to
    // fit the field.
    src.private_data = (void *) filename;
    src.offset = 0;
    src.length = 0;
    src.init = pdf_data_source_file_init;
    src.fill = pdf_data_source_file_fill;
    src.terminate = pdf_data_source_file_terminate;
    pdf_copy_stream(p, &src, pdc_true);

    pdc_puts(out, "endobj\n");
    pdc_put_pdfstreamlength(out, length_id);

    if (p->flush == pdc_flush_content || p->flush == pdc_flush_heavy)
        pdc_flush_stream(out);
}

// Fills one record for each option list and attaches the array to the document. The array lives in
// the temporary memory of the interface call, so pdf_write_attachments has to run before that
// memory is released; afterwards the document has no attachments again.
void pdf_parse_attachments_optlist(PDF *p, char **optlists, int ns,
                                   pdc_encoding htenc, int htcp)
{
    static const char fn[] = "pdf_parse_attachments_optlist";
    pdc_core *pdc = p->pdc;
    pdf_document *doc = pdf_init_get_document(p);

    if (ns <= 0)
        return;

    attachment_block *block = (attachment_block *) pdc_calloc_tmp(
        pdc, sizeof(attachment_block) + (size_t) ns * sizeof(pdf_attachments),
        fn, NULL, pdc_cleanup_attachments_tmp);
    // p and n are set before anything is parsed, because the cleanup relies on both if an option
    // list raises an exception.
    block->p = p;
    block->n = ns;
    pdf_attachments *recs = block->recs();
    doc->attachments = recs;
    doc->nattachs = ns;

    for (int i = 0; i < ns; i++) {
        pdf_attachments *fat = &recs[i];
        pdc_clientdata cdata;
        char *text = NULL;
        char **strlist = NULL;

        pdf_set_clientdata(p, &cdata);
        pdc_resopt *resopts = pdc_parse_optionlist(
            pdc, optlists[i], pdf_attachments_options, &cdata, pdc_true);

        fat->filename =
            pdf_get_opt_filename(p, "filename", resopts, htenc, htcp);
        fat->hostname =
            pdc_strdup(pdc, pdc_get_opt_filename(pdc, "filename", resopts));
        if (pdf_get_opt_textlist(p, "description", resopts, htenc, htcp,
                                 pdc_true, NULL, &text, NULL))
            fat->description = copy_text(pdc, text);
        // Cleared so that the description's text cannot be taken for the name.
        text = NULL;
        if (pdf_get_opt_textlist(p, "name", resopts, htenc, htcp, pdc_true,
                                 NULL, &text, NULL))
            fat->name = copy_text(pdc, text);
        if (pdc_get_optvalues("mimetype", resopts, NULL, &strlist))
            fat->mimetype = pdc_strdup(pdc, strlist[0]);

        // Raises for a missing or empty file, so a bad attachment is reported while the options
        // are parsed, before any of its objects is written.
        fat->filesize = pdf_check_file(p, fat->hostname, pdc_true);
    }
}

// Writes two objects for each attachment, the file specification and then the embedded file, and
// enters the first in the EmbeddedFiles name tree.
void pdf_write_attachments(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    pdf_document *doc = p->document;

    if (doc == NULL || doc->attachments == NULL)
        return;

    for (int i = 0; i < doc->nattachs; i++) {
        pdf_attachments *fat = &doc->attachments[i];

        if (fat->filesize <= 0)
            continue;

        // Only the last part of the path goes into the document, so the directories of the
        // client's machine do not show; the file is still opened by its full hostname.
        const char *basename = pdc_file_strip_dirs(fat->filename);

        pdc_id obj_id = pdc_begin_obj(out, 0);
        pdc_puts(out, "<<");
        pdc_puts(out, "/Type/Filespec\n");
        pdc_puts(out, "/F");
        pdf_put_pdffilename(p, basename);
        pdc_puts(out, "\n");
        if (p->compatibility >= PDF_1_7) {
            pdc_puts(out, "/UF");
            pdf_put_pdfunifilename(p, basename);
            pdc_puts(out, "\n");
        }
        if (fat->description != NULL) {
            pdc_puts(out, "/Desc");
            pdf_put_hypertext(p, fat->description);
            pdc_puts(out, "\n");
        }

        // The id is reserved here so that /EF can refer to the stream, whose object can begin only
        // after this dictionary's endobj.
        pdc_id ef_id = pdc_alloc_id(out);
        pdc_puts(out, "/EF");
        pdc_puts(out, "<<");
        pdc_printf(out, "%s %ld 0 R\n", "/F", ef_id);
        pdc_puts(out, ">>\n");
        pdc_puts(out, ">>\n");
        pdc_puts(out, "endobj\n");

        pdf_embed_file(p, ef_id, fat->hostname, fat->mimetype,
                       fat->filesize);

        // The tree gets a fresh copy, as the record's strings go with the temporary memory. A
        // given name may be UTF-16 and needs copy_text; without one the base name serves as the
        // key.
        pdf_insert_name(p,
                        fat->name != NULL ? copy_text(pdc, fat->name)
                                          : pdc_strdup(pdc, basename),
                        names_embeddedfiles, obj_id);
    }
}
