// Pure conversion of partition table facts (as libblkid reports them) into
// the layout record the disk queries return.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/disk_records.h"

namespace kvt::linuxp {

// One partition as the table describes it. Sectors are 512-byte units.
struct RawPartition {
  int64_t start = 0;
  int64_t size = 0;
  int partno = 0;
  bool gpt = false;       // entry of a GPT; else of an MBR
  int mbrType = 0;        // MBR type byte
  std::string gptType;    // GPT type GUID
  std::string fsVersion;  // FAT variant found inside ("FAT32", ...), may be empty
  uint64_t flags = 0;     // MBR: boot indicator byte
  bool extended = false;  // an MBR extended container
};

// The layout entry of one partition: offsets in bytes, HiddenSectors the
// start sector (saturated at 32 bits), extended containers numbered 0.
PARTITION_INFORMATION ToLayoutEntry(const RawPartition& raw);

// The disk signature of a table from libblkid's table id: the MBR's
// "1234abcd" (or "0x1234abcd") as a number, 0 for GPT or an id that does
// not parse.
uint32_t ParseDiskSignature(const std::string& tableType, const std::string& id);

// Writes count, signature and the entries into out, leaving entries past
// them as they are. False, with out untouched, for more than
// MaxLayoutEntries entries.
bool FillLayout(const std::vector<PARTITION_INFORMATION>& entries, uint32_t signature,
                REDED_LAYOUT_INFORMATION& out);

}  // namespace kvt::linuxp
