// Whether kvt can open a window: a display named by the environment, or a
// Qt platform chosen explicitly (offscreen, a test's Xvfb).
#pragma once

#include <functional>

namespace kvt::app {

// `variable` answers an environment variable's value (nullptr when unset).
bool HasGraphicalSession(const std::function<const char*(const char*)>& variable);

}  // namespace kvt::app
