#include "app/shell/frame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/handlers/cover_jobs.h"
#include "app/handlers/dispatch.h"
#include "app/handlers/exports.h"
#include "app/shell/central_view.h"
#include "app/shell/frame_caches.h"
#include "app/views/carousel.h"
#include "app/views/gallery.h"
#include "app/views/library_list.h"
#include "app/views/list_order.h"
#include "app/views/scene.h"
#include "app/views/status_bar.h"
#include "app/views/top_bar.h"
#include "app/views/welcome.h"
#include "app/windows/cover_picker.h"
#include "app/windows/dat_window.h"
#include "app/windows/emulator_manager.h"
#include "core/dat.h"
#include "core/text.h"
#include "ui/decorations.h"
#include "ui/panels.h"
#include "ui/repaint.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

constexpr float HEADER_HEIGHT = 44;
constexpr float SIDE_WIDTH = 340, SIDE_MIN = 270, SIDE_MAX = 480;

// Step 2: the dark flag follows the desktop while the user has not chosen a look.
void follow_system_theme(App& app, const Frame& frame) {
  if (!app.follow_system_theme || !frame.system_theme) return;
  const bool dark = *frame.system_theme == SystemTheme::Dark;
  if (dark == dark_theme) return;
  dark_theme = dark;
  apply_theme();
}

// Step 4: frames keep coming while a cover job runs, so that its answer is picked up.
void busy_repaint(const App& app) {
  if (cover_jobs_busy(app)) request_frame();
}

// Step 7: every dropped path, in the order reported, as the frame's first action.
void collect_dropped(Frame& frame, ActionList& actions) {
  std::vector<std::filesystem::path> dropped;
  for (auto& p : frame.dropped)
    if (!p.empty()) dropped.push_back(std::move(p));
  frame.dropped.clear();
  if (!dropped.empty()) actions.insert(actions.begin(), Action::ImportPaths{std::move(dropped)});
}

// The width of the list's side panel, kept by the toolkit from frame to frame.
float side_panel_width() {
  if (ImGuiWindow* w = ImGui::FindWindowByName("##list_side"))
    return w->StateStorage.GetFloat(ImGui::GetID("##list_side_width"), px(SIDE_WIDTH));
  return px(SIDE_WIDTH);
}

