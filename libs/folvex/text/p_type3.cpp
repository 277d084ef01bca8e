/* User-defined Type 3 fonts.  Between pdf__begin_font and pdf__end_font
 * the client describes each glyph with the ordinary drawing and text
 * functions between pdf__begin_glyph and pdf__end_glyph; every description
 * becomes a glyph procedure of its own.  The glyph table lives with the
 * font record of the definition and is shared by every instance that
 * PDF_load_font makes of it for an encoding.  A font may also be defined
 * in two passes: first with "widthsonly" (metrics only, nothing written),
 * later, in document scope, a second definition of the same name that
 * supplies the outlines of the glyphs already known. */
#include <climits>
#include <cstdio>
#include <cstring>

#include "p_type3.h"

#include "p_font.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "p_page.h"
#include "p_util.h"
#include "pc_encoding.h"
#include "pc_logging.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_unicode.h"
#include "pc_util.h"

namespace {

/* ---- options of pdf__begin_font ------------------------------------------- */

const pdc_keyconn pdf_fontstretch_keylist[] = {
    {"UltraCondensed", 1}, {"ExtraCondensed", 2}, {"Condensed", 3},
    {"SemiCondensed", 4},  {"Normal", 5},         {"SemiExpanded", 6},
    {"Expanded", 7},       {"ExtraExpanded", 8},  {"UltraExpanded", 9},
    {NULL, 0}
};

const pdc_keyconn pdf_fontweight_keylist[] = {
    {"thin", 100},   {"extralight", 200}, {"light", 300},
    {"normal", 400}, {"medium", 500},     {"semibold", 600},
    {"bold", 700},   {"extrabold", 800},  {"black", 900},
    {NULL, 0}
};

const pdc_defopt pdf_begin_font_options[] = {
    {"colorized", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"widthsonly", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"familyname", pdc_stringlist, pdc_optflag_refused, 1, 1, 1.0, 128.0,
     NULL},
    {"stretch", pdc_keywordlist, pdc_optflag_refused, 1, 1, 0.0, 0.0,
     pdf_fontstretch_keylist},
    {"weight", pdc_keywordlist, pdc_optflag_refused, 1, 1, 0.0, 0.0,
     pdf_fontweight_keylist},
    PDC_OPT_TERMINATE
};

/* ---- the name index of a glyph table ---------------------------------------- */

unsigned t3_hash(const char *s)
{
    unsigned h = 2166136261u;

    for (; *s; s++) {
        h ^= (unsigned char) *s;
        h *= 16777619u;
    }
    return h;
}

/* the index entry that holds name, or the free entry where it belongs */
int t3_index_slot(const pdf_t3font *t3, const char *name)
{
    unsigned mask = (unsigned) t3->index_size - 1;
    unsigned i = t3_hash(name) & mask;

    for (;;) {
        int e = t3->index[i];

        if (e == 0 || !std::strcmp(t3->glyphs[e - 1].name, name))
            return (int) i;
        i = (i + 1) & mask;
    }
}

/* the glyph of that name, -1 for none */
int t3_find_glyph(const pdf_t3font *t3, const char *name)
{
    if (t3->index == NULL || name == NULL)
        return -1;
    return t3->index[t3_index_slot(t3, name)] - 1;
}

/* a fresh index of size entries (a power of 2) over the defined glyphs */
void t3_rebuild_index(PDF *p, pdf_t3font *t3, int size)
{
    static const char fn[] = "t3_rebuild_index";
    int *index = (int *) pdc_calloc(p->pdc, (size_t) size * sizeof(int), fn);

    if (t3->index != NULL)
        pdc_free(p->pdc, t3->index);
    t3->index = index;
    t3->index_size = size;
    for (int g = 0; g < t3->next_glyph; g++)
        t3->index[t3_index_slot(t3, t3->glyphs[g].name)] = g + 1;
}

/* room for one more glyph: the table doubles, the index follows it */
void t3_grow(PDF *p, pdf_t3font *t3)
{
    static const char fn[] = "t3_grow";
    size_t capacity = 2 * (size_t) t3->capacity;

    /* the index takes twice the entries, still an int */
    if (capacity > INT_MAX / 4) {
        pdc_error(p->pdc, 1000, fn, 0, 0, 0);
        return;
    }
    pdf_t3glyph *glyphs = (pdf_t3glyph *) pdc_realloc(
        p->pdc, t3->glyphs, capacity * sizeof(pdf_t3glyph), fn);
    std::memset(glyphs + t3->capacity, 0,
                (capacity - (size_t) t3->capacity) * sizeof(pdf_t3glyph));
    t3->glyphs = glyphs;
    t3->capacity = (int) capacity;
    t3_rebuild_index(p, t3, 2 * t3->capacity);
}

/* ---- the definition in progress ---------------------------------------------- */

pdf_font *t3_current_font(PDF *p)
{
    PDC_ASSERT(p->pdc, p->t3slot >= 0 && p->t3slot < p->fonts_number &&
                           p->fonts[p->t3slot].t3font != NULL);
    return &p->fonts[p->t3slot];
}

const char *t3_font_name(const pdf_font *font)
{
    return font->apiname != NULL ? font->apiname : "";
}

/* a width in 1/1000 text-space units as the integer of the width tables */
int t3_int_width(double w)
{
    w += 0.5;
    if (!(w == w))
        return 0;
    if (w >= (double) INT_MAX)
        return INT_MAX;
    if (w <= (double) INT_MIN)
        return INT_MIN;
    return (int) w;
}

/* The glyph of every code of an 8-bit encoding: the glyph named like the
 * code (by the encoding's glyph name, else the standard name of its
 * Unicode value), each glyph at the lowest such code only; -1 for none. */
void t3_code_glyphs(PDF *p, const pdf_t3font *t3, pdc_encoding enc,
                    int glyph_of[256])
{
    pdc_core *pdc = p->pdc;

    for (int c = 0; c < 256; c++)
        glyph_of[c] = -1;
    pdc_set_encoding_glyphnames(pdc, enc);
    pdc_encodingvector *ev = pdc_get_encoding_vector(pdc, enc);
    if (ev == NULL)
        return;

    for (int c = 0; c < 256; c++) {
        const char *name = ev->chars[c];

        if (name == NULL)
            name = pdc_unicode2glyphname(pdc, ev->codes[c]);
        int g = t3_find_glyph(t3, name);
        /* the code tables of the font record hold 16-bit glyph numbers */
        if (g < 0 || g > 0xFFFF)
            continue;

        bool seen = false;
        for (int k = 0; k < c && !seen; k++)
            seen = glyph_of[k] == g;
        if (!seen)
            glyph_of[c] = g;
    }
}

} /* namespace */

