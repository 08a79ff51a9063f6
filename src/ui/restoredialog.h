// The restore dialog. Created hidden at start-up after the main window; the
// controls, handlers and its run come with the restore flow.
#pragma once

#include <QDialog>

#include "ui/uicontext.h"

namespace kvt::ui {

class TRestoreImgForm : public QDialog {
  Q_OBJECT

 public:
  explicit TRestoreImgForm(UiContext& context);

 private:
  UiContext& context_;
};

}  // namespace kvt::ui
