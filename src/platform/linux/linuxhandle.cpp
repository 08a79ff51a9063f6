#include "platform/linux/linuxhandle.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kvt::linuxp {
namespace {

constexpr int64_t kMaxChunk = int64_t{1} << 30;     // bytes per system call
constexpr int64_t kBounceBytes = int64_t{1} << 20;  // O_DIRECT bounce buffer

// Reads until n bytes, the end of the data or an error; EINTR is retried.
// err is the errno that stopped it, 0 otherwise.
int64_t ReadFully(int fd, char* buf, int64_t n, int64_t off, int& err) {
  int64_t done = 0;
  err = 0;
  while (done < n) {
    ssize_t r =
        ::pread(fd, buf + done, static_cast<size_t>(std::min(n - done, kMaxChunk)), off + done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      err = errno;
      break;
    }
    if (r == 0) break;
    done += r;
  }
  return done;
}

// Writes all n bytes unless an error stops it; a write that makes no
// progress counts as a full medium.
int64_t WriteFully(int fd, const char* buf, int64_t n, int64_t off, int& err) {
  int64_t done = 0;
  err = 0;
  while (done < n) {
    ssize_t r =
        ::pwrite(fd, buf + done, static_cast<size_t>(std::min(n - done, kMaxChunk)), off + done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      err = errno;
      break;
    }
    if (r == 0) {
      err = ENOSPC;
      break;
    }
    done += r;
  }
  return done;
}

// One pread, EINTR retried. O_DIRECT reads are not continued after a short
// read: that only happens at the end of the data.
int64_t ReadOnce(int fd, char* buf, int64_t n, int64_t off, int& err) {
  err = 0;
  ssize_t r;
  do {
    r = ::pread(fd, buf, static_cast<size_t>(n), off);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    err = errno;
    return 0;
  }
  return r;
}

}  // namespace

