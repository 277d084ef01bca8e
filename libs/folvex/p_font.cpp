/* Fonts and text: the font array's lifecycle, the default font options,
 * hypertext encodings and encoding names.  Font loading and text output
 * are not built yet: their workers refuse with an internal error so that a
 * call can never silently produce a wrong document. */
#include <cstring>

#include "p_font.h"
#include "p_util.h"
#include "pc_logging.h"
#include "pc_output.h"
#include "pc_util.h"

/* ---- the font array ------------------------------------------------------ */

void pdf_init_fonts(PDF *p)
{
    // With a NULL array and a count of 0 the loops over the fonts run zero times, so writing and
    // cleanup work even when no font was ever added.
    p->fonts = NULL;
    p->fonts_capacity = 0;
    p->fonts_number = 0;
    // Slots count from 0, so -1 cannot be mistaken for the first font.
    p->t3slot = -1;
    pdc_init_encoding_info_ids(p->pdc);
}

// Frees strings held by the font and its options, but not the pdf_font itself, which is an element
// of the array that pdf_cleanup_fonts frees. Pointers become NULL after their release, so a second
// call on the same font frees nothing twice.
void pdf_cleanup_font(PDF *p, pdf_font *font)
{
    if (font == NULL)
        return;
    if (font->encapiname != NULL) {
        pdc_free(p->pdc, font->encapiname);
        font->encapiname = NULL;
    }
    if (font->outcmapname != NULL) {
        pdc_free(p->pdc, font->outcmapname);
        font->outcmapname = NULL;
    }
    pdf_cleanup_font_options(p, &font->opt);
}

void pdf_cleanup_fonts(PDF *p)
{
    if (p->fonts != NULL) {
        // The strings must go before the array, because the pointers to them are stored in its
        // elements.
        for (int slot = 0; slot < p->fonts_number; slot++)
            pdf_cleanup_font(p, &p->fonts[slot]);
        pdc_free(p->pdc, p->fonts);
        p->fonts = NULL;
    }
    // With the counts back at 0, pdf_isvalid_font refuses each old handle and this function can
    // run again without harm.
    p->fonts_capacity = 0;
    p->fonts_number = 0;
}

void pdf_write_doc_fonts(PDF *p)
{
    /* no font can be loaded yet, so there is nothing to write */
    (void) p;
}

// Writes the /ProcSet reference and then a /Font dictionary naming each marked font by its slot:
// slot 2 with object 15 becomes "/F2 15 0 R".
void pdf_write_page_fonts(PDF *p)
{
    pdc_bool anyused = pdc_false;

    pdc_printf(p->out, "%s %ld 0 R\n", "/ProcSet", p->procset_id);

    // A first pass looks for one marked font, so that a page without fonts gets no empty /Font
    // dictionary.
    for (int slot = 0; slot < p->fonts_number; slot++) {
        if (p->fonts[slot].used_on_current_page) {
            anyused = pdc_true;
            break;
        }
    }
    if (!anyused)
        return;

    pdc_puts(p->out, "/Font");
    pdc_puts(p->out, "<<");
    for (int slot = 0; slot < p->fonts_number; slot++) {
        pdf_font *font = &p->fonts[slot];

        if (font->used_on_current_page) {
            // Clearing the mark while writing lets the next page start with no font marked; a
            // second call for the same page would therefore leave /Font out.
            font->used_on_current_page = pdc_false;
            pdc_printf(p->out, "/F%d", slot);
            pdc_printf(p->out, "%s %ld 0 R\n", "", font->obj_id);
        }
    }
    pdc_puts(p->out, ">>\n");
}

void pdf_mark_page_font(PDF *p, int ft)
{
    // A handle out of range is ignored without an error. The mark stays set until
    // pdf_write_page_fonts has listed the font.
    if (ft >= 0 && ft < p->fonts_number)
        p->fonts[ft].used_on_current_page = pdc_true;
}

/* ---- font options -------------------------------------------------------- */

