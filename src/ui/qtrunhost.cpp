/*
 * Forwards a run's IRunHost calls to its dialog's widgets, the message boxes and the IRunDialog.
 * Optional widgets left null are skipped, while dialog and log are used directly and so must be
 * set. The RemainingText is held by value and fed on every ShowProgress, so the rate is measured
 * from the first progress this host shows.
 */
#include "ui/qtrunhost.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

#include "disk/globaltypes.h"
#include "ui/qttext.h"

namespace kvt::ui {

// Uses the catalogue's rate format and the platform locale's decimal separator.
RemainingText RunRemainingText(const UiContext& context) {
  return RemainingText(CatalogueText(context.catalogue, context.languages, "strSProgressRate"),
                       context.platform.locale.DecimalSeparator());
}

QtRunHost::QtRunHost(IRunDialog& dialog, RunWidgets widgets, MessageBoxes& boxes,
                     RemainingText remaining)
    : dialog_(dialog), w_(widgets), boxes_(boxes), remaining_(std::move(remaining)) {}

void QtRunHost::Log(const std::string& line) { w_.log->appendPlainText(Q(line)); }

std::string QtRunHost::LogText() const { return S(w_.log->toPlainText()); }

void QtRunHost::SetMainMemo(const std::string& text) {
  if (w_.mainMemo != nullptr) w_.mainMemo->setPlainText(Q(text));
}

void QtRunHost::AppendMainMemo(const std::string& line) {
  if (w_.mainMemo != nullptr) w_.mainMemo->appendPlainText(Q(line));
}

// The overall bar, the create run's buffer bar and image size bound, and
// the bytes still to go with their rate and time left.
void QtRunHost::ShowProgress(const RunProgress& progress) {
  if (w_.overall != nullptr) w_.overall->setValue(Percent(progress.Done, progress.Total));
  // The buffer bar changes only when a positive limit is reported.
  if (w_.buffer != nullptr && progress.BufferLimit > 0) {
    w_.buffer->setValue(Percent(progress.Buffered, progress.BufferLimit));
  }
  if (w_.bytesRemaining != nullptr) {
    // The count passes as decimal text, which RemainingText parses back into a number.
    w_.bytesRemaining->setText(remaining_.Update(std::to_string(progress.Remaining())));
  }
  // A negative bound leaves the label as it was; otherwise it reads "< " plus the size.
  if (w_.fileSize != nullptr && progress.FileSizeBound >= 0) {
    w_.fileSize->setText(Q("< " + SizeText(progress.FileSizeBound, remaining_.DecimalSeparator())));
  }
}

void QtRunHost::SetCaption(const std::string& text) { w_.dialog->setWindowTitle(Q(text)); }

bool QtRunHost::IsMinimised() const { return w_.dialog->isMinimized(); }

// Lets queued events, such as an Abort click, be handled in the middle of a run.
void QtRunHost::PumpEvents() { QCoreApplication::processEvents(); }

bool QtRunHost::AskYesNo(const std::string& text) { return boxes_.AskYesNo(w_.dialog, Q(text)); }

void QtRunHost::ShowError(const std::string& title, const std::string& text) {
  boxes_.Plain(w_.dialog, BoxIcon::Error, Q(title), Q(text));
}

void QtRunHost::ShowSystemError(const std::string& text) { boxes_.SystemError(w_.dialog, Q(text)); }

// The dialog decides which controls it acts on.
void QtRunHost::EnableControl(RunControl control, bool enabled) {
  dialog_.EnableControl(control, enabled);
}

}  // namespace kvt::ui
