"""End-to-end: an X session manager's plain save leaves the window; the session's end folds it.

At a log-off that may ask the user the window folds while the session manager waits; at one
that may not, it folds when the session manager tells the program to end.

The session manager is tests/e2e/session_manager.cpp: the program finds it through
SESSION_MANAGER, as under a desktop's session.
"""

import queue
import subprocess
import threading
import time

import desktop
from desktop import check

FOLDED = (200, 30)


class SessionManager:
    """The session manager's process, its orders and its reports."""

    def __init__(self, path, env):
        self.process = subprocess.Popen([path], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)
        self.reports = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.network_ids = self.expect("listening").split(" ", 1)[1]

    def _read(self):
        for line in self.process.stdout:
            self.reports.put(line.strip())

    def order(self, word):
        self.process.stdin.write(word + "\n")
        self.process.stdin.flush()

    def expect(self, wanted, timeout=10.0):
        """Reports up to the first that starts with the word, which is returned."""
        seen = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                line = self.reports.get(timeout=max(deadline - time.monotonic(), 0.01))
            except queue.Empty:
                break
            if line.startswith(wanted):
                return line
            seen.append(line)
        raise desktop.Failure(f"the session manager never reported {wanted}; it reported {seen}")

    def close(self):
        self.process.kill()
        self.process.wait()


def size(desk, app):
    geometry = desk.geometry(app.window)
    return geometry[2:4] if geometry else None


def sizes_until_gone(desk, app):
    """The window's sizes, read as fast as xwininfo allows, until it is gone."""
    seen = []
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and (now := size(desk, app)):
        seen.append(now)
    return seen


def forced_logout(desk, manager, program):
    app = desk.start(program)
    manager.expect("registered")
    manager.order("forced-logout")
    check(manager.expect("save-yourself-done") == "save-yourself-done 1",
          "the program failed the save at a forced end of the session")
    check(size(desk, app) == (desktop.WINDOW_WIDTH, desktop.WINDOW_HEIGHT),
          f"before the session manager said to end, the window is {size(desk, app)}")
    manager.order("die")
    seen = sizes_until_gone(desk, app)
    check(any(h < desktop.WINDOW_HEIGHT for _, h in seen),
          f"told to end, the window went without a fold: sizes seen {seen[:5]}")
    code = app.wait_exit(timeout=5)
    check(code == 0, f"told to end, the program ended with status {code}")


def test(program, session_manager):
    with desktop.Desktop() as desk:
        manager = SessionManager(session_manager, desk.env)
        try:
            desk.env["SESSION_MANAGER"] = manager.network_ids
            forced_logout(desk, manager, program)
            manager.expect("closed")

            app = desk.start(program)
            manager.expect("registered")

            manager.order("save")
            check(manager.expect("save-yourself-done") == "save-yourself-done 1",
                  "the program failed the plain save")
            time.sleep(0.5)
            check(size(desk, app) == (desktop.WINDOW_WIDTH, desktop.WINDOW_HEIGHT),
                  f"after a plain save of the session the window is {size(desk, app)}")

            manager.order("logout")
            manager.expect("interact-request")
            check(manager.expect("interact-done") == "interact-done 0",
                  "the program cancelled the end of the session")
            check(manager.expect("save-yourself-done") == "save-yourself-done 1",
                  "the program failed the save at the end of the session")
            check(size(desk, app) == FOLDED,
                  f"at the end of the session the window is {size(desk, app)}, not folded")

            manager.order("die")
            code = app.wait_exit(timeout=5)
            check(code == 0, f"told to end, the program ended with status {code}")
        finally:
            manager.close()


if __name__ == "__main__":
    desktop.main(test)
