#include <new>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/message.h"
#include "platform/regular_file.h"
#include "platform/state_lock.h"
#include "zeltoc/inst_toc.h"

namespace {

ZELUnicodeString WriteFailure(const std::string& line, const char* path) {
    return zel::Message("ZELINSInstToc.ErrorWritePresent", {line, path},
                        "Error writing in file PRESENT");
}

ZELUnicodeString OpenFailure(const char* path) {
    return zel::Message("ZELINSInstToc.ErrorOpenPresent", {path, ""}, "Error opening file PRESENT");
}

ZELUnicodeString LockedBy(const char* path, long pid) {
    const std::string holder = pid > 0 ? std::to_string(pid) : "unknown";
    return zel::Message(
        "ZELINSInstToc.ErrorLockedPresent", {path, holder},
        zel::Format("%s is being changed by process %s; not written", path, holder.c_str()));
}

// The number (from 1) of the last line of the file at path when it has no line feed and is
// not empty: such a line is no entry, so a rewrite from the entries would drop it for good.
// 0 when the last line is ended, or the file cannot be read (the replacement tells).
long long UnterminatedLastLine(const char* path) {
    zel::UniqueFd fd;
    zel::LinesRead read;
    if (zel::OpenRegularFile(path, fd) != zel::ReadStatus::Ok ||
        zel::ReadLines(fd.get(), read, [](std::string_view) {}) != zel::ReadStatus::Ok ||
        read.tailLength == 0) {
        return 0;
    }
    return read.lines + 1;
}

ZELUnicodeString Unterminated(const char* path, long long line) {
    const std::string number = std::to_string(line);
    return zel::Message(
        "ZELINSInstToc.Error_Unterminated", {path, number},
        zel::Format("ZELINSInstToc: line %s of %s has no line feed, so it is no entry and "
                    "writing the file would lose it; end that line with a line feed (or remove "
                    "it) and load the file again before writing it\n",
                    number.c_str(), path));
}

} // namespace

int ZELINSInstToc::UpdatePresent(const char* path, ZELUnicodeString& message) {
    if (!path) {
        message = OpenFailure("");
        return -1;
    }
    try {
        // Writing an inventory whose load failed would empty the file: refuse it before
        // anything is touched.
        if (nbToc < 0) {
            message = WriteFailure("", path);
            return -1;
        }
        std::string content;
        ZELUnicodeString line;
        for (int i = 0; i < nbToc && static_cast<std::size_t>(i) < entries.size(); ++i) {
            if (entries[static_cast<std::size_t>(i)].FormatLine(line) != 1) {
                throw std::bad_alloc();
            }
            content.append(line.str());
            content.push_back('\n');
        }
        zel::StateLock lock;
        switch (lock.Acquire(path)) {
        case zel::LockStatus::Held:
        // Nothing can be written there: the replacement tells.
        case zel::LockStatus::NoDirectory:
            break;
        case zel::LockStatus::Busy:
            message = LockedBy(path, lock.HolderPid());
            return -1;
        case zel::LockStatus::Failed:
            message = OpenFailure(path);
            return -1;
        case zel::LockStatus::BadTarget:
        case zel::LockStatus::Unsafe:
            message = zel::LockRefusal(path, lock);
            return -1;
        }
        // Another writer changed the file since this inventory was read from it: writing over
        // it would silently undo that change. Asked under the lock, so no writer comes between.
        if (LoadedFileChanged(path)) {
            message = zel::Message(
                "ZELINSInstToc.Error_Changed", {path},
                zel::Format("ZELINSInstToc: %s changed since it was loaded; load it again "
                            "before writing it\n",
                            path));
            return -1;
        }
        if (const long long line = UnterminatedLastLine(path); line > 0) {
            message = Unterminated(path, line);
            return -1;
        }
        zel::ReplaceOptions options;
        options.keepPrevious = true;
        switch (zel::ReplaceFileAtomically(path, content, options)) {
        case zel::ReplaceResult::Ok:
            LoadedFileWritten(path);
            return 1;
        case zel::ReplaceResult::OpenFailed:
            message = OpenFailure(path);
            return -1;
        case zel::ReplaceResult::BadTarget:
            message = zel::TargetRefusal(path, zel::ResolveWriteTarget(path));
            return -1;
        case zel::ReplaceResult::WriteFailed:
        case zel::ReplaceResult::Refused:
            break;
        }
        // The file goes out whole, so no single line is the one that failed.
        message = WriteFailure("", path);
        return -1;
    } catch (...) {
        try {
            message = WriteFailure("", path);
        } catch (...) {
            // Out of memory even for the message: the result still tells.
        }
        return -1;
    }
}
