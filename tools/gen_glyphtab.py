#!/usr/bin/python3
"""Generate libs/pdcore/pc_glyphtab_data.cpp, the compiled-in glyph lists.

Sources (Debian package "aglfn", /usr/share/aglfn):
  glyphlist.txt     the Adobe Glyph List 2.0 (name;hex values)
  aglfn.txt         the Adobe Glyph List For New Fonts (hex;name;description)
  zapfdingbats.txt  the ZapfDingbats glyph list (name;hex value)

The first glyph list (the older, 1050-name list) is not shipped by any
package on this system.  Its names are all contained in the 2.0 list with one
value each, so it is taken from there as the union of
  - the names of the list for new fonts,
  - the "afii" names,
  - the names with private-use values (Thai presentation forms excepted),
  - the comma-accent letters, the superior and inferior figures and
    parentheses listed in FIRST_LIST_EXTRA below.
This gives 1038 of the 1050 names (the other twelve cannot be told apart from
the 2.0 additions); a name missing here is still found, with the same value,
among the 2.0 additions, so only the name chosen for a value can differ.
Names the first list maps to two values take the first value from
DOUBLE_MAPPING; the second value is listed in tab_double_mappping.

Run:  /usr/bin/python3 tools/gen_glyphtab.py [source-dir] > libs/pdcore/pc_glyphtab_data.cpp
"""
import os
import re
import sys

SRC = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/aglfn'

FIRST_LIST_EXTRA = (
    'Gcommaaccent gcommaaccent Kcommaaccent kcommaaccent Lcommaaccent '
    'lcommaaccent Ncommaaccent ncommaaccent Rcommaaccent rcommaaccent '
    'Scommaaccent scommaaccent Tcommaaccent tcommaaccent Tcedilla tcedilla '
    'zerosuperior onesuperior twosuperior threesuperior foursuperior '
    'fivesuperior sixsuperior sevensuperior eightsuperior ninesuperior '
    'zeroinferior oneinferior twoinferior threeinferior fourinferior '
    'fiveinferior sixinferior seveninferior eightinferior nineinferior '
    'parenleftsuperior parenrightsuperior parenleftinferior '
    'parenrightinferior nsuperior'
).split()

# name: (first value, second value)
DOUBLE_MAPPING = {
    'Delta': (0x2206, 0x0394), 'Omega': (0x2126, 0x03A9),
    'Scedilla': (0x015E, 0xF6C1), 'Tcommaaccent': (0x021A, 0x0162),
    'fraction': (0x2044, 0x2215), 'hyphen': (0x002D, 0x00AD),
    'macron': (0x00AF, 0x02C9), 'mu': (0x00B5, 0x03BC),
    'periodcentered': (0x00B7, 0x2219), 'scedilla': (0x015F, 0xF6C2),
    'space': (0x0020, 0x00A0), 'tcommaaccent': (0x021B, 0x0163),
}

