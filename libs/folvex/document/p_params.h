/* Parameters: settings that outlive one call, set and read by key.
 *
 * The descriptor table `pdf_parms` holds one row per key with its scope mask and
 * its flags; the four workers look a key up, check scope and modifier and
 * dispatch on the row to the code of the key (p_paramkeys.cpp).
 * Internal: clients include folvex.h only. */
#ifndef P_PARAMS_H
#define P_PARAMS_H

#include "p_intern.h"
#include "pc_core.h"
#include "pc_geom.h"

/* ---- the descriptor of one key -------------------------------------------- */
typedef struct {
    /* Keys holding '/' or ':' cannot be C identifiers, so the name may differ from the row name:
       "CropBox/llx" stands in row CropBox_llx. Since case is ignored, "searchpath" finds the row
       of "SearchPath", and a new key must differ from the others in more than the case of its
       letters. */
    const char *name;       /* the key, compared ASCII-case-insensitively */
    /* Clear in the rows whose getter gives the modifier a meaning, such as SearchPath, ascender or
       imagewidth. With a modifier of 1, pagewidth fails this test, while imagewidth passes it and
       hands the 1 to its getter. The setters take no modifier, so the flag has no bearing on them. */
    pdc_bool mod_zero;      /* the getters' modifier must be 0 */
    /* Clear in three rows, compatibility, pdfx and topdown. Their masks are narrow because the
       setting must be made at one point, yet its value may be asked for later: topdown can be set
       in document scope only, but reading it on a page is not refused. */
    pdc_bool check_scope;   /* the scope is checked for getting too */
    /* Independent of the scope mask: trace is marked 7 and still has the mask for every scope. A
       row that becomes deprecated therefore keeps its mask, its flags and its place in the list,
       and only this number changes. */
    int deprecated;         /* 0 current, 6/7 deprecated since, -1 unsupp. */
    /* Tested as a bit mask against the one bit of the current scope. With 0x024, page scope
       (0x004) leaves a nonzero result and is accepted, while document scope (0x002) leaves zero
       and is refused. Setters are held to it in any case, getters only where check_scope is set. */
    int scope;              /* pdf_state bits in which the key may be used */
} pdf_parm_descr;

/* scope masks of the table */
#define PDF_PARM_ANY        0x3FF   /* every scope */
/* For settings that must be fixed before a document is begun. The rows compatibility and pdfx
   clear check_scope and stay readable afterwards; the passwords, permissions and maxfilehandles do
   not, so getting them is tied to object scope as well. */
#define PDF_PARM_OBJ        0x001   /* object */
/* Used by topdown alone: it can change between pages, but not while a page is open, where content
   may already have been placed by the old setting. */
#define PDF_PARM_DOC        0x002   /* document */
/* 0x002 | 0x004. It serves compress, which may thus be switched between pages or in the middle of
   one, but not inside a path, pattern, template or glyph. */
#define PDF_PARM_DOCPAGE    0x006   /* document, page */
/* 0x004 | 0x020. It serves the page size and the page boxes, which belong to a page, so the
   pattern, template and glyph bits are left out. The path bit lets a client ask for the size while
   a path is under construction. */
#define PDF_PARM_PAGEPATH   0x024   /* page, path */
/* Four bits, 0x004 + 0x008 + 0x010 + 0x080 = 0x09C. The path bit 0x020 is not among them, so keys
   such as fontsize, textx or ctm_a are refused between the start of a path and the call that ends
   it. */
#define PDF_PARM_CONTENT    0x09C   /* page, pattern, template, glyph */
/* 0x09C | 0x002. The document bit lets text options such as charspacing, and viewer settings such
   as hidetoolbar, be given before the first page or between two pages. */
#define PDF_PARM_DOCCONTENT 0x09E   /* the same and document */
/* 0x09C | 0x020. The rows currentx and currenty need the path bit, because the current point is of
   most use while a path is being built. The three default colour space rows use the same mask. */
