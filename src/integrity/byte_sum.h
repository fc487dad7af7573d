// The byte sum under the file checksum.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Every way of making the sum that this processor can run, the one SumBytes picks first;
// tests hold them all to the same answers.
struct SumVariant {
    const char* name;
    std::uint64_t (*sum)(const unsigned char* data, std::size_t size);
};
std::vector<SumVariant> SumVariants();

} // namespace zel::integrity
