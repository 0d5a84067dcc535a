"""End-to-end: a whole session (dialog, a picked file, moves, Esc) writes nothing to HOME."""

import os
import tempfile

import desktop
import pick_picture_through_dialog as picking
from desktop import Pending, check

# The board and its cells, in window pixels.
BOARD = (14, 88, 300, 400)
CELL_CENTRES = [(14 + 50 + 100 * column, 88 + 50 + 100 * row)
                for row in range(4) for column in range(3)]


def files_below(folder):
    """Every file and link below the folder, as paths relative to it."""
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, name), folder) for name in names]
    return sorted(found)


def test(program):
    with desktop.Desktop() as desk, tempfile.TemporaryDirectory() as elsewhere:
        picture = os.path.join(elsewhere, "grid.bmp")
        picking.write_grid_bmp(picture)
        before = files_below(desk.home)
        app = desk.start(program)

        def board_dealt():
            if desktop.spread(app.region(*BOARD).block_means(3, 4)) < 30:
                raise Pending("the board is not dealt yet")
            return True

        desktop.wait_for("pieces on the board", board_dealt, timeout=5)
        dialog = picking.open_dialog(desk, app)
        desk.type_text(picture)
        picking.confirm(desk, dialog)
        desktop.wait_for("the picked picture in the reference",
                         lambda: picking.reference_shows_grid(app), timeout=5)
        app.click_all(CELL_CENTRES)
        app.press_key("Escape")
        code = app.wait_exit(timeout=10)
        check(code == 0, f"the program ended with status {code}")

        logs = {os.path.relpath(started.log_path, desk.home) for started in desk.programs}
        left = [name for name in files_below(desk.home) if name not in before
                and name not in logs]
        check(not left, f"the program left files in HOME: {left}")


if __name__ == "__main__":
    desktop.main(test)