#define PDF_PARM_CONTPATH   0x0BC   /* content scopes and path */
/* 0x0BC | 0x002. It serves image:iccprofile and the image queries such as imagewidth and resx,
   which can thus be used before a page is begun, for instance to choose the page size from the
   image. Object scope (0x001) stays excluded. */
#define PDF_PARM_ALLCONTENT 0x0BE   /* document, content scopes and path */

/* deprecation marks */
#define PDF_PARM_CURRENT 0
/* The rows of the list write the bare number 6, not this name, so changing the define alone leaves
   the table as it was. */
#define PDF_PARM_DEPR6 6
/* Greater than the mark before it, so the positive marks sort by version. A further mark should
   stay positive too, because 0 and -1 have meanings of their own. */
#define PDF_PARM_DEPR7 7
/* Negative, so it can never coincide with a version number. The parentheses keep the minus sign
   attached to the 1 wherever the macro is expanded. Rows with this mark, such as binding, debug
   and honorlang, still occupy a row number and carry a scope mask like the others. */
#define PDF_PARM_UNSUPP (-1)

/* The keys in table order: X(row name, key, mod_zero, check_scope,
 * deprecated, scope).  The enumeration and the table are both made from
 * this one list. */
#define PDF_PARAMETER_LIST(X)                                                  \
    /* document and output */                                                 \
    X(compress, "compress", 1, 1, 0, PDF_PARM_DOCPAGE)                        \
    X(flush, "flush", 1, 1, 6, PDF_PARM_ANY)                                  \
    X(compatibility, "compatibility", 1, 0, 6, PDF_PARM_OBJ)                  \
    X(pdfx, "pdfx", 1, 0, 6, PDF_PARM_OBJ)                                    \
    X(openwarning, "openwarning", 1, 1, 6, PDF_PARM_ANY)                      \
    X(topdown, "topdown", 1, 0, 0, PDF_PARM_DOC)                              \
    X(errorpolicy, "errorpolicy", 1, 1, 0, PDF_PARM_ANY)                      \
    X(floatdigits, "floatdigits", 1, 1, -1, PDF_PARM_ANY)                     \
    /* resources and files */                                                 \
    X(resourcefile, "resourcefile", 1, 1, 0, PDF_PARM_ANY)                    \
    X(SearchPath, "SearchPath", 0, 1, 0, PDF_PARM_ANY)                        \
    X(FontAFM, "FontAFM", 0, 1, 0, PDF_PARM_ANY)                              \
    X(FontPFM, "FontPFM", 0, 1, 0, PDF_PARM_ANY)                              \
    X(FontOutline, "FontOutline", 0, 1, 0, PDF_PARM_ANY)                      \
    X(HostFont, "HostFont", 0, 1, 0, PDF_PARM_ANY)                            \
    X(Encoding, "Encoding", 0, 1, 0, PDF_PARM_ANY)                            \
    X(ICCProfile, "ICCProfile", 0, 1, 0, PDF_PARM_ANY)                        \
    X(StandardOutputIntent, "StandardOutputIntent", 0, 1, 0, PDF_PARM_ANY)    \
    X(asciifile, "asciifile", 1, 1, 0, PDF_PARM_ANY)                          \
    X(string, "string", 0, 1, 0, PDF_PARM_ANY)                                \
    /* logging and tracing */                                                 \
    X(logging, "logging", 1, 1, 0, PDF_PARM_ANY)                              \
    X(logmsg, "logmsg", 1, 1, 0, PDF_PARM_ANY)                                \
    X(trace, "trace", 1, 1, 7, PDF_PARM_ANY)                                  \
    X(tracefile, "tracefile", 1, 1, 7, PDF_PARM_ANY)                          \
    X(tracemsg, "tracemsg", 1, 1, 7, PDF_PARM_ANY)                            \
    X(warning, "warning", 1, 1, 7, PDF_PARM_ANY)                              \
    /* library identity and internal switches */                              \
    X(binding, "binding", 1, 1, -1, PDF_PARM_ANY)                             \
    X(objorient, "objorient", 1, 1, -1, PDF_PARM_ANY)                         \
    X(hastobepos, "hastobepos", 1, 1, -1, PDF_PARM_ANY)                       \
    X(unicaplang, "unicaplang", 1, 1, -1, PDF_PARM_ANY)                       \
    X(ptfrun, "ptfrun", 1, 1, -1, PDF_PARM_ANY)                               \
    X(smokerun, "smokerun", 1, 1, -1, PDF_PARM_ANY)                           \
    X(debug, "debug", 1, 1, -1, PDF_PARM_ANY)                                 \
    X(nodebug, "nodebug", 1, 1, -1, PDF_PARM_ANY)                             \
    X(configuration, "configuration", 1, 1, -1, PDF_PARM_ANY)                 \
    X(product, "product", 1, 1, -1, PDF_PARM_ANY)                             \
    X(maxfilehandles, "maxfilehandles", 1, 1, -1, PDF_PARM_OBJ)               \
    X(scope, "scope", 1, 1, 0, PDF_PARM_ANY)                                  \
    X(major, "major", 1, 1, 0, PDF_PARM_ANY)                                  \
    X(minor, "minor", 1, 1, 0, PDF_PARM_ANY)                                  \
    X(revision, "revision", 1, 1, 0, PDF_PARM_ANY)                            \
    X(version, "version", 1, 1, 0, PDF_PARM_ANY)                              \
    X(qxi, "qxi", 1, 1, 0, PDF_PARM_ANY)                                      \
    /* page size and page boxes */                                            \
    X(pagewidth, "pagewidth", 1, 1, 0, PDF_PARM_PAGEPATH)                     \
    X(pageheight, "pageheight", 1, 1, 0, PDF_PARM_PAGEPATH)                   \
    X(CropBox_llx, "CropBox/llx", 1, 1, 0, PDF_PARM_PAGEPATH)                 \
    X(CropBox_lly, "CropBox/lly", 1, 1, 0, PDF_PARM_PAGEPATH)                 \
    X(CropBox_urx, "CropBox/urx", 1, 1, 0, PDF_PARM_PAGEPATH)                 \
    X(CropBox_ury, "CropBox/ury", 1, 1, 0, PDF_PARM_PAGEPATH)                 \
    X(BleedBox_llx, "BleedBox/llx", 1, 1, 0, PDF_PARM_PAGEPATH)               \
    X(BleedBox_lly, "BleedBox/lly", 1, 1, 0, PDF_PARM_PAGEPATH)               \
    X(BleedBox_urx, "BleedBox/urx", 1, 1, 0, PDF_PARM_PAGEPATH)               \
    X(BleedBox_ury, "BleedBox/ury", 1, 1, 0, PDF_PARM_PAGEPATH)               \
    X(TrimBox_llx, "TrimBox/llx", 1, 1, 0, PDF_PARM_PAGEPATH)                 \
    X(TrimBox_lly, "TrimBox/lly", 1, 1, 0, PDF_PARM_PAGEPATH)                 \
    X(TrimBox_urx, "TrimBox/urx", 1, 1, 0, PDF_PARM_PAGEPATH)                 \
    X(TrimBox_ury, "TrimBox/ury", 1, 1, 0, PDF_PARM_PAGEPATH)                 \
    X(ArtBox_llx, "ArtBox/llx", 1, 1, 0, PDF_PARM_PAGEPATH)                   \
    X(ArtBox_lly, "ArtBox/lly", 1, 1, 0, PDF_PARM_PAGEPATH)                   \
    X(ArtBox_urx, "ArtBox/urx", 1, 1, 0, PDF_PARM_PAGEPATH)                   \
    X(ArtBox_ury, "ArtBox/ury", 1, 1, 0, PDF_PARM_PAGEPATH)                   \
    /* fonts */                                                               \
    X(fontwarning, "fontwarning", 1, 1, 7, PDF_PARM_ANY)                      \
    X(font, "font", 1, 1, 0, PDF_PARM_CONTENT)                                \
    X(fontsize, "fontsize", 1, 1, 0, PDF_PARM_CONTENT)                        \
    X(fontname, "fontname", 1, 1, 7, PDF_PARM_CONTENT)                        \
    X(fontstyle, "fontstyle", 1, 1, 7, PDF_PARM_CONTENT)                      \
    X(fontencoding, "fontencoding", 1, 1, 7, PDF_PARM_CONTENT)                \
    X(monospace, "monospace", 1, 1, 7, PDF_PARM_CONTENT)                      \
    X(fontmaxcode, "fontmaxcode", 0, 1, 7, PDF_PARM_ANY)                      \
    X(ascender, "ascender", 0, 1, 7, PDF_PARM_ANY)                            \
    X(descender, "descender", 0, 1, 7, PDF_PARM_ANY)                          \
    X(capheight, "capheight", 0, 1, 7, PDF_PARM_ANY)                          \
    X(xheight, "xheight", 0, 1, 7, PDF_PARM_ANY)                              \
    X(ascenderfaked, "ascenderfaked", 0, 1, 7, PDF_PARM_ANY)                  \
    X(descenderfaked, "descenderfaked", 0, 1, 7, PDF_PARM_ANY)                \
    X(capheightfaked, "capheightfaked", 0, 1, 7, PDF_PARM_ANY)                \
    X(xheightfaked, "xheightfaked", 0, 1, 7, PDF_PARM_ANY)                    \
    X(subsetlimit, "subsetlimit", 1, 1, 7, PDF_PARM_ANY)                      \
    X(subsetminsize, "subsetminsize", 1, 1, 7, PDF_PARM_ANY)                  \
    X(autosubsetting, "autosubsetting", 1, 1, 7, PDF_PARM_ANY)                \
    X(autocidfont, "autocidfont", 1, 1, 7, PDF_PARM_ANY)                      \
    X(unicodemap, "unicodemap", 1, 1, 7, PDF_PARM_ANY)                        \
    /* text state and text options */                                         \
    X(textx, "textx", 1, 1, 0, PDF_PARM_CONTENT)                              \
    X(texty, "texty", 1, 1, 0, PDF_PARM_CONTENT)                              \
    X(leading, "leading", 1, 1, 0, PDF_PARM_CONTENT)                          \
    X(textrise, "textrise", 1, 1, 0, PDF_PARM_CONTENT)                        \
    X(horizscaling, "horizscaling", 1, 1, 0, PDF_PARM_DOCCONTENT)             \
    X(textrendering, "textrendering", 1, 1, 0, PDF_PARM_CONTENT)              \
    X(charspacing, "charspacing", 1, 1, 0, PDF_PARM_DOCCONTENT)               \
    X(wordspacing, "wordspacing", 1, 1, 0, PDF_PARM_DOCCONTENT)               \
    X(italicangle, "italicangle", 1, 1, 0, PDF_PARM_DOCCONTENT)               \
    X(fakebold, "fakebold", 1, 1, 0, PDF_PARM_DOCCONTENT)                     \
    X(underlinewidth, "underlinewidth", 1, 1, 0, PDF_PARM_DOCCONTENT)         \
    X(underlineposition, "underlineposition", 1, 1, 0, PDF_PARM_DOCCONTENT)   \
    X(underline, "underline", 1, 1, 0, PDF_PARM_CONTENT)                      \
    X(overline, "overline", 1, 1, 0, PDF_PARM_CONTENT)                        \
    X(strikeout, "strikeout", 1, 1, 0, PDF_PARM_CONTENT)                      \
    X(kerning, "kerning", 1, 1, 0, PDF_PARM_ANY)                              \
    X(textformat, "textformat", 1, 1, 0, PDF_PARM_ANY)                        \
    X(glyphwarning, "glyphwarning", 1, 1, 7, PDF_PARM_ANY)                    \
    X(glyphcheck, "glyphcheck", 1, 1, 0, PDF_PARM_ANY)                        \
    X(charref, "charref", 1, 1, 0, PDF_PARM_ANY)                              \
    X(escapesequence, "escapesequence", 1, 1, 0, PDF_PARM_ANY)                \
    X(honorlang, "honorlang", 1, 1, -1, PDF_PARM_ANY)                         \
    X(autospace, "autospace", 1, 1, 0, PDF_PARM_ANY)                          \
    /* graphics state */                                                      \
    X(currentx, "currentx", 1, 1, 0, PDF_PARM_CONTPATH)                       \
    X(currenty, "currenty", 1, 1, 0, PDF_PARM_CONTPATH)                       \
    X(fillrule, "fillrule", 1, 1, 0, PDF_PARM_CONTENT)                        \
    X(ctm_a, "ctm_a", 1, 1, 0, PDF_PARM_CONTENT)                              \
    X(ctm_b, "ctm_b", 1, 1, 0, PDF_PARM_CONTENT)                              \
    X(ctm_c, "ctm_c", 1, 1, 0, PDF_PARM_CONTENT)                              \
    X(ctm_d, "ctm_d", 1, 1, 0, PDF_PARM_CONTENT)                              \
    X(ctm_e, "ctm_e", 1, 1, 0, PDF_PARM_CONTENT)                              \
    X(ctm_f, "ctm_f", 1, 1, 0, PDF_PARM_CONTENT)                              \
    /* colour and images */                                                   \
    X(setcolor_iccprofilegray, "setcolor:iccprofilegray", 1, 1, 0,            \
      PDF_PARM_DOCCONTENT)                                                    \
    X(setcolor_iccprofilergb, "setcolor:iccprofilergb", 1, 1, 0,              \
      PDF_PARM_DOCCONTENT)                                                    \
    X(setcolor_iccprofilecmyk, "setcolor:iccprofilecmyk", 1, 1, 0,            \
      PDF_PARM_DOCCONTENT)                                                    \
    X(image_iccprofile, "image:iccprofile", 1, 1, 0, PDF_PARM_ALLCONTENT)     \
    X(iccwarning, "iccwarning", 1, 1, 7, PDF_PARM_ANY)                        \
    X(honoriccprofile, "honoriccprofile", 1, 1, 0, PDF_PARM_ANY)              \
    X(icccomponents, "icccomponents", 1, 1, 0, PDF_PARM_ANY)                  \
    X(renderingintent, "renderingintent", 1, 1, 0, PDF_PARM_ANY)              \
    X(defaultrgb, "defaultrgb", 1, 1, 0, PDF_PARM_CONTPATH)                   \
    X(defaultgray, "defaultgray", 1, 1, 0, PDF_PARM_CONTPATH)                 \
    X(defaultcmyk, "defaultcmyk", 1, 1, 0, PDF_PARM_CONTPATH)                 \
    X(preserveoldpantonenames, "preserveoldpantonenames", 1, 1, 0,            \
      PDF_PARM_ANY)                                                           \
    X(spotcolorlookup, "spotcolorlookup", 1, 1, 0, PDF_PARM_ANY)              \
    X(imagewarning, "imagewarning", 1, 1, 7, PDF_PARM_ANY)                    \
    X(imagewidth, "imagewidth", 0, 1, 0, PDF_PARM_ALLCONTENT)                 \
    X(imageheight, "imageheight", 0, 1, 0, PDF_PARM_ALLCONTENT)               \
    X(resx, "resx", 0, 1, 0, PDF_PARM_ALLCONTENT)                             \
    X(resy, "resy", 0, 1, 0, PDF_PARM_ALLCONTENT)                             \
    X(orientation, "orientation", 0, 1, 0, PDF_PARM_ALLCONTENT)               \
    X(inheritgstate, "inheritgstate", 1, 1, 6, PDF_PARM_ANY)                  \
    /* imported pages */                                                      \
    X(qxiwarning, "qxiwarning", 1, 1, 7, PDF_PARM_ANY)                        \
    X(qxiusebox, "qxiusebox", 1, 1, 6, PDF_PARM_ANY)                          \
    X(qxistrict, "qxistrict", 1, 1, -1, PDF_PARM_ANY)                         \
    /* hypertext and viewer settings */                                       \
    X(hypertextformat, "hypertextformat", 1, 1, 0, PDF_PARM_ANY)              \
    X(hypertextencoding, "hypertextencoding", 1, 1, 0, PDF_PARM_ANY)          \
    X(usercoordinates, "usercoordinates", 1, 1, 0, PDF_PARM_ANY)              \
    X(usehypertextencoding, "usehypertextencoding", 1, 1, 0, PDF_PARM_ANY)    \
    X(hidetoolbar, "hidetoolbar", 1, 1, 6, PDF_PARM_DOCCONTENT)               \
    X(hidemenubar, "hidemenubar", 1, 1, 6, PDF_PARM_DOCCONTENT)               \
    X(hidewindowui, "hidewindowui", 1, 1, 6, PDF_PARM_DOCCONTENT)             \
    X(fitwindow, "fitwindow", 1, 1, 6, PDF_PARM_DOCCONTENT)                   \
    X(centerwindow, "centerwindow", 1, 1, 6, PDF_PARM_DOCCONTENT)             \
    X(displaydoctitle, "displaydoctitle", 1, 1, 6, PDF_PARM_DOCCONTENT)       \
    X(nonfullscreenpagemode, "nonfullscreenpagemode", 1, 1, 6,                \
      PDF_PARM_DOCCONTENT)                                                    \
    X(direction, "direction", 1, 1, 6, PDF_PARM_DOCCONTENT)                   \
    X(viewarea, "viewarea", 1, 1, 6, PDF_PARM_DOCCONTENT)                     \
    X(viewclip, "viewclip", 1, 1, 6, PDF_PARM_DOCCONTENT)                     \
    X(printarea, "printarea", 1, 1, 6, PDF_PARM_DOCCONTENT)                   \
    X(printclip, "printclip", 1, 1, 6, PDF_PARM_DOCCONTENT)                   \
    X(openaction, "openaction", 1, 1, 6, PDF_PARM_DOCCONTENT)                 \
    X(openmode, "openmode", 1, 1, 6, PDF_PARM_DOCCONTENT)                     \
    X(bookmarkdest, "bookmarkdest", 1, 1, 6, PDF_PARM_DOCCONTENT)             \
    X(transition, "transition", 1, 1, 6, PDF_PARM_ANY)                        \
    X(duration, "duration", 1, 1, 6, PDF_PARM_ANY)                            \
    X(base, "base", 1, 1, 6, PDF_PARM_DOCCONTENT)                             \
    X(launchlink_parameters, "launchlink:parameters", 1, 1, 6, PDF_PARM_ANY)  \
    X(launchlink_operation, "launchlink:operation", 1, 1, 6, PDF_PARM_ANY)    \
    X(launchlink_defaultdir, "launchlink:defaultdir", 1, 1, 6, PDF_PARM_ANY)  \
    /* encryption */                                                          \
    X(userpassword, "userpassword", 1, 1, 6, PDF_PARM_OBJ)                    \
    X(masterpassword, "masterpassword", 1, 1, 6, PDF_PARM_OBJ)                \
    X(permissions, "permissions", 1, 1, 6, PDF_PARM_OBJ)

