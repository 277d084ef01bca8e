/* Fitted text lines and boxed text.
 *
 * A fitted line is one text placed at a reference point: in a fit box or
 * without one, scaled or condensed by a fit method, positioned relative to
 * the box, aligned on a character, rotated and orientated, with an optional
 * frame, clipping, matchbox and link.  The blind form of the same
 * computation measures the line for PDF_info_textline.
 *
 * Boxed text is the older way of setting text into a rectangle: lines are
 * broken at spaces and line ends and aligned left, right or centred, or
 * justified by word spacing; the number of bytes that did not fit is
 * returned.
 *
 * Matrices are row-vector matrices as in PDF: pdc_multiply_matrix(M, N)
 * makes N the product M · N, so "prepend" below means that the new step
 * acts first on the text. */
#include "p_textfit.h"

#include <cmath>
#include <cstring>

#include "p_document.h"
#include "p_font.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "p_mbox.h"
#include "p_text.h"
#include "p_util.h"
#include "pc_core.h"
#include "pc_encoding.h"
#include "pc_geom.h"
#include "pc_logging.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_util.h"

/* ======================================================================== */
/* the option table                                                         */
/* ======================================================================== */

/* the font styles a text line may load its font with */
static const pdc_keyconn pdf_textline_fontstyle_keylist[] = {
    {"Normal", fnt_Normal},
    {"Bold", fnt_Bold},
    {"Italic", fnt_Italic},
    {"BoldItalic", fnt_BoldItalic},
    {NULL, 0}
};

#define PDF_TEXTLINE_REFUSED pdc_optflag_refused

// The table joins three groups of rows with the font rows below. The text rows end without a
// comma, so one is written after their macro, while the two fit macros bring their own. One parsed
// list then serves the font, text and fit readers in turn, which is why a single option string can
// mix the three kinds.
const pdc_defopt pdf_fit_textline_options[] = {
    PDF_TEXT_OPTIONS,

    PDF_FIT_OPTIONS
    PDF_FIT_TEXTLINE_OPTIONS

    /* a font loaded for this line */
    {"encoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, NULL},
    {"fontname", pdc_stringlist, pdc_optflag_asname, 1, 1, 1.0, 128.0,
     NULL},
    {"autocidfont", pdc_booleanlist, PDF_TEXTLINE_REFUSED, 1, 1, 0, 0, NULL},
    {"autosubsetting", pdc_booleanlist, PDF_TEXTLINE_REFUSED, 1, 1, 0, 0,
     NULL},
    {"embedding", pdc_booleanlist, 0, 1, 1, 0, 0, NULL},
    {"fontstyle", pdc_keywordlist, 0, 1, 1, 0, 0,
     pdf_textline_fontstyle_keylist},
    {"fontwarning", pdc_booleanlist, pdc_optflag_deprecated, 1, 1, 0, 0,
     NULL},
    {"monospace", pdc_integerlist, 0, 1, 1, 1, 2048, NULL},
    {"ascender", pdc_integerlist, 0, 1, 1, -2048, 2048, NULL},
    {"descender", pdc_integerlist, 0, 1, 1, -2048, 2048, NULL},
    {"capheight", pdc_integerlist, 0, 1, 1, -2048, 2048, NULL},
    {"xheight", pdc_integerlist, 0, 1, 1, -2048, 2048, NULL},
    {"linegap", pdc_integerlist, 0, 1, 1, -2048, 2048, NULL},
    {"subsetlimit", pdc_doublelist,
     PDF_TEXTLINE_REFUSED | pdc_optflag_percent, 1, 1, 0, 100, NULL},
    {"subsetminsize", pdc_doublelist, PDF_TEXTLINE_REFUSED, 1, 1, 0, 1e18,
     NULL},
    {"subsetting", pdc_booleanlist, PDF_TEXTLINE_REFUSED, 1, 1, 0, 0, NULL},
    {"unicodemap", pdc_booleanlist, PDF_TEXTLINE_REFUSED, 1, 1, 0, 0, NULL},
    {"embedopentype", pdc_booleanlist, PDF_TEXTLINE_REFUSED, 1, 1, 0, 0,
     NULL},
    {"skipposttable", pdc_booleanlist, PDF_TEXTLINE_REFUSED, 1, 1, 0, 0,
     NULL},
    {"dropcorewidths", pdc_booleanlist, 0, 1, 1, 0, 0, NULL},
    {"keepnative", pdc_booleanlist, PDF_TEXTLINE_REFUSED, 1, 1, 0, 0, NULL},
    {"vertical", pdc_booleanlist, PDF_TEXTLINE_REFUSED, 1, 1, 0, 0, NULL},
    {"replacementchar", pdc_unicharlist, PDF_TEXTLINE_REFUSED, 1, 1, 0,
     1114111, NULL},
    {"metadata", pdc_stringlist, PDF_TEXTLINE_REFUSED, 1, 1, 0,
     2147483647.0, NULL},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0, 0, pdf_errpol_keylist},

    PDC_OPT_TERMINATE
};

/* ======================================================================== */
/* helpers                                                                  */
/* ======================================================================== */

