/* TrueType and OpenType fonts: the reader record over a font image in
 * memory or an open file, the bounds-checked readers, the table directory,
 * one reader per table, collection members, and the step that turns the
 * tables into the font library's font record. */
#ifndef FT_TRUETYPE_H
#define FT_TRUETYPE_H

#ifndef FOLVEX_INTERNAL
#error "ft_truetype.h is internal to the Folvex library: clients include folvex.h"
#endif

#include "ft_font.h"
#include "pc_file.h"

/* ---- table records ------------------------------------------------------ */

typedef struct {
    /* Tags are four characters, space-padded where shorter; the fifth byte leaves room for a
       terminating null, so a tag can be handled as a C string. */
    char tag[5];
    pdc_uint32 checksum;
    pdc_uint32 offset;          /* from the start of the file */
    pdc_uint32 length;
} tt_dirent;

typedef struct {
    pdc_sint32 version;
    /* A 16.16 fixed-point number held raw: 0x00018000 stands for 1.5. */
    pdc_sint32 fontRevision;
    pdc_uint32 checkSumAdjustment;
    pdc_uint32 magicNumber;
    pdc_ushort flags;
    /* Coordinates and widths in the font are counted in these units: with 2048 units per em, an
       advance of 1024 is half an em. */
    pdc_ushort unitsPerEm;
    /* The file stores a 64-bit date; it is kept as two 32-bit halves. */
    pdc_uint32 created[2];
    pdc_uint32 modified[2];
    pdc_short xMin, yMin, xMax, yMax;
    pdc_ushort macStyle;
    pdc_ushort lowestRecPPEM;
    pdc_short fontDirectionHint;
    pdc_short indexToLocFormat;
    pdc_short glyphDataFormat;
} tt_tab_head;

typedef struct {
    pdc_sint32 version;
    pdc_short ascender;
    pdc_short descender;
    pdc_short lineGap;
    pdc_short advanceWidthMax;
    pdc_short minLeftSideBearing;
    pdc_short minRightSideBearing;
    pdc_short xMaxExtent;
    pdc_short caretSlopeRise;
    pdc_short caretSlopeRun;
    pdc_short res1, res2, res3, res4, res5;
    pdc_short metricDataFormat;
    /* Sizes the metrics array of tt_tab_hmtx, so this table has to be read before hmtx. */
    pdc_ushort numberOfHMetrics;
} tt_tab_hhea;

/* advance widths are unsigned 16-bit values */
typedef struct {
    /* Read as signed, a width of 40000 would turn into -25536. */
    pdc_ushort advanceWidth;
    pdc_short lsb;
} tt_metric;

/* With 100 glyphs and numberOfHMetrics 97, metrics has 97 entries and lsbs has 3. Glyphs 97 to 99
   share the advance of metrics[96], so a glyph index must be clamped before it selects an entry; a
   monospaced font may store a single one. */
typedef struct {
    tt_metric *metrics;         /* numberOfHMetrics entries */
    pdc_short *lsbs;            /* one per further glyph, or NULL */
} tt_tab_hmtx;

typedef struct {
    pdc_sint32 version;
    pdc_ushort numGlyphs;
    pdc_ushort maxPoints, maxContours, maxCompositePoints;
    pdc_ushort maxCompositeContours, maxZones, maxTwilightPoints;
    pdc_ushort maxStorage, maxFunctionDefs, maxInstructionDefs;
    pdc_ushort maxStackElements, maxSizeOfInstructions;
    pdc_ushort maxComponentElements, maxComponentDepth;
} tt_tab_maxp;

typedef struct {
    pdc_sint32 formatType;
    /* Stored in the file as 16.16 fixed point, in degrees; fonts leaning to the right have a
       negative angle. */
    double italicAngle;
    pdc_short underlinePosition;
    pdc_short underlineThickness;
    pdc_uint32 isFixedPitch;
    pdc_uint32 minMemType42, maxMemType42;
    pdc_uint32 minMemType1, maxMemType1;
    pdc_ushort numberOfGlyphs;
} tt_tab_post;

/* The table grew over time: the code page ranges exist from version 1 on, and sxHeight to
   usMaxContext from version 2 on. Check version before relying on them. */
