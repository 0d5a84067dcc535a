"""End-to-end: a whole session (dialog, a picked file, moves, Esc) stores nothing in HOME or its
XDG folders, with no desktop session's variables and with GNOME's, for which Qt loads its GTK 3
platform theme."""

import os
import re
import tempfile

import desktop
import pick_picture_through_dialog as picking
import storage
from desktop import Pending, check

# The board and its cells, in window pixels.
BOARD = (14, 88, 300, 400)
CELL_CENTRES = [(14 + 50 + 100 * column, 88 + 50 + 100 * row)
                for row in range(4) for column in range(3)]


def play_a_session(program, session):
    with desktop.Desktop(session=session) as desk, tempfile.TemporaryDirectory() as elsewhere:
        picture = os.path.join(elsewhere, "grid.bmp")
        picking.write_grid_bmp(picture)
        desk.env["QT_LOGGING_RULES"] = "qt.qpa.theme=true"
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

        left = storage.stored(desk)
        check(not left, f"the program stored in HOME: {left}")
        return loaded_theme(app)


def loaded_theme(app):
    """The platform theme that Qt says it loaded, from the program's output."""
    with open(app.log_path, encoding="utf-8", errors="replace") as log:
        found = re.search(r'Successfully created platform theme "(\w+)"', log.read())
    return found.group(1) if found else None


def test(program):
    theme = play_a_session(program, session=None)
    check(theme == "generic", f"with no desktop session Qt loaded the platform theme {theme}")
    theme = play_a_session(program, session=storage.GNOME_ON_XORG)
    check(theme == "gtk3", f"under GNOME Qt loaded the platform theme {theme}, not gtk3 "
          "(package qt6-gtk-platformtheme)")


if __name__ == "__main__":
    desktop.main(test)