namespace {

// Turns an option number into its bit in the text option masks. The shift is done on an unsigned
// one, so numbers 0 to 31 are valid; a higher number would need a wider mask.
inline unsigned bit(int code)
{
    return 1u << code;
}

/* the matrix in force, or the identity where no drawing state exists */
pdc_matrix current_ctm(PDF *p)
{
    // The matrix is returned by value, so a caller can take it before pdf__restore and go on using
    // it when that save level is gone.
    pdc_matrix m;
    pdf_ppt *ppt = p->curr_ppt;

    if (ppt != NULL)
        return ppt->gstate[ppt->sl].ctm;
    pdc_identity_matrix(&m);
    return m;
}

/* the current text options, or the defaults where no drawing state holds
 * any */
void copy_current_text_options(PDF *p, pdf_text_options *to)
{
    // The whole record is copied, so the options of one call can be changed without touching the
    // current ones. The pointers in the copy would still refer to data of the earlier call, which
    // is why they are cleared below.
    if (p->curr_ppt != NULL && p->curr_ppt->currto != NULL)
        *to = *p->curr_ppt->currto;
    else
        pdf_init_text_options(p, to);
    /* per-call data never carries over */
    to->xadvancelist = NULL;
    to->xshifts = NULL;
    to->nglyphs = 0;
    to->link = NULL;
    to->linktype = NULL;
    to->text = NULL;
    to->textlen = 0;
}

/* the font size in force before the call's options change it */
pdc_scalar current_fontsize(PDF *p)
{
    // Read from the current options and not from the record of the call, because there a
    // percentage has already taken the place of the size.
    if (p->curr_ppt != NULL && p->curr_ppt->currto != NULL)
        return p->curr_ppt->currto->fontsize;
    return PDF_FONTSIZE_UNSET;
}

/* N := T · N for a translation, rotation or scaling T */
void prepend_translation(pdc_scalar tx, pdc_scalar ty, pdc_matrix *n)
{
    // Example: with N a translation by (100, 50), prepending a scaling by 2 sends the point (1, 1)
    // first to (2, 2) and then to (102, 52). The earlier translation is not scaled.
    pdc_matrix t;

    pdc_translation_matrix(tx, ty, &t);
    pdc_multiply_matrix(&t, n);
}

// Callers multiply the angle by the y direction, so that a turn keeps its visible sense when the y
// axis points down.
void prepend_rotation(pdc_scalar degrees, pdc_matrix *n)
{
    pdc_matrix t;

    pdc_rotation_matrix(degrees, &t);
    pdc_multiply_matrix(&t, n);
}

void prepend_scaling(pdc_scalar sx, pdc_scalar sy, pdc_matrix *n)
{
    pdc_matrix t;

    pdc_scale_matrix(sx, sy, &t);
    pdc_multiply_matrix(&t, n);
}

/* writes m into the content stream and continues with the identity */
void write_matrix(PDF *p, pdc_matrix *m)
{
    // Once written, m is part of the matrix in force. Without the reset, the steps already written
    // would take effect a second time when the next matrix goes out.
    pdf_concat_raw(p, m);
    pdc_identity_matrix(m);
}

/* The fit options own their matchbox; it goes whatever way the call ends. */
struct fit_guard {
    // Some callers also clean the record up themselves as soon as the fit is done, and the
    // destructor then runs on it again. The cleanup therefore has to accept a record that was
    // already cleaned.
    PDF *p;
    pdf_fit_options *fit;
    ~fit_guard() { pdf_cleanup_fit_options(p, fit); }
};

/* The texts of font options read from a list are owned by the record
 * until the font loader takes them. */
struct fontopt_guard {
    // Setting fo to NULL disarms the guard. That must happen before the loader is called, since
    // from then on the texts are the loader's to release.
    PDF *p;
    pdf_font_options *fo;
    ~fontopt_guard()
    {
        if (fo != NULL)
            pdf_cleanup_font_options(p, fo);
    }
};

/* one boxheight value of a matchbox as a length */
pdc_scalar boxheight_extent(pdc_scalar value, const pdf_text_options *to,
                            pdc_scalar xheight, pdc_scalar descender,
                            pdc_scalar capheight, pdc_scalar ascender)
{
    // Positive values are plain lengths. Zero and negative values are compared with the keyword
    // codes, so a code has to be a whole number not above zero to reach the switch; a value that
    // matches none of them counts as no extent.
    if (value > 0)
        return value;
    switch ((int) value) {
    case PDF_BOXHEIGHT_TEXTRISE: return to->textrise;
    case PDF_BOXHEIGHT_XHEIGHT: return xheight;
    // The font's descender is normally negative, and the extent below the baseline has to be
    // positive: with a size of 10 and a descender of -200 the scaled value is -2 and the extent 2.
    case PDF_BOXHEIGHT_DESCENDER: return -descender;
    case PDF_BOXHEIGHT_CAPHEIGHT: return capheight;
    case PDF_BOXHEIGHT_ASCENDER: return ascender;
    case PDF_BOXHEIGHT_FONTSIZE: return to->fontsize;
    case PDF_BOXHEIGHT_LEADING: return to->leading;
    default: return 0;
    }
}

/* the alignment character in the code space of the converted text; -1
 * when the font or encoding does not have it */
int alignchar_code(PDF *p, pdf_font *font, int charlen, pdc_ushort uv)
{
    // The result is compared with characters of the converted text while measuring, so it must be
    // in the same code space: a glyph id, the Unicode value itself or a byte of an 8-bit encoding.
    // The caller takes a result below 1 as a character that cannot be searched for.
    pdc_encoding enc = font->ft.enc;

    switch (enc) {
    case pdc_glyphid:
        return pdf_get_code_or_glyphid(p, font, NULL, uv);
    case pdc_builtin:
        return -1;
    case pdc_unicode:
    case pdc_cid:
        return uv;
    default:
        if (enc >= 0 && charlen == 1) {
            pdc_encodingvector *ev = pdc_get_encoding_vector(p->pdc, enc);

            return ev != NULL ? pdc_get_encoding_bytecode(p->pdc, ev, uv)
                              : -1;
        }
        return uv;
    }
}

} /* namespace */

/* ======================================================================== */
/* the fontsize option of other option lists                                */
/* ======================================================================== */

int pdf_get_fontsize_option(PDF *p, int font, pdc_resopt *resopts,
                            pdc_scalar *fontsize)
{
    // Returns the number of values found. With 0 the caller's *fontsize stays as it was, so a
    // default can be stored there before the call.
    pdc_scalar *values = NULL;
    int n = pdc_get_optvalues("fontsize", resopts, NULL, &values);

    if (n == 0 || values == NULL)
        return 0;

    if (n == 1) {
        *fontsize = values[0];
        return n;
    }

    /* a metric keyword and the size that metric is to have */
    pdf_check_handle(p, font, pdc_fonthandle);

    // The handle has to be checked before this line, because the font number is used directly as
    // an index.
    const fnt_font_metric *m = &p->fonts[font].ft.m;
    pdc_scalar metric = 1000;

    // Body height falls into the default and keeps the metric at 1000, so the given size is used
    // unchanged. For a cap height of 700 and a wanted height of 14 the result is 14 * 1000 / 700 =
    // 20.
    switch ((int) values[0]) {
    case PDF_FS_XHEIGHT: metric = m->xHeight; break;
    case PDF_FS_CAPHEIGHT: metric = m->capHeight; break;
    case PDF_FS_ASCENDER: metric = m->ascender; break;
    default: break;
    }
    *fontsize = values[1] * 1000 / metric;
    return n;
}

/* ======================================================================== */
/* fitted text lines: options                                               */
/* ======================================================================== */

pdc_resopt *pdf_parse_fittextline_optlist(PDF *p, pdf_text_options *to,
                                          pdf_fit_options *fit,
                                          const char *optlist)
{
    // Stays NULL when the option list is NULL or empty, and is returned like that. The text
    // options in *to must already hold their defaults, while the fit options are initialised here.
    pdc_resopt *resopts = NULL;
    pdf_font_options fo;

    pdf_init_fit_options(p, pdc_false, fit);
    fit->flags |= PDF_FIT_TEXTLINE;

    /* the current font defaults, read as a text call reads them */
    if (p->currfo != NULL)
        fo = *p->currfo;
    else
        pdf_init_font_options(p, &fo);
    // The copied record shares these two pointers with the current font defaults. They are cleared
    // so that the guard's cleanup does not get texts that belong to the defaults.
    fo.fontname = NULL;
    fo.encoding = NULL;
    // With an empty mask, the test for a font name and an encoding further down sees what this
    // list has set and not what was left from the defaults.
    fo.mask = 0;
    fo.flags |= 4;

    fontopt_guard guard = {p, &fo};

    if (optlist != NULL && *optlist != '\0') {
        pdc_clientdata cdata;

        std::memset(&cdata, 0, sizeof cdata);
        pdf_set_clientdata(p, &cdata);
        resopts = pdc_parse_optionlist(p->pdc, optlist,
                                       pdf_fit_textline_options, &cdata,
                                       pdc_true);
        pdf_get_font_options(p, &fo, resopts);
        pdf_get_text_options(p, to, resopts);
        pdf_get_fit_options(p, pdc_false, fit, resopts);
    }

    // A font is loaded here when the list names both a font and an encoding. With one of them
    // alone, the font handle of the text options stays in use.
    if ((fo.mask & (1 << fo_fontname)) && (fo.mask & (1 << fo_encoding))) {
        /* the loader releases the option texts, whatever it returns */
        guard.fo = NULL;
        // Done after the text options were read, so a font loaded by name wins over a font handle
        // given in the same list. Should the handle come back as -1, the check in
        // pdf_parse_textline_options stops the call.
        to->font = pdf_load_font_internal(p, &fo);
        to->mask |= bit(to_font);
        to->fontset |= 4;
    }
    return resopts;
}

pdc_bool pdf_parse_textline_options(PDF *p, const char *text, int len,
                                    pdf_text_options *to,
                                    pdf_fit_options *fit,
                                    const char *optlist)
{
    // The check receives the address of the text pointer and may replace it, so the pointer is
    // stored in the options afterwards. Empty text returns before *to and *fit are touched, and
    // callers then have nothing to place.
    len = pdc_check_text_length(p->pdc, &text, len, PDF_MAXTEXTSIZE);
    if (len == 0)
        return pdc_false;

    // The order matters: the copy clears the text fields, so text and length are set after it, and
    // the option list is read last to override the copied settings.
    copy_current_text_options(p, to);
    to->text = (char *) text;
    to->textlen = len;

    (void) pdf_parse_fittextline_optlist(p, to, fit, optlist);

    // Tested after the list was read, because the font and its size may come from the list as well
    // as from the current options.
    if (to->font == -1)
        pdc_error(p->pdc, 2238, NULL, NULL, NULL, NULL);
    if (to->fontsize == PDF_FONTSIZE_UNSET)
        pdc_error(p->pdc, 2237, NULL, NULL, NULL, NULL);
    return pdc_true;
}

