/* Text on a content stream: the text state of each save level and the
 * current text options, the text-state operators and text objects, the
 * conversion of client text into font codes, width measurement, and the
 * operators that position and show text with its decorations. */
#include <cmath>
#include <cstring>

#include "p_color.h"
#include "p_font.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "p_text.h"
#include "p_util.h"
#include "pc_bytescan.h"
#include "pc_core.h"
#include "pc_encoding.h"
#include "pc_geom.h"
#include "pc_logging.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_unicode.h"
#include "pc_util.h"

/* ---- keyword tables of the text options ------------------------------------ */

const pdc_keyconn pdf_fontsize_keylist[] = {
    {"auto", 0},
    {"xheight", PDF_FS_XHEIGHT},
    {"capheight", PDF_FS_CAPHEIGHT},
    {"ascender", PDF_FS_ASCENDER},
    {"bodyheight", PDF_FS_BODYHEIGHT},
    {NULL, 0}
};

// The keyword auto is stored as 0, and pdf_place_singletext takes 0 to mean the width that follows
// from the font's own thickness. A client that gives the number 0 therefore gets the same line as
// with auto.
const pdc_keyconn pdf_underlinewidth_keylist[] = {
    {"auto", 0},
    {NULL, 0}
};

// A sentinel is used here because 0 is a position of its own, on the baseline.
// pdf_place_singletext compares with the sentinel exactly, so nothing may scale or round it on the
// way.
const pdc_keyconn pdf_underlineposition_keylist[] = {
    {"auto", PDF_UNDERLINEPOS_AUTO},
    {NULL, 0}
};

const pdc_keyconn pdf_glyphcheck_keylist[] = {
    {"none", -2},
    {"error", -1},
    {"replace", 0},
    {NULL, 0}
};

namespace {

/* the settings that applying parsed options hands to the current state */
const pdf_text_optflags pdf_toptflags[] = {
    to_font, to_fontsize, to_textrendering, to_charspacing, to_horizscaling,
    to_italicangle, to_fakebold, to_wordspacing, to_textrise,
    to_underlinewidth, to_underlineposition
};

/* simulated italic angle, outline width and bold offset */
const pdc_scalar text_fake_italic_angle = 12.0;
const pdc_scalar text_deg2rad = 0.0174532925199433;
// In thousandths of the font size, used when the font's metrics give a thickness of 0. At size 12
// the line is 12 / 1000 * 50 = 0.6 wide.
const int text_default_ulthickness = 50;
// In thousandths of the font size: outlined text of size 12 with no stroke width of its own gets a
// line of 0.36.
const pdc_scalar text_auto_strokewidth = 30.0;
// A plain fraction of the font size, unlike the two constants above: size 12 shifts the extra
// copies of the text by 0.36.
const pdc_scalar text_fakebold_offset = 0.03;

// The to_ codes are bit numbers, not masks. A code that is kept in mask or pcmask has to be
// smaller than the number of bits in an unsigned.
inline unsigned bit(int code)
{
    return 1u << code;
}

// Values closer than PDC_FLOAT_PREC count as equal, so rounding noise in a client's numbers does
// not cause another operator on the page.
inline pdc_bool changed(pdc_scalar a, pdc_scalar b)
{
    return std::fabs(a - b) >= PDC_FLOAT_PREC;
}

/* the drawing state's current text state; every drawing state that can
 * show text has one */
pdf_tstate *curr_tstate(PDF *p)
{
    pdf_ppt *ppt = p->curr_ppt;

    PDC_ASSERT(p->pdc, ppt != NULL && ppt->tstate != NULL &&
                           ppt->currto != NULL);
    // The pointer belongs to the save level in force now. Code that keeps it across a save has to
    // come back to the same level before using it, as pdf_place_singletext does around the
    // decorations.
    return &ppt->tstate[ppt->sl];
}

// NULL stands for no font as well as for a handle out of range; -1, the initial value of the font
// fields, takes this way too.
pdf_font *text_font(PDF *p, int font)
{
    return font >= 0 && font < p->fonts_number ? &p->fonts[font] : NULL;
}

// No font counts as a font without flags, so comparing the flags of two handles works even if one
// of them is unset.
pdc_bool font_has(pdf_font *font, pdf_font_values flag)
{
    return font != NULL && (font->metricflags & (int) flag) != 0;
}

/* a shift in thousandths of the font size as the TJ array writes it */
pdc_scalar round_shift(PDF *p, pdc_scalar v)
{
    // The first rounding removes noise in the last digits before the second one decides about a
    // half. A 0.25 that was computed as 0.2499999999999 would become 0.2; brought back to 0.25
    // first, it becomes 0.3.
    if (p->pdc->ptfrun)
        v = std::round(v * 1e10) / 1e10;
    return std::round(v * 10.0) / 10.0;
}

/* one character of converted text */
inline int text_char(const pdc_byte *text, int i, int charlen)
{
    // Two-byte text has its high byte first: the bytes 0x01 0x41 give the character 0x0141. The
    // index i counts characters, not bytes.
    if (charlen == 2)
        return (text[2 * i] << 8) | text[2 * i + 1];
    return text[i];
}

} /* namespace */

/* ---- text state ------------------------------------------------------------ */

static void pdf_init_tstate_record(PDF *p, pdf_tstate *ts)
{
    // -1 means that no full set of operators was asked for. pdf_begin_text turns it into 0 in
    // glyph state, writes the operators whatever the mask says, and then sets 1 so that this
    // happens once.
    ts->glyphinit = -1;
    // With a y direction of -1 even the default scaling of 1 has to be written, as -100, while a
    // page starts with 100. False here makes pdf_begin_text write Tz although no mask bit is set.
    ts->hsinit = p->ydirection != -1.0;
    ts->mask = 0;
    ts->font = -1;
    ts->trm = 0;
    // The marker keeps a size nobody has set apart from a real one; pdf_calculate_text_options
    // leaves it alone even when recalculation is forced.
    ts->fs = PDF_FONTSIZE_UNSET;
    ts->ld = 0;
    ts->cs = 0;
    ts->ws = 0;
    // Scaling is held as a fraction, 1 for 100 percent, and multiplied by 100 only when the
    // operator is written.
    ts->hs = 1;
    ts->ia = 0;
    ts->fb = pdc_false;
    ts->rise = 0;
    ts->ulw = 0;
    ts->ulp = PDF_UNDERLINEPOS_AUTO;
    ts->newpos = pdc_false;
    // Four positions are tracked. currtx is the pen, where the next text goes; prevtx is what the
    // next move is measured from; refptx is the start of the line last set with Td or Tm; linetx
    // is the x to which a continued line returns.
    ts->currtx = ts->currty = 0;
    ts->prevtx = ts->prevty = 0;
    ts->linetx = 0;
    ts->refptx = ts->refpty = 0;
}

// The array and the options are allocated once for a drawing state. A later call keeps the memory
// and resets the record of the current save level and the current options, while the records of
// other levels stay as they are.
void pdf_init_tstate(PDF *p)
{
    static const char fn[] = "pdf_init_tstate";
    pdf_ppt *ppt = p->curr_ppt;

    if (ppt->tstate == NULL) {
        // One record for each save level. pdf_save_tstate writes the element after the current one
        // without a test of its own, so the level has to be checked against PDF_MAX_SAVE_LEVEL
        // before it is called.
        ppt->tstate = (pdf_tstate *) pdc_calloc(
            p->pdc, PDF_MAX_SAVE_LEVEL * sizeof(pdf_tstate), fn);
        ppt->currto = (pdf_text_options *) pdc_calloc(
            p->pdc, sizeof(pdf_text_options), fn);
    }
    pdf_init_tstate_record(p, &ppt->tstate[ppt->sl]);
    pdf_init_text_options(p, ppt->currto);
}

void pdf_cleanup_page_tstate(PDF *p, pdf_ppt *ppt)
{
    if (ppt->tstate == NULL)
        return;
    pdc_free(p->pdc, ppt->tstate);
    pdc_free(p->pdc, ppt->currto);
    // The NULL lets a second cleanup return at once and makes a later pdf_init_tstate allocate
    // again.
    ppt->tstate = NULL;
    ppt->currto = NULL;
}

void pdf_save_tstate(PDF *p)
{
    pdf_ppt *ppt = p->curr_ppt;

    /* a drawing state without text (none is ever shown) keeps nothing */
    if (ppt == NULL || ppt->tstate == NULL)
        return;
    // The level number itself is not changed here: the copy goes one above ppt->sl, so the call
    // has to come before the level is raised. The current options are not saved;
    // pdf_restore_currto rebuilds them from the record.
    ppt->tstate[ppt->sl + 1] = ppt->tstate[ppt->sl];
}

// Reads the record at ppt->sl, so the level has to be lowered first. Options without a field in
// the record, such as underline, overline, textformat, charref and glyphcheck, are not restored
// and keep the value set inside the save.
void pdf_restore_currto(PDF *p)
{
    pdf_ppt *ppt = p->curr_ppt;

    if (ppt == NULL || ppt->tstate == NULL)
        return;

    pdf_text_options *currto = ppt->currto;
    const pdf_tstate *ts = &ppt->tstate[ppt->sl];

    // The mask comes back as well. Operators written inside the save are undone by the restore, so
    // a change that was still pending at the save has to count as pending again.
    currto->mask = (unsigned) ts->mask;
    currto->font = ts->font;
    currto->textrendering = ts->trm;
    currto->fontsize = ts->fs;
    currto->leading = ts->ld;
    currto->charspacing = ts->cs;
    currto->wordspacing = ts->ws;
    currto->horizscaling = ts->hs;
    currto->italicangle = ts->ia;
    currto->fakebold = ts->fb;
    currto->textrise = ts->rise;
    currto->underlinewidth = ts->ulw;
    currto->underlineposition = ts->ulp;
}

