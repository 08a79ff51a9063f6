// The restore dialog: starts, shows and stops a restore of an image onto
// the target the selection flow chose. Created hidden at start-up; its log
// keeps the lines of earlier restores.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "ui/qtrunhost.h"
#include "ui/uicontext.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace kvt::ui {

class ClickableLabel;

class TRestoreImgForm : public QDialog, public IRunDialog {
  Q_OBJECT

 public:
  explicit TRestoreImgForm(UiContext& context);

  void SetTarget(const std::string& path, int64_t first, int64_t end);
  void SetDescription(const QString& text);
  void SetImageFileName(const QString& name) { imageFileName_ = name; }
  // The main window, hidden and disabled while the dialog is shown.
  void SetMainWindow(QWidget* main) { main_ = main; }
  bool Running() const { return running_; }
  const std::string& TargetPath() const { return targetPath_; }
  int64_t TargetStart() const { return targetStart_; }
  int64_t TargetEnd() const { return targetEnd_; }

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

  UiContext& context_;
  MessageBoxes boxes_;
  std::string targetPath_;
  int64_t targetStart_ = 0;
  int64_t targetEnd_ = 0;
  QString imageFileName_;
  bool stopRequested_ = false;
  bool running_ = false;
  QWidget* main_ = nullptr;

  QLabel* destCaption_ = nullptr;
  QLabel* harddriveLabel_ = nullptr;
  QLabel* bytesRemainingLabel_ = nullptr;
  QLabel* bytesRemaining_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  ClickableLabel* start_ = nullptr;
  ClickableLabel* cancel_ = nullptr;
};

}  // namespace kvt::ui
