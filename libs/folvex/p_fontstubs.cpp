/* Least bodies of fonts and text: the font sources beyond the standard
 * fonts and AFM files, text state and output,
 * fitted and boxed text, Type 3 fonts and client encodings,
 * until their parts are built.  Each is marked with PDF_UNBUILT and is
 * deleted when its part arrives. */
#include "p_font.h"
#include "p_intern.h"
#include "p_page.h"
#include "pc_output.h"

void pdf__fit_textline(PDF *p, const char *text, int len, pdc_scalar x,
                       pdc_scalar y, const char *optlist)
{
    (void) text; (void) len; (void) x; (void) y; (void) optlist;
    PDF_UNBUILT(p, unbuilt_fails);
}

double pdf__info_textline(PDF *p, const char *text, int len,
                          const char *keyword, const char *optlist)
{
    (void) text; (void) len; (void) keyword; (void) optlist;
    PDF_UNBUILT(p, unbuilt_fails);
    return 0;
}

int pdf__show_boxed(PDF *p, const char *text, int len, pdc_scalar left,
                    pdc_scalar bottom, pdc_scalar width, pdc_scalar height,
                    const char *hmode, const char *feature)
{
    (void) text; (void) len; (void) left; (void) bottom; (void) width;
    (void) height; (void) hmode; (void) feature;
    PDF_UNBUILT(p, unbuilt_fails);
    return 0;
}

void pdf__begin_font(PDF *p, const char *fontname, int len, pdc_scalar a,
                     pdc_scalar b, pdc_scalar c, pdc_scalar d, pdc_scalar e,
                     pdc_scalar f, const char *optlist)
{
    (void) fontname; (void) len; (void) a; (void) b; (void) c; (void) d;
    (void) e; (void) f; (void) optlist;
    PDF_UNBUILT(p, unbuilt_fails);
}

void pdf__end_font(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_fails);
}

void pdf__begin_glyph(PDF *p, const char *glyphname, pdc_scalar wx,
                      pdc_scalar llx, pdc_scalar lly, pdc_scalar urx,
                      pdc_scalar ury)
{
    (void) glyphname; (void) wx; (void) llx; (void) lly; (void) urx;
    (void) ury;
    PDF_UNBUILT(p, unbuilt_fails);
}

void pdf__end_glyph(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_fails);
}

int pdf_get_t3colorized(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) p;
    return 0;
}


/* ---- font sources not built yet: each answers "not found" ---------------- */

int fnt_check_tt_font(pdc_core *pdc, const char *filename,
                      const char *fontname, fnt_font *font,
                      pdc_bool requested)
{
    PDF_UNBUILT(NULL, unbuilt_noop);
    (void) pdc; (void) filename; (void) fontname; (void) font;
    (void) requested;
    return -1;
}

int pdf_get_metrics_tt(PDF *p, pdf_font *font, const char *fontname,
                       pdc_encoding enc, const char *filename)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) font; (void) fontname; (void) enc; (void) filename;
    return -1;
}

int pdf_get_metrics_pfm(PDF *p, pdf_font *font, const char *fontname,
                        pdc_encoding enc, const char *filename,
                        pdc_bool requested)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) font; (void) fontname; (void) enc; (void) filename;
    (void) requested;
    return -1;
}

int pdf_t1open_fontfile(PDF *p, pdf_font *font, const char *filename,
                        struct PDF_data_source_s *t1src, pdc_bool requested)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) font; (void) filename; (void) t1src; (void) requested;
    return -1;
}

void pdf_make_t1src(PDF *p, pdf_font *font, struct PDF_data_source_s *t1src)
{
    (void) font; (void) t1src;
    PDF_UNBUILT(p, unbuilt_fails);
}

void pdf_put_length_objs(PDF *p, struct PDF_data_source_s *t1src,
                         pdc_id length1_id, pdc_id length2_id,
                         pdc_id length3_id)
{
    (void) t1src; (void) length1_id; (void) length2_id; (void) length3_id;
    PDF_UNBUILT(p, unbuilt_fails);
}

pdc_bool pdf_handle_cidfont(PDF *p, const char *fontname,
                            const char *encoding, pdc_encoding enc,
                            pdf_font *font, int *o_slot,
                            pdc_encoding *o_newenc)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) fontname; (void) encoding; (void) enc; (void) font;
    *o_slot = -1;
    *o_newenc = pdc_invalidenc;
    return pdc_true;
}

pdc_bool pdf_handle_t3font(PDF *p, const char *fontname, pdc_encoding enc,
                           pdf_font *font, int *slot)
{
    (void) fontname; (void) enc; (void) font; (void) slot;
    PDF_UNBUILT(p, unbuilt_fails);
    return pdc_false;
}

void pdf_cleanup_t3font(PDF *p, struct pdf_t3font_s *t3font)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) t3font;
}
