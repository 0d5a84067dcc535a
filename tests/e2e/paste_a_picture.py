"""End-to-end: pictures pasted with Ctrl+V or Shift+Insert from real clipboard owners (xclip, and
owners of our own that misbehave): picture data keeps its profile, its orientation and its
animation; copied files are taken as dropped files; text, a remote address, an owner that never
answers and one that would send too much leave the board as it was."""

import os
import struct
import subprocess
import time
import zlib

import board_view
import desktop
import pick_picture_through_dialog as picking
from desktop import Pending, check

REVERSED = picking.GRID_COLOURS[::-1]


def write_grid_png(path, colours, icc=None):
    """The grid as an 8-bit RGB PNG, with an ICC profile where given."""
    rows = []
    for y in range(400):
        row = bytearray([0])
        for x in range(300):
            row += bytes(colours[(y // 100) * 3 + x // 100])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 300, 400, 8, 2, 0, 0, 0))
    if icc is not None:
        png += chunk(b"iCCP", b"display-p3\x00\x00" + zlib.compress(icc))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def set_orientation(path, orientation):
    """Puts an Exif block holding only the orientation right after the JPEG's start."""
    tiff = b"MM\x00\x2a" + struct.pack(">I", 8) + struct.pack(">H", 1)
    tiff += struct.pack(">HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack(">I", 0)
    exif = b"Exif\x00\x00" + tiff
    with open(path, "rb") as jpeg:
        data = jpeg.read()
    with open(path, "wb") as out:
        out.write(data[:2] + b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif + data[2:])


class Clipboard:
    """The desktop's clipboard, owned by one client at a time."""

    def __init__(self, desk):
        self.desk = desk
        self.owners = []

    def offered(self):
        """The types the owner names; none while an owner that keeps silent, or is just giving
        the clipboard up, leaves the question unanswered."""
        try:
            run = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"],
                                 env=self.desk.env, capture_output=True, text=True, timeout=1)
        except subprocess.TimeoutExpired:
            return []
        return run.stdout.split()

    def offer(self, kind, path):
        """xclip owns the clipboard and offers the file's bytes as the type."""
        self.owners.append(subprocess.Popen(
            ["xclip", "-quiet", "-selection", "clipboard", "-t", kind, "-i", path],
            env=self.desk.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        desktop.wait_for(f"xclip offering {kind}",
                         lambda: kind in self.offered() or _pending(self.offered()), timeout=5)

    def own(self, program, mode):
        """One of our owners takes the clipboard."""
        owner = subprocess.Popen([program, mode], env=self.desk.env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
        self.owners.append(owner)
        check(owner.stdout.readline().strip() == b"owner", f"the {mode} owner did not start")

    def close(self):
        for owner in self.owners:
            if owner.poll() is None:
                owner.kill()
            owner.wait()


def _pending(offered):
    raise Pending(f"the clipboard offers {offered}")


def built_in_shown(app, built_in):
    distance = picking.reference_distance(app, built_in)
    if distance > picking.SAME_PICTURE:
        raise Pending(f"the reference differs from the built-in picture by {distance:.1f}")
    return True


def reference_stays(app, colours, seconds=1.0):
    """The reference picture still shows the grid of these colours after a while."""
    time.sleep(seconds)
    try:
        picking.reference_shows_grid(app, colours)
    except Pending as change:
        check(False, f"the reference changed: {change}")


def test(program, owner_program, make_profile, source_dir):
    built_in = desktop.load_picture(
        os.path.join(source_dir, "assets", "built_in_picture.jpg")).block_means(7, 7)
    with desktop.Desktop() as desk:
        grid_bmp = desk.test_path("grid.bmp")
        picking.write_grid_bmp(grid_bmp)
        reversed_bmp = desk.test_path("reversed grid.bmp")
        picking.write_grid_bmp(reversed_bmp, REVERSED)
        # Stored in Display P3's numbers for the grid's colours, and tagged so: shown as the grid.
        profile = desk.test_path("display-p3.icc")
        on_p3 = subprocess.run(
            [make_profile, profile] + ["%02X%02X%02X" % c for c in picking.GRID_COLOURS],
            check=True, capture_output=True, text=True).stdout.split()
        with open(profile, "rb") as icc:
            p3_png = desk.test_path("p3.png")
            write_grid_png(p3_png, [bytes.fromhex(h) for h in on_p3], icc.read())
        # The reversed grid stored a quarter turn back, with the Exif orientation that turns it.
        turned_jpeg = desk.test_path("turned.jpg")
        desk.run("convert", reversed_bmp, "-rotate", "-90", "-quality", "95", turned_jpeg)
        set_orientation(turned_jpeg, 6)
        animation = desk.test_path("animation.gif")
        desk.run("convert", "-delay", "30", grid_bmp, reversed_bmp, "-loop", "0", animation)
        files = desk.test_path("files.txt")
        remote = desk.test_path("remote.txt")
        text = desk.test_path("text.txt")
        with open(remote, "w") as out:
            out.write("http://tavelin.example.org/grid.png\r\n")
        with open(text, "w") as out:
            out.write(grid_bmp)

        clipboard = Clipboard(desk)
        app = desk.start(program)
        try:
            clipboard.offer("image/png", p3_png)
            app.press_key("ctrl+v")
            desktop.wait_for("the pasted PNG in its profile's colours",
                             lambda: picking.reference_shows_grid(app), timeout=5)
            desktop.wait_for("its pieces on the board", lambda: picking.board_shows_grid(app),
                             timeout=5)

            # The picture on the board pasted again, from another owner: no new deal.
            board = (*board_view.cell_origin(0), 3 * picking.PIECE, 4 * picking.PIECE)
            before = app.region(*board).block_means(6, 8)
            clipboard.offer("image/png", p3_png)
            app.press_key("ctrl+v")
            time.sleep(1.0)
            after = app.region(*board).block_means(6, 8)
            moved = max(abs(a - b) for x, y in zip(before, after) for a, b in zip(x, y))
            check(moved <= 2, f"the same picture pasted again changed the board by {moved}")

            for what, kind, path in [("text", "UTF8_STRING", text),
                                     ("a remote address", "text/uri-list", remote)]:
                clipboard.offer(kind, path)
                app.press_key("ctrl+v")
                reference_stays(app, picking.GRID_COLOURS)

            clipboard.offer("image/jpeg", turned_jpeg)
            app.press_key("shift+Insert")
            desktop.wait_for("the pasted JPEG upright",
                             lambda: picking.reference_shows_grid(app, REVERSED), timeout=5)

            for mode in ["silent", "huge"]:
                clipboard.own(owner_program, mode)
                started = time.monotonic()
                app.press_key("ctrl+v")
                # The window answers while the owner does not: a right click brings the
                # built-in picture back at once, and it stays.
                app.click(*picking.REFERENCE_CENTRE, button=3)
                desktop.wait_for("the built-in picture while the owner keeps silent",
                                 lambda: built_in_shown(app, built_in), timeout=0.7)
                time.sleep(max(0.0, 2.2 - (time.monotonic() - started)))
                built_in_shown(app, built_in)
                # Answering again after the owner was given up.
                clipboard.offer("image/png", p3_png)
                app.press_key("ctrl+v")
                desktop.wait_for(f"a paste after the {mode} owner",
                                 lambda: picking.reference_shows_grid(app), timeout=5)
                took = time.monotonic() - started
                print(f"after the {mode} owner the window took a paste {took:.2f} s after the "
                      f"first press")
                # Qt's own reading would hold the window for 5 s.
                check(took < 3.5, f"the {mode} owner held the window: a paste took {took:.2f} s")
                clipboard.offer("image/jpeg", turned_jpeg)
                app.press_key("ctrl+v")
                desktop.wait_for("the JPEG again",
                                 lambda: picking.reference_shows_grid(app, REVERSED), timeout=5)

            clipboard.offer("image/gif", animation)
            app.press_key("ctrl+v")
            desktop.wait_for("the animation's first frame",
                             lambda: picking.reference_shows_grid(app), timeout=5)
            desktop.wait_for("its second frame",
                             lambda: picking.reference_shows_grid(app, REVERSED), timeout=5)

            for kind, listing, colours in [
                    ("text/uri-list", "file://" + grid_bmp + "\r\n", picking.GRID_COLOURS),
                    ("x-special/gnome-copied-files",
                     "copy\nfile://" + reversed_bmp.replace(" ", "%20"), REVERSED)]:
                with open(files, "w") as out:
                    out.write(listing)
                clipboard.offer(kind, files)
                app.press_key("ctrl+v")
                desktop.wait_for(f"the file copied as {kind}",
                                 lambda: picking.reference_shows_grid(app, colours), timeout=5)
                reference_stays(app, colours, seconds=0.7)
        finally:
            clipboard.close()
        app.press_key("Escape")
        code = app.wait_exit()
        check(code == 0, f"the program ended with status {code}")


if __name__ == "__main__":
    desktop.main(test)
