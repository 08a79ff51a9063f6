// The Info window: names the product and its version and links to the
// handbook. A tool window that stays on top and does not block the main
// window; it is shown and hidden, never destroyed.
#pragma once

#include <QDialog>

#include "ui/uicontext.h"
#include "ui/windowtexts.h"

class QLabel;

namespace kvt::ui {

class ClickableLabel;

inline constexpr int kInfoWidth = 318;
inline constexpr int kInfoHeight = 247;
inline constexpr int kInfoFontPixels = 12;

class TInfoFrm : public QDialog {
  Q_OBJECT

 public:
  TInfoFrm(UiContext& context, QWidget* mainWindow);

 public slots:
  void InternetPageLabelClick();
  void DataRecoveryLabelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* AddLabel(const char* name, int left, int top, const QString& text);
  ClickableLabel* AddLink(const char* name, int top);

  UiContext& context_;
  WindowTexts texts_;
};

}  // namespace kvt::ui
