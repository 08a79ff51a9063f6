/*
 * Works out what a run opens for a path given on the command line. GatherFacts asks stat and, for
 * a block device, sysfs or else the device itself. MapPath then turns those facts into a device
 * path, a kind and a range of 512-byte sectors.
 */
#include "cli/targetpath.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "disk/globaltypes.h"

namespace kvt::cli {

Result<RunPath> MapPath(const std::string& path, const PathFacts& facts) {
  RunPath run;
  switch (facts.type) {
    case PathFacts::Missing:
      // The stat error travels on, so the caller can tell why the path was refused.
      return Error{"", path, -1, facts.error};
    case PathFacts::Other:
      return Error{"", path, -1, {}};
    case PathFacts::Regular:
      run.devicePath = path;
      run.kind = dkPhysicalReded;
      // Integer division drops a partial last sector: a 1,000,000-byte file gives end 1953.
      run.end = facts.size / SectorSize;
      return run;
    case PathFacts::Block:
      break;
  }
  // A partition is opened through its whole disk, with its sysfs start and size in sectors giving
  // the range: start 2048 and size 4096 give 2048..6144.
  if (facts.device && facts.device->partition) {
    run.devicePath = "/dev/" + facts.device->disk;
    run.kind = dkPartition;
    run.start = facts.device->start;
    run.end = facts.device->start + facts.device->size;
    return run;
  }
  run.devicePath = path;
  run.kind = dkPhysicalReded;
  // Without sysfs data, the byte size from the device is turned into sectors.
  run.end = facts.device ? facts.device->size : facts.size / SectorSize;
  return run;
}

namespace {

// The size in bytes of a block device, or 0 when it cannot be learnt.
int64_t BlockDeviceSize(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  uint64_t bytes = 0;
  if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) bytes = 0;
  ::close(fd);
  return static_cast<int64_t>(bytes);
}

}  // namespace

PathFacts GatherFacts(const std::string& path) {
  PathFacts facts;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    facts.error = {errno, std::strerror(errno)};
    return facts;
  }
  if (S_ISREG(st.st_mode)) {
    facts.type = PathFacts::Regular;
    facts.size = st.st_size;
  } else if (S_ISBLK(st.st_mode)) {
    facts.type = PathFacts::Block;
    facts.device = linuxp::Sysfs().ByDevno(st.st_rdev);
    // Sysfs sizes are in sectors and are scaled to bytes here; without a sysfs record, the device
    // is asked, and 0 is used when that fails.
    facts.size = facts.device ? facts.device->size * SectorSize : BlockDeviceSize(path);
  } else {
    facts.type = PathFacts::Other;
  }
  return facts;
}

}  // namespace kvt::cli
