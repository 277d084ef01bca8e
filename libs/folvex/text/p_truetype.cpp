/* TrueType and OpenType fonts as PDF fonts: the tables of the font image
 * decide the font type, the encoding the font is really used with and how
 * a symbol font is addressed; what cannot work is refused; names, metrics,
 * the code-to-glyph array and the widths go into the font record. */
#include <cstring>

#include "p_font.h"
#include "p_util.h"
#include "ft_truetype.h"
#include "pc_logging.h"
#include "pc_util.h"

namespace {

/* deletes the reader record (a pdf_owner's release) */
void release_tt(PDF *, void *ttf)
{
    fnt_delete_tt((tt_file *) ttf);
}

/* the body: true, or false with the reason recorded; reader errors that
 * are not caught by the reading sequence are thrown */
pdc_bool tt_make_font(PDF *p, pdf_font *font, tt_file *ttf,
                      const char *fontname, pdc_encoding enc)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;

    /* font type */
    if (ttf->tab_CFF_ != NULL) {
        ft->m.type = fnt_Type1C;
        font->cff_offset = (long) ttf->tab_CFF_->offset;
        font->cff_length = ttf->tab_CFF_->length;
        /* the table is embedded straight from the image */
        if ((uint64_t) ttf->tab_CFF_->offset + ttf->tab_CFF_->length >
            (uint64_t) ft->filelen)
            tt_error(ttf);
        if (fnt_is_cid_cff(ft->img, ft->filelen, ttf->tab_CFF_->offset,
                           ttf->tab_CFF_->length)) {
            pdc_set_errmsg(pdc, 7004,
                           fnt_get_pdf_fonttype_desc(fnt_CIDFontType0C), 0,
                           0, 0);
            return pdc_false;
        }
    } else {
        ft->m.type = fnt_TrueType;
        if (tt_tag2idx(ttf, "glyf") == -1 || tt_tag2idx(ttf, "loca") == -1)
            tt_error(ttf);
    }

    if (ttf->numGlyphs <= 1) {
        pdc_set_errmsg(pdc, 7076, 0, 0, 0, 0);
        return pdc_false;
    }

    /* a character collection asked for through a predefined CMap */
    if (ft->m.charcoll != 0) {
        if (ft->m.type == fnt_Type1C) {
            pdc_set_errmsg(pdc, 2535, 0, 0, 0, 0);
            return pdc_false;
        }
        bool any = false, found = false;

        if (ttf->tab_OS_2 != NULL) {
            for (int i = 0; i < 4; i++) {
                int cc = ttf->tab_OS_2->charcolls[i];

                if (cc != 0)
                    any = true;
                if (cc == ft->m.charcoll)
                    found = true;
            }
        }
        if (!found) {
            pdc_set_errmsg(pdc, any ? 2531 : 2535, 0, 0, 0, 0);
            return pdc_false;
        }
        if (font->outcmapname != NULL) {
            ttf->charcoll = ft->m.charcoll;
            enc = pdc_cid;
        }
    }

    /* the encoding the font can serve */
    pdc_encoding key = fnt_get_tt_encoding_key(ttf, enc);
    if (key == pdc_invalidenc) {
        pdc_set_errmsg(pdc, 7064, 0, 0, 0, 0);
        return pdc_false;
    }
    if (key != enc) {
        if (font->encapiname == NULL || strcmp(font->encapiname, "auto"))
            pdc_warning(pdc, 2504, pdf_get_encoding_name(p, key, font), 0, 0,
                        0);
        enc = key;
    }

    ft->enc = enc;
    ft->issymbfont = ttf->issymbol;
    font->hasnomac = ttf->tab_cmap == NULL || ttf->tab_cmap->mac == NULL;

    /* a symbol font gets an 8-bit encoding of its own for the arrays */
    pdc_bool fontspecific = pdc_false;
    if (enc == pdc_builtin) {
        if (!ft->issymbfont) {
            pdc_set_errmsg(pdc, 2502, 0, 0, 0, 0);
            return pdc_false;
        }
        (void) pdf_create_font_encoding(p, enc, font, fontname, pdc_true);
        font->symenc = ft->enc;
        fontspecific = pdc_true;
    }

    if (enc == pdc_ebcdic || enc == pdc_ebcdic_37 ||
        enc == pdc_ebcdic_winansi)
        font->towinansi = pdc_winansi;

    /* names: the PostScript name is the font's name in the PDF, in the
     * font dictionary and in the descriptor alike */
    tt_tab_name *names = ttf->tab_name;
    if (ft->m.name != NULL)
        pdc_free(pdc, ft->m.name);
    ft->m.name = NULL;
    ft->m.name = pdc_strdup(pdc, names->englishname6);
    if (ft->name != NULL)
        pdc_free(pdc, ft->name);
    ft->name = NULL;
    ft->name = pdc_strdup(pdc, names->englishname6);

    /* the licence bits 0 to 3 hold 2 for restricted embedding */
    if (font->opt.embedding && ttf->tab_OS_2 != NULL &&
        (ttf->tab_OS_2->fsType & 0x000F) == 2) {
        pdc_set_errmsg(pdc, 7068, 0, 0, 0, 0);
        return pdc_false;
    }
    ft->embedded = font->opt.embedding;

    pdc_logg_cond(pdc, 1, trc_font,
                  "\tFull font name: \"%s\"\n\tPostScript font name: \"%s\"\n"
                  "\tFont embedding: %s\n\tVertical font: %s\n",
                  names->englishname4, names->englishname6,
                  font->opt.embedding ? "true" : "false",
                  ft->vertical ? "true" : "false");
    if (names->producer != NULL)
        pdc_logg_cond(pdc, 1, trc_font, "\tFont producer: \"%s\"\n",
                      names->producer);
    pdc_logg_cond(pdc, 1, trc_font, "\tNumber of Glyphs: %d\n",
                  ttf->numGlyphs);

    fnt_set_tt_fontvalues(ttf);

    int found = fnt_set_tt_fontarrays(ttf, TT_FONT_code2gid |
                                               TT_FONT_m_widths);
    if (found == -1) {
        pdc_set_errmsg(pdc, 7066, 0, 0, 0, 0);
        return pdc_false;
    }
    if (fontspecific)
        ft->enc = pdc_builtin;
    if (found == 0) {
        pdc_set_errmsg(pdc, 2502, 0, 0, 0, 0);
        return pdc_false;
    }
    return pdc_true;
}

} // namespace

int pdf_get_metrics_tt(PDF *p, pdf_font *font, const char *fontname,
                       pdc_encoding enc, const char *filename)
{
    pdc_core *pdc = p->pdc;
    /* the reader record, deleted however the call is left */
    pdf_owner guard(p, fnt_new_tt(pdc, &font->ft), release_tt);
    tt_file *ttf = (tt_file *) guard.get();

    ttf->filename = filename;
    ttf->fontname = fontname;
    ttf->incore = pdc_true;
    ttf->monospace = font->opt.monospace;

    if (!fnt_read_tt(ttf))
        return 0;
    if (!tt_make_font(p, font, ttf, fontname, enc))
        return 0;

    fnt_delete_tt((tt_file *) guard.release());
    return pdf_make_fontflag(p, font) ? 1 : 0;
}
