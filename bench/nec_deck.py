#!/usr/bin/env python3
"""Writes a NEC-2 input deck (for nec2c) of the antenna of a run directory.

The antenna of INPUT.YAG is stacked as CONFIG.DAT lays it out, at the design
frequency (the second frequency of INPUT.YAG when given and not zero, else
the first), in free space: every element a straight wire of SEGMENTS
segments (21 by default) along the third axis, the boom along the first,
and each antenna fed with 1 V at the centre segment of its second element.
The deck asks for the currents and one pattern cut through the boom in the
plane of the elements' normals, 361 directions in steps of one degree.

  bench/nec_deck.py RUN_DIR [--segments N] > antenna.nec

Only what yagicalc's example inputs use is read: keyword lines as in
INPUT.YAG (MHZ, ELEMENTS, MILLIMETERS or INCHES, DIAMETER, remarks after
column 24 ignored) and the fixed fields of CONFIG.DAT.
"""
import argparse
import os
import sys


def fixed_real(field, decimals):
    """A real of a fixed field: blanks read 0; no point means DECIMALS
    implied decimals."""
    s = field.strip().upper().replace("D", "E")
    if not s:
        return 0.0
    if "." in s or "E" in s:
        return float(s)
    return int(s) / 10.0 ** decimals


def read_input_yag(path):
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    freqs = [float(t) for t in lines[1].upper().split("MHZ")[0].split()]
    head = lines[2].upper().split()
    nelem = int(head[0])
    unit = 0.0254 if "INCHES" in head else 0.001  # metres per input unit
    diameter = 0.0
    elements = []  # (position, half length, radius), metres
    for raw in lines[3:]:
        if len(elements) == nelem:
            break
        line = raw[:80].upper().replace(",", " ").replace("\t", " ")
        words = line.split()
        if not words:
            continue
        if words[0].startswith("DIAMETER") or diameter == 0.0:
            diameter = float(line.replace("DIAMETER", " ").split()[0])
            continue
        pos, half = float(words[0]), float(words[1])
        elements.append((pos * unit, half * unit, diameter / 2.0 * unit))
    design = freqs[1] if len(freqs) > 1 and freqs[1] != 0.0 else freqs[0]
    return design, elements


def read_config(path):
    with open(path, "rb") as f:
        recs = f.read().decode("latin-1").splitlines()
    first = recs[0].ljust(45)
    nant = int(first[0:5].strip() or "0")
    dist = fixed_real(first[5:15], 5)
    offsets = []
    for k in range(nant):
        r = recs[1 + k].ljust(20)
        offsets.append((fixed_real(r[0:10], 3), fixed_real(r[10:20], 3)))
    return dist, offsets


def deck(run_dir, segments):
    mhz, elements = read_input_yag(os.path.join(run_dir, "INPUT.YAG"))
    dist, offsets = read_config(os.path.join(run_dir, "CONFIG.DAT"))
    out = [f"CM yagicalc run directory {os.path.basename(os.path.abspath(run_dir))}",
           "CE"]
    tag = 0
    feeds = []
    for xa, ya in offsets:
        along, across = xa * dist, ya * dist  # element axis, third axis
        for i, (pos, half, rad) in enumerate(elements):
            tag += 1
            out.append(f"GW {tag} {segments} {pos:.6f} {across:.6f} "
                       f"{along - half:.6f} {pos:.6f} {across:.6f} "
                       f"{along + half:.6f} {rad:.6f}")
            if i == 1:
                feeds.append(tag)
    out.append("GE 0")
    out.append(f"FR 0 1 0 0 {mhz:.6f} 0")
    for t in feeds:
        out.append(f"EX 0 {t} {(segments + 1) // 2} 0 1.0 0.0")
    out.append("RP 0 1 361 1000 90.0 0.0 0.0 1.0")
    out.append("EN")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("run_dir")
    ap.add_argument("--segments", type=int, default=21)
    args = ap.parse_args()
    sys.stdout.write(deck(args.run_dir, args.segments))


if __name__ == "__main__":
    main()
