#!/usr/bin/env python3
"""make_icon.py OUT.ico PNG... — a Windows icon holding the PNG images as they are (Windows Vista on
reads PNG entries), each entry's size read from its PNG header."""
import struct
import sys


def main():
    out, pngs = sys.argv[1], sys.argv[2:]
    images = [open(p, "rb").read() for p in pngs]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for data in images:
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            sys.exit(f"make_icon: not a PNG file among {pngs}")
        width, height = struct.unpack(">II", data[16:24])
        # 0 stands for 256 in an icon's one-byte sizes.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + b"".join(images))


main()