// Stores one setting in the record and in the current options, which must agree, and notes a
// change in both masks. Nothing is written to the page here; pdf_begin_text turns the mask bits
// into operators with the next text.
void pdf_set_tstate(PDF *p, double value, pdf_text_optflags tflag)
{
    pdf_tstate *ts = curr_tstate(p);
    pdf_text_options *currto = p->curr_ppt->currto;
    int ivalue = (int) value;
    double prev;

    switch (tflag) {
    case to_font: {
        pdf_check_handle(p, ivalue, pdc_fonthandle);
        prev = ts->font;
        // Changing between a font flagged italic and one that is not changes the slant in the text
        // matrix, although the angle itself stays the same. Marking the angle makes pdf_begin_text
        // start a new text object, which drops the old matrix.
        if (ts->font != -1 &&
            font_has(text_font(p, ts->font), font_italic) !=
                font_has(text_font(p, ivalue), font_italic))
            currto->mask |= bit(to_italicangle);
        currto->font = ivalue;
        ts->font = ivalue;
        if (ivalue != (int) prev)
            currto->mask |= bit(to_font);
        ts->mask = (int) currto->mask;
        return;
    }

    case to_fontsize:
        pdc_check_number_zero(p->pdc, "fontsize", value);
        // Setting the size also sets the leading to the same value, and a leading set earlier is
        // lost: leading 15 followed by size 12 leaves a leading of 12. A leading of one's own has
        // to be set after the size.
        if (changed(value, ts->ld))
            currto->mask |= bit(to_leading);
        currto->leading = value;
        ts->ld = value;
        prev = ts->fs;
        currto->fontsize = value;
        ts->fs = value;
        break;

    case to_textrendering:
        if (ivalue < 0 || ivalue > 7) {
            pdc_error(p->pdc, 1106, "textrendering",
                      pdc_errprintf(p->pdc, "%d", ivalue), NULL, NULL);
            return;
        }
        prev = ts->trm;
        currto->textrendering = ivalue;
        ts->trm = ivalue;
        // The comparison below must see the stored number, not the client's: 1.5 is stored as 1,
        // and if the mode was 1 before, nothing has changed.
        value = ivalue;
        break;

    case to_horizscaling:
        pdc_check_number_zero(p->pdc, "horizscaling", value);
        prev = ts->hs;
        currto->horizscaling = value;
        ts->hs = value;
        break;

    case to_italicangle:
        // The limits stop just short of 90 degrees on both sides, because pdf_place_singletext
        // writes the tangent of the angle, which grows without bound there.
        pdc_check_number_limits(p->pdc, "italicangle", value,
                                -90 + PDC_FLOAT_PREC, 90 - PDC_FLOAT_PREC);
        prev = ts->ia;
        currto->italicangle = value;
        ts->ia = value;
        break;

    case to_charspacing:
        prev = ts->cs;
        currto->charspacing = value;
        ts->cs = value;
        break;

    case to_wordspacing:
        prev = ts->ws;
        currto->wordspacing = value;
        ts->ws = value;
        break;

    case to_textrise:
        prev = ts->rise;
        currto->textrise = value;
        ts->rise = value;
        break;

    case to_leading:
        prev = ts->ld;
        currto->leading = value;
        ts->ld = value;
        break;

    case to_underlinewidth:
        prev = ts->ulw;
        currto->underlinewidth = value;
        ts->ulw = value;
        break;

    case to_underlineposition:
        prev = ts->ulp;
        currto->underlineposition = value;
        ts->ulp = value;
        break;

    // No mask bit and no operator belong to this setting. pdf_place_text reads it and shows the
    // text several times.
    case to_fakebold:
        currto->fakebold = ivalue != 0;
        ts->fb = ivalue != 0;
        return;

    // From here on the settings exist only in the current options. They steer conversion and
    // decorations, which are looked up for each text, so they need neither a record nor a mask
    // bit.
    case to_underline:
        currto->underline = ivalue != 0;
        return;
    case to_overline:
        currto->overline = ivalue != 0;
        return;
    case to_strikeout:
        currto->strikeout = ivalue != 0;
        return;
    case to_textformat:
        currto->textformat = (pdc_text_format) ivalue;
        return;
    case to_glyphwarning:
        currto->glyphwarning = ivalue != 0;
        return;
    case to_charref:
        currto->charref = ivalue != 0;
        return;
    case to_escapesequence:
        currto->escapesequence = ivalue != 0;
        return;
    case to_glyphcheck:
        currto->glyphcheck = ivalue;
        return;

    default:
        return;
    }

    // Bits are added here but not taken away. Going from 1 to 2 and back to 1 before any text
    // leaves the bit set, and the operator is then written once more with the old value.
    if (changed(value, prev))
        currto->mask |= bit(tflag);
    ts->mask = (int) currto->mask;
}

// The pen position comes from the record, everything else from the current options. Values are
// returned as stored, so the horizontal scaling is a fraction, and a code that is not listed gives
// 0.
double pdf_get_tstate(PDF *p, pdf_text_optflags tflag)
{
    const pdf_tstate *ts = curr_tstate(p);
    const pdf_text_options *currto = p->curr_ppt->currto;

    switch (tflag) {
    case to_charspacing: return currto->charspacing;
    case to_font: return currto->font;
    case to_fontsize: return currto->fontsize;
    case to_horizscaling: return currto->horizscaling;
    case to_italicangle: return currto->italicangle;
    case to_fakebold: return currto->fakebold;
    case to_overline: return currto->overline;
    case to_strikeout: return currto->strikeout;
    case to_textrendering: return currto->textrendering;
    case to_textrise: return currto->textrise;
    case to_leading: return currto->leading;
    case to_underline: return currto->underline;
    case to_wordspacing: return currto->wordspacing;
    case to_underlinewidth: return currto->underlinewidth;
    case to_underlineposition: return currto->underlineposition;
    case to_textx: return ts->currtx;
    case to_texty: return ts->currty;
    default: return 0;
    }
}

void pdf__setfont(PDF *p, int font, pdc_scalar fontsize)
{
    pdf_set_tstate(p, (double) font, to_font);
    pdf_set_tstate(p, fontsize, to_fontsize);
}

void pdf__set_text_pos(PDF *p, pdc_scalar x, pdc_scalar y)
{
    pdf_tstate *ts = curr_tstate(p);

    pdc_check_number(p->pdc, "x", x);
    pdc_check_number(p->pdc, "y", y);

    // Forces a Td with the next text even if the distance comes out as zero.
    ts->newpos = pdc_true;
    ts->currtx = x;
    ts->currty = y;
    // Td counts from the start of the last line, not from the end of the text shown there. After a
    // text of width 50 at x 100, prevtx is 150 and refptx is 100; a new position of 180 needs a
    // move of 80, which only refptx gives.
    ts->prevtx = ts->refptx;
    ts->prevty = ts->refpty;
    // A continued line starts below the position the client set, not below the point that the text
    // has reached.
    ts->linetx = x;
}

/* ---- text objects ------------------------------------------------------------ */

void pdf_begin_text(PDF *p)
{
    pdf_tstate *ts = curr_tstate(p);
    pdf_text_options *currto = p->curr_ppt->currto;
    pdf_font *currfont = text_font(p, currto->font);
    pdc_scalar ydir = p->ydirection;

    /* an italic angle lives in the text matrix: it needs a new object */
    if (currto->mask & bit(to_italicangle))
        pdf_end_text(p);

    // An object that is already open is used again. The operators below then go into it, between
    // two pieces of text.
    if (!p->in_text) {
        p->in_text = pdc_true;
        pdc_puts(p->out, "BT\n");
    }

    // In glyph state the first text does not rely on the values the page starts with. The 0 asks
    // for each operator below, and the save level remembers with 1 that this was done.
    if (PDF_GET_STATE(p) == pdf_state_glyph && ts->glyphinit == -1)
        ts->glyphinit = 0;

    unsigned m = currto->mask;
    pdc_bool all = ts->glyphinit == 0;

    // Tf carries both the font and the size, so a change of either writes both. Without a font no
    // Tf is written, but the other operators still are.
    if (currfont != NULL &&
        (all || (m & (bit(to_font) | bit(to_fontsize))))) {
        // With a y direction of -1 a size of 12 is written as -12, which turns the glyphs over in
        // both directions. The negative Tz below turns x back, so text stands upright in
        // coordinates that run downwards.
        pdc_printf(p->out, "/F%d %f Tf\n", currto->font,
                   ydir * currto->fontsize);
        currfont->used_in_current_doc = pdc_true;
        pdf_mark_page_font(p, currto->font);
    }
    if (all || (m & bit(to_textrendering)))
        pdc_printf(p->out, "%d Tr\n", currto->textrendering);
    if (all || (m & bit(to_leading)))
        pdc_put_op(p->out, "TL\n", ydir * currto->leading);
    if (all || (m & bit(to_charspacing)))
        pdc_put_op(p->out, "Tc\n", ydir * currto->charspacing);
    // hsinit covers the case that no bit reports: the scaling is still 1, but the y direction
    // needs -100 where the page starts with 100.
    if (all || (m & bit(to_horizscaling)) || !ts->hsinit)
        pdc_put_op(p->out, "Tz\n", ydir * 100 * currto->horizscaling);
    if (all || (m & bit(to_textrise)))
        pdc_put_op(p->out, "Ts\n", ydir * currto->textrise);

    if (ts->glyphinit == 0)
        ts->glyphinit = 1;
    ts->hsinit = pdc_true;
    // The bits for word spacing and italic angle go too, though no operator was written for them:
    // the one ends up in the shifts of a TJ array, the other in a Tm. A bit left for the angle
    // would end the object at the next text.
    currto->mask = 0;
    ts->mask = 0;
}

