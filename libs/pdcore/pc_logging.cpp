/* Logging: the log state, its option list, the header block, the writers,
 * the interface-call trace and the dumps. */
#include "pc_logging.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc_optparse.h"
#include "pc_printf.h"
#include "pc_util.h"

/* the log classes by name; keywords are matched without regard to case */
const pdc_keyconn pdf_protoclass_keylist[] = {
    {"other", trc_other},
    {"api", trc_api},
    {"encoding", trc_encoding},
    {"digsig", trc_digsig},
    {"filesearch", trc_filesearch},
    {"font", trc_font},
    {"image", trc_image},
    {"memory", trc_memory},
    {"optlist", trc_optlist},
    {"kwob", trc_kwob},
    {"qxi", trc_qxi},
    {"resource", trc_resource},
    {"shadow", trc_shadow},
    {"text", trc_text},
    {"textflow", trc_textflow},
    {"table", trc_table},
    {"user", trc_user},
    {"warning", trc_warning},
    {"wordfinder", trc_wordfinder},
    {"xmp", trc_xmp},
    {"zones", trc_zones},
    {NULL, 0}
};

// The codes found here become the strform member of the log state, which pdc_print_loggstring
// hands to pdc_strprint.
const pdc_keyconn pdc_strform_keylist[] = {
    {"readable", strform_readable},
    {"readable0", strform_readable0},
    {"octal", strform_octal},
    {"hex", strform_hexa},
    {"java", strform_java},
    {NULL, 0}
};

// A const object at namespace scope has internal linkage in C++ unless declared extern, hence the
// keyword here. The values of "classes" are read in pairs of name and level by apply_classes.
extern const pdc_defopt pdc_logg_options[] = {
    {"header", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"enable", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"disable", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"flush", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"remove", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"filename", pdc_stringlist, 0, 1, 1, 0.0, 1024.0, NULL},
    {"restore", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"save", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, NULL},
    {"stringformat", pdc_keywordlist, 0, 1, 1, 0.0, 0.0,
     pdc_strform_keylist},
    {"stringlimit", pdc_integerlist, 0, 1, 1, 0.0, 2147483647.0, NULL},
    {"classes", pdc_stringlist,
     pdc_optflag_evencount | pdc_optflag_equalsplits, 1, 64, 1.0, 64.0,
     NULL},
    {NULL, pdc_booleanlist, 0, 0, 0, 0.0, 0.0, NULL}
};

namespace {

/* the separator line of the header block and of the end of a section */
const char separstr[] =
    "[--------------------------------------------------------------"
    "----------------]\n";
// sizeof counts the terminator too, so one is subtracted; the remaining 81 bytes are 80 columns
// and the line feed.
static_assert(sizeof separstr - 1 == 81, "separator is 80 columns");

const char *const logg_platform = "Linux";
const char *const logg_byteorder = "le";

/* keys and options whose values never appear in the trace */
const char *const secret_keys[] = {
    "userpassword", "masterpassword", "attachmentpassword"
};

/* a block of core memory freed when the holder goes out of scope */
struct heap_buf {
    pdc_core *pdc;
    char *p;
    // Runs on early returns and when an exception passes through, so p must be NULL or a block
    // that pdc_free accepts, and nobody else may free it.
    ~heap_buf()
    {
        if (p != NULL)
            pdc_free(pdc, p);
    }
};

// The underscore counts as part of a word, so mask_secrets takes a key only where it isn't joined
// to a longer identifier.
bool is_alnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z') || c == '_';
}

// Changes only A to Z whatever the locale; bytes of multibyte characters pass unaltered.
char to_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
}

/* ASCII case-insensitive comparison of n bytes of text with a lower-case
 * key */
bool matches_key(const char *text, const char *key, size_t n)
{
    // Neither string is checked for its end, so the caller must make sure that n bytes can be read
    // from both. Only text is folded; key has to be lower case already.
    for (size_t i = 0; i < n; i++)
        if (to_lower(text[i]) != key[i])
            return false;
    return true;
}

bool is_stdname(const char *name)
{
    return !std::strcmp(name, "stdout") || !std::strcmp(name, "stderr");
}

bool is_stdstream(FILE *fp)
{
    return fp == stdout || fp == stderr;
}

// Steps over a UTF-8 byte order mark, which isn't part of the name on disk. The tests stop at the
// first byte that differs, so a name of one or two characters isn't read past its terminator.
const char *skip_bom(const char *name)
{
    if ((unsigned char) name[0] == 0xEF && (unsigned char) name[1] == 0xBB &&
        (unsigned char) name[2] == 0xBF)
        return name + 3;
    return name;
}

