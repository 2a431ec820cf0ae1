#include "platform/dialogs.h"

#include <shobjidl.h>
#include <windows.h>

#include <optional>

#include "platform/windows/wide.h"

namespace orvel {
namespace {

DesktopHooks g_hooks;

// Releases a COM interface when it goes out of scope.
template <typename T>
struct ComRef {
  T* p = nullptr;
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (p) p->Release();
  }
  T** out() { return &p; }
  T* operator->() const { return p; }
};

std::optional<std::filesystem::path> path_of(IShellItem* item) {
  wchar_t* name = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || !name) return std::nullopt;
  std::filesystem::path p(name);
  CoTaskMemFree(name);
  return p;
}

// The dialog's file-type list: "SNES (*.sfc;*.smc)" with its patterns; "*" is every file.
struct FilterSpecs {
  std::vector<std::wstring> names, patterns;
  std::vector<COMDLG_FILTERSPEC> specs;

  explicit FilterSpecs(const std::vector<FileFilter>& filters) {
    for (const FileFilter& f : filters) {
      std::wstring pattern;
      for (const std::string& ext : f.extensions) {
        if (!pattern.empty()) pattern += L';';
        pattern += ext == "*" ? L"*.*" : L"*." + widen(ext);
      }
      if (pattern.empty()) continue;
      names.push_back(widen(f.name));
      patterns.push_back(std::move(pattern));
    }
    for (size_t i = 0; i < names.size(); ++i)
      specs.push_back({names[i].c_str(), patterns[i].c_str()});
  }
};

std::vector<std::filesystem::path> show_dialog(const DialogRequest& request) {
  const bool save = request.kind == DialogKind::SaveFile;
  ComRef<IFileDialog> dialog;
  if (FAILED(CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                              CLSCTX_INPROC_SERVER,
                              save ? IID_IFileSaveDialog : IID_IFileOpenDialog,
                              reinterpret_cast<void**>(dialog.out()))))
    return {};
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST;
  switch (request.kind) {
    case DialogKind::OpenFile:
      options |= FOS_FILEMUSTEXIST;
      break;
    case DialogKind::OpenFiles:
      options |= FOS_FILEMUSTEXIST | FOS_ALLOWMULTISELECT;
      break;
    case DialogKind::PickFolder:
      options |= FOS_PICKFOLDERS;
      break;
    case DialogKind::SaveFile:
      // Asks before an existing file is replaced.
      options |= FOS_OVERWRITEPROMPT;
      break;
  }
  dialog->SetOptions(options);
  if (!request.title.empty()) dialog->SetTitle(widen(request.title).c_str());
  FilterSpecs filters(request.filters);
  if (request.kind != DialogKind::PickFolder && !filters.specs.empty()) {
    dialog->SetFileTypes(static_cast<UINT>(filters.specs.size()), filters.specs.data());
    dialog->SetFileTypeIndex(1);
  }
  if (save) {
    if (!request.proposed_name.empty()) dialog->SetFileName(widen(request.proposed_name).c_str());
    // A name typed without an extension gets the first one offered.
    if (!request.filters.empty() && !request.filters[0].extensions.empty() &&
        request.filters[0].extensions[0] != "*")
      dialog->SetDefaultExtension(widen(request.filters[0].extensions[0]).c_str());
  }

  // Modal to the program's window, which keeps answering the window system meanwhile.
  if (FAILED(dialog->Show(static_cast<HWND>(g_hooks.owner_window)))) return {};
  std::vector<std::filesystem::path> chosen;
  if (request.kind == DialogKind::OpenFiles) {
    ComRef<IFileOpenDialog> open;
    ComRef<IShellItemArray> items;
    if (FAILED(dialog->QueryInterface(IID_IFileOpenDialog, reinterpret_cast<void**>(open.out()))) ||
        FAILED(open->GetResults(items.out())))
      return {};
    DWORD count = 0;
    items->GetCount(&count);
    for (DWORD i = 0; i < count; ++i) {
      ComRef<IShellItem> item;
      if (FAILED(items->GetItemAt(i, item.out()))) continue;
      if (auto p = path_of(item.p)) chosen.push_back(std::move(*p));
    }
  } else {
    ComRef<IShellItem> item;
    if (FAILED(dialog->GetResult(item.out()))) return {};
    if (auto p = path_of(item.p)) chosen.push_back(std::move(*p));
  }
  return chosen;
}

class WindowsPlatform final : public Platform {
 public:
  std::vector<std::filesystem::path> file_dialog(const DialogRequest& request) override {
    // The dialogs are COM objects of a single-threaded apartment: the GUI thread's.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::vector<std::filesystem::path> chosen;
    if (SUCCEEDED(init) || init == RPC_E_CHANGED_MODE) chosen = show_dialog(request);
    if (SUCCEEDED(init)) CoUninitialize();
    return chosen;
  }

  std::expected<void, std::string> open_with_default(const std::string& target) override {
    // Windows handlers for files, folders and web addresses may be COM-based.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring wide = widen(target);
    const auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(
        static_cast<HWND>(g_hooks.owner_window), nullptr, wide.c_str(), nullptr, nullptr,
        SW_SHOWNORMAL));
    const DWORD error = GetLastError();
    if (SUCCEEDED(init)) CoUninitialize();
    // Values up to 32 are errors.
    if (r <= 32)
      return std::unexpected(system_error_text(error ? error : ERROR_NO_ASSOCIATION, target));
    return {};
  }

  void set_clipboard(const std::string& text) override {
    if (g_hooks.set_clipboard) g_hooks.set_clipboard(text);
  }
};

}  // namespace

Platform& system_platform() {
  static WindowsPlatform platform;
  return platform;
}

void set_desktop_hooks(DesktopHooks hooks) { g_hooks = std::move(hooks); }

}  // namespace orvel
