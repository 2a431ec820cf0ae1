// The library records, in the field order db.json uses, with the values a missing key takes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/system.h"

namespace orvel {

// One patch file inside a hack set.
struct Hack {
  uint64_t id = 0;
  std::string name{};
  std::string file{};    // name inside the "hacks" folder
  std::string format{};  // "IPS", "UPS", "BPS", "PPF" or "xdelta"
  std::string version{};
  std::string notes{};
  bool enabled = true;
  uint8_t level = 0;  // indentation in the hack tree; operations keep it within 0..8
  bool hidden = false;

  bool operator==(const Hack&) const = default;
};

// A named, ordered list of hacks of one ROM.
struct HackSet {
  uint64_t id = 0;
  std::string name{};
  std::vector<Hack> hacks{};

  bool operator==(const HackSet&) const = default;
};

// A file kept with a ROM.
struct Attachment {
  uint64_t id = 0;
  std::string name{};  // display name (the added file's name)
  std::string file{};  // name inside the "attachments" folder

  bool operator==(const Attachment&) const = default;
};

enum class SaveKind : uint8_t { Sram, State, MemoryCard, Other };

inline constexpr std::array<SaveKind, 4> ALL_SAVE_KINDS = {SaveKind::Sram, SaveKind::State,
                                                           SaveKind::MemoryCard, SaveKind::Other};

// The variant name, as stored in db.json.
constexpr std::string_view save_kind_name(SaveKind k) {
  constexpr std::string_view names[] = {"Sram", "State", "MemoryCard", "Other"};
  auto i = static_cast<size_t>(k);
  return i < 4 ? names[i] : std::string_view{};
}

constexpr std::optional<SaveKind> save_kind_from_name(std::string_view name) {
  for (SaveKind k : ALL_SAVE_KINDS)
    if (save_kind_name(k) == name) return k;
  return std::nullopt;
}

// A save file kept with a ROM.
struct SaveGame {
  uint64_t id = 0;
  std::string name{};
  std::string notes{};
  std::string file{};  // name inside the "saves" folder
  SaveKind kind = SaveKind::Other;

  bool operator==(const SaveGame&) const = default;
};

// One library entry (26 fields, in stored order).
struct Rom {
  uint64_t id = 0;
  System system = System::Snes;
  std::string name{};
  std::string file{};                 // stored copy inside "roms"; empty for a linked ROM
  std::optional<std::string> link{};  // path of the linked file, used as stored
  uint64_t size = 0;
  std::string crc32{};      // eight upper-case hex digits, without copier/iNES header
  std::string raw_crc32{};  // of the whole normalised image
  bool has_copier_header = false;
  std::string region{};
  std::string internal_title{};
  std::string map_mode{};
  bool checksum_ok = false;
  std::string cover{};  // name inside "covers"; empty when none
  float cover_zoom = 1.0f;
  float cover_off_x = 0.0f;
  float cover_off_y = 0.0f;
  std::string group{};  // user category; empty means none
  std::string notes{};
  std::vector<Hack> hacks{};  // legacy loose hacks; empty after migration, still written
  std::vector<HackSet> hack_sets{};
  uint64_t active_set = 0;
  std::vector<Attachment> attachments{};
  std::vector<SaveGame> saves{};
  bool favorite = false;
  std::vector<std::string> tags{};

  bool operator==(const Rom&) const = default;
};

// A configured emulator program (11 fields).
struct Emulator {
  uint64_t id = 0;
  System system = System::Snes;
  std::string name{};
  std::string version{};
  std::string path{};          // absolute, or relative to the folder holding the data folder
  std::string args = "{rom}";  // argument template
  std::string notes{};
  std::string icon{};  // name inside "emulatoren"; empty when none
  float icon_zoom = 1.0f;
  float icon_off_x = 0.0f;
  float icon_off_y = 0.0f;

  bool operator==(const Emulator&) const = default;
};

struct Settings {
  bool dark_mode = false;     // legacy; read, never written, cleared by migration
  std::string darstellung{};  // "hell", "dunkel", or empty to follow the system theme

  bool operator==(const Settings&) const = default;
};

// Not stored in db.json. Set by load_database when db.json exists but could neither be read
// as a library nor kept aside as a safety copy. While it is set, save_database first keeps
// the file on disk aside and refuses to save when it cannot, so the only copy of the user's
// old library is never overwritten; it clears itself with the first save that succeeds.
struct SaveGuard {
  enum class Kind : uint8_t {
    None,        // saving is allowed
    Damaged,     // db.json did not parse and the safety copy failed
    Unreadable,  // db.json exists but could not be read at all
  };
  mutable Kind kind = Kind::None;  // cleared by a successful save of a const library

  bool active() const { return kind != Kind::None; }
  bool operator==(const SaveGuard&) const = default;
};

// The whole library, kept in memory and saved whole.
struct Database {
  uint64_t next_id = 0;  // the last id handed out
  std::vector<Rom> roms{};
  std::vector<Emulator> emulators{};
  Settings settings{};
  SaveGuard save_guard{};  // not stored

  bool operator==(const Database&) const = default;
};

// Draws a new record id: raises next_id by one and returns it. Ids are shared by every
// record kind and never reused.
inline uint64_t draw_id(Database& db) { return ++db.next_id; }

// Stores the theme word ("dunkel" or "hell") and drops the legacy flag. Does not save.
inline void set_theme(Settings& settings, bool dark) {
  settings.darstellung = dark ? "dunkel" : "hell";
  settings.dark_mode = false;
}

// Lookups by id; nullptr when the id names nothing.
Rom* find_rom(Database& db, uint64_t id);
const Rom* find_rom(const Database& db, uint64_t id);
HackSet* find_hack_set(Rom& rom, uint64_t set_id);
const HackSet* find_hack_set(const Rom& rom, uint64_t set_id);
Emulator* find_emulator(Database& db, uint64_t id);
const Emulator* find_emulator(const Database& db, uint64_t id);

}  // namespace orvel
