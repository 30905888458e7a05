// Compiled programs of the process, shared by every engine: looked up by the content of
// a program's steps (what the code depends on; constants and textures are bound at run
// time), compiled by one worker thread in the background, bounded, least recently used
// first out. A draw holds the code it runs, so eviction never pulls code from under it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "raster/jit/program_code.h"

namespace raster::jit {

class CodeCache {
public:
    struct Counters {
        std::uint64_t hits = 0, misses = 0, compiles = 0, evictions = 0, uncompilable = 0;
        double compileSeconds = 0.0;  // spent generating code, all compiles together
    };

    explicit CodeCache(std::size_t capacity = 256);
    ~CodeCache();
    CodeCache(const CodeCache&) = delete;
    CodeCache& operator=(const CodeCache&) = delete;

    // The engines' cache.
    static CodeCache& Shared();

    // The code of `program` for `isa`, or null when there is none yet: the program cannot
    // be compiled, or (without `wait`) it is queued for the worker. With `wait` the call
    // compiles, or waits for the worker's compile, before it returns.
    std::shared_ptr<const ProgramCode> Find(const std::shared_ptr<const CompiledProgram>& program, Isa isa, bool wait);

    // Blocks until the worker has nothing left to compile.
    void Drain();

    void SetCapacity(std::size_t capacity);
    std::size_t size() const;
    Counters counters() const;

private:
    struct Entry {
        std::uint64_t hash = 0;
        Isa isa = Isa::None;
        std::vector<Step> steps;
        std::shared_ptr<const CompiledProgram> pending;  // set while queued or compiling
        std::shared_ptr<const ProgramCode> code;
        bool failed = false;
    };
    using Lru = std::list<Entry>;  // most recently used first

    Lru::iterator Lookup(std::uint64_t key, const CompiledProgram& program, Isa isa);
    void Compile(Lru::iterator entry, std::unique_lock<std::mutex>& lock);
    void Evict();
    void Work();

    mutable std::mutex mutex_;
    std::condition_variable queued_, compiled_;
    std::size_t capacity_;
    Lru lru_;
    std::unordered_multimap<std::uint64_t, Lru::iterator> index_;
    std::deque<Lru::iterator> queue_;
    std::size_t busy_ = 0;  // compiles in flight
    Counters counters_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace raster::jit
