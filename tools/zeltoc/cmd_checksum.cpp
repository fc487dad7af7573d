// zeltoc checksum [--jobs N] (FILE... | --files0-from F) and zeltoc add-checksums OLD [NEW]:
// ZELCalcCheckSum and ZELAddCheckSum. A rewritten control file replaces the old one
// atomically.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli.h"
#include "errors.h"
#include "seal_verify.h"

namespace zeltoc_cli {

namespace {

// The monotonic clock at its coarse grain: read once a line, it costs a memory read where
// the fine one costs a clock read, and its few milliseconds are nothing against the flush
// interval.
std::chrono::nanoseconds CoarseNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Lines that wait in the output buffer longer than this are written out, so that a reader of
// a pipe sees the sums come while a long list or a large file is still being summed.
constexpr auto kFlushInterval = std::chrono::milliseconds(100);

// Sums computed ahead of the one printed next, per thread: enough to keep every thread busy
// behind a slow file, few enough that memory does not grow with the number of files.
constexpr std::size_t kAheadPerThread = 64;

// The most files a thread takes at once, and the fewest runs each thread should get.
constexpr std::size_t kRunLength = 16;
constexpr std::size_t kRunsPerThread = 4;

// Takes each checksum in the order of the files; false stops the work.
using Emit = std::function<bool(std::size_t index, const ZELCheckSumValue& sum)>;

// "-" names standard input, as sha256sum takes it. It is read once, before the files (a
// pipe can be read only once, and by one thread): the summing threads pass it over.
constexpr const char* kStandardInput = "-";

ZELCheckSumValue SumOf(const std::string& file, int threads) {
    return file == kStandardInput ? ZELCheckSumValue{0, ZELCHECKSUM_OK, 0}
                                  : ZELCheckSumOf(file.c_str(), threads);
}

// Sums each file in turn on this thread, each with threads threads of its own; false when
// emit stopped the work.
bool SumInTurn(const std::vector<std::string>& files, int threads, const Emit& emit) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!emit(i, SumOf(files[i], threads))) {
            return false;
        }
    }
    return true;
}

// The hand-over from the summing threads to the one that emits. Files go out in runs of
// consecutive files: a thread takes a whole run, sums it and hands it over at once, and the
// emitting thread gives a run's room back when it has emitted the run. So the lock is taken
// and a thread woken once a run, not once a file: with one file each, once the emitting
// thread is the slowest, every line it wrote woke every waiting thread. The sums of a window
// of runs ahead of the one emitted are kept in slots; a thread waits for room before it
// starts on a run beyond the window.
class SumWindow {
  public:
    SumWindow(const std::vector<std::string>& files, std::size_t runLength, std::size_t windowRuns,
              int perFile)
        : files_(files), runLength_(runLength), windowRuns_(windowRuns), perFile_(perFile),
          runs_((files.size() + runLength - 1) / runLength), sums_(windowRuns * runLength),
          ready_(windowRuns, false) {}

