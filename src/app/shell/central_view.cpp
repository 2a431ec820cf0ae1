#include "app/shell/central_view.h"

#include <imgui.h>

#include "app/detail/panel.h"
#include "app/views/welcome.h"

namespace orvel {

void central_view(App& app, ActionList& actions) {
  const Rom* rom = app.selected ? find_rom(app.db, *app.selected) : nullptr;
  if (!rom) {
    welcome_screen(app.db.roms.size(), actions);
    return;
  }
  // The panel draws from a copy made for this frame: actions queued while drawing change the
  // library only after the frame.
  const Rom copy = *rom;
  ImGui::BeginChild("##detail", ImVec2(0, 0), false);
  detail_panel(app, copy, actions);
  ImGui::EndChild();
}

}  // namespace orvel
