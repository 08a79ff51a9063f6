// Shared fixtures of the image format tests: block data that shows any
// misplaced or lost sector, and an image assembled by hand with plain zlib,
// independent of the writer.
#pragma once

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/imagereader.h"
#include "imaging/kvttypes.h"
#include "platform/fake/fake_storage.h"

namespace kvt::test {

// Sector s of the source holds (s % 251 + 1) in every byte except its first
// eight, which hold s itself; a sector out of place or lost shows.
inline std::vector<uint8_t> SourceSectors(int64_t first, int64_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count * 512));
  for (int64_t i = 0; i < count; ++i) {
    uint8_t* sector = bytes.data() + i * 512;
    std::fill_n(sector, 512, static_cast<uint8_t>((first + i) % 251 + 1));
    PutLE64(sector, first + i);
  }
  return bytes;
}

// One zlib stream made by zlib's one-shot compress2.
inline std::vector<uint8_t> ZlibStream(const std::vector<uint8_t>& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

// The stream the image writer stores for data at one of its levels: a
// libdeflate zlib stream at that level.
inline std::vector<uint8_t> DeflateStream(const std::vector<uint8_t>& data, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  if (c == nullptr) return {};
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(c, data.size()));
  out.resize(libdeflate_zlib_compress(c, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// Header of a partition image starting at firstSector, with the list entry.
inline TKVTHeader PartitionHeader(int64_t firstSector, int64_t sectors) {
  TKVTHeader h;
  h.SectorCount = sectors;
  h.ValidEndSector = firstSector + sectors;
  h.FirstSector = firstSector;
  h.PartitionStartCount = 1;
  h.SourceKind = dkPartition;
  h.PartitionStarts = {firstSector};
  return h;
}

// A finished compressed image of the given streams, framed and indexed by
// hand: header (with StoredSectors, IndexOffset and IndexSize filled in
// here), PartitionStarts, frames, index table.
inline std::vector<uint8_t> AssembleImage(TKVTHeader h, int64_t storedSectors,
                                          const std::vector<std::vector<uint8_t>>& streams) {
  std::vector<uint8_t> body;
  std::vector<int64_t> index{FirstBlockOffset(h.PartitionStartCount)};
  for (const auto& s : streams) {
    uint8_t length[8];
    PutLE64(length, static_cast<int64_t>(s.size()));
    body.insert(body.end(), length, length + 8);
    body.insert(body.end(), s.begin(), s.end());
    index.push_back(index.back() + 8 + static_cast<int64_t>(s.size()));
  }
  h.StoredSectors = storedSectors;
  h.IndexOffset = index.back();
  h.IndexSize = static_cast<int64_t>(8 * index.size());
  auto head = SerializeHeader(h);
  std::vector<uint8_t> file(head.begin(), head.end());
  for (int64_t start : h.PartitionStarts) {
    file.resize(file.size() + 8);
    PutLE64(file.data() + file.size() - 8, start);
  }
  file.insert(file.end(), body.begin(), body.end());
  for (int64_t entry : index) {
    file.resize(file.size() + 8);
    PutLE64(file.data() + file.size() - 8, entry);
  }
  return file;
}

// The streams of a source range cut by the sizing rule, each made by
// `stream` (ZlibStream or DeflateStream) at the level.
inline std::vector<std::vector<uint8_t>> SourceStreams(
    int64_t first, int64_t sectors, int level,
    std::vector<uint8_t> (*stream)(const std::vector<uint8_t>&, int) = ZlibStream) {
  std::vector<std::vector<uint8_t>> streams;
  int64_t done = 0;
  while (done < sectors) {
    const int64_t n = NextBlockLength((sectors - done) * 512) / 512;
    streams.push_back(stream(SourceSectors(first + done, n), level));
    done += n;
  }
  return streams;
}

inline int64_t LE64At(const std::vector<uint8_t>& bytes, int64_t offset) {
  return GetLE64(bytes.data() + offset);
}

// Reads the whole image at path back and checks it holds exactly the source
// sectors [first, first + sectors).
inline void ExpectRestores(IStorage& storage, const std::string& path, int64_t first,
                           int64_t sectors) {
  Result<ImageReader> reader = ImageReader::Open(storage, path);
  ASSERT_TRUE(reader.ok()) << reader.error().Message();
  ASSERT_EQ(reader->TotalSectors(), sectors);
  while (!reader->AtEnd()) {
    const int64_t at = reader->SectorsDone();
    Result<std::span<const uint8_t>> block = reader->NextBlock();
    ASSERT_TRUE(block.ok()) << block.error().Message();
    ASSERT_EQ(std::vector<uint8_t>(block->begin(), block->end()),
              SourceSectors(first + at, static_cast<int64_t>(block->size()) / 512))
        << "block at sector " << at;
  }
}

}  // namespace kvt::test
