// The base of end-to-end tests on the sample disk: a loop disk laid out by
// SampleLayout with ext4 and FAT file systems filled from a fresh sample
// tree, in a scratch directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "loopdisk.h"

namespace kvt::test {

class SampleDiskTest : public ::testing::Test {
 protected:
  // Makes the sample disk, or marks the test skipped (failed when devices
  // are required) when devices or a tool the sample or the test needs are
  // missing; Ready() tells which.
  void SetUpSample(const std::vector<std::string>& moreTools = {}) {
    std::vector<std::string> tools = {"mkfs.ext4", "e2fsck", "mkfs.vfat", "fsck.vfat",
                                      "mcopy",     "diff",   "cmp",       "blockdev"};
    tools.insert(tools.end(), moreTools.begin(), moreTools.end());
    if (!RequireDevices() || !RequireTools(tools)) return;
    ASSERT_TRUE(scratch_.ok());
    std::string why;
    ASSERT_TRUE(MakeSampleTree(scratch_.dir(), &tree_, &why)) << why;
    source_ = RequireLoopDisk(kSampleDiskBytes, SampleLayout());
    if (!source_) return;
    ASSERT_TRUE(FillSampleDisk(*source_, tree_, &why)) << why;
  }

  bool Ready() const { return source_ != nullptr; }

  Scratch scratch_;
  SampleTree tree_;
  std::unique_ptr<LoopDisk> source_;
};

}  // namespace kvt::test
