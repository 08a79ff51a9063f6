// Writes the fuzzer's seed corpus with the project's own image writer: a
// few small images of each shape a reader meets, and one raw file.
//
//   kvt_fuzz_seeds DIRECTORY
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "disk/globaltypes.h"
#include "imaging/imagewriter.h"
#include "platform/fake/fake_storage.h"

namespace {

using kvt::ImageWriter;
using kvt::TKVTHeader;

const std::string kPath = "/seed";

// `count` sectors from `first`: each begins with its number and is filled
// with a small pattern, so the blocks compress to a few bytes.
std::vector<uint8_t> Sectors(int64_t first, int64_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count * kvt::SectorSize));
  for (int64_t s = 0; s < count; ++s) {
    uint8_t* sector = bytes.data() + s * kvt::SectorSize;
    for (int64_t j = 0; j < kvt::SectorSize; ++j) {
      sector[j] = static_cast<uint8_t>(j < 8 ? (first + s) >> (8 * j) : (first + s) % 7);
    }
  }
  return bytes;
}

TKVTHeader Header(uint8_t kind, int64_t sectors, std::vector<int64_t> starts) {
  TKVTHeader h;
  h.SourceKind = kind;
  h.SectorCount = sectors;
  h.FirstSector = starts.empty() ? 0 : starts.front();
  h.ValidEndSector = h.FirstSector + sectors;
  h.PartitionStartCount = static_cast<uint32_t>(starts.size());
  h.PartitionStarts = std::move(starts);
  return h;
}

struct Seed {
  const char* name;
  TKVTHeader header;
  kvt::ImageWriterOptions options;
  int64_t sectors;
  bool finished;  // false: left as a killed run leaves it, with a cut frame
};

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool Write(const Seed& seed, const std::string& dir) {
  kvt::fake::FakeStorage storage;
  kvt::Result<ImageWriter> writer = ImageWriter::Create(storage, kPath, seed.header, seed.options);
  if (!writer) return false;
  for (int64_t done = 0; done < seed.sectors;) {
    const int64_t n =
        kvt::NextBlockLength((seed.sectors - done) * kvt::SectorSize) / kvt::SectorSize;
    if (!writer->AddBlock(Sectors(done, n)).ok()) return false;
    done += n;
  }
  if (seed.finished) {
    if (!writer->Finish().ok()) return false;
  } else {
    if (!writer->Flush().ok()) return false;
    writer->Close();
  }
  std::vector<uint8_t> bytes = *storage.FileBytes(kPath);
  if (!seed.finished) bytes.insert(bytes.end(), {0x40, 0, 0, 0, 0, 0, 0, 0, 0x78, 0x9c});
  return Save(dir + "/" + seed.name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvt_fuzz_seeds DIRECTORY\n");
    return 2;
  }
  const std::string dir = argv[1];
  const Seed seeds[] = {
      {"partition-130.kvt",
       Header(kvt::dkPartition, 130, {2048}),
       {.Level = kvt::LevelHigh},
       130,
       true},
      {"drive-3-starts.kvt",
       Header(kvt::dkPhysicalReded, 129, {63, 100, 120}),
       {.Level = kvt::LevelLow},
       129,
       true},
      {"stored-3.kvt", Header(kvt::dkFloppy, 3, {0}), {.Level = kvt::LevelNone}, 3, true},
      {"virtual-300.kvt", Header(kvt::dkFixedVolume, 300, {0}), {.Virtual = true}, 300, true},
      {"killed-258.kvt", Header(kvt::dkPartition, 300, {0}), {}, 258, false},
  };
  for (const Seed& seed : seeds) {
    if (!Write(seed, dir)) {
      std::fprintf(stderr, "kvt_fuzz_seeds: cannot write %s\n", seed.name);
      return 1;
    }
  }
  // A raw sector dump with a part-sector tail.
  std::vector<uint8_t> raw = Sectors(0, 3);
  raw.resize(raw.size() + 100, 0x5A);
  return Save(dir + "/raw-3.bin", raw) ? 0 : 1;
}
