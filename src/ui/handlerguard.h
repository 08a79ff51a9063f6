// Unexpected failures inside an event handler end that handler and are
// shown in an error box titled with the application title; the program
// goes on with the window as the handler left it. Handlers run through
// RunHandler so no failure unwinds through Qt's own code; the application
// object catches whatever still escapes (see app/guardedapplication.h).
#pragma once

#include <QString>
#include <functional>

#include "ui/messageboxes.h"

class QWidget;

namespace kvt::ui {

// The error box of a failure.
void ShowFailure(MessageBoxes& boxes, QWidget* owner, const QString& text);

// Runs `handler`, showing any failure that escapes it.
void RunHandler(MessageBoxes& boxes, QWidget* owner, const std::function<void()>& handler);

}  // namespace kvt::ui