# the standard Latin character set: the Latin glyphs of the standard fonts
# and the glyph names of the standard Symbol font
STD_LATIN = (
    'A AE Aacute Acircumflex Adieresis Agrave Alpha Aring Atilde B Beta C '
    'Ccedilla Chi D Delta E Eacute Ecircumflex Edieresis Egrave Epsilon Eta '
    'Eth Euro F G Gamma H I Iacute Icircumflex Idieresis Ifraktur Igrave Iota '
    'J K Kappa L Lambda Lslash M Mu N Ntilde Nu O OE Oacute Ocircumflex '
    'Odieresis Ograve Omega Omicron Oslash Otilde P Phi Pi Psi Q R Rfraktur '
    'Rho S Scaron Sigma T Tau Theta Thorn U Uacute Ucircumflex Udieresis '
    'Ugrave Upsilon Upsilon1 V W X Xi Y Yacute Ydieresis Z Zcaron Zeta a '
    'aacute acircumflex acute adieresis ae agrave aleph alpha ampersand angle '
    'angleleft angleright approxequal aring arrowboth arrowdblboth '
    'arrowdbldown arrowdblleft arrowdblright arrowdblup arrowdown arrowhorizex '
    'arrowleft arrowright arrowup arrowvertex asciicircum asciitilde asterisk '
    'asteriskmath at atilde b backslash bar beta braceex braceleft '
    'braceleftbt braceleftmid bracelefttp braceright bracerightbt '
    'bracerightmid bracerighttp bracketleft bracketleftbt bracketleftex '
    'bracketlefttp bracketright bracketrightbt bracketrightex bracketrighttp '
    'breve brokenbar bullet c caron carriagereturn ccedilla cedilla cent chi '
    'circlemultiply circleplus circumflex club colon comma congruent '
    'copyright copyrightsans copyrightserif currency d dagger daggerdbl '
    'degree delta diamond dieresis divide dollar dotaccent dotlessi dotmath e '
    'eacute ecircumflex edieresis egrave eight element ellipsis emdash '
    'emptyset endash epsilon equal equivalence eta eth exclam exclamdown '
    'existential f fi five fl florin four fraction g gamma germandbls '
    'gradient grave greater greaterequal guillemotleft guillemotright '
    'guilsinglleft guilsinglright h heart hungarumlaut hyphen i iacute '
    'icircumflex idieresis igrave infinity integral integralbt integralex '
    'integraltp intersection iota j k kappa l lambda less lessequal '
    'logicaland logicalnot logicalor lozenge lslash m macron minus minute mu '
    'multiply n nine notelement notequal notsubset ntilde nu numbersign o '
    'oacute ocircumflex odieresis oe ogonek ograve omega omega1 omicron one '
    'onehalf onequarter onesuperior ordfeminine ordmasculine oslash otilde p '
    'paragraph parenleft parenleftbt parenleftex parenlefttp parenright '
    'parenrightbt parenrightex parenrighttp partialdiff percent period '
    'periodcentered perpendicular perthousand phi phi1 pi plus plusminus '
    'product propersubset propersuperset proportional psi q question '
    'questiondown quotedbl quotedblbase quotedblleft quotedblright quoteleft '
    'quoteright quotesinglbase quotesingle r radical radicalex reflexsubset '
    'reflexsuperset registered registersans registerserif rho ring s scaron '
    'second section semicolon seven sigma sigma1 similar six slash space '
    'spade sterling suchthat summation t tau therefore theta theta1 thorn '
    'three threequarters threesuperior tilde trademark trademarksans '
    'trademarkserif two twosuperior u uacute ucircumflex udieresis ugrave '
    'underscore union universal upsilon v w weierstrass x xi y yacute '
    'ydieresis yen z zcaron zero zeta'
).split()


def read_rows(path, fields):
    rows = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            rows.append(line.split(';')[:fields])
    return rows


def load():
    agl2 = {}
    for name, vals in read_rows(os.path.join(SRC, 'glyphlist.txt'), 2):
        agl2[name] = [int(v, 16) for v in vals.split()]
    fn = {r[1] for r in read_rows(os.path.join(SRC, 'aglfn.txt'), 2)}
    zadb = [(name, int(v, 16)) for name, v in
            read_rows(os.path.join(SRC, 'zapfdingbats.txt'), 2)]
    return agl2, fn, zadb


def first_list(agl2, fn):
    names = set(fn)
    for name, vals in agl2.items():
        if name.startswith('afii'):
            names.add(name)
        elif (len(vals) == 1 and 0xE000 <= vals[0] <= 0xF8FF
              and not name.endswith('thai')):
            names.add(name)
    names.update(FIRST_LIST_EXTRA)
    missing = sorted(n for n in names if n not in agl2)
    assert not missing, missing
    first = {}
    for n in names:
        assert len(agl2[n]) == 1, n
        first[n] = DOUBLE_MAPPING[n][0] if n in DOUBLE_MAPPING else agl2[n][0]
    return first


def pick(names, prefer):
    """One name for a value: a name of the list for new fonts first, then
    the alphabetically first."""
    pref = sorted(n for n in names if n in prefer)
    return pref[0] if pref else sorted(names)[0]


def cstr(s):
    return '"%s"' % s


def emit_tab(out, cname, rows, comment):
    out.append('/* %s: %d rows */' % (comment, len(rows)))
    out.append('const pdc_glyph_tab %s[] = {' % cname)
    for code, name in rows:
        out.append('    {0x%04X, %s},' % (code, cstr(name)))
    out.append('};')
    out.append('const int %s_size = (int) (sizeof %s / sizeof %s[0]);'
               % (cname, cname, cname))
    out.append('')


