#include "app/shell/central_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>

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
  // Another ROM opens at its top: the scroll position belongs to the ROM shown before. The id
  // last shown is kept with the panel, so that a reload of the same ROM keeps its place.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID shown_key = ImGui::GetID("##detail_rom");
  void* const shown = reinterpret_cast<void*>(static_cast<uintptr_t>(rom->id));
  if (storage->GetVoidPtr(shown_key) != shown) {
    ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f));
    storage->SetVoidPtr(shown_key, shown);
  }
  ImGui::BeginChild("##detail", ImVec2(0, 0), false);
  detail_panel(app, copy, actions);
  ImGui::EndChild();
}

}  // namespace orvel
