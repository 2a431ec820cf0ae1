// One frame of the main window, in its fixed order: platform chores, the selection's
// bookkeeping, the dropped files, header, top bar and status bar, the current view, the open
// windows, the drop overlay, and last the frame's actions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/actions.h"
#include "app/app.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"

namespace orvel {

// What the window shell reports for one frame.
struct Frame {
  std::vector<std::filesystem::path> dropped;  // files dropped onto the window, in order
  std::optional<SystemTheme> system_theme;     // the desktop's current preference
  // Files dragged over the window and not dropped yet (from the platform's drop hover).
  bool files_hovering = false;
  Platform* platform = nullptr;  // where the frame's actions open dialogs; none: the desktop
};

// Draws the frame from `app` and appends the frame's actions to `actions` (the paths dropped in
// this frame first, as one Action::ImportPaths); runs none of them.
void frame_update(App& app, Frame& frame, ActionList& actions);
// The whole frame: draws it with a fresh action list, then runs the actions in order.
void frame_update(App& app, Frame& frame);

// The last step of a frame: every action through dispatch_action, in the order appended, with
// dialogs on `platform`; then the list is emptied.
void run_frame_actions(App& app, ActionList& actions, Platform& platform);

// Step 5: when the selection differs from the previous frame's, stores pending notes, resets
// the per-ROM edit state and loads the new ROM's notes and copier-header choice.
void follow_selection(App& app);

// ROMs of one system and how many of them a loaded DAT knows, for the DAT window.
struct DatSystemStat {
  System system = System::Snes;
  uint64_t count = 0;
  uint64_t matched = 0;
  bool operator==(const DatSystemStat&) const = default;
};
// Systems with at least one ROM, in the DAT window's order (Snes, N64, Nes, Gb, Gba, Md, Sms,
// Nds, Ps1, Psp).
std::vector<DatSystemStat> dat_system_stats(const App& app);

// The text of the drop overlay: it names covers and patches only while a ROM is selected.
std::string drop_overlay_text(const App& app);

}  // namespace orvel
