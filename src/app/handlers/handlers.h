// The handlers of the dispatcher: one overload of `handle` per action variant, grouped in files
// by what they serve. dispatch_action calls the overload of the action's payload; a variant
// without one here falls to `not_yet_handled` (dispatch.cpp), which does nothing. Adding a
// handler is adding its declaration here and its definition in one of the files.
#pragma once

#include "app/actions.h"
#include "app/app.h"
#include "app/handlers/dispatch.h"
#include "app/handlers/library_handlers.h"

namespace orvel {

// App state and in-place ROM edits (dispatch_app.cpp).
void handle(App& app, const Action::SelectRom& a, DispatchContext& ctx);
void handle(App& app, const Action::OpenDataFolder& a, DispatchContext& ctx);
void handle(App& app, const Action::ToggleGroup& a, DispatchContext& ctx);
void handle(App& app, const Action::ClearCategory& a, DispatchContext& ctx);
void handle(App& app, const Action::SaveNotes& a, DispatchContext& ctx);
void handle(App& app, const Action::RenameRom& a, DispatchContext& ctx);
void handle(App& app, const Action::ToggleFavorite& a, DispatchContext& ctx);
void handle(App& app, const Action::ToggleFavoritesOnly& a, DispatchContext& ctx);
void handle(App& app, const Action::ToggleTagFilter& a, DispatchContext& ctx);
void handle(App& app, const Action::SelectSystem& a, DispatchContext& ctx);
void handle(App& app, const Action::ToggleTheme& a, DispatchContext& ctx);
void handle(App& app, const Action::OpenDatWindow& a, DispatchContext& ctx);

// Imports of dropped and chosen files (import.cpp).
void handle(App& app, const Action::ImportRoms& a, DispatchContext& ctx);
void handle(App& app, const Action::ImportPaths& a, DispatchContext& ctx);

// DAT collections (dats.cpp).
void handle(App& app, const Action::LoadDatFiles& a, DispatchContext& ctx);
void handle(App& app, const Action::RemoveDatCollection& a, DispatchContext& ctx);

// ROM entries, linking, categories and tags (dispatch_roms.cpp).
void handle(App& app, const Action::DeleteRom& a, DispatchContext& ctx);
void handle(App& app, const Action::SetCategory& a, DispatchContext& ctx);
void handle(App& app, const Action::AddTag& a, DispatchContext& ctx);
void handle(App& app, const Action::RemoveTag& a, DispatchContext& ctx);
void handle(App& app, const Action::LinkRoms& a, DispatchContext& ctx);
void handle(App& app, const Action::LinkFolder& a, DispatchContext& ctx);
void handle(App& app, const Action::CopyLinkedRomIntoDatabase& a, DispatchContext& ctx);
void handle(App& app, const Action::RelinkRom& a, DispatchContext& ctx);

// True when the variant has a handler of its own.
template <class A>
concept HasHandler = requires(App& app, const A& a, DispatchContext& ctx) {
  handle(app, a, ctx);
};

}  // namespace orvel
