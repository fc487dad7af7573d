// The baselines of a check or of a checksum of many files: one process that goes through the
// files of a list (one path a line) as fast as a simple program can.
//   baseline_read_list [--beneath | --fstat | --access | --threads N] LIST
// Without an option, each file is opened and read whole once through one page-aligned buffer,
// in one read for a file smaller than the buffer. With --beneath, each file is opened as a
// contained open does it: beneath the current directory (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_MAGICLINKS), its type and size read by fstat, and the size read: the system calls
// that opening only what lies in an installation, and only regular files, cost. With --fstat,
// each file is opened as a plain open does it, then its type and size read by fstat, and the
// size read: what refusing what is not a regular file, and knowing how much to read, cost.
// With --access,
// each file is tested once with access(), what telling that a file is there costs. With
// --threads N, N threads read the files as the first form does, each taking the next file of
// the list. Prints the number of files and of bytes read.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBuffer = std::size_t{256} * 1024;

int OpenBeneath(int base, const char* path) {
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, base, path, &how, sizeof how));
}

// The whole list, read at once; its line feeds become the ends of the paths.
bool ReadList(const char* file, std::string& text, std::vector<const char*>& paths) {
    std::FILE* in = std::fopen(file, "rb");
    if (!in) {
        return false;
    }
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        text.append(chunk, got);
    }
    std::fclose(in);
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) {
            end = text.size();
            text.push_back('\0');
        }
        text[end] = '\0';
        if (end > from) {
            paths.push_back(text.data() + from);
        }
        from = end + 1;
    }
    return true;
}

unsigned char* AlignedBuffer() {
    return static_cast<unsigned char*>(std::aligned_alloc(4096, kBuffer));
}

// Reads the file whole; -1 when it cannot be opened. A read shorter than the buffer ends a
// regular file, so a small file takes one read.
long long ReadWhole(const char* path, unsigned char* buffer) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    long long bytes = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, kBuffer);
        if (got <= 0) {
            break;
        }
        bytes += got;
        if (static_cast<std::size_t>(got) < kBuffer) {
            break;
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 2 ? argv[1] : "";
    const bool beneath = mode == "--beneath";
    const bool status = mode == "--fstat";
    const bool access = mode == "--access";
    const bool threaded = mode == "--threads" && argc == 4;
    if (!(argc == 2 || (argc == 3 && (beneath || status || access)) || threaded)) {
        std::fprintf(
            stderr,
            "usage: baseline_read_list [--beneath | --fstat | --access | --threads N] LIST\n");
        return 2;
    }
    std::string text;
    std::vector<const char*> paths;
    if (!ReadList(argv[argc - 1], text, paths)) {
        std::perror(argv[argc - 1]);
        return 2;
    }
    unsigned long long bytes = 0;
    if (access) {
        for (const char* path : paths) {
            if (::access(path, F_OK) != 0) {
                std::perror(path);
                return 1;
            }
        }
    } else if (threaded) {
        const int count = std::atoi(argv[2]);
        std::atomic<std::size_t> next{0};
        std::atomic<unsigned long long> total{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> threads;
        threads.reserve(static_cast<std::size_t>(count));
        for (int t = 0; t < count; ++t) {
            threads.emplace_back([&] {
                unsigned char* buffer = AlignedBuffer();
                unsigned long long mine = 0;
                for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
                    const long long got = ReadWhole(paths[i], buffer);
                    if (got < 0) {
                        failed = true;
                        break;
                    }
                    mine += static_cast<unsigned long long>(got);
                }
                total += mine;
                std::free(buffer);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        if (failed) {
            std::fprintf(stderr, "baseline_read_list: a file cannot be read\n");
            return 1;
        }
        bytes = total;
    } else {
        unsigned char* buffer = AlignedBuffer();
        const int base = beneath ? ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD;
        for (const char* path : paths) {
            if (!beneath && !status) {
                const long long got = ReadWhole(path, buffer);
                if (got < 0) {
                    std::perror(path);
                    return 1;
                }
                bytes += static_cast<unsigned long long>(got);
                continue;
            }
            const int fd = beneath ? OpenBeneath(base, path)
                                   : ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            struct stat st {};
            if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                std::fprintf(stderr, "%s: not a regular file\n", path);
                return 1;
            }
            for (off_t left = st.st_size; left > 0;) {
                const ssize_t got = ::read(fd, buffer, kBuffer);
                if (got <= 0) {
                    break;
                }
                bytes += static_cast<unsigned long long>(got);
                left -= got;
            }
            ::close(fd);
        }
        std::free(buffer);
    }
    std::printf("%zu %llu\n", paths.size(), bytes);
    return 0;
}