/* the option table, for the generator of the reference */
extern const pdc_defopt *const pdf_begin_font_optiontable =
    pdf_begin_font_options;

/* ---- the glyph table ------------------------------------------------------------ */

void pdf_init_t3font(PDF *p, pdf_t3font *t3font, int capacity)
{
    static const char fn[] = "pdf_init_t3font";
    int size = 1;

    t3font->glyphs = NULL;
    t3font->capacity = 0;
    t3font->next_glyph = 0;
    t3font->curr_glyph = 0;
    t3font->charprocs_id = PDC_BAD_ID;
    t3font->res_id = PDC_BAD_ID;
    t3font->colorized = pdc_false;
    t3font->pass = 0;
    t3font->index = NULL;
    t3font->index_size = 0;

    t3font->glyphs = (pdf_t3glyph *) pdc_calloc(
        p->pdc, (size_t) capacity * sizeof(pdf_t3glyph), fn);
    t3font->capacity = capacity;
    while (size < 2 * capacity)
        size *= 2;
    t3_rebuild_index(p, t3font, size);
}

void pdf_cleanup_t3font(PDF *p, struct pdf_t3font_s *t3font)
{
    if (t3font == NULL)
        return;
    if (t3font->glyphs != NULL) {
        for (int g = 0; g < t3font->next_glyph; g++)
            if (t3font->glyphs[g].name != NULL)
                pdc_free(p->pdc, t3font->glyphs[g].name);
        pdc_free(p->pdc, t3font->glyphs);
        t3font->glyphs = NULL;
    }
    if (t3font->index != NULL) {
        pdc_free(p->pdc, t3font->index);
        t3font->index = NULL;
    }
    t3font->capacity = 0;
    t3font->next_glyph = 0;
    t3font->index_size = 0;
}

