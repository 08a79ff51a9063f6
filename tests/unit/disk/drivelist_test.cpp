/*
 * Checks the index bookkeeping of DriveList: when Delete removes an entry before the selection or
 * the focus, that index moves down by one. Removing the selected entry clears the selection, and
 * an index out of range leaves the list unchanged. SetSelected turns any index outside the entries
 * into None, and Clear empties the entries, the selection and the focus but keeps the enabled
 * flag.
 */
#include "disk/drivelist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kvt {
namespace {

DriveList ThreeEntries() {
  DriveList list;
  for (const char* caption : {"a", "b", "c"}) {
    // Each entry owns a new record through its unique_ptr.
    list.Append(caption, 0, std::make_unique<TBigRededInformation>());
  }
  return list;
}

TEST(DriveList, DeleteKeepsSelectionAndFocusOnTheirEntries) {
  struct Case {
    const char* name;
    int selected, focused, removed;
    int selectedAfter, focusedAfter;
    std::string captionsAfter;
  };
  // In the first row the selection is 2 and the focus is 1. Removing entry 0 moves them to 1 and 0
  // and leaves "bc". In the second row the focus at 2 drops to 1 because it lay past the removed
  // entry.
  const std::vector<Case> cases = {
      {"entry before the selection", 2, 1, 0, 1, 0, "bc"},
      {"the selected entry itself", 1, 2, 1, DriveList::None, 1, "ac"},
      {"entry after the selection", 0, 0, 2, 0, 0, "ab"},
      {"out of range changes nothing", 1, 1, 3, 1, 1, "abc"},
      {"negative index changes nothing", 1, 1, -1, 1, 1, "abc"},
  };
  for (const auto& c : cases) {
    DriveList list = ThreeEntries();
    list.SetSelected(c.selected);
    list.SetFocused(c.focused);
    list.Delete(c.removed);
    std::string captions;
    for (int i = 0; i < list.Count(); ++i) captions += list.At(i).Caption;
    EXPECT_EQ(captions, c.captionsAfter) << c.name;
    EXPECT_EQ(list.Selected(), c.selectedAfter) << c.name;
    EXPECT_EQ(list.Focused(), c.focusedAfter) << c.name;
    // SelectedEntry must be null exactly when Selected is None.
    EXPECT_EQ(list.SelectedEntry() == nullptr, c.selectedAfter == DriveList::None) << c.name;
  }
}

TEST(DriveList, SelectionOutOfRangeIsNone) {
  DriveList list = ThreeEntries();
  for (int index : {-5, 3, 100}) {
    list.SetSelected(1);
    list.SetSelected(index);
    EXPECT_EQ(list.Selected(), DriveList::None) << index;
    EXPECT_EQ(list.SelectedEntry(), nullptr) << index;
  }
}

TEST(DriveList, ClearDropsEntriesSelectionAndFocusButNotEnabled) {
  DriveList list = ThreeEntries();
  list.SetSelected(2);
  list.SetFocused(2);
  list.SetEnabled(false);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Selected(), DriveList::None);
  EXPECT_EQ(list.Focused(), DriveList::None);
  EXPECT_FALSE(list.Enabled());
  // Index 0 is out of range on an empty list, so no entry is selected.
  list.SetSelected(0);
  EXPECT_EQ(list.SelectedEntry(), nullptr);
}

}  // namespace
}  // namespace kvt