/* "/tmp/<prodname>.log", lower-cased, into buf */
void default_logname(pdc_core *pdc, char *buf, size_t size)
{
    // The precision keeps the path within the callers' 256-byte buffers: 5 + 200 + 4 characters
    // and the terminator make 210.
    std::snprintf(buf, size, "/tmp/%.200s.log",
                  pdc->prodname ? pdc->prodname : "");
    pdc_strtolower(buf);
}

/* The default file lies in a world-writable directory: it is opened only
 * when it is (or becomes) a regular file of our own, never through a
 * symbolic link, and it is created readable by its owner alone. */
FILE *open_private_log(const char *name)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO without a reader, O_NOFOLLOW refuses a
    // symbolic link as the last path component, and the mode 0600 takes effect only if the file is
    // created here.
    int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW |
                            O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return NULL;

    struct stat st;
    // The check goes through the descriptor and not the name, so it describes the very file that
    // will be written, even if the name is redirected in the meantime.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid()) {
        close(fd);
        // Set after close(), which could otherwise overwrite it.
        errno = EACCES;
        return NULL;
    }
    // Non-blocking mode served only the open. It is cleared on its own so that the other flags,
    // O_APPEND among them, stay in force.
    int fl = fcntl(fd, F_GETFL);
    if (fl != -1)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);

    FILE *fp = fdopen(fd, "ab");
    // Only a successful fdopen() takes over the descriptor; otherwise it must be closed here or it
    // leaks.
    if (fp == NULL)
        close(fd);
    return fp;
}

/* the log target of the given name as a stream; NULL on failure */
FILE *open_target(pdc_core *pdc, const char *name)
{
    // These streams belong to the process. Code that closes a target has to spare them, as
    // flush_stream and pdc_delete_logg do with is_stdstream.
    if (!std::strcmp(name, "stdout"))
        return stdout;
    if (!std::strcmp(name, "stderr"))
        return stderr;

    char defname[256];
    default_logname(pdc, defname, sizeof defname);
    const char *fname = skip_bom(name);
    // The comparison is by path, so the default file gets the stricter open even when the caller
    // spelled its name out.
    if (!std::strcmp(fname, defname))
        return open_private_log(fname);
    // Append mode matters in flush mode, where the file is opened again for each message and must
    // keep the earlier ones.
    return std::fopen(fname, "ab");
}

/* Closes a stream opened for one message in flush mode, also when the
 * formatter raises an exception. */
struct flush_stream {
    FILE *fp;
    ~flush_stream()
    {
        if (fp != NULL && !is_stdstream(fp))
            std::fclose(fp);
    }
};

// Writes one message in one of two ways. Normally the stream in logg->fp stays open and is flushed
// after the message; in flush mode the target is opened by name, written and closed again, and
// logg->fp isn't used. The enabled flag isn't tested here, so callers have to do that.
void logg_output(pdc_core *pdc, const char *fmt, va_list ap)
{
    pdc_loggdef *logg = pdc->logg;

    if (!logg->flush) {
        if (logg->fp == NULL)
            return;
        pdc_vfprintf(pdc, pdc_false, logg->fp, fmt, ap);
        std::fflush(logg->fp);
        return;
    }

    flush_stream fs{open_target(pdc, logg->filename)};
    if (fs.fp == NULL) {
        // Logging is switched off before the error is raised, so pdc_logg calls made on the way
        // return at once instead of trying the same target again.
        logg->enabled = pdc_false;
        pdc_error(pdc, 1012, "log ", logg->filename, NULL, NULL);
        return;
    }
    pdc_vfprintf(pdc, pdc_false, fs.fp, fmt, ap);
    std::fflush(fs.fp);
}

void logg_printf(pdc_core *pdc, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    logg_output(pdc, fmt, ap);
    va_end(ap);
}

void logg_localtime(pdc_core *pdc, pdc_bool withdate)
{
    pdc_time lt;
    pdc_localtime(&lt);
    // The time structure counts years from 1900 and months from 0, hence the two additions.
    if (withdate)
        logg_printf(pdc, "[%04d-%02d-%02d %02d:%02d:%02d]\n",
                    lt.year + 1900, lt.month + 1, lt.mday,
                    lt.hour, lt.minute, lt.second);
    else
        logg_printf(pdc, "[%02d:%02d:%02d] ", lt.hour, lt.minute, lt.second);
}

/* a header line closed by "]" in column 80 (or after one blank) */
void logg_headerline(pdc_core *pdc, const char *text)
{
    char line[600];
    size_t len = std::strlen(text);
    // The limit leaves room for one blank, the bracket, the line feed and the terminator: 596 + 1
    // + 3 bytes fill the 600 exactly.
    if (len > sizeof line - 4)
        len = sizeof line - 4;
    std::memcpy(line, text, len);
    // A text of 70 characters gets 9 blanks, which puts the bracket in column 80. From 79
    // characters on a single blank is used and the line grows longer.
    size_t width = len < 79 ? 79 - len : 1;
    std::memset(line + len, ' ', width);
    std::memcpy(line + len + width, "]\n", 3);
    logg_printf(pdc, "%s", line);
}

