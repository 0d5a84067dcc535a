"""End-to-end: files, and picture data, dragged from another X client and dropped onto the
window."""

import os
import subprocess

import desktop
import paste_a_picture as paste
import pick_picture_through_dialog as pick
from desktop import Pending, check

# Over the board, and below where the file dialog lies when it is open.
DROP_POINT = (250, 480)
SOURCE_CENTRE = (60, 60)  # the drag source's window sits at the screen's top left


def drag(desk, app, source_program, *items):
    """Drags the items from a new drag source onto the window; gives what the source saw:
    "dropped" or "refused"."""
    source = subprocess.Popen([source_program, *items], env=desk.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    try:
        desk.wait_window("^drag source$")
        words = ["mousemove", str(SOURCE_CENTRE[0]), str(SOURCE_CENTRE[1]), "mousedown", "1"]
        target = app.screen_point(*DROP_POINT)
        for step in range(1, 11):  # the drag follows the pointer's motion
            x = SOURCE_CENTRE[0] + (target[0] - SOURCE_CENTRE[0]) * step // 10
            y = SOURCE_CENTRE[1] + (target[1] - SOURCE_CENTRE[1]) * step // 10
            words += ["mousemove", str(x), str(y), "sleep", "0.05"]
        words += ["sleep", "0.3", "mouseup", "1"]
        desk.xdotool(*words)
        out, _ = source.communicate(timeout=10)
        return out.decode().strip()
    finally:
        if source.poll() is None:
            source.kill()
            source.wait()


def test(program, source_program, source_dir):
    picture = desktop.load_picture(os.path.join(source_dir, "assets", "built_in_picture.jpg"))
    built_in = picture.block_means(7, 7)
    with desktop.Desktop() as desk:
        grid_path = desk.test_path("dropped grid.bmp")
        pick.write_grid_bmp(grid_path)
        app = desk.start(program)

        def built_in_shown():
            distance = pick.reference_distance(app, built_in)
            if distance > pick.SAME_PICTURE:
                raise Pending(f"the reference differs from the built-in picture by "
                              f"{distance:.1f}")
            return True

        desktop.wait_for("the built-in picture in the reference", built_in_shown, timeout=5)

        refused = {
            "plain text": ["text:" + grid_path],
            "two files": [grid_path, grid_path],
            "a remote address": ["url:http://tavelin.example.org/grid.bmp"],
        }
        for what, items in refused.items():
            seen = drag(desk, app, source_program, *items)
            check(seen == "refused", f"a drag of {what} was {seen or 'not answered'}")

        # While the file dialog is open no drop is taken.
        app.click(*pick.REFERENCE_CENTRE)
        dialog = desk.wait_window(pick.DIALOG)
        seen = drag(desk, app, source_program, grid_path)
        check(seen == "refused", f"a drop during the dialog was {seen or 'not answered'}")
        desk.focus(dialog)
        desk.xdotool("key", "Escape")
        desk.wait_window_gone(dialog, timeout=5)
        desktop.wait_for("the built-in picture still in the reference", built_in_shown,
                         timeout=5)

        seen = drag(desk, app, source_program, grid_path)
        check(seen == "dropped", f"a drop of one picture file was {seen or 'not answered'}")
        desktop.wait_for("the dropped grid in the reference",
                         lambda: pick.reference_shows_grid(app), timeout=5)
        desktop.wait_for("grid squares on the board", lambda: pick.board_shows_grid(app),
                         timeout=5)

        # A picture offered as data, as image editors drag it, is taken as a dropped file is.
        reversed_png = desk.test_path("reversed grid.png")
        paste.write_grid_png(reversed_png, paste.REVERSED)
        seen = drag(desk, app, source_program, "data:image/png:" + reversed_png)
        check(seen == "dropped", f"a drop of PNG data was {seen or 'not answered'}")
        desktop.wait_for("the dropped PNG data in the reference",
                         lambda: pick.reference_shows_grid(app, paste.REVERSED), timeout=5)

        app.press_key("Escape")
        code = app.wait_exit()
        check(code == 0, f"the program ended with status {code}")


if __name__ == "__main__":
    desktop.main(test)
