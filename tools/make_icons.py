#!/usr/bin/env python3
"""Draws quarvel's application icon and writes it out in the forms the build uses.

    resources/icons/hicolor/scalable/apps/quarvel.svg    the Linux icon, a radar scope
    resources/icons/hicolor/NxN/apps/quarvel.png         that drawing rendered at N = 16, 22,
                                                         24, 32, 48, 64, 128 and 256 pixels

The PNGs are rendered with rsvg-convert (Debian package librsvg2-bin), each at its own
size, so edges are smooth at every size; at 24 pixels and below a bolder variant of the
drawing is rendered, since hairlines and the inner ring turn to mush there. Run it from
anywhere; it writes next to itself, in ../resources/icons. The outputs are committed, so
the build needs neither Python nor librsvg.
"""
import math
import pathlib
import shutil
import subprocess
import sys
import tempfile

OUT = pathlib.Path(__file__).resolve().parent.parent / "resources" / "icons"
PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SMALL = 24  # sizes up to this one get the bold variant

def polar(angle, radius, centre=128.0):
    """A point of the 256-unit drawing, the angle in degrees clockwise from east."""
    a = math.radians(angle)
    return f"{centre + radius * math.cos(a):.1f},{centre + radius * math.sin(a):.1f}"


def svg(small):
    """A radar scope as vector art: a grey bezel, a dark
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
