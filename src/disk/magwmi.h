// Disk properties (model, interface type) by query text, and the texts of
// property values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/wmi.h"

namespace kvt {

// The query for drive n's model: blanks on both sides of "=".
std::string ModelQuery(int rededNumber);
// The query for drive n's interface type: a blank only before "=".
std::string InterfaceTypeQuery(int rededNumber);

// Runs `query` and reads `propertyName` of the one object it matched.
// Returns 1 when exactly one object matched and its property was read
// (`value` is its text, empty when null or when the object's property of
// that name is spelt differently); 0 or the count when not exactly one
// object matched; -1 on any failure (query, missing property, a value that
// cannot be converted). `value` is empty unless the result is 1.
int32_t QueryDiskProperty(IWmi& wmi, const std::string& query, const std::string& propertyName,
                          std::string& value);

// The text of a value by its CIM type: "NULL" for a null value, numbers in
// decimal, arrays joined by "||", "True"/"False", placeholders for objects
// and 16-bit characters, empty for an unknown type; reals up to 15
// significant digits with the given decimal separator. nullopt when the
// value does not hold what its type promises.
std::optional<std::string> WmiValueText(const WmiValue& value,
                                        std::string_view decimalSeparator = ".");

// The model of physical drive n; empty when it cannot be read.
std::string DiskModel(IWmi& wmi, int rededNumber);

}  // namespace kvt
