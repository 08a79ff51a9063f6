// The world of the create run tests: a fake disk holding numbered sectors,
// a fake target volume, a recording host, the English texts, and a storage
// wrapper that scripts the source's whole-block reads and counts its
// sector reads.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk/globaltypes.h"
#include "imagefixture.h"
#include "imaging/createrun.h"
#include "imaging/imagereader.h"
#include "platform/fake/fake_locale.h"
#include "platform/fake/fake_storage.h"
#include "platform/fake/fake_volumes.h"
#include "strings/catalogue.h"
#include "strings/kvtstrings.h"
#include "strings/languagedispatcher.h"
#include "support/recordinghost.h"

namespace kvt::test {

inline const std::string kDisk = "\\\\.\\PhysicalReded1";
inline const std::string kImage = "/img/disk.kvt";

inline CreateRunTexts EnglishCreateTexts() {
  auto catalogue = MessageCatalogue::LoadBuiltIn();
  EXPECT_TRUE(catalogue.ok()) << catalogue.error().Message();
  LanguageDispatcher languages;  // English
  KVTStrings strings;
  UpdateStrings(strings, *catalogue, languages);
  return LoadCreateRunTexts(strings, *catalogue, languages);
}

// What a source handle does beyond the fake disk: whole-block reads that
// deliver fewer bytes than asked (with or without an error), and a count
// of the uncached reads made at each byte offset.
struct ReadScript {
  std::map<int64_t, int64_t> shortReads;       // byte offset of a Read -> bytes it delivers
  int shortReadErrno = 0;                      // error left by a short read; 0 for none
  std::map<int64_t, int> uncachedReads;        // byte offset -> ReadUncached calls
  std::function<void(int64_t offset)> onRead;  // called before every whole read
};

class ScriptedHandle final : public IHandle {
 public:
  ScriptedHandle(std::unique_ptr<IHandle> inner, ReadScript& script)
      : inner_(std::move(inner)), script_(script) {}
  bool Seek(int64_t offset) override { return Clear(inner_->Seek(offset)); }
  int64_t Position() const override { return inner_->Position(); }
  int64_t Read(void* buffer, int64_t n) override {
    if (script_.onRead) script_.onRead(inner_->Position());
    auto it = script_.shortReads.find(inner_->Position());
    if (it == script_.shortReads.end()) return Clear(inner_->Read(buffer, n));
    const int64_t got = inner_->Read(buffer, std::min(n, it->second));
    if (script_.shortReadErrno != 0) {
      error_ = {script_.shortReadErrno, std::strerror(script_.shortReadErrno)};
    }
    return got;
  }
  int64_t Write(const void* buffer, int64_t n) override { return Clear(inner_->Write(buffer, n)); }
  bool Sync() override { return Clear(inner_->Sync()); }
  int64_t ReadUncached(int64_t offset, void* buffer, int64_t n) override {
    ++script_.uncachedReads[offset];
    return Clear(inner_->ReadUncached(offset, buffer, n));
  }
  int64_t WriteUncached(int64_t offset, const void* buffer, int64_t n) override {
    return Clear(inner_->WriteUncached(offset, buffer, n));
  }
  int64_t UncachedUnit() const override { return inner_->UncachedUnit(); }
  int64_t Size() override { return Clear(inner_->Size()); }
  SysError LastError() const override { return error_.code != 0 ? error_ : inner_->LastError(); }
  bool QueryPartitionInfo(PARTITION_INFORMATION& out) override {
    return inner_->QueryPartitionInfo(out);
  }
  bool QueryGeometry(DISK_GEOMETRY& out) override { return inner_->QueryGeometry(out); }
  bool QueryLayout(REDED_LAYOUT_INFORMATION& out) override { return inner_->QueryLayout(out); }

 private:
  template <class T>
  T Clear(T value) {
    error_ = {};
    return value;
  }

  std::unique_ptr<IHandle> inner_;
  ReadScript& script_;
  SysError error_;
};

// The fake storage, with the handles of `scripted` wrapped.
class ScriptedStorage final : public IStorage {
 public:
  ScriptedStorage(fake::FakeStorage& inner, std::string scripted)
      : inner_(inner), scripted_(std::move(scripted)) {}
  Result<std::unique_ptr<IHandle>> Open(const std::string& path,
                                        const OpenRequest& request) override {
    Result<std::unique_ptr<IHandle>> handle = inner_.Open(path, request);
    if (!handle || path != scripted_) return handle;
    return std::unique_ptr<IHandle>(std::make_unique<ScriptedHandle>(std::move(*handle), script));
  }
  bool Exists(const std::string& path) override { return inner_.Exists(path); }
  Status Remove(const std::string& path) override { return inner_.Remove(path); }

  ReadScript script;

 private:
  fake::FakeStorage& inner_;
  std::string scripted_;
};

// A whole drive of `sectors` numbered sectors (SourceSectors) and a run
// of all of it into kImage at the medium level.
struct CreateWorld {
  explicit CreateWorld(int64_t sectors, int64_t diskSectors = 0) {
    const int64_t size = std::max(sectors, diskSectors);
    fake::FakeDisk& disk = files.AddDisk(kDisk, size * 512);
    // Large sources serve runs refused before they read; they stay sparse.
    if (size <= (int64_t{1} << 20)) disk.SetBytes(0, SourceSectors(0, size));
    options.SourcePath = kDisk;
    options.SourceKind = dkPhysicalReded;
    options.SourceStart = 0;
    options.SourceEnd = sectors;
    options.Header.SectorCount = sectors;
    options.Header.ValidEndSector = sectors;
    options.Header.SourceKind = dkPhysicalReded;
    options.ImagePath = kImage;
  }

  fake::FakeDisk& Disk() { return *files.Disk(kDisk); }

  CreateRunResult Run(BlockCompressFn compress = {}) {
    CreateRunContext context{storage, volumes, locale, host, texts, std::move(compress)};
    return RunCreate(context, options);
  }

  // Every sector the image holds, in order.
  std::vector<uint8_t> ImageData() {
    std::vector<uint8_t> data;
    Result<ImageReader> reader = ImageReader::Open(files, kImage);
    EXPECT_TRUE(reader.ok()) << reader.error().Message();
    if (!reader) return data;
    while (!reader->AtEnd()) {
      Result<std::span<const uint8_t>> block = reader->NextBlock();
      EXPECT_TRUE(block.ok()) << block.error().Message();
      if (!block) break;
      data.insert(data.end(), block->begin(), block->end());
    }
    return data;
  }

  TKVTHeader ImageHeader() {
    Result<ImageReader> reader = ImageReader::Open(files, kImage);
    EXPECT_TRUE(reader.ok()) << reader.error().Message();
    return reader ? reader->Header() : TKVTHeader{};
  }

  bool LogHas(const std::string& line) const {
    return std::find(host.log.begin(), host.log.end(), line) != host.log.end();
  }
  int LogCount(const std::string& prefix) const {
    return static_cast<int>(std::count_if(host.log.begin(), host.log.end(),
                                          [&](const auto& l) { return l.starts_with(prefix); }));
  }

  fake::FakeStorage files;
  ScriptedStorage storage{files, kDisk};
  fake::FakeVolumes volumes;
  fake::FakeLocale locale;
  RecordingHost host;
  CreateRunTexts texts = EnglishCreateTexts();
  CreateRunOptions options;
};

}  // namespace kvt::test
