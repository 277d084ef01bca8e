/* CID fonts with predefined CMaps: a font loaded with the name of a
 * predefined CMap as its encoding is set up as one of the built-in CJK
 * fonts, and its widths are written into the descendant font. */
#include <cstdlib>
#include <cstring>

#include "p_font.h"
#include "ft_cid.h"
#include "ft_corefont.h"
#include "pc_logging.h"
#include "pc_output.h"

// Sets up a font whose encoding names a predefined CMap, and writes the width array of such a
// font. The first function reuses a matching CID font of the document or fills the given record
// from built-in CJK metrics. Its caller tells the outcomes apart by o_newenc and o_slot: invalid
// means an ordinary encoding, CID with a slot a reused font, CID with -1 a new one. False means a
// recorded error. The second function runs later, when the descendant font is written.
pdc_bool pdf_handle_cidfont(PDF *p, const char *fontname,
                            const char *encoding, pdc_encoding enc,
                            pdf_font *font, int *o_slot,
                            pdc_encoding *o_newenc)
{
    pdc_core *pdc = p->pdc;
    fnt_cmap_info cmap;

    (void) enc;
    *o_slot = -1;
    *o_newenc = pdc_invalidenc;

    /* a CID font of the document that serves the request */
    for (int slot = 0; slot < p->fonts_number; slot++) {
        pdf_font *c = &p->fonts[slot];

        if (c->ft.enc == pdc_cid &&
            c->opt.fontstyle == font->opt.fontstyle &&
            c->opt.embedding == font->opt.embedding &&
            c->apiname != NULL && !strcmp(c->apiname, fontname) &&
            c->ft.cmapname != NULL && !strcmp(c->ft.cmapname, encoding)) {
            *o_slot = slot;
            *o_newenc = pdc_cid;
            return pdc_true;
        }
    }

    int charcoll = fnt_get_predefined_cmap_info(encoding, &cmap);
    if (charcoll == 0)
        return pdc_true;        /* no predefined CMap: an ordinary encoding */
    pdc_logg_cond(pdc, 1, trc_font, "\tPredefined CMap \"%s\" found\n",
                  encoding);

    if (cmap.compatibility > p->compatibility) {
        pdc_set_errmsg(pdc, 2104, encoding,
                       pdc_get_pdfversion(pdc, p->compatibility), 0, 0);
        return pdc_false;
    }
    if (cmap.codesize == 0 && pdc->unicaplang) {
        pdc_set_errmsg(pdc, 2505, 0, 0, 0, 0);
        return pdc_false;
    }

    const fnt_font_metric *metric = NULL;
    int fontcc = fnt_get_preinstalled_cidfont(fontname, &metric);
    bool identity = charcoll == cc_identity;

    // An identity CMap belongs to no collection, so it takes over that of the font and passes the
    // comparison below.
    if (identity)
        charcoll = std::abs(fontcc);

    /* only the built-in CJK fonts have metrics to go with a CMap */
    if (metric == NULL) {
        pdc_set_errmsg(pdc, 2535, 0, 0, 0, 0);
        return pdc_false;
    }
    pdc_logg_cond(pdc, 1, trc_font, "\tStandard CJK font \"%s\" found\n",
                  fontname);
    if (charcoll != std::abs(fontcc) ||
        (fontcc == cc_japanese && cmap.codesize == -2)) {
        pdc_set_errmsg(pdc, 2531, 0, 0, 0, 0);
        return pdc_false;
    }
    // These fonts are known by their metrics alone, so embedding is refused.
    if (font->opt.embedding) {
        pdc_set_errmsg(pdc, 2532, 0, 0, 0, 0);
        return pdc_false;
    }

    int supplement = identity ? -1 : fnt_get_supplement(&cmap,
                                                        p->compatibility);

    font->supplement = supplement;
    // CIDs count from 0, so the number of codes is one more than the highest CID.
    font->ft.numcodes = fnt_get_maxcid(charcoll, supplement) + 1;
    font->passthrough = pdc_true;
    font->codesize = 0;
    font->ft.vertical = cmap.vertical ? pdc_true : pdc_false;
    if (font->ft.cmapname != NULL)
        pdc_free(pdc, font->ft.cmapname);
    // Cleared first, so that an exception from the copy does not leave a freed pointer in the
    // record.
    font->ft.cmapname = NULL;
    font->ft.cmapname = pdc_strdup(pdc, encoding);
    // A name set earlier is kept; pdf_put_font writes this one into the file.
    if (font->outcmapname == NULL)
        font->outcmapname = pdc_strdup(pdc, encoding);
    // Marks the record for the search at the top, which lets a later request with the same name,
    // CMap, style and embedding find it.
    font->ft.enc = pdc_cid;
    font->iscidfont = pdc_true;

    fnt_fill_font_metric(pdc, &font->ft, pdc_false, metric);
    font->widthsmissing = pdc_true;

    pdc_logg_cond(pdc, 1, trc_font,
                  "\n\t%s CJK font: \"%s\"\n\tPredefined CMap: \"%s\"\n"
                  "\tOrdering: \"%s\"\n\tSupplement: %d\n",
                  font->ft.isstdfont ? "Adobe Standard" : "Custom", fontname,
                  encoding, fnt_get_ordering_cid(font->ft.m.charcoll),
                  supplement);

    *o_newenc = pdc_cid;
    return pdc_true;
}

void pdf_put_cidglyph_widths(PDF *p, pdf_font *font)
{
    pdc_output *out = p->out;

    if (font->opt.monospace) {
        /* 1000 is the default width of CID fonts */
        if (font->opt.monospace != 1000)
            pdc_printf(out, "/DW %d\n", font->opt.monospace);
        return;
    }

    const char *const *pieces = fnt_get_cid_widths_array(p->pdc, &font->ft);
    // Without an array no /W is written, and a reader then uses the default width of 1000.
    if (pieces == NULL)
        return;
    pdc_puts(out, "/W");
    pdc_puts(out, "[");
    for (int i = 0; i < FNT_CID_WIDTH_PIECES; i++)
        pdc_puts(out, pieces[i]);
    pdc_puts(out, "]\n");
}
