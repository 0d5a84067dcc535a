"""End-to-end: the re-shuffle button under a real pointer, wherever the press began."""

import os
import time

import desktop
from desktop import Pending, check

BUTTON = (426, 410, 60, 60)
ON_BUTTON = (456, 440)
BESIDE = (420, 440)
BOARD = (14, 88, 300, 400)
LOOKS = ("normal", "hover", "pressed")
# Mean colours of 3 x 4 blocks of the board: a new shuffle moves them by far more than this.
SAME_BOARD = 2.0


def look_of(app, looks):
    """The look whose picture the button's screen region is nearest to."""
    shown = app.region(*BUTTON).block_means(6, 6)
    distances = {name: desktop.thumbnail_distance(shown, means) for name, means in looks.items()}
    return min(distances, key=distances.get)


def wait_look(app, looks, wanted, step):
    def probe():
        seen = look_of(app, looks)
        if seen != wanted:
            raise Pending(f"the button looks {seen}")
        return True

    desktop.wait_for(f"the {wanted} button {step}", probe, timeout=3)


def board(app):
    return app.region(*BOARD).block_means(3, 4)


def pointer(desk, app, *words):
    """xdotool words with window points turned into screen points."""
    out = []
    for word in words:
        if isinstance(word, tuple):
            out += [str(v) for v in app.screen_point(*word)]
        else:
            out.append(word)
    desk.xdotool(*out)


def test(program, source_dir):
    looks = {name: desktop.load_picture(os.path.join(
        source_dir, "assets", f"reshuffle_{name}.{'png' if name == 'hover' else 'jpg'}"))
        .block_means(6, 6) for name in LOOKS}
    with desktop.Desktop() as desk:
        app = desk.start(program)
        desktop.wait_for("a dealt board", lambda: desktop.spread(board(app)) > 30, timeout=5)
        paths = [
            ("pressed beside it, moved onto it", [BESIDE], [ON_BUTTON], True),
            ("pressed on it, moved off and back", [ON_BUTTON], [BESIDE, ON_BUTTON], True),
            ("pressed on it, moved off", [ON_BUTTON], [BESIDE], False),
        ]
        for name, (start,), moves, clicks in paths:
            before = board(app)
            pointer(desk, app, "mousemove", start, "mousedown", "1")
            for at in moves:
                pointer(desk, app, "mousemove", at)
                wait_look(app, looks, "pressed" if at == ON_BUTTON else "normal", f"({name})")
            pointer(desk, app, "mouseup", "1")
            if clicks:
                desktop.wait_for(f"a new shuffle after the release ({name})",
                                 lambda: desktop.thumbnail_distance(board(app), before)
                                 > SAME_BOARD, timeout=3)
                wait_look(app, looks, "hover", f"after the click ({name})")
            else:
                time.sleep(0.5)
                moved = desktop.thumbnail_distance(board(app), before)
                check(moved <= SAME_BOARD, f"{name}: released off the button, the board "
                      f"changed by {moved:.1f}")
            pointer(desk, app, "mousemove", (10, 40))


if __name__ == "__main__":
    desktop.main(test)