/* ======================================================================== */
/* fitted text lines: the computation                                       */
/* ======================================================================== */

pdc_bool pdf_fit_textline_internal(PDF *p, pdf_fitres *fitres,
                                   pdf_text_options *to,
                                   pdf_fit_options *fit, pdc_matrix *matrix)
{
    // With fitres the line is measured and nothing is written; without it the line is drawn.
    // Drawing concatenates matrices and may set a clipping path, so the caller has to enclose it
    // in a save and restore. The given matrix replaces the current one for measured results and
    // has no effect on drawing. Percentages in *to are resolved in place. False means that the
    // text could not be converted or the alignment character was refused.
    pdc_core *pdc = p->pdc;
    pdc_bool logg5 = pdc_logg_is_enabled(pdc, 5, trc_text);
    // The font number is used as an index without a check here, so callers must have made sure
    // that a font is set.
    pdf_font *currfont = &p->fonts[to->font];
    pdc_bool blind = fitres != NULL;
    pdc_bool vertical = currfont->ft.vertical;
    pdc_bool verbose = blind ? fitres->verbose : pdc_true;
    pdc_scalar ydir = p->ydirection;
    pdc_matrix ctm = matrix != NULL ? *matrix : current_ctm(p);

    /* 2. the reference of a percentage font size */
    int quarter = fit->orientate / 90;
    // These are the sizes of the full box. A percentage font size refers to them and not to the
    // area inside the margins, which is worked out later.
    pdc_scalar boxwidth = fit->boxsize[0];
    pdc_scalar boxheight = fit->boxsize[1];
    // Turned by 90 or 270 degrees, the height of the text runs along the width of the box. In a
    // box of 200 by 50 a font size of 50% gives 25 for upright text and 100 for turned text.
    pdc_scalar fontsizeref = (quarter % 2) ? boxwidth : boxheight;

    if ((to->mask & bit(to_fontsize)) && (to->pcmask & bit(to_fontsize)) &&
        fontsizeref == 0) {
        /* no box in that direction: a fraction of the size in force */
        fontsizeref = current_fontsize(p);
        if (fontsizeref == PDF_FONTSIZE_UNSET)
            pdc_error(pdc, 2237, NULL, NULL, NULL, NULL);
    }
    (void) pdf_calculate_text_options(p, to, pdc_false, 1.0, PDC_FLOAT_PREC,
                                      fontsizeref);
    /* a percentage of nothing leaves no size to fit with */
    pdc_check_number_zero(pdc, "fontsize", to->fontsize);

    /* 3. */
    if (!blind)
        pdf_set_text_options(p, to);

    /* 4. the text in font codes */
    pdc_byte *utext = NULL;
    int ulen = 0, charlen = 1;

    if (!pdf_check_textstring(p, to->text, to->textlen, PDF_TEXT_TEMPMEMORY,
                              to, fitres, &utext, &ulen, &charlen, verbose))
        return pdc_false;

    /* 5. */
    int nchars = ulen / charlen;
    // The advance list should hold one entry per character, so the byte count is divided by the
    // bytes per character: 10 bytes at 2 per character make 5. A different count leads to a
    // warning, and the fit goes on.
    if (to->nglyphs > 0 && to->nglyphs != nchars)
        pdc_warning(pdc, 2235, pdc_errprintf(pdc, "%d", to->nglyphs),
                    pdc_errprintf(pdc, "%d", nchars), NULL, NULL);

    /* 6. width and metrics */
    pdc_scalar vheight = 0;
    pdc_scalar width = pdf_calculate_textsize(p, utext, ulen, charlen, to, -1,
                                              &vheight, verbose);
    width = pdf_trim_textwidth(width, to);

    // Font metrics are in thousandths of the font size: at size 12 an ascender of 750 becomes 9.
    // The resolved size is needed here, so this cannot move above the calculation of the text
    // options.
    pdc_scalar fontunit = to->fontsize / 1000;
    pdc_scalar ascender = fontunit * currfont->ft.m.ascender;
    pdc_scalar capheight = fontunit * currfont->ft.m.capHeight;
    pdc_scalar xheight = fontunit * currfont->ft.m.xHeight;
    pdc_scalar descender = fontunit * currfont->ft.m.descender;

    /* 7. the box inside its margins */
    pdc_scalar margin[2] = {fit->margin[0], fit->margin[1]};

    // A margin is taken off on both sides: a width of 100 with a margin of 10 leaves 80. With a
    // margin of 60 the result would be -20 and is set to 0, so that no negative box reaches the
    // placement.
    boxwidth -= 2 * margin[0];
    if (boxwidth < 0)
        boxwidth = 0;
    boxheight -= 2 * margin[1];
    if (boxheight < 0)
        boxheight = 0;

    /* 8. the element: the line's width and the height of its box */
    pdc_scalar height, baseline = 0;

    if (!vertical) {
        pdc_scalar bh[2];

        // Yields two values, the extent above the baseline and the one below it. A line without a
        // matchbox passes NULL here and still needs both, since they make up the height of the
        // element.
        pdf_get_mbox_boxheight(p, fit->matchbox, bh);
        pdc_scalar above = boxheight_extent(bh[0], to, xheight, descender,
                                            capheight, ascender);
        baseline = boxheight_extent(bh[1], to, xheight, descender,
                                    capheight, ascender);
        // With 9 above the baseline and a descender of -2 below it the height is 9 + 2 = 11. The
        // baseline then lies 2 above the lower edge, and step 20 starts the text there.
        height = above + baseline;
    } else {
        height = vheight;
    }

    pdc_vector elemsize = {width, height};
    if (quarter % 2) {
        elemsize.x = height;
        elemsize.y = width;
    }

    /* 9. */
    pdc_box fitbox;
    // The box starts at the origin because the margins are added to the matrix later, in step 15.
    fitbox.ll.x = 0;
    fitbox.ll.y = 0;
    fitbox.ur.x = boxwidth;
    fitbox.ur.y = boxheight;
    // Positions are percentages. By default the same fraction is used for box and element, so 50
    // puts the middle of the line on the middle of the box and 100 puts its end on the far edge.
    pdc_vector boxpos = {fit->position[0] / 100, fit->position[1] / 100};
    pdc_vector elempos = boxpos;

    /* 10. the alignment character */
    if (fit->alignchar != 0) {
        int ac = alignchar_code(p, currfont, charlen, fit->alignchar);

        if (ac == -1 && to->glyphcheck == -1) {
            pdc_set_errmsg(pdc, 2222,
                           pdc_errprintf(pdc, "%04X", fit->alignchar), NULL,
                           NULL, NULL);
            if (verbose)
                pdc_rethrow(pdc);
            return pdc_false;
        }

        // Without a usable code the whole width is taken, which aligns the line at its end.
        // Otherwise the text is measured with the alignment character as the break character.
        pdc_scalar part = ac < 1 ? width
                                 : pdf_calculate_textsize(p, utext, ulen,
                                                          charlen, to, ac,
                                                          NULL, verbose);
        if (part > 0 && width >= PDC_FLOAT_PREC) {
            pdc_scalar f = part / width;
            // Vertical text runs downwards, like horizontal text turned by 270 degrees, so its
            // quarter is shifted by three: quarter 0 becomes 3 and the fraction is counted from
            // the top.
            int q = vertical ? (quarter + 3) % 4 : quarter;

            // The fraction follows the direction in which the text runs. If 60 of a width of 100
            // lie before the alignment point, f is 0.6; for upright text elempos.x is 0.6, and for
            // text turned by 180 degrees, which runs to the left, it is 0.4.
            switch (q) {
            case 0: elempos.x = f; break;
            case 1: elempos.y = f; break;
            case 2: elempos.x = 1 - f; break;
            default: elempos.y = 1 - f; break;
            }
        }
    }

    /* 11. the element in the box */
    pdc_box elembox;
    // The placement fills in elembox, the rectangle of the element within the box, and scale, the
    // factors along the axes of the box. Step 17 exchanges the factors for turned text.
    pdc_vector scale;

    pdc_place_element(fit->fitmethod, fit->shrinklimit, &fitbox, &boxpos,
                      &elemsize, &elempos, &elembox, &scale);

    if (logg5)
        pdc_logg(pdc,
                 "\t\tFitting input parameter:\n"
                 "\t\t\tfitmethod = %s\n"
                 "\t\t\tshrinklimit = %f\n"
                 "\t\t\trefpoint = %f, %f\n"
                 "\t\t\tboxsize = %f, %f\n"
                 "\t\t\tfitrelpos = %f, %f\n"
                 "\t\t\telemsize = %f, %f\n"
                 "\t\t\ttextrelpos = %f, %f\n"
                 "\t\tFitting output parameter:\n"
                 "\t\t\telembox = %f, %f, %f, %f\n"
                 "\t\t\telemscale = %f, %f\n",
                 pdc_get_keyword(fit->fitmethod, pdf_fitmethod_keylist),
                 fit->shrinklimit, fit->refpoint[0], fit->refpoint[1],
                 boxwidth, boxheight, boxpos.x, boxpos.y, elemsize.x,
                 elemsize.y, elempos.x, elempos.y, elembox.ll.x,
                 elembox.ll.y, elembox.ur.x, elembox.ur.y, scale.x, scale.y);

    /* 12. reference point; blind results in the page's coordinates */
    pdc_matrix m;
    pdc_translation_matrix(fit->refpoint[0], fit->refpoint[1], &m);
    if (blind) {
        // The product is stored in the second argument, so a copy of the page matrix is used: ctm
        // itself is needed again to scale the margins. For drawing this step is left out, because
        // a written matrix is combined with the one in force anyway.
        pdc_matrix t = ctm;

        pdc_multiply_matrix(&m, &t);
        m = t;
    }

    /* 13. */
    if (std::fabs(fit->rotate) > PDC_FLOAT_PREC)
        prepend_rotation(ydir * fit->rotate, &m);

    /* 14. frame and clipping of the whole box */
    pdc_bool boxclip = fit->fitmethod == pdc_clip ||
                       fit->fitmethod == pdc_slice;

    if (!blind && (fit->showborder || boxclip)) {
        // Paths are placed by the matrix in force when they are written, so the matrix collected
        // so far has to go out before the rectangles.
        write_matrix(p, &m);

        // Two frames are drawn, the area inside the margins and the full box. This comes before
        // the clipping, which would cut off the outer half of the frame's line.
        if (fit->showborder) {
            pdf__rect(p, margin[0], ydir * margin[1], boxwidth, boxheight);
            pdf__rect(p, 0, 0, fit->boxsize[0], fit->boxsize[1]);
            pdf__stroke(p);
        }
        if (boxclip) {
            // A side without a size would give an empty clipping area and hide the text, so 14400
            // takes its place. The clipping path stays in force until the caller restores the
            // state.
            pdc_scalar cw = fit->boxsize[0] < PDC_FLOAT_PREC ? 14400.0
                                                             : fit->boxsize[0];
            pdc_scalar ch = fit->boxsize[1] < PDC_FLOAT_PREC ? 14400.0
                                                             : fit->boxsize[1];

            pdf__rect(p, 0, 0, cw, ch);
            pdf__clip(p);
        }
    }

    /* 15. margins; without a box they move the line away from the point */
    if (margin[0] > PDC_FLOAT_PREC || margin[1] > PDC_FLOAT_PREC) {
        // Without a box the margin is scaled by 1 - 2 * position: at position 0 the line moves by
        // the full margin, at 0.5 it stays, and at 1 it moves back by the margin. It thus keeps
        // its distance from the point on whichever side it lies.
        pdc_scalar tx = margin[0], ty = margin[1];

        if (fit->boxsize[0] < PDC_FLOAT_PREC)
            tx *= 1 - 2 * boxpos.x;
        if (fit->boxsize[1] < PDC_FLOAT_PREC)
            ty *= 1 - 2 * boxpos.y;
        prepend_translation(tx, ydir * ty, &m);
    }

    /* 16. to the corner of the element box that orientation starts from */
    pdc_vector corners[5];
    // The placement was computed with y pointing up. The signs are turned before the corners are
    // taken, so that the translation fits the direction of the y axis.
    elembox.ll.y *= ydir;
    elembox.ur.y *= ydir;
    pdc_box2polyline(NULL, &elembox, corners);
    // Text turned by 90 degrees rises and has its height to the left of its start, so it must
    // begin at the lower right corner of the element box and not at the lower left one. The
    // quarter selects the matching corner.
    prepend_translation(corners[quarter].x, corners[quarter].y, &m);
    // From here on these two hold the size of the placed element and no longer that of the box.
    // The height carries the sign of the y direction and is negative when y points down.
    boxwidth = elembox.ur.x - elembox.ll.x;
    boxheight = elembox.ur.y - elembox.ll.y;

    /* 17. orientation */
    if (fit->orientate != 0) {
        prepend_rotation(ydir * fit->orientate, &m);
        if (quarter % 2) {
            // Scale factors, sizes and margins were given along the axes of the box. After an odd
            // quarter turn the x axis of the text runs along the y axis of the box, so each pair
            // is exchanged.
            pdc_scalar t = scale.x;
            scale.x = scale.y;
            scale.y = t;

            t = boxwidth;
            // The factor ydir moves the sign over to the new height: with y pointing down, a width
            // of 12 and a height of -100 become a width of 100 and a height of -12.
            boxwidth = ydir * boxheight;
            boxheight = ydir * t;

            t = margin[0];
            margin[0] = margin[1];
            margin[1] = t;
        }
    }

    /* 18. the matchbox */
    if (!blind && fit->matchbox != NULL) {
        pdc_rectangle rect;

        // The matrix goes out now so that the rectangle can start at the origin. This has to come
        // before the scaling, because the rectangle already has the size of the placed element.
        // Drawing it before the text keeps a fill behind the letters.
        write_matrix(p, &m);
        pdc_rect_init(&rect, 0, 0, boxwidth, boxheight);
        pdf_set_mbox_rectangle(p, fit->matchbox, &rect, 0);
        pdf_draw_mbox_rectangle(p, fit->matchbox,
                                drawflag_border | drawflag_fill |
                                    drawflag_saverestore);
        pdf_add_page_mbox(p, fit->matchbox);
    }

    /* 19. */
    if (scale.x != 1 || scale.y != 1)
        prepend_scaling(scale.x, scale.y, &m);

    /* 20. where the text starts */
    pdc_scalar x, y;
    // Horizontal text starts at the left end of the baseline. Vertical text starts at the middle
    // of the upper edge, since its characters are centred on the line they run down.
    if (!vertical) {
        x = 0;
        y = ydir * baseline;
    } else {
        x = width / 2;
        y = ydir * height;
    }

    if (logg5)
        pdc_logg(pdc,
                 "\t\tReference point:\n\t\t\tx = %f\n\t\t\ty = %f\n"
                 "\t\tEmbedding matrix components of textline fitting:\n"
                 "\t\t\ta = %f\n\t\t\tb = %f\n\t\t\tc = %f\n\t\t\td = %f\n"
                 "\t\t\te = %f\n\t\t\tf = %f\n",
                 x, y, m.a, m.b, m.c, m.d, m.e, m.f);

    /* 21. the results of a blind fit */
    if (blind) {
        // Three points are taken through the full matrix: the start, the end in writing direction
        // and a point across it. Lengths, directions and angle are derived from them, so rotation,
        // scaling and the page matrix are included without separate handling.
        pdc_vector start, end, cross;

        pdc_transform_point(&m, x, y, &start.x, &start.y);
        if (!vertical) {
            pdc_transform_point(&m, x + width, y, &end.x, &end.y);
            pdc_transform_point(&m, x, y + ydir * height, &cross.x, &cross.y);
        } else {
            pdc_transform_point(&m, x, y - ydir * height, &end.x, &end.y);
            pdc_transform_point(&m, x + width, y, &cross.x, &cross.y);
        }

        pdc_scalar len = pdc_get_vector_length(&start, &end);
        pdc_scalar across = pdc_get_vector_length(&start, &cross);

        /* the lengths are the page's, the margins the caller's: they are
         * taken into the page's units before they are added */
        pdc_scalar mscale = std::sqrt(std::fabs(ctm.a * ctm.d -
                                                ctm.b * ctm.c));
        // The root of the determinant turns a scaling of areas into one of lengths: a page matrix
        // that doubles both axes has determinant 4 and factor 2, so a margin of 5 adds 2 * 5 * 2 =
        // 20 to the width.
        pdc_scalar mx = 2 * std::fabs(margin[0]) * mscale;
        pdc_scalar my = 2 * std::fabs(margin[1]) * mscale;

        fitres->start = start;
        fitres->end = end;
        if (!vertical) {
            fitres->width = len;
            fitres->mwidth = len + mx;
            fitres->height = across;
            fitres->mheight = across + my;
        } else {
            fitres->height = len;
            fitres->mheight = len + my;
            fitres->width = across;
            fitres->mwidth = across + mx;
        }

        // A line without length has no direction. The zero vector avoids a division by zero, and
        // the angle computed from it is 0.
        if (len < PDC_FLOAT_PREC) {
            fitres->writingdir.x = 0;
            fitres->writingdir.y = 0;
        } else {
            fitres->writingdir.x = (end.x - start.x) / len;
            fitres->writingdir.y = (end.y - start.y) / len;
        }
        if (across < PDC_FLOAT_PREC) {
            fitres->perpendiculardir.x = 0;
            fitres->perpendiculardir.y = 0;
        } else {
            fitres->perpendiculardir.x = (cross.x - start.x) / across;
            fitres->perpendiculardir.y = (cross.y - start.y) / across;
        }

        // Compares the length on the page with the unscaled one, so the factor includes the page
        // matrix as well as the fit. A width of 100 that is shrunk to 50 gives 0.5; without a
        // width the factor is 1.
        fitres->scale.x = std::fabs(width) < PDC_FLOAT_PREC
                              ? 1
                              : fitres->width / width;
        fitres->scale.y = std::fabs(height) < PDC_FLOAT_PREC
                              ? 1
                              : fitres->height / height;
        fitres->angle = std::atan2(fitres->writingdir.y,
                                   fitres->writingdir.x) /
                        PDC_DEG2RAD;

        // This determinant is taken from m, which holds the scaling of step 19 too, whereas the
        // margins above use the page matrix alone.
        pdc_scalar s = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
        fitres->ascender = s * ascender;
        fitres->capheight = s * capheight;
        fitres->xheight = s * xheight;
        fitres->descender = s * descender;
        return pdc_true;
    }

    /* 22. the text, and a link made from it */
    write_matrix(p, &m);
    // The position is in the coordinates set up by the matrix, so it has to follow the writing of
    // that matrix.
    pdf__set_text_pos(p, x, y);
    pdf_place_text(p, utext, ulen, charlen, to, width, height, pdc_false);

    if (to->link != NULL) {
        pdc_byte *ltext = NULL;
        int llen = 0, lcharlen = 1;

        // The text is converted again, since utext holds codes of the font and the link needs
        // characters. Warnings are switched off for this second pass; if it fails, the line stands
        // without a link.
        if (pdf_check_textstring(p, to->text, to->textlen,
                                 PDF_TEXT_TOUNICODE | PDF_TEXT_TEMPMEMORY, to,
                                 NULL, &ltext, &llen, &lcharlen, pdc_false)) {
            /* The converted text is big-endian UTF-16 without a mark; the
             * name conversion reads a text with a length as UTF-16 in host
             * order unless a mark says otherwise, so it gets one.  Bytes
             * (one per character) go as the terminated text they are. */
            const char *target = (const char *) ltext;
            int tlen = 0;
            pdc_byte *marked = NULL;

            if (lcharlen == 2) {
                // Four bytes are added, two for the mark in front and two for the terminating
                // zero. Ten bytes of text need 14 bytes of memory and are passed on with a length
                // of 12, which counts the mark but not the zero.
                marked = (pdc_byte *) pdc_malloc_tmp(pdc, (size_t) llen + 4,
                                                     "pdf_fit_textline", NULL,
                                                     NULL);
                marked[0] = 0xFE;
                marked[1] = 0xFF;
                std::memcpy(marked + 2, ltext, (size_t) llen);
                marked[llen + 2] = 0;
                marked[llen + 3] = 0;
                target = (const char *) marked;
                tlen = llen + 2;
            }
            // The link area reaches from the descender, normally negative and so below the
            // baseline, up to one font size above it. It is given in the coordinates of the text
            // and therefore lies where the fitted line does.
            pdf_create_link(p, to->linktype, x, y + ydir * descender,
                            x + width, y + ydir * to->fontsize, to->link,
                            target, tlen);
            if (marked != NULL)
                pdc_free_tmp(pdc, marked);
            pdc_free_tmp(pdc, ltext);
        }
    }
    return pdc_true;
}