// Writes the block between two separator lines: product, version, binding, platform and time, then
// the active classes. It goes out through logg_printf and so needs a target that is already set.
void logg_header(pdc_core *pdc)
{
    pdc_loggdef *logg = pdc->logg;
    char line[512];
    char binding[160] = "";
    pdc_time lt;

    if (pdc->binding != NULL && pdc->binding[0])
        std::snprintf(binding, sizeof binding, "%.128s binding ",
                      pdc->binding);
    pdc_localtime(&lt);

    logg_printf(pdc, "%s", separstr);
    std::snprintf(line, sizeof line,
                  "[ %.64s %.64s  %son %s (%s) %04d-%02d-%02d %02d:%02d:%02d",
                  pdc->prodname, pdc->version ? pdc->version : "", binding,
                  logg_platform, logg_byteorder, lt.year + 1900,
                  lt.month + 1, lt.mday, lt.hour, lt.minute, lt.second);
    logg_headerline(pdc, line);

    size_t n = (size_t) std::snprintf(line, sizeof line, "[ Classes:");
    // The class number indexes the keyword table directly, so the order of pdf_protoclass_keylist
    // must follow the trc_ values. Classes at level 0 are left out.
    for (int i = 0; i < PDC_LOGG_NCLASSES; i++) {
        int level = (unsigned char) logg->classlist[logg->sri][i];
        // snprintf returns the length it would have needed, so n can pass the end of line. Without
        // this test the subtraction would wrap round to a huge size.
        if (level && n < sizeof line)
            n += (size_t) std::snprintf(line + n, sizeof line - n, " %s=%d",
                                        pdf_protoclass_keylist[i].word,
                                        level);
    }
    logg_headerline(pdc, line);

    // The hint appears only with the default levels. The text goes through a "%s" format later, so
    // its own percent signs are printed as they stand.
    if (logg->classapi)
        logg_headerline(pdc, "[ Use  %s/\\[[^]]*\\]//g  and  %s/)$/);/  "
                             "in vi to compile it");
    logg_printf(pdc, "%s", separstr);
}

pdc_loggdef *new_logg(pdc_core *pdc)
{
    // The block is zeroed, so the state starts disabled, without a file, at save level 0 and with
    // flush off; only the members that differ from that are set below.
    pdc_loggdef *logg =
        (pdc_loggdef *) pdc_calloc(pdc, sizeof(pdc_loggdef), "pdc_new_logg");

    logg->header = pdc_true;
    logg->strform = strform_readable;
    logg->classlist[0][trc_api] = 1;
    logg->classlist[0][trc_warning] = 1;
    logg->classapi = pdc_true;
    pdc->logg = logg;

    char envname[256];
    std::snprintf(envname, sizeof envname, "%.200sLOGFILE",
                  pdc->prodname ? pdc->prodname : "");
    pdc_strtoupper(envname);
    const char *envval = pdc_getenv(pdc, envname);
    if (envval != NULL) {
        logg->filename = pdc_strdup(pdc, envval);
        // Three states: 0 means the name didn't come from the environment, -1 that it did but
        // hasn't been opened yet, and 1 that pdc_set_logg_options has taken it up.
        logg->fromenviron = -1;
    }
    return logg;
}

// Works in two passes so that the order of the pairs doesn't matter: "api=2 other=1" first sets
// the whole row to 1 and then api to 2. Only the row at the current save level is changed.
void apply_classes(pdc_core *pdc, pdc_loggdef *logg, char **pairs, int n)
{
    char *row = logg->classlist[logg->sri];

    for (int i = 0; i + 1 < n; i += 2) {
        if (!pdc_stricmp(pairs[i], "other")) {
            pdc_uchar level;
            if (!pdc_str2integer(pairs[i + 1], 3, &level)) {
                pdc_error(pdc, 1410, pairs[i], pairs[i + 1], NULL, NULL);
                return;
            }
            // The level becomes the base for the whole row, including slots that have no name in
            // the keyword table.
            std::memset(row, level, PDC_CLASSLIST_SIZE);
            break;
        }
    }

    for (int i = 0; i + 1 < n; i += 2) {
        int pclass = pdc_get_keycode_ci(pairs[i], pdf_protoclass_keylist);
        if (pclass == pdc_code_notfound) {
            pdc_error(pdc, 1414, "classes", pairs[i], NULL, NULL);
            return;
        }
        pdc_uchar level;
        if (!pdc_str2integer(pairs[i + 1], 3, &level)) {
            pdc_error(pdc, 1410, pairs[i], pairs[i + 1], NULL, NULL);
            return;
        }
        row[pclass] = (char) level;
    }

    // A sum of 2 with both classes non-zero can only mean that api and warning stand at 1 and the
    // rest at 0. With api=2 and warning=0 the sum is 2 as well, but the test fails.
    int sum = 0;
    for (int i = 0; i < PDC_CLASSLIST_SIZE; i++)
        sum += (unsigned char) row[i];
    logg->classapi = sum == 2 && row[trc_api] && row[trc_warning];
}

