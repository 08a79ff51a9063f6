#include "ui/restoredialog.h"

#include "ui/windowtexts.h"

namespace kvt::ui {

TRestoreImgForm::TRestoreImgForm(UiContext& context) : context_(context) {
  setObjectName(QStringLiteral("RestoreImgForm"));
  setWindowTitle(
      WindowTexts(context_.catalogue, context_.languages, "TRestoreImgForm").Text("", "Caption"));
}

}  // namespace kvt::ui
