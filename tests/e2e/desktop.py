"""A private X desktop for end-to-end tests: Xvfb, the program, screenshots and input."""

import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

import storage
import x_client

SCREEN_WIDTH = 1024
SCREEN_HEIGHT = 768
WINDOW_WIDTH = 500
WINDOW_HEIGHT = 505
POLL_SECONDS = 0.05
# xdotool's click waits 100 ms after each click unless told otherwise.
CLICK = ("click", "--delay", "0")


class Failure(AssertionError):
    """A check of the program's visible behaviour did not hold."""


class Pending(Exception):
    """Raised by a probe that is not satisfied yet; its text tells what it saw."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=10.0):
    """Polls probe until it returns a true value, which is returned.

    A probe may raise Pending to say what it saw; the last such text ends up
    in the failure message when the time is up.
    """
    deadline = time.monotonic() + timeout
    seen = ""
    while True:
        try:
            result = probe()
            if result:
                return result
        except Pending as pending:
            seen = str(pending)
        if time.monotonic() >= deadline:
            detail = f"; last seen: {seen}" if seen else ""
            raise Failure(f"timed out after {timeout:g} s waiting for {what}{detail}")
        time.sleep(POLL_SECONDS)


class Image:
    """An RGB picture held as rows of 3-byte pixels."""

    def __init__(self, width, height, data):
        check(len(data) == width * height * 3, "picture data does not match its size")
        self.width = width
        self.height = height
        self.data = data

    def crop(self, left, top, width, height):
        check(left >= 0 and top >= 0 and left + width <= self.width
              and top + height <= self.height,
              f"region {width}x{height}+{left}+{top} lies outside the picture")
        rows = []
        for y in range(top, top + height):
            at = (y * self.width + left) * 3
            rows.append(self.data[at:at + width * 3])
        return Image(width, height, b"".join(rows))

    def block_means(self, across, down):
        """Mean colours of an across x down grid of blocks, row by row.

        Block edges are spread proportionally, so the grids of a picture and of
        the same picture scaled to another size cover matching parts.
        """
        means = []
        for j in range(down):
            y0, y1 = self.height * j // down, self.height * (j + 1) // down
            for i in range(across):
                x0, x1 = self.width * i // across, self.width * (i + 1) // across
                sums = [0, 0, 0]
                for y in range(y0, y1):
                    row = self.data[(y * self.width + x0) * 3:(y * self.width + x1) * 3]
                    for channel in range(3):
                        sums[channel] += sum(row[channel::3])
                count = (x1 - x0) * (y1 - y0)
                means.append(tuple(s / count for s in sums))
        return means


def parse_ppm(raw):
    """Decodes a binary (P6) PPM file with 8-bit samples."""
    fields = []
    at = 0
    while len(fields) < 4:
        while raw[at:at + 1].isspace():
            at += 1
        if raw[at:at + 1] == b"#":
            at = raw.index(b"\n", at) + 1
            continue
        end = at
        while not raw[end:end + 1].isspace():
            end += 1
        fields.append(raw[at:end])
        at = end
    check(fields[0] == b"P6" and fields[3] == b"255", f"not an 8-bit P6 PPM: {fields}")
    width, height = int(fields[1]), int(fields[2])
    at += 1
    return Image(width, height, raw[at:at + width * height * 3])


def load_picture(path):
    """Any picture file ImageMagick can read, as an Image."""
    out = subprocess.run(["convert", path, "-strip", "-depth", "8", "ppm:-"],
                         check=True, capture_output=True, timeout=30).stdout
    return parse_ppm(out)


def thumbnail_distance(first, second):
    """Mean absolute difference of two equally long lists of mean colours."""
    total = sum(abs(a - b) for p, q in zip(first, second) for a, b in zip(p, q))
    return total / (3 * len(first))


def spread(means):
    """How far a list of colours strays from one flat colour: the largest channel range."""
    return max(max(c[k] for c in means) - min(c[k] for c in means) for k in range(3))


class Program:
    """The program under test, running on the desktop, with its main window found."""

    def __init__(self, desktop, process, log_path):
        self.desktop = desktop
        self.process = process
        self.log_path = log_path
        self.window = None
        self.left = self.top = 0

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()[-2000:]

    def find_window(self, timeout=15.0):
        def probe():
            if self.process.poll() is not None:
                raise Failure(f"the program ended with status {self.process.returncode} "
                              f"before its window appeared; output:\n{self.log()}")
            sizes = []
            scale = self.desktop.scale
            for window in self.desktop.search("^Tavelin$"):
                geometry = self.desktop.geometry(window)
                if geometry and geometry[2:4] == (WINDOW_WIDTH * scale, WINDOW_HEIGHT * scale):
                    return window, geometry
                sizes.append(geometry)
            raise Pending(f"windows named Tavelin: {sizes}")

        self.window, geometry = wait_for("the 500 x 505 window named Tavelin", probe, timeout)
        self.left, self.top = geometry[0], geometry[1]
        return geometry

    def screen_point(self, x, y):
        """The screen pixel of a window point; the window measures in its own pixels, which
        a scaled screen shows as scale x scale."""
        scale = self.desktop.scale
        return self.left + x * scale, self.top + y * scale

    def click(self, x, y, button=1):
        """Moves the pointer to a window point and clicks there."""
        sx, sy = self.screen_point(x, y)
        self.desktop.xdotool("mousemove", str(sx), str(sy), *CLICK, str(button))

    def click_all(self, points, pause=0.04):
        """Clicks window points in order, with a short pause after each."""
        words = []
        for x, y in points:
            sx, sy = self.screen_point(x, y)
            words += ["mousemove", str(sx), str(sy), *CLICK, "1", "sleep", str(pause)]
        if words:
            self.desktop.xdotool(*words)

    def region(self, left, top, width, height, shot=None):
        """A window region of a screenshot (a new one unless given), in screen pixels."""
        shot = shot or self.desktop.screenshot()
        scale = self.desktop.scale
        return shot.crop(*self.screen_point(left, top), width * scale, height * scale)

    def press_key(self, key, window=None):
        """Focuses a window of the program (the main one unless given) and types a key."""
        self.desktop.focus(window or self.window)
        self.desktop.xdotool("key", key)

    def wait_exit(self, timeout=10.0):
        def probe():
            return self.process.poll() is not None

        wait_for("the program to end", probe, timeout)
        return self.process.returncode


class Desktop:
    """An Xvfb screen of its own with a throw-away home; ends everything it started. Its programs
    see the desktop session's variables (GNOME's unless told otherwise; None for none) and the
    XDG folders for settings, caches, data, state and the session's runtime, all below HOME; at
    the end of a test that passed, they must have stored nothing there. With a scale other than
    1, Qt programs draw everything that many times larger: told by Qt's QT_SCALE_FACTOR, or with
    by_dpi by the display's Xft.dpi resource, as desktops tell them."""

    def __init__(self, width=SCREEN_WIDTH, height=SCREEN_HEIGHT, scale=1, by_dpi=False,
                 session=storage.GNOME_ON_XORG):
        for tool in ("Xvfb", "xdotool", "xprop", "xwininfo", "import", "convert"):
            check(shutil.which(tool), f"{tool} is not installed")
        self.folder = tempfile.TemporaryDirectory(prefix="tavelin-e2e-")
        self.home = self.folder.name
        self.processes = []
        self.programs = []
        self.display = None
        self.env = None
        self.xdg_folders = {}
        self.test_paths = []
        self.width, self.height, self.scale, self.by_dpi = width, height, scale, by_dpi
        self.session = session or {}

    def __enter__(self):
        try:
            self._start_server()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, kind, value, trace):
        stored = storage.stored(self) if kind is None and self.display else []
        if (kind is not None or stored) and self.display:
            self._keep_screenshot()
            for program in self.programs:
                if program.log():
                    print(f"output of the program:\n{program.log()}", file=sys.stderr)
        self.close()
        check(not stored, f"the programs stored in HOME: {stored}")
        return False

    def test_path(self, name):
        """A path in HOME for a file or folder of the test's own, which the check that the
        programs stored nothing passes over, with everything below it."""
        path = os.path.join(self.home, name)
        self.test_paths.append(path)
        return path

    def _start_server(self):
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(server)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                ready, _, _ = select.select([pipe], [], [], max(left, 0))
                check(ready, "Xvfb did not report its display number within 15 s")
                chunk = os.read(pipe.fileno(), 16)
                check(chunk, f"Xvfb ended with status {server.poll()} before it was ready")
                number += chunk
        self.display = ":" + number.decode().strip()
        folders = self.xdg_folders
        for name in ("config", "cache", "data", "state", "runtime"):
            folders[name] = os.path.join(self.home, name)
            os.makedirs(folders[name], mode=0o700)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "QT_", "WAYLAND", "LC_"))}
        env.update(DISPLAY=self.display, HOME=self.home, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=folders["config"],
                   XDG_CACHE_HOME=folders["cache"], XDG_DATA_HOME=folders["data"],
                   XDG_STATE_HOME=folders["state"], XDG_RUNTIME_DIR=folders["runtime"],
                   **self.session)
        if self.scale != 1 and self.by_dpi:
            x_client.set_resources(self.display, f"Xft.dpi:\t{96 * self.scale}\n")
        elif self.scale != 1:
            env.update(QT_SCALE_FACTOR=str(self.scale))
        self.env = env

    def _keep_screenshot(self):
        """Leaves the screen of a failed test beside its output, for whoever reads it."""
        name = os.path.splitext(os.path.basename(sys.argv[0]))[0] + "-failure.png"
        try:
            subprocess.run(["import", "-window", "root", name], env=self.env, timeout=10,
                           capture_output=True)
            print(f"screen at the failure: {os.path.abspath(name)}", file=sys.stderr)
        except (OSError, subprocess.SubprocessError):
            pass

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()
        self.processes.clear()
        self.folder.cleanup()

    def start(self, program):
        """Starts the program and waits for its main window."""
        log_path = os.path.join(self.home, f"program-{len(self.processes)}.log")
        with open(log_path, "wb") as log:
            process = subprocess.Popen([program], env=self.env, cwd=self.home,
                                       stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT)
        self.processes.append(process)
        started = Program(self, process, log_path)
        self.programs.append(started)
        started.find_window()
        return started

    def run(self, *command, timeout=20):
        done = subprocess.run(command, env=self.env, capture_output=True, timeout=timeout)
        return done.returncode, done.stdout

    def xdotool(self, *words):
        code, out = self.run("xdotool", *words)
        check(code == 0, f"xdotool {' '.join(words[:4])} ... failed with status {code}")
        return out.decode()

    def search(self, name):
        """Ids of the windows whose title matches a regular expression."""
        _, out = self.run("xdotool", "search", "--name", name)
        return [int(word) for word in out.split()]

    def geometry(self, window):
        """(left, top, width, height, mapped) of a window, or None once it is gone."""
        code, out = self.run("xwininfo", "-id", str(window))
        if code != 0:
            return None
        text = out.decode(errors="replace")

        def field(label):
            return int(re.search(label + r":\s+(-?\d+)", text).group(1))

        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height"), "IsViewable" in text)

    def wait_window(self, title, timeout=10.0):
        """The first mapped window whose title matches, once there is one."""
        def probe():
            mapped = [w for w in self.search(title) if (self.geometry(w) or [0] * 5)[4]]
            return mapped[0] if mapped else None

        return wait_for(f"a window titled {title}", probe, timeout)

    def wait_window_gone(self, window, timeout=10.0):
        def probe():
            geometry = self.geometry(window)
            return geometry is None or not geometry[4]

        wait_for(f"window {window} to close", probe, timeout)

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", str(window))

    def wait_active(self, window, timeout=10.0):
        """Waits until the program has made the window the active one, so that keys typed next
        reach it as it expects them: the window a window manager names, or with none running, as
        on this display, the one with the keyboard focus."""
        def probe():
            code, out = self.run("xdotool", "getactivewindow")
            if code != 0:
                code, out = self.run("xdotool", "getwindowfocus")
            if code != 0 or out.split() != [str(window).encode()]:
                raise Pending(f"the active window is {out.decode().strip() or 'none'}")
            return True

        wait_for(f"window {window} to become active", probe, timeout)

    def type_text(self, text):
        self.xdotool("type", "--delay", "5", text)

    def screenshot(self):
        code, out = self.run("import", "-window", "root", "-depth", "8", "ppm:-")
        check(code == 0, f"import could not take a screenshot (status {code})")
        return parse_ppm(out)


def main(test):
    """Runs a test function with the program path from the command line; exits 0 on success."""
    started = time.monotonic()
    try:
        test(*sys.argv[1:])
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"passed in {time.monotonic() - started:.1f} s")
