/* Type 1 font files: a PFA or PFB outline file is checked when its font is
 * loaded and, when the document ends, delivered as the three parts of a
 * /FontFile stream (clear text, encrypted part in binary form, trailer),
 * whose byte counts become the /Length1, /Length2 and /Length3 objects.
 * The encrypted part of a PFA is hexadecimal or, as in many .t1 files,
 * already binary: its first four bytes decide. */
#include <cstring>

#include "p_font.h"
#include "p_filter.h"
#include "pc_file.h"
#include "pc_logging.h"
#include "pc_output.h"
#include "pc_resource.h"
#include "pc_util.h"

namespace {

typedef enum {
    t1_ascii = 0,
    t1_encrypted = 1,
    t1_zeros = 2
} pdf_t1portion;

const pdc_keyconn pdf_t1portion_keylist[] = {
    {"ascii", t1_ascii},
    {"encrypted", t1_encrypted},
    {"zeros", t1_zeros},
    {NULL, 0}
};

/* the line buffer of a PFA: lines of at most 1023 bytes and a line feed */
constexpr int T1_PFA_LINEBUF = 1025;

enum { t1_pfb_ascii = 1, t1_pfb_binary = 2, t1_pfb_eof = 3 };

struct t1_private_data {
    pdf_t1portion portion;
    size_t length[4];           /* 1, 2, 3: bytes of each part */
    pdc_file *fontfile;         /* the outline file or a file over the image */
    const pdc_byte *img;        /* in-memory mode: the font image */
    const pdc_byte *end;
    const pdc_byte *pos;
    /* reading state */
    char fmtname[4];            /* "PFB" or "PFA" for messages */
    char *name;                 /* file or font name for messages, owned */
    pdc_bool binary_seen;       /* a binary segment has been delivered */
    int nibble;                 /* a hex digit waiting for its pair, or -1 */
    pdc_off_t binary_end;       /* PFA with binary encrypted part: the file
                                 * offset where it ends; -1: hexadecimal */
};

const char *t1_portion_name(int portion)
{
    const char *name = pdc_get_keyword(portion, pdf_t1portion_keylist);

    return name != NULL ? name : "";
}

[[noreturn]] void t1_corrupt(PDF *p, t1_private_data *t1)
{
    pdc_logg_cond(p->pdc, 5, trc_font, " unsuccessful\n");
    pdc_error(p->pdc, 2500, t1->fmtname, t1->name != NULL ? t1->name : "", 0,
              0);
    throw pdc_exception{2500};
}

[[noreturn]] void t1_badhex(PDF *p)
{
    pdc_error(p->pdc, 2523, 0, 0, 0, 0);
    throw pdc_exception{2523};
}

/* bytes left in the file from the read position, in 64 bits */
pdc_off_t t1_remaining(pdc_file *fp)
{
    pdc_off_t size = pdc_file_size(fp);
    pdc_off_t pos = pdc_ftell(fp);

    return size > pos && pos >= 0 ? size - pos : 0;
}

void t1data_init(PDF *p, PDF_data_source *src)
{
    t1_private_data *t1 = (t1_private_data *) src->private_data;

    (void) p;
    t1->portion = t1_ascii;
    t1->length[0] = t1->length[1] = t1->length[2] = t1->length[3] = 0;
    t1->binary_seen = pdc_false;
    t1->nibble = -1;
    t1->binary_end = -1;
    src->buffer_start = NULL;
    src->buffer_length = 0;
    src->next_byte = NULL;
    src->bytes_available = 0;
}

/* One segment per call.  Segments go by their type byte: ASCII segments
 * before the first binary one are the clear text, binary segments the
 * encrypted part (a split one in several pieces), ASCII segments after it
 * the trailer; the end marker, or the end of the file after a whole
 * segment, ends the data. */
pdc_bool PFB_data_fill(PDF *p, PDF_data_source *src)
{
    static const char fn[] = "PFB_data_fill";
    t1_private_data *t1 = (t1_private_data *) src->private_data;
    pdc_file *fp = t1->fontfile;

    for (;;) {
        int c = pdc_fgetc(fp);

        if (c == EOF) {
            pdc_logg_cond(p->pdc, 5, trc_font, " (EOF)\n");
            return pdc_false;
        }
        if (c != 0x80)
            t1_corrupt(p, t1);

        int type = pdc_fgetc(fp);
        pdc_logg_cond(p->pdc, 5, trc_font,
                      "\t\t\treading segment of type x%02X", type);
        if (type == t1_pfb_eof) {
            pdc_logg_cond(p->pdc, 5, trc_font, " (EOF)\n");
            return pdc_false;
        }
        if (type != t1_pfb_ascii && type != t1_pfb_binary)
            t1_corrupt(p, t1);

        pdc_byte len4[4];
        if (pdc_fread(len4, 1, 4, fp) != 4)
            t1_corrupt(p, t1);
        pdc_off_t len = (pdc_off_t) len4[0] | ((pdc_off_t) len4[1] << 8) |
                        ((pdc_off_t) len4[2] << 16) |
                        ((pdc_off_t) len4[3] << 24);
        pdc_logg_cond(p->pdc, 5, trc_font, " and length x%04lX",
                      (unsigned long) len);
        if (len > t1_remaining(fp))
            t1_corrupt(p, t1);

        pdf_t1portion portion;
        if (type == t1_pfb_binary) {
            if (t1->length[t1_zeros + 1] != 0)
                t1_corrupt(p, t1);      /* binary data after the trailer */
            portion = t1_encrypted;
            t1->binary_seen = pdc_true;
        } else {
            portion = t1->binary_seen ? t1_zeros : t1_ascii;
        }
        t1->portion = portion;

        if (len == 0) {
            pdc_logg_cond(p->pdc, 5, trc_font, " successful\n");
            continue;
        }
        if (src->buffer_start != NULL)
            pdc_free(p->pdc, src->buffer_start);
        src->buffer_start = NULL;
        src->buffer_length = 0;
        src->buffer_start = (pdc_byte *) pdc_malloc(p->pdc, (size_t) len, fn);
        src->buffer_length = (size_t) len;

        size_t got = pdc_fread(src->buffer_start, 1, (size_t) len, fp);
        if (got != (size_t) len)
            t1_corrupt(p, t1);
        t1->length[portion + 1] += got;
        src->next_byte = src->buffer_start;
        src->bytes_available = got;
        pdc_logg_cond(p->pdc, 5, trc_font, " successful\n");
        return pdc_true;
    }
}

int t1_hexvalue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool t1_is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

/* Reads the bytes of a file from its end backwards, a buffer at a time;
 * a buffer keeps a few bytes above the one asked for, so that a word can
 * be compared where the buffer was filled */
class t1_backreader {
public:
    t1_backreader(pdc_file *fp, pdc_off_t floor) : fp_(fp), floor_(floor) {}

