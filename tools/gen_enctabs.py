#!/usr/bin/python3
"""Generate libs/pdcore/pc_enctabs_data.cpp, the 30 built-in encodings.

Sources:
  - Python's codecs for the Windows code pages, ISO 8859 parts, Mac OS Roman
    and IBM code page 037;
  - glibc's iconv (charset IBM1047) for IBM code page 1047;
  - Ghostscript's encoding resources (Debian package libgs10-common,
    Resource/Init/gs_std_e.ps, gs_mex_e.ps, gs_pdf_e.ps) for the glyph names
    of StandardEncoding, MacExpertEncoding and PDFDocEncoding, taken to
    Unicode by the Adobe Glyph List 2.0 (python3-fonttools, fontTools.agl).
Unassigned codes hold 0.  The deviations from the plain code pages are
applied in build_tables() and commented there.

Run:  /usr/bin/python3 tools/gen_enctabs.py [gs-resource-dir] > libs/pdcore/pc_enctabs_data.cpp
(the directory defaults to the extracted package under /tmp or
/usr/share/ghostscript/*/Resource/Init).
"""
import glob
import os
import re
import subprocess
import sys

from fontTools import agl

GS_DIRS = (sys.argv[1:] +
           glob.glob('/usr/share/ghostscript/*/Resource/Init') +
           glob.glob('/tmp/glyphenc_gs/x/usr/share/ghostscript/*/Resource/Init'))


def gs_file(name):
    for d in GS_DIRS:
        p = os.path.join(d, name)
        if os.path.exists(p):
            return p
    sys.exit('cannot find %s (apt-get download libgs10-common; dpkg -x)'
             % name)


def codec_table(codec):
    t = []
    for b in range(256):
        try:
            s = bytes([b]).decode(codec)
            t.append(ord(s) if len(s) == 1 and ord(s) <= 0xFFFF else 0)
        except UnicodeDecodeError:
            t.append(0)
    return t


def iconv_table(charset):
    t = []
    for b in range(256):
        r = subprocess.run(['iconv', '-f', charset, '-t', 'UTF-16LE'],
                           input=bytes([b]), capture_output=True)
        s = r.stdout.decode('utf-16-le') if r.returncode == 0 else ''
        t.append(ord(s) if len(s) == 1 else 0)
    return t


def glyph_value(name):
    if name == '.notdef':
        return 0
    v = agl.AGL2UV.get(name)
    if v is None:
        vals = agl.LEGACY_AGL2UV.get(name)
        v = vals[0] if vals else None
    if v is None:
        sys.exit('glyph name without value: ' + name)
    return v


def ps_names(text):
    return re.findall(r'/([A-Za-z0-9_.]+)', text)


def ps_encoding(fname, encname):
    """The 256 glyph names of a plain "/Name [ /a /b ... ]"-style file."""
    text = open(gs_file(fname), encoding='latin-1').read()
    text = re.sub(r'%[^\n]*', '', text)
    i = text.index('/' + encname)
    names = ps_names(text[i + len(encname) + 1:])
    names = [n for n in names][:256]
    assert len(names) == 256, (fname, len(names))
    return names


def pdfdoc_names():
    """PDFDocEncoding as Ghostscript builds it: runs of ISOLatin1Encoding
    (taken as the Latin-1 values of their codes) and glyph names."""
    text = open(gs_file('gs_pdf_e.ps'), encoding='latin-1').read()
    text = re.sub(r'%[^\n]*', '', text)
    body = text[text.index('/PDFDocEncoding') + len('/PDFDocEncoding'):
                text.index('packedarray')]
    out = []
    for m in re.finditer(r'ISOLatin1Encoding\s+(\d+)\s+(\d+)\s+getinterval'
                         r'\s+aload\s+pop|/([A-Za-z0-9_.]+)|(\d+)', body):
        if m.group(1):
            a, n = int(m.group(1)), int(m.group(2))
            out.extend(('#latin1', c) for c in range(a, a + n))
        elif m.group(3):
            out.append(('name', m.group(3)))
    assert len(out) == 256, len(out)
    vals = []
    for kind, x in out:
        vals.append(x if kind == '#latin1' else glyph_value(x))
    return vals


