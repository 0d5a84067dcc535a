"""End-to-end: a file named or chosen in the dialog is decoded while the player still looks at
it. What the Open then deals is the file as it is at the Open: named and opened, rewritten
between the two, a row chosen with the keys, or cancelled while its decode runs, after which
the program still ends cleanly."""

import os
import struct
import time
import zlib

import desktop
import pick_picture_through_dialog as picking
from desktop import check

# As long as a player looks at the name before pressing Open.
LOOK = 0.6


def write_png(path, width, height, row_of):
    """An 8-bit RGB PNG whose rows row_of(y) gives as bytes."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row_of(y) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def write_grid_png(path, colours):
    """The 300 x 400 grid of the dialog test, as a PNG."""
    columns, piece = 3, picking.PIECE
    rows = [b"".join(bytes(colour) * piece for colour in colours[r * columns:(r + 1) * columns])
            for r in range(4)]
    write_png(path, columns * piece, 4 * piece, lambda y: rows[y // piece])


def name_and_open(desk, app, path, between=None):
    """Types the file's full path in the dialog, looks at it, and presses Return."""
    dialog = picking.open_dialog(desk, app)
    desk.xdotool("key", "ctrl+a")
    desk.type_text(path)
    time.sleep(LOOK)
    if between:
        between()
    desk.xdotool("key", "Return")
    desk.wait_window_gone(dialog, timeout=5)


def test(program):
    with desktop.Desktop() as desk:
        folder = desk.test_path("photos")
        os.mkdir(folder)
        # The dialog lists .jpg names; the content decides.
        grid = os.path.join(folder, "grid.jpg")
        write_grid_png(grid, picking.GRID_COLOURS)
        changing = os.path.join(folder, "changing.jpg")
        write_grid_png(changing, picking.GRID_COLOURS)
        reversed_colours = list(reversed(picking.GRID_COLOURS))
        big = os.path.join(folder, "big.jpg")
        big_row = bytes((60, 120, 180)) * 8000
        write_png(big, 8000, 6000, lambda y: big_row)
        app = desk.start(program)
        app.find_window()

        name_and_open(desk, app, grid)
        desktop.wait_for("the grid in the reference", lambda: picking.reference_shows_grid(app),
                         timeout=5)
        desktop.wait_for("grid squares on the board", lambda: picking.board_shows_grid(app),
                         timeout=5)

        name_and_open(desk, app, changing,
                      between=lambda: write_grid_png(changing, reversed_colours))
        desktop.wait_for("the file as rewritten after it was named",
                         lambda: picking.reference_shows_grid(app, reversed_colours), timeout=5)

                # A row chosen with the keys in the list of the folder the dialog opens on: the last row
        # is the grid, looked at, then opened with Return.
        dialog = picking.open_dialog(desk, app)
        desk.xdotool("key", "shift+Tab")
        desk.xdotool("key", "End")
        time.sleep(LOOK)
        desk.xdotool("key", "Return")
        desk.wait_window_gone(dialog, timeout=5)
        desktop.wait_for("the grid chosen in the list", lambda: picking.reference_shows_grid(app),
                         timeout=5)

        # Named, and cancelled at once while its 48 megapixels decode.
        dialog = picking.open_dialog(desk, app)
        desk.xdotool("key", "ctrl+a")
        desk.type_text(big)
        picking.confirm(desk, dialog, key="Escape")
        desktop.wait_for("the grid still in the reference after the cancel",
                         lambda: picking.reference_shows_grid(app), timeout=5)

        app.press_key("Escape")
        code = app.wait_exit()
        check(code == 0, f"the program ended with status {code}")


if __name__ == "__main__":
    desktop.main(test)
