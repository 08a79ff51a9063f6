// Finds the devices behind physical drive numbers and drive letters on the
// running system: sysfs for the devices, libblkid for their file systems.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/sysfs.h"

namespace kvt::linuxp {

struct DeviceDirs {
  std::string sys = "/sys";
  std::string dev = "/dev";
};

// The device node of physical drive n ("/dev/sda"), or nothing.
std::optional<std::string> PhysicalDriveNode(const DeviceDirs& dirs, int n);

// Drive letters and their device nodes: A: and B: for the floppy drives
// that exist, then C: on for the devices that hold a recognised file
// system (root file system first). Ordered by letter.
std::vector<std::pair<char, std::string>> ScanDriveLetters(const DeviceDirs& dirs);

// True when the device or file at path holds a file system libblkid
// recognises (usage "filesystem").
bool HoldsFilesystem(const std::string& path);

}  // namespace kvt::linuxp
