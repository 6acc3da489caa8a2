#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Redraws the committed icons from resources/icons/vimbrel.svg.

    scripts/make-icons.py

Needs rsvg-convert (librsvg2-bin) and, for the Windows icon, ImageMagick's
convert. The build never runs this: the PNGs and the .ico are committed, so a
machine without these tools builds and installs the same files.

At 16 pixels a scaled drawing turns the film holes and the sail into grey
mush, so that size is drawn pixel by pixel below, from the same design.
"""

import os
import struct
import subprocess
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ICONS = os.path.join(ROOT, "resources", "icons")
SVG = os.path.join(ICONS, "vimbrel.svg")
SIZES = (16, 24, 32, 48, 64, 128, 256)
ICO_SIZES = (16, 24, 32, 48, 256)

PALETTE = {
    ".": (0, 0, 0, 0),
    "N": (0x00, 0x00, 0x80, 255),  # film
    "W": (0xFF, 0xFF, 0xFF, 255),  # film holes
    "c": (0xFF, 0xFF, 0xC0, 255),  # sky
    "T": (0x00, 0x80, 0x80, 255),  # sea
    "O": (0x80, 0x80, 0x00, 255),  # sail edge
    "Y": (0xFF, 0xFF, 0x00, 255),  # sail
    "M": (0x80, 0x00, 0x00, 255),  # sun edge
    "R": (0xFF, 0x00, 0x00, 255),  # sun
    "S": (0xC0, 0xC0, 0xC0, 255),  # motion
}

SMALL = """
................
.NNNNNNNNNNNNNN.
NNNNNNNNNNNNNNNN
NWNccccccccccNWN
NNNcSScccMMccNNN
NNNccSScMRRMcNNN
NWNcccOcMRRMcNWN
NNNccOYOcMMccNNN
NNNccOYOcccccNNN
NWNcOYYYOccccNWN
NNNOOOOOOOcccNNN
NNNTTTTTTTTTTNNN
NWNTTTTTTTTTTNWN
NNNNNNNNNNNNNNNN
.NNNNNNNNNNNNNN.
................
"""


def write_png(path, rows):
    """An RGBA PNG with no time or text chunk, so a redraw gives the same bytes."""
    height = len(rows)
    width = len(rows[0])
    raw = b""
    for row in rows:
        if len(row) != width:
            sys.exit("make-icons: the 16-pixel drawing is not rectangular")
        raw += b"\0" + b"".join(bytes(PALETTE[ch]) for ch in row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def png_path(size):
    return os.path.join(ICONS, "vimbrel-%d.png" % size)


def main():
    for size in SIZES:
        if size == 16:
            write_png(png_path(size), SMALL.split())
        else:
            subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                            "--output", png_path(size), SVG], check=True)
    subprocess.run(["convert"] + [png_path(size) for size in ICO_SIZES]
                   + [os.path.join(ROOT, "resources", "vimbrel.ico")], check=True)


if __name__ == "__main__":
    main()
