#!/usr/bin/env python3
"""Releases every key and pointer button of the display named by $DISPLAY that is held down.

A test's xdotool that sends a key to a window which that key closes (Return or Escape to a
dialog, Ctrl+Q to a program) dies between the press and the release: the release goes to a
window that is gone (BadWindow), and the key stays down. The test display never resets, so the
key would stay down for every later test, and repeat into it. Each test that uses the display
calls this first.

Prints what it released on standard error; exits 1, saying why, when the display cannot be opened.
"""

import ctypes
import sys

from test_display import close_display, open_display


def main():
    opened = open_display("release_input")
    if not opened:
        return 1
    x11, display = opened
    try:
        xtst = ctypes.CDLL("libXtst.so.6")
    except OSError as error:
        print("release_input: %s" % error, file=sys.stderr)
        x11.XCloseDisplay(display)
        return 1
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    keys = ctypes.create_string_buffer(32)
    x11.XQueryKeymap(display, keys)
    released = []
    for code in range(8, 256):
        if keys.raw[code // 8] >> (code % 8) & 1:
            xtst.XTestFakeKeyEvent(display, code, 0, 0)
            released.append("key %d" % code)
    window = ctypes.c_ulong()
    position = ctypes.c_int()
    mask = ctypes.c_uint()
    x11.XQueryPointer(display, x11.XDefaultRootWindow(display), ctypes.byref(window), ctypes.byref(window),
                      ctypes.byref(position), ctypes.byref(position), ctypes.byref(position),
                      ctypes.byref(position), ctypes.byref(mask))
    for button in range(1, 6):
        if mask.value & (1 << (7 + button)):
            xtst.XTestFakeButtonEvent(display, button, 0, 0)
            released.append("button %d" % button)
    close_display(x11, display)
    if released:
        print("release_input: released what was left held down: %s" % ", ".join(released), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
