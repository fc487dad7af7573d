// Replacement of a state file that never leaves it half written.
#pragma once

#include <functional>
#include <string>

#include "zeltoc/platform/unicode_string.h"

namespace zel {

// BadTarget: the path names what a writer never replaces (WriteTarget tells what).
enum class ReplaceResult { Ok, OpenFailed, WriteFailed, Refused, BadTarget };

// What a writer may replace: a regular file, reached through links that all lead to
// something, or a file not there yet in a directory that exists.
enum class TargetProblem {
    None,
    Unresolved,   // a chain of links that loops, or a link that cannot be read
    NotRegular,   // a directory, a device, a FIFO or a socket (after following links)
    DanglingLink, // a link to a file that does not exist: nothing is created through it
    NotADirectory // a component of the directory is not a directory
};

struct WriteTarget {
    // The file written: the path itself ('\' turned into '/'), or the end of its links.
    std::string path;
    TargetProblem problem = TargetProblem::None;
    // DanglingLink: the last link of the chain, whose target (path) does not exist.
    std::string link;
};

struct ReplaceOptions {
    // The file being replaced is first kept beside it under its own name followed by "-old"
    // (PRESENT keeps PRESENT-old, X keeps X-old), as a hard link or a copy.
    bool keepPrevious = false;
    // Called with the path of the temporary file once the new content is in it whole;
    // false refuses the content: nothing is replaced and the answer is Refused.
    std::function<bool(const std::string& temporary)> accept;
    // False: the path itself is replaced, a symbolic link there by the new file, so that no
    // write goes through a link that another writer of its directory may have planted.
    bool followLinks = true;
};

// Replaces the file at path ('\' or '/') with content: a temporary file in the same
// directory is written (checked, flushed, fsynced) and renamed over it, then the directory
// is fsynced. A path that is a symbolic link has the end of its chain replaced, and the
// kept version lies beside that file. The new file keeps the mode of the old one, and its
// owner and group where the writer may set them. On failure the old file stays whole and
// the temporary file is removed: OpenFailed when the temporary file cannot be created,
// WriteFailed after. A path that ResolveWriteTarget finds a problem with is BadTarget, and
// nothing is created. The temporary file is readable by its writer only until its content
// is whole; it then gets the old file's owner and mode (a new file the mode that the
// process's umask gives).
ReplaceResult ReplaceFileAtomically(const std::string& path, const std::string& content,
                                    const ReplaceOptions& options = {});

// The file that a replacement of path writes, and what stops a writer from replacing it;
// without followLinks, the path itself, a symbolic link there included.
WriteTarget ResolveWriteTarget(const std::string& path, bool followLinks = true);

// The message that tells why path (as the caller was given it) is not written.
ZELUnicodeString TargetRefusal(const std::string& path, const WriteTarget& target);

// Removes the temporary files that replacements of target left when they were killed.
// Only a writer that holds the target's lock may call it: nobody else writes them then.
void RemoveStaleTemporaries(const std::string& target);

namespace testing {

// The steps of ReplaceFileAtomically that a test can make fail (writes go in chunks of at
// most 64 KiB, one step each).
enum class FileStep { Write, Flush, Fsync, Rename };
// Makes the nth occurrence of step, counted from this call, fail.
void FailFileStep(FileStep step, int nth = 1);
// Lets every step succeed again.
void ClearFileFailures();

} // namespace testing

} // namespace zel
