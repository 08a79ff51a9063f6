/*
 * Maps drive numbers and letters to device nodes by combining sysfs listings with a signature
 * probe of each node. Candidates walks the physical drives (each partition, or the whole disk when
 * it has none) and then the dm- and md entries. It marks the one holding the root file system,
 * probes each, and fills a name-to-signature map as it goes. ScanLetterDevices puts the floppy
 * nodes first, hands the candidates to AssignDriveLetters and attaches the stored signature to
 * each lettered node; ScanDriveLetters keeps only letter and node.
 */
#include "platform/linux/drivescan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>

#include "platform/linux/blkidprobe.h"
#include "platform/linux/uniquefd.h"

namespace kvt::linuxp {
namespace {

bool IsBlockDevice(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

std::string RootDeviceName(const Sysfs& sysfs) {
  struct stat st {};
  // st_dev of "/" is the device holding the root file system; an empty name here leaves every
  // candidate's isRoot false in Candidates.
  if (::stat("/", &st) != 0) return {};
  std::optional<SysBlockDevice> dev = sysfs.ByDevno(st.st_dev);
  return dev ? dev->name : std::string();
}

// The signature on the device at path; nothing when it cannot be opened or
// holds none.
std::optional<FsInfo> ProbeNode(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return std::nullopt;
  return ProbeFilesystem(fd.get());
}

// Only a signature whose usage is "filesystem" counts; Candidates still keeps signatures of any
// other usage in found.
bool IsFilesystem(const std::optional<FsInfo>& fs) { return fs && fs->usage == "filesystem"; }

// Whole disks and partitions of the physical drives, then the device-mapper
// and RAID devices, which sit on no physical drive. The signature found on
// each goes into found, by kernel name.
std::vector<VolumeCandidate> Candidates(const DeviceDirs& dirs, const Sysfs& sysfs,
                                        std::map<std::string, FsInfo>& found) {
  std::vector<VolumeCandidate> out;
  std::vector<std::string> drives = sysfs.PhysicalDrives();
  // Index n becomes the drive number, up to and including MaxPhysicalReded; a drive with no
  // partitions is itself a candidate with partition number 0.
  for (size_t n = 0; n < drives.size() && n <= MaxPhysicalReded; ++n) {
    std::vector<SysBlockDevice> parts = sysfs.Partitions(drives[n]);
    if (parts.empty()) out.push_back({drives[n], static_cast<int>(n), 0, false, false});
    for (const SysBlockDevice& p : parts) {
      out.push_back({p.name, static_cast<int>(n), p.partitionNumber, false, false});
    }
  }
  for (const BlockEntry& e : sysfs.BlockEntries()) {
    if (e.name.starts_with("dm-") || e.name.starts_with("md"))
      out.push_back({e.name, -1, 0, false, false});
  }
  std::string root = RootDeviceName(sysfs);
  for (VolumeCandidate& c : out) {
    c.isRoot = !root.empty() && c.name == root;
    std::optional<FsInfo> fs = ProbeNode(dirs.dev + "/" + c.name);
    c.filesystem = IsFilesystem(fs);
    // emplace keeps the first signature stored under a name if that name repeats.
    if (fs) found.emplace(c.name, std::move(*fs));
  }
  return out;
}

}  // namespace

std::optional<std::string> PhysicalDriveNode(const DeviceDirs& dirs, int n) {
  if (n < 0 || n > MaxPhysicalReded) return std::nullopt;
  std::vector<std::string> drives = Sysfs(dirs.sys).PhysicalDrives();
  if (static_cast<size_t>(n) >= drives.size()) return std::nullopt;
  return dirs.dev + "/" + drives[static_cast<size_t>(n)];
}

std::vector<LetterDevice> ScanLetterDevices(const DeviceDirs& dirs) {
  std::vector<LetterDevice> letters;
  for (char letter : {'A', 'B'}) {
    // letter - 'A' gives the floppy index, so A maps to fd0 and B to fd1; a node that is not a
    // block device gets no letter.
    std::string node = dirs.dev + "/fd" + std::to_string(letter - 'A');
    if (IsBlockDevice(node)) letters.push_back({letter, node, std::nullopt});
  }
  std::map<std::string, FsInfo> found;
  std::vector<VolumeCandidate> candidates = Candidates(dirs, Sysfs(dirs.sys), found);
  for (auto& [letter, name] : AssignDriveLetters(std::move(candidates))) {
    letters.push_back({letter, dirs.dev + "/" + name, found.at(name)});
  }
  return letters;
}

std::vector<std::pair<char, std::string>> ScanDriveLetters(const DeviceDirs& dirs) {
  std::vector<std::pair<char, std::string>> letters;
  for (LetterDevice& device : ScanLetterDevices(dirs)) {
    letters.emplace_back(device.letter, std::move(device.node));
  }
  return letters;
}

}  // namespace kvt::linuxp
