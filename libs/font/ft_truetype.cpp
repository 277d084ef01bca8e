/* TrueType and OpenType fonts: the reader record, bounds-checked big-endian
 * reading from a font image or an open file, the table directory, the table
 * readers, collection members, the reading sequence and the step that fills
 * the font record's values, code and width arrays.  Every offset and length
 * taken from the file is checked against the data in 64 bits before use. */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ft_truetype.h"
#include "pc_logging.h"
#include "pc_resource.h"
#include "pc_unicode.h"
#include "pc_util.h"

namespace {

// Takes the pointer by reference and sets it to NULL after the free, so a cleanup that runs twice
// finds nothing left to free. tt_free_tables depends on this: the collection loop calls it before
// each member, and fnt_delete_tt calls it once more at the end.
template <class T>
void tt_free_ptr(pdc_core *pdc, T *&mem)
{
    if (mem != NULL) {
        pdc_free(pdc, (void *) mem);
        mem = NULL;
    }
}

/* bytes left from the current position to the end of the data */
uint64_t tt_avail(tt_file *ttf)
{
    if (ttf->incore)
        return (uint64_t) (ttf->end - ttf->pos);
    // In file mode the stream's own position counts. A failed pdc_ftell or a position past the end
    // gives 0, so the unsigned subtraction below cannot wrap to a huge count.
    pdc_off_t pos = pdc_ftell(ttf->fp);
    if (pos < 0 || pos > ttf->filesize)
        return 0;
    return (uint64_t) (ttf->filesize - pos);
}

/* the corrupt-font error unless nbytes more bytes are there */
void tt_need(tt_file *ttf, uint64_t nbytes)
{
    // Readers call this before they allocate for a count taken from the font, so a false count
    // fails here and does not first request memory for data that is not there.
    if (nbytes > tt_avail(ttf))
        tt_error(ttf);
}

void *tt_alloc(tt_file *ttf, size_t size, const char *fn)
{
    // A size of 0, as for the directory of a font with zero tables, becomes 1, so an empty array
    // is still requested as a real block.
    return pdc_calloc(ttf->pdc, size > 0 ? size : 1, fn);
}

} // namespace

/* ======================================================================== */
/* file access                                                              */
/* ======================================================================== */

tt_file *fnt_new_tt(pdc_core *pdc, fnt_font *font)
{
    // The record starts in image mode with its pointers on font->img, which it borrows and does
    // not free. No table is read here. fnt_check_and_read_ttc switches the record to file mode
    // afterwards.
    tt_file *ttf = (tt_file *) pdc_calloc(pdc, sizeof(tt_file), "fnt_new_tt");

    ttf->pdc = pdc;
    ttf->font = font;
    ttf->img = font != NULL ? font->img : NULL;
    ttf->end = ttf->img != NULL ? ttf->img + font->filelen : NULL;
    ttf->pos = ttf->img;
    ttf->incore = pdc_true;
    ttf->numunicode = 65536;
    return ttf;
}

// Frees the directory and every parsed table but keeps the open file, the searched name and the
// record itself, so the next collection member can be read with the same record. Nested arrays go
// before the structure that points to them.
static void tt_free_tables(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;

    tt_free_ptr(pdc, ttf->dir);
    tt_free_ptr(pdc, ttf->tab_head);
    tt_free_ptr(pdc, ttf->tab_hhea);
    tt_free_ptr(pdc, ttf->tab_maxp);
    tt_free_ptr(pdc, ttf->tab_OS_2);
    tt_free_ptr(pdc, ttf->tab_CFF_);
    tt_free_ptr(pdc, ttf->tab_post);
    if (ttf->tab_cmap != NULL) {
        if (ttf->tab_cmap->win != NULL)
            tt_cleanup_cmap4(ttf, ttf->tab_cmap->win);
        if (ttf->tab_cmap->mac != NULL) {
            tt_free_ptr(pdc, ttf->tab_cmap->mac->glyphIdArray);
            tt_free_ptr(pdc, ttf->tab_cmap->mac);
        }
        tt_free_ptr(pdc, ttf->tab_cmap);
    }
    if (ttf->tab_hmtx != NULL) {
        tt_free_ptr(pdc, ttf->tab_hmtx->metrics);
        tt_free_ptr(pdc, ttf->tab_hmtx->lsbs);
        tt_free_ptr(pdc, ttf->tab_hmtx);
    }
    if (ttf->tab_name != NULL) {
        tt_free_ptr(pdc, ttf->tab_name->namerecords);
        tt_free_ptr(pdc, ttf->tab_name->englishname4);
        tt_free_ptr(pdc, ttf->tab_name->englishname6);
        tt_free_ptr(pdc, ttf->tab_name->producer);
        tt_free_ptr(pdc, ttf->tab_name);
    }
    // With the directory gone the count must be 0 too, otherwise tt_tag2idx would walk a NULL
    // array.
    ttf->n_tables = 0;
}

// Accepts NULL. While check is set, only the tables are released and the record and its file stay
// usable, so fnt_check_and_read_ttc clears check before its last call. The full path also closes
// fp; filename and fontname are borrowed and are not freed.
void fnt_delete_tt(tt_file *ttf)
{
    if (ttf == NULL)
        return;
    if (ttf->check) {
        tt_free_tables(ttf);
        return;
    }
    tt_free_tables(ttf);
    if (ttf->fp != NULL) {
        pdc_fclose(ttf->fp);
        ttf->fp = NULL;
    }
    tt_free_ptr(ttf->pdc, ttf->utf16fontname);
    pdc_free(ttf->pdc, ttf);
}

// Reports bad font data, with the file name when there is one. Callers have no code for a return
// from it: they go straight on to use the value they just tested, so it must not come back to
// them.
void tt_error(tt_file *ttf)
{
    if (ttf->filename != NULL)
        pdc_error(ttf->pdc, 7073, ttf->filename, 0, 0, 0);
    else
        pdc_error(ttf->pdc, 7071, 0, 0, 0, 0);
}

// Reports a wrong order of calls, not bad data: a table reader uses it when a table it depends on
// has not been read, such as hmtx without hhea and maxp.
void tt_assert(tt_file *ttf)
{
    if (ttf->filename != NULL)
        pdc_error(ttf->pdc, 7072, ttf->filename, 0, 0, 0);
    else
        pdc_error(ttf->pdc, 7070, 0, 0, 0, 0);
}

void tt_seek(tt_file *ttf, pdc_off_t offset)
{
    // Just the low 32 bits of the offset count. A sum of two offsets that exceeds 0xFFFFFFFF would
    // land near the start of the data: 0xFFFFFFF0 + 0x20 becomes 0x10. That is why the cmap and
    // name readers test their sums before they seek.
    uint64_t off = (uint64_t) (pdc_uint32) offset;

    if (ttf->incore) {
        // An offset equal to the data length is accepted: the position is then at the end with 0
        // bytes left, and the next read of one or more bytes fails.
        if (ttf->img == NULL || off > (uint64_t) (ttf->end - ttf->img))
            tt_error(ttf);
        ttf->pos = ttf->img + off;
    } else {
        if ((pdc_off_t) off > ttf->filesize ||
            pdc_fseek(ttf->fp, (pdc_off_t) off, SEEK_SET) != 0)
            tt_error(ttf);
    }
}

// Delivers exactly nbytes or raises the corrupt-font error; a partial read is not passed on to the
// caller. A request for 0 bytes returns before the position is looked at, so it also works without
// an image.
void tt_read(tt_file *ttf, void *buf, size_t nbytes)
{
    if (nbytes == 0)
        return;
    if (ttf->incore) {
        if (ttf->pos == NULL || (uint64_t) nbytes > tt_avail(ttf))
            tt_error(ttf);
        memcpy(buf, ttf->pos, nbytes);
        ttf->pos += nbytes;
    } else {
        if (pdc_fread(buf, 1, nbytes, ttf->fp) != nbytes)
            tt_error(ttf);
    }
}

// Counted from the start of the data like the argument of tt_seek, so a saved value can be handed
// back to it. tt_get_tab_cmap does this to return from a subtable to its record list.
pdc_off_t tt_tell(tt_file *ttf)
{
    if (ttf->incore)
        return (pdc_off_t) (ttf->pos - ttf->img);
    return pdc_ftell(ttf->fp);
}

// The bytes go through a small buffer, so the value needs no alignment in the image and does not
// depend on the byte order of the machine: 01 02 gives 258.
pdc_ushort tt_get_ushort(tt_file *ttf)
{
    pdc_byte b[2];
    tt_read(ttf, b, 2);
    return pdc_get_be_ushort(b);
}

pdc_short tt_get_short(tt_file *ttf)
{
    pdc_byte b[2];
    tt_read(ttf, b, 2);
    return pdc_get_be_short(b);
}

pdc_uint32 tt_get_ulong3(tt_file *ttf)
{
    pdc_byte b[3];
    tt_read(ttf, b, 3);
    return pdc_get_be_ulong3(b);
}

pdc_uint32 tt_get_ulong(tt_file *ttf)
{
    pdc_byte b[4];
    tt_read(ttf, b, 4);
    return pdc_get_be_ulong(b);
}

// The same four bytes taken as a signed value: FF FF 00 00 becomes -65536, which the post reader
// divides to an angle of -1.0.
pdc_sint32 tt_get_long(tt_file *ttf)
{
    return (pdc_sint32) tt_get_ulong(ttf);
}

// For offsets whose width is given in the data. A size outside 1 to 4 yields 0 and leaves the
// position where it was.
pdc_uint32 tt_get_offset(tt_file *ttf, int offsize)
{
    pdc_byte b;

    switch (offsize) {
    case 1:
        tt_read(ttf, &b, 1);
        return b;
    case 2:
        return tt_get_ushort(ttf);
    case 3:
        return tt_get_ulong3(ttf);
    case 4:
        return tt_get_ulong(ttf);
    default:
        return 0;
    }
}

void tt_get_dirent(tt_dirent *dirent, tt_file *ttf)
{
    tt_read(ttf, dirent->tag, 4);
    // The tag field has a fifth byte for this terminator, so tt_tag2idx can compare with strcmp.
    // Tags shorter than four letters keep their trailing blanks, hence the lookup of "CFF " with a
    // space.
    dirent->tag[4] = 0;
    dirent->checksum = tt_get_ulong(ttf);
    dirent->offset = tt_get_ulong(ttf);
    dirent->length = tt_get_ulong(ttf);
}

