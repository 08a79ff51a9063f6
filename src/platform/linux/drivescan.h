// Finds the devices behind physical drive numbers and drive letters on the
// running system: sysfs for the devices, libblkid for their file systems.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/blkidprobe.h"
#include "platform/linux/sysfs.h"

namespace kvt::linuxp {

struct DeviceDirs {
  std::string sys = "/sys";
  std::string dev = "/dev";
};

// The device node of physical drive n ("/dev/sda"), or nothing.
std::optional<std::string> PhysicalDriveNode(const DeviceDirs& dirs, int n);

// A drive letter, its device node and the file system the scan found there.
struct LetterDevice {
  char letter = 0;
  std::string node;
  // The device's signature as the scan read it; nothing for the floppy
  // drives, whose media the scan does not read.
  std::optional<FsInfo> fs;
};

// Drive letters and their device nodes: A: and B: for the floppy drives
// that exist, then C: on for the devices that hold a recognised file
// system (root file system first). Ordered by letter. Every candidate
// device is opened once.
std::vector<LetterDevice> ScanLetterDevices(const DeviceDirs& dirs);
// The same, letters and nodes only.
std::vector<std::pair<char, std::string>> ScanDriveLetters(const DeviceDirs& dirs);

}  // namespace kvt::linuxp