def build_tables():
    tabs = []   # (name, isstdlatin, values)

    # winansi: code page 1252; 81 8D 8F 90 9D stay unassigned
    winansi = codec_table('cp1252')
    tabs.append(('winansi', 1, winansi))

    # macroman: the PDF MacRomanEncoding: Mac OS Roman without the
    # mathematical symbols and the Apple logo, currency sign at DB
    mac = codec_table('mac_roman')
    macroman = list(mac)
    for c in (0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD,
              0xC3, 0xC5, 0xC6, 0xD7, 0xF0, 0x7F):
        macroman[c] = 0
    macroman[0xDB] = 0x00A4
    tabs.append(('macroman', 1, macroman))

    # macroman_apple: Mac OS Roman, euro sign at DB, ohm sign at BD
    apple = list(mac)
    apple[0xDB] = 0x20AC
    apple[0xBD] = 0x2126
    apple[0x7F] = 0
    tabs.append(('macroman_apple', 1, apple))

    # ebcdic: IBM code page 1047 (15 line feed, 25 next line)
    # (iconv has them the other way round: swap)
    cp1047 = iconv_table('IBM1047')
    if cp1047[0x15] == 0x85 and cp1047[0x25] == 0x0A:
        cp1047[0x15], cp1047[0x25] = 0x0A, 0x85
    assert cp1047[0x15] == 0x0A and cp1047[0x25] == 0x85
    tabs.append(('ebcdic', 1, cp1047))

    cp037 = codec_table('cp037')
    tabs.append(('ebcdic_37', 1, cp037))

    # ebcdic_winansi: the code page 037 result taken as a winansi code
    tabs.append(('ebcdic_winansi', 1,
                 [winansi[v] if v < 256 else 0 for v in cp037]))

    # pdfdoc: 7F 9F AD unassigned, A0 euro sign
    pdfdoc = pdfdoc_names()
    pdfdoc[0x7F] = 0
    pdfdoc[0x9F] = 0
    pdfdoc[0xAD] = 0
    assert pdfdoc[0xA0] == 0x20AC
    tabs.append(('pdfdoc', 1, pdfdoc))

    # stdenc: StandardEncoding; 00-1F and 7F map to themselves
    std = [glyph_value(n) for n in ps_encoding('gs_std_e.ps',
                                               'StandardEncoding')]
    tabs.append(('stdenc', 1, std))

    # macexpert: MacExpertEncoding; 00-20 map to themselves, 7F unassigned
    mex = [glyph_value(n) for n in ps_encoding('gs_mex_e.ps',
                                               'MacExpertEncoding')]
    for c in range(0x21):
        mex[c] = c
    mex[0x7F] = 0
    tabs.append(('macexpert', 1, mex))

    for part in (2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16):
        t = codec_table('iso8859_%d' % part)
        if part == 2:
            t[0xD0] = 0x00D0
        elif part == 6:
            for c in range(10):
                t[0x30 + c] = 0x0660 + c
        elif part == 7:
            t[0xA4] = t[0xA5] = t[0xAA] = 0
        elif part == 15:
            t[0xB7] = 0x2022
        tabs.append(('iso8859-%d' % part, 1 if part == 15 else 0, t))

    for cp in (1250, 1251, 1254, 1255, 1256, 1257, 1258, 1253):
        t = codec_table('cp%d' % cp)
        if cp == 1253:
            t[0xAA] = 0x00AA
        tabs.append(('cp%d' % cp, 0, t))

    # 00-1F map to themselves except in the EBCDIC tables, and pdfdoc's
    # 18-1F; stdenc's 7F too
    for name, _, t in tabs:
        if name.startswith('ebcdic'):
            continue
        for c in range(0x20 if name != 'pdfdoc' else 0x18):
            t[c] = c
        if name == 'stdenc':
            t[0x7F] = 0x7F
    assert len(tabs) == 30
    return tabs


def main():
    tabs = build_tables()
    out = ['/* The built-in encodings: the Unicode value of each code.',
           ' * Generated by tools/gen_enctabs.py; do not edit. */',
           '#include "pc_encoding.h"', '',
           'const pdc_core_encvector pdc_core_encodings[pdc_enc_numbuiltin]'
           ' = {']
    for name, std, t in tabs:
        out.append('    {"%s", %d, {' % (name, std))
        for i in range(0, 256, 8):
            out.append('        ' + ' '.join('0x%04X,' % v
                                             for v in t[i:i + 8]))
        out.append('    }},')
    out.append('};')
    sys.stdout.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
