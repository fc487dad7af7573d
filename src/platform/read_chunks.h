// Reading a file of known size in chunks, so that memory stays small whatever its size.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <unistd.h>

namespace zel {

namespace detail {

// Reads size bytes through buffer with read(buffer, want, done), which reads at most want
// bytes after the done ones already read, handing each chunk to consume as it arrives.
template <typename Read, typename Consume>
bool ReadChunksWith(Read read, std::uint64_t size, unsigned char* buffer, std::size_t bufferSize,
                    Consume& consume) {
    std::uint64_t done = 0;
    while (done < size) {
        const std::uint64_t left = size - done;
        const std::size_t want = left < bufferSize ? static_cast<std::size_t>(left) : bufferSize;
        const ssize_t got = read(buffer, want, done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // 0 before the end: the file is shorter than its status said.
        if (got <= 0) {
            return false;
        }
        consume(static_cast<const unsigned char*>(buffer), static_cast<std::size_t>(got));
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace detail

// Reads exactly size bytes from fd through buffer (bufferSize bytes), handing each chunk to
// consume(data, length) as it arrives: only the bytes that read delivered. False when the
// file delivers fewer bytes or a read fails. A template, so that a consumer as small as a
// sum is called without an indirection for each chunk.
template <typename Consume>
bool ReadChunks(int fd, std::uint64_t size, unsigned char* buffer, std::size_t bufferSize,
                Consume&& consume) {
    return detail::ReadChunksWith([fd](unsigned char* into, std::size_t want,
                                       std::uint64_t) { return ::read(fd, into, want); },
                                  size, buffer, bufferSize, consume);
}

// Reads the length bytes of fd from offset on, as ReadChunks does, without moving the file's
// offset: threads read their own ranges of one descriptor at once.
template <typename Consume>
bool ReadChunksAt(int fd, std::uint64_t offset, std::uint64_t length, unsigned char* buffer,
                  std::size_t bufferSize, Consume&& consume) {
    return detail::ReadChunksWith(
        [fd, offset](unsigned char* into, std::size_t want, std::uint64_t done) {
            return ::pread(fd, into, want, static_cast<off_t>(offset + done));
        },
        length, buffer, bufferSize, consume);
}

} // namespace zel
