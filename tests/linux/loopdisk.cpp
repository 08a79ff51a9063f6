/*
 * Shell-driven helpers for device tests: commands run through popen with stderr merged into the
 * captured output, and LoopDisk builds a sparse file, partitions it with sfdisk, attaches it with
 * losetup and undoes all of that again. Create must succeed before any other member is used, since
 * Partition and Node build their paths from the device name losetup printed. Mount records each
 * directory in mounts_, so that the destructor can unmount them before it removes the partition
 * nodes and detaches the device. Unavailable reads KVT_REQUIRE_DEVICES to decide whether a missing
 * facility skips or fails the running test.
 */
#include "loopdisk.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kvt::test {
namespace {

// Strips only trailing newlines and blanks, so losetup's "/dev/loop3\n" becomes "/dev/loop3".
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// KVT_REQUIRE_DEVICES=1: a missing facility fails the test.
bool DevicesMandatory() {
  // Only the exact value "1" counts; an unset variable, "0" or "true" all leave device tests
  // optional.
  const char* value = std::getenv("KVT_REQUIRE_DEVICES");
  return value != nullptr && std::string(value) == "1";
}

}  // namespace

int RunCommand(const std::string& command, std::string* output) {
  // The command reaches the shell as written, so callers quote arguments with ShellQuote.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  int status = ::pclose(pipe);
  if (output != nullptr) *output = text;
  // A command killed by a signal, or a failing pclose, gives -1 rather than an exit code, so
  // callers that compare with 0 treat it as failure.
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool RunChecked(const std::string& command, std::string* why) {
  std::string output;
  int status = RunCommand(command, &output);
  if (status == 0) return true;
  if (why != nullptr) *why = command + " failed (" + std::to_string(status) + "): " + Trim(output);
  return false;
}

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  // Each single quote closes the word, adds an escaped quote and reopens the word: it's becomes
  // 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string DevicesMissing() {
  // Computed once per process and cached, so later calls return the first answer. The checks run
  // in order (root, each tool, a free loop device), and the first problem found is the reason
  // given.
  static const std::string missing = [] {
    if (::geteuid() != 0) return std::string("device tests need root");
    for (const char* tool : {"losetup", "partx", "sfdisk"}) {
      if (RunCommand(std::string("command -v ") + tool) != 0)
        return std::string(tool) + " is missing";
    }
    if (RunCommand("losetup --find") != 0) return std::string("no free loop device");
    return std::string();
  }();
  return missing;
}

bool Unavailable(const std::string& why) {
  if (DevicesMandatory()) {
    ADD_FAILURE() << why;
  } else {
    // GTEST_SKIP returns from the function it appears in, so the lambda keeps that return out of
    // Unavailable, which still returns false; the skip is still recorded on the current test.
    [&] { GTEST_SKIP() << why; }();
  }
  return false;
}

bool RequireDevices() {
  std::string why = DevicesMissing();
  return why.empty() ? true : Unavailable(why);
}

std::unique_ptr<LoopDisk> LoopDisk::Create(int64_t sizeBytes, const std::string& sfdiskScript,
                                           std::string* why, int sectorSize) {
  std::unique_ptr<LoopDisk> disk(new LoopDisk());
  if (!disk->dir_.ok()) {
    *why = "mkdtemp failed";
    return nullptr;
  }
  disk->file_ = disk->dir_.Path("disk.img");
  if (!RunChecked("truncate -s " + std::to_string(sizeBytes) + " " + ShellQuote(disk->file_), why))
    return nullptr;
  if (!sfdiskScript.empty()) {
    std::string script = disk->dir_.Path("layout.sfdisk");
    std::ofstream(script) << sfdiskScript;
    if (!RunChecked("sfdisk -q " + ShellQuote(disk->file_) + " < " + ShellQuote(script), why))
      return nullptr;
  }
  std::string output;
  // -P asks the kernel for partition nodes, and --show prints the device name that becomes
  // device_.
  std::string attach = "losetup -P --find --show --sector-size " + std::to_string(sectorSize);
  if (RunCommand(attach + " " + ShellQuote(disk->file_), &output) != 0) {
    *why = "losetup failed: " + Trim(output);
    return nullptr;
  }
  disk->device_ = Trim(output);
  // Rescan runs only when a table was written. If it fails, Create returns null and the destructor
  // still detaches the device, because device_ is already set.
  if (!sfdiskScript.empty() && !disk->Rescan(why)) return nullptr;
  return disk;
}

LoopDisk::~LoopDisk() {
  // Mounted partitions are released first; the partition nodes and the loop device are removed
  // only after that.
  for (const auto& [number, dir] : mounts_) RunCommand("umount " + ShellQuote(dir));
  if (!device_.empty()) {
    RunCommand("partx -d " + ShellQuote(device_));
    RunCommand("losetup -d " + ShellQuote(device_));
  }
  // dir_ goes last, once nothing is mounted in it.
}

std::string LoopDisk::Partition(int number) const { return device_ + "p" + std::to_string(number); }

bool LoopDisk::Rescan(std::string* why) {
  // The kernel may or may not have added the partitions itself: add what
  // is missing, then bring sizes and starts up to date.
  RunCommand("partx -a " + ShellQuote(device_));
  return RunChecked("partx -u " + ShellQuote(device_), why);
}

bool LoopDisk::MakeFilesystem(int number, const std::string& type, std::string* why,
                              const std::string& options) {
  // ext mkfs tools get -F -q; other types get only the caller's options.
  std::string quiet = type.starts_with("ext") ? "-F -q " : "";
  return RunChecked("mkfs." + type + " " + quiet + options + " " + ShellQuote(Node(number)), why);
}

std::string LoopDisk::Mount(int number, std::string* why, const std::string& options) {
  std::string dir = dir_.Path("mnt" + std::to_string(number));
  std::error_code ec;
  std::filesystem::create_directory(dir, ec);
  const std::string flags = options.empty() ? "" : "-o " + ShellQuote(options) + " ";
  if (!RunChecked("mount " + flags + ShellQuote(Node(number)) + " " + ShellQuote(dir), why)) {
    return {};
  }
  // Once recorded, the mount can be undone by Unmount and the destructor; mounting the same number
  // again overwrites the record.
  mounts_[number] = dir;
  return dir;
}

bool LoopDisk::Unmount(int number, std::string* why) {
  auto it = mounts_.find(number);
  // Unmounting a number that was never mounted counts as success.
  if (it == mounts_.end()) return true;
  if (!RunChecked("umount " + ShellQuote(it->second), why)) return false;
  mounts_.erase(it);
  return true;
}

bool LoopDisk::CopyToFat(int number, const std::string& localFile, const std::string& name,
                         std::string* why) {
  // mcopy writes straight into the partition node; "::" names the root of that image.
  return RunChecked("MTOOLS_SKIP_CHECK=1 mcopy -o -i " + ShellQuote(Node(number)) + " " +
                        ShellQuote(localFile) + " ::" + ShellQuote(name),
                    why);
}

std::unique_ptr<LoopDisk> RequireLoopDisk(int64_t sizeBytes, const std::string& sfdiskScript,
                                          int sectorSize) {
  if (!RequireDevices()) return nullptr;
  std::string why;
  std::unique_ptr<LoopDisk> disk = LoopDisk::Create(sizeBytes, sfdiskScript, &why, sectorSize);
  if (!disk) Unavailable(why);
  return disk;
}

}  // namespace kvt::test
