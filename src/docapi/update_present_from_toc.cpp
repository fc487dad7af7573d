// Recording an installed documentation item in PRESENT from the medium's TOC file: its
// line is appended, or a listed product gets the prerequisites it lacks.
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "docapi/doc_state.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/state_lock.h"
#include "zeltoc/docapi.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/platform/file.h"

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
constexpr int kPresentNameField = 3;
constexpr int kPresentPrereqField = 5;

constexpr std::size_t kReadChunk = 4096;

// A file opened through the platform, closed when it goes.
class PlatformFile {
  public:
    PlatformFile() = default;
    PlatformFile(const PlatformFile&) = delete;
    PlatformFile& operator=(const PlatformFile&) = delete;
    ~PlatformFile() { Close(); }

    bool Open(const char* path, const char* mode) {
        open_ = ZELFOpen(ZELUnicodeString(path), mode, handle_) == 0;
        return open_;
    }
    uint32_t Handle() const { return handle_; }
    // 0 when closed cleanly (everything written reached the file).
    int Close() {
        if (!open_) {
            return 0;
        }
        open_ = false;
        return ZELFClose(handle_);
    }

  private:
    uint32_t handle_ = 0;
    bool open_ = false;
};

enum class LineRead { Line, End, Failed };

// The next line whole, whatever its length, without its line feed. A line holding a NUL
// byte fails the read: the text behind the NUL would be lost and the next line joined to it.
LineRead NextLine(uint32_t handle, std::string& line) {
    line.clear();
    if (ZELFEof(handle) != 1) {
        return LineRead::End;
    }
    char chunk[kReadChunk];
    for (;;) {
        if (ZELFGets(chunk, static_cast<int>(sizeof chunk), handle) != 0) {
            return LineRead::Failed;
        }
        const std::size_t length = std::strlen(chunk);
        line.append(chunk, length);
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            return LineRead::Line;
        }
        // A chunk ends at a line feed, at the end of the file or where it is full: one that
        // ends before, with more to read, stopped at a NUL byte.
        if (length + 1 < sizeof chunk && ZELFEof(handle) == 1) {
            return LineRead::Failed;
        }
        if (ZELFEof(handle) != 1) {
            // A last line without a line feed.
            return LineRead::Line;
        }
    }
}

// Positions of the first count ":" of line (fewer when it has fewer).
std::vector<std::size_t> Colons(std::string_view line, std::size_t count) {
    std::vector<std::size_t> colons;
    for (std::size_t at = line.find(':'); at != std::string_view::npos && colons.size() < count;
         at = line.find(':', at + 1)) {
        colons.push_back(at);
    }
    return colons;
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Field n (from 1) of line, up to the next ":" or the end; empty when the line has fewer.
std::string_view Field(std::string_view line, int n) {
    std::size_t start = 0;
    for (int k = 1; k < n; ++k) {
        const std::size_t colon = line.find(':', start);
        if (colon == std::string_view::npos) {
            return {};
        }
        start = colon + 1;
    }
    const std::size_t end = line.find(':', start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The blank-separated names of a list field.
std::unordered_set<std::string_view> Items(std::string_view field) {
    std::unordered_set<std::string_view> items;
    std::size_t at = 0;
    while (at < field.size()) {
        const std::size_t first = field.find_first_not_of(" \t", at);
        if (first == std::string_view::npos) {
            break;
        }
        const std::size_t last = field.find_first_of(" \t", first);
        items.insert(field.substr(first, last == std::string_view::npos ? last : last - first));
        at = last == std::string_view::npos ? field.size() : last;
    }
    return items;
}

// The record part (after the three medium fields) of the first line of the TOC file whose
// name field, trimmed of blanks, is the item's name; or the failure result.
int FindTocRecord(const char* tocPath, const char* name, std::string& record) {
    PlatformFile toc;
    if (tocPath == nullptr || !toc.Open(tocPath, "r")) {
        return kTocNotOpened;
    }
    if (ZELFEof(toc.Handle()) != 1 || name == nullptr) {
        return kItemNotInToc;
    }
    std::string line;
    for (;;) {
        const LineRead read = NextLine(toc.Handle(), line);
        if (read != LineRead::Line) {
            return kItemNotInToc;
        }
        const auto colons = Colons(line, kMediaNameField);
        if (colons.size() < kMediaNameField) {
            // Not a medium line: it has no name field.
            continue;
        }
        const std::size_t nameStart = colons[kMediaNameField - 2] + 1;
        const std::string_view field =
            std::string_view(line).substr(nameStart, colons[kMediaNameField - 1] - nameStart);
        if (TrimBlanks(field) == name) {
            record = line.substr(colons[kMediumFields - 1] + 1);
            return kDone;
        }
    }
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

// Calls visit with each line of the text (without its line feed) until it answers true;
// whether one did.
template <class Visit> bool AnyLine(std::string_view content, Visit visit) {
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos) {
            end = content.size();
        }
        if (visit(content.substr(start, end - start))) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Whether the PRESENT text holds an entry of the record's type and name.
bool HoldsEntryOf(std::string_view content, std::string_view record) {
    const std::string_view type = TrimBlanks(Field(record, 1));
    const std::string_view name = TrimBlanks(Field(record, kPresentNameField));
    return AnyLine(content, [&](std::string_view line) {
        return TrimBlanks(Field(line, 1)) == type &&
               TrimBlanks(Field(line, kPresentNameField)) == name;
    });
}

// The product's line of the PRESENT text: the first whose package is PDO and whose name,
// trimmed of blanks, is the item's name.
bool FindProductLine(std::string_view content, const char* name, std::string& productLine) {
    return AnyLine(content, [&](std::string_view line) {
        if (TrimBlanks(Field(line, 2)) == "PDO" &&
            TrimBlanks(Field(line, kPresentNameField)) == name) {
            productLine = std::string(line);
            return true;
        }
        return false;
    });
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
        return openFailure;
    case zel::ReplaceResult::Refused:
        return kPresentWouldNotLoad;
    case zel::ReplaceResult::WriteFailed:
        break;
    }
    return kPresentNotWritten;
}

// Adds to the product's line of the PRESENT text the prerequisites that the medium names
// and the line lacks, and writes the text back when it changed.
int MergePrerequisites(const char* presentPath, std::string content, const std::string& oldLine,
                       const char* name, int& onFailure) {
    const auto colons = Colons(oldLine, kPresentPrereqField);
    if (colons.size() < kPresentPrereqField) {
        return kProductLineTooShort;
    }
    const std::size_t fieldStart = colons[kPresentPrereqField - 2] + 1;
    const std::size_t fieldEnd = colons[kPresentPrereqField - 1];
    const std::string_view existing =
        std::string_view(oldLine).substr(fieldStart, fieldEnd - fieldStart);
    const auto present = Items(existing);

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
        return kDone;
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
// without its line feed gets one first, so the two lines stay apart. An entry PRESENT
// already holds is not added a second time (two entries of one name and type make the
// inventory unloadable); when it is a product, it gets the prerequisites it lacks, which
// covers a listed product that the visible list leaves out (hidden by "PCFG.list").
int AppendRecord(const char* presentPath, std::string content, const std::string& record,
                 const char* name, int& onFailure) {
    if (HoldsEntryOf(content, record)) {
        std::string productLine;
        if (std::strstr(name, ".prd") == nullptr || !FindProductLine(content, name, productLine)) {
            return kDone;
        }
        return MergePrerequisites(presentPath, std::move(content), productLine, name, onFailure);
    }
    if (!content.empty() && content.back() != '\n') {
        content.push_back('\n');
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
