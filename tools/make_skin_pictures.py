#!/usr/bin/env python3
"""Draws the window's skin pictures and the application icon from shapes and text.

Writes into assets/ the window background and the five button pictures (each also at twice
its size, named *_2x) and app_icon.ico,
and into desktop/icons/ the desktop menu's icon at 48, 64, 128 and 256 pixels and as SVG.
Needs ImageMagick's `convert`, the fonts of the Debian packages fonts-wqy-microhei and
fonts-urw-base35, and python3-fonttools for the SVG's outlines of the text. Every run writes
the same bytes, so the committed files change only with this script.
"""

import pathlib
import struct
import subprocess
import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTCollection

ROOT = pathlib.Path(__file__).resolve().parent.parent
CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
TITLE_FONT = "/usr/share/fonts/opentype/urw-base35/URWBookman-Demi.otf"

RESHUFFLE_CAPTION = "随机\n排列"
ICON_SIDE = 64
ICON_NAME = "io.github.tavelin.Tavelin.png"


def convert(*args):
    subprocess.run(["convert", *map(str, args)], check=True)


# Baseline (sequential, one scan) JFIF with full-resolution chroma, so thin strokes of
# text keep their colour; TrueColor keeps three components even for grey pictures.
def jpeg_out(path):
    return ["-type", "TrueColor", "-depth", "8", "-strip", "-interlace", "none",
            "-sampling-factor", "1x1", "-quality", "92", f"JPEG:{path}"]


# Without the date and time chunks a PNG depends only on its pixels.
def png_out(kind, path):
    return ["-strip", "-define", "png:exclude-chunks=date,time", f"{kind}:{path}"]


def window_background(path, scale=1):
    """A brown vignette under the green title, tiled over the 500 x 505 window from (0, 0);
    at scale 2 the same picture drawn at twice the size, for screens that scale by more."""
    width, height = 495 * scale, 531 * scale
    # The vignette is centred on the visible part of the window, not on the picture,
    # whose bottom 26 rows are never seen.
    convert("-size", f"{width}x{height}", "xc:",
            "-fx", f"d=hypot((i-{250 * scale})/{300 * scale},(j-{252 * scale})/{300 * scale});"
                   " min(1,d*d*1.1)",
            "-colorspace", "sRGB", "+level-colors", "#a0744a,#2a160a",
            # A faint grain, like tooled leather.
            "(", "-size", f"{width}x{height}", "xc:gray50", "-seed", "7",
            "-attenuate", "0.5", "+noise", "Gaussian", "-blur", f"0x{0.7 * scale:g}",
            "-colorspace", "gray", ")", "-compose", "softlight", "-composite",
            # The title, centred on x 250 of the 500-wide window, clear of the status
            # line that starts at y 59; a soft shadow lifts it off the dark edge.
            "(", "-size", f"{width}x{height}", "xc:none", "-font", TITLE_FONT,
            "-pointsize", str(38 * scale), "-gravity", "North", "-fill", "#000000",
            "-annotate", f"+{5 * scale}+{11 * scale}", "Tavelin", "-blur", f"0x{2 * scale}", ")",
            "-compose", "over", "-composite",
            "-font", TITLE_FONT, "-pointsize", str(38 * scale), "-gravity", "North",
            "-fill", "#84d850", "-stroke", "#2c6418", "-strokewidth", str(scale),
            "-annotate", f"+{3 * scale}+{8 * scale}", "Tavelin",
            *jpeg_out(path))


def reshuffle_face(output, ground, light_edge, dark_edge, ink, scale=1):
    """The 60 x 60 re-shuffle face: a bevelled square with the two-line caption."""
    near, far = scale, 60 * scale - 1 - scale  # the middle of the 2-pixel bevel's lines
    convert("-size", f"{60 * scale}x{60 * scale}", f"xc:{ground}",
            "-fill", "none", "-strokewidth", str(2 * scale),
            "-stroke", light_edge, "-draw", f"polyline {near},{far} {near},{near} {far},{near}",
            "-stroke", dark_edge, "-draw", f"polyline {near},{far} {far},{far} {far},{near}",
            "-stroke", "none", "-fill", ink, "-font", CJK_FONT, "-pointsize", str(19 * scale),
            "-interline-spacing", str(scale), "-gravity", "center",
            "-annotate", "+0+0", RESHUFFLE_CAPTION,
            *output)


