// The rasterizer's workers. ParallelFor runs a job over indices 0..count-1 on the pool
// and the calling thread together and returns when every index is done; each call of
// the job is told which worker runs it (0 is the caller), so per-worker scratch needs no
// lock. The caller waits for the work, not for the workers: a worker that wakes late
// finds the indices taken and goes back to sleep.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace raster {

class ThreadPool {
public:
    explicit ThreadPool(unsigned workers);  // total, the caller included; at least 1
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    unsigned size() const { return static_cast<unsigned>(threads_.size()) + 1; }

    // job(index, worker). Indices are handed out in increasing order.
    void ParallelFor(std::uint32_t count, const std::function<void(std::uint32_t, unsigned)>& job);

private:
    void Work(unsigned worker);
    // Takes and runs indices of generation `generation` until none is left.
    void RunItems(std::uint32_t generation, std::uint32_t count, const std::function<void(std::uint32_t, unsigned)>* job,
                  unsigned worker);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    // Written before the ticket that publishes them, so a spinning worker reads them
    // without the mutex; the mutex guards them for workers that sleep.
    std::atomic<const std::function<void(std::uint32_t, unsigned)>*> job_{nullptr};
    std::atomic<std::uint32_t> count_{0};
    std::uint32_t generation_ = 0;
    // (generation << 32) | next index: a ticket of another generation is never taken.
    // A finished generation's index is set past every count, so a worker that read the
    // job and count of a later generation cannot take an index of this one.
    std::atomic<std::uint64_t> ticket_{0};
    std::atomic<std::uint32_t> completed_{0};
    bool stop_ = false;
    std::atomic<bool> stopping_{false};
};

}  // namespace raster
