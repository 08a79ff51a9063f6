/*
 * Pure string rules for device naming. ParseDevicePath classifies a path as plain, drive letter or
 * numbered physical drive. IsPhysicalDisk filters sysfs block entries and DiskNameLess orders
 * them, so OrderWholeDisks yields drives in drive-number order. AssignDriveLetters hands out
 * letters to candidates that hold a file system. DiskNameLess depends on CanonicalDiskName, which
 * turns letter suffixes into numbers, and on NaturalCompare, which compares digit runs
 * numerically.
 */
#include "platform/linux/devicenames.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <tuple>

namespace kvt::linuxp {
namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";
constexpr std::string_view kPhysical = "PhysicalReded";

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// "sd" + letters and its siblings: the letters count a0..z25, aa26, ...
// Rewrites the letter run as its decimal index so that the natural order
// below puts sdz before sdaa.
std::string CanonicalDiskName(const std::string& name) {
  for (std::string_view family : {"xvd", "sd", "vd", "hd"}) {
    // A bare family name such as "sd" has no letters and is left alone.
    if (!StartsWith(name, family) || name.size() == family.size()) continue;
    std::string_view rest = std::string_view(name).substr(family.size());
    if (!std::all_of(rest.begin(), rest.end(), IsLower)) continue;
    uint64_t index = 0;
    // Each letter counts from 1: "sda" gives "sd1", "sdz" gives "sd26", and "sdaa" gives 1*26+1 =
    // 27, so sdz sorts before sdaa.
    for (char c : rest) index = index * 26 + static_cast<uint64_t>(c - 'a' + 1);
    return std::string(family) + std::to_string(index);
  }
  return name;
}

// Compares digit runs as numbers and everything else character by character.
int NaturalCompare(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      size_t ie = i, je = j;
      while (ie < a.size() && IsDigit(a[ie])) ++ie;
      while (je < b.size() && IsDigit(b[je])) ++je;
      std::string_view da = a.substr(i, ie - i), db = b.substr(j, je - j);
      while (da.size() > 1 && da.front() == '0') da.remove_prefix(1);
      while (db.size() > 1 && db.front() == '0') db.remove_prefix(1);
      // After stripping, the longer run is the larger number: "10" is larger than "9".
      if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
      // With equal lengths, character order matches numeric order.
      if (int c = da.compare(db); c != 0) return c < 0 ? -1 : 1;
      i = ie;
      j = je;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
  if (i == a.size() && j == b.size()) return 0;
  // When one string is a prefix of the other, the shorter comes first: "sda" before "sda1".
  return i == a.size() ? -1 : 1;
}

bool IsLoop(const std::string& name) { return StartsWith(name, "loop"); }

}  // namespace

ParsedPath ParseDevicePath(const std::string& path) {
  ParsedPath parsed;
  if (!path.empty() && path.front() == '/') {
    parsed.kind = PathKind::Plain;
    return parsed;
  }
  // Anything neither absolute nor under the device prefix stays Invalid.
  if (!StartsWith(path, kDevicePrefix)) return parsed;
  std::string_view rest = std::string_view(path).substr(kDevicePrefix.size());
  // "\\.\c:" becomes Letter with letter 'C'. Any further character after the colon fails this
  // test.
  if (rest.size() == 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    parsed.kind = PathKind::Letter;
    parsed.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    return parsed;
  }
  if (!StartsWithNoCase(rest, kPhysical)) return parsed;
  std::string_view digits = rest.substr(kPhysical.size());
  // Only one or two digits are accepted, and then the range check below applies. "25" and "007"
  // are both refused.
  if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), IsDigit)) {
    return parsed;
  }
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  if (n > MaxPhysicalReded) return parsed;
  parsed.kind = PathKind::PhysicalReded;
  parsed.number = n;
  return parsed;
}

bool IsPhysicalDisk(const BlockEntry& entry) {
  if (entry.partition || entry.name.empty()) return false;
  // A name starting with any of these prefixes is never a physical drive.
  for (std::string_view skipped : {"ram", "zram", "sr", "fd", "dm-", "md"}) {
    if (StartsWith(entry.name, skipped)) return false;
  }
  // A loop device counts only while it is bound to a backing file.
  if (IsLoop(entry.name) && !entry.loopBacked) return false;
  return true;
}

bool DiskNameLess(const std::string& a, const std::string& b) {
  bool loopA = IsLoop(a), loopB = IsLoop(b);
  // When exactly one name is a loop device, the other comes first.
  if (loopA != loopB) return loopB;
  int c = NaturalCompare(CanonicalDiskName(a), CanonicalDiskName(b));
  // Names that compare equal naturally, such as "sda01" and "sda1", fall back to plain string
  // order so the sort still gets a strict order.
  return c != 0 ? c < 0 : a < b;
}

std::vector<std::string> OrderWholeDisks(const std::vector<BlockEntry>& entries) {
  std::vector<std::string> disks;
  for (const BlockEntry& e : entries) {
    if (IsPhysicalDisk(e)) disks.push_back(e.name);
  }
  std::sort(disks.begin(), disks.end(), DiskNameLess);
  return disks;
}

std::vector<std::pair<char, std::string>> AssignDriveLetters(
    std::vector<VolumeCandidate> candidates) {
  // Candidates without a recognised file system are dropped before sorting.
  std::erase_if(candidates, [](const VolumeCandidate& c) { return !c.filesystem; });
  auto key = [](const VolumeCandidate& c) {
    bool offDrive = c.driveNumber < 0;
    // false sorts before true, so the root device comes first and devices on a physical drive come
    // before those on none (driveNumber -1). Then drive and partition numbers decide.
    return std::make_tuple(!c.isRoot, offDrive, c.driveNumber, c.partitionNumber);
  };
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const VolumeCandidate& x, const VolumeCandidate& y) {
                     if (key(x) != key(y)) return key(x) < key(y);
                     // The name only breaks ties in the whole key.
                     return DiskNameLess(x.name, y.name);
                   });
  std::vector<std::pair<char, std::string>> letters;
  char letter = 'C';
  for (const VolumeCandidate& c : candidates) {
    // Letters C to Z give at most 24 assignments; any further candidates get none.
    if (letter > 'Z') break;
    letters.emplace_back(letter++, c.name);
  }
  return letters;
}

}  // namespace kvt::linuxp