// Linear search; if a tag occurs twice the first entry wins. With n_tables at 0 the result is -1.
int tt_tag2idx(tt_file *ttf, const char *tag)
{
    for (int i = 0; i < ttf->n_tables; i++)
        if (!strcmp(ttf->dir[i].tag, tag))
            return i;
    return -1;
}

// Positions the reader at the start of a table and returns memory for its parsed form. nbytes is
// the size of that structure, not the length of the table in the font. The memory is not cleared,
// so a caller whose structure holds pointers must clear them before it hangs the structure into
// ttf, where tt_free_tables will follow them. A missing table is an error with tterror set,
// otherwise NULL.
void *tt_get_tab(tt_file *ttf, const char *tag, size_t nbytes,
                 pdc_bool tterror, pdc_uint32 *offset)
{
    int idx = tt_tag2idx(ttf, tag);

    if (idx == -1) {
        if (tterror)
            tt_error(ttf);
        return NULL;
    }
    pdc_logg_cond(ttf->pdc, 3, trc_font,
                  "\t\treading table \"%s\" (offset=0x%05X, length=%d)\n",
                  tag, ttf->dir[idx].offset, (int) ttf->dir[idx].length);
    // The seek comes before the allocation, so a bad offset raises its error while there is no
    // memory yet that nobody owns.
    tt_seek(ttf, (pdc_off_t) ttf->dir[idx].offset);
    if (offset != NULL)
        *offset = ttf->dir[idx].offset;
    return pdc_malloc(ttf->pdc, nbytes, "tt_get_tab");
}

// Returns 1 for a recognised font, 0 for an unknown one when a TrueType font was requested and -1
// when it was not. With n_fonts NULL a collection header is not accepted, which is how the offset
// table of a single member is tested. With n_fonts set, img must hold 12 bytes, and *n_fonts is
// written for a collection alone, so the caller presets it.
int fnt_test_tt_font(pdc_core *pdc, const pdc_byte *img, int *n_fonts,
                     pdc_bool requested)
{
    const char *type = NULL;

    if (img[0] == 0x00 && img[1] == 0x01 && img[2] == 0x00 && img[3] == 0x00)
        type = "TrueType";
    else if (!memcmp(img, "OTTO", 4))
        type = "OpenType";
    else if (!memcmp(img, "true", 4))
        type = "Apple TrueType";

    if (type != NULL) {
        if (n_fonts == NULL)
            pdc_logg_cond(pdc, 1, trc_font,
                          "\t%s font with %d tables detected\n", type,
                          (int) pdc_get_be_ushort(img + 4));
        return 1;
    }
    if (n_fonts != NULL && !memcmp(img, "ttcf", 4) && img[4] == 0x00 &&
        (img[5] == 0x01 || img[5] == 0x02) && img[6] == 0x00 &&
        img[7] == 0x00) {
        // The count is an unsigned 32-bit value; larger ones are cut to 0x7FFFFFFF so that the int
        // cannot turn negative and slip past the upper limit tested later.
        pdc_uint32 n = pdc_get_be_ulong(img + 8);

        *n_fonts = n > 0x7FFFFFFFu ? 0x7FFFFFFF : (int) n;
        pdc_logg_cond(pdc, 1, trc_font,
                      "\t%s font with %d single fonts detected\n",
                      "TrueType Collection", *n_fonts);
        return 1;
    }
    return requested ? 0 : -1;
}

// Expects the position at ttf->offset. An unknown font kind or a bitmap-only font gives pdc_false
// with a message set, while truncated data raises the corrupt-font error; callers have to handle
// both.
pdc_bool fnt_read_offset_tab(tt_file *ttf)
{
    pdc_byte head[12];
    const char *fname = ttf->filename != NULL ? ttf->filename : "";

    tt_read(ttf, head, 12);
    if (fnt_test_tt_font(ttf->pdc, head, NULL, pdc_true) != 1) {
        pdc_set_errmsg(ttf->pdc, 7062, fname, 0, 0, 0);
        return pdc_false;
    }

    int n = pdc_get_be_ushort(head + 4);

    tt_seek(ttf, (pdc_off_t) ttf->offset + 12);
    // Each directory entry takes 16 bytes, so a font with 12 tables needs 192 bytes after the
    // 12-byte header.
    tt_need(ttf, (uint64_t) n * 16);
    tt_free_ptr(ttf->pdc, ttf->dir);
    ttf->dir = (tt_dirent *) tt_alloc(ttf, (size_t) n * sizeof(tt_dirent),
                                      "fnt_read_offset_tab");
    // Set after the array exists, so the count does not promise entries that could not be
    // allocated.
    ttf->n_tables = n;
    for (int i = 0; i < n; i++)
        tt_get_dirent(&ttf->dir[i], ttf);

    // Apple's bitmap-only fonts carry bhed in place of head; they have no outlines to embed and
    // are refused.
    if (tt_tag2idx(ttf, "bhed") != -1) {
        pdc_set_errmsg(ttf->pdc, 7060, 0, 0, 0, 0);
        return pdc_false;
    }
    return pdc_true;
}

pdc_bool fnt_is_opentype_font(tt_file *ttf)
{
    // Looks at the image itself, so it works before the directory is read. A record in file mode
    // has no image and gives pdc_false.
    return ttf->img != NULL && ttf->end - ttf->img >= 4 &&
           !memcmp(ttf->img, "OTTO", 4);
}

/* ======================================================================== */
/* table readers                                                            */
/* ======================================================================== */

void tt_cleanup_cmap4(tt_file *ttf, tt_cmap4 *cm)
{
    pdc_core *pdc = ttf->pdc;

    if (cm == NULL)
        return;
    tt_free_ptr(pdc, cm->endCount);
    tt_free_ptr(pdc, cm->startCount);
    tt_free_ptr(pdc, cm->idDelta);
    tt_free_ptr(pdc, cm->idRangeOffs);
    tt_free_ptr(pdc, cm->glyphIdArray);
    // The record goes along with its arrays, so a caller has to replace or drop its own pointer. A
    // half-read record can be passed too, because arrays that were not yet allocated are still
    // NULL.
    pdc_free(pdc, cm);
}

// The format word has already been read by tt_get_tab_cmap. The one-byte glyph ids are widened to
// 16 bits so that formats 0 and 6 share one array type and one lookup.
void tt_get_cmap0(tt_file *ttf, tt_cmap0_6 *cm)
{
    static const char fn[] = "tt_get_cmap0";
    pdc_byte ids[256];

    cm->length = tt_get_ushort(ttf);
    cm->language = tt_get_ushort(ttf);
    cm->firstCode = 0;
    cm->entryCount = 256;
    tt_read(ttf, ids, 256);
    cm->numGlyphIds = 256;
    cm->glyphIdArray = (pdc_ushort *) tt_alloc(ttf, 256 * sizeof(pdc_ushort),
                                               fn);
    for (int i = 0; i < 256; i++)
        cm->glyphIdArray[i] = ids[i];
}

// Reads a dense run of codes. The array is indexed by the code itself, not by its distance from
// firstCode, and has at least 256 entries. With firstCode 32 and entryCount 10, last is 42,
// entries 32 to 41 are read and the others stay 0, the missing glyph.
void tt_get_cmap6(tt_file *ttf, tt_cmap0_6 *cm)
{
    static const char fn[] = "tt_get_cmap6";

    cm->length = tt_get_ushort(ttf);
    cm->language = tt_get_ushort(ttf);
    cm->firstCode = tt_get_ushort(ttf);
    cm->entryCount = tt_get_ushort(ttf);

    // The sum is kept to 16 bits. firstCode 0xFFF0 with entryCount 0x20 gives 0x10, which is below
    // firstCode, so no ids are read and the array stays at 0.
    int last = (cm->firstCode + cm->entryCount) & 0xFFFF;
    int size = last > 256 ? last : 256;

    cm->numGlyphIds = size;
    cm->glyphIdArray = (pdc_ushort *) tt_alloc(
        ttf, (size_t) size * sizeof(pdc_ushort), fn);
    if (last > cm->firstCode)
        tt_need(ttf, (uint64_t) (last - cm->firstCode) * 2);
    for (int i = cm->firstCode; i < last; i++)
        cm->glyphIdArray[i] = tt_get_ushort(ttf);
}

// Fills cm from the position after the format word. The caller must store the result over its own
// pointer, because a subtable without characters is freed here and reported as NULL.
tt_cmap4 *tt_get_cmap4(tt_file *ttf, tt_cmap4 *cm)
{
    static const char fn[] = "tt_get_cmap4";

    cm->length = tt_get_ushort(ttf);
    cm->version = tt_get_ushort(ttf);
    cm->segCountX2 = tt_get_ushort(ttf);
    cm->searchRange = tt_get_ushort(ttf);
    cm->entrySelector = tt_get_ushort(ttf);
    cm->rangeShift = tt_get_ushort(ttf);

    int segs = cm->segCountX2 / 2;

    if (segs > 0) {
        // The glyph ids take what the length leaves after 16 bytes of single fields and 8 bytes
        // per segment: length 48 with 3 segments leaves 8 bytes, that is 4 ids. If the length is
        // too small the mask yields a large count instead of a negative one: length 16 with 3
        // segments gives 32756. The tt_need before the id array then measures it against the data.
        cm->numGlyphIds =
            ((cm->length - 16 - 8 * segs) & 0xFFFF) / 2;
        /* the segments and the glyph ids must be there before anything
         * is allocated for them */
        tt_need(ttf, (uint64_t) segs * 8 + 2);
        cm->endCount = (pdc_ushort *) tt_alloc(
            ttf, (size_t) segs * sizeof(pdc_ushort), fn);
        cm->startCount = (pdc_ushort *) tt_alloc(
            ttf, (size_t) segs * sizeof(pdc_ushort), fn);
        cm->idDelta = (pdc_short *) tt_alloc(
            ttf, (size_t) segs * sizeof(pdc_short), fn);
        cm->idRangeOffs = (pdc_ushort *) tt_alloc(
            ttf, (size_t) segs * sizeof(pdc_ushort), fn);

        for (int i = 0; i < segs; i++)
            cm->endCount[i] = tt_get_ushort(ttf);
        // The last segment must end at 0xFFFF. The binary search in tt_unicode2gidx relies on it
        // to find a segment for any 16-bit value.
        if (cm->endCount[segs - 1] != 0xFFFF)
            tt_error(ttf);
        (void) tt_get_ushort(ttf);
        for (int i = 0; i < segs; i++)
            cm->startCount[i] = tt_get_ushort(ttf);
        for (int i = 0; i < segs; i++)
            cm->idDelta[i] = tt_get_short(ttf);
        for (int i = 0; i < segs; i++)
            cm->idRangeOffs[i] = tt_get_ushort(ttf);
        if (cm->numGlyphIds > 0) {
            tt_need(ttf, (uint64_t) cm->numGlyphIds * 2);
            cm->glyphIdArray = (pdc_ushort *) tt_alloc(
                ttf, (size_t) cm->numGlyphIds * sizeof(pdc_ushort), fn);
            for (int i = 0; i < cm->numGlyphIds; i++)
                cm->glyphIdArray[i] = tt_get_ushort(ttf);
        }
    }

    // A lone segment whose start equals its end is just the closing 0xFFFF segment, so the
    // subtable maps no character. Returning NULL makes the font count as having no such cmap. The
    // test for 0 segments comes first because the arrays do not exist then.
    if (segs == 0 || (segs == 1 && cm->startCount[0] == cm->endCount[0])) {
        tt_cleanup_cmap4(ttf, cm);
        return NULL;
    }
    return cm;
}

