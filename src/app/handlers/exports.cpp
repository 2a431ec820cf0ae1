/*
 * Writes ROMs, patched ROMs, patch files and saves to a place the user picks, and computes the
 * checksum of a patched result. Each export takes what it needs from the library, asks for a
 * target through ask_save_path, writes, and then opens the target's folder and reports. Patching
 * happens before the dialog, because the proposed name lists the hacks that were really applied.
 * The checksum is kept with a text of the inputs it came from, and drop_stale_result_crc compares
 * that text with the current state to decide whether the value still holds.
 */
#include "app/handlers/exports.h"

#include <cerrno>
#include <filesystem>
#include <optional>

#include "app/handlers/dats.h"
#include "app/handlers/dispatch.h"
#include "app/handlers/library_handlers.h"
#include "app/handlers/progress.h"
#include "core/checksum.h"
#include "core/fileio.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"
#include "library/apply.h"
#include "library/attachments.h"
#include "library/paths.h"

namespace fs = std::filesystem;

namespace orvel {

namespace {

// The file a ROM entry reads from: its linked file, or its copy in "roms".
std::optional<fs::path> rom_source(const App& app, const Rom& rom) {
  // A link wins over the stored name; without one, the result is empty when the stored name can't
  // be joined to the folder.
  if (rom.link) return path_from_utf8(*rom.link);
  return join_path(app.paths.roms_dir, rom.file);
}

// True when `target` is the ROM's own file (`source`): no export may overwrite it.
bool is_rom_source(const std::optional<fs::path>& source, const fs::path& target) {
  // With no known source there is nothing to protect, so the answer is false.
  return source && same_file(*source, target);
}

std::optional<fs::path> ask_save_path(DispatchContext& ctx, std::vector<FileFilter> filters,
                                      std::string proposed) {
  return choose_path(
      ctx, DialogRequest{DialogKind::SaveFile, {}, std::move(filters), std::move(proposed)});
}

// Copies a stored file out; a stored name that is no plain file name names no file.
Result<void> copy_out(const std::optional<fs::path>& source, const fs::path& target) {
  // A missing source is reported with the system's text for a file that doesn't exist, so a bad
  // stored name reads to the user like a lost file.
  if (!source)
    return fail(fmt(tr("Export fehlgeschlagen: {}", "Export failed: {}"), os_error_text(ENOENT)));
  BusyWork busy;
  return export_file_copy(*source, target, busy.progress());
}

// The ROM with the set's hacks applied, with a progress frame now and then while that runs.
Result<HackSetOutput> patched(const App& app, const Rom& rom, uint64_t set_id) {
  // Must stay in scope for the whole call, as the progress callback handed over comes from it.
  BusyWork busy;
  return apply_hack_set(app.paths, rom, set_id, app.strip_copier_header, busy.progress());
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    // The separator goes before every part but the first, so one part comes back unchanged and an
    // empty list gives an empty text.
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace

std::string sanitize_export_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    switch (c) {
      case '\\':
      case '/':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  std::string trimmed(trim_white_space(out));
  return trimmed.empty() ? std::string("rom") : trimmed;
}

FileFilter rom_export_filter(System system) {
  // The switch has no default, so a compiler can warn when a new System lacks a case; the return
  // after it serves values outside the enum. Each list needs at least one extension, because the
  // name proposals call front() on it.
  switch (system) {
    case System::Snes:
      return {"SNES-ROM", {"sfc", "smc"}};
    case System::N64:
      return {"N64-ROM", {"z64", "v64", "n64"}};
    case System::Nes:
      return {"NES-ROM", {"nes", "fds"}};
    case System::Gb:
      return {"Game Boy ROM", {"gb", "gbc"}};
    case System::Gba:
      return {"GBA-ROM", {"gba"}};
    case System::Ps1:
      return {"PS1-Disc", {"bin", "cue", "img", "iso", "pbp"}};
    case System::Psp:
      return {"PSP-UMD", {"iso", "cso", "pbp"}};
    case System::Md:
      return {"Mega Drive ROM", {"md", "gen", "smd", "bin"}};
    case System::Sms:
      return {"Master System / GG ROM", {"sms", "gg", "sg"}};
    case System::Nds:
      return {"Nintendo DS ROM", {"nds", "srl"}};
  }
  return {"SNES-ROM", {"sfc", "smc"}};
}

// For a SNES ROM "A/B" with the single hack "Fix?" this gives "A_B [Fix_].sfc"; with three hacks,
// "A_B [3 Hacks].sfc". The hack name is cleaned on its own, so the brackets and the dot are added
// to parts that are already clean.
std::string patched_export_name(const Rom& rom, const std::vector<std::string>& applied) {
  std::string hacks =
      applied.size() == 1 ? sanitize_export_name(applied.front()) : fmt("{} Hacks", applied.size());
  return fmt("{} [{}].{}", sanitize_export_name(rom.name), hacks,
             rom_export_filter(rom.system).extensions.front());
}

void export_patched_rom(App& app, DispatchContext& ctx, uint64_t rom_id, uint64_t set_id) {
  const Rom* found = find_rom(app.db, rom_id);
  if (!found) return;
  // A copy, so the steps after the patching and the dialog don't depend on the record staying
  // where it was in the library.
  Rom rom = *found;
  // Done before the dialog: a set that can't be applied ends here with its error, and the user
  // isn't asked for a file name in vain.
  auto out = patched(app, rom, set_id);
  if (!out) {
    set_status(app, out.error(), true);
    return;
  }
  auto target =
      ask_save_path(ctx, {rom_export_filter(rom.system)}, patched_export_name(rom, out->applied));
  if (!target) return;
  // Checked before writing, since write_file_replacing would put the patched data in place of the
  // ROM it was made from.
  if (is_rom_source(rom_source(app, rom), *target)) {
    report_error(app, same_file_text());
    return;
  }
  BusyWork busy;
  if (auto w =
          write_file_replacing(*target, out->data, busy.progress(),
                               tr("Gepatchte ROM wird geschrieben", "Writing the patched ROM"));
      !w) {
    set_status(app, fmt(tr("Schreiben fehlgeschlagen: {}", "Writing failed: {}"), w.error()), true);
    return;
  }
  reveal_in_folder(ctx, app.paths.data_dir, *target);
  std::string text = fmt(
      tr("Gepatchte ROM exportiert ({} Hack(s): {}).", "Patched ROM exported ({} hack(s): {})."),
      out->applied.size(), join(out->applied, " → "));
  // Warnings are added to the success text and also passed as the last argument of set_status,
  // while the error flag stays clear, because the file was written.
  if (!out->warnings.empty())
    text = fmt(tr("{} Hinweis: {}", "{} Note: {}"), text, join(out->warnings, " "));
  set_status(app, text, false, !out->warnings.empty());
}

void export_original_rom(App& app, DispatchContext& ctx, uint64_t rom_id) {
  const Rom* found = find_rom(app.db, rom_id);
  if (!found) return;
  Rom rom = *found;
  auto target = ask_save_path(ctx, {rom_export_filter(rom.system)},
                              fmt("{}.{}", sanitize_export_name(rom.name),
                                  rom_export_filter(rom.system).extensions.front()));
  if (!target) return;
  // The original goes out as a plain file copy, with no hacks and no header choice applied.
  auto copied = copy_out(rom_source(app, rom), *target);
  if (!copied) {
    set_status(app, copied.error(), true);
    return;
  }
  reveal_in_folder(ctx, app.paths.data_dir, *target);
  set_status(app, tr("Original-ROM exportiert.", "Original ROM exported."), false);
}

void export_hack_file(App& app, DispatchContext& ctx, uint64_t rom_id, uint64_t set_id,
                      uint64_t hack_id) {
  const Rom* rom = find_rom(app.db, rom_id);
  if (!rom) return;
  const HackSet* set = find_hack_set(*rom, set_id);
  if (!set) return;
  const Hack* found = nullptr;
  // Runs over all hacks without stopping, so the last one with the id is taken.
  for (const Hack& h : set->hacks)
    if (h.id == hack_id) found = &h;
  if (!found) return;
  // The hack is copied and the ROM's path worked out before the dialog, so no pointer into the
  // library is used once it has been open.
  Hack hack = *found;
  auto own = rom_source(app, *rom);
  // The format serves as both filter and file extension, in lower case: "IPS" proposes a name
  // ending in ".ips".
  std::string ext = ascii_lower(hack.format);
  auto target = ask_save_path(ctx, {FileFilter{"Patch", {ext}}},
                              fmt("{}.{}", sanitize_export_name(hack.name), ext));
  if (!target) return;
  // The copy itself reads the patch, not the ROM, so the ROM has to be ruled out as a target
  // separately.
  if (is_rom_source(own, *target)) {
    report_error(app, same_file_text());
    return;
  }
  auto copied = copy_out(join_path(app.paths.hacks_dir, hack.file), *target);
  if (!copied) {
    set_status(app, copied.error(), true);
    return;
  }
  reveal_in_folder(ctx, app.paths.data_dir, *target);
  set_status(app, tr("Hack-Datei exportiert.", "Hack file exported."), false);
}

void export_save(App& app, DispatchContext& ctx, uint64_t rom_id, uint64_t save_id) {
  const Rom* rom = find_rom(app.db, rom_id);
  if (!rom) return;
  auto save = find_save(save_id, rom->saves);
  if (!save) return;
  auto own = rom_source(app, *rom);
  // No filter is given, and the save's name is proposed as it stands, including its extension if
  // it has one.
  auto target = ask_save_path(ctx, {}, save->name);
  if (!target) return;
  if (is_rom_source(own, *target)) {
    report_error(app, same_file_text());
    return;
  }
  // The copy refuses a target that is the save's own stored file.
  auto copied = copy_out(join_path(app.paths.saves_dir, save->file), *target);
  if (!copied) {
    set_status(app, copied.error(), true);
    return;
  }
  reveal_in_folder(ctx, app.paths.data_dir, *target);
  set_status(app, tr("Spielstand exportiert.", "Save exported."), false);
}

void compute_result_crc(App& app, uint64_t rom_id, uint64_t set_id) {
  const Rom* found = find_rom(app.db, rom_id);
  if (!found) return;
  Rom rom = *found;
  auto out = patched(app, rom, set_id);
  if (!out) {
    // Clearing the value is enough: the set id and key left behind are only read while result_crc
    // holds something.
    app.result_crc.reset();
    set_status(app, out.error(), true);
    return;
  }
  std::string crc = crc_hex(crc32(out->data));
  app.result_crc = std::make_pair(rom_id, crc);
  // The set and the key are stored along with the value, as drop_stale_result_crc needs them to
  // rebuild the same text later. All of them have to be updated together, or a valid checksum
  // would be dropped or an outdated one kept.
  app.result_crc_set = set_id;
  app.result_crc_key = result_crc_inputs(rom, set_id, app.strip_copier_header);
  if (out->warnings.empty())
    set_status(app, fmt(tr("Ergebnis-CRC berechnet: {}", "Result CRC calculated: {}"), crc), false);
  else
    set_status(app,
               fmt(tr("Ergebnis-CRC: {}  (Hinweis: {})", "Result CRC: {}  (note: {})"), crc,
                   join(out->warnings, " ")),
               false, true);
}

// A ROM stored as "a.sfc", its header kept, with one active hack of id 7 in "p.ips" gives
// "4:file;5:a.sfc;4:keep;1:7;5:p.ips;". An unknown set id adds nothing after the header part.
// Anything new that changes the patched result must be added here too, or an old checksum would
// stay on display.
std::string result_crc_inputs(const Rom& rom, uint64_t set_id, bool strip_copier_header) {
  // Length-prefixed parts, so that no two different choices read the same.
  std::string key;
  auto part = [&](std::string_view s) { key += fmt("{}:{};", s.size(), s); };
  part(rom.link ? "link" : "file");
  part(rom.link ? *rom.link : rom.file);
  // The header choice counts for SNES only, so switching it doesn't discard the checksum of a ROM
  // of another system.
  part(strip_copier_header && rom.system == System::Snes ? "strip" : "keep");
  for (const HackSet& s : rom.hack_sets) {
    if (s.id != set_id) continue;
    // Hacks are added in list order, so swapping two active ones changes the key, while editing a
    // disabled or hidden one doesn't.
    for (const Hack& h : s.hacks)
      if (h.enabled && !h.hidden) {
        part(fmt("{}", h.id));
        part(h.file);
      }
  }
  return key;
}

// The checksum also goes when its ROM has left the library. Nothing is recomputed here, which
// keeps the check cheap compared with patching the ROM again.
void drop_stale_result_crc(App& app) {
  if (!app.result_crc) return;
  const Rom* rom = find_rom(app.db, app.result_crc->first);
  if (!rom ||
      result_crc_inputs(*rom, app.result_crc_set, app.strip_copier_header) != app.result_crc_key)
    app.result_crc.reset();
}

void handle(App& app, const Action::ExportOriginalRom& a, DispatchContext& ctx) {
  export_original_rom(app, ctx, a.rom_id);
}

void handle(App& app, const Action::ComputeResultCrc& a, DispatchContext&) {
  compute_result_crc(app, a.rom_id, a.set_id);
}

void handle(App& app, const Action::ExportHackFile& a, DispatchContext& ctx) {
  export_hack_file(app, ctx, a.rom_id, a.set_id, a.hack_id);
}

void handle(App& app, const Action::ExportPatchedRom& a, DispatchContext& ctx) {
  export_patched_rom(app, ctx, a.rom_id, a.set_id);
}

void handle(App& app, const Action::ExportSave& a, DispatchContext& ctx) {
  export_save(app, ctx, a.rom_id, a.save_id);
}

}  // namespace orvel
