/* Writes the generated part of the reference in doc/reference/ from the
 * library's own tables: the option-definition tables, the parameter table
 * and the three message tables.  What the tables cannot say (defaults,
 * meanings, what a key does) comes from the two description files next to
 * this source; a key or an option the code has and the descriptions lack,
 * or the other way round, is an error, so the reference cannot drift.
 *
 *   folvex_docgen DESCDIR OUTDIR           write the reference files
 *   folvex_docgen --check DESCDIR DOCDIR   compare with the committed ones
 */
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "p_intern.h"
#include "p_params.h"
#include "pc_core.h"
#include "pc_optparse.h"
#include "pc_util.h"

/* the tables of the library sources (defined there with external linkage) */
extern const pdc_defopt pdf_begin_document_options[];
extern const pdc_defopt pdf_end_document_options[];
extern const pdc_defopt pdf_viewerpreferences_options[];
extern const pdc_defopt pdf_search_options[];
extern const pdc_defopt pdf_attachments_options[];
extern const pdc_defopt pdf_begin_page_ext_options[];
extern const pdc_defopt pdf_end_page_ext_options[];
extern const pdc_defopt pdf_suspend_page_options[];
extern const pdc_defopt pdf_resume_page_options[];
extern const pdc_defopt pdf_pagelabel_options[];
extern const pdc_defopt pdf_transgroup_options[];
extern const pdc_defopt pdf_dashoptions[];
extern const pdc_defopt pdf_create_gstate_options[];
extern const pdc_defopt pdf_shading_options[];
extern const pdc_defopt pdf_shading_pattern_options[];
extern const pdc_defopt pdf_load_font_options[];
extern const pdc_defopt *const pdf_begin_font_optiontable;
extern const pdc_defopt pdf_fit_textline_options[];
extern const pdc_defopt pdf_create_mbox_options[];
extern const pdc_defopt pdf_open_image_options[];
extern const pdc_defopt pdf_fit_xobject_options[];
extern const pdc_defopt pdf_begin_template_options[];
extern const pdc_defopt pdf_create_bookmark_options[];
extern const pdc_defopt pdf_destination_options[];
extern const pdc_defopt pdf_create_action_options[];
extern const pdc_defopt pdf_documentevent_options[];
extern const pdc_defopt pdf_pageevent_options[];
extern const pdc_defopt pdf_bookmarkevent_options[];
extern const pdc_defopt pdf_annotevent_options[];
extern const pdc_defopt pdf_create_annot_options[];
extern const pdc_defopt pdf_custom_list_options[];
extern const pdc_defopt pdc_create_pvf_options[];
extern const pdc_defopt pdc_logg_options[];
extern const pdc_error_info fnt_errors[];
extern const int fnt_errors_count;

