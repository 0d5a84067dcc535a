"""End-to-end: on a screen whose colour manager announces a Display P3 profile, a picture the
player picks shows in the screen's colours, while the window's own pictures stay as drawn; on a
screen that announces none, the picture's numbers are shown as they are. A profile announced
while the program runs counts at once for the monitor it names, and only for it."""

import subprocess
import time

import desktop
import pick_picture_through_dialog as picking
import solver
import x_client
from board_view import SPARE_LEFT, SPARE_TOP
from desktop import Pending, check

# The window's own pictures: the close button, the reshuffle button and the background between.
SKIN = [(465, 0, 30, 30), (426, 410, 60, 60), (320, 40, 140, 50)]


def skin(app):
    shot = app.desktop.screenshot()
    return [app.region(*area, shot).block_means(6, 6) for area in SKIN]


def shown_grid(desk, program, picture, colours, profile=None):
    """Starts the program, picks the picture, waits until the reference shows the colours;
    gives what the window's own pictures look like."""
    if profile is not None:
        with open(profile, "rb") as icc:
            x_client.set_screen_profile(desk.display, icc.read())
    app = desk.start(program)
    dialog = picking.open_dialog(desk, app)
    desk.type_text(picture)
    picking.confirm(desk, dialog)
    desktop.wait_for("the picture in the screen's colours",
                     lambda: picking.reference_shows_grid(app, colours), timeout=5)
    looks = skin(app)
    app.press_key("Escape")
    code = app.wait_exit()
    check(code == 0, f"the program ended with status {code}")
    return looks


def spare_shows(app, colour):
    seen = app.region(SPARE_LEFT + 45, SPARE_TOP + 45, 9, 9).block_means(1, 1)[0]
    if not picking.near(seen, colour):
        raise Pending(f"the spare piece shows {seen}")
    return True


def follows_changes(desk, program, picture, on_p3, profile):
    """Profiles announced while the program runs: the second monitor's changes nothing on this
    desktop of one; the first one's turns the reference picture and the pieces at once, and
    taking it away turns them back. Gives how long the change took to show, in seconds."""
    with open(profile, "rb") as icc:
        p3 = icc.read()
    x_client.set_screen_profile(desk.display, b"")
    app = desk.start(program)
    dialog = picking.open_dialog(desk, app)
    desk.type_text(picture)
    picking.confirm(desk, dialog)
    desktop.wait_for("the picture as it is", lambda: picking.reference_shows_grid(app), timeout=5)

    x_client.set_screen_profile(desk.display, p3, monitor=1)
    time.sleep(0.5)
    try:
        picking.reference_shows_grid(app)
    except Pending as change:
        check(False, f"another monitor's profile changed the window: {change}")

    started = time.monotonic()
    x_client.set_screen_profile(desk.display, p3)
    desktop.wait_for("the picture in the new colours",
                     lambda: picking.reference_shows_grid(app, on_p3)
                     and spare_shows(app, on_p3[solver.CELLS - 1]), timeout=5)
    took = time.monotonic() - started

    x_client.set_screen_profile(desk.display, b"")
    desktop.wait_for("the picture as it is again",
                     lambda: picking.reference_shows_grid(app)
                     and spare_shows(app, picking.GRID_COLOURS[solver.CELLS - 1]), timeout=5)
    app.press_key("Escape")
    code = app.wait_exit()
    check(code == 0, f"the program ended with status {code}")
    x_client.set_screen_profile(desk.display, b"", monitor=1)
    return took


def test(program, make_profile):
    with desktop.Desktop() as desk:
        picture = desk.test_path("grid.bmp")
        picking.write_grid_bmp(picture)
        profile = desk.test_path("display-p3.icc")
        wanted = subprocess.run(
            [make_profile, profile] + ["%02X%02X%02X" % colour for colour in picking.GRID_COLOURS],
            check=True, capture_output=True, text=True).stdout.split()
        on_p3 = [tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4)) for hex_colour in wanted]
        moved = sum(not picking.near(a, b) for a, b in zip(on_p3, picking.GRID_COLOURS))
        check(moved >= 6, f"only {moved} grid colours differ on the P3 screen")

        as_drawn = shown_grid(desk, program, picture, picking.GRID_COLOURS)
        on_screen = shown_grid(desk, program, picture, on_p3, profile)
        for area, before, after in zip(SKIN, as_drawn, on_screen):
            gap = max(abs(a - b) for mean_a, mean_b in zip(before, after)
                      for a, b in zip(mean_a, mean_b))
            check(gap <= 1, f"the window's own picture at {area} changed by {gap}")

        took = follows_changes(desk, program, picture, on_p3, profile)
        print(f"a new profile showed within {took * 1000:.0f} ms (screenshots included)")


if __name__ == "__main__":
    desktop.main(test)
