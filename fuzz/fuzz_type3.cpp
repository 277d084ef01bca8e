/* libFuzzer target of user-defined Type 3 fonts: the input is a program of
 * one-byte operations with their operand bytes.  It defines fonts (matrix,
 * "colorized", "widthsonly", a second pass), describes glyphs by their
 * names, widths and boxes with a few drawing and text calls, loads the
 * fonts for several encodings and shows the input's bytes with them, on
 * pages that the definitions suspend.  Each operation runs inside a client
 * try level; an error ends the context, since the core then stays in its
 * error state.
 *
 * Checked: a finished document ends with "%%EOF", and measured widths are
 * finite. */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_text_common.h"

namespace {

const char *const fontnames[] = {"T3", "U3", "Helvetica"};
const char *const glyphnames[] = {".notdef", "A", "B", "space", "a",
                                  "Adieresis", "zzz", ""};
const char *const encodings[] = {"winansi", "macroman", "iso8859-2",
                                 "builtin"};
const char *const fontopts[] = {"", "colorized", "widthsonly",
                                "colorized widthsonly", "weight bold"};

/* the state of one run (fuzz_text_common.h has the context) */
const uint8_t *prog;
size_t proglen;
size_t pc;
int font = -1;

uint8_t next()
{
    return pc < proglen ? prog[pc++] : 0;
}

/* a number from one byte: small, signed, at times zero */
double num()
{
    return ((int) next() - 128) / 8.0;
}

void setup()
{
    PDF_set_parameter(p, "errorpolicy", "exception");
    PDF_begin_document(p, "", 0, "");
    PDF_set_value(p, "compress", 0);
}

void step()
{
    uint8_t op = next();

    switch (op % 16) {
    case 0: {
        const char *name = fontnames[next() % 3];
        double m[6];
        for (double &v : m)
            v = num();
        PDF_begin_font(p, name, 0, m[0], m[1], m[2], m[3], m[4], m[5],
                       fontopts[next() % 5]);
        break;
    }
    case 1: {
        const char *name = glyphnames[next() % 8];
        double v[5];
        for (double &x : v)
            x = num() * 100;
        PDF_begin_glyph(p, name, v[0], v[1], v[2], v[3], v[4]);
        break;
    }
    case 2:
        PDF_end_glyph(p);
        break;
    case 3:
        PDF_end_font(p);
        break;
    case 4: {
        double v[4];
        for (double &x : v)
            x = num() * 50;
        PDF_rect(p, v[0], v[1], v[2], v[3]);
        PDF_fill(p);
        break;
    }
    case 5:
        PDF_save(p);
        break;
    case 6:
        PDF_restore(p);
        break;
    case 7:
        PDF_setcolor(p, "fill", "rgb", (next() % 2), 0, 1, 0);
        break;
    case 8: {
        const char *name = fontnames[next() % 3];
        font = PDF_load_font(p, name, 0, encodings[next() % 4], "");
        break;
    }
    case 9:
        PDF_setfont(p, font, 1 + next() % 64);
        break;
    case 10: {
        /* the next few program bytes as text */
        size_t len = next() % 8;
        if (len > proglen - pc)
            len = proglen - pc;
        /* a length of 0 means a NUL-terminated text */
        PDF_show2(p, len > 0 ? (const char *) prog + pc : "", (int) len);
        pc += len;
        break;
    }
    case 11:
        if (!std::isfinite(PDF_stringwidth2(p, "AB a", 4, font, 10)))
            std::abort();
        break;
    case 12:
        PDF_begin_page_ext(p, 200, 200, "");
        break;
    case 13:
        PDF_end_page_ext(p, "");
        break;
    case 14: {
        double x = num() * 10;
        PDF_set_text_pos(p, x, num() * 10);
        break;
    }
    default: {
        double v[4];
        for (double &x : v)
            x = num() * 40;
        PDF_moveto(p, v[0], v[1]);
        PDF_lineto(p, v[2], v[3]);
        PDF_stroke(p);
        break;
    }
    }
}

/* ends whatever is open, then the document */
void close_all()
{
    const char *scope = PDF_get_parameter(p, "scope", 0);

    if (!std::strcmp(scope, "glyph") || !std::strcmp(scope, "glyphmetrics"))
        PDF_end_glyph(p);
    scope = PDF_get_parameter(p, "scope", 0);
    if (!std::strcmp(scope, "font"))
        PDF_end_font(p);
    scope = PDF_get_parameter(p, "scope", 0);
    if (!std::strcmp(scope, "document"))
        PDF_begin_page_ext(p, 100, 100, "");
    finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 4000)
        return 0;

    prog = data;
    proglen = size;
    pc = 0;
    font = -1;

    p = PDF_new();
    if (p == NULL)
        return 0;
    if (call(setup)) {
        bool ok = true;
        while (ok && pc < proglen)
            ok = call(step);
        if (ok)
            (void) call(close_all);
    }
    PDF_delete(p);
    return 0;
}
