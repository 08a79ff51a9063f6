/*
 * Exercises the fills that build the physical drive list, the partition list of the selected drive
 * and the logical volume list, plus FindVolumeLetter and TUserSystem::VolumeAvailable. Each test
 * builds a test::ListWorld holding fake letters, storage, WMI, a clone source and a host, and runs
 * a fill through w.Context() into a DriveList. It then compares captions, image indexes and the
 * attached TBigRededInformation records. FillPartitionList reads the drive list's selection, so
 * FillPhysicalRededList must run first. The tests also pin when drive media are forgotten, how
 * often each volume is asked about, and that the host pumps events after every added entry.
 */
#include "disk/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "disk/harddrive.h"
#include "support/listworld.h"

namespace kvt {
namespace {

using test::GiB;
using test::ListWorld;
using test::TestPartition;
using Setup = std::function<void(ListWorld&)>;

// Captions show this as 1.41 MBytes, since 1474560 / 1048576 = 1.406.
constexpr int64_t FloppyBytes = 1474560;
// Device path of drive 0, used where a test reaches that drive's fake disk or names it as the
// clone source.
const std::string Drive0 = "\\\\.\\PhysicalReded0";

// Drive 0 of 1 GiB: partition 1 NTFS of 512 MiB at sector 2048, partition 2
// Linux of 511 MiB ending exactly at the drive's end.
const std::vector<TestPartition> TwoPartitions = {{2048, 1048576, 0x07, 1},
                                                  {1050624, 1046528, 0x83, 2}};

// A letter from C: upwards that holds no listable volume, so that the drive
// fill probes the physical drives.
void NetworkLetter(ListWorld& w) { w.letters.AddLetter('Z', REDED_REMOTE); }

// A: as a removable volume with a medium; the drive fill lists it as a floppy and the logical fill
// as a removable volume.
void FloppyWithMedium(ListWorld& w) {
  w.letters.AddMediumVolume('A', REDED_REMOVABLE, FloppyBytes);
}

// One row per drive-list scenario: the world setup, the expected captions and image indexes in
// list order, and how many message boxes the fill must raise.
struct DriveListCase {
  const char* name;
  Setup setup;
  std::vector<std::string> captions;
  std::vector<int> images;
  int boxes;
};

TEST(FillPhysicalRededList, ListsFloppiesThenDrivesWithTheirCaptionsAndImages) {
  // Traced rows: a floppy with a medium comes first. A drive of length 0 or with failing geometry
  // is skipped. The no-drive box is raised once, after the floppies. Letters on a drive's
  // partitions go in brackets, each followed by a blank. Image 3 goes only to an interface answer
  // of exactly USB. A dkPhysicalReded or dkFloppy clone source hides the device at its path, while
  // a dkPartition source spanning drive 0's whole range does not.
  const std::vector<DriveListCase> cases = {
      {"floppy with a medium comes first",
       [](ListWorld& w) {
         FloppyWithMedium(w);
         NetworkLetter(w);
         w.AddDrive(0, GiB);
       },
       {"A:\\ 1.41 MBytes ", "Model0 1.00 GBytes "},
       {6, 0},
       0},
      {"floppy without a medium is left out",
       [](ListWorld& w) {
         // The false flag gives A: no medium, so it is left out even though a disk answers at its
         // device path.
         w.letters.AddLetter('A', REDED_REMOVABLE, false);
         w.storage.AddDisk("\\\\.\\A:", FloppyBytes);
         NetworkLetter(w);
         w.AddDrive(0, GiB);
       },
       {"Model0 1.00 GBytes "},
       {0},
       0},
      {"only floppy letters: no drive probed, no box",
       [](ListWorld& w) {
         FloppyWithMedium(w);
         w.AddDrive(0, GiB);
       },
       {"A:\\ 1.41 MBytes "},
       {6},
       0},
      {"drives 0 and 2 with 1 absent; 25 never probed",
       [](ListWorld& w) {
         NetworkLetter(w);
         w.AddDrive(0, GiB);
         w.AddDrive(2, 2 * GiB);
         // Drive 1 is missing and the fill still goes on to list drive 2.
         w.AddDrive(25, GiB);
       },
       {"Model0 1.00 GBytes ", "Model2 2.00 GBytes "},
       {0, 0},
       0},
      {"a drive of length 0 is left out",
       [](ListWorld& w) {
         NetworkLetter(w);
         w.AddDrive(0, GiB);
         // A partition length of 0 drops only this drive; drive 2 after it is still listed.
         w.AddDrive(1, GiB).PartitionInfo.PartitionLength = 0;
         w.AddDrive(2, GiB);
       },
       {"Model0 1.00 GBytes ", "Model2 1.00 GBytes "},
       {0, 0},
       0},
      {"a drive whose geometry fails is left out",
       [](ListWorld& w) {
         NetworkLetter(w);
         w.AddDrive(0, GiB).FailGeometry = true;
         w.AddDrive(1, GiB);
       },
       {"Model1 1.00 GBytes "},
       {0},
       0},
      {"no drive at all asks for the box once", NetworkLetter, {}, {}, 1},
      {"only a drive of length 0 does not count",
       [](ListWorld& w) {
         NetworkLetter(w);
         w.AddDrive(0, GiB).PartitionInfo.PartitionLength = 0;
       },
       {},
       {},
       1},
      {"the box comes after the floppies",
       [](ListWorld& w) {
         FloppyWithMedium(w);
         NetworkLetter(w);
       },
       {"A:\\ 1.41 MBytes "},
       {6},
       1},
      {"letters of the drive's volumes, each followed by a blank",
       [](ListWorld& w) {
         w.AddDrive(0, GiB, "Disk", "IDE", TwoPartitions);
         w.AddVolume('C', 0, 0);
         w.AddVolume('D', 0, 1);
       },
       {"[ C: D:  ] Disk 1.00 GBytes "},
       {0},
       0},
      {"a letter on the second partition only",
       [](ListWorld& w) {
         w.AddDrive(0, GiB, "Disk", "IDE", TwoPartitions);
         w.AddVolume('E', 0, 1, REDED_REMOVABLE);
       },
       {"[ E:  ] Disk 1.00 GBytes "},
       {0},
       0},
      {"interface types: USB, IDE, SCSI, empty, failed, lower case usb",
       [](ListWorld& w) {
         NetworkLetter(w);
         w.AddDrive(0, GiB, "A", "USB");
         w.AddDrive(1, GiB, "B", "IDE");
         w.AddDrive(2, GiB, "C", "SCSI");
         w.AddDrive(3, GiB, "D", "");
         w.AddDrive(4, GiB, "E", "USB");
         // Drive 4 would answer USB, but its interface query fails, so it gets image 0 like the
         // empty and lower case answers.
         w.wmi.FailInterface(4);
         w.AddDrive(5, GiB, "F", "usb");
       },
       {"A 1.00 GBytes ", "B 1.00 GBytes ", "C 1.00 GBytes ", "D 1.00 GBytes ", "E 1.00 GBytes ",
        "F 1.00 GBytes "},
       {3, 0, 0, 0, 0, 0},
       0},
      {"a failed or ambiguous model query leaves the model empty",
       [](ListWorld& w) {
         NetworkLetter(w);
         w.AddDrive(0, GiB, "USB Stick", "USB");
         w.wmi.FailModel(0);
         w.AddDrive(1, GiB);
         // Two objects make the model answer ambiguous, so drive 1's caption starts with a blank
         // just like the failed query on drive 0.
         w.wmi.SetObjects(1, {WmiObject(), WmiObject()});
       },
       {" 1.00 GBytes ", " 1.00 GBytes "},
       {3, 0},
       0},
      {"the clone source drive is left out, a drive of the same size is not",
       [](ListWorld& w) {
         NetworkLetter(w);
         w.AddDrive(0, GiB);
         w.AddDrive(1, GiB);
         // GiB / 512 = 2097152 sectors, drive 0's whole range, so only drive 1 of the same size
         // remains.
         w.clone.SetSource(Drive0, dkPhysicalReded, 0, GiB / 512);
       },
       {"Model1 1.00 GBytes "},
       {0},
       0},
      {"a partition source with the drive's range does not hide the drive",
       [](ListWorld& w) {
         NetworkLetter(w);
         w.AddDrive(0, GiB);
         w.clone.SetSource(Drive0, dkPartition, 0, GiB / 512);
       },
       {"Model0 1.00 GBytes "},
       {0},
       0},
      {"the clone source floppy is left out",
       [](ListWorld& w) {
         FloppyWithMedium(w);
         NetworkLetter(w);
         w.AddDrive(0, GiB);
         w.clone.SetSource("\\\\.\\A:", dkFloppy, 0, FloppyBytes / 512);
       },
       {"Model0 1.00 GBytes "},
       {0},
       0},
  };
  for (const auto& c : cases) {
    ListWorld w;
    c.setup(w);
    DriveList list;
    FillPhysicalRededList(w.Context(), list);
    EXPECT_EQ(w.Captions(list), c.captions) << c.name;
    EXPECT_EQ(w.Images(list), c.images) << c.name;
    // ASSERT so the loop below checks exactly the expected boxes; every box must carry the same
    // title and text.
    ASSERT_EQ(static_cast<int>(w.host.boxes.size()), c.boxes) << c.name;
    for (const auto& box : w.host.boxes) {
      EXPECT_EQ(box.title, "no drive title") << c.name;
      EXPECT_EQ(box.text, "no drive text") << c.name;
    }
    // No scenario may open drive 25's path, even the one that registers a disk there.
    EXPECT_EQ(w.storage.OpenCount("\\\\.\\PhysicalReded25"), 0) << c.name;
  }
}

// The floppy record has root "A:\", drive number -1 and end sector 1474560 / 512 = 2880. The drive
// record has number 3, the whole range 0 to 2097152 sectors, and a copied layout whose entry 1
// carries partition number 2. No entry starts checked.
TEST(FillPhysicalRededList, RecordsOfFloppyAndDrive) {
  ListWorld w;
  FloppyWithMedium(w);
  w.AddDrive(3, GiB, "Disk", "IDE", TwoPartitions);
  w.AddVolume('C', 3, 0);
  DriveList list;
  FillPhysicalRededList(w.Context(), list);
  ASSERT_EQ(list.Count(), 2);

  const TBigRededInformation& floppy = *list.At(0).Record;
  EXPECT_EQ(floppy.RootPath, "A:\\");
  EXPECT_EQ(floppy.DevicePath, "\\\\.\\A:");
  EXPECT_EQ(floppy.RededNumber, -1);
  EXPECT_EQ(floppy.Kind, dkFloppy);
  EXPECT_EQ(floppy.TotalBytes, FloppyBytes);
  EXPECT_EQ(EndSector(floppy), FloppyBytes / 512);

  const TBigRededInformation& drive = *list.At(1).Record;
  EXPECT_EQ(drive.DevicePath, "\\\\.\\PhysicalReded3");
  EXPECT_EQ(drive.RededNumber, 3);
  EXPECT_EQ(drive.Kind, dkPhysicalReded);
  EXPECT_EQ(drive.PartitionInfo.PartitionLength, GiB);
  EXPECT_EQ(drive.Layout.PartitionEntry[1].PartitionNumber, 2u);
  EXPECT_EQ(StartSector(drive), 0);
  EXPECT_EQ(EndSector(drive), GiB / 512);
  for (int i = 0; i < list.Count(); ++i) EXPECT_FALSE(list.At(i).Checked);
}

// One row per partition-list scenario; selected goes to SetSelected on the drive list before
// FillPartitionList runs.
struct PartitionListCase {
  const char* name;
  Setup setup;
  int selected;  // index in the drive list
  std::vector<std::string> captions;
  std::vector<int> images;
};

// Drive 0 "Disk" on IDE with TwoPartitions and the letters C: and D:.
void DiskWithLetters(ListWorld& w) {
  w.AddDrive(0, GiB, "Disk", "IDE", TwoPartitions);
  w.AddVolume('C', 0, 0);
  w.AddVolume('D', 0, 1);
}

TEST(FillPartitionList, ListsTheSelectedDrivesPartitions) {
  // Drive 0 has 2097152 sectors. The past-the-end row puts one partition at 2048 with 2095105
  // sectors, ending one sector past the drive's end. Its partner has 2095104 sectors, ends exactly
  // there, and is shown as 2095104 × 512 / 1048576 = 1023.00 MBytes.
  const int64_t driveSectors = GiB / 512;
  // Captions read "[ letter ] model; Partition: n; Type: name; Size", with the bracket only when a
  // letter matches; the stick's 100000 sectors are 51200000 bytes, shown as 48.83 MBytes. Left out
  // are any partition whose range equals the clone source's, entries not in use, containers
  // numbered 0 of type 0x05, and negative starts. A selected floppy, no selection or an unreadable
  // layout gives an empty list.
  const std::vector<PartitionListCase> cases = {
      {"letters before the captions",
       DiskWithLetters,
       0,
       {"[ C: ] Disk; Partition: 1; Type: NTFS; Size: 512.00 MBytes ",
        "[ D: ] Disk; Partition: 2; Type: Linux; Size: 511.00 MBytes "},
       {0, 0}},
      {"the partitions of the selected drive, on USB",
       [](ListWorld& w) {
         DiskWithLetters(w);
         w.AddDrive(1, GiB, "Stick", "USB", {{2048, 100000, 0x0C, 1}});
       },
       1,
       {"Stick; Partition: 1; Type: FAT32; Size: 48.83 MBytes "},
       {3}},
      {"a partition past the drive's end is left out, one ending at it is not",
       [&](ListWorld& w) {
         NetworkLetter(w);
         w.AddDrive(
             0, GiB, "Disk", "IDE",
             {{2048, driveSectors - 2048 + 1, 0x83, 1}, {2048, driveSectors - 2048, 0x83, 2}});
       },
       0,
       {"Disk; Partition: 2; Type: Linux; Size: 1023.00 MBytes "},
       {0}},
      {"the clone source's range is left out whatever its kind and path",
       [](ListWorld& w) {
         DiskWithLetters(w);
         // Sectors 2048 to 1050624 are exactly partition 1 of drive 0, so C: is hidden even though
         // the source names another path and kind.
         w.clone.SetSource("\\\\.\\PhysicalReded9", dkFloppy, 2048, 2048 + 1048576);
       },
       0,
       {"[ D: ] Disk; Partition: 2; Type: Linux; Size: 511.00 MBytes "},
       {0}},
      {"entries not in use and extended containers are left out",
       [](ListWorld& w) {
         NetworkLetter(w);
         // Entries are start sector, sector count, type and number, as in TwoPartitions.
         w.AddDrive(0, GiB, "Disk", "IDE",
                    {{0, 0, 0, 0}, {2048, 4096, 0x05, 0}, {4096, 2048, 0x83, 5}});
       },
       0,
       {"Disk; Partition: 5; Type: Linux; Size: 1.00 MBytes "},
       {0}},
      {"a negative extent in the table is left out",
       [](ListWorld& w) {
         NetworkLetter(w);
         w.AddDrive(0, GiB, "Disk", "IDE", {{-2048, 4096, 0x83, 1}, {4096, 2048, 0x83, 2}});
       },
       0,
       {"Disk; Partition: 2; Type: Linux; Size: 1.00 MBytes "},
       {0}},
      {"a failed model query leaves the caption starting with the partition",
       [](ListWorld& w) {
         DiskWithLetters(w);
         w.wmi.FailModel(0);
       },
       0,
       {"[ C: ] ; Partition: 1; Type: NTFS; Size: 512.00 MBytes ",
        "[ D: ] ; Partition: 2; Type: Linux; Size: 511.00 MBytes "},
       {0, 0}},
      {"a selected floppy lists nothing",
       [](ListWorld& w) {
         FloppyWithMedium(w);
         DiskWithLetters(w);
       },
       0,
       {},
       {}},
      {"no selected drive lists nothing", DiskWithLetters, DriveList::None, {}, {}},
      {"a layout that cannot be read lists nothing",
       [](ListWorld& w) {
         DiskWithLetters(w);
         // Only the layout query fails, so the drive is still listed but has no partitions to
         // show.
         w.storage.Disk(Drive0)->FailLayout = true;
       },
       0,
       {},
       {}},
  };
  for (const auto& c : cases) {
    ListWorld w;
    c.setup(w);
    DriveList drives;
    FillPhysicalRededList(w.Context(), drives);
    // The index is into the drive list; DriveList::None selects nothing.
    drives.SetSelected(c.selected);
    DriveList partitions;
    FillPartitionList(w.Context(), drives, partitions);
    EXPECT_EQ(w.Captions(partitions), c.captions) << c.name;
    EXPECT_EQ(w.Images(partitions), c.images) << c.name;
  }
}

// Drive 1's first entry is unused, so the only row is layout index 1. PartitionIndex counts layout
// entries, not listed rows, and the range runs from the start sector 2048 to start plus length.
TEST(FillPartitionList, RecordsDesignateTheirPartitions) {
  ListWorld w;
  w.AddDrive(0, GiB);
  w.AddDrive(1, GiB, "Disk", "IDE", {{0, 0, 0, 0}, {2048, 1048576, 0x07, 1}});
  NetworkLetter(w);
  DriveList drives;
  FillPhysicalRededList(w.Context(), drives);
  drives.SetSelected(1);
  DriveList partitions;
  FillPartitionList(w.Context(), drives, partitions);
  ASSERT_EQ(partitions.Count(), 1);
  const TBigRededInformation& r = *partitions.At(0).Record;
  EXPECT_EQ(r.DevicePath, "\\\\.\\PhysicalReded1");
  EXPECT_EQ(r.RededNumber, 1);
  EXPECT_EQ(r.Kind, dkPartition);
  EXPECT_EQ(r.PartitionIndex, 1);
  EXPECT_EQ(StartSector(r), 2048);
  EXPECT_EQ(EndSector(r), 2048 + 1048576);
}

// The drive list refresh makes the backend forget the drive media before
// its first probe, so that it learns the media the user now sees; the
// partition list reads the selected drive and must be checked against the
// medium the drive list saw, so it forgets nothing.
TEST(FillPhysicalRededList, ForgetsTheDriveMediaBeforeProbing) {
  // MediaForgotten records, for each forget, how many opens had happened by then. The first drive
  // fill gives 0, the partition fill adds nothing, and the second drive fill adds the open count
  // at its start.
  ListWorld w;
  w.AddDrive(0, GiB, "Disk", "IDE", TwoPartitions);
  NetworkLetter(w);
  DriveList drives;
  FillPhysicalRededList(w.Context(), drives);
  EXPECT_EQ(w.storage.MediaForgotten(), std::vector<size_t>{0});
  ASSERT_EQ(drives.Count(), 1);

  drives.SetSelected(0);
  DriveList partitions;
  FillPartitionList(w.Context(), drives, partitions);
  EXPECT_EQ(w.storage.MediaForgotten().size(), 1u) << "the partition list forgot the media";

  // Open count before the second drive fill, where its forget must be recorded.
  const size_t opens = w.storage.Opens().size();
  drives.Clear();
  FillPhysicalRededList(w.Context(), drives);
  EXPECT_EQ(w.storage.MediaForgotten(), (std::vector<size_t>{0, opens}));
}

// drive and index pick the physical drive to probe and the layout entry to look up; letter is the
// expected answer, or nullopt when none may match.
struct LetterCase {
  const char* name;
  Setup setup;
  int drive;
  int index;
  std::optional<std::string> letter;
};

// FindVolumeLetter matches on the layout entry and the drive's GeometryBytes together, so the same
// table on drives of 1 and 2 GiB answers differently. A letter must not be a CD-ROM, must be
// readable, and must agree on extent and hidden sectors. Letters are tried in letter order, so E:
// wins over F: although F: was added first. Indices below 0 or at MaxLayoutEntries give nullopt.
TEST(FindVolumeLetter, MatchesExtentAndDiskGeometry) {
  // Drives 0 and 1 have the same table but different sizes.
  const auto twoDrives = [](ListWorld& w) {
    w.AddDrive(0, GiB, "", "IDE", TwoPartitions);
    w.AddDrive(1, 2 * GiB, "", "IDE", TwoPartitions);
  };
  const std::vector<LetterCase> cases = {
      {"the volume on drive 1's partition",
       [&](ListWorld& w) {
         twoDrives(w);
         w.AddVolume('C', 1, 0);
       },
       1, 0, "C:"},
      {"the same extent on a drive of another size is not it",
       [&](ListWorld& w) {
         twoDrives(w);
         w.AddVolume('C', 1, 0);
       },
       0, 0, std::nullopt},
      {"the first matching letter wins",
       [&](ListWorld& w) {
         twoDrives(w);
         w.AddVolume('F', 0, 1);
         w.AddVolume('E', 0, 1, REDED_REMOVABLE);
       },
       0, 1, "E:"},
      {"a CD-ROM letter never matches",
       [&](ListWorld& w) {
         twoDrives(w);
         w.AddVolume('C', 0, 0, REDED_CDROM);
       },
       0, 0, std::nullopt},
      {"an unreadable volume does not match",
       [&](ListWorld& w) {
         twoDrives(w);
         w.AddVolume('C', 0, 0);
         w.letters.Letter('C')->VolumeReadable = false;
       },
       0, 0, std::nullopt},
      {"hidden sectors must agree too",
       [&](ListWorld& w) {
         twoDrives(w);
         w.AddVolume('C', 0, 0);
         w.storage.Disk("\\\\.\\C:")->PartitionInfo.HiddenSectors = 63;
       },
       0, 0, std::nullopt},
      {"an index past the layout",
       [&](ListWorld& w) {
         twoDrives(w);
         w.AddVolume('C', 0, 0);
       },
       0, MaxLayoutEntries, std::nullopt},
      {"a negative index",
       [&](ListWorld& w) {
         twoDrives(w);
         w.AddVolume('C', 0, 0);
       },
       0, -1, std::nullopt},
  };
  for (const auto& c : cases) {
    ListWorld w;
    c.setup(w);
    // The record carries only the probed layout; the geometry bytes are passed straight from the
    // probe.
    const THardReded probe(w.storage, PhysicalRededPath(c.drive));
    TBigRededInformation record;
    record.Layout = probe.Layout;
    EXPECT_EQ(FindVolumeLetter(w.Context(), record, c.index, probe.GeometryBytes), c.letter)
        << c.name;
  }
}

// A fill asks about each lettered volume at most once, however many
// layout entries its letter search visits, and the next fill asks again.
TEST(ListFills, AskAboutEachVolumeOncePerFill) {
  using Fill = std::function<void(ListWorld&, DriveList & drives, DriveList & list)>;
  // Each fill runs twice over the same world. The drive list holds A:, drive 0 and drive 1, so
  // index 2 selects drive 1 for the partition fill.
  const std::vector<std::pair<const char*, Fill>> cases = {
      {"drives",
       [](ListWorld& w, DriveList&, DriveList& l) { FillPhysicalRededList(w.Context(), l); }},
      {"partitions of drive 1", [](ListWorld& w, DriveList& drives,
                                   DriveList& l) { FillPartitionList(w.Context(), drives, l); }},
      {"logical drives",
       [](ListWorld& w, DriveList&, DriveList& l) { FillLogicalRededList(w.Context(), l); }},
  };
  // A: is the floppy; C: to G: sit on the two drives' partitions.
  const std::string letters = "ACDEFG";
  for (const auto& [name, fill] : cases) {
    ListWorld w;
    FloppyWithMedium(w);
    w.AddDrive(0, GiB, "Disk", "IDE", TwoPartitions);
    w.AddDrive(1, GiB, "Disk", "IDE",
               {{2048, 4096, 0x83, 1}, {8192, 4096, 0x83, 2}, {16384, 4096, 0x83, 3}});
    w.AddVolume('C', 0, 0);
    w.AddVolume('D', 0, 1);
    w.AddVolume('E', 1, 0);
    w.AddVolume('F', 1, 1);
    w.AddVolume('G', 1, 2);
    DriveList drives;
    FillPhysicalRededList(w.Context(), drives);
    drives.SetSelected(2);
    for (int round = 1; round <= 2; ++round) {
      const size_t before = w.storage.Opens().size();
      std::map<char, int> opens, queries;
      for (char l : letters) queries[l] = w.letters.VolumeQueries(l);
      DriveList list;
      fill(w, drives, list);
      EXPECT_FALSE(list.Count() == 0) << name;
      // Volume device paths look like \\.\E:, six characters with the letter at index 4 and the
      // colon at 5, so counting them per letter shows how many probes each volume got in this
      // round.
      for (size_t i = before; i < w.storage.Opens().size(); ++i) {
        const std::string& path = w.storage.Opens()[i].Path;
        if (path.size() == 6 && path[5] == ':') ++opens[path[4]];
      }
      for (char l : letters) {
        SCOPED_TRACE(std::string(name) + ", fill " + std::to_string(round) + ", " + l + ":");
        // One probe opens three times, so more than three opens means a second probe within one
        // fill.
        EXPECT_LE(opens[l], 3) << "more than one probe";
        EXPECT_LE(w.letters.VolumeQueries(l) - queries[l], 1) << "volume asked about again";
      }
      // E: is on drive 1's first partition. Three opens in each round show the second fill probes
      // it afresh instead of reusing the first fill's answer.
      EXPECT_EQ(opens['E'], 3) << name << ", fill " << round << ": E: was not probed afresh";
    }
  }
}

// One row per logical-list scenario: the setup, the expected captions, image indexes and record
// kinds in list order.
struct LogicalCase {
  const char* name;
  Setup setup;
  std::vector<std::string> captions;
  std::vector<int> images;
  std::vector<uint8_t> kinds;
};

TEST(FillLogicalRededList, ListsAvailableFixedAndRemovableVolumesInLetterOrder) {
  // The list runs in letter order whatever order the volumes were added in. Fixed volumes get
  // image 0 and dkFixedVolume, removable ones image 1 and dkRemovableVolume. CD-ROM, remote and
  // RAM disk letters are left out. So are removable letters without a medium, unreadable volumes,
  // size 0, and letters with no device.
  const std::vector<LogicalCase> cases = {
      {"fixed C: and D:, removable E:",
       [](ListWorld& w) {
         w.AddDrive(0, GiB, "", "IDE", TwoPartitions);
         w.AddVolume('E', 0, 1, REDED_REMOVABLE);
         w.AddVolume('D', 0, 1);
         w.AddVolume('C', 0, 0);
       },
       {"C:\\ 512.00 MBytes ", "D:\\ 511.00 MBytes ", "E:\\ 511.00 MBytes "},
       {0, 0, 1},
       {dkFixedVolume, dkFixedVolume, dkRemovableVolume}},
      {"a floppy with a medium is a removable volume",
       FloppyWithMedium,
       {"A:\\ 1.41 MBytes "},
       {1},
       {dkRemovableVolume}},
      {"CD-ROM, network and RAM disk letters are left out",
       [](ListWorld& w) {
         w.letters.AddMediumVolume('F', REDED_CDROM, GiB);
         w.letters.AddMediumVolume('G', REDED_REMOTE, GiB);
         w.letters.AddMediumVolume('H', REDED_RAMDISK, GiB);
       },
       {},
       {},
       {}},
      {"card readers: without a card left out, with a formatted card listed",
       [](ListWorld& w) {
         w.letters.AddLetter('H', REDED_REMOVABLE, false);
         w.letters.AddMediumVolume('I', REDED_REMOVABLE, 2 * GiB);
       },
       {"I:\\ 2.00 GBytes "},
       {1},
       {dkRemovableVolume}},
      {"an unformatted partition with a letter is left out",
       [](ListWorld& w) {
         w.AddDrive(0, GiB, "", "IDE", TwoPartitions);
         w.AddVolume('C', 0, 0);
         w.AddVolume('D', 0, 1);
         w.letters.Letter('C')->VolumeReadable = false;
       },
       {"D:\\ 511.00 MBytes "},
       {0},
       {dkFixedVolume}},
      {"a volume of size 0 or without a device is left out",
       [](ListWorld& w) {
         w.letters.AddMediumVolume('C', REDED_FIXED, 0);
         w.letters.AddLetter('D', REDED_FIXED);
       },
       {},
       {},
       {}},
  };
  for (const auto& c : cases) {
    ListWorld w;
    c.setup(w);
    DriveList list;
    FillLogicalRededList(w.Context(), list);
    EXPECT_EQ(w.Captions(list), c.captions) << c.name;
    EXPECT_EQ(w.Images(list), c.images) << c.name;
    std::vector<uint8_t> kinds;
    for (int i = 0; i < list.Count(); ++i) {
      const TBigRededInformation& r = *list.At(i).Record;
      kinds.push_back(r.Kind);
      EXPECT_EQ(r.RootPath, list.At(i).Caption.substr(0, 3)) << c.name;
      EXPECT_EQ(r.DevicePath, "\\\\.\\" + r.RootPath.substr(0, 2)) << c.name;
    }
    EXPECT_EQ(kinds, c.kinds) << c.name;
    // The logical fill never raises the no-drive box, even when its list ends up empty.
    EXPECT_TRUE(w.host.boxes.empty()) << c.name;
  }
}

// Availability follows the third argument of AddLetter. Fixed C: with true is available, removable
// D: with false is not, and E:, which was never added, is not.
TEST(TUserSystem, VolumeAvailableOnlyWithReadableVolumeInformation) {
  ListWorld w;
  w.letters.AddLetter('C', REDED_FIXED, true);
  w.letters.AddLetter('D', REDED_REMOVABLE, false);
  TUserSystem system(w.letters);
  EXPECT_TRUE(system.VolumeAvailable("C:\\"));
  EXPECT_FALSE(system.VolumeAvailable("D:\\"));
  EXPECT_FALSE(system.VolumeAvailable("E:\\"));
}

// Each fill lets the window handle events once an entry is in the list, so
// the list shows every entry as soon as it is added.
TEST(ListFills, PumpEventsAfterEveryAddedEntry) {
  struct FillCase {
    const char* name;
    std::function<void(ListWorld&, DriveList&)> fill;
    int entries;
  };
  // A: and B: are floppies with media, and drive 0 carries C: and D:. The drive list therefore
  // holds A:, B: and drive 0, three entries. Index 2 selects drive 0 for two partitions, and the
  // logical list holds A: to D:, four entries.
  const std::vector<FillCase> cases = {
      {"drives", [](ListWorld& w, DriveList& l) { FillPhysicalRededList(w.Context(), l); }, 3},
      {"partitions",
       [](ListWorld& w, DriveList& l) {
         DriveList drives;
         FillPhysicalRededList(w.Context(), drives);
         drives.SetSelected(2);
         FillPartitionList(w.Context(), drives, l);
       },
       2},
      {"logical drives", [](ListWorld& w, DriveList& l) { FillLogicalRededList(w.Context(), l); },
       4},
  };
  for (const auto& c : cases) {
    ListWorld w;
    FloppyWithMedium(w);
    w.letters.AddMediumVolume('B', REDED_REMOVABLE, FloppyBytes);
    DiskWithLetters(w);
    DriveList list;
    std::vector<int> seen;
    // Each pump records the list's count at that moment. Every count from 1 to entries must
    // appear, so a pump follows each addition.
    w.host.onPump = [&] { seen.push_back(list.Count()); };
    c.fill(w, list);
    ASSERT_EQ(list.Count(), c.entries) << c.name;
    for (int n = 1; n <= c.entries; ++n) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), n), seen.end()) << c.name << " entry " << n;
    }
  }
}

}  // namespace
}  // namespace kvt
