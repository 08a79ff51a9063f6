/*
 * Reads one window's catalogue entries in the active language and builds the window's font from
 * its Font.Name entry.
 */
#include "ui/windowtexts.h"

#include "ui/qttext.h"
#include "ui/uifonts.h"

namespace kvt::ui {

QString WindowTexts::Text(const std::string& control, const std::string& property) const {
  return Q(WindowText(catalogue_, languages_, window_, control, property));
}

QFont WindowTexts::Font(int pixelSize) const {
  QString name = Text("Font", "Name");
  // An empty name falls back to Tahoma, which ResolveFontFamily then maps to an installed family.
  if (name.isEmpty()) name = QStringLiteral("Tahoma");
  return WindowFont(name, languages_.ActiveLanguage(), pixelSize);
}

}  // namespace kvt::ui
