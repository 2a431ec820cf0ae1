#include "library/apply.h"

#include <cerrno>
#include <span>

#include "core/fileio.h"
#include "core/patch.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "library/opsupport.h"

namespace fs = std::filesystem;

namespace orvel {

Result<HackSetOutput> apply_hack_set(const DataPaths& paths, const Rom& rom, uint64_t set_id,
                                     bool strip_copier_header, const Progress& progress) {
  const std::string task = progress ? tr("Hacks werden angewendet", "Applying the hacks") : "";
  std::vector<uint8_t> image;
  if (rom.link) {
    auto bytes = ops::read_source(path_from_utf8(*rom.link), progress, task);
    if (!bytes)
      return fail(
          fmt(tr("Verknüpfte ROM nicht gefunden: {}", "Linked ROM not found: {}"), bytes.error()));
    image = std::move(*bytes);
  } else {
    auto p = join_path(paths.roms_dir, rom.file);
    auto bytes = p ? ops::read_source(*p, progress, task)
                   : Result<std::vector<uint8_t>>(fail(os_error_text(ENOENT)));
    if (!bytes) return fail(fmt(tr("ROM nicht lesbar: {}", "ROM not readable: {}"), bytes.error()));
    image = std::move(*bytes);
  }

  // The bytes the first patch sees: a view, so that dropping a copier header copies nothing.
  ops::normalise_image(rom.system, image);
  std::span<const uint8_t> current(image);
  if (rom.system == System::Snes && strip_copier_header && current.size() >= 512 &&
      current.size() % 1024 == 512)
    current = current.subspan(512);

  const HackSet* set = nullptr;
  for (const HackSet& s : rom.hack_sets)
    if (s.id == set_id) set = &s;

  HackSetOutput out;
  if (set) {
    for (const Hack& hack : set->hacks) {
      if (!hack.enabled || hack.hidden) continue;
      report_progress(progress, {task, hack.name, 0, 0, 0, 0});
      auto p = join_path(paths.hacks_dir, hack.file);
      auto patch =
          p ? ops::read_source(*p) : Result<std::vector<uint8_t>>(fail(os_error_text(ENOENT)));
      if (!patch)
        return fail(fmt(tr("Hack „{}“ nicht lesbar: {}", "Hack “{}” not readable: {}"), hack.name,
                        patch.error()));
      auto result = apply_patch(current, *patch);
      if (!result)
        return fail(fmt(tr("Hack „{}“: {}", "Hack “{}”: {}"), hack.name,
                        patch_error_message(result.error())));
      // Each patch builds a fresh image; the previous one is released here.
      out.data = std::move(result->data);
      current = out.data;
      // The image as read is not needed once the first hack has made its own copy.
      if (!image.empty()) std::vector<uint8_t>().swap(image);
      out.applied.push_back(hack.name);
      for (const std::string& w : result->warnings)
        out.warnings.push_back(fmt("{}: {}", hack.name, w));
    }
  }
  if (out.applied.empty())
    return fail(tr("Kein Hack ausgewählt. Hake mindestens einen Hack an.",
                   "No hack selected. Tick at least one hack."));
  return out;
}

}  // namespace orvel
