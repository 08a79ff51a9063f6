/*
 * Turns sysfs facts into the model and interface texts of a disk, and pulls the drive number out
 * of a query text. HasComponent matches device paths against bus names one path component at a
 * time. TrimSysfsText cleans attribute text before it is used.
 */
#include "platform/linux/drivefacts.h"

#include <cctype>

namespace kvt::linuxp {
namespace {

// A path component equal to `name` or starting with it, e.g. "usb1" for "usb".
bool HasComponent(std::string_view path, std::string_view prefix) {
  size_t at = 0;
  // Only components after a slash are tested, so a path like ".../usb1/..." matches "usb". A first
  // component with no leading slash is never tested.
  while ((at = path.find('/', at)) != std::string_view::npos) {
    ++at;
    if (path.substr(at, prefix.size()) == prefix) return true;
  }
  return false;
}

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsVirtio(const DiskFacts& facts) { return HasComponent(facts.devicePath, "virtio"); }

}  // namespace

std::string TrimSysfsText(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  // A text that is entirely blank gives an empty string.
  return std::string(text.substr(first, last - first + 1));
}

std::string ModelFromFacts(const DiskFacts& facts) {
  // Loop devices are recognised by name before any model attribute is read. A loop device with no
  // backing file gets an empty model.
  if (facts.name.starts_with("loop")) {
    const std::string backing = TrimSysfsText(facts.backingFile);
    return backing.empty() ? std::string() : "Loop " + std::string(BaseName(backing));
  }
  if (facts.model) {
    std::string model = TrimSysfsText(*facts.model);
    if (!model.empty()) return model;
  }
  return IsVirtio(facts) ? "Virtio Block Device" : std::string();
}

std::string InterfaceFromFacts(const DiskFacts& facts) {
  const std::string_view path = facts.devicePath;
  if (path.empty()) return {};
  // The first matching test wins, so a USB bus in the path gives "USB" even when "host" also
  // appears further along.
  if (HasComponent(path, "usb")) return "USB";
  if (HasComponent(path, "ata")) return "IDE";
  if (HasComponent(path, "nvme") || HasComponent(path, "virtio") || HasComponent(path, "host")) {
    return "SCSI";
  }
  return {};
}

std::optional<int> QueryDriveNumber(std::string_view query) {
  constexpr std::string_view kName = "\\\\\\\\.\\\\PHYSICALDRIVE";
  const size_t at = query.find(kName);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = query.substr(at + kName.size());
  int n = 0;
  size_t digits = 0;
  while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])) != 0) {
    n = n * 10 + (rest[digits] - '0');
    // A fourth digit refuses the query, which keeps N below 1000.
    if (++digits > 3) return std::nullopt;
  }
  // The digits must be followed by a quote. Digits running to the end of the text, or any other
  // character after them, give nothing.
  if (digits == 0 || digits >= rest.size() || rest[digits] != '"') return std::nullopt;
  return n;
}

}  // namespace kvt::linuxp
