// The main window's handlers: the start buttons that open the pages, the
// toolbar buttons that refill the lists, the list clicks bound to the tick
// rules, and the Cancel and Info links.
#include <array>
#include <stdexcept>

#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>

#include "disk/tickrules.h"
#include "imaging/imageinput.h"
#include "imaging/kvttypes.h"
#include "ui/clickablelabel.h"
#include "ui/drivelistview.h"
#include "ui/infodialog.h"
#include "ui/mainwindow.h"
#include "ui/qttext.h"

namespace kvt::ui {

namespace {

void AppendLine(QPlainTextEdit* memo, const std::string& line) { memo->appendPlainText(Q(line)); }

// What an image file holds: the sectors a compressed image stores, or the
// whole file for a raw one. An open or read failure is an unexpected
// failure of the handler, shown by the general error handler.
struct ImageSize {
  int64_t bytes = 0;
  bool raw = false;
};

ImageSize ImageBytes(IStorage& storage, const std::string& path) {
  Result<std::unique_ptr<IHandle>> file = storage.Open(path, OpenRequest{});
  if (!file) throw std::runtime_error(file.error().Message());
  if ((*file)->Size() >= 0 && (*file)->Size() < HeaderSize) {
    throw std::runtime_error(path + ": shorter than an image header");
  }
  std::array<uint8_t, HeaderSize> bytes{};
  const Status read = ReadExactAt(**file, path, 0, bytes, "the image header");
  if (!read) throw std::runtime_error(read.error().Message());
  if (!HasImageMagic(bytes)) return {(*file)->Size(), true};
  Result<TKVTHeader> header = ParseHeader(bytes);
  if (!header) throw std::runtime_error(header.error().Message());
  return {header->StoredSectors * SectorSize, false};
}

// A button on a toolbar is shown and hidden through its toolbar's action.
void SetToolButtonVisible(QToolButton* button, bool visible) {
  auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
  if (bar == nullptr) return;
  for (QAction* action : bar->actions()) {
    if (bar->widgetForAction(action) == button) action->setVisible(visible);
  }
}

bool HasPhysicalDrive(const DriveList& list) {
  for (int i = 0; i < list.Count(); ++i) {
    const TBigRededInformation* record = list.At(i).Record.get();
    if (record != nullptr && record->Kind == dkPhysicalReded) return true;
  }
  return false;
}

}  // namespace

void TKVTMainForm::FillPhysical(DriveList& list) {
  host_.ResetInformationShown();
  const InventoryContext inventory = Inventory();
  FillPhysicalRededList(inventory, list);
  SyncViews();
  // Without the rights to read devices no letter may show either, and the
  // fill then stays silent; an empty list still says why.
  if (!context_.platform.administrator && !HasPhysicalDrive(list) &&
      host_.InformationShown() == 0) {
    host_.ShowInformation(inventory.texts.NoDriveTitle, inventory.texts.NoDriveText);
  }
}

void TKVTMainForm::FillDrivesAndPartitions(DriveListView* drives, DriveListView* partitions,
                                           bool disableDuringFill) {
  DriveList& list = drives->Model();
  list.Clear();
  SyncViews();
  FillPhysical(list);
  if (list.Count() == 0) return;
  partitions->Model().Clear();
  list.SetSelected(0);
  list.SetFocused(0);
  if (disableDuringFill) list.SetEnabled(false);
  SyncViews();
  FillPartitionList(Inventory(), list, partitions->Model());
  list.SetEnabled(true);
  drives->setFocus();
  if (list.Count() > 0) {
    list.SetSelected(0);
    list.SetFocused(0);
  }
  SyncViews();
}

void TKVTMainForm::OpenDrivePage(TWizardTask task) {
  currentTask_ = task;
  clone_.Clear();
  ciHddMemo_->clear();
  SetLinksEnabled(false);
  SetToolButtonVisible(ciLogicalButton_, task == wtCreate);
  ShowPage(1);
  ShowCreateSubPage(0);
  ciPhysicalButton_->setChecked(true);
  ciLogicalButton_->setChecked(false);
  FillDrivesAndPartitions(ciHddView_, ciPartitionView_, task == wtCreate);
  AppendLine(ciHddMemo_, task == wtCreate ? context_.strings.strSInfoSelectDriveandContinue
                                          : context_.strings.strSScourceCloneDrivesMemo);
  SetLinksEnabled(true);
}

void TKVTMainForm::CreateImageButtomClick() { OpenDrivePage(wtCreate); }

void TKVTMainForm::CloneImageButtomClick() { OpenDrivePage(wtClone); }

void TKVTMainForm::RestoreImageButtomClick() {
  currentTask_ = wtRestore;
  clone_.Clear();
  riMemo_->clear();
  const QString file = context_.files.OpenFile(
      FileBoxRequest{this, QString(), texts_.Text("OpenImageDialog", "Filter"), QString()});
  if (file.isEmpty()) return;
  OpenRestorePage(file);
}

void TKVTMainForm::OpenRestorePage(const QString& imageFile) {
  ImageFileName = imageFile;
  // Read before the page changes: a file that cannot be read leaves the
  // start screen as it is.
  const ImageSize image = ImageBytes(context_.platform.storage, S(imageFile));
  ShowPage(2);
  ShowRestoreSubPage(0);
  std::string sizeLine = context_.strings.StrSImageSize + " " + SizeText(image.bytes);
  if (image.raw) {
    sizeLine += CatalogueText(context_.catalogue, context_.languages, "strSRawImageMark");
  }
  AppendLine(riMemo_, sizeLine);
  SetToolButtonVisible(riLogicalButton_, false);
  riPhysicalButton_->setChecked(true);
  FillDrivesAndPartitions(riHddView_, riPartitionView_, true);
  AppendLine(riMemo_, context_.strings.StrSInfoSelectRededToRestore);
}

void TKVTMainForm::CancelLabelClick() {
  ShowPage(0);
  clone_.SourceChosen = false;
  clone_.DestChosen = false;
}

void TKVTMainForm::TntLabel2Click() { ShowPage(0); }

void TKVTMainForm::InfoToolButtonClick() {
  if (infoDialog_ == nullptr) return;
  infoDialog_->show();
  infoDialog_->raise();
  infoDialog_->activateWindow();
}

void TKVTMainForm::CI_PhysicalDrivesToolButtonClick() {
  switch (currentTask_) {
    case wtCreate:
      ciPhysicalButton_->setChecked(true);
      ciLogicalButton_->setChecked(false);
      ShowCreateSubPage(0);
      ciHdd_.Clear();
      ciLogical_.Clear();
      FillDrivesAndPartitions(ciHddView_, ciPartitionView_, true);
      break;
    case wtRestore:
      riPhysicalButton_->setChecked(true);
      riLogicalButton_->setChecked(false);
      ShowRestoreSubPage(0);
      FillDrivesAndPartitions(riHddView_, riPartitionView_, true);
      break;
    case wtClone:
    case wtNone:
      // The button keeps its state: a refill would lose the clone steps.
      ciPhysicalButton_->setChecked(true);
      break;
  }
}

void TKVTMainForm::CI_LogicalDrivesToolButtonClick() {
  ciLogicalMemo_->clear();
  ciPhysicalButton_->setChecked(false);
  ciLogicalButton_->setChecked(true);
  ciHdd_.Clear();
  ciPartitions_.Clear();
  ShowCreateSubPage(1);
  ciLogical_.Clear();
  SyncViews();
  FillLogicalRededList(Inventory(), ciLogical_);
  SyncViews();
  AppendLine(ciLogicalMemo_, context_.strings.StrSInfoSelectRededLetter);
}

void TKVTMainForm::CI_HDDListViewClick(const ListClick& click) {
  kvt::CI_HDDListViewClick(Inventory(), ciHdd_, ciPartitions_, click);
  SyncViews();
}

void TKVTMainForm::CI_PartitionListViewClick(const ListClick& click) {
  kvt::CI_PartitionListViewClick(clone_, ciPartitions_, ciHdd_, click);
  SyncViews();
}

void TKVTMainForm::CI_LogicalDrivesListViewClick(const ListClick& click) {
  kvt::CI_LogicalDrivesListViewClick(ciLogical_, click);
  SyncViews();
}

void TKVTMainForm::RI_HDDListViewClick(const ListClick& click) {
  kvt::RI_HDDListViewClick(Inventory(), riHdd_, riPartitions_, click);
  SyncViews();
}

void TKVTMainForm::RI_PartitionListViewClick(const ListClick& click) {
  kvt::RI_PartitionListViewClick(riPartitions_, riHdd_, click);
  SyncViews();
}

}  // namespace kvt::ui
