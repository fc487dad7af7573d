// Reading a file of known size in chunks, so that memory stays small whatever its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zel {

// Reads exactly size bytes from fd through buffer (bufferSize bytes), handing each chunk to
// consume as it arrives. False when the file delivers fewer bytes or a read fails.
bool ReadChunks(int fd, std::uint64_t size, unsigned char* buffer, std::size_t bufferSize,
                const std::function<void(const unsigned char*, std::size_t)>& consume);

} // namespace zel
