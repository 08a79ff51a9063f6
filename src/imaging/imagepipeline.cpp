/*
 * Adapts an ImageReader to the block pipeline's two stages: reading a block's stored bytes and
 * inflating them on a worker.
 */
#include "imaging/imagepipeline.h"

namespace kvt {

PipelineRead ImageStoredReader(ImageReader& reader) {
  return [&reader](PipelineBlock& b) {
    // Taken before ReadStored advances the reader, so Offset is this block's own frame offset.
    b.Offset = reader.Offset();
    Result<int64_t> bytes = reader.ReadStored(b.Input);
    if (!bytes) {
      b.ReadFailed = true;
      b.Fault = bytes.error();
      // A failed read still returns true, so the block carries its fault onward; only a zero-byte
      // read, once every sector was delivered, returns false.
      return true;
    }
    b.Bytes = *bytes;
    return *bytes > 0;
  };
}

PipelineWork ImageInflateWork(const ImageReader& reader, std::vector<BlockInflater>& inflaters) {
  return [&reader, &inflaters](PipelineBlock& b, int worker) {
    b.Output.resize(static_cast<size_t>(b.Bytes));
    Status st = reader.InflateStored(inflaters[static_cast<size_t>(worker)], b.Number, b.Offset,
                                     b.Input, b.Output);
    if (!st) {
      b.WorkFailed = true;
      b.Fault = st.error();
    }
  };
}

}  // namespace kvt
