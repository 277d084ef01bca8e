/* Parameters: the table of 164 keys with their scopes, kinds and
 * deprecation notes; the lookup and its errors; the modifier checks; the
 * value checkers; what the keys store and report; the refusals of left-out
 * features; the public setters with their trace lines.
 *
 * The workers run inside a core try frame, so that an error leaves the
 * context usable; the public functions are driven once through a client
 * try level. */

#include <gtest/gtest.h>

#include "pdf_tools.h"
#include "temp_files.h"

#include "pdf_fixture.h"

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "folvex.h"
#include "p_document.h"
#include "p_intern.h"
#include "p_page.h"
#include "p_params.h"
#include "p_util.h"
#include "pc_core.h"
#include "pc_logging.h"
#include "pc_output.h"
#include "pc_resource.h"

namespace {

/* ---- the keys as the library documents them --------------------------------- */

enum kind { X, T, N };     /* none, text, number */

// A row states what the library must do for one key, and the loops over the table turn it into
// checks: the scope mask drives ScopeOfEveryKey, the kinds drive KindsOfEveryKey, and the
// deprecation number drives the log test.
struct keyrow {
    const char *key;
    // A bit mask of pdf_state values. A set bit marks a scope in which the key may be set.
    int scope;
    // An X here means that the library has no such setter or getter, so the tests expect 1202 for
    // setting and 1220 for getting, or 1118 where a handle check comes first.
    kind set, get;
    // The 6 or 7 is also the text expected in the log line after "deprecated since Folvex ".
    int deprecated;         /* 0, 6, 7, or -1 unsupported */
    // False for compatibility, pdfx and topdown, which can be looked up for getting in a scope
    // where setting raises 2124.
    bool check_get;         /* getting is scope-checked */
};

// The masks build on each other. CT is 0x9C, DCT adds the DOC bit (0x9C | 0x2 = 0x9E), CTP adds
// 0x20 (0xBC), and ACT has both (0xBE). ANY covers the ten bits from 0x1 to 0x200 that the scope
// loops walk through.
const int ANY = 0x3FF, OBJ = 0x1, DOC = 0x2, DP = 0x6, PP = 0x24,
          CT = 0x9C, DCT = 0x9E, CTP = 0xBC, ACT = 0xBE;

// The order counts: the lookup test expects pdf_get_index to return the position of a key in this
// array. A new key must therefore go in at the same place as in the library's own table, or all
// rows after it fail.
const keyrow keys[] = {
    {"compress", DP, N, N, 0, true},
    {"flush", ANY, T, X, 6, true},
    {"compatibility", OBJ, T, T, 6, false},
    {"pdfx", OBJ, T, X, 6, false},
    {"openwarning", ANY, T, T, 6, true},
    {"topdown", DOC, T, T, 0, false},
    {"errorpolicy", ANY, T, T, 0, true},
    {"floatdigits", ANY, N, N, -1, true},
    {"resourcefile", ANY, T, T, 0, true},
    {"SearchPath", ANY, T, T, 0, true},
    {"FontAFM", ANY, T, T, 0, true},
    {"FontPFM", ANY, T, T, 0, true},
    {"FontOutline", ANY, T, T, 0, true},
    {"HostFont", ANY, T, T, 0, true},
    {"Encoding", ANY, T, T, 0, true},
    {"ICCProfile", ANY, T, T, 0, true},
    {"StandardOutputIntent", ANY, T, T, 0, true},
    {"asciifile", ANY, X, X, 0, true},
    {"string", ANY, X, T, 0, true},
    {"logging", ANY, T, X, 0, true},
    {"logmsg", ANY, T, X, 0, true},
    {"trace", ANY, T, X, 7, true},
    {"tracefile", ANY, T, X, 7, true},
    {"tracemsg", ANY, T, X, 7, true},
    {"warning", ANY, T, T, 7, true},
    {"binding", ANY, T, T, -1, true},
    {"objorient", ANY, T, T, -1, true},
    {"hastobepos", ANY, T, T, -1, true},
    {"unicaplang", ANY, T, T, -1, true},
    {"ptfrun", ANY, T, T, -1, true},
    {"smokerun", ANY, T, T, -1, true},
    {"debug", ANY, T, X, -1, true},
    {"nodebug", ANY, T, X, -1, true},
    {"configuration", ANY, X, T, -1, true},
    {"product", ANY, X, T, -1, true},
    {"maxfilehandles", OBJ, X, X, -1, true},
    {"scope", ANY, X, T, 0, true},
    {"major", ANY, X, X, 0, true},
    {"minor", ANY, X, X, 0, true},
    {"revision", ANY, X, X, 0, true},
    {"version", ANY, X, X, 0, true},
    {"qxi", ANY, X, X, 0, true},
    {"pagewidth", PP, N, N, 0, true},
    {"pageheight", PP, N, N, 0, true},
    {"CropBox/llx", PP, N, N, 0, true},
    {"CropBox/lly", PP, N, N, 0, true},
    {"CropBox/urx", PP, N, N, 0, true},
    {"CropBox/ury", PP, N, N, 0, true},
    {"BleedBox/llx", PP, N, N, 0, true},
    {"BleedBox/lly", PP, N, N, 0, true},
    {"BleedBox/urx", PP, N, N, 0, true},
    {"BleedBox/ury", PP, N, N, 0, true},
    {"TrimBox/llx", PP, N, N, 0, true},
    {"TrimBox/lly", PP, N, N, 0, true},
    {"TrimBox/urx", PP, N, N, 0, true},
    {"TrimBox/ury", PP, N, N, 0, true},
    {"ArtBox/llx", PP, N, N, 0, true},
    {"ArtBox/lly", PP, N, N, 0, true},
    {"ArtBox/urx", PP, N, N, 0, true},
    {"ArtBox/ury", PP, N, N, 0, true},
    {"fontwarning", ANY, T, T, 7, true},
    {"font", CT, X, N, 0, true},
    {"fontsize", CT, X, N, 0, true},
    {"fontname", CT, X, T, 7, true},
    {"fontstyle", CT, X, T, 7, true},
    {"fontencoding", CT, X, T, 7, true},
    {"monospace", CT, X, N, 7, true},
    {"fontmaxcode", ANY, X, N, 7, true},
    {"ascender", ANY, X, N, 7, true},
    {"descender", ANY, X, N, 7, true},
    {"capheight", ANY, X, N, 7, true},
    {"xheight", ANY, X, N, 7, true},
    {"ascenderfaked", ANY, X, T, 7, true},
    {"descenderfaked", ANY, X, T, 7, true},
    {"capheightfaked", ANY, X, T, 7, true},
    {"xheightfaked", ANY, X, T, 7, true},
    {"subsetlimit", ANY, N, X, 7, true},
    {"subsetminsize", ANY, N, X, 7, true},
    {"autosubsetting", ANY, T, X, 7, true},
    {"autocidfont", ANY, T, X, 7, true},
    {"unicodemap", ANY, T, X, 7, true},
    {"textx", CT, X, N, 0, true},
    {"texty", CT, X, N, 0, true},
    {"leading", CT, N, N, 0, true},
    {"textrise", CT, N, N, 0, true},
    {"horizscaling", DCT, N, N, 0, true},
    {"textrendering", CT, N, N, 0, true},
    {"charspacing", DCT, N, N, 0, true},
    {"wordspacing", DCT, N, N, 0, true},
    {"italicangle", DCT, N, N, 0, true},
    {"fakebold", DCT, T, X, 0, true},
    {"underlinewidth", DCT, N, N, 0, true},
    {"underlineposition", DCT, N, N, 0, true},
    {"underline", CT, T, T, 0, true},
    {"overline", CT, T, T, 0, true},
    {"strikeout", CT, T, T, 0, true},
    {"kerning", ANY, T, X, 0, true},
    {"textformat", ANY, T, T, 0, true},
    {"glyphwarning", ANY, T, T, 7, true},
    {"glyphcheck", ANY, T, X, 0, true},
    {"charref", ANY, T, X, 0, true},
    {"escapesequence", ANY, T, X, 0, true},
    {"honorlang", ANY, T, X, -1, true},
    {"autospace", ANY, T, X, 0, true},
    {"currentx", CTP, X, N, 0, true},
    {"currenty", CTP, X, N, 0, true},
    {"fillrule", CT, T, T, 0, true},
    {"ctm_a", CT, X, N, 0, true},
    {"ctm_b", CT, X, N, 0, true},
    {"ctm_c", CT, X, N, 0, true},
    {"ctm_d", CT, X, N, 0, true},
    {"ctm_e", CT, X, N, 0, true},
    {"ctm_f", CT, X, N, 0, true},
    {"setcolor:iccprofilegray", DCT, N, X, 0, true},
    {"setcolor:iccprofilergb", DCT, N, X, 0, true},
    {"setcolor:iccprofilecmyk", DCT, N, X, 0, true},
    {"image:iccprofile", ACT, X, X, 0, true},
    {"iccwarning", ANY, T, T, 7, true},
    {"honoriccprofile", ANY, T, T, 0, true},
    {"icccomponents", ANY, X, X, 0, true},
    {"renderingintent", ANY, T, T, 0, true},
    {"defaultrgb", CTP, N, X, 0, true},
    {"defaultgray", CTP, N, X, 0, true},
    {"defaultcmyk", CTP, N, X, 0, true},
    {"preserveoldpantonenames", ANY, T, T, 0, true},
    {"spotcolorlookup", ANY, T, T, 0, true},
    {"imagewarning", ANY, T, T, 7, true},
    {"imagewidth", ACT, X, N, 0, true},
    {"imageheight", ACT, X, N, 0, true},
    {"resx", ACT, X, N, 0, true},
    {"resy", ACT, X, N, 0, true},
    {"orientation", ACT, X, N, 0, true},
    {"inheritgstate", ANY, T, T, 6, true},
    {"qxiwarning", ANY, T, T, 7, true},
    {"qxiusebox", ANY, T, T, 6, true},
    {"qxistrict", ANY, T, T, -1, true},
    {"hypertextformat", ANY, T, T, 0, true},
    {"hypertextencoding", ANY, T, T, 0, true},
    {"usercoordinates", ANY, T, T, 0, true},
    {"usehypertextencoding", ANY, T, T, 0, true},
    {"hidetoolbar", DCT, T, X, 6, true},
    {"hidemenubar", DCT, T, X, 6, true},
    {"hidewindowui", DCT, T, X, 6, true},
    {"fitwindow", DCT, T, X, 6, true},
    {"centerwindow", DCT, T, X, 6, true},
    {"displaydoctitle", DCT, T, X, 6, true},
    {"nonfullscreenpagemode", DCT, T, X, 6, true},
    {"direction", DCT, T, X, 6, true},
    {"viewarea", DCT, T, X, 6, true},
    {"viewclip", DCT, T, X, 6, true},
    {"printarea", DCT, T, X, 6, true},
    {"printclip", DCT, T, X, 6, true},
    {"openaction", DCT, T, X, 6, true},
    {"openmode", DCT, T, X, 6, true},
    {"bookmarkdest", DCT, T, X, 6, true},
    {"transition", ANY, T, X, 6, true},
    {"duration", ANY, N, X, 6, true},
    {"base", DCT, T, X, 6, true},
    {"launchlink:parameters", ANY, T, X, 6, true},
    {"launchlink:operation", ANY, T, X, 6, true},
    {"launchlink:defaultdir", ANY, T, X, 6, true},
    {"userpassword", OBJ, T, X, 6, true},
    {"masterpassword", OBJ, T, X, 6, true},
    {"permissions", OBJ, T, X, 6, true},
};

// Cast to int so that the loop index can be compared directly with the int row number that the
// lookup returns.
const int nkeys = (int) (sizeof keys / sizeof keys[0]);

/* keys with a handle as modifier (the modifier need not be 0) */
bool takes_modifier(const std::string &k)
{
    // The comparison is case-sensitive, so a name must be spelled here exactly as in the table
    // above.
    static const char *const mods[] = {
        "SearchPath", "FontAFM", "FontPFM", "FontOutline", "HostFont",
        "Encoding", "ICCProfile", "StandardOutputIntent", "string",
        "fontmaxcode", "ascender", "descender", "capheight", "xheight",
        "ascenderfaked", "descenderfaked", "capheightfaked", "xheightfaked",
        "imagewidth", "imageheight", "resx", "resy", "orientation"};
    // Comparing a std::string with a C string compares the text, not the pointers.
    for (const char *m : mods)
        if (k == m)
            return true;
    return false;
}

/* keys whose modifier is a font or an image handle, checked first */
bool font_or_image_handle(const std::string &k)
{
    // What remains of the list after the resource categories and "string" are taken out: nine font
    // metric keys from fontmaxcode to xheightfaked and five image keys from imagewidth to
    // orientation. The test for "Font" at position 0 is case-sensitive, so FontAFM drops out while
    // fontmaxcode stays.
    return takes_modifier(k) && k != "string" &&
           k.find("Font") != 0 && k != "SearchPath" && k != "HostFont" &&
           k != "Encoding" && k != "ICCProfile" &&
           k != "StandardOutputIntent";
}

/* keys whose code reads the page records (box keys) */
bool touches_page(const keyrow &r)
{
    // Equality is meant here, not a bit test. "compress" (0x6) and "currentx" (0xBC) share bits
    // with PP (0x24) but must not match, as they can be tried with the state merely set.
    return r.scope == PP;
}

/* ---- fixtures -------------------------------------------------------------------- */

/* begins an in-memory document, then makes `state` current */
void enter(PDF *p, int state)
{
    // Object scope needs no document. For the other states a document is begun first, because
    // setters and getters may use its data. A failed ASSERT leaves just this function, so the
    // caller goes on and its own checks will then fail too.
    if (state != pdf_state_object) {
        ASSERT_EQ(raised(p, [&] { pdf__begin_document(p, NULL, 0, ""); }), 0)
            << errmsg(p);
    }
    // This changes the scope alone: after enter(p, pdf_state_page) the scope checks pass, but no
    // page has been begun. Tests that need a page record use open_page instead.
    PDF_SET_STATE(p, (pdf_state) state);
}

/* begins a document and a page of 200 x 300; false when no page opened */
bool open_page(PDF *p)
{
    // Both calls share one try frame, so an error in the first skips the second. The result is a
    // bool instead of an ASSERT so that the caller can stop its own test.
    if (raised(p, [&] {
            pdf__begin_document(p, NULL, 0, "");
            pdf__begin_page_ext(p, 200, 300, "");
        }) != 0)
        return false;
    // Checked in addition to the error number, so that a page call that returned without an error
    // but opened nothing is noticed.
    return PDF_GET_STATE(p) == pdf_state_page;
}

int lowest_bit(int mask)
{
    // In two's complement, a number and its negative share just the lowest set bit. For CT, 0x9C
    // is 1001 1100 in binary and the result is 0x4; for ANY it is 0x1. A mask of 0 would give 0,
    // which is no scope.
    return mask & -mask;
}

/* ---- the table -------------------------------------------------------------------- */

TEST(ParamTable, LookupIsCaseInsensitiveAndFindsTheRow)
{
    // One context serves the whole loop, because a lookup by itself stores no setting.
    Context c;
    PDF *p = c.p;
    // In this scope the check for setting passes for all rows, even for "compress" with its mask
    // of 0x6, so that the test is about names alone.
    PDF_SET_STATE(p, pdf_state_glyphignore);

    for (int i = 0; i < nkeys; i++) {
        std::string up = keys[i].key;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        for (char &ch : up)
            ch = (char) std::toupper((unsigned char) ch);
        // Starts at a value that is no row number, so a lookup that leaves it unset cannot match a
        // row.
        int row = -2;
        // The last argument selects the scope check: 1 asks for setting and 0 for getting, as the
        // scope test below shows by the two error numbers.
        EXPECT_EQ(raised(p, [&] { row = pdf_get_index(p, up.c_str(), 1); }),
                  0) << up;
        EXPECT_EQ(row, i) << up;
    }
}

/* every key is accepted in each scope of its row and refused in every other
 * one, for setting always and for getting where the row checks it */
TEST(ParamTable, ScopeOfEveryKey)
{
    Context c;
    PDF *p = c.p;

    for (const keyrow &r : keys) {
        // Walks through the ten single-bit states 0x1, 0x2, 0x4 and so on up to 0x200.
        for (int bit = 1; bit <= 0x200; bit <<= 1) {
            PDF_SET_STATE(p, (pdf_state) bit);
            // State 0x200 lets all keys through whatever their mask says, so it is added here
            // instead of being written into the rows.
            bool allowed = (r.scope & bit) != 0 || bit == 0x200;
            // The expected message is built from the library's own name for the scope, so this
            // test does not fix how the scopes are called.
            const std::string scope = pdf_current_scope(p);
            SCOPED_TRACE(std::string(r.key) + " in " + scope);

            // Trying "topdown" in state 0x4 as an example: its mask is 0x2, so setting raises
            // 2124, while the getting check further down expects 0.
            int e = raised(p, [&] { pdf_get_index(p, r.key, 1); });
            EXPECT_EQ(e, allowed ? 0 : 2124);
            if (!allowed) {
                EXPECT_EQ(errmsg(p), "Can't set parameter '" +
                                         std::string(r.key) + "' in '" +
                                         scope + "' scope");
            }

            e = raised(p, [&] { pdf_get_index(p, r.key, 0); });
            // The condition groups as (allowed || !r.check_get) ? 0 : 2122, since || binds more
            // tightly than the conditional operator.
            EXPECT_EQ(e, allowed || !r.check_get ? 0 : 2122);
        }
    }
    // The states above were only set, with no document or page behind them, so the context is put
    // back into object scope before it is destroyed.
    PDF_SET_STATE(p, pdf_state_object);
}

/* In a scope of its row, each key has exactly the setters and getters its
 * row names: the others raise 1202 (set) and 1220 (get).  What a present
 * setter or getter then does with a dummy value is not the point here. */
TEST(ParamTable, KindsOfEveryKey)
{
    // "tracefile" takes its text as a file name. It gets a name of its own here, because the dummy
    // text "false" would otherwise become the name of a log file.
    const std::string logname = temp_name("params", "kinds") + ".log";

    for (const keyrow &r : keys) {
        // A fresh context per key keeps one setting from changing the next check. "hastobepos",
        // for one, shifts the handles that later keys are given.
        Context c;
        PDF *p = c.p;
        SCOPED_TRACE(r.key);
        /* the page keys read the record of an open page */
        if (touches_page(r)) {
            // Setting just the state would not do for these keys: their code reads the record of
            // the current page. The ASSERT ends the whole test, not just this row.
            ASSERT_TRUE(open_page(p)) << errmsg(p);
        } else {
            // One allowed scope is enough here, as the other scopes are covered by the test above.
            // For a CT key this is state 0x4, for an ANY key object scope.
            enter(p, lowest_bit(r.scope));
        }

        const char *text = std::string(r.key) == "tracefile"
                               ? logname.c_str()
                               : "false";
        // For a key with a text setter any outcome but 1202 passes. "userpassword" raises 2000,
        // for example, which proves that its setter was found and run.
        int e = raised(p, [&] { pdf__set_parameter(p, r.key, text); });
        if (r.set == T)
            EXPECT_NE(e, 1202) << errmsg(p);
        else
            EXPECT_EQ(e, 1202);

        // The same rule for numbers: 1202 must come exactly where the row has no number setter,
        // even if the key has one for text.
        e = raised(p, [&] { pdf__set_value(p, r.key, 1); });
        if (r.set == N)
            EXPECT_NE(e, 1202) << errmsg(p);
        else
            EXPECT_EQ(e, 1202);

        /* a handle modifier is checked before the getter is looked for:
         * string handle 0 exists, font and image handles never do here */
        pdf_insert_utilstring(p, pdc_strdup(p->pdc, "s"), pdc_false);
        // With such a key the wrong getter reports the bad handle instead of the absent getter.
        // "ascender" read as text gives 1118, while "string" read as a number gets past its handle
        // 0 and gives 1220.
        const bool nohandle = font_or_image_handle(r.key);

        e = raised(p, [&] { pdf__get_parameter(p, r.key, 0); });
        if (r.get == T)
            EXPECT_NE(e, 1220) << errmsg(p);
        else
            EXPECT_EQ(e, nohandle ? 1118 : 1220);

        // For a key with a number getter 1118 is a pass as well: "imagewidth" has its getter, but
        // there is no image 0 to ask.
        e = raised(p, [&] { pdf__get_value(p, r.key, 0); });
        if (r.get == N)
            EXPECT_NE(e, 1220) << errmsg(p);
        else
            EXPECT_EQ(e, nohandle ? 1118 : 1220);
    }
    // The file exists only if the "tracefile" row was reached. The result of remove is ignored, so
    // a file that is not there does no harm.
    std::remove(logname.c_str());
}

TEST(ParamTable, DeprecatedAndUnsupportedKeysAreLogged)
{
    // The name is made outside the block because it is needed again after the context is gone.
    const std::string log = temp_name("params", "depr") + ".log";
    {
        // The inner block destroys the context before the log is read, so that the file is
        // complete by then.
        Context c;
        PDF *p = c.p;
        // The deprecation notes belong to the api class, here switched on at level 2. Without the
        // header the log holds little besides the lines looked for.
        pdc_set_logg_options(p->pdc, ("header=false filename={" + log +
                                      "} classes={api=2}").c_str());
        PDF_SET_STATE(p, pdf_state_glyphignore);
        // The lookup alone writes the notes; no setter or getter has to run. Scope glyphignore
        // lets it succeed for all rows.
        for (const keyrow &r : keys)
            EXPECT_EQ(raised(p, [&] { pdf_get_index(p, r.key, 0); }), 0);
        PDF_SET_STATE(p, pdf_state_object);
    }

    const std::string t = slurp(log);
    std::remove(log.c_str());
    for (const keyrow &r : keys) {
        // The closing quote after the key keeps "trace" from matching the line of "tracefile", and
        // the "]\n" added below keeps the version number from matching a longer one.
        const std::string depr = "[Parameter \"" + std::string(r.key) +
                                 "\" is deprecated since Folvex ";
        const std::string unsupp =
            "[Parameter \"" + std::string(r.key) + "\" is unsupported]\n";
        SCOPED_TRACE(r.key);
        // The comparison works both ways: the note must be there for keys with a 6 and must be
        // absent for all others. The next two checks do the same for 7 and -1.
        EXPECT_EQ(t.find(depr + "6]\n") != std::string::npos,
                  r.deprecated == 6);
        EXPECT_EQ(t.find(depr + "7]\n") != std::string::npos,
                  r.deprecated == 7);
        EXPECT_EQ(t.find(unsupp) != std::string::npos, r.deprecated == -1);
    }
}

/* ---- lookup errors and modifier checks --------------------------------------- */

TEST(ParamLookup, EmptyAndUnknownKeys)
{
    Context c;
    PDF *p = c.p;

    // An empty key has its own error, 1100, apart from the 1202 of a key that is not in the table.
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "", "x"); }), 1100);
    EXPECT_EQ(errmsg(p), "Parameter 'key' is empty");
    // A NULL key counts as an empty one.
    EXPECT_EQ(raised(p, [&] { pdf__get_value(p, NULL, 0); }), 1100);
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "nosuchkey", "x"); }),
              1202);
    EXPECT_EQ(errmsg(p), "Unknown key 'nosuchkey'");
    EXPECT_EQ(raised(p, [&] { pdf__get_parameter(p, "nosuchkey", 0); }),
              1202);
    /* a prefix or a longer text is no match */
    EXPECT_EQ(raised(p, [&] { pdf__get_value(p, "compres", 0); }), 1202);
    // Together with the prefix above, this shows that the full length of the name is compared.
    EXPECT_EQ(raised(p, [&] { pdf__get_value(p, "compressx", 0); }), 1202);
    /* the unknown key is refused before the number check */
    EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "nosuchkey", 1e19); }),
              1202);
    /* a known key without a text getter */
    PDF_SET_STATE(p, pdf_state_document);
    // Document scope is set first because "compress" may not be read in object scope: there the
    // scope error 2122 would come before the 1220 wanted here.
    EXPECT_EQ(raised(p, [&] { pdf__get_parameter(p, "compress", 0); }),
              1220);
    EXPECT_EQ(errmsg(p), "Unknown or unsupported key 'compress'");
    PDF_SET_STATE(p, pdf_state_object);
}

