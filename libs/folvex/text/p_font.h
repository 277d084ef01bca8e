/* Fonts and text: the document's font record and font array, font options
 * and loading, font output, and the services that text code calls on a
 * loaded font. */
#ifndef P_FONT_H
#define P_FONT_H

#include "p_intern.h"
#include "pc_core.h"
#include "pc_encoding.h"
#include "pc_optparse.h"
#include "pc_contain.h"
#include "pc_geom.h"
#include "pc_file.h"

/* ---- font library records ----------------------------------------------- */
#include "ft_font.h"

/* ---- font options -------------------------------------------------------- */

/* bit numbers of pdf_font_options.mask */
typedef enum {
    fo_autocidfont = 0,
    fo_autosubsetting = 1,
    fo_embedding = 2,
    fo_encoding = 3,
    fo_fontname = 4,
    fo_fontstyle = 5,
    fo_fontwarning = 6,
    fo_kerning = 7,
    fo_monospace = 8,
    fo_subsetlimit = 9,
    fo_subsetminsize = 10,
    fo_subsetting = 11,
    fo_unicodemap = 12,
    fo_embedopentype = 13,
    fo_skipposttable = 14,
    fo_vertical = 15,
    fo_keepnative = 16,
    fo_replacementchar = 17,
    fo_ascender = 18,
    fo_descender = 19,
    fo_capheight = 20,
    fo_xheight = 21,
    fo_linegap = 22
} pdf_font_optflags;

/* bits of pdf_font.metricflags */
typedef enum {
    font_ascender = 1,
    font_descender = 2,
    font_capheight = 4,
    font_xheight = 8,
    font_linegap = 16,
    font_italic = 0x100,
    font_bold = 0x200
} pdf_font_values;

struct pdf_font_options_s {
    pdc_bool embedding;
    char *encoding;             /* owned */
    int flags;
    char *fontname;             /* owned, internal UTF-8 form */
    fnt_fontstyle fontstyle;
    pdc_bool fontwarning;
    int mask;
    int monospace;
    int ascender;
    int descender;
    int capheight;
    int xheight;
    int linegap;
    pdc_bool auxiliary;
    pdc_bool dropcorewidths;
};

/* ---- the font record ------------------------------------------------------ */

/* what measuring and checking one-byte text need per code, made once a
 * font is loaded (pdf_make_codetab) */
typedef struct {
    pdc_bool haswidths;         /* width[] serves this font */
    int allwidth;               /* the width of every code when all of
                                 * width[] is the same, else -1 */
    int width[256];             /* glyph width; the default width where the
                                 * font has none */
    pdc_byte missing[256];      /* pdf_code_* bits */
    pdc_byte plainlo, plainhi;  /* codes plainlo..plainhi have no bits */
} pdf_codetab;

/* bits of pdf_codetab.missing */
enum {
    pdf_code_missing = 1,       /* a character without a glyph */
    pdf_code_missing_nobreak = 2 /* the same, unless it is a line-breaking
                                 * character */
};

struct pdf_font_s {
    fnt_font ft;                /* font-library record */
    pdf_font_options opt;       /* options it was loaded with */
    pdc_bool verbose;           /* failures of the load throw */
    char *apiname;              /* font name as the client gave it, owned */
    const char *filename;       /* file to embed from; points to ft.filename */
    char *metricfilename;       /* metrics file that was read, owned */
    pdc_bool used_in_formfield;
    pdc_bool used_in_current_doc;
    pdc_bool used_on_current_page;
    pdc_id obj_id;              /* font dictionary, -1 before reservation */
    long cff_offset;
    size_t cff_length;
    struct pdf_t3font_s *t3font;
    pdc_bool hasoriginal;       /* this record owns t3font */
    char *encapiname;           /* encoding name as the client gave it, owned */
    char *outcmapname;          /* CMap name written for a CID font, owned */
    int codepage;
    pdc_encoding towinansi;     /* re-mapped to WinAnsiEncoding on output */
    pdc_bool hasnomac;
    pdc_bool passthrough;
    pdc_bool unibyte;
    pdc_bool asciispace;        /* the space character is code 32 */
    pdc_bool issemantic;        /* text can be understood as Unicode */
    pdc_bool widthsmissing;
    pdc_ulong missingglyphs;    /* characters replaced by alternatives */
    int metricflags;            /* pdf_font_values bits */
    int supplement;
    pdc_encoding symenc;        /* own encoding of a symbolic font */
    int replacementchar;
    int replacementcode;
    int codesize;               /* bytes per code: 1, 2, or 0 for CID fonts */
    int lastcode;
    int gid0code;
    pdc_byte *usedgids;         /* owned */
    pdc_bool expectglyphs;
    pdc_bool iscidfont;
    int *widths;                /* per code for the /Widths array, owned */
    int numwidths;
    pdc_bool konlydef;
    pdf_codetab *codetab;       /* one-byte fonts with an encoding, owned;
                                 * NULL otherwise */
};

