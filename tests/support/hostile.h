// Paths where a reader expects a regular file but finds something it must not read: a FIFO
// (an open that waits for a writer would hang), a character device and a link to it (an
// endless stream), a directory, and a link that loops (an open that fails).
#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scratch.h"

namespace zeltest {

// What the path names, as lstat sees it: "file", "directory", "fifo", "link", "character
// device", "other", or "missing".
inline std::string KindOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return "missing";
    }
    switch (st.st_mode & S_IFMT) {
    case S_IFREG:
        return "file";
    case S_IFDIR:
        return "directory";
    case S_IFIFO:
        return "fifo";
    case S_IFLNK:
        return "link";
    case S_IFCHR:
        return "character device";
    default:
        return "other";
    }
}

struct HostilePath {
    const char* what;
    std::string path;
    bool directory;
};

// Makes the hostile paths under dir, each named after what it is, with the leaf given.
inline std::vector<HostilePath> MakeHostilePaths(const ScratchDir& dir, const std::string& leaf) {
    const std::string fifo = dir.File("fifo/" + leaf);
    const std::string link = dir.File("zero/" + leaf);
    const std::string loop = dir.File("loop/" + leaf);
    const std::string directory = dir.File("directory/" + leaf);
    for (const char* sub : {"fifo", "zero", "loop", "directory"}) {
        ::mkdir(dir.File(sub).c_str(), 0755);
    }
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(::symlink("/dev/zero", link.c_str()), 0);
    EXPECT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    EXPECT_EQ(::mkdir(directory.c_str(), 0755), 0);
    return {{"a FIFO", fifo, false},
            {"the character device /dev/zero", "/dev/zero", false},
            {"a link to /dev/zero", link, false},
            {"a directory", directory, true},
            {"a link to itself", loop, false}};
}

} // namespace zeltest