/* row numbers: parm_compress is row 0 */
#define PDF_PARM_ENUM(id, name, mz, cs, dep, sc) parm_##id,
/* Each row expands to its name with the prefix parm_ and a comma, so parm_count comes right after
   the last row and receives the number of rows. The first row, compress, is 0, flush is 1,
   permissions is 163 and parm_count is 164. A row inserted in the middle shifts the numbers of the
   rows after it, so code must refer to keys by these names and not by stored numbers. The prefix
   also keeps short row names such as string, debug or scope from clashing with other identifiers. */
typedef enum { PDF_PARAMETER_LIST(PDF_PARM_ENUM) parm_count } pdf_parm_key;
#undef PDF_PARM_ENUM

/* Written out by hand and not derived from the enumeration, so it has to be raised or lowered
   together with the list. */
#define PDF_PARAMETER_COUNT 164
/* Stops the build when a row is added or removed without the number above being adapted: with one
   more row, parm_count becomes 165 and the comparison with 164 fails. The message text repeats the
   number and needs the same change. */
static_assert(parm_count == PDF_PARAMETER_COUNT,
              "the parameter table holds 164 keys");

/* Indexed by pdf_parm_key, since both are made from the same list. The bound is left open here, so
   sizeof cannot be applied to the array through this declaration; loops take their limit from
   PDF_PARAMETER_COUNT. In C++ a const object at namespace scope has internal linkage by default,
   so the file that defines the table must see this extern declaration or say extern itself. */
