/*
 * Runs a bounded producer-consumer pipeline. One reader thread fills free slots in sequence,
 * worker threads transform queued slots, and the caller's thread takes slots back strictly in
 * sequence through Next and returns them through Release. All queues, slot states and flags are
 * guarded by one mutex, and each change notifies one condition variable. The slot count fixed at
 * construction bounds memory.
 */
#include "imaging/blockpipeline.h"

#include <algorithm>

namespace kvt {

int PipelineWorkers(int requested) {
  if (requested > 0) return requested;
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

BlockPipeline::BlockPipeline(int workers, PipelineRead read, PipelineWork work)
    : read_(std::move(read)), work_(std::move(work)) {
  // A non-positive worker count drops work_, and a missing work_ makes the count zero; either way,
  // blocks go from the reader straight to Done.
  if (workers <= 0) work_ = {};
  if (!work_) workers = 0;
  // Two blocks per worker keep every worker busy while the caller takes
  // one; two more let the reader stay ahead.
  const int depth = 2 * workers + 2;
  for (int i = 0; i < depth; ++i) {
    slots_.push_back(std::make_unique<Slot>());
    free_.push_back(slots_.back().get());
  }
  threads_.emplace_back(&BlockPipeline::ReaderLoop, this);
  for (int w = 0; w < workers; ++w) threads_.emplace_back(&BlockPipeline::WorkerLoop, this, w);
}

BlockPipeline::~BlockPipeline() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
  // Each thread's wait checks cancelled_, so every thread returns once its current read or work
  // call ends, and can then be joined.
  for (std::thread& t : threads_) t.join();
}

BlockPipeline::Slot* BlockPipeline::TakeFreeSlot() {
  std::unique_lock lock(mutex_);
  // paused_ holds the reader here after a NeedsCaller block until Resume, so the caller can use
  // the source alone.
  changed_.wait(lock, [&] { return cancelled_ || (!paused_ && !free_.empty()); });
  if (cancelled_) return nullptr;
  Slot* slot = free_.front();
  free_.pop_front();
  return slot;
}

void BlockPipeline::ReaderLoop() {
  for (int64_t number = 0;; ++number) {
    Slot* slot = TakeFreeSlot();
    if (slot == nullptr) return;
    PipelineBlock& b = slot->block;
    b.Number = number;
    b.Bytes = 0;
    b.Sector = 0;
    b.Offset = 0;
    b.Got = 0;
    b.NeedsCaller = false;
    b.ReadFailed = false;
    b.WorkFailed = false;
    b.Fault = {};
    // read_ runs without the lock, so workers and the caller go on meanwhile.
    const bool more = read_(b);
    std::lock_guard lock(mutex_);
    if (!more) {
      // The unused slot goes back to free_, and readerDone_ lets Next return nullptr once order_
      // drains.
      free_.push_back(slot);
      readerDone_ = true;
      changed_.notify_all();
      return;
    }
    // Failed blocks, caller-bound blocks and blocks with no work_ skip the work queue and are
    // ready at once.
    const bool direct = b.ReadFailed || b.NeedsCaller || !work_;
    slot->state = direct ? SlotState::Done : SlotState::Queued;
    order_.push_back(slot);
    if (!direct) work_queue_.push_back(slot);
    paused_ = b.NeedsCaller;
    if (b.ReadFailed) readerDone_ = true;
    changed_.notify_all();
    // A failed read ends the reader, so no block follows it.
    if (b.ReadFailed) return;
  }
}

void BlockPipeline::WorkerLoop(int worker) {
  while (true) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return cancelled_ || !work_queue_.empty(); });
      if (cancelled_) return;
      slot = work_queue_.front();
      work_queue_.pop_front();
    }
    // work_ runs unlocked, since the slot belongs to this worker until it is marked Done.
    work_(slot->block, worker);
    {
      std::lock_guard lock(mutex_);
      slot->state = SlotState::Done;
    }
    changed_.notify_all();
  }
}

PipelineBlock* BlockPipeline::Next() {
  std::unique_lock lock(mutex_);
  // Only the front slot is checked, so a later block that finishes early still waits its turn.
  changed_.wait(lock, [&] {
    return (!order_.empty() && order_.front()->state == SlotState::Done) ||
           (order_.empty() && readerDone_);
  });
  if (order_.empty()) return nullptr;
  Slot* slot = order_.front();
  order_.pop_front();
  return &slot->block;
}

void BlockPipeline::Release(PipelineBlock* block) {
  if (block == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    // Finds the slot by its block's address.
    for (const auto& slot : slots_) {
      if (&slot->block != block) continue;
      slot->state = SlotState::Free;
      free_.push_back(slot.get());
    }
  }
  changed_.notify_all();
}

void BlockPipeline::Resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  changed_.notify_all();
}

}  // namespace kvt
