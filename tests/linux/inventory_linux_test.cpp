// The drive, partition and logical-drive lists on a real loop disk with an
// ext4 and a FAT partition and on two identical disks, kvtimg list on the
// same disk, and the refusal to open a listed drive whose medium was
// swapped.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "disk/drivelist.h"
#include "disk/inventory.h"
#include "loopdisk.h"
#include "platform/linux/drives_linux.h"
#include "platform/linux/linuxstorage.h"
#include "platform/linux/samemedium.h"
#include "platform/linux/wmi_linux.h"

namespace kvt::test {
namespace {

constexpr int64_t kDiskBytes = 64 << 20;
// Two 20 MiB partitions: Linux (0x83), then FAT16 with LBA (0x0E).
constexpr const char* kLayout =
    "label: dos\nstart=2048, size=40960, type=83\nstart=43008, size=40960, type=e\n";
constexpr const char* kVolumeSize = "20.00 MBytes ";

class SilentHost final : public IListHost {
 public:
  void PumpEvents() override {}
  void ShowInformation(const std::string& title, const std::string&) override {
    boxes.push_back(title);
  }
  std::vector<std::string> boxes;
};

// The real machine's lists, as the windows fill them.
struct Machine {
  linuxp::LinuxStorage storage;
  linuxp::LinuxDriveLetters letters;
  linuxp::LinuxWmi wmi;
  SilentHost host;
  TCloneSource clone;
  InventoryContext Context() { return {storage, letters, wmi, host, clone, {"box", "title"}}; }

  // The entry of `list` whose record's device is `node`, or -1.
  int EntryOn(const DriveList& list, const std::string& node) {
    for (int i = 0; i < list.Count(); ++i) {
      const TBigRededInformation* record = list.At(i).Record.get();
      if (record != nullptr && letters.DeviceNode(record->DevicePath) == node) return i;
    }
    return -1;
  }
  // The letter ("C") whose device is `node`, or empty.
  std::string LetterOf(const std::string& node) {
    const uint32_t mask = letters.LogicalDrives();
    for (int i = 0; i < 26; ++i) {
      const std::string letter(1, static_cast<char>('A' + i));
      if ((mask >> i & 1u) != 0 && letters.DeviceNode("\\\\.\\" + letter + ":") == node) {
        return letter;
      }
    }
    return {};
  }
};

// A folder with a blank in its name holding a mount, unmounted at the end.
class MountGuard {
 public:
  MountGuard(const std::string& node, std::string dir) : dir_(std::move(dir)) {
    std::filesystem::create_directories(dir_);
    mounted_ = RunCommand("mount '" + node + "' '" + dir_ + "'", &why_) == 0;
  }
  ~MountGuard() {
    if (mounted_) RunCommand("umount '" + dir_ + "'");
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string dir_;
  std::string why_;
  bool mounted_ = false;
};

class InventoryOnLoopDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = RequireLoopDisk(kDiskBytes, kLayout);
    if (!disk_) return;
    std::string why;
    if (!disk_->MakeFilesystem(1, "ext4", &why, "-L lists") ||
        !disk_->MakeFilesystem(2, "vfat", &why, "-F 16 -n CARD")) {
      disk_.reset();
      Unavailable(why);
      return;
    }
    mountDir_ = disk_->dir() + "/my volume";
    mount_ = std::make_unique<MountGuard>(disk_->Partition(1), mountDir_);
    if (!mount_->mounted()) {
      Unavailable("mount failed: " + mount_->why());
      mount_.reset();
      disk_.reset();
    }
  }
  void TearDown() override {
    mount_.reset();
    disk_.reset();
  }

  std::string Model() const {
    return "Loop " + std::filesystem::path(disk_->file()).filename().string();
  }

