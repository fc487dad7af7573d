// Recording an installed documentation item in PRESENT from the medium's TOC file: its
// line is appended, or a listed product gets the prerequisites it lacks.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "docapi/doc_state.h"
#include "integrity/text_file.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "platform/regular_file.h"
#include "platform/state_lock.h"
#include "toc/fields.h"
#include "zeltoc/docapi.h"
#include "zeltoc/inst_toc.h"

namespace zel::docapi {

namespace {

// Results of UpdatePresentFromToc.
constexpr int kDone = 0;
constexpr int kTocNotOpened = -10;
constexpr int kItemNotInToc = -300;
constexpr int kPresentNotOpenedForAppend = -200;
constexpr int kPresentNotOpenedForRead = -100;
constexpr int kProductNotInPresent = -101;
constexpr int kProductLineTooShort = -104;
constexpr int kPresentNoStatus = -105;
constexpr int kPresentNotRead = -107;
constexpr int kOldLineNotFound = -109;
constexpr int kNoMemoryForNewContent = -110;
constexpr int kPresentNotOpenedForWrite = -111;
constexpr int kPresentNotWritten = -112;
constexpr int kPresentLocked = -113;
constexpr int kPresentWouldNotLoad = -114;

// The fields of a medium's TOC line: three medium fields, then the record, whose third
// field (the sixth of the line) is the name.
constexpr int kMediumFields = 3;
constexpr int kMediaNameField = 6;
// The fields of a PRESENT line: type, package, name, extras, prerequisites, ...
constexpr int kPresentPrereqField = 5;

// The record part (after the three medium fields) of the first line of the TOC file whose
// name field, trimmed of blanks, is the item's name; or the failure result. The file is read
// in text mode, as the loaders read it.
int FindTocRecord(const char* tocPath, const char* name, std::string& record) {
    if (tocPath == nullptr) {
        return kTocNotOpened;
    }
    std::string text;
    switch (zel::integrity::ReadWholeText(tocPath, text)) {
    case zel::ReadStatus::Ok:
        break;
    case zel::ReadStatus::ReadFailed:
        // Opened, but its lines could not be read.
        return kItemNotInToc;
    default:
        return kTocNotOpened;
    }
    // A NUL byte makes the file no text, as the loaders refuse it: no line of it is trusted.
    if (name == nullptr || text.find('\0') != std::string::npos) {
        return kItemNotInToc;
    }
    for (const std::string_view line : zel::integrity::SplitLines(text)) {
        if (std::count(line.begin(), line.end(), ':') < kMediaNameField) {
            // Not a medium line: it has no name field.
            continue;
        }
        zel::LineFields fields(line);
        for (int i = 0; i < kMediumFields; ++i) {
            fields.Next();
        }
        const std::string_view rest = fields.Rest();
        for (int i = kMediumFields + 1; i < kMediaNameField; ++i) {
            fields.Next();
        }
        if (fields.Next() == name) {
            record = std::string(rest);
            return kDone;
        }
    }
    return kItemNotInToc;
}

bool ListedAsInstalledPDO(const char* name) {
    if (std::strstr(name, ".prd") == nullptr) {
        return false;
    }
    const NameList& installed = GetState().installedPDO;
    const int held = installed.Held();
    for (int i = 0; i < held; ++i) {
        if (std::strcmp(installed.list->GetName(i), name) == 0) {
            return true;
        }
    }
    return false;
}

// The type, package and name fields of a PRESENT line or record, trimmed of blanks.
struct EntryKey {
    std::string_view type;
    std::string_view package;
    std::string_view name;
};
EntryKey KeyOf(std::string_view line) {
    zel::LineFields fields(line);
    EntryKey key;
    key.type = fields.Next();
    key.package = fields.Next();
    key.name = fields.Next();
    return key;
}

// Whether the PRESENT text holds an entry of the record's type and name.
bool HoldsEntryOf(std::string_view content, std::string_view record) {
    const EntryKey wanted = KeyOf(record);
    for (const std::string_view line : zel::integrity::SplitLines(content)) {
        const EntryKey key = KeyOf(line);
        if (key.type == wanted.type && key.name == wanted.name) {
            return true;
        }
    }
    return false;
}

// The product's line of the PRESENT text: the first whose package is PDO and whose name,
// trimmed of blanks, is the item's name.
bool FindProductLine(std::string_view content, const char* name, std::string& productLine) {
    for (const std::string_view line : zel::integrity::SplitLines(content)) {
        const EntryKey key = KeyOf(line);
        if (key.package == "PDO" && key.name == name) {
            productLine = std::string(line);
            return true;
        }
    }
    return false;
}

// Whether the loader takes the file at path: a new content that it would refuse is never
// put in the place of PRESENT, where every later load would fail.
bool Loadable(const std::string& path) {
    ZELINSInstToc inventory;
    ZELUnicodeString message;
    return inventory.InitInst(path.c_str(), message) == 1;
}

// Replaces PRESENT by the new content, through a new file renamed over it, once the loader
// has taken the new file.
int WritePresent(const char* presentPath, const std::string& content, int openFailure) {
    zel::ReplaceOptions options;
    options.keepPrevious = true;
    options.accept = Loadable;
    switch (zel::ReplaceFileAtomically(presentPath, content, options)) {
    case zel::ReplaceResult::Ok:
        return kDone;
    case zel::ReplaceResult::OpenFailed:
    // Become a device or a dangling link since the lock looked: it cannot be opened either.
    case zel::ReplaceResult::BadTarget:
        return openFailure;
    case zel::ReplaceResult::Refused:
        return kPresentWouldNotLoad;
    case zel::ReplaceResult::WriteFailed:
        break;
    }
    return kPresentNotWritten;
}

// Adds to the product's line of the PRESENT text the prerequisites that the medium names
// and the line lacks, and writes the text back when it changed (or, with changed set, when
// the caller changed it already).
int MergePrerequisites(const char* presentPath, std::string content, const std::string& oldLine,
                       const char* name, int& onFailure, bool changed = false) {
    zel::LineFields fields(oldLine);
    for (int i = 1; i < kPresentPrereqField; ++i) {
        fields.Next();
    }
    const std::string_view rest = fields.Rest();
    const std::size_t length = rest.find(':');
    if (length == std::string_view::npos) {
        return kProductLineTooShort;
    }
    const std::size_t fieldStart = oldLine.size() - rest.size();
    const std::size_t fieldEnd = fieldStart + length;
    const std::string_view existing = rest.substr(0, length);
    const auto items = zel::SplitPathList(existing, " \t");
    const std::unordered_set<std::string_view> present(items.begin(), items.end());

    std::string added;
    ZELINSMediaToc* media = GetState().mediaDocToc.get();
    const int nbPrereq = media ? media->GetNbPrereqOf(name) : -1;
    for (int p = 0; p < nbPrereq; ++p) {
        char prereq[zel::kNameField] = {};
        if (media->GetIiemePrereqOf(name, p, prereq) != 0) {
            continue;
        }
        prereq[zel::kNameMax] = '\0';
        if (present.count(prereq) == 0) {
            added.append(prereq).push_back(' ');
        }
    }
    if (added.empty()) {
        return changed ? WritePresent(presentPath, content, kPresentNotOpenedForWrite) : kDone;
    }
    // A list written without its final blank must not run into the first name added.
    if (!existing.empty() && existing.back() != ' ' && existing.back() != '\t') {
        added.insert(added.begin(), ' ');
    }
    std::string newLine = oldLine.substr(0, fieldEnd);
    newLine.append(added).append(oldLine, fieldEnd, std::string::npos);

    onFailure = kNoMemoryForNewContent;
    ZELUnicodeString text(std::move(content));
    if (text.ReplaceSubString(ZELUnicodeString(oldLine), ZELUnicodeString(newLine)) == -1) {
        return kOldLineNotFound;
    }
    return WritePresent(presentPath, text.str(), kPresentNotOpenedForWrite);
}

// Appends the record as the last line of the PRESENT text and writes it back. A last line
// without its line feed gets one first, so the two lines stay apart; the loader then takes
// that line as an entry, or the new content is refused whole. An entry PRESENT already holds
// is not added a second time (two entries of one name and type make the inventory
// unloadable); when it is a product, it gets the prerequisites it lacks, which covers a
// listed product that the visible list leaves out (hidden by "PCFG.list").
int AppendRecord(const char* presentPath, std::string content, const std::string& record,
                 const char* name, int& onFailure) {
    // Before the search: a line without its line feed is no entry until it gets one, and
    // then it is one, to be written.
    const bool terminated = !content.empty() && content.back() != '\n';
    if (terminated) {
        content.push_back('\n');
    }
    if (HoldsEntryOf(content, record)) {
        std::string productLine;
        if (std::strstr(name, ".prd") == nullptr || !FindProductLine(content, name, productLine)) {
            return terminated ? WritePresent(presentPath, content, kPresentNotOpenedForAppend)
                              : kDone;
        }
        return MergePrerequisites(presentPath, std::move(content), productLine, name, onFailure,
                                  terminated);
    }
    content.append(record).push_back('\n');
    return WritePresent(presentPath, content, kPresentNotOpenedForAppend);
}

// The content of PRESENT, read once; a PRESENT that does not exist yet is empty when
// missingIsEmpty. kDone, or the failure result of the way taken.
int ReadPresent(const char* presentPath, bool missingIsEmpty, std::string& content) {
    switch (zel::ReadRegularFile(presentPath, content)) {
    case zel::ReadStatus::Ok:
        return kDone;
    case zel::ReadStatus::NotFound:
        if (missingIsEmpty) {
            return kDone;
        }
        break;
    case zel::ReadStatus::OpenFailed:
    case zel::ReadStatus::NotRegular:
        break;
    case zel::ReadStatus::StatFailed:
        return missingIsEmpty ? kPresentNotOpenedForAppend : kPresentNoStatus;
    case zel::ReadStatus::ReadFailed:
        return missingIsEmpty ? kPresentNotOpenedForAppend : kPresentNotRead;
    }
    return missingIsEmpty ? kPresentNotOpenedForAppend : kPresentNotOpenedForRead;
}

} // namespace

} // namespace zel::docapi