// May be called whether or not a text object is open. The current drawing state may be missing or
// may have no text state; then only the ET is written.
void pdf_end_text(PDF *p)
{
    if (!p->in_text)
        return;

    p->in_text = pdc_false;
    pdc_puts(p->out, "ET\n");

    pdf_ppt *ppt = p->curr_ppt;
    if (ppt != NULL && ppt->tstate != NULL) {
        pdf_tstate *ts = &ppt->tstate[ppt->sl];

        /* a new text object starts at the origin of text space */
        ts->newpos = pdc_false;
        // The pen, currtx and currty, is kept. With the base at zero, the next Td carries the full
        // coordinates, and text continues where the last object stopped.
        ts->prevtx = ts->prevty = 0;
        ts->refptx = ts->refpty = 0;
    }
}

// Brings the text settings back to their defaults on the page itself, not only in the record. The
// font and its size are left alone. If nothing differs from the defaults and the scaling needs no
// operator, nothing is written.
void pdf_reset_tstate(PDF *p)
{
    pdf_tstate *ts = curr_tstate(p);

    pdf_set_tstate(p, 0, to_textrendering);
    pdf_set_tstate(p, 0, to_leading);
    pdf_set_tstate(p, 0, to_charspacing);
    pdf_set_tstate(p, 0, to_wordspacing);
    pdf_set_tstate(p, 1, to_horizscaling);
    pdf_set_tstate(p, 0, to_italicangle);
    pdf_set_tstate(p, 0, to_fakebold);
    pdf_set_tstate(p, 0, to_textrise);
    pdf_set_tstate(p, 0, to_underlinewidth);
    pdf_set_tstate(p, PDF_UNDERLINEPOS_AUTO, to_underlineposition);

    ts->hsinit = p->ydirection != -1.0;
    if (ts->mask != 0 || !ts->hsinit) {
        pdc_scalar ydir = p->ydirection;

        /* the defaults are written as they are, whatever the direction */
        p->ydirection = 1.0;
        // A text object without any text is enough: beginning it writes the pending operators, and
        // these stay in force after its end.
        pdf_begin_text(p);
        pdf_end_text(p);
        p->ydirection = ydir;
    }
}

/* ---- text options ------------------------------------------------------------- */

void pdf_init_text_options(PDF *p, pdf_text_options *to)
{
    to->mask = 0;
    to->pcmask = 0;
    to->fontset = 0;
    to->font = -1;
    to->fontsize = PDF_FONTSIZE_UNSET;
    to->fontsize_pc = 0;
    to->fontsize_st = PDF_FS_BODYHEIGHT;
    to->leading = 0;
    to->leading_pc = 0;
    to->textrendering = 0;
    to->charspacing = 0;
    to->charspacing_pc = 0;
    to->horizscaling = 1;
    to->italicangle = 0;
    to->fakebold = pdc_false;
    to->kerning = pdc_false;
    to->textrise = 0;
    to->textrise_pc = 0;
    to->wordspacing = 0;
    to->wordspacing_pc = 0;
    to->underlinewidth = 0;
    to->underlineposition = PDF_UNDERLINEPOS_AUTO;
    to->overline = pdc_false;
    to->strikeout = pdc_false;
    to->underline = pdc_false;
    to->text = NULL;
    to->textlen = 0;
    // These four start from the document's and the library's current settings, not from constants,
    // so a later change of those settings does not reach options that are already filled in.
    to->textformat = p->textformat;
    to->charref = p->pdc->charref;
    to->escapesequence = p->pdc->escapesequ;
    to->glyphcheck = p->glyphcheck;
    to->glyphwarning =
        pdf_get_errorpolicy(p, NULL, p->debug[(unsigned char) 'g'] != 0);
    pdf_init_coloropt(p, &to->fillcolor);
    pdf_init_coloropt(p, &to->strokecolor);
    to->strokewidth = 0;
    to->dasharray[0] = 0;
    to->dasharray[1] = 0;
    // The advance list and the link text are kept as plain pointers. A copy of this structure by
    // assignment shares them with the original.
    to->xadvancelist = NULL;
    to->nglyphs = 0;
    to->xshifts = NULL;
    to->link = NULL;
    to->linktype = NULL;
}

/* a number option whose value may be a percentage: true when given */
static pdc_bool pdf_get_pc_option(pdc_resopt *resopts, const char *name,
                                  pdf_text_options *to, int code,
                                  pdc_scalar *value, pdc_scalar *pcvalue)
{
    // An option that was not given leaves the value, the mask and the percentage bit as they were.
    if (pdc_get_optvalues(name, resopts, value, NULL) == 0)
        return pdc_false;
    to->mask |= bit(code);
    // A percentage arrives as a fraction, 0.1 for 10 percent. It is kept apart because
    // pdf_calculate_text_options overwrites the value with the result: at size 12 this gives 1.2,
    // and a later run at size 20 has to start from 0.1 again to reach 2.
    if (pdc_is_lastopt_percent(resopts, 0)) {
        to->pcmask |= bit(code);
        if (pcvalue != NULL)
            *pcvalue = *value;
    } else {
        // A plain number has to clear the bit left by an earlier percentage; otherwise the old
        // percentage would be applied over the new number.
        to->pcmask &= ~bit(code);
    }
    return pdc_true;
}

/* a plain option: its field and its mask bit */
template <class T>
static void pdf_get_plain_option(pdc_resopt *resopts, const char *name,
                                 pdf_text_options *to, int code, T *field)
{
    if (pdc_get_optvalues(name, resopts, field, NULL) != 0)
        to->mask |= bit(code);
}

// Only options found in the list are stored, so the structure must be filled in beforehand, by
// pdf_init_text_options or from the current options. The mask bits tell the later steps what was
// given.
void pdf_get_text_options(PDF *p, pdf_text_options *to, pdc_resopt *resopts)
{
    char **strlist = NULL;
    pdc_scalar values[2];
    int n;

    if (pdc_get_optvalues("glyphwarning", resopts, &to->glyphwarning,
                          NULL) != 0)
        to->mask |= bit(to_glyphwarning);
    to->glyphwarning = pdf_get_errorpolicy(p, resopts, to->glyphwarning);

    if (pdc_get_optvalues("font", resopts, &to->font, NULL) != 0) {
        pdf_check_handle(p, to->font, pdc_fonthandle);
        to->mask |= bit(to_font);
        // fontset records that a font (4) or a font size (8) was given. Unlike the mask, it does
        // not lose these bits when pdf_set_text_options finds the value unchanged.
        to->fontset |= 4;
    }

    n = pdc_get_optvalues("fontsize", resopts, values, NULL);
    if (n != 0) {
        // The last value is the size, and a first one of two names the metric it measures. With
        // {xheight 6} the array holds the keyword's code and 6; with one value the size refers to
        // the body height.
        to->fontsize = values[n - 1];
        to->fontsize_st = n == 2 ? (int) values[0] : PDF_FS_BODYHEIGHT;
        to->mask |= bit(to_fontsize) | bit(to_fontsize_st);
        if (pdc_is_lastopt_percent(resopts, n - 1)) {
            to->pcmask |= bit(to_fontsize);
            to->fontsize_pc = to->fontsize;
        } else {
            to->pcmask &= ~bit(to_fontsize);
        }
        to->fontset |= 8;
    }

    (void) pdf_get_pc_option(resopts, "charspacing", to, to_charspacing,
                             &to->charspacing, &to->charspacing_pc);

    if (pdc_get_optvalues("horizscaling", resopts, &to->horizscaling,
                          NULL) != 0) {
        // A plain 80 becomes 0.8 here, while 80% is already 0.8 when it arrives.
        if (!pdc_is_lastopt_percent(resopts, 0))
            to->horizscaling /= 100;
        to->mask |= bit(to_horizscaling);
    }

    pdf_get_plain_option(resopts, "italicangle", to, to_italicangle,
                         &to->italicangle);
    pdf_get_plain_option(resopts, "fakebold", to, to_fakebold, &to->fakebold);
    pdf_get_plain_option(resopts, "overline", to, to_overline, &to->overline);
    pdf_get_plain_option(resopts, "strikeout", to, to_strikeout,
                         &to->strikeout);

    // Read into an int of its own, so that the size of the enum field does not matter to the
    // parser's write.
    int tf;
    if (pdc_get_optvalues("textformat", resopts, &tf, NULL) != 0) {
        to->textformat = (pdc_text_format) tf;
        to->mask |= bit(to_textformat);
        pdf_check_textformat(p, to->textformat);
    }

    pdf_get_plain_option(resopts, "textrendering", to, to_textrendering,
                         &to->textrendering);
    (void) pdf_get_pc_option(resopts, "textrise", to, to_textrise,
                             &to->textrise, &to->textrise_pc);
    pdf_get_plain_option(resopts, "underline", to, to_underline,
                         &to->underline);
    (void) pdf_get_pc_option(resopts, "wordspacing", to, to_wordspacing,
                             &to->wordspacing, &to->wordspacing_pc);
    (void) pdf_get_pc_option(resopts, "underlinewidth", to,
                             to_underlinewidth, &to->underlinewidth, NULL);
    (void) pdf_get_pc_option(resopts, "underlineposition", to,
                             to_underlineposition, &to->underlineposition,
                             NULL);
    (void) pdf_get_pc_option(resopts, "strokewidth", to, to_strokewidth,
                             &to->strokewidth, NULL);

    // Colours are only stored here. pdf_place_singletext sets them when the text is placed, and
    // the mask bit tells it that they were given.
    n = pdc_get_optvalues("fillcolor", resopts, NULL, &strlist);
    if (n != 0) {
        pdf_parse_coloropt(p, "fillcolor", strlist, n, (int) color_max,
                           &to->fillcolor);
        to->mask |= bit(to_fillcolor);
    }
    n = pdc_get_optvalues("strokecolor", resopts, NULL, &strlist);
    if (n != 0) {
        pdf_parse_coloropt(p, "strokecolor", strlist, n, (int) color_max,
                           &to->strokecolor);
        to->mask |= bit(to_strokecolor);
    }

    n = pdc_get_optvalues("dasharray", resopts, to->dasharray, NULL);
    if (n != 0) {
        // One value stands for both the dash and the gap: 3 means 3 on and 3 off.
        if (n == 1)
            to->dasharray[1] = to->dasharray[0];
        to->mask |= bit(to_dasharray);
    }

    pdc_scalar *advances = NULL;
    n = pdc_get_optvalues("xadvancelist", resopts, NULL, &advances);
    if (n != 0) {
        // No mask bit is set for the advances; a glyph count above zero is what switches them on
        // when text is measured and placed.
        to->xadvancelist = advances;
        to->nglyphs = n;
    }

    static const struct {
        const char *option;
        const char *linktype;
    } links[] = {{"weblink", "URI"}, {"locallink", "GoTo"},
                 {"pdflink", "GoToR"}};
    // The first option found in the order of the table wins. If weblink and pdflink are both
    // given, the weblink is taken and the other is not looked at.
    for (const auto &l : links) {
        if (pdc_get_optvalues(l.option, resopts, NULL, &strlist) != 0) {
            to->link = strlist[0];
            to->linktype = l.linktype;
            break;
        }
    }
}

