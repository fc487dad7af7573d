#include "zeltoc/checksum.h"
#include "zeltoc/checksum_jobs.h"
#include "zeltoc/checksum_report.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "integrity/byte_sum.h"
#include "integrity/control_file.h"
#include "integrity/element_core.h"
#include "integrity/findings.h"
#include "integrity/text_file.h"
#include "platform/atomic_file.h"
#include "platform/beneath.h"
#include "platform/message.h"
#include "platform/path.h"
#include "platform/read_chunks.h"
#include "platform/regular_file.h"
#include "platform/state_lock.h"

namespace {

// One notice of the writer, with the message ZELAddCheckSum prints for it (key and format
// null: none).
ZELAddCheckSumNotice Notice(ZELAddCheckSumNoticeKind kind, const std::string& path,
                            const char* key = nullptr, const char* format = nullptr) {
    ZELAddCheckSumNotice notice;
    notice.kind = kind;
    notice.path = path;
    if (key) {
        notice.messageKey = key;
        notice.message =
            zel::Message(key, {path}, zel::integrity::FormatNames(format, path.c_str(), nullptr))
                .ConvertToChar();
    }
    return notice;
}

// The new control file cannot be created or written: its lock or its temporary file.
ZELAddCheckSumNotice WriteOpenFailed(const std::string& path) {
    return Notice(ZELADDSUM_NEW_UNWRITABLE, path, "ZELCheckSum.wOpenFailedControl",
                  "%s : unable to open this file in writing mode, check permissions mode ; new "
                  "control file not created\n");
}

// The new control file is what no writer replaces (a device, a FIFO, a link to nothing, a
// lock file that is no plain file of its own): refusal is the message that says why.
ZELAddCheckSumNotice Refused(const std::string& path, const ZELUnicodeString& refusal) {
    ZELAddCheckSumNotice notice;
    notice.kind = ZELADDSUM_NEW_REFUSED;
    notice.path = path;
    notice.messageKey = "ZELReplaceFile.Refused";
    notice.message = refusal.ConvertToChar();
    return notice;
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

// The checksum field of a line the writer refused: the text after the first space of its
// last component.
std::string_view CheckSumField(std::string_view line) {
    const std::size_t last = zel::integrity::LastSeparator(line);
    const std::string_view name = last == std::string_view::npos ? line : line.substr(last + 1);
    const std::size_t space = name.find(' ');
    return space == std::string_view::npos ? std::string_view() : name.substr(space + 1);
}

enum class Summed { Ok, Unreadable, Outside };

// The checksum of a listed line's file beneath base, the way the check reaches it: one "."
// less, the rest hanging below the base directory; glued to its name, or leading out of it,
// the file is outside and never opened.
Summed SumListed(const zel::Beneath* base, std::string_view line, uint32_t& sum) {
    std::string relative = zel::NativePath(line);
    if (!relative.empty() && relative.front() == '.') {
        relative.erase(0, 1);
    }
    if (!base || relative.empty() || relative.front() != '/') {
        return Summed::Outside;
    }
    zel::UniqueFd fd;
    const zel::Beneath::Result opened = base->Open(relative, true, fd);
    if (opened.status == zel::Beneath::Status::Outside) {
        return Summed::Outside;
    }
    // A sum of 1 is the failure answer of the checksum: the caller gives such a file none.
    if (opened.status != zel::Beneath::Status::Ok ||
        !zel::integrity::SumOpenFile(fd.get(), opened.size, sum)) {
        return Summed::Unreadable;
    }
    return Summed::Ok;
}

// The writer, telling what it has to tell into report instead of printing it; added is
// reset when nothing is written.
void AddCheckSums(const char* oldControl, const char* newControl, ZELAddCheckSumReport& report) {
    report.added = 0;
    report.result = 0;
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
        report.notices.push_back(Notice(ZELADDSUM_OLD_STAT_FAILED, oldPath));
        report.result = -1;
        return;
    case zel::integrity::ReadStatus::NotFound:
    case zel::integrity::ReadStatus::OpenFailed:
    case zel::integrity::ReadStatus::NotRegular:
    case zel::integrity::ReadStatus::ReadFailed:
        // A file that cannot be read to its end would give a truncated control file; a
        // device or a FIFO is no control file at all.
        report.notices.push_back(Notice(ZELADDSUM_OLD_UNREADABLE, oldPath,
                                        "ZELCheckSum.rOpenFailedControl",
                                        "%s : unable to open this file in reading mode, check "
                                        "permissions mode ; new control file not created\n"));
        return;
    }
    if (!read.longLines.empty()) {
        // The line cannot be carried over whole without holding it: nothing is written.
        const std::string number = std::to_string(read.longLines.front().number);
        ZELAddCheckSumNotice notice = Notice(ZELADDSUM_LINE_TOO_LONG, oldPath);
        notice.line = read.longLines.front().number;
        notice.messageKey = "ZELCheckSum.lineTooLong";
        notice.message = zel::Message("ZELCheckSum.lineTooLong", {oldPath, number},
                                      zel::Format("%s : line %s is too long for a control "
                                                  "file ; new control file not created\n",
                                                  oldPath.c_str(), number.c_str()))
                             .ConvertToChar();
        report.notices.push_back(std::move(notice));
        return;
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
    // whole file, and then nothing else is told.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        parsed.push_back(zel::integrity::ParseWriterLine(lines[i]));
        if (parsed.back().malformed) {
            ZELAddCheckSumNotice notice = Notice(ZELADDSUM_MALFORMED_LINE, oldPath);
            notice.line = i + 1;
            notice.text = lines[i];
            notice.checkSum = CheckSumField(lines[i]);
            report.notices.push_back(std::move(notice));
            report.result = -1;
            return;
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
    // The listed paths are opened beneath the directory the climb reaches from the control
    // file's, placed as the check places a unit's base directory (never the file system
    // root), and only once a file is to be summed.
    std::optional<zel::integrity::InstallRoot> root;
    const zel::Beneath* base = nullptr;

    std::string out;
    out.reserve(content.size() + lines.size() * 12 + 12);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        out.append(line);
        // An empty line names no file: it is carried over as it is.
        if (!line.empty() && !parsed[i].hasCheckSum && !HasUncheckedExtension(parsed[i].name) &&
            !zel::integrity::IsWriterOwnLine(line, parsed[i], ownName)) {
            if (!root) {
                std::string controlDir = zel::NativePath(directory);
                while (controlDir.size() > 1 && controlDir.back() == '/') {
                    controlDir.pop_back();
                }
                root.emplace(controlDir.empty() ? std::string(".") : controlDir);
                const zel::integrity::UnitBase* placed = root->Place(climb);
                base = placed ? &placed->beneath() : nullptr;
            }
            uint32_t sum = 0;
            const Summed summed = SumListed(base, line, sum);
            if (summed == Summed::Ok && sum == 1) {
                // 1 stands for a file that cannot be read: the true sum cannot be written.
                ZELAddCheckSumNotice notice =
                    Notice(ZELADDSUM_FILE_UNREADABLE, prefix + zel::NativePath(line),
                           "ZELCheckSum.rOpenFailedCksum",
                           "%s : its byte sum is 1, which a control file cannot record ; "
                           "CheckSum not calculated\n");
                notice.line = i + 1;
                notice.text = line;
                report.notices.push_back(std::move(notice));
            } else if (summed == Summed::Ok) {
                out.push_back(' ');
                out.append(std::to_string(sum));
                ++report.added;
            } else {
                // Outside or not, the file gets no checksum and the same message: the
                // writer records nothing that the check would not look at.
                const std::string file = prefix + zel::NativePath(line);
                ZELAddCheckSumNotice notice = Notice(
                    summed == Summed::Outside ? ZELADDSUM_FILE_OUTSIDE : ZELADDSUM_FILE_UNREADABLE,
                    file, "ZELCheckSum.rOpenFailedCksum",
                    "%s : unable to open this file in reading mode, check permissions "
                    "mode ; CheckSum not calculated\n");
                notice.line = i + 1;
                notice.text = line;
                if (summed == Summed::Outside) {
                    notice.target = zel::ResolvedPath(file);
                }
                report.notices.push_back(std::move(notice));
            }
        }
        out.push_back('\n');
    }

    const zel::ReplaceResult replaced = zel::ReplaceFileAtomically(newPath, out);
    if (replaced != zel::ReplaceResult::Ok) {
        report.added = 0;
    }
    switch (replaced) {
    case zel::ReplaceResult::Ok:
        report.result = 1;
        return;
    case zel::ReplaceResult::OpenFailed:
        report.notices.push_back(WriteOpenFailed(newPath));
        return;
    case zel::ReplaceResult::BadTarget:
        report.notices.push_back(
            Refused(newPath, zel::TargetRefusal(newPath, zel::ResolveWriteTarget(newPath))));
        return;
    case zel::ReplaceResult::WriteFailed:
    case zel::ReplaceResult::Refused:
        break;
    }
    report.notices.push_back(
        Notice(ZELADDSUM_WRITE_FAILED, oldPath, "ZELCheckSum.fputs",
               "Error : fputs failed ; new control file for %s not created\n"));
}

// The writer under the new control file's lock.
ZELAddCheckSumReport AddCheckSumsLocked(const char* oldControl, const char* newControl) {
    ZELAddCheckSumReport report;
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
            ZELAddCheckSumNotice notice = Notice(ZELADDSUM_LOCKED, newControl);
            notice.messageKey = "ZELCheckSum.locked";
            notice.message =
                zel::Message("ZELCheckSum.locked", {newControl, holder},
                             zel::Format("%s : being changed by process %s ; new control file "
                                         "not created\n",
                                         newControl, holder.c_str()))
                    .ConvertToChar();
            report.notices.push_back(std::move(notice));
            return report;
        }
        if (locked == zel::LockStatus::Failed) {
            report.notices.push_back(WriteOpenFailed(newControl));
            return report;
        }
        // A device, a FIFO or a link to nothing is never replaced by a control file.
        if (locked == zel::LockStatus::BadTarget || locked == zel::LockStatus::Unsafe) {
            report.notices.push_back(Refused(newControl, zel::LockRefusal(newControl, lock)));
            return report;
        }
        AddCheckSums(oldControl, newControl, report);
    } catch (...) {
        // Nothing has been written: the atomic replacement leaves the old file whole.
        report.result = 0;
        report.added = 0;
    }
    return report;
}

