/*
 * Answers volume queries for tests. Each path asked about is recorded. A non-zero FailErrno turns
 * the call into an error. Otherwise the longest ByFolder key covering the path supplies the
 * answer, or Default when none does.
 */
#include "platform/fake/fake_volumes.h"

#include <cstring>

namespace kvt::fake {

Result<TargetVolumeInfo> FakeVolumes::TargetVolume(const std::string& path) {
  queries_.push_back(path);
  if (FailErrno != 0) {
    return Error{.what = "cannot query the volume",
                 .path = path,
                 .offset = -1,
                 .sys = {FailErrno, std::strerror(FailErrno)}};
  }
  const TargetVolumeInfo* best = &Default;
  size_t bestLength = 0;
  for (const auto& [folder, info] : ByFolder) {
    // A folder covers the path only at a component boundary: "/mnt/usb" covers "/mnt/usb" and
    // "/mnt/usb/x.img" but not "/mnt/usb2".
    const bool inside =
        path.starts_with(folder) &&
        (path.size() == folder.size() || path[folder.size()] == '/' || folder.ends_with('/'));
    if (inside && folder.size() >= bestLength) {
      best = &info;
      bestLength = folder.size();
    }
  }
  return *best;
}

}  // namespace kvt::fake
