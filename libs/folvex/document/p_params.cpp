/* Parameters: the descriptor table, the key lookup with its scope check,
 * the four workers and the value checkers.  What each key does lives in
 * p_paramkeys.cpp. */
#include <algorithm>
#include <array>
#include <cstring>

#include "p_params.h"
#include "p_intern.h"
#include "p_util.h"
#include "pc_core.h"
#include "pc_logging.h"
#include "pc_optparse.h"
#include "pc_output.h"
#include "pc_util.h"

// Turns one list entry into a table initializer. The id is dropped, so a row is tied to its parm_
// number by position alone.
#define PDF_PARM_ROW(id, name, mz, cs, dep, sc)                              \
    {name, (pdc_bool) (mz), (pdc_bool) (cs), dep, sc},

const pdf_parm_descr pdf_parms[] = {PDF_PARAMETER_LIST(PDF_PARM_ROW)};

#undef PDF_PARM_ROW

static_assert(sizeof(pdf_parms) / sizeof(pdf_parms[0]) == PDF_PARAMETER_COUNT,
              "one descriptor per key");

/* ---- lookup ---------------------------------------------------------------- */

/* the keys in name order, without case; among equal names the first row
 * comes first, as a scan of the table would find it */
static const std::array<short, PDF_PARAMETER_COUNT> &parms_by_name()
{
    // Built on the first call and then shared by all documents, which works because the table is
    // constant. The table itself stays in row order, since the parm_ numbers index it; just this
    // list of row numbers is sorted.
    static const std::array<short, PDF_PARAMETER_COUNT> order = [] {
        std::array<short, PDF_PARAMETER_COUNT> o{};
        for (int i = 0; i < PDF_PARAMETER_COUNT; i++)
            o[(size_t) i] = (short) i;
        std::stable_sort(o.begin(), o.end(), [](short a, short b) {
            return pdc_stricmp(pdf_parms[a].name, pdf_parms[b].name) < 0;
        });
        return o;
    }();
    return order;
}

int pdf_get_index(PDF *p, const char *key, pdc_bool setpar)
{
    int i;

    if (key == NULL || *key == '\0') {
        pdc_error(p->pdc, 1100, "key", 0, 0, 0);
        return -1;
    }

    const auto &order = parms_by_name();
    // The search must compare names exactly as the sort did, or it could miss keys. It finds the
    // first name not below the key, which for an unknown key is the next name or the end, hence
    // the equality test that follows.
    auto at = std::lower_bound(order.begin(), order.end(), key,
                               [](short row, const char *k) {
                                   return pdc_stricmp(pdf_parms[row].name, k) <
                                          0;
                               });
    i = at != order.end() && pdc_stricmp(pdf_parms[*at].name, key) == 0
            ? *at
            : PDF_PARAMETER_COUNT;

    if (i == PDF_PARAMETER_COUNT) {
        pdc_error(p->pdc, 1202, key, 0, 0, 0);
        return -1;
    }

    // Setting a key is checked against its scope in every case; reading is checked where the row
    // asks for it.
    if (setpar || pdf_parms[i].check_scope) {
        int state = (int) PDF_GET_STATE(p);

        // Scopes are bit masks, so a row may allow several states, and one common bit is enough.
        // The glyphignore state passes whatever the row says.
        if ((state & pdf_parms[i].scope) == 0 && state != pdf_state_glyphignore) {
            pdc_error(p->pdc, setpar ? 2124 : 2122, key,
                      pdf_current_scope(p), 0, 0);
            return -1;
        }
    }

    // The sign selects the message: above 0 it is the release that deprecated the key, below 0 the
    // key is unsupported, and 0 logs nothing. The lookup succeeds in each case.
    if (pdf_parms[i].deprecated > 0)
        pdc_logg_cond(p->pdc, 2, trc_api,
                      "[Parameter \"%s\" is deprecated since Folvex %d]\n",
                      key, pdf_parms[i].deprecated);
    else if (pdf_parms[i].deprecated < 0)
        pdc_logg_cond(p->pdc, 2, trc_api,
                      "[Parameter \"%s\" is unsupported]\n", key);

    return i;
}

/* ---- workers ----------------------------------------------------------------- */

void pdf__set_parameter(PDF *p, const char *key, const char *value)
{
    int i = pdf_get_index(p, key, pdc_true);

    if (i < 0)
        return;
    // The key setters walk through the value and dereference it without a test, so NULL is
    // replaced by an empty string here.
    if (value == NULL)
        value = "";

    if (!pdf_set_parameter_key(p, i, key, value))
        pdc_error(p->pdc, 1202, key, 0, 0, 0);
}