LinuxHandle::LinuxHandle(UniqueFd fd, std::vector<UniqueFd> claims, OpenedTarget target)
    : fd_(std::move(fd)), claims_(std::move(claims)), target_(std::move(target)) {
  int size = 0;
  if (target_.block && ::ioctl(fd_.get(), BLKSSZGET, &size) == 0 && size >= 512) unit_ = size;
  if (target_.block) {
    openBytes_ = LinuxHandle::Size();  // -1 when unknown: no later size comparison
    Clear();
  }
  const int flags = ::fcntl(fd_.get(), F_GETFL);
  writable_ = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

LinuxHandle::~LinuxHandle() { std::free(bounce_); }

bool LinuxHandle::Fail(int code) {
  err_ = ErrnoError(code);
  return false;
}

// A block device that went away reports size 0 (an unplugged disk, a
// detached loop device) or, shrunk, a size below the one it had when
// opened; reads and writes then end early or fail (EIO, ENOSPC) as if
// sectors were bad or the disk full.
// Returns ENODEV or ENXIO for those cases, 0 when the device is as it was.
int LinuxHandle::GoneCode() const {
  if (!target_.block || openBytes_ <= 0) return 0;
  uint64_t bytes = 0;
  if (::ioctl(fd_.get(), BLKGETSIZE64, &bytes) != 0) {
    return errno == ENODEV || errno == ENXIO ? ENODEV : 0;
  }
  if (bytes == 0) return ENODEV;
  return bytes < static_cast<uint64_t>(openBytes_) ? ENXIO : 0;
}

// Records why a transfer moved less than asked: the device gone, else the
// call's own error (none at the plain end of the data).
void LinuxHandle::FailShort(int err) {
  const int gone = GoneCode();
  if (gone != 0) err = gone;
  if (err != 0) Fail(err);
}

bool LinuxHandle::Seek(int64_t offset) {
  Clear();
  if (offset < 0) return Fail(EINVAL);
  pos_ = offset;
  return true;
}

int64_t LinuxHandle::Read(void* buffer, int64_t n) {
  Clear();
  if (n < 0) return Failed(EINVAL, 0);
  int err = 0;
  int64_t done = ReadFully(fd_.get(), static_cast<char*>(buffer), n, pos_, err);
  pos_ += done;
  if (done < n) FailShort(err);
  return done;
}

int64_t LinuxHandle::Write(const void* buffer, int64_t n) {
  Clear();
  if (n < 0) return Failed(EINVAL, 0);
  int err = 0;
  int64_t done = WriteFully(fd_.get(), static_cast<const char*>(buffer), n, pos_, err);
  pos_ += done;
  if (err != 0) Fail(err);
  return done;
}

bool LinuxHandle::Sync() {
  Clear();
  if (::fsync(fd_.get()) != 0) return Fail(errno);
  return true;
}

// The descriptor uncached reads go through: a second one opened with
// O_DIRECT, or the main one for a file whose file system has no O_DIRECT.
// -1 when it cannot be opened.
int LinuxHandle::DirectFd() {
  if (!directTried_) {
    directTried_ = true;
    direct_ = UniqueFd(::open(target_.node.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
    if (!direct_.valid() && (target_.block || errno != EINVAL)) {
      directTried_ = false;  // try again next time; the error is reported now
      return Failed(errno, -1);
    }
  }
  return direct_.valid() ? direct_.get() : fd_.get();
}

int64_t LinuxHandle::ReadUncached(int64_t offset, void* buffer, int64_t n) {
  Clear();
  if (offset < 0 || n < 0 || offset % unit_ != 0 || n % unit_ != 0) return Failed(EINVAL, 0);
  if (n == 0) return 0;
  int fd = DirectFd();
  if (fd < 0) return 0;
  char* out = static_cast<char*>(buffer);
  int err = 0;
  if (fd == fd_.get()) {
    int64_t done = ReadFully(fd, out, n, offset, err);
    if (done < n) FailShort(err);
    return done;
  }
  if (!Bounce()) return Failed(ENOMEM, 0);
  int64_t done = 0;
  while (done < n) {
    int64_t want = std::min(n - done, bounceSize_);
    int64_t got = ReadOnce(fd, static_cast<char*>(bounce_), want, offset + done, err);
    std::memcpy(out + done, bounce_, static_cast<size_t>(got));
    done += got;
    if (got < want) {
      FailShort(err);
      break;
    }
  }
  return done;
}

// The aligned buffer direct transfers go through, allocated on first use.
bool LinuxHandle::Bounce() {
  if (bounce_ != nullptr) return true;
  const auto align = static_cast<size_t>(std::max<int64_t>(unit_, 4096));
  bounceSize_ = std::max(kBounceBytes, unit_);
  if (posix_memalign(&bounce_, align, static_cast<size_t>(bounceSize_)) == 0) return true;
  bounce_ = nullptr;
  return false;
}

// The descriptor direct writes go through, opened on first use; -1 when
// the target refuses direct I/O, and writes then go through the cache.
int LinuxHandle::DirectWriteFd() {
  if (!directWriteTried_) {
    directWriteTried_ = true;
    directWrite_ = UniqueFd(::open(target_.node.c_str(), O_WRONLY | O_DIRECT | O_CLOEXEC));
  }
  return directWrite_.valid() ? directWrite_.get() : -1;
}

// Writes through `fd` (opened with O_DIRECT) from the aligned buffer.
int64_t LinuxHandle::WriteDirect(int fd, int64_t offset, const char* in, int64_t n, int& err) {
  err = 0;
  if (!Bounce()) {
    err = ENOMEM;
    return 0;
  }
  int64_t done = 0;
  while (done < n && err == 0) {
    const int64_t want = std::min(n - done, bounceSize_);
    std::memcpy(bounce_, in + done, static_cast<size_t>(want));
    done += WriteFully(fd, static_cast<const char*>(bounce_), want, offset + done, err);
  }
  return done;
}

// Writes through the cache and waits until the data is on the medium; a
// failed flush leaves nothing counted as written.
int64_t LinuxHandle::WriteAndFlush(int64_t offset, const char* in, int64_t n, int& err) {
  int64_t done = WriteFully(fd_.get(), in, n, offset, err);
  if (err == 0 && ::fdatasync(fd_.get()) != 0) {
    err = errno;
    done = 0;
  }
  return done;
}

int64_t LinuxHandle::WriteUncached(int64_t offset, const void* buffer, int64_t n) {
  Clear();
  // The direct descriptor is a second open: only a handle opened for
  // writing (and so holding its claims) may write through it.
  if (!writable_) return Failed(EBADF, 0);
  if (offset < 0 || n < 0) return Failed(EINVAL, 0);
  if (n == 0) return 0;
  const char* in = static_cast<const char*>(buffer);
  int err = 0;
  const int fd = offset % unit_ == 0 && n % unit_ == 0 ? DirectWriteFd() : -1;
  if (fd >= 0) {
    const int64_t done = WriteDirect(fd, offset, in, n, err);
    // EINVAL before anything was written: this file system wants another
    // alignment; such a write goes through the cache instead.
    if (err != EINVAL || done != 0) {
      if (err != 0) FailShort(err);
      return done;
    }
  }
  const int64_t done = WriteAndFlush(offset, in, n, err);
  if (err != 0) FailShort(err);
  return done;
}

int64_t LinuxHandle::Size() {
  Clear();
  if (target_.block) {
    uint64_t bytes = 0;
    if (::ioctl(fd_.get(), BLKGETSIZE64, &bytes) != 0) return Failed(errno, -1);
    if (bytes > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return Failed(EOVERFLOW, -1);
    return static_cast<int64_t>(bytes);
  }
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return Failed(errno, -1);
  return st.st_size;
}

// Bytes of the whole disk the device belongs to; -1 on failure.
int64_t LinuxHandle::WholeDiskBytes() {
  if (!target_.block || !target_.sys || !target_.sys->partition) return Size();
  std::optional<SysBlockDevice> disk = Sysfs(target_.sysDir).ByName(target_.sys->disk);
  if (!disk) return Failed(ENODEV, -1);
  return disk->size * 512;
}

}  // namespace kvt::linuxp
