#!/usr/bin/env python3
"""Writes the small TIFF files that seed the TIFF fuzz target
(fuzz/corpus/tiff/): uncompressed files are written here by hand (both byte
orders, several strips, pages, palette, 16 bits, resolution and
orientation); the compressed variants are made from them with tiffcp
(Debian package libtiff-tools).  Run from the repository root:

    python3 tools/make_tiff_fixtures.py [outdir]
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

SHORT, LONG, RATIONAL = 3, 4, 5


def ifd(entries, order, data_at, next_ifd):
    """entries: (tag, type, [values]); returns (directory, extra data)"""
    e = order
    out = struct.pack(e + "H", len(entries))
    extra = b""
    base = data_at + 2 + 12 * len(entries) + 4
    for tag, typ, vals in sorted(entries):
        if typ == SHORT:
            raw = b"".join(struct.pack(e + "H", v) for v in vals)
        elif typ == LONG:
            raw = b"".join(struct.pack(e + "I", v) for v in vals)
        else:
            raw = b"".join(struct.pack(e + "II", n, d) for n, d in vals)
        if len(raw) <= 4:
            field = raw.ljust(4, b"\0")
        else:
            field = struct.pack(e + "I", base + len(extra))
            extra += raw
            if len(extra) % 2:
                extra += b"\0"
        out += struct.pack(e + "HHI", tag, typ, len(vals)) + field
    out += struct.pack(e + "I", next_ifd)
    return out, extra


def tiff(pages, order="<"):
    """pages: dicts with w, h, spp, bps, photometric, rows (bytes each),
    rps and optional extra entries"""
    magic = b"II*\0" if order == "<" else b"MM\0*"
    body = b""
    offset = 8
    blobs = []
    # pixel data first, then the directories
    for pg in pages:
        strips = []
        rows = pg["rows"]
        rps = pg.get("rps", pg["h"])
        for s in range(0, pg["h"], rps):
            data = b"".join(rows[s:s + rps])
            strips.append((offset + len(body), len(data)))
            body += data
            if len(body) % 2:
                body += b"\0"
        blobs.append((strips, rps))
    at = offset + len(body)
    chunks = []
    for i, pg in enumerate(pages):
        strips, rps = blobs[i]
        entries = [
            (256, LONG, [pg["w"]]), (257, LONG, [pg["h"]]),
            (258, SHORT, [pg["bps"]] * pg["spp"]),
            (259, SHORT, [1]), (262, SHORT, [pg["photometric"]]),
            (273, LONG, [s[0] for s in strips]),
            (277, SHORT, [pg["spp"]]), (278, LONG, [rps]),
            (279, LONG, [s[1] for s in strips]),
        ] + pg.get("entries", [])
        # the next directory follows this one and its data
        probe, extra = ifd(entries, order, at, 0)
        nxt = 0 if i == len(pages) - 1 else at + len(probe) + len(extra)
        d, extra = ifd(entries, order, at, nxt)
        chunks.append(d + extra)
        at += len(d) + len(extra)
    dirs = b"".join(chunks)
    return magic + struct.pack(order + "I", offset + len(body)) + body + dirs


def rows(w, h, spp, bps, seed=0):
    rb = (w * spp * bps + 7) // 8
    return [bytes(((x * 29 + y * 13 + seed) & 0xFF) for x in range(rb))
            for y in range(h)]


def page(w, h, spp, bps, photometric, **kw):
    pg = dict(w=w, h=h, spp=spp, bps=bps, photometric=photometric,
              rows=rows(w, h, spp, bps, kw.pop("seed", 0)))
    pg.update(kw)
    return pg


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus/tiff"
    os.makedirs(out, exist_ok=True)
    cmap = [i * 4000 for i in range(16)] + [65535 - i * 4000
                                           for i in range(16)] + [
        i * 2000 for i in range(16)]
    files = {
        "gray8.tif": tiff([page(9, 5, 1, 8, 1)]),
        "gray8_be.tif": tiff([page(9, 5, 1, 8, 1)], ">"),
        "rgb8_strips.tif": tiff([page(8, 10, 3, 8, 2, rps=4)]),
        "bw_miniswhite.tif": tiff([page(20, 6, 1, 1, 0)]),
        "palette4.tif": tiff([page(10, 4, 1, 4, 3,
                                   entries=[(320, SHORT, cmap)])]),
        "gray16_le.tif": tiff([page(4, 3, 1, 16, 1)]),
        "cmyk8.tif": tiff([page(4, 3, 4, 8, 5)]),
        "rgba8_extra.tif": tiff([page(4, 3, 4, 8, 2,
                                      entries=[(338, SHORT, [2])])]),
        "three_pages.tif": tiff([page(5 + i, 3, 1, 8, 1, seed=i)
                                 for i in range(3)]),
        "res_orient.tif": tiff([page(6, 4, 1, 8, 1, entries=[
            (274, SHORT, [6]), (282, RATIONAL, [(300, 1)]),
            (283, RATIONAL, [(150, 1)]), (296, SHORT, [2])])]),
    }
    for name, data in sorted(files.items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    # compressed variants through tiffcp
    tiffcp = shutil.which("tiffcp")
    made = len(files)
    if tiffcp is None:
        print("tiffcp not found (libtiff-tools): compressed seeds skipped")
    else:
        variants = [
            ("rgb8_strips.tif", "lzw:2", "rgb8_lzw_pred2.tif"),
            ("gray8.tif", "zip", "gray8_deflate.tif"),
            ("rgb8_strips.tif", "packbits", "rgb8_packbits.tif"),
            ("bw_miniswhite.tif", "g3", "bw_g3.tif"),
            ("bw_miniswhite.tif", "g3:2d", "bw_g3_2d.tif"),
            ("bw_miniswhite.tif", "g4", "bw_g4.tif"),
            ("gray16_le.tif", "lzw", "gray16_le_lzw.tif"),
            ("rgb8_strips.tif", "jpeg", "rgb8_jpeg.tif", "-r", "16"),
        ]
        for src, comp, dst, *more in variants:
            subprocess.run([tiffcp, "-c", comp] + more +
                           [os.path.join(out, src), os.path.join(out, dst)],
                           check=True)
            made += 1
        # tiles
        subprocess.run([tiffcp, "-t", "-w", "16", "-l", "16", "-c", "lzw",
                        os.path.join(out, "rgb8_strips.tif"),
                        os.path.join(out, "rgb8_tiled.tif")], check=True)
        made += 1
    print("%d files in %s" % (made, out))


if __name__ == "__main__":
    main()
