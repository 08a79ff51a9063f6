// Exact reads from an image file, with errors that name what was read and
// where.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/storage.h"

namespace kvt {

// Reads exactly bytes.size() bytes at byte offset. A read cut short by the
// end of the file fails as "<what> runs past the end of the file"; one cut
// short by an error fails as "cannot read <what>" with the system's reason.
// The error's offset is `offset`.
Status ReadExactAt(IHandle& file, const std::string& path, int64_t offset, std::span<uint8_t> bytes,
                   std::string_view what);

// An error about the content of the image at path, at byte offset.
Error ImageFault(std::string what, const std::string& path, int64_t offset);

}  // namespace kvt