void pdf__set_value(PDF *p, const char *key, double value)
{
    int i = pdf_get_index(p, key, pdc_true);

    if (i < 0)
        return;

    // Must come before the key setter, which converts the number to an int.
    pdc_check_number(p->pdc, "value", value);

    if (!pdf_set_value_key(p, i, key, value))
        pdc_error(p->pdc, 1202, key, 0, 0, 0);
}

/* The modifier checks shared by the two getters: the row's zero rule, and
 * for keys that take a handle its conversion and validation.  Returns the
 * integer modifier; false in *ok when an error was (ignorably) raised. */
static int pdf_get_modifier(PDF *p, int i, const char *key, double mod,
                            pdc_bool asvalue, pdc_bool *ok)
{
    /* a modifier beyond the int range can name no handle: clamp it before
     * the conversion, which would otherwise be undefined */
    int imod;
    int htype;

    // NaN fails both range comparisons and is caught by the self-comparison, which gives 0.
    if (mod >= 2147483647.0)
        imod = 2147483647;
    else if (mod <= -2147483648.0)
        imod = (-2147483647 - 1);
    else if (mod != mod)
        imod = 0;
    else
        imod = (int) mod;

    *ok = pdc_false;

    // Tests the modifier as given and not the converted one, so 0.5 is refused although it would
    // truncate to 0.
    if (pdf_parms[i].mod_zero && mod != 0) {
        pdc_error(p->pdc, asvalue ? 1208 : 1206,
                  pdc_errprintf(p->pdc, "%f", mod), key, 0, 0);
        return 0;
    }

    htype = pdf_parm_handletype(i);
    if (htype >= 0) {
        // Callers count handles from 1 in this mode, so handle 1 becomes index 0. The lowest int
        // is left alone because subtracting from it would overflow.
        if (htype != pdc_stringhandle && p->pdc->hastobepos &&
            imod != (-2147483647 - 1))
            imod--;
        // A nonzero result marks a bad handle. pdf_check_handle is then called on the same handle,
        // and ok stays false so that the getter stops.
        if (pdf_check_opt_handle(p, imod, (pdc_opttype) htype) != 0) {
            pdf_check_handle(p, imod, (pdc_opttype) htype);
            return 0;
        }
    }

    *ok = pdc_true;
    return imod;
}

const char *pdf__get_parameter(PDF *p, const char *key, double mod)
{
    const char *result = NULL;
    pdc_bool ok;
    int imod;
    int i = pdf_get_index(p, key, pdc_false);

    if (i < 0)
        return "";

    imod = pdf_get_modifier(p, i, key, mod, pdc_false, &ok);
    if (!ok)
        return "";

    if (!pdf_get_parameter_key(p, i, key, imod, &result)) {
        pdc_error(p->pdc, 1220, key, 0, 0, 0);
        return "";
    }

    // Callers receive a string and not NULL on every path. It may be the library's own storage,
    // such as the binding name, so they must not free it.
    return result != NULL ? result : "";
}

double pdf__get_value(PDF *p, const char *key, double mod)
{
    double result = 0;
    pdc_bool ok;
    int imod;
    int i = pdf_get_index(p, key, pdc_false);

    if (i < 0)
        return 0;

    imod = pdf_get_modifier(p, i, key, mod, pdc_true, &ok);
    if (!ok)
        return 0;

    // False means that the key has no numeric reading, for example a key that yields text, and is
    // reported with 1220.
    if (!pdf_get_value_key(p, i, key, imod, &result)) {
        pdc_error(p->pdc, 1220, key, 0, 0, 0);
        return 0;
    }

    return result;
}

/* ---- value checkers ------------------------------------------------------------- */

pdc_bool pdf_bool_value(PDF *p, const char *key, const char *value)
{
    // Case does not matter. Anything else, NULL included, raises 1104 and counts as false.
    if (value != NULL) {
        if (pdc_stricmp(value, "true") == 0)
            return pdc_true;
        if (pdc_stricmp(value, "false") == 0)
            return pdc_false;
    }

    pdc_error(p->pdc, 1104, key, value != NULL ? value : "", 0, 0);
    return pdc_false;
}

double pdf_value(PDF *p, const char *key, double value, int minver)
{
    // The value plays no part in the test and is returned unchanged, so that a call can stand in
    // an assignment.
    if (p->compatibility < minver)
        pdc_error(p->pdc, 1214, key, pdc_get_pdfversion(p->pdc, minver), 0,
                  0);
    return value;
}

double pdf_pos_value(PDF *p, const char *key, double value, int minver)
{
    (void) pdf_value(p, key, value, minver);

    // Zero is refused along with negative numbers. The version was checked first, so its error
    // takes precedence.
    if (value <= 0)
        pdc_error(p->pdc, 1208, pdc_errprintf(p->pdc, "%f", value), key, 0,
                  0);
    return value;
}