// Picks at most one Macintosh subtable and one format 4 subtable from the list and sets issymbol,
// haswinuni and hasonlymac from them. Encoding choice, glyph lookup and the array step go by these
// flags, and the OS/2 reader needs the result as well, so this runs before all of them.
void tt_get_tab_cmap(tt_file *ttf)
{
    static const char fn[] = "tt_get_tab_cmap";
    pdc_core *pdc = ttf->pdc;
    pdc_uint32 taboffset = 0;
    tt_tab_cmap *tp = (tt_tab_cmap *) tt_get_tab(ttf, "cmap",
                                                 sizeof(tt_tab_cmap),
                                                 pdc_true, &taboffset);
    pdc_uint32 macoffset = 0, winoffset = 0;

    // Cleared before it is attached: if a later read fails, tt_free_tables must find NULL and not
    // stray pointers.
    memset(tp, 0, sizeof *tp);
    ttf->tab_cmap = tp;

    (void) tt_get_ushort(ttf);
    int n = tt_get_ushort(ttf);

    pdc_logg_cond(pdc, 2, trc_font, "\tSearching for cmap table entries:\n");
    for (int i = 0; i < n; i++) {
        int platform = tt_get_ushort(ttf);
        int encoding = tt_get_ushort(ttf);
        pdc_uint32 suboffset = tt_get_ulong(ttf);
        // Reading the subtable moves the position away, so the place of the next record is kept
        // and restored at the end of the loop body.
        pdc_off_t back = tt_tell(ttf);

        if ((uint64_t) taboffset + suboffset > 0xFFFFFFFFu)
            tt_error(ttf);
        tt_seek(ttf, (pdc_off_t) taboffset + suboffset);
        int format = tt_get_ushort(ttf);

        pdc_logg_cond(pdc, 2, trc_font,
                      "\t\tplatformID: %d,  encodingID: %2d,  "
                      "tableFormat: %2d,  offsetEncTab: 0x%04X\n",
                      platform, encoding, format, (unsigned) suboffset);

        if (encoding == 0 &&
            (platform == 1 || (platform == 0 && format == 0))) {
            if ((format == 0 || format == 6) && tp->mac == NULL) {
                // Attached to tp before it is read, so that an error in the middle leaves it where
                // tt_free_tables finds it. The first Macintosh subtable of format 0 or 6 is kept
                // and later ones are passed over.
                tp->mac = (tt_cmap0_6 *) tt_alloc(ttf, sizeof(tt_cmap0_6),
                                                  fn);
                tp->mac->format = (pdc_ushort) format;
                if (format == 0)
                    tt_get_cmap0(ttf, tp->mac);
                else
                    tt_get_cmap6(ttf, tp->mac);
                macoffset = suboffset;
            } else if (format == 4 && n == 1) {
                if (tp->win != NULL)
                    tt_cleanup_cmap4(ttf, tp->win);
                tp->win = NULL;
                tt_cmap4 *cm = (tt_cmap4 *) tt_alloc(ttf, sizeof(tt_cmap4),
                                                     fn);
                cm->format = 4;
                // A format 4 subtable that is the font's single entry is held in the win slot with
                // encoding 0, so the font is treated as a symbol font further down.
                cm->encodingID = 0;
                /* held while it is read, so that a failure frees it */
                tp->win = cm;
                tp->win = tt_get_cmap4(ttf, cm);
            }
        } else if (format == 4 &&
                   ((platform == 3 &&
                     (encoding == 0 || encoding == 1 || encoding == 4)) ||
                    (platform == 0 && encoding == 3))) {
            // encodingID keeps the encoding number without the platform. A subtable with number 3
            // (Unicode platform) or 4 (Big5) is a stopgap that a later one with number 0 or 1
            // replaces, and a 0 or 1 once stored stays. With the records (0,3) and (3,1), the
            // first is read and then given up for the second.
            if (tp->win == NULL ||
                ((tp->win->encodingID == 3 || tp->win->encodingID == 4) &&
                 encoding < 3)) {
                if (tp->win != NULL)
                    tt_cleanup_cmap4(ttf, tp->win);
                tp->win = NULL;
                tt_cmap4 *cm = (tt_cmap4 *) tt_alloc(ttf, sizeof(tt_cmap4),
                                                     fn);
                cm->format = 4;
                cm->encodingID = (pdc_ushort) encoding;
                tp->win = cm;
                // tt_get_cmap4 may have freed cm, so its result has to overwrite the pointer
                // stored one line earlier.
                tp->win = tt_get_cmap4(ttf, cm);
                if (tp->win != NULL)
                    winoffset = suboffset;
            }
        }
        tt_seek(ttf, back);
    }

    // At most one of the three flags is set. If neither subtable was usable all stay false, and
    // fnt_get_tt_encoding_key then answers pdc_invalidenc.
    ttf->issymbol = tp->win != NULL && tp->win->encodingID == 0;
    ttf->haswinuni = tp->win != NULL && !ttf->issymbol;
    ttf->hasonlymac = tp->mac != NULL && tp->win == NULL;

    if (ttf->hasonlymac) {
        tp->platform = 1;
        tp->encoding = 0;
        tp->format = tp->mac->format;
        tp->offset = macoffset;
        tp->length = tp->mac->length;
    } else if (tp->win != NULL) {
        tp->platform = 3;
        // Reported as encoding 1 for every text font, also when the subtable came from the Unicode
        // platform or is the Big5 one.
        tp->encoding = ttf->issymbol ? 0 : 1;
        if (tp->win->encodingID == 4)
            ttf->hasbig5cmap = pdc_true;
        tp->format = tp->win->format;
        tp->offset = winoffset;
        tp->length = tp->win->length;
        // This changes just the description of the entry in tp. The win subtable stays in place,
        // and tt_unicode2gidx keeps using it.
        if (ttf->issymbol && tp->mac != NULL && macoffset != 0) {
            tp->platform = 1;
            tp->encoding = 0;
            tp->format = tp->mac->format;
            tp->offset = macoffset;
            tp->length = tp->mac->length;
        }
    }

    pdc_logg_cond(pdc, 1, trc_font,
                  "\tUsed cmap table entry:\n\t\tplatformID: %d,  "
                  "encodingID: %2d,  tableFormat: %2d  (%s font)\n",
                  tp->platform, tp->encoding, tp->format,
                  ttf->issymbol ? "symbol" : "text");
    if (ttf->hasbig5cmap)
        pdc_logg_cond(pdc, 1, trc_font, "\t\tCID font with Big5 cmap\n");
}

void tt_get_tab_head(tt_file *ttf)
{
    tt_tab_head *tp = (tt_tab_head *) tt_get_tab(ttf, "head",
                                                 sizeof(tt_tab_head),
                                                 pdc_true, NULL);
    ttf->tab_head = tp;
    tp->version = tt_get_long(ttf);
    tp->fontRevision = tt_get_long(ttf);
    tp->checkSumAdjustment = tt_get_ulong(ttf);
    tp->magicNumber = tt_get_ulong(ttf);
    tp->flags = tt_get_ushort(ttf);
    tp->unitsPerEm = tt_get_ushort(ttf);
    // The dates are 64-bit values with the high half first in the file, so index 1 is the high
    // half and index 0 the low one.
    tp->created[1] = tt_get_ulong(ttf);
    tp->created[0] = tt_get_ulong(ttf);
    tp->modified[1] = tt_get_ulong(ttf);
    tp->modified[0] = tt_get_ulong(ttf);
    tp->xMin = tt_get_short(ttf);
    tp->yMin = tt_get_short(ttf);
    tp->xMax = tt_get_short(ttf);
    tp->yMax = tt_get_short(ttf);
    tp->macStyle = tt_get_ushort(ttf);
    tp->lowestRecPPEM = tt_get_ushort(ttf);
    tp->fontDirectionHint = tt_get_short(ttf);
    tp->indexToLocFormat = tt_get_short(ttf);
    tp->glyphDataFormat = tt_get_short(ttf);

    /* every metric is divided by it */
    if (tp->unitsPerEm == 0)
        tt_error(ttf);
}

void tt_get_tab_hhea(tt_file *ttf)
{
    tt_tab_hhea *tp = (tt_tab_hhea *) tt_get_tab(ttf, "hhea",
                                                 sizeof(tt_tab_hhea),
                                                 pdc_true, NULL);
    ttf->tab_hhea = tp;
    tp->version = tt_get_long(ttf);
    tp->ascender = tt_get_short(ttf);
    tp->descender = tt_get_short(ttf);
    tp->lineGap = tt_get_short(ttf);
    tp->advanceWidthMax = tt_get_short(ttf);
    tp->minLeftSideBearing = tt_get_short(ttf);
    tp->minRightSideBearing = tt_get_short(ttf);
    tp->xMaxExtent = tt_get_short(ttf);
    tp->caretSlopeRise = tt_get_short(ttf);
    tp->caretSlopeRun = tt_get_short(ttf);
    tp->res1 = tt_get_short(ttf);
    tp->res2 = tt_get_short(ttf);
    tp->res3 = tt_get_short(ttf);
    tp->res4 = tt_get_short(ttf);
    tp->res5 = tt_get_short(ttf);
    tp->metricDataFormat = tt_get_short(ttf);
    // The number of full entries in hmtx, not the number of glyphs. tt_get_tab_hmtx sizes its
    // arrays by it, so hhea has to be read first.
    tp->numberOfHMetrics = tt_get_ushort(ttf);
}

