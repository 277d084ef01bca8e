/* Least bodies of fonts and text: font loading, text state and output,
 * fitted and boxed text, matchboxes, Type 3 fonts and client encodings,
 * until their parts are built.  Each is marked with PDF_UNBUILT and is
 * deleted when its part arrives. */
#include "p_font.h"
#include "p_intern.h"
#include "p_page.h"
#include "pc_output.h"

int pdf__load_font(PDF *p, const char *fontname, int len,
                   const char *encoding, const char *optlist)
{
    (void) fontname; (void) len; (void) encoding; (void) optlist;
    PDF_UNBUILT(p, unbuilt_fails);
    return -1;
}

void pdf__setfont(PDF *p, int font, pdc_scalar fontsize)
{
    (void) font; (void) fontsize;
    PDF_UNBUILT(p, unbuilt_fails);
}

void pdf__set_text_pos(PDF *p, pdc_scalar x, pdc_scalar y)
{
    (void) x; (void) y;
    PDF_UNBUILT(p, unbuilt_fails);
}

void pdf__show_text(PDF *p, const char *text, int len, pdc_bool cont)
{
    (void) text; (void) len; (void) cont;
    PDF_UNBUILT(p, unbuilt_fails);
}

void pdf__xshow(PDF *p, const char *text, int len,
                const pdc_scalar *xadvancelist)
{
    (void) text; (void) len; (void) xadvancelist;
    PDF_UNBUILT(p, unbuilt_fails);
}

pdc_scalar pdf__stringwidth(PDF *p, const char *text, int len, int font,
                            pdc_scalar fontsize)
{
    (void) text; (void) len; (void) font; (void) fontsize;
    PDF_UNBUILT(p, unbuilt_fails);
    return 0;
}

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

double pdf__info_matchbox(PDF *p, const char *boxname, int len, int num,
                          const char *keyword)
{
    (void) boxname; (void) len; (void) num; (void) keyword;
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

void pdf__encoding_set_char(PDF *p, const char *encoding, int slot,
                            const char *glyphname, int uv)
{
    (void) encoding; (void) slot; (void) glyphname; (void) uv;
    PDF_UNBUILT(p, unbuilt_fails);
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

/* ---- text state: nothing to keep while no text can be written ------------ */

void pdf_init_tstate(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) p;
}

void pdf_cleanup_page_tstate(PDF *p, pdf_ppt *ppt)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) p;
    (void) ppt;
}

void pdf_end_text(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
    if (p->in_text) {
        pdc_puts(p->out, "ET\n");
        p->in_text = pdc_false;
    }
}

void pdf_save_tstate(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) p;
}

void pdf_restore_currto(PDF *p)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) p;
}

void pdf_set_tstate(PDF *p, double value, pdf_text_optflags tflag)
{
    (void) value; (void) tflag;
    PDF_UNBUILT(p, unbuilt_fails);
}

double pdf_get_tstate(PDF *p, pdf_text_optflags tflag)
{
    (void) tflag;
    PDF_UNBUILT(p, unbuilt_fails);
    return 0;
}

/* ---- matchboxes and positions -------------------------------------------- */

const char *pdf_get_usematchbox(PDF *p, const char *option,
                                const char *value, int *first, int *last)
{
    (void) option; (void) value; (void) first; (void) last;
    PDF_UNBUILT(p, unbuilt_fails);
    return NULL;
}

pdf_mbox *pdf_get_mbox(PDF *p, pdc_vtr *mboxes, const char *name,
                       int number, int *count)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) mboxes; (void) name; (void) number;
    if (count != NULL)
        *count = 0;
    return NULL;
}

void pdf_get_mbox_rectangle(PDF *p, pdf_mbox *mbox, pdc_vector *corners)
{
    (void) mbox; (void) corners;
    PDF_UNBUILT(p, unbuilt_fails);
}

void pdf_set_position_values(PDF *p, pdc_scalar *values, int count)
{
    (void) values; (void) count;
    PDF_UNBUILT(p, unbuilt_fails);
}

void pdf_get_page_fonts(PDF *p, pdf_reslist *rl)
{
    PDF_UNBUILT(p, unbuilt_noop);
    (void) rl;
}

