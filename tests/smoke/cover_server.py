#!/usr/bin/env python3
"""A loopback stand-in for the thumbnail service of the smoke test: the Super Nintendo
repository's listings and the box art PNG files of a folder, everything else 404. Listens on
127.0.0.1 only, writes its port to a file, and stops by itself after its lifetime.

    cover_server.py <port file> <folder of box art PNGs> <lifetime in seconds>
"""
import json
import os
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REPO = "Nintendo_-_Super_Nintendo_Entertainment_System"
BOXARTS = "b0" * 20  # the folder's object id: 40 hexadecimal digits
port_file, art_dir, lifetime = sys.argv[1], sys.argv[2], float(sys.argv[3])


def entry(path, kind, sha):
    return {"path": path, "mode": "100644" if kind == "blob" else "040000", "type": kind,
            "sha": sha, "size": 1000, "url": "https://example.invalid/" + sha}


def box_names():
    names = sorted(f for f in os.listdir(art_dir) if f.endswith(".png"))
    # Enough other names for the list to scroll.
    names += ["%s %02d (USA).png" % (w, i) for i, w in enumerate(
        ["Actraiser", "Breath of Fire", "Chrono Trigger", "Donkey Kong Country", "EarthBound",
         "F-Zero", "Gradius III", "Harvest Moon", "Illusion of Gaia", "Kirby Super Star"] * 3)]
    return names


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body, kind="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        trees = "/repos/libretro-thumbnails/%s/git/trees/" % REPO
        if self.path == trees + "master":
            tree = [entry(".gitignore", "blob", "g1"), entry("Named_Boxarts", "tree", BOXARTS),
                    entry("Named_Snaps", "tree", "snap1")]
        elif self.path == trees + BOXARTS:
            tree = [entry(n, "blob", "b%d" % i) for i, n in enumerate(box_names())]
        else:
            prefix = "/libretro-thumbnails/%s/master/Named_Boxarts/" % REPO
            if self.path.startswith(prefix):
                name = urllib.parse.unquote(self.path[len(prefix):])
                file = os.path.join(art_dir, os.path.basename(name))
                if os.path.isfile(file):
                    with open(file, "rb") as f:
                        return self.reply(200, f.read(), "image/png")
            return self.reply(404, b"404: Not Found", "text/plain")
        body = json.dumps({"sha": "x", "url": "https://example.invalid", "tree": tree,
                           "truncated": False}).encode()
        self.reply(200, body)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(port_file + ".tmp", port_file)
threading.Timer(lifetime, server.shutdown).start()
server.serve_forever()
