// Where a path's bytes live, from stat and sysfs.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>

#include "platform/linux/linuxstorage.h"
#include "platform/linux/sysfs.h"

namespace kvt::linuxp {

namespace {

std::string DiskName(const std::string& name) { return "blk:" + name; }

std::string DevnoName(dev_t devno) {
  return "blk:" + std::to_string(major(devno)) + ":" + std::to_string(minor(devno));
}

// The device range holding the file system whose device number is devno.
void SetHolder(const Sysfs& sysfs, dev_t devno, StoragePlace& place) {
  const std::optional<SysBlockDevice> holder = sysfs.ByDevno(devno);
  if (!holder) return;
  place.Holder = DiskName(holder->disk);
  place.HolderStart = holder->start;
  place.HolderEnd = holder->start + holder->size;
}

}  // namespace

std::optional<StoragePlace> LinuxStorage::Place(const std::string& path) {
  Result<std::string> node = Resolve(path);
  if (!node) return std::nullopt;
  const Sysfs sysfs(dirs_.sys);
  StoragePlace place;
  struct stat st {};
  if (::stat(node->c_str(), &st) != 0) {
    // A file about to be created lies where its folder lies.
    const std::filesystem::path folder = std::filesystem::path(*node).parent_path();
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return std::nullopt;
    SetHolder(sysfs, st.st_dev, place);
    return place;
  }
  if (S_ISBLK(st.st_mode)) {
    const std::optional<SysBlockDevice> device = sysfs.ByDevno(st.st_rdev);
    place.Object = device ? DiskName(device->disk) : DevnoName(st.st_rdev);
    place.Base = device ? device->start : 0;
    return place;
  }
  place.Object = "file:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  SetHolder(sysfs, st.st_dev, place);
  return place;
}

}  // namespace kvt::linuxp
