/* What each parameter key does: the setters and getters of every row of
 * the parameter table, dispatched on the row number.  The workers in
 * p_params.cpp have already looked the key up, checked its scope and its
 * modifier (and converted and checked a handle modifier). */
#include <cstdio>
#include <cstring>

#include "p_image.h"
#include "p_color.h"
#include "p_document.h"
#include "p_font.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "p_page.h"
#include "p_params.h"
#include "p_util.h"
#include "p_version.h"
#include "pc_core.h"
#include "pc_logging.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_resource.h"
#include "pc_util.h"

namespace {

/* ---- keyword tables of the keys ------------------------------------------- */

const pdc_keyconn pdf_parm_renderingintent_keylist[] = {
    {"Auto", 0},
    {"AbsoluteColorimetric", 1},
    {"RelativeColorimetric", 2},
    {"Saturation", 3},
    {"Perceptual", 4},
    {NULL, 0}
};

// The codes are the fill-rule enum values themselves, so the setter casts a looked-up code
// straight into the page's fillrule and the getter uses the same table to turn it back into its
// keyword.
const pdc_keyconn pdf_parm_fillrule_keylist[] = {
    {"winding", pdf_fill_winding},
    {"evenodd", pdf_fill_evenodd},
    {NULL, 0}
};

/* page boxes by keyword, as "qxiusebox" and the viewer areas name them */
const pdc_keyconn pdf_parm_usebox_keylist[] = {
    {"art", 1},
    {"bleed", 2},
    {"crop", 3},
    {"media", 4},
    {"trim", 5},
    {NULL, 0}
};

/* the older page-mode keywords and the viewer option each stands for */
const pdc_keyconn pdf_parm_nonfullscreen_keylist[] = {
    {"useoutlines", 0},
    {"usethumbs", 1},
    {"usenone", 2},
    {NULL, 0}
};
// Indexed by the code from the keyword table above, so both must keep the same order: "usethumbs"
// has code 1 and picks "nonfullscreenpagemode thumbnails".
const char *const parm_nonfullscreen_options[] = {
    "nonfullscreenpagemode bookmarks",
    "nonfullscreenpagemode thumbnails",
    "nonfullscreenpagemode none"
};

// The codes serve as indexes into parm_direction_options, so they must count up from 0 without
// gaps.
const pdc_keyconn pdf_parm_direction_keylist[] = {
    {"r2l", 0},
    {"l2r", 1},
    {NULL, 0}
};
// Complete viewer options in the order of the direction codes: "l2r" has code 1 and yields
// "direction l2r".
const char *const parm_direction_options[] = {
    "direction r2l",
    "direction l2r"
};

/* ---- helpers ------------------------------------------------------------------ */

const char *parm_bool(pdc_bool b)
{
    // Both results are string literals, so the getters can hand out the pointer without copying or
    // freeing anything.
    return b ? "true" : "false";
}

/* keyword lookup of a key's value: 1206 when unknown */
int parm_keycode(PDF *p, const char *key, const char *value,
                 const pdc_keyconn *kc)
{
    int code = pdc_get_keycode_ci(value, kc);

    if (code == pdc_code_notfound)
        pdc_error(p->pdc, 1206, value, key, 0, 0);
    return code;
}

/* A viewer-preference option formed from two words ("viewarea crop");
 * both come from fixed keyword tables, so the buffer cannot overflow. */
void parm_viewer_option(PDF *p, const char *name, const char *value)
{
    char buf[PDF_PARM_BUFSIZE];

    std::snprintf(buf, sizeof buf, "%s %s", name, value);
    pdf_set_viewerpreference(p, buf);
}

/* "filename {NAME}" for the logging options: braces and backslashes of the
 * name are escaped so that the whole name stays one value */
void parm_set_tracefile(PDF *p, const char *key, const char *value)
{
    static const char prefix[] = "filename {";
    char buf[PDF_PARM_BUFSIZE];
    // Leaves out the prefix's terminator: 11 bytes minus 1 puts o at 10, so the first character of
    // the name lands directly after the opening brace.
    size_t o = sizeof prefix - 1;

    std::memcpy(buf, prefix, o);
    for (const char *s = value; *s; s++) {
        // Counts the output bytes of this character before any is written. The name a{b becomes
        // filename {a\{b}, with two bytes for the inner brace.
        size_t need = (*s == '{' || *s == '}' || *s == '\\') ? 2 : 1;

        // The extra 2 keeps room for the closing brace and the terminator, which are written after
        // the loop without a test of their own.
        if (o + need + 2 > sizeof buf) {
            // A name that does not fit is refused as a whole, and the logging options stay as they
            // were. The message quotes at most 256 characters of it.
            pdc_error(p->pdc, 1206, pdc_errprintf(p->pdc, "%.256s", value),
                      key, 0, 0);
            return;
        }
        if (need == 2)
            buf[o++] = '\\';
        buf[o++] = *s;
    }
    // An empty name skips the loop and still gives a complete option, filename {}.
    buf[o++] = '}';
    buf[o] = 0;
    pdc_set_logg_options(p->pdc, buf);
}

// Used for keys that are recognised but have no effect here: the value is dropped, and the setter
// still reports the key as handled so that no unknown-key error follows.
void parm_unsupported_warning(PDF *p, int errnum)
{
    pdc_warning(p->pdc, errnum, 0, 0, 0, 0);
}

/* the text-state code of a numeric text key, or -1 */
int parm_tstate_code(int i)
{
    // Callers tell a text key by a result of 0 or more, so a state code listed here must not be
    // negative. The number setter and the number getter share this mapping.
    switch (i) {
    case parm_leading: return to_leading;
    case parm_textrise: return to_textrise;
    case parm_horizscaling: return to_horizscaling;
    case parm_textrendering: return to_textrendering;
    case parm_charspacing: return to_charspacing;
    case parm_wordspacing: return to_wordspacing;
    case parm_italicangle: return to_italicangle;
    case parm_underlinewidth: return to_underlinewidth;
    case parm_underlineposition: return to_underlineposition;
    default: return -1;
    }
}

/* the text-state code of a Boolean text key, or -1 */
int parm_tstate_flag(int i)
{
    // Works like parm_tstate_code, for keys whose value arrives as true or false and is held in
    // the text state as a number.
    switch (i) {
    case parm_fakebold: return to_fakebold;
    case parm_underline: return to_underline;
    case parm_overline: return to_overline;
    case parm_strikeout: return to_strikeout;
    default: return -1;
    }
}

/* the debug switch of a Boolean switch key, or 0 */
int parm_debug_switch(int i)
{
    // The letter is the index into p->debug. The "debug" and "nodebug" keys write the same array
    // by letter, so "debug" with the value g turns on the same switch as glyphwarning set to true.
    switch (i) {
    case parm_openwarning: return 'o';
    case parm_fontwarning: return 'F';
    case parm_glyphwarning: return 'g';
    case parm_iccwarning: return 'I';
    case parm_honoriccprofile: return 'e';
    case parm_imagewarning: return 'i';
    case parm_qxiwarning: return 'p';
    default: return 0;
    }
}

/* the Boolean field of a Boolean flag key, or NULL */
pdc_bool *parm_bool_field(PDF *p, int i)
{
    // Returning the address lets the setter and the getter share one mapping; a plain flag added
    // here becomes writable and readable at once. Some flags live in the core object p->pdc,
    // others in p itself.
    switch (i) {
    case parm_objorient: return &p->pdc->objorient;
    case parm_hastobepos: return &p->pdc->hastobepos;
    case parm_unicaplang: return &p->pdc->unicaplang;
    case parm_ptfrun: return &p->pdc->ptfrun;
    case parm_smokerun: return &p->pdc->smokerun;
    case parm_preserveoldpantonenames: return &p->preserveoldpantonenames;
    case parm_spotcolorlookup: return &p->spotcolorlookup;
    case parm_qxistrict: return &p->qxi_strict;
    case parm_usercoordinates: return &p->usercoordinates;
    case parm_usehypertextencoding: return &p->usehyptxtenc;
    default: return NULL;
    }
}

/* the box and the coordinate (0 llx, 1 lly, 2 urx, 3 ury) of a box key */
pdc_bool parm_box_coord(int i, pdf_pagebox *box, int *coord)
{
    // The arithmetic below needs the box rows to be consecutive: crop, bleed, trim, art, with llx,
    // lly, urx, ury in each. For other keys box and coord stay unset, so callers may read them
    // only after a true result.
    if (i < parm_CropBox_llx || i > parm_ArtBox_ury)
        return pdc_false;

    // Six rows after parm_CropBox_llx, 6 / 4 is 1 and picks the bleed box, and 6 % 4 is 2 and
    // means urx. The order here must follow the order of the rows.
    static const pdf_pagebox boxes[] = {pdf_cropbox, pdf_bleedbox,
                                        pdf_trimbox, pdf_artbox};
    *box = boxes[(i - parm_CropBox_llx) / 4];
    *coord = (i - parm_CropBox_llx) % 4;
    return pdc_true;
}

pdc_bool parm_is_resource_category(int i)
{
    // A range test, so the resource categories must stay together in the parameter list. A row
    // inserted between these two would be handled as a category as well.
    return i >= parm_SearchPath && i <= parm_StandardOutputIntent;
}

/* a copy of the value in place of an owned launch-link string */
void parm_replace_string(PDF *p, char **field, const char *value)
{
    // The copy is made before the old string is freed, so value may even point into the string
    // being replaced. The field owns its copy.
    char *copy = pdc_strdup(p->pdc, value);

    if (*field != NULL)
        pdc_free(p->pdc, *field);
    *field = copy;
}

/* the graphics state of the current save level */
pdf_gstate *parm_gstate(PDF *p)
{
    // Without a current page or similar content there is no graphics state. The error carries this
    // place in the source, and the NULL result obliges callers to test before they use it.
    if (p->curr_ppt == NULL) {
        pdc_error(p->pdc, 1926, "p_paramkeys",
                  pdc_errprintf(p->pdc, "%d", __LINE__), 0, 0);
        return NULL;
    }
    return &p->curr_ppt->gstate[p->curr_ppt->sl];
}

} /* namespace */