TEST(ParamLookup, ScopeMessagesNameTheKeyAsWritten)
{
    Context c;
    PDF *p = c.p;

    // The lookup ignores case, but the message repeats the caller's own spelling, not the one in
    // the table.
    EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "COMPRESS", 3); }), 2124);
    EXPECT_EQ(errmsg(p), "Can't set parameter 'COMPRESS' in 'object' scope");
    EXPECT_EQ(raised(p, [&] { pdf__get_value(p, "compress", 0); }), 2122);
    EXPECT_EQ(errmsg(p), "Can't get parameter 'compress' in 'object' scope");
    /* getting "compatibility" is not scope-checked */
    PDF_SET_STATE(p, pdf_state_page);
    const char *v = NULL;
    EXPECT_EQ(raised(p, [&] { v = pdf__get_parameter(p, "compatibility", 0); }),
              0);
    // The version a context starts with, which also decides the version check in
    // BoolPosAndVersion.
    EXPECT_STREQ(v, "1.6");
    // Setting is still scope-checked, although getting in the same state has just succeeded.
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "compatibility", "1.4"); }),
              2124);
    PDF_SET_STATE(p, pdf_state_object);
}

TEST(ParamLookup, EveryKeyChecksTheNumberFirst)
{
    // The loop includes keys with no number setter at all. They give 1109 too, not 1202, so the
    // number is checked before a setter is looked for. An unknown key, in contrast, is refused
    // before that, as the test of unknown keys shows.
    for (const keyrow &r : keys) {
        Context c;
        PDF *p = c.p;
        SCOPED_TRACE(r.key);
        // An allowed scope is chosen so that a scope error cannot hide the 1109. No document is
        // begun, since the number should be refused before a setter could use one.
        PDF_SET_STATE(p, (pdf_state) lowest_bit(r.scope));
        EXPECT_EQ(raised(p, [&] { pdf__set_value(p, r.key, 1e19); }), 1109)
            << errmsg(p);
        PDF_SET_STATE(p, pdf_state_object);
    }
}

