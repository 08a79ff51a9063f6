// "Next" on page 2: the ticked drive, partition or floppy becomes the
// restore dialog's target for the image file chosen on the start screen.
#include "disk/nexthelpers.h"
#include "imaging/headerfill.h"
#include "ui/clickablelabel.h"
#include "ui/mainwindow.h"
#include "ui/qttext.h"
#include "ui/restoredialog.h"

namespace kvt::ui {

void TKVTMainForm::RestoreNextLabelClick() {
  if (restoreDialog_ == nullptr || restoreDialog_->isVisible() || restoreDialog_->Running()) {
    return;
  }
  const DriveListEntry* entry = FindCheckedEntry({&riHdd_, &riPartitions_});
  if (entry == nullptr || entry->Record == nullptr) return;
  const TBigRededInformation& record = *entry->Record;
  StartSector = kvt::StartSector(record);
  EndSector = kvt::EndSector(record);
  restoreDialog_->SetDescription(Q(EntryDescription(context_.platform.wmi, record)));
  if (IsEmptyRange(StartSector, EndSector)) {
    boxes_.Plain(this, BoxIcon::Error, Q(context_.strings.strSTitleERROR),
                 Q(context_.strings.strSBADDisk));
    return;
  }
  restoreDialog_->SetTarget(record.DevicePath, StartSector, EndSector);
  restoreDialog_->SetImageFileName(ImageFileName);
  restoreDialog_->SetMainWindow(this);
  restoreDialog_->show();
}

}  // namespace kvt::ui