int pdf_get_t3colorized(PDF *p)
{
    if (p->t3slot < 0 || p->fonts == NULL || p->t3slot >= p->fonts_number)
        return 0;

    const pdf_t3font *t3 = p->fonts[p->t3slot].t3font;
    return t3 != NULL && t3->colorized;
}

/* ---- font definition ------------------------------------------------------------ */

void pdf__begin_font(PDF *p, const char *fontname, int len, pdc_scalar a,
                     pdc_scalar b, pdc_scalar c, pdc_scalar d, pdc_scalar e,
                     pdc_scalar f, const char *optlist)
{
    static const char fn[] = "pdf__begin_font";
    pdc_core *pdc = p->pdc;

    if (fontname == NULL) {
        pdc_error(pdc, 1100, "fontname", 0, 0, 0);
        return;
    }
    pdf_owner utf8name(p, pdf_convert_name(p, fontname, len, 0));
    if (utf8name.text() == NULL || *utf8name.text() == '\0') {
        pdc_error(pdc, 1100, "fontname", 0, 0, 0);
        return;
    }

    /* the font is found again under the name a load canonicalises to */
    char *hostname =
        pdc_utf8_to_hostbytes(pdc, pdc->honorlang, utf8name.text());
    const char *name =
        pdc_utf8strprint(pdc, hostname != NULL ? hostname : utf8name.text());

    pdc_logg_cond(pdc, 1, trc_font, "\tBegin of Type3 font \"%s\"\n", name);
    pdc_push_errmsg(pdc, 2541, name, 0, 0, 0);

    /* a font of that name: the second pass of a widths-only definition, or
     * a name taken */
    for (int slot = 0; slot < p->fonts_number; slot++) {
        pdf_font *known = &p->fonts[slot];

        if (known->apiname == NULL || std::strcmp(known->apiname, name))
            continue;
        if (known->ft.m.type != fnt_Type3 || known->t3font == NULL ||
            known->t3font->pass != 1) {
            pdc_error(pdc, 2544, 0, 0, 0, 0);
            return;
        }

        pdc_logg_cond(pdc, 1, trc_font,
                      "\tType3 font [%d] with metric definition found\n",
                      slot);
        if (PDF_GET_STATE(p) != pdf_state_document) {
            pdc_error(pdc, 2100, pdf_current_scope(p), 0, 0, 0);
            return;
        }
        pdf_t3font *t3 = known->t3font;

        /* the resources are written by this pass only */
        t3->res_id = pdc_alloc_id(p->out);
        t3->pass = 2;
        p->t3slot = slot;
        pdf_pg_suspend(p);
        PDF_SET_STATE(p, pdf_state_font);
        pdc_pop_errmsg(pdc);
        pdc_logg_cond(pdc, 1, trc_api, "[Begin font %d]\n", slot);
        return;
    }

    pdc_check_number(pdc, "a", a);
    pdc_check_number(pdc, "b", b);
    pdc_check_number(pdc, "c", c);
    pdc_check_number(pdc, "d", d);
    pdc_check_number(pdc, "e", e);
    pdc_check_number(pdc, "f", f);
    if (a * d - b * c == 0) {
        pdc_error(pdc, 1114,
                  pdc_errprintf(pdc, "%f %f %f %f %f %f", a, b, c, d, e, f),
                  0, 0, 0);
        return;
    }

    pdc_bool colorized = pdc_false;
    pdc_bool widthsonly = pdc_false;

    if (optlist != NULL && *optlist != '\0') {
        pdc_clientdata cdata;

        pdf_set_clientdata(p, &cdata);
        pdc_resopt *resopts = pdc_parse_optionlist(
            pdc, optlist, pdf_begin_font_options, &cdata, pdc_true);
        (void) pdc_get_optvalues("colorized", resopts, &colorized, NULL);
        (void) pdc_get_optvalues("widthsonly", resopts, &widthsonly, NULL);
    }

    /* the font record of the definition owns the glyph table */
    pdf_font_options fo;
    pdf_font font;
    int slot = -1;

    pdf_init_font_options(p, &fo);
    pdf_init_font(p, &font, &fo);
    font.t3font = (pdf_t3font *) pdc_calloc(pdc, sizeof(pdf_t3font), fn);
    font.hasoriginal = pdc_true;

    if (pdc_try(pdc, [&] {
            pdf_init_t3font(p, font.t3font, PDF_T3_GLYPHS_CHUNK);
            font.t3font->colorized = colorized;
            font.t3font->pass = widthsonly ? 1 : 0;
            /* a widths-only pass writes nothing, not even a reservation */
            if (!widthsonly)
                font.t3font->res_id = pdc_alloc_id(p->out);
            font.apiname = pdc_strdup(pdc, name);
            font.ft.m.type = fnt_Type3;
            font.ft.matrix.a = a;
            font.ft.matrix.b = b;
            font.ft.matrix.c = c;
            font.ft.matrix.d = d;
            font.ft.matrix.e = e;
            font.ft.matrix.f = f;
            slot = pdf_insert_font(p, &font);
        })) {
        pdf_cleanup_font(p, &font);
        pdc_rethrow(pdc);
        return;
    }
    p->t3slot = slot;

    if (widthsonly)
        pdc_logg_cond(pdc, 2, trc_font, "\t\tonly for metric definition\n");
    else
        pdf_pg_suspend(p);

    PDF_SET_STATE(p, pdf_state_font);
    pdc_pop_errmsg(pdc);
    pdc_logg_cond(pdc, 1, trc_api, "[Begin font %d]\n", slot);
}

