/* Option lists: the parser (pdc_parse_optionlist) and the reading of its
 * results.
 *
 * The list is cut into items by the string-list splitter with brace
 * grouping; each item is an option name, matched against the definition
 * table, followed by its value item (booleans may stand alone).  A value
 * item is cut into the option's values, which are checked and stored in
 * one array per option.  The records live in temporary memory of the
 * current interface call; their destructor frees every value that no
 * caller has taken over. */
#include "pc_optparse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pc_chartabs.h"
#include "pc_file.h"
#include "pc_geom.h"
#include "pc_logging.h"
#include "pc_output.h"
#include "pc_unicode.h"
#include "pc_util.h"

// Bytes per value, indexed by pdc_opttype, so the rows have to follow the order of that enum. The
// parser sizes its value arrays by this table, and memo_copy() and pdc_get_optvalues() copy by it.
// The handle rows are 4 because parse_number() stores handles as int.
const int pdc_typesizes[PDC_OPT_NTYPES] = {
    (int) sizeof(pdc_bool),     /* boolean */
    (int) sizeof(char *),       /* string */
    (int) sizeof(int),          /* keyword */
    (int) sizeof(int),          /* integer */
    (int) sizeof(float),        /* float */
    (int) sizeof(double),       /* double */
    (int) sizeof(pdc_scalar),   /* scalar */
    (int) sizeof(int),          /* unichar */
    (int) sizeof(pdc_polyline), /* polyline */
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4  /* handles */
};

namespace {

/* the bit of an option name in pdc_resopt.givenbits */
pdc_ulong option_bit(const char *name)
{
    /* the first two bytes and the third from the end tell most names of a
     * table apart; a shared bit only costs a search */
    const unsigned char *c = (const unsigned char *) name;
    // The parser and find_option() have to use this same function: a clear bit proves that a name
    // was not given, a set bit proves nothing. For "xy" h goes from 120 to 120 * 31 + 121 = 3841
    // and then to 3841 * 31 + 120 + 2 = 119193, which gives bit 25. A name of two bytes has no
    // third from the end and takes its first byte again.
    unsigned h = c[0];
    if (c[0] != 0 && c[1] != 0) {
        size_t n = std::strlen(name);
        h = h * 31 + c[1];
        h = h * 31 + c[n > 2 ? n - 3 : 0] + (unsigned) n;
    }
    return (pdc_ulong) 1 << (h % 64);
}

/* separators of the list's items ('=' too) and of values */
const char opt_list_separators[] = "\f\n\r\t\v =";
const char opt_value_separators[] = PDC_SPLIT_SEPARATORS;

/* longest text quoted in a message */
const int opt_maxquote = 256;

const char opt_utf8_bom[] = "\xEF\xBB\xBF";

/* rows with one of these flags need the checks across options */
const pdc_uint32 opt_crossflags =
    pdc_optflag_required | pdc_optflag_yieldprev1 | pdc_optflag_yieldprev2 |
    pdc_optflag_needprev1 | pdc_optflag_needprev2;

const char opt_caller[] = "pdc_parse_optionlist";

inline bool has_bom(const char *s)
{
    // strncmp() stops at a zero byte, so a text shorter than the mark is not read past its end.
    return s != NULL && std::strncmp(s, opt_utf8_bom, 3) == 0;
}

/* a copy of an 8-bit text that ends in PDC_TEXT_PAD zero bytes */
char *opt_strdup(pdc_core *pdc, const char *text)
{
    return pdc_strdup_padded(pdc, text, std::strlen(text), pdc_false,
                             opt_caller);
}

inline bool is_handle(pdc_opttype type)
{
    // Holds only while the handle types stand together in pdc_opttype, with these two at the ends.
    return type >= pdc_3ddatahandle && type <= pdc_stringhandle;
}

/* the client record's largest valid handle of a handle type */
int client_maxhandle(const pdc_clientdata *cd, pdc_opttype type)
{
    // Member pointers in the order of the handle types; the distance of type from pdc_3ddatahandle
    // picks the field. A new handle type needs its entry at the same place, and a type that is no
    // handle would index outside the table.
    static int pdc_clientdata::*const maxima[] = {
        &pdc_clientdata::max3ddata,     &pdc_clientdata::max3dview,
        &pdc_clientdata::maxaction,     &pdc_clientdata::maxbookmark,
        &pdc_clientdata::maxcolor,      &pdc_clientdata::maxdocument,
        &pdc_clientdata::maxfont,       &pdc_clientdata::maxgstate,
        &pdc_clientdata::maxiccprofile, &pdc_clientdata::maximage,
        &pdc_clientdata::maxlayer,      &pdc_clientdata::maxpage,
        &pdc_clientdata::maxpattern,    &pdc_clientdata::maxshading,
        &pdc_clientdata::maxtable,      &pdc_clientdata::maxtemplate,
        &pdc_clientdata::maxtextflow,   &pdc_clientdata::maxstring,
    };
    return cd->*maxima[type - pdc_3ddatahandle];
}

/* A string list of the splitter, freed however the parser is left. */
struct opt_stringlist {
    pdc_core *pdc;
    char **list = NULL;
    int count = 0;

    explicit opt_stringlist(pdc_core *p) : pdc(p) {}
    ~opt_stringlist() { release(); }
    // Two copies would free the same list.
    opt_stringlist(const opt_stringlist &) = delete;
    opt_stringlist &operator=(const opt_stringlist &) = delete;

    int split(const char *text, const char *separators, int flags)
    {
        // Dropping the old list first lets one object serve for option after option. A text that
        // cannot be split gives a negative count, which the callers test.
        release();
        count = pdc_split_stringlist(pdc, text, separators, flags, &list);
        return count;
    }
    void release()
    {
        if (list != NULL) {
            char **l = list;
            // Cleared before the call, so that a second release(), such as the destructor's, finds
            // nothing to free.
            list = NULL;
            pdc_cleanup_stringlist(pdc, l);
        }
        count = 0;
    }
};

/* A value error, formatted only when it is reported (the message
 * parameters share the core's four rotating buffers). */
struct opt_error {
    // Tells where $3 comes from: p3num for integer and number, p3text for text.
    enum p3kind { none, integer, number, text };

    int errnum = 0;
    // Not owned: the text has to live until report() has run.
    const char *value = NULL;   /* $2: the value text */
    const char *p2text = NULL;  /* $2 when no value text applies */
    p3kind kind = none;
    double p3num = 0;
    const char *p3text = NULL;

    void set(int num, const char *val)
    {
        *this = opt_error();
        errnum = num;
        value = val;
    }
    void set_num(int num, const char *val, p3kind k, double n)
    {
        set(num, val);
        // set() resets all fields, so these can be filled in only after it.
        kind = k;
        p3num = n;
    }
    void set_text(int num, const char *val, const char *t)
    {
        set(num, val);
        kind = text;
        p3text = t;
    }
};

struct opt_parser {
    pdc_core *pdc;
    // May be NULL; then handles are limited by the table's maxval alone and no PDF version is
    // checked.
    const pdc_clientdata *cd;
    pdc_bool verbose;
    bool logg5;
    // Set when the whole list starts with the UTF-8 mark; parse_string() then converts names as
    // UTF-8.
    bool listutf8;