/* Writes text with the values of the secret keys replaced by "***".  A
 * value follows its key after a closing quote, blanks, '=' or ','; it is a
 * braced group, a quoted string or a word. */
size_t mask_secrets(const char *in, size_t len, char *out)
{
    // i reads and o writes. The output size isn't checked, so out must hold 3 * len + 4 bytes, as
    // logg_trace_args provides; a masked value can be longer than the original.
    size_t o = 0;
    size_t i = 0;

    while (i < len) {
        size_t klen = 0;
        char c = to_lower(in[i]);
        // A quick filter before the string comparisons. The three letters are the initials of the
        // entries in secret_keys, so a new key with another initial must be added here too.
        if ((i == 0 || !is_alnum(in[i - 1])) &&
            (c == 'u' || c == 'm' || c == 'a')) {
            for (const char *key : secret_keys) {
                size_t kl = std::strlen(key);
                if (i + kl <= len && matches_key(in + i, key, kl) &&
                    (i + kl == len || !is_alnum(in[i + kl]))) {
                    klen = kl;
                    break;
                }
            }
        }
        if (klen == 0) {
            out[o++] = in[i++];
            continue;
        }

        std::memcpy(out + o, in + i, klen);
        o += klen;
        i += klen;
        // Passes a quote that closes a quoted key, as in "userpassword"=abc. Separators are copied
        // as well, so the line keeps its form and only the value changes.
        if (i < len && in[i] == '"')
            out[o++] = in[i++];
        while (i < len && (in[i] == ' ' || in[i] == '\t' || in[i] == '=' ||
                           in[i] == ','))
            out[o++] = in[i++];
        if (i >= len)
            break;

        // Counts nested braces to find the matching end: masterpassword={a{b}c} x becomes
        // masterpassword={***} x. If the group isn't closed, everything up to the end of the text
        // is masked.
        if (in[i] == '{') {
            int depth = 0;
            size_t j = i;
            for (; j < len; j++) {
                if (in[j] == '{')
                    depth++;
                else if (in[j] == '}' && --depth == 0)
                    break;
            }
            out[o++] = '{';
            std::memcpy(out + o, "***", 3);
            o += 3;
            if (j < len)
                out[o++] = '}';
            i = j < len ? j + 1 : len;
        } else if (in[i] == '"' ||
                   (in[i] == '\\' && i + 1 < len && in[i + 1] == '"')) {
            // A string inside another quoted string starts with \" and ends at the next \", so the
            // opening form decides which closing form is looked for.
            bool escaped = in[i] == '\\';
            size_t j = i + (escaped ? 2 : 1);
            for (; j < len; j++) {
                if (escaped) {
                    if (in[j] == '\\' && j + 1 < len && in[j + 1] == '"')
                        break;
                } else if (in[j] == '\\' && j + 1 < len) {
                    // Skips the character after a backslash, so an escaped quote doesn't end a
                    // plain string early and leave the rest of the value readable.
                    j++;
                } else if (in[j] == '"') {
                    break;
                }
            }
            const char *q = escaped ? "\\\"" : "\"";
            size_t ql = escaped ? 2 : 1;
            std::memcpy(out + o, q, ql);
            o += ql;
            std::memcpy(out + o, "***", 3);
            o += 3;
            // Without a closing quote the value runs to the end of the text, and none is added.
            if (j < len) {
                std::memcpy(out + o, q, ql);
                o += ql;
                j += ql;
            }
            i = j < len ? j : len;
        } else {
            // A bare word ends before a blank, a closing bracket, a quote or a comma, so in
            // "userpassword=ab masterpassword=cd" the second key is found by the next round. An
            // empty value gets no asterisks, and the loop still advances because the key has been
            // consumed.
            size_t j = i;
            while (j < len && in[j] != ' ' && in[j] != '\t' &&
                   in[j] != '\n' && in[j] != '"' && in[j] != '}' &&
                   in[j] != ')' && in[j] != ',')
                j++;
            if (j > i) {
                std::memcpy(out + o, "***", 3);
                o += 3;
            }
            i = j;
        }
    }
    out[o] = 0;
    return o;
}

// A cheap test that lets ordinary lines skip the masking. It relies on each entry of secret_keys
// containing "password"; a key without that word would need a wider test here.
bool has_secret(const char *text)
{
    for (const char *p = text; *p; p++) {
        // The length is taken only at a 'p', and it keeps matches_key from reading beyond the
        // terminator.
        if (to_lower(*p) == 'p' && std::strlen(p) >= 8 &&
            matches_key(p, "password", 8))
            return true;
    }
    return false;
}

