/*
 * Catches any exception that escapes event delivery and passes its text to the installed reporter,
 * or writes it to standard error when no reporter is set or a report is already under way.
 */
#include "app/guardedapplication.h"

#include <cstdio>
#include <exception>

namespace kvt::app {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& failure) {
    Report(QString::fromUtf8(failure.what()));
  } catch (...) {
    Report(QStringLiteral("Unknown error"));
  }
  // After a caught failure the event counts as not handled, and the event loop carries on.
  return false;
}

void GuardedApplication::Report(const QString& text) {
  // A failure while its box is up is written out rather than stacked.
  if (!reporter_ || reporting_) {
    std::fprintf(stderr, "kvt: %s\n", text.toLocal8Bit().constData());
    return;
  }
  reporting_ = true;
  try {
    reporter_(text);
  } catch (...) {
    std::fprintf(stderr, "kvt: %s\n", text.toLocal8Bit().constData());
  }
  reporting_ = false;
}

}  // namespace kvt::app
