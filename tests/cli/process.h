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
    // The slave side of a terminal whose output is suspended; -1 otherwise.
    int errSlave = -1;
};

// Starts program with the arguments and exactly the environment given (NAME=value), in
// directory cwd, standard input from /dev/null. When errTerminal is set, standard error
// is the slave side of a pseudo-terminal, whose master errFd then reads; with errStopped,
// that terminal's output is suspended (as by Ctrl-S) for good, so that every write of the
// child to its standard error blocks; errColumns, when not 0, is the terminal's width. When
// outFile is not empty, standard output goes to that file (/dev/full, say) and outFd is -1;
// when inFile is not empty, standard input comes from that file.
Child Start(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const std::string& cwd, bool errTerminal = false,
            bool errStopped = false, unsigned short errColumns = 0, const std::string& outFile = "",
            const std::string& inFile = "");

// Waits until the child is blocked in a write to its standard error; false when it ended
// first.
bool WaitUntilBlockedWritingErr(const Child& child);

// Reads both outputs to their end and waits for the child.
Outcome Finish(Child& child);

// Start and Finish.
Outcome Run(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const std::string& cwd,
            const std::string& outFile = "", const std::string& inFile = "");

} // namespace cli_test