// The writer printing what it has to tell, on standard error, in order.
int AddCheckSumsPrinting(const char* oldControl, const char* newControl, uint64_t& added) {
    added = 0;
    try {
        const ZELAddCheckSumReport report = AddCheckSumsLocked(oldControl, newControl);
        for (const ZELAddCheckSumNotice& notice : report.notices) {
            if (!notice.messageKey.empty()) {
                zel::PrintToStderr(ZELUnicodeString(notice.message.c_str()));
            }
        }
        added = report.added;
        return report.result;
    } catch (...) {
        added = 0;
        return 0;
    }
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
    if (size <= kWholeRead) {
        alignas(kLineAlignment) unsigned char whole[kWholeRead];
        return SumOpenFileThrough(fd, size, whole, kWholeRead, sum);
    }
    const ReadBuffer chunk = MakeReadBuffer(kChunkRead);
    return SumOpenFileThrough(fd, size, chunk.get(), kChunkRead, sum);
}

bool SumOpenFileThrough(int fd, std::uint64_t size, unsigned char* buffer, std::size_t bufferSize,
                        std::uint32_t& sum) {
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
    return AddCheckSumsPrinting(oldControl, newControl, added);
}

ZELAddCheckSumReport ZELAddCheckSumReported(const char* oldControl, const char* newControl) {
    try {
        return AddCheckSumsLocked(oldControl, newControl);
    } catch (...) {
        // Only copying the report out can throw here.
        return ZELAddCheckSumReport{};
    }
}

extern "C" {

uint32_t ZELCalcCheckSum(const char* path) {
    // 1 is the failure answer, and so a sum of 1 reads as one.
    const ZELCheckSumValue value = ZELCheckSumOf(path, 1);
    return value.status == ZELCHECKSUM_OK ? value.sum : 1;
}

// The same writer; only the count is left out.
int ZELAddCheckSum(const char* oldControl, const char* newControl) {
    uint64_t added = 0;
    return AddCheckSumsPrinting(oldControl, newControl, added);
}

} // extern "C"
