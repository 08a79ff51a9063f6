// What every window of kvt is built with: the platform, the catalogue with
// the active language and the message strings, and the seams a test
// answers (message boxes, file boxes, opening an address).
#pragma once

#include <QUrl>
#include <functional>

#include "strings/catalogue.h"
#include "strings/kvtstrings.h"
#include "strings/languagedispatcher.h"
#include "ui/fileboxes.h"
#include "ui/messageboxes.h"
#include "ui/uiplatform.h"

namespace kvt::ui {

struct UiContext {
  UiPlatform& platform;
  const MessageCatalogue& catalogue;
  LanguageDispatcher& languages;
  // Filled by the main window's creation; read by every later window.
  KVTStrings& strings;
  IMessageBoxes& boxes;
  IFileBoxes& files;
  // Opens an address in the user's browser (QDesktopServices::openUrl in
  // the program).
  std::function<bool(const QUrl&)> openUrl;
};

}  // namespace kvt::ui
