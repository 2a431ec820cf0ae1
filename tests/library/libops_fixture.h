// A temporary data folder with its eight folders, a library in memory, and helpers to make
// source files and to force failures without changing permissions.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/fileio.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/links.h"
#include "helpers/system_calls.h"
#include "library/paths.h"
#include "library/records.h"
#include "library/store.h"

namespace orvel::testing {

namespace fs = std::filesystem;

// Names that are not UTF-8 exist only where names are bytes (Linux); on Windows a name is
// UTF-16, and its cases with no UTF-8 form are the seam's own tests.
inline constexpr bool BYTE_NAMES = sizeof(fs::path::value_type) == 1;

inline std::vector<uint8_t> bytes_of(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Records with the fields a test cares about; the rest keep their defaults.
inline Hack hack_record(uint64_t id, std::string name, std::string file = {}) {
  Hack h;
  h.id = id;
  h.name = std::move(name);
  h.file = std::move(file);
  h.format = "IPS";
  return h;
}
inline SaveGame save_record(uint64_t id, std::string name, std::string file) {
  SaveGame s;
  s.id = id;
  s.name = std::move(name);
  s.file = std::move(file);
  return s;
}

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            path_from_utf8("orvel_libops_" + std::to_string(test::process_id()) + "_" +
                           std::to_string(counter++));
    fs::remove_all(root_);
    paths_ = make_data_paths(root_ / "RomDatenbank");
    for (const fs::path& d :
         {paths_.roms_dir, paths_.hacks_dir, paths_.covers_dir, paths_.attachments_dir,
          paths_.saves_dir, paths_.emulators_dir, paths_.tmp_dir, paths_.dats_dir})
      fs::create_directories(d);
    src_ = root_ / "src";
    fs::create_directories(src_);
    saved_lang_ = lang_english;
    lang_english = true;
  }
  void TearDown() override {
    lang_english = saved_lang_;
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A file under the source folder (folders on the way are made).
  fs::path put(const fs::path& rel, std::span<const uint8_t> bytes) {
    fs::path p = src_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  fs::path put(const fs::path& rel, std::string_view text) {
    auto b = bytes_of(text);
    return put(rel, b);
  }
  static std::string read_text(const fs::path& p) {
    auto b = read_file(p);
    return b ? std::string(b->begin(), b->end()) : std::string("<missing>");
  }
  // Makes every later save_database fail: db.json becomes a folder that is not empty.
  void break_saving() {
    fs::remove(paths_.db_json);
    fs::create_directories(paths_.db_json / "keep");
  }

  // Makes save_database fail until it is removed, while db.json stays readable: its temporary
  // file cannot be created where a folder stands.
  fs::path block_saving() {
    fs::path b = paths_.data_dir / "db.json.tmp";
    fs::create_directories(b / "keep");
    return b;
  }
  // The library as db.json on disk holds it.
  Database on_disk() const {
    auto bytes = read_file(paths_.db_json);
    if (!bytes) return {};
    auto db = parse_database(*bytes);
    return db ? *db : Database{};
  }

  // A ROM entry with one set, appended directly (ids drawn as linking does).
  Rom& add_entry(std::string name = "Game", System sys = System::Snes) {
    Rom r;
    r.id = ++db_.next_id;
    r.system = sys;
    r.name = std::move(name);
    uint64_t set = ++db_.next_id;
    r.hack_sets.push_back(HackSet{.id = set, .name = {}, .hacks = {}});
    r.active_set = set;
    db_.roms.push_back(std::move(r));
    return db_.roms.back();
  }

  // Source paths an operation must refuse before it changes anything, with the reason its
  // error text carries: a folder, a dangling link, a missing file and a FIFO (which would
  // block a plain read).
  struct BadSource {
    std::string what;
    fs::path path;
    std::string reason;
  };
  std::vector<BadSource> bad_sources(std::string_view ext) {
    std::string e(ext);
    std::vector<BadSource> out;
    fs::path dir = src_ / ("folder." + e);
    fs::create_directories(dir);
    out.push_back({"folder", dir, "Is a directory"});
    fs::path dangling = src_ / ("dangling." + e);
    // Not where Wine cannot show a link to nothing (see links.h).
    if (links_.file(src_ / "nowhere", dangling))
      out.push_back({"dangling link", dangling, "No such file or directory"});
    out.push_back({"missing", src_ / ("missing." + e), "No such file or directory"});
    fs::path fifo = src_ / ("fifo." + e);
    if (test::make_fifo(fifo)) out.push_back({"fifo", fifo, "Invalid argument"});
    return out;
  }

  test::Links links_;  // links to files only: the folder's removal never follows those
  fs::path root_;
  fs::path src_;
  DataPaths paths_;
  Database db_;
  bool saved_lang_ = false;
};

}  // namespace orvel::testing
