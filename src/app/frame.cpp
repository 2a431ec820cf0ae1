/*
 * Builds one frame in a fixed order: the theme first, because the palette and everything drawn
 * later read it, then the dropped files, the status bar along the bottom edge, the central panel
 * in the space above it, and the floating windows last. Requests that need more than a flag go
 * into the action list, while closing the about window clears its flag directly.
 */
#include "app/frame.h"

#include <imgui.h>

#include <algorithm>

#include "app/panels.h"
#include "app/scale.h"
#include "app/status_bar.h"
#include "app/style.h"
#include "app/welcome.h"
#include "app/widgets.h"
#include "core/text.h"

namespace orvel {
namespace {

// Height of the status bar: its one row and a margin of 7 points above and below.
float status_bar_height() {
  // Measures a sample row instead of a drawn one, because the central panel needs the height too.
  // At a scale of 1 a row 16 high gives max(20, 16 + 14) = 30. The 14 is twice the vertical
  // padding of 7 handed to begin_panel for this bar, so the two must change together.
  TextJob row;
  row.runs.push_back({icon_glyph(0xE0F9, 13, Color32{}), 0});
  row.runs.push_back({RichText{"Ag", FontFamily::Proportional, 12.5f, Color32{}}, 6});
  return std::max(px(20), text_job_size(row).y + px(14));
}

void follow_system_theme(App& app, const Frame& frame) {
  if (!app.follow_system_theme || !frame.system_theme) return;
  const bool dark = *frame.system_theme == SystemTheme::Dark;
  // Restyling happens only on a real change, not on each frame.
  if (dark == dark_theme) return;
  dark_theme = dark;
  apply_theme();
}

void windows(App& app, ActionList& actions) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 centre(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f);
  constexpr ImGuiWindowFlags FLAGS = ImGuiWindowFlags_AlwaysAutoResize |
                                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
  if (app.pending_restore) {
    bool open = true;
    // ImGui derives the window's identity from the part after "###", so the window stays the same
    // one when the language changes its title.
    const std::string title = tr("Backup einspielen", "Restore backup") + "###restore";
    ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (ImGui::Begin(title.c_str(), &open, FLAGS))
      restore_window(restore_file_label(*app.pending_restore), actions);
    // ImGui requires End after Begin even when Begin returns false.
    ImGui::End();
    if (!open) actions.push_back(Action::CancelRestore{});
  }
  if (app.show_about) {
    bool open = true;
    const std::string title = tr("Über Orvel", "About Orvel") + "###about";
    ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (ImGui::Begin(title.c_str(), &open, FLAGS)) about_window(app.paths.data_dir, app.show_about);
    ImGui::End();
    if (!open) app.show_about = false;
  }
}

}  // namespace

void frame_update(App& app, Frame& frame, ActionList& actions) {
  follow_system_theme(app, frame);

  std::vector<std::filesystem::path> dropped;
  for (auto& p : frame.dropped)
    if (!p.empty()) dropped.push_back(std::move(p));
  // The entries are moved-from by now; clearing them keeps a reused Frame from importing them
  // again.
  frame.dropped.clear();
  if (!dropped.empty()) actions.push_back(Action::ImportPaths{std::move(dropped)});

  const Palette& pal = palette();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 min = vp->Pos;
  const ImVec2 max(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y);

  const float status_h = status_bar_height();
  begin_panel("##status", ImVec2(min.x, max.y - status_h), max, pal.panel, 16, 7);
  status_bar(app.status, app.status_is_error);
  end_panel();

  begin_panel("##central", min, ImVec2(max.x, max.y - status_h), pal.surface, 20, 20);
  if (app.view_mode == ViewMode::List) central_view(app, actions);
  end_panel();

  windows(app, actions);
}

void frame_update(App& app, Frame& frame) {
  ActionList actions;
  frame_update(app, frame, actions);
}

}  // namespace orvel
