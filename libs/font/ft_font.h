/* The font library's font record: names, metrics, widths, code and glyph
 * mappings and the font file in memory, independent of any PDF document.
 * Every font reader fills it; text measurement and font output read it. */
#ifndef FT_FONT_H
#define FT_FONT_H

#ifndef FOLVEX_INTERNAL
#error "ft_font.h is internal to the Folvex library: clients include folvex.h"
#endif

#include <cstddef>
#include <cstdint>

#include "pc_core.h"
#include "pc_encoding.h"
#include "pc_geom.h"

/* the value of a metric the font source did not give */
#define FNT_MISSING_FONTVAL (-32768)

/* the first message number of the font library */
#define FNT_ERRTAB_FIRST 7000

/* font descriptor flags */
#define FNT_FIXEDWIDTH  0x00001UL
#define FNT_SYMBOL      0x00004UL
#define FNT_ADOBESTANDARD 0x00020UL
#define FNT_ITALIC      0x00040UL
#define FNT_SMALLCAPS   0x20000UL
#define FNT_FORCEBOLD   0x40000UL

/* font-specific encoding vectors carry this flag */
#define FNT_ENC_FONTSPECIFIC 0x10UL

/* style of a font */
typedef enum {
    fnt_Normal = 0,
    fnt_Bold = 1,
    fnt_Italic = 2,
    fnt_BoldItalic = 3
} fnt_fontstyle;

/* font types */
typedef enum {
    fnt_Type0 = 0,
    fnt_Type1 = 1,
    fnt_MMType1 = 2,
    fnt_TrueType = 3,
    fnt_CIDFontType2 = 4,
    fnt_Type1C = 5,
    fnt_CIDFontType0 = 6,
    fnt_CIDFontType0C = 7,
    fnt_OpenType = 8,
    fnt_OpenTypeC = 9,
    fnt_Type3 = 10,
    fnt_unknownType = 11
} fnt_fonttype;

/* one width run: codes from startcode up to one below the next run's start */
typedef struct {
    pdc_ushort startcode;
    pdc_short width;
} fnt_interwidth;

/* one glyph: Unicode value, code in the built-in encoding, width */
typedef struct {
    pdc_ushort unicode;
    pdc_short code;
    pdc_short width;
} fnt_glyphwidth;

/* the metrics of one font, in 1/1000 text-space units */
typedef struct {
    char *name;                 /* PostScript name, owned */
    uint64_t flags;             /* font descriptor flags */
    fnt_fonttype type;
    int charcoll;               /* character collection of a CID font */
    double italicAngle;
    int isFixedPitch;
    double llx, lly, urx, ury;  /* font bounding box */
    int underlinePosition;
    int underlineThickness;
    int capHeight;
    int xHeight;
    int ascender;
    int descender;
    int StdVW;
    int StdHW;
    int defwidth;               /* width of a code without known width */
    int numwidths;
    int *widths;                /* width per code or per CID, owned */
    int numinters;
    fnt_interwidth *ciw;        /* width runs, owned */
    int numglwidths;
    fnt_glyphwidth *glw;        /* width per glyph, owned */
} fnt_font_metric;

/* the font library's font record */
typedef struct {
    char *name;                 /* PDF name of the font (BaseFont), owned */
    char *utf8name;             /* name as the client gave it, owned */
    char *filename;             /* full path of the opened font file, owned */
    fnt_font_metric m;
    pdc_bool isstdfont;         /* metrics from the built-in tables */
    pdc_bool ishostfont;
    pdc_bool hasdescr;
    pdc_bool vertical;
    pdc_ushort spacechar;       /* code of the space character */
    int spacewidth;
    int linegap;
    int weight;                 /* 100 to 900, 0 if unknown */
    pdc_matrix matrix;          /* font matrix (Type 3) */
    pdc_rectangle bbox;         /* glyph-space bounding box (Type 3) */
    double fsscale;
    pdc_bool issymbfont;
    pdc_encoding enc;           /* encoding the font is used with */
    int numglyphs;
    int numcodes;
    pdc_ushort *gid2code;       /* owned */
    pdc_ushort *code2gid;       /* owned */
    char *cmapname;             /* owned */
    pdc_bool embedded;
    char *imgname;              /* virtual file that img points into, owned */
    size_t filelen;
    pdc_byte *img;              /* the font file; owned when imgname is NULL */
} fnt_font;

/* ---- record lifecycle --------------------------------------------------- */
void fnt_register_errtab(pdc_core *pdc);
void fnt_init_font_metric(fnt_font_metric *metric);
fnt_font *fnt_init_font(fnt_font *font);
void fnt_cleanup_font_metric(pdc_core *pdc, fnt_font_metric *metric);
void fnt_cleanup_fontimg(pdc_core *pdc, fnt_font *font);
void fnt_cleanup_font(pdc_core *pdc, fnt_font *font);

/* ---- lookups ------------------------------------------------------------ */
int fnt_get_glyphid(int code, fnt_font *font);
int fnt_get_code(int gid, fnt_font *font);
int fnt_get_glyphwidth(int code, fnt_font *font);
void fnt_font_logg_widths(pdc_core *pdc, fnt_font *font);

/* ---- font types --------------------------------------------------------- */
fnt_fonttype fnt_get_pdf_fonttype_code(const char *name);
const char *fnt_get_pdf_fonttype_name(int type);
const char *fnt_get_pdf_fonttype_desc(int type);

/* ---- font-specific encoding -------------------------------------------- */
pdc_encodingvector *fnt_create_font_ev(pdc_core *pdc, fnt_font *font);

/* ---- weights ------------------------------------------------------------ */
int fnt_check_weight(int weight);
int fnt_weightname2weight(const char *name);
const char *fnt_weight2weightname(int weight);
int fnt_macfontstyle2weight(int style);
int fnt_weight2stemv(int weight);
int fnt_stemv2weight(int stemv);

/* ---- logging ------------------------------------------------------------ */
void fnt_font_logg_protocol(pdc_core *pdc, fnt_font *font);

#endif /* FT_FONT_H */