/* a font metric (font units) by which a font size may be measured */
static pdc_scalar pdf_fontsize_metric(PDF *p, int font, int code)
{
    pdf_font *f = text_font(p, font);

    // 1000 is the neutral value: the caller multiplies by 1000 and divides by this result, so the
    // size stays as it is without a font or for the body height.
    if (f == NULL)
        return 1000;
    switch (code) {
    case PDF_FS_XHEIGHT: return f->ft.m.xHeight;
    case PDF_FS_CAPHEIGHT: return f->ft.m.capHeight;
    case PDF_FS_ASCENDER: return f->ft.m.ascender;
    default: return 1000;
    }
}

pdc_bool pdf_calculate_text_options(PDF *p, pdf_text_options *to,
                                    pdc_bool force, pdc_scalar fontscale,
                                    pdc_scalar minfontsize,
                                    pdc_scalar fontsizeref)
{
    pdc_bool minapplied = pdc_false;
    pdc_bool given = (to->mask & bit(to_fontsize)) != 0;

    // Normally only a size from the option list is worked out. With force, a size taken over from
    // elsewhere is scaled as well, unless it was never set.
    if (given || (force && to->fontsize != PDF_FONTSIZE_UNSET)) {
        pdc_scalar ref = fontsizeref != 0 ? fontsizeref : to->fontsize;
        pdc_scalar size;

        // A percentage refers to the reference size and ignores the font scale: 50 percent of 20
        // is 10 at any scale. Plain sizes are multiplied by the scale.
        if (to->pcmask & bit(to_fontsize))
            size = to->fontsize_pc * ref;
        else
            size = fontscale * to->fontsize;
        // Turns the wanted height of a metric into a font size. For an x-height of 6 in a font
        // whose x-height is 500, the size becomes 6 * 1000 / 500 = 12.
        if (to->fontsize_st != PDF_FS_BODYHEIGHT)
            size = size * 1000 /
                   pdf_fontsize_metric(p, to->font, to->fontsize_st);
        // The minimum holds only while text is being shrunk; a small size chosen by the client at
        // scale 1 is kept. The sign survives: with a minimum of 5, a size of -3 becomes -5.
        if (fontscale < 1 && std::fabs(size) < minfontsize) {
            size = size < 0 ? -minfontsize : minfontsize;
            minapplied = pdc_true;
        }
        to->fontsize = size;
        // The field now holds a finished size. The percentage and the metric must not be applied
        // to it a second time, so both marks are removed.
        if (given) {
            to->pcmask &= ~bit(to_fontsize);
            to->fontsize_st = PDF_FS_BODYHEIGHT;
        }
    }

    // These percentages refer to the size just worked out, so this step has to come after it: 5
    // percent at size 12 gives 0.6. The percentage bits stay set, which lets a forced run
    // recalculate for another size.
    struct {
        int code;
        pdc_scalar *value;
        pdc_scalar pc;
    } pcs[] = {{to_charspacing, &to->charspacing, to->charspacing_pc},
               {to_wordspacing, &to->wordspacing, to->wordspacing_pc},
               {to_textrise, &to->textrise, to->textrise_pc}};
    for (auto &v : pcs) {
        if (((to->mask & bit(v.code)) || force) &&
            (to->pcmask & bit(v.code)))
            *v.value = v.pc * to->fontsize;
    }
    return minapplied;
}

// Makes the given options current. Bits whose value is already in force are removed from to->mask,
// so the caller's structure changes too, and what remains is what pdf_begin_text has to write.
void pdf_set_text_options(PDF *p, pdf_text_options *to)
{
    pdf_tstate *ts = curr_tstate(p);
    pdf_text_options *currto = p->curr_ppt->currto;

    for (pdf_text_optflags code : pdf_toptflags) {
        unsigned b = bit(code);

        if (!(to->mask & b))
            continue;

        // A pending bit means that the page does not have the current value yet. Even if the new
        // value equals it, the bit must stay, or the operator would never be written.
        pdc_bool pending = (currto->mask & b) != 0;

        switch (code) {
        case to_font:
            if (pending || to->font != currto->font) {
                if (currto->font >= 0 &&
                    font_has(text_font(p, currto->font), font_italic) !=
                        font_has(text_font(p, to->font), font_italic)) {
                    // Works because to_italicangle comes after to_font in pdf_toptflags: the loop
                    // still reaches the new bit. Copying the mask makes it look pending there, so
                    // it is kept although the angle has not changed, and the next text starts a
                    // new object.
                    to->mask |= bit(to_italicangle);
                    currto->mask = to->mask;
                }
                currto->font = to->font;
                ts->font = to->font;
            } else {
                to->mask &= ~b;
            }
            break;
        case to_textrendering:
            if (pending || to->textrendering != currto->textrendering) {
                currto->textrendering = to->textrendering;
                ts->trm = to->textrendering;
            } else {
                to->mask &= ~b;
            }
            break;
        case to_fakebold:
            currto->fakebold = to->fakebold;
            ts->fb = to->fakebold;
            break;
        default: {
            // cur and tsval point to the two copies of one setting, so that the comparison and
            // both assignments are written once for all the number options.
            pdc_scalar *cur = NULL, *tsval = NULL, val = 0;

            switch (code) {
            case to_fontsize:
                // Unlike pdf_set_tstate, a size given as an option leaves the leading alone.
                cur = &currto->fontsize; tsval = &ts->fs; val = to->fontsize;
                break;
            case to_charspacing:
                cur = &currto->charspacing; tsval = &ts->cs;
                val = to->charspacing;
                break;
            case to_horizscaling:
                cur = &currto->horizscaling; tsval = &ts->hs;
                val = to->horizscaling;
                break;
            case to_italicangle:
                cur = &currto->italicangle; tsval = &ts->ia;
                val = to->italicangle;
                break;
            case to_wordspacing:
                cur = &currto->wordspacing; tsval = &ts->ws;
                val = to->wordspacing;
                break;
            case to_textrise:
                cur = &currto->textrise; tsval = &ts->rise;
                val = to->textrise;
                break;
            case to_underlinewidth:
                cur = &currto->underlinewidth; tsval = &ts->ulw;
                val = to->underlinewidth;
                break;
            default:
                // Takes whatever has no case of its own, which is now only the underline position.
                // A new entry in pdf_toptflags needs its own case, or its value would end up in
                // this field.
                cur = &currto->underlineposition; tsval = &ts->ulp;
                val = to->underlineposition;
                break;
            }
            if (pending || changed(val, *cur)) {
                *cur = val;
                *tsval = val;
            } else {
                to->mask &= ~b;
            }
            break;
        }
        }
    }

    // The mask is replaced, not merged. Changes still pending in the current options survive only
    // if to->mask contains them, as it does when the structure began as a copy of the current
    // options.
    currto->mask = to->mask;
    ts->mask = (int) to->mask;
}

/* ---- text string conversion ---------------------------------------------------- */

void pdf_get_input_textformat(pdf_font *font, pdc_text_format *textformat,
                              int *convflags)
{
    (void) convflags;
    // For a font with one-byte codes, automatic detection is replaced by plain bytes, so the input
    // is not examined for a Unicode format. For wider codes the automatic formats go on to the
    // converter.
    if (font->codesize <= 1) {
        if (*textformat == pdc_auto)
            *textformat = pdc_bytes;
        else if (*textformat == pdc_auto2)
            *textformat = pdc_bytes2;
    }
}

/* frees a converter result in the memory it came from */
static void pdf_free_textresult(PDF *p, pdc_byte *text, pdc_bool tmp)
{
    if (text == NULL)
        return;
    if (tmp)
        pdc_free_tmp(p->pdc, text);
    else
        pdc_free(p->pdc, text);
}

/* the per-code table of a one-byte font with an encoding: the same
 * answers as the general paths of checking and measuring give, looked up
 * once per code instead of once per character */