    /* records the message of err for option name p1; throws when verbose */
    void report(const char *p1, const opt_error &err)
    {
        // Names and values are quoted up to 256 bytes. A p2text formatted beforehand uses one of
        // the rotating buffers, and no more than two others are taken for it here, so it is still
        // intact when pdc_set_errmsg() reads it.
        const char *a = p1 ? pdc_errprintf(pdc, "%.*s", opt_maxquote, p1)
                           : NULL;
        const char *b = NULL;
        if (err.value != NULL)
            b = pdc_errprintf(pdc, "%.*s", opt_maxquote, err.value);
        else if (err.p2text != NULL)
            b = err.p2text;
        const char *c = NULL;
        switch (err.kind) {
        case opt_error::integer:
            c = pdc_errprintf(pdc, "%d", (int) err.p3num);
            break;
        case opt_error::number:
            c = pdc_errprintf(pdc, "%g", err.p3num);
            break;
        case opt_error::text:
            c = err.p3text;
            break;
        case opt_error::none:
            break;
        }
        pdc_set_errmsg(pdc, err.errnum, a, b, c, NULL);
        // Raises the message just recorded. Without verbose it stays recorded, and the parser
        // returns NULL to its caller.
        if (verbose)
            pdc_error(pdc, -1, NULL, NULL, NULL, NULL);
    }

    void report_simple(int errnum, const char *p1, const char *p2 = NULL)
    {
        opt_error err;
        err.errnum = errnum;
        err.p2text = p2;
        report(p1, err);
    }

    int lookup_keyword(const pdc_defopt *def, const char *text) const
    {
        // A row without key list matches nothing, so callers may ask without testing for one.
        if (def->keylist == NULL)
            return pdc_code_notfound;
        if (def->flags & pdc_optflag_exactcase)
            return pdc_get_keycode(text, def->keylist);
        return pdc_get_keycode_ci(text, def->keylist);
    }