/* ---- setting text ------------------------------------------------------------- */

pdc_bool pdf_set_parameter_key(PDF *p, int i, const char *key,
                               const char *value)
{
    // The lookup ignores case, so key is spelled as the caller wrote it while name has the
    // spelling of the table. Resource categories and viewer options are passed name; messages
    // quote key.
    const char *name = pdf_parms[i].name;
    // The three classifiers recognise separate groups of keys, so at most one of them matches.
    // Keys that none of them knows go on to the category test and then to the switch.
    int sw = parm_debug_switch(i);
    int tflag = parm_tstate_flag(i);
    pdc_bool *field = parm_bool_field(p, i);

    if (sw != 0) {
        pdc_bool b = pdf_bool_value(p, key, value);

        p->debug[sw] = (char) b;
        // The glyph warning is kept twice: as a debug switch for the document and, while there is
        // a current page state, in the text state as well. Both are updated so that they agree.
        if (i == parm_glyphwarning && p->curr_ppt != NULL)
            pdf_set_tstate(p, (double) b, to_glyphwarning);
        return pdc_true;
    }
    if (tflag >= 0) {
        pdc_bool b = pdf_bool_value(p, key, value);

        pdf_set_tstate(p, b ? 1.0 : 0.0, (pdf_text_optflags) tflag);
        return pdc_true;
    }
    if (field != NULL) {
        *field = pdf_bool_value(p, key, value);
        return pdc_true;
    }
    // A resource key needs no case of its own, since the key's name is the category and the value
    // is the entry to add.
    if (parm_is_resource_category(i)) {
        pdf_add_folvex_resource(p, name, value);
        return pdc_true;
    }

    // A true result means that the key belongs here, even when its value raised an error or a
    // warning. False is left for keys that cannot be set as text, which the worker reports with
    // 1202.
    switch (i) {
    case parm_flush:
        pdf_set_flush(p, value);
        return pdc_true;

    case parm_compatibility:
        pdf_set_compatibility(p, value);
        return pdc_true;

    /* a request for PDF/X or protection must not yield a plain file */
    case parm_pdfx:
        pdc_error(p->pdc, 2006, 0, 0, 0, 0);
        return pdc_true;
    case parm_userpassword:
    case parm_masterpassword:
    case parm_permissions:
        pdc_error(p->pdc, 2000, 0, 0, 0, 0);
        return pdc_true;

    case parm_topdown:
        // The direction is stored as a sign, -1 for top-down and 1 otherwise. The getter and the
        // page size keys compare it with exactly -1.
        p->ydirection = pdf_bool_value(p, key, value) ? -1.0 : 1.0;
        return pdc_true;

    case parm_errorpolicy:
        p->errorpolicy =
            (pdf_errpol) parm_keycode(p, key, value, pdf_errpol_keylist);
        return pdc_true;

    case parm_resourcefile:
        pdc_set_resourcefile(p->pdc, value);
        return pdc_true;

    case parm_logging:
        pdc_set_logg_options(p->pdc, value);
        return pdc_true;

    // The message is passed as an argument and not as the format, so percent signs in it are
    // logged as they stand.
    case parm_logmsg:
        pdc_logg_cond(p->pdc, 1, trc_user, "%s\n", value);
        return pdc_true;

    case parm_trace:
        pdc_set_logg_options(p->pdc,
                             pdf_bool_value(p, key, value) ? "" : "disable");
        return pdc_true;

    case parm_tracefile:
        parm_set_tracefile(p, key, value);
        return pdc_true;

    // Accepted without effect and without a warning, and the value is not even checked. "warning"
    // can be read back and then gives "false".
    case parm_tracemsg:
    case parm_warning:
        return pdc_true;

    // The first setting wins: once a binding name is stored, later ones are silently ignored.
    case parm_binding:
        if (p->pdc->binding == NULL)
            p->pdc->binding = pdc_strdup(p->pdc, value);
        return pdc_true;

    // Each character of the value is one switch: "debug" with gF turns on two, and "nodebug" with
    // gF turns them off again. The cast to unsigned char keeps characters above 127 from becoming
    // negative indexes. An empty value changes nothing.
    case parm_debug:
    case parm_nodebug:
        for (const char *s = value; *s; s++)
            p->debug[(unsigned char) *s] = (char) (i == parm_debug);
        return pdc_true;

    case parm_autosubsetting:
    case parm_autocidfont:
    case parm_unicodemap:
        parm_unsupported_warning(p, 2012);
        return pdc_true;

    case parm_kerning:
        parm_unsupported_warning(p, 2002);
        return pdc_true;

    case parm_textformat: {
        int tf = parm_keycode(p, key, value, pdf_textformat_keylist);

        pdf_check_textformat(p, (pdc_text_format) tf);
        p->textformat = (pdc_text_format) tf;
        // The text state has its own entry for the format, so a change made while a page state
        // exists must be entered there too. Without one, just the document's setting changes.
        if (p->curr_ppt != NULL)
            pdf_set_tstate(p, (double) tf, to_textformat);
        return pdc_true;
    }

    case parm_glyphcheck:
        parm_unsupported_warning(p, 2029);
        return pdc_true;
    case parm_charref:
        parm_unsupported_warning(p, 2030);
        return pdc_true;
    case parm_escapesequence:
        parm_unsupported_warning(p, 2031);
        return pdc_true;
    case parm_honorlang:
        parm_unsupported_warning(p, 2035);
        return pdc_true;
    case parm_autospace:
        parm_unsupported_warning(p, 2024);
        return pdc_true;

    // The keyword is looked up before the page test, so an unknown word is reported as such even
    // when no page state exists.
    case parm_fillrule: {
        int rule = parm_keycode(p, key, value, pdf_parm_fillrule_keylist);

        // The fill rule belongs to the page state and not to a save level. parm_gstate is called
        // here just for its error 1926, and nothing is stored.
        if (p->curr_ppt == NULL) {
            (void) parm_gstate(p);
            return pdc_true;
        }
        p->curr_ppt->fillrule = (pdf_fillrule) rule;
        return pdc_true;
    }

    case parm_renderingintent:
        p->rendintent =
            parm_keycode(p, key, value, pdf_parm_renderingintent_keylist);
        return pdc_true;

    // The value must still be true or false, but it is then dropped; the getter answers "false"
    // whatever was set.
    case parm_inheritgstate:
        (void) pdf_bool_value(p, key, value);
        return pdc_true;

    case parm_qxiusebox:
        p->qxi_usebox = parm_keycode(p, key, value, pdf_parm_usebox_keylist);
        return pdc_true;

    case parm_hypertextformat: {
        int tf = parm_keycode(p, key, value, pdf_textformat_keylist);

        pdf_check_hypertextformat(p, (pdc_text_format) tf);
        p->hypertextformat = (pdc_text_format) tf;
        return pdc_true;
    }

    // The lookup yields an encoding and a code page that belong together. They are stored side by
    // side after the lookup has succeeded and the encoding has been checked.
    case parm_hypertextencoding: {
        int cp = 0;
        pdc_encoding enc = pdf_get_hypertextencoding(p, value, &cp, pdc_true);

        if (enc == pdc_invalidenc) {
            /* the lookup recorded why: raise that message */
            pdc_error(p->pdc, -1, 0, 0, 0, 0);
            return pdc_true;
        }
        pdf_check_hypertextencoding(p, enc);
        p->hypertextencoding = enc;
        p->hypertextcodepage = cp;
        return pdc_true;
    }

    // Only true adds a viewer option. False is checked for spelling and leaves the preferences as
    // they are, so it does not take back an earlier true.
    case parm_hidetoolbar:
    case parm_hidemenubar:
    case parm_hidewindowui:
    case parm_fitwindow:
    case parm_centerwindow:
    case parm_displaydoctitle:
        if (pdf_bool_value(p, key, value))
            pdf_set_viewerpreference(p, name);
        return pdc_true;

    case parm_nonfullscreenpagemode: {
        int k = parm_keycode(p, key, value, pdf_parm_nonfullscreen_keylist);

        pdf_set_viewerpreference(p, parm_nonfullscreen_options[k]);
        return pdc_true;
    }

    case parm_direction: {
        int k = parm_keycode(p, key, value, pdf_parm_direction_keylist);

        pdf_set_viewerpreference(p, parm_direction_options[k]);
        return pdc_true;
    }

    // The value is turned into a code and back into the table's keyword, so the option is built
    // from table words alone: "printclip" with trim gives "printclip trim". parm_viewer_option
    // depends on this for its buffer size.
    case parm_viewarea:
    case parm_viewclip:
    case parm_printarea:
    case parm_printclip: {
        int k = parm_keycode(p, key, value, pdf_parm_usebox_keylist);

        parm_viewer_option(p, name, pdc_get_keyword(k, pdf_parm_usebox_keylist));
        return pdc_true;
    }

    // An empty value leaves the open action as it is.
    case parm_openaction:
        if (*value)
            pdf_set_openaction(p, value);
        return pdc_true;

    case parm_openmode:
        pdf_set_openmode(p, value);
        return pdc_true;

    case parm_bookmarkdest: {
        /* parse first: a bad list leaves the old destination in force */
        pdf_dest *dest =
            pdf_parse_destination_optlist(p, value, 0, pdf_bookmark);

        // p owns the destination, so the old one is released before its pointer is overwritten
        // with the new one.
        pdf_cleanup_destination(p, p->bookmark_dest);
        p->bookmark_dest = dest;
        return pdc_true;
    }

    case parm_transition:
        pdf_set_transition(p, value);
        return pdc_true;

    case parm_base:
        pdf_set_uri(p, value);
        return pdc_true;

    // The three launch-link keys each own a private copy, replaced as a whole by the latest
    // setting.
    case parm_launchlink_parameters:
        parm_replace_string(p, &p->launchlink_parameters, value);
        return pdc_true;
    case parm_launchlink_operation:
        parm_replace_string(p, &p->launchlink_operation, value);
        return pdc_true;
    case parm_launchlink_defaultdir:
        parm_replace_string(p, &p->launchlink_defaultdir, value);
        return pdc_true;

    default:
        return pdc_false;
    }
}

