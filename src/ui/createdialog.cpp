#include "ui/createdialog.h"

#include "ui/windowtexts.h"

namespace kvt::ui {

TCreateImgForm::TCreateImgForm(UiContext& context) : context_(context) {
  setObjectName(QStringLiteral("CreateImgForm"));
  setWindowTitle(
      WindowTexts(context_.catalogue, context_.languages, "TCreateImgForm").Text("", "Caption"));
}

}  // namespace kvt::ui
