/* AFM files: the metrics of a Type 1 font as text, read into the font
 * record, and the step shared with the built-in fonts that turns a glyph
 * list into the 256 widths and glyph numbers of an 8-bit encoding. */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "p_font.h"
#include "p_util.h"
#include "pc_file.h"
#include "pc_logging.h"
#include "pc_resource.h"
#include "pc_util.h"

namespace {

/* the keywords of an AFM file in ascending byte order; a row's index is
 * its pdf_afmkey code */
const char *const keyStrings[] = {
    "Ascender", "B", "C", "CC", "CH", "CapHeight", "CharWidth",
    "CharacterSet", "Characters", "Comment", "Descender", "EncodingScheme",
    "EndCharMetrics", "EndComposites", "EndDirection", "EndFontMetrics",
    "EndKernData", "EndKernPairs", "EndKernPairs0", "EndKernPairs1",
    "EndMasterFontMetrics", "EndTrackKern", "EscChar", "FamilyName",
    "FontBBox", "FontName", "FullName", "IsBaseFont", "IsCIDFont",
    "IsFixedPitch", "IsFixedV", "ItalicAngle", "KP", "KPH", "KPX", "KPY",
    "L", "MappingScheme", "MetricsSets", "N", "Notice", "PCC",
    "StartCharMetrics", "StartCompFontMetrics", "StartComposites",
    "StartDirection", "StartFontMetrics", "StartKernData", "StartKernPairs",
    "StartKernPairs0", "StartKernPairs1", "StartMasterFontMetrics",
    "StartTrackKern", "StdHW", "StdVW", "TrackKern", "UnderlinePosition",
    "UnderlineThickness", "VVector", "Version", "W", "W0", "W0X", "W0Y",
    "W1", "W1X", "W1Y", "WX", "WY", "Weight", "XHeight"
};

// A found table index is cast straight to this type, so both lists change together. Byte order
// puts capitals before small letters, which is why CHARWIDTH precedes CHARACTERSET. Some names are
// close: X0WIDTH stands for "W0" and XWIDTH0 for "W0X". NOPE comes last and so doubles as the
// number of keywords and the answer for an unknown word.
enum pdf_afmkey {
    ASCENDER, CHARBBOX, CODE, COMPCHAR, CODEHEX, CAPHEIGHT, CHARWIDTH,
    CHARACTERSET, CHARACTERS, COMMENT, DESCENDER, ENCODINGSCHEME,
    ENDCHARMETRICS, ENDCOMPOSITES, ENDDIRECTION, ENDFONTMETRICS,
    ENDKERNDATA, ENDKERNPAIRS, ENDKERNPAIRS0, ENDKERNPAIRS1,
    ENDMASTERFONTMETRICS, ENDTRACKKERN, ESCCHAR, FAMILYNAME, FONTBBOX,
    FONTNAME, FULLNAME, ISBASEFONT, ISCIDFONT, ISFIXEDPITCH, ISFIXEDV,
    ITALICANGLE, KERNPAIR, KERNPAIRHAMT, KERNPAIRXAMT, KERNPAIRYAMT,
    LIGATURE, MAPPINGSCHEME, METRICSSETS, CHARNAME, NOTICE, COMPCHARPIECE,
    STARTCHARMETRICS, STARTCOMPFONTMETRICS, STARTCOMPOSITES, STARTDIRECTION,
    STARTFONTMETRICS, STARTKERNDATA, STARTKERNPAIRS, STARTKERNPAIRS0,
    STARTKERNPAIRS1, STARTMASTERFONTMETRICS, STARTTRACKKERN, STDHW, STDVW,
    TRACKKERN, UNDERLINEPOSITION, UNDERLINETHICKNESS, VVECTOR, VERSION,
    XYWIDTH, X0WIDTH, XWIDTH0, YWIDTH0, XY1WIDTH, XWIDTH1, YWIDTH1, XWIDTH,
    YWIDTH, WEIGHT, XHEIGHT, NOPE
};

// This catches a row added to one list alone. Two rows swapped within a list still compile, and
// the search would then return wrong codes.
static_assert(sizeof keyStrings / sizeof keyStrings[0] == NOPE,
              "one keyword per code");

// A binary search by strcmp, so case counts. "C" is compared with rows 35 "KPY", 17
// "EndKernPairs", 8 "Characters", 3 "CC" and 1 "B" before row 2 matches. A word that is not in the
// table ends with lo above hi and gives NOPE.
pdf_afmkey afm_find_key(const char *word)
{
    int lo = 0;
    int hi = NOPE - 1;

    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int cmp = std::strcmp(word, keyStrings[mid]);

        if (cmp == 0)
            return (pdf_afmkey) mid;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return NOPE;
}

/* longest line read at once; a longer one continues as the next line */
constexpr int AFM_LINEBUF = 4096;

/* the glyph list never grows beyond what 16-bit glyph numbers address */
constexpr int AFM_MAXGLYPHS = 65535;

/* the first allocation for the announced glyph count; more comes by
 * doubling, so a false count costs nothing */
constexpr int AFM_FIRSTGLYPHS = 256;

// With the semicolon among the separators, a glyph line reaches the parser as a flat run of keys
// and values: "C 32 ; WX 250 ; N space ;" is read as C, 32, WX, 250, N, space.
const char AFM_SEPARATORS[] = "\f\n\r\t\v ,:;";

/* the words of one line, freed however the parser is left */
struct afm_words {
    pdc_core *pdc;
    char **list = NULL;
    int n = 0;

