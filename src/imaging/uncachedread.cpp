/*
 * A read-only storage wrapper: Open passes only reads of existing paths to the inner storage and
 * wraps the handle. The handle's Read keeps its own position and fetches a unit-aligned window
 * through ReadUncached, copying out the asked part. Writes and Remove fail.
 */
#include "imaging/uncachedread.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kvt {

namespace {

SysError Errno(int code) { return {code, std::strerror(code)}; }

}  // namespace

bool UncachedReadHandle::Seek(int64_t offset) {
  last_ = {};
  if (offset < 0) {
    last_ = Errno(EINVAL);
    return false;
  }
  pos_ = offset;
  return true;
}

int64_t UncachedReadHandle::Read(void* buffer, int64_t n) {
  last_ = {};
  if (n <= 0) return 0;
  // With unit 512, pos 700 and n 100 the window is 512 to 1024 and the copy starts 188 bytes in; a
  // unit below 1 counts as 1.
  const int64_t unit = std::max<int64_t>(inner_->UncachedUnit(), 1);
  const int64_t start = pos_ - pos_ % unit;
  const int64_t end = pos_ + n;
  const int64_t windowEnd = end % unit == 0 ? end : end - end % unit + unit;
  window_.resize(static_cast<size_t>(windowEnd - start));
  const int64_t got = inner_->ReadUncached(start, window_.data(), windowEnd - start);
  // A short window sets the error even when the asked bytes all arrived: 300 of 512 still yields
  // the 100 asked.
  if (got < windowEnd - start) last_ = inner_->LastError();
  const int64_t copied = std::clamp<int64_t>(got - (pos_ - start), 0, n);
  std::memcpy(buffer, window_.data() + (pos_ - start), static_cast<size_t>(copied));
  pos_ += copied;
  return copied;
}

int64_t UncachedReadHandle::Write(const void* /*buffer*/, int64_t /*n*/) {
  last_ = Errno(EBADF);
  return 0;
}

int64_t UncachedReadHandle::WriteUncached(int64_t /*offset*/, const void* /*buffer*/,
                                          int64_t /*n*/) {
  last_ = Errno(EBADF);
  return 0;
}

Result<std::unique_ptr<IHandle>> UncachedStorage::Open(const std::string& path,
                                                       const OpenRequest& request) {
  if (request.access != Access::Read || request.disposition != Disposition::OpenExisting) {
    return Error{"cannot open for writing", path, -1, Errno(EROFS)};
  }
  Result<std::unique_ptr<IHandle>> inner = inner_.Open(path, request);
  if (!inner) return inner.error();
  return std::unique_ptr<IHandle>(std::make_unique<UncachedReadHandle>(std::move(*inner)));
}

Status UncachedStorage::Remove(const std::string& path) {
  return Error{"cannot remove", path, -1, Errno(EROFS)};
}

}  // namespace kvt
