// The clone dialog. Created hidden at start-up after the main window; the
// controls, handlers and its run come with the clone flow.
#pragma once

#include <QDialog>

#include "disk/clonesource.h"
#include "ui/uicontext.h"

namespace kvt::ui {

class TCloneRededFrm : public QDialog {
  Q_OBJECT

 public:
  // `clone` is the wizard's source and destination, kept by the main window.
  TCloneRededFrm(UiContext& context, TCloneSource& clone);
  TCloneSource& Clone() { return clone_; }

 private:
  UiContext& context_;
  TCloneSource& clone_;
};

}  // namespace kvt::ui