// The side panel's right edge can be dragged between its narrowest and widest width.
void side_panel_resizer(ImVec2 min, ImVec2 max) {
  const float grip = px(6);
  ImGui::SetCursorScreenPos(ImVec2(max.x - grip, min.y));
  ImGui::InvisibleButton("##list_side_resize", ImVec2(grip, max.y - min.y));
  const bool active = ImGui::IsItemActive();
  if (active || ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  float width = max.x - min.x;
  if (active) width += ImGui::GetIO().MouseDelta.x;
  width = std::clamp(width, px(SIDE_MIN), px(SIDE_MAX));
  ImGui::GetStateStorage()->SetFloat(ImGui::GetID("##list_side_width"), width);
  ImGui::GetWindowDrawList()->AddLine(ImVec2(max.x - 0.5f, min.y), ImVec2(max.x - 0.5f, max.y),
                                      to_imgui(palette().border), 1.0f);
}

// Step 9: the filtered ROMs of the current system in the current view.
void central_area(App& app, ActionList& actions, ImVec2 min, ImVec2 max) {
  const Palette& pal = palette();
  if (app.view_mode == ViewMode::List) {
    const ListCache::ListModel& model = list_cache(app).list(app);
    prune_thumbnails(app, model.rows);
    const float side_w = std::clamp(side_panel_width(), px(SIDE_MIN), px(SIDE_MAX));
    const ImVec2 side_max(min.x + side_w, max.y);
    begin_panel("##list_side", min, side_max, pal.panel, 12, 12);
    library_side_panel(app, model.rows, model.counts, actions);
    side_panel_resizer(min, side_max);
    end_panel();
    begin_panel("##central", ImVec2(side_max.x, min.y), max, pal.surface, 20, 20);
    central_view(app, actions);
    end_panel();
    return;
  }
  // Gallery, carousel and 3D view get the hits ordered by name.
  const ListCache::ViewModel& model = list_cache(app).view(app);
  begin_panel("##central", min, max, pal.surface, 16, 16);
  if (app.view_mode == ViewMode::Gallery) gallery_view(app, model.ids, model.system_roms, actions);
  if (app.view_mode == ViewMode::Carousel)
    carousel_view(app, model.ids, model.system_roms, actions);
  if (app.view_mode == ViewMode::Cartridge3D)
    scene_view(app, model.ids, model.system_roms, actions);
  end_panel();
}

// The toolkit fits a window to what it held the frame before. When that changed in this frame
// without input (a list from a worker), nothing else would ask for the frame that fits it.
void request_frame_when_fit_changes(const char* label) {
  ImGuiWindow* w = ImGui::FindWindowByName(label);
  if (!w) return;
  const ImVec2 fit = ImGui::CalcWindowNextAutoFitSize(w);
  ImGuiStorage& st = w->StateStorage;
  const ImGuiID kx = ImHashStr("##fit_seen_x"), ky = ImHashStr("##fit_seen_y");
  if (std::fabs(st.GetFloat(kx, -1.0f) - fit.x) > 0.5f ||
      std::fabs(st.GetFloat(ky, -1.0f) - fit.y) > 0.5f)
    request_frame();
  st.SetFloat(kx, fit.x);
  st.SetFloat(ky, fit.y);
}

// Where floating windows may lie: between the top bar and the status bar, so that neither
// the menus nor the status line (where failures are told) are covered.
struct WindowArea {
  ImVec2 min, max;
};

// A floating window with a close button; `open` turns false when it is closed. With
// `fit_height` its height keeps following its content until it is resized by hand.
template <class Body>
void floating_window(const std::string& title, const char* id, float default_width, bool& open,
                     const WindowArea& area, Body body, bool fit_height = false,
                     ImVec2 min_size = {}) {
  // It opens in the middle of the window; where it reaches a bar it is moved off it.
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 centre(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f);
  ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
  if (default_width > 0)
    ImGui::SetNextWindowSize(ImVec2(px(default_width), 0), ImGuiCond_Appearing);
  else
    flags |= ImGuiWindowFlags_AlwaysAutoResize;
  const std::string label = title + "###" + id;
  if (fit_height) fit_window_height(label.c_str(), area.min.y, area.max.y);
  keep_window_within(label.c_str(), area.min, area.max, min_size);
  hide_toolkit_resize_grip();
  const bool shown = ImGui::Begin(label.c_str(), &open, flags);
  draw_resize_grip();
  if (shown) body();
  ImGui::End();
  request_frame_when_fit_changes(label.c_str());
  if (window_leaves(label.c_str(), area.min, area.max)) request_frame();
}

// Step 10: the open windows, in their fixed order.
void windows(App& app, ActionList& actions, const WindowArea& area) {
  if (app.cover_browser) {
    // The picker's state leaves App while its window is drawn and comes back afterwards.
    CoverBrowser picker = std::move(*app.cover_browser);
    app.cover_browser.reset();
    bool open = true;
    const std::vector<std::string_view> shown =
        shown_cover_names(app.cover_names, app.cover_names_version, picker);
    // It grows with its content (the list arrives after it opened), at least 580 wide.
    floating_window(
        tr("Cover aus Datenbank wählen", "Choose cover from database"), "covers", 0, open, area,
        [&] {
          cover_db_window(picker, shown, app.cover_names.has_value(), app.cover_names_loading,
                          actions);
        },
        false, ImVec2(px(580), 0));
    app.cover_browser = std::move(picker);
    if (!open) actions.push_back(Action::CloseCoverBrowser{});
  }
  if (app.pending_restore) {
    bool open = true;
    const std::string file = restore_file_label(*app.pending_restore);
    floating_window(tr("Backup einspielen", "Restore backup"), "restore", 0, open, area,
                    [&] { restore_window(file, actions); });
    if (!open) actions.push_back(Action::CancelRestore{});
  }
  if (app.show_about) {
    bool open = true;
    floating_window(tr("Über Orvel", "About Orvel"), "about", 0, open, area,
                    [&] { about_window(app.paths.data_dir, app.show_about); });
    if (!open) app.show_about = false;
  }
  if (app.show_emulators) {
    bool open = true;
    floating_window(
        tr("Emulatoren verwalten", "Manage emulators"), "emulators", 580, open, area,
        [&] { emulator_manager_window(app, actions); }, true);
    if (!open) {
      app.show_emulators = false;
      app.emulator_edit.reset();
    }
  }
  if (app.show_dat) {
    bool open = true;
    const std::vector<DatSystemStat> stats = dat_system_stats(app);
    floating_window(
        tr("ROMs verifizieren (No-Intro / Redump)", "Verify ROMs (No-Intro / Redump)"), "dat", 560,
        open, area,
        [&] { dat_window(actions, dat_window_figures(app, stats), stats, app.dat_collections); },
        true);
    if (!open) app.show_dat = false;
  }
}

// Step 11: over everything, while files hover over the window.
void drop_overlay(const App& app) {
  const Palette& pal = palette();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 min = vp->Pos;
  const ImVec2 max(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y);
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  dl->AddRectFilled(min, max, to_imgui(pal.accent.scaled(0.1f)));
  const float inset = px(10);
  outline_rect(dl, ImVec2(min.x + inset, min.y + inset), ImVec2(max.x - inset, max.y - inset), 4, 2,
               pal.accent, true);
  const RichText text{drop_overlay_text(app), FontFamily::SemiBold, 26.0f, pal.accent};
  const ImVec2 s = text_size(text);
  draw_text(dl, ImVec2((min.x + max.x - s.x) * 0.5f, (min.y + max.y - s.y) * 0.5f), text);
}

}  // namespace