    bool parse_string(const pdc_defopt *def, pdc_resopt *rec, int k,
                      const char *T, opt_error &err);
    bool parse_number(const pdc_defopt *def, pdc_resopt *rec, int k,
                      char *T, double upper, opt_error &err);
    bool parse_polyline(const pdc_defopt *def, pdc_resopt *rec, int k,
                        const char *T, int &coord, opt_error &err);
    bool parse_value(const pdc_defopt *def, pdc_resopt *rec, int k, char *T,
                     double upper, int &coord, opt_error &err);
};

/* cuts a trailing '%' off T; true when there was one */
bool cut_percent(char *T)
{
    size_t len = std::strlen(T);
    if (len > 0 && T[len - 1] == '%') {
        // The text is changed in place, so the number parser afterwards sees "50" for "50%".
        T[len - 1] = 0;
        return true;
    }
    return false;
}

void set_pcbit(pdc_resopt *rec, int pos)
{
    // Position 10 is bit 2 of byte 1. Callers have to keep pos below PDC_MAX_PERCENTS.
    rec->pcbits[pos / 8] = (pdc_byte) (rec->pcbits[pos / 8] | (1u << (pos % 8)));
}

bool get_pcbit(const pdc_resopt *rec, int pos)
{
    return (rec->pcbits[pos / 8] >> (pos % 8)) & 1u;
}

bool opt_parser::parse_string(const pdc_defopt *def, pdc_resopt *rec, int k,
                              const char *T, opt_error &err)
{
    if (def->flags & pdc_optflag_noblanks) {
        // With NULL for the list only the pieces are counted; more than one means that the text
        // has a separator inside.
        if (pdc_split_stringlist(pdc, T, opt_value_separators, 0, NULL) > 1) {
            err.set(1426, T);
            return false;
        }
    }

    // The length is measured in bytes before any conversion. An error is only noted at this point:
    // an exception from the name conversion comes first, and the copy is put into the record,
    // where the cleanup finds it, before the error is returned.
    opt_error lenerr;
    double len = (double) std::strlen(T);
    if (len < def->minval)
        lenerr.set_num(1422, T, opt_error::integer, def->minval);
    else if (len > def->maxval)
        lenerr.set_num(1424, T, opt_error::integer, def->maxval);

    char *copy = NULL;
    if (def->flags & pdc_optflag_asname) {
        int flags = pdc_conv_add_mark | pdc_conv_utf8_out;
        if (listutf8 || has_bom(T))
            flags |= pdc_conv_name_utf8;
        /* the converter measures the name with pdc_strlen() too */
        char *padded = opt_strdup(pdc, T);
        // The padded copy belongs to no record, so an exception is caught to free it and then
        // passed on.
        bool thrown = pdc_try(pdc, [&] {
            copy = pdc_convert_name(pdc, padded, 0, flags);
        });
        pdc_free(pdc, padded);
        if (thrown)
            pdc_rethrow(pdc);
    } else {
        copy = opt_strdup(pdc, T);
    }
    ((char **) rec->val)[k] = copy;

    if (lenerr.errnum != 0) {
        err = lenerr;
        return false;
    }
    return true;
}

bool opt_parser::parse_number(const pdc_defopt *def, pdc_resopt *rec, int k,
                              char *T, double upper, opt_error &err)
{
    pdc_opttype type = def->type;
    // The order of the steps matters: keyword, percent sign, number, shift of handles, division by
    // 100, range, zero test, the client's own check. The limits of the table therefore apply to
    // the shifted and divided value; "50%" is compared as 0.5.
    bool isfloat = type == pdc_floatlist || type == pdc_doublelist ||
                   type == pdc_scalarlist;
    bool ishandle = is_handle(type);
    bool strhandle = type == pdc_stringhandle;
    double dz = 0;

    /* named values */
    if (!strhandle && def->keylist != NULL &&
        (!(def->flags & pdc_optflag_firstkeyword) || k == 0)) {
        // The code of a keyword is stored as it is and skips all the checks below, so a key list
        // may hold codes outside minval and maxval. With pdc_optflag_firstkeyword just the first
        // value may be a keyword.
        int code = lookup_keyword(def, T);
        if (code != pdc_code_notfound) {
            dz = code;
            goto store;
        }
        if (def->flags & pdc_optflag_keywordsonly) {
            err.set(1410, T);
            return false;
        }
    }

    {
        // The block keeps these variables out of the scope of the label store: C++ does not allow
        // a goto to jump past their initialisation.
        bool ispercent = false;
        bool toomany = false;
        // After the division 50% and 0.5 look alike, so a bit in the record remembers the sign for
        // pdc_is_lastopt_percent(). There are bits for PDC_MAX_PERCENTS values.
        if (!strhandle && (def->flags & pdc_optflag_percent) && cut_percent(T)) {
            if (k < PDC_MAX_PERCENTS) {
                set_pcbit(rec, k);
                ispercent = true;
            } else {
                toomany = true;
            }
        }

        if (isfloat) {
            if (!pdc_str2double(T, &dz)) {
                err.set(1412, T);
                return false;
            }
        } else if (def->minval >= 0) {
            // A row whose minval is not negative is read as unsigned, which admits values up to
            // 4294967295; a minus sign then fails as a bad number, not as a range error.
            pdc_uint32 uz = 0;
            if (!pdc_str2integer(T, PDC_INT_UNSIGNED, &uz)) {
                err.set(1412, T);
                return false;
            }
            dz = uz;
        } else {
            pdc_sint32 iz = 0;
            if (!pdc_str2integer(T, 0, &iz)) {
                err.set(1412, T);
                return false;
            }
            dz = iz;
        }
        // Reported only now, so a text that is no number at all gets error 1412 first.
        if (toomany) {
            err.set(1456, T);
            return false;
        }

        // With hastobepos the handles of the list count from 1 and are brought to counting from 0:
        // 1 becomes 0, and 0 becomes -1, which a minval of 0 refuses below. String and bookmark
        // handles keep their number.
        if (ishandle && !strhandle && type != pdc_bookmarkhandle &&
            pdc->hastobepos)
            dz -= 1;

        if (ispercent) {
            // These limits are tested on the percentage itself, before the division.
            if (def->flags & pdc_optflag_percentrange) {
                if (dz < 0) {
                    err.set(1417, T);
                    return false;
                }
                if (dz > 100) {
                    err.set(1419, T);
                    return false;
                }
            }
            dz /= 100;
        }

        // upper is the table's maxval or, for a handle with a client record, the client's current
        // maximum.
        if (dz < def->minval || dz > upper) {
            if (ishandle)
                err.set_text(1434, T, pdc_get_handletype(type));
            else if (dz < def->minval)
                err.set_num(1416, T, opt_error::number, def->minval);
            else
                err.set_num(1418, T, opt_error::number, upper);
            return false;
        }
        if ((def->flags & pdc_optflag_nonzero) && std::fabs(dz) < 1e-6) {
            err.set(1420, T);
            return false;
        }
        // Comes after the range test, so the callback is asked only about handles within the
        // limits. A nonzero answer refuses the handle.
        if (ishandle && cd != NULL && cd->check_handle != NULL &&
            cd->check_handle(cd->opaque, (int) dz, type) != 0) {
            err.set_text(1434, T, pdc_get_handletype(type));
            return false;
        }
    }

store:
    switch (type) {
    case pdc_floatlist:
        ((float *) rec->val)[k] = (float) dz;
        break;
    case pdc_doublelist:
    case pdc_scalarlist:
        ((double *) rec->val)[k] = dz;
        break;
    default:
        // Converting a negative double to an unsigned type is undefined, so negative values take
        // the plain cast. Values from 2147483648 on do not fit an int and go through pdc_uint32:
        // 4294967295 is stored as -1.
        if (dz < 0)
            ((int *) rec->val)[k] = (int) dz;
        else /* an unsigned reading keeps its bits */
            ((int *) rec->val)[k] = (int) (pdc_uint32) dz;
        break;
    }
    return true;
}

bool opt_parser::parse_polyline(const pdc_defopt *def, pdc_resopt *rec, int k,
                                const char *T, int &coord, opt_error &err)
{
    // One value holds all coordinates of a polyline and is split once more here. coord counts over
    // all polylines of the option because pcbits has one bit per coordinate: with {{0 0 10 10} {5
    // 5 8 8}} the second polyline starts at coordinate 4.
    opt_stringlist nums(pdc);
    int n = nums.split(T, opt_value_separators, 0);
    bool closed = (def->flags & pdc_optflag_closed) != 0;

    if (n % 2) {
        err.set(1442, NULL);
        return false;
    }
    if ((def->flags & pdc_optflag_box) && n != 4) {
        err.set(1452, T);
        return false;
    }
    // A closed polyline needs at least three points, which is six numbers.
    if (closed && n <= 4) {
        err.set(1458, T);
        return false;
    }

    pdc_polyline *pl = &((pdc_polyline *) rec->val)[k];
    // The closing point gets a place of its own: six numbers with pdc_optflag_closed give np = 4.
    int np = n / 2 + (closed ? 1 : 0);
    pl->np = n / 2;
    pl->p = NULL;
    // An empty value is a valid polyline of no points, with p left NULL.
    if (np == 0)
        return true;
    pl->p = (pdc_vector *) pdc_calloc(pdc, (size_t) np * sizeof(pdc_vector),
                                      opt_caller);
    pl->np = np;

    bool ok = true;
    int first = coord;
    // A bad number does not end the loop, so err is left with the last failure of this polyline.
    for (int i = 0; i < n; i++, coord++) {
        char *t = nums.list[i];
        double dz = 0;
        int code = lookup_keyword(def, t);
        // A named coordinate takes its code unchanged and gets no percent bit.
        if (code != pdc_code_notfound) {
            dz = code;
        } else {
            bool ispercent = false;
            if ((def->flags & pdc_optflag_percent) && cut_percent(t)) {
                if (coord < PDC_MAX_PERCENTS) {
                    set_pcbit(rec, coord);
                    ispercent = true;
                } else {
                    err.set(1456, t);
                    ok = false;
                }
            }
            if (!pdc_str2double(t, &dz)) {
                err.set(1412, t);
                ok = false;
            } else if (ispercent) {
                if ((def->flags & pdc_optflag_percentrange) && dz < 0) {
                    err.set(1417, t);
                    ok = false;
                } else if ((def->flags & pdc_optflag_percentrange) &&
                           dz > 100) {
                    err.set(1419, t);
                    ok = false;
                }
                dz /= 100;
            }
        }
        if (i % 2 == 0)
            pl->p[i / 2].x = dz;
        else
            pl->p[i / 2].y = dz;
    }
    if (closed) {
        // The first point is repeated together with its percent bits. For six numbers from
        // coordinate 0 on, point 3 equals point 0, and bits 6 and 7 repeat bits 0 and 1. coord
        // moves on by two, so the bits of the next polyline stay in step with the stored points.
        pl->p[np - 1] = pl->p[0];
        for (int c = 0; c < 2; c++, coord++) {
            if (first + c < PDC_MAX_PERCENTS && coord < PDC_MAX_PERCENTS &&
                get_pcbit(rec, first + c))
                set_pcbit(rec, coord);
        }
    }
    if (!ok) {
        /* the error refers to a number in nums, which dies here */
        if (err.value != NULL) {
            err.p2text = pdc_errprintf(pdc, "%.*s", opt_maxquote, err.value);
            err.value = NULL;
        }
    }
    return ok;
}

bool opt_parser::parse_value(const pdc_defopt *def, pdc_resopt *rec, int k,
                             char *T, double upper, int &coord, opt_error &err)
{
    // Each case fills slot k of rec->val, which the caller has allocated for all values of the
    // option. T may be changed on the way, as a percent sign is cut off in place.
    switch (def->type) {
    case pdc_booleanlist:
        if (pdc_stricmp(T, "true") == 0) {
            ((pdc_bool *) rec->val)[k] = pdc_true;
        } else if (pdc_stricmp(T, "false") == 0) {
            ((pdc_bool *) rec->val)[k] = pdc_false;
        } else {
            err.set(1408, T);
            return false;
        }
        return true;

    case pdc_stringlist:
        return parse_string(def, rec, k, T, err);

    case pdc_keywordlist: {
        int code = lookup_keyword(def, T);
        if (code == pdc_code_notfound) {
            err.set(1414, T);
            return false;
        }
        ((int *) rec->val)[k] = code;
        return true;
    }

    case pdc_unicharlist: {
        // The flags of the option serve as flags of the conversion as well, and keylist supplies
        // named characters. A negative result means that the text could not be read as a
        // character.
        int uv = pdc_string2unicode(pdc, T, (int) def->flags, def->keylist,
                                    pdc_false);
        if (uv < 0) {
            err.set(1415, T);
            return false;
        }
        if (uv < def->minval) {
            err.set_num(1416, T, opt_error::number, def->minval);
            return false;
        }
        if (uv > def->maxval) {
            err.set_num(1418, T, opt_error::number, def->maxval);
            return false;
        }
        ((int *) rec->val)[k] = uv;
        return true;
    }

    case pdc_polylinelist:
        return parse_polyline(def, rec, k, T, coord, err);

    default:
        return parse_number(def, rec, k, T, upper, err);
    }
}

void logg_summary(pdc_core *pdc, const pdc_resopt *resopt, bool logg5)
{
    // For an empty table numdef is 0, so the single record allocated then, which has no defopt, is
    // not touched.
    for (int i = 0; i < resopt[0].numdef; i++) {
        const pdc_resopt *r = &resopt[i];
        const pdc_defopt *def = r->defopt;
        if (r->num == 0) {
            if (logg5)
                pdc_logg(pdc, "\t\t\toption \"%s\" not specified\n", def->name);
            continue;
        }
        pdc_logg(pdc, "\tOption \"%s\": %d value%s found\n", def->name, r->num,
                 r->num == 1 ? "" : "s");
        for (int k = 0; k < r->num; k++) {
            switch (def->type) {
            case pdc_stringlist:
                pdc_logg(pdc, "\tValue %d: \"%T\"\n", k + 1,
                         ((char **) r->val)[k], 0);
                break;
            case pdc_floatlist:
                pdc_logg(pdc, "\tValue %d: %f\n", k + 1,
                         (double) ((float *) r->val)[k]);
                break;
            case pdc_doublelist:
            case pdc_scalarlist:
                pdc_logg(pdc, "\tValue %d: %f\n", k + 1,
                         ((double *) r->val)[k]);
                break;
            case pdc_polylinelist: {
                const pdc_polyline *pl = &((pdc_polyline *) r->val)[k];
                pdc_logg(pdc, "\t\t#%d: ", k + 1);
                for (int j = 0; j < pl->np; j++)
                    pdc_logg(pdc, "%f,%f  ", pl->p[j].x, pl->p[j].y);
                pdc_logg(pdc, "\n");
                break;
            }
            default:
                pdc_logg(pdc, "\tValue %d: %d\n", k + 1, ((int *) r->val)[k]);
                break;
            }
        }
    }
}

/* The records of a parsed list are kept sorted by option name for the
 * lookups, and an item finds its row by a search without case; both
 * orders of a table are computed once per context and kept for its next
 * lists (a few tables in turn: page, text, image options). */
const int optorder_slots = 16;

struct optorder_entry {
    // Together with numdef the key of the slot; NULL marks a slot that matches no table.
    const pdc_defopt *defopt;
    int numdef;
    const char **names; /* the row names the orders were made from */
    int *order;         /* numdef rows in name order (records), the place
                         * of each row in that order, then the rows in
                         * name order without case, equal names in row
                         * order */
    unsigned char *memo; /* the last list of plain values parsed with this
                          * table, see memo_header; NULL when none */
};

/* A list whose options all take plain values (flags, keywords, numbers)
 * gives the same records every time it is parsed with the same table and
 * PDF version; the last such list of a table is kept, and the records are
 * copied from it instead of parsing it again (a page option list given
 * for every page).  Lists are parsed anew whenever a log is written. */
struct memo_header {
    // The memo is one block, and its parts are found by sizes alone: header, records, value bytes,
    // list. memo_keep() and memo_copy() have to compute the offsets in the same way.
    size_t size;        /* of the whole memo */
    size_t listlen;     /* of the list at its end */
    int compat;         /* the PDF version it was parsed for, -1: none */
    int nrec;           /* given records that follow */
    pdc_bool isutf8;
    pdc_ulong givenbits;
    /* then nrec memo_rec, the values, and the list with its zero */
};

struct memo_rec {
    int place;          /* of the record */
    int num;
    int flags;
    pdc_byte pcbits[PDC_MAX_PERCENTS / 8];
    // Counted from the first byte behind the last memo_rec.
    size_t valoff;      /* of its values after the records */
};

const size_t memo_max_list = 1024;

/* bytes of a record's values */
size_t value_bytes(const pdc_resopt *rec, int num)
{
    return (size_t) num * (size_t) pdc_typesizes[rec->defopt->type];
}

bool memo_type(pdc_opttype type)
{
    // Only values that are complete in their own bytes qualify. Strings and polylines hold
    // pointers to memory that a record owns, and handles are checked against client limits that
    // may have changed by the next parse.
    switch (type) {
    case pdc_booleanlist:
    case pdc_keywordlist:
    case pdc_integerlist:
    case pdc_floatlist:
    case pdc_doublelist:
    case pdc_scalarlist:
        return true;
    default:
        return false;
    }
}

} /* namespace */

