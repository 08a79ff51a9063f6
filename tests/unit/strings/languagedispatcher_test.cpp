// The active language: its range, its default and the linked windows.
#include <gtest/gtest.h>

#include <vector>

#include "strings/languagedispatcher.h"

namespace kvt {
namespace {

TEST(LanguageDispatcher, StartsInEnglish) {
  LanguageDispatcher languages;
  EXPECT_EQ(languages.ActiveLanguage(), kLanguageEnglish);
  EXPECT_EQ(LangNames[static_cast<size_t>(languages.ActiveLanguage() - 1)], "English");
}

TEST(LanguageDispatcher, AcceptsOneToSixAndRejectsTheRest) {
  struct Case {
    int value;
    bool accepted;
  };
  const Case cases[] = {{1, true},
                        {2, true},
                        {3, true},
                        {4, true},
                        {5, true},
                        {6, true},
                        {0, false},
                        {7, false},
                        {-1, false},
                        {-2, false},
                        {256, false},
                        {2147483647, false},
                        {-2147483647 - 1, false}};
  for (const Case& c : cases) {
    LanguageDispatcher languages;
    ASSERT_TRUE(languages.SetActiveLanguage(kLanguageItaliano).ok());
    const Status status = languages.SetActiveLanguage(c.value);
    EXPECT_EQ(status.ok(), c.accepted) << c.value;
    EXPECT_EQ(languages.ActiveLanguage(), c.accepted ? c.value : kLanguageItaliano) << c.value;
    if (!c.accepted) {
      EXPECT_FALSE(status.error().what.empty());
    }
  }
}

TEST(LanguageDispatcher, LinkedWindowsTakeTheLanguageAndEverySwitch) {
  LanguageDispatcher languages;
  std::vector<int> early;
  languages.Link([&](int language) { early.push_back(language); });
  ASSERT_TRUE(languages.SetActiveLanguage(kLanguageDeutsch).ok());
  ASSERT_TRUE(languages.SetActiveLanguage(kLanguageDeutsch).ok());  // no switch, no call
  ASSERT_FALSE(languages.SetActiveLanguage(9).ok());                // rejected, no call
  std::vector<int> late;
  languages.Link([&](int language) { late.push_back(language); });
  ASSERT_TRUE(languages.SetActiveLanguage(kLanguageEspanol).ok());
  EXPECT_EQ(early, (std::vector<int>{kLanguageEnglish, kLanguageDeutsch, kLanguageEspanol}));
  EXPECT_EQ(late, (std::vector<int>{kLanguageDeutsch, kLanguageEspanol}));
}

TEST(LanguageDispatcher, WindowLinkedDuringASwitchIsSafe) {
  // A window created while the language switches links itself from inside
  // the call; the list of windows grows under the running notification.
  LanguageDispatcher languages;
  std::vector<int> seen;
  languages.Link([&](int language) {
    if (language != kLanguageJapanese) return;
    for (int i = 0; i < 32; ++i) languages.Link([&](int l) { seen.push_back(l); });
  });
  ASSERT_TRUE(languages.SetActiveLanguage(kLanguageJapanese).ok());
  // Every new window was told once when it linked, and once more when the
  // running notification reached it.
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace kvt
