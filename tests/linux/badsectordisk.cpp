/*
 * Builds a real block device whose chosen sectors fail, for tests. Create checks for root,
 * /dev/fuse, /dev/loop-control and a whole-sector size, makes a temporary directory, then runs
 * MakeBacking, Mount and AttachLoop in that order, each using paths the step before it set. Mount
 * starts the kvt_badsector_fs fixture over the backing file and waits for its mount, and
 * AttachLoop puts a direct-I/O loop device over the served file. The fixture's bad-reads and
 * bad-writes control files let the lists change afterwards. The destructor undoes the steps in
 * reverse and skips any never reached, so a partly built disk is torn down too.
 */
#include "badsectordisk.h"

#include "loopdisk.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

// The process environment, handed to posix_spawn so the fixture runs with the same variables.
extern char** environ;

namespace kvt::test {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int64_t kSector = 512;
// Mount polls this long, and its timeout message names the same 10 s.
constexpr auto kMountTimeout = 10s;
// Bounds both the umount retries and each wait for the fixture to exit.
constexpr auto kExitTimeout = 5s;

// Reads errno, so it must be called straight after the failing call, before anything else can
// change it.
std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// Writes all of `bytes` at `offset`; false on any failure.
bool WriteAll(int fd, const char* bytes, size_t size, int64_t offset) {
  // pwrite may write less than asked, so the loop continues where it stopped; an interrupted call
  // is retried, and a zero return counts as failure so the loop cannot spin.
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A mounted directory lies on another device than its parent; false while either stat fails.
bool IsMountPoint(const std::string& path, const std::string& parent) {
  struct stat inner;
  struct stat outer;
  return stat(path.c_str(), &inner) == 0 && stat(parent.c_str(), &outer) == 0 &&
         inner.st_dev != outer.st_dev;
}

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Polls until the child exits or the timeout passes; true when it was reaped.
bool Reap(pid_t pid, std::chrono::milliseconds timeout) {
  // ECHILD means no such child is left to wait for, which counts as reaped; otherwise it checks
  // every 10 ms.
  const auto deadline = Clock::now() + timeout;
  do {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    std::this_thread::sleep_for(10ms);
  } while (Clock::now() < deadline);
  return false;
}

}  // namespace

// Single sectors still come out as n-n; an empty span gives an empty list.
std::string BadRunList(std::span<const BadRun> runs) {
  std::string list;
  for (const BadRun& r : runs) {
    if (!list.empty()) list += ',';
    list += std::to_string(r.first) + '-' + std::to_string(r.last);
  }
  return list;
}

std::vector<int64_t> BadRunSectors(std::span<const BadRun> runs) {
  std::vector<int64_t> sectors;
  for (const BadRun& r : runs) {
    // A run whose first lies past its last adds no sectors.
    for (int64_t s = r.first; s <= r.last; ++s) sectors.push_back(s);
  }
  return sectors;
}

std::string SectorPattern(int64_t sector) {
  char tag[16];
  // The tag is S plus seven digits, 8 characters, so 64 copies fill 512 bytes exactly; sectors
  // 10000000 apart share a tag.
  std::snprintf(tag, sizeof tag, "S%07lld", static_cast<long long>(sector % 10000000));
  std::string out;
  out.reserve(kSector);
  while (out.size() < static_cast<size_t>(kSector)) out += tag;
  out.resize(kSector);
  return out;
}

std::unique_ptr<BadSectorDisk> RequireBadSectorDisk(const BadSectorDiskOptions& options) {
  // Create is not attempted when RequireDevices refuses; a failing Create hands its reason to
  // Unavailable.
  if (!RequireDevices()) return nullptr;
  std::string why;
  std::unique_ptr<BadSectorDisk> disk = BadSectorDisk::Create(options, &why);
  if (!disk) Unavailable(why);
  return disk;
}

std::unique_ptr<BadSectorDisk> BadSectorDisk::Create(const BadSectorDiskOptions& options,
                                                     std::string* why) {
  // The checks needing no cleanup come before mkdtemp; once disk exists, returning null destroys
  // it and its destructor removes whatever the steps built.
  if (geteuid() != 0) {
    *why = "bad-sector disk needs root (FUSE mount and loop device)";
    return nullptr;
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0 || access("/dev/loop-control", R_OK | W_OK) != 0) {
    *why = Failed("bad-sector disk needs /dev/fuse and /dev/loop-control");
    return nullptr;
  }
  if (options.size_bytes <= 0 || options.size_bytes % kSector != 0) {
    *why = "bad-sector disk size must be a positive multiple of 512";
    return nullptr;
  }
  std::unique_ptr<BadSectorDisk> disk(new BadSectorDisk());
  // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array.
  char dir[] = "/tmp/kvt-badsector-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    *why = Failed("mkdtemp");
    return nullptr;
  }
  disk->dir_ = dir;
  disk->size_bytes_ = options.size_bytes;
  // The || chain stops at the first failing step, leaving *why as that step set it.
  if (!disk->MakeBacking(options, why) || !disk->Mount(options, why) || !disk->AttachLoop(why)) {
    return nullptr;
  }
  return disk;
}

