// The fake's subtle behaviours that other tests rely on.
#include "platform/fake/fake_storage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace kvt::fake {
namespace {

const std::string kDisk = "/dev/fake0";
const std::string kFile = "/images/out.kvt";

// On a failed open the EXPECT records a non-fatal failure and nullptr is returned.
std::unique_ptr<IHandle> OpenOrDie(FakeStorage& storage, const std::string& path,
                                   Access access = Access::Read,
                                   Disposition disposition = Disposition::OpenExisting) {
  auto handle = storage.Open(path, OpenRequest{access, disposition});
  EXPECT_TRUE(handle.ok()) << path;
  return handle.ok() ? std::move(handle.value()) : nullptr;
}

TEST(FakeDisk, CachedReadStopsBeforeFirstBadSector) {
  FakeStorage storage;
  FakeDisk& disk = storage.AddDisk(kDisk, 16 * 512);
  disk.SetBytes(0, std::vector<uint8_t>(16 * 512, 0xAB));
  disk.AddBadSector(5);
  auto handle = OpenOrDie(storage, kDisk);
  std::vector<uint8_t> buffer(20 * 512, 0);
  ASSERT_TRUE(handle->Seek(3 * 512 + 100));
  // The seek lands at byte 1636 and the bad sector 5 starts at byte 2560, so the read stops after
  // 924 bytes, which is 2 * 512 - 100.
  EXPECT_EQ(handle->Read(buffer.data(), 8 * 512), 2 * 512 - 100);
  EXPECT_EQ(handle->LastError().code, EIO);
  // Index 923 is the last byte copied, and index 924 keeps the buffer's zero.
  EXPECT_EQ(buffer[2 * 512 - 101], 0xAB);
  EXPECT_EQ(buffer[2 * 512 - 100], 0);
  // At the bad sector itself nothing comes back.
  EXPECT_EQ(handle->Read(buffer.data(), 512), 0);
  EXPECT_EQ(handle->LastError().code, EIO);
  // Past it, reads work again and the error is cleared; the end gives a short read.
  ASSERT_TRUE(handle->Seek(6 * 512));
  // From sector 6 only 10 of the disk's 16 sectors remain, so the request for 20 sectors returns
  // 5120 bytes, and the error code is back to 0.
  EXPECT_EQ(handle->Read(buffer.data(), 20 * 512), 10 * 512);
  EXPECT_EQ(handle->LastError().code, 0);
}

TEST(FakeDisk, UncachedReadFailsOnlyTheBadUnit) {
  struct Case {
    int64_t logicalSector;
    int64_t from;
    int64_t returned;
    int errnoSeen;
  };
  // Sector 9 is bad; every read asks for 8192 bytes.
  const Case cases[] = {
      {512, 8 * 512, 512, EIO},  // sector 8 comes back, 9 fails
      {512, 10 * 512, 8192, 0},  // the sector after a bad one reads
      {4096, 0, 4096, EIO},      // the bad sector fails its whole 4096-byte unit
      {4096, 16 * 512, 8192, 0},
  };
  // With 4096-byte units, sectors 8 to 15 share the unit at bytes 4096 to 8191. Reading from 0
  // therefore returns only the first 4096 bytes, while reading from byte 8192 starts past that
  // unit.
  for (const Case& c : cases) {
    FakeStorage storage;
    FakeDisk& disk = storage.AddDisk(kDisk, 64 * 512);
    disk.SectorBytes = c.logicalSector;
    disk.AddBadSector(9);
    auto handle = OpenOrDie(storage, kDisk);
    std::vector<uint8_t> buffer(8192);
    EXPECT_EQ(handle->ReadUncached(c.from, buffer.data(), 8192), c.returned)
        << c.logicalSector << "@" << c.from;
    EXPECT_EQ(handle->LastError().code, c.errnoSeen) << c.logicalSector << "@" << c.from;
    // ReadUncached takes its own offset and is expected to leave the handle's position at 0.
    EXPECT_EQ(handle->Position(), 0);
  }
}

TEST(FakeStorage, ScriptedWriteFaults) {
  struct Case {
    const char* name;
    FaultScript script;
    int64_t writtenBeforeFault;  // of three writes of 1024 bytes
    int errnoSeen;
  };
  FaultScript third;
  // The first two calls succeed, which gives 2048 bytes before the third call fails.
  third.FailWriteCall = 3;
  third.WriteErrno = ENOSPC;
  FaultScript full;
  // The third write stores 452 of its 1024 bytes, which brings the file to the 2500-byte limit.
  full.SizeLimit = 2500;
  FaultScript badSector;
  // The expected 1536 is 3 * 512, so the second write stops after 512 of its bytes when it reaches
  // sector 3.
  badSector.FailWriteSector = 3;
  for (const Case& c :
       {Case{"third write call", third, 2048, ENOSPC}, Case{"size limit", full, 2500, ENOSPC},
        Case{"failing sector", badSector, 1536, EIO}}) {
    FakeStorage storage;
    storage.FileFaults(kFile) = c.script;
    auto handle = OpenOrDie(storage, kFile, Access::ReadWrite, Disposition::CreateAlways);
    const std::vector<uint8_t> block(1024, 0x5A);
    int64_t total = 0;
    int errnoSeen = 0;
    // The loop stops at the first nonzero errno, so later writes cannot hide the fault.
    for (int i = 0; i < 3 && errnoSeen == 0; ++i) {
      total += handle->Write(block.data(), 1024);
      errnoSeen = handle->LastError().code;
    }
    EXPECT_EQ(total, c.writtenBeforeFault) << c.name;
    EXPECT_EQ(errnoSeen, c.errnoSeen) << c.name;
    // The file must hold exactly the bytes the writes reported, including those of a partial
    // write.
    ASSERT_NE(storage.FileBytes(kFile), nullptr);
    EXPECT_EQ(static_cast<int64_t>(storage.FileBytes(kFile)->size()), c.writtenBeforeFault)
        << c.name;
  }
}

TEST(FakeStorage, VanishedDiskFailsOpenHandles) {
  FakeStorage storage;
  storage.AddDisk(kDisk, 4096);
  auto handle = OpenOrDie(storage, kDisk);
  // The handle opened before the disk vanished stays alive but must report ENODEV. Its size reads
  // as -1, and a new open fails.
  storage.VanishDisk(kDisk);
  uint8_t byte = 0;
  EXPECT_EQ(handle->Read(&byte, 1), 0);
  EXPECT_EQ(handle->LastError().code, ENODEV);
  EXPECT_EQ(handle->Size(), -1);
  EXPECT_FALSE(storage.Open(kDisk, {}).ok());
}

}  // namespace
}  // namespace kvt::fake
