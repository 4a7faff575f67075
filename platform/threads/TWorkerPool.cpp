/*
 * Shares the parts of one task between sleeping threads and the caller. ForEach publishes the task
 * under the mutex and raises the generation, by which workers tell new work from a stray wake-up;
 * it then takes parts itself and waits for the rest. Calls must not overlap, because the task's
 * fields are shared.
 */
#include "platform/threads/TWorkerPool.h"

#include <algorithm>
#include <utility>

namespace nv {

TWorkerPool::TWorkerPool(unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // Counts from 1 because the caller is one of the threads; a pool of 1 starts none.
  for (unsigned i = 1; i < threads; ++i) fThreads.emplace_back([this] { Work(); });
}

TWorkerPool::~TWorkerPool() {
  {
    std::lock_guard lock(fMutex);
    fStopping = true;
  }
  fWake.notify_all();
  for (std::thread& t : fThreads) t.join();
}

void TWorkerPool::ForEach(size_t count, const std::function<void(size_t)>& part) {
  if (count == 0) return;
  {
    std::lock_guard lock(fMutex);
    fPart = &part;
    fCount = count;
    fNext = 0;
    fFinished = 0;
    fError = nullptr;
    ++fGeneration;
  }
  fWake.notify_all();
  RunParts();
  std::unique_lock lock(fMutex);
  fDone.wait(lock, [this] { return fFinished == fCount && fBusy == 0; });
  fPart = nullptr;
  if (fError) std::rethrow_exception(std::exchange(fError, nullptr));
}

// Takes parts until none is left.
void TWorkerPool::RunParts() {
  std::unique_lock lock(fMutex);
  ++fBusy;
  while (fPart && fNext < fCount) {
    const size_t i = fNext++;
    const auto* part = fPart;
    // Parts run unlocked, so that they can run side by side.
    lock.unlock();
    std::exception_ptr error;
    try {
      (*part)(i);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    // Later errors are dropped, and the remaining parts still run.
    if (error && !fError) fError = error;
    ++fFinished;
  }
  --fBusy;
  if (fFinished == fCount && fBusy == 0) fDone.notify_all();
}

void TWorkerPool::Work() {
  unsigned long seen = 0;
  while (true) {
    {
      std::unique_lock lock(fMutex);
      fWake.wait(lock, [&] { return fStopping || fGeneration != seen; });
      if (fStopping) return;
      seen = fGeneration;
    }
    RunParts();
  }
}

}  // namespace nv