void pdf_init_font_options(PDF *p, pdf_font_options *fo)
{
    // NULL selects the current options of the context, allocated on first use and kept for later
    // calls. The assignments below overwrite the string pointers without freeing them, so strings
    // from an earlier use must be released with pdf_cleanup_font_options first.
    if (fo == NULL) {
        if (p->currfo == NULL)
            p->currfo = (pdf_font_options *) pdc_malloc(
                p->pdc, sizeof(pdf_font_options), "pdf_init_font_options");
        fo = p->currfo;
    }

    fo->embedding = pdc_false;
    fo->encoding = NULL;
    fo->flags = 0;
    fo->fontname = NULL;
    fo->fontstyle = fnt_Normal;
    fo->fontwarning = p->debug[(int) 'F'] ? pdc_true : pdc_false;
    // The error policy has the last word: return forces false, exception forces true, and any
    // other policy keeps the debug setting just read. With NULL for the options, only the policy
    // of the context counts.
    fo->fontwarning = pdf_get_errorpolicy(p, NULL, fo->fontwarning);
    fo->mask = 0;
    fo->monospace = 0;
    fo->ascender = 0;
    fo->descender = 0;
    fo->capheight = 0;
    fo->xheight = 0;
    fo->linegap = 0;
    fo->auxiliary = pdc_false;
    fo->dropcorewidths = pdc_false;
}

// Frees the strings but not the record, which may be embedded in a pdf_font; a record from the
// heap is freed by its owner, as pdf_cleanup_font_curroptions does.
void pdf_cleanup_font_options(PDF *p, pdf_font_options *fo)
{
    if (fo == NULL)
        return;
    if (fo->fontname != NULL) {
        pdc_free(p->pdc, fo->fontname);
        fo->fontname = NULL;
    }
    if (fo->encoding != NULL) {
        pdc_free(p->pdc, fo->encoding);
        fo->encoding = NULL;
    }
}

void pdf_cleanup_font_curroptions(PDF *p)
{
    if (p->currfo != NULL) {
        pdf_cleanup_font_options(p, p->currfo);
        pdc_free(p->pdc, p->currfo);
        // NULL makes the next pdf_init_font_options call without a record allocate a new one.
        p->currfo = NULL;
    }
}

/* ---- hypertext encodings and encoding names ----------------------------- */

pdc_encoding pdf_get_hypertextencoding(PDF *p, const char *encoding,
                                       int *codepage, pdc_bool verbose)
{
    pdc_encoding enc;

    *codepage = 0;
    // A missing or empty name means Unicode, with the codepage left at 0, and skips the lookup.
    if (encoding == NULL || *encoding == '\0')
        return pdc_unicode;

    enc = pdc_get_encoding(p->pdc, encoding, codepage, verbose);
    // A negative result passes only as pdc_unicode or pdc_invalidenc. Any other is turned into
    // pdc_invalidenc with message 2640 set, so callers have a single failure value to test.
    if ((int) enc < 0 && enc != pdc_invalidenc && enc != pdc_unicode) {
        pdc_set_errmsg(p->pdc, 2640, encoding, 0, 0, 0);
        enc = pdc_invalidenc;
    }
    return enc;
}

pdc_encoding pdf_get_hypertextencoding_param(PDF *p, int *codepage)
{
    // pdc_invalidenc doubles as "not resolved yet": the first call looks up "auto" and keeps the
    // encoding and codepage in the context for later calls. A failed lookup leaves the marker in
    // place, so the next call tries again.
    if (p->hypertextencoding == pdc_invalidenc) {
        p->hypertextencoding = pdf_get_hypertextencoding(
            p, "auto", &p->hypertextcodepage, pdc_true);
        if (p->hypertextencoding == pdc_invalidenc) {
            pdc_error(p->pdc, -1, 0, 0, 0, 0);
            return pdc_invalidenc;
        }
    }
    // The codepage is optional: pdf__set_info passes NULL and reads the value from the context
    // afterwards.
    if (codepage != NULL)
        *codepage = p->hypertextcodepage;

    pdc_logg_cond(p->pdc, 3, trc_encoding,
                  "\t\thypertextformat=%d\n"
                  "\t\thypertextencoding=%s\n"
                  "\t\thypertextcodepage=%d\n",
                  (int) p->hypertextformat,
                  pdf_get_encoding_name(p, p->hypertextencoding, NULL),
                  p->hypertextcodepage);
    return p->hypertextencoding;
}

