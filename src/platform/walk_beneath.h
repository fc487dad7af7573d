// The lookup of a path beneath a directory done one name at a time, for the cases the kernel
// cannot settle in one call (no openat2, a rename racing with it, a path longer than a path
// may be, an absolute link that may lead back beneath): nothing outside the directory is
// ever looked up, so the answer for a path that leads out is the same whatever lies there.
#pragma once

#include <string_view>

#include "platform/beneath.h"
#include "platform/regular_file.h"

namespace zel {

// The links one lookup follows at most, as the kernel's own lookup does.
inline constexpr int kWalkLinksMax = 40;

// Resolves relative (separators '/') beneath the directory dirFd, whose path is base
// (absolute, without links, "." or ".."): each name is opened as a handle that follows no
// link, a link is read and its target walked in turn (an absolute one only when it names
// base or a path beneath it), and ".." goes back along the directories walked, never above
// dirFd. forReading as with Beneath::Open; a regular file is opened for reading only once
// its handle has shown it is one. Failed with EAGAIN: the tree changed while it was walked.
Beneath::Result WalkBeneath(int dirFd, std::string_view base, std::string_view relative,
                            bool forReading, UniqueFd& fd);

} // namespace zel