    explicit afm_words(pdc_core *c) : pdc(c) {}
    ~afm_words() { clear(); }
    void clear()
    {
        if (list != NULL)
            pdc_cleanup_stringlist(pdc, list);
        // Cleared after the free, so that the destructor or a second call finds nothing to free.
        list = NULL;
        n = 0;
    }
    // The words of the previous line are freed first. Pointers into list are therefore good for
    // one round of the parser's loop, and what outlives the line has to be copied.
    void split(const char *line)
    {
        clear();
        n = pdc_split_stringlist(pdc, line, AFM_SEPARATORS, 0, &list);
    }
};

/* closes the file (a pdf_owner's release) */
void release_afm_file(PDF *, void *fp)
{
    pdc_fclose((pdc_file *) fp);
}

/* a number read as a double and cut toward zero into the int range */
int afm_trunc(double v)
{
    // NaN alone differs from itself. It becomes 0, because converting it to int is undefined, as
    // is converting the out-of-range values caught by the next two tests.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return (-2147483647 - 1);
    return (int) v;
}

/* a glyph width as the 16 bits it is stored in */
pdc_short afm_width16(double v)
{
    // The low 16 bits are kept: 250.7 is stored as 250 and -1 as -1, while 40000 wraps to -25536.
    return (pdc_short) (unsigned short) (unsigned int) afm_trunc(v);
}

} // namespace

