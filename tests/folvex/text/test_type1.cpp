/* Type 1 font files: a PFB or PFA outline embedded as /FontFile with the
 * byte counts of its three parts, with AFM and with PFM metrics; the
 * stream is the program's parts and nothing else, and the font renders.
 * Variants of the two formats that load, damaged files that fail the load
 * by its policy, and a real font from the system's font package. */

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "failing_heap.h"
#include "../font/font_fixture.h"

namespace {

// The trailing slash lets the tests append a file name directly, and the same string serves as the
// SearchPath in the disk case. FOLVEX_TEST_DATA has to be a string literal, since it is joined to
// "/type1/" by literal concatenation.
const std::string kDir = FOLVEX_TEST_DATA "/type1/";

/* the three parts of a program */
struct Parts {
    // The encrypted part may hold zero bytes, so the parts are std::string and are measured with
    // size(), never as C strings.
    std::string clear, binary, trailer;
};

/* the parts of a PFB made of exactly three segments and an end marker */
Parts pfb_parts(const std::string &pfb)
{
    Parts parts;
    // The destinations stand in file order, so segment i of the PFB lands in the part it holds.
    std::string *dst[3] = {&parts.clear, &parts.binary, &parts.trailer};
    size_t at = 0;
    for (int i = 0; i < 3; i++) {
        // Each segment begins with the marker 0x80, a type byte and four length bytes. The type is
        // not looked at here, so the caller must pass a complete file with the parts in the usual
        // order.
        EXPECT_EQ((unsigned char) pfb[at], 0x80);
        // The length is stored low byte first: 2C 01 00 00 gives 0x2C + (1 << 8) = 300. The casts
        // to unsigned char keep bytes from 0x80 up from being sign-extended, and the cast to
        // uint32_t keeps the shift by 24 out of the sign bit of an int.
        uint32_t len = (unsigned char) pfb[at + 2] |
                       ((unsigned char) pfb[at + 3] << 8) |
                       ((unsigned char) pfb[at + 4] << 16) |
                       ((uint32_t) (unsigned char) pfb[at + 5] << 24);
        *dst[i] = pfb.substr(at + 6, len);
        // Steps over the six header bytes and the data to the next marker.
        at += 6 + len;
    }
    return parts;
}

std::string segment(int type, const std::string &data)
{
    // The braces make a string of exactly two characters, the marker and the type. The type is not
    // checked, so the tests can also build segments of an unknown type.
    std::string s = {'\x80', (char) type};
    uint32_t n = (uint32_t) data.size();
    // Writes the length low byte first, the reverse of what pfb_parts() reads: 300 becomes 2C 01
    // 00 00.
    for (int i = 0; i < 4; i++)
        s += (char) ((n >> (8 * i)) & 0xFF);
    return s + data;
}

std::string make_pfb(const Parts &parts)
{
    // The end marker is just 0x80 and type 3, without length bytes, so it is appended as a literal
    // and not through segment().
    return segment(1, parts.clear) + segment(2, parts.binary) +
           segment(1, parts.trailer) + "\x80\x03";
}

/* the encrypted part as hexadecimal lines of the given length */
std::string make_pfa(const Parts &parts, size_t perline = 64,
                     const char *eol = "\n")
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The high half of the byte comes first, so 0xA5 becomes "a5". The loop variable is unsigned,
    // as a negative value would index outside digits.
    for (unsigned char c : parts.binary) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    std::string out = parts.clear;
    // perline counts digits, not bytes, and must not be zero. 64 puts 32 bytes on a line, while 63
    // makes lines end in the middle of a byte, which the reader must join with the next line. The
    // last line gets its eol too, so the trailer starts on a line of its own.
    for (size_t i = 0; i < hex.size(); i += perline)
        out += hex.substr(i, perline) + eol;
    return out + parts.trailer;
}

