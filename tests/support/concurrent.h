// Runs one body in several child processes at once and gathers what each answered.
#pragma once

#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zeltest {

// Forks count children, lets them go together, and runs body(child) in each; answers
// the results each child's body gave, in the order of the children.
inline std::vector<std::vector<int>> RunTogether(int count,
                                                 const std::function<std::vector<int>(int)>& body) {
    int start[2];
    if (::pipe(start) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    std::vector<pid_t> pids;
    std::vector<int> outputs;
    for (int child = 0; child < count; ++child) {
        int out[2];
        if (::pipe(out) != 0) {
            ADD_FAILURE() << "pipe";
            break;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            ::close(out[0]);
            char go = 0;
            // Every child waits here until the parent closes its end.
            (void)::read(start[0], &go, 1);
            const std::vector<int> results = body(child);
            for (const int result : results) {
                (void)::write(out[1], &result, sizeof result);
            }
            ::_exit(0);
        }
        ::close(out[1]);
        pids.push_back(pid);
        outputs.push_back(out[0]);
    }
    ::close(start[0]);
    ::close(start[1]);
    std::vector<std::vector<int>> answers;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        std::vector<int> results;
        int result = 0;
        while (::read(outputs[i], &result, sizeof result) == static_cast<ssize_t>(sizeof result)) {
            results.push_back(result);
        }
        ::close(outputs[i]);
        int status = 0;
        ::waitpid(pids[i], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << i;
        answers.push_back(std::move(results));
    }
    return answers;
}

} // namespace zeltest
