/*
 * Builds each dialog log line by joining or formatting a message string with the caller's
 * description, caption, path or size text.
 */
#include "imaging/dialoglines.h"

#include "disk/globaltypes.h"
#include "strings/formattext.h"

namespace kvt {

std::string CreateSourceLine(const KVTStrings& strings, const std::string& description) {
  return strings.strSSourceReded + ": " + description;
}

std::string CloneSourceLine(const KVTStrings& strings, const std::string& caption) {
  return strings.strSSourceReded + caption;
}

std::string CloneDestinationLine(const KVTStrings& strings, const std::string& caption) {
  return strings.strSDestReded + caption;
}

std::string LogFileChoiceLine(const KVTStrings& strings, bool ticked, const std::string& path) {
  // When ticked, the path is passed to the format unchanged as its only argument.
  return ticked ? FormatText(strings.strSWriteLogfile, path) : strings.strSdontWriteLogfile;
}

std::string VirtualChoiceLine(const KVTStrings& strings, bool ticked) {
  return ticked ? strings.strSVirtualNoWrite : strings.strSVirtualWrite;
}

std::string ValidPartitionsLine(const KVTStrings& strings, int64_t start, int64_t end,
                                const std::string& decimalSeparator) {
  // The size covers end − start sectors of SectorSize bytes, while the plain end number is
  // printed. For start 2048 and end 4096, the size text is for 2048 sectors and "4096" follows.
  return FormatText(strings.strSOnlytoLastPartitionSector,
                    SizeText((end - start) * SectorSize, decimalSeparator), std::to_string(end));
}

std::string WholeSourceLine(const KVTStrings& strings, int64_t sectorCount,
                            const std::string& decimalSeparator) {
  return FormatText(strings.strSCompleteSeletedReded,
                    SizeText(sectorCount * SectorSize, decimalSeparator));
}

}  // namespace kvt
