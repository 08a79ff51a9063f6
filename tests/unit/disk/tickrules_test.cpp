/*
 * Checks the tick rules of the drive, partition and logical-drive lists in the create and restore
 * wizards. A World builds fake storage, drive letters, WMI and a clone source, then fills the
 * three lists through the same fill calls a wizard makes. It routes each scripted click to the CI_
 * or RI_ handler of the list that was hit. State() turns all three lists into one line, which each
 * case compares whole. PumpHost lets a case run code whenever a handler pumps events, which is how
 * clicks and list clearing are injected during the partition fill.
 */
#include "disk/tickrules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "disk/clonesource.h"
#include "disk/drivelist.h"
#include "disk/inventory.h"
#include "platform/fake/fake_drives.h"
#include "platform/fake/fake_storage.h"
#include "platform/fake/fake_wmi.h"

namespace kvt {
namespace {

// One cylinder is 255 * 63 * 512 = 8225280 bytes. Every disk is 100 of these, and the card E: is
// 64.
constexpr int64_t kCylinder = 255 * 63 * 512;

// PumpEvents runs whatever onPump holds, so a case can act in the middle of a handler. Information
// messages are dropped.
class PumpHost final : public IListHost {
 public:
  std::function<void()> onPump;

  void PumpEvents() override {
    if (onPump) onPump();
  }
  void ShowInformation(const std::string&, const std::string&) override {}
};

// Builds a layout entry in 512-byte sectors. For example, Partition(2, 8192, 4096) starts at byte
// 4194304, is 2097152 bytes long and records 8192 hidden sectors.
PARTITION_INFORMATION Partition(uint32_t number, int64_t startSector, int64_t sectors) {
  PARTITION_INFORMATION entry{};
  entry.StartingOffset = startSector * 512;
  entry.PartitionLength = sectors * 512;
  entry.HiddenSectors = static_cast<uint32_t>(startSector);
  entry.PartitionNumber = number;
  entry.PartitionType = 0x07;
  return entry;
}

enum class Wizard { Create, Restore };
enum class Source { None, PartitionOfDrive1, Drive2 };

// A floppy A: with a medium and three drives: drive 0 with two partitions
// (the first is C:), drive 1 with three (the last is D:), drive 2 with one;
// E: is a removable card. The lists are filled as a wizard opens them:
// drives, the first entry selected and focused, its partitions below.
class World {
 public:
  World(Wizard wizard, Source source) : wizard_(wizard) {
    AddDrive(0, {Partition(1, 2048, 4096), Partition(2, 8192, 4096)});
    AddDrive(1, {Partition(1, 2048, 2048), Partition(2, 6144, 2048), Partition(3, 10240, 2048)});
    AddDrive(2, {Partition(1, 4096, 8192)});
    letters_.AddMediumVolume('A', REDED_REMOVABLE, 1474560);
    letters_.AddPartitionVolume('C', REDED_FIXED, PhysicalRededPath(0), 0);
    letters_.AddPartitionVolume('D', REDED_FIXED, PhysicalRededPath(1), 2);
    letters_.AddMediumVolume('E', REDED_REMOVABLE, 64 * kCylinder);
    // The partition source starts at sector 6144, where drive 1's second partition starts. The
    // expected states show entry 1.1 left out of the partition list in that case, and drive 2 left
    // out of the drive list with the drive source.
    if (source == Source::PartitionOfDrive1) {
      clone_.SetSource(PhysicalRededPath(1), dkPartition, 6144, 8192);
    } else if (source == Source::Drive2) {
      clone_.SetSource(PhysicalRededPath(2), dkPhysicalReded, 0, 100 * kCylinder / 512);
    }
    FillPhysicalRededList(context_, hdd_);
    // Entry 0 is the floppy A:, and it is selected and focused before the partition fill. That
    // leaves the partition list empty, as the opening state shows.
    hdd_.SetSelected(0);
    hdd_.SetFocused(0);
    FillPartitionList(context_, hdd_, partitions_);
    FillLogicalRededList(context_, logical_);
  }

  // Plays a script of clicks separated by blanks: a list letter (H drives,
  // P partitions, L logical drives) and the label of the entry hit, as
  // State() shows it; square brackets mark a hit on the check box. No label
  // is a click in an empty area; "#n" names entry index n as it stands.
  // "[H1] P1.2" ticks drive 1, then clicks the caption of partition 2 of
  // drive 1.
  void Play(const std::string& script) {
    std::istringstream tokens(script);
    for (std::string token; tokens >> token;) {
      // A bracketed token such as "[H1]" is a check-box hit. Stripping both brackets leaves "H1",
      // while "[H]" leaves "H" with an empty label.
      const bool checkBox = token.front() == '[';
      if (checkBox) token = token.substr(1, token.size() - 2);
      DriveList& list = ListOf(token[0]);
      // The first character picks the list, and the rest names the entry.
      Click(token[0], ListClick{EntryOf(list, token.substr(1)), checkBox});
    }
  }

