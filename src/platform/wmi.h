// The disk-property queries (model, interface type) by query text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvt {

// One property value with its CIM type code (2 sint16 ... 103 char16).
struct WmiValue {
  uint32_t CimType = 0;
  bool IsNull = false;
  bool IsArray = false;
  // The elements: integers as int64, reals as double, everything textual
  // (string, uint64, datetime, reference) as text; booleans as 0/1.
  std::vector<int64_t> Integers;
  std::vector<double> Reals;
  std::vector<std::string> Texts;
};

// The objects a query matched: each a map from property name to value.
struct WmiObject {
  std::vector<std::pair<std::string, WmiValue>> Properties;
};

class IWmi {
 public:
  virtual ~IWmi() = default;
  // Runs a query text against the disk class. False on any failure of the
  // connection or the query; otherwise `out` holds the matched objects.
  virtual bool Query(const std::string& query, std::vector<WmiObject>& out) = 0;
};

}  // namespace kvt
