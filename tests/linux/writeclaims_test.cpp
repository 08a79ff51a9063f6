// Which devices a write range claims, on a canned disk: partitions at
// 2048..10239 and 10240..18431 of a 32768-sector disk.
#include "platform/linux/writeclaims.h"

#include <gtest/gtest.h>

namespace kvt::linuxp {
namespace {

SysBlockDevice Disk() { return {"sdx", "sdx", false, 0, 0, 32768, false}; }

std::vector<SysBlockDevice> Parts() {
  return {{"sdx1", "sdx", true, 1, 2048, 8192, false},
          {"sdx2", "sdx", true, 2, 10240, 8192, false}};
}

TEST(ClaimsFor, WholeDiskRanges) {
  using Names = std::vector<std::string>;
  struct Case {
    int64_t start, end;
    Names expected;
  } cases[] = {
      {0, 0, {"sdx"}},                   // WriteEnd 0: the whole device
      {0, 32768, {"sdx"}},               // covers the disk exactly
      {0, 40000, {"sdx"}},               // and past it
      {2048, 10240, {"sdx1"}},           // exactly partition 1
      {10239, 10241, {"sdx1", "sdx2"}},  // straddles both
      {18431, 18432, {"sdx2"}},          // last sector of partition 2
      {0, 2048, {}},                     // only the gap before partition 1
      {18432, 32768, {}},                // only the space after the partitions
      {1, 32768, {"sdx1", "sdx2"}},      // all but sector 0 is not the whole disk
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClaimsFor(Disk(), Parts(), c.start, c.end), c.expected) << c.start << ".." << c.end;
  }
}

TEST(ClaimsFor, PartitionAndUnpartitionedDiskClaimThemselves) {
  SysBlockDevice part = Parts()[1];
  EXPECT_EQ(ClaimsFor(part, {}, 0, 16), std::vector<std::string>{"sdx2"});
  EXPECT_EQ(ClaimsFor(Disk(), {}, 100, 200), std::vector<std::string>{"sdx"});
}

}  // namespace
}  // namespace kvt::linuxp
