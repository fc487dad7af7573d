// Running the built zeltoc as a child process, with a chosen environment, and collecting
// its standard output, standard error and exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cli_test {

struct Outcome {
    // The exit status, or 128 + the signal number when a signal ended the process.
    int status = -1;
    // True when a signal ended the process.
    bool signaled = false;
    std::string out;
    std::string err;
};

struct Child {
    int pid = -1;
    int outFd = -1;
    int errFd = -1;
};

// Starts program with the arguments and exactly the environment given (NAME=value), in
// directory cwd, standard input from /dev/null. When errTerminal is set, standard error
// is the slave side of a pseudo-terminal, whose master errFd then reads; with errStopped too,
// that terminal's output starts suspended (as after Ctrl-S): the child's first write to its
// standard error waits until ResumeTerminal. When outFile is not empty, standard output goes
// to that file (/dev/full, say) and outFd is -1.
Child Start(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const std::string& cwd, bool errTerminal = false,
            const std::string& outFile = "", bool errStopped = false);

// Resumes the output of a terminal started suspended.
void ResumeTerminal(const Child& child);

// Waits until the child is blocked in a write(2) (as /proc tells).
void AwaitBlockedWrite(const Child& child);

// Reads both outputs to their end and waits for the child.
Outcome Finish(Child& child);

// Start and Finish.
Outcome Run(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const std::string& cwd,
            const std::string& outFile = "");

} // namespace cli_test
