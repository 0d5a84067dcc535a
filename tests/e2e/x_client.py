"""Another X client of the test's display: sends a window the window manager's close request,
sets the display's X resources as a desktop's settings daemon does, and announces the screen's
colour profile as a colour manager does."""

import ctypes
import ctypes.util

CLIENT_MESSAGE = 33
NO_EVENT_MASK = 0
CURRENT_TIME = 0
XA_CARDINAL = 6
XA_STRING = 31
PROP_MODE_REPLACE = 0


class ClientMessage(ctypes.Structure):
    """Xlib's XClientMessageEvent with 32-bit data."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    """Xlib's XEvent: any event fits in 24 longs."""
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def _xlib():
    name = ctypes.util.find_library("X11")
    if not name:
        raise OSError("libX11 is not installed")
    lib = ctypes.CDLL(name)
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(Event)]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_char_p,
                                    ctypes.c_int]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return lib


def send_delete_window(display_name, window):
    """Sends WM_PROTOCOLS / WM_DELETE_WINDOW to the window, as a window manager's close does."""
    xlib = _xlib()
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise OSError(f"cannot open display {display_name}")
    try:
        event = Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = CURRENT_TIME
        if not xlib.XSendEvent(display, window, 0, NO_EVENT_MASK, ctypes.byref(event)):
            raise OSError("XSendEvent refused the close request")
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


def _set_root_property(display_name, name, kind, data):
    xlib = _xlib()
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise OSError(f"cannot open display {display_name}")
    try:
        xlib.XChangeProperty(display, xlib.XDefaultRootWindow(display),
                             xlib.XInternAtom(display, name, 0), kind, 8,
                             PROP_MODE_REPLACE, data, len(data))
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


def set_resources(display_name, text):
    """Replaces the display's X resources (the root window's RESOURCE_MANAGER), which
    programs read at start: "Xft.dpi: 192" asks them to draw at 200 %."""
    _set_root_property(display_name, b"RESOURCE_MANAGER", XA_STRING, text.encode())


def set_screen_profile(display_name, icc, monitor=0):
    """Announces the ICC profile of a monitor's colours as colour managers do: the first
    monitor's as the root window's _ICC_PROFILE, the others' as _ICC_PROFILE_1, _ICC_PROFILE_2,
    ...; empty bytes announce none."""
    name = b"_ICC_PROFILE" + (b"_%d" % monitor if monitor else b"")
    _set_root_property(display_name, name, XA_CARDINAL, icc)
