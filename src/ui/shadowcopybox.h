// The hidden "Shadow Copy Service" box of the create and clone dialogs: set
// to whether the service runs when the dialog is shown; a change starts or
// stops the service and logs the outcome. Failures are swallowed.
#pragma once

#include <functional>
#include <string>

#include "platform/services.h"
#include "strings/kvtstrings.h"

class QCheckBox;

namespace kvt::ui {

// Connects the box's changes to the service calls; `log` appends a line to
// the dialog's log.
void ConnectShadowCopyBox(QCheckBox* box, IServiceManager& services, const KVTStrings& strings,
                          std::function<void(const std::string&)> log);

// Sets the box to whether the service runs (a change runs its handler).
void SyncShadowCopyBox(QCheckBox* box, IServiceManager& services);

}  // namespace kvt::ui
