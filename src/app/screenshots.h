// Pictures of every page of kvt and of its Info window, for checking the
// windows by eye in every language (scripts/screenshots.sh).
#pragma once

#include <QString>

#include "ui/uicontext.h"

namespace kvt::app {

// Starts the windows over `context`'s platform and language, shows the
// start screen, page 1 for create (physical and logical drives) and for
// clone, page 2 for restore (of a sample raw image written into `folder`),
// and the Info window, and saves each as a PNG file in `folder`, as well
// as every message box shown on the way (which is then dismissed).
// Returns 0, or 1 when a picture could not be saved.
int TakeScreenshots(ui::UiContext& context, const QString& folder);

}  // namespace kvt::app