extern const pdf_parm_descr pdf_parms[];

/* bytes of the buffer in which option texts of keys are formatted */
#define PDF_PARM_BUFSIZE 4096

/* ---- lookup, workers and value checkers ------------------------------------ */
int pdf_get_index(PDF *p, const char *key, pdc_bool setpar);
/* Takes the value as text and dispatches to pdf_set_parameter_key. There is no modifier to check,
   so of the row's fields mod_zero and check_scope play no part; the scope mask applies regardless. */
void pdf__set_parameter(PDF *p, const char *key, const char *value);
/* The numeric counterpart, dispatching to pdf_set_value_key. Being in the table is not enough for
   a key to be accepted here: one that has only a text setting passes the lookup and is then
   refused by the key code. */
void pdf__set_value(PDF *p, const char *key, double value);
/* The modifier arrives as a double, while the key code takes an int, so only whole numbers, such
   as an index or a handle, can carry meaning. The row's mod_zero decides whether a modifier other
   than 0 is accepted at all. */
const char *pdf__get_parameter(PDF *p, const char *key, double mod);
/* Follows the same course as the text getter but ends in pdf_get_value_key. Since the number
   itself is the return value, a key without a numeric getter can only be reported by raising an
   error, not through a special result. */
double pdf__get_value(PDF *p, const char *key, double mod);
/* Takes the value in the text form that pdf_set_parameter_key receives; the two checkers below
   take numbers instead. */
