#include "integrity/parallel_sum.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <unistd.h>

#include "integrity/byte_sum.h"
#include "platform/read_chunks.h"
#include "platform/regular_file.h"
#include "zeltoc/checksum.h"
#include "zeltoc/checksum_jobs.h"

namespace zel::integrity {

namespace {

// Each thread reads through a buffer of this size, which stays in its core's cache.
constexpr std::size_t kChunk = std::size_t{256} * 1024;

// Adds the bytes [offset, offset + length) of fd to sum; false when they cannot all be read,
// with errno that of the failed read (0 when the file ended early).
bool SumRange(int fd, std::uint64_t offset, std::uint64_t length, unsigned char* buffer,
              std::size_t bufferSize, std::uint64_t& sum) {
    return zel::ReadChunksAt(
        fd, offset, length, buffer, bufferSize,
        [&](const unsigned char* data, std::size_t got) { sum += SumBytes(data, got); });
}

} // namespace

std::optional<std::uint64_t> SumFileSlices(int fd, std::uint64_t size, int jobs,
                                           std::uint64_t sliceSize, int* error) {
    if (sliceSize == 0) {
        sliceSize = kSliceSize;
    }
    const std::uint64_t slices = size / sliceSize + (size % sliceSize != 0 ? 1 : 0);
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> failed{false};
    // The errno of the first failed read.
    std::atomic<int> firstError{0};
    const auto fail = [&](int code) {
        if (!failed.exchange(true)) {
            firstError.store(code);
        }
    };
    // Slices are taken one at a time, so a thread slowed by the machine holds up nobody.
    const auto work = [&]() noexcept {
        try {
            const std::size_t bufferSize =
                static_cast<std::size_t>(std::min<std::uint64_t>(sliceSize, kChunk));
            const ReadBuffer buffer = MakeReadBuffer(bufferSize);
            std::uint64_t sum = 0;
            while (!failed.load(std::memory_order_relaxed)) {
                const std::uint64_t slice = next.fetch_add(1, std::memory_order_relaxed);
                if (slice >= slices) {
                    break;
                }
                const std::uint64_t offset = slice * sliceSize;
                const std::uint64_t length = std::min(sliceSize, size - offset);
                if (!SumRange(fd, offset, length, buffer.get(), bufferSize, sum)) {
                    fail(errno);
                }
            }
            total.fetch_add(sum, std::memory_order_relaxed);
        } catch (...) {
            fail(ENOMEM);
        }
    };

    const std::uint64_t helpers =
        jobs > 1 ? std::min<std::uint64_t>(static_cast<std::uint64_t>(jobs), slices) - 1 : 0;
    std::vector<std::thread> threads;
    try {
        threads.reserve(static_cast<std::size_t>(helpers));
        for (std::uint64_t i = 0; i < helpers; ++i) {
            threads.emplace_back(work);
        }
    } catch (...) {
        // Fewer threads than asked: the ones running, and this one, take every slice.
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (failed.load()) {
        if (error != nullptr) {
            *error = firstError.load();
        }
        return std::nullopt;
    }
    return total.load();
}

} // namespace zel::integrity

namespace {

// A stream is read through a buffer of this size.
constexpr std::size_t kStreamChunk = std::size_t{256} * 1024;

ZELCheckSumValue Failure(ZELCheckSumStatus status, int error) {
    return {0, status, error};
}

ZELCheckSumValue CheckSumOf(const char* path, int jobs) {
    if (path == nullptr || *path == '\0') {
        return Failure(ZELCHECKSUM_NOT_FOUND, ENOENT);
    }
    zel::UniqueFd fd;
    zel::FileIdentity identity;
    switch (zel::OpenRegularFile(path, fd, &identity)) {
    case zel::ReadStatus::Ok:
        break;
    case zel::ReadStatus::NotFound:
        return Failure(ZELCHECKSUM_NOT_FOUND, errno);
    case zel::ReadStatus::OpenFailed:
    case zel::ReadStatus::StatFailed:
        return Failure(ZELCHECKSUM_OPEN_FAILED, errno);
    case zel::ReadStatus::NotRegular:
        return Failure(ZELCHECKSUM_NOT_REGULAR, 0);
    case zel::ReadStatus::ReadFailed:
        return Failure(ZELCHECKSUM_READ_FAILED, errno);
    }
    // One thread, or a single slice: no thread to start, and the buffer of a lone read.
    if (jobs <= 1 || identity.size <= zel::integrity::kSliceSize) {
        uint32_t sum = 0;
        // A file that ends early sets no errno.
        errno = 0;
        if (!zel::integrity::SumOpenFile(fd.get(), identity.size, sum)) {
            return Failure(ZELCHECKSUM_READ_FAILED, errno);
        }
        return {sum, ZELCHECKSUM_OK, 0};
    }
    int error = 0;
    const std::optional<std::uint64_t> sum = zel::integrity::SumFileSlices(
        fd.get(), identity.size, jobs, zel::integrity::kSliceSize, &error);
    if (!sum) {
        return Failure(ZELCHECKSUM_READ_FAILED, error);
    }
    return {static_cast<uint32_t>(*sum), ZELCHECKSUM_OK, 0};
}

} // namespace

ZELCheckSumValue ZELCheckSumOf(const char* path, int jobs) {
    try {
        return CheckSumOf(path, jobs);
    } catch (...) {
        return Failure(ZELCHECKSUM_READ_FAILED, ENOMEM);
    }
}

ZELCheckSumValue ZELCheckSumOfDescriptor(int fd) {
    try {
        const zel::integrity::ReadBuffer buffer = zel::integrity::MakeReadBuffer(kStreamChunk);
        std::uint64_t sum = 0;
        for (;;) {
            const ssize_t got = ::read(fd, buffer.get(), kStreamChunk);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return Failure(ZELCHECKSUM_READ_FAILED, errno);
            }
            if (got == 0) {
                break;
            }
            sum += zel::integrity::SumBytes(buffer.get(), static_cast<std::size_t>(got));
        }
        return ZELCheckSumValue{static_cast<uint32_t>(sum), ZELCHECKSUM_OK, 0};
    } catch (...) {
        return Failure(ZELCHECKSUM_READ_FAILED, ENOMEM);
    }
}

uint32_t ZELCalcCheckSumJobs(const char* path, int jobs) {
    constexpr uint32_t kFailure = 1;
    const ZELCheckSumValue value = ZELCheckSumOf(path, jobs);
    return value.status == ZELCHECKSUM_OK ? value.sum : kFailure;
}
