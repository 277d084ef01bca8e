/* Fonts of a document: the font array and the font record, font options
 * and font loading with its cache, the services other code calls on a
 * loaded font, and the font objects written at document end. */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "p_font.h"
#include "p_util.h"
#include "p_filter.h"
#include "p_gstate.h"
#include "p_page.h"
#include "p_text.h"
#include "p_type3.h"
#include "pc_logging.h"
#include "pc_output.h"
#include "pc_util.h"
#include "pc_resource.h"
#include "ft_cid.h"
#include "ft_corefont.h"

/* frees *mem when set and clears it */
template <class T>
static void font_free(PDF *p, T *&mem)
{
    if (mem != NULL) {
        pdc_free(p->pdc, (void *) mem);
        // Left NULL, so that cleaning the same record twice does not free the memory twice.
        mem = NULL;
    }
}

/* ---- the font array ------------------------------------------------------ */

void pdf_init_fonts(PDF *p)
{
    p->fonts = NULL;
    p->fonts_capacity = 0;
    p->fonts_number = 0;
    p->t3slot = -1;
    pdc_init_encoding_info_ids(p->pdc);
}

// Frees what the record owns but not the record, which may be an element of the font array or a
// local variable of the loader.
void pdf_cleanup_font(PDF *p, pdf_font *font)
{
    if (font == NULL)
        return;
    // The unlock needs the name, so it comes before the font library's part of the record is
    // cleaned up.
    if (font->ft.imgname != NULL)
        pdc_unlock_pvf(p->pdc, font->ft.imgname);
    fnt_cleanup_font(p->pdc, &font->ft);
    font_free(p, font->apiname);
    font_free(p, font->metricfilename);
    font_free(p, font->encapiname);
    font_free(p, font->outcmapname);
    font_free(p, font->usedgids);
    // The instances of a Type 3 font share one glyph table. Only the record marked hasoriginal
    // frees it; the others just drop their pointer.
    if (font->t3font != NULL && font->hasoriginal) {
        pdf_cleanup_t3font(p, font->t3font);
        pdc_free(p->pdc, font->t3font);
    }
    font->t3font = NULL;
    font_free(p, font->widths);
    font->numwidths = 0;
    font_free(p, font->codetab);
    // Not freed here, because pdf_find_font_outline sets it to the same text as ft.filename.
    font->filename = NULL;
    pdf_cleanup_font_options(p, &font->opt);
}

// The records are cleaned up before the array that holds them. Resetting the counts leaves an
// empty array that pdf_insert_font can grow again.
void pdf_cleanup_fonts(PDF *p)
{
    if (p->fonts != NULL) {
        for (int slot = 0; slot < p->fonts_number; slot++)
            pdf_cleanup_font(p, &p->fonts[slot]);
        pdc_free(p->pdc, p->fonts);
        p->fonts = NULL;
    }
    p->fonts_capacity = 0;
    p->fonts_number = 0;
}

/* ---- the fonts as page resources ("/F%d") -------------------------------- */

namespace {

int font_count(PDF *p)
{
    return p->fonts != NULL ? p->fonts_number : 0;
}

pdc_bool font_used(PDF *p, int n)
{
    return p->fonts[n].used_on_current_page;
}

void font_set_used(PDF *p, int n, pdc_bool used)
{
    p->fonts[n].used_on_current_page = used;
}

pdc_id font_obj_id(PDF *p, int n)
{
    return p->fonts[n].obj_id;
}

} /* namespace */

// The shared page resource code reaches the fonts through these four callbacks, with the slot as
// index. That slot is also the number behind "/F" in a page's content, so a font must not change
// its slot once it has been used.
const pdf_resource_kind pdf_font_resources = {
    pdf_res_fonts, "/Font", "/F", font_count, font_used, font_set_used,
    font_obj_id
};

/* the procedure set goes with the fonts into every resource dictionary */
void pdf_write_page_fonts(PDF *p)
{
    pdc_printf(p->out, "%s %ld 0 R\n", "/ProcSet", p->procset_id);
    pdf_write_page_resources(p, &pdf_font_resources);
}

void pdf_get_page_fonts(PDF *p, pdf_reslist *rl)
{
    pdf_get_page_resources(p, &pdf_font_resources, rl);
}

void pdf_mark_page_font(PDF *p, int ft)
{
    pdf_mark_page_resource(p, &pdf_font_resources, ft);
}

/* ---- font options -------------------------------------------------------- */

void pdf_init_font_options(PDF *p, pdf_font_options *fo)
{
    if (fo == NULL) {
        /* the context's own record is made once, when the context is
         * created: the font library's messages come with it */
        fnt_register_errtab(p->pdc);
        // An existing record is used again, so a repeated call resets it and does not leak it.
        if (p->currfo == NULL)
            p->currfo = (pdf_font_options *) pdc_malloc(
                p->pdc, sizeof(pdf_font_options), "pdf_init_font_options");
        fo = p->currfo;
    }

    // The texts are overwritten, not freed. A record that already holds a font name or an encoding
    // has to go through pdf_cleanup_font_options first.
    fo->embedding = pdc_false;
    fo->encoding = NULL;
    fo->flags = 0;
    fo->fontname = NULL;
    fo->fontstyle = fnt_Normal;
    fo->fontwarning = p->debug[(int) 'F'] ? pdc_true : pdc_false;
    // The debug flag gives the starting value, which the error policy may then replace.
    fo->fontwarning = pdf_get_errorpolicy(p, NULL, fo->fontwarning);
    // A bit is set here for each option the client gave. It lets pdf_font_set_missvalues tell an
    // ascender of 0 given on purpose from one that was not given.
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

// Frees the two texts and leaves the record itself, which pdf__load_font keeps on its stack. The
// other options stay readable afterwards, and pdf_load_font_internal makes use of that.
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
        p->currfo = NULL;
    }
}

/* ---- hypertext encodings and encoding names ----------------------------- */

pdc_encoding pdf_get_hypertextencoding(PDF *p, const char *encoding,
                                       int *codepage, pdc_bool verbose)
{
    pdc_encoding enc;

    *codepage = 0;
    if (encoding == NULL || *encoding == '\0')
        return pdc_unicode;

    enc = pdc_get_encoding(p->pdc, encoding, codepage, verbose);
    // Among the negative codes only Unicode can serve hypertext. Others, such as glyph ids, are
    // turned into an error with the name the client gave.
    if ((int) enc < 0 && enc != pdc_invalidenc && enc != pdc_unicode) {
        pdc_set_errmsg(p->pdc, 2640, encoding, 0, 0, 0);
        enc = pdc_invalidenc;
    }
    return enc;
}

