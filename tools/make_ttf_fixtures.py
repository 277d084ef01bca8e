#!/usr/bin/env python3
"""Writes the small TrueType and OpenType fonts the font tests read into
tests/data/ttf/.  Every byte is made here: outlines are boxes, metrics are
chosen so that the conversion to 1000 units per em shows its rounding.

  tiny.ttf      "FolvexTiny": TrueType, 2048 units per em, Windows Unicode
                and Macintosh Roman cmaps, OS/2 version 4; the glyph "wide"
                has an advance width above 32767 units.
  tinysym.ttf   "FolvexSymbol": a symbol font ((3,0) cmap from U+F020) with
                fewer horizontal metrics than glyphs.
  tinycff.otf   "FolvexTinyCFF": OpenType with CFF outlines, 1000 units per
                em, a version 0.5 maxp table stored last in the file.
  tinycid.otf   like tinycff.otf, but its CFF Top DICT is CID-keyed.
  tiny2.ttc     a collection of "FolvexTiny" and "FolvexTiny-Bold".
  tiny1.ttc     a collection with only "FolvexTiny-Bold".

Usage: python3 tools/make_ttf_fixtures.py [outdir]
"""
import os
import struct
import sys


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def sfnt(tables, version=b"\0\1\0\0", order=None):
    """An sfnt file of tables (a dict tag -> bytes); the directory is sorted
    by tag, the data follow in the given order (default: by tag)."""
    tags = sorted(tables)
    order = order or tags
    n = len(tags)
    es = 0
    while (1 << (es + 1)) <= n:
        es += 1
    head = version + struct.pack(">HHHH", n, 16 << es, es, n * 16 - (16 << es))
    pos = 12 + 16 * n
    offsets = {}
    body = b""
    for tag in order:
        offsets[tag] = pos + len(body)
        data = tables[tag]
        body += data + b"\0" * (-len(data) % 4)
    dirs = b""
    for tag in tags:
        data = tables[tag]
        dirs += tag.encode("latin-1") + struct.pack(
            ">III", checksum(data), offsets[tag], len(data))
    font = bytearray(head + dirs + body)
    if "head" in tables:
        adj = (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF
        at = offsets["head"] + 8
        font[at:at + 4] = struct.pack(">I", adj)
    return bytes(font)


def ttc(fonts):
    """A collection of whole font files, each copied after the header."""
    n = len(fonts)
    head = b"ttcf" + struct.pack(">II", 0x00010000, n)
    pos = 12 + 4 * n
    out = b""
    offs = []
    for f in fonts:
        offs.append(pos + len(out))
        # the member's table offsets move by its position in the file
        base = pos + len(out)
        ntab = struct.unpack(">H", f[4:6])[0]
        g = bytearray(f)
        for i in range(ntab):
            at = 12 + 16 * i + 8
            o = struct.unpack(">I", g[at:at + 4])[0]
            g[at:at + 4] = struct.pack(">I", o + base)
        out += bytes(g) + b"\0" * (-len(g) % 4)
    return head + b"".join(struct.pack(">I", o) for o in offs) + out


# ---- tables ----------------------------------------------------------------

def t_head(upem, bbox, macstyle=0, locfmt=0):
    return struct.pack(">iiIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0,
                       0x5F0F3CF5, 0x000B, upem, 0, 0, *bbox, macstyle, 8,
                       2, locfmt, 0)


def t_hhea(asc, desc, gap, nmetrics, awmax):
    return struct.pack(">ihhhHhhhhhhhhhhhH", 0x00010000, asc, desc, gap,
                       awmax, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, nmetrics)


def t_maxp(n, version=0x00010000):
    if version == 0x00005000:
        return struct.pack(">iH", version, n)
    return struct.pack(">iH13H", version, n, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0,
                       0, 0, 0)


def t_hmtx(metrics, lsbs=()):
    return b"".join(struct.pack(">Hh", w, l) for w, l in metrics) + \
        b"".join(struct.pack(">h", l) for l in lsbs)


def t_post(italic=0, fixed=0):
    return struct.pack(">iihhIIIII", 0x00030000, italic, -150, 100, fixed,
                       0, 0, 0, 0)


def t_os2(weight, asc, desc, gap, xh, caph, first, last, fstype=0,
          codepages=1, selection=0x40):
    return struct.pack(
        ">HhHHH10hh10sIIII4sHHHhhhHHIIhhHHH", 4, 500, weight, 5, fstype,
        0, 0, 0, 0, 0, 0, 0, 0, 50, 250, 0, b"\0" * 10, 1, 0, 0, 0, b"FLVX",
        selection, first, last, asc, desc, gap, asc, -desc, codepages, 0, xh,
        caph, 0, 32, 1)


def t_name(names):
    """names: nameID -> text, written for (1,0,0) and (3,1,0x409)."""
    recs = []
    strings = b""
    for plat, enc, lang, codec in ((1, 0, 0, "latin-1"),
                                   (3, 1, 0x409, "utf-16-be")):
        for nid in sorted(names):
            s = names[nid].encode(codec)
            recs.append((plat, enc, lang, nid, len(s), len(strings)))
            strings += s
    head = struct.pack(">HHH", 0, len(recs), 6 + 12 * len(recs))
    return head + b"".join(struct.pack(">6H", *r) for r in recs) + strings


def cmap4(mapping):
    """A format 4 subtable for unicode -> glyph; runs of consecutive glyphs
    use the delta, any other run the glyph id array."""
    codes = sorted(mapping)
    runs = []
    for c in codes:
        if runs and c == runs[-1][-1] + 1:
            runs[-1].append(c)
        else:
            runs.append([c])
    segs = []
    for r in runs:
        gids = [mapping[c] for c in r]
        delta = all(gids[i] == gids[0] + i for i in range(len(gids)))
        segs.append((r[0], r[-1], delta, gids))
    segs.append((0xFFFF, 0xFFFF, True, [0]))
    n = len(segs)
    ends = b"".join(struct.pack(">H", s[1]) for s in segs)
    starts = b"".join(struct.pack(">H", s[0]) for s in segs)
    deltas = b""
    ranges = b""
    array = []
    for i, (start, end, delta, gids) in enumerate(segs):
        if delta:
            deltas += struct.pack(">h", ((gids[0] - start + 0x8000) & 0xFFFF)
                                  - 0x8000)
            ranges += struct.pack(">H", 0)
        else:
            deltas += struct.pack(">h", 0)
            ranges += struct.pack(">H", 2 * (n - i + len(array)))
            array += gids
    es = 0
    while (1 << (es + 1)) <= n:
        es += 1
    body = struct.pack(">HHH", 2 * n, 2 << es, es) + \
        struct.pack(">H", 2 * n - (2 << es)) + ends + b"\0\0" + starts + \
        deltas + ranges + b"".join(struct.pack(">H", g) for g in array)
    return struct.pack(">HHH", 4, 6 + len(body), 0) + body


def cmap0(mapping):
    ids = bytes(mapping.get(c, 0) for c in range(256))
    return struct.pack(">HHH", 0, 262, 0) + ids


def t_cmap(subtables):
    """subtables: list of (platform, encoding, bytes)."""
    head = struct.pack(">HH", 0, len(subtables))
    pos = 4 + 8 * len(subtables)
    recs = b""
    data = b""
    for plat, enc, sub in subtables:
        recs += struct.pack(">HHI", plat, enc, pos + len(data))
        data += sub
    return head + recs + data


def box_glyph(x0, y0, x1, y1):
    pts = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    xs = b""
    ys = b""
    px = py = 0
    for x, y in pts:
        xs += struct.pack(">h", x - px)
        ys += struct.pack(">h", y - py)
        px, py = x, y
    return struct.pack(">hhhhhHH", 1, x0, y0, x1, y1, 3, 0) + \
        b"\x01" * 4 + xs + ys


def glyf_loca(glyphs):
    data = b""
    loca = []
    for g in glyphs:
        loca.append(len(data))
        data += g + b"\0" * (len(g) % 2)
    loca.append(len(data))
    return data, b"".join(struct.pack(">H", o // 2) for o in loca)


# ---- the fonts -------------------------------------------------------------

MACROMAN_ADIERESIS = 0x80


def tiny_ttf(psname="FolvexTiny", full="Folvex Tiny", weight=400,
             macstyle=0):
    # glyphs: .notdef, space, A, B, wide
    glyphs = [box_glyph(100, 0, 900, 1400), b"",
              box_glyph(100, 0, 1300, 1434), box_glyph(100, 0, 1100, 1434),
              box_glyph(0, 0, 2048, 1000)]
    widths = [1024, 651, 1401, 1229, 40960]
    glyf, loca = glyf_loca(glyphs)
    uni = {0x20: 1, 0x41: 2, 0x42: 3, 0xC4: 3, 0xC5: 2, 0xC6: 4}
    mac = {0x20: 1, 0x41: 2, 0x42: 3, MACROMAN_ADIERESIS: 2}
    tables = {
        "head": t_head(2048, (-128, -640, 2048, 1843), macstyle),
        "hhea": t_hhea(1600, -500, 0, len(widths), 40960),
        "maxp": t_maxp(len(glyphs)),
        "hmtx": t_hmtx([(w, 100) for w in widths]),
        "post": t_post(),
        "OS/2": t_os2(weight, 1536, -640, 128, 1024, 1434, 0x20, 0xC6),
        "name": t_name({1: "Folvex Tiny", 2: "Regular", 4: full,
                        6: psname}),
        "cmap": t_cmap([(1, 0, cmap0(mac)), (3, 1, cmap4(uni))]),
        "glyf": glyf,
        "loca": loca,
    }
    return sfnt(tables)


def tiny_sym():
    glyphs = [box_glyph(100, 0, 900, 1400), b"",
              box_glyph(100, 0, 1300, 1434), box_glyph(200, 0, 1000, 1000)]
    glyf, loca = glyf_loca(glyphs)
    sym = {0xF020: 1, 0xF041: 2, 0xF042: 3}
    tables = {
        "head": t_head(2048, (0, 0, 2048, 1434)),
        "hhea": t_hhea(1600, -500, 0, 3, 1401),
        "maxp": t_maxp(len(glyphs)),
        # glyph 3 shares the last advance width
        "hmtx": t_hmtx([(1024, 100), (651, 0), (1401, 100)], [200]),
        "post": t_post(),
        "OS/2": t_os2(400, 1536, -512, 0, 1024, 1434, 0xF020, 0xF042,
                      codepages=1 << 31, selection=0x40),
        "name": t_name({1: "Folvex Symbol", 2: "Regular",
                        4: "Folvex Symbol", 6: "FolvexSymbol"}),
        "cmap": t_cmap([(3, 0, cmap4(sym))]),
        "glyf": glyf,
        "loca": loca,
    }
    return sfnt(tables)


def cff_int(v):
    """a DICT integer in its 5-byte form (sizes stay fixed)"""
    return b"\x1d" + struct.pack(">i", v)


def cs_num(v):
    """a Type 2 charstring number"""
    if -107 <= v <= 107:
        return bytes([v + 139])
    if 108 <= v <= 1131:
        v -= 108
        return bytes([(v >> 8) + 247, v & 0xFF])
    if -1131 <= v <= -108:
        v = -v - 108
        return bytes([(v >> 8) + 251, v & 0xFF])
    return b"\x1c" + struct.pack(">h", v)


def cff_index(items):
    if not items:
        return b"\0\0"
    offs = [1]
    for it in items:
        offs.append(offs[-1] + len(it))
    return struct.pack(">HB", len(items), 4) + \
        b"".join(struct.pack(">I", o) for o in offs) + b"".join(items)


def make_cff(name, cid=False):
    charstrings = [
        cs_num(500) + cs_num(50) + cs_num(0) + b"\x15" + cs_num(400) +
        cs_num(0) + cs_num(0) + cs_num(700) + cs_num(-400) + cs_num(0) +
        b"\x05\x0e",
        cs_num(250) + b"\x0e",
        cs_num(600) + cs_num(50) + cs_num(0) + b"\x15" + cs_num(500) +
        cs_num(0) + cs_num(0) + cs_num(700) + cs_num(-500) + cs_num(0) +
        b"\x05\x0e",
    ]
    # .notdef, space (SID 1), A (SID 34)
    charset = b"\x00" + struct.pack(">HH", 1, 34)
    private = cff_int(0) + b"\x14" + cff_int(0) + b"\x15"
    header = b"\x01\x00\x04\x04"
    name_index = cff_index([name.encode("latin-1")])
    strings = cff_index([b"Folvex", b"Identity"] if cid else [])
    gsubrs = cff_index([])

    def top(charset_at, cs_at, priv_at):
        d = b""
        if cid:
            # ROS: Registry, Ordering, Supplement
            d += cff_int(391) + cff_int(392) + cff_int(0) + b"\x0c\x1e"
        d += cff_int(0) + cff_int(0) + cff_int(1000) + cff_int(700) + b"\x05"
        d += cff_int(charset_at) + b"\x0f"
        d += cff_int(cs_at) + b"\x11"
        d += cff_int(len(private)) + cff_int(priv_at) + b"\x12"
        return d

    top_len = len(cff_index([top(0, 0, 0)]))
    fixed = len(header) + len(name_index) + top_len + len(strings) + \
        len(gsubrs)
    charset_at = fixed
    cs_at = charset_at + len(charset)
    cs_index = cff_index(charstrings)
    priv_at = cs_at + len(cs_index)
    top_index = cff_index([top(charset_at, cs_at, priv_at)])
    assert len(top_index) == top_len
    return header + name_index + top_index + strings + gsubrs + charset + \
        cs_index + private


def tiny_otf(cid=False):
    name = "FolvexTinyCFF"
    widths = [500, 250, 600]
    uni = {0x20: 1, 0x41: 2}
    tables = {
        "CFF ": make_cff(name, cid),
        "head": t_head(1000, (0, 0, 550, 700)),
        "hhea": t_hhea(750, -250, 100, len(widths), 600),
        "maxp": t_maxp(len(widths), 0x00005000),
        "hmtx": t_hmtx([(w, 50) for w in widths]),
        "post": t_post(),
        "OS/2": t_os2(500, 750, -250, 100, 500, 700, 0x20, 0x41),
        "name": t_name({1: "Folvex Tiny CFF", 2: "Regular",
                        4: "Folvex Tiny CFF", 6: name}),
        "cmap": t_cmap([(3, 1, cmap4(uni))]),
    }
    # the 6-byte maxp ends the file
    order = [t for t in sorted(tables) if t != "maxp"] + ["maxp"]
    return sfnt(tables, b"OTTO", order)


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data",
        "ttf")
    os.makedirs(outdir, exist_ok=True)
    bold = tiny_ttf("FolvexTiny-Bold", "Folvex Tiny Bold", 700, 1)
    files = {
        "tiny.ttf": tiny_ttf(),
        "tinysym.ttf": tiny_sym(),
        "tinycff.otf": tiny_otf(),
        "tinycid.otf": tiny_otf(cid=True),
        "tiny2.ttc": ttc([tiny_ttf(), bold]),
        "tiny1.ttc": ttc([bold]),
    }
    for name, data in files.items():
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)
        print("%-12s %6d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
