#!/usr/bin/env python3
"""Draws quarvel's application icon and writes it out in the forms the build uses.

    resources/icons/quarvel.png        64 x 64, for the window and the desktop entry
    resources/icons/icon-30001.dib     32 x 32, 2 colours    (Windows icon images, as
    resources/icons/icon-30002.dib     32 x 32, 16 colours    stored in RT_ICON resources)
    resources/icons/icon-30003.dib     16 x 16, 16 colours
    resources/icons/icon-group-1.bin   the RT_GROUP_ICON directory naming those three

Run it from anywhere; it writes next to itself, in ../resources/icons. The outputs are
committed, so the build needs no Python.
"""
import pathlib
import struct
import zlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "resources" / "icons"

# The standard 16-colour palette, as (r, g, b).
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_GREEN, GREY, BRIGHT_GREEN, WHITE = 0, 2, 8, 10, 15


def scope(size):
    """A radar scope: a dark green disc, a ring, a cross-hair and a bright echo.
    Returns rows of palette indices, None where the icon is transparent."""
    c = (size - 1) / 2
    r = size / 2 - 0.5
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d > r:
                row.append(None)
            elif d > r - max(1, size / 16):
                row.append(GREY)
            elif abs(x - c) < 0.6 or abs(y - c) < 0.6 or abs(d - r * 0.55) < 0.6:
                row.append(DARK_GREEN if size < 32 else BRIGHT_GREEN)
            elif ((x - c * 1.45) ** 2 + (y - c * 0.6) ** 2) ** 0.5 < size / 10:
                row.append(WHITE)
            else:
                row.append(BLACK if size < 32 else DARK_GREEN)
        rows.append(row)
    return rows


def dib(rows, bits):
    """An icon image as Windows keeps it: BITMAPINFOHEADER, palette, XOR and AND masks."""
    size = len(rows)
    colours = 1 << bits
    palette = [(0, 0, 0), (255, 255, 255)] if bits == 1 else PALETTE16
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    quads = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in palette[:colours])

    def packed_rows(value_of, depth):
        out = b""
        for row in reversed(rows):  # bottom-up
            bitsrow = 0
            for px in row:
                bitsrow = (bitsrow << depth) | value_of(px)
            nbytes = (len(row) * depth + 7) // 8
            data = bitsrow.to_bytes(nbytes, "big")
            out += data + b"\0" * ((4 - len(data) % 4) % 4)
        return out

    if bits == 1:
        xor = packed_rows(lambda px: 0 if px is None or px in (BLACK, DARK_GREEN, GREY) else 1, 1)
    else:
        xor = packed_rows(lambda px: 0 if px is None else px, 4)
    mask = packed_rows(lambda px: 1 if px is None else 0, 1)
    return header + quads + xor + mask


def png(rows, scale):
    size = len(rows) * scale
    raw = b""
    for row in rows:
        line = b"\0"
        for px in row:
            rgba = (0, 0, 0, 0) if px is None else PALETTE16[px] + (255,)
            line += bytes(rgba) * scale
        raw += line * scale

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    images = [(30001, 32, 1), (30002, 32, 4), (30003, 16, 4)]
    group = struct.pack("<HHH", 0, 1, len(images))
    for ident, size, bits in images:
        data = dib(scope(size), bits)
        (OUT / f"icon-{ident}.dib").write_bytes(data)
        group += struct.pack("<BBBBHHIH", size, size, 1 << bits, 0, 1, bits, len(data), ident)
    (OUT / "icon-group-1.bin").write_bytes(group)
    (OUT / "quarvel.png").write_bytes(png(scope(32), 2))


if __name__ == "__main__":
    main()
