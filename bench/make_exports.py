#!/usr/bin/env python3
"""Writes, from a folder of PSD files, the exports a controller or acquisition program would
have written for them, rotating through four kinds: text under a title, a date and column names;
CSV with commas; CSV with semicolons, decimal commas and CR LF; tab-separated with a trailing
block of settings.

    python3 make_exports.py PSD_FOLDER EXPORT_FOLDER
"""
import os
import sys


def main():
    source, target = sys.argv[1], sys.argv[2]
    os.makedirs(target, exist_ok=True)
    names = sorted(n for n in os.listdir(source) if n.endswith(".txt"))
    for index, name in enumerate(names):
        with open(os.path.join(source, name)) as f:
            pairs = [line.split() for line in f if line.strip()]
        kind = index % 4
        stem = os.path.splitext(name)[0]
        if kind == 0:
            lines = ["Random vibration test, run %d" % index, "Date: 12/03/2026 10:22",
                     "Frequency (Hz)    PSD (g2/Hz)"] + ["%s    %s" % (f, a) for f, a in pairs]
            text, path = "\n".join(lines) + "\n", stem + ".txt"
        elif kind == 1:
            lines = ["Frequency,PSD", "Hz,g2/Hz"] + ["%s,%s" % (f, a) for f, a in pairs]
            text, path = "\n".join(lines) + "\n", stem + ".csv"
        elif kind == 2:
            lines = ["Freq [Hz];ASD [g2/Hz]"] + [
                "%s;%s" % (f.replace(".", ","), a.replace(".", ",")) for f, a in pairs]
            text, path = "\r\n".join(lines) + "\r\n", stem + ".csv"
        else:
            lines = ["f\tpsd"] + ["%s\t%s" % (f, a) for f, a in pairs]
            lines += ["", "[Settings]", "Averages=40", "Resolution=0.5 Hz"]
            text, path = "\n".join(lines) + "\n", stem + ".dat"
        with open(os.path.join(target, path), "w", newline="") as f:
            f.write(text)


if __name__ == "__main__":
    main()
