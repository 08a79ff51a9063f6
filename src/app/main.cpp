// kvt: the window program. Takes no arguments of its own (Qt's options are
// left to Qt) and returns when the main window closes.
#include <unistd.h>

#include <QDesktopServices>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/graphicalsession.h"
#include "app/guardedapplication.h"
#include "app/screenshots.h"
#include "app/startup.h"
#include "platform/linux/drives_linux.h"
#include "platform/linux/linuxlocale.h"
#include "platform/linux/linuxstorage.h"
#include "platform/linux/services_linux.h"
#include "platform/linux/settings_store.h"
#include "platform/linux/volumes_linux.h"
#include "platform/linux/wmi_linux.h"
#include "strings/catalogue.h"

int main(int argc, char** argv) {
  // Checked before the application object is made, so a missing display ends with a message and
  // exit status 1.
  if (!kvt::app::HasGraphicalSession([](const char* name) { return std::getenv(name); })) {
    std::fputs("kvt: needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
               stderr);
    return 1;
  }
  kvt::app::GuardedApplication application(argc, argv);
  // Set after the application object is made, because that construction can set the locale from
  // the environment; numbers then keep '.' as their decimal point.
  std::setlocale(LC_NUMERIC, "C");

  kvt::Result<kvt::MessageCatalogue> catalogue = kvt::MessageCatalogue::LoadBuiltIn();
  // A catalogue that fails to load ends the program with its message before any window exists.
  if (!catalogue) {
    std::fprintf(stderr, "kvt: %s\n", catalogue.error().Message().c_str());
    return 1;
  }
  kvt::linuxp::LinuxStorage storage;
  kvt::linuxp::LinuxDriveLetters letters;
  kvt::linuxp::LinuxWmi wmi;
  kvt::linuxp::LinuxLocale locale;
  kvt::linuxp::LinuxVolumes volumes;
  kvt::LinuxSettingsStore settings(kvt::SettingsPathFromEnvironment());
  kvt::LinuxServiceManager services;
  // The last member records whether the program runs as root (effective user id 0).
  kvt::ui::UiPlatform platform{storage, letters,  wmi,      locale,
                               volumes, settings, services, geteuid() == 0};

  kvt::LanguageDispatcher languages;
  kvt::KVTStrings strings;
  kvt::ui::QtMessageBoxes boxes(strings);
  kvt::ui::QtFileBoxes files;
  // Links are handed to the desktop's default handler.
  kvt::ui::UiContext context{
      platform, *catalogue, languages, strings, boxes, files, [](const QUrl& address) {
        return QDesktopServices::openUrl(address);
      }};

  // A hidden hook for scripts/screenshots.sh: pictures of every page.
  if (const char* folder = std::getenv("KVT_SCREENSHOT"); folder != nullptr && *folder != '\0') {
    // With KVT_SCREENSHOT set to a non-empty folder, the program takes the pictures and exits with
    // their status instead of showing the main window.
    return kvt::app::TakeScreenshots(context, QString::fromLocal8Bit(folder));
  }

  // StartUp builds every window hidden; only the main one is shown, and exec runs until it closes.
  kvt::app::KvtWindows windows = kvt::app::StartUp(context);
  windows.main->show();
  return application.exec();
}
