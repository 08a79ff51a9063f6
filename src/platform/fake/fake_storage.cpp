/*
 * Implements the fake IStorage: paths map to shared FakeFile or FakeDisk objects, and Open wraps
 * one in a FakeHandle after recording the attempt and applying any scripted open failure. Disks
 * are looked up before files, so a disk path hides a file of the same name. File fault scripts are
 * kept per path apart from the files, so a file re-created with CreateAlways shares its
 * predecessor's script and write-call count. Place reports which disk range holds a file, from
 * folder prefixes registered with HoldFolder.
 */
#include "platform/fake/fake_storage.h"

#include <cerrno>
#include <cstring>

#include "platform/fake/fake_handle.h"

namespace kvt::fake {

namespace {

Error SystemError(const std::string& what, const std::string& path, int code) {
  return Error{what, path, -1, SysError{code, std::strerror(code)}};
}

Result<std::unique_ptr<IHandle>> NewHandle(std::shared_ptr<FakeMedium> medium, Access access) {
  return std::unique_ptr<IHandle>(std::make_unique<FakeHandle>(std::move(medium), access));
}

}  // namespace

Result<std::unique_ptr<IHandle>> FakeStorage::Open(const std::string& path,
                                                   const OpenRequest& request) {
  opens_.push_back({path, request});
  // The count rises before the failure check, so failed opens count toward nth: FailOpen(p,
  // EACCES, 2) fails only the second attempt on p, and nth 0 fails them all.
  const int count = ++openCounts_[path];
  if (auto it = openFailures_.find(path); it != openFailures_.end()) {
    if (it->second.nth == 0 || it->second.nth == count) {
      return SystemError("cannot open", path, it->second.code);
    }
  }
  if (disks_.count(path) != 0) return OpenDisk(path, request);
  return OpenFile(path, request);
}

Result<std::unique_ptr<IHandle>> FakeStorage::OpenDisk(const std::string& path,
                                                       const OpenRequest& request) {
  const std::shared_ptr<FakeDisk>& disk = disks_.at(path);
  // A disk cannot be created anew, so CreateAlways fails with EEXIST.
  if (request.disposition == Disposition::CreateAlways) {
    return SystemError("cannot open", path, EEXIST);
  }
  // Only read-write opens are checked against BusyRanges, using the request's WriteStart and
  // WriteEnd.
  if (request.access == Access::ReadWrite &&
      !disk->WriteRangeFree(request.WriteStart, request.WriteEnd)) {
    return SystemError("cannot open", path, EBUSY);
  }
  return NewHandle(disk, request.access);
}

Result<std::unique_ptr<IHandle>> FakeStorage::OpenFile(const std::string& path,
                                                       const OpenRequest& request) {
  // For files CreateAlways always succeeds, starting from an empty vector under the path's
  // existing fault script.
  if (request.disposition == Disposition::CreateAlways) {
    // A new file object: handles still open on a replaced file keep the old one.
    files_[path] = std::make_shared<FakeFile>(FileScript(path), std::vector<uint8_t>{});
  }
  auto it = files_.find(path);
  // Without CreateAlways a missing file fails with ENOENT.
  if (it == files_.end()) return SystemError("cannot open", path, ENOENT);
  return NewHandle(it->second, request.access);
}

bool FakeStorage::Exists(const std::string& path) {
  return files_.count(path) != 0 || disks_.count(path) != 0;
}

Status FakeStorage::Remove(const std::string& path) {
  // Disks cannot be deleted (EPERM); a missing file gives ENOENT.
  if (disks_.count(path) != 0) return SystemError("cannot delete", path, EPERM);
  if (files_.erase(path) == 0) return SystemError("cannot delete", path, ENOENT);
  return {};
}

std::shared_ptr<FaultScript> FakeStorage::FileScript(const std::string& path) {
  std::shared_ptr<FaultScript>& script = fileFaults_[path];
  // A script is made on first request and kept even after Remove, so faults set before a file
  // exists apply once it does.
  if (!script) script = std::make_shared<FaultScript>();
  return script;
}

void FakeStorage::AddFile(const std::string& path, std::vector<uint8_t> bytes) {
  files_[path] = std::make_shared<FakeFile>(FileScript(path), std::move(bytes));
}

const std::vector<uint8_t>* FakeStorage::FileBytes(const std::string& path) const {
  auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second->Bytes;
}

FakeFile* FakeStorage::File(const std::string& path) {
  auto it = files_.find(path);
  return it == files_.end() ? nullptr : it->second.get();
}

FaultScript& FakeStorage::FileFaults(const std::string& path) { return *FileScript(path); }

FakeDisk& FakeStorage::AddDisk(const std::string& path, int64_t sizeBytes) {
  auto& disk = disks_[path];
  // A fresh FakeDisk replaces any earlier one at the path; its contents and script are not carried
  // over.
  disk = std::make_shared<FakeDisk>(sizeBytes);
  return *disk;
}

FakeDisk* FakeStorage::Disk(const std::string& path) {
  auto it = disks_.find(path);
  return it == disks_.end() ? nullptr : it->second.get();
}

void FakeStorage::VanishDisk(const std::string& path) {
  auto it = disks_.find(path);
  if (it == disks_.end()) return;
  // Marking the medium vanished before erasing the entry lets holders of the same object see
  // Vanished(); an unknown path is ignored.
  it->second->Vanish();
  disks_.erase(it);
}

void FakeStorage::FailOpen(const std::string& path, int code, int nth) {
  // A new call replaces the earlier failure for the same path.
  openFailures_[path] = OpenFailure{code, nth};
}

int FakeStorage::OpenCount(const std::string& path) const {
  auto it = openCounts_.find(path);
  return it == openCounts_.end() ? 0 : it->second;
}

std::shared_ptr<FakeMedium> FakeStorage::Medium(const std::string& path) const {
  // Disks come first, matching Open's lookup order.
  if (auto d = disks_.find(path); d != disks_.end()) return d->second;
  if (auto f = files_.find(path); f != files_.end()) return f->second;
  return nullptr;
}

int FakeStorage::LiveHandles(const std::string& path) const {
  auto medium = Medium(path);
  return medium ? medium->LiveHandles() : 0;
}

std::optional<StoragePlace> FakeStorage::Place(const std::string& path) {
  StoragePlace place;
  place.Object = path;
  // Every folder that prefixes path is applied in map order, so the last match in sorted order
  // wins: with "D:\a" and "D:\a\b" held, a file under "D:\a\b" gets the latter. A path under no
  // folder keeps the default holder fields, and a place is always returned.
  for (const auto& [folder, holder] : folders_) {
    if (path.starts_with(folder)) {
      place.Holder = holder.Holder;
      place.HolderStart = holder.HolderStart;
      place.HolderEnd = holder.HolderEnd;
    }
  }
  return place;
}

void FakeStorage::HoldFolder(const std::string& folder, const std::string& diskPath, int64_t start,
                             int64_t end) {
  StoragePlace holder;
  holder.Holder = diskPath;
  holder.HolderStart = start;
  holder.HolderEnd = end;
  // Holding the same folder again replaces its range.
  folders_[folder] = holder;
}

}  // namespace kvt::fake