  // The logical list has one handler for both wizards, and the restore partition handler is given
  // no clone source.
  void Click(char list, const ListClick& click) {
    const bool restore = wizard_ == Wizard::Restore;
    if (list == 'H' && restore) {
      RI_HDDListViewClick(context_, hdd_, partitions_, click);
    } else if (list == 'H') {
      CI_HDDListViewClick(context_, hdd_, partitions_, click);
    } else if (list == 'P' && restore) {
      RI_PartitionListViewClick(partitions_, hdd_, click);
    } else if (list == 'P') {
      CI_PartitionListViewClick(clone_, partitions_, hdd_, click);
    } else {
      CI_LogicalDrivesListViewClick(logical_, click);
    }
  }

  // "drives A- 0+ 1- 2- @0 | parts 0.0+ 0.1+ @- | logical A- C- D- E- @-":
  // each entry's label and tick, then the selected entry's label.
  std::string State() const {
    return "drives " + Ticks(hdd_, DriveLabel) + " | parts " + Ticks(partitions_, PartitionLabel) +
           " | logical " + Ticks(logical_, LogicalLabel);
  }

  DriveList& Drives() { return hdd_; }
  PumpHost& Host() { return host_; }

 private:
  using Label = std::string (*)(const TBigRededInformation&);

  // An entry with a negative RededNumber, here the floppy A:, is labelled by the first letter of
  // its root path. Drives are labelled by their number.
  static std::string DriveLabel(const TBigRededInformation& r) {
    return r.RededNumber < 0 ? r.RootPath.substr(0, 1) : std::to_string(r.RededNumber);
  }
  // A partition label is the drive number and the 0-based PartitionIndex, so partition number 3 of
  // drive 1 reads "1.2".
  static std::string PartitionLabel(const TBigRededInformation& r) {
    return std::to_string(r.RededNumber) + "." + std::to_string(r.PartitionIndex);
  }
  static std::string LogicalLabel(const TBigRededInformation& r) { return r.RootPath.substr(0, 1); }

  // Every entry must have a record, since each one's label is read. An empty list gives just "@-".
  static std::string Ticks(const DriveList& list, Label label) {
    std::string text;
    for (int i = 0; i < list.Count(); ++i) {
      text += label(*list.At(i).Record) + (list.At(i).Checked ? "+ " : "- ");
    }
    const DriveListEntry* selected = list.SelectedEntry();
    return text + "@" + (selected ? label(*selected->Record) : "-");
  }

  // Any letter other than H and P selects the logical list.
  DriveList& ListOf(char list) { return list == 'H' ? hdd_ : list == 'P' ? partitions_ : logical_; }
  Label LabelOf(const DriveList& list) const {
    // The label function is chosen by the list object's address, so only the World's own three
    // lists get the right labels.
    return &list == &hdd_ ? DriveLabel : &list == &partitions_ ? PartitionLabel : LogicalLabel;
  }
  int EntryOf(const DriveList& list, const std::string& label) const {
    if (label.empty()) return DriveList::None;
    // "#n" is passed through unchecked, so scripts can click out-of-range or negative indexes such
    // as "#4" or "#-7".
    if (label[0] == '#') return std::stoi(label.substr(1));
    for (int i = 0; i < list.Count(); ++i) {
      if (LabelOf(list)(*list.At(i).Record) == label) return i;
    }
    // An unknown label fails the case but still plays as a click in an empty area.
    ADD_FAILURE() << "no entry " << label;
    return DriveList::None;
  }

  void AddDrive(int number, std::vector<PARTITION_INFORMATION> entries) {
    // Every disk has 100 cylinders whatever its partitions, and the fake WMI names drive n "Disk"
    // followed by n.
    storage_.AddDisk(PhysicalRededPath(number), 100 * kCylinder).Entries = std::move(entries);
    wmi_.SetDrive(number, "Disk" + std::to_string(number), "IDE");
  }