/* formats the argument list of a trace line and writes it with the values
 * of the secret keys masked */
void logg_trace_args(pdc_core *pdc, const char *fmt, va_list args)
{
    char stackbuf[4096];
    heap_buf heap{pdc, NULL};
    char *buf = stackbuf;
    size_t size = sizeof stackbuf;
    size_t len;

    for (;;) {
        va_list ap;
        // Formatting uses up a va_list, and a later round needs the arguments from the start
        // again, so each round works on its own copy.
        va_copy(ap, args);
        pdc_vsnprintf(pdc, buf, size, fmt, ap);
        va_end(ap);
        len = std::strlen(buf);
        // A text that fills the buffer to the last byte may have been cut, so it is formatted
        // again in four times the space. Starting at 4096, the size reaches the limit of 2^28
        // after eight steps, and then the text is taken as it is.
        if (len + 1 < size || size >= ((size_t) 1 << 28))
            break;
        size *= 4;
        if (heap.p != NULL)
            pdc_free(pdc, heap.p);
        // Cleared before the new request, because pdc_malloc may raise an exception and the
        // destructor would then free the old block a second time.
        heap.p = NULL;
        heap.p = (char *) pdc_malloc(pdc, size, "pdc_enter_api_logg");
        buf = heap.p;
    }

    // The finished text is printed through "%s", as percent signs in the arguments must not be
    // read as format directives.
    if (!has_secret(buf)) {
        logg_printf(pdc, "%s", buf);
        return;
    }

    char stackmask[3 * sizeof stackbuf + 4];
    heap_buf heapmask{pdc, NULL};
    char *masked = stackmask;
    // Any text from the stack buffer fits, since stackmask has 3 * 4096 + 4 bytes; the heap is
    // needed only for texts longer than 4096.
    if (3 * len + 4 > sizeof stackmask) {
        heapmask.p = (char *) pdc_malloc(pdc, 3 * len + 4,
                                         "pdc_enter_api_logg");
        masked = heapmask.p;
    }
    mask_secrets(buf, len, masked);
    logg_printf(pdc, "%s", masked);
}

// Tests a class against the row of the current save level. The cast makes levels above 127 compare
// as positive numbers even where char is signed.
bool class_enabled(pdc_core *pdc, int level, int pclass)
{
    pdc_loggdef *logg = pdc->logg;
    if (logg == NULL || !logg->enabled)
        return false;
    if (pclass < 0 || pclass >= PDC_CLASSLIST_SIZE)
        return false;
    return (unsigned char) logg->classlist[logg->sri][pclass] >= level;
}

} // namespace