namespace {

struct option_table {
    const char *name;       /* the table's name in the sources */
    const char *anchor;
    const char *title;      /* what takes the options */
    const pdc_defopt *defs;
};

const option_table option_tables[] = {
    {"pdf_begin_document_options", "begin_document",
     "`PDF_begin_document()`, `PDF_begin_document_callback()`",
     pdf_begin_document_options},
    {"pdf_end_document_options", "end_document", "`PDF_end_document()`",
     pdf_end_document_options},
    {"pdf_viewerpreferences_options", "viewerpreferences",
     "the document option `viewerpreferences`",
     pdf_viewerpreferences_options},
    {"pdf_search_options", "search", "the document option `search`",
     pdf_search_options},
    {"pdf_attachments_options", "attachments",
     "each list of the document option `attachments`",
     pdf_attachments_options},
    {"pdf_pagelabel_options", "labels",
     "each list of the document option `labels`, and `label` of a page",
     pdf_pagelabel_options},
    {"pdf_begin_page_ext_options", "begin_page_ext",
     "`PDF_begin_page_ext()`", pdf_begin_page_ext_options},
    {"pdf_end_page_ext_options", "end_page_ext", "`PDF_end_page_ext()`",
     pdf_end_page_ext_options},
    {"pdf_suspend_page_options", "suspend_page", "`PDF_suspend_page()`",
     pdf_suspend_page_options},
    {"pdf_resume_page_options", "resume_page", "`PDF_resume_page()`",
     pdf_resume_page_options},
    {"pdf_transgroup_options", "transparencygroup",
     "the page and template option `transparencygroup`",
     pdf_transgroup_options},
    {"pdf_dashoptions", "setdashpattern", "`PDF_setdashpattern()`",
     pdf_dashoptions},
    {"pdf_create_gstate_options", "create_gstate", "`PDF_create_gstate()`",
     pdf_create_gstate_options},
    {"pdf_shading_options", "shading", "`PDF_shading()`",
     pdf_shading_options},
    {"pdf_shading_pattern_options", "shading_pattern",
     "`PDF_shading_pattern()`", pdf_shading_pattern_options},
    {"pdf_load_font_options", "load_font", "`PDF_load_font()`",
     pdf_load_font_options},
    {"pdf_begin_font_options", "begin_font", "`PDF_begin_font()`",
     pdf_begin_font_optiontable},
    {"pdf_fit_textline_options", "fit_textline",
     "`PDF_fit_textline()`, `PDF_info_textline()`",
     pdf_fit_textline_options},
    {"pdf_create_mbox_options", "matchbox",
     "the fitting option `matchbox`", pdf_create_mbox_options},
    {"pdf_open_image_options", "load_image", "`PDF_load_image()`",
     pdf_open_image_options},
    {"pdf_fit_xobject_options", "fit_image",
     "`PDF_fit_image()` (images and templates)", pdf_fit_xobject_options},
    {"pdf_begin_template_options", "begin_template_ext",
     "`PDF_begin_template_ext()`", pdf_begin_template_options},
    {"pdf_create_bookmark_options", "create_bookmark",
     "`PDF_create_bookmark()`", pdf_create_bookmark_options},
    {"pdf_destination_options", "destination",
     "destinations: `PDF_add_nameddest()`, `PDF_add_locallink()`, "
     "`PDF_add_pdflink()` and the options `destination` and `openaction`",
     pdf_destination_options},
    {"pdf_create_action_options", "create_action", "`PDF_create_action()`",
     pdf_create_action_options},
    {"pdf_documentevent_options", "documentevents",
     "the option `action` of `PDF_begin_document()` and "
     "`PDF_end_document()`", pdf_documentevent_options},
    {"pdf_pageevent_options", "pageevents",
     "the option `action` of `PDF_begin_page_ext()` and "
     "`PDF_end_page_ext()`", pdf_pageevent_options},
    {"pdf_bookmarkevent_options", "bookmarkevents",
     "the option `action` of `PDF_create_bookmark()`",
     pdf_bookmarkevent_options},
    {"pdf_annotevent_options", "annotevents",
     "the option `action` of `PDF_create_annotation()`",
     pdf_annotevent_options},
    {"pdf_create_annot_options", "create_annotation",
     "`PDF_create_annotation()`", pdf_create_annot_options},
    {"pdf_custom_list_options", "custom",
     "each list of the annotation option `custom`", pdf_custom_list_options},
    {"pdc_create_pvf_options", "create_pvf", "`PDF_create_pvf()`",
     pdc_create_pvf_options},
    {"pdc_logg_options", "logging", "the parameter `logging`",
     pdc_logg_options},
};

/* ---- description files ------------------------------------------------- */

std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(trim(cur));
    return parts;
}

/* Lines of a description file: '#' starts a comment line, an indented line
 * continues the one before; fields are separated by '|'. */
std::vector<std::vector<std::string>> read_rows(const std::string &path,
                                                size_t nfields, bool &ok)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "folvex_docgen: cannot read %s\n", path.c_str());
        ok = false;
        return rows;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if ((line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back() += " " + trim(line);
        else
            lines.push_back(line);
    }
    for (const std::string &l : lines) {
        std::vector<std::string> f = split(l, '|');
        if (f.size() != nfields) {
            std::fprintf(stderr, "folvex_docgen: %s: %zu fields in: %s\n",
                         path.c_str(), f.size(), l.c_str());
            ok = false;
            continue;
        }
        rows.push_back(f);
    }
    return rows;
}

