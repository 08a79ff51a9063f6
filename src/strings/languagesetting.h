// The stored user-interface language: where it lives and how start-up reads it.
#pragma once

#include "platform/settings.h"
#include "strings/languagedispatcher.h"

namespace kvt {

// The program's settings key under HKEY_LOCAL_MACHINE and its one value, a
// 4-byte DWORD holding the language number 1 to 6.
inline constexpr const char* SettingsRoot = "HKEY_LOCAL_MACHINE";
inline constexpr const char* SettingsKey = "SOFTWARE\\NOLDAK_RededZazuzuv";
inline constexpr const char* LanguageValueName = "Language";
inline constexpr int DefaultLanguage = kLanguageEnglish;

// Start-up: opens (creating when needed) the settings key, reads "Language"
// and makes it the active language of `dispatcher`. A value that is missing,
// not a 4-byte DWORD or not 1 to 6 is overwritten with 2 and English becomes
// active. When the store cannot be opened or written, English becomes active
// and nothing is reported. Returns the active language.
int ReadLanguageSetting(ISettingsStore& store, LanguageDispatcher& dispatcher);

}  // namespace kvt
