/*
 * Builds the create-image dialog: an image path with a save-file button, compression choices, log,
 * virtual, last-partition and retry options, two progress bars and a log. SetSource and
 * SetDescription must be called before showing, because FormShow reads the source kind and the
 * description text when it resets the controls. Every show the program asks for clears the log,
 * resets retries to 1 and both bars to 0, and covers the main window. Closing sets stopRequested_
 * and uncovers it. Option clicks only log their effect, while Retries and ImagePath read the
 * controls' current values.
 */
#include "ui/createdialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

#include "disk/globaltypes.h"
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
constexpr int kHeight = 462;
constexpr int kFontPixels = 11;

}  // namespace

TCreateImgForm::TCreateImgForm(UiContext& context)
    : context_(context),
      texts_(context.catalogue, context.languages, "TCreateImgForm"),
      boxes_(context.boxes, context.strings) {
  setObjectName(QStringLiteral("CreateImgForm"));
  // Fixed size with minimise and close. Unlike the clone dialog, it does not stay on top.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
  setFixedSize(kWidth, kHeight);
  setFont(texts_.Font(kFontPixels));
  BuildControls();
  ApplyTexts();
}

void TCreateImgForm::BuildControls() {
  harddriveLabel_ = Named<QLabel>(this, "HarddriveLabel");
  harddriveLabel_->setGeometry(25, 12, kWidth - 50, 36);
  harddriveLabel_->setWordWrap(true);
  harddriveLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  tempPathEdit_ = Named<QLineEdit>(this, "TempPathEdit");
  tempPathEdit_->setGeometry(25, 54, kWidth - 80, 22);
  openfile_ = Named<QToolButton>(this, "openfile");
  // A 22-pixel button just right of the path edit; the file it picks replaces the edit's text.
  openfile_->setGeometry(kWidth - 49, 55, 22, 20);
  openfile_->setIconSize(QSize(16, 16));
  openfile_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  connect(openfile_, &QToolButton::clicked, this, &TCreateImgForm::DIBImage1Click);
  BuildCompression();
  BuildGeneral();
  BuildProgress();
  memo_ = Named<QPlainTextEdit>(this, "CreateImageMemo");
  memo_->setGeometry(25, 300, kWidth - 50, 118);
  memo_->setReadOnly(true);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  start_ = Named<ClickableLabel>(this, "RegOKLabel");
  start_->setGeometry(172, 431, 110, 18);
  start_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  abort_ = Named<ClickableLabel>(this, "RegCancelLabel");
  abort_->setGeometry(286, 431, 113, 18);
  abort_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (ClickableLabel* label : {start_, abort_}) {
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    SetTextColour(label, kRestColour);
    connect(label, &ClickableLabel::mouseEntered, this,
            [this, label] { ShowHover(label, true, label != start_ || !stopRequested_); });
    // Leaving passes false for both flags, whichever label it is.
    connect(label, &ClickableLabel::mouseLeft, this, [label] { ShowHover(label, false, false); });
  }
  // A failure inside a run is shown like any handler's and leaves the
  // dialog usable.
  connect(start_, &ClickableLabel::clicked, this,
          [this] { RunHandler(boxes_, this, [this] { RegOKLabelClick(); }); });
  connect(abort_, &ClickableLabel::clicked, this, &TCreateImgForm::RegCancelLabelClick);
}

void TCreateImgForm::BuildCompression() {
  compressionGroup_ = Named<QGroupBox>(this, "CompressionGroupBox");
  compressionGroup_->setGeometry(25, 84, 140, 128);
  low_ = Named<QRadioButton>(compressionGroup_, "LowButton");
  medium_ = Named<QRadioButton>(compressionGroup_, "MediumButton");
  high_ = Named<QRadioButton>(compressionGroup_, "HighButton");
  none_ = Named<QRadioButton>(compressionGroup_, "NoneButton");
  raw_ = Named<QRadioButton>(compressionGroup_, "RAWButton");
  int y = 20;
  // Five buttons 21 pixels apart from y 20 (20, 41, 62, 83, 104) fill the 128-pixel group. Radio
  // buttons that share the group box as their parent exclude each other.
  for (QRadioButton* button : {low_, medium_, high_, none_, raw_}) {
    button->setGeometry(10, y, 125, 20);
    y += 21;
  }
  // Medium is the starting choice. FormShow re-enables the buttons but never resets the choice, so
  // a selection survives later shows.
  medium_->setChecked(true);
}

