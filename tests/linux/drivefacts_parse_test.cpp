// Disk properties from sysfs facts: model and interface texts, the drive
// number in the two disk queries, and the objects answered for a canned
// sysfs tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "disk/magwmi.h"
#include "platform/linux/drivefacts.h"
#include "platform/linux/wmi_linux.h"
#include "tempdir.h"

namespace kvt::linuxp {
namespace {

namespace fs = std::filesystem;

// Device directories of sysfs, one per bus, that a disk's device link points into. The USB path
// also passes a SCSI host, so the USB case shows that USB wins over SCSI.
constexpr const char* kUsbPath =
    "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0";
constexpr const char* kSataPath =
    "/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
constexpr const char* kScsiPath = "/sys/devices/pci0000:00/0000:00:10.0/host2/target2:0:0/2:0:0:0";
constexpr const char* kNvmePath = "/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
constexpr const char* kVirtioPath = "/sys/devices/pci0000:00/0000:00:02.0/virtio1";

// The fields of DiskFacts are the name, the optional model attribute, the loop backing-file text
// and the device path. Models lose trailing spaces and the newline. The ata path gives IDE, the
// usb path USB, and plain SCSI, NVMe and virtio give SCSI. virtio without a model gets a fixed
// text, and a loop device gets "Loop " plus the base name of its backing file. With no facts both
// texts stay empty.
TEST(DiskFacts, ModelAndInterfaceTexts) {
  struct Case {
    const char* what;
    DiskFacts facts;
    std::string model;
    std::string interfaceType;
  };
  const Case cases[] = {
      {"SATA disk, model padded by the kernel",
       {"sda", "Samsung SSD 860   \n", "", kSataPath},
       "Samsung SSD 860",
       "IDE"},
      {"USB stick behind a SCSI host",
       {"sdb", "Cruzer Blade\n", "", kUsbPath},
       "Cruzer Blade",
       "USB"},
      {"SAS disk", {"sdc", "ST4000NM0023\n", "", kScsiPath}, "ST4000NM0023", "SCSI"},
      {"NVMe disk", {"nvme0n1", "WDC PC SN730\n", "", kNvmePath}, "WDC PC SN730", "SCSI"},
      {"virtio disk has no model attribute",
       {"vda", std::nullopt, "", kVirtioPath},
       "Virtio Block Device",
       "SCSI"},
      {"loop device: its backing file's name",
       {"loop3", std::nullopt, "/var/tmp/my disk.img\n", ""},
       "Loop my disk.img",
       ""},
      {"loop device without a backing file", {"loop4", std::nullopt, "", ""}, "", ""},
      {"blank model and no bus", {"sdx", "   \n", "", ""}, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ModelFromFacts(c.facts), c.model) << c.what;
    EXPECT_EQ(InterfaceFromFacts(c.facts), c.interfaceType) << c.what;
  }
}

// The first three checks round-trip the texts built by ModelQuery and InterfaceTypeQuery.
TEST(DiskFacts, DriveNumberOfAQuery) {
  // The texts the core really sends must parse.
  EXPECT_EQ(QueryDriveNumber(ModelQuery(0)), 0);
  EXPECT_EQ(QueryDriveNumber(InterfaceTypeQuery(24)), 24);
  EXPECT_EQ(QueryDriveNumber(ModelQuery(7)), 7);
  // Both SELECT * and the spaced "Name =" form parse. nullopt comes back for: no WHERE clause, no
  // number, trailing characters, a missing closing quote, a number too big for int, and single
  // backslashes. In the source, eight backslashes stand for four in the text.
  const struct {
    std::string query;
    std::optional<int> number;
  } cases[] = {
      {"SELECT * FROM Win32_DiskReded WHERE Name=\"\\\\\\\\.\\\\PHYSICALDRIVE12\"", 12},
      {"SELECT * FROM Win32_DiskReded", std::nullopt},
      {"SELECT Model FROM Win32_DiskReded WHERE Name = \"\\\\\\\\.\\\\PHYSICALDRIVE\"",
       std::nullopt},
      {"SELECT Model FROM Win32_DiskReded WHERE Name = \"\\\\\\\\.\\\\PHYSICALDRIVE1x\"",
       std::nullopt},
      {"SELECT Model FROM Win32_DiskReded WHERE Name = \"\\\\\\\\.\\\\PHYSICALDRIVE3",
       std::nullopt},
      {"SELECT Model FROM Win32_DiskReded WHERE Name = \"\\\\\\\\.\\\\PHYSICALDRIVE99999999999\"",
       std::nullopt},
      // Single backslashes are not how the query language writes the name.
      {"SELECT Model FROM Win32_DiskReded WHERE Name = \"\\\\.\\PHYSICALDRIVE1\"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(QueryDriveNumber(c.query), c.number) << c.query;
}

// A sysfs tree with a USB disk, a SATA disk and a loop device, laid out as
// the kernel lays it out (block/<name> and <name>/device are links).
class CannedDiskTree : public ::testing::Test {
 protected:
  // substr(5) drops the leading "/sys/", so each device path is rebuilt under root_. The loop
  // device lives under devices/virtual/block with only a backing_file and no model.
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    // The model is padded with spaces, so answers must come back trimmed.
    Disk("sdb", std::string(kUsbPath).substr(5), "Cruzer Blade  \n");
    Disk("sda", std::string(kSataPath).substr(5), "Samsung SSD 860\n");
    fs::create_directories(root_ + "/devices/virtual/block/loop0/loop");
    std::ofstream(root_ + "/devices/virtual/block/loop0/loop/backing_file") << "/tmp/d.img\n";
    fs::create_directory_symlink(root_ + "/devices/virtual/block/loop0", root_ + "/block/loop0");
  }

  // Builds <device>/block/<name> and writes the model into the device directory. It then links
  // <name>/device back to the device and block/<name> to the disk directory, so following
  // block/<name>/device reaches the model file as on a real system.
  void Disk(const std::string& name, const std::string& devicePath, const std::string& model) {
    const std::string device = root_ + "/" + devicePath;
    const std::string dir = device + "/block/" + name;
    fs::create_directories(dir);
    fs::create_directories(root_ + "/block");
    std::ofstream(device + "/model") << model;
    fs::create_directory_symlink(device, dir + "/device");
    fs::create_directory_symlink(dir, root_ + "/block/" + name);
  }

  std::string Property(const WmiObject& object, const std::string& name) {
    for (const auto& [property, value] : object.Properties) {
      if (property == name) return value.Texts.empty() ? "<none>" : value.Texts[0];
    }
    return "<missing>";
  }

  test::TempDir temp_{"kvt-wmi"};
  const std::string root_ = temp_.path();
};

// sdb is created first, yet sda is drive 0. The numbers follow name order with the loop device
// last.
TEST_F(CannedDiskTree, AnswersEachDriveByItsNumber) {
  // The sysfs root is root_ instead of /sys.
  LinuxWmi wmi(DeviceDirs{root_, "/dev"});
  const struct {
    int number;
    std::string model;
    std::string interfaceType;
  } drives[] = {
      {0, "Samsung SSD 860", "IDE"},
      {1, "Cruzer Blade", "USB"},
      {2, "Loop d.img", ""},
  };
  for (const auto& d : drives) {
    std::vector<WmiObject> objects;
    // Each drive answers with exactly one object that carries both Model and InterfaceType.
    ASSERT_TRUE(wmi.Query(ModelQuery(d.number), objects)) << d.number;
    ASSERT_EQ(objects.size(), 1u) << d.number;
    EXPECT_EQ(Property(objects[0], "Model"), d.model) << d.number;
    EXPECT_EQ(Property(objects[0], "InterfaceType"), d.interfaceType) << d.number;
    std::string model;
    // QueryDiskProperty returns 1 for the one match and fills the text, which stays empty for the
    // loop drive.
    EXPECT_EQ(QueryDiskProperty(wmi, InterfaceTypeQuery(d.number), "InterfaceType", model), 1);
    EXPECT_EQ(model, d.interfaceType) << d.number;
  }
  // A drive that does not exist matches nothing; a text that is no disk
  // query fails.
  std::vector<WmiObject> objects{WmiObject{}};
  // objects starts with one entry, to show that a drive with no match still succeeds but leaves
  // the list empty.
  EXPECT_TRUE(wmi.Query(ModelQuery(3), objects));
  EXPECT_TRUE(objects.empty());
  EXPECT_EQ(DiskModel(wmi, 3), "");
  // A query without a WHERE clause naming a drive fails outright.
  EXPECT_FALSE(wmi.Query("SELECT * FROM Win32_DiskReded", objects));
}

}  // namespace
}  // namespace kvt::linuxp
