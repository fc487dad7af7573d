// The baseline of a check or of a checksum of many files: one process that reads every file
// of a list (one path a line) once, whole, through one buffer.
//   baseline_read_list LIST
// Prints the number of files and of bytes read.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: baseline_read_list LIST\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<char> buffer(256 * 1024);
    std::string path;
    std::size_t files = 0;
    unsigned long long bytes = 0;
    while (std::getline(list, path)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::perror(path.c_str());
            return 1;
        }
        ssize_t got = 0;
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
            bytes += static_cast<unsigned long long>(got);
        }
        ::close(fd);
        ++files;
    }
    std::printf("%zu %llu\n", files, bytes);
    return 0;
}