struct pdc_optorder_s {
    optorder_entry slot[optorder_slots];
    // The slot to be replaced next; it goes round through all slots.
    int next;
};

namespace {

/* the orders of a table; a slot counts only when its rows carry the same
 * names, so a table at a reused address cannot pick up another's order */
optorder_entry *table_order(pdc_core *pdc, const pdc_defopt *defopt,
                            int numdef)
{
    static const char fn[] = "pdc_parse_optionlist";

    // Made on first use. The zeroed slots have a NULL defopt and so match no table;
    // pdc_cleanup_optorder() frees them.
    if (pdc->optorder == NULL)
        pdc->optorder = (pdc_optorder_s *) pdc_calloc(
            pdc, sizeof(pdc_optorder_s), fn);
    pdc_optorder_s *cache = pdc->optorder;
    for (int k = 0; k < optorder_slots; k++) {
        optorder_entry &e = cache->slot[k];
        if (e.defopt != defopt || e.numdef != numdef)
            continue;
        int j = 0;
        // The names are compared as pointers, not as text, so a hit costs one comparison a row.
        while (j < numdef && e.names[j] == defopt[j].name)
            j++;
        if (j == numdef)
            return &e;
    }

    // No slot matches, so the next one in turn is emptied and refilled. Its defopt stays NULL
    // meanwhile: should an allocation throw, the slot matches nothing and its pointers are NULL or
    // still to be freed.
    optorder_entry &e = cache->slot[cache->next];
    cache->next = (cache->next + 1) % optorder_slots;
    pdc_free(pdc, e.order);
    pdc_free(pdc, e.names);
    pdc_free(pdc, e.memo);
    e.order = NULL;
    e.names = NULL;
    e.memo = NULL;
    e.defopt = NULL;

    /* kept in the slot at once: a failing allocation leaves nothing
     * behind that the context would not free */
    const char **names = (const char **) pdc_malloc(
        pdc, (size_t) numdef * sizeof(const char *), fn);
    e.names = names;
    // One array holds three runs of numdef entries. For the rows "b", "a", "C", byname is 2 1 0
    // (capitals sort first), place is 2 1 0, and ci, which ignores case, is 1 0 2.
    int *order = (int *) pdc_malloc(pdc, 3 * (size_t) numdef * sizeof(int),
                                    fn);
    e.order = order;
    int *byname = order, *place = order + numdef, *ci = order + 2 * numdef;
    for (int j = 0; j < numdef; j++) {
        names[j] = defopt[j].name;
        byname[j] = ci[j] = j;
    }
    // find_option() searches the records with strcmp(), so this sort has to use the same order.
    std::sort(byname, byname + numdef, [defopt](int a, int b) {
        return std::strcmp(defopt[a].name, defopt[b].name) < 0;
    });
    // The inverse of byname: it leads from a table row to its record.
    for (int k = 0; k < numdef; k++)
        place[byname[k]] = k;
    std::stable_sort(ci, ci + numdef, [defopt](int a, int b) {
        return pdc_stricmp(defopt[a].name, defopt[b].name) < 0;
    });

    // Set last, because from here on the slot counts as filled.
    e.defopt = defopt;
    e.numdef = numdef;
    return &e;
}

/* the first row named name without case, of any type or only a boolean
 * one; -1 where there is none */
int find_row(const pdc_defopt *defopt, const int *ci, int numdef,
             const char *name, bool boolean_only)
{
    int first = -1;
    // Finds the start of the run of equal names, which the loop below walks through. ci has to be
    // sorted by the same pdc_stricmp() order, or the search misses names.
    const int *at = std::lower_bound(ci, ci + numdef, name,
                                     [defopt](int row, const char *key) {
                                         return pdc_stricmp(defopt[row].name,
                                                            key) < 0;
                                     });
    for (; at < ci + numdef && pdc_stricmp(defopt[*at].name, name) == 0; at++) {
        // The lowest row wins where a table has a name more than once.
        if ((!boolean_only || defopt[*at].type == pdc_booleanlist) &&
            (first < 0 || *at < first))
            first = *at;
    }
    return first;
}

/* the records of a kept list, or false when list is not the kept one */
bool memo_copy(pdc_core *pdc, const optorder_entry *e, const char *list,
               int compat, pdc_resopt *resopt)
{
    if (e == NULL || e->memo == NULL)
        return false;
    const memo_header *h = (const memo_header *) e->memo;
    const memo_rec *recs = (const memo_rec *) (h + 1);
    const unsigned char *vals = (const unsigned char *) (recs + h->nrec);
    const char *kept = (const char *) e->memo + h->size - (h->listlen + 1);
    // The version and the list have to match exactly; one more blank in the list already leads to
    // a new parse.
    if (h->compat != compat || std::strlen(list) != h->listlen ||
        std::memcmp(kept, list, h->listlen) != 0)
        return false;

    for (int r = 0; r < h->nrec; r++) {
        // The record is fresh, with defopt set, which value_bytes() needs, and no value yet. It
        // gets its own copy of the values because the cleanup of the records frees val.
        pdc_resopt *rec = &resopt[recs[r].place];
        size_t bytes = value_bytes(rec, recs[r].num);
        rec->val = pdc_malloc(pdc, bytes, opt_caller);
        std::memcpy(rec->val, vals + recs[r].valoff, bytes);
        rec->num = recs[r].num;
        rec->flags = recs[r].flags;
        std::memcpy(rec->pcbits, recs[r].pcbits, sizeof rec->pcbits);
    }
    resopt[0].isutf8 = h->isutf8;
    resopt[0].givenbits = h->givenbits;
    // No option has been looked up yet.
    resopt[0].lastind = -1;
    return true;
}

/* keeps the records of a parsed list when they can be copied later */
void memo_keep(pdc_core *pdc, optorder_entry *e, const char *list,
               int compat, const pdc_resopt *resopt)
{
    size_t len = std::strlen(list);
    if (e == NULL || len > memo_max_list)
        return;
    int nrec = 0;
    size_t vbytes = 0;
    for (int k = 0; k < e->numdef; k++) {
        const pdc_resopt *rec = &resopt[k];
        if (rec->num == 0)
            continue;
        // One given option that cannot be copied rules out the whole list. The earlier memo of the
        // table then stays and is still right for its own list.
        if (!memo_type(rec->defopt->type) || rec->origval != NULL ||
            (rec->defopt->flags & pdc_optflag_deprecated))
            return;
        nrec++;
        vbytes += value_bytes(rec, rec->num);
    }

    // For the list "a=1 b=2" with two integer options, that is the header, two records, 8 bytes of
    // values and 8 bytes for the list with its zero.
    size_t size = sizeof(memo_header) + (size_t) nrec * sizeof(memo_rec) +
                  vbytes + len + 1;
    // Allocated before the old memo is freed, so that an exception leaves the old one whole.
    unsigned char *memo = (unsigned char *) pdc_malloc(pdc, size, opt_caller);
    pdc_free(pdc, e->memo);
    e->memo = memo;

    memo_header *h = (memo_header *) memo;
    memo_rec *recs = (memo_rec *) (h + 1);
    unsigned char *vals = (unsigned char *) (recs + nrec);
    h->size = size;
    h->listlen = len;
    h->compat = compat;
    h->nrec = nrec;
    h->isutf8 = resopt[0].isutf8;
    h->givenbits = resopt[0].givenbits;
    size_t off = 0;
    int r = 0;
    for (int k = 0; k < e->numdef; k++) {
        const pdc_resopt *rec = &resopt[k];
        if (rec->num == 0)
            continue;
        size_t bytes = value_bytes(rec, rec->num);
        recs[r].place = k;
        recs[r].num = rec->num;
        recs[r].flags = rec->flags;
        std::memcpy(recs[r].pcbits, rec->pcbits, sizeof recs[r].pcbits);
        // In the two-integer example the offsets are 0 and 4. The values are packed without
        // padding, which works because they are moved only by memcpy().
        recs[r].valoff = off;
        std::memcpy(vals + off, rec->val, bytes);
        off += bytes;
        r++;
    }
    std::memcpy(vals + off, list, len + 1);
}

} /* namespace */

