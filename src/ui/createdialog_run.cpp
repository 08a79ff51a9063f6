// The create dialog's Start and Abort: the run with the dialog's options,
// and the controls the run enables and disables.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include "ui/clickablelabel.h"
#include "ui/createdialog.h"
#include "ui/qttext.h"

namespace kvt::ui {

// Checks Low, High, None and Raw in turn; Medium is the result when medium_ is checked and also
// when none of the five buttons is checked.
CreateCompression TCreateImgForm::Compression() const {
  if (low_->isChecked()) return CreateCompression::Low;
  if (high_->isChecked()) return CreateCompression::High;
  if (none_->isChecked()) return CreateCompression::None;
  if (raw_->isChecked()) return CreateCompression::Raw;
  return CreateCompression::Medium;
}

void TCreateImgForm::RegOKLabelClick() {
  // A click that arrives while a run pumps events must not start another.
  if (running_ || !start_->isEnabled()) return;
  // Each click builds a fresh set of options. They hold the source, header and image path the
  // selection flow handed over, plus the current state of the option controls.
  CreateRunOptions options;
  options.SourcePath = sourcePath_;
  options.SourceKind = sourceKind_;
  options.SourceStart = sourceStart_;
  options.SourceEnd = sourceEnd_;
  options.Header = header_;
  options.Compression = Compression();
  options.Virtual = virtuell_->isChecked();
  options.WriteLogFile = logFile_->isChecked();
  options.ImagePath = S(ImagePath());
  // The run texts are loaded on each click from the context's current strings, catalogue and
  // languages.
  const CreateRunTexts texts =
      LoadCreateRunTexts(context_.strings, context_.catalogue, context_.languages);
  const RunWidgets widgets{this, memo_, mainMemo_, overall_, buffer_, bytesRemaining_, fileSize_};
  // The host and the run context are locals, so they exist only while RunCreate runs; through
  // widgets the host gets the dialog, both memos, both progress bars and both size labels.
  QtRunHost host(*this, widgets, boxes_, RunRemainingText(context_));
  const CreateRunContext run{context_.platform.storage, context_.platform.volumes,
                             context_.platform.locale, host, texts};
  // Declared just before RunCreate so the flag object lives for the whole run and is destroyed on
  // return or when RunCreate throws.
  const RunningFlag running(running_);
  RunCreate(run, std::move(options));
}

void TCreateImgForm::RegCancelLabelClick() {
  // Sets the flag the run reads through StopRequested, then gives the controls back before the
  // dialog closes.
  stopRequested_ = true;
  start_->setEnabled(true);
  EnableOptions(true);
  // lastPartition_ is not among the controls EnableOptions covers, so it is enabled here on its
  // own.
  lastPartition_->setEnabled(true);
  close();
}

// Covers the browse button, the log-file, shadow-copy and virtual check boxes and the five
// compression buttons; the image path edit, the start label and the last-partition box are left as
// they are.
void TCreateImgForm::EnableOptions(bool enabled) {
  for (QWidget* widget : {static_cast<QWidget*>(openfile_), static_cast<QWidget*>(logFile_),
                          static_cast<QWidget*>(shadowCopy_), static_cast<QWidget*>(virtuell_)}) {
    widget->setEnabled(enabled);
  }
  for (QRadioButton* button : {low_, medium_, high_, none_, raw_}) button->setEnabled(enabled);
}

// Maps each control the run names to its widget; CompressionGroup switches the five radio buttons,
// not the group box around them.
void TCreateImgForm::EnableControl(RunControl control, bool enabled) {
  switch (control) {
    case RunControl::Start:
      start_->setEnabled(enabled);
      break;
    case RunControl::Browse:
      openfile_->setEnabled(enabled);
      break;
    case RunControl::ImagePath:
      tempPathEdit_->setEnabled(enabled);
      break;
    case RunControl::WriteLogFile:
      logFile_->setEnabled(enabled);
      break;
    case RunControl::ShadowCopy:
      shadowCopy_->setEnabled(enabled);
      break;
    case RunControl::Virtual:
      virtuell_->setEnabled(enabled);
      break;
    case RunControl::ValidPartitions:
      lastPartition_->setEnabled(enabled);
      break;
    case RunControl::CompressionGroup:
      for (QRadioButton* button : {low_, medium_, high_, none_, raw_}) button->setEnabled(enabled);
      break;
  }
}

}  // namespace kvt::ui
