// The sysfs reader on a canned tree laid out like the kernel's.
#include "platform/linux/sysfs.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tempdir.h"
namespace kvt::linuxp {
namespace {

namespace fs = std::filesystem;

// Builds a tree under a fresh temporary folder with real directories under devices/ and symbolic
// links to them under block/, class/block/ and dev/block/. The dev/block/ links are named
// "major:minor", for example "8:17". Only Disk adds a block/ link, so block/ names whole disks and
// never partitions.
class CannedSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    // If mkdtemp failed, root_ is empty and every path below would resolve against the working
    // directory; the assertion stops the test before anything is written there.
    ASSERT_TRUE(temp_.ok());
    // devices/: real directories; block/, class/block/, dev/block/: links.
    Disk("pci/sda", "8:0", "1000000", "0");
    Partition("pci/sda", "sda1", "8:1", "1", "2048", "4096");
    // Partition appends its own newline, so this size file ends in two newlines; the partition
    // test still expects 8192 to come back.
    Partition("pci/sda", "sda2", "8:2", "2", "6144", "8192\n");
    Disk("virtual/loop0", "7:0", "20480", "0");
    // Only loop0 gets a backing file, and loop1 also has size 0; the drive test expects loop0 to
    // be listed and loop1 to be left out.
    Write("devices/virtual/loop0/loop/backing_file", "/tmp/x.img\n");
    Disk("virtual/loop1", "7:1", "0", "0");
    // Only the disk carries a removable file; partitions have none.
    Disk("usb/sdb", "8:16", "64", "1");
    Partition("usb/sdb", "sdb1", "8:17", "1", "8", "56");
    // This partition's number is not a number, so ByName and Partitions are expected to leave it
    // out.
    Partition("usb/sdb", "sdb9", "8:25", "x", "8", "56");  // unreadable number
  }

  void Write(const std::string& rel, const std::string& text) {
    // std::ofstream creates no directories, so the parent folders must exist first.
    fs::create_directories((fs::path(root_) / rel).parent_path());
    // The temporary stream is flushed and closed at the end of this statement, before anything
    // reads the file.
    std::ofstream(fs::path(root_) / rel) << text;
  }
  void Link(const std::string& rel, const std::string& target) {
    fs::create_directories((fs::path(root_) / rel).parent_path());
    // The link target is absolute and lies inside root_, so following a link never leaves the
    // canned tree.
    fs::create_directory_symlink(fs::path(root_) / target, fs::path(root_) / rel);
  }
  void Disk(const std::string& path, const std::string& dev, const std::string& size,
            const std::string& removable) {
    std::string dir = "devices/" + path;
    // The last path component names the device, so "pci/sda" gives "sda".
    std::string name = fs::path(path).filename();
    Write(dir + "/size", size + "\n");
    Write(dir + "/removable", removable + "\n");
    Link("block/" + name, dir);
    Link("class/block/" + name, dir);
    Link("dev/block/" + dev, dir);
  }
  void Partition(const std::string& disk, const std::string& name, const std::string& dev,
                 const std::string& number, const std::string& start, const std::string& size) {
    // The partition's directory sits inside its disk's directory, for example
    // devices/usb/sdb/sdb1.
    std::string dir = "devices/" + disk + "/" + name;
    Write(dir + "/partition", number + "\n");
    Write(dir + "/start", start + "\n");
    Write(dir + "/size", size + "\n");
    Link("class/block/" + name, dir);
    Link("dev/block/" + dev, dir);
  }

  // temp_ must be declared before root_: members are built in declaration order, so root_ copies
  // the path only after mkdtemp has run.
  test::TempDir temp_{"kvt-sysfs"};
  const std::string root_ = temp_.path();
};

TEST_F(CannedSysfs, PhysicalDrivesSkipUnboundLoopDevices) {
  // loop0 is expected after both sd disks, even though it sorts first by name.
  EXPECT_EQ(Sysfs(root_).PhysicalDrives(), (std::vector<std::string>{"sda", "sdb", "loop0"}));
}

TEST_F(CannedSysfs, PartitionFactsAndTheirDisk) {
  // makedev(8, 17) matches the "8:17" link, which points at sdb1.
  std::optional<SysBlockDevice> p = Sysfs(root_).ByDevno(makedev(8, 17));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "sdb1");
  EXPECT_EQ(p->disk, "sdb");
  EXPECT_TRUE(p->partition);
  EXPECT_EQ(p->partitionNumber, 1);
  EXPECT_EQ(p->start, 8);
  EXPECT_EQ(p->size, 56);
  // sdb1 has no removable file, so true can only come from sdb's "1".
  EXPECT_TRUE(p->removable);  // the disk's attribute
}

TEST_F(CannedSysfs, WholeDiskFacts) {
  std::optional<SysBlockDevice> d = Sysfs(root_).ByName("sda");
  ASSERT_TRUE(d.has_value());
  EXPECT_FALSE(d->partition);
  EXPECT_EQ(d->disk, "sda");
  EXPECT_EQ(d->size, 1000000);
  EXPECT_FALSE(d->removable);
}

TEST_F(CannedSysfs, PartitionsInNumberOrderWithoutUnreadableOnes) {
  std::vector<SysBlockDevice> parts = Sysfs(root_).Partitions("sda");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "sda1");
  EXPECT_EQ(parts[1].start, 6144);
  EXPECT_EQ(parts[1].size, 8192);
  // sdb holds sdb1 and the unreadable sdb9, and only sdb1 is expected back.
  ASSERT_EQ(Sysfs(root_).Partitions("sdb").size(), 1u);
}

TEST_F(CannedSysfs, UnknownOrUnsafeNamesGiveNothing) {
  Sysfs sysfs(root_);
  EXPECT_FALSE(sysfs.ByName("sdq").has_value());
  // Resolved under class/block/, this name would lead back to class/block/sda, an existing device,
  // yet it must still be refused.
  EXPECT_FALSE(sysfs.ByName("../block/sda").has_value());
  // An empty name would resolve to the class/block/ folder itself.
  EXPECT_FALSE(sysfs.ByName("").has_value());
  EXPECT_FALSE(sysfs.ByName("sdb9").has_value());
  // No "9:9" link exists.
  EXPECT_FALSE(sysfs.ByDevno(makedev(9, 9)).has_value());
}

TEST(ParseSysfsNumber, AcceptsOnlyPlainNonNegativeNumbers) {
  EXPECT_EQ(ParseSysfsNumber("123\n"), 123);
  EXPECT_EQ(ParseSysfsNumber("0"), 0);
  EXPECT_FALSE(ParseSysfsNumber("").has_value());
  EXPECT_FALSE(ParseSysfsNumber("\n").has_value());
  EXPECT_FALSE(ParseSysfsNumber("-1\n").has_value());
  EXPECT_FALSE(ParseSysfsNumber("12ab").has_value());
  // Twenty digits exceed what any 64-bit integer can hold, so the number is refused rather than
  // wrapped.
  EXPECT_FALSE(ParseSysfsNumber("99999999999999999999").has_value());
}

}  // namespace
}  // namespace kvt::linuxp