def by_name(rows):
    # strcmp order of the names (ASCII bytes), values in list order
    return sorted(rows, key=lambda r: (r[1].encode('ascii'),))


def main():
    agl2, fn, zadb = load()
    first = first_list(agl2, fn)

    # first list, by name, with .notdef
    agl2uni = by_name([(v, n) for n, v in first.items()] + [(0, '.notdef')])

    # its inverse: every value (first and second values) one name
    byval = {}
    for n, v in first.items():
        byval.setdefault(v, set()).add(n)
    for n, (_, second) in DOUBLE_MAPPING.items():
        byval.setdefault(second, set()).add(n)
    uni2agl = sorted((v, pick(ns, fn)) for v, ns in byval.items())

    # names added by the 2.0 list; one row per value
    diff = []
    for n, vals in agl2.items():
        if n in first:
            continue
        for v in vals:
            diff.append((v, n))
    diffagl2uni = by_name(diff)     # stable: values keep their list order
    dbyval = {}
    for n, vals in agl2.items():
        if n in first or len(vals) != 1 or vals[0] in byval:
            continue
        dbyval.setdefault(vals[0], set()).add(n)
    uni2diffagl = sorted((v, pick(ns, fn)) for v, ns in dbyval.items())

    # ZapfDingbats: the list plus "space"; the inverse adds the private-use
    # values U+F8D7.. of the ornaments U+2768..U+2775
    zrows = list(zadb)
    if not any(n == 'space' for n, _ in zrows):
        zrows.append(('space', 0x0020))
    zadb2uni = by_name([(v, n) for n, v in zrows])
    uni2zadb = [(v, n) for n, v in zrows]
    for n, v in zrows:
        if 0x2768 <= v <= 0x2775:
            uni2zadb.append((0xF8D7 + v - 0x2768, n))
    uni2zadb.sort()

    dbl = by_name([(sec, n) for n, (_, sec) in DOUBLE_MAPPING.items()])
    std = sorted(set(STD_LATIN), key=lambda s: s.encode('ascii'))

    out = ['/* Compiled-in glyph lists.',
           ' * Generated by tools/gen_glyphtab.py from the Adobe Glyph List',
           ' * 2.0, the list for new fonts and the ZapfDingbats list',
           ' * (/usr/share/aglfn); do not edit. */',
           '#include "pc_chartabs.h"', '']
    emit_tab(out, 'tab_agl2uni', agl2uni, 'first glyph list, by name')
    emit_tab(out, 'tab_uni2agl', uni2agl, 'first glyph list, by value')
    emit_tab(out, 'tab_diffagl2uni', diffagl2uni, '2.0 additions, by name')
    emit_tab(out, 'tab_uni2diffagl', uni2diffagl, '2.0 additions, by value')
    emit_tab(out, 'tab_zadb2uni', zadb2uni, 'ZapfDingbats, by name')
    emit_tab(out, 'tab_uni2zadb', uni2zadb, 'ZapfDingbats, by value')
    emit_tab(out, 'tab_double_mappping', dbl, 'second values, by name')
    out.append('/* standard Latin character set: %d names */' % len(std))
    out.append('const char *const pc_standard_latin_charset[] = {')
    for i in range(0, len(std), 6):
        out.append('    ' + ' '.join(cstr(s) + ',' for s in std[i:i + 6]))
    out.append('};')
    out.append('const int pc_standard_latin_charset_size = (int) '
               '(sizeof pc_standard_latin_charset / '
               'sizeof pc_standard_latin_charset[0]);')
    sys.stdout.write('\n'.join(out) + '\n')
    sys.stderr.write('rows: agl2uni %d uni2agl %d diffagl2uni %d '
                     'uni2diffagl %d zadb2uni %d uni2zadb %d dbl %d std %d\n'
                     % (len(agl2uni), len(uni2agl), len(diffagl2uni),
                        len(uni2diffagl), len(zadb2uni), len(uni2zadb),
                        len(dbl), len(std)))


if __name__ == '__main__':
    main()
