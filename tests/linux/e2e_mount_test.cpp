// kvtimg mount on images of a loop disk with real ext4 and FAT file
// systems: the mounted files hold the source's bytes, a file system inside
// a partition file opens through a read-only loop device, a damaged block
// fails exactly its reads with EIO, and images that cannot be served are
// refused with the reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "loopdisk.h"
#include "sampledisk_test.h"

namespace kvt::test {
namespace {

constexpr int64_t kSector = 512;
constexpr int64_t kBlock = 65536;

bool IsMounted(const std::string& dir) {
  std::string output;
  return RunCommand("mountpoint -q " + ShellQuote(dir), &output) == 0;
}

// Unmounts a kvtimg mount. A loop device just detached may hold its file
// for a moment, so a busy mount is tried again before it is let go lazily.
void Unmount(const std::string& dir) {
  for (int i = 0; i < 20 && IsMounted(dir); ++i) {
    if (RunCommand("fusermount3 -u " + ShellQuote(dir)) == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (IsMounted(dir)) RunCommand("umount -l " + ShellQuote(dir));
}

// kvtimg mount in the foreground as a child of the test; unmounted and
// collected however the test ends.
class Mount {
 public:
  Mount(Scratch& scratch, const std::string& image, const std::string& dir)
      : scratch_(scratch), dir_(dir) {
    std::filesystem::create_directories(dir);
    pid_ = scratch_.Start({"mount", "-f", image, dir});
  }
  ~Mount() { (void)Stop(); }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  // Waits until the files are served; false when kvtimg ended first or it
  // took more than ten seconds.
  bool Ready() {
    for (int i = 0; i < 200 && pid_ > 0; ++i) {
      if (IsMounted(dir_)) return true;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        early_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        early_.err = ReadBytes(scratch_.Path("kvtimg.err"));
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Unmounts and returns what kvtimg printed and its exit status.
  KvtimgRun Stop() {
    if (pid_ < 0) return early_;
    Unmount(dir_);
    // A kvtimg that does not end on its own after the unmount is stopped.
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) != 0) break;
      if (i == 99) ::kill(pid_, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const KvtimgRun run = scratch_.Finish(pid_);
    pid_ = -1;
    return run;
  }

  // Output of a kvtimg that ended before the mount was there.
  const KvtimgRun& Early() const { return early_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  Scratch& scratch_;
  std::string dir_;
  pid_t pid_ = -1;
  KvtimgRun early_;
};

// A read-only loop device over a file, detached at the end.
class ReadOnlyLoop {
 public:
  explicit ReadOnlyLoop(const std::string& file) {
    std::string output;
    if (RunCommand("losetup -f --show -r " + ShellQuote(file), &output) == 0) {
      device_ = output.substr(0, output.find('\n'));
    } else {
      why_ = output;
    }
  }
  ~ReadOnlyLoop() {
    if (!device_.empty()) RunCommand("losetup -d " + ShellQuote(device_));
  }
  ReadOnlyLoop(const ReadOnlyLoop&) = delete;
  ReadOnlyLoop& operator=(const ReadOnlyLoop&) = delete;

  const std::string& device() const { return device_; }
  const std::string& why() const { return why_; }

 private:
  std::string device_;
  std::string why_;
};

// One pread of a file: the bytes it returned, or the errno it failed with.
struct ReadResult {
  std::string bytes;
  int error = 0;
};

ReadResult ReadOnce(const std::string& path, int64_t offset, int64_t size) {
  ReadResult r;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {{}, errno};
  r.bytes.assign(static_cast<size_t>(size), '\0');
  const ssize_t n = ::pread(fd, r.bytes.data(), r.bytes.size(), offset);
  r.error = n < 0 ? errno : 0;
  r.bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
  ::close(fd);
  return r;
}

// The little-endian int64 at offset of a file.
int64_t LE64At(const std::string& path, int64_t offset) {
  const std::string bytes = ReadBytes(path, offset, 8);
  int64_t value = 0;
  for (size_t i = bytes.size(); i-- > 0;) value = value * 256 + static_cast<uint8_t>(bytes[i]);
  return value;
}

class MountTest : public SampleDiskTest {
 protected:
  void SetUp() override { SetUpSample({"fusermount3", "mountpoint", "losetup"}); }

  // An image of node made with kvtimg create at level low.
  std::string CreateImage(const std::string& node, const std::string& name) {
    const std::string image = scratch_.Path(name);
    const KvtimgRun create = scratch_.Kvtimg({"create", "--level", "low", node, image});
    EXPECT_EQ(create.status, 0) << create.Text();
    return image;
  }

  // The ext4 file system in `file` (a mounted file), through a read-only
  // loop device: clean and holding the sample's files.
  void ExpectExt4Inside(const std::string& file, const std::string& tag) {
    ReadOnlyLoop loop(file);
    ASSERT_FALSE(loop.device().empty()) << loop.why();
    EXPECT_EQ(CheckExt4(loop.device(), tree_.ext4, scratch_.Path(tag)), "");
  }
};

TEST_F(MountTest, WholeDriveImageServesTheDiskAndEachPartition) {
  if (!Ready()) return;
  const std::string image = CreateImage(source_->device(), "disk.img");
  Mount mount(scratch_, image, scratch_.Path("mnt"));
  ASSERT_TRUE(mount.Ready()) << mount.Early().Text();

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path("mnt"))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"disk", "info.txt", "part1", "part2"}));
  EXPECT_EQ(FirstDifference(ReadBytes(mount.Path("disk")), ReadBytes(source_->file())), -1);
  EXPECT_EQ(std::filesystem::file_size(mount.Path("part1")),
            static_cast<uintmax_t>(kSampleExtSectors * kSector));
  EXPECT_NE(ReadBytes(mount.Path("info.txt")).find("StoredSectors: 131072\n"), std::string::npos);

  ExpectExt4Inside(mount.Path("part1"), "part1");
  // The FAT partition runs to the end of the drive; mtools reads it in place.
  EXPECT_EQ(CheckFat(mount.Path("part2"), tree_.fat, scratch_.Path("part2")), "");

  const KvtimgRun run = mount.Stop();
  EXPECT_EQ(run.status, 0) << run.Text();
  EXPECT_FALSE(IsMounted(scratch_.Path("mnt")));
}

// Without -f kvtimg goes into the background once the files are served.
TEST_F(MountTest, PartitionImageIsTheFileSystemItselfAndMountsInTheBackground) {
  if (!Ready()) return;
  const std::string image = CreateImage(source_->Partition(1), "part.img");
  const std::string dir = scratch_.Path("mnt");
  std::filesystem::create_directories(dir);
  const KvtimgRun run = scratch_.Kvtimg({"mount", image, dir});
  ASSERT_EQ(run.status, 0) << run.Text();
  ASSERT_TRUE(IsMounted(dir));
  struct UnmountAtEnd {
    std::string dir;
    ~UnmountAtEnd() { Unmount(dir); }
  } unmount{dir};

  EXPECT_FALSE(std::filesystem::exists(dir + "/part1"));
  EXPECT_EQ(FirstDifference(
                ReadBytes(dir + "/disk"),
                ReadBytes(source_->file(), kSampleExtStart * kSector, kSampleExtSectors * kSector)),
            -1);
  ExpectExt4Inside(dir + "/disk", "disk");
  // Writing is refused.
  EXPECT_LT(::open((dir + "/disk").c_str(), O_WRONLY | O_CLOEXEC), 0);
  EXPECT_EQ(errno, EROFS);
}

TEST_F(MountTest, DamagedBlockFailsOnlyTheReadsThatTouchIt) {
  if (!Ready()) return;
  const std::string image = CreateImage(source_->Partition(1), "part.img");
  // Block 5's Adler-32 trailer is the last byte before block 6's frame.
  const int64_t block6 = LE64At(image, LE64At(image, 48) + 6 * 8);
  const std::string last = ReadBytes(image, block6 - 1, 1);
  ASSERT_TRUE(WriteBytes(image, block6 - 1, std::string(1, static_cast<char>(last[0] ^ 0x5A))));

  Mount mount(scratch_, image, scratch_.Path("mnt"));
  ASSERT_TRUE(mount.Ready()) << mount.Early().Text();
  const std::string source = ReadBytes(source_->file(), kSampleExtStart * kSector, 8 * kBlock);
  struct Case {
    const char* name;
    int64_t offset;
    int64_t size;
    bool whole;  // every byte comes; otherwise the read fails or stops short
  };
  const Case cases[] = {
      {"blocks 0 to 4", 0, 5 * kBlock, true},
      {"block 6", 6 * kBlock, kBlock, true},
      {"inside block 5", 5 * kBlock + 4096, 4096, false},
      {"from block 4 into block 5", 5 * kBlock - 4096, 8192, false},
      {"the last byte of block 5", 6 * kBlock - 1, 1, false},
  };
  for (const Case& c : cases) {
    const ReadResult r = ReadOnce(mount.Path("disk"), c.offset, c.size);
    // Whatever bytes come are the source's; the damaged block gives none.
    EXPECT_EQ(r.bytes, source.substr(static_cast<size_t>(c.offset), r.bytes.size())) << c.name;
    if (c.whole) {
      EXPECT_EQ(r.error, 0) << c.name;
      EXPECT_EQ(static_cast<int64_t>(r.bytes.size()), c.size) << c.name;
    } else {
      EXPECT_TRUE(r.error == EIO ||
                  (r.error == 0 && c.offset + static_cast<int64_t>(r.bytes.size()) <= 5 * kBlock))
          << c.name << ": error " << r.error << ", " << r.bytes.size() << " bytes";
    }
  }
  const KvtimgRun run = mount.Stop();
  EXPECT_EQ(run.status, 0) << run.Text();
  EXPECT_NE(run.err.find("Read failed (I/O error): block 5: "), std::string::npos) << run.Text();
}

TEST_F(MountTest, ImagesThatCannotBeServedAreRefused) {
  if (!Ready()) return;
  const std::string image = CreateImage(source_->Partition(1), "part.img");
  const std::string unfinished = scratch_.Path("unfinished.img");
  std::filesystem::copy_file(image, unfinished);
  ASSERT_TRUE(WriteBytes(unfinished, 48, std::string(16, '\0')));  // no index fields
  const std::string raw = scratch_.Path("raw.img");
  ASSERT_EQ(scratch_.Kvtimg({"create", "--level", "raw", source_->Partition(1), raw}).status, 0);
  std::filesystem::create_directories(scratch_.Path("mnt"));
  struct Case {
    const char* name;
    std::string image;
    std::string dir;
    std::string says;
  };
  const Case cases[] = {
      {"raw image", raw, scratch_.Path("mnt"), "can be loop-mounted directly"},
      {"unfinished image", unfinished, scratch_.Path("mnt"),
       "has no index table, which a mount needs: the run that made the image did not finish."},
      {"missing mount point", image, scratch_.Path("nowhere"), "Cannot mount "},
  };
  for (const Case& c : cases) {
    const KvtimgRun run = scratch_.Kvtimg({"mount", "-f", c.image, c.dir});
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.Text();
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << "\n" << run.Text();
    EXPECT_FALSE(IsMounted(c.dir)) << c.name;
    Unmount(c.dir);
  }
}

}  // namespace
}  // namespace kvt::test
