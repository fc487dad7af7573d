#include "zeltoc/checksum.h"
#include "zeltoc/checksum_jobs.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "integrity/byte_sum.h"
#include "integrity/control_file.h"
#include "integrity/findings.h"
#include "integrity/text_file.h"
#include "platform/atomic_file.h"
#include "platform/message.h"
#include "platform/path.h"
#include "platform/read_chunks.h"
#include "platform/regular_file.h"
#include "platform/state_lock.h"

namespace {

uint32_t CheckSum(const char* path) {
    constexpr uint32_t kFailure = 1;
    if (!path || *path == '\0') {
        return kFailure;
    }
    zel::UniqueFd fd;
    zel::FileIdentity identity;
    if (zel::OpenRegularFile(path, fd, &identity) != zel::ReadStatus::Ok) {
        return kFailure;
    }
    uint32_t sum = 0;
    return zel::integrity::SumOpenFile(fd.get(), identity.size, sum) ? sum : kFailure;
}

void PrintMessage(const char* key, const char* format, const std::string& path) {
    zel::PrintToStderr(
        zel::Message(key, {path}, zel::integrity::FormatNames(format, path.c_str(), nullptr)));
}

// The new control file cannot be created or written: its lock or its temporary file.
void PrintWriteOpenFailed(const std::string& path) {
    PrintMessage("ZELCheckSum.wOpenFailedControl",
                 "%s : unable to open this file in writing mode, check permissions mode ; new "
                 "control file not created\n",
                 path);
}

// Index files change as they are used: they never get a checksum. The extension is the text
// after the last point of the name.
bool HasUncheckedExtension(std::string_view name) {
    const std::size_t point = name.rfind('.');
    if (point == std::string_view::npos) {
        return false;
    }
    const std::string_view extension = name.substr(point + 1);
    return extension == "QMidx" || extension == "SOLidx";
}

// added counts the checksums put into the new content; it is reset when nothing is written.
int AddCheckSums(const char* oldControl, const char* newControl, std::uint64_t& added) {
    added = 0;
    const std::string oldPath = oldControl ? oldControl : "";
    const std::string newPath = newControl ? newControl : "";
    // Read line by line: a line too long for any path is never held whole, nor echoed.
    zel::UniqueFd fd;
    zel::ReadStatus status = zel::OpenRegularFile(oldPath, fd);
    zel::integrity::BoundedText read;
    if (status == zel::ReadStatus::Ok) {
        status = zel::integrity::ReadBoundedText(fd.get(), read);
    }
    fd.reset();
    switch (status) {
    case zel::integrity::ReadStatus::Ok:
        break;
    case zel::integrity::ReadStatus::StatFailed:
        return -1;
    case zel::integrity::ReadStatus::NotFound:
    case zel::integrity::ReadStatus::OpenFailed:
    case zel::integrity::ReadStatus::NotRegular:
    case zel::integrity::ReadStatus::ReadFailed:
        // A file that cannot be read to its end would give a truncated control file; a
        // device or a FIFO is no control file at all.
        PrintMessage("ZELCheckSum.rOpenFailedControl",
                     "%s : unable to open this file in reading mode, check permissions mode ; "
                     "new control file not created\n",
                     oldPath);
        return 0;
    }
    if (!read.longLines.empty()) {
        // The line cannot be carried over whole without holding it: nothing is written.
        const std::string number = std::to_string(read.longLines.front().number);
        zel::PrintToStderr(zel::Message(
            "ZELCheckSum.lineTooLong", {oldPath, number},
            zel::Format("%s : line %s is too long for a control file ; new control file not "
                        "created\n",
                        oldPath.c_str(), number.c_str())));
        return 0;
    }
    const std::string& content = read.text;

    const std::size_t lastSeparator = zel::integrity::LastSeparator(oldPath);
    const std::string_view ownName = lastSeparator == std::string::npos
                                         ? std::string_view(oldPath)
                                         : std::string_view(oldPath).substr(lastSeparator + 1);
    const std::string directory =
        lastSeparator == std::string::npos ? std::string() : oldPath.substr(0, lastSeparator + 1);

    const std::vector<std::string_view> lines = zel::integrity::SplitLines(content);
    std::vector<zel::integrity::WriterLine> parsed;
    parsed.reserve(lines.size());
    // Every line is checked before anything is computed: a malformed checksum refuses the
    // whole file, and then no message is printed.
    for (const std::string_view line : lines) {
        parsed.push_back(zel::integrity::ParseWriterLine(line));
        if (parsed.back().malformed) {
            return -1;
        }
    }

    int climb = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (zel::integrity::IsWriterOwnLine(lines[i], parsed[i], ownName)) {
            climb = zel::integrity::CountSeparators(lines[i]) - 1;
            break;
        }
    }
    std::string prefix = zel::NativePath(directory);
    for (int i = 0; i < climb; ++i) {
        prefix.append("../");
    }

