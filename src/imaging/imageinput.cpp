/*
 * Builds the errors used when reading an image. ImageFault wraps a content problem at a file
 * offset. ReadExactAt seeks, reads one span, and sorts a short read into end of file or system
 * failure.
 */
#include "imaging/imageinput.h"

#include <utility>

namespace kvt {

Error ImageFault(std::string what, const std::string& path, int64_t offset) {
  return Error{.what = std::move(what), .path = path, .offset = offset, .sys = {}};
}

Status ReadExactAt(IHandle& file, const std::string& path, int64_t offset, std::span<uint8_t> bytes,
                   std::string_view what) {
  if (!file.Seek(offset)) {
    return Error{.what = "cannot position at " + std::string(what),
                 .path = path,
                 .offset = offset,
                 .sys = file.LastError()};
  }
  const auto n = static_cast<int64_t>(bytes.size());
  const int64_t got = file.Read(bytes.data(), n);
  if (got == n) return {};
  const SysError sys = file.LastError();
  // A short count with no system error code and no negative result is treated as the end of the
  // file.
  if (sys.code != 0 || got < 0) {
    return Error{
        .what = "cannot read " + std::string(what), .path = path, .offset = offset, .sys = sys};
  }
  return ImageFault(std::string(what) + " runs past the end of the file", path, offset);
}

}  // namespace kvt
