// The stages of a pipeline over an image's blocks: the reader thread reads
// each block's stored bytes, a worker inflates them.
#pragma once

#include <vector>

#include "imaging/blockcodec.h"
#include "imaging/blockpipeline.h"
#include "imaging/imagereader.h"

namespace kvt {

// Reads the next block's stored bytes into Input (Bytes, Offset set); a
// failed read fails the block. The reader is used by the reader thread only
// while the pipeline runs.
PipelineRead ImageStoredReader(ImageReader& reader);

// Inflates Input into Output with the worker's own inflater of
// `inflaters` (one per worker); a damaged stream fails the block.
PipelineWork ImageInflateWork(const ImageReader& reader, std::vector<BlockInflater>& inflaters);

}  // namespace kvt