void tt_get_tab_maxp(tt_file *ttf)
{
    tt_tab_maxp *tp = (tt_tab_maxp *) tt_get_tab(ttf, "maxp",
                                                 sizeof(tt_tab_maxp),
                                                 pdc_true, NULL);
    // A version 0.5 table stops after the glyph count; clearing first leaves the limits it lacks
    // at 0.
    memset(tp, 0, sizeof *tp);
    ttf->tab_maxp = tp;
    tp->version = tt_get_long(ttf);
    tp->numGlyphs = tt_get_ushort(ttf);

    /* version 0.5 (fonts with CFF outlines) ends here */
    if (tp->version != 0x00005000) {
        tp->maxPoints = tt_get_ushort(ttf);
        tp->maxContours = tt_get_ushort(ttf);
        tp->maxCompositePoints = tt_get_ushort(ttf);
        tp->maxCompositeContours = tt_get_ushort(ttf);
        tp->maxZones = tt_get_ushort(ttf);
        tp->maxTwilightPoints = tt_get_ushort(ttf);
        tp->maxStorage = tt_get_ushort(ttf);
        tp->maxFunctionDefs = tt_get_ushort(ttf);
        tp->maxInstructionDefs = tt_get_ushort(ttf);
        tp->maxStackElements = tt_get_ushort(ttf);
        tp->maxSizeOfInstructions = tt_get_ushort(ttf);
        tp->maxComponentElements = tt_get_ushort(ttf);
        tp->maxComponentDepth = tt_get_ushort(ttf);
    }
    // This copy is the bound for glyph ids in the cmap lookup and in the code arrays, and hmtx and
    // post take their glyph count from it.
    ttf->numGlyphs = tp->numGlyphs;
}

void tt_get_tab_hmtx(tt_file *ttf)
{
    static const char fn[] = "tt_get_tab_hmtx";

    if (ttf->tab_hhea == NULL || ttf->tab_maxp == NULL)
        tt_assert(ttf);

    tt_tab_hmtx *tp = (tt_tab_hmtx *) tt_get_tab(ttf, "hmtx",
                                                 sizeof(tt_tab_hmtx),
                                                 pdc_true, NULL);
    tp->metrics = NULL;
    tp->lsbs = NULL;
    ttf->tab_hmtx = tp;

    int n = ttf->tab_hhea->numberOfHMetrics;
    // The table holds n pairs of width and left bearing, then bare left bearings for the remaining
    // glyphs, which share the last width. 300 glyphs with 298 pairs make 298 * 4 + 2 * 2 = 1196
    // bytes.
    int rest = ttf->numGlyphs - n;

    // At least one pair is required because tt_gidx2width falls back to entry n - 1. More pairs
    // than glyphs would make rest negative and spoil the sizes computed below.
    if (n == 0 || rest < 0)
        tt_error(ttf);
    tt_need(ttf, (uint64_t) n * 4 + (uint64_t) rest * 2);

    tp->metrics = (tt_metric *) tt_alloc(ttf, (size_t) n * sizeof(tt_metric),
                                         fn);
    for (int i = 0; i < n; i++) {
        tp->metrics[i].advanceWidth = tt_get_ushort(ttf);
        tp->metrics[i].lsb = tt_get_short(ttf);
    }
    if (rest > 0) {
        tp->lsbs = (pdc_short *) tt_alloc(ttf,
                                          (size_t) rest * sizeof(pdc_short),
                                          fn);
        for (int i = 0; i < rest; i++)
            tp->lsbs[i] = tt_get_short(ttf);
    }
}

void tt_get_tab_post(tt_file *ttf)
{
    tt_tab_post *tp = (tt_tab_post *) tt_get_tab(ttf, "post",
                                                 sizeof(tt_tab_post),
                                                 pdc_true, NULL);
    ttf->tab_post = tp;
    tp->formatType = tt_get_long(ttf);
    // A 16.16 fixed-point number in degrees: the bytes FF F4 00 00 give -12.0.
    tp->italicAngle = tt_get_long(ttf) / 65536.0;
    tp->underlinePosition = tt_get_short(ttf);
    tp->underlineThickness = tt_get_short(ttf);
    tp->isFixedPitch = tt_get_ulong(ttf);
    tp->minMemType42 = tt_get_ulong(ttf);
    tp->maxMemType42 = tt_get_ulong(ttf);
    tp->minMemType1 = tt_get_ulong(ttf);
    tp->maxMemType1 = tt_get_ulong(ttf);
    // Taken from maxp and not from this table, so maxp has to be read before post.
    tp->numberOfGlyphs = (pdc_ushort) ttf->numGlyphs;
}

/* character collections of the code-page bits 17 to 20 */
static const int tt_cpbit_charcoll[4] = {1, 2, 4, 3};
// Indexed by the collection number, not by the bit number: bit 18 gives 2 and so GB1, bit 19 gives
// 4 and so Korea1, bit 20 gives 3 and so CNS1.
static const char *const tt_charcoll_names[] = {
    "", "Japan1", "GB1", "CNS1", "Korea1"};

// Writes the lowest bit first, so the place of a digit in the line, counted from 0, is its bit
// number.
static void tt_logg_bits(pdc_core *pdc, const char *title, pdc_uint32 v)
{
    pdc_logg(pdc, "%s", title);
    for (int i = 0; i < 32; i++)
        pdc_logg(pdc, "%d", (int) ((v >> i) & 1));
    pdc_logg(pdc, "\n");
}

// The table is optional: without it tab_OS_2 stays NULL and fnt_set_tt_fontvalues uses hhea and
// head instead. The cmap must have been read, since the Big5 flag and the first character code
// come from there.
void tt_get_tab_OS_2(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;

    if (ttf->tab_cmap == NULL)
        tt_assert(ttf);
    tt_tab_OS_2 *tp = (tt_tab_OS_2 *) tt_get_tab(ttf, "OS/2",
                                                 sizeof(tt_tab_OS_2),
                                                 pdc_false, NULL);
    if (tp == NULL)
        return;
    memset(tp, 0, sizeof *tp);
    ttf->tab_OS_2 = tp;

    tp->version = tt_get_ushort(ttf);
    tp->xAvgCharWidth = tt_get_short(ttf);
    tp->usWeightClass = tt_get_ushort(ttf);
    tp->usWidthClass = tt_get_ushort(ttf);
    tp->fsType = tt_get_ushort(ttf);
    tp->ySubscriptXSize = tt_get_short(ttf);
    tp->ySubscriptYSize = tt_get_short(ttf);
    tp->ySubscriptXOffset = tt_get_short(ttf);
    tp->ySubscriptYOffset = tt_get_short(ttf);
    tp->ySuperscriptXSize = tt_get_short(ttf);
    tp->ySuperscriptYSize = tt_get_short(ttf);
    tp->ySuperscriptXOffset = tt_get_short(ttf);
    tp->ySuperscriptYOffset = tt_get_short(ttf);
    tp->yStrikeoutSize = tt_get_short(ttf);
    tp->yStrikeoutPosition = tt_get_short(ttf);
    tp->sFamilyClass = tt_get_short(ttf);
    tt_read(ttf, tp->panose, 10);
    tp->ulUnicodeRange1 = tt_get_ulong(ttf);
    tp->ulUnicodeRange2 = tt_get_ulong(ttf);
    tp->ulUnicodeRange3 = tt_get_ulong(ttf);
    tp->ulUnicodeRange4 = tt_get_ulong(ttf);
    tt_read(ttf, tp->achVendID, 4);
    tp->fsSelection = tt_get_ushort(ttf);
    tp->usFirstCharIndex = tt_get_ushort(ttf);
    tp->usLastCharIndex = tt_get_ushort(ttf);
    tp->sTypoAscender = tt_get_short(ttf);
    tp->sTypoDescender = tt_get_short(ttf);
    tp->sTypoLineGap = tt_get_short(ttf);
    tp->usWinAscent = tt_get_ushort(ttf);
    tp->usWinDescent = tt_get_ushort(ttf);

    // A version 0 table has no code-page fields. They keep the 0 from the memset, so no collection
    // is derived from them below.
    if (tp->version >= 1) {
        tp->ulCodePageRange1 = tt_get_ulong(ttf);
        tp->ulCodePageRange2 = tt_get_ulong(ttf);
    }
    for (int i = 0; i < 4; i++)
        tp->charcolls[i] = (tp->ulCodePageRange1 & (1u << (17 + i)))
                               ? tt_cpbit_charcoll[i] : 0;
    // Slot 3 belongs to bit 20, Traditional Chinese. A font with a Big5 cmap counts as CNS1 even
    // if it does not set that bit.
    if (ttf->hasbig5cmap)
        tp->charcolls[3] = 3;

    if (tp->version >= 2) {
        tp->sxHeight = tt_get_short(ttf);
        tp->sCapHeight = tt_get_short(ttf);
        tp->usDefaultChar = tt_get_ushort(ttf);
        tp->usBreakChar = tt_get_ushort(ttf);
        tp->usMaxContext = tt_get_ushort(ttf);
    } else {
        // Marked as missing and not left at 0, because 0 would look like a height given by the
        // font. fnt_set_tt_fontvalues tests for this mark.
        tp->sxHeight = FNT_MISSING_FONTVAL;
        tp->sCapHeight = FNT_MISSING_FONTVAL;
    }

    tt_cmap4 *win = ttf->tab_cmap->win;

    pdc_logg_cond(pdc, 5, trc_font, "\t\t\tusFirstCharIndex=0x%04X\n",
                  tp->usFirstCharIndex);
    if (win != NULL) {
        pdc_logg_cond(pdc, 5, trc_font, "\t\t\tstartCount[0]=0x%04X\n",
                      win->startCount[0]);
        // The cmap overrules the field in the table. For symbol fonts fnt_set_tt_fontarrays
        // derives the code offset from this value, and it has to agree with the segments that are
        // searched. A stored win subtable has at least one segment, so index 0 exists.
        if (tp->usFirstCharIndex != win->startCount[0])
            tp->usFirstCharIndex = win->startCount[0];
    }

    if (pdc_logg_is_enabled(pdc, 3, trc_font)) {
        tt_logg_bits(pdc, "\t\tulUnicodeRange1 ", tp->ulUnicodeRange1);
        tt_logg_bits(pdc, "\t\tulUnicodeRange2 ", tp->ulUnicodeRange2);
        tt_logg_bits(pdc, "\t\tulUnicodeRange3 ", tp->ulUnicodeRange3);
        tt_logg_bits(pdc, "\t\tulUnicodeRange4 ", tp->ulUnicodeRange4);
        if (tp->version >= 1) {
            tt_logg_bits(pdc, "\t\tulCodePageRange1", tp->ulCodePageRange1);
            tt_logg_bits(pdc, "\t\tulCodePageRange2", tp->ulCodePageRange2);
        }
        pdc_logg(pdc, "\t\tsupported character collections: ");
        const char *sep = "";
        for (int i = 0; i < 4; i++) {
            if (tp->charcolls[i] != 0) {
                pdc_logg(pdc, "%s%s", sep,
                         tt_charcoll_names[tp->charcolls[i]]);
                sep = ", ";
            }
        }
        pdc_logg(pdc, "\n");
    }
}

