// "Next" on page 1: the ticked entry goes to the create dialog (with its
// header filled and an image file asked for) or, in the clone task, becomes
// the clone's source and then its destination.
#include <QCoreApplication>
#include <QPlainTextEdit>

#include "disk/nexthelpers.h"
#include "imaging/headerfill.h"
#include "ui/clickablelabel.h"
#include "ui/clonedialog.h"
#include "ui/createdialog.h"
#include "ui/mainwindow.h"
#include "ui/qttext.h"

namespace kvt::ui {

namespace {

// The list that holds `entry`, and its index there.
std::pair<DriveList*, int> Locate(std::initializer_list<DriveList*> lists,
                                  const DriveListEntry* entry) {
  for (DriveList* list : lists) {
    for (int i = 0; i < list->Count(); ++i) {
      if (&list->At(i) == entry) return {list, i};
    }
  }
  return {nullptr, DriveList::None};
}

// The description in the clone dialog's labels: drives and partitions only.
std::string CloneDescription(IWmi& wmi, const TBigRededInformation& record) {
  const bool named = record.Kind == dkPhysicalReded || record.Kind == dkPartition;
  return named ? EntryDescription(wmi, record) : std::string();
}

}  // namespace

void TKVTMainForm::HDDNextLabelClick() {
  if (createDialog_ == nullptr || cloneDialog_ == nullptr) return;
  // A dialog already open or running, or a Next in progress, takes no second one.
  if (createDialog_->isVisible() || createDialog_->Running() || cloneDialog_->isVisible() ||
      cloneDialog_->Running() || !hddNext_->isEnabled() || !logicalNext_->isEnabled()) {
    return;
  }
  const DriveListEntry* entry = FindCheckedEntry({&ciHdd_, &ciPartitions_, &ciLogical_});
  if (entry == nullptr) return;
  if (currentTask_ == wtClone && clone_.SourceChosen && clone_.DestChosen) {
    cloneDialog_->SetMainWindow(this, ciHddMemo_);
    cloneDialog_->show();
    return;
  }
  const TBigRededInformation record = *entry->Record;
  const std::string caption = entry->Caption;
  const auto [list, index] = Locate({&ciHdd_, &ciPartitions_, &ciLogical_}, entry);
  StartSector = kvt::StartSector(record);
  EndSector = kvt::EndSector(record);
  SetLinksEnabled(false);
  logicalNext_->setEnabled(false);
  createDialog_->SetDescription(Q(EntryDescription(context_.platform.wmi, record)));
  createDialog_->SetHeader(FillCreateHeader(context_.platform.storage, record.DevicePath,
                                            record.Kind, StartSector, EndSector,
                                            [] { QCoreApplication::processEvents(); }));
  SetLinksEnabled(true);
  logicalNext_->setEnabled(true);
  if (IsEmptyRange(StartSector, EndSector)) {
    boxes_.Plain(this, BoxIcon::Error, Q(context_.strings.strSTitleERROR),
                 Q(context_.strings.strSBADDisk));
    return;
  }
  if (currentTask_ != wtClone) {
    createDialog_->SetSource(record.DevicePath, record.Kind, StartSector, EndSector);
    const QString image = createDialog_->AskImagePath();
    if (image.isEmpty()) return;
    createDialog_->SetImagePath(image);
    createDialog_->SetMainWindow(this, ciHddMemo_);
    createDialog_->show();
    return;
  }
  const QString description = Q(CloneDescription(context_.platform.wmi, record));
  if (!clone_.SourceChosen) {
    const std::string line = context_.strings.strSSourceReded + caption;
    ciHddMemo_->appendPlainText(Q(line));
    cloneDialog_->Log(line);
    cloneDialog_->SetSourceDescription(description);
    ciHddMemo_->appendPlainText(Q(context_.strings.strSDestCloneDrivesMemo));
    cloneDialog_->SetSource(record.DevicePath, record.Kind, StartSector, EndSector);
    clone_.SourceChosen = true;
    // The lists may have been refilled while the drive was scanned.
    if (list != nullptr && index < list->Count() && list->At(index).Caption == caption) {
      list->Delete(index);
    }
    if (record.Kind == dkPhysicalReded) ciPartitions_.Clear();
    SyncViews();
    return;
  }
  const std::string line = context_.strings.strSDestReded + caption;
  ciHddMemo_->appendPlainText(Q(line));
  cloneDialog_->Log(line);
  cloneDialog_->SetDestination(record.DevicePath, record.Kind, StartSector, EndSector);
  clone_.DestChosen = true;
  cloneDialog_->SetDestinationDescription(description);
  cloneDialog_->SetMainWindow(this, ciHddMemo_);
  cloneDialog_->show();
}

}  // namespace kvt::ui