// Creates the log state on first use, applies the options and then settles the target. With an
// empty or NULL list the enable flag keeps its default of true, so the call simply switches
// logging on. The options are stored before the target is chosen, because flush decides whether a
// stream is opened and header whether the opening block is written.
void pdc_set_logg_options(pdc_core *pdc, const char *optlist)
{
    pdc_loggdef *logg = pdc->logg;
    if (logg == NULL)
        logg = new_logg(pdc);

    pdc_bool enable = pdc_true;
    pdc_bool remove = pdc_false;
    heap_buf newname{pdc, NULL};

    if (optlist != NULL && *optlist) {
        pdc_resopt *resopts = pdc_parse_optionlist(pdc, optlist,
                                                   pdc_logg_options, NULL,
                                                   pdc_true);
        if (resopts == NULL)
            return;

        pdc_bool flag;
        // Copies the current class levels one row up and works there from then on, so the
        // "classes" option of the same call changes the copy and the saved row stays intact.
        if (pdc_get_optvalues("save", resopts, &flag, NULL) && flag) {
            int sri = logg->sri + 1;
            if (sri >= PDC_CLASSLIST_SAVE) {
                pdc_error(pdc, 1930, NULL, NULL, NULL, NULL);
                return;
            }
            std::memcpy(logg->classlist[sri], logg->classlist[logg->sri],
                        PDC_CLASSLIST_SIZE);
            logg->sri = sri;
        }
        // Going back only lowers the index; the row left behind is overwritten by the next save.
        // At level 0 there is nothing to go back to, and error 1930 is raised.
        if (pdc_get_optvalues("restore", resopts, &flag, NULL) && flag) {
            int sri = logg->sri - 1;
            if (sri < 0) {
                pdc_error(pdc, 1930, NULL, NULL, NULL, NULL);
                return;
            }
            logg->sri = sri;
        }
        // disable=false counts as enabling. If either option asks for switching off, it wins:
        // enable=true doesn't cancel disable=true.
        if (pdc_get_optvalues("disable", resopts, &flag, NULL))
            enable = !flag;
        /* enable=false switches logging off like disable=true */
        if (pdc_get_optvalues("enable", resopts, &flag, NULL) && !flag)
            enable = pdc_false;

        pdc_get_optvalues("header", resopts, &logg->header, NULL);
        pdc_get_optvalues("flush", resopts, &logg->flush, NULL);
        pdc_get_optvalues("remove", resopts, &remove, NULL);

        // A file name from the environment takes precedence, so the filename option is ignored
        // once it is set.
        if (!logg->fromenviron) {
            const char *fname = pdc_get_opt_filename(pdc, "filename",
                                                     resopts);
            if (fname != NULL && *fname)
                newname.p = pdc_strdup(pdc, fname);
        }

        int strform;
        if (pdc_get_optvalues("stringformat", resopts, &strform, NULL))
            logg->strform = (pdc_strform_kind) strform;
        pdc_get_optvalues("stringlimit", resopts, &logg->maxchar, NULL);

        char **pairs = NULL;
        int n = pdc_get_optvalues("classes", resopts, NULL, &pairs);
        if (n > 0)
            apply_classes(pdc, logg, pairs, n);
    }

    // The closing separator goes to the old target and must be written while that is still in use,
    // before the switch below.
    if (logg->enabled && logg->header && !enable)
        logg_printf(pdc, "\n%s", separstr);

    /* the target: a new name, the current one, or the default file; the
     * name taken from the environment is opened by the first call */
    char defname[256];
    const char *chosen;
    pdc_bool envfirst = pdc_false;
    if (newname.p != NULL) {
        chosen = newname.p;
    } else if (logg->filename != NULL) {
        chosen = logg->filename;
        // The chosen name is already stored as logg->filename, so the comparison below would take
        // it for an open target. envfirst lets the first call pass on to the opening, and the
        // change to 1 keeps later calls from repeating it.
        if (logg->fromenviron == -1) {
            logg->fromenviron = 1;
            envfirst = pdc_true;
        }
    } else {
        default_logname(pdc, defname, sizeof defname);
        chosen = defname;
    }

    // With the same target the stream stays as it is: nothing is reopened, no second header is
    // written, and a "remove" option has no effect.
    if (!envfirst && logg->filename != NULL &&
        !std::strcmp(chosen, logg->filename)) {
        logg->enabled = enable;
        return;
    }

    /* the target changes: end the old log with the time */
    if (!envfirst && logg->filename != NULL && !is_stdname(logg->filename)) {
        // In flush mode there is no open stream, so the time is written by opening the old file
        // once more. That requires logg->filename to hold the old name still.
        if (logg->fp != NULL || logg->flush)
            logg_localtime(pdc, pdc_true);
        if (logg->fp != NULL)
            std::fclose(logg->fp);
    }
    // Logging stays off until the new target is open, so a failure on the way doesn't leave the
    // state enabled without a stream.
    logg->fp = NULL;
    logg->enabled = pdc_false;

    if (remove && !is_stdname(chosen)) {
        /* only a regular file is removed, never what a link points to */
        const char *fname = skip_bom(chosen);
        struct stat st;
        if (lstat(fname, &st) == 0 && S_ISREG(st.st_mode))
            unlink(fname);
    }

    // The copy comes before the free because chosen may point to logg->filename itself, as it does
    // for the name from the environment.
    char *copy = pdc_strdup(pdc, chosen);
    if (logg->filename != NULL)
        pdc_free(pdc, logg->filename);
    logg->filename = copy;

    // In flush mode no stream is kept; the first message opens the file, and a bad name shows up
    // only then.
    if (!logg->flush) {
        logg->fp = open_target(pdc, logg->filename);
        if (logg->fp == NULL) {
            pdc_error(pdc, 1012, "log ", logg->filename, NULL, NULL);
            return;
        }
    }

    logg->enabled = enable;

    if (logg->enabled && logg->header && pdc->prodname != NULL)
        logg_header(pdc);
}

// Has no effect until a target name is known, so logging can't be enabled before
// pdc_set_logg_options or the environment has supplied one.
void pdc_logg_enable(pdc_core *pdc, pdc_bool enable)
{
    if (pdc->logg != NULL && pdc->logg->filename != NULL)
        pdc->logg->enabled = enable;
}

void pdc_logg(pdc_core *pdc, const char *fmt, ...)
{
    if (pdc->logg == NULL || !pdc->logg->enabled)
        return;
    va_list ap;
    va_start(ap, fmt);
    logg_output(pdc, fmt, ap);
    va_end(ap);
}

// Writes only if the class stands at the given level or higher: a message of level 2 is dropped
// while its class is at 1.
void pdc_logg_cond(pdc_core *pdc, int level, int pclass, const char *fmt, ...)
{
    if (!class_enabled(pdc, level, pclass))
        return;
    va_list ap;
    va_start(ap, fmt);
    logg_output(pdc, fmt, ap);
    va_end(ap);
}

