"""End-to-end: the frameless window opens centred with a dealt board and closes cleanly."""

import desktop
from desktop import Pending, check

# Centred on the 1024 x 768 screen: ((1024 - 500) / 2, (768 - 505) / 2).
EXPECTED_PLACE = (262, 131)
BOARD = (14, 88, 300, 400)
CLOSE_BUTTON = (480, 15)
MOTIF_DECORATIONS_FLAG = 0x2


def motif_hints(desk, window):
    """The five numbers of the window's _MOTIF_WM_HINTS property."""
    code, out = desk.run("xprop", "-id", str(window), "_MOTIF_WM_HINTS")
    text = out.decode(errors="replace")
    check(code == 0 and "=" in text, f"the window has no _MOTIF_WM_HINTS: {text.strip()}")
    return [int(word, 16) for word in text.split("=", 1)[1].split(",")]


def close_with_escape(app):
    app.press_key("Escape")


def close_with_button(app):
    app.click(*CLOSE_BUTTON)


CASES = [("the Esc key", close_with_escape), ("the close button", close_with_button)]


def test(program):
    with desktop.Desktop() as desk:
        for name, close in CASES:
            app = desk.start(program)
            left, top, width, height, mapped = desk.geometry(app.window)
            check((left, top) == EXPECTED_PLACE,
                  f"the window opened at {(left, top)}, not centred at {EXPECTED_PLACE}")
            check((width, height, mapped) == (desktop.WINDOW_WIDTH, desktop.WINDOW_HEIGHT, True),
                  f"the window is {width} x {height}, mapped {mapped}")
            flags, _, decorations = motif_hints(desk, app.window)[:3]
            check(flags & MOTIF_DECORATIONS_FLAG and decorations == 0,
                  f"the window asks for decorations: flags {flags:#x}, decorations "
                  f"{decorations:#x}")

            def board_dealt():
                spread = desktop.spread(app.region(*BOARD).block_means(3, 4))
                if spread < 30:
                    raise Pending(f"the board area is nearly flat (spread {spread:.0f})")
                return True

            desktop.wait_for("pieces on the board", board_dealt, timeout=5)
            close(app)
            code = app.wait_exit(timeout=5)
            check(code == 0, f"closed with {name}, the program ended with status {code}")
            check(desk.geometry(app.window) is None,
                  f"closed with {name}, the window still exists")


if __name__ == "__main__":
    desktop.main(test)