typedef struct {
    pdc_ushort version;
    pdc_short xAvgCharWidth;
    pdc_ushort usWeightClass;
    pdc_ushort usWidthClass;
    pdc_ushort fsType;
    pdc_short ySubscriptXSize, ySubscriptYSize;
    pdc_short ySubscriptXOffset, ySubscriptYOffset;
    pdc_short ySuperscriptXSize, ySuperscriptYSize;
    pdc_short ySuperscriptXOffset, ySuperscriptYOffset;
    pdc_short yStrikeoutSize, yStrikeoutPosition;
    pdc_short sFamilyClass;
    pdc_byte panose[10];
    pdc_uint32 ulUnicodeRange1, ulUnicodeRange2;
    pdc_uint32 ulUnicodeRange3, ulUnicodeRange4;
    /* Four characters with no room for a terminating null, so it must not be passed to string
       functions. */
    char achVendID[4];
    pdc_ushort fsSelection;
    pdc_ushort usFirstCharIndex;
    pdc_ushort usLastCharIndex;
    pdc_short sTypoAscender;
    pdc_short sTypoDescender;
    pdc_short sTypoLineGap;
    pdc_ushort usWinAscent;
    pdc_ushort usWinDescent;
    pdc_uint32 ulCodePageRange1;
    pdc_uint32 ulCodePageRange2;
    pdc_short sxHeight;
    pdc_short sCapHeight;
    pdc_ushort usDefaultChar;
    pdc_ushort usBreakChar;
    pdc_ushort usMaxContext;
    int charcolls[4];           /* CJK collections the font supports */
} tt_tab_OS_2;

typedef struct {
    /* Here offset counts from the string storage, not from the table or file. With offsetStrings
       30 and offset 12, the string begins 42 bytes into the name table; length is in bytes, also
       for UTF-16 names. */
    pdc_ushort platform, encoding, language, namid, length, offset;
} tt_nameref;

typedef struct {
    pdc_ushort format;
    pdc_ushort numNameRecords;
    pdc_ushort offsetStrings;
    tt_nameref *namerecords;
    char *englishname4;         /* full name */
    char *englishname6;         /* PostScript name */
    char *producer;             /* Macintosh English notice */
} tt_tab_name;

/* Holds just the place of the table, in the form fnt_is_cid_cff takes, and no parsed CFF data. */
typedef struct {
    pdc_uint32 offset;
    pdc_uint32 length;
} tt_tab_CFF_;

typedef struct {
    pdc_ushort encodingID;
    pdc_ushort format;
    pdc_ushort length;
    pdc_ushort version;
    /* Twice the number of segments: 16 means 8 entries in each of the four segment arrays. Halve
       it before using it as a loop bound. */
    pdc_ushort segCountX2;
    pdc_ushort searchRange, entrySelector, rangeShift;
    pdc_ushort *endCount;
    pdc_ushort *startCount;
    /* Added to the character code modulo 65536: code 65 with delta -29 gives glyph 36. */
    pdc_short *idDelta;
    /* Zero selects idDelta alone. Otherwise it is a byte distance from this entry's own place in
       the file to a glyph id. As the arrays are separate here, it must be converted: for segment i
       of n, the index is idRangeOffs[i]/2 - (n - i) + (code - startCount[i]). With n 4, i 3, value
       2 and the segment's first code, that is 1 - 1 + 0 = 0. */
    pdc_ushort *idRangeOffs;
    /* The subtable stores no such count; it is needed to bound indexes computed from idRangeOffs,
       which come from the font and may point too far. */
    int numGlyphIds;
    pdc_ushort *glyphIdArray;
} tt_cmap4;

typedef struct {
    pdc_ushort format;
    pdc_ushort length;
    pdc_ushort language;
    pdc_ushort firstCode;
    pdc_ushort entryCount;
    int numGlyphIds;            /* entries of glyphIdArray */
    /* Format 0 stores one-byte glyph ids in the file; 16-bit entries let both formats share this
       record. In format 6, entry 0 belongs to firstCode, so code 35 with firstCode 32 uses entry
       3. */
    pdc_ushort *glyphIdArray;
} tt_cmap0_6;

typedef struct {
    tt_cmap4 *win;
    tt_cmap0_6 *mac;
    int platform, encoding, format;
    pdc_uint32 offset, length;
} tt_tab_cmap;

/* ---- the reader record -------------------------------------------------- */

typedef struct {
    pdc_core *pdc;
    fnt_font *font;
    const char *filename;       /* borrowed; NULL: messages without name */
    const char *fontname;       /* borrowed */
    pdc_bool check;             /* probing: deletion keeps record and file */
    pdc_bool incore;
    int monospace;
    const pdc_byte *img;
    const pdc_byte *end;
    /* Belongs to the in-memory image, while an open file is reached through fp; code that must
       work for both moves with tt_seek. */
    const pdc_byte *pos;
    pdc_file *fp;
    pdc_off_t filesize;         /* file mode: length of the open file */
    int n_tables;
    /* Nonzero for later members of a collection. Table offsets in dir already count from the file
       start, so this must not be added to them. */
    pdc_uint32 offset;          /* position of the offset table */
    tt_dirent *dir;
    tt_tab_cmap *tab_cmap;
    tt_tab_head *tab_head;
    tt_tab_hhea *tab_hhea;
    tt_tab_hmtx *tab_hmtx;
    tt_tab_maxp *tab_maxp;
    tt_tab_name *tab_name;
    tt_tab_post *tab_post;
    tt_tab_OS_2 *tab_OS_2;
    tt_tab_CFF_ *tab_CFF_;
    int numGlyphs;
    int numunicode;
    int charcoll;
    pdc_bool issymbol;
    pdc_bool haswinuni;
    pdc_bool hasonlymac;
    pdc_bool hasbig5cmap;
    /* UTF-16 text contains zero bytes, so strlen cannot measure it and its length has to be kept
       separately. */
    char *utf16fontname;        /* owned while a collection is searched */
    int fnamelen;
} tt_file;

