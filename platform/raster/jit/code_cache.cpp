/*
 * Keeps generated code for shader programs, keyed by the content of their steps and the
 * instruction set, so equal programs share one compilation. A lookup hashes the steps, confirms
 * the match byte for byte and moves the entry to the front of a recency list. A miss either
 * compiles on the calling thread or queues the entry for one worker thread and returns null for
 * now. One mutex guards the list, index, queue and counters, and is released only while code is
 * generated or a thread waits.
 */
#include "raster/jit/code_cache.h"

#include <chrono>
#include <cstring>

namespace raster::jit {

namespace {

std::uint64_t HashSteps(const std::vector<Step>& steps, Isa isa)
{
    // The instruction set seeds the hash, so the same steps built for two sets get different
    // starting values.
    std::uint64_t h = 0xcbf29ce484222325ull ^ static_cast<std::uint64_t>(isa);
    const auto* bytes = reinterpret_cast<const unsigned char*>(steps.data());
    const std::size_t n = steps.size() * sizeof(Step);
    std::size_t i = 0;
    // Whole 8-byte words go first, then the tail by byte: 20 bytes take two words and four single
    // bytes.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h;
}

bool SameSteps(const std::vector<Step>& a, const std::vector<Step>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Step)) == 0;
}

}  // namespace

CodeCache::CodeCache(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

CodeCache::~CodeCache()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so the worker cannot miss it between testing its condition and going
        // to sleep.
        stop_ = true;
    }
    queued_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

CodeCache& CodeCache::Shared()
{
    static CodeCache cache;
    return cache;
}

CodeCache::Lru::iterator CodeCache::Lookup(std::uint64_t key, const CompiledProgram& program, Isa isa)
{
    // Different programs may share a hash, so each candidate is compared in full.
    auto [first, last] = index_.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second->isa == isa && SameSteps(it->second->steps, program.steps))
            return it->second;
    return lru_.end();
}

std::shared_ptr<const ProgramCode> CodeCache::Find(const std::shared_ptr<const CompiledProgram>& program, Isa isa,
                                                   bool wait)
{
    if (!program || isa == Isa::None)
        return nullptr;
    const std::uint64_t key = HashSteps(program->steps, isa);
    std::unique_lock<std::mutex> lock(mutex_);
    auto entry = Lookup(key, *program, isa);
    if (entry != lru_.end()) {
        // Splicing moves the node without invalidating iterators, so those held in the index and
        // queue stay usable.
        lru_.splice(lru_.begin(), lru_, entry);
        if (entry->pending && wait)
            compiled_.wait(lock, [&] { return !entry->pending; });
        // A lookup that finds the entry still pending counts as neither hit nor miss. A failed
        // compilation counts as a hit and returns null without a retry.
        if (!entry->pending)
            ++counters_.hits;
        return entry->code;
    }
    ++counters_.misses;
    // Rejected programs get no entry, so asking again counts another miss.
    if (!Compilable(*program)) {
        ++counters_.uncompilable;
        return nullptr;
    }
    lru_.push_front(Entry{key, isa, program->steps, program, nullptr, false});
    entry = lru_.begin();
    index_.emplace(key, entry);
    Evict();
    if (wait) {
        Compile(entry, lock);
        return entry->code;
    }
    queue_.push_back(entry);
    if (!worker_.joinable())
        worker_ = std::thread([this] { Work(); });
    queued_.notify_one();
    return nullptr;
}

// Called with the lock held; drops it while the code is generated.
void CodeCache::Compile(Lru::iterator entry, std::unique_lock<std::mutex>& lock)
{
    std::shared_ptr<const CompiledProgram> program = entry->pending;
    const Isa isa = entry->isa;
    // Covers the unlocked stretch, when the entry may have left the queue but is unfinished; Drain
    // relies on it.
    ++busy_;
    lock.unlock();
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<const ProgramCode> code = ProgramCode::Compile(*program, isa);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    lock.lock();
    --busy_;
    entry->code = std::move(code);
    entry->failed = !entry->code;
    entry->pending.reset();
    ++counters_.compiles;
    counters_.compileSeconds += seconds;
    compiled_.notify_all();
}

// Least recently used entries past the capacity go, except those being compiled.
void CodeCache::Evict()
{
    auto it = lru_.end();
    while (lru_.size() > capacity_ && it != lru_.begin()) {
        --it;
        // With capacity 2 and, oldest first, A pending, B done and C pending, A is skipped and B
        // goes.
        if (it->pending)
            continue;
        auto [first, last] = index_.equal_range(it->hash);
        for (auto i = first; i != last; ++i)
            if (i->second == it) {
                index_.erase(i);
                break;
            }
        it = lru_.erase(it);
        ++counters_.evictions;
    }
}

void CodeCache::Work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        queued_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_)
            return;
        auto entry = queue_.front();
        queue_.pop_front();
        Compile(entry, lock);
        // An entry skipped while pending may be evictable now, so the limit is applied again.
        Evict();
    }
}

void CodeCache::Drain()
{
    std::unique_lock<std::mutex> lock(mutex_);
    compiled_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
}

void CodeCache::SetCapacity(std::size_t capacity)
{
    std::lock_guard<std::mutex> lock(mutex_);
    capacity_ = capacity < 1 ? 1 : capacity;
    Evict();
}

std::size_t CodeCache::size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lru_.size();
}

CodeCache::Counters CodeCache::counters() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
}

}  // namespace raster::jit
