// The main window: a wizard without visible tabs. Page 0 is the start
// screen with one picture button per task, page 1 lists drives, partitions
// and logical drives for the create and clone tasks, page 2 lists the
// restore destinations.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>

#include "disk/clonesource.h"
#include "disk/drivelist.h"
#include "disk/inventory.h"
#include "disk/tickrules.h"
#include "ui/messageboxes.h"
#include "ui/qtlisthost.h"
#include "ui/uicontext.h"
#include "ui/windowtexts.h"

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace kvt::ui {

class ClickableLabel;
class DriveListView;
class StartButton;
class TCloneRededFrm;
class TCreateImgForm;
class TInfoFrm;
class TRestoreImgForm;

// The task chosen on the start screen.
enum TWizardTask : uint8_t { wtNone = 0, wtCreate = 1, wtRestore = 2, wtClone = 3 };

inline constexpr int kClientWidth = 597;
inline constexpr int kClientHeight = 522;
inline constexpr int kMinimumWidth = 400;
inline constexpr int kMinimumHeight = 300;
// Font of the main window: character height in pixels.
inline constexpr int kMainFontPixels = 11;

QColor StartScreenColour();

class TKVTMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // Creating the window reads the stored language, makes it active and
  // fills the message strings (FormCreate).
  explicit TKVTMainForm(UiContext& context);
  ~TKVTMainForm() override;

  // The dialogs created after this window, in start-up order.
  void SetDialogs(TRestoreImgForm* restore, TCreateImgForm* create, TCloneRededFrm* clone,
                  TInfoFrm* info);

  void ShowPage(int index);
  void ShowCreateSubPage(int index);
  void ShowRestoreSubPage(int index);
  // The page shown (0 to 2) and the window colour.
  int CurrentPage() const;
  QColor WindowColour() const;

  TWizardTask CurrentTask() const { return currentTask_; }
  // The clone wizard's source and destination, read by the list fills.
  TCloneSource& CloneSource() { return clone_; }
  MessageBoxes& Boxes() { return boxes_; }
  UiContext& Context() { return context_; }
  InventoryContext Inventory();

  // The image file chosen on the restore path, and the range of the entry
  // last taken by a Next link (in 512-byte sectors).
  QString ImageFileName;
  int64_t StartSector = 0;
  int64_t EndSector = 0;

 public slots:
  void CreateImageButtomClick();
  void CloneImageButtomClick();
  void RestoreImageButtomClick();
  void HDDNextLabelClick();
  void RestoreNextLabelClick();
  void CancelLabelClick();
  void TntLabel2Click();
  void InfoToolButtonClick();
  void CI_PhysicalDrivesToolButtonClick();
  void CI_LogicalDrivesToolButtonClick();
  void CI_HDDListViewClick(const kvt::ListClick& click);
  void CI_PartitionListViewClick(const kvt::ListClick& click);
  void CI_LogicalDrivesListViewClick(const kvt::ListClick& click);
  void RI_HDDListViewClick(const kvt::ListClick& click);
  void RI_PartitionListViewClick(const kvt::ListClick& click);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // A slot run through RunHandler, for connecting to a signal.
  template <typename... Args>
  auto Guarded(void (TKVTMainForm::*slot)(Args...)) {
    return [this, slot](Args... args) { Guard([&] { (this->*slot)(args...); }); };
  }
  void Guard(const std::function<void()>& handler);
  void FormCreate();
  void FormShow();
  void FormResize();
  void BuildStartScreen(QWidget* page);
  QWidget* BuildCreatePage();
  QWidget* BuildRestorePage();
  QToolBar* BuildToolBar(const char* name, QToolButton*& physical, QToolButton*& logical,
                         const char* infoName);
  QWidget* BuildLinks(ClickableLabel*& next, const char* nextName, ClickableLabel*& cancel,
                      const char* cancelName);
  QPlainTextEdit* BuildMemo(const char* name);
  DriveListView* BuildList(DriveList& list, const char* name);
  void ApplyTexts();
  void SetWindowColour(const QColor& colour);
  void SyncViews();
  void SetLinksEnabled(bool enabled);
  // Clears the drive list and fills it; when it holds entries, fills the
  // partitions of its first drive (with the drive list disabled meanwhile
  // when `disableDuringFill`) and gives it the focus.
  void FillDrivesAndPartitions(DriveListView* drives, DriveListView* partitions,
                               bool disableDuringFill);
  void FillPhysical(DriveList& list);
  // Opens page 1 for the create or clone task.
  void OpenDrivePage(TWizardTask task);
  void OpenRestorePage(const QString& imageFile);

  UiContext& context_;
  MessageBoxes boxes_;
  WindowTexts texts_;
  QtListHost host_;
  TWizardTask currentTask_ = wtNone;
  TCloneSource clone_;
  std::unique_ptr<TUserSystem> userSystem_;
  bool shown_ = false;

  DriveList ciHdd_, ciPartitions_, ciLogical_, riHdd_, riPartitions_;

  QStackedWidget* pages_ = nullptr;
  QStackedWidget* createPages_ = nullptr;
  QStackedWidget* restorePages_ = nullptr;
  QWidget* startScreen_ = nullptr;
  StartButton* createButton_ = nullptr;
  StartButton* restoreButton_ = nullptr;
  StartButton* cloneButton_ = nullptr;
  QToolButton* ciPhysicalButton_ = nullptr;
  QToolButton* ciLogicalButton_ = nullptr;
  QToolButton* riPhysicalButton_ = nullptr;
  QToolButton* riLogicalButton_ = nullptr;
  DriveListView* ciHddView_ = nullptr;
  DriveListView* ciPartitionView_ = nullptr;
  DriveListView* ciLogicalView_ = nullptr;
  DriveListView* riHddView_ = nullptr;
  DriveListView* riPartitionView_ = nullptr;
  QPlainTextEdit* ciHddMemo_ = nullptr;
  QPlainTextEdit* ciLogicalMemo_ = nullptr;
  QPlainTextEdit* riMemo_ = nullptr;
  ClickableLabel* hddNext_ = nullptr;
  ClickableLabel* cancel_ = nullptr;
  ClickableLabel* logicalNext_ = nullptr;
  ClickableLabel* logicalCancel_ = nullptr;
  ClickableLabel* restoreNext_ = nullptr;
  ClickableLabel* restoreCancel_ = nullptr;
  QLabel* noticePanel_ = nullptr;

  TRestoreImgForm* restoreDialog_ = nullptr;
  TCreateImgForm* createDialog_ = nullptr;
  TCloneRededFrm* cloneDialog_ = nullptr;
  TInfoFrm* infoDialog_ = nullptr;
};

}  // namespace kvt::ui
