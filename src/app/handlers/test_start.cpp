/*
 * Starts an emulator on a library ROM along one of two paths. The plain path launches the linked
 * or stored file itself. The other checks the program, applies a hack set in memory, writes the
 * result under a numbered name to the temporary folder and launches that copy. Each failing step
 * puts its error on the status line and ends the start.
 */
#include "app/handlers/test_start.h"

#include <filesystem>

#include "app/handlers/dispatch.h"
#include "app/handlers/library_handlers.h"
#include "core/fileio.h"
#include "core/names.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"
#include "library/apply.h"
#include "library/emulators.h"
#include "library/launch.h"
#include "library/paths.h"

namespace fs = std::filesystem;

namespace orvel {

std::optional<std::string> test_copy_extension(std::string_view file_name) {
  size_t dot = file_name.rfind('.');
  // "game." counts as having no extension, just like "game" and ".sfc", so no name ends up with a
  // bare dot.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == file_name.size()) return std::nullopt;
  std::string_view ext = file_name.substr(dot + 1);
  if (!is_valid_utf8(ext)) return std::nullopt;
  return std::string(ext);
}

std::string test_copy_name(std::string_view rom_name, uint64_t n,
                           const std::optional<std::string>& extension) {
  // The number keeps copies of the same ROM apart within a run, so a second start does not
  // overwrite a file the first emulator may still be using.
  std::string name = fmt("{}__test{}", sanitize_file_name(rom_name), n);
  if (extension) name += "." + *extension;
  return name;
}

void start_in_emulator(App& app, uint64_t emulator_id, uint64_t rom_id, bool with_hacks) {
  const Emulator* emu_found = find_emulator(app.db, emulator_id);
  // An id that is no longer in the database ends the start without a status text.
  if (!emu_found) return;
  const Rom* rom_found = find_rom(app.db, rom_id);
  if (!rom_found) return;
  // Copies, so that nothing below relies on pointers into the database's lists staying valid.
  Emulator emulator = *emu_found;
  Rom rom = *rom_found;

  if (!with_hacks) {
    std::optional<fs::path> file;
    if (rom.link)
      file = path_from_utf8(*rom.link);
    else
      file = join_path(app.paths.roms_dir, rom.file);
    if (!file || !is_existing_regular_file(*file)) {
      set_status(app,
                 tr("Original-ROM/Verknüpfung nicht gefunden.", "Original ROM/link not found."),
                 true);
      return;
    }
    // The last argument is empty because this is the user's own file, which must outlive the
    // emulator; the patched path passes its copy there to have it deleted.
    if (auto r = launch_emulator(app.paths.data_dir, emulator, *file, std::nullopt); !r) {
      set_status(app, r.error(), true);
      return;
    }
    set_status(app, fmt(tr("Original in {} gestartet.", "Original started in {}."), emulator.name),
               false);
    return;
  }

  // A missing program is told before the whole patched copy is written for nothing.
  if (auto ready = check_emulator_program(app.paths.data_dir, emulator); !ready) {
    set_status(app, ready.error(), true);
    return;
  }
  // Same choice as target_set in import.cpp, so a patch just dropped on this ROM lands in the set
  // tested here. With no sets the id stays 0.
  uint64_t set_id = 0;
  if (find_hack_set(rom, rom.active_set))
    set_id = rom.active_set;
  else if (!rom.hack_sets.empty())
    set_id = rom.hack_sets.front().id;
  auto out = apply_hack_set(app.paths, rom, set_id, app.strip_copier_header);
  if (!out) {
    set_status(app, out.error(), true);
    return;
  }
  uint64_t n = test_counter.fetch_add(1);
  // The extension comes from the actual file, since the ROM's name may lack one: a ROM "Foo"
  // stored as "12__Foo.sfc" gives "Foo__test0.sfc" on the first start.
  std::string own_name = utf8_file_name(path_from_utf8(rom.link ? *rom.link : rom.file));
  fs::path copy = app.paths.tmp_dir /
                  path_from_utf8(test_copy_name(rom.name, n, test_copy_extension(own_name)));
  if (auto w = write_file_replacing(copy, out->data); !w) {
    set_status(app,
               fmt(tr("Test-ROM anlegen fehlgeschlagen: {}", "Creating the test ROM failed: {}"),
                   w.error()),
               true);
    return;
  }
  if (auto r = launch_emulator(app.paths.data_dir, emulator, copy, copy); !r) {
    // No emulator holds the copy: it would only wait in "tmp" for the next start-up.
    std::error_code ec;
    // With the error code overload a failed removal does not throw, and the launch error still
    // reaches the status line.
    fs::remove(copy, ec);
    set_status(app, r.error(), true);
    return;
  }
  set_status(
      app,
      fmt(tr("Test-Start (mit Hack) in {} …", "Test start (with hack) in {} …"), emulator.name),
      false);
}

void handle(App& app, const Action::LaunchOriginal& a, DispatchContext&) {
  start_in_emulator(app, a.emulator_id, a.rom_id, false);
}

void handle(App& app, const Action::LaunchWithHacks& a, DispatchContext&) {
  start_in_emulator(app, a.emulator_id, a.rom_id, true);
}

}  // namespace orvel
