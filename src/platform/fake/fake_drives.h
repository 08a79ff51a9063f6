// An IDriveLetters for tests: letters with a drive type, readable volume
// information or none, a mount point and a device node; the volume device
// "\\.\X:" of a letter lives in the FakeStorage the fake is given.
#pragma once

#include <map>
#include <string>

#include "platform/drives.h"
#include "platform/fake/fake_storage.h"

namespace kvt::fake {

struct FakeLetter {
  uint32_t Type = REDED_FIXED;
  // False: no medium, or a file system that is not recognised.
  bool VolumeReadable = true;
  VolumeInformation Volume{"", "NTFS"};
  std::string MountPoint;  // empty: not mounted
  std::string Node;        // the platform's device name, e.g. "/dev/sda1"
};

class FakeDriveLetters final : public IDriveLetters {
 public:
  explicit FakeDriveLetters(FakeStorage& storage) : storage_(storage) {}

  uint32_t LogicalDrives() override;
  uint32_t DriveType(const std::string& rootPath) override;
  bool GetVolumeInformation(const std::string& rootPath, VolumeInformation& out) override;
  std::string MountPoint(const std::string& rootPath) override;
  std::string DeviceNode(const std::string& devicePath) override;

  // A letter alone; its device "\\.\X:" is whatever the storage holds there.
  FakeLetter& AddLetter(char letter, uint32_t type, bool volumeReadable = true);
  // A letter whose volume is layout entry `index` of the disk at diskPath:
  // the volume device answers with that entry's extent and the disk's
  // geometry, as a partition's volume does. The disk must exist and hold
  // that entry.
  FakeDisk& AddPartitionVolume(char letter, uint32_t type, const std::string& diskPath, int index);
  // A letter whose volume is a whole medium of sizeBytes (a floppy, a card).
  FakeDisk& AddMediumVolume(char letter, uint32_t type, int64_t sizeBytes);
  // The letter's settings, or nullptr.
  FakeLetter* Letter(char letter);
  void RemoveLetter(char letter) { letters_.erase(letter); }
  // The device node DeviceNode answers for a path that is not a letter's.
  void SetNode(const std::string& devicePath, const std::string& node) {
    nodes_[devicePath] = node;
  }

  // How often the volume information of a letter was asked for.
  int VolumeQueries(char letter) const {
    const auto found = volumeQueries_.find(letter);
    return found == volumeQueries_.end() ? 0 : found->second;
  }

  // "\\.\X:".
  static std::string VolumePath(char letter);

 private:
  // The letter of a root path "X:\" or device path "\\.\X:"; 0 when neither.
  static char LetterOf(const std::string& path);

  FakeStorage& storage_;
  std::map<char, FakeLetter> letters_;
  std::map<std::string, std::string> nodes_;
  std::map<char, int> volumeQueries_;
};

}  // namespace kvt::fake
