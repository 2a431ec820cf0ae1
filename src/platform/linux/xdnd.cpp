#include "platform/linux/xdnd.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // XESetWireToEvent

#include <atomic>

namespace orvel {
namespace {

using WireProc = Bool (*)(Display*, XEvent*, xEvent*);

class XdndHover;
// The watcher and the converter it replaced. The hook runs while Xlib holds the display's
// lock, so it takes no lock of ours and makes no Xlib call.
std::atomic<XdndHover*> watcher{nullptr};
std::atomic<WireProc> previous{nullptr};

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

class XdndHover final : public DropHover {
 public:
  XdndHover(Display* display, Window window) : display_(display), window_(window) {
    enter_ = XInternAtom(display, "XdndEnter", False);
    position_ = XInternAtom(display, "XdndPosition", False);
    leave_ = XInternAtom(display, "XdndLeave", False);
    drop_ = XInternAtom(display, "XdndDrop", False);
    selection_ = XInternAtom(display, "XdndSelection", False);
    type_list_ = XInternAtom(display, "XdndTypeList", False);
    uri_list_ = XInternAtom(display, "text/uri-list", False);
    watcher = this;
    previous = XESetWireToEvent(display, ClientMessage, on_wire);
  }
  ~XdndHover() override {
    XESetWireToEvent(display_, ClientMessage, previous.load());
    watcher = nullptr;
  }
  XdndHover(const XdndHover&) = delete;
  XdndHover& operator=(const XdndHover&) = delete;

  bool files_hovering() override {
    resolve();
    return hovering_;
  }
  bool take_change() override {
    resolve();
    return changed_.exchange(false);
  }
  void input_seen() override {
    dragging_ = false;
    set_hovering(false);
  }

  static Bool on_wire(Display* display, XEvent* out, xEvent* wire) {
    const WireProc convert = previous.load();
    const Bool kept = convert ? convert(display, out, wire) : False;
    if (XdndHover* w = watcher.load(); w && kept && out->type == ClientMessage)
      w->message(out->xclient);
    return kept;
  }

 private:
  // The source's messages to our window, as they are read.
  void message(const XClientMessageEvent& m) {
    if (m.window != window_ || m.format != 32) return;
    const auto atom = [](long v) { return static_cast<Atom>(static_cast<unsigned long>(v)); };
    if (m.message_type == enter_) {
      source_ = static_cast<unsigned long>(m.data.l[0]);
      dragging_ = true;
      if (m.data.l[1] & 1) {
        // More than three types: the full list is a property of the source, read outside.
        files_ = false;
        types_pending_ = true;
      } else {
        files_ = atom(m.data.l[2]) == uri_list_ || atom(m.data.l[3]) == uri_list_ ||
                 atom(m.data.l[4]) == uri_list_;
      }
      set_hovering(files_);
    } else if (m.message_type == position_) {
      // Position also follows an Enter whose hover was ended by input.
      if (static_cast<unsigned long>(m.data.l[0]) == source_ && files_) {
        dragging_ = true;
        set_hovering(true);
      }
    } else if (m.message_type == leave_ || m.message_type == drop_) {
      dragging_ = false;
      set_hovering(false);
    }
  }

  void set_hovering(bool on) {
    if (hovering_.exchange(on) != on) changed_ = true;
  }

  // GUI thread, between event reads: what needs a round trip to the server.
  void resolve() {
    if (types_pending_.exchange(false)) {
      files_ = source_lists_files();
      if (dragging_) set_hovering(files_);
    }
    // A source that ended (or crashed) without a Leave gives up the drag's selection.
    if (hovering_ && XGetSelectionOwner(display_, selection_) == None) input_seen();
  }

  bool source_lists_files() {
    // The source window may be gone by now: its error must not end the program.
    XSync(display_, False);
    XErrorHandler old = XSetErrorHandler(ignore_x_errors);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display_, source_, type_list_, 0, 256, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32 && data) {
      const Atom* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == uri_list_;
    }
    if (data) XFree(data);
    XSync(display_, False);
    XSetErrorHandler(old);
    return found;
  }

  Display* display_;
  Window window_;
  Atom enter_ = None, position_ = None, leave_ = None, drop_ = None, selection_ = None,
       type_list_ = None, uri_list_ = None;
  std::atomic<unsigned long> source_{0};
  std::atomic<bool> dragging_{false}, files_{false}, types_pending_{false};
  std::atomic<bool> hovering_{false}, changed_{false};
};

}  // namespace

std::unique_ptr<DropHover> watch_xdnd(Display* display, unsigned long window) {
  return std::make_unique<XdndHover>(display, window);
}

}  // namespace orvel
