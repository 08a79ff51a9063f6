// Looking texts up by key and language, and filling the message strings.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "builtincatalogue.h"
#include "strings/catalogue.h"
#include "strings/kvtstrings.h"
#include "strings/messagedialogs.h"

namespace kvt {
namespace {

// Uses the one catalogue that BuiltInCatalogue loads for every test in the program. If loading
// fails, that is recorded as a test failure and an empty catalogue is returned, so every lookup
// below then gives the empty text.
const MessageCatalogue& BuiltIn() { return BuiltInCatalogue(); }

// One row of the lookup table: a language number, the key to look up, and the text Text must
// return for them.
struct LookupCase {
  int language;
  std::string_view key;
  std::string_view expected;
};

// Keys match whatever their letter case, so "STRSIMAGESIZE" and "strskvtversion" find their rows.
// A missing key, an empty key, and the language numbers 0 and 7 all give the empty string rather
// than an error.
TEST(CatalogueText, FindsKeysIgnoringCaseInEveryLanguage) {
  const LookupCase cases[] = {
      {kLanguageFrancaise, "strSDestReded", "Lecteur de destination\u00A0:"},
      {kLanguageFrancaise, "strSSourceReded", "Lecteur source\u00A0:"},
      {kLanguageEspanol, "StrSOverwrite", "Se sobrescribirán todos los datos de %s. ¿Está seguro?"},
      {kLanguageJapanese, "strStrMsgDlgConfirm", "確認"},
      {kLanguageEnglish, "strSDestReded", "Destination Reded"},
      {kLanguageDeutsch, "strSSourceReded", "Quell-Laufwerk: "},
      // Stored under a key that differs in letter case.
      {kLanguageEnglish, "StrSImageSize", "Size of selected image:"},
      {kLanguageEnglish, "STRSIMAGESIZE", "Size of selected image:"},
      {kLanguageEnglish, "strskvtversion", " 1.1"},
      // No row, or no such language: the empty text.
      {kLanguageEnglish, "strSNoSuchKey", ""},
      {kLanguageEnglish, "", ""},
      {0, "strSSourceReded", ""},
      {7, "strSSourceReded", ""},
  };
  // The key and language are streamed into each failure so that a broken row can be told apart
  // from the others in the table.
  for (const LookupCase& c : cases) {
    EXPECT_EQ(BuiltIn().Text(c.key, c.language), c.expected)
        << c.key << " in language " << c.language;
  }
}

// CatalogueText reads the language from the dispatcher. A dispatcher that has just been made gives
// the English "Error"; after it switches to Italian, the same key gives "Errore".
TEST(CatalogueText, FollowsTheDispatchersLanguage) {
  LanguageDispatcher languages;
  EXPECT_EQ(CatalogueText(BuiltIn(), languages, "strSTitleERROR"), "Error");
  // ASSERT rather than EXPECT: if the switch failed, the next check would be comparing against the
  // wrong language.
  ASSERT_TRUE(languages.SetActiveLanguage(kLanguageItaliano).ok());
  EXPECT_EQ(CatalogueText(BuiltIn(), languages, "strSTitleERROR"), "Errore");
}

TEST(CatalogueText, VistaNoticeIsFiveLinesWithItsBlanks) {
  // Stored line breaks come back as CR LF pairs, blank lines and trailing blanks included, and the
  // string must match byte for byte.
  const std::string text = BuiltIn().Text("strSVISTA", kLanguageEnglish);
  EXPECT_EQ(text,
            "You need admin rights for this operation!  \r\n\r\nIf you run KVT with Vista or Win 7 "
            "you have to do more: \r\nRun KVT with admin rights. To do this press the right "
            "\r\nmouse button and select Run as Adminstrator. \r\n");
}

// A small catalogue that shows the fallback rules without depending on the data.
constexpr std::string_view kFixtureMessages =
    "keyBoth\x01"
    "de\x01"
    "en\x01\x01\x01\x01\x01\r\n"
    "keyNoGerman\x01\x01"
    "en\x01\x01\x01\x01\x01\r\n";
// Fields are separated by \x01 and rows end in CR LF. As the tests below read them, the first row
// has a French text, "Démarrer", and the window caption row has none, so French falls back to its
// German "Abbild".
constexpr std::string_view kFixtureWindows =
    "TCreatImgForm.RegOKLabel.Caption\x01Start\x01Start\x01\x01"
    "D\xC3\xA9marrer\x01\x01\x01\r\n"
    "TCreatImgForm.Caption\x01"
    "Abbild\x01Image\x01\x01\x01\x01\x01\r\n";

// A row without a text in the active language shows its German text; without
// a German text either, the empty text.
TEST(CatalogueText, MissingTextFallsBackToGermanThenToEmpty) {
  // Loads a catalogue from two in-memory texts, messages first and window entries second. The
  // result is checked with ok() before it is dereferenced.
  auto catalogue = MessageCatalogue::Load(kFixtureMessages, kFixtureWindows);
  ASSERT_TRUE(catalogue.ok()) << catalogue.error().Message();
  // "keyboth" finds the row stored as "keyBoth". That row has no Italian text, so its German field
  // "de" is returned.
  EXPECT_EQ(catalogue->Text("keyboth", kLanguageItaliano), "de");
  // Its German field is empty too, so the fallback ends at the empty text.
  EXPECT_EQ(catalogue->Text("keyNoGerman", kLanguageItaliano), "");
  EXPECT_EQ(catalogue->Text("keyNoGerman", kLanguageEnglish), "en");
}

TEST(WindowText, FindsEntriesByWindowControlAndProperty) {
  auto catalogue = MessageCatalogue::Load(kFixtureMessages, kFixtureWindows);
  ASSERT_TRUE(catalogue.ok()) << catalogue.error().Message();
  LanguageDispatcher languages;
  ASSERT_TRUE(languages.SetActiveLanguage(kLanguageFrancaise).ok());
  // Window, control and property are joined into one dotted key and matched ignoring case, so
  // "tcreatimgform" with "REGOKLABEL" and "caption" finds "TCreatImgForm.RegOKLabel.Caption".
  EXPECT_EQ(WindowText(*catalogue, languages, "tcreatimgform", "REGOKLABEL", "caption"),
            "Démarrer");
  // The window's own caption has no control part; French falls back to German.
  EXPECT_EQ(WindowText(*catalogue, languages, "TCreatImgForm", "", "Caption"), "Abbild");
  // An unknown control gives the empty text, not the window's own caption.
  EXPECT_EQ(WindowText(*catalogue, languages, "TCreatImgForm", "NoSuchLabel", "Caption"), "");
  // Window entries and messages are apart.
  EXPECT_EQ(catalogue->Text("TCreatImgForm.Caption", kLanguageEnglish), "");
  // WindowText searches only the window rows, so a message key finds nothing there.
  EXPECT_EQ(catalogue->WindowText("keyBoth", kLanguageEnglish), "");
}

// KVTStringSlots pairs each key with a pointer to a KVTStrings member. UpdateStrings fills each
// member with Text for its key, so the filled member must equal a direct lookup.
TEST(UpdateStrings, StringsAreEmptyBeforeAndFilledAfter) {
  KVTStrings strings;
  for (const KVTStringSlot& slot : KVTStringSlots()) {
    // A new KVTStrings has every member empty before UpdateStrings runs.
    EXPECT_TRUE((strings.*slot.member).empty()) << slot.key;
  }
  UpdateStrings(strings, BuiltIn(), kLanguageEnglish);
  for (const KVTStringSlot& slot : KVTStringSlots()) {
    EXPECT_EQ(strings.*slot.member, BuiltIn().Text(slot.key, kLanguageEnglish)) << slot.key;
    // Every slot must have an English text, so no string is left blank.
    EXPECT_FALSE((strings.*slot.member).empty()) << slot.key;
  }
  EXPECT_EQ(strings.StrSImageSize, "Size of selected image:");
  // The window title is built by joining three strings: "NOLDAK Vuzed Orarevi" + " 1.1" + " -
  // Clone Image".
  EXPECT_EQ(strings.strSKVTTitle + strings.strSKVTVersion + strings.strSKVTCloneImage,
            "NOLDAK Vuzed Orarevi 1.1 - Clone Image");
}

TEST(UpdateStrings, EveryKeyHasItsOwnString) {
  // Two keys wired to one member show here: the first key's text is lost.
  KVTStrings strings;
  // Each member is written with its own key. If two slots point at one member, the later write
  // wins, and the earlier slot's check on the next line fails.
  for (const KVTStringSlot& slot : KVTStringSlots()) strings.*slot.member = std::string(slot.key);
  for (const KVTStringSlot& slot : KVTStringSlots()) EXPECT_EQ(strings.*slot.member, slot.key);
}

// One dialog case: a language, the dialog kind whose caption is checked, and two buttons with the
// texts they must show.
struct DialogCase {
  int language;
  DialogKind kind;
  Button first;
  Button second;
  std::string_view caption;
  std::string_view first_text;
  std::string_view second_text;
};

// A custom dialog gets the program caption "NOLDAK Reded Copy" in English and in German alike. The
// Japanese texts carry their access key in a trailing "(&Y)".
TEST(MessageDialogs, CaptionsAndButtonsFollowTheLanguage) {
  const DialogCase cases[] = {
      {kLanguageDeutsch, DialogKind::Confirmation, Button::Yes, Button::No, "Bestätigung", "Ja",
       "Nein"},
      {kLanguageEnglish, DialogKind::Confirmation, Button::Yes, Button::No, "Confirm", "&Yes",
       "&No"},
      {kLanguageEnglish, DialogKind::Warning, Button::YesToAll, Button::NoToAll, "WARNING",
       "A&ll Yes", "&No to all"},
      {kLanguageEnglish, DialogKind::Error, Button::Abort, Button::Retry, "Error", "&Abort",
       "&Retry"},
      {kLanguageEnglish, DialogKind::Information, Button::Ignore, Button::All, "Information",
       "&Ignore", "&All"},
      {kLanguageEnglish, DialogKind::Custom, Button::OK, Button::Help, "NOLDAK Reded Copy", "OK",
       "&Help"},
      {kLanguageDeutsch, DialogKind::Custom, Button::Cancel, Button::OK, "NOLDAK Reded Copy",
       "Beenden", "OK"},
      {kLanguageJapanese, DialogKind::Confirmation, Button::Yes, Button::No, "確認", "はい(&Y)",
       "いいえ(&N)"},
      {kLanguageFrancaise, DialogKind::Confirmation, Button::YesToAll, Button::NoToAll,
       "Confirmation", "Oui pour to&us", "Non &pour tous"},
  };
  for (const DialogCase& c : cases) {
    // A fresh KVTStrings for each case, so no text from the language before can stay behind.
    KVTStrings strings;
    UpdateStrings(strings, BuiltIn(), c.language);
    EXPECT_EQ(MessageDialogCaption(strings, c.kind), c.caption) << "language " << c.language;
    EXPECT_EQ(ButtonText(strings, c.first), c.first_text) << "language " << c.language;
    EXPECT_EQ(ButtonText(strings, c.second), c.second_text) << "language " << c.language;
  }
}

// "&&" is a literal ampersand and is skipped: "R&&D &Go" gives "g", "R&&D" gives nothing. A
// trailing "&" gives nothing. ASCII letters come back lower case ("&Yes" gives "y"), while
// "&Élevé" gives the whole "É", unchanged.
TEST(MessageDialogs, AccessKeyIsTheCharacterAfterASingleAmpersand) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"&Yes", "y"},  {"A&ll Yes", "l"}, {"中止(&A)", "a"}, {"&Élevé", "É"},
      {"Cancel", ""}, {"R&&D &Go", "g"}, {"R&&D", ""},      {"trailing&", ""},
  };
  for (const auto& [text, key] : cases) EXPECT_EQ(AccessKey(text), key) << text;
}

}  // namespace
}  // namespace kvt
