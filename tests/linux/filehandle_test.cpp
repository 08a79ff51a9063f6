// The Linux backend on regular files: a file acts as a whole drive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <vector>

#include "loopdisk.h"
#include "platform/linux/linuxstorage.h"
#include "tempdir.h"

namespace kvt::linuxp {
namespace {

namespace fs = std::filesystem;

// Fixture that opens files through LinuxStorage in a fresh temporary directory; each test makes
// its own files under dir_, so no test depends on another's files.
class FileHandle : public ::testing::Test {
 protected:
  // Fails the test before it runs if the temporary directory could not be made, since every path
  // below is built from it.
  void SetUp() override { ASSERT_TRUE(temp_.ok()); }

  // A file of n bytes where byte i is i mod 251.
  std::string MakeFile(const std::string& name, size_t n) {
    std::string path = dir_ + "/" + name;
    std::vector<char> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 251);
    // The temporary ofstream flushes and closes at the end of this statement, so the file is
    // complete before the path is returned.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(n));
    return path;
  }

  // Records a non-fatal failure with the storage's message and returns nullptr when the open
  // fails, so callers can follow it with ASSERT_TRUE on the pointer.
  std::unique_ptr<IHandle> Open(const std::string& path, Access access = Access::Read,
                                Disposition d = Disposition::OpenExisting) {
    OpenRequest req;
    req.access = access;
    req.disposition = d;
    auto h = storage_.Open(path, req);
    if (!h.ok()) {
      ADD_FAILURE() << h.error().Message();
      return nullptr;
    }
    return std::move(h.value());
  }

  // temp_ must stay declared before dir_: members are built in declaration order, and dir_ reads
  // temp_.path().
  test::TempDir temp_{"kvt-files"};
  const std::string dir_ = temp_.path();
  LinuxStorage storage_;
};

// Worked numbers: at position 512 a request for 600 bytes of a 1000-byte file returns 1000 - 512 =
// 488, and the first byte is 512 mod 251 = 10; at the end a read returns 0 with no error, while a
// negative seek fails with EINVAL.
TEST_F(FileHandle, ReadStopsCleanlyAtTheEnd) {
  std::string path = MakeFile("a.img", 1000);
  auto h = Open(path);
  ASSERT_TRUE(h);
  std::vector<char> buf(600);
  ASSERT_TRUE(h->Seek(512));
  EXPECT_EQ(h->Read(buf.data(), 600), 488);
  EXPECT_EQ(h->LastError().code, 0);
  EXPECT_EQ(buf[0], static_cast<char>(512 % 251));
  EXPECT_EQ(h->Position(), 1000);
  EXPECT_EQ(h->Read(buf.data(), 10), 0);
  EXPECT_EQ(h->LastError().code, 0);
  EXPECT_FALSE(h->Seek(-1));
  EXPECT_EQ(h->LastError().code, EINVAL);
}

// A refused write returns 0, sets EBADF with a non-empty text and leaves the position at 0.
TEST_F(FileHandle, WriteThroughReadOnlyHandleFailsWithTheSystemError) {
  auto h = Open(MakeFile("ro.img", 1024));
  ASSERT_TRUE(h);
  char byte = 1;
  EXPECT_EQ(h->Write(&byte, 1), 0);
  EXPECT_EQ(h->LastError().code, EBADF);
  EXPECT_FALSE(h->LastError().text.empty());
  EXPECT_EQ(h->Position(), 0);
  // The next successful call clears the error.
  EXPECT_EQ(h->Read(&byte, 1), 1);
  EXPECT_EQ(h->LastError().code, 0);
  // Nor does a write through to the medium get past the read-only open.
  const std::string sector(512, 'x');
  EXPECT_EQ(h->WriteUncached(0, sector.data(), 512), 0);
  EXPECT_EQ(h->LastError().code, EBADF);
  std::ifstream in(dir_ + "/ro.img", std::ios::binary);
  // Byte 0 of the file was 0 mod 251 = 0, so any other value means the uncached write got through.
  EXPECT_EQ(in.get(), 0) << "the file was written";
}

// CreateAlways empties the 5000-byte file; a second CreateAlways while the first handle is open is
// refused as in use and must not truncate the 3 bytes already synced; once the handle is released
// the same open succeeds and empties the file again.
TEST_F(FileHandle, CreateAlwaysReplacesAndIsExclusive) {
  std::string path = MakeFile("new.img", 5000);
  auto h = Open(path, Access::ReadWrite, Disposition::CreateAlways);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->Size(), 0);
  EXPECT_EQ(h->Write("abc", 3), 3);
  EXPECT_TRUE(h->Sync());