/* the string of a name record as 8-bit text, or NULL when it is dropped */
static char *tt_get_namestring(tt_file *ttf, const tt_nameref *rec,
                               pdc_uint32 strings)
{
    static const char fn[] = "tt_get_namestring";
    pdc_core *pdc = ttf->pdc;
    pdc_byte *buf;
    char *name;
    int len = rec->length;

    if ((uint64_t) strings + rec->offset > 0xFFFFFFFFu)
        tt_error(ttf);
    tt_seek(ttf, (pdc_off_t) strings + rec->offset);
    // The length is checked against the data before the buffer is requested; the extra byte in the
    // request also keeps an empty record from asking for 0 bytes.
    tt_need(ttf, (uint64_t) len);
    buf = (pdc_byte *) pdc_malloc_tmp(pdc, (size_t) len + 1, fn, NULL, NULL);
    tt_read(ttf, buf, (size_t) len);

    if (rec->platform == 3) {
        int n = len / 2;

        /* names end in PDC_TEXT_PAD zero bytes: one that begins with a
         * UTF-16 mark must not be measured beyond its end */
        name = (char *) pdc_calloc(pdc, (size_t) n + PDC_TEXT_PAD, fn);
        // Windows names are UTF-16BE. The low byte of each unit is kept, and a unit with a
        // non-zero high byte drops the whole name: 00 41 00 72 becomes "Ar", while a name
        // containing U+0141 gives NULL. An odd last byte is ignored.
        for (int i = 0; i < n; i++) {
            if (buf[2 * i] != 0) {
                pdc_free(pdc, name);
                pdc_free_tmp(pdc, buf);
                return NULL;
            }
            name[i] = (char) buf[2 * i + 1];
        }
        name[n] = 0;
    } else {
        name = pdc_strdup_padded(pdc, (const char *) buf, (size_t) len,
                                 pdc_false, fn);
    }
    pdc_free_tmp(pdc, buf);

    // An empty name or the text "00" counts as no name, so the caller can fall back to the other
    // name record.
    if (!strcmp(name, "00") || strlen(name) == 0) {
        pdc_free(pdc, name);
        return NULL;
    }
    return name;
}

// Works in two ways. With utf16fontname set it answers whether this font carries exactly that name
// and keeps no strings. Without it, it stores a full name and a PostScript name, and pdc_false
// means that the table is absent or neither name is usable. Broken data raises the error in both
// cases.
pdc_bool tt_get_tab_name(tt_file *ttf)
{
    static const char fn[] = "tt_get_tab_name";
    pdc_core *pdc = ttf->pdc;
    pdc_uint32 taboffset = 0;
    tt_tab_name *tp = (tt_tab_name *) tt_get_tab(ttf, "name",
                                                 sizeof(tt_tab_name),
                                                 pdc_false, &taboffset);
    if (tp == NULL)
        return pdc_false;
    memset(tp, 0, sizeof *tp);
    ttf->tab_name = tp;

    tp->format = tt_get_ushort(ttf);
    if (tp->format != 0 && tp->format != 65535)
        tt_error(ttf);
    tp->numNameRecords = tt_get_ushort(ttf);
    tp->offsetStrings = tt_get_ushort(ttf);
    if ((uint64_t) taboffset + tp->offsetStrings > 0xFFFFFFFFu)
        tt_error(ttf);
    pdc_uint32 strings = taboffset + tp->offsetStrings;

    pdc_logg_cond(pdc, 1, trc_font,
                  "\tRecords in name table of format %d: %d:\n", tp->format,
                  tp->numNameRecords);
    if (ttf->utf16fontname != NULL)
        pdc_logg_cond(pdc, 1, trc_font,
                      "\tSearching for a host font with Unicode name "
                      "\"%s\"\n", ttf->fontname != NULL ? ttf->fontname : "");

    int n = tp->numNameRecords;
    if (n == 0)
        tt_error(ttf);
    // Six 16-bit fields make 12 bytes per record. All records are loaded before any string,
    // because fetching a string moves the read position away from the list.
    tt_need(ttf, (uint64_t) n * 12);
    tp->namerecords = (tt_nameref *) tt_alloc(ttf,
                                              (size_t) n * sizeof(tt_nameref),
                                              fn);
    for (int i = 0; i < n; i++) {
        tt_nameref *r = &tp->namerecords[i];

        r->platform = tt_get_ushort(ttf);
        r->encoding = tt_get_ushort(ttf);
        r->language = tt_get_ushort(ttf);
        r->namid = tt_get_ushort(ttf);
        r->length = tt_get_ushort(ttf);
        r->offset = tt_get_ushort(ttf);
    }

    // The index of the best record so far for each pass, -1 for none: first name ID 4, the full
    // name, then name ID 6, the PostScript name.
    int chosen[2] = {-1, -1};
    static const int passes[2] = {4, 6};
    pdc_bool producer_read = pdc_false;

    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < n; i++) {
            tt_nameref *r = &tp->namerecords[i];

            if (pass == 0 && pdc_logg_is_enabled(pdc, 5, trc_font))
                pdc_logg(pdc, "\t\t\tplatform=%d encoding=%d language=0x%04X "
                              "nameID=%d length=%d offset=%d\n",
                         r->platform, r->encoding, r->language, r->namid,
                         r->length, r->offset);
            if (pass == 0 && !producer_read && r->platform == 1 &&
                r->encoding == 0 && r->language == 0 && r->namid == 0 &&
                r->length != 0 && ttf->utf16fontname == NULL) {
                producer_read = pdc_true;
                tp->producer = tt_get_namestring(ttf, r, strings);
            }
            if (r->length == 0 || r->namid != passes[pass])
                continue;

            if (ttf->utf16fontname != NULL) {
                // The wanted name is UTF-16BE, so a byte comparison makes sense just for Windows
                // records.
                if (r->platform != 3)
                    continue;
                pdc_logg_cond(pdc, 1, trc_font,
                              "\tUnicode fontname record of %d bytes\n",
                              (int) r->length);
                // Both lengths are in bytes. Comparing them first avoids reading strings that
                // cannot match and lets memcmp use one length for both sides.
                if (r->length != ttf->fnamelen)
                    continue;
                if ((uint64_t) strings + r->offset > 0xFFFFFFFFu)
                    tt_error(ttf);
                tt_seek(ttf, (pdc_off_t) strings + r->offset);
                tt_need(ttf, r->length);
                char *buf = (char *) pdc_malloc_tmp(pdc, r->length, fn, NULL,
                                                    NULL);
                tt_read(ttf, buf, r->length);
                bool same = !memcmp(buf, ttf->utf16fontname, r->length);
                pdc_free_tmp(pdc, buf);
                if (same)
                    return pdc_true;
                continue;
            }

            if (r->platform == 3 || (r->platform == 1 && r->language == 0)) {
                int cur = chosen[pass];

                // Later candidates replace earlier ones until a Windows record in US English
                // (0x409) is held, which then stays. For the sequence Macintosh English, Windows
                // 0x407, Windows 0x409, Windows 0x40C, the third record is used.
                if (cur >= 0 && tp->namerecords[cur].platform == 3 &&
                    tp->namerecords[cur].language == 0x409)
                    continue;
                chosen[pass] = i;
            }
        }
    }

    if (ttf->utf16fontname != NULL)
        return pdc_false;

    if (chosen[0] >= 0)
        tp->englishname4 =
            tt_get_namestring(ttf, &tp->namerecords[chosen[0]], strings);
    if (chosen[1] >= 0)
        tp->englishname6 =
            tt_get_namestring(ttf, &tp->namerecords[chosen[1]], strings);

    // Each name stands in for the other when one is missing. It is duplicated and not shared,
    // because tt_free_tables frees both.
    if (tp->englishname4 == NULL && tp->englishname6 != NULL)
        tp->englishname4 = pdc_strdup(pdc, tp->englishname6);
    if (tp->englishname6 == NULL && tp->englishname4 != NULL)
        tp->englishname6 = pdc_strdup(pdc, tp->englishname4);
    if (tp->englishname4 == NULL) {
        pdc_set_errmsg(pdc, 7078, 0, 0, 0, 0);
        return pdc_false;
    }
    return pdc_true;
}

// Finds out which kind of outlines the font has without reading them. For CFF the position and
// length are noted; otherwise a glyf table that is not empty is enough, and tab_CFF_ stays NULL. A
// font with neither is refused.
pdc_bool tt_get_tab_CFF_(tt_file *ttf)
{
    int idx = tt_tag2idx(ttf, "CFF ");

    if (idx != -1) {
        ttf->tab_CFF_ = (tt_tab_CFF_ *) pdc_malloc(ttf->pdc,
                                                   sizeof(tt_tab_CFF_),
                                                   "tt_get_tab_CFF_");
        ttf->tab_CFF_->offset = ttf->dir[idx].offset;
        ttf->tab_CFF_->length = ttf->dir[idx].length;
        return pdc_true;
    }
    idx = tt_tag2idx(ttf, "glyf");
    if (idx == -1 || ttf->dir[idx].length == 0) {
        pdc_set_errmsg(ttf->pdc, 7076, 0, 0, 0, 0);
        return pdc_false;
    }
    return pdc_true;
}

/* ======================================================================== */
/* font reading                                                             */
/* ======================================================================== */

/* largest member count of a collection that is looked at */
#define TT_MAX_MEMBERS 65536