void pdf__end_font(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    int slot = p->t3slot;
    pdf_font *font = t3_current_font(p);
    pdf_t3font *t3 = font->t3font;
    const char *name = t3_font_name(font);

    pdc_push_errmsg(pdc, 2541, name, 0, 0, 0);
    PDF_SET_STATE(p, pdf_state_document);

    /* glyph 0 of a font is the one that shows for undefined codes */
    if (t3->pass == 0 &&
        (t3->next_glyph == 0 ||
         std::strcmp(t3->glyphs[0].name, pdc_get_notdef_glyphname()))) {
        int i = t3_find_glyph(t3, pdc_get_notdef_glyphname());

        if (i > 0) {
            pdc_logg_cond(pdc, 2, trc_font,
                          "\t\tGlyph \"%s\" exchanged with glyph \"%s\"\n",
                          t3->glyphs[0].name, t3->glyphs[i].name);
            pdf_t3glyph tmp = t3->glyphs[0];
            t3->glyphs[0] = t3->glyphs[i];
            t3->glyphs[i] = tmp;
            t3->index[t3_index_slot(t3, t3->glyphs[0].name)] = 1;
            t3->index[t3_index_slot(t3, t3->glyphs[i].name)] = i + 1;
        } else {
            pdc_warning(pdc, 2549, 0, 0, 0, 0);
        }
    }

    if (t3->pass != 1) {
        t3->charprocs_id = pdc_begin_obj(out, 0);
        pdc_puts(out, "<<");
        for (int g = 0; g < t3->next_glyph; g++) {
            if (t3->glyphs[g].charproc_id == PDC_BAD_ID)
                continue;
            pdf_put_pdfname(p, t3->glyphs[g].name);
            pdc_printf(out, "%s %ld 0 R\n", "", t3->glyphs[g].charproc_id);
        }
        pdc_puts(out, ">>\n");
        pdc_puts(out, "endobj\n");

        pdc_begin_obj(out, t3->res_id);
        pdf_write_resource_dict(p);
        pdc_puts(out, "endobj\n");

        /* the glyphs' drawing state goes back to its defaults before a
         * suspended page takes over again with its own */
        pdf_init_ppt_states(p);
        pdf_pg_resume(p, -1);

        if (p->flush == pdc_flush_content || p->flush == pdc_flush_heavy)
            pdc_flush_stream(out);
    } else if (p->doc_pages != NULL && p->doc_pages->curr_pg != NULL) {
        /* a widths-only definition left the page open: back to it */
        PDF_SET_STATE(p, pdf_state_page);
    }

    pdc_pop_errmsg(pdc);
    pdc_logg_cond(pdc, 1, trc_font, "\tEnd of Type3 font \"%s\"\n", name);
    pdc_logg_cond(pdc, 1, trc_api, "[End font %d]\n", slot);
    p->t3slot = -1;
}

