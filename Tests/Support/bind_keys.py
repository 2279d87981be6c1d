#!/usr/bin/env python3
"""Gives each character of TEXT that the keymap of $DISPLAY lacks a key of its own.

Usage: bind_keys.py TEXT

xdotool types a character the keymap lacks by binding it to one spare key, pressing that key and,
after its delay, taking the binding back; the next such character goes onto the same key. A
window reads which character a key means only as it handles the key, so a window slower than the
delay reads the next binding's character, or none. With every character of TEXT on a key of its
own before xdotool starts, xdotool finds them in the keymap and binds nothing.

The keys taken are the highest with nothing on them, so that the lowest, which xdotool takes for
its own bindings, stays free. They stay bound for the rest of the display's life: a window may
still be reading the last of them after the typing ends, and no test relies on them being free.
Exits 1 where the display cannot be opened or has too few free keys left (saying which).
"""

import ctypes
import sys

from test_display import close_display, open_display


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    opened = open_display("bind_keys")
    if not opened:
        return 1
    x11, display = opened
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    low, high = ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
    per = ctypes.c_int()
    count = high.value - low.value + 1
    table = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
    keys = {code: [table[(code - low.value) * per.value + i] for i in range(per.value)]
            for code in range(low.value, high.value + 1)}
    x11.XFree(table)

    # A character beyond Latin-1 is the keysym of its code point with 0x01000000 set, as xdotool
    # names it; one the keymap has under its older keysym (a kana one, say) is found by xdotool too,
    # but only this form is looked for here, so such a character may get a second key: harmless.
    bound = {sym for syms in keys.values() for sym in syms if sym}
    wanted = []
    for character in sys.argv[1]:
        point = ord(character)
        sym = point if point < 0x100 else 0x01000000 | point
        if sym not in bound and sym not in wanted:
            wanted.append(sym)
    free = [code for code in sorted(keys, reverse=True) if not any(keys[code])]
    # One free key is left for xdotool's own bindings.
    if len(wanted) > len(free) - 1:
        print("bind_keys: %d characters to bind, %d free keys" % (len(wanted), len(free)), file=sys.stderr)
        close_display(x11, display)
        return 1
    for sym, code in zip(wanted, free):
        one = (ctypes.c_ulong * 1)(sym)
        x11.XChangeKeyboardMapping(display, code, 1, one, 1)
    close_display(x11, display)
    return 0


if __name__ == "__main__":
    sys.exit(main())
