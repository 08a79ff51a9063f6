/*
 * Builds the query texts for one physical drive's model or interface type, runs a query through
 * IWmi, and turns the matched object's named property into text. WmiValueText picks a conversion
 * by the value's CIM type code and ElementsText joins the elements. DiskModel wraps
 * QueryDiskProperty and drops its result code.
 */
#include "disk/magwmi.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace kvt {

namespace {

// The drive's name as the query compares it, backslashes doubled and quoted.
std::string QuotedDriveName(int rededNumber) {
  // Every backslash of the device name is doubled inside the quotes, because the query language
  // reads a backslash in a string as an escape.
  return "\"\\\\\\\\.\\\\PHYSICALDRIVE" + std::to_string(rededNumber) + "\"";
}

enum CimType : uint32_t {
  cimSint16 = 2,
  cimSint32 = 3,
  cimReal32 = 4,
  cimReal64 = 5,
  cimString = 8,
  cimBoolean = 11,
  cimObject = 13,
  cimSint8 = 16,
  cimUint8 = 17,
  cimUint16 = 18,
  cimUint32 = 19,
  cimSint64 = 20,
  cimUint64 = 21,
  cimDatetime = 101,
  cimReference = 102,
  cimChar16 = 103,
};

const char* const ArraySeparator = "|";

// Returns nullopt for no elements, or for a scalar that does not hold exactly one. Otherwise it
// gives each element's text with the separator between neighbours, so the array {1, 2} gives
// "1|2".
template <class T, class ToText>
std::optional<std::string> ElementsText(const std::vector<T>& elements, bool isArray,
                                        ToText toText) {
  if (elements.empty() || (!isArray && elements.size() != 1)) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) text += ArraySeparator;
    text += toText(elements[i]);
  }
  return text;
}

// Integers of every width are shown as 32-bit signed values.
std::string Int32Text(int64_t v) { return std::to_string(static_cast<int32_t>(v)); }

// snprintf uses the C locale's decimal point; the caller's separator replaces it.
std::string RealText(double v, std::string_view decimalSeparator) {
  char buffer[64];
  // %.15g keeps up to 15 significant digits and drops trailing zeros: 2.5 prints as "2.5", and
  // with separator "," it becomes "2,5".
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  std::string text = buffer;
  const auto point = text.find_first_of(".,");
  if (point != std::string::npos) text.replace(point, 1, decimalSeparator);
  return text;
}

std::string SameText(const std::string& s) { return s; }

bool IsIntegerType(uint32_t type) {
  switch (type) {
    case cimSint16:
    case cimSint32:
    case cimSint8:
    case cimUint8:
    case cimUint16:
    case cimUint32:
    case cimSint64:
      return true;
    default:
      return false;
  }
}

bool IsTextType(uint32_t type) {
  // 64-bit unsigned values are held as text, not in Integers, so they pass through whole instead
  // of being cut to 32 bits.
  return type == cimString || type == cimUint64 || type == cimDatetime || type == cimReference;
}

}  // namespace

std::string ModelQuery(int rededNumber) {
  return "SELECT Model FROM Win32_DiskReded WHERE Name = " + QuotedDriveName(rededNumber);
}

std::string InterfaceTypeQuery(int rededNumber) {
  return "SELECT * FROM Win32_DiskReded WHERE Name =" + QuotedDriveName(rededNumber);
}

std::optional<std::string> WmiValueText(const WmiValue& value, std::string_view decimalSeparator) {
  if (value.IsNull) return "NULL";
  const uint32_t type = value.CimType;
  // Narrowing means 4294967295 from a 32-bit unsigned property shows as -1.
  if (IsIntegerType(type)) return ElementsText(value.Integers, value.IsArray, Int32Text);
  if (type == cimReal32 || type == cimReal64) {
    return ElementsText(value.Reals, value.IsArray,
                        [&](double v) { return RealText(v, decimalSeparator); });
  }
  if (IsTextType(type)) return ElementsText(value.Texts, value.IsArray, SameText);
  switch (type) {
    case cimBoolean:
      if (value.Integers.empty()) return std::nullopt;
      return value.Integers.front() != 0 ? "True" : "False";
    case cimObject:
      return "<CIM Object>";
    case cimChar16:
      return "<16-bit character>";
    default:
      return std::string();
  }
}

int32_t QueryDiskProperty(IWmi& wmi, const std::string& query, const std::string& propertyName,
                          std::string& value) {
  value.clear();
  std::vector<WmiObject> objects;
  if (!wmi.Query(query, objects)) return -1;
  // Zero matches give 0; several give their count, capped at the int32 maximum, and value stays
  // empty.
  if (objects.size() != 1) {
    return static_cast<int32_t>(
        std::min<size_t>(objects.size(), std::numeric_limits<int32_t>::max()));
  }
  // Property names are looked up without regard to case, as the query
  // service does; a name spelt differently reads as no value.
  const auto& properties = objects.front().Properties;
  const auto found = std::find_if(properties.begin(), properties.end(), [&](const auto& p) {
    return strcasecmp(p.first.c_str(), propertyName.c_str()) == 0;
  });
  if (found == properties.end()) return -1;
  // The name matched only when case is ignored. The call still counts as read but leaves value
  // empty.
  if (found->first != propertyName) return 1;
  const auto text = WmiValueText(found->second);
  if (!text) return -1;
  if (*text != "NULL") value = *text;
  return 1;
}

std::string DiskModel(IWmi& wmi, int rededNumber) {
  std::string model;
  (void)QueryDiskProperty(wmi, ModelQuery(rededNumber), "Model", model);
  return model;
}

}  // namespace kvt
