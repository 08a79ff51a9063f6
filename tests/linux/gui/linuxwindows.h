// The window program as it runs for a user: the Linux platform, the
// catalogue, real message boxes on a real display, answered by clicking
// their buttons, and a file box answered from a script.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/linux/drives_linux.h"
#include "platform/linux/linuxlocale.h"
#include "platform/linux/linuxstorage.h"
#include "platform/linux/services_linux.h"
#include "platform/linux/settings_store.h"
#include "platform/linux/volumes_linux.h"
#include "platform/linux/wmi_linux.h"
#include "scriptedfileboxes.h"
#include "strings/catalogue.h"
#include "strings/messagedialogs.h"
#include "tempdir.h"
#include "ui/messageboxes.h"
#include "ui/qttext.h"
#include "ui/uicontext.h"

namespace kvt::test {

// Shows every box as the program does and clicks the button the script
// names, else the box's default button, once the box is up.
class ClickingBoxes final : public ui::IMessageBoxes {
 public:
  explicit ClickingBoxes(const KVTStrings& strings) : strings_(strings), real_(strings) {}

  std::vector<ui::BoxRequest> shown;
  std::deque<Button> answers;

  Button Show(const ui::BoxRequest& request) override {
    shown.push_back(request);
    std::optional<Button> answer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    ClickWhenUp(answer, 0);
    return real_.Show(request);
  }

  // Every box's text, for failure messages.
  QString Texts() const {
    QStringList texts;
    for (const ui::BoxRequest& box : shown) texts << box.title + ": " + box.text;
    return texts.join(QStringLiteral("\n"));
  }

 private:
  // Polls for the box for up to ten seconds; a box whose button cannot be
  // found is closed, so a test fails instead of hanging.
  void ClickWhenUp(std::optional<Button> answer, int tries) {
    QTimer::singleShot(50, [this, answer, tries] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) {
        if (tries < 200) ClickWhenUp(answer, tries + 1);
        return;
      }
      QAbstractButton* button = Pick(*box, answer);
      if (button == nullptr) {
        qWarning("no button to answer the box \"%s\"", qPrintable(box->text()));
        box->reject();
        return;
      }
      QTest::mouseClick(button, Qt::LeftButton);
    });
  }

  QAbstractButton* Pick(QMessageBox& box, std::optional<Button> answer) const {
    if (!answer) {
      QAbstractButton* fallback = box.defaultButton();
      return fallback != nullptr ? fallback : box.button(QMessageBox::Ok);
    }
    const QString text = ui::Q(ButtonText(strings_, *answer));
    for (QAbstractButton* button : box.buttons()) {
      if (button->text() == text) return button;
    }
    return nullptr;
  }

  const KVTStrings& strings_;
  ui::QtMessageBoxes real_;
};

struct LinuxWindows {
  TempDir dir{"kvt-windows"};  // the settings file
  linuxp::LinuxStorage storage;
  linuxp::LinuxDriveLetters letters;
  linuxp::LinuxWmi wmi;
  linuxp::LinuxLocale locale;
  linuxp::LinuxVolumes volumes;
  LinuxSettingsStore settings{dir.Path("settings.reg")};
  LinuxServiceManager services;
  ui::UiPlatform platform{storage, letters, wmi, locale, volumes, settings, services, true};
  MessageCatalogue catalogue = *MessageCatalogue::LoadBuiltIn();
  LanguageDispatcher languages;
  KVTStrings strings;
  ClickingBoxes boxes{strings};
  ScriptedFileBoxes files;
  ui::UiContext context{
      platform, catalogue, languages, strings, boxes, files, [](const QUrl&) { return true; }};
  app::KvtWindows windows;

  // Starts the program and waits until its main window is on the display.
  bool Start() {
    windows = app::StartUp(context);
    windows.main->show();
    return QTest::qWaitForWindowExposed(windows.main.get());
  }
};

}  // namespace kvt::test