def close_face(path, ground, ink, scale=1):
    """The 30 x 30 close face: a diagonal cross on a plain ground."""
    low, high = 9 * scale + (scale - 1) / 2, 20 * scale + (scale - 1) / 2
    convert("-size", f"{30 * scale}x{30 * scale}", f"xc:{ground}",
            "-stroke", ink, "-strokewidth", str(3 * scale),
            "-draw", f"stroke-linecap round line {low:g},{low:g} {high:g},{high:g} "
                     f"line {high:g},{low:g} {low:g},{high:g}",
            *jpeg_out(path))


# Nine squares in reading order; the middle one carries a word instead of the 5 and is
# light, so that it stands out of the ring of saturated colours around it.
ICON_SQUARES = [
    ("1", "#d8453a", "white"), ("2", "#e7862b", "white"), ("3", "#c99a12", "white"),
    ("4", "#3f9f4a", "white"), ("拼", "#f4e4c2", "#6a3a16"), ("6", "#1d9488", "white"),
    ("7", "#3a74d4", "white"), ("8", "#6a4fc8", "white"), ("9", "#b2449a", "white"),
]


# The icon's geometry at each size it is drawn at: the dark margin around the squares, a
# square's side, the gap between two squares, the corners' radius and the two text sizes
# (digits, then the word). Each size is laid out on whole pixels and its text hinted for that
# size, rather than scaled from another.
ICON_LAYOUTS = {
    48: (2, 14, 1, 2, 11, 10),
    64: (1, 20, 1, 3, 16, 14),
    128: (2, 40, 2, 6, 32, 28),
    256: (4, 80, 4, 12, 64, 56),
}
ICON_GROUND = "#2b1a0e"


def icon_squares(side):
    """Yields each square's column and row, its left and top edge, text, colour and ink."""
    margin, square, gap = ICON_LAYOUTS[side][:3]
    for n, (text, colour, ink) in enumerate(ICON_SQUARES):
        row, column = divmod(n, 3)
        left, top = margin + (square + gap) * column, margin + (square + gap) * row
        yield column, row, left, top, text, colour, ink


def draw_icon(side, png_path):
    """Draws the icon side x side pixels large into a 24-bit PNG."""
    _, square, gap, radius, digit_size, word_size = ICON_LAYOUTS[side]
    pitch = square + gap
    args = ["-size", f"{side}x{side}", f"xc:{ICON_GROUND}"]
    for column, row, left, top, text, colour, ink in icon_squares(side):
        args += ["-fill", colour, "-draw", f"roundrectangle {left},{top} "
                 f"{left + square - 1},{top + square - 1} {radius},{radius}"]
        # With centre gravity an offset of one pitch moves the text by one square.
        size = word_size if text == "拼" else digit_size
        args += ["-fill", ink, "-font", CJK_FONT, "-pointsize", str(size), "-gravity", "center",
                 "-annotate", f"{pitch * (column - 1):+d}{pitch * (row - 1):+d}", text]
    convert(*args, *png_out("PNG24", png_path))


def icon_pixels(png_path):
    """Returns the pixels of the drawn 64 x 64 icon as RGB rows, top row first."""
    raw = subprocess.run(["convert", str(png_path), "-depth", "8", "RGB:-"],
                         check=True, capture_output=True).stdout
    stride = ICON_SIDE * 3
    assert len(raw) == stride * ICON_SIDE
    return [raw[y * stride:(y + 1) * stride] for y in range(ICON_SIDE)]


def glyph_path(font, text, size, centre_x, centre_y):
    """The outline of one glyph as SVG path data, its ink box centred on the point given."""
    glyphs = font.getGlyphSet()
    name = font.getBestCmap()[ord(text)]
    bounds = BoundsPen(glyphs)
    glyphs[name].draw(bounds)
    x_min, y_min, x_max, y_max = bounds.bounds
    scale = size / font["head"].unitsPerEm
    # Font units grow upwards, SVG's downwards.
    dx = centre_x - scale * (x_min + x_max) / 2
    dy = centre_y + scale * (y_min + y_max) / 2
    pen = SVGPathPen(glyphs, ntos=lambda v: f"{v:.2f}".rstrip("0").rstrip("."))
    glyphs[name].draw(TransformPen(pen, (scale, 0, 0, -scale, dx, dy)))
    return pen.getCommands()