// Picks one member of a collection and builds a stand-alone font image from it in font->img. The
// member is chosen by a zero-based number after the last colon of fontname or else by its name.
// Returns 1 on success and 0 with a message set; other errors are passed on after cleanup. The
// file is taken over and closed on every path.
int fnt_check_and_read_ttc(pdc_core *pdc, pdc_file *fp, const char *filename,
                           const char *fontname, fnt_font *font, int n_fonts)
{
    static const char fn[] = "fnt_check_and_read_ttc";
    tt_file *ttf = NULL;
    int retval = 0;

    // Without a reader record nobody else would close the file, so it is closed here. From the
    // next step on the record owns it.
    if (pdc_try(pdc, [&] { ttf = fnt_new_tt(pdc, font); })) {
        pdc_fclose(fp);
        pdc_rethrow(pdc);
        return 0;
    }
    int member = -1;
    bool thrown;

    ttf->incore = pdc_false;
    // fnt_new_tt pointed these at the font's present image, which is released further down; in
    // file mode they must not refer to it.
    ttf->img = ttf->end = ttf->pos = NULL;
    ttf->fp = fp;
    ttf->check = pdc_true;
    ttf->filename = filename;
    ttf->fontname = fontname;
    ttf->filesize = pdc_file_size(fp);

    // A return inside the lambda leaves just the lambda, with retval still 0, so the cleanup after
    // it runs for success, refusal and error alike.
    thrown = pdc_try(pdc, [&] {
        /* the member: a number after the last colon, else the name */
        const char *colon = fontname != NULL ? strrchr(fontname, ':') : NULL;

        if (colon != NULL) {
            const char *s = colon + 1;
            int v = 0;

            // Nothing after the colon means the first member. "Name:2" selects the third one, and
            // "My:Font" is no number and is searched for as a name.
            if (*s == 0) {
                member = 0;
            } else {
                bool digits = true;
                for (const char *c = s; *c; c++) {
                    // The limit on v keeps the next step within an int: from at most 100000000 it
                    // reaches at most 1000000009.
                    if (*c < '0' || *c > '9' || v > 100000000) {
                        digits = false;
                        break;
                    }
                    v = 10 * v + (*c - '0');
                }
                if (digits)
                    member = v;
            }
        }
        if (member < 0) {
            const char *u8 = font->utf8name != NULL ? font->utf8name
                                                    : fontname;
            int size = 0;
            char *u16 = u8 != NULL
                ? pdc_utf8_to_utf16(pdc, u8, "utf16be", 0, &size) : NULL;

            if (u16 == NULL) {
                pdc_set_errmsg(pdc, 7074, filename, 0, 0, 0);
                return;
            }
            // Name records carry no byte order mark, so it is cut off the search name. The size
            // shrinks with it because it is compared with the record length.
            if (size >= 2 && (pdc_byte) u16[0] == 0xFE &&
                (pdc_byte) u16[1] == 0xFF) {
                memmove(u16, u16 + 2, (size_t) size - 2);
                size -= 2;
            }
            // Handed to the record, which frees it in fnt_delete_tt. A non-NULL value also
            // switches tt_get_tab_name to searching.
            ttf->utf16fontname = u16;
            ttf->fnamelen = size;
        }

        /* every member's offset-table position must be in the header */
        if (n_fonts > TT_MAX_MEMBERS ||
            12 + 4 * (int64_t) n_fonts > ttf->filesize)
            tt_error(ttf);

        int found = -1;
        for (int i = 0; i < n_fonts; i++) {
            // Drops the directory and name table of the member before. When the loop stops at a
            // match, the directory of that member is still loaded and serves the copying below.
            tt_free_tables(ttf);
            tt_seek(ttf, 12 + 4 * (pdc_off_t) i);
            ttf->offset = tt_get_ulong(ttf);
            tt_seek(ttf, (pdc_off_t) ttf->offset);
            pdc_logg_cond(pdc, 1, trc_font, "\tChecking font #%d \n", i + 1);
            if (!fnt_read_offset_tab(ttf))
                return;
            // A number is matched by position alone and the names are not read. In the name search
            // an empty name accepts the first member.
            if (member >= 0) {
                if (i == member) {
                    found = i;
                    break;
                }
            } else if (ttf->fnamelen == 0 || tt_get_tab_name(ttf)) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            pdc_set_errmsg(pdc, 7074, filename, 0, 0, 0);
            return;
        }

        /* the member's own image: offset table, directory, then every
         * table at a 4-byte boundary; the sum is bounded by the file */
        int n = ttf->n_tables;
        // Header, directory entries and each table rounded up to a multiple of 4: two tables of 10
        // and 8 bytes need 12 + 32 + 12 + 8 = 64 bytes.
        uint64_t size = 12 + 16 * (uint64_t) n;
        uint64_t sumlen = 0;
        for (int i = 0; i < n; i++) {
            const tt_dirent *d = &ttf->dir[i];

            // Each table must lie inside the file before its length enters the sums that decide
            // the allocation. Table offsets in a collection count from the start of the file, not
            // of the member.
            if ((uint64_t) d->offset + d->length > (uint64_t) ttf->filesize)
                tt_error(ttf);
            sumlen += d->length;
            size += ((uint64_t) d->length + 3) & ~(uint64_t) 3;
        }
        /* the tables of one font never overlap */
        if (sumlen > (uint64_t) ttf->filesize || size > 0x7FFFFFFFu)
            tt_error(ttf);

        pdc_byte *img = (pdc_byte *) pdc_calloc(pdc, (size_t) size, fn);
        fnt_cleanup_fontimg(pdc, font);
        // The font owns the image from here on, before it is filled; if a read below fails, the
        // cleanup after the lambda releases it through the font.
        font->img = img;
        font->filelen = (size_t) size;

        tt_seek(ttf, (pdc_off_t) ttf->offset);
        tt_read(ttf, img, 12 + 16 * (size_t) n);
        uint64_t pos = 12 + 16 * (uint64_t) n;
        for (int i = 0; i < n; i++) {
            const tt_dirent *d = &ttf->dir[i];
            // The offset field of entry i: past the header, the earlier entries, and the 4-byte
            // tag and 4-byte checksum of its own entry. The copied directory still holds positions
            // in the collection, so each is overwritten, high byte first, with the place in the
            // new image. With two tables the first gets 44, stored as 00 00 00 2C.
            pdc_byte *e = img + 12 + 16 * i + 8;

            tt_seek(ttf, (pdc_off_t) d->offset);
            tt_read(ttf, img + pos, d->length);
            e[0] = (pdc_byte) (pos >> 24);
            e[1] = (pdc_byte) (pos >> 16);
            e[2] = (pdc_byte) (pos >> 8);
            e[3] = (pdc_byte) pos;
            pos += ((uint64_t) d->length + 3) & ~(uint64_t) 3;
        }
        retval = 1;
    });

    // With check still set, fnt_delete_tt would free just the tables and leave the record and the
    // file open.
    ttf->check = pdc_false;
    fnt_delete_tt(ttf);
    if (thrown) {
        fnt_cleanup_fontimg(pdc, font);
        pdc_rethrow(pdc);
    }
    return retval;
}

// Returns 1 for a usable font, 0 for a failure with a message, and -1 for a file of another kind
// when TrueType was not requested. With fontname NULL the file is just tested and nothing is
// loaded, but font->filename is set all the same. Otherwise the image of the font, or of one
// collection member, ends up in font->img.
int fnt_check_tt_font(pdc_core *pdc, const char *filename,
                      const char *fontname, fnt_font *font,
                      pdc_bool requested)
{
    char fullname[PDC_FILENAMELEN];
    pdc_byte head[12];
    int retval = requested ? 0 : -1;
    int n_fonts = 0;

    pdc_file *fp = pdc_fsearch_fopen(pdc, filename, fullname, "font ",
                                     PDC_FILE_BINARY);
    if (fp == NULL)
        return pdc_check_fopen_errmsg(pdc, requested);

    if (pdc_fread(head, 1, 12, fp) != 12) {
        pdc_fclose(fp);
        if (requested)
            pdc_set_errmsg(pdc, 7062, fullname, 0, 0, 0);
        return retval;
    }
    pdc_logg_cond(pdc, 1, trc_font, "\tLoading TrueType fontfile \"%s\":\n",
                  fullname);

    int test = fnt_test_tt_font(pdc, head, &n_fonts, requested);
    if (test != 1) {
        pdc_fclose(fp);
        if (test == 0)
            pdc_set_errmsg(pdc, 7062, fullname, 0, 0, 0);
        return test;
    }

    bool iscoll = !memcmp(head, "ttcf", 4);

    if (fontname != NULL) {
        if (iscoll) {
            /* the extraction takes the file over and closes it */
            int r = fnt_check_and_read_ttc(pdc, fp, fullname, fontname, font,
                                           n_fonts);
            // The file is already closed at this point, and the font was not found or not
            // accepted; the message comes from the extraction.
            if (r != 1)
                return 0;
        } else {
            size_t len = 0;
            pdc_bool ismem = pdc_false;
            const void *data = NULL;

            if (pdc_try(pdc, [&] {
                    // The header test has consumed 12 bytes, so the file is rewound to get the
                    // whole font.
                    pdc_fseek(fp, 0, SEEK_SET);
                    data = pdc_freadall(fp, &len, &ismem);
                })) {
                pdc_fclose(fp);
                pdc_rethrow(pdc);
                return 0;
            }
            if (data == NULL || len == 0) {
                // Data with ismem set belongs to the file in memory and must not be freed here.
                if (!ismem && data != NULL)
                    pdc_free(pdc, const_cast<void *>(data));
                pdc_fclose(fp);
                pdc_set_errmsg(pdc, 1056, fullname, 0, 0, 0);
                return 0;
            }
            if (font->imgname != NULL)
                pdc_unlock_pvf(pdc, font->imgname);
            fnt_cleanup_fontimg(pdc, font);
            font->img = (pdc_byte *) const_cast<void *>(data);
            font->filelen = len;
            // For a file already in memory img points into that file. imgname records that img is
            // not owned, and the lock marks the file as in use for as long as the font refers to
            // it.
            if (ismem) {
                font->imgname = pdc_strdup(pdc, filename);
                pdc_lock_pvf(pdc, filename);
            }
            pdc_fclose(fp);
        }
    } else {
        pdc_fclose(fp);
    }

    if (font->filename != NULL)
        pdc_free(pdc, font->filename);
    // Cleared before the duplicate is made, so that an error in pdc_strdup does not leave the font
    // with a pointer to freed memory.
    font->filename = NULL;
    font->filename = pdc_strdup(pdc, fullname);
    return 1;
}

