/*
 * Starts a program with its outputs redirected to descriptors held by the caller, then gathers
 * what it writes and how it ended. Start hands a Child to Finish, which drains both outputs, reaps
 * the process and clears the Child, so each Child is finished once. Between the two, a caller may
 * wait until the process hangs in a write to standard error. Failures before the fork are thrown
 * as exceptions; failures in the new process show up as exit status 126 or 127.
 */
#include "process.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace cli_test {

namespace {

// The pointers refer into texts, which must outlive them and stay unchanged. The closing null is
// the end mark that execve requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

Child Start(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const std::string& cwd, bool errTerminal,
            bool errStopped, unsigned short errColumns, const std::string& outFile,
            const std::string& inFile) {
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the original descriptors out of the new program. A write end left open
    // there, or in another child, could hold back the end of file that Finish waits for.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (errTerminal) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = errColumns;
        if (::openpty(&errPipe[0], &errPipe[1], nullptr, nullptr, errColumns ? &size : nullptr) !=
            0) {
            throw std::runtime_error("openpty failed");
        }
        ::fcntl(errPipe[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(errPipe[1], F_SETFD, FD_CLOEXEC);
        // Suspended from the slave side, before the fork, so the child's first write to the
        // terminal already blocks.
        if (errStopped && ::tcflow(errPipe[1], TCOOFF) != 0) {
            throw std::runtime_error("tcflow failed");
        }
    } else if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }

    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = env;
    // Built before the fork, so that the child has no memory to allocate between fork and execve.
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(envp);

    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int in = ::open(inFile.empty() ? "/dev/null" : inFile.c_str(), O_RDONLY);
        const int out = outFile.empty()
                            ? outPipe[1]
                            : ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // dup2 clears close-on-exec on the copies, so 0, 1 and 2 survive execve while the
        // originals close. 126 reports a failed setup, 127 a program that could not be executed.
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(errPipe[1], 2) < 0 || ::chdir(cwd.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(program.c_str(), argvPointers.data(), envPointers.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    if (errTerminal && errStopped) {
        // The slave stays open on this side and passes to Finish, which closes it.
        return Child{pid, outPipe[0], errPipe[0], errPipe[1]};
    }
    ::close(errPipe[1]);
    if (!outFile.empty()) {
        // Nothing comes through the pipe: the child's standard output is the file.
        ::close(outPipe[0]);
        // poll ignores a negative descriptor, and Finish does not count it as open.
        outPipe[0] = -1;
    }
    return Child{pid, outPipe[0], errPipe[0]};
}

bool WaitUntilBlockedWritingErr(const Child& child) {
    // /proc/PID/syscall: the number of the call the process is blocked in, then its
    // arguments in hexadecimal.
    const std::string path = "/proc/" + std::to_string(child.pid) + "/syscall";
    for (;;) {
        // Ended already? Asked without reaping it, so that Finish still can.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) !=
                0 ||
            info.si_pid != 0) {
            return false;
        }
        std::ifstream in(path);
        long number = -1;
        std::string fd;
        // For a process that is not blocked the file holds the word "running", so reading a number
        // fails and the loop tries again.
        if (in >> number >> fd && (number == SYS_write || number == SYS_writev) && fd == "0x2") {
            return true;
        }
        ::usleep(1000);
    }
}

Outcome Finish(Child& child) {
    // The master reads to its end only once no slave side is left open here.
    if (child.errSlave >= 0) {
        ::close(child.errSlave);
        child.errSlave = -1;
    }
    Outcome outcome;
    // Both outputs are polled together: reading one to its end first could deadlock with a child
    // blocked on the other's full pipe.
    pollfd fds[2] = {{child.outFd, POLLIN, 0}, {child.errFd, POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open = (child.outFd >= 0 ? 1 : 0) + (child.errFd >= 0 ? 1 : 0);
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up is reported in revents though just POLLIN was asked for, so the read below
            // also runs at the end of a stream.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // End of a pipe; a pseudo-terminal answers EIO once its slave side is closed.
            ::close(fds[i].fd);
            fds[i].fd = -1;
            --open;
        }
    }
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.signaled = WIFSIGNALED(status);
    // A process ended by SIGKILL, signal 9, gives 137.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    child = Child{};
    return outcome;
}

Outcome Run(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const std::string& cwd, const std::string& outFile,
            const std::string& inFile) {
    Child child = Start(program, args, env, cwd, false, false, 0, outFile, inFile);
    return Finish(child);
}

} // namespace cli_test
