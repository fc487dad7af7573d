/*
 * Reads a stated number of bytes from a descriptor through one reused buffer and passes on each
 * piece as it arrives.
 */
#include "platform/read_chunks.h"

#include <cerrno>

#include <unistd.h>

namespace zel {

bool ReadChunks(int fd, std::uint64_t size, unsigned char* buffer, std::size_t bufferSize,
                const std::function<void(const unsigned char*, std::size_t)>& consume) {
    std::uint64_t done = 0;
    while (done < size) {
        const std::uint64_t left = size - done;
        // Capped by what is left, so no byte past size is consumed: size 10 with a buffer of 4
        // asks for 4, 4 and 2.
        const std::size_t want = left < bufferSize ? static_cast<std::size_t>(left) : bufferSize;
        const ssize_t got = ::read(fd, buffer, want);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        consume(buffer, static_cast<std::size_t>(got));
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace zel
