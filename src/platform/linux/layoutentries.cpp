/*
 * Converts libblkid partition facts into layout records: sectors become byte offsets, type bytes
 * come from the MBR entry or the GPT type GUID, and a table id becomes a disk signature.
 */
#include "platform/linux/layoutentries.h"

#include <charconv>
#include <limits>
#include <string_view>

#include "platform/linux/gpttypes.h"

namespace kvt::linuxp {

PARTITION_INFORMATION ToLayoutEntry(const RawPartition& raw) {
  PARTITION_INFORMATION e{};
  e.StartingOffset = raw.start * 512;
  e.PartitionLength = raw.size * 512;
  constexpr int64_t kMax32 = std::numeric_limits<uint32_t>::max();
  // Example: start 2048 gives StartingOffset 1048576 and HiddenSectors 2048; any start past
  // 4294967295 is clamped to that value.
  e.HiddenSectors = static_cast<uint32_t>(raw.start > kMax32 ? kMax32 : raw.start);
  e.PartitionNumber = raw.extended || raw.partno < 0 ? 0 : static_cast<uint32_t>(raw.partno);
  // GPT entries keep BootIndicator at its zero initial value.
  if (raw.gpt) {
    e.PartitionType = GptTypeByte(raw.gptType, raw.fsVersion);
  } else {
    e.PartitionType = static_cast<uint8_t>(raw.mbrType & 0xFF);
    e.BootIndicator = (raw.flags & 0x80) != 0 ? 1 : 0;
  }
  return e;
}

uint32_t ParseDiskSignature(const std::string& tableType, const std::string& id) {
  if (tableType != "dos") return 0;
  std::string_view digits = id;
  if (digits.starts_with("0x")) digits.remove_prefix(2);
  // More than eight hex digits cannot fit 32 bits, so they are refused before parsing; from_chars
  // must then consume every digit, so "12g4" gives 0.
  if (digits.empty() || digits.size() > 8) return 0;
  uint32_t value = 0;
  const char* last = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), last, value, 16);
  if (ec != std::errc() || ptr != last) return 0;
  return value;
}

bool FillLayout(const std::vector<PARTITION_INFORMATION>& entries, uint32_t signature,
                REDED_LAYOUT_INFORMATION& out) {
  if (entries.size() > static_cast<size_t>(MaxLayoutEntries)) return false;
  out.PartitionCount = static_cast<uint32_t>(entries.size());
  out.Signature = signature;
  for (size_t i = 0; i < entries.size(); ++i) out.PartitionEntry[i] = entries[i];
  return true;
}

}  // namespace kvt::linuxp
