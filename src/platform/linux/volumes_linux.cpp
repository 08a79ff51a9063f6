/*
 * Answers the target-volume query from the text of the mount table. TargetVolume resolves the
 * folder that would hold the path, reads the mount table afresh on each call, parses it with
 * ParseMountInfo, and picks the holding mount with FindMount. The free space comes from statvfs on
 * that folder. The file system name comes from the mount's type, and vfat and fuseblk devices are
 * probed through ProbeFilesystem for what they hold.
 */
#include "platform/linux/volumes_linux.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/linux/blkidprobe.h"
#include "platform/linux/uniquefd.h"

namespace kvt::linuxp {
namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Splits on spaces only, and runs of spaces give no empty fields.
std::vector<std::string_view> SplitBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

// One mountinfo line: "id parent major:minor root mountpoint options
// [optional...] - fstype source superoptions".
std::optional<MountEntry> ParseLine(std::string_view line) {
  const std::vector<std::string_view> fields = SplitBlanks(line);
  const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
  // Six fields must precede the first "-" and two must follow it: in "36 35 98:0 /mnt1 /mnt2 rw -
  // ext3 /dev/root rw" the dash is field 6, with ext3 and /dev/root after it.
  if (fields.size() < 6 || dash == fields.end() || dash - fields.begin() < 6 ||
      fields.end() - dash < 3) {
    return std::nullopt;
  }
  // Field 4 is the mount point and field 2 is major:minor; the type and the source follow the
  // dash.
  return MountEntry{UnescapeMountField(fields[4]), UnescapeMountField(dash[1]),
                    UnescapeMountField(dash[2]), std::string(fields[2])};
}

bool IsAncestorOrSelf(std::string_view mountPoint, std::string_view folder) {
  // The root mount holds every absolute folder.
  if (mountPoint == "/") return !folder.empty() && folder.front() == '/';
  if (!folder.starts_with(mountPoint)) return false;
  // The boundary check keeps "/mnt/a" from holding "/mnt/ab".
  return folder.size() == mountPoint.size() || folder[mountPoint.size()] == '/';
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The folder that holds `path`, absolute and with symbolic links resolved.
Result<std::string> CanonicalFolder(const std::string& path) {
  // For example, "/img/out.bin" gives "/img", "/out.bin" gives "/", and "out.bin" gives "."; only
  // the folder must exist, not the file.
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) {
    return Error{
        .what = "cannot find the folder of", .path = path, .offset = -1, .sys = ErrnoError(errno)};
  }
  return std::string(resolved);
}

// Type and FAT variant of the file system on a block device, when it can be
// read; an unreadable device gives nothing.
std::optional<FsInfo> ProbeSource(const std::string& source) {
  // Sources outside /dev, such as tmpfs, are not opened.
  if (!source.starts_with("/dev/")) return std::nullopt;
  UniqueFd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  return ProbeFilesystem(fd.get());
}

// The system's name of the mount's file system. vfat volumes and fuseblk
// mounts (NTFS and exFAT through FUSE) are probed for what they hold.
std::string MountFileSystemName(const MountEntry& mount) {
  if (mount.fsType != "vfat" && mount.fsType != "fuseblk") {
    return SystemFileSystemName(mount.fsType);
  }
  const std::optional<FsInfo> probed = ProbeSource(mount.source);
  // If the device cannot be opened or probed, the mount's own type is named, so vfat becomes FAT32
  // and fuseblk becomes FUSEBLK.
  if (!probed) return SystemFileSystemName(mount.fsType);
  return SystemFileSystemName(probed->type, probed->version);
}

}  // namespace

std::string UnescapeMountField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // The i + 3 bound requires three digits after the backslash, and a first digit of 0 to 3 keeps
    // the value within a byte; "\040" gives 4*8+0 = 32, a blank.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] <= '3' && IsOctal(field[i + 1]) &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  size_t at = 0;
  while (at < text.size()) {
    // A last line without a newline still parses, and at = end + 1 then passes the size and ends
    // the loop.
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (std::optional<MountEntry> entry = ParseLine(text.substr(at, end - at))) {
      mounts.push_back(std::move(*entry));
    }
    at = end + 1;
  }
  return mounts;
}

const MountEntry* FindMount(const std::vector<MountEntry>& mounts, std::string_view folder) {
  const MountEntry* best = nullptr;
  for (const MountEntry& mount : mounts) {
    if (!IsAncestorOrSelf(mount.mountPoint, folder)) continue;
    // Longer mount points win; with >=, a later mount on the same point replaces an earlier one.
    if (best == nullptr || mount.mountPoint.size() >= best->mountPoint.size()) best = &mount;
  }
  return best;
}

std::string SystemFileSystemName(std::string_view fsType, std::string_view fatVersion) {
  if (fsType == "vfat" || fsType == "msdos") {
    // Any other FAT version, an empty one included, is named FAT32.
    return fatVersion == "FAT12" || fatVersion == "FAT16" ? "FAT" : "FAT32";
  }
  if (fsType == "exfat") return "exFAT";
  if (fsType == "ntfs" || fsType == "ntfs3") return "NTFS";
  // For example, "ext4" gives "EXT4".
  return Upper(fsType);
}

LinuxVolumes::LinuxVolumes(std::string mountInfoPath) : mountInfoPath_(std::move(mountInfoPath)) {}

Result<TargetVolumeInfo> LinuxVolumes::TargetVolume(const std::string& path) {
  Result<std::string> folder = CanonicalFolder(path);
  if (!folder) return folder.error();
  std::ifstream in(mountInfoPath_);
  if (!in.is_open()) {
    return Error{.what = "cannot read the mount table",
                 .path = mountInfoPath_,
                 .offset = -1,
                 .sys = ErrnoError(errno)};
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<MountEntry> mounts = ParseMountInfo(text.str());
  const MountEntry* mount = FindMount(mounts, *folder);
  if (mount == nullptr) {
    return Error{.what = "no mount holds the folder", .path = *folder, .offset = -1, .sys = {}};
  }
  struct statvfs vfs {};
  if (::statvfs(folder->c_str(), &vfs) != 0) {
    return Error{
        .what = "cannot query free space", .path = *folder, .offset = -1, .sys = ErrnoError(errno)};
  }
  TargetVolumeInfo info;
  info.FileSystemName = MountFileSystemName(*mount);
  // Blocks free to unprivileged users times the fragment size: 1000 blocks of 4096 bytes give
  // 4096000.
  info.FreeBytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  return info;
}

}  // namespace kvt::linuxp
