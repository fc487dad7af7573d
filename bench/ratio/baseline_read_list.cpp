// The baseline of a check or of a checksum of many files: one process that reads every file
// of a list (one path a line) once, whole, through one buffer.
//   baseline_read_list [--beneath] LIST
// With --beneath, each file is opened as a contained open does it: beneath the current
// directory (openat2 with RESOLVE_BENEATH and RESOLVE_NO_MAGICLINKS), its type and size
// read by fstat, and the size read: the system calls that opening only what lies in an
// installation, and only regular files, cost. Prints the number of files and of bytes read.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int OpenBeneath(int base, const std::string& path) {
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, base, path.c_str(), &how, sizeof how));
}

} // namespace

int main(int argc, char** argv) {
    const bool beneath = argc == 3 && std::strcmp(argv[1], "--beneath") == 0;
    if (argc != 2 && !beneath) {
        std::fprintf(stderr, "usage: baseline_read_list [--beneath] LIST\n");
        return 2;
    }
    std::ifstream list(argv[argc - 1]);
    if (!list) {
        std::perror(argv[argc - 1]);
        return 2;
    }
    const int base = beneath ? ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD;
    std::vector<char> buffer(256 * 1024);
    std::string path;
    std::size_t files = 0;
    unsigned long long bytes = 0;
    while (std::getline(list, path)) {
        const int fd =
            beneath ? OpenBeneath(base, path) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::perror(path.c_str());
            return 1;
        }
        if (beneath) {
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                std::fprintf(stderr, "%s: not a regular file\n", path.c_str());
                return 1;
            }
            for (off_t left = st.st_size; left > 0;) {
                const ssize_t got = ::read(fd, buffer.data(), buffer.size());
                if (got <= 0) {
                    break;
                }
                bytes += static_cast<unsigned long long>(got);
                left -= got;
            }
        } else {
            ssize_t got = 0;
            while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
                bytes += static_cast<unsigned long long>(got);
            }
        }
        ::close(fd);
        ++files;
    }
    std::printf("%zu %llu\n", files, bytes);
    return 0;
}