// Works line by line, with the first word choosing the case. A case that cannot go on clears ok,
// which ends the loop, and the message is then recorded in one place behind it. Fields set before
// a failure stay in the font record, so the caller has to discard or clean that record. The file
// is closed here on success and on failure, and the caller must not close it again.
pdc_bool pdf_parse_afm(PDF *p, pdc_file *fp, pdf_font *font,
                       const char *fontname, const char *filename)
{
    static const char fn[] = "pdf_parse_afm";
    pdc_core *pdc = p->pdc;
    fnt_font_metric *m = &font->ft.m;
    pdf_owner guard(p, fp, release_afm_file); /* closed however we leave */
    afm_words words(pdc);
    char line[AFM_LINEBUF];
    const char *refused = NULL;
    pdc_bool iszadb = fontname != NULL && !strcmp(fontname, "ZapfDingbats");
    pdc_bool skipdir = pdc_false;
    pdc_bool charmetrics = pdc_false;
    pdc_bool ok = pdc_true;
    // A glyph line without a width of its own gets this value, so -1 is stored unless CharWidth
    // came earlier in the file.
    double defwidth = -1.0;
    int capacity = 0;
    long lineno = 0;

    // Starts with all 32 bits set. The bit that belongs to a glyph is deleted as the glyph is
    // read, and what is left tells pdf_process_metrics_data which characters may need a
    // substitute.
    font->missingglyphs = 0xFFFFFFFFUL;
    font->ft.numglyphs = 0;

    while (ok && pdc_fgetline(line, AFM_LINEBUF, fp) != NULL) {
        lineno++;
        words.split(line);
        if (words.n == 0)
            continue;

        char **w = words.list;
        pdf_afmkey key = afm_find_key(w[0]);

        if (key == NOPE) {
            pdc_warning(pdc, 2554, w[0], filename, 0, 0);
            continue;
        }
        // Tested before the skip below: EndDirection stands alone on its line, and while skipdir
        // is set nothing behind that skip is reached, so the flag could not be cleared there.
        if (key == ENDDIRECTION)
            skipdir = pdc_false;
        // Past this point w[1] exists, which the cases rely on without testing.
        if (words.n == 1 || skipdir)
            continue;

        double d = 0;
        int iv = 0;

        switch (key) {
        case STARTDIRECTION:
            // Direction 0 is read. For another number the lines are passed over until
            // EndDirection.
            if (!pdc_str2integer(w[1], 0, &iv))
                ok = pdc_false;
            else if (iv != 0)
                skipdir = pdc_true;
            break;

        case STARTCOMPFONTMETRICS:
            // A text in refused selects message 2551, which names the kind of file, in place of
            // the general message with the line number.
            refused = "ACFM";
            ok = pdc_false;
            break;

        case STARTMASTERFONTMETRICS:
            refused = "AMFM";
            ok = pdc_false;
            break;

        case ISCIDFONT:
            if (!strcmp(w[1], "true")) {
                refused = "CID font";
                ok = pdc_false;
            }
            break;

        case FONTNAME:
            if (font->ft.name != NULL)
                pdc_free(pdc, font->ft.name);
            // Cleared before the copy is made, so that an exception from pdc_strdup does not leave
            // a freed pointer for the later cleanup. The same order is used for m->name.
            font->ft.name = NULL;
            font->ft.name = pdc_strdup(pdc, w[1]);
            if (m->name != NULL)
                pdc_free(pdc, m->name);
            m->name = NULL;
            m->name = pdc_strdup(pdc, w[1]);
            pdc_logg_cond(pdc, 1, trc_font,
                          "\tPostScript font name: \"%s\"\n", m->name);
            break;

        case FAMILYNAME:
            // The last word of the line decides: "FamilyName Foo MM" gives a multiple master font.
            m->type = strcmp(w[words.n - 1], "MM") ? fnt_Type1 : fnt_MMType1;
            break;

        case ENCODINGSCHEME:
            // The flag is only ever cleared here. Another scheme leaves it as it was on entry.
            if (!pdc_stricmp(w[1], "StandardEncoding") ||
                !pdc_stricmp(w[1], "AdobeStandardEncoding"))
                font->ft.issymbfont = pdc_false;
            break;

        case STDHW:
        case STDVW:
        case UNDERLINEPOSITION:
        case UNDERLINETHICKNESS:
        case CAPHEIGHT:
        case XHEIGHT:
        case DESCENDER:
        case ASCENDER: {
            if (!pdc_str2double(w[1], &d)) {
                ok = pdc_false;
                break;
            }
            int v = afm_trunc(d);

            switch (key) {
            case STDHW: m->StdHW = v; break;
            case STDVW: m->StdVW = v; break;
            case UNDERLINEPOSITION: m->underlinePosition = v; break;
            case UNDERLINETHICKNESS: m->underlineThickness = v; break;
            case CAPHEIGHT: m->capHeight = v; break;
            case XHEIGHT: m->xHeight = v; break;
            case DESCENDER: m->descender = v; break;
            default: m->ascender = v; break;
            }
            break;
        }

        case WEIGHT:
            font->ft.weight = fnt_check_weight(fnt_weightname2weight(w[1]));
            break;

        case ISFIXEDPITCH:
            // Whatever is not "false", in either case of letters, counts as fixed pitch.
            m->isFixedPitch = pdc_stricmp(w[1], "false") ? 1 : 0;
            break;

        case CHARWIDTH:
            if (!pdc_str2double(w[1], &d))
                ok = pdc_false;
            else {
                defwidth = d;
                m->isFixedPitch = 1;
            }
            break;

        case ITALICANGLE:
            if (!pdc_str2double(w[1], &d))
                ok = pdc_false;
            else
                m->italicAngle = d;
            break;

        case FONTBBOX: {
            double v[4];

            if (words.n != 5) {
                ok = pdc_false;
                break;
            }
            for (int i = 0; i < 4 && ok; i++)
                if (!pdc_str2double(w[i + 1], &v[i]))
                    ok = pdc_false;
            // The box is stored after all four numbers have been converted, so a bad line does not
            // leave it half changed.
            if (ok) {
                m->llx = v[0];
                m->lly = v[1];
                m->urx = v[2];
                m->ury = v[3];
            }
            break;
        }

        case STARTCHARMETRICS: {
            /* the count is only a hint: the list grows as glyphs come */
            if (!pdc_str2integer(w[1], 0, &iv) || iv <= 0) {
                ok = pdc_false;
                break;
            }
            if (m->glw != NULL)
                break;          /* a repeated announcement changes nothing */
            // 20 announced glyphs allocate 20 entries, 3000 announced glyphs allocate 256 to begin
            // with.
            capacity = iv < AFM_FIRSTGLYPHS ? iv : AFM_FIRSTGLYPHS;
            m->glw = (fnt_glyphwidth *) pdc_calloc(
                pdc, (size_t) capacity * sizeof(fnt_glyphwidth), fn);
            charmetrics = pdc_true;
            break;
        }

        case CODE:
        case CODEHEX: {
            // Before StartCharMetrics there is no list to store a glyph in.
            if (!charmetrics) {
                ok = pdc_false;
                break;
            }
            int n = font->ft.numglyphs;

            if (n >= capacity) {
                if (capacity >= AFM_MAXGLYPHS) {
                    ok = pdc_false;
                    break;
                }
                // From 256 the list grows to 512, 1024 and so on up to 32768. The next doubling
                // would be 65536 and is cut to 65535; a glyph beyond that fails the file.
                int newcap = capacity * 2;

                if (newcap > AFM_MAXGLYPHS)
                    newcap = AFM_MAXGLYPHS;
                m->glw = (fnt_glyphwidth *) pdc_realloc(
                    pdc, m->glw, (size_t) newcap * sizeof(fnt_glyphwidth),
                    fn);
                // Realloc leaves the added part undefined, whereas pdc_calloc zeroed the first
                // part. This makes both alike.
                std::memset(m->glw + capacity, 0,
                            (size_t) (newcap - capacity) *
                                sizeof(fnt_glyphwidth));
                capacity = newcap;
            }

            int code = 0;
            // CH gives its code in hexadecimal, so 20 there is 32 here.
            if (!pdc_str2integer(w[1], key == CODEHEX ? PDC_INT_HEXADEC : 0,
                                 &code)) {
                ok = pdc_false;
                break;
            }

            fnt_glyphwidth *g = &m->glw[n];
            // The code -1, which AFM uses for glyphs outside the built-in encoding, is kept. The
            // range test in pdf_process_metrics_data drops it later.
            g->code = (pdc_short) code;
            g->unicode = 0;
            // A monospace option overrides the file here and again where a width is read below.
            g->width = font->opt.monospace ? (pdc_short) font->opt.monospace
                                           : afm_width16(defwidth);

            // Keys of no interest are passed over one word at a time, so the four numbers after B
            // are looked up as well and simply match nothing.
            for (int i = 2; i < words.n && ok; i++) {
                pdf_afmkey k = afm_find_key(w[i]);

                if (k != XWIDTH && k != X0WIDTH && k != XYWIDTH &&
                    k != CHARNAME)
                    continue;
                if (i + 1 >= words.n) {
                    ok = pdc_false;
                    break;
                }
                // Stepping over the value keeps it from being taken for a key: in "N W" the W is
                // the glyph's name, not the width keyword.
                const char *value = w[++i];

                if (k == CHARNAME) {
                    int uv = -1;

                    // ZapfDingbats names have a table of their own. A name it does not know goes
                    // the general way, like the names of other fonts.
                    if (iszadb)
                        uv = pdc_zadb2unicode(value);
                    if (uv < 0)
                        uv = pdc_insert_glyphname(pdc, value);
                    g->unicode = (pdc_ushort) uv;
                    pdc_delete_missingglyph_bit(g->unicode,
                                                &font->missingglyphs);
                } else {
                    // W and W0 carry an x and a y number; the x is taken and the y is passed over
                    // as an unknown word.
                    if (!pdc_str2double(value, &d)) {
                        ok = pdc_false;
                        break;
                    }
                    if (!font->opt.monospace)
                        g->width = afm_width16(d);
                }
            }
            // Counted after the whole line has been read, so a line that fails leaves no
            // half-filled glyph in the count.
            if (ok)
                font->ft.numglyphs = n + 1;
            break;
        }

        default:
            break;
        }

        if (key == ENDFONTMETRICS)
            break;
    }

    // A file without a font name or without glyphs fails even when each line was well formed.
    if (ok && (m->name == NULL || font->ft.numglyphs == 0))
        ok = pdc_false;

    if (!ok) {
        if (refused != NULL) {
            pdc_set_errmsg(pdc, 2551, refused, 0, 0, 0);
        } else {
            char num[32];

            snprintf(num, sizeof num, "%ld", lineno);
            pdc_set_errmsg(pdc, 1058, "AFM ", filename, num, 0);
        }
        return pdc_false;
    }

    m->numglwidths = font->ft.numglyphs;
    return pdc_true;
}

