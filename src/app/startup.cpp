#include "app/startup.h"

#include <imgui.h>

#include <thread>

#include "core/dat.h"
#include "core/fileio.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"
#include "library/store.h"
#include "ui/fonts.h"
#include "ui/scale.h"
#include "ui/style.h"

namespace orvel {

std::optional<std::string> arg_value(std::span<const std::string> args, std::string_view option) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != option) continue;
    if (i + 1 >= args.size()) return std::nullopt;
    return ascii_lower(args[i + 1]);
  }
  return std::nullopt;
}

bool choose_english(std::span<const std::string> args, bool ui_language_german) {
  auto v = arg_value(args, "--lang");
  if (v == "en") return true;
  if (v == "de") return false;
  return !ui_language_german;
}

ThemeChoice choose_theme(std::span<const std::string> args, const Settings& settings) {
  auto v = arg_value(args, "--theme");
  if (v == "dark") return ThemeChoice::Dark;
  if (v == "light") return ThemeChoice::Light;
  if (settings.darstellung == "hell") return ThemeChoice::Light;
  if (settings.darstellung == "dunkel") return ThemeChoice::Dark;
  if (settings.dark_mode) return ThemeChoice::Dark;
  return ThemeChoice::FollowSystem;
}

std::string ready_text() {
  return tr(
      "Bereit. Ziehe ROMs (SNES/N64/NES/GB/GBA/MD/SMS/NDS/PS1/PSP) oder Patches "
      "(.ips/.bps/.ups/.ppf/.xdelta) hier hinein.",
      "Ready. Drop ROMs (SNES/N64/NES/GB/GBA/MD/SMS/NDS/PS1/PSP) or patches "
      "(.ips/.bps/.ups/.ppf/.xdelta) here.");
}

DataPaths start_data_paths(const std::optional<std::filesystem::path>& executable) {
  std::filesystem::path base = ".";
  if (executable && executable->has_parent_path()) base = executable->parent_path();
  return make_data_paths(base / path_from_utf8(DATA_FOLDER_NAME));
}

void empty_tmp_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  if (ec) return;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    // Files and links only, never a folder.
    (void)remove_file(it->path());
  }
}

StartData load_start_data(const std::optional<std::filesystem::path>& executable) {
  StartData data;
  data.paths = start_data_paths(executable);
  data.loaded = load_database(data.paths);
  data.dats = load_dat_folder(data.paths.dats_dir);
  return data;
}

App create_app(const StartContext& ctx) {
  // The font atlas depends on nothing the library holds: it is baked on a thread of its own
  // while the library loads. Nothing else touches the toolkit until it is joined.
  std::jthread atlas;
  if (ImGui::GetCurrentContext())
    atlas = std::jthread(
        [fonts = ImGui::GetIO().Fonts, scale = pixel_scale()] { build_font_atlas(*fonts, scale); });

  // The language depends only on the command line and the system, and the load warning is
  // made in it: fix it before the library is read. Main fixes it before its early load, which
  // is waited for first: the flag is not written while a loading thread reads it.
  std::optional<StartData> ahead;
  if (ctx.start_data) ahead = ctx.start_data();
  lang_english = choose_english(ctx.args, ctx.ui_language_german);

  StartData data = ahead ? std::move(*ahead) : load_start_data(ctx.executable);
  App app;
  app.paths = std::move(data.paths);
  // Only now, with a window: a start that fails to open one leaves no folders behind.
  create_data_folders(app.paths);
  LoadResult& loaded = data.loaded;
  app.db = std::move(loaded.db);
  std::error_code ec;

  // Program files an update of the older program may have left beside the data folder.
  std::filesystem::path owner = app.paths.data_dir.parent_path();
  if (owner.empty()) owner = ".";
  std::filesystem::remove(owner / "Quillmend.new.exe", ec);
  std::filesystem::remove(owner / "Quillmend.old.exe", ec);

  const ThemeChoice theme = choose_theme(ctx.args, app.db.settings);
  if (theme == ThemeChoice::FollowSystem) {
    auto system = ctx.system_theme ? ctx.system_theme() : std::nullopt;
    dark_theme = system == SystemTheme::Dark;
  } else {
    dark_theme = theme == ThemeChoice::Dark;
  }

  if (atlas.joinable()) {
    atlas.join();
    ImGuiIO& io = ImGui::GetIO();
    io.FontGlobalScale = font_global_scale();
    io.FontDefault = text_style(TextStyle::Body);
    apply_theme();
  }

  empty_tmp_folder(app.paths.tmp_dir);

  app.dat_index = std::move(data.dats.index);
  app.dat_collections = std::move(data.dats.collections);

  app.system = app.db.roms.empty() ? System::Snes : app.db.roms.front().system;
  app.emulator_system = app.system;
  app.follow_system_theme = theme == ThemeChoice::FollowSystem;
  if (loaded.warning) {
    app.status = *loaded.warning;
    app.status_is_error = true;
  } else {
    app.status = ready_text();
    app.status_is_error = false;
  }
  // Said at once, not after the first change that is then lost: a folder that cannot be
  // written, else a failure of the load's own migration save (a full disk passes the probe).
  std::optional<std::string> save_failure = take_save_failure();
  std::optional<std::string> unwritable = unwritable_data_folder(app.paths);
  if (!unwritable) unwritable = std::move(save_failure);
  if (unwritable) {
    app.status = loaded.warning ? *loaded.warning + " " + *unwritable : *unwritable;
    app.status_is_error = true;
  }
  return app;
}

}  // namespace orvel