/* ---- text state codes ---------------------------------------------------- */
typedef enum {
    to_charspacing = 0,
    to_fillcolor = 1,
    to_font = 2,
    to_fontsize = 3,
    to_fontsize_st = 4,
    to_deffont = 5,
    to_glyphwarning = 6,
    to_horizscaling = 7,
    to_italicangle = 8,
    to_fakebold = 9,
    to_kerning = 10,
    to_overline = 11,
    to_strikeout = 12,
    to_strokecolor = 13,
    to_strokewidth = 14,
    to_dasharray = 15,
    to_text = 16,
    to_textformat = 17,
    to_textrendering = 18,
    to_textrise = 19,
    to_leading = 20,
    to_underline = 21,
    to_wordspacing = 22,
    to_underlinewidth = 23,
    to_underlineposition = 24,
    to_charref = 25,
    to_escapesequence = 26,
    to_glyphcheck = 27,
    to_textx = 28,
    to_texty = 29
} pdf_text_optflags;

/* text state, text options and matchboxes belong to the text code */
struct pdf_tstate_s;
struct pdf_text_options_s;
struct pdf_mbox_s;
typedef struct pdf_tstate_s pdf_tstate;
typedef struct pdf_text_options_s pdf_text_options;
typedef struct pdf_mbox_s pdf_mbox;

/* ---- the font array: document lifecycle -------------------------------- */
void pdf_init_fonts(PDF *p);
void pdf_cleanup_fonts(PDF *p);
void pdf_write_doc_fonts(PDF *p);
void pdf_write_page_fonts(PDF *p);
void pdf_mark_page_font(PDF *p, int ft);
void pdf_cleanup_font(PDF *p, pdf_font *font);
void pdf_init_font(PDF *p, pdf_font *font, pdf_font_options *fo);
int pdf_insert_font(PDF *p, pdf_font *font);
void pdf_put_font(PDF *p, pdf_font *font);

/* ---- font options -------------------------------------------------------- */
void pdf_init_font_options(PDF *p, pdf_font_options *fo);
void pdf_cleanup_font_options(PDF *p, pdf_font_options *fo);
void pdf_cleanup_font_curroptions(PDF *p);

/* ---- hypertext encodings and encoding names ----------------------------- */
pdc_encoding pdf_get_hypertextencoding(PDF *p, const char *encoding,
                                       int *codepage, pdc_bool verbose);
pdc_encoding pdf_get_hypertextencoding_param(PDF *p, int *codepage);
const char *pdf_get_encoding_name(PDF *p, pdc_encoding enc, pdf_font *font);
char *pdf_get_encoding_adaptname(PDF *p, pdc_encoding enc, pdf_font *font,
                                 const char *fontname);
pdc_encodingvector *pdf_create_font_encoding(PDF *p, pdc_encoding enc,
                                             pdf_font *font,
                                             const char *fontname,
                                             pdc_bool kreg);

/* ---- font loading and metric readers ----------------------------------- */
void pdf_get_font_options(PDF *p, pdf_font_options *fo, pdc_resopt *resopts);
int pdf_load_font_internal(PDF *p, pdf_font_options *fo);
pdc_bool pdf_make_fontflag(PDF *p, pdf_font *font);
void pdf_set_replchar(PDF *p, pdf_font *font);
void pdf_font_issemantic(PDF *p, pdf_font *font);
int pdf_get_code_or_glyphid(PDF *p, pdf_font *font, pdc_encodingvector *ev,
                            pdc_ushort uv);
void pdf_font_set_missvalues(PDF *p, pdf_font *font);
int pdf_get_metrics_afm(PDF *p, pdf_font *font, const char *fontname,
                        pdc_encoding enc, const char *filename,
                        pdc_bool requested);
pdc_bool pdf_parse_afm(PDF *p, pdc_file *fp, pdf_font *font,
                       const char *fontname, const char *filename);
pdc_bool pdf_process_metrics_data(PDF *p, pdf_font *font,
                                  const char *fontname);
pdc_bool pdf_check_font_identical(PDF *p, pdf_font *font, int *slot);

/* ---- font output ---------------------------------------------------------- */
void pdf_transform_fontwidths(PDF *p, pdf_font *font,
                              pdc_encodingvector *evto,
                              pdc_encodingvector *evfrom);
void pdf_write_fontdescriptor(PDF *p, pdf_font *font, int missingwidth,
                              pdc_id fontdescriptor_id, pdc_id cidset_id,
                              pdc_id fontfile_id, int nusedgids);

/* ---- font sources of other parts (TrueType, PFM, Type 1 files, CID and
 * Type 3 fonts) ------------------------------------------------------------ */
int fnt_check_tt_font(pdc_core *pdc, const char *filename,
                      const char *fontname, fnt_font *font,
                      pdc_bool requested);