/* ---- setting a number ------------------------------------------------------------ */

pdc_bool pdf_set_value_key(PDF *p, int i, const char *key, double value)
{
    int ivalue = (int) value;   /* |value| <= 1e18 was checked; clamp next */
    int tcode = parm_tstate_code(i);
    pdf_pagebox box;
    int coord;

    if (value > 2147483647.0)
        ivalue = 2147483647;
    else if (value < -2147483647.0)
        ivalue = -2147483647;

    if (tcode >= 0) {
        // Callers give the scaling in percent while the text state holds a factor, so 150 is
        // stored as 1.5. The getter multiplies by 100 to reverse this.
        if (i == parm_horizscaling)
            value /= 100;
        pdf_set_tstate(p, value, (pdf_text_optflags) tcode);
        return pdc_true;
    }

    if (parm_box_coord(i, &box, &coord)) {
        // The boxes need at least version 13 as the document's compatibility; a lower one raises
        // 1214. The number itself comes back unchanged.
        value = pdf_value(p, key, value, 13);
        switch (coord) {
        case 0: pdf_set_pagebox_llx(p, box, value); break;
        case 1: pdf_set_pagebox_lly(p, box, value); break;
        case 2: pdf_set_pagebox_urx(p, box, value); break;
        default: pdf_set_pagebox_ury(p, box, value); break;
        }
        return pdc_true;
    }

    switch (i) {
    case parm_compress:
        // The test uses the truncated number: 9.7 counts as 9 and is accepted, and 10 is refused.
        // The message shows the value as it was given.
        if (ivalue < 0 || ivalue > 9) {
            pdc_error(p->pdc, 1208, pdc_errprintf(p->pdc, "%f", value), key,
                      0, 0);
            return pdc_true;
        }
        // An unchanged level is skipped, which avoids splitting the page contents for nothing.
        if (ivalue != pdc_get_compresslevel(p->out)) {
            if (PDF_GET_STATE(p) == pdf_state_page) {
                // On a page the running contents section is closed under the old level and a new
                // one opened under the new level. Setting the level between the two calls keeps it
                // from changing in the middle of a section.
                pdf_end_contents_section(p);
                pdc_set_compresslevel(p->out, ivalue);
                pdf_begin_contents_section(p);
            } else {
                pdc_set_compresslevel(p->out, ivalue);
            }
        }
        return pdc_true;

    case parm_floatdigits:
        // Truncation applies here too: 6.9 passes as 6, and 2.9 becomes 2 and is refused. The
        // message shows the truncated number.
        if (ivalue < 3 || ivalue > 6) {
            pdc_error(p->pdc, 1208, pdc_errprintf(p->pdc, "%d", ivalue), key,
                      0, 0);
            return pdc_true;
        }
        p->pdc->floatdigits = ivalue;
        return pdc_true;

    case parm_pagewidth:
    case parm_pageheight: {
        const pdc_rectangle *mb;

        // With top-down coordinates on, the page size is refused with 2114 and the media box keeps
        // its corners.
        if (p->ydirection == -1) {
            pdc_error(p->pdc, 2114, 0, 0, 0, 0);
            return pdc_true;
        }
        // A size outside 3 to 14400 just draws a warning and is still used. Zero and negative
        // sizes are errors, raised by pdf_pos_value below.
        if (value < 3 || value > 14400)
            pdc_warning(p->pdc, 2110, 0, 0, 0, 0);
        value = pdf_pos_value(p, key, value, 13);
        // The size is measured from the lower left corner, which stays where it is: with llx at 10
        // a width of 600 moves urx to 610.
        mb = pdf_get_pagebox(p, pdf_mediabox);
        if (i == parm_pagewidth)
            pdf_set_pagebox_urx(p, pdf_mediabox, mb->llx + value);
        else
            pdf_set_pagebox_ury(p, pdf_mediabox, mb->lly + value);
        return pdc_true;
    }

    case parm_subsetlimit:
    case parm_subsetminsize:
        parm_unsupported_warning(p, 2004);
        return pdc_true;

    // Accepted so that callers setting these keys get no error, but the value is not used and no
    // warning is given.
    case parm_setcolor_iccprofilegray:
    case parm_setcolor_iccprofilergb:
    case parm_setcolor_iccprofilecmyk:
    case parm_defaultrgb:
    case parm_defaultgray:
    case parm_defaultcmyk:
        return pdc_true;

    case parm_duration:
        pdf_set_duration(p, value);
        return pdc_true;

    // Keys that take text end up here when they are set as a number, and the worker then raises
    // 1202.
    default:
        return pdc_false;
    }
}

