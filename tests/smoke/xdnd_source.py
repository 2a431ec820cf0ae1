#!/usr/bin/env python3
"""A drag source for tests, as a file manager is one: drags files over an X window with the
   XDND protocol (XdndEnter, then XdndPosition at the window's centre), prints "over", holds
   them there, then takes them away again (XdndLeave) and prints "left". Nothing is dropped.
   xdnd_source.py <window id> [hold seconds=1] [--many-types] [--text]
   --many-types offers more than three types, so that the list is read from XdndTypeList;
   --text offers plain text only, which is no file."""
import ctypes
import sys
import time

from xlib import client_message, x11

x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                    ctypes.c_ulong]
x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                   ctypes.c_ulong]
x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                      ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(ctypes.c_ulong)]
x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                             ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                             ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]

args = [a for a in sys.argv[1:] if not a.startswith("--")]
many = "--many-types" in sys.argv
text_only = "--text" in sys.argv
target = int(args[0], 0)
hold = float(args[1]) if len(args) > 1 else 1.0

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
atom = lambda name: x11.XInternAtom(display, name.encode(), 0)
root = x11.XDefaultRootWindow(display)
source = x11.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0)
x11.XSetSelectionOwner(display, atom("XdndSelection"), source, 0)

types = [atom("text/plain")] if text_only else [atom("text/uri-list")]
if many:
    types = [atom("x-special/gnome-copied-files"), atom("UTF8_STRING"), atom("text/plain")] + types
    array = (ctypes.c_ulong * len(types))(*types)
    x11.XChangeProperty(display, source, atom("XdndTypeList"), 4, 32, 0, array, len(types))


def send(name, *data):
    client_message(display, target, atom(name), *data)
    x11.XSync(display, 0)


# The target's centre in root coordinates.
ignored = ctypes.c_ulong()
gx, gy = ctypes.c_int(), ctypes.c_int()
w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
x11.XGetGeometry(display, target, ctypes.byref(ignored), ctypes.byref(gx), ctypes.byref(gy),
                 ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth))
rx, ry = ctypes.c_int(), ctypes.c_int()
x11.XTranslateCoordinates(display, target, root, w.value // 2, h.value // 2, ctypes.byref(rx),
                          ctypes.byref(ry), ctypes.byref(ignored))

version = 5
listed = [0, 0, 0] if many else (types + [0, 0, 0])[:3]
send("XdndEnter", source, (version << 24) | (1 if many else 0), *listed)
send("XdndPosition", source, 0, (rx.value << 16) | ry.value, 0, atom("XdndActionCopy"))
print("over", flush=True)
time.sleep(hold)
send("XdndLeave", source, 0)
print("left", flush=True)
x11.XCloseDisplay(display)
