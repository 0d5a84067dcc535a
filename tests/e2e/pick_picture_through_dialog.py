"""End-to-end: pick a picture file through the dialog, pick another one in the same folder by
typing its full path, then bring the built-in one back."""

import os
import struct
import time

import board_view
import desktop
import solver
from desktop import Pending, check

DIALOG = "^找用于拼图的图片文件$"
# The reference picture box: (8, 19) inside the group box at (320, 96).
REFERENCE = (328, 115, 147, 149)
REFERENCE_CENTRE = (328 + 147 // 2, 115 + 149 // 2)
PIECE = 100  # 300 x 400 pixels cut 3 x 4: pieces of exactly one tile

# One flat colour per piece, row by row, far apart from each other and from the
# grey of the empty cell.
GRID_COLOURS = [
    (230, 25, 25), (255, 150, 0), (240, 240, 30),
    (40, 180, 40), (0, 90, 0), (0, 200, 200),
    (30, 90, 255), (0, 0, 120), (150, 40, 220),
    (255, 90, 200), (20, 20, 20), (128, 0, 64),
]
COLOUR_TOLERANCE = 6
# The reference picture against the built-in picture, in blocks of about 21 x 21
# screen pixels: about 1 for it, about 90 for the grid of flat colours.
SAME_PICTURE = 12
# Long enough for the name box's list of completions to open.
COMPLETER_DELAY = 0.7


def write_grid_bmp(path, colours=GRID_COLOURS):
    """A 300 x 400 24-bit BMP: 3 x 4 squares of 100 x 100 in the given colours."""
    width, height = PIECE * solver.COLUMNS, PIECE * solver.ROWS
    rows = []
    for y in reversed(range(height)):  # BMP rows run bottom-up
        row = b"".join(bytes((blue, green, red)) * PIECE
                       for red, green, blue in colours[(y // PIECE) * solver.COLUMNS:
                                                       (y // PIECE + 1) * solver.COLUMNS])
        rows.append(row)  # 900 bytes: already a multiple of 4
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def near(colour, wanted):
    return max(abs(a - b) for a, b in zip(colour, wanted)) <= COLOUR_TOLERANCE


def grid_colour(image):
    """The number of the grid colour that fills an image, or None when it is
    not one flat grid colour."""
    means = image.block_means(5, 5)
    if desktop.spread(means) > 2:
        return None
    for number, colour in enumerate(GRID_COLOURS, start=1):
        if near(means[0], colour):
            return number
    return None


def reference_shows_grid(app, colours=GRID_COLOURS):
    """True when the reference picture shows the grid squeezed to its size."""
    shot = app.region(*REFERENCE)
    for number, colour in enumerate(colours):
        column, row = number % solver.COLUMNS, number // solver.COLUMNS
        # A 9 x 9 patch at the middle of the square, clear of the blended edges.
        x = (2 * column + 1) * shot.width // (2 * solver.COLUMNS) - 4
        y = (2 * row + 1) * shot.height // (2 * solver.ROWS) - 4
        seen = shot.crop(x, y, 9, 9).block_means(1, 1)[0]
        if not near(seen, colour):
            raise Pending(f"square {number + 1} of the reference shows {seen}")
    return True


def board_shows_grid(app):
    """True when the board shows the eleven grid squares and an empty cell, and
    the spare slot the twelfth square."""
    shot = app.desktop.screenshot()
    cells = []
    for cell in range(solver.CELLS):
        left, top = board_view.cell_origin(cell)
        tile = app.region(left, top, PIECE, PIECE, shot)
        colour = grid_colour(tile)
        flat = desktop.spread(tile.block_means(5, 5)) <= 2
        cells.append(solver.BLANK if flat and colour is None else colour)
    spare = grid_colour(app.region(board_view.SPARE_LEFT, board_view.SPARE_TOP,
                                   PIECE, PIECE, shot))
    if None in cells or sorted(cells) != list(range(solver.CELLS)) or spare != 12:
        raise Pending(f"grid colours in the cells {cells}, in the spare slot {spare}")
    return True


def open_dialog(desk, app):
    """Clicks the reference picture and waits until the dialog it opens is the active window:
    keys that arrive before reach the name box while it has no focus, which Qt's dialog treats
    otherwise than a person's typing."""
    app.click(*REFERENCE_CENTRE)
    dialog = desk.wait_window(DIALOG)
    desk.wait_active(dialog)
    return dialog


def confirm(desk, dialog, key="Return"):
    """Presses Return (or the key given) in the dialog until it closes: while the name box's
    list of completions is open, a Return or an Escape only closes that list."""
    for attempt in range(3):
        desk.xdotool("key", key)
        try:
            desk.wait_window_gone(dialog, timeout=2)
            return
        except desktop.Failure:
            if attempt == 2:
                raise


def reference_distance(app, built_in):
    return desktop.thumbnail_distance(app.region(*REFERENCE).block_means(7, 7), built_in)


def test(program, source_dir):
    picture = desktop.load_picture(os.path.join(source_dir, "assets", "built_in_picture.jpg"))
    built_in = picture.block_means(7, 7)
    matcher = board_view.PieceMatcher(picture)
    with desktop.Desktop() as desk:
        # A folder named by one letter: Qt's completer then takes a Return of its own.
        folder = desk.test_path("g")
        os.mkdir(folder)
        grid_path = os.path.join(folder, "grid picture.bmp")
        write_grid_bmp(grid_path)
        app = desk.start(program)

        def built_in_shown():
            distance = reference_distance(app, built_in)
            if distance > SAME_PICTURE:
                raise Pending(f"the reference differs from the built-in picture by "
                              f"{distance:.1f}")
            return matcher.read_board(app)

        desktop.wait_for("the built-in picture in the reference and on the board",
                         built_in_shown, timeout=5)

        dialog = open_dialog(desk, app)
        desk.type_text(grid_path)
        confirm(desk, dialog)
        desktop.wait_for("the grid picture in the reference", lambda: reference_shows_grid(app),
                         timeout=5)
        desktop.wait_for("grid squares on the board", lambda: board_shows_grid(app), timeout=5)

        # The dialog now shows the grid's folder. The full path of another file there, typed
        # and confirmed with one Return, opens it: Qt's completer must not take the Return.
        reversed_colours = list(reversed(GRID_COLOURS))
        reversed_path = os.path.join(folder, "grid reversed.bmp")
        write_grid_bmp(reversed_path, reversed_colours)
        dialog = open_dialog(desk, app)
        desk.xdotool("key", "ctrl+a")
        desk.type_text(reversed_path)
        time.sleep(COMPLETER_DELAY)  # as a person does; the completer lists the folder by then
        desk.xdotool("key", "Return")
        desk.wait_window_gone(dialog, timeout=3)
        desktop.wait_for("the reversed grid in the reference",
                         lambda: reference_shows_grid(app, reversed_colours), timeout=5)

        app.click(*REFERENCE_CENTRE, button=3)
        desktop.wait_for("the built-in picture back in the reference and on the board",
                         built_in_shown, timeout=5)

        app.press_key("Escape")
        code = app.wait_exit()
        check(code == 0, f"the program ended with status {code}")


if __name__ == "__main__":
    desktop.main(test)
