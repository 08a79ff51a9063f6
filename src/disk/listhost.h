// What the list builders ask of the window (or the command line, or a
// test) they fill lists for.
#pragma once

#include <string>

namespace kvt {

class IListHost {
 public:
  virtual ~IListHost() = default;
  // Lets the window handle pending events between the steps of a fill.
  virtual void PumpEvents() = 0;
  // An information box owned by the main window.
  virtual void ShowInformation(const std::string& title, const std::string& text) = 0;
};

}  // namespace kvt