void pdf_make_codetab(PDF *p, pdf_font *font)
{
    static const char fn[] = "pdf_make_codetab";
    const pdc_encoding enc = font->ft.enc;

    // Other fonts get no table. pdf_check_textstring and pdf_calculate_textsize test for that and
    // go through the characters one by one.
    if ((int) enc < 0 || font->codesize != 1)
        return;

    pdc_encodingvector *ev = pdc_get_encoding_vector(p->pdc, enc);
    // The table is a snapshot of the encoding, glyph ids, widths and monospace option as they are
    // now. A later change to any of them is not seen by the users of the table.
    pdf_codetab *tab = (pdf_codetab *) pdc_malloc(p->pdc, sizeof *tab, fn);
    const pdc_ushort *c2g = font->ft.code2gid;
    const fnt_font_metric *m = &font->ft.m;

    for (int c = 0; c < 256; c++) {
        int uv = ev != NULL ? ev->codes[c] : c;
        // Without a glyph id table, each code below numcodes counts as having a glyph.
        pdc_bool glyph = c < font->ft.numcodes && (c2g == NULL || c2g[c] != 0);
        pdc_byte bits = 0;

        // The same rule as in the character loop of pdf_check_textstring, and the two must stay
        // equal. Code 0 is never missing; another code is missing if it has no Unicode value or no
        // glyph, except for gid0code, which may lead to glyph 0.
        if (c != 0 && (uv <= 0 || (!glyph && c != font->gid0code))) {
            bits = pdf_code_missing;
            // Characters that control line breaking often have no glyph. They carry only the first
            // bit, so that a caller who handles line breaks can count with the second and pass
            // over them.
            if (!pdc_is_linebreaking_relchar((pdc_ushort) uv))
                bits |= pdf_code_missing_nobreak;
        }
        tab->missing[c] = bits;

        int w = m->widths != NULL && c < m->numwidths ? m->widths[c]
                                                      : pdc_code_notfound;
        tab->width[c] = w == pdc_code_notfound ? m->defwidth : w;
    }
    // False for vertical fonts and for a forced monospace width, which the loop in
    // pdf_calculate_textsize handles differently.
    tab->haswidths = !font->ft.vertical && font->opt.monospace == 0 &&
                     m->widths != NULL;
    // Ends up as the width shared by all 256 codes, or -1 if they differ. If each code is 600
    // wide, ten characters measure 6000 without a look at the text.
    tab->allwidth = tab->width[0];
    for (int c = 1; c < 256; c++)
        if (tab->width[c] != tab->allwidth)
            tab->allwidth = -1;

    /* the run of codes around the printable ASCII ones that all have a
     * glyph: checking skips such bytes sixteen at a time */
    int lo = 0x20, hi = 0x1F;
    // hi starts one below the space, so a space without a glyph ends the search at once and the
    // else branch below applies. With glyphs from 0x20 to 0x7E and none on either side, the run is
    // exactly 0x20 to 0x7E.
    while (hi < 255 && tab->missing[hi + 1] == 0)
        hi++;
    if (hi >= 0x20) {
        while (lo > 0 && tab->missing[lo - 1] == 0)
            lo--;
    } else {
        lo = hi = 0; /* code 0 is never counted */
    }
    tab->plainlo = (pdc_byte) lo;
    tab->plainhi = (pdc_byte) hi;
    font->codetab = tab;
}

// Converts client text into what the font shows and counts characters without a glyph. True means
// that outtext, outlen and outcharlen are set. False means an empty result or a failure: outtext
// is NULL and outcharlen is left untouched. PDF_TEXT_TEMPMEMORY decides which kind of memory the
// result is in, and so how it may be freed.
pdc_bool pdf_check_textstring(PDF *p, const char *text, int len, int flags,
                              pdf_text_options *to, pdf_fitres *fitres,
                              pdc_byte **outtext, int *outlen,
                              int *outcharlen, pdc_bool verbose)
{
    static const char fn[] = "pdf_check_textstring";
    pdc_core *pdc = p->pdc;
    pdf_font *currfont = &p->fonts[to->font];
    pdc_encoding enc = currfont->ft.enc;
    pdc_encodingvector *ev = pdc_get_encoding_vector(pdc, enc);
    pdc_text_format intextformat = to->textformat;
    pdc_text_format outtextformat = pdc_utf16;
    pdc_encodingvector *inev = NULL, *outev = NULL;
    pdc_bool tmp = (flags & PDF_TEXT_TEMPMEMORY) != 0;
    int convflags = pdc_conv_strip_mark;
    int charlen = 1;
    int unmapped = 0;
    pdc_byte *result = NULL;
    int reslen = 0;
    pdc_bool logg1 = pdc_logg_is_enabled(pdc, 1, trc_text);
    pdc_bool logg2 = pdc_logg_is_enabled(pdc, 2, trc_text);

    if (logg1 && !logg2)
        pdc_logg(pdc, "\tText will be checked and converted: \"%T\"\n",
                 text, len);
    if (logg2) {
        pdc_logg_hexdump(pdc, "input text", "\t\t", text, len);
        pdc_logg(pdc,
                 "\t\tfont: \"%s\"\n\t\tencoding: \"%s\"\n\t\ttextformat: %s\n"
                 "\t\tcharref: %s\n\t\tescapesequence: %s\n"
                 "\t\tglyphwarning: %s\n\t\tglyphcheck: %s\n",
                 currfont->ft.name != NULL ? currfont->ft.name : "",
                 pdf_get_encoding_name(p, enc, currfont),
                 pdc_get_keyword(intextformat, pdf_textformat_keylist),
                 to->charref ? "true" : "false",
                 to->escapesequence ? "true" : "false",
                 to->glyphwarning ? "true" : "false",
                 pdc_get_keyword(to->glyphcheck, pdf_glyphcheck_keylist));
        convflags |= pdc_conv_log_always;
    }

    if (currfont->passthrough) {
        if (logg2)
            pdc_logg(pdc, "\t\ttext is passed through as is\n");
        // Pass-through text is copied whatever its format; one that is not plain bytes only causes
        // a warning.
        if (intextformat != pdc_auto && intextformat != pdc_auto2 &&
            intextformat != pdc_bytes && intextformat != pdc_bytes2)
            pdc_warning(pdc, 2223,
                        pdc_get_keyword(intextformat, pdf_textformat_keylist),
                        NULL, NULL, NULL);
        if (len > 0) {
            // The two extra bytes hold a terminator that is wide enough for two-byte characters as
            // well.
            result = tmp ? (pdc_byte *) pdc_malloc_tmp(pdc, (size_t) len + 2,
                                                       fn, NULL, NULL)
                         : (pdc_byte *) pdc_malloc(pdc, (size_t) len + 2, fn);
            std::memcpy(result, text, (size_t) len);
            result[len] = 0;
            result[len + 1] = 0;
            reslen = len;
        }
        outtextformat = pdc_bytes;
    } else {
        if (tmp)
            convflags |= pdc_conv_temp_memory;
        if (flags & PDF_TEXT_TOUNICODE)
            inev = ev;
        // Encoded and builtin fonts get one byte a character in the font's own encoding. For other
        // fonts, or when the caller asks for Unicode, the result stays UTF-16.
        if ((enc >= 0 || enc == pdc_builtin) &&
            !(flags & PDF_TEXT_TOUNICODE)) {
            inev = ev;
            outev = ev;
            outtextformat = pdc_bytes;
        }

        pdf_get_input_textformat(currfont, &intextformat, &convflags);

        if (pdc_convert_textstring(pdc, intextformat, currfont->codepage,
                                   inev, NULL, 0, -1, (pdc_byte *) text, len,
                                   &outtextformat, outev, &result, &reslen,
                                   convflags, pdc_false) != 0) {
            // A failed conversion may still have left a buffer, which is released in the memory it
            // was asked for.
            pdf_free_textresult(p, result, tmp);
            goto failed;
        }
    }

    if (result != NULL && reslen > 0) {
        if (outtextformat == pdc_utf16)
            charlen = 2;

        /* length limits of what text output writes */
        if (!(flags & PDF_TEXT_NOLENGTHCHECK) &&
            reslen > PDF_MAXARRAYTEXTSIZE) {
            int l = reslen;
            int limit = PDF_MAXARRAYTEXTSIZE;

            // Word spacing makes pdf_place_singletext write a TJ array, which has its own limit;
            // without it the limit of a plain string holds. For one-byte fonts characters are
            // counted, not bytes, because two-byte text can still shrink to one byte each below.
            if (to->wordspacing == 0) {
                if (currfont->codesize == 1)
                    l = reslen / charlen;
                limit = PDF_MAXTEXTSIZE;
            } else if (currfont->codesize == 2) {
                limit = PDF_MAXARRAYTEXTSIZE * charlen;
            }
            if (l > limit) {
                pdc_set_errmsg(pdc, 2234, pdc_errprintf(pdc, "%d", l),
                               pdc_errprintf(pdc, "%d", limit), NULL, NULL);
                pdf_free_textresult(p, result, tmp);
                goto failed;
            }
        }

        /* per character: font codes and the count of missing glyphs */
        int n = reslen / charlen;
        int outcl = charlen;

        if (enc == pdc_builtin || enc >= 0) {
            pdc_bool unicodeout =
                charlen == 2 && (flags & PDF_TEXT_TOUNICODE) != 0;

            // Unless the caller wants Unicode, two-byte text is narrowed to one-byte font codes in
            // the loop below.
            outcl = unicodeout ? 2 : 1;

            /* one byte a character in an 8-bit encoding: the bytes stay
             * as they are; only the characters without a glyph are
             * counted */
            pdc_bool counted = pdc_false;
            if (charlen == 1 && enc >= 0 && currfont->codetab != NULL) {
                const pdf_codetab *tab = currfont->codetab;
                // The constant hides the helper function bit() inside this block.
                const int bit = (flags & PDF_TEXT_LINEBREAKS)
                                    ? pdf_code_missing_nobreak
                                    : pdf_code_missing;
                int count = 0;

                /* only a fitting result asks for the count; runs of codes
                 * that all have glyphs are skipped whole */
                for (size_t i = 0; fitres != NULL && i < (size_t) n; i++) {
                    // Jumps to the first byte outside the plain run, which is then looked up, and
                    // the loop's own step passes it. For A, B, 0x80, C with a run of 0x20 to 0x7E,
                    // i goes to 2, 0x80 is tested, and the next search starts at C.
                    i += pdc_span_range(result + i, (size_t) n - i,
                                        tab->plainlo, tab->plainhi);
                    if (i < (size_t) n)
                        count += (tab->missing[result[i]] & bit) != 0;
                }
                unmapped += count;
                // Set even if no count was wanted, because the bytes need no change and the loop
                // below must not run for them.
                counted = pdc_true;
            }
            for (int i = counted ? n : 0; i < n; i++) {
                int c, uv;

                if (charlen == 2) {
                    pdc_ushort unit;

                    // The converter's units are in the byte order of the machine, while the text
                    // written below has the high byte first. Copying the bytes also avoids any
                    // demand on alignment.
                    std::memcpy(&unit, result + 2 * i, 2);
                    uv = unit;
                    if (enc == pdc_builtin) {
                        c = uv;
                    } else {
                        c = pdc_get_encoding_bytecode(pdc, ev,
                                                      (pdc_ushort) uv);
                        // A character that the encoding lacks becomes code 0 and is counted as
                        // missing below, since c is not positive while uv is.
                        if (c < 0)
                            c = 0;
                    }
                } else {
                    c = result[i];
                    uv = ev != NULL ? ev->codes[c] : c;
                }

                if (enc == pdc_builtin) {
                    if (c != 0 && fnt_get_glyphid(c, &currfont->ft) <= 0)
                        unmapped++;
                } else if ((charlen == 1 ? c > 0 : uv > 0) &&
                           !((flags & PDF_TEXT_LINEBREAKS) &&
                             pdc_is_linebreaking_relchar((pdc_ushort) uv))) {
                    if (uv <= 0 || c <= 0 ||
                        (fnt_get_glyphid(c, &currfont->ft) <= 0 &&
                         c != currfont->gid0code))
                        unmapped++;
                }

                int w = unicodeout && enc != pdc_builtin ? uv : c;
                if (outcl == 2) {
                    result[2 * i] = (pdc_byte) (w >> 8);
                    result[2 * i + 1] = (pdc_byte) (w & 0xFF);
                } else {
                    // Narrowing happens in place. The write position i does not pass the read
                    // position 2 * i, so no character is overwritten before it has been read.
                    result[i] = (pdc_byte) w;
                }
            }
        }

        if (n == 0 && enc != pdc_cid) {
            reslen = 0;
        } else if (n * outcl != reslen) {
            // Reached when the text was narrowed or had an odd byte left over: five characters of
            // UTF-16 go from 10 bytes to 5. The terminator is put down first, so that it lies
            // within the smaller block.
            reslen = n * outcl;
            result[reslen] = 0;
            result[reslen + 1] = 0;
            result = tmp ? (pdc_byte *) pdc_realloc_tmp(pdc, result,
                                                        (size_t) reslen + 2,
                                                        fn)
                         : (pdc_byte *) pdc_realloc(pdc, result,
                                                    (size_t) reslen + 2, fn);
        }
        charlen = outcl;
    }

    if (logg1 && !logg2)
        pdc_logg(pdc, "\tChecked and converted text of length %d: \"%T\"\n",
                 reslen, result, reslen);
    if (logg2)
        pdc_logg_hexdump(pdc, "converted text", "\t\t", (const char *) result,
                         reslen);

    // Added, not assigned: the count runs on over several calls with the same result record.
    if (fitres != NULL)
        fitres->unmappedchars += unmapped;

    // Empty text is no error. False is returned without raising anything, even if verbose is set.
    if (reslen == 0) {
        pdf_free_textresult(p, result, tmp);
        *outtext = NULL;
        *outlen = 0;
        return pdc_false;
    }
    *outtext = result;
    *outlen = reslen;
    *outcharlen = charlen;
    return pdc_true;

// The message has been recorded by now. With verbose it is raised; otherwise it stays there for
// the caller, and false is the only sign.
failed:
    *outtext = NULL;
    *outlen = 0;
    if (verbose)
        pdc_rethrow(pdc);
    return pdc_false;
}

