#include "integrity/parallel_sum.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "integrity/byte_sum.h"
#include "platform/read_chunks.h"
#include "platform/regular_file.h"
#include "zeltoc/checksum_jobs.h"

namespace zel::integrity {

namespace {

// Each thread reads through a buffer of this size, which stays in its core's cache.
constexpr std::size_t kChunk = std::size_t{256} * 1024;

// Adds the bytes [offset, offset + length) of fd to sum; false when they cannot all be read.
bool SumRange(int fd, std::uint64_t offset, std::uint64_t length, unsigned char* buffer,
              std::size_t bufferSize, std::uint64_t& sum) {
    return zel::ReadChunksAt(
        fd, offset, length, buffer, bufferSize,
        [&](const unsigned char* data, std::size_t got) { sum += SumBytes(data, got); });
}

} // namespace

std::optional<std::uint64_t> SumFileSlices(int fd, std::uint64_t size, int jobs,
                                           std::uint64_t sliceSize) {
    if (sliceSize == 0) {
        sliceSize = kSliceSize;
    }
    const std::uint64_t slices = size / sliceSize + (size % sliceSize != 0 ? 1 : 0);
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> failed{false};
    // Slices are taken one at a time, so a thread slowed by the machine holds up nobody.
    const auto work = [&]() noexcept {
        try {
            const std::size_t bufferSize =
                static_cast<std::size_t>(std::min<std::uint64_t>(sliceSize, kChunk));
            const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(bufferSize);
            std::uint64_t sum = 0;
            while (!failed.load(std::memory_order_relaxed)) {
                const std::uint64_t slice = next.fetch_add(1, std::memory_order_relaxed);
                if (slice >= slices) {
                    break;
                }
                const std::uint64_t offset = slice * sliceSize;
                const std::uint64_t length = std::min(sliceSize, size - offset);
                if (!SumRange(fd, offset, length, buffer.get(), bufferSize, sum)) {
                    failed.store(true, std::memory_order_relaxed);
                }
            }
            total.fetch_add(sum, std::memory_order_relaxed);
        } catch (...) {
            failed.store(true, std::memory_order_relaxed);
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
        return std::nullopt;
    }
    return total.load();
}

} // namespace zel::integrity

uint32_t ZELCalcCheckSumJobs(const char* path, int jobs) {
    constexpr uint32_t kFailure = 1;
    try {
        if (path == nullptr) {
            return kFailure;
        }
        zel::UniqueFd fd;
        zel::FileIdentity identity;
        if (zel::OpenRegularFile(path, fd, &identity) != zel::ReadStatus::Ok) {
            return kFailure;
        }
        // One thread, or a single slice: no thread to start, and the buffer of a lone read.
        if (jobs <= 1 || identity.size <= zel::integrity::kSliceSize) {
            uint32_t sum = 0;
            return zel::integrity::SumOpenFile(fd.get(), identity.size, sum) ? sum : kFailure;
        }
        const std::optional<std::uint64_t> sum =
            zel::integrity::SumFileSlices(fd.get(), identity.size, jobs);
        return sum ? static_cast<uint32_t>(*sum) : kFailure;
    } catch (...) {
        return kFailure;
    }
}
