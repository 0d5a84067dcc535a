"""What a desktop session tells its programs, and what the programs stored in the home folder."""

import os

# What Debian 12's "GNOME on Xorg" session tells its programs. Qt 6.4 then loads its GTK 3
# platform theme (package qt6-gtk-platformtheme, which Debian's libqt6gui6 recommends), or its own
# GNOME theme where that is not installed.
GNOME_ON_XORG = {"XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_DESKTOP": "gnome-xorg",
                 "DESKTOP_SESSION": "gnome-xorg", "XDG_SESSION_TYPE": "x11"}


def stored_paths(home, made=(), kept=()):
    """Every file and folder below home, as paths relative to it, but those in made (whose
    contents still count) and those in kept with everything below them."""
    found = []
    for root, folders, files in os.walk(home):
        for name in folders + files:
            path = os.path.join(root, name)
            if path in made or any(path == k or path.startswith(k + os.sep) for k in kept):
                continue
            found.append(os.path.relpath(path, home))
    return sorted(found)


def stored(desk):
    """What the programs of a desktop stored in HOME and its XDG folders, as paths relative to
    HOME; the programs' output, which the harness keeps there, and the test's own files aside.
    The runtime folder is passed over: it holds the session's live sockets and flags (GTK's reads
    of its settings leave dconf's there), and is emptied when the session ends."""
    made = set(desk.xdg_folders.values()) | {program.log_path for program in desk.programs}
    kept = [desk.xdg_folders["runtime"], *desk.test_paths]
    return stored_paths(desk.home, made, kept)