/* ---- width measurement ------------------------------------------------------------ */

pdc_scalar pdf_calculate_textsize(PDF *p, const pdc_byte *text, int len,
                                  int charlen, pdf_text_options *to,
                                  int breakchar, pdc_scalar *height,
                                  pdc_bool verbose)
{
    static const char fn[] = "pdf_calculate_textsize";
    pdf_font *currfont = &p->fonts[to->font];
    // The size of one font unit: 0.012 at size 12. Widths are summed in font units and multiplied
    // by u at the end, so lengths in user units are divided by u first. The size must not be zero
    // where that happens.
    pdc_scalar u = to->fontsize / 1000;
    pdc_scalar width = 0;
    int nglyphs = 0, nspaces = 0;
    pdc_bool breakfound = pdc_false;

    (void) verbose;

    if (height != NULL)
        *height = 0;
    if (len <= 0 || currfont->widthsmissing)
        return 0;

    int n = currfont->ft.enc == pdc_cid ? len : len / charlen;
    int cl = currfont->ft.enc == pdc_cid ? 1 : charlen;

    /* the shifts of explicit advances go into an array of their own */
    if (to->nglyphs > 0 && to->xadvancelist != NULL && to->xshifts == NULL)
        to->xshifts = (pdc_scalar *) pdc_calloc_tmp(
            p->pdc, (size_t) to->nglyphs * sizeof(pdc_scalar), fn, NULL,
            NULL);

    /* the common case: one byte a character, horizontal, proportional,
     * a width per code, no advances and no break character */
    if (cl == 1 && currfont->codetab != NULL &&
        currfont->codetab->haswidths && breakchar <= 0 &&
        (to->nglyphs <= 0 || to->xadvancelist == NULL)) {
        const pdf_codetab *tab = currfont->codetab;
        const int spacechar = (int) currfont->ft.spacechar;

        if (tab->allwidth >= 0) {
            /* a fixed-pitch font: no code to look up */
            width = (pdc_scalar) ((long long) tab->allwidth * n);
        } else {
            // Widths are whole numbers, so two partial sums give exactly the total of the general
            // loop below. An odd last byte goes to the first sum.
            const int *widths = tab->width;
            long long sum0 = 0, sum1 = 0;
            int i = 0;

            for (; i + 2 <= n; i += 2) {
                sum0 += widths[text[i]];
                sum1 += widths[text[i + 1]];
            }
            if (i < n)
                sum0 += widths[text[i]];
            width = (pdc_scalar) (sum0 + sum1);
        }
        nglyphs = n;
        /* the spaces count only where word spacing widens them (this
         * path is horizontal) */
        if (to->wordspacing != 0 && spacechar >= 0 && spacechar < 256)
            nspaces = (int) pdc_count_byte(text, (size_t) n,
                                           (unsigned char) spacechar);
    } else
    for (int i = 0; i < n; i++) {
        int c = text_char(text, i, cl);
        int w;

        if (c == (int) currfont->ft.spacechar)
            nspaces++;
        // The break character itself still counts, and the loop then ends. With a full stop as
        // break character, 12.50 is measured as far as the stop, which is what aligning at a
        // decimal point needs.
        if (breakchar > 0 && c == breakchar)
            breakfound = pdc_true;

        if (currfont->opt.monospace != 0) {
            w = currfont->opt.monospace;
        } else {
            w = fnt_get_glyphwidth(c, &currfont->ft);
            if (w == pdc_code_notfound)
                w = currfont->ft.m.defwidth;
        }
        nglyphs++;

        if (!currfont->ft.vertical) {
            width += w;
            if (i < to->nglyphs && to->xadvancelist != NULL) {
                // The difference between the wanted advance and the glyph's width, in font units.
                // An advance of 9 at size 12 is 9 / 0.012 = 750; for a glyph of 600 the shift is
                // 150. The total uses the exact value and only the stored shift is rounded.
                pdc_scalar shift = to->xadvancelist[i] / u - w;

                width += shift;
                to->xshifts[i] = round_shift(p, shift);
            }
        } else if (w > width) {
            // In vertical text the glyphs stand below each other, so the width is that of the
            // widest one.
            width = w;
        }
        if (breakfound)
            break;
    }

    // Zero tells the caller that the break character does not occur; the width of the whole text
    // would be mistaken for the part before it.
    if (breakchar > 0 && !breakfound)
        return 0;

    if (!currfont->ft.vertical) {
        // Character spacing counts after each glyph, the last one included, and pdf_trim_textwidth
        // takes that last one off again. Five glyphs with a spacing of 0.6 at size 12 add 5 * 0.6
        // / 0.012 = 250 font units.
        if (to->charspacing != 0)
            width += nglyphs * to->charspacing / u;
        if (to->wordspacing != 0)
            width += nspaces * to->wordspacing / u;
    } else if (height != NULL) {
        *height = nglyphs * (to->fontsize - to->charspacing) +
                  nspaces * (-to->wordspacing);
    }
    return width * u * to->horizscaling;
}

pdc_scalar pdf_trim_textwidth(pdc_scalar width, pdf_text_options *to)
{
    // A width of zero means that no text was measured, so there is no trailing space to remove.
    // Otherwise a width of 33 with a spacing of 0.6 and a scaling of 1 becomes 32.4.
    if (std::fabs(width) >= PDC_FLOAT_PREC)
        width -= to->horizscaling * to->charspacing;
    return width;
}

pdc_scalar pdf__stringwidth(PDF *p, const char *text, int len, int font,
                            pdc_scalar fontsize)
{
    pdf_text_options to;
    pdc_byte *utext = NULL;
    int ulen = 0, charlen = 1;

    // The client's current spacing, scaling and text format take part in the measurement. Without
    // a drawing state the defaults are used, so this also works where no page is open.
    if (p->curr_ppt != NULL && p->curr_ppt->currto != NULL)
        to = *p->curr_ppt->currto;
    else
        pdf_init_text_options(p, &to);
    // The copy shares its pointers with the current options. Clearing them keeps explicit advances
    // of another text out of this width.
    to.xadvancelist = NULL;
    to.xshifts = NULL;
    to.nglyphs = 0;

    len = pdc_check_text_length(p->pdc, &text, len, PDF_MAXTEXTSIZE);
    if (len == 0)
        return 0;

    pdf_check_handle(p, font, pdc_fonthandle);
    pdc_check_number_zero(p->pdc, "fontsize", fontsize);

    to.font = font;
    to.fontsize = fontsize;

    // The length limits apply to strings written to a page, and this text is only measured.
    if (!pdf_check_textstring(p, text, len,
                              PDF_TEXT_TEMPMEMORY | PDF_TEXT_NOLENGTHCHECK,
                              &to, NULL, &utext, &ulen, &charlen, pdc_true))
        return 0;
    return pdf_calculate_textsize(p, utext, ulen, charlen, &to, -1, NULL,
                                  pdc_true);
}

