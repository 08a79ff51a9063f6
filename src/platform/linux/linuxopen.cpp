// Opening existing devices and files, with the exclusive claims that keep
// writes out of mounted or otherwise busy partitions.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <optional>

#include "platform/linux/blkidprobe.h"
#include "platform/linux/devicenames.h"
#include "platform/linux/linuxhandle.h"
#include "platform/linux/linuxstorage.h"
#include "platform/linux/writeclaims.h"

namespace kvt::linuxp {
namespace {

constexpr unsigned kFloppyMajor = 2;

using HandleResult = Result<std::unique_ptr<IHandle>>;

Error Failure(std::string what, const std::string& path, int code) {
  return Error{std::move(what), path, -1, ErrnoError(code)};
}

// The path an error names: the node, with the device path it came from.
std::string Where(const std::string& path, const std::string& node) {
  return path == node ? node : node + " (" + path + ")";
}

HandleResult MakeHandle(UniqueFd fd, std::vector<UniqueFd> claims, OpenedTarget target) {
  return HandleResult(
      std::make_unique<LinuxHandle>(std::move(fd), std::move(claims), std::move(target)));
}

// A fresh or emptied regular file, locked against a second writer.
HandleResult CreateNewFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd.valid()) return Failure("cannot create", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Failure("cannot create", path, errno);
  if (!S_ISREG(st.st_mode)) return Failure("not a regular file", path, EEXIST);
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    int code = errno;
    return Failure(code == EWOULDBLOCK ? "file is in use" : "cannot lock", path, code);
  }
  // Emptied only once the lock is held, so a file another writer holds is
  // never truncated under it.
  if (::ftruncate(fd.get(), 0) != 0) return Failure("cannot empty", path, errno);
  OpenedTarget target;
  target.node = path;
  return MakeHandle(std::move(fd), {}, std::move(target));
}

// The partition of disk that another holder keeps busy (mounted, swap,
// LVM, RAID), or empty when none does.
std::string BusyPartition(const DeviceDirs& dirs, const std::string& disk) {
  for (const SysBlockDevice& p : Sysfs(dirs.sys).Partitions(disk)) {
    std::string node = dirs.dev + "/" + p.name;
    UniqueFd probe(::open(node.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC));
    if (!probe.valid() && errno == EBUSY) return node;
  }
  return {};
}

Error ClaimFailure(const DeviceDirs& dirs, const OpenedTarget& t, const std::string& node,
                   int code) {
  if (code != EBUSY) return Failure("cannot open for writing", node, code);
  bool wholeDisk = node == t.node && (!t.sys || !t.sys->partition);
  if (!wholeDisk) return Failure("partition is mounted or in use", node, code);
  // The disk itself is refused while any of its partitions is held: name
  // that partition, which is what the user can act on.
  std::string busy = t.sys ? BusyPartition(dirs, t.sys->disk) : std::string();
  if (!busy.empty()) return Failure("partition is mounted or in use", busy, code);
  return Failure("drive is mounted or in use", node, code);
}

