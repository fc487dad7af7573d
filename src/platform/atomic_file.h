// Whole-file reading, and replacement of a state file that never leaves it half written.
#pragma once

#include <string>

namespace zel {

enum class ReplaceResult { Ok, OpenFailed, WriteFailed };

// Replaces the file at path ('\' or '/') with content: a temporary file in the same
// directory is written (checked, flushed, fsynced) and renamed over it, then the directory
// is fsynced. With keepOldName, an existing file is first kept beside it under that leaf
// name (a hard link, or a copy). On failure the old file stays whole and the temporary
// file is removed: OpenFailed when the temporary file cannot be created, WriteFailed after.
ReplaceResult ReplaceFileAtomically(const std::string& path, const std::string& content,
                                    const char* keepOldName = nullptr);

// The bytes of the file at path ('\' or '/') into out; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);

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