namespace docapi = zel::docapi;

extern "C" {

int UpdatePresentFromToc(const char* tocPath, const char* name, const char* presentPath) {
    int onFailure = docapi::kItemNotInToc;
    try {
        std::string record;
        if (const int found = docapi::FindTocRecord(tocPath, name, record); found != 0) {
            return found;
        }
        const bool listed = docapi::ListedAsInstalledPDO(name);
        onFailure = listed ? docapi::kPresentNotOpenedForRead : docapi::kPresentNotOpenedForAppend;
        if (presentPath == nullptr) {
            return onFailure;
        }
        // From the read of PRESENT to its replacement, no other writer comes in between.
        zel::StateLock lock;
        switch (lock.Acquire(presentPath)) {
        case zel::LockStatus::Held:
        // Nothing can be read or written there: the steps below tell.
        case zel::LockStatus::NoDirectory:
            break;
        case zel::LockStatus::Busy:
            return docapi::kPresentLocked;
        case zel::LockStatus::Failed:
        // A device, a FIFO or a dangling link is no PRESENT to open; nor is a lock file that
        // is not a plain file of its own.
        case zel::LockStatus::BadTarget:
        case zel::LockStatus::Unsafe:
            return onFailure;
        }
        std::string content;
        if (const int read = docapi::ReadPresent(presentPath, !listed, content);
            read != docapi::kDone) {
            return read;
        }
        if (!listed) {
            return docapi::AppendRecord(presentPath, std::move(content), record, name, onFailure);
        }
        std::string productLine;
        if (!docapi::FindProductLine(content, name, productLine)) {
            return docapi::kProductNotInPresent;
        }
        return docapi::MergePrerequisites(presentPath, std::move(content), productLine, name,
                                          onFailure);
    } catch (...) {
        // Only an allocation fails by throwing: the result of the step that needed it.
        return onFailure;
    }
}

} // extern "C"