const char *pdf_get_encoding_name(PDF *p, pdc_encoding enc, pdf_font *font)
{
    const char *name = pdc_get_fixed_encoding_name(enc);

    // An empty fixed name means that the encoding has none; only then is a non-negative number
    // looked up among the encoding vectors.
    if (*name != '\0') {
        if (enc == pdc_cid && font != NULL && font->outcmapname != NULL)
            return font->outcmapname;
        return name;
    }
    if ((int) enc >= 0) {
        pdc_encodingvector *ev = pdc_get_encoding_vector(p->pdc, enc);

        if (ev != NULL && ev->apiname != NULL)
            return ev->apiname;
    }
    // The name is empty here, so an encoding without a vector or API name yields an empty string
    // and not NULL, which lets callers print the result directly.
    return name;
}

/* ---- font queries ------------------------------------------------------- */

/* the keywords of the font settings the parameter getters ask for */
static const pdc_keyconn pdf_fontoption_keylist[] = {
    {"fontname", fo_fontname},
    {"encoding", fo_encoding},
    {"fontstyle", fo_fontstyle},
    {"monospace", fo_monospace},
    {NULL, 0}
};

static const pdc_keyconn pdf_fontstyle_pdfkeylist[] = {
    {"Normal", fnt_Normal},
    {"Bold", fnt_Bold},
    {"Italic", fnt_Italic},
    {"BoldItalic", fnt_BoldItalic},
    {NULL, 0}
};

/* the current font: none while text output does not exist */
static pdf_font *pdf_current_font(PDF *p, pdf_font_optflags fflags)
{
    (void) p;
    pdc_error(p->pdc, 2240, pdc_get_keyword((int) fflags,
                                            pdf_fontoption_keylist),
              0, 0, 0);
    return NULL;
}

const char *pdf_get_font_char_option(PDF *p, pdf_font_optflags fflags)
{
    pdf_font *font = pdf_current_font(p, fflags);

    // pdf_current_font has already reported the error when it gives NULL, so nothing more is
    // raised here.
    if (font == NULL)
        return NULL;
    switch (fflags) {
    case fo_encoding:
        return pdf_get_encoding_name(p, font->ft.enc, font);
    case fo_fontname:
        return font->ft.name;
    case fo_fontstyle:
        return pdc_get_keyword((int) font->opt.fontstyle,
                               pdf_fontstyle_pdfkeylist);
    default:
        return NULL;
    }
}

double pdf_get_font_float_option(PDF *p, pdf_font_optflags option)
{
    pdf_font *font = pdf_current_font(p, option);

    if (font == NULL)
        return 0;
    // Only the monospace setting is served; another option gives 0, the same value as a missing
    // font.
    return option == fo_monospace ? (double) font->opt.monospace : 0.0;
}

double pdf_font_get_metric_value(int value)
{
    // Converts thousandths to a fraction, so 718 gives 0.718; the cast and the double divisor keep
    // the decimals.
    return (double) value / 1000.0;
}

pdc_bool pdf_font_get_is_faked(pdf_font *font, pdf_font_values flag)
{
    return (font->metricflags & (int) flag) ? pdc_true : pdc_false;
}

pdc_bool pdf_isvalid_font(PDF *p, int font)
{
    // The range and the array are tested before the slot is read below.
    if (font < 0 || font >= p->fonts_number || p->fonts == NULL)
        return pdc_false;
    // An auxiliary font occupies a slot but is no valid handle, so pdf_check_opt_handle refuses it
    // even though its number is in range.
    if (p->fonts[font].opt.auxiliary)
        return pdc_false;
    return pdc_true;
}

pdc_bool pdf_get_fontsize_option(PDF *p, int font, pdc_resopt *resopts,
                                 pdc_scalar *fontsize)
{
    double fs = 0;

    (void) p;
    (void) font;
    // The output is written only when the option was given; otherwise the caller's value stays
    // untouched.
    if (pdc_get_optvalues("fontsize", resopts, &fs, NULL) == 0)
        return pdc_false;
    *fontsize = fs;
    return pdc_true;
}

void pdf_put_fieldtext(PDF *p, const char *text, int font)
{
    // The font number only decides whether anything is written; it does not reach
    // pdf_put_hypertext.
    if (font < 0 || text == NULL)
        return;
    pdf_put_hypertext(p, text);
}

const char *pdf_get_pdf_fontname(pdf_font *font)
{
    // The string still belongs to the font, so the caller must not free it.
    return font->ft.name;
}
