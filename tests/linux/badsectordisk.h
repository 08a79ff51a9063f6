// A block device with real bad sectors for tests: a sparse backing file
// served through the kvt_badsector_fs FUSE fixture, which fails the chosen
// 512-byte sectors with EIO, under a loop device in direct-I/O mode with
// 512-byte logical sectors. O_DIRECT reads of single sectors through the loop
// device then fail on exactly the listed sectors.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kvt::test {

struct BadSectorDiskOptions {
  int64_t size_bytes = 4 << 20;  // a multiple of 512
  // Every sector n starts out holding SectorPattern(n); otherwise the file is sparse zeros.
  bool fill_pattern = false;
  // Bytes written into the backing file (after the pattern) before it is served.
  struct Extent {
    int64_t offset;
    std::string bytes;
  };
  std::vector<Extent> content;
  std::string bad_reads;   // e.g. "130,131,4097-4100"
  std::string bad_writes;  // same form
  // Sectors whose writes are silently lost (reported as written), same form.
  std::string drop_writes;
};

class BadSectorDisk {
 public:
  // Builds the disk; on failure returns null and puts the reason in *why.
  static std::unique_ptr<BadSectorDisk> Create(const BadSectorDiskOptions& options,
                                               std::string* why);
  ~BadSectorDisk();
  BadSectorDisk(const BadSectorDisk&) = delete;
  BadSectorDisk& operator=(const BadSectorDisk&) = delete;

  const std::string& device() const { return device_; }         // "/dev/loopN"
  const std::string& served_file() const { return served_; }    // the file in the FUSE mount
  const std::string& backing_file() const { return backing_; }  // the real bytes
  int64_t size_bytes() const { return size_bytes_; }

  // Replace the failing sector lists while the disk is in use; false and *why on failure.
  bool SetBadReads(const std::string& list, std::string* why);
  bool SetBadWrites(const std::string& list, std::string* why);

  // The backing file's bytes, bypassing the fixture (to check what a write left).
  std::string ReadBacking(int64_t offset, size_t size) const;

 private:
  BadSectorDisk() = default;
  bool MakeBacking(const BadSectorDiskOptions& options, std::string* why);
  bool Mount(const BadSectorDiskOptions& options, std::string* why);
  bool AttachLoop(std::string* why);
  bool WriteControl(const char* name, const std::string& list, std::string* why);
  void DetachLoop();
  void Unmount();

  std::string dir_;
  std::string backing_;
  std::string mount_point_;
  std::string served_;
  std::string device_;
  int64_t size_bytes_ = 0;
  pid_t fs_pid_ = -1;
  bool mounted_ = false;
  int loop_fd_ = -1;
};

// 512 bytes that name sector n ("S0000042" repeated), so a misplaced sector shows.
std::string SectorPattern(int64_t sector);

// A run of bad sectors, first to last inclusive, and where it lies.
struct BadRun {
  const char* where;
  int64_t first;
  int64_t last;
};
// The runs in the form of BadSectorDiskOptions::bad_reads ("0-0,1021-1026").
std::string BadRunList(std::span<const BadRun> runs);
// Every sector of the runs, in their order.
std::vector<int64_t> BadRunSectors(std::span<const BadRun> runs);

// BadSectorDisk::Create, or null after marking the test skipped (failed when
// KVT_REQUIRE_DEVICES=1). Use as `auto disk = RequireBadSectorDisk(o); if (!disk) return;`.
std::unique_ptr<BadSectorDisk> RequireBadSectorDisk(const BadSectorDiskOptions& options);

}  // namespace kvt::test