bool BadSectorDisk::MakeBacking(const BadSectorDiskOptions& options, std::string* why) {
  backing_ = dir_ + "/backing.img";
  // O_EXCL refuses an existing file; ftruncate then gives a sparse file of the full size that
  // reads as zeros.
  const int fd = open(backing_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *why = Failed("create " + backing_);
    return false;
  }
  bool ok = ftruncate(fd, options.size_bytes) == 0;
  if (ok && options.fill_pattern) {
    std::string chunk;
    // Patterns gather in one chunk, written when it reaches 1 MiB or at the last sector, ending
    // where that sector ends: on a 4 MiB disk the first write comes after sector 2047 at 2048 ×
    // 512 − 1048576 = 0.
    for (int64_t s = 0; ok && s < options.size_bytes / kSector; ++s) {
      chunk += SectorPattern(s);
      if (chunk.size() >= (1u << 20) || (s + 1) * kSector == options.size_bytes) {
        ok = WriteAll(fd, chunk.data(), chunk.size(), (s + 1) * kSector - std::ssize(chunk));
        chunk.clear();
      }
    }
  }
  // Extents are written after the pattern, so they overwrite it; once ok is false no further write
  // is tried.
  for (const auto& extent : options.content) {
    ok = ok && WriteAll(fd, extent.bytes.data(), extent.bytes.size(), extent.offset);
  }
  if (!ok) *why = Failed("fill " + backing_);
  // A close error is only reported when nothing failed before, so the first reason survives.
  if (close(fd) != 0 && ok) {
    *why = Failed("close " + backing_);
    ok = false;
  }
  return ok;
}

bool BadSectorDisk::Mount(const BadSectorDiskOptions& options, std::string* why) {
  mount_point_ = dir_ + "/mnt";
  served_ = mount_point_ + "/disk";
  if (mkdir(mount_point_.c_str(), 0700) != 0) {
    *why = Failed("mkdir " + mount_point_);
    return false;
  }
  // -f keeps the fixture in the foreground, so the spawned pid is the file-system process that
  // Unmount later reaps or kills.
  std::vector<std::string> args = {KVT_BADSECTOR_FS,
                                   "--backing",
                                   backing_,
                                   "--bad=" + options.bad_reads,
                                   "--bad-writes=" + options.bad_writes,
                                   "--drop-writes=" + options.drop_writes,
                                   "--die-with-parent",
                                   mount_point_,
                                   "-f",
                                   "-s"};  // one thread: plenty for tests, and quiet
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // posix_spawn returns its error number instead of setting errno, hence strerror(rc).
  const int rc = posix_spawn(&fs_pid_, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    fs_pid_ = -1;
    *why = std::string("spawn " KVT_BADSECTOR_FS ": ") + std::strerror(rc);
    return false;
  }
  const auto deadline = Clock::now() + kMountTimeout;
  // If the fixture exits first it is reaped here and fs_pid_ cleared; on timeout fs_pid_ stays set
  // so Unmount still reaps or kills it, while mounted_ stays false and no umount is tried.
  while (!IsMountPoint(mount_point_, dir_)) {
    int status = 0;
    if (waitpid(fs_pid_, &status, WNOHANG) == fs_pid_) {
      fs_pid_ = -1;
      *why = "kvt_badsector_fs exited before mounting (status " + std::to_string(status) + ")";
      return false;
    }
    if (Clock::now() > deadline) {
      *why = "kvt_badsector_fs did not mount within 10 s";
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  mounted_ = true;
  return true;
}

bool BadSectorDisk::AttachLoop(std::string* why) {
  const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) {
    *why = Failed("open /dev/loop-control");
    return false;
  }
  const int file = open(served_.c_str(), O_RDWR | O_CLOEXEC);
  if (file < 0) {
    *why = Failed("open " + served_);
    close(control);
    return false;
  }
  // LOOP_CONFIGURE binds the file, the 512-byte logical block size and the flags in one call.
  struct loop_config config;
  std::memset(&config, 0, sizeof config);
  config.fd = static_cast<__u32>(file);
  config.block_size = kSector;
  // Autoclear detaches the device by itself should this process die.
  config.info.lo_flags = LO_FLAGS_DIRECT_IO | LO_FLAGS_AUTOCLEAR;
  // Other tests may grab the same free device between the two calls: retry.
  for (int attempt = 0; attempt < 20 && loop_fd_ < 0; ++attempt) {
    const int n = ioctl(control, LOOP_CTL_GET_FREE);
    // Failing to get a free number ends the retries; failing to open or configure that device
    // moves on to another.
    if (n < 0) {
      *why = Failed("LOOP_CTL_GET_FREE");
      break;
    }
    device_ = "/dev/loop" + std::to_string(n);
    loop_fd_ = open(device_.c_str(), O_RDWR | O_CLOEXEC);
    if (loop_fd_ < 0) {
      *why = Failed("open " + device_);
      continue;
    }
    if (ioctl(loop_fd_, LOOP_CONFIGURE, &config) != 0) {
      *why = Failed("LOOP_CONFIGURE " + device_);
      close(loop_fd_);
      loop_fd_ = -1;
    }
  }
  // Both descriptors are closed on every path; the configured loop device keeps its own hold on
  // the served file.
  close(file);
  close(control);
  if (loop_fd_ < 0) return false;
  // Without direct I/O the loop driver reads whole pages through the cache.
  const std::string dio = ReadFirstLine("/sys/block/" + device_.substr(5) + "/loop/dio");
  if (dio != "1") {
    *why = device_ + " did not enter direct-I/O mode (dio=" + dio + ")";
    return false;
  }
  return true;
}

bool BadSectorDisk::WriteControl(const char* name, const std::string& list, std::string* why) {
  const std::string path = mount_point_ + "/" + name;
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = Failed("open " + path);
    return false;
  }
  const std::string text = list.empty() ? " " : list;  // a zero-byte write never arrives
  // A partial write counts as failure, as does a list the fixture refuses.
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (!ok) *why = Failed("write " + path + " \"" + list + "\"");
  close(fd);
  return ok;
}