void follow_selection(App& app) {
  const bool changed = app.selected.has_value() != app.prev_selected.has_value() ||
                       (app.selected && *app.selected != *app.prev_selected);
  if (!changed) return;
  commit_notes(app);
  app.renaming_title = false;
  app.editing_category = false;
  app.editing_hack.reset();
  app.renaming_set.reset();
  app.confirm_delete_set.reset();
  app.renaming_attachment.reset();
  app.editing_save.reset();
  app.expected_crc_buf.clear();
  app.expected_result_crc_buf.clear();
  app.result_crc.reset();
  if (!app.selected) {
    app.notes_buf.clear();
    app.notes_rom.reset();
    app.notes_dirty = false;
    app.prev_selected.reset();
    return;
  }
  if (const Rom* rom = find_rom(app.db, *app.selected)) {
    app.strip_copier_header = rom->has_copier_header;
    app.notes_buf = rom->notes;
    app.notes_rom = rom->id;
  }
  app.notes_dirty = false;
  app.prev_selected = app.selected;
}

std::vector<DatSystemStat> dat_system_stats(const App& app) {
  constexpr std::array<System, 10> ORDER = {System::Snes, System::N64, System::Nes, System::Gb,
                                            System::Gba,  System::Md,  System::Sms, System::Nds,
                                            System::Ps1,  System::Psp};
  std::array<DatSystemStat, ALL_SYSTEMS.size()> by_system{};
  for (const Rom& r : app.db.roms) {
    const size_t i = static_cast<size_t>(r.system);
    if (i >= by_system.size()) continue;
    ++by_system[i].count;
    if (dat_game_name(app.dat_index, r.crc32, r.raw_crc32)) ++by_system[i].matched;
  }
  std::vector<DatSystemStat> stats;
  for (System s : ORDER) {
    DatSystemStat st = by_system[static_cast<size_t>(s)];
    if (st.count == 0) continue;
    st.system = s;
    stats.push_back(st);
  }
  return stats;
}

std::string drop_overlay_text(const App& app) {
  return app.selected ? tr("ROMs, Patches, Cover oder DATs hier ablegen",
                           "Drop ROMs, patches, covers or DATs here")
                      : tr("ROMs oder DATs hier ablegen", "Drop ROMs or DATs here");
}

void frame_update(App& app, Frame& frame, ActionList& actions) {
  // 1. The window icon: the Windows build takes the program file's own icon at the window's
  //    DPI sizes here; elsewhere the icon the window was opened with stays.
  // 2.
  follow_system_theme(app, frame);
  // 3.
  receive_cover_messages(app, unix_seconds_now());
  // 4.
  busy_repaint(app);
  // 5.
  follow_selection(app);
  drop_stale_result_crc(app);
  // 6.
  update_detail_cover(app);
  // 7.
  collect_dropped(frame, actions);

  // 8. Header, top bar and status bar.
  const Palette& pal = palette();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 min = vp->Pos;
  const ImVec2 max(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y);
  const float header_bottom = min.y + px(HEADER_HEIGHT);
  begin_panel("##header", min, ImVec2(max.x, header_bottom), Color32{}, 0, 0);
  header_panel(min, ImVec2(max.x, header_bottom));
  end_panel();

  const float top_bottom = header_bottom + top_bar_height();
  begin_panel("##top", ImVec2(min.x, header_bottom), ImVec2(max.x, top_bottom), pal.panel, 16, 10);
  top_bar(app, actions);
  end_panel();

  const float status_top = max.y - status_bar_height();
  begin_panel("##status", ImVec2(min.x, status_top), max, pal.panel, 16, 7);
  status_bar(app.status, app.status_is_error, app.status_has_warnings);
  end_panel();

  // 9.
  central_area(app, actions, ImVec2(min.x, top_bottom), ImVec2(max.x, status_top));
  // 10.
  windows(app, actions, WindowArea{ImVec2(min.x, top_bottom), ImVec2(max.x, status_top)});
  // Every window and pop-up of the frame has ended: their shadows go under them.
  draw_window_shadows();
  // 11.
  if (frame.files_hovering) drop_overlay(app);
}

void run_frame_actions(App& app, ActionList& actions, Platform& platform) {
  DispatchContext ctx{platform};
  for (Action& a : actions) dispatch_action(app, std::move(a), ctx);
  // The framing editors and the notes save while the frame is drawn.
  report_unsaved(app);
  if (!actions.empty()) {
    list_cache(app).invalidate();
    request_frame();  // what the actions changed shows in the next frame
  }
  actions.clear();
}

void frame_update(App& app, Frame& frame) {
  ActionList actions;
  frame_update(app, frame, actions);
  // 12.
  run_frame_actions(app, actions, frame.platform ? *frame.platform : system_platform());
}

}  // namespace orvel
