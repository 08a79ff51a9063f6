// The list builders' host in the window program: between the steps of a
// fill it shows the lists as they are and lets Qt handle pending events;
// its information box is the catalogue's, owned by the main window.
#pragma once

#include <functional>

#include "disk/listhost.h"
#include "ui/messageboxes.h"

class QWidget;

namespace kvt::ui {

class QtListHost final : public IListHost {
 public:
  // `beforePump` brings the views in line with their lists.
  QtListHost(MessageBoxes& boxes, QWidget* owner, std::function<void()> beforePump)
      : boxes_(boxes), owner_(owner), beforePump_(std::move(beforePump)) {}

  void PumpEvents() override;
  void ShowInformation(const std::string& title, const std::string& text) override;

  // Boxes shown since the count was last reset (a fill resets it to see
  // whether it explained an empty list itself).
  int InformationShown() const { return shown_; }
  void ResetInformationShown() { shown_ = 0; }

 private:
  MessageBoxes& boxes_;
  QWidget* owner_;
  std::function<void()> beforePump_;
  int shown_ = 0;
};

}  // namespace kvt::ui
