// The create-image dialog: takes the options of an imaging run, starts it,
// shows its progress and log, and aborts it. Created hidden at start-up and
// reused for every run; the selection flow hands it the source, the header
// and the image path and shows it.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "imaging/createrun.h"
#include "imaging/kvttypes.h"
#include "ui/qtrunhost.h"
#include "ui/uicontext.h"
#include "ui/windowtexts.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace kvt::ui {

class ClickableLabel;

class TCreateImgForm : public QDialog, public IRunDialog {
  Q_OBJECT

 public:
  explicit TCreateImgForm(UiContext& context);

  void SetSource(const std::string& path, uint8_t kind, int64_t start, int64_t end);
  void SetHeader(const TKVTHeader& header) { header_ = header; }
  const TKVTHeader& Header() const { return header_; }
  void SetDescription(const QString& text);
  void SetImagePath(const QString& path);
  QString ImagePath() const;
  // The main window, hidden and disabled while the dialog is shown, and
  // its create-page memo, which a run writes to.
  void SetMainWindow(QWidget* main, QPlainTextEdit* mainMemo);
  // The save-file box; empty when cancelled.
  QString AskImagePath();
  bool Running() const { return running_; }
  int64_t SourceEnd() const { return sourceEnd_; }

  bool StopRequested() const override { return stopRequested_; }
  int Retries() const override;
  void EnableControl(RunControl control, bool enabled) override;
  void CloseDialog() override { close(); }

 public slots:
  void RegOKLabelClick();
  void RegCancelLabelClick();
  void DIBImage1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildControls();
  void BuildCompression();
  void BuildGeneral();
  void BuildProgress();
  void ApplyTexts();
  void FormShow();
  void Log(const std::string& line);
  void LogFileCheckBoxClick();
  void VirtuellCheckBoxClick();
  void LastPartitionSectorCheckBoxClick();
  CreateCompression Compression() const;
  void EnableOptions(bool enabled);

  UiContext& context_;
  WindowTexts texts_;
  MessageBoxes boxes_;
  std::string sourcePath_;
  uint8_t sourceKind_ = 0;
  int64_t sourceStart_ = 0;
  int64_t sourceEnd_ = 0;
  TKVTHeader header_;
  bool stopRequested_ = false;
  bool running_ = false;
  QWidget* main_ = nullptr;
  QPlainTextEdit* mainMemo_ = nullptr;

  QLabel* harddriveLabel_ = nullptr;
  QLineEdit* tempPathEdit_ = nullptr;
  QToolButton* openfile_ = nullptr;
  QGroupBox* compressionGroup_ = nullptr;
  QRadioButton* low_ = nullptr;
  QRadioButton* medium_ = nullptr;
  QRadioButton* high_ = nullptr;
  QRadioButton* none_ = nullptr;
  QRadioButton* raw_ = nullptr;
  QGroupBox* generalGroup_ = nullptr;
  QCheckBox* logFile_ = nullptr;
  QCheckBox* virtuell_ = nullptr;
  QCheckBox* lastPartition_ = nullptr;
  QCheckBox* shadowCopy_ = nullptr;
  QSpinBox* retries_ = nullptr;
  QLabel* retriesLabel_ = nullptr;
  QLabel* bytesRemainingLabel_ = nullptr;
  QLabel* bytesRemaining_ = nullptr;
  QLabel* fileSizeLabel_ = nullptr;
  QLabel* fileSize_ = nullptr;
  QProgressBar* overall_ = nullptr;
  QProgressBar* buffer_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  ClickableLabel* start_ = nullptr;
  ClickableLabel* abort_ = nullptr;
};

}  // namespace kvt::ui