  OpenRequest again;
  again.access = Access::ReadWrite;
  again.disposition = Disposition::CreateAlways;
  auto second = storage_.Open(path, again);
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.error().Message().find("in use"), std::string::npos);
  EXPECT_EQ(fs::file_size(path), 3u);  // not truncated by the refused open

  h.reset();
  auto third = Open(path, Access::ReadWrite, Disposition::CreateAlways);
  ASSERT_TRUE(third);
  EXPECT_EQ(fs::file_size(path), 0u);
}

// Each case names the errno the open must report, and the message must quote the path it was
// given.
TEST_F(FileHandle, OpenFailures) {
  struct Case {
    std::string path;
    Disposition disposition;
    int code;
  } cases[] = {
      {dir_ + "/missing.img", Disposition::OpenExisting, ENOENT},
      {"relative.img", Disposition::OpenExisting, EINVAL},
      {R"(\\.\PhysicalReded25)", Disposition::OpenExisting, EINVAL},
      {dir_, Disposition::OpenExisting, EISDIR},
      {R"(\\.\PhysicalReded0)", Disposition::CreateAlways, EINVAL},
      {dir_, Disposition::CreateAlways, EISDIR},
      {dir_ + "/no/such/dir/x.img", Disposition::CreateAlways, ENOENT},
  };
  for (const Case& c : cases) {
    OpenRequest req;
    // A create needs write access, so CreateAlways cases ask for ReadWrite and the others for
    // Read.
    req.access = c.disposition == Disposition::CreateAlways ? Access::ReadWrite : Access::Read;
    req.disposition = c.disposition;
    auto h = storage_.Open(c.path, req);
    ASSERT_FALSE(h.ok()) << c.path;
    EXPECT_EQ(h.error().sys.code, c.code) << c.path << ": " << h.error().Message();
    EXPECT_NE(h.error().Message().find(c.path), std::string::npos) << h.error().Message();
  }
  EXPECT_FALSE(storage_.Exists(dir_ + "/missing.img"));
}

// The file is 4608 bytes, nine 512-byte units.
TEST_F(FileHandle, UncachedReadsWholeUnitsOnly) {
  std::string path = MakeFile("u.img", 4096 + 512);
  auto h = Open(path);
  ASSERT_TRUE(h);
  ASSERT_EQ(h->UncachedUnit(), 512);
  std::vector<char> buf(2048);
  EXPECT_EQ(h->ReadUncached(1024, buf.data(), 1024), 1024);
  EXPECT_EQ(h->LastError().code, 0);
  EXPECT_EQ(buf[0], static_cast<char>(1024 % 251));
  EXPECT_EQ(buf[1023], static_cast<char>(2047 % 251));
  EXPECT_EQ(h->Position(), 0);  // uncached reads do not move the position

  // Both an offset and a length that are not whole multiples of the 512-byte unit are refused with
  // EINVAL and no bytes.
  EXPECT_EQ(h->ReadUncached(100, buf.data(), 512), 0);
  EXPECT_EQ(h->LastError().code, EINVAL);
  EXPECT_EQ(h->ReadUncached(0, buf.data(), 100), 0);
  EXPECT_EQ(h->LastError().code, EINVAL);

  // Past the end: fewer bytes and no error.
  EXPECT_EQ(h->ReadUncached(4096, buf.data(), 1024), 512);
  EXPECT_EQ(h->LastError().code, 0);
  EXPECT_EQ(h->ReadUncached(8192, buf.data(), 512), 0);
  EXPECT_EQ(h->LastError().code, 0);
}

