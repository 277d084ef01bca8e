/* libFuzzer target of the drawing model: the input is a program of path,
 * graphics-state and colour calls through the public interface, each call
 * inside a client try level, so numbered errors are expected and every one
 * ends the current context (the core then stays in its error state) and
 * starts a fresh one for the rest of the program.
 *
 * The calls draw on a page of a document written to memory, or inside a
 * tiling pattern (coloured or uncoloured) begun on that page: the first
 * byte of each context chooses.
 *
 * Checked on every context: the content operators are plain text without
 * exponents, NaN or infinities; a finished document ends with "%%EOF". */
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "folvex.h"
#include "p_color.h"
#include "p_gstate.h"
#include "p_intern.h"
#include "pc_core.h"
#include "pc_output.h"

namespace {

/* ---- reading the program ------------------------------------------------- */

struct reader {
    const uint8_t *data;
    size_t size;
    size_t pos;

    bool more() const { return pos < size; }
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
};

/* values that sit on the edges of the number checks and the PDF number
 * format, then ordinary values from two bytes */
double number(reader &r)
{
    static const double special[] = {
        0.0, 1.0, -1.0, 0.5, 1e-7, 1.4e-5, 1.6e-5, 1e-4, 0.99999,
        1.000015, 1.00002, 2.0, 90.0, -90.0, 360.0, -720.0, 32767.5,
        32768.0, 2147483647.0, 2147483648.0, 1e18, -1e18, 2e18,
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1e300, -0.0};
    const size_t nspecial = sizeof special / sizeof special[0];

    uint8_t b = r.byte();
    if (b < nspecial)
        return special[b];
    int16_t v = (int16_t) ((b << 8) | r.byte());
    return v / 64.0;
}

int small_int(reader &r) { return (int) (int8_t) r.byte(); }

const char *const fstypes[] = {"fill", "stroke", "fillstroke", "both",
                               "Fill", "", "none", NULL};
const char *const colorspaces[] = {"gray", "rgb", "cmyk", "pattern",
                                   "spot", "spotname", "none", "lab",
                                   "iccbasedrgb", "RGB", "hsv", NULL};
const char *const dashlists[] = {"", "dasharray {3 2}", "dasharray {1}",
                                 "dasharray {0 0} dashphase 2",
                                 "dasharray {4 1 2 1} dashphase -1",
                                 "dasharray {", "bogus 1", NULL};

template <size_t N>
const char *pick(reader &r, const char *const (&table)[N])
{
    return table[r.byte() % N];
}

/* ---- the calls --------------------------------------------------------------- */

/* one call of the program; the arguments are read from r */
void one_call(PDF *p, uint8_t op, reader &r)
{
    double a[6];
    float dash[10];

    switch (op % 40) {
    case 0: a[0] = number(r); a[1] = number(r); PDF_moveto(p, a[0], a[1]); break;
    case 1: a[0] = number(r); a[1] = number(r); PDF_lineto(p, a[0], a[1]); break;
    case 2:
        for (double &v : a) v = number(r);
        PDF_curveto(p, a[0], a[1], a[2], a[3], a[4], a[5]);
        break;
    case 3:
        for (int i = 0; i < 4; i++) a[i] = number(r);
        PDF_rect(p, a[0], a[1], a[2], a[3]);
        break;
    case 4:
        for (int i = 0; i < 5; i++) a[i] = number(r);
        PDF_arc(p, a[0], a[1], a[2], a[3], a[4]);
        break;
    case 5:
        for (int i = 0; i < 5; i++) a[i] = number(r);
        PDF_arcn(p, a[0], a[1], a[2], a[3], a[4]);
        break;
    case 6:
        for (int i = 0; i < 3; i++) a[i] = number(r);
        PDF_circle(p, a[0], a[1], a[2]);
        break;
    case 7: PDF_closepath(p); break;
    case 8: PDF_fill(p); break;
    case 9: PDF_stroke(p); break;
    case 10: PDF_fill_stroke(p); break;
    case 11: PDF_closepath_stroke(p); break;
    case 12: PDF_closepath_fill_stroke(p); break;
    case 13: PDF_clip(p); break;
    case 14: PDF_endpath(p); break;
    case 15: PDF_save(p); break;
    case 16: PDF_restore(p); break;
    case 17: a[0] = number(r); a[1] = number(r); PDF_translate(p, a[0], a[1]); break;
    case 18: a[0] = number(r); a[1] = number(r); PDF_scale(p, a[0], a[1]); break;
    case 19: PDF_rotate(p, number(r)); break;
    case 20: a[0] = number(r); a[1] = number(r); PDF_skew(p, a[0], a[1]); break;
    case 21:
        for (double &v : a) v = number(r);
        PDF_concat(p, a[0], a[1], a[2], a[3], a[4], a[5]);
        break;
    case 22:
        for (double &v : a) v = number(r);
        PDF_setmatrix(p, a[0], a[1], a[2], a[3], a[4], a[5]);
        break;
    case 23: PDF_initgraphics(p); break;
    case 24: PDF_setlinewidth(p, number(r)); break;
    case 25: PDF_setlinecap(p, small_int(r)); break;
    case 26: PDF_setlinejoin(p, small_int(r)); break;
    case 27: PDF_setmiterlimit(p, number(r)); break;
    case 28: PDF_setflat(p, number(r)); break;
    case 29: a[0] = number(r); a[1] = number(r); PDF_setdash(p, a[0], a[1]); break;
    case 30: {
        int n = r.byte() % 11;      /* up to 10: more than 8 is refused */
        for (int i = 0; i < n; i++)
            dash[i] = (float) number(r);
        PDF_setpolydash(p, dash, n);
        break;
    }
    case 31: PDF_setdashpattern(p, pick(r, dashlists)); break;
    case 32:
    case 33:
    case 34: {
        const char *fs = pick(r, fstypes);
        const char *cs = pick(r, colorspaces);
        for (int i = 0; i < 4; i++)
            a[i] = number(r);
        PDF_setcolor(p, fs, cs, a[0], a[1], a[2], a[3]);
        break;
    }
    case 35: PDF_setgray(p, number(r)); break;
    case 36: PDF_setgray_fill(p, number(r)); break;
    case 37: PDF_setgray_stroke(p, number(r)); break;
    case 38: {
        for (int i = 0; i < 3; i++) a[i] = number(r);
        switch (r.byte() % 3) {
        case 0: PDF_setrgbcolor(p, a[0], a[1], a[2]); break;
        case 1: PDF_setrgbcolor_fill(p, a[0], a[1], a[2]); break;
        default: PDF_setrgbcolor_stroke(p, a[0], a[1], a[2]); break;
        }
        break;
    }
    default:
        a[0] = number(r);
        a[1] = number(r);
        PDF_rmoveto(p, a[0], a[1]);
        break;
    }
}

/* ---- checks -------------------------------------------------------------------- */

[[noreturn]] void fail(const char *what)
{
    (void) what;
    std::abort();
}

/* content operators are numbers, names, brackets and operator letters */
void check_content(const char *buf, size_t size)
{
    for (size_t i = 0; i < size; i++) {
        unsigned char c = (unsigned char) buf[i];
        if (!(c == '\n' || c == ' ' || (c >= 0x21 && c <= 0x7E)))
            fail("byte outside the content alphabet");
        if (c >= '0' && c <= '9' && i + 2 < size && buf[i + 1] == 'e' &&
            (buf[i + 2] == '+' || buf[i + 2] == '-' ||
             (buf[i + 2] >= '0' && buf[i + 2] <= '9')))
            fail("number with exponent");
    }
    static const char *const bad[] = {"nan", "NaN", "inf", "Inf"};
    for (const char *b : bad) {
        size_t n = std::strlen(b);
        for (size_t i = 0; i + n <= size; i++)
            if (std::memcmp(buf + i, b, n) == 0)
                fail("non-finite number written");
    }
}

/* ---- a drawing state --------------------------------------------------------- */

/* Runs the calls of one context until the program ends or a call raises;
 * returns false when a call raised. */
bool run_calls(PDF *p, reader &r, int &budget)
{
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        while (r.more() && budget-- > 0)
            one_call(p, r.byte(), r);
        pdf_exit_try(p);
        return true;
    }
    (void) pdf_catch(p);
    return false;
}

