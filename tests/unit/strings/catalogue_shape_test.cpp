// Checks the whole built-in catalogue, messages and window entries, against
// the rules every translation must keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "strings/catalogue.h"

namespace kvt {
namespace {

enum Columns { kAllSix, kGermanEnglish };

struct ExpectedMessage {
  std::string_view key;
  Columns columns;
  std::string_view english;
};

// Every message row: which languages it has and its English text.
constexpr ExpectedMessage kMessageTable[] = {
    {"strSDestReded", kGermanEnglish, "Destination Reded"},
    {"strSSourceReded", kAllSix, "Source drive:"},
    {"strSDestCloneDrivesMemo", kGermanEnglish, "Step 2: Select destination drive for cloning."},
    {"strSScourceCloneDrivesMemo", kAllSix, "Step1: Select source drive for cloning.  "},
    {"strSVISTA", kAllSix,
     "You need admin rights for this operation!  \r\n\r\nIf you run KVT with Vista or Win 7 you "
     "have to do more: \r\nRun KVT with admin rights. To do this press the right \r\nmouse button "
     "and select Run as Adminstrator. \r\n"},
    {"strSVISTATitle", kAllSix, "You don't have enough admin rights for this operation"},
    {"strSInfoSelectDriveandContinue", kGermanEnglish, "Info: Select drive or partition"},
    {"strScreateImageTitle", kAllSix, "Create Disk Image"},
    {"strSRestoreImageTitle", kGermanEnglish, "Restore disk Image"},
    {"strSFileExist", kAllSix, "File %s exists. Override?"},
    {"strSNotEnoughSpace", kAllSix, "Not enough disk space"},
    {"strSNotEnoughSpaceTitle", kAllSix, "Writing Error"},
    {"strSFSTOSMALL", kAllSix,
     "The disk image file is to large (> 4 Gb) for this file system (FAT). \r\nChoose a NTFS "
     "formatted partition. "},
    {"strSFSTOSMALLTitle", kAllSix, "Writing Error"},
    {"strSStart", kAllSix, "Start"},
    {"strSAbort", kAllSix, "&Abort"},
    {"strSBADSingleSECTOR", kAllSix, "WARNING: bad sector skipped"},
    {"strSTitleERROR", kAllSix, "Error"},
    {"strSCannotopenfile", kAllSix, "Unable to open file"},
    {"strSPARTIONTOSMALLTitle", kAllSix, "Partition to small"},
    {"strSPARTIONTOSMALL", kAllSix, "Destination partition to small. Select a bigger one."},
    {"strSBADDisk", kGermanEnglish, "There are no readable data"},
    {"strSKVTCloneImage", kAllSix, " - Clone Image"},
    {"strSKVTRestoreImage", kAllSix, " - Restore Image"},
    {"strSKVTCreateImage", kAllSix, " - Create Image"},
    {"strSKVTTitle", kAllSix, "NOLDAK Vuzed Orarevi"},
    {"strSKVTVersion", kAllSix, " 1.1"},
    {"strStrMsgDlgHelp", kAllSix, "&Help"},
    {"strStrMsgDlgYesToAll", kAllSix, "A&ll Yes"},
    {"strStrMsgDlgNoToAll", kAllSix, "&No to all"},
    {"strStrMsgDlgAll", kAllSix, "&All"},
    {"strStrMsgDlgIgnore", kAllSix, "&Ignore"},
    {"strStrMsgDlgRetry", kAllSix, "&Retry"},
    {"strStrMsgDlgAbort", kAllSix, "&Abort"},
    {"strStrMsgDlgCancel", kAllSix, "Cancel"},
    {"strStrMsgDlgOK", kAllSix, "OK"},
    {"strStrMsgDlgNo", kAllSix, "&No"},
    {"strStrMsgDlgYes", kAllSix, "&Yes"},
    {"strStrMsgDlgConfirm", kGermanEnglish, "Confirm"},
    {"strStrMsgDlgInformation", kAllSix, "Information"},
    {"strStrMsgDlgError", kAllSix, "Error"},
    {"strStrMsgDlgWarning", kAllSix, "WARNING"},
    {"strSStopVSS", kAllSix, "Virtual Shadow Copy Service stopped"},
    {"strSStartVSS", kAllSix, "Virtual Shadow Copy Service started"},
    {"StrSInfoSelectRededLetter", kGermanEnglish, "Select drive letter"},
    {"StrSOverwrite", kGermanEnglish, "All data will be overwritten on %s. Are you sure?"},
    {"StrSInitCloneRededNew", kGermanEnglish,
     "To see the cloning result you have to restart the computer."},
    {"StrSImageSize", kGermanEnglish, "Size of selected image:"},
    {"StrSInfoSelectRededToRestore", kGermanEnglish,
     "Info: Select destination drive to restore the image. "},
    {"StrSDeleteImage", kAllSix, "User abort. Delete image file?"},
    {"StrSDeleteImageText", kAllSix, "User abort. Image file deleted"},
    {"StrSUserAbort", kAllSix, "Operation stopped at sector:"},
    {"StrSReady", kAllSix, "Ready"},
    {"strSVirtualNoWrite", kAllSix, "Virtal: no data are written."},
    {"strSVirtualWrite", kAllSix, "Writing data to image file"},
    {"strSWriteLogfile", kAllSix, "Creating a log file %s.log"},
    {"strSdontWriteLogfile", kAllSix, "No log file is written"},
    {"strSCompression", kAllSix, "Compression Level"},
    {"strSGeneral", kAllSix, "General"},
    {"strSCompressionLow", kAllSix, "Low"},
    {"strSCompressionHigh", kAllSix, "High"},
    {"strSCompressionMedium", kAllSix, "Medium"},
    {"strSCompressionNone", kAllSix, "None"},
    {"strSLogfileCaption", kAllSix, "Write log file"},
    {"strSShadowCopyCaption", kAllSix, "Shadow Copy Service"},
    {"strSVirtuellCaption", kAllSix, "Virtual (dont write)"},
    {"strSRemainingBytesLabel", kAllSix, "Bytes Remaining:"},
    {"strSFileSizeLabel", kAllSix, "File size:"},
    {"strSLastPartitionSectorCaption", kAllSix, "Read only valid partitions"},
    {"strSOnlytoLastPartitionSector", kAllSix, "Reading %s up to sector: %s"},
    {"strSCompleteSeletedReded", kAllSix, "Reading %s from source drive"},
};

// German texts that are given as they are, even where they differ in shape
// from the English text (blanks, line breaks, access keys).
struct GivenText {
  std::string_view key;
  std::string_view german;
};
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

template <size_t N>
bool IsGiven(const GivenText (&given)[N], std::string_view key) {
  for (const GivenText& text : given) {
    if (text.key == key) return true;
  }
  return false;
}

bool IsGivenGerman(std::string_view key, bool messages) {
  return messages ? IsGiven(kGivenGerman, key) : IsGiven(kGivenGermanWindows, key);
}

// Keys are stored in any letter case.
bool IsInTable(std::string_view key) {
  const auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  for (const ExpectedMessage& expected : kMessageTable) {
    if (std::ranges::equal(expected.key, key, same)) return true;
  }
  return false;
}

// What a translation must keep of its English text.
struct Shape {
  std::vector<std::string> placeholders;  // "%s", "%d", ... in order
  std::string leading;                    // blanks and line breaks before the first character
  std::string trailing;                   // ... and after the last
  size_t line_breaks = 0;
  size_t ampersands = 0;

