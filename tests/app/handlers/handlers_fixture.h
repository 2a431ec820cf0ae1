// An App on a temporary data folder with the scripted desktop, run through the real
// dispatcher; helpers to put ROMs, hacks and saves into it and to see what changed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/handlers/dispatch.h"
#include "core/fileio.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/fake_platform.h"
#include "library/paths.h"
#include "library/store.h"

namespace orvel::testing {

namespace fs = std::filesystem;

inline std::vector<uint8_t> bytes_of(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

class HandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            ("orvel_handlers_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(root_);
    app_.paths = make_data_paths(root_ / "RomDatenbank");
    create_data_folders(app_.paths);
    out_ = root_ / "out";
    src_ = root_ / "src";
    fs::create_directories(out_);
    fs::create_directories(src_);
    saved_lang_ = lang_english;
    lang_english = true;
    app_.status = "previous";
  }
  void TearDown() override {
    lang_english = saved_lang_;
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void run(Action action) {
    DispatchContext ctx{platform_};
    dispatch_action(app_, std::move(action), ctx);
  }

  fs::path put(const fs::path& path, std::span<const uint8_t> bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  fs::path put(const fs::path& path, std::string_view text) { return put(path, bytes_of(text)); }
  static std::string read_text(const fs::path& p) {
    auto b = read_file(p);
    return b ? std::string(b->begin(), b->end()) : std::string("<missing>");
  }

  // A ROM entry with one empty, active hack set; its file is stored in "roms" unless `link`.
  Rom& add_rom(std::string name, System system, std::string_view bytes,
               std::string stored_name = {}, bool link = false) {
    Rom r;
    r.id = draw_id(app_.db);
    r.system = system;
    r.name = std::move(name);
    if (stored_name.empty()) stored_name = std::to_string(r.id) + "__rom.sfc";
    if (link) {
      r.link = utf8_from_path(src_ / path_from_utf8(stored_name));
      put(src_ / path_from_utf8(stored_name), bytes);
    } else {
      r.file = stored_name;
      put(app_.paths.roms_dir / path_from_utf8(stored_name), bytes);
    }
    uint64_t set = draw_id(app_.db);
    r.hack_sets.push_back(HackSet{.id = set, .name = {}, .hacks = {}});
    r.active_set = set;
    app_.db.roms.push_back(std::move(r));
    return app_.db.roms.back();
  }
  // Makes every later save_database fail: db.json becomes a folder that is not empty.
  void break_saving() {
    fs::remove(app_.paths.db_json);
    fs::create_directories(app_.paths.db_json / "keep");
  }
  Rom& rom(size_t i = 0) { return app_.db.roms.at(i); }

  // An enabled hack appended to the ROM's active set, its patch stored in "hacks".
  Hack& add_hack(Rom& r, std::string name, std::span<const uint8_t> patch,
                 std::string format = "IPS") {
    Hack h;
    h.id = draw_id(app_.db);
    h.name = std::move(name);
    h.format = std::move(format);
    h.file = std::to_string(h.id) + "__hack." + ascii_lower_copy(h.format);
    put(app_.paths.hacks_dir / path_from_utf8(h.file), patch);
    HackSet* set = find_hack_set(r, r.active_set);
    set->hacks.push_back(std::move(h));
    return set->hacks.back();
  }

  SaveGame& add_save(Rom& r, std::string name, std::string_view bytes) {
    SaveGame s;
    s.id = draw_id(app_.db);
    s.name = std::move(name);
    s.file = std::to_string(s.id) + "__save.srm";
    s.kind = SaveKind::Sram;
    put(app_.paths.saves_dir / path_from_utf8(s.file), bytes);
    r.saves.push_back(std::move(s));
    return r.saves.back();
  }

  static std::string ascii_lower_copy(std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  }

  // Everything a cancelled action must leave alone: the library, the status line, and every
  // file below the test's root with its content.
  struct Snapshot {
    Database db;
    std::string status;
    bool status_is_error;
    std::optional<std::pair<uint64_t, std::string>> result_crc;
    std::optional<fs::path> pending_restore;
    std::map<std::string, std::string> files;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() const {
    Snapshot s{app_.db,         app_.status,          app_.status_is_error,
               app_.result_crc, app_.pending_restore, {}};
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      std::string key = utf8_from_path(fs::relative(e.path(), root_));
      s.files[key] = e.is_regular_file() ? read_text(e.path()) : "<folder>";
    }
    return s;
  }

  // Waits up to five seconds for `done`.
  template <class F>
  static bool eventually(F&& done) {
    for (int i = 0; i < 500; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }

  App app_;
  test::FakePlatform platform_;
  fs::path root_, out_, src_;
  bool saved_lang_ = false;
};

}  // namespace orvel::testing
