#!/usr/bin/env python3
"""Draws quarvel's application icon and writes it out in the forms the build uses.

    resources/icons/hicolor/scalable/apps/quarvel.svg    the Linux icon, a radar scope
    resources/icons/hicolor/NxN/apps/quarvel.png         that drawing rendered at N = 16, 22,
                                                         24, 32, 48, 64, 128 and 256 pixels
    resources/icons/icon-30001.dib     32 x 32, 2 colours    (Windows icon images, as
    resources/icons/icon-30002.dib     32 x 32, 16 colours    stored in RT_ICON resources)
    resources/icons/icon-30003.dib     16 x 16, 16 colours
    resources/icons/icon-group-1.bin   the RT_GROUP_ICON directory naming those three

The PNGs are rendered with rsvg-convert (Debian package librsvg2-bin), each at its own
size, so edges are smooth at every size; at 24 pixels and below a bolder variant of the
drawing is rendered, since hairlines and the inner ring turn to mush there. Run it from
anywhere; it writes next to itself, in ../resources/icons. The outputs are committed, so
the build needs neither Python nor librsvg.
"""
import math
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile

OUT = pathlib.Path(__file__).resolve().parent.parent / "resources" / "icons"
PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SMALL = 24  # sizes up to this one get the bold variant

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


def polar(angle, radius, centre=128.0):
    """A point of the 256-unit drawing, the angle in degrees clockwise from east."""
    a = math.radians(angle)
    return f"{centre + radius * math.cos(a):.1f},{centre + radius * math.sin(a):.1f}"


def svg(small):
    """The radar scope of the Windows icon, redrawn as vector art: a grey bezel, a dark
    green screen with range rings and a cross-hair, the sweep just past a bright echo."""
    screen = 98 if small else 100
    line = 14 if small else 3.5
    rings = [60] if small else [34, 67]
    sweep_from, sweep_to = -100, -35
    echo = (172, 84)
    echo_radius = 22 if small else 11
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
        "<title>quarvel</title>",
        "<defs>",
        '<linearGradient id="bezel" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#a3adb8"/><stop offset="1" stop-color="#3a434d"/></linearGradient>',
        '<radialGradient id="screen" cx="0.5" cy="0.45" r="0.55">'
        '<stop offset="0" stop-color="#11622b"/><stop offset="1" stop-color="#032a10"/></radialGradient>',
        f'<linearGradient id="sweep" gradientUnits="userSpaceOnUse" x1="{polar(sweep_from, 70).split(",")[0]}"'
        f' y1="{polar(sweep_from, 70).split(",")[1]}" x2="{polar(sweep_to, 70).split(",")[0]}"'
        f' y2="{polar(sweep_to, 70).split(",")[1]}">'
        '<stop offset="0" stop-color="#3dff6e" stop-opacity="0"/>'
        '<stop offset="1" stop-color="#3dff6e" stop-opacity="0.6"/></linearGradient>',
        '<radialGradient id="glow"><stop offset="0" stop-color="#b8ffc8" stop-opacity="0.9"/>'
        '<stop offset="1" stop-color="#3dff6e" stop-opacity="0"/></radialGradient>',
        "</defs>",
        '<circle cx="128" cy="128" r="124" fill="url(#bezel)"/>',
        f'<circle cx="128" cy="128" r="{screen + 5}" fill="#161c21"/>',
        f'<circle cx="128" cy="128" r="{screen}" fill="url(#screen)"/>',
        f'<g fill="none" stroke="#36b257" stroke-width="{line}" stroke-opacity="0.75">',
    ]
    parts += [f'<circle cx="128" cy="128" r="{r}"/>' for r in rings]
    if not small:
        parts.append(f'<path d="M128,{128 - screen}V{128 + screen}M{128 - screen},128H{128 + screen}"/>')
    parts += [
        "</g>",
        f'<path d="M128,128L{polar(sweep_from, screen)}A{screen},{screen} 0 0,1 {polar(sweep_to, screen)}Z"'
        ' fill="url(#sweep)"/>',
        f'<path d="M128,128L{polar(sweep_to, screen)}" stroke="#9dffb4" stroke-width="{line}"'
        ' stroke-linecap="round"/>',
        f'<circle cx="{echo[0]}" cy="{echo[1]}" r="{echo_radius * 2}" fill="url(#glow)"/>',
        f'<circle cx="{echo[0]}" cy="{echo[1]}" r="{echo_radius}" fill="#f0fff3"/>',
    ]
    if not small:
        parts.append('<circle cx="86" cy="166" r="6" fill="#7de897" fill-opacity="0.8"/>')
    parts += [
        '<ellipse cx="128" cy="72" rx="78" ry="40" fill="#ffffff" fill-opacity="0.07"/>',
        "</svg>",
    ]
    return "\n".join(parts) + "\n"


def render(source, size, target):
    target.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size), "--output", str(target),
                    str(source)], check=True)


def main():
    if shutil.which("rsvg-convert") is None:
        sys.exit("make_icons.py needs rsvg-convert: apt-get install librsvg2-bin")
    OUT.mkdir(parents=True, exist_ok=True)
    images = [(30001, 32, 1), (30002, 32, 4), (30003, 16, 4)]
    group = struct.pack("<HHH", 0, 1, len(images))
    for ident, size, bits in images:
        data = dib(scope(size), bits)
        (OUT / f"icon-{ident}.dib").write_bytes(data)
        group += struct.pack("<BBBBHHIH", size, size, 1 << bits, 0, 1, bits, len(data), ident)
    (OUT / "icon-group-1.bin").write_bytes(group)

    hicolor = OUT / "hicolor"
    scalable = hicolor / "scalable" / "apps" / "quarvel.svg"
    scalable.parent.mkdir(parents=True, exist_ok=True)
    scalable.write_text(svg(small=False), encoding="ascii")
    with tempfile.TemporaryDirectory() as scratch:
        bold = pathlib.Path(scratch) / "quarvel-small.svg"
        bold.write_text(svg(small=True), encoding="ascii")
        for size in PNG_SIZES:
            render(bold if size <= SMALL else scalable, size, hicolor / f"{size}x{size}" / "apps" / "quarvel.png")


if __name__ == "__main__":
    main()
