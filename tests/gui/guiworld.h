// A small machine for window tests: the fake platform with drives and
// letters (the list tests' world), the catalogue, and message and file
// boxes that record what was asked and answer from a script.
#pragma once

#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "app/startup.h"
#include "platform/fake/fake_locale.h"
#include "platform/fake/fake_services.h"
#include "platform/fake/fake_settings.h"
#include "platform/fake/fake_volumes.h"
#include "scriptedfileboxes.h"
#include "strings/languagesetting.h"
#include "support/listworld.h"
#include "ui/uicontext.h"

namespace kvt::test {

// Records every box and answers with the scripted buttons in order, else
// with the box's default button.
class RecordingBoxes final : public ui::IMessageBoxes {
 public:
  std::vector<ui::BoxRequest> shown;
  std::deque<Button> answers;

  Button Show(const ui::BoxRequest& request) override {
    shown.push_back(request);
    if (answers.empty()) return request.buttons.empty() ? Button::OK : request.defaultButton;
    const Button answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

struct GuiWorld {
  ListWorld disks;
  fake::FakeLocale locale;
  fake::FakeVolumes volumes;
  FakeSettingsStore settings;
  fake::FakeServiceManager services;
  ui::UiPlatform platform{disks.storage, disks.letters, disks.wmi, locale,
                          volumes,       settings,      services,  true};
  MessageCatalogue catalogue = *MessageCatalogue::LoadBuiltIn();
  LanguageDispatcher languages;
  KVTStrings strings;
  RecordingBoxes boxes;
  ScriptedFileBoxes files;
  std::vector<QUrl> opened;
  ui::UiContext context{
      platform, catalogue, languages, strings, boxes, files, [this](const QUrl& address) {
        opened.push_back(address);
        return true;
      }};

  static std::string LanguageKey() { return std::string(SettingsRoot) + "\\" + SettingsKey; }
  // Stores `language` as the "Language" value before start-up.
  void StoreLanguage(int language) {
    settings.PutDword(LanguageKey(), LanguageValueName, static_cast<uint32_t>(language));
  }
  std::optional<SettingsValue> StoredLanguage() const {
    return settings.Get(LanguageKey(), LanguageValueName);
  }
  // Runs the program's start-up over this world.
  app::KvtWindows Start() { return app::StartUp(context); }
};

}  // namespace kvt::test
