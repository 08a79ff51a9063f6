// An in-memory IStorage for tests: regular files and disks held as bytes,
// every open recorded, and faults on script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_medium.h"
#include "platform/storage.h"

namespace kvt::fake {

// One call of Open, in call order.
struct OpenRecord {
  std::string Path;
  OpenRequest Request;
};

class FakeStorage final : public IStorage {
 public:
  Result<std::unique_ptr<IHandle>> Open(const std::string& path,
                                        const OpenRequest& request) override;
  bool Exists(const std::string& path) override;
  Status Remove(const std::string& path) override;
  void ForgetMedia() override { mediaForgotten_.push_back(opens_.size()); }
  // Every path is its own object; a file under a folder given to
  // HoldFolder lies on that folder's disk range.
  std::optional<StoragePlace> Place(const std::string& path) override;

  // Files whose path begins with `folder` live on the file system in the
  // sectors [start, end) of the disk at diskPath.
  void HoldFolder(const std::string& folder, const std::string& diskPath, int64_t start,
                  int64_t end);

  // Regular files. A file answers the disk queries as one whole drive.
  void AddFile(const std::string& path, std::vector<uint8_t> bytes = {});
  // The bytes of the file at path; nullptr when there is none.
  const std::vector<uint8_t>* FileBytes(const std::string& path) const;
  // The file at path, or nullptr.
  FakeFile* File(const std::string& path);
  // The faults of whatever file lives at path, now or once it is created
  // (CreateAlways keeps them); its write-call count runs across re-creations.
  FaultScript& FileFaults(const std::string& path);

  // Disks and other devices of a fixed size in bytes. Adding a disk at a
  // path that holds one replaces it.
  FakeDisk& AddDisk(const std::string& path, int64_t sizeBytes);
  // The disk at path, or nullptr.
  FakeDisk* Disk(const std::string& path);
  // Unplugs a disk: the path no longer exists and the handles still open
  // on it fail every call with ENODEV.
  void VanishDisk(const std::string& path);

  // Makes opens of path fail with errno code: every open when nth is 0,
  // else only the nth open (1-based, counted from the first open of path).
  void FailOpen(const std::string& path, int code, int nth = 0);
  void ClearOpenFailures() { openFailures_.clear(); }

  // Opens attempted on path, failed ones included.
  int OpenCount(const std::string& path) const;
  // Handles open on the file or disk at path right now.
  int LiveHandles(const std::string& path) const;
  const std::vector<OpenRecord>& Opens() const { return opens_; }
  // For every ForgetMedia call, in call order: how many opens preceded it.
  const std::vector<size_t>& MediaForgotten() const { return mediaForgotten_; }

 private:
  struct OpenFailure {
    int code = 0;
    int nth = 0;
  };
  std::shared_ptr<FakeMedium> Medium(const std::string& path) const;
  std::shared_ptr<FaultScript> FileScript(const std::string& path);
  Result<std::unique_ptr<IHandle>> OpenDisk(const std::string& path, const OpenRequest& request);
  Result<std::unique_ptr<IHandle>> OpenFile(const std::string& path, const OpenRequest& request);

  std::map<std::string, std::shared_ptr<FakeFile>> files_;
  std::map<std::string, std::shared_ptr<FakeDisk>> disks_;
  std::map<std::string, std::shared_ptr<FaultScript>> fileFaults_;
  std::map<std::string, OpenFailure> openFailures_;
  std::map<std::string, int> openCounts_;
  std::vector<OpenRecord> opens_;
  std::vector<size_t> mediaForgotten_;
  std::map<std::string, StoragePlace> folders_;
};

}  // namespace kvt::fake
