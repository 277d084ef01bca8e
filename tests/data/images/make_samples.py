#!/usr/bin/env python3
"""Makes the sample JPEGs of this folder with cjpeg (Debian package
libjpeg-turbo-progs) and sets their JFIF density by hand:

    python3 tests/data/images/make_samples.py

photo-rgb.jpg   200 x 100 RGB, 150 dpi (placed as 96 x 48 points)
photo-gray.jpg  64 x 48 gray, JFIF unit 0 (aspect ratio only)

The outputs are committed; no test runs cjpeg.
"""
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def pattern(w, h, comps):
    out = bytearray()
    for y in range(h):
        for x in range(w):
            for c in range(comps):
                v = x * 255 // max(w - 1, 1) if c == 0 else \
                    y * 255 // max(h - 1, 1) if c == 1 else \
                    ((x // 8 + y // 8) % 2) * 200 + c * 10
                out.append(v & 0xFF)
    return bytes(out)


def cjpeg(w, h, comps):
    magic = b"P5" if comps == 1 else b"P6"
    pnm = magic + b"\n%d %d\n255\n" % (w, h) + pattern(w, h, comps)
    return subprocess.run(["cjpeg", "-quality", "85"], input=pnm,
                          stdout=subprocess.PIPE, check=True).stdout


def set_density(jpg, unit, xd, yd):
    """Rewrites the JFIF APP0 segment's unit and densities."""
    assert jpg[2:4] == b"\xff\xe0" and jpg[6:11] == b"JFIF\0"
    # APP0: FFE0 len(2) 'JFIF\0' version(2) unit(1) xd(2) yd(2) ...
    return jpg[:13] + struct.pack(">BHH", unit, xd, yd) + jpg[18:]


def main():
    files = {
        "photo-rgb.jpg": set_density(cjpeg(200, 100, 3), 1, 150, 150),
        "photo-gray.jpg": set_density(cjpeg(64, 48, 1), 0, 1, 2),
    }
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
        print(name, len(data))


if __name__ == "__main__":
    main()
