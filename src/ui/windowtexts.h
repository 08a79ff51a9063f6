// A window's entries in the catalogue, in the active language.
#pragma once

#include <QFont>
#include <QString>
#include <string>

#include "strings/catalogue.h"
#include "strings/languagedispatcher.h"

namespace kvt::ui {

class WindowTexts {
 public:
  WindowTexts(const MessageCatalogue& catalogue, const LanguageDispatcher& languages,
              std::string window)
      : catalogue_(catalogue), languages_(languages), window_(std::move(window)) {}

  // "<window>.<control>.<property>"; the window's own property when
  // `control` is empty.
  QString Text(const std::string& control, const std::string& property = "Caption") const;
  // The window's font for the active language at `pixelSize`: the
  // catalogue's font name mapped to an installed family ("Tahoma" where
  // the catalogue names none).
  QFont Font(int pixelSize) const;

 private:
  const MessageCatalogue& catalogue_;
  const LanguageDispatcher& languages_;
  std::string window_;
};

}  // namespace kvt::ui
