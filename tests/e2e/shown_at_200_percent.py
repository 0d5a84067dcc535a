"""End-to-end: on a screen at 200 %, told by Qt's scale factor or by the display's Xft.dpi, the
window keeps its layout at twice the pixels and opens centred, and a 600 x 800 picture, whose
pieces have the tiles' size in screen pixels, shows in every tile pixel for pixel."""

import struct

import board_view
import desktop
import pick_picture_through_dialog as picking
import solver
from desktop import Pending, check

SCALE = 2
SCREEN = (2048, 1536)
PIECE = board_view.TILE * SCALE  # 200 screen pixels


def pattern_pixel(x, y):
    """Every pixel unlike its neighbours, and the blue channel tells the pieces apart."""
    piece = (y // PIECE) * solver.COLUMNS + x // PIECE
    return (x * 5 + y * 3) % 256, (x * 11 + y * 7) % 256, piece * 20 + (x + 2 * y) % 16


def write_pattern_bmp(path):
    width, height = PIECE * solver.COLUMNS, PIECE * solver.ROWS
    rows = []
    for y in reversed(range(height)):  # BMP rows run bottom-up, blue first
        rows.append(b"".join(bytes(reversed(pattern_pixel(x, y))) for x in range(width)))
    pixels = b"".join(rows)  # 1800 bytes a row: already a multiple of 4
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def piece_bytes(number):
    """Piece 1 ... 12 as the screen's RGB rows."""
    left = (number - 1) % solver.COLUMNS * PIECE
    top = (number - 1) // solver.COLUMNS * PIECE
    return b"".join(bytes(channel for x in range(left, left + PIECE)
                          for channel in pattern_pixel(x, y))
                    for y in range(top, top + PIECE))


def test(program):
    for by_dpi in (False, True):
        shown_at_200_percent(program, by_dpi)


def shown_at_200_percent(program, by_dpi):
    with desktop.Desktop(*SCREEN, scale=SCALE, by_dpi=by_dpi) as desk:
        picture = desk.test_path("pattern.bmp")
        write_pattern_bmp(picture)
        pieces = {piece_bytes(number): number for number in range(1, solver.CELLS + 1)}
        app = desk.start(program)

        left, top, width, height, _ = desk.geometry(app.window)
        check((width, height) == (1000, 1010), f"the window is {width} x {height}")
        for start, size, screen in ((left, width, SCREEN[0]), (top, height, SCREEN[1])):
            check(abs(2 * start + size - screen) <= SCALE,
                  f"the window at {left}, {top} is not centred on the screen")

        dialog = picking.open_dialog(desk, app)
        desk.type_text(picture)
        picking.confirm(desk, dialog)

        def board_shows_pieces():
            shot = desk.screenshot()
            cells = []
            for cell in range(solver.CELLS):
                tile = app.region(*board_view.cell_origin(cell), board_view.TILE,
                                  board_view.TILE, shot)
                cells.append(pieces.get(tile.data))
            spare = pieces.get(app.region(board_view.SPARE_LEFT, board_view.SPARE_TOP,
                                          board_view.TILE, board_view.TILE, shot).data)
            # The empty cell shows no piece; every other one a piece of its own.
            shown = sorted(piece for piece in cells if piece)
            if shown != list(range(1, solver.CELLS)) or spare != solver.CELLS:
                raise Pending(f"pieces in the cells {cells}, in the spare slot {spare}")
            return True

        desktop.wait_for("every piece pixel for pixel in its tile", board_shows_pieces,
                         timeout=10)
        app.press_key("Escape")
        check(app.wait_exit(timeout=10) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    desktop.main(test)
