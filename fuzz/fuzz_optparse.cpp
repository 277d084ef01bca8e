/* libFuzzer target of the option-list parser: the input is an option list,
 * parsed against a table that holds every value type and most flags, then
 * read back and released.  Each list is parsed twice: the second parse may
 * be answered from the parser's memory of the first, and must give the
 * same records. */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc_core.h"
#include "pc_optparse.h"
#include "pc_util.h"

namespace {

// The codes 1, 2 and 4 are separate bits, so red combined with blue is 5. The code of auto, -1,
// has all bits set and lies outside the 0 to 100 range of the uint options that use this table.
// The NULL name ends the list.
const pdc_keyconn fuzz_keys[] = {
    {"red", 1}, {"green", 2}, {"blue", 4}, {"auto", -1}, {NULL, 0}};

// Each entry gives name, type, flags, smallest and largest number of values, value range and
// keywords. Flags such as yieldprev1 and needprev2 refer to preceding entries, so the order
// matters: an entry put in between changes which options are tied together.
const pdc_defopt fuzz_options[] = {
    {"flag", pdc_booleanlist, 0, 1, 1, 0, 0, NULL},
    {"name", pdc_stringlist, 0, 1, 1, 0, 64, NULL},
    {"names", pdc_stringlist, pdc_optflag_keeptext, 1, 8, 0, 64, NULL},
    {"word", pdc_stringlist, pdc_optflag_noblanks, 1, 1, 1, 16, NULL},
    {"asname", pdc_stringlist, pdc_optflag_asname, 1, 1, 0, 64, NULL},
    {"key", pdc_keywordlist, pdc_optflag_orvalues, 1, 4, 0, 0, fuzz_keys},
    {"exact", pdc_keywordlist, pdc_optflag_exactcase, 1, 1, 0, 0, fuzz_keys},
    {"int", pdc_integerlist, pdc_optflag_equalsplits, 1, 4, -100, 100,
     fuzz_keys},
    {"uint", pdc_integerlist, pdc_optflag_keywordsonly, 1, 2, 0, 100,
     fuzz_keys},
    {"float", pdc_floatlist, pdc_optflag_nonzero | pdc_optflag_firstkeyword,
     1, 4, -1e6, 1e6, fuzz_keys},
    {"double", pdc_doublelist, pdc_optflag_evencount, 1, 6, -1e6, 1e6, NULL},
    {"scalar", pdc_scalarlist,
     pdc_optflag_percent | pdc_optflag_percentrange, 1, 300, -1e6, 1e6, NULL},
    {"odd", pdc_scalarlist, pdc_optflag_oddcount | pdc_optflag_yieldprev1, 1,
     5, -1e6, 1e6, NULL},
    {"char", pdc_unicharlist, 0, 1, 1, 0, 0x10FFFF, fuzz_keys},
    {"poly", pdc_polylinelist, pdc_optflag_percent, 1, 8, 0, 0, fuzz_keys},
    {"closed", pdc_polylinelist, pdc_optflag_closed | pdc_optflag_percent, 1,
     8, 0, 0, NULL},
    {"box", pdc_polylinelist, pdc_optflag_box, 1, 1, 0, 0, NULL},
    {"image", pdc_imagehandle, 0, 1, 1, 0, 0, NULL},
    {"bookmark", pdc_bookmarkhandle, pdc_optflag_needprev2, 1, 1, 1, 0, NULL},
    {"str", pdc_stringhandle, 0, 1, 1, 0, 0, NULL},
    {"new17", pdc_booleanlist, pdc_optflag_pdf17, 1, 1, 0, 0, NULL},
    {"refused", pdc_stringlist, pdc_optflag_refused, 1, 1, 0, 64, NULL},
    {"yield", pdc_integerlist, pdc_optflag_yieldprev2, 1, 1, 0, 10, NULL},
    PDC_OPT_TERMINATE};

/* options of plain values only, without rules across options: lists given
 * again are answered from the parser's memory */
const pdc_defopt fuzz_plain_options[] = {
    {"flag", pdc_booleanlist, 0, 1, 1, 0, 0, NULL},
    {"key", pdc_keywordlist, pdc_optflag_orvalues, 1, 4, 0, 0, fuzz_keys},
    {"exact", pdc_keywordlist, pdc_optflag_exactcase, 1, 1, 0, 0, fuzz_keys},
    {"int", pdc_integerlist, pdc_optflag_equalsplits, 1, 4, -100, 100,
     fuzz_keys},
    {"uint", pdc_integerlist, pdc_optflag_keywordsonly, 1, 2, 0, 100,
     fuzz_keys},
    {"float", pdc_floatlist, pdc_optflag_nonzero | pdc_optflag_firstkeyword,
     1, 4, -1e6, 1e6, fuzz_keys},
    {"double", pdc_doublelist, pdc_optflag_evencount, 1, 6, -1e6, 1e6, NULL},
    {"scalar", pdc_scalarlist,
     pdc_optflag_percent | pdc_optflag_percentrange, 1, 300, -1e6, 1e6, NULL},
    {"odd", pdc_scalarlist, pdc_optflag_oddcount, 1, 5, -1e6, 1e6, NULL},
    {"new17", pdc_booleanlist, pdc_optflag_pdf17, 1, 1, 0, 0, NULL},
    {"name", pdc_stringlist, 0, 1, 1, 0, 64, NULL},
    PDC_OPT_TERMINATE};

// These are the names in fuzz_options, kept in step by hand: an option added there is parsed but
// not read back until its name is here too.
const char *const fuzz_names[] = {
    "flag", "name", "names", "word", "asname", "key", "exact", "int",
    "uint", "float", "double", "scalar", "odd", "char", "poly", "closed",
    "box", "image", "bookmark", "str", "new17", "refused", "yield"};

// The core is made on the first call and shared by later inputs, so its state carries over from
// one to the next. If it cannot be made, the NULL stays and each input returns at once.
pdc_core *fuzz_core()
{
    static pdc_core *pdc =
        pdc_new_core(NULL, NULL, NULL, NULL, NULL, "Folvex", "7.0.5");
    return pdc;
}

/* the records of a parse that hold plain values, as bytes */
std::string plain_records(const pdc_resopt *r)
{
    std::string out;
    // The first record holds the number of records, so r must not be NULL.
    for (int k = 0; k < r[0].numdef; k++) {
        const pdc_resopt &rec = r[k];
        if (rec.num == 0)
            continue;
        out += rec.defopt->name;
        out += ':';
        out.append((const char *) &rec.num, sizeof rec.num);
        out.append((const char *) rec.pcbits, sizeof rec.pcbits);
        switch (rec.defopt->type) {
        case pdc_booleanlist:
        case pdc_keywordlist:
        case pdc_integerlist:
        case pdc_floatlist:
        case pdc_doublelist:
        case pdc_scalarlist:
            // Values are compared bit for bit: 0.0 and -0.0 count as different. Two doubles add
            // twice the type's size in bytes.
            out.append((const char *) rec.val,
                       (size_t) rec.num *
                           (size_t) pdc_typesizes[rec.defopt->type]);
            break;
        // Strings, here the name option, take part with their count and pcbits alone; their val is
        // not compared.
        default:
            break;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    pdc_core *pdc = fuzz_core();
    if (pdc == NULL || size > 4096)
        return 0;
    // The copy adds the terminating zero that the input lacks. A zero byte inside the input ends
    // the list early.
    std::string list(reinterpret_cast<const char *>(data), size);

    pdc_clientdata cd;
    std::memset(&cd, 0, sizeof cd);
    cd.compatibility = 16;
    cd.maximage = 10;
    cd.maxbookmark = 10;
    cd.maxstring = 10;
    // This switch and verbose come from the size, so no input byte is spent on them: 9 bytes turn
    // both on, 4 bytes neither. It stays set for the plain parses below.
    pdc->hastobepos = size % 2 ? pdc_true : pdc_false;

    pdc_resopt *r = NULL;
    bool verbose = size % 3 == 0;
    bool thrown = pdc_try(pdc, [&] {
        r = pdc_parse_optionlist(pdc, list.c_str(), fuzz_options, &cd,
                                 verbose ? pdc_true : pdc_false);
    });
    if (!thrown && r != NULL) {
        char buf[PDC_OPT_STRBUFSIZE];
        for (const char *name : fuzz_names) {
            void *mv = NULL;
            int n = pdc_get_optvalues(name, r, NULL, &mv);
            // The values are fetched a second time, now into buf; as it is the same option, the
            // lastopt queries below still refer to it.
            if (n > 0 && std::strcmp(name, "name") == 0)
                pdc_get_optvalues(name, r, buf, NULL);
            // The bound of 300 is the largest count in the table, that of scalar.
            for (int i = 0; i < n && i < 300; i++)
                (void) pdc_is_lastopt_percent(r, i);
            (void) pdc_is_lastopt_utf8(r);
        }
        char **strings = NULL;
        int ns = pdc_get_opt_utf8strings(pdc, "names", r, pdc_optkeep_values,
                                         &strings);
        // The strings were asked for with the keep flag and are released by their own call, after
        // the records.
        pdc_cleanup_optionlist(pdc, r);
        pdc_cleanup_optstringlist(pdc, ns > 0 ? strings : NULL, ns);
    }
    pdc_tmlist_cleanup(pdc);

    /* a list of plain values parsed again gives the same records, and for
     * another PDF version it is checked again */
    bool seen16 = false, ok16 = false;
    std::string at16;
    // The first parse sets the reference and the second repeats it directly. The one for 17 is not
    // compared; it comes between so that the last shows whether its result leaks into 16.
    for (int version : {16, 16, 17, 16}) {
        cd.compatibility = version;
        pdc_resopt *plain = NULL;
        bool failed = pdc_try(pdc, [&] {
            plain = pdc_parse_optionlist(pdc, list.c_str(),
                                         fuzz_plain_options, &cd, pdc_false);
        });
        bool ok = !failed && plain != NULL;
        // A failed parse and a list that sets nothing both give an empty string, so ok is compared
        // as well as the bytes.
        std::string got = ok ? plain_records(plain) : "";
        if (version == 16) {
            if (!seen16) {
                seen16 = true;
                ok16 = ok;
                at16 = got;
            } else if (ok != ok16 || got != at16) {
                std::abort();
            }
        }
        // This comes after got has copied the records, since plain is not used beyond here.
        pdc_tmlist_cleanup(pdc);
    }
    return 0;
}