void pdf_calculate_textline_size(PDF *p, pdf_text_options *to,
                                 pdf_fit_options *fit, pdc_scalar *width,
                                 pdc_scalar *height)
{
    // Measures the line with its margins in user units. The blind fit also resolves percentages in
    // *to, so the caller's record may change. A line that cannot be fitted has the size 0, and
    // either result pointer may be NULL.
    pdf_fitres fitres;
    pdc_matrix ctminv;
    pdc_matrix ctm = current_ctm(p);

    std::memset(&fitres, 0, sizeof fitres);
    fitres.verbose = pdc_true;
    if (!pdf_fit_textline_internal(p, &fitres, to, fit, NULL)) {
        fitres.mwidth = 0;
        fitres.mheight = 0;
    }

    pdc_invert_matrix(p->pdc, &ctminv, &ctm);
    // The fit reports page units, and the inverse matrix leads back to the caller's. With a matrix
    // that doubles lengths, a line of 100 is reported as 200, s is 0.5 and the result is 100
    // again.
    pdc_scalar s = std::sqrt(std::fabs(ctminv.a * ctminv.d -
                                       ctminv.b * ctminv.c));
    if (width != NULL)
        *width = s * fitres.mwidth;
    if (height != NULL)
        *height = s * fitres.mheight;
}