// Writes through to the medium land where asked, whether the file system
// takes direct I/O (ext4) or may refuse it (tmpfs), and whether the range is
// whole sectors or not.
TEST_F(FileHandle, UncachedWritesLandWhereAskedOnEveryFileSystem) {
  // A path on /dev/shm, with the process id in its name so concurrent runs do not share it, tries
  // a second file system beside the temporary directory.
  const std::string shm = "/dev/shm/kvt-uncached-" + std::to_string(::getpid());
  for (const std::string& path : {dir_ + "/w.img", shm}) {
    SCOPED_TRACE(path);
    std::ofstream(path, std::ios::binary) << std::string(8192, 'a');
    auto h = Open(path, Access::ReadWrite);
    ASSERT_TRUE(h);
    const std::string aligned(4096, 'b');
    const std::string odd(100, 'c');
    const std::string past(1024, 'd');
    EXPECT_EQ(h->WriteUncached(512, aligned.data(), 4096), 4096);
    EXPECT_EQ(h->WriteUncached(4700, odd.data(), 100), 100);
    EXPECT_EQ(h->WriteUncached(8192, past.data(), 1024), 1024);
    EXPECT_EQ(h->LastError().code, 0);
    EXPECT_EQ(h->Position(), 0);
    h.reset();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Worked layout: 'a' for 0..511, 'b' for 512..4607, 'a' for 4608..4699, 'c' for 4700..4799,
    // 'a' for 4800..8191, then 'd' for 8192..9215, so the write at 8192 grows the file by 1024
    // bytes.
    const std::string expected = std::string(512, 'a') + aligned + std::string(92, 'a') + odd +
                                 std::string(8192 - 4800, 'a') + past;
    EXPECT_EQ(bytes, expected);
    ::unlink(shm.c_str());
  }
}

TEST_F(FileHandle, AnswersTheDiskQueriesAsAWholeDrive) {
  // 255 * 63 * 512 = 8225280 bytes per cylinder; three of them plus 1000 bytes gives 24676840, and
  // the partial cylinder's 1000 bytes are dropped, so Cylinders must be 3.
  const int64_t size = 255 * 63 * 512 * int64_t{3} + 1000;
  std::string path = dir_ + "/big.img";
  // MakeFile creates an empty file that truncate then extends to the full size without writing its
  // bytes.
  ASSERT_EQ(::truncate(MakeFile("big.img", 0).c_str(), size), 0);
  auto h = Open(path);
  ASSERT_TRUE(h);
  PARTITION_INFORMATION info;
  // Filling with 0xAB means each field checked below must have been written by QueryPartitionInfo,
  // not left as zero.
  std::memset(&info, 0xAB, sizeof info);
  ASSERT_TRUE(h->QueryPartitionInfo(info));
  EXPECT_EQ(info.StartingOffset, 0);
  EXPECT_EQ(info.PartitionLength, size);
  EXPECT_EQ(info.PartitionNumber, 0u);
  EXPECT_EQ(info.PartitionType, 0);
  DISK_GEOMETRY g{};
  ASSERT_TRUE(h->QueryGeometry(g));
  EXPECT_EQ(g.BytesPerSector, 512u);
  EXPECT_EQ(g.TracksPerCylinder, 255u);
  EXPECT_EQ(g.SectorsPerTrack, 63u);
  EXPECT_EQ(g.Cylinders, 3);
  EXPECT_EQ(g.MediaType, FixedMedia);
  REDED_LAYOUT_INFORMATION layout{};
  ASSERT_TRUE(h->QueryLayout(layout));  // no table: an empty layout
  EXPECT_EQ(layout.PartitionCount, 0u);
}