/* a page of a document written to memory, with a pattern of the given
 * paint type begun on it (0: none); NULL when that fails */
PDF *begin_real_page(int painttype)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return NULL;
    bool ok = false;
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        PDF_begin_document(p, "", 0, "");
        PDF_set_value(p, "compress", 0);
        PDF_begin_page_ext(p, 595, 842, "");
        if (painttype != 0)
            (void) PDF_begin_pattern(p, 20, 20, 20, 20, painttype);
        ok = PDF_GET_STATE(p) ==
             (painttype != 0 ? pdf_state_pattern : pdf_state_page);
        pdc_off_t size = 0;                 /* drop header and objects */
        (void) pdc_get_stream_contents(p->out, &size);
        pdf_exit_try(p);
    } else {
        (void) pdf_catch(p);
    }
    if (!ok) {
        PDF_delete(p);
        return NULL;
    }
    return p;
}

/* closes the pattern, the page and the document: whatever the program left
 * open is closed first; an error on the way is allowed, a broken file is
 * not */
void finish_real_page(PDF *p)
{
    if (setjmp(pdf_jbuf(p)->jbuf) == 0) {
        if (PDF_GET_STATE(p) == pdf_state_path)
            PDF_endpath(p);
        if (PDF_GET_STATE(p) == pdf_state_pattern)
            PDF_end_pattern(p);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        long size = 0;
        const char *buf = PDF_get_buffer(p, &size);
        if (buf == NULL || size < 6 ||
            std::memcmp(buf + size - 6, "%%EOF\n", 6) != 0)
            fail("document not finished");
        pdf_exit_try(p);
    } else {
        (void) pdf_catch(p);
    }
    PDF_delete(p);
}

} /* namespace */

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    reader r = {data, size, 0};
    int budget = 2048;                  /* calls per input */

    for (int contexts = 0; contexts < 8 && r.more() && budget > 0;
         contexts++) {
        int painttype = r.byte() % 3;   /* page, coloured, uncoloured */
        PDF *p = begin_real_page(painttype);
        if (p == NULL)
            fail("page or pattern could not be begun");
        if (run_calls(p, r, budget)) {
            /* what the calls wrote: content operators only */
            pdc_off_t written = 0;
            const char *buf = pdc_get_stream_contents(p->out, &written);
            if (buf != NULL)
                check_content(buf, (size_t) written);
            finish_real_page(p);
        } else {
            PDF_delete(p);
        }
    }
    return 0;
}