/* ======================================================================== */
/* fitted text lines: the workers                                           */
/* ======================================================================== */

void pdf__fit_textline(PDF *p, const char *text, int len, pdc_scalar x,
                       pdc_scalar y, const char *optlist)
{
    pdf_text_options to;
    pdf_fit_options fit;

    pdc_check_number(p->pdc, "x", x);
    pdc_check_number(p->pdc, "y", y);

    // The record must be valid before the guard takes it over: for empty text the parser returns
    // before it initialises the fit options, and the guard then cleans up what was set here.
    pdf_init_fit_options(p, pdc_false, &fit);
    fit_guard guard = {p, &fit};

    if (!pdf_parse_textline_options(p, text, len, &to, &fit, optlist))
        return;
    // Set after parsing, because the parser initialises the fit options again and would overwrite
    // the point.
    fit.refpoint[0] = x;
    fit.refpoint[1] = y;

    // Keeps the matrices, clipping and text settings of the fit away from the caller. Empty text
    // has returned before this, so save and restore stay paired.
    pdf__save(p);
    (void) pdf_fit_textline_internal(p, NULL, &to, &fit, NULL);
    pdf_cleanup_fit_options(p, &fit);

    /* the end of the line, through the placement, back into the caller's
     * coordinates */
    pdf_ppt *ppt = p->curr_ppt;
    // The end of the text is stored with the save level of the fit, so it must be read before
    // pdf__restore drops that level.
    const pdf_tstate *ts = &ppt->tstate[ppt->sl];
    pdc_matrix ctm = current_ctm(p);
    pdc_scalar px, py;

    pdc_transform_point(&ctm, ts->currtx, ts->currty, &px, &py);
    pdf__restore(p);

    pdc_matrix inv;
    // The matrix is read again because it is the caller's now. The end point goes out to the page
    // through the matrix of the fit and back through the inverse of this one, so that following
    // text can continue where the line ended, even if it was scaled or turned.
    ctm = current_ctm(p);
    pdc_invert_matrix(p->pdc, &inv, &ctm);
    pdc_transform_point(&inv, px, py, &x, &y);
    pdf__set_text_pos(p, x, y);
}

