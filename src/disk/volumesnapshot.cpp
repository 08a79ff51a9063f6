/*
 * Answers questions about lettered volumes for one snapshot. Each answer comes from the
 * drive-letter platform or storage on first use and is cached in that letter's optional or
 * pointer, so a repeated question costs nothing. Listed combines availability, type and probe into
 * the single test the lists apply.
 */
#include "disk/volumesnapshot.h"

#include "disk/inventory.h"

namespace kvt {

std::string LetterRootPath(int letter) {
  // Letter 2 gives "C:\".
  return std::string(1, static_cast<char>('A' + letter)) + ":\\";
}

std::string LetterVolumePath(int letter) {
  return "\\\\.\\" + std::string(1, static_cast<char>('A' + letter)) + ":";
}

uint32_t VolumeSnapshot::Mask() {
  if (!mask_) mask_ = letters_.LogicalDrives();
  return *mask_;
}

const std::string& VolumeSnapshot::Node(int letter) {
  // .at throws std::out_of_range for a letter outside 0 to 25.
  Letter& v = volumes_.at(static_cast<size_t>(letter));
  if (!v.node) v.node = letters_.DeviceNode(LetterVolumePath(letter));
  return *v.node;
}

bool VolumeSnapshot::Available(int letter) {
  Letter& v = volumes_.at(static_cast<size_t>(letter));
  if (!v.available) v.available = TUserSystem(letters_).VolumeAvailable(LetterRootPath(letter));
  return *v.available;
}

uint32_t VolumeSnapshot::Type(int letter) {
  Letter& v = volumes_.at(static_cast<size_t>(letter));
  if (!v.type) v.type = letters_.DriveType(LetterRootPath(letter));
  return *v.type;
}

const THardReded& VolumeSnapshot::Probe(int letter) {
  Letter& v = volumes_.at(static_cast<size_t>(letter));
  if (!v.probe) {
    const std::string& node = Node(letter);
    // An empty node falls back to the "\\.\X:" path, so a probe exists for any letter once it is
    // asked for.
    v.probe =
        std::make_unique<THardReded>(storage_, node.empty() ? LetterVolumePath(letter) : node);
  }
  return *v.probe;
}

const THardReded* VolumeSnapshot::Listed(int letter) {
  // An unavailable letter returns here before Type or Probe run, so no device probe is made for
  // it.
  if (!Available(letter)) return nullptr;
  const uint32_t type = Type(letter);
  const THardReded& probe = Probe(letter);
  // A zero-size probe, or a type other than removable or fixed, hides the letter.
  if (probe.TotalBytes == 0 || (type != REDED_REMOVABLE && type != REDED_FIXED)) return nullptr;
  return &probe;
}

}  // namespace kvt
