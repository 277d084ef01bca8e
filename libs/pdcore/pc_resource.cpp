/* Resources, virtual files and the file search. */
#include "pc_resource.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "pc_logging.h"
#include "pc_optparse.h"
#include "pc_unicode.h"
#include "pc_util.h"

// Category names are matched against this table without regard to case, and the NULL entry ends
// it. A category that is not listed here gets warning 1217 in pdc_add_resource_ext and is not
// stored.
const pdc_keyconn pdc_rescategories[] = {
    {"FontOutline", pdc_FontOutline},
    {"FontAFM", pdc_FontAFM},
    {"FontPFM", pdc_FontPFM},
    {"HostFont", pdc_HostFont},
    {"Encoding", pdc_Encoding},
    {"ICCProfile", pdc_ICCProfile},
    {"StandardOutputIntent", pdc_StandardOutputIntent},
    {"SearchPath", pdc_SearchPath},
    {"CMap", pdc_CMap},
    {"GlyphList", pdc_GlyphList},
    {"CodeList", pdc_CodeList},
    {NULL, 0}
};

// A const object at namespace scope is local to its file in C++; extern makes this table visible
// to other files.
extern const pdc_defopt pdc_create_pvf_options[] = {
    {"copy", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    PDC_OPT_TERMINATE
};

/* default search paths below each root */
static const char *rootdirectories[] = {"/usr/local", "%s"};
// Each format gets root, product name and short version in that order; snprintf ignores the
// arguments a shorter format does not use. The order counts: the file search runs from the newest
// entry to the oldest, so the last directories here are tried first.
static const char *defsearchpathlist[] = {
    "%s/Folvex",
    "%s/Folvex/%s",
    "%s/Folvex/%s/%s",
    "%s/Folvex/%s/%s/resource/cmap",
    "%s/Folvex/%s/%s/resource/fonts",
    "%s/Folvex/%s/%s/resource/icc",
};

static const char *const searchpath_name = "SearchPath";

/* ===== the resource list ================================================== */

static pdc_reslist *pdc_new_reslist(pdc_core *pdc)
{
    pdc_reslist *rl = (pdc_reslist *) pdc_malloc(pdc, sizeof(pdc_reslist),
                                                 "pdc_new_reslist");
    rl->resources = NULL;
    // Pending from the start, even without a file name, so that the first use of the list adds the
    // default search paths and looks for a resource file.
    rl->filepending = pdc_true;
    rl->filename = NULL;
    pdc->reslist = rl;
    return rl;
}

// Creates the list on demand but never reads the resource file, so pdc_set_resourcefile can still
// store a name before anything is read. Code that needs the entries goes through reslist_ready.
pdc_reslist *pdc_get_reslist(pdc_core *pdc)
{
    if (pdc->reslist == NULL)
        return pdc_new_reslist(pdc);
    return pdc->reslist;
}

/* reads a pending resource file before the list is used */
static pdc_reslist *reslist_ready(pdc_core *pdc)
{
    pdc_reslist *rl = pdc_get_reslist(pdc);
    if (rl->filepending) {
        // Must be cleared before the read: reading adds entries and searches files, and both come
        // back to this function, which would otherwise recurse without end. A read that fails is
        // therefore not tried again until pdc_set_resourcefile sets the flag.
        rl->filepending = pdc_false;
        pdc_read_resourcefile(pdc, rl->filename);
    }
    return rl;
}

static void free_res(pdc_core *pdc, pdc_res *res)
{
    pdc_free(pdc, res->name);
    pdc_free(pdc, res->value);
    pdc_free(pdc, res);
}

// Frees the entries of a category and returns its successor. With empty true the category itself
// stays linked; otherwise it is freed too and prevcat, if given, is linked past it. With prevcat
// NULL the list head is not touched, so the caller has to take care of it.
pdc_category *pdc_delete_rescategory(pdc_core *pdc, pdc_category *prevcat,
                                     pdc_category *cat, pdc_bool empty)
{
    pdc_category *next = cat->next;

    for (pdc_res *res = cat->kids; res != NULL;) {
        pdc_res *n = res->next;
        free_res(pdc, res);
        res = n;
    }
    // Needed when the category stays in the list, since kids would otherwise point to freed
    // entries.
    cat->kids = NULL;

    if (!empty) {
        if (prevcat != NULL)
            prevcat->next = next;
        pdc_free(pdc, cat->category);
        pdc_free(pdc, cat);
    }
    return next;
}

void pdc_delete_reslist(pdc_core *pdc)
{
    pdc_reslist *rl = pdc->reslist;
    if (rl == NULL)
        return;

    for (pdc_category *cat = rl->resources; cat != NULL;)
        cat = pdc_delete_rescategory(pdc, NULL, cat, pdc_false);
    pdc_free(pdc, rl->filename);
    pdc_free(pdc, rl);
    // A later use of the core then starts a new list, again with a pending resource file.
    pdc->reslist = NULL;
}

void pdc_set_resourcefile(pdc_core *pdc, const char *filename)
{
    if (filename == NULL || *filename == 0)
        return;

    pdc_reslist *rl = pdc_get_reslist(pdc);
    // Copied before the old name is freed, because filename may be the stored string itself, as
    // returned by pdc_get_resourcefile.
    char *copy = pdc_strdup(pdc, filename);
    pdc_free(pdc, rl->filename);
    rl->filename = copy;
    // The file is read at the next use of the list, not here. Entries already in the list stay.
    rl->filepending = pdc_true;
}

const char *pdc_get_resourcefile(pdc_core *pdc)
{
    // Does not create the list. NULL means that no name has been set or found yet; after a default
    // file was read this is the name of that file.
    return pdc->reslist != NULL ? pdc->reslist->filename : NULL;
}

/* "7.0.5" -> "7.0", "7.10.2" -> "7.10" */
static void short_version(const char *version, char *buf, size_t size)
{
    size_t n = 0;
    const char *dot = std::strchr(version, '.');
    if (dot == NULL) {
        n = std::strlen(version);
    } else {
        // n counts the characters up to and including the dot, then one more and, if it is a
        // digit, a second one. "7.0.5": 2, then 3, and dot[2] is '.', so "7.0". "7.10.2": 2, 3,
        // then 4 for the '0', so "7.10". Without a dot the whole text is taken.
        n = (size_t) (dot - version) + 1;
        if (dot[1] != 0) {
            n++;
            if (dot[2] >= '0' && dot[2] <= '9')
                n++;
        }
    }
    // Leaves room for the terminating zero; size must be at least 1.
    if (n >= size)
        n = size - 1;
    std::memcpy(buf, version, n);
    buf[n] = 0;
}

static void add_default_searchpaths(pdc_core *pdc, const char *prodname,
                                    const char *shortver)
{
    const char *home = pdc_getenv(pdc, "HOME");
    size_t nfmt = sizeof defsearchpathlist / sizeof defsearchpathlist[0];

    for (const char *rootfmt : rootdirectories) {
        const char *root = rootfmt;
        // Without HOME the root remains the text "%s", which normally fails the access test below
        // and is skipped.
        if (std::strcmp(rootfmt, "%s") == 0 && home != NULL)
            root = home;
        // For a directory X_OK asks for the right to search it. Only the root is tested; the
        // directories below it are added whether or not they exist.
        if (access(root, X_OK) != 0)
            continue;

        // The 64 covers the fixed text of the formats and the terminating zero; the longest fixed
        // part has 24 characters.
        size_t size = std::strlen(root) + 2 * std::strlen(prodname)
                    + std::strlen(shortver) + 64;
        char *dir = (char *) pdc_malloc_tmp(pdc, size,
                                            "pdc_read_resourcefile",
                                            NULL, NULL);
        for (size_t i = 0; i < nfmt; i++) {
            std::snprintf(dir, size, defsearchpathlist[i], root, prodname,
                          shortver);
            // The value is "" and not NULL on purpose: with NULL the path would be split at "=",
            // and a directory name containing that character would be refused with 1218.
            pdc_add_resource(pdc, searchpath_name, dir, "");
        }
        pdc_free_tmp(pdc, dir);
    }
}

/* the entries of a resource file; lines before the first "." are the
 * header */
static void read_resource_lines(pdc_core *pdc, char **lines, int nlines)
{
    // Example: the lines "header", ".", "FontAFM", "A=a.afm", "." skip the header, take FontAFM as
    // the category, add one entry and stop, because nothing follows the last ".".
    int i = 0;
    while (i < nlines && std::strcmp(lines[i], ".") != 0)
        i++;

    while (i < nlines) {
        /* lines[i] is "." */
        i++;
        if (i >= nlines)
            break;
        const char *category = lines[i++];
        for (; i < nlines && std::strcmp(lines[i], ".") != 0; i++)
            pdc_add_resource(pdc, category, lines[i], NULL);
    }
}

// Takes the file name from the argument, else from the environment, else from the product name.
// Expects filepending to be cleared already, as reslist_ready does, since adding entries here goes
// through that function again.
void pdc_read_resourcefile(pdc_core *pdc, const char *filename)
{
    static const char *fn = "pdc_read_resourcefile";
    const int cls = trc_resource;

    pdc_logg_cond(pdc, 1, cls, "\n\tSearching for resource file...\n");

    const char *prodname = pdc->prodname ? pdc->prodname : "";
    char shortver[32];
    short_version(pdc->version ? pdc->version : "", shortver,
                  sizeof shortver);
    pdc_logg_cond(pdc, 1, cls, "\tProduct name=%s, version=%s\n", prodname,
                  shortver);

    pdc_logg_cond(pdc, 1, cls, "\tSet UNIX default SearchPath entries\n");
    // Has to come before the resource file is opened, because that file is itself looked up along
    // the search path. Directories named in the file are added later and so are searched before
    // these.
    add_default_searchpaths(pdc, prodname, shortver);

    pdc_file *sfp = NULL;
    const char *fname = filename;
    char *owned = NULL;

    if (fname == NULL || *fname == 0) {
        size_t plen = std::strlen(prodname);
        char *envname = (char *) pdc_malloc_tmp(pdc, plen + 16, fn, NULL,
                                                NULL);
        // Needs plen + 13 bytes: 12 for the fixed text and one for the terminating zero.
        std::snprintf(envname, plen + 16, "%sRESOURCEFILE", prodname);
        pdc_strtoupper(envname);
        fname = pdc_getenv_filename(pdc, envname);
        pdc_free_tmp(pdc, envname);

        if (fname == NULL || *fname == 0) {
            char *deflt = (char *) pdc_malloc_tmp(pdc, plen + 8, fn, NULL,
                                                  NULL);
            std::snprintf(deflt, plen + 8, "%s.upr", prodname);
            pdc_strtolower(deflt);
            sfp = pdc_fsearch_fopen(pdc, deflt, NULL, "UPR ", 0);
            if (sfp == NULL) {
                /* the default resource file is optional */
                pdc_free_tmp(pdc, deflt);
                return;
            }
            // deflt must not be freed here, as its text is copied to owned below.
            fname = deflt;
        }
    }

    /* the name is stored (it may be the stored one itself) */
    owned = pdc_strdup(pdc, fname);
    pdc_reslist *rl = pdc_get_reslist(pdc);
    pdc_free(pdc, rl->filename);
    rl->filename = owned;

    // The default file is already open at this point. A name from the caller or the environment is
    // opened only now, and unlike the default file it must exist: a failure is raised as an error.
    // The name stays stored in that case.
    if (sfp == NULL) {
        sfp = pdc_fsearch_fopen(pdc, owned, NULL, "UPR ", 1);
        if (sfp == NULL) {
            pdc_rethrow(pdc);
            return;
        }
    }

    pdc_logg_cond(pdc, 1, cls, "\tRead resource file \"%s\":\n", owned);

    char **lines = NULL;
    int nlines = 0;
    // An error is caught here so that the file is closed on both paths before the error is passed
    // on.
    pdc_bool thrown = pdc_try(pdc, [&] {
        nlines = pdc_read_textfile(pdc, sfp, 0, &lines);
    });
    pdc_fclose(sfp);
    if (thrown) {
        pdc_rethrow(pdc);
        return;
    }

    // Adding an entry can raise an error as well, so the lines are freed first and the error is
    // passed on after that.
    thrown = pdc_try(pdc, [&] { read_resource_lines(pdc, lines, nlines); });
    if (lines != NULL) {
        // The line texts are released through lines[0] alone; the other pointers must not be freed
        // one by one.
        pdc_free(pdc, lines[0]);
        pdc_free(pdc, lines);
    }
    if (thrown)
        pdc_rethrow(pdc);
}

/* ===== adding and finding entries ========================================= */

static pdc_category *find_category(pdc_reslist *rl, const char *category,
                                   pdc_category **last)
{
    pdc_category *prev = NULL;
    for (pdc_category *cat = rl->resources; cat != NULL; cat = cat->next) {
        if (pdc_stricmp(cat->category, category) == 0)
            return cat;
        prev = cat;
    }
    if (last != NULL)
        *last = prev;
    return NULL;
}

static const char *as_text(const char *s)
{
    return s != NULL ? s : "";
}

// Takes an entry in two forms: name and value apart, or with resvalue NULL as one text
// "name=value". Both are converted and checked by the rules of the category, then stored as
// copies. An empty SearchPath entry removes all directories instead.
void pdc_add_resource_ext(pdc_core *pdc, const char *category,
                          const char *resname, const char *resvalue,
                          pdc_encoding enc, int codepage)
{
    static const char *fn = "pdc_add_resource_ext";
    const int cls = trc_resource;

    if (category == NULL)
        category = "";
    if (resname == NULL)
        resname = "";

    if (pdc_logg_is_enabled(pdc, 1, cls)) {
        if (resvalue == NULL || *resvalue == 0)
            pdc_logg(pdc, "\tAdd \"%s\" to resource category \"%s\"\n",
                     resname, category);
        else
            pdc_logg(pdc, "\tAdd \"%s=%s\" to resource category \"%s\"\n",
                     resname, resvalue, category);
    }

    int rescat = pdc_get_keycode_ci(category, pdc_rescategories);
    if (rescat == pdc_code_notfound) {
        pdc_warning(pdc, 1217, category, NULL, NULL, NULL);
        return;
    }

    /* a pending resource file first, so that later entries override it */
    pdc_reslist *rl = reslist_ready(pdc);
    if (rl == NULL)
        return;

    pdc_category *last = NULL;
    pdc_category *cat = find_category(rl, category, &last);
    // The category is created before the texts are checked, so a refused entry can leave one
    // without kids; lookups then just find nothing in it.
    if (cat == NULL) {
        cat = (pdc_category *) pdc_calloc(pdc, sizeof(pdc_category), fn);
        if (last == NULL)
            rl->resources = cat;
        else
            last->next = cat;
        cat->category = pdc_strdup(pdc, category);
    }

    /* name and value as UTF-8 */
    const char *name = NULL;
    const char *value = NULL;
    if (resvalue != NULL) {
        // The converted strings are temporary memory, so they are not freed here, and whatever is
        // kept is duplicated at the end.
        int flags = pdc_conv_name_utf8 | pdc_conv_temp_memory;
        name = pdc_convert_name_ext(pdc, resname, 0, enc, codepage, flags);
        value = pdc_convert_name_ext(pdc, resvalue, 0, enc, codepage, flags);
    } else {
        char **parts = NULL;
        int n = pdc_split_stringlist(pdc, resname, "=", 0, &parts);
        for (int i = 0; i < n; i++)
            pdc_str2trim(parts[i]);
        // "A=a.afm" gives two parts and passes; "A=b=c" gives three and is refused. Only a search
        // path may be empty, which is the request to clear it.
        pdc_bool bad = n > 2 || (rescat != pdc_SearchPath
                                 && (n < 1 || *parts[0] == 0));
        if (bad) {
            // Freed before the error is raised, as pdc_error may not come back.
            pdc_cleanup_stringlist(pdc, parts);
            pdc_error(pdc, 1218, resname, category, NULL, NULL);
            return;
        }
        int flags = pdc_conv_temp_memory;
        // The three bytes are the UTF-8 byte order mark, which marks the whole text as UTF-8.
        if (std::strncmp(resname, "\xEF\xBB\xBF", 3) == 0)
            flags |= pdc_conv_name_utf8;
        /* a file name (a value, a search path) is the client's bytes */
        int fileflags = flags;
        // The values of these two categories are not treated as file names, so they are converted
        // under the same flags as the name.
        if (rescat != pdc_HostFont && rescat != pdc_StandardOutputIntent)
            fileflags |= pdc_conv_name_utf8;
        // A conversion may raise an error; it is caught so that parts can be freed first.
        if (pdc_try(pdc, [&] {
                if (n >= 1)
                    name = pdc_convert_name_ext(pdc, parts[0], 0, enc,
                        codepage,
                        rescat == pdc_SearchPath ? fileflags : flags);
                if (n >= 2)
                    value = pdc_convert_name_ext(pdc, parts[1], 0, enc,
                                                 codepage, fileflags);
            })) {
            pdc_cleanup_stringlist(pdc, parts);
            pdc_rethrow(pdc);
            return;
        }
        pdc_cleanup_stringlist(pdc, parts);
    }
    // A missing part has left NULL here; the empty string lets the tests below look at the first
    // character.
    name = as_text(name);
    value = as_text(value);

    switch (rescat) {
    case pdc_SearchPath:
        // A directory has no value, so "dir=x" is refused.
        if (*value != 0) {
            pdc_error(pdc, 1218, resname, category, NULL, NULL);
            return;
        }
        if (*name == 0) {
            // Called with empty true, so cat stays in the list and later directories can be added
            // to it.
            pdc_delete_rescategory(pdc, NULL, cat, pdc_true);
            pdc_logg_cond(pdc, 1, cls,
                          "\tResource category \"%s\" removed\n", category);
            return;
        }
        name = pdc_check_filename(pdc, pdc_strdup_tmp(pdc, name));
        value = NULL;
        break;

    case pdc_StandardOutputIntent:
        break;

    default:
        // The error shows the text in the form in which the caller passed it: 1219 with name and
        // value apart, 1218 with the single text.
        if (*name == 0 || *value == 0) {
            if (resvalue != NULL)
                pdc_error(pdc, 1219, resname, resvalue, category, NULL);
            else
                pdc_error(pdc, 1218, resname, category, NULL, NULL);
            return;
        }
        value = pdc_check_filename(pdc, pdc_strdup_tmp(pdc, value));
        break;
    }
    if (name == NULL)
        return;

    /* a known name keeps its place and takes the new value */
    pdc_res *res = cat->kids;
    // Entry names are compared with regard to case, unlike categories. A directory added again
    // does not become the newest: after A, B, A the search still tries B before A.
    pdc_res *tail = NULL;
    for (; res != NULL; res = res->next) {
        if (std::strcmp(res->name, name) == 0)
            break;
        tail = res;
    }
    if (res == NULL) {
        res = (pdc_res *) pdc_calloc(pdc, sizeof(pdc_res), fn);
        // The back link is what lets pdc_fsearch_fopen walk from the newest directory to the
        // oldest.
        res->prev = tail;
        if (tail == NULL)
            cat->kids = res;
        else
            tail->next = res;
        res->name = pdc_strdup(pdc, name);
    } else {
        pdc_free(pdc, res->value);
        // Keeps the entry valid without a value if the pdc_strdup below raises an error.
        res->value = NULL;
    }
    if (value != NULL)
        res->value = pdc_strdup(pdc, value);

    if (res->value != NULL)
        pdc_logg_cond(pdc, 1, cls,
                      "\tNew category.resource: \"%s.%s = %s\"\n",
                      category, res->name, res->value);
    else
        pdc_logg_cond(pdc, 1, cls, "\tNew category.resource: \"%s.%s\"\n",
                      category, res->name);
}

void pdc_add_resource(pdc_core *pdc, const char *category,
                      const char *resname, const char *resvalue)
{
    pdc_add_resource_ext(pdc, category, resname, resvalue, pdc_invalidenc,
                         0);
}

// The returned string belongs to the list and is valid until the entry is changed or deleted. NULL
// is returned for an unknown name and also for an entry that has no value, such as a search path.
const char *pdc_find_resource(pdc_core *pdc, const char *category,
                              const char *name)
{
    pdc_reslist *rl = reslist_ready(pdc);
    if (rl == NULL || category == NULL || name == NULL)
        return NULL;

    pdc_category *cat = find_category(rl, category, NULL);
    if (cat == NULL)
        return NULL;
    for (pdc_res *res = cat->kids; res != NULL; res = res->next) {
        if (std::strcmp(res->name, name) == 0) {
            pdc_bool hasval = res->value != NULL && *res->value != 0;
            pdc_logg_cond(pdc, 1, trc_resource,
                          "\tFound category.resource: \"%s.%s%s%s\"\n",
                          cat->category, res->name, hasval ? " = " : "",
                          hasval ? res->value : "");
            return res->value;
        }
    }
    return NULL;
}

// Counts from 1 in the order in which entries were added. A number below 1 or beyond the last
// entry gives "", never NULL.
const char *pdc_find_resource_nr(pdc_core *pdc, const char *category, int nr)
{
    pdc_reslist *rl = reslist_ready(pdc);
    if (rl == NULL || category == NULL)
        return "";

    int rescat = pdc_get_keycode_ci(category, pdc_rescategories);
    int n = 0;
    for (pdc_category *cat = rl->resources; cat != NULL; cat = cat->next) {
        if (pdc_stricmp(cat->category, category) != 0)
            continue;
        for (pdc_res *res = cat->kids; res != NULL; res = res->next) {
            if (++n != nr)
                continue;

            pdc_bool hasval = res->value != NULL && *res->value != 0;
            const char *part = hasval ? res->value : res->name;
            // An output intent is not a file name, so its text is returned as stored; the others
            // go through pdc_get_filename on a temporary copy.
            if (rescat != pdc_StandardOutputIntent)
                part = pdc_get_filename(pdc, pdc_strdup_tmp(pdc, part));
            part = as_text(part);

            const char *text = hasval
                ? pdc_errprintf(pdc, "%s%s%s", res->name, "=", part)
                : pdc_errprintf(pdc, "%s", part);
            pdc_logg_cond(pdc, 1, trc_resource,
                          "\tFound %d. category.resource: \"%s.%s%s%s\"\n",
                          nr, cat->category, res->name, hasval ? "=" : "",
                          hasval ? res->value : "");
            return text;
        }
    }
    return "";
}

/* ===== virtual files ====================================================== */

pdc_virtfile *pdc_find_pvf(pdc_core *pdc, const char *filename,
                           pdc_virtfile **lastvfile)
{
    // On a hit *lastvfile is the predecessor, NULL for the first file, which pdc__delete_pvf needs
    // to unlink it. On a miss it is the tail, where pdc__create_pvf appends.
    pdc_virtfile *prev = NULL;

    if (lastvfile != NULL)
        *lastvfile = NULL;
    if (filename == NULL)
        return NULL;

    for (pdc_virtfile *vf = pdc->filesystem; vf != NULL; vf = vf->next) {
        if (std::strcmp(vf->name, filename) == 0) {
            if (lastvfile != NULL)
                *lastvfile = prev;
            pdc_logg_cond(pdc, 1, trc_filesearch,
                          "\n\tVirtual file \"%s\" found\n", filename);
            return vf;
        }
        prev = vf;
    }
    if (lastvfile != NULL)
        *lastvfile = prev;
    return NULL;
}

// Without the option "copy" only the pointer is kept, so the caller's data must stay valid and
// unchanged until the virtual file is deleted.
void pdc__create_pvf(pdc_core *pdc, const char *filename, const void *data,
                     size_t size, const char *optlist)
{
    static const char *fn = "pdc__create_pvf";

    if (size == 0) {
        pdc_error(pdc, 1260, "size = 0", NULL, NULL, NULL);
        return;
    }
    if (data == NULL) {
        pdc_error(pdc, 1260, "data = NULL", NULL, NULL, NULL);
        return;
    }
    if (filename == NULL)
        filename = "";

    pdc_bool iscopy = pdc_false;
    pdc_resopt *resopt = pdc_parse_optionlist(pdc, optlist,
                                              pdc_create_pvf_options, NULL,
                                              pdc_true);
    if (resopt == NULL)
        return;
    pdc_get_optvalues("copy", resopt, &iscopy, NULL);

    pdc_virtfile *last = NULL;
    // Checked before anything is allocated, so the error for a duplicate name leaves nothing to
    // free.
    if (pdc_find_pvf(pdc, filename, &last) != NULL) {
        pdc_error(pdc, 1060, filename, NULL, NULL, NULL);
        return;
    }

    // The zeroed memory matters: if pdc_strdup or pdc_malloc raises an error, the handler finds
    // NULL in the fields not yet set instead of a random pointer.
    pdc_virtfile *vf = (pdc_virtfile *) pdc_calloc(pdc, sizeof(pdc_virtfile),
                                                   fn);
    if (pdc_try(pdc, [&] {
            vf->name = pdc_strdup(pdc, filename);
            if (iscopy) {
                void *copy = pdc_malloc(pdc, size, fn);
                std::memcpy(copy, data, size);
                vf->data = copy;
            } else {
                vf->data = data;
            }
        })) {
        if (iscopy)
            pdc_free(pdc, const_cast<void *>(vf->data));
        pdc_free(pdc, vf->name);
        pdc_free(pdc, vf);
        pdc_rethrow(pdc);
        return;
    }
    vf->size = size;
    vf->iscopy = iscopy;
    vf->lockcount = 0;
    vf->next = NULL;
    // Linked only when complete, so a failure above leaves the list as it was.
    if (last == NULL)
        pdc->filesystem = vf;
    else
        last->next = vf;

    pdc_logg_cond(pdc, 1, trc_filesearch, "\n\tVirtual file \"%s\" created\n",
                  filename);
}

static void free_pvf(pdc_core *pdc, pdc_virtfile *vf)
{
    // Without a copy the data belongs to the caller and must not be freed.
    if (vf->iscopy)
        pdc_free(pdc, const_cast<void *>(vf->data));
    pdc_free(pdc, vf->name);
    pdc_free(pdc, vf);
}

// Returns 1 when the file is gone, which includes a name that never existed, and -1 when it is
// locked and was left alone.
int pdc__delete_pvf(pdc_core *pdc, const char *filename)
{
    pdc_virtfile *prev = NULL;
    pdc_virtfile *vf = pdc_find_pvf(pdc, filename, &prev);

    if (vf == NULL)
        return 1;
    if (vf->lockcount > 0)
        return -1;

    if (prev == NULL)
        pdc->filesystem = vf->next;
    else
        prev->next = vf->next;
    // Logged before free_pvf, since the name is freed with the file.
    pdc_logg_cond(pdc, 1, trc_filesearch, "\tVirtual file \"%s\" deleted\n",
                  vf->name);
    free_pvf(pdc, vf);
    return 1;
}

// Locks are counted: after two locks pdc__delete_pvf returns -1 until there have been two unlocks.
// An unknown name is ignored.
void pdc_lock_pvf(pdc_core *pdc, const char *filename)
{
    pdc_virtfile *vf = pdc_find_pvf(pdc, filename, NULL);
    if (vf != NULL) {
        vf->lockcount++;
        pdc_logg_cond(pdc, 1, trc_filesearch,
                      "\tVirtual file \"%s\" locked\n", filename);
    }
}

void pdc_unlock_pvf(pdc_core *pdc, const char *filename)
{
    pdc_virtfile *vf = pdc_find_pvf(pdc, filename, NULL);
    if (vf != NULL) {
        vf->lockcount--;
        pdc_logg_cond(pdc, 1, trc_filesearch,
                      "\tVirtual file \"%s\" unlocked\n", filename);
    }
}

// Frees locked files too, so nothing may still be reading from a virtual file at this point.
void pdc_delete_filesystem(pdc_core *pdc)
{
    for (pdc_virtfile *vf = pdc->filesystem; vf != NULL;) {
        pdc_virtfile *next = vf->next;
        free_pvf(pdc, vf);
        vf = next;
    }
    pdc->filesystem = NULL;
}

/* ===== file search ======================================================== */

/* tries to open a candidate and closes it again; 0 when it opened,
 * otherwise the errno of the failure */
static int probe_file(pdc_core *pdc, const char *name)
{
    // Cleared first so that a failure which sets no errno can be told from an old value; it is
    // returned as -1.
    errno = 0;
    FILE *fp = pdc_fopen_logg(pdc, name, "rb");
    if (fp == NULL)
        return errno != 0 ? errno : -1;
    pdc_fclose_logg(pdc, fp);
    return 0;
}

pdc_file *pdc_fsearch_fopen(pdc_core *pdc, const char *filename,
                            char *fullname, const char *qualifier,
                            int flags)
{
    const int cls = trc_filesearch;
    // The local copy keeps the name intact while fullname is overwritten for each candidate, even
    // if the caller passes the same buffer for both. A caller's fullname must hold PDC_FILENAMELEN
    // bytes.
    char name[PDC_FILENAMELEN];
    char ownbuf[PDC_FILENAMELEN];

    if (filename == NULL)
        filename = "";
    if (qualifier == NULL)
        qualifier = "";
    if (fullname == NULL)
        fullname = ownbuf;

    /* a name that cannot be a full file name is refused before it is
     * copied anywhere */
    size_t len = std::strlen(filename);
    if (len >= PDC_FILENAMELEN) {
        pdc_set_errmsg(pdc, 1068, filename, NULL, NULL, NULL);
        return NULL;
    }
    std::memcpy(name, filename, len + 1);
    std::memcpy(fullname, name, len + 1);

    /* virtual files first */
    pdc_virtfile *vf = pdc_find_pvf(pdc, name, NULL);
    // A virtual file hides a disk file of the same name. This comes before the test for an empty
    // name, since "" can be the name of a virtual file.
    if (vf != NULL)
        return pdc_fopen(pdc, name, qualifier, (const pdc_byte *) vf->data,
                         vf->size, flags);

    if (len == 0 || std::strcmp(name, ".") == 0
            || std::strcmp(name, "..") == 0) {
        pdc_set_errmsg(pdc, 1008, name, NULL, NULL, NULL);
        return NULL;
    }

    pdc_reslist *rl = reslist_ready(pdc);
    pdc_logg_cond(pdc, 1, cls, "\n\tSearching for file \"%s\":\n", name);

    pdc_category *cat = rl != NULL
        ? find_category(rl, searchpath_name, NULL) : NULL;
    if (cat == NULL) {
        pdc_file *sfp = pdc_fopen(pdc, name, qualifier, NULL, 0, flags);
        pdc_logg_cond(pdc, 1, cls, "\tFile \"%s\" %sfound\n", name,
                      sfp != NULL ? "" : "not ");
        return sfp;
    }

    /* the name itself, then the directories from the newest to the
     * oldest */
    pdc_res *res = cat->kids;
    // Goes to the tail, the newest directory; the loop then follows prev.
    while (res != NULL && res->next != NULL)
        res = res->next;

    int plain_errno = 0;
    pdc_bool other_failure = pdc_false;
    pdc_bool first = pdc_true;
    for (;;) {
        if (first) {
            std::memcpy(fullname, name, len + 1);
        } else {
            if (res == NULL)
                break;
            pdc_file_fullname(pdc, res->name, name, fullname);
            pdc_logg_cond(pdc, 1, cls, "\tin directory \"%s\": \"%s\"\n",
                          res->name, fullname);
            res = res->prev;
        }

        // The first candidate that can be opened decides: if pdc_fopen then fails on it, NULL is
        // returned and no further directory is tried.
        int err = probe_file(pdc, fullname);
        if (err == 0) {
            pdc_file *sfp = pdc_fopen(pdc, fullname, qualifier, NULL, 0,
                                      flags);
            pdc_logg_cond(pdc, 1, cls, "\tFile \"%s\" %sfound\n", fullname,
                          sfp != NULL ? "" : "not ");
            return sfp;
        }
        if (first)
            plain_errno = err;
        // A file that does not exist is the normal case and is passed over silently. Another
        // failure, such as EACCES, is recorded with its full path, but the search goes on and may
        // still succeed; if not, the last such failure is the one reported.
        if (err != ENOENT && err != -1) {
            // Set again because the calls since the probe may have changed errno.
            errno = err;
            pdc_set_fopen_errmsg(pdc, 1010, qualifier, fullname);
            other_failure = pdc_true;
        }
        first = pdc_false;
    }

    // Reached with plain misses only, so plain_errno is ENOENT or -1 and both are reported as
    // ENOENT. The message names the file as requested, not the last candidate.
    if (!other_failure) {
        errno = (plain_errno > 0) ? plain_errno : ENOENT;
        pdc_set_fopen_errmsg(pdc, 1010, qualifier, name);
    }
    pdc_logg_cond(pdc, 1, cls, "\tFile \"%s\" %sfound\n", fullname, "not ");
    return NULL;
}