void TCreateImgForm::BuildGeneral() {
  generalGroup_ = Named<QGroupBox>(this, "GeneralGroupBox");
  generalGroup_->setGeometry(173, 84, kWidth - 198, 128);
  logFile_ = Named<QCheckBox>(generalGroup_, "LogFileCheckBox");
  virtuell_ = Named<QCheckBox>(generalGroup_, "VirtuellCheckBox");
  lastPartition_ = Named<QCheckBox>(generalGroup_, "LastPartitionSectorCheckBox");
  int y = 20;
  // The three boxes sit at 20, 41 and 62. y leaves the loop at 83, which puts the retry row at 89.
  for (QCheckBox* box : {logFile_, virtuell_, lastPartition_}) {
    box->setGeometry(8, y, kWidth - 210, 20);
    y += 21;
  }
  shadowCopy_ = Named<QCheckBox>(generalGroup_, "ShadowCopyCheckBox");
  shadowCopy_->setVisible(false);
  retries_ = Named<QSpinBox>(generalGroup_, "SpinEdit1");
  retries_->setGeometry(10, y + 6, 46, 22);
  // A run can be tried 1 to 10 times; Retries() reads this value.
  retries_->setRange(1, 10);
  retries_->setValue(1);
  // Changed by its arrows only.
  retries_->findChild<QLineEdit*>()->setReadOnly(true);
  retriesLabel_ = Named<QLabel>(generalGroup_, "RetriesLabel");
  retriesLabel_->setGeometry(62, y + 6, kWidth - 270, 22);
  connect(logFile_, &QCheckBox::clicked, this, &TCreateImgForm::LogFileCheckBoxClick);
  connect(virtuell_, &QCheckBox::clicked, this, &TCreateImgForm::VirtuellCheckBoxClick);
  // Connected to toggled, not clicked, so it also fires when FormShow unchecks the box in code. A
  // show that follows a checked state therefore resets sourceEnd_ and logs the full size.
  connect(lastPartition_, &QCheckBox::toggled, this,
          &TCreateImgForm::LastPartitionSectorCheckBoxClick);
  ConnectShadowCopyBox(shadowCopy_, context_.platform.services, context_.strings,
                       [this](const std::string& line) { Log(line); });
}

void TCreateImgForm::BuildProgress() {
  bytesRemainingLabel_ = Named<QLabel>(this, "TntLabel1");
  bytesRemainingLabel_->setGeometry(25, 220, 130, 18);
  bytesRemaining_ = Named<QLabel>(this, "BytesRemainingLabel2");
  bytesRemaining_->setGeometry(158, 220, kWidth - 183, 18);
  fileSizeLabel_ = Named<QLabel>(this, "FileSizeLabel");
  fileSizeLabel_->setGeometry(25, 240, 130, 18);
  fileSize_ = Named<QLabel>(this, "FileSizeLabel2");
  fileSize_->setGeometry(158, 240, kWidth - 183, 18);
  overall_ = Bar(this, "OverallProgressBar", QRect(25, 273, kWidth - 58, 20), kSkyBlue);
  // The 5-pixel buffer bar spans 265 to 270, just above the overall bar, which starts at 273.
  buffer_ = Bar(this, "BufferProgressBar", QRect(25, 265, kWidth - 58, 5), kBufferGreen);
}

// The RAW button and the retries label take their texts from this window's catalogue section.
// Every other caption comes from the shared KVTStrings.
void TCreateImgForm::ApplyTexts() {
  const KVTStrings& s = context_.strings;
  setWindowTitle(Q(s.strScreateImageTitle));
  SetAccessCaption(abort_, Q(s.strSAbort));
  start_->SetCaption(Q(s.strSStart));
  harddriveLabel_->setText(Q(s.strSSourceReded));
  compressionGroup_->setTitle(Q(s.strSCompression));
  generalGroup_->setTitle(Q(s.strSGeneral));
  low_->setText(Q(s.strSCompressionLow));
  high_->setText(Q(s.strSCompressionHigh));
  medium_->setText(Q(s.strSCompressionMedium));
  none_->setText(Q(s.strSCompressionNone));
  raw_->setText(texts_.Text("RAWButton"));
  retriesLabel_->setText(texts_.Text("RetriesLabel"));
  logFile_->setText(Q(s.strSLogfileCaption));
  shadowCopy_->setText(Q(s.strSShadowCopyCaption));
  virtuell_->setText(Q(s.strSVirtuellCaption));
  lastPartition_->setText(Q(s.strSLastPartitionSectorCaption));
  bytesRemainingLabel_->setText(Q(s.strSRemainingBytesLabel));
  fileSizeLabel_->setText(Q(s.strSFileSizeLabel));
}

// Kept inside this dialog; unlike the clone dialog, nothing is shared with the main window.
void TCreateImgForm::SetSource(const std::string& path, uint8_t kind, int64_t start, int64_t end) {
  sourcePath_ = path;
  sourceKind_ = kind;
  sourceStart_ = start;
  sourceEnd_ = end;
}

void TCreateImgForm::SetDescription(const QString& text) { harddriveLabel_->setText(text); }

void TCreateImgForm::SetImagePath(const QString& path) { tempPathEdit_->setText(path); }

