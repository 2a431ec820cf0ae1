#include "app/windows/emulator_icons.h"

#include "core/fileio.h"
#include "core/text.h"
#include "library/paths.h"
#include "ui/widgets.h"

namespace orvel {

void emulator_icon_texture(App& app, uint64_t emulator_id) {
  const Emulator* emu = find_emulator(app.db, emulator_id);
  if (!emu || emu->icon.empty()) {
    app.emulator_icons.erase(emulator_id);
    return;
  }
  if (auto it = app.emulator_icons.find(emulator_id);
      it != app.emulator_icons.end() && it->second.file == emu->icon)
    return;
  const std::optional<std::filesystem::path> path = join_path(app.paths.emulators_dir, emu->icon);
  if (!path) return;
  const Result<std::vector<uint8_t>> bytes = read_file(*path);
  if (!bytes) return;
  std::optional<Texture> tex = texture_from_image_bytes(fmt("emu-{}", emulator_id), *bytes, 256);
  if (!tex) return;
  app.emulator_icons[emulator_id] = CachedTexture{emu->icon, std::move(*tex)};
}

}  // namespace orvel