pdc_bool pdc_logg_is_enabled(pdc_core *pdc, int level, int pclass)
{
    return class_enabled(pdc, level, pclass);
}

// Reports 0 for a missing or disabled log too, so a single comparison with 0 is enough for
// callers.
int pdc_logg_getlevel(pdc_core *pdc, int pclass)
{
    pdc_loggdef *logg = pdc->logg;
    if (logg == NULL || !logg->enabled || pclass < 0 ||
        pclass >= PDC_CLASSLIST_SIZE)
        return 0;
    return (unsigned char) logg->classlist[logg->sri][pclass];
}

// True only after the environment has been consulted. Until then the answer must be false, because
// pdc_enter_api_logg, which reads the variable, could still switch the trace on.
pdc_bool pdc_api_untraced(pdc_core *pdc)
{
    return pdc->loggenv && pdc_logg_getlevel(pdc, trc_api) == 0;
}

pdc_bool pdc_enter_api_logg(pdc_core *pdc, const char *funame,
                            pdc_bool enter_api, const char *fmt, va_list args)
{
    // A refused entry ends the call before anything is traced or the environment is read.
    if (enter_api && !pdc_enter_api(pdc, funame))
        return pdc_false;

    if (!pdc->loggenv) {
        // Set before the options are applied, so the variable is read once per core even if
        // applying them raises an error.
        pdc->loggenv = pdc_true;
        char envname[256];
        std::snprintf(envname, sizeof envname, "%.200sLOGGING",
                      pdc->prodname ? pdc->prodname : "");
        pdc_strtoupper(envname);
        const char *envval = pdc_getenv(pdc, envname);
        if (envval != NULL)
            pdc_set_logg_options(pdc, envval);
    }

    int level = pdc_logg_getlevel(pdc, trc_api);
    if (level > 0) {
        if (level >= 2) {
            // A leading line feed in the name is written ahead of the time stamp, so the time and
            // the name share one line. At level 1 there is no stamp, and the name is printed with
            // its line feed in place.
            if (funame[0] == '\n') {
                logg_printf(pdc, "\n");
                funame++;
            }
            logg_localtime(pdc, pdc_false);
        }
        logg_printf(pdc, "%s", funame);
        if (fmt != NULL)
            logg_trace_args(pdc, fmt, args);
    }
    return pdc_true;
}

void pdc_logg_exit_api(pdc_core *pdc, pdc_bool cleanup, const char *fmt, ...)
{
    if (fmt != NULL && pdc_logg_getlevel(pdc, trc_api) > 0) {
        va_list ap;
        va_start(ap, fmt);
        logg_output(pdc, fmt, ap);
        va_end(ap);
    }
    // The cleanup doesn't depend on the trace level, and it follows the output so that the
    // arguments can still be read while they are formatted.
    if (cleanup)
        pdc_tmlist_cleanup(pdc);
}

// Uses the configured format and length limit while logging is on; otherwise it falls back to a
// limit of 0 and the readable0 form, so callers get a string either way.
const char *pdc_print_loggstring(pdc_core *pdc, const char *str, int len)
{
    pdc_loggdef *logg = pdc->logg;
    if (logg != NULL && logg->enabled)
        return pdc_strprint(pdc, str, len, logg->maxchar,
                            (pdc_strform_kind) logg->strform);
    return pdc_strprint(pdc, str, len, 0, strform_readable0);
}

void pdc_logg_bitarr(pdc_core *pdc, const char *msg, const char *bitarr,
                     int nbit)
{
    if (pdc->logg == NULL || !pdc->logg->enabled)
        return;

    // At most 32 bits are shown. With a bar at each multiple of 8 the line needs no more than 32 +
    // 5 characters and the terminator.
    int n = nbit < 32 ? nbit : 32;
    char line[64];
    int k = 0;

    for (int i = 0; i <= n; i++) {
        if (i % 8 == 0)
            line[k++] = '|';
        // Bits are taken from the low end of each byte: a byte of 0x05 with nbit 8 prints
        // |10100000| followed by (05).
        if (i < n)
            line[k++] = (bitarr[i / 8] >> (i % 8)) & 1 ? '1' : '0';
    }
    line[k] = 0;
    pdc_logg(pdc, "%s = %s", msg, line);

    if (n == 8) {
        pdc_logg(pdc, "  (%02X)", (unsigned) (unsigned char) bitarr[0]);
    } else if (n == 16) {
        uint16_t v;
        // Copying avoids a misaligned read from the char array. The number follows the machine's
        // byte order, so the bytes 01 02 print as 0201 on a little-endian machine.
        std::memcpy(&v, bitarr, sizeof v);
        pdc_logg(pdc, "  (%04X)", (unsigned) v);
    } else if (n == 32) {
        uint32_t v;
        std::memcpy(&v, bitarr, sizeof v);
        pdc_logg(pdc, "  (%08X)", (unsigned) v);
    }
    pdc_logg(pdc, "\n");
}

