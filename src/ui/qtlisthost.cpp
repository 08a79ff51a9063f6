/*
 * Runs the view-syncing callback before each event pump or information box, and counts the boxes
 * shown.
 */
#include "ui/qtlisthost.h"

#include <QCoreApplication>

#include "ui/qttext.h"

namespace kvt::ui {

void QtListHost::PumpEvents() {
  if (beforePump_) beforePump_();
  QCoreApplication::processEvents();
}

void QtListHost::ShowInformation(const std::string& title, const std::string& text) {
  ++shown_;
  if (beforePump_) beforePump_();
  boxes_.Plain(owner_, BoxIcon::Information, Q(title), Q(text));
}

}  // namespace kvt::ui
