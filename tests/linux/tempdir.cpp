#include "tempdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kvt::test {
namespace {

// Removes path and what lies below it on the file system `device`; false
// when something could not be removed or belongs to another file system.
bool RemoveTree(const std::string& path, dev_t device) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (st.st_dev != device) return false;
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
    names.push_back(entry.path().string());
  }
  bool ok = !ec;
  for (const std::string& name : names) ok = RemoveTree(name, device) && ok;
  return ::rmdir(path.c_str()) == 0 && ok;
}

}  // namespace

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() { Remove(); }

bool TempDir::Remove() {
  if (path_.empty()) return true;
  struct stat st;
  const bool ok = ::lstat(path_.c_str(), &st) == 0 ? RemoveTree(path_, st.st_dev) : errno == ENOENT;
  path_.clear();
  return ok;
}

}  // namespace kvt::test
