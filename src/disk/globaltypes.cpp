/*
 * Derives sector ranges from list records, formats byte counts as size texts, names partition type
 * codes and computes percentages. StartSector and EndSector share RecordExtent, which chooses the
 * byte extent by the record's kind, and both give 0 when a partition index lies past the layout.
 */
#include "disk/globaltypes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kvt {

bool EntryInUse(const PARTITION_INFORMATION& entry) {
  return entry.PartitionType != 0 && entry.PartitionNumber != 0;
}

namespace {

// The extent a record designates in bytes, and whether it has one. A
// partition index past the layout designates nothing.
bool RecordExtent(const TBigRededInformation& record, int64_t& offset, int64_t& length) {
  switch (record.Kind) {
    case dkPartition: {
      // This guards the index into the fixed PartitionEntry array.
      if (record.PartitionIndex >= MaxLayoutEntries) return false;
      const PARTITION_INFORMATION& entry = record.Layout.PartitionEntry[record.PartitionIndex];
      offset = entry.StartingOffset;
      length = entry.PartitionLength;
      return true;
    }
    case dkFloppy:
      offset = 0;
      // A floppy spans from byte 0 over the size its probe found.
      length = record.TotalBytes;
      return true;
    default:
      // Every kind other than partition and floppy uses the record's own partition information.
      offset = record.PartitionInfo.StartingOffset;
      length = record.PartitionInfo.PartitionLength;
      return true;
  }
}

}  // namespace

int64_t StartSector(const TBigRededInformation& record) {
  int64_t offset = 0;
  int64_t length = 0;
  return RecordExtent(record, offset, length) ? offset / SectorSize : 0;
}

int64_t EndSector(const TBigRededInformation& record) {
  int64_t offset = 0;
  int64_t length = 0;
  if (!RecordExtent(record, offset, length)) return 0;
  // Offset and length are divided separately, so a partial last sector of the length is dropped:
  // offset 1,048,576 with length 1,000 gives 2048 + 1 = 2049.
  return offset / SectorSize + length / SectorSize;
}

namespace {

// "%4.2f" of value, independent of the C locale, with separator for '.'.
std::string FixedTwoDecimals(long double value, std::string_view separator) {
  std::array<char, 64> digits{};
  const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                       std::chars_format::fixed, 2);
  // A failed conversion shows as "0.00".
  std::string text = ec == std::errc{} ? std::string(digits.data(), end) : std::string("0.00");
  if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
  const size_t point = text.find('.');
  // Fixed format writes exactly one '.', and it becomes the separator, so with "," the text 1.50
  // reads "1,50".
  if (point != std::string::npos) text.replace(point, 1, separator);
  return text;
}

}  // namespace

std::string SizeText(int64_t bytes, std::string_view decimalSeparator) {
  static constexpr std::array<std::string_view, 5> kUnits = {"  bytes ", " KBytes ", " MBytes ",
                                                             " GBytes ", " TBytes "};
  // The unit goes by the truncated quotient, the number by the exact one.
  size_t unit = 0;
  long double divisor = 1;
  // Example: 1,572,864 bytes gives quotient 1536, so unit 1; then quotient 1, so unit 2 with
  // divisor 1,048,576, then quotient 0. The text is "1.50 MBytes ". The unit stops at TBytes
  // however large the count.
  int64_t quotient = bytes / 1024;
  while (quotient > 0 && unit + 1 < kUnits.size()) {
    ++unit;
    divisor *= 1024;
    quotient /= 1024;
  }
  return FixedTwoDecimals(static_cast<long double>(bytes) / divisor, decimalSeparator) +
         std::string(kUnits[unit]);
}

std::string PartitionTypeName(uint8_t type) {
  switch (type) {
    case 0x01:
    case 0x11:
    case 0xC1:
      return "FAT12";
    case 0x04:
    case 0x06:
    case 0x0E:
    case 0x0F:
    case 0x14:
    case 0x16:
    case 0x1E:
    case 0xC4:
    case 0xC6:
    case 0xCE:
      return "FAT16";
    case 0x07:
      return "NTFS";
    case 0x0B:
    case 0x0C:
    case 0x1B:
    case 0x1C:
    case 0xCB:
    case 0xCC:
      return "FAT32";
    case 0x82:
      return "Linux Swap";
    case 0x83:
      return "Linux";
    case 0x85:
      return "Linux ext.";
    default:
      return "n/a";
  }
}

int Percent(int64_t done, int64_t total) {
  if (total <= 0) return 0;
  const long double share = static_cast<long double>(done) * 100 / static_cast<long double>(total);
  // A negative done gives 0, 150 of 100 is capped at 100, and 1 of 3 truncates to 33.
  if (!(share > 0)) return 0;
  return share >= 100 ? 100 : static_cast<int>(share);
}

}  // namespace kvt