/* the data of stream object id, by its /Length */
std::string stream_data(const std::string &pdf, long id)
{
    // The leading newline anchors the number, so that looking for object 5 does not stop at "15 0
    // obj".
    std::string head = "\n" + std::to_string(id) + " 0 obj\n";
    size_t at = pdf.find(head);
    if (at == std::string::npos)
        return "";
    std::string dict = pdf_object(pdf, id);
    // /Length is expected as a reference to another object, so the number is fetched from there.
    long lenid = pdf_ref(dict, "/Length");
    long len = std::stol(pdf_object(pdf, lenid));
    // The 7 is the length of "stream\n". The data is cut by its length and not at "endstream",
    // because binary font data may contain any byte sequence.
    size_t start = pdf.find("stream\n", at) + 7;
    return pdf.substr(start, (size_t) len);
}

/* the number in the object that "key N 0 R" refers to */
long ref_value(const std::string &pdf, const std::string &dict,
               const std::string &key)
{
    // A missing key gives -1, which differs from a part that is present with length 0, as in the
    // variants without a trailer.
    long id = pdf_ref(dict, key);
    if (id < 0)
        return -1;
    return std::stol(pdf_object(pdf, id));
}

// What embed() found out. After a failed load the strings are empty and the lengths are still -1,
// so no expected length matches by accident.
struct Embedded {
    std::string pdf, fontfile_dict, data;
    std::string filename;       /* of the outline, while the font lived */
    bool inmemory = false;
    long len1 = -1, len2 = -1, len3 = -1;
};

/* loads name with embedding, shows "AB", ends the document and reads the
 * font file back */
Embedded embed(FontDoc &d, const char *name, int *handle = NULL)
{
    Embedded e;
    int h = d.load(name, "winansi", "embedding");
    if (handle != NULL)
        *handle = h;
    // A non-void function cannot use the ASSERT macros, so the failure is recorded here and the
    // function returns early. Callers that need a valid font check the handle themselves.
    EXPECT_GE(h, 0) << errmsg(d.p);
    if (h < 0)
        return e;
    // The object number, file name and image pointer are read while the font is loaded, before
    // finish() ends the document. The number later leads to the font in the finished PDF.
    long fontid = d.p->fonts[h].obj_id;
    if (d.p->fonts[h].ft.filename != NULL)
        e.filename = d.p->fonts[h].ft.filename;
    e.inmemory = d.p->fonts[h].ft.img != NULL;
    // Size 100 at (20, 50) makes the glyphs large enough for the pixel probes of the first test,
    // which depend on these numbers.
    EXPECT_EQ(raised(d.p, [&] {
        pdf__setfont(d.p, h, 100);
        pdf__set_text_pos(d.p, 20, 50);
        pdf__show_text(d.p, "AB", 0, pdc_false);
    }), 0) << errmsg(d.p);
    e.pdf = d.finish();
    // Follows the references from the font to its descriptor and on to the font file, so a broken
    // link in that chain shows up as well.
    std::string font = pdf_object(e.pdf, fontid);
    std::string descr = pdf_object(e.pdf, pdf_ref(font, "/FontDescriptor"));
    long ffid = pdf_ref(descr, "/FontFile");
    EXPECT_GT(ffid, 0) << descr;
    e.fontfile_dict = pdf_object(e.pdf, ffid);
    e.data = stream_data(e.pdf, ffid);
    e.len1 = ref_value(e.pdf, e.fontfile_dict, "/Length1");
    e.len2 = ref_value(e.pdf, e.fontfile_dict, "/Length2");
    e.len3 = ref_value(e.pdf, e.fontfile_dict, "/Length3");
    return e;
}

/* pdffonts reports a Type 1 font embedded */
void expect_embedded_type1(const std::string &path, const char *name)
{
    std::string out;
    ASSERT_EQ(run("pdffonts '" + path + "'", &out), 0) << out;
    size_t at = out.find(name);
    ASSERT_NE(at, std::string::npos) << out;
    // Cuts the report from the font name to the end of its line, so that other lines cannot
    // satisfy the checks below.
    std::string line = out.substr(at, out.find('\n', at) - at);
    // The blank after the 1 matters: pdffonts writes "Type 1C" for compact fonts, which must not
    // match.
    EXPECT_NE(line.find("Type 1 "), std::string::npos) << line;
    EXPECT_NE(line.find(" yes "), std::string::npos) << line;
}