/* the keywords of PDF_info_textline */
typedef enum {
    tinfo_startx = 1,
    tinfo_starty = 2,
    tinfo_endx = 3,
    tinfo_endy = 4,
    tinfo_writingdirx = 5,
    tinfo_writingdiry = 6,
    tinfo_perpendiculardirx = 7,
    tinfo_perpendiculardiry = 8,
    tinfo_scalex = 9,
    tinfo_scaley = 10,
    tinfo_width = 11,
    tinfo_height = 12,
    tinfo_ascender = 13,
    tinfo_capheight = 14,
    tinfo_xheight = 15,
    tinfo_descender = 16,
    tinfo_angle = 17,
    tinfo_unmappedchars = 20,
    tinfo_replacedchars = 21,
    tinfo_unknownchars = 22,
    tinfo_wellformed = 23
} pdf_textline_info;

// Two keywords share one code here, the unmapped glyphs and the unmapped characters, and so give
// the same count. The list and the switch in pdf__info_textline have to be extended together.
static const pdc_keyconn pdf_textline_info_keylist[] = {
    {"startx", tinfo_startx},
    {"starty", tinfo_starty},
    {"endx", tinfo_endx},
    {"endy", tinfo_endy},
    {"writingdirx", tinfo_writingdirx},
    {"writingdiry", tinfo_writingdiry},
    {"perpendiculardirx", tinfo_perpendiculardirx},
    {"perpendiculardiry", tinfo_perpendiculardiry},
    {"scalex", tinfo_scalex},
    {"scaley", tinfo_scaley},
    {"width", tinfo_width},
    {"height", tinfo_height},
    {"ascender", tinfo_ascender},
    {"capheight", tinfo_capheight},
    {"xheight", tinfo_xheight},
    {"descender", tinfo_descender},
    {"angle", tinfo_angle},
    {"unmappedglyphs", tinfo_unmappedchars},
    {"unmappedchars", tinfo_unmappedchars},
    {"replacedchars", tinfo_replacedchars},
    {"unknownchars", tinfo_unknownchars},
    {"wellformed", tinfo_wellformed},
    {NULL, 0}
};

double pdf__info_textline(PDF *p, const char *text, int len,
                          const char *keyword, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_text_options to;
    pdf_fit_options fit;
    pdf_fitres fitres;

    // The keyword is checked before the text, so an unknown one is an error even if the text is
    // empty. Empty text and a line that cannot be fitted both return 0.
    if (keyword == NULL || *keyword == '\0')
        pdc_error(pdc, 1100, "keyword", NULL, NULL, NULL);
    int code = pdc_get_keycode_ci(keyword, pdf_textline_info_keylist);
    if (code == pdc_code_notfound)
        pdc_error(pdc, 1110, "keyword", keyword, NULL, NULL);

    pdf_init_fit_options(p, pdc_false, &fit);
    fit_guard guard = {p, &fit};

    if (!pdf_parse_textline_options(p, text, len, &to, &fit, optlist))
        return 0;

    std::memset(&fitres, 0, sizeof fitres);
    fitres.verbose = to.glyphwarning;
    pdc_bool fitted = pdf_fit_textline_internal(p, &fitres, &to, &fit, NULL);
    pdf_cleanup_fit_options(p, &fit);
    if (!fitted)
        return 0;

    /* points and directions in the current user coordinates */
    pdc_matrix ctm = current_ctm(p), inv;
    pdc_invert_matrix(pdc, &inv, &ctm);
    // Points are converted with the translation of the matrix, directions without it. The NULL
    // result pointer makes the conversion work in place. Widths, heights, scale factors, metrics
    // and the angle are not converted and keep the values of the fit.
    pdc_transform_vector(&inv, &fitres.start, NULL);
    pdc_transform_vector(&inv, &fitres.end, NULL);
    pdc_transform_rvector(&inv, &fitres.writingdir, NULL);
    pdc_transform_rvector(&inv, &fitres.perpendiculardir, NULL);

    pdc_logg_cond(pdc, 1, trc_text,
                  "\tInfo textline%s:\n"
                  "\tstartx = %f\n\tstarty = %f\n\tendx = %f\n\tendy = %f\n"
                  "\twritingdirx = %f\n\twritingdiry = %f\n"
                  "\tperpendiculardirx = %f\n\tperpendiculardiry = %f\n"
                  "\tscalex = %f\n\tscaley = %f\n"
                  "\twidth = %f\n\theight = %f\n"
                  "\tascender = %f\n\tcapheight = %f\n\txheight = %f\n"
                  "\tdescender = %f\n",
                  p->fonts[to.font].ft.vertical ? " (vertical writing mode)"
                                                : "",
                  fitres.start.x, fitres.start.y, fitres.end.x, fitres.end.y,
                  fitres.writingdir.x, fitres.writingdir.y,
                  fitres.perpendiculardir.x, fitres.perpendiculardir.y,
                  fitres.scale.x, fitres.scale.y, fitres.width,
                  fitres.height, fitres.ascender, fitres.capheight,
                  fitres.xheight, fitres.descender);

    switch ((pdf_textline_info) code) {
    case tinfo_startx: return fitres.start.x;
    case tinfo_starty: return fitres.start.y;
    case tinfo_endx: return fitres.end.x;
    case tinfo_endy: return fitres.end.y;
    case tinfo_writingdirx: return fitres.writingdir.x;
    case tinfo_writingdiry: return fitres.writingdir.y;
    case tinfo_perpendiculardirx: return fitres.perpendiculardir.x;
    case tinfo_perpendiculardiry: return fitres.perpendiculardir.y;
    case tinfo_scalex: return fitres.scale.x;
    case tinfo_scaley: return fitres.scale.y;
    case tinfo_width: return fitres.width;
    case tinfo_height: return fitres.height;
    case tinfo_ascender: return fitres.ascender;
    case tinfo_capheight: return fitres.capheight;
    case tinfo_xheight: return fitres.xheight;
    case tinfo_descender: return fitres.descender;
    case tinfo_angle: return fitres.angle;
    case tinfo_unmappedchars: return fitres.unmappedchars;
    case tinfo_replacedchars: return fitres.replacedchars;
    case tinfo_unknownchars: return fitres.unknownchars;
    // A failed fit has returned 0 further up, so reaching the switch is itself the answer.
    case tinfo_wellformed: return 1;
    }
    return 0;
}

/* ======================================================================== */
/* boxed text                                                               */
/* ======================================================================== */

/* the width of a line in the current options without word spacing */
static pdc_scalar pdf_boxed_linewidth(PDF *p, const char *text, int len)
{
    // Justified lines get their word spacing from the room that is left, so that room has to be
    // measured with a spacing of 0. The old value is put back before returning, since these are
    // the current options of the drawing state.
    pdf_text_options *currto = p->curr_ppt->currto;
    pdc_scalar ws = currto->wordspacing;

    currto->wordspacing = 0;
    pdc_scalar w = pdf_swidth(p, text, len);
    currto->wordspacing = ws;
    return w;
}

