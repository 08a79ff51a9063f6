/*
 * Checks how FillCreateHeader turns a source record into a new image header for each source kind.
 * Each parameterised case builds a fake storage and the record to fill from. The test then
 * compares kind, sector count, first sector, valid end and the partition start list. It also
 * expects zero in the fields a writer fills later, a header size of 65 and the magic. For whole
 * drives the partition table is read through the fake storage; a drive that cannot be opened, or
 * whose partition query fails, gives an empty list and a valid end of 0, and in every case the
 * probe's drive handle must be closed afterwards.
 */
#include "imaging/headerfill.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/fake/fake_storage.h"

namespace kvt {
namespace {

using fake::FakeStorage;
using ::testing::ElementsAreArray;

constexpr const char* kDrive = "\\\\.\\PhysicalReded1";

// Offsets and lengths are stored in bytes, so start sector 63 becomes 32,256. A number of 0 or a
// type of 0 marks an entry the fill skips, as the cases below show.
PARTITION_INFORMATION Entry(int64_t startSector, int64_t sectors, uint32_t number = 1,
                            uint8_t type = 0x83) {
  PARTITION_INFORMATION e{};
  e.StartingOffset = startSector * 512;
  e.PartitionLength = sectors * 512;
  e.PartitionNumber = number;
  e.PartitionType = type;
  return e;
}

// Whole-drive record pointing at kDrive; only the length of its partition info carries the drive
// size.
TBigRededInformation DriveRecord(int64_t sectors) {
  TBigRededInformation r;
  r.DevicePath = kDrive;
  r.Kind = dkPhysicalReded;
  r.PartitionInfo.PartitionLength = sectors * 512;
  return r;
}

struct Expected {
  uint8_t kind;
  int64_t sectorCount;
  int64_t firstSector;
  int64_t validEnd;
  std::vector<int64_t> starts;
};

struct FillCase {
  const char* name;
  // Sets up the devices and returns the record that "Next" takes.
  std::function<TBigRededInformation(FakeStorage&)> world;
  Expected expected;
};

class HeaderFillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(HeaderFillTest, FillsTheHeaderByKind) {
  const FillCase& c = GetParam();
  FakeStorage storage;
  TBigRededInformation record = c.world(storage);
  TKVTHeader h = FillCreateHeader(storage, record);
  EXPECT_EQ(h.SourceKind, c.expected.kind);
  EXPECT_EQ(h.SectorCount, c.expected.sectorCount);
  EXPECT_EQ(h.FirstSector, c.expected.firstSector);
  EXPECT_EQ(h.ValidEndSector, c.expected.validEnd);
  EXPECT_EQ(h.PartitionStartCount, c.expected.starts.size());
  EXPECT_THAT(h.PartitionStarts, ElementsAreArray(c.expected.starts));
  EXPECT_EQ(h.StoredSectors, 0);
  EXPECT_EQ(h.IndexOffset, 0);
  EXPECT_EQ(h.IndexSize, 0);
  EXPECT_EQ(h.HeaderSize, 65u);
  EXPECT_EQ(std::string(h.Magic.begin(), h.Magic.end()), "KVTImage");
  EXPECT_EQ(storage.LiveHandles(kDrive), 0) << "the probe closes the drive";
}

const FillCase kFillCases[] = {
    {"PartitionAtSector63",
     [](FakeStorage&) {
       TBigRededInformation r = DriveRecord(4'000'000);
       // For a partition, the entry at PartitionIndex is used: 1,000,000,000 bytes at offset
       // 32,256 give 1,953,125 sectors from sector 63, so the valid end is 63 + 1,953,125 =
       // 1,953,188 and the start list holds only 63.
       r.Kind = dkPartition;
       r.PartitionIndex = 2;
       r.Layout.PartitionEntry[2] = Entry(0, 0);
       r.Layout.PartitionEntry[2].StartingOffset = 32'256;
       r.Layout.PartitionEntry[2].PartitionLength = 1'000'000'000;
       return r;
     },
     {dkPartition, 1'953'125, 63, 1'953'188, {63}}},
    {"DriveWithTwoPartitionsAndOnePastItsEnd",
     [](FakeStorage& s) {
       // The third entry ends at 900,063 + 99,938 = 1,000,001, past the drive's 1,000,000 sectors,
       // so it is left out; the valid end is the second entry's end, 500,063 + 400,000.
       s.AddDisk(kDrive, 1'000'000LL * 512).Entries = {
           Entry(63, 500'000, 1), Entry(500'063, 400'000, 2), Entry(900'063, 99'938, 3)};
       return DriveRecord(1'000'000);
     },
     {dkPhysicalReded, 1'000'000, 0, 900'063, {63, 500'063}}},
    {"DriveEntriesNotInUseAreSkippedInLayoutOrder",
     [](FakeStorage& s) {
       // The entry numbered 0 and the entry of type 0 are skipped. The other two keep their table
       // order, unsorted, and the valid end is the largest end, 600,000 + 1,000, even though the
       // last entry ends at 150.
       s.AddDisk(kDrive, 1'000'000LL * 512).Entries = {Entry(2048, 1000, 0),
                                                       Entry(600'000, 1000, 2),
                                                       Entry(4096, 1000, 3, 0), Entry(100, 50, 1)};
       return DriveRecord(1'000'000);
     },
     {dkPhysicalReded, 1'000'000, 0, 601'000, {600'000, 100}}},
    {"DriveWithNoPartition",
     [](FakeStorage& s) {
       s.AddDisk(kDrive, 1'000'000LL * 512);
       return DriveRecord(1'000'000);
     },
     {dkPhysicalReded, 1'000'000, 0, 0, {}}},
    {"DriveThatCannotBeProbed",
     [](FakeStorage&) { return DriveRecord(1'000'000); },
     {dkPhysicalReded, 1'000'000, 0, 0, {}}},
    {"DriveWhosePartitionInfoFails",
     [](FakeStorage& s) {
       // The disk holds an entry, but a failing partition query gives the same header as a drive
       // with no table.
       fake::FakeDisk& d = s.AddDisk(kDrive, 1'000'000LL * 512);
       d.Entries = {Entry(63, 500'000)};
       d.FailPartitionInfo = true;
       return DriveRecord(1'000'000);
     },
     {dkPhysicalReded, 1'000'000, 0, 0, {}}},
    {"UnknownKindIsStoredAsADrive",
     [](FakeStorage& s) {
       s.AddDisk(kDrive, 1'000'000LL * 512).Entries = {Entry(63, 1000)};
       TBigRededInformation r = DriveRecord(1'000'000);
       // A kind the fill does not know is written as dkPhysicalReded and gets the drive's list,
       // with valid end 63 + 1,000 = 1,063.
       r.Kind = 0x42;
       return r;
     },
     {dkPhysicalReded, 1'000'000, 0, 1063, {63}}},
    {"Floppy",
     [](FakeStorage&) {
       TBigRededInformation r;
       r.DevicePath = "\\\\.\\A:";
       r.Kind = dkFloppy;
       r.RededNumber = -1;
       // A floppy is sized from TotalBytes: 1,474,560 / 512 = 2,880 sectors from sector 0, with
       // one start of 0.
       r.TotalBytes = 1'474'560;
       return r;
     },
     {dkFloppy, 2880, 0, 2880, {0}}},
    {"FixedVolumeKeepsItsPlaceOnTheDrive",
     [](FakeStorage&) {
       TBigRededInformation r;
       r.DevicePath = "\\\\.\\D:";
       r.Kind = dkFixedVolume;
       // A volume keeps its own first sector: 2,048, with valid end 2,048 + 10,000, while its
       // start list holds only 0.
       r.PartitionInfo = Entry(2048, 10'000);
       return r;
     },
     {dkFixedVolume, 10'000, 2048, 12'048, {0}}},
    {"RemovableVolume",
     [](FakeStorage&) {
       TBigRededInformation r;
       r.DevicePath = "\\\\.\\E:";
       r.Kind = dkRemovableVolume;
       r.PartitionInfo = Entry(63, 500);
       return r;
     },
     {dkRemovableVolume, 500, 63, 563, {0}}},
};

// Each instance is named after its case, so a failure shows which kind broke.
INSTANTIATE_TEST_SUITE_P(Kinds, HeaderFillTest, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderFill, ADrivePartOfARangeCountsOnlyEntriesEndingInsideIt) {
  FakeStorage storage;
  storage.AddDisk(kDrive, 1'000'000LL * 512).Entries = {Entry(63, 1000, 1), Entry(5000, 1000, 2)};
  // The range overload: the entries end at 1,063 and 6,000, and with the range ending at 6,000
  // both are counted.
  TKVTHeader h = FillCreateHeader(storage, kDrive, dkPhysicalReded, 0, 6000);
  EXPECT_THAT(h.PartitionStarts, ElementsAreArray({63, 5000}));
  // With the range ending at 5,999 the second entry ends past it and is dropped, and the valid end
  // follows the remaining one.
  h = FillCreateHeader(storage, kDrive, dkPhysicalReded, 0, 5999);
  EXPECT_THAT(h.PartitionStarts, ElementsAreArray({63}));
  EXPECT_EQ(h.ValidEndSector, 1063);
}

TEST(HeaderFill, PumpsEventsAfterEveryCountedEntry) {
  FakeStorage storage;
  storage.AddDisk(kDrive, 1'000'000LL * 512).Entries = {Entry(63, 10, 1), Entry(100, 10, 0),
                                                        Entry(200, 10, 2)};
  int pumps = 0;
  (void)FillCreateHeader(storage, DriveRecord(1'000'000), [&] { ++pumps; });
  EXPECT_EQ(pumps, 2);
}

TEST(HeaderFill, APartitionShorterThanASectorIsAnEmptyRange) {
  TBigRededInformation r = DriveRecord(1'000'000);
  r.Kind = dkPartition;
  r.Layout.PartitionEntry[0] = Entry(2048, 0);
  r.Layout.PartitionEntry[0].PartitionLength = 511;
  // 511 bytes round down to 0 sectors, so start and end are both 2,048 and the range is empty; an
  // end below the start, 10 to 5, is empty too.
  EXPECT_TRUE(IsEmptyRange(StartSector(r), EndSector(r)));
  EXPECT_FALSE(IsEmptyRange(2048, 2049));
  EXPECT_TRUE(IsEmptyRange(10, 5));
}

}  // namespace
}  // namespace kvt