// Reads the tables in an order that matters: hmtx needs hhea and maxp, post needs the glyph count
// from maxp, and OS/2 needs the cmap. An error raised on the way ends here as pdc_false and is not
// passed on. Tables read so far stay in ttf until the caller deletes it.
pdc_bool fnt_read_tt(tt_file *ttf)
{
    pdc_bool ok = pdc_false;

    bool thrown = pdc_try(ttf->pdc, [&] {
        // The offset table is read from the current position, while its directory is located from
        // ttf->offset; this seek makes the two agree.
        tt_seek(ttf, (pdc_off_t) ttf->offset);
        if (!fnt_read_offset_tab(ttf))
            return;
        tt_get_tab_cmap(ttf);
        tt_get_tab_head(ttf);
        tt_get_tab_hhea(ttf);
        tt_get_tab_maxp(ttf);
        tt_get_tab_hmtx(ttf);
        if (!tt_get_tab_name(ttf)) {
            /* no name table, or none with a usable name */
            if (ttf->tab_name == NULL)
                pdc_set_errmsg(ttf->pdc, 7078, 0, 0, 0, 0);
            return;
        }
        tt_get_tab_post(ttf);
        tt_get_tab_OS_2(ttf);
        if (!tt_get_tab_CFF_(ttf))
            return;
        ok = pdc_true;
    });
    return thrown ? pdc_false : ok;
}

// Adapts the wanted encoding to the cmap that was found, so the cmap must have been read. A symbol
// font turns an encoding with a number of 0 or above into the built-in one, a font with just a
// Macintosh cmap uses Mac Roman, and a font without a usable cmap gives pdc_invalidenc.
pdc_encoding fnt_get_tt_encoding_key(tt_file *ttf, pdc_encoding inenc)
{
    pdc_encoding outenc = inenc;

    if (ttf->issymbol && (int) inenc >= 0)
        outenc = pdc_builtin;
    if (ttf->hasonlymac && (int) inenc >= (int) pdc_builtin)
        outenc = pdc_macroman;
    if (!ttf->issymbol && !ttf->haswinuni && !ttf->hasonlymac) {
        pdc_logg_cond(ttf->pdc, 1, trc_font,
                      "\tTrueType font contains %s cmap table\n",
                      ttf->tab_cmap != NULL ? "unsupported" : "no");
        return pdc_invalidenc;
    }
    pdc_logg_cond(ttf->pdc, 1, trc_font,
                  "\tEncoding \"%s\" will be determined\n",
                  pdc_get_user_encoding(ttf->pdc, outenc));
    return outenc;
}

// Maps a Unicode value to a glyph id through the format 4 subtable, 0 meaning no glyph. Format 4
// knows 16-bit codes, so just the low 16 bits of usv take part. A font without this subtable gives
// 0 for every value.
int tt_unicode2gidx(tt_file *ttf, int usv, pdc_bool logg)
{
    pdc_core *pdc = ttf->pdc;
    tt_cmap4 *cm = ttf->tab_cmap != NULL ? ttf->tab_cmap->win : NULL;
    pdc_ushort u = (pdc_ushort) usv;
    int gidx = 0;

    if (cm == NULL)
        return 0;
    int n = cm->segCountX2 / 2;

    if (logg)
        pdc_logg(pdc, "\t\t\tUCS2: %04X: ", u);

    /* the first segment whose end is not below u */
    int lo = 0, hi = n;
    // All segments before lo end below u, and the segment at hi, if there is one, does not. This
    // needs the end codes in ascending order.
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (cm->endCount[mid] < u)
            lo = mid + 1;
        else
            hi = mid;
    }
    int i = lo;

    // The segment found may begin above u, in which case u lies in a gap and has no glyph. 0xFFFF
    // belongs to the closing segment and is not a character.
    if (i < n && u >= cm->startCount[i] && u != 0xFFFF) {
        if (logg)
            pdc_logg(pdc, "i=%d start=UCS2: %04X  ", i, cm->startCount[i]);
        if (cm->idRangeOffs[i] != 0) {
            // idRangeOffs is a byte distance counted from its own slot, and the glyph ids begin
            // right behind the n slots. Halving it and subtracting the n - i slots still to pass
            // gives the index into glyphIdArray. With n = 3, i = 1, an offset of 4 and the third
            // code of the segment: 2 + 1 + 2 - 3 = 2.
            int idx = u - cm->startCount[i] + i + cm->idRangeOffs[i] / 2 - n;

            if (logg)
                pdc_logg(pdc, "offs=%d  ", cm->idRangeOffs[i]);
            if (idx < 0 || idx >= cm->numGlyphIds) {
                char hex[16];

                snprintf(hex, sizeof hex, "%04X", u);
                // A bad index costs this one character its glyph and brings a warning; the rest of
                // the font stays usable.
                pdc_warning(pdc, 7077, hex, 0, 0, 0);
                gidx = 0;
            } else {
                gidx = cm->glyphIdArray[idx];
                if (logg)
                    pdc_logg(pdc, "array[%d]=%d  ", idx, gidx);
                // An id of 0 in the array means a missing glyph. Adding the delta would turn it
                // into some unrelated glyph.
                if (gidx != 0)
                    gidx = (gidx + cm->idDelta[i]) & 0xFFFF;
            }
        } else {
            // The addition is modulo 65536, as deltas can be negative: 0x41 with a delta of -29
            // gives glyph 36.
            gidx = (u + cm->idDelta[i]) & 0xFFFF;
        }
        if (logg)
            pdc_logg(pdc, "delta=%d  ", cm->idDelta[i]);
    }
    // Callers index arrays of numGlyphs entries with the result, so an id beyond the last glyph
    // becomes 0.
    if (gidx >= ttf->numGlyphs)
        gidx = 0;
    if (logg) {
        if (gidx == 0)
            pdc_logg(pdc, "==> gidx=0\n");
        else
            pdc_logg(pdc, "gidx=%d  \n", gidx);
    }
    return gidx;
}

/* font units to the 1000-unit glyph space, rounded half away from zero */
static int tt_fu2gs(tt_file *ttf, double v)
{
    // With 2048 units per em, 1024 becomes 500 and -307 becomes -149.9, rounded to -150.
    // tt_get_tab_head has already refused a value of 0 for the divisor.
    double x = v * 1000.0 / ttf->tab_head->unitsPerEm;

    return (int) (x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5));
}

// Gives the advance width in 1/1000 units. Glyphs past the last full hmtx entry share the width of
// that entry, and a negative id is treated as glyph 0.
int tt_gidx2width(tt_file *ttf, int gidx)
{
    if (ttf->tab_hmtx == NULL || ttf->tab_hhea == NULL)
        tt_assert(ttf);

    int n = ttf->tab_hhea->numberOfHMetrics;
    if (gidx >= n)
        gidx = n - 1;
    if (gidx < 0)
        gidx = 0;
    // A fixed width set in the record overrides the font's own widths and is returned unscaled, so
    // it must already be in 1/1000 units.
    if (ttf->monospace)
        return ttf->monospace;
    return tt_fu2gs(ttf, ttf->tab_hmtx->metrics[gidx].advanceWidth);
}

// Copies the metrics into the font record, scaled from font units to 1/1000. head, hhea and hmtx
// must have been read; post and OS/2 may be missing, and fields that would come from post alone
// then keep what the record held before.
void fnt_set_tt_fontvalues(tt_file *ttf)
{
    fnt_font *font = ttf->font;
    fnt_font_metric *m = &font->m;
    tt_tab_head *head = ttf->tab_head;

    pdc_logg_cond(ttf->pdc, 3, trc_font, "\tUnits per EM: %d\n",
                  head->unitsPerEm);

    m->llx = tt_fu2gs(ttf, head->xMin);
    m->lly = tt_fu2gs(ttf, head->yMin);
    m->urx = tt_fu2gs(ttf, head->xMax);
    m->ury = tt_fu2gs(ttf, head->yMax);

    if (ttf->tab_post != NULL) {
        m->italicAngle = ttf->tab_post->italicAngle;
        m->isFixedPitch = ttf->tab_post->isFixedPitch != 0;
        m->underlinePosition = tt_fu2gs(ttf,
                                        ttf->tab_post->underlinePosition);
        m->underlineThickness = tt_fu2gs(ttf,
                                         ttf->tab_post->underlineThickness);
    }

    tt_tab_OS_2 *os2 = ttf->tab_OS_2;
    if (os2 != NULL) {
        font->weight = fnt_check_weight(os2->usWeightClass);
        m->ascender = tt_fu2gs(ttf, os2->sTypoAscender);
        m->descender = tt_fu2gs(ttf, os2->sTypoDescender);
        font->linegap = tt_fu2gs(ttf, os2->sTypoLineGap);
        // If the font gives no height, the value already in the record is left alone, so the
        // scaled mark does not pass for a real height.
        if (os2->sCapHeight != FNT_MISSING_FONTVAL)
            m->capHeight = tt_fu2gs(ttf, os2->sCapHeight);
        if (os2->sxHeight != FNT_MISSING_FONTVAL)
            m->xHeight = tt_fu2gs(ttf, os2->sxHeight);
    }
    // An OS/2 table with weight, ascender, descender and line gap all at 0 is taken as not filled
    // in, and its values just stored are replaced from hhea and head. One non-zero value among the
    // four is enough to keep them.
    if (os2 == NULL ||
        (os2->usWeightClass == 0 && os2->sTypoAscender == 0 &&
         os2->sTypoDescender == 0 && os2->sTypoLineGap == 0)) {
        font->weight = fnt_macfontstyle2weight(head->macStyle);
        m->ascender = tt_fu2gs(ttf, ttf->tab_hhea->ascender);
        m->descender = tt_fu2gs(ttf, ttf->tab_hhea->descender);
        font->linegap = tt_fu2gs(ttf, ttf->tab_hhea->lineGap);
    }

    // Codes without a glyph show glyph 0, so its width is the default.
    m->defwidth = tt_gidx2width(ttf, 0);
}

