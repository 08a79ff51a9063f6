// Target volumes for tests: answers set per folder, a default for every
// other path, failures on demand, and a record of the paths asked about.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/volumes.h"

namespace kvt::fake {

class FakeVolumes final : public IVolumes {
 public:
  // The answer for paths without a folder of their own below.
  TargetVolumeInfo Default{"NTFS", int64_t{1} << 40};
  // Answers by folder prefix ("/mnt/usb" serves "/mnt/usb/x.img"); the
  // longest matching folder wins.
  std::map<std::string, TargetVolumeInfo> ByFolder;
  // When non-zero, every query fails with this errno.
  int FailErrno = 0;

  Result<TargetVolumeInfo> TargetVolume(const std::string& path) override;

  const std::vector<std::string>& Queries() const { return queries_; }

 private:
  std::vector<std::string> queries_;
};

}  // namespace kvt::fake