TEST(ParamLookup, ModifierMustBeZeroWhereTheRowSaysSo)
{
    Context c;
    PDF *p = c.p;
    enter(p, pdf_state_document);

    // The two getters report the same mistake differently: reading a number gives 1208 with "Bad
    // value", reading a text gives 1206 with "Bad parameter", as the next check shows.
    EXPECT_EQ(raised(p, [&] { pdf__get_value(p, "compress", 1); }), 1208);
    EXPECT_EQ(errmsg(p), "Bad value 1 for key 'compress'");
    EXPECT_EQ(raised(p, [&] { pdf__get_parameter(p, "textformat", 1); }),
              1206);
    EXPECT_EQ(errmsg(p), "Bad parameter '1' for key 'textformat'");
    /* a fraction that truncates to 0 is still not 0 */
    EXPECT_EQ(raised(p, [&] { pdf__get_value(p, "compress", 0.5); }), 1208);
}

TEST(ParamLookup, HandleModifiers)
{
    Context c;
    PDF *p = c.p;

    /* no font and no image exists: every handle is refused */
    EXPECT_EQ(raised(p, [&] { pdf__get_value(p, "ascender", 0); }), 1118);
    // A text getter with a font handle goes through the same handle check as the number getter
    // above.
    EXPECT_EQ(raised(p, [&] { pdf__get_parameter(p, "xheightfaked", 3); }),
              1118);
    enter(p, pdf_state_document);
    EXPECT_EQ(raised(p, [&] { pdf__get_value(p, "imagewidth", 0); }), 1118);
    // 1e12 does not fit into a 32-bit int. It has to end as a bad handle, not as some other number
    // left over from a conversion.
    EXPECT_EQ(raised(p, [&] { pdf__get_value(p, "orientation", 1e12); }),
              1118);

    /* under hastobepos the client counts from 1: modifier 0 is handle -1 */
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "hastobepos", "true"); }),
              0);
    // The shift must not let a negative handle through to the image table.
    EXPECT_EQ(raised(p, [&] { pdf__get_value(p, "imagewidth", 0); }), 1118);
    // The message has to contain the number the client passed, 0. One that named just the internal
    // handle -1 would not match.
    EXPECT_NE(errmsg(p).find("0"), std::string::npos) << errmsg(p);

    /* string handles are never decremented */
    char *s = pdc_strdup(p->pdc, "kept");
    // "hastobepos" is still on at this point, so the checks on h below show that the shift does
    // not apply to strings.
    int h = pdf_insert_utilstring(p, s, pdc_false);
    const char *v = NULL;
    EXPECT_EQ(raised(p, [&] { v = pdf__get_parameter(p, "string", h); }), 0)
        << errmsg(p);
    EXPECT_STREQ(v, "kept");
    // If string handles were shifted, h + 1 would become h and return "kept" instead of raising
    // 1118.
    EXPECT_EQ(raised(p, [&] { pdf__get_parameter(p, "string", h + 1); }),
              1118);
}

