#!/usr/bin/env python3
"""Makes the JPEG fixtures of the tests and the JPEG seeds of the image
fuzz target with an encoder other than the library's own libjpeg calls:
cjpeg and jpegtran (Debian package libjpeg-turbo-progs).

    python3 tools/make_jpeg_fixtures.py

Writes tests/data/jpeg/*.jpg and fuzz/corpus/image/jpeg_*.jpg.  The
outputs are committed; the tests never run cjpeg themselves.  Every file
stays well under 2 KB.
"""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "jpeg")
SEEDS = os.path.join(ROOT, "fuzz", "corpus", "image")


def pattern(w, h, comps):
    """A deterministic picture with edges and texture in every channel."""
    out = bytearray()
    for y in range(h):
        for x in range(w):
            for c in range(comps):
                v = (x * 9 + y * 5 + c * 70 + ((x * y + 3 * c) % 11) * 7)
                if (x // 4 + y // 4) % 2:
                    v += 90
                out.append(v & 0xFF)
    return bytes(out)


def pnm(w, h, comps):
    magic = b"P5" if comps == 1 else b"P6"
    return magic + b"\n%d %d\n255\n" % (w, h) + pattern(w, h, comps)


def run(args, data):
    return subprocess.run(args, input=data, stdout=subprocess.PIPE,
                          check=True).stdout


def segment(code, payload):
    n = len(payload) + 2
    return bytes([0xFF, code, n >> 8, n & 0xFF]) + payload


def with_extras(jpg):
    """An Exif-like APP1 and a comment right after SOI."""
    return (jpg[:2] + segment(0xE1, b"Exif\0\0folvex-app1-payload")
            + segment(0xFE, b"folvex-comment") + jpg[2:])


def main():
    for tool in ("cjpeg", "jpegtran"):
        if shutil.which(tool) is None:
            sys.exit("%s is missing: apt-get install -y libjpeg-turbo-progs"
                     % tool)
    os.makedirs(DATA, exist_ok=True)
    os.makedirs(SEEDS, exist_ok=True)

    gray = pnm(24, 16, 1)
    rgb = pnm(24, 16, 3)
    q = ["-quality", "85"]
    files = {
        # restart markers every MCU row, from another encoder
        "gray_restart.jpg": with_extras(
            run(["cjpeg"] + q + ["-restart", "1", "-grayscale"], gray)),
        # progressive colour; jpegtran's default script starts with an
        # interleaved DC scan
        "rgb_progressive.jpg": with_extras(
            run(["cjpeg"] + q + ["-progressive"], rgb)),
        # arithmetic-coded progressive frame (SOF10)
        "rgb_arith_progressive.jpg": run(
            ["cjpeg"] + q + ["-arithmetic", "-progressive"], rgb),
        # 4:2:0 baseline with bytes after the end-of-image marker
        "rgb_trailing.jpg": run(["cjpeg"] + q + ["-sample", "2x2"], rgb)
        + b"trailing bytes after EOI",
    }
    for name, data in files.items():
        with open(os.path.join(DATA, name), "wb") as f:
            f.write(data)

    # fuzz seeds: the fixtures plus a few damaged variants
    base = run(["cjpeg"] + q, pnm(8, 8, 3))
    seeds = dict(("jpeg_" + k, v) for k, v in files.items())
    seeds["jpeg_baseline.jpg"] = base
    seeds["jpeg_truncated.jpg"] = base[: len(base) * 2 // 3]
    seeds["jpeg_junk_prefix.jpg"] = b"\x00junk" * 20 + base
    seeds["jpeg_gray_optimized.jpg"] = run(
        ["jpegtran", "-optimize", "-copy", "none"],
        run(["cjpeg"] + q + ["-grayscale"], pnm(8, 8, 1)))
    for name, data in seeds.items():
        assert len(data) < 2048, name
        with open(os.path.join(SEEDS, name), "wb") as f:
            f.write(data)
    print("wrote %d fixtures, %d seeds" % (len(files), len(seeds)))


if __name__ == "__main__":
    main()
