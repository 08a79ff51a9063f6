/*
 * Maps the program's device paths to Linux node paths and records each successful mapping per
 * path. Plain paths pass through unchanged, physical-drive paths go through the drive node lookup,
 * and drive letters go through the scanned letter list. Exists stats whatever Resolve returns.
 * Remove takes only plain paths that name a regular file or a symbolic link.
 */
#include "platform/linux/linuxstorage.h"

#include <sys/stat.h>

#include "platform/linux/devicenames.h"
#include "platform/linux/uniquefd.h"

namespace kvt::linuxp {
namespace {

Error SysFailure(std::string what, const std::string& path, int code) {
  return Error{std::move(what), path, -1, ErrnoError(code)};
}

}  // namespace

LinuxStorage::LinuxStorage(DeviceDirs dirs) : dirs_(std::move(dirs)) {}

Result<std::string> LinuxStorage::Resolve(const std::string& path) {
  ParsedPath parsed = ParseDevicePath(path);
  std::optional<std::string> node;
  switch (parsed.kind) {
    case PathKind::Plain:
      node = path;
      break;
    case PathKind::PhysicalReded:
      node = PhysicalDriveNode(dirs_, parsed.number);
      break;
    case PathKind::Letter:
      // If several scanned entries carry the same letter, the last one wins.
      for (const auto& [letter, dev] : ScanDriveLetters(dirs_)) {
        if (letter == parsed.letter) node = dev;
      }
      break;
    case PathKind::Invalid:
      return SysFailure("not a device path", path, EINVAL);
  }
  // A failed resolution leaves resolved_ untouched, so ResolvedNode still returns the last
  // successful node for the path.
  if (!node) return SysFailure("no such drive", path, ENOENT);
  resolved_[path] = *node;
  return *node;
}

std::optional<std::string> LinuxStorage::ResolvedNode(const std::string& path) const {
  auto it = resolved_.find(path);
  if (it == resolved_.end()) return std::nullopt;
  return it->second;
}

bool LinuxStorage::Exists(const std::string& path) {
  Result<std::string> node = Resolve(path);
  struct stat st {};
  return node.ok() && ::stat(node->c_str(), &st) == 0;
}

Status LinuxStorage::Remove(const std::string& path) {
  if (ParseDevicePath(path).kind != PathKind::Plain) {
    return SysFailure("cannot delete a device", path, EINVAL);
  }
  struct stat st {};
  // lstat is used, so a symbolic link is itself removed rather than its target. Directories and
  // device nodes are refused.
  if (::lstat(path.c_str(), &st) != 0) return SysFailure("cannot delete", path, errno);
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    return SysFailure("not a regular file", path, EISDIR);
  }
  if (::unlink(path.c_str()) != 0) return SysFailure("cannot delete", path, errno);
  return {};
}

}  // namespace kvt::linuxp
