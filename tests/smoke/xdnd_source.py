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

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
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
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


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
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = target
    event.message_type = atom(name)
    event.format = 32
    for i, v in enumerate(data):
        event.data[i] = v
    x11.XSendEvent(display, target, 0, 0, ctypes.byref(event))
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
