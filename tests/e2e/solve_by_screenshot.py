"""End-to-end: read the shuffled board off the screen, solve it by clicks, get congratulated."""

import os

import board_view
import desktop
import solver
from desktop import Pending, check

STATUS = (14, 59, 472, 24)
BOARD = (14, 88, 300, 400)
CLICKS_BETWEEN_READS = 8
CONGRATULATION = "^恭喜$"
# The whole picture squeezed over the board against the picture itself, in
# blocks of 50 x 50 screen pixels: about 4. An empty bottom-right cell alone
# adds about 8, a shuffled board far more.
WHOLE_PICTURE_DISTANCE = 7


def changed_pixels(first, second):
    return sum(1 for at in range(0, len(first.data), 3)
               if first.data[at:at + 3] != second.data[at:at + 3])


def text_pixels(status):
    """Pixels inside the status line's one-pixel edge that are not its white."""
    inside = status.crop(1, 1, status.width - 2, status.height - 2)
    return sum(1 for at in range(0, len(inside.data), 3) if min(inside.data[at:at + 3]) < 200)


def test(program, source_dir):
    picture = desktop.load_picture(os.path.join(source_dir, "assets", "built_in_picture.jpg"))
    matcher = board_view.PieceMatcher(picture)
    with desktop.Desktop() as desk:
        app = desk.start(program)
        board = desktop.wait_for("a board of eleven pieces and an empty cell",
                                 lambda: matcher.read_board(app))
        spare = matcher.read_spare(app)
        check(spare == 12, f"the spare slot shows piece {spare}, not the bottom-right one")
        status_at_start = app.region(*STATUS)

        clicks = solver.solve(board)
        if not clicks:
            # The shuffle left the board solved: a press that moves nothing finishes it.
            app.click(*board_view.cell_centre(0))
        for done in range(0, len(clicks), CLICKS_BETWEEN_READS):
            chunk = clicks[done:done + CLICKS_BETWEEN_READS]
            app.click_all([board_view.cell_centre(cell) for cell in chunk])
            board = solver.apply_clicks(board, chunk)
            if done + len(chunk) == len(clicks):
                break
            expected = board

            def board_as_expected():
                seen = matcher.read_board(app)
                if seen != expected:
                    raise Pending(f"cells show {seen}")
                return True

            desktop.wait_for(f"the board {expected} after {done + len(chunk)} of "
                             f"{len(clicks)} clicks", board_as_expected, timeout=5)
            check(not desk.search(CONGRATULATION),
                  f"congratulated with the board {expected} still unsolved")
            check(changed_pixels(app.region(*STATUS), status_at_start) > 0,
                  "the status line still shows its start caption after the first moves")

        box = desk.wait_window(CONGRATULATION)
        status = app.region(*STATUS)
        check(changed_pixels(status, status_at_start) > 20 and text_pixels(status) > 50,
              "the status line does not show the time and moves at the finish")
        app.press_key("Return", box)
        desk.wait_window_gone(box)

        whole = picture.block_means(6, 8)
        corner_left, corner_top = board_view.cell_origin(solver.CELLS - 1)

        def complete_picture_shown():
            shot = desk.screenshot()
            distance = desktop.thumbnail_distance(
                app.region(*BOARD, shot).block_means(6, 8), whole)
            corner = matcher.identify(app.region(corner_left, corner_top, board_view.TILE,
                                                 board_view.TILE, shot))
            spare = matcher.read_spare(app, shot)
            if distance > WHOLE_PICTURE_DISTANCE or corner != 12 or spare:
                raise Pending(f"the board differs from the picture by {distance:.1f}, "
                              f"its bottom-right cell shows piece {corner}, the spare slot "
                              f"piece {spare}")
            return True

        desktop.wait_for("the complete picture over the board and nothing beside it",
                         complete_picture_shown, timeout=5)
        app.press_key("Escape")
        code = app.wait_exit()
        check(code == 0, f"the program ended with status {code}")


if __name__ == "__main__":
    desktop.main(test)