// sfdisk writes a dos table onto a 16 MiB file, 32768 sectors; the second partition has no size,
// so it runs from sector 8192 to the end, giving (32768 - 8192) * 512 bytes.
TEST_F(FileHandle, ImageFileWithMbrHasALayout) {
  if (kvt::test::RunCommand("command -v sfdisk") != 0) GTEST_SKIP() << "sfdisk is missing";
  std::string path = dir_ + "/mbr.img";
  ASSERT_EQ(kvt::test::RunCommand("truncate -s 16M " + path), 0);
  ASSERT_EQ(kvt::test::RunCommand("printf 'label: dos\\nlabel-id: 0x0badcafe\\n"
                                  "start=2048, size=4096, type=7\\nstart=8192, type=82\\n' | "
                                  "sfdisk -q " +
                                  path),
            0);
  auto h = Open(path);
  ASSERT_TRUE(h);
  REDED_LAYOUT_INFORMATION layout{};
  ASSERT_TRUE(h->QueryLayout(layout));
  EXPECT_EQ(layout.PartitionCount, 2u);
  // The signature comes from the label-id given to sfdisk.
  EXPECT_EQ(layout.Signature, 0x0BADCAFEu);
  EXPECT_EQ(layout.PartitionEntry[0].PartitionType, 0x07);
  EXPECT_EQ(layout.PartitionEntry[0].StartingOffset, 2048 * 512);
  EXPECT_EQ(layout.PartitionEntry[1].PartitionType, 0x82);
  EXPECT_EQ(layout.PartitionEntry[1].PartitionNumber, 2u);
  EXPECT_EQ(layout.PartitionEntry[1].PartitionLength, (32768 - 8192) * 512);
}

// One GPT partition more than MaxLayoutEntries, each 1024 sectors starting at 2048 + i * 1024,
// within the 64 MiB file.
TEST_F(FileHandle, LayoutOfMoreThan101PartitionsFails) {
  if (kvt::test::RunCommand("command -v sfdisk") != 0) GTEST_SKIP() << "sfdisk is missing";
  std::string path = dir_ + "/many.img";
  std::string script = dir_ + "/many.sfdisk";
  {
    std::ofstream out(script);
    out << "label: gpt\ntable-length: 128\n";
    for (int i = 0; i < MaxLayoutEntries + 1; ++i) {
      out << "start=" << 2048 + i * 1024 << ", size=1024, type=L\n";
    }
  }
  ASSERT_EQ(kvt::test::RunCommand("truncate -s 64M " + path), 0);
  std::string output;
  ASSERT_EQ(kvt::test::RunCommand("sfdisk -q " + path + " < " + script, &output), 0) << output;
  auto h = Open(path);
  ASSERT_TRUE(h);
  REDED_LAYOUT_INFORMATION layout{};
  // 42 is a marker: a failed query must leave Signature as it was and PartitionCount at 0.
  layout.Signature = 42;
  EXPECT_FALSE(h->QueryLayout(layout));
  EXPECT_EQ(h->LastError().code, EOVERFLOW);
  EXPECT_EQ(layout.Signature, 42u);  // left as it was
  EXPECT_EQ(layout.PartitionCount, 0u);
}

// Removing succeeds once, then fails with ENOENT; a directory and a backslash-prefixed device name
// are both refused, and the directory is left in place.
TEST_F(FileHandle, RemoveDeletesFilesOnly) {
  std::string path = MakeFile("gone.img", 10);
  EXPECT_TRUE(storage_.Exists(path));
  EXPECT_TRUE(storage_.Remove(path).ok());
  EXPECT_FALSE(storage_.Exists(path));
  Status again = storage_.Remove(path);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().sys.code, ENOENT);
  EXPECT_FALSE(storage_.Remove(dir_).ok());
  EXPECT_TRUE(fs::is_directory(dir_));
  EXPECT_FALSE(storage_.Remove(R"(\\.\PhysicalReded0)").ok());
}

}  // namespace
}  // namespace kvt::linuxp
