// The window's drop target, driven by a real OLE drag of this process (DoDragDrop) over a
// GLFW window: the pointer is put on the window, the drag source decides when to drop.
#include "platform/drop_hover.h"

#include <windows.h>
// After windows.h:
#include <ole2.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include "core/utf8path.h"

namespace orvel {
namespace {

template <class Interface>
class Unknown : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Kept on the test's stack: the counts only have to balance.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }

 private:
  ULONG refs_ = 1;
};

// What a file manager offers: the files as CF_HDROP (wide names), or only text.
class DraggedData final : public Unknown<IDataObject> {
 public:
  DraggedData(std::vector<std::string> names, bool text_only)
      : names_(std::move(names)), format_{text_only ? CLIPFORMAT{CF_UNICODETEXT} : CLIPFORMAT{CF_HDROP},
                                          nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL} {}

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
    std::wstring list;
    for (const std::string& n : names_) {
      list += path_from_utf8(n).native();
      list += L'\0';
    }
    list += L'\0';
    const size_t head = format_.cfFormat == CF_HDROP ? sizeof(DROPFILES) : 0;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, head + list.size() * sizeof(wchar_t));
    auto* bytes = static_cast<char*>(GlobalLock(h));
    if (head) {
      auto* files = reinterpret_cast<DROPFILES*>(bytes);
      files->pFiles = sizeof(DROPFILES);
      files->fWide = TRUE;
    }
    std::memcpy(bytes + head, list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(h);
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = h;
    m->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
    return f && f->cfFormat == format_.cfFormat && (f->tymed & TYMED_HGLOBAL) ? S_OK
                                                                             : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    return SHCreateStdEnumFmtEtc(1, &format_, out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  std::vector<std::string> names_;
  FORMATETC format_;
};

// The drag's source: asked again and again during the drag whether to go on; `step` answers
// for the n-th time.
class Source final : public Unknown<IDropSource> {
 public:
  explicit Source(std::function<HRESULT(int)> step) : step_(std::move(step)) {}
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override {
    // Whatever happens, a drag ends.
    return calls_ > 200 ? DRAGDROP_S_CANCEL : step_(calls_++);
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  std::function<HRESULT(int)> step_;
  int calls_ = 0;
};

std::vector<std::string> g_dropped;

class WindowsDropTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(glfwInit());
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    // Above the windows of tests that run beside this one, away from where they open.
    glfwWindowHint(GLFW_FLOATING, GLFW_TRUE);
    window_ = glfwCreateWindow(400, 300, "drop target", nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    glfwSetWindowPos(window_, 1000, 560);
    hover_ = watch_drop_hover(window_);
    // Set after the watcher, as the shell does: the drop still reaches it.
    glfwSetDropCallback(window_, [](GLFWwindow*, int count, const char** paths) {
      for (int i = 0; i < count; ++i) g_dropped.emplace_back(paths[i]);
    });
    for (int i = 0; i < 20; ++i) {
      glfwPollEvents();
      Sleep(10);
    }
  }
  void TearDown() override {
    hover_.reset();
    if (window_) glfwDestroyWindow(window_);
    glfwTerminate();
  }

  // Puts the pointer at the window's point (x, y).
  void point_at(int x, int y) {
    POINT p{x, y};
    ClientToScreen(glfwGetWin32Window(window_), &p);
    SetCursorPos(p.x, p.y);
  }

  // Drags `data` over the window's centre, from step `leave_at` on far outside it; `step`
  // answers the source's n-th question. The pointer is put back on each step: other tests
  // on the display may move it.
  DWORD drag(IDataObject* data, int leave_at, std::function<HRESULT(int)> step) {
    g_dropped.clear();
    point_at(200, 150);
    Source source([&](int n) {
      if (leave_at >= 0 && n >= leave_at)
        point_at(-1200, -700);
      else
        point_at(200, 150);
      return step(n);
    });
    DWORD effect = DROPEFFECT_NONE;
    DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    return effect;
  }

  GLFWwindow* window_ = nullptr;
  std::unique_ptr<DropHover> hover_;
};

// One test for all cases: each drag needs the pointer on the display to itself.
TEST_F(WindowsDropTarget, FilesHoverAndOnlyTheirDropReachesTheDropCallbackInUtf8) {
  const std::vector<std::string> names = {"C:\\Spiele\\Zelda \xc3\xa4.sfc",
                                          "C:\\\xe6\x97\xa5\xe6\x9c\xac\\hack \xf0\x9f\x98\x80.ips"};
  struct Case {
    const char* what;
    bool text_only;
    HRESULT end;    // what the source answers at the end
    int leave_at;   // the step from which the pointer is outside the window, or -1
    bool hovered;   // the hover shows during the drag
    DWORD effect;   // what the drag did
    std::vector<std::string> dropped;
  };
  const Case cases[] = {
      {"files dropped", false, DRAGDROP_S_DROP, -1, true, DROPEFFECT_COPY, names},
      {"text", true, DRAGDROP_S_DROP, -1, false, DROPEFFECT_NONE, {}},
      {"escape", false, DRAGDROP_S_CANCEL, -1, true, DROPEFFECT_NONE, {}},
      {"taken away", false, DRAGDROP_S_DROP, 4, true, DROPEFFECT_NONE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DraggedData data(names, c.text_only);
    std::vector<std::string> seen;
    const auto shown = [&] { return hover_->files_hovering() ? "hover" : "none"; };
    const DWORD effect = drag(&data, c.leave_at, [&](int n) -> HRESULT {
      if (n == 2) {
        seen.push_back(shown());
        seen.push_back(hover_->take_change() ? "changed" : "same");
        // A click in the window ends the hover; the next move of the drag brings it back.
        hover_->input_seen();
        seen.push_back(shown());
      }
      if (n == 7) {
        seen.push_back(shown());
        hover_->take_change();
      }
      return n < 8 ? S_OK : c.end;
    });
    const char* during = c.hovered ? "hover" : "none";
    const char* late = c.hovered && c.leave_at < 0 ? "hover" : "none";
    EXPECT_EQ(seen, (std::vector<std::string>{during, c.hovered ? "changed" : "same", "none",
                                              late}));
    EXPECT_EQ(effect, c.effect);
    EXPECT_FALSE(hover_->files_hovering());
    // The drag's end is told once where it ended a hover.
    EXPECT_EQ(hover_->take_change(), c.hovered && c.leave_at < 0);
    EXPECT_EQ(g_dropped, c.dropped);
  }
}

}  // namespace
}  // namespace orvel
