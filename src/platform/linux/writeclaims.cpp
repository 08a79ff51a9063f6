#include "platform/linux/writeclaims.h"

namespace kvt::linuxp {

std::vector<std::string> ClaimsFor(const SysBlockDevice& target,
                                   const std::vector<SysBlockDevice>& partitions,
                                   int64_t writeStart, int64_t writeEnd) {
  if (target.partition) return {target.name};
  bool wholeRange = writeEnd == 0 || (writeStart <= 0 && writeEnd >= target.size);
  if (wholeRange || partitions.empty()) return {target.name};
  std::vector<std::string> names;
  for (const SysBlockDevice& p : partitions) {
    if (p.start < writeEnd && writeStart < p.start + p.size) names.push_back(p.name);
  }
  return names;
}

}  // namespace kvt::linuxp
