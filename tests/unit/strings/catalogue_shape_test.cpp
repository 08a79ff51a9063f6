// Checks the whole built-in catalogue, messages and window entries, against
// the rules every translation must keep.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "strings/catalogue.h"

namespace kvt {
namespace {

// A message key with the English text it must have, byte for byte.
struct ExpectedMessage {
  std::string_view key;
  std::string_view english;
};

// Every message row the windows use, with its English text.
constexpr ExpectedMessage kMessageTable[] = {
    {"strSDestReded", "Destination Reded"},
    {"strSSourceReded", "Source drive:"},
    {"strSDestCloneDrivesMemo", "Step 2: Select destination drive for cloning."},
    {"strSScourceCloneDrivesMemo", "Step1: Select source drive for cloning.  "},
    {"strSVISTA",
     "You need admin rights for this operation!  \r\n\r\nIf you run KVT with Vista or Win 7 you "
     "have to do more: \r\nRun KVT with admin rights. To do this press the right \r\nmouse button "
     "and select Run as Adminstrator. \r\n"},
    {"strSVISTATitle", "You don't have enough admin rights for this operation"},
    {"strSInfoSelectDriveandContinue", "Info: Select drive or partition"},
    {"strScreateImageTitle", "Create Disk Image"},
    {"strSRestoreImageTitle", "Restore disk Image"},
    {"strSFileExist", "File %s exists. Override?"},
    {"strSNotEnoughSpace", "Not enough disk space"},
    {"strSNotEnoughSpaceTitle", "Writing Error"},
    {"strSFSTOSMALL",
     "The disk image file is to large (> 4 Gb) for this file system (FAT). \r\nChoose a NTFS "
     "formatted partition. "},
    {"strSFSTOSMALLTitle", "Writing Error"},
    {"strSStart", "Start"},
    {"strSAbort", "&Abort"},
    {"strSBADSingleSECTOR", "WARNING: bad sector skipped"},
    {"strSTitleERROR", "Error"},
    {"strSCannotopenfile", "Unable to open file"},
    {"strSPARTIONTOSMALLTitle", "Partition to small"},
    {"strSPARTIONTOSMALL", "Destination partition to small. Select a bigger one."},
    {"strSBADDisk", "There are no readable data"},
    {"strSKVTCloneImage", " - Clone Image"},
    {"strSKVTRestoreImage", " - Restore Image"},
    {"strSKVTCreateImage", " - Create Image"},
    {"strSKVTTitle", "NOLDAK Vuzed Orarevi"},
    {"strSKVTVersion", " 1.1"},
    {"strStrMsgDlgHelp", "&Help"},
    {"strStrMsgDlgYesToAll", "A&ll Yes"},
    {"strStrMsgDlgNoToAll", "&No to all"},
    {"strStrMsgDlgAll", "&All"},
    {"strStrMsgDlgIgnore", "&Ignore"},
    {"strStrMsgDlgRetry", "&Retry"},
    {"strStrMsgDlgAbort", "&Abort"},
    {"strStrMsgDlgCancel", "Cancel"},
    {"strStrMsgDlgOK", "OK"},
    {"strStrMsgDlgNo", "&No"},
    {"strStrMsgDlgYes", "&Yes"},
    {"strStrMsgDlgConfirm", "Confirm"},
    {"strStrMsgDlgInformation", "Information"},
    {"strStrMsgDlgError", "Error"},
    {"strStrMsgDlgWarning", "WARNING"},
    {"strSStopVSS", "Virtual Shadow Copy Service stopped"},
    {"strSStartVSS", "Virtual Shadow Copy Service started"},
    {"StrSInfoSelectRededLetter", "Select drive letter"},
    {"StrSOverwrite", "All data will be overwritten on %s. Are you sure?"},
    {"StrSInitCloneRededNew", "To see the cloning result you have to restart the computer."},
    {"StrSImageSize", "Size of selected image:"},
    {"StrSInfoSelectRededToRestore", "Info: Select destination drive to restore the image. "},
    {"StrSDeleteImage", "User abort. Delete image file?"},
    {"StrSDeleteImageText", "User abort. Image file deleted"},
    {"StrSUserAbort", "Operation stopped at sector:"},
    {"StrSReady", "Ready"},
    {"strSVirtualNoWrite", "Virtal: no data are written."},
    {"strSVirtualWrite", "Writing data to image file"},
    {"strSWriteLogfile", "Creating a log file %s.log"},
    {"strSdontWriteLogfile", "No log file is written"},
    {"strSCompression", "Compression Level"},
    {"strSGeneral", "General"},
    {"strSCompressionLow", "Low"},
    {"strSCompressionHigh", "High"},
    {"strSCompressionMedium", "Medium"},
    {"strSCompressionNone", "None"},
    {"strSLogfileCaption", "Write log file"},
    {"strSShadowCopyCaption", "Shadow Copy Service"},
    {"strSVirtuellCaption", "Virtual (dont write)"},
    {"strSRemainingBytesLabel", "Bytes Remaining:"},
    {"strSFileSizeLabel", "File size:"},
    {"strSLastPartitionSectorCaption", "Read only valid partitions"},
    {"strSOnlytoLastPartitionSector", "Reading %s up to sector: %s"},
    {"strSCompleteSeletedReded", "Reading %s from source drive"},
};

// German texts that are given as they are, even where they differ in shape
// from the English text (blanks, line breaks, access keys).
struct GivenText {
  std::string_view key;
  std::string_view german;
};
// These German texts are checked word for word and skipped by the shape check. For example,
// "Quell-Laufwerk: " ends in a blank where the English "Source drive:" does not.
constexpr GivenText kGivenGerman[] = {
    {"strSKVTCreateImage", " - Erstelle Abbild"},
    {"strSKVTRestoreImage", " - Schreibe Abbild"},
    {"strSKVTCloneImage", " - Platte spiegeln"},
    {"strSSourceReded", "Quell-Laufwerk: "},
    {"strSDestReded", "Ziel-Laufwerk: "},
    {"strSVISTATitle", "Unzureichende Zugriffsrechte"},
    {"strSBADDisk", "There are no readable data"},
    {"StrSInitCloneRededNew",
     "Um das Zazuzuv-Ergebnis zu sehen, \r\nmuss der Datenträger evtl. neu initatisiert "
     "werden.\r\n"},
    {"strStrMsgDlgYes", "Ja"},
    {"strStrMsgDlgNo", "Nein"},
    {"strStrMsgDlgCancel", "Beenden"},
    {"strStrMsgDlgConfirm", "Bestätigung"},
};

// The same for window entries.
constexpr GivenText kGivenGermanWindows[] = {
    {"TCreateImgForm.RetriesLabel.Caption", "Lese-Wiederholungen"},
    {"TCloneRededFrm.Caption", "Festplatte spiegeln"},
    {"TCloneRededFrm.TntGroupBox2.Caption", "Allgemein"},
    {"TCloneRededFrm.ShadowCopyCheckBox.Caption", "Schatten Kopie Service"},
    {"TInfoFrm.Version.Caption", "2.00"},
    {"TInfoFrm.InternetPageLabel.Caption", "Internet Seite, Beschreibung"},
    {"TInfoFrm.DataRecoveryLabel.Caption", "Datenrettunssoftware"},
};

// A linear search that compares keys exactly, letter case included. An entry only exempts a row
// whose key is spelled the same way.
template <size_t N>
bool IsGiven(const GivenText (&given)[N], std::string_view key) {
  for (const GivenText& text : given) {
    if (text.key == key) return true;
  }
  return false;
}

// Picks the message table when messages is true and the window table otherwise, so a key is only
// exempt in the list it belongs to.
bool IsGivenGerman(std::string_view key, bool messages) {
  return messages ? IsGiven(kGivenGerman, key) : IsGiven(kGivenGermanWindows, key);
}

// What a translation must keep of its English text.
struct Shape {
  // Each placeholder is kept as '%' plus the next character, so "%%" is recorded as one "%%"
  // entry.
  std::vector<std::string> placeholders;  // "%s", "%d", ... in order
  std::string leading;                    // blanks and line breaks before the first character
  std::string trailing;                   // ... and after the last
  // Counts CR LF pairs only; a lone '\n' or '\r' is not counted.
  size_t line_breaks = 0;
  // Every '&' is counted, so a doubled "&&" counts 2.
  size_t ampersands = 0;

