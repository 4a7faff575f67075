// A fixed set of threads that run the parts of one task together with the calling thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nv {

class TWorkerPool {
 public:
  // `threads` counts the calling thread; 0 takes one per processor.
  explicit TWorkerPool(unsigned threads = 0);
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  unsigned Threads() const { return static_cast<unsigned>(fThreads.size()) + 1; }

  // Runs part(i) for every i below `count`, spread over the pool and the calling thread, and
  // returns when all have run. The first exception that a part throws is thrown here, after
  // the other parts have ended.
  void ForEach(size_t count, const std::function<void(size_t)>& part);

 private:
  void Work();
  void RunParts();

  std::vector<std::thread> fThreads;
  std::mutex fMutex;
  std::condition_variable fWake;
  std::condition_variable fDone;
  const std::function<void(size_t)>* fPart = nullptr;
  size_t fCount = 0;
  size_t fNext = 0;
  size_t fFinished = 0;
  unsigned fBusy = 0;
  unsigned long fGeneration = 0;
  bool fStopping = false;
  std::exception_ptr fError;
};

}  // namespace nv