    // A summing thread: takes the next run while the window has room, until every run is
    // taken or Stop.
    void Work() {
        for (;;) {
            std::size_t run = 0;
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return stop_ || next_ >= runs_ || HasRoom(); });
                if (stop_ || next_ >= runs_) {
                    return;
                }
                run = next_++;
            }
            // The run's slots are this thread's alone until it is handed over.
            const std::size_t first = run * runLength_;
            const std::size_t end = std::min(first + runLength_, files_.size());
            ZELCheckSumValue* slots = &sums_[(run % windowRuns_) * runLength_];
            for (std::size_t i = first; i < end; ++i) {
                if (stopped_.load(std::memory_order_relaxed)) {
                    return;
                }
                slots[i - first] = SumOf(files_[i], perFile_);
            }
            bool awaited = false;
            {
                const std::lock_guard lock(mutex_);
                ready_[run % windowRuns_] = true;
                awaited = awaiting_ && awaited_ == run;
            }
            if (awaited) {
                handed_.notify_one();
            }
        }
    }

    // The sum of file i, the files taken in order, once known; idle is called each time it
    // has been awaited for kFlushInterval.
    const ZELCheckSumValue& Take(std::size_t i, const std::function<void()>& idle) {
        const std::size_t run = i / runLength_;
        if (!held_ || *held_ != run) {
            Await(run, idle);
        }
        return sums_[(run % windowRuns_) * runLength_ + i % runLength_];
    }

    // No thread starts on another file.
    void Stop() {
        stopped_.store(true, std::memory_order_relaxed);
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        room_.notify_all();
    }

  private:
    bool HasRoom() const { return next_ < taken_ + windowRuns_; }

    // Gives back the room of the run held, then holds run once it is handed over.
    void Await(std::size_t run, const std::function<void()>& idle) {
        std::unique_lock lock(mutex_);
        if (held_) {
            ready_[*held_ % windowRuns_] = false;
            ++taken_;
            // One run of room lets one thread go on.
            room_.notify_one();
        }
        held_.reset();
        const std::size_t slot = run % windowRuns_;
        awaiting_ = true;
        awaited_ = run;
        while (!handed_.wait_for(lock, kFlushInterval, [&] { return bool(ready_[slot]); })) {
            lock.unlock();
            idle();
            lock.lock();
        }
        awaiting_ = false;
        held_ = run;
    }

    const std::vector<std::string>& files_;
    const std::size_t runLength_;
    const std::size_t windowRuns_;
    const int perFile_;
    const std::size_t runs_;
    std::vector<ZELCheckSumValue> sums_;
    std::vector<bool> ready_;
    std::mutex mutex_;
    std::condition_variable handed_;
    std::condition_variable room_;
    std::atomic<bool> stopped_{false};
    std::size_t next_ = 0;
    std::size_t taken_ = 0;
    bool stop_ = false;
    bool awaiting_ = false;
    std::size_t awaited_ = 0;
    // The run the emitting thread reads; only that thread touches it.
    std::optional<std::size_t> held_;
};

// The checksums of files on up to jobs threads, handed to emit on this thread in the order
// of files, each as soon as its run and those before it are known. idle is called while the
// next sum has been awaited for a while.
void ChecksumsInOrder(const std::vector<std::string>& files, int jobs, const Emit& emit,
                      const std::function<void()>& idle) {
    const std::size_t count = files.size();
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(jobs), count);
    // Threads that do not go to separate files go to the slices of each file.
    const int perFile =
        static_cast<int>(workers == 0 ? 1 : static_cast<std::size_t>(jobs) / workers);
    if (workers <= 1) {
        SumInTurn(files, perFile, emit);
        return;
    }

    // Runs long enough that the hand-over is rare, short enough that every thread gets
    // several: a few large files go one a run, each to its own thread.
    const std::size_t runLength =
        std::clamp<std::size_t>(count / (workers * kRunsPerThread), 1, kRunLength);
    SumWindow sums(files, runLength, workers * kAheadPerThread / runLength, perFile);
    std::vector<std::thread> threads;
    // Whatever ends this function, the threads are stopped and joined first.
    const auto joinAll = [&] {
        sums.Stop();
        for (std::thread& thread : threads) {
            thread.join();
        }
        threads.clear();
    };
    struct Joiner {
        const std::function<void()> join;
        ~Joiner() { join(); }
    } joiner{joinAll};

    try {
        threads.reserve(workers);
        for (std::size_t i = 0; i < workers; ++i) {
            threads.emplace_back([&sums] { sums.Work(); });
        }
    } catch (const std::system_error&) {
        // The threads that started do the work; with none, this thread does it alone.
        if (threads.empty()) {
            SumInTurn(files, jobs, emit);
            return;
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        if (!emit(i, sums.Take(i, idle))) {
            return;
        }
    }
}

// Why a file has no checksum, with the system's reason where there is one.
std::string NoChecksumMessage(const std::string& file, const ZELCheckSumValue& value) {
    std::string why = SystemReason(value.error);
    if (why.empty()) {
        why = value.status == ZELCHECKSUM_NOT_REGULAR
                  ? Message("zeltoc.Error_NotRegular", "not a regular file")
                  : Message("zeltoc.Error_NotWhole", "it cannot be read whole");
    }
    return ErrorText("checksum", Message("zeltoc.Error_NoChecksum", "no checksum of %s", {file}),
                     why);
}