  bool operator==(const Shape&) const = default;
};

bool IsEdgeBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

Shape ShapeOf(std::string_view text) {
  Shape shape;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      shape.placeholders.push_back(std::string(text.substr(i, 2)));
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
    const Shape english = ShapeOf(row.texts[kLanguageEnglish - 1]);
    for (int language = 1; language <= kLanguageCount; ++language) {
      const std::string& text = row.texts[static_cast<size_t>(language - 1)];
      if (text.empty() || language == kLanguageEnglish) continue;
      if (language == kLanguageDeutsch && IsGivenGerman(row.key, messages)) continue;
      const Shape shape = ShapeOf(text);
      EXPECT_EQ(shape, english) << row.key << " in " << LangNames[language - 1] << ": \"" << text
                                << "\" has " << Describe(shape) << ", English has "
                                << Describe(english);
    }
  }
}

TEST(CatalogueData, EveryRowIsCompleteAndEveryTranslationKeepsItsEnglishShape) {
  auto catalogue = MessageCatalogue::LoadBuiltIn();
  ASSERT_TRUE(catalogue.ok()) << catalogue.error().Message();

  for (const ExpectedMessage& expected : kMessageTable) {
    const CatalogueRow* row = catalogue->FindMessage(expected.key);
    ASSERT_NE(row, nullptr) << "no row for " << expected.key;
    EXPECT_EQ(row->texts[kLanguageEnglish - 1], expected.english) << expected.key;
    for (int language = 1; language <= kLanguageCount; ++language) {
      const std::string& text = row->texts[static_cast<size_t>(language - 1)];
      const bool wanted = expected.columns == kAllSix || language <= kLanguageEnglish;
      EXPECT_EQ(!text.empty(), wanted)
          << expected.key << " in " << LangNames[language - 1] << ": \"" << text << "\"";
    }
  }
  // Rows the program adds beyond the table have all six texts.
  for (const CatalogueRow& row : catalogue->Messages()) {
    if (IsInTable(row.key)) continue;
    for (int language = 1; language <= kLanguageCount; ++language) {
      EXPECT_FALSE(row.texts[static_cast<size_t>(language - 1)].empty())
          << row.key << " in " << LangNames[language - 1];
    }
  }

  for (const GivenText& given : kGivenGerman) {
    const CatalogueRow* row = catalogue->FindMessage(given.key);
    ASSERT_NE(row, nullptr) << given.key;
    EXPECT_EQ(row->texts[kLanguageDeutsch - 1], given.german) << given.key;
  }
  for (const GivenText& given : kGivenGermanWindows) {
    const CatalogueRow* row = catalogue->FindWindowEntry(given.key);
    ASSERT_NE(row, nullptr) << given.key;
    EXPECT_EQ(row->texts[kLanguageDeutsch - 1], given.german) << given.key;
  }

  ExpectTranslationsKeepShape(catalogue->Messages(), true);
  ExpectTranslationsKeepShape(catalogue->WindowEntries(), false);
}

}  // namespace
}  // namespace kvt