pdc_scalar pdf_swidth(PDF *p, const char *text, int len)
{
    // Measures with one byte per character, so the text must already be in single-byte codes. The
    // current word spacing is part of the result.
    pdf_text_options *currto = p->curr_ppt->currto;

    return pdf_calculate_textsize(p, (const pdc_byte *) text, len, 1, currto,
                                  -1, NULL, pdc_true);
}

void pdf_show_aligned(PDF *p, const char *text, int len, pdc_scalar x,
                      pdc_scalar y, pdc_scalar ws, pdf_alignment mode)
{
    // x is the right edge, the centre or the left edge of the line, depending on the mode; the
    // justified modes start at the left. The word spacing stays set after the call, so a caller
    // that wants the old one has to put it back, as pdf__show_boxed does.
    if (text == NULL || len == 0)
        return;

    /* the line is aligned by the width it is shown with */
    pdf_set_tstate(p, ws, to_wordspacing);
    if (mode == text_right)
        x -= pdf_swidth(p, text, len);
    else if (mode == text_center)
        x -= pdf_swidth(p, text, len) / 2;

    pdf__set_text_pos(p, x, y);
    pdf__show_text(p, text, len, pdc_false);
}

namespace {

/* The caller's byte offset of the first k characters of converted boxed
 * text: the converter gives one byte per UTF-16 unit of the input, after a
 * leading byte-order mark. */
int boxed_caller_offset(pdc_text_format format, const pdc_byte *text,
                        int len, int k)
{
    // Example for UTF-8: the bytes C3 A9 E2 82 AC 61 are three characters, and k = 2 gives the
    // offset 2 + 3 = 5. Results are limited to len, so the count of remaining bytes cannot become
    // negative.
    int pos = 0;

    switch (format) {
    case pdc_bytes2:
    case pdc_auto2:
        return 2 * k < len ? 2 * k : len;

    case pdc_utf8:
        if (len >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF)
            pos = 3;
        while (k > 0 && pos < len) {
            pdc_byte c = text[pos];
            int n = 1, units = 1;

            // Four bytes stand for a character outside the basic plane, which is a surrogate pair
            // in UTF-16 and therefore two bytes of converted text.
            if (c >= 0xF0) {
                n = 4;
                units = 2;
            } else if (c >= 0xE0) {
                n = 3;
            } else if (c >= 0xC0) {
                n = 2;
            }
            // If k covers half of a surrogate pair, the offset stays in front of the character, so
            // that the remaining text does not begin in the middle of a sequence.
            if (units > k)
                break;
            pos += n;
            k -= units;
        }
        return pos < len ? pos : len;

    case pdc_utf16:
    case pdc_utf16be:
    case pdc_utf16le:
        // The mark is recognised in both byte orders and skipped, as it has no counterpart in the
        // converted text: with a mark, three characters end at byte 2 + 2 * 3 = 8.
        if (len >= 2 && ((text[0] == 0xFE && text[1] == 0xFF) ||
                         (text[0] == 0xFF && text[1] == 0xFE)))
            pos = 2;
        pos += 2 * k;
        return pos < len ? pos : len;

    default:
        return k < len ? k : len;
    }
}

/* the state of one boxed-text run */
struct boxed_run {
    // Here x is the anchor for pdf_show_aligned and y the baseline of the line set last. next_line
    // has to succeed once before a line is shown, also in a blind run, as it alone decides how
    // many lines the box holds.
    PDF *p;
    pdc_scalar x, y, bottom, width, leading, ydir, hs;
    pdf_alignment mode;
    pdc_bool blind;

    /* the next line down; false when it falls below the box */
    bool next_line()
    {
        // The first baseline is one leading below the top. With bottom 0, height 30 and leading 12
        // the baselines are 18 and 6; the next would be -6 and ends the run. A baseline exactly on
        // the bottom still counts as inside.
        y -= ydir * leading;
        return ydir * (y - bottom) >= 0;
    }

    /* word spacing that spreads a line over the box, with nspaces gaps */
    pdc_scalar spread(pdc_scalar linewidth, int nspaces) const
    {
        // Horizontal scaling also applies to word spacing in PDF, hence the division by hs. A line
        // of 170 in a box of 200 with 3 gaps gets 10 per gap, or 20 if hs is 0.5. The number of
        // gaps must not be 0.
        return (width - linewidth) / (nspaces * hs);
    }

    void show(const char *line, int linelen, pdc_scalar ws)
    {
        if (!blind)
            pdf_show_aligned(p, line, linelen, x, y, ws, mode);
    }
};

} /* namespace */