// Builds widths and code2gid from the glyph list in one of two ways: an encoding vector is matched
// through Unicode values, the built-in encoding through the glyphs' own codes. A symbol font that
// matches nothing in the first way goes on to the second within the same call. Glyph numbers are
// list positions plus one, which leaves 0 for a code without a glyph. The list is used up: on
// success it has been freed.
pdc_bool pdf_process_metrics_data(PDF *p, pdf_font *font,
                                  const char *fontname)
{
    static const char fn[] = "pdf_process_metrics_data";
    pdc_core *pdc = p->pdc;
    fnt_font_metric *m = &font->ft.m;
    pdc_encoding enc = font->ft.enc;
    int defwidth;

    (void) fontname;

    if ((int) enc == (int) pdc_cid || (int) enc < (int) pdc_builtin) {
        pdc_set_errmsg(pdc, 2502, 0, 0, 0, 0);
        return pdc_false;
    }

    if (font->opt.monospace) {
        defwidth = font->opt.monospace;
    } else {
        defwidth = 250;
        // The space glyph supplies the width of codes without a glyph; a font without one gets
        // 250.
        for (int i = 0; i < m->numglwidths; i++) {
            if (m->glw[i].unicode == 0x0020) {
                defwidth = m->glw[i].width;
                break;
            }
        }
    }
    m->defwidth = defwidth;

    if (font->ft.issymbfont && enc != pdc_builtin &&
        font->encapiname != NULL && !strcmp(font->encapiname, "auto")) {
        enc = pdc_builtin;
        font->ft.enc = enc;
    }

    // The widths are built for the EBCDIC code positions here. towinansi makes pdf_put_font move
    // them to WinAnsi positions when the font is written.
    if (enc == pdc_ebcdic || enc == pdc_ebcdic_37 ||
        enc == pdc_ebcdic_winansi)
        font->towinansi = pdc_winansi;

    font->ft.numcodes = 256;
    if (font->ft.code2gid == NULL)
        font->ft.code2gid = (pdc_ushort *) pdc_calloc(
            pdc, 256 * sizeof(pdc_ushort), fn);
    if (m->widths == NULL)
        m->widths = (int *) pdc_calloc(pdc, 256 * sizeof(int), fn);
    m->numwidths = 256;

    if ((int) enc >= 0) {
        pdc_encodingvector *ev = pdc_get_encoding_vector(pdc, enc);
        int found = 0;

        for (int c = 0; c < 256; c++) {
            m->widths[c] = defwidth;
            font->ft.code2gid[c] = 0;
            pdc_ushort uv = ev != NULL ? ev->codes[c] : 0;

            if (uv == 0)
                continue;
            // A character whose missing bit is set may be replaced by an alternative before the
            // search.
            uv = pdc_get_alter_glyphname(uv, font->missingglyphs, NULL);
            // The search does not stop at a match, so of two glyphs with the same value the later
            // one supplies width and number. The glyph at index 0 is stored as number 1.
            for (int i = 0; i < m->numglwidths; i++) {
                if (m->glw[i].unicode == uv) {
                    m->widths[c] = m->glw[i].width;
                    font->ft.code2gid[c] = (pdc_ushort) (i + 1);
                    found++;
                }
            }
        }

        if (m->ciw != NULL) {
            pdc_free(pdc, m->ciw);
            m->ciw = NULL;
            m->numinters = 0;
        }

        pdc_logg_cond(pdc, 2, trc_font,
                      "\t\t%d glyphs could be mapped to Unicode\n", found);

        if (found == 0) {
            if (!font->ft.issymbfont) {
                pdc_set_errmsg(pdc, 2502, 0, 0, 0, 0);
                return pdc_false;
            }
            pdc_warning(pdc, 2504, pdc_get_fixed_encoding_name(pdc_builtin),
                        0, 0, 0);
            // Changing enc here makes the built-in branch below run. towinansi is dropped too,
            // since the codes are no longer EBCDIC.
            enc = pdc_builtin;
            font->ft.enc = pdc_builtin;
            font->towinansi = pdc_invalidenc;
        } else if (found < 5) {
            char num[16];

            snprintf(num, sizeof num, "%d", found);
            pdc_warning(pdc, 2507, num, 0, 0, 0);
        }
    }

    if (enc == pdc_builtin) {
        if (m->glw == NULL) {
            pdc_set_errmsg(pdc, 2502, 0, 0, 0, 0);
            return pdc_false;
        }

        /* the Latin standard fonts list their glyphs by character only:
         * their built-in encoding is StandardEncoding */
        pdc_encodingvector *stdev = NULL;
        if (font->ft.isstdfont && !font->ft.issymbfont)
            stdev = pdc_get_encoding_vector(pdc, pdc_stdenc);

        // The result is NULL when an encoding of this name is registered already. Its codes are
        // then left as they are; only a new vector is filled in the loop below.
        pdc_encodingvector *ev =
            pdf_create_font_encoding(p, pdc_builtin, font, fontname, pdc_true);
        pdc_encodingvector *fontev = ev;

        // The call above left the number of the font's own encoding in ft.enc. It is kept in
        // symenc before ft.enc is set back to built-in.
        font->symenc = font->ft.enc;
        font->ft.enc = pdc_builtin;

        // The first way may have filled both tables already, so they are reset.
        for (int c = 0; c < 256; c++) {
            m->widths[c] = defwidth;
            font->ft.code2gid[c] = 0;
        }
        for (int i = 0; i < m->numglwidths; i++) {
            int code = m->glw[i].code;

            if (stdev != NULL)
                code = pdc_get_encoding_bytecode(pdc, stdev,
                                                 m->glw[i].unicode);
            if (code < 0 || code > 255)
                continue;
            m->widths[code] = m->glw[i].width;
            font->ft.code2gid[code] = (pdc_ushort) (i + 1);
            if (fontev != NULL)
                fontev->codes[code] = m->glw[i].unicode;
        }
    }

    if (m->glw != NULL) {
        pdc_free(pdc, m->glw);
        m->glw = NULL;
    }
    m->numglwidths = 0;
    return pdc_true;
}

