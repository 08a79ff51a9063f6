/*
 * Builds the clone dialog and runs a clone from it. The wizard's choices go into the shared
 * TCloneSource through SetSource and SetDestination. A start click copies them into CloneOptions
 * and calls RunClone through a QtRunHost, with this dialog as the run's IRunDialog. While the
 * dialog is shown it covers the main window and writes the clone caption into that window's title.
 * Closing or cancelling sets stopRequested_, which the run reads through StopRequested.
 */
#include "ui/clonedialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

#include "imaging/clonerun.h"
#include "strings/formattext.h"
#include "ui/clickablelabel.h"
#include "ui/dialogwidgets.h"
#include "ui/handlerguard.h"
#include "ui/qttext.h"
#include "ui/runlabels.h"
#include "ui/shadowcopybox.h"

namespace kvt::ui {

namespace {

constexpr int kWidth = 426;
constexpr int kHeight = 480;
constexpr int kFontPixels = 11;

QLabel* Caption(QWidget* parent, const char* name, const QRect& bounds, int pointSize, bool bold) {
  auto* label = Named<QLabel>(parent, name);
  label->setGeometry(bounds);
  QFont font = label->font();
  font.setPointSize(pointSize);
  font.setBold(bold);
  label->setFont(font);
  return label;
}

}  // namespace

TCloneRededFrm::TCloneRededFrm(UiContext& context, TCloneSource& clone)
    : context_(context),
      clone_(clone),
      texts_(context.catalogue, context.languages, "TCloneRededFrm"),
      boxes_(context.boxes, context.strings) {
  setObjectName(QStringLiteral("CloneRededFrm"));
  // Fixed size, kept on top of other windows, with minimise and close but no maximise button.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
  setFixedSize(kWidth, kHeight);
  setFont(texts_.Font(kFontPixels));
  BuildControls();
  ApplyTexts();
}

void TCloneRededFrm::BuildControls() {
  // Each drive takes an 18-pixel bold caption followed by a 36-pixel wrapped description: the
  // source at 15 and 33, the destination at 71 and 89.
  sourceCaption_ = Caption(this, "ScourceLabel", QRect(25, 15, kWidth - 50, 18), 8, true);
  sourceDrive_ = Caption(this, "SourcedriveLabel", QRect(25, 33, kWidth - 50, 36), 10, false);
  destCaption_ = Caption(this, "DestLabel", QRect(25, 71, kWidth - 50, 18), 8, true);
  destDrive_ = Caption(this, "DestinationRededLabel", QRect(25, 89, kWidth - 50, 36), 10, false);
  for (QLabel* label : {sourceDrive_, destDrive_}) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  general_ = Named<QGroupBox>(this, "TntGroupBox2");
  general_->setGeometry(25, 136, 376, 73);
  logFile_ = Named<QCheckBox>(general_, "LogFileCheckBox");
  logFile_->setGeometry(14, 31, 340, 20);
  shadowCopy_ = Named<QCheckBox>(general_, "ShadowCopyCheckBox");
  // The shadow-copy box stays hidden, but it is still connected here and synced on every show. Its
  // checked state and log lines therefore behave as if it were visible.
  shadowCopy_->setVisible(false);
  connect(logFile_, &QCheckBox::clicked, this, &TCloneRededFrm::LogFileCheckBoxClick);
  ConnectShadowCopyBox(shadowCopy_, context_.platform.services, context_.strings,
                       [this](const std::string& line) { Log(line); });
  bytesRemainingLabel_ = Caption(this, "TntLabel1", QRect(25, 216, 140, 20), 10, false);
  bytesRemaining_ = Named<QLabel>(this, "BytesRemainingLabel2");
  bytesRemaining_->setGeometry(168, 218, kWidth - 193, 18);
  progress_ = Bar(this, "ProgressBar", QRect(25, 240, kWidth - 58, 20), kSkyBlue);
  memo_ = Named<QPlainTextEdit>(this, "CloneDrivesMemo");
  memo_->setGeometry(25, 267, 376, 150);
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  start_ = Named<ClickableLabel>(this, "RegOKLabel");
  start_->setGeometry(172, 440, 110, 18);
  cancel_ = Named<ClickableLabel>(this, "RegCancelLabel");
  cancel_->setGeometry(286, 440, 113, 18);
  for (ClickableLabel* label : {start_, cancel_}) {
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // A failure inside a run is shown like any handler's and leaves the
  // dialog usable.
  connect(start_, &ClickableLabel::clicked, this,
          [this] { RunHandler(boxes_, this, [this] { RegOKLabelClick(); }); });
  connect(cancel_, &ClickableLabel::clicked, this, &TCloneRededFrm::RegCancelLabelClick);
}

// The window title, the group title and the shadow-copy text come from this window's catalogue
// section. All other captions come from the shared KVTStrings.
void TCloneRededFrm::ApplyTexts() {
  const KVTStrings& s = context_.strings;
  setWindowTitle(texts_.Text("", "Caption"));
  general_->setTitle(texts_.Text("TntGroupBox2"));
  shadowCopy_->setText(texts_.Text("ShadowCopyCheckBox"));
  SetAccessCaption(cancel_, Q(s.strSAbort));
  start_->SetCaption(Q(s.strSStart));
  sourceCaption_->setText(Q(s.strSSourceReded));
  destCaption_->setText(Q(s.strSDestReded));
  logFile_->setText(Q(s.strSLogfileCaption));
  bytesRemainingLabel_->setText(Q(s.strSRemainingBytesLabel));
}

// Concatenates title, version and clone text in that order, with no separator added between them.
QString TCloneRededFrm::MainCaption() const {
  const KVTStrings& s = context_.strings;
  return Q(s.strSKVTTitle + s.strSKVTVersion + s.strSKVTCloneImage);
}

// Forwarded to the shared TCloneSource and not kept here, so the main window's copy holds the same
// choice.
void TCloneRededFrm::SetSource(const std::string& path, uint8_t kind, int64_t first, int64_t end) {
  clone_.SetSource(path, kind, first, end);
}

void TCloneRededFrm::SetDestination(const std::string& path, uint8_t kind, int64_t first,
                                    int64_t end) {
  clone_.SetDestination(path, kind, first, end);
}

void TCloneRededFrm::SetSourceDescription(const QString& text) { sourceDrive_->setText(text); }

void TCloneRededFrm::SetDestinationDescription(const QString& text) { destDrive_->setText(text); }

void TCloneRededFrm::Log(const std::string& line) { memo_->appendPlainText(Q(line)); }

void TCloneRededFrm::SetMainWindow(QWidget* main, QPlainTextEdit* mainMemo) {
  main_ = main;
  mainMemo_ = mainMemo;
}

void TCloneRededFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, for example restoring after minimising. Only
  // shows the program asks for cover the main window, clear stopRequested_ and resync the
  // shadow-copy box, so a restore leaves a stop request in place.
  if (event->spontaneous()) return;
  CoverMainWindow(main_, true);
  stopRequested_ = false;
  shadowCopy_->setEnabled(true);
  SyncShadowCopyBox(shadowCopy_, context_.platform.services);
}

void TCloneRededFrm::closeEvent(QCloseEvent* event) {
  // Set before anything else, so a run still in progress sees the stop through StopRequested. The
  // main window is then uncovered.
  stopRequested_ = true;
  CoverMainWindow(main_, false);
  QDialog::closeEvent(event);
}

void TCloneRededFrm::paintEvent(QPaintEvent* event) {
  // Every repaint in normal state rewrites the main window's title with the clone caption. Nothing
  // happens while no main window is set.
  if (main_ != nullptr && !isMinimized() && !isMaximized()) main_->setWindowTitle(MainCaption());
  QDialog::paintEvent(event);
}

void TCloneRededFrm::LogFileCheckBoxClick() {
  if (!logFile_->isChecked()) {
    Log(context_.strings.strSdontWriteLogfile);
    return;
  }
  // Only the name of the log file is reported. It is built from the current directory and the
  // locale's short date for now.
  const ILocale& locale = context_.platform.locale;
  const std::string path = CloneLogFilePath(S(QDir::currentPath()), locale.ShortDate(locale.Now()));
  Log(FormatText(context_.strings.strSWriteLogfile, path));
}

void TCloneRededFrm::RegOKLabelClick() {
  // When a click arrives while a run from this method is still active, running_ is true and the
  // method returns at once. A start that a run has disabled is ignored too.
  if (running_ || !start_->isEnabled()) return;
  CloneOptions options;
  options.SourcePath = clone_.Source.DevicePath;
  options.SourceStart = clone_.Source.StartSector;
  options.SourceEnd = clone_.Source.EndSector;
  options.DestPath = clone_.Destination.DevicePath;
  options.DestStart = clone_.Destination.StartSector;
  options.DestEnd = clone_.Destination.EndSector;
  // The destination description is whatever the label shows at this moment, so
  // SetDestinationDescription has to come before the start.
  options.DestDescription = S(destDrive_->text());
  options.WriteLogFile = logFile_->isChecked();
  options.LogFolder = S(QDir::currentPath());
  // Texts are loaded on each start, so a run uses the language that is active when it begins.
  const DeviceRunTexts texts =
      LoadDeviceRunTexts(context_.strings, context_.catalogue, context_.languages);
  // The null entries are widgets this dialog does not have; it has one progress bar and no
  // file-size display.
  const RunWidgets widgets{this, memo_, mainMemo_, progress_, nullptr, bytesRemaining_, nullptr};
  QtRunHost host(*this, widgets, boxes_, RunRemainingText(context_));
  // The RunningFlag built on running_ lives until RunClone returns.
  const RunningFlag running(running_);
  RunClone(context_.platform.storage, context_.platform.locale, host, texts, options);
}

void TCloneRededFrm::RegCancelLabelClick() {
  // Cancelling drops both wizard choices, so the next clone needs a new source and destination.
  // Start is re-enabled in case a run left it disabled. close() then passes through closeEvent,
  // which uncovers the main window.
  clone_.SourceChosen = false;
  clone_.DestChosen = false;
  stopRequested_ = true;
  start_->setEnabled(true);
  close();
}

void TCloneRededFrm::EnableControl(RunControl control, bool enabled) {
  // A control this dialog has no widget for fails all three tests and changes nothing.
  if (control == RunControl::Start) start_->setEnabled(enabled);
  if (control == RunControl::ShadowCopy) shadowCopy_->setEnabled(enabled);
  if (control == RunControl::WriteLogFile) logFile_->setEnabled(enabled);
}

}  // namespace kvt::ui
