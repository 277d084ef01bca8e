/* Data sources and the stream copier: every PDF stream whose bytes come
 * from outside the library's own formatting (font files, attachments,
 * image data) is drained from a PDF_data_source into the output stream
 * here.  The file source reads a file or a slice of it in pieces of 1 KB;
 * the memory source hands over one block. */
#include "p_filter.h"

#include "p_intern.h"
#include "pc_core.h"
#include "pc_file.h"
#include "pc_output.h"
#include "pc_resource.h"

/* ---- the copier --------------------------------------------------------- */

/* releases the file source's buffer and file without checking anything:
 * used when the copy is abandoned by an exception */
static void file_source_release(PDF *p, PDF_data_source *src);

void pdf_copy_stream(PDF *p, PDF_data_source *src, pdc_bool compress)
{
    int oldlevel = pdc_get_compresslevel(p->out);

    if (!compress)
        pdc_set_compresslevel(p->out, 0);

    if (src->init != NULL)
        src->init(p, src);

    try {
        pdc_begin_pdfstream(p->out);
        while (src->fill(p, src))
            pdc_write(p->out, src->next_byte, src->bytes_available);
        pdc_end_pdfstream(p->out);
    } catch (const pdc_exception &) {
        /* the document is lost; the file source's own resources are freed
         * here, other sources belong to their owners' cleanup */
        if (src->terminate == pdf_data_source_file_terminate)
            file_source_release(p, src);
        throw;
    }

    if (src->terminate != NULL)
        src->terminate(p, src);

    if (!compress)
        pdc_set_compresslevel(p->out, oldlevel);
}

/* ---- the file source ---------------------------------------------------- */

void pdf_data_source_file_init(PDF *p, PDF_data_source *src)
{
    static const char fn[] = "pdf_data_source_file_init";
    const char *filename = (const char *) src->private_data;

    /* the file first: a file that cannot be opened leaves nothing behind */
    pdc_file *fp = pdc_fsearch_fopen(p->pdc, filename, NULL, "embedded ",
                                     PDC_FILE_BINARY);
    if (fp == NULL)
        pdc_rethrow(p->pdc);

    if (src->offset != 0 && pdc_fseek(fp, (pdc_off_t) src->offset,
                                      SEEK_SET) != 0) {
        const char *name = pdc_errprintf(p->pdc, "%.*s", PDC_FILENAMELEN,
                                         pdc_file_name(fp));
        pdc_fclose(fp);
        pdc_error(p->pdc, 1056, name, 0, 0, 0);
        return;
    }

    src->buffer_length = PDF_FILE_SOURCE_BUFSIZE;
    src->buffer_start = NULL;
    try {
        src->buffer_start =
            (pdc_byte *) pdc_malloc(p->pdc, src->buffer_length, fn);
    } catch (const pdc_exception &) {
        pdc_fclose(fp);
        throw;
    }

    src->private_data = fp;
    src->total = 0;
}

pdc_bool pdf_data_source_file_fill(PDF *p, PDF_data_source *src)
{
    (void) p;
    size_t wanted = PDF_FILE_SOURCE_BUFSIZE;

    if (src->length != 0 && src->total + (long) wanted > src->length)
        wanted = src->total < src->length
            ? (size_t) (src->length - src->total) : 0;

    size_t got = wanted != 0
        ? pdc_fread(src->buffer_start, 1, wanted,
                    (pdc_file *) src->private_data)
        : 0;

    src->next_byte = src->buffer_start;
    src->bytes_available = got;
    src->total += (long) got;
    return got != 0;
}

static void file_source_release(PDF *p, PDF_data_source *src)
{
    pdc_free(p->pdc, src->buffer_start);
    src->buffer_start = NULL;
    pdc_fclose((pdc_file *) src->private_data);
    src->private_data = NULL;
}

void pdf_data_source_file_terminate(PDF *p, PDF_data_source *src)
{
    pdc_file *fp = (pdc_file *) src->private_data;
    const char *name = NULL;

    if (src->length != 0 && src->total != src->length)
        name = pdc_errprintf(p->pdc, "%.*s", PDC_FILENAMELEN,
                             fp != NULL ? pdc_file_name(fp) : "");

    file_source_release(p, src);

    if (name != NULL)
        pdc_error(p->pdc, 1056, name, 0, 0, 0);
}

/* ---- the memory source -------------------------------------------------- */

pdc_bool pdf_data_source_buf_fill(PDF *p, PDF_data_source *src)
{
    (void) p;

    if (src->next_byte != NULL)
        return pdc_false;

    /* an empty block may come without memory: next_byte must still be
     * set, or the block would be delivered forever */
    static pdc_byte empty[1];

    src->next_byte = src->buffer_start != NULL ? src->buffer_start : empty;
    src->bytes_available = src->buffer_start != NULL ? src->buffer_length : 0;
    return pdc_true;
}
