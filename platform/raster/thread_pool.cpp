#include "raster/thread_pool.h"

#include <chrono>

namespace raster {

namespace {

inline void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Draws come in bursts: a worker that has just finished keeps looking for the next job
// this long before it sleeps, and the caller looks for the end of its job as long before
// it sleeps, so neither pays a wake-up per draw.
constexpr auto kSpin = std::chrono::microseconds(200);

}  // namespace

ThreadPool::ThreadPool(unsigned workers)
{
    if (workers < 1)
        workers = 1;
    // Worker numbers start at 1 because ParallelFor runs as worker 0; a pool of 1 therefore starts
    // no thread.
    for (unsigned i = 1; i < workers; ++i)
        threads_.emplace_back([this, i] { Work(i); });
}

ThreadPool::~ThreadPool()
{
    {
        // Set under the mutex so that a worker between testing its predicate and sleeping cannot
        // miss the notification; the atomic copy reaches spinning workers.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        stopping_.store(true, std::memory_order_relaxed);
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void ThreadPool::RunItems(std::uint32_t generation, std::uint32_t count,
                          const std::function<void(std::uint32_t, unsigned)>* job, unsigned worker)
{
    std::uint64_t t = ticket_.load(std::memory_order_acquire);
    while (true) {
        if (static_cast<std::uint32_t>(t >> 32) != generation || static_cast<std::uint32_t>(t) >= count)
            return;
        // A failed exchange reloads t, so the generation and range tests run again before the next
        // try.
        if (!ticket_.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        (*job)(static_cast<std::uint32_t>(t), worker);
        if (completed_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            // Taking the mutex puts the notification either before the caller tests its predicate
            // or after it sleeps, so it is not lost.
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_one();
        }
        t = ticket_.load(std::memory_order_acquire);
    }
}

void ThreadPool::Work(unsigned worker)
{
    std::uint32_t seen = 0;
    while (true) {
        const std::function<void(std::uint32_t, unsigned)>* job;
        std::uint32_t count, generation;
        auto until = std::chrono::steady_clock::now() + kSpin;
        std::uint64_t t = ticket_.load(std::memory_order_acquire);
        while (static_cast<std::uint32_t>(t >> 32) == seen && !stopping_.load(std::memory_order_relaxed) &&
               std::chrono::steady_clock::now() < until) {
            for (int i = 0; i < 64; ++i)
                Relax();
            // On a busy machine the core goes to whoever is waiting for it, which may be a
            // worker of this pool in the middle of an item; on an idle one this returns at once.
            std::this_thread::yield();
            t = ticket_.load(std::memory_order_acquire);
        }
        if (stopping_.load(std::memory_order_relaxed))
            return;
        if (static_cast<std::uint32_t>(t >> 32) != seen) {
            // Seen while spinning: no lock, so a burst of workers does not queue on it.
            seen = generation = static_cast<std::uint32_t>(t >> 32);
            job = job_.load(std::memory_order_acquire);
            count = count_.load(std::memory_order_acquire);
        } else {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_)
                return;
            seen = generation = generation_;
            job = job_.load(std::memory_order_relaxed);
            count = count_.load(std::memory_order_relaxed);
        }
        RunItems(generation, count, job, worker);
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
    std::uint32_t generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_.store(&job, std::memory_order_release);
        count_.store(count, std::memory_order_release);
        generation = ++generation_;
        completed_.store(0, std::memory_order_relaxed);
        ticket_.store(static_cast<std::uint64_t>(generation) << 32, std::memory_order_release);
    }
    wake_.notify_all();
    RunItems(generation, count, &job, 0);
    auto until = std::chrono::steady_clock::now() + kSpin;
    while (completed_.load(std::memory_order_acquire) != count && std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 16; ++i)
            Relax();
        std::this_thread::yield();
    }
    if (completed_.load(std::memory_order_acquire) != count) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return completed_.load(std::memory_order_acquire) == count; });
    }
    ticket_.store((static_cast<std::uint64_t>(generation) << 32) | 0xFFFFFFFFu, std::memory_order_release);
}

}  // namespace raster
