// The clone dialog: starts, shows and stops a clone, and keeps the clone
// wizard's choices (the main window's TCloneSource). Created hidden at
// start-up; its log is never cleared and is what the clone's log file holds.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "disk/clonesource.h"
#include "ui/qtrunhost.h"
#include "ui/uicontext.h"
#include "ui/windowtexts.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace kvt::ui {

class ClickableLabel;

class TCloneRededFrm : public QDialog, public IRunDialog {
  Q_OBJECT

 public:
  // `clone` is the wizard's source and destination, kept by the main window.
  TCloneRededFrm(UiContext& context, TCloneSource& clone);
  TCloneSource& Clone() { return clone_; }

  void SetSource(const std::string& path, uint8_t kind, int64_t first, int64_t end);
  void SetDestination(const std::string& path, uint8_t kind, int64_t first, int64_t end);
  void SetSourceDescription(const QString& text);
  void SetDestinationDescription(const QString& text);
  // Appends a line to the clone log.
  void Log(const std::string& line);
  // The main window, hidden and disabled while the dialog is shown.
  void SetMainWindow(QWidget* main, QPlainTextEdit* mainMemo);
  bool Running() const { return running_; }

  bool StopRequested() const override { return stopRequested_; }
  int Retries() const override { return 1; }
  void EnableControl(RunControl control, bool enabled) override;
  void CloseDialog() override { close(); }

 public slots:
  void RegOKLabelClick();
  void RegCancelLabelClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildControls();
  void ApplyTexts();
  void LogFileCheckBoxClick();
  QString MainCaption() const;

  UiContext& context_;
  TCloneSource& clone_;
  WindowTexts texts_;
  MessageBoxes boxes_;
  bool stopRequested_ = false;
  bool running_ = false;
  QWidget* main_ = nullptr;
  QPlainTextEdit* mainMemo_ = nullptr;

  QLabel* sourceCaption_ = nullptr;
  QLabel* sourceDrive_ = nullptr;
  QLabel* destCaption_ = nullptr;
  QLabel* destDrive_ = nullptr;
  QGroupBox* general_ = nullptr;
  QCheckBox* logFile_ = nullptr;
  QCheckBox* shadowCopy_ = nullptr;
  QLabel* bytesRemainingLabel_ = nullptr;
  QLabel* bytesRemaining_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  ClickableLabel* start_ = nullptr;
  ClickableLabel* cancel_ = nullptr;
};

}  // namespace kvt::ui
