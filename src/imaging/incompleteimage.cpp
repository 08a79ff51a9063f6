#include "imaging/incompleteimage.h"

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "imaging/blockcodec.h"
#include "imaging/imageinput.h"

namespace kvt {
namespace {

struct Frame {
  int64_t offset;  // of the length field
  int64_t length;  // L, the zlib stream's bytes
};

// True when the frame's stream inflates to exactly one sector.
Result<bool> HoldsOneSector(IHandle& file, const std::string& path, const Frame& frame,
                            BlockInflater& inflater) {
  // A one-sector block's stream is never longer than its worst case.
  if (frame.length > MaxCompressedBlockLength()) return false;
  std::vector<uint8_t> stream(static_cast<size_t>(frame.length));
  if (Status st = ReadExactAt(file, path, frame.offset + 8, stream, "block"); !st) {
    return st.error();
  }
  std::array<uint8_t, SectorSize> sector{};
  return inflater.InflateBlock(stream, sector).ok();
}

}  // namespace

Result<FoundBlocks> FindWholeBlocks(IStorage& storage, const ImageReader& image) {
  Result<std::unique_ptr<IHandle>> opened = storage.Open(image.Path(), OpenRequest{});
  if (!opened) return opened.error();
  IHandle& file = **opened;
  const std::string& path = image.Path();
  const int64_t size = image.FileSize();

  FoundBlocks found;
  // The last frames, newest last; only these can be one-sector blocks,
  // and fewer than 128 of them end a range.
  constexpr size_t kMaxOneSectorBlocks = SectorsPerBlock - 1;
  std::deque<Frame> last;
  int64_t at = FirstBlockOffset(image.Header().PartitionStartCount);
  while (size - at >= 8) {
    std::array<uint8_t, 8> field{};
    if (Status st = ReadExactAt(file, path, at, field, "block length field"); !st) {
      return st.error();
    }
    const int64_t length = GetLE64(field.data());
    if (length <= 0 || length > MaxCompressedBlockLength() || length > size - at - 8) break;
    last.push_back({at, length});
    if (last.size() > kMaxOneSectorBlocks) last.pop_front();
    ++found.Blocks;
    at += 8 + length;
  }
  found.DataEnd = at;
  found.TrailingBytes = size - at;

  int64_t oneSectorBlocks = 0;
  BlockInflater inflater;
  for (auto frame = last.rbegin(); frame != last.rend(); ++frame) {
    Result<bool> one = HoldsOneSector(file, path, *frame, inflater);
    if (!one) return one.error();
    if (!*one) break;
    ++oneSectorBlocks;
  }
  found.Sectors = (found.Blocks - oneSectorBlocks) * SectorsPerBlock + oneSectorBlocks;
  return found;
}

}  // namespace kvt
