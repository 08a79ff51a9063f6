/*
 * Pure functions over values gathered elsewhere: a bit mask from drive letters, a letter from a
 * root path, volume information from a probe result, and a mount point looked up by device number
 * first and then by node.
 */
#include "platform/linux/volumefacts.h"

namespace kvt::linuxp {

uint32_t LetterMask(const std::vector<std::pair<char, std::string>>& letters) {
  uint32_t mask = 0;
  for (const auto& [letter, node] : letters) {
    // For example, 'C' sets bit 2, giving mask 4; lower-case letters add nothing.
    if (letter >= 'A' && letter <= 'Z') mask |= 1u << (letter - 'A');
  }
  return mask;
}

char RootPathLetter(std::string_view rootPath) {
  // Accepts only "x:" and "x:\"; "d:\" gives 'D', while "D:/" gives 0.
  if (rootPath.size() < 2 || rootPath.size() > 3 || rootPath[1] != ':') return 0;
  if (rootPath.size() == 3 && rootPath[2] != '\\') return 0;
  char c = rootPath[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c : 0;
}

std::optional<VolumeInformation> VolumeFromProbe(const std::optional<FsInfo>& probed) {
  if (!probed || probed->type.empty() || probed->usage != "filesystem") return std::nullopt;
  return VolumeInformation{probed->label, SystemFileSystemName(probed->type, probed->version)};
}

std::string MountPointOf(const std::vector<MountEntry>& mounts, std::string_view devno,
                         std::string_view node) {
  for (const MountEntry& mount : mounts) {
    if (!devno.empty() && mount.devno == devno) return mount.mountPoint;
  }
  // The number is searched for over the whole table before any source, so a number match wins even
  // when a node match comes earlier.
  for (const MountEntry& mount : mounts) {
    if (!node.empty() && mount.source == node) return mount.mountPoint;
  }
  return {};
}

}  // namespace kvt::linuxp
