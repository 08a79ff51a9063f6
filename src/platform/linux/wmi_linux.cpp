/*
 * Answers the disk-property query from sysfs, re-reading the tree on every query. Query takes the
 * drive number from the text with QueryDriveNumber and lists the physical drives through Sysfs.
 * ReadFacts gathers that drive's model, loop backing file and resolved device folder. DiskObject
 * shapes those facts into the Name, Model and InterfaceType strings.
 */
#include "platform/linux/wmi_linux.h"

#include <filesystem>
#include <optional>

#include "platform/linux/sysfs.h"

namespace kvt::linuxp {
namespace {

namespace fs = std::filesystem;

// Every property built here carries this type code.
constexpr uint32_t kCimString = 8;

WmiValue Text(std::string text) {
  WmiValue value;
  value.CimType = kCimString;
  value.Texts.push_back(std::move(text));
  return value;
}

}  // namespace

WmiObject DiskObject(int rededNumber, const DiskFacts& facts) {
  WmiObject object;
  // For example, rededNumber 2 gives "\\.\PHYSICALDRIVE2"; the literal doubles each backslash.
  object.Properties.emplace_back("Name",
                                 Text("\\\\.\\PHYSICALDRIVE" + std::to_string(rededNumber)));
  object.Properties.emplace_back("Model", Text(ModelFromFacts(facts)));
  object.Properties.emplace_back("InterfaceType", Text(InterfaceFromFacts(facts)));
  return object;
}

LinuxWmi::LinuxWmi(DeviceDirs dirs) : dirs_(std::move(dirs)) {}

DiskFacts LinuxWmi::ReadFacts(const std::string& name) const {
  const fs::path disk = fs::path(dirs_.sys) / "block" / name;
  DiskFacts facts;
  facts.name = name;
  // The model stays unset without device/model, and the backing file is empty for anything that is
  // not a loop device.
  facts.model = ReadSysfsText(disk / "device" / "model");
  facts.backingFile = ReadSysfsText(disk / "loop" / "backing_file").value_or(std::string());
  std::error_code ec;
  const fs::path device = fs::canonical(disk / "device", ec);
  // devicePath keeps its default when the device link does not resolve.
  if (!ec) facts.devicePath = device.string();
  return facts;
}

bool LinuxWmi::Query(const std::string& query, std::vector<WmiObject>& out) {
  const std::optional<int> number = QueryDriveNumber(query);
  if (!number) return false;
  // An unrecognised query returns before this, so it leaves the caller's vector untouched.
  out.clear();
  const std::vector<std::string> drives = Sysfs(dirs_.sys).PhysicalDrives();
  // A number past MaxPhysicalReded or past the last drive answers true with no object.
  if (*number > MaxPhysicalReded || static_cast<size_t>(*number) >= drives.size()) return true;
  out.push_back(DiskObject(*number, ReadFacts(drives[static_cast<size_t>(*number)])));
  return true;
}

}  // namespace kvt::linuxp
