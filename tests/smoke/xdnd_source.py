#!/usr/bin/env python3
"""A drag source for tests, as a file manager is one: drags files over an X window with the
   XDND protocol (XdndEnter, then XdndPosition at the window's centre), prints "over", holds
   them there, then takes them away again (XdndLeave) and prints "left". Nothing is dropped.
   xdnd_source.py <window id> [hold seconds=1] [--many-types] [--text] [--file=PATH...] [--drop]
   --many-types offers more than three types, so that the list is read from XdndTypeList;
   --text offers plain text only, which is no file;
   --file=PATH hands out the files' URIs to a target that asks for the dragged data (a target
   may read it as soon as the drag enters: the source answers it while it waits);
   --drop drops the files after holding them (XdndDrop), prints "dropped" and whether the
   target took them once it has said it is finished."""
import ctypes
import sys
import time
import urllib.parse

from xlib import ClientMessage, client_message, x11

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
drop = "--drop" in sys.argv
files = [a[len("--file="):] for a in sys.argv[1:] if a.startswith("--file=")]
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


x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong),
                ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong),
                ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("request", SelectionRequest),
                ("message", ClientMessage), ("pad", ctypes.c_long * 24)]


uri_list = "".join("file://" + urllib.parse.quote(f) + "\r\n" for f in files).encode()
replies = {}  # the target's answers: XdndStatus (accepted), XdndFinished


def answer(request):
    """Hands out the URI list for text/uri-list, nothing for any other type."""
    reply = SelectionNotify(type=31, display=display, requestor=request.requestor,
                            selection=request.selection, target=request.target,
                            time=request.time, property=0)
    if request.target == atom("text/uri-list") and files and request.property:
        buf = ctypes.create_string_buffer(uri_list, len(uri_list))
        x11.XChangeProperty(display, request.requestor, request.property, request.target, 8, 0,
                            buf, len(uri_list))
        reply.property = request.property
    x11.XSendEvent(display, request.requestor, 0, 0, ctypes.byref(reply))
    x11.XSync(display, 0)


def pump(seconds, until=None):
    """Answers the target for `seconds`, or until it sent the message named `until`."""
    end = time.time() + seconds
    event = Event()
    while time.time() < end and not (until and until in replies):
        while x11.XPending(display):
            x11.XNextEvent(display, ctypes.byref(event))
            if event.type == 30:  # SelectionRequest
                answer(event.request)
            elif event.type == 33:  # ClientMessage
                for name in ("XdndStatus", "XdndFinished"):
                    if event.message.message_type == atom(name):
                        replies[name] = event.message.data[1] & 1
        time.sleep(0.01)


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
pump(1.0 if files else 0)
send("XdndPosition", source, 0, (rx.value << 16) | ry.value, 0, atom("XdndActionCopy"))
pump(1.0 if files else 0, "XdndStatus")
print("over", flush=True)
if files:
    pump(hold)
else:
    time.sleep(hold)
if drop:
    send("XdndDrop", source, 0, 0)
    pump(5.0, "XdndFinished")
    print("dropped", "taken" if replies.get("XdndFinished") else "refused", flush=True)
else:
    send("XdndLeave", source, 0)
    print("left", flush=True)
x11.XCloseDisplay(display)