/* ---- formatting -------------------------------------------------------- */

std::string cell(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == '|')
            out += "\\|";
        else
            out += c;
    }
    return out;
}

std::string number(double v)
{
    if (v >= (double) INT_MAX || v >= 1e18)
        return "any";
    if (v <= -1e18 || v <= (double) -INT_MAX)
        return "any";
    char buf[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

const char *type_name(pdc_opttype t)
{
    switch (t) {
    case pdc_booleanlist: return "boolean";
    case pdc_stringlist: return "string";
    case pdc_keywordlist: return "keyword";
    case pdc_integerlist: return "integer";
    case pdc_floatlist:
    case pdc_doublelist:
    case pdc_scalarlist: return "number";
    case pdc_unicharlist: return "Unicode character";
    case pdc_polylinelist: return "polyline";
    case pdc_3ddatahandle: return "3D data handle";
    case pdc_3dviewhandle: return "3D view handle";
    case pdc_actionhandle: return "action handle";
    case pdc_bookmarkhandle: return "bookmark handle";
    case pdc_colorhandle: return "color handle";
    case pdc_documenthandle: return "document handle";
    case pdc_fonthandle: return "font handle";
    case pdc_gstatehandle: return "gstate handle";
    case pdc_iccprofilehandle: return "ICC profile handle";
    case pdc_imagehandle: return "image handle";
    case pdc_layerhandle: return "layer handle";
    case pdc_pagehandle: return "page handle";
    case pdc_patternhandle: return "pattern handle";
    case pdc_shadinghandle: return "shading handle";
    case pdc_tablehandle: return "table handle";
    case pdc_templatehandle: return "template handle";
    case pdc_textflowhandle: return "textflow handle";
    case pdc_stringhandle: return "string handle";
    }
    return "?";
}

bool is_numeric(pdc_opttype t)
{
    return t == pdc_integerlist || t == pdc_floatlist ||
           t == pdc_doublelist || t == pdc_scalarlist;
}

std::string count_text(const pdc_defopt &d)
{
    if (d.type == pdc_stringlist && d.maxnum == 1)
        return "1";
    if (d.minnum == d.maxnum)
        return std::to_string(d.minnum);
    std::string hi = d.maxnum >= 65535 ? "n" : std::to_string(d.maxnum);
    return std::to_string(d.minnum) + "-" + hi;
}

std::string range_text(const pdc_defopt &d)
{
    if (d.type == pdc_stringlist) {
        if (d.minval <= 0 && d.maxval >= (double) INT_MAX)
            return "";
        return "length " + number(d.minval) + "-" + number(d.maxval);
    }
    if (is_numeric(d.type) || d.type == pdc_unicharlist) {
        std::string lo = number(d.minval), hi = number(d.maxval);
        if (lo == "any" && hi == "any")
            return "";
        if (lo == "any")
            return "at most " + hi;
        if (hi == "any")
            return "at least " + lo;
        return lo + " to " + hi;
    }
    return "";
}

std::string keywords_text(const pdc_defopt &d)
{
    if (d.keylist == NULL)
        return "";
    std::string s;
    std::set<std::string> seen;
    for (const pdc_keyconn *k = d.keylist; k->word != NULL; k++) {
        if (!seen.insert(k->word).second)
            continue;
        if (!s.empty())
            s += ", ";
        s += "`" + std::string(k->word) + "`";
        if (is_numeric(d.type))
            s += " (" + std::to_string(k->code) + ")";
    }
    return s;
}

std::string notes_text(const pdc_defopt &d)
{
    std::vector<std::string> n;
    pdc_uint32 f = d.flags;
    if (f & pdc_optflag_refused)
        n.push_back("refused (1438)");
    if (f & pdc_optflag_deprecated)
        n.push_back("deprecated");
    if (f & pdc_optflag_required)
        n.push_back("required");
    if ((f & pdc_optflag_needprev1) || (f & pdc_optflag_needprev2))
        n.push_back("required with the option before it");
    if ((f & pdc_optflag_yieldprev1) || (f & pdc_optflag_yieldprev2))
        n.push_back("ignored after the option before it");
    for (int v = 13; v <= 17; v++)
        if (f & (1u << v))
            n.push_back("PDF 1." + std::to_string(v - 10));
    if (f & pdc_optflag_orvalues)
        n.push_back("several keywords combine");
    if (f & pdc_optflag_keywordsonly)
        n.push_back("keywords only");
    if (f & pdc_optflag_percentrange)
        n.push_back("0% to 100%");
    else if (f & pdc_optflag_percent)
        n.push_back("percentages");
    if (f & pdc_optflag_nonzero)
        n.push_back("not 0");
    if (f & pdc_optflag_noblanks)
        n.push_back("no blanks");
    if (f & pdc_optflag_exactcase)
        n.push_back("keywords case-sensitive");
    if (f & pdc_optflag_evencount)
        n.push_back("even count");
    if (f & pdc_optflag_oddcount)
        n.push_back("odd count");
    if (f & pdc_optflag_box)
        n.push_back("4 numbers");
    if (f & pdc_optflag_closed)
        n.push_back("closed");
    if (f & pdc_optflag_firstkeyword)
        n.push_back("keyword first value only");
    std::string s;
    for (const std::string &x : n)
        s += (s.empty() ? "" : "; ") + x;
    return s;
}

const char *scope_names[] = {"object", "document", "page", "pattern",
                             "template", "path", "font", "glyph",
                             "glyphmetrics", "glyphignore"};

std::string scope_text(int mask)
{
    if ((mask & 0x3FF) == 0x3FF)
        return "any";
    std::string s;
    for (int b = 0; b < 10; b++) {
        if (mask & (1 << b)) {
            if (!s.empty())
                s += ", ";
            s += scope_names[b];
        }
    }
    return s;
}

/* ---- the three documents ----------------------------------------------- */

const char banner[] =
    "<!-- Generated by tools/docgen/folvex_docgen from the library's tables "
    "and tools/docgen/*.txt; do not edit. -->\n\n";

bool make_options(const std::string &descdir, std::string &out)
{
    bool ok = true;
    /* "table option | default | meaning"; table "*" serves every table */
    std::map<std::string, std::pair<std::string, std::string>> desc;
    std::set<std::string> used;
    for (const auto &r : read_rows(descdir + "/options.txt", 3, ok)) {
        if (!desc.emplace(r[0], std::make_pair(r[1], r[2])).second) {
            std::fprintf(stderr, "folvex_docgen: options.txt: %s twice\n",
                         r[0].c_str());
            ok = false;
        }
    }

    std::ostringstream o;
    o << "# Options of the interface functions\n\n" << banner;
    o << "Every table below lists the options one option list may hold "
         "(the syntax is in [optionlists.md](optionlists.md)). *Values* is "
         "the number of values the option takes (a list of more than one "
         "goes in braces), *Range* the range of a number or the length of a "
         "string, *Keywords* the words it accepts (for a number: in place of "
         "the number). An option marked *refused* belongs to a feature this "
         "edition leaves out and raises 1438. A default of \"-\" means the "
         "option has no effect unless it is given.\n\n";
    for (const option_table &t : option_tables)
        o << "- [" << t.title << "](#" << t.anchor << ")\n";
    o << "\n";
    int nopts = 0, ndesc = 0;
    for (const option_table &t : option_tables) {
        o << "<a id=\"" << t.anchor << "\"></a>\n\n## " << t.title << "\n\n";
        o << "| Option | Type | Values | Range | Keywords | Notes | Default "
             "| Meaning |\n|---|---|---|---|---|---|---|---|\n";
        for (const pdc_defopt *d = t.defs; d->name != NULL; d++) {
            std::string key = std::string(t.anchor) + " " + d->name;
            auto it = desc.find(key);
            if (it != desc.end())
                used.insert(key);
            else
                it = desc.find(std::string("* ") + d->name);
            if (it != desc.end())
                used.insert(it->first);
            std::string def = "", meaning = "";
            nopts++;
            if (it != desc.end()) {
                def = it->second.first;
                meaning = it->second.second;
                ndesc++;
            } else if (d->flags & pdc_optflag_refused) {
                def = "-";
                meaning = "Not in this edition.";
                ndesc++;
            }
            o << "| `" << d->name << "` | " << type_name(d->type) << " | "
              << count_text(*d) << " | " << cell(range_text(*d)) << " | "
              << cell(keywords_text(*d)) << " | " << cell(notes_text(*d))
              << " | " << cell(def) << " | " << cell(meaning) << " |\n";
        }
        o << "\n";
    }
    for (const auto &d : desc) {
        if (!used.count(d.first)) {
            std::fprintf(stderr,
                         "folvex_docgen: options.txt: no option '%s'\n",
                         d.first.c_str());
            ok = false;
        }
    }
    std::fprintf(stderr, "folvex_docgen: %d options, %d described\n", nopts,
                 ndesc);
    out = o.str();
    return ok;
}

bool make_parameters(const std::string &descdir, std::string &out)
{
    bool ok = true;
    /* "key[, key...] | set | get | effect" */
    std::map<std::string, std::vector<std::string>> desc;
    for (const auto &r : read_rows(descdir + "/parameters.txt", 4, ok)) {
        for (const std::string &k : split(r[0], ',')) {
            if (!desc.emplace(k, r).second) {
                std::fprintf(stderr, "folvex_docgen: parameters.txt: key %s "
                                     "twice\n", k.c_str());
                ok = false;
            }
        }
    }
    std::ostringstream o;
    o << "# Parameters\n\n" << banner;
    o << "A parameter is a setting that outlives one call. Text settings "
         "go through `PDF_set_parameter()` and `PDF_get_parameter()`, "
         "numbers through `PDF_set_value()` and `PDF_get_value()`; *Set* "
         "and *Get* say which (\"text\", \"number\", or \"-\" when the key "
         "has none: setting it then raises 1202, reading it 1220; an "
         "unknown key raises 1202 either way). Keys are matched ignoring "
         "ASCII case. "
         "*Scope* lists the scopes in which the key may be used (else "
         "2124 when setting, 2122 when reading); where *Get* is marked \"any scope\" the getter is not "
         "scope-checked. *Modifier* is what the getters' second argument "
         "must be: 0, or the handle or number named. A key marked "
         "*deprecated* logs so when used; *internal* keys are kept for "
         "compatibility and may change. A Boolean text setting takes "
         "`true` or `false` (else 1104); a keyword setting raises 1206 for "
         "an unknown word.\n\n";
    o << "| Key | Scope | Set | Get | Modifier | Status | Effect |\n"
         "|---|---|---|---|---|---|---|\n";
    std::set<std::string> seen;
    for (int i = 0; i < PDF_PARAMETER_COUNT; i++) {
        const pdf_parm_descr &d = pdf_parms[i];
        seen.insert(d.name);
        auto it = desc.find(d.name);
        std::string set = "?", get = "?", effect = "";
        if (it == desc.end()) {
            std::fprintf(stderr, "folvex_docgen: parameters.txt lacks key "
                                 "'%s'\n", d.name);
            ok = false;
        } else {
            set = it->second[1];
            get = it->second[2];
            effect = it->second[3];
        }
        if (!d.check_scope && get != "-")
            get += " (any scope)";
        std::string mod = d.mod_zero ? "0" : "see effect";
        int ht = pdf_parm_handletype(i);
        if (ht >= 0)
            mod = type_name((pdc_opttype) ht);
        std::string status;
        if (d.deprecated > 0)
            status = "deprecated since " + std::to_string(d.deprecated);
        else if (d.deprecated < 0)
            status = "internal";
        o << "| `" << d.name << "` | " << scope_text(d.scope) << " | "
          << cell(set) << " | " << cell(get) << " | " << mod << " | "
          << status << " | " << cell(effect) << " |\n";
    }
    for (const auto &d : desc) {
        if (!seen.count(d.first)) {
            std::fprintf(stderr, "folvex_docgen: parameters.txt: no key "
                                 "'%s' in the library\n", d.first.c_str());
            ok = false;
        }
    }
    out = o.str();
    return ok;
}

void message_table(std::ostringstream &o, const char *title,
                   const pdc_error_info *ei, int n)
{
    o << "## " << title << "\n\n| Number | Parameters | Text |\n"
         "|---|---|---|\n";
    for (int i = 0; i < n; i++) {
        std::string text = ei[i].errmsg;
        std::string esc;
        for (char c : text) {
            if (c == '|')
                esc += "\\|";
            else if (c == '`')
                esc += "'";
            else if (c == '\n')
                esc += "\\n";
            else
                esc += c;
        }
        o << "| " << ei[i].errnum << " | " << ei[i].nparms << " | `" << esc
          << "` |\n";
    }
    o << "\n";
}

bool make_messages(std::string &out)
{
    std::ostringstream o;
    o << "# Messages\n\n" << banner;
    o << "Every numbered message of the library, with its text. `$1` to "
         "`$4` stand for the message's parameters (function names, option "
         "names, values, file names). An error raised by a call is thrown "
         "to the innermost try frame, where `PDF_get_errnum()` gives the "
         "number and `PDF_get_errmsg()` the text filled in; a function that "
         "fails softly (returns -1) keeps the same number and text until "
         "the next call. Warnings use the same numbers and go to the log "
         "only.\n\n";
    message_table(o, "Core services (1000-1999)", pdc_core_errors,
                  pdc_core_errors_count);
    message_table(o, "Document writer (2000-2999)", pdf_errors,
                  pdf_errors_count);
    message_table(o, "Font library (7000-7999)", fnt_errors,
                  fnt_errors_count);
    out = o.str();
    return true;
}

std::string read_file(const std::string &path, bool &found)
{
    std::ifstream in(path, std::ios::binary);
    found = (bool) in;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

int main(int argc, char **argv)
{
    bool check = argc == 4 && std::strcmp(argv[1], "--check") == 0;
    if (!check && argc != 3) {
        std::fprintf(stderr, "usage: folvex_docgen [--check] DESCDIR DIR\n");
        return 2;
    }
    std::string descdir = argv[check ? 2 : 1];
    std::string dir = argv[check ? 3 : 2];

    std::string options, parameters, messages;
    bool ok = make_options(descdir, options);
    ok = make_parameters(descdir, parameters) && ok;
    ok = make_messages(messages) && ok;
    if (!ok)
        return 1;

    const std::pair<const char *, std::string *> files[] = {
        {"options.md", &options},
        {"parameters.md", &parameters},
        {"messages.md", &messages}};
    int status = 0;
    for (const auto &f : files) {
        std::string path = dir + "/" + f.first;
        if (check) {
            bool found = false;
            if (read_file(path, found) != *f.second) {
                std::fprintf(stderr, "%s differs from what the code "
                                     "generates\n", path.c_str());
                status = 1;
            }
        } else {
            std::ofstream o(path, std::ios::binary);
            o << *f.second;
            if (!o) {
                std::fprintf(stderr, "folvex_docgen: cannot write %s\n",
                             path.c_str());
                status = 1;
            }
        }
    }
    if (check && status != 0)
        std::fprintf(stderr,
                     "Regenerate the reference with:\n"
                     "  cmake --build BUILD --target folvex_docgen && "
                     "BUILD/doc/folvex_docgen tools/docgen doc/reference\n");
    return status;
}
