/*
 * Reads block-device facts from a sysfs tree under root_, and reports failures as nothing or an
 * empty list rather than as errors. BlockEntries lists <root>/block, and PhysicalDrives orders
 * those names with OrderWholeDisks. ByName resolves <root>/class/block/<name> and reads the size,
 * the partition number and start, and the whole disk's removable flag. ByDevno and Partitions both
 * find their names in sysfs and then defer to ByName for each device.
 */
#include "platform/linux/sysfs.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kvt::linuxp {
namespace fs = std::filesystem;
namespace {

// A file that cannot be opened and one that holds no number both give nothing.
std::optional<int64_t> ReadNumber(const fs::path& file) {
  std::optional<std::string> text = ReadSysfsText(file);
  if (!text) return std::nullopt;
  return ParseSysfsNumber(*text);
}

// The error_code overload turns an unreadable path into false instead of throwing.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

}  // namespace

std::optional<std::string> ReadSysfsText(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only trailing blanks, tabs and newlines are trimmed: "512\n" gives 512, but "12 x" fails because
// from_chars stops before last, and "-3" parses but is refused as negative.
std::optional<int64_t> ParseSysfsNumber(const std::string& text) {
  size_t end = text.find_last_not_of(" \t\n");
  if (end == std::string::npos) return std::nullopt;
  int64_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + end + 1;
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last || value < 0) return std::nullopt;
  return value;
}

Sysfs::Sysfs(std::string root) : root_(std::move(root)) {}

std::vector<BlockEntry> Sysfs::BlockEntries() const {
  std::vector<BlockEntry> entries;
  std::error_code ec;
  // With ec set, a missing block folder yields an end iterator, so the list comes back empty
  // instead of throwing.
  for (const fs::directory_entry& d : fs::directory_iterator(fs::path(root_) / "block", ec)) {
    BlockEntry e;
    e.name = d.path().filename().string();
    // <root>/block lists whole disks only, and only loop devices have a
    // backing file: the drive numbers are looked up often, so the entries
    // spare the questions that cannot be true.
    e.loopBacked = e.name.starts_with("loop") && Exists(d.path() / "loop" / "backing_file");
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<std::string> Sysfs::PhysicalDrives() const { return OrderWholeDisks(BlockEntries()); }

std::optional<SysBlockDevice> Sysfs::ByName(const std::string& name) const {
  // A slash or a dot name could climb out of class/block, so such names are refused.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    return std::nullopt;
  }
  std::error_code ec;
  fs::path dir = fs::canonical(fs::path(root_) / "class" / "block" / name, ec);
  if (ec) return std::nullopt;
  SysBlockDevice dev;
  dev.name = name;
  dev.disk = name;
  std::optional<int64_t> size = ReadNumber(dir / "size");
  if (!size) return std::nullopt;
  dev.size = *size;
  fs::path diskDir = dir;
  if (Exists(dir / "partition")) {
    std::optional<int64_t> number = ReadNumber(dir / "partition");
    std::optional<int64_t> start = ReadNumber(dir / "start");
    // A missing start fails the whole device, and the number is capped before it is narrowed to
    // int.
    if (!number || !start || *number > 1000000) return std::nullopt;
    dev.partition = true;
    dev.partitionNumber = static_cast<int>(*number);
    dev.start = *start;
    diskDir = dir.parent_path();
    dev.disk = diskDir.filename().string();
  }
  // The flag is read from the whole disk's folder; a missing attribute counts as not removable.
  dev.removable = ReadNumber(diskDir / "removable").value_or(0) == 1;
  return dev;
}

std::optional<SysBlockDevice> Sysfs::ByDevno(dev_t devno) const {
  // For example, major 8 and minor 17 give "8:17", the name of the link in dev/block.
  std::string key = std::to_string(major(devno)) + ":" + std::to_string(minor(devno));
  std::error_code ec;
  fs::path dir = fs::canonical(fs::path(root_) / "dev" / "block" / key, ec);
  if (ec) return std::nullopt;
  return ByName(dir.filename().string());
}

std::vector<SysBlockDevice> Sysfs::Partitions(const std::string& disk) const {
  std::vector<SysBlockDevice> parts;
  std::error_code ec;
  fs::path dir = fs::canonical(fs::path(root_) / "class" / "block" / disk, ec);
  if (ec) return parts;
  for (const fs::directory_entry& d : fs::directory_iterator(dir, ec)) {
    if (!Exists(d.path() / "partition")) continue;
    std::optional<SysBlockDevice> p = ByName(d.path().filename().string());
    // Keeps only partitions that ByName places on this same disk.
    if (p && p->partition && p->disk == disk) parts.push_back(*p);
  }
  // Directory order is unspecified, so the list is sorted by the kernel's partition number.
  std::sort(parts.begin(), parts.end(), [](const SysBlockDevice& a, const SysBlockDevice& b) {
    return a.partitionNumber < b.partitionNumber;
  });
  return parts;
}

}  // namespace kvt::linuxp