// A device the kernel keeps read-only (a write-protected card, a loop
// device attached read-only) takes no write at all: refused with the
// system's reason before anything is claimed or written.
std::optional<Error> ReadOnlyRefusal(const std::string& node) {
  UniqueFd fd(::open(node.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return Failure("cannot open for writing", node, errno);
  int readOnly = 0;
  if (::ioctl(fd.get(), BLKROGET, &readOnly) == 0 && readOnly != 0) {
    return Failure("cannot open for writing", node, EROFS);
  }
  return std::nullopt;
}

// The extended partitions of the disk's table, with the area each spans;
// none when the table cannot be read.
std::vector<ContainerExtent> TableContainers(const DeviceDirs& dirs, const std::string& disk) {
  UniqueFd fd(::open((dirs.dev + "/" + disk).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return {};
  std::optional<PartitionTable> table = ReadPartitionTable(fd.get());
  std::vector<ContainerExtent> containers;
  if (!table) return containers;
  for (const RawPartition& p : table->partitions) {
    if (p.extended) containers.push_back({p.partno, p.start, p.size});
  }
  return containers;
}

// Opens a block device for writing: every claimed device with O_EXCL,
// the target itself read-write (with O_EXCL when it is among the claims).
HandleResult OpenBlockForWriting(const DeviceDirs& dirs, OpenedTarget t, const OpenRequest& req) {
  if (req.WriteStart < 0 || req.WriteEnd < 0 ||
      (req.WriteEnd != 0 && req.WriteEnd < req.WriteStart)) {
    return Failure("invalid write range", t.node, EINVAL);
  }
  if (std::optional<Error> refused = ReadOnlyRefusal(t.node)) return *refused;
  std::vector<std::string> names{std::string()};  // "": the target itself
  if (t.sys) {
    names = ClaimsFor(*t.sys, Sysfs(dirs.sys).Partitions(t.sys->disk),
                      TableContainers(dirs, t.sys->disk), req.WriteStart, req.WriteEnd);
  }
  UniqueFd main;
  std::vector<UniqueFd> claims;
  for (const std::string& name : names) {
    bool self = name.empty() || name == t.sys->name;
    std::string node = self ? t.node : dirs.dev + "/" + name;
    int flags = (self ? O_RDWR : O_RDONLY) | O_EXCL | O_CLOEXEC;
    UniqueFd fd(::open(node.c_str(), flags));
    if (!fd.valid()) return ClaimFailure(dirs, t, node, errno);
    (self ? main : claims.emplace_back()) = std::move(fd);
  }
  if (!main.valid()) {
    main = UniqueFd(::open(t.node.c_str(), O_RDWR | O_CLOEXEC));
    if (!main.valid()) return Failure("cannot open for writing", t.node, errno);
  }
  return MakeHandle(std::move(main), std::move(claims), std::move(t));
}

}  // namespace

HandleResult LinuxStorage::Open(const std::string& path, const OpenRequest& request) {
  if (request.disposition == Disposition::CreateAlways &&
      ParseDevicePath(path).kind != PathKind::Plain) {
    return Failure("cannot create a file on a device path", path, EINVAL);
  }
  Result<std::string> resolved = Resolve(path);
  if (!resolved) return resolved.error();
  const std::string& node = *resolved;
  if (request.disposition == Disposition::CreateAlways) return CreateNewFile(node);
  bool write = request.access == Access::ReadWrite;
  if (ParseDevicePath(path).kind == PathKind::PhysicalReded) {
    if (Status same = media_.Check(dirs_, path, node); !same) return same.error();
  }
  struct stat st {};
  if (::stat(node.c_str(), &st) != 0) return Failure("cannot open", Where(path, node), errno);
  OpenedTarget target;
  target.node = node;
  target.devDir = dirs_.dev;
  target.sysDir = dirs_.sys;
  if (S_ISDIR(st.st_mode)) {
    return Failure("is a directory, not a disk or regular file", Where(path, node), EISDIR);
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    // No system call failed: the reason is the kind of file.
    return Error{std::string("is a ") +
                     (S_ISFIFO(st.st_mode)   ? "FIFO"
                      : S_ISSOCK(st.st_mode) ? "socket"
                      : S_ISCHR(st.st_mode)  ? "character device"
                                             : "special file") +
                     ", not a disk or regular file",
                 Where(path, node),
                 -1,
                 {}};
  }
  if (S_ISBLK(st.st_mode)) {
    target.block = true;
    target.floppy = major(st.st_rdev) == kFloppyMajor;
    target.sys = Sysfs(dirs_.sys).ByDevno(st.st_rdev);
    if (write) return OpenBlockForWriting(dirs_, std::move(target), request);
  }
  UniqueFd fd(::open(node.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC));
  if (!fd.valid()) return Failure("cannot open", Where(path, node), errno);
  return MakeHandle(std::move(fd), {}, std::move(target));
}

}  // namespace kvt::linuxp