    std::string out;
    out.reserve(content.size() + lines.size() * 12 + 12);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        out.append(line);
        // An empty line names no file: it is carried over as it is.
        if (!line.empty() && !parsed[i].hasCheckSum && !HasUncheckedExtension(parsed[i].name) &&
            !zel::integrity::IsWriterOwnLine(line, parsed[i], ownName)) {
            const std::string file = prefix + zel::NativePath(line);
            const uint32_t sum = ZELCalcCheckSum(file.c_str());
            if (sum == 1) {
                PrintMessage("ZELCheckSum.rOpenFailedCksum",
                             "%s : unable to open this file in reading mode, check permissions "
                             "mode ; CheckSum not calculated\n",
                             file);
            } else {
                out.push_back(' ');
                out.append(std::to_string(sum));
                ++added;
            }
        }
        out.push_back('\n');
    }

    const zel::ReplaceResult replaced = zel::ReplaceFileAtomically(newPath, out);
    if (replaced != zel::ReplaceResult::Ok) {
        added = 0;
    }
    switch (replaced) {
    case zel::ReplaceResult::Ok:
        return 1;
    case zel::ReplaceResult::OpenFailed:
        PrintWriteOpenFailed(newPath);
        return 0;
    case zel::ReplaceResult::WriteFailed:
    case zel::ReplaceResult::Refused:
        break;
    }
    PrintMessage("ZELCheckSum.fputs",
                 "Error : fputs failed ; new control file for %s not created\n", oldPath);
    return 0;
}

} // namespace

namespace zel::integrity {

bool SumOpenFile(int fd, std::uint64_t size, std::uint32_t& sum) {
    if (size == 0) {
        sum = 0;
        return true;
    }
    // Most installed files fit the stack buffer, read in one call without an allocation;
    // larger ones go through chunks that keep memory small whatever the size, each still in
    // the cache when it is summed.
    unsigned char whole[kWholeRead];
    std::unique_ptr<unsigned char[]> chunk;
    unsigned char* buffer = whole;
    std::size_t bufferSize = kWholeRead;
    if (size > kWholeRead) {
        chunk = std::make_unique_for_overwrite<unsigned char[]>(kChunkRead);
        buffer = chunk.get();
        bufferSize = kChunkRead;
    }
    std::uint64_t total = 0;
    // Exactly the bytes the status announced, and only the bytes each read delivered: a
    // file shorter than it claims could not be read whole.
    if (!zel::ReadChunks(fd, size, buffer, bufferSize,
                         [&](const unsigned char* data, std::size_t length) {
                             total += SumBytes(data, length);
                         })) {
        return false;
    }
    sum = static_cast<std::uint32_t>(total);
    return true;
}

} // namespace zel::integrity
int ZELAddCheckSumCounted(const char* oldControl, const char* newControl, uint64_t& added) {
    added = 0;
    try {
        // The new control file is locked from the read of the old one on, so that two
        // writers of one control file never lose an update.
        zel::StateLock lock;
        const zel::LockStatus locked = newControl && *newControl != '\0'
                                           ? lock.Acquire(newControl)
                                           : zel::LockStatus::NoDirectory;
        if (locked == zel::LockStatus::Busy) {
            const long pid = lock.HolderPid();
            const std::string holder = pid > 0 ? std::to_string(pid) : "unknown";
            zel::PrintToStderr(zel::Message(
                "ZELCheckSum.locked", {newControl, holder},
                zel::Format("%s : being changed by process %s ; new control file not created\n",
                            newControl, holder.c_str())));
            return 0;
        }
        if (locked == zel::LockStatus::Failed) {
            PrintWriteOpenFailed(newControl);
            return 0;
        }
        return AddCheckSums(oldControl, newControl, added);
    } catch (...) {
        // Nothing has been written: the atomic replacement leaves the old file whole.
        added = 0;
        return 0;
    }
}

extern "C" {

uint32_t ZELCalcCheckSum(const char* path) {
    try {
        return CheckSum(path);
    } catch (...) {
        return 1;
    }
}

// The same writer; only the count is left out.
int ZELAddCheckSum(const char* oldControl, const char* newControl) {
    uint64_t added = 0;
    return ZELAddCheckSumCounted(oldControl, newControl, added);
}

} // extern "C"