/* flags of fnt_set_tt_fontarrays */
#define TT_FONT_code2gid 4
/* The flags are separate bits and can be combined with OR: 4 | 32 gives 36. */
#define TT_FONT_m_widths 32

/* ---- file access -------------------------------------------------------- */
tt_file *fnt_new_tt(pdc_core *pdc, fnt_font *font);
void fnt_delete_tt(tt_file *ttf);
void tt_seek(tt_file *ttf, pdc_off_t offset);
void tt_read(tt_file *ttf, void *buf, size_t nbytes);
pdc_off_t tt_tell(tt_file *ttf);
/* Font data is big-endian whatever the host: bytes 01 02 give 258. */
pdc_ushort tt_get_ushort(tt_file *ttf);
pdc_short tt_get_short(tt_file *ttf);
pdc_uint32 tt_get_ulong3(tt_file *ttf);
pdc_uint32 tt_get_ulong(tt_file *ttf);
pdc_sint32 tt_get_long(tt_file *ttf);
pdc_uint32 tt_get_offset(tt_file *ttf, int offsize);
void tt_get_dirent(tt_dirent *dirent, tt_file *ttf);
/* The tag needs its padding: "CFF " ends in a space. */
int tt_tag2idx(tt_file *ttf, const char *tag);
void *tt_get_tab(tt_file *ttf, const char *tag, size_t nbytes,
                 pdc_bool tterror, pdc_uint32 *offset);
int fnt_test_tt_font(pdc_core *pdc, const pdc_byte *img, int *n_fonts,
                     pdc_bool requested);
pdc_bool fnt_read_offset_tab(tt_file *ttf);
void tt_error(tt_file *ttf);
void tt_assert(tt_file *ttf);
pdc_bool fnt_is_opentype_font(tt_file *ttf);

/* ---- table readers ------------------------------------------------------ */
void tt_get_tab_cmap(tt_file *ttf);
void tt_get_cmap0(tt_file *ttf, tt_cmap0_6 *cm);
void tt_get_cmap6(tt_file *ttf, tt_cmap0_6 *cm);
/* Returns a record pointer, unlike the readers for formats 0 and 6, which only fill the one passed
   in. */
tt_cmap4 *tt_get_cmap4(tt_file *ttf, tt_cmap4 *cm);
void tt_cleanup_cmap4(tt_file *ttf, tt_cmap4 *cm);
void tt_get_tab_head(tt_file *ttf);
void tt_get_tab_hhea(tt_file *ttf);
void tt_get_tab_maxp(tt_file *ttf);
void tt_get_tab_post(tt_file *ttf);
/* Needs the metric count from hhea and the glyph count from maxp, so both come first. */
void tt_get_tab_hmtx(tt_file *ttf);
void tt_get_tab_OS_2(tt_file *ttf);
pdc_bool tt_get_tab_name(tt_file *ttf);
pdc_bool tt_get_tab_CFF_(tt_file *ttf);

/* ---- font reading ------------------------------------------------------- */
int fnt_check_tt_font(pdc_core *pdc, const char *filename,
                      const char *fontname, fnt_font *font,
                      pdc_bool requested);
int fnt_check_and_read_ttc(pdc_core *pdc, pdc_file *fp, const char *filename,
                           const char *fontname, fnt_font *font,
                           int n_fonts);
pdc_bool fnt_read_tt(tt_file *ttf);
pdc_encoding fnt_get_tt_encoding_key(tt_file *ttf, pdc_encoding inenc);
/* Format 4 subtables hold 16-bit codes, so a value above 0xFFFF has no entry in one. */
int tt_unicode2gidx(tt_file *ttf, int usv, pdc_bool logg);
int tt_gidx2width(tt_file *ttf, int gidx);
void fnt_set_tt_fontvalues(tt_file *ttf);
int fnt_set_tt_fontarrays(tt_file *ttf, int flags);

/* true when a "CFF " table at [offset, offset+length) of img holds a
 * CID-keyed font (its Top DICT starts with the ROS operator) */
pdc_bool fnt_is_cid_cff(const pdc_byte *img, size_t filelen,
                        pdc_uint32 offset, pdc_uint32 length);

#endif /* FT_TRUETYPE_H */