// Returns 1 for a loaded font and 0 for a failure. When the file cannot be opened the answer is
// left to pdc_check_fopen_errmsg, and the callers take -1 as leave to try the next source.
int pdf_get_metrics_afm(PDF *p, pdf_font *font, const char *fontname,
                        pdc_encoding enc, const char *filename,
                        pdc_bool requested)
{
    pdc_core *pdc = p->pdc;
    char fullname[PDC_FILENAMELEN];

    pdc_file *fp = pdc_fsearch_fopen(pdc, filename, fullname, "AFM ", 0);
    if (fp == NULL)
        return pdc_check_fopen_errmsg(pdc, requested);

    pdc_logg_cond(pdc, 1, trc_font,
                  "\tLoading AFM metric fontfile \"%s\":\n", fullname);

    if (!pdf_parse_afm(p, fp, font, fontname, fullname))
        return 0;

    // FamilyName may have set the type already. A file without that line is taken as plain Type 1.
    if (font->ft.m.type == fnt_unknownType)
        font->ft.m.type = fnt_Type1;
    if (font->metricfilename != NULL)
        pdc_free(pdc, font->metricfilename);
    font->metricfilename = NULL;
    font->metricfilename = pdc_strdup(pdc, fullname);
    // Must be set before the next call, which reads the encoding from the record.
    font->ft.enc = enc;

    if (!pdf_process_metrics_data(p, font, fontname))
        return 0;
    return pdf_make_fontflag(p, font) ? 1 : 0;
}