/* ---- text output ---------------------------------------------------------------------- */

void pdf_convert_text_towinansi(PDF *p, const pdc_byte *fromtext, int len,
                                pdc_byte *totext, pdf_font *font)
{
    // Each code is mapped on its own, so the output has exactly len bytes and gets no terminator.
    pdc_encodingvector *evfrom = pdc_get_encoding_vector(p->pdc, font->ft.enc);
    pdc_encodingvector *evto = pdc_get_encoding_vector(p->pdc,
                                                       font->towinansi);

    for (int i = 0; i < len; i++)
        totext[i] = pdc_transform_bytecode(p->pdc, evto, evfrom, fromtext[i]);
}

void pdf_put_textstring(PDF *p, const pdc_byte *text, int len, int charlen,
                        pdf_font *font)
{
    static const char fn[] = "pdf_put_textstring";

    (void) charlen;
    if (len == 0) {
        // The operator that follows needs a string operand even when there is nothing to show.
        pdc_puts(p->out, "()");
        return;
    }
    // The recoding goes into a copy. The caller's bytes have to stay in the client's encoding,
    // because pdf_place_text may write the same text several times.
    if (font->towinansi != pdc_invalidenc) {
        pdc_byte *copy =
            (pdc_byte *) pdc_malloc_tmp(p->pdc, (size_t) len, fn, NULL, NULL);

        pdf_convert_text_towinansi(p, text, len, copy, font);
        pdc_put_pdfstring(p->out, (const char *) copy, len);
        pdc_free_tmp(p->pdc, copy);
        return;
    }
    pdc_put_pdfstring(p->out, (const char *) text, len);
}

// Writes the inside of a TJ array: the text is cut wherever a shift is needed and the number goes
// between the pieces. TJ numbers move backwards, so widening is negative. With a space shift of
// 50, the text A B becomes (A ), -50, (B).
void pdf_put_textstring_shift(PDF *p, const pdc_byte *text, int len,
                              int charlen, pdf_text_options *to,
                              pdc_scalar spaceshift)
{
    pdf_font *currfont = &p->fonts[to->font];
    const pdc_scalar *shifts = to->xshifts;
    int nshifts = shifts != NULL ? to->nglyphs : 0;
    int n = len / charlen;
    int start = 0;

    // Each round looks at the gap between the characters i - 1 and i, so the loop starts at 1, and
    // text of one character goes straight to the last string.
    for (int i = 1; i < n; i++) {
        pdc_scalar shift = 0;

        if (spaceshift != 0 &&
            text_char(text, i - 1, charlen) == (int) currfont->ft.spacechar)
            shift = -spaceshift;
        // Both kinds of shift add up in one number if the glyph before the gap is a space and has
        // an explicit advance as well.
        if (i <= nshifts)
            shift -= shifts[i - 1];
        if (shift != 0) {
            pdf_put_textstring(p, text + start * charlen,
                               (i - start) * charlen, charlen, currfont);
            pdc_printf(p->out, "%f", shift);
            start = i;
        }
    }
    pdf_put_textstring(p, text + start * charlen, (n - start) * charlen,
                       charlen, currfont);
    // The last glyph has no gap after it inside the text, yet its advance is part of the measured
    // width. Without this number the pen of the viewer and currtx would differ.
    if (nshifts >= n && nshifts != 0)
        pdc_printf(p->out, "%f", -shifts[n - 1]);
}

// Shows the text once at tx, ty and moves the pen behind it. The text must already be in font
// codes, and width and height must come from pdf_calculate_textsize. For a place other than the
// pen, pdf__set_text_pos has to be called first, since moves are measured from the base it sets.
void pdf_place_singletext(PDF *p, const pdc_byte *text, int len, int charlen,
                          pdf_text_options *to, pdc_scalar tx, pdc_scalar ty,
                          pdc_scalar width, pdc_scalar height,
                          pdc_scalar leading, pdc_bool cont)
{
    pdf_tstate *ts = curr_tstate(p);
    pdf_font *currfont = &p->fonts[to->font];
    pdc_scalar ydir = p->ydirection;
    pdc_scalar u = to->fontsize / 1000;
    pdc_bool vertical = currfont->ft.vertical;
    pdc_scalar spaceshift = 0;
    pdc_bool usearray = pdc_false;

    /* colours and dashes given with the text stay in force after it */
    if (to->mask & bit(to_fillcolor))
        pdf_set_coloropt(p, (int) pdf_fill, &to->fillcolor);
    if (to->mask & bit(to_strokecolor))
        pdf_set_coloropt(p, (int) pdf_stroke, &to->strokecolor);
    if (to->mask & bit(to_dasharray))
        pdf__setdash(p, to->dasharray[0], to->dasharray[1]);

    /* decorations: stroked lines, drawn before the text */
    if (width != 0 && (to->underline || to->overline || to->strikeout)) {
        fnt_font_metric *m = &currfont->ft.m;
        pdc_scalar s = std::fabs(to->horizscaling);
        pdc_scalar f = ydir * u;
        pdc_scalar r = ydir * to->textrise;
        pdc_scalar lineheight = f * m->ascender;
        // The distance of the font's own underline from the baseline, text rise included. At size
        // 12 a position of -100 gives -1.2.
        pdc_scalar d = s * (f * m->underlinePosition + r);
        pdc_scalar xe, ye = 0, pos, w0, wu;

        // Confines the line cap, dash and line width set below to the decorations.
        pdf__save(p);

        // Changes the metrics of the font itself, so later text in this font finds the default
        // already filled in.
        if (m->underlineThickness == 0)
            m->underlineThickness = text_default_ulthickness;
        w0 = std::fabs(to->horizscaling * u * m->underlineThickness);
        wu = w0;
        if (to->underlinewidth != 0) {
            wu = to->underlinewidth;
            // A percentage arrives as a fraction of the font size: 5 percent at size 12 is a line
            // of 0.6. The sign of the size is dropped, as a line width cannot be negative.
            if (to->pcmask & bit(to_underlinewidth))
                wu *= std::fabs(to->fontsize);
        }
        pos = d;
        // A position given by the client is measured from the baseline, and the text rise is not
        // added to it, unlike the automatic one.
        if (to->underlineposition != PDF_UNDERLINEPOS_AUTO) {
            pos = ydir * to->underlineposition;
            if (to->pcmask & bit(to_underlineposition))
                pos *= to->fontsize;
        }

        if (!vertical) {
            xe = tx + width;
        } else {
            // Vertical glyphs are centred on tx. The underline becomes a line along the left edge,
            // half the width away, from ty to the end of the column.
            xe = tx - width / 2;
            ye = ty - ydir * height;
            pos *= ydir;
            d = std::fabs(d);
        }

        // A butt cap ends the line exactly at the end of the text; other caps would stick out.
        pdf__setlinecap(p, 0);
        if (!(to->mask & bit(to_dasharray)))
            pdf__setdash(p, 0, 0);

        if (to->underline) {
            pdf__setlinewidth(p, wu);
            if (!vertical) {
                pdf__moveto(p, tx, ty + pos);
                pdf__lineto(p, xe, ty + pos);
            } else {
                pdf__moveto(p, xe + pos, ty);
                pdf__lineto(p, xe + pos, ye);
            }
            pdf__stroke(p);
        }
        if (to->strikeout) {
            pdf__setlinewidth(p, w0);
            if (!vertical) {
                // Half the ascender's height, corrected by the underline's distance: with an
                // ascender of 700 at size 12 and d of -1.2, this is 4.2 - 1.2 = 3 above the
                // baseline.
                pdc_scalar y = ty + lineheight / 2 + d;

                pdf__moveto(p, tx, y);
                pdf__lineto(p, xe, y);
            } else {
                pdf__moveto(p, tx, ty);
                pdf__lineto(p, tx, ye);
            }
            pdf__stroke(p);
        }
        if (to->overline) {
            pdf__setlinewidth(p, w0);
            if (!vertical) {
                // The overline lies as far above the ascender as the underline lies below the
                // baseline: 8.4 + 1.2 = 9.6 for the same font. The rise is subtracted here because
                // d2 is itself subtracted below, so the line moves up with the text.
                pdc_scalar d2 = s * (f * m->underlinePosition - r);
                pdc_scalar y = ty + lineheight - d2;

                pdf__moveto(p, tx, y);
                pdf__lineto(p, xe, y);
            } else {
                // xe is the left edge, so adding the width gives the right edge of the column.
                pdc_scalar x = xe + width + d;

                pdf__moveto(p, x, ty);
                pdf__lineto(p, x, ye);
            }
            pdf__stroke(p);
        }

        pdf__restore(p);
    }

    /* the outline width of the stroking rendering modes */
    if ((to->mask & bit(to_strokewidth)) || to->textrendering != 0) {
        pdc_scalar w = to->strokewidth;

        if (to->pcmask & bit(to_strokewidth))
            w *= std::fabs(to->fontsize);
        // A width of 0, whether given or left at its default, means automatic: 30 thousandths of
        // the size, which is 0.36 at size 12.
        if (to->strokewidth == 0)
            w = std::fabs(to->horizscaling * u * text_auto_strokewidth);
        pdf__setlinewidth(p, w);
    }

    /* word spacing and explicit advances are shifts of a TJ array */
    if (std::fabs(to->wordspacing) >= PDC_FLOAT_PREC) {
        // In thousandths of the font size, as TJ wants it: a spacing of 1.2 at size 12 is 100. If
        // rounding leaves nothing, the plain string is used.
        spaceshift = round_shift(p, to->wordspacing / u);
        if (std::fabs(spaceshift) >= PDC_FLOAT_PREC)
            usearray = pdc_true;
    }
    // The shifts must exist by now; pdf_calculate_textsize works them out while measuring.
    if (to->nglyphs != 0)
        usearray = pdc_true;

    // The operators come from the current options, not from to, so the two have to agree
    // beforehand. If to is the current options, as in pdf__show_text, this call also clears
    // to->mask; the tests of the mask therefore stand above it.
    pdf_begin_text(p);

    if (std::fabs(to->italicangle) >= PDC_FLOAT_PREC ||
        font_has(currfont, font_italic)) {
        // The slant is defined for horizontal text only.
        if (vertical) {
            pdc_error(p->pdc, 2239, NULL, NULL, NULL, NULL);
            return;
        }

        // A negative angle leans the text to the right: -12 gives a factor of tan 12 degrees,
        // about 0.21. The y direction turns the sign, so the look is the same in both coordinate
        // systems.
        pdc_scalar angle = -ydir * to->italicangle;

        if (font_has(currfont, font_italic) && angle == 0)
            angle = text_fake_italic_angle * ydir;
        // Negative scaling mirrors the text, and its slant has to be mirrored with it.
        if (ts->hs < 0)
            angle = -angle;
        pdc_printf(p->out, "1 0 %f 1 %f %f Tm\n",
                   std::tan(angle * text_deg2rad), tx, ty);
        // Tm places the line absolutely, so the text must follow with Tj; the quote operator would
        // move down by the leading once more. Tm also sets the start of the line, from which later
        // moves count.
        cont = pdc_false;
        ts->newpos = pdc_false;
        ts->refptx = tx;
        ts->refpty = ty;
    } else {
        pdc_scalar dx, dy;

        if (!cont) {
            // Zero if the text simply goes on at the pen, and then no Td is written. After
            // pdf__set_text_pos it is the distance from the start of the line.
            dx = tx - ts->prevtx;
            dy = ty - ts->prevty;
        } else {
            dx = tx - ts->refptx;
            // Zero if the new line lies exactly one leading below the last one: start at 700,
            // leading 14, ty at 686. Then the quote operator makes the move by itself.
            dy = ty - ts->refpty + leading;
        }
        // The last condition is needed because the quote operator takes a string but no array, so
        // a continued line with shifts needs its own Td.
        if (std::fabs(dx) >= PDC_FLOAT_PREC ||
            std::fabs(dy) >= PDC_FLOAT_PREC || ts->newpos ||
            (cont && usearray)) {
            if (cont) {
                // Takes the leading out again, which leaves the full distance to the start of the
                // last line: -14 in the example above.
                dy -= leading;
                cont = pdc_false;
            }
            pdc_put_op(p->out, "Td\n", dx, dy);
            ts->newpos = pdc_false;
            ts->refptx = tx;
            ts->refpty = ty;
        } else {
            /* the quote operator moves down by the text leading */
            ts->refpty -= leading;
        }
    }

    if (!usearray) {
        pdf_put_textstring(p, text, len, charlen, currfont);
        // The quote operator goes to the next line and then shows the string; Tj only shows it.
        pdc_puts(p->out, cont ? "'\n" : "Tj\n");
    } else {
        pdc_puts(p->out, "[");
        pdf_put_textstring_shift(p, text, len, charlen, to, spaceshift);
        pdc_puts(p->out, "]TJ\n");
    }

    if (!vertical) {
        ts->currtx = tx + width;
        ts->currty = ty;
    } else {
        ts->currtx = tx;
        ts->currty = ty - ydir * height;
    }
    // Text that goes on at the pen then has a distance of zero and needs no move.
    ts->prevtx = ts->currtx;
    ts->prevty = ts->currty;

    /* the clipping modes end their text object at once */
    if (to->textrendering >= 4)
        pdf_end_text(p);
}

