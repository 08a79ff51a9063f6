/*
 * Implements the drive-letter interface on Linux. Letters come from ScanLetterDevices; they are
 * cached in letters_ and rescanned on every LogicalDrives call. DriveType, GetVolumeInformation
 * and MountPoint look a letter up in that cache, then consult sysfs, a libblkid probe or the mount
 * table read from mountInfoPath_. DeviceNode maps the three path kinds of ParseDevicePath to
 * device nodes, and PartitionNode finds a partition's node through sysfs.
 */
#include "platform/linux/drives_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/blkidprobe.h"
#include "platform/linux/devicenames.h"
#include "platform/linux/sysfs.h"
#include "platform/linux/uniquefd.h"
#include "platform/linux/volumefacts.h"
#include "platform/linux/volumes_linux.h"

namespace kvt::linuxp {
namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

}  // namespace

LinuxDriveLetters::LinuxDriveLetters(DeviceDirs dirs, std::string mountInfoPath)
    : dirs_(std::move(dirs)), mountInfoPath_(std::move(mountInfoPath)) {}

const std::vector<LetterDevice>& LinuxDriveLetters::Letters() {
  // Scans only when no assignment exists yet.
  if (!letters_) letters_ = ScanLetterDevices(dirs_);
  return *letters_;
}

uint32_t LinuxDriveLetters::LogicalDrives() {
  // Always rescans, so both the mask and every later lookup reflect the devices present now.
  letters_ = ScanLetterDevices(dirs_);
  std::vector<std::pair<char, std::string>> nodes;
  for (const LetterDevice& device : *letters_) nodes.emplace_back(device.letter, device.node);
  return LetterMask(nodes);
}

const LetterDevice* LinuxDriveLetters::LetterOf(const std::string& rootPath) {
  const char letter = RootPathLetter(rootPath);
  // The returned pointer points into letters_, and the next LogicalDrives call invalidates it.
  for (const LetterDevice& device : Letters()) {
    if (device.letter == letter) return &device;
  }
  return nullptr;
}

std::string LinuxDriveLetters::LetterNode(const std::string& rootPath) {
  const LetterDevice* device = LetterOf(rootPath);
  return device != nullptr ? device->node : std::string();
}

uint32_t LinuxDriveLetters::DriveType(const std::string& rootPath) {
  const std::string node = LetterNode(rootPath);
  // A letter with no device reports no root directory.
  if (node.empty()) return REDED_NO_ROOT_DIR;
  // A: and B: are reported removable without asking sysfs.
  if (RootPathLetter(rootPath) <= 'B') return REDED_REMOVABLE;  // floppy drives
  std::optional<SysBlockDevice> dev = Sysfs(dirs_.sys).ByName(BaseName(node));
  // A node that sysfs does not know reports an unknown type.
  if (!dev) return REDED_UNKNOWN;
  return dev->removable ? REDED_REMOVABLE : REDED_FIXED;
}

bool LinuxDriveLetters::GetVolumeInformation(const std::string& rootPath, VolumeInformation& out) {
  const LetterDevice* device = LetterOf(rootPath);
  if (device == nullptr) return false;
  std::optional<FsInfo> fs = device->fs;
  if (!fs) {  // a floppy drive: its medium is read now
    UniqueFd fd(::open(device->node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // When the floppy node cannot be opened, the call fails and out is left unchanged.
    if (!fd.valid()) return false;
    fs = ProbeFilesystem(fd.get());
  }
  std::optional<VolumeInformation> volume = VolumeFromProbe(fs);
  // out is written only on success.
  if (!volume) return false;
  out = *volume;
  return true;
}

std::string LinuxDriveLetters::MountPoint(const std::string& rootPath) {
  return NodeMountPoint(LetterNode(rootPath));
}

std::vector<MountEntry> LinuxDriveLetters::Mounts() const {
  return ParseMountInfo(ReadAll(mountInfoPath_));
}

std::string LinuxDriveLetters::NodeMountPoint(const std::string& node) {
  // Rereads the mount table on every call.
  return NodeMountPoint(Mounts(), node);
}

std::string LinuxDriveLetters::NodeMountPoint(const std::vector<MountEntry>& mounts,
                                              const std::string& node) {
  struct stat st {};
  // Only block device nodes have a device number to look for, e.g. major 8, minor 1 gives "8:1".
  if (node.empty() || ::stat(node.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return {};
  const std::string devno =
      std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  return MountPointOf(mounts, devno, node);
}

std::string LinuxDriveLetters::DeviceNode(const std::string& devicePath) {
  const ParsedPath parsed = ParseDevicePath(devicePath);
  switch (parsed.kind) {
    case PathKind::Plain:
      return devicePath;
    case PathKind::PhysicalReded:
      // A drive number with no matching node gives an empty string.
      return PhysicalDriveNode(dirs_, parsed.number).value_or(std::string());
    case PathKind::Letter:
      // The letter is rebuilt as a root path such as "C:\" so it uses the same lookup as the other
      // methods.
      return LetterNode(std::string(1, parsed.letter) + ":\\");
    case PathKind::Invalid:
      break;
  }
  return {};
}

std::string LinuxDriveLetters::PartitionNode(const std::string& diskNode, int partitionNumber) {
  // Partition numbers start at 1; zero or a negative number has no node.
  if (partitionNumber <= 0) return {};
  const std::string disk = BaseName(diskNode);
  // The kernel's usual name first ("sda" 2: "sda2"; "loop0" 2: "loop0p2"),
  // which spares reading every partition of a large table.
  const bool endsInDigit = !disk.empty() && std::isdigit(static_cast<unsigned char>(disk.back()));
  // "nvme0n1" with 1 gives "nvme0n1p1"; "sda" with 2 gives "sda2".
  const std::string usual = disk + (endsInDigit ? "p" : "") + std::to_string(partitionNumber);
  std::error_code ec;
  const std::filesystem::path dir =
      std::filesystem::canonical(std::filesystem::path(dirs_.sys) / "class" / "block" / usual, ec);
  // The guess is accepted only when the resolved sysfs entry sits under this disk and its
  // partition attribute equals the wanted number.
  if (!ec && dir.parent_path().filename() == disk &&
      ParseSysfsNumber(ReadSysfsText(dir / "partition").value_or("")) == partitionNumber) {
    return dirs_.dev + "/" + usual;
  }
  // Otherwise every partition of the disk is read, which also finds names that do not follow the
  // usual pattern.
  for (const SysBlockDevice& part : Sysfs(dirs_.sys).Partitions(disk)) {
    if (part.partitionNumber == partitionNumber) return dirs_.dev + "/" + part.name;
  }
  return {};
}

}  // namespace kvt::linuxp
