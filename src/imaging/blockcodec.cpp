/*
 * Wraps libdeflate compression and decompression of single blocks as zlib streams; zlib itself is
 * used only to size the largest allowed stream and to word errors. The compressor and the inflater
 * each allocate their libdeflate state in Prepare on first use and keep it across blocks. They
 * free it in Release, from the destructor or from move assignment, and a move hands the pointer
 * over and leaves the source empty. CompressBlock appends to a caller's vector and rolls it back
 * on failure. InflateBlock accepts a stream only when CheckEnd finds that it filled output exactly
 * and consumed all of its input.
 */
#include "imaging/blockcodec.h"

#include <libdeflate.h>
#include <zlib.h>

#include <climits>
#include <new>
#include <string>
#include <utility>

#include "disk/globaltypes.h"

namespace kvt {
namespace {

Error CodecError(std::string what, std::string reason = {}) {
  Error e{.what = std::move(what), .path = {}, .offset = -1, .sys = {}};
  e.sys.text = std::move(reason);
  return e;
}

// zlib's avail_in and avail_out are uInt, so a length above UINT_MAX cannot be handed to a
// z_stream.
bool FitsZlib(size_t n) { return n <= UINT_MAX; }

// Names what is wrong with a stream libdeflate refused as bad data, in
// zlib's words: a stream cut short, or data that does not inflate.
Error DiagnoseBadStream(std::span<const uint8_t> input, size_t expected) {
  z_stream s{};
  if (inflateInit(&s) != Z_OK) return CodecError("compressed stream does not inflate");
  // One byte more than expected lets an overlong stream fill that extra byte. Z_BUF_ERROR with
  // made above expected is then reported as not inflating, not as ending early.
  std::vector<uint8_t> scratch(expected + 1);
  s.next_in = const_cast<Bytef*>(input.data());  // zlib does not write through it
  s.avail_in = static_cast<uInt>(input.size());
  s.next_out = scratch.data();
  s.avail_out = static_cast<uInt>(scratch.size());
  const int code = inflate(&s, Z_FINISH);
  const std::string reason = s.msg != nullptr ? s.msg : "";
  const uLong made = s.total_out;
  inflateEnd(&s);
  // With room still left in scratch, Z_BUF_ERROR under Z_FINISH means the input ran out
  // mid-stream. For example, a stream that stops after 40,000 of 65,536 bytes reports "inflated
  // 40000 of 65536 bytes".
  if (code == Z_BUF_ERROR && made <= expected) {
    return CodecError("compressed stream ends early (inflated " + std::to_string(made) + " of " +
                      std::to_string(expected) + " bytes)");
  }
  return CodecError("compressed stream does not inflate", reason);
}

}  // namespace

int64_t MaxCompressedBlockLength() {
  // deflateBound depends on the stream's settings, so ask a level-0 stream
  // once; the value cannot change while the program runs.
  static const int64_t bound = [] {
    z_stream s{};
    // If the level-0 stream cannot be set up, deflateBound is asked without a stream instead.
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

// Frees the libdeflate state if one was ever allocated.
BlockCompressor::~BlockCompressor() { Release(); }

BlockCompressor::BlockCompressor(BlockCompressor&& other) noexcept
    : level_(other.level_), state_(std::exchange(other.state_, nullptr)) {}

// Self-move is a no-op. Otherwise our old state is freed before taking other's, and other is left
// with none and allocates afresh on its next use.
BlockCompressor& BlockCompressor::operator=(BlockCompressor&& other) noexcept {
  if (this != &other) {
    Release();
    level_ = other.level_;
    state_ = std::exchange(other.state_, nullptr);
  }
  return *this;
}

void BlockCompressor::Release() {
  if (state_ == nullptr) return;
  libdeflate_free_compressor(state_);
  state_ = nullptr;
}

Status BlockCompressor::Prepare() {
  if (state_ != nullptr) return {};
  // The range is checked here so that a bad level is reported as such rather than as the
  // out-of-memory error used when allocation returns null.
  if (level_ < 0 || level_ > 12) {
    return CodecError("invalid compression level " + std::to_string(level_));
  }
  state_ = libdeflate_alloc_compressor(level_);
  if (state_ == nullptr) return CodecError("not enough memory to compress a block");
  return {};
}

Result<int64_t> BlockCompressor::CompressBlock(std::span<const uint8_t> input,
                                               std::vector<uint8_t>& out) {
  // Input above BlockBytes is refused, because MaxCompressedBlockLength is computed for a
  // BlockBytes input.
  if (!FitsZlib(input.size()) || input.size() > static_cast<size_t>(BlockBytes)) {
    return CodecError("block too large to compress");
  }
  if (Status st = Prepare(); !st) return st.error();
  // Worst-case space is appended to out first, so libdeflate writes in place after the bytes
  // already there.
  const size_t bound = libdeflate_zlib_compress_bound(state_, input.size());
  const size_t old = out.size();
  try {
    out.resize(old + bound);
  } catch (const std::bad_alloc&) {
    return CodecError("not enough memory to compress a block");
  }
  const size_t length =
      libdeflate_zlib_compress(state_, input.data(), input.size(), out.data() + old, bound);
  // Readers refuse a block longer than zlib's bound, so none may be written.
  if (length == 0 || static_cast<int64_t>(length) > MaxCompressedBlockLength()) {
    // Dropping the reserved tail restores out to its old size, keeping the promise that a failure
    // leaves out unchanged.
    out.resize(old);
    return CodecError("cannot compress a block");
  }
  // Shrinks the worst-case reservation to the stream's actual length.
  out.resize(old + length);
  return static_cast<int64_t>(length);
}

Result<int64_t> CompressBlock(int level, std::span<const uint8_t> input,
                              std::vector<uint8_t>& out) {
  BlockCompressor compressor(level);
  return compressor.CompressBlock(input, out);
}

// ---- BlockInflater

BlockInflater::~BlockInflater() { Release(); }

BlockInflater::BlockInflater(BlockInflater&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)) {}

BlockInflater& BlockInflater::operator=(BlockInflater&& other) noexcept {
  if (this != &other) {
    Release();
    state_ = std::exchange(other.state_, nullptr);
  }
  return *this;
}

void BlockInflater::Release() {
  if (state_ == nullptr) return;
  libdeflate_free_decompressor(state_);
  state_ = nullptr;
}

Status BlockInflater::Prepare() {
  if (state_ != nullptr) return {};
  state_ = libdeflate_alloc_decompressor();
  if (state_ == nullptr) return CodecError("not enough memory to inflate a block");
  return {};
}

Status BlockInflater::InflateBlock(std::span<const uint8_t> input, std::span<uint8_t> output) {
  if (!FitsZlib(input.size()) || !FitsZlib(output.size())) {
    return CodecError("block too large to inflate");
  }
  if (Status st = Prepare(); !st) return st;
  size_t usedIn = 0;
  size_t madeOut = 0;
  const libdeflate_result code = libdeflate_zlib_decompress_ex(
      state_, input.data(), input.size(), output.data(), output.size(), &usedIn, &madeOut);
  return CheckEnd(input, output, code, usedIn, madeOut);
}

// Judges how inflating stopped: only a stream that ended exactly at the
// end of output and of input is good.
Status BlockInflater::CheckEnd(std::span<const uint8_t> input, std::span<uint8_t> output, int code,
                               size_t usedIn, size_t madeOut) {
  const std::string expected = std::to_string(output.size());
  // Output is full but the stream has not ended, so the stream is longer than the block.
  if (code == LIBDEFLATE_INSUFFICIENT_SPACE) {
    return CodecError("compressed stream inflates to more than " + expected + " bytes");
  }
  // Any other libdeflate failure is run again through zlib, only to name the cause.
  if (code != LIBDEFLATE_SUCCESS) return DiagnoseBadStream(input, output.size());
  // The stream ended before output was full. For example, 512 bytes made for a 65,536-byte output
  // reports "512 bytes instead of 65536".
  if (madeOut != output.size()) {
    return CodecError("compressed stream inflates to " + std::to_string(madeOut) +
                      " bytes instead of " + expected);
  }
  // Bytes remain after the stream's end. For example, an input of 1,000 bytes with 990 used
  // reports "10 bytes follow".
  if (usedIn != input.size()) {
    return CodecError(std::to_string(input.size() - usedIn) +
                      " bytes follow the end of the compressed stream");
  }
  return {};
}

Status InflateBlock(std::span<const uint8_t> input, std::span<uint8_t> output) {
  BlockInflater inflater;
  return inflater.InflateBlock(input, output);
}

}  // namespace kvt
