#include "ui/clonedialog.h"

#include "ui/windowtexts.h"

namespace kvt::ui {

TCloneRededFrm::TCloneRededFrm(UiContext& context, TCloneSource& clone)
    : context_(context), clone_(clone) {
  setObjectName(QStringLiteral("CloneRededFrm"));
  setWindowTitle(
      WindowTexts(context_.catalogue, context_.languages, "TCloneRededFrm").Text("", "Caption"));
}

}  // namespace kvt::ui
