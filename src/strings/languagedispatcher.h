// The one active user-interface language, shared by every window linked to it.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace kvt {

// Languages in catalogue column order; ActiveLanguage is the 1-based index.
inline constexpr int kLanguageDeutsch = 1;
inline constexpr int kLanguageEnglish = 2;
inline constexpr int kLanguageJapanese = 3;
inline constexpr int kLanguageFrancaise = 4;
inline constexpr int kLanguageItaliano = 5;
inline constexpr int kLanguageEspanol = 6;
inline constexpr int kLanguageCount = 6;

// Names of the languages, LangNames[ActiveLanguage - 1].
inline constexpr std::array<std::string_view, kLanguageCount> LangNames = {
    "Deutsch", "English", "Japanese", "Francaise", "Italiano", "Espanol"};

// True for 1 to 6.
constexpr bool IsValidLanguage(int language) { return language >= 1 && language <= kLanguageCount; }

class LanguageDispatcher {
 public:
  // Called with the new language whenever it changes, and once when linked.
  using Listener = std::function<void(int language)>;

  // English until set otherwise.
  int ActiveLanguage() const { return active_; }

  // Switches to `language` (1 to 6) and tells every linked listener when the
  // value changes. Any other value is rejected and the language stays.
  Status SetActiveLanguage(int language);

  // Links a window: it takes the active language at once and every later switch.
  void Link(Listener listener);

 private:
  int active_ = kLanguageEnglish;
  std::vector<Listener> listeners_;
};

}  // namespace kvt