/* ---- value checkers ------------------------------------------------------------- */

TEST(ParamCheckers, BoolPosAndVersion)
{
    Context c;
    PDF *p = c.p;
    // Starts at neither 0 nor 1, so a call that stores nothing cannot look like a result.
    pdc_bool b = -1;

    // The checkers use the key just for their messages. "k" is not in the table, and no lookup
    // takes place. The keywords are matched without regard to case.
    EXPECT_EQ(raised(p, [&] { b = pdf_bool_value(p, "k", "TRUE"); }), 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(raised(p, [&] { b = pdf_bool_value(p, "k", "False"); }), 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(raised(p, [&] { pdf_bool_value(p, "k", "yes"); }), 1104);
    EXPECT_EQ(errmsg(p), "Boolean parameter 'k' has bad value 'yes'");
    // An empty text is no boolean either; it does not count as false.
    EXPECT_EQ(raised(p, [&] { pdf_bool_value(p, "k", ""); }), 1104);

    double d = 0;
    // The last argument is the lowest PDF version for the value, written as ten times the version:
    // 13 stands for PDF 1.3. A new context is at 1.6, so 13 passes.
    EXPECT_EQ(raised(p, [&] { d = pdf_pos_value(p, "k", 2.5, 13); }), 0);
    EXPECT_EQ(d, 2.5);
    // The positive check excludes 0 itself, not just negative numbers.
    EXPECT_EQ(raised(p, [&] { pdf_pos_value(p, "k", 0, 13); }), 1208);
    EXPECT_EQ(errmsg(p), "Bad value 0 for key 'k'");
    // pdf_value checks the version but not the sign, so -4 comes back unchanged.
    EXPECT_EQ(raised(p, [&] { d = pdf_value(p, "k", -4, 13); }), 0);
    EXPECT_EQ(d, -4);
    // 17 is above the 16 of a new context, so the value 1, which is fine in itself, is refused
    // with the version in the message.
    EXPECT_EQ(raised(p, [&] { pdf_value(p, "k", 1, 17); }), 1214);
    EXPECT_EQ(errmsg(p), "Parameter 'k' requires PDF 1.7");
}

/* ---- what the keys store and report ------------------------------------------ */

struct roundtrip {
    const char *key;
    const char *before;     /* reading before setting, NULL: not checked */
    // Often written in another case than the expected reading, to show that keywords are matched
    // without regard to case.
    const char *value;
    // Not always the value set: a keyword is reported in the library's spelling, so "Exception"
    // reads back as "exception" and "perceptual" as "Perceptual".
    const char *after;      /* reading after setting */
};

TEST(ParamKeys, TextSettingsReadBack)
{
    // In the rows of "inheritgstate" and "warning" the value "true" is accepted but the reading
    // stays "false", as these keys store nothing. "binding" and "resourcefile" are free texts and
    // come back as written.
    static const roundtrip cases[] = {
        {"errorpolicy", "legacy", "Exception", "exception"},
        {"compatibility", "1.6", "1.4", "1.4"},
        {"openwarning", "false", "TRUE", "true"},
        {"fontwarning", "true", "false", "false"},
        {"glyphwarning", "false", "true", "true"},
        {"iccwarning", "true", "false", "false"},
        {"honoriccprofile", "true", "false", "false"},
        {"imagewarning", "false", "true", "true"},
        {"qxiwarning", "false", "true", "true"},
        {"qxiusebox", "", "Trim", "trim"},
        {"qxistrict", "false", "true", "true"},
        {"renderingintent", "Auto", "perceptual", "Perceptual"},
        {"textformat", "auto", "UTF8", "utf8"},
        {"hypertextformat", "auto", "bytes", "bytes"},
        {"usercoordinates", "false", "true", "true"},
        {"usehypertextencoding", "false", "true", "true"},
        {"preserveoldpantonenames", "false", "true", "true"},
        {"spotcolorlookup", "true", "false", "false"},
        {"objorient", "false", "true", "true"},
        {"unicaplang", "false", "true", "true"},
        {"ptfrun", "false", "true", "true"},
        {"smokerun", "false", "true", "true"},
        {"hastobepos", "false", "true", "true"},
        {"binding", "", "C++", "C++"},
        {"inheritgstate", "false", "true", "false"},
        {"warning", "false", "true", "false"},
        {"resourcefile", NULL, "my.upr", "my.upr"},
    };

    for (const roundtrip &rt : cases) {
        // With a new context per row the first reading is the library's default and not left over
        // from another row.
        Context c;
        PDF *p = c.p;
        SCOPED_TRACE(rt.key);
        const char *v = NULL;
        // The default of "resourcefile" is not checked, as its row has NULL here.
        if (rt.before != NULL) {
            ASSERT_EQ(raised(p, [&] { v = pdf__get_parameter(p, rt.key, 0); }),
                      0) << errmsg(p);
            EXPECT_STREQ(v, rt.before);
        }
        // This ASSERT, like the others in the loop, ends the whole test, so later rows are not
        // tried after a failure.
        ASSERT_EQ(raised(p, [&] { pdf__set_parameter(p, rt.key, rt.value); }),
                  0) << errmsg(p);
        ASSERT_EQ(raised(p, [&] { v = pdf__get_parameter(p, rt.key, 0); }), 0)
            << errmsg(p);
        EXPECT_STREQ(v, rt.after);
    }
}

TEST(ParamKeys, BadKeywordsAndBooleansAreRefusedAndChangeNothing)
{
    // Unknown keywords give 1206, and texts that are no boolean give 1104. The last column is the
    // default reading, which has to survive the refused call.
    static const struct {
        const char *key, *value;
        int err;
        const char *kept;
    } cases[] = {
        {"errorpolicy", "never", 1206, "legacy"},
        {"compatibility", "1.2", 1206, "1.6"},
        {"textformat", "utf32", 1206, "auto"},
        {"renderingintent", "vivid", 1206, "Auto"},
        {"qxiusebox", "paper", 1206, ""},
        {"openwarning", "1", 1104, "false"},
        {"usercoordinates", "yes", 1104, "false"},
        {"inheritgstate", "maybe", 1104, "false"},
    };

    for (const auto &tc : cases) {
        Context c;
        PDF *p = c.p;
        SCOPED_TRACE(tc.key);
        EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, tc.key, tc.value); }),
                  tc.err);
        // The text of 1104 has a different form and is checked in BoolPosAndVersion.
        if (tc.err == 1206) {
            EXPECT_EQ(errmsg(p), "Bad parameter '" + std::string(tc.value) +
                                     "' for key '" + tc.key + "'");
        }
        const char *v = NULL;
        // Reading the key again shows that the value was checked before anything was stored.
        EXPECT_EQ(raised(p, [&] { v = pdf__get_parameter(p, tc.key, 0); }), 0);
        EXPECT_STREQ(v, tc.kept);
    }
}