void pdf__begin_glyph(PDF *p, const char *glyphname, pdc_scalar wx,
                      pdc_scalar llx, pdc_scalar lly, pdc_scalar urx,
                      pdc_scalar ury)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    pdf_font *font = t3_current_font(p);
    pdf_t3font *t3 = font->t3font;

    pdc_push_errmsg(pdc, 2541, t3_font_name(font), 0, 0, 0);

    if (glyphname == NULL || *glyphname == '\0') {
        pdc_error(pdc, 1100, "glyphname", 0, 0, 0);
        return;
    }

    int g = t3_find_glyph(t3, glyphname);

    if (g >= 0) {
        /* a glyph of the widths-only pass keeps the metrics given there */
        if (t3->glyphs[g].pass == t3->pass) {
            pdc_error(pdc, 2542, glyphname, 0, 0, 0);
            return;
        }
    } else {
        if (t3->pass == 2) {
            pdc_error(pdc, 2548, glyphname, 0, 0, 0);
            return;
        }
        pdc_check_number(pdc, "wx", wx);
        pdc_check_number(pdc, "llx", llx);
        pdc_check_number(pdc, "lly", lly);
        pdc_check_number(pdc, "urx", urx);
        pdc_check_number(pdc, "ury", ury);
        if (t3->colorized &&
            (llx != 0 || lly != 0 || urx != 0 || ury != 0)) {
            pdc_error(pdc, 2540, 0, 0, 0, 0);
            return;
        }
        if (llx > urx) {
            pdc_scalar t = llx;
            llx = urx;
            urx = t;
        }
        if (lly > ury) {
            pdc_scalar t = lly;
            lly = ury;
            ury = t;
        }

        if (t3->next_glyph == t3->capacity)
            t3_grow(p, t3);
        char *copy = pdc_strdup(pdc, glyphname);

        g = t3->next_glyph;
        pdf_t3glyph *gl = &t3->glyphs[g];
        gl->name = copy;
        gl->charproc_id = PDC_BAD_ID;
        gl->wx = wx;
        gl->llx = llx;
        gl->lly = lly;
        gl->urx = urx;
        gl->ury = ury;
        gl->width = wx * 1000 * font->ft.matrix.a;
        t3->index[t3_index_slot(t3, copy)] = g + 1;
        t3->next_glyph++;

        /* the font box covers every glyph box; known from the metrics
         * already, so that instances made between the passes have it */
        if (!t3->colorized) {
            pdc_rectangle *bb = &font->ft.bbox;

            if (llx < bb->llx)
                bb->llx = llx;
            if (lly < bb->lly)
                bb->lly = lly;
            if (urx > bb->urx)
                bb->urx = urx;
            if (ury > bb->ury)
                bb->ury = ury;
        }
    }

    pdf_t3glyph *gl = &t3->glyphs[g];

    gl->pass = t3->pass;
    t3->curr_glyph = g;
    pdc_logg_cond(pdc, 1, trc_font, "\tBegin of glyph \"%s\"\n", gl->name);

    if (t3->pass == 1) {
        PDF_SET_STATE(p, pdf_state_glyphmetrics);
    } else {
        if (t3->pass == 2)
            pdc_logg_cond(pdc, 2, trc_font, "\t\tglyph [%d] was used in text\n",
                          g);

        gl->charproc_id = pdc_begin_obj(out, 0);
        p->length_id = pdc_alloc_id(out);
        pdc_puts(out, "<<");
        pdc_printf(out, "%s %ld 0 R\n", "/Length", p->length_id);
        if (pdc_get_compresslevel(out) != 0)
            pdc_puts(out, "/Filter/FlateDecode\n");
        pdc_puts(out, ">>\n");
        pdc_begin_pdfstream(out);

        if (t3->colorized)
            pdc_printf(out, "%f 0 d0\n", gl->wx);
        else
            pdc_printf(out, "%f 0 %f %f %f %f d1\n", gl->wx, gl->llx, gl->lly,
                       gl->urx, gl->ury);

        pdf_init_ppt_states(p);
        PDF_SET_STATE(p, pdf_state_glyph);
    }

    pdc_pop_errmsg(pdc);
    pdc_logg_cond(pdc, 1, trc_api, "[Begin glyph %d]\n", g);
}

