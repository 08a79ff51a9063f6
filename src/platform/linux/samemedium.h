// The check that the medium behind "\\.\PhysicalReded"N is still the one
// the drive list showed: every resolution of such a path notes the kernel
// device and its disk sequence number (sysfs "diskseq", raised by the
// kernel whenever a new medium appears in a device), and every later open
// of the path refuses when either changed since, until the drive lists are
// refreshed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/linux/drivescan.h"
#include "platform/result.h"

namespace kvt::linuxp {

// The medium a device node holds now.
struct MediumId {
  std::string device;    // kernel name, e.g. "loop3"
  std::string devno;     // "major:minor"
  int64_t diskseq = -1;  // -1 when the kernel does not report one
  bool operator==(const MediumId&) const = default;
};

// The medium at a block device node; nothing when the node is no block
// device sysfs knows.
std::optional<MediumId> IdentifyMedium(const DeviceDirs& dirs, const std::string& node);

// The text of the refusal when the drive behind a listed path changed.
inline constexpr const char* MediumChangedText =
    "the drive changed since the drive list was filled; refresh the drive list";

class MediumRecords {
 public:
  // Called for every open of a "\\.\PhysicalReded"N path once it resolved
  // to `node`, for reading and for writing alike. The first open notes the
  // medium found there; every later one compares it with the noted one and
  // fails with MediumChangedText when the device or its disk sequence
  // number differs or the medium is gone. A refusal keeps the old note, so
  // the path stays refused until Forget().
  Status Check(const DeviceDirs& dirs, const std::string& path, const std::string& node);
  // Forgets every note: the drive lists are being refreshed and learn the
  // media anew.
  void Forget() { seen_.clear(); }

 private:
  std::map<std::string, MediumId> seen_;
};

}  // namespace kvt::linuxp
