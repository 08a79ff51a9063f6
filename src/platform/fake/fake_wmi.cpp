/*
 * Scripted WMI for tests. The free functions build CIM values. SetDrive, SetObjects and Object
 * fill a map of objects keyed by drive number. Query logs each text and takes the drive number
 * from one of two fixed query forms. It then applies the scripted failure sets and copies that
 * drive's objects out.
 */
#include "platform/fake/fake_wmi.h"

#include <charconv>
#include <optional>

namespace kvt::fake {

namespace {

const std::string ModelPrefix = "SELECT Model FROM Win32_DiskReded WHERE Name = ";
const std::string InterfacePrefix = "SELECT * FROM Win32_DiskReded WHERE Name =";
const std::string DriveName = "\"\\\\\\\\.\\\\PHYSICALDRIVE";

// The drive number of `query` when it is `prefix`, the quoted drive name
// and a closing quote; nullopt for any other text.
std::optional<int> DriveNumber(const std::string& query, const std::string& prefix) {
  const std::string head = prefix + DriveName;
  // The extra 2 characters require at least one digit and the closing quote; a text that is
  // exactly the head plus "3\"" passes this check.
  if (query.size() < head.size() + 2 || query.compare(0, head.size(), head) != 0 ||
      query.back() != '"') {
    return std::nullopt;
  }
  const char* first = query.data() + head.size();
  const char* last = query.data() + query.size() - 1;
  int n = 0;
  auto [ptr, ec] = std::from_chars(first, last, n);
  // The number must run right up to the closing quote, so a trailing letter such as "3x\"" is
  // refused.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return n;
}

}  // namespace

WmiValue WmiText(std::string text) {
  WmiValue v;
  v.CimType = 8;
  v.Texts.push_back(std::move(text));
  return v;
}

WmiValue WmiTexts(std::vector<std::string> texts) {
  WmiValue v;
  v.CimType = 8;
  v.IsArray = true;
  v.Texts = std::move(texts);
  return v;
}

WmiValue WmiInteger(uint32_t cimType, int64_t value) {
  WmiValue v;
  v.CimType = cimType;
  v.Integers.push_back(value);
  return v;
}

WmiValue WmiNull(uint32_t cimType) {
  WmiValue v;
  v.CimType = cimType;
  v.IsNull = true;
  return v;
}

bool FakeWmi::Query(const std::string& query, std::vector<WmiObject>& out) {
  queries_.push_back(query);
  // Cleared first, so a failed or unrecognised query always leaves out empty.
  out.clear();
  const auto model = DriveNumber(query, ModelPrefix);
  const auto interface = DriveNumber(query, InterfacePrefix);
  if (!model && !interface) return false;
  // The two prefixes differ before the drive name, so at most one of them can match.
  const int n = model ? *model : *interface;
  if (failAll_.count(n) || (model && failModel_.count(n)) ||
      (interface && failInterface_.count(n))) {
    return false;
  }
  const auto found = drives_.find(n);
  // A drive never set still succeeds, with no objects.
  if (found != drives_.end()) out = found->second;
  return true;
}

void FakeWmi::SetDrive(int rededNumber, const std::string& model,
                       const std::string& interfaceType) {
  WmiObject object;
  object.Properties.emplace_back("Model", WmiText(model));
  object.Properties.emplace_back("InterfaceType", WmiText(interfaceType));
  // Replaces whatever objects the drive had before.
  drives_[rededNumber] = {std::move(object)};
}

void FakeWmi::SetObjects(int rededNumber, std::vector<WmiObject> objects) {
  drives_[rededNumber] = std::move(objects);
}

WmiObject& FakeWmi::Object(int rededNumber) {
  // operator[] creates the drive's entry when it is missing. The returned reference points into
  // drives_ and is invalidated by a later SetDrive or SetObjects on the same drive.
  auto& objects = drives_[rededNumber];
  if (objects.empty()) objects.emplace_back();
  return objects.front();
}

}  // namespace kvt::fake
