#!/usr/bin/env python3
"""Writes the seed files of the GIF fuzz target (fuzz/corpus/gif/): small
GIF87a and GIF89a files, plain and interlaced, with global and local colour
tables, a colour key, comments, a second frame, and a few damaged ones.
Run from the repository root: python3 tools/make_gif_fixtures.py"""
import os
import struct

OUT = os.path.join("fuzz", "corpus", "gif")


def lzw(pixels, mincode):
    clear = 1 << mincode
    out = bytearray()
    acc = nbits = 0
    size = mincode + 1

    def emit(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table = {}
    nxt = clear + 2
    emit(clear)
    prefix = pixels[0]
    for k in pixels[1:]:
        if (prefix, k) in table:
            prefix = table[(prefix, k)]
            continue
        emit(prefix)
        if nxt < 4096:
            table[(prefix, k)] = nxt
            nxt += 1
            if nxt - 1 >= (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {}
            nxt = clear + 2
            size = mincode + 1
        prefix = k
    emit(prefix)
    emit(clear + 1)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def blocks(data, chunk=255):
    out = bytearray()
    for i in range(0, len(data), chunk):
        part = data[i:i + chunk]
        out.append(len(part))
        out += part
    return bytes(out) + b"\0"


def palette(n, seed=0):
    return bytes(v & 0xFF for i in range(n)
                 for v in (i * 37 + seed, i * 91 + 11, i * 53 + 7))


def header(version, w, h, bits, aspect=0):
    flags = (0x80 | (bits - 1)) if bits else 0
    s = b"GIF" + version + struct.pack("<HHBBB", w, h, flags, 0, aspect)
    return s + (palette(1 << bits) if bits else b"")


def picture(w, h, colors):
    return [((x // 3) * 7 + y * 5 + (x * y) % 13) % colors
            for y in range(h) for x in range(w)]


def interlaced(px, w, h):
    rows = [px[y * w:(y + 1) * w] for y in range(h)]
    order = []
    for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)):
        order += range(start, h, step)
    return [v for y in order for v in rows[y]]


def frame(w, h, px, mincode, interlace=False, local_bits=0, chunk=255):
    flags = 0x40 if interlace else 0
    if local_bits:
        flags |= 0x80 | (local_bits - 1)
    s = b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, flags)
    if local_bits:
        s += palette(1 << local_bits, 99)
    data = interlaced(px, w, h) if interlace else px
    return s + bytes([mincode]) + blocks(lzw(data, mincode), chunk)


def gce(index):
    return b"\x21\xF9\x04\x01\0\0" + bytes([index]) + b"\0"


def main():
    os.makedirs(OUT, exist_ok=True)
    p16 = picture(16, 12, 16)
    p4 = picture(9, 7, 4)
    files = {
        "gif87a.gif": header(b"87a", 16, 12, 4) + frame(16, 12, p16, 4)
        + b";",
        "gif89a_key.gif": header(b"89a", 16, 12, 4, 49) + gce(5)
        + frame(16, 12, p16, 4) + b";",
        "interlaced.gif": header(b"89a", 16, 12, 4)
        + frame(16, 12, p16, 4, interlace=True) + b";",
        "local_table.gif": header(b"89a", 20, 20, 8)
        + b"\x21\xFE" + blocks(b"comment") + frame(9, 7, p4, 2, local_bits=2)
        + b";",
        "two_frames.gif": header(b"89a", 16, 12, 4) + frame(9, 7, p4, 4)
        + gce(1) + frame(16, 12, p16, 4, chunk=7) + b";",
        "no_table.gif": header(b"89a", 9, 7, 0) + frame(9, 7, p4, 2) + b";",
        "cut_comment.gif": header(b"89a", 9, 7, 2) + b"\x21\xFE\x0Aabc",
        "frame_zero.gif": header(b"89a", 9, 7, 2) + b"\x2C"
        + struct.pack("<HHHHB", 0, 0, 0, 7, 0) + b"\x02\x00;",
        "truncated.gif": (header(b"89a", 16, 12, 4)
                          + frame(16, 12, p16, 4))[:90],
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
