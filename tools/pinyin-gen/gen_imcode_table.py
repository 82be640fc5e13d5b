#!/usr/bin/env python3
"""Writes src/core/contacts/imcode_table.cpp: the syllable list and the GBK code table that
GetIMCode reads; and src/core/contacts/pinyin_readings.cpp: every reading of each GBK character
that the full-pinyin contact search matches.

Readings come from the Unihan database (Unihan_Readings.txt, plain, .bz2 or inside Unihan.zip;
Debian's unicode-data package ships it in /usr/share/unicode). Each GBK double-byte code is
decoded with the GB18030 codec (the same mapping as the program's own codec) and takes the
character's most common Mandarin reading (kMandarin). Tones are dropped and u-umlaut is written
"v".

First-level characters (0xB0A1-0xD7F9) are ordered by reading in GB2312, and the search relies on
each of them having the initial of its block. Where the most common reading starts with another
letter, the first of the character's other readings (by frequency in kHanyuPinlu, then kTGHZ2013,
kXHC1983, kHanyuPinyin) that fits the block is taken. A fixed list of characters keeps a reading
of its own (or none), whatever Unihan says. The generator stops with an error if any first-level
code is left without a fitting syllable.

The search's readings of a code: the syllable GetIMCode gives it (if any), then every reading of
the character in kMandarin, kHanyuPinlu, kTGHZ2013 and kXHC1983 (the readings of today's
dictionaries), in that order, without repeats; kHanyuPinyin, which also lists old and rare
readings, only for a character none of those four covers. Syllables outside GetIMCode's list
("fo", "gei", ...) are kept. Codes that GetIMCode treats as symbols or user-defined hold none.

    gen_imcode_table.py [--unihan FILE] [--out FILE] [--readings-out FILE] [--check] [--report]

--check compares with the existing output instead of writing it (exit 1 on a difference);
--report lists every code that does not take its character's most common reading.
"""

import argparse
import bz2
import io
import pathlib
import sys
import unicodedata
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
DEFAULT_OUT = ROOT / "src/core/contacts/imcode_table.cpp"
DEFAULT_READINGS_OUT = ROOT / "src/core/contacts/pinyin_readings.cpp"
DEFAULT_UNIHAN = [
    pathlib.Path("/usr/share/unicode/Unihan_Readings.txt"),
    pathlib.Path("/usr/share/unicode/Unihan_Readings.txt.bz2"),
    pathlib.Path("/usr/share/unicode/Unihan.zip"),
]

# Numbers 1-393: alphabetical, except that slot 92 holds "ji", 127 "qiao" and 220 "yao"
# (there is no "fo" and no "gei").
ALPHABETICAL = """
    a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu ca cai can
    cang cao ce ceng cha chai chan chang chao che chen cheng chi chong chou chu chuai chuan
    chuang chui chun chuo ci cong cou cu cuan cui cun cuo da dai dan dang dao de deng di dian
    diao die ding diu dong dou du duan dui dun duo e en er fa fan fang fei fen feng fou fu ga
    gai gan gang gao ge ji gen geng gong gou gu gua guai guan guang gui gun guo ha hai han
    hang hao he hei hen heng hong hou hu hua huai huan huang hui hun huo jia jian jiang qiao
    jiao jie jin jing jiong jiu ju juan jue jun ka kai kan kang kao ke ken keng kong kou ku
    kua kuai kuan kuang kui kun kuo la lai lan lang lao le lei leng li lia lian liang liao lie
    lin ling liu long lou lu luan lun luo lve ma mai man mang mao me mei men meng mi mian miao
    mie min ming miu mo mou mu na nai nan nang nao ne nei nen neng ni nian niang niao nie nin
    ning niu nong nu nuan nuo yao nve o ou pa pai pan pang pao pei pen peng pi pian piao pie
    pin ping po pou pu qi qia qian qiang qie qin qing qiong qiu qu quan que qun ran rang rao
    re ren reng ri rong rou ru ruan rui run ruo sa sai san sang sao se sen seng sha shai shan
    shang shao she shen sheng shi shou shu shua shuai shuan shuang shui shun shuo si song sou
    su suan sui sun suo ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu tuan tui
    tun tuo wa wai wan wang wei wen weng wo wu xi xia xian xiang xiao xie xin xing xiong xiu
    xu xuan xue xun ya yan yang ye yi yin ying yo yong you yu yuan yue yun za zai zan zang zao
    ze zei zen zeng zha zhai zhan zhang zhao zhe zhen zheng zhi zhong zhou zhu zhua zhuai
    zhuan zhuang zhui zhun zhuo zi zong zou zu zuan zui zun zuo
""".split()
# Number 394 is a single space; 395-405 follow.
APPENDED = "ei m n dia cen nou jv qv xv lv nv".split()

