#!/usr/bin/env python3
"""Asks an X window to close, as a window manager's close button does (WM_DELETE_WINDOW).
   close_window.py <window id>"""
import sys

from xlib import client_message, x11

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
window = int(sys.argv[1])
client_message(display, window, x11.XInternAtom(display, b"WM_PROTOCOLS", 0),
               x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0), 0)  # CurrentTime
x11.XFlush(display)
x11.XCloseDisplay(display)
