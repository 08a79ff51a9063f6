// A disk for device tests: a sparse file, optionally partitioned with an
// sfdisk script, attached as a loop device with partition nodes. Everything
// it creates (mounts, loop device, files) is undone when it is destroyed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tempdir.h"

namespace kvt::test {

// Why device tests cannot run here (not root, no loop devices, a tool
// missing); empty when they can.
std::string DevicesMissing();

// Marks the running test skipped (or failed, when devices are required)
// with why. Always returns false, so callers can write
// `if (!available) return Unavailable(why);`-style code.
bool Unavailable(const std::string& why);

// True when device tests can run; otherwise marks the test skipped or
// failed. Use as `if (!RequireDevices()) return;`.
bool RequireDevices();

// Runs a shell command, stdout and stderr into *output when given.
// Returns the exit status, -1 when it could not run.
int RunCommand(const std::string& command, std::string* output = nullptr);
// Runs a shell command; false unless it exits 0, then with the command,
// its status and its output in *why (when given).
bool RunChecked(const std::string& command, std::string* why);
// s in single quotes, safe as one shell word.
std::string ShellQuote(const std::string& s);

class LoopDisk {
 public:
  // A sparse file of sizeBytes, partitioned by sfdiskScript when that is
  // not empty (e.g. "label: dos\nstart=2048, size=8192, type=83\n"),
  // attached as /dev/loopN with its partition nodes and logical sectors of
  // sectorSize bytes. Null, with the reason in *why, on failure.
  static std::unique_ptr<LoopDisk> Create(int64_t sizeBytes, const std::string& sfdiskScript,
                                          std::string* why, int sectorSize = 512);
  ~LoopDisk();
  LoopDisk(const LoopDisk&) = delete;
  LoopDisk& operator=(const LoopDisk&) = delete;

  const std::string& device() const { return device_; }   // "/dev/loopN"
  const std::string& file() const { return file_; }       // the backing file
  const std::string& dir() const { return dir_.path(); }  // scratch directory, removed at the end
  // "/dev/loopNpK" (whether or not it exists).
  std::string Partition(int number) const;

  // Makes a file system on partition number (0: the whole disk) with
  // mkfs.<type> ("ext4", "vfat", ...), extra options before the device.
  bool MakeFilesystem(int number, const std::string& type, std::string* why,
                      const std::string& options = "");
  // Mounts partition number (0: the whole disk) on a directory of its own,
  // with mount options when given ("ro"), and returns that directory,
  // empty on failure.
  std::string Mount(int number, std::string* why, const std::string& options = "");
  bool Unmount(int number, std::string* why);
  // Copies a local file onto the FAT file system of partition number as
  // name (mtools, no mount needed).
  bool CopyToFat(int number, const std::string& localFile, const std::string& name,
                 std::string* why);
  // Re-reads the partition nodes after the table was changed.
  bool Rescan(std::string* why);

 private:
  LoopDisk() = default;
  std::string Node(int number) const { return number == 0 ? device_ : Partition(number); }

  TempDir dir_{"kvt-loopdisk"};
  std::string file_;
  std::string device_;
  std::map<int, std::string> mounts_;
};

// LoopDisk::Create, or null after marking the test skipped (failed when
// devices are required). Use as `auto disk = RequireLoopDisk(...); if
// (!disk) return;`.
std::unique_ptr<LoopDisk> RequireLoopDisk(int64_t sizeBytes, const std::string& sfdiskScript,
                                          int sectorSize = 512);

}  // namespace kvt::test
