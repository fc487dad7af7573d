// Runs a command a number of times, one after the other, and prints the wall time of all the
// runs in seconds, the largest resident size of a run in KiB, and the worst exit status:
//   bench_timer REPEAT OUTPUT COMMAND [ARG...]
// The command's standard output goes to OUTPUT (/dev/null for most figures), its standard
// error to /dev/null.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_timer REPEAT OUTPUT COMMAND [ARG...]\n");
        return 2;
    }
    const int repeat = std::atoi(argv[1]);
    const char* output = argv[2];
    long maxRss = 0;
    int worst = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int failed = posix_spawnp(&pid, argv[3], &actions, nullptr, argv + 3, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            std::fprintf(stderr, "bench_timer: cannot run %s\n", argv[3]);
            return 2;
        }
        int status = 0;
        struct rusage usage {};
        if (::wait4(pid, &status, 0, &usage) != pid) {
            return 2;
        }
        maxRss = usage.ru_maxrss > maxRss ? usage.ru_maxrss : maxRss;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        worst = code > worst ? code : worst;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.6f %ld %d\n", elapsed.count(), maxRss, worst);
    return 0;
}
