// Checks the built-in catalogue as a translator reads it: each language uses
// one word per thing everywhere, and no two controls a user sees together
// share an access key.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "builtincatalogue.h"
#include "strings/catalogue.h"
#include "strings/messagedialogs.h"

namespace kvt {
namespace {

// Shares the catalogue loaded once by BuiltInCatalogue, so these checks do not load it again.
const MessageCatalogue& BuiltIn() { return BuiltInCatalogue(); }

// A stored text without fallback; keys with a dot are window entries.
std::string StoredText(std::string_view key, int language) {
  // A key with a dot is looked up among window entries, such as
  // "TCreateImgForm.LowButton.Caption"; a key without one, such as "strSAbort", among messages.
  const CatalogueRow* row = key.find('.') == std::string_view::npos
                                ? BuiltIn().FindMessage(key)
                                : BuiltIn().FindWindowEntry(key);
  // Reads the stored field directly, with no German fallback, so a missing translation compares as
  // empty. A missing row gives "<no row>", which fails the check and is easy to read.
  return row == nullptr ? "<no row>" : row->texts[static_cast<size_t>(language - 1)];
}

struct Term {
  std::string_view key;
  std::string_view text;
};

// A word that must not appear, unless as part of `allowed` ("セクタ" inside "セクター").
struct Banned {
  std::string_view word;
  // An empty allowed part makes Count return 0, so any use of the word fails.
  std::string_view allowed = {};
};

// Searching again from at + 1 counts overlapping hits, so "aaa" holds "aa" twice.
size_t Count(std::string_view text, std::string_view word) {
  if (word.empty()) return 0;
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

// The terms are compared with stored texts. The banned words are then searched for in every
// message and window row of that one language.
void ExpectTerms(int language, std::span<const Term> terms, std::span<const Banned> banned) {
  for (const Term& term : terms) {
    EXPECT_EQ(StoredText(term.key, language), term.text) << term.key;
  }
  for (const auto* rows : {&BuiltIn().Messages(), &BuiltIn().WindowEntries()}) {
    for (const CatalogueRow& row : *rows) {
      const std::string& text = row.texts[static_cast<size_t>(language - 1)];
      for (const Banned& b : banned) {
        // The counts agree when each use of the word lies inside an allowed word. "セクター" gives one
        // hit for each, and passes; a bare "セクタ" gives 1 against 0, and fails.
        EXPECT_EQ(Count(text, b.word), Count(text, b.allowed))
            << row.key << ": \"" << text << "\" uses \"" << b.word << "\"";
      }
    }
  }
}

// The compression levels, as options of the create dialog and as log words.
constexpr std::string_view kLevelKeys[][2] = {
    {"TCreateImgForm.LowButton.Caption", "strSCompressionLow"},
    {"TCreateImgForm.MediumButton.Caption", "strSCompressionMedium"},
    {"TCreateImgForm.HighButton.Caption", "strSCompressionHigh"},
    {"TCreateImgForm.NoneButton.Caption", "strSCompressionNone"},
};

// words[i] belongs to row i of kLevelKeys (low, medium, high, none). Both the dialog option and
// the log word for that level must equal it.
void ExpectLevels(int language, const std::array<std::string_view, 4>& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    for (std::string_view key : kLevelKeys[i])
      EXPECT_EQ(StoredText(key, language), words[i]) << key;
  }
}

// "&Abort" of the task dialogs is the message boxes' Abort, not their Cancel.
void ExpectAbortWording(int language) {
  // The abort label, strSAbort, and the RegCancelLabel caption of each of the three task windows
  // must all equal the stored Abort button text of the same language.
  const std::string abort = StoredText("strStrMsgDlgAbort", language);
  EXPECT_EQ(StoredText("strSAbort", language), abort);
  for (std::string_view window : {"TCreateImgForm", "TRestoreImgForm", "TCloneRededFrm"}) {
    EXPECT_EQ(StoredText(std::string(window) + ".RegCancelLabel.Caption", language), abort)
        << window;
  }
}

TEST(CatalogueTerms, German) {
  const Term terms[] = {
      {"strSOnlytoLastPartitionSector", "Lesen von %s bis Sektor: %s"},
      {"strSCompleteSeletedReded", "Lesen von %s vom Quell-Laufwerk"},
      {"strSCliSameDevice",
       "%s und %s überschneiden sich; eine Quelle kann nicht auf sich selbst geschrieben werden."},
      {"strScreateImageTitle", "Datenträgerabbild erstellen"},
      {"strSRestoreImageTitle", "Datenträgerabbild zurückschreiben"},
  };
  // None of these has an allowed part, so any use in any German row fails.
  const Banned banned[] = {{"Festplatten-Abbild"}, {"Abbild-Datei"}, {"Lese "}, {"entpackt sich"}};
  ExpectTerms(kLanguageDeutsch, terms, banned);
}

TEST(CatalogueTerms, Japanese) {
  const Term terms[] = {
      {"strSSourceReded", "コピー元ドライブ:"},
      {"strSDestReded", "コピー先ドライブ:"},
      {"TRestoreImgForm.HarddriveLabel.Caption", "コピー先ドライブ"},
      {"strSRunSeekFailed", "%s のセクター %s へのシークに失敗しました: %s"},
      {"strSOnlytoLastPartitionSector", "%s をセクター %s まで読み取っています"},
      {"strSLogfileCaption", "ログファイルを書き込む"},
      {"TCreateImgForm.LogFileCheckBox.Caption", "ログファイルを書き込む"},
      {"strSVirtuellCaption", "仮想 (書き込まない)"},
      {"TCreateImgForm.VirtuellCheckBox.Caption", "仮想 (書き込まない)"},
  };
  // Full-width parentheses are banned, so Japanese texts use the ASCII "(" and ")", as in "仮想
  // (書き込まない)".
  const Banned banned[] = {
      {"セクタ", "セクター"}, {"ソース"}, {"書き込み先"}, {"Gb"}, {"書き込みなし"},
      {"ログファイルを作成"}, {"（"},     {"）"},
  };
  ExpectTerms(kLanguageJapanese, terms, banned);
}

TEST(CatalogueTerms, French) {
  const Term terms[] = {
      {"strSCliVerifyFault", "Image endommagée à la position %s\u00A0: %s"},
      {"strSCliMissingValue", "L'option %s nécessite une valeur."},
      {"strSAbort", "&Abandonner"},
  };
  // A no-break space before these marks keeps them on the line of their word.
  const Banned banned[] = {{" :"},        {" ;"},     {" ?"},         {" !"},
                           {"davantage"}, {"offset"}, {"réponse Non"}};
  ExpectTerms(kLanguageFrancaise, terms, banned);
  ExpectLevels(kLanguageFrancaise, {"Faible", "Moyen", "Élevé", "Aucun"});
  ExpectAbortWording(kLanguageFrancaise);
}

// Italian is checked for its terms, banned words, compression levels and abort wording, like
// French and Spanish.
TEST(CatalogueTerms, Italian) {
  const Term terms[] = {
      {"strSCliSameDevice",
       "%s e %s si sovrappongono; un'origine non può essere scritta su se stessa."},
      {"strSCliNoTerminal",
       "Nessun terminale per rispondere: si considera No (--yes risponde Sì)."},
      {"strSAbort", "&Interrompi"},
  };
  const Banned banned[] = {{"sorgente"}, {"Copia Shadow"}};
  ExpectTerms(kLanguageItaliano, terms, banned);
  ExpectLevels(kLanguageItaliano, {"Basso", "Medio", "Alto", "Nessuno"});
  ExpectAbortWording(kLanguageItaliano);
}

TEST(CatalogueTerms, Spanish) {
  const Term terms[] = {
      {"strSCliTrailingBytes", "Hay %s bytes después de los datos de la imagen."},
      {"strSStopVSS", "Servicio virtual de instantáneas detenido"},
      {"strSStartVSS", "Servicio virtual de instantáneas iniciado"},
      {"strSAbort", "&Anular"},
  };
  // A single banned phrase; the required VSS texts above use the accepted word order.
  const Banned banned[] = {{"instantáneas virtuales"}};
  ExpectTerms(kLanguageEspanol, terms, banned);
  ExpectLevels(kLanguageEspanol, {"Bajo", "Medio", "Alto", "Ninguno"});
  ExpectAbortWording(kLanguageEspanol);
}

// Message-box buttons that can share one box.
const std::vector<std::vector<std::string_view>> kButtonSets = {
    {"strStrMsgDlgYes", "strStrMsgDlgYesToAll", "strStrMsgDlgNo", "strStrMsgDlgNoToAll",
     "strStrMsgDlgAll", "strStrMsgDlgCancel", "strStrMsgDlgHelp"},
    {"strStrMsgDlgOK", "strStrMsgDlgCancel", "strStrMsgDlgHelp"},
    {"strStrMsgDlgAbort", "strStrMsgDlgRetry", "strStrMsgDlgIgnore", "strStrMsgDlgHelp"},
};

// The given English "&No" and "&No to all" share their key; they stay as they are.
bool IsGivenClash(int language, std::string_view a, std::string_view b) {
  // The exemption holds only in English and in either order. In every other language, No and No to
  // all must have different keys.
  return language == kLanguageEnglish && ((a == "strStrMsgDlgNo" && b == "strStrMsgDlgNoToAll") ||
                                          (a == "strStrMsgDlgNoToAll" && b == "strStrMsgDlgNo"));
}

// owners maps each access key to the first control that used it. emplace never replaces an entry,
// so owner->second is always that first control.
void ExpectDistinctKeys(int language, std::string_view group, const std::vector<Term>& controls) {
  std::map<std::string, std::string_view> owners;  // access key -> control key
  for (const Term& control : controls) {
    // A text without a single '&' has no access key and cannot clash.
    const std::string key = AccessKey(control.text);
    if (key.empty()) continue;
    const auto [owner, added] = owners.emplace(key, control.key);
    if (added || IsGivenClash(language, owner->second, control.key)) continue;
    ADD_FAILURE() << group << " in " << LangNames[language - 1] << ": \"" << control.text << "\" ("
                  << control.key << ") and " << owner->second << " share the key " << key;
  }
}

// Each language is checked on its own: first the controls of each window, then each set of
// message-box buttons that can appear together.
TEST(CatalogueAccessKeys, NoTwoControlsSeenTogetherShareAKey) {
  for (int language = 1; language <= kLanguageCount; ++language) {
    std::map<std::string, std::vector<Term>> windows;  // window name -> its texts
    for (const CatalogueRow& row : BuiltIn().WindowEntries()) {
      const std::string_view key = row.key;
      // The window name is the part before the first dot; a key with no dot is used whole, because
      // substr with npos takes the rest of the string.
      windows[std::string(key.substr(0, key.find('.')))].push_back(
          {key, row.texts[static_cast<size_t>(language - 1)]});
    }
    for (const auto& [window, controls] : windows) ExpectDistinctKeys(language, window, controls);

    for (const std::vector<std::string_view>& set : kButtonSets) {
      std::vector<Term> buttons;
      // The button texts are kept alive in this vector because each Term only holds a view of its
      // text.
      std::vector<std::string> texts;
      texts.reserve(set.size());
      // Text falls back to German, so a button with no translation is checked with the German text
      // it will actually show.
      for (std::string_view key : set) texts.push_back(BuiltIn().Text(key, language));
      for (size_t i = 0; i < set.size(); ++i) buttons.push_back({set[i], texts[i]});
      ExpectDistinctKeys(language, "message box", buttons);
    }
  }
}

}  // namespace
}  // namespace kvt
