#!/usr/bin/env python3
"""Writes the seed files of the BMP fuzz target (fuzz/corpus/bmp/): small
BMP files of 1, 4, 8, 16, 24 and 32 bits per pixel, bottom-up and
top-down, RLE8 and RLE4, bit fields, the OS/2 header, and a few damaged or
crafted ones.  Run from the repository root:
python3 tools/make_bmp_fixtures.py"""
import os
import struct

OUT = os.path.join("fuzz", "corpus", "bmp")


def row_bytes(vals, bpp):
    out = bytearray()
    if bpp < 8:
        acc = nbits = 0
        for v in vals:
            acc = (acc << bpp) | v
            nbits += bpp
            if nbits == 8:
                out.append(acc)
                acc = nbits = 0
        if nbits:
            out.append(acc << (8 - nbits))
    else:
        for v in vals:
            if bpp == 8:
                out.append(v)
            elif bpp == 16:
                out += struct.pack("<H", v)
            elif bpp == 24:
                out += bytes((v & 0xFF, (v >> 8) & 0xFF, v >> 16))
            else:
                out += struct.pack("<I", v)
    while len(out) % 4:
        out.append(0)
    return bytes(out)


def bmp(w, h, bpp, pixels=None, compression=0, bits=None, masks=None,
        os2=False, colors=0):
    rows = abs(h)
    if bits is None:
        order = range(rows) if h < 0 else range(rows - 1, -1, -1)
        bits = b"".join(row_bytes(pixels[y * w:(y + 1) * w], bpp)
                        for y in order)
    pal = b""
    if bpp < 16:
        n = colors or (1 << bpp)
        esize = 3 if os2 else 4
        pal = b"".join(bytes(((i * 53 + 7) & 0xFF, (i * 91 + 11) & 0xFF,
                              (i * 37 + 5) & 0xFF))
                       + (b"" if os2 else b"\0") for i in range(n))
    if os2:
        info = struct.pack("<IhhHH", 12, w, h, 1, bpp)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, compression,
                           len(bits), 2835, 2835, colors, 0)
    m = struct.pack("<III", *masks) if compression == 3 else b""
    offset = 14 + len(info) + len(m) + len(pal)
    head = b"BM" + struct.pack("<IHHI", offset + len(bits), 0, 0, offset)
    return head + info + m + pal + bits


def picture(w, h, colors):
    return [(x * 3 + y * 5 + x * y) % colors
            for y in range(abs(h)) for x in range(w)]


def rgb(w, h):
    return [((x * 40) & 0xFF) << 16 | ((y * 50) & 0xFF) << 8 | (x ^ y) * 30
            for y in range(abs(h)) for x in range(w)]


def main():
    os.makedirs(OUT, exist_ok=True)
    rle8 = bytes((3, 7, 0, 3, 5, 6, 7, 0, 0, 0, 8, 2, 0, 2, 8, 1, 0, 1))
    rle4 = bytes((5, 0x12, 0, 3, 0x45, 0x60, 0, 0, 10, 0x33, 0, 1))
    files = {
        "bits1.bmp": bmp(13, 5, 1, picture(13, 5, 2)),
        "bits4.bmp": bmp(9, 6, 4, picture(9, 6, 16), colors=16),
        "bits8_topdown.bmp": bmp(10, -7, 8, picture(10, 7, 256)),
        "bits16.bmp": bmp(7, 4, 16, [(v * 977) & 0x7FFF
                                     for v in range(28)]),
        "bits16_fields.bmp": bmp(7, 4, 16, [(v * 977) & 0xFFFF
                                            for v in range(28)],
                                 compression=3,
                                 masks=(0xF800, 0x7E0, 0x1F)),
        "bits24.bmp": bmp(5, 3, 24, rgb(5, 3)),
        "bits32_fields.bmp": bmp(5, 4, 32, rgb(5, 4), compression=3,
                                 masks=(0xFF0000, 0, 0xFF)),
        "os2_24.bmp": bmp(7, 5, 24, rgb(7, 5), os2=True),
        "os2_8.bmp": bmp(9, 4, 8, picture(9, 4, 256), os2=True),
        "rle8.bmp": bmp(8, -4, 8, compression=1, bits=rle8),
        "rle4.bmp": bmp(10, 3, 4, compression=2, bits=rle4, colors=16),
        "rle8_corrupt.bmp": bmp(4, 3, 8, compression=1,
                                bits=bytes((5, 1, 0, 2, 1, 1))),
        "huge_width.bmp": bmp(0x7FFFFFFF, 1, 24, bits=b"\0" * 8),
        "int_min_height.bmp": bmp(4, -0x80000000, 24, bits=b"\0" * 8),
        "v5_header.bmp": b"BM" + struct.pack("<IHHII", 200, 0, 0, 138, 124)
        + b"\0" * 120,
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
