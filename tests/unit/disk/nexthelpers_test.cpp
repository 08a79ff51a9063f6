/*
 * Checks the text EntryDescription builds for each record kind, using a fake WMI that knows only
 * drive 1, under the name "Disk". Also checks that FindCheckedEntry returns the first ticked entry
 * across several drive lists, searching in list order. The lists are built here from strings of
 * tick marks.
 */
#include "disk/nexthelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_wmi.h"

namespace kvt {
namespace {

// Returns a fresh record with only Kind set. Callers copy it out with *Record(...) and change the
// copy.
std::unique_ptr<TBigRededInformation> Record(uint8_t kind) {
  auto r = std::make_unique<TBigRededInformation>();
  r->Kind = kind;
  return r;
}

TEST(EntryDescription, TextByKind) {
  fake::FakeWmi wmi;
  wmi.SetDrive(1, "Disk", "IDE");
  struct Case {
    const char* name;
    TBigRededInformation record;
    std::string text;
  };
  TBigRededInformation partition = *Record(dkPartition);
  partition.RededNumber = 1;
  partition.PartitionIndex = 2;
  // Layout entry 2 is the one PartitionIndex points at, so its number, type and length are what
  // the text shows. 250050000000 / 2^30 gives 232.88 GBytes, and type 0x07 shows as NTFS.
  partition.Layout.PartitionEntry[2].PartitionNumber = 3;
  partition.Layout.PartitionEntry[2].PartitionType = 0x07;
  partition.Layout.PartitionEntry[2].PartitionLength = int64_t{250050000000};
  // The text takes its size from the layout entry, so this value must not appear in it.
  partition.PartitionInfo.PartitionLength = 1;  // not the partition's size
  TBigRededInformation pastLayout = partition;
  // An index past the layout yields partition 0, type n/a and size "0.00  bytes", with two blanks
  // before the unit.
  pastLayout.PartitionIndex = 200;
  TBigRededInformation floppy = *Record(dkFloppy);
  // 1474560 / 2^20 = 1.40625, shown rounded as 1.41 MBytes.
  floppy.TotalBytes = 1474560;
  TBigRededInformation drive = *Record(dkPhysicalReded);
  drive.RededNumber = 1;
  // A physical drive takes its size from PartitionInfo: 2^30 bytes is 1.00 GBytes. Drive 5 has no
  // model in the fake WMI, so its text starts with a bare blank.
  drive.PartitionInfo.PartitionLength = int64_t{1} << 30;
  TBigRededInformation unknownModel = drive;
  unknownModel.RededNumber = 5;
  TBigRededInformation fixed = *Record(dkFixedVolume);
  fixed.RootPath = "C:\\";
  // Volume texts start with their root path; 512 << 20 bytes is 512.00 MBytes.
  fixed.PartitionInfo.PartitionLength = int64_t{512} << 20;
  TBigRededInformation removable = fixed;
  removable.Kind = dkRemovableVolume;
  removable.RootPath = "E:\\";
  const std::vector<Case> cases = {
      {"partition on two lines", partition,
       "Disk; Partition: 3;\r\nType: NTFS; Size: 232.88 GBytes "},
      {"partition index past the layout", pastLayout,
       "Disk; Partition: 0;\r\nType: n/a; Size: 0.00  bytes "},
      {"floppy", floppy, "Floppy 1.41 MBytes "},
      {"physical drive", drive, "Disk 1.00 GBytes "},
      {"physical drive without a model", unknownModel, " 1.00 GBytes "},
      {"fixed volume", fixed, "C:\\ 512.00 MBytes "},
      {"removable volume", removable, "E:\\ 512.00 MBytes "},
      {"no kind", *Record(0), ""},
  };
  // Every non-empty text ends in a blank, and a record of kind 0 gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(EntryDescription(wmi, c.record), c.text) << c.name;
}

// A list from a row of ticks: 'x' ticked with a record, 'o' unticked with
// a record, '!' ticked without one. Each record's RededNumber is
// 100 * listNumber + position.
DriveList ListOf(const std::string& ticks, int listNumber) {
  DriveList list;
  for (size_t i = 0; i < ticks.size(); ++i) {
    std::unique_ptr<TBigRededInformation> record;
    if (ticks[i] != '!') {
      record = Record(dkPartition);
      record->RededNumber = 100 * listNumber + static_cast<int>(i);
    }
    // Append returns the new entry, so the tick is set on it directly. A '!' entry is ticked while
    // its record stays null.
    list.Append("entry", 0, std::move(record)).Checked = ticks[i] != 'o';
  }
  return list;
}

TEST(FindCheckedEntry, FirstTickedEntryInListOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> lists;
    int found;  // RededNumber of the entry found, -1 for none
  };
  const std::vector<Case> cases = {
      {"nothing ticked", {"oo", "ooo", "o"}, -1},
      {"empty lists", {"", "", ""}, -1},
      {"first list before second", {"ox", "xo", ""}, 1},
      {"second list when first has none", {"oo", "oox", "x"}, 102},
      {"third list last", {"", "oo", "ox"}, 201},
      {"first of two ticks in one list", {"oxox"}, 1},
      {"a ticked entry without a record ends the search", {"o!", "x"}, -1},
  };
  for (const auto& c : cases) {
    std::vector<DriveList> lists;
    // List i gets list number i, so finding RededNumber 102 means position 2 of the second list.
    for (size_t i = 0; i < c.lists.size(); ++i) {
      lists.push_back(ListOf(c.lists[i], static_cast<int>(i)));
    }
    while (lists.size() < 3) lists.emplace_back();
    const DriveListEntry* entry = FindCheckedEntry({&lists[0], &lists[1], &lists[2]});
    // In the last case, the ticked entry without a record in the first list stops the search. The
    // tick in the second list is therefore not found.
    EXPECT_EQ(entry ? entry->Record->RededNumber : -1, c.found) << c.name;
  }
}

TEST(FindCheckedEntry, SkipsAbsentLists) {
  DriveList ticked = ListOf("x", 7);
  // A null list pointer is passed over, and two lists are enough. The tick at position 0 of list 7
  // has RededNumber 700.
  const DriveListEntry* entry = FindCheckedEntry({nullptr, &ticked});
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Record->RededNumber, 700);
}

}  // namespace
}  // namespace kvt