TEST(ParamKeys, IdentityAndScopeAnswers)
{
    Context c;
    PDF *p = c.p;
    const char *v = NULL;

    // These keys must answer in all ten scopes, including states for which no document was begun.
    for (int bit = 1; bit <= 0x200; bit <<= 1) {
        PDF_SET_STATE(p, (pdf_state) bit);
        SCOPED_TRACE(bit);
        EXPECT_EQ(raised(p, [&] { v = pdf__get_parameter(p, "product", 0); }),
                  0);
        EXPECT_STREQ(v, "Folvex Vosk");
        EXPECT_EQ(raised(p, [&] {
            v = pdf__get_parameter(p, "configuration", 0); }), 0);
        EXPECT_STREQ(v, "vosk");
        EXPECT_EQ(raised(p, [&] { v = pdf__get_parameter(p, "scope", 0); }),
                  0);
        // Compared with the library's own function, so that the key and the error messages agree
        // on the scope's name.
        EXPECT_STREQ(v, pdf_current_scope(p));
    }
    PDF_SET_STATE(p, pdf_state_object);

    /* the binding is kept from the first setting on */
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "binding", "C++"); }), 0);
    // The second setting raises no error but is ignored, so the client sees no difference unless
    // it reads the binding back.
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "binding", "Java"); }), 0);
    EXPECT_STREQ(p->pdc->binding, "C++");
}

TEST(ParamKeys, NumericSettings)
{
    Context c;
    PDF *p = c.p;
    double d = -1;

    EXPECT_EQ(raised(p, [&] { d = pdf__get_value(p, "floatdigits", 0); }), 0);
    EXPECT_EQ(d, 4);
    // The fraction is cut off, not rounded: 6.9 is stored as 6. Rounding would give 7, which is
    // refused below.
    EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "floatdigits", 6.9); }), 0);
    EXPECT_EQ(p->pdc->floatdigits, 6);
    EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "floatdigits", 2); }), 1208);
    EXPECT_EQ(errmsg(p), "Bad value 2 for key 'floatdigits'");
    EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "floatdigits", 7); }), 1208);
    // The refused values 2 and 7 have left the 6 from before in place.
    EXPECT_EQ(p->pdc->floatdigits, 6);

    // "compress" needs document or page scope, so a document is begun here. Its starting level is
    // 6.
    enter(p, pdf_state_document);
    EXPECT_EQ(raised(p, [&] { d = pdf__get_value(p, "compress", 0); }), 0);
    EXPECT_EQ(d, 6);
    // Cut off as well: 3.7 becomes level 3, where rounding would give 4.
    EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "compress", 3.7); }), 0);
    EXPECT_EQ(raised(p, [&] { d = pdf__get_value(p, "compress", 0); }), 0);
    EXPECT_EQ(d, 3);
    // One value just above the single digits, one just below 0, and one so large that its printed
    // form matters for the message check after the loop.
    for (double bad : {10.0, -1.0, 1e6}) {
        EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "compress", bad); }), 1208)
            << bad;
        // Reads the level from the output object itself, so a getter that returned something else
        // could not hide a change.
        EXPECT_EQ(pdc_get_compresslevel(p->out), 3);
    }
    // This is the message of the last turn of the loop. The number appears in full as 1000000, not
    // as 1e+06.
    EXPECT_EQ(errmsg(p), "Bad value 1000000 for key 'compress'");

    /* accepted without effect */
    for (const char *k : {"setcolor:iccprofilegray", "setcolor:iccprofilergb",
                          "setcolor:iccprofilecmyk"})
        EXPECT_EQ(raised(p, [&] { pdf__set_value(p, k, 5); }), 0) << k;
}

