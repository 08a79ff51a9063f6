// Device path parsing, physical drive order and drive letters on canned
// input.
#include "platform/linux/devicenames.h"

#include <gtest/gtest.h>

namespace kvt::linuxp {
namespace {

// One input path and what ParseDevicePath should make of it; a number of -1 or a letter of 0 marks
// a field that does not apply to that kind.
struct PathCase {
  const char* path;
  PathKind kind;
  int number;
  char letter;
};

TEST(ParseDevicePath, ClassifiesPaths) {
  const PathCase cases[] = {
      {R"(\\.\PhysicalReded0)", PathKind::PhysicalReded, 0, 0},
      {R"(\\.\PhysicalReded24)", PathKind::PhysicalReded, 24, 0},
      {R"(\\.\physicalreded7)", PathKind::PhysicalReded, 7, 0},
      {R"(\\.\PhysicalReded25)", PathKind::Invalid, -1, 0},
      {R"(\\.\PhysicalReded)", PathKind::Invalid, -1, 0},
      {R"(\\.\PhysicalReded-1)", PathKind::Invalid, -1, 0},
      {R"(\\.\PhysicalReded1x)", PathKind::Invalid, -1, 0},
      {R"(\\.\PhysicalReded100)", PathKind::Invalid, -1, 0},
      {R"(\\.\C:)", PathKind::Letter, -1, 'C'},
      {R"(\\.\a:)", PathKind::Letter, -1, 'A'},
      {R"(\\.\C:\)", PathKind::Invalid, -1, 0},
      {R"(\\.\1:)", PathKind::Invalid, -1, 0},
      {R"(\\.\CD:)", PathKind::Invalid, -1, 0},
      {"/dev/sdb2", PathKind::Plain, -1, 0},
      {"/tmp/disk.img", PathKind::Plain, -1, 0},
      {"disk.img", PathKind::Invalid, -1, 0},
      {"", PathKind::Invalid, -1, 0},
      {R"(\\?\PhysicalReded0)", PathKind::Invalid, -1, 0},
  };
  // Each field is checked on its own with the path as the message, so a failure names the case
  // that broke.
  for (const PathCase& c : cases) {
    ParsedPath p = ParseDevicePath(c.path);
    EXPECT_EQ(p.kind, c.kind) << c.path;
    EXPECT_EQ(p.number, c.number) << c.path;
    EXPECT_EQ(p.letter, c.letter) << c.path;
  }
}

// Partitions (sda1, second field true), ram, zram, optical, floppy, dm and md devices are dropped.
// loop1 is the only loop entry whose third field is false, and it is dropped while loop0, loop2
// and loop10 are kept. Loop devices go last and sort by number, so loop2 comes before loop10.
TEST(OrderWholeDisks, SkipsNonDrivesAndPutsLoopDevicesLast) {
  std::vector<BlockEntry> entries = {
      {"loop0", false, true},  {"sdb", false, false},     {"ram0", false, false},
      {"zram0", false, false}, {"sr0", false, false},     {"fd0", false, false},
      {"dm-0", false, false},  {"md127", false, false},   {"loop1", false, false},
      {"vda", false, false},   {"nvme0n1", false, false}, {"sda", false, false},
      {"sda1", true, false},   {"loop10", false, true},   {"loop2", false, true},
  };
  std::vector<std::string> expected = {"nvme0n1", "sda", "sdb", "vda", "loop0", "loop2", "loop10"};
  EXPECT_EQ(OrderWholeDisks(entries), expected);
}

// Trailing disk letters count like numbers, so sdz comes before sdaa. nvme2n1 comes before
// nvme10n1 for the same reason. The families appear in name order.
TEST(OrderWholeDisks, CountsDiskLettersAsNumbers) {
  std::vector<BlockEntry> entries = {{"sdaa"},    {"sdz"},  {"sdb"},    {"nvme10n1"},
                                     {"nvme2n1"}, {"xvda"}, {"mmcblk0"}};
  std::vector<std::string> expected = {"mmcblk0", "nvme2n1", "nvme10n1", "sdb",
                                       "sdz",     "sdaa",    "xvda"};
  EXPECT_EQ(OrderWholeDisks(entries), expected);
}

using Letters = std::vector<std::pair<char, std::string>>;

// Each candidate holds a name, a drive index, a partition number and two flags. sda2, the only
// candidate whose fourth field is true, gets C. sda1, whose last field is false, gets no letter.
// The rest go by drive index and then partition, and index -1 (dm-0, dm-1) comes after every
// drive, in name order.
TEST(AssignDriveLetters, RootFirstThenByDriveAndPartition) {
  std::vector<VolumeCandidate> candidates = {
      {"dm-1", -1, 0, false, true}, {"sdb2", 1, 2, false, true}, {"sdb1", 1, 1, false, true},
      {"sda3", 0, 3, false, true},  {"sda2", 0, 2, true, true},  {"sda1", 0, 1, false, false},
      {"dm-0", -1, 0, false, true}, {"vda", 2, 0, false, true},
  };
  Letters expected = {{'C', "sda2"}, {'D', "sda3"}, {'E', "sdb1"}, {'F', "sdb2"},
                      {'G', "vda"},  {'H', "dm-0"}, {'I', "dm-1"}};
  EXPECT_EQ(AssignDriveLetters(candidates), expected);
}

// The C rule follows the fourth field even on a volume of drive -1, which otherwise would sort
// after sda1.
TEST(AssignDriveLetters, RootOffTheDrivesStillGetsC) {
  std::vector<VolumeCandidate> candidates = {{"sda1", 0, 1, false, true},
                                             {"dm-0", -1, 0, true, true}};
  Letters expected = {{'C', "dm-0"}, {'D', "sda1"}};
  EXPECT_EQ(AssignDriveLetters(candidates), expected);
}

// Only C to Z are handed out, 24 letters in all. sda1 gets C, sda24 gets Z, and sda25 to sda30 get
// none.
TEST(AssignDriveLetters, StopsAtZ) {
  std::vector<VolumeCandidate> candidates;
  for (int i = 1; i <= 30; ++i)
    candidates.push_back({"sda" + std::to_string(i), 0, i, false, true});
  Letters letters = AssignDriveLetters(candidates);
  ASSERT_EQ(letters.size(), 24u);
  EXPECT_EQ(letters.back(), (std::pair<char, std::string>{'Z', "sda24"}));
}

}  // namespace
}  // namespace kvt::linuxp
