#!/usr/bin/env python3
"""Makes the PNG, GIF and TIFF samples of this folder with Python alone:

    python3 tests/data/images/make_more_samples.py

drawing-rgba.png  120 x 80 RGBA, a disc on a transparent ground, 72 dpi
scan-2pages.tif   two gray pages of 100 x 60, uncompressed, 100 dpi

The outputs are committed; no test runs this script.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(path, w, h):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            inside = (x - w / 2) ** 2 + (y - h / 2) ** 2 < (h / 2.5) ** 2
            raw += bytes((x * 255 // w, y * 255 // h, 160, 255 if inside else 0))

    def chunk(kind, data):
        c = kind + data
        return struct.pack('>I', len(data)) + c + struct.pack('>I', zlib.crc32(c) & 0xFFFFFFFF)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b'pHYs', struct.pack('>IIB', 2835, 2835, 1)))
        f.write(chunk(b'IDAT', zlib.compress(bytes(raw), 9)))
        f.write(chunk(b'IEND', b''))


def tiff(path, pages, w, h):
    # little-endian TIFF; each page: pixels, then its directory
    out = bytearray(b'II*\x00\x00\x00\x00\x00')
    prev_link = 4
    for pg in range(pages):
        pixels = bytes(((x + y) * (pg + 1)) & 0xFF for y in range(h) for x in range(w))
        pix_off = len(out)
        out += pixels
        if len(out) % 2:
            out += b'\x00'
        res_off = len(out)
        out += struct.pack('<IIII', 100, 1, 100, 1)
        entries = [
            (254, 4, 1, 2),                  # a page of a multi-page file
            (256, 3, 1, w), (257, 3, 1, h),
            (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
            (273, 4, 1, pix_off), (277, 3, 1, 1), (278, 3, 1, h),
            (279, 4, 1, len(pixels)),
            (282, 5, 1, res_off), (283, 5, 1, res_off + 8),
            (296, 3, 1, 2), (297, 3, 2, pg | (pages << 16)),
        ]
        ifd_off = len(out)
        struct.pack_into('<I', out, prev_link, ifd_off)
        out += struct.pack('<H', len(entries))
        for tag, typ, count, value in entries:
            if typ == 3 and count == 1:
                out += struct.pack('<HHIHH', tag, typ, count, value, 0)
            else:
                out += struct.pack('<HHII', tag, typ, count, value)
        prev_link = len(out)
        out += b'\x00\x00\x00\x00'
    with open(path, 'wb') as f:
        f.write(out)


png(os.path.join(HERE, 'drawing-rgba.png'), 120, 80)
tiff(os.path.join(HERE, 'scan-2pages.tif'), 2, 100, 60)