    /* the byte at off (floor <= off), or -1 when it cannot be read */
    int at(pdc_off_t off)
    {
        if (off < lo_ || off >= lo_ + (pdc_off_t) n_) {
            lo_ = off + above - (pdc_off_t) sizeof buf_;
            if (lo_ < floor_)
                lo_ = floor_;
            n_ = 0;
            if (pdc_fseek(fp_, lo_, SEEK_SET) == 0)
                n_ = pdc_fread(buf_, 1, sizeof buf_, fp_);
            if (off >= lo_ + (pdc_off_t) n_)
                return -1;
        }
        return buf_[off - lo_];
    }

    static constexpr pdc_off_t above = 16;

private:
    pdc_file *fp_;
    pdc_off_t floor_;
    pdc_off_t lo_ = 0;
    size_t n_ = 0;
    pdc_byte buf_[4096];
};

/* The end of a binary encrypted part that starts at start: the trailer
 * begins with the (at most 512) zeros, white space among them, before the
 * last "cleartomark" of the file; without one the part runs to the end. */
pdc_off_t t1_binary_end(pdc_file *fp, pdc_off_t start)
{
    static const char mark[] = "cleartomark";
    const pdc_off_t marklen = (pdc_off_t) sizeof mark - 1;
    const pdc_off_t size = pdc_file_size(fp);
    t1_backreader in(fp, start);
    pdc_off_t end = size;

    for (pdc_off_t off = size - marklen; off >= start; off--) {
        pdc_off_t k = 0;
        while (k < marklen && in.at(off + k) == mark[k])
            k++;
        if (k == marklen) {
            end = off;
            break;
        }
    }
    if (end == size)
        return size;

    int zeros = 0;
    for (pdc_off_t off = end - 1; off >= start && zeros < 512; off--) {
        int c = in.at(off);
        if (c == '0') {
            zeros++;
            end = off;
        } else if (!t1_is_space(c)) {
            break;
        }
    }
    return end;
}

/* After the line with "currentfile eexec": skips the white space before
 * the encrypted part and decides its form.  Four hexadecimal digits make
 * it hexadecimal; otherwise it is binary and the offset where it ends is
 * kept. */
void t1_eexec_form(t1_private_data *t1)
{
    pdc_file *fp = t1->fontfile;
    int c;

    do
        c = pdc_fgetc(fp);
    while (c != EOF && t1_is_space(c));
    if (c == EOF)
        return;
    pdc_off_t start = pdc_ftell(fp) - 1;
    bool hex = t1_hexvalue(c) >= 0;
    for (int i = 1; i < 4 && hex; i++) {
        c = pdc_fgetc(fp);
        hex = c == EOF || t1_hexvalue(c) >= 0;
        if (c == EOF)
            break;
    }
    if (!hex)
        t1->binary_end = t1_binary_end(fp, start);
    (void) pdc_fseek(fp, start, SEEK_SET);
}

/* A piece of a binary encrypted part; false at its end. */
bool t1_binary_fill(PDF *p, PDF_data_source *src, t1_private_data *t1)
{
    pdc_off_t left = t1->binary_end - pdc_ftell(t1->fontfile);

    if (left <= 0)
        return false;
    size_t n = left < (pdc_off_t) src->buffer_length ? (size_t) left
                                                      : src->buffer_length;
    if (pdc_fread(src->buffer_start, 1, n, t1->fontfile) != n)
        t1_corrupt(p, t1);
    src->next_byte = src->buffer_start;
    src->bytes_available = n;
    t1->length[t1_encrypted + 1] += n;
    return true;
}

/* One line per call.  The line beginning with "currentfile eexec" ends the
 * clear text; the hexadecimal lines after it decode to the encrypted part
 * (a digit left over at a line end pairs with the first of the next line);
 * the first line of '0' characters only starts the trailer.  A binary
 * encrypted part comes in pieces of the buffer's size, up to the trailer's
 * zeros. */
pdc_bool PFA_data_fill(PDF *p, PDF_data_source *src)
{
    static const char fn[] = "PFA_data_fill";
    t1_private_data *t1 = (t1_private_data *) src->private_data;

    if (src->buffer_start == NULL) {
        src->buffer_start = (pdc_byte *) pdc_malloc(p->pdc, T1_PFA_LINEBUF,
                                                    fn);
        src->buffer_length = T1_PFA_LINEBUF - 1;
    }
    pdc_logg_cond(p->pdc, 6, trc_font, "\t\t\tdata fill: portion=%s\n",
                  t1_portion_name(t1->portion));

    if (t1->portion == t1_encrypted && t1->binary_end >= 0) {
        if (t1_binary_fill(p, src, t1))
            return pdc_true;
        t1->portion = t1_zeros;
    }

    char *line = (char *) src->buffer_start;
    if (pdc_fgetline(line, T1_PFA_LINEBUF - 1, t1->fontfile) == NULL) {
        if (t1->nibble >= 0)
            t1_badhex(p);
        return pdc_false;
    }
    size_t len = strlen(line);

    pdf_t1portion next = t1->portion;
    if (t1->portion == t1_encrypted && len > 0 &&
        strspn(line, "0") == len) {
        if (t1->nibble >= 0)
            t1_badhex(p);
        pdc_logg_cond(p->pdc, 6, trc_font,
                      "\t\t\tlinefeed detected: set portion %s\n",
                      t1_portion_name(t1_zeros));
        t1->portion = next = t1_zeros;
    } else if (t1->portion == t1_ascii &&
               !strncmp(line, "currentfile eexec", 17)) {
        pdc_logg_cond(p->pdc, 6, trc_font, "\t\t\t\"%s\" detected\n", line);
        next = t1_encrypted;
    }

    src->next_byte = src->buffer_start;
    if (t1->portion == t1_encrypted) {
        size_t n = 0;

        for (size_t i = 0; i < len; i++) {
            int v = t1_hexvalue((unsigned char) line[i]);

            if (v < 0)
                t1_badhex(p);
            if (t1->nibble < 0) {
                t1->nibble = v;
            } else {
                src->buffer_start[n++] = (pdc_byte) ((t1->nibble << 4) | v);
                t1->nibble = -1;
            }
        }
        src->bytes_available = n;
    } else {
        line[len] = '\n';
        src->bytes_available = len + 1;
    }
    t1->length[t1->portion + 1] += src->bytes_available;

    if (next == t1_encrypted && t1->portion == t1_ascii)
        t1_eexec_form(t1);
    t1->portion = next;
    pdc_logg_cond(p->pdc, 6, trc_font, "\t\t\tset portion %s\n",
                  t1_portion_name(t1->portion));
    return pdc_true;
}

void t1data_terminate(PDF *p, PDF_data_source *src)
{
    if (src->buffer_start != NULL)
        pdc_free(p->pdc, src->buffer_start);
    src->buffer_start = NULL;
    src->buffer_length = 0;
}

/* the source's private data, its file and buffer; nothing when freed */
void t1_release(PDF *p, PDF_data_source *src)
{
    t1_private_data *t1 = (t1_private_data *) src->private_data;

    t1data_terminate(p, src);
    if (t1 == NULL)
        return;
    if (t1->fontfile != NULL)
        pdc_fclose(t1->fontfile);
    if (t1->name != NULL)
        pdc_free(p->pdc, t1->name);
    pdc_free(p->pdc, t1);
    src->private_data = NULL;
}

/* a source over an open outline file, positioned at its start */
void t1_setup(PDF *p, PDF_data_source *src, pdc_file *fp, bool pfb,
              const char *name)
{
    static const char fn[] = "pdf_t1open_fontfile";

    memset(src, 0, sizeof *src);
    t1_private_data *t1 = NULL;
    if (pdc_try(p->pdc, [&] {
            t1 = (t1_private_data *) pdc_calloc(p->pdc, sizeof *t1, fn);
            t1->name = pdc_strdup(p->pdc, name);
        })) {
        if (t1 != NULL)
            pdc_free(p->pdc, t1);
        pdc_fclose(fp);
        pdc_rethrow(p->pdc);
    }
    t1->fontfile = fp;
    memcpy(t1->fmtname, pfb ? "PFB" : "PFA", 4);
    t1->nibble = -1;
    t1->binary_end = -1;
    src->private_data = t1;
    src->init = t1data_init;
    src->fill = pfb ? PFB_data_fill : PFA_data_fill;
    src->terminate = t1data_terminate;
    (void) pdc_fseek(fp, 0, SEEK_SET);
}

/* the format of the first bytes: 1 PFB, 0 PFA, -1 neither */
int t1_format(const pdc_byte *head, size_t n)
{
    if (n >= 1 && head[0] == 0x80)
        return 1;
    if (n >= 2 && head[0] == '%' && head[1] == '!')
        return 0;
    return -1;
}

/* Reads the whole font program once, as the output will: a damaged file
 * fails here, when its font is loaded.  Frees the source either way; false
 * with the message recorded. */
bool t1_check_program(PDF *p, PDF_data_source *src)
{
    bool thrown = pdc_try(p->pdc, [&] {
        t1_private_data *t1 = (t1_private_data *) src->private_data;

        src->init(p, src);
        while (src->fill(p, src)) {
        }
        pdc_logg_cond(p->pdc, 2, trc_font,
                      "\t\tparts of %lu, %lu and %lu bytes\n",
                      (unsigned long) t1->length[1],
                      (unsigned long) t1->length[2],
                      (unsigned long) t1->length[3]);
        /* a font program has clear text and an encrypted part */
        if (t1->length[1] == 0 || t1->length[2] == 0)
            t1_corrupt(p, t1);
    });
    t1_release(p, src);
    return !thrown;
}

} // namespace