pdc_bool pdf_bool_value(PDF *p, const char *key, const char *value);
double pdf_value(PDF *p, const char *key, double value, int minver);
/* Has the same signature as pdf_value, so the compiler does not notice if one is called in place
   of the other. */
double pdf_pos_value(PDF *p, const char *key, double value, int minver);

/* ---- what each key does (p_paramkeys.cpp) ------------------------------------
 *
 * Each takes the row number i and the key as the client wrote it; each
 * returns false when the key has no setting or getter of that kind, and the
 * worker then raises 1202 or 1220. */
pdc_bool pdf_set_parameter_key(PDF *p, int i, const char *key,
                               const char *value);
/* The row number selects the code. The key string may differ in case from the name in the table,
   so it must not be compared with a case-sensitive function. */
pdc_bool pdf_set_value_key(PDF *p, int i, const char *key, double value);
/* The return value only tells whether the key has a text getter; the text itself goes through
   result. A caller must test the return value before it uses *result. */
pdc_bool pdf_get_parameter_key(PDF *p, int i, const char *key, int imod,
                               const char **result);
/* Keeping the number apart from the return value lets a getter deliver 0 as an ordinary result,
   distinct from a key that has no numeric getter. */
pdc_bool pdf_get_value_key(PDF *p, int i, const char *key, int imod,
                           double *result);

/* the handle type of a key whose getter takes a handle as modifier, or -1 */
int pdf_parm_handletype(int i);

/* ---- services of image import used by the image value keys ----------------- */

#endif /* P_PARAMS_H */