int RunChecksum(const Context& ctx, const std::vector<std::string>& files, int jobs) {
    bool failed = false;
    bool outputFailed = false;
    Json entries = Json::array();
    std::chrono::nanoseconds flushed = CoarseNow();
    std::string line;
    const auto flush = [&] {
        std::cout.flush();
        flushed = CoarseNow();
    };

    // The first "-" gets standard input's bytes; a later one finds it at its end.
    const auto firstStandardInput = std::find(files.begin(), files.end(), kStandardInput);
    const std::size_t standardInput = static_cast<std::size_t>(firstStandardInput - files.begin());
    const ZELCheckSumValue standardInputSum = firstStandardInput != files.end()
                                                  ? ZELCheckSumOfDescriptor(STDIN_FILENO)
                                                  : ZELCheckSumValue{0, ZELCHECKSUM_OK, 0};
    const Emit emit = [&](std::size_t index, const ZELCheckSumValue& summed) {
        const std::string& file = files[index];
        const ZELCheckSumValue& value = index == standardInput ? standardInputSum : summed;
        const uint32_t sum = value.sum;
        if (value.status != ZELCHECKSUM_OK) {
            failed = true;
            const std::string error = NoChecksumMessage(file, value);
            PrintError(error);
            if (ctx.json) {
                entries.push_back({{"path", file}, {"checksum", nullptr}, {"error", error}});
            }
        } else if (ctx.json) {
            entries.push_back({{"path", file}, {"checksum", sum}});
        } else {
            // One write a line, built in a buffer that the next line reuses.
            char digits[16];
            const auto converted = std::to_chars(digits, digits + sizeof digits, sum);
            const auto count = static_cast<std::size_t>(converted.ptr - digits);
            line.assign(digits, count).append("  ");
            AppendEscaped(line, file);
            line.push_back('\n');
            std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
            if (CoarseNow() - flushed >= kFlushInterval) {
                flush();
            }
        }
        if (!std::cout) {
            outputFailed = true;
        }
        return !outputFailed;
    };
    ChecksumsInOrder(files, jobs, emit, flush);

    if (ctx.json && !outputFailed) {
        Json document = Document("checksum");
        document["files"] = std::move(entries);
        EmitJson(document);
    }
    if (!outputFailed && !std::cout.flush()) {
        outputFailed = true;
    }
    // The checked standard output that the tool writes through tells the failure, once.
    if (outputFailed) {
        return kExitUsage;
    }
    return failed ? kExitUsage : kExitOk;
}

// The SHA-256 of each file, one after the other, in the format of sha256sum: a name that
// holds a backslash, a line feed or a carriage return has them escaped, and its line starts
// with a backslash.
int RunSha256(const Context& ctx, const std::vector<std::string>& files) {
    bool failed = false;
    Json entries = Json::array();
    std::string line;
    for (const std::string& file : files) {
        const ZELSha256Value value = ZELSha256Of(file.c_str());
        if (value.status != ZELCHECKSUM_OK) {
            failed = true;
            ZELCheckSumValue failure{};
            failure.status = value.status;
            failure.error = value.error;
            const std::string error = NoChecksumMessage(file, failure);
            PrintError(error);
            if (ctx.json) {
                entries.push_back({{"path", file}, {"sha256", nullptr}, {"error", error}});
            }
            continue;
        }
        if (ctx.json) {
            entries.push_back({{"path", file}, {"sha256", value.hex}});
            continue;
        }
        const bool escaped = file.find_first_of("\\\n\r") != std::string::npos;
        line.assign(escaped ? "\\" : "").append(value.hex).append("  ");
        for (const char c : file) {
            switch (c) {
            case '\\':
                line.append("\\\\");
                break;
            case '\n':
                line.append("\\n");
                break;
            case '\r':
                line.append("\\r");
                break;
            default:
                line.push_back(c);
            }
        }
        line.push_back('\n');
        std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
        if (!std::cout) {
            return kExitUsage;
        }
    }
    if (ctx.json) {
        Json document = Document("checksum");
        document["files"] = std::move(entries);
        EmitJson(document);
    }
    if (!std::cout.flush()) {
        return kExitUsage;
    }
    return failed ? kExitUsage : kExitOk;
}