/* ---- getting text -------------------------------------------------------------- */

pdc_bool pdf_get_parameter_key(PDF *p, int i, const char *key, int imod,
                               const char **result)
{
    int sw = parm_debug_switch(i);
    int tflag = parm_tstate_flag(i);
    pdc_bool *field = parm_bool_field(p, i);

    (void) key;

    if (sw != 0) {
        *result = parm_bool(p->debug[sw] != 0);
        return pdc_true;
    }
    // fakebold can be set but not read: it is left out here, matches nothing further down, and so
    // ends as error 1220 in the worker.
    if (tflag >= 0 && i != parm_fakebold) {
        *result = parm_bool(pdf_get_tstate(p, (pdf_text_optflags) tflag) != 0);
        return pdc_true;
    }
    if (field != NULL) {
        *result = parm_bool(*field);
        return pdc_true;
    }
    // The modifier is the number of the entry wanted within the category. A NULL result becomes an
    // empty string in the worker.
    if (parm_is_resource_category(i)) {
        *result = pdc_find_resource_nr(p->pdc, pdf_parms[i].name, imod);
        return pdc_true;
    }

    switch (i) {
    case parm_compatibility:
        *result = pdc_get_keyword(p->compatibility, pdf_compatibility_keylist);
        return pdc_true;

    case parm_topdown:
        *result = parm_bool(p->ydirection == -1);
        return pdc_true;

    case parm_errorpolicy:
        *result = pdc_get_keyword(p->errorpolicy, pdf_errpol_keylist);
        return pdc_true;

    case parm_resourcefile:
        *result = pdc_get_resourcefile(p->pdc);
        return pdc_true;

    case parm_string:
        *result = pdf_get_utilstring(p, imod);
        return pdc_true;

    case parm_warning:
    case parm_inheritgstate:
        *result = "false";
        return pdc_true;

    // Hands out the stored string itself, not a copy. It is NULL until a binding has been set, and
    // the worker then returns an empty string.
    case parm_binding:
        *result = p->pdc->binding;
        return pdc_true;

    case parm_configuration:
        *result = "vosk";
        return pdc_true;

    case parm_product:
        *result = PDF_PRODUCT_FULLNAME;
        return pdc_true;

    case parm_scope:
        *result = pdf_current_scope(p);
        return pdc_true;

    case parm_fontname:
        *result = pdf_get_font_char_option(p, fo_fontname);
        return pdc_true;
    case parm_fontstyle:
        *result = pdf_get_font_char_option(p, fo_fontstyle);
        return pdc_true;
    case parm_fontencoding:
        *result = pdf_get_font_char_option(p, fo_encoding);
        return pdc_true;

    case parm_ascenderfaked:
    case parm_descenderfaked:
    case parm_capheightfaked:
    case parm_xheightfaked: {
        // Must follow the order of the four rows: capheightfaked lies 2 after ascenderfaked and
        // picks font_capheight. The font index was validated with the modifier, because
        // pdf_parm_handletype lists these keys.
        static const pdf_font_values bits[] = {font_ascender, font_descender,
                                               font_capheight, font_xheight};

        *result = parm_bool(pdf_font_get_is_faked(
            &p->fonts[imod], bits[i - parm_ascenderfaked]));
        return pdc_true;
    }

    case parm_textformat:
        *result = pdc_get_keyword(p->textformat, pdf_textformat_keylist);
        return pdc_true;

    case parm_fillrule: {
        pdf_gstate *gs = parm_gstate(p);

        // gs serves just to tell whether a page state exists. Without one the error has been
        // raised, the result stays NULL, and the caller receives an empty string.
        if (gs != NULL)
            *result = pdc_get_keyword(p->curr_ppt->fillrule,
                                      pdf_parm_fillrule_keylist);
        return pdc_true;
    }

    case parm_renderingintent:
        *result = pdc_get_keyword(p->rendintent, pdf_parm_renderingintent_keylist);
        return pdc_true;

    // The keyword codes start at 1, which leaves 0 to mean that no box has been chosen; this reads
    // back as an empty string.
    case parm_qxiusebox:
        *result = p->qxi_usebox == 0
                      ? ""
                      : pdc_get_keyword(p->qxi_usebox, pdf_parm_usebox_keylist);
        return pdc_true;

    case parm_hypertextformat:
        *result = pdc_get_keyword(p->hypertextformat, pdf_textformat_keylist);
        return pdc_true;

    case parm_hypertextencoding:
        *result = pdf_get_encoding_name(p, p->hypertextencoding, NULL);
        return pdc_true;

    default:
        return pdc_false;
    }
}

