// The bounded pipeline under a run's control flow: one reader thread makes
// blocks in order, codec workers transform them in parallel, and the
// control flow takes them back in order on its own thread, where it writes
// them and talks to the host. Workers and the reader never touch the host.
//
// A block the reader could not finish alone (a short read that needs the
// sector-by-sector fallback with its host calls) is handed over as it is and
// the reader waits until the control flow calls Resume; the source handle is
// therefore never used by two threads at once. A failed block is the last
// one the reader makes (the first error sticks). Destroying the pipeline
// drops every block not yet taken.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/result.h"

namespace kvt {

struct PipelineBlock {
  int64_t Number = 0;           // place in the sequence, from 0
  int64_t Bytes = 0;            // block length by the sizing rule
  int64_t Sector = 0;           // first sector of a device block
  int64_t Offset = 0;           // file offset of an image block
  std::vector<uint8_t> Input;   // what the reader made
  std::vector<uint8_t> Output;  // what a worker made of it
  int64_t Got = 0;              // bytes the whole read delivered
  bool NeedsCaller = false;     // the reader stopped here; call Resume once finished
  bool ReadFailed = false;      // Fault says why; no block follows
  bool SourceGone = false;      // with ReadFailed: the source device went away
  bool WorkFailed = false;      // Fault says why
  Error Fault;
};

// The stage functions. Read runs on the reader thread and fills the next
// block (Number set); it returns false when there is no block left. Work
// runs on worker `worker` (0 to workers - 1) for every block that is not
// failed and not handed to the caller; it may set WorkFailed.
using PipelineRead = std::function<bool(PipelineBlock& block)>;
using PipelineWork = std::function<void(PipelineBlock& block, int worker)>;

// Codec workers for a requested count: the request when positive, else one
// per core.
int PipelineWorkers(int requested);

class BlockPipeline {
 public:
  // workers 0: blocks go from the reader straight to the caller (no Work).
  BlockPipeline(int workers, PipelineRead read, PipelineWork work = {});
  ~BlockPipeline();
  BlockPipeline(const BlockPipeline&) = delete;
  BlockPipeline& operator=(const BlockPipeline&) = delete;

  // The next block in order once it is ready; nullptr after the last. The
  // block stays the caller's until Release.
  PipelineBlock* Next();
  // Gives a block's buffers back for reuse.
  void Release(PipelineBlock* block);
  // Lets the reader go on after a block marked NeedsCaller.
  void Resume();

  // Blocks in flight at most (the memory bound).
  int Depth() const { return static_cast<int>(slots_.size()); }

 private:
  enum class SlotState { Free, Queued, Done };
  struct Slot {
    PipelineBlock block;
    SlotState state = SlotState::Free;
  };

  void ReaderLoop();
  void WorkerLoop(int worker);
  Slot* TakeFreeSlot();

  PipelineRead read_;
  PipelineWork work_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Slot*> free_;
  std::deque<Slot*> order_;  // slots handed to the caller next, in sequence order
  std::deque<Slot*> work_queue_;
  bool readerDone_ = false;
  bool paused_ = false;
  bool cancelled_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kvt