/* the first page as PPM at 72 dpi */
std::string render(const std::string &path)
{
    // At 72 dpi one pixel is one PDF unit, so page coordinates can be used as pixel positions once
    // y is turned over. The PDF's path is also the output prefix, to which pdftoppm adds "-1.ppm"
    // for page 1.
    std::string out;
    EXPECT_EQ(run("pdftoppm -r 72 -f 1 -l 1 '" + path + "' '" + path + "'",
                  &out), 0) << out;
    return slurp(path + "-1.ppm");
}

} // namespace

TEST(Type1Embed, TinyFontFromEveryFormatAndMetricsFile)
{
    const Parts parts = pfb_parts(slurp(kDir + "FolvexTiny.pfb"));
    // Without an encrypted part the comparisons below would prove little, so the test stops at
    // once.
    ASSERT_FALSE(parts.binary.empty());

    struct Case {
        const char *tag;
        const char *metrics;    /* extension of the metrics file */
        const char *outline;    /* extension of the outline file */
        bool disk;              /* both files from the search path */
    };
    const Case cases[] = {
        {"afm_pfb", ".afm", ".pfb", false},
        {"afm_pfa", ".afm", ".pfa", false},
        {"pfm_pfb", ".pfm", ".pfb", false},
        {"pfm_pfa", ".pfm", ".pfa", false},
        /* on disk, the .pfa is found before the .pfb */
        {"disk_afm_pfa", ".afm", ".pfa", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        FontDoc d;
        // Either the files are found on disk through SearchPath or they are virtual files with the
        // same names. Each case has its own document, so no font or virtual file carries over.
        if (c.disk) {
            d.set("SearchPath", kDir.c_str());
        } else {
            d.pvf((std::string("FolvexTiny") + c.metrics).c_str(),
                  slurp(kDir + "FolvexTiny" + c.metrics));
            d.pvf((std::string("FolvexTiny") + c.outline).c_str(),
                  slurp(kDir + "FolvexTiny" + c.outline));
        }
        int h = -1;
        Embedded e = embed(d, "FolvexTiny", &h);
        // embed() only records a failed load and returns empty results, so the case must end here.
        ASSERT_GE(h, 0);

        EXPECT_NE(e.filename.find(c.disk ? "FolvexTiny.pfa"
                                         : "FolvexTiny"),
                  std::string::npos) << e.filename;
        /* only a virtual PFB is read from memory */
        EXPECT_EQ(e.inmemory, !c.disk && !strcmp(c.outline, ".pfb"));
        // The lengths are the same for both formats: segment headers must be dropped from a PFB,
        // and the hexadecimal digits of a PFA turned back into bytes.
        EXPECT_EQ(e.len1, (long) parts.clear.size());
        EXPECT_EQ(e.len2, (long) parts.binary.size());
        EXPECT_EQ(e.len3, (long) parts.trailer.size());
        // Without a filter the stream bytes are the font program itself and can be compared
        // directly.
        EXPECT_EQ(e.fontfile_dict.find("/Filter"), std::string::npos);
        EXPECT_EQ(e.data, parts.clear + parts.binary + parts.trailer);

        std::string path = checked_file(e.pdf, c.tag);
        expect_embedded_type1(path, "FolvexTiny");

        std::string text;
        EXPECT_EQ(run("pdftotext '" + path + "' -", &text), 0) << text;
        EXPECT_EQ(text.substr(0, 2), "AB") << text;

        /* the triangle of A and the square of B are painted */
        std::string ppm = render(path);
        int rgb[3];
        // PPM rows count from the top, so y = 60 on the 200 unit high page is row 140. The point
        // lies 35 right of the text origin (20, 50) and 10 above the baseline.
        pixel(ppm, 55, 200 - 60, rgb);
        EXPECT_LT(rgb[0], 80) << "A";
        pixel(ppm, 120, 200 - 75, rgb);
        EXPECT_LT(rgb[0], 80) << "B";
        pixel(ppm, 10, 10, rgb);
        EXPECT_GT(rgb[0], 200) << "background";
    }
}

TEST(Type1Embed, FormatVariantsThatLoad)
{
    const Parts parts = pfb_parts(slurp(kDir + "FolvexTiny.pfb"));
    const long c = (long) parts.clear.size();
    const long b = (long) parts.binary.size();
    const long t = (long) parts.trailer.size();
    const size_t half = parts.binary.size() / 2;

    Parts crlf = parts;
    size_t eexec = crlf.clear.find("currentfile eexec\n");
    ASSERT_NE(eexec, std::string::npos);
    // "currentfile eexec" has 17 characters, so this replaces the line feed after it. The clear
    // part is now one byte longer, yet the cases expect /Length1 to stay c: the second end-of-line
    // character counts to neither part.
    crlf.clear.replace(eexec + 17, 1, "\r\n");
    Parts fonttype = parts;
    // Four characters give way to eleven, so the clear part grows by 7. Its case therefore takes
    // the expected length from the changed string.
    fonttype.clear.replace(0, 4, "%!FontType1");
    std::string cr_trailer = parts.trailer;
    // One character replaces another, so the trailer keeps its length t and only the line ends
    // differ.
    std::replace(cr_trailer.begin(), cr_trailer.end(), '\n', '\r');

    struct Case {
        const char *what;
        const char *ext;
        std::string file;
        long len1, len2, len3;
    };
    // Each case holds the file and the three lengths expected of it. Segments of the same type
    // that follow each other must add up to one part, so the split PFB still gives b. A missing
    // trailer is no error and gives 0.
    const Case cases[] = {
        {"pfb without end marker", ".pfb",
         segment(1, parts.clear) + segment(2, parts.binary) +
             segment(1, parts.trailer), c, b, t},
        {"pfb without trailer", ".pfb",
         segment(1, parts.clear) + segment(2, parts.binary) + "\x80\x03", c,
         b, 0},
        {"pfb with its binary part split", ".pfb",
         segment(1, parts.clear) + segment(2, parts.binary.substr(0, half)) +
             segment(2, parts.binary.substr(half)) +
             segment(1, parts.trailer) + "\x80\x03", c, b, t},
        {"pfa with CR LF after eexec", ".pfa", make_pfa(crlf), c, b, t},
        {"pfa beginning %!FontType1", ".pfa", make_pfa(fonttype),
         (long) fonttype.clear.size(), b, t},
        {"pfa with odd-length hex lines", ".pfa", make_pfa(parts, 63), c, b,
         t},
        {"pfa with one long hex line", ".pfa", make_pfa(parts, 100000), c, b,
         t},
        {"pfa with CR LF hex lines", ".pfa", make_pfa(parts, 64, "\r\n"), c,
         b, t},
        /* the encrypted part as it stands: its first four bytes are no
         * hexadecimal digits */
        {"pfa with binary eexec", ".pfa",
         parts.clear + parts.binary + parts.trailer, c, b, t},
        {"binary eexec after CR LF", ".pfa",
         crlf.clear + parts.binary + parts.trailer, c, b, t},
        {"binary eexec after blank lines", ".pfa",
         parts.clear + "\n\r\n" + parts.binary + parts.trailer, c, b, t},
        {"binary eexec with a trailer in CR lines", ".pfa",
         parts.clear + parts.binary + cr_trailer, c, b, t},
        /* a zero byte ending the encrypted part is not one of the 512 */
        {"binary eexec ending in a zero digit", ".pfa",
         parts.clear + parts.binary + "0" + parts.trailer, c, b + 1, t},
        {"binary eexec without trailer", ".pfa",
         parts.clear + parts.binary, c, b, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        FontDoc d;
        d.pvf("FolvexTiny.afm", slurp(kDir + "FolvexTiny.afm"));
        d.pvf((std::string("FolvexTiny") + k.ext).c_str(), k.file);
        Embedded e = embed(d, "FolvexTiny");
        EXPECT_EQ(e.len1, k.len1);
        EXPECT_EQ(e.len2, k.len2);
        EXPECT_EQ(e.len3, k.len3);
        // Compares b bytes and not k.len2, because the case with the extra zero digit has one byte
        // more after the encrypted data.
        EXPECT_EQ(e.data.substr((size_t) k.len1, (size_t) b), parts.binary);
        checked_file(e.pdf, "t1_variant");
    }
}

TEST(Type1Embed, DamagedFilesFailTheLoad)
{
    const Parts parts = pfb_parts(slurp(kDir + "FolvexTiny.pfb"));
    const std::string pfa = make_pfa(parts);
    std::string badhex = pfa;
    // make_pfa() puts the digits straight after the clear part, so this offset lies within the
    // first line of 64 digits.
    badhex[parts.clear.size() + 10] = 'g';
    std::string blank = pfa;
    blank[parts.clear.size() + 10] = ' ';
    std::string pfb = make_pfb(parts);
    std::string badmarker = pfb;
    // Six header bytes and the clear part come before it, so this is the marker of the second
    // segment.
    badmarker[6 + parts.clear.size()] = 0x7F;
    std::string toolong = segment(1, parts.clear) + segment(2, parts.binary);
    // Two bytes past the second marker is the lowest length byte. Nothing follows this segment, so
    // even a small increase reaches beyond the file. The true low byte must be below 0xFF for the
    // change to count.
    toolong[6 + parts.clear.size() + 2] = (char) 0xFF;  /* length too big */

    struct Case {
        const char *what;
        const char *ext;
        std::string file;
        int errnum;
        const char *text;       /* in the message */
    };
    // The file of one zero byte needs an explicit length, as a plain literal would end at the
    // zero. "abcde" is two bytes and half of a third. "\x80\x02\x10" stops after one of the four
    // length bytes. The cut at 300 bytes has to fall within a segment of the test font.
    const Case cases[] = {
        {"no PostScript font", ".pfa", "%PDF-1.4\n", 2558,
         "is not a PostScript Type1 font file"},
        {"empty file", ".pfb", std::string("\0", 1), 2558,
         "is not a PostScript Type1 font file"},
        {"pfa with a bad hex digit", ".pfa", badhex, 2523,
         "invalid hex code after 'currentfile eexec'"},
        {"pfa with a blank between digits", ".pfa", blank, 2523,
         "invalid hex code"},
        {"pfa with an odd digit count", ".pfa",
         parts.clear + "abcde\n" + parts.trailer, 2523, "invalid hex code"},
        {"pfa without eexec", ".pfa", parts.clear.substr(0, 100), 2500,
         "Corrupt PFA font file"},
        {"pfb with a bad marker", ".pfb", badmarker, 2500,
         "Corrupt PFB font file"},
        {"pfb cut in a segment", ".pfb", pfb.substr(0, 300), 2500,
         "Corrupt PFB font file"},
        {"pfb cut in a segment header", ".pfb",
         segment(1, parts.clear) + "\x80\x02\x10", 2500,
         "Corrupt PFB font file"},
        {"pfb segment longer than the file", ".pfb", toolong, 2500,
         "Corrupt PFB font file"},
        {"pfb with an unknown segment type", ".pfb",
         segment(1, parts.clear) + segment(7, parts.binary), 2500,
         "Corrupt PFB font file"},
        {"pfb with binary data after the trailer", ".pfb",
         segment(1, parts.clear) + segment(2, parts.binary) +
             segment(1, parts.trailer) + segment(2, parts.binary), 2500,
         "Corrupt PFB font file"},
        {"pfb without binary part", ".pfb",
         segment(1, parts.clear) + "\x80\x03", 2500,
         "Corrupt PFB font file"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        FontDoc d;
        // With this policy a failed load returns -1 and leaves the error to be read afterwards, so
        // the document can go on.
        d.set("errorpolicy", "return");
        d.pvf("FolvexTiny.afm", slurp(kDir + "FolvexTiny.afm"));
        d.pvf((std::string("FolvexTiny") + k.ext).c_str(), k.file);
        int err = 0;
        EXPECT_EQ(d.load("FolvexTiny", "winansi", "embedding", &err), -1);
        EXPECT_EQ(err, k.errnum) << errmsg(d.p);
        std::string msg = errmsg(d.p);
        // rfind() with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(msg.rfind("Font 'FolvexTiny' with encoding 'winansi': ", 0),
                  0u) << msg;
        EXPECT_NE(msg.find(k.text), std::string::npos) << msg;
        // The failed font must not stay behind as a half-filled entry.
        EXPECT_EQ(d.p->fonts_number, 0);
        /* the document still ends well, and the virtual files are free */
        d.use(d.load("Helvetica", "winansi"));
        checked_file(d.finish(), "t1_damaged");
        // Deleting gives 1 for a free virtual file and -1 for a locked one, so this shows that the
        // failed load released its lock.
        EXPECT_EQ(pdc__delete_pvf(d.p->pdc, (std::string("FolvexTiny") +
                                             k.ext).c_str()), 1);
    }
}

TEST(Type1Embed, PfbInMemoryLocksItsVirtualFileUntilTheDocumentEnds)
{
    FontDoc d;
    d.pvf("FolvexTiny.afm", slurp(kDir + "FolvexTiny.afm"));
    d.pvf("FolvexTiny.pfb", slurp(kDir + "FolvexTiny.pfb"));
    int h = d.load("FolvexTiny", "winansi", "embedding");
    ASSERT_GE(h, 0) << errmsg(d.p);
    EXPECT_NE(d.p->fonts[h].ft.img, nullptr);
    // The font's image is in use, so deletion is refused. After finish() the same call succeeds.
    EXPECT_EQ(pdc__delete_pvf(d.p->pdc, "FolvexTiny.pfb"), -1);
    d.use(h);
    checked_file(d.finish(), "t1_locked");
    EXPECT_EQ(pdc__delete_pvf(d.p->pdc, "FolvexTiny.pfb"), 1);
}

TEST(Type1Embed, SystemFontAsPfbAndPfa)
{
    const std::string dir = "/usr/share/fonts/type1/urw-base35/";
    const std::string raw = slurp(dir + "NimbusSans-Regular.t1");
    const std::string afm = slurp(dir + "NimbusSans-Regular.afm");
    ASSERT_FALSE(raw.empty() || afm.empty())
        << "the Debian package fonts-urw-base35 is needed";

    /* the package's file is the program without segments: cut it into its
     * parts at the end of the eexec line and at the trailer's zeros */
    Parts parts;
    size_t eexec = raw.find("currentfile eexec");
    ASSERT_NE(eexec, std::string::npos);
    // One past the first end-of-line character. If a CR LF stood here, the LF would be counted to
    // the encrypted part.
    size_t binstart = raw.find_first_of("\r\n", eexec) + 1;
    /* the trailer: lines of 64 zeros before cleartomark */
    const std::string zeros64(64, '0');
    // The search runs from the end, since only the last cleartomark belongs to the trailer. Each
    // step back covers 64 zeros and one line end, and the bound on binstart keeps the comparison
    // from reaching into the clear part.
    size_t zeros = raw.rfind("cleartomark");
    ASSERT_NE(zeros, std::string::npos);
    while (zeros >= binstart + 65 &&
           raw.compare(zeros - 65, 64, zeros64) == 0)
        zeros -= 65;
    parts.clear = raw.substr(0, binstart);
    parts.binary = raw.substr(binstart, zeros - binstart);
    parts.trailer = raw.substr(zeros);
    // Pins the package's file and checks the cutting above. The trailer is 8 * 65 = 520 bytes of
    // zero lines plus 12 for "cleartomark" and its line end, 532 in all. A different edition of
    // the font stops here and needs new numbers here and below.
    ASSERT_EQ(parts.clear.size(), 896u);
    ASSERT_EQ(parts.binary.size(), 102573u);
    ASSERT_EQ(parts.trailer.size(), 532u);

    // The size is odd: 102573 / 2 gives 51286 bytes for the first segment and 51287 for the
    // second.
    const size_t half = parts.binary.size() / 2;
    struct Case {
        const char *tag;
        const char *ext;
        std::string file;
    };
    const Case cases[] = {
        {"nimbus_pfb", ".pfb", make_pfb(parts)},
        {"nimbus_pfa", ".pfa", make_pfa(parts)},
        /* one line far longer than the line reader's buffer */
        {"nimbus_pfa_oneline", ".pfa", make_pfa(parts, 1u << 20)},
        {"nimbus_split", ".pfb",
         segment(1, parts.clear) + segment(2, parts.binary.substr(0, half)) +
             segment(2, parts.binary.substr(half)) +
             segment(1, parts.trailer) + "\x80\x03"},
    };
    std::string first_ppm;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        FontDoc d;
        d.pvf("NimbusSans-Regular.afm", afm);
        d.pvf((std::string("NimbusSans-Regular") + c.ext).c_str(), c.file);
        Embedded e = embed(d, "NimbusSans-Regular");
        EXPECT_EQ(e.len1, 896);
        EXPECT_EQ(e.len2, 102573);
        EXPECT_EQ(e.len3, 532);
        EXPECT_EQ(e.fontfile_dict.find("/Filter"), std::string::npos);
        EXPECT_EQ(e.data.substr(896, 102573), parts.binary);
        std::string path = checked_file(e.pdf, c.tag);
        expect_embedded_type1(path, "NimbusSans-Regular");
        std::string ppm = render(path);
        ASSERT_FALSE(ppm.empty());
        // The first case becomes the reference. As an empty image has been ruled out, this branch
        // is taken only once and later cases must match it byte for byte.
        if (first_ppm.empty())
            first_ppm = ppm;
        else
            EXPECT_TRUE(ppm == first_ppm) << "renders differently";
    }
}

/* the .t1 files of the system's font package as they are: their encrypted
 * part is binary */
TEST(Type1Embed, SystemFontsWithBinaryEexec)
{
    const std::string dir = "/usr/share/fonts/type1/urw-base35/";
    std::string list;
    // The status of the pipeline is grep's, so a missing directory and one without .t1 files both
    // skip the test.
    if (run("ls '" + dir + "' | grep '\\.t1$'", &list) != 0)
        GTEST_SKIP() << "the Debian package fonts-urw-base35 is not installed";

    size_t count = 0;
    for (size_t at = 0, eol; (eol = list.find('\n', at)) != std::string::npos;
         at = eol + 1) {
        // The 3 takes ".t1" off the name. The rest is both the font name and the stem of its two
        // files.
        const std::string name = list.substr(at, eol - at - 3);
        SCOPED_TRACE(name);
        const std::string raw = slurp(dir + name + ".t1");
        size_t eexec = raw.find("currentfile eexec");
        ASSERT_NE(eexec, std::string::npos);
        size_t binstart = raw.find_first_of("\r\n", eexec) + 1;
        // One character that is no hexadecimal digit at the start is enough to show that the part
        // is binary.
        ASSERT_EQ(std::string("0123456789abcdefABCDEF").find(raw[binstart]),
                  std::string::npos);
        /* the trailer: 512 zeros in lines and cleartomark */
        size_t zeros = raw.rfind("cleartomark");
        // Walks back from cleartomark and counts only zeros, so line ends of one or two bytes are
        // both stepped over. It stops with zeros at the 512th, the first byte of the trailer. The
        // file must hold that many zeros before the word.
        for (int n = 0; n < 512; zeros--)
            if (raw[zeros - 1] == '0')
                n++;

        FontDoc d;
        // Ties the font name to its outline and metrics files by full path, so neither is looked
        // up by extension.
        d.set("FontOutline", (name + "=" + dir + name + ".t1").c_str());
        d.set("FontAFM", (name + "=" + dir + name + ".afm").c_str());
        Embedded e = embed(d, name.c_str());
        EXPECT_EQ(e.len1, (long) binstart);
        EXPECT_EQ(e.len2, (long) (zeros - binstart));
        EXPECT_EQ(e.len3, (long) (raw.size() - zeros));
        EXPECT_EQ(e.data.substr(binstart, zeros - binstart),
                  raw.substr(binstart, zeros - binstart));
        std::string path = checked_file(e.pdf, "urw_t1");
        expect_embedded_type1(path, name.c_str());
        std::string text;
        EXPECT_EQ(run("pdftotext '" + path + "' -", &text), 0) << text;
        EXPECT_EQ(text.substr(0, 2), "AB") << text;
        count++;
    }
    // Guards against a list that was read but gave no names, which would pass without testing
    // anything.
    EXPECT_GT(count, 0u);
}

/* ---- memory that runs out ------------------------------------------------ */

namespace {

// fonts_document() gets nothing but the PDF pointer, so its input and its result are passed
// through these variables.
std::string g_pfm, g_pfb, g_pfa;
long g_size;

/* a PFB and a PFA font with PFM metrics and a CJK font, each shown */
void fonts_document(PDF *p)
{
    // Cleared for each run, so that a run that breaks off cannot show the size left by an earlier
    // one.
    g_size = 0;
    // The empty file name keeps the output in memory, where PDF_get_buffer() picks it up at the
    // end.
    PDF_begin_document(p, "", 0, "");
    PDF_create_pvf(p, "FolvexTiny.pfm", 0, g_pfm.data(), g_pfm.size(), "");
    PDF_create_pvf(p, "FolvexTiny.pfb", 0, g_pfb.data(), g_pfb.size(), "");
    // The same metrics under a second name let both outline formats be loaded in one document.
    PDF_create_pvf(p, "FolvexTwo.pfm", 0, g_pfm.data(), g_pfm.size(), "");
    PDF_create_pvf(p, "FolvexTwo.pfa", 0, g_pfa.data(), g_pfa.size(), "");
    int f1 = PDF_load_font(p, "FolvexTiny", 0, "winansi", "embedding");
    int f2 = PDF_load_font(p, "FolvexTwo", 0, "iso8859-15", "embedding");
    int f3 = PDF_load_font(p, "HeiseiMin-W3", 0, "UniJIS-UCS2-H", "");
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_setfont(p, f1, 10);
    PDF_show_xy(p, "AB", 10, 10);
    PDF_setfont(p, f2, 10);
    PDF_show_xy(p, "BA", 10, 30);
    PDF_setfont(p, f3, 10);
    // Two bytes of UCS-2 for one character, U+3042, and not the text "0B".
    PDF_show_xy(p, "\x30\x42", 10, 50);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    (void) PDF_get_buffer(p, &g_size);
}

} // namespace

TEST(Type1Embed, EveryAllocationMayFail)
{
    // The files are read once before the heap is armed, so these reads are not among the
    // allocations made to fail.
    g_pfm = slurp(kDir + "FolvexTiny.pfm");
    g_pfb = slurp(kDir + "FolvexTiny.pfb");
    g_pfa = slurp(kDir + "FolvexTiny.pfa");
    bool complete = false;
    long n = 1;
    // Run n makes the n-th allocation fail, so each run gets a little further than the one before.
    // The limit only keeps the loop from going on forever.
    for (; !complete && n < 100000; n++) {
        fheap.arm(n);
        PDF *p = fheap_new();
        // An early failure can keep the object from being created at all. The check for blocks
        // left over still applies then.
        if (p != nullptr) {
            int err = client_call(p, fonts_document);
            EXPECT_TRUE(err == 0 || err == 1000)
                << "allocation " << n << ": " << err << " "
                << PDF_get_errmsg(p);
            // An error of 0 is not enough to stop, because the library may have coped with the
            // failed allocation. Only a count below n shows that the failure was never reached, so
            // every allocation has had its turn.
            complete = err == 0 && fheap.count < n;
            if (complete) {
                EXPECT_GT(g_size, 0);
            }
            PDF_delete(p);
        }
        // Checked after PDF_delete(), when every block must have been given back. The test stops
        // at the first leak and names the allocation behind it.
        ASSERT_TRUE(fheap.live.empty())
            << fheap.live.size() << " blocks left after allocation " << n
            << " failed";
    }
    EXPECT_TRUE(complete);
    /* the loads and the output took their share of the runs */
    EXPECT_GT(n, 100);
}