  std::unique_ptr<LoopDisk> disk_;
  std::unique_ptr<MountGuard> mount_;
  std::string mountDir_;
};

TEST_F(InventoryOnLoopDisk, ListsTheDriveItsPartitionsAndItsVolumes) {
  if (!disk_) return;
  Machine m;
  const InventoryContext context = m.Context();
  const std::string ext4 = m.LetterOf(disk_->Partition(1));
  const std::string fat = m.LetterOf(disk_->Partition(2));
  ASSERT_FALSE(ext4.empty());
  ASSERT_EQ(fat, std::string(1, static_cast<char>(ext4[0] + 1))) << "letters follow partitions";

  DriveList drives;
  FillPhysicalRededList(context, drives);
  const int drive = m.EntryOn(drives, disk_->device());
  ASSERT_GE(drive, 0) << "the loop disk is listed";
  EXPECT_EQ(drives.At(drive).Caption,
            "[ " + ext4 + ": " + fat + ":  ] " + Model() + " 64.00 MBytes ");
  EXPECT_EQ(drives.At(drive).ImageIndex, diFixed);
  EXPECT_TRUE(m.host.boxes.empty());

  DriveList partitions;
  drives.SetSelected(drive);
  FillPartitionList(context, drives, partitions);
  ASSERT_EQ(partitions.Count(), 2);
  EXPECT_EQ(partitions.At(0).Caption,
            "[ " + ext4 + ": ] " + Model() + "; Partition: 1; Type: Linux; Size: " + kVolumeSize);
  EXPECT_EQ(partitions.At(1).Caption,
            "[ " + fat + ": ] " + Model() + "; Partition: 2; Type: FAT16; Size: " + kVolumeSize);

  DriveList logical;
  FillLogicalRededList(context, logical);
  const int ext4Entry = m.EntryOn(logical, disk_->Partition(1));
  const int fatEntry = m.EntryOn(logical, disk_->Partition(2));
  ASSERT_GE(ext4Entry, 0);
  ASSERT_EQ(fatEntry, ext4Entry + 1) << "letter order";
  EXPECT_EQ(logical.At(ext4Entry).Caption, ext4 + ":\\ " + kVolumeSize);
  EXPECT_EQ(logical.At(fatEntry).Caption, fat + ":\\ " + kVolumeSize);
  EXPECT_EQ(logical.At(fatEntry).ImageIndex, diFixed);
  for (int i = 1; i < logical.Count(); ++i) {
    EXPECT_LT(logical.At(i - 1).Caption, logical.At(i).Caption) << "letters ascend";
  }

  VolumeInformation volume;
  ASSERT_TRUE(m.letters.GetVolumeInformation(ext4 + ":\\", volume));
  EXPECT_EQ(volume.VolumeName, "lists");
  EXPECT_EQ(volume.FileSystemName, "EXT4");
  ASSERT_TRUE(m.letters.GetVolumeInformation(fat + ":\\", volume));
  EXPECT_EQ(volume.VolumeName, "CARD");
  EXPECT_EQ(volume.FileSystemName, "FAT");
  EXPECT_EQ(m.letters.DriveType(ext4 + ":\\"), REDED_FIXED);
  EXPECT_EQ(m.letters.MountPoint(ext4 + ":\\"), mountDir_);
  EXPECT_EQ(m.letters.MountPoint(fat + ":\\"), "");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line that ends with `tail`, or empty.
std::string LineEndingWith(const std::vector<std::string>& lines, const std::string& tail) {
  for (const std::string& line : lines) {
    if (line.size() >= tail.size() && line.ends_with(tail)) return line;
  }
  return {};
}

TEST_F(InventoryOnLoopDisk, KvtimgListShowsNodesAndMountPoints) {
  if (!disk_) return;
  const std::string out = disk_->dir() + "/list.txt";
  const std::string command = "LC_ALL=C KVT_SETTINGS='" + disk_->dir() + "/settings.reg' '" +
                              KVTIMG_PATH "' list >'" + out + "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(out);
  const std::vector<std::string> lines = Lines(ReadFile(out));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "Physical Drives:");

  // The letters as kvtimg assigned them, read off its partition line.
  const std::string p1 = disk_->Partition(1), p2 = disk_->Partition(2);
  const std::string ext4Line = LineEndingWith(lines, "\t" + p1 + "\t" + mountDir_);
  ASSERT_EQ(ext4Line.rfind("      [ ", 0), 0u) << ReadFile(out);
  const std::string ext4(1, ext4Line[8]);
  const std::string fat(1, static_cast<char>(ext4[0] + 1));
  const std::string list = ReadFile(out);
  const std::string expected[] = {
      "  [ " + ext4 + ": " + fat + ":  ] " + Model() + " 64.00 MBytes \t" + disk_->device() + "\n",
      "      [ " + ext4 + ": ] " + Model() + "; Partition: 1; Type: Linux; Size: " + kVolumeSize +
          "\t" + p1 + "\t" + mountDir_ + "\n",
      "      [ " + fat + ": ] " + Model() + "; Partition: 2; Type: FAT16; Size: " + kVolumeSize +
          "\t" + p2 + "\n",
      "Logical Drives:\n",
      "  " + ext4 + ":\\ " + kVolumeSize + "\t" + p1 + "\t" + mountDir_ + "\n",
      "  " + fat + ":\\ " + kVolumeSize + "\t" + p2 + "\n",
  };
  size_t at = 0;
  for (const std::string& line : expected) {
    const size_t found = list.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << list;
    at = found + line.size();
  }
}

// The entry of `list` whose record the fill made for `node`, or -1.
int EntryFor(const DriveList& list, const std::string& node) {
  for (int i = 0; i < list.Count(); ++i) {
    if (list.At(i).Record && list.At(i).Record->DeviceNode == node) return i;
  }
  return -1;
}

// Two disks with the same size, table and file systems (one a byte copy of
// the other) are told apart by their devices: each drive and partition
// shows the letters of its own volumes, as the logical-drive list has them.
TEST(IdenticalDisks, EachShowsItsOwnLetters) {
  auto first = RequireLoopDisk(kDiskBytes, kLayout);
  if (!first) return;
  auto second = RequireLoopDisk(kDiskBytes, kLayout);
  if (!second) return;
  std::string why;
  ASSERT_TRUE(first->MakeFilesystem(1, "ext4", &why, "-L twin")) << why;
  ASSERT_TRUE(first->MakeFilesystem(2, "vfat", &why, "-F 16 -n TWIN")) << why;
  ASSERT_TRUE(RunChecked("sync && dd if=" + ShellQuote(first->file()) + " of=" +
                             ShellQuote(second->device()) + " bs=1M conv=fsync status=none",
                         &why))
      << why;
  ASSERT_TRUE(second->Rescan(&why)) << why;

  // One snapshot for all lists, so that they see one assignment of letters
  // even while other loop devices come and go.
  Machine m;
  const InventoryContext context = m.Context();
  VolumeSnapshot volumes(m.storage, m.letters);
  DriveList drives;
  FillPhysicalRededList(context, volumes, drives);
  DriveList logical;
  FillLogicalRededList(context, volumes, logical);
  for (const LoopDisk* disk : {first.get(), second.get()}) {
    SCOPED_TRACE(disk->device());
    // The letters the logical-drive list gives the disk's two volumes.
    std::string letters[2];
    for (int p = 0; p < 2; ++p) {
      const int volume = EntryFor(logical, disk->Partition(p + 1));
      ASSERT_GE(volume, 0) << disk->Partition(p + 1) << " is in the logical-drive list";
      letters[p] = logical.At(volume).Caption.substr(0, 1);
      EXPECT_EQ(logical.At(volume).Caption, letters[p] + ":\\ " + kVolumeSize);
    }
    const int drive = EntryFor(drives, disk->device());
    ASSERT_GE(drive, 0) << "the drive's record names its node";
    EXPECT_EQ(drives.At(drive).Caption.rfind("[ " + letters[0] + ": " + letters[1] + ":  ] ", 0),
              0u)
        << drives.At(drive).Caption;

    drives.SetSelected(drive);
    DriveList partitions;
    FillPartitionList(context, volumes, drives, partitions);
    ASSERT_EQ(partitions.Count(), 2) << drives.At(drive).Caption;
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(partitions.At(p).Record->DeviceNode, disk->Partition(p + 1));
      EXPECT_EQ(partitions.At(p).Caption.rfind("[ " + letters[p] + ": ] ", 0), 0u)
          << partitions.At(p).Caption;
    }
  }
}