void pdc_cleanup_optorder(pdc_core *pdc)
{
    if (pdc->optorder == NULL)
        return;
    for (int k = 0; k < optorder_slots; k++) {
        // Slots that were never filled hold NULL in all three fields.
        pdc_free(pdc, pdc->optorder->slot[k].order);
        pdc_free(pdc, pdc->optorder->slot[k].names);
        pdc_free(pdc, pdc->optorder->slot[k].memo);
    }
    pdc_free(pdc, pdc->optorder);
    pdc->optorder = NULL;
}

pdc_resopt *pdc_parse_optionlist(pdc_core *pdc, const char *optlist,
                                 const pdc_defopt *defopt,
                                 const pdc_clientdata *clientdata,
                                 pdc_bool verbose)
{
    // The way of a list: find the orders of the table, set up one record a row, try the memo,
    // split the list into items, match and check them one by one, apply the rules across options,
    // log, and keep a new memo. NULL is returned after an error when verbose is off. The records
    // then stay in temporary memory, where their destructor frees the values, so the early returns
    // free nothing themselves.
    opt_parser ps;
    ps.pdc = pdc;
    ps.cd = clientdata;
    ps.verbose = verbose;
    ps.listutf8 = false;

    pdc_logg_cond(pdc, 1, trc_optlist, "\n\tOption list: \"%T\"\n",
                  optlist ? optlist : "", 0);
    ps.logg5 = pdc_logg_is_enabled(pdc, 5, trc_optlist) != 0;
    const bool logg5 = ps.logg5;

    /* one record per definition row */
    int numdef = 0;
    bool crosscheck = false;
    for (; defopt[numdef].name != NULL; numdef++) {
        // Tables without such rows skip the second pass and may use the memo.
        if (defopt[numdef].flags & opt_crossflags)
            crosscheck = true;
    }
    // There is at least one record because resopt[0] also carries the fields of the whole list,
    // such as givenbits and lastind.
    size_t nrec = numdef > 0 ? (size_t) numdef : 1;
    optorder_entry *orders =
        numdef > 0 ? table_order(pdc, defopt, numdef) : NULL;
    const int *order = orders != NULL ? orders->order : NULL;
    // Zeroed memory has numdef 0, so the destructor has nothing to do until the loop below has
    // filled in the records.
    pdc_resopt *resopt = (pdc_resopt *) pdc_calloc_tmp(
        pdc, nrec * sizeof(pdc_resopt), opt_caller, pdc,
        pdc_cleanup_optionlist_tmp);
    /* the records in name order; row j of the table is record place[j] */
    for (size_t k = 0; k < nrec; k++) {
        int j = order != NULL ? order[k] : (int) k;
        resopt[k].numdef = numdef;
        resopt[k].defopt = numdef > 0 ? &defopt[j] : NULL;
        // The table row, which pdc_get_lastopt_index() returns; the index of the record itself is
        // its place in name order.
        resopt[k].currind = j;
        resopt[k].lastind = -1;
    }
    const int *place = order != NULL ? order + numdef : NULL;

    /* a list parsed before with this table is copied */
    const bool memo_ok = optlist != NULL && *optlist && !crosscheck &&
                         !pdc_logg_is_enabled(pdc, 1, trc_optlist) &&
                         !pdc_logg_is_enabled(pdc, 2, trc_api);
    // Without a client record the version is -1, so such a memo is not used for a client that has
    // one. Lists with rules across options are not copied because the copy would skip their
    // warnings and errors, and logged lists because it writes no log lines.
    const int compat = clientdata != NULL ? clientdata->compatibility : -1;
    if (memo_ok && memo_copy(pdc, orders, optlist, compat, resopt))
        return resopt;

    /* the items of the list */
    opt_stringlist items(pdc);
    // A null list has no items, but the records are still set up and required options are still
    // checked.
    if (optlist != NULL) {
        if (items.split(optlist, opt_list_separators, PDC_SPLIT_ISOPTLIST) < 0) {
            items.release();
            ps.report_simple(1440, optlist);
            return NULL;
        }
        ps.listutf8 = has_bom(optlist);
    }

    opt_stringlist values(pdc);
    for (int i = 0; i < items.count; i++) {
        const char *item = items.list[i];
        // The item after a name decides how a boolean is read: in "flag true" the value is
        // consumed, in "flag other" the flag stands alone and is true.
        const char *next = i + 1 < items.count ? items.list[i + 1] : NULL;
        bool nextbool = next != NULL && (pdc_stricmp(next, "true") == 0 ||
                                         pdc_stricmp(next, "false") == 0);

        /* the row of the option */
        /* the first row that takes the item: one of its name, or, unless
         * a boolean value follows, a boolean one named by the item without
         * a leading "no" (which gives false) */
        int j = numdef;
        bool booldecided = false;
        pdc_bool boolval = pdc_false;
        if (numdef > 0) {
            const int *ci = order + 2 * numdef;
            int named = find_row(defopt, ci, numdef, item, false);
            // With a boolean row "copy" at 2 and a row "nocopy" at 5, the item "nocopy" gives
            // named = 5 and negated = 2; the lower row wins, and copy becomes false. If "nocopy"
            // were row 1, it would be taken by its own name.
            int negated = !nextbool && pdc_strincmp(item, "no", 2) == 0
                              ? find_row(defopt, ci, numdef, item + 2, true)
                              : -1;
            if (named >= 0)
                j = named;
            if (negated >= 0 && negated < j) {
                j = negated;
                booldecided = true;
                boolval = pdc_false;
            } else if (named >= 0 && !nextbool &&
                       defopt[named].type == pdc_booleanlist) {
                booldecided = true;
                boolval = pdc_true;
            }
        }
        if (logg5)
            pdc_logg(pdc, "\t\t\toption \"%s\" specified: ", item);
        // Neither search has found a row, so j still has its starting value.
        if (j == numdef) {
            ps.report_simple(1400, item);
            return NULL;
        }

        const pdc_defopt *def = &defopt[j];
        // The records are in name order, so a table row has to go through place.
        pdc_resopt *rec = &resopt[place != NULL ? place[j] : j];
        // Set even when the option ends up without values; find_option() then finds the record,
        // and its num of 0 tells that nothing was given.
        resopt[0].givenbits |= option_bit(def->name);

        /* an option of a left-out feature is refused before its value */
        if (def->flags & pdc_optflag_refused) {
            ps.report_simple(1438, def->name);
            return NULL;
        }

        if (clientdata != NULL && clientdata->compatibility != 0) {
            // Bits 13 to 17 of the flags name the PDF version that an option needs. With bit 16
            // set and a compatibility of 14 the option is refused. A compatibility of 0 turns the
            // test off.
            for (int v = 13; v <= 17; v++) {
                if (!(def->flags & (1u << v)))
                    continue;
                if (logg5)
                    pdc_logg(pdc, "(compatibility >= %s) ",
                             pdc_get_pdfversion(pdc, v));
                if (v > clientdata->compatibility) {
                    if (logg5)
                        pdc_logg(pdc, "\n");
                    ps.report_simple(1432, item,
                                     pdc_get_pdfversion(
                                         pdc, clientdata->compatibility));
                    return NULL;
                }
            }
        }

        /* the value item and the values in it */
        char *valtext = NULL;
        // A boolean decided by its name alone counts as one value in the checks below.
        int nvalues = 1;
        values.release();
        if (!booldecided) {
            if (i + 1 >= items.count) {
                ps.report_simple(1406, item);
                return NULL;
            }
            // Moves past the value, so that the next round starts at an option name.
            valtext = items.list[++i];
            if (def->type == pdc_stringlist) {
                // The bit is also cleared, since an earlier occurrence of the same option may have
                // had the mark.
                if (has_bom(valtext))
                    rec->flags |= pdc_optvalue_utf8;
                else
                    rec->flags &= ~pdc_optvalue_utf8;
            }
            // A single string is not split, so blanks inside it are kept and valtext itself is the
            // value.
            if (!(def->type == pdc_stringlist && def->maxnum == 1)) {
                const char *seps = (def->flags & pdc_optflag_equalsplits)
                                       ? opt_list_separators
                                       : opt_value_separators;
                nvalues = values.split(valtext, seps, PDC_SPLIT_ISOPTLIST);
            }
        }

        // A value item that could not be split has a negative count and ends here too, even with a
        // minnum of 0.
        if (nvalues < def->minnum) {
            values.release();
            opt_error err;
            err.set_num(1402, NULL, opt_error::none, 0);
            err.p2text = pdc_errprintf(pdc, "%d", def->minnum);
            ps.report(item, err);
            return NULL;
        }
        if (nvalues > def->maxnum) {
            values.release();
            opt_error err;
            err.errnum = 1404;
            err.p2text = pdc_errprintf(pdc, "%d", def->maxnum);
            ps.report(item, err);
            return NULL;
        }
        if ((def->flags & pdc_optflag_evencount) && (nvalues % 2)) {
            ps.report_simple(1442, item);
            return NULL;
        }
        if ((def->flags & pdc_optflag_oddcount) && !(nvalues % 2)) {
            ps.report_simple(1444, item);
            return NULL;
        }

        if (def->flags & pdc_optflag_deprecated)
            pdc_logg_cond(pdc, 2, trc_api,
                          "[Option \"%s\" is deprecated since Folvex 7]\n",
                          item);

        /* the last occurrence wins */
        pdc_delete_optvalue(pdc, rec);
        // Has to follow the deletion of the old value, which frees origval as well.
        if ((def->flags & pdc_optflag_keeptext) && valtext != NULL)
            rec->origval = opt_strdup(pdc, valtext);

        // Possible where minnum is 0. The option then counts as not given, and the value of an
        // earlier occurrence is gone.
        if (nvalues == 0)
            continue;

        // A handle may not exceed what the client has at present, whatever the table says.
        double upper = def->maxval;
        if (is_handle(def->type) && clientdata != NULL)
            upper = client_maxhandle(clientdata, def->type);
        int coord = 0;

        size_t tsize = (size_t) pdc_typesizes[def->type];
        // The zeroed array and its count are in the record before the first value is parsed. If a
        // later value fails, the destructor can walk over all slots: it frees what is stored and
        // passes over the NULL pointers.
        rec->val = pdc_calloc(pdc, (size_t) nvalues * tsize, opt_caller);
        rec->num = nvalues;
        rec->currind = j;
        // An earlier occurrence of the option may have left bits behind.
        if (def->flags & pdc_optflag_percent)
            std::memset(rec->pcbits, 0, sizeof rec->pcbits);
        if (logg5)
            pdc_logg(pdc, "{");

        if (booldecided) {
            ((pdc_bool *) rec->val)[0] = boolval;
            if (logg5)
                pdc_logg(pdc, "{%T}", boolval ? "true" : "false", 0);
        } else {
            for (int k = 0; k < nvalues; k++) {
                /* the split element, also for one value: a polyline
                 * given as {{0 0 10 10}} is the one element 0 0 10 10 */
                char *T = values.list != NULL ? values.list[k] : valtext;
                if (logg5)
                    pdc_logg(pdc, "%s{%T}", k ? " " : "", T, 0);
                opt_error err;
                // What has been stored so far stays in the record and is freed with it.
                if (!ps.parse_value(def, rec, k, T, upper, coord, err)) {
                    ps.report(item, err);
                    return NULL;
                }
            }
        }
        values.release();
        if (logg5)
            pdc_logg(pdc, "}\n");

        // The values become one set of bits: codes 1, 4 and 8 give 13. The other slots stay
        // allocated but are no longer counted.
        if ((def->flags & pdc_optflag_orvalues) && rec->num > 1) {
            int *iv = (int *) rec->val;
            for (int k = 1; k < rec->num; k++)
                iv[0] |= iv[k];
            rec->num = 1;
        }
    }
    items.release();

    if (crosscheck) {
        auto at = [place](int j) { return place != NULL ? place[j] : j; };
        // Goes by table rows, not by records, because the flags refer to the neighbours of a row
        // in the table. A row dropped here counts as not given for the rows after it.
        for (int j = 0; j < numdef; j++) {
            const pdc_defopt *def = &defopt[j];
            pdc_resopt *rec = &resopt[at(j)];
            if (rec->num > 0 &&
                (def->flags &
                 (pdc_optflag_yieldprev1 | pdc_optflag_yieldprev2))) {
                int nprev = (def->flags & pdc_optflag_yieldprev2) ? 2 : 1;
                /* each given earlier row dominates: one warning each */
                for (int d = 1; d <= nprev; d++) {
                    // With both earlier rows given the record is deleted twice; the second call
                    // finds NULL pointers and does nothing.
                    if (j - d >= 0 && resopt[at(j - d)].num > 0) {
                        pdc_delete_optvalue(pdc, rec);
                        if (verbose)
                            pdc_warning(pdc, 1436, def->name,
                                        defopt[j - d].name, NULL, NULL);
                    }
                }
            }
            // Follows the yield test, so an option that has just been dropped is treated as
            // missing. pdc_optflag_needprev1 makes an option required when the row before it was
            // given, pdc_optflag_needprev2 when one of the two before it was.
            if (rec->num == 0) {
                bool need = (def->flags & pdc_optflag_required) != 0;
                if ((def->flags & pdc_optflag_needprev1) && j >= 1 &&
                    resopt[at(j - 1)].num > 0)
                    need = true;
                if ((def->flags & pdc_optflag_needprev2) &&
                    ((j >= 1 && resopt[at(j - 1)].num > 0) ||
                     (j >= 2 && resopt[at(j - 2)].num > 0)))
                    need = true;
                if (need) {
                    ps.report_simple(1428, def->name);
                    return NULL;
                }
            }
        }
    }

    resopt[0].isutf8 = ps.listutf8 ? pdc_true : pdc_false;
    resopt[0].lastind = -1;

    if (pdc_logg_is_enabled(pdc, 1, trc_optlist))
        logg_summary(pdc, resopt, logg5);
    // Reached only after all checks have passed, so a list that failed is not kept.
    if (memo_ok)
        memo_keep(pdc, orders, optlist, compat, resopt);

    return resopt;
}

