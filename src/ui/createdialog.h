// The create-image dialog. Created hidden at start-up after the main window; the
// controls, handlers and its run come with the create-image flow.
#pragma once

#include <QDialog>

#include "ui/uicontext.h"

namespace kvt::ui {

class TCreateImgForm : public QDialog {
  Q_OBJECT

 public:
  explicit TCreateImgForm(UiContext& context);

 private:
  UiContext& context_;
};

}  // namespace kvt::ui