TEST(ParamKeys, TopdownInDocumentScopeOnly)
{
    Context c;
    PDF *p = c.p;
    const char *v = NULL;

    // Refused in object scope, where the document that the setting belongs to has not been begun.
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "topdown", "true"); }),
              2124);
    // Reading works in object scope all the same, because the row of "topdown" has check_get
    // false.
    EXPECT_EQ(raised(p, [&] { v = pdf__get_parameter(p, "topdown", 0); }), 0);
    EXPECT_STREQ(v, "false");
    enter(p, pdf_state_document);
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "topdown", "true"); }), 0);
    // The setting is kept as a sign: -1.0 with topdown on and 1.0 with it off. The getter turns
    // the sign back into "true" or "false".
    EXPECT_EQ(p->ydirection, -1.0);
    EXPECT_EQ(raised(p, [&] { v = pdf__get_parameter(p, "topdown", 0); }), 0);
    EXPECT_STREQ(v, "true");
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "topdown", "false"); }),
              0);
    EXPECT_EQ(p->ydirection, 1.0);
}

TEST(ParamKeys, DebugSwitchesIndexedByByte)
{
    Context c;
    PDF *p = c.p;

    /* 'e', 'F' and 'I' are on from the start */
    EXPECT_EQ(p->debug[(unsigned char) 'e'], 1);
    EXPECT_EQ(p->debug[(unsigned char) 'F'], 1);
    EXPECT_EQ(p->debug[(unsigned char) 'I'], 1);

    // The value is a list of bytes, each one switching on an entry of its own. 0xFF and 0x80 are
    // negative where char is signed, so an index without the cast to unsigned char would fall in
    // front of the array. The final 0 ends the text.
    const char on[] = {'a', 'Z', (char) 0xFF, (char) 0x80, 0};
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "debug", on); }), 0);
    EXPECT_EQ(p->debug[(unsigned char) 'a'], 1);
    EXPECT_EQ(p->debug[(unsigned char) 'Z'], 1);
    EXPECT_EQ(p->debug[0xFF], 1);
    EXPECT_EQ(p->debug[0x80], 1);
    // A letter that was not in the list stays off.
    EXPECT_EQ(p->debug[(unsigned char) 'b'], 0);

    // Switches off some of the bytes set above, and 'F', which was on from the start.
    const char off[] = {'Z', (char) 0xFF, 'F', 0};
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "nodebug", off); }), 0);
    EXPECT_EQ(p->debug[(unsigned char) 'a'], 1);
    EXPECT_EQ(p->debug[(unsigned char) 'Z'], 0);
    EXPECT_EQ(p->debug[0xFF], 0);
    // 0x80 was not in the second list, so it is still on: "nodebug" clears the named bytes and
    // leaves the others.
    EXPECT_EQ(p->debug[0x80], 1);
    const char *v = NULL;
    // "fontwarning" is another view of the switch 'F'. It reads "true" in a new context and
    // "false" now that 'F' is off.
    EXPECT_EQ(raised(p, [&] { v = pdf__get_parameter(p, "fontwarning", 0); }),
              0);
    EXPECT_STREQ(v, "false");
}

TEST(ParamKeys, ResourceCategoriesByNumber)
{
    Context c;
    PDF *p = c.p;
    const char *v = NULL;

    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "SearchPath", "/a"); }),
              0) << errmsg(p);
    // The lower-case spelling reaches the same category. A second setting adds an entry and does
    // not replace the first.
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "searchpath", "/b"); }),
              0) << errmsg(p);
    EXPECT_EQ(raised(p, [&] {
        pdf__set_parameter(p, "FontAFM", "Foo=foo.afm"); }), 0) << errmsg(p);

    /* the entries in the order added, after any default ones */
    std::vector<std::string> entries;
    // For these keys the modifier is the number of an entry, counted from 1. The limit of 100 ends
    // the loop even if the empty text that marks the end never came.
    for (int n = 1; n < 100; n++) {
        EXPECT_EQ(raised(p, [&] { v = pdf__get_parameter(p, "SearchPath", n); }),
                  0);
        if (*v == 0)
            break;
        // Stored as a std::string, which copies the text before v is set again in the next turn.
        entries.push_back(v);
    }
    // Must be an ASSERT: with fewer than two entries, size() - 2 below would wrap around to a huge
    // index.
    ASSERT_GE(entries.size(), 2u);
    // Counted from the end, because an unknown number of default entries may stand in front.
    EXPECT_EQ(entries[entries.size() - 2], "/a");
    EXPECT_EQ(entries.back(), "/b");
    EXPECT_EQ(raised(p, [&] { v = pdf__get_parameter(p, "FontAFM", 1); }), 0);
    EXPECT_STREQ(v, "Foo=foo.afm");
    // A number past the last entry gives an empty text and no error, which is what lets the loop
    // above find the end.
    EXPECT_EQ(raised(p, [&] { v = pdf__get_parameter(p, "FontAFM", 2); }), 0);
    EXPECT_STREQ(v, "");
}

TEST(ParamKeys, LaunchLinkCopiesAreReplaced)
{
    Context c;
    PDF *p = c.p;
    std::string value = "first";

    EXPECT_EQ(raised(p, [&] {
        pdf__set_parameter(p, "launchlink:parameters", value.c_str()); }), 0);
    // Changes the client's string after the call. A library that had kept just the pointer would
    // no longer find "first" there.
    value = "changed";
    ASSERT_NE(p->launchlink_parameters, nullptr);
    EXPECT_STREQ(p->launchlink_parameters, "first");
    EXPECT_EQ(raised(p, [&] {
        pdf__set_parameter(p, "launchlink:parameters", "second"); }), 0);
    // A second setting takes the place of the first one; the texts are not joined.
    EXPECT_STREQ(p->launchlink_parameters, "second");
    EXPECT_EQ(raised(p, [&] {
        pdf__set_parameter(p, "launchlink:operation", "open"); }), 0);
    EXPECT_EQ(raised(p, [&] {
        pdf__set_parameter(p, "launchlink:defaultdir", "/tmp"); }), 0);
    // The three launch link keys are stored apart from each other.
    EXPECT_STREQ(p->launchlink_operation, "open");
    EXPECT_STREQ(p->launchlink_defaultdir, "/tmp");
}

TEST(ParamKeys, ViewerPreferenceKeys)
{
    static const struct {
        const char *key, *value;
        int err;
        // NULL means that nothing may be collected, either because the value is refused or
        // because, as with "fitwindow" set to "false", there is nothing to ask for.
        const char *option;     /* expected in the collected list */
    } cases[] = {
        {"hidetoolbar", "true", 0, "hidetoolbar"},
        {"fitwindow", "false", 0, NULL},
        {"nonfullscreenpagemode", "useoutlines", 0,
         "nonfullscreenpagemode bookmarks"},
        {"nonfullscreenpagemode", "UseThumbs", 0,
         "nonfullscreenpagemode thumbnails"},
        {"nonfullscreenpagemode", "bookmarks", 1206, NULL},
        {"direction", "r2l", 0, "direction r2l"},
        {"direction", "up", 1206, NULL},
        {"viewarea", "crop", 0, "viewarea crop"},
        {"printclip", "Media", 0, "printclip media"},
        {"viewclip", "paper", 1206, NULL},
        {"centerwindow", "sure", 1104, NULL},
    };

    for (const auto &tc : cases) {
        Context c;
        PDF *p = c.p;
        SCOPED_TRACE(std::string(tc.key) + " " + tc.value);
        // The collected list is kept in the document record, so a document has to be begun first.
        enter(p, pdf_state_document);
        EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, tc.key, tc.value); }),
                  tc.err) << errmsg(p);
        // The old keywords are turned into those of the option list: "useoutlines" becomes
        // "bookmarks", and "UseThumbs" becomes "thumbnails". The new word "bookmarks" is itself
        // refused as a value of the old key. Other keywords are written in lower case, so "Media"
        // gives "media".
        const char *vp = p->document != NULL
                             ? p->document->viewerpreferences
                             : NULL;
        if (tc.option != NULL) {
            // Has to stop the test, since the comparison after it needs a text.
            ASSERT_NE(vp, nullptr);
            EXPECT_STREQ(vp, tc.option);
        } else {
            EXPECT_TRUE(vp == NULL || *vp == 0) << vp;
        }
    }
}

