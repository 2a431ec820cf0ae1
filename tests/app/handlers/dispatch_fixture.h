// The dispatcher on a temporary data folder: an App with its ten paths, a scripted desktop,
// source files made in the test, and small ROM, patch and image fixtures.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/handlers/dispatch.h"
#include "core/checksum.h"
#include "core/fileio.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/fake_platform.h"
#include "helpers/temp_dir.h"
#include "library/paths.h"
#include "library/store.h"

namespace orvel::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A Super Nintendo LoROM image of 32 KiB with a title and a valid checksum pair, behind a
// 512-byte copier header when asked. `salt` changes one byte so images differ in CRC.
inline Bytes snes_image(std::string_view title, bool copier_header, uint8_t salt = 0) {
  Bytes b(0x8000, 0);
  const size_t base = 0x7FC0;
  for (size_t i = 0; i < title.size() && i < 21; ++i) b[base + i] = static_cast<uint8_t>(title[i]);
  b[base + 0x15] = 0x20;  // LoROM
  b[base + 0x19] = 0x01;  // USA
  b[base + 0x1C] = 0xCB;  // checksum complement / checksum pair
  b[base + 0x1D] = 0xED;
  b[base + 0x1E] = 0x34;
  b[base + 0x1F] = 0x12;
  b[0x100] = salt;
  if (copier_header) b.insert(b.begin(), 512, 0xEE);
  return b;
}

// A PNG signature with an IHDR start: enough for the cover's signature check.
inline Bytes png_bytes() {
  return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D',
          'R',  0,   0,   0,   1,    0,    0,    0,    1, 8, 6, 0,    0,   0};
}

// A BPS patch that writes one byte at offset 0 of a zero source of `size` bytes (at least 2).
inline Bytes tiny_bps(size_t size) {
  Bytes p = {'B', 'P', 'S', '1'};
  auto varint = [&](uint64_t v) {
    for (;;) {
      uint8_t x = v & 0x7F;
      v >>= 7;
      if (v == 0) {
        p.push_back(0x80 | x);
        break;
      }
      p.push_back(x);
      --v;
    }
  };
  varint(size);
  varint(size);
  varint(0);
  varint((0 << 2) | 1);  // TargetRead of one byte
  p.push_back(0x42);
  varint(((size - 2) << 2) | 0);  // SourceRead of the rest
  Bytes src(size, 0), dst(size, 0);
  dst[0] = 0x42;
  auto crc = [&](uint32_t c) {
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(c >> (8 * i)));
  };
  crc(crc32(src));
  crc(crc32(dst));
  crc(crc32(p));
  return p;
}

// A clrmamepro DAT naming one game by its CRC.
inline std::string dat_text(std::string_view name, std::string_view crc) {
  return "clrmamepro (\n\tname \"" + std::string(name) +
         "\"\n)\n\ngame (\n\tname \"Game\"\n\trom ( "
         "name \"Game.sfc\" size 32768 crc " +
         std::string(crc) + " )\n)\n";
}

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            ("orvel_dispatch_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(root_);
    app_.paths = make_data_paths(root_ / "RomDatenbank");
    create_data_folders(app_.paths);
    src_ = root_ / "src";
    fs::create_directories(src_);
    saved_lang_ = lang_english;
    lang_english = false;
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

  fs::path put(const fs::path& rel, std::span<const uint8_t> bytes) {
    fs::path path = src_ / rel;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  fs::path put(const fs::path& rel, std::string_view text) {
    return put(rel, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }

  // The library as db.json on disk holds it.
  Database stored() const { return load_database(app_.paths).db; }

  // A ROM entry with one set, added directly (ids drawn as the library does).
  Rom& add_entry(std::string name, System system = System::Snes) {
    Rom r;
    r.id = draw_id(app_.db);
    r.system = system;
    r.name = std::move(name);
    const uint64_t set = draw_id(app_.db);
    r.hack_sets.push_back(HackSet{.id = set, .name = {}, .hacks = {}});
    r.active_set = set;
    app_.db.roms.push_back(std::move(r));
    return app_.db.roms.back();
  }

  // Every file name in a folder, sorted.
  static std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
      out.push_back(utf8_from_path(e.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_;
  fs::path src_;
  App app_;
  test::FakePlatform platform_;
  bool saved_lang_ = false;
};

}  // namespace orvel::testing