# First code of each initial's block among the first-level characters.
FIRST_LEVEL_BLOCKS = [
    (0xB0A1, "a"), (0xB0C5, "b"), (0xB2C1, "c"), (0xB4EE, "d"), (0xB6EA, "e"), (0xB7A2, "f"),
    (0xB8C1, "g"), (0xB9FE, "h"), (0xBBF7, "j"), (0xBFA6, "k"), (0xC0AC, "l"), (0xC2E8, "m"),
    (0xC4C3, "n"), (0xC5B6, "o"), (0xC5BE, "p"), (0xC6DA, "q"), (0xC8BB, "r"), (0xC8F6, "s"),
    (0xCBFA, "t"), (0xCDDA, "w"), (0xCEF4, "x"), (0xD1B9, "y"), (0xD4D1, "z"),
]
FIRST_LEVEL_END = 0xD7F9

# Characters that keep this reading whatever their block or Unihan say (None: no reading): the
# first-level exceptions, and the radical 髟 among the second-level characters, which has none.
FIXED_READINGS = {
    0xB0D2: "pa", 0xB1D9: "pi", 0xB3A4: "zhang", 0xB3D7: "shi", 0xB4B1: "zhuang",
    0xB5D4: "zhai", 0xB5F7: "tiao", 0xB6DA: "tun", 0xB8AC: "pu", 0xB8F2: "ha", 0xBABB: "ben",
    0xBAD1: "mo", 0xBCF7: "kan", 0xBDC4: "yao", 0xBFA9: "ge", 0xC6D9: "bao", 0xC9B2: "cha",
    0xCBDE: "xiu", 0xCFC3: "sha", 0xD0AE: "jia", 0xD0D0: "hang", 0xD0F3: "chu", 0xD3F5: "xu",
    0xD4F8: "ceng", 0xD5A4: "shan", 0xB7F0: None, 0xB8F8: None, 0xF7D4: None,
}

OTHER_FIELDS = ["kHanyuPinlu", "kTGHZ2013", "kXHC1983", "kHanyuPinyin"]
SEARCH_FIELDS = ["kMandarin", "kHanyuPinlu", "kTGHZ2013", "kXHC1983"]
LEADS = range(0x81, 0xFF)
TRAILS = range(0x40, 0xFF)


def syllable_list():
    assert len(ALPHABETICAL) == 393 and len(set(ALPHABETICAL)) == 393
    assert (ALPHABETICAL[91], ALPHABETICAL[126], ALPHABETICAL[219]) == ("ji", "qiao", "yao")
    rest = [s for i, s in enumerate(ALPHABETICAL) if i not in (91, 126, 219)]
    assert rest == sorted(rest)
    syllables = ALPHABETICAL + [" "] + APPENDED
    assert len(syllables) == 405
    return syllables


def open_unihan(path):
    if path.suffix == ".bz2":
        return io.TextIOWrapper(bz2.open(path), encoding="utf-8")
    if path.suffix == ".zip":
        archive = zipfile.ZipFile(path)
        return io.TextIOWrapper(archive.open("Unihan_Readings.txt"), encoding="utf-8")
    return open(path, encoding="utf-8")


def read_unihan(path):
    """Returns ({code point: {field: value}}, the file's Unicode version line)."""
    readings, version = {}, "unknown"
    with open_unihan(path) as f:
        for line in f:
            if line.startswith("# Unicode version:"):
                version = line.split(":", 1)[1].strip()
            if not line.startswith("U+"):
                continue
            cp, field, value = line.rstrip("\n").split("\t", 2)
            readings.setdefault(int(cp[2:], 16), {})[field] = value
    return readings, version


def plain(reading):
    """Toneless lower-case pinyin with u-umlaut written as "v"."""
    decomposed = unicodedata.normalize("NFD", reading.lower())
    out = []
    for ch in decomposed:
        if ch == "\u0308":  # combining diaeresis: the u before it is u-umlaut
            out[-1] = "v"
        elif not unicodedata.combining(ch):
            out.append(ch)
    return "".join(out)


