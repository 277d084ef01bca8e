#!/usr/bin/python3
"""Make the tiny Type 1 font of the tests: tests/data/type1/FolvexTiny.pfb,
FolvexTiny.pfa, FolvexTiny.afm and FolvexTiny.pfm, and the fuzz seeds in
fuzz/corpus/type1/ (PFB, PFA and a PFA with its encrypted part binary) and
fuzz/corpus/pfm/.

The font has four glyphs drawn from straight lines: .notdef, space, A (a
solid triangle) and B (a solid square), so that a rendered page shows
whether the outlines were embedded.  The program is written by hand here:
clear text, the private dictionary and charstrings encrypted the usual way
(charstring key 4330 with four lead bytes, eexec key 55665), and the
trailer of 512 zeros with cleartomark.

Run:  /usr/bin/python3 tools/make_type1_fixtures.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..')
DATA = os.path.join(ROOT, 'tests', 'data', 'type1')
FUZZ = os.path.join(ROOT, 'fuzz', 'corpus')

NAME = 'FolvexTiny'

# glyph name, code, width, outline as (dx, dy) steps after a move
GLYPHS = [
    ('.notdef', None, 500, None),
    ('space', 32, 250, None),
    ('A', 65, 700, ((50, 0), [(600, 0), (-300, 600)])),
    ('B', 66, 600, ((50, 0), [(500, 0), (0, 500), (-500, 0)])),
]


def cs_number(v):
    if -107 <= v <= 107:
        return bytes([v + 139])
    if 108 <= v <= 1131:
        v -= 108
        return bytes([(v >> 8) + 247, v & 0xFF])
    if -1131 <= v <= -108:
        v = -v - 108
        return bytes([(v >> 8) + 251, v & 0xFF])
    return b'\xff' + struct.pack('>i', v)


def charstring(width, outline):
    out = cs_number(0) + cs_number(width) + bytes([13])      # hsbw
    if outline is not None:
        (mx, my), steps = outline
        out += cs_number(mx) + cs_number(my) + bytes([21])   # rmoveto
        for dx, dy in steps:
            out += cs_number(dx) + cs_number(dy) + bytes([5])  # rlineto
        out += bytes([9])                                    # closepath
    return out + bytes([14])                                 # endchar


def encrypt(data, key, lead):
    r = key
    out = bytearray()
    for b in bytes(lead) + data:
        c = b ^ (r >> 8)
        r = ((c + r) * 52845 + 22719) & 0xFFFF
        out.append(c)
    return bytes(out)


def program():
    clear = (
        '%!PS-AdobeFont-1.0: {0} 001.000\n'
        '11 dict begin\n'
        '/FontInfo 4 dict dup begin\n'
        '/FullName (Folvex Tiny) readonly def\n'
        '/FamilyName (Folvex Tiny) readonly def\n'
        '/Weight (Regular) readonly def\n'
        '/ItalicAngle 0 def\n'
        'end readonly def\n'
        '/FontName /{0} def\n'
        '/Encoding StandardEncoding def\n'
        '/PaintType 0 def\n'
        '/FontType 1 def\n'
        '/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n'
        '/FontBBox {{0 0 700 600}} readonly def\n'
        'currentdict end\n'
        'currentfile eexec\n').format(NAME).encode('ascii')

    priv = (b'dup /Private 8 dict dup begin\n'
            b'/RD{string currentfile exch readstring pop}executeonly def\n'
            b'/ND{noaccess def}executeonly def\n'
            b'/NP{noaccess put}executeonly def\n'
            b'/BlueValues [] ND\n'
            b'/MinFeature{16 16}ND\n'
            b'/password 5839 def\n'
            b'/lenIV 4 def\n'
            b'/Subrs 0 array ND\n'
            b'2 index /CharStrings %d dict dup begin\n' % len(GLYPHS))
    for name, _code, width, outline in GLYPHS:
        cs = encrypt(charstring(width, outline), 4330, [0, 0, 0, 0])
        priv += b'/%s %d RD ' % (name.encode('ascii'), len(cs)) + cs + b' ND\n'
    priv += (b'end\nend\nreadonly put\nnoaccess put\n'
             b'dup/FontName get exch definefont pop\n'
             b'mark currentfile closefile\n')
    binary = encrypt(priv, 55665, [0x11, 0x22, 0x33, 0x44])

    trailer = (('0' * 64 + '\n') * 8 + 'cleartomark\n').encode('ascii')
    return clear, binary, trailer


def pfb(clear, binary, trailer):
    out = b''
    for kind, seg in ((1, clear), (2, binary), (1, trailer)):
        out += bytes([0x80, kind]) + struct.pack('<I', len(seg)) + seg
    return out + b'\x80\x03'


def pfa(clear, binary, trailer):
    hexed = binary.hex()
    lines = [hexed[i:i + 64] for i in range(0, len(hexed), 64)]
    return clear + ('\n'.join(lines) + '\n').encode('ascii') + trailer


def afm():
    lines = ['StartFontMetrics 4.1', 'FontName %s' % NAME,
             'FullName Folvex Tiny', 'FamilyName Folvex Tiny',
             'Weight Regular', 'ItalicAngle 0', 'IsFixedPitch false',
             'FontBBox 0 0 700 600', 'UnderlinePosition -100',
             'UnderlineThickness 50', 'EncodingScheme AdobeStandardEncoding',
             'CapHeight 600', 'XHeight 400', 'Ascender 650',
             'Descender -150', 'StdVW 80',
             'StartCharMetrics %d' % (len(GLYPHS) - 1)]
    for name, code, width, _outline in GLYPHS[1:]:
        lines.append('C %d ; WX %d ; N %s ;' % (code, width, name))
    lines += ['EndCharMetrics', 'EndFontMetrics']
    return ('\n'.join(lines) + '\n').encode('ascii')


def pfm():
    """a PFM with the winansi character set and a width table for the
    codes 32 to 66 (250 for the codes without a glyph)"""
    first, last = 32, 66
    widths = {code: width for _n, code, width, _o in GLYPHS if code}
    head = bytearray(209)

    def put16(off, v):
        struct.pack_into('<H', head, off, v & 0xFFFF)

    def put32(off, v):
        struct.pack_into('<I', head, off, v)

    put16(0, 0x0100)                    # dfVersion
    put16(74, 650)                      # dfAscent
    head[80] = 0                        # dfItalic
    put16(83, 400)                      # dfWeight
    head[85] = 0                        # dfCharSet: winansi
    head[90] = 0x11                     # variable pitch, Roman family
    put16(93, 700)                      # dfMaxWidth
    head[95], head[96] = first, last
    put16(161, 600)                     # etmCapHeight
    put16(163, 400)                     # etmXHeight
    put16(167, 150)                     # etmLowerCaseDescent
    put16(179, 100)                     # etmUnderlineOffset
    put16(181, 50)                      # etmUnderlineWidth
    head[199:209] = b'PostScript'
    table = b''.join(struct.pack('<H', widths.get(c, 250))
                     for c in range(first, last + 1))
    extent = len(head) + 1              # after the device name's NUL
    driverinfo = extent + len(table)
    put32(123, extent)                  # dfExtentTable
    put32(139, driverinfo)              # dfDriverInfo
    data = bytes(head) + b'\0' + table + NAME.encode('ascii') + b'\0'
    data = bytearray(data)
    struct.pack_into('<I', data, 2, len(data))   # dfSize
    return bytes(data)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def main():
    clear, binary, trailer = program()
    write(os.path.join(DATA, NAME + '.pfb'), pfb(clear, binary, trailer))
    write(os.path.join(DATA, NAME + '.pfa'), pfa(clear, binary, trailer))
    write(os.path.join(DATA, NAME + '.afm'), afm())
    write(os.path.join(DATA, NAME + '.pfm'), pfm())
    # fuzz seeds: the fuzz target reads the first byte as its switch
    write(os.path.join(FUZZ, 'type1', 'tiny.pfb'), pfb(clear, binary,
                                                       trailer))
    write(os.path.join(FUZZ, 'type1', 'tiny.pfa'), pfa(clear, binary,
                                                       trailer))
    # the program as .t1 files have it: the encrypted part left binary
    write(os.path.join(FUZZ, 'type1', 'tiny.t1'), clear + binary + trailer)
    write(os.path.join(FUZZ, 'pfm', 'tiny.pfm'), b'\0' + pfm())
    write(os.path.join(FUZZ, 'pfm', 'tiny-builtin.pfm'), b'\1' + pfm())
    print('clear %d, binary %d, trailer %d bytes' % (len(clear), len(binary),
                                                     len(trailer)))


if __name__ == '__main__':
    main()
