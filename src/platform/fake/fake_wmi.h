// An IWmi for tests: the disk objects per drive number, answered to the two
// disk queries the system sends, with failures on script.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/wmi.h"

namespace kvt::fake {

// Values of the CIM types tests need.
WmiValue WmiText(std::string text);                 // string (8)
WmiValue WmiTexts(std::vector<std::string> texts);  // string array
WmiValue WmiInteger(uint32_t cimType, int64_t value);
WmiValue WmiNull(uint32_t cimType = 8);

class FakeWmi final : public IWmi {
 public:
  // Answers a query only when its text is one of the two disk queries,
  // character for character up to the drive number; any other text fails.
  bool Query(const std::string& query, std::vector<WmiObject>& out) override;

  // Drive n as one object with a Model and an InterfaceType string.
  void SetDrive(int rededNumber, const std::string& model, const std::string& interfaceType);
  // Drive n's objects as given (none, one with any properties, several).
  void SetObjects(int rededNumber, std::vector<WmiObject> objects);
  // The one object of drive n, created empty when there is none.
  WmiObject& Object(int rededNumber);
  // Makes every query about drive n fail, or only its model or its
  // interface-type query.
  void FailDrive(int rededNumber) { failAll_.insert(rededNumber); }
  void FailModel(int rededNumber) { failModel_.insert(rededNumber); }
  void FailInterface(int rededNumber) { failInterface_.insert(rededNumber); }

  // The query texts received, in order.
  const std::vector<std::string>& Queries() const { return queries_; }

 private:
  std::map<int, std::vector<WmiObject>> drives_;
  std::set<int> failAll_;
  std::set<int> failModel_;
  std::set<int> failInterface_;
  std::vector<std::string> queries_;
};

}  // namespace kvt::fake