pdc_encoding pdf_get_hypertextencoding_param(PDF *p, int *codepage)
{
    // "auto" is resolved on first use, and the result is kept in the context together with its
    // code page. Later calls return the kept pair.
    if (p->hypertextencoding == pdc_invalidenc) {
        p->hypertextencoding = pdf_get_hypertextencoding(
            p, "auto", &p->hypertextcodepage, pdc_true);
        if (p->hypertextencoding == pdc_invalidenc) {
            pdc_error(p->pdc, -1, 0, 0, 0, 0);
            return pdc_invalidenc;
        }
    }
    // The caller may pass NULL here, unlike in pdf_get_hypertextencoding, which writes through the
    // pointer unconditionally.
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

// Looks in three places: the fixed names, where a CID font with a CMap gives the CMap's name
// instead, then the name of the encoding vector. When none applies the result is an empty string,
// not NULL, so callers can compare and print it directly.
const char *pdf_get_encoding_name(PDF *p, pdc_encoding enc, pdf_font *font)
{
    const char *name = pdc_get_fixed_encoding_name(enc);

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

/* the font of the current text options; 2240 when there is none */
static pdf_font *pdf_current_font(PDF *p, pdf_font_optflags fflags)
{
    int font = -1;

    // A context without fonts, page text or text options leaves font at -1, and the range test
    // below turns that into the error.
    if (p->fonts_number > 0 && p->curr_ppt != NULL &&
        p->curr_ppt->currto != NULL)
        font = p->curr_ppt->currto->font;
    if (font < 0 || font >= p->fonts_number) {
        pdc_error(p->pdc, 2240,
                  pdc_get_keyword((int) fflags, pdf_fontoption_keylist), 0,
                  0, 0);
        return NULL;
    }
    return &p->fonts[font];
}

// Returns a pointer into the font, the encoding or a keyword table, so the caller must not free
// it. A setting that has no text form gives NULL.
const char *pdf_get_font_char_option(PDF *p, pdf_font_optflags fflags)
{
    pdf_font *font = pdf_current_font(p, fflags);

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
    // Monospace is the one setting with a number; another one gives 0.
    return option == fo_monospace ? (double) font->opt.monospace : 0.0;
}

double pdf_font_get_metric_value(int value)
{
    // Metrics are kept in thousandths of the font size: 720 gives 0.72.
    return (double) value / 1000.0;
}

pdc_bool pdf_font_get_is_faked(pdf_font *font, pdf_font_values flag)
{
    // Tests the bits that pdf_font_set_missvalues and pdf_make_fontflag set when a value was not
    // taken from the font's own data.
    return (font->metricflags & (int) flag) ? pdc_true : pdc_false;
}

pdc_bool pdf_isvalid_font(PDF *p, int font)
{
    if (font < 0 || font >= p->fonts_number || p->fonts == NULL)
        return pdc_false;
    // Auxiliary fonts occupy a slot like others but cannot be used through a handle.
    if (p->fonts[font].opt.auxiliary)
        return pdc_false;
    /* a Type 3 font whose outlines came in a second definition is done;
     * a definition no load has made an instance of is no font yet */
    if (p->fonts[font].t3font != NULL &&
        (p->fonts[font].t3font->pass == 2 ||
         p->fonts[font].ft.enc == pdc_invalidenc))
        return pdc_false;
    return pdc_true;
}

void pdf_put_fieldtext(PDF *p, const char *text, int font)
{
    // The font number serves as a switch here: a negative one writes nothing, and another one has
    // no influence on the text.
    if (font < 0 || text == NULL)
        return;
    pdf_put_hypertext(p, text);
}

const char *pdf_get_pdf_fontname(pdf_font *font)
{
    // The abbreviations of the standard fonts are tried first, then those of the CJK fonts. A font
    // in neither table keeps its full name.
    const char *name = fnt_get_abb_std_fontname(font->ft.name);

    if (name == NULL)
        name = fnt_get_abb_cjk_fontname(font->ft.name);

    return name != NULL ? name : font->ft.name;
}

/* ======================================================================== */
/* the font record                                                          */
/* ======================================================================== */

void pdf_init_font(PDF *p, pdf_font *font, pdf_font_options *fo)
{
    (void) p;
    fnt_init_font(&font->ft);

    /* the option texts stay with the caller's record */
    font->opt = *fo;
    // The structure copy above duplicated the pointers. Without these two lines the record and the
    // caller's options would both free the same texts.
    font->opt.fontname = NULL;
    font->opt.encoding = NULL;

    font->verbose = fo->fontwarning;
    font->apiname = NULL;
    font->filename = NULL;
    font->metricfilename = NULL;
    font->used_in_formfield = pdc_false;
    font->used_in_current_doc = pdc_false;
    font->used_on_current_page = pdc_false;
    // No object number is taken yet. pdf_load_font_internal allocates one when the font is
    // complete, and pdf_write_doc_fonts skips a record without one.
    font->obj_id = PDC_BAD_ID;
    font->cff_offset = 0;
    font->cff_length = 0;
    font->t3font = NULL;
    font->hasoriginal = pdc_false;
    font->encapiname = NULL;
    font->outcmapname = NULL;
    font->codepage = 0;
    // The invalid value means that the widths are written in the order of the font's own encoding.
    font->towinansi = pdc_invalidenc;
    font->hasnomac = pdc_false;
    font->passthrough = pdc_false;
    font->unibyte = pdc_false;
    font->asciispace = pdc_false;
    font->issemantic = pdc_false;
    font->widthsmissing = pdc_false;
    font->missingglyphs = 0;
    font->metricflags = 0;
    font->supplement = 0;
    font->symenc = pdc_invalidenc;
    // -1 stands for not determined; pdf_set_replchar fills in this field and the next where the
    // encoding allows it.
    font->replacementchar = -1;
    font->replacementcode = -1;
    font->codesize = 1;
    font->lastcode = -1;
    font->gid0code = -1;
    font->usedgids = NULL;
    font->expectglyphs = pdc_false;
    font->iscidfont = pdc_false;
    font->widths = NULL;
    font->numwidths = 0;
    font->konlydef = pdc_false;
    font->codetab = NULL;
}

int pdf_insert_font(PDF *p, pdf_font *font)
{
    static const char fn[] = "pdf_insert_font";

    // Growing may move the array, so a pdf_font pointer taken before an insertion must not be used
    // after it. The slot number stays good.
    if (p->fonts_number == p->fonts_capacity)
        p->fonts = (pdf_font *) pdc_grow_table(p->pdc, p->fonts,
            &p->fonts_capacity, p->fonts_number + 1, 16, sizeof(pdf_font),
            fn);
    // A plain structure copy: the array now owns the strings and tables, and the caller must not
    // clean up its own record afterwards.
    p->fonts[p->fonts_number] = *font;
    return p->fonts_number++;
}

char *pdf_get_encoding_adaptname(PDF *p, pdc_encoding enc, pdf_font *font,
                                 const char *fontname)
{
    static const char fn[] = "pdf_get_encoding_adaptname";
    const char *encname = pdf_get_encoding_name(p, enc, font);
    // Two more bytes for the underscore and the terminator: "iso8859-2" and "Foo" need 9 + 3 + 2 =
    // 14. The result is temporary memory, which the callers return with pdc_free_tmp.
    size_t len = strlen(encname) + strlen(fontname) + 2;
    char *name = (char *) pdc_malloc_tmp(p->pdc, len, fn, NULL, NULL);

    snprintf(name, len, "%s_%s", encname, fontname);
    return name;
}

// The name made from encoding and font decides. If it is registered, ft.enc becomes that encoding
// and the result is NULL, which tells the caller that there is nothing to fill. Otherwise a new
// vector is returned for the caller to fill. With kreg it is also put on the encoding stack and
// ft.enc refers to it; without kreg ft.enc stays unchanged.
pdc_encodingvector *pdf_create_font_encoding(PDF *p, pdc_encoding enc,
                                             pdf_font *font,
                                             const char *fontname,
                                             pdc_bool kreg)
{
    char *name = pdf_get_encoding_adaptname(p, enc, font, fontname);
    pdc_encoding known = pdc_find_encoding(p->pdc, name);
    pdc_encodingvector *ev = NULL;

    if (known != pdc_invalidenc) {
        font->ft.enc = known;
    } else {
        ev = pdc_new_encoding(p->pdc, name);
        ev->flags |= pdc_enc_fontspecific | pdc_enc_names_filled;
        if (kreg)
            font->ft.enc = pdc_insert_encoding_vector(p->pdc, ev);
    }
    pdc_free_tmp(p->pdc, name);
    return ev;
}

pdc_bool pdf_make_fontflag(PDF *p, pdf_font *font)
{
    fnt_font *ft = &font->ft;
    fnt_font_metric *m = &ft->m;
    fnt_fontstyle style = font->opt.fontstyle;

    // A Type 3 font has no outline data to derive flags from, so it just gets the log entry and
    // the style bits at the end.
    if (m->type != fnt_Type3) {
        pdc_encoding enc = ft->enc;

        if (m->isFixedPitch)
            m->flags |= FNT_FIXEDWIDTH;

        // One of the two flags is set in either case. A symbol font used with one of these five
        // encodings counts as a text font.
        if (ft->issymbfont && enc != pdc_winansi && enc != pdc_macroman &&
            enc != pdc_ebcdic && enc != pdc_ebcdic_37 &&
            enc != pdc_ebcdic_winansi)
            m->flags |= FNT_SYMBOL;
        else
            m->flags |= FNT_ADOBESTANDARD;

        if (m->italicAngle < 0 || style == fnt_Italic ||
            style == fnt_BoldItalic) {
            m->flags |= FNT_ITALIC;
            // An italic style asked for on an upright font gets a slant of -12 degrees, so that
            // the descriptor agrees with the flag. An angle from the font data is kept.
            if (m->italicAngle == 0)
                m->italicAngle = -12;
        }

        const char *name = ft->name != NULL ? ft->name : "";
        size_t len = strlen(name);

        // Judged by the name: "Caps" anywhere in it, or "SC" as its last two letters. The length
        // test keeps the pointer from running before a one-letter name.
        if (strstr(name, "Caps") != NULL ||
            (len >= 2 && !strcmp(name + len - 2, "SC")))
            m->flags |= FNT_SMALLCAPS;

        // Set before the test below, so a requested bold style also raises the force-bold flag.
        if (style == fnt_Bold || style == fnt_BoldItalic)
            ft->weight = 700;
        if (strstr(name, "Bold") != NULL || ft->weight >= 700)
            m->flags |= FNT_FORCEBOLD;

        // Stem width and weight fill in for each other: a missing stem is derived from the weight,
        // and a missing weight from the stem. When both are 0, the stem is derived from weight 0.
        if (m->StdVW == 0)
            m->StdVW = fnt_weight2stemv(ft->weight);
        else if (ft->weight == 0)
            ft->weight = fnt_stemv2weight(m->StdVW);
    }

    fnt_font_logg_protocol(p->pdc, ft);

    // For these fonts the style is recorded as a bit. pdf_put_font sees the bit and leaves the
    // style out of the font name; for the others it appends a suffix such as ",Bold".
    if (m->type == fnt_Type1 || m->type == fnt_MMType1 ||
        m->type == fnt_Type3 || ft->embedded) {
        if (style == fnt_Bold || style == fnt_BoldItalic)
            font->metricflags |= font_bold;
        if (style == fnt_Italic || style == fnt_BoldItalic)
            font->metricflags |= font_italic;
    }
    return pdc_true;
}

// Without a vector the result is a glyph number, with one it is a code of that encoding. A
// character outside the encoding gives the negative result of the lookup, and a code without a
// glyph gives 0, so callers can take any value up to 0 as not available.
int pdf_get_code_or_glyphid(PDF *p, pdf_font *font, pdc_encodingvector *ev,
                            pdc_ushort uv)
{
    if (ev == NULL)
        return fnt_get_glyphid((int) uv, &font->ft);

    int code = pdc_get_encoding_bytecode(p->pdc, ev, uv);

    if (code >= 0 && fnt_get_glyphid(code, &font->ft) <= 0)
        code = 0;
    return code;
}

// Chooses what stands in for a character the font lacks: the no-break space, else the space, else
// code 0. Glyph id and CID fonts return early and keep the -1 values of pdf_init_font.
void pdf_set_replchar(PDF *p, pdf_font *font)
{
    pdc_encoding enc = font->ft.enc;

    if (enc == pdc_glyphid || enc == pdc_cid)
        return;
    if (enc == pdc_builtin) {
        // Built-in codes have no character values to search by, so code 0 is taken and
        // replacementchar stays -1.
        font->replacementcode = 0;
        return;
    }

    pdc_encodingvector *ev =
        (int) enc >= 0 ? pdc_get_encoding_vector(p->pdc, enc) : NULL;
    // A result of 0 is no success either: it means code 0 or a code without a glyph, so the plain
    // space is tried next.
    pdc_ushort uv = 0x00A0;
    int code = pdf_get_code_or_glyphid(p, font, ev, uv);

    if (code <= 0) {
        uv = 0x0020;
        code = pdf_get_code_or_glyphid(p, font, ev, uv);
        if (code <= 0) {
            uv = 0;
            code = 0;
        }
    }
    font->replacementchar = (int) uv;
    font->replacementcode = code;
}

// Determines whether the text of the font has known characters and which code is its space. This
// needs the final encoding and codesize, so it runs after the metrics have been loaded.
void pdf_font_issemantic(PDF *p, pdf_font *font)
{
    pdc_encoding enc = font->ft.enc;
    int spacecode = -1;

    if ((int) enc >= 0) {
        pdc_encodingvector *ev = pdc_get_encoding_vector(p->pdc, enc);

        if (ev != NULL) {
            // From now on pdf__encoding_set_char refuses changes to this encoding. A change would
            // leave the widths and glyph numbers already built for the font out of step with it.
            ev->flags |= pdc_enc_in_use;
            spacecode = pdc_get_encoding_bytecode(p->pdc, ev, 0x0020);
            // Set when the space sits at code 32, as in ASCII. In an EBCDIC encoding it has
            // another code and the flag stays false.
            if (spacecode >= 0 && spacecode == 32)
                font->asciispace = pdc_true;
        }
        font->issemantic = pdc_true;
    } else if (enc == pdc_unicode) {
        font->issemantic = pdc_true;
    } else if (enc == pdc_cid && font->codesize == 2) {
        font->issemantic = pdc_true;
    }

    switch ((int) enc) {
    case pdc_glyphid: {
        int gid = fnt_get_glyphid(32, &font->ft);
        // 0 stands for no space glyph, since glyph 0 is the one for missing characters.
        font->ft.spacechar = (pdc_ushort) (gid > 0 ? gid : 0);
        break;
    }
    case pdc_unicode:
        font->ft.spacechar = 32;
        break;
    case pdc_cid:
        if (font->codesize == 2)
            font->ft.spacechar = 32;
        break;
    default:
        // A lookup that finds no space gives a negative code, which would turn into a large number
        // in the unsigned field. It is stored as 0.
        font->ft.spacechar = (pdc_ushort) (spacecode > 0 ? spacecode : 0);
        break;
    }
}

/* ======================================================================== */
/* font options                                                             */
/* ======================================================================== */

static const pdc_keyconn pdf_fontstyle_keylist[] = {
    {"Normal", fnt_Normal},
    {"Bold", fnt_Bold},
    {"Italic", fnt_Italic},
    {"BoldItalic", fnt_BoldItalic},
    {NULL, 0}
};

extern const pdc_keyconn pdf_errpol_keylist[];

#define PDF_FONT_REFUSED pdc_optflag_refused

// The entries marked PDF_FONT_REFUSED are listed by name, but pdf_get_font_options reads none of
// them. An option that is to take effect needs both an entry here and a query there. Monospace
// begins at 1, which leaves 0 free to mean that it was not given.
extern const pdc_defopt pdf_load_font_options[] = {
    {"autocidfont", pdc_booleanlist, PDF_FONT_REFUSED, 1, 1, 0, 0, NULL},
    {"autosubsetting", pdc_booleanlist, PDF_FONT_REFUSED, 1, 1, 0, 0, NULL},
    {"embedding", pdc_booleanlist, 0, 1, 1, 0, 0, NULL},
    {"fontstyle", pdc_keywordlist, 0, 1, 1, 0, 0, pdf_fontstyle_keylist},
    {"fontwarning", pdc_booleanlist, pdc_optflag_deprecated, 1, 1, 0, 0,
     NULL},
    {"monospace", pdc_integerlist, 0, 1, 1, 1, 2048, NULL},
    {"ascender", pdc_integerlist, 0, 1, 1, -2048, 2048, NULL},
    {"descender", pdc_integerlist, 0, 1, 1, -2048, 2048, NULL},
    {"capheight", pdc_integerlist, 0, 1, 1, -2048, 2048, NULL},
    {"xheight", pdc_integerlist, 0, 1, 1, -2048, 2048, NULL},
    {"linegap", pdc_integerlist, 0, 1, 1, -2048, 2048, NULL},
    {"subsetlimit", pdc_doublelist, PDF_FONT_REFUSED | pdc_optflag_percent,
     1, 1, 0, 100, NULL},
    {"subsetminsize", pdc_doublelist, PDF_FONT_REFUSED, 1, 1, 0, 1e18, NULL},
    {"subsetting", pdc_booleanlist, PDF_FONT_REFUSED, 1, 1, 0, 0, NULL},
    {"unicodemap", pdc_booleanlist, PDF_FONT_REFUSED, 1, 1, 0, 0, NULL},
    {"embedopentype", pdc_booleanlist, PDF_FONT_REFUSED, 1, 1, 0, 0, NULL},
    {"skipposttable", pdc_booleanlist, PDF_FONT_REFUSED, 1, 1, 0, 0, NULL},
    {"dropcorewidths", pdc_booleanlist, 0, 1, 1, 0, 0, NULL},
    {"keepnative", pdc_booleanlist, PDF_FONT_REFUSED, 1, 1, 0, 0, NULL},
    {"vertical", pdc_booleanlist, PDF_FONT_REFUSED, 1, 1, 0, 0, NULL},
    {"replacementchar", pdc_unicharlist, PDF_FONT_REFUSED, 1, 1, 0, 1114111,
     NULL},
    {"metadata", pdc_stringlist, PDF_FONT_REFUSED, 1, 1, 0, 2147483647.0,
     NULL},
    {"kerning", pdc_booleanlist, PDF_FONT_REFUSED, 1, 1, 0, 0, NULL},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0, 0, pdf_errpol_keylist},
    PDC_OPT_TERMINATE
};

// Overwrites only the fields whose options occur in the list, so the defaults of
// pdf_init_font_options, or earlier settings, survive for the rest. The mask records which ones
// were given.
void pdf_get_font_options(PDF *p, pdf_font_options *fo, pdc_resopt *resopts)
{
    int inum;

    // pdf__load_font leaves flags at 0: there the name and the encoding are arguments of the call,
    // and its option table has no entry for either.
    if (fo->flags & (1 | 4 | 8)) {
        char **strlist = NULL;

        if (pdc_get_optvalues("fontname", resopts, NULL, &strlist)) {
            if (fo->fontname != NULL)
                pdc_free(p->pdc, fo->fontname);
            // The text now belongs to fo, which is why the one it replaces was freed just before.
            fo->fontname = (char *) pdc_save_lastopt(resopts,
                                                     pdc_optkeep_first);
            fo->mask |= (1 << fo_fontname);
        }
        if (pdc_get_optvalues("encoding", resopts, NULL, &strlist)) {
            if (fo->encoding != NULL)
                pdc_free(p->pdc, fo->encoding);
            fo->encoding = (char *) pdc_save_lastopt(resopts,
                                                     pdc_optkeep_first);
            fo->mask |= (1 << fo_encoding);
        }
    }

    if (pdc_get_optvalues("fontwarning", resopts, &fo->fontwarning, NULL))
        fo->mask |= (1 << fo_fontwarning);
    // Comes after the fontwarning option, so an error policy in the same list can override it.
    fo->fontwarning = pdf_get_errorpolicy(p, resopts, fo->fontwarning);

    if (pdc_get_optvalues("embedding", resopts, &fo->embedding, NULL))
        fo->mask |= (1 << fo_embedding);
    // Read into an int first, because the option code writes an int and the field is an
    // enumeration.
    if (pdc_get_optvalues("fontstyle", resopts, &inum, NULL)) {
        fo->fontstyle = (fnt_fontstyle) inum;
        fo->mask |= (1 << fo_fontstyle);
    }
    if (pdc_get_optvalues("monospace", resopts, &fo->monospace, NULL))
        fo->mask |= (1 << fo_monospace);
    if (pdc_get_optvalues("ascender", resopts, &fo->ascender, NULL))
        fo->mask |= (1 << fo_ascender);
    if (pdc_get_optvalues("descender", resopts, &fo->descender, NULL))
        fo->mask |= (1 << fo_descender);
    if (pdc_get_optvalues("capheight", resopts, &fo->capheight, NULL))
        fo->mask |= (1 << fo_capheight);
    if (pdc_get_optvalues("xheight", resopts, &fo->xheight, NULL))
        fo->mask |= (1 << fo_xheight);
    if (pdc_get_optvalues("linegap", resopts, &fo->linegap, NULL))
        fo->mask |= (1 << fo_linegap);
    (void) pdc_get_optvalues("dropcorewidths", resopts, &fo->dropcorewidths,
                             NULL);
}

/* ======================================================================== */
/* font loading                                                             */
/* ======================================================================== */

/* kinds of the extension table */
enum { ext_afm = 1, ext_pfm = 2, ext_tt = 3, ext_t1 = 4 };

// The order of the rows is the order of the search, and the first file that answers ends it, so
// "Foo.ttf" is taken before "Foo.afm". The extensions are listed in small and capital letters for
// file systems that tell them apart.
static const struct {
    const char *ext;
    int kind;
} pdf_extension_names[] = {
    {".tte", ext_tt}, {".ttf", ext_tt}, {".otf", ext_tt}, {".afm", ext_afm},
    {".pfm", ext_pfm}, {".ttc", ext_tt}, {".TTE", ext_tt}, {".TTF", ext_tt},
    {".OTF", ext_tt}, {".AFM", ext_afm}, {".PFM", ext_pfm}, {".TTC", ext_tt},
    {".pfa", ext_t1}, {".pfb", ext_t1}, {".PFA", ext_t1}, {".PFB", ext_t1},
};

// This list and the next two are indexed by the font style, so their order has to follow the
// values of fnt_fontstyle: normal, bold, italic, bold italic.
static const char *const pdf_courier_keylist[] = {
    "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};
static const char *const pdf_helvetica_keylist[] = {
    "Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
    "Helvetica-BoldOblique"};
static const char *const pdf_times_keylist[] = {
    "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"};

/* the longest font name that is searched */
#define PDF_MAX_FONTNAME 128

// Folds name and style into the name of one core font: "Helvetica" with Bold gives
// "Helvetica-Bold". The bare "Times" is accepted with checktimes alone, and then in normal style
// too, as "Times-Roman". NULL means that the name is to be used as it stands, so "Courier" in
// normal style gives NULL.
static const char *pdf_get_fontname_core(pdf_font *font, const char *name,
                                         pdc_bool checktimes)
{
    int style = (int) font->opt.fontstyle;

    // The style is used as an index below, so values outside the four rows are turned away.
    if (style < 0 || style > 3)
        return NULL;
    if (style != fnt_Normal) {
        if (!strcmp(name, "Courier"))
            return pdf_courier_keylist[style];
        if (!strcmp(name, "Helvetica"))
            return pdf_helvetica_keylist[style];
        if (!strcmp(name, "Times-Roman"))
            return pdf_times_keylist[style];
    }
    if (checktimes && !strcmp(name, "Times"))
        return pdf_times_keylist[style];
    return NULL;
}

// Answers 1 for a loaded font, 0 for a failure with a message, and -1 when the font is not a core
// font or an outline file is still wanted. After -1 the record is unchanged and the next source
// can be tried.
static int pdf_get_metrics_core(PDF *p, pdf_font *font, const char *fontname,
                                const char *outfilename, pdc_encoding enc,
                                pdc_bool checktimes)
{
    const char *fname = pdf_get_fontname_core(font, fontname, checktimes);

    const fnt_font_metric *metric =
        fnt_get_core_metric(fname != NULL ? fname : fontname);
    if (metric == NULL)
        return -1;
    // Embedding needs a font file. An empty name also passes this test: it stands for a file still
    // to be searched for, as in the second call from pdf_find_font_metrics.
    if (font->opt.embedding && outfilename == NULL)
        return -1;

    /* the style is now in the name; a source that declines leaves the
     * request as it was for the next one */
    if (fname != NULL) {
        fontname = fname;
        // Reset because the new name already contains the style. Otherwise the bold of
        // "Helvetica-Bold" would be applied a second time, and the cache would not recognise the
        // font by its full name.
        font->opt.fontstyle = fnt_Normal;
        font_free(p, font->apiname);
        font->apiname = pdc_strdup(p->pdc, fname);
    }

    pdc_logg_cond(p->pdc, 1, trc_font,
                  "\tLoading metrics data for core font \"%s\":\n", fontname);
    fnt_fill_font_metric(p->pdc, &font->ft, pdc_false, metric);
    font->ft.enc = enc;
    // All characters count as missing here, so the encoding step may look for alternatives to each
    // of them.
    font->missingglyphs = 0xFFFFFFFFUL;

    if (!pdf_process_metrics_data(p, font, fontname) ||
        !pdf_make_fontflag(p, font))
        return 0;
    if (font->opt.monospace) {
        pdc_set_errmsg(p->pdc, 1430, "monospace", 0, 0, 0);
        return 0;
    }
    return 1;
}

// Gives each metric a usable value: the client's option first, then the font's own value, then an
// estimate. The ascender comes first because the estimates build on it. With 720 they are -180 for
// the descender, 670 for the capital height, 475 for the x-height and 166 for the line gap. A bit
// in metricflags marks a value that came from an option or an estimate.
void pdf_font_set_missvalues(PDF *p, pdf_font *font)
{
    fnt_font_metric *m = &font->ft.m;
    pdf_font_options *fo = &font->opt;

    (void) p;
    // Some sources give the depth as a positive number: 212 becomes -212. The marker for a missing
    // value is left out, as the test further down has to recognise it.
    if (m->descender > 0 && m->descender != FNT_MISSING_FONTVAL)
        m->descender = -m->descender;

    if (fo->mask & (1 << fo_ascender)) {
        m->ascender = fo->ascender;
        font->metricflags |= font_ascender;
    } else if (m->ascender <= 0) {
        m->ascender = 720;
        font->metricflags |= font_ascender;
    }

    if (fo->mask & (1 << fo_descender)) {
        m->descender = fo->descender;
        font->metricflags |= font_descender;
    } else if (m->descender == FNT_MISSING_FONTVAL) {
        m->descender = (int) std::lround(-0.25 * m->ascender);
        font->metricflags |= font_descender;
    }

    if (fo->mask & (1 << fo_capheight)) {
        m->capHeight = fo->capheight;
        font->metricflags |= font_capheight;
    } else if (m->capHeight <= 0) {
        m->capHeight = (int) std::lround(0.93 * m->ascender);
        font->metricflags |= font_capheight;
    }

    if (fo->mask & (1 << fo_xheight)) {
        m->xHeight = fo->xheight;
        font->metricflags |= font_xheight;
    } else if (m->xHeight <= 0) {
        m->xHeight = (int) std::lround(0.66 * m->ascender);
        font->metricflags |= font_xheight;
    }

    if (fo->mask & (1 << fo_linegap)) {
        font->ft.linegap = fo->linegap;
        font->metricflags |= font_linegap;
    } else if (font->ft.linegap == FNT_MISSING_FONTVAL) {
        font->ft.linegap = (int) std::lround(0.23 * m->ascender);
        font->metricflags |= font_linegap;
    }

    // The box is completed after the descender and the ascender, since it borrows both for its
    // lower and upper edge.
    if (m->llx == FNT_MISSING_FONTVAL)
        m->llx = -50;
    if (m->lly == FNT_MISSING_FONTVAL)
        m->lly = m->descender;
    if (m->urx == FNT_MISSING_FONTVAL)
        m->urx = 1000;
    if (m->ury == FNT_MISSING_FONTVAL)
        m->ury = m->ascender;
    // An inverted box is opened upward from its lower edge: with lly 900, ury 800 and ascender 720
    // the upper edge becomes 1620. The horizontal edges get a width of 1000 in the same way.
    if (m->lly > m->ury)
        m->ury = m->lly + m->ascender;
    if (m->llx > m->urx)
        m->urx = m->llx + 1000;
}

// Called for a font the cache has matched. A cached font that is not embedded cannot serve a
// request for embedding; the reverse is accepted. The legacy policy warns and uses the cached
// font, the others fail with the slot set to -1.
pdc_bool pdf_check_font_identical(PDF *p, pdf_font *font, int *slot)
{
    pdf_font *c = &p->fonts[*slot];

    if (!c->opt.embedding && font->opt.embedding) {
        if (p->errorpolicy == errpol_legacy) {
            pdc_warning(p->pdc, 2569, "embedding", 0, 0, 0);
        } else {
            pdc_set_errmsg(p->pdc, 2569, "embedding", 0, 0, 0);
            *slot = -1;
            return pdc_false;
        }
    }
    return pdc_true;
}

/* text comparison ignoring ASCII case where absent texts are equal */
static bool font_names_equal_ci(const char *a, const char *b)
{
    // The comparison is true when both are NULL and false when just one of them is.
    if (a == NULL || b == NULL)
        return a == b;
    return pdc_stricmp(a, b) == 0;
}

/* the cache scan: a font of the document that serves the request, -1 for
 * none, -2 when the request fails, -3 when font is now a new instance of a
 * Type 3 font (*t3slot: the slot it takes, -1 for a new one) */
static int pdf_find_cached_font(PDF *p, pdf_font *font, const char *fontname,
                                pdc_encoding enc, int *t3slot)
{
    for (int slot = 0; slot < p->fonts_number; slot++) {
        pdf_font *c = &p->fonts[slot];
        bool match = false;

        // Name and style must agree before anything else is compared. A font with another name can
        // still match in the last branch, which covers the core fonts.
        if (c->apiname != NULL && !strcmp(c->apiname, fontname) &&
            c->opt.fontstyle == font->opt.fontstyle) {
            if (c->ft.m.type == fnt_Type3) {
                pdc_logg_cond(p->pdc, 2, trc_font,
                              "\t\tType3 font [%d] found\n", slot);
                // Type 3 glyphs are assigned to codes through an encoding, so the built-in and
                // other special encodings are refused.
                if ((int) enc < 0 && enc != pdc_unicode) {
                    pdc_set_errmsg(p->pdc, 2502, 0, 0, 0, 0);
                    return -2;
                }
                /* any instance of the definition for this encoding */
                for (int i = slot; i < p->fonts_number; i++)
                    if (p->fonts[i].t3font == c->t3font &&
                        p->fonts[i].ft.enc == enc)
                        return i;
                *t3slot = slot;
                if (!pdf_handle_t3font(p, fontname, enc, font, t3slot))
                    return -2;
                return -3;
            }
            if (c->opt.monospace == font->opt.monospace) {
                // The code page belongs to the comparison, because two requests can share an
                // encoding number and still differ in it.
                if (c->ft.enc == enc && c->codepage == font->codepage) {
                    pdc_logg_cond(p->pdc, 2, trc_font,
                                  "\t\tfont [%d] with same encoding found\n",
                                  slot);
                    match = true;
                } else if (font_names_equal_ci(c->encapiname,
                                               font->encapiname) &&
                           font_names_equal_ci(c->ft.cmapname,
                                               font->ft.cmapname)) {
                    pdc_logg_cond(p->pdc, 2, trc_font,
                                  "\t\tfont [%d] with same encoding apiname "
                                  "'%s' found\n", slot, font->encapiname);
                    // The encoding was asked for by the same name, so the font matches although
                    // its final encoding has another number, as happens when "auto" ends up as the
                    // built-in encoding.
                    match = true;
                } else {
                    // A font may have been given an encoding of its own, named after encoding and
                    // font. The name this request would produce is compared with the one the
                    // cached font has.
                    char *adapt =
                        pdf_get_encoding_adaptname(p, enc, font, fontname);
                    const char *cname = pdf_get_encoding_name(p, c->ft.enc, c);

                    if (!strcmp(adapt, cname)) {
                        pdc_logg_cond(p->pdc, 2, trc_font,
                                      "\t\tfont [%d] with same internal "
                                      "encoding name '%s' found\n", slot,
                                      cname);
                        match = true;
                    }
                    pdc_free_tmp(p->pdc, adapt);
                }
            }
        } else if (c->ft.m.type == fnt_Type1 && c->ft.isstdfont &&
                   c->ft.enc == enc && c->ft.name != NULL) {
            // The same core font can be reached by two ways: "Helvetica" with style Bold is served
            // by a loaded "Helvetica-Bold" in normal style, provided the encoding agrees.
            const char *core = pdf_get_fontname_core(font, fontname, pdc_true);

            if ((core != NULL && !strcmp(core, c->ft.name) &&
                 c->opt.fontstyle == fnt_Normal) ||
                (!strcmp(fontname, c->ft.name) &&
                 c->opt.fontstyle == font->opt.fontstyle)) {
                pdc_logg_cond(p->pdc, 2, trc_font,
                              "\t\tfont [%d] with same font style '%s' "
                              "found\n", slot,
                              pdc_get_keyword((int) font->opt.fontstyle,
                                              pdf_fontstyle_keylist));
                match = true;
            }
        }

        if (match) {
            int found = slot;

            // A match that fails here ends the search with an error. Later slots are not tried.
            if (!pdf_check_font_identical(p, font, &found))
                return -2;
            return found;
        }
    }
    return -1;
}

/* the metric sources in order; 1 found, 0 failed, -1 found nowhere */
static int pdf_find_font_metrics(PDF *p, pdf_font *font,
                                 const char *searchname, pdc_encoding enc,
                                 char **outfilename)
{
    pdc_core *pdc = p->pdc;
    const char *res;
    int retval;

    /* an outline file named in the resources */
    res = pdc_find_resource(pdc, "FontOutline", searchname);
    // A name with a colon is looked up whole first and then without the last colon and what
    // follows it.
    if (res == NULL && strchr(searchname, ':') != NULL) {
        char *cut = pdc_strdup_tmp(pdc, searchname);

        *strrchr(cut, ':') = 0;
        res = pdc_find_resource(pdc, "FontOutline", cut);
        pdc_free_tmp(pdc, cut);
    }
    if (res != NULL) {
        *outfilename = pdc_strdup_tmp(pdc, res);
        retval = fnt_check_tt_font(pdc, res, searchname, &font->ft,
                                   pdc_false);
        if (retval == 1)
            return pdf_get_metrics_tt(p, font, searchname, enc, res);
        // A file that is simply not TrueType goes on to the sources below with outfilename set. An
        // outline in Type 1 format is thus paired with metrics from an AFM or PFM file or a core
        // font, and is embedded later.
        if (retval == 0 || pdc_get_errnum(pdc) == 1016)
            return 0;
    }

    // Explicit resources come before the core fonts, so a client can replace the built-in metrics
    // of, say, Helvetica with a file. -1 passes the request on; a file that was found but is bad
    // ends it.
    res = pdc_find_resource(pdc, "FontAFM", searchname);
    if (res != NULL) {
        retval = pdf_get_metrics_afm(p, font, searchname, enc, res, pdc_true);
        if (retval != -1)
            return retval;
    }

    res = pdc_find_resource(pdc, "FontPFM", searchname);
    if (res != NULL) {
        retval = pdf_get_metrics_pfm(p, font, searchname, enc, res, pdc_true);
        if (retval != -1)
            return retval;
    }

    // The first attempt accepts embedding only with a known outline file and does not know the
    // bare "Times". The second passes an empty file name and lifts both limits.
    retval = pdf_get_metrics_core(p, font, searchname, *outfilename, enc,
                                  pdc_false);
    if (retval != -1)
        return retval;
    retval = pdf_get_metrics_core(p, font, searchname, "", enc, pdc_true);
    if (retval != -1) {
        // The empty text makes pdf_find_font_outline search for a file by font name.
        if (*outfilename == NULL)
            *outfilename = pdc_strdup_tmp(pdc, "");
        return retval;
    }

    /* files named after the font */
    pdc_logg_cond(pdc, 1, trc_font,
                  "\tSearching for font metrics data file:\n");
    // Worked on as a copy, since the full name with the colon is still needed to pick the font
    // within a file.
    char *base = pdc_strdup_tmp(pdc, searchname);
    if (strchr(base, ':') != NULL)
        *strrchr(base, ':') = 0;
    size_t baselen = strlen(base);
    // The extensions have four characters, so with the terminator five of the eight extra bytes
    // are used.
    char *filename = (char *) pdc_malloc_tmp(pdc, baselen + 8,
                                             "pdf_find_font_metrics", NULL,
                                             NULL);

    retval = -1;
    for (const auto &row : pdf_extension_names) {
        snprintf(filename, baselen + 8, "%s%s", base, row.ext);
        switch (row.kind) {
        case ext_tt:
            retval = fnt_check_tt_font(pdc, filename, searchname, &font->ft,
                                       pdc_false);
            if (retval == 1) {
                retval = pdf_get_metrics_tt(p, font, searchname, enc,
                                            filename);
                // Remembered for pdf_find_font_outline, so that embedding uses the same file as
                // the metrics. It is set on success alone.
                if (retval == 1)
                    *outfilename = pdc_strdup_tmp(pdc, filename);
            }
            break;
        case ext_afm:
            retval = pdf_get_metrics_afm(p, font, searchname, enc, filename,
                                         pdc_false);
            break;
        case ext_pfm:
            retval = pdf_get_metrics_pfm(p, font, searchname, enc, filename,
                                         pdc_false);
            break;
        default:
            // Files of this kind hold outlines and no metrics usable here, so -1 makes the loop go
            // on. They are searched in pdf_find_font_outline.
            retval = -1;
            break;
        }
        // A failure of 0 stops the search like a success does: a broken file is reported and not
        // passed over in favour of the next extension.
        if (retval != -1)
            break;
    }
    pdc_free_tmp(pdc, filename);
    pdc_free_tmp(pdc, base);

    if (retval == -1) {
        pdc_logg_cond(pdc, 1, trc_font,
                      "\tMetric data file for font \"%s\" not available\n",
                      searchname);
        pdc_set_errmsg(pdc, 2516, 0, 0, 0, 0);
        return 0;
    }
    return retval;
}

/* the font file to embed; true when it is there */
static pdc_bool pdf_find_font_outline(PDF *p, pdf_font *font,
                                      const char *searchname,
                                      const char *outfilename)
{
    pdc_core *pdc = p->pdc;
    fnt_fonttype type = font->ft.m.type;
    bool type1 = type == fnt_Type1 || type == fnt_MMType1;
    int retval = -1;

    // With a known file that one alone is tried. Without one, or with the empty name of a core
    // font, the extension table is searched with the font name.
    if (outfilename != NULL && *outfilename != '\0') {
        if (type1)
            retval = pdf_t1open_fontfile(p, font, outfilename, NULL, pdc_true);
        else
            retval = fnt_check_tt_font(pdc, outfilename, NULL, &font->ft,
                                       pdc_true);
    } else {
        size_t len = strlen(searchname) + 8;
        char *filename = (char *) pdc_malloc_tmp(pdc, len,
                                                 "pdf_find_font_outline",
                                                 NULL, NULL);

        pdc_logg_cond(pdc, 1, trc_font,
                      "\tSearching for font outline data file:\n");
        for (const auto &row : pdf_extension_names) {
            // The metrics have already settled the type, so Type 1 fonts look at the Type 1 rows
            // and the rest at the TrueType rows.
            if (type1 ? row.kind != ext_t1 : row.kind != ext_tt)
                continue;
            snprintf(filename, len, "%s%s", searchname, row.ext);
            if (type1)
                retval = pdf_t1open_fontfile(p, font, filename, NULL,
                                             pdc_false);
            else
                retval = fnt_check_tt_font(pdc, filename, NULL, &font->ft,
                                           pdc_false);
            if (retval != -1)
                break;
        }
        pdc_free_tmp(pdc, filename);
        if (retval == -1)
            pdc_set_errmsg(pdc, type1 ? 2517 : 2519, 0, 0, 0, 0);
    }

    if (retval != 1) {
        pdc_logg_cond(pdc, 1, trc_font,
                      "\tOutline data file for font \"%s\" not found\n",
                      searchname);
        return pdc_false;
    }
    // No image in memory means that the data will be copied from the file at document end.
    // pdf_put_fontfile chooses its source by whether this name is set.
    if (font->ft.img == NULL)
        font->filename = font->ft.filename;
    pdc_logg_cond(pdc, 1, trc_font,
                  "\tFont outline data file \"%s\" available\n",
                  font->filename != NULL ? font->filename : searchname);
    return pdc_true;
}

/* The body of a load up to its completion: a slot of the font array that
 * serves the request (the temporary record is then dropped), -3 when the
 * filled record is to be completed as a new font, -1 on failure with a
 * recorded message.  *t3slot: the slot a new Type 3 instance takes over
 * (-1: it is inserted). */
static int pdf_load_font_body(PDF *p, pdf_font_options *fo, pdf_font *font,
                              bool *inited, bool *pushed, int *t3slot)
{
    pdc_core *pdc = p->pdc;
    static const char bom[] = "\xEF\xBB\xBF";
    char *utf8name = fo->fontname;
    const char *encoding = fo->encoding != NULL ? fo->encoding : "";
    int slot = -1;

    if (utf8name == NULL || *utf8name == '\0')
        pdc_error(pdc, 1100, "fontname", 0, 0, 0);

    /* preparation: the working name */
    if (utf8name[0] == '@') {
        // Advancing the local pointer leaves fo->fontname at the start of its block, where it can
        // still be freed.
        utf8name++;
    } else if (!strncmp(utf8name, bom, 3) && utf8name[3] == '@') {
        // Behind a byte order mark the text is closed up in place, mark included: mark, "@Foo"
        // becomes mark, "Foo". The extra byte in the count moves the terminator along.
        memmove(utf8name + 3, utf8name + 4, strlen(utf8name + 4) + 1);
    }

    char *hostname = pdc_utf8_to_hostbytes(pdc, pdc->honorlang, utf8name);
    const char *fontname =
        pdc_utf8strprint(pdc, hostname != NULL ? hostname : utf8name);
    pdc_logg_cond(pdc, 1, trc_font, "\tCanonical font name: \"%s\"\n",
                  fontname);

    // The flags set here and after the next call tell pdf_load_font_internal what to undo when an
    // exception leaves this function: the record to clean up and the message prefix to pop.
    pdf_init_font(p, font, fo);
    *inited = true;
    pdc_push_errmsg(pdc, 2501, fontname, encoding, 0, 0);
    *pushed = true;
    font->apiname = pdc_strdup(pdc, fontname);
    font->ft.utf8name = pdc_strdup(pdc, utf8name);
    pdc_logg_cond(pdc, 1, trc_font, "\tFont UTF-8 name: \"%s\"\n",
                  font->ft.utf8name);
    font->encapiname = pdc_strdup(pdc, encoding);

    /* encoding */
    pdc_encoding enc = pdc_find_encoding(pdc, encoding);
    if (enc == pdc_unicode || enc == pdc_glyphid) {
        pdc_set_errmsg(pdc, 2012, 0, 0, 0, 0);
        return -1;
    }
    if (enc == pdc_invalidenc) {
        int cidslot = -1;
        pdc_encoding newenc = pdc_invalidenc;

        // Reached for names no encoding has yet, so a known encoding takes precedence over a CMap
        // of the same name. If the name is not a CMap either, newenc stays invalid and the name is
        // resolved as an ordinary encoding below.
        if (!pdf_handle_cidfont(p, fontname, encoding, enc, font, &cidslot,
                                &newenc))
            return -1;
        if (newenc == pdc_cid) {
            if (cidslot >= 0)
                return cidslot;
            return -3;          /* straight to the completion */
        }
        enc = pdc_insert_encoding(pdc, encoding, &font->codepage,
                                  font->verbose);
        if (enc == pdc_invalidenc)
            return -1;
    }
    pdc_logg_cond(pdc, 1, trc_encoding, "\tFont encoding: \"%s\"\n",
                  pdc_get_user_encoding(pdc, enc));
    // Tested a second time, because pdc_insert_encoding can resolve a name to one of these two
    // although the lookup above did not know it.
    if (enc == pdc_unicode || enc == pdc_glyphid) {
        pdc_set_errmsg(pdc, 2012, 0, 0, 0, 0);
        return -1;
    }

    /* the cache */
    pdc_logg_cond(pdc, 1, trc_font,
                  "\tFont will be searched in the Folvex font cache\n");
    // -2 has recorded its message already, and -3 means that font was filled as a new Type 3
    // instance, which needs no metric files.
    slot = pdf_find_cached_font(p, font, fontname, enc, t3slot);
    if (slot == -2)
        return -1;
    if (slot == -3)
        return -3;
    if (slot >= 0)
        return slot;            /* a cache hit: the record is dropped */
    pdc_logg_cond(pdc, 1, trc_font,
                  "\tFont not found in the Folvex font cache\n");

    /* a new font */
    if (strlen(fontname) > PDF_MAX_FONTNAME) {
        char num[16];

        snprintf(num, sizeof num, "%d", PDF_MAX_FONTNAME);
        pdc_set_errmsg(pdc, 7007, num, 0, 0, 0);
        return -1;
    }

    char *searchname = pdc_strdup_tmp(pdc, fontname);
    // An instance of a multiple master font is searched under its base name: "FooMM_400" is cut to
    // "FooMM" by ending the text two characters into the match. Such an instance cannot be
    // embedded.
    char *mm = strstr(searchname, "MM_");
    if (mm != NULL) {
        if (font->opt.embedding) {
            pdc_set_errmsg(pdc, 2514, 0, 0, 0, 0);
            return -1;
        }
        mm[2] = 0;
    }
    pdc_logg_cond(pdc, 1, trc_font, "\tFolvex font name: \"%s\"\n",
                  searchname);

    char *outfilename = NULL;
    if (pdf_find_font_metrics(p, font, searchname, enc, &outfilename) != 1)
        return -1;

    // The metrics carry the name of the base font. The full instance name is put back, because the
    // file has to name the instance.
    if (mm != NULL) {
        font_free(p, font->ft.name);
        font->ft.name = pdc_strdup(pdc, fontname);
        font_free(p, font->ft.m.name);
        font->ft.m.name = pdc_strdup(pdc, fontname);
    }

    // The TrueType metrics may have left the file's image in memory, in which case there is
    // nothing to search for.
    if (font->opt.embedding && font->ft.img == NULL) {
        if (!pdf_find_font_outline(p, font, searchname, outfilename))
            return -1;
    }
    // An image loaded just to read the metrics is given up when the font will not be embedded. The
    // unlock needs the name and so comes before the cleanup.
    if (!font->opt.embedding && font->ft.img != NULL) {
        if (font->ft.imgname != NULL)
            pdc_unlock_pvf(pdc, font->ft.imgname);
        fnt_cleanup_fontimg(pdc, &font->ft);
    }
    if (font->opt.monospace && font->opt.embedding) {
        pdc_set_errmsg(pdc, 1430, "monospace", 0, 0, 0);
        return -1;
    }
    return -3;
}

// Runs the load inside pdc_try, completes a new font, and clears up on each way out. The texts in
// fo are freed whatever the outcome, while the record itself remains with the caller. The result
// is a slot, new or reused, or -1 when the load failed and warnings are off; with warnings on, the
// failure is thrown again.
int pdf_load_font_internal(PDF *p, pdf_font_options *fo)
{
    pdc_core *pdc = p->pdc;
    pdf_font font;
    bool inited = false;
    bool pushed = false;
    bool inserted = false;
    int slot = -1;
    int t3slot = -1;

    bool thrown = pdc_try(pdc, [&] {
        slot = pdf_load_font_body(p, fo, &font, &inited, &pushed, &t3slot);

        if (slot == -3) {
            /* completion of a new font */
            const char *encname = pdf_get_encoding_name(p, font.ft.enc, &font);

            if (fo->encoding != NULL && strcmp(encname, fo->encoding))
                pdc_logg_cond(pdc, 1, trc_encoding,
                              "\tDetermined font encoding: \"%s\"\n",
                              encname);
            // The completion works on the finished metrics and encoding. The character services
            // come after the missing values, and the object number is drawn near the end, so a
            // cache hit or an earlier failure does not use one up.
            pdf_font_set_missvalues(p, &font);
            pdf_font_issemantic(p, &font);
            pdf_set_replchar(p, &font);
            pdf_make_codetab(p, &font);
            font.obj_id = pdc_alloc_id(p->out);
            if (t3slot >= 0) {
                /* the first instance of a Type 3 font takes the place of
                 * its definition and owns the glyph table from now on */
                pdf_font *def = &p->fonts[t3slot];

                // The new record already points to the same glyph table. Clearing the pointer in
                // the old one keeps the cleanup on the next line from freeing the table.
                def->t3font = NULL;
                pdf_cleanup_font(p, def);
                *def = font;
                // Ownership moves with the table. Later instances leave this flag false and so do
                // not free it.
                def->hasoriginal = pdc_true;
                slot = t3slot;
            } else {
                slot = pdf_insert_font(p, &font);
            }
            // Set last: if something above throws, the temporary record is still ours and is
            // cleaned up below.
            inserted = true;
        }
    });

    pdf_cleanup_font_options(p, fo);

    if (!thrown && inserted) {
        pdc_pop_errmsg(pdc);
        return slot;
    }

    /* a cache hit or a failure: the temporary record goes */
    pdc_bool verbose = inited ? font.verbose : fo->fontwarning;
    // After an insertion the array owns the strings, so the local copy is cleaned up only when
    // none took place.
    if (inited && !inserted)
        pdf_cleanup_font(p, &font);

    // A cache hit: the slot belongs to a font loaded earlier, and just the message prefix is left
    // to remove.
    if (!thrown && slot >= 0) {
        if (pushed)
            pdc_pop_errmsg(pdc);
        return slot;
    }

    if (pushed)
        pdc_pop_errmsg(pdc);
    // The choice follows the record's own setting once it was initialised, before that the
    // caller's. Otherwise -1 is the only sign of the failure.
    if (verbose)
        pdc_rethrow(pdc);
    return -1;
}

int pdf__load_font(PDF *p, const char *fontname, int len,
                   const char *encoding, const char *optlist)
{
    pdf_font_options fo;

    // Tested before the options are set up, so there is nothing to free yet.
    if (encoding == NULL || *encoding == '\0')
        pdc_error(p->pdc, 1100, "encoding", 0, 0, 0);

    pdf_init_font_options(p, &fo);
    fo.fontname = pdf_convert_name(p, fontname, len, 0);
    // The options are cleaned up before the error is raised, since the exception would leave this
    // function with the converted name still allocated.
    if (fo.fontname == NULL || *fo.fontname == '\0') {
        pdf_cleanup_font_options(p, &fo);
        pdc_error(p->pdc, 1100, "fontname", 0, 0, 0);
    }

    /* the option texts are freed whatever happens below */
    bool thrown = pdc_try(p->pdc, [&] {
        fo.encoding = pdc_strdup(p->pdc, encoding);
        if (optlist != NULL && *optlist != '\0') {
            pdc_clientdata cdata;

            pdf_set_clientdata(p, &cdata);
            // Parsed with the font option table; an absent or empty list leaves the defaults
            // alone. An error in the list is thrown from here and caught by the surrounding
            // pdc_try.
            pdc_resopt *resopts = pdc_parse_optionlist(
                p->pdc, optlist, pdf_load_font_options, &cdata, pdc_true);
            pdf_get_font_options(p, &fo, resopts);
        }
    });
    if (thrown) {
        pdf_cleanup_font_options(p, &fo);
        pdc_rethrow(p->pdc);
        return -1;
    }
    // From here on the callee frees the texts in fo, so no cleanup follows.
    return pdf_load_font_internal(p, &fo);
}

/* ======================================================================== */
/* font output                                                              */
/* ======================================================================== */

/* the subtype written for each font type */
static const char *pdf_font_subtype(fnt_fonttype type)
{
    // Both CID types are written as Type0, with the real type given in the descendant font. Type1C
    // appears as Type1, and its compact format is named in the font file's stream instead.
    switch (type) {
    case fnt_Type1: return "Type1";
    case fnt_MMType1: return "MMType1";
    case fnt_TrueType: return "TrueType";
    case fnt_CIDFontType2: return "Type0";
    case fnt_Type1C: return "Type1";
    case fnt_CIDFontType0: return "Type0";
    case fnt_Type3: return "Type3";
    default: return "";
    }
}

static const char *pdf_code2fontglyphname(pdf_font *font,
                                          pdc_encodingvector *ev, int code)
{
    // The lookup may replace the name by that of an alternative glyph when the font lacks the
    // character. A code without a name is written as the notdef glyph.
    char *name = ev->chars[code];

    (void) pdc_get_alter_glyphname(ev->codes[code], font->missingglyphs,
                                   &name);
    return name != NULL ? name : pdc_get_notdef_glyphname();
}

// Moves the width and glyph number of each code from its place in evfrom to the place of the same
// character in evto. New tables are built on the stack and copied back at the end, because moving
// entries in place would overwrite some not yet read.
void pdf_transform_fontwidths(PDF *p, pdf_font *font,
                              pdc_encodingvector *evto,
                              pdc_encodingvector *evfrom)
{
    int widths[256];
    pdc_ushort gids[256];
    fnt_font_metric *m = &font->ft.m;

    if (m->widths == NULL || m->numwidths < 256)
        return;
    for (int i = 0; i < 256; i++) {
        // Codes of the target encoding that receive nothing keep the default width and glyph 0.
        widths[i] = m->defwidth;
        gids[i] = 0;
    }
    for (int i = 0; i < 256; i++) {
        int j = pdc_transform_bytecode(p->pdc, evto, evfrom, (pdc_byte) i);

        widths[j] = m->widths[i];
        if (font->ft.code2gid != NULL)
            gids[j] = font->ft.code2gid[i];
    }
    // Slot 0 gets the default width again, whatever the loop has moved there.
    widths[0] = m->defwidth;
    memcpy(m->widths, widths, sizeof widths);
    if (font->ft.code2gid != NULL)
        memcpy(font->ft.code2gid, gids, sizeof gids);
}

static void pdf_prepare_fontwidths(PDF *p, pdf_font *font)
{
    (void) p;
    // With towinansi set the widths stay in the metrics, where pdf_transform_fontwidths works on
    // them. Widths taken over by an earlier call are left alone.
    if (font->towinansi != pdc_invalidenc || font->widths != NULL)
        return;
    if (font->ft.m.type == fnt_CIDFontType0 ||
        font->ft.m.type == fnt_CIDFontType2)
        return;
    if (font->ft.enc != pdc_unicode) {
        font->widths = font->ft.m.widths;
        font->numwidths = font->ft.m.numwidths;
        // The table is handed over, not copied. Clearing the old pointer keeps the cleanup from
        // freeing it a second time.
        font->ft.m.widths = NULL;
        font->ft.m.numwidths = 0;
    }
}

/* a metric read as a double, cut to an integer within the int range */
static int font_int(double v)
{
    // NaN becomes 0 and values beyond the int range are clipped, as converting them would be
    // undefined. Others are cut toward zero: -12.7 gives -12.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return (int) v;
}

// Writes the descriptor as a complete object, so it must not be called while another one is open.
// Entries whose value is missing or not positive, such as /StemH, /XHeight and /MissingWidth, are
// left out.
void pdf_write_fontdescriptor(PDF *p, pdf_font *font, int missingwidth,
                              pdc_id fontdescriptor_id, pdc_id cidset_id,
                              pdc_id fontfile_id, int nusedgids)
{
    pdc_output *out = p->out;
    fnt_font_metric *m = &font->ft.m;

    (void) cidset_id;
    (void) nusedgids;

    pdc_begin_obj(out, fontdescriptor_id);
    pdc_puts(out, "<<");
    pdc_puts(out, "/Type/FontDescriptor\n");
    pdc_printf(out, "/Flags %ld\n", (long) m->flags);
    pdc_printf(out, "/Ascent %d\n", m->ascender);
    pdc_printf(out, "/CapHeight %d\n", m->capHeight);
    pdc_printf(out, "/Descent %d\n", m->descender);
    if (m->type != fnt_Type3)
        pdc_printf(out, "/FontBBox[%d %d %d %d]\n", font_int(m->llx),
                   font_int(m->lly), font_int(m->urx), font_int(m->ury));
    pdc_puts(out, "/FontName");
    pdf_put_pdfname(p, m->name != NULL ? m->name : "");
    pdc_puts(out, "\n");
    pdc_printf(out, "/ItalicAngle %d\n", font_int(m->italicAngle));
    if (m->type != fnt_Type3)
        pdc_printf(out, "/StemV %d\n", m->StdVW);
    if (m->StdHW > 0)
        pdc_printf(out, "/StemH %d\n", m->StdHW);
    if (m->xHeight > 0)
        pdc_printf(out, "/XHeight %d\n", m->xHeight);
    // Given when pdf_put_font has cut default widths from the ends of the width array; a reader
    // then takes the width of those codes from here.
    if (missingwidth > 0)
        pdc_printf(out, "/MissingWidth %d\n", missingwidth);
    if (fontfile_id != PDC_BAD_ID) {
        // The key tells the reader the format: /FontFile for Type 1, /FontFile2 for TrueType
        // outlines and /FontFile3 for the compact and OpenType formats.
        const char *key = "/FontFile3";

        if (m->type == fnt_Type1 || m->type == fnt_MMType1)
            key = "/FontFile";
        else if (m->type == fnt_TrueType || m->type == fnt_CIDFontType2)
            key = "/FontFile2";
        pdc_printf(out, "%s %ld 0 R\n", key, fontfile_id);
    }
    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");
}

/* the encoding object of a font, written once per document */
static void pdf_put_font_encoding(PDF *p, pdf_font *font, pdc_encoding enc,
                                  pdc_id enc_id)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    pdc_encodingvector *ev = pdc_get_encoding_vector(pdc, enc);
    fnt_fonttype type = font->ft.m.type;

    pdc_begin_obj(out, enc_id);
    pdc_puts(out, "<<");
    pdc_puts(out, "/Type/Encoding\n");
    // The glyph names must be filled in before they are compared or written below. The base
    // encoding gets the same treatment before its use.
    pdc_set_encoding_glyphnames(pdc, enc);

    if (type != fnt_Type3 && !font->used_in_formfield) {
        const char *name = ev->apiname != NULL ? ev->apiname : "";
        pdc_encoding base = pdc_stdenc;

        // Judged by the start of the encoding's name, which also covers encodings made for one
        // font, such as "winansi_Foo". Without a match the names are compared with the standard
        // encoding, and no base is written.
        if (!strncmp(name, "winansi_", 8) || !strncmp(name, "iso8859-", 8) ||
            !strncmp(name, "cp125", 5)) {
            pdc_puts(out, "/BaseEncoding/WinAnsiEncoding\n");
            base = pdc_winansi;
        } else if (!strncmp(name, "macroman_", 9)) {
            pdc_puts(out, "/BaseEncoding/MacRomanEncoding\n");
            base = pdc_macroman;
        }

        pdc_set_encoding_glyphnames(pdc, base);
        pdc_encodingvector *bev = pdc_get_encoding_vector(pdc, base);
        // -2 cannot be the predecessor of a code, so the first name does not look like the
        // continuation of a run.
        int last = -2;
        bool any = false;

        for (int i = 0; i < font->ft.numcodes && i < 256; i++) {
            const char *gname = pdf_code2fontglyphname(font, ev, i);
            const char *bname = bev != NULL ? bev->chars[i] : NULL;

            // A name equal to the base encoding's is left out, except for codes 0 to 2. Writing
            // these unconditionally is what makes the fixed start "[0" below correct.
            if (i >= 3 && bname != NULL && !strcmp(bname, gname))
                continue;
            if (!any)
                pdc_puts(out, "/Differences[0");
            else if (i != last + 1)
                pdc_printf(out, "%d", i);
            any = true;
            pdf_put_pdfname(p, gname);
            pdc_puts(out, "\n");
            last = i;
        }
        if (any)
            pdc_puts(out, "]\n");
    } else {
        // Type 3 fonts and form field fonts list their names in full, with no base encoding to
        // rely on.
        pdc_puts(out, "/Differences[0");
        for (int i = 0; i < font->ft.numcodes && i < 256; i++) {
            pdf_put_pdfname(p, pdf_code2fontglyphname(font, ev, i));
            pdc_puts(out, "\n");
        }
        pdc_puts(out, "]\n");
    }
    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");
    if (p->flush == pdc_flush_content || p->flush == pdc_flush_heavy)
        pdc_flush_stream(out);
}

/* the embedded font file: a stream object and its length objects */
void pdf_put_fontfile(PDF *p, pdf_font *font, pdc_id fontfile_id)
{
    pdc_output *out = p->out;
    fnt_font *ft = &font->ft;
    fnt_fonttype type = ft->m.type;
    bool type1 = type == fnt_Type1 || type == fnt_MMType1;
    bool truetype = type == fnt_TrueType || type == fnt_CIDFontType2;
    bool cff = type == fnt_Type1C || type == fnt_CIDFontType0;
    PDF_data_source src;
    pdc_id length1_id = PDC_BAD_ID;
    pdc_id length2_id = PDC_BAD_ID;
    pdc_id length3_id = PDC_BAD_ID;

    memset(&src, 0, sizeof src);
    if (type1) {
        pdf_make_t1src(p, font, &src);
        // Type 1 data has three parts, each with a length object of its own. The numbers are
        // reserved now because the dictionary refers to them before the lengths are known.
        length1_id = pdc_alloc_id(out);
        length2_id = pdc_alloc_id(out);
        length3_id = pdc_alloc_id(out);
    } else {
        if (truetype)
            length1_id = pdc_alloc_id(out);
        // The data comes from the file when its name was kept at load time, otherwise from the
        // image in memory.
        if (font->filename != NULL) {
            src.init = pdf_data_source_file_init;
            src.fill = pdf_data_source_file_fill;
            src.terminate = pdf_data_source_file_terminate;
            src.private_data = (void *) font->filename;
            // For the CFF types just the font table within the file is copied, so offset and
            // length delimit it. The memory source is set up the same way.
            src.offset = cff ? font->cff_offset : 0;
            src.length = cff ? (long) font->cff_length : 0;
        } else {
            src.fill = pdf_data_source_buf_fill;
            src.next_byte = NULL;
            src.buffer_start = ft->img + (cff ? font->cff_offset : 0);
            src.buffer_length = cff ? font->cff_length : ft->filelen;
        }
    }

    // Type 1 data and data without a known size stay uncompressed. The size is needed because
    // /Length1 must give the uncompressed length.
    bool compress = !type1 && ft->filelen != 0;
    // The length is known when the stream has been written, so the dictionary refers to an object
    // that follows it.
    pdc_id length_id = pdc_alloc_id(out);

    pdc_begin_obj(out, fontfile_id);
    pdc_puts(out, "<<");
    pdc_printf(out, "/Length %ld 0 R\n", length_id);
    // At compression level 0 the data goes out plain, and naming the filter would make it
    // unreadable.
    if (compress && pdc_get_compresslevel(out) != 0)
        pdc_puts(out, "/Filter/FlateDecode\n");
    if (length1_id != PDC_BAD_ID)
        pdc_printf(out, "%s %ld 0 R\n", "/Length1", length1_id);
    if (length2_id != PDC_BAD_ID)
        pdc_printf(out, "%s %ld 0 R\n", "/Length2", length2_id);
    if (length3_id != PDC_BAD_ID)
        pdc_printf(out, "%s %ld 0 R\n", "/Length3", length3_id);
    if (type == fnt_Type1C)
        pdc_puts(out, "/Subtype/Type1C\n");
    else if (type == fnt_CIDFontType0)
        pdc_puts(out, "/Subtype/CIDFontType0C\n");
    else if (type == fnt_OpenType || type == fnt_OpenTypeC)
        pdc_puts(out, "/Subtype/OpenType\n");
    pdc_puts(out, ">>\n");
    /* the outline file of a Type 1 font stays open until its length
     * objects are out */
    try {
        pdf_copy_stream(p, &src, compress ? pdc_true : pdc_false);
        pdc_puts(out, "endobj\n");
        pdc_put_pdfstreamlength(out, length_id);
        if (type1)
            pdf_put_length_objs(p, &src, length1_id, length2_id, length3_id);
    } catch (...) {
        // Closes the outline file on the way out; the exception itself is passed on unchanged.
        if (type1)
            pdf_release_t1src(p, &src);
        throw;
    }

    if (truetype) {
        // After compression the stream length is no longer the font's size, so the file length is
        // written. Without compression both are the same number.
        if (compress) {
            pdc_begin_obj(out, length1_id);
            pdc_printf(out, "%ld\n", (long) ft->filelen);
            pdc_puts(out, "endobj\n");
        } else {
            pdc_put_pdfstreamlength(out, length1_id);
        }
    }
}

static const char *pdf_font_style_keyword(int style)
{
    const char *word = pdc_get_keyword(style, pdf_fontstyle_keylist);

    // An empty text in place of NULL, since the result goes straight to a %s format.
    return word != NULL ? word : "";
}

// Writes a font as a series of objects: the font dictionary, then as needed its encoding, the
// descendant CID font, the descriptor and the font file. Objects do not nest, so the numbers of
// the later ones are drawn while the dictionary is open and the objects follow after its endobj.
void pdf_put_font(PDF *p, pdf_font *font)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    fnt_font *ft = &font->ft;
    fnt_fonttype type = ft->m.type;

    /* what the writing may change is restored at the end */
    pdc_encoding save_enc = ft->enc;
    pdc_encoding save_towinansi = font->towinansi;
    int save_numcodes = ft->numcodes;
    int save_codesize = font->codesize;

    pdc_encoding enc = ft->enc;
    const char *encname = pdf_get_encoding_name(p, enc, font);
    const char *apiname = font->apiname != NULL ? font->apiname : "";
    const char *encapiname = font->encapiname != NULL ? font->encapiname : "";

    // Puts a prefix before messages raised while this font is written. The longer form also names
    // the final encoding when it differs from the one asked for.
    if (!strcmp(encname, encapiname))
        pdc_push_errmsg(pdc, 2501, apiname, encapiname, 0, 0);
    else
        pdc_push_errmsg(pdc, 2503, apiname, encapiname, encname, 0);

    pdc_id fontfile_id = PDC_BAD_ID;
    pdc_id descr_id = PDC_BAD_ID;
    pdc_id enc_id = PDC_BAD_ID;
    bool write_enc = false;
    int missingwidth = 0;
    double divisor = 1.0;

    // Relies on the order of fnt_fonttype: the types from Type 1 to CIDFontType0 can have a font
    // file.
    if (font->opt.embedding && type >= fnt_Type1 && type <= fnt_CIDFontType0)
        fontfile_id = pdc_alloc_id(out);

    bool composite = type == fnt_CIDFontType0 || type == fnt_CIDFontType2;
    // Bold or italic goes into the font name for the reader to imitate, unless pdf_make_fontflag
    // has recorded the style in metricflags.
    bool styleinname = font->opt.fontstyle != fnt_Normal &&
                       !(font->metricflags & (font_bold | font_italic));

    pdc_begin_obj(out, font->obj_id);
    pdc_puts(out, "<<");
    pdc_puts(out, "/Type/Font\n");
    pdc_printf(out, "/Subtype/%s\n", pdf_font_subtype(type));

    if (type == fnt_Type3 || font->used_in_formfield) {
        pdc_puts(out, "/Name");
        pdf_put_pdfname(p, font->used_in_formfield ? pdf_get_pdf_fontname(font)
                                                   : ft->name);
        pdc_puts(out, "\n");
    }

    if (type >= fnt_Type1 && type <= fnt_CIDFontType0) {
        pdc_puts(out, "/BaseFont");
        pdf_put_pdfname(p, ft->name);
        // A composite font is named after font and CMap, "Foo-CMapName". Its style suffix goes to
        // the descendant font further down.
        if (composite && font->outcmapname != NULL)
            pdc_printf(out, "-%s", font->outcmapname);
        if (styleinname && !composite)
            pdc_printf(out, ",%s",
                       pdf_font_style_keyword((int) font->opt.fontstyle));
        pdc_puts(out, "\n");
    } else if (type == fnt_Type3) {
        pdf_put_t3font_head(p, font);
    }

    // A symbol font with an encoding of its own is written as built-in, so it gets no /Encoding
    // entry and its codes keep their built-in meaning.
    if (ft->issymbfont && (int) enc >= 0 && font->symenc != pdc_invalidenc)
        enc = pdc_builtin;

    // Must come before pdf_prepare_fontwidths, while the widths are still in the metrics. From
    // here on the font is treated as a WinAnsi font.
    if (font->towinansi != pdc_invalidenc) {
        pdf_transform_fontwidths(
            p, font, pdc_get_encoding_vector(pdc, font->towinansi),
            pdc_get_encoding_vector(pdc, enc));
        enc = font->towinansi;
        ft->enc = enc;
    }

    pdf_prepare_fontwidths(p, font);

    if (type == fnt_Type3) {
        /* in glyph space, with the glyph table's own numbers */
        pdf_put_t3font_widths(p, font);
    } else if (type == fnt_Type1 || type == fnt_MMType1 ||
               type == fnt_TrueType || type == fnt_Type1C) {
        if (type != fnt_Type3) {
            descr_id = pdc_alloc_id(out);
            pdc_printf(out, "%s %ld 0 R\n", "/FontDescriptor", descr_id);
        }

        // The widths are in the font record after pdf_prepare_fontwidths took them over, or still
        // in the metrics when they were moved to WinAnsi positions.
        const int *widths = font->widths != NULL ? font->widths : ft->m.widths;
        int nwidths = font->widths != NULL ? font->numwidths
                                           : ft->m.numwidths;

        // The standard fonts may go without widths when the client asked for it.
        if (!(ft->isstdfont && font->opt.dropcorewidths) && widths != NULL &&
            nwidths >= 256) {
            int firstchar = 0;
            int lastchar = 255;

            // Runs of the default width at both ends are cut. With 250 at code 0 and 1 to 31,
            // other widths from 32 to 126 and 250 again behind them, the array covers 32 to 126
            // and 250 goes to /MissingWidth. When code 1 already differs, the array starts at 0.
            if (font->opt.embedding) {
                int defwidth = type == fnt_Type3 ? 0 : widths[0];
                int i = 1;

                while (i < 255 && widths[i] == defwidth)
                    i++;
                if (i > 1)
                    firstchar = i;
                // Stopping at firstchar keeps one entry in the array even when all widths are
                // equal.
                while (lastchar > 0 && lastchar != firstchar &&
                       widths[lastchar] == defwidth)
                    lastchar--;
                if (firstchar > 0 || lastchar < 255)
                    missingwidth = (int) (defwidth / divisor + 0.5);
            }

            pdc_printf(out, "/FirstChar %d\n", firstchar);
            pdc_printf(out, "/LastChar %d\n", lastchar);
            pdc_puts(out, "/Widths");
            pdc_puts(out, "[");
            for (int code = firstchar; code <= lastchar; code++) {
                pdc_printf(out, "%d", (int) (widths[code] / divisor + 0.5));
                // Sixteen widths to a line, counted by code and not from firstchar. Nothing
                // follows code 255.
                if (code < 255)
                    pdc_puts(out, (code + 1) % 16 == 0 ? "\n" : " ");
            }
            pdc_puts(out, "]\n");
        }
    }

    // The predefined encodings are given by name. A font used in a form field skips this and gets
    // a full encoding object below.
    if ((type == fnt_Type1 || type == fnt_MMType1 || type == fnt_TrueType ||
         type == fnt_Type1C) && !font->used_in_formfield &&
        enc == pdc_winansi) {
        pdc_puts(out, "/Encoding/WinAnsiEncoding\n");
    } else if ((type == fnt_Type1 || type == fnt_MMType1 ||
                type == fnt_TrueType || type == fnt_Type1C) &&
               !font->used_in_formfield && enc == pdc_macroman &&
               !font->hasnomac) {
        pdc_puts(out, "/Encoding/MacRomanEncoding\n");
    } else if (composite) {
        if (font->outcmapname != NULL)
            pdc_printf(out, "/Encoding/%s\n", font->outcmapname);
    } else if ((int) enc >= 0) {
        // The record is shared by the fonts of the document with this encoding: the first one
        // draws the number and writes the object, later ones just refer to it.
        pdc_encoding_info *info = pdc_get_encoding_info(pdc, enc);

        if (info->id == PDC_BAD_ID)
            info->id = pdc_alloc_id(out);
        enc_id = info->id;
        pdc_printf(out, "%s %ld 0 R\n", "/Encoding", enc_id);
        if (!info->stored) {
            info->stored = pdc_true;
            write_enc = true;
        }
    }

    pdc_id descendant_id = PDC_BAD_ID;
    if (composite) {
        descendant_id = pdc_alloc_id(out);
        pdc_puts(out, "/DescendantFonts");
        pdc_puts(out, "[");
        pdc_printf(out, "%s %ld 0 R\n", "", descendant_id);
        pdc_puts(out, "]\n");
    }

    pdc_puts(out, ">>\n");
    pdc_puts(out, "endobj\n");

    // Put off until here, because the font dictionary had to be closed first.
    if (write_enc)
        pdf_put_font_encoding(p, font, enc, enc_id);

    if (composite) {
        /* the descendant CID font */
        const char *ordering = fnt_get_ordering_cid(ft->m.charcoll);

        pdc_begin_obj(out, descendant_id);
        pdc_puts(out, "<<");
        pdc_puts(out, "/Type/Font\n");
        pdc_puts(out, type == fnt_CIDFontType0 ? "/Subtype/CIDFontType0\n"
                                               : "/Subtype/CIDFontType2\n");
        pdc_puts(out, "/BaseFont");
        pdf_put_pdfname(p, ft->name);
        if (styleinname)
            pdc_printf(out, ",%s",
                       pdf_font_style_keyword((int) font->opt.fontstyle));
        pdc_puts(out, "\n");
        pdc_puts(out, "/CIDSystemInfo<</Registry");
        pdf_put_hypertext(p, "Adobe");
        pdc_puts(out, "/Ordering");
        pdf_put_hypertext(p, ordering != NULL ? ordering : "Unknown");
        // An identity CMap has supplement -1, which is written as 0.
        pdc_printf(out, "/Supplement %d>>\n",
                   font->supplement > 0 ? font->supplement : 0);
        descr_id = pdc_alloc_id(out);
        pdc_printf(out, "%s %ld 0 R\n", "/FontDescriptor", descr_id);
        // The width array exists for the built-in CJK fonts. Other CID fonts are written without
        // one.
        if (type == fnt_CIDFontType0 && ft->isstdfont)
            pdf_put_cidglyph_widths(p, font);
        pdc_puts(out, ">>\n");
        pdc_puts(out, "endobj\n");
    }

    // Types without a descriptor, such as Type 3, left the number invalid. missingwidth was
    // settled while the widths were written.
    if (descr_id != PDC_BAD_ID)
        pdf_write_fontdescriptor(p, font, missingwidth, descr_id, PDC_BAD_ID,
                                 fontfile_id, 0);

    if (fontfile_id != PDC_BAD_ID)
        pdf_put_fontfile(p, font, fontfile_id);

    if (p->flush == pdc_flush_content || p->flush == pdc_flush_heavy)
        pdc_flush_stream(out);

    ft->enc = save_enc;
    font->towinansi = save_towinansi;
    ft->numcodes = save_numcodes;
    font->codesize = save_codesize;
    // Matches the push near the top.
    pdc_pop_errmsg(pdc);
}