void pdc_logg_hexdump(pdc_core *pdc, const char *msg, const char *prefix,
                      const char *text, int tlen)
{
    if (pdc->logg == NULL || !pdc->logg->enabled)
        return;

    // A single byte fits on the message line. Other lengths get a heading and lines of 16 bytes
    // each, and a length of 0 prints the heading alone.
    if (tlen == 1) {
        int c = (unsigned char) text[0];
        pdc_logg(pdc, "%s%s: %02X '%c'\n", prefix, msg, c,
                 pdc_logg_isprint(c) ? c : '.');
        return;
    }

    pdc_logg(pdc, "%s%s:\n", prefix, msg);
    for (int i = 0; i < tlen; i += 16) {
        /* 16 x "XX " + blank + 16 x 3 + line feed */
        char line[16 * 3 + 1 + 16 * 3 + 2];
        int k = 0;
        static const char hex[] = "0123456789ABCDEF";

        for (int j = 0; j < 16; j++) {
            if (i + j < tlen) {
                // Without the cast a byte above 127 could turn negative where char is signed, and
                // the shift would index outside hex.
                int c = (unsigned char) text[i + j];
                line[k++] = hex[c >> 4];
                line[k++] = hex[c & 15];
                line[k++] = ' ';
            } else {
                // Blanks stand in for the missing bytes of a short last line, so the text column
                // starts at the same place as above.
                line[k++] = ' ';
                line[k++] = ' ';
                line[k++] = ' ';
            }
        }
        line[k++] = ' ';
        for (int j = 0; j < 16; j++) {
            if (i + j < tlen) {
                int c = (unsigned char) text[i + j];
                line[k++] = pdc_logg_isprint(c) ? (char) c : '.';
            } else {
                line[k++] = ' ';
                line[k++] = ' ';
                line[k++] = ' ';
            }
        }
        line[k] = 0;
        pdc_logg(pdc, "%s%s\n", prefix, line);
    }
}

void pdc_logg_unichar(pdc_core *pdc, int unichar, pdc_bool kfill,
                      pdc_bool newline)
{
    if (pdc->logg == NULL || !pdc->logg->enabled)
        return;

    if (unichar < 0x10000) {
        pdc_logg(pdc, "U+%04X", unichar);
        // The bracketed character takes four columns, as in "U+0041 [A]", and kfill writes four
        // blanks instead where no character is shown, which keeps the columns aligned.
        if ((unichar >= 32 && unichar <= 127) ||
            (unichar >= 160 && unichar <= 255))
            pdc_logg(pdc, " [%c]", unichar);
        else if (kfill)
            pdc_logg(pdc, "    ");
    } else {
        pdc_logg(pdc, "U+%05X", unichar);
    }
    if (newline)
        pdc_logg(pdc, "\n");
}

void pdc_logg_unitext(pdc_core *pdc, pdc_ushort *ustext, int len,
                      pdc_bool newline)
{
    if (pdc->logg == NULL || !pdc->logg->enabled)
        return;

    pdc_logg(pdc, "\"");
    for (int i = 0; i < len; i++) {
        int uv = ustext[i];
        // The lookup is limited to codes below 32, since the table also holds the letter x and the
        // backslash, which are printed as plain characters. A control code without an entry falls
        // through to the \x form.
        const char *esc = uv < 32 ? pdc_get_keyword(uv, pdc_ascii_escape_keylist)
                                  : NULL;
        if (uv > 255)
            pdc_logg(pdc, "\\u%04X", uv);
        else if (esc != NULL)
            pdc_logg(pdc, "\\%s", esc);
        else if ((uv >= 32 && uv <= 127) || uv >= 160)
            pdc_logg(pdc, "%c", uv);
        else
            pdc_logg(pdc, "\\x%02X", uv);
    }
    pdc_logg(pdc, "\"");
    if (newline)
        pdc_logg(pdc, "\n");
}

void pdc_delete_logg(pdc_core *pdc)
{
    pdc_loggdef *logg = pdc->logg;
    if (logg == NULL)
        return;

    logg->enabled = pdc_false;
    // The standard streams stay open for the rest of the process.
    if (logg->fp != NULL && !is_stdstream(logg->fp))
        std::fclose(logg->fp);
    logg->fp = NULL;
    if (logg->filename != NULL)
        pdc_free(pdc, logg->filename);
    pdc_free(pdc, logg);
    // Clearing the pointer makes later log calls return at once and lets pdc_set_logg_options
    // build a fresh state.
    pdc->logg = NULL;
}
