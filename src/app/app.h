// src/app/ holds the application state and its lifetime (start-up, exit); the shell, views,
// detail panel, windows and handlers that work on it live in the folders beside.
//
// The application state: everything the interface carries from one frame to the next.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/cover_state.h"
#include "core/dat.h"
#include "core/image.h"
#include "core/system.h"
#include "covers/channel.h"
#include "covers/messages.h"
#include "library/paths.h"
#include "library/records.h"
#include "ui/texture.h"

namespace orvel {

// Order of the list view.
enum class ListSort : uint8_t { AToZ = 0, Region = 1, Game = 2 };

// The central view.
enum class ViewMode : uint8_t { List = 0, Gallery = 1, Carousel = 2, Cartridge3D = 3 };

// A cached texture and the cover or icon file it was made from; an entry whose file name
// differs from the record's current one is stale.
struct CachedTexture {
  std::string file;
  Texture texture;
};

struct FrameCaches;  // frame_caches.h

// The OpenGL objects of the 3D cartridge view, created by its paint callback on first use.
struct SceneGl {
  struct Objects {
    uint32_t program = 0;
    uint32_t vertex_array = 0;
    uint32_t vertex_buffer = 0;
    uint32_t index_buffer = 0;
    int32_t index_count = 0;
    uint32_t cover_texture = 0;  // 0 when none
    std::string cover_key;       // which cover the texture shows
    // Uniform locations; none where the linked program has no such uniform.
    std::optional<int32_t> u_mvp{}, u_model{}, u_has_tex{}, u_base_color{}, u_light_dir{};
    // The picture the texture was made from: a cover decoded anew under the same file name
    // (a replaced cover) is uploaded again.
    std::weak_ptr<const Image> cover_image{};
  };
  std::optional<Objects> objects;  // nothing before the first paint and after exit
};

// What the 3D view hands the paint callback of one frame.
struct ScenePaint {
  std::string cover_file;                   // "" without a cover
  std::shared_ptr<const Image> cover_image;  // RGBA, none without a cover
  float yaw = 0, pitch = 0;
  float stage[4] = {0, 0, 0, 0};  // left, top, right, bottom (toolkit coordinates)
};

// SceneGl behind its mutex, shared by the App and the 3D view's paint callbacks. A callback that
// fails while holding the lock marks it broken; the exit hook then deletes nothing.
struct SharedSceneGl {
  std::mutex mutex;
  bool broken = false;
  SceneGl state;
  ScenePaint paint;  // this frame's, set when the 3D view adds its callback
};

// The cover handed to the 3D view: cover file name, ROM id, the picture decoded off the GUI
// thread (at most SCENE_COVER_SIDE a side).
struct SceneCover {
  std::string file;
  uint64_t rom_id = 0;
  std::shared_ptr<const Image> image;
};

// The detail panel's cover texture: cover file name, ROM id, texture.
struct DetailCover {
  std::string file;
  uint64_t rom_id = 0;
  Texture texture;
};

// The open edit form of the emulator manager.
struct EmulatorEdit {
  uint64_t emulator_id = 0;
  std::string name, version, args, notes;
};

struct App {
  // Owned parts, in the order in which they are released.
  DataPaths paths;
  Database db;
  std::string search_query;
  std::vector<std::string> tag_filters;
  std::string new_tag;
  std::set<std::string> toggled_groups;
  std::map<uint64_t, CachedTexture> gallery_textures;
  std::map<uint64_t, CachedTexture> carousel_textures;
  std::shared_ptr<SharedSceneGl> scene_gl = std::make_shared<SharedSceneGl>();
  std::optional<SceneCover> scene_cover;
  std::string status;
  std::optional<DetailCover> detail_cover;
  std::optional<Receiver<AutoCoverMessage>> cover_search_rx;
  // Set to end the running search whose reply cover_search_rx waits for.
  std::shared_ptr<std::atomic<bool>> cover_search_cancel;
  std::map<uint64_t, CachedTexture> thumb_textures;
  std::optional<CoverBrowser> cover_browser;
  std::optional<std::vector<std::string>> cover_names;
  uint64_t cover_names_version = 0;  // counts replacements of cover_names
  std::optional<Receiver<CoverNamesMessage>> cover_names_rx;
  std::optional<Receiver<CoverPreviewMessage>> cover_preview_rx;
  std::string title_buf;
  std::string category_buf;
  std::string notes_buf;
  std::string attachment_name_buf;
  std::string save_name_buf;
  std::string save_notes_buf;
  std::string hack_name_buf;
  std::string hack_version_buf;
  std::string set_name_buf;
  std::optional<std::filesystem::path> pending_restore;
  std::string expected_crc_buf;
  std::string expected_result_crc_buf;
  std::optional<std::pair<uint64_t, std::string>> result_crc;  // ROM id, eight hex digits
  uint64_t result_crc_set = 0;  // the hack set result_crc was computed for
  std::string result_crc_key;   // what it was computed from (result_crc_inputs)
  std::optional<EmulatorEdit> emulator_edit;
  std::map<uint64_t, CachedTexture> emulator_icons;
  DatIndex dat_index;
  std::vector<DatCollection> dat_collections;
  std::shared_ptr<FrameCaches> caches;  // what the frame loop keeps to stay cheap

  // Plain values.
  std::optional<uint64_t> selected;
  std::optional<uint64_t> prev_selected;
  std::optional<uint64_t> cover_search_rom;
  std::optional<uint64_t> notes_rom;
  std::optional<uint64_t> renaming_attachment;
  std::optional<uint64_t> editing_save;
  std::optional<uint64_t> editing_hack;
  std::optional<uint64_t> renaming_set;
  std::optional<std::pair<uint64_t, uint64_t>> confirm_delete_set;  // ROM id, set id
  std::optional<uint64_t> confirm_delete;
  std::optional<uint64_t> confirm_delete_rom;
  std::optional<uint64_t> icon_adjusting;
  std::optional<float> carousel_target;
  size_t focus_index = 0;
  float carousel_pos = 0.0f;
  float carousel_vel = 0.0f;
  float carousel_parallax[2] = {0.0f, 0.0f};
  float scene_yaw = 0.5f;
  float scene_pitch = -0.15f;
  bool favorites_only = false;
  bool strip_copier_header = false;
  bool status_is_error = false;
  bool status_has_warnings = false;  // a success whose text carries warnings
  bool db_dirty = false;
  bool cover_names_loading = false;
  bool renaming_title = false;
  bool editing_category = false;
  bool notes_dirty = false;
  bool show_about = false;
  bool show_emulators = false;
  bool show_dat = false;
  bool follow_system_theme = false;
  ListSort list_sort = ListSort::AToZ;
  ViewMode view_mode = ViewMode::List;
  System system = System::Snes;
  System emulator_system = System::Snes;
};

// Replaces the status line: the text, whether it reports a failure, and whether it reports a
// success that carries warnings (a patch's checksum mismatch, say).
void set_status(App& app, std::string_view text, bool is_error, bool has_warnings = false);

// Stores pending notes edits: when app.notes_dirty is set, the ROM of app.notes_rom (if it
// still exists) takes app.notes_buf as its notes, the database is saved (also when the ROM is
// gone; a failed save is not reported) and the flag is cleared. Does nothing otherwise.
void commit_notes(App& app);

}  // namespace orvel
