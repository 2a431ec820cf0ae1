// Links made by the tests, in one form for every system.
//
// On Windows a link is a symbolic link made by CreateSymbolicLinkW. Wine 8 cannot make one: the
// call reports success and makes nothing, and FSCTL_SET_REPARSE_POINT (a junction) is refused.
// What Wine does show a Windows program is a Unix link in its drive: one to a folder is listed
// as a folder with the reparse-point mark, so a folder link is made that way there; one to a
// file reads as the plain file, and one to nothing is not there at all, so file links cannot
// be shown under Wine and `file` says so.
#pragma once

#ifdef _WIN32
#include "helpers/programs.h"
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvel::test {

// Makes links, and removes them again when it goes: declared after the folder that holds them,
// it goes first (Wine's Windows side cannot remove a Unix link, and a folder removal that took
// it for a folder would follow it).
class Links {
 public:
  Links() = default;
  Links(const Links&) = delete;
  Links& operator=(const Links&) = delete;
  ~Links() {
    for (intptr_t h : held_) close_held(h);
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) remove_link(*it);
  }

  // A link at `link` to the file `target`, which need not exist. False where the system cannot
  // make one that reads back as a link (Wine).
  bool file(const std::filesystem::path& target, const std::filesystem::path& link) {
    return make(target, link, false);
  }
  // A link at `link` to the folder `target`.
  bool folder(const std::filesystem::path& target, const std::filesystem::path& link) {
    return make(target, link, true);
  }

  // Makes `path` a file entry that cannot be read while this lives: a link to nothing, or where
  // links to files cannot be made (Wine), a file held open without sharing, as another program
  // can hold one on Windows. The system's text for the refused read.
  std::string unreadable(const std::filesystem::path& path) {
    std::filesystem::path nowhere = path;
    nowhere += ".nowhere";
    if (file(nowhere, path)) return "No such file or directory";
#ifdef _WIN32
    std::ofstream(path, std::ios::binary) << "held";
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) held_.push_back(reinterpret_cast<intptr_t>(h));
#endif
    return "Permission denied";
  }

 private:
  struct Made {
    std::filesystem::path link;
    bool folder = false, unix_link = false;
  };

#ifdef _WIN32
  static bool reads_as_link(const std::filesystem::path& link) {
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }
  static std::string text_of(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
  }

  bool make(const std::filesystem::path& target, const std::filesystem::path& link, bool folder) {
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (folder) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    if (::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && reads_as_link(link)) {
      made_.push_back({link, folder, false});
      return true;
    }
    if (!folder || !under_wine()) return false;
    if (run_program({"ln", "-s", text_of(target), text_of(link)}) != 0 || !reads_as_link(link))
      return false;
    made_.push_back({link, folder, true});
    return true;
  }
  static void remove_link(const Made& m) {
    if (m.unix_link)
      run_program({"rm", "-f", text_of(m.link)});
    else if (m.folder)
      ::RemoveDirectoryW(m.link.c_str());
    else
      ::DeleteFileW(m.link.c_str());
  }
  static void close_held(intptr_t h) { ::CloseHandle(reinterpret_cast<HANDLE>(h)); }
#else
  bool make(const std::filesystem::path& target, const std::filesystem::path& link, bool folder) {
    if (folder)
      std::filesystem::create_directory_symlink(target, link);
    else
      std::filesystem::create_symlink(target, link);
    made_.push_back({link, folder, false});
    return true;
  }
  static void remove_link(const Made& m) {
    std::error_code ec;
    std::filesystem::remove(m.link, ec);
  }
  static void close_held(intptr_t) {}
#endif

  std::vector<Made> made_;
  std::vector<intptr_t> held_;
};

}  // namespace orvel::test
