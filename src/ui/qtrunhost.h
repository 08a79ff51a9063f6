// The run host of the windows: a create, clone or restore run writes into
// its dialog's log, bars and labels, asks through the message boxes, and
// lets the window handle its events between blocks. Re-entry is prevented
// by the controls the run disables, not by a lock.
#pragma once

#include "imaging/runhost.h"
#include "ui/messageboxes.h"
#include "ui/progresstext.h"
#include "ui/uicontext.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QWidget;

namespace kvt::ui {

// What a run asks of its dialog beyond the widgets.
class IRunDialog {
 public:
  virtual ~IRunDialog() = default;
  virtual bool StopRequested() const = 0;
  virtual int Retries() const = 0;
  virtual void EnableControl(RunControl control, bool enabled) = 0;
  virtual void CloseDialog() = 0;
};

// The dialog's widgets a run writes to; null ones are not shown by it.
struct RunWidgets {
  QWidget* dialog = nullptr;
  QPlainTextEdit* log = nullptr;
  QPlainTextEdit* mainMemo = nullptr;  // CI_HDDMemo of the main window
  QProgressBar* overall = nullptr;
  QProgressBar* buffer = nullptr;
  QLabel* bytesRemaining = nullptr;
  QLabel* fileSize = nullptr;
};

// Marks a dialog's run as going on for its lifetime, also when the run
// ends by an exception.
class RunningFlag {
 public:
  explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunningFlag() { flag_ = false; }
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;

 private:
  bool& flag_;
};

// The bytes-remaining text with the rate in the active language.
RemainingText RunRemainingText(const UiContext& context);

class QtRunHost final : public IRunHost {
 public:
  QtRunHost(IRunDialog& dialog, RunWidgets widgets, MessageBoxes& boxes, RemainingText remaining);

  void Log(const std::string& line) override;
  std::string LogText() const override;
  void SetMainMemo(const std::string& text) override;
  void AppendMainMemo(const std::string& line) override;
  void ShowProgress(const RunProgress& progress) override;
  void SetCaption(const std::string& text) override;
  bool IsMinimised() const override;
  void PumpEvents() override;
  bool StopRequested() const override { return dialog_.StopRequested(); }
  int Retries() const override { return dialog_.Retries(); }
  bool AskYesNo(const std::string& text) override;
  void ShowError(const std::string& title, const std::string& text) override;
  void ShowSystemError(const std::string& text) override;
  void EnableControl(RunControl control, bool enabled) override;
  void CloseDialog() override { dialog_.CloseDialog(); }

 private:
  IRunDialog& dialog_;
  RunWidgets w_;
  MessageBoxes& boxes_;
  RemainingText remaining_;
};

}  // namespace kvt::ui