// What standard error tells of a notice of the control-file writer, one line; nothing for a
// refusal of the whole file, which AddChecksumRefusal words.
std::optional<std::string> AddChecksumNotice(const ZELAddCheckSumNotice& notice) {
    switch (notice.kind) {
    case ZELADDSUM_MALFORMED_LINE:
    case ZELADDSUM_OLD_STAT_FAILED:
        return std::nullopt;
    case ZELADDSUM_FILE_OUTSIDE:
        // Never opened: where it leads is what the user needs to judge it.
        return notice.target.empty()
                   ? Message("zeltoc.Notice_ChecksumOutside",
                             "%s: outside the installation; no checksum calculated", {notice.path})
                   : Message("zeltoc.Notice_ChecksumOutsideTarget",
                             "%s: outside the installation, it leads to %s; no checksum "
                             "calculated",
                             {notice.path, notice.target});
    default:
        break;
    }
    return notice.message;
}

// Why the writer refused the whole file: the line and its fault, or the file's status.
std::string AddChecksumRefusal(const ZELAddCheckSumNotice& notice) {
    if (notice.kind == ZELADDSUM_MALFORMED_LINE) {
        return Message("zeltoc.Error_MalformedChecksum",
                       "%s:%s: \"%s\": \"%s\" is no checksum (a checksum is a decimal number, "
                       "and a path holds no blank); nothing written",
                       {notice.path, std::to_string(notice.line), notice.text, notice.checkSum});
    }
    return Message("zeltoc.Error_ControlStat", "%s: its size cannot be read; nothing written",
                   {notice.path});
}

// Whether OLD can be opened as a regular file: opened without blocking, so that a FIFO
// never holds the tool.
enum class OldFile { Readable, Unreadable, NotRegular };
OldFile ProbeOld(const std::string& oldPath) {
    const int fd = ::open(oldPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return OldFile::Unreadable;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular ? OldFile::Readable : OldFile::NotRegular;
}

// The library writes the new control file beside the target and renames it over it, so
// a failure leaves the target as it was, even when NEW is OLD.
int RunAddChecksums(const Context& ctx, const std::string& oldPath, const std::string& newArg) {
    const std::string target = newArg.empty() ? oldPath : newArg;
    switch (ProbeOld(oldPath)) {
    case OldFile::Readable:
        break;
    case OldFile::Unreadable:
        return Fail(ctx, "add-checksums",
                    Message("zeltoc.Error_OldUnreadable", "%s: cannot be read; %s not written",
                            {oldPath, target}),
                    kExitUsage);
    case OldFile::NotRegular:
        return Fail(ctx, "add-checksums",
                    Message("zeltoc.Error_OldNotRegular",
                            "%s: not a regular file, so no control file; %s not written",
                            {oldPath, target}),
                    kExitUsage);
    }
    const ZELAddCheckSumReport report = ZELAddCheckSumReported(oldPath.c_str(), target.c_str());
    std::optional<std::string> refusal;
    for (const ZELAddCheckSumNotice& notice : report.notices) {
        if (std::optional<std::string> text = AddChecksumNotice(notice)) {
            PrintError(*text);
        } else {
            refusal = AddChecksumRefusal(notice);
        }
    }
    const uint64_t added = report.added;
    if (report.result != 1) {
        // 0: the notices have told why.
        return Fail(ctx, "add-checksums",
                    refusal ? *refusal
                            : ErrorText("add-checksums", Message("zeltoc.Error_NotWritten",
                                                                 "%s not written", {target})),
                    kExitUsage);
    }

    if (ctx.json) {
        Json document = Document("add-checksums");
        document["old"] = oldPath;
        document["new"] = target;
        document["written"] = true;
        document["added"] = added;
        EmitJson(document);
    } else if (added == 1) {
        std::cout << Message("zeltoc.Msg_ChecksumAdded", "%s: 1 checksum added", {target}) << '\n';
    } else {
        std::cout << Message("zeltoc.Msg_ChecksumsAdded", "%s: %s checksums added",
                             {target, std::to_string(added)})
                  << '\n';
    }
    if (const std::optional<std::string> stale = StaleSealNotice(target)) {
        PrintError(*stale);
    }
    return kExitOk;
}

} // namespace