TEST(ParamKeys, DocumentSettersAreReached)
{
    Context c;
    PDF *p = c.p;

    // "flush" is allowed in all scopes and is kept in the context itself, so this works before a
    // document is begun.
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "flush", "heavy"); }), 0)
        << errmsg(p);
    EXPECT_EQ(p->flush, pdc_flush_heavy);
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "flush", "often"); }),
              1206);
    // From here on the values go into the document record, which p->document reaches after this
    // call.
    enter(p, pdf_state_document);
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "openmode", "fullscreen"); }),
              0) << errmsg(p);
    EXPECT_EQ(p->document->openmode, openmode_fullscreen);
    EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "openmode", "wide"); }),
              1206);
    // The text is kept in the field uri, under another name than the key's.
    EXPECT_EQ(raised(p, [&] {
        pdf__set_parameter(p, "base", "http://example.invalid/"); }), 0);
    EXPECT_STREQ(p->document->uri, "http://example.invalid/");
}

/* ---- page keys ---------------------------------------------------------------- */

TEST(PageKeys, SizeAndBoxesOfTheCurrentPage)
{
    Context c;
    PDF *p = c.p;
    // A real page is needed, not just the page state, because the size and box keys read and write
    // its record.
    ASSERT_TRUE(open_page(p)) << errmsg(p);
    double d = -1;

    EXPECT_EQ(raised(p, [&] { d = pdf__get_value(p, "pagewidth", 0); }), 0);
    EXPECT_EQ(d, 200);
    EXPECT_EQ(raised(p, [&] { d = pdf__get_value(p, "PageHeight", 0); }), 0);
    EXPECT_EQ(d, 300);
    /* below 3 warns and is used anyway; 0 warns and is refused */
    EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "pagewidth", 2); }), 0);
    EXPECT_EQ(raised(p, [&] { d = pdf__get_value(p, "pagewidth", 0); }), 0);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "pagewidth", 0); }), 1208);
    EXPECT_EQ(raised(p, [&] { d = pdf__get_value(p, "pagewidth", 0); }), 0);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "pagewidth", 612); }), 0);

    /* a box that does not exist reads 0; setting one corner creates it */
    EXPECT_EQ(raised(p, [&] { d = pdf__get_value(p, "CropBox/llx", 0); }), 0);
    EXPECT_EQ(d, 0);
    // The corners not given are 0, so the box is now 0 0 50 0. The reading of CropBox/ury below
    // confirms it.
    EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "CropBox/urx", 50); }), 0);
    EXPECT_EQ(raised(p, [&] { d = pdf__get_value(p, "CropBox/urx", 0); }), 0);
    EXPECT_EQ(d, 50);
    EXPECT_EQ(raised(p, [&] { d = pdf__get_value(p, "CropBox/ury", 0); }), 0);
    EXPECT_EQ(d, 0);
    static const char *const boxkeys[] = {
        "BleedBox/llx", "BleedBox/lly", "BleedBox/urx", "BleedBox/ury",
        "TrimBox/llx", "TrimBox/lly", "TrimBox/urx", "TrimBox/ury",
        "ArtBox/llx", "ArtBox/lly", "ArtBox/urx", "ArtBox/ury"};
    // The twelve corners get the values 1 to 12. As they all differ, a key that reached the wrong
    // box or the wrong corner would show up when reading.
    double v = 1;
    for (const char *k : boxkeys) {
        EXPECT_EQ(raised(p, [&] { pdf__set_value(p, k, v); }), 0) << k;
        v += 1;
    }
    v = 1;
    // Reading starts after all values are written, so a later write that overwrote an earlier
    // corner is found too.
    for (const char *k : boxkeys) {
        EXPECT_EQ(raised(p, [&] { d = pdf__get_value(p, k, 0); }), 0) << k;
        EXPECT_EQ(d, v) << k;
        v += 1;
    }

}

/* a change of compression on the page starts a new content stream; setting
 * the level in force changes nothing */
TEST(PageKeys, CompressOnThePageStartsANewStream)
{
    Context c;
    PDF *p = c.p;
    ASSERT_TRUE(open_page(p)) << errmsg(p);

    // The document's level is 6, so 0 is a real change: the stream begun with the page ends and a
    // second one follows.
    EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "compress", 0); }), 0)
        << errmsg(p);
    EXPECT_EQ(pdc_get_compresslevel(p->out), 0);
    // The level is already 0, so no third stream may appear; the count of dictionaries below would
    // show it.
    EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "compress", 0); }), 0);
    long size = 0;
    const char *buf = NULL;
    // The document was begun without a file name, so its bytes are fetched from memory. They are
    // complete only after the page and then the document have been ended.
    ASSERT_EQ(raised(p, [&] {
        pdf__end_page_ext(p, "");
        pdf__end_document(p, "");
        buf = pdf__get_buffer(p, &size);
    }), 0) << errmsg(p);
    // Built with an explicit size, because compressed data can contain zero bytes at which a plain
    // C string would end.
    const std::string pdf(buf, (size_t) size);
    /* two content streams, the first compressed at the document's level,
     * the second at level 0 */
    std::vector<std::string> dicts;
    // Looks for dictionaries that start with the length entry and cuts each out up to the word
    // "stream" that follows it.
    for (size_t q = pdf.find("<</Length"); q != std::string::npos;
         q = pdf.find("<</Length", q + 1))
        dicts.push_back(pdf.substr(q, pdf.find("stream", q) - q));
    ASSERT_EQ(dicts.size(), 2u) << pdf;
    EXPECT_NE(dicts[0].find("/Filter/FlateDecode"), std::string::npos);
    EXPECT_EQ(dicts[1].find("/Filter"), std::string::npos);
    /* the page's /Contents is an array (direct or by reference) of both */
    size_t at = pdf.find("/Contents");
    ASSERT_NE(at, std::string::npos);
    // The 9 is the length of "/Contents". The rest of that line is either the array itself or a
    // reference to it.
    std::string list = pdf.substr(at + 9, pdf.find('\n', at) - at - 9);
    // Without a bracket it is a reference, which is followed to its object. From " 5 0 R" the
    // number 5 is taken and "\n5 0 obj\n" is searched for. The newline in front keeps object 15
    // from matching.
    if (list.find('[') == std::string::npos) {
        const std::string obj =
            "\n" + list.substr(list.find_first_not_of(' '),
                               list.find(" 0 R") - list.find_first_not_of(' '))
            + " 0 obj\n";
        size_t o = pdf.find(obj);
        ASSERT_NE(o, std::string::npos) << list;
        // Takes the text between the object's first line and its "endobj", which is where the
        // array stands.
        list = pdf.substr(o + obj.size(),
                          pdf.find("endobj", o) - o - obj.size());
    }
    int refs = 0;
    // Each reference ends in " R", so "[5 0 R 7 0 R]" counts as 2.
    for (size_t q = list.find(" R"); q != std::string::npos;
         q = list.find(" R", q + 1))
        refs++;
    EXPECT_EQ(refs, 2) << list;
}

TEST(PageKeys, TopdownPagesKeepTheirSize)
{
    Context c;
    PDF *p = c.p;
    // The order matters: "topdown" can be set in document scope only, so it has to come between
    // the document and the page.
    if (raised(p, [&] {
            pdf__begin_document(p, NULL, 0, "");
            pdf__set_parameter(p, "topdown", "true");
            pdf__begin_page_ext(p, 200, 300, "");
        }) != 0 || PDF_GET_STATE(p) != pdf_state_page)
        FAIL() << errmsg(p);

    // On an ordinary page a width of 0 gives 1208, as shown above. The 2114 here means that a
    // topdown page refuses the change before the number itself is looked at.
    EXPECT_EQ(raised(p, [&] { pdf__set_value(p, "pagewidth", 0); }), 2114);
}

/* ---- left-out features ---------------------------------------------------------- */