void pdf__end_glyph(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    pdf_font *font = t3_current_font(p);
    pdf_t3font *t3 = font->t3font;
    int g = t3->curr_glyph;

    pdc_push_errmsg(pdc, 2541, t3_font_name(font), 0, 0, 0);

    if (t3->pass != 1 && PDF_GET_STATE(p) == pdf_state_glyph) {
        if (p->curr_ppt != NULL && p->curr_ppt->sl > 0) {
            pdc_error(pdc, 2200, 0, 0, 0, 0);
            return;
        }
        pdf_end_text(p);
        pdc_end_pdfstream(out);
        pdc_puts(out, "endobj\n");
        pdc_put_pdfstreamlength(out, p->length_id);
    }

    PDF_SET_STATE(p, pdf_state_font);
    pdc_pop_errmsg(pdc);
    pdc_logg_cond(pdc, 1, trc_font, "\tEnd of glyph \"%s\"\n",
                  t3->glyphs[g].name);
    pdc_logg_cond(pdc, 1, trc_api, "[End glyph %d]\n", g);
}

/* ---- instances for an encoding ---------------------------------------------------- */

pdc_bool pdf_handle_t3font(PDF *p, const char *fontname, pdc_encoding enc,
                           pdf_font *font, int *slot)
{
    static const char fn[] = "pdf_handle_t3font";
    pdc_core *pdc = p->pdc;
    pdf_font *def = &p->fonts[*slot];
    pdf_t3font *t3 = def->t3font;

    if ((int) enc < 0 || t3 == NULL) {
        /* only 8-bit encodings address the glyphs of a Type 3 font */
        pdc_set_errmsg(pdc, 2502, 0, 0, 0, 0);
        return pdc_false;
    }

    const char *encname = pdf_get_encoding_name(p, enc, NULL);
    size_t len = std::strlen(fontname) + std::strlen(encname) + 2;
    char *instname = (char *) pdc_malloc_tmp(pdc, len, fn, NULL, NULL);
    std::snprintf(instname, len, "%s.%s", fontname, encname);

    pdc_bool newslot = def->ft.enc != pdc_invalidenc;
    pdc_logg_cond(pdc, 1, trc_font, "\tType3 font \"%s\" with %d glyphs\n",
                  fontname, t3->next_glyph);
    if (newslot)
        pdc_logg_cond(pdc, 1, trc_font,
                      "\tInstance with specified encoding will be created\n");

    fnt_font *ft = &font->ft;
    int nglyphs = t3->next_glyph;

    ft->m.type = fnt_Type3;
    ft->matrix = def->ft.matrix;
    ft->bbox = def->ft.bbox;
    font->t3font = t3;
    font->hasoriginal = pdc_false;
    ft->numglyphs = nglyphs;
    ft->name = pdc_strdup(pdc, instname);
    ft->m.name = pdc_strdup(pdc, instname);
    ft->enc = enc;
    ft->issymbfont = pdc_false;
    font->opt.embedding = pdc_true;

    font->codesize = 1;
    ft->numcodes = 256;
    font->lastcode = -1;
    ft->m.widths = (int *) pdc_calloc(pdc, 256 * sizeof(int), fn);
    ft->m.numwidths = 256;
    ft->code2gid = (pdc_ushort *) pdc_calloc(pdc, 256 * sizeof(pdc_ushort),
                                             fn);
    ft->gid2code = (pdc_ushort *) pdc_calloc(
        pdc, (size_t) (nglyphs > 0 ? nglyphs : 1) * sizeof(pdc_ushort), fn);

    int glyph_of[256];
    t3_code_glyphs(p, t3, enc, glyph_of);
    for (int c = 0; c < 256; c++) {
        int g = glyph_of[c];

        if (g < 0)
            continue;
        ft->code2gid[c] = (pdc_ushort) g;
        ft->gid2code[g] = (pdc_ushort) c;
        if (g == 0)
            font->gid0code = c;
        ft->m.widths[c] = font->opt.monospace
                              ? font->opt.monospace
                              : t3_int_width(t3->glyphs[g].width);
    }

    if (pdc_logg_is_enabled(pdc, 2, trc_font)) {
        pdc_encodingvector *ev = pdc_get_encoding_vector(pdc, enc);

        for (int g = 0; g < nglyphs; g++) {
            int code = -1;

            for (int c = 0; c < 256 && code < 0; c++)
                if (glyph_of[c] == g)
                    code = c;
            pdc_logg(pdc, "\t\tGlyph%4d: ", g);
            if (code < 0) {
                pdc_logg(pdc, "no code for \"%s\"\n", t3->glyphs[g].name);
                continue;
            }
            pdc_logg(pdc, "code=%3d  ", code);
            pdc_logg(pdc, "U+%04X  width=%4d  \"%s\"\n",
                     ev != NULL ? ev->codes[code] : 0, ft->m.widths[code],
                     ev != NULL && ev->chars[code] != NULL ? ev->chars[code]
                                                          : "");
        }
    }

    if (!pdf_make_fontflag(p, font))
        return pdc_false;

    /* the first instance takes the definition's slot (the loader puts it
     * there once it is complete); later ones are new fonts */
    if (newslot)
        *slot = -1;
    pdc_free_tmp(pdc, instname);
    return pdc_true;
}

