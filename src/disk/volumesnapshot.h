// The lettered volumes as one list fill sees them. A fill reads the
// drive-letter mask once, and asks about each letter's volume (its device
// node, volume information, drive type and probe) at most once, when its
// search first needs the answer. A fill makes one at its start and drops
// it at its end, so every fill probes afresh and nothing outlives it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "disk/harddrive.h"
#include "platform/drives.h"
#include "platform/storage.h"

namespace kvt {

inline constexpr int LetterCount = 26;

// "X:\" and "\\.\X:" of letter 0 (A:) to 25 (Z:).
std::string LetterRootPath(int letter);
std::string LetterVolumePath(int letter);

class VolumeSnapshot {
 public:
  VolumeSnapshot(IStorage& storage, IDriveLetters& letters)
      : storage_(storage), letters_(letters) {}

  // The drive-letter mask, bit 0 = A:.
  uint32_t Mask();
  // The platform's device node of the letter's volume ("/dev/sdb2"); empty
  // when the platform names none.
  const std::string& Node(int letter);
  // Whether the letter's volume information can be read (a medium with a
  // recognised file system).
  bool Available(int letter);
  uint32_t Type(int letter);
  // The probe of the letter's volume device: through its node when the
  // platform names one, else through "\\.\X:".
  const THardReded& Probe(int letter);
  // The probe of a volume the lists show (available, removable or fixed,
  // with a size); nullptr for any other letter.
  const THardReded* Listed(int letter);

 private:
  struct Letter {
    std::optional<std::string> node;
    std::optional<bool> available;
    std::optional<uint32_t> type;
    std::unique_ptr<THardReded> probe;
  };

  IStorage& storage_;
  IDriveLetters& letters_;
  std::optional<uint32_t> mask_;
  std::array<Letter, LetterCount> volumes_;
};

}  // namespace kvt