int pdf_t1open_fontfile(PDF *p, pdf_font *font, const char *filename,
                        PDF_data_source *t1src, pdc_bool requested)
{
    pdc_core *pdc = p->pdc;
    char fullname[PDC_FILENAMELEN];
    pdc_file *fp = NULL;
    pdc_byte head[4] = {0, 0, 0, 0};
    size_t nhead = 0;
    const char *msgname;

    if (filename != NULL) {
        fp = pdc_fsearch_fopen(pdc, filename, fullname, "PostScript Type1 ",
                               PDC_FILE_BINARY);
        if (fp == NULL) {
            if (t1src != NULL)
                pdc_rethrow(pdc);
            return pdc_check_fopen_errmsg(pdc, requested);
        }
        pdc_logg_cond(pdc, 1, trc_font,
                      "\tLoading PostScript Type1 fontfile \"%s\":\n",
                      fullname);
        nhead = pdc_fread(head, 1, 4, fp);
        msgname = fullname;
    } else {
        /* the font's image in memory */
        if (font->ft.img == NULL || font->ft.filelen == 0)
            pdc_error(pdc, 2558, font->ft.name != NULL ? font->ft.name : "",
                      0, 0, 0);
        nhead = font->ft.filelen < 4 ? font->ft.filelen : 4;
        memcpy(head, font->ft.img, nhead);
        msgname = font->ft.name != NULL ? font->ft.name : "";
    }

    int format = t1_format(head, nhead);
    if (format < 0) {
        if (fp != NULL)
            pdc_fclose(fp);
        if (t1src != NULL)
            pdc_error(pdc, 2558, msgname, 0, 0, 0);
        pdc_set_errmsg(pdc, 2558, msgname, 0, 0, 0);
        return 0;
    }
    bool pfb = format == 1;
    pdc_logg_cond(pdc, 1, trc_font,
                  "\tPostScript Type1 font of format \"%s\" detected\n",
                  pfb ? "PFB" : "PFA");

    if (fp == NULL) {
        fp = pdc_fopen(pdc, msgname, pfb ? "PFB " : "PFA ", font->ft.img,
                       font->ft.filelen, PDC_FILE_BINARY);
        if (fp == NULL)
            pdc_rethrow(pdc);
    }
    if (t1src != NULL) {
        /* output: the source delivers the program */
        t1_setup(p, t1src, fp, pfb, msgname);
        return 1;
    }
    if (filename == NULL) {
        /* a font image already in memory: only checked */
        PDF_data_source check;
        t1_setup(p, &check, fp, pfb, msgname);
        return t1_check_program(p, &check) ? 1 : 0;
    }

    /* loading: the whole program is checked now */
    bool isvirtual = pdc_file_isvirtual(fp) != 0;
    const pdc_byte *data = NULL;
    size_t datalen = 0;
    if (isvirtual && pfb) {
        pdc_bool ismem = pdc_false;

        data = (const pdc_byte *) pdc_freadall(fp, &datalen, &ismem);
        if (!ismem) {
            /* not the virtual file's own memory: not kept */
            if (data != NULL)
                pdc_free(pdc, const_cast<pdc_byte *>(data));
            data = NULL;
        }
    }
    PDF_data_source check;
    t1_setup(p, &check, fp, pfb, msgname);
    if (!t1_check_program(p, &check))
        return 0;

    fnt_font *ft = &font->ft;
    if (isvirtual) {
        if (ft->imgname != NULL)
            pdc_unlock_pvf(pdc, ft->imgname);
        fnt_cleanup_fontimg(pdc, ft);
        ft->imgname = pdc_strdup(pdc, fullname);
        pdc_lock_pvf(pdc, fullname);
        if (data != NULL) {
            ft->img = const_cast<pdc_byte *>(data);
            ft->filelen = datalen;
        }
    }
    if (ft->filename != NULL)
        pdc_free(pdc, ft->filename);
    ft->filename = NULL;
    ft->filename = pdc_strdup(pdc, fullname);
    return 1;
}

void pdf_make_t1src(PDF *p, pdf_font *font, PDF_data_source *t1src)
{
    (void) pdf_t1open_fontfile(p, font, font->filename, t1src, pdc_true);
}

void pdf_put_length_objs(PDF *p, PDF_data_source *t1src, pdc_id length1_id,
                         pdc_id length2_id, pdc_id length3_id)
{
    t1_private_data *t1 = (t1_private_data *) t1src->private_data;
    const pdc_id ids[3] = {length1_id, length2_id, length3_id};

    for (int i = 0; i < 3; i++) {
        pdc_begin_obj(p->out, ids[i]);
        pdc_printf(p->out, "%ld\n", (long) t1->length[i + 1]);
        pdc_puts(p->out, "endobj\n");
    }
    t1_release(p, t1src);
}

void pdf_release_t1src(PDF *p, PDF_data_source *t1src)
{
    t1_release(p, t1src);
}
