#!/usr/bin/env python3
"""Writes the small PNG files that seed the PNG fuzz target
(fuzz/corpus/png/): one per colour type, depth and chunk the reader treats
specially.  The files are written here with zlib alone, so they do not
depend on any PNG library.  Run from the repository root:

    python3 tools/make_png_fixtures.py [outdir]
"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(
        ">I", zlib.crc32(body) & 0xFFFFFFFF)


def channels(ctype):
    return {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]


def rows_of(w, h, ctype, depth):
    rb = (w * channels(ctype) * depth + 7) // 8
    return [bytes(((x * 37 + y * 11) & 0xFF) for x in range(rb))
            for y in range(h)]


# Adam7 passes: x start, y start, x step, y step
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
         (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def interlaced_data(w, h, rows, bpp):
    """8-bit samples only: bpp bytes per pixel"""
    out = b""
    for xs, ys, dx, dy in ADAM7:
        if xs >= w or ys >= h:
            continue
        for y in range(ys, h, dy):
            line = b"".join(rows[y][x * bpp:(x + 1) * bpp]
                            for x in range(xs, w, dx))
            out += b"\0" + line
    return out


def png(w, h, ctype, depth, extra=b"", interlace=False, rows=None):
    rows = rows or rows_of(w, h, ctype, depth)
    ihdr = struct.pack(">IIBBBBB", w, h, depth, ctype, 0, 0,
                       1 if interlace else 0)
    if interlace:
        raw = interlaced_data(w, h, rows, channels(ctype) * depth // 8)
    else:
        raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus/png"
    os.makedirs(out, exist_ok=True)
    palette = chunk(b"PLTE", bytes(range(48)))
    files = {
        "gray8.png": png(9, 5, 0, 8),
        "gray1_sbit_phys.png": png(
            19, 4, 0, 1,
            chunk(b"sBIT", b"\x01") +
            chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1))),
        "gray8_sbit5_trns.png": png(
            6, 3, 0, 8, chunk(b"sBIT", b"\x05") +
            chunk(b"tRNS", struct.pack(">H", 0xF8))),
        "rgb8_trns_ratio.png": png(
            7, 4, 2, 8, chunk(b"tRNS", struct.pack(">HHH", 1, 2, 3)) +
            chunk(b"pHYs", struct.pack(">IIB", 1, 2, 0))),
        "palette4_trns.png": png(
            11, 3, 3, 4, palette + chunk(b"tRNS", b"\xff\xff\x00")),
        "gray_alpha_bkgd.png": png(
            5, 3, 4, 8, chunk(b"bKGD", struct.pack(">H", 50))),
        "rgba8.png": png(6, 4, 6, 8),
        "rgb16.png": png(4, 3, 2, 16),
        "gray16_trns.png": png(4, 3, 0, 16,
                               chunk(b"tRNS", struct.pack(">H", 0x1234))),
        "rgb8_interlaced.png": png(13, 9, 2, 8, interlace=True),
    }
    for name, data in sorted(files.items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print("%d files in %s" % (len(files), out))


if __name__ == "__main__":
    main()
