#include "platform/linux/drives_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

const std::vector<std::pair<char, std::string>>& LinuxDriveLetters::Letters() {
  if (!letters_) letters_ = ScanDriveLetters(dirs_);
  return *letters_;
}

uint32_t LinuxDriveLetters::LogicalDrives() {
  letters_ = ScanDriveLetters(dirs_);
  return LetterMask(*letters_);
}

std::string LinuxDriveLetters::LetterNode(const std::string& rootPath) {
  const char letter = RootPathLetter(rootPath);
  for (const auto& [l, node] : Letters()) {
    if (l == letter) return node;
  }
  return {};
}

uint32_t LinuxDriveLetters::DriveType(const std::string& rootPath) {
  const std::string node = LetterNode(rootPath);
  if (node.empty()) return REDED_NO_ROOT_DIR;
  if (RootPathLetter(rootPath) <= 'B') return REDED_REMOVABLE;  // floppy drives
  std::optional<SysBlockDevice> dev = Sysfs(dirs_.sys).ByName(BaseName(node));
  if (!dev) return REDED_UNKNOWN;
  return dev->removable ? REDED_REMOVABLE : REDED_FIXED;
}

bool LinuxDriveLetters::GetVolumeInformation(const std::string& rootPath, VolumeInformation& out) {
  const std::string node = LetterNode(rootPath);
  if (node.empty()) return false;
  UniqueFd fd(::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return false;
  std::optional<VolumeInformation> volume = VolumeFromProbe(ProbeFilesystem(fd.get()));
  if (!volume) return false;
  out = *volume;
  return true;
}

std::string LinuxDriveLetters::MountPoint(const std::string& rootPath) {
  const std::string node = LetterNode(rootPath);
  struct stat st {};
  if (node.empty() || ::stat(node.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return {};
  const std::string devno =
      std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  return MountPointOf(ParseMountInfo(ReadAll(mountInfoPath_)), devno, node);
}

std::string LinuxDriveLetters::DeviceNode(const std::string& devicePath) {
  const ParsedPath parsed = ParseDevicePath(devicePath);
  switch (parsed.kind) {
    case PathKind::Plain:
      return devicePath;
    case PathKind::PhysicalReded:
      return PhysicalDriveNode(dirs_, parsed.number).value_or(std::string());
    case PathKind::Letter:
      return LetterNode(std::string(1, parsed.letter) + ":\\");
    case PathKind::Invalid:
      break;
  }
  return {};
}

std::string LinuxDriveLetters::PartitionNode(const std::string& diskNode,
                                             int partitionNumber) const {
  for (const SysBlockDevice& part : Sysfs(dirs_.sys).Partitions(BaseName(diskNode))) {
    if (part.partitionNumber == partitionNumber) return dirs_.dev + "/" + part.name;
  }
  return {};
}

}  // namespace kvt::linuxp
