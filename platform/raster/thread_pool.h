// The rasterizer's workers. ParallelFor runs a job over indices 0..count-1 on the pool
// and the calling thread together and returns when all are done; each call of the job
// is told which worker runs it (0 is the caller), so per-worker scratch needs no lock.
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
    void RunItems(unsigned worker);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(std::uint32_t, unsigned)>* job_ = nullptr;
    std::uint32_t count_ = 0;
    std::atomic<std::uint32_t> next_{0};
    std::uint64_t generation_ = 0;
    unsigned busy_ = 0;
    bool stop_ = false;
};

}  // namespace raster