// Builds the arrays chosen by flags, one entry per code for the encoding in font->enc, and returns
// how many codes have a glyph, or -1 if a symbol font lacks the OS/2 table. The cmap, maxp and
// hmtx data must be there. Arrays from an earlier call are released first.
int fnt_set_tt_fontarrays(tt_file *ttf, int flags)
{
    static const char fn[] = "fnt_set_tt_fontarrays";
    pdc_core *pdc = ttf->pdc;
    fnt_font *font = ttf->font;
    pdc_encoding enc = font->enc;
    int uvoffset = 0;
    int found = 0;

    if (ttf->issymbol) {
        if (ttf->tab_OS_2 == NULL) {
            pdc_set_errmsg(pdc, 7066, 0, 0, 0, 0);
            return -1;
        }
        // Symbol fonts place their codes in a block of the private use area. A first character of
        // 0xF020 gives the offset 0xF000, so that code 0x41 is looked up as U+F041.
        uvoffset = ttf->tab_OS_2->usFirstCharIndex & 0xFF00;
        pdc_logg_cond(pdc, 5, trc_font, "\t\tuvoffset=0x%04X\n", uvoffset);
    }

    font->issymbfont = ttf->issymbol;
    font->numglyphs = ttf->numGlyphs;

    pdc_encodingvector *ev = NULL;
    if (enc == pdc_cid) {
        font->numcodes = 65536;
    } else {
        font->numcodes = 256;
        if ((int) enc >= 0)
            ev = pdc_get_encoding_vector(pdc, enc);
    }

    pdc_encoding workenc = enc;
    pdc_encodingvector *workev = ev;
    // A negative encoding has no vector of its own. If the font has just a Macintosh cmap, the Mac
    // Roman vector stands in, in local variables, and font->enc is not changed.
    if ((int) enc < 0 && ttf->hasonlymac) {
        workenc = pdc_macroman;
        workev = pdc_get_encoding_vector(pdc, pdc_macroman);
    }

    int numcodes = font->numcodes;
    tt_cmap0_6 *mac = ttf->tab_cmap->mac;
    bool logg5 = pdc_logg_is_enabled(pdc, 5, trc_font);
    bool logg7 = pdc_logg_is_enabled(pdc, 7, trc_font);

    tt_free_ptr(pdc, font->code2gid);
    tt_free_ptr(pdc, font->gid2code);
    if (flags & TT_FONT_code2gid)
        font->code2gid = (pdc_ushort *) pdc_calloc(
            pdc, (size_t) numcodes * sizeof(pdc_ushort), fn);
    // This reverse mapping serves the glyph listing in the log. It is built when that log level is
    // on and freed after the listing, so gid2code is NULL when the method returns.
    if (pdc_logg_is_enabled(pdc, 2, trc_font) && font->numglyphs > 0)
        font->gid2code = (pdc_ushort *) pdc_calloc(
            pdc, (size_t) font->numglyphs * sizeof(pdc_ushort), fn);
    if (flags & TT_FONT_m_widths) {
        tt_free_ptr(pdc, font->m.widths);
        font->m.widths = (int *) pdc_calloc(pdc,
                                            (size_t) numcodes * sizeof(int),
                                            fn);
        font->m.numwidths = numcodes;
    }

    for (int c = 0; c < numcodes; c++) {
        int g = 0;
        pdc_ushort u = 0;

        if (workenc == pdc_macroman && mac != NULL) {
            // Both limits are needed: the array has at least 256 entries even for a short run, and
            // a run that was cut short has fewer entries than its header claims. Codes below
            // firstCode read the zeros left there.
            if (c < mac->firstCode + mac->entryCount &&
                c < mac->numGlyphIds)
                g = mac->glyphIdArray[c];
            if (g >= ttf->numGlyphs)
                g = 0;
            u = workev != NULL ? workev->codes[c & 0xFF] : 0;
        } else if (ttf->issymbol) {
            u = (pdc_ushort) (c + uvoffset);
            // The shifted value is written back to the vector, so the listing at the end shows the
            // code that was really looked up.
            if (workev != NULL && c < 256)
                workev->codes[c] = u;
            g = tt_unicode2gidx(ttf, u, logg7);
        } else {
            // Without a vector the code itself is the Unicode value, which is the case for pdc_cid
            // with its 65536 codes. A value of 0 marks an unused code and is not looked up.
            u = workev != NULL ? workev->codes[c & 0xFF]
                               : (pdc_ushort) c;
            if (u != 0)
                g = tt_unicode2gidx(ttf, u, logg7);
        }

        if (g != 0) {
            found++;
            if (font->gid2code != NULL) {
                // 0 stands for no code yet, and the first code that reaches a glyph is kept. If
                // codes 32 and 160 both lead to glyph 3, the entry stays 32 and the second is just
                // logged.
                if (font->gid2code[g] == 0) {
                    font->gid2code[g] = (pdc_ushort) c;
                    if (logg5)
                        pdc_logg(pdc, "\t\tGID: %d -> U+%04X\n", g, u);
                } else if (font->gid2code[g] != c) {
                    pdc_logg_cond(pdc, 2, trc_font,
                                  "\t\tGID: %d: U+%04X vs. U+%04X\n", g,
                                  font->gid2code[g], c);
                }
            }
            if (logg5)
                pdc_logg(pdc, "\t\tU+%04X -> GID: %d\n", u, g);
        }
        // Done for codes without a glyph as well; they get the width of glyph 0.
        if (font->m.widths != NULL && (flags & TT_FONT_m_widths))
            font->m.widths[c] = tt_gidx2width(ttf, g);
        if (font->code2gid != NULL)
            font->code2gid[c] = (pdc_ushort) g;
    }

    if (font->gid2code != NULL) {
        pdc_logg(pdc, "\n\t\tGlyph mapping for %d glyphs:\n",
                 font->numglyphs);
        for (int g = 0; g < font->numglyphs; g++) {
            int code = font->gid2code[g];

            pdc_logg(pdc, "\t\tGID%5d: ", g);
            pdc_logg(pdc, "width=%4d  ", tt_gidx2width(ttf, g));
            // An entry of 0 means that no code reached the glyph, so no code is printed for it;
            // glyph 0 is the exception.
            if (code != 0 || g == 0) {
                if (workev != NULL && code < 256)
                    pdc_logg(pdc, "code=%3d  U+%04X ", code,
                             workev->codes[code]);
                else
                    pdc_logg(pdc, "U+%04X  ", code);
                if (workev != NULL && code < 256 &&
                    workev->chars[code] != NULL)
                    pdc_logg(pdc, "\"%s\"", workev->chars[code]);
            }
            pdc_logg(pdc, "\n");
        }
        tt_free_ptr(pdc, font->gid2code);
    }
    return found;
}

/* ---- CFF tables --------------------------------------------------------- */

namespace {

/* a bounded reader over one table */
struct cff_reader {
    const pdc_byte *p, *end;
    // Stays false once a read has failed, so several reads can be made in a row and tested once.
    bool ok = true;

    // Reads n bytes, high byte first, with n at most 4 to fit the result. If fewer remain, it
    // returns 0 and does not move. As 0 is also a valid value, callers have to look at ok.
    uint32_t get(int n)
    {
        uint32_t v = 0;
        if (end - p < n) {
            ok = false;
            return 0;
        }
        for (int i = 0; i < n; i++)
            v = (v << 8) | *p++;
        return v;
    }
};

/* skips one INDEX; with first set, gives the bounds of its first element */
bool cff_index(cff_reader &r, const pdc_byte *base, const pdc_byte **first,
               const pdc_byte **firstend)
{
    uint32_t count = r.get(2);
    if (!r.ok)
        return false;
    // An empty INDEX consists of the count alone, without an offset size or offsets, so the reader
    // already stands behind it.
    if (count == 0) {
        if (first != NULL)
            *first = *firstend = NULL;
        return true;
    }
    int offsize = (int) r.get(1);
    if (!r.ok || offsize < 1 || offsize > 4)
        return false;
    // There is one more offset than elements, the last one marking the end of the data: 3 elements
    // with 2-byte offsets need 8 bytes. After this check the three offset reads below stay inside
    // the table.
    if ((uint64_t) (r.end - r.p) < ((uint64_t) count + 1) * offsize)
        return false;
    const pdc_byte *offs = r.p;
    cff_reader o{offs, r.end};
    uint32_t o0 = o.get(offsize);
    uint32_t o1 = o.get(offsize);
    o.p = offs + (uint64_t) count * offsize;
    uint32_t olast = o.get(offsize);
    // Offsets count from 1, so the base is one byte before the data. With one element, 1-byte
    // offsets and the values 1 and 5, the element runs from offs + 2 up to offs + 6, which is 4
    // bytes.
    const pdc_byte *data = offs + ((uint64_t) count + 1) * offsize - 1;

    (void) base;
    if (o0 < 1 || olast < o0 || (uint64_t) (r.end - data) < olast ||
        o1 < o0 || o1 > olast)
        return false;
    if (first != NULL) {
        *first = data + o0;
        *firstend = data + o1;
    }
    // Leaves the reader right behind the INDEX, where the next one begins; fnt_is_cid_cff relies
    // on this to get from the names to the Top DICTs.
    r.p = data + olast;
    return true;
}

} // namespace

// Tells whether the CFF table at offset is a CID-keyed font by looking for the ROS operator in its
// first Top DICT. Damaged or truncated data gives pdc_false and no error.
pdc_bool fnt_is_cid_cff(const pdc_byte *img, size_t filelen,
                        pdc_uint32 offset, pdc_uint32 length)
{
    if (img == NULL || (uint64_t) offset + length > filelen || length < 4)
        return pdc_false;

    const pdc_byte *cff = img + offset;
    cff_reader r{cff, cff + length};
    // The third header byte is the header's own size, and the first INDEX begins after it. The
    // length check above guarantees that this byte exists.
    uint32_t hdrsize = cff[2];

    if (hdrsize > length)
        return pdc_false;
    r.p = cff + hdrsize;

    const pdc_byte *top = NULL, *topend = NULL;
    // The first INDEX holds the font names and is skipped; the second holds the Top DICTs, of
    // which the first is examined. An empty second INDEX leaves top at NULL.
    if (!cff_index(r, cff, NULL, NULL) || !cff_index(r, cff, &top, &topend) ||
        top == NULL)
        return pdc_false;

    /* the operators of the Top DICT; ROS (12 30) marks a CID font */
    const pdc_byte *q = top;
    // Operands are stepped over by their encoded length, so a byte 12 or 30 inside a number is not
    // taken for an operator. Bytes that match none of the branches are single-byte numbers. A skip
    // may carry q past topend, which ends the loop.
    while (q < topend) {
        pdc_byte b = *q++;

        if (b == 12) {
            if (q < topend && *q == 30)
                return pdc_true;
            q++;
        } else if (b <= 21) {
            continue;
        } else if (b == 28) {
            q += 2;
        } else if (b == 29) {
            q += 4;
        } else if (b == 30) {
            // A real number is packed in half-bytes and ends with a half-byte of 15, which may be
            // either half. The loop stops at the byte that contains it and the step after it moves
            // past: of E2 A2 5F, the first two are skipped here and 5F ends the number.
            while (q < topend && (*q & 0x0F) != 0x0F && (*q & 0xF0) != 0xF0)
                q++;
            q++;
        } else if (b >= 247 && b <= 254) {
            q++;
        }
    }
    return pdc_false;
}