// Writes the fonts at document end, when it is known which of them were used. An unused font
// leaves no object in the file, even if it was loaded and given a number.
void pdf_write_doc_fonts(PDF *p)
{
    for (int slot = 0; slot < p->fonts_number; slot++) {
        pdf_font *font = &p->fonts[slot];
        fnt_fonttype type = font->ft.m.type;

        if (type != fnt_Type1 && type != fnt_MMType1 &&
            type != fnt_TrueType && type != fnt_CIDFontType2 &&
            type != fnt_Type1C && type != fnt_CIDFontType0 &&
            type != fnt_Type3)
            continue;
        if (font->obj_id == PDC_BAD_ID)
            continue;

        pdc_logg_cond(p->pdc, 1, trc_font,
                      "\tProcessing font %d: \"%s\" with encoding \"%s\" "
                      "and PDF object id %ld", slot,
                      font->ft.name != NULL ? font->ft.name : "",
                      pdf_get_encoding_name(p, font->ft.enc, font),
                      font->obj_id);

        // A definition without an encoding is a Type 3 font that no load has turned into an
        // instance, so it has nothing to write.
        if (font->ft.enc == pdc_invalidenc || !font->used_in_current_doc) {
            pdc_logg_cond(p->pdc, 1, trc_font, " - but not used\n");
            // The number was drawn at load time. Marking it free accounts for the object that will
            // not be written.
            pdc_mark_free(p->out, font->obj_id);
            continue;
        }
        pdc_logg_cond(p->pdc, 1, trc_font, "\n");
        pdf_put_font(p, font);
    }
}
