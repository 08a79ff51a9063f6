/*
 * Answers drive-letter queries from a map of FakeLetter settings keyed by letter; each letter's
 * volume device is a disk in the shared FakeStorage under \\.\X:. Every query reduces its path to
 * a letter with LetterOf and answers from that entry, or with a default when none exists. Tests
 * build the state with the Add methods and read the per-letter VolumeQueries counts.
 */
#include "platform/fake/fake_drives.h"

#include <cctype>
#include <stdexcept>

namespace kvt::fake {

std::string FakeDriveLetters::VolumePath(char letter) {
  return "\\\\.\\" + std::string(1, letter) + ":";
}

char FakeDriveLetters::LetterOf(const std::string& path) {
  std::string body = path;
  if (body.rfind("\\\\.\\", 0) == 0) body = body.substr(4);
  if (body.size() >= 2 && std::isupper(static_cast<unsigned char>(body[0])) && body[1] == ':' &&
      (body.size() == 2 || body.substr(2) == "\\")) {
    return body[0];
  }
  return 0;
}

uint32_t FakeDriveLetters::LogicalDrives() {
  uint32_t mask = 0;
  // Letters A and C set bits 0 and 2, giving mask 5.
  for (const auto& [letter, unused] : letters_) mask |= 1u << (letter - 'A');
  return mask;
}

uint32_t FakeDriveLetters::DriveType(const std::string& rootPath) {
  const FakeLetter* letter = Letter(LetterOf(rootPath));
  return letter ? letter->Type : REDED_NO_ROOT_DIR;
}

bool FakeDriveLetters::GetVolumeInformation(const std::string& rootPath, VolumeInformation& out) {
  // Counted before the lookup, so absent letters and unparsed paths (key 0) are counted too.
  ++volumeQueries_[LetterOf(rootPath)];
  const FakeLetter* letter = Letter(LetterOf(rootPath));
  if (letter == nullptr || !letter->VolumeReadable) return false;
  out = letter->Volume;
  return true;
}

std::string FakeDriveLetters::MountPoint(const std::string& rootPath) {
  const FakeLetter* letter = Letter(LetterOf(rootPath));
  return letter ? letter->MountPoint : std::string();
}

std::string FakeDriveLetters::DeviceNode(const std::string& devicePath) {
  // A letter's node takes precedence over a SetNode entry for the same path.
  if (const FakeLetter* letter = Letter(LetterOf(devicePath))) return letter->Node;
  const auto found = nodes_.find(devicePath);
  return found == nodes_.end() ? std::string() : found->second;
}

FakeLetter& FakeDriveLetters::AddLetter(char letter, uint32_t type, bool volumeReadable) {
  if (letter < 'A' || letter > 'Z') throw std::invalid_argument("drive letter out of range");
  FakeLetter& entry = letters_[letter];
  // Re-adding a letter resets its mount point, node and volume to the defaults.
  entry = FakeLetter{};
  entry.Type = type;
  entry.VolumeReadable = volumeReadable;
  return entry;
}

FakeDisk& FakeDriveLetters::AddPartitionVolume(char letter, uint32_t type,
                                               const std::string& diskPath, int index) {
  FakeDisk* disk = storage_.Disk(diskPath);
  if (disk == nullptr || index < 0 || static_cast<size_t>(index) >= disk->Entries.size()) {
    throw std::invalid_argument("no such partition for a volume: " + diskPath);
  }
  const PARTITION_INFORMATION entry = disk->Entries[static_cast<size_t>(index)];
  const DISK_GEOMETRY geometry = disk->Geometry;
  AddLetter(letter, type);
  // The volume is a disk sized to the partition's length, carrying copies of the entry and the
  // disk's geometry.
  FakeDisk& volume = storage_.AddDisk(VolumePath(letter), entry.PartitionLength);
  volume.PartitionInfo = entry;
  volume.Geometry = geometry;
  return volume;
}

FakeDisk& FakeDriveLetters::AddMediumVolume(char letter, uint32_t type, int64_t sizeBytes) {
  AddLetter(letter, type);
  return storage_.AddDisk(VolumePath(letter), sizeBytes);
}

FakeLetter* FakeDriveLetters::Letter(char letter) {
  const auto found = letters_.find(letter);
  return found == letters_.end() ? nullptr : &found->second;
}

}  // namespace kvt::fake
