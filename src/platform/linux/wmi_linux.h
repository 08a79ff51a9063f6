// The disk-property queries answered from sysfs: the drive number is read
// out of the query text, and physical drive N answers as one object with
// the properties Name, Model and InterfaceType (strings).
#pragma once

#include <string>
#include <vector>

#include "platform/linux/drivefacts.h"
#include "platform/linux/drivescan.h"
#include "platform/wmi.h"

namespace kvt::linuxp {

// The object of a disk: Name ("\\.\PHYSICALDRIVE" N), Model and
// InterfaceType after the rules of drivefacts.h.
WmiObject DiskObject(int rededNumber, const DiskFacts& facts);

class LinuxWmi final : public IWmi {
 public:
  explicit LinuxWmi(DeviceDirs dirs = {});
  // False when the query names no drive the way the disk queries do; no
  // object when drive N does not exist; otherwise its one object.
  bool Query(const std::string& query, std::vector<WmiObject>& out) override;

 private:
  DiskFacts ReadFacts(const std::string& name) const;

  DeviceDirs dirs_;
};

}  // namespace kvt::linuxp
