// Shared pieces of the end-to-end tests: running the built kvtimg in a
// scratch directory, reading and comparing bytes of files and devices, and
// a sample disk with real ext4 and FAT file systems full of known files.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "loopdisk.h"

namespace kvt::test {

// What one kvtimg run left: its exit status (-1 when it did not exit
// normally) and what it printed.
struct KvtimgRun {
  int status = -1;
  std::string out;
  std::string err;
  // Both streams, for failure messages.
  std::string Text() const { return "stdout:\n" + out + "\nstderr:\n" + err; }
};

// True when every tool is on the path; otherwise marks the test skipped
// (failed when devices are required) naming the first missing one.
bool RequireTools(const std::vector<std::string>& tools);

// A scratch directory, removed with everything in it at the end. kvtimg
// runs inside it with no terminal, the C locale (English texts, a short
// date with '/') and a settings file of its own.
class Scratch {
 public:
  bool ok() const { return dir_.ok(); }
  const std::string& dir() const { return dir_.path(); }
  std::string Path(const std::string& name) const { return dir_.Path(name); }

  // Runs kvtimg with `args` and waits for it.
  KvtimgRun Kvtimg(const std::vector<std::string>& args);
  // Starts kvtimg with `args` without waiting; -1 when it could not start.
  pid_t Start(const std::vector<std::string>& args);
  // Waits for a run begun with Start and collects its output.
  KvtimgRun Finish(pid_t pid);

 private:
  // Removed without entering mounts left inside it.
  TempDir dir_{"kvt-e2e"};
};

// `size` bytes at `offset` of a file or device (fewer at its end); the
// whole file when size is negative. Empty when it cannot be read.
std::string ReadBytes(const std::string& path, int64_t offset = 0, int64_t size = -1);
// Writes `bytes` at `offset` of an existing file without truncating it.
bool WriteBytes(const std::string& path, int64_t offset, const std::string& bytes);
// Makes a regular file of `size` bytes, each `fill`.
bool MakeFilledFile(const std::string& path, int64_t size, char fill);
// Drops the cached pages of a block device, so the next read sees what
// another node of the same disk wrote.
void FlushDeviceCache(const std::string& device);
// The first byte offset where a and b differ (the shorter length when one
// is a prefix of the other), -1 when they are equal.
int64_t FirstDifference(const std::string& a, const std::string& b);
// Lines of `text` that begin with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix);
// Checks a shorter image that a stopped run left: `info --verify` passes
// and counts `sectors` stored sectors, and a restore onto a fresh loop disk
// of data's size writes exactly the first `sectors` sectors of `data`.
void ExpectImageRestoresLeadingPart(Scratch& scratch, const std::string& image, int64_t sectors,
                                    const std::string& data);

// A byte counter of process `pid` from /proc/PID/io ("rchar" read so far,
// "wchar" written), -1 once it cannot be told.
int64_t ProcessIo(pid_t pid, const std::string& counter);
// The number after `prefix` on the one line that starts with it, -1 when
// no line or several do.
int64_t NumberAfter(const std::string& text, const std::string& prefix);

// The sample disk: 64 MiB, MBR, partition 1 ext4 (40 MiB from sector
// 2048), partition 2 FAT16 (20 MiB right after it), the tail unallocated.
inline constexpr int64_t kSampleDiskBytes = 64 << 20;
inline constexpr int64_t kSampleExtStart = 2048;
inline constexpr int64_t kSampleExtSectors = 81920;
inline constexpr int64_t kSampleFatStart = kSampleExtStart + kSampleExtSectors;
inline constexpr int64_t kSampleFatSectors = 40960;
// The sample disk's sfdisk script.
std::string SampleLayout();

// The files the sample file systems hold, written under dir: `ext4` and
// `fat` are the two trees (random, repetitive, empty and odd-sized files,
// nested folders).
struct SampleTree {
  std::string ext4;
  std::string fat;
};
bool MakeSampleTree(const std::string& dir, SampleTree* tree, std::string* why);

// Makes both file systems on a disk laid out by SampleLayout and fills
// them from tree; leaves nothing mounted.
bool FillSampleDisk(LoopDisk& disk, const SampleTree& tree, std::string* why);

// Checks the ext4 file system on node: `e2fsck -fn` is clean and, mounted
// read-only on mountDir, it holds exactly the files of reference. Empty
// when so, else what is wrong.
std::string CheckExt4(const std::string& node, const std::string& reference,
                      const std::string& mountDir);
// The same for the FAT file system on node: `fsck.vfat -n` is clean and
// its files, copied out into outDir with mtools, equal those of reference.
std::string CheckFat(const std::string& node, const std::string& reference,
                     const std::string& outDir);

}  // namespace kvt::test
