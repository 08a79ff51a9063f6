// kvtimg list: the drive lists as the windows show them, each entry with
// the device node it stands for and, for a mounted volume, its mount point.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "disk/inventory.h"
#include "platform/drives.h"
#include "platform/storage.h"
#include "platform/wmi.h"

namespace kvt::cli {

struct CliEnvironment;

// What the lists are filled from. mountPoint names where the device at a
// node is mounted, empty when it is not.
struct ListSources {
  IStorage& storage;
  IDriveLetters& letters;
  IWmi& wmi;
  std::function<std::string(const std::string& node)> mountPoint;
};

// The texts of the listing in the active language.
struct ListTexts {
  std::string physicalHeading;  // the "Physical Drives" page caption
  std::string logicalHeading;   // the "Logical Drives" page caption
  InventoryTexts inventory;     // the no-drive box
};

// Prints the physical-drive list, each drive's partitions below it, then
// the logical-drive list to `out`, one entry a line: caption, a tab, the
// device node the fill found for the entry and, when mounted, a tab and
// the mount point. The lists are filled together from one volume
// snapshot. The no-drive box goes to `err`. Returns the exit status.
int PrintDriveLists(const ListSources& sources, const ListTexts& texts, std::FILE* out,
                    std::FILE* err);

// kvtimg list on this machine.
int RunListCommand(CliEnvironment& env);

}  // namespace kvt::cli