TEST(SameMedium, OpeningAListedDriveAfterItsMediumWasSwappedIsRefusedUntilARefresh) {
  auto disk = RequireLoopDisk(kDiskBytes, "label: dos\nstart=2048, size=40960, type=83\n");
  if (!disk) return;
  std::string why;
  if (!disk->MakeFilesystem(1, "ext4", &why)) {
    Unavailable(why);
    return;
  }
  Machine m;
  DriveList drives;
  FillPhysicalRededList(m.Context(), drives);
  const int drive = m.EntryOn(drives, disk->device());
  ASSERT_GE(drive, 0);
  const std::string path = drives.At(drive).Record->DevicePath;
  const OpenRequest read{Access::Read, Disposition::OpenExisting, 0, 0};
  const OpenRequest write{Access::ReadWrite, Disposition::OpenExisting, 0, 0};
  ASSERT_TRUE(m.storage.Open(path, read).ok()) << "the listed medium may be read";
  ASSERT_TRUE(m.storage.Open(path, write).ok()) << "the listed medium may be written";

  // Another file in the same loop device: a new medium, a new diskseq. It
  // holds a file system so that the refreshed list probes the drives.
  const std::string other = disk->dir() + "/other.img";
  if (RunCommand("truncate -s 32M '" + other + "' && mkfs.ext4 -q -F '" + other +
                     "' && losetup -d " + disk->device() + " && losetup " + disk->device() + " '" +
                     other + "'",
                 &why) != 0) {
    Unavailable("cannot swap the loop device's file: " + why);
    return;
  }
  // Reading first: a read must not teach the backend the new medium, or
  // the write after it would be allowed.
  const struct {
    const char* name;
    OpenRequest request;
  } kOpens[] = {{"read", read}, {"write", write}, {"read again", read}, {"write again", write}};
  for (const auto& open : kOpens) {
    auto refused = m.storage.Open(path, open.request);
    ASSERT_FALSE(refused.ok()) << open.name;
    EXPECT_EQ(refused.error().what, linuxp::MediumChangedText) << open.name;
    EXPECT_NE(refused.error().Message().find("refresh the drive list"), std::string::npos)
        << open.name;
  }

  // Refreshing the list shows the new medium, which may then be read and
  // written (only tried while the path still names this loop device).
  drives.Clear();
  FillPhysicalRededList(m.Context(), drives);
  if (m.letters.DeviceNode(path) == disk->device()) {
    EXPECT_TRUE(m.storage.Open(path, read).ok());
    EXPECT_TRUE(m.storage.Open(path, write).ok());
  }
}

}  // namespace
}  // namespace kvt::test
