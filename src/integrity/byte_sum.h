// The byte sum under the file checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace zel::integrity {

// The sum of the bytes, each taken as 0 to 255. A 64-bit total cannot wrap for any file a
// disk holds; the checksum keeps its low 32 bits.
std::uint64_t SumBytes(const unsigned char* data, std::size_t size);

// The checksum of the open file fd, whose status gave size: false when fewer bytes than that
// can be read. A file of up to kWholeRead bytes is read at once into a buffer on the stack,
// a larger one in chunks of kChunkRead bytes.
bool SumOpenFile(int fd, std::uint64_t size, std::uint32_t& sum);
inline constexpr std::size_t kWholeRead = std::size_t{64} * 1024;
inline constexpr std::size_t kChunkRead = std::size_t{256} * 1024;

// The same through the caller's buffer of bufferSize bytes.
bool SumOpenFileThrough(int fd, std::uint64_t size, unsigned char* buffer, std::size_t bufferSize,
                        std::uint32_t& sum);

// Where read buffers start. The kernel copies into a destination 8 or 16 bytes past the
// start of a cache line several times slower than into one at its start, and the heap only
// promises 16 bytes: the buffers of the stack start at a line, those of the heap at a page.
inline constexpr std::size_t kLineAlignment = 64;
inline constexpr std::size_t kPageAlignment = 4096;

struct PageAlignedDelete {
    void operator()(unsigned char* buffer) const noexcept {
        ::operator delete[](buffer, std::align_val_t{kPageAlignment});
    }
};
using ReadBuffer = std::unique_ptr<unsigned char[], PageAlignedDelete>;

// size bytes, left as they are, at the start of a page.
inline ReadBuffer MakeReadBuffer(std::size_t size) {
    return ReadBuffer(
        static_cast<unsigned char*>(::operator new[](size, std::align_val_t{kPageAlignment})));
}

// Every way of making the sum that this processor can run, the one SumBytes picks first;
// tests hold them all to the same answers.
struct SumVariant {
    const char* name;
    std::uint64_t (*sum)(const unsigned char* data, std::size_t size);
};
std::vector<SumVariant> SumVariants();

} // namespace zel::integrity
