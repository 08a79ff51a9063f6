// Shared pieces of the restore and clone run tests: the run texts in
// English from the built-in catalogue, and sector contents that tell every
// sector apart.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/devicerun.h"
#include "strings/catalogue.h"
#include "strings/kvtstrings.h"
#include "strings/languagedispatcher.h"

namespace kvt::test {

inline DeviceRunTexts EnglishRunTexts() {
  auto catalogue = MessageCatalogue::LoadBuiltIn();
  EXPECT_TRUE(catalogue.ok()) << catalogue.error().Message();
  LanguageDispatcher languages;  // English
  KVTStrings strings;
  UpdateStrings(strings, *catalogue, languages);
  return LoadDeviceRunTexts(strings, *catalogue, languages);
}

// `count` sectors as a source holds them from sector `first` on: each
// sector starts with its own number and is filled with a pattern of it, so
// a sector copied to the wrong place or lost is seen.
inline std::vector<uint8_t> SectorPattern(int64_t first, int64_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 512);
  for (int64_t s = 0; s < count; ++s) {
    const int64_t sector = first + s;
    for (int64_t j = 0; j < 512; ++j) {
      bytes[static_cast<size_t>(s * 512 + j)] =
          j < 8 ? static_cast<uint8_t>(sector >> (8 * j)) : static_cast<uint8_t>(sector * 31 + j);
    }
  }
  return bytes;
}

// The bytes of sectors [first, first + count) of `bytes`.
inline std::vector<uint8_t> Sectors(const std::vector<uint8_t>& bytes, int64_t first,
                                    int64_t count) {
  return {bytes.begin() + first * 512, bytes.begin() + (first + count) * 512};
}

}  // namespace kvt::test