  // The defaulted comparison checks all five fields, including the order of the placeholders and
  // the exact edge characters.
  bool operator==(const Shape&) const = default;
};

// Only space, CR and LF count as edge blanks. A no-break space, such as the one before a French
// colon, is part of the text.
bool IsEdgeBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// For example, "Reading %s up to sector: %s" gives placeholders [%s, %s] with empty edges, and
// "Step1: Select source drive for cloning.  " gives a trailing part of two blanks.
Shape ShapeOf(std::string_view text) {
  Shape shape;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' in the last position has no following character; it is not a placeholder and is not
    // counted anywhere else.
    if (text[i] == '%' && i + 1 < text.size()) {
      shape.placeholders.push_back(std::string(text.substr(i, 2)));
      // Skips the placeholder letter, so "%&" counts no ampersand and "%%" counts once.
      ++i;
    } else if (text[i] == '&') {
      ++shape.ampersands;
    } else if (text.substr(i, 2) == "\r\n") {
      ++shape.line_breaks;
    }
  }
  size_t first = 0;
  while (first < text.size() && IsEdgeBlank(text[first])) ++first;
  size_t last = text.size();
  while (last > first && IsEdgeBlank(text[last - 1])) --last;
  shape.leading = std::string(text.substr(0, first));
  shape.trailing = std::string(text.substr(last));
  return shape;
}

// Builds the failure text. Leading and trailing are given only as lengths, because their blanks
// and line breaks would not show when printed.
std::string Describe(const Shape& s) {
  std::string d = "placeholders [";
  for (const std::string& p : s.placeholders) d += p + " ";
  d += "] leading " + std::to_string(s.leading.size()) + " trailing " +
       std::to_string(s.trailing.size()) + " line breaks " + std::to_string(s.line_breaks) +
       " ampersands " + std::to_string(s.ampersands);
  return d;
}

// Every non-empty translation of every row keeps the English text's shape.
void ExpectTranslationsKeepShape(const std::vector<CatalogueRow>& rows, bool messages) {
  for (const CatalogueRow& row : rows) {
    // The English text is the reference for every other language. Languages are numbered from 1,
    // so language n is stored at index n - 1.
    const Shape english = ShapeOf(row.texts[kLanguageEnglish - 1]);
    for (int language = 1; language <= kLanguageCount; ++language) {
      const std::string& text = row.texts[static_cast<size_t>(language - 1)];
      // Empty texts are skipped here; ExpectAllSixTexts reports them separately.
      if (text.empty() || language == kLanguageEnglish) continue;
      // The exempt German texts were already compared word for word, so a difference in shape
      // there is expected.
      if (language == kLanguageDeutsch && IsGivenGerman(row.key, messages)) continue;
      const Shape shape = ShapeOf(text);
      // The failure names the row, the language and both shapes, so the translator can see which
      // part differs.
      EXPECT_EQ(shape, english) << row.key << " in " << LangNames[language - 1] << ": \"" << text
                                << "\" has " << Describe(shape) << ", English has "
                                << Describe(english);
    }
  }
}

// The font name and character set of a window name no font for French,
// Italian and Spanish: those windows keep their font.
bool IsFontEntry(std::string_view key) {
  // These rows are left empty for some languages on purpose, so they are left out of the
  // completeness check.
  return key.ends_with(".Font.Name") || key.ends_with(".Font.Charset");
}

// Every row that is not a font entry must have a non-empty text in every language from 1 to
// kLanguageCount.
void ExpectAllSixTexts(const std::vector<CatalogueRow>& rows) {
  for (const CatalogueRow& row : rows) {
    if (IsFontEntry(row.key)) continue;
    for (int language = 1; language <= kLanguageCount; ++language) {
      EXPECT_FALSE(row.texts[static_cast<size_t>(language - 1)].empty())
          << row.key << " has no text in " << LangNames[language - 1];
    }
  }
}

// The order matters: each English row must exist before FindMessage's result is used, completeness
// comes next, then the exempt German texts, and the shape check runs last.
TEST(CatalogueData, EveryRowIsCompleteAndEveryTranslationKeepsItsEnglishShape) {
  auto catalogue = MessageCatalogue::LoadBuiltIn();
  ASSERT_TRUE(catalogue.ok()) << catalogue.error().Message();

  for (const ExpectedMessage& expected : kMessageTable) {
    // FindMessage returns nullptr for a key with no row, and the ASSERT stops the test before that
    // is dereferenced.
    const CatalogueRow* row = catalogue->FindMessage(expected.key);
    ASSERT_NE(row, nullptr) << "no row for " << expected.key;
    EXPECT_EQ(row->texts[kLanguageEnglish - 1], expected.english) << expected.key;
  }
  ExpectAllSixTexts(catalogue->Messages());
  ExpectAllSixTexts(catalogue->WindowEntries());

  for (const GivenText& given : kGivenGerman) {
    const CatalogueRow* row = catalogue->FindMessage(given.key);
    ASSERT_NE(row, nullptr) << given.key;
    EXPECT_EQ(row->texts[kLanguageDeutsch - 1], given.german) << given.key;
  }
  for (const GivenText& given : kGivenGermanWindows) {
    // Window entries are looked up through their own finder, because messages and window entries
    // are kept apart.
    const CatalogueRow* row = catalogue->FindWindowEntry(given.key);
    ASSERT_NE(row, nullptr) << given.key;
    EXPECT_EQ(row->texts[kLanguageDeutsch - 1], given.german) << given.key;
  }

  ExpectTranslationsKeepShape(catalogue->Messages(), true);
  ExpectTranslationsKeepShape(catalogue->WindowEntries(), false);
}

}  // namespace
}  // namespace kvt
