"""The test display's Xlib through ctypes, for the helpers that set its keys and buttons."""

import ctypes
import sys


def open_display(tool):
    """libX11, with the calls every helper makes typed, and a connection to $DISPLAY.

    Returns (x11, display), or None after saying on standard error, as TOOL, why not."""
    try:
        x11 = ctypes.CDLL("libX11.so.6")
    except OSError as error:
        print("%s: %s" % (tool, error), file=sys.stderr)
        return None
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        print("%s: cannot open the display" % tool, file=sys.stderr)
        return None
    return x11, display


def close_display(x11, display):
    """Waits until the server has taken every request, then lets the display go."""
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)