QString TCreateImgForm::ImagePath() const { return tempPathEdit_->text(); }

void TCreateImgForm::SetMainWindow(QWidget* main, QPlainTextEdit* mainMemo) {
  main_ = main;
  mainMemo_ = mainMemo;
}

int TCreateImgForm::Retries() const { return retries_->value(); }

void TCreateImgForm::Log(const std::string& line) { memo_->appendPlainText(Q(line)); }

void TCreateImgForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TCreateImgForm::FormShow() {
  compressionGroup_->setVisible(true);
  for (QRadioButton* button : {low_, medium_, high_, none_, raw_}) button->setEnabled(true);
  retries_->setValue(1);
  memo_->clear();
  CoverMainWindow(main_, true);
  for (QWidget* box : {static_cast<QWidget*>(logFile_), static_cast<QWidget*>(shadowCopy_),
                       static_cast<QWidget*>(virtuell_)}) {
    box->setEnabled(true);
  }
  // Partitions and fixed or removable volumes leave the last-partition box disabled. Only other
  // source kinds can cut the image at the last partition sector.
  const bool partOfDrive = sourceKind_ == dkPartition || sourceKind_ == dkFixedVolume ||
                           sourceKind_ == dkRemovableVolume;
  lastPartition_->setEnabled(!partOfDrive);
  lastPartition_->setChecked(false);
  bytesRemaining_->clear();
  fileSize_->clear();
  overall_->setValue(0);
  buffer_->setValue(0);
  stopRequested_ = false;
  SyncShadowCopyBox(shadowCopy_, context_.platform.services);
  // The first log line names the source from the description label, so an empty label gives an
  // empty name.
  Log(context_.strings.strSSourceReded + ": " + S(harddriveLabel_->text()));
}

void TCreateImgForm::closeEvent(QCloseEvent* event) {
  stopRequested_ = true;
  CoverMainWindow(main_, false);
  QDialog::closeEvent(event);
}

void TCreateImgForm::paintEvent(QPaintEvent* event) {
  // Every repaint in normal state rewrites this dialog's own title with the create-image text.
  if (!isMinimized() && !isMaximized()) setWindowTitle(Q(context_.strings.strScreateImageTitle));
  QDialog::paintEvent(event);
}

// Returns the name chosen in the save-file box, or an empty string when the box is cancelled.
// Title and filter come from the "SaveImgDialog" texts, with "img" as the last field of the
// request.
QString TCreateImgForm::AskImagePath() {
  return context_.files.SaveFile(FileBoxRequest{this, texts_.Text("SaveImgDialog", "Title"),
                                                texts_.Text("SaveImgDialog", "Filter"),
                                                QStringLiteral("img")});
}

void TCreateImgForm::DIBImage1Click() {
  const QString name = AskImagePath();
  // An empty name means the box was cancelled, and the current path stays.
  if (name.isEmpty()) return;
  // For an existing file the user confirms through strSFileExist formatted with the name.
  // Answering no keeps the old path.
  if (context_.platform.storage.Exists(S(name)) &&
      !boxes_.AskYesNo(this, Q(FormatText(context_.strings.strSFileExist, S(name))))) {
    return;
  }
  tempPathEdit_->setText(name);
}

void TCreateImgForm::LogFileCheckBoxClick() {
  // Reports the path edit's current text, so changing the path afterwards is not reflected in this
  // line.
  Log(logFile_->isChecked() ? FormatText(context_.strings.strSWriteLogfile, S(ImagePath()))
                            : context_.strings.strSdontWriteLogfile);
}

void TCreateImgForm::VirtuellCheckBoxClick() {
  // Checked logs strSVirtualNoWrite, unchecked logs strSVirtualWrite.
  Log(virtuell_->isChecked() ? context_.strings.strSVirtualNoWrite
                             : context_.strings.strSVirtualWrite);
}

void TCreateImgForm::LastPartitionSectorCheckBoxClick() {
  const std::string separator = context_.platform.locale.DecimalSeparator();
  if (lastPartition_->isChecked()) {
    // Example: start 2048 with ValidEndSector 206848 gives 204800 sectors, and the logged size is
    // 204800 times SectorSize.
    sourceEnd_ = header_.ValidEndSector;
    Log(FormatText(context_.strings.strSOnlytoLastPartitionSector,
                   SizeText((sourceEnd_ - sourceStart_) * SectorSize, separator),
                   std::to_string(sourceEnd_)));
  } else {
    // Example: FirstSector 63 with SectorCount 1000 gives an end of 1063. The logged size comes
    // from SectorCount alone, not from end minus sourceStart_.
    sourceEnd_ = header_.SectorCount + header_.FirstSector;
    Log(FormatText(context_.strings.strSCompleteSeletedReded,
                   SizeText(header_.SectorCount * SectorSize, separator)));
  }
}

}  // namespace kvt::ui
