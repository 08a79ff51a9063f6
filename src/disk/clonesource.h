// The clone wizard's choices: the source range already chosen (which the
// list builders and tick rules leave out of the destination lists) and the
// destination, each as device path, kind and sector range.
#pragma once

#include <cstdint>
#include <string>

namespace kvt {

// A device range handed from a list entry to the clone dialog.
struct CloneRange {
  std::string DevicePath;
  uint8_t Kind = 0;         // TRededKind, 0 while nothing is chosen
  int64_t StartSector = 0;  // 512-byte sectors, end exclusive
  int64_t EndSector = 0;

  // Empty: empty path, kind 0, sectors 0 and 0.
  bool Empty() const {
    return DevicePath.empty() && Kind == 0 && StartSector == 0 && EndSector == 0;
  }
  bool operator==(const CloneRange&) const = default;
};

struct TCloneSource {
  CloneRange Source;
  CloneRange Destination;
  bool SourceChosen = false;
  bool DestChosen = false;

  void SetSource(const std::string& devicePath, uint8_t kind, int64_t start, int64_t end) {
    Source = CloneRange{devicePath, kind, start, end};
  }
  void SetDestination(const std::string& devicePath, uint8_t kind, int64_t start, int64_t end) {
    Destination = CloneRange{devicePath, kind, start, end};
  }
  // Empties source and destination and lowers both flags, as every wizard
  // start does.
  void Clear() { *this = TCloneSource{}; }
};

}  // namespace kvt