void pdf_place_text(PDF *p, const pdc_byte *text, int len, int charlen,
                    pdf_text_options *to, pdc_scalar width,
                    pdc_scalar height, pdc_bool cont)
{
    pdf_tstate *ts = curr_tstate(p);
    pdf_font *currfont = &p->fonts[to->font];
    pdc_scalar ydir = p->ydirection;
    pdc_scalar tx, ty, leading = 0;

    if (!cont) {
        tx = ts->currtx;
        ty = ts->currty;
    } else {
        // The leading follows the y direction: with a leading of 14 and y running downwards, a
        // line at 100 continues at 114.
        leading = ydir * to->leading;
        tx = ts->linetx;
        ty = ts->currty - leading;
    }

    pdf_place_singletext(p, text, len, charlen, to, tx, ty, width, height,
                         leading, cont);

    if (to->fakebold || font_has(currfont, font_bold)) {
        static const pdc_scalar dirs[3][2] = {
            {0, 1}, {0.70711, 0.70711}, {1, 0}};
        // Each extra copy moves the pen and the start of the line. Both are put back afterwards,
        // as if the text had been shown once.
        pdc_scalar linetx = ts->linetx;
        pdc_scalar currtx = ts->currtx;
        pdc_scalar currty = ts->currty;
        pdc_scalar o = to->fontsize * text_fakebold_offset;

        // Three more copies go up, diagonally and to the right. The diagonal factor 0.70711 keeps
        // each copy at the same distance from the first: at size 12 that is 0.36, or about 0.25 in
        // each direction.
        for (const auto &dir : dirs) {
            pdc_scalar x = tx + dir[0] * o;
            pdc_scalar y = ty + ydir * dir[1] * o;

            pdf__set_text_pos(p, x, y);
            pdf_place_singletext(p, text, len, charlen, to, x, y, width,
                                 height, leading, pdc_false);
        }
        pdf__set_text_pos(p, currtx, currty);
        // pdf__set_text_pos has just made the pen the start of the line, so this has to come after
        // it; a continued line would otherwise begin at the end of the text.
        ts->linetx = linetx;
    }
}

void pdf__show_text(PDF *p, const char *text, int len, pdc_bool cont)
{
    static const char fn[] = "pdf__show_text";
    pdf_text_options *currto;
    pdc_byte *utext = NULL;
    int charlen = 1;
    pdc_scalar width = 0, height = 0;

    (void) curr_tstate(p);
    currto = p->curr_ppt->currto;

    len = pdc_check_text_length(p->pdc, &text, len, PDF_MAXTEXTSIZE);
    // Empty text still counts when a line is continued, because the move to the next line has to
    // happen.
    if (len == 0 && !cont)
        return;

    if (currto->font == -1) {
        pdc_error(p->pdc, 2238, NULL, NULL, NULL, NULL);
        return;
    }

    if (len > 0) {
        if (!pdf_check_textstring(p, text, len, PDF_TEXT_TEMPMEMORY, currto,
                                  NULL, &utext, &len, &charlen, pdc_true)) {
            // Also reached when the conversion leaves no characters. A continued line goes on with
            // empty text, other calls have nothing to do.
            if (!cont)
                return;
            len = 0;
        } else {
            width = pdf_calculate_textsize(p, utext, len, charlen, currto, -1,
                                           &height, pdc_true);
        }
    }

    if (len == 0) {
        // Placement needs a buffer even for no text; pdf_put_textstring then writes an empty
        // string, and the quote operator or Td makes the move.
        utext = (pdc_byte *) pdc_calloc_tmp(p->pdc, 2, fn, NULL, NULL);
        charlen = 1;
    }

    pdf_place_text(p, utext, len, charlen, currto, width, height, cont);
}

void pdf__xshow(PDF *p, const char *text, int len,
                const pdc_scalar *xadvancelist)
{
    static const char fn[] = "pdf__xshow";
    pdf_text_options *currto;
    pdc_byte *utext = NULL;
    int charlen = 1;
    pdc_scalar width, height = 0;

    (void) curr_tstate(p);
    currto = p->curr_ppt->currto;

    len = pdc_check_text_length(p->pdc, &text, len, PDF_MAXTEXTSIZE);
    if (len == 0)
        return;

    if (currto->font == -1) {
        pdc_error(p->pdc, 2238, NULL, NULL, NULL, NULL);
        return;
    }
    if (xadvancelist == NULL) {
        pdc_error(p->pdc, 1100, "xadvancelist", NULL, NULL, NULL);
        return;
    }

    if (!pdf_check_textstring(p, text, len, PDF_TEXT_TEMPMEMORY, currto, NULL,
                              &utext, &len, &charlen, pdc_true))
        return;

    // One advance is read for each character after conversion, not for each byte of the input, so
    // the client's array must have at least n values.
    int n = len / charlen;
    pdc_scalar *advances = (pdc_scalar *) pdc_malloc_tmp(
        p->pdc, (size_t) n * sizeof(pdc_scalar), fn, NULL, NULL);
    std::memcpy(advances, xadvancelist, (size_t) n * sizeof(pdc_scalar));

    /* attached for this call only; the detaching runs on every exit */
    struct attached {
        // The current options outlive this call. Advances left in them would space out the next
        // text and point to memory that is no longer theirs.
        pdf_text_options *to;
        ~attached()
        {
            to->xadvancelist = NULL;
            to->xshifts = NULL;
            to->nglyphs = 0;
        }
    } guard{currto};

    currto->xadvancelist = advances;
    // Must be NULL here, because pdf_calculate_textsize allocates the shifts only if there are
    // none yet.
    currto->xshifts = NULL;
    currto->nglyphs = n;

    // Measuring has to come before placing: it turns the advances into the shifts that the TJ
    // array is written from, and the width it returns already contains them.
    width = pdf_calculate_textsize(p, utext, len, charlen, currto, -1,
                                   &height, pdc_true);
    pdf_place_text(p, utext, len, charlen, currto, width, height, pdc_false);
}