int pdf__show_boxed(PDF *p, const char *text, int len, pdc_scalar left,
                    pdc_scalar bottom, pdc_scalar width, pdc_scalar height,
                    const char *hmode, const char *feature)
{
    static const char fn[] = "pdf__show_boxed";
    pdc_core *pdc = p->pdc;

    /* 1. */
    pdc_bool haslength = len != 0;
    // Whether the caller gave a length is recorded first, because this call replaces len. A length
    // of 0 stands for terminated text, which is used as single-byte codes without conversion.
    len = pdc_check_text_length(pdc, &text, len, PDF_MAXTEXTSIZE);
    if (len == 0)
        return 0;

    /* 2. */
    pdc_check_number(pdc, "left", left);
    pdc_check_number(pdc, "bottom", bottom);
    pdc_check_number(pdc, "width", width);
    pdc_check_number(pdc, "height", height);

    /* 3. */
    static const pdc_keyconn hmodes[] = {
        {"left", text_left},     {"right", text_right},
        {"center", text_center}, {"justify", text_justify},
        {"fulljustify", text_fulljustify}, {NULL, 0}};

    if (hmode == NULL || *hmode == '\0')
        pdc_error(pdc, 1100, "hmode", NULL, NULL, NULL);
    int code = pdc_get_keycode(hmode, hmodes);
    if (code == pdc_code_notfound)
        pdc_error(pdc, 1110, "hmode", hmode, NULL, NULL);
    pdf_alignment mode = (pdf_alignment) code;

    pdc_bool blind = pdc_false;
    if (feature != NULL && *feature != '\0') {
        if (std::strcmp(feature, "blind") != 0)
            pdc_error(pdc, 1110, "feature", feature, NULL, NULL);
        blind = pdc_true;
    }

    /* 4. */
    pdf_text_options *currto = p->curr_ppt->currto;
    if (currto->font == -1)
        pdc_error(pdc, 2238, NULL, NULL, NULL, NULL);

    /* 5. */
    if ((width == 0) != (height == 0)) {
        // Both sizes may be 0, which means a single line at a point. One zero size alone describes
        // no box and is an error.
        const char *name = width == 0 ? "width" : "height";
        pdc_error(pdc, 1108, name,
                  pdc_errprintf(pdc, "%f", width == 0 ? width : height),
                  NULL, NULL);
    }

    /* 6. single-byte text only */
    pdf_font *currfont = &p->fonts[currto->font];
    pdc_encoding enc = currfont->ft.enc;

    if (currfont->ft.vertical)
        pdc_error(pdc, 2102, "vertical writing mode", NULL, NULL, NULL);
    if (enc == pdc_unicode)
        pdc_error(pdc, 2102, "Unicode", NULL, NULL, NULL);
    if (enc == pdc_glyphid)
        pdc_error(pdc, 2102, "glyphid", NULL, NULL, NULL);
    if (enc == pdc_cid)
        pdc_error(pdc, 2102, "CID", NULL, NULL, NULL);
    // The line breaker looks for the ASCII values of space, carriage return and line feed one byte
    // at a time. EBCDIC gives these characters other codes, and the encodings refused above do not
    // use one byte per character.
    if (enc == pdc_ebcdic || enc == pdc_ebcdic_37 ||
        enc == pdc_ebcdic_winansi)
        pdc_error(pdc, 2102, "EBCDIC", NULL, NULL, NULL);

    /* 7. text of a given length is converted into single-byte codes */
    const char *callertext = text;
    // The caller's text, length and format are kept because the result counts bytes of that text,
    // while text and len are about to be replaced by the converted form.
    int callerlen = len;
    pdc_text_format callerformat = currto->textformat;
    pdc_text_format oldformat = currto->textformat;

    if (haslength) {
        pdc_byte *utext = NULL;
        int ulen = 0, charlen = 1;

        if (!pdf_check_textstring(p, text, len,
                                  PDF_TEXT_NOLENGTHCHECK |
                                      PDF_TEXT_LINEBREAKS |
                                      PDF_TEXT_TEMPMEMORY,
                                  currto, NULL, &utext, &ulen, &charlen,
                                  pdc_true))
            return 0;
        pdf_get_input_textformat(currfont, &callerformat, NULL);
        text = (const char *) utext;
        len = ulen;
        // The text now consists of single-byte codes, and the format has to say so while parts of
        // it are passed on to be shown.
        currto->textformat = pdc_bytes;
    }

    /* the text format goes back however the call ends */
    struct format_guard {
        pdf_text_options *to;
        pdc_text_format format;
        ~format_guard() { to->textformat = format; }
    } fguard{currto, oldformat};

    /* 8. */
    pdc_scalar oldws = currto->wordspacing;

    /* 9. no box: one line at the point */
    if (width == 0 && height == 0) {
        // Left and bottom are the alignment point here. The line is not broken, the current word
        // spacing stays in use, and nothing is reported as left over.
        if (!blind)
            pdf_show_aligned(p, text, len, left, bottom, oldws, mode);
        return 0;
    }

    /* 10. */
    boxed_run run = {p, left, 0, bottom, width,
                     currto->leading, p->ydirection, currto->horizscaling,
                     mode, blind};
    if (mode == text_right)
        run.x += width;
    else if (mode == text_center)
        run.x += width / 2;
    // Starts at the upper edge of the box. With y pointing down this is bottom - height.
    run.y = bottom + run.ydir * height;

    char *line = (char *) pdc_malloc_tmp(pdc, PDF_BOXED_LINEBUF, fn, NULL,
                                         NULL);
    pdc_bool justify = mode == text_justify || mode == text_fulljustify;
    // pos is where reading goes on, done the end of what has been set. done moves when a line is
    // accepted, so a line that no longer fits is still counted in full as remaining text.
    int done = 0, pos = 0;
    bool boxfull = false;

    /* 11., 12. one line per round */
    while (pos < len && !boxfull) {
        // Within a round, line[i] is text[linestart + i]. That lets lastbreak, the index of the
        // last space at which the line still fitted, be turned into a position in the text when
        // the line has to be cut back.
        int linestart = pos;
        int linelen = 0;
        int lastbreak = 0;
        int nbreaks = 0;
        bool lineset = false;

        for (; pos < len; pos++) {
            char c = text[pos];

            // A pair of carriage return and line feed counts as one line end; pos moves on to its
            // second byte, so the step past the line end below skips both.
            if (c == '\r' && pos + 1 < len && text[pos + 1] == '\n') {
                pos++;
                c = '\n';
            }

            if (c == '\n' || c == '\r') {
                // An empty line also moves down by one leading, which is how consecutive line ends
                // produce blank space.
                if (!run.next_line()) {
                    boxfull = true;
                    break;
                }
                pdc_scalar w = pdf_boxed_linewidth(p, line, linelen);
                if (w > width) {
                    // Without a break the line is a single word wider than the box. It is not
                    // split; the run stops and the word is counted with the remaining text.
                    if (nbreaks == 0) {
                        boxfull = true;
                        break;
                    }
                    /* back to the space of the last word break */
                    linelen = lastbreak;
                    // Example: in "aaa bbb" followed by a line end, where just "aaa" fits,
                    // lastbreak is 3. Three characters are shown, done becomes 3 and pos 4, and
                    // the next round reads "bbb" and meets the same line end again.
                    pos = linestart + lastbreak;
                    pdc_scalar ws = 0;
                    // The space at which the line is cut was counted as well but is not shown, so
                    // one gap fewer remains. With a single break there is one word left and
                    // nothing to spread.
                    if (justify && nbreaks > 1)
                        ws = run.spread(pdf_boxed_linewidth(p, line, linelen),
                                        nbreaks - 1);
                    run.show(line, linelen, ws);
                } else {
                    pdc_scalar ws = 0;
                    // A line closed by a line end is the last of its paragraph. Plain
                    // justification leaves it at its natural width, full justification spreads it
                    // over its gaps, all of which lie inside the line.
                    if (mode == text_fulljustify && nbreaks > 0)
                        ws = run.spread(w, nbreaks);
                    run.show(line, linelen, ws);
                }
                done = pos;
                pos++;
                lineset = true;
                break;
            }

            if (c == ' ') {
                // The width is tested at spaces, when a word is complete. The last word before a
                // line end or the end of the text has no space after it and is tested in those
                // branches instead.
                pdc_scalar w = pdf_boxed_linewidth(p, line, linelen);
                if (w > width) {
                    if (!run.next_line()) {
                        boxfull = true;
                        break;
                    }
                    if (nbreaks == 0) {
                        boxfull = true;
                        break;
                    }
                    /* the next line starts after the last word break */
                    linelen = lastbreak;
                    // The space at the break is skipped and counts as set, so the next line starts
                    // with a word.
                    pos = linestart + lastbreak + 1;
                    pdc_scalar ws = 0;
                    if (justify && nbreaks > 1)
                        ws = run.spread(pdf_boxed_linewidth(p, line, linelen),
                                        nbreaks - 1);
                    done = pos;
                    run.show(line, linelen, ws);
                    lineset = true;
                    break;
                }
                // Recorded before the space is stored, so cutting the line to lastbreak characters
                // removes the space too.
                lastbreak = linelen;
                nbreaks++;
            }

            if (linelen >= PDF_BOXED_LINEBUF - 1)
                pdc_error(pdc, 1116, "(text line)",
                          pdc_errprintf(pdc, "%d", PDF_BOXED_LINEBUF - 1),
                          NULL, NULL);
            line[linelen++] = c;
        }

        /* the end of the text with a line still to set */
        if (!lineset && !boxfull && pos >= len && linelen > 0) {
            // The loop above sets a line at a space or a line end, so text without a closing line
            // end still has its last line in the buffer here.
            if (!run.next_line()) {
                boxfull = true;
                break;
            }
            pdc_scalar w = pdf_boxed_linewidth(p, line, linelen);
            pdc_scalar ws = 0;
            if (w > width) {
                if (nbreaks == 0) {
                    boxfull = true;
                    break;
                }
                linelen = lastbreak;
                // The text after the break is set in another round: pos is below len again, and
                // the outer loop goes on.
                pos = linestart + lastbreak + 1;
                if (justify && nbreaks > 1)
                    ws = run.spread(pdf_boxed_linewidth(p, line, linelen),
                                    nbreaks - 1);
            } else if (mode == text_fulljustify && nbreaks > 0) {
                ws = run.spread(w, nbreaks);
            }
            done = pos;
            run.show(line, linelen, ws);
        }
    }
    pdc_free_tmp(pdc, line);

    /* 13. */
    pdf_set_tstate(p, oldws, to_wordspacing);
    // Spaces after the last line set are invisible and do not count as text that is left over.
    while (done < len && text[done] == ' ')
        done++;
    // A single line end at the very end is treated the same way. For "abc" and a line feed, done
    // is 3 and len 4, so it moves to 4 and the result is 0. After a two-byte line end done already
    // stands on the second byte.
    if (done + 1 == len && (text[done] == '\r' || text[done] == '\n'))
        done++;

    if (!haslength)
        return len - done;
    // done counts converted characters, the caller expects bytes of the original text. Four
    // characters of UTF-16 with a mark end at byte 10, so a text of 16 bytes leaves 6.
    return callerlen - boxed_caller_offset(callerformat,
                                           (const pdc_byte *) callertext,
                                           callerlen, done);
}
