// Reading a file of known size in chunks, so that memory stays small whatever its size.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <unistd.h>

namespace zel {

// Reads exactly size bytes from fd through buffer (bufferSize bytes), handing each chunk to
// consume(data, length) as it arrives: only the bytes that read delivered. False when the
// file delivers fewer bytes or a read fails. A template, so that a consumer as small as a
// sum is called without an indirection for each chunk.
template <typename Consume>
bool ReadChunks(int fd, std::uint64_t size, unsigned char* buffer, std::size_t bufferSize,
                Consume&& consume) {
    std::uint64_t done = 0;
    while (done < size) {
        const std::uint64_t left = size - done;
        const std::size_t want = left < bufferSize ? static_cast<std::size_t>(left) : bufferSize;
        const ssize_t got = ::read(fd, buffer, want);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        consume(static_cast<const unsigned char*>(buffer), static_cast<std::size_t>(got));
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

// Reads the length bytes of fd from offset on, as ReadChunks does, without moving the file's
// offset: threads read their own ranges of one descriptor at once.
template <typename Consume>
bool ReadChunksAt(int fd, std::uint64_t offset, std::uint64_t length, unsigned char* buffer,
                  std::size_t bufferSize, Consume&& consume) {
    while (length > 0) {
        const std::size_t want =
            length < bufferSize ? static_cast<std::size_t>(length) : bufferSize;
        const ssize_t got = ::pread(fd, buffer, want, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // 0 before the end: the file is shorter than its status said.
        if (got <= 0) {
            return false;
        }
        consume(static_cast<const unsigned char*>(buffer), static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace zel
