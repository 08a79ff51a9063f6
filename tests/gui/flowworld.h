// A started program over the fake platform for the flow tests, with the
// clicks a person makes on page 1 and in the run dialogs.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "guihelpers.h"
#include "guiworld.h"
#include "imaging/imagereader.h"
#include "ui/clonedialog.h"
#include "ui/createdialog.h"
#include "ui/qttext.h"
#include "ui/startbutton.h"

namespace kvt::test {

// Sector s of a test drive holds its own number in its first 8 bytes.
inline std::vector<uint8_t> NumberedSectors(int64_t first, int64_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 512, 0x5A);
  for (int64_t s = 0; s < count; ++s) {
    for (int j = 0; j < 8; ++j) bytes[s * 512 + j] = static_cast<uint8_t>((first + s) >> (8 * j));
  }
  return bytes;
}

struct FlowWorld {
  GuiWorld world;
  app::KvtWindows windows;
  ui::TKVTMainForm* main = nullptr;

  // Call after adding drives.
  void Start() {
    windows = world.Start();
    main = windows.main.get();
    main->show();
  }
  ui::TCreateImgForm* create() { return windows.create.get(); }
  ui::TCloneRededFrm* clone() { return windows.clone.get(); }
  ui::DriveListView* View(const char* name) { return Find<ui::DriveListView>(main, name); }
  // Ticks entry `row` of a page-1 list by its check box.
  void Tick(const char* list, int row) {
    ui::DriveListView* view = View(list);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->CheckBoxRect(row).center());
  }
  void Press(const char* button) { Click(Find<QWidget>(main, button)); }
  void Next() { Click(Find<QWidget>(main, "HDDNextLabel")); }
  QString MainMemo() { return Find<QPlainTextEdit>(main, "CI_HDDMemo")->toPlainText(); }
  template <typename T = QWidget>
  T* InCreate(const char* name) {
    return Find<T>(create(), name);
  }
  template <typename T = QWidget>
  T* InClone(const char* name) {
    return Find<T>(clone(), name);
  }
  QString CreateLog() { return InCreate<QPlainTextEdit>("CreateImageMemo")->toPlainText(); }
  QString CloneLog() { return InClone<QPlainTextEdit>("CloneDrivesMemo")->toPlainText(); }
  // Runs `action` at the first event processing of a run.
  static void DuringRun(std::function<void()> action) { QTimer::singleShot(0, action); }
};

}  // namespace kvt::test
