#include "platform/drop_hover.h"

#include <windows.h>
// After windows.h:
#include <ole2.h>
#include <shellapi.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/wide.h"

// The few GLFW calls needed here, declared as glfw3.h and glfw3native.h declare them: the
// platform layer is built without the window toolkit's headers.
struct GLFWwindow;
extern "C" {
typedef void (*GLFWdropfun)(GLFWwindow* window, int path_count, const char* paths[]);
GLFWdropfun glfwSetDropCallback(GLFWwindow* window, GLFWdropfun callback);
HWND glfwGetWin32Window(GLFWwindow* window);
}

namespace orvel {
namespace {

// The window's OLE drop target. Once registered it takes the drops over from the shell's own
// WM_DROPFILES handling, so it hands the dropped files to the shell's drop callback itself.
// Its calls come on the GUI thread, from the message loop (the shell's or a drag source's own).
class DropTarget final : public IDropTarget {
 public:
  explicit DropTarget(GLFWwindow* window) : window_(window) {}

  bool hovering() const { return hovering_; }
  bool take_change() { return std::exchange(changed_, false); }
  void input_seen() {
    // The drag may go on (a source that holds no pointer): the next DragOver shows it again.
    set_hovering(false);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    files_ = data && data->QueryGetData(&hdrop_format()) == S_OK;
    set_hovering(files_);
    return answer(effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    if (files_) set_hovering(true);
    return answer(effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    files_ = false;
    set_hovering(false);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    files_ = false;
    set_hovering(false);
    std::vector<std::string> names = dropped_files(data);
    if (effect) *effect = names.empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    if (!names.empty()) deliver(names);
    return S_OK;
  }

 private:
  ~DropTarget() = default;

  static FORMATETC& hdrop_format() {
    static FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return format;
  }

  HRESULT answer(DWORD* effect) const {
    if (!effect) return E_INVALIDARG;
    // Files are taken as copies; whatever else is dragged is refused.
    *effect = files_ && (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }

  void set_hovering(bool on) {
    if (std::exchange(hovering_, on) != on) changed_ = true;
  }

  // The dropped files' names as UTF-8, in the source's order.
  static std::vector<std::string> dropped_files(IDataObject* data) {
    std::vector<std::string> names;
    if (!data) return names;
    STGMEDIUM medium{};
    if (data->GetData(&hdrop_format(), &medium) != S_OK) return names;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
      if (auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
          const UINT length = DragQueryFileW(drop, i, nullptr, 0);
          if (length == 0) continue;
          std::wstring name(length + 1, L'\0');
          name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
          if (!name.empty()) names.push_back(narrow(name));
        }
        GlobalUnlock(medium.hGlobal);
      }
    }
    ReleaseStgMedium(&medium);
    return names;
  }

  // Where the shell's WM_DROPFILES handling would have sent them: the window's drop callback.
  void deliver(const std::vector<std::string>& names) {
    const GLFWdropfun callback = glfwSetDropCallback(window_, nullptr);
    glfwSetDropCallback(window_, callback);
    if (!callback) return;
    std::vector<const char*> paths;
    for (const std::string& n : names) paths.push_back(n.c_str());
    callback(window_, static_cast<int>(paths.size()), paths.data());
  }

  GLFWwindow* window_;
  std::atomic<ULONG> refs_{1};
  bool files_ = false;
  bool hovering_ = false;
  bool changed_ = false;
};

class OleDropHover final : public DropHover {
 public:
  OleDropHover(HWND window, DropTarget* target) : window_(window), target_(target) {}
  ~OleDropHover() override {
    RevokeDragDrop(window_);
    target_->Release();
    OleUninitialize();
  }
  OleDropHover(const OleDropHover&) = delete;
  OleDropHover& operator=(const OleDropHover&) = delete;

  bool files_hovering() override { return target_->hovering(); }
  bool take_change() override { return target_->take_change(); }
  void input_seen() override { target_->input_seen(); }

 private:
  HWND window_;
  DropTarget* target_;
};

}  // namespace

std::unique_ptr<DropHover> watch_drop_hover(GLFWwindow* window) {
  HWND hwnd = window ? glfwGetWin32Window(window) : nullptr;
  if (!hwnd) return no_drop_hover();
  // A thread of another apartment kind cannot hold a drop target: the shell's own drop
  // handling stays, without the hover.
  if (FAILED(OleInitialize(nullptr))) return no_drop_hover();
  auto* target = new DropTarget(window);
  if (FAILED(RegisterDragDrop(hwnd, target))) {
    target->Release();
    OleUninitialize();
    return no_drop_hover();
  }
  return std::make_unique<OleDropHover>(hwnd, target);
}

}  // namespace orvel
