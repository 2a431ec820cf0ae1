// The central area of the main window in the list view.
#pragma once

#include "app/actions.h"
#include "app/app.h"

namespace orvel {

// The central panel of the list view: the selected ROM's detail panel in a scroll area, or
// the welcome screen when no ROM of the library is selected.
void central_view(App& app, ActionList& actions);

}  // namespace orvel
