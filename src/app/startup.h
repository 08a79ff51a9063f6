// The start-up order of kvt: the main window first (it reads the stored
// language and fills the message strings), then, hidden, the restore,
// create, clone and Info dialogs, in this order.
#pragma once

#include <memory>

#include "ui/clonedialog.h"
#include "ui/createdialog.h"
#include "ui/infodialog.h"
#include "ui/mainwindow.h"
#include "ui/restoredialog.h"
#include "ui/uicontext.h"

namespace kvt::app {

// The application title, shown on the task bar.
inline constexpr const char* kApplicationTitle = "NOLDAK Reded Copy";

struct KvtWindows {
  // Declared first, destroyed last: the dialogs refer to it.
  std::unique_ptr<ui::TKVTMainForm> main;
  std::unique_ptr<ui::TRestoreImgForm> restore;
  std::unique_ptr<ui::TCreateImgForm> create;
  std::unique_ptr<ui::TCloneRededFrm> clone;
  // Owned by the main window (it stays on top of it).
  ui::TInfoFrm* info = nullptr;
};

// Sets the application title, creates every window in start-up order and
// makes the application's error handler show its boxes over the main
// window. Shows nothing; the caller shows the main window.
KvtWindows StartUp(ui::UiContext& context);

}  // namespace kvt::app
