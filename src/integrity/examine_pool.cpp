#include "integrity/examine_pool.h"

#include <algorithm>
#include <system_error>

#include "platform/signal_mask.h"
#include "zeltoc/check_control.h"

namespace zel::integrity {

namespace {

constexpr int kMaxJobs = 1024;

// The threads of the checks that are given no number (ZELCheckSetJobs): a default of the
// process, as its setter is; each check reads it once, when it starts.
std::atomic<int> gJobs{1};

} // namespace

int CheckJobs() {
    return gJobs.load(std::memory_order_relaxed);
}

int ClampJobs(int jobs) {
    return std::clamp(jobs, 1, kMaxJobs);
}

ExaminePool::ExaminePool(int threads) {
    const int wanted = std::clamp(threads, 1, kMaxJobs) - 1;
    if (wanted == 0) {
        return;
    }
    // A thread starts with the mask of the one that makes it: blocked from its first
    // instruction, a worker never takes a stop signal meant to interrupt the caller.
    const zel::AllSignalsBlocked blocked;
    try {
        workers_.reserve(static_cast<std::size_t>(wanted));
        for (int i = 0; i < wanted; ++i) {
            workers_.emplace_back([this] { Work(); });
        }
    } catch (const std::exception&) {
        // Fewer threads (none at all, even) do the same work.
    }
}

ExaminePool::~ExaminePool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void ExaminePool::Work() {
    std::uint64_t joined = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || (open_ && run_ != joined); });
            if (stopping_) {
                return;
            }
            joined = run_;
            ++busy_;
        }
        Drain();
        {
            const std::lock_guard lock(mutex_);
            if (--busy_ == 0) {
                idle_.notify_all();
            }
        }
    }
}

void ExaminePool::Drain() {
    for (;;) {
        const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        if (index >= count_) {
            return;
        }
        Examine(index);
    }
}

void ExaminePool::Examine(std::size_t index) {
    Slot& slot = slots_[index];
    try {
        (*examine_)(index);
    } catch (...) {
        slot.error = std::current_exception();
    }
    slot.done.store(1, std::memory_order_release);
    slot.done.notify_one();
}

void ExaminePool::Run(std::size_t count, const std::function<void(std::size_t)>& examine,
                      const std::function<bool(std::size_t)>& tell) {
    if (count == 0) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        // No worker is in a run here: the last one closed only once they had all left.
        if (count > capacity_) {
            slots_ = std::make_unique<Slot[]>(count);
            capacity_ = count;
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                slots_[i].done.store(0, std::memory_order_relaxed);
                slots_[i].error = nullptr;
            }
        }
        count_ = count;
        examine_ = &examine;
        next_.store(0, std::memory_order_relaxed);
        open_ = true;
        ++run_;
    }
    wake_.notify_all();

    // However the run ends, what is left is not started, and the workers are out of it
    // before the caller's examine and the outcomes it writes go away.
    struct Close {
        ExaminePool& pool;
        std::size_t count;
        ~Close() {
            pool.next_.store(count, std::memory_order_relaxed);
            std::unique_lock lock(pool.mutex_);
            pool.open_ = false;
            pool.idle_.wait(lock, [&] { return pool.busy_ == 0; });
        }
    } close{*this, count};

    for (std::size_t i = 0; i < count; ++i) {
        Slot& slot = slots_[i];
        while (slot.done.load(std::memory_order_acquire) == 0) {
            // Waiting is time this thread can spend on a file of its own.
            const std::size_t own = next_.fetch_add(1, std::memory_order_relaxed);
            if (own < count) {
                Examine(own);
                continue;
            }
            slot.done.wait(0, std::memory_order_acquire);
        }
        if (slot.error) {
            std::rethrow_exception(slot.error);
        }
        if (!tell(i)) {
            return;
        }
    }
}

} // namespace zel::integrity

extern "C" {

void ZELCheckSetJobs(int jobs) {
    zel::integrity::gJobs.store(zel::integrity::ClampJobs(jobs), std::memory_order_relaxed);
}

int ZELCheckJobs(void) {
    return zel::integrity::CheckJobs();
}

} // extern "C"
