#include "imaging/blockcodec.h"

#include <zlib.h>

#include <climits>
#include <new>
#include <string>
#include <utility>

#include "disk/globaltypes.h"

namespace kvt {
namespace {

Error CodecError(std::string what, const z_stream* stream = nullptr) {
  Error e{.what = std::move(what), .path = {}, .offset = -1, .sys = {}};
  if (stream != nullptr && stream->msg != nullptr) e.sys.text = stream->msg;
  return e;
}

bool FitsZlib(size_t n) { return n <= UINT_MAX; }

}  // namespace

int64_t MaxCompressedBlockLength() {
  // deflateBound depends on the stream's settings, so ask a level-0 stream
  // once; the value cannot change while the program runs.
  static const int64_t bound = [] {
    z_stream s{};
    if (deflateInit(&s, Z_NO_COMPRESSION) != Z_OK)
      return static_cast<int64_t>(deflateBound(nullptr, BlockBytes));
    const auto b = static_cast<int64_t>(deflateBound(&s, BlockBytes));
    deflateEnd(&s);
    return b;
  }();
  return bound;
}

// ---- BlockCompressor

BlockCompressor::BlockCompressor(int level) : level_(level) {}

BlockCompressor::~BlockCompressor() { Release(); }

BlockCompressor::BlockCompressor(BlockCompressor&& other) noexcept
    : level_(other.level_), stream_(std::exchange(other.stream_, nullptr)) {}

BlockCompressor& BlockCompressor::operator=(BlockCompressor&& other) noexcept {
  if (this != &other) {
    Release();
    level_ = other.level_;
    stream_ = std::exchange(other.stream_, nullptr);
  }
  return *this;
}

void BlockCompressor::Release() {
  if (stream_ == nullptr) return;
  deflateEnd(stream_);
  delete stream_;
  stream_ = nullptr;
}

Status BlockCompressor::Prepare() {
  if (stream_ != nullptr) {
    if (deflateReset(stream_) == Z_OK) return {};
    Release();  // a state that cannot be reset is rebuilt
  }
  stream_ = new (std::nothrow) z_stream{};
  if (stream_ == nullptr) return CodecError("not enough memory to compress a block");
  const int rc = deflateInit(stream_, level_);
  if (rc != Z_OK) {
    Error e =
        CodecError(rc == Z_STREAM_ERROR ? "invalid compression level " + std::to_string(level_)
                                        : "cannot start compressing a block",
                   stream_);
    delete stream_;
    stream_ = nullptr;
    return e;
  }
  return {};
}

Result<int64_t> BlockCompressor::CompressBlock(std::span<const uint8_t> input,
                                               std::vector<uint8_t>& out) {
  if (!FitsZlib(input.size())) return CodecError("block too large to compress");
  if (Status st = Prepare(); !st) return st.error();
  const size_t bound = deflateBound(stream_, static_cast<uLong>(input.size()));
  const size_t old = out.size();
  try {
    out.resize(old + bound);
  } catch (const std::bad_alloc&) {
    return CodecError("not enough memory to compress a block");
  }
  stream_->next_in = const_cast<Bytef*>(input.data());  // zlib does not write through it
  stream_->avail_in = static_cast<uInt>(input.size());
  stream_->next_out = out.data() + old;
  stream_->avail_out = static_cast<uInt>(bound);
  const int rc = deflate(stream_, Z_FINISH);
  if (rc != Z_STREAM_END) {
    out.resize(old);
    return CodecError("cannot compress a block", stream_);
  }
  const auto length = static_cast<int64_t>(stream_->total_out);
  out.resize(old + static_cast<size_t>(length));
  return length;
}

Result<int64_t> CompressBlock(int level, std::span<const uint8_t> input,
                              std::vector<uint8_t>& out) {
  BlockCompressor compressor(level);
  return compressor.CompressBlock(input, out);
}

// ---- BlockInflater

BlockInflater::~BlockInflater() { Release(); }

BlockInflater::BlockInflater(BlockInflater&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)) {}

BlockInflater& BlockInflater::operator=(BlockInflater&& other) noexcept {
  if (this != &other) {
    Release();
    stream_ = std::exchange(other.stream_, nullptr);
  }
  return *this;
}

void BlockInflater::Release() {
  if (stream_ == nullptr) return;
  inflateEnd(stream_);
  delete stream_;
  stream_ = nullptr;
}

Status BlockInflater::Prepare() {
  if (stream_ != nullptr) {
    if (inflateReset(stream_) == Z_OK) return {};
    Release();
  }
  stream_ = new (std::nothrow) z_stream{};
  if (stream_ == nullptr) return CodecError("not enough memory to inflate a block");
  if (inflateInit(stream_) != Z_OK) {
    Error e = CodecError("cannot start inflating a block", stream_);
    delete stream_;
    stream_ = nullptr;
    return e;
  }
  return {};
}

Status BlockInflater::InflateBlock(std::span<const uint8_t> input, std::span<uint8_t> output) {
  if (!FitsZlib(input.size()) || !FitsZlib(output.size())) {
    return CodecError("block too large to inflate");
  }
  if (Status st = Prepare(); !st) return st;
  stream_->next_in = const_cast<Bytef*>(input.data());  // zlib does not write through it
  stream_->avail_in = static_cast<uInt>(input.size());
  stream_->next_out = output.data();
  stream_->avail_out = static_cast<uInt>(output.size());
  return CheckEnd(output, inflate(stream_, Z_FINISH));
}

// Judges how inflating stopped: only a stream that ended exactly at the
// end of output and of input is good.
Status BlockInflater::CheckEnd(std::span<uint8_t> output, int code) {
  const std::string expected = std::to_string(output.size());
  if (code != Z_STREAM_END && code != Z_OK && code != Z_BUF_ERROR) {
    return CodecError(code == Z_MEM_ERROR ? "not enough memory to inflate a block"
                                          : "compressed stream does not inflate",
                      stream_);
  }
  if (code != Z_STREAM_END && stream_->avail_out == 0) {
    // Output is full but the stream goes on: see whether it holds more data.
    uint8_t extra = 0;
    stream_->next_out = &extra;
    stream_->avail_out = 1;
    code = inflate(stream_, Z_FINISH);
    if (stream_->total_out > output.size()) {
      return CodecError("compressed stream inflates to more than " + expected + " bytes");
    }
    if (code == Z_DATA_ERROR || code == Z_NEED_DICT || code == Z_MEM_ERROR) {
      return CodecError("compressed stream does not inflate", stream_);
    }
  }
  if (code != Z_STREAM_END) {
    return CodecError("compressed stream ends early (inflated " +
                      std::to_string(stream_->total_out) + " of " + expected + " bytes)");
  }
  if (stream_->total_out != output.size()) {
    return CodecError("compressed stream inflates to " + std::to_string(stream_->total_out) +
                      " bytes instead of " + expected);
  }
  if (stream_->avail_in != 0) {
    return CodecError(std::to_string(stream_->avail_in) +
                      " bytes follow the end of the compressed stream");
  }
  return {};
}

Status InflateBlock(std::span<const uint8_t> input, std::span<uint8_t> output) {
  BlockInflater inflater;
  return inflater.InflateBlock(input, output);
}

}  // namespace kvt