def readings_of(field, value):
    """The readings of one Unihan field, most common first."""
    if field == "kHanyuPinlu":  # "xíng(2943) háng(218)"
        pairs = [(int(t[t.index("(") + 1:-1]), t[:t.index("(")]) for t in value.split()]
        return [r for _, r in sorted(pairs, key=lambda p: -p[0])]
    found = []
    for token in value.split():  # "loc,loc:reading,reading" or a bare reading
        found.extend(token.rsplit(":", 1)[-1].split(","))
    return found


def candidates(entry):
    seen = []
    for field in ["kMandarin"] + OTHER_FIELDS:
        for r in readings_of(field, entry.get(field, "")) if field in entry else []:
            p = plain(r)
            if p not in seen:
                seen.append(p)
    return seen


def first_level_initial(code):
    if not 0xB0A1 <= code <= FIRST_LEVEL_END or (code & 0xFF) < 0xA1:
        return None
    initial = None
    for start, letter in FIRST_LEVEL_BLOCKS:
        if code >= start:
            initial = letter
    return initial


def holds_no_reading(lead, trail):
    if trail == 0x7F or 0xA1 <= lead <= 0xA9:
        return True  # symbol rows; the rows GetIMCode needs are handled before the table
    user_defined = (0xAA <= lead <= 0xAF or 0xF8 <= lead <= 0xFE) and trail >= 0xA1
    return user_defined


def choose(code, readings, number):
    """The syllable of one code (None: no reading) and, where it is not the character's most
    common reading, a line for the report."""
    lead, trail = code >> 8, code & 0xFF
    if holds_no_reading(lead, trail) and code not in FIXED_READINGS:
        return None, None
    ch = bytes([lead, trail]).decode("gb18030")
    every = candidates(readings.get(ord(ch), {}))
    common = every[0] if every else None
    if code in FIXED_READINGS:
        chosen, why = FIXED_READINGS[code], "fixed"
    else:
        options = [c for c in every if c in number]
        initial = first_level_initial(code)
        if initial is not None:
            options = [c for c in options if c[0] == initial]
            if not options:
                sys.exit(f"gen_imcode_table: {code:04X} {ch} has no reading with initial "
                         f"{initial.upper()}")
            why = f"block {initial.upper()}"
        else:
            why = "not in the syllable list"
        chosen = options[0] if options else None
    if chosen == common:
        return chosen, None
    return chosen, f"{code:04X} {ch} {common or '-'} -> {chosen or '(none)'} ({why})"


def build(readings, syllables):
    number = {s: i + 1 for i, s in enumerate(syllables) if s != " "}
    table, report = [], []
    for lead in LEADS:
        for trail in TRAILS:
            chosen, note = choose(lead << 8 | trail, readings, number)
            table.append(number[chosen] if chosen else 0)
            if note:
                report.append(note)
    return table, report


def search_readings(code, readings, primary):
    """Every reading the search matches for one code, GetIMCode's first."""
    lead, trail = code >> 8, code & 0xFF
    if holds_no_reading(lead, trail) and code not in FIXED_READINGS:
        return []
    entry = readings.get(ord(bytes([lead, trail]).decode("gb18030")), {})
    found = [primary] if primary else []
    fields = [f for f in SEARCH_FIELDS if f in entry] or [f for f in ["kHanyuPinyin"] if f in entry]
    for field in fields:
        for r in readings_of(field, entry[field]):
            p = plain(r)
            if not (p.isascii() and p.isalpha() and len(p) <= 6):
                sys.exit(f"gen_imcode_table: {code:04X} has the reading {r!r}")
            if p not in found:
                found.append(p)
    return found


def build_search(readings, table, syllables):
    """The search's syllables (sorted), its reading sets (sorted by size, then by syllables) and
    the set number of every code (0: none; sets are numbered from 1)."""
    per_code = []
    for i, (lead, trail) in enumerate((l, t) for l in LEADS for t in TRAILS):
        primary = syllables[table[i] - 1].strip() if table[i] else None
        per_code.append(tuple(search_readings(lead << 8 | trail, readings, primary)))
    names = sorted({s for found in per_code for s in found})
    number = {s: i for i, s in enumerate(names)}
    sets = sorted({found for found in per_code if found},
                  key=lambda f: (len(f), [number[s] for s in f]))
    set_number = {f: i + 1 for i, f in enumerate(sets)}
    codes = [set_number[f] if f else 0 for f in per_code]
    return names, [[number[s] for s in f] for f in sets], codes