// What reading a list of names found.
enum class ListRead { Ok, Unreadable, EmptyName };

// The names of a list written as find -print0 writes them: each ended by a NUL byte (the
// last one may lack it). Reading stops at an empty name (a NUL byte where a name begins, as a
// stream of NUL bytes gives at once): names then holds the names before it.
ListRead ReadNameList(const std::string& list, std::vector<std::string>& names) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (list != "-") {
        file.open(list, std::ios::binary);
        if (!file) {
            return ListRead::Unreadable;
        }
        in = &file;
    }
    for (std::string name; std::getline(*in, name, '\0');) {
        if (name.empty()) {
            return ListRead::EmptyName;
        }
        names.push_back(std::move(name));
    }
    return in->eof() && !in->bad() ? ListRead::Ok : ListRead::Unreadable;
}

int RunChecksumOfList(const Context& ctx, const std::string& list, int jobs) {
    std::vector<std::string> names;
    switch (ReadNameList(list, names)) {
    case ListRead::Ok:
        return RunChecksum(ctx, names, jobs);
    case ListRead::Unreadable:
        return Fail(ctx, "checksum",
                    Message("zeltoc.Error_ListUnreadable", "%s: cannot be read", {list}),
                    kExitUsage);
    case ListRead::EmptyName:
        break;
    }
    return Fail(ctx, "checksum",
                Message("zeltoc.Error_ListEmptyName", "%s: name %s is empty; nothing summed",
                        {list, std::to_string(names.size() + 1)}),
                kExitUsage);
}

Command RegisterChecksum(CLI::App& app) {
    auto files = std::make_shared<std::vector<std::string>>();
    auto list = std::make_shared<std::string>();
    auto jobs = std::make_shared<int>(OnlineProcessors());
    auto sha256 = std::make_shared<bool>(false);
    CLI::App* sub = app.add_subcommand(
        "checksum", "The checksum of each file (the sum of its bytes modulo 2^32), one line a "
                    "file in the order given, each written as soon as it is known");
    CLI::Option* fileOption =
        sub->add_option("FILE", *files, "Files; - reads standard input (a file named - is ./-)");
    sub->add_option("--files0-from", *list,
                    "Read the names of the files from F instead, each ended by a NUL byte as "
                    "find -print0 writes them; - reads standard input")
        ->type_name("F")
        ->excludes(fileOption);
    sub->add_option("--jobs", *jobs,
                    "Threads that read and sum (default: the online processors); files are "
                    "summed side by side, and a large file in slices. 1: one thread")
        ->type_name("N")
        ->check(CLI::Range(1, 1024));
    sub->add_flag("--sha256", *sha256,
                  "The SHA-256 digest of each FILE instead, as sha256sum prints it")
        ->excludes("--files0-from");
    // Files are named one way or the other.
    sub->callback([files, list] {
        if (files->empty() && list->empty()) {
            throw CLI::RequiredError("FILE");
        }
    });
    return {sub, [files, list, jobs, sha256](const Context& ctx) {
                if (*sha256) {
                    return RunSha256(ctx, *files);
                }
                return list->empty() ? RunChecksum(ctx, *files, *jobs)
                                     : RunChecksumOfList(ctx, *list, *jobs);
            }};
}

Command RegisterAddChecksums(CLI::App& app) {
    auto oldPath = std::make_shared<std::string>();
    auto newPath = std::make_shared<std::string>();
    CLI::App* sub = app.add_subcommand(
        "add-checksums", "Writes the control file NEW (default OLD, replaced atomically) from "
                         "OLD with a checksum for every listed file that has none, and tells "
                         "how many it added");
    sub->add_option("OLD", *oldPath, "Existing control file")->required();
    sub->add_option("NEW", *newPath, "Control file to write (default: OLD)");
    return {sub, [oldPath, newPath](const Context& ctx) {
                return RunAddChecksums(ctx, *oldPath, *newPath);
            }};
}

} // namespace zeltoc_cli
