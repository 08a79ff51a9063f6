// A temporary directory for tests, removed with everything in it when the
// owner is done. Removal never follows links and never enters another file
// system, so a mount left inside by a failed test survives untouched.
#pragma once

#include <string>

namespace kvt::test {

class TempDir {
 public:
  // Creates /tmp/<prefix>-XXXXXX; ok() tells whether that worked.
  explicit TempDir(const std::string& prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

  // Removes the directory now; false when anything of it is left. The
  // destructor does nothing after a call.
  bool Remove();

 private:
  std::string path_;
};

}  // namespace kvt::test
