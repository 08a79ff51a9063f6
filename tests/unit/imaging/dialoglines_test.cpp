/*
 * Checks that each dialog line helper joins catalogue strings of the chosen language with its
 * arguments, comparing whole lines so that spacing, separators and number format are fixed.
 */
#include "imaging/dialoglines.h"

#include <gtest/gtest.h>

#include "strings/catalogue.h"
#include "strings/languagedispatcher.h"

namespace kvt {
namespace {

// Loads the built-in catalogue and fills a string set for one language; a failed load or language
// switch is reported as a test failure.
KVTStrings Strings(int language) {
  auto catalogue = MessageCatalogue::LoadBuiltIn();
  EXPECT_TRUE(catalogue.ok()) << catalogue.error().Message();
  LanguageDispatcher languages;
  EXPECT_TRUE(languages.SetActiveLanguage(language).ok());
  KVTStrings strings;
  UpdateStrings(strings, *catalogue, languages);
  return strings;
}

// The lines as the dialogs write them, odd spellings and colons included.
TEST(DialogLines, AreTheCatalogueTextsAsTheDialogsWriteThem) {
  const KVTStrings en = Strings(kLanguageEnglish);
  const KVTStrings de = Strings(kLanguageDeutsch);
  // Sizes are sectors times 512 in MBytes, with the separator passed in: 1,000,000 sectors are
  // 512,000,000 bytes, 488.28 MBytes, and 2,000,000 sectors give 976,56 with a comma.
  struct Case {
    std::string line;
    std::string expected;
  } cases[] = {
      {CreateSourceLine(en, "Disk 0 1.00 GBytes "), "Source drive:: Disk 0 1.00 GBytes "},
      {CloneSourceLine(en, "sdb"), "Source drive:sdb"},
      {CloneDestinationLine(en, "sdc"), "Destination Rededsdc"},
      {CloneDestinationLine(de, "sdc"), "Ziel-Laufwerk: sdc"},
      {LogFileChoiceLine(en, true, "/x/a.img"), "Creating a log file /x/a.img.log"},
      {LogFileChoiceLine(en, false, "/x/a.img"), "No log file is written"},
      {VirtualChoiceLine(en, true), "Virtal: no data are written."},
      {VirtualChoiceLine(en, false), "Writing data to image file"},
      {ValidPartitionsLine(en, 0, 1000000, "."), "Reading 488.28 MBytes  up to sector: 1000000"},
      {WholeSourceLine(en, 2000000, ","), "Reading 976,56 MBytes  from source drive"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);
}

}  // namespace
}  // namespace kvt
