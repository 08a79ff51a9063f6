/*
 * Returns true as soon as any of three environment variables is set and non-empty; an empty value
 * counts as unset.
 */
#include "app/graphicalsession.h"

namespace kvt::app {

bool HasGraphicalSession(const std::function<const char*(const char*)>& variable) {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = variable(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

}  // namespace kvt::app