/* ---- font output ---------------------------------------------------------------------- */

void pdf_put_t3font_head(PDF *p, pdf_font *font)
{
    pdc_output *out = p->out;
    const fnt_font *ft = &font->ft;
    const pdf_t3font *t3 = font->t3font;

    if (t3 == NULL || t3->charprocs_id == PDC_BAD_ID) {
        pdc_error(p->pdc, 2547, ft->name, 0, 0, 0);
        return;
    }

    pdc_printf(out, "/FontBBox[%f %f %f %f]\n", ft->bbox.llx, ft->bbox.lly,
               ft->bbox.urx, ft->bbox.ury);
    pdc_printf(out, "/FontMatrix[%f %f %f %f %f %f]\n", ft->matrix.a,
               ft->matrix.b, ft->matrix.c, ft->matrix.d, ft->matrix.e,
               ft->matrix.f);
    pdc_printf(out, "%s %ld 0 R\n", "/CharProcs", t3->charprocs_id);
    pdc_printf(out, "%s %ld 0 R\n", "/Resources", t3->res_id);
}

/* The widths of a Type 3 font are glyph-space values, as the glyph
 * procedures' d0/d1 operators give them: written as numbers, so that
 * neither a coarse glyph space nor a font matrix with a = 0 loses them. */
void pdf_put_t3font_widths(PDF *p, pdf_font *font)
{
    pdc_output *out = p->out;
    const pdf_t3font *t3 = font->t3font;
    double a = font->ft.matrix.a;
    double widths[256];
    int glyph_of[256];

    t3_code_glyphs(p, t3, font->ft.enc, glyph_of);
    for (int c = 0; c < 256; c++) {
        int g = glyph_of[c];

        if (g < 0)
            widths[c] = 0;
        else if (font->opt.monospace && a != 0)
            widths[c] = font->opt.monospace / (1000 * a);
        else
            widths[c] = t3->glyphs[g].wx;
    }

    int firstchar = 0;
    int lastchar = 255;

    if (font->opt.embedding) {
        int i = 1;

        while (i < 255 && widths[i] == 0)
            i++;
        if (i > 1)
            firstchar = i;
        while (lastchar > 0 && lastchar != firstchar && widths[lastchar] == 0)
            lastchar--;
    }

    pdc_printf(out, "/FirstChar %d\n", firstchar);
    pdc_printf(out, "/LastChar %d\n", lastchar);
    pdc_puts(out, "/Widths");
    pdc_puts(out, "[");
    for (int code = firstchar; code <= lastchar; code++) {
        pdc_printf(out, "%f", widths[code]);
        if (code < 255)
            pdc_puts(out, (code + 1) % 16 == 0 ? "\n" : " ");
    }
    pdc_puts(out, "]\n");
}