def write_svg(path):
    """The 64 px layout as a scalable icon, its text as outlines so no font is needed."""
    font = TTCollection(CJK_FONT).fonts[0]
    _, square, _, radius, digit_size, word_size = ICON_LAYOUTS[ICON_SIDE]
    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" '
             'viewBox="0 0 64 64">',
             f'  <rect width="64" height="64" fill="{ICON_GROUND}"/>']
    for _, _, left, top, text, colour, ink in icon_squares(ICON_SIDE):
        lines.append(f'  <rect x="{left}" y="{top}" width="{square}" height="{square}" '
                     f'rx="{radius}" fill="{colour}"/>')
        size = word_size if text == "拼" else digit_size
        outline = glyph_path(font, text, size, left + square / 2, top + square / 2)
        lines.append(f'  <path d="{outline}" fill="{ink}"/>')
    lines.append("</svg>")
    pathlib.Path(path).write_text("\n".join(lines) + "\n", encoding="utf-8")


def write_ico(path, rows):
    """One 64 x 64 image: a BITMAPINFOHEADER DIB of 24-bit colour and a 1-bit AND mask.

    The DIB's height counts both bitmaps (128); rows run bottom-up, each padded to four
    bytes; BGR order; an AND mask of zeros leaves every pixel opaque.
    """
    colour = b"".join(bytes(row[x + 2 - 2 * (x % 3)] for x in range(len(row)))
                      for row in reversed(rows))
    mask_stride = (ICON_SIDE + 31) // 32 * 4
    mask = bytes(mask_stride * ICON_SIDE)
    header = struct.pack("<IiiHHIIiiII", 40, ICON_SIDE, 2 * ICON_SIDE, 1, 24, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", ICON_SIDE, ICON_SIDE, 0, 0, 1, 24, len(image),
                        len(directory) + 16)
    pathlib.Path(path).write_bytes(directory + entry + image)


def main():
    for font in (CJK_FONT, TITLE_FONT):
        if not pathlib.Path(font).is_file():
            sys.exit(f"missing font {font}")
    assets = ROOT / "assets"
    desktop = ROOT / "desktop"
    desktop.mkdir(exist_ok=True)

    # Each skin picture at its own size, and at twice the size for screens that scale by more
    # than 100 %, drawn afresh rather than enlarged.
    for scale, ending in ((1, ""), (2, "_2x")):
        window_background(assets / f"window_background{ending}.jpg", scale)
        reshuffle_face(jpeg_out(assets / f"reshuffle_normal{ending}.jpg"),
                       "#3c2414", "#6e4a2c", "#1c0e06", "#d6d6d6", scale)
        reshuffle_face(png_out("PNG32", assets / f"reshuffle_hover{ending}.png"),
                       "#8c7a68", "#b4a490", "#5a4a3c", "#ffffff", scale)
        reshuffle_face(jpeg_out(assets / f"reshuffle_pressed{ending}.jpg"),
                       "#a0a0a0", "#6c6c6c", "#cacaca", "#000000", scale)
        close_face(assets / f"close_normal{ending}.jpg", "#3c2414", "#ffffff", scale)
        close_face(assets / f"close_active{ending}.jpg", "#a86c3e", "#2a1408", scale)

    # The desktop's icons lie as they are installed into the hicolor theme.
    hicolor = desktop / "icons" / "hicolor"
    for side in ICON_LAYOUTS:
        folder = hicolor / f"{side}x{side}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        draw_icon(side, folder / ICON_NAME)
    write_ico(assets / "app_icon.ico", icon_pixels(hicolor / "64x64" / "apps" / ICON_NAME))
    (hicolor / "scalable" / "apps").mkdir(parents=True, exist_ok=True)
    write_svg(hicolor / "scalable" / "apps" / ICON_NAME.replace(".png", ".svg"))


if __name__ == "__main__":
    main()