void pdc_delete_optvalue(pdc_core *pdc, pdc_resopt *resopt)
{
    // With pdc_optkeep_values the array and all it points to belong to the caller who took them by
    // pdc_save_lastopt(), so only the record's pointer is cleared.
    if (resopt->val != NULL && !(resopt->flags & pdc_optkeep_values)) {
        pdc_opttype type = resopt->defopt->type;
        if (type == pdc_stringlist) {
            char **s = (char **) resopt->val;
            // With pdc_optkeep_first the caller owns string 0 alone; the other strings and the
            // array are still freed.
            int from = (resopt->flags & pdc_optkeep_first) ? 1 : 0;
            for (int i = from; i < resopt->num; i++)
                if (s[i] != NULL)
                    pdc_free(pdc, s[i]);
        } else if (type == pdc_polylinelist) {
            pdc_polyline *pl = (pdc_polyline *) resopt->val;
            for (int i = 0; i < resopt->num; i++)
                if (pl[i].p != NULL)
                    pdc_free(pdc, pl[i].p);
        }
        pdc_free(pdc, resopt->val);
    }
    resopt->val = NULL;

    // The original text has a keep flag of its own and is freed or left independently of the
    // values.
    if (resopt->origval != NULL && !(resopt->flags & pdc_optkeep_origtext))
        pdc_free(pdc, resopt->origval);
    resopt->origval = NULL;

    // A num of 0 means "not given" to the readers. The flags are left as they are, which the
    // parser relies on: it sets the UTF-8 bit before it calls this function.
    resopt->num = 0;
}