/* ---- getting a number ----------------------------------------------------------- */

pdc_bool pdf_get_value_key(PDF *p, int i, const char *key, int imod,
                           double *result)
{
    int tcode = parm_tstate_code(i);
    pdf_pagebox box;
    int coord;

    (void) key;

    if (tcode >= 0) {
        *result = pdf_get_tstate(p, (pdf_text_optflags) tcode);
        if (i == parm_horizscaling)
            *result *= 100;
        return pdc_true;
    }

    if (parm_box_coord(i, &box, &coord)) {
        const pdc_rectangle *r = pdf_get_pagebox(p, box);
        // The corners stand in the order of the coordinate numbers from parm_box_coord, so
        // coordinate 2 reads urx.
        const pdc_scalar c[] = {r->llx, r->lly, r->urx, r->ury};

        *result = c[coord];
        return pdc_true;
    }

    switch (i) {
    case parm_compress:
        *result = pdc_get_compresslevel(p->out);
        return pdc_true;

    case parm_floatdigits:
        *result = p->pdc->floatdigits;
        return pdc_true;

    case parm_pagewidth:
    case parm_pageheight: {
        // The inverse of the setter: with llx at 10 and urx at 610 the width is 600, and not the
        // coordinate of the edge.
        const pdc_rectangle *mb = pdf_get_pagebox(p, pdf_mediabox);

        *result = i == parm_pagewidth ? mb->urx - mb->llx : mb->ury - mb->lly;
        return pdc_true;
    }

    case parm_font:
        *result = pdf_get_tstate(p, to_font);
        // In this mode callers see handles one higher than the internal index, so font 0 is
        // reported as 1. pdf_get_modifier takes the 1 off again when a handle comes back.
        if (p->pdc->hastobepos)
            *result += 1;
        return pdc_true;

    case parm_fontsize:
        *result = pdf_get_tstate(p, to_fontsize);
        return pdc_true;

    case parm_monospace:
        *result = pdf_get_font_float_option(p, fo_monospace);
        return pdc_true;

    // Codes count from 0, so a font with 256 codes has 255 as its highest.
    case parm_fontmaxcode:
        *result = p->fonts[imod].ft.numcodes - 1;
        return pdc_true;

    case parm_ascender:
        *result = pdf_font_get_metric_value(p->fonts[imod].ft.m.ascender);
        return pdc_true;
    case parm_descender:
        *result = pdf_font_get_metric_value(p->fonts[imod].ft.m.descender);
        return pdc_true;
    case parm_capheight:
        *result = pdf_font_get_metric_value(p->fonts[imod].ft.m.capHeight);
        return pdc_true;
    case parm_xheight:
        *result = pdf_font_get_metric_value(p->fonts[imod].ft.m.xHeight);
        return pdc_true;

    case parm_textx:
        *result = pdf_get_tstate(p, to_textx);
        return pdc_true;
    case parm_texty:
        *result = pdf_get_tstate(p, to_texty);
        return pdc_true;

    case parm_currentx:
    case parm_currenty:
    case parm_ctm_a:
    case parm_ctm_b:
    case parm_ctm_c:
    case parm_ctm_d:
    case parm_ctm_e:
    case parm_ctm_f: {
        const pdf_gstate *gs = parm_gstate(p);

        // The worker has preset the result to 0, and that is what the caller receives after the
        // error.
        if (gs == NULL)
            return pdc_true;
        // The position and the six matrix entries, in key order. One other row lies between
        // currenty and ctm_a, so the matrix keys subtract 1 more: ctm_a is 3 after currentx and
        // reads entry 2.
        const pdc_scalar v[] = {gs->x,     gs->y,     gs->ctm.a, gs->ctm.b,
                                gs->ctm.c, gs->ctm.d, gs->ctm.e, gs->ctm.f};
        *result = v[i - parm_currentx - (i >= parm_ctm_a ? 1 : 0)];
        return pdc_true;
    }

    case parm_imagewidth:
    case parm_imageheight: {
        pdc_scalar w = 0, h = 0;

        pdf_get_image_size(p, imod, &w, &h);
        *result = i == parm_imagewidth ? w : h;
        return pdc_true;
    }

    case parm_resx:
    case parm_resy: {
        pdc_scalar x = 0, y = 0;

        pdf_get_image_resolution(p, imod, &x, &y);
        *result = i == parm_resx ? x : y;
        return pdc_true;
    }

    case parm_orientation:
        *result = pdf_get_image_orientation(p, imod);
        return pdc_true;

    default:
        return pdc_false;
    }
}

/* ---- handle modifiers ----------------------------------------------------------- */

int pdf_parm_handletype(int i)
{
    // A getter that uses its modifier as an index, such as p->fonts[imod], depends on its key
    // being listed here, because the listing is what gets the handle validated. The result -1
    // means that the modifier is a plain number or unused.
    switch (i) {
    case parm_fontmaxcode:
    case parm_ascender:
    case parm_descender:
    case parm_capheight:
    case parm_xheight:
    case parm_ascenderfaked:
    case parm_descenderfaked:
    case parm_capheightfaked:
    case parm_xheightfaked:
        return pdc_fonthandle;
    case parm_imagewidth:
    case parm_imageheight:
    case parm_resx:
    case parm_resy:
    case parm_orientation:
        return pdc_imagehandle;
    // String handles are validated like the others, but pdf_get_modifier does not shift them when
    // handles start at 1.
    case parm_string:
        return pdc_stringhandle;
    default:
        return -1;
    }
}
