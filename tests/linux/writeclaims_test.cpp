// Which devices a write range claims, on canned disks: sdx with partitions
// at 2048..10239 and 10240..18431 of 32768 sectors; sdy (MBR) with a
// primary at 2048..10239, an extended container at 10240..30719 (the
// kernel's node spans 2 sectors) holding logical partitions 5 at
// 12288..16383 and 6 at 18432..22527.
#include "platform/linux/writeclaims.h"

#include <gtest/gtest.h>

namespace kvt::linuxp {
namespace {

using Names = std::vector<std::string>;

SysBlockDevice Disk(const std::string& name) { return {name, name, false, 0, 0, 32768, false}; }

std::vector<SysBlockDevice> Parts() {
  return {{"sdx1", "sdx", true, 1, 2048, 8192, false},
          {"sdx2", "sdx", true, 2, 10240, 8192, false}};
}

std::vector<SysBlockDevice> MbrParts() {
  return {{"sdy1", "sdy", true, 1, 2048, 8192, false},
          {"sdy2", "sdy", true, 2, 10240, 2, false},
          {"sdy5", "sdy", true, 5, 12288, 4096, false},
          {"sdy6", "sdy", true, 6, 18432, 4096, false}};
}

const std::vector<ContainerExtent> kContainers = {{2, 10240, 20480}};

// A whole disk is claimed whole unless the range lies inside one
// partition: a write to the table or a gap could pull the ground from under
// any partition in use.
TEST(ClaimsFor, WholeDiskRanges) {
  struct Case {
    int64_t start, end;
    Names expected;
  } cases[] = {
      {0, 0, {"sdx"}},           // WriteEnd 0: the whole device
      {0, 32768, {"sdx"}},       // covers the disk exactly
      {0, 40000, {"sdx"}},       // and past it
      {2048, 10240, {"sdx1"}},   // exactly partition 1
      {18431, 18432, {"sdx2"}},  // last sector of partition 2
      {10239, 10241, {"sdx"}},   // straddles both
      {0, 2048, {"sdx"}},        // only the table and the gap before partition 1
      {18432, 32768, {"sdx"}},   // only the space after the partitions
      {1, 32768, {"sdx"}},       // all but sector 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClaimsFor(Disk("sdx"), Parts(), {}, c.start, c.end), c.expected)
        << c.start << ".." << c.end;
  }
}

TEST(ClaimsFor, ExtendedContainerClaimsItsLogicalPartitions) {
  struct Case {
    const char* name;
    SysBlockDevice target;
    int64_t start, end;
    Names expected;
  } cases[] = {
      {"the container node", MbrParts()[1], 0, 0, {"sdy2", "sdy5", "sdy6"}},
      {"a logical partition", MbrParts()[2], 0, 0, {"sdy5"}},
      {"a primary partition", MbrParts()[0], 0, 0, {"sdy1"}},
      {"disk range on the container's first sectors",
       Disk("sdy"),
       10240,
       10242,
       {"sdy2", "sdy5", "sdy6"}},
      {"disk range between two logical partitions",
       Disk("sdy"),
       16384,
       18432,
       {"sdy2", "sdy5", "sdy6"}},
      {"disk range inside a logical partition", Disk("sdy"), 18432, 18440, {"sdy6"}},
      {"disk range from the primary into the container", Disk("sdy"), 10000, 10300, {"sdy"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClaimsFor(c.target, MbrParts(), kContainers, c.start, c.end), c.expected) << c.name;
  }
}

TEST(ClaimsFor, PartitionAndUnpartitionedDiskClaimThemselves) {
  SysBlockDevice part = Parts()[1];
  EXPECT_EQ(ClaimsFor(part, Parts(), {}, 0, 16), Names{"sdx2"});
  EXPECT_EQ(ClaimsFor(Disk("sdx"), {}, {}, 100, 200), Names{"sdx"});
}

}  // namespace
}  // namespace kvt::linuxp