bool BadSectorDisk::SetBadReads(const std::string& list, std::string* why) {
  return WriteControl("bad-reads", list, why);
}

bool BadSectorDisk::SetBadWrites(const std::string& list, std::string* why) {
  return WriteControl("bad-writes", list, why);
}

std::string BadSectorDisk::ReadBacking(int64_t offset, size_t size) const {
  // Reads the backing file directly; empty when it cannot be opened or on error, shorter when the
  // range runs past its end.
  std::string out(size, '\0');
  const int fd = open(backing_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t n = pread(fd, out.data(), size, offset);
  close(fd);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

void BadSectorDisk::DetachLoop() {
  if (loop_fd_ < 0) return;
  // A failed LOOP_CLR_FD is only logged; the descriptor is closed and marked gone regardless.
  if (ioctl(loop_fd_, LOOP_CLR_FD) != 0) {
    std::fprintf(stderr, "%s\n", Failed("LOOP_CLR_FD " + device_).c_str());
  }
  close(loop_fd_);
  loop_fd_ = -1;
}

void BadSectorDisk::Unmount() {
  if (mounted_) {
    // The loop driver lets go of the served file asynchronously; retry while busy.
    const auto deadline = Clock::now() + kExitTimeout;
    // Retried every 20 ms while busy; any other error, or busy past kExitTimeout, falls back to a
    // lazy detach.
    while (umount2(mount_point_.c_str(), 0) != 0) {
      if (errno != EBUSY || Clock::now() > deadline) {
        std::fprintf(stderr, "%s; detaching\n", Failed("umount " + mount_point_).c_str());
        umount2(mount_point_.c_str(), MNT_DETACH);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    mounted_ = false;
  }
  if (fs_pid_ > 0) {
    // The fixture gets kExitTimeout to exit after the unmount, then SIGKILL and another wait.
    if (!Reap(fs_pid_, kExitTimeout)) {
      kill(fs_pid_, SIGKILL);
      Reap(fs_pid_, kExitTimeout);
    }
    fs_pid_ = -1;
  }
}

BadSectorDisk::~BadSectorDisk() {
  // The loop device goes first because it holds the served file inside the mount; files go before
  // their directories since rmdir needs them empty, and empty paths mark steps Create never
  // reached.
  DetachLoop();
  Unmount();
  if (!backing_.empty()) unlink(backing_.c_str());
  if (!mount_point_.empty()) rmdir(mount_point_.c_str());
  if (!dir_.empty()) rmdir(dir_.c_str());
}

}  // namespace kvt::test
