/*
 * Runs an event handler inside a try block and turns any exception into an error box, with the
 * exception's message or a fixed text for anything else.
 */
#include "ui/handlerguard.h"

#include <exception>

#include "ui/qttext.h"

namespace kvt::ui {

void ShowFailure(MessageBoxes& boxes, QWidget* owner, const QString& text) {
  boxes.Plain(owner, BoxIcon::Error, Q(std::string(kApplicationTitle)), text);
}

void RunHandler(MessageBoxes& boxes, QWidget* owner, const std::function<void()>& handler) {
  QString failure;
  try {
    handler();
    // On success the return skips the box.
    return;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("Unknown error");
  }
  ShowFailure(boxes, owner, failure);
}

}  // namespace kvt::ui