int pdf_get_metrics_tt(PDF *p, pdf_font *font, const char *fontname,
                       pdc_encoding enc, const char *filename);
int pdf_get_metrics_pfm(PDF *p, pdf_font *font, const char *fontname,
                        pdc_encoding enc, const char *filename,
                        pdc_bool requested);
pdc_bool pdf_parse_pfm(PDF *p, pdc_file *fp, pdf_font *font);
pdc_bool pdf_check_pfm_encoding(PDF *p, pdf_font *font, pdc_encoding enc);
int pdf_t1open_fontfile(PDF *p, pdf_font *font, const char *filename,
                        struct PDF_data_source_s *t1src,
                        pdc_bool requested);
void pdf_put_fontfile(PDF *p, pdf_font *font, pdc_id fontfile_id);
void pdf_make_t1src(PDF *p, pdf_font *font, struct PDF_data_source_s *t1src);
void pdf_put_length_objs(PDF *p, struct PDF_data_source_s *t1src,
                         pdc_id length1_id, pdc_id length2_id,
                         pdc_id length3_id);
pdc_bool pdf_handle_cidfont(PDF *p, const char *fontname,
                            const char *encoding, pdc_encoding enc,
                            pdf_font *font, int *o_slot,
                            pdc_encoding *o_newenc);
void pdf_put_cidglyph_widths(PDF *p, pdf_font *font);
void pdf_release_t1src(PDF *p, struct PDF_data_source_s *t1src);
pdc_bool pdf_handle_t3font(PDF *p, const char *fontname, pdc_encoding enc,
                           pdf_font *font, int *slot);
void pdf_cleanup_t3font(PDF *p, struct pdf_t3font_s *t3font);

/* ---- font queries ------------------------------------------------------- */
const char *pdf_get_font_char_option(PDF *p, pdf_font_optflags fflags);
double pdf_get_font_float_option(PDF *p, pdf_font_optflags option);
double pdf_font_get_metric_value(int value);
pdc_bool pdf_font_get_is_faked(pdf_font *font, pdf_font_values flag);
pdc_bool pdf_isvalid_font(PDF *p, int font);
pdc_bool pdf_get_fontsize_option(PDF *p, int font, pdc_resopt *resopts,
                                 pdc_scalar *fontsize);
void pdf_put_fieldtext(PDF *p, const char *text, int font);
const char *pdf_get_pdf_fontname(pdf_font *font);

/* ---- workers of the font and text interface functions ------------------- */
int pdf__load_font(PDF *p, const char *fontname, int len,
                   const char *encoding, const char *optlist);
void pdf__setfont(PDF *p, int font, pdc_scalar fontsize);
void pdf__set_text_pos(PDF *p, pdc_scalar x, pdc_scalar y);
void pdf__show_text(PDF *p, const char *text, int len, pdc_bool cont);
void pdf__xshow(PDF *p, const char *text, int len,
                const pdc_scalar *xadvancelist);
pdc_scalar pdf__stringwidth(PDF *p, const char *text, int len, int font,
                            pdc_scalar fontsize);
void pdf__fit_textline(PDF *p, const char *text, int len, pdc_scalar x,
                       pdc_scalar y, const char *optlist);
double pdf__info_textline(PDF *p, const char *text, int len,
                          const char *keyword, const char *optlist);
int pdf__show_boxed(PDF *p, const char *text, int len, pdc_scalar left,
                    pdc_scalar bottom, pdc_scalar width, pdc_scalar height,
                    const char *hmode, const char *feature);
void pdf__encoding_set_char(PDF *p, const char *encoding, int slot,
                            const char *glyphname, int uv);
void pdf__begin_font(PDF *p, const char *fontname, int len, pdc_scalar a,
                     pdc_scalar b, pdc_scalar c, pdc_scalar d, pdc_scalar e,
                     pdc_scalar f, const char *optlist);
void pdf__end_font(PDF *p);
void pdf__begin_glyph(PDF *p, const char *glyphname, pdc_scalar wx,
                      pdc_scalar llx, pdc_scalar lly, pdc_scalar urx,
                      pdc_scalar ury);
void pdf__end_glyph(PDF *p);
int pdf_get_t3colorized(PDF *p);

/* ---- text state ---------------------------------------------------------- */
void pdf_init_tstate(PDF *p);
void pdf_cleanup_page_tstate(PDF *p, pdf_ppt *ppt);
void pdf_end_text(PDF *p);
void pdf_save_tstate(PDF *p);
void pdf_restore_currto(PDF *p);
void pdf_set_tstate(PDF *p, double value, pdf_text_optflags tflag);
double pdf_get_tstate(PDF *p, pdf_text_optflags tflag);

/* ---- matchboxes and positions -------------------------------------------- */

#endif /* P_FONT_H */