  Wizard wizard_;
  fake::FakeStorage storage_;
  // Members are constructed in declaration order. So storage_ exists before letters_ wraps it, and
  // every member context_ refers to is built before context_ itself.
  fake::FakeDriveLetters letters_{storage_};
  fake::FakeWmi wmi_;
  PumpHost host_;
  TCloneSource clone_;
  InventoryContext context_{storage_, letters_, wmi_, host_, clone_, {}};
  DriveList hdd_;
  DriveList partitions_;
  DriveList logical_;
};

TEST(TickRules, OpenedListsShowTheFloppySelectedAndNoPartitions) {
  World world(Wizard::Create, Source::None);
  // Nothing is ticked on opening, and the floppy has no partitions to list.
  EXPECT_EQ(world.State(), "drives A- 0- 1- 2- @A | parts @- | logical A- C- D- E- @-");
}

TEST(TickRules, ClickSequences) {
  struct Case {
    const char* name;
    Wizard wizard;
    Source source;
    const char* clicks;
    const char* expected;
  };
  // Short names keep each row of the case table compact.
  const Wizard C = Wizard::Create, R = Wizard::Restore;
  const Source none = Source::None, partSource = Source::PartitionOfDrive1,
               driveSource = Source::Drive2;
  // clang-format off
  const Case cases[] = {
      {"second drive tick replaces the first and ticks its partitions", C, none, "[H0] [H1]",
       "drives A- 0- 1+ 2- @1 | parts 1.0+ 1.1+ 1.2+ @- | logical A- C- D- E- @-"},
      {"unticking the only ticked drive keeps its partitions, none ticked", C, none, "[H1] [H1]",
       "drives A- 0- 1- 2- @1 | parts 1.0- 1.1- 1.2- @- | logical A- C- D- E- @-"},
      {"ticking a partition unticks every drive", C, none, "[H1] H0 [P0.1]",
       "drives A- 0- 1- 2- @0 | parts 0.0- 0.1+ @0.1 | logical A- C- D- E- @-"},
      {"ticking another partition unticks the first", C, none, "H1 [P1.0] [P1.2]",
       "drives A- 0- 1- 2- @1 | parts 1.0- 1.1- 1.2+ @1.2 | logical A- C- D- E- @-"},
      {"a check-box hit on a ticked partition unticks it", C, none, "[H1] [P1.2]",
       "drives A- 0- 1- 2- @1 | parts 1.0- 1.1- 1.2- @1.2 | logical A- C- D- E- @-"},
      {"a caption click on a partition changes no tick", C, none, "[H0] P0.1",
       "drives A- 0+ 1- 2- @0 | parts 0.0+ 0.1+ @0.1 | logical A- C- D- E- @-"},
      {"a caption click on a drive keeps the drive ticks, partitions follow it", C, none,
       "[H1] H0",
       "drives A- 0- 1+ 2- @0 | parts 0.0- 0.1- @- | logical A- C- D- E- @-"},
      {"a caption click on the ticked drive shows its partitions ticked", C, none, "[H1] H0 H1",
       "drives A- 0- 1+ 2- @1 | parts 1.0+ 1.1+ 1.2+ @- | logical A- C- D- E- @-"},
      {"hand ticks of partitions are lost when a drive is clicked", C, none, "H0 [P0.0] H0",
       "drives A- 0- 1- 2- @0 | parts 0.0- 0.1- @- | logical A- C- D- E- @-"},
      {"ticking the floppy empties the partition list", C, none, "[H1] [HA]",
       "drives A+ 0- 1- 2- @A | parts @- | logical A- C- D- E- @-"},
      {"restore: caption click on an unticked drive shows its partitions unticked", R, none, "H2",
       "drives A- 0- 1- 2- @2 | parts 2.0- @- | logical A- C- D- E- @-"},
      {"restore: ticking the drive then ticks them all", R, none, "H2 [H2]",
       "drives A- 0- 1- 2+ @2 | parts 2.0+ @- | logical A- C- D- E- @-"},
      {"restore: a caption click keeps the drive ticks", R, none, "[H1] H0",
       "drives A- 0- 1+ 2- @0 | parts 0.0- 0.1- @- | logical A- C- D- E- @-"},
      {"restore: partition ticks are a radio group and untick the drives", R, none,
       "[H1] H0 [P0.0] [P0.1]",
       "drives A- 0- 1- 2- @0 | parts 0.0- 0.1+ @0.1 | logical A- C- D- E- @-"},
      {"restore: a caption click on a partition changes no tick", R, none, "[H1] P1.0",
       "drives A- 0- 1+ 2- @1 | parts 1.0+ 1.1+ 1.2+ @1.0 | logical A- C- D- E- @-"},
      {"restore ignores a partition clone source", R, partSource, "[H1]",
       "drives A- 0- 1+ 2- @1 | parts 1.0+ 1.2+ @- | logical A- C- D- E- @-"},
      {"restore ignores a whole-drive clone source", R, driveSource, "H1 [P1.0]",
       "drives A- 0- 1- @1 | parts 1.0+ 1.1- 1.2- @1.0 | logical A- C- D- E- @-"},
      {"partition source: a drive cannot be ticked, partitions stay unticked", C, partSource,
       "[H1]",
       "drives A- 0- 1- 2- @1 | parts 1.0- 1.2- @- | logical A- C- D- E- @-"},
      {"partition source: a partition can be ticked", C, partSource, "[H1] [P1.2]",
       "drives A- 0- 1- 2- @1 | parts 1.0- 1.2+ @1.2 | logical A- C- D- E- @-"},
      {"drive source: a drive can be ticked with its partitions", C, driveSource, "[H1]",
       "drives A- 0- 1+ @1 | parts 1.0+ 1.1+ 1.2+ @- | logical A- C- D- E- @-"},
      {"drive source: a partition cannot be ticked and unticks the rest", C, driveSource,
       "[H1] H0 [P0.1]",
       "drives A- 0- 1- @0 | parts 0.0- 0.1- @0.1 | logical A- C- D- E- @-"},
      {"logical drives form their own radio group", C, none, "[H0] [LC] [LE]",
       "drives A- 0+ 1- 2- @0 | parts 0.0+ 0.1+ @- | logical A- C- D- E+ @E"},
      {"a caption click on a logical drive only selects it", C, none, "[LE] LD",
       "drives A- 0- 1- 2- @A | parts @- | logical A- C- D- E+ @D"},
      {"unticking the ticked logical drive leaves none ticked", C, none, "[LC] [LC]",
       "drives A- 0- 1- 2- @A | parts @- | logical A- C- D- E- @C"},
      {"clicks in empty areas or beyond the entries change nothing", C, none,
       "H1 [P1.0] [LD]  [H] H [P] P [L] L  [H#4] H#4 [P#3] [L#-7]",
       "drives A- 0- 1- 2- @1 | parts 1.0+ 1.1- 1.2- @1.0 | logical A- C- D+ E- @D"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh World, so no tick or selection carries over from one script to the
    // next.
    World world(c.wizard, c.source);
    world.Play(c.clicks);
    EXPECT_EQ(world.State(), c.expected);
  }
}

// The partition fill pumps events; the drive list must refuse clicks until
// it ends, and be usable again afterwards.
TEST(TickRules, DriveListTakesNoClickWhilePartitionsFill) {
  // Both wizards are run because each has its own drive-list click handler.
  for (const Wizard wizard : {Wizard::Create, Wizard::Restore}) {
    World world(wizard, Source::None);
    std::vector<bool> enabledAtPump;
    // Runs at each pump during drive 1's partition fill. It records whether the drive list is
    // enabled and tries to tick drive 0.
    world.Host().onPump = [&] {
      enabledAtPump.push_back(world.Drives().Enabled());
      world.Play("[H0]");
    };
    world.Play("[H1]");
    // Cleared so the later clicks run without the nested click.
    world.Host().onPump = nullptr;
    ASSERT_FALSE(enabledAtPump.empty());
    // The list must be disabled at every pump. The state below shows drive 1 ticked and drive 0
    // not, so the nested click had no effect.
    EXPECT_EQ(std::count(enabledAtPump.begin(), enabledAtPump.end(), true), 0);
    EXPECT_TRUE(world.Drives().Enabled());
    EXPECT_EQ(world.State(),
              "drives A- 0- 1+ 2- @1 | parts 1.0+ 1.1+ 1.2+ @- | logical A- C- D- E- @-");
    // Once the fill is over, the same list takes clicks again: ticking drive 2 replaces drive 1's
    // tick.
    world.Play("[H2]");
    EXPECT_EQ(world.State(), "drives A- 0- 1- 2+ @2 | parts 2.0+ @- | logical A- C- D- E- @-");
  }
}

// Pumped events may empty the drive list (a refresh button) while the
// partitions fill; the click must end quietly instead of touching the
// entry it no longer has.
TEST(TickRules, DriveListEmptiedDuringTheFillEndsTheClick) {
  // Covers two paths: one where the drive gets ticked, and one where a partition source refuses
  // the drive tick while the partitions still fill.
  for (const Source source : {Source::None, Source::PartitionOfDrive1}) {
    World world(Wizard::Create, source);
    bool cleared = false;
    world.Host().onPump = [&] {
      // Empties the drive list once, at the first pump; later pumps leave it as it is.
      if (!cleared) world.Drives().Clear();
      cleared = true;
    };
    world.Play("[H2]");
    // The click ends with the list still empty, and the list is enabled again rather than left
    // disabled by the early end.
    EXPECT_EQ(world.Drives().Count(), 0);
    EXPECT_TRUE(world.Drives().Enabled());
  }
}

}  // namespace
}  // namespace kvt
