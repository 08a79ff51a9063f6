/*
 * Builds the restore dialog's fixed layout and sets its captions from the strings. A Start click
 * gathers the target and image into RestoreOptions, wraps the dialog's widgets in a QtRunHost and
 * runs RunRestore inside the click, with running_ set for the whole call. Cancel, or closing the
 * window, sets stopRequested_, which the run reads through StopRequested. A show that is not
 * spontaneous resets the bar, the remaining text and the stop flag and covers the main window;
 * closing uncovers it.
 */
#include "ui/restoredialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

#include "imaging/restorerun.h"
#include "ui/clickablelabel.h"
#include "ui/dialogwidgets.h"
#include "ui/handlerguard.h"
#include "ui/qttext.h"
#include "ui/runlabels.h"
#include "ui/windowtexts.h"

namespace kvt::ui {

namespace {

// Most control widths derive from kWidth, for example kWidth - 50 = 375.
constexpr int kWidth = 425;
constexpr int kHeight = 393;
constexpr int kFontPixels = 11;

}  // namespace

TRestoreImgForm::TRestoreImgForm(UiContext& context)
    : context_(context), boxes_(context.boxes, context.strings) {
  setObjectName(QStringLiteral("RestoreImgForm"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
  setFixedSize(kWidth, kHeight);
  // The font comes from this form's window texts at 11 pixels.
  setFont(WindowTexts(context.catalogue, context.languages, "TRestoreImgForm").Font(kFontPixels));
  BuildControls();
  const KVTStrings& s = context_.strings;
  setWindowTitle(Q(s.strSRestoreImageTitle));
  SetAccessCaption(cancel_, Q(s.strSAbort));
  start_->SetCaption(Q(s.strSStart));
  harddriveLabel_->setText(Q(s.strSDestReded));
  // Both labels start with the same text; SetDescription later replaces the one in
  // harddriveLabel_.
  destCaption_->setText(Q(s.strSDestReded));
  bytesRemainingLabel_->setText(Q(s.strSRemainingBytesLabel));
}

void TRestoreImgForm::BuildControls() {
  destCaption_ = Named<QLabel>(this, "TntLabel2");
  destCaption_->setGeometry(25, 14, kWidth - 50, 18);
  // The same bold font is reused for the Start and Cancel labels.
  QFont bold = destCaption_->font();
  bold.setBold(true);
  destCaption_->setFont(bold);
  harddriveLabel_ = Named<QLabel>(this, "HarddriveLabel");
  harddriveLabel_->setGeometry(25, 34, kWidth - 50, 56);
  harddriveLabel_->setWordWrap(true);
  harddriveLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  bytesRemainingLabel_ = Named<QLabel>(this, "TntLabel1");
  bytesRemainingLabel_->setGeometry(25, 98, 140, 18);
  bytesRemaining_ = Named<QLabel>(this, "BytesRemainingLabel2");
  bytesRemaining_->setGeometry(168, 98, kWidth - 193, 18);
  progress_ = Bar(this, "ProgressBar", QRect(25, 120, kWidth - 58, 20), kSkyBlue);
  memo_ = Named<QPlainTextEdit>(this, "CreateImageMemo");
  memo_->setGeometry(25, 156, 376, 165);
  memo_->setReadOnly(true);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  start_ = Named<ClickableLabel>(this, "RegOKLabel");
  start_->setGeometry(171, 344, 110, 18);
  cancel_ = Named<ClickableLabel>(this, "RegCancelLabel");
  cancel_->setGeometry(285, 344, 113, 18);
  for (ClickableLabel* label : {start_, cancel_}) {
    label->setFont(bold);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetTextColour(label, kRestColour);
    connect(label, &ClickableLabel::mouseEntered, this,
            [this, label] { ShowHover(label, true, label != start_ || !stopRequested_); });
    connect(label, &ClickableLabel::mouseLeft, this, [label] { ShowHover(label, false, false); });
  }
  // A failure inside a run is shown like any handler's and leaves the
  // dialog usable.
  connect(start_, &ClickableLabel::clicked, this,
          [this] { RunHandler(boxes_, this, [this] { RegOKLabelClick(); }); });
  // Cancel is connected directly, not through RunHandler.
  connect(cancel_, &ClickableLabel::clicked, this, &TRestoreImgForm::RegCancelLabelClick);
}

void TRestoreImgForm::SetTarget(const std::string& path, int64_t first, int64_t end) {
  targetPath_ = path;
  targetStart_ = first;
  targetEnd_ = end;
}

void TRestoreImgForm::SetDescription(const QString& text) { harddriveLabel_->setText(text); }

void TRestoreImgForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, for example when the window is restored from
  // minimised, so the running state is not reset.
  if (event->spontaneous()) return;
  CoverMainWindow(main_, true);
  progress_->setValue(0);
  bytesRemaining_->clear();
  stopRequested_ = false;
}

void TRestoreImgForm::closeEvent(QCloseEvent* event) {
  // Set before closing so that a run which pumps events sees the stop, whether it came from Cancel
  // or from the window's close button.
  stopRequested_ = true;
  CoverMainWindow(main_, false);
  QDialog::closeEvent(event);
}

void TRestoreImgForm::paintEvent(QPaintEvent* event) {
  // Puts the fixed title back in the normal state, replacing any caption the run set through
  // SetCaption.
  if (!isMinimized() && !isMaximized()) {
    setWindowTitle(Q(context_.strings.strSRestoreImageTitle));
  }
  QDialog::paintEvent(event);
}

void TRestoreImgForm::RegOKLabelClick() {
  // Events pumped during a run can deliver a second click; running_ and a disabled Start make it
  // return.
  if (running_ || !start_->isEnabled()) return;
  RestoreOptions options;
  options.TargetPath = targetPath_;
  options.TargetStart = targetStart_;
  options.TargetEnd = targetEnd_;
  options.ImageFileName = S(imageFileName_);
  options.TargetDescription = S(harddriveLabel_->text());
  const DeviceRunTexts texts =
      LoadDeviceRunTexts(context_.strings, context_.catalogue, context_.languages);
  // A restore shows no main memo, no buffer bar and no file size label.
  const RunWidgets widgets{this, memo_, nullptr, progress_, nullptr, bytesRemaining_, nullptr};
  // A new host and RemainingText on each click measure the rate from this restore's first
  // progress.
  QtRunHost host(*this, widgets, boxes_, RunRemainingText(context_));
  // RunningFlag clears running_ even if RunRestore throws; RunHandler then shows the failure.
  const RunningFlag running(running_);
  RunRestore(context_.platform.storage, host, texts, options);
}

void TRestoreImgForm::RegCancelLabelClick() {
  stopRequested_ = true;
  // close() goes through closeEvent, which sets the flag again and uncovers the main window.
  close();
}

void TRestoreImgForm::EnableControl(RunControl control, bool enabled) {
  // Only Start is acted on; other controls are ignored.
  if (control == RunControl::Start) start_->setEnabled(enabled);
}

}  // namespace kvt::ui
