// A generated library for the benchmarks of loading, saving and starting up.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/text.h"
#include "library/records.h"
#include "library/store.h"

namespace orvel {

// `n` ROMs, each with two hack sets holding three hacks, a save, tags and notes, and an emulator
// for every system.
inline Database big_library(size_t n) {
  Database db;
  for (size_t k = 0; k < n; ++k) {
    const int i = static_cast<int>(k);
    Rom r;
    // Each ROM makes seven draws from db: itself, two sets, three hacks and a save. With n = 20000
    // that is 140,000 draws before the emulators.
    r.id = draw_id(db);
    r.system = ALL_SYSTEMS[static_cast<size_t>(i) % ALL_SYSTEMS.size()];
    r.name = fmt("Super Adventure Quest {} (Europe) (En,Fr,De)", i);
    r.file = fmt("{}__Super Adventure Quest {} _Europe_ _En,Fr,De_.sfc", r.id, i);
    // Sizes differ by one byte from ROM to ROM: 4194304 for i = 0, 4194307 for i = 3.
    r.size = 4194304 + static_cast<uint64_t>(i);
    // The multiplier is odd, so the product modulo 2^32 differs for each i: 1 gives 2654435761, 2
    // wraps to 1013904226.
    r.crc32 = crc_hex(static_cast<uint32_t>(i) * 2654435761u);
    r.raw_crc32 = r.crc32;
    r.has_copier_header = i % 7 == 0;
    r.region = "Europa";
    r.internal_title = "SUPER ADVENTURE";
    r.map_mode = "LoROM";
    r.checksum_ok = true;
    r.cover = fmt("{}.png", r.id);
    r.cover_zoom = 1.25f;
    r.cover_off_y = -0.125f;
    r.group = "Abenteuer";
    // The quotes and the line break need escaping in JSON, and the umlauts are multi-byte UTF-8,
    // so saving and loading meet more than plain ASCII.
    r.notes =
        fmt("Durchgespielt am {}. Boss im dritten Level ist schwer; \"Tipp\": Schild "
            "benutzen.\nZweite Zeile der Notizen mit Umlauten äöü.",
            i);
    for (int s = 0; s < 2; ++s) {
      HackSet set;
      set.id = draw_id(db);
      set.name = s == 0 ? "Hauptsatz" : "Experimente";
      // The first set gets two hacks and the second one. h restarts in each set, so the levels are
      // 0 and 1, then 0.
      for (int h = 0; h < (s == 0 ? 2 : 1); ++h) {
        Hack hack;
        hack.id = draw_id(db);
        hack.name = fmt("Translation Patch v{}", h + 1);
        hack.file = fmt("{}__Translation Patch.bps", hack.id);
        hack.format = "BPS";
        hack.version = "1.2";
        hack.notes = "Applies to the headerless image.";
        hack.level = static_cast<uint8_t>(h);
        set.hacks.push_back(hack);
      }
      r.hack_sets.push_back(set);
    }
    // Needs the loop above to have run: it reads the id drawn for the first set.
    r.active_set = r.hack_sets[0].id;
    SaveGame save;
    save.id = draw_id(db);
    save.name = "Spielstand 1";
    save.notes = "Vor dem Endgegner";
    save.file = fmt("{}__Spielstand 1.srm", save.id);
    save.kind = SaveKind::Sram;
    r.saves.push_back(save);
    r.favorite = i % 3 == 0;
    r.tags = {"RPG", "Übersetzt", "Favorit"};
    db.roms.push_back(std::move(r));
  }
  for (System s : ALL_SYSTEMS) {
    Emulator e;
    e.id = draw_id(db);
    e.system = s;
    e.name = std::string(system_name(s)) + " Emu";
    e.path = "Emus\\emu.exe";
    db.emulators.push_back(e);
  }
  db.settings.darstellung = "dunkel";
  return db;
}

// A copy of `program` in `dir` under the same name, beside a data folder holding big_library(n) (an
// empty one when n is 0), as the real program is started by the benchmarks; the copy's path. Ends
// the benchmark when the library cannot be written.
inline std::filesystem::path program_beside_library(const std::filesystem::path& program,
                                                    const std::filesystem::path& dir, size_t n) {
  std::filesystem::create_directories(dir / "RomDatenbank");
  // Under its own name: on Windows the name carries the ".exe" that makes it a program.
  const std::filesystem::path copy = dir / program.filename();
  std::filesystem::copy_file(program, copy);
  if (n > 0)
    if (auto saved = save_database(dir / "RomDatenbank" / "db.json", big_library(n)); !saved) {
      std::fprintf(stderr, "cannot write the library: %s\n", saved.error().c_str());
      std::exit(1);
    }
  return copy;
}

}  // namespace orvel
