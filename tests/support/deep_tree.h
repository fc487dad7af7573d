// A tree of directories deeper than a path may be long, made and taken down one name at a
// time, since no path names its bottom.
#pragma once

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zeltest {

// levels directories, each named name, below top.
class DeepTree {
  public:
    DeepTree(const std::string& top, int levels, const std::string& name) : name_(name) {
        int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dirs_.push_back(at);
        for (int i = 0; i < levels && at >= 0; ++i) {
            EXPECT_EQ(::mkdirat(at, name.c_str(), 0755), 0);
            at = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            dirs_.push_back(at);
            relative_ += "/" + name;
        }
    }
    ~DeepTree() {
        for (const std::string& file : files_) {
            ::unlinkat(dirs_.back(), file.c_str(), 0);
        }
        for (std::size_t i = dirs_.size() - 1; i > 0; --i) {
            ::unlinkat(dirs_[i - 1], name_.c_str(), AT_REMOVEDIR);
        }
        for (const int fd : dirs_) {
            ::close(fd);
        }
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    // A file at the bottom; answers its path below the top.
    std::string File(const std::string& leaf, const std::string& bytes) {
        const int fd = ::openat(dirs_.back(), leaf.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        files_.push_back(leaf);
        return relative_ + "/" + leaf;
    }
    void Link(const std::string& target, const std::string& leaf) {
        EXPECT_EQ(::symlinkat(target.c_str(), dirs_.back(), leaf.c_str()), 0);
        files_.push_back(leaf);
    }
    const std::string& relative() const { return relative_; }

  private:
    std::string name_;
    std::string relative_;
    // The top, then each directory below it.
    std::vector<int> dirs_;
    std::vector<std::string> files_;
};

// n times "../".
inline std::string Ups(int n) {
    std::string ups;
    for (int i = 0; i < n; ++i) {
        ups += "../";
    }
    return ups;
}

} // namespace zeltest
