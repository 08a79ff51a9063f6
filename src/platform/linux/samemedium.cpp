/*
 * Identifies a block device's medium by its major:minor number, the kernel name that sysfs's
 * dev/block link resolves to, and its diskseq. MediumRecords compares that identity for each path
 * across opens.
 */
#include "platform/linux/samemedium.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/sysfs.h"

namespace kvt::linuxp {

std::optional<MediumId> IdentifyMedium(const DeviceDirs& dirs, const std::string& node) {
  struct stat st {};
  if (::stat(node.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return std::nullopt;
  MediumId id;
  id.devno = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  std::error_code ec;
  const std::filesystem::path dir =
      std::filesystem::canonical(dirs.sys + "/dev/block/" + id.devno, ec);
  if (ec) return std::nullopt;
  id.device = dir.filename().string();
  std::ifstream in(dir / "diskseq");
  std::ostringstream text;
  if (in) text << in.rdbuf();
  // A missing or unreadable diskseq file gives -1, so on such kernels only the device name and
  // number tell media apart.
  id.diskseq = ParseSysfsNumber(text.str()).value_or(-1);
  return id;
}

Status MediumRecords::Check(const DeviceDirs& dirs, const std::string& path,
                            const std::string& node) {
  const std::optional<MediumId> now = IdentifyMedium(dirs, node);
  auto noted = seen_.find(path);
  if (noted == seen_.end()) {
    // If the medium cannot be identified at the first open, nothing is noted and the open still
    // succeeds. A later open then notes the medium afresh.
    if (now) seen_.emplace(path, *now);
    return {};
  }
  if (!now || *now != noted->second) {
    return Error{MediumChangedText, node + " (" + path + ")", -1, {}};
  }
  return {};
}

}  // namespace kvt::linuxp
