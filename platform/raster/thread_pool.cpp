#include "raster/thread_pool.h"

namespace raster {

ThreadPool::ThreadPool(unsigned workers)
{
    if (workers < 1)
        workers = 1;
    for (unsigned i = 1; i < workers; ++i)
        threads_.emplace_back([this, i] { Work(i); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void ThreadPool::RunItems(unsigned worker)
{
    while (true) {
        std::uint32_t i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= count_)
            break;
        (*job_)(i, worker);
    }
}

void ThreadPool::Work(unsigned worker)
{
    std::uint64_t seen = 0;
    while (true) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_)
                return;
            seen = generation_;
        }
        RunItems(worker);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (--busy_ == 0)
                done_.notify_one();
        }
    }
}

void ThreadPool::ParallelFor(std::uint32_t count, const std::function<void(std::uint32_t, unsigned)>& job)
{
    if (count == 0)
        return;
    if (threads_.empty() || count == 1) {
        for (std::uint32_t i = 0; i < count; ++i)
            job(i, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        busy_ = static_cast<unsigned>(threads_.size());
        ++generation_;
    }
    wake_.notify_all();
    RunItems(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
    job_ = nullptr;
}

}  // namespace raster
