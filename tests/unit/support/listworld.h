// A small machine for list tests: fake storage, drive letters and disk
// properties, a host that records pumps and boxes, and the clone source,
// with helpers that add physical drives with partitions and volumes.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "disk/clonesource.h"
#include "disk/inventory.h"
#include "platform/fake/fake_drives.h"
#include "platform/fake/fake_storage.h"
#include "platform/fake/fake_wmi.h"

namespace kvt::test {

class RecordingListHost : public IListHost {
 public:
  struct Box {
    std::string title;
    std::string text;
  };
  int pumps = 0;
  std::vector<Box> boxes;
  std::function<void()> onPump;

  void PumpEvents() override {
    ++pumps;
    if (onPump) onPump();
  }
  void ShowInformation(const std::string& title, const std::string& text) override {
    boxes.push_back({title, text});
  }
};

// One partition of a test drive, in 512-byte sectors.
struct TestPartition {
  int64_t start = 0;
  int64_t sectors = 0;
  uint8_t type = 0x07;
  uint32_t number = 1;
};

inline PARTITION_INFORMATION LayoutEntry(const TestPartition& p) {
  PARTITION_INFORMATION e{};
  e.StartingOffset = p.start * 512;
  e.PartitionLength = p.sectors * 512;
  e.HiddenSectors = static_cast<uint32_t>(p.start);
  e.PartitionNumber = p.number;
  e.PartitionType = p.type;
  return e;
}

inline constexpr int64_t GiB = int64_t{1} << 30;

struct ListWorld {
  fake::FakeStorage storage;
  fake::FakeDriveLetters letters{storage};
  fake::FakeWmi wmi;
  RecordingListHost host;
  TCloneSource clone;

  InventoryContext Context() {
    return InventoryContext{storage, letters, wmi,
                            host,    clone,   {"no drive text", "no drive title"}};
  }

  // Physical drive n of sizeBytes with a model, an interface type and the
  // given partitions in table order.
  fake::FakeDisk& AddDrive(int n, int64_t sizeBytes, const std::string& model = "",
                           const std::string& interfaceType = "IDE",
                           const std::vector<TestPartition>& partitions = {}) {
    fake::FakeDisk& disk = storage.AddDisk(PhysicalRededPath(n), sizeBytes);
    for (const auto& p : partitions) disk.Entries.push_back(LayoutEntry(p));
    wmi.SetDrive(n, model.empty() ? "Model" + std::to_string(n) : model, interfaceType);
    return disk;
  }

  // Letter X as the volume of partition `index` of drive n.
  void AddVolume(char letter, int n, int index, uint32_t type = REDED_FIXED) {
    letters.AddPartitionVolume(letter, type, PhysicalRededPath(n), index);
  }

  std::vector<std::string> Captions(const DriveList& list) const {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.At(i).Caption);
    return out;
  }
  std::vector<int> Images(const DriveList& list) const {
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.At(i).ImageIndex);
    return out;
  }
};

}  // namespace kvt::test