TEST(ParamKeys, LeftOutFeaturesWarnOrRefuse)
{
    /* these only warn: logged under "warning", the call succeeds */
    static const struct {
        const char *key;
        // Selects the setter, as the keys with a number setter do not take a text.
        bool number;
        int warn;
    } warned[] = {
        {"kerning", false, 2002},      {"subsetlimit", true, 2004},
        {"subsetminsize", true, 2004}, {"autosubsetting", false, 2012},
        {"autocidfont", false, 2012},  {"unicodemap", false, 2012},
        {"autospace", false, 2024},    {"glyphcheck", false, 2029},
        {"charref", false, 2030},      {"escapesequence", false, 2031},
        {"honorlang", false, 2035},
    };
    const std::string log = temp_name("params", "warn") + ".log";
    {
        Context c;
        PDF *p = c.p;
        // Switches on the warning class, as the texts checked below are looked for in the log and
        // not in the return of the calls.
        pdc_set_logg_options(p->pdc, ("header=false filename={" + log +
                                      "} classes={warning=1}").c_str());
        for (const auto &w : warned) {
            int e = raised(p, [&] {
                if (w.number)
                    pdf__set_value(p, w.key, 10);
                else
                    pdf__set_parameter(p, w.key, "true");
            });
            // The warning must not turn into an error: the client's program goes on as if the
            // setting had been taken.
            EXPECT_EQ(e, 0) << w.key;
        }
    }
    const std::string t = slurp(log);
    std::remove(log.c_str());
    // Eight texts cover the eleven keys, because some keys share a warning: the two subset keys
    // have 2004 in common, and three more share 2012.
    for (const char *m : {"Kerning not supported in Folvex Vosk",
                          "Subsetting not supported in Folvex Vosk",
                          "Unicode and glyph id addressing not supported",
                          "Tagged PDF not supported in Folvex Vosk",
                          "Glyph check not supported in Folvex Vosk",
                          "Character references not supported",
                          "Escape sequences not supported",
                          "LANG environment variable not supported"})
        EXPECT_NE(t.find(m), std::string::npos) << m << "\n" << t;

    /* a request for protection or PDF/X is refused, never silently dropped */
    static const struct {
        const char *key;
        int err;
    } refused[] = {
        {"userpassword", 2000},
        {"masterpassword", 2000},
        {"permissions", 2000},
        {"pdfx", 2006},
    };
    for (const auto &r : refused) {
        // A new context starts in object scope, the one scope where these four keys may be set.
        Context c;
        PDF *p = c.p;
        EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, r.key, "secret"); }),
                  r.err) << r.key;
    }
}

/* ---- logging keys --------------------------------------------------------------- */

TEST(ParamKeys, TracefileKeepsBlanksAndBracesInTheName)
{
    // Blanks and braces have a meaning in the option list that carries the log file name, so a
    // name containing them shows whether it is passed on unharmed.
    const std::string dir = temp_name("params", "dir with {braces}");
    const std::string log = dir + ".log";
    {
        Context c;
        PDF *p = c.p;
        EXPECT_EQ(raised(p, [&] {
            pdf__set_parameter(p, "tracefile", log.c_str()); }), 0)
            << errmsg(p);
        EXPECT_EQ(raised(p, [&] {
            // The user class has to be on, or the message set by "logmsg" would not be written.
            pdf__set_parameter(p, "logging", "classes={user=1}"); }), 0)
            << errmsg(p);
        EXPECT_EQ(raised(p, [&] {
            // The text contains a percent sign and "%s". It has to arrive as it is, not be used as
            // a format, which would look for arguments that were not passed.
            pdf__set_parameter(p, "logmsg", "100% {done} %s"); }), 0);
    }
    const std::string t = slurp(log);
    std::remove(log.c_str());
    EXPECT_NE(t.find("100% {done} %s"), std::string::npos) << t;
}

TEST(ParamKeys, TraceSwitchesLoggingOnAndOff)
{
    const std::string log = temp_name("params", "trace") + ".log";
    {
        Context c;
        PDF *p = c.p;
        pdc_set_logg_options(p->pdc, ("header=false filename={" + log +
                                      "} classes={user=1}").c_str());
        // Silences the log while leaving its file and classes set up, so that "trace" with "true"
        // can later go on with the same file.
        EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "trace", "false"); }),
                  0);
        EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "logmsg", "hidden"); }),
                  0);
        EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "trace", "true"); }),
                  0);
        EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "logmsg", "shown"); }),
                  0);
        // "trace" takes a boolean, so the word "on" is refused.
        EXPECT_EQ(raised(p, [&] { pdf__set_parameter(p, "trace", "on"); }),
                  1104);
    }
    const std::string t = slurp(log);
    std::remove(log.c_str());
    // The first message must be absent and the second present. Either check alone would also pass
    // if "trace" had no effect or if logging stayed off.
    EXPECT_EQ(t.find("hidden"), std::string::npos) << t;
    EXPECT_NE(t.find("shown"), std::string::npos) << t;
}

/* ---- the public setters ---------------------------------------------------------- */

/* Runs body inside a client try level; true when an exception reached the
 * level.  body must not own objects with destructors: the jump skips it. */
template <class F>
bool client_raised(PDF *p, F body)
{
    // setjmp returns 0 the first time, and body runs. When an error jumps back here it returns
    // another value, and control goes on to pdf_catch without running body again.
    if (setjmp(pdf_jbuf(p)->jbuf) == 0)
        body();
    // Reached both with and without an error, so the try level opened by pdf_jbuf is closed either
    // way.
    return pdf_catch(p) != 0;
}

TEST(ParamApi, SettersAndGettersThroughTheInterface)
{
    const std::string log = temp_name("params", "api") + ".log";
    // The public interface is tried with a context from PDF_new instead of the fixture's, so this
    // test has to delete it itself.
    PDF *p = PDF_new();
    ASSERT_NE(p, nullptr);
    char ptr[64];
    // The trace lines name the context by its address. Its text is made now, as p is deleted
    // before the log is read.
    std::snprintf(ptr, sizeof ptr, "%p", (void *) p);

    pdc_set_logg_options(p->pdc, ("header=false filename={" + log +
                                  "} classes={api=1}").c_str());
    EXPECT_FALSE(client_raised(p, [&] {
        PDF_set_parameter(p, "errorpolicy", "return");
        PDF_set_value(p, "floatdigits", 5);
        PDF_set_parameter(p, "logmsg", NULL);   /* NULL counts as "" */
    })) << PDF_get_errmsg(p);
    EXPECT_STREQ(PDF_get_parameter(p, "errorpolicy", 0), "return");
    EXPECT_EQ(PDF_get_value(p, "floatdigits", 0), 5);
    // The table gives "version" and "major" no getter, and the internal getters refuse them with
    // 1220. The public functions answer them all the same, so they must handle these keys before
    // they use the table.
    EXPECT_STREQ(PDF_get_parameter(p, "version", 0), "7.0.5");
    EXPECT_EQ(PDF_get_value(p, "MAJOR", 0), 7);

    /* an error reaches the client's try level */
    EXPECT_TRUE(client_raised(p, [&] {
        // The context is still in object scope, where "compress" may not be set.
        PDF_set_value(p, "compress", 5);
    }));
    // The number and the function name can still be read after the exception has been caught.
    EXPECT_EQ(PDF_get_errnum(p), 2124);
    EXPECT_STREQ(PDF_get_apiname(p), "PDF_set_value");
    // Comes before the log is read, so that its last lines are written out.
    PDF_delete(p);

    const std::string t = slurp(log);
    std::remove(log.c_str());
    const std::string P(ptr);
    // This line is compared up to its end, with the closing bracket and newline. The two checks
    // after it stop behind the last argument and leave open what follows.
    EXPECT_NE(t.find("PDF_set_parameter(p_" + P +
                     ", \"errorpolicy\", \"return\")\n"),
              std::string::npos) << t;
    EXPECT_NE(t.find("PDF_set_value(p_" + P + ", \"floatdigits\", 5"),
              std::string::npos) << t;
    EXPECT_NE(t.find("PDF_get_parameter(p_" + P +
                     ", \"errorpolicy\", 0"), std::string::npos) << t;
}

// No try level is set up here, as there is no context to hold one. Reaching the end of the test is
// part of the check.
TEST(ParamApi, NullContext)
{
    /* the setters refuse an invalid context without crashing */
    PDF_set_parameter(NULL, "errorpolicy", "return");
    PDF_set_value(NULL, "compress", 1);
    // This key is answered without a context, so even NULL gives a proper text.
    EXPECT_STREQ(PDF_get_parameter(NULL, "qxi", 0), "false");
}

} /* namespace */