def render_search(names, sets, codes, version):
    out = [
        "// Generated by tools/pinyin-gen/gen_imcode_table.py from Unihan_Readings.txt",
        f"// (Unicode {version}). Do not edit; run the generator instead.",
        "// clang-format off",
        '#include "contacts/pinyin_readings.h"',
        "",
        "namespace vedra::pinyin {",
        "",
        f"const std::size_t kSyllableCount = {len(names)};",
        f"const std::size_t kSetCount = {len(sets)};",
        "",
        "const char kSyllables[][7] = {",
    ]
    for i in range(0, len(names), 10):
        out.append("    " + " ".join(f'"{s}",' for s in names[i:i + 10]))
    starts, flat = [0], []
    for f in sets:
        flat.extend(f)
        starts.append(len(flat))
    out += ["};", "", "const std::uint16_t kSetStart[] = {"]
    for i in range(0, len(starts), 16):
        out.append("    " + ",".join(str(n) for n in starts[i:i + 16]) + ",")
    out += ["};", "", "const std::uint16_t kSetSyllables[] = {"]
    for i in range(0, len(flat), 24):
        out.append("    " + ",".join(str(n) for n in flat[i:i + 24]) + ",")
    out += ["};", "", "const std::uint16_t kSetOfCode[kCodeCount] = {"]
    row = len(TRAILS)
    for r, lead in enumerate(LEADS):
        out.append(f"    // {lead:02X}")
        cells = codes[r * row:(r + 1) * row]
        for i in range(0, row, 24):
            out.append("    " + ",".join(str(n) for n in cells[i:i + 24]) + ",")
    out += ["};", "", "}  // namespace vedra::pinyin", ""]
    return "\n".join(out), (len(names), len(sets), len(flat))


def render(table, syllables, version):
    out = [
        "// Generated by tools/pinyin-gen/gen_imcode_table.py from Unihan_Readings.txt",
        f"// (Unicode {version}). Do not edit; run the generator instead.",
        "// clang-format off",
        '#include "contacts/imcode_table.h"',
        "",
        "namespace vedra::imcode {",
        "",
        "const char kSyllables[kSyllableCount][7] = {",
    ]
    padded = [s if len(s) >= 6 or s == " " else s + " " for s in syllables]
    for i in range(0, len(padded), 10):
        out.append("    " + " ".join(f'"{s}",' for s in padded[i:i + 10]))
    out += ["};", "", "const std::uint16_t kCodeTable[kCodeTableSize] = {"]
    row = len(TRAILS)
    for r, lead in enumerate(LEADS):
        out.append(f"    // {lead:02X}")
        cells = table[r * row:(r + 1) * row]
        for i in range(0, row, 24):
            out.append("    " + ",".join(str(n) for n in cells[i:i + 24]) + ",")
    out += ["};", "", "}  // namespace vedra::imcode", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", type=pathlib.Path)
    parser.add_argument("--out", type=pathlib.Path, default=DEFAULT_OUT)
    parser.add_argument("--readings-out", type=pathlib.Path, default=DEFAULT_READINGS_OUT)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--report", action="store_true")
    args = parser.parse_args()
    unihan = args.unihan or next((p for p in DEFAULT_UNIHAN if p.exists()), None)
    if unihan is None:
        sys.exit("gen_imcode_table: no Unihan_Readings.txt; install unicode-data or pass --unihan")

    syllables = syllable_list()
    readings, version = read_unihan(unihan)
    table, report = build(readings, syllables)
    text = render(table, syllables, version)
    names, sets, codes = build_search(readings, table, syllables)
    search_text, counts = render_search(names, sets, codes, version)
    with_reading = sum(1 for n in table if n)
    print(f"{with_reading} codes carry a reading; {len(report)} take another than their most "
          "common reading (--report lists them)", file=sys.stderr)
    print(f"search: {sum(1 for n in codes if n)} codes carry readings, "
          f"{sum(1 for n in codes if n and len(sets[n - 1]) > 1)} of them several; "
          f"{counts[0]} syllables, {counts[1]} reading sets", file=sys.stderr)
    if args.report:
        print("\n".join(report), file=sys.stderr)
    outputs = [(args.out, text), (args.readings_out, search_text)]
    if args.check:
        status = 0
        for path, wanted in outputs:
            same = path.exists() and path.read_text(encoding="utf-8") == wanted
            print(f"{path}: {'up to date' if same else 'DIFFERS'}", file=sys.stderr)
            status = status if same else 1
        return status
    for path, wanted in outputs:
        path.write_text(wanted, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
