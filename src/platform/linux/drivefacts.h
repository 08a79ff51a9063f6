// Pure rules that turn what sysfs says about a whole disk into the disk
// properties the system asks for (model and interface type), and that find
// the drive number in a disk-property query. Nothing here touches the
// system; wmi_linux.cpp reads the facts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvt::linuxp {

// What sysfs tells about one whole disk.
struct DiskFacts {
  std::string name;                  // kernel name, e.g. "sda", "loop3", "vda"
  std::optional<std::string> model;  // <disk>/device/model as read, when present
  std::string backingFile;           // <disk>/loop/backing_file as read; loop devices only
  std::string devicePath;            // canonical path of <disk>/device; empty when none
};

// A sysfs text without its surrounding blanks, tabs and line ends.
std::string TrimSysfsText(std::string_view text);

// The model text: the trimmed model attribute; for a loop device "Loop "
// and the name of its backing file; for a virtio disk "Virtio Block
// Device"; empty when nothing is known.
std::string ModelFromFacts(const DiskFacts& facts);

// The interface type: "USB" when the device path runs through a USB bus,
// "IDE" for ATA disks, "SCSI" for SCSI, NVMe and virtio disks, "" for
// everything else (loop devices among them).
std::string InterfaceFromFacts(const DiskFacts& facts);

// The drive number N of a query that compares Name with
// "\\\\.\\PHYSICALDRIVE" N (backslashes doubled, as the query language
// writes them); nothing when the query names no drive that way or N is
// not plain decimal below 1000.
std::optional<int> QueryDriveNumber(std::string_view query);

}  // namespace kvt::linuxp
