// The listed files of a check examined on several threads and told back on the caller's
// thread in list order, so that findings, messages and observer calls come exactly as
// from a walk on one thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zel::integrity {

// The threads a check may use, the caller's included, as ZELCheckSetJobs last set them: the
// default of the checks that are given no number. Process-wide as its setter is.
int CheckJobs();
// jobs within the range a check takes: 1 to 1024.
int ClampJobs(int jobs);

class ExaminePool {
  public:
    // threads counts the caller's: threads - 1 workers are started, with every signal
    // blocked so that signals still reach the caller's thread. Those that cannot start are
    // done without.
    explicit ExaminePool(int threads);
    ~ExaminePool();
    ExaminePool(const ExaminePool&) = delete;
    ExaminePool& operator=(const ExaminePool&) = delete;

    std::size_t workers() const { return workers_.size(); }

    // Calls examine(i) for every i below count, on the workers and on this thread while it
    // waits, and tell(i) on this thread in the order of i, each as soon as examine(i) has
    // returned; a tell that answers false ends the run there. An exception from examine(i)
    // is raised here in place of tell(i); one from either ends the run, and Run returns only
    // when no worker is left in it.
    void Run(std::size_t count, const std::function<void(std::size_t)>& examine,
             const std::function<bool(std::size_t)>& tell);

  private:
    struct Slot {
        std::atomic<int> done{0};
        std::exception_ptr error;
    };

    void Work();
    // Takes and examines indexes until none is left.
    void Drain();
    void Examine(std::size_t index);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool stopping_ = false;
    // A run is open between its start and its end; workers join it only while it is.
    bool open_ = false;
    std::uint64_t run_ = 0;
    int busy_ = 0;
    // Set under mutex_ before a run opens; read by the workers once they joined it.
    std::size_t count_ = 0;
    const std::function<void(std::size_t)>* examine_ = nullptr;
    std::unique_ptr<Slot[]> slots_;
    std::size_t capacity_ = 0;
    std::atomic<std::size_t> next_{0};
    std::vector<std::thread> workers_;
};

} // namespace zel::integrity

// A process-wide knob, for the tests alone.
namespace zel::integrity::testing {

// The listed lines a check on several threads reads ahead before it examines them (0: its
// own number), so that a test puts the bounds of its batches anywhere.
void SetQueuedLines(std::size_t lines);

} // namespace zel::integrity::testing
