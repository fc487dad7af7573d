// A second process that holds the lock of a state file while a test acts beside it.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/state_lock.h"

namespace zeltest {

// A child process that holds the lock of path until it is told to let go; the parent
// sees the lock taken as soon as the constructor returns.
class LockingChild {
  public:
    explicit LockingChild(const std::string& path) {
        int ready[2];
        int done[2];
        if (::pipe(ready) != 0 || ::pipe(done) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            zel::StateLock lock;
            const char taken = lock.Acquire(path, 0) == zel::LockStatus::Held ? 'y' : 'n';
            (void)::write(ready[1], &taken, 1);
            char go = 0;
            (void)::read(done[0], &go, 1);
            lock.Release();
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        release_ = done[1];
        char taken = 0;
        EXPECT_EQ(::read(ready[0], &taken, 1), 1);
        EXPECT_EQ(taken, 'y');
        ::close(ready[0]);
    }
    ~LockingChild() { Finish(); }
    LockingChild(const LockingChild&) = delete;
    LockingChild& operator=(const LockingChild&) = delete;

    pid_t pid() const { return pid_; }
    // Lets the child release the lock and waits for it to end.
    void Finish() {
        if (pid_ <= 0) {
            return;
        }
        ::close(release_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
};

} // namespace zeltest