int pdc_optname_compare(const void *a, const void *b)
{
    const pdc_resopt *ra = (const pdc_resopt *) a;
    const pdc_resopt *rb = (const pdc_resopt *) b;
    // Compares with case, the same order as in table_order() and find_option().
    return std::strcmp(ra->defopt->name, rb->defopt->name);
}

void pdc_cleanup_optionlist_tmp(void *opaque, void *mem)
{
    // opaque is the core that was passed along when the records were allocated.
    pdc_core *pdc = (pdc_core *) opaque;
    pdc_resopt *resopt = (pdc_resopt *) mem;
    if (resopt == NULL)
        return;
    // Record 0 knows the number of records, so mem has to be the start of the array.
    for (int i = 0; i < resopt[0].numdef; i++)
        pdc_delete_optvalue(pdc, &resopt[i]);
}

/* ---- results -------------------------------------------------------------- */

namespace {

/* the record of the option named keyword (byte for byte), or NULL; notes
 * it as the last option found */
pdc_resopt *find_option(const char *keyword, pdc_resopt *resopt)
{
    if (resopt == NULL || keyword == NULL)
        return NULL;
    // A clear bit settles most lookups of absent options without a search. lastind is reset too,
    // so that the functions for the last option do not answer for an earlier one.
    if (!(resopt[0].givenbits & option_bit(keyword))) {
        resopt[0].lastind = -1;
        return NULL;
    }
    // A binary search over the half-open range from lo to hi. Names are matched with case here,
    // although the list was matched without it, so callers have to spell them as in the table.
    int lo = 0, hi = resopt[0].numdef;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int cmp = std::strcmp(keyword, resopt[mid].defopt->name);
        if (cmp == 0) {
            resopt[0].lastind = mid;
            return &resopt[mid];
        }
        if (cmp < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return NULL;
}

void copy_bounded(char *dst, const char *src, size_t bufsize)
{
    if (bufsize == 0)
        return;
    if (src == NULL)
        src = "";
    size_t n = 0;
    // Leaves room for the zero: with a bufsize of 4, "abcdef" is cut to "abc".
    while (n + 1 < bufsize && src[n] != 0)
        n++;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

pdc_resopt *last_option(pdc_resopt *resopt)
{
    // The functions below that ask about the last option depend on the latest lookup, so they have
    // to be called before the next option is read.
    if (resopt == NULL || resopt[0].lastind < 0 ||
        resopt[0].lastind >= resopt[0].numdef)
        return NULL;
    return &resopt[resopt[0].lastind];
}

} /* namespace */

int pdc_get_optvalues(const char *keyword, pdc_resopt *resopt, void *lvalues,
                      void *mvalues)
{
    void **mv = (void **) mvalues;
    // Cleared first, so the caller gets NULL for an option that was not given.
    if (mv != NULL)
        *mv = NULL;

    pdc_resopt *rec = find_option(keyword, resopt);
    if (rec == NULL || rec->num == 0)
        return 0;

    const pdc_defopt *def = rec->defopt;
    if (lvalues != NULL) {
        // A single string is copied as text into the caller's buffer. Other options are copied as
        // an array, for which the caller needs room for maxnum values.
        if (def->type == pdc_stringlist && def->maxnum == 1) {
            /* room for the longest valid value and the zero: a name
             * converted to UTF-8 may have grown to three bytes a byte and
             * a mark */
            double longest = def->maxval;
            if (def->flags & pdc_optflag_asname)
                longest = 3 * longest + 3;
            size_t bufsize = PDC_OPT_STRBUFSIZE;
            // With a maxval of 10 up to 11 bytes are written, for a name up to 3 * 10 + 3 + 1 =
            // 34. The negated test also catches a negative or NaN maxval, and PDC_OPT_STRBUFSIZE
            // is the upper bound.
            if (!(longest + 1 >= 1))
                bufsize = 1;
            else if (longest + 1 < PDC_OPT_STRBUFSIZE)
                bufsize = (size_t) (longest + 1);
            copy_bounded((char *) lvalues, ((char **) rec->val)[0], bufsize);
        } else {
            // For a list of strings this copies the pointers; the strings still belong to the
            // record.
            std::memcpy(lvalues, rec->val,
                        (size_t) rec->num *
                            (size_t) pdc_typesizes[def->type]);
        }
    }
    // Points into the record and is freed with it unless the caller takes it over by
    // pdc_save_lastopt().
    if (mv != NULL)
        *mv = rec->val;
    return rec->num;
}

int pdc_get_optvalues_str(const char *keyword, pdc_resopt *resopt, char *buf,
                          size_t bufsize, char ***mvalues)
{
    if (mvalues != NULL)
        *mvalues = NULL;
    pdc_resopt *rec = find_option(keyword, resopt);
    // Other types are refused, since their values are not pointers to text.
    if (rec == NULL || rec->num == 0 || rec->defopt->type != pdc_stringlist)
        return 0;
    // Only the first string is copied; a longer one is cut to bufsize with its zero.
    if (buf != NULL)
        copy_bounded(buf, ((char **) rec->val)[0], bufsize);
    if (mvalues != NULL)
        *mvalues = (char **) rec->val;
    return rec->num;
}

void *pdc_save_lastopt(pdc_resopt *resopt, int flags)
{
    pdc_resopt *rec = last_option(resopt);
    if (rec == NULL || rec->num == 0)
        return NULL;
    // Hands over ownership by marking the record, so that pdc_delete_optvalue() leaves the memory
    // alone. Just one part is handed over, and the tests run from the whole array to the first
    // string to the original text.
    if (flags & pdc_optkeep_values) {
        rec->flags |= pdc_optkeep_values;
        return rec->val;
    }
    if (rec->defopt->type == pdc_stringlist && (flags & pdc_optkeep_first)) {
        rec->flags |= pdc_optkeep_first;
        // The array itself stays with the record, so only the string may be kept.
        return ((char **) rec->val)[0];
    }
    if (flags & pdc_optkeep_origtext) {
        rec->flags |= pdc_optkeep_origtext;
        // NULL when the table row lacks pdc_optflag_keeptext or the boolean stood without a value.
        return rec->origval;
    }
    return NULL;
}

int pdc_get_lastopt_index(pdc_resopt *resopt)
{
    pdc_resopt *rec = last_option(resopt);
    // The row in the definition table, not the place in the sorted records; -1 when there is no
    // last option.
    return rec != NULL ? rec->currind : -1;
}

pdc_bool pdc_is_lastopt_percent(pdc_resopt *resopt, int ind)
{
    pdc_resopt *rec = last_option(resopt);
    if (rec == NULL || rec->num >= PDC_MAX_PERCENTS || ind < 0 ||
        ind >= PDC_MAX_PERCENTS)
        return pdc_false;
    // ind counts values, or for polylines single coordinates over all polylines of the option.
    return get_pcbit(rec, ind) ? pdc_true : pdc_false;
}

pdc_bool pdc_is_lastopt_utf8(pdc_resopt *resopt)
{
    pdc_resopt *rec = last_option(resopt);
    if (rec == NULL)
        return pdc_false;
    // Either the whole list began with the mark or this value did.
    return (resopt[0].isutf8 || (rec->flags & pdc_optvalue_utf8)) ? pdc_true
                                                                   : pdc_false;
}

int pdc_get_opt_utf8strings(pdc_core *pdc, const char *keyword,
                            pdc_resopt *resopt, int flags, char ***strings)
{
    char **list = NULL;
    int n = pdc_get_optvalues(keyword, resopt, NULL, &list);
    if (strings != NULL)
        *strings = list;
    if (n == 0)
        return 0;
    // Not NULL: the lookup has just found the option and noted it.
    pdc_resopt *rec = last_option(resopt);
    if (rec->defopt->type != pdc_stringlist)
        return n;

    if (pdc_is_lastopt_utf8(resopt)) {
        for (int i = 0; i < n; i++) {
            // list is the record's own array, so the strings are replaced in place and the record
            // owns the new ones. The copy is made first: if it throws, the old string is still in
            // its slot.
            char *copy = pdc_strdup_withbom(pdc, list[i]);
            pdc_free(pdc, list[i]);
            list[i] = copy;
        }
    }
    // Depending on flags this passes the strings just stored to the caller; with no keep flag they
    // remain the record's.
    pdc_save_lastopt(resopt, flags);
    return n;
}

const char *pdc_get_opt_filename(pdc_core *pdc, const char *keyword,
                                 pdc_resopt *resopt)
{
    char **list = NULL;
    if (pdc_get_optvalues(keyword, resopt, NULL, &list) == 0)
        return NULL;
    // The lookup above has noted the option, so there is a last option here.
    if (last_option(resopt)->defopt->type != pdc_stringlist)
        return NULL;

    int flags = 0x2000 | pdc_conv_add_mark;
    // The conversion has to be told that the name is UTF-8, since the mark may have stood at the
    // start of the list and not in the name itself.
    if (pdc_is_lastopt_utf8(resopt))
        flags |= pdc_conv_name_utf8;
    return pdc_convert_filename_ext(pdc, list[0], 0, keyword, pdc_invalidenc,
                                    0, flags);
}

void pdc_cleanup_optionlist(pdc_core *pdc, pdc_resopt *resopt)
{
    // For callers that are done before the interface call ends; values taken over by
    // pdc_save_lastopt() are not freed with the records.
    if (resopt != NULL)
        pdc_free_tmp(pdc, resopt);
}

void pdc_cleanup_optstringlist(pdc_core *pdc, char **stringlist, int ns)
{
    if (stringlist == NULL)
        return;
    // Fits an array taken with pdc_optkeep_values: the strings go first, then the array. ns has to
    // be the count that came with it, and slots set to NULL are passed over.
    for (int i = 0; i < ns; i++)
        if (stringlist[i] != NULL)
            pdc_free(pdc, stringlist[i]);
    pdc_free(pdc, stringlist);
}
