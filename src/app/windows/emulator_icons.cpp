/*
 * Keeps one cached texture per emulator in step with the icon file name in the database. A
 * matching name ends the call before the disk is touched, and the retry gate spaces out attempts
 * after a failure.
 */
#include "app/windows/emulator_icons.h"

#include "core/fileio.h"
#include "core/text.h"
#include "library/paths.h"
#include "ui/widgets.h"

namespace orvel {

void emulator_icon_texture(App& app, uint64_t emulator_id, FrameClock::time_point now) {
  const Emulator* emu = find_emulator(app.db, emulator_id);
  if (!emu || emu->icon.empty()) {
    app.emulator_icons.erase(emulator_id);
    return;
  }
  if (auto it = app.emulator_icons.find(emulator_id);
      it != app.emulator_icons.end() && it->second.file == emu->icon)
    return;
  // No usable path leaves the cache entry and the gate as they are.
  const std::optional<std::filesystem::path> path = join_path(app.paths.emulators_dir, emu->icon);
  if (!path) return;
  RetryGate& gate = frame_caches(app).emulator_icons;
  if (!gate.may_try(emulator_id, emu->icon, now)) return;
  std::optional<Texture> tex;
  if (const Result<std::vector<uint8_t>> bytes = read_file(*path))
    tex = texture_from_image_bytes(fmt("emu-{}", emulator_id), *bytes, 256);
  if (!tex) {
    gate.failed(emulator_id, emu->icon, now);
    return;
  }
  gate.succeeded(emulator_id);
  // The file name is stored with the texture because the next call compares it.
  app.emulator_icons[emulator_id] = CachedTexture{emu->icon, std::move(*tex)};
}

void forget_emulator_icon(App& app, uint64_t emulator_id) {
  app.emulator_icons.erase(emulator_id);
  // Success is reported here just to clear a noted failure; without caches there is none.
  if (app.caches) app.caches->emulator_icons.succeeded(emulator_id);
}

}  // namespace orvel
