"""End-to-end: a window manager's close request, sent by another X client, folds and ends."""

import time

import desktop
import x_client
from desktop import check


def test(program):
    with desktop.Desktop() as desk:
        app = desk.start(program)
        sizes = []
        x_client.send_delete_window(desk.display, app.window)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            geometry = desk.geometry(app.window)
            if geometry is None:
                break
            sizes.append(geometry[2:4])
        code = app.wait_exit(timeout=5)
        check(code == 0, f"after the close request the program ended with status {code}")
        check(desk.geometry(app.window) is None, "the window still exists")
        folded = [size for size in sizes if size[1] < desktop.WINDOW_HEIGHT]
        check(folded, f"the window never became lower before it went: sizes seen {sizes[:5]}")
        check(all(later[1] <= earlier[1] for earlier, later in zip(sizes, sizes[1:])),
              f"the window grew again while it folded: {sizes}")
        print(f"{len(sizes)} sizes seen while folding, from {sizes[0]} to {sizes[-1]}")


if __name__ == "__main__":
    desktop.main(test)
